// hbSocket's receiving half: reading streams and datagrams, cutting packets, decoding the
// WebSocket frames of a WebSocket server's clients, and delivering packets as events.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "core/console.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/runner_options.h"
#include "net/hb_server.h"
#include "net/hb_socket.h"
#include "net/reliable_udp.h"
#include "net/socket_table.h"
#include "net/websocket_frame.h"

namespace {

// Caps both a packet with its header and a WebSocket message. A peer's announced length is
// compared with it before any area grows to that length.
int64_t g_MaxPacketSize = kNetworkDefaultMaxPacketSize;

// Room added beyond what waits when a receive area grows.
constexpr int kStreamGrowth = 16384;
// ReadDatagram adds this in steps until the waiting bytes fit: an area of 65536 with 70000 waiting
// becomes 98304.
constexpr int kDatagramGrowth = 32768;
// WebSocket messages one client socket takes in a pass.
constexpr int kMaxMessagesPerPass = 1024;

// The pointers may belong to different allocations, which a plain < does not order reliably;
// std::less does. A null area holds nothing, so the first Net_KeepHeld takes the copying path.
bool Inside(const uint8_t* p, const uint8_t* area, int64_t size) {
    const std::less_equal<const uint8_t*> at_or_before;
    return area && at_or_before(area, p) && std::less<const uint8_t*>()(p, area + size);
}

// Whether fewer than 12 bytes are the start of a framed or a debugger header, so that the rest of
// the header may still be on its way.
bool IsHeaderPrefix(const uint8_t* p, int64_t n) {
    uint8_t framed[8], debug[8];
    LE_WriteU32(framed, kNetPacketTag);
    LE_WriteU32(framed + 4, kNetPacketHeaderSize);
    LE_WriteU32(debug, kDebugPacketTag);
    LE_WriteU32(debug + 4, kDebugPacketHeaderWord);
    // With 3 bytes at hand 3 are compared, with 11 only 8: the length word behind them can be
    // anything.
    const size_t compared = static_cast<size_t>(std::min<int64_t>(n, 8));
    return std::memcmp(p, framed, compared) == 0 || std::memcmp(p, debug, compared) == 0;
}

bool IsFramedHeader(const uint8_t* p, int64_t n) {
    return n >= kNetPacketHeaderSize && LE_ReadU32(p) == kNetPacketTag &&
           LE_ReadU32(p + 4) == kNetPacketHeaderSize;
}

}  // namespace

void Network_SetMaxPacketSize(int64_t bytes) {
    // The floor admits a bare header; the ceiling keeps an announced length within the int32_t
    // that ReceivePacket casts it to.
    g_MaxPacketSize = std::clamp<int64_t>(bytes, kNetPacketHeaderSize, INT32_MAX);
}

int64_t Network_GetMaxPacketSize() {
    return g_MaxPacketSize;
}

// Only ever grows the area. Growing may move it, so pointers taken into it earlier must not be
// used after the call.
uint8_t* Net_GrowArea(uint8_t** area, int64_t* area_size, int64_t size) {
    if (*area_size < size) {
        *area = static_cast<uint8_t*>(
            MemoryManager::ReAlloc(*area, static_cast<size_t>(size), __FILE__, __LINE__));
        *area_size = size;
    }
    return *area;
}

// Joins a held beginning with the new bytes: 5 held and 20 new give a view of 25 at the area's
// start. The held count drops to zero because the view now covers those bytes; an incomplete rest
// must go back through Net_KeepHeld. `bytes` must not lie in the area, which may move.
NetBytes Net_TakeHeld(uint8_t** area, int64_t* held, int64_t* size, NetBytes bytes) {
    const int64_t total = *held + bytes.Size();
    Net_GrowArea(area, size, total);
    if (bytes.Size() > 0) std::memcpy(*area + *held, bytes.at, static_cast<size_t>(bytes.Size()));
    *held = 0;
    return {*area, *area + total};
}

void Net_KeepHeld(uint8_t** area, int64_t* held, int64_t* size, NetBytes rest) {
    const int64_t n = rest.Size();
    // After Net_TakeHeld the rest already lies in the area, so it fits without growing but may
    // overlap its destination, which memmove allows.
    if (Inside(rest.at, *area, *size)) {
        std::memmove(*area, rest.at, static_cast<size_t>(n));
    } else {
        Net_GrowArea(area, size, n);
        std::memcpy(*area, rest.at, static_cast<size_t>(n));
    }
    *held = n;
}

