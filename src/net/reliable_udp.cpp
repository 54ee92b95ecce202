/*
 * Adds acknowledgements, resends and duplicate detection to UDP datagrams. Rely_Send wraps a
 * payload in a numbered, checksummed packet and keeps it in g_pending until it is acknowledged or
 * given up. Rely_Receive checks a datagram, then either clears pending numbers or notes a data
 * number in the sender's ring, and returns the payload's offset, or -1 when there is nothing to
 * deliver. Rely_Update has to be called regularly, as it sends due acknowledgements, forgets quiet
 * peers and resends. Payloads are delivered in order of arrival; they are not sorted by number.
 */
#include "net/reliable_udp.h"

#include <strings.h>

#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/crc32.h"
#include "core/little_endian.h"
#include "core/timing.h"
#include "net/hb_socket.h"
#include "net/socket_table.h"

// One counter serves all sockets and peers, and acknowledgements use up numbers too, so a receiver
// must expect gaps.
uint32_t g_RelySequence = 1;
int64_t (*Rely_TimeHook)() = Timing_Time;

namespace {

// What Rely_Send returns when no payload bytes went out. The packet is pending all the same, so a
// resend may still deliver it.
constexpr int64_t kRelyNotSent = -4;

struct RelyPeer {
    std::string host;
    int port;
    int socketId;
    // Serves two purposes: the entries from readIndex up to writeIndex wait for acknowledgement,
    // and the older ones remain as the history that duplicates are checked against.
    uint32_t received[kRelyRingSize] = {};
    uint8_t readIndex = 0;
    uint8_t writeIndex = 0;
    int64_t lastAckTime;
    int64_t lastHeard;  // when its last sequenced packet came

