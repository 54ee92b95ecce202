/*
 * Calls the engine's hooks while no owner has replaced their defaults and pins what a caller then
 * gets: zero counts, null pointers, negative ids, placeholder names or an untouched output. The
 * arguments are nulls and made-up ids, so a default has to answer without an object or resource
 * behind it. One test redirects the debugger's console output into a string and restores it,
 * because that hook is shared by the whole program.
 */
#include "core/hooks.h"

#include <gtest/gtest.h>

#include <string>

#include "core/console.h"
#include "core/gc_roots.h"
#include "core/rvalue.h"
#include "vm/interpreter.h"

namespace {

// Lives at namespace scope so that a lambda without captures can append to it.
std::string g_console;

// Before any owner installs a hook, each answers as the failure case and none is null.
TEST(CoreHooksTest, DefaultsAnswerTheFailureCase) {
    EXPECT_EQ(Room_GetActiveInstanceCount(), 0);
    CInstance* out[2] = {};
    EXPECT_EQ(Room_CollectActiveInstances(out, 2), 0);
    EXPECT_EQ(CInstance_FindById(100001), nullptr);
    // Starts at 7 so that the 0 expected below proves the hook wrote the count as well as
    // returning null.
    int32_t count = 7;
    EXPECT_EQ(Object_GetInstances(0, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Instance_GetFirstOfTarget(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(CInstance_GetId(nullptr), 0);
    EXPECT_EQ(CInstance_GetDepth(nullptr), 0);  // the drawing depth, 0 by default
    CInstance_ReleasePhysicsObject(nullptr);
    EXPECT_STREQ(Object_GetName(3), "<undefined>");
    EXPECT_STREQ(Event_GetName(0, 0), "<Unknown Event>");
    BuiltinVar_RegisterInstanceVars();
    BuiltinVar_RegisterGlobals();

    EXPECT_STREQ(Room_Name(0), "<undefined>");
    GCEngineRoots roots;
    GC_GetEngineRoots(&roots);
    EXPECT_FALSE(roots.roomCurrent);
    EXPECT_EQ(roots.roomScratch, nullptr);

    IO_Clear();

    EXPECT_EQ(Graphics_GetDepth(), 0.0f);
    Graphics_PrepareForDialog();
    EXPECT_FALSE(BufferSurface_Exists(0));
    EXPECT_EQ(BufferSurface_GetWidth(0), 0);
    EXPECT_EQ(BufferSurface_GetHeight(0), 0);
    EXPECT_EQ(BufferSurface_ReadPixels(0), nullptr);
    const uint8_t pixel[4] = {};
    BufferSurface_WritePixels(0, pixel);

    int width = 5, height = 5;
    EXPECT_EQ(DsGrid_Create(2, 2), -1);
    EXPECT_FALSE(DsGrid_SetCellText(0, 0, 0, "a"));
    DsGrid_Destroy(0);
    EXPECT_FALSE(DsGrid_GetSize(0, &width, &height));
    EXPECT_EQ(DsGrid_GetCellText(0, 0, 0), nullptr);

    RValue made = RValue_Undefined();
    RValue args[2] = {RValue_Undefined(), RValue_Real(1)};
    Method_Builtin(made, nullptr, nullptr, 2, args);
    EXPECT_EQ(made.Kind(), kValueUndefined);
    // A failed lookup leaves the kind alone, so 9 has to survive; the instance count above is
    // reset instead.
    int kind = 9;
    EXPECT_LT(Asset_GetIndexByName("sPlayer", &kind), 0);
    EXPECT_EQ(kind, 9);

    EXPECT_EQ(Extension_FindFunctionId("Speak"), -1);
    EXPECT_EQ(Extension_GetArgumentCount(0), -100);
    int native = 4;
    EXPECT_EQ(Extension_GetCallKind(0, &native), -1);
    // The 8 must outlast both extension calls and, further down, VM_Execute: none of them may
    // write a result.
    RValue result = RValue_Real(8);
    External_Call(nullptr, nullptr, 0, 0, nullptr, &result);
    Extension_CallByScriptIndex(nullptr, nullptr, 0, 0, nullptr, &result);
    EXPECT_EQ(result.real, 8);

    EXPECT_STREQ(TimeLine_GetName(0), "<undefined>");

    EXPECT_TRUE(g_ErrorFormDialog("fatal", true));
    VM_Execute(nullptr, nullptr, nullptr, &result, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_EQ(result.real, 8);
    EXPECT_FALSE(Debug_IsConnected());
    Debug_SendError("lost", -1);
    g_DebuggerConsoleOutput("nowhere");
}

// Without the window's message box a message goes to the debug console.
TEST(CoreHooksTest, AMessageWithoutADialogReachesTheConsole) {
    g_console.clear();
    g_DebuggerConsoleOutput = [](const char* text) { g_console += text; };
    ShowMessage("Unable to find game!!");
    // A null message counts as empty text, which gives the bare line "ShowMessage: " with its
    // newline.
    ShowMessage(nullptr);
    // Without this, output from later tests would still land in g_console.
    g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
    EXPECT_EQ(g_console, "ShowMessage: Unable to find game!!\nShowMessage: \n");
}

TEST(CoreHooksTest, InterimServicesAnswerAsWithoutADebuggerOrProfiler) {
    EXPECT_FALSE(g_Profiler.enabled);
    EXPECT_FALSE(Debug_IsConnected());
    ErrorForm form;
    EXPECT_TRUE(form.Show("fatal", true));
    EXPECT_TRUE(form.Show("fatal", false));
}

}  // namespace
