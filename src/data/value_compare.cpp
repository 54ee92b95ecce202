/*
 * Orders two dynamic values by a rule chosen from their kinds. KindIndex folds each kind word to
 * 0-15, kRules, filled from RuleFor at compile time, turns the pair into a rule, and
 * Value_CompareSlow runs it directly or through the string helpers. Results are 0, 1, -1 or
 * kCompareUnordered, and several rules use 1 to mean merely different. Value_Compare in the header
 * settles the common pairs inline and sends the rest here.
 */
#include "data/value_compare.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/conversions.h"
#include "core/runtime_error.h"

namespace {

// The rules in the order they are tried; the first that matches a pair of kinds decides.
enum Rule : uint8_t {
    // The numbers beside the rules give the order of the tests in RuleFor, not the enumerator
    // values; kRuleOther has value 0 but is tried last.
    kRuleOther,            // 14: by whether the first value is a real
    kRuleUnset,            // 1
    kRuleNumbers,          // 2: real or bool against real or bool
    kRuleRealInt32,        // 3
    kRuleRealInt64,        // 4
    kRuleRealString,       // 5
    kRuleIntegerString,    // 6: int32, int64 or bool against a string
    kRuleIntegers,         // 7
    kRuleStrings,          // 8
    kRuleArrays,           // 9
    kRuleArrayUndefined,   // 10 (and undefined against undefined)
    kRuleArrayScalar,      // 11
    kRuleUndefinedScalar,  // 12
    kRuleAddresses,        // 13
};

// Kinds 0-14 index themselves; unset is 15 and anything unknown counts as an iterator (rule 14).
constexpr int kUnsetIndex = 15;

// Drops the bits outside kValueKindMask, then folds what is left to 0-15 so that two indexes fit
// the 256-entry table. Unset is tested first, as it would otherwise be folded into the iterator
// index.
constexpr int KindIndex(uint32_t kind_word) {
    const uint32_t kind = kind_word & kValueKindMask;
    if (kind == kValueUnset) return kUnsetIndex;
    return kind < 15 ? static_cast<int>(kind) : static_cast<int>(kValueIterator);
}

constexpr bool In(int k, std::initializer_list<uint32_t> kinds) {
    for (uint32_t kind : kinds)
        if (k == static_cast<int>(kind)) return true;
    return false;
}

// Works on KindIndex results, not raw kind words. A new rule must be placed with the earlier tests
// in mind, since the first match returns.
constexpr Rule RuleFor(int a, int b) {
    constexpr int U = kUnsetIndex;
    // Strings, pointers and undefined are not listed, so unset against one of them raises no error
    // and ends in kRuleOther.
    auto unset_partner = [](int k) {
        return k == kUnsetIndex ||
               In(k, {kValueNumber, kValueArray, kValueStruct, kValueInt32, kValueInt64, kValueBool});
    };
    auto real_or_bool = [](int k) { return In(k, {kValueNumber, kValueBool}); };
    auto integer = [](int k) { return In(k, {kValueInt32, kValueInt64}); };
    auto scalar = [](int k) {
        return In(k, {kValueNumber, kValueStruct, kValueInt32, kValueInt64, kValueBool});
    };
    auto either = [](int a, int b, uint32_t x, uint32_t y) {
        return (a == static_cast<int>(x) && b == static_cast<int>(y)) ||
               (a == static_cast<int>(y) && b == static_cast<int>(x));
    };

    if ((a == U && unset_partner(b)) || (b == U && unset_partner(a))) return kRuleUnset;
    if (real_or_bool(a) && real_or_bool(b)) return kRuleNumbers;
    if (either(a, b, kValueNumber, kValueInt32)) return kRuleRealInt32;
    if (either(a, b, kValueNumber, kValueInt64)) return kRuleRealInt64;
    if (either(a, b, kValueNumber, kValueString)) return kRuleRealString;
    if ((In(a, {kValueInt32, kValueInt64, kValueBool}) && b == kValueString) ||
        (In(b, {kValueInt32, kValueInt64, kValueBool}) && a == kValueString))
        return kRuleIntegerString;
    // A bool joins the integers only when the other side is int32 or int64; two bools were already
    // taken by kRuleNumbers.
    if ((In(a, {kValueInt32, kValueInt64, kValueBool}) && integer(b)) || (integer(a) && b == kValueBool))
        return kRuleIntegers;
    if (a == kValueString && b == kValueString) return kRuleStrings;
    if (a == kValueArray && b == kValueArray) return kRuleArrays;
    if (either(a, b, kValueArray, kValueUndefined) || (a == kValueUndefined && b == kValueUndefined))
        return kRuleArrayUndefined;
    if ((a == kValueArray && scalar(b)) || (b == kValueArray && scalar(a))) return kRuleArrayScalar;
    if ((a == kValueUndefined && scalar(b)) || (b == kValueUndefined && scalar(a)))
        return kRuleUndefinedScalar;
    if ((a == kValuePtr && b == kValuePtr) || (a == kValueStruct && b == kValueStruct)) return kRuleAddresses;
    // Reached, for example, by a struct against a number or a string against an array.
    return kRuleOther;
}

// One dispatch on 16 x first kind + second kind.
constexpr std::array<Rule, 256> kRules = [] {
    std::array<Rule, 256> rules{};
    for (int a = 0; a < 16; ++a)
        for (int b = 0; b < 16; ++b) rules[a * 16 + b] = RuleFor(a, b);
    return rules;
}();

// Differences up to and including epsilon count as equal. A not-a-number would fail both tests and
// give -1, so the caller replaces it first.
int SignWithin(double d, double epsilon) {
    if (std::fabs(d) <= epsilon) return 0;
    return d >= 0 ? 1 : -1;
}

// The sign of d where a not-a-number counts as 1.
int SignOrOne(double d, double epsilon) {
    if (std::fabs(d) <= epsilon) return 0;
    // A not-a-number fails d < 0 and so lands on 1; testing d >= 0 instead would turn it into -1.
    return d < 0 ? -1 : 1;
}

// Compares instead of subtracting, since the difference of two int64 values can overflow.
template <typename T>
int Order(T a, T b) {
    return a == b ? 0 : (a < b ? -1 : 1);
}

// A bool holds its truth as the double 0 or 1; integer comparisons truncate it.
int64_t IntegerOf(const RValue* value) {
    switch (value->Kind()) {
        case kValueInt32:
            return value->v32;
        case kValueInt64:
            return value->v64;
        default:
            return Real_ToInt64(value->real);
    }
}

// The text of a string value; null for a string without text.
const char* TextOf(const RValue* value) {
    return value->str ? value->str->m_text : nullptr;
}

int CompareStrings(const RValue* first, const RValue* second) {
    const char* a = TextOf(first);
    const char* b = TextOf(second);
    if (a && b) {
        // strcmp promises only a sign, so the result is brought to -1, 0 or 1.
        const int c = std::strcmp(a, b);
        return c == 0 ? 0 : (c < 0 ? -1 : 1);
    }
    // A string without text equals the empty text and follows every other one.
    const char* text = a ? a : b;
    // The order of the operands plays no part here: no text against "abc" gives 1 either way
    // round, and two strings without text give 0.
    return (!text || text[0] == '\0') ? 0 : 1;
}

// Parses the string side and compares it as a double, exactly and without an epsilon. Text "10"
// against the real 2.5 gives d = 7.5 and so 1. Text that does not parse gives 1 on either side.
int CompareRealString(const RValue* first, const RValue* second, bool report) {
    const bool string_first = first->Kind() == kValueString;
    const char* text = RValue_StringText(string_first ? first : second);
    bool failed = false;
    const double parsed = String_ParseFloat(text, &failed, report);
    if (failed) return 1;
    const double a = string_first ? parsed : first->real;
    const double b = string_first ? second->real : parsed;
    const double d = a - b;
    // Two infinities of the same sign subtract to a not-a-number yet are equal. A not-a-number
    // from any other source falls through to 1.
    if (d == 0 || (std::isnan(d) && std::isinf(a) && std::isinf(b))) return 0;
    return d < 0 ? -1 : 1;
}

// The kind of the number picks the parser: a bool reads the text as a bool, an integer reads it as
// an int64. int32 5 against "7" becomes Order(5, 7), which is -1.
int CompareIntegerString(const RValue* first, const RValue* second, bool report) {
    const bool string_first = first->Kind() == kValueString;
    const RValue* number = string_first ? second : first;
    const char* text = RValue_StringText(string_first ? first : second);
    bool failed = false;
    const int64_t parsed = number->Kind() == kValueBool ? (String_ParseBool(text, &failed, report) ? 1 : 0)
                                                        : String_ParseInt64(text, &failed, report);
    if (failed) return 1;
    const int64_t value = IntegerOf(number);
    return string_first ? Order(parsed, value) : Order(value, parsed);
}

}  // namespace