    // Adding the ring size keeps the difference from going negative after a wrap: writeIndex 1 and
    // readIndex kRelyRingSize - 2 give 3 waiting.
    int Waiting() const { return (writeIndex - readIndex + kRelyRingSize) % kRelyRingSize; }
};

// A sent data packet not yet acknowledged; the bytes are the module's own, out of reach of the
// scripts' buffer ids.
struct RelyPending {
    uint32_t sequence;
    std::vector<uint8_t> packet;
    std::string host;
    int port;
    int socketId;
    int64_t sendTime;
    int resends = 0;
};

float g_resendTime = 3.0f;
float g_ackSendTime = 1.0f;
std::list<RelyPeer> g_peers;
std::list<RelyPending> g_pending;  // oldest send first

int64_t Now() {
    return Rely_TimeHook();
}

float SecondsSince(int64_t then) {
    // The clock counts microseconds. The subtraction is done in 64 bits first, since a float could
    // not hold large clock values exactly.
    return static_cast<float>(Now() - then) / 1000000.0f;
}

uint32_t NextSequence() {
    if (g_RelySequence == 0) g_RelySequence = 1;  // 0 marks an empty ring entry
    return g_RelySequence++;
}

std::vector<uint8_t> Packet(uint8_t type, uint32_t sequence, const uint8_t* body, int64_t length) {
    // The vector starts zero-filled, so the bytes between the type and the number go out as zeros.
    std::vector<uint8_t> packet(static_cast<size_t>(kRelyHeaderSize + length));
    packet[4] = type;
    LE_WriteU32(packet.data() + 8, sequence);
    if (length > 0) std::copy(body, body + length, packet.begin() + kRelyHeaderSize);
    // Written last, because the checksum covers all bytes after itself: type, number and body.
    LE_WriteU32(packet.data(), CRC32_Buffer(packet.data() + 4, static_cast<ptrdiff_t>(packet.size() - 4)));
    return packet;
}

// One acknowledgement listing every number waiting; acknowledgements are never kept pending, so an
// acknowledgement is never acknowledged in turn.
void SendAcks(RelyPeer& peer) {
    std::vector<uint8_t> list;
    for (int i = peer.readIndex; i != peer.writeIndex; i = (i + 1) % kRelyRingSize) {
        uint8_t word[4];
        LE_WriteU32(word, peer.received[i]);
        list.insert(list.end(), word, word + 4);
    }
    const std::vector<uint8_t> packet =
        Packet(kRelyAck, NextSequence(), list.data(), static_cast<int64_t>(list.size()));
    Rely_RawSend(peer.socketId, peer.host.c_str(), peer.port, packet.data(),
                 static_cast<int64_t>(packet.size()));
    // Marks nothing as waiting but leaves the numbers in the ring, where NoteReceived still finds
    // them.
    peer.readIndex = peer.writeIndex;
    peer.lastAckTime = Now();
}

RelyPeer* FindPeer(int socketId, const char* host, int port) {
    for (RelyPeer& peer : g_peers)
        if (peer.port == port && peer.socketId == socketId && peer.host == host) return &peer;
    return nullptr;
}

// Queues a number for acknowledgement; a full ring goes out at once.
void Queue(RelyPeer& peer, uint32_t sequence) {
    peer.received[peer.writeIndex] = sequence;
    peer.writeIndex = static_cast<uint8_t>((peer.writeIndex + 1) % kRelyRingSize);
    // Equal indices mean an empty ring, so one slot has to stay unused and the ring counts as full
    // at kRelyRingSize - 1.
    if (peer.Waiting() == kRelyRingSize - 1) SendAcks(peer);
}

// A data packet's number: true when it is new. A duplicate is queued again, so that a lost
// acknowledgement is repaired by the sender's next resend.
bool NoteReceived(int socketId, const char* host, int port, uint32_t sequence) {
    RelyPeer* peer = FindPeer(socketId, host, port);
    if (!peer) {
        if (static_cast<int>(g_peers.size()) >= kRelyMaxPeers) {
            Console_Printf("RELY: too many peers, discarding packet from %s:%d\n", host, port);
            // The packet is not acknowledged, so the sender goes on resending it and may get
            // through once a peer has been forgotten.
            return false;
        }
        peer = &g_peers.emplace_back();
        peer->host = host;
        peer->port = port;
        peer->socketId = socketId;
        peer->lastAckTime = Now();
    } else {
        // Looks at the whole ring, acknowledged numbers included. A number that has since been
        // overwritten counts as new again.
        for (const uint32_t seen : peer->received) {
            if (seen != sequence) continue;
            Console_Printf("Already received packet %d from %s:%d\n", static_cast<int>(sequence), host, port);
            peer->lastHeard = Now();
            Queue(*peer, sequence);
            return false;
        }
    }
    peer->lastHeard = Now();
    Queue(*peer, sequence);
    return true;
}

// A number that is no longer pending is ignored, as happens when an acknowledgement is repeated.
void Acknowledged(uint32_t sequence) {
    for (auto it = g_pending.begin(); it != g_pending.end(); ++it) {
        if (it->sequence != sequence) continue;
        g_pending.erase(it);
        return;
    }
}

}  // namespace

int64_t Rely_RawSend(int socketId, const char* host, int port, const uint8_t* data, int64_t length) {
    hbSocket* socket = SocketTable_Socket(socketId);
    if (!socket) return -1;
    return socket->SendUDP(host, port, data, length, false);
}

int64_t Rely_Send(int socketId, const char* host, int port, const uint8_t* payload, int64_t length) {
    RelyPending pending{NextSequence(), {}, host, port, socketId, Now()};
    pending.packet = Packet(kRelyData, pending.sequence, payload, length);
    const int64_t sent = Rely_RawSend(socketId, host, port, pending.packet.data(),
                                      static_cast<int64_t>(pending.packet.size()));
    // Kept even when the send failed, so Rely_Update tries again. Appending with the current time
    // keeps the list sorted by send time.
    g_pending.push_back(std::move(pending));
    return sent > kRelyHeaderSize ? sent - kRelyHeaderSize : kRelyNotSent;
}

