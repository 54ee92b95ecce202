/*
 * Wraps an IPv4 descriptor with its buffers, and carries out connecting, the client side of the
 * handshake, and sending. Connect either blocks, serving the process's own servers between short
 * waits, or returns once the attempt has started and leaves the rest to ProcessConnection. That
 * method advances the flags connecting, wsConnecting and handshakePending in this order and posts
 * a single result at the end. Both ways use the same ProcessHandshake, which takes one step per
 * call. Framed sends put a 12-byte header before the payload, and the free functions at the end
 * resolve host names and print hex dumps.
 */
#include "net/hb_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/buffer.h"
#include "core/console.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/runner_options.h"
#include "core/timing.h"
#include "net/hb_server.h"
#include "net/net_handshake.h"
#include "net/socket_table.h"
#include "net/websocket_frame.h"
#include "net/websocket_stream.h"

namespace {

// The longest a blocking connect or handshake waits between two server passes.
constexpr int kWaitSliceMs = 10;

// Zero is allowed: in a bind it asks the kernel to choose. ConnectWrap has a stricter test of its
// own, from 1.
bool ValidPort(int port) {
    return port >= 0 && port <= 65535;
}

// The port must have been checked by the caller, because the cast keeps only its low 16 bits.
sockaddr_in IPv4Address(in_addr address, int port) {
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_addr = address;
    out.sin_port = htons(static_cast<uint16_t>(port));
    return out;
}

// Turns the millisecond setting into microseconds: a start of 1000000 with a timeout of 5000
// expires at 6000000. The setting is read at each call, so a change also affects waits whose
// expiry is worked out again.
int64_t ExpiryOf(int64_t start) {
    return start + int64_t{g_NetworkTimeout} * 1000;
}

// Whether the peer has shut its side (or the connection broke): such a socket is readable with
// nothing more to come.
bool PeerClosed(int fd) {
    // POLLRDHUP is reported only when asked for; POLLHUP and POLLERR come regardless.
    pollfd poller{fd, POLLIN | POLLRDHUP, 0};
    return poll(&poller, 1, 0) > 0 && (poller.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// The pending error of a descriptor that poll reported ready.
int PendingError(int fd) {
    // A finished non-blocking connect looks ready whether it worked or not, and only this value
    // tells which. Reading SO_ERROR also clears it, so a second call would report 0.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

// A binding address narrowed by TESSEL_NET_BIND_ADDRESS (the test suites use 127.0.0.1): false
// when the setting is not a dotted IPv4 address, so a typo never widens a bind.
bool BindAddress(in_addr* out) {
    const char* setting = std::getenv("TESSEL_NET_BIND_ADDRESS");
    if (!setting || !*setting) {
        out->s_addr = htonl(INADDR_ANY);
        return true;
    }
    return inet_pton(AF_INET, setting, out) == 1;
}

}  // namespace

hbSocket::hbSocket(int socket_type) : type(socket_type) {}

hbSocket::~hbSocket() {
    Destroy();
}

// Leaves pointers null, sizes zero and descriptors -1, so that calling it again, as the destructor
// does, frees nothing twice.
void hbSocket::Destroy() {
    // Goes first because the WebSocket's stream was built on this socket, whose descriptor is
    // closed further down.
    ReleaseWebSocket();
    // Walks the addresses of the members, so that each member itself is set to null and not a copy
    // of it.
    for (uint8_t** area : {&receiveBuffer, &sendBuffer, &holdBuffer, &frameHold, &message, &request}) {
        MemoryManager::Free(*area);
        *area = nullptr;
    }
    receiveSize = 0;
    sendSize = held = holdSize = frameHeld = frameHoldSize = 0;
    messageSize = messageLength = requestLength = requestSize = 0;
    delete debugBuffer;
    debugBuffer = nullptr;
    Close();
    // Close deals with the main descriptor only, so the one that Broadcast opened is ended here.
    if (broadcastDescriptor >= 0) {
        shutdown(broadcastDescriptor, SHUT_RDWR);
        close(broadcastDescriptor);
        broadcastDescriptor = -1;
    }
}

void hbSocket::SetReceiveBuffer(int size) {
    MemoryManager::Free(receiveBuffer);
    receiveBuffer =
        static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(size), __FILE__, __LINE__, false));
    receiveSize = size;
}

// An earlier descriptor would be overwritten without being closed, which is why ConnectWrap calls
// this only when there is none.
bool hbSocket::CreateDescriptor() {
    const int fd = socket(AF_INET, type == eSocketType_udp ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (fd < 0) return false;
    ApplyTimeouts(fd);
    descriptor = fd;
    return true;
}

int hbSocket::Bind(int bind_port) {
    const int result = BindQuietly(bind_port, false);
    if (result != 0)
        Console_Printf("Error: Socket %d Can't bind port %d -- %d\n", descriptor, bind_port, errno);
    return result;
}

int hbSocket::BindQuietly(int bind_port, bool loopback_only) {
    in_addr address;
    // The loopback address stands when loopback_only is set, since BindAddress is then not called
    // and the environment setting has no say.
    address.s_addr = htonl(INADDR_LOOPBACK);
    int result = -1;
    if (ValidPort(bind_port) && (loopback_only || BindAddress(&address))) {
        const sockaddr_in where = IPv4Address(address, bind_port);
        result = bind(descriptor, reinterpret_cast<const sockaddr*>(&where), sizeof where);
    } else {
        // Bind prints errno, so a refusal that never reached the system call has to set one.
        errno = EINVAL;
    }
    if (result != 0) return result;
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // Asks the kernel for the real port, which differs from bind_port when that was 0; if the
    // question fails, the requested number is kept.
    localPort = getsockname(descriptor, reinterpret_cast<sockaddr*>(&bound), &length) == 0
                    ? ntohs(bound.sin_port)
                    : bind_port;
    return 0;
}

int64_t hbSocket::Send(const void* data, int64_t n) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // ends the process by default. The count may be less than n, so callers that need the whole
    // message compare it.
    return send(descriptor, data, static_cast<size_t>(n), flags | MSG_NOSIGNAL);
}

int64_t hbSocket::Recv(void* buffer, int64_t n, int extra_flags) {
    return recv(descriptor, buffer, static_cast<size_t>(n), flags | extra_flags);
}

int64_t hbSocket::RecvFrom(void* buffer, int64_t n, char* ip_out, int ip_size, int* port_out) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    // MSG_DONTWAIT makes an empty queue return -1 at once even on a blocking descriptor. The
    // address and port outputs are written only on success.
    const ssize_t got = recvfrom(descriptor, buffer, static_cast<size_t>(n), flags | MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &length);
    if (got < 0) return got;
    inet_ntop(AF_INET, &from.sin_addr, ip_out, static_cast<socklen_t>(ip_size));
    *port_out = ntohs(from.sin_port);
    return got;
}

