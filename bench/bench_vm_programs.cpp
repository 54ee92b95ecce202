// Whole small programs run by the interpreter against Lua 5.4 doing the same in the same run:
// fib(27) by recursion, the sum of an array of 10^6 numbers built before timing, and a string of
// 20 000 characters built by appending one character at a time. The bytecode is what the script
// compiler emits for them (argument and local variables, a conversion where the types differ),
// packed by tessel-pack and read by the real loader. Each result is checked against Lua's before
// anything is timed, and each program reports the instructions it executes. Goals: faster than
// Lua, and within 1.5x on each program.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench_packed_scripts.h"
#include "core/builtin_variables.h"
#include "core/code_object.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/object_base.h"
#include "core/real_array.h"
#include "core/runner_options.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "pack/bytecode_assembler.h"
#include "pack/chunk_writers.h"
#include "run/run_install.h"
#include "runner/game_data.h"
#include "runner/header_options.h"
#include "vm/breakpoints.h"
#include "vm/interpreter.h"
#include "vm/predecode.h"
#include "vm/vm_install.h"

namespace {

constexpr int kFibArgument = 27;
constexpr int kSumCount = 1000000;
constexpr int kStringLength = 20000;

// fib is kBenchFibScript;
// s = 0; for (i = 0; i < n; i++) s += t[i]; return s;
// s = ""; for (i = 0; i < n; i++) s += "a"; return s;
constexpr const char* kSumAndAppend = R"(.code sum args=2 locals=3
    push.v arg.argument0
    pop.v.v local.t
    push.i.e 0
    conv.i.v
    pop.v.v local.s
    push.i.e 0
    conv.i.v
    pop.v.v local.i
sum_loop:
    push.v local.i
    push.v arg.argument1
    set.v.v 1
    bf sum_done
    push.v local.s
    push.v local.i
    conv.v.i
    push.v local.t[]
    add.v.v
    pop.v.v local.s
    push.v local.i
    push.i.e 1
    add.i.v
    pop.v.v local.i
    b sum_loop
sum_done:
    push.v local.s
    ret.v
.code append args=1 locals=2
    push.s ""
    conv.s.v
    pop.v.v local.s
    push.i.e 0
    conv.i.v
    pop.v.v local.i
append_loop:
    push.v local.i
    push.v arg.argument0
    set.v.v 1
    bf append_done
    push.v local.s
    push.s "a"
    add.s.v
    pop.v.v local.s
    push.v local.i
    push.i.e 1
    add.i.v
    pop.v.v local.i
    b append_loop
append_done:
    push.v local.s
    ret.v
)";

constexpr const char* kLuaPrograms = R"(
function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
function sum(t, n) local s = 0 for i = 1, n do s = s + t[i] end return s end
function append(n) local s = "" for i = 1, n do s = s .. "a" end return s end
)";

void Fail(const std::string& why) {
    BenchVM_Fail("bench_vm_programs", why);
}

// The programs packed into a game file in a folder of their own and loaded as the runner loads it.
struct Game {
    Game() {
        const std::vector<CCode*> codes = BenchVM_LoadPackedScripts(
            "bench_vm_programs", std::string(kBenchFibScript) + kSumAndAppend, {"fib", "sum", "append"});
        fib = codes[0];
        sum = codes[1];
        append = codes[2];

        std::vector<double> values(kSumCount);
        for (int i = 0; i < kSumCount; ++i) values[i] = (i % 1000) * 0.5;
        RValue_CreateRealArrayFrom(&numbers, kSumCount, values.data());
        owner = HbObjectBase::Alloc(0, kValueUnset, kObjectStruct, false);
        GC_AddGlobalObject(owner);
    }

    // Run as a method of a struct, as game code runs with an instance: arrays copied into the
    // program's variables take it as their owner.
    RValue Run(CCode* code, std::vector<RValue> args) const {
        RValue result = RValue_Undefined();
        auto* self = reinterpret_cast<CInstance*>(owner);
        VM_Execute(code, self, self, &result, nullptr, static_cast<int>(args.size()), args.data(), 0,
                   nullptr);
        return result;
    }

    CCode* fib = nullptr;
    CCode* sum = nullptr;
    CCode* append = nullptr;
    RValue numbers = RValue_Undefined();
    HbObjectBase* owner = nullptr;
};

Game& TheGame() {
    static Game game;
    return game;
}

lua_State* LuaWithPrograms() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, kLuaPrograms) != LUA_OK) Fail(lua_tostring(L, -1));
    lua_createtable(L, kSumCount, 0);
    for (int i = 0; i < kSumCount; ++i) {
        lua_pushnumber(L, (i % 1000) * 0.5);
        lua_rawseti(L, -2, i + 1);
    }
    lua_setglobal(L, "numbers");
    return L;
}

