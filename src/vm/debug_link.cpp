/*
 * Runs the debugger's side of the VM: Debug_InitRemoteInterface creates g_DbgServer, and the frame
 * tick, the helper thread or the paused wait loop then polls it so that arriving commands are
 * handled. Those commands act through shared state, chiefly g_Debugger, g_VMStep and
 * Run_WaitingForDebugger, which the loops here test after a poll. A null g_DbgServer means the
 * link is off, and most entries check it first. Shutdown stops the thread before it deletes the
 * server and frees buffers last, since the thread and the console hook use both.
 */
#include "vm/debug_link.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/buffer.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/game_state.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/path_text.h"
#include "core/runner_options.h"
#include "core/thread.h"
#include "core/timing.h"
#include "gfx/overlay_flags.h"
#include "net/hb_server.h"
#include "net/hb_socket.h"
#include "net/socket_table.h"
#include "platform/linux_os.h"
#include "run/run_frame.h"
#include "vm/breakpoints.h"
#include "vm/debug_handles.h"
#include "vm/debug_state.h"
#include "vm/debug_values.h"
#include "vm/debug_watch.h"
#include "vm/interpreter.h"

DbgServer* g_DbgServer = nullptr;
int32_t g_DebuggerPort = kDebuggerDefaultPort;
DebuggerState g_Debugger;
const uint8_t* (*Debug_SideFileBytes)(size_t*) = [](size_t* size) -> const uint8_t* {
    *size = 0;
    return nullptr;
};

namespace {

constexpr char kLoopback[] = "127.0.0.1";

// The console's own output hook from before the link started; the capture passes lines on to it.
void (*g_ConsoleOutputBefore)(const char*) = nullptr;

// Captures first, then forwards. The null test matters because DbgServer::Destroy clears the saved
// hook, and a hook installed on top of this one may still call it.
void CaptureAndForward(const char* text) {
    Debug_CaptureConsole(text);
    if (g_ConsoleOutputBefore) g_ConsoleOutputBefore(text);
}

tagIConsole& Out() {
    return DebugConsole();
}

}  // namespace

// The server ---------------------------------------------------------------------------------------

// POSIX sockets need no start-up, so the socket layer is always usable here.
DbgServer::DbgServer(bool flag) : server(new hbServer(false)), ready(true), option(flag) {}

DbgServer::~DbgServer() {
    delete server;
}

bool DbgServer::Start() {
    if (!ready) {
        Out().Output("m_Debugger already set\n");
        return false;
    }
    // Listen returns 0 on success. Starting from 6502 the ports tried are 6502 to 6506; the fifth
    // failure returns before the port moves again.
    for (int attempt = 1;; ++attempt) {
        Out().Output("Creating Debugger server port:%d\n", g_DebuggerPort);
        if (server->Listen(eSocketType_tcp, g_DebuggerPort, 1, true) == 0) break;
        if (attempt == kDebuggerListenAttempts) return false;
        ++g_DebuggerPort;
    }
    // Read back from the socket, so the global names the port really bound.
    g_DebuggerPort = server->listenSocket->localPort;
    Out().Output("[DbgServer]%d\n", g_DebuggerPort);
    return true;
}

// The global goes null before the delete, so code reached from the destructor already sees the
// link as off. The old console hook comes back only if ours is still the installed one; a hook
// placed over it later is left alone. Also serves a failed start, when our hook is not in yet.
void DbgServer::Destroy() {
    DbgServer* dead = g_DbgServer;
    g_DbgServer = nullptr;
    g_VMDebugServer = false;
    if (g_DebuggerConsoleOutput == CaptureAndForward)
        g_DebuggerConsoleOutput = g_ConsoleOutputBefore ? g_ConsoleOutputBefore : Debug_NoConsoleOutput;
    g_ConsoleOutputBefore = nullptr;
    delete dead;
}

// Start and stop ------------------------------------------------------------------------------------

