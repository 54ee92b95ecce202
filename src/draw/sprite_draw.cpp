// The sprite drawers: frame selection, culling against the view and the hand-off of each frame to
// the path of its sprite's type. Nothing here flushes the batch.
#include <algorithm>
#include <cmath>

#include "core/chunk_registry.h"
#include "core/console.h"
#include "core/hooks.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "core/timing.h"
#include "draw/draw_state.h"
#include "draw/hooks.h"
#include "draw/nine_slice.h"
#include "draw/sprite.h"
#include "gfx/graphics_view.h"
#include "gfx/hooks.h"
#include "gfx/texture_draw.h"
#include "gfx/texture_table.h"

namespace {

// Only the quad and texture drawers take radians. The vector, skeleton and nine-slice paths are
// handed the angle in degrees, so converting it before the type is known would turn those sprites
// wrongly.
constexpr float kSpriteDegreesToRadians = 3.1415927f / 180.0f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr const char* kNineSliceError =
    "This function can't be used to draw sprites that have nine-slice drawing enabled";

// floor(frame) mod n; frames far outside the int range are reduced before the conversion.
inline int32_t WrapFloatFrame(float frame, int32_t count) {
    // A NaN or infinite frame falls back to frame 0, because converting it to an integer is
    // undefined. The count test also guards the remainders below against division by zero.
    if (count <= 0 || !std::isfinite(frame)) return 0;
    constexpr float kExact = 1073741824.0f;  // every float below 2^30 in magnitude converts exactly
    if (std::fabs(frame) < kExact) {
        // 32-bit remainder: the frame fits an int here, and it is the common case of every draw.
        const int32_t f = static_cast<int32_t>(std::floor(frame));
        // Frame 2.7 of 4 floors to 2 and leaves here, with no remainder taken.
        if (f >= 0 && f < count) return f;
        // A power-of-two count (most animations) needs no division: the mask is the remainder.
        if ((count & (count - 1)) == 0) return f & (count - 1);
        // The remainder takes the sign of f, so negative frames need the count added once. Frame
        // -0.5 of 3 floors to -1, -1 % 3 is -1, and the result is frame 2.
        const int32_t i = f % count;
        return i < 0 ? i + count : i;
    }
    // Reducing in double first keeps the conversion to int in range, since the result is smaller
    // in magnitude than count. Frame -1073741824 of 3 leaves -1, which becomes 2.
    double f = std::fmod(std::floor(static_cast<double>(frame)), static_cast<double>(count));
    if (f < 0) f += count;
    return std::min(static_cast<int32_t>(f), count - 1);
}

// The instance drawers truncate toward zero.
int32_t WrapTruncatedFrame(float frame, int32_t count) {
    // The same fallback as in WrapFloatFrame: no frames or a non-finite index gives 0.
    if (count <= 0 || !std::isfinite(frame)) return 0;
    // Truncation differs from WrapFloatFrame for negative fractions: -0.5 of 4 becomes frame 0
    // here but frame 3 there. The fmod runs before the cast so that a huge index cannot overflow
    // int64_t; a negative remainder is passed on to WrapFrame with its sign.
    return CSprite::WrapFrame(static_cast<int64_t>(std::fmod(static_cast<double>(std::trunc(frame)), count)),
                              count);
}

// Needs both a true return from the query and a cleared flag. The flag starts as true, so a query
// that leaves it untouched counts as not perspective.
[[gnu::noinline]] bool ActiveCameraIsPerspective() {
    bool orthographic = true;
    return TiledDraw_ActiveCamera(&orthographic) && !orthographic;
}

// A culled sprite is still drawn in layer mode under a perspective camera.
inline bool DrawnWhenCulled() {
    // GameDataV2 is tested first, so the camera is not queried when it is off. Visible asks this
    // only after its bounds test has failed, which keeps the query off the path of sprites in
    // view.
    return GameDataV2 && ActiveCameraIsPerspective();
}

// Whether a circle of radius r about (cx, cy) reaches the cull bounds.
inline bool Visible(float r, float cx, float cy) {
    if (Graphics_CullingOff) return true;
    const ViewBounds& b = Graphics_CurrentCullBounds();
    // This compares the box around the circle with the bounds, so a circle just off a corner can
    // still pass. Touching counts as visible: with left at 0 and r at 10, cx = -10 is kept and cx
    // = -11 is not. A NaN position fails the comparisons and is treated as culled. The radius must
    // not be negative, hence the absolute values taken by callers that scale it.
    if (r >= b.top - cy && r >= cy - b.bottom && r >= b.left - cx && r >= cx - b.right) return true;
    return DrawnWhenCulled();
}

// Frame i's page entry, or its run-time texture id (null or -1 when it has none).
TPageEntry* EntryOf(const CSprite* s, int32_t i) {
    // The cast turns a negative index into a huge one, so a single comparison rejects both ends of
    // the range.
    return static_cast<size_t>(i) < s->m_frames.size() ? s->m_frames[static_cast<size_t>(i)] : nullptr;
}
int TextureOf(const CSprite* s, int32_t i) {
    return static_cast<size_t>(i) < s->m_textures.size() ? s->m_textures[static_cast<size_t>(i)] : -1;
}

// The format must hold exactly one %s. A null name is replaced by an empty string, since passing
// null for %s is undefined.
void Report(const char* format, const CSprite* s) {
    DebugConsole().Output(format, s->m_name ? s->m_name : "");
}

// The larger absolute scaled radius, which CSprite::Draw culls with.
inline float ScaledRadius(const CSprite* s, float x_scale, float y_scale) {
    // Mirrored sprites have negative scales, so the absolute value is taken per axis. Radius 32
    // with scales -2 and 1 gives 64 and 32, and culling uses 64.
    return std::max(std::fabs(static_cast<float>(s->m_boundingRadius) * x_scale),
                    std::fabs(static_cast<float>(s->m_boundingRadius) * y_scale));
}

// The tail of CSprite::Draw for a bitmap sprite: frame i through the quad drawers.
inline void DrawBitmapExt(CSprite* s, int32_t i, uint32_t colour, float x, float y, float x_scale,
                          float y_scale, float angle, float alpha) {
    const float radians = angle * kSpriteDegreesToRadians;
    const float ox = static_cast<float>(s->m_xOrigin), oy = static_cast<float>(s->m_yOrigin);
    // The choice rests on whether the sprite has any page entries, not on entry i itself: a null
    // entry is passed on and does not fall back to m_textures. In the texture branch m_frames is
    // empty, so GetTexture reads m_textures too, and any negative id is handed over as -1.
    const bool drawn =
        !s->m_frames.empty()
            ? TPageEntry_DrawExt(EntryOf(s, i), colour, ox, oy, x, y, x_scale, y_scale, radians, alpha)
            : Texture_DrawExt(s->GetTexture(i) >= 0 ? TextureOf(s, i) : -1, colour, ox, oy, x, y, x_scale,
                              y_scale, radians, alpha);
    if (!drawn) Report("Error attempting to draw sprite %s\n", s);
}

// CSprite::Draw for every sprite off its short road: vector, skeleton and nine-slice sprites, and
// all while the profiler runs.
[[gnu::noinline]] void DrawAnyType(CSprite* s, uint32_t colour, float frame, float x, float y, float x_scale,
                                   float y_scale, float angle, float alpha) {
    // Declared at function scope so that it spans whichever path is taken below, including the
    // early returns.
    ProfilerSection section(kProfilerSpriteDraw);
    float skeleton_frame = frame;
    // Skeleton sprites skip the cull test, which sits in the else branch, and are handed to their
    // drawer wherever they are.
    if (s->m_type == kSpriteSkeleton) {
        SpritePose pose;
        // The current instance's own skeleton decides the animation length when there is one;
        // otherwise the length comes from the sprite's first animation. g_SkeletonCurrentInstance
        // is what DrawInstance and DrawSimpleAt set around their skeleton draws.
        CSkeletonInstance* state =
            g_SkeletonCurrentInstance && Draw_InstancePose(g_SkeletonCurrentInstance, s, &pose)
                ? pose.skeleton
                : nullptr;
        float m = 0;
        if (state) {
            m = state->GetFrameCount(s, 0);
        } else if (s->m_skeleton && s->m_skeleton->FirstAnimationName()) {
            // The wrapped frame itself is what the skeleton draw is handed.
            m = static_cast<float>(s->m_skeleton->GetAnimationFrames(s->m_skeleton->FirstAnimationName()));
        }
        // With no known length m stays 0 and the frame goes through as the caller gave it. The
        // fraction is kept, unlike the whole index i used by the other types.
        if (m > 0) skeleton_frame = WrapFloat(frame, m);
    } else if (!Visible(ScaledRadius(s, x_scale, y_scale), x, y)) {
        return;
    }
    // Draw has already turned away sprites without frames, so the count is positive here.
    const int32_t i = WrapFloatFrame(frame, s->m_frameCount);
    switch (s->m_type) {
        case kSpriteVector:
            s->DrawVector(i, colour, s->m_xOrigin, s->m_yOrigin, x, y, x_scale, y_scale, angle, alpha);
            return;
        case kSpriteSkeleton:
            CSkeletonSprite::DrawFrame(s, colour, skeleton_frame, x, y, x_scale, y_scale, angle, alpha);
            return;
        default:
            break;
    }
    // Tested after the type switch, so a vector or skeleton sprite keeps its own path even when
    // nine-slice is enabled.
    if (s->NineSliceEnabled()) {
        // Nine-slice takes a target size instead of scales, and the sign of the scale survives:
        // width 64 at scale -0.5 asks for -32. DrawStretched passes true for the flag that is
        // false here; its other paths use a zero origin.
        s->m_nineSlice->Draw(colour, i, s, false, x, y, static_cast<float>(s->m_width) * x_scale,
                             static_cast<float>(s->m_height) * y_scale, angle, alpha);
        return;
    }
    DrawBitmapExt(s, i, colour, x, y, x_scale, y_scale, angle, alpha);
}

}  // namespace

