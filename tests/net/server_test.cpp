// Servers and receiving, against clients on 127.0.0.1: raw and handshake TCP servers with their
// connect, data and disconnect events, cutting a stream into packets at every split point, the
// limits on what a peer may announce, datagrams, the debugger's connections, freeing, and
// descriptors above what a select set can hold.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/buffer.h"
#include "core/little_endian.h"
#include "core/runner_options.h"
#include "net/async_load.h"
#include "net/hb_server.h"
#include "net/hb_socket.h"
#include "net/hooks.h"
#include "net/net_handshake.h"
#include "net/socket_table.h"
#include "socket_fixture.h"
#include "support/waiting.h"

namespace net_test {
namespace {

// Four 32-bit words, little-endian on the wire. The third is the reply's own length, 4 * 4 = 16
// bytes, and the server refuses the reply when that word is anything else, as the "wrong size"
// case below shows.
std::vector<uint8_t> HandshakeReply() {
    return Words({kHandshakeReplySig1, kHandshakeReplySig2, 16, 0});
}

// The helpers read g_SocketSlots as well as the collected events, so a test can wait for a client
// that has posted nothing yet, such as one still in its handshake.
class Server : public SocketTest {
protected:
    // The id of the client the server accepted last, once it has: -1 when none came.
    int AcceptedId() {
        // Stays -1 when the wait gives up. The scan runs through the whole table and keeps the
        // highest matching id, so the answer is unambiguous while one accepted client exists, as
        // in the tests that call it.
        int found = -1;
        FramesUntil([&] {
            for (int id = 0; id < kMaxSockets; ++id)
                if (g_SocketSlots[id].acceptedClient) found = id;
            return found >= 0;
        });
        return found;
    }
    // Frames until the accepted socket has read everything the client sent.
    bool Drained(int client_id) {
        // A slot without a socket counts as drained, so a client that the server closes meanwhile
        // ends the wait instead of running it out.
        return FramesUntil([&] {
            hbSocket* socket = g_SocketSlots[client_id].socket;
            return !socket || socket->BytesAvailable() == 0;
        });
    }
    // Builds a new list from events_ on each call, so a wait condition that calls it sees what the
    // latest frame added.
    std::vector<NetEvent> DataEvents() const { return EventsOfType(3); }
};

// events_ is not cleared in this test, so the indexes follow the connection's life: 0 is the
// connect, 1 and 2 the two small packets, 3 the large one and 4 the disconnect.
TEST_F(Server, RawServerReportsConnectDataAndDisconnect) {
    const int server = NewServer(0, true);
    RawClient client(ServerPort(server));
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(FramesUntilEvents(1));
    const int id = static_cast<int>(events_[0].numbers.at("socket"));
    // Comparing whole maps makes a missing or an extra number fail too. In a connect event "id" is
    // the server and "socket" the new client; "port" is the server's and "other_port" the client's
    // end.
    const std::map<std::string, double> connected = {{"type", 1},
                                                     {"id", server},
                                                     {"socket", id},
                                                     {"port", ServerPort(server)},
                                                     {"other_port", client.LocalPort()}};
    EXPECT_EQ(events_[0].numbers, connected);
    EXPECT_EQ(events_[0].texts.at("ip"), "127.0.0.1");
    EXPECT_TRUE(g_SocketSlots[id].acceptedClient);
    EXPECT_EQ(g_SocketSlots[id].socket->receiveSize, 4096);
    EXPECT_NE(Console().find("Client(" + std::to_string(id) + ") Connected: 127.0.0.1\n"), std::string::npos);

    // Two framed packets in one write: two events, in order, under the client's own id.
    client.Send(Join({Framed(Bytes("first")), Framed(Pattern(300))}));
    ASSERT_TRUE(FramesUntilEvents(3));
    ASSERT_EQ(DataEvents().size(), 2u);
    EXPECT_EQ(DataEvents()[0].buffer, Bytes("first"));
    EXPECT_EQ(DataEvents()[1].buffer, Pattern(300));
    // A data event has no "socket": the client is in "id", while "port" is still the server's
    // port. The buffer's number cannot be known beforehand, so it is taken from the event itself
    // and its content is checked separately.
    const std::map<std::string, double> data = {{"type", 3},
                                                {"id", id},
                                                {"buffer", DataEvents()[1].numbers.at("buffer")},
                                                {"size", 300},
                                                {"port", ServerPort(server)}};
    EXPECT_EQ(DataEvents()[1].numbers, data);
    EXPECT_EQ(DataEvents()[1].texts.at("ip"), "127.0.0.1");

    // More than the 4096-byte area holds arrives whole.
    client.Send(Framed(Pattern(20000)));
    // 20000 bytes and the 12-byte header make 20012, nearly five times the 4096-byte receive size,
    // so the packet has to be put together from several reads.
    ASSERT_TRUE(FramesUntilEvents(4));
    EXPECT_EQ(events_[3].buffer, Pattern(20000));

    client.Close();
    ASSERT_TRUE(FramesUntilEvents(5));
    // The disconnect event repeats the numbers of the connect event with only the type changed, so
    // a game can match the two.
    std::map<std::string, double> gone = connected;
    gone["type"] = 2;
    EXPECT_EQ(events_[4].numbers, gone);
    EXPECT_NE(Console().find("Client(" + std::to_string(id) + ") Disconnected: 127.0.0.1\n"),
              std::string::npos);
    // The peer's close alone frees the slot and lowers the server's count; no network_destroy is
    // needed.
    EXPECT_FALSE(g_SocketSlots[id].inUse);
    EXPECT_EQ(g_SocketSlots[server].server->clientCount, 0);
}

// The stream is 17 + 20 + 12 = 49 bytes, so the split runs from 1 to 48 and both writes always
// hold something. One connection carries every round: bytes left over from one split would spoil
// the next.
TEST_F(Server, CutsAStreamOfThreePacketsAtEverySplitPoint) {
    // A framed packet, a debugger packet of 20 bytes and an empty framed packet.
    const std::vector<uint8_t> framed = Framed(Bytes("hello"));
    // The third word means different things in the two headers. Here it is the total, 12 + 8 = 20;
    // in a framed packet it is the payload alone, 5 for "hello". The debugger packet is also
    // delivered with its header, where a framed one loses it.
    const std::vector<uint8_t> debug = Join({Words({0xBE11C0DEu, 44, 20}), Bytes("debugger")});
    const std::vector<uint8_t> empty = Framed({});
    const std::vector<uint8_t> stream = Join({framed, debug, empty});
    const size_t ends[] = {framed.size(), framed.size() + debug.size(), stream.size()};
    const std::vector<std::vector<uint8_t>> payloads = {Bytes("hello"), debug, {}};

    const int server = NewServer(0, true);
    RawClient client(ServerPort(server));
    const int id = AcceptedId();
    ASSERT_GE(id, 0);
    for (size_t split = 1; split < stream.size(); ++split) {
        // Also drops the connect event in the first round, and the previous round's three packets
        // in the later ones, so the counts below belong to this split.
        events_.clear();
        client.Send(std::vector<uint8_t>(stream.begin(), stream.begin() + split));
        ASSERT_TRUE(Drained(id));
        // One more frame after the socket is empty, so that a packet delivered too early or a late
        // event is seen by the count below.
        Frame();
        size_t whole = 0;
        // Adds 1 for each packet that ends at or before the split. With ends at 17, 37 and 49, a
        // split at 36 gives 1, at 37 gives 2 and at 48 still 2; the incomplete rest must be held
        // back.
        for (size_t end : ends) whole += end <= split;
        ASSERT_EQ(DataEvents().size(), whole) << "split at " << split;
        client.Send(std::vector<uint8_t>(stream.begin() + split, stream.end()));
        // Waits for at least three, and the exact count is asserted afterwards, so a surplus
        // packet shows up as a wrong count and not as a timeout.
        ASSERT_TRUE(FramesUntil([&] { return DataEvents().size() >= 3; })) << split;
        const std::vector<NetEvent> got = DataEvents();
        ASSERT_EQ(got.size(), 3u) << split;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(got[i].buffer, payloads[i]) << "split " << split << " packet " << i;
    }
}

// Bytes that cannot be the start of a header go out at once and unchanged, even when they are
// fewer than 12. That differs from the split test, where a single first byte of a real tag is held
// until the rest comes.
TEST_F(Server, BytesWithoutAHeaderArriveAsOneRawPacket) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"text", Bytes("no header here, just bytes")},
        {"short and no header prefix", Bytes("abcde")},
        // A framed tag with another header size is no header.
        {"wrong header size", Join({Words({0xDEADC0DEu, 16, 4}), Bytes("abcd")})},
        // A debugger total below 12 is no header: a zero length cannot stall the cutter.
        {"debugger total 0", Join({Words({0xBE11C0DEu, 44, 0}), Bytes("wxyz")})},
        {"debugger total 11", Join({Words({0xBE11C0DEu, 44, 11}), Bytes("wxyz")})},
    };
    const int server = NewServer(0, true);
    RawClient client(ServerPort(server));
    const int id = AcceptedId();
    ASSERT_GE(id, 0);
    for (const Case& c : cases) {
        events_.clear();
        client.Send(c.bytes);
        ASSERT_TRUE(FramesUntil([&] { return !DataEvents().empty(); })) << c.name;
        // A second event for leftover bytes would turn up in this frame and fail the count of one.
        Frame();
        ASSERT_EQ(DataEvents().size(), 1u) << c.name;
        EXPECT_EQ(DataEvents()[0].buffer, c.bytes) << c.name;
    }
}