void hbSocket::GetPeerName() {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // On failure `ip` and `otherPort` keep their earlier values.
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return;
    const uint32_t a = ntohl(peer.sin_addr.s_addr);
    std::snprintf(ip, sizeof ip, "%d.%d.%d.%d", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    otherPort = ntohs(peer.sin_port);
}

// Also 0 for a closed descriptor or a failed query, so 0 does not say whether more can come;
// ReadHandshakeMessage asks PeerClosed for that.
int hbSocket::BytesAvailable() {
    int count = 0;
    if (descriptor < 0 || ioctl(descriptor, FIONREAD, &count) != 0) return 0;
    return count;
}

// May be called repeatedly: the first call sets the descriptor to -1 and later ones return at
// once.
void hbSocket::Close() {
    if (descriptor < 0) return;
    shutdown(descriptor, SHUT_RDWR);
    close(descriptor);
    descriptor = -1;
}

int hbSocket::ApplyTimeouts(int fd) const {
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000. A timeout of 0
    // means waiting without limit.
    const timeval read_time{readTimeout / 1000, (readTimeout % 1000) * 1000};
    const timeval write_time{writeTimeout / 1000, (writeTimeout % 1000) * 1000};
    const int result = setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &read_time, sizeof read_time);
    if (result != 0) return result;
    return setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &write_time, sizeof write_time);
}

