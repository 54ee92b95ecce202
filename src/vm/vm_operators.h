// The arithmetic instructions (mul, div, rem, mod, add, sub) and the frame every binary operator
// shares. The right-hand operand is the top item (type t1), the left-hand one lies directly above
// it (type t2); the result replaces both and ends where the left one ended. The typed form resolves
// a variable operand to the type of the value it holds and chooses the operation from that pair,
// but the result's shape from the instruction's own types: a variable item when either is a
// variable, else a typed item of the result's width. Consumed operands give up what they own once
// read, also when an error raises out of the handler.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/conversions.h"
#include "core/rvalue.h"

struct VMActivation;

// Reads one stack item into `value` (the item's reference moves into it): a double, a float and
// the integers as reals, a boolean item as a bool value, a variable as its value, a string item as a
// string value, type 9 as undefined, any other code unset. Answers the address past the item.
uint8_t* VM_ReadStackItem(RValue* value, int type, uint8_t* item);

// The operands most arithmetic meets, read without the operator frame: a double item (t 0), a
// 32-bit integer item (t 2) or a variable holding a number (t 5). False for anything else.
// `*is_real` tells a double from an integer.
inline bool VM_QuickNumber(int type, const uint8_t* item, double* value, bool* is_real) {
    switch (type) {
        case 0:
            std::memcpy(value, item, sizeof *value);
            *is_real = true;
            return true;
        case 2: {
            int32_t v;
            std::memcpy(&v, item, sizeof v);
            *value = v;
            *is_real = false;
            return true;
        }
        case 5: {
            uint32_t kind;
            std::memcpy(&kind, item + 12, sizeof kind);
            if ((kind & kValueKindMask) != kValueNumber) return false;
            std::memcpy(value, item, sizeof *value);
            *is_real = true;
            return true;
        }
        default:
            return false;
    }
}

// Both operands of a typed binary instruction as quick numbers, at least one of them a double
// (two integers keep their integer arithmetic); `*end` is the stack pointer past both items.
inline bool VM_QuickReals(uint32_t word, uint8_t* sp, double* left, double* right, uint8_t** end) {
    const int t1 = static_cast<int>((word >> 16) & 0x0F);
    const int t2 = static_cast<int>((word >> 20) & 0x0F);
    const int w1 = t1 == 5 ? 16 : t1 == 2 ? 4 : 8;
    const int w2 = t2 == 5 ? 16 : t2 == 2 ? 4 : 8;
    bool right_real, left_real;
    if (!VM_QuickNumber(t1, sp, right, &right_real) || !VM_QuickNumber(t2, sp + w1, left, &left_real) ||
        !(right_real || left_real))
        return false;
    *end = sp + w1 + w2;
    return true;
}

// A typed real result over the operands: a number variable when either operand was one.
inline uint8_t* VM_PlaceQuickReal(uint32_t word, uint8_t* end, double value) {
    const int t1 = static_cast<int>((word >> 16) & 0x0F);
    const int t2 = static_cast<int>((word >> 20) & 0x0F);
    if (t1 == 5 || t2 == 5) {
        const RValue v = RValue_Real(value);
        std::memcpy(end - 16, &v, sizeof v);
        return end - 16;
    }
    std::memcpy(end - 8, &value, sizeof value);
    return end - 8;
}

// A typed operand after resolution: type 0 double, 2 int32, 3 int64 or 6 string with its payload;
// any other type (1, 4, a variable that failed to resolve as 5, the codes without bytes) has no
// operation.
struct VMOperand {
    int type;
    bool variable;  // the item was a variable
    union {
        double real;
        int32_t v32;
        int64_t v64;
        RefString* str;
    };

    // A string operand's text and stored length; a string without text is empty.
    const char* Text() const { return str && str->m_text ? str->m_text : ""; }
    size_t Length() const {
        return str && str->m_text && str->m_length > 0 ? static_cast<size_t>(str->m_length) : 0;
    }
};

