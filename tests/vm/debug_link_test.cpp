// The debugger link and its commands over real TCP on 127.0.0.1, driven by the tests' own client:
// the opt-in, the ports, the handshake and the disconnect, the tick, the framing and every
// command's reply read back word by word, the wait at a breakpoint, the Debugger Thread and the
// UDP ping.
#include <gtest/gtest.h>
#include <ifaddrs.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/buffer.h"
#include "core/code_object.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/hooks.h"
#include "core/path_text.h"
#include "core/runner_options.h"
#include "core/thread.h"
#include "data/buffer_table.h"
#include "gfx/hooks.h"
#include "gfx/overlay_flags.h"
#include "net/hb_server.h"
#include "net/socket_table.h"
#include "pack/chunk_writers.h"
#include "run/run_frame.h"
#include "runner/game_data.h"
#include "runner/loader_test_support.h"
#include "support/test_support.h"
#include "vm/breakpoints.h"
#include "vm/debug_commands.h"
#include "vm/debug_handles.h"
#include "vm/debug_link.h"
#include "vm/debugger_client.h"
#include "vm/interpreter_support.h"

namespace {

using vm_test::DebuggerClient;
using vm_test::Reply;
using vm_test::Words;

// main starts with call.i at byte 0 and its operand at byte 4, so push.i.e sits at byte 8 and
// conv.i.v at byte 12. The breakpoint tests use these offsets as numbers, so a change to the first
// instructions of main moves their targets.
constexpr const char* kProgram =
    ".code main\n call.i scr_callee 0\n push.i.e 1\n conv.i.v\n add.v.v\n ret.v\n"
    ".code callee\n push.i.e 10\n conv.i.v\n ret.v\n";

// Searches everything captured since the last clear, so a line left by an earlier step also
// matches. SetUp clears the log last, which keeps the output of loading out of the results.
bool InLog(const std::string& text) {
    return loader_test::Captured().find(text) != std::string::npos;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t CountOf(const std::string& text) {
    size_t n = 0;
    const std::string& log = loader_test::Captured();
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

// Walks the whole table instead of stopping at the first free slot, so a gap left by a removed
// breakpoint does not hide later ones. Each comparison adds 0 or 1.
int UsedBreakpoints() {
    int used = 0;
    for (int i = 0; i < kBreakpointTableSize; ++i) used += Breakpoints_Table()[i].address != kBreakpointFree;
    return used;
}

// Runs each test against one loaded program whose main code is entry 0 of a fresh code table. The
// link keeps its state in globals, so SetUp saves or resets what the tests change and TearDown
// puts it back. Otherwise a later test in the same process would inherit a paused run or a started
// server.
class DebugLinkTest : public vm_test::InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        Load(kProgram, {"callee"});
        // Instruction handles name codes of the game's code table, where code n is entry n.
        Code_DestroyTable();
        // One slot is enough: Code_Add fills entry 0, and main_, MainHandle and MainWord all refer
        // to that entry.
        Code_InitTable(1);
        Code_Add(0, 0);
        main_ = Code_GetByIndex(0);
        ASSERT_TRUE(main_->m_buffer->PreDecode("main"));
        InitNetworkingFunctions();
        saved_options_ = RunnerOptions;
        saved_header_ = g_GameHeader.debuggerDisabled;
        saved_v2_ = GameDataV2;
        g_GameHeader.debuggerDisabled = false;
        RequestedRoom = kRoomNone;
        // Port 0 makes the system pick a free port, so a run does not depend on a fixed number
        // being available. Tests read the port actually bound from g_DebuggerPort after the start.
        setenv("TESSEL_DEBUGGER_PORT", "0", 1);
        loader_test::Captured().clear();
    }
    // The client closes first, then the link, then the remaining sockets. Breakpoints are cleared
    // before the code table goes, because a placed breakpoint replaces a word inside the code's
    // own buffer.
    void TearDown() override {
        client_.Close();
        Debug_ShutdownRemoteInterface();
        Network_FreeAllSockets();
        Breakpoints_Clear();
        g_BreakpointsSuspended = false;
        g_VMStep = VMStepState{};
        Run_WaitingForDebugger = false;
        Run_FramePacing = true;
        RequestedRoom = kRoomNone;
        Code_DestroyTable();
        unsetenv("TESSEL_DEBUGGER_PORT");
        RunnerOptions = saved_options_;
        g_GameHeader.debuggerDisabled = saved_header_;
        GameDataV2 = saved_v2_;
        InterpreterTest::TearDown();
    }
    // Sets only the debugger option, so a test that needs debuggerWait or a ping port must set it
    // before this call. A failed ASSERT leaves just this helper, which is why StartAndConnect
    // wraps it in ASSERT_NO_FATAL_FAILURE.
    void StartLink() {
        RunnerOptions.debugger = true;
        Debug_InitRemoteInterface();
        ASSERT_NE(g_DbgServer, nullptr) << loader_test::Captured();
    }
    void StartAndConnect() {
        ASSERT_NO_FATAL_FAILURE(StartLink());
        ASSERT_TRUE(client_.ConnectAndHandshake(g_DebuggerPort)) << loader_test::Captured();
        // The client's side of the handshake can finish before the link has marked the connection,
        // so the wait goes on until the flag is set. Commands sent by the tests rely on that
        // state.
        ASSERT_TRUE(client_.PumpUntil([] { return g_Debugger.connected; }));
    }
    // Tests add a byte offset to this handle to name an instruction: MainHandle() + 8 and
    // MainWord(8) mean the same word, once as the debugger sends it and once in memory.
    uint64_t MainHandle() const { return DebugHandle_OfCode(main_); }
    uint8_t* MainWord(uint32_t offset) const { return main_->m_buffer->m_pBuffer + offset; }

    // Borrowed from the code table, not owned: it is valid until that table is destroyed.
    CCode* main_ = nullptr;
    DebuggerClient client_;
    RunnerOptionsState saved_options_;
    bool saved_header_ = true;
    bool saved_v2_ = false;
};

// Opt-in and start --------------------------------------------------------------------------------

TEST_F(DebugLinkTest, TheServerStartsOnlyWithTheOptionAndWithoutTheOffByte) {
    // One row per start condition: the option given, the header byte that turns the debugger off,
    // and whether a server must result. The last row has both the option and the off byte, and the
    // byte wins.
    struct Case {
        const char* option;
        bool offByte;
        bool started;
    } cases[] = {
        {nullptr, false, false},
        {"-debugger", false, true},
        {"-debuggerwait", false, true},
        {"-debugger", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option ? c.option : "(none)");
        loader_test::Captured().clear();
        RunnerOptions = saved_options_;
        RunnerOptions.debugger = c.option != nullptr;
        RunnerOptions.debuggerWait = c.option && std::string(c.option) == "-debuggerwait";
        g_GameHeader.debuggerDisabled = c.offByte;
        Debug_InitRemoteInterface();
        EXPECT_EQ(g_DbgServer != nullptr, c.started);
        EXPECT_EQ(g_VMDebugServer, c.started) << "the interpreter takes the debug loop only with a server";
        // True for the last row alone, where a requested debugger is refused and the log has to
        // say so.
        EXPECT_EQ(InLog("disables the debugger"), c.option && c.offByte);
        EXPECT_EQ(Debug_WaitingForDebugger(), c.started && RunnerOptions.debuggerWait);
        currentFps = 60;
        Debug_Tick();
        // "-debuggerwait" holds the run paused: no sample, and the wait goes on.
        const bool running = c.started && !RunnerOptions.debuggerWait;
        // A sample goes to one of two counters depending on the layer mode, so the sum covers
        // both. It must be 1 after the "-debugger" row and 0 again in the next, which also shows
        // that the counters start afresh with each link.
        EXPECT_EQ(g_Debugger.fpsSumCount + g_Debugger.fpsSampleCount, running ? 1 : 0)
            << "without a server the tick does nothing";
        EXPECT_EQ(Debug_WaitingForDebugger(), c.started && !running);
        // The "-debuggerwait" row leaves the run paused. Without this reset the following row
        // would begin in that state.
        Run_WaitingForDebugger = false;
        Debug_ShutdownRemoteInterface();
    }
}

TEST_F(DebugLinkTest, TheListenerBindsTheLoopbackAddressOnly) {
    // The log shows both numbers: the requested port 0 first, then the port the system handed out.
    StartLink();
    EXPECT_TRUE(InLog("Creating Debugger server port:0\n"));
    EXPECT_TRUE(InLog("[DbgServer]" + std::to_string(g_DebuggerPort) + "\n"));
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // getsockname asks the system for the address really bound, so the check does not rest on what
    // the server reports about itself.
    ASSERT_EQ(getsockname(g_DbgServer->server->listenSocket->descriptor, reinterpret_cast<sockaddr*>(&bound),
                          &length),
              0);
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &bound.sin_addr, text, sizeof text);
    EXPECT_STREQ(text, "127.0.0.1");
    EXPECT_EQ(ntohs(bound.sin_port), g_DebuggerPort);