bool hbSocket::Receive(hbServer* server) {
    // A client's WebSocket is read through its wsClient; a connection accepted by a server has an
    // owner and is read as a plain stream below.
    if (SocketType_IsWebSocket(type) && !owner) return ReceiveWebSocketMessages(server);
    const int waiting = BytesAvailable();
    if (waiting <= 0 || !receiveBuffer) return false;
    if (waiting > receiveSize) {
        const int grown = waiting + kStreamGrowth;
        receiveBuffer = static_cast<uint8_t*>(
            MemoryManager::ReAlloc(receiveBuffer, static_cast<size_t>(grown), __FILE__, __LINE__));
        receiveSize = grown;
    }
    // Only what waited when the pass began: a fast sender cannot hold the frame here.
    int64_t total = 0;
    while (total < waiting) {
        const int64_t got = Recv(receiveBuffer + total, waiting - total, 0);
        if (got <= 0) break;
        total += got;
    }
    if (total == 0) return false;
    const NetBytes bytes{receiveBuffer, receiveBuffer + total};
    if (type == eSocketType_ws && owner) {
        ReceiveWebSocket(server, bytes);
    } else {
        DeliverPackets(server, bytes, kNoMessageType);
    }
    return true;
}

bool hbSocket::ReceiveWebSocketMessages(hbServer* server) {
    if (!wsClient) return false;
    uint8_t* data;
    int64_t length;
    bool text;
    // Bounded, so that a fast sender cannot hold the frame here.
    for (int count = 0; count < kMaxMessagesPerPass && wsClient->ReceiveMessage(&data, &length, &text);
         ++count) {
        NetBytes bytes{data, data + length};
        uint8_t* packet;
        int64_t packet_length;
        if (!NextPacket(bytes, &packet, &packet_length)) {
            Console_Printf("Got a WebSocket message, but UnpackTKV() didn't like it, dropping!\n");
            continue;
        }
        const int message_type = text ? 2 : 1;
        // The first packet is already cut, so it is delivered before the next is asked for. One
        // message may hold several, and handling one may close the socket.
        do {
            if (server)
                server->HandleData(this, packet, packet_length, message_type);
            else
                ReceivePacket(packet_length, packet, message_type);
        } while (descriptor >= 0 && NextPacket(bytes, &packet, &packet_length));
        // The loop condition is about to call wsClient again, and handling a packet may have
        // removed it.
        if (!wsClient) return true;
    }
    // A closed WebSocket connection has no more use for its TCP connection.
    if (wsClient && wsClient->IsClosed()) Close();
    return true;
}

// Until the upgrade is done the bytes are a request and go to the server as they are. After that
// there are two layers: frames are joined into messages here, and DeliverPackets cuts each message
// into packets.
void hbSocket::ReceiveWebSocket(hbServer* server, NetBytes bytes) {
    if (connState == kConnStateAwaitUpgrade) {
        if (server) server->HandleData(this, bytes.at, bytes.Size(), kNoMessageType);
        // Frames that came behind the request wait in frameHold.
        if (connState == kConnStateAwaitUpgrade || drop != ClientDrop::kNone || frameHeld == 0) return;
        bytes = {nullptr, nullptr};
    }
    uint8_t* whole;
    int64_t length;
    bool text;
    while (drop == ClientDrop::kNone && descriptor >= 0 &&
           DecodeWebSocketFrames(bytes, &whole, &length, &text))
        DeliverPackets(server, {whole, whole + length}, text ? 2 : 1);
}

void hbSocket::DeliverPackets(hbServer* server, NetBytes bytes, int messageType) {
    uint8_t* packet;
    int64_t length;
    // Handling a packet can mark the client for dropping or close the descriptor, so both are
    // tested before each further packet.
    while (drop == ClientDrop::kNone && descriptor >= 0 && NextPacket(bytes, &packet, &length)) {
        if (server)
            server->HandleData(this, packet, length, messageType);
        else
            ReceivePacket(length, packet, messageType);
    }
}

void hbSocket::RefuseOversized(uint64_t announced) {
    Console_Printf("Socket(%d): packet of %llu bytes exceeds the limit, closing.\n", id,
                   static_cast<unsigned long long>(announced));
    held = frameHeld = messageLength = 0;
    // A server's client is only marked, and the delivery loops stop at the mark; a socket without
    // an owner is closed at once.
    if (owner)
        drop = ClientDrop::kDisconnect;
    else
        Close();
}

