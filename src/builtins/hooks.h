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

// Owner: the debugger (vm, not built yet), Debug_StartThread / Debug_StopThread: keeps the
// debugger link polled while a modal dialog blocks the main thread. Nothing by default.
extern void (*Builtins_DebugStartThread)();
extern void (*Builtins_DebugStopThread)();

// Owner: runner (Runner_InstallHooks), the command line's parameter list.
// The number of words of the last command line; 0 by default.
extern int (*Builtins_GetParameterCount)();
// A word of that list, null when the index is out of range; null by default.
extern const char* (*Builtins_GetParameter)(int index);
