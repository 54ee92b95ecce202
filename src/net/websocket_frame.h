// WebSocket frames (RFC 6455) as both sides of the runtime write and read them: the one header
// parser, the encoder and the unmasking of payloads.
#pragma once

#include <cstdint>

constexpr int kWebSocketOpContinuation = 0;
constexpr int kWebSocketOpText = 1;
constexpr int kWebSocketOpBinary = 2;
constexpr int kWebSocketOpClose = 8;
constexpr int kWebSocketOpPing = 9;
constexpr int kWebSocketOpPong = 10;

struct WebSocketFrameHeader {
    bool fin = false;
    int opcode = 0;
    uint8_t first = 0;  // byte 0 as sent
    bool masked = false;
    uint8_t key[4] = {};
    int headerSize = 0;          // 2, 4 or 10 bytes, 4 more when masked
    uint64_t payloadLength = 0;  // the peer's word: may be anything up to 2^64 - 1
};

// Reads the header at the front of `n` bytes. False while the header is not all there; the
// payload is not looked at.
bool WebSocket_ParseFrameHeader(const uint8_t* data, int64_t n, WebSocketFrameHeader* out);

// XORs byte i of the payload with key[i mod 4].
void WebSocket_Unmask(uint8_t* payload, int64_t n, const uint8_t key[4]);

// One final frame of `opcode`, masked with a random key when asked. True when it was written;
// false, with the size needed in *size, when the destination holds fewer bytes (a size of 0
// therefore only measures).
bool WebSocket_EncodeFrameOp(uint8_t* destination, int64_t* size, const void* data, int64_t length, bool mask,
                             int opcode);
// A final text (0x81) or binary (0x82) frame.
bool WebSocket_EncodeFrame(uint8_t* destination, int64_t* size, const void* data, int64_t length, bool mask,
                           bool text);
