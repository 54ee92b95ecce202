// Renders shape descriptions to PNG files, so the game's art is text in the repository.
//
//     tessel-art SHAPES.txt FONT_DIR OUT_DIR
//
// SHAPES.txt holds images, each a run of frames drawn shape after shape, later shapes over
// earlier ones ('#' starts a comment):
//     image NAME WIDTH HEIGHT       a new image; its frames go to OUT_DIR/NAME_<frame>.png
//     frame                         a new, clear frame of the current image
//     like NAME FRAME               starts the frame with the pixels of an earlier image's frame
//     clip X Y W H | clip off       limits the shapes that follow in this frame
//     rect X Y W H PAINT
//     circle CX CY R PAINT
//     ring CX CY R WIDTH PAINT
//     poly PAINT X1 Y1 X2 Y2 X3 Y3 ...
//     stroke WIDTH PAINT X1 Y1 X2 Y2 ...   a polyline with round joins and caps
//     text FONT SIZE X BASELINE PAINT WORDS...   X may be "center"; FONT is a file in FONT_DIR
// PAINT is #rrggbb, #rrggbbaa or grad:X0,Y0,X1,Y1,#colour,#colour (a linear gradient).
// Shapes are sampled 4 x 4 times per pixel; the files are the same bytes on every run.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Samples per side of a pixel, so Fill tests 16 points per pixel and coverage moves in steps of
// 1/16. Doubling it would mean four times as many inside() calls.
constexpr int kSamples = 4;

// Channels run from 0 to 1. The same type holds two conventions: paints carry straight colour,
// while Frame::pixels holds colour already multiplied by alpha. Blend turns the first into the
// second and Rgba turns it back, so the two must not be mixed. The default value is a clear pixel
// in both.
struct Colour {
    double r = 0, g = 0, b = 0, a = 0;
};

// Interpolates each channel on its own, on straight colours. t is expected in 0 to 1, which
// Paint::At ensures by clamping.
Colour Mix(const Colour& p, const Colour& q, double t) {
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

// A flat colour uses only `from`; `to` and the two end points matter only when `gradient` is set.
// The end points are in image pixels, not relative to the shape being painted, so two shapes with
// the same gradient continue each other.
struct Paint {
    Colour from, to;
    bool gradient = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    Colour At(double x, double y) const {
        if (!gradient) return from;
        const double dx = x1 - x0, dy = y1 - y0;
        // This is the squared length, which lets the dot product below be divided once to give the
        // position along the axis. From (0,0) to (10,0), a point at x = 2.5 gives 25 / 100 = 0.25.
        // Points beyond either end take that end's colour, and a gradient of zero length gives
        // `from` instead of dividing by zero.
        const double length = dx * dx + dy * dy;
        const double t = length > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / length, 0.0, 1.0) : 0.0;
        return Mix(from, to, t);
    }
};

// Premultiplied colour per pixel while drawing.
struct Frame {
    int width = 0, height = 0;
    std::vector<Colour> pixels;
    // The clip box is half open: x0 and y0 are inside, x1 and y1 are not. It must stay within the
    // frame, because Fill and Text rely on it as their only bounds check before Blend writes to
    // `pixels`.
    int clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;

    // Starts with clear pixels and the whole frame as clip box, so a clip set in one frame does
    // not carry over to the next.
    Frame(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) { ClipOff(); }
    void ClipOff() {
        clip_x0 = clip_y0 = 0;
        clip_x1 = width;
        clip_y1 = height;
    }

    // Source-over blending of a straight colour onto a premultiplied pixel. x and y are not
    // checked and must lie inside the frame. Opaque white at coverage 0.5 over a clear pixel
    // stores 0.5 in all four channels; Rgba later divides colour by alpha and gets full white
    // back.
    void Blend(int x, int y, const Colour& c, double coverage) {
        const double a = c.a * coverage;
        Colour& d = pixels[static_cast<size_t>(y) * width + x];
        d.r = c.r * a + d.r * (1 - a);
        d.g = c.g * a + d.g * (1 - a);
        d.b = c.b * a + d.b * (1 - a);
        d.a = a + d.a * (1 - a);
    }