void Debug_InitRemoteInterface() {
    const RunnerOptionsState& o = RunnerOptions;
    if (!o.debugger || g_DbgServer) return;
    if (g_GameHeader.debuggerDisabled) {
        Out().Output("The game data disables the debugger: \"-debugger\" ignored\n");
        return;
    }
    // Precedence runs from weakest to strongest: the default, a non-zero port in the game header,
    // then the environment variable. A variable that is set but empty counts as unset.
    g_DebuggerPort = g_GameHeader.debuggerPort != 0 ? static_cast<int32_t>(g_GameHeader.debuggerPort)
                                                    : kDebuggerDefaultPort;
    if (const char* port = std::getenv("TESSEL_DEBUGGER_PORT"); port && *port)
        g_DebuggerPort = static_cast<int32_t>(std::strtol(port, nullptr, 10));
    g_DbgServer = new DbgServer(false);
    if (!g_DbgServer->Start()) {
        DbgServer::Destroy();
        return;
    }
    g_VMDebugServer = true;
    // The old hook is saved before ours goes in; the other way round, CaptureAndForward would
    // forward to itself without end.
    g_ConsoleOutputBefore = g_DebuggerConsoleOutput;
    g_DebuggerConsoleOutput = CaptureAndForward;
    g_Debugger.waitForDebugger = o.debuggerWait;
    // Held until the debugger lets the run go: the tick ends the wait only once it is not paused.
    if (o.debuggerWait) Run_WaitingForDebugger = true;
    // Only ever the local machine: nothing from the game data chooses where the ping goes.
    if (o.debuggerPingPort > 0) {
        g_Debugger.pingAddress = kLoopback;
        g_Debugger.pingPort = static_cast<uint32_t>(o.debuggerPingPort);
        // Needs pingAddress set already: with a null address it returns without making a socket.
        DebuggerCreateIPSocket();
    }
}

void Debug_ShutdownRemoteInterface() {
    // The thread is joined first because it polls the server. The server goes before the capture
    // buffer is freed: once g_DbgServer is null, Debug_CaptureConsole returns early, so a late
    // console line cannot write to the buffer or allocate a new one. The event texts go before the
    // table that points to them.
    Debug_StopThread();
    DebugLink_DestroyIPSocket();
    if (g_DbgServer) DbgServer::Destroy();
    Debug_FreeEventTexts();
    MemoryManager::Free(g_Debugger.events);
    MemoryManager::Free(g_Debugger.fpsSamples);
    MemoryManager::Free(g_Debugger.capture);
    g_Debugger = DebuggerState{};
}

// The tick -----------------------------------------------------------------------------------------

void Debug_ProcessServer(hbServer* server) {
    Breakpoints_Restore();
    server->Process();
    Breakpoints_Apply();
}

void Debug_PollServer() {
    if (g_DbgServer && g_DbgServer->ready) Debug_ProcessServer(g_DbgServer->server);
}

// The sample buffer holds 128 entries, about two seconds at 60 frames a second, and further
// samples are dropped until the count is reset. The other mode keeps a sum and a count, from which
// a mean can be taken.
void Debug_TakeFpsSample() {
    DebuggerState& d = g_Debugger;
    if (GameDataV2) {
        if (!d.fpsSamples)
            d.fpsSamples = static_cast<float*>(
                MemoryManager::Alloc(sizeof(float) * kDebugFpsSampleCapacity, __FILE__, __LINE__, true));
        if (d.fpsSampleCount < kDebugFpsSampleCapacity) d.fpsSamples[d.fpsSampleCount++] = currentFps;
    } else {
        d.fpsSum += currentFps;
        ++d.fpsSumCount;
    }
}

