// The runtime's socket: one BSD socket descriptor (and a second one for broadcasts) with the
// buffers, addresses and state the socket table needs. It resolves IPv4 addresses, connects
// (blocking with a time-out, or started here and finished frame by frame), runs the client side of
// the connection handshake, sends framed packets, raw bytes, datagrams and broadcasts, and takes in
// what arrives: it cuts streams into packets, decodes the WebSocket frames of clients that a
// WebSocket server accepted, and delivers each packet as event 68 type 3. Every BSD socket call of
// the runtime is made here or in hb_server.cpp. Only IPv4 is used.
#pragma once

#include <cstdint>

#include "net/websocket_client.h"

class IBuffer;
class hbServer;
class tagIConsole;
struct in_addr;

// The 12 bytes in front of every framed packet (TCP packets and framed datagrams), three
// little-endian words; the payload follows at once.
struct NetPacketHeader {
    uint32_t tag;
    uint32_t headerSize;
    uint32_t payloadLength;
};
constexpr uint32_t kNetPacketTag = 0xDEADC0DEu;
constexpr int kNetPacketHeaderSize = 12;
static_assert(sizeof(NetPacketHeader) == kNetPacketHeaderSize);

// The debugger's packet header {0xBE11C0DE, 44, total length}.
constexpr uint32_t kDebugPacketTag = 0xBE11C0DEu;
constexpr uint32_t kDebugPacketHeaderWord = 44;

// The largest packet, WebSocket frame or assembled WebSocket message a peer may announce (16 MiB
// unless changed). Lengths come from the peer: one that announces more is closed rather than
// trusted.
constexpr int64_t kNetworkDefaultMaxPacketSize = 16 * 1024 * 1024;
void Network_SetMaxPacketSize(int64_t bytes);
int64_t Network_GetMaxPacketSize();

// Datagrams one socket reads in a pass: a fast sender cannot hold the frame.
constexpr int kMaxDatagramsPerPass = 256;

// Bytes that the cutters take from the front.
struct NetBytes {
    uint8_t* at;
    uint8_t* end;
    int64_t Size() const { return end - at; }
};

// How a server's pass ends with an accepted client whose receive gave up on it.
enum class ClientDrop : uint8_t {
    kNone,
    kSilently,    // a failed handshake or upgrade: no event
    kDisconnect,  // as when the peer goes: type 2 when it was connected
};

// The first argument of network_create_socket and network_create_server. Types 3, 4 and 5 have
// no names: 3 is a stream socket, 4 and 5 make a TCP descriptor at creation and receive datagrams.
enum eSocketType : int32_t {
    eSocketType_tcp = 0,
    eSocketType_udp = 1,
    eSocketType_bluetooth = 2,
    eSocketType_ws = 6,
    eSocketType_wss = 7,
};
constexpr int kSocketTypeCount = 8;
inline bool SocketType_IsStream(int type) {
    return type == 0 || type == 3 || type == 6 || type == 7;
}
inline bool SocketType_IsDatagram(int type) {
    return type == 1 || type == 4 || type == 5;
}
inline bool SocketType_IsWebSocket(int type) {
    return type == eSocketType_ws || type == eSocketType_wss;
}

// connState values.
constexpr int kConnStateNew = 0;
constexpr int kConnStateAwaitReply = 1;  // accepted client waiting for the handshake reply
constexpr int kConnStateConnected = 2;
constexpr int kConnStateClosed = 3;
constexpr int kConnStateAwaitUpgrade = 4;  // accepted client waiting for the WebSocket upgrade

// Read and write time-outs of a new socket, in milliseconds.
constexpr int kSocketDefaultTimeoutMs = 120;

// ConnectWrap's own error codes (a failed name lookup returns the lookup's code instead).
constexpr int kConnectFailed = -1;
constexpr int kConnectTimedOut = -5;
constexpr int kConnectWaitFailed = -6;

// SendTo and Broadcast: the send failed, or fewer bytes went out than asked.
constexpr int kSendFailed = -2;
constexpr int kSendShort = -3;

// ProcessHandshake results.
constexpr int kHandshakeFailed = 0;
constexpr int kHandshakePending = 1;
constexpr int kHandshakeDone = 2;

class hbSocket {
public:
    // All buffers null, descriptors -1, time-outs 120 and 120.
    explicit hbSocket(int socket_type);
    ~hbSocket();
    hbSocket(const hbSocket&) = delete;
    hbSocket& operator=(const hbSocket&) = delete;

    // Releases every buffer and shuts down and closes both descriptors.
    void Destroy();
    // A receive area of `size` bytes (replacing any other).
    void SetReceiveBuffer(int size);

