/*
 * Carries out the script array functions on top of the core's element read, element write and
 * resize. Argument 0 may be an array or a reference issued by an earlier by-reference read, and is
 * resolved to the current slot before use. Script indices stay 64 bits wide until a range check
 * has passed, and only then are narrowed for the core. Two pieces of state outlive a call: the
 * ring of issued references, which pins the arrays it names, and the current array owner.
 * Functions that shift elements move raw bytes, so they must overwrite the vacated slots before
 * anything releases them.
 */
#include "builtins/array_builtins.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/arg_access.h"
#include "core/call_dispatch.h"
#include "core/conversions.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/js_conversions.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/value_operators.h"

namespace {

// The cast adjusts no address, so it relies on an instance's object base lying at the instance's
// own address.
HbObjectBase* AsObject(CInstance* self) {
    return reinterpret_cast<HbObjectBase*>(self);
}

// Values that own nothing: a store needs no count, no barrier and no copy of an owned object.
bool IsPlainScalar(const RValue& value) {
    const uint32_t kind = value.Kind();
    return kind == kValueNumber || kind == kValueInt32 || kind == kValueInt64 || kind == kValueBool ||
           kind == kValueUndefined;
}

bool IsArrayValue(const RValue& value) {
    return value.Kind() == kValueArray;
}

// Null both for a value of another kind and for an array value whose pointer is null, so one test
// covers the two cases.
RefDynamicArrayOfRValue* ArrayOf(const RValue& value) {
    return IsArrayValue(value) ? value.arr : nullptr;
}

void SetNumber(RValue& result, double x) {
    RValue_Free(&result);
    result = RValue_Real(x);
}

// The copy is made before the old result is freed, so value may be something that only result
// keeps alive. The bits then move into result, and marking copy undefined leaves a single owner of
// the new count.
void CopyInto(RValue& result, const RValue* value) {
    RValue copy;
    RValue_CopyConstruct(&copy, value);
    RValue_Free(&result);
    result = copy;
    RValue_MakeUndefined(&copy);
}

// By-reference results of array_get are pointer values to one of these records, never to a raw
// slot: the slot is found again from the array and index at each use, so the reference survives
// the array growing, and a pointer a script made itself is never followed. The records are
// reused in turn; while one names an array the array is pinned. A record made under another
// object container (an earlier game) or whose array's collector slot no longer holds it is void.
struct IssuedElementRef {
    RefDynamicArrayOfRValue* array = nullptr;
    int32_t slot = -1;
    int32_t index = 0;
    const GCObjectContainer* container = nullptr;

