/*
 * Keeps two tables, one of particle types and one of particle systems, and hands out table indices
 * as the ids scripts use. A type holds ranges and settings, a system owns its particle records and
 * emitters, and a particle refers to its type by id alone. Bursts and direct creation both clip
 * the wanted number to the system's limit and then go through Particle_Add, which rolls the
 * starting values from the type. In layer mode (GameDataV2) a system also has an element in a room
 * layer, which is made, moved and removed along with it. The shape textures and images are loaded
 * separately and outlive a clearing of both tables until shutdown.
 */
#include "draw/particle.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/random.h"
#include "draw/hooks.h"
#include "draw/particle_detail.h"
#include "gfx/builtin_image.h"
#include "gfx/colour.h"
#include "gfx/embedded_image.h"
#include "gfx/gl_texture.h"

// Goes back to false whenever the whole type table is emptied; destroying single types leaves it
// alone.
bool g_ParticleEffectTypesExist = false;

namespace {

// The index of an entry is its id. Destroying one entry leaves a null in its place, so every loop
// over these tables has to expect nulls.
std::vector<CParticleType*> g_types;
std::vector<CParticleSystem*> g_systems;

// Textures are created and freed here, whereas the images in the next array are only looked up and
// never released by this code.
GLTexture* g_shapeTextures[kParticleShapeCount] = {};
TPageEntry* g_shapeImages[kParticleShapeCount] = {};

// The position in this list is the shape number, so the order has to agree with the built-in
// images that Particle_InitTextures loads by the same index.
const char* const kShapeImageNames[kParticleShapeCount] = {
    "pt_shape_pixel",     "pt_shape_disk",  "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle",    "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow"};

// Reuses the first empty entry before growing the table: with entries {A, null, C} the new item
// gets id 1, and with no gap it gets id 3. An id kept after a destroy can therefore come to name a
// newer object.
template <typename T>
int32_t TakeSlot(std::vector<T*>& table, T* item) {
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i]) {
            table[i] = item;
            return static_cast<int32_t>(i);
        }
    }
    table.push_back(item);
    return static_cast<int32_t>(table.size() - 1);
}

template <typename T>
T* Lookup(const std::vector<T*>& table, int32_t id) {
    // The sign is tested before the cast, since a negative id would turn into a huge unsigned
    // index. Freed entries give null just like ids out of range.
    return id >= 0 && static_cast<size_t>(id) < table.size() ? table[static_cast<size_t>(id)] : nullptr;
}

// min + (max - min) × r, or min with nothing drawn when max <= min.
float RandomRange(float min, float max) {
    // Reversed or equal bounds use up no random number, so the settings of a type affect how far
    // the shared random sequence advances.
    if (max <= min) return min;
    return min + (max - min) * static_cast<float>(Random_Real(1.0));
}

// RandomRange over whole numbers, truncated; float(INT32_MAX) is 2^31, so the result is held
// inside the 32-bit range rather than overflowing the conversion.
int32_t RandomWhole(int32_t min, int32_t max) {
    // With bounds 10 and 20 and a roll of 0.59 the value is 15.9 and the result 15. Truncation
    // goes towards zero, so -1.5 becomes -1, and bounds beyond 2^24 lose low digits in the float
    // conversion.
    const float value = RandomRange(static_cast<float>(min), static_cast<float>(max));
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

void FreeParticles(CParticleSystem* system) {
    // Runs to the capacity, not the count, because entries past the live particles can still own
    // records that Particle_Add would reuse.
    for (int32_t i = 0; i < system->capacity; ++i) MemoryManager::Free(system->particles[i]);
    MemoryManager::Free(system->particles);
    system->particles = nullptr;
    // Both numbers must drop to zero with the array, so that the next Particle_Add sees a full
    // system and allocates again.
    system->capacity = system->count = 0;
}

void FreeEmitters(CParticleSystem* system) {
    // Destroyed emitters are included: they stay allocated in the array with their exists flag at
    // 0 until this runs.
    for (int32_t i = 0; i < system->emitterCount; ++i) delete system->emitters[i];
    delete[] system->emitters;
    system->emitters = nullptr;
    system->emitterCount = 0;
}

// Everything but the element and the room-end flag back to the creation state.
void ResetSystem(CParticleSystem* system) {
    FreeParticles(system);
    FreeEmitters(system);
    system->oldToNew = true;
    system->depth = 0;
    system->x = system->y = 0;
    system->automaticUpdate = system->automaticDraw = true;
}

// Checks the system and the index only. An emitter that was destroyed is still returned, so
// callers that need a live one test its exists flag.
CParticleEmitter* EmitterOf(int32_t system, int32_t emitter) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s || emitter < 0 || emitter >= s->emitterCount) return nullptr;
    return s->emitters[emitter];
}

