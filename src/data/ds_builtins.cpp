/*
 * Implements the script-callable functions for stacks, queues, lists and maps, and registers them
 * by name together with the priority, grid and secure-map families. A handler reads its arguments,
 * turns the id into a container through that family's id table, calls a method on it and puts the
 * answer into result. A dead id is reported as a script error, and if that error returns, result
 * keeps whatever it held. Stored entries may carry a mark saying that their number names a nested
 * list or map; the mark handlers and the nested map handlers set it, and values handed to scripts
 * have it removed.
 */
#include "data/ds_builtins.h"

#include <cstring>

#include "core/arg_access.h"
#include "core/array.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "data/ds_builtin_support.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_id_table.h"
#include "data/ds_ids.h"
#include "data/ds_list.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "data/ds_queue.h"
#include "data/ds_secure_map.h"
#include "data/ds_stack.h"

using namespace ds_builtin;

// Stacks.

void F_DsStackCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Ids reach scripts as reals; a double holds every 32-bit integer exactly, so none is rounded.
    SetReal(result, DsStack_Create());
}

// Destroying the same stack twice reports an error, because Destroy insists on a live id; the list
// and map destroys let a freed slot pass.
void F_DsStackDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Destroy(DsStackTable(), Arg_GetInt32(args, 0));
}

void F_DsStackClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Stack* stack = LiveOrReport(DsStackTable(), Arg_GetInt32(args, 0))) stack->Clear();
}

// The arguments are target, then source. Both ids are checked before anything changes, and copying
// a stack onto itself does nothing.
void F_DsStackCopy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Copy(DsStackTable(), args);
}

void F_DsStackSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Stack* stack = LiveOrReport(DsStackTable(), Arg_GetInt32(args, 0)))
        SetReal(result, stack->Size());
}

// Gives the numbers 1 and 0, not a value of the bool kind as the is_map and is_list tests do.
void F_DsStackEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Stack* stack = LiveOrReport(DsStackTable(), Arg_GetInt32(args, 0)))
        SetReal(result, stack->Empty() ? 1.0 : 0.0);
}

void F_DsStackPush(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    CDS_Stack* stack = LiveOrReport(DsStackTable(), Arg_GetInt32(args, 0));
    if (!stack) return;
    // Pushed in argument order, so a call with id, 1, 2, 3 leaves 3 on top. A call with only the
    // id still checks the id but pushes nothing.
    for (int i = 1; i < argc; ++i) stack->Push(args[i]);
}

void F_DsStackPop(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Pop returns a pointer, not a value, so the copy is made at once, before another call on the
    // stack; a null pointer becomes undefined.
    if (CDS_Stack* stack = LiveOrReport(DsStackTable(), Arg_GetInt32(args, 0)))
        SetCopyOrUndefined(result, stack->Pop());
}

void F_DsStackTop(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Stack* stack = LiveOrReport(DsStackTable(), Arg_GetInt32(args, 0)))
        SetCopyOrUndefined(result, stack->Top());
}

// WriteText hands over an allocated text; SetText makes a script string from it and frees it. A
// null text leaves result alone.
void F_DsStackWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Stack* stack = LiveOrReport(DsStackTable(), Arg_GetInt32(args, 0)))
        SetText(result, stack->WriteText());
}

void F_DsStackRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // LegacyFlag is true only for a third argument above 0, so a call with just the id and the
    // text reads with false.
    ReadText(DsStackTable(), argc, args, LegacyFlag);
}

// Queues.

void F_DsQueueCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    auto* queue = new CDS_Queue();
    // The queue exists before it has an id. If the table refuses it, nothing else owns it, so it
    // is deleted here and the script receives the negative id.
    const int32_t id = DsQueueTable().Add(queue);
    if (id < 0) delete queue;
    SetReal(result, id);
}

void F_DsQueueDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Destroy(DsQueueTable(), Arg_GetInt32(args, 0));
}

void F_DsQueueClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Queue* queue = LiveOrReport(DsQueueTable(), Arg_GetInt32(args, 0))) queue->Clear();
}

void F_DsQueueCopy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Copy(DsQueueTable(), args);
}

