// Pools of equal-sized elements carved from large chunks. The memory manager's eight size buckets
// are routed (their chunks are registered, so a free finds its bucket by address); pools kept by
// other modules are not, and check their own chunks instead.
//
// Chunk layout: bytes 0-7 link to the bucket's previous chunk, bytes 8-15 point to the owning
// bucket, the elements start at the first element-size-aligned address above chunk + 16. Chunks
// come from the C heap and are never given back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class CBucketBase {
public:
    virtual void Reset();
    // Stops the program when a free element lies outside every chunk of the bucket.
    virtual void ValidateFreeList() = 0;
    virtual uint32_t ElementSize() const = 0;
    // Pushes the element back on the free list; false when it is not this bucket's.
    virtual bool FreeElement(void* p) = 0;

    // Pops an element, adding a chunk when none is free; null when no chunk can be had.
    void* TakeElement(bool clear) {
        if (!freeList && !AddChunk()) return nullptr;
        void* element = freeList;
        freeList = *static_cast<void**>(element);
        --freeCount;
        ++inUse;
        if (clear) std::memset(element, 0, m_elementSize);
        return element;
    }

    void* chunks = nullptr;    // head of the chunk list
    void* freeList = nullptr;  // each free element's first 8 bytes link to the next
    uint32_t inUse = 0;
    uint32_t freeCount = 0;

protected:
    constexpr explicit CBucketBase(uint32_t element_size) : m_elementSize(element_size) {}

    virtual bool AddChunk() = 0;
    // A zeroed heap block of chunk_bytes filled with 0x78 from byte 16, linked at the head of the
    // chunk list and owned by this bucket (registered by address when routed); null on failure.
    uint8_t* ObtainChunk(size_t chunk_bytes, size_t payload, bool routed);
    bool InOwnChunk(const void* p, size_t chunk_bytes) const;
    void CheckFreeList(size_t chunk_bytes) const;

    void PushFree(void* element) {
        *static_cast<void**>(element) = freeList;
        freeList = element;
        ++freeCount;
    }

private:
    uint32_t m_elementSize;
};

template <uint32_t ElementBytes, uint32_t ChunkPayload, bool Routed>
class CBucket final : public CBucketBase {
    static_assert((ElementBytes & (ElementBytes - 1)) == 0 && ElementBytes >= 8);

public:
    static constexpr size_t kChunkBytes = size_t{ChunkPayload} + 16 + ElementBytes;
    // The largest elements leave one element's room of the chunk spare.
    static constexpr uint32_t kElementsPerChunk =
        ChunkPayload / ElementBytes - (ElementBytes >= 16384 ? 1 : 0);

    constexpr CBucket() : CBucketBase(ElementBytes) {}

    void ValidateFreeList() override { CheckFreeList(kChunkBytes); }
    uint32_t ElementSize() const override { return ElementBytes; }
    bool FreeElement(void* p) override {
        if (!Routed && !InOwnChunk(p, kChunkBytes)) return false;
        PushFree(p);
        --inUse;
        return true;
    }

private:
    bool AddChunk() override {
        uint8_t* chunk = ObtainChunk(kChunkBytes, ChunkPayload, Routed);
        if (!chunk) return false;
        const uintptr_t first =
            (reinterpret_cast<uintptr_t>(chunk) + 16 + ElementBytes) & ~uintptr_t{ElementBytes - 1};
        // Threaded in ascending order, so the lowest element is handed out last.
        for (uint32_t i = 0; i < kElementsPerChunk; ++i)
            PushFree(reinterpret_cast<void*>(first + uintptr_t{i} * ElementBytes));
        return true;
    }
};