    // The container is compared before the slot is looked up, since a slot number means nothing in
    // another container. The array is only compared by address here, never read, so a stale
    // pointer does no harm.
    bool Live() const { return array && container == g_pObjectContainer && GCSlotTable_Get(slot) == array; }
};
// Records are handed out as a ring: after record 1023 the cursor returns to 0 and earlier records
// are reused.
constexpr int kIssuedElementRefs = 1024;
IssuedElementRef g_IssuedRefs[kIssuedElementRefs];
int g_NextIssuedRef = 0;

// True while a live record other than `except` names the array; its pin must then stay when
// `except` is reused.
bool PinnedElsewhere(const RefDynamicArrayOfRValue* array, const IssuedElementRef* except) {
    for (const IssuedElementRef& ref : g_IssuedRefs)
        if (&ref != except && ref.array == array && ref.Live()) return true;
    return false;
}

void IssueElementRef(RValue& result, RefDynamicArrayOfRValue* array, int32_t index) {
    IssuedElementRef* ref = nullptr;
    // A live record for the same array and index is used again, so repeated reads of one element
    // do not use up the ring.
    for (IssuedElementRef& issued : g_IssuedRefs)
        if (issued.array == array && issued.index == index && issued.Live()) ref = &issued;
    if (!ref) {
        ref = &g_IssuedRefs[g_NextIssuedRef];
        g_NextIssuedRef = (g_NextIssuedRef + 1) % kIssuedElementRefs;
        // The old pin is dropped only when this was the last live record naming that array. A void
        // record is skipped, because its array pointer may no longer point at an array.
        if (ref->Live() && !PinnedElsewhere(ref->array, ref)) GC_RemoveGlobalObject(ref->array);
        *ref = {array, array->m_gcSlot, index, g_pObjectContainer};
        GC_AddGlobalObject(array);
    }
    RValue_Free(&result);
    result.ptr = ref;
    result.flags = 0;
    result.kind = kValuePtr;
}

// Argument 0 of an array built-in: the element slot an issued reference names, else the argument
// itself.
RValue& Target(RValue* args) {
    RValue& value = args[0];
    if (value.Kind() != kValuePtr) return value;
    const auto address = reinterpret_cast<uintptr_t>(value.ptr);
    const auto first = reinterpret_cast<uintptr_t>(g_IssuedRefs);
    // The pointer is tested as a plain number and must hit the start of a record exactly before
    // anything is read through it. A pointer into the middle of a record fails the remainder test.
    if (address < first || address >= first + sizeof g_IssuedRefs ||
        (address - first) % sizeof(IssuedElementRef) != 0)
        return value;
    const auto* ref = static_cast<const IssuedElementRef*>(value.ptr);
    // The array may have shrunk since the reference was issued. Then, as with a void record, the
    // pointer value itself comes back, and callers see something that is not an array.
    if (!ref->Live() || ref->index >= ref->array->Length()) return value;
    // The returned slot lies in the array's own storage, so it must be resolved again after that
    // array may have been reallocated.
    return *ref->array->ElementAt(ref->index);
}

// Script indices are read in 64 bits; an array cannot reach past int32, so growth there is an
// allocation failure rather than a wrapped size.
bool FitsArray(int64_t index) {
    // INT32_MAX itself is refused: index 2147483647 would need a length of 2147483648, which int32
    // cannot hold. Negative values pass, so callers test the lower bound themselves.
    if (index < INT32_MAX) return true;
    MemoryManager_ReportFailure(static_cast<size_t>(index) * sizeof(RValue));
    return false;
}

// Changes the current owner for one block and puts the old one back on exit, also when an
// exception leaves the block. `saved` is initialised before the constructor body overwrites the
// global.
struct OwnerScope {
    int64_t saved = CurrentArrayOwner;
    explicit OwnerScope(int64_t owner) { CurrentArrayOwner = owner; }
    ~OwnerScope() { CurrentArrayOwner = saved; }
};

void RefuseImmutableResize(const RefDynamicArrayOfRValue* array) {
    if (array->IsImmutable()) Runtime_Error("Unable to resize an immutable array");
}

// The array of argument 0 of a list built-in, or an error "<name> :: argument 0 is not an array".
RefDynamicArrayOfRValue* RequireArray(RValue* args, const char* name) {
    RefDynamicArrayOfRValue* array = ArrayOf(Target(args));
    if (!array) Runtime_Error("%s :: argument 0 is not an array", name);
    return array;
}

// Writes value at index (growing); false after the error `message` for a negative index.
bool WriteAt(RValue* array_value, const RValue* value, CInstance* self, int64_t index, const char* message) {
    if (index < 0) {
        Runtime_Error(message, static_cast<int>(index), array_value->arr->Length());
        return false;
    }
    if (!FitsArray(index)) return false;
    g_ArrayError.error = 0;
    Array_SetValue(array_value, value, AsObject(self), static_cast<int32_t>(index));
    return true;
}

// What the call returns: kPlain leaves result untouched, kPre gives the value just written, and
// kPost gives the value the element held before the write.
enum class SetForm { kPlain, kPre, kPost };

void ArraySet(RValue& result, CInstance* self, int argc, RValue* args, const char* name, SetForm form) {
    RValue& a = Target(args);
    if (argc != 3 || !ArrayOf(a)) {
        if (IsArrayValue(a))
            Runtime_Error("%s :: takes 3 arguments", name);
        else
            Runtime_Error("%s :: argument 0 is not an array", name);
        return;
    }
    RefDynamicArrayOfRValue* array = a.arr;
    const int64_t index = Arg_GetInt64(args, 1);
    // The old value has to be read before the write replaces it. This form therefore needs an
    // existing element, while the other two may write past the end and grow the array.
    if (form == SetForm::kPost) {
        if (index < 0 || index >= array->Length()) {
            Runtime_Error("%s :: variable Index [%d] out of range [%d]", name, static_cast<int>(index),
                          array->Length());
            return;
        }
        CopyInto(result, array->ElementAt(static_cast<int32_t>(index)));
    }
    char message[64];
    // The doubled percent signs survive this pass as %d and are filled in by WriteAt. The longest
    // name passed in, array_set_post, gives 55 characters, which fits the buffer.
    std::snprintf(message, sizeof message, "%s :: variable Index [%%d] out of range [%%d]", name);
    if (!WriteAt(&a, &args[2], self, index, message)) return;
    if (form == SetForm::kPre) CopyInto(result, &args[2]);
}

// `lower` and `upper` are two spellings of the same function name, such as array_set_2d and
// array_set_2D; the second appears only in the message about a row that is not an array.
void ArraySet2D(RValue& result, CInstance* self, int argc, RValue* args, const char* lower, const char* upper,
                SetForm form) {
    if (argc != 4) {
        Runtime_Error("%s :: takes 4 arguments", lower);
        return;
    }
    RValue& a = Target(args);
    if (!IsArrayValue(a)) {
        Runtime_Error("%s :: argument 0 is not an array", lower);
        return;
    }
    RefDynamicArrayOfRValue* array = a.arr;
    if (!array) return;
    const int64_t i = Arg_GetInt64(args, 1);
    const int64_t j = Arg_GetInt64(args, 2);
    if (i < 0 || j < 0) {
        Runtime_Error("%s :: variable Index [%d] out of range [%d]", lower, static_cast<int>(i < 0 ? i : j),
                      array->Length());
        return;
    }
    // Both indices are checked before the row is fetched, so an index that is too large cannot
    // leave a newly made row behind.
    if (!FitsArray(i) || !FitsArray(j)) return;
    RValue row = RValue_Undefined();
    {
        // The row fetch may create an array, so it runs under the outer array's owner rather than
        // whichever owner the script set last.
        OwnerScope owner(array->m_owner);
        g_ArrayError.error = 0;
        Array_GetElementRef(&row, &a, AsObject(self), static_cast<int32_t>(i), true, true);
    }
    // row_value points at the row's slot inside the outer array, so nothing that could grow that
    // array may come between here and the last use. The temporary is then reset without a free, as
    // it owns nothing.
    RValue* row_value = row.Kind() == kValuePtr ? static_cast<RValue*>(row.ptr) : nullptr;
    RValue_MakeUndefined(&row);
    if (!row_value || !IsArrayValue(*row_value) || !row_value->arr) {
        Runtime_Error("%s :: first referenced entry is not an array", upper);
        return;
    }
    if (form == SetForm::kPost) {
        // A column past the end of the row yields 0 as its old value and the write below then
        // grows the row, unlike the one-dimensional form, which reports an error.
        if (j < row_value->arr->Length())
            CopyInto(result, row_value->arr->ElementAt(static_cast<int32_t>(j)));
        else
            SetNumber(result, 0);
    }
    g_ArrayError.error = 0;
    Array_SetValue(row_value, &args[3], AsObject(self), static_cast<int32_t>(j));
    if (form == SetForm::kPre) CopyInto(result, &args[3]);
}

// Two arrays are compared by content, and a null array equals only another null array. An array
// against any other kind goes to RValue_Compare.
bool ElementsEqual(const RValue* a, const RValue* b) {
    if (IsArrayValue(*a) && IsArrayValue(*b)) {
        if (!a->arr || !b->arr) return a->arr == b->arr;
        return Array_CompareDeep(a->arr, b->arr);
    }
    return RValue_Compare(a, b, false, MathEpsilon) == 0;
}

// Orders indices into a snapshot with a merge sort: any comparator, even one that is not a strict
// weak order, keeps every access inside the block, and an exception from it leaves the array as it
// was.
template <typename Less>
void MergeSortIndices(std::vector<int32_t>& order, Less less) {
    const size_t n = order.size();
    std::vector<int32_t> buffer(n);
    // Merges runs of 1, 2, 4 and so on. With n = 5 the last pass has width 4, lo 0, mid 4 and hi
    // 5, so the single leftover index is merged into the first four.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n);
            const size_t hi = std::min(lo + 2 * width, n);
            size_t l = lo, r = mid, out = lo;
            while (l < mid && r < hi) buffer[out++] = less(order[r], order[l]) ? order[r++] : order[l++];
            while (l < mid) buffer[out++] = order[l++];
            while (r < hi) buffer[out++] = order[r++];
        }
        // Each pass fills the whole buffer, including a lone run at the end, so swapping loses no
        // index.
        order.swap(buffer);
    }
}

}  // namespace