TEST_F(Server, NetworkDebugDumpsEveryDeliveredPacket) {
    const int server = NewServer(0, true);
    RawClient client(ServerPort(server));
    ASSERT_GE(AcceptedId(), 0);
    RunnerOptions.networkDebug = true;
    ResetConsole();
    client.Send(Framed({'h', 'i'}));
    ASSERT_TRUE(FramesUntil([&] { return !DataEvents().empty(); }));
    // The dump shows the 14 bytes as they came off the wire, header included, although the event
    // carries just the payload: the tag in little-endian order, 0c for the 12-byte header, 02 for
    // the length, then "hi".
    EXPECT_NE(
        Console().find(
            "RCV : 00000000 ::  de c0 ad de 0c 00 00 00 02 00 00 00 68 69\t . . . . . . . . . . . . h i\n"),
        std::string::npos)
        << Console();
}

// Lengths are the peer's word: one that announces more than the limit is closed, and the buffers
// never grow to what it announced.
TEST_F(Server, APeerAnnouncingMoreThanTheLimitIsDroppedAndTheServerGoesOn) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* announced;
    };
    // The message names the header plus the announced length. 12 + 4294967295 = 4294967307 does
    // not fit in 32 bits, so the sum must be made in a wider type. 12 + 16777205 = 16777217 is one
    // byte over 16 MiB. The debugger's word is already a total, and 2147483648 would be negative
    // as a signed 32-bit number.
    const Case cases[] = {
        {"4 GiB framed", Words({0xDEADC0DEu, 12, 0xFFFFFFFFu}), "4294967307"},
        {"just over the limit", Words({0xDEADC0DEu, 12, 16 * 1024 * 1024 - 11}), "16777217"},
        {"debugger total", Words({0xBE11C0DEu, 44, 0x80000000u}), "2147483648"},
    };
    // One server serves every case, so each later client that gets in proves that the drop before
    // it did no harm to the listener.
    const int server = NewServer(0, true);
    for (const Case& c : cases) {
        // Without this the disconnect event of the previous case would satisfy the wait below at
        // once.
        events_.clear();
        RawClient client(ServerPort(server));
        const int id = AcceptedId();
        ASSERT_GE(id, 0) << c.name;
        ResetConsole();
        // 1000 bytes are far short of what was announced, so the server has to decide from the
        // header, without waiting for the rest.
        client.Send(Join({c.bytes, Pattern(1000)}));
        ASSERT_TRUE(FramesUntil([&] { return !EventsOfType(2).empty(); })) << c.name << ": " << Console();
        EXPECT_NE(Console().find("Socket(" + std::to_string(id) + "): packet of " + c.announced +
                                 " bytes exceeds the limit, closing.\n"),
                  std::string::npos)
            << c.name << ": " << Console();
        EXPECT_TRUE(DataEvents().empty()) << c.name;
        EXPECT_TRUE(client.ClosedByServer()) << c.name;
        EXPECT_FALSE(g_SocketSlots[id].acceptedClient) << c.name;
    }
    // A packet of exactly the limit passes.
    events_.clear();
    // The limit counts the header: 12 + 100 = 112 bytes just fits.
    Network_SetMaxPacketSize(112);
    RawClient client(ServerPort(server));
    ASSERT_GE(AcceptedId(), 0);
    client.Send(Framed(Pattern(100)));
    ASSERT_TRUE(FramesUntil([&] { return !DataEvents().empty(); }));
    EXPECT_EQ(DataEvents()[0].buffer, Pattern(100));
}

