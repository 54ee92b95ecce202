// Every call the core makes up to a subsystem above it, grouped by the owner of the service. Each
// hook starts at a default that answers as the failure case (no such thing, nothing done), so
// callers never test for null; the owner's <Owner>_InstallHooks() points it at the real service,
// and the runner's start-up calls every installer (Runner_InstallHooks). A test may point a hook
// at its own function and must put the old one back.
#pragma once

#include <cstdint>

class CCode;
class CInstance;
class HbObjectBase;
struct GCEngineRoots;
struct GCGeneration;
struct RValue;

// ---- Run loop: objects, instances and events (run/, Run_InstallHooks) ----

// Flag-byte bits of an instance.
constexpr uint32_t kInstanceDeactivated = 1;
constexpr uint32_t kInstanceDestroyed = 2;

// The length of the room's active-instance list (0 when there is no room).
extern int32_t (*Room_GetActiveInstanceCount)();
// Writes the instances of the room's active list whose deactivated and destroyed flags are both
// clear, in list order, at most `capacity`; answers how many it wrote.
extern int32_t (*Room_CollectActiveInstances)(CInstance** out, int32_t capacity);
// The instance with this id in the instance-id map; null when none.
extern CInstance* (*CInstance_FindById)(int32_t id);
// The instance's flag byte.
extern uint32_t (*CInstance_GetFlags)(const CInstance* instance);
// The instances an object index designates (its instance list and those queued to change object
// or activation), in collection order; null with count 0 when the object does not exist.
extern CInstance* const* (*Object_GetInstances)(int32_t object_index, int32_t* count);
// The first instance of the target for this self and other; null when none.
extern CInstance* (*Instance_GetFirstOfTarget)(CInstance* self, CInstance* other, int32_t target);
// The id of an instance (object kind 1); 0 by default.
extern int32_t (*CInstance_GetId)(const HbObjectBase* instance);
// The depth of an instance; by default the drawing depth, as for any other object.
extern int (*CInstance_GetDepth)(const HbObjectBase* instance);
// Frees an instance's physics body (CPhysicsObject::~CPhysicsObject) and clears its link; by
// default no instance has a body.
extern void (*CInstance_ReleasePhysicsObject)(HbObjectBase* instance);
// The object's name, "<undefined>" when there is no such object.
extern const char* (*Object_GetName)(int object_index);
// The long name of an event for messages ("Create Event", " Step Event0", ...); "<Unknown Event>"
// by default.
extern const char* (*Event_GetName)(int event_type, int event_subtype);
// The two families of built-in variables, registered in this order by BuiltinVar_Init; by
// default they register nothing.
extern void (*BuiltinVar_RegisterInstanceVars)();
extern void (*BuiltinVar_RegisterGlobals)();

inline bool CInstance_IsActive(const CInstance* instance) {
    return instance && (CInstance_GetFlags(instance) & (kInstanceDeactivated | kInstanceDestroyed)) == 0;
}

// ---- Rooms (room/, Room_InstallHooks) ----

// The room's name, "<undefined>" when there is no such room.
extern const char* (*Room_Name)(int room_index);
// The engine-held scratch objects the collector adds as roots while a room is current (the
// record's fields are in gc_roots.h); by default no room is current. The debugger's scratch
// instance joins the record when the debugger lands.
extern void (*GC_GetEngineRoots)(GCEngineRoots* roots);

// ---- Input (input/, Input_InstallHooks) ----

// Clears all keyboard and mouse state, so keys held during an error dialog do not fire.
extern void (*IO_Clear)();

// ---- Rendering back end (gfx/, Graphics_InstallHooks) ----

// The current drawing depth (-16000..16000); 0 by default.
extern float (*Graphics_GetDepth)();
// Gets the screen ready for a modal dialog.
extern void (*Graphics_PrepareForDialog)();
// The surfaces a buffer's GetSurface and SetSurface read and write; by default no surface exists.
extern bool (*BufferSurface_Exists)(int32_t surface);
extern int32_t (*BufferSurface_GetWidth)(int32_t surface);
extern int32_t (*BufferSurface_GetHeight)(int32_t surface);
// The whole surface as width x height R, G, B, A pixels, rows top down: a memory-manager block
// the caller frees, or null when the surface has no pixels to give.
extern uint8_t* (*BufferSurface_ReadPixels)(int32_t surface);
// Width x height pixels in the same layout into the surface's texture.
extern void (*BufferSurface_WritePixels)(int32_t surface, const uint8_t* pixels);
// Binds the vertex writers, vertex_submit and vertex_freeze to their validating handlers (check) or
// the unchecked ones. Called by Runner_SetReleaseMode only. By default nothing is bound.
extern void (*VertexBuffer_SelectWriters)(bool check);

