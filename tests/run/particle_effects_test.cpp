// The built-in effects in a running room read from the ROOM writer: the time factor from the room
// speed (or the game timer in layer mode) and the measured frame rate, the two effect systems and
// their types, what each kind and size makes, and effects across a room change. Also the layer
// arguments of the particle built-ins, looked up in the target room.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "core/builtin_table.h"
#include "core/random.h"
#include "core/timing.h"
#include "draw/hooks.h"
#include "draw/particle.h"
#include "draw/particle_builtins.h"
#include "room/layer_manager.h"
#include "room/room_install.h"
#include "run/room_flow.h"
#include "run/run_frame.h"
#include "run/run_loop_fixture.h"
#include "support/builtin_call.h"

namespace {

using run_loop_test::RunLoopTest;

// Three different, non-zero bytes: a colour that arrives with its channels swapped fails the
// whole-value comparison, and it cannot be mistaken for the black core of an explosion, which is
// 0.
constexpr uint32_t kColour = 0x3366CC;

pack::LayerRecord Layer(const std::string& name, int32_t id, int32_t depth) {
    pack::LayerRecord l;
    l.name = name;
    l.id = id;
    l.type = 5;
    l.depth = depth;
    return l;
}

// The default of 400 by 300 matters: the table of kinds and the start positions of rain and snow
// are worked out for a room of that size.
pack::RoomRecord RoomOf(const std::string& name, int32_t speed, int32_t width = 400, int32_t height = 300) {
    pack::RoomRecord r;
    r.name = name;
    r.speed = speed;
    r.width = width;
    r.height = height;
    r.flags = 0x20000;
    return r;
}

// The tests steer the effects through globals: GameDataV2, the game timer's fixed rate, the
// measured frame rate, the target room and the random seed. Whatever a test changes there must be
// put back in TearDown, or it leaks into the next test of the same process.
class ParticleEffectsTest : public RunLoopTest {
protected:
    // The base comes first, as the rest builds on it. The built-in table is cleared before the
    // particle functions are entered, and the timer's rate is saved before a test can change it.
    // result_ gets a defined value here, so that TearDown can free it even when a test calls no
    // built-in.
    void SetUp() override {
        RunLoopTest::SetUp();
        Room_InstallHooks();
        Particle_FreeAll();
        Builtin_ClearTable();
        InitParticleFunctions();
        savedRate_ = GameTimer.fixedRate;
        result_ = RValue_Undefined();
        LoadObjectList({run_test::Object("a")});
    }
    // Undoes SetUp in front of the base's own teardown. GameDataV2 goes back to true because
    // StartRoom leaves it at the mode of the last room started.
    void TearDown() override {
        RValue_Free(&result_);
        Builtin_ClearTable();
        GameTimer.fixedRate = savedRate_;
        CLayerManager::m_targetRoom = -1;
        Run_FramesLastSecond = 0;
        Random_Seed(0);
        GameDataV2 = true;
        Particle_FreeAll();
        RunLoopTest::TearDown();
    }

    // Starts a room of that speed and size; `fps` is then the measured frame rate.
    void StartRoom(bool layer_mode, int32_t speed, int32_t fps, int32_t width = 400, int32_t height = 300) {
        // The mode is set before the rooms are loaded and started, so the whole start runs under
        // it. Room 0 is the one entered, with layers 10 and 11; room 1, rNext, has no layers. The
        // frame rate is written last, so it is the caller's value whatever the start did to it. A
        // failed ASSERT here leaves only this helper, not the calling test.
        GameDataV2 = layer_mode;
        pack::RoomRecord room = RoomOf("rFx", speed, width, height);
        room.layers = {Layer("Back", 10, 300), Layer("Front", 11, -100)};
        LoadRooms({room, RoomOf("rNext", speed)});
        Start();
        ASSERT_NE(Run_Room, nullptr);
        Run_FramesLastSecond = fps;
    }