void Debug_Tick() {
    if (!g_DbgServer) return;
    DebuggerState& d = g_Debugger;
    d.lastTickTime = Timing_Time();
    Debug_PollServer();
    // The poll runs whatever commands have arrived, so the pointer is tested again before the rest
    // relies on it.
    if (!g_DbgServer) return;
    if (d.waitForDebugger && !Run_WaitingForDebugger) {
        d.waitForDebugger = false;
        Run_WaitingForDebugger = false;
    }
    if (d.pinging) Debug_PingIDE();
    // Frames spent held by the debugger give no sample, so a pause does not distort the rates.
    if (!Run_WaitingForDebugger) Debug_TakeFpsSample();
    // A quit request waits for the connection to close. The flag is cleared because g_Debugger
    // outlives the server, and a stale one would end a later link on its first tick.
    if (!d.connected && d.quitRequested) {
        Out().Output("Killing debug server\n");
        d.quitRequested = false;
        DbgServer::Destroy();
    }
}

// Puts the break words back once after a suspension; the flag is cleared here, so a second call
// does nothing.
void Debug_AfterRestart() {
    if (!g_DbgServer || !g_BreakpointsSuspended) return;
    g_BreakpointsSuspended = false;
    Breakpoints_Apply();
}

bool Debug_WaitingForDebugger() {
    return g_DbgServer && g_Debugger.waitForDebugger;
}

void Debug_WaitForDebuggerAtStartup() {
    DebuggerState& d = g_Debugger;
    if (!g_DbgServer || !d.waitForDebugger) return;
    Out().Output("Waiting for debugger to connect...\n");
    // Leaving takes both: the run has been let go and the breakpoints have arrived, so those set
    // in start-up code are in place before it runs. The loop also ends if a tick destroys the
    // server.
    while (g_DbgServer && (d.waitForDebugger || !d.breakpointsReceived)) {
        Debug_Tick();
        // A person is on the other end: a millisecond between polls costs them nothing.
        Thread_Sleep(1);
    }
}

// Connection ---------------------------------------------------------------------------------------

void DebugLink_SetConnected(bool connected) {
    g_Debugger.connected = connected;
    Out().Output(connected ? "Debugger connected\n" : "Debugger disconnected\n");
    if (connected) return;
    // What the debugger may have changed is undone here, so the game runs on at its normal pace
    // and without profiling.
    Debug_SetFramePacing(true);
    CProfiler::SetEnabled(&g_Profiler, false);
    // The debugger's handles meant something only to the one that went.
    DebugHandle_Clear();
    Debug_ReleaseWatchInstance();
}

bool DebugLink_IsConnected() {
    return g_Debugger.connected;
}

// Clearing the pause also lets DebugLink_WaitWhilePaused leave its loop, so a run held at a
// breakpoint does not hang when its debugger goes away.
void DebugLink_ClientDisconnected() {
    Debug_ClearBreakpoints();
    Debug_Pause(false);
}

void Debug_Pause(bool paused) {
    CProfiler::SetSuspended(&g_Profiler, paused);
    Debug_SetPaused(paused);
}

// Drops the step's remembered line and code on pausing and resuming alike. The step mode is left
// alone, because DebugLink_WaitWhilePaused reads it to tell a step from a plain resume.
void Debug_SetPaused(bool paused) {
    Run_WaitingForDebugger = paused;
    g_VMStep.line = -1;
    g_VMStep.code = nullptr;
}

void Debug_ClearBreakpoints() {
    Breakpoints_Clear();
}

void Debug_SetFramePacing(bool on) {
    Run_FramePacing = on;
}

int32_t Debug_GetServerBufferSize() {
    return g_DbgServer ? g_DbgServer->server->debugBufferSize : 0;
}

// Counts the reply, the server's buffer and the console capture; the event log and frame-rate
// samples are not included. A null reply counts as 0.
int64_t Debug_LinkBytes(const IBuffer* reply) {
    if (!g_DbgServer) return 0;
    return (reply ? int64_t{reply->size} : 0) + Debug_GetServerBufferSize() + g_Debugger.captureCapacity;
}

// Waiting ------------------------------------------------------------------------------------------