    // Fills the pixels of the box whose samples fall inside the shape.
    void Fill(double left, double top, double right, double bottom, const Paint& paint,
              const std::function<bool(double, double)>& inside) {
        // Rounding outwards keeps pixels the shape only partly touches, and the clip limits keep
        // the loops inside the frame. A box wholly outside the clip leaves an empty range, so
        // nothing is drawn.
        const int x0 = std::max(clip_x0, static_cast<int>(std::floor(left)));
        const int y0 = std::max(clip_y0, static_cast<int>(std::floor(top)));
        const int x1 = std::min(clip_x1, static_cast<int>(std::ceil(right)));
        const int y1 = std::min(clip_y1, static_cast<int>(std::ceil(bottom)));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                int hits = 0;
                // Samples sit at the centres of a 4 x 4 grid, at offsets 0.125, 0.375, 0.625 and
                // 0.875. A rectangle covering the left half of a pixel catches two of the four
                // columns, so 8 hits and a coverage of 0.5.
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx)
                        hits += inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
                // The paint is evaluated once, at the pixel centre; only the shape's edge is
                // supersampled.
                if (hits > 0) Blend(x, y, paint.At(x + 0.5, y + 0.5), hits / double(kSamples * kSamples));
            }
    }

    // Undoes the premultiplication, since PNG stores straight alpha, and returns rows from the top
    // with four bytes per pixel. A pixel with zero alpha has no colour to recover and becomes four
    // zero bytes, which also avoids the division.
    std::vector<uint8_t> Rgba() const {
        std::vector<uint8_t> out(pixels.size() * 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const Colour& p = pixels[i];
            const double a = p.a;
            const auto byte = [](double v) {
                return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
            };
            out[i * 4 + 0] = byte(a > 0 ? p.r / a : 0);
            out[i * 4 + 1] = byte(a > 0 ? p.g / a : 0);
            out[i * 4 + 2] = byte(a > 0 ? p.b / a : 0);
            out[i * 4 + 3] = byte(a);
        }
        return out;
    }
};

// Distance from a point to the nearest point of a segment. The projection t is clamped to the
// segment, so beyond an end the distance is measured to that end point; this is what makes stroke
// caps and joins round. Two equal end points act as a single point.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double length = dx * dx + dy * dy;
    const double t = length > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Even-odd test: counts the edges crossed by a ray going right from the point. For a square from
// (0,0) to (4,4), the point (2,2) crosses one edge and is inside, while (-1,2) crosses two and is
// outside. Where a polygon overlaps itself an even number of times, it has a hole.
bool InsidePolygon(const std::vector<double>& xy, double px, double py) {
    bool inside = false;
    const size_t n = xy.size() / 2;
    // j trails i by one point and starts at the last, so the closing edge is tested without
    // repeating the first point in the input.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        // The first comparison is true only when the edge spans py, so horizontal edges are
        // skipped and yj - yi cannot be zero in the division. Treating a point level with py as
        // not above it also stops a shared corner from counting twice when the outline passes
        // through it.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failure in any later png call
    // ends up in this branch, which frees the structs and closes the file.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + static_cast<size_t>(y) * width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only at fclose, so its result is part of whether the write
    // succeeded.
    return std::fclose(file) == 0;
}

// Holds the state of one run. Line is fed the input in order and draws on the last frame of the
// current image; Finish writes that image out and keeps its frames for later `like` lines. Errors
// are thrown as exceptions and end the run.
class Renderer {
public:
    Renderer(std::string font_dir, std::string out_dir)
        : font_dir_(std::move(font_dir)), out_dir_(std::move(out_dir)) {
        if (FT_Init_FreeType(&library_)) throw std::runtime_error("FreeType does not start");
    }
    ~Renderer() {
        // Faces belong to the library, so they are released before it; afterwards the handles
        // would be dangling.
        for (auto& [name, face] : faces_) FT_Done_Face(face);
        FT_Done_FreeType(library_);
    }

