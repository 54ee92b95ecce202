// What a network peer sends: the first byte picks the reader (even: framed stream packets, odd:
// WebSocket frames), the second the size of the pieces the bytes arrive in, the rest is the
// stream. Each piece is cut as a receive would cut it, holding what is unfinished for the next.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "net/hb_socket.h"

namespace {

volatile unsigned char g_sink;

// Every byte handed out must lie in a live block: touching each lets the sanitizer catch one that
// does not.
void Touch(const uint8_t* data, int64_t length) {
    if (length < 0) std::abort();
    unsigned char sum = 0;
    for (int64_t i = 0; i < length; ++i) sum = static_cast<unsigned char>(sum + data[i]);
    g_sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool websocket = data[0] & 1;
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