TEST_F(Server, MaximumClientsRefusesWithTheGoodbyeUntilAPlaceIsFree) {
    const int server = NewServer(0, true, 1);
    RawClient first(ServerPort(server));
    ASSERT_TRUE(FramesUntilEvents(1));
    RawClient second(ServerPort(server));
    // Asks for 16 bytes although the goodbye has 6, so anything sent after it would show up in the
    // comparison.
    EXPECT_EQ(second.Read(16), std::vector<uint8_t>(kHandshakeGoodbye, kHandshakeGoodbye + 6));
    EXPECT_TRUE(second.ClosedByServer());
    EXPECT_NE(Console().find("Client Refused: 127.0.0.1\n"), std::string::npos) << Console();
    // Still the first client's connect event alone: a refused client is not reported to the game.
    EXPECT_EQ(events_.size(), 1u);

    first.Close();
    // The place is free once the disconnect event is out. Connecting the third client before that
    // could get it refused like the second.
    ASSERT_TRUE(FramesUntilEvents(2));
    RawClient third(ServerPort(server));
    ASSERT_TRUE(FramesUntilEvents(3));
    EXPECT_EQ(events_[2].numbers.at("type"), 1);
    // The client's own port tells this connection from the first one, whose slot id may be the
    // same.
    EXPECT_EQ(events_[2].numbers.at("other_port"), third.LocalPort());
}