int hbSocket::SetTimeouts(int read_ms, int write_ms) {
    readTimeout = read_ms;
    writeTimeout = write_ms;
    // Without a descriptor the values are only stored; CreateDescriptor applies them later.
    return descriptor >= 0 ? ApplyTimeouts(descriptor) : 0;
}

int hbSocket::DisableLinger() {
    // With linger off, close returns at once and the kernel goes on delivering unsent data in the
    // background.
    const linger off{0, 0};
    return setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &off, sizeof off);
}

// Connecting --------------------------------------------------------------------------------

int hbSocket::ConnectWrap(const char* host, int connect_port, bool no_wait) {
    port = connect_port;
    // A port is never cut to 16 bits: 70000 would reach 4464.
    if (connect_port < 1 || connect_port > 65535) return kConnectFailed;
    in_addr address;
    // The resolver's own error code is passed on; Connect turns a positive one into -1, so its
    // callers see failures as negative.
    if (!Network_Resolve(host, &address)) return g_NetworkLastError;
    inet_ntop(AF_INET, &address, ip, sizeof ip);
    // A descriptor that is already open, for example a bound one, is used as it is.
    if (descriptor < 0 && !CreateDescriptor()) return kConnectFailed;

    // In non-blocking mode connect returns at once with EINPROGRESS, so the wait below can be cut
    // into slices. The old flags are kept to be restored when the blocking path succeeds.
    flagsBeforeConnect_ = fcntl(descriptor, F_GETFL, 0);
    fcntl(descriptor, F_SETFL, flagsBeforeConnect_ | O_NONBLOCK);
    const sockaddr_in where = IPv4Address(address, connect_port);
    if (connect(descriptor, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 &&
        errno != EINPROGRESS) {
        Console_Printf("socket error connecting %d\n", errno);
        Close();
        return kConnectFailed;
    }
    // Here 0 means started, not connected: ProcessConnection finds out the result.
    if (no_wait) {
        connecting = true;
        connectStart = Timing_Time();
        return 0;
    }

    // poll, never a select set: the process holds many descriptors, and one of 1024 or above would
    // be written past the end of a set.
    const int64_t expiry = ExpiryOf(Timing_Time());
    for (;;) {
        const int64_t now = Timing_Time();
        // Rounds up to whole milliseconds so that the end of the wait does not spin on zero
        // timeouts: 3500 µs left gives 4 ms, 50000 µs gives the full slice of 10. Past the expiry
        // it is 0, for one last look before giving up.
        const int slice =
            now >= expiry ? 0
                          : static_cast<int>(std::min<int64_t>(kWaitSliceMs, (expiry - now + 999) / 1000));
        pollfd poller{descriptor, POLLOUT, 0};
        const int ready = poll(&poller, 1, slice);
        if (ready < 0) {
            // A signal cut the wait short; the expiry is fixed, so retrying does not extend the
            // time.
            if (errno == EINTR) continue;
            Console_Printf("Socket error selecting %d\n", errno);
            Close();
            return kConnectWaitFailed;
        }
        if (ready > 0) {
            if (const int error = PendingError(descriptor); error != 0) {
                Console_Printf("Socket error connecting %d\n", error);
                Close();
                return kConnectFailed;
            }
            fcntl(descriptor, F_SETFL, flagsBeforeConnect_);
            return 0;
        }
        if (Timing_Time() >= expiry) {
            Console_Printf("Socket timeout connecting\n");
            Close();
            return kConnectTimedOut;
        }
        // Keeps this process's servers working while the call blocks.
        Network_ProcessServers();
    }
}

// Returns 0 or a negative value. In the asynchronous case 0 only says that the attempt has begun,
// and success or failure arrives later through Network_PostConnectResult.
int hbSocket::Connect(const char* host_or_url, int connect_port, bool handshake, bool no_wait) {
    // A new connect replaces whatever an earlier one left pending.
    connecting = false;
    handshakePending = false;
    wsConnecting = false;
    ReleaseWebSocket();
    const bool websocket = SocketType_IsWebSocket(type);
    const char* host = host_or_url;
    if (websocket) {
        WebSocketUrl url;
        if (!WebSocketUrl_Parse(url, host_or_url, type == eSocketType_wss ? 1 : 0, nullptr)) {
            Console_Printf("Unable to parse WebSocket URL '%s'\n", host_or_url ? host_or_url : "");
            return -1;
        }
        // The socket type outranks the URL scheme. Port 80 moves to 443, while another port such
        // as 8080 stays as written.
        if (type == eSocketType_wss && !url.secure) {
            Console_Printf("Socket type is eSocketType_wss, but URL (%s) is insecure - upgrading to wss://\n",
                           host_or_url);
            url.secure = 1;
            if (url.port == 80) url.port = 443;
        }
        // A non-zero port argument wins; a bad one (-1) is refused by the connect.
        if (connect_port > 0 && connect_port <= 65535) url.port = static_cast<uint16_t>(connect_port);
        // Only 0 falls back on the URL's port; an out-of-range number is left as it is, so that
        // ConnectWrap refuses it.
        if (connect_port == 0) connect_port = url.port;
        wsUrl = url;
        // Points into the member and not the local url, which is gone at the end of this block
        // while host is still used below.
        host = wsUrl.host.c_str();
    }

    useHandshake = framed = handshake;
    connectStart = Timing_Time();
    // Read once, so both tests below see the same value even if the setting changes during the
    // connect.
    const bool global_async = g_network_async_connect;
    const int error = ConnectWrap(host, connect_port, no_wait || global_async);
    if (error != 0) {
        Console_Printf("Socket ConnectWrap failed error:%d\n", error);
        return error > 0 ? -1 : error;
    }
    if (no_wait || global_async) {
        if (global_async) {
            Console_Printf("ConnectWrap with g_network_async_connect setting handshake state to %d %d\n",
                           useHandshake ? 1 : 0, id);
        }
        return 0;
    }
    if (websocket) {
        StartWebSocket();
        Console_Printf("Socket(%d): Waiting for synchronous connection to %s to complete...\n", id, host);
        int state = kWebSocketPending;
        // The limit counts from connectStart, taken before the TCP connect, so both stages share
        // one timeout. A state still pending at the end is treated as a failure.
        while (state == kWebSocketPending && Timing_Time() <= ExpiryOf(connectStart)) {
            state = wsClient->WaitForConnection(50);
            Network_ProcessServers();
        }
        // StartWebSocket raised this flag; left set, it would make ProcessConnection handle this
        // connection as well.
        wsConnecting = false;
        if (state != kWebSocketOpen) {
            ReleaseWebSocket();
            Close();
            return -1;
        }
    }
    if (useHandshake) {
        handshakeStep = 0;
        // Needs no time limit of its own, because ProcessHandshake reports failure when a step
        // takes too long.
        for (;;) {
            const int state = ProcessHandshake();
            if (state == kHandshakeDone) break;
            if (state == kHandshakeFailed) {
                ReleaseWebSocket();
                Close();
                return -1;
            }
            WaitForHandshakeBytes();
        }
    }
    Console_Printf("Socket(%d): Synchronous connection completed\n", descriptor);
    return 0;
}

void hbSocket::WaitForHandshakeBytes() {
    // Counted before the wait, so that the comparison below shows whether anything new arrived.
    const int before = BytesAvailable();
    pollfd poller{descriptor, POLLIN | POLLRDHUP, 0};
    const int ready = poll(&poller, 1, kWaitSliceMs);
    // Part of a message is readable and nothing new came: poll would answer at once again, so sleep
    // out the slice rather than spin.
    if (ready > 0 && !(poller.revents & (POLLRDHUP | POLLHUP | POLLERR)) && BytesAvailable() == before) {
        Timing_Sleep(int64_t{kWaitSliceMs} * 1000, false);
    }
    // The peer may be a server of this same process, whose greeting and answer are sent only when
    // it is serviced; without this call the handshake would time out.
    Network_ProcessServers();
}

// Gives 1 for connected, -1 for failed and 0 for undecided. A missing descriptor or a poll error
// counts as undecided too and is left to the caller's timeout.
int hbSocket::CheckConnected() {
    pollfd poller{descriptor, POLLOUT, 0};
    if (descriptor < 0 || poll(&poller, 1, 0) <= 0) return 0;
    return PendingError(descriptor) == 0 ? 1 : -1;
}

void hbSocket::StartWebSocket() {
    ReleaseWebSocket();
    RawWebSocketClient::Stream* stream = nullptr;
    // Decided by the URL, not the socket type; Connect has already made the URL of a wss socket
    // secure.
    if (wsUrl.secure)
        stream = new RawWebSocketClientSSLStream(this, wsUrl.host);
    else
        stream = new RawWebSocketClientPlaintextStream(this);
    wsClient = new RawWebSocketClient(wsUrl, stream);
    wsConnecting = true;
}

void hbSocket::ReleaseWebSocket() {
    delete wsClient;
    wsClient = nullptr;
}

// Makes what progress it can without waiting in its own code. A stage that finishes sets the flag
// of the next, and the blocks stand in that order, so one call can go from the TCP connect into
// the WebSocket stage and on to the first handshake step. Each flag is cleared before its result
// is posted, so a result is not posted twice.
void hbSocket::ProcessConnection() {
    if (connecting) {
        const int state = CheckConnected();
        const int64_t now = Timing_Time();
        // Time matters only while the state is undecided: a connect found complete after the
        // expiry still counts.
        if (state == 0 && now > ExpiryOf(connectStart)) {
            Console_Printf("Socket(%d): Socket connection timed out (start=%lld, now=%lld)\n", id,
                           static_cast<long long>(connectStart), static_cast<long long>(now));
            connecting = false;
            Close();
            Network_PostConnectResult(id, false);
        } else if (state < 0) {
            connecting = false;
            Close();
            Network_PostConnectResult(id, false);
        } else if (state > 0) {
            connecting = false;
            if (SocketType_IsWebSocket(type)) {
                StartWebSocket();
            } else if (useHandshake) {
                handshakeStep = 0;
                handshakePending = true;
            } else {
                Network_PostConnectResult(id, true);
            }
        }
    }
    if (wsConnecting) {
        // A missing client counts as failed, so the flag cannot stay set for good.
        const int state = wsClient ? wsClient->Connect() : kWebSocketFailed;
        const int64_t now = Timing_Time();
        bool failed = state != kWebSocketPending && state != kWebSocketOpen;
        // Still measured from connectStart, so the TCP connect has already used part of this time.
        if (state == kWebSocketPending && now > ExpiryOf(connectStart)) {
            Console_Printf("Socket(%d): WebSocket connection timed out (start=%lld, now=%lld)\n", id,
                           static_cast<long long>(connectStart), static_cast<long long>(now));
            failed = true;
        }
        if (failed) {
            ReleaseWebSocket();
            wsConnecting = false;
            Close();
            Network_PostConnectResult(id, false);
        } else if (state == kWebSocketOpen) {
            wsConnecting = false;
            if (useHandshake) {
                handshakeStep = 0;
                handshakePending = true;
            } else {
                Network_PostConnectResult(id, true);
            }
        }
    }
    if (handshakePending) {
        // The handshake keeps its own clock in handshakeStart, so a slow connect does not shorten
        // it.
        const int state = ProcessHandshake();
        if (state == kHandshakeDone) {
            handshakePending = false;
            Network_PostConnectResult(id, true);
        } else if (state == kHandshakeFailed) {
            ReleaseWebSocket();
            Close();
            handshakePending = false;
            Network_PostConnectResult(id, false);
        }
    }
}

// The client side of the connection handshake --------------------------------------------------

int hbSocket::ReadHandshakeMessage(uint8_t* out, int size) {
    // On WebSocket client sockets each handshake message is one WebSocket message.
    if (wsClient) {
        // The result is 1 when a whole message was copied, 0 when it has not come yet and -1 when
        // it cannot come or has the wrong size.
        uint8_t* data;
        int64_t length;
        bool text;
        if (!wsClient->ReceiveMessage(&data, &length, &text)) return wsClient->IsClosed() ? -1 : 0;
        if (length != size) return -1;
        std::memcpy(out, data, static_cast<size_t>(size));
        return 1;
    }
    // Never more than the message: what the peer sends after it stays for the receive path.
    if (BytesAvailable() < size) return PeerClosed(descriptor) ? -1 : 0;
    // Enough bytes are already waiting, so this read does not block; a short count is a failure.
    return Recv(out, size, 0) == size ? 1 : -1;
}

// A state machine that never waits: step 0 starts the clock, 1 expects the greeting and sends the
// reply, 3 expects the answer. There is no step 2, although the messages call the last one that.
// The caller must set handshakeStep to 0 before the first call.
int hbSocket::ProcessHandshake() {
    const int64_t now = Timing_Time();
    if (handshakeStep == 0) {
        handshakeStart = now;
        if (!framed) {
            Console_Printf("ProcessTKVHandshake shouldn't happen %d\n", id);
            return kHandshakeDone;
        }
        Console_Printf("Starting TKV handshake for socket(%d) at t=%lld\n", id, static_cast<long long>(now));
        handshakeStep = 1;
        return kHandshakePending;
    }

    if (handshakeStep == 1) {
        uint8_t greeting[kHandshakeGreetingSize];
        const int got = ReadHandshakeMessage(greeting, kHandshakeGreetingSize);
        // Falls through on a greeting of the right size but wrong content, which the `got != 0`
        // test below turns into a failure. With got at 0 the timeout at the end decides.
        if (got > 0 && std::memcmp(greeting, kHandshakeGreeting, kHandshakeGreetingSize) == 0) {
            uint8_t reply[kHandshakeReplySize];
            // Two signature words, the message's own size and a zero. hbServer::HandleData
            // compares the first three, so both sides must change together.
            LE_WriteU32(reply, kHandshakeReplySig1);
            LE_WriteU32(reply + 4, kHandshakeReplySig2);
            LE_WriteU32(reply + 8, kHandshakeReplySize);
            LE_WriteU32(reply + 12, 0);
            if (wsClient)
                wsClient->SendMessage(reply, sizeof reply, false);
            else
                Send(reply, sizeof reply);
            Console_Printf("Socket(%d): Handshake step 1 completed.\n", id);
            // Restarted here, so the wait for the answer gets a full timeout of its own.
            handshakeStart = Timing_Time();
            handshakeStep = 3;
            return kHandshakePending;
        }
        if (got != 0) {
            Console_Printf("Socket(%d): Handshake step 1 failed (format mismatch).\n", id);
            return kHandshakeFailed;
        }
    } else {
        uint8_t answer[kHandshakeAnswerSize];
        const int got = ReadHandshakeMessage(answer, kHandshakeAnswerSize);
        if (got > 0) {
            const uint32_t sig1 = LE_ReadU32(answer), sig2 = LE_ReadU32(answer + 4),
                           size = LE_ReadU32(answer + 8);
            if (sig1 == kHandshakeAnswerSig1 && sig2 == kHandshakeAnswerSig2 &&
                size == kHandshakeAnswerSize) {
                Console_Printf("ProcessTKVHandshakeData2 returning true %d\n", id);
                Console_Printf("Socket(%d): Handshake completed.\n", id);
                return kHandshakeDone;
            }
            Console_Printf("ProcessTKVHandshakeData2 failed SIG1 %d SIG2 %d Size %d\n",
                           static_cast<int>(sig1), static_cast<int>(sig2), static_cast<int>(size));
        }
        // Reached with a wrong answer as well as with a broken connection; both end the handshake.
        if (got != 0) {
            Console_Printf("Socket(%d): Handshake step 2 failed (format mismatch).\n", id);
            return kHandshakeFailed;
        }
    }

    // Reached only when nothing complete was there to read, so a message that is already waiting
    // beats the timeout.
    if (now > ExpiryOf(handshakeStart)) {
        Console_Printf("Socket(%d): Handshake step %d timed out (start=%lld, now=%lld).\n", id,
                       handshakeStep == 1 ? 1 : 2, static_cast<long long>(handshakeStart),
                       static_cast<long long>(now));
        return kHandshakeFailed;
    }
    return kHandshakePending;
}

// Sending -----------------------------------------------------------------------------------------

namespace {

// The header and payload of a framed packet into `out` (n + 12 bytes).
void WriteFramed(uint8_t* out, const void* data, int64_t n) {
    // Little-endian words: tag, header size, payload length. A payload of 5 bytes gives 17 in all
    // with 5 in the third word. An empty payload is the header alone, and `data` is then not read.
    LE_WriteU32(out, kNetPacketTag);
    LE_WriteU32(out + 4, kNetPacketHeaderSize);
    LE_WriteU32(out + 8, static_cast<uint32_t>(n));
    if (n > 0) std::memcpy(out + kNetPacketHeaderSize, data, static_cast<size_t>(n));
}

}  // namespace

// The count returned includes the header, so a complete send of 5 bytes yields 17. sendBuffer is
// reused and may move as it grows, so `data` must not point into it.
int64_t hbSocket::SendFramed(const void* data, int64_t n) {
    if (RunnerOptions.networkDebug) {
        DebugConsole().Output("WRI : ");
        Network_HexDump(DebugConsole(), data, n);
    }
    const int64_t total = n + kNetPacketHeaderSize;
    uint8_t* packet = Net_GrowArea(&sendBuffer, &sendSize, total);
    WriteFramed(packet, data, n);
    return Send(packet, total);
}

bool hbSocket::SendServerFrame(const void* data, int64_t n, int opcode) {
    int64_t size = 0;
    // The first call, with no output, only works out the frame's size; the second one writes the
    // frame into the grown area.
    WebSocket_EncodeFrameOp(nullptr, &size, data, n, false, opcode);
    uint8_t* frame = Net_GrowArea(&sendBuffer, &sendSize, size);
    WebSocket_EncodeFrameOp(frame, &size, data, n, false, opcode);
    return Send(frame, size) == size;
}

int64_t hbSocket::SendWebSocket(const void* data, int64_t n, bool framed_message, bool text) {
    // Accepted sockets have an owner and clients a wsClient; with neither there is no WebSocket to
    // send through.
    if (!owner && !wsClient) return -1;
    const void* payload = data;
    int64_t size = n;
    uint8_t* block = nullptr;
    if (framed_message) {
        size = n + kNetPacketHeaderSize;
        // Needs a block of its own: SendServerFrame builds its frame in sendBuffer and would
        // overwrite a payload kept there.
        block =
            static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(size), __FILE__, __LINE__, false));
        WriteFramed(block, data, n);
        payload = block;
    }
    const bool sent = owner ? SendServerFrame(payload, size, text ? kWebSocketOpText : kWebSocketOpBinary)
                            : wsClient->SendMessage(payload, size, text);
    MemoryManager::Free(block);
    // All or nothing, counted without packet header or frame, unlike SendFramed.
    return sent ? n : -1;
}

