// The comparison instruction (set): six typed comparisons within the comparison epsilon and the
// script comparisons, each pushing a 4-byte boolean in place of its two operands.
#pragma once

// Handler slot 21.
void VM_InstallComparison();
