// network_send_packet over a loopback TCP connection, called through the built-in table as scripts
// call it, against a hand loop in the same run that writes the same 12-byte header and payload into
// one block and sends it with the same flags. A thread drains each peer. Goal: within 1.2x.
// Receiving: NextPacket over a 4 MiB stream of 64-byte and 4 KiB framed packets against a hand loop
// that reads the same headers and yields the same slices (goal: within 1.2x), and
// DecodeWebSocketFrames over masked 4 KiB frames against a hand loop that parses the same headers
// and unmasks the same bytes (goal: within 1.3x). Reported beside them: one Network_Process and
// HandleAsyncEvents for 1000 framed 64-byte packets waiting on one accepted connection, buffers and
// maps included (budget: under 2 ms of the 16.67 ms frame).
// Reliable UDP: Rely_Receive of in-order 64-byte data packets from one peer against a hand loop that
// makes the same CRC32_Buffer call and the same scan of a 255-entry ring (goal: within 1.3x).
// Reported beside it: the frames 1000 reliable packets need until every one is acknowledged when
// a relay between the two sockets loses every tenth datagram, on a stepped clock.
// WebSocket client: 64 MiB of 16 KiB messages through ReceiveMessage, plain (goal: within 1.2x of a
// recv() hand loop) and TLS (within 1.5x of OpenSSL reading through its socket BIO).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/base64.h"
#include "core/buffer.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/crc32.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/sha1.h"
#include "core/timing.h"
#include "data/buffer_table.h"
#include "net/async_load.h"
#include "net/hb_server.h"
#include "net/hb_socket.h"
#include "net/http_request.h"
#include "net/reliable_udp.h"
#include "net/socket_table.h"
#include "net/websocket_client.h"
#include "net/websocket_frame.h"
#include "net/websocket_stream.h"

namespace {

// A listener on 127.0.0.1 whose one accepted connection is read and thrown away by a thread.
class DrainingPeer {
public:
    // The socket listens before the thread starts, so a client can connect as soon as the
    // constructor returns, even if accept has not been reached; the kernel queues the connection.
    DrainingPeer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port in the zeroed address is 0, so the kernel picks a free one; getsockname then
        // reads which.
        bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
        listen(listener_, 4);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The thread works through this, so the object must not move while it runs.
        drain_ = std::thread([this] {
            const int peer = accept(listener_, nullptr, nullptr);
            std::vector<char> sink(1 << 16);
            while (read(peer, sink.data(), sink.size()) > 0) {
            }
            close(peer);
        });
    }
    ~DrainingPeer() {
        // Returns only after a client has connected and gone, so the user must close its socket
        // before the peer leaves scope.
        drain_.join();
        close(listener_);
    }
    int Port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread drain_;
};

// Runs one built-in by name and frees the arguments afterwards; callers hand over string arguments
// such as the host and do not free them again.
RValue CallBuiltin(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    Builtin_FindId(name, &id);
    std::vector<RValue*> pointers;
    for (RValue& arg : args) pointers.push_back(&arg);
    RValue result = RValue_Undefined();
    Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), id, pointers.data());
    for (RValue& arg : args) RValue_Free(&arg);
    return result;
}

void BM_NetworkSendPacket(benchmark::State& state) {
    const int64_t n = state.range(0);
    Builtin_ClearTable();
    InitNetworkingFunctions();
    DrainingPeer peer;
    const double id = CallBuiltin("network_create_socket", {RValue_Real(0)}).real;
    RValue host = RValue_Real(0);
    host.flags = 0;
    RValue_InitString(&host, "127.0.0.1");
    if (CallBuiltin("network_connect_raw", {RValue_Real(id), host, RValue_Real(peer.Port())}).real != 0) {
        Network_FreeAllSockets();
        state.SkipWithError("no connection");
        return;
    }
    const int32_t buffer = Buffer_Create(static_cast<int32_t>(n), kBufferKindFixed, 1);
    std::memset(Buffer_Get(buffer)->data, 0x5a, static_cast<size_t>(n));
    // As compiled scripts call it: by id, with the argument values at hand.
    int32_t send_packet = -1;
    // Looked up once so that the loop times the call and not the search for its name.
    Builtin_FindId("network_send_packet", &send_packet);
    RValue args[3] = {RValue_Real(id), RValue_Real(buffer), RValue_Real(static_cast<double>(n))};
    RValue* pointers[3] = {&args[0], &args[1], &args[2]};
    RValue sent = RValue_Undefined();
    for (auto _ : state) {
        Builtin_Call(nullptr, nullptr, sent, 3, send_packet, pointers);
        benchmark::DoNotOptimize(sent.real);
    }
    // Each packet costs its 12 header bytes too: 64 bytes of payload count as 76. The hand loop
    // counts the same way, so the rates compare.
    state.SetBytesProcessed(state.iterations() * (n + 12));
    // Must come before peer is destroyed, whose join waits for this connection to end.
    Network_FreeAllSockets();
    Buffer_Free(buffer);
    Builtin_ClearTable();
}
BENCHMARK(BM_NetworkSendPacket)->Arg(64)->Arg(4096);

