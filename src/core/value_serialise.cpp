/*
 * Writes dynamic values into a byte buffer, reads them back, and builds the saved section of the
 * global variables from both. Serialise and Deserialise recurse into arrays and must agree field
 * by field, so a change to the layout of one needs the same change in the other. Loading goes in
 * two stages: Variable_ReadGlobals fills a SavedGlobals without touching the global object, then
 * Variable_ApplyGlobals moves the values into its slots. References to strings and arrays travel
 * with the values, and those not moved are released by SavedGlobals.
 */
#include "core/value_serialise.h"

#include <cstdio>
#include <cstring>

#include "core/buffer.h"
#include "core/gc_roots.h"
#include "core/object_base.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/variable_names.h"

namespace {

// Deeper nesting than this is taken for a damaged save rather than followed down the stack.
constexpr int kMaxArrayDepth = 256;
// The fewest bytes one serialised value takes: its kind.
constexpr int64_t kMinValueBytes = 4;

// Runs on over all buffers without a reset, so only the difference between two readings tells
// anything. Values inside arrays count too, and so do those whose write failed.
uint64_t g_unrestorableWritten = 0;

// Subtracts in 64 bits and turns a position past the end into 0: size 100 with position 104 gives
// 0, not -4, which a later cast to size_t would make huge.
int64_t BytesLeft(const IBuffer* buffer) {
    const int64_t left = int64_t{buffer->size} - buffer->position;
    return left > 0 ? left : 0;
}

// Returns false in every case so that a reader can leave with it in one statement. The innermost
// reason survives, because the outer levels of Deserialise pass the false on without calling this
// again.
bool Fail(std::string* error, const char* what, int64_t offset) {
    if (error) {
        char text[160];
        std::snprintf(text, sizeof text, "%s at offset 0x%llx", what,
                      static_cast<unsigned long long>(offset));
        *error = text;
    }
    return false;
}

// The value travels as a double, which holds every 32-bit integer exactly; 64-bit integers need
// PutBits.
bool Put(IBuffer* buffer, int32_t type, double value) {
    return buffer->Write(type, RValue_Real(value)) == 0;
}

// The raw 64 bits, not a number's conversion of them.
bool PutBits(IBuffer* buffer, int64_t bits) {
    RValue value;
    value.v64 = bits;
    value.flags = 0;
    // Marked as a 64-bit integer because a double is exact only up to 2^53: 2^53 + 1 would be
    // saved as 2^53.
    value.kind = kValueInt64;
    return buffer->Write(kBufferU64, value) == 0;
}

// `out` holds nothing to release: it is only ever a scratch of these reads.
bool Take(IBuffer* buffer, int32_t type, RValue* out) {
    out->v64 = 0;
    out->flags = 0;
    out->kind = kValueNumber;
    return buffer->Read(type, out) == 0;
}

bool Serialise(const RValue* value, IBuffer* buffer) {
    const uint32_t kind = value->Kind();
    // Each later step makes its write first and only then joins `ok`, so one failure makes the
    // result false but does not stop the remaining writes.
    bool ok = Put(buffer, kBufferU32, kind);
    switch (kind) {
        case kValueNumber:
        case kValueBool:
            return Put(buffer, kBufferF64, value->real) && ok;
        case kValueString: {
            const char* text = value->str ? value->str->m_text : nullptr;
            return buffer->WriteString(text) == 0 && ok;
        }
        case kValueArray: {
            RefDynamicArrayOfRValue* array = value->arr;
            // A null array is written with length 0 and therefore reads back as an empty array.
            // Two numbers in an array take 4 + 4 + 2 * (4 + 8) = 32 bytes when the buffer adds no
            // padding.
            const int32_t length = array ? array->Length() : 0;
            ok = Put(buffer, kBufferS32, length) && ok;
            for (int32_t i = 0; i < length; ++i) ok = Serialise(array->ElementAt(i), buffer) && ok;
            return ok;
        }
        case kValuePtr:
            ++g_unrestorableWritten;
            return PutBits(buffer, value->v64) && ok;
        case kValueInt64:
            return PutBits(buffer, value->v64) && ok;
        case kValueInt32:
            return Put(buffer, kBufferS32, value->v32) && ok;
        // Nothing follows the kind, and the reader's default case relies on that: it takes no
        // payload either.
        case kValueStruct:
            ++g_unrestorableWritten;
            return ok;
        default:
            return ok;
    }
}

bool Deserialise(RValue* value, IBuffer* buffer, std::string* error, int depth) {
    const uint32_t flags = value->flags;
    RValue_MakeUndefined(value);
    value->flags = flags;
    // Failures in the kind, a number, a text or an integer report this offset, the start of the
    // value, even when the payload was the part cut short.
    const int64_t at = buffer->position;
    RValue read;
    if (BytesLeft(buffer) < kMinValueBytes || !Take(buffer, kBufferS32, &read))
        return Fail(error, "value cut short", at);
    const auto kind = static_cast<uint32_t>(read.v32);
    // An unset variable is saved as its kind alone and reads back unset.
    if (kind == kValueUnset) {
        value->kind = kValueUnset;
        return true;
    }
    if (kind > kValueBool) return Fail(error, "unknown value kind", at);
    // The kind goes in with its payload, so a failed read leaves undefined (or the array made so
    // far) behind.
    switch (kind) {
        case kValueNumber:
        case kValueBool:
            if (!Take(buffer, kBufferF64, &read)) return Fail(error, "number cut short", at);
            value->real = read.real;
            value->kind = kind;
            return true;
        case kValueString: {
            const int64_t left = BytesLeft(buffer);
            // The terminator has to lie within the bytes left before the string read begins; an
            // empty rest is refused first, so memchr is not asked to search it.
            if (left == 0 || !std::memchr(buffer->data + buffer->position, 0, static_cast<size_t>(left)))
                return Fail(error, "text without terminator", at);
            if (!Take(buffer, kBufferString, &read) || read.Kind() != kValueString)
                return Fail(error, "text cut short", at);
            value->str = read.str;  // the reference the read took moves over
            value->kind = kind;
            return true;
        }
        case kValueArray: {
            // The outermost array has depth 0, so 256 nested arrays load and the 257th is refused,
            // even if it is empty.
            if (depth >= kMaxArrayDepth) return Fail(error, "arrays nested too deeply", at);
            const int64_t length_at = buffer->position;
            if (!Take(buffer, kBufferS32, &read)) return Fail(error, "array length cut short", length_at);
            const int32_t length = read.v32;
            // Checked before Resize so that a damaged length cannot ask for a huge block: with 40
            // bytes left, 10 elements may follow and a length of 11 is refused.
            if (length < 0 || length > BytesLeft(buffer) / kMinValueBytes)
                return Fail(error, "array length exceeds the data left", length_at);
            RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
            // The array belongs to `value` before its elements are read, so after a failure
            // halfway the caller still releases it together with the elements read so far.
            value->arr = array;
            value->kind = kind;
            if (!array->Resize(length)) return Fail(error, "array too large", length_at);
            for (int32_t i = 0; i < length; ++i) {
                RValue* element = array->ElementAt(i);
                if (!Deserialise(element, buffer, error, depth + 1)) return false;
                // Tells the collector that `array` now refers to the nested array. Other kinds
                // need no barrier here, since a struct comes back without its object.
                if (element->Kind() == kValueArray) GC_WriteBarrier(array, element->arr);
            }
            return true;
        }
        case kValuePtr:
        case kValueInt64:
            if (!Take(buffer, kBufferU64, &read)) return Fail(error, "integer cut short", at);
            value->v64 = read.v64;
            value->kind = kind;
            return true;
        case kValueInt32:
            if (!Take(buffer, kBufferS32, &read)) return Fail(error, "integer cut short", at);
            value->v32 = read.v32;
            value->kind = kind;
            return true;
        default:
            // Structs and methods come back as a struct kind without object.
            value->kind = kind;
            return true;
    }
}

int32_t GlobalCount() {
    return Variable_GlobalNames().count;
}

// Saving passes `create` as false, so a missing slot stays missing; applying passes true to get
// one allocated. Null comes back when there is no global object.
RValue* GlobalSlot(int32_t k, bool create) {
    HbObjectBase* global = g_pGlobalObject;
    if (!global) return nullptr;
    if (global->m_slots && k < global->m_slotCount) return &global->m_slots[k];
    return create ? global->FindOrAllocSlot(k) : global->FindSlot(k);
}

}  // namespace

