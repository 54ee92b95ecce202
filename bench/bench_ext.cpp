// Native extension calls against the built-in call path doing the same work: NativeLib_Call (the
// core's External_Call) of the probe library's functions of signature codes 1, 21 and 2222 and of
// its handler-signature function, beside Builtin_Call of a registered built-in of the same
// arguments whose handler reads them with Arg_GetReal / Arg_GetString, calls a native function of
// the same shape through a pointer and stores its result. The two should stay within 2x.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <string>
#include <vector>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/memory_manager.h"
#include "ext/native_lib.h"

namespace {

constexpr int kCalls = 100000;

struct Shape {
    const char* symbol;
    int argc;
    int32_t flags[3];
    int returns_string;
};
constexpr Shape kShapes[] = {
    {"Probe_1", 0, {0, 0, 0}, 0},
    {"Probe_21", 1, {1, 0, 0}, 0},
    {"Probe_2222", 3, {1, 1, 1}, 1},
    {"Handler", 2, {0, 0, 0}, 0},
};

void* g_function = nullptr;

// The built-in twins: read the arguments, call the native function through a pointer, store.
void Call1(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.real = reinterpret_cast<double (*)()>(g_function)();
}
void Call21(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.real = reinterpret_cast<double (*)(const char*)>(g_function)(Arg_GetString(args, 0));
}
void Call2222(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = reinterpret_cast<const char* (*)(const char*, const char*, const char*)>(g_function)(
        Arg_GetString(args, 0), Arg_GetString(args, 1), Arg_GetString(args, 2));
    RValue_AssignString(&result, text);
}
void CallHandler(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    reinterpret_cast<BuiltinHandler>(g_function)(result, self, other, argc, args);
}
constexpr BuiltinHandler kTwins[] = {Call1, Call21, Call2222, CallHandler};

std::vector<RValue> Arguments(const Shape& shape) {
    std::vector<RValue> args;
    for (int i = 0; i < shape.argc; ++i) {
        RValue v = RValue_Real(i + 1.0);
        if (shape.flags[i]) RValue_InitString(&v, "word");
        args.push_back(v);
    }
    return args;
}

int Bind(const Shape& shape) {
    MemoryManager_Init();
    return External_Define("libextprobe.so", shape.symbol, 0, shape.argc, shape.flags, shape.returns_string);
}

void BM_ExternalCall(benchmark::State& state) {
    const Shape& shape = kShapes[state.range(0)];
    state.SetLabel(shape.symbol);
    const int index = Bind(shape);
    if (index < 0) {
        state.SkipWithError("the probe library did not load (build the test_ext suite first)");
        return;
    }
    std::vector<RValue> args = Arguments(shape);
    RValue result = RValue_Real(0);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i)
            NativeLib_Call(nullptr, nullptr, index, shape.argc, args.data(), &result);
        benchmark::DoNotOptimize(result);
    }
    RValue_Free(&result);
    for (RValue& v : args) RValue_Free(&v);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ExternalCall)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_BuiltinCall(benchmark::State& state) {
    const Shape& shape = kShapes[state.range(0)];
    state.SetLabel(shape.symbol);
    const int index = Bind(shape);
    if (index < 0) {
        state.SkipWithError("the probe library did not load (build the test_ext suite first)");
        return;
    }
    g_function = NativeFunction_Get(index)->function;
    Builtin_ClearTable();
    Builtin_Register("twin", kTwins[state.range(0)], shape.argc);
    std::vector<RValue> args = Arguments(shape);
    std::vector<RValue*> pointers;
    for (RValue& v : args) pointers.push_back(&v);
    RValue result = RValue_Real(0);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i)
            Builtin_Call(nullptr, nullptr, result, shape.argc, 0, pointers.data());
        benchmark::DoNotOptimize(result);
    }
    RValue_Free(&result);
    for (RValue& v : args) RValue_Free(&v);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_BuiltinCall)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