bool Array_CompareDeep(const RefDynamicArrayOfRValue* a, const RefDynamicArrayOfRValue* b) {
    // The same object counts as equal without a look at its elements.
    if (a == b) return true;
    if (a->m_length != b->m_length) return false;
    for (int32_t i = 0; i < a->m_length; ++i)
        if (!ElementsEqual(a->m_items + i, b->m_items + i)) return false;
    return true;
}

// Reads the length through the value, so the caller must pass a resolved array that is not null.
void Array_GetEntryOutOfRange(int32_t index, const RValue* array) {
    Runtime_Error("array_get :: Index [%d] out of range [%d]", index, array->arr->Length());
}

RValue* Array_GetEntrySlow(RValue* result, RValue* array_value, int32_t index, bool by_reference) {
    RValue& a = Target(array_value);
    if (!ArrayOf(a) || !a.arr) {
        // A value that is not an array gives undefined silently here; array_get raises an error
        // for it.
        RValue_Free(result);
        RValue_MakeUndefined(result);
        return result;
    }
    if (index < 0 || index >= a.arr->Length()) {
        Array_GetEntryOutOfRange(index, &a);
        return result;
    }
    g_ArrayError.error = 0;
    if (!by_reference) {
        Array_GetElementRef(result, &a, nullptr, index, false, false);
        return result;
    }
    // The core's reference read makes a non-array element a new array: the form through which a
    // nested array is reached for writing.
    RValue slot = RValue_Undefined();
    Array_GetElementRef(&slot, &a, nullptr, index, true, false);
    // The raw slot pointer would dangle once the array grew, so it is dropped and the result
    // receives an issued record. The read was needed for its effect on the element.
    RValue_MakeUndefined(&slot);
    IssueElementRef(*result, a.arr, index);
    return result;
}

