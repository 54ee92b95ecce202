// The physics frame against the physics library alone doing the same work: n dynamic boxes resting
// in a static container (sleeping off, so every contact is solved every frame), their objects
// paired by Collision events with an empty handler. The plain side steps the library world with the
// same step and iterations, clears forces once, computes each PostSolve contact's world manifold
// into a vector, then copies every body's position and angle into an array and calls an empty
// function twice per contact. And the contact stack's Push of resting pairs at three reports a
// frame against the world-manifold computation alone (goal: within 1.5 times at 1000 pairs, and
// flat within 1.5 times from 100 to 10000), in the library's order and with every other sub-step
// reversed. And reading phy_position_x, phy_position_y and phy_rotation of 2000 bodies through the
// built-in variable path against reading x, y and image_angle of the same instances through the
// same path (goal: within 1.3 times). And binding one box definition to 1000 new instances of an
// object with one collision pair against the library making the same bodies and fixtures and
// writing the same filter words (goal: within 2 times), and destroying 1000 bodies jointed by a
// revolute joint and a gear each, records and gears first, against the library destroying the same
// bodies (goal: within 1.5 times).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <memory>
#include <vector>

#include "bench_allocations.h"
#include "bench_objects.h"
#include "core/builtin_variables.h"
#include "core/code_object.h"
#include "core/gc_collector.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "physics/physics_fixture.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "run/builtin_vars.h"
#include "run/instance.h"
#include "run/object.h"
#include "run/run_install.h"

namespace {

// Metres per pixel for the library worlds: a box with kHalf = 4 is 8 pixels wide, which becomes
// 0.8 metres.
constexpr float kScale = 0.1f;
constexpr float kHalf = 4;  // pixels
// Object indexes, equal to the positions of the records in the list Prepare hands to
// Bench_LoadObjects. The two orders must stay in step, since events and instances refer to objects
// by these numbers.
constexpr int32_t kBox = 0, kWall = 1;

void EmptyEvent(CInstance*, CInstance*) {}

// The noinline attribute and the two DoNotOptimize calls keep the compiler from removing the call,
// so the plain side still pays for one real call per handler.
__attribute__((noinline)) void EmptyCall(void* a, void* b) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
}

// Sets up the process-wide runtime state that the engine scenes share. Each of them calls this
// first, and the static flag turns later calls into no-ops, so the tables are filled once however
// many benchmarks run.
void Prepare() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    MemoryManager_Init();
    RefStringLock_Init();
    GC_CreateGlobals(1, 1);
    Run_InstallHooks();
    // Collection is switched off for the whole run, which keeps its passes out of the timed loops.
    GC_State().enabled = false;
    // The table is static because it is handed over by pointer and has to stay valid after this
    // function returns.
    static GameCodeScriptEntry table[] = {{"tsk_collision", reinterpret_cast<void*>(&EmptyEvent), nullptr}};
    GameCode_SetScriptTable(table, 1);
    Code_InitTable(1);
    Code_Add(0, 0);
    pack::ObjectRecord box, wall;
    box.name = "oBox";
    wall.name = "oWall";
    box.events.resize(kEventCollision + 1);
    wall.events.resize(kEventCollision + 1);
    // Each entry pairs the other object's index with a list of code indexes, here the single code
    // 0 added above. The box reacts to boxes and walls while the wall reacts to boxes only, so a
    // box-box or a box-wall contact has a handler on both sides, matching the two EmptyCall calls
    // per contact in PlainScene.
    box.events[kEventCollision].push_back({kBox, {0}});
    box.events[kEventCollision].push_back({kWall, {0}});
    wall.events[kEventCollision].push_back({kBox, {0}});
    // Static because the loaded objects go on reading their names from these bytes.
    static std::vector<uint8_t> bytes;
    Bench_LoadObjects({box, wall}, &bytes);
    Object_BuildEventLists();
}

