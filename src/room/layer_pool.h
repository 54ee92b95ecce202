// The pools of layer and element records: one per record kind, last in first out, refilled with
// twice as many fresh records at each shortage. Records on a free list carry their kind's reset
// values and id -1; a record in use belongs to the room that links it.
#pragma once

#include <cstdint>

#include "room/layer.h"

template <typename T>
class ObjectPool {
public:
    ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    ~ObjectPool() { FreeAll(); }

    // Allocates `count` fresh records onto the free list; the next shortage allocates `count`.
    void Fill(int32_t count) {
        Allocate(count);
        growth_ = count;
    }

    T* Take() {
        if (!first_) Grow();
        T* record = first_;
        first_ = static_cast<T*>(record->m_flink);
        --free_;
        record->m_flink = nullptr;
        return record;
    }

    // The record must be unlinked and its owned data released.
    void Return(T* record) {
        PoolReset(record);
        record->m_flink = first_;
        first_ = record;
        ++free_;
    }

    void FreeAll() {
        while (first_) {
            T* next = static_cast<T*>(first_->m_flink);
            delete first_;
            first_ = next;
        }
        free_ = 0;
        growth_ = 0;
    }

    int32_t FreeCount() const { return free_; }
    // Records the next shortage allocates.
    int32_t GrowthCount() const { return growth_; }
    // Every record this pool has allocated, in use or free.
    int64_t AllocatedCount() const { return allocated_; }

private:
    void Grow() {
        const int32_t count = growth_ > 0 ? growth_ : 1;
        Allocate(count);
        growth_ = count * 2;
    }

    void Allocate(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            T* record = new T;
            record->m_flink = first_;
            first_ = record;
        }
        free_ += count;
        allocated_ += count;
    }

    T* first_ = nullptr;
    int32_t free_ = 0;
    int32_t growth_ = 0;
    int64_t allocated_ = 0;
};

// Reset values of each kind; a layer's contents must already be released.
void PoolReset(CLayer* layer);
void PoolReset(OldTileBlock* block);
template <typename T>
void PoolReset(T* element) {
    *element = T{};
}

extern ObjectPool<CLayer> g_LayerPool;
extern ObjectPool<CLayerBackgroundElement> g_BackgroundElementPool;
extern ObjectPool<CLayerInstanceElement> g_InstanceElementPool;
extern ObjectPool<CLayerOldTilemapElement> g_OldTilemapElementPool;
extern ObjectPool<CLayerSpriteElement> g_SpriteElementPool;
extern ObjectPool<CLayerTilemapElement> g_TilemapElementPool;
extern ObjectPool<CLayerParticleElement> g_ParticleElementPool;
extern ObjectPool<CLayerTileElement> g_TileElementPool;
extern ObjectPool<CLayerSequenceElement> g_SequenceElementPool;
extern ObjectPool<OldTileBlock> g_OldTileBlockPool;

// Creates and fills the pools once (layers 32, backgrounds 32, instances 256, legacy tile sets 32,
// sprites 64, tilemaps 32, particle systems 32, tiles 1024, sequences 32, tile blocks 32) and sets
// the tilemap global mask to 0x7FFFFFFF.
void LayerPools_Init();
bool LayerPools_Created();
// Frees every record on the free lists; the pools count as not created.
void LayerPools_Finalise();