// The capacity grown to hold `wanted` particles (at most the system limit); records for the new
// entries are allocated when they are first used.
void Reserve(CParticleSystem* system, int64_t wanted) {
    // The limit is applied in 64 bits, before the value is narrowed for the capacity field.
    if (wanted > kParticleSystemMaxParticles) wanted = kParticleSystemMaxParticles;
    if (wanted <= system->capacity) return;
    // Particle_Add allocates a record only where an entry is null, so it relies on the added part
    // of the array reading as null. The array may move, which makes earlier pointers into it
    // stale, while the particle records themselves stay put.
    MemoryManager::SetLength(&system->particles, static_cast<size_t>(wanted) * sizeof(CParticle*), __FILE__,
                             __LINE__);
    system->capacity = static_cast<int32_t>(wanted);
}

// How many of `wanted` new particles fit; one console line when some do not.
int64_t Fit(int32_t id, const CParticleSystem* system, int64_t wanted) {
    // With room for 10 and 25 wanted, 10 is returned and 15 are reported as not created. A full
    // system gives 0, so callers create nothing.
    const int64_t room = kParticleSystemMaxParticles - system->count;
    if (wanted <= room) return wanted;
    DebugConsole().Output("particle system %d holds at most %lld particles: %lld not created\n", id,
                          static_cast<long long>(kParticleSystemMaxParticles),
                          static_cast<long long>(wanted - room));
    return room;
}

}  // namespace

// ---- types ----

int32_t ParticleType_Create() {
    return TakeSlot(g_types, new CParticleType);
}

bool ParticleType_Exists(int32_t id) {
    return ParticleType_Get(id) != nullptr;
}

CParticleType* ParticleType_Get(int32_t id) {
    return Lookup(g_types, id);
}

void ParticleType_Clear(int32_t id) {
    CParticleType* t = ParticleType_Get(id);
    if (!t) return;
    // The blend flag and the last three colour entries survive a clear. After
    // ParticleType_ColourRGB these are the upper green bound and both blue bounds; they matter
    // again only once a mode that reads six entries is set.
    CParticleType fresh;
    fresh.additive = t->additive;
    for (int i = 3; i < 6; ++i) fresh.colour[i] = t->colour[i];
    *t = fresh;
}

void ParticleType_Destroy(int32_t id) {
    CParticleType* t = ParticleType_Get(id);
    if (!t) return;
    // Living particles are not touched. They hold the id, so a lookup for them gives null until a
    // new type takes over the slot, and from then on finds that type.
    delete t;
    g_types[static_cast<size_t>(id)] = nullptr;
}

void ParticleType_DestroyAll() {
    // Freed slots are null here, and deleting null does nothing. Clearing the table makes ids
    // start from 0 again.
    for (CParticleType* t : g_types) delete t;
    g_types.clear();
    g_types.shrink_to_fit();
    g_ParticleEffectTypesExist = false;
}

int32_t ParticleType_CountExisting() {
    int32_t n = 0;
    for (const CParticleType* t : g_types) n += t != nullptr;
    return n;
}

// Expands to a declaration and a bare return, so it must stand as its own statement at the start
// of a void function, never as the body of an if. A missing type makes the setter do nothing.
#define WITH_TYPE(id)                        \
    CParticleType* t = ParticleType_Get(id); \
    if (!t) return

void ParticleType_Shape(int32_t id, int32_t shape) {
    WITH_TYPE(id);
    t->shape = shape;
    // Choosing a shape drops the sprite, while ParticleType_Sprite leaves the stored shape as it
    // was.
    t->sprite = -1;
}

void ParticleType_Sprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool random_start) {
    WITH_TYPE(id);
    t->sprite = sprite;
    t->animate = animate;
    t->stretch = stretch;
    t->randomStart = random_start;
}

