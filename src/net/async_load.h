// The id of the current async_load map: the map an asynchronous event reads while it runs, -1
// when none. Interim: a plain global until the asynchronous request list lands.
#pragma once

#include <cstdint>

extern int32_t AsyncLoadMapId;
