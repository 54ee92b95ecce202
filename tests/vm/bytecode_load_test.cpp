// Bytecode through the real loader: programs assembled by tessel-pack, loaded with the header
// pre-pass and the chunk walk, end up in the code objects' buffers word for word with the linked
// ids in place, in both record layouts and with a shared block; bad records stop the load with the
// chunk and offset named; the disassembler prints them line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/builtin_table.h"
#include "core/console.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/vm_buffer.h"
#include "pack/bytecode_assembler.h"
#include "runner/loader_test_support.h"
#include "vm/bytecode.h"
#include "vm/disassembler.h"
#include "vm/vm_write_buffer.h"

namespace {

// Gives bc_test_fn a routine to be registered with. The tests look at the id that the linker
// writes for the name, so the body has nothing to do.
void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Packs assembled programs into a game file, loads it and compares the code objects with what the
// assembler produced. The fixture owns the code objects it makes, and they must be gone before the
// loaded image is.
class BytecodeLoadTest : public loader_test::LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        int32_t id;
        // Registers the name only if the lookup fails, so that repeated setups do not add it
        // twice. The second lookup then fetches the id in either case.
        if (!Builtin_FindId("bc_test_fn", &id)) Builtin_Register("bc_test_fn", Nothing, -1);
        Builtin_FindId("bc_test_fn", &fn_id_);
    }
    void TearDown() override {
        // The buffers of these objects point into the loaded image, so the objects go before the
        // loader's teardown.
        for (CCode* c : codes_) delete c;
        codes_.clear();
        Script_Init();
        LoaderTest::TearDown();
    }

    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. After an
    // assembly error the test therefore carries on with whatever the program holds, and the
    // assembler's message is the failure to read first.
    static pack::AssembledProgram Assemble(const std::string& text) {
        pack::AssembledProgram program;
        std::string error;
        EXPECT_TRUE(pack::AssembleBytecode(text, &program, &error)) << error;
        return program;
    }

    // Header, the scripts, the program and its debug side file.
    void Pack(const pack::AssembledProgram& program, const std::vector<pack::ScriptEntry>& scripts = {}) {
        pack::GameDataWriter w;
        pack::HeaderInfo header;
        // The version has to match the layout the program was assembled in, since the loader
        // decides by it how to read the records: 17 goes with the new layout and 14 with the old.
        header.bytecode_version = program.new_layout ? 17 : 14;
        pack::WriteHeaderChunk(w, header);
        if (!scripts.empty()) pack::WriteScriptChunk(w, scripts);
        pack::WriteAssembledProgram(w, program);
        // The side file carries the sources and shares the game file's base name. It has to be
        // written before the load that picks it up.
        tessel_test::WriteFileBytes("assets/game.hbdebug",
                                    pack::BuildDebugFile(pack::AssembledDebugFile(program)));
        WriteGame(w);
    }

    // Makes the code object for a creation index and keeps it for TearDown to delete. Objects are
    // stored in the order of the calls, so after ExpectLinkedWords has run first, codes_[i] is
    // code number i.
    CCode* Code(int32_t index) {
        codes_.push_back(new CCode(index, 0));
        return codes_.back();
    }

    // Every word of the loaded buffers: the assembler's own, with the linker's ids where the names
    // were used. `expected` is the program in the new layout (old code is converted on load).
    void ExpectLinkedWords(const pack::AssembledProgram& expected) {
        for (size_t i = 0; i < expected.codes.size(); ++i) {
            const pack::AssembledCode& code = expected.codes[i];
            // Codes may name the same block, as an .entry does. The block's words are then
            // compared once for each of them, through that code's own buffer.
            const pack::AssembledBlock& block = expected.blocks[code.block];
            CCode* c = Code(static_cast<int32_t>(i));
            ASSERT_NE(c->m_buffer, nullptr) << code.name;
            const VMBuffer& b = *c->m_buffer;
            EXPECT_STREQ(c->m_name, code.name.c_str());
            EXPECT_EQ(c->m_entryOffset, static_cast<int32_t>(code.entry_offset)) << code.name;
            ASSERT_EQ(b.m_size, 4 * block.words.size()) << code.name;
            // Starts from the assembler's words and then splits them in two: words whose final
            // value can be worked out here are corrected in want, and the rest are marked in
            // linked and checked by meaning instead of by value.
            std::vector<uint32_t> want = block.words;
            std::vector<bool> linked(want.size(), false);
            for (const pack::CodeUse& use : block.uses) {
                // For a function, use.word is the operand itself, and its value is the id
                // registered under the name. For a variable, use.word is the instruction, so the
                // linked operand is the word after it.
                if (use.kind == pack::UseChain::FunctionNew) {
                    int32_t id = -1;
                    Builtin_FindId(expected.functions.at(use.chain).c_str(), &id);
                    want[use.word] = static_cast<uint32_t>(id);
                } else {
                    linked[use.word + 1] = true;
                }
            }
            for (const auto& [word, text] : block.strings) {
                linked[word] = true;
                // The operand of a string push is an index into the string table. The table's
                // entry is an offset into the image, and the text begins 4 bytes after that
                // offset.
                const uint32_t index = LE_ReadU32(b.m_pBuffer + 4 * word);
                EXPECT_LT(index, Runner_GameData().stringCount);
                const uint32_t entry = WordAt(Runner_GameData().stringEntries + 4 * index);
                EXPECT_STREQ(reinterpret_cast<const char*>(Runner_GameData().image + entry + 4),
                             text.c_str());
            }
            for (size_t k = 0; k < want.size(); ++k) {
                const uint32_t got = LE_ReadU32(b.m_pBuffer + 4 * k);
                // Instruction words, numbers, branches and function ids have to match exactly.
                // String operands were already followed to their text above, so the branch below
                // skips them and handles variables.
                if (!linked[k]) {
                    EXPECT_EQ(got, want[k]) << code.name << " word " << k;
                } else if (std::none_of(block.strings.begin(), block.strings.end(),
                                        [&](const auto& s) { return s.first == k; })) {
                    // A variable: its flags stay, the id is the name's slot.
                    EXPECT_EQ(got & 0xF0000000u, want[k] & 0xF0000000u) << code.name << " word " << k;
                    // The low 27 bits are the variable's id. Ids are handed out during the load,
                    // so the number cannot be predicted; turning it back into a name and looking
                    // for that among the program's variables can be checked.
                    const char* name = Variable_GetName(static_cast<int32_t>(got & 0x07FFFFFFu));
                    bool known = false;
                    for (const auto& [chain, use] : expected.variables) known = known || use.second == name;
                    EXPECT_TRUE(known) << code.name << " word " << k << ": " << name;
                }
            }
        }
    }

    std::vector<CCode*> codes_;
    int32_t fn_id_ = -1;
};

