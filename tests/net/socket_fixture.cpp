/*
 * Runs peer processes and reads their printed lines through a pipe, offers a plain TCP client and
 * builders for expected wire bytes, and gives tests a fixture that calls network built-ins by
 * name. A test acts through Call and its wrappers, then runs frames until a condition holds or the
 * wait ends; the pumped readers run such a frame between looks at a descriptor. During a frame,
 * delivered events arrive through the PerformAsyncEvent hook and are copied into events_, while
 * console text is appended to console_. SetUp must install the hooks and fill the table before any
 * call, and TearDown frees the runtime's objects and puts the changed globals back.
 */
#include "socket_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/buffer.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/hooks.h"
#include "core/runner_options.h"
#include "core/runtime_error.h"
#include "data/buffer_table.h"
#include "data/data_install.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "net/async_load.h"
#include "net/hb_server.h"
#include "net/hb_socket.h"
#include "net/hooks.h"
#include "net/net_handshake.h"
#include "net/net_install.h"
#include "net/socket_table.h"
#include "support/http_peer.h"
#include "support/script_error_catch.h"
#include "support/waiting.h"

namespace net_test {

// Static because the console and event hooks receive no pointer to the running test; SetUp empties
// both, so one test never sees another's lines or events.
std::string SocketTest::console_;
std::vector<NetEvent> SocketTest::events_;

// Peers ----------------------------------------------------------------------------------------

SocketPeer::SocketPeer(const std::string& script, const std::vector<std::string>& args) {
    // -B: the peers' shared module leaves no bytecode in the source tree.
    std::vector<std::string> argv{"/usr/bin/python3", "-B",
                                  std::string(TESSEL_SOURCE_DIR) + "/tests/net/peers/" + script};
    argv.insert(argv.end(), args.begin(), args.end());
    int pipe_fds[2];
    // Close-on-exec keeps peers started later from inheriting these ends. On failure pid_ and out_
    // stay -1, so the destructor has nothing to kill or close.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        error_ = "no pipe";
        return;
    }
    pid_ = tessel_test::SpawnPeer(argv, pipe_fds[1]);
    // The parent must drop its write end, or reads on out_ would never see end of file after the
    // peer exits.
    close(pipe_fds[1]);
    out_ = pipe_fds[0];
    // The port has to be the first line the peer prints. Reading it here makes the constructor
    // wait for it and leaves NextLine to start with the line after.
    const std::string line = tessel_test::ReadPeerLine(out_);
    // An empty line makes sscanf return EOF rather than 1, so a peer that died or stayed silent
    // ends up here as well, with Running() false.
    if (std::sscanf(line.c_str(), "%d", &port_) != 1 || port_ <= 0) {
        port_ = 0;
        error_ = script + " printed no port: '" + line + "'";
    }
}

SocketPeer::~SocketPeer() {
    // The guard matters: kill(-1, ...) would signal every process the user may signal. waitpid
    // then collects the killed child so that no zombie remains.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
}

std::string SocketPeer::NextLine() {
    return tessel_test::ReadPeerLine(out_);
}

std::string SocketPeer::LineStarting(const std::string& prefix) {
    // An empty string ends the search, so a blank line from the peer stops it just as a time-out
    // does. Lines passed over are consumed and cannot be read again.
    for (std::string line = NextLine(); !line.empty(); line = NextLine()) {
        if (line.compare(0, prefix.size(), prefix) == 0) return line;
    }
    return "";
}

// Reads the pipe one byte at a time, so nothing of the following line is consumed. A line still
// incomplete when the wait ends is dropped and "" is returned.
std::string SocketPeer::PumpedLine() {
    std::string line;
    bool ended = false;
    tessel_test::WaitUntil([&] {
        RawClient::pump();
        pollfd poller{out_, POLLIN, 0};
        // Takes bytes while they keep coming, waiting 1 ms for each, then returns to the outer
        // wait so that the pump runs again.
        while (poll(&poller, 1, 1) > 0) {
            char c;
            // End of file counts as the end of a line too, so text printed without a newline
            // before the peer exited is still returned.
            if (read(out_, &c, 1) != 1 || c == '\n') {
                ended = true;
                return true;
            }
            line += c;
        }
        return false;
    });
    return ended ? line : "";
}