// Where the scene's bodies go, in pixels: a container as wide as the stack of boxes needs.
struct Layout {
    int64_t columns;
    float width;
    // The column count is the truncated square root of n, but at least 10: n = 100 gives 10
    // columns and a width of 84 pixels, n = 2000 gives 44 columns and 356 pixels. Declaration
    // order matters, as width is computed from columns.
    explicit Layout(int64_t n) : columns(std::max<int64_t>(10, static_cast<int64_t>(std::sqrt(double(n))))) {
        width = static_cast<float>(columns) * 2 * kHalf + 4;
    }
    // Centre of box i, filling rows from the floor up; y grows downwards, so higher rows have
    // smaller y. With 10 columns, box 0 sits at (6, -4) and box 11 at (14, -12), so neighbours
    // touch without overlapping.
    b2Vec2 Box(int64_t i) const {
        const float x = 2 + kHalf + static_cast<float>(i % columns) * 2 * kHalf;
        const float y = -kHalf - static_cast<float>(i / columns) * 2 * kHalf;
        return b2Vec2(x, y);
    }
};

// Takes its position and half extents in pixels and scales them to metres. `user` lands in the
// body's user data: the engine scene stores the instance pointer there and the plain scenes store
// 0. CreateFixture copies the shape, so the local polygon may go out of scope.
b2Body* MakeBody(b2World* world, b2BodyType type, b2Vec2 pixels, float half_w, float half_h, uintptr_t user) {
    b2BodyDef def;
    def.type = type;
    def.position = kScale * pixels;
    def.userData.pointer = user;
    b2Body* body = world->CreateBody(&def);
    b2PolygonShape shape;
    shape.SetAsBox(half_w * kScale, half_h * kScale);
    b2FixtureDef fixture;
    fixture.shape = &shape;
    fixture.density = 1;
    fixture.friction = 0.6f;
    body->CreateFixture(&fixture);
    return body;
}

// The container: a floor and two walls, each a static body.
template <typename Make>
void Container(const Layout& layout, Make make) {
    const float height = static_cast<float>(2 * kHalf) * static_cast<float>(1000 / layout.columns + 2) + 40;
    // The floor spans y = 0 to 4, so its top is exactly where the bottom row rests. The walls are
    // centred on x = 0 and x = width with a half width of 2, which leaves the inner space from 2
    // to width - 2: 80 pixels for 10 columns of 8.
    make(b2Vec2(layout.width / 2, 2), layout.width / 2, 2);
    make(b2Vec2(0, -height / 2), 2, height / 2);
    make(b2Vec2(layout.width, -height / 2), 2, height / 2);
}

// The scene run by the engine's own world. It publishes the address of its own room in Run_Room,
// so it must not be moved, and two such scenes must not be alive at once.
struct EngineScene {
    CRoom room;
    std::vector<CInstance*> instances;

