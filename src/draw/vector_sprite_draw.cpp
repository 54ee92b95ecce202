// Replaying a vector sprite frame: each element's shapes through the element matrix and the sprite
// transform into the vertex batch as triangle lists, masks through the stencil buffer, and with
// antialiasing on the tool's fringes widened to the antialiasing level in screen pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "draw/graphics_builtins.h"
#include "draw/sprite.h"
#include "draw/vector_sprite.h"
#include "gfx/gl_backend.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/matrix.h"
#include "gfx/shader.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"

namespace {

constexpr int kStencilFuncEqual = 3, kStencilFuncAlways = 8;
constexpr int kStencilKeep = 1, kStencilIncrement = 7, kStencilDecrement = 8;
// EmitTriangles and EmitFringe choose between these by Paint::textured and hand the same flag to
// PutVertex, so the reserved layout and the vertex struct written into it must change together.
constexpr int kLayoutColour = 16, kLayoutTextured = 24;

Matrix4x4 Identity() {
    Matrix4x4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    return m;
}
// The offset sits in row 3 because points are row vectors multiplied from the left. Times(a, b)
// therefore applies a first and b second, and the matrix chains below read left to right.
Matrix4x4 Translation(float x, float y) {
    Matrix4x4 m = Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    return m;
}
Matrix4x4 Scale(float x, float y) {
    Matrix4x4 m = Identity();
    m.m[0][0] = x;
    m.m[1][1] = y;
    return m;
}
Matrix4x4 Times(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 out;
    Matrix_Multiply(out, a, b);
    return out;
}

int32_t Clamp255(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255));
}
uint8_t Byte(uint32_t word, int k) {
    return static_cast<uint8_t>(word >> (8 * k));
}
uint32_t Pack(const int32_t c[4]) {
    return static_cast<uint32_t>(c[0]) | static_cast<uint32_t>(c[1]) << 8 |
           static_cast<uint32_t>(c[2]) << 16 | static_cast<uint32_t>(c[3]) << 24;
}

// A solid colour through the draw colour and the colour transform, in signed arithmetic.
uint32_t SolidColour(uint32_t q, const int32_t d[4], const int32_t mult[4], const int32_t add[4]) {
    // Both shifts divide by 256, so full white under a white draw colour gives 255 * 255 >> 8 =
    // 254, and the neutral multiplier 256 keeps it at 254. A negative multiplier gives a negative
    // value, which the clamp turns into 0 unless the add lifts it.
    int32_t c[4];
    for (int k = 0; k < 4; ++k) {
        const int64_t tinted = (int64_t{Byte(q, k)} * d[k]) >> 8;
        c[k] = Clamp255(((tinted * mult[k]) >> 8) + add[k]);
    }
    return Pack(c);
}
// A textured fill's vertex colour: the draw colour through the transform, products unsigned.
uint32_t TexturedColour(const int32_t d[4], const int32_t mult[4], const int32_t add[4]) {
    int32_t c[4];
    for (int k = 0; k < 4; ++k) {
        // The cast wraps a negative product to a large one, which the clamp then holds at 255: 255
        // * -256 becomes 16776961 after the shift. SolidColour gives 0 for the same multiplier.
        // With the neutral 256, a 255 stays 255.
        const uint32_t product = static_cast<uint32_t>(int64_t{d[k]} * mult[k]) >> 8;
        c[k] = Clamp255(int64_t{product} + add[k]);
    }
    return Pack(c);
}

// Scratch points shared by every draw, valid inside one item draw.
struct Scratch {
    // Each buffer holds 65536 x, y pairs, exactly the span of a uint16_t index: index 65535 reads
    // floats 131070 and 131071, the last two. Lowering kVectorMaxPoints would let the emitters
    // read past the end.
    std::vector<float> fill = std::vector<float>(2 * kVectorMaxPoints);
    std::vector<float> fillFringe = std::vector<float>(2 * kVectorMaxPoints);
    std::vector<float> stroke = std::vector<float>(2 * kVectorMaxPoints);
    std::vector<float> strokeFringe = std::vector<float>(2 * kVectorMaxPoints);
};
Scratch& Points() {
    // Allocated on the first item draw and kept for the life of the process. Each subshape
    // overwrites what the one before it left, so nothing may hold on to these points after its
    // triangles are emitted.
    static auto* scratch = new Scratch();
    return *scratch;
}

