// Collision masks (unpacked, generated and extracted) and the per-pixel tests over them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/value_operators.h"
#include "draw/sprite.h"
#include "gfx/bitmap.h"
#include "gfx/screen_read.h"
#include "gfx/texture_table.h"

namespace {

// Rounded a little above pi, so the cosine of a 90 degree turn comes out near -2e-8 rather than at
// zero. Turned samples can therefore land a hair to either side of a pixel edge.
constexpr double kPi = 3.1415927;
// The shape tests count an instance as turned from this angle on.
constexpr double kShapeAngleEpsilon = 1e-4;
// Selects the byte PixelWord puts on top, the alpha. Masked words are compared as whole numbers,
// which is why tolerances arrive already shifted: alpha above 128 means above 0x80000000.
constexpr uint32_t kAlphaMask = 0xFF000000u;

// Every accepted column of a sprite that needs no lookup reads this byte.
const uint8_t kSolid = 1;

// Room coordinates to whole pixels without overflow; far edges stay far.
int64_t ToI64(double v) {
    // Converting a double beyond the int64 range is undefined, so the value is limited first. 2^62
    // has an exact double representation, so the limit itself does not round.
    constexpr double kLimit = 4611686018427387904.0;  // 2^62
    return static_cast<int64_t>(std::clamp(v, -kLimit, kLimit));
}

// The pair tests and ShapeGate call this before any coordinate is computed, because an infinite or
// NaN position, scale or angle would spread through the inverse transform into the bounds and
// offsets.
bool Finite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Built byte by byte, so the result depends on neither the alignment of `p` nor the byte order of
// the machine: p[3] always lands in bits 24 to 31.
uint32_t PixelWord(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The rectangle of a bitmap's pixels whose alpha is above `tolerance` (shifted); false for none.
bool VisibleRect(const CBitmap32* bitmap, uint32_t tolerance, int rect[4]) {
    if (!bitmap || !bitmap->IsValid()) return false;
    const uint8_t* pixels = bitmap->GetData(nullptr);
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    // The rectangle starts inverted, so the first visible pixel sets all four edges. If none is
    // found rect[2] stays -1, which the return value tests. Both edges are inclusive, and callers
    // read `rect` only after true.
    rect[0] = rect[1] = INT32_MAX;
    rect[2] = rect[3] = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // At or below the tolerance counts as invisible: with 0x80000000 a pixel of alpha 128
            // is skipped and one of 129 (0x81000000) is kept.
            if ((PixelWord(pixels + (static_cast<size_t>(y) * w + x) * 4) & kAlphaMask) <= tolerance)
                continue;
            rect[0] = std::min(rect[0], x);
            rect[1] = std::min(rect[1], y);
            rect[2] = std::max(rect[2], x);
            rect[3] = std::max(rect[3], y);
        }
    return rect[2] >= 0;
}

// What one sprite of a pair reads: a mask (or kSolid with stride 0 when every accepted pixel
// counts), its frame size and origin, and where it stands.
struct Side {
    const CSprite* sprite;
    // Points into the sprite's m_masks or at kSolid. It is borrowed, so the masks must not be
    // freed or rebuilt while a Side is in use.
    const uint8_t* mask;
    // Bytes from one mask row to the next; 0 makes all rows of a side without lookup read the same
    // byte.
    int64_t stride;
    int32_t width, height;
    double ox, oy;
    // c and s are the cosine and sine of the negated angle; the inverses are 1 / scale, so a
    // negative scale mirrors about the origin.
    double x, y, c, s, inverseX, inverseY;  // the inverse transform
    // Whether offsets must be computed from frame coordinates. When false, each accepted point
    // uses offset 0 and so reads kSolid.
    bool lookup;
};

// The mask of a frame, or null when a ready list has nothing to read there.
const uint8_t* FrameMask(const CSprite* sprite, int32_t frame) {
    // The frame is wrapped by the number of masks, not of frames, so a list with one shared mask
    // answers index 0 for any frame, while with four masks frame -1 reads mask 3.
    const auto count = static_cast<int32_t>(sprite->m_masks.size());
    if (count <= 0) return nullptr;
    const std::vector<uint8_t>& mask = sprite->m_masks[static_cast<size_t>(CSprite::WrapFrame(frame, count))];
    // Demanding exactly width x height bytes refuses a mask made for another sprite size, which
    // would otherwise be read with the wrong row length or past its end. The sign tests come
    // before the size comparison because a negative dimension turns into a huge unsigned value
    // here.
    const uint64_t size = static_cast<uint64_t>(sprite->m_width) * static_cast<uint64_t>(sprite->m_height);
    if (sprite->m_width <= 0 || sprite->m_height <= 0 || mask.size() != size) return nullptr;
    return mask.data();
}

// False when the sprite can never count a hit (a ready list without a usable mask).
bool MakeSide(const CSprite* sprite, int32_t frame, bool use_masks, float x, float y, float xs, float ys,
              float angle, Side* side) {
    // Both pair tests have refused zero scales before they come here, so the divisions below are
    // finite. LoadMasks must have run too, since m_masksReady decides between a real mask and
    // kSolid.
    side->sprite = sprite;
    side->width = sprite->m_width;
    side->height = sprite->m_height;
    side->ox = sprite->m_xOrigin;
    side->oy = sprite->m_yOrigin;
    side->x = x;
    side->y = y;
    // The negation makes positive angles turn counter-clockwise in a room whose y grows downwards.
    // At 90 degrees c is about 0 and s about -1, so a point 10 above the position (dy = -10) maps
    // to u = ox + 10: the frame's right side points up.
    const double a = -static_cast<double>(angle) * kPi / 180.0;
    side->c = angle == 0 ? 1.0 : std::cos(a);
    side->s = angle == 0 ? 0.0 : std::sin(a);
    side->inverseX = 1.0 / xs;
    side->inverseY = 1.0 / ys;
    // A sprite whose masks are not ready is treated as solid wherever the caller's range accepts
    // it. A ready list without a usable mask is the opposite case: FrameMask gives null and the
    // pair cannot hit.
    side->lookup = use_masks && sprite->m_masksReady;
    side->mask = &kSolid;
    side->stride = 0;
    if (!side->lookup) return true;
    side->mask = FrameMask(sprite, frame);
    side->stride = sprite->m_width;
    return side->mask != nullptr;
}

// Every room point a sprite can accept lies within this distance of its position (its frame and
// box about the origin, scaled, in any direction).
double Reach(const CSprite* s, float xs, float ys) {
    // Takes the farthest corner on each axis, scales it and uses the diagonal, which no rotation
    // can exceed. A 32 x 32 frame with origin (16, 16) and box 0..31 at scale 2 gives dx = dy =
    // 32, so about 45.3 plus 2. The 2 is slack and exceeds the one-pixel shift CollideMasks gives
    // mirrored sprites.
    const double l = std::min(0.0, static_cast<double>(s->m_bboxLeft)) - s->m_xOrigin;
    const double r = std::max(static_cast<double>(s->m_width), s->m_bboxRight + 1.0) - s->m_xOrigin;
    const double t = std::min(0.0, static_cast<double>(s->m_bboxTop)) - s->m_yOrigin;
    const double b = std::max(static_cast<double>(s->m_height), s->m_bboxBottom + 1.0) - s->m_yOrigin;
    const double dx = std::max(std::fabs(l), std::fabs(r)) * std::fabs(xs);
    const double dy = std::max(std::fabs(t), std::fabs(b)) * std::fabs(ys);
    return std::sqrt(dx * dx + dy * dy) + 2;
}

// Limits a walk to where the sprite at (x, y) can accept points (columns only when it accepts
// any row).
void ClipToReach(const CSprite* s, float x, float y, float xs, float ys, bool rows, int64_t* left,
                 int64_t* top, int64_t* right, int64_t* bottom) {
    // Collision boxes come from the caller and may be far larger than the sprite; narrowing the
    // walk here keeps the scan and its tables near the sprite's real extent. Edges only move
    // inwards, so the calls for the two sprites of a pair can follow each other in either order.
    const double reach = Reach(s, xs, ys);
    *left = std::max(*left, ToI64(std::floor(x - reach)));
    *right = std::min(*right, ToI64(std::ceil(x + reach)));
    if (!rows) return;
    *top = std::max(*top, ToI64(std::floor(y - reach)));
    *bottom = std::min(*bottom, ToI64(std::ceil(y + reach)));
}

// Column (row) tables: per room column the mask offset, or -1 when the sprite rejects it.
std::vector<int64_t>& Scratch(int which) {
    // The tables keep their capacity between calls, which spares an allocation per test. They are
    // shared by CollideMasks and CollideMasksExact, so neither may run inside the other or on a
    // second thread. Tables 0 and 1 hold columns and rows of the first sprite, 2 and 3 those of
    // the second.
    static std::vector<int64_t> tables[4];
    return tables[which];
}

// The pair's first solid pixel over whole-pixel tables of both sprites.
bool ScanTables(const Side& a, const Side& b, const std::vector<int64_t>& col_a,
                const std::vector<int64_t>& row_a, const std::vector<int64_t>& col_b,
                const std::vector<int64_t>& row_b) {
    // Both column tables must have the same length, and so must both row tables, since one index
    // walks the pair.
    const size_t cols = col_a.size();
    for (size_t j = 0; j < row_a.size(); ++j) {
        // A row that either sprite rejects is skipped before its -1 could be added to a mask
        // pointer.
        if (row_a[j] < 0 || row_b[j] < 0) continue;
        const uint8_t* ma = a.mask + row_a[j];
        const uint8_t* mb = b.mask + row_b[j];
        for (size_t i = 0; i < cols; ++i) {
            const int64_t ua = col_a[i], ub = col_b[i];
            // OR keeps the sign bit if either offset is -1, so one comparison checks both before
            // any byte is read. The bitwise AND of the mask bytes works because masks hold only 0
            // or 1.
            if ((ua | ub) >= 0 && (ma[ua] & mb[ub])) return true;
        }
    }
    return false;
}

// Offset of the whole pixel t on an axis of `size` with `stride`, or -1.
inline int64_t Offset(int64_t t, int32_t size, int64_t stride) {
    // Columns pass a stride of 1 and rows the mask width, so a row and a column offset add up to
    // the byte's index: row 3 of a 16 wide mask gives 48, column 5 adds 5. Without lookup both
    // strides are 0 and the sum is 0.
    return t >= 0 && t < size ? t * stride : -1;
}

}  // namespace

