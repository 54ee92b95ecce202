// Buffers and the value codec: the first byte picks the reader (values saved by the codec, typed
// reads and peeks, decompression, base64 text), the rest is the buffer a script loaded.
#include <cstring>

#include "core/buffer.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/value_serialise.h"
#include "data/buffer_table.h"
#include "fuzz_support.h"

namespace {

// A fixed buffer holding exactly the bytes, so a read past its end is caught.
struct Exact {
    Exact(const uint8_t* data, size_t size) {
        auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, false));
        if (size) std::memcpy(copy, data, size);
        buffer.InitFromMemory(copy, static_cast<int32_t>(size), kBufferKindFixed, 1, true);
    }
    IBuffer buffer;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    Buffer_SetDecompressLimit(16 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CollectNowAndThen collect;
    if (size == 0) return 0;
    const uint8_t pick = data[0] % 4;
    ++data, --size;
    if (pick == 0) {
        Exact in(data, size);
        for (int i = 0; i < 64; ++i) {
            RValue value = RValue_Undefined();
            const bool ok = RValue_Deserialise(&value, &in.buffer);
            RValue_Free(&value);
            if (!ok) break;
        }
    } else if (pick == 1) {
        // The first bytes name the types read; the reads and peeks run over the whole input.
        const size_t types = size < 16 ? size : 16;
        Exact in(data, size);
        for (size_t i = 0; i < types; ++i) {
            RValue value = RValue_Undefined();
            in.buffer.Read(1 + data[i] % 13, &value);
            RValue_Free(&value);
            value = RValue_Undefined();
            in.buffer.Peek(static_cast<int32_t>(data[i]) - 8, 1 + data[(i + 1) % types] % 13, &value);
            RValue_Free(&value);
        }
        char* text = in.buffer.ReadString();
        MemoryManager::Free(text);
    } else if (pick == 2) {
        const int32_t id = fuzz::BufferWith(data, size);
        RValue out = fuzz::Call("buffer_decompress", {RValue_Real(id)});
        if (out.Kind() == kValueNumber && out.real >= 0) Buffer_Free(static_cast<int32_t>(out.real));
        Buffer_Free(id);
    } else {
        RValue out = fuzz::Call("buffer_base64_decode", {fuzz::Text(data, size)});
        if (out.Kind() == kValueNumber && out.real >= 0) Buffer_Free(static_cast<int32_t>(out.real));
    }
    return 0;
}
