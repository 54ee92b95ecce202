#include "input/hooks.h"

namespace {

int NoMap(int, ...) {
    return -1;
}

void DropEvent(int, int) {}

int Linux() {
    return kPlatformLinux;
}

}  // namespace

int (*Input_CreateMapWithPairs)(int n, ...) = NoMap;
void (*Input_PostMapEvent)(int map_id, int kind) = DropEvent;
int (*Input_GetPlatformType)() = Linux;