void Array_SetEntry(RValue* array_value, int32_t index, const RValue* value) {
    RValue& a = Target(array_value);
    if (!ArrayOf(a)) {
        Runtime_Error("array_set :: argument 0 is not an array");
        return;
    }
    // Only a negative index is an error; one past the end grows the array.
    WriteAt(&a, value, nullptr, index, "array_set :: variable Index [%d] out of range [%d]");
}

void F_ArrayLength(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const RValue& a = Target(args);
    // For anything but an array the result is left as the caller set it.
    if (a.kind == kValueArray && a.arr) SetNumber(result, a.arr->Length());
}

void F_ArrayLength2D(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Starts at 0 and keeps it for a value that is not an array, an index out of range or a row
    // that is not an array; none of these raises an error.
    double length = 0;
    if (RefDynamicArrayOfRValue* array = ArrayOf(Target(args))) {
        const int64_t i = Arg_GetInt64(args, 1);
        if (i >= 0 && i < array->Length()) {
            const RValue* element = array->ElementAt(static_cast<int32_t>(i));
            if (IsArrayValue(*element) && element->arr) length = element->arr->Length();
        }
    }
    SetNumber(result, length);
}

// Gives the length of the outer array, that is the number of rows, and 0 when the call does not
// have exactly one argument.
void F_ArrayHeight2D(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const RefDynamicArrayOfRValue* array = argc == 1 ? ArrayOf(Target(args)) : nullptr;
    SetNumber(result, array ? array->Length() : 0);
}

void F_ArrayGet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue& a = Target(args);
    if (!IsArrayValue(a)) {
        Runtime_Error("array_get :: argument 0 is not an array %d(%08x)", a.kind, a.kind);
        return;
    }
    if (!a.arr) {
        Runtime_Error("array_get :: takes 2 arguments");
        return;
    }
    const int64_t index = Arg_GetInt64(args, 1);
    const bool by_reference = argc > 2 && Arg_GetBool(args, 2);
    // The test is made in 64 bits because the cast would wrap: index 4294967296 would otherwise
    // become 0 and read the first element.
    if (index < 0 || index >= a.arr->Length()) {
        Runtime_Error("array_get :: Index [%d] out of range [%d]", static_cast<int>(index), a.arr->Length());
        return;
    }
    if (by_reference) {
        // `a` is already resolved, and resolving an array value a second time simply returns it.
        Array_GetEntrySlow(&result, &a, static_cast<int32_t>(index), true);
        return;
    }
    g_ArrayError.error = 0;
    Array_GetElementRef(&result, &a, AsObject(self), static_cast<int32_t>(index), false, false);
}

