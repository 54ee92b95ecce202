// The pre-decoder over code loaded by the real loader: the handler each instruction gets (recording
// handlers stand in the slots), both tables byte for byte, the fast forms, blocks shared by several
// code objects decoding once into one record that outlives whichever buffer goes first, and code
// built in memory that fails its check ending the run through VM_Error.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/builtin_table.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/vm_buffer.h"
#include "vm/assembled_game_support.h"
#include "vm/disassembler.h"
#include "vm/predecode.h"
#include "vm/vm_write_buffer.h"

namespace {

// Slot N's recording handler: counts its calls.
int g_calls[42];
template <int N>
uint8_t* Slot(uint32_t, uint8_t* sp, uint8_t*, VMActivation*) {
    ++g_calls[N];
    return sp;
}
template <int... N>
void InstallRecorders(std::integer_sequence<int, N...>) {
    ((g_VMHandlers[N] = Slot<N>), ...);
}
constexpr int kStoreLocal = 32, kConvIntToVariable = 33, kCallBuiltin = 34, kCallScript = 35;
constexpr int kPushLocal = 36, kPushArgument = 37, kPushSelf = 38, kPushElement = 39, kConvVariableToInt = 40;
constexpr int kPopVariable = 41;

void InstallAll() {
    InstallRecorders(std::make_integer_sequence<int, 32>{});
    g_VMStoreLocalHandler = Slot<kStoreLocal>;
    g_VMConvIntToVariableHandler = Slot<kConvIntToVariable>;
    g_VMCallBuiltinFastHandler = Slot<kCallBuiltin>;
    g_VMCallScriptFastHandler = Slot<kCallScript>;
    g_VMPushLocalFastHandler = Slot<kPushLocal>;
    g_VMPushArgumentFastHandler = Slot<kPushArgument>;
    g_VMPushSelfFastHandler = Slot<kPushSelf>;
    g_VMPushElementFastHandler = Slot<kPushElement>;
    g_VMConvVariableToIntHandler = Slot<kConvVariableToInt>;
    g_VMPopVariableHandler = Slot<kPopVariable>;
}

// The recording handler of a slot number (0-31, or one of the fast forms).
VMHandler Recorder(int n) {
    static const VMHandler table[] = {
        Slot<0>,  Slot<1>,  Slot<2>,  Slot<3>,  Slot<4>,  Slot<5>,  Slot<6>,  Slot<7>,  Slot<8>,
        Slot<9>,  Slot<10>, Slot<11>, Slot<12>, Slot<13>, Slot<14>, Slot<15>, Slot<16>, Slot<17>,
        Slot<18>, Slot<19>, Slot<20>, Slot<21>, Slot<22>, Slot<23>, Slot<24>, Slot<25>, Slot<26>,
        Slot<27>, Slot<28>, Slot<29>, Slot<30>, Slot<31>, Slot<32>, Slot<33>, Slot<34>, Slot<35>,
        Slot<36>, Slot<37>, Slot<38>, Slot<39>, Slot<40>, Slot<41>,
    };
    return table[n];
}

class PreDecodeTest : public vm_test::AssembledGameTest {
protected:
    void SetUp() override {
        AssembledGameTest::SetUp();
        InstallAll();
        std::memset(g_calls, 0, sizeof g_calls);
    }
    void TearDown() override {
        for (CCode* c : codes_) delete c;
        codes_.clear();
        AssembledGameTest::TearDown();
        VM_ResetHandlers();
        EXPECT_EQ(VM_DecodedBlockCount(), 0u) << "every record goes with its last buffer";
    }

    // Loads the program and pre-decodes it as the prepare chain does.
    void Load(const std::string& text, const std::vector<pack::ScriptEntry>& scripts = {}) {
        LoadAssembled(text, scripts);
        std::string error;
        ASSERT_TRUE(Runner_PreDecodeCode(&error)) << error;
    }

    CCode* Code(int32_t index) {
        codes_.push_back(new CCode(index, 0));
        return codes_.back();
    }