    explicit EngineScene(int64_t n) {
        Prepare();
        Run_Room = &room;
        room.m_physicsWorld = new CPhysicsWorld(60, kScale);
        CPhysicsWorld& world = *room.m_physicsWorld;
        // A sleeping stack would drop out of the solver and make later frames cheaper, so sleeping
        // is off here and in PlainScene alike.
        world.GetWorld()->SetAllowSleeping(false);
        const Layout layout(n);
        int32_t id = 100001;
        // Creates an instance, its body and the physics record that joins them. The body points
        // back to the instance through its user data, and the record must have its fixture and
        // category before the instance takes it.
        auto add = [&](int32_t object, b2BodyType type, b2Vec2 at, float hw, float hh) {
            auto* instance = new CInstance(at.x, at.y, id, object, true);
            // The id advances here, after the constructor has used the same value, so ids run
            // 100001, 100002 and so on.
            instance->SetId(id++, true);
            room.InsertActiveByDepth(instance);
            instances.push_back(instance);
            b2Body* body =
                MakeBody(world.GetWorld(), type, at, hw, hh, reinterpret_cast<uintptr_t>(instance));
            auto* record = new CPhysicsObject(&world, body);
            record->AddFixture(body->GetFixtureList());
            std::string failure;
            record->m_category = world.GetCollisionCategory(object, &failure);
            instance->SetPhysicsBody(record);
        };
        // The container goes in before the boxes, as in PlainScene, so both worlds create their
        // bodies in the same order.
        Container(layout, [&](b2Vec2 at, float hw, float hh) { add(kWall, b2_staticBody, at, hw, hh); });
        for (int64_t i = 0; i < n; ++i) add(kBox, b2_dynamicBody, layout.Box(i), kHalf, kHalf);
        // Filters are refreshed once, after every record has its category and before the first
        // step.
        world.RefreshFilters();
        // Four simulated seconds at 60 steps a second let the stack settle, so the timed frames
        // see resting contacts and buffers that have already grown.
        for (int frame = 0; frame < 240; ++frame) Frame();
    }
    ~EngineScene() {
        // The instances go first, while the world their physics records were built on still
        // exists. The room is a member and is destroyed after this body, so its world pointer is
        // cleared to keep it from seeing a deleted world.
        InstanceIdMap_DeleteAll();
        delete room.m_physicsWorld;
        room.m_physicsWorld = nullptr;
        Run_Room = nullptr;
    }
    void Frame() { room.m_physicsWorld->PhysicsWorldUpdate(60, false); }
};

struct PlainListener : b2ContactListener {
    std::vector<b2WorldManifold> manifolds;
    std::vector<b2Contact*> contacts;
    // The library calls this for each solved contact during Step. The contact pointers are used
    // only within the same frame, because a later step may destroy the contacts.
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override {
        b2WorldManifold m;
        contact->GetWorldManifold(&m);
        manifolds.push_back(m);
        contacts.push_back(contact);
    }
};

struct PlainScene {
    b2World world{b2Vec2(0, 10)};
    PlainListener listener;
    std::vector<float> state;

    explicit PlainScene(int64_t n) {
        world.SetAllowSleeping(false);
        // With automatic clearing off, the explicit ClearForces in Frame is the only one, so the
        // work is done once a frame.
        world.SetAutoClearForces(false);
        world.SetContactListener(&listener);
        const Layout layout(n);
        Container(layout,
                  [&](b2Vec2 at, float hw, float hh) { MakeBody(&world, b2_staticBody, at, hw, hh, 0); });
        for (int64_t i = 0; i < n; ++i) MakeBody(&world, b2_dynamicBody, layout.Box(i), kHalf, kHalf, 0);
        // Three floats per body, static ones included: 100 boxes and 3 container parts give 309.
        // It must be sized after the last body is made, because Frame writes by index without
        // growing it.
        state.resize(static_cast<size_t>(world.GetBodyCount()) * 3);
        for (int frame = 0; frame < 240; ++frame) Frame();
    }
    void Frame() {
        // Clearing keeps the vectors' capacity, so after the settling frames these lists seldom
        // need to allocate.
        listener.manifolds.clear();
        listener.contacts.clear();
        world.Step(1.0f / 60.0f, 10, 10);
        world.ClearForces();
        size_t at = 0;
        for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
            state[at++] = b->GetPosition().x / kScale;
            state[at++] = b->GetPosition().y / kScale;
            state[at++] = b->GetAngle();
        }
        // Two calls with the fixtures swapped stand for the two objects' handlers. They run after
        // Step has returned, not inside PostSolve.
        for (b2Contact* c : listener.contacts) {
            EmptyCall(c->GetFixtureA(), c->GetFixtureB());
            EmptyCall(c->GetFixtureB(), c->GetFixtureA());
        }
        benchmark::DoNotOptimize(state.data());
    }
};