// Applies the 2D affine part of e and ignores z and w. The caller keeps count within both the
// input pairs and the kVectorMaxPoints pairs of the output, since neither is checked here.
void Transform(const std::vector<float>& in, size_t count, const Matrix4x4& e, float* out) {
    const float a = e.m[0][0], b = e.m[0][1], c = e.m[1][0], d = e.m[1][1], tx = e.m[3][0], ty = e.m[3][1];
    for (size_t i = 0; i < count; ++i) {
        const float x = in[2 * i], y = in[2 * i + 1];
        out[2 * i] = x * a + y * c + tx;
        out[2 * i + 1] = x * b + y * d + ty;
    }
}
// The outer fringe points: each point moved by s x its offset through the linear part of E.
void Fringe(const float* inner, const std::vector<float>& offsets, size_t count, float s, const Matrix4x4& e,
            float* out) {
    // The translation is left out because the inner points already carry it; adding it again would
    // throw the outer edge away from the shape. Offsets pair with points by index, so both arrays
    // need count entries.
    const float a = e.m[0][0], b = e.m[0][1], c = e.m[1][0], d = e.m[1][1];
    for (size_t i = 0; i < count; ++i) {
        const float ox = s * offsets[2 * i], oy = s * offsets[2 * i + 1];
        out[2 * i] = inner[2 * i] + ox * a + oy * c;
        out[2 * i + 1] = inner[2 * i + 1] + ox * b + oy * d;
    }
}

// How a run of vertices is coloured and textured.
struct Paint {
    GLTexture* texture = nullptr;
    bool textured = false;
    // The colour of the shape's own points and the colour of the outer fringe points; the blend
    // between them across the fringe is what softens the edge.
    uint32_t main = 0, fringe = 0;
    // Solid output on a texture samples one texel.
    float u = 0, v = 0;
    // Texture coordinates from untransformed points through U; null for the fixed (u, v).
    const Matrix4x4* uv = nullptr;
    // Must be set whenever uv is, and offsets too when a fringe is emitted, because UV reads them
    // without a check. They are borrowed from the subshape, and uv from the drawing function's
    // local matrix.
    const std::vector<float>* points = nullptr;
    const std::vector<float>* offsets = nullptr;
    float s = 1;
};

void PutVertex(uint8_t*& at, bool textured, float x, float y, float z, uint32_t colour, float u, float v) {
    if (textured) {
        TexturedVertex t{u, v, colour, x, y, z};
        // The destination is a plain byte pointer into the reserved batch space, so the vertex is
        // copied in rather than written through a cast. The pointer is advanced for the caller,
        // ready for the next vertex.
        std::memcpy(at, &t, sizeof t);
        at += sizeof t;
    } else {
        ColourVertex c{x, y, z, colour};
        std::memcpy(at, &c, sizeof c);
        at += sizeof c;
    }
}

void UV(const Paint& p, uint16_t i, bool outer, float* u, float* v) {
    if (!p.uv) {
        *u = p.u;
        *v = p.v;
        return;
    }
    float x = (*p.points)[2 * size_t{i}], y = (*p.points)[2 * size_t{i} + 1];
    // An outer fringe vertex takes its texture coordinates from the point moved by the same scaled
    // offset that Fringe used, still in local units. The texture thus runs on into the fringe
    // instead of stretching across it.
    if (outer) {
        x += p.s * (*p.offsets)[2 * size_t{i}];
        y += p.s * (*p.offsets)[2 * size_t{i} + 1];
    }
    const Matrix4x4& m = *p.uv;
    *u = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
    *v = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
}