void F_ArraySet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ArraySet(result, self, argc, args, "array_set", SetForm::kPlain);
}
void F_ArraySetPre(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ArraySet(result, self, argc, args, "array_set_pre", SetForm::kPre);
}
void F_ArraySetPost(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ArraySet(result, self, argc, args, "array_set_post", SetForm::kPost);
}

// A strict read: neither index may lie outside its array, and a row that is not an array is an
// error. Nothing is grown or converted, unlike in the 2D writes.
void F_ArrayGet2D(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const RValue& a = Target(args);
    if (argc != 3 || !ArrayOf(a)) {
        if (IsArrayValue(a))
            Runtime_Error("array_get_2D :: takes 3 arguments");
        else
            Runtime_Error("array_get_2D :: argument 0 is not an array");
        return;
    }
    const RefDynamicArrayOfRValue* array = a.arr;
    const int64_t i = Arg_GetInt64(args, 1);
    const int64_t j = Arg_GetInt64(args, 2);
    if (i < 0 || i >= array->Length()) {
        Runtime_Error("array_get_2d :: variable Index [%d] out of range [%d]", static_cast<int>(i),
                      array->Length());
        return;
    }
    const RValue* row = array->m_items + i;
    if (!IsArrayValue(*row) || !row->arr) {
        Runtime_Error("array_get_2D :: first referenced entry is not an array");
        return;
    }
    if (j < 0 || j >= row->arr->Length()) {
        Runtime_Error("array_get_2d :: variable Index [%d] out of range [%d]", static_cast<int>(j),
                      row->arr->Length());
        return;
    }
    CopyInto(result, row->arr->ElementAt(static_cast<int32_t>(j)));
}

void F_ArraySet2D(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ArraySet2D(result, self, argc, args, "array_set_2d", "array_set_2D", SetForm::kPlain);
}
void F_ArraySet2DPre(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ArraySet2D(result, self, argc, args, "array_set_2d_pre", "array_set_2D_pre", SetForm::kPre);
}
void F_ArraySet2DPost(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ArraySet2D(result, self, argc, args, "array_set_2d_post", "array_set_2D_post", SetForm::kPost);
}

void F_ArrayEquals(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 2) {
        Runtime_Error("array_equals :: takes 2 arguments");
        return;
    }
    const RValue& a = Target(args);
    if (!IsArrayValue(a)) {
        Runtime_Error("array_equals :: argument 0 is not an array");
        return;
    }
    // Only argument 0 is resolved through Target, so argument 1 has to be an array value itself.
    if (!IsArrayValue(args[1])) {
        Runtime_Error("array_equals :: argument 1 is not an array");
        return;
    }
    const bool equal = ElementsEqual(&a, &args[1]);
    RValue_Free(&result);
    // A boolean is stored as 1.0 or 0.0 in the real field and told apart by its kind.
    result.real = equal ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = kValueBool;
}

void F_ArrayCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int64_t n = argc > 0 ? Arg_GetInt64(args, 0) : 0;
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    array->IncRef();
    array->m_owner = CurrentArrayOwner;
    // The result takes over the one count added above before any sizing happens, so a size below
    // 1, one that is too large or a failed resize still returns a valid empty array.
    RValue_Free(&result);
    result.arr = array;
    result.flags = 0;
    result.kind = kValueArray;
    if (n < 1 || !FitsArray(n) || !array->Resize(n)) return;
    if (argc < 2) return;
    // Keeps the array rooted for the collector while its elements are being copied in.
    GCRootScope root(array);
    // The slots come fresh from Resize, so they are constructed over without being freed first.
    for (int64_t i = n - 1; i >= 0; --i)
        RValue_CopyConstruct(array->ElementAt(static_cast<int32_t>(i)), &args[1]);
}

