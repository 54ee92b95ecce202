// Watches and breakpoint conditions: small programs the debugger compiled against the game's
// names, linked here and run in the stopped code's context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "core/rvalue.h"

class VMBuffer;
class CInstance;

// Code bytes a watch may carry.
constexpr uint32_t kDebugWatchMaxCode = 65536;
// Instructions a watch may run before it is ended as an error.
constexpr int64_t kDebugWatchMaxInstructions = 10000000;
// The limit in force (kDebugWatchMaxInstructions; the fuzz target lowers it so that an endless
// watch costs milliseconds, not seconds).
extern int64_t g_DebugWatchInstructionLimit;

// One linked watch: its code with the references written in, and its string table.
struct DebugWatch {
    VMBuffer* code = nullptr;  // owned
    std::vector<std::string> strings;
    DebugWatch() = default;
    DebugWatch(const DebugWatch&) = delete;
    DebugWatch& operator=(const DebugWatch&) = delete;
    ~DebugWatch();
};

// Reads one watch code block at the request's position and links it. Every count and length is
// checked against what is left of the request; false when the code cannot run (none, too long,
// or a break 0 in it).
bool Debug_LinkWatch(IBuffer* request, DebugWatch* watch);
// Runs a linked watch; "Unable to evaluate" when it fails.
void Debug_RunWatch(DebugWatch* watch, RValue* out);
// Command 10: u32 count, then per watch its id and its value.
void Debug_EvaluateWatches(IBuffer* request, IBuffer* reply);
// A breakpoint's condition block (a watch without id): its value; an evaluation error sets
// g_RuntimeErrorFlag.
RValue Debug_EvaluateCondition(Buffer_Standard& condition);

// The instance that is self and other of watches run while no code is stopped; made on first use.
CInstance* Debug_WatchInstance();
// Lets the instance go (at disconnect, and before the game data it was made for goes).
void Debug_ReleaseWatchInstance();