bool RValue_Serialise(const RValue* value, IBuffer* buffer) {
    if (!value || !buffer) return false;
    return Serialise(value, buffer);
}

bool RValue_Deserialise(RValue* value, IBuffer* buffer, std::string* error) {
    if (!value || !buffer) return false;
    return Deserialise(value, buffer, error, 0);
}

uint64_t RValue_UnrestorableWritten() {
    return g_unrestorableWritten;
}

SavedGlobals::~SavedGlobals() {
    // The vector does not release what its values refer to, so it is done here. Values already
    // applied have been made undefined and no longer hold a reference.
    for (RValue& value : values) RValue_Free(&value);
}

bool Variable_SaveGlobals(IBuffer* buffer) {
    if (!buffer) return false;
    const int32_t count = GlobalCount();
    bool ok = Put(buffer, kBufferS32, count);
    const RValue unset = RValue_Unset();
    for (int32_t k = 0; k < count; ++k) {
        const RValue* slot = GlobalSlot(k, false);
        // A missing slot is written as unset, so exactly one value stands for each k and the
        // reader can match values to slots by position alone.
        ok = RValue_Serialise(slot ? slot : &unset, buffer) && ok;
    }
    // Flag k belongs to the variable id kFirstUserVariableId + k and is written as a whole 32-bit
    // 0 or 1, the four bytes per flag that Variable_ReadGlobals counts with.
    const int32_t flags = Variable_GlobalFlagsLength();
    ok = Put(buffer, kBufferS32, flags) && ok;
    for (int32_t k = 0; k < flags; ++k)
        ok = Put(buffer, kBufferS32, Variable_IsGlobalVar(kFirstUserVariableId + k) ? 1 : 0) && ok;
    return ok;
}