// ---- Data structures (data/, Data_InstallHooks) ----

// The one ordering and equality test of dynamic values, behind the core's comparison operators:
// -1, 0 or 1 as a orders before, equal to or after b; -2 when the two cannot be compared.
// The default knows only numbers and bools within the tolerance (both infinite of one sign equal,
// another NaN difference unequal), int32 and int64 with numbers and each other, -2 when either
// side is undefined, "Illegal array use" for an array when reporting, and -2 for every other pair.
extern int (*RValue_Compare)(const RValue* a, const RValue* b, bool report_array_use, double tolerance);

// The grids the CSV reader fills. By default no grid can be made, so CSV_Load gives -1.
// The most cells one grid can hold (its cells are indexed by a 32-bit int).
constexpr int64_t kDsGridMaxCells = INT32_MAX;
// A new grid (cells at the initial value); its id, or -1 when it cannot be had.
extern int (*DsGrid_Create)(int width, int height);
// Stores a text value at (x, y) inside the grid; false when it fails.
extern bool (*DsGrid_SetCellText)(int id, int x, int y, const char* text);
// The grid's destructor, then its id slot nulled.
extern void (*DsGrid_Destroy)(int id);
// The sizes (false for no such grid), and the text in a cell (null when the cell holds no text).
extern bool (*DsGrid_GetSize)(int id, int* width, int* height);
extern const char* (*DsGrid_GetCellText)(int id, int x, int y);
// Binds the script names "ds_grid_set" and "ds_grid_get" to their checking handlers (check) or to
// the fast ones. Called by Runner_SetReleaseMode only. By default nothing is bound.
extern void (*DsGrid_SelectAccessors)(bool check);

// Owner: data (Data_InstallHooks), the ds_map and ds_list tables that skeletal sprites fill (draw). By
// default no container exists: nothing is made (-1), found or changed, and the lock is a no-op.
extern void (*Skeleton_DsLock)();
extern void (*Skeleton_DsUnlock)();
// As DsMap_CreateWithPairs: n triples (key, double, text or null).
extern int32_t (*Skeleton_CreateMapWithPairs)(int n, ...);
extern bool (*Skeleton_ListAddString)(int32_t list_id, const char* text);
extern bool (*Skeleton_ListAddReal)(int32_t list_id, double value);
// Whether the id lies inside the list table and names a list.
extern bool (*Skeleton_ListExists)(int32_t list_id);
// Removes every entry of the list.
extern void (*Skeleton_ListClear)(int32_t list_id);
extern bool (*Skeleton_MapExists)(int32_t map_id);
// Removes every entry.
extern void (*Skeleton_MapClear)(int32_t map_id);
// Sets the key's value, adding the key when absent.
extern void (*Skeleton_MapSetReal)(int32_t map_id, const char* key, double value);
extern void (*Skeleton_MapSetString)(int32_t map_id, const char* key, const char* text);
// The key's value as a number; false when the map or the key is missing.
extern bool (*Skeleton_MapFindReal)(int32_t map_id, const char* key, double* value);
// Destroys the map and frees its id; a freed id is ignored.
extern void (*Skeleton_MapDestroy)(int32_t map_id);

// ---- Built-in library (builtins/, Builtins_InstallHooks) ----

// The `method` built-in (argument 0 the self to bind, argument 1 the function). By default the
// result stays undefined, so a numeric callee is no method.
extern void (*Method_Builtin)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The index of the asset with this name, trying the asset kinds in their fixed order and writing
// the kind that answered; negative (kind untouched) when none. Installed by the resource
// built-ins (Asset_LookupIndexByName); by default no asset has a name.
extern int (*Asset_GetIndexByName)(const char* name, int* kind);
// The runner's platform code (`os_type`) for the profiler report; 6 (Linux) by default.
extern int (*Profiler_GetPlatformType)();