    // Carries out one input line. `words` must not be empty, and `rest` is the string to draw for
    // `text` with its inner spaces kept, which `words` has lost.
    void Line(const std::vector<std::string>& words, const std::string& rest) {
        const std::string& op = words[0];
        if (op == "image") {
            Need(words, 4);
            // The previous image is complete only when the next one starts, so it is written here.
            // This also puts it into images_ before the check for a repeated name below, which
            // therefore catches two images of the same name in a row.
            Finish();
            image_ = words[1];
            width_ = Int(words[2]);
            height_ = Int(words[3]);
            if (width_ <= 0 || height_ <= 0 || width_ > 4096 || height_ > 4096)
                throw std::runtime_error("an image is 1 to 4096 pixels a side");
            if (images_.count(image_)) throw std::runtime_error("image " + image_ + " is described twice");
            return;
        }
        if (image_.empty()) throw std::runtime_error("'" + op + "' before the first 'image'");
        if (op == "frame") {
            Need(words, 1);
            frames_.emplace_back(width_, height_);
            return;
        }
        if (frames_.empty()) throw std::runtime_error("'" + op + "' before the image's first 'frame'");
        Frame& f = frames_.back();
        if (op == "like") {
            Need(words, 3);
            // An earlier frame of this image, or a frame of an image finished before it.
            auto it = images_.find(words[1]);
            const std::vector<Frame>* frames = words[1] == image_    ? &frames_
                                               : it == images_.end() ? nullptr
                                                                     : &it->second;
            const int index = Int(words[2]);
            // Frames of the current image are still in frames_, whose last entry is the frame
            // being drawn and cannot be its own source. With three frames so far, indices 0 and 1
            // are allowed. An unknown name leaves no valid index, so the null pointer is never
            // followed.
            const int earlier = frames ? static_cast<int>(frames->size()) - (frames == &frames_ ? 1 : 0) : 0;
            if (index < 0 || index >= earlier)
                throw std::runtime_error("no earlier frame " + words[2] + " of image " + words[1]);
            const Frame& source = (*frames)[static_cast<size_t>(index)];
            if (source.width != f.width || source.height != f.height)
                throw std::runtime_error("image " + words[1] + " has another size");
            // Replaces all pixels, including anything already drawn in this frame, and ignores the
            // clip. The clip box of the source frame is not taken over.
            f.pixels = source.pixels;
        } else if (op == "clip") {
            if (words.size() == 2 && words[1] == "off") {
                f.ClipOff();
                return;
            }
            Need(words, 5);
            // Clamping both corners keeps the box inside the frame as Fill and Text require. A
            // clip of X = -5 and W = 20 becomes 0 to 15, not 0 to 20, because the right edge is
            // computed from the unclamped X.
            f.clip_x0 = std::clamp(Int(words[1]), 0, f.width);
            f.clip_y0 = std::clamp(Int(words[2]), 0, f.height);
            f.clip_x1 = std::clamp(Int(words[1]) + Int(words[3]), 0, f.width);
            f.clip_y1 = std::clamp(Int(words[2]) + Int(words[4]), 0, f.height);
        } else if (op == "rect") {
            Need(words, 6);
            const double x = Num(words[1]), y = Num(words[2]), w = Num(words[3]), h = Num(words[4]);
            // The half-open test gives each sample on a shared edge to just one of two adjoining
            // rectangles, so they neither overlap nor leave a gap there.
            f.Fill(x, y, x + w, y + h, ParsePaint(words[5]),
                   [=](double px, double py) { return px >= x && px < x + w && py >= y && py < y + h; });
        } else if (op == "circle" || op == "ring") {
            Need(words, op == "ring" ? 6 : 5);
            const double cx = Num(words[1]), cy = Num(words[2]), r = Num(words[3]);
            // A circle is a ring whose inner radius no distance can fall below. A ring with R 10
            // and WIDTH 3 covers distances 7 to 10, so its width grows inwards from R.
            const double inner = op == "ring" ? r - Num(words[4]) : -1;
            f.Fill(cx - r, cy - r, cx + r, cy + r, ParsePaint(words.back()), [=](double px, double py) {
                const double d = std::hypot(px - cx, py - cy);
                return d <= r && d >= inner;
            });
        } else if (op == "poly" || op == "stroke") {
            // Index of the first coordinate; the paint is the word just before it for both shapes.
            // The size is compared before the subtraction below, which would otherwise wrap around
            // on a short line.
            const size_t first = op == "stroke" ? 3 : 2;
            if (words.size() < first + 2 || (words.size() - first) % 2 != 0)
                throw std::runtime_error("'" + op + "' takes x y pairs");
            if (op == "poly" && words.size() < first + 6)
                throw std::runtime_error("a polygon has three points or more");
            std::vector<double> xy;
            for (size_t i = first; i < words.size(); ++i) xy.push_back(Num(words[i]));
            const double half = op == "stroke" ? Num(words[1]) / 2 : 0;
            // Starts as an inverted box that the first point replaces. For strokes each point is
            // widened by half the stroke width, so that round caps are not cut off by Fill's box.
            double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
            for (size_t i = 0; i < xy.size(); i += 2) {
                left = std::min(left, xy[i] - half);
                right = std::max(right, xy[i] + half);
                top = std::min(top, xy[i + 1] - half);
                bottom = std::max(bottom, xy[i + 1] + half);
            }
            const Paint paint = ParsePaint(words[first - 1]);
            if (op == "poly") {
                f.Fill(left, top, right, bottom, paint,
                       [&](double px, double py) { return InsidePolygon(xy, px, py); });
            } else {
                // All segments are tested as one shape, so a translucent stroke is blended once
                // per pixel and does not darken where segments meet. A single point has no segment
                // and is drawn as a dot.
                f.Fill(left, top, right, bottom, paint, [&](double px, double py) {
                    if (xy.size() == 2) return std::hypot(px - xy[0], py - xy[1]) <= half;
                    for (size_t i = 0; i + 3 < xy.size(); i += 2)
                        if (SegmentDistance(px, py, xy[i], xy[i + 1], xy[i + 2], xy[i + 3]) <= half)
                            return true;
                    return false;
                });
            }
        } else if (op == "text") {
            if (words.size() < 7)
                throw std::runtime_error("'text' takes FONT SIZE X BASELINE PAINT WORDS...");
            Text(f, words[1], Int(words[2]), words[3], Num(words[4]), ParsePaint(words[5]), rest);
        } else {
            throw std::runtime_error("unknown shape '" + op + "'");
        }
    }

