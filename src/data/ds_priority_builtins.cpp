// The ds_priority_* built-ins: read the arguments, check the id, call one CDS_Priority operation.
#include "core/arg_access.h"
#include "data/ds_builtin_support.h"
#include "data/ds_builtins.h"
#include "data/ds_id_table.h"
#include "data/ds_priority.h"

using namespace ds_builtin;

namespace {

// The built-ins that use this do nothing further on null, so for a dead id their result stays as
// the caller set it.
CDS_Priority* LivePriority(int32_t id) {
    return LiveOrReport(DsPriorityTable(), id);
}

// A removed value (a copy made for the caller, the number 0 for an empty queue) as the result.
void DeleteExtreme(RValue& result, RValue* args, bool max) {
    CDS_Priority* queue = LivePriority(Arg_GetInt32(args, 0));
    if (!queue) return;
    // Starts as undefined because the queue frees the output before writing to it.
    RValue out = RValue_Undefined();
    if (max)
        queue->DeleteMax(&out);
    else
        queue->DeleteMin(&out);
    SetTaken(result, out);
}

}  // namespace

void F_DsPriorityCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    auto* queue = new CDS_Priority();
    const int32_t id = DsPriorityTable().Add(queue);
    // A negative id means the table did not take the queue, so it is deleted here; the script
    // receives that negative number.
    if (id < 0) delete queue;
    SetReal(result, id);
}

void F_DsPriorityDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Destroy(DsPriorityTable(), Arg_GetInt32(args, 0));
}

void F_DsPriorityClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Priority* queue = LivePriority(Arg_GetInt32(args, 0))) queue->Clear();
}

void F_DsPriorityCopy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Copy(DsPriorityTable(), args);
}

void F_DsPrioritySize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Priority* queue = LivePriority(Arg_GetInt32(args, 0))) SetReal(result, queue->Size());
}

void F_DsPriorityEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // A dead id sets neither number, so it is not reported as an empty queue.
    if (CDS_Priority* queue = LivePriority(Arg_GetInt32(args, 0)))
        SetReal(result, queue->Empty() ? 1.0 : 0.0);
}

void F_DsPriorityAdd(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The queue stores its own copies, so the arguments remain the caller's to release.
    if (CDS_Priority* queue = LivePriority(Arg_GetInt32(args, 0))) queue->Add(args[1], args[2]);
}

void F_DsPriorityChangePriority(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Priority* queue = LivePriority(Arg_GetInt32(args, 0))) queue->ChangePriority(args[1], args[2]);
}

void F_DsPriorityFindPriority(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // FindPriority returns a pointer into the queue's storage or null. The script gets a copy,
    // which later changes to the queue cannot alter, or undefined when the value is absent.
    if (CDS_Priority* queue = LivePriority(Arg_GetInt32(args, 0)))
        SetCopyOrUndefined(result, queue->FindPriority(args[1]));
}

void F_DsPriorityDeleteValue(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Removes one entry per call: a value added three times is still there twice afterwards.
    if (CDS_Priority* queue = LivePriority(Arg_GetInt32(args, 0))) queue->DeleteValue(args[1]);
}

void F_DsPriorityDeleteMin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DeleteExtreme(result, args, false);
}

void F_DsPriorityFindMin(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // An empty queue gives undefined here, while the delete built-ins give the number 0. The entry
    // stays in the queue.
    if (CDS_Priority* queue = LivePriority(Arg_GetInt32(args, 0)))
        SetCopyOrUndefined(result, queue->FindMin());
}

void F_DsPriorityDeleteMax(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DeleteExtreme(result, args, true);
}

void F_DsPriorityFindMax(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Equal priorities resolve to the lowest storage index: for 4, 7, 7 the result is the value at
    // index 1. After a removal that order need not be the order of arrival.
    if (CDS_Priority* queue = LivePriority(Arg_GetInt32(args, 0)))
        SetCopyOrUndefined(result, queue->FindMax());
}

void F_DsPriorityWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Priority* queue = LivePriority(Arg_GetInt32(args, 0))) SetText(result, queue->WriteText());
}

void F_DsPriorityRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // The lambda reads the optional legacy flag. The count is tested first, because a call with
    // two arguments has no values[2] to read.
    ReadText(DsPriorityTable(), argc, args,
             [](int count, RValue* values) { return count > 2 && Arg_GetBool(values, 2); });
}