// ---- masks ----

void CSprite::LoadMasks() const {
    // Runs on first use from const tests, hence the mutable members. With nothing to unpack the
    // masks stay not ready, which the pair and shape tests take as solid and MaskAt, for a precise
    // sprite, as empty.
    if (m_masksReady || m_packedMaskCount == 0 || !m_packedMasks) return;
    m_separateMasks = m_packedMaskCount == m_frameCount;
    m_masks.clear();
    // A negative count or an empty size builds nothing, yet the list is still marked ready below.
    // FrameMask then answers null, so such a sprite never counts a hit.
    if (m_packedMaskCount > 0 && m_width > 0 && m_height > 0) {
        // Rows are padded to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes per row, and
        // mask m starts m * h * 2 bytes into the block.
        const size_t w = static_cast<size_t>(m_width), h = static_cast<size_t>(m_height), row = (w + 7) / 8;
        m_masks.assign(static_cast<size_t>(m_packedMaskCount), std::vector<uint8_t>(w * h, 0));
        for (size_t m = 0; m < m_masks.size(); ++m) {
            const uint8_t* packed = m_packedMasks + m * h * row;
            uint8_t* mask = m_masks[m].data();
            // Bit 7 of a byte is its leftmost pixel: x = 9 reads byte 1 and shifts it by 7 - 1 =
            // 6. The AND reduces the result to the 0 or 1 that ScanTables relies on.
            for (size_t y = 0; y < h; ++y)
                for (size_t x = 0; x < w; ++x) mask[y * w + x] = (packed[y * row + x / 8] >> (7 - x % 8)) & 1;
        }
    }
    m_masksReady = true;
}

