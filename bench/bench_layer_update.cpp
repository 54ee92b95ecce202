// The step's layer update over 50 layers of 200 background and sprite elements, against a plain
// loop doing the same add-and-wrap over an array of floats (goal: within 3x).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/gc_collector.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/path_text.h"
#include "core/timing.h"
#include "draw/sprite.h"
#include "room/layer.h"
#include "room/layer_manager.h"
#include "room/room.h"

namespace {

constexpr int kLayers = 50;
constexpr int kElements = 200;

struct Rooms {
    CRoom room;
    // The sprite table is given this member's address, so the object has to stay where it was
    // built until the destructor has cleared the table.
    CSprite sprite;

    Rooms() {
        static bool ready = false;
        if (!ready) {
            MemoryManager_Init();
            RefStringLock_Init();
            GC_CreateGlobals(1, 1);
            ready = true;
        }
        // Keeps collections from landing in the timed steps.
        GC_State().enabled = false;
        GameDataV2 = true;
        // At 60 steps a second a background's imageSpeed of 15 comes to 15 / 60 = 0.25 frames a
        // step, the same advance the peer loop uses for its sprite entries.
        GameTimer.SetFPS(60);
        Sprite_ClearForTest();
        sprite.m_frameCount = 8;
        const int32_t index = Sprite_AddForTest(&sprite);
        for (int l = 0; l < kLayers; ++l) {
            CLayer* layer = CLayerManager::AddLayer(&room, l, nullptr);
            layer->m_hspeed = 0.5f;
            for (int e = 0; e < kElements; ++e) {
                // Odd elements are sprites and even ones backgrounds, 100 of each in a layer, so
                // the two kinds alternate as the speeds do in the peer's array.
                if (e % 2) {
                    CLayerSpriteElement* s = CLayerManager::NewSpriteElement();
                    s->m_spriteIndex = index;
                    s->m_imageSpeed = 0.25f;
                    s->m_speedType = 1;
                    CLayerManager::AddElement(&room, layer, s, false);
                } else {
                    CLayerBackgroundElement* b = CLayerManager::NewBackgroundElement();
                    b->m_pBackground = new CLayerBackgroundData{};
                    b->m_pBackground->spriteIndex = index;
                    b->m_pBackground->imageSpeed = 15;
                    CLayerManager::AddElement(&room, layer, b, false);
                }
            }
        }
    }
    ~Rooms() {
        // The layers go first, while the sprite their elements refer to is still in the table; the
        // sprite member itself is destroyed after this body.
        CLayerManager::CleanRoomLayers(&room);
        Sprite_ClearForTest();
        GameDataV2 = false;
    }
};

void BM_UpdateLayers(benchmark::State& state) {
    Rooms rooms;
    for (auto _ : state) rooms.room.UpdateLayers();
    state.counters["elements"] = kLayers * kElements;
}

// The same add-and-wrap with the speeds and counts at hand.
void BM_PlainAddAndWrap(benchmark::State& state) {
    std::vector<float> index(kLayers * kElements, 0), speed(kLayers * kElements);
    std::vector<int32_t> count(kLayers * kElements, 8);
    for (size_t i = 0; i < speed.size(); ++i) speed[i] = i % 2 ? 0.25f : 15.0f / 60;
    std::vector<float> offsets(kLayers, 0);
    for (auto _ : state) {
        for (int l = 0; l < kLayers; ++l) {
            offsets[l] += 0.5f;
            for (int e = 0; e < kElements; ++e) {
                const size_t i = static_cast<size_t>(l) * kElements + e;
                float v = index[i] + speed[i];
                const float n = static_cast<float>(count[i]);
                // One addition or subtraction is enough because a step is far smaller than the
                // count: 7.75 + 0.25 = 8 becomes 0, so an index wraps every 32 steps. No speed
                // here is negative; the test below zero only adds its cost.
                if (v >= n)
                    v -= n;
                else if (v < 0)
                    v += n;
                index[i] = v;
            }
        }
        benchmark::DoNotOptimize(index.data());
        benchmark::DoNotOptimize(offsets.data());
    }
}

}  // namespace

BENCHMARK(BM_UpdateLayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainAddAndWrap)->Unit(benchmark::kMicrosecond);