void ParticleType_Size(int32_t id, float min, float max, float increment, float wiggle) {
    WITH_TYPE(id);
    // Ranges are stored as given, without ordering. A minimum above the maximum makes RandomRange
    // give the minimum each time, and the same holds for speed, direction and orientation.
    t->sizeMin = min;
    t->sizeMax = max;
    t->sizeIncrement = increment;
    t->sizeWiggle = wiggle;
}

void ParticleType_Scale(int32_t id, float x, float y) {
    WITH_TYPE(id);
    t->xScale = x;
    t->yScale = y;
}

void ParticleType_Life(int32_t id, int32_t min, int32_t max) {
    WITH_TYPE(id);
    // Nothing stops a lifetime of zero or less; Particle_ColourFor checks for it before dividing
    // by the lifetime.
    t->lifeMin = min;
    t->lifeMax = max;
}

void ParticleType_Step(int32_t id, int32_t number, int32_t type) {
    WITH_TYPE(id);
    t->stepNumber = number;
    t->stepType = type;
}

void ParticleType_Death(int32_t id, int32_t number, int32_t type) {
    WITH_TYPE(id);
    t->deathNumber = number;
    t->deathType = type;
}

void ParticleType_Speed(int32_t id, float min, float max, float increment, float wiggle) {
    WITH_TYPE(id);
    t->speedMin = min;
    t->speedMax = max;
    t->speedIncrement = increment;
    t->speedWiggle = wiggle;
}

void ParticleType_Direction(int32_t id, float min, float max, float increment, float wiggle) {
    WITH_TYPE(id);
    t->directionMin = min;
    t->directionMax = max;
    t->directionIncrement = increment;
    t->directionWiggle = wiggle;
}

void ParticleType_Orientation(int32_t id, float min, float max, float increment, float wiggle,
                              bool relative) {
    WITH_TYPE(id);
    t->orientationMin = min;
    t->orientationMax = max;
    t->orientationIncrement = increment;
    t->orientationWiggle = wiggle;
    t->orientationRelative = relative;
}

void ParticleType_Gravity(int32_t id, float amount, float direction) {
    WITH_TYPE(id);
    t->gravityAmount = amount;
    t->gravityDirection = direction;
}

void ParticleType_Colour1(int32_t id, int32_t colour) {
    WITH_TYPE(id);
    // The mode decides how the six colour entries are read. Entries a mode doesn't use keep their
    // old values.
    t->colourMode = 0;
    t->colour[0] = colour;
}

void ParticleType_Colour2(int32_t id, int32_t colour1, int32_t colour2) {
    WITH_TYPE(id);
    t->colourMode = 1;
    t->colour[0] = colour1;
    t->colour[1] = colour2;
}

void ParticleType_Colour3(int32_t id, int32_t colour1, int32_t colour2, int32_t colour3) {
    WITH_TYPE(id);
    t->colourMode = 2;
    t->colour[0] = colour1;
    t->colour[1] = colour2;
    t->colour[2] = colour3;
}

void ParticleType_ColourMix(int32_t id, int32_t colour1, int32_t colour2) {
    WITH_TYPE(id);
    // Uses the same two entries as mode 1, but picks one random blend at birth instead of moving
    // from the first to the second with age.
    t->colourMode = 5;
    t->colour[0] = colour1;
    t->colour[1] = colour2;
}

void ParticleType_ColourRGB(int32_t id, int32_t red_min, int32_t red_max, int32_t green_min,
                            int32_t green_max, int32_t blue_min, int32_t blue_max) {
    WITH_TYPE(id);
    t->colourMode = 3;
    // Minimum and maximum sit side by side for each channel, because Particle_ColourFor reads
    // entry i and i + 1 as one range starting at 0, 2 and 4.
    const int32_t values[6] = {red_min, red_max, green_min, green_max, blue_min, blue_max};
    std::memcpy(t->colour, values, sizeof values);
}

void ParticleType_ColourHSV(int32_t id, int32_t hue_min, int32_t hue_max, int32_t saturation_min,
                            int32_t saturation_max, int32_t value_min, int32_t value_max) {
    WITH_TYPE(id);
    t->colourMode = 4;
    // Same pairing as for RGB: hue in entries 0 and 1, saturation in 2 and 3, value in 4 and 5.
    const int32_t values[6] = {hue_min, hue_max, saturation_min, saturation_max, value_min, value_max};
    std::memcpy(t->colour, values, sizeof values);
}

