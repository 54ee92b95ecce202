#include "vm/disassembler.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/builtin_table.h"
#include "core/console.h"
#include "core/game_data_state.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/variable_names.h"
#include "core/vm_buffer.h"
#include "vm/bytecode.h"

namespace {

const char* const* g_debuggerStrings = nullptr;
int32_t g_debuggerStringCount = 0;

constexpr size_t kPieceSize = 4096;

// The line being built: each piece is formatted into at most kPieceSize bytes and appended.
class LineText {
public:
    ~LineText() { MemoryManager::Free(text_); }
    void Append(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char piece[kPieceSize];
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(piece, sizeof piece, format, args);
        va_end(args);
        if (n < 0) return;
        const size_t length =
            static_cast<size_t>(n) < sizeof piece ? static_cast<size_t>(n) : sizeof piece - 1;
        const size_t need = used_ + length + 1;
        if (need > capacity_) {
            const size_t capacity = need + need / 2;
            auto* grown = static_cast<char*>(MemoryManager::ReAlloc(text_, capacity, __FILE__, __LINE__));
            if (!grown) return;
            text_ = grown;
            capacity_ = capacity;
        }
        std::memcpy(text_ + used_, piece, length);
        used_ += length;
        text_[used_] = '\0';
    }
    void PadTo(int* column, int target) {
        while (*column < target) {
            Append(" ");
            ++*column;
        }
    }
    const char* Text() const { return text_ ? text_ : ""; }

private:
    char* text_ = nullptr;
    size_t used_ = 0;
    size_t capacity_ = 0;
};

// The text of entry `index` of the game data's string table; null outside the table or the file.
const char* GameString(uint32_t index) {
    const GameDataState& state = Runner_GameData();
    if (!state.image || index >= state.stringCount) return nullptr;
    const uint64_t slot = static_cast<uint64_t>(state.stringEntries) + 4 * static_cast<uint64_t>(index);
    if (slot + 4 > state.size) return nullptr;
    const uint64_t text = static_cast<uint64_t>(LE_ReadU32(state.image + slot)) + 4;
    if (text >= state.size || !std::memchr(state.image + text, 0, state.size - text)) return nullptr;
    return reinterpret_cast<const char*>(state.image + text);
}

const char* DebuggerString(uint32_t index) {
    if (!g_debuggerStrings || index >= static_cast<uint32_t>(g_debuggerStringCount)) return nullptr;
    return g_debuggerStrings[index];
}

void AppendString(LineText& line, const char* text, uint32_t index) {
    if (text)
        line.Append("\"%s\"", text);
    else
        line.Append("%u", index);
}

void AppendOperand(LineText& line, VMOpcode op, const uint8_t* operand) {
    switch (op.T1()) {
        case 0:
            line.Append("%f", LE_ReadF64(operand));
            break;
        case 1:
            line.Append("%f", static_cast<double>(LE_ReadF32(operand)));
            break;
        case 2: {
            const int32_t value = LE_ReadI32(operand);
            BuiltinFunction* entry = nullptr;
            if (op.Opcode() == 0xD9 && VM_ClassifyFunction(value).kind == VMFunctionKind::Builtin &&
                Builtin_GetById(value, &entry, nullptr, nullptr) && entry)
                line.Append("%.*s", kBuiltinNameSize, entry->name);
            else
                line.Append("%d", value);
            break;
        }
        case 3:
            line.Append("%lld", static_cast<long long>(LE_ReadI64(operand)));
            break;
        case 4:
            line.Append("%s", LE_ReadU32(operand) == 1 ? "true" : "false");
            break;
        case 5: {
            const VMVariableRef ref{LE_ReadU32(operand)};
            if (!ref.InstanceInImmediate()) {
                line.Append("$unknown$");
                break;
            }
            const char* name = Variable_GetName(ref.Id());
            if (!name || std::strncmp(name, "<unknown", 8) == 0)
                line.Append("$%d$", ref.Id());
            else
                line.Append("$%s$", name);
            break;
        }
        case 6:
            AppendString(line, GameString(LE_ReadU32(operand)), LE_ReadU32(operand));
            break;
        case kVMTypeDebugString:
            AppendString(line, DebuggerString(LE_ReadU32(operand)), LE_ReadU32(operand));
            break;
        case 15:
            line.Append("%d", op.Immediate());
            break;
        default:
            break;
    }
}

}  // namespace

void VM_SetDebuggerStrings(const char* const* strings, int32_t count) {
    g_debuggerStrings = strings;
    g_debuggerStringCount = strings && count > 0 ? count : 0;
}

int32_t VM_DebuggerStringCount() {
    return g_debuggerStringCount;
}

uint32_t VM_Disassemble(const char* /*name*/, const uint8_t* code, uint32_t length, uint32_t offset,
                        tagIConsole* out) {
    if (!code || offset >= length || length - offset < 4) return length;
    const VMOpcode op{LE_ReadU32(code + offset)};
    const uint32_t size = VM_InstructionSize(op.word, true);
    // An instruction whose operand runs past the code shows its word alone.
    const bool whole = size <= length - offset;
    LineText line;
    line.Append("[%08x] %08x : ", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code + offset)), offset);
    int column = 11;
    for (uint32_t i = 0; i < (whole ? size : 4); ++i) {
        line.Append("%02x", code[offset + i]);
        column += 2;
    }
    line.PadTo(&column, 36);
    const char* mnemonic = VM_OpcodeName(op.Opcode(), op.word);
    line.Append("%s", mnemonic);
    column += static_cast<int>(std::strlen(mnemonic));
    const uint32_t byte = op.Opcode();
    if (!(byte & 0x80) && !(byte & 0x20)) {
        line.Append("%s%s", VM_TypeSuffix(op.T1()), VM_TypeSuffix(op.T2()));
        column += 4;
    } else if (!(byte & 0x20)) {
        line.Append("%s", VM_TypeSuffix(op.T1()));
        column += 2;
    }
    line.PadTo(&column, 46);
    if (byte == 0x84) {
        line.Append("%d", op.Immediate());
    } else if (op.HasOperand()) {
        if (whole) AppendOperand(line, op, code + offset + 4);
    } else if (op.word & 0x20000000u) {
        line.Append("0x%08x", static_cast<uint32_t>(op.BranchTarget(offset)));
    }
    line.Append("\n");
    if (out) out->Output("%s", line.Text());
    return whole ? offset + size : length;
}

void VM_DisassembleBuffer(const char* name, const VMBuffer* buffer, tagIConsole* out) {
    if (!buffer) return;
    for (uint32_t offset = 0; offset < buffer->m_size;)
        offset = VM_Disassemble(name, buffer->m_pBuffer, buffer->m_size, offset, out);
}

const char* VM_GameString(uint32_t index) {
    return GameString(index);
}

const char* VM_DebuggerString(uint32_t index) {
    return DebuggerString(index);
}