void EmitTriangles(const std::vector<uint16_t>& indices, const float* a, const Paint& p) {
    const size_t triangles = indices.size() / 3;
    // Splits long lists at whole triangles: a batch limit of 1000 gives chunks of 333 triangles,
    // or 999 vertices. The minimum of 1 keeps the loop advancing when the limit is below 3. One or
    // two leftover indices are dropped by the division above.
    const size_t chunk = std::max(1, Graphics_GetMaxBatchVertices() / 3);
    const float z = g_GraphicsDepth;
    const int layout = p.textured ? kLayoutTextured : kLayoutColour;
    for (size_t first = 0; first < triangles; first += chunk) {
        const size_t n = std::min(chunk, triangles - first);
        auto* at = static_cast<uint8_t*>(
            Graphics_ReserveVertices(kPrimTriangleList, p.texture, layout, static_cast<int>(3 * n)));
        // When no space is reserved, the rest of this list is abandoned; chunks already written
        // stay in the batch.
        if (!at) return;
        for (size_t k = 3 * first; k < 3 * (first + n); ++k) {
            const uint16_t i = indices[k];
            float u = 0, v = 0;
            if (p.textured) UV(p, i, false, &u, &v);
            PutVertex(at, p.textured, a[2 * i], a[2 * i + 1], z, p.main, u, v);
        }
    }
}

void EmitFringe(const std::vector<uint16_t>& edges, const float* a, const float* b, const Paint& p) {
    const size_t count = edges.size() / 2;
    // Each edge becomes a quad of two triangles, so six vertices per edge must stay together in
    // one reservation.
    const size_t chunk = std::max(1, Graphics_GetMaxBatchVertices() / 6);
    const float z = g_GraphicsDepth;
    const int layout = p.textured ? kLayoutTextured : kLayoutColour;
    for (size_t first = 0; first < count; first += chunk) {
        const size_t n = std::min(chunk, count - first);
        auto* at = static_cast<uint8_t*>(
            Graphics_ReserveVertices(kPrimTriangleList, p.texture, layout, static_cast<int>(6 * n)));
        if (!at) return;
        for (size_t k = first; k < first + n; ++k) {
            const uint16_t i = edges[2 * k], j = edges[2 * k + 1];
            // Inner i, inner j, outer i; outer i, inner j, outer j.
            const struct {
                uint16_t index;
                bool outer;
            } order[6] = {{i, false}, {j, false}, {i, true}, {i, true}, {j, false}, {j, true}};
            for (const auto& o : order) {
                // Inner corners come from the shape's points with the main colour, outer ones from
                // the widened points with the fringe colour. Both arrays use the same index, which
                // is why a fringe requires as many offsets as points.
                const float* from = o.outer ? b : a;
                float u = 0, v = 0;
                if (p.textured) UV(p, o.index, o.outer, &u, &v);
                PutVertex(at, p.textured, from[2 * o.index], from[2 * o.index + 1], z,
                          o.outer ? p.fringe : p.main, u, v);
            }
        }
    }
}