    std::vector<CCode*> codes_;
};

// One row per instruction of the golden program: its text, the slot it must get, its words.
struct Row {
    const char* text;
    int slot;
    int words;
};

TEST_F(PreDecodeTest, EveryInstructionGetsItsSlotAndBothTablesMatch) {
    const std::vector<Row> rows = {
        {"push.i.e 5", 4, 1},
        {"conv.i.v", kConvIntToVariable, 1},
        {"pop.v.v local.a", kStoreLocal, 2},
        {"push.v self.hp", kPushSelf, 2},
        {"push.d 1.5", 0, 3},
        {"add.d.v", 12, 1},
        {"pop.v.v self.hp", 5, 2},
        {"push.l.v local.a", 1, 2},
        {"push.g.v global.hp", 2, 2},
        {"sub.v.v", 13, 1},
        {"conv.v.i", kConvVariableToInt, 1},
        {"push.i 3", 0, 2},
        {"mul.i.i", 8, 1},
        {"dup.i 0", 6, 1},
        {"set.i.i 3", 21, 1},
        {"bf skip", 24, 1},
        {"push.e 1", 0, 1},
        {"conv.i.v 2", 7, 1},
        {"call.i bc_test_fn 1", kCallBuiltin, 2},
        {"popz.v", kPopVariable, 1},
        {"skip: call.i scr_callee 0", kCallScript, 2},
        {"popz.v", kPopVariable, 1},
        {"push.i 100000", 0, 2},
        {"conv.i.v", kConvIntToVariable, 1},
        {"call.i 499999 1", 25, 2},
        {"popz.v", kPopVariable, 1},
        {"push.i.e -1", 4, 1},
        {"pushenv done", 26, 1},
        {"body: push.i.e 0", 4, 1},
        {"chkindex", 31, 1},
        {"popz.i", 30, 1},
        {"done: popenv body", 27, 1},
        {"push.b true", 0, 2},
        {"bt out", 23, 1},
        {"b out", 22, 1},
        {"out: exit.i", 29, 1},
    };
    std::string text = ".code golden args=1 locals=2\n";
    for (const Row& r : rows) text += std::string("    ") + r.text + "\n";
    Load(text, {{false, "scr_callee", 0, false}});
    CCode* code = Code(0);
    ASSERT_TRUE(code->m_buffer->PreDecode(code->m_name));
    const VMBuffer& b = *code->m_buffer;

    std::vector<void*> handlers;
    std::vector<int32_t> jumps;
    for (size_t i = 0; i < rows.size(); ++i) {
        handlers.push_back(reinterpret_cast<void*>(Recorder(rows[i].slot)));
        jumps.push_back(static_cast<int32_t>(i));
        for (int w = 1; w < rows[i].words; ++w) jumps.push_back(-1);
    }
    handlers.push_back(nullptr);
    jumps.push_back(0);
    ASSERT_EQ(b.m_size, 4 * (jumps.size() - 1));
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(b.m_pConvertedBuffer[i], handlers[i]) << rows[i].text;
    EXPECT_EQ(std::memcmp(b.m_pConvertedBuffer, handlers.data(), 8 * handlers.size()), 0);
    EXPECT_EQ(std::memcmp(b.m_pJumpBuffer, jumps.data(), 4 * jumps.size()), 0);
    for (size_t w = 0; w < jumps.size(); ++w) EXPECT_EQ(b.m_pJumpBuffer[w], jumps[w]) << "word " << w;
    // The deepest point: the index chkindex reads over the with-frame (40 + 4).
    EXPECT_EQ(b.m_maxStackDepth, 44u);
}

// The fast forms by word and operand alone.
TEST(PreDecodeChoice, FastFormsByWordAndFunctionId) {
    InstallAll();
    struct Case {
        uint32_t word;
        int32_t id;
        int slot;
    };
    for (const Case& c : {
             Case{0x4555FFF9u, 0, kStoreLocal},         // pop.v.v local with its operand
             Case{0x0555FFF9u, 0, 5},                   // the same word without the operand flag
             Case{0x4555FFFFu, 0, 5},                   // pop.v.v into self
             Case{0x07520000u, 0, kConvIntToVariable},  // conv.i.v
             Case{0x07520100u, 0, 7},                   // conv.i.v in a script form
             Case{0xD9020001u, 0, kCallBuiltin},
             Case{0xD9020001u, 99999, kCallBuiltin},
             Case{0xD9020001u, 100000, kCallScript},
             Case{0xD9020001u, 499998, kCallScript},
             Case{0xD9020001u, 499999, 25},
             Case{0xD9020001u, 500000, 25},
             Case{0xD9020001u, 500001, 25},
             Case{0x99050001u, 0, 25},  // call.v
             // push.v by reference form (the id's top bits) and instance
             Case{0xC005FFF9u, static_cast<int32_t>(0xA0000000u | 100001), kPushLocal},
             Case{0xC005FFF1u, static_cast<int32_t>(0xA0000000u | 5), kPushArgument},
             Case{0xC005FFFFu, static_cast<int32_t>(0xA0000000u | 100001), kPushSelf},
             Case{0xC005FFF9u, static_cast<int32_t>(0x20000000u | 100001), kPushElement},
             Case{0xC005FFFFu, static_cast<int32_t>(0x20000000u | 100001), kPushElement},
             Case{0xC005FFF1u, static_cast<int32_t>(0x20000000u | 5), 0},       // an argument's element
             Case{0xC005FFFEu, static_cast<int32_t>(0xA0000000u | 100001), 0},  // other
             Case{0xC005FFF9u, static_cast<int32_t>(0xB0000000u | 100001), 0},  // a reference access
             Case{0xC005FFF9u, static_cast<int32_t>(0x80000000u | 100001), 0},  // the instance popped
             Case{0xC005FFF9u, static_cast<int32_t>(0xE0000000u | 100001), 0},  // an instance id
             Case{0xC000FFF9u, static_cast<int32_t>(0xA0000000u | 100001), 0},  // push.d
             Case{0x8005FFF9u, 0, 0},                                           // pushv
             Case{0x07250000u, 0, kConvVariableToInt},                          // conv.v.i
             Case{0x07250100u, 0, 7},                                           // in a script form
             Case{0x07350000u, 0, 7},                                           // conv.v.l
             Case{0x9E050000u, 0, kPopVariable},                                // popz.v
             Case{0x9E020000u, 0, 30},                                          // popz.i
             Case{0xFFFF0000u | 0xFFFF, 0, 31},
         }) {
        uint8_t operand[4];
        LE_WriteU32(operand, static_cast<uint32_t>(c.id));
        EXPECT_EQ(VM_ChooseHandler(c.word, operand), Recorder(c.slot))
            << std::hex << c.word << " " << std::dec << c.id;
    }
    VM_ResetHandlers();
}

TEST_F(PreDecodeTest, CodeObjectsOverOneBlockShareOneDecode) {
    Load(
        ".code first\n    push.i.e 1\n    popz.i\n    exit.i\n.entry second\n    exit.i\n.code third\n    "
        "exit.i\n");
    EXPECT_EQ(VM_DecodedBlockCount(), 2u) << "the loader decoded each block once";
    CCode* first = Code(0);
    CCode* second = Code(1);
    CCode* again = Code(0);
    for (CCode* c : {first, second, again}) ASSERT_TRUE(c->m_buffer->PreDecode(c->m_name));
    EXPECT_EQ(VM_DecodedBlockCount(), 2u);
    EXPECT_EQ(first->m_buffer->m_pConvertedBuffer, second->m_buffer->m_pConvertedBuffer);
    EXPECT_EQ(first->m_buffer->m_pJumpBuffer, again->m_buffer->m_pJumpBuffer);
    EXPECT_EQ(second->m_buffer->m_pJumpBuffer[second->m_entryOffset / 4], 3) << "the entry's own index";
    EXPECT_NE(Code(2)->m_buffer->m_pConvertedBuffer, first->m_buffer->m_pConvertedBuffer);
}

// Buffers over the same bytes share one record; whichever goes first, the others keep running.
TEST_F(PreDecodeTest, TheTablesLiveUntilTheirLastBufferGoes) {
    std::vector<uint8_t> code(16);
    LE_WriteU32(&code[0], 0x840FFFFFu);   // push.i.e -1
    LE_WriteU32(&code[4], 0x9E020000u);   // popz.i
    LE_WriteU32(&code[8], 0x84000007u);   // push.i 7
    LE_WriteU32(&code[12], 0x9C020000u);  // ret.i
    auto* owner = new VMBuffer(code.data(), 16, 0, 0);
    auto* sharer = new VMBuffer(code.data(), 16, 0, 0);
    VMBuffer shorter(code.data(), 8, 0, 0);
    ASSERT_TRUE(owner->PreDecode("owner"));
    ASSERT_TRUE(sharer->PreDecode("sharer"));
    ASSERT_TRUE(shorter.PreDecode("shorter"));
    EXPECT_EQ(owner->m_pConvertedBuffer, sharer->m_pConvertedBuffer);
    EXPECT_NE(shorter.m_pConvertedBuffer, owner->m_pConvertedBuffer) << "another length, another record";
    EXPECT_EQ(shorter.m_pConvertedBuffer[2], nullptr) << "its tables end with its own length";
    EXPECT_EQ(VM_DecodedBlockCount(), 2u);

    // A non-owner's release leaves the tables in place for the owner.
    sharer->FreeDecoded();
    EXPECT_EQ(sharer->m_pConvertedBuffer, nullptr);
    EXPECT_EQ(sharer->m_pJumpBuffer, nullptr);
    ASSERT_NE(owner->m_pConvertedBuffer, nullptr);
    EXPECT_EQ(owner->m_pConvertedBuffer[3], reinterpret_cast<void*>(Recorder(28)));
    ASSERT_TRUE(sharer->PreDecode("sharer"));

    // The owner goes first: the sharer still dispatches through intact tables.
    delete owner;
    EXPECT_EQ(VM_DecodedBlockCount(), 2u);
    int ran = 0;
    for (void** h = sharer->m_pConvertedBuffer; *h; ++h, ++ran)
        reinterpret_cast<VMHandler> (*h)(LE_ReadU32(&code[4 * ran]), nullptr, nullptr, nullptr);
    EXPECT_EQ(ran, 4);
    EXPECT_EQ(g_calls[4], 2);
    EXPECT_EQ(g_calls[30], 1);
    EXPECT_EQ(g_calls[28], 1);
    EXPECT_EQ(sharer->m_pJumpBuffer[3], 3);
    EXPECT_EQ(sharer->m_pJumpBuffer[4], 0) << "the trailing entry";
    delete sharer;
    EXPECT_EQ(VM_DecodedBlockCount(), 1u);
    shorter.FreeDecoded();
    EXPECT_EQ(VM_DecodedBlockCount(), 0u);
}

TEST_F(PreDecodeTest, EmptyCodeHasATableOfOneNullEntry) {
    VMWriteBuffer code(16);
    ASSERT_TRUE(code.PreDecode("empty"));
    ASSERT_NE(code.m_pConvertedBuffer, nullptr);
    EXPECT_EQ(code.m_pConvertedBuffer[0], nullptr);
    EXPECT_EQ(code.m_pJumpBuffer[0], 0);
    // Writing more makes the old tables wrong: they go, and the new code decodes anew.
    code.Write(0x9D000000u);
    EXPECT_EQ(code.m_pConvertedBuffer, nullptr);
    EXPECT_EQ(VM_DecodedBlockCount(), 0u);
    ASSERT_TRUE(code.PreDecode("one"));
    EXPECT_EQ(code.m_pConvertedBuffer[0], reinterpret_cast<void*>(Recorder(29)));
}

// Code built in memory that fails its check ends its run through VM_Error naming the code, the
// fault and the offset, and gets no tables.
TEST_F(PreDecodeTest, BadCodeBuiltInMemoryEndsItsRunThroughVMError) {
    VMWriteBuffer code(16);
    code.Write(0x840FFFFFu);
    code.Write(0x17000000u);
    try {
        code.PreDecode("watch");
        ADD_FAILURE() << "no error";
    } catch (const HbTSKException& e) {
        EXPECT_NE(std::string(e.Message()).find("watch: unknown opcode 0x17 at offset 0x4"),
                  std::string::npos)
            << e.Message();
    }
    EXPECT_EQ(code.m_pConvertedBuffer, nullptr);
    g_RuntimeErrorsSuppressed = true;
    g_RuntimeErrorFlag = false;
    EXPECT_FALSE(code.PreDecode("watch"));
    EXPECT_TRUE(g_RuntimeErrorFlag);
    g_RuntimeErrorsSuppressed = false;
    g_RuntimeErrorFlag = false;
    EXPECT_EQ(VM_DecodedBlockCount(), 0u);
}

// Only code built in memory carries debugger strings, and only indexes inside their table.
TEST_F(PreDecodeTest, DebuggerStringsOnlyInsideTheirTable) {
    const char* strings[] = {"a", "b"};
    VM_SetDebuggerStrings(strings, 2);
    VMWriteBuffer good(16), bad(16);
    for (VMWriteBuffer* b : {&good, &bad}) b->Write(0xC0070000u);
    good.Write(1u);
    bad.Write(2u);
    for (VMWriteBuffer* b : {&good, &bad}) b->Write(0x9E060000u);
    EXPECT_TRUE(good.PreDecode("good"));
    g_RuntimeErrorsSuppressed = true;
    EXPECT_FALSE(bad.PreDecode("bad"));
    g_RuntimeErrorsSuppressed = false;
    g_RuntimeErrorFlag = false;
    VM_SetDebuggerStrings(nullptr, 0);
}

}  // namespace
