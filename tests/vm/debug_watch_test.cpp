// Watches and breakpoint conditions as the debugger sends them: blocks built here from the
// bytecode assembler's words, linked against the loaded game's names and run by the real
// interpreter, with and without stopped code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "builtins/builtins_install.h"
#include "core/builtin_variables.h"
#include "core/error_object.h"
#include "core/memory_manager.h"
#include "core/runtime_builtins.h"
#include "core/runtime_error.h"
#include "core/variable_names.h"
#include "pack/bytecode_assembler.h"
#include "run/instance.h"
#include "run/run_install.h"
#include "vm/debug_reply_reader.h"
#include "vm/debug_values.h"
#include "vm/debug_watch.h"
#include "vm/interpreter_support.h"
#include "vm/watch_block.h"

namespace {

using vm_test::NewReply;
using vm_test::ReplyReader;
using vm_test::WatchBlock;
using vm_test::Words;

std::unique_ptr<Buffer_Standard> Request(const std::vector<uint8_t>& bytes) {
    auto b = std::make_unique<Buffer_Standard>(static_cast<int32_t>(bytes.size()), kBufferKindFixed, 1);
    if (!bytes.empty()) std::memcpy(b->data, bytes.data(), bytes.size());
    return b;
}

std::unique_ptr<Buffer_Standard> Request(const WatchBlock& block) {
    std::vector<uint8_t> bytes;
    block.AppendTo(&bytes);
    return Request(bytes);
}

std::string TextOf(const RValue& v) {
    return v.Kind() == kValueString && v.str && v.str->m_text ? v.str->m_text : "";
}

class DebugWatchTest : public vm_test::InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        Run_InstallHooks();
        Builtins_InstallHooks();
        BuiltinVar_Init();
        Load(".code main\n exit.i\n");
    }
    void TearDown() override {
        Debug_ReleaseWatchInstance();
        g_RuntimeErrorFlag = false;
        BuiltinVar_Clear();
        InterpreterTest::TearDown();
    }
    RValue Condition(const WatchBlock& block) {
        auto request = Request(block);
        return Debug_EvaluateCondition(*request);
    }
};

TEST_F(DebugWatchTest, ConditionsAnswerTheirValueOrAnError) {
    WatchBlock pushes_ds;
    pushes_ds.code = Words(" ret.s\n");
    pushes_ds.code = {0, 0, pushes_ds.code.back()};
    pushes_ds.fixups = {4};
    pushes_ds.strings = {"from the table"};

    struct Case {
        const char* what;
        std::vector<uint32_t> code;
        bool error;
        double number;
    };
    const Case cases[] = {
        {"0.5", Words(" push.d 0.5\n ret.d\n"), false, 0.5},
        {"0.6", Words(" push.d 0.6\n ret.d\n"), false, 0.6},
        {"divide by zero", Words(" push.i 1\n push.i 0\n div.i.i\n ret.i\n"), true, 0},
        {"an endless loop", Words("top: b top\n"), true, 0},
        {"a breakpoint", Words(" break\n push.d 1\n ret.d\n"), true, 0},
        {"no code", {}, true, 0},
        {"branch out of the code", {0xB6000010u}, true, 0},
        // Read as declared, these would take a double's bits for a value or a string pointer.
        {"two doubles read as a variable", Words(" push.d 1.5\n push.d 2.5\n ret.v\n"), true, 0},
        {"a variable read as a string", Words(" push.i 1\n conv.i.v\n push.i 3\n xor.i.s\n ret.d\n"), true,
         0},
    };
    for (const Case& c : cases) {
        WatchBlock block;
        block.code = c.code;
        g_RuntimeErrorFlag = !c.error;  // cleared or set by the evaluation alone
        RValue v = Condition(block);
        EXPECT_EQ(g_RuntimeErrorFlag, c.error) << c.what;
        if (c.error) {
            EXPECT_EQ(TextOf(v), "Unable to evaluate") << c.what;
        } else {
            EXPECT_EQ(v.Kind(), kValueNumber) << c.what;
            EXPECT_EQ(v.real, c.number) << c.what;
        }
        RValue_Free(&v);
        EXPECT_FALSE(g_RuntimeErrorsSuppressed) << c.what << ": suppression restored";
        EXPECT_EQ(g_VMCurrentActivation, nullptr) << c.what;
    }

    // A script exception nothing catches ends the watch alone.
    vm_test::EnsureBuiltin("@@throw@@", F_Throw, 1);
    WatchBlock throws;
    throws.code = Words(" push.d 1\n conv.d.v\n call.i @@throw@@ 1\n ret.v\n");
    throws.functions = {{"@@throw@@", {{0, 16}}}};
    RValue thrown = Condition(throws);
    EXPECT_TRUE(g_RuntimeErrorFlag);
    EXPECT_EQ(TextOf(thrown), "Unable to evaluate");
    EXPECT_FALSE(g_PendingException.pending) << "the exception stays inside the watch";
    EXPECT_FALSE(g_RuntimeErrorsSuppressed);
    EXPECT_EQ(g_VMCurrentActivation, nullptr);
    RValue_Free(&thrown);

    RValue text = Condition(pushes_ds);
    EXPECT_FALSE(g_RuntimeErrorFlag);
    EXPECT_EQ(TextOf(text), "from the table") << "push.ds pushes the watch's own string";
    RValue_Free(&text);
}

