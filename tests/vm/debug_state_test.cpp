// The paused-state blocks as the debugger reads them: the instance dump read back field by field
// against the built-in variable of each name, the room's instances, the call stack of a real
// interpreted call chain, and the render state of the real GPU state record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "builtins/builtins_install.h"
#include "core/builtin_variables.h"
#include "core/conversions.h"
#include "core/memory_manager.h"
#include "core/script.h"
#include "core/variable_names.h"
#include "draw/draw_state.h"
#include "room/room.h"
#include "room/room_list.h"
#include "run/instance.h"
#include "run/run_install.h"
#include "vm/debug_handles.h"
#include "vm/debug_reply_reader.h"
#include "vm/debug_state.h"
#include "vm/debug_values.h"
#include "vm/interpreter_support.h"

namespace {

using vm_test::NewReply;
using vm_test::ReplyReader;

// Each test lets the debug state writers fill a growing reply buffer and reads it back value by
// value with ReplyReader. The order of the reads is therefore the layout under test: a missing,
// extra or swapped field shifts what follows, and where a test ends on Left() being 0, nothing is
// left over. The instance dump is checked against the built-in variables of the same names. The
// call stack tests run a small assembled program whose inner script calls a built-in that writes
// the paused state in the middle of the run. Handles, built-in variables and the current room are
// globals, which TearDown clears.
class DebugStateTest : public vm_test::InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        Run_InstallHooks();
        Builtins_InstallHooks();
        BuiltinVar_Init();
        // A program that exits at once: the tests that never run code still start from a loaded
        // one, and those that need calls load their own over it.
        Load(".code main\n exit.i\n");
        reply_.reset(NewReply());
    }
    void TearDown() override {
        reply_.reset();
        DebugHandle_Clear();
        BuiltinVar_Clear();
        // The room test points this at a room on its own stack, which no longer exists by now.
        Run_Room = nullptr;
        InterpreterTest::TearDown();
    }
    // Reads the variable by the route a name lookup takes, so the expected values come from the
    // built-in's getter and not from the instance's fields. The result is converted before it is
    // freed.
    static double Builtin(CInstance* s, const char* name,
                          int32_t index = static_cast<int32_t>(kArrayNoIndex)) {
        RValue out = RValue_Unset();
        BuiltinVar_Get(s, BuiltinVar_Find(name), index, &out);
        const double v = RValue_ToReal(&out);
        RValue_Free(&out);
        return v;
    }
    std::unique_ptr<Buffer_Standard> reply_;
};