void CSprite::Draw(uint32_t colour, float frame, float x, float y, float x_scale, float y_scale, float angle,
                   float alpha) {
    // A negative frame is refused only when the sprite has a sequence; otherwise it wraps, so -1
    // of 4 draws frame 3. A NaN frame passes this test and becomes frame 0 later.
    if (m_frameCount <= 0 || (frame < 0 && m_sequence)) return;
    // The short road of nearly every sprite drawn: no call before the quad's own.
    const bool plain = m_type != kSpriteVector && m_type != kSpriteSkeleton &&
                       !(m_nineSlice && m_nineSlice->m_enabled) && !g_Profiler.active;
    // A type that needs its own drawing path must be excluded from plain, because the short road
    // below goes straight to the bitmap quad. It opens no profiler section either, which is why an
    // active profiler also leads here.
    if (!plain) [[unlikely]] {
        DrawAnyType(this, colour, frame, x, y, x_scale, y_scale, angle, alpha);
        return;
    }
    if (!Visible(ScaledRadius(this, x_scale, y_scale), x, y)) return;
    DrawBitmapExt(this, WrapFloatFrame(frame, m_frameCount), colour, x, y, x_scale, y_scale, angle, alpha);
}

// Position, scale, angle, blend and alpha all come from the pose. Unlike Draw, it truncates the
// image index and does not refuse negative ones for sprites with a sequence.
void CSprite::DrawInstance(const SpritePose& pose) {
    const float r = std::max(std::fabs(static_cast<float>(m_boundingRadius) * pose.xScale),
                             std::fabs(static_cast<float>(m_boundingRadius) * pose.yScale));
    // Skeletons are exempt from culling here as well.
    if (m_type != kSpriteSkeleton && !Visible(r, pose.x, pose.y)) return;
    if (m_frameCount <= 0) return;
    ProfilerSection section(kProfilerSpriteDraw);
    const float index = pose.imageIndex;
    const int32_t i = WrapTruncatedFrame(index, m_frameCount);
    const float x = pose.x, y = pose.y, xs = pose.xScale, ys = pose.yScale;
    const float angle = pose.angle, alpha = pose.alpha;
    const uint32_t colour = pose.blend;
    switch (m_type) {
        case kSpriteVector:
            DrawVector(i, colour, m_xOrigin, m_yOrigin, x, y, xs, ys, angle, alpha);
            return;
        case kSpriteSkeleton: {
            const float frames = pose.skeleton ? pose.skeleton->GetFrameCount(this, 0) : 0;
            // DrawAnyType looks up the pose through this global, so the previous value is saved
            // and put back after the draw. Without that, later skeleton draws would use this
            // instance's pose.
            CInstance* was = g_SkeletonCurrentInstance;
            g_SkeletonCurrentInstance = pose.instance;
            // The index is wrapped by the skeleton's own frame count with its fraction intact; i
            // is not used for skeletons.
            CSkeletonSprite::DrawFrame(this, colour, WrapFloat(index, frames), x, y, xs, ys, angle, alpha);
            g_SkeletonCurrentInstance = was;
            return;
        }
        default:
            break;
    }
    if (NineSliceEnabled()) {
        m_nineSlice->Draw(colour, i, this, false, x, y, static_cast<float>(m_width) * xs,
                          static_cast<float>(m_height) * ys, angle, alpha);
        return;
    }
    const float radians = angle * kSpriteDegreesToRadians;
    const float ox = static_cast<float>(m_xOrigin), oy = static_cast<float>(m_yOrigin);
    // As in DrawBitmapExt, having any page entries rules out the texture path. The number in each
    // message tells which branch failed.
    if (!m_frames.empty()) {
        if (!TPageEntry_DrawExt(EntryOf(this, i), colour, ox, oy, x, y, xs, ys, radians, alpha))
            Report("Error attempting to draw sprite (3) %s\n", this);
    } else if (!Texture_DrawExt(TextureOf(this, i), colour, ox, oy, x, y, xs, ys, radians, alpha)) {
        Report("Error attempting to draw sprite (4) %s\n", this);
    }
}