GlobalsRead Variable_ReadGlobals(IBuffer* buffer, SavedGlobals* out, std::string* error) {
    if (!buffer || !out) return GlobalsRead::kDamaged;
    RValue read;
    int64_t at = buffer->position;
    if (!Take(buffer, kBufferS32, &read)) {
        Fail(error, "global count cut short", at);
        return GlobalsRead::kDamaged;
    }
    const int32_t count = read.v32;
    // Leaves `error` untouched: the data may be intact and merely belong to another set of
    // globals. Passing this test also rules out a negative count.
    if (count != GlobalCount()) return GlobalsRead::kCountChanged;
    if (count > BytesLeft(buffer) / kMinValueBytes) {
        Fail(error, "global count exceeds the data left", at);
        return GlobalsRead::kDamaged;
    }
    out->values.reserve(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        // The entry goes into the vector before it is read, so that a value that fails halfway is
        // released with the others by SavedGlobals.
        out->values.push_back(RValue_Undefined());
        if (!RValue_Deserialise(&out->values.back(), buffer, error)) return GlobalsRead::kDamaged;
    }
    at = buffer->position;
    if (!Take(buffer, kBufferS32, &read)) {
        Fail(error, "global flag count cut short", at);
        return GlobalsRead::kDamaged;
    }
    const int32_t flags = read.v32;
    // Bounds the resize below: 10 bytes left allow 2 flags, and 3 are refused. Zero flags pass and
    // leave the vector empty.
    if (flags < 0 || flags > BytesLeft(buffer) / 4) {
        Fail(error, "global flag count exceeds the data left", at);
        return GlobalsRead::kDamaged;
    }
    out->flags.resize(static_cast<size_t>(flags));
    for (int32_t k = 0; k < flags; ++k) {
        if (!Take(buffer, kBufferS32, &read)) {
            Fail(error, "global flags cut short", buffer->position);
            return GlobalsRead::kDamaged;
        }
        out->flags[static_cast<size_t>(k)] = read.v32 != 0 ? 1 : 0;
    }
    return GlobalsRead::kOk;
}

void Variable_ApplyGlobals(SavedGlobals* saved) {
    if (!saved) return;
    for (size_t k = 0; k < saved->values.size(); ++k) {
        RValue& value = saved->values[k];
        RValue* slot = GlobalSlot(static_cast<int32_t>(k), true);
        // A value without a slot stays in `saved`, whose destructor releases it.
        if (!slot) continue;
        // The slot keeps its property flags; the value's reference moves into it.
        const uint32_t flags = slot->flags;
        RValue_Free(slot);
        // Copies the raw payload bits, so the reference changes hands without being counted again.
        // Making `value` undefined afterwards is what prevents a second release.
        slot->v64 = value.v64;
        slot->kind = value.kind;
        slot->flags = flags;
        RValue_MakeUndefined(&value);
        if (slot->Kind() == kValueArray) GC_WriteBarrier(g_pGlobalObject, slot->arr);
    }
    Variable_ReplaceGlobalFlags(saved->flags.data(), static_cast<int32_t>(saved->flags.size()));
}

bool Variable_LoadGlobals(IBuffer* buffer) {
    SavedGlobals saved;
    const GlobalsRead result = Variable_ReadGlobals(buffer, &saved, nullptr);
    if (result == GlobalsRead::kCountChanged) {
        Runtime_ErrorText("Save game format has changed");
        return false;
    }
    if (result != GlobalsRead::kOk) return false;
    // Reached only after the whole section was read, so a section damaged near its end leaves the
    // globals as they were.
    Variable_ApplyGlobals(&saved);
    return true;
}
