// The particle engine: particle types (how particles look and move), particle systems (containers
// of live particles), the emitters inside systems, particle creation with its random
// distributions, the per-step update and the drawing. In layer mode every system is a
// particle-system element of the current room (particle_layers.cpp moves it between layers,
// depths and rooms through the room hooks of draw/hooks.h).
//
// Ids index tables of pointers in which a null entry is a free id; an id outside a table or on a
// free entry makes every operation do nothing (or answer -1, false or 0). Main thread only.
#pragma once

#include <cstdint>

struct TPageEntry;

// Particle shapes, in the order of the built-in shape images.
enum ParticleShape : int32_t {
    kParticleShapePixel = 0,
    kParticleShapeDisk,
    kParticleShapeSquare,
    kParticleShapeLine,
    kParticleShapeStar,
    kParticleShapeCircle,
    kParticleShapeRing,
    kParticleShapeSphere,
    kParticleShapeFlare,
    kParticleShapeSpark,
    kParticleShapeExplosion,
    kParticleShapeCloud,
    kParticleShapeSmoke,
    kParticleShapeSnow,
    kParticleShapeCount
};

// Emitter distributions and region shapes.
enum ParticleDistribution : int32_t { kParticleLinear = 0, kParticleGaussian = 1, kParticleInvGaussian = 2 };
enum ParticleRegion : int32_t {
    kParticleRegionRectangle = 0,
    kParticleRegionEllipse = 1,
    kParticleRegionDiamond = 2,
    kParticleRegionLine = 3
};

// A system holds at most this many particles; bursts and creations beyond it are cut short.
constexpr int64_t kParticleSystemMaxParticles = int64_t(1) << 24;
// The particle array grows by this many entries when a particle is added to a full one.
constexpr int32_t kParticleArrayGrowth = 100;