    // Every call is handed the same result_, so take what is needed from one answer before making
    // the next call.
    const RValue& Call(const char* name, std::vector<RValue> args = {}) {
        return tessel_test::CallBuiltin(nullptr, result_, name, std::move(args));
    }
    // Reads the number without looking at the kind of the answer, so it suits only built-ins that
    // answer with a number.
    double Real(const char* name, std::vector<RValue> args = {}) { return Call(name, std::move(args)).real; }

    // Copies the particles in the order the system holds them, so the vector can still be read
    // after the effects are cleared. With no system yet the result is empty. The order matters to
    // the explosion test, which finds the core by its index.
    static std::vector<CParticle> Particles(bool above) {
        std::vector<CParticle> out;
        const CParticleSystem* s = ParticleSystem_Get(Effect_System(above));
        for (int32_t i = 0; s && i < s->count; ++i) out.push_back(*s->particles[i]);
        return out;
    }
    // Refers to the live type, not a copy, and does not check for null: the particle's type must
    // still exist, so do not use it once the types are destroyed.
    static const CParticleType& TypeOf(const CParticle& p) { return *ParticleType_Get(p.type); }

    double savedRate_ = 0;
    RValue result_;
};

// Kinds, ids and colours travel as doubles too, as built-in arguments have no separate integer
// form in these tests.
RValue N(double value) {
    return RValue_Real(value);
}
RValue S(const char* text) {
    RValue value;
    RValue_InitString(&value, text);
    return value;
}

// The factor g is 30 divided by a rate: the game speed, or the measured rate where that falls
// short by a ratio of 1.2 or more. It scales the effects so that they look alike at any speed.
TEST_F(ParticleEffectsTest, TheTimeFactorFollowsTheGameSpeedAndTheMeasuredRate) {
    struct Case {
        const char* name;
        bool layerMode;
        int32_t speed;     // the room's
        double timerRate;  // the game timer's fixed rate (layer mode)
        int32_t fps;
        float g;
    };
    // Traced: 60 / 45 is 1.33, so the measured 45 counts and g is 30 / 45. 45 / 40 is 1.125, under
    // 1.2, so the speed of 45 counts and g is again 30 / 45. 42 / 35 is exactly 1.2 and already
    // counts as short, giving 30 / 35. In layer mode 60.9 becomes 60 and g is 0.5.
    const Case cases[] = {
        {"60 at 60", false, 60, 0, 60, 0.5f},
        {"60 at 45: the rate falls short", false, 60, 0, 45, 30.0f / 45},
        {"45 at 40: within the margin", false, 45, 0, 40, 30.0f / 45},
        {"42 at 35: 1.2 exactly is short", false, 42, 0, 35, 30.0f / 35},
        {"speed 30", false, 30, 0, 60, 1},
        {"fps 30", false, 60, 0, 30, 1},
        {"layer mode: the timer's rate, truncated", true, 30, 60.9, 60, 0.5f},
        {"layer mode: the room speed is not read", true, 60, 30, 60, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameTimer.fixedRate = c.timerRate;
        StartRoom(c.layerMode, c.speed, c.fps);
        EXPECT_FLOAT_EQ(Effect_TimeFactor(), c.g);
        // The run is ended and the room table emptied and set up again, so that the next case
        // loads its rooms from scratch and enters its own room 0.
        Run_End();
        Room_FreeAll();
        Room_Init();
    }
    GameDataV2 = false;
    ASSERT_EQ(Run_Room, nullptr);
    // A measured 60 would give 0.5 if it were used, so the 1 below can only come from there being
    // no room.
    Run_FramesLastSecond = 60;
    EXPECT_EQ(Effect_TimeFactor(), 1) << "no room outside layer mode";
}

// The effect is twenty coloured particles and one core. At g = 0.5 a speed of 1 that loses 0.05 a
// step is used up after 20 steps, which is also the shortest lifetime allowed here.
TEST_F(ParticleEffectsTest, ASmallExplosionAtSixtyFramesASecond) {
    StartRoom(false, 60, 60);
    Effect_Create(false, kEffectExplosion, 100, 50, 0, kColour);
    const std::vector<CParticle> made = Particles(false);
    // Must be an ASSERT: the code below indexes up to 20 and would read past the end of a shorter
    // vector.
    ASSERT_EQ(made.size(), 21u);
    for (size_t i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const CParticle& p = made[i];
        EXPECT_FLOAT_EQ(p.speed, 1);
        EXPECT_GE(p.lifetime, 20);
        EXPECT_LE(p.lifetime, 30);
        EXPECT_EQ(p.colour, kColour);
        EXPECT_FLOAT_EQ(p.size, 0.1f);
        EXPECT_FLOAT_EQ(p.alpha, 0.6f);
        EXPECT_EQ(p.x, 100);
        EXPECT_EQ(p.y, 50);
        EXPECT_EQ(TypeOf(p).shape, kParticleShapeExplosion);
        EXPECT_FLOAT_EQ(TypeOf(p).speedIncrement, -0.05f);
        EXPECT_FLOAT_EQ(TypeOf(p).sizeIncrement, 0.025f);
        EXPECT_EQ(TypeOf(p).directionMax, 360);
        EXPECT_EQ(TypeOf(p).orientationMax, 360);
        EXPECT_EQ(TypeOf(p).alpha3, 0);
    }
    // The core is made after the other twenty, so it is the last one. It has a type of its own,
    // stands still and grows twice as fast, 0.05 against 0.025.
    const CParticle& core = made[20];
    EXPECT_EQ(core.colour, 0u) << "a black core";
    EXPECT_EQ(core.lifetime, 30);
    EXPECT_EQ(core.speed, 0);
    EXPECT_FLOAT_EQ(core.alpha, 0.8f);
    EXPECT_FLOAT_EQ(TypeOf(core).sizeIncrement, 0.05f);
    EXPECT_NE(core.type, made[0].type);
    // A single effect makes the types of all kinds at once, not just the two it uses.
    EXPECT_EQ(ParticleType_CountExisting(), 35);
}

TEST_F(ParticleEffectsTest, TheSystemsLieBelowAndAboveTheInstances) {
    for (bool layerMode : {false, true}) {
        SCOPED_TRACE(layerMode);
        StartRoom(layerMode, 30, 30);
        // The systems are made on demand: before the first effect of a run the answer is -1.
        EXPECT_EQ(Effect_System(false), -1);
        // Even a kind that does not exist sets up both systems and every type; it merely adds no
        // particles, as the counts below show.
        Effect_Create(true, 12, 0, 0, 1, kColour);  // no such kind
        const int32_t below = Effect_System(false), above = Effect_System(true);
        ASSERT_TRUE(ParticleSystem_Exists(below));
        ASSERT_TRUE(ParticleSystem_Exists(above));
        EXPECT_NE(below, above);
        EXPECT_EQ(ParticleSystem_Get(below)->depth, layerMode ? 50 : 100000);
        EXPECT_EQ(ParticleSystem_Get(above)->depth, layerMode ? -15000 : -100000);
        EXPECT_EQ(ParticleSystem_ParticleCount(below) + ParticleSystem_ParticleCount(above), 0);
        EXPECT_EQ(ParticleType_CountExisting(), 35);
        if (layerMode) {
            // A depth reaches the element's layer when the active lists are updated, so the layer
            // is asked for only after this.
            UpdateActiveLists();
            ParticleElementLayer layer;
            ASSERT_TRUE(Particle_GetElementLayer(ParticleSystem_Get(above)->element, &layer));
            EXPECT_EQ(layer.depth, -15000);
            EXPECT_TRUE(layer.dynamic);
        }
        // A negative kind is as unknown as one past the end. This second call must find the
        // existing systems and types and not double them.
        Effect_Create(false, -1, 0, 0, 1, kColour);
        EXPECT_EQ(ParticleSystem_CountExisting(), 2);
        EXPECT_EQ(ParticleType_CountExisting(), 35) << "the types are made once";
        Run_End();
        Room_FreeAll();
        Room_Init();
        // Without this the second mode would begin with the systems of the first, and
        // Effect_System would not answer -1 at the top of the loop.
        Particle_FreeAll();
    }
}

TEST_F(ParticleEffectsTest, SystemsAndTypesComeBackWhenDestroyedAndClearingKeepsThem) {
    StartRoom(false, 30, 30);
    Effect_Create(false, kEffectRing, 0, 0, 0, kColour);
    Effect_Create(true, kEffectRing, 0, 0, 0, kColour);
    const int32_t below = Effect_System(false), above = Effect_System(true);
    EXPECT_EQ(ParticleSystem_ParticleCount(below), 1);
    EXPECT_EQ(ParticleSystem_ParticleCount(above), 1);
    // Clearing removes the particles of both systems but destroys neither, so the ids read before
    // it stay valid, as the next effect confirms.
    Call("effect_clear");
    EXPECT_EQ(ParticleSystem_ParticleCount(below) + ParticleSystem_ParticleCount(above), 0);
    Call("effect_create_above", {N(kEffectStar), N(5), N(5), N(1), N(kColour)});
    EXPECT_EQ(Effect_System(false), below);
    EXPECT_EQ(Effect_System(true), above);
    EXPECT_EQ(ParticleSystem_ParticleCount(above), 1);

    ParticleSystem_Destroy(above);
    // An effect below is enough to bring back the destroyed system above: each effect sees to both
    // systems, whichever one it draws into.
    Effect_Create(false, kEffectStar, 0, 0, 1, kColour);
    EXPECT_TRUE(ParticleSystem_Exists(Effect_System(true))) << "made again";
    EXPECT_EQ(Effect_System(false), below);

    ParticleType_DestroyAll();
    Effect_Create(false, kEffectStar, 0, 0, 1, kColour);
    EXPECT_EQ(ParticleType_CountExisting(), 35) << "made again after every type went";
    // Two stars: the one made just before the types were destroyed and the one made after.
    // Destroying the types does not take the particles with them.
    EXPECT_EQ(ParticleSystem_ParticleCount(below), 2);

    // A game start frees every system: a script's system that takes a freed id is its own.
    Particle_FreeAll();
    const int32_t mine = ParticleSystem_Create(-1, true);
    Effect_Create(false, kEffectStar, 0, 0, 1, kColour);
    EXPECT_NE(Effect_System(false), mine);
    EXPECT_NE(Effect_System(true), mine);
    // The star went to the effects' own new system. Had the remembered id been trusted, it would
    // have landed in this one.
    EXPECT_EQ(ParticleSystem_ParticleCount(mine), 0);
}

// The firework serves as the gauge because its count differs for each size: 75, 150 and 250. The
// size arrives as a double, and 2.5 counts as 2, hence large. 5 and -1 fall back to medium.
TEST_F(ParticleEffectsTest, SizesOutsideZeroAndTwoAreMedium) {
    StartRoom(false, 30, 30);
    const struct {
        double size;
        int32_t count;
    } cases[] = {{0, 75}, {1, 150}, {2, 250}, {5, 150}, {-1, 150}, {2.5, 250}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Call("effect_create_below", {N(kEffectFirework), N(0), N(0), N(c.size), N(kColour)});
        EXPECT_EQ(ParticleSystem_ParticleCount(Effect_System(false)), c.count);
        // Counts add up within a system, so each size has to start from an empty one.
        Call("effect_clear");
    }
}

// What each kind and size makes at g = 0.5: counts, shapes, sizes, speeds, directions, gravities,
// alphas and lifetimes.
TEST_F(ParticleEffectsTest, EachKindAndSize) {
    StartRoom(false, 60, 60, 400, 300);
    // Both ends belong to the range; equal ends mean a fixed value.
    struct Range {
        float min, max;
    };
    // `size` is the effect's size argument, 0 to 2, while `size_` is the range of the particles'
    // own sizes. The explosion has no row: it makes particles of two types and its speed changes,
    // whereas the loop expects one type and a speed increment of 0.
    struct Case {
        const char* name;
        int32_t kind, size, count, shape;
        Range size_;
        float sizeIncrement;
        Range speed, direction;
        float directionWiggle, gravity;
        float alpha[3];
        Range life;
        float yScale;
    };
    // clang-format off
    const Case cases[] = {
        // name              kind             size count shape                     size          size inc  speed          direction  wiggle gravity  alphas             life        y scale
        {"ring small",       kEffectRing,     0, 1,   kParticleShapeRing,      {0, 0},       0.075f,  {0, 0},        {0, 0},     0,  0,      {1, 0.5f, 0},      {20, 24},   1},
        {"ring large",       kEffectRing,     2, 1,   kParticleShapeRing,      {0, 0},       0.2f,    {0, 0},        {0, 0},     0,  0,      {1, 0.5f, 0},      {36, 40},   1},
        {"ellipse medium",   kEffectEllipse,  1, 1,   kParticleShapeRing,      {0, 0},       0.175f,  {0, 0},        {0, 0},     0,  0,      {1, 0.5f, 0},      {26, 30},   0.5f},
        {"firework small",   kEffectFirework, 0, 75,  kParticleShapeFlare,     {0.1f, 0.2f}, 0,       {0.25f, 1.5f}, {0, 360},   0,  0.05f,  {1, 0.7f, 0.4f},   {30, 50},   1},
        {"firework large",   kEffectFirework, 2, 250, kParticleShapeFlare,     {0.1f, 0.2f}, 0,       {0.25f, 4},    {0, 360},   0,  0.085f, {1, 0.7f, 0.4f},   {60, 80},   1},
        {"smoke medium",     kEffectSmoke,    1, 11,  kParticleShapeExplosion, {0.4f, 0.7f}, -0.005f, {0, 0},        {0, 0},     0,  0,      {0.4f, 0.2f, 0},   {60, 60},   1},
        {"smoke up large",   kEffectSmokeUp,  2, 16,  kParticleShapeExplosion, {0.4f, 1},    -0.005f, {3, 3.5f},     {90, 90},   0,  0,      {0.4f, 0.2f, 0},   {100, 100}, 1},
        {"star small",       kEffectStar,     0, 1,   kParticleShapeStar,      {0.4f, 0.4f}, -0.01f,  {0, 0},        {0, 0},     0,  0,      {1, 1, 1},         {40, 40},   1},
        {"spark medium",     kEffectSpark,    1, 1,   kParticleShapeSpark,     {0.75f, 0.75f}, -0.015f, {0, 0},      {0, 0},     0,  0,      {1, 1, 1},         {50, 50},   1},
        {"flare large",      kEffectFlare,    2, 1,   kParticleShapeFlare,     {1.2f, 1.2f}, -0.02f,  {0, 0},        {0, 0},     0,  0,      {1, 1, 1},         {60, 60},   1},
        {"cloud large",      kEffectCloud,    2, 1,   kParticleShapeExplosion, {8, 8},       0,       {0, 0},        {0, 0},     0,  0,      {0, 0.3f, 0},      {200, 200}, 0.5f},
        {"rain medium",      kEffectRain,     1, 5,   kParticleShapeLine,      {0.2f, 0.3f}, 0,       {3.5f, 3.5f},  {260, 260}, 0,  0,      {0.4f, 0.4f, 0.4f}, {120, 120}, 1},
        {"snow large",       kEffectSnow,     2, 7,   kParticleShapeSnow,      {0.1f, 0.25f}, 0,      {1.25f, 1.5f}, {240, 300}, 20, 0,      {0.6f, 0.6f, 0.6f}, {300, 300}, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Checks the type for the exact ranges first, then the particles for values drawn within
        // them.
        SCOPED_TRACE(c.name);
        Effect_Create(false, c.kind, 200, 100, c.size, kColour);
        const std::vector<CParticle> made = Particles(false);
        ASSERT_EQ(made.size(), static_cast<size_t>(c.count));
        const CParticleType& t = TypeOf(made[0]);
        EXPECT_EQ(t.shape, c.shape);
        EXPECT_FLOAT_EQ(t.sizeMin, c.size_.min);
        EXPECT_FLOAT_EQ(t.sizeMax, c.size_.max);
        EXPECT_FLOAT_EQ(t.sizeIncrement, c.sizeIncrement);
        EXPECT_FLOAT_EQ(t.speedMin, c.speed.min);
        EXPECT_FLOAT_EQ(t.speedMax, c.speed.max);
        EXPECT_EQ(t.speedIncrement, 0);
        EXPECT_EQ(t.directionMin, c.direction.min);
        EXPECT_EQ(t.directionMax, c.direction.max);
        EXPECT_EQ(t.directionWiggle, c.directionWiggle);
        EXPECT_FLOAT_EQ(t.gravityAmount, c.gravity);
        // Set to 270 for every row, also for those whose gravity is 0.
        EXPECT_EQ(t.gravityDirection, 270);
        EXPECT_FLOAT_EQ(t.alpha1, c.alpha[0]);
        EXPECT_FLOAT_EQ(t.alpha2, c.alpha[1]);
        EXPECT_FLOAT_EQ(t.alpha3, c.alpha[2]);
        // Lifetimes are integers in the type but share the float Range of the table, hence the
        // casts; the values used are whole, so nothing is lost.
        EXPECT_EQ(t.lifeMin, static_cast<int32_t>(c.life.min));
        EXPECT_EQ(t.lifeMax, static_cast<int32_t>(c.life.max));
        EXPECT_EQ(t.xScale, 1);
        EXPECT_EQ(t.yScale, c.yScale);
        for (const CParticle& p : made) {
            // Only the type of the first particle was examined above, so the others must share it
            // for those checks to speak for the whole effect.
            EXPECT_EQ(p.type, made[0].type);
            EXPECT_EQ(p.colour, kColour);
            EXPECT_GE(p.size, c.size_.min);
            EXPECT_LE(p.size, c.size_.max);
            EXPECT_GE(p.speed, c.speed.min);
            EXPECT_LE(p.speed, c.speed.max);
        }
        // Otherwise the next row would count these too: the large firework would show 75 + 250 =
        // 325 particles.
        Effect_Clear();
    }
}

TEST_F(ParticleEffectsTest, WhereSmokeRainAndSnowAppear) {
    StartRoom(false, 60, 60, 400, 300);
    // Smoke scatters around the given point (200, 100): by 5 when small, by 30 when rising and
    // large. Rain and snow ignore the point: they start 10 to 30 above the room, over a span of
    // 480 for a width of 400, which rain puts at 0 to 480 and snow at -60 to 420.
    const struct {
        int32_t kind, size;
        float xMin, xMax, yMin, yMax;  // x max and y max excluded
    } cases[] = {
        {kEffectSmoke, 0, 195, 205, 95, 105},
        {kEffectSmokeUp, 2, 170, 230, 70, 130},
        {kEffectRain, 2, 0, 480, -30, -10},
        {kEffectSnow, 2, -60, 420, -30, -10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Effect_Create(false, c.kind, 200, 100, c.size, kColour);
        for (const CParticle& p : Particles(false)) {
            EXPECT_GE(p.x, c.xMin);
            EXPECT_LT(p.x, c.xMax);
            EXPECT_GE(p.y, c.yMin);
            EXPECT_LT(p.y, c.yMax);
            // The centre has whole coordinates, so a whole position means a whole offset. Rain and
            // snow are held to the bounds only.
            if (c.kind == kEffectSmoke || c.kind == kEffectSmokeUp) {
                EXPECT_EQ(p.x, std::floor(p.x)) << "a whole offset from the centre";
                EXPECT_EQ(p.y, std::floor(p.y));
            }
        }
        Effect_Clear();
    }
    // Rain and snow need a room for their width; the systems are still made.
    Run_End();
    // Removes the systems made above, so that the ones found below must come from the two calls
    // without a room.
    Particle_FreeAll();
    ASSERT_EQ(Run_Room, nullptr);
    Effect_Create(false, kEffectRain, 0, 0, 1, kColour);
    Effect_Create(false, kEffectSnow, 0, 0, 1, kColour);
    EXPECT_TRUE(ParticleSystem_Exists(Effect_System(false)));
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_System(false)), 0);
}

// Runs each kind twice from the same seed and compares position and direction of every particle in
// order. A change in the number or order of random draws between two equal calls would show here.
TEST_F(ParticleEffectsTest, AFixedSeedGivesFixedPositions) {
    StartRoom(false, 60, 60);
    for (int32_t kind = 0; kind < kEffectKindCount; ++kind) {
        SCOPED_TRACE(kind);
        std::vector<std::vector<float>> runs;
        for (int run = 0; run < 2; ++run) {
            // The seed is set inside the loop because the first run has advanced the generator.
            Random_Seed(4242);
            Effect_Create(false, kind, 150, 120, 1, kColour);
            std::vector<float> positions;
            for (const CParticle& p : Particles(false)) {
                positions.push_back(p.x);
                positions.push_back(p.y);
                positions.push_back(p.direction);
            }
            runs.push_back(positions);
            Effect_Clear();
        }
        // Two empty runs would compare equal too, so this makes sure there was something to
        // compare.
        EXPECT_FALSE(runs[0].empty());
        EXPECT_EQ(runs[0], runs[1]);
    }
}

// A rate so high that the lifetimes outgrow 32 bits: they stop at the largest, never wrap.
TEST_F(ParticleEffectsTest, LifetimesAreClampedBeforeTheyBecomeIntegers) {
    // g is 30 / 2147483647, about 1.4e-8. A large cloud lives 200 steps at g = 0.5; stretched in
    // the same ratio that is some 7 billion, well beyond 2147483647. Converting such a float to
    // int32_t is undefined in C++, so the limit has to apply before the conversion.
    StartRoom(false, INT32_MAX, INT32_MAX, 400, 1 << 24);
    ASSERT_LT(Effect_TimeFactor(), 1e-7f);
    for (int32_t kind : {kEffectCloud, kEffectRain, kEffectSnow}) {
        Effect_Create(false, kind, 0, 0, 2, kColour);
        for (const CParticle& p : Particles(false)) EXPECT_EQ(p.lifetime, INT32_MAX) << kind;
        Effect_Clear();
    }
}

TEST_F(ParticleEffectsTest, EffectsOutliveARoomChangeUntilTheirParticlesDie) {
    StartRoom(true, 30, 30);
    // In layer mode the factor comes from the timer, so this makes g 1 before the effect is
    // created; at g = 0.5 the same star would live 40 steps.
    GameTimer.fixedRate = 30;
    Effect_Create(false, kEffectStar, 10, 10, 0, kColour);  // lives 20 steps
    const int32_t below = Effect_System(false);
    SwitchRoom(1);
    ASSERT_EQ(Run_RoomIndex, 1);
    EXPECT_EQ(Effect_System(false), below);
    EXPECT_EQ(ParticleSystem_ParticleCount(below), 1);
    ParticleElementLayer layer;
    EXPECT_TRUE(Particle_GetElementLayer(ParticleSystem_Get(below)->element, &layer)) << "in the new room";
    // Exactly the star's lifetime: the last of the 20 updates must remove it. The system itself
    // stays, only empty.
    for (int i = 0; i < 20; ++i) ParticleSystem_UpdateAll();
    EXPECT_EQ(ParticleSystem_ParticleCount(below), 0);
}

// The layer arguments: a text names a layer of the target room, anything else is its id.
TEST_F(ParticleEffectsTest, SystemsOnLayersByNameOrId) {
    StartRoom(true, 30, 30);
    // The name is matched without regard to case: "front" finds "Front", whose id is 11. The
    // second argument makes the system persistent.
    const double byName = Real("part_system_create_layer", {S("front"), N(1)});
    ASSERT_NE(byName, -1);
    EXPECT_EQ(Real("part_system_get_layer", {N(byName)}), 11);
    const double byId = Real("part_system_create_layer", {N(10), N(1)});
    EXPECT_EQ(Real("part_system_get_layer", {N(byId)}), 10);
    EXPECT_EQ(ParticleSystem_Get(static_cast<int32_t>(byId))->depth, 300);
    // Compared after the two failing calls: a refused creation must not leave a system behind.
    const int32_t systems = ParticleSystem_CountExisting();
    EXPECT_EQ(Real("part_system_create_layer", {S("Nowhere"), N(1)}), -1);
    EXPECT_EQ(Real("part_system_create_layer", {N(99), N(1)}), -1);
    EXPECT_EQ(ParticleSystem_CountExisting(), systems);

    // Given the layer alone, the system is not persistent: it ends with the room.
    const double alone = Real("part_system_create_layer", {S("Back")});
    ASSERT_NE(alone, -1);
    EXPECT_TRUE(ParticleSystem_Get(static_cast<int32_t>(alone))->destroyAtRoomEnd);
    const double kept = Real("part_system_create_layer", {S("Back"), N(1)});
    const double plain = Real("part_system_create");

    // part_system_layer answers -1 even when it moves the system.
    EXPECT_EQ(Real("part_system_layer", {N(plain), S("BACK")}), -1);
    EXPECT_EQ(Real("part_system_get_layer", {N(plain)}), 10);
    EXPECT_EQ(ParticleSystem_Get(static_cast<int32_t>(plain))->depth, 300);
    EXPECT_EQ(Real("part_system_layer", {N(plain), N(11)}), -1);
    EXPECT_EQ(Real("part_system_get_layer", {N(plain)}), 11);
    EXPECT_EQ(Real("part_system_layer", {N(plain), N(99)}), -1);
    EXPECT_EQ(Real("part_system_get_layer", {N(plain)}), 11) << "a missing layer moves nothing";

    // Clearing puts the system back on a dynamic layer at depth 0.
    Call("part_system_clear", {N(kept)});
    ParticleElementLayer layer;
    ASSERT_TRUE(Particle_GetElementLayer(ParticleSystem_Get(static_cast<int32_t>(kept))->element, &layer));
    EXPECT_TRUE(layer.dynamic);
    EXPECT_EQ(layer.depth, 0);

    // rNext has no layers at all, yet the persistent system and the one made without a layer live
    // on; only the one bound to the room goes.
    SwitchRoom(1);
    EXPECT_EQ(Real("part_system_exists", {N(alone)}), 0);
    EXPECT_EQ(Real("part_system_exists", {N(kept)}), 1);
    EXPECT_EQ(Real("part_system_exists", {N(plain)}), 1);
}

// Ids 10 and 11 exist in the running room, but the target room is searched instead, so name and id
// alike find nothing and the system stays on the layer it had.
TEST_F(ParticleEffectsTest, LayerArgumentsLookInTheTargetRoom) {
    StartRoom(true, 30, 30);
    const double system = Real("part_system_create");
    const int32_t layer = ParticleSystem_GetLayer(static_cast<int32_t>(system));
    ASSERT_NE(layer, -1);
    CLayerManager::m_targetRoom = 1;  // rNext has no layers of its own
    EXPECT_EQ(Real("part_system_create_layer", {S("Back"), N(1)}), -1);
    EXPECT_EQ(Real("part_system_create_layer", {N(10), N(1)}), -1);
    Call("part_system_layer", {N(system), N(10)});
    EXPECT_EQ(ParticleSystem_GetLayer(static_cast<int32_t>(system)), layer)
        << "layer 10 is not the target room's";
}

}  // namespace
