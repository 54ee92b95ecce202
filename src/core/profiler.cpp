// The frame profiler: the call tree, the frame and step totals, the debugger's block and history,
// and the text report of "-profiledump".
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/buffer.h"
#include "core/builtin_table.h"
#include "core/code_object.h"
#include "core/console.h"
#include "core/game_data_state.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/rvalue.h"
#include "core/save_area.h"
#include "core/timing.h"

CProfiler g_Profiler;
int32_t g_GPUFrameCount = 0;

// MarkerName indexes this by section id, so the order must match the section constants; inserting
// a name in the middle shifts the labels of all that follow.
const char* const ProfilerSectionNames[kProfilerSectionCount] = {
    "HandleCollision",
    "Collision_Instance",
    "Compute_BoundingBox",
    "PreciseCollision",
    "HandleStep",
    "HandleInstanceMovement",
    "PhysicsWorldUpdate",
    "UpdateActiveLists",
    "HandleAlarm",
    "HandleMouse",
    "HandleOther",
    "ParticleSystem_UpdateAll",
    "DrawRoom",
    "DrawTheRoom",
    "GraphicsFlush",
    "SpriteDraw",
    "SpriteDrawSimple",
    "SoundTick",
    "ProcessMessages",
    "Mainloop_Process",
    "RoomSpeedSync",
    "DoAStep",
    "RoundTrip",
    "ProfileCode",
    "TickDebugger",
    "Start_Frame",
    "End_Frame",
};

