// The per-pixel collision tests over a sprite's masks.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "draw/sprite.h"

namespace {

constexpr float kPi = 3.1415927f;

// Whether the room point (sx, sy) falls on a set mask pixel of the sprite placed at (x, y).
bool SolidAt(const CSprite* s, int32_t frame, float x, float y, float xs, float ys, float angle, float sx,
             float sy) {
    if (xs == 0 || ys == 0) return false;
    const float c = std::cos(-angle * kPi / 180.0f), sn = std::sin(-angle * kPi / 180.0f);
    const float dx = sx - x, dy = sy - y;
    const float lx = dx * c + dy * sn, ly = -dx * sn + dy * c;
    const float u = lx / xs + static_cast<float>(s->m_xOrigin);
    const float v = ly / ys + static_cast<float>(s->m_yOrigin);
    if (!std::isfinite(u) || !std::isfinite(v)) return false;
    return s->MaskAt(frame, static_cast<int32_t>(std::floor(u)), static_cast<int32_t>(std::floor(v)));
}

// Pixel ranges [x0, x1] x [y0, y1] (inclusive), capped so a huge box cannot stall a test.
template <typename F>
bool AnyPixel(int64_t x0, int64_t y0, int64_t x1, int64_t y1, F&& test) {
    constexpr int64_t kLimit = 1 << 14;
    x0 = std::max<int64_t>(x0, -kLimit);
    y0 = std::max<int64_t>(y0, -kLimit);
    x1 = std::min<int64_t>(x1, 2 * kLimit);
    y1 = std::min<int64_t>(y1, 2 * kLimit);
    for (int64_t py = y0; py <= y1; ++py)
        for (int64_t px = x0; px <= x1; ++px)
            if (test(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f)) return true;
    return false;
}

bool PreciseOver(bool whole, const CSprite* a, int32_t fa, const float ba[4], const CSprite* b, int32_t fb,
                 const float bb[4], float xa, float ya, float xsa, float ysa, float anga, float xb, float yb,
                 float xsb, float ysb, float angb) {
    const float l = std::max(ba[0], bb[0]), t = std::max(ba[1], bb[1]);
    const float r = std::min(ba[2], bb[2]), btm = std::min(ba[3], bb[3]);
    if (!(l <= r && t <= btm)) return false;
    const auto last = [whole](float edge) {
        return whole ? static_cast<int64_t>(std::floor(edge)) : static_cast<int64_t>(std::ceil(edge)) - 1;
    };
    return AnyPixel(static_cast<int64_t>(std::floor(l)), static_cast<int64_t>(std::floor(t)), last(r),
                    last(btm), [&](float px, float py) {
                        return SolidAt(a, fa, xa, ya, xsa, ysa, anga, px, py) &&
                               SolidAt(b, fb, xb, yb, xsb, ysb, angb, px, py);
                    });
}

}  // namespace

void CSprite::UnpackMasks() const {
    if (m_masksReady || !m_packedMasks || m_packedMaskCount < 1 || m_width <= 0 || m_height <= 0) return;
    const size_t w = static_cast<size_t>(m_width), h = static_cast<size_t>(m_height), row = (w + 7) / 8;
    m_masks.assign(static_cast<size_t>(m_packedMaskCount), std::vector<uint8_t>(w * h, 0));
    for (size_t m = 0; m < m_masks.size(); ++m) {
        const uint8_t* packed = m_packedMasks + m * h * row;
        std::vector<uint8_t>& mask = m_masks[m];
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x) mask[y * w + x] = (packed[y * row + x / 8] >> (7 - x % 8)) & 1;
    }
    m_masksReady = true;
}

bool CSprite::MaskAt(int32_t frame, int32_t px, int32_t py) const {
    // Without precise masks the whole collision box is solid.
    if (!m_preciseMasks)
        return static_cast<float>(px) >= m_bboxLeft && static_cast<float>(px) <= m_bboxRight &&
               static_cast<float>(py) >= m_bboxTop && static_cast<float>(py) <= m_bboxBottom;
    if (m_masks.empty()) UnpackMasks();
    // An animation may leave the image index outside the frames: the frame shown is its remainder.
    if (m_frameCount > 0) frame = WrapFrame(frame, m_frameCount);
    if (!m_separateMasks) frame = 0;
    if (frame < 0 || static_cast<size_t>(frame) >= m_masks.size()) return false;
    if (px < 0 || py < 0 || px >= m_width || py >= m_height) return false;
    const std::vector<uint8_t>& mask = m_masks[static_cast<size_t>(frame)];
    const size_t at = static_cast<size_t>(py) * static_cast<size_t>(m_width) + static_cast<size_t>(px);
    return at < mask.size() && mask[at] != 0;
}