    // Another address of this machine, when it has one, is not listened on.
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    std::string other;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface can be listed without an address, so the pointer is tested before the
        // family is read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        const in_addr a = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
        // The whole 127.x.x.x block is loopback, not just 127.0.0.1. In host order that address is
        // 0x7F000001, and shifting it right by 24 leaves 127.
        if ((ntohl(a.s_addr) >> 24) == 127) continue;
        inet_ntop(AF_INET, &a, text, sizeof text);
        other = text;
        break;
    }
    freeifaddrs(list);
    // A machine with no address besides loopback skips this check instead of failing it.
    if (!other.empty()) {
        DebuggerClient outside;
        EXPECT_FALSE(outside.Connect(g_DebuggerPort, other.c_str())) << other;
    }
}

TEST_F(DebugLinkTest, AFailedListenTriesFivePortsThenGivesUp) {
    // Five consecutive ports held by the test itself.
    std::vector<int> held;
    int first = 0;
    // Looks for a run of five free ports: 41000 to 41004, then 41007 to 41011, and so on. When one
    // port of a run is taken, the inner loop breaks early, and the next pass closes the partial
    // set before trying again.
    for (int base = 41000; base < 60000 && held.size() < 5; base += 7) {
        for (int fd : held) close(fd);
        held.clear();
        for (int p = base; p < base + 5; ++p) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(p));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // Listening matters as well as binding: on Linux a listening socket keeps its port
            // taken even from a socket that binds with SO_REUSEADDR.
            if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0) {
                close(fd);
                break;
            }
            held.push_back(fd);
        }
        // Kept in a separate variable because base has already moved on by 7 when the loop
        // condition sees five held sockets.
        first = base;
    }
    ASSERT_EQ(held.size(), 5u);
    // Built directly rather than through StartLink, so the first port tried is the held one set in
    // g_DebuggerPort and not the fixture's port 0.
    DbgServer server(false);
    g_DebuggerPort = first;
    EXPECT_FALSE(server.Start());
    for (int p = first; p < first + 5; ++p)
        EXPECT_EQ(CountOf("Creating Debugger server port:" + std::to_string(p) + "\n"), 1u) << p;
    // The number stays at the last port tried, not one past it: starting at 41000, the five
    // attempts end at 41004.
    EXPECT_EQ(g_DebuggerPort, first + 4);
    EXPECT_FALSE(InLog("[DbgServer]"));
    for (int fd : held) close(fd);

    server.ready = false;
    EXPECT_FALSE(server.Start());
    EXPECT_TRUE(InLog("m_Debugger already set\n"));
}

