// Resolving and connecting against real peers on 127.0.0.1: blocking connects with their errors
// and time-out, connects finished frame by frame, the client side of the connection handshake,
// and descriptors numbered above what a select set can hold.
#include <fcntl.h>
#include <netdb.h>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "net/hb_socket.h"
#include "net/net_handshake.h"
#include "net/socket_table.h"
#include "socket_fixture.h"
#include "support/http_peer.h"
#include "support/waiting.h"

namespace net_test {
namespace {

// Fixture for the connect tests. Its helpers reach behind the built-ins, so a test can compare
// what a call returned with the descriptor, address and port the slot's socket really holds.
class SocketConnect : public SocketTest {
protected:
    // Creates a socket through the built-in, so the id is the slot index that Socket() below
    // takes. The default type 0 is what all tests here use.
    int NewSocket(int type = 0) { return static_cast<int>(Num("network_create_socket", {N(type)})); }
    // Indexes the slot table without a check, so pass only an id whose slot still holds a socket.
    hbSocket* Socket(int id) { return g_SocketSlots[id].socket; }
    // Builds the 16 bytes the client must send as its reply: four 32-bit words, each split lowest
    // byte first. The third word, 16, becomes 10 00 00 00 in hex. Shifting by 0, 8, 16 and 24
    // fixes the order whatever the byte order of the machine running the test.
    std::string HandshakeReplyHex() {
        std::vector<uint8_t> reply;
        for (uint32_t word : {kHandshakeReplySig1, kHandshakeReplySig2, 16u, 0u})
            for (int b = 0; b < 4; ++b) reply.push_back(static_cast<uint8_t>(word >> (8 * b)));
        return Hex(reply);
    }
};

TEST_F(SocketConnect, ResolvesLocalhostDottedTextsAndReportsFailures) {
    struct Case {
        const char* host;
        const char* text;
        bool lookupFails;
    };
    const Case cases[] = {
        {"localhost", "127.0.0.1", false},
        {"127.0.0.1", "127.0.0.1", false},
        {"10.200.3.4", "10.200.3.4", false},
        {"", "", true},
    };
    for (const Case& c : cases) {
        // Console and last error are cleared for each case, so a message or code left by an
        // earlier row can neither satisfy nor spoil the checks below.
        ResetConsole();
        g_NetworkLastError = 0;
        EXPECT_EQ(Text("network_resolve", {S(c.host)}), c.text) << c.host;
        if (c.lookupFails) {
            EXPECT_EQ(Console(), "getaddrinfo(" + std::string(c.host) + ") (ipv4) - failed with error " +
                                     std::to_string(EAI_NONAME) + "\n");
            EXPECT_EQ(g_NetworkLastError, EAI_NONAME);
        } else {
            EXPECT_EQ(Console(), "") << c.host;
        }
    }
}

TEST_F(SocketConnect, RefusesBadArgumentsAndIds) {
    const int id = NewSocket();
    // The built-in takes exactly three arguments: two are refused here and four just below.
    EXPECT_EQ(ErrorOf("network_connect", {N(id), S("127.0.0.1")}), "Illegal argument count");
    EXPECT_EQ(ErrorOf("network_connect_async", {N(id), S("127.0.0.1"), N(80), N(1)}),
              "Illegal argument count");
    // This slot is taken straight from the table and not through network_create_socket. The
    // connect built-ins must refuse it although the slot is in use.
    const int server_id = SocketSlot_Alloc();
    for (const char* builtin :
         {"network_connect", "network_connect_raw", "network_connect_async", "network_connect_raw_async"}) {
        for (int bad : {5, 64, -1, server_id})
            EXPECT_EQ(ErrorOf(builtin, {N(bad), S("127.0.0.1"), N(80)}), "Illegal socket index")
                << builtin << bad;
    }
}

// Each bad port goes through both the blocking and the frame-by-frame call on one socket, which
// must still be able to connect afterwards.
TEST_F(SocketConnect, PortsOutsideTheRangeAreRefusedNotCut) {
    SocketPeer recorder("tcp_recorder.py");
    ASSERT_TRUE(recorder.Running()) << recorder.Error();
    const int id = NewSocket();
    // 2^32 + the recorder's port would reach it if the port were cut to 32 bits, 65536 + port to 16.
    for (double port : {0.0, -1.0, 65536.0 + recorder.Port(), 4294967296.0 + recorder.Port()}) {
        ResetConsole();
        // The port is passed as a double, which holds 4294967296 plus a port exactly, so the value
        // arrives unrounded and only a narrowing conversion could turn it into the recorder's
        // port.
        EXPECT_EQ(Num("network_connect_raw", {N(id), S("127.0.0.1"), N(port)}), -1) << port;
        EXPECT_EQ(Console(), "Socket ConnectWrap failed error:-1\n");
        // A started connect returns the socket's id, which is not negative, so -1 can only mean
        // that it was refused.
        EXPECT_EQ(Num("network_connect_raw_async", {N(id), S("127.0.0.1"), N(port)}), -1) << port;
    }
    // None of them reached the recorder: the first line it prints is this connect's.
    ASSERT_EQ(Num("network_connect_raw", {N(id), S("127.0.0.1"), N(recorder.Port())}), 0);
    const int32_t buffer = NewBuffer({'o', 'k'});
    ASSERT_EQ(Num("network_send_raw", {N(id), N(buffer), N(2)}), 2);
    EXPECT_EQ(recorder.NextLine(), "open");
    // The recorder prints received bytes as hex: 'o' is 6f and 'k' is 6b.
    EXPECT_EQ(recorder.NextLine(), "6f6b");
}

// Takes one socket id through a refusal, a failed lookup, a time-out and a success, in that order.
// The return value tells the failures apart: -1, the lookup's own code and -5.
TEST_F(SocketConnect, BlockingConnectOutcomes) {
    SocketPeer recorder("tcp_recorder.py");
    SocketPeer backlog("backlog_listener.py");
    ASSERT_TRUE(recorder.Running()) << recorder.Error();
    ASSERT_TRUE(backlog.Running()) << backlog.Error();
    const int id = NewSocket();

    // Nothing listens: refused at once (the default time-out of 50 s would end the test otherwise).
    ResetConsole();
    // Error 111 in the expected console text is ECONNREFUSED on Linux. This step has to run before
    // the time-out is shortened below, so that a quick return can only come from the refusal.
    EXPECT_EQ(Num("network_connect_raw", {N(id), S("127.0.0.1"), N(tessel_test::ClosedPort())}), -1);
    EXPECT_TRUE(Console() == "Socket error connecting 111\nSocket ConnectWrap failed error:-1\n" ||
                Console() == "socket error connecting 111\nSocket ConnectWrap failed error:-1\n")
        << Console();
    // After a failure the slot keeps its socket but no descriptor, which is what lets the id be
    // used again further down.
    EXPECT_EQ(Socket(id)->descriptor, -1);

    // A name that does not resolve returns the lookup's code.
    ResetConsole();
    EXPECT_EQ(Num("network_connect_raw", {N(id), S(""), N(80)}), EAI_NONAME);
    EXPECT_NE(Console().find("Socket ConnectWrap failed error:" + std::to_string(EAI_NONAME) + "\n"),
              std::string::npos);

    // A peer that never completes the TCP handshake: the time-out.
    Num("network_set_config", {N(0), N(300)});
    ResetConsole();
    EXPECT_EQ(Num("network_connect_raw", {N(id), S("127.0.0.1"), N(backlog.Port())}), -5);
    EXPECT_EQ(Console(), "Socket timeout connecting\nSocket ConnectWrap failed error:-5\n");
    EXPECT_EQ(Socket(id)->descriptor, -1);

    // The same id connects after its failures, and is left blocking.
    ResetConsole();
    EXPECT_EQ(Num("network_connect_raw", {N(id), S("localhost"), N(recorder.Port())}), 0);
    const int fd = Socket(id)->descriptor;
    // Stops the test here if there is no descriptor, because the checks below use it.
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Console(), "Socket(" + std::to_string(fd) + "): Synchronous connection completed\n");
    // The result is 0 only when the flag is clear. A failing fcntl returns -1, which has that bit
    // set, so it would fail the check as well.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_STREQ(Socket(id)->ip, "127.0.0.1");
    EXPECT_EQ(Socket(id)->port, recorder.Port());
    EXPECT_EQ(recorder.NextLine(), "open");
    // Nothing is posted for blocking connects.
    Frame();
    EXPECT_TRUE(events_.empty());
}

// One row of the handshake table. The expected lines are searched for as parts of the console
// text, so other output may stand between them.
struct HandshakeCase {
    const char* mode;
    int timeoutMs;                       // g_NetworkTimeout for the case
    int result;                          // of network_connect
    std::vector<std::string> lines;      // console lines expected, in order
    std::vector<std::string> forbidden;  // console texts that must not appear
};

TEST_F(SocketConnect, BlockingHandshake) {
    // In the wrong-answer row the expected message shows the second signature as SIG1 and the
    // first as SIG2, so that peer sends the two exchanged. They are cast to int because the
    // console prints them signed. Only the silent row has a short time-out; the others keep the
    // default, so a failure there must come from what the peer did.
    const HandshakeCase cases[] = {
        {"ok",
         kNetworkDefaultTimeoutMs,
         0,
         {"Starting TKV handshake for socket(0) at t=", "Socket(0): Handshake step 1 completed.\n",
          "ProcessTKVHandshakeData2 returning true 0\n", "Socket(0): Handshake completed.\n",
          "): Synchronous connection completed\n"},
         {"failed"}},
        {"wrong-greeting",
         kNetworkDefaultTimeoutMs,
         -1,
         {"Starting TKV handshake", "Socket(0): Handshake step 1 failed (format mismatch).\n"},
         {"completed"}},
        {"wrong-answer",
         kNetworkDefaultTimeoutMs,
         -1,
         {"Socket(0): Handshake step 1 completed.\n",
          "ProcessTKVHandshakeData2 failed SIG1 " + std::to_string(static_cast<int>(kHandshakeAnswerSig2)) +
              " SIG2 " + std::to_string(static_cast<int>(kHandshakeAnswerSig1)) + " Size 12\n",
          "Socket(0): Handshake step 2 failed (format mismatch).\n"},
         {"Handshake completed"}},
        {"silent", 300, -1, {"Socket(0): Handshake step 1 timed out (start="}, {"format mismatch"}},
        // A peer that goes fails the step at once, not at the time-out of 50 s.
        {"close-at-once",
         kNetworkDefaultTimeoutMs,
         -1,
         {"Socket(0): Handshake step 1 failed (format mismatch).\n"},
         {"timed out"}},
        {"close-halfway",
         kNetworkDefaultTimeoutMs,
         -1,
         {"Socket(0): Handshake step 1 completed.\n",
          "Socket(0): Handshake step 2 failed (format mismatch).\n"},
         {"timed out"}},
    };
    // Every row gets its own peer process and a fresh socket, which is destroyed at the end of the
    // pass.
    for (const HandshakeCase& c : cases) {
        SocketPeer peer("handshake_peer.py", HandshakePeerArgs(c.mode));
        ASSERT_TRUE(peer.Running()) << peer.Error();
        const int id = NewSocket();
        // The expected texts contain "Socket(0)", so the id must be 0. That holds only while each
        // pass frees its slot before the next one starts.
        ASSERT_EQ(id, 0);
        g_NetworkTimeout = c.timeoutMs;
        ResetConsole();
        EXPECT_EQ(Num("network_connect", {N(id), S("127.0.0.1"), N(peer.Port())}), c.result) << c.mode;
        const std::string console = Console();
        // Search position for the ordered check. A line of 20 characters found at 10 moves it to
        // 30, so the next line must come after it. A missing line leaves it where it was, and the
        // remaining lines are still checked.
        size_t at = 0;
        for (const std::string& line : c.lines) {
            const size_t found = console.find(line, at);
            EXPECT_NE(found, std::string::npos) << c.mode << ": '" << line << "' in order in\n" << console;
            if (found != std::string::npos) at = found + line.size();
        }
        // Forbidden texts are searched in the whole console, wherever they stand. This is why the
        // wrong-answer row forbids "Handshake completed" and not just "completed", which its own
        // step 1 line contains.
        for (const std::string& text : c.forbidden)
            EXPECT_EQ(console.find(text), std::string::npos) << c.mode << ": " << console;
        if (c.result == 0) {
            // The peer reports the bytes it received, so this checks the reply as it went over the
            // wire and not only the client's own success message.
            EXPECT_EQ(peer.LineStarting("reply "), "reply " + HandshakeReplyHex());
        } else {
            EXPECT_EQ(Socket(id)->descriptor, -1) << c.mode;
        }
        Call("network_destroy", {N(id)});
    }
}

// The peer is told to send five extra bytes after its answer. A handshake that read as much as was
// available would swallow them, and the application would lose the start of its data.
TEST_F(SocketConnect, HandshakeReadsNoMoreThanItsMessages) {
    SocketPeer peer("handshake_peer.py", HandshakePeerArgs("ok", "0102030405"));
    ASSERT_TRUE(peer.Running()) << peer.Error();
    const int id = NewSocket();
    ASSERT_EQ(Num("network_connect", {N(id), S("127.0.0.1"), N(peer.Port())}), 0) << Console();
    // The five bytes behind the answer stay for the receive path.
    ASSERT_TRUE(tessel_test::WaitUntil([&] { return Socket(id)->BytesAvailable() >= 5; }));
    // Larger than the five bytes expected, so a count of exactly 5 shows that nothing is missing
    // and that no leftover of the handshake comes with them.
    uint8_t after[8];
    EXPECT_EQ(Socket(id)->Recv(after, sizeof after, 0), 5);
    EXPECT_EQ(std::vector<uint8_t>(after, after + 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

// The peer speaks the handshake, but a raw connect must not take part. The available byte count
// must reach the full greeting size, which it could not if the connect had consumed any of it.
TEST_F(SocketConnect, RawConnectsExchangeNothing) {
    SocketPeer peer("handshake_peer.py", HandshakePeerArgs("ok"));
    ASSERT_TRUE(peer.Running()) << peer.Error();
    const int id = NewSocket();
    ResetConsole();
    ASSERT_EQ(Num("network_connect_raw", {N(id), S("127.0.0.1"), N(peer.Port())}), 0);
    EXPECT_EQ(Console().find("handshake"), std::string::npos) << Console();
    // The greeting waits unread.
    ASSERT_TRUE(
        tessel_test::WaitUntil([&] { return Socket(id)->BytesAvailable() == kHandshakeGreetingSize; }));
}

// One row for connects that return before they are finished. The name only labels failures; the
// peer text selects which helper process is started, or none.
struct AsyncCase {
    const char* name;
    const char* builtin;
    const char* peer;  // "recorder", "closed", "backlog" or a handshake peer mode
    int timeoutMs;
    bool globalAsync;  // the blocking built-in with g_network_async_connect on
    bool succeeded;
    const char* console;  // a console text expected
};

// Whichever built-in starts the connect, and whether it succeeds, is refused or times out, exactly
// one event must follow, with the same set of fields.
TEST_F(SocketConnect, ConnectsFinishedFrameByFramePostTheirOutcome) {
    const AsyncCase cases[] = {
        {"raw accepted", "network_connect_raw_async", "recorder", kNetworkDefaultTimeoutMs, false, true, ""},
        {"raw refused", "network_connect_raw_async", "closed", kNetworkDefaultTimeoutMs, false, false, ""},
        {"raw timed out", "network_connect_raw_async", "backlog", 300, false, false,
         "): Socket connection timed out (start="},
        {"handshake", "network_connect_async", "ok", kNetworkDefaultTimeoutMs, false, true,
         "Handshake completed.\n"},
        {"handshake refused answer", "network_connect_async", "wrong-answer", kNetworkDefaultTimeoutMs, false,
         false, "Handshake step 2 failed (format mismatch).\n"},
        {"handshake silent", "network_connect_async", "silent", 300, false, false,
         "Handshake step 1 timed out"},
        {"global raw", "network_connect_raw", "recorder", kNetworkDefaultTimeoutMs, true, true,
         "ConnectWrap with g_network_async_connect setting handshake state to 0 0\n"},
        {"global handshake", "network_connect", "ok", kNetworkDefaultTimeoutMs, true, true,
         "ConnectWrap with g_network_async_connect setting handshake state to 1 0\n"},
        {"global refused", "network_connect", "closed", kNetworkDefaultTimeoutMs, true, false, ""},
    };
    for (const AsyncCase& c : cases) {
        // Held as a std::string so that the comparisons below compare the text and not pointers.
        const std::string kind = c.peer;
        // Stays null for "closed", where the port comes from ClosedPort() and nothing listens on
        // it.
        std::unique_ptr<SocketPeer> peer;
        if (kind == "recorder")
            peer = std::make_unique<SocketPeer>("tcp_recorder.py");
        else if (kind == "backlog")
            peer = std::make_unique<SocketPeer>("backlog_listener.py");
        else if (kind != "closed")
            peer = std::make_unique<SocketPeer>("handshake_peer.py", HandshakePeerArgs(kind));
        // The message after the assertion is evaluated only when it fails, and it cannot fail with
        // a null peer, so peer->Error() is never called through null.
        ASSERT_TRUE(!peer || peer->Running()) << c.name << ": " << peer->Error();
        const int port = peer ? peer->Port() : tessel_test::ClosedPort();

        const int id = NewSocket();
        ASSERT_EQ(id, 0);
        // Both globals are set on every pass, so no row inherits the time-out or the async switch
        // of the one before.
        g_NetworkTimeout = c.timeoutMs;
        g_network_async_connect = c.globalAsync;
        events_.clear();
        ResetConsole();
        // The frame-by-frame built-ins return the socket's id once started. The blocking ones keep
        // their usual success value 0, even though with the switch on the connect is still under
        // way.
        EXPECT_EQ(Num(c.builtin, {N(id), S("127.0.0.1"), N(port)}), c.globalAsync ? 0 : id) << c.name;
        // Starting the connect must not post anything itself; the outcome comes only from the
        // frames run next.
        EXPECT_TRUE(events_.empty());
        ASSERT_TRUE(FramesUntilEvents(1)) << c.name << "\n" << Console();
        ASSERT_EQ(events_.size(), 1u) << c.name;
        const NetEvent& event = events_[0];
        EXPECT_EQ(event.kind, 68);
        // The whole maps are compared, so an additional or missing field fails as surely as a
        // wrong value. The port is that of the peer, not the local one.
        const std::map<std::string, double> expected = {
            {"type", 4}, {"socket", id}, {"id", id}, {"succeeded", c.succeeded ? 1 : 0}, {"port", port}};
        EXPECT_EQ(event.numbers, expected) << c.name;
        EXPECT_EQ(event.texts, (std::map<std::string, std::string>{{"ip", "127.0.0.1"}})) << c.name;
        EXPECT_NE(Console().find(c.console), std::string::npos) << c.name << ": " << Console();
        // A descriptor must be present exactly when the event reported success.
        EXPECT_EQ(Socket(id)->descriptor >= 0, c.succeeded) << c.name;
        // Nothing more comes.
        Frame();
        EXPECT_EQ(events_.size(), 1u) << c.name;
        Call("network_destroy", {N(id)});
    }
}

TEST_F(SocketConnect, FreeingAConnectingSocketPostsNothing) {
    SocketPeer backlog("backlog_listener.py");
    ASSERT_TRUE(backlog.Running()) << backlog.Error();
    const int id = NewSocket();
    g_NetworkTimeout = 100;
    ASSERT_EQ(Num("network_connect_raw_async", {N(id), S("127.0.0.1"), N(backlog.Port())}), id);
    // Gives the pending connect one frame of processing before its socket is destroyed, so the
    // destroy meets a connect already under way.
    Frame();
    // The frames that follow run for 400 ms against a time-out of 100 ms. If the freed connect
    // were still tracked, its time-out would be noticed there and posted.
    Call("network_destroy", {N(id)});
    // Well past the time-out.
    EXPECT_FALSE(tessel_test::WaitUntil(
        [&] {
            Frame();
            return !events_.empty();
        },
        std::chrono::milliseconds(400)));
}

// The process holds many descriptors (X, GL, AL, files): a socket numbered past 1024 must connect,
// connect without waiting and time out like any other.
TEST_F(SocketConnect, DescriptorsAbove1024) {
    // The peers are started before the low descriptors are taken up, so only the sockets created
    // afterwards get high numbers.
    SocketPeer recorder("tcp_recorder.py");
    SocketPeer backlog("backlog_listener.py");
    ASSERT_TRUE(recorder.Running()) << recorder.Error();
    ASSERT_TRUE(backlog.Running()) << backlog.Error();
    // The system hands out the lowest free descriptor, so the low ones must stay occupied for the
    // whole test, which is why this object lives until its end. A select set holds descriptors
    // only up to 1023, and marking a higher one writes outside it.
    HighDescriptors high(1100, 1200);
    if (!high.Held()) GTEST_SKIP() << "the descriptor limit is below 1200";

    const int blocking = NewSocket();
    ASSERT_EQ(Num("network_connect_raw", {N(blocking), S("127.0.0.1"), N(recorder.Port())}), 0) << Console();
    // Proves that the case was really exercised: a connect on a low descriptor would succeed
    // without testing anything here.
    EXPECT_GE(Socket(blocking)->descriptor, 1100);

    const int waiting = NewSocket();
    ASSERT_EQ(Num("network_connect_raw_async", {N(waiting), S("127.0.0.1"), N(recorder.Port())}), waiting);
    ASSERT_TRUE(FramesUntilEvents(1));
    EXPECT_EQ(events_[0].numbers.at("succeeded"), 1);
    EXPECT_GE(Socket(waiting)->descriptor, 1100);

    // Set only after the two connects that must succeed. It applies to both the blocking and the
    // frame-by-frame time-out below.
    g_NetworkTimeout = 200;
    const int late = NewSocket();
    ResetConsole();
    EXPECT_EQ(Num("network_connect_raw", {N(late), S("127.0.0.1"), N(backlog.Port())}), -5);
    EXPECT_EQ(Console(), "Socket timeout connecting\nSocket ConnectWrap failed error:-5\n");
    // Drops the success event of the earlier connect. Otherwise the wait for one event would end
    // at once, and events_[0] would still be that old one.
    events_.clear();
    // Reuses the id that has just timed out, so this also checks that a blocking time-out leaves
    // the socket fit for a new attempt.
    ASSERT_EQ(Num("network_connect_raw_async", {N(late), S("127.0.0.1"), N(backlog.Port())}), late);
    ASSERT_TRUE(FramesUntilEvents(1));
    EXPECT_EQ(events_[0].numbers.at("succeeded"), 0);
}

}  // namespace
}  // namespace net_test
