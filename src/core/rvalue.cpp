/*
 * Implements storage for dynamic values: reference-counted string records, and the copy, release
 * and assign steps that value kinds holding references need. The inline code in the header tests
 * the kind word and comes here for values with something to count, report or release; plain
 * payloads mostly stay inline. A string record starts with one reference, gains one per copied
 * value and is freed when the last is dropped, while arrays are only counted and structs only
 * reported, since the collector reclaims both. String setters release the old content before
 * storing a new record. Callers must therefore supply a value whose kind word is already valid,
 * except to RValue_InitString, which overwrites without releasing.
 */
#include "core/rvalue.h"

#include <atomic>
#include <cstring>

#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/object_base.h"
#include "core/ref_array.h"

int64_t CurrentArrayOwner = 0;

void RefString::Init(const char* text) {
    Init(text, text ? std::strlen(text) : 0);
}

void RefString::Init(const char* text, size_t length) {
    // Setting the empty state first means each early return leaves a usable record: null text,
    // length 0 and one reference to release.
    m_text = nullptr;
    m_refCount = 1;
    m_length = 0;
    if (!text) return;
    // The length field is 32 bits: a longer text would be stored with a wrapped length.
    if (length > static_cast<size_t>(INT32_MAX)) {
        MemoryManager_ReportFailure(length + 1);
        return;
    }
    MemoryManager_PushContext("string copy");
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    // The label is popped before the null test, so a failed allocation leaves the context stack
    // balanced as well.
    MemoryManager_PopContext();
    if (!copy) return;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    m_text = copy;
    m_length = static_cast<int32_t>(length);
}

namespace {

// A record made by NewJoined keeps its text right after itself, in its own block; no text in a
// block of its own can start there, so the address tells a release which kind it frees.
constexpr size_t kOwnBlockTextOffset = sizeof(RefString);

const char* OwnBlockText(const RefString* record) {
    return reinterpret_cast<const char*>(record) + kOwnBlockTextOffset;
}

}  // namespace

RefString* RefString::NewJoined(const char* a, size_t a_length, const char* b, size_t b_length) {
    // The second test subtracts instead of adding, so it cannot wrap, and the first test keeps the
    // subtraction from going below zero. With a_length at INT32_MAX, only an empty second text
    // passes.
    if (a_length > static_cast<size_t>(INT32_MAX) || b_length > static_cast<size_t>(INT32_MAX) - a_length) {
        MemoryManager_ReportFailure(a_length + b_length + 1);
        return nullptr;
    }
    const size_t length = a_length + b_length;
    MemoryManager_PushContext("string copy");
    auto* block =
        static_cast<char*>(MemoryManager::Alloc(kOwnBlockTextOffset + length + 1, __FILE__, __LINE__, false));
    MemoryManager_PopContext();
    if (!block) return nullptr;
    // For "ab" and "cde" the block is 16 + 5 + 1 = 22 bytes: the text starts at offset 16 and its
    // terminator sits at offset 21.
    char* text = block + kOwnBlockTextOffset;
    if (a_length) std::memcpy(text, a, a_length);
    if (b_length) std::memcpy(text + a_length, b, b_length);
    text[length] = '\0';
    auto* record = reinterpret_cast<RefString*>(block);
    record->m_text = text;
    record->m_refCount = 1;
    record->m_length = static_cast<int32_t>(length);
    return record;
}

