/*
 * Lets scripts steer the garbage collector and read its figures. The setters write flags and the
 * budget into the shared state behind GC_State and GC_Tuning and run no collection themselves; the
 * getters read the same fields back.
 */
#include "builtins/gc_builtins.h"

#include "core/arg_access.h"
#include "core/gc_collector.h"
#include "core/ref_array.h"

namespace {

// Frees the old value first, since overwriting a string, array or struct in place would lose its
// reference.
void SetReal(RValue& result, double value) {
    RValue_Free(&result);
    result.real = value;
    result.flags = 0;
    result.kind = kValueNumber;
}

}  // namespace

void F_GCCollect(RValue&, CInstance*, CInstance*, int, RValue*) {
    GCState& state = GC_State();
    state.requested = true;
    state.nextGeneration = 3;
}

void F_GCEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // Called without an argument, this leaves the switch as it is.
    if (argc > 0) GC_State().enabled = Arg_GetBool(args, 0);
}

void F_GCIsEnabled(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, GC_State().enabled ? 1.0 : 0.0);
}

void F_GCTargetFrameTime(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const int64_t budget = Arg_GetInt64(args, 0);
    GC_Tuning().sliceBudget = budget < 0 ? 0 : budget;
}

void F_GCGetTargetFrameTime(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(&result);
    result.v64 = GC_Tuning().sliceBudget;
    result.flags = 0;
    result.kind = kValueInt64;
}

void F_GCGetStats(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // A copy taken before the struct and array below are allocated, so building the answer can't
    // alter the figures it reports.
    const GCStats stats = GC_GetStats();
    RValue_Free(&result);
    result.flags = 0;
    RValue_NewStruct(&result);
    HbObjectBase* obj = result.obj;
    obj->DefineReal("objects_touched", stats.objectsTouched, 0);
    obj->DefineReal("objects_collected", stats.objectsCollected, 0);
    obj->DefineReal("traversal_time", static_cast<double>(stats.traversalTime), 0);
    obj->DefineReal("collection_time", stats.collectionTime, 0);
    obj->DefineReal("gc_frame", stats.gcFrame, 0);
    obj->DefineReal("generation_collected", stats.generationCollected, 0);
    obj->DefineReal("num_generations", kGCGenerations, 0);
    RValue counts;
    counts.arr = RefDynamicArrayOfRValue::New();
    counts.flags = 0;
    counts.kind = kValueArray;
    // If the array can't grow, the entry is still defined, just without the counts.
    if (counts.arr->Resize(kGCGenerations)) {
        for (int i = 0; i < kGCGenerations; ++i)
            *counts.arr->ElementAt(i) = RValue_Real(stats.objectsInGeneration[i]);
    }
    obj->DefineValue("num_objects_in_generation", counts, 0);
    // Drops the local hold on the array once the struct has been given it.
    RValue_Free(&counts);
}
