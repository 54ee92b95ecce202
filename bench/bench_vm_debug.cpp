// The debugging aids on the frame's and the interpreter's paths, each against its baseline in the
// same run:
// - a DebugOverlay_BeginMarker/EndMarker pair against a loop doing the same work by hand (two
//   Timing_Time reads and a record written into a fixed array with a depth stack). Goal: 1.3x.
// - the debug loop (VM_ExecLoopDebug, step mode -1, empty breakpoint table) against VM_ExecLoop on
//   the same code, and the same with a step-over request pending in code without source text:
//   fib(20) by recursion, assembled and packed by tessel-pack and read by the real loader, and a
//   straight run of 3000 instructions for the per-instruction cost. Goal: 1.5x.
// - DebugOverlay_EndFrame with 64 markers, the frame-rate text and the header, on a window under
//   Xvfb: no allocation per frame, under 0.1 ms.
// - Debug_Tick with a connected idle debugger and 255 breakpoints against a plain poll of the
//   server's two descriptors and the same 2 x 255 code-word writes. Goal: 1.5x and under 20 us.
// - A status round trip over 127.0.0.1 (request out, one tick, reply read whole) against a plain
//   TCP echo of the same byte counts. Goal: 2x.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_allocations.h"
#include "bench_packed_scripts.h"
#include "bench_vm_code.h"
#include "core/builtin_variables.h"
#include "core/code_object.h"
#include "core/game_header.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/runner_options.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/timing.h"
#include "gfx/graphics_core.h"
#include "gfx/overlay_flags.h"
#include "gfx/vertex_batch.h"
#include "net/hb_server.h"
#include "net/hb_socket.h"
#include "net/net_handshake.h"
#include "pack/bytecode_assembler.h"
#include "pack/chunk_writers.h"
#include "platform/linux_window.h"
#include "run/run_install.h"
#include "runner/game_data.h"
#include "runner/header_options.h"
#include "vm/breakpoints.h"
#include "vm/debug_commands.h"
#include "vm/debug_link.h"
#include "vm/debug_overlay.h"
#include "vm/interpreter.h"
#include "vm/predecode.h"
#include "vm/vm_install.h"