void ParticleType_Alpha1(int32_t id, float alpha) {
    ParticleType_Alpha3(id, alpha, alpha, alpha);
}

void ParticleType_Alpha2(int32_t id, float alpha1, float alpha3) {
    // The middle value is the average, so 1 and 0 give 1, 0.5, 0, a straight fade through the
    // three points.
    ParticleType_Alpha3(id, alpha1, (alpha1 + alpha3) / 2, alpha3);
}

void ParticleType_Alpha3(int32_t id, float alpha1, float alpha2, float alpha3) {
    WITH_TYPE(id);
    t->alpha1 = alpha1;
    t->alpha2 = alpha2;
    t->alpha3 = alpha3;
}

void ParticleType_Blend(int32_t id, bool additive) {
    WITH_TYPE(id);
    t->additive = additive;
}

#undef WITH_TYPE

// ---- particles ----

uint32_t Particle_ColourFor(const CParticleType& t, const CParticle& p) {
    const int32_t* c = t.colour;
    const auto colour = [c](int i) { return static_cast<uint32_t>(c[i]); };
    // Covers birth and also lifetimes below 1, which keeps the divisions further down away from
    // zero. The random modes roll here, so for a particle with a lifetime below 1 each call rolls
    // anew.
    if (p.age == 0 || p.lifetime < 1) {
        switch (t.colourMode) {
            case 0:
            case 1:
            case 2:
                return colour(0);
            case 3: {
                const auto channel = [c](int i) {
                    // Only the low byte is kept, so values outside 0 to 255 wrap instead of
                    // clamping: 260 becomes 4.
                    return static_cast<uint32_t>(RandomWhole(c[i], c[i + 1])) & 0xFFu;
                };
                // The channels are rolled in separate statements so that red, green and blue take
                // their random numbers in a fixed order. Red ends up in the lowest byte.
                const uint32_t red = channel(0), green = channel(2), blue = channel(4);
                return red | green << 8 | blue << 16;
            }
            case 4: {
                float h = static_cast<float>(RandomWhole(c[0], c[1]));
                float s = static_cast<float>(RandomWhole(c[2], c[3]));
                float v = static_cast<float>(RandomWhole(c[4], c[5]));
                // HSV components are clamped before the conversion, unlike the RGB channels, which
                // wrap.
                Colour_ClampComponents(&h, &s, &v);
                return Colour_FromHSV(h, s, v);
            }
            case 5:
                return Colour_Merge(colour(0), colour(1), static_cast<float>(Random_Real(1.0)));
            default:
                return p.colour;
        }
    }
    const float life = static_cast<float>(p.lifetime);
    const float age = static_cast<float>(p.age);
    // The fraction is capped at 1, so a particle older than its lifetime stays at the second
    // colour.
    if (t.colourMode == 1) return Colour_Merge(colour(0), colour(1), std::min(1.0f, age / life));
    if (t.colourMode == 2) {
        // Runs from 0 to 2 over the lifetime, one unit for each half. With a lifetime of 40, age
        // 10 gives 0.5, halfway from the first colour to the second, and age 30 gives 1.5, halfway
        // from the second to the third.
        const float f = std::min(2.0f, 2.0f * age / life);
        return f < 1.0f ? Colour_Merge(colour(0), colour(1), f)
                        : Colour_Merge(colour(1), colour(2), f - 1.0f);
    }
    // The fixed and the random modes keep the colour stored in the particle, so the choice made at
    // birth lasts.
    return p.colour;
}