struct CParticleType {
    int32_t sprite = -1;
    bool animate = true;
    bool stretch = false;
    bool randomStart = false;
    int32_t shape = kParticleShapePixel;
    float sizeMin = 1, sizeMax = 1, sizeIncrement = 0, sizeWiggle = 0;
    float xScale = 1, yScale = 1;
    int32_t lifeMin = 100, lifeMax = 100;
    int32_t deathType = 0, deathNumber = 0;
    int32_t stepType = 0, stepNumber = 0;
    float speedMin = 0, speedMax = 0, speedIncrement = 0, speedWiggle = 0;
    float directionMin = 0, directionMax = 0, directionIncrement = 0, directionWiggle = 0;
    float gravityAmount = 0, gravityDirection = 270;
    float orientationMin = 0, orientationMax = 0, orientationIncrement = 0, orientationWiggle = 0;
    bool orientationRelative = false;
    // Modes 0-5: one colour, two or three over life, random RGB, random HSV, random mix.
    int32_t colourMode = 0;
    int32_t colour[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    float alpha1 = 1, alpha2 = 1, alpha3 = 1;
    bool additive = false;
};

struct CParticle {
    int32_t alive = 0;
    int32_t type = 0;
    int32_t age = 0;
    int32_t lifetime = 0;
    float x = 0, y = 0;  // relative to the system's position
    float xPrevious = 0, yPrevious = 0;
    float speed = 0, direction = 0, orientation = 0;
    uint32_t colour = 0;
    float alpha = 0;
    float size = 0;
    int32_t startFrame = 0;
    int32_t seed = 0;  // 0..99999, shifts the wiggle phases
};

struct CParticleEmitter {
    int32_t exists = 0;
    int32_t streamNumber = 0;  // per step; negative: a chance of one in its magnitude
    float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    int32_t distribution = kParticleLinear;
    int32_t shape = kParticleRegionRectangle;
    int32_t streamType = 0;
};

struct CParticleSystem {
    // Entries up to the capacity hold records; those past the count are spare, reused in place.
    CParticle** particles = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    CParticleEmitter** emitters = nullptr;
    int32_t emitterCount = 0;
    bool oldToNew = true;
    float depth = 0;
    float x = 0, y = 0;
    bool automaticUpdate = true;
    bool automaticDraw = true;
    // The system's layer element in the current room, -1 for none (layer mode only; 0 otherwise).
    int32_t element = 0;
    // Set for systems created on a layer without persistence: they end with the room.
    bool destroyAtRoomEnd = false;
};

// Types.
int32_t ParticleType_Create();
bool ParticleType_Exists(int32_t id);
// Null for a free or out-of-range id.
CParticleType* ParticleType_Get(int32_t id);
// The creation defaults, except that the additive flag and colour parameters 4-6 stay.
void ParticleType_Clear(int32_t id);
void ParticleType_Destroy(int32_t id);
// Every type and the table; also clears g_ParticleEffectTypesExist.
void ParticleType_DestroyAll();
int32_t ParticleType_CountExisting();
void ParticleType_Shape(int32_t id, int32_t shape);  // the sprite becomes -1
void ParticleType_Sprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool random_start);
void ParticleType_Size(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_Scale(int32_t id, float x, float y);
void ParticleType_Life(int32_t id, int32_t min, int32_t max);
void ParticleType_Step(int32_t id, int32_t number, int32_t type);
void ParticleType_Death(int32_t id, int32_t number, int32_t type);
void ParticleType_Speed(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_Direction(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_Orientation(int32_t id, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_Gravity(int32_t id, float amount, float direction);
// The colour setters set their mode and its parameters; the parameters a mode does not use stay.
void ParticleType_Colour1(int32_t id, int32_t colour);
void ParticleType_Colour2(int32_t id, int32_t colour1, int32_t colour2);
void ParticleType_Colour3(int32_t id, int32_t colour1, int32_t colour2, int32_t colour3);
void ParticleType_ColourMix(int32_t id, int32_t colour1, int32_t colour2);
void ParticleType_ColourRGB(int32_t id, int32_t red_min, int32_t red_max, int32_t green_min,
                            int32_t green_max, int32_t blue_min, int32_t blue_max);
void ParticleType_ColourHSV(int32_t id, int32_t hue_min, int32_t hue_max, int32_t saturation_min,
                            int32_t saturation_max, int32_t value_min, int32_t value_max);
void ParticleType_Alpha1(int32_t id, float alpha);
void ParticleType_Alpha2(int32_t id, float alpha1, float alpha3);  // the middle stage is the mean
void ParticleType_Alpha3(int32_t id, float alpha1, float alpha2, float alpha3);
void ParticleType_Blend(int32_t id, bool additive);

// Whether the built-in effects' types exist (the effects make them on first use).
extern bool g_ParticleEffectTypesExist;

// Systems. In layer mode a layer id of -1 puts the system on a dynamic layer at depth 0 of the
// current room; a layer of the current room takes the element and gives the system its depth; a
// layer of another target room leaves the system on the current room at depth 0. -1 when the
// layer is not found.
int32_t ParticleSystem_Create(int32_t layer_id, bool persistent);
bool ParticleSystem_Exists(int32_t id);
CParticleSystem* ParticleSystem_Get(int32_t id);
int32_t ParticleSystem_CountExisting();
int32_t ParticleSystem_ParticleCount(int32_t id);
// Frees the particles and emitters and resets the settings; with `readd` (layer mode) the element
// moves to depth 0 unless its layer already lies there.
void ParticleSystem_Clear(int32_t id, bool readd);
void ParticleSystem_Destroy(int32_t id);
void ParticleSystem_DestroyAll();
// The particles go; the emitters stay.
void ParticleSystem_ClearParticles(int32_t id);
void ParticleSystem_DrawOrder(int32_t id, bool old_to_new);
void ParticleSystem_Position(int32_t id, float x, float y);
void ParticleSystem_AutomaticUpdate(int32_t id, bool on);
void ParticleSystem_AutomaticDraw(int32_t id, bool on);

// Emitters; an emitter id outside 0..count-1 does nothing.
int32_t ParticleEmitter_Create(int32_t system);  // -1 for a missing system
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_Clear(int32_t system, int32_t emitter);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t system);
void ParticleEmitter_Region(int32_t system, int32_t emitter, float x_min, float x_max, float y_min,
                            float y_max, int32_t shape, int32_t distribution);
// Stored whether or not the emitter exists; bad ids print their console line.
void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t number);
// A negative number creates one particle with a chance of one in its magnitude.
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number);

// `number` particles of `type` at (x, y); missing systems and types print their console line.
void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t number);
// The same, each new particle then taking `colour`.
void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                          int32_t number);

