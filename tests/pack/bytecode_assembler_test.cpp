// The bytecode assembler: each spelling becomes the words the interpreter reads, names become use
// chains, and a faulty program is refused with its line and fault and nothing written.
#include <gtest/gtest.h>

#include <cstring>

#include "core/game_data_reader.h"
#include "core/little_endian.h"
#include "pack/bytecode_assembler.h"
#include "pack/manifest.h"
#include "support/test_support.h"

namespace {

// Wraps the lines in a single code block and returns its words. A failed expectation does not stop
// the test, so an empty program gives an empty list instead of reading a block that is not there.
std::vector<uint32_t> Words(const std::string& body, bool old_layout = false) {
    pack::AssembledProgram program;
    std::string error;
    const std::string text = std::string(old_layout ? ".layout old\n" : "") + ".code main\n" + body + "\n";
    EXPECT_TRUE(pack::AssembleBytecode(text, &program, &error)) << body << ": " << error;
    return program.blocks.empty() ? std::vector<uint32_t>{} : program.blocks[0].words;
}

// The raw bits of the float, which is how an operand word stores it: 2.5f gives 0x40200000.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST(BytecodeAssembler, InstructionsEncodeAsTheInterpreterReadsThem) {
    struct Case {
        // May hold several source lines, since labels and branches need more than one.
        const char* line;
        std::vector<uint32_t> words;
    };
    // The first word holds the opcode on top, then the types and a 16-bit field. In add.i.v the
    // types read 0x52, the second one in the upper half. 64-bit operands put their low word first.
    // Instance ids count from 100000, so inst100004 is stored as 4. Branches count words from the
    // branch itself: bf back stands at word 2 behind a two-word push, so its offset is -2, or
    // 0x7FFFFE in 23 bits.
    for (const Case& c : std::vector<Case>{
             {"push.i.e -1", {0x840FFFFFu}},
             {"push.e 7", {0xC00F0007u}},
             {"push.i 5", {0xC0020000u, 5}},
             {"push.d 1.5", {0xC0000000u, 0, 0x3FF80000u}},
             {"push.f 2.5", {0xC0010000u, Bits(2.5f)}},
             {"push.l -2", {0xC0030000u, 0xFFFFFFFEu, 0xFFFFFFFFu}},
             {"push.b true", {0xC0040000u, 1}},
             {"push.b false", {0xC0040000u, 0}},
             {"push.ds 3", {0xC0070000u, 3}},
             {"push.v self.x", {0xC005FFFFu, 0xA0000000u}},
             {"push.v other.x[]", {0xC005FFFEu, 0x20000000u}},
             {"push.v global.score", {0xC005FFFBu, 0xA0000000u}},
             {"push.v obj3.x", {0xC0050003u, 0xA0000000u}},
             {"push.v inst100004.x", {0xC0050004u, 0xE0000000u}},
             {"push.v stacktop.x", {0xC005FFF7u, 0xA0000000u}},
             {"push.v stack.x[]", {0xC0050000u, 0x00000000u}},
             {"pop.v.v local.i[] ref", {0x4555FFF9u, 0x30000000u}},
             {"pop.i.v self.y", {0x4552FFFFu, 0xA0000000u}},
             {"push.l.v local.i", {0xC105FFF9u, 0xA0000000u}},
             {"push.g.v global.score", {0xC205FFFBu, 0xA0000000u}},
             {"push.b.v builtin.x", {0xC305FFFAu, 0xA0000000u}},
             {"add.i.v", {0x0C520000u}},
             {"add.v.v 2", {0x0C550200u}},
             {"conv.i.v", {0x07520000u}},
             {"set.d.d 3", {0x15000300u}},
             {"popv.v.v -1", {0x0555FFFFu}},
             {"pushv.v -9", {0x8005FFF7u}},
             {"dup.v 1", {0x86050001u}},
             {"call.v 2", {0x99050002u}},
             {"call.i 499999 1", {0xD9020001u, 499999}},
             {"ret.v", {0x9C050000u}},
             {"exit.i", {0x9D020000u}},
             {"popz.v", {0x9E050000u}},
             {"push", {0xC00A0000u}},
             {"break -10", {0xFFFFFFF6u}},
             {"break", {0xFFFF0000u}},
             {"chkindex", {0xFFFFFFFFu}},
             {"restorearef -9", {0xFFFFFFF7u}},
             {".word 0xFF020000", {0xFF020000u}},
             {"here: b here", {0xB6000000u}},
             {"b back\nback: bt back", {0xB6000001u, 0xB7000000u}},
             {"back: push.i 1\nbf back", {0xC0020000u, 1, 0xB87FFFFEu}},
             {"pushenv struct end\nend: popenv end", {0xBA800001u, 0xBB000000u}},
         }) {
        EXPECT_EQ(Words(c.line), c.words) << c.line;
    }
}