bool CSprite::PreciseCollision(const CSprite* a, int32_t fa, const float ba[4], const CSprite* b, int32_t fb,
                               const float bb[4], float xa, float ya, float xsa, float ysa, float anga,
                               float xb, float yb, float xsb, float ysb, float angb) {
    return PreciseOver(false, a, fa, ba, b, fb, bb, xa, ya, xsa, ysa, anga, xb, yb, xsb, ysb, angb);
}

bool CSprite::PreciseCollisionWhole(const CSprite* a, int32_t fa, const float ba[4], const CSprite* b,
                                    int32_t fb, const float bb[4], float xa, float ya, float xsa, float ysa,
                                    float anga, float xb, float yb, float xsb, float ysb, float angb) {
    return PreciseOver(true, a, fa, ba, b, fb, bb, xa, ya, xsa, ysa, anga, xb, yb, xsb, ysb, angb);
}

bool CSprite::PointCollision(int32_t frame, const float[4], int32_t x, int32_t y, int32_t px, int32_t py,
                             float xs, float ys, float angle) const {
    return SolidAt(this, frame, static_cast<float>(x), static_cast<float>(y), xs, ys, angle,
                   static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f);
}

bool CSprite::RectangleCollision(int32_t frame, const float box[4], int32_t x, int32_t y, int32_t x1,
                                 int32_t y1, int32_t x2, int32_t y2, float xs, float ys, float angle) const {
    const int64_t l = std::max<int64_t>(x1, static_cast<int64_t>(std::floor(box[0])));
    const int64_t t = std::max<int64_t>(y1, static_cast<int64_t>(std::floor(box[1])));
    const int64_t r = std::min<int64_t>(x2, static_cast<int64_t>(std::ceil(box[2])));
    const int64_t b = std::min<int64_t>(y2, static_cast<int64_t>(std::ceil(box[3])));
    return AnyPixel(l, t, r, b, [&](float px, float py) {
        return SolidAt(this, frame, static_cast<float>(x), static_cast<float>(y), xs, ys, angle, px, py);
    });
}

bool CSprite::EllipseCollision(int32_t frame, const float box[4], int32_t x, int32_t y, int32_t x1,
                               int32_t y1, int32_t x2, int32_t y2, float xs, float ys, float angle) const {
    const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
    const double rx = (x2 - x1) / 2.0 + 0.5, ry = (y2 - y1) / 2.0 + 0.5;
    const int64_t l = std::max<int64_t>(x1, static_cast<int64_t>(std::floor(box[0])));
    const int64_t t = std::max<int64_t>(y1, static_cast<int64_t>(std::floor(box[1])));
    const int64_t r = std::min<int64_t>(x2, static_cast<int64_t>(std::ceil(box[2])));
    const int64_t b = std::min<int64_t>(y2, static_cast<int64_t>(std::ceil(box[3])));
    return AnyPixel(l, t, r, b, [&](float px, float py) {
        const double ex = (px - 0.5 - cx) / rx, ey = (py - 0.5 - cy) / ry;
        return ex * ex + ey * ey <= 1.0 &&
               SolidAt(this, frame, static_cast<float>(x), static_cast<float>(y), xs, ys, angle, px, py);
    });
}

bool CSprite::LineCollision(int32_t frame, const float[4], int32_t x, int32_t y, int32_t x1, int32_t y1,
                            int32_t x2, int32_t y2, float xs, float ys, float angle) const {
    const int64_t steps = std::min<int64_t>(
        std::max(std::abs(static_cast<int64_t>(x2) - x1), std::abs(static_cast<int64_t>(y2) - y1)), 1 << 15);
    for (int64_t i = 0; i <= steps; ++i) {
        const double f = steps == 0 ? 0.0 : static_cast<double>(i) / static_cast<double>(steps);
        const double px = std::floor(x1 + (x2 - x1) * f + 0.5), py = std::floor(y1 + (y2 - y1) * f + 0.5);
        if (SolidAt(this, frame, static_cast<float>(x), static_cast<float>(y), xs, ys, angle,
                    static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f))
            return true;
    }
    return false;
}
