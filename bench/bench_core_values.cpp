// Value copies, assignments and releases (10^6 each) against a plain 16-byte copy loop and against
// std::variant<double, std::shared_ptr<std::string>>; struct property get and set against
// std::unordered_map<int, RValue>; RValue_NewStruct from the pool against new and delete.
// Each run reports "allocs", the memory manager's handed-out blocks per iteration.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "bench_allocations.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/ref_array.h"
#include "core/rvalue.h"
#include "core/variable_names.h"

namespace {

// At one million values per loop turn, results convert easily: 2000 microseconds for a turn means
// 2 nanoseconds per value.
constexpr int kValues = 1000000;

// Numbers get i * 0.5 and 64-bit integers get i, so element 3 holds 1.5 or 3. Any other kind, such
// as kValueUndefined, keeps a zero payload, so a kind whose payload is a pointer would get null
// here and has to be built by the caller instead.
std::vector<RValue> Values(uint32_t kind) {
    MemoryManager_Init();
    std::vector<RValue> values(kValues);
    for (int i = 0; i < kValues; ++i) {
        // The zero must be written before the payload is chosen below: real and v64 overlay each
        // other in the 16-byte value, so clearing afterwards would wipe the number.
        values[i].v64 = 0;
        values[i].flags = 0;
        values[i].kind = kind;
        if (kind == kValueNumber) values[i].real = i * 0.5;
        if (kind == kValueInt64) values[i].v64 = i;
    }
    return values;
}

// The floor for the number loops: memcpy moves the bytes without looking at kind, so the gap to
// BM_NumberCopy is what RValue_CopyConstruct adds.
void BM_PlainCopy16(benchmark::State& state) {
    std::vector<RValue> source = Values(kValueNumber), target = Values(kValueNumber);
    // Declared after the vectors are filled, so the setup is over before this object exists.
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i)
            std::memcpy(static_cast<void*>(&target[i]), &source[i], sizeof(RValue));
        // Nothing reads target afterwards. Passing out its address and then clobbering memory
        // makes the compiler treat the stored values as used, so it cannot drop the copies.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainCopy16)->Unit(benchmark::kMicrosecond);

// The kind arrives as the benchmark argument, so one body is timed once for numbers and once for
// 64-bit integers. A turn does three operations per element, so divide by three million for a
// rough cost of one.
void BM_CopyAssignFree(benchmark::State& state) {
    const uint32_t kind = static_cast<uint32_t>(state.range(0));
    std::vector<RValue> source = Values(kind), target = Values(kind);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            // The order follows a value's life: construct into a slot that owns nothing, assign
            // over a live value, then release. Ending on the release leaves the slot ready for the
            // next turn's construct.
            RValue_CopyConstruct(&target[i], &source[i]);
            target[i] = source[i];
            RValue_Free(&target[i]);
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyAssignFree)->Arg(kValueNumber)->Arg(kValueInt64)->Unit(benchmark::kMicrosecond);

// Copy-constructs over slots that already hold numbers. That is acceptable only because a number
// owns nothing; with strings or arrays the old reference would be overwritten without being
// released.
void BM_NumberCopy(benchmark::State& state) {
    std::vector<RValue> source = Values(kValueNumber), target = Values(kValueNumber);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) RValue_CopyConstruct(&target[i], &source[i]);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NumberCopy)->Unit(benchmark::kMicrosecond);

// Same data as BM_NumberCopy, but through the assignment operator, whose left side is a live
// value.
void BM_NumberAssign(benchmark::State& state) {
    std::vector<RValue> source = Values(kValueNumber), target = Values(kValueNumber);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) target[i] = source[i];
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NumberAssign)->Unit(benchmark::kMicrosecond);

// The original string is held in text for the whole run, so freeing a copy never gives up the last
// holder. Values calls MemoryManager_Init again after text exists, so this setup relies on a
// repeated call leaving earlier strings intact.
void BM_StringCopyFree(benchmark::State& state) {
    MemoryManager_Init();
    RValue text;
    RValue_InitString(&text, "a string of some length");
    std::vector<RValue> target = Values(kValueUndefined);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            RValue_CopyConstruct(&target[i], &text);
            RValue_Free(&target[i]);
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    RValue_Free(&text);
}
BENCHMARK(BM_StringCopyFree)->Unit(benchmark::kMicrosecond);

using StdValue = std::variant<double, std::shared_ptr<std::string>>;

// The shared_ptr peer of BM_StringCopyFree. With text holding one reference, the count goes from 1
// to 2 on the copy and back to 1 on the overwrite, so the string itself is neither copied nor
// destroyed in the loop.
void BM_StdVariantSharedCopyDestroy(benchmark::State& state) {
    const StdValue text = std::make_shared<std::string>("a string of some length");
    std::vector<StdValue> target(kValues);
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            target[i] = text;
            target[i] = 0.0;  // destroys the shared reference
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StdVariantSharedCopyDestroy)->Unit(benchmark::kMicrosecond);

