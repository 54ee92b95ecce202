/*
 * Converts script arguments to C++ types by switching on the value's kind. The numeric readers
 * share ReadReal and ReadInteger, which send digit strings and structs through AsNumber and then
 * read the outcome in a second pass. A kind that cannot be converted ends in WrongKind, which
 * takes the function's name from CurrentBuiltinName, and the reader then returns its default.
 */
#include "core/arg_access.h"

#include <cstring>

#include "core/js_conversions.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/temp_string.h"
#include "core/value_text.h"

const char* CurrentBuiltinName = "";

namespace {

// Kind names of the messages. Readers accept numbers, so only the pointer reader ever names one.
const char* ArgKindName(const RValue& value) {
    const uint32_t kind = value.Kind();
    // Kinds past kValueIterator get a fixed name here and are not passed to RValue_KindName.
    if (kind > kValueIterator) return "unknown";
    return RValue_KindName(&value);
}

// The index is zero-based while the message counts from one, so args[0] is reported as argument 1.
void WrongKind(const RValue* args, int index, const char* expecting) {
    Runtime_Error("%s argument %d incorrect type (%s) expecting a %s", CurrentBuiltinName, index + 1,
                  ArgKindName(args[index]), expecting);
}

bool StartsWithDigit(const char* text) {
    return text[0] >= '0' && text[0] <= '9';
}

// A digit string or struct through the script-object number conversion, read again as a number
// (NaN when it gives nothing usable).
RValue AsNumber(const RValue& value, bool int64_allowed) {
    // Starts as a real NaN, so the value is a readable number even if the conversion stores
    // nothing.
    RValue number = RValue_Real(__builtin_nan(""));
    JS_ToNumber(&number, &value, int64_allowed);
    return number;
}

// The value as a double when the real readers take it; false otherwise.
bool ReadReal(const RValue& value, bool minus_allowed, double* out) {
    switch (value.Kind()) {
        case kValueNumber:
        case kValueBool:
            *out = value.real;
            return true;
        case kValueInt32:
            *out = value.v32;
            return true;
        case kValueInt64:
            *out = static_cast<double>(value.v64);
            return true;
        case kValueString: {
            const char* text = RValue_StringText(&value);
            // With minus_allowed "-5" passes, while "+5", ".5" and " 5" do not. Looking at text +
            // 1 stays inside the string, because after a '-' there is at least the terminator.
            const bool digit =
                StartsWithDigit(text) || (minus_allowed && text[0] == '-' && StartsWithDigit(text + 1));
            if (!digit) return false;
            break;
        }
        case kValueStruct:
            break;
        default:
            return false;
    }
    const RValue number = AsNumber(value, false);
    // The second pass normally meets a number and ends in the first cases. Passing false does not
    // reject negative results, since minus_allowed matters for strings only. A NaN is a number
    // here too, so it is returned without an error.
    return ReadReal(number, false, out);
}

// The value as an int64 when the integer readers take it (numbers truncated); false otherwise.
bool ReadInteger(const RValue& value, bool int64_allowed, int64_t* out) {
    switch (value.Kind()) {
        case kValueNumber:
        case kValueBool:
            *out = Real_ToInt64(value.real);
            return true;
        case kValueInt32:
            *out = value.v32;
            return true;
        case kValueInt64:
            *out = value.v64;
            return true;
        case kValueString:
            // No minus variant exists for integers: "12" is read as 12, but "-12" is refused and
            // leads to the caller's error.
            if (!StartsWithDigit(RValue_StringText(&value))) return false;
            break;
        case kValueStruct:
            break;
        default:
            return false;
    }
    const RValue number = AsNumber(value, int64_allowed);
    return ReadInteger(number, false, out);
}

}  // namespace

double Arg_GetRealSlow(const RValue* args, int index) {
    double result = 0.0;
    if (ReadReal(args[index], false, &result)) return result;
    WrongKind(args, index, "Number (HBWR)");
    return 0.0;
}

float Arg_GetFloatSlow(const RValue* args, int index) {
    double result = 0.0;
    if (ReadReal(args[index], true, &result)) return static_cast<float>(result);
    WrongKind(args, index, "Number (HBWF)");
    return 0.0f;
}

