// A thread that posts `count` one-entry maps ("tag" = 0, 1, ...) as event `kind`, the way a
// producer holding a header map must: each map is made under "DsMutex", which is released before
// the record is made under "HttpMutex".
#pragma once

#include <atomic>

#include "core/thread.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "net/async_load.h"

namespace tessel_test {

class MapPoster {
public:
    MapPoster(int count, int kind) : count_(count), kind_(kind) {}
    bool Start() { return Thread::Start(&thread_, Run, this, "producer", 0); }
    void Join() { Thread::Join(&thread_); }
    int Posted() const { return posted_; }

private:
    static void Run(Thread* thread) {
        auto* self = static_cast<MapPoster*>(thread->argument);
        for (int i = 0; i < self->count_; ++i) {
            int map;
            {
                DsLockScope lock;
                map = DsMap_CreateWithPairs(1, "tag", static_cast<double>(i), nullptr);
            }
            Async_PostMapEvent(map, self->kind_);
            ++self->posted_;
        }
    }

    int count_;
    int kind_;
    std::atomic<int> posted_{0};
    Thread thread_;
};

}  // namespace tessel_test
