// Sending, checked byte for byte by the peers: framed packets, raw bytes and their options,
// datagrams with and without the header, broadcasts inside a network namespace of their own, the
// script's buffer and size, peers that have gone or stopped reading, and binding.
#include <arpa/inet.h>
#include <net/if.h>
#include <net/route.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime_error.h"
#include "net/hb_socket.h"
#include "net/socket_table.h"
#include "socket_fixture.h"
#include "support/waiting.h"

namespace net_test {
namespace {

class SocketSend : public SocketTest {
protected:
    // The id indexes the slot table directly, so pass only one that a create call returned.
    hbSocket* Socket(int id) { return g_SocketSlots[id].socket; }
    // A TCP socket connected without the handshake.
    int Connected(const SocketPeer& peer) {
        const int id = static_cast<int>(Num("network_create_socket", {N(0)}));
        // A function that returns a value cannot use ASSERT, so a failed connection is only
        // recorded here, and the test goes on to its next check.
        EXPECT_EQ(Num("network_connect_raw", {N(id), S("127.0.0.1"), N(peer.Port())}), 0) << Console();
        return id;
    }
    // A UDP socket bound to a port the kernel picks.
    int BoundUdp() { return static_cast<int>(Num("network_create_socket_ext", {N(1), N(0)})); }
};

// One datagram line of the UDP recorder: its source port and bytes.
struct Datagram {
    // Stays -1, with no bytes, when no datagram line came, so a comparison with a real port or
    // payload fails.
    int sourcePort = -1;
    std::vector<uint8_t> bytes;
};
// Splits a line at its first blank: "40000 616263" gives source port 40000 and the bytes 0x61,
// 0x62, 0x63.
Datagram NextDatagram(SocketPeer& peer) {
    Datagram datagram;
    const std::string line = peer.NextLine();
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) return datagram;
    datagram.sourcePort = std::stoi(line.substr(0, blank));
    for (size_t i = blank + 1; i + 1 < line.size(); i += 2)
        datagram.bytes.push_back(static_cast<uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
    return datagram;
}

// All sends share one connection and each is read back before the next, so a byte too many or too
// few also upsets the comparisons that follow.
TEST_F(SocketSend, PacketsAndRawBytesReachThePeerAsSent) {
    SocketPeer recorder("tcp_recorder.py");
    ASSERT_TRUE(recorder.Running()) << recorder.Error();
    const int id = Connected(recorder);
    ASSERT_EQ(recorder.NextLine(), "open");
    // 0 checks a header on its own, and 70000 a payload longer than 16 bits can count.
    for (size_t n : {0u, 1u, 100u, 4096u, 70000u}) {
        const std::vector<uint8_t> payload = Pattern(n);
        const int32_t buffer = NewBuffer(payload);
        // The result counts the header too: 100 bytes of payload give 112.
        EXPECT_EQ(Num("network_send_packet", {N(id), N(buffer), N(static_cast<double>(n))}), n + 12);
        EXPECT_EQ(recorder.Bytes(n + 12), Framed(payload)) << n;
        // A raw send of nothing puts no bytes on the wire, so the peer would have nothing to show
        // for it.
        if (n == 0) continue;
        EXPECT_EQ(Num("network_send_raw", {N(id), N(buffer), N(static_cast<double>(n))}), n);
        EXPECT_EQ(recorder.Bytes(n), payload) << n;
    }
}

TEST_F(SocketSend, RawOptionsAreReportedAndTheBytesStillGoOutRaw) {
    SocketPeer recorder("tcp_recorder.py");
    ASSERT_TRUE(recorder.Running()) << recorder.Error();
    const int id = Connected(recorder);
    const int32_t buffer = NewBuffer({'a', 'b', 'c'});
    struct Case {
        double options;
        const char* error;
    };
    // The messages tie 1 to binary, 2 to text and 3 to both together; 4 and -1 lie outside the
    // accepted values on either side.
    const Case cases[] = {
        {0, ""},
        {1, "network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket"},
        {2, "network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket"},
        {3, "network_send_raw() - Invalid combined use of network_send_binary and network_send_text"},
        {4, "network_send_raw() - Invalid 'options' parameter"},
        {-1, "network_send_raw() - Invalid 'options' parameter"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf("network_send_raw", {N(id), N(buffer), N(3), N(c.options)}), c.error) << c.options;
        // Reading the three bytes after each case proves that the reported error did not stop the
        // send, and leaves the stream empty for the next case.
        EXPECT_EQ(recorder.Bytes(3), (std::vector<uint8_t>{'a', 'b', 'c'})) << c.options;
    }
    // With errors suppressed the call's return value can be checked: the 3 bytes are counted as
    // sent despite the bad options. TearDown clears the flag.
    g_RuntimeErrorsSuppressed = true;
    EXPECT_EQ(Num("network_send_raw", {N(id), N(buffer), N(3), N(3)}), 3);
}

TEST_F(SocketSend, TheScriptsBufferAndSizeAreChecked) {
    SocketPeer recorder("tcp_recorder.py");
    SocketPeer udp_peer("udp_recorder.py");
    ASSERT_TRUE(recorder.Running()) << recorder.Error();
    ASSERT_TRUE(udp_peer.Running()) << udp_peer.Error();
    const int tcp = Connected(recorder);
    const int udp = BoundUdp();
    const std::vector<uint8_t> sixteen = Pattern(16);
    const int32_t buffer = NewBuffer(sixteen);
    // Far more than the 16 bytes the buffer holds, so a send that trusted the size would return a
    // much larger count.
    const double mebibyte = 1 << 20;

    // A size past the buffer is cut to its bytes.
    EXPECT_EQ(Num("network_send_packet", {N(tcp), N(buffer), N(mebibyte)}), 28);
    // 16 bytes and the 12 of the header make 28, and the size word inside the header must say 16
    // too, not the size asked for.
    EXPECT_EQ(recorder.Bytes(28), Framed(sixteen));
    EXPECT_EQ(Num("network_send_raw", {N(tcp), N(buffer), N(mebibyte)}), 16);
    EXPECT_EQ(recorder.Bytes(16), sixteen);
    EXPECT_EQ(Num("network_send_udp", {N(udp), S("127.0.0.1"), N(udp_peer.Port()), N(buffer), N(mebibyte)}),
              28);
    EXPECT_EQ(NextDatagram(udp_peer).bytes, Framed(sixteen));
    EXPECT_EQ(
        Num("network_send_udp_raw", {N(udp), S("127.0.0.1"), N(udp_peer.Port()), N(buffer), N(mebibyte)}),
        16);
    EXPECT_EQ(NextDatagram(udp_peer).bytes, sixteen);

    // A negative size, a buffer that does not exist, an id not in use: -1 and nothing sent.
    const int missing = buffer + 50;
    struct Case {
        const char* builtin;
        std::vector<double> args;  // the host argument of the UDP sends is added at position 1
    };
    // Each built-in gets at least a negative size and a socket id not in use; the four unicast
    // ones also get the missing buffer. Everything else in a row is valid, so a single argument is
    // the cause of the refusal.
    const Case cases[] = {
        {"network_send_packet", {double(tcp), double(buffer), -1}},
        {"network_send_packet", {double(tcp), double(missing), 4}},
        {"network_send_packet", {40, double(buffer), 4}},
        {"network_send_packet", {64, double(buffer), 4}},
        {"network_send_raw", {double(tcp), double(buffer), -5}},
        {"network_send_raw", {double(tcp), double(missing), 4}},
        {"network_send_raw", {-1, double(buffer), 4}},
        {"network_send_udp", {double(udp), double(udp_peer.Port()), double(buffer), -1}},
        {"network_send_udp", {double(udp), double(udp_peer.Port()), double(missing), 4}},
        {"network_send_udp", {30, double(udp_peer.Port()), double(buffer), 4}},
        {"network_send_udp_raw", {double(udp), double(udp_peer.Port()), double(buffer), -1}},
        {"network_send_udp_raw", {double(udp), double(udp_peer.Port()), double(missing), 4}},
        {"network_send_udp_raw", {99, double(udp_peer.Port()), double(buffer), 4}},
        {"network_send_broadcast", {double(udp), double(udp_peer.Port()), double(buffer), -1}},
        {"network_send_broadcast", {63, double(udp_peer.Port()), double(buffer), 4}},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(N(a));
        // Matches both UDP sends but not the broadcast, which takes no host. The order becomes id,
        // host, port, buffer, size.
        if (std::strstr(c.builtin, "udp")) args.insert(args.begin() + 1, S("127.0.0.1"));
        EXPECT_EQ(Num(c.builtin, std::move(args)), -1)
            << c.builtin << " " << ::testing::PrintToString(c.args);
    }
    // The broadcast raises a script error for a missing buffer where the other sends return -1, so
    // this case cannot stand in the table above.
    EXPECT_EQ(ErrorOf("network_send_broadcast", {N(udp), N(udp_peer.Port()), N(missing), N(4)}),
              "Illegal Buffer ID");

    // Nothing of the refused sends arrived: the next bytes are these.
    const int32_t marker = NewBuffer({'e', 'n', 'd'});
    ASSERT_EQ(Num("network_send_raw", {N(tcp), N(marker), N(3)}), 3);
    // TCP keeps its order, so any byte let through by a refused send would come before this marker
    // and spoil the comparison. The UDP marker below works the same way with the next recorded
    // datagram.
    EXPECT_EQ(recorder.Bytes(3), (std::vector<uint8_t>{'e', 'n', 'd'}));
    ASSERT_EQ(Num("network_send_udp_raw", {N(udp), S("127.0.0.1"), N(udp_peer.Port()), N(marker), N(3)}), 3);
    EXPECT_EQ(NextDatagram(udp_peer).bytes, (std::vector<uint8_t>{'e', 'n', 'd'}));
}

TEST_F(SocketSend, DatagramsWithAndWithoutTheHeader) {
    SocketPeer peer("udp_recorder.py");
    ASSERT_TRUE(peer.Running()) << peer.Error();
    const int id = BoundUdp();
    // The port the runtime recorded for the bound socket; each datagram must carry it as its
    // source, which shows that sends leave from this socket and not from a temporary one.
    const int source = Socket(id)->localPort;
    ASSERT_GT(source, 0);
    for (size_t n : {1u, 100u, 1400u}) {
        const std::vector<uint8_t> payload = Pattern(n);
        const int32_t buffer = NewBuffer(payload);
        // The framed send goes to a host name and the raw one to a literal address, so both forms
        // of host are used.
        EXPECT_EQ(Num("network_send_udp", {N(id), S("localhost"), N(peer.Port()), N(buffer), N(double(n))}),
                  n + 12);
        Datagram datagram = NextDatagram(peer);
        EXPECT_EQ(datagram.sourcePort, source);
        EXPECT_EQ(datagram.bytes, Framed(payload));
        EXPECT_EQ(
            Num("network_send_udp_raw", {N(id), S("127.0.0.1"), N(peer.Port()), N(buffer), N(double(n))}), n);
        datagram = NextDatagram(peer);
        EXPECT_EQ(datagram.sourcePort, source);
        EXPECT_EQ(datagram.bytes, payload);
    }

    // The failures of a send to an address.
    const int32_t big = NewBuffer(Pattern(70000));
    const int32_t small = NewBuffer(Pattern(8));
    EXPECT_EQ(Num("network_send_udp_raw", {N(id), S("127.0.0.1"), N(peer.Port()), N(big), N(70000)}),
              kSendFailed);
    // 65500 bytes would fit on their own, but the 12-byte header brings them to 65512, past the
    // limit of 65507.
    EXPECT_EQ(Num("network_send_udp", {N(id), S("127.0.0.1"), N(peer.Port()), N(big), N(65500)}),
              kSendFailed);
    EXPECT_EQ(Num("network_send_udp", {N(id), S(""), N(peer.Port()), N(small), N(8)}), EAI_NONAME);
    // Cut to 16 bits, 65536 + port would be the peer's real port, so a missing range check would
    // deliver the datagram instead of giving -1.
    EXPECT_EQ(Num("network_send_udp", {N(id), S("127.0.0.1"), N(65536 + peer.Port()), N(small), N(8)}), -1);
    EXPECT_EQ(Num("network_send_udp_raw", {N(id), S("127.0.0.1"), N(-1), N(small), N(8)}), -1);
    // Shows that the socket still works after the failures. The peer's next line must be these 8
    // bytes, so none of the refused sends reached it.
    ASSERT_EQ(Num("network_send_udp_raw", {N(id), S("127.0.0.1"), N(peer.Port()), N(small), N(8)}), 8);
    EXPECT_EQ(NextDatagram(peer).bytes, Pattern(8));
}

// A send to a peer that has gone returns -1; without MSG_NOSIGNAL the process would die here.
TEST_F(SocketSend, APeerThatHasGoneGivesMinusOne) {
    SocketPeer recorder("tcp_recorder.py", {"--close"});
    ASSERT_TRUE(recorder.Running()) << recorder.Error();
    const int id = Connected(recorder);
    // Waits until the peer reports its close, so the sends below run against a connection the
    // other side has already left.
    ASSERT_EQ(recorder.LineStarting("closed"), "closed");
    const int32_t buffer = NewBuffer(Pattern(64));
    double result = 0;
    // The first send after the close can still succeed, since the kernel only queues the bytes;
    // the failure shows once the peer's side has answered with a reset. Hence the repeated tries.
    EXPECT_TRUE(tessel_test::WaitUntil([&] {
        result = Num("network_send_packet", {N(id), N(buffer), N(64)});
        return result < 0;
    }));
    EXPECT_EQ(result, -1);
    // The raw send must report the dead connection in the same way as the framed one.
    EXPECT_EQ(Num("network_send_raw", {N(id), N(buffer), N(64)}), -1);
}

// A peer that stopped reading: the stored write time-out bounds each send, so the game never
// freezes on it.
TEST_F(SocketSend, APeerThatStoppedReadingNeverBlocksASendForEver) {
    SocketPeer recorder("tcp_recorder.py", {"--no-read"});
    ASSERT_TRUE(recorder.Running()) << recorder.Error();
    const int id = Connected(recorder);
    const int32_t buffer = NewBuffer(Pattern(65536));
    double result = 65536;
    // The loop stops at the first send that is not taken whole. Its bound of 4000 sends, 250 MiB
    // in all, is meant to exceed what the socket buffers of both sides can hold.
    for (int i = 0; i < 4000 && result == 65536; ++i)
        result = Num("network_send_raw", {N(id), N(buffer), N(65536)});
    // Passes for a partial count as well as for a negative result; what matters is that the call
    // came back.
    EXPECT_LT(result, 65536);
}

TEST_F(SocketSend, BindingTakesExactlyThePortAskedFor) {
    SocketPeer udp_peer("udp_recorder.py");
    SocketPeer tcp_peer("tcp_recorder.py");
    ASSERT_TRUE(udp_peer.Running()) << udp_peer.Error();
    ASSERT_TRUE(tcp_peer.Running()) << tcp_peer.Error();
    // Asks the kernel for the bound address, so the check does not depend on what the runtime
    // recorded about itself.
    auto bound = [](int fd) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        char text[32];
        inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
    };

