// What the request list asks of the floors above it. Each pointer has a default that answers as
// the failure case; its owner installs the real one at start-up.
#pragma once

#include <cstdint>

// Owner: the run loop (Run_InstallHooks).
// Raises Other event `kind` (60..75, never 65) for the sequences and instances; by default the
// event is dropped.
extern void (*PerformAsyncEvent)(int32_t kind);
