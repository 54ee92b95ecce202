// Recursive locks. Every lock of the runtime is a `Mutex`; the names given to the constructor
// ("MemoryManagerMutex", "TermMutex", "DsMutex", ...) are for readers of the code only.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

class Mutex {
public:
    explicit Mutex(const char* name);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // True when the lock was taken. A thread may take a lock it already holds; it is released by
    // the matching last Unlock.
    bool Lock() {
        const uintptr_t self = ThreadId();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return true;
        }
        if (pthread_mutex_lock(&m_mutex) != 0) return false;
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
        return true;
    }
    void Unlock() {
        if (--m_depth != 0) return;
        m_owner.store(0, std::memory_order_relaxed);
        pthread_mutex_unlock(&m_mutex);
    }

private:
    // The thread's own control block address: unique among running threads and read in one
    // instruction.
    static uintptr_t ThreadId() { return reinterpret_cast<uintptr_t>(__builtin_thread_pointer()); }

    // Recursion is counted here rather than by a recursive POSIX mutex: the plain mutex costs a
    // third less per lock, and the memory manager takes one on every allocation and free. Only the
    // holder ever finds its own id in m_owner.
    std::atomic<uintptr_t> m_owner{0};
    uint32_t m_depth = 0;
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
