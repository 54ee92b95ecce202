/*
 * Turns a URL into an open WebSocket connection and then moves whole messages over it, without
 * blocking except in WaitForConnection. Connect is called repeatedly and climbs through transport,
 * request and response; sending and receiving are refused until that is done. Outgoing frames go
 * through a queue that Flush empties as far as the stream allows, and ReceiveMessage retries
 * whatever was left behind. Incoming bytes collect in one receive buffer, from which ParseFrames
 * takes complete frames in order. Once closed_ is set, no more messages are sent or handed out.
 */
#include "net/websocket_client.h"

#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "core/base64.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/sha1.h"
#include "core/timing.h"
#include "net/hb_socket.h"
#include "net/websocket_frame.h"

namespace {

constexpr int kReadChunk = 65536;
constexpr int kWaitSleepMs = 50;
constexpr char kAcceptGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr char kStatusLine[] = "HTTP/1.1 101";
// The terminator is left out, so 12 bytes are compared and whatever follows "101" is ignored.
constexpr int kStatusLineLength = sizeof kStatusLine - 1;

// Always returns false, so the parser can report and leave in one statement. A null `error` just
// drops the text.
bool Fail(std::string* error, const char* text) {
    if (error) *error = std::string("Invalid WebSocket URL '") + text + "'";
    return false;
}

// Computes the value the server must answer with: the base64 form of the SHA-1 of the key text
// followed by the fixed GUID. The key goes in as its base64 text, not as the 16 raw bytes.
std::string AcceptFor(const std::string& key) {
    const std::string joined = key + kAcceptGuid;
    SHA1Context sha;
    SHA1Reset(sha);
    SHA1Input(sha, joined.data(), static_cast<int>(joined.size()));
    SHA1Result(sha);
    uint8_t digest[20];
    for (int i = 0; i < 5; ++i) {
        // The hash words are written out highest byte first, whatever the byte order of the
        // machine: 0x12345678 becomes 12 34 56 78.
        for (int b = 0; b < 4; ++b) digest[i * 4 + b] = static_cast<uint8_t>(sha.hash[i] >> (24 - 8 * b));
    }
    // 20 digest bytes become 28 base64 characters, so 32 leaves room for the terminator.
    char text[32];
    Base64_Encode(digest, sizeof digest, text);
    return text;
}

// `a` is a piece of a longer buffer and has no terminator at `n`, so the lengths are compared
// before any letter is. Case is ignored because HTTP header names are case-insensitive.
bool SameLetters(const char* a, size_t n, const char* b) {
    if (std::strlen(b) != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Whether the header lines of `response` (status line first, up to the blank line) carry
// Sec-WebSocket-Accept with exactly `expected`.
bool HasAccept(const char* response, size_t length, const std::string& expected) {
    const char* end = response + length;
    // Starting at the first line break skips the status line. A response without one gives null,
    // and the answer is false.
    const char* line = static_cast<const char*>(std::memchr(response, '\n', length));
    while (line && line < end) {
        ++line;
        const char* next = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        // The caller cuts the response before its blank line, so the last header has no line break
        // and ends at `end`.
        const char* line_end = next ? next : end;
        if (line_end > line && line_end[-1] == '\r') --line_end;
        const char* colon =
            static_cast<const char*>(std::memchr(line, ':', static_cast<size_t>(line_end - line)));
        if (colon && SameLetters(line, static_cast<size_t>(colon - line), "Sec-WebSocket-Accept")) {
            const char* value = colon + 1;
            while (value < line_end && (*value == ' ' || *value == '\t')) ++value;
            const char* value_end = line_end;
            while (value_end > value && (value_end[-1] == ' ' || value_end[-1] == '\t')) --value_end;
            if (std::string(value, value_end) == expected) return true;
        }
        line = next;
    }
    return false;
}

}  // namespace

bool WebSocketUrl_Parse(WebSocketUrl& url, const char* text, int32_t default_secure, std::string* error) {
    if (!text) text = "";
    url.host.clear();
    url.path.clear();
    const char* host = text;
    const char* scheme_end = std::strstr(text, "://");
    if (!scheme_end) {
        url.secure = default_secure;
    } else {
        const std::string scheme(text, scheme_end);
        if (scheme == "ws")
            url.secure = 0;
        else if (scheme == "wss")
            url.secure = 1;
        else
            return Fail(error, text);
        // Steps past the ':' and then past every slash that follows it.
        host = scheme_end + 1;
        while (*host == '/') ++host;
    }
    const char* host_end = host;
    while (*host_end && *host_end != ':' && *host_end != '/') ++host_end;
    if (host_end == host) return Fail(error, text);
    const char* rest = host_end;
    uint32_t port = url.secure ? 443 : 80;
    if (*rest == ':') {
        ++rest;
        // A colon must be followed by at least one digit; "host:" and "host:/x" fail.
        if (!std::isdigit(static_cast<unsigned char>(*rest))) return Fail(error, text);
        port = 0;
        while (std::isdigit(static_cast<unsigned char>(*rest))) {
            port = port * 10 + static_cast<uint32_t>(*rest - '0');
            // Testing after each digit keeps the number from overflowing however long the text is:
            // "70000" fails at its fifth digit, and a port that passed is at most 65535 before the
            // next multiplication.
            if (port > 65535) return Fail(error, text);
            ++rest;
        }
    }
    // After the port only a path or the end may follow, so "host:80x" fails.
    if (*rest && *rest != '/') return Fail(error, text);
    url.host.assign(host, host_end);
    url.port = static_cast<uint16_t>(port);
    url.path = *rest ? rest : "/";
    return true;
}

std::string WebSocketUrl_ToString(const WebSocketUrl& url) {
    std::string text = url.secure ? "wss://" : "ws://";
    text += url.host;
    if (url.port != (url.secure ? 443 : 80)) text += ":" + std::to_string(url.port);
    return text + url.path;
}

RawWebSocketClient::RawWebSocketClient(const WebSocketUrl& url, Stream* stream)
    : url_(url), stream_(stream) {}

// The stream is owned and goes with the client. No Close frame is sent here, and frames still
// queued are dropped.
RawWebSocketClient::~RawWebSocketClient() {
    MemoryManager::Free(receive_);
    MemoryManager::Free(message_);
    MemoryManager::Free(queue_);
    delete stream_;
}

// Moves the unread bytes to the front of the buffer, so pointers into receive_ from before the
// call no longer hold. With start 100 and end 130, the 30 unread bytes move to offset 0 and new
// ones land at 30.
int RawWebSocketClient::ReadMore() {
    // Consumed bytes go first; growth is then only ever for bytes that arrive.
    if (receiveStart_ > 0) {
        const int64_t kept = receiveEnd_ - receiveStart_;
        if (kept > 0) std::memmove(receive_, receive_ + receiveStart_, static_cast<size_t>(kept));
        receiveStart_ = 0;
        receiveEnd_ = kept;
    }
    Net_GrowArea(&receive_, &receiveSize_, receiveEnd_ + kReadChunk);
    const int got = stream_->Read(receive_ + receiveEnd_, kReadChunk);
    if (got > 0) receiveEnd_ += got;
    return got;
}

// Each finished stage sets a flag, so the next call resumes where the last one stopped and the
// request is sent once. Each call reads from the stream at most once.
int RawWebSocketClient::Connect() {
    if (handshakeComplete_) return kWebSocketOpen;
    if (!transportConnected_) {
        const int state = stream_->Connect();
        if (state != kWebSocketOpen) return state;
        transportConnected_ = true;
    }
    if (!requestSent_) {
        // The key must be unpredictable; without a source of such bytes there is no connection.
        uint8_t nonce[16];
        if (getrandom(nonce, sizeof nonce, 0) != static_cast<ssize_t>(sizeof nonce)) return kWebSocketFailed;
        char key[32];
        Base64_Encode(nonce, sizeof nonce, key);
        key_ = key;
        std::string request = "GET " + url_.path + " HTTP/1.1\r\n";
        request += "Host: " + url_.host;
        if (url_.port != 80) request += ":" + std::to_string(url_.port);
        request += "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key_ +
                   "\r\nSec-WebSocket-Version: 13\r\n\r\n";
        const int length = static_cast<int>(request.size());
        const int written = stream_->Write(request.data(), length);
        if (written < 0) closed_ = true;
        // The request has to be taken in a single Write: no position is kept from which a partly
        // sent one could continue.
        if (written != length) return kWebSocketFailed;
        requestSent_ = true;
    }
    if (!stream_->HasData()) return kWebSocketPending;
    if (ReadMore() <= 0) return kWebSocketFailed;
    const int64_t have = receiveEnd_ - receiveStart_;
    const char* response = reinterpret_cast<const char*>(receive_ + receiveStart_);
    if (have < kStatusLineLength) return kWebSocketPending;
    if (std::memcmp(response, kStatusLine, kStatusLineLength) != 0) return kWebSocketFailed;
    constexpr char kBlankLine[] = "\r\n\r\n";
    const char* blank = std::search(response, response + have, kBlankLine, kBlankLine + 4);
    const int64_t head = blank - response;
    // Without a blank line `head` equals `have`, so this test also stops a response that never
    // ends: 20000 bytes with no blank line fail here instead of staying pending.
    if (head > kWebSocketMaxResponse) return kWebSocketFailed;
    if (blank == response + have) return kWebSocketPending;
    if (!HasAccept(response, static_cast<size_t>(head), AcceptFor(key_))) return kWebSocketFailed;
    handshakeComplete_ = true;
    // Frames that came with the response stay for ReceiveMessage.
    receiveStart_ += head + 4;
    return kWebSocketOpen;
}

// The clock counts microseconds, hence the factors of 1000. The time-out is not tested before the
// first attempt, so even a time-out of 0 tries once.
int RawWebSocketClient::WaitForConnection(int timeout_ms) {
    const int64_t start = Timing_Time();
    for (bool first = true;; first = false) {
        if (!first && timeout_ms >= 0 && Timing_Time() - start >= int64_t{timeout_ms} * 1000) return 0;
        const int state = Connect();
        Timing_Sleep(int64_t{kWaitSleepMs} * 1000, false);
        if (state != kWebSocketPending) return state;
    }
}

// Encodes twice: the first pass, without a destination, only yields the frame's size, so that the
// limit and the room can be settled before anything is written. The data is copied into the queue,
// and the caller may reuse its buffer afterwards.
bool RawWebSocketClient::Enqueue(const void* data, int64_t length, int opcode) {
    int64_t frame = 0;
    WebSocket_EncodeFrameOp(nullptr, &frame, data, length, true, opcode);
    // A peer that stopped reading must not make the queue grow without end.
    if (QueuedBytes() + frame > Network_GetMaxPacketSize()) return false;
    // Sent bytes are reclaimed only when the frame would not fit behind the queued ones. With size
    // 1000, start 600, end 900 and a frame of 200, the 300 pending bytes move to the front and the
    // frame ends at 500, within the existing area.
    if (queueStart_ > 0 && queueEnd_ + frame > queueSize_) {
        const int64_t kept = QueuedBytes();
        std::memmove(queue_, queue_ + queueStart_, static_cast<size_t>(kept));
        queueStart_ = 0;
        queueEnd_ = kept;
    }
    Net_GrowArea(&queue_, &queueSize_, queueEnd_ + frame);
    // The address is taken after the growth, which may have replaced queue_.
    WebSocket_EncodeFrameOp(queue_ + queueEnd_, &frame, data, length, true, opcode);
    queueEnd_ += frame;
    return true;
}

// True means that the stream is not broken, not that the queue is empty.
bool RawWebSocketClient::Flush() {
    while (QueuedBytes() > 0) {
        // Write takes an int, so a longer queue goes out in several pieces.
        const int64_t pending = std::min<int64_t>(QueuedBytes(), INT_MAX);
        const int taken = stream_->Write(queue_ + queueStart_, static_cast<int>(pending));
        if (taken < 0) {
            // A reset connection: nothing more goes out on it.
            closed_ = true;
            queueStart_ = queueEnd_ = 0;
            return false;
        }
        // The stream is full for now; the rest stays queued for the next Flush, possibly from the
        // middle of a frame.
        if (taken == 0) break;
        queueStart_ += taken;
    }
    if (queueStart_ == queueEnd_) queueStart_ = queueEnd_ = 0;
    return true;
}

// True means the message was queued and the stream still works; part of it may remain to be sent
// by later calls.
bool RawWebSocketClient::SendMessage(const void* data, int64_t length, bool text) {
    // Frames before the handshake response would be read as part of the request.
    if (closed_ || !handshakeComplete_ || length < 0) return false;
    if (!Enqueue(data, length, text ? kWebSocketOpText : kWebSocketOpBinary)) return false;
    return Flush();
}

// Drops the buffered bytes and any partial message, because the stream cannot be followed past a
// frame that is not read.
void RawWebSocketClient::CloseForOversize(uint64_t announced) {
    Console_Printf("WebSocket frame of %llu bytes exceeds the limit, closing.\n",
                   static_cast<unsigned long long>(announced));
    closed_ = true;
    receiveStart_ = receiveEnd_ = 0;
    messageLength_ = 0;
}

// False means either that more bytes are needed or that the connection closed; the caller tells
// them apart by closed_. Control frames are handled on the way and leave messageLength_ alone, so
// a ping between two fragments does not disturb the message.
bool RawWebSocketClient::ParseFrames(uint8_t** data, int64_t* length, bool* text) {
    const uint64_t limit = static_cast<uint64_t>(Network_GetMaxPacketSize());
    while (!closed_ && receiveEnd_ - receiveStart_ >= 2) {
        uint8_t* at = receive_ + receiveStart_;
        const int64_t have = receiveEnd_ - receiveStart_;
        WebSocketFrameHeader frame;
        if (!WebSocket_ParseFrameHeader(at, have, &frame)) return false;
        // Compared as unsigned before the cast to int64_t, since a huge announced length would
        // turn negative there.
        if (frame.payloadLength > limit) {
            CloseForOversize(frame.payloadLength);
            return false;
        }
        // Fragments that are each small enough must not add up past the limit. The sum cannot
        // wrap, as the test above already bounded this payload.
        if (frame.opcode == kWebSocketOpContinuation &&
            static_cast<uint64_t>(messageLength_) + frame.payloadLength > limit) {
            CloseForOversize(static_cast<uint64_t>(messageLength_) + frame.payloadLength);
            return false;
        }
        const int64_t payload_length = static_cast<int64_t>(frame.payloadLength);
        // An incomplete frame stays unconsumed and its header is parsed again on the next call.
        // Unmasking has to wait for the whole payload, because it changes the bytes in place and a
        // second pass would undo it.
        if (have - frame.headerSize < payload_length) return false;
        uint8_t* payload = at + frame.headerSize;
        if (frame.masked) WebSocket_Unmask(payload, payload_length, frame.key);
        // Consumed before it is handled, so each way out of the switch leaves the start at the
        // next frame. The payload stays readable, as nothing moves the bytes before the next
        // ReadMore.
        receiveStart_ += frame.headerSize + payload_length;

        switch (frame.opcode) {
            case kWebSocketOpText:
            case kWebSocketOpBinary:
                messageText_ = frame.opcode == kWebSocketOpText;
                messageLength_ = 0;
                if (frame.fin) {
                    // A whole message in one frame is handed out where it lies: the bytes stay put
                    // until the next call.
                    *data = payload;
                    *length = payload_length;
                    *text = messageText_;
                    messageReady_ = true;
                    return true;
                }
                // A first fragment is stored by the same code as the later ones; messageLength_
                // was just set to 0, so it lands at the start. "Hel" and then "lo" give lengths 3
                // and 5.
                [[fallthrough]];
            case kWebSocketOpContinuation:
                Net_GrowArea(&message_, &messageSize_, messageLength_ + payload_length);
                if (payload_length > 0)
                    std::memcpy(message_ + messageLength_, payload, static_cast<size_t>(payload_length));
                messageLength_ += payload_length;
                if (frame.fin) {
                    *data = message_;
                    *length = messageLength_;
                    *text = messageText_;
                    messageReady_ = true;
                    return true;
                }
                break;
            case kWebSocketOpClose:
                // The code is two bytes, high byte first: 3 and 232 give 3 * 256 + 232 = 1000. A
                // shorter payload carries none.
                if (payload_length < 2) {
                    Console_Printf("WebSocket connection closed, no error.\n");
                } else {
                    Console_Printf("WebSocket connection closed, error code %d.\n",
                                   (payload[0] << 8) | payload[1]);
                }
                // The server waits for our Close with its code before it ends the connection.
                if (Enqueue(payload, std::min<int64_t>(payload_length, 2), kWebSocketOpClose)) Flush();
                closed_ = true;
                return false;
            case kWebSocketOpPing:
                // The answer returns the ping's own payload. If Flush finds the stream broken it
                // sets closed_, which ends the loop.
                if (Enqueue(payload, payload_length, kWebSocketOpPong)) Flush();
                break;
            case kWebSocketOpPong:
                break;
            default:
                Console_Printf("Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", frame.opcode,
                               frame.first, static_cast<int>(payload_length));
                break;
        }
    }
    return false;
}

// Hands out one message per call, so a caller repeats it until false to drain what has arrived.
bool RawWebSocketClient::ReceiveMessage(uint8_t** data, int64_t* length, bool* text) {
    if (!handshakeComplete_) {
        Console_Printf("WARNING: RawWebSocketClient::ReceiveMessage() called before handshake completed\n");
        return false;
    }
    // The last message is given up only now, since the caller could use its bytes until this call.
    if (messageReady_) {
        messageLength_ = 0;
        messageReady_ = false;
    }
    if (QueuedBytes() > 0) Flush();
    while (!closed_) {
        // Buffered frames are parsed before the stream is asked, so those that arrived with the
        // handshake response, or several from one read, come out even when no new data is waiting.
        if (ParseFrames(data, length, text)) return true;
        if (closed_ || !stream_->HasData()) break;
        if (ReadMore() <= 0) closed_ = true;
    }
    return false;
}
