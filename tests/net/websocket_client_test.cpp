// WebSocket client sockets: URL parsing, the opening handshake and frames against raw peers of the
// test's own (byte-exact), the websockets library's server for real traffic in both directions,
// plain and TLS, the runtime's own WebSocket server in the same process, and the shared TLS context.
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base64.h"
#include "net/hb_socket.h"
#include "net/http_request.h"
#include "net/net_handshake.h"
#include "net/socket_table.h"
#include "net/websocket_client.h"
#include "net/websocket_stream.h"
#include "socket_fixture.h"
#include "support/http_peer.h"
#include "support/test_support.h"
#include "support/waiting.h"

namespace net_test {
namespace {

// The same numbers come back as "message_type" in the data events, so a test can send with
// kSendBinary and expect 1 on the echo, or send with kSendText and expect 2.
constexpr double kSendBinary = 1;
constexpr double kSendText = 2;

// Two digits make one byte, so "03e8" gives {0x03, 0xe8}. An odd digit at the end is dropped by
// the i + 1 bound, and std::stoi throws on a pair that does not start with a hex digit.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// URLs ----------------------------------------------------------------------------------------------

TEST(WebSocketUrl, ParsesByTheRules) {
    struct Case {
        const char* text;
        int32_t defaultSecure;
        int32_t secure;
        const char* host;
        int port;
        const char* path;
    };
    const Case cases[] = {
        {"ws://example.com/chat/room?name=a&b=2", 1, 0, "example.com", 80, "/chat/room?name=a&b=2"},
        {"wss://example.com", 0, 1, "example.com", 443, "/"},
        {"example.com:8080", 1, 1, "example.com", 8080, "/"},
        {"example.com:8080", 0, 0, "example.com", 8080, "/"},
        {"ws://127.0.0.1:65535/x", 1, 0, "127.0.0.1", 65535, "/x"},
        {"wss:///host/", 0, 1, "host", 443, "/"},
    };
    for (const Case& c : cases) {
        WebSocketUrl url;
        std::string error;
        ASSERT_TRUE(WebSocketUrl_Parse(url, c.text, c.defaultSecure, &error)) << c.text << ": " << error;
        EXPECT_EQ(url.secure, c.secure) << c.text;
        EXPECT_EQ(url.host, c.host) << c.text;
        EXPECT_EQ(url.port, c.port) << c.text;
        EXPECT_EQ(url.path, c.path) << c.text;
    }
}

TEST(WebSocketUrl, RefusesWhatIsNoWebSocketUrl) {
    // The scheme is matched by case, the host may not be empty, and a colon must be followed by a
    // number from the port range and then by "/" or the end. 65536 is one past the 16-bit range;
    // 99999999999 would not even fit in 32 bits, so a parser that let its sum wrap could take it
    // for a valid port.
    for (const char* text :
         {"http://example.com/", "WS://example.com", "wsx://a", "ws://", "ws://:80/", "ws://host:/x",
          "ws://host:x", "ws://host:65536", "ws://host:99999999999", "ws://host:80x", "ws://host:80?q", ""}) {
        WebSocketUrl url;
        std::string error;
        EXPECT_FALSE(WebSocketUrl_Parse(url, text, 0, &error)) << text;
        // The error quotes the text just as it was passed in, down to the empty string, which
        // gives a pair of quotes with nothing between them.
        EXPECT_EQ(error, std::string("Invalid WebSocket URL '") + text + "'");
    }
}

TEST(WebSocketUrl, ToStringLeavesOutTheDefaultPort) {
    struct Case {
        int32_t secure;
        int port;
        const char* text;
    };
    // Which port is left out depends on the scheme: 443 must be printed behind ws and 80 behind
    // wss, since a reader of the URL would otherwise fill in the wrong default.
    const Case cases[] = {{0, 80, "ws://h/p?q"},
                          {0, 443, "ws://h:443/p?q"},
                          {1, 443, "wss://h/p?q"},
                          {1, 80, "wss://h:80/p?q"},
                          {1, 9000, "wss://h:9000/p?q"}};
    for (const Case& c : cases) {
        WebSocketUrl url;
        url.secure = c.secure;
        url.host = "h";
        url.port = static_cast<uint16_t>(c.port);
        url.path = "/p?q";
        EXPECT_EQ(WebSocketUrl_ToString(url), c.text);
    }
}

// The client over a socket of the test's own ---------------------------------------------------------

class WebSocketClientTest : public SocketTest {
protected:
    // The certificates are made once for the suite, as this starts openssl four times. The outcome
    // is stored and not asserted here, so that the tests without TLS still run where openssl
    // fails; the tests that need the files assert certificatesMade_ themselves.
    static void SetUpTestSuite() {
        certs_ = new tessel_test::TempDir();
        certificatesMade_ = MakeCertificates(certs_->Path());
    }
    static void TearDownTestSuite() {
        delete certs_;
        certs_ = nullptr;
    }
    // The CA file and the failure switch are settings of the process, not of the fixture object.
    // Left as a test set them, they would change how later TLS connects in the same run turn out.
    void TearDown() override {
        SocketTest::TearDown();
        Http_SetCaFile(nullptr);
        WebSocketTls_FailContextCreationForTest(false);
    }

    static std::string Cert(const char* name) { return certs_->Path() + "/" + name; }

