// Bytecode is checked once per block before anything can run it: one small program per rule, packed
// by tessel-pack from the assembler (raw words where the assembler would refuse), is refused at the
// start of the prepare chain with "CODE: <fault> at offset 0x…" and a failed start-up; sound
// programs pass, code no entry reaches is checked for its format only.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtin_table.h"
#include "core/hooks.h"
#include "core/script.h"
#include "core/vm_buffer.h"
#include "runner/startup.h"
#include "vm/assembled_game_support.h"
#include "vm/code_verifier.h"
#include "vm/predecode.h"
#include "vm/watch_block.h"

namespace {

class CodeVerifierTest : public vm_test::AssembledGameTest {
protected:
    void TearDown() override {
        AssembledGameTest::TearDown();
        GameLoadFailed = false;
    }

    void Load(const std::string& text) { LoadAssembled(text, {{false, "scr_one", 0, false}}); }

    // File offset of word `word` of the first code record's block.
    static uint32_t FileOffset(int word) {
        const CodeChunkRecord& r = Runner_GameData().codeRecords.at(0);
        return static_cast<uint32_t>(r.code - Runner_GameData().image) + 4 * word;
    }

    struct Refused {
        const char* rule;
        const char* program;  // the body of ".code main locals=1"
        const char* fault;
        int word;  // the faulty instruction's word in the block
    };

