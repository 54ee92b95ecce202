// Reliable UDP against a peer with a seal of its own (tests/net/peers/rely_peer.py) and between two
// reliable sockets of the runtime, on a stepped clock: sealing and sequencing, what is received and
// delivered, resends and giving up, batched acknowledgements that are never acknowledged in turn,
// the peer list's limits, and freeing a socket. Then the push-notification stubs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/builtin_table.h"
#include "core/crc32.h"
#include "core/little_endian.h"
#include "core/timing.h"
#include "net/hb_socket.h"
#include "net/push.h"
#include "net/reliable_udp.h"
#include "net/socket_table.h"
#include "socket_fixture.h"

namespace net_test {
namespace {

int64_t g_clock = 0;
int64_t SteppedClock() {
    return g_clock;
}

constexpr int64_t kSecond = 1000000;

// What the peer printed for one datagram it received.
struct Received {
    int sourcePort = -1;
    int type = -1;
    int64_t sequence = -1;
    bool sealed = false;
    std::string body;  // hex, or "ack 1,2" for an acknowledgement
};

Received Parse(const std::string& line) {
    Received r;
    std::istringstream in(line);
    std::string rx, ok;
    in >> rx >> r.sourcePort >> r.type >> r.sequence >> ok;
    r.sealed = ok == "ok";
    std::getline(in >> std::ws, r.body);
    return r;
}

class ReliableUdp : public SocketTest {
protected:
    void SetUp() override {
        SocketTest::SetUp();
        g_clock = 10 * kSecond;
        Rely_TimeHook = SteppedClock;
        control_ = socket(AF_INET, SOCK_DGRAM, 0);
    }
    void TearDown() override {
        close(control_);
        SocketTest::TearDown();
        Rely_TimeHook = Timing_Time;
        Rely_Reset();
    }

    // A UDP socket in reliable mode on a port the kernel picks.
    int ReliableSocket() {
        const int id = static_cast<int>(Num("network_create_socket_ext", {N(1), N(0)}));
        EXPECT_GE(id, 0);
        EXPECT_EQ(Num("network_set_config", {N(2), N(id)}), 0);
        return id;
    }
    static int LocalPort(int id) { return g_SocketSlots[id].socket->localPort; }

    // Tells the peer what to do and waits until it has; datagram lines printed before its answer
    // are kept for Next.
    void Command(SocketPeer& peer, const std::string& text) {
        const std::string datagram = "CMD " + text;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(peer.Port()));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(control_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        for (std::string line = peer.NextLine();; line = peer.NextLine()) {
            if (line == "done") return;
            if (line.empty()) {
                ADD_FAILURE() << "no answer to " << text;
                return;
            }
            backlog_.push_back(line);
        }
    }
    // The peer's next datagram line.
    Received Next(SocketPeer& peer) {
        if (backlog_.empty()) return Parse(peer.LineStarting("rx "));
        const std::string line = backlog_.front();
        backlog_.erase(backlog_.begin());
        return Parse(line);
    }

    double Send(int id, int port, const std::vector<uint8_t>& payload) {
        return Num("network_send_udp", {N(id), S("127.0.0.1"), N(port), N(NewBuffer(payload)),
                                        N(static_cast<double>(payload.size()))});
    }
    void Step(double seconds) {
        g_clock += static_cast<int64_t>(seconds * kSecond);
        Frame();
    }
    // Data events delivered so far, as hex.
    std::vector<std::string> Delivered() const {
        std::vector<std::string> out;
        for (const NetEvent& e : EventsOfType(kNetworkEventData)) out.push_back(Hex(e.buffer));
        return out;
    }

