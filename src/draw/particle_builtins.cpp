/*
 * Carries script calls into the particle engine. InitParticleFunctions hands the rows of kRows to
 * Builtin_Register, and a call to one of those names then runs its handler, which converts its
 * arguments by position with Int, Float and Bool and makes the matching engine call. Handlers that
 * answer something write it through SetReal, while the others leave the result untouched. Nothing
 * is stored here: ids pass through without a range check, because the engine itself ignores ids
 * that are out of range or free. Layer arguments are the exception, since LayerArgument resolves
 * them before the engine sees them.
 */
#include "draw/particle_builtins.h"

#include <cstdint>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "draw/hooks.h"
#include "draw/particle.h"

namespace {

// Ids, counts and flags all go out as reals; a double holds every int32_t exactly, so an id comes
// back unchanged when a script passes it in again.
void SetReal(RValue& result, double value) {
    result = RValue_Real(value);
}

// The index is not compared with argc, so a handler may read only positions that its argument
// count in kRows covers.
int32_t Int(const RValue* args, int index) {
    return Arg_GetInt32(args, index);
}
float Float(const RValue* args, int index) {
    return Arg_GetFloat(args, index);
}
bool Bool(const RValue* args, int index) {
    return Arg_GetBool(args, index);
}

// The id of the target room's layer that the argument names: a text by name, anything else as an
// id; -1 when the room has no such layer.
int32_t LayerArgument(const RValue* args, int index) {
    // The name lookup's answer is returned as it is, so its -1 for an unknown name reaches the
    // caller directly.
    if (args[index].Kind() == kValueString) return Particle_FindTargetLayerByName(Arg_GetString(args, index));
    const int32_t id = Int(args, index);
    // The search result serves only as an existence test; what goes back is the id itself, so that
    // callers have a single failure value, -1, for names and ids alike.
    return Particle_FindTargetLayer(id) == kParticleLayerMissing ? -1 : id;
}

// ---- types ----

void F_PartTypeCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, ParticleType_Create());
}
void F_PartTypeDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleType_Destroy(Int(args, 0));
}
void F_PartTypeExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, ParticleType_Exists(Int(args, 0)) ? 1 : 0);
}
void F_PartTypeClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleType_Clear(Int(args, 0));
}
void F_PartTypeShape(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Setting a shape drops the type's sprite, so call order matters: a sprite set afterwards wins
    // over the shape, because drawing looks for an existing sprite first.
    ParticleType_Shape(Int(args, 0), Int(args, 1));
}
void F_PartTypeSprite(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // With animate on, stretch spreads the frames over the life: 8 frames at age 25 of 100 give 8
    // * 25 / 100 = frame 2 past the start frame. Without stretch the frame advances by one per
    // unit of age, and without animate the start frame stays.
    ParticleType_Sprite(Int(args, 0), Int(args, 1), Bool(args, 2), Bool(args, 3), Bool(args, 4));
}
void F_PartTypeSize(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The wiggle is added only while drawing, as a triangle wave between -1 and 1 that repeats
    // every 16 units of age: size 2 with wiggle 0.5 is drawn between 1.5 and 2.5.
    ParticleType_Size(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Float(args, 4));
}
void F_PartTypeScale(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The scale multiplies the size at drawing. A built-in shape is 64 units wide at size 1, so x
    // scale 0.5 with size 2 gives 64 again.
    ParticleType_Scale(Int(args, 0), Float(args, 1), Float(args, 2));
}
void F_PartTypeLife(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // A particle whose lifetime comes out below 1 is skipped by the drawing.
    ParticleType_Life(Int(args, 0), Int(args, 1), Int(args, 2));
}
void F_PartTypeStep(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The number comes before the type here and in the death handler, the reverse of bursts,
    // streams and particle creation; swapping them still compiles, since both are int32_t.
    ParticleType_Step(Int(args, 0), Int(args, 1), Int(args, 2));
}
void F_PartTypeDeath(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleType_Death(Int(args, 0), Int(args, 1), Int(args, 2));
}
void F_PartTypeSpeed(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleType_Speed(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Float(args, 4));
}
void F_PartTypeDirection(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleType_Direction(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Float(args, 4));
}
void F_PartTypeOrientation(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // With the last argument true, the particle's current direction is added to its angle at
    // drawing, so the image turns as the particle changes course.
    ParticleType_Orientation(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3), Float(args, 4),
                             Bool(args, 5));
}
void F_PartTypeGravity(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleType_Gravity(Int(args, 0), Float(args, 1), Float(args, 2));
}
void F_PartTypeColourMix(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleType_ColourMix(Int(args, 0), Int(args, 1), Int(args, 2));
}
void F_PartTypeColourRGB(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Arguments 1 to 6 are three min and max pairs: red, green, blue.
    ParticleType_ColourRGB(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4), Int(args, 5),
                           Int(args, 6));
}
void F_PartTypeColourHSV(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleType_ColourHSV(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3), Int(args, 4), Int(args, 5),
                           Int(args, 6));
}
void F_PartTypeColour1(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // A type has one colour mode, so the last colour setter called decides how its particles are
    // coloured.
    ParticleType_Colour1(Int(args, 0), Int(args, 1));
}
void F_PartTypeColour2(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleType_Colour2(Int(args, 0), Int(args, 1), Int(args, 2));
}
void F_PartTypeColour3(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleType_Colour3(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3));
}
void F_PartTypeAlpha1(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleType_Alpha1(Int(args, 0), Float(args, 1));
}
void F_PartTypeAlpha2(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The second value is the alpha at the end of life, not the middle one: 1 and 0 give stages 1,
    // 0.5 and 0.
    ParticleType_Alpha2(Int(args, 0), Float(args, 1), Float(args, 2));
}
void F_PartTypeAlpha3(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleType_Alpha3(Int(args, 0), Float(args, 1), Float(args, 2), Float(args, 3));
}
void F_PartTypeBlend(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleType_Blend(Int(args, 0), Bool(args, 1));
}

