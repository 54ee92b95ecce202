/*
 * Converts runtime values to C++ numbers, booleans, pointers and hashes, and parses the strings
 * those conversions meet. Each RValue_To function switches on the value's kind; strings go to a
 * parser, and for the numeric targets structs are first turned into a number value and converted
 * again. Unsuitable kinds mostly raise Runtime_Error and then yield zero, false or null, so
 * callers get a usable result if that call returns. The last three functions pass allocation on to
 * MemoryManager.
 */
#include "core/conversions.h"

#include <strings.h>

#include <cstdlib>

#include "core/crc32.h"
#include "core/js_conversions.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"

namespace {

// A string value's text; null for a null record or text, which convert to 0 without a message.
const char* TextOf(const RValue* value) {
    return value->str ? value->str->m_text : nullptr;
}

// The struct as a number value (undefined when the conversion gives nothing usable).
RValue StructAsNumber(const RValue* value, bool int64_allowed) {
    // Starts as undefined so that callers can recognise a conversion that produced nothing; they
    // then return 0 without a message.
    RValue number = RValue_Undefined();
    JS_ToNumber(&number, value, int64_allowed);
    return number;
}

}  // namespace

double RValue_ToReal(const RValue* value) {
    switch (value->Kind()) {
        case kValueNumber:
        case kValueBool:
            // Booleans keep their value in the real field, so they share the number case here and
            // in the conversions below.
            return value->real;
        case kValueString: {
            const char* text = TextOf(value);
            if (!text) return 0.0;
            double number = 0.0;
            if (!String_ParseReal(text, &number)) {
                Runtime_Error("unable to convert string \"%s\" to number", text);
                return 0.0;
            }
            return number;
        }
        case kValueInt32:
            return value->v32;
        case kValueInt64:
            // A double holds 53 significant bits, so larger integers may be rounded:
            // 9007199254740993 becomes 9007199254740992.
            return static_cast<double>(value->v64);
        case kValueStruct: {
            RValue number = StructAsNumber(value, false);
            if (number.Kind() == kValueUndefined) return 0.0;
            // The second call handles whichever numeric kind came back.
            return RValue_ToReal(&number);
        }
        case kValueUnset:
            Runtime_Error("REAL argument is unset");
            return 0.0;
        // Undefined, arrays and raw pointers all end here, reported by kind name.
        default:
            Runtime_Error("REAL argument incorrect type %s", RValue_KindName(value));
            return 0.0;
    }
}

int32_t RValue_ToInt32(const RValue* value) {
    switch (value->Kind()) {
        case kValueNumber:
        case kValueBool:
            return Real_ToInt32(value->real);
        case kValueString: {
            const char* text = TextOf(value);
            if (!text) return 0;
            int32_t number = 0;
            if (!String_ParseInt32(text, &number)) {
                Runtime_Error("unable to convert string \"%s\" to integer", text);
                return 0;
            }
            return number;
        }
        case kValueInt32:
            return value->v32;
        case kValueInt64:
        case kValuePtr:
            // Keeps the low 32 bits instead of clamping: 0x100000005 becomes 5 and 0xFFFFFFFF
            // becomes -1.
            return static_cast<int32_t>(static_cast<uint32_t>(value->v64));
        case kValueStruct: {
            RValue number = StructAsNumber(value, false);
            if (number.Kind() == kValueUndefined) return 0;
            return RValue_ToInt32(&number);
        }
        case kValueUndefined:
            Runtime_Error("I32 argument is undefined");
            return 0;
        case kValueUnset:
            Runtime_Error("I32 argument is unset");
            return 0;
        case kValueArray:
            Runtime_Error("I32 argument is array");
            return 0;
        default:
            Runtime_Error("I32 argument incorrect type %d", static_cast<int>(value->Kind()));
            return 0;
    }
}

int64_t RValue_ToInt64(const RValue* value) {
    switch (value->Kind()) {
        case kValueNumber:
        case kValueBool:
            return Real_ToInt64(value->real);
        case kValueString: {
            const char* text = TextOf(value);
            if (!text) return 0;
            bool failed = false;
            // The parser reports bad text itself because report is true, so no second message is
            // raised here.
            const int64_t number = String_ParseInt64(text, &failed, true);
            return failed ? 0 : number;
        }
        case kValueInt32:
            return value->v32;
        case kValueInt64:
        case kValuePtr:
            return value->v64;
        case kValueStruct: {
            // Unlike the real and 32-bit conversions, this one passes true for int64_allowed.
            RValue number = StructAsNumber(value, true);
            if (number.Kind() == kValueUndefined) return 0;
            return RValue_ToInt64(&number);
        }
        case kValueUndefined:
            Runtime_Error("I64 argument is undefined");
            return 0;
        case kValueUnset:
            Runtime_Error("I64 argument is unset");
            return 0;
        case kValueArray:
            Runtime_Error("INT64 argument is array");
            return 0;
        default:
            Runtime_Error("I64 argument incorrect type %d", static_cast<int>(value->Kind()));
            return 0;
    }
}

