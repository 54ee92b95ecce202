/*
 * Gives every hook a working starting value, so built-ins can call through the pointers without a
 * null test even before the real functions are installed. The lambdas capture nothing, which is
 * what lets them convert to plain function pointers.
 */
#include "builtins/hooks.h"

int32_t (*Builtins_QueueInput)(const char*, const char*, const char*) = [](const char*, const char*,
                                                                           const char*) { return -1; };
int32_t (*Builtins_QueueQuestion)(const char*, const char*) = [](const char*, const char*) { return -1; };
int32_t (*Builtins_QueueMessage)(const char*, const char*) = [](const char*, const char*) { return -1; };
int32_t (*Builtins_QueueLogin)(const char*, const char*) = [](const char*, const char*) { return -1; };
void (*Builtins_DebugStartThread)() = [] {};
void (*Builtins_DebugStopThread)() = [] {};
int (*Builtins_GetParameterCount)() = [] { return 0; };
// The return type is spelled out because a lambda that just returns nullptr would be deduced as
// std::nullptr_t and would not convert to this pointer type. The tag queries below need theirs for
// the same reason.
const char* (*Builtins_GetParameter)(int index) = [](int) -> const char* { return nullptr; };
int32_t* (*Builtins_TagsGetAssetIds)(const char* const*, int, int, int*) = [](const char* const*, int, int,
                                                                              int* result_count) -> int32_t* {
    // The count is cleared along with the null answer, so a caller looping up to it makes no pass;
    // a null count pointer is accepted.
    if (result_count) *result_count = 0;
    return nullptr;
};
void** (*Builtins_TagsGetAssetNames)(const char* const*, int, int*) = [](const char* const*, int,
                                                                         int* result_count) -> void** {
    if (result_count) *result_count = 0;
    return nullptr;
};
const char* const* (*Builtins_TagsGetAssetTags)(int, int, int*) = [](int, int, int* count) -> const
    char* const* {
        if (count) *count = 0;
        return nullptr;
    };
bool (*Builtins_TagsAssetHasTags)(int, int, const char* const*, int, bool) = [](int, int, const char* const*,
                                                                                int, bool) { return false; };
bool (*Builtins_TagsAddAssetTags)(int, int, const char* const*, int) = [](int, int, const char* const*, int) {
    return false;
};
bool (*Builtins_TagsRemoveAssetTags)(int, int, const char* const*, int) = [](int, int, const char* const*,
                                                                             int) { return false; };
bool (*Builtins_TagsClearAssetTags)(int, int) = [](int, int) { return false; };