// Shared by the tests of both layouts. It has one of each thing the linker fills in, namely
// variables, a string, a built-in and a script call, plus a backward branch and operands that must
// come through unchanged.
constexpr char kBody[] = R"(
    push.v self.hp
    push.i 3
    add.i.v
    pop.v.v global.total
    push.s "greeting"
    call.i bc_test_fn 1
    neg.v
loop:
    push.v local.k[]
    bt loop
    call.i scr_callee 0
    ret.v
)";

TEST_F(BytecodeLoadTest, NewLayoutBuffersHoldTheAssembledWordsWithLinkedIds) {
    // Three codes in two blocks: the entry named tail starts at the exit.i that ends the first
    // block, and other has a block of its own.
    const std::string text =
        std::string(".code scr_callee args=1 locals=2 flags=2\n") + kBody +
        ".entry tail args=0 locals=0\n    exit.i\n.code other\n    push.v self.hp\n    ret.v\n";
    const pack::AssembledProgram program = Assemble(text);
    Pack(program, {{false, "scr_callee", 0, false}});
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    EXPECT_FALSE(g_CompiledMode) << "no compiled function table: a bytecode build";
    // ".entry" makes a record of its own sharing the first block; the test expects it as its own
    // code of the same block.
    ExpectLinkedWords(program);
    // Codes 0 and 1 are the objects that ExpectLinkedWords has just created.
    CCode* first = codes_[0];
    CCode* tail = codes_[1];
    EXPECT_EQ(first->m_buffer->m_pBuffer, tail->m_buffer->m_pBuffer) << "one code pointer for a shared block";
    // The exit.i is a single word at the very end of the block, so the entry lies 4 bytes before
    // the block's size.
    EXPECT_EQ(tail->m_entryOffset, 4 * static_cast<int32_t>(program.blocks[0].words.size()) - 4);
    EXPECT_TRUE(GameData_HoldsPointer(first->m_buffer->m_pBuffer)) << "the buffer points into the image";
    EXPECT_EQ(first->m_argumentCount, 1);
    EXPECT_EQ(first->LocalsCount(), 2);
    EXPECT_EQ(first->m_buffer->m_numLocals, 2);
    // The arguments sit in the low bits and the locals start at bit 13: 1 | 2 << 13 is 16385. Both
    // counts come from the .code line.
    EXPECT_EQ(first->m_buffer->m_argumentWord, 1 | 2 << 13);
    EXPECT_EQ(first->m_flags, 2);
    // Code already in the new layout is used where it lies in the image, so no converted copy is
    // made.
    EXPECT_EQ(first->m_buffer->m_pConvertedBuffer, nullptr);
    EXPECT_EQ(first->m_buffer->m_pJumpBuffer, nullptr);
}

