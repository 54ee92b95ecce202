// The socket tests' harness: the Python peers of tests/net/peers/ (each binds a port the kernel
// picks on 127.0.0.1, prints it, then prints what it sees; killed by its process id), and a fixture
// that calls the network built-ins through the built-in table as scripts do, runs frames of the
// socket service and the request list, and keeps the console lines and the delivered events.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/rvalue.h"

namespace net_test {

class SocketPeer {
public:
    // tests/net/peers/<script> with the arguments.
    SocketPeer(const std::string& script, const std::vector<std::string>& args = {});
    ~SocketPeer();
    SocketPeer(const SocketPeer&) = delete;
    SocketPeer& operator=(const SocketPeer&) = delete;

    bool Running() const { return port_ > 0; }
    int Port() const { return port_; }
    const std::string& Error() const { return error_; }

    // The next line the peer printed ("" when none came in the test time limit).
    std::string NextLine();
    // The next line that starts with `prefix` (skipping others); "" when none came.
    std::string LineStarting(const std::string& prefix);
    // The same, running RawClient::pump while it waits, for peers that need the runtime's side
    // to move before they can say anything.
    std::string PumpedLine();
    std::string PumpedLineStarting(const std::string& prefix);
    // Bytes from the peer's hex lines ("open" skipped) until `count` arrived or the time limit
    // passed.
    std::vector<uint8_t> Bytes(size_t count);

private:
    int pid_ = -1;
    int out_ = -1;
    int port_ = 0;
    std::string error_;
};

// A plain TCP client of the test's own, on 127.0.0.1: blocking writes, reads bounded by the test
// time limit. For the byte-exact cases, where the test decides what arrives in which frame.
class RawClient {
public:
    explicit RawClient(int port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return fd_ >= 0; }
    void Send(const std::vector<uint8_t>& bytes);
    void Send(const std::string& text);
    // `count` bytes, or fewer when the server closed or the time limit passed.
    std::vector<uint8_t> Read(size_t count);
    // True when the server closes the connection (after any bytes still unread) in the time limit.
    bool ClosedByServer();
    void Close();
    int LocalPort() const;

    // Run between two looks at the connection, so that the runtime's side moves on: a frame of the
    // socket service and the request list unless a test says otherwise.
    static std::function<void()> pump;

private:
    int fd_ = -1;
};

// A peer speaking the connection handshake with the runtime's own values; `mode` as the peer
// script says, `after` sent behind the answer.
std::vector<std::string> HandshakePeerArgs(const std::string& mode, const std::string& after_hex = "");

// One delivered event: its kind, its map (numbers and texts apart) and, when the map names a
// buffer, that buffer's bytes as the handler saw them.
struct NetEvent {
    int32_t kind = 0;
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> texts;
    std::vector<uint8_t> buffer;
    int32_t bufferSize = -1;  // the buffer's own size; -1 when there was none
};

std::string Hex(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Pattern(size_t n);
// The little-endian header {0xDEADC0DE, 12, n} and the payload.
std::vector<uint8_t> Framed(const std::vector<uint8_t>& payload);
// Little-endian 32-bit words; the parts one after the other; a text's bytes.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words);
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts);
std::vector<uint8_t> Bytes(const std::string& text);

// Raises the descriptor limit to `limit` and takes every free descriptor below `above`, so that
// the next ones the process opens are numbered from there, as in a game that holds many (X, GL,
// AL, files); gives all back when it goes. Held() is false when the limit is too low to try.
class HighDescriptors {
public:
    HighDescriptors(int above, int limit);
    ~HighDescriptors();
    HighDescriptors(const HighDescriptors&) = delete;
    HighDescriptors& operator=(const HighDescriptors&) = delete;
    bool Held() const { return held_; }

private:
    std::vector<int> taken_;
    uint64_t savedCurrent_ = 0;
    bool held_ = false;
};

class SocketTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Calls a built-in through the table (argument padding and the running name as for scripts).
    static RValue Call(const char* name, std::vector<RValue> args);
    static double Num(const char* name, std::vector<RValue> args);
    static std::string Text(const char* name, std::vector<RValue> args);
    // The message of the script error the call raised ("" for none).
    static std::string ErrorOf(const char* name, std::vector<RValue> args);

    static RValue N(double x) { return RValue_Real(x); }
    // A string value; Call releases it.
    static RValue S(const char* text);

    // A buffer holding the bytes (a fixed buffer of exactly that size).
    static int32_t NewBuffer(const std::vector<uint8_t>& bytes);

    // Frames until `count` events were delivered (bounded).
    bool FramesUntilEvents(size_t count);
    // Frames until the condition holds (bounded).
    static bool FramesUntil(const std::function<bool()>& condition);
    // A server made by network_create_server(_raw) on a port the kernel picks: its id.
    int NewServer(int type, bool raw, int max_clients = 8);
    static int ServerPort(int id);
    // The events of one "type".
    std::vector<NetEvent> EventsOfType(int type) const;

    std::string Console() const { return console_; }
    void ResetConsole() { console_.clear(); }
    static size_t Count(const std::string& text, const std::string& part);

public:
    // One frame: the socket service, then a pass of the request list.
    static void Frame();
    // The console lines and the delivered events since the test began.
    static std::string console_;
    static std::vector<NetEvent> events_;
};

}  // namespace net_test