bool DebugLink_WaitWhilePaused() {
    g_VMStep.stopRequested = false;
    // A stop supersedes a step still pending from before it.
    g_VMStep.mode = -1;
    Run_WaitingForDebugger = true;
    // Commands read and edit the original words only.
    Breakpoints_Restore();
    while (g_DbgServer) {
        g_Debugger.lastTickTime = Timing_Time();
        Platform_ProcessMessages();
        // Calls Process directly rather than through Debug_ProcessServer, which would put the
        // break words back after every pass while the run is still held.
        g_DbgServer->server->Process();
        // Tested before the resume flag, so a step command that also ends the pause is still
        // reported as a step.
        if (g_VMStep.mode != -1) return true;
        // Quitting or ending the game must end the wait too, or a paused run could not be closed.
        if (!Run_WaitingForDebugger || !GameRunning || RequestedRoom == kRoomEndGame ||
            RequestedRoom == kRoomEndForNewGame)
            break;
        Thread_Sleep(1);
    }
    return false;
}

// The text is set only for the length of the wait. A null text is stored as an empty one, and
// whether the wait ended in a step or a resume is ignored.
void DebugLink_SendError(const char* text, int) {
    Debug_SetErrorText(text ? text : "");
    DebugLink_WaitWhilePaused();
    Debug_SetErrorText("");
}

// The Debugger Thread ------------------------------------------------------------------------------

namespace {

void DebuggerThreadMain(Thread* thread) {
    for (;;) {
        Debug_PollServer();
        // The flag is written by another thread, hence the lock. It is tested after a poll and
        // before the sleep, so a stop takes effect within about one 16 ms period plus a poll.
        thread->stopLock->Lock();
        const bool stop = thread->stop;
        thread->stopLock->Unlock();
        if (stop) return;
        Thread_Sleep(kDebugThreadPollMs);
    }
}

}  // namespace

// Suspends the profiler even when the thread already runs; Debug_StopThread lifts that even when
// there is none.
void Debug_StartThread() {
    CProfiler::SetSuspended(&g_Profiler, true);
    if (g_Debugger.debugThread) return;
    g_VMStep.stopRequested = false;
    auto* thread = new Thread;
    thread->stopLock = new Mutex("TermMutex");
    if (!Thread::Start(thread, DebuggerThreadMain, nullptr, "Debugger Thread", 0)) {
        delete thread->stopLock;
        delete thread;
        return;
    }
    // Recorded only after a successful start, so Debug_StopThread does not join a thread that
    // failed to start.
    g_Debugger.debugThread = thread;
}

void Debug_StopThread() {
    CProfiler::SetSuspended(&g_Profiler, false);
    Thread* thread = g_Debugger.debugThread;
    if (!thread) return;
    Thread::RequestStop(thread);
    // The thread still reads its lock and stop flag until it has ended, so both may be deleted
    // only after the join.
    Thread::Join(thread);
    delete thread->stopLock;
    delete thread;
    g_Debugger.debugThread = nullptr;
}

// The ping -----------------------------------------------------------------------------------------

void DebuggerCreateIPSocket() {
    DebuggerState& d = g_Debugger;
    if (!d.pingAddress) return;
    Out().Output("DebuggerCreateIPSocket\n");
    int32_t id = -1;
    BuiltinFunction* entry = nullptr;
    BuiltinHandler handler = nullptr;
    int32_t count = 0;
    // Goes through the script function table, so the socket gets an id in the same table that
    // Debug_PingIDE looks it up in. A failed lookup leaves pingSocket as it was, normally -1, and
    // pinging stays off.
    if (Builtin_FindId("network_create_socket", &id) && Builtin_GetById(id, &entry, &handler, &count) &&
        handler) {
        // Preset to -1, so a handler that sets no result counts as a failure.
        RValue result = RValue_Real(-1);
        RValue type = RValue_Real(eSocketType_udp);
        handler(result, nullptr, nullptr, 1, &type);
        d.pingSocket = static_cast<int32_t>(result.real);
    }
    d.pinging = d.pingSocket >= 0;
}