// Screen pixels per local unit of E, turned into the factor that makes a fringe offset `level`
// pixels wide.
float AntialiasScale(const Matrix4x4& e) {
    Matrix4x4 world, view, projection;
    Graphics_GetMatrix(kMatrixWorld, &world);
    Graphics_GetMatrix(kMatrixView, &view);
    Graphics_GetMatrix(kMatrixProjection, &projection);
    // Takes local units all the way to clip space, so sprite scaling, the camera and the
    // projection all count towards the pixel size.
    const Matrix4x4 f = Times(Times(Times(e, world), view), projection);
    int vx = 0, vy = 0, vw = 0, vh = 0;
    Graphics_GetViewport(&vx, &vy, &vw, &vh);
    const float z = g_GraphicsDepth;
    float sx[3], sy[3];
    // The origin and one unit step along each local axis; the distances between their projections
    // give the screen size of a local unit.
    const float local[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int k = 0; k < 3; ++k) {
        const float x = local[k][0], y = local[k][1];
        float out[4];
        for (int c = 0; c < 4; ++c) out[c] = x * f.m[0][c] + y * f.m[1][c] + z * f.m[2][c] + f.m[3][c];
        // Normalised coordinates span 2 across the viewport, so multiplying by the full width
        // gives twice the pixels; the 0.5 in h below corrects this. The offset and the direction
        // of y don't matter, as only differences are measured.
        sx[k] = out[0] / out[3] * static_cast<float>(vw);
        sy[k] = out[1] / out[3] * static_cast<float>(vh);
    }
    const auto length = [](float dx, float dy) {
        const float l = std::sqrt(dx * dx + dy * dy);
        return l > 0 ? l : 0.0f;  // NaN too
    };
    const float d1 = length(sx[1] - sx[0], sy[1] - sy[0]), d2 = length(sx[2] - sx[0], sy[2] - sy[0]);
    // The longer axis decides under uneven scaling. If a unit step spans 0.0001 in normalised x on
    // a 1000 pixel wide viewport, d1 is 0.1, h is 0.05 pixel and the factor is 20 times the level.
    // A collapsed or NaN size falls back to a factor of 1.
    const float h = 0.5f * std::max(d1, d2);
    return (h > 0 ? 1.0f / h : 1.0f) * Graphics_SwfAntialiasLevel();
}

// What stays the same for all shapes of one element: its full matrix e, the gradient mapping g,
// the draw colour d and its zero-alpha twin d0. The pointers refer to locals of the callers, so it
// must not outlive the element's draw.
struct ElementDraw {
    const Matrix4x4* e;
    const Matrix4x4* g;
    const int32_t* d;
    const int32_t* d0;
    const VectorElement* element;
    float s;
    bool antialias;
    bool texturedSolid;
    GLTexture* solidTexture;
    float uSolid, vSolid;
};

void SetRepeat(bool on) {
    // Changes sampler 0 for whatever is drawn next as well. Solid fills and strokes leave it as
    // they find it, and DrawVector puts the caller's values back at the end.
    GPUState::SetSamplerState(0, kSamplerAddressU, on ? 0u : 1u);
    GPUState::SetSamplerState(0, kSamplerAddressV, on ? 0u : 1u);
}

}  // namespace

