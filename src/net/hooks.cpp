#include "net/hooks.h"

void (*PerformAsyncEvent)(int32_t) = [](int32_t) {};
