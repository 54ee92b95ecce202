// The built-in effects: twelve ready-made kinds of particles in two persistent systems, one below
// and one above the instances, with types made once and set up afresh on every call. Timings are
// scaled by the time factor so that an effect lasts as long at 60 frames per second as at 30.
#include <cmath>
#include <cstdint>

#include "core/path_text.h"
#include "core/random.h"
#include "core/timing.h"
#include "draw/hooks.h"
#include "draw/particle.h"
#include "draw/particle_detail.h"

namespace {

// Layer mode (GameDataV2) takes the first pair, other games the second; a greater depth lies
// further back.
constexpr float kDepthBelowLayered = 50, kDepthAboveLayered = -15000;
constexpr float kDepthBelow = 100000, kDepthAbove = -100000;

// Where each kind's types lie in the table of effect types: one per size, or one for all sizes.
enum EffectType : int32_t {
    kTypeFragment = 0,  // explosion fragments, 3 sizes
    kTypeCore = 3,      // explosion cores, 3 sizes
    kTypeRing = 6,
    kTypeEllipse = 9,
    kTypeFirework = 12,  // one for all sizes
    kTypeSmoke = 13,
    kTypeSmokeUp = 16,
    kTypeStar = 19,
    kTypeSpark = 22,
    kTypeFlare = 25,
    kTypeCloud = 28,
    kTypeRain = 31,  // one for all sizes
    kTypeSnow = 32,  // one for all sizes
    // The table holds two more than the kinds use, as many as games have always found made.
    kEffectTypeCount = 35
};

// Living particles look their type up again on each step, so setting a type up afresh also changes
// the growth, alpha and gravity of particles already in flight. Separate entries per size keep a
// large explosion from altering a small one still running.
int32_t g_types[kEffectTypeCount];
int32_t g_below = -1;
int32_t g_above = -1;

// Any value but 0 and 2 counts as medium, so 1, 7 and -1 give 1. The set-ups index their tables
// with the result unchecked, so it must stay within 0 to 2.
int32_t SizeIndex(int32_t size) {
    return size == 0 ? 0 : size == 2 ? 2 : 1;
}

// A count of steps: a / g to the nearest integer, kept inside the 32-bit range.
int32_t Steps(double steps) {
    // NaN and out-of-range values are handled first because std::lround has no defined result for
    // them, and long may be only 32 bits wide.
    if (std::isnan(steps)) return 0;
    if (steps >= 2147483647.0) return INT32_MAX;
    if (steps <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(std::lround(steps));
}

// Drops the fraction, so 59.9 gives 59. The negated test also catches NaN, which becomes INT32_MIN
// and so leads to a time factor of 1.
int32_t TruncateRate(double rate) {
    if (!(rate > -2147483648.0)) return INT32_MIN;
    if (rate >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(rate);
}

// Makes the system again if its id no longer exists. Depth is set only on creation, so a depth
// given to a living system later survives further effects.
void EnsureSystem(int32_t* id, float depth) {
    if (ParticleSystem_Exists(*id)) return;
    *id = ParticleSystem_Create(-1, true);
    ParticleSystem_Depth(*id, depth);
}

// Must run before a set-up reads g_types, whose entries are plain zeros until then.
void EnsureTypes() {
    if (g_ParticleEffectTypesExist) return;
    for (int32_t& type : g_types) type = ParticleType_Create();
    g_ParticleEffectTypesExist = true;
}

// What the set-ups share: the system, the place, the colour, the size index and the time factor.
struct Effect {
    int32_t system;
    float x, y;
    uint32_t colour;
    int32_t size;
    float g;

    // Lives are divided by g while speeds are multiplied by it: at g 0.5 a life of 10 becomes 20
    // steps and a speed of 2 becomes 1, so the distance stays 20.
    int32_t Life(float steps) const { return Steps(steps / g); }
    void Emit(int32_t type, int32_t number) const {
        ParticleSystem_CreateParticlesColour(system, x, y, type, colour, number);
    }
};

void Explosion(const Effect& e) {
    struct Row {
        float size, sizeIncrement, speed, speedIncrement, lifeMin, lifeMax, coreIncrement;
    };
    static constexpr Row kRows[3] = {{0.1f, 0.05f, 2, -0.1f, 10, 15, 0.1f},
                                     {0.3f, 0.1f, 4, -0.18f, 12, 17, 0.2f},
                                     {0.4f, 0.2f, 7, -0.2f, 15, 20, 0.4f}};
    const Row& r = kRows[e.size];
    const float g = e.g;
    const int32_t fragment = g_types[kTypeFragment + e.size];
    ParticleType_Shape(fragment, kParticleShapeExplosion);
    ParticleType_Size(fragment, r.size, r.size, r.sizeIncrement * g, 0);
    ParticleType_Speed(fragment, r.speed * g, r.speed * g, r.speedIncrement * g, 0);
    ParticleType_Direction(fragment, 0, 360, 0, 0);
    ParticleType_Orientation(fragment, 0, 360, 0, 0, false);
    ParticleType_Life(fragment, e.Life(r.lifeMin), e.Life(r.lifeMax));
    ParticleType_Alpha2(fragment, 0.6f, 0);
    const int32_t core = g_types[kTypeCore + e.size];
    ParticleType_Shape(core, kParticleShapeExplosion);
    ParticleType_Size(core, r.size, r.size, r.coreIncrement * g, 0);
    ParticleType_Orientation(core, 0, 360, 0, 0, false);
    // Both bounds are lifeMax, so the core lasts as long as the longest-lived fragment can.
    ParticleType_Life(core, e.Life(r.lifeMax), e.Life(r.lifeMax));
    ParticleType_Alpha2(core, 0.8f, 0);
    e.Emit(fragment, 20);
    // The core is emitted with colour 0, black, whatever colour the caller gave.
    ParticleSystem_CreateParticlesColour(e.system, e.x, e.y, core, 0, 1);
}

// The particle starts at size 0 and grows until it dies: at g 1 a small ring gains 0.15 a step for
// 10 to 12 steps.
void Ring(const Effect& e, bool ellipse) {
    static constexpr float kGrowth[2][3] = {{0.15f, 0.25f, 0.4f}, {0.2f, 0.35f, 0.6f}};
    static constexpr float kLife[3][2] = {{10, 12}, {13, 15}, {18, 20}};
    const int32_t type = g_types[(ellipse ? kTypeEllipse : kTypeRing) + e.size];
    ParticleType_Shape(type, kParticleShapeRing);
    ParticleType_Size(type, 0, 0, kGrowth[ellipse][e.size] * e.g, 0);
    // Ellipses have types of their own, so this flattening to half height does not reach the
    // rings.
    if (ellipse) ParticleType_Scale(type, 1, 0.5f);
    ParticleType_Alpha2(type, 1, 0);
    ParticleType_Life(type, e.Life(kLife[e.size][0]), e.Life(kLife[e.size][1]));
    e.Emit(type, 1);
}

// One type serves all sizes, so a large firework also gives its stronger gravity to the sparks of
// a small one still in the air.
void Firework(const Effect& e) {
    static constexpr int32_t kCount[3] = {75, 150, 250};
    static constexpr float kSpeedMax[3] = {3, 6, 8};
    static constexpr float kLife[3][2] = {{15, 25}, {20, 30}, {30, 40}};
    static constexpr float kGravity[3] = {0.1f, 0.15f, 0.17f};
    const float g = e.g;
    const int32_t type = g_types[kTypeFirework];
    ParticleType_Shape(type, kParticleShapeFlare);
    ParticleType_Size(type, 0.1f, 0.2f, 0, 0);
    ParticleType_Speed(type, 0.5f * g, kSpeedMax[e.size] * g, 0, 0);
    ParticleType_Direction(type, 0, 360, 0, 0);
    ParticleType_Alpha2(type, 1, 0.4f);
    ParticleType_Life(type, e.Life(kLife[e.size][0]), e.Life(kLife[e.size][1]));
    // Direction 270 is down: y grows downwards and Move subtracts the sine.
    ParticleType_Gravity(type, kGravity[e.size] * g, 270);
    e.Emit(type, kCount[e.size]);
}

void Smoke(const Effect& e, bool up) {
    static constexpr int32_t kCount[3] = {6, 11, 16};
    static constexpr int32_t kSpread[3] = {10, 30, 60};
    static constexpr float kSize[3][2] = {{0.2f, 0.4f}, {0.4f, 0.7f}, {0.4f, 1.0f}};
    static constexpr float kLife[3] = {25, 30, 50};
    static constexpr float kSpeed[3][2] = {{3, 4}, {5, 6}, {6, 7}};
    const float g = e.g;
    const int32_t type = g_types[(up ? kTypeSmokeUp : kTypeSmoke) + e.size];
    ParticleType_Shape(type, kParticleShapeExplosion);
    // Look stops the size at 0, so at g 1 a small puff that starts at 0.2 has vanished after about
    // 20 of its 25 steps.
    ParticleType_Size(type, kSize[e.size][0], kSize[e.size][1], -0.01f * g, 0);
    ParticleType_Alpha2(type, 0.4f, 0);
    const int32_t life = e.Life(kLife[e.size]);
    ParticleType_Life(type, life, life);
    // Plain smoke sets no speed or direction; rising smoke has separate types, so its motion does
    // not carry over.
    if (up) {
        ParticleType_Speed(type, kSpeed[e.size][0] * g, kSpeed[e.size][1] * g, 0, 0);
        ParticleType_Direction(type, 90, 90, 0, 0);
    }
    const int32_t spread = kSpread[e.size];
    // Puffs are emitted one by one so that each gets its own place. Taking off half the spread
    // centres them on the effect, about 5 either way for a small one.
    for (int32_t i = 0; i < kCount[e.size]; ++i) {
        const float x = e.x - static_cast<float>(spread / 2) + static_cast<float>(Random_Int(spread));
        const float y = e.y - static_cast<float>(spread / 2) + static_cast<float>(Random_Int(spread));
        ParticleSystem_CreateParticlesColour(e.system, x, y, type, e.colour, 1);
    }
}

// Star, spark and flare: one shrinking, turned particle.
void Sparkle(const Effect& e, int32_t first_type, int32_t shape) {
    // The three tables belong together: 0.4 - 20 × 0.02, 0.75 - 25 × 0.03 and 1.2 - 30 × 0.04 all
    // come to 0, so the particle dwindles to nothing as its life ends.
    static constexpr float kSize[3] = {0.4f, 0.75f, 1.2f};
    static constexpr float kShrink[3] = {0.02f, 0.03f, 0.04f};
    static constexpr float kLife[3] = {20, 25, 30};
    const int32_t type = g_types[first_type + e.size];
    ParticleType_Shape(type, shape);
    ParticleType_Size(type, kSize[e.size], kSize[e.size], -kShrink[e.size] * e.g, 0);
    ParticleType_Orientation(type, 0, 360, 0, 0, false);
    const int32_t life = e.Life(kLife[e.size]);
    ParticleType_Life(type, life, life);
    e.Emit(type, 1);
}

void Cloud(const Effect& e) {
    static constexpr float kSize[3] = {2, 4, 8};
    const int32_t type = g_types[kTypeCloud + e.size];
    ParticleType_Shape(type, kParticleShapeExplosion);
    ParticleType_Size(type, kSize[e.size], kSize[e.size], 0, 0);
    ParticleType_Scale(type, 1, 0.5f);
    // Alpha climbs from 0 to 0.3 at half life and falls back to 0; at g 1 it is 0.15 after 25 of
    // the 100 steps.
    ParticleType_Alpha3(type, 0, 0.3f, 0);
    const int32_t life = e.Life(100);
    ParticleType_Life(type, life, life);
    e.Emit(type, 1);
}

// Rain and snow fall from above the top of the room, wherever the effect was asked for.
void Weather(const Effect& e, bool snow) {
    int32_t width = 0, height = 0;
    // Without a room size there is nothing to place the particles by, so none are emitted and the
    // type stays as it was.
    if (!Draw_CurrentRoomSize(&width, &height)) return;
    static constexpr int32_t kCount[2][3] = {{2, 5, 9}, {1, 3, 7}};
    const float g = e.g;
    const int32_t type = g_types[snow ? kTypeSnow : kTypeRain];
    if (snow) {
        ParticleType_Shape(type, kParticleShapeSnow);
        ParticleType_Size(type, 0.1f, 0.25f, 0, 0);
        ParticleType_Alpha1(type, 0.6f);
        ParticleType_Orientation(type, 0, 360, 0, 0, false);
        ParticleType_Speed(type, 2.5f * g, 3 * g, 0, 0);
        ParticleType_Direction(type, 240, 300, 0, 20);
    } else {
        ParticleType_Shape(type, kParticleShapeLine);
        ParticleType_Size(type, 0.2f, 0.3f, 0, 0);
        ParticleType_Orientation(type, 0, 0, 0, 0, true);
        ParticleType_Speed(type, 7 * g, 7 * g, 0, 0);
        ParticleType_Direction(type, 260, 260, 0, 0);
        ParticleType_Alpha1(type, 0.4f);
    }
    // Life follows the room height so that particles last long enough to cross it: at height 480
    // and g 1, rain travels 96 steps at speed 7, or 672, and snow 240 steps at 2.5 to 3, or 600 to
    // 720.
    const int32_t life = Steps(static_cast<double>(height) * (snow ? 0.5 : 0.2) / g);
    ParticleType_Life(type, life, life);
    const double left = snow ? -60.0 : 0.0;
    for (int32_t i = 0; i < kCount[snow][e.size]; ++i) {
        // For a width of 1000, rain starts between 0 and 1200 because direction 260 carries it
        // left; snow starts between -60 and 1140 because it drifts either way.
        const double x = Random_Real(1) * 1.2 * width + left;
        const double y = Random_Real(20) - 30;
        ParticleSystem_CreateParticlesColour(e.system, static_cast<float>(x), static_cast<float>(y), type,
                                             e.colour, 1);
    }
}

}  // namespace

float Effect_TimeFactor() {
    int32_t speed = 0;
    if (GameDataV2)
        speed = TruncateRate(GameTimer.GetFPS());
    else if (!Draw_CurrentRoomSpeed(&speed))
        return 1;
    const int32_t fps = Particle_FpsVariable();
    if (speed <= 30 || fps <= 30) return 1;
    // While the wanted speed is under 1.2 times the frame rate, it sets the factor: 60 against 55
    // gives 0.5. Beyond that the game is lagging and the frame rate counts instead: 60 against 40
    // gives 0.75.
    if (static_cast<float>(speed) / static_cast<float>(fps) < 1.2f) return 30.0f / static_cast<float>(speed);
    return 30.0f / static_cast<float>(fps);
}

// Both systems and the types are made before the kind is checked, so even an unknown kind leaves
// them in place. They must also come before e, which copies a system id.
void Effect_Create(bool above, int32_t kind, float x, float y, int32_t size, uint32_t colour) {
    EnsureSystem(&g_below, GameDataV2 ? kDepthBelowLayered : kDepthBelow);
    EnsureSystem(&g_above, GameDataV2 ? kDepthAboveLayered : kDepthAbove);
    EnsureTypes();
    if (kind < 0 || kind >= kEffectKindCount) return;
    const Effect e{above ? g_above : g_below, x, y, colour, SizeIndex(size), Effect_TimeFactor()};
    switch (kind) {
        case kEffectExplosion:
            return Explosion(e);
        case kEffectRing:
            return Ring(e, false);
        case kEffectEllipse:
            return Ring(e, true);
        case kEffectFirework:
            return Firework(e);
        case kEffectSmoke:
            return Smoke(e, false);
        case kEffectSmokeUp:
            return Smoke(e, true);
        case kEffectStar:
            return Sparkle(e, kTypeStar, kParticleShapeStar);
        case kEffectSpark:
            return Sparkle(e, kTypeSpark, kParticleShapeSpark);
        case kEffectFlare:
            return Sparkle(e, kTypeFlare, kParticleShapeFlare);
        case kEffectCloud:
            return Cloud(e);
        case kEffectRain:
            return Weather(e, false);
        case kEffectSnow:
            return Weather(e, true);
        default:
            return;
    }
}

void Effect_Clear() {
    ParticleSystem_ClearParticles(g_below);
    ParticleSystem_ClearParticles(g_above);
}

// Only reads the stored id and makes nothing: the result is -1 until an effect has been created.
int32_t Effect_System(bool above) {
    return above ? g_above : g_below;
}

// Drops the ids without destroying the systems; the effect types and their flag are left alone.
void ParticleEffects_Forget() {
    g_below = g_above = -1;
}
