/*
 * Checks which core hooks Runner_InstallHooks changes by comparing their values before and after
 * the call. Two tables drive the test: hooks in kInstalled must end up non-null and different,
 * hooks in kWaiting must keep their value. Each table entry reads its hook afresh when asked, so
 * one table serves for both snapshots. When Runner_InstallHooks starts to install a waiting hook,
 * its entry has to move from kWaiting to kInstalled, or the test fails.
 */
#include "runner/hooks_install.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/hooks.h"

namespace {

// The hooks have many different signatures. Casting each to void* gives them one type, so they can
// share a table and be compared; the result is used as a value and is not called.
template <typename Hook>
void* Address(Hook hook) {
    return reinterpret_cast<void*>(hook);
}

// The entry holds a function that reads the hook, not the hook's value. A stored value would be
// fixed when the table is initialised and could not show the change made by the install. The
// lambdas capture nothing, which lets them convert to plain function pointers.
struct Entry {
    const char* name;
    void* (*read)();
};

// Every core hook whose owner is built: start-up must point it away from its default.
const Entry kInstalled[] = {
    {"Room_GetActiveInstanceCount", [] { return Address(Room_GetActiveInstanceCount); }},
    {"Room_CollectActiveInstances", [] { return Address(Room_CollectActiveInstances); }},
    {"CInstance_FindById", [] { return Address(CInstance_FindById); }},
    {"CInstance_GetFlags", [] { return Address(CInstance_GetFlags); }},
    {"Object_GetInstances", [] { return Address(Object_GetInstances); }},
    {"CInstance_GetId", [] { return Address(CInstance_GetId); }},
    {"CInstance_GetDepth", [] { return Address(CInstance_GetDepth); }},
    {"CInstance_ReleasePhysicsObject", [] { return Address(CInstance_ReleasePhysicsObject); }},
    {"Object_GetName", [] { return Address(Object_GetName); }},
    {"Event_GetName", [] { return Address(Event_GetName); }},
    {"BuiltinVar_RegisterInstanceVars", [] { return Address(BuiltinVar_RegisterInstanceVars); }},
    {"BuiltinVar_RegisterGlobals", [] { return Address(BuiltinVar_RegisterGlobals); }},
    {"Room_Name", [] { return Address(Room_Name); }},
    {"GC_GetEngineRoots", [] { return Address(GC_GetEngineRoots); }},
    {"IO_Clear", [] { return Address(IO_Clear); }},
    {"Graphics_GetDepth", [] { return Address(Graphics_GetDepth); }},
    {"Graphics_PrepareForDialog", [] { return Address(Graphics_PrepareForDialog); }},
    {"BufferSurface_Exists", [] { return Address(BufferSurface_Exists); }},
    {"BufferSurface_GetWidth", [] { return Address(BufferSurface_GetWidth); }},
    {"BufferSurface_GetHeight", [] { return Address(BufferSurface_GetHeight); }},
    {"BufferSurface_ReadPixels", [] { return Address(BufferSurface_ReadPixels); }},
    {"BufferSurface_WritePixels", [] { return Address(BufferSurface_WritePixels); }},
    {"RValue_Compare", [] { return Address(RValue_Compare); }},
    {"DsGrid_Create", [] { return Address(DsGrid_Create); }},
    {"DsGrid_SetCellText", [] { return Address(DsGrid_SetCellText); }},
    {"DsGrid_Destroy", [] { return Address(DsGrid_Destroy); }},
    {"DsGrid_GetSize", [] { return Address(DsGrid_GetSize); }},
    {"DsGrid_GetCellText", [] { return Address(DsGrid_GetCellText); }},
    {"Method_Builtin", [] { return Address(Method_Builtin); }},
};

// Hooks whose owners are not built yet keep their defaults. The dialog's hooks are installed with
// its window, later in the start-up.
const Entry kWaiting[] = {
    {"Asset_GetIndexByName", [] { return Address(Asset_GetIndexByName); }},
    {"Extension_FindFunctionId", [] { return Address(Extension_FindFunctionId); }},
    {"Extension_GetArgumentCount", [] { return Address(Extension_GetArgumentCount); }},
    {"Extension_GetCallKind", [] { return Address(Extension_GetCallKind); }},
    {"External_Call", [] { return Address(External_Call); }},
    {"Extension_CallByScriptIndex", [] { return Address(Extension_CallByScriptIndex); }},
    {"TimeLine_GetName", [] { return Address(TimeLine_GetName); }},
    {"VM_Execute", [] { return Address(VM_Execute); }},
    {"Debug_IsConnected", [] { return Address(Debug_IsConnected); }},
    {"Debug_SendError", [] { return Address(Debug_SendError); }},
    {"g_DebuggerConsoleOutput", [] { return Address(g_DebuggerConsoleOutput); }},
    {"g_ShowMessageDialog", [] { return Address(g_ShowMessageDialog); }},
    {"g_ErrorFormDialog", [] { return Address(g_ErrorFormDialog); }},
};

// The snapshots must be taken before Runner_InstallHooks. If something earlier in the same process
// had already installed the hooks, before and after would be equal and the first loop would fail.
TEST(RunnerInstallHooksTest, EveryHookWithABuiltOwnerIsInstalled) {
    std::vector<void*> installed_before, waiting_before;
    for (const Entry& entry : kInstalled) installed_before.push_back(entry.read());
    for (const Entry& entry : kWaiting) waiting_before.push_back(entry.read());
    Runner_InstallHooks();
    // Snapshot i belongs to table entry i. Both checks are needed: a hook that went from a default
    // function to null would differ from its snapshot and still be unusable.
    for (size_t i = 0; i < std::size(kInstalled); ++i) {
        EXPECT_NE(kInstalled[i].read(), nullptr) << kInstalled[i].name;
        EXPECT_NE(kInstalled[i].read(), installed_before[i]) << kInstalled[i].name << " is not installed";
    }
    // Here null is acceptable, since a waiting hook may have no default function at all; what
    // counts is that its value did not change.
    for (size_t i = 0; i < std::size(kWaiting); ++i)
        EXPECT_EQ(kWaiting[i].read(), waiting_before[i]) << kWaiting[i].name;
}

}  // namespace