TEST_F(DebugWatchTest, LinkingWritesIdsIntoTheOperandWordsInsideTheCode) {
    int32_t builtin = -1;
    ASSERT_TRUE(Builtin_FindId("bc_test_fn", &builtin));
    const int32_t x = Variable_FindId("x", 0);
    ASSERT_GE(x, 0);

    WatchBlock block;
    block.code = {0, 0xF8000000u | 123, 0, 0};
    block.variables = {{"x", {{0, 0}}}, {"no_such_variable_here", {{0, 8}}}, {"x", {{0, 12}}}};
    block.functions = {{"bc_test_fn", {{0, 4}}}, {"no_such_function_here", {{0, 0}}}};
    block.fixups = {0, 12, 20};
    auto request = Request(block);
    DebugWatch watch;
    Debug_LinkWatch(request.get(), &watch);
    ASSERT_NE(watch.code, nullptr);
    ASSERT_EQ(watch.code->m_size, 16u);
    auto word = [&](int i) {
        uint32_t w;
        std::memcpy(&w, watch.code->m_pBuffer + 4 * i, 4);
        return w;
    };
    // The last function reference and the fix-up at 12 land on word 1 and 2 after the others.
    EXPECT_EQ(word(0), 0u) << "a fix-up at 0 names no word";
    EXPECT_EQ(word(1), 0xFFFFFFFFu) << "an unknown function: -1 (written after x)";
    EXPECT_EQ(word(2), 0xC0070000u) << "the fix-up at 12 makes word 2 a push.ds";
    EXPECT_EQ(word(3), 0x07FFFFFFu) << "an unknown variable: all 27 id bits, the top 5 kept";
    EXPECT_EQ(request->position, request->size) << "the whole block read";

    // The variable alone: its id in the low 27 bits, the top 5 kept.
    WatchBlock only_x;
    only_x.code = {0, 0xF8000000u | 123};
    only_x.variables = {{"x", {{0, 0}}}};
    only_x.functions = {{"bc_test_fn", {{0, 4}}}};  // outside: offset + 4 is past the code
    auto r2 = Request(only_x);
    DebugWatch w2;
    Debug_LinkWatch(r2.get(), &w2);
    uint32_t operand;
    std::memcpy(&operand, w2.code->m_pBuffer + 4, 4);
    EXPECT_EQ(operand, 0xF8000000u | static_cast<uint32_t>(x));
}