// One shape item of an element. Returns early only through the shape loop's own rules.
static void VectorSprite_DrawItem(const CSprite* sprite, const VectorItem& item, const ElementDraw& x) {
    Scratch& scratch = Points();
    const VectorElement& el = *x.element;
    // The starting paint for solid fills and for strokes; just the two colours are filled in per
    // use.
    Paint solid;
    solid.textured = x.texturedSolid;
    solid.texture = x.texturedSolid ? x.solidTexture : nullptr;
    solid.u = x.uSolid;
    solid.v = x.vSolid;
    for (const VectorShape& shape : item.shapes) {
        for (const VectorSubshape& sub : shape.subshapes) {
            const size_t points = sub.points.size() / 2;
            bool fill_fringe = false;
            // Fill and stroke are independent: a subshape without a fill index or fill triangles
            // goes straight on to its stroke.
            if (sub.fillIndex >= 0 && !sub.triangles.empty()) {
                if (points > static_cast<size_t>(kVectorMaxPoints)) {
                    DebugConsole().Output("SWF subshape has too many verts!!\n");
                    // Skips the whole subshape, stroke included, before anything is written past
                    // the scratch buffer. The fringe limit below does the same.
                    continue;
                }
                Transform(sub.points, points, *x.e, scratch.fill.data());
                const size_t offsets = sub.fillFringeOffsets.size() / 2;
                if (x.antialias && offsets > 0) {
                    if (offsets > static_cast<size_t>(kVectorMaxPoints)) {
                        DebugConsole().Output("SWF subshape has too many aa verts!!\n");
                        continue;
                    }
                    // Offsets that do not run parallel to the points give no fringe.
                    if (offsets == points) {
                        Fringe(scratch.fill.data(), sub.fillFringeOffsets, offsets, x.s, *x.e,
                               scratch.fillFringe.data());
                        fill_fringe = true;
                    }
                }
                const VectorFillStyle* fill = shape.fills[static_cast<size_t>(sub.fillIndex)].get();
                Paint paint;
                Matrix4x4 u;
                // An absent fill, or one whose texture can't be found, clears this and loses just
                // the fill; the stroke still follows. end_shape is stronger: it also drops the
                // stroke and the remaining subshapes of this shape, and the next shape carries on.
                bool draw = fill != nullptr;
                bool end_shape = false;
                if (fill && fill->kind == kVectorFillSolid) {
                    paint = solid;
                    paint.main = SolidColour(fill->colour, x.d, el.mult, el.add);
                    // The fringe uses d0, whose alpha is 0, and add2, so its alpha is add2's alpha
                    // alone, clamped. With that at 0 the outer edge is fully transparent.
                    paint.fringe = SolidColour(fill->colour, x.d0, el.mult, el.add2);
                } else if (fill && fill->kind == kVectorFillGradient) {
                    if (fill->pageEntry < 0) {
                        paint.texture = fill->texture;
                        // A point goes through the fill's matrix into gradient space and then
                        // through g into the 0 to 1 range of the gradient's own texture.
                        u = Times(fill->matrix, *x.g);
                    } else {
                        const TPageEntry* entry =
                            static_cast<size_t>(fill->pageEntry) < sprite->m_frames.size()
                                ? sprite->m_frames[static_cast<size_t>(fill->pageEntry)]
                                : nullptr;
                        const TextureEntry* page = entry ? Texture_GetEntry(entry->tp) : nullptr;
                        if (!page || !page->texture) {
                            end_shape = true;
                        } else {
                            paint.texture = page->texture;
                            // The gradient lives inside a texture page here, so the 0 to 1 range
                            // is squeezed onto the entry. A 64 texel wide entry at x 10 maps 0 to
                            // texel 10 and 1 to texel 73, which is still inside it.
                            u = Times(
                                Times(Times(fill->matrix, *x.g), Scale((entry->w - 1) * page->texelWidth,
                                                                       (entry->h - 1) * page->texelHeight)),
                                Translation(entry->x * page->texelWidth, entry->y * page->texelHeight));
                        }
                    }
                    if (!end_shape) SetRepeat(true);
                    draw = paint.texture != nullptr;
                } else if (fill && fill->kind == kVectorFillBitmap) {
                    const VectorItem* bitmap =
                        fill->bitmapItem >= 0
                            ? sprite->m_vectorItems[static_cast<size_t>(fill->bitmapItem)].get()
                            : nullptr;
                    // Stays false unless a texture turns up, so a fill without a matching bitmap
                    // item draws nothing.
                    draw = false;
                    if (bitmap && bitmap->pageEntry < 0) {
                        const TextureEntry* t = Texture_GetEntry(bitmap->textureId);
                        if (t && t->texture) {
                            paint.texture = t->texture;
                            // The fill matrix gives bitmap pixels, which the texel size turns into
                            // texture coordinates.
                            u = Times(fill->matrix, Scale(t->texelWidth, t->texelHeight));
                            draw = true;
                        }
                    } else if (bitmap) {
                        const TPageEntry* entry =
                            static_cast<size_t>(bitmap->pageEntry) < sprite->m_frames.size()
                                ? sprite->m_frames[static_cast<size_t>(bitmap->pageEntry)]
                                : nullptr;
                        const TextureEntry* page = entry ? Texture_GetEntry(entry->tp) : nullptr;
                        if (!page || !page->texture) {
                            end_shape = true;
                        } else {
                            // The entry may be stored at another size than the original bitmap,
                            // and these ratios convert original pixels to page texels. The minimum
                            // of 1 keeps an original size of 0 from dividing by zero.
                            const float sx = static_cast<float>(entry->w) /
                                             static_cast<float>(std::max<int16_t>(entry->ow, 1));
                            const float sy = static_cast<float>(entry->h) /
                                             static_cast<float>(std::max<int16_t>(entry->oh, 1));
                            paint.texture = page->texture;
                            // The entry's position is divided by the ratio first because the scale
                            // that follows multiplies it back. With w 50, ow 100 and x 10, the
                            // ratio is 0.5 and pixel 40 becomes (40 + 20) * 0.5 = texel 30, the
                            // same as 10 + 40 * 0.5.
                            u = Times(Translation(entry->x / sx, entry->y / sy),
                                      Scale(sx * page->texelWidth, sy * page->texelHeight));
                            // Has to come before the page mapping in the chain, as it is what
                            // turns shape points into bitmap pixels.
                            u = Times(fill->matrix, u);
                            draw = true;
                        }
                    }
                    // Modes 0 and 2 switch repeating off; other values switch it on.
                    if (draw) SetRepeat(fill->mode != 0 && fill->mode != 2);
                } else {
                    draw = false;
                }
                if (end_shape) break;
                if (draw && fill->kind != kVectorFillSolid) {
                    paint.textured = true;
                    paint.main = TexturedColour(x.d, el.mult, el.add);
                    paint.fringe = TexturedColour(x.d0, el.mult, el.add2);
                    // Texture coordinates are computed from the untransformed points, so the
                    // texture moves, turns and scales with the shape. u must stay alive until the
                    // emit calls below are done.
                    paint.uv = &u;
                    paint.points = &sub.points;
                    paint.offsets = &sub.fillFringeOffsets;
                    paint.s = x.s;
                }
                // The fringe goes into the batch first, so the body is drawn over it where they
                // meet.
                if (draw) {
                    if (fill_fringe)
                        EmitFringe(sub.fillFringeEdges, scratch.fill.data(), scratch.fillFringe.data(),
                                   paint);
                    EmitTriangles(sub.triangles, scratch.fill.data(), paint);
                }
            }
            if (sub.lineIndex >= 0 && !sub.strokeTriangles.empty()) {
                // Too many stroke points are cut off rather than refused. The uint16_t triangle
                // indices can't reach beyond the first 65536 anyway.
                const size_t stroke_points = std::min(sub.strokePoints.size() / 2, size_t{kVectorMaxPoints});
                Transform(sub.strokePoints, stroke_points, *x.e, scratch.stroke.data());
                const size_t offsets = sub.strokeFringeOffsets.size() / 2;
                // The fringe needs one offset per original stroke point, counted before the cut,
                // so a stroke that was cut off gets none.
                const bool stroke_fringe = x.antialias && offsets > 0 &&
                                           offsets == sub.strokePoints.size() / 2 &&
                                           offsets <= size_t{kVectorMaxPoints};
                if (stroke_fringe)
                    Fringe(scratch.stroke.data(), sub.strokeFringeOffsets, offsets, x.s, *x.e,
                           scratch.strokeFringe.data());
                const uint32_t q = shape.strokeColours[static_cast<size_t>(sub.lineIndex)];
                // Strokes are always a plain colour, but they keep the textured form of solid when
                // a shader is active.
                Paint paint = solid;
                paint.main = SolidColour(q, x.d, el.mult, el.add);
                paint.fringe = SolidColour(q, x.d0, el.mult, el.add2);
                if (stroke_fringe)
                    EmitFringe(sub.strokeFringeEdges, scratch.stroke.data(), scratch.strokeFringe.data(),
                               paint);
                EmitTriangles(sub.strokeTriangles, scratch.stroke.data(), paint);
            }
        }
    }
}