namespace {

// The simple forms' shared tail: frame i at (x, y), white, scale 1, angle 0.
void DrawSimpleAt(CSprite* s, int32_t i, float frame, float x, float y, CInstance* instance,
                  const char* entry_error, const char* texture_error) {
    // The index i serves vector and bitmap sprites, while the float frame serves skeletons and,
    // when an instance is given, nine-slice.
    switch (s->m_type) {
        case kSpriteVector:
            s->DrawVector(i, kWhite, s->m_xOrigin, s->m_yOrigin, x, y, 1, 1, 0, 1);
            return;
        case kSpriteSkeleton: {
            CInstance* was = g_SkeletonCurrentInstance;
            // Without an instance, as from DrawSimple, the current one stays in force for the
            // skeleton draw. The restore below is harmless in that case.
            if (instance) g_SkeletonCurrentInstance = instance;
            CSkeletonSprite::DrawFrame(s, kWhite, frame, x, y, 1, 1, 0, 1);
            g_SkeletonCurrentInstance = was;
            return;
        }
        default:
            break;
    }
    if (s->NineSliceEnabled()) {
        // For an instance the frame was already wrapped and truncated by DrawInstanceSimple, so
        // the cast loses nothing.
        s->m_nineSlice->Draw(kWhite, instance ? static_cast<int32_t>(frame) : i, s, false, x, y,
                             static_cast<float>(s->m_width), static_cast<float>(s->m_height), 0, 1);
        return;
    }
    // The plain quad calls take no origin, so it is subtracted here without scaling: x = 100 with
    // origin 16 gives left = 84.
    const float left = x - static_cast<float>(s->m_xOrigin), top = y - static_cast<float>(s->m_yOrigin);
    if (!s->m_frames.empty()) {
        // Bitmaps take the current draw alpha, whereas the vector, skeleton and nine-slice calls
        // above pass a fixed alpha of 1.
        if (!TPageEntry_Draw(EntryOf(s, i), left, top, Draw_GetAlpha())) Report(entry_error, s);
    } else if (!Texture_Draw(TextureOf(s, i), left, top, Draw_GetAlpha())) {
        Report(texture_error, s);
    }
}

}  // namespace

