// The with instructions (pushenv, popenv) and the sub-operations of break: nested array building
// (pushac, popaf, pushaf and the saved array reference), static-initialisation marks, the index
// check and the breakpoint (vm/breakpoints.h).
//
// With-frames lie on the value stack as 8-byte words, top first: the next target (or 0 when none
// is left), ..., the saved other, the saved self; three or more targets use the array form: -1, the
// cursor, the target array, the saved other, the saved self. Open target arrays are also listed by
// activation and frame position, so a raise that resumes below a frame, a return out of the body
// and the end of a run free each array exactly once.
#pragma once

#include <cstddef>
#include <cstdint>

struct VMActivation;

// Slots 26 and 27.
uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);
uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);
// The 0xFF words of slots 30 and 31.
uint8_t* DoBreak(uint32_t word, uint8_t* sp, uint8_t* operand, VMActivation* a);

// Frees the target arrays of the activation's with-frames lying further than `distance` below
// its stack block's end (-1: every one). Every return asks, and hardly any array is ever open:
// the count keeps that case free of a call.
extern size_t g_VMOpenWithArrays;
void VM_FreeWithArraysBeyondSlow(const VMActivation* a, int64_t distance);
inline void VM_FreeWithArraysBeyond(const VMActivation* a, int64_t distance) {
    if (g_VMOpenWithArrays != 0) VM_FreeWithArraysBeyondSlow(a, distance);
}

// Fills slots 26 and 27.
void VM_InstallWithHandlers();
