// CDS_Map::Set of new keys and CDS_Map::Find of present keys ("key%d", n = 16, 256, 4096) against
// std::unordered_map<std::string, RValue> insert_or_assign and find; one FindFirst/FindNext walk
// of 256 keys against a plain walk of the buckets; DsMap_CreateWithPairs of a 6-pair event map
// against building the same std::unordered_map.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"

namespace {

// Builds the keys before timing, so the map loops do not pay for making strings.
std::vector<RValue> Keys(int n) {
    MemoryManager_Init();
    std::vector<RValue> keys(n);
    char text[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(text, sizeof text, "key%d", i);
        RValue_InitString(&keys[i], text);
        // Cleared after RValue_InitString, so whatever that call leaves in flags does not travel
        // with the key.
        keys[i].flags = 0;
    }
    return keys;
}

// Gives the same texts as Keys, for example "key12" at index 12, so both kinds of map are filled
// with identical keys.
std::vector<std::string> KeyTexts(int n) {
    std::vector<std::string> keys(n);
    for (int i = 0; i < n; ++i) keys[i] = "key" + std::to_string(i);
    return keys;
}

// The map is created inside the loop and starts empty, so each Set adds a key and none replaces
// one. Growth and the map's destruction are part of the measured time.
void BM_MapSet(benchmark::State& state) {
    const std::vector<RValue> keys = Keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CDS_Map map;
        for (const RValue& key : keys) map.Set(key, RValue_Real(1), nullptr);
        benchmark::DoNotOptimize(map.Size());
    }
    // Counts one item per key, so the rates for 16, 256 and 4096 keys compare directly and show
    // how the cost per key changes with size.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapSet)->Arg(16)->Arg(256)->Arg(4096);

void BM_UnorderedMapInsert(benchmark::State& state) {
    const std::vector<std::string> keys = KeyTexts(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<std::string, RValue> map;
        for (const std::string& key : keys) map.insert_or_assign(key, RValue_Real(1));
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnorderedMapInsert)->Arg(16)->Arg(256)->Arg(4096);

// The map is filled once and only read in the loop. Every key looked up was set before, which is
// why the result of Find is dereferenced without a null check. With 256 keys holding 1, sum ends
// at 256.
void BM_MapFind(benchmark::State& state) {
    const std::vector<RValue> keys = Keys(static_cast<int>(state.range(0)));
    CDS_Map map;
    for (const RValue& key : keys) map.Set(key, RValue_Real(1), nullptr);
    for (auto _ : state) {
        double sum = 0;
        for (const RValue& key : keys) sum += map.Find(key)->value.real;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapFind)->Arg(16)->Arg(256)->Arg(4096);

// Lookups use ready-made std::string keys, so no temporary string is built per find, just as
// BM_MapFind reuses finished RValue keys.
void BM_UnorderedMapFind(benchmark::State& state) {
    const std::vector<std::string> keys = KeyTexts(static_cast<int>(state.range(0)));
    std::unordered_map<std::string, RValue> map;
    for (const std::string& key : keys) map.insert_or_assign(key, RValue_Real(1));
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& key : keys) sum += map.find(key)->second.real;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnorderedMapFind)->Arg(16)->Arg(256)->Arg(4096);

// The script-visible iteration: every FindNext walks from the first entry.
void BM_MapFindNextWalk(benchmark::State& state) {
    const std::vector<RValue> keys = Keys(256);
    CDS_Map map;
    for (const RValue& key : keys) map.Set(key, RValue_Real(1), nullptr);
    for (auto _ : state) {
        int n = 0;
        // The returned key is handed back to get its successor, and null ends the walk. Because
        // FindNext starts over each time, 256 keys cost about 1 + 2 + ... + 256 = 32,896 entry
        // visits, so the time grows with the square of the size. The map must not change during
        // the walk, as key points to an entry's key.
        for (const RValue* key = map.FindFirst(); key; key = map.FindNext(*key)) ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_MapFindNextWalk);

// Reaches the same 256 entries in a single pass, so the gap to BM_MapFindNextWalk is mostly the
// price of restarting from the first entry.
void BM_MapBucketWalk(benchmark::State& state) {
    const std::vector<RValue> keys = Keys(256);
    CDS_Map map;
    for (const RValue& key : keys) map.Set(key, RValue_Real(1), nullptr);
    for (auto _ : state) {
        int n = 0;
        map.ForEach([&](const DsMapEntry&) { ++n; });
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_MapBucketWalk);

void BM_CreateWithPairs(benchmark::State& state) {
    MemoryManager_Init();
    for (auto _ : state) {
        // The 6 must match the number of groups that follow, each made of a key, a number and a
        // text pointer. Comparing with the event map below, a null text means the number is the
        // value; otherwise the text is. Numbers are written as 3.0 and the nulls are cast so that
        // every argument has the exact type of its place, which matters to a callee reading
        // untyped variable arguments.
        const int id = DsMap_CreateWithPairs(6, "id", 3.0, static_cast<const char*>(nullptr), "url", 0.0,
                                             "https://example.org/scores", "result", 0.0, "{\"ok\":true}",
                                             "http_status", 200.0, static_cast<const char*>(nullptr),
                                             "response_headers", -1.0, static_cast<const char*>(nullptr),
                                             "status", 0.0, static_cast<const char*>(nullptr));
        benchmark::DoNotOptimize(id);
        // The map is reached through its id, so it has to be destroyed by id in the same turn or
        // maps would pile up over the run.
        DsMap_Destroy(id);
    }
}
BENCHMARK(BM_CreateWithPairs);

// Builds the same six pairs, with the two texts made through RValue_InitString, so both sides pay
// for their string values and differ in the map around them.
void BM_UnorderedMapEventMap(benchmark::State& state) {
    auto text = [](const char* s) {
        RValue v;
        RValue_InitString(&v, s);
        v.flags = 0;
        return v;
    };
    for (auto _ : state) {
        auto* map = new std::unordered_map<std::string, RValue>();
        map->insert_or_assign("id", RValue_Real(3));
        map->insert_or_assign("url", text("https://example.org/scores"));
        map->insert_or_assign("result", text("{\"ok\":true}"));
        map->insert_or_assign("http_status", RValue_Real(200));
        map->insert_or_assign("response_headers", RValue_Real(-1));
        map->insert_or_assign("status", RValue_Real(0));
        benchmark::DoNotOptimize(map->size());
        // The values are released while the entries still exist, before the map is deleted. All
        // six go through RValue_Free, though only "url" and "result" hold strings.
        for (auto& [key, value] : *map) RValue_Free(&value);
        delete map;
    }
}
BENCHMARK(BM_UnorderedMapEventMap);

}  // namespace
