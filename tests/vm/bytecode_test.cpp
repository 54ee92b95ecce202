// The bytecode's tables and fields: type widths and suffixes, opcode names over every byte, the
// instruction length the loader and the interpreter step with, the instruction word's fields, the
// variable reference word, function ids, and the growable write buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "vm/bytecode.h"
#include "vm/vm_write_buffer.h"

namespace {

TEST(BytecodeTables, TypeWidthsAndSuffixesOverEveryTypeCode) {
    // Indexed by type code: the bytes of operand that follow the instruction word. Codes 7 to 15
    // carry none.
    const int operand[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Stack widths differ from operand widths at two codes: code 5 takes 4 bytes in the
    // instruction stream but 16 on the stack, and code 6 takes 4 and 8.
    const int stack[16] = {8, 4, 4, 8, 4, 16, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const char* suffix[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                              ".~", ".u", "",   "",   "",   "",   "",   ".e"};
    for (int type = 0; type < 16; ++type) {
        EXPECT_EQ(VM_TypeSize(type), operand[type]) << type;
        EXPECT_EQ(VM_StackTypeSize(type), stack[type]) << type;
        EXPECT_STREQ(VM_TypeSuffix(type), suffix[type]) << type;
        // Callers pass word >> 16: only the low four bits count.
        EXPECT_EQ(VM_TypeSize(0xD900 | type), operand[type]) << type;
        // 0x40 sets a bit above the type's four, so 0x42 must still give the suffix of type 2.
        EXPECT_STREQ(VM_TypeSuffix(0x40 | type), suffix[type]) << type;
    }
    // The stack width is range-checked, not masked: 16 cut to four bits would be type 0 and answer
    // 8.
    EXPECT_EQ(VM_StackTypeSize(16), 0);
    EXPECT_EQ(VM_StackTypeSize(-1), 0);
}

TEST(BytecodeTables, OpcodeNamesOverEveryByte) {
    const std::map<uint32_t, std::string> named = {
        {0x05, "popv"},   {0x07, "conv"},   {0x08, "mul"},     {0x09, "div"},    {0x0A, "rem"},
        {0x0B, "mod"},    {0x0C, "add"},    {0x0D, "sub"},     {0x0E, "and"},    {0x0F, "or"},
        {0x10, "xor"},    {0x11, "neg"},    {0x12, "not"},     {0x13, "shl"},    {0x14, "shr"},
        {0x15, "set"},    {0x45, "pop"},    {0x80, "pushv"},   {0x84, "push.i"}, {0x86, "dup"},
        {0x99, "call"},   {0x9C, "ret"},    {0x9D, "exit"},    {0x9E, "popz"},   {0xB6, "b"},
        {0xB7, "bt"},     {0xB8, "bf"},     {0xBA, "pushenv"}, {0xBB, "popenv"}, {0xC0, "push"},
        {0xC1, "push.l"}, {0xC2, "push.g"}, {0xC3, "push.b"},  {0xD9, "call"},   {0xFF, "break"},
    };
    // std::map silently drops a repeated key, so a byte listed twice would shorten the table; the
    // count catches that.
    ASSERT_EQ(named.size(), 35u);
    for (uint32_t byte = 0; byte < 256; ++byte) {
        auto it = named.find(byte);
        // Shifting the byte to the top leaves the immediate 0, which keeps 0xFF at plain "break"
        // instead of the name of a sub-operation.
        EXPECT_STREQ(VM_OpcodeName(byte, byte << 24), it == named.end() ? "unknown" : it->second.c_str())
            << std::hex << byte;
        // Only the low 8 bits of the first argument name the opcode.
        EXPECT_STREQ(VM_OpcodeName(0x100 | byte, byte << 24), VM_OpcodeName(byte, byte << 24));
    }
}

TEST(BytecodeTables, BreakSubOperationsByImmediate) {
    // Ordered by immediate: 0xFFF7 (-9) is "restorearef" and 0xFFFF (-1) is "chkindex", so the
    // index is imm - 0xFFF7.
    const char* names[9] = {"restorearef", "savearef", "setstatic", "isstaticok", "setowner",
                            "pushac",      "popaf",    "pushaf",    "chkindex"};
    // A 16-bit counter would wrap after 0xFFFF and the loop would not end. The ASSERT inside stops
    // at the first mismatch instead of reporting thousands.
    for (uint32_t imm = 0; imm <= 0xFFFF; ++imm) {
        const char* expected = imm >= 0xFFF7 ? names[imm - 0xFFF7] : "break";
        ASSERT_STREQ(VM_OpcodeName(0xFF, 0xFFFF0000u | imm), expected) << imm;
    }
    // As 16 bits -10 is 0xFFF6, one below the first named immediate.
    EXPECT_STREQ(VM_OpcodeName(0xFF, 0xFFFF0000u | static_cast<uint16_t>(-10)), "break");
    // The immediate matters only for the break byte.
    EXPECT_STREQ(VM_OpcodeName(0xC0, 0xC000FFFFu), "push");
}

TEST(BytecodeTables, InstructionLengthByOperandFlagAndType) {
    // The 4-byte word plus the operand width of type 1: type 0 gives 4 + 8 = 12, type 2 gives 4 +
    // 4 = 8, type 15 gives 4.
    const uint32_t game[16] = {12, 8, 8, 12, 8, 8, 8, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    for (uint32_t t1 = 0; t1 < 16; ++t1) {
        // Opcode 0xC0 has the operand flag, bit 30, set. The shift binds tighter than the or, so
        // t1 lands in bits 16 to 19.
        const uint32_t with = 0xC0000000u | t1 << 16;
        EXPECT_EQ(VM_InstructionSize(with, false), game[t1]) << t1;
        // The second argument matters for type 7 alone: 8 bytes with it, 4 without, so a wrong
        // flag would make a reader step into the middle of an instruction.
        EXPECT_EQ(VM_InstructionSize(with, true), t1 == 7 ? 8u : game[t1]) << t1;
        // Without the operand flag only the word itself, whatever the types.
        EXPECT_EQ(VM_InstructionSize(0x80000000u | t1 << 16 | 0xF00000u, true), 4u) << t1;
    }
    // The operand flag is set in 0xFF too, but type 15 has width 0, so the length stays 4.
    EXPECT_EQ(VM_InstructionSize(0xFFFF0000u, true), 4u) << "a breakpoint";
    EXPECT_EQ(VM_InstructionSize(0xFF020000u, false), 8u) << "a break with a 4-byte operand";
}

TEST(BytecodeTables, InstructionWordFields) {
    struct Case {
        uint32_t word;
        uint32_t opcode, handler;
        bool operand;
        int t1, t2, mode;
        bool structFlag;
        int32_t immediate, branch;
    };
    // The fields overlap, so one word is read several ways. The handler index is the low five bits
    // of the opcode (0xD9 gives 25). The branch offset is the low 23 bits, signed: 0x84F5FFFF
    // holds 0x75FFFF, and minus 0x800000 that is -655361. Bit 23 is the struct flag and stays out
    // of the offset, so 0xBA800010 still branches by 16.
    for (const Case& c : {
             Case{0x84F5FFFFu, 0x84, 4, false, 5, 15, 15, true, -1, -655361},
             Case{0xC00FFFFFu, 0xC0, 0, true, 15, 0, 15, false, -1, 0xFFFFF},
             Case{0x15000300u, 0x15, 21, false, 0, 0, 3, false, 768, 768},
             Case{0xD9020002u, 0xD9, 25, true, 2, 0, 0, false, 2, 0x20002},
             Case{0xB6000000u, 0xB6, 22, false, 0, 0, 0, false, 0, 0},
             Case{0xB67FFFFFu, 0xB6, 22, false, 15, 7, 15, false, -1, -1},
             Case{0xBA800010u, 0xBA, 26, false, 0, 8, 0, true, 16, 16},
             Case{0xB7400000u, 0xB7, 23, false, 0, 4, 0, false, 0, -0x400000},
             Case{0x0C520000u, 0x0C, 12, false, 2, 5, 0, false, 0, 0x520000 - 0x800000},
         }) {
        const VMOpcode op{c.word};
        EXPECT_EQ(op.Opcode(), c.opcode) << std::hex << c.word;
        EXPECT_EQ(op.HandlerIndex(), c.handler) << std::hex << c.word;
        EXPECT_EQ(op.HasOperand(), c.operand) << std::hex << c.word;
        EXPECT_EQ(op.T1(), c.t1) << std::hex << c.word;
        EXPECT_EQ(op.T2(), c.t2) << std::hex << c.word;
        EXPECT_EQ(op.Mode(), c.mode) << std::hex << c.word;
        EXPECT_EQ(op.StructFlag(), c.structFlag) << std::hex << c.word;
        EXPECT_EQ(op.Immediate(), c.immediate) << std::hex << c.word;
        EXPECT_EQ(op.BranchOffset(), c.branch) << std::hex << c.word;
    }
    // Offsets count 4-byte words from the branch's own address: 0x40 + 3 * 4 = 0x4C, and -1 gives
    // 0x3C.
    EXPECT_EQ(VMOpcode{0xB6000000u}.BranchTarget(0x40), 0x40) << "offset 0 targets the branch itself";
    EXPECT_EQ(VMOpcode{0xB67FFFFFu}.BranchTarget(0x40), 0x3C) << "0x7FFFFF is one word back";
    EXPECT_EQ(VMOpcode{0xB6000003u}.BranchTarget(0x40), 0x4C);
}

TEST(BytecodeTables, VariableReferenceWord) {
    struct Case {
        uint32_t operand;
        uint32_t word;  // the instruction, for its immediate
        int32_t id;
        bool ref, inImmediate, noIndex;
        int32_t instance;
    };
    // The id is the low 27 bits: 0xE00186A5 holds 0x186A5 = 100005. Bits 28, 29 and 31 answer
    // IsReference, InstanceInImmediate and NoIndex. The instance comes from the instruction's
    // signed immediate, where 0xFFF9 is -7; in the second row an immediate of 4 answers instance
    // 100004.
    for (const Case& c : {
             Case{0xA0000007u, 0x45550000u | 0xFFFF, 7, false, true, true, -1},
             Case{0xE00186A5u, 0x45550004u, 100005, false, true, true, 100004},
             Case{0x17FFFFFFu, 0xC0050003u, 0x7FFFFFF, true, false, false, 3},
             Case{0x80000000u | 100000u, 0x4555FFF9u, 100000, false, false, true, -7},
         }) {
        const VMVariableRef ref{c.operand};
        const VMOpcode op{c.word};
        EXPECT_EQ(ref.Id(), c.id) << std::hex << c.operand;
        EXPECT_EQ(ref.IsReference(), c.ref) << std::hex << c.operand;
        EXPECT_EQ(ref.InstanceInImmediate(), c.inImmediate) << std::hex << c.operand;
        EXPECT_EQ(ref.NoIndex(), c.noIndex) << std::hex << c.operand;
        EXPECT_EQ(ref.Instance(op), c.instance) << std::hex << c.operand;
    }
}

TEST(BytecodeTables, FunctionIdsClassify) {
    struct Case {
        int32_t id;
        VMFunctionKind kind;
        int32_t index;
    };
    // The rows stand on both sides of each boundary. A script index is the id minus 100000 and an
    // extension index the id minus 500000; 499999 is cut out of the script range and has no index
    // of its own.
    for (const Case& c : {
             Case{-1, VMFunctionKind::Invalid, -1},
             Case{0, VMFunctionKind::Builtin, 0},
             Case{99999, VMFunctionKind::Builtin, 99999},
             Case{100000, VMFunctionKind::Script, 0},
             Case{100003, VMFunctionKind::Script, 3},
             Case{499998, VMFunctionKind::Script, 399998},
             Case{499999, VMFunctionKind::ScriptFromFirstArgument, -1},
             // Extension function 0 is callable: ids from 500000 are extensions.
             Case{500000, VMFunctionKind::Extension, 0},
             Case{500001, VMFunctionKind::Extension, 1},
         }) {
        const VMFunctionTarget target = VM_ClassifyFunction(c.id);
        EXPECT_EQ(target.kind, c.kind) << c.id;
        EXPECT_EQ(target.index, c.index) << c.id;
    }
}

class WriteBufferTest : public ::testing::Test {
protected:
    // The hook is a global, so a test's replacement would otherwise go on running for buffers
    // destroyed in later tests.
    void TearDown() override { VMBuffer_FreeDecodedHook = default_hook_; }
    // Read when the fixture is constructed, which is before the test body can replace the hook.
    void (*default_hook_)(VMBuffer*) = VMBuffer_FreeDecodedHook;
};

TEST_F(WriteBufferTest, WritesLittleEndianWordsAndGrowsByDoubling) {
    VMWriteBuffer buffer(8);
    EXPECT_EQ(buffer.Capacity(), 8u);
    EXPECT_EQ(buffer.m_size, 0u) << "the write position starts at the start";
    buffer.Write(0xC0020000u);
    buffer.Write(static_cast<int32_t>(-2));
    EXPECT_EQ(buffer.Capacity(), 8u);
    buffer.Reserve(20);  // 8 written + 20: 8 -> 16 -> 32
    EXPECT_EQ(buffer.Capacity(), 32u);
    buffer.Reserve(4);
    EXPECT_EQ(buffer.Capacity(), 32u) << "room enough already";
    buffer.Write(1.5);
    buffer.Write(static_cast<int64_t>(0x0123456789ABCDEFll));
    buffer.Write(true);
    buffer.Write(2.5f);
    ASSERT_EQ(buffer.m_size, 32u);
    // Taken after the last write that fits. The write of 7 below grows the buffer and may move it,
    // so the final check reads m_pBuffer again.
    const uint8_t* b = buffer.m_pBuffer;
    EXPECT_EQ(LE_ReadU32(b), 0xC0020000u) << "what was written survives the growth";
    EXPECT_EQ(LE_ReadI32(b + 4), -2);
    EXPECT_EQ(LE_ReadF64(b + 8), 1.5) << "a double is two words, low word first";
    EXPECT_EQ(LE_ReadU32(b + 16), 0x89ABCDEFu);
    EXPECT_EQ(LE_ReadU32(b + 20), 0x01234567u);
    // A bool takes a whole 4-byte word, which keeps the writes that follow aligned.
    EXPECT_EQ(LE_ReadU32(b + 24), 1u);
    EXPECT_EQ(LE_ReadF32(b + 28), 2.5f);
    // The buffer is exactly full at 32 bytes, so one more word forces 32 -> 64.
    buffer.Write(7u);
    EXPECT_EQ(buffer.Capacity(), 64u);
    EXPECT_EQ(LE_ReadU32(buffer.m_pBuffer + 32), 7u);
}

// The decoded tables go while the bytes they were made from still exist.
TEST_F(WriteBufferTest, DestructorReleasesTheDecodedTablesBeforeTheBytes) {
    // Static because the hook is a plain function pointer: the lambda may not capture a local.
    static std::string seen;
    seen.clear();
    VMBuffer_FreeDecodedHook = [](VMBuffer* b) {
        if (b->m_pBuffer)
            seen += std::to_string(LE_ReadU32(b->m_pBuffer)) + ";";
        else
            seen += "none;";
    };
    {
        VMWriteBuffer buffer(4);
        buffer.Write(41u);
    }
    // Compares the first entry alone: the hook must have seen the written word 41 while the bytes
    // were readable. Later calls may append more.
    EXPECT_EQ(seen.substr(0, 3), "41;") << seen;
}

TEST_F(WriteBufferTest, PlainBuffersFreeOnlyBytesTheyWereHanded) {
    const int64_t before = MemoryManager_GetStats().heapBlocks;
    uint8_t borrowed[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    { VMBuffer over(borrowed, sizeof borrowed, 0, 0); }
    EXPECT_EQ(borrowed[0], 1) << "borrowed bytes stay (the sanitizer build checks no free happened)";
    auto* owned =
        static_cast<uint8_t*>(MemoryManager::Alloc(65536, __FILE__, __LINE__, true));  // past the buckets
    {
        VMBuffer buffer;
        // Adopting passes ownership to the buffer, so its destructor must free the block and
        // nothing here may.
        buffer.AdoptCode(owned, 65536);
    }
    EXPECT_EQ(MemoryManager_GetStats().heapBlocks, before) << "adopted bytes are freed";
}

}  // namespace