void F_DsQueueSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Queue* queue = LiveOrReport(DsQueueTable(), Arg_GetInt32(args, 0)))
        SetReal(result, queue->Size());
}

void F_DsQueueEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Queue* queue = LiveOrReport(DsQueueTable(), Arg_GetInt32(args, 0)))
        SetReal(result, queue->Empty() ? 1.0 : 0.0);
}

void F_DsQueueEnqueue(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    CDS_Queue* queue = LiveOrReport(DsQueueTable(), Arg_GetInt32(args, 0));
    if (!queue) return;
    // Enqueued from left to right, so a call with id, 1, 2 puts 1 ahead of 2 in the queue.
    for (int i = 1; i < argc; ++i) queue->Enqueue(args[i]);
}

// As with the stack's pop, the returned pointer is copied at once, and null becomes undefined.
void F_DsQueueDequeue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Queue* queue = LiveOrReport(DsQueueTable(), Arg_GetInt32(args, 0)))
        SetCopyOrUndefined(result, queue->Dequeue());
}

void F_DsQueueHead(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Queue* queue = LiveOrReport(DsQueueTable(), Arg_GetInt32(args, 0)))
        SetCopyOrUndefined(result, queue->Head());
}

void F_DsQueueTail(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Queue* queue = LiveOrReport(DsQueueTable(), Arg_GetInt32(args, 0)))
        SetCopyOrUndefined(result, queue->Tail());
}

void F_DsQueueWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_Queue* queue = LiveOrReport(DsQueueTable(), Arg_GetInt32(args, 0)))
        SetText(result, queue->WriteText());
}

void F_DsQueueRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ReadText(DsQueueTable(), argc, args, LegacyFlag);
}

// Lists.

void F_DsListCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The lock covers the change to the id table, since the skeleton hooks look list ids up under
    // the same lock.
    DsLockScope lock;
    auto* list = new CDS_List();
    const int32_t id = DsListTable().Add(list);
    if (id < 0) delete list;
    SetReal(result, id);
}

void F_DsListDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    DsLockScope lock;
    // Only an id outside the table is an error. In a table of 10 slots, id 12 is reported, while
    // an already freed id 4 goes on to DsList_Destroy without a message.
    if (InsideOrReport(DsListTable(), id)) DsList_Destroy(id);
}

void F_DsListClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    if (CDS_List* list = LiveOrReport(DsListTable(), Arg_GetInt32(args, 0))) list->Clear();
}

void F_DsListCopy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Copy(DsListTable(), args);
}

void F_DsListSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Preset, so a dead id gives 0 when the error is suppressed; F_DsListEmpty has no such preset
    // and leaves result as it was.
    SetReal(result, 0.0);
    if (CDS_List* list = LiveOrReport(DsListTable(), Arg_GetInt32(args, 0))) SetReal(result, list->Size());
}

void F_DsListEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_List* list = LiveOrReport(DsListTable(), Arg_GetInt32(args, 0)))
        SetReal(result, list->Empty() ? 1.0 : 0.0);
}

void F_DsListAdd(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    CDS_List* list = LiveOrReport(DsListTable(), Arg_GetInt32(args, 0));
    if (!list) return;
    // Each further argument is added as an entry of its own, in order: a call with id, 5, 6 adds 5
    // and then 6.
    for (int i = 1; i < argc; ++i) list->Add(args[i]);
}

void F_DsListInsert(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    // Read before the list is looked up, so a bad position argument is reported ahead of a dead
    // id. The position is not range-checked here; that is left to the list.
    const int32_t position = Arg_GetInt32(args, 1);
    if (CDS_List* list = LiveOrReport(DsListTable(), id)) list->Insert(position, args[2]);
}

void F_DsListReplace(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t position = Arg_GetInt32(args, 1);
    if (CDS_List* list = LiveOrReport(DsListTable(), id)) list->Replace(position, args[2]);
}

void F_DsListDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t position = Arg_GetInt32(args, 1);
    if (CDS_List* list = LiveOrReport(DsListTable(), id)) list->Delete(position);
}

