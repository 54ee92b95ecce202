// What a network peer sends: the first byte picks the reader (modulo 3: framed stream packets,
// WebSocket frames, reliable-UDP datagrams). For the streams the second byte is the size of the
// pieces the bytes arrive in, the rest is the stream, and each piece is cut as a receive would cut
// it, holding what is unfinished for the next. For datagrams the second byte is the seconds the
// clock moves between them, the rest is datagrams, each after a byte that gives its length.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "net/hb_socket.h"
#include "net/reliable_udp.h"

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    if (data[0] % 3 == 2) {
        ReliableDatagrams(data, size);
        return 0;
    }
    const bool websocket = data[0] % 3 == 1;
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