// ---- Native extensions (ext/, not built yet) ----

// The index of the extension function with this name across all packages; -1 when none.
extern int (*Extension_FindFunctionId)(const char* name);
// The argument count of extension function `index`; -100 when there is none.
extern int (*Extension_GetArgumentCount)(int index);
// The call kind of extension function `index` (0 native, 2 through its script index, anything
// else not callable), writing its native index; -1 by default.
extern int (*Extension_GetCallKind)(int index, int* native_index);
// Calls a bound native library function (call kind 0); does nothing by default.
extern void (*External_Call)(CInstance* self, CInstance* other, int native_index, int argc, RValue* args,
                             RValue* result);
// The second call path (call kind 2); does nothing by default.
extern void (*Extension_CallByScriptIndex)(CInstance* self, CInstance* other, int index, int argc,
                                           RValue* args, RValue* result);

// ---- Sequences (seq/, Seq_InstallHooks) ----

// Adds what the sequences' pending message and moment lists hold to the generation's roots; by
// default there is nothing.
extern void (*GC_AddSequenceRoots)(GCGeneration* generation);

// ---- Timelines (seq/, not built yet) ----

// The time line's name, "<undefined>" when there is none (always, until timelines have names).
extern const char* (*TimeLine_GetName)(int time_line_index);

// ---- Dialogs (platform/dialog_window, Dialog_InstallHooks) ----

// The window's modal message box behind ShowMessage (which has already written the console line);
// by default there is none.
extern void (*g_ShowMessageDialog)(const char* text);
// The modal error box behind ErrorForm::Show; true unless Ignore was offered and chosen. By
// default (no window) it answers "go on" at once.
extern bool (*g_ErrorFormDialog)(const char* text, bool offer_ignore);
// The two defaults, which the dialog puts back when its window goes.
void Dialog_NoMessageBox(const char* text);
bool Dialog_NoErrorForm(const char* text, bool offer_ignore);

class ErrorForm {
public:
    // Shows a fatal error; true unless Ignore was offered and chosen.
    bool Show(const char* text, bool offer_ignore);

private:
    uint8_t m_reserved[16] = {};
};

// ---- Interpreter and debugger (vm/) ----
// Until the debugger link is installed no debugger is connected.

// Runs a code object's bytecode with its locals object, `argc` argument values and its "Arguments"
// object (or null; not read). By default it runs nothing and leaves the result as it was.
extern void (*VM_Execute)(CCode* code, CInstance* self, CInstance* other, RValue* result,
                          HbObjectBase* locals, int argc, RValue* args, int reserved,
                          HbObjectBase* arguments);
// Whether a debugger is connected; false by default.
extern bool (*Debug_IsConnected)();
// Sends an error text with a code (-1 for the error dialog's text) to the debugger.
extern void (*Debug_SendError)(const char* text, int code);
// The script start-up's wait for a debugger asked to be waited for: returns once it connected,
// let the run go and sent its breakpoints. By default there is nothing to wait for.
extern void (*Script_DebuggerStartupWait)();
// Every console line while the debugger wants console output; by default the line goes nowhere
// else. Debug_NoConsoleOutput is that default, for a test that puts it back.
extern void (*g_DebuggerConsoleOutput)(const char* text);
void Debug_NoConsoleOutput(const char* text);
// debug_get_callstack's handler; by default the result stays undefined.
extern void (*Debug_GetCallstack)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// debug_event's bad-reference switch, installed by the built-in library: "VMBadRefsIgnore" turns it
// on, "VMBadRefsCrash" off. While on, the interpreter's unresolvable stack targets give undefined (or
// store nothing) instead of an error. Off by default.
extern bool (*VMBadRefsSwitch)();