// Gives min plus a share of the range that depends on the distribution. An empty or reversed range
// returns min without using a random number.
float Particle_Random(int32_t distribution, float min, float max) {
    if (max - min <= 0) return min;
    if (distribution == kParticleGaussian) {
        float u;
        for (;;) {
            // Rejection sampling: u is spread evenly over -3 to 3 and kept with probability
            // e^(-u²/2). A value of 0 nearly always passes, while one near 3 passes about once in
            // 90 tries, so the number of random draws varies from call to call.
            u = static_cast<float>((Random_Real(1.0) - 0.5) * 6.0);
            const double e = std::exp(-static_cast<double>(u) * u / 2.0);
            if (Random_Real(1.0) < e) break;
        }
        // Maps -3..3 onto 0..1, so u = 0 lands in the middle of the range.
        return min + (max - min) * ((u + 3.0f) * 0.16666667f);
    }
    if (distribution == kParticleInvGaussian) {
        float u = static_cast<float>((Random_Real(1.0) - 0.5) * 6.0);
        // Negative values move up by 6 and positive ones stay, so -1 becomes 5 and lands at five
        // sixths of the range, while 1 lands at one sixth.
        if (u < 0) u += 6.0f;
        return min + (max - min) * (u * 0.16666667f);
    }
    return min + (max - min) * static_cast<float>(Random_Real(1.0));
}

// Appends one particle at the end of the live part of the array and rolls its starting values from
// the type. Returns null only when the system is full and at the limit.
CParticle* Particle_Add(CParticleSystem* system, int32_t type_id, const CParticleType& t, float x, float y) {
    if (system->count >= system->capacity) {
        if (system->capacity >= kParticleSystemMaxParticles) return nullptr;
        Reserve(system, int64_t{system->capacity} + kParticleArrayGrowth);
    }
    // Taken after any growth, because Reserve may move the array. It is a reference to the entry,
    // so a new record is stored straight into the array.
    CParticle*& slot = system->particles[system->count];
    if (!slot)
        slot = static_cast<CParticle*>(MemoryManager::Alloc(sizeof(CParticle), __FILE__, __LINE__, true));
    ++system->count;
    CParticle& p = *slot;
    // A reused record still holds an earlier particle, so all fields are reset before the new ones
    // are set.
    p = CParticle{};
    p.alive = 1;
    p.type = type_id;
    p.x = p.xPrevious = x;
    p.y = p.yPrevious = y;
    p.age = 0;
    // The order of these rolls ties each field to its place in the random sequence; moving one
    // changes every particle made from the same seed.
    p.speed = RandomRange(t.speedMin, t.speedMax);
    p.direction = RandomRange(t.directionMin, t.directionMax);
    p.orientation = RandomRange(t.orientationMin, t.orientationMax);
    p.lifetime = RandomWhole(t.lifeMin, t.lifeMax);
    // Needs age and lifetime in place already, since age 0 is what selects the starting colour.
    p.colour = Particle_ColourFor(t, p);
    p.alpha = t.alpha1;
    p.size = RandomRange(t.sizeMin, t.sizeMax);
    p.startFrame = t.randomStart ? static_cast<int32_t>(Random_Int(10000)) : 0;
    p.seed = static_cast<int32_t>(Random_Int(100000));
    return slot;
}

// How many a burst count gives: itself when not negative, else one when Random_Int(-n) is 0.
static int64_t BurstCount(int32_t number) {
    // For -4 the result is 1 when Random_Int(4) returns 0 and otherwise 0, which gives an
    // occasional particle rather than several per call.
    if (number >= 0) return number;
    // In 64 bits: the magnitude of INT_MIN is 2^31, which Random_Int takes as INT_MIN.
    const int64_t magnitude = -int64_t{number};
    const int32_t max = magnitude > INT32_MAX ? INT32_MIN : static_cast<int32_t>(magnitude);
    return Random_Int(max) == 0 ? 1 : 0;
}

void Particle_Spawn(CParticleSystem* system, int32_t system_id, float x, float y, int32_t type_id,
                    int64_t number) {
    const CParticleType* t = ParticleType_Get(type_id);
    // A negative number creates nothing here; the chance reading of negative numbers belongs to
    // bursts.
    if (!t || number <= 0) return;
    number = Fit(system_id, system, number);
    for (int64_t i = 0; i < number; ++i)
        if (!Particle_Add(system, type_id, *t, x, y)) return;
}

// ---- systems ----

