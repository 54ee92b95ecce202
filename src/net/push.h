// Push notifications: not available on this platform. The six push_* built-ins stay registered so
// that scripts calling them keep working, and the queue of push events exists but nothing fills or
// reads it here.
#pragma once

#include <cstdint>

struct PushEvent {
    PushEvent* next;
    int32_t id;
    int32_t type;
    char* text;  // own copy, freed with the event
};

// Prints "InitPushFunctions..." and registers the six built-ins.
void InitPushFunctions();
// Run at the start of each pass of the request list; nothing to do here.
void Push_Process();
// Once: creates "PushQMutex" and empties the queue.
void Push_Init();
// Puts an event with its own copy of the text at the head of the queue, setting the queue up first
// when needed.
void Push_QueueEvent(int32_t id, int32_t type, const char* text);
// The head of the queue (tests) and freeing every event with its text.
const PushEvent* Push_QueueHead();
void Push_FreeQueue();