namespace {

constexpr int32_t kStackStart = 10;
constexpr int32_t kStackGrowth = 10;
constexpr int32_t kNodeStart = 128;
constexpr int32_t kHistoryStart = 32768;
// Longest report line in characters; AppendLine cuts off the rest.
constexpr int kLineLimit = 1021;
constexpr int kSectionNameLimit = 255;
constexpr size_t kPathLimit = 1024;
constexpr int kPlatformNameCount = 19;
const char* const kPlatformNames[kPlatformNameCount] = {
    "Win32", "MacOSX",         "PSP",         "iOS", "Android", "Symbian", "Linux", "WindowsPhone",
    "Tizen", "Windows8Native", "WiiU",        "3DS", "PSVita",  "BB10",    "PS4",   "XboxOne",
    "PS3",   "Xbox360",        "Windows UWP",
};

// A null block starts a new one, as Init does. The block may move, so references and pointers into
// the old one must not be used after the call.
template <typename T>
T* Resized(T* block, int64_t count) {
    return static_cast<T*>(
        MemoryManager::ReAlloc(block, sizeof(T) * static_cast<size_t>(count), __FILE__, __LINE__));
}

// Takes the pointer by reference and clears it, so a repeated release does nothing.
template <typename T>
void Release(T*& block) {
    if (block) MemoryManager::Free(const_cast<void*>(static_cast<const void*>(block)));
    block = nullptr;
}

// Empties the stack and the tree down to the root.
void ResetTree(CProfiler* p) {
    p->stack.count = 0;
    p->nodes.count = 1;
    p->nodes.entries[0] = ProfileNode{0, 0, 0, -1, -1, 0};
    p->currentNode = 0;
}

void ClearTotals(CProfiler* p) {
    p->frameCount = 0;
    p->totalFrameTime = 0;
    p->totalFramePeriod = 0;
    p->totalStepTime = 0;
}

void FreeCodeNames(CProfiler* p) {
    for (int32_t i = 0; i < p->codeNameCount; ++i) Release(p->codeNames[i]);
    Release(p->codeNames);
    p->codeNameCount = 0;
}

// Copies, so a report never reads a name whose code object has gone.
void BuildCodeNames(CProfiler* p) {
    const int32_t count = Code_ListCount();
    if (count <= 0) return;
    p->codeNames = static_cast<const char**>(
        MemoryManager::Alloc(sizeof(const char*) * static_cast<size_t>(count), __FILE__, __LINE__, true));
    p->codeNameCount = count;
    // Names are filed under m_index, the id that code markers carry. The first name found for an
    // index is kept, and an index without one is reported as "<?>".
    for (CCode* code = Code_ListHead(); code; code = code->m_next) {
        if (code->m_index < 0 || code->m_index >= count || !code->m_name) continue;
        if (!p->codeNames[code->m_index]) p->codeNames[code->m_index] = hb_strdup(code->m_name);
    }
}

void WriteNumber(IBuffer* buffer, int32_t type, double value) {
    buffer->Write(type, RValue_Real(value));
}

void AppendLine(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendLine(std::string* out, const char* format, ...) {
    char line[kLineLimit + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out->append(line);
    out->push_back('\n');
}

// a / b, or 0 where nothing was counted.
float Ratio(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}

struct ReportRow {
    uint32_t key;
    uint64_t calls;
    uint64_t totalTime;
};

// A marker has one node for every parent it ran under; the report wants one row per marker. With 3
// calls and 200 microseconds under one parent, and 2 calls and 100 under another, the row reads 5
// calls and 300. The root is skipped, and the slowest rows come first.
std::vector<ReportRow> MergedRows(const CProfiler* p) {
    std::vector<ReportRow> rows;
    std::unordered_map<uint32_t, size_t> byKey;
    for (int32_t i = 1; i < p->nodes.count; ++i) {
        const ProfileNode& node = p->nodes.entries[i];
        // rows.size() is the position the new row is about to take, so the map leads straight to
        // it when the key comes up again.
        auto [at, added] = byKey.try_emplace(node.key, rows.size());
        if (added) {
            rows.push_back({node.key, node.calls, node.totalTime});
        } else {
            rows[at->second].calls += node.calls;
            rows[at->second].totalTime += node.totalTime;
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ReportRow& a, const ReportRow& b) { return a.totalTime > b.totalTime; });
    return rows;
}

}  // namespace

// The top 4 bits of the key are the kind and the low 28 the id: 0x20000005 is kind 2, id 5. An id
// outside its table gives "<?>", and the text is cut to fit size.
void CProfiler::MarkerName(const CProfiler* p, uint32_t key, char* out, int size) {
    if (!out || size <= 0) return;
    const uint32_t kind = key >> 28;
    const uint32_t id = key & 0x0FFFFFFFu;
    const char* name = nullptr;
    if (kind == kProfilerEngineSection) {
        if (id < static_cast<uint32_t>(kProfilerSectionCount)) {
            std::snprintf(out, static_cast<size_t>(std::min(size, kSectionNameLimit + 1)), "[%s]",
                          ProfilerSectionNames[id]);
            return;
        }
    } else if (kind == kProfilerBuiltin) {
        if (g_BuiltinTable.entries && id < static_cast<uint32_t>(std::max(g_BuiltinTable.count, 0)))
            name = g_BuiltinTable.entries[id].name;
    } else if (kind == kProfilerCode) {
        if (p && p->codeNames && id < static_cast<uint32_t>(p->codeNameCount)) name = p->codeNames[id];
    }
    std::snprintf(out, static_cast<size_t>(size), "%s", name ? name : "<?>");
}

// A second call shuts the first setup down before allocating again. With a path, recording is
// enabled at once and reports go to that file; without one the profiler waits for SetEnabled and
// keeps a per-frame history unless GameDataV2 is set.
void CProfiler::Init(CProfiler* p, const char* path, int32_t interval) {
    if (p->initialised) Shutdown(p);
    const bool have_path = path && path[0];
    p->initialised = true;
    p->enabled = p->suspended = p->inFrame = false;
    p->dumpToFile = have_path;
    p->keepHistory = !have_path && !GameDataV2;
    ClearTotals(p);
    p->overhead = p->publishedOverhead = 0;
    p->lastDumpTime = 0;
    p->frameStart = p->stepStart = p->lastStepTime = 0;
    p->dumpInterval = interval;

    p->stack.entries = Resized<ProfileStackEntry>(nullptr, kStackStart);
    p->stack.capacity = kStackStart;
    p->nodes.entries = Resized<ProfileNode>(nullptr, kNodeStart);
    p->nodes.capacity = kNodeStart;
    ResetTree(p);
    p->active = false;

    p->historyCount = 0;
    p->historyCapacity = p->keepHistory ? kHistoryStart : 0;
    if (p->keepHistory) p->history = Resized<uint32_t>(nullptr, kHistoryStart);

    if (!have_path) return;
    p->enabled = true;
    // A path with a separator is used as given. A bare name is mapped into the save area, and
    // stays bare if the mapping fails, is empty or reaches 1024 characters.
    if (std::strpbrk(path, "/\\")) {
        p->dumpPath = hb_strdup(path);
        return;
    }
    char mapped[LoadSave_PathBufferSize];
    const bool fits =
        LoadSave_GetSaveFilePath(mapped, path) == 0 && mapped[0] && std::strlen(mapped) < kPathLimit;
    p->dumpPath = hb_strdup(fits ? mapped : path);
}

// Looks among the children of currentNode, so the same marker under another parent gets its own
// node. Links are indexes rather than pointers because the array can move when it grows.
int32_t CProfiler::FindOrAddChild(CProfiler* p, int kind, int id) {
    const uint32_t key = MarkerKey(kind, id);
    const int32_t parent = p->currentNode;
    int32_t last = -1;
    for (int32_t child = p->nodes.entries[parent].firstChild; child >= 0;
         child = p->nodes.entries[child].nextSibling) {
        if (p->nodes.entries[child].key == key) return child;
        last = child;
    }
    // Room for this node is certain because the previous call, or Init, left a spare slot.
    const int32_t index = p->nodes.count++;
    p->nodes.entries[index] = ProfileNode{key, 0, 0, -1, -1, 0};
    if (last < 0) {
        p->nodes.entries[parent].firstChild = index;
    } else {
        p->nodes.entries[last].nextSibling = index;
    }
    // One slot always spare.
    if (p->nodes.count >= p->nodes.capacity - 1) {
        // Starting from 128 slots, the array doubles to 256 once 127 are in use. The new node is
        // linked by then, and its index stays valid.
        p->nodes.capacity *= 2;
        p->nodes.entries = Resized(p->nodes.entries, p->nodes.capacity);
    }
    return index;
}

// Opens a marker and keeps its own cost out of the measurements by adding it to overhead. It does
// not test active and needs the arrays made by Init.
void CProfiler::Push(CProfiler* p, int kind, int id) {
    const int64_t t0 = Timing_Time();
    const int32_t node = FindOrAddChild(p, kind, id);
    p->currentNode = node;
    if (p->stack.count == p->stack.capacity) {
        p->stack.capacity += kStackGrowth;
        p->stack.entries = Resized(p->stack.entries, p->stack.capacity);
    }
    ProfileStackEntry& top = p->stack.entries[p->stack.count++];
    top = ProfileStackEntry{kind, id, node, 0};
    const int64_t t1 = Timing_Time();
    p->overhead += t1 - t0;
    // Times on the stack are clock minus overhead. If overhead was 10 and this call ran from 1000
    // to 1004, it is now 14 and start is 990; a Pop at 1100 without nested markers computes 1086 -
    // 990 = 96, which is 1100 - 1004.
    top.start = t1 - p->overhead;
}

// Closes the innermost marker. Its elapsed time includes that of markers nested in it, but not the
// cost of their Push calls. With an empty stack nothing happens.
void CProfiler::Pop(CProfiler* p) {
    if (p->stack.count <= 0) return;
    const int64_t t = Timing_Time() - p->overhead;
    const ProfileStackEntry& entry = p->stack.entries[--p->stack.count];
    const auto elapsed = static_cast<uint32_t>(t - entry.start);
    ProfileNode& node = p->nodes.entries[entry.node];
    ++node.calls;
    node.totalTime += elapsed;
    node.frameTime += elapsed;
    // The parent becomes current again, or the root when the stack is empty.
    p->currentNode = p->stack.count > 0 ? p->stack.entries[p->stack.count - 1].node : 0;
}

// Books time measured elsewhere as a call below the current marker, without touching the stack, so
// currentNode stays the same.
void CProfiler::AddTime(CProfiler* p, int kind, int id, int64_t microseconds) {
    if (!p->active) return;
    // The array may move while the child is added.
    const int32_t index = FindOrAddChild(p, kind, id);
    ProfileNode& node = p->nodes.entries[index];
    ++node.calls;
    node.totalTime += static_cast<uint64_t>(microseconds);
    node.frameTime += static_cast<uint32_t>(microseconds);
}

// Settles for the whole frame whether it is recorded: enabling the profiler in mid-frame takes
// effect only at the next call, while disabling stops the recording at once. A frameStart of 0
// means there is no earlier frame to measure a period from, so a pause does not count as one long
// period.
void CProfiler::BeginFrame(CProfiler* p) {
    // A profiler never initialised has nothing to record into.
    if (!p->enabled || !p->initialised) {
        p->active = false;
        p->frameStart = 0;
        return;
    }
    p->active = !p->suspended;
    if (p->suspended) {
        p->frameStart = 0;
        return;
    }
    p->inFrame = true;
    p->publishedOverhead = p->overhead;
    p->overhead = 0;
    // Start times on the stack are relative to the overhead just set to 0, so entries left from
    // the last frame would give wrong durations.
    p->stack.count = 0;
    p->currentNode = 0;
    const int64_t t = Timing_Time();
    // The period runs from start to start and includes waiting between frames; the frame time in
    // EndFrame stops at the end of the work.
    if (p->frameStart != 0) p->totalFramePeriod += static_cast<uint64_t>(t - p->frameStart);
    p->frameStart = t;
}

void CProfiler::EndFrame(CProfiler* p) {
    p->inFrame = false;
    if (!p->active) return;
    ++p->frameCount;
    const int64_t t = Timing_Time();
    // Starting at 5000 and ending at 21000 with 400 of overhead gives 15600 microseconds.
    const int64_t frame_time = t - p->frameStart - p->overhead;
    p->totalFrameTime += static_cast<uint64_t>(frame_time);

    if (p->keepHistory) {
        const int32_t n = p->nodes.count;
        // A record is three words (frame time, step time, node count) plus three for each node.
        // Four nodes need 3 + 12 = 15 words, while a frame with only the root needs 3.
        const int64_t need = int64_t{p->historyCount} + 3 + (n >= 2 ? int64_t{3} * n : 0);
        if (need > p->historyCapacity) {
            // At least 1, since doubling 0 would never reach the need.
            int64_t capacity = std::max<int64_t>(p->historyCapacity, 1);
            while (capacity < need) capacity *= 2;
            p->history = Resized(p->history, capacity);
            p->historyCapacity = static_cast<int32_t>(capacity);
        }
        uint32_t* out = p->history + p->historyCount;
        *out++ = static_cast<uint32_t>(frame_time);
        *out++ = static_cast<uint32_t>(p->lastStepTime);
        *out++ = static_cast<uint32_t>(n);
        if (n >= 2) {
            // The last word of a node packs nextSibling into the high 16 bits and firstChild into
            // the low 16. An index of -1 becomes 0xFFFF, so first child 2 without a sibling gives
            // 0xFFFF0002.
            for (int32_t i = 0; i < n; ++i) {
                ProfileNode& node = p->nodes.entries[i];
                *out++ = MarkerCode(node.key);
                *out++ = node.frameTime;
                // Restarts for the next frame, while totalTime keeps adding up.
                node.frameTime = 0;
                *out++ = static_cast<uint32_t>(node.nextSibling) << 16 |
                         (static_cast<uint32_t>(node.firstChild) & 0xFFFFu);
            }
        }
        p->historyCount = static_cast<int32_t>(out - p->history);
    }

    if (p->dumpToFile && p->dumpInterval > 0) {
        // The first recorded frame only starts the clock, so the first report comes after a full
        // interval. The interval is in seconds and widened to 64 bits, because from 2148 seconds
        // on the microseconds no longer fit in 32.
        if (p->lastDumpTime == 0) {
            p->lastDumpTime = t;
        } else if (t - p->lastDumpTime > int64_t{p->dumpInterval} * 1000000) {
            Dump(p);
            p->lastDumpTime = t;
        }
    }
}

// Must be paired with EndStep within one frame, since both read the clock relative to the same
// overhead.
void CProfiler::BeginStep(CProfiler* p) {
    p->stepStart = Timing_Time() - p->overhead;
    p->lastStepTime = 0;
    Push(p, kProfilerEngineSection, kProfilerDoAStep);
}

void CProfiler::EndStep(CProfiler* p) {
    // Closed before the step time is taken, which also takes any marker the step left open: Pop
    // closes the innermost one, so pushes and pops inside the step must balance.
    Pop(p);
    p->lastStepTime = (Timing_Time() - p->overhead) - p->stepStart;
    p->totalStepTime += static_cast<uint64_t>(p->lastStepTime);
}

void CProfiler::SetEnabled(CProfiler* p, bool enabled) {
    p->enabled = enabled;
    if (!enabled) p->active = false;
}

void CProfiler::SetSuspended(CProfiler* p, bool suspended) {
    p->suspended = suspended;
    if (suspended) p->active = false;
}

// Hands over all that was gathered since the last call and starts again. A lone 0 is written while
// a frame is open or when nothing was counted; during a frame the reset would break the node
// indexes on the stack.
void CProfiler::WriteToBuffer(CProfiler* p, IBuffer* buffer) {
    if (!buffer) return;
    if (p->inFrame || p->frameCount == 0 || !p->initialised) {
        WriteNumber(buffer, kBufferS32, 0);
        return;
    }
    WriteNumber(buffer, kBufferS32, p->frameCount);
    // Totals are kept in microseconds and sent as milliseconds.
    WriteNumber(buffer, kBufferF32, static_cast<double>(p->totalFrameTime) / 1000.0);
    WriteNumber(buffer, kBufferF32, static_cast<double>(p->totalStepTime) / 1000.0);
    WriteNumber(buffer, kBufferF32, static_cast<double>(p->totalFramePeriod) / 1000.0);
    const int32_t n = p->nodes.count;
    WriteNumber(buffer, kBufferS32, n);
    // With only the root in the tree no node data follows, so a reader must test the count just as
    // this does.
    if (n >= 2) {
        for (int32_t i = 0; i < n; ++i) {
            const ProfileNode& node = p->nodes.entries[i];
            WriteNumber(buffer, kBufferU32, MarkerCode(node.key));
            WriteNumber(buffer, kBufferU32, static_cast<uint32_t>(node.calls));
            WriteNumber(buffer, kBufferU32, static_cast<uint32_t>(node.totalTime));
            WriteNumber(buffer, kBufferS32, node.firstChild);
            WriteNumber(buffer, kBufferS32, node.nextSibling);
        }
    }
    if (p->keepHistory) {
        WriteNumber(buffer, kBufferU32, 1);
        // The number of words is not written. A reader finds the end from the frame count sent
        // above and the node count in each record.
        buffer->WriteBytes(p->history, 4, p->historyCount);
        p->historyCount = 0;
    } else {
        WriteNumber(buffer, kBufferU32, 0);
    }
    ClearTotals(p);
    ResetTree(p);
}

// Leaves the totals and the tree as they are, so successive reports are cumulative.
void CProfiler::Dump(CProfiler* p) {
    if (!p->initialised || !p->dumpPath || !p->dumpPath[0]) return;
    tagIConsole& console = DebugConsole();
    console.Output("Dumping profile data to %s\n", p->dumpPath);
    // Made once, at the first report that finds code objects, and kept until Shutdown.
    if (!p->codeNames) BuildCodeNames(p);

    const int platform = Profiler_GetPlatformType();
    const char* platform_name =
        platform >= 0 && platform < kPlatformNameCount ? kPlatformNames[platform] : "?";
    const float frames = static_cast<float>(p->frameCount);
    std::string text;
    AppendLine(&text, "%s (%s)\n", Runner_GameData().path.c_str(), platform_name);
    AppendLine(&text, "%-30s %d", "Frame Count:", p->frameCount);
    AppendLine(&text, "%-30s %d", "Frame total ms:", static_cast<int>(p->totalFrameTime / 1000));
    // With no frame counted the averages would divide by 0: they read 0 instead.
    AppendLine(&text, "%-30s %.2f",
               "Average frame time(ms):", Ratio(static_cast<float>(p->totalFrameTime) / 1000.0f, frames));
    AppendLine(&text, "%-30s %.2f",
               "Average step time(ms):", Ratio(static_cast<float>(p->totalStepTime) / 1000.0f, frames));
    AppendLine(&text, "%s", "");
    AppendLine(&text, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const ReportRow& row : MergedRows(p)) {
        char name[kLineLimit + 1];
        MarkerName(p, row.key, name, sizeof name);
        // For 12000 microseconds, 60 calls and 30 frames the row shows 0.4 ms per frame, 0.2 ms
        // per call and 2 calls per frame.
        const float ms = static_cast<float>(row.totalTime) * 0.001f;
        const auto calls = static_cast<float>(row.calls);
        AppendLine(&text, "%-50s %-12.3f %-12.3f %.3f", name, Ratio(ms, frames), Ratio(ms, calls),
                   Ratio(calls, frames));
    }
    // Written beside the target and renamed over it: a reader never sees half a report.
    if (!LoadSave_ReplaceFile(p->dumpPath, text.data(), text.size()))
        console.Output("...FAILED to open file\n");
}

// Writes a last report if Init was given a path, even when recording has been disabled since.
void CProfiler::DumpAtExit(CProfiler* p) {
    if (p->initialised && p->dumpToFile && p->dumpPath && p->dumpPath[0]) Dump(p);
}

// A second call returns at once. Until the next Init, BeginFrame keeps active off, so AddTime
// returns early too.
void CProfiler::Shutdown(CProfiler* p) {
    if (!p->initialised) return;
    p->initialised = false;
    // Nothing may push into the freed arrays.
    p->enabled = p->active = p->inFrame = false;
    Release(p->stack.entries);
    p->stack.count = p->stack.capacity = 0;
    Release(p->nodes.entries);
    p->nodes.count = p->nodes.capacity = 0;
    Release(p->history);
    p->historyCount = p->historyCapacity = 0;
    FreeCodeNames(p);
    Release(p->dumpPath);
    p->currentNode = 0;
    ClearTotals(p);
}
