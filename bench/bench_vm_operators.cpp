// String appends through the interpreter's add against Lua 5.4 in the same run: 10 000 straight-line
// appends of a one-character string constant to a string held in a local (push.l.v local.s,
// push.s "x", add.s.v, the store-to-local) against 10 000 `s = s .. "x"` statements in one Lua
// function. Both copy the growing text every time. Goal: within 1.5x. A typed double add shows the
// handler's own cost.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench_vm_code.h"
#include "core/code_object.h"
#include "core/game_data_state.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/script_objects.h"
#include "core/variable_names.h"
#include "vm/interpreter.h"
#include "vm/vm_install.h"
#include "vm/vm_write_buffer.h"

namespace {

constexpr int kAppends = 10000;
constexpr uint32_t kS = 100000;
constexpr uint32_t kNoIndexImmediate = 0xA0000000u;  // no index, the instance in the immediate
constexpr uint32_t kPushLocal = 0xC1050000u;         // push.l.v local.ID
constexpr uint32_t kPushString = 0xC0060000u;        // push.s INDEX
constexpr uint32_t kAddStringToVariable = 0x0C560000u;
constexpr uint32_t kStoreLocal = 0x4555FFF9u;  // pop.v.v local.ID
constexpr uint32_t kRetVariable = 0x9C050000u;

// A game file's string table in memory: entries of offsets to length-prefixed, terminated texts
// ("" and "x"), so push.s reads its constants the way it does in a loaded game.
struct StringTable {
    uint8_t bytes[24] = {};
    StringTable() {
        const uint32_t words[] = {8, 16, 0, 0, 1, 'x'};
        for (size_t i = 0; i < std::size(words); ++i) LE_WriteU32(bytes + 4 * i, words[i]);
        GameDataState& data = Runner_GameData();
        data.image = bytes;
        data.size = sizeof bytes;
        data.stringCount = 2;
        data.stringEntries = 0;
    }
    ~StringTable() {
        GameDataState& data = Runner_GameData();
        data.image = nullptr;
        data.size = 0;
        data.stringCount = 0;
    }
};

void BM_VMStringAppends(benchmark::State& state) {
    VM_InstallHooks();
    Variable_InitTables(0, 1, 1);
    Variable_SetUserName(kS, "s");
    StringTable strings;
    HbObjectBase* locals = CreateLocalsObject(1);
    GC_AddGlobalObject(locals);
    std::vector<uint32_t> words;
    for (int i = 0; i < kAppends; ++i) {
        words.insert(words.end(), {kPushLocal, kS, kPushString, 1, kAddStringToVariable, kStoreLocal,
                                   kNoIndexImmediate | kS});
    }
    words.insert(words.end(), {kPushLocal, kS, kRetVariable});
    CCode* code = BenchVM_MakeCode("appends", words);
    RValue empty = RValue_Undefined();
    RValue_InitString(&empty, "");
    const int64_t allocations = MemoryManager_GetAllocationCount();
    for (auto _ : state) {
        *locals->FindOrAllocSlot(kS) = empty;
        RValue result = RValue_Undefined();
        VM_Execute(code, nullptr, nullptr, &result, locals, 0, nullptr, 0, nullptr);
        if (result.Kind() != kValueString || result.str->m_length != kAppends)
            state.SkipWithError("wrong text");
        RValue_Free(&result);
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
    // Each append's result is its only allocation.
    state.counters["allocations/append"] =
        static_cast<double>(MemoryManager_GetAllocationCount() - allocations) /
        static_cast<double>(state.iterations() * kAppends);
    RValue_Free(&empty);
    delete code;
    GC_RemoveGlobalObject(locals);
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