TEST_F(DebugStateTest, TheInstanceDumpReadsBackAsTheBuiltInVariables) {
    // The values differ from one another and are exact in a 32-bit float, so two swapped fields
    // would be noticed and rounding plays no part.
    CInstance s(12.5f, -3.0f, 100007, 0, false);
    s.m_hspeed = 2;
    s.m_vspeed = -1.5f;
    s.m_gravity = 0.25f;
    s.m_xScale = 2;
    s.m_angle = 30;
    s.m_alpha = 0.5f;
    s.m_depth = -10;
    s.SetAlarm(3, 42);
    s.DefineReal("hp", 7, 0);

    Debug_WriteInstance(reply_.get(), &s);
    ReplyReader r(*reply_);
    EXPECT_EQ(r.U32(), 100007u);
    EXPECT_EQ(r.U32(), 0u);
    // Every field takes four bytes; this only tells how they are to be read.
    enum Width { kU32, kF32, kS32 };
    struct Field {
        const char* name;
        Width width;
        int32_t index;
    };
    std::vector<Field> fields;
    // The names are appended in the order the dump writes them, so the order of these calls
    // matters as much as their contents.
    auto add = [&](std::initializer_list<const char*> names, Width w) {
        for (const char* n : names) fields.push_back({n, w, static_cast<int32_t>(kArrayNoIndex)});
    };
    add({"x", "y", "direction", "friction", "gravity", "gravity_direction", "hspeed", "vspeed", "speed",
         "xprevious", "yprevious"},
        kF32);
    add({"sprite_index"}, kU32);
    add({"image_alpha", "image_angle"}, kF32);
    add({"image_blend"}, kU32);
    add({"image_index"}, kF32);
    add({"image_number"}, kU32);
    add({"image_speed", "image_xscale", "image_yscale"}, kF32);
    // The twelve alarms are one array variable, so they share a name and are told apart by index.
    for (int i = 0; i < 12; ++i) fields.push_back({"alarm", kU32, i});
    for (const Field& f : fields) {
        const double expected = Builtin(&s, f.name, f.index);
        // An unsigned field goes through int32_t first: 0xFFFFFFFF then compares as -1, the way
        // the built-in reports it, and not as 4294967295.
        const double got = f.width == kF32 ? r.F32() : static_cast<double>(static_cast<int32_t>(r.U32()));
        EXPECT_FLOAT_EQ(static_cast<float>(got), static_cast<float>(expected)) << f.name << " " << f.index;
    }
    // No path record: 0xFFFFFFFF and zeros.
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.U32(), 0u) << "path field " << i;
    // The path block lies between the two runs of named fields. The list is emptied so that the
    // second loop reads only what follows that block.
    fields.clear();
    add({"xstart", "ystart"}, kF32);
    add({"persistent"}, kU32);
    add({"depth"}, kF32);
    add({"visible"}, kU32);
    add({"mask_index"}, kS32);
    add({"solid"}, kU32);
    add({"bbox_top", "bbox_bottom", "bbox_left", "bbox_right", "sprite_width", "sprite_height",
         "sprite_xoffset", "sprite_yoffset"},
        kF32);
    for (const Field& f : fields) {
        const double expected = Builtin(&s, f.name, f.index);
        const double got = f.width == kF32   ? r.F32()
                           : f.width == kS32 ? r.S32()
                                             : static_cast<double>(static_cast<int32_t>(r.U32()));
        EXPECT_FLOAT_EQ(static_cast<float>(got), static_cast<float>(expected)) << f.name;
    }
    for (int i = 0; i < 18; ++i) EXPECT_EQ(r.U32(), 0u) << "no body: physics field " << i;
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << "no timeline";
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.F32(), -1.0f);
    EXPECT_EQ(r.F32(), -1.0f);
    EXPECT_EQ(r.U32(), 0u);
    // The layer is written only in layer mode. Reading it regardless would take the next block's
    // first four bytes and shift the rest.
    if (Room_SettingsFromHeader().layerMode) {
        EXPECT_EQ(r.F32(), Builtin(&s, "layer")) << "layer mode";
    }
    EXPECT_EQ(r.ReadValue().kind, kValueUndefined) << "no sequence instance";
    const uint32_t variables = r.U32();
    bool saw_hp = false;
    for (uint32_t i = 0; i < variables; ++i) {
        const int32_t id = r.S32();
        const ReplyReader::Value v = r.ReadValue();
        // The instance may carry other variables, so the value is found by its slot id and not by
        // position; the remaining pairs are read just to get past them.
        if (id == Variable_FindSlot("hp")) saw_hp = v.real == 7;
    }
    EXPECT_TRUE(saw_hp) << "the instance's own variable";
    EXPECT_EQ(r.Left(), 0);
    // Shows that the loop above compared a real setting and not two defaults.
    EXPECT_EQ(Builtin(&s, "alarm", 3), 42) << "the alarm set shows";
}