bool RValue_ToBool(const RValue* value) {
    switch (value->Kind()) {
        case kValueNumber:
        case kValueBool:
            // The threshold is 0.5, not zero: 0.5 and -1 are false, 0.6 is true. The integer kinds
            // below likewise treat negatives as false.
            return value->real > 0.5;
        case kValueString: {
            const char* text = TextOf(value);
            if (!text) return false;
            bool failed = false;
            const bool result = String_ParseBool(text, &failed, true);
            return failed ? false : result;
        }
        case kValueInt32:
            return value->v32 > 0;
        case kValueInt64:
            return value->v64 > 0;
        case kValuePtr:
        case kValueStruct:
            // Truth here means only a non-null pointer; a struct's contents are not consulted.
            return value->ptr != nullptr;
        // Undefined is quietly false, whereas the integer and pointer conversions report it.
        case kValueUndefined:
            return false;
        case kValueUnset:
            Runtime_Error("bool argument is unset");
            return false;
        case kValueArray:
            Runtime_Error("bool argument is array");
            return false;
        default:
            Runtime_Error("bool argument incorrect type %d", static_cast<int>(value->Kind()));
            return false;
    }
}

void* RValue_ToPtr(const RValue* value) {
    switch (value->Kind()) {
        case kValueNumber:
        case kValueBool:
            return reinterpret_cast<void*>(static_cast<intptr_t>(Real_ToInt64(value->real)));
        case kValueString: {
            const char* text = TextOf(value);
            if (!text) return nullptr;
            // Text is read as hexadecimal with an optional 0x, so "10" gives address 16. Text
            // without hex digits gives null and no message.
            return reinterpret_cast<void*>(static_cast<uintptr_t>(std::strtoull(text, nullptr, 16)));
        }
        case kValueInt32:
            // Widening through intptr_t extends the sign, so -1 becomes an address with every bit
            // set.
            return reinterpret_cast<void*>(static_cast<intptr_t>(value->v32));
        case kValueInt64:
        case kValuePtr:
        case kValueStruct:
            // An int64 is returned through ptr too, which relies on ptr and v64 sharing storage.
            return value->ptr;
        case kValueUndefined:
            Runtime_Error("PTR argument is undefined");
            return nullptr;
        case kValueUnset:
            Runtime_Error("PTR argument is unset");
            return nullptr;
        case kValueArray:
            Runtime_Error("PTR argument is array");
            return nullptr;
        default:
            Runtime_Error("PTR argument incorrect type %d", static_cast<int>(value->Kind()));
            return nullptr;
    }
}

uint32_t RValue_ToHash(const RValue* value) {
    switch (value->Kind()) {
        case kValueNumber:
            // Goes through a 64-bit integer and keeps its low 32 bits, so distinct numbers can
            // share a hash.
            return static_cast<uint32_t>(static_cast<uint64_t>(Real_ToInt64(value->real)));
        case kValueString: {
            const char* text = TextOf(value);
            return text ? CRC32_String(text) : 0;
        }
        case kValueArray:
            // Hashes the address of the item block, not the items, so equal contents in separate
            // arrays do not imply equal hashes, and the hash changes if the block moves.
            return value->arr ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value->arr->m_items)) : 0;
        case kValueUndefined:
            return 1;
        case kValueUnset:
            // Reports the unset value but still derives a hash from its raw bits.
            Runtime_Error("HASH argument is unset");
            return static_cast<uint32_t>(value->v64);
        default:
            return static_cast<uint32_t>(value->v64);
    }
}

bool String_ParseReal(const char* text, double* out) {
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    // strtod leaves end at the start only when it read no number. Trailing text is accepted, so
    // "12px" gives 12, while "px" fails and leaves *out untouched.
    if (end == text) return false;
    *out = number;
    return true;
}

bool String_ParseInt32(const char* text, int32_t* out) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text) return false;
    *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(number)));
    return true;
}

// Writes *failed only on failure, so the caller must set it to false beforehand; it may be null.
// Values out of range saturate at the int64 limits.
int64_t String_ParseInt64(const char* text, bool* failed, bool report) {
    char* end = nullptr;
    const long long number = std::strtoll(text, &end, 10);
    if (end == text) {
        if (failed) *failed = true;
        if (report) Runtime_Error("unable to convert string \"%s\" to int64", text);
        return 0;
    }
    return number;
}

// Tries a number first and the words second: "2" and "1abc" are true, "0.5" is false. The words
// ignore case but must match whole, so "TRUE" works and "true " does not. Otherwise *out is left
// alone.
bool String_ParseBoolText(const char* text, bool* out) {
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    if (end != text) {
        *out = number > 0.5;
        return true;
    }
    if (strcasecmp(text, "true") == 0) {
        *out = true;
        return true;
    }
    if (strcasecmp(text, "false") == 0) {
        *out = false;
        return true;
    }
    return false;
}

// Returns false both for text meaning false and for unreadable text; only *failed tells them
// apart, and like the int64 parser it is never cleared here.
bool String_ParseBool(const char* text, bool* failed, bool report) {
    bool result = false;
    if (String_ParseBoolText(text, &result)) return result;
    if (failed) *failed = true;
    if (report) Runtime_Error("unable to convert string \"%s\" to bool", text);
    return false;
}

// Reads text as String_ParseReal does, but returns the number directly, so a 0.0 from bad text
// differs from a real zero only through *failed.
double String_ParseFloat(const char* text, bool* failed, bool report) {
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    if (end == text) {
        if (failed) *failed = true;
        if (report) Runtime_Error("unable to convert string \"%s\" to float", text);
        return 0.0;
    }
    return number;
}

void* Runtime_Alloc(size_t size) {
    // The file and line passed are those of this wrapper, so they do not identify the caller.
    // Blocks from here go back through Runtime_Free, which hands them to the same manager.
    return MemoryManager::Alloc(size, __FILE__, __LINE__, false);
}

void* Runtime_Realloc(void* block, size_t size) {
    return MemoryManager::ReAlloc(block, size, __FILE__, __LINE__);
}

void Runtime_Free(void* block) {
    MemoryManager::Free(block);
}
