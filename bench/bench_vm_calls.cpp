// Interpreter calls against Lua 5.4 doing the same work in the same run: a run of a code that hands
// back its argument (VM_Execute from C++ against lua_call of function(x) return x end), and 1000
// bytecode calls of an argument-less script without locals with their returns (against 1000 calls of
// an empty Lua function inside one generated Lua function). Goals: within 2x and within 1.5x.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench_vm_code.h"
#include "core/builtin_table.h"
#include "core/code_object.h"
#include "core/hooks.h"
#include "core/script.h"
#include "vm/interpreter.h"
#include "vm/predecode.h"
#include "vm/vm_install.h"
#include "vm/vm_write_buffer.h"

namespace {

void Arg0(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = g_CurrentArgumentCount > 0 ? g_CurrentArguments[0] : RValue_Undefined();
}

struct Setup {
    Setup() {
        VM_InstallHooks();
        int32_t id;
        if (!Builtin_FindId("vm_bench_arg0", &id)) Builtin_Register("vm_bench_arg0", Arg0, 0);
        Builtin_FindId("vm_bench_arg0", &arg0);
        const ScriptRecord record{"empty", 0};
        Script_LoadRecords(&record, 1);
        Script_Data(0)->m_code = BenchVM_MakeCode("empty", {0x9D000000u /* exit.i */}, 0, 4);
    }
    int32_t arg0 = 0;
};
Setup& Once() {
    static Setup setup;
    return setup;
}

void BM_VMExecuteReturnsItsArgument(benchmark::State& state) {
    const Setup& s = Once();
    CCode* code =
        BenchVM_MakeCode("identity", {0xD9020000u, static_cast<uint32_t>(s.arg0), 0x9C050000u}, 1, 4);
    RValue argument = RValue_Real(42);
    for (auto _ : state) {
        RValue result = RValue_Undefined();
        VM_Execute(code, nullptr, nullptr, &result, nullptr, 1, &argument, 0, nullptr);
        benchmark::DoNotOptimize(result.real);
    }
    delete code;
}
BENCHMARK(BM_VMExecuteReturnsItsArgument);

void BM_LuaCallReturnsItsArgument(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_dostring(L, "identity = function(x) return x end");
    for (auto _ : state) {
        lua_getglobal(L, "identity");
        lua_pushnumber(L, 42);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_LuaCallReturnsItsArgument);

void BM_VMThousandScriptCalls(benchmark::State& state) {
    Once();
    std::vector<uint32_t> words;
    for (int i = 0; i < 1000; ++i) {
        words.push_back(0xD9020000u);  // call.i empty 0
        words.push_back(static_cast<uint32_t>(kFirstScriptId));
        words.push_back(0x9E050000u);  // popz.v
    }
    words.push_back(0x9D000000u);
    CCode* code = BenchVM_MakeCode("caller", words, 0, 4);
    for (auto _ : state) {
        RValue result = RValue_Undefined();
        VM_Execute(code, nullptr, nullptr, &result, nullptr, 0, nullptr, 0, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    delete code;
}
BENCHMARK(BM_VMThousandScriptCalls);

void BM_LuaThousandCalls(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    std::string source = "empty = function() end\ncaller = function()\n";
    for (int i = 0; i < 1000; ++i) source += " empty()\n";
    source += "end\n";
    luaL_dostring(L, source.c_str());
    for (auto _ : state) {
        lua_getglobal(L, "caller");
        lua_call(L, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    lua_close(L);
}
BENCHMARK(BM_LuaThousandCalls);

}  // namespace
