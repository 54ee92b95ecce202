// network_send_packet over a loopback TCP connection, called through the built-in table as scripts
// call it, against a hand loop in the same run that writes the same 12-byte header and payload into
// one block and sends it with the same flags. A thread drains each peer. Goal: within 1.2x.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/buffer.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/little_endian.h"
#include "data/buffer_table.h"
#include "net/socket_table.h"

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

}  // namespace