    // UDP for type 1, TCP otherwise; the new descriptor gets the stored time-outs. False when no
    // descriptor could be made.
    bool CreateDescriptor();
    // Binds the descriptor to the IPv4 wildcard (or TESSEL_NET_BIND_ADDRESS) at exactly `port`;
    // port 0 takes one the kernel picks, kept in localPort. 0, or the failing call's result after
    // "Error: Socket %d Can't bind port %d -- %d\n".
    int Bind(int bind_port);
    // The same without the message; `loopback_only` binds 127.0.0.1 whatever the setting says.
    int BindQuietly(int bind_port, bool loopback_only);
    // send() with the socket's flags, never raising SIGPIPE: the bytes sent or -1.
    int64_t Send(const void* data, int64_t n);
    // recv() with the socket's flags and `extra_flags`: the bytes read, 0 at the end, or -1.
    int64_t Recv(void* buffer, int64_t n, int extra_flags);
    // One datagram without waiting, with the sender's dotted address and port: the bytes read, or
    // 0 or less when none was read.
    int64_t RecvFrom(void* buffer, int64_t n, char* ip_out, int ip_size, int* port_out);
    // Bytes waiting to be read (FIONREAD); 0 when none or on failure.
    int BytesAvailable();
    // ip := the peer's dotted address, otherPort := its port.
    void GetPeerName();
    // Shuts down both ways and closes the descriptor; descriptor := -1.
    void Close();
    // Stores both (milliseconds) and hands them to the descriptor as its receive and send
    // time-outs: 0, or the failing setting's result. Without a descriptor only stores them.
    int SetTimeouts(int read_ms, int write_ms);
    // Turns lingering off: the setting's result.
    int DisableLinger();

    // Connecting. A blocking connect waits in slices of at most 10 ms and gives every server of the
    // table a pass between them, so a server of the same program can accept it. `no_wait` (the
    // asynchronous built-ins, or g_network_async_connect) starts the connect and returns; the
    // per-frame ProcessConnection finishes it.
    // 0 or an error: the lookup's code, kConnectFailed, kConnectTimedOut or kConnectWaitFailed.
    int ConnectWrap(const char* host, int connect_port, bool no_wait);
    // The whole connect: TCP, for WebSocket types the WebSocket client's opening handshake (the
    // text is then a "ws" or "wss" URL), then the connection handshake when asked. 0 or a negative
    // error.
    int Connect(const char* host_or_url, int connect_port, bool handshake, bool no_wait);
    // The per-frame work of a client socket: a pending connect, then a pending handshake; the
    // outcome is posted as event 68 type 4.
    void ProcessConnection();
    // kHandshakeDone, kHandshakePending or kHandshakeFailed.
    int ProcessHandshake();
    // Without waiting: 1 connected, -1 the connect failed, 0 still pending.
    int CheckConnected();
    // The stream wsUrl asks for and a WebSocket client over it; wsConnecting := true.
    void StartWebSocket();
    // Deletes the WebSocket client (and its stream).
    void ReleaseWebSocket();

    // Sending. Results are byte counts or negative errors as each says.
    // The header {0xDEADC0DE, 12, n} and the payload in one send: Send's result.
    int64_t SendFramed(const void* data, int64_t n);
    // A WebSocket message: -1 while the socket has neither a WebSocket client nor an owner server.
    int64_t SendWebSocket(const void* data, int64_t n, bool framed_message, bool text);
    // One datagram, behind a header when `framed_message`: its size, or SendTo's negative result.
    int64_t SendUDP(const char* host, int to_port, const void* data, int64_t n, bool framed_message);
    // One datagram on the descriptor: 0, kSendFailed, kSendShort, -1 for a bad port, or the
    // lookup's code.
    int SendTo(const char* host, int to_port, const void* data, int64_t n);
    // One datagram to 255.255.255.255 from the broadcast descriptor (made on first use): 0,
    // kSendFailed, kSendShort, or -1 when no descriptor could be made or the port is bad.
    int Broadcast(int to_port, const void* data, int64_t n);

    // Receiving. Reads at most what was waiting when it began and hands each packet to `server`'s
    // HandleData when given, else to ReceivePacket. False when nothing could be read (a readable
    // descriptor then means the peer has gone).
    bool Receive(hbServer* server);
    // Cuts the next packet from the front of `bytes`: a framed packet whole (header included), a
    // debugger packet, or else every byte at hand. An unfinished packet, or fewer than 12 bytes that
    // begin a header, are held and finished by the bytes of a later call. False when there is none.
    bool NextPacket(NetBytes& bytes, uint8_t** packet, int64_t* length);
    // The next whole message among the WebSocket frames at the front of `bytes` (unmasked in
    // place), after what earlier calls held; pings are answered, an unfinished frame is held. False
    // when there is none, also after a close frame or an unknown opcode (the rest is dropped).
    bool DecodeWebSocketFrames(NetBytes& bytes, uint8_t** message, int64_t* length, bool* isText);
    // Posts one packet as event 68 type 3 (a framed packet without its header); messageType 1
    // binary, 2 text, kNoMessageType otherwise.
    void ReceivePacket(int64_t length, const uint8_t* data, int messageType);
    // Every datagram that waits, at most kMaxDatagramsPerPass a pass, each delivered with its
    // sender's address.
    void ReceiveDatagrams();
    // One waiting datagram into `area` (grown by 32768 bytes at a time until it fits), with ip and
    // port := its sender: its size, or 0 or less when none was read.
    int64_t ReadDatagram(uint8_t** area, int* area_size);