void BM_PhysicsFrame(benchmark::State& state) {
    EngineScene scene(state.range(0));
    {
        // The inner block limits this object's life to the timed loop, which leaves the building
        // and teardown of the scene out of its count.
        Allocations allocations(state);
        for (auto _ : state) scene.Frame();
    }
    // The flags multiply the value by the iterations, divide by the time and invert the result,
    // giving time per box: 500 boxes in a 1 ms frame show as 2 microseconds. The three container
    // bodies are not counted.
    state.counters["per_body"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhysicsFrame)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_PlainLibraryFrame(benchmark::State& state) {
    PlainScene scene(state.range(0));
    for (auto _ : state) scene.Frame();
    state.counters["per_body"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLibraryFrame)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Resting pairs side by side on a floor, each a box on its own pedestal: n contacts.
struct PairScene {
    b2World world{b2Vec2(0, 10)};
    std::vector<b2Contact*> contacts;
    explicit PairScene(int64_t n) {
        world.SetAllowSleeping(false);
        for (int64_t i = 0; i < n; ++i) {
            // Pedestals are 12 pixels wide and 30 apart, so an 18 pixel gap keeps the pairs from
            // touching each other. The pedestal's top is at y = 8 and the box's centre at y = 4,
            // so the box starts exactly at rest.
            const float x = static_cast<float>(i) * 30;
            MakeBody(&world, b2_staticBody, b2Vec2(x, 10), 6, 2, 0);
            MakeBody(&world, b2_dynamicBody, b2Vec2(x, 10 - 2 - kHalf), kHalf, kHalf, 0);
        }
        for (int i = 0; i < 60; ++i) world.Step(1.0f / 60.0f, 10, 10);
        // The library lists a contact as soon as two fixtures' bounding boxes overlap, so the
        // touching test is needed to keep only real ones. The world is not stepped again, which
        // keeps the stored pointers valid.
        for (b2Contact* c = world.GetContactList(); c; c = c->GetNext())
            if (c->IsTouching()) contacts.push_back(c);
    }
};

void BM_ContactPush(benchmark::State& state) {
    PairScene scene(state.range(0));
    PhysicsContactStack stack;
    // One untimed frame of pushes grows the stack's storage before the timing starts.
    for (int k = 0; k < 3; ++k)
        for (b2Contact* c : scene.contacts) stack.Push(c);
    stack.Clear();
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k)
            for (b2Contact* c : scene.contacts) stack.Push(c);
        stack.Clear();
    }
    state.counters["per_report"] =
        benchmark::Counter(static_cast<double>(scene.contacts.size()) * 3,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ContactPush)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same reports with every other sub-step in reverse order, so that each of its reports misses
// the record after the last one and goes through the pair index.
void BM_ContactPushOutOfOrder(benchmark::State& state) {
    PairScene scene(state.range(0));
    PhysicsContactStack stack;
    // For contacts a, b, c the pushes run a b c, c b a, a b c. The number of reports equals that
    // of BM_ContactPush, so per_report can be compared directly.
    const auto frame = [&] {
        for (int k = 0; k < 3; ++k) {
            if (k % 2 == 0)
                for (b2Contact* c : scene.contacts) stack.Push(c);
            else
                for (auto c = scene.contacts.rbegin(); c != scene.contacts.rend(); ++c) stack.Push(*c);
        }
        stack.Clear();
    };
    frame();
    for (auto _ : state) frame();
    state.counters["per_report"] =
        benchmark::Counter(static_cast<double>(scene.contacts.size()) * 3,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ContactPushOutOfOrder)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_WorldManifoldOnly(benchmark::State& state) {
    PairScene scene(state.range(0));
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k)
            for (b2Contact* c : scene.contacts) {
                b2WorldManifold m;
                c->GetWorldManifold(&m);
                benchmark::DoNotOptimize(m);
            }
    }
    state.counters["per_report"] =
        benchmark::Counter(static_cast<double>(scene.contacts.size()) * 3,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorldManifoldOnly)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Bodies scattered in a world of the current room, never stepped; the variables' ids bound once as
// compiled code binds them.
struct VariableScene {
    CRoom room;
    std::vector<CInstance*> instances;

    VariableScene() {
        Prepare();
        static bool registered = false;
        // The variable registry is process-wide, and both read benchmarks build this scene, so
        // only the first one resets and fills it.
        if (!registered) {
            registered = true;
            GlobalVars_Reset();
            BuiltinVar_Init();
        }
        Run_Room = &room;
        room.m_physicsWorld = new CPhysicsWorld(60, kScale);
        b2World* world = room.m_physicsWorld->GetWorld();
        for (int32_t i = 0; i < kVariableBodies; ++i) {
            // A grid of 50 columns and 40 rows, 20 pixels apart: i = 123 lands at (460, 40).
            const b2Vec2 at(static_cast<float>(i % 50) * 20, static_cast<float>(i / 50) * 20);
            auto* instance = new CInstance(at.x, at.y, 100001 + i, kBox, true);
            instance->SetId(100001 + i, true);
            instance->m_angle = static_cast<float>(i % 360);
            room.InsertActiveByDepth(instance);
            instances.push_back(instance);
            b2Body* body =
                MakeBody(world, b2_dynamicBody, at, kHalf, kHalf, reinterpret_cast<uintptr_t>(instance));
            // Gives the bodies differing angles, in radians: i = 400 gets 0.4. As the world is
            // never stepped, positions and angles stay as set here.
            body->SetTransform(body->GetPosition(), static_cast<float>(i % 360) * 0.01f);
            instance->SetPhysicsBody(new CPhysicsObject(room.m_physicsWorld, body));
        }
    }
    ~VariableScene() {
        InstanceIdMap_DeleteAll();
        delete room.m_physicsWorld;
        room.m_physicsWorld = nullptr;
        Run_Room = nullptr;
    }
    // The constructor above can use this constant because member function bodies are compiled as
    // if after the whole class.
    static constexpr int32_t kVariableBodies = 2000;
};

// Both variable benchmarks run through this one function, so their difference comes from the
// variables read and not from the loop around them.
void ReadThree(benchmark::State& state, const char* a, const char* b, const char* c) {
    VariableScene scene;
    // The lookup has to follow the scene, whose constructor registers the names. Doing it before
    // the loop keeps the search by name out of the timing.
    const int32_t ids[3] = {BuiltinVar_Find(a), BuiltinVar_Find(b), BuiltinVar_Find(c)};
    constexpr int32_t kNoIndex = static_cast<int32_t>(kArrayNoIndex);
    double sum = 0;
    {
        Allocations allocations(state);
        for (auto _ : state) {
            RValue out = RValue_Unset();
            for (CInstance* instance : scene.instances)
                for (const int32_t id : ids) {
                    BuiltinVar_Get(instance, id, kNoIndex, &out);
                    // Summing the results and passing the sum to DoNotOptimize keeps the reads
                    // from being discarded. One iteration makes 2000 * 3 = 6000 reads.
                    sum += out.real;
                }
            benchmark::DoNotOptimize(sum);
        }
    }
    state.counters["per_read"] =
        benchmark::Counter(static_cast<double>(scene.instances.size()) * 3,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PhysicsVariableRead(benchmark::State& state) {
    ReadThree(state, "phy_position_x", "phy_position_y", "phy_rotation");
}
BENCHMARK(BM_PhysicsVariableRead)->Unit(benchmark::kMicrosecond);

void BM_InstanceVariableRead(benchmark::State& state) {
    ReadThree(state, "x", "y", "image_angle");
}
BENCHMARK(BM_InstanceVariableRead)->Unit(benchmark::kMicrosecond);

constexpr int32_t kBound = 1000;

// Instances of the wall object (one collision pair) scattered in a world of the current room.
struct BindScene {
    CRoom room;
    std::vector<CInstance*> instances;

    // Leaves the instances without bodies, since making those is the work BM_BindFixture times.
    // The grid has 40 columns and 25 rows.
    BindScene() {
        Prepare();
        Run_Room = &room;
        room.m_physicsWorld = new CPhysicsWorld(60, kScale);
        for (int32_t i = 0; i < kBound; ++i) {
            auto* instance = new CInstance(static_cast<float>(i % 40) * 20, static_cast<float>(i / 40) * 20,
                                           100001 + i, kWall, true);
            instance->SetId(100001 + i, true);
            room.InsertActiveByDepth(instance);
            instances.push_back(instance);
        }
    }
    ~BindScene() {
        InstanceIdMap_DeleteAll();
        delete room.m_physicsWorld;
        room.m_physicsWorld = nullptr;
        Run_Room = nullptr;
    }
};

void BM_BindFixture(benchmark::State& state) {
    // A single definition serves all iterations and is deleted by its id after the last one.
    CPhysicsFixture* box = PhysicsFixture_Create();
    box->SetBoxShape(kHalf * kScale, kHalf * kScale);
    box->m_density = 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<BindScene>();
        state.ResumeTiming();
        for (CInstance* instance : scene->instances)
            benchmark::DoNotOptimize(scene->room.m_physicsWorld->BindFixture(box, instance, false, 0, 0));
        state.PauseTiming();
        // The old scene must go before the next iteration builds another: its destructor sets
        // Run_Room to null, which would otherwise undo the new scene's setting.
        scene.reset();
        state.ResumeTiming();
    }
    PhysicsFixture_Delete(box->m_id);
    state.counters["per_bind"] = benchmark::Counter(
        kBound, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BindFixture)->Unit(benchmark::kMicrosecond);

void BM_PlainBodiesAndFixtures(benchmark::State& state) {
    Prepare();
    b2PolygonShape box;
    box.SetAsBox(kHalf * kScale, kHalf * kScale);
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<b2World>(b2Vec2(0, 10));
        state.ResumeTiming();
        for (int32_t i = 0; i < kBound; ++i) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            // The same 40-column grid as BindScene, converted to metres by hand: i = 41 lands at
            // (2, 2).
            def.position.Set(static_cast<float>(i % 40) * 20 * kScale,
                             static_cast<float>(i / 40) * 20 * kScale);
            def.userData.pointer = static_cast<uintptr_t>(i + 1);
            b2Body* body = world->CreateBody(&def);
            b2FixtureDef fixture;
            fixture.shape = &box;
            fixture.density = 1;
            Physics_SetFixtureFilterWords(body->CreateFixture(&fixture), 1, 2);
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["per_bind"] = benchmark::Counter(
        kBound, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainBodiesAndFixtures)->Unit(benchmark::kMicrosecond);

// Pairs of boxes, each hinged to a static ground by a revolute joint, the pair geared together:
// two joints on every box.
struct JointedScene {
    BindScene bodies;
    CInstance* ground;

    JointedScene() {
        CPhysicsWorld& world = *bodies.room.m_physicsWorld;
        // The ground takes the first id after the 1000 boxes, 101001, and is kept out of
        // `bodies.instances`, so the timed loop that destroys bodies does not touch it.
        ground = new CInstance(0, 0, 100001 + kBound, kWall, true);
        ground->SetId(100001 + kBound, true);
        bodies.room.InsertActiveByDepth(ground);
        CPhysicsFixture* box = PhysicsFixture_Create();
        box->SetBoxShape(kHalf * kScale, kHalf * kScale);
        // The ground is bound before the density is set to 1, and the boxes after it. This order
        // is what makes the ground differ from the boxes, although they share one definition.
        world.BindFixture(box, ground, false, 0, 0);
        box->m_density = 1;
        for (CInstance* instance : bodies.instances) world.BindFixture(box, instance, false, 0, 0);
        PhysicsFixture_Delete(box->m_id);
        // Takes the boxes two at a time: 500 pairs give 1000 hinges and 500 gears. Testing i + 1
        // skips an unpaired last box and avoids the unsigned wrap that size() - 1 would have on an
        // empty list.
        for (size_t i = 0; i + 1 < bodies.instances.size(); i += 2) {
            CPhysicsObject* a = bodies.instances[i]->m_physicsBody;
            CPhysicsObject* b = bodies.instances[i + 1]->m_physicsBody;
            const int32_t ja = world.CreateRevoluteJoint(
                ground->m_physicsBody, a, b2Vec2(bodies.instances[i]->m_x, bodies.instances[i]->m_y), 0, 0,
                false, 0, 0, false, false);
            const int32_t jb = world.CreateRevoluteJoint(
                ground->m_physicsBody, b, b2Vec2(bodies.instances[i + 1]->m_x, bodies.instances[i + 1]->m_y),
                0, 0, false, 0, 0, false, false);
            // The gear comes last because it is built from the two hinges, which Joint_Find looks
            // up from the ids just returned.
            world.CreateGearJoint(a, b, Joint_Find(ja), Joint_Find(jb), 1);
        }
    }
};

void BM_DestroyJointedBodies(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<JointedScene>();
        state.ResumeTiming();
        // Only this loop is timed. Whichever box of a pair goes first takes the shared gear with
        // it, so the second has just its own hinge left.
        for (CInstance* instance : scene->bodies.instances) instance->DestroyPhysicsBody();
        state.PauseTiming();
        scene.reset();
        // The joint table is global and not part of the scene, so it is emptied after each
        // iteration, outside the timing, and nothing carries over to the next.
        Joint_FreeAll();
        state.ResumeTiming();
    }
    state.counters["per_body"] = benchmark::Counter(
        kBound, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DestroyJointedBodies)->Unit(benchmark::kMicrosecond);

void BM_PlainDestroyJointedBodies(benchmark::State& state) {
    b2PolygonShape box;
    box.SetAsBox(kHalf * kScale, kHalf * kScale);
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<b2World>(b2Vec2(0, 10));
        // A default body definition is static and placed at the origin. Hinges need no shape on
        // the ground, so it gets no fixture.
        b2BodyDef ground_def;
        b2Body* ground = world->CreateBody(&ground_def);
        std::vector<b2Body*> bodies;
        for (int32_t i = 0; i < kBound; ++i) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(static_cast<float>(i % 40) * 20 * kScale,
                             static_cast<float>(i / 40) * 20 * kScale);
            bodies.push_back(world->CreateBody(&def));
            b2FixtureDef fixture;
            fixture.shape = &box;
            fixture.density = 1;
            bodies.back()->CreateFixture(&fixture);
        }
        for (size_t i = 0; i + 1 < bodies.size(); i += 2) {
            b2RevoluteJointDef ra, rb;
            // The ground is body A and the box body B in both hinges, because a gear joint couples
            // the second body of each joint it is given.
            ra.Initialize(ground, bodies[i], bodies[i]->GetPosition());
            rb.Initialize(ground, bodies[i + 1], bodies[i + 1]->GetPosition());
            b2GearJointDef gear;
            gear.bodyA = bodies[i];
            gear.bodyB = bodies[i + 1];
            gear.joint1 = world->CreateJoint(&ra);
            gear.joint2 = world->CreateJoint(&rb);
            // The library puts a new joint at the head of each body's joint list. Creating the
            // gear last means DestroyBody reaches it before the hinge it refers to, as a gear must
            // be destroyed before its joints.
            world->CreateJoint(&gear);
        }
        state.ResumeTiming();
        // Destroying a body also destroys the joints attached to it, so this one call per box
        // covers the hinges and gears too. The ground is left for world.reset(), outside the
        // timing.
        for (b2Body* body : bodies) world->DestroyBody(body);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["per_body"] = benchmark::Counter(
        kBound, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainDestroyJointedBodies)->Unit(benchmark::kMicrosecond);

}  // namespace