int32_t Arg_GetInt32Slow(const RValue* args, int index) {
    int64_t result = 0;
    // Going through uint64_t keeps the low 32 bits instead of clamping: 4294967297 gives 1.
    if (ReadInteger(args[index], false, &result)) return static_cast<int32_t>(static_cast<uint64_t>(result));
    WrongKind(args, index, "Number (HBWI32)");
    return 0;
}

uint32_t Arg_GetUint32Slow(const RValue* args, int index) {
    int64_t result = 0;
    // The same narrowing read as unsigned, so -1 gives 4294967295.
    if (ReadInteger(args[index], false, &result)) return static_cast<uint32_t>(static_cast<uint64_t>(result));
    WrongKind(args, index, "Number (HBWU32)");
    return 0;
}

int64_t Arg_GetInt64Slow(const RValue* args, int index) {
    int64_t result = 0;
    // This reader alone lets the conversion yield an int64; a double holds every integer exactly
    // only up to 2^53.
    if (ReadInteger(args[index], true, &result)) return result;
    WrongKind(args, index, "Number");
    return 0;
}

bool Arg_GetBoolSlow(const RValue* args, int index) {
    const RValue& value = args[index];
    switch (value.Kind()) {
        case kValueNumber:
            // The threshold makes 0.5 and all negative numbers false, and 0.6 true. The integer
            // kinds below likewise treat negatives as false, whereas a bool is true for any
            // nonzero content.
            return value.real > 0.5;
        case kValueBool:
            return value.real != 0.0;
        case kValueInt32:
            return value.v32 > 0;
        case kValueInt64:
            return value.v64 > 0;
        case kValuePtr:
        case kValueStruct:
            return value.ptr != nullptr;
        case kValueUndefined:
            return false;
        default:
            // Strings land here as well, so even the text "true" is an error rather than a truth
            // value.
            WrongKind(args, index, "Boolean (HBWB)");
            return false;
    }
}

const char* Arg_GetStringSlow(const RValue* args, int index) {
    const RValue& value = args[index];
    // The first switch only sorts the kinds: strings return at once, formattable kinds break out
    // to the code below, and the rest raise.
    switch (value.Kind()) {
        case kValueString:
            return RValue_StringText(&value);  // a null record or text
        case kValueNumber:
        case kValueBool:
        case kValueInt32:
        case kValueInt64:
        case kValueStruct:
            break;
        default:
            WrongKind(args, index, "String (HBWS)");
            return "";
    }
    // The growable text block is freed also when the formatting raises (a failing toString).
    struct TextBlock {
        ~TextBlock() { MemoryManager::Free(buffer); }
        char* buffer = static_cast<char*>(MemoryManager::Alloc(16, __FILE__, __LINE__, false));
        // Must match the size passed to Alloc above, as the formatter is told this capacity.
        int32_t capacity = 16;
    } block;
    if (!block.buffer) return "";
    block.buffer[0] = '\0';
    char* cursor = block.buffer;
    // Formatting may replace the buffer as it grows, so the block's own fields are passed and the
    // destructor frees whichever buffer is current.
    RValue_FormatText(cursor, block.buffer, block.capacity, &value);
    // The block dies when this function returns, so the text moves to the temporary arena, from
    // which the caller can go on reading it.
    char* text = TempString_Reserve(static_cast<size_t>(block.capacity));
    if (!text) return "";
    // The cursor stands at the terminator after formatting. For "12.5" the difference is 4, and
    // the added 1 copies the terminating zero.
    std::memcpy(text, block.buffer, static_cast<size_t>(cursor - block.buffer) + 1);
    return text;
}

void* Arg_GetPtr(const RValue* args, int index) {
    if (args[index].Kind() == kValuePtr) return args[index].ptr;
    WrongKind(args, index, "Pointer");
    return nullptr;
}

int64_t Arg_GetPtrOrInt(const RValue* args, int index) {
    const RValue& value = args[index];
    switch (value.Kind()) {
        case kValueNumber:
            return Real_ToInt64(value.real);
        // Both kinds are returned as the raw 64 bits of the value, so a pointer passes through
        // unchanged.
        case kValuePtr:
        case kValueInt64:
            return value.v64;
        case kValueInt32:
            return value.v32;
        default:
            WrongKind(args, index, "Number or Pointer");
            return -1;
    }
}