void F_DsListFindIndex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The searched value is passed on whole, without conversion to a number, so text can be looked
    // for too. What FindIndex gives for a miss reaches the script unchanged.
    if (CDS_List* list = LiveOrReport(DsListTable(), Arg_GetInt32(args, 0)))
        SetReal(result, list->FindIndex(args[1]));
}

namespace {

// The handler's own parameters, so the fast path hands over without moving a register.
[[gnu::noipa]] void ListFindValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The noipa attribute keeps this body from being inlined into F_DsListFindValue, where its
    // calls would bring back the saved registers that the fast path avoids.
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t position = Arg_GetInt32(args, 1);
    // Misses of the fast path end up here, so this is where a dead id is reported and where a
    // position without an entry becomes undefined.
    if (CDS_List* list = LiveOrReport(DsListTable(), id)) SetCopyOrUndefined(result, list->Get(position));
}

}  // namespace

// Beat patterns read their lists entry by entry every frame, so the common case (two numbers, a
// live list, an entry and a result that own nothing) is a leaf with no call and no saved register;
// everything else takes the full path. The fast path is kept to as few instructions as it can be:
// the 64-bit truncations need no sign extension before the unsigned range checks, and an id or
// position that only fits as its low 32 bits simply misses here and is read by the full path.
void F_DsListFindValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // One comparison covers both arguments: a kind bit set in either of them shows up after the
    // or. This relies on the number kind having no bits of its own.
    const bool numbers = ((args[0].kind | args[1].kind) & kValueKindMask) == kValueNumber;
    // The result must own nothing either, because the raw copy below overwrites it without freeing
    // what it held.
    if (numbers && !RValue_IsManaged(result.kind)) {
        // Looked up with all 64 bits: 4294967297 has 1 as its low 32 bits, but it is not taken for
        // id 1 here.
        if (const CDS_List* list = DsListTable().Get(Real_ToInt64(args[0].real))) {
            // Unsigned, so one comparison rejects both ends: -1 turns into 2 to the power 64 minus
            // 1, which is not below the size of any list.
            const auto position = static_cast<uint64_t>(Real_ToInt64(args[1].real));
            if (position < static_cast<uint64_t>(list->Size())) {
                const RValue& entry = list->Values()[position];
                // An entry that owns something cannot be copied as plain bytes, since its owner
                // count would not follow; it takes the full path and a proper assignment.
                if (!RValue_IsManaged(entry.kind)) [[likely]] {
                    // The marks belong to the stored entry, so the id of a nested list leaves here
                    // as an ordinary number.
                    const uint32_t kind = entry.kind & ~kDsMarks;
                    std::memcpy(static_cast<void*>(&result), &entry, sizeof(RValue));  // 16 plain bytes
                    result.kind = kind;
                    return;
                }
            }
        }
    }
    // Nothing has been written to result on the way here, so the full path starts from the
    // untouched arguments.
    ListFindValue(result, self, other, argc, args);
}

namespace {

// A position without an entry gives undefined, not false, so a script can tell a missing entry
// from an unmarked one.
void ListMarkTest(RValue& result, RValue* args, uint32_t mark) {
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t position = Arg_GetInt32(args, 1);
    CDS_List* list = LiveOrReport(DsListTable(), id);
    if (!list) return;
    if (const RValue* entry = list->Get(position))
        SetBool(result, (entry->kind & mark) != 0);
    else
        SetUndefined(result);
}

void ListMark(RValue& result, RValue* args, uint32_t mark) {
    // Stays as the answer when the position has no entry, or when the id is dead and the error
    // returns.
    SetReal(result, -1.0);
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t position = Arg_GetInt32(args, 1);
    CDS_List* list = LiveOrReport(DsListTable(), id);
    if (!list) return;
    if (RValue* entry = list->Get(position)) {
        // The pointer leads into the list, so the mark is kept there. It is or-ed in, which leaves
        // the payload and an earlier mark in place; the copy returned to the script carries
        // neither mark.
        entry->kind |= mark;
        SetCopyOrUndefined(result, entry);
    }
}

}  // namespace