// Packed masks are unpacked again by the next LoadMasks. Masks from GenerateMasks or
// SetCollisionMask are lost until one of those runs again.
void CSprite::FreeMasks() const {
    if (!m_masksReady) return;
    m_masks.clear();
    // Clearing alone keeps the list's own storage; this asks the library to give it back.
    m_masks.shrink_to_fit();
    m_masksReady = false;
}

// The old masks go first, so each early return below leaves the sprite without ready masks instead
// of with ones that no longer match its frames.
void CSprite::GenerateMasks() {
    FreeMasks();
    if (!m_preciseMasks || !m_transparent || m_type != kSpriteBitmap || m_frameCount < 1) return;
    if (!m_frames.empty() && !m_framesOwned) return;  // a game-data sprite keeps its packed masks
    m_masks.assign(static_cast<size_t>(m_frameCount), {});
    // A frame without a bitmap passes null and gets an all-zero mask of full size, so that frame
    // is never hit but stays readable. Kind 0 with tolerance 0 marks any pixel that is not fully
    // transparent.
    for (size_t i = 0; i < m_masks.size(); ++i)
        ComputeMask(nullptr, &m_masks[i], i < m_bitmaps.size() ? m_bitmaps[i].get() : nullptr, 0, 0);
    m_masksReady = true;
}

// Each frame is rebuilt at its untrimmed size: the trimmed rectangle is read from its page and
// pasted at its offset into a transparent bitmap. After false, m_bitmaps may hold just the frames
// before the one that failed.
bool CSprite::ExtractBitmaps() {
    if (m_type != kSpriteBitmap) return false;
    m_bitmaps.clear();
    for (const TPageEntry* e : m_frames) {
        if (!e) return false;
        uint8_t* pixels = nullptr;
        if (e->w > 0 && e->h > 0) {
            // The returned block is owned here and released once its rows are copied.
            pixels = ReadTexturePixels(Texture_GetGLTexture(e->tp), e->x, e->y, e->w, e->h);
            if (!pixels) return false;
        }
        // A page may hold the frame smaller than its target.
        const int d = e->w > 0 ? std::max(1, e->cropWidth / e->w) : 1;
        auto bitmap = std::make_unique<CBitmap32>(CBitmap32::CreateFilled(e->ow / d, e->oh / d, 0));
        int bytes = 0;
        uint8_t* out = bitmap->GetData(&bytes);
        if (out) std::memset(out, 0, static_cast<size_t>(bytes));
        if (pixels && out) {
            const int bw = bitmap->GetWidth(), bh = bitmap->GetHeight();
            // The copy is clipped to the bitmap. With dx = -3 it starts at bitmap column 0 and
            // source column 3. The x0 < x1 test in the loop matters because a negative width would
            // become a huge byte count.
            const int dx = e->xoffset / d, dy = e->yoffset / d;
            const int x0 = std::max(0, dx), x1 = std::min(bw, dx + e->w);
            for (int row = std::max(0, dy); row < std::min(bh, dy + e->h) && x0 < x1; ++row)
                std::memcpy(out + (static_cast<size_t>(row) * bw + x0) * 4,
                            pixels + (static_cast<size_t>(row - dy) * e->w + (x0 - dx)) * 4,
                            static_cast<size_t>(x1 - x0) * 4);
        }
        MemoryManager::Free(pixels);
        m_bitmaps.push_back(std::move(bitmap));
    }
    return true;
}

void CSprite::ComputeMask(const std::vector<uint8_t>* union_mask, std::vector<uint8_t>* out,
                          const CBitmap32* bitmap, int32_t kind, uint32_t tolerance) const {
    // Negative sizes count as 0, which gives an empty mask instead of a huge allocation.
    const int64_t w = std::max(m_width, 0), h = std::max(m_height, 0);
    out->assign(static_cast<size_t>(w * h), 0);
    if (kind == 0) {
        if (bitmap && bitmap->IsValid()) {
            const uint8_t* pixels = bitmap->GetData(nullptr);
            const int64_t bw = bitmap->GetWidth();
            // Only the area shared by sprite and bitmap is read. Where the bitmap is smaller, the
            // remaining mask bytes keep their 0.
            const int64_t cols = std::min<int64_t>(w, bw), rows = std::min<int64_t>(h, bitmap->GetHeight());
            for (int64_t y = 0; y < rows; ++y)
                for (int64_t x = 0; x < cols; ++x)
                    (*out)[static_cast<size_t>(y * w + x)] =
                        (PixelWord(pixels + (y * bw + x) * 4) & kAlphaMask) > tolerance;
        }
    } else {
        const double l = m_bboxLeft, t = m_bboxTop, r = m_bboxRight, b = m_bboxBottom;
        // The start is truncated, the end floored, and both are limited to the frame, so a box
        // reaching outside it cannot write past the mask. An inverted box makes the loops empty.
        const int64_t x0 = std::max<int64_t>(0, ToI64(std::trunc(l))),
                      y0 = std::max<int64_t>(0, ToI64(std::trunc(t)));
        const int64_t x1 = std::min<int64_t>(w - 1, ToI64(std::floor(r))),
                      y1 = std::min<int64_t>(h - 1, ToI64(std::floor(b)));
        // The half added to each radius makes the shape span whole pixels. A box of 0..9 gives
        // centre 4.5 and radius 5, so in the ellipse pixel (0, 4) is set (0.81 + 0.01 < 1) and the
        // corner (0, 0) is not (0.81 + 0.81).
        const double cx = (l + r) / 2, rx = cx - l + 0.5, cy = (t + b) / 2, ry = cy - t + 0.5;
        // The ellipse and the diamond divide by the radii, so a box inverted by a pixel or more
        // sets nothing. The plain box does not divide and needs no such check.
        if (kind == 1 || (rx > 0 && ry > 0)) {
            for (int64_t y = y0; y <= y1; ++y)
                for (int64_t x = x0; x <= x1; ++x) {
                    bool set = true;
                    if (kind == 2) {
                        const double ex = (x - cx) / rx, ey = (y - cy) / ry;
                        set = ex * ex + ey * ey < 1;
                    } else if (kind == 3) {
                        set = std::fabs(x - cx) / rx + std::fabs(y - cy) / ry < 1;
                    } else if (kind != 1) {
                        // Unknown kinds leave the mask empty.
                        set = false;
                    }
                    (*out)[static_cast<size_t>(y * w + x)] = set;
                }
        }
    }
    // A union mask of another size is ignored, since its bytes would not line up with this mask's
    // rows.
    if (union_mask && union_mask->size() == out->size())
        for (size_t i = 0; i < out->size(); ++i) (*out)[i] |= (*union_mask)[i];
}