TEST_F(BytecodeLoadTest, OldLayoutCodeIsConvertedToTheNewNumbering) {
    const std::string body = std::string(".code scr_callee\n") + kBody +
                             ".code other\n    set.d.d 3\n    b other_end\nother_end:\n    exit.i\n";
    // The old layout keeps no reference flags and no local names; the body uses neither.
    const pack::AssembledProgram program = Assemble(".layout old\n" + body);
    Pack(program, {{false, "scr_callee", 0, false}});
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    // The same body assembled in the new layout is the expected result, so the conversion is
    // compared word by word and not just by its size.
    ExpectLinkedWords(Assemble(body));
    // The first word of other. The opcode is in the top byte, 0x15, the comparison kind 3 in the
    // second lowest byte, and the two d types are zero.
    EXPECT_EQ(LE_ReadU32(codes_[1]->m_buffer->m_pBuffer), 0x15000300u) << "old 0x13 is set with kind 3";
    // The .code line gives no counts here, so both must come out as zero after an old-layout load.
    EXPECT_EQ(codes_[0]->m_argumentCount, 0);
    EXPECT_EQ(codes_[0]->LocalsCount(), 0);
}

TEST_F(BytecodeLoadTest, CodeObjectsTakeTheRecordAndTheSideFilesSource) {
    Pack(
        Assemble(".code first args=3 locals=4 flags=5\n.source x = 1;\n.source y = 2;\n    exit.i\n"
                 ".code second\n    exit.i\n"));
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    // The lower bits pick the record, here index 0, and the top bit ends up in the flags: 5 from
    // the record with 0x80000000 makes 0x80000005.
    CCode* first = Code(static_cast<int32_t>(0x80000000u));  // the creation index's top bit stays
    EXPECT_STREQ(first->m_name, "first");
    EXPECT_EQ(first->m_index, 0);
    EXPECT_EQ(first->m_argumentCount, 3);
    EXPECT_EQ(first->LocalsCount(), 4);
    EXPECT_EQ(static_cast<uint32_t>(first->m_flags), 0x80000005u);
    // The two .source lines are joined by a newline, with none after the last.
    EXPECT_STREQ(first->m_source, "x = 1;\ny = 2;");
    EXPECT_STREQ(Code(1)->m_source, "") << "no source for the second";
    CCode* outside = Code(2);
    EXPECT_EQ(outside->m_buffer, nullptr) << "an index past the code chunk has no code";
    EXPECT_EQ(outside->m_name, nullptr);
}