// The server is made first because it needs a slot itself. The loop then takes the remaining slots
// until the allocation fails, so the refusal comes from the table and not from the server's
// maximum.
TEST_F(Server, AFullSocketTableRefusesTheClient) {
    const int server = NewServer(0, true);
    while (SocketSlot_Alloc() >= 0) {
    }
    RawClient client(ServerPort(server));
    EXPECT_EQ(client.Read(6), std::vector<uint8_t>(kHandshakeGoodbye, kHandshakeGoodbye + 6));
    EXPECT_TRUE(client.ClosedByServer());
    // A client refused for want of an id must not stay counted, or it would use up one of the
    // server's places.
    EXPECT_EQ(g_SocketSlots[server].server->clientCount, 0);
    EXPECT_TRUE(events_.empty());
}

// The handshake server --------------------------------------------------------------------------

TEST_F(Server, OurOwnClientConnectsThroughTheHandshakeAndBothSidesReceive) {
    const int server = NewServer(0, false);
    const double client = Num("network_create_socket", {N(0)});
    // The blocking connect gives the server its passes while it waits.
    ASSERT_EQ(Num("network_connect", {N(client), S("127.0.0.1"), N(ServerPort(server))}), 0) << Console();
    ASSERT_TRUE(FramesUntilEvents(1));
    ASSERT_EQ(events_[0].numbers.at("type"), 1);
    // The server's end of the connection has an id of its own, so both ends live in the same slot
    // table and either can send.
    const int accepted = static_cast<int>(events_[0].numbers.at("socket"));

    const int32_t up = NewBuffer(Bytes("to the server"));
    // The result counts the 12-byte header: 12 + 13 = 25.
    ASSERT_EQ(Num("network_send_packet", {N(client), N(up), N(13)}), 25);
    const int32_t down = NewBuffer(Bytes("to the client"));
    ASSERT_EQ(Num("network_send_packet", {N(accepted), N(down), N(13)}), 25);
    ASSERT_TRUE(FramesUntil([&] { return DataEvents().size() >= 2; }));
    // The two directions may be delivered in either order, so the packets are looked up by
    // receiving id and not by position.
    std::map<double, std::vector<uint8_t>> by_id;
    for (const NetEvent& event : DataEvents()) by_id[event.numbers.at("id")] = event.buffer;
    EXPECT_EQ(by_id[accepted], Bytes("to the server"));
    EXPECT_EQ(by_id[client], Bytes("to the client"));

    // A client socket whose peer has gone posts nothing.
    Call("network_destroy", {N(accepted)});
    // Frames for the client's end to notice the close. The count below stays at one connect and
    // two data events.
    Frame();
    Frame();
    EXPECT_EQ(events_.size(), 3u);
    EXPECT_TRUE(EventsOfType(2).empty());
}