void F_DsListIsMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ListMarkTest(result, args, kDsMarkMap);
}

void F_DsListIsList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ListMarkTest(result, args, kDsMarkList);
}

void F_DsListMarkAsList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ListMark(result, args, kDsMarkList);
}

void F_DsListMarkAsMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ListMark(result, args, kDsMarkMap);
}

void F_DsListSort(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    // The order is read before the lookup, so a bad flag is reported even when the id is dead.
    const bool ascending = Arg_GetBool(args, 1);
    if (CDS_List* list = LiveOrReport(DsListTable(), id)) list->Sort(ascending);
}

void F_DsListShuffle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_List* list = LiveOrReport(DsListTable(), Arg_GetInt32(args, 0))) list->Shuffle();
}

void F_DsListWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (CDS_List* list = LiveOrReport(DsListTable(), Arg_GetInt32(args, 0)))
        SetText(result, list->WriteText());
}

void F_DsListRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ReadText(DsListTable(), argc, args, LegacyFlag);
}

void F_DsListSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t position = Arg_GetInt32(args, 1);
    CDS_List* list = LiveOrReport(DsListTable(), id);
    if (!list) return;
    // A negative position only prints a console line and leaves the list alone; it raises no
    // script error, so the script carries on.
    if (position < 0) {
        Console_Printf("LIST %d index is negative (%d)\n", id, position);
        return;
    }
    // The null says that the replaced value is not wanted; F_DsListSetPost passes a place for it
    // instead.
    list->Set(position, args[2], nullptr);
}

void F_DsListSetPost(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t position = Arg_GetInt32(args, 1);
    CDS_List* list = LiveOrReport(DsListTable(), id);
    if (!list) return;
    RValue previous = RValue_Undefined();
    // The old value is moved into result, not copied, so previous must not be freed afterwards. If
    // 5 is replaced by 6, the script gets 5. When Set returns false, result is left alone.
    if (list->Set(position, args[2], &previous)) SetTaken(result, previous);
}

void F_DsListSetPre(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t position = Arg_GetInt32(args, 1);
    CDS_List* list = LiveOrReport(DsListTable(), id);
    if (!list) return;
    // The script gets the new value. It is assigned before the store and does not depend on what
    // Set reports, but a dead id returns before this point.
    result = args[2];
    list->Set(position, args[2], nullptr);
}

// Maps. Every handler takes "DsMutex" first, so a thrown script error unwinds through the scope.

