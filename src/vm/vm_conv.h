// The conversion instruction (conv): the top item becomes an item of another type, or, in the
// script forms, a truth value or a number.
#pragma once

// Handler slot 7 (the pre-decoder's conv.i.v fast form is the interpreter's).
void VM_InstallConversion();