// Only the position, image index, skeleton and instance are read from the pose; its scale, angle,
// blend and alpha have no effect. Scale is 1, so the bounding radius is used as it is.
void CSprite::DrawInstanceSimple(const SpritePose& pose) {
    if (m_type != kSpriteSkeleton && !Visible(static_cast<float>(m_boundingRadius), pose.x, pose.y)) return;
    if (m_frameCount <= 0) return;
    ProfilerSection section(kProfilerSpriteDrawSimple);
    const float index = pose.imageIndex;
    const int32_t i = WrapTruncatedFrame(index, m_frameCount);
    const float frames = m_type != kSpriteSkeleton ? static_cast<float>(m_frameCount)
                         : pose.skeleton           ? pose.skeleton->GetFrameCount(this, 0)
                                                   : 0;
    // This is a second index beside i: i is truncated before wrapping, this one after. Skeletons
    // keep the fraction.
    float wrapped = WrapFloat(index, frames);
    if (m_type != kSpriteSkeleton) wrapped = std::trunc(wrapped);
    DrawSimpleAt(this, i, wrapped, pose.x, pose.y, pose.instance, "Error attempting to draw sprite (9) %s\n",
                 "Error attempting to draw sprite (8) %s\n");
}

void CSprite::DrawSimple(int32_t frame, float x, float y) {
    if (m_frameCount <= 0 || (frame < 0 && m_sequence)) return;
    if (m_type != kSpriteSkeleton && !Visible(static_cast<float>(m_boundingRadius), x, y)) return;
    ProfilerSection section(kProfilerSpriteDrawSimple);
    const int32_t i = WrapFrame(frame, m_frameCount);
    // The wrapped frame also serves skeletons here, so they are wrapped by the sprite's
    // m_frameCount and not by an animation's length.
    DrawSimpleAt(this, i, static_cast<float>(i), x, y, nullptr, "Error attempting to draw sprite (7) %s\n",
                 "Error attempting to draw sprite (6) %s\n");
}