// A random value between min and max by distribution; min (nothing drawn) when max - min <= 0.
float Particle_Random(int32_t distribution, float min, float max);

// Start and end of the game.
void Particle_InitTextures();      // the 14 built-in shape textures
void Particle_LoadShapeSprites();  // the game data's "pt_shape_*" images, after "EMBI"
void Particle_FreeAll();           // game start: every type and system
void Particle_Shutdown();          // game end: everything, the shape textures too
// The game data's image for a shape, null when none (or out of range).
TPageEntry* Particle_ShapeImage(int32_t shape);

// The step and the drawing (particle_update.cpp, particle_draw.cpp).
// Every existing system with automatic update, by ascending id.
void ParticleSystem_UpdateAll();
void ParticleSystem_Update(int32_t id);
// With automatic draw; in the system's draw order.
void ParticleSystem_Draw(int32_t id);
void ParticleSystem_DrawIt(int32_t id);
// Depth queries of the depth-ordered room drawing: -1e9 when no system answers.
float ParticleSystem_GetMaxDrawDepth();
float ParticleSystem_GetNextDrawDepth(float depth);
// Every system with automatic draw within 0.01 of `depth`, in id order.
void ParticleSystem_DrawAtDepth(float depth);

// Layers and rooms (particle_layers.cpp). All do nothing outside layer mode.
// Sets the depth and queues the system for a re-add at the next UpdateActiveLists.
void ParticleSystem_Depth(int32_t id, float depth);
// The element leaves its layer and comes back on a dynamic layer at truncate(depth).
void ParticleSystem_AddToCurrentRoom(int32_t id);
// The id of the layer holding the system's element in the current room, -1 for none.
int32_t ParticleSystem_GetLayer(int32_t id);
void ParticleSystem_SetLayer(int32_t id, int32_t layer_id);
// Room change: the old room is still current at RoomEnd, the new one at RoomStart.
void ParticleSystem_RoomEnd();
void ParticleSystem_RoomStart();
// UpdateActiveLists: every queued system re-added, in queue order; the queue empties.
void ParticleSystem_ApplyPendingDepths();
int32_t ParticleSystem_PendingDepthCount();
int32_t ParticleSystem_PendingDepthCapacity();

// The built-in effects (particle_effects.cpp): two persistent systems, below the instances and
// above them, made on the first effect call (and again when destroyed), and 35 types made once
// (and again after all types were destroyed) that every call sets up afresh.
enum ParticleEffectKind : int32_t {
    kEffectExplosion = 0,
    kEffectRing,
    kEffectEllipse,
    kEffectFirework,
    kEffectSmoke,
    kEffectSmokeUp,
    kEffectStar,
    kEffectSpark,
    kEffectFlare,
    kEffectCloud,
    kEffectRain,
    kEffectSnow,
    kEffectKindCount
};
// What the effects multiply speeds, increments and gravities by and divide lifetimes by: 30 over
// the game speed or over the measured frame rate when both are above 30, else 1.
float Effect_TimeFactor();
// Size 0 is small, 2 large, any other medium. A kind outside the list makes only the systems.
void Effect_Create(bool above, int32_t kind, float x, float y, int32_t size, uint32_t colour);
// Both systems lose their particles and stay.
void Effect_Clear();
// The effect system below or above the instances; -1 before the first effect.
int32_t Effect_System(bool above);