// Both sides hold the double alternative throughout, so no shared_ptr count is touched; what
// remains is the variant's check of which alternative is active, plus the copy.
void BM_StdVariantNumberCopy(benchmark::State& state) {
    std::vector<StdValue> source(kValues, StdValue(1.5)), target(kValues);
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) target[i] = source[i];
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StdVariantNumberCopy)->Unit(benchmark::kMicrosecond);

// Times one create and release pair per turn, not a million, so its figure is already the cost of
// a single string.
void BM_StringNew(benchmark::State& state) {
    MemoryManager_Init();
    Allocations allocations(state);
    for (auto _ : state) {
        RValue v;
        RValue_InitString(&v, "sixteen bytes!!");  // 16 bytes with the terminator
        RValue_Free(&v);
    }
}
BENCHMARK(BM_StringNew);

void BM_ArrayCopyFree(benchmark::State& state) {
    MemoryManager_Init();
    RValue array;
    // The value is assembled by hand from a new array object, so payload, flags and kind must all
    // be set before the first copy reads them.
    array.arr = RefDynamicArrayOfRValue::New();
    array.flags = 0;
    array.kind = kValueArray;
    std::vector<RValue> target = Values(kValueUndefined);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            RValue_CopyConstruct(&target[i], &array);
            target[i] = array;
            RValue_Free(&target[i]);
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    // Runs after the loop has released its copies, since the targets refer to this array until
    // then.
    HbObjectBase::FreeObject(array.arr, true);
}
BENCHMARK(BM_ArrayCopyFree)->Unit(benchmark::kMicrosecond);

// Both property benchmarks take their keys from here, so for the same argument they work on the
// same member names, "member_0" upwards.
std::vector<int32_t> MemberSlots(int members) {
    std::vector<int32_t> slots;
    for (int i = 0; i < members; ++i)
        slots.push_back(Variable_FindOrAddSlot(("member_" + std::to_string(i)).c_str()));
    return slots;
}

void BM_StructGetSet(benchmark::State& state) {
    MemoryManager_Init();
    const std::vector<int32_t> slots = MemberSlots(static_cast<int>(state.range(0)));
    RValue s;
    RValue_NewStruct(&s);
    // Creates the properties before timing starts. The loop can then dereference FindProperty
    // without a null check, and its writes replace values instead of adding properties.
    for (int32_t slot : slots) *s.obj->FindOrCreateProperty(slot) = RValue_Real(slot);
    Allocations allocations(state);
    double sum = 0;
    for (auto _ : state) {
        for (int32_t slot : slots) {
            // The running sum is written back, which ties later reads to earlier writes: from sum
            // 0, properties holding 3 and 4 become 3 and 7.
            sum += s.obj->FindProperty(slot)->real;
            *s.obj->FindOrCreateProperty(slot) = RValue_Real(sum);
        }
    }
    benchmark::DoNotOptimize(sum);
    // One item is a get plus a set of one property, so 1000 turns over 64 slots count as 64000
    // items and the rates for different sizes can be compared.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(slots.size()));
    HbObjectBase::FreeObject(s.obj, true);
}
BENCHMARK(BM_StructGetSet)->Arg(4)->Arg(16)->Arg(64);

void BM_StdUnorderedMapGetSet(benchmark::State& state) {
    const std::vector<int32_t> slots = MemberSlots(static_cast<int>(state.range(0)));
    std::unordered_map<int, RValue> map;
    // Filling the map first means find cannot return end() in the loop, where its result is
    // dereferenced unchecked.
    for (int32_t slot : slots) map.insert_or_assign(slot, RValue_Real(slot));
    double sum = 0;
    for (auto _ : state) {
        for (int32_t slot : slots) {
            sum += map.find(slot)->second.real;
            map.insert_or_assign(slot, RValue_Real(sum));
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(slots.size()));
}
BENCHMARK(BM_StdUnorderedMapGetSet)->Arg(4)->Arg(16)->Arg(64);

void BM_NewStructFromPool(benchmark::State& state) {
    MemoryManager_Init();
    // One struct is created and freed ahead of the loop, so first-use costs fall outside the
    // timing.
    RValue warm;
    RValue_NewStruct(&warm);
    HbObjectBase::FreeObject(warm.obj, true);
    Allocations allocations(state);
    for (auto _ : state) {
        RValue v;
        RValue_NewStruct(&v);
        benchmark::DoNotOptimize(v.obj);
        HbObjectBase::FreeObject(v.obj, true);
    }
}
BENCHMARK(BM_NewStructFromPool);

// Allocates raw storage with the size and alignment of HbObjectBase and runs no object
// constructor, so it shows the general allocator alone, while the pool figure also includes
// setting up a struct.
void BM_NewDeleteSameSize(benchmark::State& state) {
    for (auto _ : state) {
        auto* block = new std::aligned_storage_t<sizeof(HbObjectBase), alignof(HbObjectBase)>;
        // The compiler may remove a matching new and delete pair; letting the pointer escape
        // between them keeps both calls.
        benchmark::DoNotOptimize(block);
        delete block;
    }
}
BENCHMARK(BM_NewDeleteSameSize);

}  // namespace