namespace {

// Call it only with the lock held, as the handlers below do, and keep the lock while using the
// pointer; otherwise another thread could destroy the map in between.
CDS_Map* LiveMap(int32_t id) {
    return LiveOrReport(DsMapIdTable(), id);
}

// The value that names a nested container: a plain real whose integer part is a live id.
bool NamesLiveNested(const RValue& value, bool map) {
    // The whole kind is compared, so a number that already carries a mark, or an integer kind, is
    // refused. The fraction is dropped: 3.7 names id 3.
    if (value.kind != kValueNumber) return false;
    const int64_t id = Real_ToInt64(value.real);
    return map ? DsMapIdTable().Get(id) != nullptr : DsListTable().Get(id) != nullptr;
}

void MapAddNested(RValue& result, RValue* args, bool map) {
    DsLockScope lock;
    // The result says whether the pair was stored, so each early return below leaves it at 0.
    SetReal(result, 0.0);
    const int32_t id = Arg_GetInt32(args, 0);
    CDS_Map* target = LiveMap(id);
    if (!target) return;
    // Checked before the map is touched, so a refused value leaves the target as it was.
    if (!NamesLiveNested(args[2], map)) {
        Runtime_ErrorText(map ? "Invalid map index for value" : "Invalid list index for value");
        return;
    }
    RValue value = args[2];
    // Only a plain number gets this far, so the old kind holds nothing that must be kept and the
    // mark can replace it outright.
    value.kind = map ? kDsMarkMap : kDsMarkList;
    if (target->Add(args[1], value)) SetReal(result, 1.0);
}

void MapReplaceNested(RValue& result, RValue* args, bool map) {
    DsLockScope lock;
    SetReal(result, 0.0);
    const int32_t id = Arg_GetInt32(args, 0);
    // Unlike MapAddNested, which takes only a plain real, this leaves the accepted kinds to
    // Arg_GetInt32, so the value's own kind has to be kept further down.
    const int32_t nested = Arg_GetInt32(args, 2);
    CDS_Map* target = LiveMap(id);
    if (!target) return;
    // Stops a map from being nested in itself. Only maps are compared, because lists have their
    // own id table: list 3 inside map 3 is two different containers.
    if (map && nested == id) {
        Runtime_ErrorText("Unable to use same map for replace");
        return;
    }
    const bool live = map ? DsMapIdTable().Get(nested) != nullptr : DsListTable().Get(nested) != nullptr;
    if (!live) {
        Runtime_ErrorText(map ? "Invalid map index for value" : "Invalid list index for value");
        return;
    }
    RValue value = args[2];
    // The mask clears the top four bits and keeps the rest of the kind, then the new mark is set,
    // so the stored value is still read as the kind it came in.
    value.kind = (value.kind & 0x0FFFFFFFu) | (map ? kDsMarkMap : kDsMarkList);
    if (target->Replace(args[1], value)) SetReal(result, 1.0);
}

// Stores every key (or value) in iteration order into the result array, after the elements of
// a passed array or from 0 into a new one.
void MapToArray(RValue& result, int argc, RValue* args, bool keys) {
    DsLockScope lock;
    // A wrong second argument or a dead id therefore leaves undefined behind, not an older result.
    SetUndefined(result);
    const int32_t id = Arg_GetInt32(args, 0);
    int32_t index = 0;
    if (argc > 1) {
        // Checked before the map is looked up, so with both arguments wrong the array is the one
        // reported.
        if (args[1].Kind() != kValueArray) {
            Runtime_Error("expected array got %s\n", RValue_KindName(&args[1]));
            return;
        }
    }
    CDS_Map* map = LiveMap(id);
    if (!map) return;
    if (argc > 1) {
        result = args[1];
        // Appending starts at the array's length: with 3 elements passed and 2 entries in the map,
        // the new ones go to 3 and 4. A null array pointer counts as length 0.
        index = result.arr ? result.arr->Length() : 0;
    }
    // An empty map stores nothing: a passed array comes back with no new elements, and without one
    // the result stays undefined.
    map->ForEach([&](const DsMapEntry& entry) {
        RValue value = keys ? entry.key : entry.value;
        // Only values are marked by the handlers here, so keys need no stripping.
        if (!keys) value.kind &= ~kDsMarks;
        Array_SetElement(&result, &value, nullptr, index++);
    });
}

// The map's counterpart of ListMarkTest: a missing key gives undefined, while a present but
// unmarked value gives false.
void MapMarkTest(RValue& result, RValue* args, uint32_t mark) {
    DsLockScope lock;
    CDS_Map* map = LiveMap(Arg_GetInt32(args, 0));
    if (!map) return;
    if (const DsMapEntry* entry = map->Find(args[1]))
        SetBool(result, (entry->value.kind & mark) != 0);
    else
        SetUndefined(result);
}

}  // namespace

void F_DsMapCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    DsLockScope lock;
    // An argument is optional and is passed on as the bucket count; without one the map's default
    // constructor decides.
    const bool sized = argc > 0;
    const int32_t buckets = sized ? Arg_GetInt32(args, 0) : 0;
    // The id comes first here, the reverse of F_DsQueueCreate, so when no slot is to be had there
    // is no map to delete. Once reserved, the slot has to be filled by the Store below.
    const int32_t id = DsMap_ReserveSlot();
    if (id < 0) {
        SetReal(result, -1.0);
        return;
    }
    DsMapIdTable().Store(id, sized ? new CDS_Map(buckets) : new CDS_Map());
    SetReal(result, id);
}

void F_DsMapDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    const int32_t id = Arg_GetInt32(args, 0);
    // The same rule as for lists: an id outside the table is an error, a freed one inside it is
    // not.
    if (InsideOrReport(DsMapIdTable(), id)) DsMap_Destroy(id);
}