TEST_F(Server, HandshakeRepliesThatFailDropTheClientWithoutAnEvent) {
    struct Case {
        const char* name;
        std::vector<uint8_t> reply;
    };
    // The first case has the right two signatures in the wrong order; the second says 12 in the
    // length word though 16 bytes are sent. The short replies get the same login failure as the
    // wrong ones.
    const Case cases[] = {
        {"wrong signature", Words({kHandshakeReplySig2, kHandshakeReplySig1, 16, 0})},
        {"wrong size", Words({kHandshakeReplySig1, kHandshakeReplySig2, 12, 0})},
        // Fewer than the three words that are checked.
        {"eight bytes", Words({kHandshakeReplySig1, kHandshakeReplySig2})},
        {"one byte", {0x01}},
    };
    const int server = NewServer(0, false);
    for (const Case& c : cases) {
        RawClient client(ServerPort(server));
        // The server speaks first: the greeting arrives before the client has sent a byte, and
        // having read it shows that the client was accepted.
        EXPECT_EQ(client.Read(kHandshakeGreetingSize),
                  std::vector<uint8_t>(kHandshakeGreeting, kHandshakeGreeting + kHandshakeGreetingSize))
            << c.name;
        // Clears the previous case's failure message, which the wait below would otherwise find.
        ResetConsole();
        client.Send(c.reply);
        ASSERT_TRUE(FramesUntil([&] { return Console().find("ERROR: login failed\n") != std::string::npos; }))
            << c.name << ": " << Console();
        EXPECT_TRUE(client.ClosedByServer()) << c.name;
        EXPECT_EQ(g_SocketSlots[server].server->clientCount, 0) << c.name;
    }
    // A client that leaves while the server waits for its reply posts nothing either.
    {
        RawClient client(ServerPort(server));
        // Reading the greeting first matters: until the client has been accepted the count is 0
        // anyway, and the wait below would pass without testing anything.
        ASSERT_EQ(client.Read(kHandshakeGreetingSize).size(), static_cast<size_t>(kHandshakeGreetingSize));
    }
    ASSERT_TRUE(FramesUntil([&] { return g_SocketSlots[server].server->clientCount == 0; }));
    // Covers every client so far: one that did not finish the handshake posts neither a connect
    // nor a disconnect event.
    EXPECT_TRUE(events_.empty());
    // The right reply gets the answer and the connect event.
    RawClient client(ServerPort(server));
    // Takes the greeting off the stream, so that the next read starts at the server's answer.
    client.Read(kHandshakeGreetingSize);
    client.Send(HandshakeReply());
    // The answer is three words, and its last word is again its own length in bytes, 3 * 4 = 12.
    EXPECT_EQ(client.Read(12), Words({kHandshakeAnswerSig1, kHandshakeAnswerSig2, 12}));
    ASSERT_TRUE(FramesUntilEvents(1));
    EXPECT_EQ(events_[0].numbers.at("type"), 1);
    // Any accepted slot must be the one named in the event, so a slot left behind by a failed
    // client above would be caught here.
    for (int id = 0; id < kMaxSockets; ++id)
        if (g_SocketSlots[id].acceptedClient) {
            EXPECT_EQ(id, events_[0].numbers.at("socket"));
        }
}

TEST_F(Server, ClientsThatNeverFinishTheHandshakeAreDroppedInTime) {
    // Set before the client connects, so that this shorter wait applies to its handshake.
    g_NetworkTimeout = 200;
    const int server = NewServer(0, false);
    RawClient silent(ServerPort(server));
    // The client takes the greeting and then stays connected without answering, so the time limit
    // is the one thing that can end the handshake.
    silent.Read(kHandshakeGreetingSize);
    ASSERT_TRUE(
        FramesUntil([&] { return Console().find("handshake not completed in time") != std::string::npos; }));
    EXPECT_NE(Console().find("): handshake not completed in time, dropping client.\n"), std::string::npos);
    EXPECT_TRUE(silent.ClosedByServer());
    EXPECT_EQ(g_SocketSlots[server].server->clientCount, 0);
    for (int id = 0; id < kMaxSockets; ++id) EXPECT_FALSE(g_SocketSlots[id].acceptedClient);
    EXPECT_TRUE(events_.empty());
}

// Datagrams ---------------------------------------------------------------------------------------

