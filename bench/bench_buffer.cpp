// Typed IBuffer::Write and IBuffer::Read of 10^6 values (u8, s32, f32, f64) with alignment 1 and
// 4, each against a loop that memcpys each value at the same offsets; WriteBytes, ReadBytes and
// Copy of 1 MiB and 64 MiB against memcpy; compress and decompress of 16 MiB of mixed data
// against zlib's own one-shot calls at the same level.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/buffer.h"
#include "core/memory_manager.h"

namespace {

// Also a factor in each value block's size: with the widest step, 8 bytes for a double, a block
// takes 8,000,000 bytes, so offsets and sizes fit int32_t.
constexpr int kValues = 1000000;

// Distance from one value to the next: the larger of the value's size and the alignment. A u8
// under alignment 4 steps 4 bytes, while an f64 steps 8 under either alignment. The plain and
// cursor loops repeat this formula with sizeof(T), and both must agree or the sides would touch
// different offsets.
int32_t Step(int32_t type, int32_t alignment) {
    return std::max(Buffer_SizeOf(type), alignment);
}

// The typed loops and their peers get the same numbers (the real of i & 0x7F) and consume what
// they read the same way: one integer add of the value's 64-bit payload, so neither side waits on a
// chain of floating-point adds. The peers stay one memcpy per value: the compiler must not turn
// them into vector stores, which would measure SIMD width rather than the cost of a typed access.
#define PER_VALUE_LOOP __attribute__((optimize("no-tree-vectorize")))

// Takes the type from range(0) and the alignment from range(1). The block holds exactly kValues
// steps, so a whole pass fits: a u8 under alignment 4 puts its last value at 3,999,996 of
// 4,000,000 bytes.
PER_VALUE_LOOP void TypedWrite(benchmark::State& state) {
    const auto type = static_cast<int32_t>(state.range(0));
    const auto alignment = static_cast<int32_t>(state.range(1));
    Buffer_Standard buffer(Step(type, alignment) * kValues, kBufferKindFixed, alignment);
    for (auto _ : state) {
        // Each pass has to start at the front again, because the previous one left the position
        // behind the last value.
        buffer.Seek(0, 0);
        // The mask keeps values within 0 to 127, which u8, s32, f32 and f64 all hold exactly: i =
        // 300 writes 44.
        for (int i = 0; i < kValues; ++i) buffer.Write(type, RValue_Real(i & 0x7F));
        // Makes the compiler assume the block is read here, so it can't drop stores that the next
        // pass overwrites.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

// Reads the values back through one reused RValue. Construction, fill and the final rate stay
// outside the timed loop; only the rewind and the reads are measured.
PER_VALUE_LOOP void TypedRead(benchmark::State& state) {
    const auto type = static_cast<int32_t>(state.range(0));
    const auto alignment = static_cast<int32_t>(state.range(1));
    Buffer_Standard buffer(Step(type, alignment) * kValues, kBufferKindFixed, alignment);
    // Gives the block the same contents as PlainRead's vector, bytes of 1, and touches its pages
    // before timing starts. An s32 then reads as 0x01010101.
    std::memset(buffer.data, 1, static_cast<size_t>(buffer.size));
    RValue out = RValue_Real(0);
    int64_t sum = 0;
    for (auto _ : state) {
        buffer.Seek(0, 0);
        for (int i = 0; i < kValues; ++i) {
            buffer.Read(type, &out);
            sum += out.v64;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

// The 64-bit payload the typed read leaves: integers widened, binary32 and binary64 as a double.
template <typename T>
int64_t Payload(T v) {
    // bit_cast needs source and target of equal size, so a float is widened to double first: 1.0f
    // gives 0x3FF0000000000000, the same payload as 1.0. Integers keep their numeric value instead
    // of their bits.
    if constexpr (std::is_floating_point_v<T>) {
        return std::bit_cast<int64_t>(static_cast<double>(v));
    } else {
        return static_cast<int64_t>(v);
    }
}

// Peer of TypedWrite for one fixed T; here range(0) is the alignment, since the type is a template
// argument. The vector zero-fills its bytes on construction, so its pages are touched before the
// loop.
template <typename T>
PER_VALUE_LOOP void PlainWrite(benchmark::State& state) {
    const auto step = std::max(sizeof(T), static_cast<size_t>(state.range(0)));
    std::vector<unsigned char> bytes(step * kValues);
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            // Goes through double because the typed loop is handed a real and has to convert it
            // too: i = 200 becomes 72.0 and then a T of 72.
            const T v = static_cast<T>(static_cast<double>(i & 0x7F));
            // memcpy stores the T's bytes into the char block without an aliasing problem and
            // compiles to a plain store. step is size_t, so i * step is computed in that width.
            std::memcpy(bytes.data() + i * step, &v, sizeof v);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

// Peer of TypedRead: the same offsets and the same fill of 1, with Payload doing the widening that
// the typed read does into its RValue.
template <typename T>
PER_VALUE_LOOP void PlainRead(benchmark::State& state) {
    const auto step = std::max(sizeof(T), static_cast<size_t>(state.range(0)));
    std::vector<unsigned char> bytes(step * kValues, 1);
    int64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            T v;
            std::memcpy(&v, bytes.data() + i * step, sizeof v);
            sum += Payload(v);
        }
        // Forces the sum to exist after each pass; without a consumer the whole read loop could be
        // removed.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

// The least a per-call typed access can cost: a bounds-checked cursor over a byte block whose
// position lives in memory (the block's stores may alias it) with an out-of-line refusal on the
// failing path, stepping like the typed loops. It shows how much of their gap to the plain loops
// is the call itself rather than the buffer's own work.
struct Cursor {
    unsigned char* data;
    int32_t size;
    // Byte offset of the next access. It may equal size after the last value, as the bounds check
    // comes before the next access and not after the step.
    int32_t position;
    // Highest position reached by writes; CursorRead leaves it alone.
    int32_t used_size;
};

// Handing the cursor's address to DoNotOptimize gives this function an effect the compiler must
// respect, so the failing branch stays a real call. With the sizes used here it isn't taken: the
// last value starts at step * (kValues - 1) and is no longer than step.
__attribute__((noinline, cold)) void CursorRefuse(Cursor* cursor) {
    benchmark::DoNotOptimize(cursor);
}

// Sits between PlainWrite and TypedWrite: the same conversion and memcpy, plus a bounds check, a
// stored position and a high-water mark for each value.
template <typename T>
PER_VALUE_LOOP void CursorWrite(benchmark::State& state) {
    const auto step = static_cast<int32_t>(std::max(sizeof(T), static_cast<size_t>(state.range(0))));
    std::vector<unsigned char> bytes(static_cast<size_t>(step) * kValues);
    Cursor cursor{bytes.data(), step * kValues, 0, 0};
    for (auto _ : state) {
        // Only the position is rewound. used_size keeps its peak, so its store runs in the first
        // pass, and in later passes just the comparison is left.
        cursor.position = 0;
        for (int i = 0; i < kValues; ++i) {
            const T v = static_cast<T>(static_cast<double>(i & 0x7F));
            // The sum is formed in 64 bits so that a position near the int32_t limit can't wrap to
            // a negative number and pass the check: 2147483647 + 8 stays 2147483655.
            if (int64_t{cursor.position} + int64_t{sizeof v} > cursor.size) [[unlikely]] {
                CursorRefuse(&cursor);
                continue;
            }
            std::memcpy(cursor.data + cursor.position, &v, sizeof v);
            cursor.position += step;
            if (cursor.position > cursor.used_size) cursor.used_size = cursor.position;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

// The read side of the cursor: checks against size, not used_size, and adds the payload just as
// the plain read does.
template <typename T>
PER_VALUE_LOOP void CursorRead(benchmark::State& state) {
    const auto step = static_cast<int32_t>(std::max(sizeof(T), static_cast<size_t>(state.range(0))));
    std::vector<unsigned char> bytes(static_cast<size_t>(step) * kValues, 1);
    Cursor cursor{bytes.data(), step * kValues, 0, 0};
    int64_t sum = 0;
    for (auto _ : state) {
        cursor.position = 0;
        for (int i = 0; i < kValues; ++i) {
            T v;
            if (int64_t{cursor.position} + int64_t{sizeof v} > cursor.size) [[unlikely]] {
                CursorRefuse(&cursor);
                // A refused read leaves v unset, so both the step and the sum must be skipped.
                continue;
            }
            std::memcpy(&v, cursor.data + cursor.position, sizeof v);
            cursor.position += step;
            sum += Payload(v);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

// A round trip: length bytes go in from source and come back out into back. MemcpyBytes is the
// peer with the same two copies.
void Bytes(benchmark::State& state) {
    const auto length = static_cast<int32_t>(state.range(0));
    Buffer_Standard buffer(length, kBufferKindFixed, 1);
    std::vector<unsigned char> source(static_cast<size_t>(length), 7);
    std::vector<unsigned char> back(static_cast<size_t>(length));
    std::memset(buffer.data, 0, static_cast<size_t>(length));  // touched like the vectors
    for (auto _ : state) {
        buffer.Seek(0, 0);
        buffer.WriteBytes(source.data(), 1, length);
        // Without this second rewind the read would begin where the write ended, at the end of the
        // block.
        buffer.Seek(0, 0);
        buffer.ReadBytes(back.data(), 1, length);
        benchmark::DoNotOptimize(back.data());
    }
    // Doubled because each pass moves the length twice: 1 MiB counts as 2,097,152 bytes.
    state.SetBytesProcessed(state.iterations() * int64_t{length} * 2);
}

// One whole-block copy between two buffers, counted once per pass, so it compares with MemcpyOnce
// and not with MemcpyBytes.
void Copy(benchmark::State& state) {
    const auto length = static_cast<int32_t>(state.range(0));
    Buffer_Standard source(length, kBufferKindFixed, 1);
    Buffer_Standard destination(length, kBufferKindFixed, 1);
    std::memset(source.data, 7, static_cast<size_t>(length));
    std::memset(destination.data, 0, static_cast<size_t>(length));  // touched like the vectors
    for (auto _ : state) {
        source.Copy(0, length, &destination, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{length});
}

void MemcpyBytes(benchmark::State& state) {
    const auto length = static_cast<size_t>(state.range(0));
    std::vector<unsigned char> block(length), source(length, 7), back(length);
    for (auto _ : state) {
        std::memcpy(block.data(), source.data(), length);
        // Keeps the two copies separate: the compiler must assume block changed, so it can't
        // forward source straight to back.
        benchmark::ClobberMemory();
        std::memcpy(back.data(), block.data(), length);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(length) * 2);
}

void MemcpyOnce(benchmark::State& state) {
    const auto length = static_cast<size_t>(state.range(0));
    std::vector<unsigned char> source(length, 7), destination(length);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), length);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(length));
}

// 16 MiB of text-like runs mixed with noise: compresses about 3:1.
constexpr int32_t kMixedLength = 16 << 20;

// Uses a fixed seed, so the buffer and zlib benchmarks get identical bytes and their times
// compare.
void FillMixed(uint8_t* bytes) {
    uint32_t seed = 12345;
    for (int32_t i = 0; i < kMixedLength; ++i) {
        seed = seed * 1103515245u + 12345u;
        // One 64-byte block in three is noise: bytes 0 to 63 are random, 64 to 191 text, 192 to
        // 255 random again. The noise takes the seed's top byte because the low bits of a
        // generator modulo 2^32 repeat after short periods. i % 7 stays within the seven
        // characters, short of the terminator.
        bytes[i] =
            (i / 64) % 3 == 0 ? static_cast<uint8_t>(seed >> 24) : static_cast<uint8_t>("tessel "[i % 7]);
    }
}

void BufferCompress(benchmark::State& state) {
    Buffer_Standard buffer(kMixedLength, kBufferKindFixed, 1);
    FillMixed(buffer.data);
    // FillMixed writes through the raw pointer, past the buffer's own bookkeeping, so the used
    // size is set by hand.
    buffer.used_size = kMixedLength;
    for (auto _ : state) {
        int32_t length = 0;
        uint8_t* packed = buffer.Compress(0, -1, &length);
        benchmark::DoNotOptimize(packed);
        // The packed block belongs to the caller, so it is freed every pass, and that release is
        // part of the measured time. ZlibCompress reuses one vector instead.
        MemoryManager::Free(packed);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kMixedLength});
}

void ZlibCompress(benchmark::State& state) {
    std::vector<uint8_t> source(kMixedLength);
    FillMixed(source.data());
    // compressBound gives zlib's worst case for this input length, so compress2 has room even if
    // the data doesn't shrink.
    std::vector<uint8_t> packed(compressBound(kMixedLength));
    for (auto _ : state) {
        // In and out: capacity before the call, packed size after it. It must be set anew each
        // pass, or the next call would take the last packed size as its capacity.
        uLongf length = packed.size();
        compress2(packed.data(), &length, source.data(), kMixedLength, Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kMixedLength});
}

// The packing happens once, before the loop, so only unpacking and freeing the result are timed.
void BufferDecompress(benchmark::State& state) {
    Buffer_Standard buffer(kMixedLength, kBufferKindFixed, 1);
    FillMixed(buffer.data);
    buffer.used_size = kMixedLength;
    int32_t packed_length = 0;
    Buffer_Standard packed;
    packed.InitFromMemory(buffer.Compress(0, -1, &packed_length), packed_length, kBufferKindFixed, 1, true);
    packed.used_size = packed_length;
    for (auto _ : state) {
        int32_t length = 0;
        uint8_t* unpacked = packed.Decompress(&length);
        benchmark::DoNotOptimize(unpacked);
        MemoryManager::Free(unpacked);
    }
    // Counts unpacked bytes, as the compress benchmarks do, so rates in both directions share one
    // unit.
    state.SetBytesProcessed(state.iterations() * int64_t{kMixedLength});
}

void ZlibUncompress(benchmark::State& state) {
    std::vector<uint8_t> source(kMixedLength);
    FillMixed(source.data());
    std::vector<uint8_t> packed(compressBound(kMixedLength));
    uLongf packed_length = packed.size();
    // Lowers packed_length from the capacity to the real packed size, which every uncompress call
    // then takes as its input length.
    compress2(packed.data(), &packed_length, source.data(), kMixedLength, Z_DEFAULT_COMPRESSION);
    std::vector<uint8_t> back(kMixedLength);
    for (auto _ : state) {
        // Reset to the full capacity each pass, since uncompress overwrites it with the unpacked
        // size.
        uLongf length = back.size();
        uncompress(back.data(), &length, packed.data(), packed_length);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kMixedLength});
}

}  // namespace

// Registers 4 x 2 = 8 runs, the type as range(0) and the alignment as range(1). The order of the
// two lists must match how TypedWrite and TypedRead read them.
BENCHMARK(TypedWrite)->ArgsProduct({{kBufferU8, kBufferS32, kBufferF32, kBufferF64}, {1, 4}});
// The single argument is the alignment, so Arg(1) and Arg(4) pair with the typed runs of the same
// type.
BENCHMARK(PlainWrite<unsigned char>)->Arg(1)->Arg(4);
BENCHMARK(PlainWrite<int32_t>)->Arg(1)->Arg(4);
BENCHMARK(PlainWrite<float>)->Arg(1)->Arg(4);
BENCHMARK(PlainWrite<double>)->Arg(1)->Arg(4);
BENCHMARK(TypedRead)->ArgsProduct({{kBufferU8, kBufferS32, kBufferF32, kBufferF64}, {1, 4}});
BENCHMARK(PlainRead<unsigned char>)->Arg(1)->Arg(4);
BENCHMARK(PlainRead<int32_t>)->Arg(1)->Arg(4);
BENCHMARK(PlainRead<float>)->Arg(1)->Arg(4);
BENCHMARK(PlainRead<double>)->Arg(1)->Arg(4);
BENCHMARK(CursorWrite<unsigned char>)->Arg(1)->Arg(4);
BENCHMARK(CursorWrite<int32_t>)->Arg(1)->Arg(4);
BENCHMARK(CursorWrite<float>)->Arg(1)->Arg(4);
BENCHMARK(CursorWrite<double>)->Arg(1)->Arg(4);
BENCHMARK(CursorRead<unsigned char>)->Arg(1)->Arg(4);
BENCHMARK(CursorRead<int32_t>)->Arg(1)->Arg(4);
BENCHMARK(CursorRead<float>)->Arg(1)->Arg(4);
BENCHMARK(CursorRead<double>)->Arg(1)->Arg(4);
// The argument is a length in bytes; 64 << 20 is 67,108,864, well inside the int32_t that Bytes
// and Copy cast it to.
BENCHMARK(Bytes)->Arg(1 << 20)->Arg(64 << 20);
BENCHMARK(MemcpyBytes)->Arg(1 << 20)->Arg(64 << 20);
BENCHMARK(Copy)->Arg(1 << 20)->Arg(64 << 20);
BENCHMARK(MemcpyOnce)->Arg(1 << 20)->Arg(64 << 20);
BENCHMARK(BufferCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferDecompress)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibUncompress)->Unit(benchmark::kMillisecond);
