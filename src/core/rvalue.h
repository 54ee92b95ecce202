// The dynamic value of the runtime: 16 plain bytes (payload, flags, kind word) copied, assigned and
// released by explicit calls. Strings are reference-counted records; arrays and structs belong to
// the collector, so copies only report them to the write barrier (and count array references,
// which decide copy-on-write).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

class HbObjectBase;
class RefDynamicArrayOfRValue;

// The low 24 bits of the kind word.
enum RValueKind : uint32_t {
    kValueNumber = 0,
    kValueString = 1,
    kValueArray = 2,
    kValuePtr = 3,
    kValueVec3 = 4,
    kValueUndefined = 5,
    kValueStruct = 6,  // struct or method
    kValueInt32 = 7,
    kValueVec4 = 8,
    kValueVec44 = 9,
    kValueInt64 = 10,
    kValueAccessor = 11,
    kValueNull = 12,
    kValueBool = 13,
    kValueIterator = 14,
    kValueUnset = 0xFFFFFF,
};

constexpr uint32_t kValueKindMask = 0xFFFFFF;
// Bit (kind word mod 32) set for the kinds that do anything on copy and release: string, array,
// struct.
constexpr uint32_t kValueManagedMask = 0x46;
// Flag of a ptr value that owns the object it points to.
constexpr uint32_t kValueFlagOwnsObject = 8;

// The record shared by every copy of one string value. Its text never changes after creation.
struct RefString {
    const char* m_text;
    int32_t m_refCount;
    int32_t m_length;  // bytes of the text at creation

    // One more reference; counts change atomically because the collector thread releases too.
    static void AddRef(RefString* record) {
        std::atomic_ref<int32_t>(record->m_refCount).fetch_add(1, std::memory_order_relaxed);
    }
    // Fills a new record with a copy of the text and one reference; a null text gives a null text
    // of length 0. A text too long for the length field (2^31 bytes or more) is refused through
    // the allocation-failure report and the record holds the null text.
    void Init(const char* text);
    // As Init, for the first `length` bytes of the text.
    void Init(const char* text, size_t length);
    // A new record with one reference holding the two texts joined, its text in the record's own
    // block: one allocation instead of two, freed whole by Release. Null when the block cannot be
    // had, or (reported as Init reports it) when the text is too long for the length field.
    static RefString* NewJoined(const char* a, size_t a_length, const char* b, size_t b_length);
    // Drops one reference under the string-record lock; the last frees the text and the record.
    static void Release(RefString* record);
};

// Anything a ptr value may own: releasing a value with kValueFlagOwnsObject deletes it.
class RValueOwnedObject {
public:
    virtual ~RValueOwnedObject() = default;
};

struct RValue {
    union {
        double real;
        int32_t v32;
        int64_t v64;
        void* ptr;
        RefString* str;
        RefDynamicArrayOfRValue* arr;
        HbObjectBase* obj;
    };
    uint32_t flags;
    uint32_t kind;

    // Trivial: building a value runs nothing, and a C++ copy is a plain 16-byte copy that takes no
    // reference (RValue_CopyConstruct does).
    RValue() = default;
    RValue(const RValue&) = default;

    uint32_t Kind() const { return kind & kValueKindMask; }

    // Releases the old content, then copies the source; a value assigned to itself is left alone.
    inline RValue& operator=(const RValue& other);

    // The operators of compiled code (value_operators.h): the left operand is changed in place;
    // the type rules and error texts are the script language's.
    inline RValue& operator+=(const RValue& right);
    inline RValue& operator-=(const RValue& right);
    inline RValue& operator*=(const RValue& right);
    inline RValue& operator/=(const RValue& right);
    RValue operator*(double right) const;
    RValue operator*(int right) const;
    RValue operator-(int right) const;
    inline bool operator<(int right) const;
    inline bool operator<=(int right) const;
    inline bool operator>=(int right) const;
    inline bool operator>(int right) const;
    inline bool operator==(int right) const;
    // The address of element `index` of the array the value holds; null after an error.
    RValue* operator[](int index) const;
};

