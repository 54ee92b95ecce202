/*
 * Reads image files back through outside decoders, so that a test can hold a written file against
 * an independent result. The two PNG readers report failure through the default values of the
 * struct they return. The ImageMagick helpers both go through RunCommand, which gathers the whole
 * output and turns the exit status into a flag.
 */
#include "gfx/image_read_back.h"

#include <png.h>

#include <cstdio>
#include <fstream>

namespace gfx_test {

ReadImage ReadPngFile(const std::string& path) {
    ReadImage out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return out;
    }
    out.ok = true;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return out;
}

PngHeader ReadPngHeader(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Twenty-nine bytes reach just past the interlace byte at offset 28; a shorter file fails the
    // read and leaves all fields at -1.
    std::vector<char> head(29);
    PngHeader header;
    if (!in.read(head.data(), head.size())) return header;
    header.bitDepth = static_cast<uint8_t>(head[24]);
    header.colourType = static_cast<uint8_t>(head[25]);
    header.interlace = static_cast<uint8_t>(head[28]);
    return header;
}

std::string RunCommand(const std::string& command, bool* ok) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (ok) *ok = false;
        return output;
    }
    char block[4096];
    size_t n = 0;
    while ((n = fread(block, 1, sizeof block, pipe)) > 0) output.append(block, n);
    const int status = pclose(pipe);
    if (ok) *ok = status == 0;
    return output;
}

std::string IdentifySize(const std::string& path) {
    bool ok = false;
    // Error text joins the pipe here, so a failed run returns its reason after the prefix.
    const std::string text = RunCommand("identify -format '%w %h\\n' '" + path + "' 2>&1", &ok);
    return ok ? text : "identify failed: " + text;
}

std::vector<uint8_t> ConvertToRgba(const std::string& path, int frame) {
    bool ok = false;
    // Here error text is dropped, since it would be mixed in with the pixel bytes.
    const std::string bytes =
        RunCommand("convert '" + path + "[" + std::to_string(frame) + "]' -depth 8 rgba:- 2>/dev/null", &ok);
    if (!ok) return {};
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace gfx_test
