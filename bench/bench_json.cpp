// JSON built-ins against raw json-c on one generated 1 MB document: parsing (json_parse against
// json_tokener_parse and json_object_put) and writing (json_stringify against
// json_object_to_json_string with json-c's doubles set to the same "%.32g"), with json_decode and
// json_encode of the same document beside them. Target: the built-ins within 1.5 times json-c.
#include <benchmark/benchmark.h>
#include <json-c/json.h>
#include <json-c/json_visit.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/gc_collector.h"
#include "core/gc_object_container.h"
#include "core/gc_roots.h"
#include "core/rvalue.h"
#include "data/data_install.h"
#include "data/ds_ids.h"
#include "data/ds_map.h"
#include "data/json.h"
#include "data/value_compare.h"

namespace {

// A small deterministic generator, so every run measures the same document.
struct Lcg {
    uint64_t state = 0x2545F4914F6CDD1DULL;
    uint32_t Next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the top 31 of 64 bits: with a power-of-two modulus the low bits repeat
        // after very short cycles (bit 0 simply alternates), which would turn a draw such as % 2
        // into a pattern. The result stays below 2^31, so a cast to int keeps it positive.
        return static_cast<uint32_t>(state >> 33);
    }
};

void AppendValue(std::string& out, Lcg& rng, int depth);

void AppendObject(std::string& out, Lcg& rng, int depth) {
    out += '{';
    const int members = 3 + static_cast<int>(rng.Next() % 6);
    for (int i = 0; i < members; ++i) {
        if (i) out += ',';
        char name[24];
        // Names come from a pool of 40, so one object can repeat a name and a parser can meet
        // duplicate keys.
        std::snprintf(name, sizeof name, "\"field_%u\":", rng.Next() % 40);
        out += name;
        AppendValue(out, rng, depth + 1);
    }
    out += '}';
}

void AppendValue(std::string& out, Lcg& rng, int depth) {
    char text[48];
    // Picks 5 and 6 both reach the default case, so two values in seven open an object. With 5.5
    // members on average that is about 1.6 new objects per object, a recursion that need not end,
    // so from depth 8 on the modulus 5 rules the default case out. Starting at depth 1, objects
    // nest at most seven deep.
    const uint32_t pick = rng.Next() % (depth < 8 ? 7 : 5);
    switch (pick) {
        case 0:
            std::snprintf(text, sizeof text, "\"text %u of the score table\"", rng.Next() % 100000);
            out += text;
            break;
        case 1:
            std::snprintf(text, sizeof text, "%.6f", (rng.Next() % 10000000) / 997.0);
            out += text;
            break;
        case 2:
            std::snprintf(text, sizeof text, "%u", rng.Next() % 1000000);
            out += text;
            break;
        case 3:
            out += rng.Next() % 2 ? "true" : "false";
            break;
        case 4: {
            out += '[';
            const int count = 2 + static_cast<int>(rng.Next() % 8);
            for (int i = 0; i < count; ++i) {
                if (i) out += ',';
                std::snprintf(text, sizeof text, "%.3f", (rng.Next() % 100000) / 7.0);
                out += text;
            }
            out += ']';
            break;
        }
        default:
            AppendObject(out, rng, depth);
    }
}

// The document: an array of objects up to 1 MB.
const std::string& Document() {
    static const std::string document = [] {
        std::string out = "[";
        Lcg rng;
        // The size is tested before each append, so the loop ends with the first object that
        // brings the text to 1044480 bytes or more; the 4096 bytes held back leave some room for
        // that last object.
        while (out.size() < (1u << 20) - 4096) {
            if (out.size() > 1) out += ',';
            AppendObject(out, rng, 1);
        }
        out += ']';
        return out;
    }();
    return document;
}

void EnsureRuntime() {
    static const bool ready = [] {
        GC_CreateGlobals(0, 0);
        GC_SetCurrentGeneration(0);
        Data_InstallHooks();
        // The option applies to the whole process, which is why the raw json-c writer also calls
        // EnsureRuntime although it uses no built-in.
        json_c_set_serialization_double_format("%.32g", JSON_C_OPTION_GLOBAL);
        return true;
    }();
    (void)ready;
}

RValue StringValue(const std::string& text) {
    RValue v;
    RValue_InitString(&v, text.c_str());
    v.flags = 0;
    return v;
}

