// The particle family as scripts call it, through the built-in table with Builtin_Call's padding:
// the registration, how each handler reads its arguments, missing ids, and the results it leaves.
// Outside layer mode and without a room; the layer cases are in the run suite.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/builtin_table.h"
#include "draw/particle_builtins.h"
#include "particle_test_support.h"
#include "support/builtin_call.h"

namespace {

using particle_test::Console;
using particle_test::ParticleTest;

// Script numbers are doubles, and a double holds each 32-bit integer exactly, so INT32_MAX and the
// colour values reach the handler unrounded. Any narrowing the tests observe is therefore the
// handler's own.
RValue N(double value) {
    return RValue_Real(value);
}

// Gives each test a built-in table that holds the particle family alone, on top of the base
// fixture's particle state. Handlers are reached by name through Call, and Real adds a check that
// the result is a number.
class ParticleBuiltinsTest : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        // The table is emptied first so that the family starts at index 0. The registration test
        // compares entries by position and expects exactly 61 of them, which leftovers from
        // another family would upset.
        Builtin_ClearTable();
        InitParticleFunctions();
        // TearDown frees result_ even when a test makes no call, as the registration test does, so
        // it must hold a valid value from the start.
        result_ = RValue_Undefined();
    }
    void TearDown() override {
        RValue_Free(&result_);
        Builtin_ClearTable();
        ParticleTest::TearDown();
    }

    // The result lands in result_, which the next call reuses. A test that needs a value later
    // must take it out first, as Real does by returning the double.
    const RValue& Call(const char* name, std::vector<RValue> args = {}) {
        return tessel_test::CallBuiltin(nullptr, result_, name, std::move(args));
    }
    // For handlers that must answer with a number. The kind check is not fatal: a wrong kind is
    // reported with the built-in's name and the test runs on with whatever the real field holds.
    double Real(const char* name, std::vector<RValue> args = {}) {
        const RValue& r = Call(name, std::move(args));
        EXPECT_EQ(r.Kind(), kValueNumber) << name;
        return r.real;
    }

    RValue result_;
};

// One expected table entry: the script name and the argument count it is registered with.
struct Registered {
    const char* name;
    int32_t count;
};

// The order is part of the check, since row i is compared with table entry i. The counts include
// the leading ids: part_type_size has 5 for the type id, minimum, maximum, increment and wiggle. A
// new built-in needs its row at the matching position, and the totals 61 and 54 in the test below
// need changing with it.
const Registered kFamily[] = {
    {"part_type_create", 0},
    {"part_type_destroy", 1},
    {"part_type_exists", 1},
    {"part_type_clear", 1},
    {"part_type_shape", 2},
    {"part_type_sprite", 5},
    {"part_type_size", 5},
    {"part_type_scale", 3},
    {"part_type_life", 3},
    {"part_type_step", 3},
    {"part_type_death", 3},
    {"part_type_speed", 5},
    {"part_type_direction", 5},
    {"part_type_orientation", 6},
    {"part_type_gravity", 3},
    {"part_type_color_mix", 3},
    {"part_type_colour_mix", 3},
    {"part_type_color_rgb", 7},
    {"part_type_colour_rgb", 7},
    {"part_type_color_hsv", 7},
    {"part_type_colour_hsv", 7},
    {"part_type_color1", 2},
    {"part_type_colour1", 2},
    {"part_type_color2", 3},
    {"part_type_colour2", 3},
    {"part_type_color3", 4},
    {"part_type_colour3", 4},
    {"part_type_alpha1", 2},
    {"part_type_alpha2", 3},
    {"part_type_alpha3", 4},
    {"part_type_blend", 2},
    {"part_system_create", 0},
    {"part_system_create_layer", 2},
    {"part_system_get_layer", 1},
    {"part_system_layer", 2},
    {"part_system_destroy", 1},
    {"part_system_exists", 1},
    {"part_system_clear", 1},
    {"part_system_draw_order", 2},
    {"part_system_depth", 2},
    {"part_system_position", 3},
    {"part_system_automatic_update", 2},
    {"part_system_automatic_draw", 2},
    {"part_system_update", 1},
    {"part_system_drawit", 1},
    {"part_particles_create", 5},
    {"part_particles_create_color", 6},
    {"part_particles_create_colour", 6},
    {"part_particles_clear", 1},
    {"part_particles_count", 1},
    {"part_emitter_create", 1},
    {"part_emitter_destroy", 2},
    {"part_emitter_destroy_all", 1},
    {"part_emitter_exists", 2},
    {"part_emitter_clear", 2},
    {"part_emitter_region", 8},
    {"part_emitter_burst", 4},
    {"part_emitter_stream", 4},
    {"effect_create_below", 5},
    {"effect_create_above", 5},
    {"effect_clear", 0},
};

