// A debugger of the tests' own: a plain POSIX TCP client on 127.0.0.1 that runs the connection
// handshake and speaks the debugger's framing. The game side is pumped between reads (by default
// one Debug_Tick), so one thread drives both ends; every wait gives up after 2 s.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "net/hb_socket.h"
#include "net/net_handshake.h"
#include "vm/debug_link.h"

namespace vm_test {

// Only a failing test waits this long: a loaded machine (a parallel sanitizer run) can hold a
// game's frame, and so its reply, for seconds.
constexpr std::chrono::milliseconds kClientWait{20000};

// Request bodies, little-endian words as the debugger writes them.
class Words {
public:
    Words& U32(uint32_t v) {
        uint8_t b[4];
        LE_WriteU32(b, v);
        bytes.insert(bytes.end(), b, b + 4);
        return *this;
    }
    Words& S32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    Words& U64(uint64_t v) { return U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32)); }
    Words& F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return U64(bits);
    }
    Words& Bytes(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    std::vector<uint8_t> bytes;
};

// A reply read back word by word; reads past its end give 0 and fail the test.
class Reply {
public:
    Reply() = default;
    explicit Reply(std::vector<uint8_t> b) : bytes(std::move(b)) {}
    uint32_t U32() {
        if (at + 4 > bytes.size()) {
            ADD_FAILURE() << "read past the reply's end at " << at;
            at = bytes.size();
            return 0;
        }
        const uint32_t v = LE_ReadU32(bytes.data() + at);
        at += 4;
        return v;
    }
    int32_t S32() { return static_cast<int32_t>(U32()); }
    uint64_t U64() {
        const uint64_t low = U32();
        return low | uint64_t{U32()} << 32;
    }
    float F32() {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    uint16_t U16() {
        if (at + 2 > bytes.size()) {
            ADD_FAILURE() << "read past the reply's end at " << at;
            return 0;
        }
        const uint16_t v = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
        at += 2;
        return v;
    }
    // u32 length + 1, the text, a zero.
    std::string String() {
        const uint32_t length = U32();
        if (length == 0 || at + length > bytes.size()) {
            ADD_FAILURE() << "bad string length " << length << " at " << at;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(bytes.data() + at), length - 1);
        EXPECT_EQ(bytes[at + length - 1], 0) << "the string ends in a zero";
        at += length;
        return s;
    }
    size_t Left() const { return bytes.size() - at; }
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

class DebuggerClient {
public:
    using Pump = std::function<void()>;
    explicit DebuggerClient(Pump pump = [] { Debug_Tick(); }) : pump_(std::move(pump)) {}
    ~DebuggerClient() { Close(); }
    // What runs between reads: another thread may be the one polling the game.
    void SetPump(Pump pump) { pump_ = std::move(pump); }
    DebuggerClient(const DebuggerClient&) = delete;
    DebuggerClient& operator=(const DebuggerClient&) = delete;

    bool Connect(int port, const char* address = "127.0.0.1") {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, address, &where.sin_addr);
        if (connect(fd_, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
            Close();
            return false;
        }
        const int on = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return true;
    }
    // Greeting in, reply out, answer in: the game then counts the debugger as connected.
    bool Handshake() {
        std::vector<uint8_t> greeting;
        if (!ReadExactly(kHandshakeGreetingSize, &greeting)) return false;
        if (std::memcmp(greeting.data(), kHandshakeGreeting, kHandshakeGreetingSize) != 0) return false;
        Words reply;
        reply.U32(kHandshakeReplySig1).U32(kHandshakeReplySig2).U32(kHandshakeReplySize).U32(0);
        SendRaw(reply.bytes);
        std::vector<uint8_t> answer;
        if (!ReadExactly(kHandshakeAnswerSize, &answer)) return false;
        return LE_ReadU32(answer.data()) == kHandshakeAnswerSig1;
    }
    bool ConnectAndHandshake(int port) { return Connect(port) && Handshake(); }

    // {0xBE11C0DE, 44, total, command, body}.
    void Send(uint32_t command, const Words& body = Words()) {
        Words packet;
        packet.U32(kDebugPacketTag).U32(kDebugPacketHeaderWord);
        packet.U32(static_cast<uint32_t>(16 + body.bytes.size())).U32(command);
        packet.bytes.insert(packet.bytes.end(), body.bytes.begin(), body.bytes.end());
        SendRaw(packet.bytes);
    }
    void SendRaw(const std::vector<uint8_t>& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }
    // One framed reply: {0xBE11C0DE, size, ...} read whole, positioned after the size word.
    bool ReadReply(Reply* out) {
        std::vector<uint8_t> head;
        if (!ReadExactly(8, &head) || LE_ReadU32(head.data()) != kDebugPacketTag) return false;
        const uint32_t size = LE_ReadU32(head.data() + 4);
        if (size < 8) return false;
        std::vector<uint8_t> rest;
        if (!ReadExactly(size - 8, &rest)) return false;
        head.insert(head.end(), rest.begin(), rest.end());
        *out = Reply(std::move(head));
        out->at = 8;
        return true;
    }
    Reply Ask(uint32_t command, const Words& body = Words()) {
        Send(command, body);
        Reply r;
        EXPECT_TRUE(ReadReply(&r)) << "no reply to command " << command;
        return r;
    }
    // True when nothing arrives within `ms` while the game is pumped.
    bool Silent(int ms = 100) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pump_();
            uint8_t byte;
            const ssize_t n = recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
            if (n > 0) return false;
            usleep(1000);
        }
        return true;
    }
    // Pumps until the condition holds.
    bool PumpUntil(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + kClientWait;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            pump_();
            usleep(500);
        }
        return true;
    }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    int Fd() const { return fd_; }

private:
    bool ReadExactly(size_t n, std::vector<uint8_t>* out) {
        out->clear();
        const auto end = std::chrono::steady_clock::now() + kClientWait;
        uint8_t chunk[65536];
        while (out->size() < n) {
            if (std::chrono::steady_clock::now() >= end) return false;
            const ssize_t got = recv(fd_, chunk, std::min(sizeof chunk, n - out->size()), MSG_DONTWAIT);
            if (got > 0) {
                out->insert(out->end(), chunk, chunk + got);
                continue;
            }
            if (got == 0) return false;
            pump_();
            pollfd p{fd_, POLLIN, 0};
            poll(&p, 1, 1);
        }
        return true;
    }

    Pump pump_;
    int fd_ = -1;
};

}  // namespace vm_test
