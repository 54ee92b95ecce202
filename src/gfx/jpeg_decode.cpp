// jpeglib.h needs size_t and FILE declared first.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "gfx/image_decode.h"

namespace {

constexpr long kMaxJpegMemory = 512L << 20;

// The library reports errors by calling error_exit, which must not return; it jumps back into
// the decoder so the error leaves through our own frames only.
struct ErrorJump {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void ExitToDecoder(j_common_ptr info) {
    auto* error = reinterpret_cast<ErrorJump*>(info->err);
    (*info->err->format_message)(info, error->message);
    longjmp(error->jump, 1);
}

// The source gives the whole buffer at once; past its end it supplies an end-of-image marker so a
// truncated image ends rather than waits for more.
struct MemorySource {
    jpeg_source_mgr manager;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
    info->src->next_input_byte = kEndOfImage;
    info->src->bytes_in_buffer = sizeof(kEndOfImage);
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = info->src;
    const size_t skip = static_cast<size_t>(count);
    if (skip > src->bytes_in_buffer) {
        // Nothing is left to skip into: what follows is the end marker.
        FillInput(info);
        return;
    }
    src->next_input_byte += skip;
    src->bytes_in_buffer -= skip;
}

struct JpegBuffers {
    JSAMPLE* row = nullptr;
    uint32_t* pixels = nullptr;
};

// The libjpeg part; returns false for an image to refuse. A library error jumps to the caller's
// recovery point, so nothing here may need a destructor.
bool Decompress(jpeg_decompress_struct& info, JpegBuffers& buffers, int* width, int* height) {
    int header = jpeg_read_header(&info, FALSE);
    while (header == JPEG_HEADER_TABLES_ONLY) {
        // Tables alone at the end of the data: no image follows.
        if (info.src->next_input_byte == kEndOfImage || info.src->bytes_in_buffer == 0) return false;
        header = jpeg_read_header(&info, FALSE);
    }
    if (header != JPEG_HEADER_OK) return false;
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxImageSize ||
        info.image_height > kMaxImageSize) {
        return false;
    }
    jpeg_start_decompress(&info);
    const size_t w = info.output_width;
    const size_t h = info.output_height;
    const int components = info.output_components;
    buffers.row = static_cast<JSAMPLE*>(
        MemoryManager::Alloc(w * static_cast<size_t>(components), __FILE__, __LINE__, false));
    buffers.pixels = static_cast<uint32_t*>(MemoryManager::Alloc(w * h * 4, __FILE__, __LINE__, true));
    auto* out = reinterpret_cast<uint8_t*>(buffers.pixels);
    while (info.output_scanline < h) {
        JSAMPROW rows[1] = {buffers.row};
        const size_t y = info.output_scanline;
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        uint8_t* dst = out + y * w * 4;
        const JSAMPLE* src = buffers.row;
        for (size_t x = 0; x < w; ++x, dst += 4) {
            if (components == 1) {
                dst[0] = dst[1] = dst[2] = src[x];
                dst[3] = 255;
            } else if (components == 3) {
                std::memcpy(dst, src + x * 3, 3);
                dst[3] = 255;
            } else if (components == 4) {
                std::memcpy(dst, src + x * 4, 4);
            }
        }
    }
    jpeg_finish_decompress(&info);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

}  // namespace

uint32_t* ReadJPEG(const void* data, size_t length, int* width, int* height) {
    if (!data || length == 0) return nullptr;
    jpeg_decompress_struct info{};
    ErrorJump error;
    JpegBuffers buffers;
    MemorySource source;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = ExitToDecoder;
    error.message[0] = '\0';
    // Changed between setjmp and a possible longjmp, so kept in memory.
    volatile bool ok = false;
    if (setjmp(error.jump) == 0) {
        jpeg_create_decompress(&info);
        // Progressive images keep whole coefficient planes; past this the decode fails.
        info.mem->max_memory_to_use = kMaxJpegMemory;
        source.manager.init_source = InitSource;
        source.manager.fill_input_buffer = FillInput;
        source.manager.skip_input_data = SkipInput;
        source.manager.resync_to_restart = jpeg_resync_to_restart;
        source.manager.term_source = TermSource;
        source.manager.next_input_byte = static_cast<const JOCTET*>(data);
        source.manager.bytes_in_buffer = length;
        info.src = &source.manager;
        ok = Decompress(info, buffers, width, height);
    }
    jpeg_destroy_decompress(&info);
    MemoryManager::Free(buffers.row);
    if (ok) return buffers.pixels;
    MemoryManager::Free(buffers.pixels);
    // Reported only now, with the library's objects gone: the report may leave by an exception.
    if (error.message[0]) Runtime_Error("%s", error.message);
    return nullptr;
}