class Datagrams : public SocketTest {
protected:
    // The sender is a plain socket outside the runtime. The port is left at 0 for the kernel to
    // choose, and getsockname reads back the number that the events must report.
    void SetUp() override {
        SocketTest::SetUp();
        sender_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(sender_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(sender_, reinterpret_cast<sockaddr*>(&address), &length);
        senderPort_ = ntohs(address.sin_port);
    }
    void TearDown() override {
        close(sender_);
        SocketTest::TearDown();
    }
    void SendTo(int port, const std::vector<uint8_t>& bytes) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port));
        sendto(sender_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // Sends the datagrams and checks they arrive, each with the sender's address, under `id`.
    void ExpectDelivered(int port, int id) {
        // The order counts, since the checks go by index. 40012 bytes still fit in one UDP
        // datagram. In the fourth case the header announces 500 bytes and 5 follow: on a stream
        // that would wait for more, but a datagram is complete, so its 17 bytes are delivered as
        // they are.
        const std::vector<std::vector<uint8_t>> sent = {
            Framed(Bytes("framed")),
            Bytes("raw bytes"),
            Framed(Pattern(40000)),
            // A header whose length is more than the datagram holds is not cut.
            Join({Words({0xDEADC0DEu, 12, 500}), Bytes("short")}),
            {}};
        for (const auto& datagram : sent) SendTo(port, datagram);
        // Four events for five datagrams, since the empty one gives none.
        ASSERT_TRUE(FramesUntil([&] { return events_.size() >= 4; }));
        Frame();
        const std::vector<std::vector<uint8_t>> expected = {Bytes("framed"), Bytes("raw bytes"),
                                                            Pattern(40000), sent[3]};
        ASSERT_GE(events_.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(events_[i].buffer, expected[i]) << i;
            EXPECT_EQ(events_[i].numbers.at("id"), id);
            // For a datagram "port" is the sender's, unlike a TCP data event, where it is the
            // server's.
            EXPECT_EQ(events_[i].numbers.at("port"), senderPort_);
            EXPECT_EQ(events_[i].texts.at("ip"), "127.0.0.1");
        }
        // The empty datagram is read and gives nothing, and nothing stays stuck behind it.
        SendTo(port, Bytes("after"));
        // The fifth event has to be this datagram; one posted for the empty datagram would take
        // its place.
        ASSERT_TRUE(FramesUntil([&] { return events_.size() >= 5; }));
        EXPECT_EQ(events_.back().buffer, Bytes("after"));
    }
    int sender_ = -1;
    int senderPort_ = 0;
};

TEST_F(Datagrams, ASocketDeliversEachDatagramWithItsSender) {
    const int id = static_cast<int>(Num("network_create_socket_ext", {N(1), N(0)}));
    ASSERT_GE(id, 0);
    ExpectDelivered(g_SocketSlots[id].socket->localPort, id);
}

TEST_F(Datagrams, AServerDeliversEachDatagramUnderItsOwnId) {
    const int server = NewServer(1, false);
    ExpectDelivered(ServerPort(server), server);
    // There is no connection to hold the sender, so the listening socket keeps the port of the
    // last datagram's sender.
    EXPECT_EQ(g_SocketSlots[server].server->listenSocket->otherPort, senderPort_);
}

TEST_F(Datagrams, OnePassReadsAtMost256) {
    const int id = static_cast<int>(Num("network_create_socket_ext", {N(1), N(0)}));
    // The kernel keeps about 256 small datagrams by default: room for all 300.
    const int room = 1 << 22;
    // SO_RCVBUFFORCE may go past the system's limit on receive buffers but needs a privilege, so
    // the test is skipped where the process does not have it.
    if (setsockopt(g_SocketSlots[id].socket->descriptor, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room) != 0)
        GTEST_SKIP() << "the receive buffer cannot be raised";
    // The byte wraps after 255, which does no harm: the test counts events and does not look at
    // their content.
    for (int i = 0; i < 300; ++i) SendTo(g_SocketSlots[id].socket->localPort, {static_cast<uint8_t>(i)});
    // This wait must not run a frame: a pass here would already take datagrams off the queue and
    // change the count of the next one.
    ASSERT_TRUE(tessel_test::WaitUntil([&] { return g_SocketSlots[id].socket->BytesAvailable() > 0; }));
    Frame();
    EXPECT_EQ(events_.size(), 256u);
    Frame();
    // The remaining 300 - 256 = 44 stayed queued in the kernel and come with the next pass.
    EXPECT_EQ(events_.size(), 300u);
}

// Listening, freeing, the debugger -------------------------------------------------------------------

