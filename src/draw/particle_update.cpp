// The per-step update of particle systems: ageing and spawning, motion with gravity and wiggle,
// size, colour and alpha over life, and the emitters' streams.
#include <algorithm>
#include <cmath>

#include "core/hooks.h"
#include "core/random.h"
#include "core/runtime_error.h"
#include "draw/particle.h"
#include "draw/particle_detail.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr double kRadToDeg = 57.29577951308232;

// Set when a particle's step spawn named its own type; reported once the step is over, so that
// one bad type neither stops the other systems nor the rest of the frame.
bool g_sameTypeSpawn = false;

// A triangle wave between -1 and 1 over `period` steps.
inline float Wiggle(int64_t phase, int period) {
    const float t = static_cast<float>(phase % period) / (static_cast<float>(period) / 4.0f);
    return (t > 2.0f ? 4.0f - t : t) - 1.0f;
}

// A spawn count: itself when positive, else one when truncate(-n × r) is 0 (a chance of one in |n|).
int64_t SpawnCount(int32_t number) {
    if (number >= 0) return number;
    return static_cast<int64_t>(-static_cast<double>(number) * Random_Real(1.0)) == 0 ? 1 : 0;
}

void AgeAndSpawn(CParticleSystem* s, int32_t id) {
    // Spawned particles are appended and visited in this pass: the count is read anew each time.
    for (int32_t i = 0; i < s->count; ++i) {
        CParticle* p = s->particles[i];
        ++p->age;
        const CParticleType* t = ParticleType_Get(p->type);
        if (p->age >= p->lifetime) {
            p->alive = 0;
            // A type may spawn its own type on death.
            if (t) Particle_Spawn(s, id, p->x, p->y, t->deathType, SpawnCount(t->deathNumber));
            continue;
        }
        if (!t || t->stepNumber == 0) continue;
        const int64_t n = SpawnCount(t->stepNumber);
        if (n <= 0) continue;
        if (t->stepType == p->type) {
            g_sameTypeSpawn = true;
            continue;
        }
        Particle_Spawn(s, id, p->x, p->y, t->stepType, n);
    }
    // The living keep their order; the dead records move behind them for reuse.
    int32_t kept = 0;
    for (int32_t i = 0; i < s->count; ++i) {
        if (!s->particles[i]->alive) continue;
        if (i != kept) std::swap(s->particles[i], s->particles[kept]);
        ++kept;
    }
    s->count = kept;
}

// A type with the parts of its gravity that do not change within a step.
struct StepType {
    const CParticleType* type = nullptr;
    float gx = 0, gy = 0;  // g × cos and g × sin of the gravity direction

    void Take(const CParticleType* t) {
        type = t;
        if (t && t->gravityAmount != 0) {
            const float gd = t->gravityDirection * kDegToRad;
            gx = t->gravityAmount * std::cos(gd);
            gy = t->gravityAmount * std::sin(gd);
        }
    }
};

void Move(CParticle* p, const StepType& step) {
    const CParticleType& t = *step.type;
    p->xPrevious = p->x;
    p->yPrevious = p->y;
    p->speed = std::max(0.0f, p->speed + t.speedIncrement);
    p->direction += t.directionIncrement;
    p->orientation += t.orientationIncrement;
    if (t.gravityAmount != 0) {
        const float d = p->direction * kDegToRad;
        const float vx = p->speed * std::cos(d) + step.gx;
        const float vy = -p->speed * std::sin(d) - step.gy;
        float direction;
        if (vx != 0) {
            const float a = static_cast<float>(std::atan2(vy, vx) * kRadToDeg);
            direction = a <= 0 ? -a : 360.0f - a;
        } else {
            direction = vy > 0 ? 270.0f : 90.0f;
        }
        p->direction = direction - std::floor(direction / 360.0f) * 360.0f;
        p->speed = std::sqrt(vx * vx + vy * vy);
    }
    const int64_t age = p->age, seed = p->seed;
    const float d = (p->direction + Wiggle(age + 3 * seed, 24) * t.directionWiggle) * kDegToRad;
    const float speed = p->speed + Wiggle(age + 4 * seed, 20) * t.speedWiggle;
    p->x += std::cos(d) * speed;
    p->y -= std::sin(d) * speed;
}

void Look(CParticle* p, const CParticleType& t) {
    p->size = std::max(0.0f, p->size + t.sizeIncrement);
    p->colour = Particle_ColourFor(t, *p);
    if (p->lifetime < 1) {
        p->alpha = t.alpha2;
        return;
    }
    const float f = 2.0f * static_cast<float>(p->age) / static_cast<float>(p->lifetime);
    p->alpha =
        f < 1.0f ? (1.0f - f) * t.alpha1 + f * t.alpha2 : (2.0f - f) * t.alpha2 + (f - 1.0f) * t.alpha3;
}

void Step(int32_t id) {
    CParticleSystem* s = ParticleSystem_Get(id);
    if (!s) return;
    AgeAndSpawn(s, id);
    // Neighbours mostly share a type, and nothing destroys a type during the step.
    StepType step;
    int32_t stepId = -1;
    step.Take(ParticleType_Get(stepId));
    for (int32_t i = 0; i < s->count; ++i) {
        CParticle* p = s->particles[i];
        if (p->type != stepId) {
            stepId = p->type;
            step.Take(ParticleType_Get(stepId));
        }
        if (step.type) {
            Move(p, step);
            Look(p, *step.type);
        }
    }
    for (int32_t i = 0; i < s->emitterCount; ++i) {
        const CParticleEmitter& e = *s->emitters[i];
        if (e.exists && e.streamNumber != 0) Particle_Burst(s, id, e, e.streamType, e.streamNumber);
    }
}

void ReportSameTypeSpawn() {
    if (!g_sameTypeSpawn) return;
    g_sameTypeSpawn = false;
    Runtime_Error("Error: a particle cannot spawn another of the same type");
}

}  // namespace

void ParticleSystem_Update(int32_t id) {
    Step(id);
    ReportSameTypeSpawn();
}

void ParticleSystem_UpdateAll() {
    const ProfilerSection section(kProfilerParticleSystemUpdateAll);
    for (int32_t id = 0; id < ParticleSystem_TableSize(); ++id) {
        const CParticleSystem* s = ParticleSystem_Get(id);
        if (s && s->automaticUpdate) Step(id);
    }
    ReportSameTypeSpawn();
}