void F_ArrayCopy(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc != 5) {
        Runtime_Error("array_copy :: takes 5 arguments");
        return;
    }
    RValue& dest = Target(args);
    if (!IsArrayValue(dest)) {
        Runtime_Error("array_copy :: argument 0 is not an array");
        return;
    }
    if (!IsArrayValue(args[2])) {
        Runtime_Error("array_copy :: argument 2 is not an array");
        return;
    }
    RefDynamicArrayOfRValue* source = args[2].arr;
    if (!dest.arr || !source) return;
    const int64_t dest_index = Arg_GetInt64(args, 1);
    const int64_t src_index = Arg_GetInt64(args, 3);
    const int64_t length = Arg_GetInt64(args, 4);
    if (length < 1) return;
    // Inside one array a block moved down is copied from its start, any other from its end, so an
    // overlap never reads an element already overwritten.
    const bool forward = dest.arr == source && dest_index < src_index;
    for (int64_t step = 0; step < length; ++step) {
        const int64_t k = forward ? step : length - 1 - step;
        const int64_t from = src_index + k;
        // Positions outside the source are skipped one by one, and the matching destination slots
        // keep their values.
        if (from < 0 || from >= source->Length()) continue;
        const int64_t to = dest_index + k;
        if (to < 0) continue;
        if (!FitsArray(to)) return;
        // A copy first: growing dest may move the block that holds the source element.
        RValue value;
        RValue_CopyConstruct(&value, source->ElementAt(static_cast<int32_t>(from)));
        Array_SetValue(&dest, &value, AsObject(self), static_cast<int32_t>(to));
        RValue_Free(&value);
    }
}

void F_ArrayResize(RValue&, CInstance*, CInstance*, int, RValue* args) {
    RefDynamicArrayOfRValue* array = RequireArray(args, "array_resize");
    if (!array) return;
    RefuseImmutableResize(array);
    const int64_t n = Arg_GetInt64(args, 1);
    if (n < 0) {
        Runtime_Error("array_resize :: size cannot be negative");
        return;
    }
    if (!FitsArray(n)) return;
    array->Resize(n);
}

void F_ArrayPush(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    RefDynamicArrayOfRValue* array = RequireArray(args, "array_push");
    if (!array || argc < 2) return;
    const int64_t length = array->Length();
    if (!FitsArray(length + argc - 1)) return;
    if (array->IsImmutable()) {
        Array_SetValue(&Target(args), &args[1], AsObject(self), static_cast<int32_t>(length));  // refuses
        return;
    }
    // Grown once; plain values are stored directly, counted ones through the setter's barrier.
    if (!array->Resize(length + argc - 1)) return;
    // With length 3 and two values, argc is 3 and the array grows to 5: args[2] goes to slot 4,
    // then args[1] to slot 3.
    for (int i = argc - 1; i >= 1; --i) {
        const int32_t at = static_cast<int32_t>(length + i - 1);
        if (IsPlainScalar(args[i]))
            *array->ElementAt(at) = args[i];
        else
            Array_SetValue(&Target(args), &args[i], AsObject(self), at);
    }
}

void F_ArrayPop(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RefDynamicArrayOfRValue* array = RequireArray(args, "array_pop");
    if (!array) return;
    RefuseImmutableResize(array);
    // Popping an empty array is no error and leaves the result as it was.
    if (array->Length() == 0) return;
    // The result gets its own counted copy before the shrink drops the slot.
    CopyInto(result, array->ElementAt(array->Length() - 1));
    array->Resize(array->Length() - 1);
}

void F_ArrayInsert(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
    // The index is examined before argument 0, so a negative index is reported first even when
    // argument 0 is not an array. A missing index means 0.
    const int64_t index = argc > 1 ? Arg_GetInt64(args, 1) : 0;
    if (index < 0) {
        Runtime_Error("array_insert :: base index cannot be negative");
        return;
    }
    RefDynamicArrayOfRValue* array = RequireArray(args, "array_insert");
    if (!array) return;
    RefuseImmutableResize(array);
    const int64_t count = argc - 2;
    if (count < 1) return;
    const int64_t length = array->Length();
    // Existing elements move only when the insert starts inside the array. With length 5, index 2
    // and two values, elements 2 to 4 move to 4 to 6 and slots 2 and 3 become free.
    if (index < length) {
        if (!FitsArray(length + count) || !array->Resize(length + count)) return;
        RValue* items = array->m_items;
        std::memmove(static_cast<void*>(items + index + count), items + index,
                     static_cast<size_t>(length - index) * sizeof(RValue));
        // The move leaves bitwise duplicates in the gap whose counts now belong to the moved
        // elements. Plain zeros replace them without a free, so the setter below does not release
        // values still in use.
        for (int64_t i = index; i < index + count; ++i) items[i] = RValue_Real(0);
    } else if (!FitsArray(index + count)) {
        return;
    }
    // Storing from the last value down makes the first store the highest index, so an insert past
    // the end reaches its final length at once: length 2, index 5 and two values give length 7.
    for (int64_t i = count - 1; i >= 0; --i)
        Array_SetValue(&Target(args), &args[2 + i], AsObject(self), static_cast<int32_t>(index + i));
}