// The instructions one run executes, counted down by the debug loop as a debugger-code budget.
int64_t CountInstructions(CCode* code, std::vector<RValue> args) {
    constexpr int64_t kBudget = int64_t{1} << 62;
    const bool saved_server = g_VMDebugServer;
    g_VMDebugServer = true;
    g_VMStep.budget = kBudget;
    RValue result = TheGame().Run(code, std::move(args));
    RValue_Free(&result);
    const int64_t steps = kBudget - g_VMStep.budget;
    g_VMStep.budget = -1;
    g_VMDebugServer = saved_server;
    return steps;
}

// The three results of each side, compared once before any timing.
struct Checked {
    Checked() {
        Game& game = TheGame();
        lua_State* L = LuaWithPrograms();
        lua_getglobal(L, "fib");
        lua_pushinteger(L, kFibArgument);
        lua_call(L, 1, 1);
        const double lua_fib = lua_tonumber(L, -1);
        lua_getglobal(L, "sum");
        lua_getglobal(L, "numbers");
        lua_pushinteger(L, kSumCount);
        lua_call(L, 2, 1);
        const double lua_sum = lua_tonumber(L, -1);
        lua_getglobal(L, "append");
        lua_pushinteger(L, kStringLength);
        lua_call(L, 1, 1);
        const std::string lua_text = lua_tostring(L, -1);
        lua_close(L);

        RValue r = game.Run(game.fib, {RValue_Real(kFibArgument)});
        if (r.Kind() != kValueNumber || r.real != lua_fib || r.real != 196418)
            Fail("fib(27) is " + std::to_string(r.real) + ", Lua's " + std::to_string(lua_fib));
        r = game.Run(game.sum, {game.numbers, RValue_Real(kSumCount)});
        if (r.Kind() != kValueNumber || r.real != lua_sum)
            Fail("the sum is " + std::to_string(r.real) + ", Lua's " + std::to_string(lua_sum));
        r = game.Run(game.append, {RValue_Real(kStringLength)});
        const bool same_text =
            r.Kind() == kValueString && r.str && r.str->m_text && lua_text == r.str->m_text;
        RValue_Free(&r);
        if (!same_text || lua_text.size() != kStringLength) Fail("the appended strings differ");

        fib_steps = CountInstructions(game.fib, {RValue_Real(kFibArgument)});
        sum_steps = CountInstructions(game.sum, {game.numbers, RValue_Real(kSumCount)});
        append_steps = CountInstructions(game.append, {RValue_Real(kStringLength)});
    }
    int64_t fib_steps = 0;
    int64_t sum_steps = 0;
    int64_t append_steps = 0;
};
const Checked& Check() {
    try {
        static Checked checked;
        return checked;
    } catch (const HbTSKException& e) {
        Fail(std::string("a program raised ") + e.Message());
    }
    std::abort();
}

void Report(benchmark::State& state, int64_t instructions) {
    state.counters["instructions"] = static_cast<double>(instructions);
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_VMFib27(benchmark::State& state) {
    const Checked& c = Check();
    Game& game = TheGame();
    for (auto _ : state) benchmark::DoNotOptimize(game.Run(game.fib, {RValue_Real(kFibArgument)}).real);
    Report(state, c.fib_steps);
}
BENCHMARK(BM_VMFib27)->Unit(benchmark::kMillisecond);

void BM_VMSumOfAMillion(benchmark::State& state) {
    const Checked& c = Check();
    Game& game = TheGame();
    for (auto _ : state)
        benchmark::DoNotOptimize(game.Run(game.sum, {game.numbers, RValue_Real(kSumCount)}).real);
    Report(state, c.sum_steps);
}
BENCHMARK(BM_VMSumOfAMillion)->Unit(benchmark::kMillisecond);

void BM_VMAppend20000(benchmark::State& state) {
    const Checked& c = Check();
    Game& game = TheGame();
    for (auto _ : state) {
        RValue r = game.Run(game.append, {RValue_Real(kStringLength)});
        RValue_Free(&r);
    }
    Report(state, c.append_steps);
}
BENCHMARK(BM_VMAppend20000)->Unit(benchmark::kMillisecond);

void BM_LuaFib27(benchmark::State& state) {
    Check();
    lua_State* L = LuaWithPrograms();
    for (auto _ : state) {
        lua_getglobal(L, "fib");
        lua_pushinteger(L, kFibArgument);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_LuaFib27)->Unit(benchmark::kMillisecond);

void BM_LuaSumOfAMillion(benchmark::State& state) {
    Check();
    lua_State* L = LuaWithPrograms();
    for (auto _ : state) {
        lua_getglobal(L, "sum");
        lua_getglobal(L, "numbers");
        lua_pushinteger(L, kSumCount);
        lua_call(L, 2, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_LuaSumOfAMillion)->Unit(benchmark::kMillisecond);

void BM_LuaAppend20000(benchmark::State& state) {
    Check();
    lua_State* L = LuaWithPrograms();
    for (auto _ : state) {
        lua_getglobal(L, "append");
        lua_pushinteger(L, kStringLength);
        lua_call(L, 1, 1);
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_LuaAppend20000)->Unit(benchmark::kMillisecond);

}  // namespace