    // The start-up refuses the program with the fault at its word, and hands out no table.
    void ExpectRefused(const Refused& c) {
        SCOPED_TRACE(c.rule);
        Runner_FreeGameData();
        Load(std::string(".code main locals=1\n") + c.program + "\n");
        std::string error;
        EXPECT_FALSE(Runner_PreDecodeCode(&error));
        char expected[160];
        std::snprintf(expected, sizeof expected, "CODE: %s at offset 0x%x", c.fault, FileOffset(c.word));
        EXPECT_EQ(error, expected);
        EXPECT_EQ(VM_DecodedBlockCount(), 0u) << "no table handed out";
    }
};

TEST_F(CodeVerifierTest, EachRuleRefusesItsProgram) {
    const Refused cases[] = {
        {"opcode", "push.i.e 1\n.word 0x17000000\nexit.i", "unknown opcode 0x17", 1},
        {"breakpoint word", "exit.i\nbreak", "breakpoint in loaded code", 1},
        {"break sub-operation", "break 5\nexit.i", "unhandled break 5", 0},
        {"branch into an operand", ".word 0xB6000002\npush.d 1.5\nexit.i",
         "branch target 0x8 is not an instruction", 0},
        {"branch past the code", "exit.i\n.word 0xB6000010", "branch target 0x44 is not an instruction", 1},
        {"pushenv without its popenv", "push.i.e -1\npushenv end\nend: exit.i",
         "pushenv target is not the popenv of its block", 1},
        {"popenv leading elsewhere", "push.i.e -1\npushenv end\nbody: exit.i\nend: popenv end\nexit.i",
         "pushenv target is not the popenv of its block", 1},
        {"with blocks overlap",
         "push.i.e -1\npushenv e1\nb1: push.i.e -1\npushenv e2\nb2: exit.i\ne1: popenv b1\ne2: popenv "
         "b2\nexit.i",
         "with block overlaps the one at 0x4", 3},
        {"popenv without a frame", "popenv next\nnext: exit.i",
         "popenv without its with-frame on top of the stack", 0},
        {"depth differs between paths", "push.b true\nbf skip\npush.i.e 1\nskip: exit.i",
         "stack depth 4 here, 0 on another path", 4},
        {"loop that grows the stack", "top: push.i.e 1\nb top", "stack depth 4 here, 0 on another path", 0},
        {"underflow", "popz.v\nexit.i", "popz takes 16 bytes from a stack holding 0", 0},
        {"into the with-frame", "push.i.e -1\npushenv end\nbody: popz.i\nend: popenv body\nexit.i",
         "popz takes 4 bytes from a stack holding 0", 2},
        {"call without its arguments", "call.i bc_test_fn 2\npopz.v\nexit.i",
         "call takes 32 bytes from a stack holding 0", 0},
        {"ret without its result", "push.i.e 1\nret.v", "ret without its result", 1},
        {"string index", "push.i.e 1\n.word 0xC0060000\n.word 99999\nexit.i",
         "string index 99999 outside the string table", 1},
        {"user variable id", ".word 0xC005FFFF\n.word 0xA001A0A8\npopz.v\nexit.i",
         "variable id 106664 names no variable", 0},
        {"built-in variable id", ".word 0xC005FFFF\n.word 0xA0001000\npopz.v\nexit.i",
         "variable id 4096 is not a built-in variable", 0},
        {"local id past the user variables", "push.v local.k\n.word 0xC1050000\n.word 0x0001A0A8\nexit.i",
         "variable id 106664 names no variable", 2},
        {"local id of a built-in variable", ".word 0xC1050000\n.word 0x00000001\nexit.i",
         "local variable id 1 is not a user variable", 0},
        {"built-in function id", "call.i 99999 0\nexit.i", "function id 99999 names no function", 0},
        {"script id", "call.i 100001 0\nexit.i", "function id 100001 names no function", 0},
        {"extension function id", "call.i 500000 0\nexit.i", "function id 500000 names no function", 0},
        {"script from no argument", "call.i 499999 0\nexit.i",
         "call of the script in argument 0 without arguments", 0},
        {"malformed pop", ".word 0x45100000\n.word 0xA0000000\nexit.i", "malformed pop", 0},
        {"catch offset off the code",
         "push.i.e 6\nconv.i.v\npush.i.e 2\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\nexit.i",
         "try handler 0x2 is not an instruction", 4},
        {"catch entered with the exception value alone",
         "push.i.e -1\nconv.i.v\npush.i.e 32\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\nexit.i\n"
         "catch: popz.v\npopz.v\nexit.i",
         "popz takes 16 bytes from a stack holding 0", 9},
    };
    for (const Refused& c : cases) ExpectRefused(c);
}

TEST_F(CodeVerifierTest, SoundProgramsPass) {
    const char* programs[] = {
        // Code no entry reaches is checked for its format only.
        "exit.i\npopz.v\nret.v",
        // A loop whose body leaves the stack as it found it.
        "top: push.b true\nbf end\npush.i.e 1\npopz.i\nb top\nend: exit.i",
        // A with block over a target taken from a variable (-9 brings its item along), nested.
        "push.v self.x\npush.i.e -9\npushenv e1\nb1: push.i.e -1\npushenv e2\nb2: push.i.e "
        "0\nchkindex\npopz.i\n"
        "e2: popenv b2\ne1: popenv b1\nexit.i",
        // An early exit leaves the with block from inside.
        "push.i.e -1\npushenv end\nbody: push.b true\nbf end\n.word 0xBBF00002\nexit.i\nend: popenv "
        "body\nexit.i",
        // A try block whose catch starts with the exception value.
        "push.i.e -1\nconv.i.v\npush.i.e 32\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\nexit.i\n"
        "catch: popz.v\nexit.i",
        // Calls by id with their arguments, the stack move, dup and swap.
        "push.i.e 1\nconv.i.v\ncall.i bc_test_fn 1\npush.i.e 2\nconv.i.v\ncall.i scr_one 1\npush.i "
        "100000\nconv.i.v\n"
        "call.i 499999 1\ndup.v 1\n.word 0x86058801\npopz.v\npopz.v\npopz.v\npopz.v\npopz.v\nexit.i",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        Runner_FreeGameData();
        Load(std::string(".code main locals=1\n") + program + "\n");
        std::string error;
        EXPECT_TRUE(Runner_PreDecodeCode(&error)) << error;
    }
}

// What lies on the stack is known on every path, item by item: strings and variables own what they
// point at, so each is read whole and as what it is; numbers of one width read as each other.
TEST_F(CodeVerifierTest, ItemsReadAsAnotherKindAreRefused) {
    const Refused cases[] = {
        {"a variable as a string", "push.v self.x\npush.i.e 1\nxor.i.s\npopz.d\nexit.i",
         "xor reads a variable as a string", 3},
        {"two doubles as a variable", "push.d 1.5\npush.d 2.5\nret.v",
         "ret reads an 8-byte number as a variable", 6},
        {"a string as a double", "push.s \"ab\"\npopz.d\nexit.i", "popz reads a string as an 8-byte number",
         2},
        {"a double as a string", "push.d 1\npopz.s\nexit.i", "popz reads an 8-byte number as a string", 3},
        {"two integers as a double", "push.i.e 1\npush.i.e 2\npopz.d\nexit.i",
         "popz reads a 4-byte number as an 8-byte number", 2},
        {"a variable as an instance number", "push.i.e 1\nconv.i.v\npush.v stack.x\npopz.v\nexit.i",
         "push reads a variable as a 4-byte number", 2},
        {"doubles as call arguments", "push.d 1\npush.d 2\ncall.i bc_test_fn 1\npopz.v\nexit.i",
         "call reads an 8-byte number as a variable", 6},
        {"a struct target that is a number",
         "push.d 1\npush.d 2\npushenv struct end\nbody: exit.i\nend: popenv body\nexit.i",
         "pushenv reads an 8-byte number as a variable", 6},
        {"the exception value as a double",
         "push.i.e -1\nconv.i.v\npush.i.e 32\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\nexit.i\n"
         "catch: popz.d\npopz.d\nexit.i",
         "popz reads a variable as an 8-byte number", 8},
        {"a string copied as bytes", "push.s \"ab\"\ndup.l 0\nexit.i",
         "dup reads a string as an 8-byte number", 2},
        {"doubles copied as variables", "push.d 1\npush.d 2\ndup.v 0\nexit.i",
         "dup reads an 8-byte number as a variable", 6},
        {"half a variable copied", "push.i.e 1\nconv.i.v\ndup.d 0\nexit.i", "dup splits a variable", 2},
        {"a swap through a variable", "push.i.e 1\nconv.i.v\npush.i.e 2\n.word 0x86029001\nexit.i",
         "dup swap splits a variable", 3},
        {"a stack move that copies a variable",
         "push.i.e 1\nconv.i.v\npush.i.e 2\nconv.i.v\npush.i.e 3\nconv.i.v\n.word 0x455F0008\nexit.i",
         "stack move copies a variable", 6},
        {"a stack move that drops a string", "push.s \"ab\"\n.word 0x45FF0200\nexit.i",
         "stack move drops a string", 2},
        {"a join of a double and a string",
         "push.b true\nbf other\npush.d 1\nb join\nother: push.s \"ab\"\njoin: exit.i",
         "stack item 1 from the top is an 8-byte number here, a string on another path", 9},
    };
    for (const Refused& c : cases) ExpectRefused(c);
}

// A run's end drops what is left on the stack unreleased, and one ended without ret takes the top
// 16 bytes as its result: code the debugger sends may leave numbers beneath its result, nothing
// else; loaded code is let be.
TEST(CodeVerifierEnds, DebuggerSentCodeLeavesNothingOwnedBehind) {
    struct Case {
        const char* what;
        std::vector<uint32_t> code;
        const char* fault;  // for debugger-sent code; "" when it passes
        uint32_t offset;
    };
    const Case cases[] = {
        {"exit over two variables", vm_test::Words("push.i.e 1\nconv.i.v\npush.i.e 1\nconv.i.v\nexit.i"),
         "exit leaves a variable on the stack", 16},
        {"a result beneath the result", vm_test::Words("push.i.e 1\nconv.i.v\npush.d 1.5\nret.d"),
         "ret leaves a variable on the stack", 20},
        {"ret.ds over its string", {0xC0070000u, 0, 0x9C070000u}, "ret leaves a string on the stack", 8},
        {"the end of the code", vm_test::Words("push.i.e 1\nconv.i.v\npush.i.e 1\nconv.i.v"),
         "the end of the code leaves a variable on the stack", 12},
        // Ended without ret, the run takes the top 16 bytes as its result.
        {"exit over numbers", vm_test::Words("push.d 1\npush.i.e 1\nexit.i"),
         "exit leaves a 4-byte number on top of the stack", 16},
        {"the end of the code over a number", vm_test::Words("push.i.e 1\nconv.i.v\npush.i.e 1"),
         "the end of the code leaves a 4-byte number on top of the stack", 8},
        {"exit over a variable above a number", vm_test::Words("push.i.e 1\npush.i.e 1\nconv.i.v\nexit.i"),
         "", 0},
        {"ret of the variable over a number", vm_test::Words("push.i.e 1\npush.i.e 1\nconv.i.v\nret.v"), "",
         0},
    };
    VMCodeLimits limits;
    limits.debuggerStrings = 1;
    const uint32_t entry = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(4 * c.code.size());
        std::memcpy(bytes.data(), c.code.data(), bytes.size());
        const uint32_t length = static_cast<uint32_t>(bytes.size());
        VMCodeFault fault;
        EXPECT_EQ(VM_VerifyCode(bytes.data(), length, &entry, 1, limits, true, nullptr, &fault), !*c.fault);
        if (*c.fault) {
            EXPECT_EQ(fault.what, c.fault);
            EXPECT_EQ(fault.offset, c.offset);
        }
        if (c.code[0] != 0xC0070000u) {
            EXPECT_TRUE(VM_VerifyCode(bytes.data(), length, &entry, 1, limits, false, nullptr, &fault))
                << "loaded code may: " << fault.what;
        }
    }
}

