/*
 * Turns pixels in memory into texture-page payloads. The raw form is a header and the pixels as
 * given; the QOI form keeps a previous pixel and a 64-slot table of seen colours and picks the
 * first op that can express the next pixel. The packed form runs the QOI encoder first and
 * compresses its whole output, header included. Multi-byte header fields are little-endian.
 */
#include "pack/texture_page_writers.h"

#include <bzlib.h>

#include <cstring>
#include <stdexcept>

namespace pack {

namespace {

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel&) const = default;
};

int Hash(const Pixel& p) {
    return (p.r ^ p.g ^ p.b ^ p.a) & 63;
}

// The wrapped difference b - a as a signed byte.
int Delta(uint8_t from, uint8_t to) {
    return static_cast<int8_t>(static_cast<uint8_t>(to - from));
}

// Two's complement range test: 2 bits hold -2 to 1, 5 bits hold -16 to 15.
bool Fits(int v, int bits) {
    return v >= -(1 << (bits - 1)) && v < (1 << (bits - 1));
}

int Field(int v, int bits) {
    return v & ((1 << bits) - 1);
}

// Runs of 1 to 32 take one byte holding run - 1. Longer ones take two bytes with 13 bits for run -
// 33, so one op covers at most 8191 + 33 = 8224 pixels and the loop splits the rest. A run of 40
// gives 0x60, 0x07. A run of 0 writes nothing.
void PutRun(std::vector<uint8_t>& ops, size_t run) {
    while (run > 0) {
        if (run <= 32) {
            ops.push_back(static_cast<uint8_t>(0x40 | (run - 1)));
            return;
        }
        const size_t n = run < 8224 ? run : 8224;
        const size_t v = n - 33;
        ops.push_back(static_cast<uint8_t>(0x60 | (v >> 8)));
        ops.push_back(static_cast<uint8_t>(v & 0xFF));
        run -= n;
    }
}

}  // namespace

std::vector<uint8_t> EncodeRawPage(int32_t width, int32_t height, int32_t pixelFormat,
                                   const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out = {'R', 'A', 'W', ' '};
    PutU32(out, static_cast<uint32_t>(width));
    PutU32(out, static_cast<uint32_t>(height));
    PutU32(out, static_cast<uint32_t>(pixelFormat));
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::vector<uint8_t> EncodeQoiPage(uint16_t width, uint16_t height, const std::vector<uint8_t>& rgba) {
    const size_t count = static_cast<size_t>(width) * height;
    if (rgba.size() != count * 4) throw std::invalid_argument("QOI page: pixel bytes do not match the size");
    std::vector<uint8_t> ops;
    // The run starts from opaque black while the table starts as transparent black. A decoder has
    // to begin with the same two states.
    Pixel current{0, 0, 0, 255};
    Pixel table[64] = {};
    size_t run = 0;
    for (size_t i = 0; i < count; ++i) {
        const Pixel px{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
        if (px == current) {
            ++run;
            continue;
        }
        // The pending run must be written before the op of the pixel that ended it, or the pixels
        // would decode out of order.
        PutRun(ops, run);
        run = 0;
        // Index ops do not update the table, matching the decoder.
        const int slot = Hash(px);
        // Different colours can share a slot, so the full pixel is compared. A slot is below 64,
        // which keeps the top two bits of the op byte clear.
        if (table[slot] == px) {
            ops.push_back(static_cast<uint8_t>(slot));
            current = px;
            continue;
        }
        // Differences wrap at 256: from 255 to 1 is +2, which still fits the shortest form.
        const int dr = Delta(current.r, px.r);
        const int dg = Delta(current.g, px.g);
        const int db = Delta(current.b, px.b);
        const int da = Delta(current.a, px.a);
        // The forms are tried from one byte up to three, so the first fit is the shortest of them.
        // Differences of 1, -1, 0 become the fields 01, 11, 00 and the byte 0x9C.
        if (da == 0 && Fits(dr, 2) && Fits(dg, 2) && Fits(db, 2)) {
            ops.push_back(static_cast<uint8_t>(0x80 | Field(dr, 2) << 4 | Field(dg, 2) << 2 | Field(db, 2)));
        } else if (da == 0 && Fits(dr, 5) && Fits(dg, 4) && Fits(db, 4)) {
            ops.push_back(static_cast<uint8_t>(0xC0 | Field(dr, 5)));
            ops.push_back(static_cast<uint8_t>(Field(dg, 4) << 4 | Field(db, 4)));
        } else if (Fits(dr, 5) && Fits(dg, 5) && Fits(db, 5) && Fits(da, 5)) {
            // Twenty bits spread over three bytes: the top 4 of red; its last bit, green and the
            // top 2 of blue; then the low 3 of blue and alpha.
            const int r = Field(dr, 5), g = Field(dg, 5), b = Field(db, 5), a = Field(da, 5);
            ops.push_back(static_cast<uint8_t>(0xE0 | r >> 1));
            ops.push_back(static_cast<uint8_t>((r & 1) << 7 | g << 2 | b >> 3));
            ops.push_back(static_cast<uint8_t>((b & 7) << 5 | a));
        } else {
            // The last resort stores new channel values, not differences, and only for the
            // channels flagged as changed.
            const uint8_t flags =
                static_cast<uint8_t>((dr ? 8 : 0) | (dg ? 4 : 0) | (db ? 2 : 0) | (da ? 1 : 0));
            ops.push_back(static_cast<uint8_t>(0xF0 | flags));
            if (dr) ops.push_back(px.r);
            if (dg) ops.push_back(px.g);
            if (db) ops.push_back(px.b);
            if (da) ops.push_back(px.a);
        }
        current = px;
        table[slot] = px;
    }
    // A run that reaches the last pixel has no later pixel to flush it.
    PutRun(ops, run);

    std::vector<uint8_t> out = {'f', 'i', 'o', 'q'};
    PutU16(out, width);
    PutU16(out, height);
    PutU32(out, static_cast<uint32_t>(ops.size()));
    out.insert(out.end(), ops.begin(), ops.end());
    return out;
}

std::vector<uint8_t> EncodePackedQoiPage(uint16_t width, uint16_t height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> page = EncodeQoiPage(width, height, rgba);
    // bzip2's own bound: 1% more than the input plus 600 bytes.
    unsigned int packedLength = static_cast<unsigned int>(page.size() + page.size() / 100 + 600);
    std::vector<char> packed(packedLength);
    // packedLength goes in as the buffer's capacity and comes back as the compressed size, which
    // is why only that many bytes are copied below.
    const int status =
        BZ2_bzBuffToBuffCompress(packed.data(), &packedLength, reinterpret_cast<char*>(page.data()),
                                 static_cast<unsigned int>(page.size()), 9, 0, 0);
    if (status != BZ_OK) throw std::runtime_error("QOI page: bzip2 failed");
    std::vector<uint8_t> out = {'2', 'z', 'o', 'q'};
    PutU16(out, width);
    PutU16(out, height);
    out.insert(out.end(), packed.begin(), packed.begin() + packedLength);
    return out;
}

}  // namespace pack