// How a handler reads its operands.
struct VMOperatorRules {
    const char* name;  // the message prefix: "DoAdd"
    // Resolution errors without prefix and operand number, "Variable is malformed" for the other
    // kinds and for a left-hand array (mul's texts).
    bool bareVariableErrors = false;
    // String operands are parsed as reals and count as doubles; a failure is reported a second time
    // with "<name> :: Execution Engine - Cannot operate on string type".
    bool parseStrings = false;
    // That second report reads "<name> :1: ..." for a right-hand variable holding a string.
    bool numberRightStringError = false;
    // Right-hand variable errors read "<name> :: ..." (shl's texts).
    bool unnumberedRightErrors = false;
};

// The typed frame: both operands read and resolved on construction (errors through VM_Error), the
// operands' references released when the frame goes.
class VMOperatorFrame {
public:
    VMOperatorFrame(const VMOperatorRules& rules, uint32_t word, uint8_t* sp, VMActivation* activation);
    ~VMOperatorFrame();
    VMOperatorFrame(const VMOperatorFrame&) = delete;
    VMOperatorFrame& operator=(const VMOperatorFrame&) = delete;

    // t2 * 16 + t1 of the resolved types.
    int Pair() const { return left.type * 16 + right.type; }

    // The result written over the operands; each answers the new stack pointer.
    uint8_t* PushReal(double value);
    uint8_t* PushInt32(int32_t value);
    uint8_t* PushInt64(int64_t value);
    uint8_t* PushString(RefString* record);
    // Reports the message through VM_Error and answers the stack pointer past the operands.
    uint8_t* Fail(const char* message);
    uint8_t* End() const { return end_; }

    VMOperand left{};
    VMOperand right{};

private:
    void Read(VMOperand* operand, int type, uint8_t* item, int number);
    uint8_t* Place(uint64_t payload, uint32_t kind, int width);

    // What the operand items owned, released also when reading them raises out of the constructor.
    struct Owned {
        RValue values[2] = {RValue_Undefined(), RValue_Undefined()};
        Owned() = default;
        Owned(const Owned&) = delete;
        Owned& operator=(const Owned&) = delete;
        ~Owned();
    };

    const VMOperatorRules& rules_;
    VMActivation* activation_;
    bool variableResult_;
    uint8_t* end_;
    Owned owned_;
};

// The script forms' two operands read as values (R, then L), with the temporaries a form makes;
// all released when it goes.
class VMScriptOperands {
public:
    VMScriptOperands(uint32_t word, uint8_t* sp);
    ~VMScriptOperands();
    VMScriptOperands(const VMScriptOperands&) = delete;
    VMScriptOperands& operator=(const VMScriptOperands&) = delete;

    // A result of kind real or string (its record moves to the stack) as a variable item.
    uint8_t* Push(const RValue& result);
    // A 4-byte boolean item.
    uint8_t* PushBool(bool value);
    // No result: a raise goes on to its handler; anything else leaves the stack an item short of
    // what the verifier proved, so the code ends here as after a suppressed VM_Error.
    uint8_t* Abandon(VMActivation* a);

    RValue left = RValue_Unset();
    RValue right = RValue_Unset();
    RValue leftTemp = RValue_Undefined();
    RValue rightTemp = RValue_Undefined();
    RValue leftText = RValue_Undefined();
    RValue rightText = RValue_Undefined();

private:
    uint8_t* end_;
};

// Whether a script exception is unwinding to an interpreter handler.
bool VM_Unwinding();

// A converted number's value: NaN for what JS_ToNumber leaves without a number.
double VM_NumberOf(const RValue& v);

// A double truncated toward zero to 32 bits; NaN, the infinities and values outside the range give
// the smallest 32-bit integer.
inline int32_t VM_TruncateToInt32(double value) {
    const int64_t n = Real_ToInt64(value);
    return n < INT32_MIN || n > INT32_MAX ? INT32_MIN : static_cast<int32_t>(n);
}

// A new string record holding the two texts joined; a result past the text limit is refused
// through the allocation-failure report and holds the empty text.
RefString* VM_JoinStrings(const char* a, size_t a_length, const char* b, size_t b_length);

// Handler slots 8 to 13.
void VM_InstallOperators();
