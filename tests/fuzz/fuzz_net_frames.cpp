// What a network peer sends: the first byte picks the reader (modulo 4: framed stream packets,
// WebSocket frames, reliable-UDP datagrams, a WebSocket server's frames to our client). For the
// streams the second byte is the size of the pieces the bytes arrive in, the rest is the stream,
// and each piece is cut as a receive would cut it, holding what is unfinished for the next. The
// client reads its pieces after a right handshake response. For datagrams the second byte is the seconds the
// clock moves between them, the rest is datagrams, each after a byte that gives its length.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base64.h"
#include "core/sha1.h"
#include "fuzz_support.h"
#include "net/hb_socket.h"
#include "net/reliable_udp.h"
#include "net/websocket_client.h"

namespace {

volatile unsigned char g_sink;

int64_t g_clock = 0;
int64_t Clock() {
    return g_clock;
}

// Every byte handed out must lie in a live block: touching each lets the sanitizer catch one that
// does not.
void Touch(const uint8_t* data, int64_t length) {
    if (length < 0) std::abort();
    unsigned char sum = 0;
    for (int64_t i = 0; i < length; ++i) sum = static_cast<unsigned char>(sum + data[i]);
    g_sink = sum;
}

void ReliableDatagrams(const uint8_t* data, size_t size) {
    Rely_TimeHook = Clock;
    const int64_t step = int64_t{data[1]} * 1000000;
    for (size_t at = 2; at < size;) {
        const size_t n = std::min<size_t>(data[at], size - at - 1);
        // A block of exactly the datagram, as a receive fills it.
        std::vector<uint8_t> datagram(data + at + 1, data + at + 1 + n);
        const int64_t payload = Rely_Receive(0, datagram.data(), static_cast<int64_t>(n), "127.0.0.1", 9);
        if (payload >= 0) Touch(datagram.data() + payload, static_cast<int64_t>(n) - payload);
        g_clock += step;
        Rely_Update();
        at += 1 + n;
    }
    Rely_Reset();
}

// A server as the client's stream: the right response to its request, then the bytes in pieces.
class ServerBytes : public RawWebSocketClient::Stream {
public:
    ServerBytes(const uint8_t* data, size_t size, size_t piece) : bytes_(data, data + size), piece_(piece) {}
    int Connect() override { return 1; }
    int Read(void* buffer, int maximum) override {
        if (!response_.empty()) {
            const size_t n = std::min(response_.size(), static_cast<size_t>(maximum));
            std::memcpy(buffer, response_.data(), n);
            response_.erase(0, n);
            return static_cast<int>(n);
        }
        const size_t n = std::min({piece_, bytes_.size() - at_, static_cast<size_t>(maximum)});
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<int>(n);
    }
    bool HasData() override { return !response_.empty() || at_ < bytes_.size(); }
    int Write(const void* data, int length) override {
        if (!answered_) {
            answered_ = true;
            const std::string request(static_cast<const char*>(data), static_cast<size_t>(length));
            const size_t at = request.find("Sec-WebSocket-Key: ");
            const std::string key = request.substr(at + 19, 24) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
            SHA1Context sha;
            SHA1Reset(sha);
            SHA1Input(sha, key.data(), static_cast<int>(key.size()));
            SHA1Result(sha);
            uint8_t digest[20];
            for (int i = 0; i < 20; ++i)
                digest[i] = static_cast<uint8_t>(sha.hash[i / 4] >> (24 - 8 * (i % 4)));
            char accept[32];
            Base64_Encode(digest, sizeof digest, accept);
            response_ = std::string("HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: ") + accept +
                        "\r\n\r\n";
        }
        return length;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t piece_;
    size_t at_ = 0;
    std::string response_;
    bool answered_ = false;
};

void ClientFrames(const uint8_t* data, size_t size) {
    WebSocketUrl url;
    url.host = "fuzz";
    url.port = 80;
    url.path = "/";
    RawWebSocketClient client(url, new ServerBytes(data + 2, size - 2, 1 + data[1]));
    if (client.Connect() != kWebSocketOpen) std::abort();
    uint8_t* message = nullptr;
    int64_t length = 0;
    bool text = false;
    // Every byte is at hand at once: no message means none is left.
    for (int guard = 0; guard < 65536 && client.ReceiveMessage(&message, &length, &text); ++guard)
        Touch(message, length);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    if (data[0] % 4 == 2) {
        ReliableDatagrams(data, size);
        return 0;
    }
    if (data[0] % 4 == 3) {
        ClientFrames(data, size);
        return 0;
    }
    const bool websocket = data[0] % 4 == 1;
    const size_t piece = 1 + data[1];
    hbSocket socket(0);
    for (size_t at = 2; at < size; at += piece) {
        const size_t n = std::min(piece, size - at);
        // A block of exactly the piece, as a receive buffer filled by one read.
        std::vector<uint8_t> bytes(data + at, data + at + n);
        NetBytes stream{bytes.data(), bytes.data() + bytes.size()};
        uint8_t* out = nullptr;
        int64_t length = 0;
        bool is_text = false;
        for (int guard = 0; guard < 4096; ++guard) {
            const bool got = websocket ? socket.DecodeWebSocketFrames(stream, &out, &length, &is_text)
                                       : socket.NextPacket(stream, &out, &length);
            if (!got) break;
            Touch(out, length);
        }
    }
    return 0;
}