TEST_F(ParticleBuiltinsTest, TheFamilyRegistersItsNamesInOrderWithTheirCounts) {
    // Fatal, because the loop below indexes 61 entries of both tables.
    ASSERT_EQ(g_BuiltinTable.count, 61);
    std::set<BuiltinHandler> handlers;
    for (int32_t i = 0; i < 61; ++i) {
        SCOPED_TRACE(kFamily[i].name);
        EXPECT_STREQ(g_BuiltinTable.entries[i].name, kFamily[i].name);
        EXPECT_EQ(g_BuiltinTable.entries[i].argumentCount, kFamily[i].count);
        handlers.insert(g_BuiltinTable.entries[i].handler);
    }
    // The set keeps one element per distinct handler. 61 names less the seven British twins leave
    // 54, so the check fails if a twin gets a handler of its own or if two unrelated names share
    // one.
    EXPECT_EQ(handlers.size(), 54u);
    // Each American spelling stands just before its British twin and shares its handler.
    const char* const pairs[] = {
        "part_type_colour_mix", "part_type_colour_rgb", "part_type_colour_hsv",        "part_type_colour1",
        "part_type_colour2",    "part_type_colour3",    "part_particles_create_colour"};
    for (const char* british : pairs) {
        SCOPED_TRACE(british);
        int32_t id = -1;
        // Fatal, because id is used as an index next. The American name takes the slot before it,
        // so id is at least 1 and id - 1 stays inside the table.
        ASSERT_TRUE(Builtin_FindId(british, &id));
        std::string american = british;
        // Six letters give way to five: part_type_colour_mix becomes part_type_color_mix. Each
        // listed name contains the word once, so replacing the first match is enough.
        american.replace(american.find("colour"), 6, "color");
        EXPECT_STREQ(g_BuiltinTable.entries[id - 1].name, american.c_str());
        EXPECT_EQ(g_BuiltinTable.entries[id - 1].handler, g_BuiltinTable.entries[id].handler);
    }
}