TEST_F(DebugStateTest, RoomInstancesRenderStateAndTheStateWithoutStoppedCode) {
    CRoom room;
    CInstance a(0, 0, 100001, 0, false);
    CInstance b(0, 0, 100002, 0, false);
    // The room's active list is linked by hand: first is a, a leads to b, last is b, and the count
    // agrees.
    room.m_active.first = &a;
    a.m_roomNext = &b;
    room.m_active.last = &b;
    room.m_active.count = 2;
    Run_Room = &room;

    // Three blocks go into one buffer one after the other. With its flag clear, the second and
    // third shrink to a single 0 each.
    Debug_WriteRoomInstances(reply_.get(), true);
    Debug_WriteRoomInstances(reply_.get(), false);
    Debug_WriteRenderState(reply_.get(), false);
    ReplyReader r(*reply_);
    ASSERT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 100001u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 100002u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0u) << "the flag clear";
    EXPECT_EQ(r.U32(), 0u) << "no render state: the closing 0 alone";
    EXPECT_EQ(r.Left(), 0);

    reply_.reset(NewReply());
    g_DrawAlpha = 128;
    Debug_WriteRenderState(reply_.get(), true);
    ReplyReader rs(*reply_);
    // The 38 is followed by 35 values that are skipped here, then the draw colour, the alpha and a
    // 0, which makes 38 again.
    ASSERT_EQ(rs.U32(), 38u);
    for (int i = 0; i < 35; ++i) rs.U32();
    EXPECT_EQ(rs.U32(), g_DrawColour);
    EXPECT_EQ(rs.U32(), 128u);
    EXPECT_EQ(rs.U32(), 0u);
    EXPECT_EQ(rs.Left(), 0);
    g_DrawAlpha = 255;

    // Nothing stopped: the all-ones code handle, then the blocks that follow.
    reply_.reset(NewReply());
    Debug_SetErrorText("the error");
    Debug_WritePausedState(reply_.get(), kDebugStateRoomInstances);
    ReplyReader p(*reply_);
    // The comma runs the two reads from left to right, so the position moves on in the order of
    // the layout.
    p.U32(), p.U64();  // the memory figures
    EXPECT_EQ(p.U64(), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(p.U32(), 0u) << "globals off";
    EXPECT_EQ(p.String(), "") << "the console text";
    for (int i = 0; i < 6; ++i) p.U32();
    EXPECT_EQ(p.U32(), 2u);
    // Two values for each of the two instances, already checked one by one above.
    for (int i = 0; i < 4; ++i) p.U32();
    EXPECT_EQ(p.U32(), 0u) << "render state off";
    EXPECT_EQ(p.U32(), 0u) << "textures off";
    EXPECT_EQ(p.U32(), 0u) << "surfaces off";
    EXPECT_EQ(p.String(), "the error");
    EXPECT_EQ(p.Left(), 0);
    reply_.reset(NewReply());
    Debug_WriteErrorText(reply_.get());
    // Writing the paused state consumed the error text, so a second write sends an empty string.
    EXPECT_EQ(ReplyReader(*reply_).String(), "") << "sent once";
    // The instances are destroyed before the room, being declared after it. Unlinking them first
    // leaves no pointer to one that is gone.
    a.m_roomNext = nullptr;
    room.m_active = {};
}

TEST_F(DebugStateTest, ThePausedStateOpensWithTheMemoryFigures) {
    Debug_WritePausedState(reply_.get(), 0);
    ReplyReader p(*reply_);
    const uint32_t used = p.U32();
    const uint64_t free_bytes = p.U64();
    EXPECT_GE(free_bytes, static_cast<uint64_t>(MemoryManager_GetBucketBytes()))
        << "the free bucket elements count as free";
    EXPECT_EQ(p.U64(), 0xFFFFFFFFFFFFFFFFull) << "then the state itself: nothing stopped";

    // The link's buffers come off the used figure alone, which never wraps below 0.
    auto figures = [](int64_t link_bytes) {
        std::unique_ptr<Buffer_Standard> b(NewReply());
        Debug_WriteMemoryInfo(b.get(), link_bytes);
        ReplyReader r(*b);
        const uint32_t u = r.U32();
        return std::pair<uint32_t, uint64_t>{u, r.U64()};
    };
    // 2^62 bytes is far more than the heap uses, so the difference is negative and has to come out
    // as 0.
    EXPECT_EQ(figures(int64_t{1} << 62).first, 0u);
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps its own heap, which the C library's figures do not see.
    EXPECT_GT(used, 0u);
    int64_t heap_used = 0;
    Debug_GetMemoryInfo(&heap_used, nullptr);
    const auto [with_link, free_after] = figures(4096);
    // The heap moves a little between the two readings, if only through the buffer the lambda
    // allocates, hence a tolerance of 64 KiB.
    EXPECT_NEAR(static_cast<double>(with_link), static_cast<double>(heap_used - 4096), 65536.0)
        << "the manager's figure less the link's bytes";
    EXPECT_GT(free_after, 0u);
#else
    (void)used;
#endif
}

// The call stack as the debugger sees it from inside a script called by the stopped code.
std::unique_ptr<Buffer_Standard> g_stack;

// A built-in that writes the paused state with the given parts from inside the run.
template <uint32_t kParts>
void WriteStateHere(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // A built-in has no access to the fixture, so the reply goes to a global that the test reads
    // after the run.
    g_stack.reset(NewReply());
    Debug_WritePausedState(g_stack.get(), kParts);
    result = RValue_Real(0);
}

