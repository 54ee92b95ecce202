// WebSocket servers: the frame encoder and header parser, the HTTP upgrade with its failures, the
// frames clients send (byte-exact from a client of the test's own), and a real WebSocket client
// library, which refuses masked server frames and wrong accept values, talking to the server.
#include <string>
#include <vector>

#include "net/hb_server.h"
#include "net/hb_socket.h"
#include "net/net_handshake.h"
#include "net/socket_table.h"
#include "net/websocket_frame.h"
#include "socket_fixture.h"

namespace net_test {
namespace {

// Lets a failed comparison print HTTP text as text instead of a list of byte values.
std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A client's frame, masked with a fixed key unless asked otherwise.
std::vector<uint8_t> ClientFrame(int opcode, const std::vector<uint8_t>& payload, bool fin = true,
                                 bool masked = true) {
    // The top bit marks the last frame of a message and the low bits hold the opcode. A whole text
    // frame starts with 0x81, a first text fragment with 0x01 and a middle continuation with 0x00.
    std::vector<uint8_t> frame{static_cast<uint8_t>((fin ? 0x80 : 0) | opcode)};
    const uint8_t mask_bit = masked ? 0x80 : 0;
    const uint64_t n = payload.size();
    // Lengths up to 125 fit in the second byte. There 126 and 127 are not lengths but markers,
    // saying that 2 or 8 length bytes follow.
    if (n < 126) {
        frame.push_back(static_cast<uint8_t>(mask_bit | n));
    } else if (n < 65536) {
        // The length goes high byte first. A masked payload of 300 bytes gives 0xFE, 0x01, 0x2C.
        frame.insert(frame.end(), {static_cast<uint8_t>(mask_bit | 126), static_cast<uint8_t>(n >> 8),
                                   static_cast<uint8_t>(n)});
    } else {
        frame.push_back(static_cast<uint8_t>(mask_bit | 127));
        // Eight bytes, high byte first, so 70000 is written as 00 00 00 00 00 01 11 70.
        for (int b = 7; b >= 0; --b) frame.push_back(static_cast<uint8_t>(n >> (8 * b)));
    }
    const uint8_t key[4] = {0x37, 0xfa, 0x21, 0x3d};
    if (masked) frame.insert(frame.end(), key, key + 4);
    // The key index starts at 0 in each frame, so a fragment is masked independently of the
    // fragments before it. XOR with the same key restores the payload.
    for (size_t i = 0; i < n; ++i) frame.push_back(masked ? payload[i] ^ key[i % 4] : payload[i]);
    return frame;
}

// The example pair from the WebSocket standard, RFC 6455. The accept value depends on nothing but
// the key, so the server's whole answer can be compared with a constant.
constexpr char kSampleKey[] = "dGhlIHNhbXBsZSBub25jZQ==";
constexpr char kSampleAccept[] = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

// The headers are pasted in as they are, so each one must end with its own CRLF. The version
// header and the blank line that ends the request are added here, and a caller leaves a header out
// simply by not passing it.
std::string Request(const std::string& headers) {
    return "GET /chat HTTP/1.1\r\nHost: server.example.com\r\n" + headers +
           "Sec-WebSocket-Version: 13\r\n\r\n";
}

std::string SampleRequest(const std::string& connection = "Upgrade") {
    return Request("Upgrade: websocket\r\nConnection: " + connection +
                   "\r\nSec-WebSocket-Key: " + kSampleKey + "\r\n");
}

// The exact bytes expected from the server, including header order. The tests also use its size to
// read the answer and nothing behind it, so frames that follow stay unread for later checks.
std::string Response(const std::string& accept) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
           "Upgrade\r\nSec-WebSocket-Accept: " +
           accept + "\r\n\r\n";
}

// Encoding and parsing ----------------------------------------------------------------------------

TEST(WebSocketFrame, HeadersByLengthMaskedAndNot) {
    struct Case {
        int64_t length;
        int header;  // unmasked
        // The low seven bits of the second byte: the length itself up to 125, or the marker 126 or
        // 127.
        uint8_t form;
    };
    // Both sides of each change of form: 125 is the last one-byte length, 126 the first 16-bit
    // one, 65535 the last of those and 65536 the first to need eight bytes. A masked header is 4
    // bytes longer than the number given here.
    const Case cases[] = {{0, 2, 0}, {125, 2, 125}, {126, 4, 126}, {65535, 4, 126}, {65536, 10, 127}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> payload = Pattern(static_cast<size_t>(c.length));
        for (bool mask : {false, true}) {
            for (bool text : {false, true}) {
                int64_t size = 0;
                // With no room offered, the encoder returns false but stores the size it needs. A
                // caller can therefore ask first, allocate, and call again with the same
                // arguments.
                EXPECT_FALSE(WebSocket_EncodeFrame(nullptr, &size, payload.data(), c.length, mask, text));
                const int header = c.header + (mask ? 4 : 0);
                ASSERT_EQ(size, header + c.length) << c.length;
                std::vector<uint8_t> frame(static_cast<size_t>(size));
                // One byte too few must be refused in the same way, with the needed size written
                // back over the offered one. For an empty unmasked frame this offers 1 byte where
                // 2 are needed.
                int64_t small = size - 1;
                EXPECT_FALSE(
                    WebSocket_EncodeFrame(frame.data(), &small, payload.data(), c.length, mask, text));
                EXPECT_EQ(small, size);
                ASSERT_TRUE(WebSocket_EncodeFrame(frame.data(), &size, payload.data(), c.length, mask, text));
                // Text is opcode 1 and binary opcode 2, and both carry the final bit because the
                // encoder never splits a payload in the cases here.
                EXPECT_EQ(frame[0], text ? 0x81 : 0x82);
                EXPECT_EQ(frame[1], (mask ? 0x80 : 0) | c.form) << c.length;

                WebSocketFrameHeader parsed;
                // Each incomplete header must be refused, so that a reader can keep the bytes and
                // try again when more arrive. For a masked frame of 65536 bytes that means the
                // prefixes from 0 to 13 of a 14-byte header.
                for (int prefix = 0; prefix < header; ++prefix)
                    EXPECT_FALSE(WebSocket_ParseFrameHeader(frame.data(), prefix, &parsed)) << prefix;
                ASSERT_TRUE(WebSocket_ParseFrameHeader(frame.data(), header, &parsed));
                EXPECT_TRUE(parsed.fin);
                EXPECT_EQ(parsed.opcode, text ? 1 : 2);
                EXPECT_EQ(parsed.masked, mask);
                EXPECT_EQ(parsed.headerSize, header);
                EXPECT_EQ(parsed.payloadLength, static_cast<uint64_t>(c.length));
                // The body is restored in place with the key the parser found, so the test needs
                // no knowledge of how the encoder picked it. An unmasked body must already equal
                // the payload.
                uint8_t* body = frame.data() + header;
                if (mask) WebSocket_Unmask(body, c.length, parsed.key);
                EXPECT_EQ(std::vector<uint8_t>(body, body + c.length), payload) << c.length << " " << mask;
            }
        }
    }
}

// The parser reports a length with the top bit set unchanged, as an unsigned number, and leaves
// the decision on size to its caller. The header is 2 bytes, 8 of length and 4 of key, which makes
// 14.
TEST(WebSocketFrame, ParsesTheLongestLengthAsThePeersWord) {
    const std::vector<uint8_t> header = {0x82, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 1, 9, 8, 7, 6};
    WebSocketFrameHeader parsed;
    ASSERT_TRUE(WebSocket_ParseFrameHeader(header.data(), static_cast<int64_t>(header.size()), &parsed));
    EXPECT_EQ(parsed.payloadLength, 0x8000000000000001ull);
    EXPECT_EQ(parsed.headerSize, 14);
    EXPECT_EQ(std::vector<uint8_t>(parsed.key, parsed.key + 4), (std::vector<uint8_t>{9, 8, 7, 6}));
}

// The upgrade ------------------------------------------------------------------------------------

class WebSocketServer : public SocketTest {
protected:
    // A client of a raw WebSocket server that has gone through the upgrade: its socket id.
    int Upgraded(RawClient& client, const std::string& connection = "Upgrade") {
        client.Send(SampleRequest(connection));
        // Reads exactly the length of the expected answer, so whatever the server sends next is
        // still there for the test.
        const std::string answer = AsText(client.Read(Response(kSampleAccept).size()));
        EXPECT_EQ(answer, Response(kSampleAccept));
        // A connect event left from an earlier client would satisfy this wait at once and yield
        // the wrong id. Tests that upgrade several clients in turn clear events_ before each one.
        // The result is -1 if the event does not come, and callers must check for it.
        if (!FramesUntil([&] { return !EventsOfType(1).empty(); })) return -1;
        return static_cast<int>(EventsOfType(1).back().numbers.at("socket"));
    }
    // Event type 3 carries a message, while type 1 reports a connection and type 2 its end.
    std::vector<NetEvent> DataEvents() const { return EventsOfType(3); }
};

TEST_F(WebSocketServer, AnswersTheSampleKeyWithTheSampleAccept) {
    // With true as the second argument the server is raw: messages flow as soon as the upgrade is
    // done. The test that passes false goes through a further handshake first.
    const int server = NewServer(6, true);
    RawClient client(ServerPort(server));
    // Another token before Upgrade still contains it.
    const int id = Upgraded(client, "keep-alive, Upgrade");
    ASSERT_GE(id, 0) << Console();
    EXPECT_NE(Console().find("Socket(" + std::to_string(id) +
                             "): WebSocket handshake completed, switching to WS protocol.\n"),
              std::string::npos);
    const NetEvent connected = EventsOfType(1)[0];
    // In a connect event "id" is the listening server and "socket" the new client. In a data event
    // "id" is the client itself.
    EXPECT_EQ(connected.numbers.at("id"), server);
    EXPECT_EQ(connected.numbers.at("port"), ServerPort(server));
    EXPECT_EQ(connected.numbers.at("other_port"), client.LocalPort());
}

TEST_F(WebSocketServer, FailedUpgradesDropTheClientWithTheirReason) {
    struct Case {
        const char* name;
        std::string request;
        const char* reason;
    };
    // Cases that test another header include this valid key, so the reason they get cannot come
    // from a missing key.
    const std::string key = std::string("Sec-WebSocket-Key: ") + kSampleKey + "\r\n";
    // Header values are matched with their case, so "upgrade" and "Websocket" both fail. The last
    // request is 17019 bytes long and has no blank line, so it must be refused for its size while
    // it is still incomplete.
    const Case cases[] = {
        {"not GET", "POST / HTTP/1.1\r\n\r\n", "first packet isn't a HTTP request"},
        {"lower-case token", Request("Upgrade: websocket\r\nConnection: upgrade\r\n" + key),
         "'Connection' does not contain 'Upgrade'"},
        {"empty Connection", Request("Upgrade: websocket\r\nConnection:\r\n" + key),
         "'Connection' does not contain 'Upgrade'"},
        {"Upgrade not websocket", Request("Upgrade: Websocket\r\nConnection: Upgrade\r\n" + key),
         "'Upgrade' is not 'websocket'"},
        {"no key", Request("Upgrade: websocket\r\nConnection: Upgrade\r\n"),
         "'Sec-WebSocket-Key' was not sent"},
        // Names are compared case-sensitively and in full.
        {"key in lower case",
         Request("Upgrade: websocket\r\nConnection: Upgrade\r\nsec-websocket-key: x\r\n"),
         "'Sec-WebSocket-Key' was not sent"},
        {"no Connection", Request("Upgrade: websocket\r\nConnections: Upgrade\r\n" + key),
         "'Connection' was not sent"},
        {"no Upgrade", Request("Connection: Upgrade\r\n" + key), "'Upgrade' was not sent"},
        {"too large", "GET / HTTP/1.1\r\nX: " + std::string(17000, 'a'), "request too large"},
    };
    const int server = NewServer(6, true);
    for (const Case& c : cases) {
        RawClient client(ServerPort(server));
        // Without this the message of the previous case would end the wait below before the server
        // had looked at this request.
        ResetConsole();
        client.Send(c.request);
        ASSERT_TRUE(FramesUntil([&] { return Console().find("WS handshake failed") != std::string::npos; }))
            << c.name << ": " << Console();
        EXPECT_NE(Console().find(std::string("): WS handshake failed (") + c.reason + ").\n"),
                  std::string::npos)
            << c.name << ": " << Console();
        // The bytes received are printed just for a request that does not start as a GET. The
        // other reasons already name the header or the size at fault.
        EXPECT_EQ(Console().find("Request data:") != std::string::npos,
                  std::string(c.reason) == "first packet isn't a HTTP request")
            << c.name;
        EXPECT_TRUE(client.ClosedByServer()) << c.name;
        // The refused client must also give back its place in the server, or repeated failures
        // would use up the places for good.
        EXPECT_EQ(g_SocketSlots[server].server->clientCount, 0) << c.name;
    }
    // A client that never finished the upgrade was never announced to the program, so its end is
    // not announced either. Neither a connect nor a disconnect event may appear.
    EXPECT_TRUE(events_.empty());
}

TEST_F(WebSocketServer, TheRequestDumpShowsEveryByte) {
    const int server = NewServer(6, true);
    RawClient client(ServerPort(server));
    // These five bytes hold no line end, so the refusal comes from the first bytes alone and does
    // not wait for a whole request.
    client.Send(std::vector<uint8_t>{'P', 'U', 0x01, 0xff, ' '});
    ASSERT_TRUE(FramesUntil([&] { return Console().find("Request data:") != std::string::npos; }));
    // Printable bytes appear as characters and the others as two hex digits, with a space between
    // bytes. Of the two spaces at the end, the first is the separator and the second is the byte
    // sent last.
    EXPECT_NE(Console().find("(first packet isn't a HTTP request).\nRequest data: P U 01 ff  \n"),
              std::string::npos)
        << Console();
}

TEST_F(WebSocketServer, ARequestInPiecesIsGatheredAndFramesBehindItAreRead) {
    const int server = NewServer(6, true);
    RawClient client(ServerPort(server));
    // The client must be accepted before the first piece is sent, so that the frames run after
    // each piece are spent on reading and not on accepting.
    ASSERT_TRUE(FramesUntil([&] { return g_SocketSlots[server].server->clientCount == 1; }));
    const std::string request = SampleRequest();
    // Split inside "GET", inside a header name and inside the blank line.
    for (const std::string& piece :
         {request.substr(0, 2), request.substr(2, 40), request.substr(42, request.size() - 44)}) {
        client.Send(piece);
        // Running frames between the pieces makes the server see each one separately instead of
        // joined in a single read.
        for (int i = 0; i < 5; ++i) Frame();
    }
    // All but the last two bytes of the request have been sent (2, then 40, then the size less
    // 44), so the client must not count as connected yet.
    EXPECT_TRUE(events_.empty());
    // The end of the blank line and a first frame travel in one send. Bytes behind the request
    // must be handed on to the frame reader, or this message would be lost.
    client.Send(Join({Bytes(request.substr(request.size() - 2)), ClientFrame(1, Bytes("ok"))}));
    EXPECT_EQ(AsText(client.Read(Response(kSampleAccept).size())), Response(kSampleAccept));
    ASSERT_TRUE(FramesUntil([&] { return !DataEvents().empty(); })) << Console();
    EXPECT_EQ(DataEvents()[0].buffer, Bytes("ok"));
    // Type 2 is a text message and type 1 a binary one.
    EXPECT_EQ(DataEvents()[0].numbers.at("message_type"), 2);
    EXPECT_EQ(DataEvents()[0].numbers.at("size"), 2);
}

// Frames ------------------------------------------------------------------------------------------

TEST_F(WebSocketServer, MessagesOfWholeAndFragmentedFrames) {
    const int server = NewServer(6, true);
    RawClient client(ServerPort(server));
    const int id = Upgraded(client);
    ASSERT_GE(id, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> message;
        int messageType;
    };
    // A fragmented message takes its type from its first frame, because continuations carry opcode
    // 0: "ping inside" starts with opcode 1 and arrives as text. All cases share one connection,
    // so each also shows that the one before left no bytes or fragments behind.
    const Case cases[] = {
        {"masked text", ClientFrame(1, Bytes("hi")), Bytes("hi"), 2},
        {"unmasked binary", ClientFrame(2, {1, 2, 3}, true, false), {1, 2, 3}, 1},
        {"three fragments",
         Join({ClientFrame(2, Bytes("abc"), false), ClientFrame(0, Bytes("def"), false),
               ClientFrame(0, Bytes("g"))}),
         Bytes("abcdefg"), 1},
        // A ping between fragments is answered, and the message still comes whole.
        {"ping inside",
         Join({ClientFrame(1, Bytes("ab"), false), ClientFrame(9, Bytes("p")), ClientFrame(0, Bytes("cd"))}),
         Bytes("abcd"), 2},
        {"16-bit length", ClientFrame(2, Pattern(300)), Pattern(300), 1},
        {"64-bit length", ClientFrame(2, Pattern(70000)), Pattern(70000), 1},
        // A framed packet inside a message arrives without its header.
        {"framed packet inside", ClientFrame(2, Framed(Bytes("pkt"))), Bytes("pkt"), 1},
    };
    for (const Case& c : cases) {
        events_.clear();
        client.Send(c.bytes);
        ASSERT_TRUE(FramesUntil([&] { return !DataEvents().empty(); })) << c.name;
        // One more frame gives a duplicate or a stray event for the ping the chance to show up
        // before the count is checked.
        Frame();
        ASSERT_EQ(DataEvents().size(), 1u) << c.name;
        const NetEvent event = DataEvents()[0];
        EXPECT_EQ(event.buffer, c.message) << c.name;
        EXPECT_EQ(event.numbers.at("message_type"), c.messageType) << c.name;
        EXPECT_EQ(event.numbers.at("id"), id);
        EXPECT_EQ(event.numbers.at("size"), static_cast<double>(c.message.size()));
    }
    // The pong of the ping above: final, unmasked, with the ping's payload.
    EXPECT_EQ(client.Read(3), (std::vector<uint8_t>{0x8A, 0x01, 'p'}));
}

TEST_F(WebSocketServer, FramesSplitAtEveryPointWaitForTheirLastByte) {
    const int server = NewServer(6, true);
    RawClient client(ServerPort(server));
    const int id = Upgraded(client);
    ASSERT_GE(id, 0);
    const std::vector<uint8_t> stream =
        Join({ClientFrame(1, Bytes("hello")), ClientFrame(2, Pattern(200)), ClientFrame(1, Bytes("end"))});
    // The first frame ends at 2 + 4 + 5 = 11 bytes. The second has a 16-bit length, so it ends at
    // 11 + 4 + 4 + 200 = 219 of the 228 bytes in the stream.
    const size_t first = ClientFrame(1, Bytes("hello")).size();
    const size_t second = first + ClientFrame(2, Pattern(200)).size();
    // Each split from 1 to 20 is tried, which covers the whole first frame and the header and key
    // of the second, ending at 19. After that, steps of 7 sample the long payload and the last
    // frame.
    for (size_t split = 1; split < stream.size(); split += split < 20 ? 1 : 7) {
        events_.clear();
        client.Send(std::vector<uint8_t>(stream.begin(), stream.begin() + split));
        ASSERT_TRUE(FramesUntil([&] { return g_SocketSlots[id].socket->BytesAvailable() == 0; }));
        Frame();
        // A message is due as soon as its last byte is in and not before. A split at 10 gives
        // none, at 11 one, and at 223, inside the third header, two.
        ASSERT_EQ(DataEvents().size(), size_t{split >= first} + size_t{split >= second}) << split;
        client.Send(std::vector<uint8_t>(stream.begin() + split, stream.end()));
        ASSERT_TRUE(FramesUntil([&] { return DataEvents().size() >= 3; })) << split;
        EXPECT_EQ(DataEvents()[0].buffer, Bytes("hello")) << split;
        EXPECT_EQ(DataEvents()[1].buffer, Pattern(200)) << split;
        EXPECT_EQ(DataEvents()[2].buffer, Bytes("end")) << split;
    }
}

TEST_F(WebSocketServer, PingCloseAndUnknownOpcodes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        const char* console;
        std::vector<uint8_t> answer;
    };
    // The answer to a close repeats its code, 0x03E8 for 1000, but not the reason text. The length
    // printed for an unknown opcode is that of the whole frame: 2 bytes of header, 4 of key and 2
    // of payload make 8.
    const Case cases[] = {
        {"ping", ClientFrame(9, Bytes("abc")), "", {0x8A, 0x03, 'a', 'b', 'c'}},
        {"close 1000",
         ClientFrame(8, {0x03, 0xE8, 'b', 'y', 'e'}),
         "Connection closed, error code 1000.\n",
         {0x88, 0x02, 0x03, 0xE8}},
        {"close without code", ClientFrame(8, {}), "Connection closed, no error.\n", {0x88, 0x00}},
        {"unknown opcode",
         ClientFrame(3, Bytes("??")),
         "Unknown WebSocket opcode 3 (header is 0x83, length is 8)\n",
         {}},
    };
    const int server = NewServer(6, true);
    for (const Case& c : cases) {
        events_.clear();
        RawClient client(ServerPort(server));
        const int id = Upgraded(client);
        ASSERT_GE(id, 0) << c.name;
        // Drops the handshake message, so the console holds just what this frame caused.
        ResetConsole();
        client.Send(c.frame);
        if (!c.answer.empty()) {
            EXPECT_EQ(client.Read(c.answer.size()), c.answer) << c.name;
        }
        // An empty text is found in any string, so for the ping case this passes at once and the
        // answer read above is the real check.
        ASSERT_TRUE(FramesUntil([&] { return Console().find(c.console) != std::string::npos; })) << c.name;
        if (*c.console) {
            EXPECT_NE(Console().find("Socket(" + std::to_string(id) + "): " + c.console), std::string::npos)
                << c.name << ": " << Console();
        }
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_TRUE(DataEvents().empty()) << c.name;
        // The connection stays until the peer closes it.
        EXPECT_TRUE(g_SocketSlots[id].inUse) << c.name;
        // Waiting for the disconnect here keeps its event out of the next case, which clears
        // events_ first.
        client.Close();
        ASSERT_TRUE(FramesUntil([&] { return !EventsOfType(2).empty(); })) << c.name;
    }
}

