/*
 * Sets up the pthread mutex behind each lock and keeps one shared string lock, created by the
 * first init or acquire.
 */
#include "core/mutex.h"

#include <cstdlib>
#include <new>

Mutex::Mutex(const char*) {
    pthread_mutex_init(&m_mutex, nullptr);
}

Mutex::~Mutex() {
    pthread_mutex_destroy(&m_mutex);
}

namespace {

Mutex* g_refStringLock = nullptr;

}  // namespace

void RefStringLock_Init() {
    // Never deleted here, so static destructors can still take it.
    if (!g_refStringLock) g_refStringLock = new Mutex("MemoryManagerMutex");
}

void RefStringLock_Acquire() {
    RefStringLock_Init();
    g_refStringLock->Lock();
}

void RefStringLock_Release() {
    if (g_refStringLock) g_refStringLock->Unlock();
}