struct VMActivation;
// Opens and closes a try block on the running interpreter call; by default there is none and
// nothing happens.
extern void (*VM_TryHook)(int32_t catch_offset, int32_t finally_offset);
extern void (*VM_TryUnhook)();
// Asked first by JS_RaisePending: true when an interpreter try handler took the pending exception
// (frames popped, resume state set); false by default.
extern bool (*VM_UnwindToHandler)();
// VM_Error while errors are suppressed: ends the activation's code after the running instruction.
extern void (*VM_StopActivation)(VMActivation* activation);
// Where interpreted code is running, for error headers: false by default (none is).
struct VMErrorPlace {
    bool frameIntact = true;  // the current call frame still starts with its magic word
    const char* name = "";
    int32_t line = -1;  // -1: the code has no line information
    const char* lineText = "";
};
extern bool (*VM_CurrentErrorPlace)(VMErrorPlace* out);
class VMBuffer;
// Frees a bytecode buffer's decoded tables (when it owns them) and clears its two table pointers.
// Until the pre-decoder lands nothing is decoded, so by default there is nothing to free.
extern void (*VMBuffer_FreeDecodedHook)(VMBuffer* buffer);

// ---- Profiler (core/profiler.cpp) ----
// A call tree of markers with call counts and times net of the profiler's own cost, per-frame and
// per-step totals, a per-frame history for a debugger and the "-profiledump" report. Markers are
// pushed and popped on the main thread only, and only while `active`: every caller tests it before
// the push and again before the pop, so a run without profiling pays one byte test per site.

// Marker kinds, the top nibble of a marker key.
constexpr int kProfilerBuiltin = 0;
constexpr int kProfilerCode = 1;
constexpr int kProfilerEngineSection = 6;

// Engine section ids: indexes into ProfilerSectionNames.
constexpr int kProfilerHandleCollision = 0;
constexpr int kProfilerCollisionInstance = 1;
constexpr int kProfilerComputeBoundingBox = 2;
constexpr int kProfilerPreciseCollision = 3;
constexpr int kProfilerHandleStep = 4;
constexpr int kProfilerHandleInstanceMovement = 5;
constexpr int kProfilerPhysicsWorldUpdate = 6;
constexpr int kProfilerUpdateActiveLists = 7;
constexpr int kProfilerHandleAlarm = 8;
constexpr int kProfilerHandleMouse = 9;
constexpr int kProfilerHandleOther = 10;
constexpr int kProfilerParticleSystemUpdateAll = 11;
constexpr int kProfilerDrawRoom = 12;
constexpr int kProfilerDrawTheRoom = 13;
constexpr int kProfilerGraphicsFlush = 14;
constexpr int kProfilerSpriteDraw = 15;
constexpr int kProfilerSpriteDrawSimple = 16;
constexpr int kProfilerSoundTick = 17;
constexpr int kProfilerProcessMessages = 18;
constexpr int kProfilerMainloopProcess = 19;
constexpr int kProfilerRoomSpeedSync = 20;
constexpr int kProfilerDoAStep = 21;
constexpr int kProfilerRoundTrip = 22;
constexpr int kProfilerProfileCode = 23;
constexpr int kProfilerTickDebugger = 24;
constexpr int kProfilerStartFrame = 25;
constexpr int kProfilerEndFrame = 26;
constexpr int kProfilerSectionCount = 27;
extern const char* const ProfilerSectionNames[kProfilerSectionCount];

// One position in the call tree; nodes refer to each other by index into one array.
struct ProfileNode {
    uint32_t key;
    uint64_t calls;
    uint64_t totalTime;  // microseconds inside the marker over all calls
    int32_t firstChild;  // -1: none
    int32_t nextSibling;
    uint32_t frameTime;  // microseconds in the current frame; reset by the history record
};

// One open marker; `start` is its start time net of the overhead so far.
struct ProfileStackEntry {
    int32_t kind;
    int32_t id;
    int32_t node;
    int64_t start;
};

class IBuffer;

class CProfiler {
public:
    // kind << 28 | (id & 0x0FFFFFFF).
    static uint32_t MarkerKey(int kind, int id) {
        return static_cast<uint32_t>(kind) << 28 | (static_cast<uint32_t>(id) & 0x0FFFFFFFu);
    }
    // The code a debugger gets for a key: id + kind * 100000.
    static uint32_t MarkerCode(uint32_t key) { return (key & 0x0FFFFFFFu) + (key >> 28) * 100000u; }
    // A marker's name in the report, written into `out` (at most size - 1 characters): "[section]"
    // for kind 6, the built-in's name for kind 0, the code object's name for kind 1 (once the first
    // report has built the name table), "<?>" for anything unknown.
    static void MarkerName(const CProfiler* profiler, uint32_t key, char* out, int size);