// Works in a fixed order: old masks dropped, box settled, own page entries trimmed, masks built.
// Sprites other than bitmap sprites are left untouched.
void CSprite::SetCollisionMask(bool separate, int32_t bbox_mode, const float box[4], int32_t kind,
                               uint32_t tolerance) {
    if (m_type != kSpriteBitmap) return;
    FreeMasks();
    // A game-data sprite: its packed masks come back on the next test and its box stays.
    if (!m_frames.empty() && !m_framesOwned) return;
    const int32_t w = std::max(m_width, 1), h = std::max(m_height, 1);
    // The masks are still empty here, but the list already has one entry per frame, and its length
    // drives the loops below.
    m_masks.assign(static_cast<size_t>(std::max(m_frameCount, 0)), {});
    m_separateMasks = separate;
    m_bboxMode = bbox_mode;
    const auto bitmap_of = [this](size_t i) { return i < m_bitmaps.size() ? m_bitmaps[i].get() : nullptr; };
    if (bbox_mode == kBBoxFullImage) {
        m_bboxLeft = m_bboxTop = 0;
        m_bboxRight = static_cast<float>(w - 1);
        m_bboxBottom = static_cast<float>(h - 1);
    } else if (bbox_mode == kBBoxManual) {
        // Keeps a manual box on the frame: for a width of 32 a right edge of 40 becomes 31, the
        // last inclusive column.
        const auto clamp = [](float v, int32_t size) {
            return std::clamp(v, 0.0f, static_cast<float>(size - 1));
        };
        m_bboxLeft = clamp(box[0], w);
        m_bboxTop = clamp(box[1], h);
        m_bboxRight = clamp(box[2], w);
        m_bboxBottom = clamp(box[3], h);
    } else {
        // The box becomes the union of the visible rectangles of all frames. It starts inverted,
        // so frames without visible pixels do not stretch it.
        float l = 3.4028235e38f, t = 3.4028235e38f, r = -3.4028235e38f, b = -3.4028235e38f;
        for (size_t i = 0; i < m_masks.size(); ++i) {
            int v[4];
            if (!VisibleRect(bitmap_of(i), tolerance, v)) continue;
            l = std::min(l, static_cast<float>(v[0]));
            t = std::min(t, static_cast<float>(v[1]));
            r = std::max(r, static_cast<float>(v[2]));
            b = std::max(b, static_cast<float>(v[3]));
        }
        // Still inverted means nothing was visible in any frame. The inclusive box then covers the
        // single pixel (0, 0).
        if (l > r) l = t = r = b = 0;
        m_bboxLeft = l;
        m_bboxTop = t;
        m_bboxRight = r;
        m_bboxBottom = b;
        // Own frames are trimmed to their visible pixels.
        for (size_t i = 0; m_framesOwned && i < m_frames.size(); ++i) {
            TPageEntry* e = m_frames[i];
            if (!e) continue;
            int v[4];
            // Trimming uses tolerance 0, not the caller's. These entries also decide what is
            // drawn, so faint pixels that do not collide must stay inside them.
            if (!VisibleRect(bitmap_of(i), 0, v)) {
                // A blank frame keeps a crop of one pixel, not zero.
                e->xoffset = e->yoffset = 0;
                e->cropWidth = e->cropHeight = 1;
                continue;
            }
            // The frame's place on its page equals its offset in the bitmap, since a run-time
            // texture holds the whole bitmap. The sizes add 1 because the rectangle is inclusive:
            // 4..11 is 8 pixels.
            e->xoffset = e->x = static_cast<int16_t>(v[0]);
            e->yoffset = e->y = static_cast<int16_t>(v[1]);
            e->cropWidth = e->w = static_cast<int16_t>(v[2] - v[0] + 1);
            e->cropHeight = e->h = static_cast<int16_t>(v[3] - v[1] + 1);
        }
    }
    // This has to follow the box code above, because mask kinds 1 to 3 are drawn from the m_bbox
    // fields.
    for (size_t i = 0; i < m_masks.size(); ++i)
        ComputeMask(separate || i == 0 ? nullptr : &m_masks[0], &m_masks[i], bitmap_of(i), kind, tolerance);
    m_masksReady = true;
}