    // Port 0: the kernel's pick, recorded; narrowed to the loopback address by the suite's setting.
    const int udp = static_cast<int>(Num("network_create_socket_ext", {N(1), N(0)}));
    // The peers are separate processes and take no slot here, so the first socket of the test gets
    // id 0. The checks below index slot 0 on that ground.
    ASSERT_EQ(udp, 0);
    EXPECT_GT(Socket(udp)->localPort, 0);
    EXPECT_EQ(bound(Socket(udp)->descriptor), "127.0.0.1:" + std::to_string(Socket(udp)->localPort));
    // A free port asked for by number is taken as it is.
    const int wanted = Socket(udp)->localPort;
    // The socket must go first: it holds both the port and id 0. The create below then succeeds
    // only if both were given back.
    Call("network_destroy", {N(udp)});
    ASSERT_EQ(Num("network_create_socket_ext", {N(1), N(wanted)}), 0);
    EXPECT_EQ(Socket(0)->localPort, wanted);
    Call("network_destroy", {N(0)});

    // Ports already bound, and ports out of range: the message, the id freed, -1.
    struct Case {
        int type;
        double port;
    };
    // TCP and UDP have separate port spaces, so each type is tried against a peer that holds the
    // port in its own protocol. 70000 and -1 lie outside the range of 16 bits.
    const Case refused[] = {{1, double(udp_peer.Port())},
                            {0, double(tcp_peer.Port())},
                            {4, double(tcp_peer.Port())},
                            {1, 70000},
                            {0, -1}};
    for (const Case& c : refused) {
        // Cleared for each case, so a message from the case before cannot satisfy the check.
        ResetConsole();
        EXPECT_EQ(Num("network_create_socket_ext", {N(c.type), N(c.port)}), -1) << c.type << " " << c.port;
        EXPECT_NE(Console().find(" Can't bind port "), std::string::npos) << Console();
        // A refused create must not keep its slot; otherwise repeated failures would use up the
        // table.
        EXPECT_FALSE(g_SocketSlots[0].inUse);
    }
    ResetConsole();
    EXPECT_EQ(Num("network_create_socket_ext", {N(1), N(udp_peer.Port())}), -1);
    // rfind with position 0 looks only at the very start, so this tests how the text begins.
    EXPECT_EQ(Console().rfind("Error: Socket ", 0), 0u) << Console();
    // 98 is EADDRINUSE on Linux, the error bind gives for a port that is already held.
    EXPECT_NE(Console().find(" Can't bind port " + std::to_string(udp_peer.Port()) + " -- 98\n"),
              std::string::npos)
        << Console();

