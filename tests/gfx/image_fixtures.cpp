/*
 * Builds small PNG, JPEG and GIF files in memory with libpng, libjpeg and giflib, so that decoders
 * can be tested against independent encoders. The PNG and GIF writers hand their library a
 * callback that appends to the vector they return, while the JPEG writer copies the library's own
 * buffer. A JPEG can also be decoded here, as the reference for lossy data. Sample and index lists
 * are not checked against the stated size, so the caller must supply enough of them.
 */
#include "image_fixtures.h"

#include <gif_lib.h>
#include <png.h>

#include <cstddef>
#include <cstdio>
#include <stdexcept>

#include <jpeglib.h>

namespace image_fixtures {

namespace {

// libpng calls this for each piece of output; the io pointer is the vector that WritePng
// registered.
void AppendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// giflib takes a return value other than length as a failed write.
int GifAppend(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// Returns null for an empty list, which giflib reads as "no map". The number of colours must be a
// power of two, or GifMakeMapObject returns null too; that is why a three-colour map needs a
// fourth, padding entry.
ColorMapObject* MakeMap(const std::vector<uint8_t>& rgb) {
    if (rgb.empty()) return nullptr;
    const int count = static_cast<int>(rgb.size() / 3);
    std::vector<GifColorType> colours(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) colours[i] = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
    return GifMakeMapObject(count, colours.data());
}

}  // namespace

std::vector<uint8_t> WritePng(const PngSpec& spec) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so its structs are released before the exception
    // leaves.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png write failed");
    }
    png_set_write_fn(png, &out, AppendPng, nullptr);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Bytes beyond the last full triple are ignored.
    for (size_t i = 0; i + 2 < spec.palette.size(); i += 3) {
        palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    }
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // The list may be shorter than the palette; PNG treats the entries it does not reach as
    // opaque.
    if (!spec.paletteAlpha.empty()) {
        png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()),
                     nullptr);
    }
    png_write_info(png, info);
    // Derived from the data rather than from the width, so packed and 16-bit samples need no
    // special case: four 2-bit pixels in one row come to 1 byte.
    const size_t rowBytes = spec.samples.size() / static_cast<size_t>(spec.height);
    for (int y = 0; y < spec.height; ++y) {
        png_write_row(png, spec.samples.data() + rowBytes * static_cast<size_t>(y));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> WriteJpeg(int width, int height, int components, const std::vector<uint8_t>& samples) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one with malloc and may replace it as the file grows.
    // The pointer and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    // The colour space has to be set before jpeg_set_defaults, which picks the file's own colour
    // space from it.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the row.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(samples.data()) +
                       static_cast<size_t>(info.next_scanline) * static_cast<size_t>(width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    free(buffer);
    return out;
}

// Returns the rows exactly as libjpeg gives them, tightly packed, with the component count passed
// back separately.
std::vector<uint8_t> DecodeJpegReference(const std::vector<uint8_t>& file, int* components) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    // The output size and component count are settled only by this call, so they are read after
    // it.
    jpeg_start_decompress(&info);
    *components = info.output_components;
    const size_t stride =
        static_cast<size_t>(info.output_width) * static_cast<size_t>(info.output_components);
    std::vector<uint8_t> out(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

// Writes one image, with the graphics control blocks placed before it because they apply to the
// image that follows.
std::vector<uint8_t> WriteGif(const GifSpec& spec) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifAppend, &error);
    if (!gif) throw std::runtime_error("gif open failed");
    ColorMapObject* global = MakeMap(spec.globalMap);
    ColorMapObject* local = MakeMap(spec.localMap);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, spec.screenWidth, spec.screenHeight, 8, 0, global);
    for (int index : spec.transparentBlocks) {
        // Bit 0 of the first byte says whether the last byte is a transparent index. A negative
        // entry clears the bit but still stores index 7, which a reader has to ignore.
        GifByteType block[4] = {static_cast<GifByteType>(index >= 0 ? 1 : 0), 0, 0,
                                static_cast<GifByteType>(index >= 0 ? index : 7)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block);
    }
    EGifPutImageDesc(gif, spec.left, spec.top, spec.width, spec.height, false, local);
    std::vector<GifPixelType> row(static_cast<size_t>(spec.width));
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) row[x] = spec.indices[static_cast<size_t>(y * spec.width + x)];
        EGifPutLine(gif, row.data(), spec.width);
    }
    // Closing writes the trailer, so out is complete only after this.
    EGifCloseFile(gif, &error);
    // giflib works on its own copies of the maps, so these are still owned here; freeing a null
    // map does nothing.
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    return out;
}

}  // namespace image_fixtures