TEST_F(BytecodeLoadTest, ScriptPrepareGivesEveryScriptItsCode) {
    // The three entries take script slots 0, 1 and 2. The middle one is an empty slot: it keeps
    // its number, so scr_helper is script 2 although its code is number 1.
    Pack(Assemble(".code main\n    exit.i\n.code helper\n    ret.v\n"),
         {{false, "scr_main", 0, false}, {true, "", 0, false}, {false, "scr_helper", 1, true}});
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    ASSERT_TRUE(Script_Prepare());
    ASSERT_NE(Script_Data(0)->GetCode(), nullptr);
    EXPECT_STREQ(Script_Data(0)->GetCode()->m_name, "main");
    EXPECT_EQ(Script_Data(0)->GetCode()->m_kind, 1) << "type 0";
    // An empty slot has no script object, so code that walks the scripts has to expect null here.
    EXPECT_EQ(Script_Data(1), nullptr);
    CCode* helper = Script_Data(2)->GetCode();
    ASSERT_NE(helper->m_buffer, nullptr);
    EXPECT_STREQ(helper->m_name, "helper");
    // The last field of the script entry, true for scr_helper, arrives as the top bit of the
    // code's flags.
    EXPECT_EQ(static_cast<uint32_t>(helper->m_flags) & 0x80000000u, 0x80000000u) << "a constructor";
}

TEST_F(BytecodeLoadTest, ScriptsWithoutACodeChunkFailToPrepare) {
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    // The entry refers to code 0 in a file without a code chunk. Loading still succeeds, and the
    // gap is noticed when the scripts are prepared.
    pack::WriteScriptChunk(w, {{false, "scr_lonely", 0, false}});
    WriteGame(w);
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    try {
        Script_Prepare();
        ADD_FAILURE() << "no error";
    } catch (const HbTSKException& e) {
        // rfind with position 0 can match only at the very start, so this tests the prefix and
        // leaves the rest of the message open.
        EXPECT_EQ(std::string(e.Message()).rfind("COMPILATION ERROR in Script: scr_lonely\n", 0), 0u)
            << e.Message();
    }
    // The same failure with errors suppressed takes the other path: nothing is thrown, the call
    // returns false and the error flag is set. The global is switched back at the end so that
    // later errors throw again.
    g_RuntimeErrorsSuppressed = true;
    EXPECT_FALSE(Script_Prepare());
    EXPECT_TRUE(g_RuntimeErrorFlag);
    g_RuntimeErrorsSuppressed = false;
}

TEST_F(BytecodeLoadTest, ACompiledBuildMakesNoBuffer) {
    // Static because the hook below is a lambda without captures, and because the info it fills
    // keeps pointers to these arrays after it has returned. The last check compares against the
    // address of scripts[0].
    static GameCodeScriptEntry scripts[] = {{"tsk_Script_main", nullptr, nullptr}};
    static GameCodeNameRecord* none[] = {nullptr};
    GameCode_GetInfo = [](GameCodeInfo* info) {
        info->scriptCount = 1;
        info->scripts = scripts;
        info->variables = none;
        info->functions = none;
        return true;
    };
    // The code entry carries the compiled entry's name: a compiled game binds code by index and checks it.
    Pack(Assemble(".code tsk_Script_main\n    exit.i\n"), {{false, "tsk_Script_main", 0, false}});
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    EXPECT_TRUE(g_CompiledMode);
    CCode* code = Code(0);
    EXPECT_EQ(code->m_buffer, nullptr);
    EXPECT_STREQ(code->m_name, "tsk_Script_main") << "bound to the compiled entry";
    // Preparing succeeds without any bytecode: the script gets the compiled entry and no code
    // object.
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(Script_Data(0)->GetCode(), nullptr);
    EXPECT_EQ(Script_Data(0)->m_entry, &scripts[0]);
}