static_assert(sizeof(RValue) == 16);
static_assert(std::is_standard_layout_v<RValue> && std::is_trivially_default_constructible_v<RValue> &&
              std::is_trivially_copy_constructible_v<RValue> && std::is_trivially_destructible_v<RValue> &&
              !std::is_polymorphic_v<RValue>);
static_assert(offsetof(RValue, v64) == 0 && offsetof(RValue, flags) == 8 && offsetof(RValue, kind) == 12);
static_assert(sizeof(RefString) == 16);

// The scope that is running script code; arrays record it as their owner (copy-on-write compares
// against it). Compiled functions store their self here on entry and do not restore it.
extern int64_t CurrentArrayOwner;

inline bool RValue_IsManaged(uint32_t kind_word) {
    return (kValueManagedMask >> (kind_word & 31)) & 1;
}

// The bookkeeping of a copy of a string, array or struct (the destination's flags and kind word are
// already in place).
void RValue_CopyPayload(RValue* destination, const RValue* source);
// Release of string, array, struct and ptr values.
void RValue_FreeSlow(RValue* value);

inline void RValue_CopyConstruct(RValue* destination, const RValue* source) {
    destination->v64 = 0;
    destination->flags = source->flags;
    destination->kind = source->kind;
    if (RValue_IsManaged(source->kind)) {
        RValue_CopyPayload(destination, source);
    } else {
        destination->v64 = source->v64;
    }
}

// Releases what the value holds; the kind word stays. Only string, array, struct and owning ptr
// values have anything to release: one mask test (those kinds plus ptr) settles the rest.
inline void RValue_Free(RValue* value) {
    if (((kValueManagedMask | (1u << kValuePtr)) >> (value->kind & 31)) & 1) RValue_FreeSlow(value);
}

void RValue_AssignSlow(RValue* destination, const RValue* source);

inline RValue& RValue::operator=(const RValue& other) {
    if (this == &other) return *this;
    if (!RValue_IsManaged(kind) && !RValue_IsManaged(other.kind)) {
        v64 = other.v64;
        flags = other.flags;
        kind = other.kind;
    } else {
        RValue_AssignSlow(this, &other);
    }
    return *this;
}

// The payload of a number, bool, int32 or int64 value as a double.
inline double RValue_NumericPayload(const RValue* value) {
    switch (value->Kind()) {
        case kValueInt32:
            return value->v32;
        case kValueInt64:
            return static_cast<double>(value->v64);
        default:
            return value->real;
    }
}

inline RValue RValue_Undefined() {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = kValueUndefined;
    return v;
}

// Overwrites the value with undefined without releasing anything (for values already released).
inline void RValue_MakeUndefined(RValue* value) {
    value->v64 = 0;
    value->flags = 0;
    value->kind = kValueUndefined;
}

inline RValue RValue_Unset() {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = kValueUnset;
    return v;
}

inline RValue RValue_Real(double real) {
    RValue v;
    v.real = real;
    v.flags = 0;
    v.kind = kValueNumber;
    return v;
}

// value := string kind with a new record for the text; nothing is released first.
void RValue_InitString(RValue* value, const char* text);
// Releases the old content, then value := string kind, flags 0, with a new record for the text.
void RValue_AssignString(RValue* value, const char* text);
// As RValue_AssignString, for the first `length` bytes of the text.
void RValue_AssignString(RValue* value, const char* text, size_t length);
// Releases the old content, then value := string kind sharing the record (one more reference).
void RValue_SetStringShared(RValue* value, RefString* record);
// The text of a string value: "" for a released value or a null record or text.
const char* RValue_StringText(const RValue* value);

// The kind's name as messages print it ("method" for a struct value holding a method object).
const char* RValue_KindName(const RValue* value);

// a followed by b in a new block; a copy of the other when one is null; null when both are.
char* String_Concat(const char* a, const char* b);
// A copy through the memory manager (label "string copy"); null stays null.
char* String_Duplicate(const char* text);
// Length of the text looking at most n bytes.
int StrNLen(const char* text, int n);