// Connection and disconnect ------------------------------------------------------------------------

TEST_F(DebugLinkTest, ADisconnectWhilePausedResumesAndClearsTheBreakpoints) {
    GameDataV2 = true;
    StartAndConnect();
    EXPECT_TRUE(InLog("Debugger connected\n"));
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_TRUE(InLog("Client(-1) Connected: 127.0.0.1")) << "the peer's address is logged";

    // Layer mode: every entry carries a condition block, here an empty one.
    client_.Send(kDebugCmdBreakpoints, Words().U32(1).U64(MainHandle() + 8).U32(1).U32(0));
    client_.Send(kDebugCmdPause);
    // Turned off by hand so that the later check can tell that the disconnect turned it on again.
    Run_FramePacing = false;
    // The two commands are separate packets, so the wait asks for both effects before the test
    // goes on.
    ASSERT_TRUE(client_.PumpUntil([] { return Run_WaitingForDebugger && UsedBreakpoints() == 1; }));
    EXPECT_TRUE(VM_IsBreakpointWord(LE_ReadU32(MainWord(8)))) << "applied after the tick's pass";

    client_.Close();
    // Closing the socket changes nothing in the link by itself. The state is cleaned up once the
    // link notices the closed connection during this wait.
    ASSERT_TRUE(client_.PumpUntil([] { return !g_Debugger.connected; }));
    EXPECT_TRUE(InLog("Debugger disconnected\n"));
    EXPECT_FALSE(Run_WaitingForDebugger) << "the run goes on";
    EXPECT_EQ(UsedBreakpoints(), 0);
    EXPECT_FALSE(VM_IsBreakpointWord(LE_ReadU32(MainWord(8)))) << "the original word is back";
    EXPECT_TRUE(Run_FramePacing);
    EXPECT_FALSE(Debug_IsConnected());
}

// Quit works in two steps: the command only sets quitRequested, and the server goes away later,
// once the connection has closed. Code that handles the command can therefore still use
// g_DbgServer.
TEST_F(DebugLinkTest, QuitKillsTheServerOnceTheDebuggerHasGone) {
    StartAndConnect();
    client_.Send(kDebugCmdQuit);
    ASSERT_TRUE(client_.PumpUntil([] { return g_Debugger.quitRequested; }));
    EXPECT_TRUE(InLog("Got Debugger quit command\n"));
    EXPECT_NE(g_DbgServer, nullptr) << "kept while the debugger is connected";
    client_.Close();
    ASSERT_TRUE(client_.PumpUntil([] { return g_DbgServer == nullptr; }));
    EXPECT_TRUE(InLog("Killing debug server\n"));
    EXPECT_FALSE(g_VMDebugServer);
}

// A packet too small to hold a command is dropped with a log line, but the connection survives.
// The ping afterwards proves that the stream is still in step, since leftover bytes would spoil
// the next packet.
TEST_F(DebugLinkTest, PacketsOutsideTheBoundsAreIgnored) {
    StartAndConnect();
    // 12 bytes: a header without a command word.
    client_.SendRaw(Words().U32(kDebugPacketTag).U32(kDebugPacketHeaderWord).U32(12).bytes);
    EXPECT_TRUE(client_.Silent());
    EXPECT_TRUE(InLog("Debugger packet of 12 bytes ignored\n"));
    EXPECT_TRUE(g_Debugger.connected);
    // Still served afterwards.
    Reply r = client_.Ask(kDebugCmdPing);
    EXPECT_EQ(r.bytes.size(), 16u);
}

// Framing and run control --------------------------------------------------------------------------