    int control_ = -1;
    std::vector<std::string> backlog_;
};

TEST_F(ReliableUdp, DataGoesOutSealedAndSequencedAndIsKeptUntilAcknowledged) {
    SocketPeer peer("rely_peer.py");
    ASSERT_TRUE(peer.Running()) << peer.Error();
    const int id = ReliableSocket();
    const std::vector<uint8_t> payload = Pattern(40);

    EXPECT_EQ(Send(id, peer.Port(), payload), 40) << "the payload bytes, without the header";
    Received first = Next(peer);
    EXPECT_EQ(first.sourcePort, LocalPort(id));
    EXPECT_EQ(first.type, 1);
    EXPECT_EQ(first.sequence, 1);
    EXPECT_TRUE(first.sealed) << "the peer's own CRC-32 agrees";
    EXPECT_EQ(first.body, Hex(payload));
    EXPECT_EQ(Send(id, peer.Port(), {7}), 1);
    EXPECT_EQ(Next(peer).sequence, 2) << "one counter";
    EXPECT_EQ(Rely_PendingCount(), 2);

    // Acknowledging one number removes that packet alone; a length that is no multiple of 4 uses
    // its whole numbers.
    Command(peer, "ack " + std::to_string(LocalPort(id)) + " 500 1");
    ASSERT_TRUE(FramesUntil([] { return Rely_PendingCount() == 1; }));
    Command(peer, "typed " + std::to_string(LocalPort(id)) + " 2 501 0200000009");
    ASSERT_TRUE(FramesUntil([] { return Rely_PendingCount() == 0; }));
    EXPECT_TRUE(Delivered().empty()) << "acknowledgements deliver nothing";

    // The raw send bypasses the mode; option 3 turns it off.
    EXPECT_EQ(
        Num("network_send_udp_raw", {N(id), S("127.0.0.1"), N(peer.Port()), N(NewBuffer(payload)), N(40)}),
        40);
    EXPECT_FALSE(Next(peer).sealed);
    EXPECT_EQ(Num("network_set_config", {N(3), N(id)}), 0);
    EXPECT_EQ(Send(id, peer.Port(), payload), 52) << "framed again";
    EXPECT_FALSE(Next(peer).sealed);
    EXPECT_EQ(Rely_PendingCount(), 0);

    // A size past the buffer is cut to its bytes.
    Num("network_set_config", {N(2), N(id)});
    EXPECT_EQ(
        Num("network_send_udp", {N(id), S("127.0.0.1"), N(peer.Port()), N(NewBuffer(payload)), N(1 << 20)}),
        40);
    EXPECT_EQ(Next(peer).body.size(), 80u);
}

TEST_F(ReliableUdp, ReceivedDatagramsAreCheckedAndDataIsDeliveredOnce) {
    SocketPeer peer("rely_peer.py");
    ASSERT_TRUE(peer.Running()) << peer.Error();
    const int id = ReliableSocket();
    const std::string to = std::to_string(LocalPort(id));
    const std::string from = "127.0.0.1:" + std::to_string(peer.Port());
    struct Case {
        std::string command;
        std::string delivered;  // "" for nothing
        std::string logged;     // "" for nothing
    };
    const Case cases[] = {
        {"data " + to + " 5 aabbcc", "aabbcc", ""},
        {"data " + to + " 5 aabbcc", "", "Already received packet 5 from " + from + "\n"},
        {"data " + to + " 6 ddee", "ddee", ""},
        {"unsequenced " + to + " 0102", "0102", ""},
        {"corrupt " + to + " 7 aabbcc", "",
         "RELY: crc on incoming packet from " + from + " does not match, discarding!\n"},
        {"typed " + to + " 9 8 aabb", "",
         "RELY: malformed packet from " + from + " (unknown type).  discarding!\n"},
        // Four bytes whose checksum of nothing would match, and sequenced packets without a number.
        {"short " + to + " ffffffff", "", "RELY: short packet from " + from + ", discarding!\n"},
        {"short " + to + " ffffffff01000000ff", "", "RELY: short packet from " + from + ", discarding!\n"},
        {"short " + to + " ffffffff02000000", "", "RELY: short packet from " + from + ", discarding!\n"},
        // A raw datagram fails the seal.
        {"short " + to + " 0102030405060708090a0b0c", "",
         "RELY: crc on incoming packet from " + from + " does not match, discarding!\n"},
    };
    size_t delivered = 0;
    for (const Case& c : cases) {
        ResetConsole();
        Command(peer, c.command);
        if (!c.delivered.empty()) {
            ASSERT_TRUE(FramesUntilEvents(delivered + 1)) << c.command;
            EXPECT_EQ(Delivered()[delivered++], c.delivered) << c.command;
        } else {
            ASSERT_TRUE(FramesUntil([&] {
                return Console().find("RELY") != std::string::npos ||
                       Console().find("Already") != std::string::npos;
            })) << c.command;
            EXPECT_EQ(Console(), c.logged) << c.command;
        }
    }
    Frame();
    EXPECT_EQ(Delivered().size(), delivered);
    EXPECT_EQ(Rely_PeerCount(), 1) << "one peer for the data packets";
}

TEST_F(ReliableUdp, AnUnansweredPacketIsResentOncePerResendTimeThenGivenUp) {
    SocketPeer peer("rely_peer.py");
    ASSERT_TRUE(peer.Running()) << peer.Error();
    const int id = ReliableSocket();
    for (uint8_t i = 0; i < 5; ++i) Send(id, peer.Port(), {i});
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(Next(peer).sequence, i);

    Step(3.0);
    Step(0);
    Send(id, peer.Port(), {9});  // number 6: the marker that nothing was resent before it
    EXPECT_EQ(Next(peer).sequence, 6) << "nothing before more than 3 s";
    // Five packets due: one a frame, oldest first.
    for (int i = 1; i <= 5; ++i) {
        Step(0.001);
        const Received again = Next(peer);
        EXPECT_EQ(again.sequence, i);
        EXPECT_TRUE(again.sealed);
    }
    Command(peer, "ack " + std::to_string(LocalPort(id)) + " 900 2,3,4,5,6");
    ASSERT_TRUE(FramesUntil([] { return Rely_PendingCount() == 1; }));

    // Number 1 alone: every 3 s, ten resends in all, then given up.
    for (int resend = 2; resend <= 10; ++resend) {
        Step(2.9);
        Step(0.2);
        EXPECT_EQ(Next(peer).sequence, 1) << resend;
    }
    ResetConsole();
    Step(3.1);
    EXPECT_EQ(Console(), "RELY: giving up on packet 1 to 127.0.0.1:" + std::to_string(peer.Port()) + "\n");
    EXPECT_EQ(Rely_PendingCount(), 0);
}

TEST_F(ReliableUdp, AcknowledgementsGoOutAboutOnceASecondListingWhatCameSince) {
    SocketPeer peer("rely_peer.py");
    ASSERT_TRUE(peer.Running()) << peer.Error();
    const int id = ReliableSocket();
    const std::string to = std::to_string(LocalPort(id));
    std::vector<std::string> acks;
    for (int frame = 1; frame <= 200; ++frame) {
        Command(peer, "data " + to + " " + std::to_string(frame) + " 00");
        ASSERT_TRUE(FramesUntilEvents(static_cast<size_t>(frame)));
        g_clock += kSecond / 60;
    }
    Step(0);
    Command(peer, "drop 0");  // what the peer got before is now in the backlog
    while (!backlog_.empty()) {
        const Received r = Next(peer);
        EXPECT_EQ(r.type, 2);
        acks.push_back(r.body);
    }
    ASSERT_EQ(acks.size(), 3u) << "about one a second over 3.3 s";
    // Each lists the numbers since the one before, in order.
    int expected = 1;
    for (const std::string& ack : acks) {
        std::istringstream in(ack.substr(4));
        std::string n;
        int count = 0;
        while (std::getline(in, n, ',')) {
            EXPECT_EQ(std::stoi(n), expected++);
            ++count;
        }
        EXPECT_GE(count, 55);
        EXPECT_LE(count, 65);
    }
}

TEST_F(ReliableUdp, TwoReliableSocketsFallQuietAfterOneExchange) {
    const int a = ReliableSocket();
    const int b = ReliableSocket();
    EXPECT_EQ(Send(a, LocalPort(b), {1, 2}), 2);
    EXPECT_EQ(Send(b, LocalPort(a), {3}), 1);
    ASSERT_TRUE(FramesUntilEvents(2));
    EXPECT_EQ(Rely_PendingCount(), 2);
    EXPECT_EQ(Rely_PeerCount(), 2);
    Step(1.1);  // both acknowledge
    ASSERT_TRUE(FramesUntil([] { return Rely_PendingCount() == 0; }));

    const uint32_t sequence = g_RelySequence;
    for (int i = 0; i < 100; ++i) Step(0.1);
    EXPECT_EQ(g_RelySequence, sequence) << "no acknowledgement of an acknowledgement";
    EXPECT_EQ(Rely_PendingCount(), 0);
    EXPECT_EQ(EventsOfType(kNetworkEventData).size(), 2u);
}

TEST_F(ReliableUdp, ALostAcknowledgementIsRepairedByTheNextResend) {
    SocketPeer peer("rely_peer.py");
    ASSERT_TRUE(peer.Running()) << peer.Error();
    const int id = ReliableSocket();
    const std::string to = std::to_string(LocalPort(id));
    Command(peer, "drop 1");
    Command(peer, "data " + to + " 5 01");
    ASSERT_TRUE(FramesUntilEvents(1));
    Step(1.1);  // the acknowledgement of 5, lost
    Step(0);
    // The peer sends 5 again: not delivered, but acknowledged again.
    Command(peer, "data " + to + " 5 01");
    ASSERT_TRUE(
        FramesUntil([&] { return Console().find("Already received packet 5") != std::string::npos; }));
    Step(1.1);
    const Received ack = Next(peer);
    EXPECT_EQ(ack.type, 2);
    EXPECT_EQ(ack.body, "ack 5");
    EXPECT_EQ(Delivered().size(), 1u);
}

TEST_F(ReliableUdp, FreeingASocketDropsItsPendingPacketsAndPeers) {
    SocketPeer peer("rely_peer.py");
    ASSERT_TRUE(peer.Running()) << peer.Error();
    const int id = ReliableSocket();
    const int other = ReliableSocket();
    Send(id, peer.Port(), {1});
    Send(other, peer.Port(), {2});
    Command(peer, "data " + std::to_string(LocalPort(id)) + " 1 01");
    ASSERT_TRUE(FramesUntilEvents(1));
    EXPECT_EQ(Rely_PendingCount(), 2);
    EXPECT_EQ(Rely_PeerCount(), 1);
    Call("network_destroy", {N(id)});
    EXPECT_EQ(Rely_PendingCount(), 1) << "the other socket's packet stays";
    EXPECT_EQ(Rely_PeerCount(), 0);
}

// The peer list and the counter, through the module's entry points with made-up senders.
TEST_F(ReliableUdp, PeersAreCappedAndQuietOnesGo) {
    auto data = [](uint32_t sequence) {
        std::vector<uint8_t> packet(13, 0);
        packet[4] = 1;
        LE_WriteU32(packet.data() + 8, sequence);
        LE_WriteU32(packet.data(), CRC32_Buffer(packet.data() + 4, 9));
        return packet;
    };
    const std::vector<uint8_t> packet = data(1);
    for (int i = 0; i < kRelyMaxPeers; ++i) {
        const std::string host = "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256);
        EXPECT_EQ(Rely_Receive(0, packet.data(), 13, host.c_str(), 9), 12);
    }
    ResetConsole();
    EXPECT_EQ(Rely_Receive(0, packet.data(), 13, "10.9.9.9", 9), -1);
    EXPECT_EQ(Console(), "RELY: too many peers, discarding packet from 10.9.9.9:9\n");
    // Each has a number waiting; once acknowledged (to no socket) and quiet for 60 s they go.
    g_clock += 2 * kSecond;
    Rely_Update();
    EXPECT_EQ(Rely_PeerCount(), kRelyMaxPeers);
    g_clock += 59 * kSecond;
    Rely_Update();
    EXPECT_EQ(Rely_PeerCount(), 0);

    // The counter skips 0, the ring's empty mark.
    g_RelySequence = 0xFFFFFFFF;
    const int id = ReliableSocket();
    Send(id, LocalPort(id), {1});
    Send(id, LocalPort(id), {2});
    EXPECT_EQ(g_RelySequence, 2u);
}

TEST_F(ReliableUdp, ConfigTakesTheTwoTimersUpToTheirLimits) {
    struct Case {
        const char* key;
        const char* value;
        bool taken;
    };
    const Case cases[] = {
        {"resend_time", "30", true},    {"RESEND_TIME", "1.5", true},   {"resend_time", "30.5", false},
        {"ack_send_time", "10", true},  {"Ack_Send_Time", "0.5", true}, {"ack_send_time", "11", false},
        {"resend_time", "soon", false}, {"other", "1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Rely_SetConfig(c.key, c.value), c.taken) << c.key << " " << c.value;

    // resend_time is now 1.5 s.
    SocketPeer peer("rely_peer.py");
    ASSERT_TRUE(peer.Running()) << peer.Error();
    const int id = ReliableSocket();
    Send(id, peer.Port(), {1});
    ASSERT_EQ(Next(peer).sequence, 1);
    Step(1.6);
    EXPECT_EQ(Next(peer).sequence, 1);
}

TEST_F(ReliableUdp, PushBuiltinsAreThisPlatformsStubs) {
    ResetConsole();
    InitPushFunctions();
    EXPECT_EQ(Console(), "InitPushFunctions...");
    ResetConsole();
    EXPECT_EQ(Num("push_local_notification", {N(1), S("title"), S("text"), N(4)}), 0);
    EXPECT_EQ(Console(), "Push notification functionality not supported on this platform\n");
    struct Case {
        const char* name;
        int count;
    };
    for (const Case& c :
         {Case{"push_get_first_local_notification", 1}, Case{"push_get_next_local_notification", 1},
          Case{"push_cancel_local_notification", 1}, Case{"push_get_application_badge_number", 0},
          Case{"push_set_application_badge_number", 1}}) {
        int32_t builtin = -1;
        ASSERT_TRUE(Builtin_FindId(c.name, &builtin)) << c.name;
        EXPECT_EQ(g_BuiltinTable.entries[builtin].argumentCount, c.count) << c.name;
        EXPECT_EQ(Num(c.name, std::vector<RValue>(static_cast<size_t>(c.count), N(2))), -1) << c.name;
    }

    // The queue nobody here fills: newest first, each with its own copy of the text.
    char text[] = "first";
    ResetConsole();
    Push_QueueEvent(1, 7, text);
    std::strcpy(text, "again");
    Push_QueueEvent(2, 8, nullptr);
    EXPECT_EQ(Console(), "Queue PushEvent: type=7\nQueue PushEvent: type=8\n");
    const PushEvent* head = Push_QueueHead();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->type, 8);
    ASSERT_NE(head->next, nullptr);
    EXPECT_STREQ(head->next->text, "first");
    Push_FreeQueue();
    EXPECT_EQ(Push_QueueHead(), nullptr);
    Push_Process();
}

}  // namespace
}  // namespace net_test