    int descriptor = -1;
    int broadcastDescriptor = -1;
    int type;
    int flags = 0;  // added to every send and receive
    int connState = kConnStateNew;
    bool debugger = false;
    bool connecting = false;
    bool wsConnecting = false;
    bool useHandshake = false;
    bool framed = false;
    bool handshakePending = false;
    bool reliable = false;
    int handshakeStep = 0;
    int64_t handshakeStart = 0;  // microseconds of Timing_Time
    int64_t connectStart = 0;
    uint8_t* receiveBuffer = nullptr;
    int receiveSize = 0;
    uint8_t* sendBuffer = nullptr;
    int64_t sendSize = 0;
    int id = -1;
    char ip[64] = {};
    int port = 0;       // the remote port of a connect
    int otherPort = 0;  // the peer's own port (accepted clients, datagram servers)
    int localPort = 0;  // the port bound by Bind
    int readTimeout = kSocketDefaultTimeoutMs;
    int writeTimeout = kSocketDefaultTimeoutMs;
    hbServer* owner = nullptr;
    // Receiving areas, kept and grown, never shrunk: an unfinished packet, an unfinished WebSocket
    // frame, a fragmented WebSocket message and a WebSocket upgrade request being gathered.
    uint8_t* holdBuffer = nullptr;
    int64_t held = 0, holdSize = 0;
    uint8_t* frameHold = nullptr;
    int64_t frameHeld = 0, frameHoldSize = 0;
    uint8_t* message = nullptr;
    int64_t messageSize = 0, messageLength = 0;
    bool messageIsText = false;
    uint8_t* request = nullptr;
    int64_t requestLength = 0, requestSize = 0;
    IBuffer* debugBuffer = nullptr;  // a debugger connection's buffer
    int64_t acceptedAt = 0;          // when a server accepted this client
    ClientDrop drop = ClientDrop::kNone;
    WebSocketUrl wsUrl;                      // a WebSocket client socket's URL
    RawWebSocketClient* wsClient = nullptr;  // its client, owned

private:
    // Hands the packets of `bytes` on, as Receive says, until the socket is closed or dropped.
    void DeliverPackets(hbServer* server, NetBytes bytes, int messageType);
    // The WebSocket side of Receive for a client of a WebSocket server.
    void ReceiveWebSocket(hbServer* server, NetBytes bytes);
    // The WebSocket side of Receive for a client socket: its client's messages.
    bool ReceiveWebSocketMessages(hbServer* server);
    // A peer announced more than the limit: "Socket(%d): packet of %llu bytes exceeds the limit,
    // closing.\n"; an accepted client is dropped as in a disconnect, a client socket closed.
    void RefuseOversized(uint64_t announced);
    // Sends a frame of `opcode` unmasked: true when it all went out.
    bool SendServerFrame(const void* data, int64_t n, int opcode);
    // Applies the stored time-outs to `fd`: 0 or the failing setting's result.
    int ApplyTimeouts(int fd) const;
    // One handshake message of exactly `size` bytes into `out`: 1 read, 0 not all there yet,
    // -1 the peer closed before sending it or the read came up short.
    int ReadHandshakeMessage(uint8_t* out, int size);
    // Between two tries of the blocking handshake: up to 10 ms for more bytes, then a server pass.
    void WaitForHandshakeBytes();
    int flagsBeforeConnect_ = 0;
};

// Resolving. "localhost" is 127.0.0.1 without a lookup; a dotted IPv4 text is used as it is;
// anything else goes to an IPv4 name lookup, whose failure prints
// "getaddrinfo(%s) (ipv4) - failed with error %d\n" and keeps the code in g_NetworkLastError.
bool Network_Resolve(const char* host, in_addr* out);
// The dotted text of Network_Resolve into `out` (at least 16 bytes); false when it does not
// resolve.
bool Network_ResolveToText(const char* host, char* out, int out_size);

// Appends `bytes` to a hold area and returns all it holds (held := 0).
NetBytes Net_TakeHeld(uint8_t** area, int64_t* held, int64_t* size, NetBytes bytes);
// Keeps `rest` (which may lie in the area itself) at the front of a hold area.
void Net_KeepHeld(uint8_t** area, int64_t* held, int64_t* size, NetBytes rest);
// Grows a byte area to at least `size` bytes, keeping what it holds.
uint8_t* Net_GrowArea(uint8_t** area, int64_t* area_size, int64_t size);

// The "-networkdebug" dump: rows of 16 bytes, "%08x :: ", " %02x" per byte, "\t", " %c" per byte
// (ASCII letters and digits as themselves, any other byte '.'), "\n".
void Network_HexDump(tagIConsole& console, const void* data, int64_t n);
