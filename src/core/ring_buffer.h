// A byte ring between one writer thread and one reader thread (audio capture and the main thread).
// It holds at most size - 1 bytes: one byte always stays free, so read == write means empty.
#pragma once

#include <cstdint>

class Mutex;

struct RingBuffer {
    Mutex* lock = nullptr;  // "HbRingBufferMutex"
    uint8_t* data = nullptr;
    int64_t size = 0;
    uint32_t read = 0;
    uint32_t write = 0;

    // False for a size below 2 (such a ring could hold nothing) or when the block cannot be had.
    bool Init(int64_t size);
    void Free();
    int64_t GetReadAvailable();
    int64_t GetWriteAvailable();
    // Both return the number of bytes copied, which may be fewer than asked for.
    int64_t Write(const void* source, int64_t length);
    int64_t Read(void* destination, int64_t length);
};