void BM_HandFramedSend(benchmark::State& state) {
    const int64_t n = state.range(0);
    DrainingPeer peer;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(peer.Port()));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        state.SkipWithError("no connection");
        return;
    }
    std::vector<uint8_t> payload(static_cast<size_t>(n), 0x5a);
    std::vector<uint8_t> block;
    for (auto _ : state) {
        block.resize(static_cast<size_t>(n) + 12);
        // The header is three little-endian words: the marker, the header's own size of 12, and
        // the payload length.
        LE_WriteU32(block.data(), 0xDEADC0DEu);
        LE_WriteU32(block.data() + 4, 12);
        LE_WriteU32(block.data() + 8, static_cast<uint32_t>(n));
        std::memcpy(block.data() + 12, payload.data(), payload.size());
        // With MSG_NOSIGNAL a closed peer yields an error return and not a SIGPIPE that would end
        // the process.
        benchmark::DoNotOptimize(send(fd, block.data(), block.size(), MSG_NOSIGNAL));
    }
    state.SetBytesProcessed(state.iterations() * (n + 12));
    // Ends the stream, which lets the draining thread finish its read loop.
    shutdown(fd, SHUT_RDWR);
    close(fd);
}
BENCHMARK(BM_HandFramedSend)->Arg(64)->Arg(4096);

// 4 MiB of framed packets, 64 bytes and 4 KiB by turns.
std::vector<uint8_t> FramedStream() {
    std::vector<uint8_t> stream;
    // A pair takes 76 + 4108 = 4184 bytes, so the loop stops after 1003 pairs at 4196552 bytes,
    // just past 4 MiB. The stream ends on a packet boundary, and both readers can consume it
    // whole.
    for (size_t i = 0; stream.size() < (4u << 20); ++i) {
        const uint32_t n = i % 2 ? 4096 : 64;
        const size_t at = stream.size();
        stream.resize(at + 12 + n, 0x5a);
        LE_WriteU32(stream.data() + at, 0xDEADC0DEu);
        LE_WriteU32(stream.data() + at + 4, 12);
        LE_WriteU32(stream.data() + at + 8, n);
    }
    return stream;
}