// Ids, counts, colours and shapes are truncated integers; sizes, speeds, angles, scales and alphas
// keep their fractions; flags are true above 0.5.
TEST_F(ParticleBuiltinsTest, TypeSettersReadTheirArgumentsAndIgnoreMissingIds) {
    // One setter call and what it must leave in the type. The id is not part of args because the
    // loop supplies it, first a live one and then missing ones.
    struct Case {
        const char* name;
        std::vector<double> args;  // after the id
        std::function<void(const CParticleType&)> check;
    };
    // The inputs are picked so that a wrong conversion shows. 3.9 must become 3, where rounding
    // would give 4. The fractions compared with float literals, such as 0.25 or 90.5, are exact in
    // binary, so plain equality works without a tolerance.
    const Case cases[] = {
        {"part_type_shape",
         {3.9},
         [](const CParticleType& t) {
             EXPECT_EQ(t.shape, 3);
             EXPECT_EQ(t.sprite, -1);
         }},
        {"part_type_sprite",
         {2.9, 0.4, 0.6, 1},
         [](const CParticleType& t) {
             EXPECT_EQ(t.sprite, 2);
             // 0.4 and 0.6 lie on either side of the 0.5 threshold. A test for non-zero would turn
             // the first on, and truncation to an integer would turn the second off.
             EXPECT_FALSE(t.animate);
             EXPECT_TRUE(t.stretch);
             EXPECT_TRUE(t.randomStart);
         }},
        {"part_type_size",
         {0.25, 0.75, -0.5, 1.5},
         [](const CParticleType& t) {
             EXPECT_EQ(t.sizeMin, 0.25f);
             EXPECT_EQ(t.sizeMax, 0.75f);
             EXPECT_EQ(t.sizeIncrement, -0.5f);
             EXPECT_EQ(t.sizeWiggle, 1.5f);
         }},
        {"part_type_scale",
         {0.5, 2.25},
         [](const CParticleType& t) {
             EXPECT_EQ(t.xScale, 0.5f);
             EXPECT_EQ(t.yScale, 2.25f);
         }},
        {"part_type_life",
         {10.9, 20.2},
         [](const CParticleType& t) {
             EXPECT_EQ(t.lifeMin, 10);
             EXPECT_EQ(t.lifeMax, 20);
         }},
        {"part_type_step",
         {-3.5, 1.7},
         [](const CParticleType& t) {
             // A negative value tells truncation from rounding down: -3.5 must give -3, where a
             // floor would give -4.
             EXPECT_EQ(t.stepNumber, -3);
             EXPECT_EQ(t.stepType, 1);
         }},
        {"part_type_death",
         {4.5, 2.1},
         [](const CParticleType& t) {
             EXPECT_EQ(t.deathNumber, 4);
             EXPECT_EQ(t.deathType, 2);
         }},
        {"part_type_speed",
         {0.5, 1.5, -0.25, 0.125},
         [](const CParticleType& t) {
             EXPECT_EQ(t.speedMin, 0.5f);
             EXPECT_EQ(t.speedMax, 1.5f);
             EXPECT_EQ(t.speedIncrement, -0.25f);
             EXPECT_EQ(t.speedWiggle, 0.125f);
         }},
        {"part_type_direction",
         {10.5, 20.5, 1.5, 2.5},
         [](const CParticleType& t) {
             EXPECT_EQ(t.directionMin, 10.5f);
             EXPECT_EQ(t.directionMax, 20.5f);
             EXPECT_EQ(t.directionIncrement, 1.5f);
             EXPECT_EQ(t.directionWiggle, 2.5f);
         }},
        {"part_type_orientation",
         {1.5, 2.5, 3.5, 4.5, 0.6},
         [](const CParticleType& t) {
             EXPECT_EQ(t.orientationMin, 1.5f);
             EXPECT_EQ(t.orientationMax, 2.5f);
             EXPECT_EQ(t.orientationIncrement, 3.5f);
             EXPECT_EQ(t.orientationWiggle, 4.5f);
             EXPECT_TRUE(t.orientationRelative);
         }},
        {"part_type_gravity",
         {0.25, 90.5},
         [](const CParticleType& t) {
             EXPECT_EQ(t.gravityAmount, 0.25f);
             EXPECT_EQ(t.gravityDirection, 90.5f);
         }},
        {"part_type_colour_mix",
         {255.9, 65280},
         [](const CParticleType& t) {
             // The setters differ in the mode they store: one colour gives 0, two give 1, three
             // give 2, rgb gives 3, hsv gives 4 and mix gives 5. The colour array is shared by all
             // of them, so its meaning depends on this mode.
             EXPECT_EQ(t.colourMode, 5);
             EXPECT_EQ(t.colour[0], 255);
             EXPECT_EQ(t.colour[1], 65280);
         }},
        {"part_type_color_rgb",
         {1, 2, 3, 4, 5, 6.5},
         [](const CParticleType& t) {
             EXPECT_EQ(t.colourMode, 3);
             // Slot i holds argument i + 1. The last argument is 6.5, so slot 5 also shows that
             // colour components are truncated.
             for (int i = 0; i < 6; ++i) EXPECT_EQ(t.colour[i], i + 1);
         }},
        {"part_type_colour_hsv",
         {10, 20, 30, 40, 50, 60},
         [](const CParticleType& t) {
             EXPECT_EQ(t.colourMode, 4);
             EXPECT_EQ(t.colour[5], 60);
         }},
        {"part_type_color1",
         {0x123456},
         [](const CParticleType& t) {
             EXPECT_EQ(t.colourMode, 0);
             EXPECT_EQ(t.colour[0], 0x123456);
         }},
        {"part_type_colour2",
         {1, 2},
         [](const CParticleType& t) {
             EXPECT_EQ(t.colourMode, 1);
             EXPECT_EQ(t.colour[1], 2);
         }},
        {"part_type_color3",
         {1, 2, 3},
         [](const CParticleType& t) {
             EXPECT_EQ(t.colourMode, 2);
             EXPECT_EQ(t.colour[2], 3);
         }},
        {"part_type_alpha1",
         {0.25},
         [](const CParticleType& t) {
             // A single alpha fills the first and the last value alike, so the particle keeps one
             // opacity.
             EXPECT_EQ(t.alpha1, 0.25f);
             EXPECT_EQ(t.alpha3, 0.25f);
         }},
        {"part_type_alpha2",
         {1, 0},
         [](const CParticleType& t) {
             EXPECT_EQ(t.alpha1, 1);
             // With two alphas the middle one is their average, here (1 + 0) / 2 = 0.5.
             EXPECT_EQ(t.alpha2, 0.5f);
             EXPECT_EQ(t.alpha3, 0);
         }},
        {"part_type_alpha3",
         {0.25, 0.5, 0.75},
         [](const CParticleType& t) {
             EXPECT_EQ(t.alpha1, 0.25f);
             EXPECT_EQ(t.alpha2, 0.5f);
             EXPECT_EQ(t.alpha3, 0.75f);
         }},
        {"part_type_blend", {1}, [](const CParticleType& t) { EXPECT_TRUE(t.additive); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double type = Real("part_type_create");
        // The id is given a fraction too. For type 0 the argument is 0.7, which must truncate to
        // 0; rounded, it would name type 1, which does not exist, and the field checks would fail.
        std::vector<RValue> args = {N(type + 0.7)};
        for (double a : c.args) args.push_back(N(a));
        Call(c.name, args);
        EXPECT_EQ(result_.Kind(), kValueUndefined) << "a setter leaves the call's undefined result";
        c.check(*ParticleType_Get(static_cast<int32_t>(type)));
        // A missing id changes nothing and makes nothing.
        const int32_t types = ParticleType_CountExisting();
        // Three kinds of missing id: one past the type just made, a negative one, and 1e12, which
        // does not fit in 32 bits and must not be narrowed into an id that happens to exist.
        for (double missing : {type + 1, -1.0, 1e12}) {
            args[0] = N(missing);
            Call(c.name, args);
        }
        EXPECT_EQ(ParticleType_CountExisting(), types);
        // Removing the type lets the next case begin with a newly created one, so no setting
        // carries over from one setter to another.
        Call("part_type_destroy", {N(type)});
    }
}

TEST_F(ParticleBuiltinsTest, TypesAreMadeFoundClearedAndDestroyed) {
    // The ids are compared as literals, so the test relies on the fixture starting without any
    // types.
    EXPECT_EQ(Real("part_type_create"), 0);
    EXPECT_EQ(Real("part_type_create"), 1);
    EXPECT_EQ(Real("part_type_exists", {N(1)}), 1);
    EXPECT_EQ(Real("part_type_exists", {N(2)}), 0);
    EXPECT_EQ(Real("part_type_exists", {N(-1)}), 0);
    Call("part_type_blend", {N(1), N(1)});
    Call("part_type_size", {N(1), N(3), N(4), N(0), N(0)});
    Call("part_type_clear", {N(1)});
    // The size range of 3 to 4 set above goes back to 1, while the blend set just before it stays.
    EXPECT_EQ(ParticleType_Get(1)->sizeMax, 1);
    EXPECT_TRUE(ParticleType_Get(1)->additive) << "clearing keeps the blend";
    Call("part_type_destroy", {N(0)});
    EXPECT_EQ(Real("part_type_exists", {N(0)}), 0);
    // Type 1 is still alive, so an id handed out at the end of the list would be 2. Getting 0
    // shows that the free slot is filled first.
    EXPECT_EQ(Real("part_type_create"), 0) << "the freed id comes back";
}

TEST_F(ParticleBuiltinsTest, SystemSettersAndImmediateUpdate) {
    const double system = Real("part_system_create");
    EXPECT_EQ(Real("part_system_exists", {N(system)}), 1);
    EXPECT_EQ(Real("part_system_exists", {N(system + 1)}), 0);
    EXPECT_EQ(ParticleSystem_Get(static_cast<int32_t>(system))->destroyAtRoomEnd, false);
    Call("part_system_position", {N(system), N(1.5), N(-2.5)});
    Call("part_system_draw_order", {N(system), N(0.4)});
    Call("part_system_automatic_update", {N(system), N(0)});
    Call("part_system_automatic_draw", {N(system), N(0)});
    // The pointer is read again after part_system_clear, which resets the system in place. It is
    // good only until part_system_destroy.
    const CParticleSystem* s = ParticleSystem_Get(static_cast<int32_t>(system));
    EXPECT_EQ(s->x, 1.5f);
    EXPECT_EQ(s->y, -2.5f);
    EXPECT_FALSE(s->oldToNew);
    EXPECT_FALSE(s->automaticUpdate);
    EXPECT_FALSE(s->automaticDraw);

    // The depth is set now and the move waits on the pending list.
    const int32_t pending = ParticleSystem_PendingDepthCount();
    Call("part_system_depth", {N(system), N(12.75)});
    EXPECT_EQ(s->depth, 12.75f);
    EXPECT_EQ(ParticleSystem_PendingDepthCount(), pending + 1);

    // Automatic update is off, yet part_system_update steps it at once.
    const double type = Real("part_type_create");
    // Equal bounds leave nothing to chance: each particle lives exactly 2 steps.
    Call("part_type_life", {N(type), N(2), N(2)});
    Call("part_particles_create", {N(system), N(5), N(6), N(type), N(3)});
    EXPECT_EQ(Real("part_particles_count", {N(system)}), 3);
    ParticleSystem_UpdateAll();
    // UpdateAll passes over the system because automatic update is off, so the age is still 0.
    EXPECT_EQ(s->particles[0]->age, 0);
    Call("part_system_update", {N(system)});
    EXPECT_EQ(s->particles[0]->age, 1);
    Call("part_system_update", {N(system)});
    // The second step brings the age to 2, the whole lifetime, and all three particles are
    // removed. particles[0] must not be read from here on.
    EXPECT_EQ(Real("part_particles_count", {N(system)}), 0);

    // Clearing resets the settings.
    Call("part_system_clear", {N(system)});
    // Each of these was changed above: the draw order was off, the depth was 12.75 and automatic
    // update was off.
    EXPECT_TRUE(s->oldToNew);
    EXPECT_EQ(s->depth, 0);
    EXPECT_TRUE(s->automaticUpdate);
    Call("part_system_destroy", {N(system)});
    EXPECT_EQ(Real("part_system_exists", {N(system)}), 0);
}

TEST_F(ParticleBuiltinsTest, ParticlesAndEmitters) {
    const double system = Real("part_system_create");
    const double type = Real("part_type_create");
    for (const char* name : {"part_particles_create_color", "part_particles_create_colour"}) {
        // After the system come x, y, type, colour and number. The number 2.9 truncates to 2.
        Call(name, {N(system), N(1), N(2), N(type), N(0x00FF00), N(2.9)});
        const std::vector<CParticle> made = Particles(static_cast<int32_t>(system));
        ASSERT_EQ(made.size(), 2u) << name;
        EXPECT_EQ(made[1].colour, 0x00FF00u) << name;
        EXPECT_EQ(made[1].x, 1);
        // Without this the second spelling would find the first one's two particles still there
        // and count 4.
        Call("part_particles_clear", {N(system)});
    }
    EXPECT_EQ(Real("part_particles_count", {N(system + 1)}), 0) << "a missing system";
    EXPECT_EQ(Real("part_emitter_create", {N(system + 1)}), -1) << "a missing system";

    const double emitter = Real("part_emitter_create", {N(system)});
    EXPECT_EQ(emitter, 0);
    EXPECT_EQ(Real("part_emitter_exists", {N(system), N(emitter)}), 1);
    EXPECT_EQ(Real("part_emitter_exists", {N(system), N(emitter + 1)}), 0);
    // The region's arguments are x minimum, x maximum, y minimum, y maximum, shape and
    // distribution. The bounds keep their fractions, while 1.9 truncates to the ellipse; rounding
    // would give 2.
    Call("part_emitter_region", {N(system), N(emitter), N(10.5), N(20.5), N(30), N(40), N(1.9), N(2.2)});
    // Refers to the emitter inside the system, so later calls are seen through it. It must not be
    // used after part_emitter_destroy below.
    const CParticleEmitter& e = *ParticleSystem_Get(static_cast<int32_t>(system))->emitters[0];
    EXPECT_EQ(e.xMin, 10.5f);
    EXPECT_EQ(e.xMax, 20.5f);
    EXPECT_EQ(e.yMin, 30);
    EXPECT_EQ(e.yMax, 40);
    EXPECT_EQ(e.shape, kParticleRegionEllipse);
    EXPECT_EQ(e.distribution, kParticleInvGaussian);

    // A burst is there at once, without a step.
    Call("part_emitter_burst", {N(system), N(emitter), N(type), N(7)});
    EXPECT_EQ(Real("part_particles_count", {N(system)}), 7);
    Call("part_emitter_stream", {N(system), N(emitter), N(type), N(3)});
    // Streaming records the number and the type on the emitter, unlike the burst, whose particles
    // are counted directly above.
    EXPECT_EQ(e.streamNumber, 3);
    EXPECT_EQ(e.streamType, type);
    // Clearing the particles keeps the emitters.
    Call("part_particles_clear", {N(system)});
    EXPECT_EQ(Real("part_particles_count", {N(system)}), 0);
    EXPECT_EQ(Real("part_emitter_exists", {N(system), N(emitter)}), 1);

    // The whole text is compared below, so anything printed earlier has to go first. The two calls
    // then separate a missing emitter in a live system from a missing system, each with its own
    // message.
    Console().clear();
    Call("part_emitter_stream", {N(system), N(5), N(type), N(3)});
    Call("part_emitter_stream", {N(system + 1), N(0), N(type), N(3)});
    EXPECT_EQ(Console(),
              "part_emitter_stream :: specified emitter does not exist\n"
              "part_emitter_stream :: particle system does not exist!\n");

    Call("part_emitter_clear", {N(system), N(emitter)});
    // The region's right edge falls from 20.5 back to 0, yet the emitter keeps its id and still
    // exists.
    EXPECT_EQ(e.xMax, 0);
    EXPECT_EQ(Real("part_emitter_exists", {N(system), N(emitter)}), 1);
    Call("part_emitter_destroy", {N(system), N(emitter)});
    EXPECT_EQ(Real("part_emitter_exists", {N(system), N(emitter)}), 0);
    // The first emitter is already gone, so a new one is made to give part_emitter_destroy_all
    // something to remove.
    Call("part_emitter_create", {N(system)});
    Call("part_emitter_destroy_all", {N(system)});
    EXPECT_EQ(ParticleSystem_Get(static_cast<int32_t>(system))->emitterCount, 0);
}

// Whole numbers drawn from a type's ranges stay inside 32 bits: float(INT32_MAX) is 2^31.
TEST_F(ParticleBuiltinsTest, ExtremeLifetimesAndColourRangesSaturate) {
    const double system = Real("part_system_create");
    const double type = Real("part_type_create");
    Call("part_type_life", {N(type), N(INT32_MAX), N(INT32_MAX)});
    // Red covers the whole 32-bit range, whose width of 2^32 - 1 does not fit in an int32_t. Its
    // drawn value is random and is not checked; green has equal bounds, so its result is known.
    Call("part_type_colour_rgb",
         {N(type), N(INT32_MIN), N(INT32_MAX), N(INT32_MAX), N(INT32_MAX), N(0), N(0)});
    Call("part_particles_create", {N(system), N(0), N(0), N(type), N(1)});
    ASSERT_EQ(Particles(static_cast<int32_t>(system)).size(), 1u);
    const CParticle p = Particles(static_cast<int32_t>(system))[0];
    EXPECT_EQ(p.lifetime, INT32_MAX);
    // INT32_MAX is 0x7FFFFFFF, so green puts 0xFF in bits 8 to 15. Had the value wrapped to
    // INT32_MIN, its low byte would be 0 and the masked result 0.
    EXPECT_EQ(p.colour & 0xFF00u, 0xFF00u) << "green saturates at INT32_MAX, whose low byte is 0xFF";
    Call("part_type_colour_hsv", {N(type), N(INT32_MAX), N(INT32_MAX), N(0), N(0), N(0), N(0)});
    Call("part_particles_create", {N(system), N(0), N(0), N(type), N(1)});
    // The hue is random here as well as out of the usual range, so the check is only that the
    // second particle gets made.
    EXPECT_EQ(Real("part_particles_count", {N(system)}), 2);
}

// Without a room there is no target room: no layer is found by name or id.
TEST_F(ParticleBuiltinsTest, LayerBuiltinsWithoutARoom) {
    const int32_t systems = ParticleSystem_CountExisting();
    RValue name;
    RValue_InitString(&name, "Instances");
    EXPECT_EQ(Real("part_system_create_layer", {name, N(1)}), -1);
    // One argument is given where the built-in is registered with two, so the call also goes
    // through the padding. A number is taken as a layer id, where the call above gave a name.
    EXPECT_EQ(Real("part_system_create_layer", {N(0)}), -1);
    // A failed layer lookup must not leave a system behind, so the count is the same as before
    // both calls.
    EXPECT_EQ(ParticleSystem_CountExisting(), systems);
    const double system = Real("part_system_create");
    EXPECT_EQ(Real("part_system_layer", {N(system), N(0)}), -1);
    EXPECT_EQ(Real("part_system_get_layer", {N(system)}), -1);
}

}  // namespace