void RefString::Release(RefString* record) {
    // Counts change atomically, so only the release that takes the count to zero needs the lock.
    if (std::atomic_ref<int32_t>(record->m_refCount).fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    RefStringLock_Acquire();
    // A joined text lies inside the record's block, so it goes with the record below; freeing it
    // here would pass the manager an address it never handed out. The comparison needs m_text, so
    // it comes before the field is cleared.
    if (record->m_text != OwnBlockText(record)) MemoryManager::Free(const_cast<char*>(record->m_text));
    record->m_text = nullptr;
    record->m_length = 0;
    MemoryManager::Free(record);
    RefStringLock_Release();
}

void RValue_CopyPayload(RValue* destination, const RValue* source) {
    switch (source->Kind()) {
        case kValueString:
            destination->str = source->str;
            // A string value may hold a null record after a failed allocation; the copy then stays
            // a string with a null record.
            if (source->str) RefString::AddRef(source->str);
            break;
        case kValueArray:
            destination->arr = source->arr;
            if (RefDynamicArrayOfRValue* array = source->arr) {
                array->IncRef();
                array->SetOwnerIfNone();
                GC_WriteBarrier(GCRoot_Top(), array);
            }
            break;
        case kValueStruct:
            destination->obj = source->obj;
            if (source->obj) GC_WriteBarrier(GCRoot_Top(), source->obj);
            break;
        default:
            destination->v64 = source->v64;
            break;
    }
}

void RValue_FreeSlow(RValue* value) {
    switch (value->Kind()) {
        case kValueString:
            if (value->str) RefString::Release(value->str);
            // Clearing the payload makes a second release of the same string value do nothing. The
            // array case keeps its pointer, so a caller must overwrite a released array value
            // before it can be released again.
            value->v64 = 0;
            break;
        case kValueArray:
            if (RefDynamicArrayOfRValue* array = value->arr) {
                array->DecRef();
                // The array is still used after its count drops, which relies on DecRef leaving
                // the memory to the collector even at zero.
                array->SetOwnerIfNone();
            }
            break;
        case kValuePtr:
            if ((value->flags & kValueFlagOwnsObject) && value->ptr) {
                delete static_cast<RValueOwnedObject*>(value->ptr);
                value->ptr = nullptr;  // a second release finds nothing to destroy
            }
            break;
        default:
            break;
    }
}

void RValue_AssignSlow(RValue* destination, const RValue* source) {
    // This plain copy takes no reference. It lets the steps below work from the original bits even
    // if releasing the destination changes the storage the source lives in.
    const RValue snapshot = *source;
    // Holding a reference across the release keeps an array whose only reference the destination
    // held from reaching a count of zero in between.
    RefDynamicArrayOfRValue* held = snapshot.Kind() == kValueArray ? snapshot.arr : nullptr;
    if (held) held->IncRef();
    if (RValue_IsManaged(destination->kind)) RValue_Free(destination);
    if (held) held->DecRef();
    destination->flags = snapshot.flags;
    destination->kind = snapshot.kind;
    if (RValue_IsManaged(snapshot.kind)) {
        RValue_CopyPayload(destination, &snapshot);
    } else {
        destination->v64 = snapshot.v64;
    }
}

void RValue_InitString(RValue* value, const char* text) {
    RefString* record =
        static_cast<RefString*>(MemoryManager::Alloc(sizeof(RefString), __FILE__, __LINE__, false));
    if (record) record->Init(text);
    // If the allocation failed, the value is still of string kind with a null record, which
    // RValue_StringText reads as "". The flags are not written here, so the caller sets them.
    value->str = record;
    value->kind = kValueString;
}

void RValue_AssignString(RValue* value, const char* text) {
    // The release comes before the copy, so the text must not point into this value's own string
    // unless another reference keeps that record alive.
    RValue_Free(value);
    value->flags = 0;
    RValue_InitString(value, text);
}

void RValue_AssignString(RValue* value, const char* text, size_t length) {
    RValue_Free(value);
    value->flags = 0;
    RefString* record =
        static_cast<RefString*>(MemoryManager::Alloc(sizeof(RefString), __FILE__, __LINE__, false));
    if (record) record->Init(text, length);
    value->str = record;
    value->kind = kValueString;
}

void RValue_SetStringShared(RValue* value, RefString* record) {
    RValue_Free(value);
    // The reference is added after the release, so the caller must hold its own reference if the
    // value may already share this record.
    if (record) RefString::AddRef(record);
    value->str = record;
    value->kind = kValueString;
}

// The pointer is borrowed from the record and lasts only while some reference to that record
// remains.
const char* RValue_StringText(const RValue* value) {
    if (value->Kind() != kValueString || !value->str || !value->str->m_text) return "";
    return value->str->m_text;
}

const char* RValue_KindName(const RValue* value) {
    switch (value->Kind()) {
        case kValueNumber:
            return "number";
        case kValueString:
            return "string";
        case kValueArray:
            return "array";
        case kValuePtr:
            return "ptr";
        case kValueVec3:
            return "vec3";
        case kValueUndefined:
            return "undefined";
        case kValueStruct:
            // A null object pointer is reported as "struct", because the kind field can only be
            // read from a real object.
            return value->obj && value->obj->m_kind == kObjectMethod ? "method" : "struct";
        case kValueInt32:
            return "int32";
        case kValueVec4:
            return "vec4";
        case kValueVec44:
            return "vec44";
        case kValueInt64:
            return "int64";
        case kValueAccessor:
            return "accessor";
        case kValueNull:
            return "null";
        case kValueBool:
            return "bool";
        case kValueIterator:
            return "iterator";
        case kValueUnset:
            return "unset";
        default:
            return "unknown";
    }
}

char* String_Concat(const char* a, const char* b) {
    // A single null input still yields a fresh block, so the caller owns a non-null result in
    // every case.
    if (!a) return String_Duplicate(b);
    if (!b) return String_Duplicate(a);
    const size_t la = std::strlen(a);
    const size_t lb = std::strlen(b);
    char* text = static_cast<char*>(MemoryManager::Alloc(la + lb + 1, __FILE__, __LINE__, false));
    if (!text) return nullptr;
    std::memcpy(text, a, la);
    // Copying lb + 1 bytes brings the terminator over from the second text.
    std::memcpy(text + la, b, lb + 1);
    return text;
}

char* String_Duplicate(const char* text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    MemoryManager_PushContext("string copy");
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    MemoryManager_PopContext();
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}

int StrNLen(const char* text, int n) {
    if (n <= 0) return 0;
    // The search stops at n bytes, so the text needs no terminator within that range: "abc" gives
    // 2 for n = 2 and 3 for n = 10.
    const void* end = std::memchr(text, '\0', static_cast<size_t>(n));
    return end ? static_cast<int>(static_cast<const char*>(end) - text) : n;
}
