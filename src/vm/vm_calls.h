// call.v: the call of a function value on the stack (a method with a script or a native function,
// or a number naming a built-in or a script), with its bound self, bound arguments and declared
// length.
#pragma once

#include <cstdint>

struct VMActivation;

// The call handler's t1 = 5 form: the function value on top, the self value beneath, then argc
// arguments (argument 0 first).
uint8_t* DoCallValue(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);