bool CSprite::MaskByte(int32_t frame, int64_t u, int64_t v) const {
    // The range test comes before the index is formed; a u of -1 would otherwise read the end of
    // the previous row.
    if (u < 0 || v < 0 || u >= m_width || v >= m_height) return false;
    const uint8_t* mask = FrameMask(this, frame);
    return mask && mask[v * m_width + u] != 0;
}

bool CSprite::MaskAt(int32_t frame, int32_t px, int32_t py) const {
    // Without precise masks the whole collision box is solid.
    if (!m_preciseMasks)
        return static_cast<float>(px) >= m_bboxLeft && static_cast<float>(px) <= m_bboxRight &&
               static_cast<float>(py) >= m_bboxTop && static_cast<float>(py) <= m_bboxBottom;
    // A precise sprite with no masks at all answers false here, while ShapeGate answers 1 for the
    // same sprite.
    LoadMasks();
    return m_masksReady && MaskByte(frame, px, py);
}

// ---- sprite against sprite ----

bool CSprite::CollideMasks(int32_t frame, const float box[4], const CSprite* other, int32_t other_frame,
                           const float other_box[4], float x, float y, float xs, float ys, float angle,
                           float other_x, float other_y, float other_xs, float other_ys,
                           float other_angle) const {
    if (!other || m_frameCount <= 0 || other->m_frameCount <= 0) return false;
    // A zero scale has no inverse; such a sprite covers no pixels and cannot hit.
    if (xs == 0 || ys == 0 || other_xs == 0 || other_ys == 0) return false;
    if (!Finite({x, y, xs, ys, angle, other_x, other_y, other_xs, other_ys, other_angle})) return false;
    const ProfilerSection section(kProfilerPreciseCollision);
    // Both mask lists must be unpacked before MakeSide, which reads m_masksReady to choose between
    // lookup and solid.
    LoadMasks();
    other->LoadMasks();
    // The walk covers the overlap of both boxes, truncated and inclusive: 10.7..20.3 against
    // 15.2..30 gives columns 15 to 20.
    int64_t left = ToI64(std::trunc(std::max(box[0], other_box[0])));
    int64_t right = ToI64(std::trunc(std::min(box[2], other_box[2])));
    int64_t top = ToI64(std::trunc(std::max(box[1], other_box[1])));
    int64_t bottom = ToI64(std::trunc(std::min(box[3], other_box[3])));
    ClipToReach(this, x, y, xs, ys, true, &left, &top, &right, &bottom);
    ClipToReach(other, other_x, other_y, other_xs, other_ys, true, &left, &top, &right, &bottom);
    // Must come before the table sizes are computed, as an inverted range would turn into a huge
    // unsigned count.
    if (left > right || top > bottom) return false;
    const double eps = Math_GetEpsilon();
    // Negative scales read one pixel further on, so a mirrored frame covers the same columns.
    Side a, b;
    // At scale -1, x = 100 and origin 0, the shifted position is 99: column 99 reads u = 0 and
    // column 68 reads u = 31, so a 32 wide frame covers 68..99.
    if (!MakeSide(this, frame, true, x - (xs < 0), y - (ys < 0), xs, ys, angle, &a) ||
        !MakeSide(other, other_frame, true, other_x - (other_xs < 0), other_y - (other_ys < 0), other_xs,
                  other_ys, other_angle, &b))
        return false;
    // Once either sprite is turned, u and v depend on both room axes. Separate column and row
    // tables no longer work, and both sprites go through the full transform at each pixel.
    const bool rotated = std::fabs(angle) > eps || std::fabs(other_angle) > eps;
    if (rotated) {
        const auto at = [](const Side& s, double px, double py, int64_t* offset) {
            const double dx = px - s.x, dy = py - s.y;
            // Undoes the placement in reverse: subtract the position, rotate back, divide by the
            // scale, add the origin. The range test is written negated so that a NaN is refused as
            // well.
            const double u = s.ox + (s.c * dx + s.s * dy) * s.inverseX;
            const double v = s.oy + (s.c * dy - s.s * dx) * s.inverseY;
            if (!(u >= 0 && v >= 0 && u < s.width && v < s.height)) return false;
            *offset = static_cast<int64_t>(v) * s.stride + (s.lookup ? static_cast<int64_t>(u) : 0);
            return true;
        };
        for (int64_t py = top; py <= bottom; ++py)
            for (int64_t px = left; px <= right; ++px) {
                int64_t oa, ob;
                if (at(a, static_cast<double>(px), static_cast<double>(py), &oa) &&
                    at(b, static_cast<double>(px), static_cast<double>(py), &ob) && (a.mask[oa] & b.mask[ob]))
                    return true;
            }
        return false;
    }
    // Scales within the epsilon of 1 take the whole-number path, which rounds the position once
    // and then moves one mask column per room column.
    const auto unit = [eps](float s) { return s >= 1 - eps && s <= 1 + eps; };
    const bool whole = unit(xs) && unit(ys) && unit(other_xs) && unit(other_ys);
    const size_t cols = static_cast<size_t>(right - left + 1), rows = static_cast<size_t>(bottom - top + 1);
    std::vector<int64_t>* tables[4] = {&Scratch(0), &Scratch(1), &Scratch(2), &Scratch(3)};
    const Side* sides[2] = {&a, &b};
    const float positions[2][2] = {{x, y}, {other_x, other_y}};
    for (int k = 0; k < 2; ++k) {
        const Side& s = *sides[k];
        std::vector<int64_t>& col = *tables[k * 2];
        std::vector<int64_t>& row = *tables[k * 2 + 1];
        // The tables still hold values from an earlier test; the loops below overwrite all
        // entries.
        col.resize(cols);
        row.resize(rows);
        const int64_t step = s.lookup ? 1 : 0;
        if (whole) {
            // Halves round to the even neighbour in the default rounding mode, so 2.5 gives 2 and
            // 3.5 gives 4. With x rounded to 8 and origin 4, room column 10 reads mask column 10 -
            // 8 + 4 = 6.
            const auto rx = static_cast<int64_t>(std::nearbyint(positions[k][0]));
            const auto ry = static_cast<int64_t>(std::nearbyint(positions[k][1]));
            const auto ox = static_cast<int64_t>(s.ox), oy = static_cast<int64_t>(s.oy);
            for (size_t i = 0; i < cols; ++i)
                col[i] = Offset(left + static_cast<int64_t>(i) - rx + ox, s.width, step);
            for (size_t j = 0; j < rows; ++j)
                row[j] = Offset(top + static_cast<int64_t>(j) - ry + oy, s.height, s.stride);
        } else {
            const auto map = [](double o, double t, double p, double inv) {
                // At scale 2, position 8 and origin 4, room column 11 gives 4 + 1.5 and reads mask
                // column 5. The upper limit keeps the cast within int64; values outside become -1,
                // which Offset passes on as rejected.
                const double u = std::trunc(o + (t - p) * inv);
                return u >= 0 && u < 4.0e18 ? static_cast<int64_t>(u) : int64_t{-1};
            };
            for (size_t i = 0; i < cols; ++i)
                col[i] =
                    Offset(map(s.ox, static_cast<double>(left + static_cast<int64_t>(i)), s.x, s.inverseX),
                           s.width, step);
            for (size_t j = 0; j < rows; ++j)
                row[j] =
                    Offset(map(s.oy, static_cast<double>(top + static_cast<int64_t>(j)), s.y, s.inverseY),
                           s.height, s.stride);
        }
    }
    return ScanTables(a, b, *tables[0], *tables[1], *tables[2], *tables[3]);
}

