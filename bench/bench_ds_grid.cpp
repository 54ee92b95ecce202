// ds_grid_get and ds_grid_set on a 256 x 256 grid of reals, through Builtin_Call in their checking
// and fast forms, against an empty built-in called the same way plus the read or write of the same
// RValue cell of a std::vector (the call costs more than the cell, so a bare vector is no fair
// peer). Goals: fast at most 1.3x that peer, checking at most 1.2x fast. The compiled-code
// accessors DsGrid_GetValue / DsGrid_SetValue with checking off run against the vector's cells
// behind one id-table lookup and one unsigned bounds compare: at most 1.5x.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/error_checking.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/data_install.h"
#include "data/ds_grid.h"
#include "data/ds_id_table.h"
#include "data/ds_ids.h"

namespace {

constexpr int kSide = 256;

// Kept out of line, as a handler in another file is.
[[gnu::noipa]] void EmptyHandler(RValue&, CInstance*, CInstance*, int, RValue*) {}

struct Setup {
    int32_t get = -1, set = -1, empty_get = -1, empty_set = -1;
    int grid = -1;
};

// The ds table and two empty built-ins of the same counts; a grid of reals; the binding of the
// checking or fast forms.
Setup Prepare(bool checking) {
    MemoryManager_Init();
    Data_InstallHooks();
    Builtin_ClearTable();
    InitDSFunctions();
    Builtin_Register("bench_empty_get", EmptyHandler, 3);
    Builtin_Register("bench_empty_set", EmptyHandler, 4);
    Setup s;
    Builtin_FindId("ds_grid_get", &s.get);
    Builtin_FindId("ds_grid_set", &s.set);
    Builtin_FindId("bench_empty_get", &s.empty_get);
    Builtin_FindId("bench_empty_set", &s.empty_set);
    s.grid = DsGrid_Create(kSide, kSide);
    Runner_SetReleaseMode(checking);
    for (int x = 0; x < kSide; ++x)
        for (int y = 0; y < kSide; ++y) {
            const RValue v = RValue_Real(x + y);
            DsGrid_SetValue(s.grid, x, y, &v);
        }
    return s;
}

void Finish(const Setup& s) {
    DsGrid_Destroy(s.grid);
    Runner_SetReleaseMode(true);
    Builtin_ClearTable();
}

void GetThroughCall(benchmark::State& state, bool checking) {
    const Setup s = Prepare(checking);
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        double sum = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                RValue id = RValue_Real(s.grid), xv = RValue_Real(x), yv = RValue_Real(y);
                RValue* args[3] = {&id, &xv, &yv};
                sum += Builtin_Call(nullptr, nullptr, result, 3, s.get, args).real;
            }
        benchmark::DoNotOptimize(sum);
    }
    Finish(s);
}

void BM_GridGetChecking(benchmark::State& state) {
    GetThroughCall(state, true);
}
BENCHMARK(BM_GridGetChecking);

void BM_GridGetFast(benchmark::State& state) {
    GetThroughCall(state, false);
}
BENCHMARK(BM_GridGetFast);

void BM_GridGetPeer(benchmark::State& state) {
    const Setup s = Prepare(true);
    std::vector<RValue> cells(kSide * kSide, RValue_Real(1));
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        double sum = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                RValue id = RValue_Real(s.grid), xv = RValue_Real(x), yv = RValue_Real(y);
                RValue* args[3] = {&id, &xv, &yv};
                Builtin_Call(nullptr, nullptr, result, 3, s.empty_get, args);
                result = cells[x + y * kSide];
                sum += result.real;
            }
        benchmark::DoNotOptimize(sum);
    }
    Finish(s);
}
BENCHMARK(BM_GridGetPeer);

void SetThroughCall(benchmark::State& state, bool checking) {
    const Setup s = Prepare(checking);
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                RValue id = RValue_Real(s.grid), xv = RValue_Real(x), yv = RValue_Real(y), v = RValue_Real(x);
                RValue* args[4] = {&id, &xv, &yv, &v};
                Builtin_Call(nullptr, nullptr, result, 4, s.set, args);
            }
        benchmark::ClobberMemory();
    }
    Finish(s);
}

void BM_GridSetChecking(benchmark::State& state) {
    SetThroughCall(state, true);
}
BENCHMARK(BM_GridSetChecking);

void BM_GridSetFast(benchmark::State& state) {
    SetThroughCall(state, false);
}
BENCHMARK(BM_GridSetFast);

void BM_GridSetPeer(benchmark::State& state) {
    const Setup s = Prepare(true);
    std::vector<RValue> cells(kSide * kSide, RValue_Real(1));
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                RValue id = RValue_Real(s.grid), xv = RValue_Real(x), yv = RValue_Real(y), v = RValue_Real(x);
                RValue* args[4] = {&id, &xv, &yv, &v};
                Builtin_Call(nullptr, nullptr, result, 4, s.empty_set, args);
                cells[x + y * kSide] = v;
            }
        benchmark::ClobberMemory();
    }
    Finish(s);
}
BENCHMARK(BM_GridSetPeer);

// The accessors' peer: the vector behind a table slot, found by id with one unsigned compare, and
// the cell with one more.
struct PeerGrid {
    std::vector<RValue> cells = std::vector<RValue>(kSide * kSide, RValue_Real(1));
    int32_t width = kSide, height = kSide;
};

[[gnu::noipa]] const RValue* PeerCell(PeerGrid* const* table, uint32_t count, int id, int x, int y) {
    if (static_cast<uint32_t>(id) >= count) return nullptr;
    PeerGrid* grid = table[id];
    if (!grid || static_cast<uint32_t>(x) >= static_cast<uint32_t>(grid->width) ||
        static_cast<uint32_t>(y) >= static_cast<uint32_t>(grid->height))
        return nullptr;
    return &grid->cells[x + static_cast<size_t>(y) * grid->width];
}

void BM_AccessorGet(benchmark::State& state) {
    const Setup s = Prepare(false);
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        double sum = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) sum += DsGrid_GetValue(&result, s.grid, x, y)->real;
        benchmark::DoNotOptimize(sum);
    }
    Finish(s);
}
BENCHMARK(BM_AccessorGet);

void BM_AccessorGetPeer(benchmark::State& state) {
    PeerGrid grid;
    PeerGrid* table[1] = {&grid};
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        double sum = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                if (const RValue* cell = PeerCell(table, 1, 0, x, y)) result = *cell;
                sum += result.real;
            }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_AccessorGetPeer);

void BM_AccessorSet(benchmark::State& state) {
    const Setup s = Prepare(false);
    for (auto _ : state) {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const RValue v = RValue_Real(x);
                DsGrid_SetValue(s.grid, x, y, &v);
            }
        benchmark::ClobberMemory();
    }
    Finish(s);
}
BENCHMARK(BM_AccessorSet);

void BM_AccessorSetPeer(benchmark::State& state) {
    PeerGrid grid;
    PeerGrid* table[1] = {&grid};
    for (auto _ : state) {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const RValue v = RValue_Real(x);
                if (const RValue* cell = PeerCell(table, 1, 0, x, y)) *const_cast<RValue*>(cell) = v;
            }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AccessorSetPeer);

}  // namespace
