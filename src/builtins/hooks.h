// What the built-in library asks of the floors above it. Each pointer has a default that answers
// as the failure case; its owner installs the real one at start-up.
#pragma once

#include <cstdint>

// Owner: runner (Runner_InstallHooks), the asynchronous dialog queue (InputQuery_Add,
// InputQuery_AddQuestion, InputQuery_AddMessage, InputQuery_AddLogin). Each queues a dialog and
// gives its request id; by default no dialog can be queued and the answer is -1.
extern int32_t (*Builtins_QueueInput)(const char* caption, const char* prompt, const char* defaultText);
extern int32_t (*Builtins_QueueQuestion)(const char* caption, const char* text);
extern int32_t (*Builtins_QueueMessage)(const char* caption, const char* text);
extern int32_t (*Builtins_QueueLogin)(const char* user, const char* password);

// Owner: the debugger link (vm), installed by Runner_InstallHooks, Debug_StartThread / Debug_StopThread:
// keeps the debugger link polled while a modal dialog blocks the main thread. Nothing by default.
extern void (*Builtins_DebugStartThread)();
extern void (*Builtins_DebugStopThread)();

// Owner: runner (Runner_InstallHooks), the command line's parameter list.
// The number of words of the last command line; 0 by default.
extern int (*Builtins_GetParameterCount)();
// A word of that list, null when the index is out of range; null by default.
extern const char* (*Builtins_GetParameter)(int index);

// Owner: runner (Runner_InstallHooks), the tag manager of runner/asset_tags.h. The tag strings are
// the caller's for the call only. By default no asset carries a tag and nothing changes.
// The ids of the assets of `kind` (-1: every kind) having at least one of the tags: a new array
// (memory manager) that the caller frees; null with count 0 for none.
extern int32_t* (*Builtins_TagsGetAssetIds)(const char* const* tags, int count, int kind, int* result_count);
// The names of the assets having at least one of the tags, as above.
extern void** (*Builtins_TagsGetAssetNames)(const char* const* tags, int count, int* result_count);
// The asset's tags (pooled, valid until the tags change) and their count; null when it has none.
extern const char* const* (*Builtins_TagsGetAssetTags)(int index, int kind, int* count);
extern bool (*Builtins_TagsAssetHasTags)(int index, int kind, const char* const* tags, int count, bool all);
// True when the asset's tags changed.
extern bool (*Builtins_TagsAddAssetTags)(int index, int kind, const char* const* tags, int count);
extern bool (*Builtins_TagsRemoveAssetTags)(int index, int kind, const char* const* tags, int count);
extern bool (*Builtins_TagsClearAssetTags)(int index, int kind);
