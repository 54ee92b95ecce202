// Binding the declared extension functions at start-up and calling them by id. Per extension id
// (0 up to the largest id) two tables hold the call kind (-1 nothing bound, 0 went through
// binding, even when it failed) and the native index (-1 when none or the binding failed). The
// maker's own package "Hobbworks" is never bound: its ids keep kind -1.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class CInstance;

constexpr int32_t kExtensionScriptIdBase = 500000;

// Binds every function of every package, hands each file's library the runner interface table
// through its initialiser, and returns true. The prepare chain's first step.
bool Extension_Prepare();
// Runs each file's init function (a compiled "tsk_Script_" script, else the package's extension
// function of that name). False after a Runtime_Error when one is missing or fails.
bool Extension_CallInitFunctions();
// The same with the final functions.
bool Extension_CallFinalFunctions();

// True when the id is in 0..largest id and of kind 0: External_Call was then made.
bool Extension_CallById(CInstance* self, CInstance* other, int32_t id, int argc, RValue* args,
                        RValue* result);
// The same for a script-visible id (500000 + id).
bool Extension_CallByScriptId(CInstance* self, CInstance* other, int32_t script_id, int argc, RValue* args,
                              RValue* result);
// The kind of an id; -1 outside the tables.
int32_t Extension_GetKind(int32_t id);
// The native index of an id; -1 outside the tables.
int32_t Extension_GetNativeIndex(int32_t id);
// The largest bound id (0 when none) and so the tables' size less one.
int32_t Extension_GetLargestId();
// The core's call-kind hook: the kind of an id, writing its native index; -1 outside the tables.
int Extension_GetCallKindOf(int index, int* native_index);
// Forgets the tables (one -1 entry each again).
void Extension_ResetCalls();