TEST_F(Server, ListeningFailuresFreeTheId) {
    const int first = NewServer(0, true);
    ResetConsole();
    EXPECT_EQ(Num("network_create_server", {N(0), N(ServerPort(first)), N(4)}), -1);
    EXPECT_NE(Console().find("cannot bind port " + std::to_string(ServerPort(first))), std::string::npos)
        << Console();
    // The slot after the first server's is the one the failed server would have taken.
    EXPECT_FALSE(g_SocketSlots[first + 1].inUse);
    // The port asked for, exactly.
    const int port = ServerPort(first);
    // The port is saved above because the server's slot is gone after this call.
    Call("network_destroy", {N(first)});
    // Getting the same id back shows that the freed slot is used again, and that the port is
    // released as soon as the server is freed.
    EXPECT_EQ(Num("network_create_server", {N(0), N(port), N(4)}), first);
    EXPECT_EQ(ServerPort(first), port);
}

// A close asked for by the game is silent, unlike one by the peer, which posts a disconnect event.
TEST_F(Server, FreeingAServerOrAClientPostsNothing) {
    const int server = NewServer(0, true);
    RawClient a(ServerPort(server)), b(ServerPort(server));
    ASSERT_TRUE(FramesUntilEvents(2));
    // Clients are accepted in the order they connected, so the first event belongs to a and the
    // second to b.
    const int id_a = static_cast<int>(events_[0].numbers.at("socket"));
    const int id_b = static_cast<int>(events_[1].numbers.at("socket"));
    Call("network_destroy", {N(id_a)});
    EXPECT_EQ(g_SocketSlots[server].server->clientCount, 1);
    EXPECT_TRUE(a.ClosedByServer());
    Call("network_destroy", {N(server)});
    // Freeing the server also frees the clients it still has, and their slots with them.
    EXPECT_FALSE(g_SocketSlots[id_b].inUse);
    EXPECT_TRUE(b.ClosedByServer());
    Frame();
    EXPECT_EQ(events_.size(), 2u);
}

// The hooks below are lambdas without captures, so what they see has to go into statics. These
// outlive a test, which is why the lists are cleared first.
struct DebugRecord {
    static inline std::vector<std::vector<uint8_t>> packets;
    static inline std::vector<std::string> calls;
    static inline IBuffer* buffer = nullptr;
};

