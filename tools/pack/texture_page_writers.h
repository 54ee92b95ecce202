// Texture-page payloads as the runtime reads them: "RAW " pages, the engine's QOI pages ("fioq")
// and their bzip2-packed form ("2zoq"). PNG pages are plain PNG files (EncodePng).
#pragma once

#include <cstdint>
#include <vector>

namespace pack {

// "RAW ": i32 width, i32 height, i32 pixel format (1: 16-bit RGBA 4444, else RGBA 8888), then the
// rows. `pixels` holds width x height x 2 bytes for format 1, else x 4.
std::vector<uint8_t> EncodeRawPage(int32_t width, int32_t height, int32_t pixelFormat,
                                   const std::vector<uint8_t>& pixels);

// "fioq": u16 width, u16 height, u32 length of the op stream, then the ops. `rgba` is width x
// height x 4 bytes, rows top down.
std::vector<uint8_t> EncodeQoiPage(uint16_t width, uint16_t height, const std::vector<uint8_t>& rgba);

// "2zoq": u16 width, u16 height, then one bzip2 stream of the whole "fioq" page.
std::vector<uint8_t> EncodePackedQoiPage(uint16_t width, uint16_t height, const std::vector<uint8_t>& rgba);

}  // namespace pack
