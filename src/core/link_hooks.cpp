/*
 * Sets the starting value of each lookup hook. Scripts get a working lookup; the others start as
 * stubs, so callers need no null check.
 */
#include "core/link_hooks.h"

#include "core/script.h"

namespace {

int NoIndex(const char*) {
    return -1;
}

int NoArgumentCount(int) {
    return -100;
}

int NoAsset(const char*, int*) {
    return -1;
}

}  // namespace

int (*Script_Find)(const char* name) = Script_FindIndex;
int (*Extension_FindFunctionId)(const char* name) = NoIndex;
int (*Extension_GetArgumentCount)(int index) = NoArgumentCount;
int (*Asset_GetIndexByName)(const char* name, int* kind) = NoAsset;
