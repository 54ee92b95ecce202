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

// The six vertices of a built-in shape; false when the batch cannot take them even after a flush.
bool DrawShapeQuad(GLTexture* texture, float x, float y, float half_width, float half_height, float angle,
                   uint32_t colour) {
    auto* v = static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleList, texture, 24, 6));
    if (!v) {
        Graphics_FlushBatch();
        v = static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleList, texture, 24, 6));
        if (!v) return false;
    }
    const float cx = std::trunc(x), cy = std::trunc(y);
    float px[4], py[4];
    const float lx[4] = {-half_width, half_width, half_width, -half_width};
    const float ly[4] = {-half_height, -half_height, half_height, half_height};
    if (std::fabs(angle) < 0.0001f) {
        for (int i = 0; i < 4; ++i) {
            px[i] = cx + lx[i];
            py[i] = cy + ly[i];
        }
    } else {
        const float a = angle * kDegToRad;
        const float c = std::cos(a), s = std::sin(a);
        for (int i = 0; i < 4; ++i) {
            px[i] = cx + lx[i] * c + ly[i] * s;
            py[i] = cy - lx[i] * s + ly[i] * c;
        }
    }
    const float z = g_GraphicsDepth;
    v[0] = {0, 0, colour, px[0], py[0], z};
    v[1] = {1, 0, colour, px[1], py[1], z};
    v[2] = {1, 1, colour, px[2], py[2], z};
    v[3] = {1, 1, colour, px[2], py[2], z};
    v[4] = {0, 1, colour, px[3], py[3], z};
    v[5] = {0, 0, colour, px[0], py[0], z};
    return true;
}

// Draws particles from index `from` to `to` inclusive, stepping by +1 or -1. Blending is normal at
// the start, and normal again whenever the drawing ends.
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

// Draws particles from index `from` to `to` inclusive, stepping by +1 or -1. Blending is normal at
// the start, and normal again whenever the drawing ends.
void DrawRange(const CParticleSystem& s, int32_t from, int32_t to, int32_t step) {
    bool additive = false;
    DrawType look;
    int32_t lookId = -1;
    look.Take(ParticleType_Get(lookId));
    for (int32_t i = from; i != to + step; i += step) {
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
        const int64_t age = p.age, seed = p.seed;
        const float size = t->sizeWiggle != 0 ? p.size + Wiggle(age + seed) * t->sizeWiggle : p.size;
        float angle = p.orientation;
        if (t->orientationWiggle != 0) angle += Wiggle(age + 2 * seed) * t->orientationWiggle;
        if (t->orientationRelative) angle += p.direction;
        if (t->additive != additive) {
            additive = t->additive;
            GPU_SetBlendMode(additive ? 1 : 0);
        }
        const float x = p.x + s.x, y = p.y + s.y;
        const float sx = t->xScale * size, sy = t->yScale * size;
        if (look.texture) {
            const uint32_t colour = (p.colour & 0xFFFFFFu) | AlphaByte(p.alpha) << 24;
            if (!DrawShapeQuad(look.texture, x, y, 32 * sx, 32 * sy, angle, colour)) break;
        } else if (look.sprite) {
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