TEST_F(DebugLinkTest, PingIsSixteenBytesAndUnknownCommandsGetNothing) {
    StartAndConnect();
    Reply ping = client_.Ask(kDebugCmdPing);
    ASSERT_EQ(ping.bytes.size(), 16u);
    // Ask leaves the cursor behind the tag and size words, where the other tests begin reading.
    // Going back to 0 exposes all four words: the tag, a size of 16 that counts the whole packet,
    // the command number 15, and the 0xFFFFFFFF that is the ping's body.
    ping.at = 0;
    EXPECT_EQ(ping.U32(), kDebugPacketTag);
    EXPECT_EQ(ping.U32(), 16u);
    EXPECT_EQ(ping.U32(), 15u);
    EXPECT_EQ(ping.U32(), 0xFFFFFFFFu);

    // These cover 0, a gap between known numbers, and values beyond them. Each must leave a log
    // line carrying its own number and must send nothing back.
    for (uint32_t command : {5u, 0u, 22u, 1000u}) {
        SCOPED_TRACE(command);
        client_.Send(command);
        EXPECT_TRUE(client_.Silent(50));
        EXPECT_TRUE(
            InLog("ProcessDebugPacket called with unknown command " + std::to_string(command) + "\n"));
    }
    // Commands that act without a reply.
    for (uint32_t command : {3u, 4u, 6u, 9u, 14u, 20u}) {
        SCOPED_TRACE(command);
        client_.Send(command, Words().U32(0));
        EXPECT_TRUE(client_.Silent(50));
    }
    // Inside a batch an unknown sub-command adds its number and no body.
    Reply batch = client_.Ask(kDebugCmdBatch, Words().U32(2).U32(3).U32(15));
    // The reply is 19, the count 2, a bare 3, then 15 with its body. Command 3 is accepted as a
    // packet of its own but is unknown inside a batch, and it still uses up one of the two counted
    // places.
    EXPECT_EQ(batch.U32(), 19u);
    EXPECT_EQ(batch.U32(), 2u);
    EXPECT_EQ(batch.U32(), 3u);
    EXPECT_EQ(batch.U32(), 15u);
    EXPECT_EQ(batch.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(batch.Left(), 0u);
    EXPECT_TRUE(InLog("Debug_ReadCommand: unknown command 3\n"));
}

// Follows the run state through the globals the commands change. No code is executing here, so a
// step finds no activation and records line -1 and depth 0.
TEST_F(DebugLinkTest, PauseResumeStepAndRestartSetTheRunState) {
    StartAndConnect();
    client_.Send(kDebugCmdPause);
    ASSERT_TRUE(client_.PumpUntil([] { return Run_WaitingForDebugger; }));
    EXPECT_EQ(g_VMStep.line, -1);
    EXPECT_TRUE(g_Profiler.suspended);

    client_.Send(kDebugCmdStep, Words().S32(1));
    ASSERT_TRUE(client_.PumpUntil([] { return !Run_WaitingForDebugger; }));
    EXPECT_EQ(g_VMStep.mode, 1);
    EXPECT_EQ(g_VMStep.line, -1) << "no activation: no line";
    EXPECT_EQ(g_VMStep.depth, 0);
    // Nothing executes in this test that could use up the step, so the mode is put back by hand.
    g_VMStep.mode = -1;

    client_.Send(kDebugCmdPause);
    client_.Send(kDebugCmdRestart);
    // Pause and restart are sent back to back, and only the last effect is awaited. The pause
    // itself may never be observed; what counts is that the run is not paused once the restart has
    // been requested.
    ASSERT_TRUE(client_.PumpUntil([] { return RequestedRoom == kRoomRestartGame; }));
    EXPECT_TRUE(g_BreakpointsSuspended) << "lifted until the restart has happened";
    EXPECT_FALSE(Run_WaitingForDebugger) << "a paused run resumes";
    Debug_AfterRestart();
    EXPECT_FALSE(g_BreakpointsSuspended);
    RequestedRoom = kRoomNone;
}

// Status -------------------------------------------------------------------------------------------

TEST_F(DebugLinkTest, StatusByteForByteInLayerMode) {
    GameDataV2 = true;
    StartAndConnect();
    // Ticks during the connection have already sampled. Dropping those makes 30 and 60 the first
    // two entries, which the checks below read in that order.
    g_Debugger.fpsSampleCount = 0;
    for (float fps : {30.0f, 60.0f}) {
        currentFps = fps;
        Debug_Tick();
    }
    Run_FramesLastSecond = 59;
    Debug_LogEvent(2, "Room switch from %s to %s", "a", "b");
    // Clears the test's own log. The text written next must come back through the link's console
    // capture, which is separate from it.
    loader_test::Captured().clear();
    DebugConsole().Output("hello\n");
    // Set to on first, so that the request's flags value of 2 has something to switch off.
    Run_FramePacing = true;

    Reply r = client_.Ask(kDebugCmdStatus, Words().U32(0xABCD).S32(2));
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 0u) << "not paused";
    EXPECT_EQ(r.U32(), 0xABCDu) << "the echo";
    const uint32_t samples = r.U32();
    ASSERT_GE(samples, 2u) << "the ticks while the client waited add more";
    EXPECT_EQ(r.F32(), 30.0f);
    EXPECT_EQ(r.F32(), 60.0f);
    // The number of extra samples depends on how long the client waited, so they are read past by
    // count to keep the cursor aligned with the next field.
    for (uint32_t i = 2; i < samples; ++i) r.F32();
    EXPECT_EQ(r.S32(), 59);
    // The memory figures differ between machines. They are read for their width alone, 4 and 8
    // bytes, so that the event count after them lines up.
    r.U32();  // used memory
    r.U64();  // free memory
    // The event list is a 16-bit count, then a 16-bit kind and the text for each entry, so the one
    // event logged above reads as 1, 2 and its formatted text.
    EXPECT_EQ(r.U16(), 1u);
    EXPECT_EQ(r.U16(), 2u);
    EXPECT_EQ(r.String(), "Room switch from a to b");
    EXPECT_NE(r.String().find("hello\n"), std::string::npos) << "the captured console";
    EXPECT_FALSE(Run_FramePacing) << "flags bit 1 turns pacing off";
    EXPECT_GE(r.Left(), 4u) << "the profile block ends the body";
    EXPECT_EQ(g_Debugger.eventCount, 0) << "events are sent once";
    EXPECT_LE(g_Debugger.fpsSampleCount, 1) << "emptied; the tick that answered samples after it";

    // A batch of two statuses answers both, each after its number; a status cut after its echo acts
    // with flags 0.
    Reply batch = client_.Ask(kDebugCmdBatch, Words().U32(2).U32(1).U32(7).S32(0).U32(1).U32(8));
    // The reply starts with the batch number 19 and the count 2. The first status follows: its
    // number 1, 0 for not paused, then its echo 7.
    EXPECT_EQ(batch.U32(), 19u);
    EXPECT_EQ(batch.U32(), 2u);
    EXPECT_EQ(batch.U32(), 1u);
    EXPECT_EQ(batch.U32(), 0u);
    EXPECT_EQ(batch.U32(), 7u);
    EXPECT_TRUE(Run_FramePacing) << "flags 0: pacing on";
}