// Maps a frame onto four free corners. There is no culling, and the corners go to the quad drawer
// unchanged.
void CSprite::DrawPos(int32_t frame, uint32_t colour, float x1, float y1, float x2, float y2, float x3,
                      float y3, float x4, float y4, float alpha) {
    if (m_frameCount <= 0 || (frame < 0 && m_sequence)) return;
    if (NineSliceEnabled()) {
        Runtime_Error("%s", kNineSliceError);
        return;
    }
    // Only page entries can be drawn this way. A sprite with run-time textures alone draws nothing
    // and reports nothing.
    if (m_frames.empty()) return;
    const int32_t i = WrapFrame(frame, m_frameCount);
    if (!TPageEntry_DrawQuad(EntryOf(this, i), colour, x1, y1, x2, y2, x3, y3, x4, y4, alpha))
        Report("Error attempting to draw sprite (5) %s\n", this);
}

void CSprite::DrawStretched(int32_t frame, uint32_t colour, float x, float y, float width, float height,
                            float alpha) {
    // The sprite's own size is tested because it divides below. An empty or negative target draws
    // nothing, so this form cannot mirror.
    if (width <= 0 || height <= 0 || m_frameCount <= 0 || m_width <= 0 || m_height <= 0) return;
    if (frame < 0 && m_sequence) return;
    const int32_t i = WrapFrame(frame, m_frameCount);
    // Stretching is expressed as a scale: a sprite 64 wide drawn 160 wide gets xs = 2.5.
    const float xs = width / static_cast<float>(m_width), ys = height / static_cast<float>(m_height);
    if (m_type == kSpriteVector) {
        // The zero origin makes (x, y) the top-left corner whatever the sprite's own origin is.
        // The bitmap calls below do the same.
        DrawVector(i, colour, 0, 0, x, y, xs, ys, 0, alpha);
        return;
    }
    if (NineSliceEnabled()) {
        m_nineSlice->Draw(colour, i, this, true, x, y, width, height, 0, alpha);
        return;
    }
    if (!m_frames.empty()) {
        if (!TPageEntry_DrawExt(EntryOf(this, i), colour, 0, 0, x, y, xs, ys, 0, alpha))
            Report("Error attempting to draw sprite (10) %s\n", this);
    } else if (!Texture_DrawExt(TextureOf(this, i), colour, 0, 0, x, y, xs, ys, 0, alpha)) {
        Report("Error attempting to draw sprite (11) %s\n", this);
    }
}

