// Drawing particle systems: sprites, the game data's shape images and the built-in shape quads,
// with additive blending switched only between particles that differ; and the depth queries of
// the depth-ordered room drawing.
#include <algorithm>
#include <cmath>

#include "draw/particle.h"
#include "draw/particle_detail.h"
#include "draw/sprite.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/texture_draw.h"
#include "gfx/vertex_batch.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kNoDepth = -1e9f;

inline float Wiggle(int64_t phase) {
    const float t = static_cast<float>(phase % 16) * 0.25f;
    return (t > 2.0f ? 4.0f - t : t) - 1.0f;
}

inline uint32_t AlphaByte(float alpha) {
    const float a = alpha * 255.0f;
    if (!(a > 0.0f)) return 0;
    return a >= 255.0f ? 255u : static_cast<uint32_t>(a);
}

// The six vertices of a quad with corners (x[i], y[i]) in the order top-left, top-right,
// bottom-right, bottom-left.
[[gnu::always_inline]] inline void PutQuad(TexturedVertex* v, const float (&x)[4], const float (&y)[4],
                                           uint32_t colour, float z) {
    v[0] = {0, 0, colour, x[0], y[0], z};
    v[1] = {1, 0, colour, x[1], y[1], z};
    v[2] = {1, 1, colour, x[2], y[2], z};
    v[3] = {1, 1, colour, x[2], y[2], z};
    v[4] = {0, 1, colour, x[3], y[3], z};
    v[5] = {0, 0, colour, x[0], y[0], z};
}

// The six vertices of a built-in shape at depth `z`, written at `v`.
[[gnu::always_inline]] inline void PutShapeQuad(TexturedVertex* v, float x, float y, float half_width,
                                                float half_height, float angle, uint32_t colour, float z) {
    const float cx = std::trunc(x), cy = std::trunc(y);
    const float lx[4] = {-half_width, half_width, half_width, -half_width};
    const float ly[4] = {-half_height, -half_height, half_height, half_height};
    // Each branch writes its own corners: merged into one array they would go through the stack.
    float px[4], py[4];
    if (std::fabs(angle) < 0.0001f) {
        for (int i = 0; i < 4; ++i) {
            px[i] = cx + lx[i];
            py[i] = cy + ly[i];
        }
        PutQuad(v, px, py, colour, z);
    } else {
        const float a = angle * kDegToRad;
        const float c = std::cos(a), s = std::sin(a);
        for (int i = 0; i < 4; ++i) {
            px[i] = cx + lx[i] * c + ly[i] * s;
            py[i] = cy - lx[i] * s + ly[i] * c;
        }
        PutQuad(v, px, py, colour, z);
    }
}

// Room for up to `most` quads of `texture` (at least one); null when the batch cannot take one
// even after a flush.
TexturedVertex* ReserveQuads(GLTexture* texture, int32_t most, int& granted) {
    void* v = Graphics_ReserveVertexGroups(kPrimTriangleList, texture, 24, 6, most, &granted);
    if (!v) [[unlikely]] {
        Graphics_FlushBatch();
        v = Graphics_ReserveVertexGroups(kPrimTriangleList, texture, 24, 6, most, &granted);
    }
    return static_cast<TexturedVertex*>(v);
}

// What a type draws with, looked up once for a run of particles of that type.
struct DrawType {
    const CParticleType* type = nullptr;
    CSprite* sprite = nullptr;
    TPageEntry* image = nullptr;
    GLTexture* texture = nullptr;
    bool ends = false;  // a sprite without frames or a shape outside the table

    void Take(const CParticleType* t) {
        *this = DrawType{};
        type = t;
        if (!t) return;
        if (Sprite_Exists(t->sprite)) {
            sprite = Sprite_Data(t->sprite);
            ends = sprite->m_frameCount <= 0;
        } else if (t->shape < 0 || t->shape >= kParticleShapeCount) {
            ends = true;
        } else if (!(image = Particle_ShapeImage(t->shape))) {
            texture = Particle_ShapeTexture(t->shape);
        }
    }
};

// What a built-in quad takes from its type and system, copied out so that the vertex stores (floats
// the compiler must assume may alias them) do not reload it for every particle.
struct QuadRun {
    GLTexture* texture;
    float xScale, yScale, sizeWiggle, orientationWiggle;
    bool relative;
    float systemX, systemY, z;
};

// Draws the built-in quads of the particles from `i` on (stepping by `step`, up to `end`) while they
// are of type `type_id`, and returns where that run ends; `stopped` is set when the batch gave no
// room even after a flush. The batch room is taken for many quads at a time and what the run
// leaves unwritten is given back. Without `kTurns` the type has no wiggles and no relative
// orientation, and the loop carries nothing for them.
template <bool kTurns>
int32_t DrawQuadRun(const CParticleSystem& s, const QuadRun& q, int32_t type_id, int32_t i, int32_t end,
                    int32_t step, bool& stopped) {
    TexturedVertex* v = nullptr;
    int room = 0;
    for (; i != end; i += step) {
        const CParticle& p = *s.particles[i];
        if (p.lifetime < 1) continue;
        if (p.type != type_id) break;
        if (room == 0) {
            v = ReserveQuads(q.texture, (end - i) * step, room);
            if (!v) {
                stopped = true;
                return i;
            }
        }
        float size = p.size, angle = p.orientation;
        if constexpr (kTurns) {
            const int64_t age = p.age, seed = p.seed;
            if (q.sizeWiggle != 0) size += Wiggle(age + seed) * q.sizeWiggle;
            if (q.orientationWiggle != 0) angle += Wiggle(age + 2 * seed) * q.orientationWiggle;
            if (q.relative) angle += p.direction;
        }
        const float sx = q.xScale * size, sy = q.yScale * size;
        const uint32_t colour = (p.colour & 0xFFFFFFu) | AlphaByte(p.alpha) << 24;
        PutShapeQuad(v, p.x + q.systemX, p.y + q.systemY, 32 * sx, 32 * sy, angle, colour, q.z);
        v += 6;
        --room;
    }
    if (room > 0) Graphics_ReturnVertices(6 * room);
    return i;
}