bool CSprite::CollideMasksExact(int32_t frame, const float box[4], const CSprite* other, int32_t other_frame,
                                const float other_box[4], float x, float y, float xs, float ys, float angle,
                                float other_x, float other_y, float other_xs, float other_ys,
                                float other_angle) const {
    if (!other || xs == 0 || ys == 0 || other_xs == 0 || other_ys == 0) return false;
    if (!Finite({x, y, xs, ys, angle, other_x, other_y, other_xs, other_ys, other_angle})) return false;
    const ProfilerSection section(kProfilerPreciseCollision);
    LoadMasks();
    other->LoadMasks();
    // Pixel centres from the floor of the left edge while below the ceiling of the right edge.
    int64_t left = ToI64(std::floor(std::max(box[0], other_box[0])));
    // Right and bottom are exclusive here: an overlap of 10.3..20.2 walks pixels 10 to 20, with
    // `right` at 21.
    int64_t right = ToI64(std::ceil(std::min(box[2], other_box[2])));
    int64_t top = ToI64(std::floor(std::max(box[1], other_box[1])));
    int64_t bottom = ToI64(std::ceil(std::min(box[3], other_box[3])));
    const double eps = Math_GetEpsilon();
    // Angles within the epsilon count as unturned and are handed to MakeSide as 0, so the table
    // path sees an exact cosine of 1 and sine of 0.
    const bool turned[2] = {std::fabs(angle) > eps, std::fabs(other_angle) > eps};
    // An unturned sprite without precise masks is tested by column only, so its reach must not cut
    // rows; the boxes limit those.
    ClipToReach(this, x, y, xs, ys, turned[0] || m_preciseMasks, &left, &top, &right, &bottom);
    ClipToReach(other, other_x, other_y, other_xs, other_ys, turned[1] || other->m_preciseMasks, &left, &top,
                &right, &bottom);
    if (left >= right || top >= bottom) return false;
    Side sides[2];
    if (!MakeSide(this, frame, m_preciseMasks, x, y, xs, ys, turned[0] ? angle : 0, &sides[0]) ||
        !MakeSide(other, other_frame, other->m_preciseMasks, other_x, other_y, other_xs, other_ys,
                  turned[1] ? other_angle : 0, &sides[1]))
        return false;
    // Each sprite's accepted range in frame coordinates: its box, inside the frame when precise.
    double range[2][4];
    // Adding 1 turns the inclusive box into a half-open range: a right edge of 31 accepts u below
    // 32, the whole of the last pixel.
    for (int k = 0; k < 2; ++k) {
        const CSprite* s = sides[k].sprite;
        double* r = range[k];
        r[0] = s->m_bboxLeft;
        r[1] = s->m_bboxTop;
        r[2] = s->m_bboxRight + 1.0;
        r[3] = s->m_bboxBottom + 1.0;
        if (s->m_preciseMasks) {
            r[0] = std::clamp(r[0], 0.0, static_cast<double>(s->m_width));
            r[2] = std::clamp(r[2], 0.0, static_cast<double>(s->m_width));
            r[1] = std::clamp(r[1], 0.0, static_cast<double>(s->m_height));
            r[3] = std::clamp(r[3], 0.0, static_cast<double>(s->m_height));
        }
    }
    const auto offset_of = [](const Side& s, const double* r, bool horizontal_only, double u, double v,
                              int64_t* offset) {
        if (!(u >= r[0] && u < r[2])) return false;
        if (!horizontal_only && !(v >= r[1] && v < r[3])) return false;
        if (!s.lookup) {
            *offset = 0;
            return true;
        }
        if (!(u >= 0 && v >= 0 && u < s.width && v < s.height)) return false;
        *offset = static_cast<int64_t>(v) * s.stride + static_cast<int64_t>(u);
        return true;
    };
    if (turned[0] || turned[1]) {
        for (int64_t py = top; py < bottom; ++py)
            for (int64_t px = left; px < right; ++px) {
                const double sx = static_cast<double>(px) + 0.5, sy = static_cast<double>(py) + 0.5;
                int64_t off[2];
                bool ok = true;
                // Stops at the first sprite that rejects the point, so both offsets are set
                // whenever `ok` is still true.
                for (int k = 0; k < 2 && ok; ++k) {
                    const Side& s = sides[k];
                    const double dx = sx - s.x, dy = sy - s.y;
                    const double u = s.ox + (s.c * dx + s.s * dy) * s.inverseX;
                    const double v = s.oy + (s.c * dy - s.s * dx) * s.inverseY;
                    ok = offset_of(s, range[k], !turned[k] && !s.sprite->m_preciseMasks, u, v, &off[k]);
                }
                if (ok && (sides[0].mask[off[0]] & sides[1].mask[off[1]])) return true;
            }
        return false;
    }
    // Unturned: columns and rows map independently.
    const size_t cols = static_cast<size_t>(right - left), rows = static_cast<size_t>(bottom - top);
    std::vector<int64_t>* tables[4] = {&Scratch(0), &Scratch(1), &Scratch(2), &Scratch(3)};
    for (int k = 0; k < 2; ++k) {
        const Side& s = sides[k];
        const bool horizontal_only = !s.sprite->m_preciseMasks;
        std::vector<int64_t>& col = *tables[k * 2];
        std::vector<int64_t>& row = *tables[k * 2 + 1];
        col.resize(cols);
        row.resize(rows);
        const double* r = range[k];
        for (size_t i = 0; i < cols; ++i) {
            // Samples the pixel centre: at scale 2, position 10 and origin 0, room column 13 gives
            // (13.5 - 10) / 2 = 1.75 and reads mask column 1.
            const double u =
                s.ox + (static_cast<double>(left + static_cast<int64_t>(i)) + 0.5 - s.x) * s.inverseX;
            bool ok = u >= r[0] && u < r[2];
            if (ok && s.lookup) ok = u >= 0 && u < s.width;
            col[i] = ok ? (s.lookup ? static_cast<int64_t>(u) : 0) : -1;
        }
        for (size_t j = 0; j < rows; ++j) {
            const double v =
                s.oy + (static_cast<double>(top + static_cast<int64_t>(j)) + 0.5 - s.y) * s.inverseY;
            // The same acceptance as offset_of, split by axis: columns are checked above and rows
            // here, so a pixel counts when both its entries are at least 0.
            bool ok = horizontal_only || (v >= r[1] && v < r[3]);
            if (ok && s.lookup) ok = v >= 0 && v < s.height;
            row[j] = ok ? (s.lookup ? static_cast<int64_t>(v) * s.stride : 0) : -1;
        }
    }
    return ScanTables(sides[0], sides[1], *tables[0], *tables[1], *tables[2], *tables[3]);
}