void F_DsMapClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = LiveMap(Arg_GetInt32(args, 0))) map->Clear();
}

void F_DsMapCopy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    Copy(DsMapIdTable(), args);
}

void F_DsMapSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = LiveMap(Arg_GetInt32(args, 0))) SetReal(result, map->Size());
}

void F_DsMapEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = LiveMap(Arg_GetInt32(args, 0))) SetReal(result, map->Empty() ? 1.0 : 0.0);
}

void F_DsMapAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    // Remains 0 for a dead map and for a pair that Add refuses, so 1 means the pair went in.
    SetReal(result, 0.0);
    if (CDS_Map* map = LiveMap(Arg_GetInt32(args, 0)))
        if (map->Add(args[1], args[2])) SetReal(result, 1.0);
}

void F_DsMapSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = LiveMap(Arg_GetInt32(args, 0))) map->Set(args[1], args[2], nullptr);
}

void F_DsMapSetPre(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    // Assigned before the lookup, so the new value comes back even when the id is dead and the
    // error returns; F_DsListSetPre leaves result alone in that case.
    result = args[2];
    if (CDS_Map* map = LiveMap(Arg_GetInt32(args, 0))) map->Set(args[1], args[2], nullptr);
}

void F_DsMapSetPost(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    CDS_Map* map = LiveMap(Arg_GetInt32(args, 0));
    if (!map) return;
    // Starts undefined, so that is what the script gets when Set puts no old value there. Unlike
    // the list form, the result is replaced whatever Set reports.
    RValue out = RValue_Undefined();
    map->Set(args[1], args[2], &out);
    SetTaken(result, out);
}

void F_DsMapAddList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    MapAddNested(result, args, false);
}

void F_DsMapAddMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    MapAddNested(result, args, true);
}

// Works like F_DsMapAdd, including the 0 or 1 result, but the value goes through the map's
// Replace.
void F_DsMapReplace(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    SetReal(result, 0.0);
    if (CDS_Map* map = LiveMap(Arg_GetInt32(args, 0)))
        if (map->Replace(args[1], args[2])) SetReal(result, 1.0);
}

void F_DsMapReplaceList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    MapReplaceNested(result, args, false);
}

void F_DsMapReplaceMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    MapReplaceNested(result, args, true);
}

void F_DsMapDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = LiveMap(Arg_GetInt32(args, 0))) map->Delete(args[1]);
}

void F_DsMapExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    // A missing key gives 0, but a dead map gives no answer at all: result is not preset here.
    if (CDS_Map* map = LiveMap(Arg_GetInt32(args, 0))) SetReal(result, map->Exists(args[1]) ? 1.0 : 0.0);
}

void F_DsMapKeysToArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    MapToArray(result, argc, args, true);
}

void F_DsMapValuesToArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    MapToArray(result, argc, args, false);
}

void F_DsMapFindValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    CDS_Map* map = LiveMap(Arg_GetInt32(args, 0));
    if (!map) return;
    const DsMapEntry* entry = map->Find(args[1]);
    // Find returns the entry with its key, and only the value is copied out. The copy is made
    // under the lock, while the entry cannot be removed by another handler.
    SetCopyOrUndefined(result, entry ? &entry->value : nullptr);
}

void F_DsMapIsMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    MapMarkTest(result, args, kDsMarkMap);
}

void F_DsMapIsList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    MapMarkTest(result, args, kDsMarkList);
}

// A null from the map becomes undefined, so a script can walk backwards by passing each key it
// gets as the next argument and stopping at undefined.
void F_DsMapFindPrevious(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = LiveMap(Arg_GetInt32(args, 0))) SetCopyOrUndefined(result, map->FindPrevious(args[1]));
}

// The forward step of the same walk: begin with F_DsMapFindFirst and feed each answer back in
// until undefined arrives.
void F_DsMapFindNext(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = LiveMap(Arg_GetInt32(args, 0))) SetCopyOrUndefined(result, map->FindNext(args[1]));
}

void F_DsMapFindFirst(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = LiveMap(Arg_GetInt32(args, 0))) SetCopyOrUndefined(result, map->FindFirst());
}