// ---- systems ----

void F_PartSystemCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The -1 asks for a dynamic layer at depth 0 in layer mode, and true keeps the system from
    // ending with the room.
    SetReal(result, ParticleSystem_Create(-1, true));
}
void F_PartSystemCreateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t layer = LayerArgument(args, 0);
    // Called with the layer alone, the padded second argument is undefined: not persistent.
    const bool persistent = argc >= 2 && Bool(args, 1);
    // A missing layer must stop here: ParticleSystem_Create takes -1 as a request for a dynamic
    // layer, so passing it on would make a system in a place the script did not ask for.
    SetReal(result, layer == -1 ? -1 : ParticleSystem_Create(layer, persistent));
}
void F_PartSystemGetLayer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, ParticleSystem_GetLayer(Int(args, 0)));
}
void F_PartSystemLayer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t system = Int(args, 0);
    const int32_t layer = LayerArgument(args, 1);
    // An unknown layer leaves the system where it is.
    if (layer != -1) ParticleSystem_SetLayer(system, layer);
    // The answer is -1 whether or not the system moved, so a script cannot read success from it.
    SetReal(result, -1);
}
void F_PartSystemDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleSystem_Destroy(Int(args, 0));
}
void F_PartSystemExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, ParticleSystem_Exists(Int(args, 0)) ? 1 : 0);
}
void F_PartSystemClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Emitters go as well as particles, and true also sends the system's element back to depth 0
    // in layer mode. To keep the emitters, scripts use part_particles_clear.
    ParticleSystem_Clear(Int(args, 0), true);
}
void F_PartSystemDrawOrder(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // True draws from index 0 upwards, false from the last particle down.
    ParticleSystem_DrawOrder(Int(args, 0), Bool(args, 1));
}
void F_PartSystemDepth(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // In layer mode the element moves only at the next UpdateActiveLists, so the system's layer
    // can still be the old one right after this call. The layer's depth is truncated: 10.7 becomes
    // 10.
    ParticleSystem_Depth(Int(args, 0), Float(args, 1));
}
void F_PartSystemPosition(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Particle positions are relative to the system, so moving it shifts the live particles too.
    ParticleSystem_Position(Int(args, 0), Float(args, 1), Float(args, 2));
}
void F_PartSystemAutomaticUpdate(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleSystem_AutomaticUpdate(Int(args, 0), Bool(args, 1));
}
void F_PartSystemAutomaticDraw(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleSystem_AutomaticDraw(Int(args, 0), Bool(args, 1));
}
void F_PartSystemUpdate(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleSystem_Update(Int(args, 0));
}
void F_PartSystemDrawIt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Draws even when automatic draw is off, unlike ParticleSystem_Draw; with it on, the system
    // shows once more on top of its regular drawing.
    ParticleSystem_DrawIt(Int(args, 0));
}