TEST_F(WebSocketServer, AFrameAnnouncingMoreThanTheLimitIsDropped) {
    const int server = NewServer(6, true);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* announced;
    };
    // Payloads are announced but not sent, except for the first fragment, so the refusal must come
    // from the header. 0x01000001 is 16777217, one more than 2^24. In the last case 70000 bytes
    // are already held and 0xFF0000 = 16711680 more are announced. Neither is too much alone, but
    // the sum 16781680 is.
    const Case cases[] = {
        {"2^63", {0x82, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}, "9223372036854775808"},
        {"one frame over", {0x82, 0xFF, 0, 0, 0, 0, 0x01, 0, 0, 1, 1, 2, 3, 4}, "16777217"},
        {"fragments over",
         Join({ClientFrame(2, Pattern(70000), false), {0x00, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0, 0, 1, 2, 3, 4}}),
         "16781680"},
    };
    for (const Case& c : cases) {
        events_.clear();
        RawClient client(ServerPort(server));
        const int id = Upgraded(client);
        ASSERT_GE(id, 0);
        client.Send(c.bytes);
        // This client had completed the upgrade, so unlike a failed upgrade its removal is
        // reported with a disconnect event.
        ASSERT_TRUE(FramesUntil([&] { return !EventsOfType(2).empty(); })) << c.name << ": " << Console();
        EXPECT_NE(Console().find("Socket(" + std::to_string(id) + "): packet of " + c.announced +
                                 " bytes exceeds the limit, closing.\n"),
                  std::string::npos)
            << c.name << ": " << Console();
        EXPECT_TRUE(client.ClosedByServer());
    }
}

