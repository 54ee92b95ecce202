// The conversion instruction (conv): the top item becomes an item of another type, or, in the
// script forms, a truth value or a number.
#pragma once

#include <cstdint>

struct VMActivation;

// The pre-decoded conv.v.i: a number or 32-bit integer variable truncated in place; any other
// kind takes slot 7.
uint8_t* DoConvVariableToInt(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);

// Handler slot 7 and the conv.v.i fast form (the conv.i.v one is the interpreter's).
void VM_InstallConversion();
