// Reliable UDP: a socket switched into reliable mode sends each payload as a sequenced datagram
// sealed with CRC-32 and keeps it until the peer acknowledges it, sending it again every
// `resend_time` seconds (at most kRelyMaxResends times). Every datagram the socket receives is
// checked, duplicates are dropped, and the numbers received go back in batched acknowledgements,
// which are sequenced but never acknowledged or resent themselves. One counter and one list of
// peers and of pending packets serve every socket; all of it runs on the main thread with the
// socket table locked.
//
// A datagram, little-endian: CRC-32 of the bytes after it (4), type (1: 0 unsequenced, 1 data,
// 2 acknowledgement), three zero bytes, sequence number (4, types 1 and 2), then the payload (type
// 0 from offset 8) or the acknowledged numbers, 4 bytes each.
#pragma once

#include <cstdint>

constexpr int kRelyHeaderSize = 12;
constexpr uint8_t kRelyUnsequenced = 0;
constexpr uint8_t kRelyData = 1;
constexpr uint8_t kRelyAck = 2;
// The duplicate window of a peer: its last 255 numbers.
constexpr int kRelyRingSize = 255;
// A packet resent this often without an answer is given up (about 30 s at the default time).
constexpr int kRelyMaxResends = 10;
// Peers come from any sender's address: the list is capped, and a quiet one goes after this long.
constexpr int kRelyMaxPeers = 1024;
constexpr float kRelyPeerQuietSeconds = 60;

// The next sequence number of data and acknowledgements; starts at 1 and skips 0 when it wraps.
extern uint32_t g_RelySequence;
// The module's clock in microseconds: Timing_Time unless a test steps its own.
extern int64_t (*Rely_TimeHook)();

// Sends the payload as a data packet from the socket of `socketId` and keeps it pending whatever the
// send gave: the payload bytes sent, or -4 when no more than the header went out.
int64_t Rely_Send(int socketId, const char* host, int port, const uint8_t* payload, int64_t length);
// Checks a datagram the reliable socket of `socketId` received from host:port: the offset where its
// payload starts, or -1 when it was consumed (an acknowledgement) or dropped.
int64_t Rely_Receive(int socketId, const uint8_t* datagram, int64_t length, const char* host, int port);
// The timers, once a frame: batched acknowledgements, at most one resend, quiet peers let go.
void Rely_Update();
// One raw datagram from the socket of `socketId`: the bytes sent or a negative error.
int64_t Rely_RawSend(int socketId, const char* host, int port, const uint8_t* data, int64_t length);
// "resend_time" (up to 30 seconds) or "ack_send_time" (up to 10), keys in any case; false for
// another key, a value that is no number or one above the limit.
bool Rely_SetConfig(const char* key, const char* value);
// Drops the pending packets and peers of a socket id that is being freed.
void Rely_ForgetSocket(int socketId);
// Drops everything and puts the timers and the counter back (start-up and tests).
void Rely_Reset();
int Rely_PendingCount();
int Rely_PeerCount();
