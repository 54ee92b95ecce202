// Writes the table of images built into the runtime as C++ source: the particle shapes drawn by
// code, the debug overlay's font rasterised with FreeType, and one PNG encoded with libpng, so the
// repository holds no image binaries.
//
//     tessel-builtin-images FONT.ttf OUTPUT.cpp
//
// The table is a 32-bit count, then a 32-bit byte size and offset (from the table's start) per
// image, then the images, each at a 4-byte boundary. Images 1-14 are the particle shapes, 15 the
// overlay font and 16 a soft glow; 0 and 17 are single white pixels that nothing uses.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kShapeSize = 64;
constexpr int kFontWidth = 256;
constexpr int kFontHeight = 128;
constexpr int kFirstGlyph = 32;
constexpr int kLastGlyph = 136;
constexpr double kPi = 3.14159265358979323846;

// White pixels whose alpha carries the picture, as particle textures are tinted by the colour.
struct Canvas {
    int width;
    int height;
    std::vector<uint8_t> alpha;
    Canvas(int w, int h) : width(w), height(h), alpha(static_cast<size_t>(w) * h) {}
    uint8_t& At(int x, int y) { return alpha[static_cast<size_t>(y) * width + x]; }

    std::vector<uint8_t> Rgba() const {
        std::vector<uint8_t> rgba(alpha.size() * 4, 255);
        for (size_t i = 0; i < alpha.size(); ++i) rgba[i * 4 + 3] = alpha[i];
        return rgba;
    }
};

uint8_t Alpha(double coverage) {
    return static_cast<uint8_t>(std::lround(std::clamp(coverage, 0.0, 1.0) * 255.0));
}

double Smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Deterministic value noise in 0..1 over a grid of `cell` pixels.
double Hash(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double Noise(double x, double y, int seed) {
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    const double fx = Smoothstep(0, 1, x - ix);
    const double fy = Smoothstep(0, 1, y - iy);
    const double top = Hash(ix, iy, seed) * (1 - fx) + Hash(ix + 1, iy, seed) * fx;
    const double bottom = Hash(ix, iy + 1, seed) * (1 - fx) + Hash(ix + 1, iy + 1, seed) * fx;
    return top * (1 - fy) + bottom * fy;
}

double Fractal(double x, double y, int seed) {
    double sum = 0;
    double weight = 0.5;
    for (int octave = 0; octave < 4; ++octave, weight *= 0.5, x *= 2, y *= 2)
        sum += weight * Noise(x, y, seed);
    return sum / 0.9375;
}

// A shape as coverage over (dx, dy), the offset from the image centre, 4 x 4 supersampled.
Canvas Shape(const std::function<double(double, double)>& coverage) {
    Canvas canvas(kShapeSize, kShapeSize);
    const double centre = kShapeSize / 2.0;
    for (int y = 0; y < kShapeSize; ++y)
        for (int x = 0; x < kShapeSize; ++x) {
            double sum = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    sum += coverage(x + (sx + 0.5) / 4 - centre, y + (sy + 0.5) / 4 - centre);
            canvas.At(x, y) = Alpha(sum / 16);
        }
    return canvas;
}

// A ray from the centre along `angle`, `width` pixels wide, fading out towards `length`.
double Ray(double dx, double dy, double angle, double width, double length) {
    const double along = dx * std::cos(angle) + dy * std::sin(angle);
    const double across = -dx * std::sin(angle) + dy * std::cos(angle);
    if (along < 0 || along > length) return 0;
    return (1 - Smoothstep(width * 0.5, width * 0.5 + 1, std::fabs(across))) * (1 - along / length);
}

// The fourteen shapes in particle shape order.
std::vector<Canvas> ParticleShapes() {
    std::vector<Canvas> shapes;
    // pixel
    shapes.push_back(
        Shape([](double dx, double dy) { return std::fabs(dx) < 2 && std::fabs(dy) < 2 ? 1.0 : 0.0; }));
    // disk
    shapes.push_back(Shape([](double dx, double dy) { return 1 - Smoothstep(29, 31, std::hypot(dx, dy)); }));
    // square
    shapes.push_back(
        Shape([](double dx, double dy) { return std::max(std::fabs(dx), std::fabs(dy)) < 30 ? 1.0 : 0.0; }));
    // line
    shapes.push_back(Shape([](double dx, double dy) {
        return (1 - Smoothstep(2, 3, std::fabs(dy))) * (1 - Smoothstep(24, 31, std::fabs(dx)));
    }));
    // star: five points
    shapes.push_back(Shape([](double dx, double dy) {
        const double angle = std::atan2(dy, dx) + kPi / 2;
        const double edge = 30 * (0.38 + 0.62 * std::pow(std::fabs(std::cos(2.5 * angle)), 6));
        return 1 - Smoothstep(edge - 1, edge, std::hypot(dx, dy));
    }));
    // circle: a thin outline
    shapes.push_back(
        Shape([](double dx, double dy) { return 1 - Smoothstep(1, 2, std::fabs(std::hypot(dx, dy) - 29)); }));
    // ring: a soft band
    shapes.push_back(Shape([](double dx, double dy) {
        const double d = (std::hypot(dx, dy) - 22) / 6;
        return std::exp(-d * d) * (1 - Smoothstep(30, 32, std::hypot(dx, dy)));
    }));
    // sphere: a lit ball
    shapes.push_back(Shape([](double dx, double dy) {
        const double r = std::hypot(dx, dy) / 31;
        return r < 1 ? std::sqrt(1 - r * r) : 0.0;
    }));
    // flare: a bright core with a cross of rays
    shapes.push_back(Shape([](double dx, double dy) {
        const double r = std::hypot(dx, dy);
        double rays = 0;
        for (int i = 0; i < 4; ++i) rays = std::max(rays, Ray(dx, dy, i * kPi / 2, 2, 31));
        return std::max(std::exp(-r * r / 60), rays);
    }));
    // spark: thin streaks in eight directions
    shapes.push_back(Shape([](double dx, double dy) {
        double rays = 0;
        for (int i = 0; i < 8; ++i)
            rays = std::max(rays, Ray(dx, dy, i * kPi / 4 + kPi / 8, 1.2, i % 2 ? 20 : 31));
        return rays;
    }));
    // explosion: a ragged burst
    shapes.push_back(Shape([](double dx, double dy) {
        const double angle = std::atan2(dy, dx);
        const double edge = 18 + 12 * Fractal(std::cos(angle) * 3 + 5, std::sin(angle) * 3 + 5, 11);
        const double r = std::hypot(dx, dy);
        return (1 - Smoothstep(edge - 4, edge, r)) * (0.55 + 0.45 * Fractal(dx / 6 + 20, dy / 6 + 20, 12));
    }));
    // cloud: overlapping puffs
    shapes.push_back(Shape([](double dx, double dy) {
        const double puffs[5][3] = {{-10, 4, 13}, {9, 5, 14}, {0, -7, 15}, {-17, 10, 9}, {18, 11, 9}};
        double sum = 0;
        for (const auto& p : puffs)
            sum = std::max(sum, 1 - Smoothstep(p[2] - 5, p[2], std::hypot(dx - p[0], dy - p[1])));
        return sum * (0.75 + 0.25 * Fractal(dx / 8 + 3, dy / 8 + 3, 21));
    }));
    // smoke: a soft, uneven wisp
    shapes.push_back(Shape([](double dx, double dy) {
        const double r = std::hypot(dx, dy) / 31;
        return std::max(0.0, 1 - r * r) * Fractal(dx / 10 + 7, dy / 10 + 7, 31) * 0.9;
    }));
    // snow: a six-armed flake
    shapes.push_back(Shape([](double dx, double dy) {
        double flake = 1 - Smoothstep(3, 4, std::hypot(dx, dy));
        for (int i = 0; i < 6; ++i) {
            const double angle = i * kPi / 3;
            flake = std::max(flake, Ray(dx, dy, angle, 2.5, 40) > 0 ? 1.0 : 0.0);
            // Side branches two thirds along each arm.
            const double bx = dx - 18 * std::cos(angle);
            const double by = dy - 18 * std::sin(angle);
            flake = std::max(flake, Ray(bx, by, angle + kPi / 4, 2, 9) > 0 ? 1.0 : 0.0);
            flake = std::max(flake, Ray(bx, by, angle - kPi / 4, 2, 9) > 0 ? 1.0 : 0.0);
        }
        return flake * (1 - Smoothstep(28, 31, std::hypot(dx, dy)));
    }));
    return shapes;
}

Canvas Glow() {
    return Shape([](double dx, double dy) {
        const double r = std::hypot(dx, dy);
        return std::exp(-r * r / 180) * (1 - Smoothstep(28, 32, r));
    });
}

// One glyph cell of the overlay font: left, top, width (the advance), height.
using GlyphCell = std::array<uint8_t, 4>;

// Rows of 16 character codes from code 32, each row at a fixed top and height; widths are the
// font's advances, except for a few that the overlay's layout fixes.
struct FontRow {
    int left;
    int top;
    int height;
};
constexpr FontRow kFontRows[] = {{0, 2, 13},  {0, 17, 13}, {0, 32, 13}, {1, 48, 15},
                                 {0, 65, 14}, {1, 81, 15}, {0, 97, 13}};

int FixedWidth(int code) {
    switch (code) {
        case ' ':
            return 7;
        case '!':
            return 7;
        case '0':
            return 11;
        case '@':
            return 13;
        case 'P':
            return 11;
        case '`':
            return 11;
        case 'a':
            return 9;
        case 'p':
            return 10;
        default:
            return 0;
    }
}

bool RasteriseFont(const char* fontPath, Canvas& canvas, std::vector<GlyphCell>& cells) {
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0) return false;
    if (FT_New_Face(library, fontPath, 0, &face) != 0) {
        std::cerr << "tessel-builtin-images: cannot read the font " << fontPath << "\n";
        FT_Done_FreeType(library);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, 12);
    cells.assign(kLastGlyph + 1, GlyphCell{});
    int x = 0;
    for (int code = kFirstGlyph; code <= kLastGlyph; ++code) {
        const FontRow& row = kFontRows[(code - kFirstGlyph) / 16];
        if ((code - kFirstGlyph) % 16 == 0) x = row.left;
        const bool printable = code < 127;
        int advance = 7;
        if (printable && FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
            advance = static_cast<int>((face->glyph->advance.x + 32) >> 6) + 1;
            if (FixedWidth(code)) advance = FixedWidth(code);
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            const int originX = x + (advance - static_cast<int>(bitmap.width)) / 2;
            const int baseline = row.top + 10;
            for (unsigned by = 0; by < bitmap.rows; ++by)
                for (unsigned bx = 0; bx < bitmap.width; ++bx) {
                    const int px = originX + static_cast<int>(bx);
                    const int py = baseline - face->glyph->bitmap_top + static_cast<int>(by);
                    if (px < x || px >= x + advance || py < row.top || py >= row.top + row.height) continue;
                    canvas.At(px, py) = std::max(canvas.At(px, py), bitmap.buffer[by * bitmap.pitch + bx]);
                }
        }
        if (x + advance > kFontWidth) {
            std::cerr << "tessel-builtin-images: font row " << (code - kFirstGlyph) / 16 << " is too wide\n";
            return false;
        }
        cells[code] = {static_cast<uint8_t>(x), static_cast<uint8_t>(row.top), static_cast<uint8_t>(advance),
                       static_cast<uint8_t>(row.height)};
        x += advance;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A "RAW " texture page: tag, width, height, pixel format 0 (RGBA 8888), then the rows.
std::vector<uint8_t> RawPage(int width, int height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> page = {'R', 'A', 'W', ' '};
    PutU32(page, static_cast<uint32_t>(width));
    PutU32(page, static_cast<uint32_t>(height));
    PutU32(page, 0);
    page.insert(page.end(), rgba.begin(), rgba.end());
    return page;
}

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

bool EncodePng(const Canvas& canvas, std::vector<uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const std::vector<uint8_t> rgba = canvas.Rgba();
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendToVector, nullptr);
    png_set_IHDR(png, info, canvas.width, canvas.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < canvas.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<size_t>(y) * canvas.width * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void WriteBytes(FILE* out, const char* name, const std::vector<uint8_t>& bytes) {
    std::fprintf(out, "alignas(4) extern const uint8_t %s[] = {", name);
    for (size_t i = 0; i < bytes.size(); ++i) std::fprintf(out, "%s%u,", i % 32 == 0 ? "\n" : "", bytes[i]);
    std::fprintf(out, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tessel-builtin-images FONT.ttf OUTPUT.cpp\n";
        return 2;
    }
    std::vector<std::vector<uint8_t>> images;
    const std::vector<uint8_t> whitePixel = {255, 255, 255, 255};
    images.push_back(RawPage(1, 1, whitePixel));
    for (const Canvas& shape : ParticleShapes())
        images.push_back(RawPage(kShapeSize, kShapeSize, shape.Rgba()));

    Canvas font(kFontWidth, kFontHeight);
    std::vector<GlyphCell> cells;
    if (!RasteriseFont(argv[1], font, cells)) return 1;
    images.push_back(RawPage(kFontWidth, kFontHeight, font.Rgba()));

    std::vector<uint8_t> png;
    if (!EncodePng(Glow(), png)) {
        std::cerr << "tessel-builtin-images: PNG encoding failed\n";
        return 1;
    }
    images.push_back(png);
    images.push_back(RawPage(1, 1, whitePixel));

    std::vector<uint8_t> table;
    PutU32(table, static_cast<uint32_t>(images.size()));
    uint32_t offset = static_cast<uint32_t>(4 + 8 * images.size());
    for (const auto& image : images) {
        PutU32(table, static_cast<uint32_t>(image.size()));
        PutU32(table, offset);
        offset += static_cast<uint32_t>((image.size() + 3) & ~size_t{3});
    }
    for (const auto& image : images) {
        table.insert(table.end(), image.begin(), image.end());
        table.resize((table.size() + 3) & ~size_t{3});
    }

    std::vector<uint8_t> glyphs;
    for (int code = 0; code <= kLastGlyph; ++code)
        glyphs.insert(glyphs.end(), cells[code].begin(), cells[code].end());

    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::cerr << "tessel-builtin-images: cannot write " << argv[2] << "\n";
        return 1;
    }
    std::fprintf(out, "// Generated by tessel-builtin-images from tools/builtin_images; do not edit.\n");
    std::fprintf(out, "#include \"gfx/builtin_image.h\"\n\n");
    WriteBytes(out, "g_BuiltinImageTable", table);
    std::fprintf(out, "extern const size_t g_BuiltinImageTableSize = sizeof(g_BuiltinImageTable);\n\n");
    WriteBytes(out, "g_BuiltinDebugFontGlyphs", glyphs);
    const bool ok = std::fclose(out) == 0;
    return ok ? 0 : 1;
}