// Each line gets a wait of its own, so a search that skips several lines can take several time
// limits.
std::string SocketPeer::PumpedLineStarting(const std::string& prefix) {
    for (std::string line = PumpedLine(); !line.empty(); line = PumpedLine()) {
        if (line.compare(0, prefix.size(), prefix) == 0) return line;
    }
    return "";
}

// Whole lines are decoded, so the result can be longer than `count` when the last line holds more;
// comparing with the exact expected bytes then shows the surplus. The line "616263" gives 0x61,
// 0x62, 0x63.
std::vector<uint8_t> SocketPeer::Bytes(size_t count) {
    std::vector<uint8_t> bytes;
    while (bytes.size() < count) {
        const std::string line = NextLine();
        if (line.empty()) break;
        // These words are the peer's status lines and must not reach the hex decoding below.
        if (line == "open" || line == "closed") continue;
        for (size_t i = 0; i + 1 < line.size(); i += 2)
            bytes.push_back(static_cast<uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Shared by all clients and by SocketPeer::PumpedLine. A test that replaces it has to put it back,
// since SetUp and TearDown leave it alone.
std::function<void()> RawClient::pump = [] { SocketTest::Frame(); };

RawClient::RawClient(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // The kernel completes a connection to a listening socket by itself, so this blocking connect
    // needs no frame of the server. On failure fd_ stays -1 and Connected() is false.
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        fd_ = fd;
    } else if (fd >= 0) {
        close(fd);
    }
}

RawClient::~RawClient() {
    Close();
}

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed connection
// into an error return instead of a SIGPIPE; the rest is then given up without a report. The pump
// is not run here.
void RawClient::Send(const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
}

void RawClient::Send(const std::string& text) {
    Send(std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> RawClient::Read(size_t count) {
    std::vector<uint8_t> bytes;
    uint8_t part[65536];
    tessel_test::WaitUntil([&] {
        pump();
        pollfd poller{fd_, POLLIN, 0};
        if (fd_ < 0 || poll(&poller, 1, 2) <= 0) return false;
        // Asks for no more than is still missing, so bytes beyond `count` stay in the socket for
        // the next Read.
        const ssize_t n = recv(fd_, part, std::min(sizeof part, count - bytes.size()), 0);
        // A close or an error ends the wait at once, and the caller gets the bytes collected so
        // far.
        if (n <= 0) return true;
        bytes.insert(bytes.end(), part, part + n);
        return bytes.size() >= count;
    });
    return bytes;
}

// Unread bytes are thrown away, up to 4096 per look, until recv gives 0 for an orderly close or -1
// for a reset; both count as closed.
bool RawClient::ClosedByServer() {
    return tessel_test::WaitUntil([&] {
        pump();
        pollfd poller{fd_, POLLIN, 0};
        if (fd_ < 0 || poll(&poller, 1, 2) <= 0) return false;
        uint8_t part[4096];
        return recv(fd_, part, sizeof part, 0) <= 0;
    });
}

void RawClient::Close() {
    if (fd_ >= 0) close(fd_);
    // Resetting the descriptor makes a second Close harmless; otherwise the destructor could close
    // a number the process has since reused.
    fd_ = -1;
}

// Gives 0 when not connected: getsockname fails on -1 and the address stays zeroed.
int RawClient::LocalPort() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

std::vector<std::string> HandshakePeerArgs(const std::string& mode, const std::string& after_hex) {
    auto word = [](uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08x", value);
        return std::string(text);
    };
    // The arguments are positional: greeting as hex, two reply words, two answer words, the mode.
    // An empty after_hex is left out rather than passed as an empty argument.
    std::vector<uint8_t> greeting(kHandshakeGreeting, kHandshakeGreeting + kHandshakeGreetingSize);
    std::vector<std::string> args{Hex(greeting),
                                  word(kHandshakeReplySig1),
                                  word(kHandshakeReplySig2),
                                  word(kHandshakeAnswerSig1),
                                  word(kHandshakeAnswerSig2),
                                  mode};
    if (!after_hex.empty()) args.push_back(after_hex);
    return args;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char pair[3];
    for (uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

// Since 7 is odd, the values run through all 256 bytes before repeating (3, 10, 17, ...), so a
// lost, shifted or swapped byte shows up in a comparison.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// A payload of 100 bytes gets the header de c0 ad de, 0c 00 00 00, 64 00 00 00, which makes 112
// bytes in all.
std::vector<uint8_t> Framed(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> bytes(12);
    const uint32_t words[3] = {0xDEADC0DEu, 12u, static_cast<uint32_t>(payload.size())};
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b) bytes[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t word : words)
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
    return bytes;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

HighDescriptors::HighDescriptors(int above, int limit) {
    rlimit saved{};
    // Only the soft limit can be raised freely, so a hard limit below `limit` ends the attempt
    // with held_ false and nothing changed.
    if (getrlimit(RLIMIT_NOFILE, &saved) != 0 || saved.rlim_max < static_cast<rlim_t>(limit)) return;
    savedCurrent_ = saved.rlim_cur;
    rlimit raised = saved;
    // A soft limit that is already higher is kept, never lowered.
    raised.rlim_cur = std::max<rlim_t>(saved.rlim_cur, static_cast<rlim_t>(limit));
    if (setrlimit(RLIMIT_NOFILE, &raised) != 0) return;
    held_ = true;
    for (int fd = fcntl(0, F_DUPFD_CLOEXEC, 0); fd >= 0 && fd < above; fd = fcntl(0, F_DUPFD_CLOEXEC, 0))
        taken_.push_back(fd);
}

HighDescriptors::~HighDescriptors() {
    for (int fd : taken_) close(fd);
    if (!held_) return;
    rlimit restored{};
    // The limits are read again so that the hard limit is written back as it stands now; only the
    // soft one returns to its saved value.
    getrlimit(RLIMIT_NOFILE, &restored);
    restored.rlim_cur = static_cast<rlim_t>(savedCurrent_);
    setrlimit(RLIMIT_NOFILE, &restored);
}

// The fixture ------------------------------------------------------------------------------------

namespace {

// Runs while the event is being delivered and copies everything, so the test can inspect it after
// the map and buffer have changed or gone.
void RecordEvent(int32_t kind) {
    NetEvent event;
    event.kind = kind;
    DsLockScope lock;
    if (const CDS_Map* map = DsMap_Get(AsyncLoadMapId)) {
        for (const RValue* key = map->FindFirst(); key; key = map->FindNext(*key)) {
            const RValue& value = map->Find(*key)->value;
            const std::string name = RValue_StringText(key);
            // Anything that is not a string is taken as a number through its `real` field.
            if (value.Kind() == kValueString)
                event.texts[name] = RValue_StringText(&value);
            else
                event.numbers[name] = value.real;
        }
    }
    // Asking count first matters: operator[] alone would insert a "buffer" entry of 0 and look up
    // buffer 0. An id without a buffer leaves bufferSize at -1, which differs from the 0 of an
    // empty buffer.
    if (event.numbers.count("buffer")) {
        if (IBuffer* buffer = Buffer_Get(static_cast<int32_t>(event.numbers["buffer"]))) {
            event.bufferSize = buffer->size;
            event.buffer.assign(buffer->data, buffer->data + buffer->size);
        }
    }
    SocketTest::events_.push_back(event);
}

}  // namespace

// The final 1 makes setenv overwrite, so a test that removed or changed the address cannot affect
// the next one.
void SocketTest::SetUp() {
    // Every bind of the suite stays on the loopback address.
    setenv("TESSEL_NET_BIND_ADDRESS", "127.0.0.1", 1);
    Data_InstallHooks();
    Net_InstallHooks();
    // Emptied before the network functions register, so entries left from earlier tests do not
    // remain beside the new ones.
    Builtin_ClearTable();
    InitNetworkingFunctions();
    console_.clear();
    events_.clear();
    g_DebuggerConsoleOutput = [](const char* text) { console_ += text; };
    PerformAsyncEvent = RecordEvent;
}

void SocketTest::TearDown() {
    Network_FreeAllSockets();
    Async_ClearRequests();
    Buffer_FreeAll();
    Builtin_ClearTable();
    // These settings are process-wide, so a value changed by one test would otherwise carry over
    // into the next. The hooks are replaced last, so text printed while freeing still reaches the
    // console string.
    g_NetworkTimeout = kNetworkDefaultTimeoutMs;
    g_network_async_connect = false;
    Network_SetMaxPacketSize(kNetworkDefaultMaxPacketSize);
    RunnerOptions.networkDebug = false;
    g_RuntimeErrorsSuppressed = false;
    g_RuntimeErrorFlag = false;
    g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
    PerformAsyncEvent = [](int32_t) {};
}

RValue SocketTest::S(const char* text) {
    RValue value = RValue_Real(0);
    value.flags = 0;
    RValue_InitString(&value, text);
    return value;
}

RValue SocketTest::Call(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    EXPECT_TRUE(Builtin_FindId(name, &id)) << name;
    std::vector<RValue*> pointers;
    for (RValue& arg : args) pointers.push_back(&arg);
    // Releases the arguments from a destructor, so they are freed also when an exception leaves
    // the built-in. The pointers stay valid because `args` is not resized after they are taken.
    struct Release {
        std::vector<RValue>& args;
        ~Release() {
            for (RValue& arg : args) RValue_Free(&arg);
        }
    } release{args};
    RValue result = RValue_Undefined();
    Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), id, pointers.data());
    return result;
}

double SocketTest::Num(const char* name, std::vector<RValue> args) {
    const RValue result = Call(name, std::move(args));
    EXPECT_EQ(result.Kind(), kValueNumber) << name;
    return result.real;
}

// The text is copied out before the result is freed.
std::string SocketTest::Text(const char* name, std::vector<RValue> args) {
    RValue result = Call(name, std::move(args));
    EXPECT_EQ(result.Kind(), kValueString) << name;
    std::string text = RValue_StringText(&result);
    RValue_Free(&result);
    return text;
}

std::string SocketTest::ErrorOf(const char* name, std::vector<RValue> args) {
    return ScriptErrorOf([&] {
        // Run for its error, but without one the call has its full effect, and its result is freed
        // here.
        RValue result = Call(name, std::move(args));
        RValue_Free(&result);
    });
}

int32_t SocketTest::NewBuffer(const std::vector<uint8_t>& bytes) {
    const int32_t id = Buffer_Create(static_cast<int32_t>(bytes.size()), kBufferKindFixed, 1);
    IBuffer* buffer = Buffer_Get(id);
    // The check for empty avoids a memcpy from a vector whose data() may be null. TearDown frees
    // the buffer through Buffer_FreeAll.
    if (buffer && !bytes.empty()) std::memcpy(buffer->data, bytes.data(), bytes.size());
    return id;
}

void SocketTest::Frame() {
    Network_Process();
    HandleAsyncEvents();
}

// `count` is the total since the test began, not the number of new events: with two delivered
// already, waiting for one more takes 3.
bool SocketTest::FramesUntilEvents(size_t count) {
    return tessel_test::WaitUntil([count] {
        Frame();
        return events_.size() >= count;
    });
}

bool SocketTest::FramesUntil(const std::function<bool()>& condition) {
    return tessel_test::WaitUntil([&] {
        Frame();
        return condition();
    });
}

int SocketTest::NewServer(int type, bool raw, int max_clients) {
    const double id =
        Num(raw ? "network_create_server_raw" : "network_create_server", {N(type), N(0), N(max_clients)});
    EXPECT_GE(id, 0) << Console();
    return static_cast<int>(id);
}

int SocketTest::ServerPort(int id) {
    // Accepts the negative id NewServer returns after a failure and gives 0, as it does for a slot
    // that holds no server.
    if (id < 0 || id >= kMaxSockets || !g_SocketSlots[id].server) return 0;
    return g_SocketSlots[id].server->listenSocket->port;
}

std::vector<NetEvent> SocketTest::EventsOfType(int type) const {
    std::vector<NetEvent> found;
    for (const NetEvent& event : events_) {
        // Events whose map has no "type" are left out; the others keep the order of delivery.
        const auto at = event.numbers.find("type");
        if (at != event.numbers.end() && at->second == type) found.push_back(event);
    }
    return found;
}

size_t SocketTest::Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Moves on by the length of `part`, so matches do not overlap ("aa" is found twice in "aaaa")
    // and `part` must not be empty.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace net_test