// Every record field is checked against what holds it before the code is used.
TEST_F(BytecodeLoadTest, BadRecordsStopTheLoadNamingTheChunkAndOffset) {
    // Byte offsets of the damaged fields within a code record. The record also holds, at 12, the
    // distance to its code, which the loop reads to find the code words.
    enum Field { kName = 0, kLength = 4, kEntry = 16 };
    struct Case {
        const char* what;
        const char* program;
        int record;
        int field;  // -1: leave the record
        uint32_t value;
        const char* message;
        int at;  // offset named: the record's field, or the word of code (+100: word index)
    };
    // Two records on one block of 16 bytes: push.i with its operand takes 8, and the two exit.i
    // take 4 each. Offset 4 is therefore the operand of the push, 16 is just past the end, and a
    // length of 20 claims 4 bytes too many.
    const char* two = ".code a\n    push.i 1\n    exit.i\n.entry b\n    exit.i\n";
    for (const Case& c : {
             Case{"name outside the file", two, 0, kName, 0xFFFFFF00u, "CODE: code name outside the file", 0},
             Case{"name without terminator", two, 0, kName, 0, "CODE: code name outside the file", 0},
             Case{"length not a multiple of 4", two, 0, kLength, 6,
                  "CODE: code length 6 is not a multiple of 4", 4},
             Case{"entry on an operand", two, 1, kEntry, 4,
                  "CODE: entry offset 0x4 is not an instruction of its code", 16},
             Case{"entry past the block", two, 1, kEntry, 16,
                  "CODE: entry offset 0x10 is not an instruction of its code", 16},
             Case{"shared record claims more", two, 1, kLength, 20,
                  "CODE: code length 20 claims more than the 16 bytes of its shared block", 4},
             Case{"last instruction runs past", ".code a\n    exit.i\n    .word 0xC0000000\n", 0, -1, 0,
                  "CODE: instruction runs past the end of its code", 101},
             Case{"debugger string operand", ".code a\n    exit.i\n    push.ds 0\n", 0, -1, 0,
                  "CODE: debugger string operand in game code", 101},
         }) {
        SCOPED_TRACE(c.what);
        pack::GameDataWriter w;
        pack::WriteHeaderChunk(w, pack::HeaderInfo{});
        pack::WriteAssembledProgram(w, Assemble(c.program));
        // The file is built intact and damaged afterwards in its bytes, so that exactly one field
        // is wrong and the offset it should be reported at is known.
        std::vector<uint8_t> bytes = w.Build();
        GameDataImage image(bytes.data(), bytes.size());
        std::vector<GameDataChunk> chunks;
        std::string error;
        ASSERT_TRUE(image.Chunks(&chunks, &error));
        // Found by walking the chunks, so the test does not depend on where the writer places this
        // one.
        uint32_t payload = 0;
        for (const GameDataChunk& chunk : chunks)
            if (std::string(chunk.tag) == "CODE") payload = chunk.offset;
        // The payload starts with a 4-byte count followed by one file offset for each record, so
        // record 1 is looked up at payload + 8.
        const uint32_t record = LE_ReadU32(bytes.data() + payload + 4 + 4 * c.record);
        if (c.field >= 0) LE_WriteU32(bytes.data() + record + c.field, c.value);
        // A value of 0 for the name serves as a marker and is not the offset tested. The name is
        // moved to the last byte of the file, so a search for its terminator would leave the file.
        if (c.field == kName && c.value == 0) {
            // A name offset at the file's last byte, which is not a zero.
            bytes.back() = 'x';
            LE_WriteU32(bytes.data() + record, static_cast<uint32_t>(bytes.size() - 1));
        }
        // The distance stored at 12 counts from that field itself, not from the start of the
        // record or the file.
        const uint32_t code_at = record + 12 + LE_ReadU32(bytes.data() + record + 12);
        // Values from 100 up mean a word of the code: 101 is word 1, that is code_at + 4. Smaller
        // values are a byte offset within the record.
        const uint32_t at = c.at >= 100 ? code_at + 4 * (c.at - 100) : record + c.at;
        tessel_test::WriteFileBytes("assets/game.unx", bytes);
        // Each case loads a file of its own, so the data of the previous one is released, and the
        // log emptied so that an earlier message cannot satisfy this case.
        Runner_FreeGameData();
        loader_test::Captured().clear();
        EXPECT_FALSE(LoadAll());
        char where[40];
        std::snprintf(where, sizeof where, " at offset 0x%x", at);
        EXPECT_TRUE(Logged(std::string(c.message) + where)) << where << "\n" << loader_test::Captured();
    }
}

// Masks the address column, which depends on where the image lies.
std::string Masked(std::string text) {
    // An address is a bracket, eight characters and a closing bracket. The check of the tenth
    // character keeps other brackets unchanged, and the step of 10 moves past the address just
    // masked.
    for (size_t at = 0; (at = text.find('[', at)) != std::string::npos; at += 10)
        if (at + 9 < text.size() && text[at + 9] == ']') text.replace(at + 1, 8, "xxxxxxxx");
    return text;
}

