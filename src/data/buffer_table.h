// The buffer table: small integer ids naming buffer objects, for scripts and engine code alike.
// "Buffer_Alloc" guards the search for a free id and the table's growth; "g_pBufferMutex" is the
// frame-long lock that extension threads take before they touch buffers.
#pragma once

#include <cstdint>

#include "core/buffer.h"

class Mutex;

// The buffer of an id, or null for a negative, too large, free or freed-while-held id.
IBuffer* Buffer_Get(int32_t id);
// A new buffer at the first free id (a fast buffer for kind 3); an unknown kind reports the runtime
// error, frees the id and gives -1.
int32_t Buffer_Create(int32_t size, int32_t kind, int32_t alignment);
// A buffer over the memory (a fast buffer gets a copy; the caller keeps the data); used size = size.
int32_t Buffer_CreateFromMemory(void* memory, int32_t size, bool owns, int32_t kind, int32_t alignment);
// Destroys the buffer and frees its id; a buffer with a positive reference count is only marked
// and is destroyed by the release that brings its count to 0. Ids outside the table are ignored.
void Buffer_Free(int32_t id);
// Shutdown: frees every buffer; held ones are marked and left to their holders or the process end.
void Buffer_FreeAll();
// One more holder of the buffer (an asynchronous load, a playing sound); false for no buffer.
bool Buffer_Hold(int32_t id);
// Lowers the reference count; a buffer freed while held is destroyed when it reaches 0. An id
// outside the table, an empty slot or a count already at 0 only logs on the debug console.
void Buffer_Release(int32_t id);
// The number of taken slots; stores the capacity.
int32_t Buffer_CountLive(int32_t* capacity);
// WriteBlock / Write of the buffer; "Illegal Buffer Index %d" and -1 for an id naming no buffer.
int32_t Buffer_WriteBytes(int32_t id, const void* data, int32_t length);
int32_t Buffer_WriteValue(int32_t id, int32_t type, const RValue& value);

Mutex& BufferAllocMutex();
Mutex& BufferFrameMutex();