// ---- shapes against one sprite ----

namespace {

// The inverse transform of the shape tests: positions are whole, sampled at pixel centres.
struct ShapeMap {
    // Built once per shape test, then asked for each candidate point through Solid. The sprite is
    // borrowed for the length of the test.
    const CSprite* sprite;
    int32_t frame;
    double x, y, ox, oy, c, s, inverseX, inverseY;
    bool direct;  // unit scales, unturned: u = X - x + ox

    // Storing the position less 0.5 puts each sample at its pixel centre without adding the half
    // per point. At scale 2, position 10 and origin 0, point 13 gives dx = 3.5 and u = floor(1.75)
    // = 1.
    ShapeMap(const CSprite* sp, int32_t f, int32_t px, int32_t py, float xs, float ys, float angle)
        : sprite(sp), frame(f), x(px - 0.5), y(py - 0.5), ox(sp->m_xOrigin), oy(sp->m_yOrigin) {
        const bool turned = std::fabs(angle) >= kShapeAngleEpsilon;
        const double a = turned ? -static_cast<double>(angle) * kPi / 180.0 : 0.0;
        c = turned ? std::cos(a) : 1.0;
        s = turned ? std::sin(a) : 0.0;
        inverseX = 1.0 / xs;
        inverseY = 1.0 / ys;
        direct = !turned && xs == 1 && ys == 1;
    }

    // The lookup arrives as a member pointer because MaskByte is private: CSprite's own methods
    // may name it, this helper may not.
    bool Solid(double px, double py, bool (CSprite::*lookup)(int32_t, int64_t, int64_t) const) const {
        double u, v;
        if (direct) {
            // Adds the half back, so whole positions and points give whole frame coordinates.
            // LineInMask can pass a fractional coordinate; the cast below then drops the fraction.
            u = px - (x + 0.5) + ox;
            v = py - (y + 0.5) + oy;
        } else {
            const double dx = px - x, dy = py - y;
            u = std::floor(ox + (c * dx + s * dy) * inverseX);
            v = std::floor(oy + (c * dy - s * dx) * inverseY);
        }
        // Checked before the casts. A zero scale makes the inverse infinite and u or v infinite or
        // NaN, and the negated test refuses those, so the shape tests need no scale check of their
        // own.
        if (!(u >= 0 && v >= 0 && u < sprite->m_width && v < sprite->m_height)) return false;
        return (sprite->*lookup)(frame, static_cast<int64_t>(u), static_cast<int64_t>(v));
    }
};

// Whole room points of the box within [x1, x2] x [y1, y2] (truncated, inclusive).
template <typename F>
bool AnyPoint(const float box[4], double x1, double y1, double x2, double y2, F&& solid) {
    // Coordinates are truncated towards zero, so 3.9 becomes 3 and -0.5 becomes 0. If box and
    // shape do not overlap, the loops do not run and the answer is false.
    const int64_t l = std::max(ToI64(std::trunc(box[0])), ToI64(std::trunc(x1)));
    const int64_t t = std::max(ToI64(std::trunc(box[1])), ToI64(std::trunc(y1)));
    const int64_t r = std::min(ToI64(std::trunc(box[2])), ToI64(std::trunc(x2)));
    const int64_t b = std::min(ToI64(std::trunc(box[3])), ToI64(std::trunc(y2)));
    for (int64_t py = t; py <= b; ++py)
        for (int64_t px = l; px <= r; ++px)
            if (solid(static_cast<double>(px), static_cast<double>(py))) return true;
    return false;
}

// 1 or 0 when a shape test answers before looking (no ready masks: the box already answered),
// -1 to go on.
int ShapeGate(const CSprite* sprite, std::initializer_list<float> values) {
    // The order matters: a sprite without ready masks answers 1 even with no frames or unusable
    // numbers. Callers return the 0 or 1 directly as their bool and carry on only for -1.
    sprite->LoadMasks();
    if (!sprite->m_masksReady) return 1;
    if (sprite->m_frameCount <= 0 || !Finite(values)) return 0;
    return -1;
}

}  // namespace