    // Once per game (Run_Start). With a path, profiling is on and the report goes to that path
    // (a bare file name lands in the save area); without one, a debugger may turn it on later.
    static void Init(CProfiler* profiler, const char* path, int32_t interval);
    static void Push(CProfiler* profiler, int kind, int id);
    // Closes the top marker; nothing with an empty stack.
    static void Pop(CProfiler* profiler);
    // Adds a call of `microseconds` to the child (kind, id) of the current node, stack untouched.
    static void AddTime(CProfiler* profiler, int kind, int id, int64_t microseconds);
    // First thing in a frame: decides `active` for the whole frame.
    static void BeginFrame(CProfiler* profiler);
    // After the frame's step and room change; the only frame call while the run is paused.
    static void EndFrame(CProfiler* profiler);
    // Around the step while `active`: section 21 "DoAStep", and the step's times.
    static void BeginStep(CProfiler* profiler);
    static void EndStep(CProfiler* profiler);
    // Clearing `enabled` or setting `suspended` clears `active` at once; neither turns it on before
    // the next frame begins.
    static void SetEnabled(CProfiler* profiler, bool enabled);
    static void SetSuspended(CProfiler* profiler, bool suspended);
    // The results for a debugger as typed values at the buffer's position, then everything reset;
    // a single s32 0 (nothing reset) during a frame or before any frame was counted.
    static void WriteToBuffer(CProfiler* profiler, IBuffer* buffer);
    // The text report, written whole beside `dumpPath` and renamed over it.
    static void Dump(CProfiler* profiler);
    static void DumpAtExit(CProfiler* profiler);
    static void Shutdown(CProfiler* profiler);

    // Finds the child (kind, id) of the current node or appends it after its last sibling.
    static int32_t FindOrAddChild(CProfiler* profiler, int kind, int id);

    int64_t overhead = 0;  // microseconds spent in pushes since the frame began
    // The previous frame's overhead, which the frame pacer takes off its measured frame time.
    int64_t publishedOverhead = 0;
    struct {
        int32_t count = 0;
        int32_t capacity = 0;
        ProfileStackEntry* entries = nullptr;
    } stack;
    struct {
        int32_t capacity = 0;
        int32_t count = 0;
        ProfileNode* entries = nullptr;
    } nodes;
    bool initialised = false;
    bool enabled = false;
    bool suspended = false;
    bool inFrame = false;
    bool keepHistory = false;
    bool dumpToFile = false;
    char* dumpPath = nullptr;
    int64_t lastDumpTime = 0;
    const char** codeNames = nullptr;
    int32_t codeNameCount = 0;
    int32_t dumpInterval = 0;
    int32_t frameCount = 0;  // frames completed while active
    int64_t frameStart = 0;
    uint64_t totalFrameTime = 0;
    uint64_t totalFramePeriod = 0;
    int64_t stepStart = 0;
    int64_t lastStepTime = 0;
    uint64_t totalStepTime = 0;
    int32_t currentNode = 0;
    uint32_t* history = nullptr;
    int32_t historyCapacity = 0;
    int32_t historyCount = 0;
    bool active = false;
};

extern CProfiler g_Profiler;

// A marker (an engine section unless another kind is given) for the length of a scope, pushed and
// popped only while the profiler is active, and closed also when an exception passes.
class ProfilerSection {
public:
    explicit ProfilerSection(int id, int kind = kProfilerEngineSection) : m_open(g_Profiler.active) {
        if (m_open) CProfiler::Push(&g_Profiler, kind, id);
    }
    ~ProfilerSection() {
        // Not popped when the profiler stopped meanwhile: the next frame begin empties the stack.
        if (m_open && g_Profiler.active) CProfiler::Pop(&g_Profiler);
    }
    ProfilerSection(const ProfilerSection&) = delete;
    ProfilerSection& operator=(const ProfilerSection&) = delete;

private:
    bool m_open;
};

// GPU frames ended so far (End_Frame); the glyph cache stamps its cells with it.
extern int32_t g_GPUFrameCount;

// The frame statistics: drawn frames so far (one more at the end of every drawn frame) and the
// microseconds of this frame's room clears and application-surface pops.
extern int32_t g_DrawnFrameCount;
extern int64_t g_FrameDrawTime;