void BM_ParseBuiltin(benchmark::State& state) {
    EnsureRuntime();
    RValue text = StringValue(Document());
    for (auto _ : state) {
        RValue result = RValue_Undefined();
        F_JsonParse(result, nullptr, nullptr, 1, &text);
        benchmark::DoNotOptimize(result);
        // Freeing is timed because the json-c side times json_object_put.
        RValue_Free(&result);
        state.PauseTiming();
        // Collecting between rounds keeps the parsed trees from piling up, and doing it while the
        // timer is paused keeps its cost out of the result.
        GC_CollectAll();
        state.ResumeTiming();
    }
    RValue_Free(&text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(Document().size()));
}

void BM_ParseJsonC(benchmark::State& state) {
    for (auto _ : state) {
        json_object* obj = json_tokener_parse(Document().c_str());
        benchmark::DoNotOptimize(obj);
        json_object_put(obj);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(Document().size()));
}

void BM_StringifyBuiltin(benchmark::State& state) {
    EnsureRuntime();
    RValue text = StringValue(Document());
    RValue value = RValue_Undefined();
    F_JsonParse(value, nullptr, nullptr, 1, &text);
    // Only this local variable holds the tree, so it is entered as a collector root for as long as
    // the loop reads it. It is popped before the value is freed, and the last collection comes
    // after both.
    GCRoot_Push(value.obj);
    size_t written = 0;
    for (auto _ : state) {
        RValue result = RValue_Undefined();
        F_JsonStringify(result, nullptr, nullptr, 1, &value);
        // The output length, not the document's, is the byte count, as the two writers need not
        // produce text of the size they read.
        written = static_cast<size_t>(result.str->m_length);
        RValue_Free(&result);
    }
    GCRoot_Pop(1);
    RValue_Free(&value);
    RValue_Free(&text);
    GC_CollectAll();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(written));
}

// The tokener keeps each double's literal and writes it back; the default serializer makes
// json-c format the value, as the built-in does.
int UseDoubleFormat(json_object* obj, int, json_object*, const char*, size_t*, void*) {
    if (json_object_get_type(obj) == json_type_double)
        json_object_set_serializer(obj, nullptr, nullptr, nullptr);
    return JSON_C_VISIT_RETURN_CONTINUE;
}

void BM_StringifyJsonC(benchmark::State& state) {
    EnsureRuntime();
    json_object* obj = json_tokener_parse(Document().c_str());
    // Has to come before the loop: the visitor resets every double once, and the timed writes then
    // format the numbers instead of copying literals.
    json_c_visit(obj, 0, UseDoubleFormat, nullptr);
    size_t written = 0;
    for (auto _ : state) {
        size_t length = 0;
        // The text lives in a buffer owned by obj, so it is not freed here and is replaced by the
        // next call.
        const char* text = json_object_to_json_string_length(obj, JSON_C_TO_STRING_SPACED, &length);
        benchmark::DoNotOptimize(text);
        written = length;
    }
    json_object_put(obj);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(written));
}

void BM_DecodeBuiltin(benchmark::State& state) {
    EnsureRuntime();
    RValue text = StringValue(Document());
    for (auto _ : state) {
        RValue result = RValue_Undefined();
        F_JsonDecode(result, nullptr, nullptr, 1, &text);
        state.PauseTiming();
        // The result is a map id. Destroying the map untimed limits the figure to decoding, and
        // doing it each round keeps maps from accumulating.
        DsMap_Destroy(static_cast<int>(result.real));
        state.ResumeTiming();
    }
    RValue_Free(&text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(Document().size()));
}

void BM_EncodeBuiltin(benchmark::State& state) {
    EnsureRuntime();
    RValue text = StringValue(Document());
    RValue id = RValue_Undefined();
    // Decoded once outside the loop; each round encodes the same map, which is destroyed after the
    // last.
    F_JsonDecode(id, nullptr, nullptr, 1, &text);
    size_t written = 0;
    for (auto _ : state) {
        RValue result = RValue_Undefined();
        F_JsonEncode(result, nullptr, nullptr, 1, &id);
        written = static_cast<size_t>(result.str->m_length);
        RValue_Free(&result);
    }
    DsMap_Destroy(static_cast<int>(id.real));
    RValue_Free(&text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(written));
}

}  // namespace

BENCHMARK(BM_ParseBuiltin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseJsonC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringifyBuiltin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringifyJsonC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBuiltin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeBuiltin)->Unit(benchmark::kMillisecond);
