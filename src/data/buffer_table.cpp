/*
 * Maps small integer ids to heap-allocated buffers through one growable pointer array. A creation
 * call first reserves a slot, then builds the buffer and stores it over the reservation mark, so
 * the id is settled before the buffer exists. SlotBuffer hides reserved slots, and Buffer_Get also
 * hides buffers that were freed but are still held. Freeing and releasing meet in Destroy, which
 * deletes the buffer at once or leaves that to the last release.
 */
#include "data/buffer_table.h"

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/runtime_error.h"

namespace {

// Marks a slot taken while its buffer is being made.
IBuffer* const kReserved = reinterpret_cast<IBuffer*>(uintptr_t{1});

// An entry is null when free, kReserved while its buffer is being built, and otherwise a buffer
// the table owns.
IBuffer** g_Buffers = nullptr;
int32_t g_BufferCapacity = 0;
// No slot below it is free, so a frame that makes a thousand buffers does not rescan the taken
// ones for each.
int32_t g_FirstMaybeFree = 0;

// The first free id, reserved; the table starts at 32 slots and doubles when full.
int32_t ReserveSlot() {
    MutexGuard guard(&BufferAllocMutex());
    for (int32_t id = g_FirstMaybeFree; id < g_BufferCapacity; ++id) {
        if (!g_Buffers[id]) {
            g_Buffers[id] = kReserved;
            g_FirstMaybeFree = id + 1;
            return id;
        }
    }
    const int32_t grown = g_BufferCapacity ? g_BufferCapacity * 2 : 32;
    // The slots beyond the copied ones must read as null, because the scan above takes null to
    // mean free.
    auto* table = static_cast<IBuffer**>(
        MemoryManager::Alloc(sizeof(IBuffer*) * static_cast<size_t>(grown), __FILE__, __LINE__, true));
    // Nothing has been changed yet, so after a failed allocation the old table and its ids still
    // work.
    if (!table) return -1;
    if (g_Buffers) std::memcpy(table, g_Buffers, sizeof(IBuffer*) * static_cast<size_t>(g_BufferCapacity));
    MemoryManager::Free(g_Buffers);
    g_Buffers = table;
    // The old capacity is the first slot past the copied entries: growing from 32 to 64 hands out
    // id 32.
    const int32_t id = g_BufferCapacity;
    g_BufferCapacity = grown;
    g_Buffers[id] = kReserved;
    g_FirstMaybeFree = id + 1;
    return id;
}

void ReleaseSlot(int32_t id) {
    MutexGuard guard(&BufferAllocMutex());
    g_Buffers[id] = nullptr;
    // Freeing id 3 while the hint is 10 pulls it back to 3; otherwise the next scan would start
    // past the free slot.
    if (id < g_FirstMaybeFree) g_FirstMaybeFree = id;
}

// The buffer in a slot, freed-while-held ones included.
IBuffer* SlotBuffer(int32_t id) {
    if (id < 0 || id >= g_BufferCapacity) return nullptr;
    IBuffer* buffer = g_Buffers[id];
    return buffer == kReserved ? nullptr : buffer;
}

// The slot must hold a real buffer. Both callers check with SlotBuffer first, since a null or
// reserved entry would be dereferenced here.
void Destroy(int32_t id) {
    IBuffer* buffer = g_Buffers[id];
    if (buffer->reference_count > 0) {
        buffer->free_when_released = true;
        return;
    }
    // Cleared before the delete, so the table does not name the object while its destructor runs.
    ReleaseSlot(id);
    delete buffer;
}

IBuffer* NewBuffer(int32_t size, int32_t kind, int32_t alignment) {
    if (kind == kBufferKindFast) return new Buffer_Fast(size, kind, alignment);
    return new Buffer_Standard(size, kind, alignment);
}

}  // namespace

Mutex& BufferAllocMutex() {
    // Made on first use and never deleted, so it still exists while static objects are destroyed
    // at exit.
    static Mutex* mutex = new Mutex("Buffer_Alloc");
    return *mutex;
}

Mutex& BufferFrameMutex() {
    static Mutex* mutex = new Mutex("g_pBufferMutex");
    return *mutex;
}

IBuffer* Buffer_Get(int32_t id) {
    IBuffer* buffer = SlotBuffer(id);
    return buffer && !buffer->free_when_released ? buffer : nullptr;
}

int32_t Buffer_Create(int32_t size, int32_t kind, int32_t alignment) {
    const int32_t id = ReserveSlot();
    if (id < 0) return -1;
    if (kind < kBufferKindFixed || kind > kBufferKindVertex) {
        // The id goes back before the report, since a script error may be thrown and not return
        // here.
        ReleaseSlot(id);
        Runtime_Error(
            "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
            "buffer_vbuffer");
        return -1;
    }
    g_Buffers[id] = NewBuffer(size, kind, alignment);
    return id;
}

int32_t Buffer_CreateFromMemory(void* memory, int32_t size, bool owns, int32_t kind, int32_t alignment) {
    const int32_t id = ReserveSlot();
    if (id < 0) return -1;
    IBuffer* buffer = nullptr;
    if (kind == kBufferKindFast) {
        buffer = new Buffer_Fast(size, kind, alignment);
        buffer->WriteBlock(kBufferU8, memory, size);
    } else {
        buffer = new Buffer_Standard();
        buffer->InitFromMemory(memory, size, kind, alignment, owns);
    }
    buffer->used_size = buffer->size;
    g_Buffers[id] = buffer;
    return id;
}

void Buffer_Free(int32_t id) {
    if (SlotBuffer(id)) Destroy(id);
}

void Buffer_FreeAll() {
    for (int32_t id = 0; id < g_BufferCapacity; ++id) Buffer_Free(id);
}

bool Buffer_Hold(int32_t id) {
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) return false;
    // Buffer_Get refuses a buffer already freed, so one waiting for its last release gains no new
    // holders.
    ++buffer->reference_count;
    return true;
}

void Buffer_Release(int32_t id) {
    if (id < 0 || id >= g_BufferCapacity) {
        DebugConsole().Output("Attempting to dec buffer ref count on buffer with invalid index %d\n", id);
        return;
    }
    // Not Buffer_Get: a buffer freed while held must still be found, or its last holder could not
    // bring about its destruction.
    IBuffer* buffer = SlotBuffer(id);
    if (!buffer) {
        DebugConsole().Output("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n",
                              id);
        return;
    }
    if (buffer->reference_count <= 0) {
        DebugConsole().Output("Decrementing buffer ref count to less than zero\n");
        return;
    }
    // With two holders and a free in between, the first release goes from 2 to 1 and the second
    // reaches 0 and destroys. Without a free, reaching 0 leaves the buffer alive.
    if (--buffer->reference_count == 0 && buffer->free_when_released) Destroy(id);
}

int32_t Buffer_CountLive(int32_t* capacity) {
    int32_t live = 0;
    // Reserved slots and buffers freed while held are counted too, as neither is null.
    for (int32_t id = 0; id < g_BufferCapacity; ++id) live += g_Buffers[id] != nullptr;
    if (capacity) *capacity = g_BufferCapacity;
    return live;
}

int32_t Buffer_WriteBytes(int32_t id, const void* data, int32_t length) {
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) {
        Runtime_Error("Illegal Buffer Index %d", id);
        return -1;
    }
    return buffer->WriteBlock(kBufferU8, data, length);
}

int32_t Buffer_WriteValue(int32_t id, int32_t type, const RValue& value) {
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) {
        Runtime_Error("Illegal Buffer Index %d", id);
        return -1;
    }
    return buffer->Write(type, value);
}