    // Type 3 makes its descriptor but does not bind.
    ASSERT_EQ(Num("network_create_socket_ext", {N(3), N(udp_peer.Port())}), 0);
    EXPECT_EQ(bound(Socket(0)->descriptor), "0.0.0.0:0");
    Call("network_destroy", {N(0)});

    // Without the setting: the IPv4 wildcard; a setting that is no address binds nothing.
    unsetenv("TESSEL_NET_BIND_ADDRESS");
    ASSERT_EQ(Num("network_create_socket_ext", {N(1), N(0)}), 0);
    // Only the address is compared, since the kernel's port differs from run to run.
    EXPECT_EQ(bound(Socket(0)->descriptor).rfind("0.0.0.0:", 0), 0u);
    Call("network_destroy", {N(0)});
    setenv("TESSEL_NET_BIND_ADDRESS", "not-an-address", 1);
    EXPECT_EQ(Num("network_create_socket_ext", {N(1), N(0)}), -1);
    // Put back for the rest of this test; SetUp also sets it again before the next one, should an
    // ASSERT above end this one early.
    setenv("TESSEL_NET_BIND_ADDRESS", "127.0.0.1", 1);
}

// Broadcasts -------------------------------------------------------------------------------------

// Runs `body` on a thread of its own inside a new network namespace with only the loopback device
// up and, when asked, a route that sends 255.255.255.255 to it; a datagram sent there never reaches
// a real interface. False (and why) when the namespace cannot be made.
bool InPrivateNetwork(bool route, const std::function<void()>& body, std::string* why) {
    bool made = false;
    // unshare changes the network namespace of the calling thread alone, so a thread of its own
    // leaves the test's main thread in the ordinary network.
    std::thread runner([&] {
        // Making a namespace needs a privilege many machines do not grant, so failure here is an
        // expected outcome that the callers turn into a skip.
        if (unshare(CLONE_NEWNET) != 0) {
            *why = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
            return;
        }
        // Serves only as a handle for the ioctl calls. It must be opened after unshare, because a
        // socket belongs to the namespace in which it was created.
        const int control = socket(AF_INET, SOCK_DGRAM, 0);
        ifreq device{};
        std::strcpy(device.ifr_name, "lo");
        // The current flags are read first so that IFF_UP is added to them rather than replacing
        // them.
        bool ok = ioctl(control, SIOCGIFFLAGS, &device) == 0;
        device.ifr_flags |= IFF_UP;
        ok = ok && ioctl(control, SIOCSIFFLAGS, &device) == 0;
        if (ok && route) {
            rtentry entry{};
            auto* destination = reinterpret_cast<sockaddr_in*>(&entry.rt_dst);
            destination->sin_family = AF_INET;
            destination->sin_addr.s_addr = htonl(INADDR_BROADCAST);
            auto* mask = reinterpret_cast<sockaddr_in*>(&entry.rt_genmask);
            mask->sin_family = AF_INET;
            mask->sin_addr.s_addr = htonl(INADDR_BROADCAST);
            entry.rt_flags = RTF_UP | RTF_HOST;
            // rt_dev is a pointer to non-const char, so the name needs an array of its own instead
            // of a literal.
            char name[] = "lo";
            entry.rt_dev = name;
            ok = ioctl(control, SIOCADDRT, &entry) == 0;
        }
        close(control);
        if (!ok) {
            *why = std::string("setting up the loopback device: ") + std::strerror(errno);
            return;
        }
        // Set before the body runs, so a failed check inside the body counts as a failure of the
        // test and not as a missing namespace.
        made = true;
        body();
    });
    // The thread uses `made`, `why` and `body` by reference, so it has to finish before they are
    // read or go out of scope.
    runner.join();
    return made;
}

TEST_F(SocketSend, BroadcastsReachARecorderInAPrivateNetwork) {
    std::string why;
    const bool made = InPrivateNetwork(
        true,
        [&] {
            // Started from this thread, the recorder lives in the same namespace.
            SocketPeer peer("udp_recorder.py", {"--any"});
            // Inside the lambda this leaves only the body; sockets not yet freed are then left to
            // TearDown.
            ASSERT_TRUE(peer.Running()) << peer.Error();
            const int id = static_cast<int>(Num("network_create_socket", {N(1)}));
            for (size_t n : {10u, 1u, 500u}) {
                const std::vector<uint8_t> payload = Pattern(n);
                const int32_t buffer = NewBuffer(payload);
                // The count equals the payload size and the bytes arrive bare: a broadcast through
                // this built-in carries no 12-byte header.
                EXPECT_EQ(Num("network_send_broadcast", {N(id), N(peer.Port()), N(buffer), N(double(n))}), n);
                EXPECT_EQ(NextDatagram(peer).bytes, payload) << n;
            }
            // Cut to the buffer, and a bad port.
            const int32_t buffer = NewBuffer(Pattern(6));
            EXPECT_EQ(Num("network_send_broadcast", {N(id), N(peer.Port()), N(buffer), N(1000)}), 6);
            EXPECT_EQ(NextDatagram(peer).bytes, Pattern(6));
            // As with the UDP sends, 65536 + port would wrap to the peer's real port, so -1 shows
            // that the range is checked before the number is cut to 16 bits.
            EXPECT_EQ(Num("network_send_broadcast", {N(id), N(65536 + peer.Port()), N(buffer), N(6)}), -1);
            EXPECT_EQ(Num("network_send_broadcast", {N(id), N(peer.Port()), N(buffer), N(6)}), 6);
            EXPECT_EQ(NextDatagram(peer).bytes, Pattern(6));
            // Console text naming SO_BROADCAST would point to trouble with that socket option, so
            // none may have appeared during the sends.
            EXPECT_EQ(Console().find("SO_BROADCAST"), std::string::npos) << Console();
            // Frees the sockets while the thread is still here, since an open socket keeps its
            // namespace alive.
            Network_FreeAllSockets();
        },
        &why);
    // Skipped rather than failed, with the reason, because the machine and not the code under test
    // refused the namespace.
    if (!made) GTEST_SKIP() << "no private network namespace: " << why;
}

TEST_F(SocketSend, ABroadcastWithoutARouteFailsToSend) {
    std::string why;
    const bool made = InPrivateNetwork(
        false,
        [&] {
            const int id = static_cast<int>(Num("network_create_socket", {N(1)}));
            const int32_t buffer = NewBuffer(Pattern(10));
            EXPECT_EQ(Num("network_send_broadcast", {N(id), N(9), N(buffer), N(10)}), kSendFailed);
            Network_FreeAllSockets();
        },
        &why);
    if (!made) GTEST_SKIP() << "no private network namespace: " << why;
}

}  // namespace
}  // namespace net_test