    // Writes the current image's frames; returns the file names written so far.
    void Finish() {
        if (image_.empty()) return;
        if (frames_.empty()) throw std::runtime_error("image " + image_ + " has no frame");
        for (size_t i = 0; i < frames_.size(); ++i) {
            const std::string name = image_ + "_" + std::to_string(i) + ".png";
            if (!WritePng(out_dir_ + "/" + name, width_, height_, frames_[i].Rgba()))
                throw std::runtime_error("cannot write " + out_dir_ + "/" + name);
            written_.push_back(name);
        }
        // The frames are stored under image_ before the name is cleared. An empty image_ is what
        // marks that no image is open.
        images_[image_] = std::move(frames_);
        frames_.clear();
        image_.clear();
    }

    const std::vector<std::string>& Written() const { return written_; }

private:
    // `count` includes the operation itself, which is why the message reports one less.
    static void Need(const std::vector<std::string>& words, size_t count) {
        if (words.size() != count)
            throw std::runtime_error("'" + words[0] + "' takes " + std::to_string(count - 1) + " values");
    }
    static double Num(const std::string& word) {
        size_t used = 0;
        double v = 0;
        try {
            v = std::stod(word, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // The whole word must be used: for '12px' the parse stops after 2 of 4 characters and is
        // refused. Infinity and NaN do parse, hence the separate test.
        if (used != word.size() || !std::isfinite(v))
            throw std::runtime_error("'" + word + "' is not a number");
        return v;
    }
    // Goes through Num, so '3.0' and '1e3' count as whole numbers. The limit of a million keeps
    // the cast in range and lets the clip code add two values without overflow.
    static int Int(const std::string& word) {
        const double v = Num(word);
        if (v != std::floor(v) || std::fabs(v) > 1e6)
            throw std::runtime_error("'" + word + "' is not a whole number");
        return static_cast<int>(v);
    }
    static Colour ParseColour(const std::string& word) {
        if ((word.size() != 7 && word.size() != 9) || word[0] != '#' ||
            word.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            throw std::runtime_error("'" + word + "' is not a colour (#rrggbb or #rrggbbaa)");
        // The characters were checked above, so stoi cannot fail here. In '#80ff0040' the pair at
        // 1 is 128 / 255, about 0.5, and the pair at 7 gives an alpha of about 0.25.
        const auto channel = [&](size_t at) { return std::stoi(word.substr(at, 2), nullptr, 16) / 255.0; };
        return {channel(1), channel(3), channel(5), word.size() == 9 ? channel(7) : 1.0};
    }
    static Paint ParsePaint(const std::string& word) {
        Paint paint;
        if (word.rfind("grad:", 0) != 0) {
            paint.from = ParseColour(word);
            return paint;
        }
        std::vector<std::string> parts;
        std::stringstream in(word.substr(5));
        for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
        if (parts.size() != 6) throw std::runtime_error("a gradient is grad:X0,Y0,X1,Y1,#colour,#colour");
        paint.gradient = true;
        paint.x0 = Num(parts[0]);
        paint.y0 = Num(parts[1]);
        paint.x1 = Num(parts[2]);
        paint.y1 = Num(parts[3]);
        paint.from = ParseColour(parts[4]);
        paint.to = ParseColour(parts[5]);
        return paint;
    }

    FT_Face Face(const std::string& file, int size) {
        // Inserts a null entry on first use, which FT_New_Face then fills through the reference.
        // If loading fails the entry is removed, so the destructor does not meet a face that was
        // never opened.
        FT_Face& face = faces_[file];
        if (!face && FT_New_Face(library_, (font_dir_ + "/" + file).c_str(), 0, &face)) {
            faces_.erase(file);
            throw std::runtime_error("cannot read the font " + font_dir_ + "/" + file);
        }
        // One face is shared by all sizes of a font, so the size is set on every call; otherwise
        // text would keep the size used last. A width of 0 means the same as the height.
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)))
            throw std::runtime_error("the font " + file + " has no size " + std::to_string(size));
        return face;
    }

