// The debugger link: a TCP server on the loopback address that a development environment's
// debugger connects to. It is started only when the player asks for it on the command line and the
// game data allows it; while it is off every entry here returns at once. The link is polled once a
// frame (Debug_Tick), by the "Debugger Thread" while a modal dialog blocks the main loop, and in
// Debug_WaitWhilePaused while a breakpoint or a runtime error holds the run. It also pings the
// environment over UDP until a debugger connects, and keeps what the status reply reports: frame-rate
// samples, an event log and a copy of the console output.
#pragma once

#include <cstddef>
#include <cstdint>

class hbServer;
class hbSocket;
class IBuffer;
struct Thread;

constexpr int32_t kDebuggerDefaultPort = 6502;
constexpr int kDebuggerListenAttempts = 5;
constexpr int kDebugFpsSampleCapacity = 128;
constexpr int kDebugEventLimit = 4096;
constexpr int kDebugEventTableStart = 64;
constexpr int kDebugEventTextSize = 512;
constexpr int32_t kDebugCaptureSize = 32768;
constexpr int64_t kDebugPingIntervalUs = 500000;
constexpr int64_t kDebugThreadPollMs = 16;
// The ping's datagram, sent without a terminator.
constexpr char kDebugPingText[] = "TKV:Ping";
constexpr int kDebugPingTextSize = 8;

class DbgServer {
public:
    // `ready` when the socket layer is usable or the flag asks for it.
    explicit DbgServer(bool flag);
    ~DbgServer();
    DbgServer(const DbgServer&) = delete;
    DbgServer& operator=(const DbgServer&) = delete;

    // Listens on g_DebuggerPort (127.0.0.1, one client), moving to the next port after a failure,
    // five ports in all. The port bound is left in g_DebuggerPort.
    bool Start();
    // Deletes the global server and clears the pointer.
    static void Destroy();

    hbServer* server = nullptr;
    bool ready = false;
    bool option = false;
};
// Null while the link is off.
extern DbgServer* g_DbgServer;
// The port the next Start listens on; the one it bound after it.
extern int32_t g_DebuggerPort;

struct DebugEvent {
    uint32_t category;
    char* text;  // memory manager
};

struct DebuggerState {
    bool connected = false;
    bool waitForDebugger = false;
    bool quitRequested = false;
    bool breakpointsReceived = false;
    int64_t lastTickTime = 0;

    // Layer-mode games keep the samples; others a running sum.
    float* fpsSamples = nullptr;  // kDebugFpsSampleCapacity, made on first use
    int32_t fpsSampleCount = 0;
    float fpsSum = 0.0f;
    int32_t fpsSumCount = 0;

    DebugEvent* events = nullptr;
    int32_t eventCount = 0;
    int32_t eventCapacity = 0;
    bool eventOverflow = false;

    char* capture = nullptr;  // kDebugCaptureSize, made on first use
    int32_t captureLength = 0;
    int32_t captureCapacity = 0;

    // The ping: the development environment's address and port.
    const char* pingAddress = nullptr;
    uint32_t pingPort = 0;
    int32_t pingSocket = -1;
    bool pinging = false;
    int64_t lastPingTime = 0;

    Thread* debugThread = nullptr;
};
extern DebuggerState g_Debugger;
// restartRequested is the breakpoints' suspended flag (vm/breakpoints.h, g_BreakpointsSuspended).

// The start-up step: makes and starts the server when the command line opted in and the game
// data does not disable the debugger. The port is 6502, the header's, or TESSEL_DEBUGGER_PORT.
void Debug_InitRemoteInterface();
// Everything the link holds goes (shutdown, tests).
void Debug_ShutdownRemoteInterface();

void Debug_Tick();
void Debug_AfterRestart();
// The script start-up's wait for a debugger that was asked to be waited for.
void Debug_WaitForDebuggerAtStartup();
// Whether Run_Start holds the run for a debugger.
bool Debug_WaitingForDebugger();

// Behind the socket layer's and the core's hooks of the same names (Debug_SetConnected, ...).
void DebugLink_SetConnected(bool connected);
bool DebugLink_IsConnected();
// The connection closed: breakpoints cleared, the run resumed.
void DebugLink_ClientDisconnected();

// Polls until the run resumes or ends; true when a step was asked for.
bool DebugLink_WaitWhilePaused();
// A runtime error while connected: its text for the debugger, and the run held there.
void DebugLink_SendError(const char* text, int code);
// One pass of the server with the break words lifted, so commands see only original code.
void Debug_PollServer();
void Debug_ProcessServer(hbServer* server);

void Debug_StartThread();
void Debug_StopThread();

void Debug_Pause(bool paused);
void Debug_SetPaused(bool paused);
void Debug_ClearBreakpoints();
void Debug_SetFramePacing(bool on);
int32_t Debug_GetServerBufferSize();
// The bytes the link itself holds for a reply on `reply`: not the game's memory.
int64_t Debug_LinkBytes(const IBuffer* reply);

void DebuggerCreateIPSocket();
void DebugLink_DestroyIPSocket();
void Debug_PingIDE();

// Kept only while the link is on: with it off nobody could read them.
bool DebugLink_EventLogActive();
void DebugLink_LogEvent(int category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Debug_FreeEventTexts();
void Debug_CaptureConsole(const char* text);
// The captured console text as a reply string, then the capture is emptied.
void Debug_WriteCapturedConsole(IBuffer* reply);
// One frame-rate sample from the overlay's currentFps.
void Debug_TakeFpsSample();

// The loaded ".hbdebug" side file, installed by the runner; null (size 0) when there is none.
extern const uint8_t* (*Debug_SideFileBytes)(size_t* size);