TEST_F(WebSocketServer, SendsOneFinalUnmaskedFramePerMessage) {
    const int server = NewServer(6, true);
    RawClient client(ServerPort(server));
    const int id = Upgraded(client);
    ASSERT_GE(id, 0);
    const int32_t buffer = NewBuffer(Bytes("yo!"));
    // The last argument chooses the kind of message: 2 sends text, while 1 or no argument sends
    // binary. The result counts the payload and leaves out the frame header.
    EXPECT_EQ(Num("network_send_raw", {N(id), N(buffer), N(3), N(2)}), 3);
    EXPECT_EQ(Num("network_send_raw", {N(id), N(buffer), N(3), N(1)}), 3);
    EXPECT_EQ(Num("network_send_raw", {N(id), N(buffer), N(3)}), 3);
    // The packet call also returns 3, although the packet header makes the frame's payload 12
    // bytes longer, hence the 15 in the bytes expected below.
    EXPECT_EQ(Num("network_send_packet", {N(id), N(buffer), N(3)}), 3);
    const std::vector<uint8_t> expected = Join({{0x81, 3},
                                                Bytes("yo!"),
                                                {0x82, 3},
                                                Bytes("yo!"),
                                                {0x82, 3},
                                                Bytes("yo!"),
                                                {0x82, 15},
                                                Framed(Bytes("yo!"))});
    // Comparing the whole stream at once checks the order, the missing mask bit and that nothing
    // stands between the frames.
    EXPECT_EQ(client.Read(expected.size()), expected);
}