// Cuts one packet off the front of `bytes` and moves the view past it. A framed length excludes
// its 12-byte header, a debugger length includes it, and bytes with neither header come out as one
// packet. With 50 bytes at hand and a framed word of 100, 112 are needed, so all 50 are held; when
// 70 more arrive, 112 are delivered and 8 stay in the view.
bool hbSocket::NextPacket(NetBytes& bytes, uint8_t** packet, int64_t* length) {
    if (held > 0) bytes = Net_TakeHeld(&holdBuffer, &held, &holdSize, bytes);
    const int64_t n = bytes.Size();
    if (n <= 0) return false;
    const uint8_t* p = bytes.at;
    int64_t packet_length = n;
    if (n >= kNetPacketHeaderSize) {
        const uint32_t tag = LE_ReadU32(p), header = LE_ReadU32(p + 4), word = LE_ReadU32(p + 8);
        // The peer's word, in 64 bits: word + 12 does not fit in 32.
        uint64_t announced = 0;
        if (tag == kNetPacketTag && header == kNetPacketHeaderSize)
            announced = uint64_t{word} + kNetPacketHeaderSize;
        else if (tag == kDebugPacketTag && header == kDebugPacketHeaderWord && word >= kNetPacketHeaderSize)
            announced = word;
        if (announced > static_cast<uint64_t>(g_MaxPacketSize)) {
            RefuseOversized(announced);
            bytes.at = bytes.end;
            return false;
        }
        if (announced > 0) packet_length = static_cast<int64_t>(announced);
    } else if (IsHeaderPrefix(p, n)) {
        // The real length is not known yet; asking for a full header is enough to have these bytes
        // held until more arrive.
        packet_length = kNetPacketHeaderSize;
    }
    if (packet_length > n) {
        Net_KeepHeld(&holdBuffer, &held, &holdSize, bytes);
        bytes.at = bytes.end;
        return false;
    }
    *packet = bytes.at;
    *length = packet_length;
    bytes.at += packet_length;
    return true;
}

// Returns one whole message a call and leaves later frames in `bytes`. An unfragmented message is
// handed out in place, a fragmented one from `message`, so the result must be used before the next
// call, which may overwrite it.
bool hbSocket::DecodeWebSocketFrames(NetBytes& bytes, uint8_t** whole, int64_t* length, bool* isText) {
    if (frameHeld > 0) bytes = Net_TakeHeld(&frameHold, &frameHeld, &frameHoldSize, bytes);
    const uint64_t limit = static_cast<uint64_t>(g_MaxPacketSize);
    while (bytes.Size() > 0) {
        WebSocketFrameHeader frame;
        const int64_t at_hand = bytes.Size();
        // Here and at a payload cut short, the view still stands at the start of the frame, so the
        // entire frame is held and parsed again next time.
        if (!WebSocket_ParseFrameHeader(bytes.at, at_hand, &frame)) break;
        if (frame.payloadLength > limit) {
            RefuseOversized(frame.payloadLength);
            bytes.at = bytes.end;
            return false;
        }
        // A continuation is refused as soon as its header shows the message would pass the limit.
        if (frame.opcode == kWebSocketOpContinuation &&
            static_cast<uint64_t>(messageLength) + frame.payloadLength > limit) {
            RefuseOversized(static_cast<uint64_t>(messageLength) + frame.payloadLength);
            bytes.at = bytes.end;
            return false;
        }
        const int64_t payload_length = static_cast<int64_t>(frame.payloadLength);
        if (at_hand - frame.headerSize < payload_length) break;
        uint8_t* payload = bytes.at + frame.headerSize;
        bytes.at = payload + payload_length;
        // Unmasking rewrites the bytes in place and must happen once a frame. It waits until the
        // payload is complete, because a frame held after unmasking would be unmasked twice.
        if (frame.masked) WebSocket_Unmask(payload, payload_length, frame.key);
        switch (frame.opcode) {
            case kWebSocketOpContinuation:
            case kWebSocketOpText:
            case kWebSocketOpBinary: {
                if (frame.opcode != kWebSocketOpContinuation) {
                    messageIsText = frame.opcode == kWebSocketOpText;
                    messageLength = 0;
                    if (frame.fin) {
                        *whole = payload;
                        *length = payload_length;
                        *isText = messageIsText;
                        return true;
                    }
                }
                const uint64_t assembled = static_cast<uint64_t>(messageLength) + frame.payloadLength;
                Net_GrowArea(&message, &messageSize, static_cast<int64_t>(assembled));
                if (payload_length > 0)
                    std::memcpy(message + messageLength, payload, static_cast<size_t>(payload_length));
                // A text frame of 5 bytes without fin and a final continuation of 3 give one
                // message of 8; a ping between them leaves the length alone.
                messageLength = static_cast<int64_t>(assembled);
                if (frame.opcode == kWebSocketOpContinuation && frame.fin) {
                    *whole = message;
                    *length = messageLength;
                    *isText = messageIsText;
                    messageLength = 0;
                    return true;
                }
                break;
            }
            case kWebSocketOpClose: {
                if (payload_length >= 2) {
                    Console_Printf("Socket(%d): Connection closed, error code %d.\n", id,
                                   (payload[0] << 8) | payload[1]);
                } else {
                    Console_Printf("Socket(%d): Connection closed, no error.\n", id);
                }
                // The peer waits for our Close before it ends the connection.
                SendServerFrame(payload, std::min<int64_t>(payload_length, 2), kWebSocketOpClose);
                bytes.at = bytes.end;
                return false;
            }
            case kWebSocketOpPing:
                SendServerFrame(payload, payload_length, kWebSocketOpPong);
                break;
            case kWebSocketOpPong:
                break;
            default:
                Console_Printf("Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", id,
                               frame.opcode, frame.first, static_cast<int>(at_hand));
                bytes.at = bytes.end;
                return false;
        }
    }
    if (bytes.Size() > 0) Net_KeepHeld(&frameHold, &frameHeld, &frameHoldSize, bytes);
    bytes.at = bytes.end;
    return false;
}