// Without layer mode the status carries one averaged frame rate instead of a list of samples.
// After one reply over the link, the test calls the command directly, because every tick during an
// Ask would add samples of its own.
TEST_F(DebugLinkTest, StatusAverageWithoutLayerMode) {
    GameDataV2 = false;
    StartAndConnect();
    Reply first = client_.Ask(kDebugCmdStatus, Words().U32(1).S32(0));
    first.U32();
    first.U32();
    first.U32();
    first.S32();  // whatever the client's ticks sampled
    // Nothing sampled since: 0, not a quotient of nothing.
    g_Debugger.fpsSum = 0;
    g_Debugger.fpsSumCount = 0;
    IBuffer* reply = Debug_GetReplyBuffer(nullptr);
    EXPECT_EQ(reply, nullptr);
    Buffer_Standard local(64, kBufferKindGrow, 1);
    // The request is left empty, so the command also has to cope with a missing echo and missing
    // flags.
    Buffer_Standard request(16, kBufferKindGrow, 1);
    Debug_CommandStatus(&request, &local);
    // A direct call writes no command number, so the average comes after two words here, against
    // three in the reply that came over the link.
    Reply r(std::vector<uint8_t>(local.data, local.data + local.position));
    r.U32();
    r.U32();
    EXPECT_EQ(r.S32(), 0);
    currentFps = 50;
    Debug_TakeFpsSample();
    Debug_TakeFpsSample();
    // Both buffers are rewound so that the second reply overwrites the first and position again
    // measures that reply alone.
    local.Seek(0, 0);
    request.Seek(0, 0);
    Debug_CommandStatus(&request, &local);
    Reply again(std::vector<uint8_t>(local.data, local.data + local.position));
    again.U32();
    again.U32();
    // Two samples of 50 give (50 + 50) / 2 = 50. The count is then back at 0, so the next status
    // averages new samples only.
    EXPECT_EQ(again.S32(), 50);
    EXPECT_EQ(g_Debugger.fpsSumCount, 0);
}

// Replies that build their own packets ------------------------------------------------------------

TEST_F(DebugLinkTest, TheSideFileAndTheGameDataComeInPacketsOfTheirOwn) {
    StartAndConnect();
    // No side file: the size word and a zero.
    Reply none = client_.Ask(kDebugCmdSideFile);
    // Eight bytes of tag and size plus one zero word make 12. Unlike most replies this one has no
    // command number, so the first word read is already the zero.
    EXPECT_EQ(none.bytes.size(), 12u);
    EXPECT_EQ(none.U32(), 0u);
    EXPECT_TRUE(InLog("Debug_SendHbDebug: packet size 12\n"));

    pack::DebugFileInfo info;
    info.texts = {"x = 1;\n"};
    info.entries = {0};
    info.instance_names = {"inst_1"};
    const std::vector<uint8_t> side = pack::BuildDebugFile(info);
    tessel_test::WriteFileBytes("assets/game.hbdebug", side);
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    // The table's codes were made for the image that load replaced.
    Code_DestroyTable();
    // main_ keeps the pointer taken in SetUp, so the rest of this test uses neither MainHandle nor
    // MainWord.
    Code_InitTable(1);
    Code_Add(0, 0);
    const auto saved = Debug_SideFileBytes;
    Debug_SideFileBytes = Debug_GetSideFileBytes;
    Reply file = client_.Ask(kDebugCmdSideFile);
    // Put back before the ASSERT below, which would leave the test on failure with the hook still
    // replaced.
    Debug_SideFileBytes = saved;
    // The file follows the tag and size words directly, hence 8 bytes more than the file itself.
    ASSERT_EQ(file.bytes.size(), 8 + side.size());
    EXPECT_TRUE(std::equal(side.begin(), side.end(), file.bytes.begin() + 8)) << "the file's bytes as loaded";

    Reply data = client_.Ask(kDebugCmdGameData);
    EXPECT_EQ(data.U32(), kDebugCmdGameData);
    EXPECT_GT(data.Left(), 16u);
}

// Data commands ------------------------------------------------------------------------------------