TEST_F(DebugWatchTest, UntrustedBlocksAreBoundedByTheRequest) {
    // Counts far beyond the bytes that follow: nothing is allocated for them.
    std::vector<uint8_t> huge;
    WatchBlock::Text(&huge, "e");
    WatchBlock::U32(&huge, 8);
    const std::vector<uint32_t> ret = Words(" push.d 2\n ret.d\n");
    WatchBlock::U32(&huge, ret[0]);
    WatchBlock::U32(&huge, ret[1]);
    WatchBlock::U32(&huge, 0xFFFFFFFFu);  // variables
    auto request = Request(huge);
    RValue cut_code = Debug_EvaluateCondition(*request);
    EXPECT_TRUE(g_RuntimeErrorFlag) << "the push runs past the code and no ret follows";
    EXPECT_EQ(TextOf(cut_code), "Unable to evaluate");
    EXPECT_EQ(request->position, request->size);
    RValue_Free(&cut_code);

    // Code longer than a watch may be.
    std::vector<uint8_t> too_long;
    WatchBlock::Text(&too_long, "e");
    WatchBlock::U32(&too_long, kDebugWatchMaxCode + 4);
    too_long.resize(too_long.size() + kDebugWatchMaxCode + 4, 0);
    auto r2 = Request(too_long);
    DebugWatch w2;
    EXPECT_FALSE(Debug_LinkWatch(r2.get(), &w2));

    // A block cut inside its code: the missing bytes read as zeros, and the code fails its checks.
    WatchBlock block;
    block.code = Words(" push.d 2\n ret.d\n");
    std::vector<uint8_t> bytes;
    block.AppendTo(&bytes);
    bytes.resize(bytes.size() - 24);
    auto r3 = Request(bytes);
    Buffer_Standard& cut = *r3;
    RValue v = Debug_EvaluateCondition(cut);
    EXPECT_TRUE(g_RuntimeErrorFlag);
    EXPECT_EQ(TextOf(v), "Unable to evaluate");
    RValue_Free(&v);
}

// Raises an exception struct, which leaves the interpreter as a C++ exception when nothing catches it.
void RaiseException(RValue&, CInstance*, CInstance*, int, RValue*) {
    struct Held {
        RValue value = RValue_Unset();
        ~Held() { RValue_Free(&value); }
    } e;
    HbTSKException_Create(&e.value, "raised", "raised", "watch", 0, nullptr, 0);
    JS_ThrowValue(&e.value);
}

// A watch that fails mid-way lets go of the strings and variables on its stack: in its own code,
// beneath the call it was in and in the script it called. Any leak shows in the heap's block count
// (and to the sanitizer build's leak check).
TEST_F(DebugWatchTest, FailingWatchesReleaseWhatTheirStacksHeld) {
    Load(
        ".code main\n exit.i\n"
        ".code fails\n push.s \"jo\"\n push.s \"ined\"\n add.s.s\n conv.s.v\n"
        " push.i 1\n push.i 0\n div.i.i\n popz.i\n popz.v\n push.d 0\n ret.d\n",
        {"fails"});
    vm_test::EnsureBuiltin("@@throw@@", F_Throw, 1);
    vm_test::EnsureBuiltin("vm_raise_exception", RaiseException, 1);
    struct Case {
        const char* what;
        const char* code;
        WatchBlock::Reference function;
        // The exception struct stays with the collector, so the heap's count rises anyway: the
        // sanitizer build's leak check alone sees that case.
        bool counted = true;
    };
    const Case cases[] = {
        {"divide by zero over a string",
         " push.ds 0\n push.i 1\n push.i 0\n div.i.i\n popz.i\n popz.s\n push.d 1\n ret.d\n",
         {}},
        {"divide by zero over variables",
         " push.ds 0\n conv.s.v\n push.ds 0\n push.i 1\n push.i 0\n div.i.i\n popz.i\n popz.s\n popz.v\n"
         " push.d 1\n ret.d\n",
         {}},
        {"the budget ends a loop over a string", " push.ds 0\n push.ds 0\n conv.s.v\ntop: b top\n", {}},
        {"an error in a called script",
         " push.ds 0\n push.ds 0\n conv.s.v\n call.i scr_fails 1\n popz.v\n popz.s\n push.d 1\n ret.d\n",
         {"scr_fails", {{0, 20}}}},
        {"a thrown value nothing catches",
         " push.ds 0\n push.ds 0\n conv.s.v\n call.i @@throw@@ 1\n popz.v\n popz.s\n push.d 1\n ret.d\n",
         {"@@throw@@", {{0, 20}}}},
        {"an exception struct nothing catches",
         " push.ds 0\n push.ds 0\n conv.s.v\n call.i vm_raise_exception 1\n popz.v\n popz.s\n push.d 1\n"
         " ret.d\n",
         {"vm_raise_exception", {{0, 20}}},
         false},
    };
    const int64_t saved_limit = g_DebugWatchInstructionLimit;
    g_DebugWatchInstructionLimit = 10000;
    for (const Case& c : cases) {
        WatchBlock block;
        block.code = Words(c.code);
        block.strings = {"a string of the watch's own"};
        if (!c.function.name.empty()) block.functions = {c.function};
        auto evaluate = [&] {
            RValue v = Condition(block);
            EXPECT_TRUE(g_RuntimeErrorFlag) << c.what;
            EXPECT_EQ(TextOf(v), "Unable to evaluate") << c.what;
            RValue_Free(&v);
        };
        evaluate();  // the first run may set up what every later one shares
        const int64_t blocks = MemoryManager_GetStats().heapBlocks;
        for (int i = 0; i < 3; ++i) evaluate();
        if (c.counted) {
            EXPECT_EQ(MemoryManager_GetStats().heapBlocks, blocks) << c.what;
        }
    }
    g_DebugWatchInstructionLimit = saved_limit;
}

