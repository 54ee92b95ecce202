#include "net/async_load.h"

int32_t AsyncLoadMapId = -1;