// ---- particles and emitters ----

void F_PartParticlesCreate(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleSystem_CreateParticles(Int(args, 0), Float(args, 1), Float(args, 2), Int(args, 3), Int(args, 4));
}
void F_PartParticlesCreateColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The colour sits before the number, which moves to position 5. The cast keeps the bits of a
    // negative value: -1 becomes 0xFFFFFFFF, of which the built-in quads use the low 24 bits.
    ParticleSystem_CreateParticlesColour(Int(args, 0), Float(args, 1), Float(args, 2), Int(args, 3),
                                         static_cast<uint32_t>(Int(args, 4)), Int(args, 5));
}
void F_PartParticlesClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleSystem_ClearParticles(Int(args, 0));
}
void F_PartParticlesCount(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, ParticleSystem_ParticleCount(Int(args, 0)));
}
void F_PartEmitterCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, ParticleEmitter_Create(Int(args, 0)));
}
void F_PartEmitterDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleEmitter_Destroy(Int(args, 0), Int(args, 1));
}
void F_PartEmitterDestroyAll(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleEmitter_DestroyAll(Int(args, 0));
}
void F_PartEmitterExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, ParticleEmitter_Exists(Int(args, 0), Int(args, 1)) ? 1 : 0);
}
void F_PartEmitterClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleEmitter_Clear(Int(args, 0), Int(args, 1));
}
void F_PartEmitterRegion(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The bounds run x min, x max, y min, y max, then region shape before distribution: 2 and 1
    // mean a diamond with a Gaussian spread.
    ParticleEmitter_Region(Int(args, 0), Int(args, 1), Float(args, 2), Float(args, 3), Float(args, 4),
                           Float(args, 5), Int(args, 6), Int(args, 7));
}
void F_PartEmitterBurst(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Creates particles at once, where a stream is stored on the emitter and applies per step. In
    // both, -4 means one particle with a chance of one in four.
    ParticleEmitter_Burst(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3));
}
void F_PartEmitterStream(RValue&, CInstance*, CInstance*, int, RValue* args) {
    ParticleEmitter_Stream(Int(args, 0), Int(args, 1), Int(args, 2), Int(args, 3));
}

// ---- effects ----

void CreateEffect(bool above, RValue* args) {
    // Shared by the two effect handlers, which differ only in choosing the system above or below
    // the instances.
    Effect_Create(above, Int(args, 0), Float(args, 1), Float(args, 2), Int(args, 3),
                  static_cast<uint32_t>(Int(args, 4)));
}
void F_EffectCreateBelow(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CreateEffect(false, args);
}
void F_EffectCreateAbove(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CreateEffect(true, args);
}
void F_EffectClear(RValue&, CInstance*, CInstance*, int, RValue*) {
    // The two effect systems survive with their ids; only their particles go.
    Effect_Clear();
}

struct Row {
    const char* name;
    BuiltinHandler handler;
    // Must be one more than the highest argument index the handler reads. Only
    // part_system_create_layer looks at argc; the other handlers rely on this count.
    int32_t argumentCount;
};