// Joins the element's own matrix with the sprite transform and gathers the values that its shapes
// share. DrawVector also calls this to draw masks into the stencil buffer, both to add them and to
// take them away.
static void VectorSprite_DrawElement(const CSprite* sprite, const VectorElement& element, const Matrix4x4& m,
                                     const Matrix4x4& g, const int32_t d[4], const int32_t d0[4],
                                     bool antialias) {
    const Matrix4x4 e = Times(element.matrix, m);
    ElementDraw x{&e,        &g,    d,       d0, &element, antialias ? AntialiasScale(e) : 1.0f,
                  antialias, false, nullptr, 0,  0};
    // While a shader is set and the sprite's first page entry has a texture, solid geometry is
    // sent as textured vertices too, all sampling the single point at that entry's corner.
    // Otherwise solid vertices carry no texture coordinates.
    if (!sprite->m_frames.empty() && sprite->m_frames[0] && g_CurrentShader) {
        const TPageEntry* entry = sprite->m_frames[0];
        const TextureEntry* page = Texture_Exists(entry->tp) ? Texture_GetEntry(entry->tp) : nullptr;
        if (page && page->texture) {
            x.texturedSolid = true;
            x.solidTexture = page->texture;
            x.uSolid = entry->x * page->texelWidth;
            x.vSolid = entry->y * page->texelHeight;
        }
    }
    if (element.drawn == 0) return;
    const VectorItem* item = sprite->m_vectorItems[static_cast<size_t>(element.itemIndex)].get();
    // Bitmap items are not drawn by themselves; they reach the screen as the texture of a shape's
    // bitmap fill.
    if (item && item->kind == kVectorItemShape) VectorSprite_DrawItem(sprite, *item, x);
}