// Prints the whole buffer into a console held in memory and masks the addresses, so the text can
// be compared between runs that load the image at different places.
std::string Disassembled(const CCode* code) {
    TErrStreamConsole out;
    VM_DisassembleBuffer(code->m_name, code->m_buffer, &out);
    return Masked(out.Text());
}

// Compares a full listing with a fixed text. Branch words count words from the branch itself: bt
// at 0x70 holds 0x28, which is 40 words or 0xa0 bytes, and prints as 0x00000110. A backward branch
// holds a negative count, so b at 0x6c goes back 27 words to 0.
TEST_F(BytecodeLoadTest, DisassemblyPrintsEveryOpcodeAndType) {
    Pack(Assemble(R"(.code golden
start:
    popv.v.v -1
    conv.i.v
    mul.d.d
    div.f.f
    rem.l.l
    mod.b.b
    add.v.v
    sub.s.s
    and.ds.u
    or.~.e
    xor.i.i
    neg.i
    not.b.b
    shl.i.i
    shr.i.i
    set.d.d 3
    pop.v.v self.hp
    pop.v.v stack.hp[]
    pushv.v -9
    push.i.e -1
    dup.v 0
    call.v 1
    ret.v
    exit.i
    popz.v
    b start
    bt end
    bf start
    pushenv start
    popenv end
    push.d 1.5
    push.f -0.25
    push.i 42
    push.l 8589934592
    push.b true
    push.b false
    push.v global.score
    push.s "hi there"
    push.e -3
    push
    push.l.v local.k
    push.g.v global.score
    push.b.v builtin.hp
    call.i bc_test_fn 2
    call.i 499999 1
    break
    chkindex
    break -10
    .word 0xFF020000
    .word 7
    .word 0x17000000
end:
    exit.i
)"));
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    CCode* code = Code(0);
    ASSERT_NE(code->m_buffer, nullptr);
    // The offset, then the bytes padded until the column counter (11 at the bytes) reaches 36,
    // the mnemonic until it reaches 46 (suffixes count as 2 or 4 columns), the operand. Operand words the
    // linker wrote are filled in below.
    std::string expected =
        "[xxxxxxxx] 00000000 : ffff5505                 popv.v.v  \n"
        "[xxxxxxxx] 00000004 : 00005207                 conv.i.v  \n"
        "[xxxxxxxx] 00000008 : 00000008                 mul.d.d   \n"
        "[xxxxxxxx] 0000000c : 00001109                 div.f.f   \n"
        "[xxxxxxxx] 00000010 : 0000330a                 rem.l.l   \n"
        "[xxxxxxxx] 00000014 : 0000440b                 mod.b.b   \n"
        "[xxxxxxxx] 00000018 : 0000550c                 add.v.v   \n"
        "[xxxxxxxx] 0000001c : 0000660d                 sub.s.s   \n"
        "[xxxxxxxx] 00000020 : 0000970e                 and.ds.u   \n"
        "[xxxxxxxx] 00000024 : 0000f80f                 or.~.e    \n"
        "[xxxxxxxx] 00000028 : 00002210                 xor.i.i   \n"
        "[xxxxxxxx] 0000002c : 0000a211                 neg.i   \n"
        "[xxxxxxxx] 00000030 : 00004412                 not.b.b   \n"
        "[xxxxxxxx] 00000034 : 00002213                 shl.i.i   \n"
        "[xxxxxxxx] 00000038 : 00002214                 shr.i.i   \n"
        "[xxxxxxxx] 0000003c : 00030015                 set.d.d   \n"
        "[xxxxxxxx] 00000040 : ffff5545{HP}         pop.v.v   $hp$\n"
        "[xxxxxxxx] 00000048 : 00005545{HPX}         pop.v.v   $unknown$\n"
        "[xxxxxxxx] 00000050 : f7ff0580                 pushv.v   \n"
        "[xxxxxxxx] 00000054 : ffff0f84                 push.i.e  -1\n"
        "[xxxxxxxx] 00000058 : 00000586                 dup.v     \n"
        "[xxxxxxxx] 0000005c : 01000599                 call.v    \n"
        "[xxxxxxxx] 00000060 : 0000059c                 ret.v     \n"
        "[xxxxxxxx] 00000064 : 0000029d                 exit.i    \n"
        "[xxxxxxxx] 00000068 : 0000059e                 popz.v    \n"
        "[xxxxxxxx] 0000006c : e5ff7fb6                 b         0x00000000\n"
        "[xxxxxxxx] 00000070 : 280000b7                 bt        0x00000110\n"
        "[xxxxxxxx] 00000074 : e3ff7fb8                 bf        0x00000000\n"
        "[xxxxxxxx] 00000078 : e2ff7fba                 pushenv   0x00000000\n"
        "[xxxxxxxx] 0000007c : 250000bb                 popenv    0x00000110\n"
        "[xxxxxxxx] 00000080 : 000000c0000000000000f83f push.d    1.500000\n"
        "[xxxxxxxx] 0000008c : 000001c0000080be         push.f    -0.250000\n"
        "[xxxxxxxx] 00000094 : 000002c02a000000         push.i    42\n"
        "[xxxxxxxx] 0000009c : 000003c00000000002000000 push.l    8589934592\n"
        "[xxxxxxxx] 000000a8 : 000004c001000000         push.b    true\n"
        "[xxxxxxxx] 000000b0 : 000004c000000000         push.b    false\n"
        "[xxxxxxxx] 000000b8 : fbff05c0{SC}         push.v    $score$\n"
        "[xxxxxxxx] 000000c0 : 000006c0{STR}         push.s    \"hi there\"\n"
        "[xxxxxxxx] 000000c8 : fdff0fc0                 push.e    -3\n"
        "[xxxxxxxx] 000000cc : 00000ac0                 push    \n"
        "[xxxxxxxx] 000000d0 : f9ff05c1{K}         push.l.v  $k$\n"
        "[xxxxxxxx] 000000d8 : fbff05c2{SC}         push.g.v  $score$\n"
        "[xxxxxxxx] 000000e0 : faff05c3{HP}         push.b.v  $hp$\n"
        "[xxxxxxxx] 000000e8 : 020002d9{FN}         call.i    bc_test_fn\n"
        "[xxxxxxxx] 000000f0 : 010002d91fa10700         call.i    499999\n"
        "[xxxxxxxx] 000000f8 : 0000ffff                 break     0\n"
        "[xxxxxxxx] 000000fc : ffffffff                 chkindex  -1\n"
        "[xxxxxxxx] 00000100 : f6ffffff                 break     -10\n"
        "[xxxxxxxx] 00000104 : 000002ff07000000         break     7\n"
        "[xxxxxxxx] 0000010c : 00000017                 unknown.d.d\n"
        "[xxxxxxxx] 00000110 : 0000029d                 exit.i    \n";
    // The loaded bytes serve only to fill in the operands that the linker chose. The rest of the
    // listing is fixed in the text above.
    const uint8_t* bytes = code->m_buffer->m_pBuffer;
    // Prints four bytes in memory order, as the listing does, so the number 42 appears as 2a000000
    // and not as 0000002a.
    auto hex = [&](uint32_t offset) {
        char text[16];
        std::snprintf(text, sizeof text, "%02x%02x%02x%02x", bytes[offset], bytes[offset + 1],
                      bytes[offset + 2], bytes[offset + 3]);
        return std::string(text);
    };
    // Each mark is given the offset of one operand word, 4 bytes after its instruction: the pop at
    // 0x40 has its operand at 0x44. A mark that occurs twice, such as {SC}, takes the same bytes
    // in both places, so the two uses must have been linked alike. The array access has a mark of
    // its own.
    for (const auto& [mark, offset] : std::vector<std::pair<std::string, uint32_t>>{
             {"{HPX}", 0x4c}, {"{HP}", 0x44}, {"{SC}", 0xbc}, {"{STR}", 0xc4}, {"{K}", 0xd4}, {"{FN}", 0xec}})
        for (size_t at; (at = expected.find(mark)) != std::string::npos;)
            expected.replace(at, mark.size(), hex(offset));
    const std::string got = Disassembled(code);
    size_t e = 0, g = 0;
    // Goes through both texts side by side, so a difference is reported with its line number
    // instead of as two whole listings. When either text runs out, the final comparison shows what
    // the other has left, and the loop ends.
    for (int line = 0; e < expected.size() || g < got.size(); ++line) {
        const size_t e_end = expected.find('\n', e), g_end = got.find('\n', g);
        EXPECT_EQ(got.substr(g, g_end == std::string::npos ? std::string::npos : g_end - g),
                  expected.substr(e, e_end == std::string::npos ? std::string::npos : e_end - e))
            << "line " << line;
        if (e_end == std::string::npos || g_end == std::string::npos) break;
        e = e_end + 1;
        g = g_end + 1;
    }
}

}  // namespace