    void Text(Frame& f, const std::string& font, int size, const std::string& x_word, double baseline,
              const Paint& paint, const std::string& text) {
        // Draws in two passes over the same face: the first adds up the advances to centre the
        // text, the second renders. Each byte of the string is looked up as one character code.
        FT_Face face = Face(font, size);
        const auto advance_of = [&](char c) -> int {
            if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_DEFAULT))
                throw std::runtime_error(std::string("the font has no '") + c + "'");
            // FreeType gives advances in 1/64 pixel, so 448 becomes 7. The drawing loop drops the
            // fraction in the same way, which keeps the measured width equal to the distance the
            // pen travels.
            return static_cast<int>(face->glyph->advance.x >> 6);
        };
        int width = 0;
        for (char c : text) width += advance_of(c);
        // Centres on the whole frame, not on the clip box. Text wider than the frame gets a
        // negative start and loses both ends to the clip test.
        int pen = x_word == "center" ? (f.width - width) / 2 : Int(x_word);
        const int base = static_cast<int>(std::lround(baseline));
        for (char c : text) {
            if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER)) continue;
            const FT_GlyphSlot g = face->glyph;
            const FT_Bitmap& b = g->bitmap;
            for (unsigned row = 0; row < b.rows; ++row)
                for (unsigned col = 0; col < b.width; ++col) {
                    const int x = pen + g->bitmap_left + static_cast<int>(col);
                    // bitmap_top counts upwards from the baseline while y grows downwards. With
                    // the baseline at 20 and a bitmap_top of 9, the first row lands on y = 11.
                    const int y = base - g->bitmap_top + static_cast<int>(row);
                    const uint8_t cover = b.buffer[row * b.pitch + col];
                    // FreeType has already antialiased the glyph, so its 0 to 255 cover is used
                    // directly as coverage and Fill is not involved.
                    if (cover && x >= f.clip_x0 && x < f.clip_x1 && y >= f.clip_y0 && y < f.clip_y1)
                        f.Blend(x, y, paint.At(x + 0.5, y + 0.5), cover / 255.0);
                }
            pen += static_cast<int>(g->advance.x >> 6);
        }
    }

    std::string font_dir_, out_dir_;
    FT_Library library_ = nullptr;
    std::map<std::string, FT_Face> faces_;
    std::string image_;
    int width_ = 0, height_ = 0;
    std::vector<Frame> frames_;
    // Keeps the frames of every finished image in memory until the run ends, since any later image
    // may refer to them.
    std::map<std::string, std::vector<Frame>> images_;
    std::vector<std::string> written_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tessel-art SHAPES.txt FONT_DIR OUT_DIR\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "tessel-art: cannot read %s\n", argv[1]);
        return 1;
    }
    // Counts from 1 and includes blank lines. Zero means the error belongs to no input line, as
    // when FreeType fails to start.
    int line_number = 0;
    try {
        Renderer renderer(argv[2], argv[3]);
        for (std::string line; std::getline(in, line);) {
            ++line_number;
            const size_t hash = line.find('#');
            // A '#' starts a comment unless it opens a colour or sits inside a gradient.
            std::string code = line;
            if (hash != std::string::npos && (hash == 0 || line[hash - 1] == ' ') &&
                (hash + 1 >= line.size() || line[hash + 1] == ' ' || line[hash + 1] == '#'))
                code = line.substr(0, hash);
            std::istringstream words_in(code);
            std::vector<std::string> words;
            for (std::string w; words_in >> w;) words.push_back(w);
            if (words.empty()) continue;
            std::string rest;
            if (words[0] == "text" && words.size() >= 7) {
                // The words after the paint, spaces kept.
                size_t at = 0;
                // Six words come before the string: the operation, font, size, X, baseline and
                // paint. Each turn skips the spaces before a word and stops at the space after it.
                for (int i = 0; i < 6; ++i) {
                    at = code.find_first_not_of(' ', at);
                    at = code.find(' ', at);
                }
                rest = code.substr(code.find_first_not_of(' ', at));
                while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.pop_back();
            }
            renderer.Line(words, rest);
        }
        // The last image is written after the input has ended, so its errors are reported without
        // a line number.
        line_number = 0;
        renderer.Finish();
        // Written after all images, so a run that failed earlier leaves an existing stamp
        // untouched.
        std::ofstream stamp(std::string(argv[3]) + "/art.stamp");
        for (const std::string& name : renderer.Written()) stamp << name << "\n";
        if (!stamp) throw std::runtime_error("cannot write the stamp file");
    } catch (const std::exception& e) {
        if (line_number > 0)
            std::fprintf(stderr, "tessel-art: %s:%d: %s\n", argv[1], line_number, e.what());
        else
            std::fprintf(stderr, "tessel-art: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
