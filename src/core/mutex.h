// Recursive locks. Every lock of the runtime is a `Mutex`; the names given to the constructor
// ("MemoryManagerMutex", "TermMutex", "DsMutex", ...) are for readers of the code only.
#pragma once

#include <pthread.h>

class Mutex {
public:
    explicit Mutex(const char* name);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // True when the lock was taken. A thread may take a lock it already holds.
    bool Lock() { return pthread_mutex_lock(&m_mutex) == 0; }
    void Unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    void* m_unused = nullptr;
    pthread_mutex_t m_mutex;
};

// Holds a lock for the life of a scope, so a throw never leaves it taken.
class MutexGuard {
public:
    explicit MutexGuard(Mutex* mutex) : m_mutex(mutex) { m_mutex->Lock(); }
    ~MutexGuard() { m_mutex->Unlock(); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    Mutex* m_mutex;
};

// The lock around reference-count decrements and frees of string records. It is a lock of its own,
// separate from the memory manager's, though it bears the same name.
void RefStringLock_Init();
void RefStringLock_Acquire();
void RefStringLock_Release();