// Each big dup walks thousands of items; enough of them in a row would hold the game up.
TEST_F(CodeVerifierTest, CodeBuiltToMakeTheItemWalkSlowIsRefused) {
    std::string program = ".code main locals=1\n";
    for (int i = 0; i < 4096; ++i) program += "push.i.e 1\n";
    for (int i = 0; i < 50; ++i) program += "dup.i 4095\n";
    Load(program + "exit.i\n");
    std::string error;
    EXPECT_FALSE(Runner_PreDecodeCode(&error));
    char expected[96];
    std::snprintf(expected, sizeof expected, "CODE: too many stack items to follow at offset 0x%x",
                  FileOffset(4096 + 40));
    EXPECT_EQ(error, expected) << "the 41st dup passes 64 items per instruction and 65536 more";
}

TEST_F(CodeVerifierTest, ItemsReadAsWhatTheyArePass) {
    const char* programs[] = {
        // Conversions change the kind of the top item.
        "push.s \"12\"\nconv.s.d\npush.i.e 1\nconv.i.v\nconv.v.s\nconv.s.v\npopz.v\npopz.d\nexit.i",
        // A raw copy of numbers of both widths; a swap that moves a variable under two integers.
        "push.i.e 1\npush.d 2\ndup.i 2\npopz.d\npopz.i\npopz.d\npopz.i\n"
        "push.i.e 1\npush.i.e 2\npush.i.e 3\nconv.i.v\n.word 0x86029004\npopz.i\npopz.i\npopz.v\nexit.i",
        // The stack move exchanging a variable holding a string and one holding a number.
        "push.i.e 1\nconv.i.v\npush.s \"a\"\nconv.s.v\n.word 0x455F0004\npopz.v\npopz.v\nexit.i",
        // A with block over a struct value, and one left early; the items beneath come back after.
        "push.s \"kept\"\npush.v self.x\npushenv struct e1\nb1: push.i.e 1\npopz.i\ne1: popenv b1\n"
        "push.i.e -1\npushenv e2\nb2: push.b true\nbf e2\n.word 0xBBF00002\npopz.s\nexit.i\ne2: popenv b2\n"
        "popz.s\nexit.i",
        // call.v with its argument, self value and function value; the array-building steps.
        "push.i.e 3\nconv.i.v\npush.i.e -1\nconv.i.v\npush.v self.f\ncall.v 1\npopz.v\n"
        "push.i.e 5\nconv.i.v\npush.v self.x\npush.i.e 0\npushac\npush.i.e 1\npopaf\nexit.i",
        // Numbers of one width meet at a join whatever their type.
        "push.b true\nbf other\npush.d 1\nb join\nother: push.l 2\njoin: popz.d\nexit.i",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        Runner_FreeGameData();
        Load(std::string(".code main locals=1\n") + program + "\n");
        std::string error;
        EXPECT_TRUE(Runner_PreDecodeCode(&error)) << error;
    }
}

// The check runs at the start of the prepare chain: nothing after it runs, and the start-up fails
// (the program exits with 1).
TEST_F(CodeVerifierTest, BadCodeStopsTheStartUp) {
    Load(".code main\n    popz.v\n    exit.i\n");
    EXPECT_FALSE(Runner_PrepareChain());
    EXPECT_TRUE(GameLoadFailed);
    char expected[96];
    std::snprintf(expected, sizeof expected,
                  "CODE: popz takes 16 bytes from a stack holding 0 at offset 0x%x", FileOffset(0));
    EXPECT_TRUE(Logged(expected)) << loader_test::Captured();
    EXPECT_FALSE(Logged("Script_Prepare()")) << "the check comes first";
}

// A compiled game runs no bytecode: its code chunk is not checked.
TEST_F(CodeVerifierTest, ACompiledGameIsNotChecked) {
    Load(".code main\n    popz.v\n");
    g_CompiledMode = true;
    std::string error;
    EXPECT_TRUE(Runner_PreDecodeCode(&error)) << error;
    EXPECT_EQ(VM_DecodedBlockCount(), 0u);
}

}  // namespace