// The real client library ------------------------------------------------------------------------------

TEST_F(WebSocketServer, ALibraryClientExchangesMessagesPingsAndCloses) {
    const int server = NewServer(6, true);
    // The script reports what its library saw as lines of text, and these must be taken in the
    // order in which they are printed.
    SocketPeer peer("ws_client.py", {std::to_string(ServerPort(server)), "messages"});
    ASSERT_TRUE(peer.Running()) << peer.Error();
    ASSERT_EQ(peer.PumpedLine(), "open") << Console();
    EXPECT_EQ(peer.PumpedLine(), "pong");
    ASSERT_TRUE(FramesUntil([&] { return DataEvents().size() >= 3; }));
    const std::vector<NetEvent> data = DataEvents();
    EXPECT_EQ(data[0].buffer, Bytes("hi"));
    EXPECT_EQ(data[0].numbers.at("message_type"), 2);
    EXPECT_EQ(data[1].buffer, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(data[1].numbers.at("message_type"), 1);
    EXPECT_EQ(data[2].buffer, Bytes("abcdef"));
    EXPECT_EQ(data[2].numbers.at("message_type"), 1);

    const int id = static_cast<int>(EventsOfType(1)[0].numbers.at("socket"));
    const int32_t buffer = NewBuffer(Bytes("yo"));
    EXPECT_EQ(Num("network_send_raw", {N(id), N(buffer), N(2), N(2)}), 2);
    EXPECT_EQ(Num("network_send_raw", {N(id), N(buffer), N(2), N(1)}), 2);
    EXPECT_EQ(Num("network_send_packet", {N(id), N(buffer), N(2)}), 2);
    // The client prints payloads in hex, and 796f is "yo".
    EXPECT_EQ(peer.PumpedLine(), "text 796f");
    EXPECT_EQ(peer.PumpedLine(), "binary 796f");
    EXPECT_EQ(peer.PumpedLine(), "binary " + Hex(Framed(Bytes("yo"))));
    // Our Close answers the library's, so it reports a normal closure, not 1006.
    EXPECT_EQ(peer.PumpedLine(), "closed 1000");
    ASSERT_TRUE(FramesUntil([&] { return !EventsOfType(2).empty(); }));
    EXPECT_NE(Console().find("Connection closed, error code 1000.\n"), std::string::npos);
}

TEST_F(WebSocketServer, AHandshakeServerRunsTheHandshakeOverMessages) {
    const int server = NewServer(6, false);
    // The reply is handed to the script ready made, so the signature values are kept in the C++
    // code and not repeated in Python.
    SocketPeer peer("ws_client.py", {std::to_string(ServerPort(server)), "handshake",
                                     Hex(Words({kHandshakeReplySig1, kHandshakeReplySig2, 16, 0}))});
    ASSERT_TRUE(peer.Running()) << peer.Error();
    ASSERT_EQ(peer.PumpedLine(), "open") << Console();
    EXPECT_EQ(peer.PumpedLine(),
              "greeting " +
                  Hex(std::vector<uint8_t>(kHandshakeGreeting, kHandshakeGreeting + kHandshakeGreetingSize)));
    EXPECT_EQ(peer.PumpedLine(), "answer " + Hex(Words({kHandshakeAnswerSig1, kHandshakeAnswerSig2, 12})));
    ASSERT_TRUE(FramesUntil([&] { return !DataEvents().empty(); }));
    ASSERT_EQ(EventsOfType(1).size(), 1u);
    // The first data event is the message sent after the handshake. The client's reply was
    // consumed by the server and never reached the program as data.
    EXPECT_EQ(DataEvents()[0].buffer, Bytes("after"));
    EXPECT_EQ(DataEvents()[0].numbers.at("message_type"), 2);
}

TEST_F(WebSocketServer, ALargeFragmentedMessageIsRefusedAndTheServerGoesOn) {
    const int server = NewServer(6, true);
    {
        SocketPeer peer("ws_client.py", {std::to_string(ServerPort(server)), "large"});
        ASSERT_TRUE(peer.Running()) << peer.Error();
        ASSERT_EQ(peer.PumpedLine(), "open") << Console();
        EXPECT_EQ(peer.PumpedLine(), "dropped");
    }
    EXPECT_NE(Console().find(" bytes exceeds the limit, closing.\n"), std::string::npos) << Console();
    ASSERT_TRUE(FramesUntil([&] { return !EventsOfType(2).empty(); }));
    // The message area never grew past the limit, and the next client is served.
    EXPECT_TRUE(DataEvents().empty());
    // Removes the first client's connect event, so that the id returned by Upgraded below belongs
    // to the new client.
    events_.clear();
    RawClient client(ServerPort(server));
    const int id = Upgraded(client);
    ASSERT_GE(id, 0);
    client.Send(ClientFrame(1, Bytes("next")));
    ASSERT_TRUE(FramesUntil([&] { return !DataEvents().empty(); }));
    EXPECT_EQ(DataEvents()[0].buffer, Bytes("next"));
}

}  // namespace
}  // namespace net_test