int32_t ParticleSystem_Create(int32_t layer_id, bool persistent) {
    ParticleLayerPlace place = kParticleLayerInCurrentRoom;
    if (GameDataV2 && layer_id != -1) {
        // The layer is looked up before anything is allocated, so a missing layer returns -1
        // without using up a slot.
        place = Particle_FindTargetLayer(layer_id);
        if (place == kParticleLayerMissing) return -1;
    }
    auto* system = new CParticleSystem;
    const int32_t id = TakeSlot(g_systems, system);
    // ResetSystem leaves the element alone, so it gets its "none" value here.
    if (GameDataV2) system->element = -1;
    ResetSystem(system);
    if (!GameDataV2) return id;
    // Without a layer, or with one found in another room, the element is placed by depth 0 instead
    // of in the given layer.
    if (layer_id == -1 || place == kParticleLayerInOtherRoom)
        system->element = Particle_AddElementAtDepth(id, 0);
    else
        system->element = Particle_AddElementToLayer(id, layer_id);
    system->destroyAtRoomEnd = !persistent;
    ParticleElementLayer layer;
    // Has to come after the element exists, because the depth is read from the layer it ended up
    // in. Without a layer id the depth stays at the 0 set by ResetSystem.
    if (layer_id != -1 && Particle_GetElementLayer(system->element, &layer))
        system->depth = static_cast<float>(layer.depth);
    return id;
}

bool ParticleSystem_Exists(int32_t id) {
    return ParticleSystem_Get(id) != nullptr;
}

CParticleSystem* ParticleSystem_Get(int32_t id) {
    return Lookup(g_systems, id);
}

int32_t ParticleSystem_CountExisting() {
    int32_t n = 0;
    for (const CParticleSystem* s : g_systems) n += s != nullptr;
    return n;
}

int32_t ParticleSystem_ParticleCount(int32_t id) {
    const CParticleSystem* s = ParticleSystem_Get(id);
    return s ? s->count : 0;
}

int32_t ParticleSystem_TableSize() {
    // Counts freed slots too, so it is the bound for walking over ids, not the number of systems.
    return static_cast<int32_t>(g_systems.size());
}

void ParticleSystem_Clear(int32_t id, bool readd) {
    CParticleSystem* system = ParticleSystem_Get(id);
    if (!system) return;
    ResetSystem(system);
    // Outside layer mode the element was never set: there is nothing of the room to touch.
    if (!readd || !GameDataV2) return;
    ParticleElementLayer layer;
    // The reset has put the system's depth at 0, so an element already in a layer of depth 0 can
    // stay. One at depth 100, or one whose layer isn't found, is removed and added again at 0.
    if (Particle_GetElementLayer(system->element, &layer) && layer.depth == 0) return;
    Particle_RemoveElement(system->element);
    system->element = Particle_AddElementAtDepth(id, 0);
}

void ParticleSystem_Destroy(int32_t id) {
    CParticleSystem* system = ParticleSystem_Get(id);
    if (!system) return;
    // Frees the particles and emitters while the system can still be reached by its id.
    ResetSystem(system);
    if (GameDataV2) {
        Particle_RemoveElement(system->element);
        system->element = -1;
        system->destroyAtRoomEnd = false;
    }
    delete system;
    g_systems[static_cast<size_t>(id)] = nullptr;
    // The id can be given to the next system created, so the layer records must not keep it.
    ParticleLayers_Forget(id);
}

void ParticleSystem_DestroyAll() {
    // Goes by index because each destroy only nulls its slot; the table keeps its size until it is
    // cleared below. Empty slots return at once.
    for (size_t i = 0; i < g_systems.size(); ++i) ParticleSystem_Destroy(static_cast<int32_t>(i));
    g_systems.clear();
    g_systems.shrink_to_fit();
}

void ParticleSystem_ClearParticles(int32_t id) {
    // Emitters, position and draw settings stay. The array itself goes too, so the next particle
    // allocates from nothing.
    if (CParticleSystem* system = ParticleSystem_Get(id)) FreeParticles(system);
}

void ParticleSystem_DrawOrder(int32_t id, bool old_to_new) {
    if (CParticleSystem* s = ParticleSystem_Get(id)) s->oldToNew = old_to_new;
}

void ParticleSystem_Position(int32_t id, float x, float y) {
    if (CParticleSystem* s = ParticleSystem_Get(id)) {
        s->x = x;
        s->y = y;
    }
}

void ParticleSystem_AutomaticUpdate(int32_t id, bool on) {
    if (CParticleSystem* s = ParticleSystem_Get(id)) s->automaticUpdate = on;
}

