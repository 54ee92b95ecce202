/*
 * Builds WebSocket frames and reads their headers back. Extended lengths travel big-endian through
 * a pair of byte helpers, and the encoder masks with the same XOR that serves for unmasking, since
 * applying a key twice restores the bytes. Parsing keeps nothing between calls, so a header that
 * is still short has to be offered again from its first byte.
 */
#include "net/websocket_frame.h"

#include <sys/random.h>

#include <cstring>

namespace {

uint64_t ReadBigEndian(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
    return value;
}

void WriteBigEndian(uint8_t* p, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        p[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

// Masking keys only need to be unpredictable to the peer's intermediaries, never secret.
void RandomKey(uint8_t key[4]) {
    if (getrandom(key, 4, GRND_NONBLOCK) == 4) return;
    static uint32_t fallback = 0x9E3779B9u;
    fallback = fallback * 1664525u + 1013904223u;
    std::memcpy(key, &fallback, 4);
}

}  // namespace

// Fields are stored as they are read, so a false result can leave the opcode or the masked flag
// already changed. Use the header only after a true result.
bool WebSocket_ParseFrameHeader(const uint8_t* data, int64_t n, WebSocketFrameHeader* out) {
    if (n < 2) return false;
    out->first = data[0];
    out->fin = (data[0] & 0x80) != 0;
    out->opcode = data[0] & 0x0F;
    out->masked = (data[1] & 0x80) != 0;
    const int form = data[1] & 0x7F;
    // Form 126 puts the length in the next two bytes and 127 in the next eight. A masked frame of
    // form 126 thus has a header of 2 + 2 + 4 = 8 bytes.
    const int extra = form == 126 ? 2 : form == 127 ? 8 : 0;
    out->headerSize = 2 + extra + (out->masked ? 4 : 0);
    if (n < out->headerSize) return false;
    out->payloadLength = extra ? ReadBigEndian(data + 2, extra) : static_cast<uint64_t>(form);
    if (out->masked) std::memcpy(out->key, data + 2 + extra, 4);
    return true;
}

void WebSocket_Unmask(uint8_t* payload, int64_t n, const uint8_t key[4]) {
    for (int64_t i = 0; i < n; ++i) payload[i] ^= key[i & 3];
}

bool WebSocket_EncodeFrameOp(uint8_t* destination, int64_t* size, const void* data, int64_t length, bool mask,
                             int opcode) {
    const int extra = length < 126 ? 0 : length < 65536 ? 2 : 8;
    const int64_t header = 2 + extra + (mask ? 4 : 0);
    const int64_t needed = header + length;
    if (!destination || *size < needed) {
        *size = needed;
        return false;
    }
    destination[0] = static_cast<uint8_t>(0x80 | (opcode & 0x0F));
    const uint8_t mask_bit = mask ? 0x80 : 0;
    if (extra == 0) {
        destination[1] = static_cast<uint8_t>(mask_bit | length);
    } else {
        destination[1] = static_cast<uint8_t>(mask_bit | (extra == 2 ? 126 : 127));
        WriteBigEndian(destination + 2, static_cast<uint64_t>(length), extra);
    }
    uint8_t* payload = destination + header;
    if (length > 0) std::memcpy(payload, data, static_cast<size_t>(length));
    if (mask) {
        // The key takes the last four header bytes. The payload is copied before this, so the XOR
        // works on the copy.
        uint8_t* key = payload - 4;
        RandomKey(key);
        WebSocket_Unmask(payload, length, key);
    }
    *size = needed;
    return true;
}

bool WebSocket_EncodeFrame(uint8_t* destination, int64_t* size, const void* data, int64_t length, bool mask,
                           bool text) {
    return WebSocket_EncodeFrameOp(destination, size, data, length, mask,
                                   text ? kWebSocketOpText : kWebSocketOpBinary);
}