TEST(BytecodeAssembler, OldLayoutWritesTheOldNumbering) {
    // The loader converts these back: add 0x0C -> 0x08, set kind 3 -> 0x13, b 0xB6 -> 0xB7, call 0xD9
    // -> 0xDA.
    EXPECT_EQ(Words("add.i.v", true), std::vector<uint32_t>{0x08520000u});
    // The comparison kind shows up twice in the old form, in the opcode 0x13 and still in bits 8
    // to 15.
    EXPECT_EQ(Words("set.d.d 3", true), std::vector<uint32_t>{0x13000300u});
    EXPECT_EQ(Words("x: b x", true), std::vector<uint32_t>{0xB7000000u});
    EXPECT_EQ(Words("call.i 5 0", true), (std::vector<uint32_t>{0xDA020000u, 5}));
}

TEST(BytecodeAssembler, NamesBecomeUseChains) {
    pack::AssembledProgram p;
    std::string error;
    ASSERT_TRUE(pack::AssembleBytecode(R"(.code first args=2 locals=3 flags=5
    push.v self.x        ; a use of x
    .line 12
    call.i abs 1
    pop.v.v local.i
.entry second
    push.s "hello"
    call.i abs 1
.code third
    push.v global.x
)",
                                       &p, &error))
        << error;
    ASSERT_EQ(p.codes.size(), 3u);
    EXPECT_EQ(p.codes[0].args, 2u);
    EXPECT_EQ(p.codes[0].locals, 3u);
    EXPECT_EQ(p.codes[0].flags, 5u);
    EXPECT_EQ(p.codes[1].block, 0u) << ".entry shares the block";
    // The instructions before .entry take two words each, so the second code starts at word 6,
    // which is byte 24.
    EXPECT_EQ(p.codes[1].entry_offset, 24u);
    EXPECT_EQ(p.codes[2].block, 1u);
    EXPECT_EQ(p.CodeIndex("third"), 2);
    EXPECT_EQ(p.CodeIndex("none"), -1);
    // The name comes from the use in pop.v.v, while the count of 3 locals is taken from the
    // directive as written.
    EXPECT_EQ(p.codes[0].local_names, std::vector<std::string>{"i"});
    EXPECT_EQ(p.codes[0].line_table, (std::vector<uint32_t>{8, 12})) << "{code offset, source position}";
    // The uses are the push of x, two calls of abs and the pop of local i. The pushed string is
    // recorded apart, in strings.
    ASSERT_EQ(p.blocks[0].uses.size(), 4u);
    // A variable use is recorded at the instruction's first word, not at the reference word behind
    // it.
    EXPECT_EQ(p.blocks[0].uses[0].word, 0u);
    EXPECT_EQ(p.blocks[0].uses[0].chain, "var.x");
    EXPECT_EQ(p.blocks[0].uses[1].word, 3u) << "a new-layout function use is its operand word";
    EXPECT_EQ(p.blocks[0].uses[1].chain, "fn.abs");
    // The first block uses x on self and this one uses it on global, yet both join the same chain:
    // the instance is not part of the name.
    EXPECT_EQ(p.blocks[1].uses[0].chain, "var.x") << "one chain per name";
    ASSERT_EQ(p.blocks[0].strings.size(), 1u);
    // The index is that of the operand word, one behind the push at word 6.
    EXPECT_EQ(p.blocks[0].strings[0], (std::pair<size_t, std::string>{7, "hello"}));
}

