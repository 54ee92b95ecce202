/*
 * Turns the target of a with statement into a list of instances that is walked backwards, and
 * reports failed reads through a dotted target. Both Begin functions save self and other in the
 * iterator first; the last target then goes straight into self, and the cursor is left one past
 * the entry to visit next. Stepping moves the cursor down until it meets the null in entry 0, so a
 * null among the targets would end the walk early. End frees the list and puts both scopes back,
 * so it belongs after a start that found nothing too.
 */
#include "core/with_iterator.h"

#include <cstring>

#include "core/array.h"
#include "core/conversions.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"

namespace {

constexpr int32_t kTargetSelf = -1;
constexpr int32_t kTargetOther = -2;
constexpr int32_t kTargetAll = -3;
constexpr int32_t kTargetSelfToo = -6;
// Splits the non-negative numbers: 99999 is still taken as an object index, 100000 as an instance
// id.
constexpr int32_t kFirstInstanceId = 100000;

CInstance** AllocList(int32_t entries) {
    return static_cast<CInstance**>(
        MemoryManager::Alloc(sizeof(CInstance*) * entries, __FILE__, __LINE__, false));
}

// One target: the list is just the sentinel.
int32_t Single(WithIterator* it, CInstance** self, CInstance** other, CInstance* target) {
    // One entry is enough because the target itself goes to self. The cursor starts at list + 1,
    // so the first step down reads the null and the body runs once.
    it->list = AllocList(1);
    if (!it->list) return 0;
    it->list[0] = nullptr;
    it->cursor = it->list + 1;
    *self = target;
    *other = it->savedSelf;
    return 1;
}

// A list of `count` + 1 entries whose entries 1 .. count the caller fills with the targets.
CInstance** AllocShaped(WithIterator* it, int32_t count) {
    it->list = AllocList(count + 1);
    if (it->list) it->list[0] = nullptr;
    return it->list;
}

// With entries 1 .. count filled: self := the last target, which the cursor then steps back from.
int32_t FinishShaped(WithIterator* it, CInstance** self, CInstance** other, int32_t count) {
    // The count is the number of entries filled, which may be below the number allocated. With
    // none, the list is freed and nulled here so that End does not free it a second time.
    if (count <= 0) {
        MemoryManager::Free(it->list);
        it->list = nullptr;
        return 0;
    }
    // With 3 targets the cursor starts at entry 3, whose value is already in self; the steps then
    // read entries 2 and 1 and stop at the null in 0.
    it->cursor = it->list + count;
    *self = it->list[count];
    *other = it->savedSelf;
    return count;
}

// Nothing to visit yet; End gives back self and other.
void StartIterator(WithIterator* it, CInstance* self, CInstance* other) {
    it->savedSelf = self;
    it->savedOther = other;
    it->list = nullptr;
    it->cursor = nullptr;
}

}  // namespace

int32_t WithTargets_CollectObject(WithIterator* it, CInstance** self, CInstance** other,
                                  int32_t object_index) {
    int32_t count = 0;
    CInstance* const* instances = Object_GetInstances(object_index, &count);
    if (!instances || count <= 0) return 0;
    // The last target goes straight to self; the list keeps the sentinel and the others.
    CInstance** list = AllocList(count);
    if (!list) return 0;
    list[0] = nullptr;
    // For instances A, B and C the list becomes null, A, B and self gets C, so the body sees C, B,
    // A. With one instance, count - 1 is 0 and nothing is copied.
    std::memcpy(list + 1, instances, sizeof(CInstance*) * (count - 1));
    it->list = list;
    it->cursor = list + count;
    *self = instances[count - 1];
    *other = it->savedSelf;
    return count;
}

int32_t WithIterator_BeginObject(WithIterator* it, CInstance** self, CInstance** other,
                                 int32_t object_index) {
    // Also a start of its own: an object with no instances must leave End nothing to free.
    StartIterator(it, *self, *other);
    return WithTargets_CollectObject(it, self, other, object_index);
}

int32_t WithIterator_Begin(WithIterator* it, CInstance** self, CInstance** other, const RValue* target) {
    StartIterator(it, *self, *other);
    const uint32_t kind = target->Kind();
    // A struct needs no lookup: its object pointer stands in as the instance. A null one gives no
    // targets and raises no error.
    if (kind == kValueStruct) {
        if (!target->obj) return 0;
        return Single(it, self, other, reinterpret_cast<CInstance*>(target->obj));
    }
    if (kind != kValueNumber && kind != kValueString && kind != kValueInt32 && kind != kValueInt64 &&
        kind != kValueBool) {
        Runtime_Error("invalid with reference");
        return 0;
    }
    const int32_t n = RValue_ToInt32(target);
    if (n >= kFirstInstanceId) {
        CInstance* instance = CInstance_FindById(n);
        return CInstance_IsActive(instance) ? Single(it, self, other, instance) : 0;
    }
    if (n >= 0) return WithIterator_BeginObject(it, self, other, n);
    switch (n) {
        case kTargetSelf:
        case kTargetSelfToo:
            return Single(it, self, other, *self);
        case kTargetOther:
            return Single(it, self, other, it->savedOther);
        case kTargetAll: {
            const int32_t length = Room_GetActiveInstanceCount();
            if (length <= 0 || !AllocShaped(it, length)) return 0;
            return FinishShaped(it, self, other, Room_CollectActiveInstances(it->list + 1, length));
        }
        case -4:  // noone
        case -5:  // global
        case -7:
            // Skips the body just as 0 does: self and other are untouched and no list was
            // allocated.
            return -1;
        default:  // -8, -9 and below: nothing (-9 is a number, never an object)
            return 0;
    }
}

void WithIterator_End(WithIterator* it, CInstance** self, CInstance** other) {
    MemoryManager::Free(it->list);
    it->list = nullptr;
    it->cursor = nullptr;
    *self = it->savedSelf;
    *other = it->savedOther;
}

void Variable_ReportTargetReadFailure(int32_t target, int32_t variable_id, int32_t array_index,
                                      bool no_instance, const char* object_name) {
    // The array error wins over the other two reports. Index 5 in an array of length 3, read as
    // variable 12 of target 100001, gives "Variable Index [5] out of range [3] - 100001.12(12,5)".
    if (g_ArrayError.error) {
        Runtime_Error("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_ArrayError.index,
                      g_ArrayError.length, target, variable_id, variable_id, array_index);
    } else if (no_instance) {
        Runtime_Error("Unable to find any instance for object index '%d' name '%s'", target,
                      object_name ? object_name : "<undefined>");
    } else {
        Runtime_Error("Variable Get %d (%d, %d)", target, variable_id, array_index);
    }
}