void CSprite::DrawPart(int32_t frame, uint32_t colour, float left, float top, float width, float height,
                       float x, float y, float x_scale, float y_scale, float alpha) {
    // Vector and skeleton sprites leave silently here, before the nine-slice error can be raised.
    if (m_frameCount <= 0 || (frame < 0 && m_sequence) || m_type != kSpriteBitmap) return;
    if (NineSliceEnabled()) {
        Runtime_Error("%s", kNineSliceError);
        return;
    }
    const int32_t i = WrapFrame(frame, m_frameCount);
    if (!m_frames.empty()) {
        if (!TPageEntry_DrawPart(EntryOf(this, i), colour, left, top, width, height, x, y, x_scale, y_scale,
                                 0, alpha))
            Report("Error attempting to draw sprite (12) %s\n", this);
    } else if (!Texture_DrawPart(TextureOf(this, i), colour, left, top, width, height, x, y, x_scale, y_scale,
                                 0, alpha)) {
        Report("Error attempting to draw sprite (13) %s\n", this);
    }
}

// Culls on the part being drawn, not on the sprite's bounding radius, since the part can lie well
// away from (x, y).
void CSprite::DrawGeneral(int32_t frame, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left,
                          float top, float width, float height, float x, float y, float x_scale,
                          float y_scale, float angle, float alpha) {
    if (m_frameCount <= 0 || (frame < 0 && m_sequence) || m_type != kSpriteBitmap) return;
    if (NineSliceEnabled()) {
        Runtime_Error("%s", kNineSliceError);
        return;
    }
    // The rotated part's centre, and the larger absolute scale times its half-diagonal: mirrored
    // parts keep a positive radius about the centre they are really drawn around.
    const double a = static_cast<double>(angle) * 3.141592653589793 / 180.0;
    const double s = std::sin(a), c = std::cos(a);
    // Signed half extents, so a mirrored part's centre falls on the correct side of (x, y).
    const double hw = static_cast<double>(x_scale) * width / 2,
                 hh = static_cast<double>(y_scale) * height / 2;
    const double scale = std::max(std::fabs(x_scale), std::fabs(y_scale));
    // Using the larger scale for both axes can overstate the radius but never understate it, so
    // nothing in view is lost. A 40 by 20 part at scale 1 gives about 22.4.
    const auto r = static_cast<float>(scale * std::sqrt(double{width} * width + double{height} * height) / 2);
    // The half extents are rotated about (x, y) with y pointing down. A 40 by 20 part at (100,
    // 100) turned 90 degrees has hw = 20 and hh = 10, which puts its centre at (110, 80).
    const auto cx = static_cast<float>(x + (c * hw + s * hh));
    const auto cy = static_cast<float>(y - (s * hw - c * hh));
    if (!Visible(r, cx, cy)) return;
    const int32_t i = WrapFrame(frame, m_frameCount);
    const float radians = angle * kSpriteDegreesToRadians;
    if (!m_frames.empty()) {
        if (!TPageEntry_DrawGeneral(EntryOf(this, i), c1, c2, c3, c4, left, top, width, height, x, y, x_scale,
                                    y_scale, radians, alpha))
            Report("Error attempting to draw sprite (14) %s\n", this);
    } else if (!Texture_DrawGeneral(TextureOf(this, i), c1, c2, c3, c4, left, top, width, height, x, y,
                                    x_scale, y_scale, radians, alpha)) {
        Report("Error attempting to draw sprite (15) %s\n", this);
    }
}

void CSprite::DrawTiled(int32_t frame, bool horizontal, bool vertical, uint32_t colour, float x, float y,
                        float x_scale, float y_scale, float area_left, float area_top, float area_width,
                        float area_height, float alpha) {
    if (m_frameCount <= 0 || (frame < 0 && m_sequence)) return;
    const int32_t i = WrapFrame(frame, m_frameCount);
    // Vector sprites branch off before the nine-slice check, so that error concerns the other
    // types only.
    if (m_type == kSpriteVector) {
        DrawTiledVector(i, horizontal, vertical, colour, x, y, x_scale, y_scale, area_left, area_top,
                        area_width, area_height, alpha);
        return;
    }
    if (NineSliceEnabled()) {
        Runtime_Error("%s", kNineSliceError);
        return;
    }
    const float ox = static_cast<float>(m_xOrigin), oy = static_cast<float>(m_yOrigin);
    if (!m_frames.empty()) {
        // The page-entry call is not given the area; only the vector and texture paths receive it.
        if (!TPageEntry_DrawTiled(EntryOf(this, i), horizontal, vertical, colour, ox, oy, x, y, x_scale,
                                  y_scale, alpha))
            Report("Error attempting to draw sprite (16) %s\n", this);
    } else if (!Texture_DrawTiled(TextureOf(this, i), horizontal, vertical, colour, ox, oy, x, y, x_scale,
                                  y_scale, area_left, area_top, area_width, area_height, alpha)) {
        Report("Error attempting to draw sprite (17) %s\n", this);
    }
}