void F_DsMapFindLast(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = LiveMap(Arg_GetInt32(args, 0))) SetCopyOrUndefined(result, map->FindLast());
}

void F_DsMapWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    if (CDS_Map* map = LiveMap(Arg_GetInt32(args, 0))) SetText(result, map->WriteText());
}

// Follows the shared ReadText steps by hand, because the map's own ReadText takes no legacy flag,
// and holds the lock throughout.
void F_DsMapRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    DsLockScope lock;
    const int32_t id = Arg_GetInt32(args, 0);
    const char* text = nullptr;
    const bool readable = ReadTextArgument(args, &text);
    LegacyFlag(argc, args);  // read for its argument check; the map tells its formats apart itself
    // Tested only after the remaining argument has been read, so its errors are still reported
    // when the text was bad.
    if (!readable) return;
    if (CDS_Map* map = LiveMap(id)) map->ReadText(text);
}

// Registration.

namespace {

// Ties a script name to its handler and the argument count given at registration.
struct DsBuiltinRow {
    const char* name;
    BuiltinHandler handler;
    // A count of -1 goes with the handlers that work from argc themselves, such as push, enqueue,
    // add and the two to_array functions.
    int32_t argumentCount;
};

// A new handler needs a row here to be registered by InitDSFunctions. The name is what scripts
// call, so changing one breaks the scripts that use it.
const DsBuiltinRow kDsBuiltins[] = {
    {"ds_set_precision", F_DsSetPrecision, 1},
    {"ds_exists", F_DsExists, 2},

    {"ds_stack_create", F_DsStackCreate, 0},
    {"ds_stack_destroy", F_DsStackDestroy, 1},
    {"ds_stack_clear", F_DsStackClear, 1},
    {"ds_stack_copy", F_DsStackCopy, 2},
    {"ds_stack_size", F_DsStackSize, 1},
    {"ds_stack_empty", F_DsStackEmpty, 1},
    {"ds_stack_push", F_DsStackPush, -1},
    {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},
    {"ds_stack_write", F_DsStackWrite, 1},
    {"ds_stack_read", F_DsStackRead, 2},

    {"ds_queue_create", F_DsQueueCreate, 0},
    {"ds_queue_destroy", F_DsQueueDestroy, 1},
    {"ds_queue_clear", F_DsQueueClear, 1},
    {"ds_queue_copy", F_DsQueueCopy, 2},
    {"ds_queue_size", F_DsQueueSize, 1},
    {"ds_queue_empty", F_DsQueueEmpty, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueueHead, 1},
    {"ds_queue_tail", F_DsQueueTail, 1},
    {"ds_queue_write", F_DsQueueWrite, 1},
    {"ds_queue_read", F_DsQueueRead, 2},

    {"ds_list_create", F_DsListCreate, 0},
    {"ds_list_destroy", F_DsListDestroy, 1},
    {"ds_list_clear", F_DsListClear, 1},
    {"ds_list_copy", F_DsListCopy, 2},
    {"ds_list_size", F_DsListSize, 1},
    {"ds_list_empty", F_DsListEmpty, 1},
    {"ds_list_add", F_DsListAdd, -1},
    {"ds_list_insert", F_DsListInsert, 3},
    {"ds_list_replace", F_DsListReplace, 3},
    {"ds_list_delete", F_DsListDelete, 2},
    {"ds_list_find_index", F_DsListFindIndex, 2},
    {"ds_list_find_value", F_DsListFindValue, 2},
    {"ds_list_is_map", F_DsListIsMap, 2},
    {"ds_list_is_list", F_DsListIsList, 2},
    {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
    {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
    {"ds_list_sort", F_DsListSort, 2},
    {"ds_list_shuffle", F_DsListShuffle, 1},
    {"ds_list_write", F_DsListWrite, 1},
    {"ds_list_read", F_DsListRead, 2},
    {"ds_list_set", F_DsListSet, 3},
    {"ds_list_set_post", F_DsListSetPost, 3},
    {"ds_list_set_pre", F_DsListSetPre, 3},

    {"ds_map_create", F_DsMapCreate, 0},
    {"ds_map_destroy", F_DsMapDestroy, 1},
    {"ds_map_clear", F_DsMapClear, 1},
    {"ds_map_copy", F_DsMapCopy, 2},
    {"ds_map_size", F_DsMapSize, 1},
    {"ds_map_empty", F_DsMapEmpty, 1},
    {"ds_map_add", F_DsMapAdd, 3},
    {"ds_map_set", F_DsMapSet, 3},
    {"ds_map_set_pre", F_DsMapSetPre, 3},
    {"ds_map_set_post", F_DsMapSetPost, 3},
    {"ds_map_add_list", F_DsMapAddList, 3},
    {"ds_map_add_map", F_DsMapAddMap, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_replace_list", F_DsMapReplaceList, 3},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_keys_to_array", F_DsMapKeysToArray, -1},
    {"ds_map_values_to_array", F_DsMapValuesToArray, -1},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_is_map", F_DsMapIsMap, 2},
    {"ds_map_is_list", F_DsMapIsList, 2},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2},
    {"ds_map_find_next", F_DsMapFindNext, 2},
    {"ds_map_find_first", F_DsMapFindFirst, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1},
    {"ds_map_write", F_DsMapWrite, 1},
    {"ds_map_read", F_DsMapRead, 2},
    {"ds_map_secure_save", F_DsMapSecureSave, 2},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1},
    {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1},
    {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2},

    {"ds_priority_create", F_DsPriorityCreate, 0},
    {"ds_priority_destroy", F_DsPriorityDestroy, 1},
    {"ds_priority_clear", F_DsPriorityClear, 1},
    {"ds_priority_copy", F_DsPriorityCopy, 2},
    {"ds_priority_size", F_DsPrioritySize, 1},
    {"ds_priority_empty", F_DsPriorityEmpty, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    {"ds_priority_write", F_DsPriorityWrite, 1},
    {"ds_priority_read", F_DsPriorityRead, 2},

    {"ds_grid_create", F_DsGridCreate, 2},
    {"ds_grid_destroy", F_DsGridDestroy, 1},
    {"ds_grid_copy", F_DsGridCopy, 2},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_width", F_DsGridWidth, 1},
    {"ds_grid_height", F_DsGridHeight, 1},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_set", F_DsGridSet, 4},
    {"ds_grid_set_pre", F_DsGridSetPre, 4},
    {"ds_grid_set_post", F_DsGridSetPost, 4},
    {"ds_grid_add", F_DsGridAdd, 4},
    {"ds_grid_multiply", F_DsGridMultiply, 4},
    {"ds_grid_set_region", F_DsGridSetRegion, 6},
    {"ds_grid_add_region", F_DsGridAddRegion, 6},
    {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6},
    {"ds_grid_set_disk", F_DsGridSetDisk, 5},
    {"ds_grid_add_disk", F_DsGridAddDisk, 5},
    {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5},
    {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8},
    {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8},
    {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8},
    {"ds_grid_get", F_DsGridGet, 3},
    {"ds_grid_get_sum", F_DsGridGetSum, 5},
    {"ds_grid_get_max", F_DsGridGetMax, 5},
    {"ds_grid_get_min", F_DsGridGetMin, 5},
    {"ds_grid_get_mean", F_DsGridGetMean, 5},
    {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4},
    {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4},
    {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4},
    {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4},
    {"ds_grid_value_exists", F_DsGridValueExists, 6},
    {"ds_grid_value_x", F_DsGridValueX, 6},
    {"ds_grid_value_y", F_DsGridValueY, 6},
    {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5},
    {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5},
    {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_write", F_DsGridWrite, 1},
    {"ds_grid_read", F_DsGridRead, 2},
    {"ds_grid_sort", F_DsGridSort, 3},
};

}  // namespace

// Has to run before a script looks up one of these names. The rows and their name texts are
// static, so the pointers passed on stay valid until the program ends.
void InitDSFunctions() {
    for (const DsBuiltinRow& row : kDsBuiltins) Builtin_Register(row.name, row.handler, row.argumentCount);
}
