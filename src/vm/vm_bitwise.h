// The bitwise, logical and shift instructions (and, or, xor, shl, shr) on the operator frame, and
// the unary neg and not, whose typed form works on the top item in place.
#pragma once

// Handler slots 14 to 20.
void VM_InstallBitwise();