void F_ArrayDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int64_t index = Arg_GetInt64(args, 1);
    const int64_t count = Arg_GetInt64(args, 2);
    if (index < 0) {
        Runtime_Error("array_delete :: base index cannot be negative");
        return;
    }
    if (count < 0) {
        Runtime_Error("array_delete :: count delete cannot be negative");
        return;
    }
    RefDynamicArrayOfRValue* array = RequireArray(args, "array_delete");
    if (!array) return;
    RefuseImmutableResize(array);
    const int64_t length = array->Length();
    // An index equal to the length is allowed and simply deletes nothing.
    if (index > length) {
        Runtime_Error("array_delete :: index is not within the array bounds");
        return;
    }
    // Cuts the count to what is there: length 6, index 4 and count 10 delete 2 elements.
    const int64_t n = std::min(count, length - index);
    if (n == 0) return;
    RValue* items = array->m_items;
    for (int64_t i = index; i < index + n; ++i) {
        // The removed values are released here, because the move below overwrites their slots
        // without freeing them.
        RValue_Free(items + i);
        RValue_MakeUndefined(items + i);
    }
    std::memmove(static_cast<void*>(items + index), items + index + n,
                 static_cast<size_t>(length - index - n) * sizeof(RValue));
    // The tail still holds bitwise duplicates of the moved elements. Zeros keep the shrink from
    // releasing those: with length 6, index 1 and count 2, elements 3 to 5 move to 1 to 3 and
    // slots 4 and 5 are zeroed.
    for (int64_t i = length - n; i < length; ++i) items[i] = RValue_Real(0);
    array->Resize(length - n);
}

void F_ArraySort(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
    RefDynamicArrayOfRValue* array = RequireArray(args, "array_sort");
    if (!array) return;
    RefuseImmutableResize(array);
    const int32_t length = array->Length();
    if (length < 2) return;
    // Counted copies: a script comparator may change the array while the sort runs.
    std::vector<RValue> snapshot(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) RValue_CopyConstruct(&snapshot[i], array->ElementAt(i));
    std::vector<int32_t> order(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) order[i] = i;
    const RValue& how = args[1];
    const uint32_t kind = how.Kind();
    // A number here names a function to call, not a direction, so passing 1 does not mean
    // ascending. Whatever is neither a number nor a callable struct is read as a boolean, true for
    // ascending.
    const bool user = kind == kValueNumber || kind == kValueInt32 || kind == kValueInt64 ||
                      (kind == kValueStruct && JS_IsCallable(&how));
    try {
        if (user) {
            MergeSortIndices(order, [&](int32_t a, int32_t b) {
                // The merge asks whether the later element belongs before the earlier one, so the
                // script function receives the later one first. A negative answer moves it
                // forward; zero keeps the order.
                RValue* pair[2] = {&snapshot[a], &snapshot[b]};
                RValue answer = RValue_Undefined();
                Method_Call(self, other, answer, 2, how, pair);
                const int64_t sign = RValue_ToInt64(&answer);
                RValue_Free(&answer);
                return static_cast<int32_t>(sign) < 0;
            });
        } else {
            const bool ascending = RValue_ToBool(&how);
            MergeSortIndices(order, [&](int32_t a, int32_t b) {
                const int c = RValue_Compare(&snapshot[a], &snapshot[b], false, MathEpsilon);
                return ascending ? c < 0 : c > 0;
            });
        }
    } catch (...) {
        // A comparator that throws must not leak the counted copies. The array has not been
        // written by the sort at this point.
        for (RValue& v : snapshot) RValue_Free(&v);
        throw;
    }
    // If the comparator changed the length, the sorted order is dropped and the array stays as the
    // comparator left it.
    if (array->Length() == length)
        for (int32_t i = 0; i < length; ++i) *array->ElementAt(i) = snapshot[order[i]];
    for (RValue& v : snapshot) RValue_Free(&v);
}

// The value stays in force for later calls: array_create stamps it on new arrays, and the 2D
// writes replace it only while fetching the row.
void F_ArraySetOwner(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CurrentArrayOwner = Arg_GetInt64(args, 0);
}