// The color and colour spellings are separate rows with the same handler, so a change to one row's
// count or handler has to be made in its twin too.
constexpr Row kRows[] = {
    {"part_type_create", F_PartTypeCreate, 0},
    {"part_type_destroy", F_PartTypeDestroy, 1},
    {"part_type_exists", F_PartTypeExists, 1},
    {"part_type_clear", F_PartTypeClear, 1},
    {"part_type_shape", F_PartTypeShape, 2},
    {"part_type_sprite", F_PartTypeSprite, 5},
    {"part_type_size", F_PartTypeSize, 5},
    {"part_type_scale", F_PartTypeScale, 3},
    {"part_type_life", F_PartTypeLife, 3},
    {"part_type_step", F_PartTypeStep, 3},
    {"part_type_death", F_PartTypeDeath, 3},
    {"part_type_speed", F_PartTypeSpeed, 5},
    {"part_type_direction", F_PartTypeDirection, 5},
    {"part_type_orientation", F_PartTypeOrientation, 6},
    {"part_type_gravity", F_PartTypeGravity, 3},
    {"part_type_color_mix", F_PartTypeColourMix, 3},
    {"part_type_colour_mix", F_PartTypeColourMix, 3},
    {"part_type_color_rgb", F_PartTypeColourRGB, 7},
    {"part_type_colour_rgb", F_PartTypeColourRGB, 7},
    {"part_type_color_hsv", F_PartTypeColourHSV, 7},
    {"part_type_colour_hsv", F_PartTypeColourHSV, 7},
    {"part_type_color1", F_PartTypeColour1, 2},
    {"part_type_colour1", F_PartTypeColour1, 2},
    {"part_type_color2", F_PartTypeColour2, 3},
    {"part_type_colour2", F_PartTypeColour2, 3},
    {"part_type_color3", F_PartTypeColour3, 4},
    {"part_type_colour3", F_PartTypeColour3, 4},
    {"part_type_alpha1", F_PartTypeAlpha1, 2},
    {"part_type_alpha2", F_PartTypeAlpha2, 3},
    {"part_type_alpha3", F_PartTypeAlpha3, 4},
    {"part_type_blend", F_PartTypeBlend, 2},
    {"part_system_create", F_PartSystemCreate, 0},
    {"part_system_create_layer", F_PartSystemCreateLayer, 2},
    {"part_system_get_layer", F_PartSystemGetLayer, 1},
    {"part_system_layer", F_PartSystemLayer, 2},
    {"part_system_destroy", F_PartSystemDestroy, 1},
    {"part_system_exists", F_PartSystemExists, 1},
    {"part_system_clear", F_PartSystemClear, 1},
    {"part_system_draw_order", F_PartSystemDrawOrder, 2},
    {"part_system_depth", F_PartSystemDepth, 2},
    {"part_system_position", F_PartSystemPosition, 3},
    {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2},
    {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2},
    {"part_system_update", F_PartSystemUpdate, 1},
    {"part_system_drawit", F_PartSystemDrawIt, 1},
    {"part_particles_create", F_PartParticlesCreate, 5},
    {"part_particles_create_color", F_PartParticlesCreateColour, 6},
    {"part_particles_create_colour", F_PartParticlesCreateColour, 6},
    {"part_particles_clear", F_PartParticlesClear, 1},
    {"part_particles_count", F_PartParticlesCount, 1},
    {"part_emitter_create", F_PartEmitterCreate, 1},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1},
    {"part_emitter_exists", F_PartEmitterExists, 2},
    {"part_emitter_clear", F_PartEmitterClear, 2},
    {"part_emitter_region", F_PartEmitterRegion, 8},
    {"part_emitter_burst", F_PartEmitterBurst, 4},
    {"part_emitter_stream", F_PartEmitterStream, 4},
    {"effect_create_below", F_EffectCreateBelow, 5},
    {"effect_create_above", F_EffectCreateAbove, 5},
    {"effect_clear", F_EffectClear, 0},
};

}  // namespace

void InitParticleFunctions() {
    for (const Row& row : kRows) Builtin_Register(row.name, row.handler, row.argumentCount);
}