void hbSocket::ReceivePacket(int64_t length, const uint8_t* data, int messageType) {
    if (RunnerOptions.networkDebug) {
        DebugConsole().Output("RCV : ");
        Network_HexDump(DebugConsole(), data, length);
    }
    // Data without a fitting header goes out whole: of 20 framed bytes, a length word of 8 gives
    // the payload at offset 12, while a word of 9 delivers all 20.
    const uint8_t* payload = data;
    int64_t size = length;
    // A datagram's header is the peer's word too: only a payload that is all there is cut out.
    if (IsFramedHeader(data, length) &&
        LE_ReadU32(data + 8) <= static_cast<uint64_t>(length - kNetPacketHeaderSize)) {
        payload = data + kNetPacketHeaderSize;
        size = LE_ReadU32(data + 8);
    }
    const int32_t buffer = Network_NewDataBuffer(payload, static_cast<int32_t>(size));
    if (buffer < 0) return;
    Network_PostDataEvent(id, buffer, static_cast<int32_t>(size), messageType);
}

int64_t hbSocket::ReadDatagram(uint8_t** area, int* area_size) {
    const int waiting = BytesAvailable();
    while (waiting > *area_size) {
        *area = static_cast<uint8_t*>(MemoryManager::ReAlloc(
            *area, static_cast<size_t>(*area_size) + kDatagramGrowth, __FILE__, __LINE__));
        *area_size += kDatagramGrowth;
    }
    // This also stores the sender in the socket's ip and port, which the data event reads, so a
    // datagram must be delivered before the next one is read.
    return RecvFrom(*area, *area_size, ip, sizeof ip, &port);
}

void hbSocket::ReceiveDatagrams() {
    for (int count = 0; count < kMaxDatagramsPerPass && descriptor >= 0 && receiveBuffer; ++count) {
        const int64_t got = ReadDatagram(&receiveBuffer, &receiveSize);
        if (got <= 0) break;
        if (!reliable) {
            ReceivePacket(got, receiveBuffer, kNoMessageType);
            continue;
        }
        const int64_t at = Rely_Receive(id, receiveBuffer, got, ip, port);
        // With 40 bytes received and the payload at offset 12, 28 are delivered. A negative offset
        // delivers nothing and the loop goes on to the next datagram.
        if (at >= 0) ReceivePacket(got - at, receiveBuffer + at, kNoMessageType);
    }
}