int64_t Rely_Receive(int socketId, const uint8_t* datagram, int64_t length, const char* host, int port) {
    // The length first: the checksum of nothing is 0xFFFFFFFF, which four such bytes would match.
    const bool sequenced = length > 4 && (datagram[4] == kRelyData || datagram[4] == kRelyAck);
    if (length < 8 || (sequenced && length < kRelyHeaderSize)) {
        Console_Printf("RELY: short packet from %s:%d, discarding!\n", host, port);
        return -1;
    }
    if (CRC32_Buffer(datagram + 4, static_cast<ptrdiff_t>(length - 4)) != LE_ReadU32(datagram)) {
        Console_Printf("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", host, port);
        return -1;
    }
    switch (datagram[4]) {
        case kRelyAck:
            if (RelyPeer* peer = FindPeer(socketId, host, port)) peer->lastHeard = Now();
            // Whole numbers only.
            for (int64_t at = kRelyHeaderSize; at + 4 <= length; at += 4)
                Acknowledged(LE_ReadU32(datagram + at));
            return -1;
        case kRelyData:
            // A duplicate gives -1, so its payload is not delivered a second time although its
            // number is acknowledged again.
            return NoteReceived(socketId, host, port, LE_ReadU32(datagram + 8)) ? kRelyHeaderSize : -1;
        case kRelyUnsequenced:
            // These packets carry no number: the payload starts right after the first 8 bytes, and
            // nothing is acknowledged.
            return 8;
        default:
            Console_Printf("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", host, port);
            return -1;
    }
}

void Rely_Update() {
    for (auto it = g_peers.begin(); it != g_peers.end();) {
        // Sending empties the waiting range, so the quiet check below can apply in the same pass.
        // A peer with numbers still waiting is kept.
        if (it->Waiting() > 0 && SecondsSince(it->lastAckTime) > g_ackSendTime) SendAcks(*it);
        // Twice the give-up time: no resend of an old packet can still be on its way.
        if (it->Waiting() == 0 && SecondsSince(it->lastHeard) > kRelyPeerQuietSeconds)
            it = g_peers.erase(it);
        else
            ++it;
    }
    // Looking at the front is enough, since the list is sorted by send time: if the oldest is not
    // due, none is.
    while (!g_pending.empty() && SecondsSince(g_pending.front().sendTime) > g_resendTime) {
        RelyPending& head = g_pending.front();
        if (head.resends >= kRelyMaxResends) {
            Console_Printf("RELY: giving up on packet %d to %s:%d\n", static_cast<int>(head.sequence),
                           head.host.c_str(), head.port);
            // Giving up does not use this frame's resend; the loop goes on to the next packet.
            g_pending.pop_front();
            continue;
        }
        const int64_t sent = Rely_RawSend(head.socketId, head.host.c_str(), head.port, head.packet.data(),
                                          static_cast<int64_t>(head.packet.size()));
        // A send error, such as a socket id that no longer exists, drops the packet without
        // further tries.
        if (sent < 0) {
            g_pending.pop_front();
            continue;
        }
        ++head.resends;
        head.sendTime = Now();
        // Moves the node to the end without copying the packet, which restores the order after the
        // new send time.
        g_pending.splice(g_pending.end(), g_pending, g_pending.begin());
        break;  // at most one resend a frame
    }
}

bool Rely_SetConfig(const char* key, const char* value) {
    if (!key || !value) return false;
    char* end = nullptr;
    const float seconds = std::strtof(value, &end);
    // strtof leaves `end` at the start when the text holds no number.
    if (end == value) return false;
    // A value above the bound is refused and the old setting stays: "45" for resend_time returns
    // false.
    if (strcasecmp(key, "resend_time") == 0 && seconds <= 30) {
        g_resendTime = seconds;
        return true;
    }
    if (strcasecmp(key, "ack_send_time") == 0 && seconds <= 10) {
        g_ackSendTime = seconds;
        return true;
    }
    return false;
}

// Acknowledgements still waiting for these peers are dropped, not sent.
void Rely_ForgetSocket(int socketId) {
    g_pending.remove_if([socketId](const RelyPending& p) { return p.socketId == socketId; });
    g_peers.remove_if([socketId](const RelyPeer& p) { return p.socketId == socketId; });
}

// Restores the start values but leaves Rely_TimeHook as it is, so an installed clock stays in use.
void Rely_Reset() {
    g_pending.clear();
    g_peers.clear();
    g_RelySequence = 1;
    g_resendTime = 3.0f;
    g_ackSendTime = 1.0f;
}

int Rely_PendingCount() {
    return static_cast<int>(g_pending.size());
}

int Rely_PeerCount() {
    return static_cast<int>(g_peers.size());
}