int64_t hbSocket::SendUDP(const char* host, int to_port, const void* data, int64_t n, bool framed_message) {
    const void* datagram = data;
    int64_t size = n;
    if (framed_message) {
        size = n + kNetPacketHeaderSize;
        // Header and payload must share one datagram, since separate ones could be lost or arrive
        // out of order.
        uint8_t* packet = Net_GrowArea(&sendBuffer, &sendSize, size);
        WriteFramed(packet, data, n);
        datagram = packet;
    }
    const int result = SendTo(host, to_port, datagram, size);
    // On success the header is counted: 5 framed bytes return 17.
    return result < 0 ? result : size;
}

int hbSocket::SendTo(const char* host, int to_port, const void* data, int64_t n) {
    if (!ValidPort(to_port)) return -1;
    in_addr address;
    // Resolved at each send, so a host name may block on a lookup, while "localhost" and dotted
    // addresses do not.
    if (!Network_Resolve(host, &address)) return g_NetworkLastError;
    const sockaddr_in where = IPv4Address(address, to_port);
    const ssize_t sent = sendto(descriptor, data, static_cast<size_t>(n), flags | MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&where), sizeof where);
    if (sent < 0) return kSendFailed;
    return sent < n ? kSendShort : 0;
}

int hbSocket::Broadcast(int to_port, const void* data, int64_t n) {
    if (!ValidPort(to_port)) return -1;
    // Broadcasting needs a datagram socket with SO_BROADCAST set, whatever this socket's own type
    // is. It is opened at the first use and kept until Destroy.
    if (broadcastDescriptor < 0) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) return -1;
        ApplyTimeouts(fd);
        const int on = 1;
        if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
            Console_Printf("Error setting SO_BROADCAST\n");
        broadcastDescriptor = fd;
    }
    in_addr everyone;
    everyone.s_addr = htonl(INADDR_BROADCAST);
    const sockaddr_in where = IPv4Address(everyone, to_port);
    const ssize_t sent = sendto(broadcastDescriptor, data, static_cast<size_t>(n), flags | MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&where), sizeof where);
    if (sent < 0) return kSendFailed;
    return sent < n ? kSendShort : 0;
}

