// Superinstructions: runs of instructions the script compiler emits together for the commonest
// statements, each run by one handler in the slot of its first instruction. The slots of a run's
// other instructions keep their own handlers, so a jump into a run's middle runs those. Each fused
// handler does the common case of its run at once and otherwise runs the instructions one by one
// through their own handlers, as the loop would, so results, errors and their positions are those
// of the instructions themselves. The debug loop takes them only while nothing can stop
// (VM_NothingCanStop); otherwise it steps through the decoded record's table without them.
//
//   push.v local.x; push.i.e k; add.i.v (or sub.i.v); pop.v.v local.x      x += k
//   the same followed by b                                                 a for loop's step
//   push.v a; push.v b; set.v.v kind; bf (or bt)                            if (a < b) ...
//   push.v a; push.i.e k; set.i.v kind; bf (or bt)                          if (a < k) ...
//   either of those followed by push.v x; ret.v                             if (a < k) return x
//   push.v a; push.i.e k; add.i.v (or sub.i.v)                             a + k
//   the same followed by call.i of a script                                f(a + k)
//   push.v i; conv.v.i; push.v local.t[] (or self.t[])                      t[i]
//   add.v.v (or sub.v.v); pop.v.v local.x                                   x = a + b
//   push.v a, then t[i] as above, then x = a + b                            x = a + t[i]
//
// where a, b and i are locals, arguments or self variables without an index.
#pragma once

#include <cstdint>

#include "vm/predecode.h"

// The fused handler for the run starting at `pc` in verified code, or null.
VMHandler VM_ChooseFused(const uint8_t* code, uint32_t length, uint32_t pc);