void BM_NextPacket(benchmark::State& state) {
    std::vector<uint8_t> stream = FramedStream();
    hbSocket socket(0);
    for (auto _ : state) {
        // A new range over the whole stream for each round, since NextPacket consumes it from the
        // front until no packet is left.
        NetBytes bytes{stream.data(), stream.data() + stream.size()};
        uint8_t* packet;
        int64_t length;
        while (socket.NextPacket(bytes, &packet, &length)) benchmark::DoNotOptimize(packet + length);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_NextPacket);

void BM_HandNextPacket(benchmark::State& state) {
    std::vector<uint8_t> stream = FramedStream();
    for (auto _ : state) {
        const uint8_t* at = stream.data();
        const uint8_t* end = at + stream.size();
        while (at < end) {
            // Without a header the rest of the bytes counts as one packet; a recognised header
            // replaces that length.
            uint64_t length = static_cast<uint64_t>(end - at);
            if (end - at >= 12 && LE_ReadU32(at) == 0xDEADC0DEu && LE_ReadU32(at + 4) == 12)
                length = uint64_t{LE_ReadU32(at + 8)} + 12;
            // A packet that is not complete stops the walk. The length was widened to 64 bits
            // before 12 was added, since in 32 bits a stated 0xFFFFFFFF would wrap to 11 and pass
            // this test.
            if (length > static_cast<uint64_t>(end - at)) break;
            benchmark::DoNotOptimize(at + length);
            at += length;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_HandNextPacket);

// 256 masked binary frames of 4 KiB. Unmasking in place twice gives the bytes back, so every
// iteration does the same work on the same data.
std::vector<uint8_t> MaskedFrames() {
    std::vector<uint8_t> frames;
    const std::vector<uint8_t> payload(4096, 0x5a);
    for (int i = 0; i < 256; ++i) {
        int64_t size = 0;
        // With no output block the call only reports the frame's size, so the vector can grow by
        // that much before the second call writes there. 4096 does not fit the 7-bit length, so a
        // masked frame is 2 + 2 + 4 + 4096 = 4104 bytes.
        WebSocket_EncodeFrame(nullptr, &size, payload.data(), 4096, true, false);
        const size_t at = frames.size();
        frames.resize(at + static_cast<size_t>(size));
        WebSocket_EncodeFrame(frames.data() + at, &size, payload.data(), 4096, true, false);
    }
    return frames;
}

void BM_DecodeWebSocketFrames(benchmark::State& state) {
    std::vector<uint8_t> frames = MaskedFrames();
    hbSocket socket(eSocketType_ws);
    // No handshake is run here; the connected state is set directly.
    socket.connState = kConnStateConnected;
    for (auto _ : state) {
        NetBytes bytes{frames.data(), frames.data() + frames.size()};
        uint8_t* message;
        int64_t length;
        bool text;
        while (socket.DecodeWebSocketFrames(bytes, &message, &length, &text))
            benchmark::DoNotOptimize(message + length);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frames.size()));
}
BENCHMARK(BM_DecodeWebSocketFrames);

void BM_HandDecodeWebSocketFrames(benchmark::State& state) {
    std::vector<uint8_t> frames = MaskedFrames();
    for (auto _ : state) {
        uint8_t* at = frames.data();
        uint8_t* end = at + frames.size();
        while (end - at >= 2) {
            const int form = at[1] & 0x7F;
            const bool masked = (at[1] & 0x80) != 0;
            // A 7-bit value of 126 announces a 16-bit length and 127 a 64-bit one; smaller values
            // are the length itself.
            const int extra = form == 126 ? 2 : form == 127 ? 8 : 0;
            const int header = 2 + extra + (masked ? 4 : 0);
            if (end - at < header) break;
            uint64_t length = static_cast<uint64_t>(form);
            if (extra) {
                length = 0;
                // Most significant byte first: 0x10 then 0x00 gives 0x10 << 8 = 4096.
                for (int i = 0; i < extra; ++i) length = (length << 8) | at[2 + i];
            }
            // Compares against the bytes left rather than adding the length to a pointer, which a
            // huge 64-bit length could overflow.
            if (static_cast<uint64_t>(end - at - header) < length) break;
            uint8_t* payload = at + header;
            if (masked) {
                const uint8_t* key = at + 2 + extra;
                for (uint64_t i = 0; i < length; ++i) payload[i] ^= key[i & 3];
            }
            benchmark::DoNotOptimize(payload + length);
            at = payload + length;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frames.size()));
}
BENCHMARK(BM_HandDecodeWebSocketFrames);

// One frame's socket service and request-list pass with 1000 framed 64-byte packets waiting on one
// accepted connection.
void BM_ServerPassWith1000Packets(benchmark::State& state) {
    // The allocator as the runner starts it: small blocks come from its buckets.
    MemoryManager_Init();
    setenv("TESSEL_NET_BIND_ADDRESS", "127.0.0.1", 1);
    Builtin_ClearTable();
    InitNetworkingFunctions();
    const int server = static_cast<int>(
        CallBuiltin("network_create_server_raw", {RValue_Real(0), RValue_Real(0), RValue_Real(4)}).real);
    if (server < 0) {
        state.SkipWithError("no server");
        return;
    }
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The server was created on port 0, so the port in use is read back from its listening socket.
    address.sin_port = htons(static_cast<uint16_t>(g_SocketSlots[server].server->listenSocket->port));
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    hbSocket* accepted = nullptr;
    // The connect above can succeed before the server has accepted, so passes are run until a slot
    // holds the accepted client. The limit on tries prevents an endless loop; accepted then stays
    // null and the wait below is skipped.
    for (int tries = 0; !accepted && tries < 100000; ++tries) {
        Network_Process();
        HandleAsyncEvents();
        for (const SocketSlot& slot : g_SocketSlots)
            if (slot.acceptedClient) accepted = slot.socket;
    }
    std::vector<uint8_t> packets;
    for (int i = 0; i < 1000; ++i) {
        const size_t at = packets.size();
        packets.resize(at + 76, 0x5a);
        LE_WriteU32(packets.data() + at, 0xDEADC0DEu);
        LE_WriteU32(packets.data() + at + 4, 12);
        LE_WriteU32(packets.data() + at + 8, 64);
    }
    for (auto _ : state) {
        state.PauseTiming();
        send(fd, packets.data(), packets.size(), MSG_NOSIGNAL);
        // Waits, untimed, until all 1000 * 76 = 76000 bytes have arrived, so that the timed pass
        // sees the whole batch and not just the part loopback has delivered so far.
        while (accepted && accepted->BytesAvailable() < static_cast<int>(packets.size())) {
        }
        state.ResumeTiming();
        Network_Process();
        HandleAsyncEvents();
    }
    close(fd);
    Network_FreeAllSockets();
    Builtin_ClearTable();
}
BENCHMARK(BM_ServerPassWith1000Packets)->Unit(benchmark::kMicrosecond);

// 1024 in-order data packets with 64-byte payloads, sealed.
std::vector<std::vector<uint8_t>> RelyPackets() {
    std::vector<std::vector<uint8_t>> packets;
    // Numbers start at 1 because the hand loop's ring begins filled with zeros, where a 0 would
    // look already received.
    for (uint32_t sequence = 1; sequence <= 1024; ++sequence) {
        std::vector<uint8_t> packet(kRelyHeaderSize + 64, 0x5a);
        packet[4] = kRelyData;
        packet[5] = packet[6] = packet[7] = 0;
        LE_WriteU32(packet.data() + 8, sequence);
        // Sealing comes last: the checksum covers everything from byte 4 on, the type and the
        // sequence number included, and any later change to those bytes would make the check fail.
        LE_WriteU32(packet.data(),
                    CRC32_Buffer(packet.data() + 4, static_cast<ptrdiff_t>(packet.size() - 4)));
        packets.push_back(std::move(packet));
    }
    return packets;
}

void BM_RelyReceive(benchmark::State& state) {
    const std::vector<std::vector<uint8_t>> packets = RelyPackets();
    for (auto _ : state) {
        for (const std::vector<uint8_t>& p : packets)
            benchmark::DoNotOptimize(
                Rely_Receive(0, p.data(), static_cast<int64_t>(p.size()), "127.0.0.1", 4000));
        Rely_Reset();  // the next round's numbers are new again
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(packets.size()));
}
BENCHMARK(BM_RelyReceive);

void BM_HandRelyReceive(benchmark::State& state) {
    const std::vector<std::vector<uint8_t>> packets = RelyPackets();
    for (auto _ : state) {
        // Cleared each round, which does here what Rely_Reset does for the built-in.
        uint32_t ring[kRelyRingSize] = {};
        int write = 0;
        for (const std::vector<uint8_t>& p : packets) {
            if (CRC32_Buffer(p.data() + 4, static_cast<ptrdiff_t>(p.size() - 4)) != LE_ReadU32(p.data()))
                continue;
            const uint32_t sequence = LE_ReadU32(p.data() + 8);
            bool seen = false;
            // Looks at every entry without stopping at a match, so the scan costs the same for
            // each packet.
            for (const uint32_t n : ring) seen |= n == sequence;
            if (seen) continue;
            ring[write] = sequence;
            // Once full, the ring overwrites its oldest entry: with 255 slots, packet 256 lands on
            // slot 0, where packet 1 was.
            write = (write + 1) % kRelyRingSize;
            benchmark::DoNotOptimize(ring);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(packets.size()));
}
BENCHMARK(BM_HandRelyReceive);

RValue Text(const char* text) {
    RValue value = RValue_Real(0);
    RValue_AssignString(&value, text);
    return value;
}

// Simulated time, moved on only by the frame loop, so resends depend on frames counted and not on
// the machine's speed.
int64_t g_relyClock = 0;
int64_t RelyClock() {
    return g_relyClock;
}

// Binds a plain UDP socket on 127.0.0.1; its port.
int RelayPort(int fd) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

void BM_RelyFramesFor1000PacketsAtTenPercentLoss(benchmark::State& state) {
    setenv("TESSEL_NET_BIND_ADDRESS", "127.0.0.1", 1);
    Builtin_ClearTable();
    InitNetworkingFunctions();
    // Put back to Timing_Time at the end, as the hook outlives this benchmark.
    Rely_TimeHook = RelyClock;
    double frames = 0;
    for (auto _ : state) {
        const int a =
            static_cast<int>(CallBuiltin("network_create_socket_ext", {RValue_Real(1), RValue_Real(0)}).real);
        const int b =
            static_cast<int>(CallBuiltin("network_create_socket_ext", {RValue_Real(1), RValue_Real(0)}).real);
        CallBuiltin("network_set_config", {RValue_Real(2), RValue_Real(a)});
        CallBuiltin("network_set_config", {RValue_Real(2), RValue_Real(b)});
        // a sends to the relay's first socket, which passes on to b from its second; b's
        // acknowledgements come back the same way. Every tenth datagram is lost.
        const int toward_b = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        const int toward_a = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        const int relay_port = RelayPort(toward_b);
        // Only toward_b's port is handed to a sender. This socket is bound so that b has an
        // address to answer: it sees the relayed datagrams coming from toward_a.
        RelayPort(toward_a);
        auto to = [](int port) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(port));
            return address;
        };
        const sockaddr_in at_a = to(g_SocketSlots[a].socket->localPort);
        const sockaddr_in at_b = to(g_SocketSlots[b].socket->localPort);
        const int32_t buffer = Buffer_Create(64, kBufferKindFixed, 1);
        // passed is shared by both directions, so data and acknowledgements are dropped by one
        // count: datagrams 10, 20, 30 and so on, whichever way they go.
        int passed = 0, sent = 0, frame = 0;
        auto relay = [&](int from, int onward, const sockaddr_in& where) {
            uint8_t datagram[2048];
            // recv returns -1 once the socket is empty, which ends the loop.
            for (ssize_t n; (n = recv(from, datagram, sizeof datagram, 0)) > 0;)
                if (++passed % 10 != 0)
                    sendto(onward, datagram, static_cast<size_t>(n), 0,
                           reinterpret_cast<const sockaddr*>(&where), sizeof where);
        };
        // Runs on after the last send until no packet awaits an acknowledgement; the limit of
        // 100000 frames ends a run that never settles.
        for (; frame < 100000 && (sent < 1000 || Rely_PendingCount() > 0); ++frame) {
            // At 100 packets a frame the sending takes the first 10 frames; the frames after that
            // go to resends and acknowledgements.
            for (int i = 0; i < 100 && sent < 1000; ++i, ++sent)
                CallBuiltin("network_send_udp", {RValue_Real(a), Text("127.0.0.1"), RValue_Real(relay_port),
                                                 RValue_Real(buffer), RValue_Real(64)});
            pollfd wait[2] = {{toward_b, POLLIN, 0}, {toward_a, POLLIN, 0}};
            poll(wait, 2, 1);
            // Relaying comes before the network pass, so b can read this frame's packets at once,
            // while an acknowledgement b sends in that pass reaches a in the next frame at the
            // earliest.
            relay(toward_b, toward_a, at_b);
            relay(toward_a, toward_b, at_a);
            Network_Process();
            HandleAsyncEvents();
            // One 60 Hz frame in microseconds, 16666 after integer division.
            g_relyClock += 1000000 / 60;
        }
        frames = frame;
        close(toward_a);
        close(toward_b);
        Buffer_Free(buffer);
        Network_FreeAllSockets();
        Rely_Reset();
    }
    state.counters["frames"] = frames;
    Rely_TimeHook = Timing_Time;
    Builtin_ClearTable();
}
BENCHMARK(BM_RelyFramesFor1000PacketsAtTenPercentLoss)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// WebSocket client receiving: 64 MiB of 16 KiB binary messages from a peer thread, plain and TLS.
// The client: RawWebSocketClient::ReceiveMessage over its plain stream, and over its TLS stream
// (a BIO pair), against hand loops on the same kind of connection that recv() (or, for TLS, read
// through OpenSSL's socket BIO with the same cipher) and do the same frame parse. Goals: within 1.2x
// plain, within 1.5x TLS.

constexpr int kStreamMessageBytes = 16384;
// Makes 4096 messages of 16384 bytes. Only payload is counted; the 4 header bytes of each frame
// are left out on both sides.
constexpr int64_t kStreamBytes = int64_t{64} << 20;

// A self-signed certificate for IP 127.0.0.1 and its key, the certificate also in a file the client
// trusts through Http_SetCaFile.
struct BenchCertificate {
    // Key and certificate stay allocated for the whole process, because the one instance is a
    // static and every TLS peer uses it.
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    std::string file;
};

const BenchCertificate& Certificate() {
    static const BenchCertificate made = [] {
        BenchCertificate c;
        c.key = EVP_EC_gen("P-256");
        c.cert = X509_new();
        // The stored value 2 stands for X.509 version 3, the version that allows the extension
        // added below.
        X509_set_version(c.cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(c.cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(c.cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(c.cert), 86400);
        X509_set_pubkey(c.cert, c.key);
        X509_NAME* name = X509_get_subject_name(c.cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, which with the signature by its own key makes the
        // certificate self-signed and its own trust anchor.
        X509_set_issuer_name(c.cert, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, c.cert, c.cert, nullptr, nullptr, 0);
        // Checks for an IP address are made against this entry; the common name does not count for
        // them.
        X509_EXTENSION* names = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext(c.cert, names, -1);
        X509_EXTENSION_free(names);
        // Has to follow all the other setters, as the signature covers their contents.
        X509_sign(c.cert, c.key, EVP_sha256());
        char dir[] = "/tmp/tessel-bench-wss-XXXXXX";
        c.file = std::string(mkdtemp(dir)) + "/cert.pem";
        FILE* out = std::fopen(c.file.c_str(), "w");
        PEM_write_X509(out, c.cert);
        std::fclose(out);
        return c;
    }();
    return made;
}

std::string AcceptOf(const std::string& request) {
    const size_t at = request.find("Sec-WebSocket-Key: ");
    // 19 is the length of the header name with its colon and space, and 24 that of a base64 key
    // made from 16 bytes. The request must contain the header in this exact spelling, as the hand
    // loop's does. The constant is the one the WebSocket protocol joins to the key before hashing.
    const std::string joined = request.substr(at + 19, 24) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    SHA1Context sha;
    SHA1Reset(sha);
    SHA1Input(sha, joined.data(), static_cast<int>(joined.size()));
    SHA1Result(sha);
    uint8_t digest[20];
    // Unpacks five 32-bit words into bytes, highest first: byte 5 is word 1 shifted right by 16.
    for (int i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(sha.hash[i / 4] >> (24 - 8 * (i % 4)));
    char text[32];
    Base64_Encode(digest, sizeof digest, text);
    return text;
}

// One connection on 127.0.0.1: the handshake response to the request, then the stream of messages
// as unmasked server frames; it waits for the client to go. TLS 1.3 with one cipher when asked.
class StreamingPeer {
public:
    explicit StreamingPeer(bool tls) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
        listen(listener_, 4);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        SSL_CTX* context = nullptr;
        if (tls) {
            // Made here but released by the thread, on both its failure path and its normal end.
            context = SSL_CTX_new(TLS_server_method());
            SSL_CTX_set_min_proto_version(context, TLS1_3_VERSION);
            // One fixed cipher and version keep the decryption work equal for the client and the
            // hand loop.
            SSL_CTX_set_ciphersuites(context, "TLS_AES_128_GCM_SHA256");
            SSL_CTX_use_certificate(context, Certificate().cert);
            SSL_CTX_use_PrivateKey(context, Certificate().key);
        }
        thread_ = std::thread([this, context] {
            const int peer = accept(listener_, nullptr, nullptr);
            SSL* ssl = nullptr;
            if (context) {
                ssl = SSL_new(context);
                SSL_set_fd(ssl, peer);
                if (SSL_accept(ssl) != 1) {
                    SSL_free(ssl);
                    SSL_CTX_free(context);
                    close(peer);
                    return;
                }
            }
            // Repeats until everything is out, because send may take only part of a block. A false
            // result ends the stream below.
            auto write_all = [&](const void* data, size_t n) {
                const auto* p = static_cast<const uint8_t*>(data);
                while (n > 0) {
                    const int sent = ssl ? SSL_write(ssl, p, static_cast<int>(n))
                                         : static_cast<int>(send(peer, p, n, MSG_NOSIGNAL));
                    if (sent <= 0) return false;
                    p += sent;
                    n -= static_cast<size_t>(sent);
                }
                return true;
            };
            std::string request;
            char part[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const int got = ssl ? SSL_read(ssl, part, sizeof part)
                                    : static_cast<int>(recv(peer, part, sizeof part, 0));
                if (got <= 0) break;
                request.append(part, static_cast<size_t>(got));
            }
            const std::string response =
                "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                AcceptOf(request) + "\r\n\r\n";
            std::vector<uint8_t> frame(4 + kStreamMessageBytes, 0x5a);
            // 0x82 is a final binary frame. The unset top bit of the next byte says unmasked, and
            // its 126 announces a 16-bit length: 16384 gives the bytes 0x40 and 0x00.
            frame[0] = 0x82;
            frame[1] = 126;
            frame[2] = kStreamMessageBytes >> 8;
            frame[3] = kStreamMessageBytes & 0xFF;
            bool ok = write_all(response.data(), response.size());
            for (int64_t sent = 0; ok && sent < kStreamBytes; sent += kStreamMessageBytes)
                ok = write_all(frame.data(), frame.size());
            // Holds the connection open until the client leaves, so that it does not see a close
            // in the middle of its reading.
            while ((ssl ? SSL_read(ssl, part, sizeof part)
                        : static_cast<int>(recv(peer, part, sizeof part, 0))) > 0) {
            }
            // Both free calls accept null, so the plain case needs no branch.
            SSL_free(ssl);
            SSL_CTX_free(context);
            close(peer);
        });
    }
    ~StreamingPeer() {
        // Needs a client that connected and has closed, or the join keeps waiting.
        thread_.join();
        close(listener_);
    }
    int Port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

void StreamThroughClient(benchmark::State& state, bool tls) {
    Http_SetCaFile(Certificate().file.c_str());
    for (auto _ : state) {
        StreamingPeer peer(tls);
        // Declared after peer and so destroyed before it; together with the Close below this lets
        // the peer's thread end before it is joined.
        hbSocket socket(tls ? eSocketType_wss : eSocketType_ws);
        if (socket.ConnectWrap("127.0.0.1", peer.Port(), false) != 0) {
            state.SkipWithError("no connection");
            break;
        }
        WebSocketUrl url;
        WebSocketUrl_Parse(
            url, (std::string(tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(peer.Port())).c_str(), 0,
            nullptr);
        RawWebSocketClient::Stream* stream = nullptr;
        if (tls)
            stream = new RawWebSocketClientSSLStream(&socket, url.host);
        else
            stream = new RawWebSocketClientPlaintextStream(&socket);
        RawWebSocketClient client(url, stream);
        // Connect without WaitForConnection's sleeps, as the hand loops open theirs.
        int opened = kWebSocketPending;
        while (opened == kWebSocketPending) opened = client.Connect();
        if (opened != kWebSocketOpen) {
            state.SkipWithError("no WebSocket");
            break;
        }
        int64_t received = 0;
        uint8_t* data;
        int64_t length;
        bool text;
        while (received < kStreamBytes && !client.IsClosed()) {
            // A false result means no message was handed over in this call, so the loop asks again
            // until the byte count is reached or the client reports closed.
            if (client.ReceiveMessage(&data, &length, &text)) received += length;
        }
        benchmark::DoNotOptimize(received);
        socket.Close();
    }
    state.SetBytesProcessed(state.iterations() * kStreamBytes);
    Http_SetCaFile(nullptr);
}

// The parse both hand loops do: whole frames from the front of [at, end), their payload bytes added.
int64_t HandParse(uint8_t*& at, uint8_t* end) {
    int64_t payloads = 0;
    WebSocketFrameHeader frame;
    // Stops at the first frame whose header or payload is incomplete and leaves at on its first
    // byte. With 4 + 16384 bytes a frame, a 65536-byte read that starts on a frame holds 3 whole
    // ones and leaves 16372 bytes for the next round.
    while (WebSocket_ParseFrameHeader(at, end - at, &frame) &&
           static_cast<uint64_t>(end - at - frame.headerSize) >= frame.payloadLength) {
        uint8_t* payload = at + frame.headerSize;
        benchmark::DoNotOptimize(payload);
        payloads += static_cast<int64_t>(frame.payloadLength);
        at = payload + frame.payloadLength;
    }
    return payloads;
}

void StreamByHand(benchmark::State& state, bool tls) {
    SSL_CTX* context = nullptr;
    if (tls) {
        context = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(context, Certificate().file.c_str(), nullptr);
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    }
    // Large enough for any round: less than one frame of 16388 bytes is carried over, and a read
    // adds at most 65536.
    std::vector<uint8_t> buffer(1 << 20);
    for (auto _ : state) {
        StreamingPeer peer(tls);
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(peer.Port()));
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        SSL* ssl = nullptr;
        if (context) {
            ssl = SSL_new(context);
            // Adds a check that the certificate names this IP; verifying the chain alone would not
            // look at it.
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
            SSL_set_fd(ssl, fd);
            if (SSL_connect(ssl) != 1) {
                state.SkipWithError("no TLS");
                break;
            }
        }
        auto read_some = [&](uint8_t* into, int n) {
            return ssl ? SSL_read(ssl, into, n) : static_cast<int>(recv(fd, into, static_cast<size_t>(n), 0));
        };
        const std::string request =
            "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        if (ssl)
            SSL_write(ssl, request.data(), static_cast<int>(request.size()));
        else
            send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        size_t have = 0;
        uint8_t* at = buffer.data();
        for (;;) {
            const int got = read_some(buffer.data() + have, 65536);
            if (got <= 0) break;
            have += static_cast<size_t>(got);
            // Searches from the start each time, as the blank line can be split between two reads.
            const uint8_t* blank = static_cast<const uint8_t*>(memmem(buffer.data(), have, "\r\n\r\n", 4));
            if (blank) {
                // Frames may already follow the response in the same read; at points to them, and
                // the first parse takes them before more is read.
                at = const_cast<uint8_t*>(blank) + 4;
                break;
            }
        }
        int64_t received = 0;
        for (;;) {
            received += HandParse(at, buffer.data() + have);
            if (received >= kStreamBytes) break;
            const size_t kept = static_cast<size_t>(buffer.data() + have - at);
            // Moves the unfinished frame to the front so the next read continues it. kept must be
            // computed before have and at are reset, and memmove is needed since the ranges can
            // overlap.
            std::memmove(buffer.data(), at, kept);
            have = kept;
            at = buffer.data();
            const int got = read_some(buffer.data() + have, 65536);
            if (got <= 0) break;
            have += static_cast<size_t>(got);
        }
        benchmark::DoNotOptimize(received);
        SSL_free(ssl);
        // SSL_set_fd leaves the descriptor with the caller, so it is closed here in both cases;
        // the peer's last read then ends.
        close(fd);
    }
    SSL_CTX_free(context);
    state.SetBytesProcessed(state.iterations() * kStreamBytes);
}

void BM_WebSocketClientReceive(benchmark::State& state) {
    StreamThroughClient(state, false);
}
// Wall time is measured because the sending runs on another thread and part of this one's time may
// be spent waiting for it. Five iterations move 320 MiB.
BENCHMARK(BM_WebSocketClientReceive)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HandWebSocketReceive(benchmark::State& state) {
    StreamByHand(state, false);
}
BENCHMARK(BM_HandWebSocketReceive)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WebSocketClientReceiveTls(benchmark::State& state) {
    StreamThroughClient(state, true);
}
BENCHMARK(BM_WebSocketClientReceiveTls)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HandWebSocketReceiveTls(benchmark::State& state) {
    StreamByHand(state, true);
}
BENCHMARK(BM_HandWebSocketReceiveTls)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
