// with (obj) over 1000 instances with an empty body, interpreted (pushenv and popenv) against the
// compiled iteration (WithIterator_Begin/Next/End) over the same instances in the same run (goal:
// within 2x); and 1000 call.v of a method bound to a struct, whose code keeps no locals, against
// 1000 o:m() calls in one generated Lua 5.4 function (goal: within 1.5x). The interpreted calls
// duplicate their two stack items instead of reading a variable each time, so that the variable
// read's own cost stays out of the call's measure.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench_objects.h"
#include "bench_vm_code.h"
#include "builtins/builtins_install.h"
#include "core/builtin_table.h"
#include "core/code_object.h"
#include "core/function_object.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/object_base.h"
#include "core/script.h"
#include "core/script_objects.h"
#include "core/script_ref.h"
#include "core/variable_names.h"
#include "core/with_iterator.h"
#include "room/room.h"
#include "run/instance.h"
#include "run/run_install.h"
#include "vm/interpreter.h"
#include "vm/vm_install.h"

namespace {

constexpr int kInstances = 1000;
constexpr int kCalls = 1000;
constexpr uint32_t kMethodVariable = 100000;
constexpr uint32_t kNoIndexImmediate = 0xA0000000u;  // no index, the instance in the immediate

struct Game {
    Game() {
        MemoryManager_Init();
        RefStringLock_Init();
        GC_CreateGlobals(1, 1);
        GC_SetCurrentGeneration(0);
        Variable_InitTables(0, 1, 1);
        Variable_SetUserName(kMethodVariable, "m");
        Run_InstallHooks();
        Builtins_InstallHooks();
        VM_InstallHooks();
        pack::ObjectRecord object;
        object.name = "oEnemy";
        Bench_LoadObjects({object}, &bytes);
        Run_Room = &room;
        for (int i = 0; i < kInstances; ++i) room.CreateInstanceDepth(0, 0, 0, 0);
        self = room.m_active.first;
        // The script the bound method runs: exit.i, no locals (flag bit 2).
        const ScriptRecord record{"empty", 0};
        Script_LoadRecords(&record, 1);
        Script_Data(0)->m_code = BenchVM_MakeCode("empty", {0x9D000000u}, 0, 4);
        bound = JS_NewPlainObject("Object");
        RValue_NewScriptRef(&method);
        auto* ref = static_cast<CScriptRef*>(method.obj);
        ref->m_script = Script_Data(0);
        ref->m_boundSelf.obj = bound;
        ref->m_boundSelf.flags = 0;
        ref->m_boundSelf.kind = kValueStruct;
        holder = HbObjectBase::Alloc(0, kValueUnset, kObjectStruct, false);
        GC_AddGlobalObject(holder);
        GC_AddGlobalObject(bound);
        *holder->FindOrAllocSlot(kMethodVariable) = method;
    }
    std::vector<uint8_t> bytes;
    CRoom room;
    CInstance* self = nullptr;
    HbObjectBase* bound = nullptr;
    RValue method = RValue_Undefined();
    HbObjectBase* holder = nullptr;
};

Game& TheGame() {
    static Game* game = new Game;
    return *game;
}

// push.i 0; pushenv L; L-1: popenv back; exit.i
CCode* WithCode() {
    return BenchVM_MakeCode("with",
                            {0xC0020000u, 0u,  // push.i 0 (the object index)
                             0xBA000001u,      // pushenv -> the popenv
                             0xBB000000u,      // popenv -> back to itself (the empty body)
                             0x9D000000u},     // exit.i
                            0, 4);
}

void BM_VMWithOverInstances(benchmark::State& state) {
    Game& game = TheGame();
    CCode* code = WithCode();
    for (auto _ : state) {
        RValue result = RValue_Undefined();
        VM_Execute(code, game.self, game.self, &result, nullptr, 0, nullptr, 0, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
    delete code;
}
BENCHMARK(BM_VMWithOverInstances);

void BM_CompiledWithOverInstances(benchmark::State& state) {
    Game& game = TheGame();
    const RValue target = RValue_Real(0);
    for (auto _ : state) {
        CInstance* self = game.self;
        CInstance* other = game.self;
        WithIterator it;
        int visited = 0;
        if (WithIterator_Begin(&it, &self, &other, &target) > 0) {
            do {
                benchmark::DoNotOptimize(self);
                ++visited;
            } while (WithIterator_Next(&it, &self));
        }
        WithIterator_End(&it, &self, &other);
        benchmark::DoNotOptimize(visited);
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_CompiledWithOverInstances);

void BM_VMThousandBoundMethodCalls(benchmark::State& state) {
    Game& game = TheGame();
    // The self value and the method are read from self's variable m once; each call duplicates
    // the two items (the bound self wins over the self value), then call.v 0 and popz.v.
    std::vector<uint32_t> words;
    words.insert(words.end(), {0xC005FFFFu, kNoIndexImmediate | kMethodVariable});  // push.v self.m
    words.insert(words.end(), {0xC005FFFFu, kNoIndexImmediate | kMethodVariable});  // push.v self.m
    for (int i = 0; i < kCalls; ++i) {
        words.push_back(0x86050001u);  // dup.v 1: both items
        words.push_back(0x99050000u);  // call.v 0
        words.push_back(0x9E050000u);  // popz.v
    }
    words.push_back(0x9E050000u);
    words.push_back(0x9E050000u);
    words.push_back(0x9D000000u);
    CCode* code = BenchVM_MakeCode("caller", words, 0, 4);
    auto* holder = reinterpret_cast<CInstance*>(game.holder);
    for (auto _ : state) {
        RValue result = RValue_Undefined();
        VM_Execute(code, holder, holder, &result, nullptr, 0, nullptr, 0, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    delete code;
}
BENCHMARK(BM_VMThousandBoundMethodCalls);

void BM_LuaThousandMethodCalls(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    std::string source = "o = {}\nfunction o:m() end\ncaller = function()\n";
    for (int i = 0; i < kCalls; ++i) source += " o:m()\n";
    source += "end\n";
    luaL_dostring(L, source.c_str());
    for (auto _ : state) {
        lua_getglobal(L, "caller");
        lua_call(L, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    lua_close(L);
}
BENCHMARK(BM_LuaThousandMethodCalls);

}  // namespace