// The built-in the stopped code calls: the debugger's command 10 while it is paused.
std::unique_ptr<Buffer_Standard> g_request;
std::unique_ptr<Buffer_Standard> g_reply;
VMActivation* g_activationSeen = nullptr;
VMActivation* g_activationAfter = nullptr;

void EvaluateHere(RValue& result, CInstance*, CInstance*, int, RValue*) {
    g_activationSeen = g_VMCurrentActivation;
    Debug_EvaluateWatches(g_request.get(), g_reply.get());
    g_activationAfter = g_VMCurrentActivation;
    result = RValue_Real(0);
}

TEST_F(DebugWatchTest, WatchesSeeTheStoppedCodeOrTheDummyInstance) {
    const std::vector<uint32_t> read_x = Words(" push.v self.x\n ret.v\n");
    WatchBlock x;
    x.code = read_x;
    x.variables = {{"x", {{0, 0}}}};
    WatchBlock failing;
    failing.code = Words(" push.i 1\n push.i 0\n div.i.i\n ret.i\n");
    std::vector<uint8_t> bytes;
    WatchBlock::U32(&bytes, 3);
    WatchBlock::U32(&bytes, 7);
    x.AppendTo(&bytes);
    WatchBlock::U32(&bytes, 8);
    failing.AppendTo(&bytes);
    WatchBlock::U32(&bytes, 9);
    x.AppendTo(&bytes);

    auto read = [](Buffer_Standard& reply) {
        ReplyReader r(reply);
        std::vector<std::pair<uint32_t, ReplyReader::Value>> out;
        const uint32_t n = r.U32();
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t id = r.U32();
            out.emplace_back(id, r.ReadValue());
        }
        EXPECT_EQ(r.Left(), 0);
        return out;
    };

    // No stopped code: the dummy instance at 0, 0.
    g_request = Request(bytes);
    g_reply.reset(NewReply());
    Debug_EvaluateWatches(g_request.get(), g_reply.get());
    auto idle = read(*g_reply);
    ASSERT_EQ(idle.size(), 3u);
    EXPECT_EQ(idle[0].first, 7u);
    EXPECT_EQ(idle[0].second.real, 0);
    EXPECT_EQ(idle[1].first, 8u);
    EXPECT_EQ(idle[1].second.text, "Unable to evaluate");
    EXPECT_EQ(idle[2].second.real, 0);
    CInstance* dummy = Debug_WatchInstance();
    EXPECT_EQ(dummy->m_id, 0);
    EXPECT_EQ(dummy->m_objectIndex, 0);

    // Stopped inside interpreted code whose self stands at x = 5: every watch sees it.
    vm_test::EnsureBuiltin("vm_evaluate_here", EvaluateHere, 0);
    Load(".code main\n call.i vm_evaluate_here 0\n ret.v\n");
    CInstance self(5, 7, 100001, 0, false);
    g_request = Request(bytes);
    g_reply.reset(NewReply());
    Run(&self);
    auto paused = read(*g_reply);
    ASSERT_EQ(paused.size(), 3u);
    EXPECT_EQ(paused[0].second.real, 5);
    EXPECT_EQ(paused[1].second.text, "Unable to evaluate");
    EXPECT_EQ(paused[2].second.real, 5) << "the stopped code's context again after a failed watch";
    ASSERT_NE(g_activationSeen, nullptr);
    EXPECT_EQ(g_activationAfter, g_activationSeen) << "the current activation is restored";
    g_request.reset();
    g_reply.reset();
}

}  // namespace