int Value_CompareSlow(const RValue* first, const RValue* second, bool report, double epsilon) {
    const uint32_t a = first->Kind();
    const uint32_t b = second->Kind();
    // Both indexes are at most 15, so the largest entry reached is 15 * 16 + 15 = 255.
    switch (kRules[KindIndex(a) * 16 + KindIndex(b)]) {
        case kRuleUnset:
            Runtime_Error("Cannot compare unset variables");
            return 0;
        case kRuleNumbers: {
            double d = first->real - second->real;
            // Equal infinities become a difference of 0. Any other not-a-number becomes twice
            // epsilon, which for an epsilon above 0 lies outside the tolerance and gives 1.
            if (std::isnan(d)) d = std::isinf(first->real) && std::isinf(second->real) ? 0.0 : 2.0 * epsilon;
            return SignWithin(d, epsilon);
        }
        case kRuleRealInt32: {
            // Both sides are narrowed to float, so large integers lose their low digits: int32
            // 16777217 becomes 16777216 and equals the real 16777216.
            const float x =
                a == kValueInt32 ? static_cast<float>(first->v32) : static_cast<float>(first->real);
            const float y =
                b == kValueInt32 ? static_cast<float>(second->v32) : static_cast<float>(second->real);
            return SignOrOne(x - y, epsilon);
        }
        case kRuleRealInt64: {
            // The int64 is rounded to a double, so values beyond 2^53 can equal a neighbour:
            // 9007199254740993 becomes 9007199254740992.
            const double x = a == kValueInt64 ? static_cast<double>(first->v64) : first->real;
            const double y = b == kValueInt64 ? static_cast<double>(second->v64) : second->real;
            return SignOrOne(x - y, epsilon);
        }
        case kRuleRealString:
            return CompareRealString(first, second, report);
        case kRuleIntegerString:
            return CompareIntegerString(first, second, report);
        case kRuleIntegers:
            return Order(IntegerOf(first), IntegerOf(second));
        case kRuleStrings:
            return CompareStrings(first, second);
        case kRuleArrays:
            // Arrays are equal only when both values share one array object; the elements are not
            // looked at, and two null arrays give 1.
            return first->arr && first->arr == second->arr ? 0 : 1;
        case kRuleArrayUndefined: {
            // Two undefined values leave this null and compare equal, as does an undefined value
            // against an array value whose pointer is null.
            const RValue* array = a == kValueArray ? first : (b == kValueArray ? second : nullptr);
            return array && array->arr ? 1 : 0;
        }
        case kRuleArrayScalar:
            if (report) Runtime_Error("Illegal array use");
            return 1;
        case kRuleUndefinedScalar:
            return kCompareUnordered;
        case kRuleAddresses: {
            const uintptr_t x = reinterpret_cast<uintptr_t>(first->ptr);
            const uintptr_t y = reinterpret_cast<uintptr_t>(second->ptr);
            // The lower address gives 1 and the higher -1, the reverse of the sense used for
            // numbers.
            return x == y ? 0 : (x < y ? 1 : -1);
        }
        case kRuleOther:
            break;
    }
    // A real in first place gives -1 and anything else 1, so a string against an array gives 1 in
    // both orders.
    return a == kValueNumber ? -1 : 1;
}
