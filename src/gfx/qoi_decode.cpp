/*
 * Decodes two page forms into RGBA pixels: "fioq", a header followed by an op stream, and "2zoq",
 * a bzip2 stream that unpacks to a whole "fioq" page. QOIF_Decode picks the form by the first four
 * bytes; both end in DecodePage, which checks the size and has RunOps fill the pixels. Failures
 * return null and leave width and height untouched. The caller gives the block back through
 * QOIF_Free.
 */
#include <bzlib.h>

#include <cstring>

#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "gfx/image_decode.h"

namespace {

constexpr size_t kHeaderBytes = 12;

bool HasMagic(const uint8_t* page, const char* magic) {
    return std::memcmp(page, magic, 4) == 0;
}

struct Pixel {
    uint8_t r, g, b, a;
};

// Table slot of a colour: (10, 20, 30, 255) gives 255 after the xors, so slot 63. Index ops in the
// stream depend on this exact mapping.
inline int Hash(Pixel p) {
    return (p.r ^ p.g ^ p.b ^ p.a) & 63;
}
// Two's-complement fields of 2, 4 and 5 bits.
inline int Signed(int value, int bits) {
    // Flipping the sign bit and subtracting it extends the sign: with 5 bits, 31 becomes 15 - 16 =
    // -1.
    const int sign = 1 << (bits - 1);
    return (value ^ sign) - sign;
}

// Runs the op stream of a "fioq" page into `out` (count pixels). False when the stream ends first.
bool RunOps(const uint8_t* op, const uint8_t* end, uint32_t* out, size_t count) {
    // The first op already has a previous pixel, opaque black; table slots not yet filled read as
    // transparent black.
    Pixel current{0, 0, 0, 255};
    Pixel table[64] = {};
    size_t written = 0;
    auto store = [&](size_t copies) {
        uint32_t word;
        std::memcpy(&word, &current, 4);
        // A run longer than the pixels left is cut, so it cannot write past out.
        if (copies > count - written) copies = count - written;
        for (size_t i = 0; i < copies; ++i) out[written + i] = word;
        written += copies;
    };
    while (written < count) {
        if (op >= end) return false;
        const int b0 = *op++;
        if ((b0 & 0xC0) == 0x00) {
            current = table[b0 & 63];
            store(1);
        } else if ((b0 & 0xE0) == 0x40) {
            store(static_cast<size_t>(b0 & 31) + 1);
        } else if ((b0 & 0xE0) == 0x60) {
            if (op >= end) return false;
            // Continues where the one-byte run ends at 32: 0x61 0x05 gives 1 * 256 + 5 + 33 = 294
            // copies.
            store(static_cast<size_t>(b0 & 31) * 256 + *op++ + 33);
        } else {
            if ((b0 & 0xC0) == 0x80) {
                // Sums in the delta ops wrap at 8 bits, so 255 plus 1 is 0.
                current.r += Signed((b0 >> 4) & 3, 2);
                current.g += Signed((b0 >> 2) & 3, 2);
                current.b += Signed(b0 & 3, 2);
            } else if ((b0 & 0xE0) == 0xC0) {
                if (op >= end) return false;
                const int b1 = *op++;
                current.r += Signed(b0 & 31, 5);
                current.g += Signed(b1 >> 4, 4);
                current.b += Signed(b1 & 15, 4);
            } else if ((b0 & 0xF0) == 0xE0) {
                if (end - op < 2) return false;
                const int b1 = op[0];
                const int b2 = op[1];
                op += 2;
                // Five bits per channel follow the four-bit tag; red and blue straddle byte
                // borders.
                current.r += Signed(((b0 & 15) << 1) | (b1 >> 7), 5);
                current.g += Signed((b1 >> 2) & 31, 5);
                current.b += Signed(((b1 & 3) << 3) | (b2 >> 5), 5);
                current.a += Signed(b2 & 31, 5);
            } else {
                // The low four bits select red, green, blue and alpha from the top: 0xF9 is
                // followed by a red and an alpha byte, and the other channels keep their values.
                uint8_t* channels[4] = {&current.r, &current.g, &current.b, &current.a};
                for (int i = 0; i < 4; ++i) {
                    if (!(b0 & (8 >> i))) continue;
                    if (op >= end) return false;
                    *channels[i] = *op++;
                }
            }
            // Only ops that build a colour enter it here; runs and table hits leave the table
            // alone.
            table[Hash(current)] = current;
            store(1);
        }
    }
    return true;
}

bool SizeAcceptable(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxImageSize && height <= kMaxImageSize;
}

// Decodes a "fioq" page of the expected size (or any size when expected is 0).
uint32_t* DecodePage(const uint8_t* page, size_t length, int expectedWidth, int expectedHeight, int* width,
                     int* height) {
    if (length < kHeaderBytes || !HasMagic(page, "fioq")) return nullptr;
    const int w = LE_ReadU16(page + 4);
    const int h = LE_ReadU16(page + 6);
    if (!SizeAcceptable(w, h)) return nullptr;
    // A page unpacked from "2zoq" must repeat the size of its outer header.
    if (expectedWidth && (w != expectedWidth || h != expectedHeight)) return nullptr;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    auto* pixels = static_cast<uint32_t*>(MemoryManager::Alloc(count * 4, __FILE__, __LINE__, true));
    if (!RunOps(page + kHeaderBytes, page + length, pixels, count)) {
        MemoryManager::Free(pixels);
        return nullptr;
    }
    *width = w;
    *height = h;
    return pixels;
}

}  // namespace

uint32_t* QOIF_Decode(const void* data, size_t length, int* width, int* height) {
    const auto* page = static_cast<const uint8_t*>(data);
    if (!page || length < kHeaderBytes) return nullptr;
    if (HasMagic(page, "fioq")) return DecodePage(page, length, 0, 0, width, height);
    if (!HasMagic(page, "2zoq")) return nullptr;

    const int w = LE_ReadU16(page + 4);
    const int h = LE_ReadU16(page + 6);
    if (!SizeAcceptable(w, h)) return nullptr;
    // Room for the header and the raw pixels: 2 x 2 gives 16 + 12 = 28 bytes.
    const uint64_t bound = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4 + kHeaderBytes;
    // The compressed stream starts at byte 8, not at kHeaderBytes, and bzlib takes its length as
    // an unsigned int.
    if (length - 8 > UINT32_MAX) return nullptr;
    auto* inner = static_cast<char*>(MemoryManager::Alloc(bound, __FILE__, __LINE__, false));
    unsigned int innerLength = static_cast<unsigned int>(bound);
    // A stream that does not fit the bound fails with BZ_OUTBUFF_FULL.
    const int status = BZ2_bzBuffToBuffDecompress(inner, &innerLength,
                                                  const_cast<char*>(reinterpret_cast<const char*>(page + 8)),
                                                  static_cast<unsigned int>(length - 8), 1, 0);
    uint32_t* pixels = nullptr;
    if (status == BZ_OK) {
        pixels = DecodePage(reinterpret_cast<const uint8_t*>(inner), innerLength, w, h, width, height);
    }
    MemoryManager::Free(inner);
    return pixels;
}

// Both forms keep the size in bytes 4 to 7, so nothing is unpacked. The caller must supply at
// least 8 bytes.
void QOIF_GetInfo(const void* data, int* width, int* height) {
    const auto* page = static_cast<const uint8_t*>(data);
    *width = LE_ReadU16(page + 4);
    *height = LE_ReadU16(page + 6);
}

void QOIF_Free(uint32_t* pixels) {
    MemoryManager::Free(pixels);
}
