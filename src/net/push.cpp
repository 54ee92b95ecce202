/*
 * Registers push built-ins that answer with a fixed 0 or -1, and keeps a linked list of events
 * behind a mutex. Push_QueueEvent sets the queue up on first use and links the new event at the
 * head, so the newest comes first.
 */
#include "net/push.h"

#include <cstring>

#include "core/builtin_table.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/rvalue.h"

namespace {

Mutex* g_pushMutex = nullptr;
PushEvent* g_pushQueue = nullptr;
// Stays true after Push_FreeQueue, so the mutex is created once and the queue can be filled again.
bool g_pushQueueReady = false;

void F_PushLocalNotification(RValue& result, CInstance*, CInstance*, int, RValue*) {
    Console_Printf("Push notification functionality not supported on this platform\n");
    result = RValue_Real(0);
}

void F_PushUnavailable(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue_Real(-1);
}

}  // namespace

void InitPushFunctions() {
    Console_Printf("InitPushFunctions...");
    Builtin_Register("push_local_notification", F_PushLocalNotification, 4);
    Builtin_Register("push_get_first_local_notification", F_PushUnavailable, 1);
    Builtin_Register("push_get_next_local_notification", F_PushUnavailable, 1);
    Builtin_Register("push_cancel_local_notification", F_PushUnavailable, 1);
    Builtin_Register("push_get_application_badge_number", F_PushUnavailable, 0);
    Builtin_Register("push_set_application_badge_number", F_PushUnavailable, 1);
}

void Push_Process() {}

void Push_Init() {
    if (g_pushQueueReady) return;
    g_pushMutex = new Mutex("PushQMutex");
    g_pushQueue = nullptr;
    g_pushQueueReady = true;
}

void Push_QueueEvent(int32_t id, int32_t type, const char* text) {
    Console_Printf("Queue PushEvent: type=%d\n", type);
    Push_Init();
    // The event is completed before the lock is taken, which keeps the allocation and copy out of
    // the locked part. A null text stays null.
    auto* event = new PushEvent{nullptr, id, type, nullptr};
    if (text) {
        const size_t size = std::strlen(text) + 1;
        event->text = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
        std::memcpy(event->text, text, size);
    }
    g_pushMutex->Lock();
    event->next = g_pushQueue;
    g_pushQueue = event;
    g_pushMutex->Unlock();
}

const PushEvent* Push_QueueHead() {
    return g_pushQueue;
}

void Push_FreeQueue() {
    // Before Push_Init there is no mutex to lock.
    if (!g_pushQueueReady) return;
    g_pushMutex->Lock();
    PushEvent* event = g_pushQueue;
    // Detaching the whole list under the lock lets the events be freed after it is released.
    g_pushQueue = nullptr;
    g_pushMutex->Unlock();
    while (event) {
        PushEvent* next = event->next;
        MemoryManager::Free(event->text);
        delete event;
        event = next;
    }
}