TEST_F(DebugLinkTest, BufferChunksAndMissingBuffers) {
    StartAndConnect();
    const int32_t big = Buffer_Create(3000, kBufferKindFixed, 1);
    const int32_t empty = Buffer_Create(0, kBufferKindGrow, 1);
    IBuffer* b = Buffer_Get(big);
    // Byte i holds i modulo 256, so the first byte of a chunk follows from its offset: offset 2048
    // gives 0.
    for (int i = 0; i < 3000; ++i) b->data[i] = static_cast<uint8_t>(i);
    // Blocks are 1024 bytes, so 3000 bytes make blocks 0 to 2, and the last one holds 3000 - 2048
    // = 952. Block numbers past the end, up to 0xFFFFFFFF, fall back to that last block. An empty
    // buffer answers offset 0 and length 0, and an id that does not exist is a case of its own.
    struct Case {
        int32_t id;
        uint32_t block;
        bool found;
        uint32_t offset;
        uint32_t length;
    } cases[] = {
        {big, 0, true, 0, 1024},   {big, 2, true, 2048, 952},
        {big, 5, true, 2048, 952}, {big, 0xFFFFFFFF, true, 2048, 952},
        {empty, 3, true, 0, 0},    {999, 0, false, 0, 0},
    };
    Words body;
    body.S32(static_cast<int32_t>(std::size(cases)));
    for (const Case& c : cases) body.S32(c.id).U32(c.block);
    Reply r = client_.Ask(kDebugCmdBuffers, body);
    EXPECT_EQ(r.U32(), 16u);
    EXPECT_EQ(r.U32(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " block " << c.block);
        EXPECT_EQ(r.S32(), c.id);
        const uint32_t size = r.U32();
        if (!c.found) {
            // 0xFFFFFFFF in place of the size marks a missing buffer, and no further words follow
            // for it. An empty buffer has size 0 and keeps all its fields.
            EXPECT_EQ(size, 0xFFFFFFFFu);
            continue;
        }
        r.U32();
        r.U32();
        r.U32();
        EXPECT_EQ(r.U32(), c.offset);
        const uint32_t length = r.U32();
        EXPECT_EQ(length, c.length);
        if (length) {
            EXPECT_EQ(r.bytes[r.at], static_cast<uint8_t>(c.offset));
        }
        // Skips the chunk's data so that the next entry starts at its id. One wrong length would
        // shift every later entry, which the final check for no bytes left would show.
        r.at += length;
    }
    EXPECT_EQ(r.Left(), 0u);
    Buffer_Free(big);
    Buffer_Free(empty);
}

TEST_F(DebugLinkTest, ShortRequestsAnswerWhatTheyHold) {
    StartAndConnect();
    // Count 5, two views: two answered, the count patched to 2.
    Reply views = client_.Ask(kDebugCmdDsViews, Words().U32(5).U32(0).U32(77).U32(0).U32(9).U32(1).U32(0));
    // The request announces five views but has words for only two, at three words each. The reply
    // repeats each view's three words and adds 0xFFFFFFFF where there is nothing to show.
    EXPECT_EQ(views.U32(), 13u);
    EXPECT_EQ(views.U32(), 2u);
    EXPECT_EQ(views.U32(), 0u);
    EXPECT_EQ(views.U32(), 77u);
    EXPECT_EQ(views.U32(), 0u);
    EXPECT_EQ(views.U32(), 0xFFFFFFFFu) << "no such list";
    EXPECT_EQ(views.U32(), 9u) << "a kind outside 0 to 5";
    EXPECT_EQ(views.U32(), 1u);
    EXPECT_EQ(views.U32(), 0u);
    EXPECT_EQ(views.U32(), 0xFFFFFFFFu);

    // A negative count reads as none.
    Reply none = client_.Ask(kDebugCmdInstances, Words().S32(-3).U32(100000));
    // The count of -3 becomes 0 in the reply, and the word that followed it in the request is not
    // treated as an entry.
    EXPECT_EQ(none.U32(), 7u);
    EXPECT_EQ(none.U32(), 0u);
    EXPECT_EQ(none.Left(), 0u);

    // Structs and arrays: handle 0 and handles the registry never gave are missing.
    Reply structs = client_.Ask(kDebugCmdStructs, Words().U32(2).U64(0).U64(0x8000000000001234ull));
    EXPECT_EQ(structs.U32(), 8u);
    EXPECT_EQ(structs.U32(), 2u);
    for (uint64_t handle : {0ull, 0x8000000000001234ull}) {
        // A missing struct is answered with its own handle and a zero, so the debugger can still
        // match each answer to its question.
        EXPECT_EQ(structs.U64(), handle);
        EXPECT_EQ(structs.U32(), 0u);
    }
    Reply arrays = client_.Ask(kDebugCmdArrays, Words().U32(1).U64(0x8000000000000042ull).S32(0));
    EXPECT_EQ(arrays.U32(), 12u);
    EXPECT_EQ(arrays.U32(), 1u);
    EXPECT_EQ(arrays.U64(), 0x8000000000000042ull);
    EXPECT_EQ(arrays.U32(), 0u);
    EXPECT_EQ(arrays.U32(), 0u);
    EXPECT_EQ(arrays.U32(), 0u);
    EXPECT_EQ(arrays.Left(), 0u);
}

TEST_F(DebugLinkTest, BreakpointsGoOnlyOnInstructionStartsOfLoadedCode) {
    GameDataV2 = false;  // entries without condition blocks
    StartAndConnect();
    struct Case {
        uint64_t handle;
        bool placed;
    } cases[] = {
        {MainHandle() + 8, true},      // push.i.e
        {MainHandle() + 4, false},     // inside call.i's operand
        {MainHandle() + 4000, false},  // past the code
        {0x0000777700000000ull, false}, {0x8000000000000001ull, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.handle);
        client_.Send(kDebugCmdBreakpoints, Words().U32(1).U64(c.handle).U32(1));
        // A refused entry leaves the table empty, just as an unprocessed one does. The received
        // flag is the sign that the command has been handled and the count can be judged.
        ASSERT_TRUE(client_.PumpUntil([] { return g_Debugger.breakpointsReceived; }));
        EXPECT_TRUE(client_.Silent(20));
        EXPECT_EQ(UsedBreakpoints(), c.placed ? 1 : 0);
        Breakpoints_Clear();
        // Reset for the next row, whose wait would otherwise end at once on the old flag.
        g_Debugger.breakpointsReceived = false;
    }
    // Add, then remove.
    client_.Send(kDebugCmdBreakpoints,
                 Words().U32(2).U64(MainHandle() + 8).U32(1).U64(MainHandle() + 12).U32(1));
    ASSERT_TRUE(client_.PumpUntil([] { return UsedBreakpoints() == 2; }));
    client_.Send(kDebugCmdBreakpoints, Words().U32(1).U64(MainHandle() + 8).U32(0));
    // The word after the handle decides: 1 adds and 0 removes. Only the entry at byte 8 is named,
    // so the one at byte 12 stays.
    ASSERT_TRUE(client_.PumpUntil([] { return UsedBreakpoints() == 1; }));
}

