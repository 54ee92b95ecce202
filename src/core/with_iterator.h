// The with statement: its body runs once for each instance (or struct) the target designates, with
// self set to that target and other to the scope that started it. Compiled code runs
//     count = WithIterator_Begin(...); if (count > 0) do body; while (WithIterator_Next(...));
//     WithIterator_End(...);
// The targets are fixed at the start: instances created inside the body are not visited.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class CInstance;

struct WithIterator {
    CInstance* savedSelf;
    CInstance* savedOther;
    // [null sentinel, targets after the first]; walked from the end back to the sentinel.
    CInstance** list;
    CInstance** cursor;
};

// Saves self and other, resolves the target, makes self the first target; the count of targets
// (0 or -1: the body does not run). Raises "invalid with reference" for a target that is neither
// a number, string, int32, int64, bool nor struct.
int32_t WithIterator_Begin(WithIterator* it, CInstance** self, CInstance** other, const RValue* target);
// The next target into self; false when there is none.
inline bool WithIterator_Next(WithIterator* it, CInstance** self) {
    if (!it->list) return false;
    CInstance* next = *--it->cursor;
    if (!next) return false;
    *self = next;
    return true;
}
// Frees the list and restores self and other.
void WithIterator_End(WithIterator* it, CInstance** self, CInstance** other);
// The instances of an object index into the iterator's list.
int32_t WithIterator_BeginObject(WithIterator* it, CInstance** self, CInstance** other, int32_t object_index);
// The one collection of an object's targets, shared by compiled and interpreted with: the object's
// unmarked instances and those queued to change object or activation, each once. With at least
// one, the list holds the null sentinel and every target but the last, the cursor its end, self
// the last target and other the iterator's saved self; the count. 0 with nothing changed for an
// unknown object or one without instances. The iterator's saved self must be set.
int32_t WithTargets_CollectObject(WithIterator* it, CInstance** self, CInstance** other,
                                  int32_t object_index);

// The failure report of a read of a variable through a dotted target: the array error when one is
// recorded, else the no-instance message when no instance matched, else the general one.
void Variable_ReportTargetReadFailure(int32_t target, int32_t variable_id, int32_t array_index,
                                      bool no_instance, const char* object_name);