TEST_F(Server, DebuggerConnectionsTakeNoIdAndHandTheirPacketsToTheDebugger) {
    DebugRecord::packets.clear();
    DebugRecord::calls.clear();
    ProcessDebugPacket = [](hbSocket*, IBuffer* buffer, const uint8_t* data, int32_t length) {
        DebugRecord::buffer = buffer;
        // Copies the bytes during the call, so the record does not depend on what the connection's
        // buffer holds later.
        DebugRecord::packets.emplace_back(data, data + length);
    };
    Debug_SetConnected = [](bool on) { DebugRecord::calls.push_back(on ? "connected" : "not connected"); };
    Debug_ClientDisconnected = [] { DebugRecord::calls.push_back("disconnected"); };
    DebuggerDestroyIPSocket = [] { DebugRecord::calls.push_back("ping socket"); };
    // Puts empty hooks back even when an assertion leaves the test early. It is declared before
    // the server, so it is destroyed after it, and a hook called while the server shuts down still
    // finds the recording ones.
    struct Restore {
        ~Restore() {
            ProcessDebugPacket = [](hbSocket*, IBuffer*, const uint8_t*, int32_t) {};
            Debug_SetConnected = [](bool) {};
            Debug_ClientDisconnected = [] {};
            DebuggerDestroyIPSocket = [] {};
        }
    } restore;
    // Even with every other bind on the wildcard, the debugger's stays on the machine.
    setenv("TESSEL_NET_BIND_ADDRESS", "", 1);
    // Made directly and not through network_create_server, so it has no slot, and the test has to
    // run its passes itself.
    hbServer server(false);
    ASSERT_EQ(server.Listen(0, 0, 4, true), 0);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // Asks the kernel for the bound address instead of relying on what the server says about
    // itself.
    getsockname(server.listenSocket->descriptor, reinterpret_cast<sockaddr*>(&bound), &length);
    EXPECT_EQ(ntohl(bound.sin_addr.s_addr), INADDR_LOOPBACK);

    auto pass_until = [&](const std::function<bool()>& condition) {
        return tessel_test::WaitUntil([&] {
            server.Process();
            HandleAsyncEvents();
            return condition();
        });
    };
    // A RawClient runs this while it waits. The usual SocketTest::Frame would not serve this
    // server, and the greeting would not arrive.
    RawClient::pump = [&] {
        server.Process();
        HandleAsyncEvents();
    };
    // The pump refers to the local server, so it must be replaced before the server is destroyed.
    // Being declared after the server, this guard goes first.
    struct RestorePump {
        ~RestorePump() {
            RawClient::pump = [] { SocketTest::Frame(); };
        }
    } restore_pump;
    RawClient client(server.listenSocket->port);
    EXPECT_EQ(client.Read(kHandshakeGreetingSize).size(), static_cast<size_t>(kHandshakeGreetingSize));
    for (const SocketSlot& slot : g_SocketSlots) EXPECT_FALSE(slot.inUse);
    hbSocket* connection = nullptr;
    // The set holds the listening socket as well and may have empty places, so both are passed
    // over.
    for (hbSocket* socket : server.clients->sockets)
        if (socket && socket != server.listenSocket) connection = socket;
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->id, -1);
    ASSERT_NE(connection->debugBuffer, nullptr);
    EXPECT_EQ(connection->debugBuffer->size, 131072);

    client.Send(HandshakeReply());
    // The ping socket goes before the debugger is told that it is connected, and no connect event
    // reaches the game.
    ASSERT_TRUE(pass_until([] { return DebugRecord::calls.size() >= 2; }));
    EXPECT_EQ(DebugRecord::calls, (std::vector<std::string>{"ping socket", "connected"}));
    EXPECT_TRUE(events_.empty());

    const std::vector<uint8_t> debug_packet = Join({Words({0xBE11C0DEu, 44, 16}), Bytes("ping")});
    // Both packets in one write: the debugger's goes to the hook with its header, 12 + 4 = 16
    // bytes, and the framed one becomes an ordinary data event without it.
    client.Send(Join({debug_packet, Framed(Bytes("data"))}));
    ASSERT_TRUE(pass_until([&] { return !DebugRecord::packets.empty() && !events_.empty(); }));
    EXPECT_EQ(DebugRecord::packets, (std::vector<std::vector<uint8_t>>{debug_packet}));
    EXPECT_EQ(DebugRecord::buffer, connection->debugBuffer);
    EXPECT_EQ(events_[0].buffer, Bytes("data"));
    // The debugger's tag with another header word is the game's data, raw.
    const std::vector<uint8_t> other = Join({Words({0xBE11C0DEu, 45, 16}), Bytes("pong")});
    client.Send(other);
    ASSERT_TRUE(pass_until([&] { return events_.size() >= 2; }));
    // The count is still 1, so the tag alone is not enough: the second word has to be 44 for a
    // packet to reach the debugger.
    EXPECT_EQ(DebugRecord::packets.size(), 1u);
    EXPECT_EQ(events_[1].buffer, other);

    client.Close();
    // Two calls from connecting and two from the close.
    ASSERT_TRUE(pass_until([] { return DebugRecord::calls.size() >= 4; }));
    EXPECT_EQ(DebugRecord::calls[2], "disconnected");
    EXPECT_EQ(DebugRecord::calls[3], "not connected");
    EXPECT_EQ(server.clientCount, 0);
    EXPECT_EQ(EventsOfType(2).size(), 0u);
}

// The process holds many descriptors (X, GL, AL, files): a server and its clients numbered past
// 1024 must accept and receive like any other.
TEST_F(Server, DescriptorsAbove1100) {
    // Held for the whole test, so that descriptors opened meanwhile start at 1100. An fd_set on
    // Linux has room for 1024, so code that relied on select could not watch them.
    HighDescriptors high(1100, 1300);
    if (!high.Held()) GTEST_SKIP() << "the descriptor limit is below 1300";
    const int server = NewServer(0, false);
    // Checks the setup as much as the server: with a low descriptor the rest of the test would
    // prove nothing.
    EXPECT_GE(g_SocketSlots[server].server->listenSocket->descriptor, 1100);
    const double client = Num("network_create_socket", {N(0)});
    ASSERT_EQ(Num("network_connect", {N(client), S("127.0.0.1"), N(ServerPort(server))}), 0) << Console();
    ASSERT_TRUE(FramesUntilEvents(1));
    const int accepted = static_cast<int>(events_[0].numbers.at("socket"));
    EXPECT_GE(g_SocketSlots[accepted].socket->descriptor, 1100);
    const int32_t buffer = NewBuffer(Bytes("high"));
    // 12 bytes of header and 4 of payload.
    ASSERT_EQ(Num("network_send_packet", {N(client), N(buffer), N(4)}), 16);
    ASSERT_TRUE(FramesUntil([&] { return !DataEvents().empty(); }));
    EXPECT_EQ(DataEvents()[0].buffer, Bytes("high"));
}

}  // namespace
}  // namespace net_test