// Draws particles from index `from` to `to` inclusive, stepping by +1 or -1. Blending is normal at
// the start, and normal again whenever the drawing ends.
void DrawRange(const CParticleSystem& s, int32_t from, int32_t to, int32_t step) {
    bool additive = false;
    DrawType look;
    int32_t lookId = -1;
    look.Take(ParticleType_Get(lookId));
    const int32_t end = to + step;
    for (int32_t i = from; i != end; i += step) {
        const CParticle& p = *s.particles[i];
        // Such a particle was never stepped into a lifetime; unlike the older rule that ended the
        // system's drawing here, it is skipped alone so that the particles after it still show.
        if (p.lifetime < 1) continue;
        if (p.type != lookId) {
            lookId = p.type;
            look.Take(ParticleType_Get(lookId));
        }
        const CParticleType* t = look.type;
        if (!t) continue;
        if (look.ends) break;
        if (t->additive != additive) {
            additive = t->additive;
            GPU_SetBlendMode(additive ? 1 : 0);
        }
        if (look.texture) {
            const QuadRun q{
                look.texture,           t->xScale, t->yScale, t->sizeWiggle,  t->orientationWiggle,
                t->orientationRelative, s.x,       s.y,       g_GraphicsDepth};
            bool stopped = false;
            const bool turns = q.sizeWiggle != 0 || q.orientationWiggle != 0 || q.relative;
            i = turns ? DrawQuadRun<true>(s, q, lookId, i, end, step, stopped)
                      : DrawQuadRun<false>(s, q, lookId, i, end, step, stopped);
            if (stopped) break;
            // The loop's step would pass over the particle that ended the run.
            i -= step;
            continue;
        }
        const int64_t age = p.age, seed = p.seed;
        const float size = t->sizeWiggle != 0 ? p.size + Wiggle(age + seed) * t->sizeWiggle : p.size;
        float angle = p.orientation;
        if (t->orientationWiggle != 0) angle += Wiggle(age + 2 * seed) * t->orientationWiggle;
        if (t->orientationRelative) angle += p.direction;
        const float x = p.x + s.x, y = p.y + s.y;
        const float sx = t->xScale * size, sy = t->yScale * size;
        if (look.sprite) {
            int64_t frame = p.startFrame;
            if (t->animate)
                frame += t->stretch ? int64_t{look.sprite->m_frameCount} * p.age / p.lifetime : p.age;
            look.sprite->Draw(p.colour, static_cast<float>(frame), x, y, sx, sy, angle, p.alpha);
        } else if (look.image) {
            TPageEntry_DrawExt(look.image, p.colour, 32, 32, x, y, sx, sy, angle * kDegToRad, p.alpha);
        }
    }
    GPU_SetBlendMode(0);
}

void DrawSystem(const CParticleSystem& s) {
    if (s.count <= 0) return;
    if (s.oldToNew)
        DrawRange(s, 0, s.count - 1, 1);
    else
        DrawRange(s, s.count - 1, 0, -1);
}

bool Drawn(const CParticleSystem* s) {
    return s && s->automaticDraw;
}

}  // namespace

void ParticleSystem_Draw(int32_t id) {
    const CParticleSystem* s = ParticleSystem_Get(id);
    if (Drawn(s)) DrawSystem(*s);
}

void ParticleSystem_DrawIt(int32_t id) {
    if (const CParticleSystem* s = ParticleSystem_Get(id)) DrawSystem(*s);
}

float ParticleSystem_GetMaxDrawDepth() {
    float best = kNoDepth;
    bool any = false;
    for (int32_t id = 0; id < ParticleSystem_TableSize(); ++id) {
        const CParticleSystem* s = ParticleSystem_Get(id);
        if (!Drawn(s) || (any && s->depth <= best)) continue;
        best = s->depth;
        any = true;
    }
    return best;
}

float ParticleSystem_GetNextDrawDepth(float depth) {
    float best = kNoDepth;
    bool any = false;
    for (int32_t id = 0; id < ParticleSystem_TableSize(); ++id) {
        const CParticleSystem* s = ParticleSystem_Get(id);
        if (!Drawn(s) || !(s->depth < depth) || (any && s->depth <= best)) continue;
        best = s->depth;
        any = true;
    }
    return best;
}

void ParticleSystem_DrawAtDepth(float depth) {
    for (int32_t id = 0; id < ParticleSystem_TableSize(); ++id) {
        const CParticleSystem* s = ParticleSystem_Get(id);
        if (Drawn(s) && std::fabs(s->depth - depth) < 0.01f) DrawSystem(*s);
    }
}