// The box is not consulted: a point outside it still hits if its mask pixel is solid.
bool CSprite::PointInMask(int32_t frame, const float[4], int32_t x, int32_t y, int32_t px, int32_t py,
                          float x_scale, float y_scale, float angle) const {
    if (const int gate = ShapeGate(this, {x_scale, y_scale, angle}); gate >= 0) return gate;
    const ShapeMap map(this, frame, x, y, x_scale, y_scale, angle);
    return map.Solid(px, py, &CSprite::MaskByte);
}

// Visits the whole room points shared by the box and the rectangle and stops at the first solid
// one, so a miss costs the full overlap.
bool CSprite::RectangleInMask(int32_t frame, const float box[4], int32_t x, int32_t y, const float rect[4],
                              float x_scale, float y_scale, float angle) const {
    if (const int gate = ShapeGate(this, {rect[0], rect[1], rect[2], rect[3], x_scale, y_scale, angle});
        gate >= 0)
        return gate;
    const ShapeMap map(this, frame, x, y, x_scale, y_scale, angle);
    return AnyPoint(box, rect[0], rect[1], rect[2], rect[3],
                    [&](double px, double py) { return map.Solid(px, py, &CSprite::MaskByte); });
}

bool CSprite::EllipseInMask(int32_t frame, const float box[4], int32_t x, int32_t y, const float rect[4],
                            float x_scale, float y_scale, float angle) const {
    if (const int gate = ShapeGate(this, {rect[0], rect[1], rect[2], rect[3], x_scale, y_scale, angle});
        gate >= 0)
        return gate;
    const ShapeMap map(this, frame, x, y, x_scale, y_scale, angle);
    const double cx = (static_cast<double>(rect[0]) + rect[2]) / 2,
                 cy = (static_cast<double>(rect[1]) + rect[3]) / 2;
    // Unlike the ellipse in ComputeMask these radii get no extra half, and the edge counts: a
    // rectangle of 0..10 has centre and radius 5, so point (0, 5) gives exactly 1 and is inside,
    // while (0, 0) gives 2.
    const double rx = (static_cast<double>(rect[2]) - rect[0]) / 2,
                 ry = (static_cast<double>(rect[3]) - rect[1]) / 2;
    return AnyPoint(box, rect[0], rect[1], rect[2], rect[3], [&](double px, double py) {
        const double ex = (px - cx) / rx, ey = (py - cy) / ry;
        // The ellipse test runs first, so points outside it cost no mask lookup.
        return ex * ex + ey * ey <= 1 && map.Solid(px, py, &CSprite::MaskByte);
    });
}

bool CSprite::LineInMask(int32_t frame, const float box[4], int32_t x, int32_t y, float x1, float y1,
                         float x2, float y2, float x_scale, float y_scale, float angle) const {
    if (const int gate = ShapeGate(this, {x1, y1, x2, y2, x_scale, y_scale, angle}); gate >= 0) return gate;
    const ShapeMap map(this, frame, x, y, x_scale, y_scale, angle);
    const auto solid = [&](double px, double py) { return map.Solid(px, py, &CSprite::MaskByte); };
    // Straight lines become a rectangle one pixel thick, and their end points may come in either
    // order. Past this point dx and dy are both nonzero, so the slopes below can divide by them.
    if (x1 == x2 || y1 == y2)
        return AnyPoint(box, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), solid);
    const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    // Walking the longer axis leaves no gaps, as the other coordinate moves by at most one pixel
    // per step. From (0, 0) to (10, 4) it takes 11 samples, and column 5 looks at y = 2.
    if (std::fabs(dx) >= std::fabs(dy)) {
        // The ends are not sorted, which is why x1 <= x2 is required: from 10 to 0 the walk would
        // be empty. The box limits just the columns here.
        const int64_t from = ToI64(std::trunc(std::max<double>(box[0], x1)));
        const int64_t to = ToI64(std::trunc(std::min<double>(box[2], x2)));
        for (int64_t px = from; px <= to; ++px)
            if (solid(static_cast<double>(px), y1 + (static_cast<double>(px) - x1) * dy / dx)) return true;
        return false;
    }
    // A line with x1 < x2 may still run upwards, so the rows are sorted: y1 = 9 and y2 = 1 walk 1
    // to 9. The formula keeps the unsorted y1 and dy, whose signs cancel to give the right x.
    const double ylo = std::min(y1, y2), yhi = std::max(y1, y2);
    const int64_t from = ToI64(std::trunc(std::max<double>(box[1], ylo)));
    const int64_t to = ToI64(std::trunc(std::min<double>(box[3], yhi)));
    for (int64_t py = from; py <= to; ++py)
        if (solid(x1 + (static_cast<double>(py) - y1) * dx / dy, static_cast<double>(py))) return true;
    return false;
}