namespace {

// What the disassembler cannot look up prints as its number, and it never reads past the code or
// writes past its pieces.
TEST_F(BytecodeLoadTest, DisassemblyStaysInsideTheCodeAndTheTables) {
    // The code is put together by hand, with no game loaded, so the instructions can refer to
    // strings and ids that exist in no table. Twelve words make 48 bytes.
    VMWriteBuffer code(4);
    code.Write(0xC0060000u);  // push.s with no string table loaded
    code.Write(12345u);
    code.Write(0xD9020000u);  // call.i of a built-in id nobody has
    code.Write(99998);
    code.Write(0xC0050000u | 0xFFFF);  // push.v of an id nobody has
    // The low 27 bits of this word are 0x05FFFFFF, which is 100663295, the number expected in
    // place of a name.
    code.Write(0xA0000000u | 0x5FFFFFFu);
    code.Write(0xC0070000u);  // push.ds: only code built in memory carries it
    code.Write(0u);
    code.Write(0xC0070000u);
    code.Write(1u);
    code.Write(0xC0000000u);  // push.d whose operand runs past the end
    code.Write(0u);
    // Longer than the piece the disassembler builds its text in, to show that the name is cut and
    // not written past the end.
    const std::string long_name(5000, 'n');
    const char* strings[] = {"first", long_name.c_str()};
    // The operand of push.ds is an index into this table: 0 picks the first string and 1 the long
    // name.
    VM_SetDebuggerStrings(strings, 2);
    TErrStreamConsole out;
    uint32_t offset = 0;
    std::vector<uint32_t> offsets;
    // The returned offset is where the next instruction starts, so the loop tests the step sizes
    // along with the text. A step that did not advance would keep it from ending.
    while (offset < code.m_size) {
        offsets.push_back(offset);
        offset = VM_Disassemble("probe", code.m_pBuffer, code.m_size, offset, &out);
    }
    // The table points at locals of this test, so it is taken out before they go away.
    VM_SetDebuggerStrings(nullptr, 0);
    EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 8, 16, 24, 32, 40})) << "type 7 steps 4 operand bytes here";
    // The last push.d starts at 40 and would need 12 bytes with its 8-byte operand, but the code
    // ends at 48. The returned offset must stop at the end and not go on to 52.
    EXPECT_EQ(offset, code.m_size);
    std::vector<std::string> lines;
    const std::string text = Masked(out.Text());
    // Collects the text between newlines. Anything after the last newline would be left out, and
    // the count below expects one line for each of the six instructions.
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), 6u) << text;
    // Operands start at column 57: 11 for the address, 11 for the offset, 25 for the bytes and 10
    // for the mnemonic.
    EXPECT_EQ(lines[0].substr(57), "12345");
    EXPECT_EQ(lines[1].substr(57), "99998");
    EXPECT_EQ(lines[2].substr(57), "$100663295$");
    // ".ds" counts as 2 columns, so its operand starts one column later.
    EXPECT_EQ(lines[3].substr(58), "\"first\"");
    // A text longer than a piece is cut to the piece.
    EXPECT_EQ(lines[4].size(), 58u + 4095u) << "cut at 4095 bytes and its terminator";
    EXPECT_EQ(lines[5], "[xxxxxxxx] 00000028 : 000000c0                 push.d    ") << "the word alone";
}

}  // namespace