// Waiting at a breakpoint, and the thread ----------------------------------------------------------

TEST_F(DebugLinkTest, TheWaitHoldsUntilResumeOrStep) {
    StartAndConnect();
    // Saved here because the fixture's TearDown does not restore GameRunning.
    const bool running = GameRunning;
    GameRunning = true;  // a run that ends lets the wait go
    // The waiting thread polls the link; this one only sends.
    client_.SetPump([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    struct Case {
        uint32_t command;
        bool stepped;
    } cases[] = {{kDebugCmdResume, false}, {kDebugCmdStep, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The break word is really written into the code first. Only then does its absence during
        // the wait show that the wait lifted it.
        Breakpoint_Add(MainWord(8), 0, nullptr);
        Breakpoints_Apply();
        // done is polled while the other thread runs, so it must be atomic. stepped can be a plain
        // bool because it is read only after join, which orders the two threads.
        std::atomic<bool> done{false};
        bool stepped = false;
        std::thread game([&] {
            stepped = Debug_WaitWhilePaused();
            done = true;
        });
        // The wait lifts the break words while it holds the run.
        EXPECT_TRUE(client_.PumpUntil(
            [&] { return Run_WaitingForDebugger && !VM_IsBreakpointWord(LE_ReadU32(MainWord(8))); }));
        client_.Send(c.command, Words().S32(0));
        const auto end = std::chrono::steady_clock::now() + vm_test::kClientWait;
        while (!done && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!done) {
            // Destroying a std::thread that is still joinable ends the process, so the waiting
            // thread is released and joined before the test returns.
            Run_WaitingForDebugger = false;  // let the thread out before failing
            game.join();
            FAIL() << "the wait did not end";
        }
        game.join();
        // The return value tells the two ways out apart: false after a resume, true after a step.
        EXPECT_EQ(stepped, c.stepped);
        g_VMStep.mode = -1;
        Breakpoints_Clear();
    }
    GameRunning = running;
}

TEST_F(DebugLinkTest, ARuntimeErrorWhileConnectedHoldsTheRunWithItsText) {
    StartAndConnect();
    const bool running = GameRunning;
    GameRunning = true;
    std::atomic<bool> done{false};
    // Debug_SendError does not return while the run is held, so it needs a thread of its own. This
    // thread plays the debugger and later sends the resume.
    std::thread game([&] {
        Debug_SendError("boom at line 3", -1);  // the error display's hook
        done = true;
    });
    client_.SetPump([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    EXPECT_TRUE(client_.PumpUntil([] { return Run_WaitingForDebugger; }));
    Reply state = client_.Ask(kDebugCmdState, Words().U32(0));
    EXPECT_EQ(state.U32(), kDebugCmdState);
    EXPECT_EQ(state.U32(), 1u) << "paused";
    // The text is searched for in the raw reply rather than read at a fixed place. Building the
    // string from a byte range keeps the zero bytes that come before the message.
    const std::string text(state.bytes.begin(), state.bytes.end());
    EXPECT_NE(text.find("boom at line 3"), std::string::npos) << "the paused state ends with the error";
    EXPECT_FALSE(done);
    client_.Send(kDebugCmdResume);
    EXPECT_TRUE(client_.PumpUntil([&] { return done.load(); }));
    // If the resume had no effect, clearing the flag lets the other thread out; without it, join
    // would block for good.
    if (!done) Run_WaitingForDebugger = false;
    game.join();
    GameRunning = running;
}

// The start-up wait needs two things, a breakpoint list and a resume. The test sends them one at a
// time and checks that the first alone does not end the wait.
TEST_F(DebugLinkTest, StartUpWaitsForTheBreakpointsAndTheResume) {
    RunnerOptions.debuggerWait = true;
    StartLink();
    EXPECT_TRUE(Run_WaitingForDebugger) << "held from the start";
    std::atomic<bool> done{false};
    std::thread startup([&] {
        Debug_WaitForDebuggerAtStartup();
        done = true;
    });
    // The start-up's own ticks serve the link.
    client_.SetPump([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    const bool connected = client_.ConnectAndHandshake(g_DebuggerPort);
    EXPECT_TRUE(connected);
    // A list of no breakpoints still counts as received, so a debugger with none set can start the
    // game.
    client_.Send(kDebugCmdBreakpoints, Words().U32(0));
    EXPECT_TRUE(client_.Silent(50));
    EXPECT_FALSE(done) << "still paused";
    client_.Send(kDebugCmdResume);
    EXPECT_TRUE(client_.PumpUntil([&] { return done.load(); }));
    // On failure both conditions of the wait are met by hand so that the join below can finish.
    if (!done) g_Debugger.waitForDebugger = false, g_Debugger.breakpointsReceived = true;
    startup.join();
    EXPECT_TRUE(InLog("Waiting for debugger to connect...\n"));
    EXPECT_FALSE(Debug_WaitingForDebugger()) << "Run_Start then holds nothing";
}

TEST_F(DebugLinkTest, TheDebuggerThreadAnswersWhileTheMainThreadSleeps) {
    StartAndConnect();
    Debug_StartThread();
    ASSERT_NE(g_Debugger.debugThread, nullptr);
    EXPECT_TRUE(g_Profiler.suspended);
    // This thread only sleeps between reads: the Debugger Thread does the polling.
    client_.SetPump([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    Reply ping = client_.Ask(kDebugCmdPing);
    EXPECT_EQ(ping.bytes.size(), 16u);

    // Pixels are read only on the thread that holds the GL context.
    Reply pixels = client_.Ask(kDebugCmdPixels, Words().S32(1).U32(0).U32(1));
    EXPECT_EQ(pixels.U32(), 18u);
    EXPECT_EQ(pixels.U32(), 1u);
    // This request is answered on the Debugger Thread, so the single entry is -1 and nothing
    // follows it.
    EXPECT_EQ(pixels.S32(), -1);
    EXPECT_EQ(pixels.Left(), 0u);

    Debug_StopThread();
    EXPECT_EQ(g_Debugger.debugThread, nullptr);
    EXPECT_FALSE(g_Profiler.suspended);
}

// Ping, event log, capture -------------------------------------------------------------------------

TEST_F(DebugLinkTest, ThePingReachesTheLocalPortUntilADebuggerConnects) {
    const int listener = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // bind was given port 0, so the chosen port has to be asked for. length must hold the size of
    // the structure before the call.
    socklen_t length = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    const int port = ntohs(a.sin_port);

    RunnerOptions.debuggerPingPort = port;
    StartLink();
    EXPECT_TRUE(InLog("DebuggerCreateIPSocket\n"));
    ASSERT_TRUE(g_Debugger.pinging);
    char got[32] = {};
    ssize_t n = -1;
    ASSERT_TRUE(client_.PumpUntil([&] {
        // MSG_DONTWAIT returns -1 at once when nothing has arrived, so the wait can keep driving
        // the link that sends the ping. A blocking read would stop both.
        n = recv(listener, got, sizeof got, MSG_DONTWAIT);
        return n > 0;
    }));
    // The datagram is the eight characters without a closing zero, matching the logged count of 8,
    // so the string is built from the received length.
    EXPECT_EQ(std::string(got, static_cast<size_t>(n)), "TKV:Ping");
    EXPECT_TRUE(InLog("PingIP 127.0.0.1 Port:" + std::to_string(port) + "\n"));
    EXPECT_TRUE(InLog("---sent= 8\n"));

    // Taken before the connection, because connecting ends the pinging and the log line names the
    // socket that was destroyed.
    const int socket_id = g_Debugger.pingSocket;
    ASSERT_TRUE(client_.ConnectAndHandshake(g_DebuggerPort));
    ASSERT_TRUE(client_.PumpUntil([] { return g_Debugger.connected; }));
    EXPECT_TRUE(InLog("DebuggerDestroyIPSocket " + std::to_string(socket_id) + "\n"));
    EXPECT_FALSE(g_Debugger.pinging);
    close(listener);
}

TEST_F(DebugLinkTest, TheEventLogAndCaptureKeepTheirBounds) {
    GameDataV2 = true;
    // Logged before a link exists, this event has to vanish: the count is still 0 after the start.
    Debug_LogEvent(1, "before the link");
    EXPECT_FALSE(Debug_EventLogActive());
    StartLink();
    EXPECT_TRUE(Debug_EventLogActive());
    EXPECT_EQ(g_Debugger.eventCount, 0) << "nothing is kept while the link is off";

    const std::string long_text(600, 'x');
    for (int i = 0; i < kDebugEventLimit; ++i) Debug_LogEvent(4, "%s", long_text.c_str());
    EXPECT_EQ(g_Debugger.eventCount, kDebugEventLimit);
    EXPECT_EQ(g_Debugger.eventCapacity, kDebugEventLimit) << "doubled from 64";
    // Each text slot has room for 512 bytes: 600 characters are cut to 511 plus the closing zero.
    EXPECT_EQ(std::strlen(g_Debugger.events[0].text), 511u);
    // A list that is exactly full is not an overflow. The flag is set by the first event that
    // finds no room, and that event is dropped while the stored ones stay.
    EXPECT_FALSE(g_Debugger.eventOverflow);
    Debug_LogEvent(4, "one too many");
    EXPECT_TRUE(g_Debugger.eventOverflow);
    EXPECT_EQ(g_Debugger.eventCount, kDebugEventLimit);

    // Drops what the start of the link has already printed, so that the lengths below are exact.
    g_Debugger.captureLength = 0;
    Debug_CaptureConsole(std::string(32760, 'a').c_str());
    Debug_CaptureConsole("1234567");  // 32767: dropped whole
    EXPECT_EQ(g_Debugger.captureLength, 32760);
    Debug_CaptureConsole("123456");  // 32766: kept
    EXPECT_EQ(g_Debugger.captureLength, 32766);
    // The closing zero sits right after the 32766 characters, so the capture stays a valid C
    // string even at its limit.
    EXPECT_EQ(g_Debugger.capture[32766], '\0');
}

}  // namespace