void ParticleSystem_AutomaticDraw(int32_t id, bool on) {
    if (CParticleSystem* s = ParticleSystem_Get(id)) s->automaticDraw = on;
}

// ---- emitters ----

int32_t ParticleEmitter_Create(int32_t system) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return -1;
    // Takes the first destroyed emitter before growing, so emitter ids are reused like those of
    // types and systems.
    int32_t slot = 0;
    while (slot < s->emitterCount && s->emitters[slot]->exists) ++slot;
    if (slot == s->emitterCount) {
        auto** grown = new CParticleEmitter*[static_cast<size_t>(s->emitterCount) + 1];
        // Only pointers are copied: the emitters keep their addresses, and the array grows by
        // exactly one.
        if (s->emitterCount > 0) std::memcpy(grown, s->emitters, sizeof(CParticleEmitter*) * s->emitterCount);
        grown[s->emitterCount] = new CParticleEmitter;
        delete[] s->emitters;
        s->emitters = grown;
        ++s->emitterCount;
    }
    *s->emitters[slot] = CParticleEmitter{};
    s->emitters[slot]->exists = 1;
    return slot;
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter) {
    const CParticleEmitter* e = EmitterOf(system, emitter);
    return e && e->exists;
}

void ParticleEmitter_Clear(int32_t system, int32_t emitter) {
    CParticleEmitter* e = EmitterOf(system, emitter);
    if (!e || !e->exists) return;
    *e = CParticleEmitter{};
    // The assignment above overwrites the flag as well, so it has to be set again afterwards.
    e->exists = 1;
}

void ParticleEmitter_Destroy(int32_t system, int32_t emitter) {
    // Only marks the emitter as gone. The array keeps its length, so the ids of the other emitters
    // don't shift.
    if (CParticleEmitter* e = EmitterOf(system, emitter)) e->exists = 0;
}

void ParticleEmitter_DestroyAll(int32_t system) {
    if (CParticleSystem* s = ParticleSystem_Get(system)) FreeEmitters(s);
}

void ParticleEmitter_Region(int32_t system, int32_t emitter, float x_min, float x_max, float y_min,
                            float y_max, int32_t shape, int32_t distribution) {
    CParticleEmitter* e = EmitterOf(system, emitter);
    if (!e || !e->exists) return;
    e->xMin = x_min;
    e->xMax = x_max;
    e->yMin = y_min;
    e->yMax = y_max;
    e->shape = shape;
    e->distribution = distribution;
}

void ParticleEmitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t number) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) {
        DebugConsole().Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    if (emitter < 0 || emitter >= s->emitterCount) {
        DebugConsole().Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    // Stores the settings only; no particle is created by this call.
    s->emitters[emitter]->streamType = type;
    s->emitters[emitter]->streamNumber = number;
}

// Creates a burst spread over the emitter's region. Each position is picked in a unit square,
// retried until it lies inside the shape, and then stretched to the region's bounds.
void Particle_Burst(CParticleSystem* s, int32_t system_id, const CParticleEmitter& e, int32_t type_id,
                    int32_t number) {
    const CParticleType* t = ParticleType_Get(type_id);
    if (!t) return;
    int64_t n = BurstCount(number);
    if (n <= 0) return;
    n = Fit(system_id, s, n);
    // Growing once for the whole burst spares Particle_Add from enlarging the array in steps.
    if (n + s->count >= s->capacity) Reserve(s, n + s->count);
    const bool line = e.shape == kParticleRegionLine;
    for (int64_t i = 0; i < n; ++i) {
        float fx, fy;
        for (;;) {
            fx = Particle_Random(e.distribution, 0, 1);
            fy = Particle_Random(e.distribution, 0, 1);
            // One of the two axes, chosen by an even roll, is replaced with a plain random value.
            // A line needs no such step, as it uses a single coordinate for both axes.
            if (e.distribution == kParticleInvGaussian && !line) {
                const double a = Random_Real(1.0);
                const float b = static_cast<float>(Random_Real(1.0));
                if (a < 0.5)
                    fx = b;
                else
                    fy = b;
            }
            const float dx = fx - 0.5f, dy = fy - 0.5f;
            // The ellipse is a circle of radius 0.5 in the unit square. The point (0.9, 0.9) gives
            // 0.16 + 0.16 = 0.32, above 0.25, and is rolled again.
            if (e.shape == kParticleRegionEllipse && dx * dx + dy * dy > 0.25f) continue;
            // For (0.8, 0.6) the distances are 0.3 + 0.1 = 0.4, which is within 0.5 and accepted;
            // the corners of the square are cut off.
            if (e.shape == kParticleRegionDiamond && std::fabs(dx) + std::fabs(dy) > 0.5f) continue;
            break;
        }
        const float x = e.xMin + (e.xMax - e.xMin) * fx;
        // A line uses the same fraction on both axes, which puts every particle on the diagonal
        // from (xMin, yMin) to (xMax, yMax).
        const float y = e.yMin + (e.yMax - e.yMin) * (line ? fx : fy);
        if (!Particle_Add(s, type_id, *t, x, y)) return;
    }
}

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number) {
    CParticleEmitter* e = EmitterOf(system, emitter);
    if (!e || !e->exists) return;
    // A non-null emitter proves that the system exists, so the second lookup can't give null.
    Particle_Burst(ParticleSystem_Get(system), system, *e, type, number);
}

