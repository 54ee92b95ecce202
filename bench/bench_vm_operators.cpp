// String appends through the interpreter's add against Lua 5.4 in the same run: 10 000 straight-line
// appends of a one-character string to a growing string (push "x", add.s.s, the text kept on the
// stack) against 10 000 `s = s .. "x"` statements in one Lua function. Both copy the growing text
// every time. Goal: within 1.5x. A typed double add shows the handler's own cost.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench_vm_code.h"
#include "core/code_object.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "vm/disassembler.h"
#include "vm/interpreter.h"
#include "vm/vm_install.h"
#include "vm/vm_write_buffer.h"

namespace {

constexpr int kAppends = 10000;
constexpr uint32_t kPushText = 0xC0070000u;  // push.ds INDEX
constexpr uint32_t kAddStrings = 0x0C660000u;
constexpr uint32_t kRetString = 0x9C060000u;

const char* const kTexts[] = {"", "x"};

void BM_VMStringAppends(benchmark::State& state) {
    VM_InstallHooks();
    VM_SetDebuggerStrings(kTexts, 2);
    std::vector<uint32_t> words = {kPushText, 0};
    for (int i = 0; i < kAppends; ++i) {
        words.push_back(kPushText);
        words.push_back(1);
        words.push_back(kAddStrings);
    }
    words.push_back(kRetString);
    CCode* code = BenchVM_MakeCode("appends", words);
    const int64_t allocations = MemoryManager_GetAllocationCount();
    for (auto _ : state) {
        RValue result = RValue_Undefined();
        VM_Execute(code, nullptr, nullptr, &result, nullptr, 0, nullptr, 0, nullptr);
        if (result.Kind() != kValueString || result.str->m_length != kAppends)
            state.SkipWithError("wrong text");
        RValue_Free(&result);
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
    // Two for each pushed "x" (record and text) and two for each result: nothing else.
    state.counters["allocations/append"] =
        static_cast<double>(MemoryManager_GetAllocationCount() - allocations) /
        static_cast<double>(state.iterations() * kAppends);
    delete code;
    VM_SetDebuggerStrings(nullptr, 0);
}
BENCHMARK(BM_VMStringAppends);

void BM_LuaStringAppends(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    std::string source = "appends = function()\n local s = \"\"\n";
    for (int i = 0; i < kAppends; ++i) source += " s = s .. \"x\"\n";
    source += " return s\nend\n";
    if (luaL_dostring(L, source.c_str()) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
    for (auto _ : state) {
        lua_getglobal(L, "appends");
        lua_call(L, 0, 1);
        if (lua_rawlen(L, -1) != kAppends) state.SkipWithError("wrong text");
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
    lua_close(L);
}
BENCHMARK(BM_LuaStringAppends);

void BM_VMDoubleAdds(benchmark::State& state) {
    VM_InstallHooks();
    constexpr uint32_t kPushDouble = 0xC0000000u;
    constexpr uint32_t kAddDoubles = 0x0C000000u;
    std::vector<uint32_t> words = {kPushDouble, 0, 0};
    for (int i = 0; i < kAppends; ++i) {
        words.insert(words.end(), {kPushDouble, 0, 0x3FF00000u /* 1.0 */, kAddDoubles});
    }
    words.push_back(0x9C000000u);  // ret.d
    CCode* code = BenchVM_MakeCode("adds", words);
    const int64_t allocations = MemoryManager_GetAllocationCount();
    for (auto _ : state) {
        RValue result = RValue_Undefined();
        VM_Execute(code, nullptr, nullptr, &result, nullptr, 0, nullptr, 0, nullptr);
        benchmark::DoNotOptimize(result.real);
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
    // The run's own (its locals); the adds allocate nothing.
    state.counters["allocations/run"] =
        static_cast<double>(MemoryManager_GetAllocationCount() - allocations) /
        static_cast<double>(state.iterations());
    delete code;
}
BENCHMARK(BM_VMDoubleAdds);

}  // namespace