// Addresses and the dump ------------------------------------------------------------------------

bool Network_Resolve(const char* host, in_addr* out) {
    if (!host) host = "";
    // Answered without the resolver, so it works whatever the machine's host configuration says.
    if (std::strcmp(host, "localhost") == 0) {
        out->s_addr = htonl(INADDR_LOOPBACK);
        return true;
    }
    if (inet_pton(AF_INET, host, out) == 1) return true;
    addrinfo hints{};
    // Restricts the results to IPv4, which the sockaddr_in cast below depends on. The first result
    // is taken.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(host, nullptr, &hints, &found);
    if (error != 0 || !found) {
        Console_Printf("getaddrinfo(%s) (ipv4) - failed with error %d\n", host, error);
        // Stored because the callers in hbSocket return this value as their own error.
        g_NetworkLastError = error;
        if (found) freeaddrinfo(found);
        return false;
    }
    *out = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

bool Network_ResolveToText(const char* host, char* out, int out_size) {
    in_addr address;
    if (!Network_Resolve(host, &address)) return false;
    // Also false when out_size is too small for the text.
    return inet_ntop(AF_INET, &address, out, static_cast<socklen_t>(out_size)) != nullptr;
}

void Network_HexDump(tagIConsole& console, const void* data, int64_t n) {
    constexpr int kRow = 16;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // "%08x :: " + 16 x " %02x" + "\t" + 16 x " %c" + "\n"
    char line[8 + 4 + kRow * 3 + 1 + kRow * 2 + 2];
    // Prints a row per 16 bytes, and a shorter last row is not padded. The bytes 41 00 give
    // "00000000 ::  41 00", a tab, then " A .". A full row with its newline and terminator takes
    // 95 characters, exactly the size of `line`, so a wider format needs a larger array.
    for (int64_t offset = 0; offset < n; offset += kRow) {
        const int count = static_cast<int>(std::min<int64_t>(kRow, n - offset));
        int at = std::snprintf(line, sizeof line, "%08x :: ", static_cast<unsigned>(offset));
        for (int i = 0; i < count; ++i)
            at += std::snprintf(line + at, sizeof line - at, " %02x", bytes[offset + i]);
        line[at++] = '\t';
        for (int i = 0; i < count; ++i) {
            const uint8_t c = bytes[offset + i];
            // Only ASCII letters and digits are shown as themselves; punctuation and spaces become
            // dots too.
            const bool shown = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            line[at++] = ' ';
            line[at++] = shown ? static_cast<char>(c) : '.';
        }
        line[at++] = '\n';
        line[at] = 0;
        console.Output("%s", line);
    }
}