void Debug_PingIDE() {
    DebuggerState& d = g_Debugger;
    const int64_t now = Timing_Time();
    // The interval is 500000 microseconds, so at most two pings go out a second. The time is
    // stored before sending, so a failed send is not retried sooner.
    if (now - d.lastPingTime <= kDebugPingIntervalUs) return;
    d.lastPingTime = now;
    // Held to the end of the function, so the socket found below stays in the table while it
    // sends.
    const SocketTableScope lock;
    Out().Output("PingIP %s Port:%d\n", d.pingAddress, static_cast<int>(d.pingPort));
    if (hbSocket* socket = SocketTable_Socket(d.pingSocket)) {
        const int result =
            socket->SendTo(d.pingAddress, static_cast<int>(d.pingPort), kDebugPingText, kDebugPingTextSize);
        // SendTo gives 0 on success, and the log then shows the 8 bytes of the datagram; otherwise
        // it shows the error value.
        Out().Output("---sent= %d\n", result == 0 ? kDebugPingTextSize : result);
    }
}

void DebugLink_DestroyIPSocket() {
    DebuggerState& d = g_Debugger;
    if (d.pingSocket < 0) return;
    Out().Output("DebuggerDestroyIPSocket %d\n", d.pingSocket);
    FreeSocket(d.pingSocket);
    // Back to -1, so a second call does nothing.
    d.pingSocket = -1;
    d.pinging = false;
}

// Event log and console capture ----------------------------------------------------------------------

bool DebugLink_EventLogActive() {
    return GameDataV2 && !g_GameHeader.debuggerDisabled && g_DbgServer;
}

void DebugLink_LogEvent(int category, const char* format, ...) {
    DebuggerState& d = g_Debugger;
    if (!g_DbgServer) return;
    // A full log drops new events and keeps the oldest 4096; the flag records that some were lost.
    if (d.eventCount >= kDebugEventLimit) {
        d.eventOverflow = true;
        return;
    }
    char text[kDebugEventTextSize];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 511 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (d.eventCount == d.eventCapacity) {
        // Grows 64, 128 and so on up to 4096, which is exactly the event limit, so the table does
        // not outgrow it.
        const int32_t capacity = d.eventCapacity ? d.eventCapacity * 2 : kDebugEventTableStart;
        d.events = static_cast<DebugEvent*>(MemoryManager::ReAlloc(
            d.events, sizeof(DebugEvent) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        d.eventCapacity = capacity;
    }
    const size_t length = std::strlen(text);
    // The log owns this copy until Debug_FreeEventTexts frees it.
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length + 1);
    d.events[d.eventCount++] = DebugEvent{static_cast<uint32_t>(category), copy};
}

// Frees the texts but keeps the table and its capacity for the next events.
void Debug_FreeEventTexts() {
    DebuggerState& d = g_Debugger;
    for (int32_t i = 0; i < d.eventCount; ++i) MemoryManager::Free(d.events[i].text);
    d.eventCount = 0;
}

void Debug_CaptureConsole(const char* text) {
    DebuggerState& d = g_Debugger;
    if (!g_DbgServer || !text) return;
    if (!d.capture) {
        d.capture = static_cast<char*>(MemoryManager::Alloc(kDebugCaptureSize, __FILE__, __LINE__, true));
        d.captureCapacity = kDebugCaptureSize;
    }
    const size_t length = std::strlen(text);
    // Text that does not fit is dropped whole, not cut. With 32760 characters held, a 6-character
    // text still fits and a 10-character one is lost, though a shorter one after it may get in.
    if (d.captureLength + length > static_cast<size_t>(kDebugCaptureSize - 2)) return;
    // The terminator is copied too and the next text overwrites it, so the capture remains one
    // valid string.
    std::memcpy(d.capture + d.captureLength, text, length + 1);
    d.captureLength += static_cast<int32_t>(length);
}

void Debug_WriteCapturedConsole(IBuffer* reply) {
    DebuggerState& d = g_Debugger;
    // Before anything is captured an empty string is written, so the reply has a string at this
    // place either way.
    Debug_WriteString(reply, d.capture ? d.capture : "");
    if (d.capture) d.capture[0] = '\0';
    d.captureLength = 0;
}