    // A test CA, and signed by it a certificate for DNS "localhost" and IP 127.0.0.1 ("good") and
    // one for another name ("other"); "stranger" is the same as good, but signed by nobody we trust.
    static bool MakeCertificates(const std::string& dir) {
        // Shared by the four requests. -nodes leaves the private keys without a passphrase, so
        // that the Python server can load them with nobody there to type one.
        const std::vector<std::string> ec{"-newkey", "ec",    "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                          "-nodes",  "-days", "2"};
        // Runs openssl and blocks until it has ended. The result is true just for a normal exit
        // with status 0; a failed spawn, a failed wait or death by a signal count as failure. args
        // is a copy, so putting the program name in front does not touch the caller's list.
        auto run = [](std::vector<std::string> args) {
            args.insert(args.begin(), "/usr/bin/openssl");
            const int pid = tessel_test::SpawnPeer(args, -1);
            int status = 0;
            return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                   WEXITSTATUS(status) == 0;
        };
        // "req -x509" writes a certificate directly, without a separate signing request. With
        // signed_by_ca it is signed by the CA's key, and without it by its own, which is how "ca"
        // and "stranger" come about. An empty names leaves out the subjectAltName extension.
        auto request = [&](const std::string& name, const std::string& cn, const std::string& names,
                           bool signed_by_ca) {
            std::vector<std::string> args{"req", "-x509"};
            args.insert(args.end(), ec.begin(), ec.end());
            args.insert(args.end(), {"-subj", "/CN=" + cn, "-keyout", dir + "/" + name + ".key", "-out",
                                     dir + "/" + name + ".pem"});
            if (!names.empty()) args.insert(args.end(), {"-addext", "subjectAltName=" + names});
            if (signed_by_ca) args.insert(args.end(), {"-CA", dir + "/ca.pem", "-CAkey", dir + "/ca.key"});
            return run(args);
        };
        // The CA has to come first, because "good" and "other" read ca.pem and ca.key. The &&
        // chain stops at the first failure.
        return request("ca", "Tessel Test CA", "", false) &&
               request("good", "localhost", "DNS:localhost,IP:127.0.0.1", true) &&
               request("other", "other.example", "DNS:other.example", true) &&
               request("stranger", "localhost", "DNS:localhost,IP:127.0.0.1", false);
    }

    // Gives the peer's arguments for one certificate: "good" becomes "--tls", the path of good.pem
    // and the path of good.key. Callers put them behind the mode.
    std::vector<std::string> TlsArgs(const char* cert) {
        return {"--tls", Cert((std::string(cert) + ".pem").c_str()),
                Cert((std::string(cert) + ".key").c_str())};
    }

    // A type-6 (or 7) socket connected without waiting to a peer: the socket, or null.
    hbSocket* TcpTo(int port, int type = 6) {
        // The id is kept in socketId_ so that a test can free the socket or look for it in console
        // lines. Another call overwrites it, so loops free the socket before the next round.
        socketId_ = static_cast<int>(Num("network_create_socket", {N(type)}));
        hbSocket* socket = SocketTable_Socket(socketId_);
        if (!socket || socket->ConnectWrap("127.0.0.1", port, false) != 0) return nullptr;
        return socket;
    }

    static WebSocketUrl Url(int port, bool secure = false, const char* host = "127.0.0.1") {
        WebSocketUrl url;
        std::string error;
        WebSocketUrl_Parse(
            url,
            (std::string(secure ? "wss://" : "ws://") + host + ":" + std::to_string(port) + "/echo").c_str(),
            0, &error);
        return url;
    }

    // Connect until it is no longer pending (bounded): the result.
    static int Open(RawWebSocketClient& client) {
        // If the wait runs out, the state is still kWebSocketPending, so a test that expects open
        // or failed also catches a client that hangs.
        int state = kWebSocketPending;
        tessel_test::WaitUntil([&] {
            state = client.Connect();
            return state != kWebSocketPending;
        });
        return state;
    }

    // The next message (bounded); false when none came.
    static bool Next(RawWebSocketClient& client, std::string* message, bool* text) {
        // The client hands out a pointer and a length, and the bytes are copied into the string at
        // once, before another call on the client can change what the pointer refers to. message
        // is left alone when nothing came.
        uint8_t* data = nullptr;
        int64_t length = 0;
        const bool got = tessel_test::WaitUntil([&] { return client.ReceiveMessage(&data, &length, text); });
        if (got) message->assign(reinterpret_cast<char*>(data), static_cast<size_t>(length));
        return got;
    }

    // Connects a socket through network_connect_raw: its result.
    double ConnectRaw(int type, const std::string& url, int port = 0) {
        // Makes a new socket on each call and overwrites socketId_; a test that needs an earlier
        // socket has to save its id first. A port of 0 leaves the URL's port in force. The result
        // is 0 for an open connection and -1 for a failure.
        socketId_ = static_cast<int>(Num("network_create_socket", {N(type)}));
        return Num("network_connect_raw", {N(socketId_), S(url.c_str()), N(port)});
    }

    // Picks the data events out of those recorded so far. The count keeps growing during a test,
    // which is why later waits ask for size 2, or clear events_ first.
    std::vector<NetEvent> DataEvents() const { return EventsOfType(kNetworkEventData); }

    static tessel_test::TempDir* certs_;
    static bool certificatesMade_;
    // The socket made last by TcpTo or ConnectRaw; -1 until one of them has run.
    int socketId_ = -1;
};

tessel_test::TempDir* WebSocketClientTest::certs_ = nullptr;
bool WebSocketClientTest::certificatesMade_ = false;

TEST_F(WebSocketClientTest, SendsTheRequestAndTakesAResponseSplitOverReads) {
    SocketPeer peer("ws_server.py", {"split"});
    ASSERT_TRUE(peer.Running()) << peer.Error();
    hbSocket* socket = TcpTo(peer.Port());
    ASSERT_NE(socket, nullptr);
    RawWebSocketClient client(Url(peer.Port()), new RawWebSocketClientPlaintextStream(socket));
    // The plain stream is ready at once: the request goes out in the first call.
    EXPECT_EQ(client.Connect(), kWebSocketPending);
    // The peer reports the bytes it got as hex behind the word "request ", whose 8 characters are
    // cut off.
    const std::string request = AsText(FromHex(peer.LineStarting("request ").substr(8)));
    // The whole request is compared, so header order, spelling and line ends count as well. The
    // key is random and is therefore taken from the client. Host carries the port, as the peer's
    // is not the default 80.
    EXPECT_EQ(request, "GET /echo HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(peer.Port()) +
                           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " +
                           client.Key() + "\r\nSec-WebSocket-Version: 13\r\n\r\n");
    // The key is the base64 text of 16 bytes.
    ASSERT_EQ(client.Key().size(), 24u);
    // 16 bytes make five full groups of three and one byte over, so six groups of four characters:
    // 24. The buffer has room for more than 16, which lets a longer nonce show up as a wrong
    // count.
    uint8_t nonce[20];
    EXPECT_EQ(Base64_Decode(client.Key().c_str(), sizeof nonce, nonce, false), 16u);

    // The response comes in three writes 0.2 s apart: pending until its blank line is in.
    int pending = 0;
    int state = kWebSocketPending;
    tessel_test::WaitUntil([&] {
        state = client.Connect();
        // Adds 1 for each call that finds the response incomplete. More than two such calls show
        // that a partial response is kept and continued, and taken neither for a failure nor for
        // the end.
        pending += state == kWebSocketPending;
        return state != kWebSocketPending;
    });
    EXPECT_EQ(state, kWebSocketOpen);
    EXPECT_GT(pending, 2);
    // The frame that came behind the response is kept for ReceiveMessage.
    std::string message;
    bool text = false;
    ASSERT_TRUE(Next(client, &message, &text));
    EXPECT_EQ(message, "hi");
    EXPECT_TRUE(text);
}

TEST_F(WebSocketClientTest, KeysAreFreshForEachConnection) {
    SocketPeer peer("ws_server.py", {"split"});
    ASSERT_TRUE(peer.Running()) << peer.Error();
    std::string keys[2];
    for (std::string& key : keys) {
        hbSocket* socket = TcpTo(peer.Port());
        ASSERT_NE(socket, nullptr);
        RawWebSocketClient client(Url(peer.Port()), new RawWebSocketClientPlaintextStream(socket));
        // One call is enough, as the key goes out with the request and the plain stream needs no
        // handshake of its own. The result does not matter here.
        client.Connect();
        key = client.Key();
    }
    EXPECT_NE(keys[0], keys[1]);
}

TEST_F(WebSocketClientTest, BadResponsesFail) {
    // Each mode must end in kWebSocketFailed within the wait. A client that went on reading an
    // endless response would stay pending, and Open would return that instead.
    for (const char* mode : {"wrong-accept", "status400", "endless"}) {
        SocketPeer peer("ws_server.py", {mode});
        ASSERT_TRUE(peer.Running()) << peer.Error();
        hbSocket* socket = TcpTo(peer.Port());
        ASSERT_NE(socket, nullptr);
        RawWebSocketClient client(Url(peer.Port()), new RawWebSocketClientPlaintextStream(socket));
        EXPECT_EQ(Open(client), kWebSocketFailed) << mode;
        FreeSocket(socketId_);
    }
}

TEST_F(WebSocketClientTest, ReceivingBeforeTheHandshakeIsRefused) {
    // This socket is not in the table and was never connected, and port 1 is never dialled: both
    // calls have to be refused by the state of the client alone, before any traffic.
    hbSocket socket(6);
    RawWebSocketClient client(Url(1), new RawWebSocketClientPlaintextStream(&socket));
    // Left unset because a refused call reports false and nothing reads them afterwards.
    uint8_t* data;
    int64_t length;
    bool text;
    EXPECT_FALSE(client.ReceiveMessage(&data, &length, &text));
    EXPECT_EQ(Console(), "WARNING: RawWebSocketClient::ReceiveMessage() called before handshake completed\n");
    EXPECT_FALSE(client.SendMessage("x", 1, true));
}

// Frames from a raw peer: what arrives, what the console says, what the client sends back.
TEST_F(WebSocketClientTest, FramesFromTheServer) {
    struct Case {
        const char* name;
        // The first byte is the final bit (0x80) plus the opcode, the second the length, without a
        // mask bit since a server does not mask. "8103616263" is thus a final text frame of 3
        // bytes, "abc". In the fragments row 01 opens a text message, 00 continues it and 80 ends
        // it; the "!" behind it shows that the next message starts afresh.
        std::string frames;                 // hex, behind the response
        std::vector<std::string> messages;  // "t:" or "b:" and the payload
        std::string console;                // a line the console must hold ("" none)
        // The two oversize rows send ten bytes of header and no payload, so the client has to
        // judge the length before any payload comes. 0x01000001 is 16777217, one more than 16 MiB.
        // 0x8000000000000001 would be negative as a signed number, and must be reported as
        // 9223372036854775809.
        bool closed;
        // "8a:7070" stands for a first byte of 0x8a (final, pong) and the payload 70 70, copied
        // from the ping. "88:" is a close frame with no payload, the answer to a close without a
        // code.
        std::string sentBack;  // the unmasked payload the client's one reply frame must carry (opcode first)
    };
    // The "x" message behind the ping, the pong and the unknown opcode shows that the client
    // carries on after them and does not hand them out as messages.
    const Case cases[] = {
        {"text and binary",
         "8103616263"
         "820201ff",
         {"t:abc", "b:\x01\xff"},
         "",
         false,
         ""},
        {"three fragments",
         "01026162"
         "00026364"
         "80026566"
         "8101"
         "21",
         {"t:abcdef", "t:!"},
         "",
         false,
         ""},
        {"ping",
         "89027070"
         "810178",
         {"t:x"},
         "",
         false,
         "8a:7070"},
        {"pong",
         "8a027070"
         "810178",
         {"t:x"},
         "",
         false,
         ""},
        {"unknown opcode",
         "83026162"
         "810178",
         {"t:x"},
         "Unknown WebSocket opcode 3 (header is 0x83, length is 2)\n",
         false,
         ""},
        {"close with code",
         "880203e8"
         "810178",
         {},
         "WebSocket connection closed, error code 1000.\n",
         true,
         "88:03e8"},
        {"close without code", "8800", {}, "WebSocket connection closed, no error.\n", true, "88:"},
        {"64-bit length with its top bit",
         "827f8000000000000001",
         {},
         "WebSocket frame of 9223372036854775809 bytes exceeds the limit, closing.\n",
         true,
         ""},
        {"frame past the limit",
         "827f0000000001000001",
         {},
         "WebSocket frame of 16777217 bytes exceeds the limit, closing.\n",
         true,
         ""},
    };
    for (const Case& c : cases) {
        // The console is searched for a line further down, so text from an earlier case must not
        // be there to be found.
        ResetConsole();
        SocketPeer peer("ws_server.py", {"frames", c.frames});
        ASSERT_TRUE(peer.Running()) << peer.Error();
        hbSocket* socket = TcpTo(peer.Port());
        ASSERT_NE(socket, nullptr);
        RawWebSocketClient client(Url(peer.Port()), new RawWebSocketClientPlaintextStream(socket));
        ASSERT_EQ(Open(client), kWebSocketOpen) << c.name;
        ASSERT_NE(peer.LineStarting("request "), "");
        for (const std::string& expected : c.messages) {
            std::string message;
            bool text = false;
            ASSERT_TRUE(Next(client, &message, &text)) << c.name;
            EXPECT_EQ((text ? "t:" : "b:") + message, expected) << c.name;
        }
        if (c.closed) {
            // A closing case has no message left to wait for, yet the client handles frames inside
            // ReceiveMessage. So it is called until the client reports itself closed; its own
            // result is of no interest here.
            tessel_test::WaitUntil([&] {
                uint8_t* data;
                int64_t length;
                bool text;
                client.ReceiveMessage(&data, &length, &text);
                return client.IsClosed();
            });
        }
        // Checked for the open cases too: a ping, a pong or an unknown opcode must not close the
        // client.
        EXPECT_EQ(client.IsClosed(), c.closed) << c.name;
        if (!c.console.empty()) {
            EXPECT_NE(Console().find(c.console), std::string::npos) << c.name << Console();
        }
        if (!c.sentBack.empty()) {
            // Masked (bit 7 of byte 1), final, with the payload it answers.
            const std::vector<uint8_t> payload = FromHex(c.sentBack.substr(3));
            // A client frame is 2 bytes of header, 4 of mask and then the payload, so the pong for
            // "pp" takes 6 + 2 = 8 bytes. This layout holds for payloads of up to 125 bytes;
            // longer ones carry extra length bytes.
            const std::vector<uint8_t> frame = peer.Bytes(6 + payload.size());
            ASSERT_EQ(frame.size(), 6 + payload.size()) << c.name;
            EXPECT_EQ(frame[0], FromHex(c.sentBack.substr(0, 2))[0]) << c.name;
            EXPECT_EQ(frame[1], 0x80 | payload.size()) << c.name;
            // Byte i is unmasked with mask byte i % 4. The mask starts at offset 2 and the payload
            // at offset 6.
            for (size_t i = 0; i < payload.size(); ++i)
                EXPECT_EQ(frame[6 + i] ^ frame[2 + i % 4], payload[i]);
        }
        // The next round's TcpTo overwrites socketId_, after which this socket could no longer be
        // freed by its id.
        FreeSocket(socketId_);
    }
}

TEST_F(WebSocketClientTest, ALongerMessageThanTheLimitIsRefusedAsItsFragmentsCome) {
    // Either fragment of 600 bytes fits under 1000, and just their sum of 1200 does not. A check
    // that looked at single frames would let the message through.
    Network_SetMaxPacketSize(1000);
    // 600 bytes and then 600 more.
    const std::string frames = "027e0258" + std::string(1200, '7') + "807e0258" + std::string(1200, '7');
    // In the header 027e0258, 02 is a binary frame that is not final, 7e announces a 16-bit length
    // and 0x0258 is 600. The 1200 digits behind it are 600 bytes of 0x77. The second header starts
    // with 80, a final continuation.
    SocketPeer peer("ws_server.py", {"frames", frames});
    ASSERT_TRUE(peer.Running()) << peer.Error();
    hbSocket* socket = TcpTo(peer.Port());
    ASSERT_NE(socket, nullptr);
    RawWebSocketClient client(Url(peer.Port()), new RawWebSocketClientPlaintextStream(socket));
    ASSERT_EQ(Open(client), kWebSocketOpen);
    EXPECT_TRUE(tessel_test::WaitUntil([&] {
        uint8_t* data;
        int64_t length;
        bool text;
        // Checked in each round, so that the first fragment is not handed out on its own while the
        // second is still on its way.
        EXPECT_FALSE(client.ReceiveMessage(&data, &length, &text));
        return client.IsClosed();
    }));
    // The number reported is the sum of the fragments, 1200, and not the 600 of the frame that
    // went over.
    EXPECT_NE(Console().find("WebSocket frame of 1200 bytes exceeds the limit, closing.\n"),
              std::string::npos)
        << Console();
}

TEST_F(WebSocketClientTest, WaitForConnectionGivesUpAfterItsTimeOut) {
    SocketPeer peer("ws_server.py", {"silent"});
    ASSERT_TRUE(peer.Running()) << peer.Error();
    hbSocket* socket = TcpTo(peer.Port());
    ASSERT_NE(socket, nullptr);
    RawWebSocketClient client(Url(peer.Port()), new RawWebSocketClientPlaintextStream(socket));
    // Running out of time is no failure: the state stays pending, and the caller decides what to
    // do with the connection.
    EXPECT_EQ(client.WaitForConnection(120), kWebSocketPending);
    SocketPeer answering("ws_server.py", {"split"});
    ASSERT_TRUE(answering.Running()) << answering.Error();
    hbSocket* other = TcpTo(answering.Port());
    ASSERT_NE(other, nullptr);
    RawWebSocketClient opening(Url(answering.Port()), new RawWebSocketClientPlaintextStream(other));
    // The split peer writes its response in three parts 0.2 s apart, so with -1 the call must keep
    // waiting through them and not come back with the first pending state.
    EXPECT_EQ(opening.WaitForConnection(-1), kWebSocketOpen);
}

// Sockets against the websockets library's server ------------------------------------------------------

TEST_F(WebSocketClientTest, ASocketConnectsAndEchoesMessagesOfEveryLengthForm) {
    SocketPeer peer("ws_server.py", {"echo"});
    ASSERT_TRUE(peer.Running()) << peer.Error();
    const std::string url = "ws://127.0.0.1:" + std::to_string(peer.Port()) + "/echo?room=1";
    ASSERT_EQ(ConnectRaw(6, url), 0) << Console();
    EXPECT_NE(Console().find("Socket(" + std::to_string(socketId_) +
                             "): Waiting for synchronous connection to 127.0.0.1 to complete...\n"),
              std::string::npos);
    // The query is part of the requested path, so it has to reach the server along with it.
    EXPECT_EQ(peer.NextLine(), "open /echo?room=1");

    // The server refuses unmasked client frames, so every echo also shows the masking.
    const size_t lengths[] = {1, 125, 126, 65535, 65536, 300000};
    // The lengths stand on both sides of the points where the length field changes form: up to 125
    // it fits in 7 bits, from 126 to 65535 it takes 16, and from 65536 it takes 64. They are sent
    // without waiting for an echo in between, so the later checks by index also show that order is
    // kept.
    for (size_t n : lengths) {
        const std::vector<uint8_t> payload = Pattern(n);
        const int32_t buffer = NewBuffer(payload);
        EXPECT_EQ(
            Num("network_send_raw", {N(socketId_), N(buffer), N(static_cast<double>(n)), N(kSendBinary)}),
            static_cast<double>(n));
    }
    const int32_t text = NewBuffer(Bytes("hello"));
    EXPECT_EQ(Num("network_send_raw", {N(socketId_), N(text), N(5), N(kSendText)}), 5);
    // Six binary echoes and one text echo are due, hence more than std::size(lengths) events.
    ASSERT_TRUE(FramesUntil([&] { return DataEvents().size() > std::size(lengths); })) << Console();
    const std::vector<NetEvent> data = DataEvents();
    for (size_t i = 0; i < std::size(lengths); ++i) {
        EXPECT_EQ(data[i].buffer, Pattern(lengths[i])) << lengths[i];
        EXPECT_EQ(data[i].numbers.at("message_type"), 1) << lengths[i];
        EXPECT_EQ(data[i].numbers.at("id"), socketId_);
    }
    EXPECT_EQ(data.back().buffer, Bytes("hello"));
    EXPECT_EQ(data.back().numbers.at("message_type"), 2);
}

TEST_F(WebSocketClientTest, PacketsFragmentsPingsAndTheCloseHandshake) {
    SocketPeer peer("ws_server.py", {"echo"});
    ASSERT_TRUE(peer.Running()) << peer.Error();
    ASSERT_EQ(ConnectRaw(6, "ws://127.0.0.1:" + std::to_string(peer.Port()) + "/"), 0) << Console();
    // A framed packet travels as one binary message and arrives without its header.
    const int32_t packet = NewBuffer(Bytes("packet"));
    // The result counts the 6 bytes of the caller's data and not the header that goes out in front
    // of them.
    EXPECT_EQ(Num("network_send_packet", {N(socketId_), N(packet), N(6)}), 6);
    ASSERT_TRUE(FramesUntil([&] { return DataEvents().size() == 1; })) << Console();
    EXPECT_EQ(DataEvents()[0].buffer, Bytes("packet"));
    EXPECT_EQ(DataEvents()[0].numbers.at("message_type"), 1);

    // The peer acts on certain texts, such as "fragments" or "close 1000". The return value is
    // passed on because the last call in this test checks for -1.
    auto command = [&](const char* text) {
        const int32_t buffer = NewBuffer(Bytes(text));
        return Num("network_send_raw", {N(socketId_), N(buffer), N(std::strlen(text)), N(kSendText)});
    };
    // Three fragments arrive as one text message.
    command("fragments");
    ASSERT_TRUE(FramesUntil([&] { return DataEvents().size() == 2; }));
    EXPECT_EQ(DataEvents()[1].buffer, Bytes("abcdef"));
    EXPECT_EQ(DataEvents()[1].numbers.at("message_type"), 2);
    // The library's ping is answered.
    command("ping");
    // The client answers a ping while it reads, so the runtime has to keep running during the wait
    // for the peer's line.
    EXPECT_EQ(peer.PumpedLineStarting("pong"), "pong");
    // A message ending in an unfinished framed packet is dropped.
    const std::vector<uint8_t> unfinished = Join({Words({kNetPacketTag, 12, 100}), Pattern(20)});
    // Three words make 12 bytes, and with the 20 of the pattern the message has 32. The header
    // announces 100 bytes of payload, so the packet can never be completed from this message. It
    // goes out raw and is refused when its echo comes in.
    const int32_t cut = NewBuffer(unfinished);
    Num("network_send_raw", {N(socketId_), N(cut), N(32), N(kSendBinary)});
    ASSERT_TRUE(FramesUntil([&] {
        return Console().find("Got a WebSocket message, but UnpackTKV() didn't like it, dropping!\n") !=
               std::string::npos;
    }));
    // The server closes with 1000: we answer with the same code, so it sees a clean close.
    command("close 1000");
    EXPECT_EQ(peer.PumpedLineStarting("closed"), "closed 1000");
    EXPECT_NE(Console().find("WebSocket connection closed, error code 1000.\n"), std::string::npos);
    // The socket stays in the table and keeps its client after the close. The script still owns
    // the id, and sends on it have to fail in an orderly way.
    hbSocket* socket = SocketTable_Socket(socketId_);
    ASSERT_NE(socket, nullptr);
    ASSERT_NE(socket->wsClient, nullptr);
    EXPECT_TRUE(socket->wsClient->IsClosed());
    // No event for it, and nothing more to send on.
    EXPECT_TRUE(EventsOfType(kNetworkEventDisconnect).empty());
    EXPECT_EQ(command("late"), -1);
}

TEST_F(WebSocketClientTest, TheUrlAndThePortArgument) {
    SocketPeer peer("ws_server.py", {"echo"});
    ASSERT_TRUE(peer.Running()) << peer.Error();
    // A non-zero port argument wins over the URL's.
    EXPECT_EQ(ConnectRaw(6, "ws://127.0.0.1:1/p", peer.Port()), 0) << Console();
    // Only the port is replaced: the path still comes from the URL.
    EXPECT_EQ(peer.NextLine(), "open /p");

    // A wss socket upgrades an insecure URL, port 80 becoming 443 (where nothing listens here).
    ResetConsole();
    // The connect fails, but the rewritten URL stays on the socket, and that is what the checks
    // below read.
    EXPECT_EQ(ConnectRaw(7, "ws://127.0.0.1/x"), -1);
    EXPECT_NE(Console().find("Socket type is eSocketType_wss, but URL (ws://127.0.0.1/x) is insecure - "
                             "upgrading to wss://\n"),
              std::string::npos);
    const hbSocket* upgraded = SocketTable_Socket(socketId_);
    EXPECT_EQ(upgraded->wsUrl.secure, 1);
    EXPECT_EQ(upgraded->wsUrl.port, 443);
    // A ws socket keeps a secure URL secure.
    EXPECT_EQ(ConnectRaw(6, "wss://127.0.0.1:" + std::to_string(tessel_test::ClosedPort()) + "/"), -1);
    EXPECT_EQ(SocketTable_Socket(socketId_)->wsUrl.secure, 1);

    // The console is compared as a whole further down, which also shows that a URL refused by the
    // parser leads to no connection message.
    ResetConsole();
    EXPECT_EQ(ConnectRaw(6, "http://127.0.0.1/"), -1);
    EXPECT_EQ(Console(), "Unable to parse WebSocket URL 'http://127.0.0.1/'\n");
}

TEST_F(WebSocketClientTest, AsynchronousConnectsReportTheirOutcome) {
    SocketPeer peer("ws_server.py", {"echo"});
    SocketPeer silent("ws_server.py", {"silent"});
    ASSERT_TRUE(peer.Running() && silent.Running());
    // Long enough for the answering peer on a loaded machine.
    g_NetworkTimeout = 2000;
    const int good = static_cast<int>(Num("network_create_socket", {N(6)}));
    const int mute = static_cast<int>(Num("network_create_socket", {N(6)}));
    // The asynchronous call returns the socket's id as soon as the attempt is under way. Whether
    // it worked is told later by the event, so both calls succeed here although one peer never
    // answers.
    EXPECT_EQ(Num("network_connect_raw_async",
                  {N(good), S(("ws://127.0.0.1:" + std::to_string(peer.Port())).c_str()), N(0)}),
              good);
    EXPECT_EQ(Num("network_connect_raw_async",
                  {N(mute), S(("ws://127.0.0.1:" + std::to_string(silent.Port())).c_str()), N(0)}),
              mute);
    // The answering peer's event can come early, while the silent one's needs the full time-out;
    // the wait is over when both are in.
    ASSERT_TRUE(FramesUntil([&] { return EventsOfType(kNetworkEventNonBlockingConnect).size() == 2; }))
        << Console();
    // The two events may come in either order, so each is matched by its socket id.
    for (const NetEvent& event : EventsOfType(kNetworkEventNonBlockingConnect))
        EXPECT_EQ(event.numbers.at("succeeded"), event.numbers.at("socket") == good ? 1 : 0);
    // The text is compared just up to "start=", since the times behind it differ from run to run.
    EXPECT_NE(Console().find("Socket(" + std::to_string(mute) + "): WebSocket connection timed out (start="),
              std::string::npos);
    // The open one carries messages.
    const int32_t buffer = NewBuffer(Bytes("async"));
    EXPECT_EQ(Num("network_send_raw", {N(good), N(buffer), N(5), N(kSendText)}), 5);
    ASSERT_TRUE(FramesUntil([&] { return DataEvents().size() == 1; }));
    EXPECT_EQ(DataEvents()[0].buffer, Bytes("async"));
}

TEST_F(WebSocketClientTest, ConnectsWithTheHandshakeToTheRuntimesOwnServer) {
    const int server = NewServer(6, false);
    const int id = static_cast<int>(Num("network_create_socket", {N(6)}));
    const std::string url = "ws://127.0.0.1:" + std::to_string(ServerPort(server)) + "/";
    // Unlike the raw variant, network_connect goes through the runtime's own handshake once the
    // WebSocket is open, and the call reports 0 after both. The port argument of 0 leaves the
    // server's port in the URL to count.
    ASSERT_EQ(Num("network_connect", {N(id), S(url.c_str()), N(0)}), 0) << Console();
    EXPECT_NE(Console().find("Handshake completed.\n"), std::string::npos);
    ASSERT_TRUE(FramesUntil([&] { return EventsOfType(kNetworkEventConnect).size() == 1; })) << Console();
    // Both ways: a packet to the server's client socket, and one back.
    const int32_t buffer = NewBuffer(Bytes("up"));
    EXPECT_EQ(Num("network_send_packet", {N(id), N(buffer), N(2)}), 2);
    ASSERT_TRUE(FramesUntil([&] { return DataEvents().size() == 1; }));
    EXPECT_EQ(DataEvents()[0].buffer, Bytes("up"));
    // The connect event names the socket the server accepted. It is the other end of id, and
    // sending on it brings data back to the client.
    const int accepted = static_cast<int>(EventsOfType(kNetworkEventConnect)[0].numbers.at("socket"));
    const int32_t down = NewBuffer(Bytes("down"));
    EXPECT_EQ(Num("network_send_packet", {N(accepted), N(down), N(4)}), 4);
    ASSERT_TRUE(FramesUntil([&] { return DataEvents().size() == 2; }));
    EXPECT_EQ(DataEvents()[1].buffer, Bytes("down"));
    // The event for the way back carries the client's own id, which tells it apart from the one
    // the server's side got before.
    EXPECT_EQ(DataEvents()[1].numbers.at("id"), id);
}

TEST_F(WebSocketClientTest, SendsFailOnceAServerThatStoppedReadingHoldsTheLimit) {
    Network_SetMaxPacketSize(256 * 1024);
    SocketPeer peer("ws_server.py", {"stall"});
    ASSERT_TRUE(peer.Running()) << peer.Error();
    ASSERT_EQ(ConnectRaw(6, "ws://127.0.0.1:" + std::to_string(peer.Port()) + "/"), 0) << Console();
    const int32_t buffer = NewBuffer(Pattern(16384));
    int sends = 0;
    double result = 0;
    // The system's socket buffers take the first sends even though the peer no longer reads, so
    // the queue starts to fill some way into the loop. 2000 sends would be about 31 MiB; sixteen
    // payloads of 16384 bytes already equal the limit of 262144.
    for (; sends < 2000 && result >= 0; ++sends)
        result = Num("network_send_raw", {N(socketId_), N(buffer), N(16384), N(kSendBinary)});
    EXPECT_EQ(result, -1);
    EXPECT_LT(sends, 2000);
    const RawWebSocketClient* client = SocketTable_Socket(socketId_)->wsClient;
    ASSERT_NE(client, nullptr);
    EXPECT_LE(client->QueuedBytes(), 256 * 1024);
    // Refused sends queue nothing.
    const int64_t queued = client->QueuedBytes();
    // Were refused messages queued all the same, twenty of them would add more than 300000 bytes.
    // The comparison below allows for less than before, as the system may still take some of the
    // queue in the meantime.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Num("network_send_raw", {N(socketId_), N(buffer), N(16384), N(kSendBinary)}), -1);
    EXPECT_LE(client->QueuedBytes(), queued);
}

TEST_F(WebSocketClientTest, APeerThatResetTheConnectionClosesTheClient) {
    SocketPeer peer("ws_server.py", {"reset"});
    ASSERT_TRUE(peer.Running()) << peer.Error();
    ASSERT_EQ(ConnectRaw(6, "ws://127.0.0.1:" + std::to_string(peer.Port()) + "/"), 0) << Console();
    // Waits for the peer's word that it has reset the connection, so that the sends below meet a
    // dead connection and not a live one.
    ASSERT_EQ(peer.LineStarting("reset"), "reset");
    const int32_t buffer = NewBuffer(Bytes("gone"));
    double result = 0;
    // A send may still be accepted before the error from the reset shows, so up to 100 are tried
    // and the loop ends with the first refusal.
    for (int i = 0; i < 100 && result >= 0; ++i)
        result = Num("network_send_raw", {N(socketId_), N(buffer), N(4)});
    EXPECT_EQ(result, -1);
    const RawWebSocketClient* client = SocketTable_Socket(socketId_)->wsClient;
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(SocketTable_Socket(socketId_)->wsClient->IsClosed());
    // What was waiting to be sent is dropped with the connection, as nobody is left to take it.
    EXPECT_EQ(client->QueuedBytes(), 0);
}

// TLS ------------------------------------------------------------------------------------------------

TEST_F(WebSocketClientTest, WssOpensAndEchoesWithATrustedCertificate) {
    ASSERT_TRUE(certificatesMade_);
    // The CA file set for HTTP also counts for WebSocket TLS. It has to be named before the
    // connect, which is when the certificate is checked.
    Http_SetCaFile(Cert("ca.pem").c_str());
    SocketPeer peer("ws_server.py", [&] {
        std::vector<std::string> args{"echo"};
        for (const std::string& a : TlsArgs("good")) args.push_back(a);
        return args;
    }());
    ASSERT_TRUE(peer.Running()) << peer.Error();
    // By name, and by address (checked as an address, with no server name sent).
    for (const char* host : {"localhost", "127.0.0.1"}) {
        // Both hosts use the same peer and the same fixture, so the events of the first round have
        // to go before the wait for exactly one.
        events_.clear();
        const std::string url = std::string("wss://") + host + ":" + std::to_string(peer.Port()) + "/tls";
        ASSERT_EQ(ConnectRaw(7, url), 0) << host << Console();
        EXPECT_EQ(peer.LineStarting("open "), "open /tls");
        // A TLS record holds at most 16384 bytes of data, so this message spans at least 13 of
        // them and has to be put together from several reads.
        const std::vector<uint8_t> payload = Pattern(200000);
        const int32_t buffer = NewBuffer(payload);
        EXPECT_EQ(Num("network_send_raw", {N(socketId_), N(buffer), N(200000), N(kSendBinary)}), 200000);
        ASSERT_TRUE(FramesUntil([&] { return DataEvents().size() == 1; })) << Console();
        EXPECT_EQ(DataEvents()[0].buffer, payload);
        FreeSocket(socketId_);
    }
}

TEST_F(WebSocketClientTest, WssRefusesCertificatesItCannotTrust) {
    ASSERT_TRUE(certificatesMade_);
    struct Case {
        const char* cert;
        bool trustCa;
    };
    // Another name; a certificate of nobody we trust; and ours, while the test CA is not named.
    const Case cases[] = {{"other", true}, {"stranger", true}, {"good", false}};
    for (const Case& c : cases) {
        // Passing null takes back the CA file of the round before. Otherwise the "good" row would
        // connect, as its certificate is signed by that CA.
        Http_SetCaFile(c.trustCa ? Cert("ca.pem").c_str() : nullptr);
        std::vector<std::string> args{"echo"};
        for (const std::string& a : TlsArgs(c.cert)) args.push_back(a);
        SocketPeer peer("ws_server.py", args);
        ASSERT_TRUE(peer.Running()) << peer.Error();
        ResetConsole();
        EXPECT_EQ(ConnectRaw(7, "wss://localhost:" + std::to_string(peer.Port()) + "/"), -1) << c.cert;
        const std::string failed = "Socket(" + std::to_string(socketId_) + "): SSL handshake failed.\n";
        // The position is kept so that the reason is searched for behind the failure line and
        // belongs to this handshake.
        const size_t at = Console().find(failed);
        ASSERT_NE(at, std::string::npos) << c.cert << Console();
        EXPECT_NE(Console().find("certificate verify failed", at), std::string::npos) << c.cert << Console();
        // A handshake that fails must give back its share of the TLS context, or the count would
        // grow with each refused connection.
        EXPECT_EQ(WebSocketTls_ContextUsersForTest(), 0);
    }
}

TEST_F(WebSocketClientTest, TheTlsStreamOnItsOwn) {
    // Read before the connection exists.
    hbSocket loose(7);
    {
        // The block ends this stream's life before the second half of the test, which uses a real
        // connection.
        RawWebSocketClientSSLStream stream(&loose, "localhost");
        char byte;
        EXPECT_EQ(stream.Read(&byte, 1), -1);
        EXPECT_FALSE(stream.HasData());
        EXPECT_EQ(Console(),
                  "RawWebSocketClientSSLStream::Read() called with null m_ssl - connection not ready?\n");
    }
    // A server that never answers the hello: pending until the time-out, then expired.
    SocketPeer silent("ws_server.py", {"silent"});
    ASSERT_TRUE(silent.Running()) << silent.Error();
    hbSocket* socket = TcpTo(silent.Port(), 7);
    ASSERT_NE(socket, nullptr);
    // Shortened before the first Connect, so that the expiry comes well within the bounded wait.
    g_NetworkTimeout = 300;
    RawWebSocketClientSSLStream stream(socket, "localhost");
    ResetConsole();
    int pending = 0, state = 0;
    tessel_test::WaitUntil([&] {
        // The stream answers 0 while the handshake is under way and 2 once it has expired. Any
        // other value also ends the wait and then fails the check below.
        state = stream.Connect();
        pending += state == 0;
        return state != 0;
    });
    EXPECT_EQ(state, 2);
    EXPECT_GT(pending, 1);
    EXPECT_NE(Console().find("Socket(" + std::to_string(socketId_) + "): SSL handshake expired (start="),
              std::string::npos)
        << Console();
}

TEST_F(WebSocketClientTest, OpenTlsSocketsShareOneContext) {
    ASSERT_TRUE(certificatesMade_);
    Http_SetCaFile(Cert("ca.pem").c_str());
    std::vector<std::string> args{"echo"};
    for (const std::string& a : TlsArgs("good")) args.push_back(a);
    SocketPeer peer("ws_server.py", args);
    ASSERT_TRUE(peer.Running()) << peer.Error();
    const std::string url = "wss://localhost:" + std::to_string(peer.Port()) + "/";
    // Checked first because the count belongs to the process: a socket left over from an earlier
    // test would spoil the numbers that follow.
    EXPECT_EQ(WebSocketTls_ContextUsersForTest(), 0);
    ASSERT_EQ(ConnectRaw(7, url), 0) << Console();
    // ConnectRaw is about to overwrite socketId_, and the first socket is freed by its id later.
    const int first = socketId_;
    ASSERT_EQ(ConnectRaw(7, url), 0) << Console();
    EXPECT_EQ(WebSocketTls_ContextUsersForTest(), 2);
    FreeSocket(first);
    EXPECT_EQ(WebSocketTls_ContextUsersForTest(), 1);
    FreeSocket(socketId_);
    EXPECT_EQ(WebSocketTls_ContextUsersForTest(), 0);
    // With the last user gone the context has to be made again for this connect, so dropping it
    // must leave nothing behind that blocks a new one.
    ASSERT_EQ(ConnectRaw(7, url), 0) << Console();
    EXPECT_EQ(WebSocketTls_ContextUsersForTest(), 1);
}

TEST_F(WebSocketClientTest, AContextThatCannotBeMadeFailsTheConnectAndNothingElse) {
    SocketPeer peer("ws_server.py", {"silent"});
    ASSERT_TRUE(peer.Running()) << peer.Error();
    // The peer accepts the TCP connection, so the failures below come from the context and not
    // from a refused connect. TearDown turns the switch off again, even when an assertion ends the
    // test early.
    WebSocketTls_FailContextCreationForTest(true);
    const std::string url = "wss://127.0.0.1:" + std::to_string(peer.Port()) + "/";
    EXPECT_EQ(ConnectRaw(7, url), -1);
    EXPECT_NE(Console().find("Unable to create SSL_CTX.\n"), std::string::npos) << Console();
    const int id = static_cast<int>(Num("network_create_socket", {N(7)}));
    // The call itself still returns the id, as for an attempt that is under way; the failure is
    // told by the event with succeeded 0.
    EXPECT_EQ(Num("network_connect_raw_async", {N(id), S(url.c_str()), N(0)}), id);
    ASSERT_TRUE(FramesUntil([&] { return EventsOfType(kNetworkEventNonBlockingConnect).size() == 1; }));
    EXPECT_EQ(EventsOfType(kNetworkEventNonBlockingConnect)[0].numbers.at("succeeded"), 0);
    // Neither attempt got a context, so neither may be counted as a user of one.
    EXPECT_EQ(WebSocketTls_ContextUsersForTest(), 0);
}

}  // namespace
}  // namespace net_test