// Draws the elements in stored order and treats those with a clip depth as masks. An open mask
// adds one to the stencil where it covers, and later elements pass where the count equals the
// number of open masks. This relies on the stencil holding 0 there beforehand.
void CSprite::DrawVector(int32_t frame, uint32_t colour, int32_t x_origin, int32_t y_origin, float x, float y,
                         float x_scale, float y_scale, float angle, float alpha) {
    // Leaves before any state has been read or changed, so nothing needs restoring.
    if (m_vectorItems.empty() || !m_vectorFrameData || m_vectorFrameData->frameCount <= 0 ||
        m_vectorFrameData->frames.empty())
        return;
    // The order matters: saved[k] belongs to entry k, and the colour and depth write masks are
    // picked out below as entries 4 and 5.
    const int saved_render[6] = {kRenderStencilRef,  kRenderStencilEnable,    kRenderStencilFunc,
                                 kRenderStencilPass, kRenderColorWriteEnable, kRenderZWriteEnable};
    uint32_t saved[8];
    for (int k = 0; k < 6; ++k) saved[k] = GPUState::GetRenderState(saved_render[k]);
    saved[6] = GPUState::GetSamplerState(0, kSamplerAddressU);
    saved[7] = GPUState::GetSamplerState(0, kSamplerAddressV);
    const uint32_t colour_write = saved[4], z_write = saved[5];

    const VectorFrame& f = m_vectorFrameData->frames[static_cast<size_t>(
        WrapFrame(frame, static_cast<int32_t>(m_vectorFrameData->frames.size())))];
    const float a = std::trunc(alpha * 255.0f);
    // Range and NaN are tested while still a float, since converting an out-of-range float to an
    // integer is undefined. An alpha of 0.5 gives 127.5 and truncates to 127; 2.0 gives 255.
    const int32_t alpha_byte = a > 255.0f ? 255 : a < 0.0f || std::isnan(a) ? 0 : static_cast<int32_t>(a);
    // Lowest byte first, matching Byte and Pack. The top byte of colour is ignored because alpha
    // has its own argument.
    const int32_t d[4] = {static_cast<int32_t>(colour & 0xFF), static_cast<int32_t>((colour >> 8) & 0xFF),
                          static_cast<int32_t>((colour >> 16) & 0xFF), alpha_byte};
    const int32_t d0[4] = {d[0], d[1], d[2], 0};
    Matrix4x4 rotation;
    Matrix_BuildRotationZ(rotation, angle);
    // Moves the origin to zero, scales, rotates, then places at (x, y), so scaling and rotation
    // turn around the origin. The origin is in pixels and shapes are in 1/20 pixel: an origin of
    // 16 becomes -320 units, which the scale of 0.05 brings back to 16 pixels.
    const Matrix4x4 m = Times(
        Times(Times(Translation(-static_cast<float>(x_origin) / 0.05f, -static_cast<float>(y_origin) / 0.05f),
                    Scale(0.05f * x_scale, 0.05f * y_scale)),
              rotation),
        Translation(x, y));
    // Maps gradient space from -16384..16384 to 0..1: -16384 / 32768 + 0.5 = 0, and 16384 gives 1.
    const Matrix4x4 g = Times(Scale(1.0f / 32768.0f, 1.0f / 32768.0f), Translation(0.5f, 0.5f));
    const bool antialias = Graphics_SwfAntialiasing();

    const auto masking = [](uint32_t pass, uint32_t func) {
        GPUState::SetRenderState(kRenderStencilFunc, func);
        GPUState::SetRenderState(kRenderStencilPass, pass);
    };
    const auto writes = [](uint32_t colour_mask, uint32_t depth) {
        GPUState::SetRenderState(kRenderColorWriteEnable, colour_mask);
        GPUState::SetRenderState(kRenderZWriteEnable, depth);
    };
    // The masks now open. They point into the frame's element list, which doesn't change during
    // the draw.
    std::vector<const VectorElement*> masks;
    masks.reserve(f.elements.size());
    for (const VectorElement& el : f.elements) {
        for (size_t k = 0; k < masks.size();) {
            // A mask covers elements up to and including its clip depth: with clipDepth 5 it still
            // holds at depth 5 and is closed by the first element at depth 6. After the erase, k
            // already names the next mask.
            if (masks[k]->clipDepth >= el.depth) {
                ++k;
                continue;
            }
            // Closing a mask draws it once more with the stencil counting down, which undoes its
            // earlier increment. The test must always pass and colour and depth writes must be
            // off, or the mask would be clipped or become visible.
            masking(kStencilDecrement, kStencilFuncAlways);
            writes(0, 0);
            VectorSprite_DrawElement(this, *masks[k], m, g, d, d0, false);
            masks.erase(masks.begin() + static_cast<std::ptrdiff_t>(k));
            // The reference follows the number of masks still open, otherwise the remaining
            // content would be compared with a count that no pixel reaches.
            GPUState::SetRenderState(kRenderStencilRef, static_cast<uint32_t>(masks.size()));
            masking(kStencilKeep, kStencilFuncEqual);
            writes(colour_write, z_write);
        }
        const bool mask = el.clipDepth >= 1;
        if (mask) {
            masks.push_back(&el);
            GPUState::SetRenderState(kRenderStencilEnable, 1);
            // A new mask is counted even outside the masks around it. Where just the inner of two
            // covers, the count is 1 and the reference is 2, so content shows only where both
            // overlap.
            masking(kStencilIncrement, kStencilFuncAlways);
            writes(0, 0);
        } else if (masks.empty()) {
            // With no mask open, the stencil test is off and the element draws unclipped. With
            // masks open, the equal test set earlier still applies.
            GPUState::SetRenderState(kRenderStencilEnable, 0);
        }
        // Masks are drawn without fringes, as fringe triangles would add to the stencil outside
        // the mask's shape. The closing passes also leave them out, so that the same geometry is
        // taken away.
        VectorSprite_DrawElement(this, el, m, g, d, d0, antialias && !mask);
        if (mask) {
            GPUState::SetRenderState(kRenderStencilRef, static_cast<uint32_t>(masks.size()));
            // From here on the content under the mask draws normally, with the caller's own write
            // masks rather than everything enabled.
            masking(kStencilKeep, kStencilFuncEqual);
            writes(colour_write, z_write);
        }
    }
    // Masks that reach to the end of the frame are undone too, so their counts don't stay behind
    // in the stencil buffer for the next draw. The test is still enabled here, since it is
    // switched off only when no mask is open.
    if (!masks.empty()) {
        masking(kStencilDecrement, kStencilFuncAlways);
        writes(0, 0);
        for (const VectorElement* el : masks) VectorSprite_DrawElement(this, *el, m, g, d, d0, false);
    }
    for (int k = 0; k < 6; ++k) GPUState::SetRenderState(saved_render[k], saved[k]);
    GPUState::SetSamplerState(0, kSamplerAddressU, saved[6]);
    GPUState::SetSamplerState(0, kSamplerAddressV, saved[7]);
}
