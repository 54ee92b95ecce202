// Interpreter variable instructions against Lua 5.4 doing the same work in the same run: 1000
// straight-line copies of one instance variable into another (push.v self.x, pop.v.v self.y)
// against 1000 generated `t.y = t.x` on a global table with those two fields, and 1000 copies
// between locals (push.l, the store-to-local form) against 1000 `t.y = t.x` on a table held in a
// Lua local. Goals: within 2x and within 1.5x.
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
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/object_base.h"
#include "core/script_objects.h"
#include "core/variable_names.h"
#include "vm/interpreter.h"
#include "vm/vm_install.h"
#include "vm/vm_write_buffer.h"

namespace {

constexpr uint32_t kX = 100000;
constexpr uint32_t kY = 100001;
constexpr uint32_t kNoIndexImmediate = 0xA0000000u;  // no index, the instance in the immediate

struct Setup {
    Setup() {
        VM_InstallHooks();
        Variable_InitTables(0, 2, 2);
        Variable_SetUserName(kX, "x");
        Variable_SetUserName(kY, "y");
    }
};
void Once() {
    static Setup setup;
}

// An object holding x = 1 and y = 0 in its own slots.
HbObjectBase* ObjectWithXY(HbObjectBase* object) {
    GC_AddGlobalObject(object);
    *object->FindOrAllocSlot(kX) = RValue_Real(1);
    *object->FindOrAllocSlot(kY) = RValue_Real(0);
    return object;
}

void BM_VMThousandInstanceVariableCopies(benchmark::State& state) {
    Once();
    HbObjectBase* self = ObjectWithXY(HbObjectBase::Alloc(0, kValueUnset, kObjectStruct, false));
    std::vector<uint32_t> words;
    for (int i = 0; i < 1000; ++i) {
        words.insert(words.end(), {0xC005FFFFu, kNoIndexImmediate | kX});  // push.v self.x
        words.insert(words.end(), {0x4555FFFFu, kNoIndexImmediate | kY});  // pop.v.v self.y
    }
    words.push_back(0x9D000000u);  // exit.i
    CCode* code = BenchVM_MakeCode("instance_copies", words);
    auto* as_instance = reinterpret_cast<CInstance*>(self);
    for (auto _ : state) {
        RValue result = RValue_Undefined();
        VM_Execute(code, as_instance, as_instance, &result, nullptr, 0, nullptr, 0, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    delete code;
    GC_RemoveGlobalObject(self);
}
BENCHMARK(BM_VMThousandInstanceVariableCopies);

void BM_VMThousandLocalCopies(benchmark::State& state) {
    Once();
    HbObjectBase* locals = ObjectWithXY(CreateLocalsObject(2));
    std::vector<uint32_t> words;
    for (int i = 0; i < 1000; ++i) {
        words.insert(words.end(), {0xC1050000u, kX});                      // push.l.v local.x
        words.insert(words.end(), {0x4555FFF9u, kNoIndexImmediate | kY});  // pop.v.v local.y
    }
    words.push_back(0x9D000000u);
    CCode* code = BenchVM_MakeCode("local_copies", words);
    for (auto _ : state) {
        RValue result = RValue_Undefined();
        VM_Execute(code, nullptr, nullptr, &result, locals, 0, nullptr, 0, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    delete code;
    GC_RemoveGlobalObject(locals);
}
BENCHMARK(BM_VMThousandLocalCopies);

void LuaThousandCopies(benchmark::State& state, bool local_table) {
    lua_State* L = luaL_newstate();
    std::string source = local_table ? "local held = {x = 1, y = 0}\ncopies = function()\n local t = held\n"
                                     : "t = {x = 1, y = 0}\ncopies = function()\n";
    for (int i = 0; i < 1000; ++i) source += " t.y = t.x\n";
    source += "end\n";
    luaL_dostring(L, source.c_str());
    for (auto _ : state) {
        lua_getglobal(L, "copies");
        lua_call(L, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    lua_close(L);
}

void BM_LuaThousandGlobalTableCopies(benchmark::State& state) {
    LuaThousandCopies(state, false);
}
BENCHMARK(BM_LuaThousandGlobalTableCopies);

void BM_LuaThousandLocalTableCopies(benchmark::State& state) {
    LuaThousandCopies(state, true);
}
BENCHMARK(BM_LuaThousandLocalTableCopies);

}  // namespace
