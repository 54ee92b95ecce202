/*
 * Gives each hook pointer its starting function, so a call through a hook is valid before any
 * installer has run. Callers go through the pointer on every call, so assigning a new function
 * redirects existing call sites at once. Most starting functions are stubs that return a fixed
 * answer; the value comparison does real work, and the instance depth passes the question on to
 * another hook. The pointers are plain globals with no locking, so one must not be reassigned
 * while another thread may be calling through it.
 */
#include "core/hooks.h"

#include <cmath>
#include <cstring>

#include "core/console.h"
#include "core/runtime_error.h"
#include "core/rvalue.h"

namespace {

void Nothing() {}

// Shared by the object, room and time line name hooks, which have the same signature. The text is
// a string literal, so callers may keep the pointer but must not free or modify it.
const char* NoName(int) {
    return "<undefined>";
}

// Run loop.

int32_t NoCount() {
    return 0;
}
int32_t NoCollect(CInstance**, int32_t) {
    return 0;
}
CInstance* NoInstance(int32_t) {
    return nullptr;
}
uint32_t NoFlags(const CInstance*) {
    return 0;
}
// The count is written as well as the null returned, so a loop bounded by it runs zero times and
// never reads through the null list.
CInstance* const* NoObjectInstances(int32_t, int32_t* count) {
    *count = 0;
    return nullptr;
}
CInstance* NoTarget(CInstance*, CInstance*, int32_t) {
    return nullptr;
}
int32_t NoId(const HbObjectBase*) {
    return 0;
}
// Reads the depth through the Graphics_GetDepth hook at call time, so it follows whatever is
// installed there even while this default stays in place. The cast drops the fraction toward zero:
// -3.7 becomes -3.
int DrawingDepth(const HbObjectBase*) {
    return static_cast<int>(Graphics_GetDepth());
}
void NoPhysicsBody(HbObjectBase*) {}
const char* NoEventName(int, int) {
    return "<Unknown Event>";
}

// Rooms.

void NoEngineRoots(GCEngineRoots*) {}

// Rendering back end.

float NoDepth() {
    return 0.0f;
}
bool NoSurface(int32_t) {
    return false;
}
int32_t NoSize(int32_t) {
    return 0;
}
uint8_t* NoPixels(int32_t) {
    return nullptr;
}
void NoWrite(int32_t, const uint8_t*) {}
void NoWriters(bool) {}

// Data structures.

bool InNumberGroup(uint32_t kind) {
    return kind == kValueNumber || kind == kValueBool || kind == kValueInt32 || kind == kValueInt64;
}

// Orders two doubles by their difference, with a gap of exactly the tolerance still counting as
// equal. With tolerance 0.1, comparing 1.0 and 1.5 gives d = -0.5 and so -1.
int CompareNumbers(double a, double b, double tolerance) {
    double d = a - b;
    // The difference is NaN when an operand is NaN or when both are infinities of one sign. The
    // infinities become 0 and compare equal; otherwise a positive tolerance is doubled to land
    // outside the equal band, so a NaN operand gives 1 whichever side it is on.
    if (std::isnan(d)) d = std::isinf(a) && std::isinf(b) ? 0.0 : 2.0 * tolerance;
    if (std::fabs(d) <= tolerance) return 0;
    return d >= 0 ? 1 : -1;
}

int InterimCompare(const RValue* a, const RValue* b, bool report_array_use, double tolerance) {
    const uint32_t ka = a->Kind();
    const uint32_t kb = b->Kind();
    // Tested before the array case, so undefined against an array gives -2 and reports no error.
    if (ka == kValueUndefined || kb == kValueUndefined) return -2;
    if (ka == kValueArray || kb == kValueArray) {
        if (report_array_use) Runtime_ErrorText("Illegal array use");
        return 1;
    }
    if (!InNumberGroup(ka) || !InNumberGroup(kb)) return -2;
    const bool a_integer = ka == kValueInt32 || ka == kValueInt64;
    const bool b_integer = kb == kValueInt32 || kb == kValueInt64;
    // Two integers are compared exactly as 64-bit values and the tolerance is ignored. As doubles,
    // 9007199254740993 and 9007199254740992 would round to the same number and look equal.
    // Comparing with < instead of subtracting also avoids signed overflow.
    if (a_integer && b_integer) {
        const int64_t x = ka == kValueInt32 ? a->v32 : a->v64;
        const int64_t y = kb == kValueInt32 ? b->v32 : b->v64;
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    // Reached when at least one side is a double or a bool, so an integer on the other side is
    // compared as a double, within the tolerance.
    return CompareNumbers(RValue_NumericPayload(a), RValue_NumericPayload(b), tolerance);
}

int NoGrid(int, int) {
    return -1;
}
bool NoCell(int, int, int, const char*) {
    return false;
}
void NoGridDestroy(int) {}
// Leaves width and height unwritten, so a caller must test the result before reading them.
bool NoGridSize(int, int*, int*) {
    return false;
}
const char* NoCellText(int, int, int) {
    return nullptr;
}
void NoSelect(bool) {}

// Built-in library.

void NoMethod(RValue&, CInstance*, CInstance*, int, RValue*) {}
// Returns -1 without writing the kind, which keeps whatever value the caller gave it.
int NoAsset(const char*, int*) {
    return -1;
}

// Native extensions.

int NoIndex(const char*) {
    return -1;
}
int NoArgumentCount(int) {
    return -100;
}
// The answer -1 is neither of the callable kinds 0 and 2, and the native index is left unwritten.
int NoCallKind(int, int*) {
    return -1;
}
// Serves both extension call paths, whose signatures match. The result is not touched, so the
// caller must have set it to a valid value beforehand.
void NoExternalCall(CInstance*, CInstance*, int, int, RValue*, RValue*) {}

// Dialogs.

// Interpreter, debugger and profiler.

void NoInterpreter(CCode*, CInstance*, CInstance*, RValue*, HbObjectBase*, int, RValue*, int, HbObjectBase*) {
}
bool NoDebugger() {
    return false;
}
void NoDebuggerError(const char*, int) {}

}  // namespace

// Hooks that start at a named function are constant-initialised with its address, so they already
// work when dynamic initialisers in other source files run.
int32_t (*Room_GetActiveInstanceCount)() = NoCount;
int32_t (*Room_CollectActiveInstances)(CInstance**, int32_t) = NoCollect;
CInstance* (*CInstance_FindById)(int32_t) = NoInstance;
uint32_t (*CInstance_GetFlags)(const CInstance*) = NoFlags;
CInstance* const* (*Object_GetInstances)(int32_t, int32_t*) = NoObjectInstances;
CInstance* (*Instance_GetFirstOfTarget)(CInstance*, CInstance*, int32_t) = NoTarget;
int32_t (*CInstance_GetId)(const HbObjectBase*) = NoId;
int (*CInstance_GetDepth)(const HbObjectBase*) = DrawingDepth;
void (*CInstance_ReleasePhysicsObject)(HbObjectBase*) = NoPhysicsBody;
const char* (*Object_GetName)(int) = NoName;
const char* (*Event_GetName)(int, int) = NoEventName;
void (*BuiltinVar_RegisterInstanceVars)() = Nothing;
void (*BuiltinVar_RegisterGlobals)() = Nothing;

const char* (*Room_Name)(int) = NoName;
void (*GC_GetEngineRoots)(GCEngineRoots*) = NoEngineRoots;

void (*IO_Clear)() = Nothing;

float (*Graphics_GetDepth)() = NoDepth;
void (*Graphics_PrepareForDialog)() = Nothing;
bool (*BufferSurface_Exists)(int32_t) = NoSurface;
int32_t (*BufferSurface_GetWidth)(int32_t) = NoSize;
int32_t (*BufferSurface_GetHeight)(int32_t) = NoSize;
uint8_t* (*BufferSurface_ReadPixels)(int32_t) = NoPixels;
void (*BufferSurface_WritePixels)(int32_t, const uint8_t*) = NoWrite;
void (*VertexBuffer_SelectWriters)(bool) = NoWriters;

int (*RValue_Compare)(const RValue*, const RValue*, bool, double) = InterimCompare;
int (*DsGrid_Create)(int, int) = NoGrid;
bool (*DsGrid_SetCellText)(int, int, int, const char*) = NoCell;
void (*DsGrid_Destroy)(int) = NoGridDestroy;
bool (*DsGrid_GetSize)(int, int*, int*) = NoGridSize;
const char* (*DsGrid_GetCellText)(int, int, int) = NoCellText;
void (*DsGrid_SelectAccessors)(bool) = NoSelect;

void (*Method_Builtin)(RValue&, CInstance*, CInstance*, int, RValue*) = NoMethod;
int (*Asset_GetIndexByName)(const char*, int*) = NoAsset;
int (*Profiler_GetPlatformType)() = [] { return 6; };
bool (*VMBadRefsSwitch)() = [] { return false; };

int (*Extension_FindFunctionId)(const char*) = NoIndex;
int (*Extension_GetArgumentCount)(int) = NoArgumentCount;
int (*Extension_GetCallKind)(int, int*) = NoCallKind;
void (*External_Call)(CInstance*, CInstance*, int, int, RValue*, RValue*) = NoExternalCall;
void (*Extension_CallByScriptIndex)(CInstance*, CInstance*, int, int, RValue*, RValue*) = NoExternalCall;

void (*GC_AddSequenceRoots)(GCGeneration*) = [](GCGeneration*) {};
const char* (*TimeLine_GetName)(int) = NoName;

void Dialog_NoMessageBox(const char*) {}
bool Dialog_NoErrorForm(const char*, bool) {
    return true;
}
void (*g_ShowMessageDialog)(const char*) = Dialog_NoMessageBox;
bool (*g_ErrorFormDialog)(const char*, bool) = Dialog_NoErrorForm;

bool ErrorForm::Show(const char* text, bool offer_ignore) {
    return g_ErrorFormDialog(text, offer_ignore);
}

void (*VM_Execute)(CCode*, CInstance*, CInstance*, RValue*, HbObjectBase*, int, RValue*, int,
                   HbObjectBase*) = NoInterpreter;
bool (*Debug_IsConnected)() = NoDebugger;
void (*Debug_SendError)(const char*, int) = NoDebuggerError;
// The default is defined further down; its declaration in the header is what makes the name usable
// here.
void (*g_DebuggerConsoleOutput)(const char*) = Debug_NoConsoleOutput;
void (*Script_DebuggerStartupWait)() = [] {};
void (*Debug_GetCallstack)(RValue&, CInstance*, CInstance*, int, RValue*) = [](RValue&, CInstance*,
                                                                               CInstance*, int, RValue*) {};

void Debug_NoConsoleOutput(const char*) {}

void (*VM_TryHook)(int32_t, int32_t) = [](int32_t, int32_t) {};
void (*VM_TryUnhook)() = [] {};
bool (*VM_UnwindToHandler)() = [] { return false; };
void (*VM_StopActivation)(VMActivation*) = [](VMActivation*) {};
// The record is not written on false, so it keeps the values it was initialised with.
bool (*VM_CurrentErrorPlace)(VMErrorPlace*) = [](VMErrorPlace*) { return false; };

void (*VMBuffer_FreeDecodedHook)(VMBuffer*) = [](VMBuffer*) {};

int32_t g_DrawnFrameCount = 0;
int64_t g_FrameDrawTime = 0;

// The lock and unlock hooks must be replaced as a pair, since a real lock followed by this empty
// unlock would stay held.
void (*Skeleton_DsLock)() = [] {};
void (*Skeleton_DsUnlock)() = [] {};
namespace {
// The variable arguments are never read, so any number of triples can be passed without effect.
int32_t NoMapWithPairs(int, ...) {
    return -1;
}
}  // namespace
int32_t (*Skeleton_CreateMapWithPairs)(int, ...) = NoMapWithPairs;
bool (*Skeleton_ListAddString)(int32_t, const char*) = [](int32_t, const char*) { return false; };
bool (*Skeleton_ListAddReal)(int32_t, double) = [](int32_t, double) { return false; };
bool (*Skeleton_ListExists)(int32_t) = [](int32_t) { return false; };
void (*Skeleton_ListClear)(int32_t) = [](int32_t) {};
bool (*Skeleton_MapExists)(int32_t) = [](int32_t) { return false; };
void (*Skeleton_MapClear)(int32_t) = [](int32_t) {};
void (*Skeleton_MapSetReal)(int32_t, const char*, double) = [](int32_t, const char*, double) {};
void (*Skeleton_MapSetString)(int32_t, const char*, const char*) = [](int32_t, const char*, const char*) {};
// The output number is not written on false, so a caller needs its own fallback value.
bool (*Skeleton_MapFindReal)(int32_t, const char*, double*) = [](int32_t, const char*, double*) {
    return false;
};
void (*Skeleton_MapDestroy)(int32_t) = [](int32_t) {};