namespace {

void BM_OverlayMarkerPair(benchmark::State& state) {
    VMOverlay_BeginFrame();
    for (auto _ : state) {
        VMOverlay_BeginMarker(0x00ffff00u, "Text");
        VMOverlay_EndMarker();
        // A frame holds 1024 records: start a new one before they run out.
        if (DebugOverlay_MarkerCount() == kOverlayMarkerCount) {
            state.PauseTiming();
            VMOverlay_BeginFrame();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_OverlayMarkerPair);

struct HandRecord {
    int64_t start, end;
    uint32_t colour;
    const char* label;
};
HandRecord g_records[kOverlayMarkerCount];
HandRecord* g_stack[kOverlayMarkerCount];

void BM_HandMarkerPair(benchmark::State& state) {
    int count = 0, depth = 0;
    for (auto _ : state) {
        HandRecord* r = &g_records[count++];
        *r = {Timing_Time(), 0, 0x00ffff00u, "Text"};
        g_stack[depth++] = r;
        g_stack[--depth]->end = Timing_Time();
        benchmark::DoNotOptimize(r);
        if (count == kOverlayMarkerCount) count = 0;
    }
}
BENCHMARK(BM_HandMarkerPair);

// 1000 rounds of push.i.e 1, conv.i.v, popz.v: the loop's per-instruction cost.
CCode* StraightCode() {
    static CCode* code = [] {
        VM_InstallHooks();
        std::vector<uint32_t> words;
        for (int i = 0; i < 1000; ++i) {
            words.push_back(0x840F0001u);
            words.push_back(0x07520000u);
            words.push_back(0x9E050000u);
        }
        words.push_back(0x9D000000u);
        return BenchVM_MakeCode("straight", words, 0, 4);
    }();
    return code;
}

void RunLoop(benchmark::State& state, bool debug, int32_t step_mode) {
    CCode* code = StraightCode();
    g_VMDebugServer = debug;
    g_VMStep = VMStepState{};
    g_VMStep.mode = step_mode;
    for (auto _ : state) {
        RValue result = RValue_Undefined();
        VM_Execute(code, nullptr, nullptr, &result, nullptr, 0, nullptr, 0, nullptr);
    }
    g_VMDebugServer = false;
    g_VMStep = VMStepState{};
    state.SetItemsProcessed(state.iterations() * 3001);
}

void BM_ExecLoop(benchmark::State& state) {
    RunLoop(state, false, -1);
}
BENCHMARK(BM_ExecLoop);

void BM_ExecLoopDebug(benchmark::State& state) {
    RunLoop(state, true, -1);
}
BENCHMARK(BM_ExecLoopDebug);

void BM_ExecLoopDebugStepOverPending(benchmark::State& state) {
    RunLoop(state, true, 1);
}
BENCHMARK(BM_ExecLoopDebugStepOverPending);

constexpr int kFibArgument = 20;
constexpr double kFibResult = 6765;

void Fail(const std::string& why) {
    BenchVM_Fail("bench_vm_debug", why);
}

CCode* FibCode() {
    static CCode* code = BenchVM_LoadPackedScripts("bench_vm_debug", kBenchFibScript, {"fib"})[0];
    return code;
}

double RunFib() {
    RValue result = RValue_Undefined();
    RValue argument = RValue_Real(kFibArgument);
    // Loaded first: the load installs the interpreter behind VM_Execute, which the call reads before
    // its arguments.
    CCode* code = FibCode();
    VM_Execute(code, nullptr, nullptr, &result, nullptr, 1, &argument, 0, nullptr);
    return result.real;
}

void RunFibLoop(benchmark::State& state, bool debug, int32_t step_mode) {
    g_VMDebugServer = debug;
    g_VMStep = VMStepState{};
    g_VMStep.mode = step_mode;
    // Checked once on the loop being measured: the debug loop gives the same result.
    try {
        if (const double r = RunFib(); r != kFibResult)
            Fail("fib(20) is " + std::to_string(r) + ", not 6765");
    } catch (const HbTSKException& e) {
        Fail(std::string("fib raised ") + e.Message());
    }
    for (auto _ : state) benchmark::DoNotOptimize(RunFib());
    g_VMDebugServer = false;
    g_VMStep = VMStepState{};
}

void BM_Fib20ExecLoop(benchmark::State& state) {
    RunFibLoop(state, false, -1);
}
BENCHMARK(BM_Fib20ExecLoop)->Unit(benchmark::kMicrosecond);

void BM_Fib20ExecLoopDebug(benchmark::State& state) {
    RunFibLoop(state, true, -1);
}
BENCHMARK(BM_Fib20ExecLoopDebug)->Unit(benchmark::kMicrosecond);

void BM_Fib20ExecLoopDebugStepOverPending(benchmark::State& state) {
    RunFibLoop(state, true, 1);
}
BENCHMARK(BM_Fib20ExecLoopDebugStepOverPending)->Unit(benchmark::kMicrosecond);

bool StartWindow() {
    static const bool ok = [] {
        CreateDesktopWindow(640, 480);
        return Window_GetDisplay() && GR_D3D_Init(nullptr, 640, 480, 0);
    }();
    return ok;
}

void BM_OverlayEndFrame64Markers(benchmark::State& state) {
    if (!StartWindow()) {
        state.SkipWithError("no display");
        return;
    }
    const uint32_t saved = overlayFlags;
    overlayFlags = kDebugOverlayFrameRate | kDebugOverlayHeader;
    const Allocations allocations(state);
    for (auto _ : state) {
        VMOverlay_BeginFrame();
        for (int i = 0; i < 63; ++i) {
            VMOverlay_BeginMarker(0xff00ff00u, "Update");
            VMOverlay_EndMarker();
        }
        VMOverlay_EndFrame();
    }
    // The batch flushes of the last frame: each one is a draw call into the driver.
    state.counters["flushes"] = static_cast<double>(g_VertexBatch.batchCount);
    overlayFlags = saved;
}
BENCHMARK(BM_OverlayEndFrame64Markers)->Unit(benchmark::kMicrosecond);

// The debugger link with one connected client of the benchmark's own -------------------------------

int ConnectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
        close(fd);
        return -1;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// Reads exactly n bytes, running `pump` whenever nothing is waiting.
template <typename Pump>
bool ReadAll(int fd, uint8_t* out, size_t n, Pump pump) {
    size_t got = 0;
    for (int spins = 0; got < n; ++spins) {
        const ssize_t r = recv(fd, out + got, n - got, MSG_DONTWAIT);
        if (r > 0) {
            got += static_cast<size_t>(r);
            continue;
        }
        if (r == 0 || spins > 20000000) return false;
        pump();
    }
    return true;
}

struct LinkedClient {
    int fd = -1;
    std::vector<uint32_t*> words;   // the breakpoint addresses
    int descriptors[2] = {-1, -1};  // the server's listening socket and the debugger's connection
};

LinkedClient* Link() {
    static LinkedClient* link = [] {
        auto* l = new LinkedClient;
        VM_InstallHooks();
        RunnerOptions.debugger = true;
        g_GameHeader.debuggerDisabled = false;
        setenv("TESSEL_DEBUGGER_PORT", "0", 1);
        Debug_InitRemoteInterface();
        if (!g_DbgServer) return l;
        l->fd = ConnectTo(g_DebuggerPort);
        uint8_t greeting[kHandshakeGreetingSize];
        if (l->fd < 0 || !ReadAll(l->fd, greeting, sizeof greeting, Debug_Tick)) return l;
        uint8_t reply[16];
        LE_WriteU32(reply, kHandshakeReplySig1);
        LE_WriteU32(reply + 4, kHandshakeReplySig2);
        LE_WriteU32(reply + 8, kHandshakeReplySize);
        LE_WriteU32(reply + 12, 0);
        send(l->fd, reply, sizeof reply, MSG_NOSIGNAL);
        uint8_t answer[kHandshakeAnswerSize];
        if (!ReadAll(l->fd, answer, sizeof answer, Debug_Tick) || !g_Debugger.connected) {
            close(l->fd);
            l->fd = -1;
            return l;
        }
        CCode* code = StraightCode();
        for (int i = 0; i < kBreakpointUsable; ++i) {
            uint8_t* at = code->m_buffer->m_pBuffer + 12 * i;
            Breakpoint_Add(at, 0, nullptr);
            l->words.push_back(reinterpret_cast<uint32_t*>(at));
        }
        Breakpoints_Apply();
        hbServer* server = g_DbgServer->server;
        l->descriptors[0] = server->listenSocket->descriptor;
        for (hbSocket* s : server->clients->sockets)
            if (s && s != server->listenSocket) l->descriptors[1] = s->descriptor;
        return l;
    }();
    return link;
}

void BM_DebugTickIdleClient(benchmark::State& state) {
    LinkedClient* l = Link();
    if (l->fd < 0 || l->words.size() != static_cast<size_t>(kBreakpointUsable)) {
        state.SkipWithError("no debugger link");
        return;
    }
    for (auto _ : state) Debug_Tick();
    state.counters["breakpoints"] = static_cast<double>(l->words.size());
}
BENCHMARK(BM_DebugTickIdleClient)->Unit(benchmark::kMicrosecond);

// The tick's own floor: one poll of the same descriptors, each break word lifted and written again.
void BM_PlainPollAndWordWrites(benchmark::State& state) {
    LinkedClient* l = Link();
    if (l->fd < 0 || l->descriptors[1] < 0) {
        state.SkipWithError("no debugger link");
        return;
    }
    const BreakpointEntry* table = Breakpoints_Table();
    for (auto _ : state) {
        for (int i = kBreakpointUsable - 1; i >= 0; --i)
            *reinterpret_cast<volatile uint32_t*>(table[i].address) = table[i].savedWord;
        pollfd p[2] = {{l->descriptors[0], POLLIN, 0}, {l->descriptors[1], POLLIN, 0}};
        benchmark::DoNotOptimize(poll(p, 2, 0));
        for (int i = 0; i < kBreakpointUsable; ++i)
            *reinterpret_cast<volatile uint32_t*>(table[i].address) = kVMBreakWord;
    }
}
BENCHMARK(BM_PlainPollAndWordWrites)->Unit(benchmark::kMicrosecond);

size_t g_StatusReplySize = 0;

void BM_StatusRoundTrip(benchmark::State& state) {
    LinkedClient* l = Link();
    if (l->fd < 0) {
        state.SkipWithError("no debugger link");
        return;
    }
    uint8_t request[24];
    LE_WriteU32(request, kDebugPacketTag);
    LE_WriteU32(request + 4, kDebugPacketHeaderWord);
    LE_WriteU32(request + 8, sizeof request);
    LE_WriteU32(request + 12, kDebugCmdStatus);
    LE_WriteU32(request + 16, 1);
    LE_WriteU32(request + 20, 0);
    std::vector<uint8_t> reply(1 << 20);
    for (auto _ : state) {
        send(l->fd, request, sizeof request, MSG_NOSIGNAL);
        if (!ReadAll(l->fd, reply.data(), 8, Debug_Tick)) {
            state.SkipWithError("no reply");
            return;
        }
        const uint32_t size = LE_ReadU32(reply.data() + 4);
        if (size < 8 || size > reply.size() || !ReadAll(l->fd, reply.data() + 8, size - 8, Debug_Tick)) {
            state.SkipWithError("bad reply");
            return;
        }
        g_StatusReplySize = size;
    }
    state.counters["reply_bytes"] = static_cast<double>(g_StatusReplySize);
}
BENCHMARK(BM_StatusRoundTrip)->Unit(benchmark::kMicrosecond);

// The same byte counts through a plain TCP pair on 127.0.0.1, the echo side served on this thread.
void BM_PlainEchoRoundTrip(benchmark::State& state) {
    const size_t request_size = 24;
    const size_t reply_size = g_StatusReplySize ? g_StatusReplySize : 64;
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    const int client = ConnectTo(ntohs(a.sin_port));
    const int server = accept(listener, nullptr, nullptr);
    const int on = 1;
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::vector<uint8_t> out(reply_size, 7), in(reply_size);
    uint8_t request[request_size] = {};
    auto serve = [&] {
        pollfd p{server, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return;
        uint8_t got[request_size];
        if (recv(server, got, sizeof got, MSG_DONTWAIT) == static_cast<ssize_t>(sizeof got))
            send(server, out.data(), out.size(), MSG_NOSIGNAL);
    };
    for (auto _ : state) {
        send(client, request, sizeof request, MSG_NOSIGNAL);
        if (!ReadAll(client, in.data(), reply_size, serve)) {
            state.SkipWithError("no echo");
            break;
        }
    }
    state.counters["reply_bytes"] = static_cast<double>(reply_size);
    close(client);
    close(server);
    close(listener);
}
BENCHMARK(BM_PlainEchoRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
