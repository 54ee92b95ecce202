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
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/buffer.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/crc32.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/timing.h"
#include "data/buffer_table.h"
#include "net/async_load.h"
#include "net/hb_server.h"
#include "net/hb_socket.h"
#include "net/reliable_udp.h"
#include "net/socket_table.h"
#include "net/websocket_frame.h"

namespace {

// A listener on 127.0.0.1 whose one accepted connection is read and thrown away by a thread.
class DrainingPeer {
public:
    DrainingPeer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
        listen(listener_, 4);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        drain_ = std::thread([this] {
            const int peer = accept(listener_, nullptr, nullptr);
            std::vector<char> sink(1 << 16);
            while (read(peer, sink.data(), sink.size()) > 0) {
            }
            close(peer);
        });
    }
    ~DrainingPeer() {
        drain_.join();
        close(listener_);
    }
    int Port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread drain_;
};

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
    Builtin_FindId("network_send_packet", &send_packet);
    RValue args[3] = {RValue_Real(id), RValue_Real(buffer), RValue_Real(static_cast<double>(n))};
    RValue* pointers[3] = {&args[0], &args[1], &args[2]};
    RValue sent = RValue_Undefined();
    for (auto _ : state) {
        Builtin_Call(nullptr, nullptr, sent, 3, send_packet, pointers);
        benchmark::DoNotOptimize(sent.real);
    }
    state.SetBytesProcessed(state.iterations() * (n + 12));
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
        LE_WriteU32(block.data(), 0xDEADC0DEu);
        LE_WriteU32(block.data() + 4, 12);
        LE_WriteU32(block.data() + 8, static_cast<uint32_t>(n));
        std::memcpy(block.data() + 12, payload.data(), payload.size());
        benchmark::DoNotOptimize(send(fd, block.data(), block.size(), MSG_NOSIGNAL));
    }
    state.SetBytesProcessed(state.iterations() * (n + 12));
    shutdown(fd, SHUT_RDWR);
    close(fd);
}
BENCHMARK(BM_HandFramedSend)->Arg(64)->Arg(4096);

// 4 MiB of framed packets, 64 bytes and 4 KiB by turns.
std::vector<uint8_t> FramedStream() {
    std::vector<uint8_t> stream;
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
            uint64_t length = static_cast<uint64_t>(end - at);
            if (end - at >= 12 && LE_ReadU32(at) == 0xDEADC0DEu && LE_ReadU32(at + 4) == 12)
                length = uint64_t{LE_ReadU32(at + 8)} + 12;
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
            const int extra = form == 126 ? 2 : form == 127 ? 8 : 0;
            const int header = 2 + extra + (masked ? 4 : 0);
            if (end - at < header) break;
            uint64_t length = static_cast<uint64_t>(form);
            if (extra) {
                length = 0;
                for (int i = 0; i < extra; ++i) length = (length << 8) | at[2 + i];
            }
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
    address.sin_port = htons(static_cast<uint16_t>(g_SocketSlots[server].server->listenSocket->port));
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    hbSocket* accepted = nullptr;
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
    for (uint32_t sequence = 1; sequence <= 1024; ++sequence) {
        std::vector<uint8_t> packet(kRelyHeaderSize + 64, 0x5a);
        packet[4] = kRelyData;
        packet[5] = packet[6] = packet[7] = 0;
        LE_WriteU32(packet.data() + 8, sequence);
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
        uint32_t ring[kRelyRingSize] = {};
        int write = 0;
        for (const std::vector<uint8_t>& p : packets) {
            if (CRC32_Buffer(p.data() + 4, static_cast<ptrdiff_t>(p.size() - 4)) != LE_ReadU32(p.data()))
                continue;
            const uint32_t sequence = LE_ReadU32(p.data() + 8);
            bool seen = false;
            for (const uint32_t n : ring) seen |= n == sequence;
            if (seen) continue;
            ring[write] = sequence;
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
        int passed = 0, sent = 0, frame = 0;
        auto relay = [&](int from, int onward, const sockaddr_in& where) {
            uint8_t datagram[2048];
            for (ssize_t n; (n = recv(from, datagram, sizeof datagram, 0)) > 0;)
                if (++passed % 10 != 0)
                    sendto(onward, datagram, static_cast<size_t>(n), 0,
                           reinterpret_cast<const sockaddr*>(&where), sizeof where);
        };
        for (; frame < 100000 && (sent < 1000 || Rely_PendingCount() > 0); ++frame) {
            for (int i = 0; i < 100 && sent < 1000; ++i, ++sent)
                CallBuiltin("network_send_udp", {RValue_Real(a), Text("127.0.0.1"), RValue_Real(relay_port),
                                                 RValue_Real(buffer), RValue_Real(64)});
            pollfd wait[2] = {{toward_b, POLLIN, 0}, {toward_a, POLLIN, 0}};
            poll(wait, 2, 1);
            relay(toward_b, toward_a, at_b);
            relay(toward_a, toward_b, at_a);
            Network_Process();
            HandleAsyncEvents();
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