namespace {

// The particles made, or -1 when the system or the type is missing (reported).
int32_t CreateParticles(int32_t system, float x, float y, int32_t type, int32_t number) {
    CParticleSystem* s = ParticleSystem_Get(system);
    if (!s) {
        DebugConsole().Output("part_particles_create :: particle system does not exist!\n");
        return -1;
    }
    if (!ParticleType_Exists(type)) {
        DebugConsole().Output("part_particles_create :: particle type does not exist!\n");
        return -1;
    }
    // New particles are appended, so the old count is the index of the first new one. With 5
    // present and 3 made, the return value is 5 and the new ones are 5 to 7.
    const int32_t before = s->count;
    Particle_Spawn(s, system, x, y, type, number);
    return before;
}

}  // namespace

void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t number) {
    CreateParticles(system, x, y, type, number);
}

void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                          int32_t number) {
    const int32_t first = CreateParticles(system, x, y, type, number);
    if (first < 0) return;
    CParticleSystem* s = ParticleSystem_Get(system);
    // Covers only particles actually made; if none fitted, the loop has no rounds. The stored
    // colour replaces the birth colour, but Particle_ColourFor doesn't read it for ageing
    // particles in modes 1 and 2.
    for (int32_t i = first; i < s->count; ++i) s->particles[i]->colour = colour;
}

// ---- start and end ----

void Particle_InitTextures() {
    for (int i = 0; i < kParticleShapeCount; ++i) {
        // Allows repeated calls: a texture from an earlier call is freed before its entry is
        // replaced.
        if (g_shapeTextures[i]) FreeTexture(g_shapeTextures[i]);
        g_shapeTextures[i] = BuiltinImage_CreateTexture(kBuiltinImageFirstShape + i);
    }
}

void Particle_LoadShapeSprites() {
    for (int i = 0; i < kParticleShapeCount; ++i)
        g_shapeImages[i] = EmbeddedImage_Find(kShapeImageNames[i], true);
}

TPageEntry* Particle_ShapeImage(int32_t shape) {
    return shape >= 0 && shape < kParticleShapeCount ? g_shapeImages[shape] : nullptr;
}

GLTexture* Particle_ShapeTexture(int32_t shape) {
    return shape >= 0 && shape < kParticleShapeCount ? g_shapeTextures[shape] : nullptr;
}

// Empties both tables but leaves the shape textures and images loaded, so types made afterwards
// can still use them.
void Particle_FreeAll() {
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
    ParticleLayers_Reset(false);
    ParticleEffects_Forget();
}

void Particle_Shutdown() {
    // Every system is emptied before the types go. ParticleSystem_DestroyAll resets each one
    // again, which finds zero counts and has no particles or emitters left to release.
    for (CParticleSystem* s : g_systems)
        if (s) ResetSystem(s);
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
    ParticleLayers_Reset(true);
    ParticleEffects_Forget();
    for (int i = 0; i < kParticleShapeCount; ++i) {
        if (g_shapeTextures[i]) FreeTexture(g_shapeTextures[i]);
        // Clearing the entry keeps a later Particle_InitTextures from freeing the same texture
        // twice.
        g_shapeTextures[i] = nullptr;
        g_shapeImages[i] = nullptr;
    }
}
