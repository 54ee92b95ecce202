/*
 * Decodes instruction words and function ids through constant tables and range tests, keeping no
 * state. Instruction sizes come from the operand widths, which differ from the widths the same
 * types take on the value stack.
 */
#include "vm/bytecode.h"

#include "core/builtin_table.h"

namespace {

// Type 5 shows why there are two tables: its operand is a 4-byte reference word, its stack item 16
// bytes.
constexpr uint32_t kOperandWidths[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint32_t kStackWidths[16] = {8, 4, 4, 8, 4, 16, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr const char* kSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                       ".~", ".u", "",   "",   "",   "",   "",   ".e"};

// Bytes not named here stay null, which VM_OpcodeName reports as "unknown".
struct OpcodeNames {
    const char* names[256] = {};
    constexpr OpcodeNames() {
        names[0x05] = "popv";
        names[0x07] = "conv";
        names[0x08] = "mul";
        names[0x09] = "div";
        names[0x0A] = "rem";
        names[0x0B] = "mod";
        names[0x0C] = "add";
        names[0x0D] = "sub";
        names[0x0E] = "and";
        names[0x0F] = "or";
        names[0x10] = "xor";
        names[0x11] = "neg";
        names[0x12] = "not";
        names[0x13] = "shl";
        names[0x14] = "shr";
        names[0x15] = "set";
        names[0x45] = "pop";
        names[0x80] = "pushv";
        names[0x84] = "push.i";
        names[0x86] = "dup";
        names[0x99] = "call";
        names[0x9C] = "ret";
        names[0x9D] = "exit";
        names[0x9E] = "popz";
        names[0xB6] = "b";
        names[0xB7] = "bt";
        names[0xB8] = "bf";
        names[0xBA] = "pushenv";
        names[0xBB] = "popenv";
        names[0xC0] = "push";
        names[0xC1] = "push.l";
        names[0xC2] = "push.g";
        names[0xC3] = "push.b";
        names[0xD9] = "call";
        names[0xFF] = "break";
    }
};
constexpr OpcodeNames kOpcodeNames;

// Break sub-operations from immediate -9 (0xFFF7) to -1.
constexpr const char* kBreakNames[9] = {"restorearef", "savearef", "setstatic", "isstaticok", "setowner",
                                        "pushac",      "popaf",    "pushaf",    "chkindex"};

}  // namespace

int VM_TypeSize(int type) {
    return static_cast<int>(kOperandWidths[type & 0x0F]);
}

int VM_StackTypeSize(int type) {
    // Range-checked, not masked: 21 gives 0 here, while VM_TypeSize(21) masks to type 5 and gives
    // 4.
    return type >= 0 && type < 16 ? static_cast<int>(kStackWidths[type]) : 0;
}

const char* VM_TypeSuffix(int type) {
    return kSuffixes[type & 0x0F];
}

const char* VM_OpcodeName(uint32_t opcode, uint32_t word) {
    const uint32_t byte = opcode & 0xFF;
    if (byte == 0xFF) {
        const uint32_t immediate = word & 0xFFFF;
        // Immediate 0xFFF7 is entry 0 and 0xFFFF entry 8; 0xFFF6 (-10) lies below the table and
        // prints "break".
        return immediate >= 0xFFF7 ? kBreakNames[immediate - 0xFFF7] : "break";
    }
    const char* name = kOpcodeNames.names[byte];
    return name ? name : "unknown";
}

uint32_t VM_InstructionSize(uint32_t word, bool debugger_strings) {
    // Word 0xC0000000 has the flag and type 0, so it takes 4 + 8 = 12 bytes; 0x84000000 lacks the
    // flag and takes 4.
    if (!(word & kVMOperandFlag)) return 4;
    const int type = static_cast<int>((word >> 16) & 0x0F);
    // The width table holds 0 for this type, so its operand must be counted here.
    if (type == kVMTypeDebugString) return debugger_strings ? 8 : 4;
    return 4 + kOperandWidths[type];
}

VMFunctionTarget VM_ClassifyFunction(int32_t id) {
    if (id < 0) return {VMFunctionKind::Invalid, -1};
    if (id < kFirstScriptId) return {VMFunctionKind::Builtin, id};
    if (id >= kFirstExtensionFunctionId) return {VMFunctionKind::Extension, id - kFirstExtensionFunctionId};
    // Tested before the plain script case, which would otherwise return script 399999. Id 100003
    // is script 3 and 500002 is extension function 2.
    if (id == kFirstExtensionFunctionId - 1) return {VMFunctionKind::ScriptFromFirstArgument, -1};
    return {VMFunctionKind::Script, id - kFirstScriptId};
}
