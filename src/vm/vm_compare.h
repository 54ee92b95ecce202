// The comparison instruction (set): six typed comparisons within the comparison epsilon and the
// script comparisons, each pushing a 4-byte boolean in place of its two operands.
#pragma once

// A typed comparison (kinds 1 to 6) of two doubles whose difference is a number, as set decides
// it; false, deciding nothing, for any other kind or a NaN difference.
bool VM_QuickComparison(int kind, double left, double right, bool* holds);

// Handler slot 21.
void VM_InstallComparison();
