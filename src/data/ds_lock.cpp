#include "data/ds_lock.h"

#include "core/mutex.h"

namespace {

// Never destroyed: containers may still be cleared by destructors of other globals at exit.
Mutex& DsMutex() {
    static Mutex* mutex = new Mutex("DsMutex");
    return *mutex;
}

}  // namespace

void DS_Lock() {
    DsMutex().Lock();
}

void DS_Unlock() {
    DsMutex().Unlock();
}