TEST(BytecodeAssembler, FaultsNameTheLineAndNothingIsKept) {
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : {
             Case{".code m\n\n\n\n\n\n  adx.i.i\n", "line 7: unknown mnemonic \"adx.i.i\""},
             Case{".code m\n  b nowhere\n", "line 2: undefined label \"nowhere\""},
             Case{".code m\n  push.i.e 70000\n", "line 2: immediate 70000 outside 16 bits"},
             Case{".code m\n  push.v obj40000.x\n", "line 2: immediate 40000 outside 16 bits"},
             Case{".code m\n  push.v nobody.x\n", "line 2: unknown instance \"nobody\""},
             Case{".code m\n  push.s hello\n", "line 2: expected a quoted string, found \"hello\""},
             Case{".code m\n  push.s \"open\n", "line 2: unterminated string"},
             Case{".code m\nx:\nx:\n", "line 3: label \"x\" defined twice"},
             Case{"  push.i.e 1\n", "line 1: instruction outside a .code block"},
             Case{".code m\n.code m\n", "line 2: code \"m\" defined twice"},
             Case{".code m args=9000\n", "line 1: bad args=9000"},
             Case{".layout old\n.code m\n.entry n\n", "line 3: .entry needs the new layout"},
             Case{".layout old\n.code m\n pop.v.v self.x ref\n",
                  "line 3: the old layout's use chains cover the reference flag"},
             Case{".code m\n .bogus\n", "line 2: unknown directive \".bogus\""},
             Case{".code m\n set.d.d 0\n", "line 2: comparison kind outside 1 to 15"},
         }) {
        pack::AssembledProgram program;
        // A marker entry, so that the count checked below can tell an untouched output from one
        // that was cleared or partly filled.
        program.codes.push_back({});
        std::string error;
        EXPECT_FALSE(pack::AssembleBytecode(c.text, &program, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(program.codes.size(), 1u) << "the output is left as it was";
    }
    // A branch beyond 23 bits of words.
    std::string far = ".code m\nb end\n";
    // The label ends up 4194305 words from the branch, and a signed 23-bit offset reaches no
    // further than 4194303.
    for (int i = 0; i < (1 << 22); ++i) far += ".word 0\n";
    far += "end:\n";
    pack::AssembledProgram program;
    std::string error;
    EXPECT_FALSE(pack::AssembleBytecode(far, &program, &error));
    // The distance is known once the label has been found, millions of lines later, but the error
    // must still name the line of the branch.
    EXPECT_EQ(error, "line 2: branch to \"end\" outside 23 bits");
}

TEST(BytecodeAssembler, ManifestTakesAnAssemblyFile) {
    tessel_test::TempDir dir;
    tessel_test::WriteFileText(dir.File("main.asm"),
                               ".code main\n  push.s \"hi\"\n  push.v self.x\n  ret.v\n");
    // The assembly file is named without a directory, so it has to be found beside the manifest.
    tessel_test::WriteFileText(dir.File("m.json"), R"({"chunks": [{"tag": "GEN8", "header": {}},
        {"tag": "CODE", "asm": "main.asm"}]})");
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(pack::PackManifest(dir.File("m.json"), &file, &error)) << error;
    GameDataImage image(file.data(), file.size());
    std::vector<GameDataChunk> chunks;
    ASSERT_TRUE(image.Chunks(&chunks, &error)) << error;
    std::vector<std::string> tags;
    for (const GameDataChunk& c : chunks) tags.push_back(c.tag);
    // The manifest lists two chunks, and the assembled code brings the other three with it. FUNC
    // is written even though this program calls no function.
    EXPECT_EQ(tags, (std::vector<std::string>{"GEN8", "CODE", "VARI", "FUNC", "STRG"}));

    tessel_test::WriteFileText(dir.File("bad.asm"), ".code main\n  adx\n");
    tessel_test::WriteFileText(dir.File("bad.json"), R"({"chunks": [{"tag": "CODE", "asm": "bad.asm"}]})");
    EXPECT_FALSE(pack::PackManifest(dir.File("bad.json"), &file, &error));
    // The assembler's own line and fault must survive inside the manifest's error. A search is
    // used so that the manifest may add text around them.
    EXPECT_NE(error.find("line 2: unknown mnemonic \"adx\""), std::string::npos) << error;
    // The file itself assembles, as shown above, so the refusal can come from nothing but the
    // chunk's tag.
    tessel_test::WriteFileText(dir.File("tag.json"), R"({"chunks": [{"tag": "VARI", "asm": "main.asm"}]})");
    EXPECT_FALSE(pack::PackManifest(dir.File("tag.json"), &file, &error));
    EXPECT_NE(error.find("belongs only to a \"CODE\" chunk"), std::string::npos) << error;
}

}  // namespace