TEST_F(DebugStateTest, ThePausedStateWalksTheCallFramesOfTheRun) {
    // Registered before Load, as the program text calls it by name.
    vm_test::EnsureBuiltin("vm_write_stack", WriteStateHere<kDebugStateCallStack>, 0);
    Load(
        ".code main\n push.d 5\n conv.d.v\n call.i scr_inner 1\n ret.v\n.code inner args=1\n call.i "
        "vm_write_stack 0\n ret.v\n",
        {"inner"});
    // The run gets a single instance, so self and other both show its id, in the running script
    // and in the calling frame alike.
    CInstance self(1, 2, 100003, 0, false);
    Run(&self);
    ASSERT_NE(g_stack, nullptr);
    ReplyReader r(*g_stack);
    r.U32(), r.U64();  // the memory figures
    const uint64_t code = r.U64();
    // The upper half of the handle is the code's index plus 1. The lower half is not checked.
    EXPECT_EQ(code >> 32, static_cast<uint64_t>(Script_Data(0)->GetCode()->m_index) + 1)
        << "the inner script runs";
    r.U32();  // pc
    EXPECT_EQ(r.U32(), 100003u) << "self";
    EXPECT_EQ(r.U32(), 100003u) << "other";
    EXPECT_EQ(r.U32(), 0u) << "locals off: the count 0";
    EXPECT_EQ(r.U32(), 0u) << "no self dump asked for";
    ASSERT_EQ(r.U32(), 1u) << "the inner script's one argument";
    EXPECT_EQ(r.ReadValue().real, 5);
    ASSERT_EQ(r.U32(), 1u) << "one call frame: main calling the script";
    EXPECT_EQ(r.U64(), DebugHandle_OfCode(Code(0))) << "the calling code";
    r.U32();  // return position
    EXPECT_EQ(r.U32(), 100003u);
    EXPECT_EQ(r.U32(), 100003u);
    const uint32_t caller_args = r.U32();
    // The caller's arguments and locals are not under test, but they must be read by their counts
    // to reach the globals word behind them.
    for (uint32_t i = 0; i < caller_args; ++i) r.ReadValue();
    const uint32_t locals = r.U32();
    for (uint32_t i = 0; i < locals; ++i) r.S32(), r.ReadValue();
    EXPECT_EQ(r.U32(), 0u) << "globals off";
    // Dropped so that the next test's null check cannot pass on the buffer of this run.
    g_stack.reset();
}

// Neither level touches a local before the debugger looks: both still show a "Locals" struct of
// their own count (the caller's, the run's, from the variable chunk; the callee's from its code).
TEST_F(DebugStateTest, LocalsNoInstructionTouchedStillShowEverySlot) {
    // The parts are a template argument, so this combination is a function of its own and needs
    // its own name.
    vm_test::EnsureBuiltin("vm_write_stack_locals", WriteStateHere<kDebugStateCallStack | kDebugStateLocals>,
                           0);
    Load(
        ".code main\n call.i scr_inner 0\n ret.v\n.code inner locals=3\n call.i vm_write_stack_locals 0\n "
        "ret.v\n",
        {"inner"});
    const int32_t saved_max = Variable_MaxLocals();
    // Two for the caller against the callee's three: a level that took the other's count would
    // fail. The old value goes back right after the run, before an assertion can leave the test.
    Variable_SetMaxLocals(2);
    CInstance self(1, 2, 100003, 0, false);
    Run(&self);
    Variable_SetMaxLocals(saved_max);
    ASSERT_NE(g_stack, nullptr);
    ReplyReader r(*g_stack);
    r.U32(), r.U64(), r.U64(), r.U32(), r.U32(), r.U32();  // memory, code, pc, self, other
    ASSERT_EQ(r.U32(), 3u) << "the callee's three slots";
    // Every slot appears with its index and the unset kind, although no instruction wrote to it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.S32(), i);
        EXPECT_EQ(r.ReadValue().kind, static_cast<uint32_t>(kValueUnset));
    }
    EXPECT_EQ(r.U32(), 0u) << "no self dump asked for";
    ASSERT_EQ(r.U32(), 0u) << "the callee's arguments";
    ASSERT_EQ(r.U32(), 1u) << "one call frame";
    // The caller's code handle, return position, self and other, which the test before this one
    // checks.
    r.U64(), r.U32(), r.U32(), r.U32();
    const uint32_t caller_args = r.U32();
    for (uint32_t i = 0; i < caller_args; ++i) r.ReadValue();
    EXPECT_EQ(r.U32(), 2u) << "the run's own count";
    g_stack.reset();
}

}  // namespace
