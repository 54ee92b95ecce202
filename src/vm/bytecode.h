// The bytecode: the 32-bit instruction word and its fields, the type codes with their operand and
// stack widths and suffixes, the opcode names, the variable reference word and the function ids
// of call instructions. The loader, the pre-decoder, the disassembler and the interpreter all step
// through code with VM_InstructionSize.
#pragma once

#include <cstdint>

// Operand width by the low four bits of `type` (callers pass word >> 16): 8, 4, 4, 8, 4, 4, 4 for
// 0 to 6, else 0. Type 7 (debugger strings) has no width here: it never occurs in game data.
int VM_TypeSize(int type);
// Width of an item on the value stack: 8, 4, 4, 8, 4, 16, 8 for 0 to 6, else 0.
int VM_StackTypeSize(int type);
// ".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds", ".~", ".u", five empty texts, ".e" by the low four
// bits of `type`.
const char* VM_TypeSuffix(int type);
// The mnemonic of the opcode byte (low 8 bits of `opcode`); for 0xFF the sub-operation named by the
// immediate of `word` from 0xFFF7 up, else "break"; "unknown" for a byte without a name.
const char* VM_OpcodeName(uint32_t opcode, uint32_t word);

// Bytes of the instruction starting with `word`: 4, plus the operand width of t1 when bit 30 is
// set. Only code built in memory may carry type 7 operands: the interpreter and the disassembler
// give them 4 bytes (`debugger_strings`), the loader and the pre-decoder none.
uint32_t VM_InstructionSize(uint32_t word, bool debugger_strings);

constexpr uint32_t kVMOperandFlag = 0x40000000u;
constexpr int kVMTypeDebugString = 7;

struct VMOpcode {
    uint32_t word;

    uint32_t Opcode() const { return word >> 24; }
    uint32_t HandlerIndex() const { return (word >> 24) & 0x1F; }
    bool HasOperand() const { return (word & kVMOperandFlag) != 0; }
    int T1() const { return static_cast<int>((word >> 16) & 0x0F); }
    int T2() const { return static_cast<int>((word >> 20) & 0x0F); }
    int Mode() const { return static_cast<int>((word >> 8) & 0x0F); }
    bool StructFlag() const { return (word & 0x00800000u) != 0; }
    int32_t Immediate() const { return static_cast<int16_t>(word & 0xFFFF); }
    // Signed count of words from the branching instruction (bits 0-22).
    int32_t BranchOffset() const { return static_cast<int32_t>(word << 9) >> 9; }
    int64_t BranchTarget(int64_t address) const { return address + 4 * static_cast<int64_t>(BranchOffset()); }
};

// The operand of variable instructions.
struct VMVariableRef {
    uint32_t word;

    int32_t Id() const { return static_cast<int32_t>(word & 0x07FFFFFFu); }
    bool IsReference() const { return (word & 0x10000000u) != 0; }
    // Set: the instance is the instruction's immediate; clear: it is popped from the stack.
    bool InstanceInImmediate() const { return (word & 0x20000000u) != 0; }
    bool InstanceIsId() const { return (word & 0x40000000u) != 0; }
    bool NoIndex() const { return (word & 0x80000000u) != 0; }
    // The instance the immediate names: + 100000 when it designates an instance id.
    int32_t Instance(const VMOpcode& op) const { return op.Immediate() + (InstanceIsId() ? 100000 : 0); }
};

// What a call instruction's function id names.
enum class VMFunctionKind {
    Invalid,                  // a negative id
    Builtin,                  // 0 to 99999: index of the built-in function table
    Script,                   // 100000 to 499998: script index + 100000
    ScriptFromFirstArgument,  // 499999: the script whose id is the first argument
    Extension,                // from 500000: extension function id - 500000
};
struct VMFunctionTarget {
    VMFunctionKind kind;
    int32_t index;  // table, script or extension index; -1 when there is none
};
VMFunctionTarget VM_ClassifyFunction(int32_t id);
