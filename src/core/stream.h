// CStream: a growable in-memory byte stream with a position, written and read with little-endian
// integers, doubles and length-prefixed strings, convertible to and from upper-case hexadecimal
// text, and able to inflate a zlib block into a new stream. The containers' saved forms and
// compressed sprite data go through it.
#pragma once

#include <cstdint>

class CStream {
public:
    // A block of the initial size (none for 0), position 0.
    explicit CStream(int64_t initial_size = 0);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // A view of someone else's bytes: never grows into them and never frees them. It must not
    // outlive their owner.
    static CStream* MakeView(uint8_t* data, int64_t size);

    int64_t GetSize() const { return size_; }
    int64_t GetPosition() const { return position_; }
    const uint8_t* GetData() const { return data_; }

    // Origin 0: from the start, 1: from the position, 2: from the size; any other origin leaves the
    // position. Returns the position.
    int64_t Seek(int64_t offset, int origin);

    // Copies n bytes at the position, growing the block to max(2 x size, position + n) when they
    // do not fit, and advances. 0 for a null source, n < 1, or a stream that would pass 2^31 - 1
    // bytes (nothing is written then).
    int64_t WriteBuffer(const void* bytes, int64_t n);
    // Copies min(n, bytes left) and advances; 0 for a null destination or nothing left.
    int64_t ReadBuffer(void* destination, int64_t n);

    void WriteInteger(int32_t value);
    void WriteInteger64(int64_t value);
    void WriteDouble(double value);
    // An item wider than the bytes left (the end included) reads as 0 and leaves the position.
    int32_t ReadInteger();
    int64_t ReadInteger64();
    double ReadDouble();

    // The byte length (0 for null), then the bytes without a terminator.
    void WriteString(const char* text);
    // A new zero-terminated text (MemoryManager::Free) of at most the bytes left; null for a
    // stored length of 0, "" when no length is left to read.
    char* ReadString();

    // Reads a compressed block (a length L and L bytes of zlib data) and inflates it into a new
    // stream positioned at 0 whose size is the inflated length; null when L is not above 0 or
    // beyond the bytes left, or the data is cut short, corrupt or asks for a dictionary.
    CStream* ZDecompressStream();

    // The bytes before the position as upper-case hexadecimal text (MemoryManager::Free); null when
    // the position is below 1.
    char* ConvertToString() const;
    // Replaces the contents with the bytes of a hexadecimal text, up to its first pair that is not
    // two hexadecimal digits; position 0. An empty text leaves the stream unchanged.
    void ConvertFromString(const char* text);

private:
    bool Reserve(int64_t needed);
    bool Readable(int64_t width) const;

    bool external_ = false;
    int64_t size_ = 0;
    int64_t position_ = 0;
    uint8_t* data_ = nullptr;
};