void CSprite::DrawTiledVector(int32_t frame, bool horizontal, bool vertical, uint32_t colour, float x,
                              float y, float x_scale, float y_scale, float area_left, float area_top,
                              float area_width, float area_height, float alpha) {
    // A zero scale would give tiles of no size, and there is nothing to draw.
    if (x_scale == 0 || y_scale == 0) return;
    const float d = std::fabs(x_scale) * static_cast<float>(m_width);
    const float e = std::fabs(y_scale) * static_cast<float>(m_height);
    // u and v are the distances from a tile's left and top edges to its origin. When mirrored, the
    // product is negative and the tile size is added: origin 10, width 64, scale -1 gives -10 + 64
    // = 54.
    float u = static_cast<float>(m_xOrigin) * x_scale, v = static_cast<float>(m_yOrigin) * y_scale;
    if (u < 0) u += d;
    if (v < 0) v += e;
    // First position and count along one axis.
    const auto lay = [](bool tile, float pos, float start, float offset, float size, float extent,
                        float* first, int64_t* count) {
        // An axis that is not tiled keeps the caller's position and one tile. The size test also
        // prevents the division by zero below.
        if (!tile || size <= 0) {
            *first = pos;
            *count = 1;
            return;
        }
        // Steps the first tile back so that it starts at or before the area's edge, and the extra
        // tile in the count covers the gap this leaves at the far end. With start 0, offset 0, pos
        // 70, size 64 and extent 320, f is 6, the first tile is at -58 and six tiles reach 326.
        const float f = WrapFloat(pos - start - offset, size);
        *count = static_cast<int64_t>(std::ceil(extent / size)) + 1;
        *first = start + offset + (f > 0 ? f - size : f);
    };
    float x0 = 0, y0 = 0;
    int64_t columns = 0, rows = 0;
    lay(horizontal, x, area_left, u, d, area_width, &x0, &columns);
    lay(vertical, y, area_top, v, e, area_height, &y0, &rows);
    constexpr int64_t kMaxTiles = 1 << 16;  // a tiny scale must not stall the frame
    columns = std::clamp<int64_t>(columns, 0, kMaxTiles);
    // Rows share the budget left by the columns, so the product never exceeds 65536: 1000 columns
    // allow at most 65 rows. The inner max avoids dividing by zero when a negative extent leaves
    // no columns.
    rows = std::clamp<int64_t>(rows, 0, kMaxTiles / std::max<int64_t>(columns, 1));
    // Each position is computed from the tile's index instead of by repeated addition, so rounding
    // errors do not build up across the grid.
    for (int64_t row = 0; row < rows; ++row)
        for (int64_t column = 0; column < columns; ++column)
            DrawVector(frame, colour, m_xOrigin, m_yOrigin, x0 + static_cast<float>(column) * d,
                       y0 + static_cast<float>(row) * e, x_scale, y_scale, 0, alpha);
}

// Gives -1 when there is no texture, which covers vector sprites and sprites without frames.
int64_t CSprite::GetTexture(int32_t frame) const {
    if (m_type == kSpriteVector || m_frameCount <= 0) return -1;
    const int32_t i = WrapFrame(frame, m_frameCount);
    // The page entry wins over a run-time texture. A null entry falls through to m_textures, a
    // fallback the drawers do not make once m_frames is filled.
    if (static_cast<size_t>(i) < m_frames.size() && EntryOf(this, i))
        return TPageEntry_Handle(EntryOf(this, i));
    if (static_cast<size_t>(i) < m_textures.size()) return m_textures[static_cast<size_t>(i)];
    return -1;
}
