// Fixture definitions: the table and its ids, the shapes and their point arrays, adding points,
// and binding a definition to instances in both modes, with the filters that the bind writes.
#include <cmath>
#include <string>
#include <vector>

#include "core/runtime_error.h"
#include "physics/physics_assert.h"
#include "physics_test_support.h"

namespace {

using physics_test::PhysicsTest;
using physics_test::Reported;

// Base fixture for the definition tests. While a test runs, physics assertions are appended to
// Reported() and execution simply carries on; script errors are checked separately through
// Raised().
class FixtureTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // The list is shared between tests, so entries from an earlier one are dropped before the
        // handler goes in.
        Reported().clear();
        Physics_AssertHandler = [](int, const wchar_t* expression) { Reported().push_back(expression); };
    }
    void TearDown() override {
        // The handler comes off before the base class tears down, so assertions raised during that
        // teardown are not added to the list.
        Physics_AssertHandler = nullptr;
        PhysicsTest::TearDown();
    }
    // The message a call raised, "" when it raised none.
    template <typename F>
    static std::string Raised(F&& call) {
        // Only HbTSKException is turned into a message. Another exception type passes through and
        // fails the test, so an "" result also shows that nothing else was thrown.
        try {
            call();
        } catch (const HbTSKException& e) {
            return e.Message();
        }
        return "";
    }
    // The default density of 1 matters in the bind tests: a positive density makes the body
    // dynamic, while 0 lets the kinematic flag decide. The result stays in the definition table,
    // so callers do not delete the pointer themselves.
    static CPhysicsFixture* Box(float half = 0.5f, float density = 1) {
        CPhysicsFixture* f = PhysicsFixture_Create();
        f->SetBoxShape(half, half);
        f->m_density = density;
        return f;
    }
};

TEST_F(FixtureTest, IdsStartAtOneAndAreNeverReused) {
    CPhysicsFixture* first = PhysicsFixture_Create();
    EXPECT_EQ(first->m_id, 1);
    EXPECT_EQ(PhysicsFixture_Find(1), first);
    EXPECT_TRUE(PhysicsFixture_Delete(1));
    // Deleting an id that has already gone is reported by the return value and is not an error.
    EXPECT_FALSE(PhysicsFixture_Delete(1));
    EXPECT_EQ(PhysicsFixture_Find(1), nullptr);
    // Id 1 is free again here, yet the next definition gets 2: ids come from a running counter,
    // not from the first free place. A stale id therefore finds nothing instead of somebody else's
    // definition.
    EXPECT_EQ(PhysicsFixture_Create()->m_id, 2);
    EXPECT_EQ(PhysicsFixture_Find(7), nullptr);
    // The end of a game frees the table; the next run counts from 1 again.
    PhysicsFixture_FreeAll();
    EXPECT_EQ(PhysicsFixture_Find(2), nullptr);
    EXPECT_EQ(PhysicsFixture_Create()->m_id, 1);
}

TEST_F(FixtureTest, ANewDefinitionHasTheDefaults) {
    const CPhysicsFixture* f = PhysicsFixture_Create();
    EXPECT_FLOAT_EQ(f->m_friction, 0.2f);
    EXPECT_EQ(f->m_restitution, 0);
    EXPECT_EQ(f->m_density, 0);
    EXPECT_FALSE(f->m_sensor);
    EXPECT_EQ(f->m_categoryBits, 1u);
    EXPECT_EQ(f->m_maskBits, 0xFFFFu);
    EXPECT_EQ(f->m_groupIndex, 0);
    EXPECT_TRUE(f->m_awake);
    EXPECT_FALSE(f->m_kinematic);
    EXPECT_EQ(f->m_linearDamping, 0);
    EXPECT_EQ(f->m_angularDamping, 0);
    // -1 stands for "no shape yet". Zero could not, because it is the library's value for a
    // circle.
    EXPECT_EQ(f->ShapeKind(), -1);
    EXPECT_EQ(f->Points(), nullptr);
}

// One definition goes through the rows in order, so each setter must replace the array the
// previous one left. The order is part of the test: the polygon, for example, has to swap the
// edge's full array of 2 for an empty one of 8.
TEST_F(FixtureTest, EachShapeReplacesThePointArrayItsOwnWay) {
    CPhysicsFixture* f = PhysicsFixture_Create();
    struct Row {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*set)(CPhysicsFixture*);
        int32_t kind, count, capacity;
    };
    const Row rows[] = {
        {"edge", [](CPhysicsFixture* x) { x->SetEdgeShape(0, 0, 1, 2); }, b2Shape::e_edge, 2, 2},
        {"polygon after the edge", [](CPhysicsFixture* x) { x->SetPolygonShape(); }, b2Shape::e_polygon, 0,
         8},
        {"circle", [](CPhysicsFixture* x) { x->SetCircleShape(1); }, b2Shape::e_circle, 0, 0},
        {"chain", [](CPhysicsFixture* x) { x->SetChainShape(true); }, b2Shape::e_chain, 0, 8},
        {"box", [](CPhysicsFixture* x) { x->SetBoxShape(1, 2); }, b2Shape::e_polygon, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.set(f);
        EXPECT_EQ(f->ShapeKind(), row.kind);
        EXPECT_EQ(f->m_pointCount, row.count);
        EXPECT_EQ(f->m_pointCapacity, row.capacity);
        // Capacity 0 and a null array go together: circles and boxes keep no points, whereas an
        // empty polygon or chain already has room for 8.
        EXPECT_EQ(f->Points() != nullptr, row.capacity > 0);
    }
    // An edge keeps its two ends in the point array as well as in the shape, so the second end can
    // be read back at index 1.
    f->SetEdgeShape(0, 0, 1, 2);
    EXPECT_EQ(f->Points()[1], b2Vec2(1, 2));
    // A box is the library's polygon, with its skin.
    f->SetBoxShape(1, 2);
    const auto* box = static_cast<const b2PolygonShape*>(f->Shape());
    EXPECT_EQ(box->m_count, 4);
    EXPECT_FLOAT_EQ(box->m_radius, b2_polygonRadius);
    // Pins the library constant itself. The line above would still pass if the skin were changed
    // in the library, since both sides would move together.
    EXPECT_FLOAT_EQ(b2_polygonRadius, 0.01f);
    f->SetChainShape(true);
    EXPECT_TRUE(f->m_loop);
}

TEST_F(FixtureTest, PointsGoOnlyWhereTheShapeTakesThem) {
    CPhysicsFixture* f = PhysicsFixture_Create();
    EXPECT_EQ(Raised([&] { f->AddPoint(0, 0); }),
              "physics_fixture_add_point called without shape having been set");
    // Clears whatever the raised error may have printed, so the check after the loop sees only
    // output from the three refusals.
    run_test::Console().clear();
    // The unary plus turns each lambda into a function pointer. Without it the three have
    // different types and the list has no common element type.
    for (auto set : {+[](CPhysicsFixture* x) { x->SetBoxShape(1, 1); },
                     +[](CPhysicsFixture* x) { x->SetCircleShape(1); },
                     +[](CPhysicsFixture* x) { x->SetEdgeShape(0, 0, 1, 0); }}) {
        set(f);
        // A shape that takes no points refuses with false alone: no error and, as checked below,
        // no console text. Only a missing shape is an error.
        EXPECT_EQ(Raised([&] { EXPECT_FALSE(f->AddPoint(0, 0)); }), "");
    }
    EXPECT_EQ(run_test::Console(), "");

    // A chain grows by half each time it fills.
    f->SetChainShape(false);
    std::vector<int32_t> capacities;
    for (int32_t i = 0; i < 20; ++i) {
        ASSERT_TRUE(f->AddPoint(static_cast<float>(i), 0));
        // Notes a capacity only when it differs from the last one, which leaves the sequence of
        // growth steps.
        if (capacities.empty() || capacities.back() != f->m_pointCapacity)
            capacities.push_back(f->m_pointCapacity);
    }
    // 8 + 4 = 12, 12 + 6 = 18, 18 + 9 = 27. The twentieth point fits in 27, so growth stops there.
    EXPECT_EQ(capacities, (std::vector<int32_t>{8, 12, 18, 27}));
    EXPECT_EQ(f->m_pointCount, 20);
    EXPECT_EQ(f->Points()[19], b2Vec2(19, 0));
}

// With y pointing down, a clockwise turn has a positive cross product. For (0,0), (10,0), (10,10)
// the edges are (10,0) and (0,10), giving 10 * 10 - 0 * 0 = 100, so the third point is accepted.
TEST_F(FixtureTest, APolygonTakesConvexClockwisePointsUpToEight) {
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetPolygonShape();
    EXPECT_TRUE(f->AddPoint(0, 0));
    EXPECT_TRUE(f->AddPoint(10, 0));
    EXPECT_TRUE(f->AddPoint(10, 10));

    CPhysicsFixture* g = PhysicsFixture_Create();
    g->SetPolygonShape();
    EXPECT_TRUE(g->AddPoint(0, 0));
    // Two points make no turn yet, so the order cannot be judged before the third.
    EXPECT_TRUE(g->AddPoint(10, 10));
    // The edges (10,10) and (0,-10) give 10 * -10 - 10 * 0 = -100, a turn the wrong way. This
    // refusal raises an error, unlike the one for a full polygon.
    EXPECT_EQ(Raised([&] { g->AddPoint(10, 0); }), "ERROR: The polygon shape for fixture " +
                                                       std::to_string(g->m_id) +
                                                       " is concave or ordered anti-clockwise");
    // The refused point is gone: the next one is tested against the two before it.
    EXPECT_EQ(g->m_pointCount, 2);
    // From the same two points the edges are now (10,10) and (-10,0), giving 10 * 0 - 10 * -10 =
    // 100. Had the refused point stayed in the array, the turn would be measured from other
    // points.
    EXPECT_TRUE(g->AddPoint(0, 10));

    // Eight points round a circle, clockwise on screen; a ninth is refused without a message.
    CPhysicsFixture* h = PhysicsFixture_Create();
    h->SetPolygonShape();
    for (int32_t i = 0; i < 8; ++i) {
        // Steps of 45 degrees. A growing angle runs clockwise when y points down, which is the
        // order the polygon demands.
        const float a = static_cast<float>(i) * 2 * 3.1415927f / 8;
        ASSERT_TRUE(h->AddPoint(std::cos(a), std::sin(a))) << i;
    }
    EXPECT_EQ(Raised([&] { EXPECT_FALSE(h->AddPoint(0, 0)); }), "");
    EXPECT_EQ(h->m_pointCount, 8);
}

// Adds a world to the definition tests. Lengths scale by 0.1, so 10 pixels are 1 unit in the
// body's coordinates, and gravity is off so that bodies do not fall when a test steps the world.
// Object indices follow the list: 0 oBox, 1 oWall, 2 oLoose.
class BindTest : public FixtureTest {
protected:
    void SetUp() override {
        FixtureTest::SetUp();
        // oBox collides with oWall; oLoose with nothing.
        std::vector<pack::ObjectRecord> objects = {run_test::Object("oBox"), run_test::Object("oWall"),
                                                   run_test::Object("oLoose")};
        // Only oBox gets a handler, yet the pair holds both ways: the filter test below finds each
        // of the two in the other's mask.
        run_test::Handle(objects[0], kEventCollision, 1, 0);
        LoadObjectsWithPairs(objects);
        NewWorld(60, 0.1f).SetGravity(0, 0);
    }
    // Null when the instance has no physics body, so a test can ask before anything is bound.
    b2Body* BodyOf(CInstance* i) { return i->m_physicsBody ? i->m_physicsBody->m_body : nullptr; }
};

TEST_F(BindTest, FirstBindMakesTheBodyWhereTheInstanceStands) {
    CPhysicsFixture* f = Box();
    f->m_linearDamping = 0.3f;
    f->m_angularDamping = 0.4f;
    f->m_awake = false;
    f->m_friction = 0.7f;
    f->m_restitution = 0.25f;
    f->m_sensor = true;
    f->m_groupIndex = -3;
    CInstance* i = Make(0, 100001, 40, 60);
    i->m_angle = 30;
    ASSERT_EQ(World().BindFixture(f, i, false, 0, 0), 0);
    const b2Body* body = BodyOf(i);
    ASSERT_NE(body, nullptr);
    // 40 and 60 pixels times 0.1 give 4 and 6.
    EXPECT_NEAR(body->GetPosition().x, 4, 1e-6);
    EXPECT_NEAR(body->GetPosition().y, 6, 1e-6);
    // Instance angles are in degrees and turn the other way from the body's radians, hence the
    // minus sign: 30 becomes about -0.524.
    EXPECT_NEAR(body->GetAngle(), -30 * 3.1415927f / 180, 1e-6);
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    EXPECT_FLOAT_EQ(body->GetLinearDamping(), 0.3f);
    EXPECT_FLOAT_EQ(body->GetAngularDamping(), 0.4f);
    EXPECT_FALSE(body->IsAwake());
    EXPECT_TRUE(body->IsSleepingAllowed());
    EXPECT_EQ(body->GetGravityScale(), 1);
    EXPECT_EQ(body->GetLinearVelocity(), b2Vec2(0, 0));
    EXPECT_EQ(CPhysicsWorld::InstanceOf(body), i);
    const b2Fixture* made = body->GetFixtureList();
    EXPECT_FLOAT_EQ(made->GetFriction(), 0.7f);
    EXPECT_FLOAT_EQ(made->GetRestitution(), 0.25f);
    EXPECT_TRUE(made->IsSensor());
    EXPECT_EQ(made->GetFilterData().groupIndex, -3);
    EXPECT_EQ(i->m_physicsBody->GetFixture(0), made);
    // The previous position starts at the body's own place and not at the origin, so the body does
    // not appear to have moved before its first step.
    EXPECT_EQ(i->m_physicsBody->m_previousPosition, body->GetPosition());
    // The bind wrote the slot's words into the definition too.
    EXPECT_EQ(f->m_categoryBits, 1u);
    // The default mask 0xFFFF has been overwritten. It is 0 because no oWall has been bound yet,
    // so oBox has no partner with a category bit.
    EXPECT_EQ(f->m_maskBits, 0u);
}

TEST_F(BindTest, TheBodyTypeFollowsDensityThenTheKinematicFlag) {
    struct Row {
        float density;
        bool kinematic;
        b2BodyType type;
    };
    int32_t id = 100001;
    // The first row sets both density and the kinematic flag to show which wins: the flag counts
    // only when density is 0.
    for (const Row& row :
         {Row{1, true, b2_dynamicBody}, Row{0, true, b2_kinematicBody}, Row{0, false, b2_staticBody}}) {
        CPhysicsFixture* f = Box(0.5f, row.density);
        f->m_kinematic = row.kinematic;
        CInstance* i = Make(0, id++, 10, 10);
        ASSERT_EQ(World().BindFixture(f, i, false, 0, 0), 0);
        EXPECT_EQ(BodyOf(i)->GetType(), row.type);
    }
}

// The bind shifts the shape for the offset, so the definition must be put back afterwards.
// Otherwise the second and third instances would get shapes shifted two and three times.
TEST_F(BindTest, OneDefinitionBindsToManyInstancesAndComesBackUnchanged) {
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetPolygonShape();
    for (const auto& [x, y] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}}) f->AddPoint(x, y);
    f->m_density = 1;
    std::vector<CInstance*> instances;
    for (int32_t n = 0; n < 3; ++n) {
        instances.push_back(Make(0, 100001 + n, 100.0f * static_cast<float>(n), 0));
        instances.back()->m_angle = 45;
        // Shape-shift mode with an offset: the shape moves, the definition must not.
        EXPECT_EQ(World().BindFixture(f, instances.back(), false, 10, 20), 0);
    }
    EXPECT_EQ(World().GetWorld()->GetBodyCount(), 3);
    EXPECT_NE(BodyOf(instances[0]), BodyOf(instances[1]));
    const auto* shape = static_cast<const b2PolygonShape*>(f->Shape());
    // Rebuilt from the stored points as a reference. Comparing with the points directly would not
    // do, because Set builds a hull and may start it at a different vertex.
    b2PolygonShape fresh;
    fresh.Set(f->Points(), f->m_pointCount);
    ASSERT_EQ(shape->m_count, fresh.m_count);
    // Compared exactly, not with a tolerance, so even a rounding error left by undoing the shift
    // would fail.
    for (int32_t v = 0; v < shape->m_count; ++v) EXPECT_EQ(shape->m_vertices[v], fresh.m_vertices[v]);
    EXPECT_EQ(shape->m_centroid, fresh.m_centroid);
    // The bound shape sits at the offset turned by the angle, its centroid with it.
    const float theta = -45 * 3.1415927f / 180;
    // The offset of 10, 20 pixels is 1, 2 in world units. Turned by -45 degrees it becomes about
    // (2.12, 0.71).
    const b2Vec2 shift(1 * std::cos(theta) - 2 * std::sin(theta), 1 * std::sin(theta) + 2 * std::cos(theta));
    const auto* bound =
        static_cast<const b2PolygonShape*>(BodyOf(instances[2])->GetFixtureList()->GetShape());
    for (int32_t v = 0; v < bound->m_count; ++v) {
        EXPECT_NEAR(bound->m_vertices[v].x, fresh.m_vertices[v].x + shift.x, 1e-5);
        EXPECT_NEAR(bound->m_vertices[v].y, fresh.m_vertices[v].y + shift.y, 1e-5);
    }
    EXPECT_NEAR(bound->m_centroid.x, fresh.m_centroid.x + shift.x, 1e-5);
    // The body's centre of mass comes from its mass data, separately from the centroid stored in
    // the shape, so both are checked.
    EXPECT_NEAR(BodyOf(instances[2])->GetLocalCenter().y, fresh.m_centroid.y + shift.y, 1e-5);
    // Shape-shift mode keeps no offset, and the body sits at the instance.
    EXPECT_EQ(instances[2]->m_physicsBody->m_offsetX, 0);
    // The instance stands at 200 pixels, which is 20. An offset added to the body as well would
    // show up here.
    EXPECT_NEAR(BodyOf(instances[2])->GetPosition().x, 20, 1e-5);
}

TEST_F(BindTest, ShiftedChainsAndEdgesComeBackWithTheirGhosts) {
    CPhysicsFixture* chain = PhysicsFixture_Create();
    chain->SetChainShape(false);
    for (const auto& [x, y] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {2.f, 1.f}}) chain->AddPoint(x, y);
    CPhysicsFixture* edge = PhysicsFixture_Create();
    edge->SetEdgeShape(0, 0, 3, 0);
    CInstance* a = Make(0, 100001, 0, 0);
    CInstance* b = Make(0, 100002, 0, 0);
    ASSERT_EQ(World().BindFixture(chain, a, false, 10, 0), 0);
    ASSERT_EQ(World().BindFixture(edge, b, false, 0, 10), 0);
    const auto* kept = static_cast<const b2ChainShape*>(chain->Shape());
    const auto* bound = static_cast<const b2ChainShape*>(BodyOf(a)->GetFixtureList()->GetShape());
    EXPECT_EQ(kept->m_vertices[0], b2Vec2(0, 0));
    // Ghost vertices extend the end segments by their own length: (0,0) - (1,0) = (-1,0) at the
    // start, and (2,1) + (1,1) = (3,2) at the end. Both must move with the chain and return with
    // it.
    EXPECT_EQ(kept->m_prevVertex, b2Vec2(-1, 0));
    EXPECT_EQ(kept->m_nextVertex, b2Vec2(3, 2));
    EXPECT_NEAR(bound->m_vertices[0].x, 1, 1e-6);
    EXPECT_NEAR(bound->m_prevVertex.x, 0, 1e-6);
    // 3 plus the offset of 10 pixels, which is 1 unit; the instance is not turned, so the offset
    // applies as it is.
    EXPECT_NEAR(bound->m_nextVertex.x, 4, 1e-6);
    const auto* edge_kept = static_cast<const b2EdgeShape*>(edge->Shape());
    const auto* edge_bound = static_cast<const b2EdgeShape*>(BodyOf(b)->GetFixtureList()->GetShape());
    EXPECT_EQ(edge_kept->m_vertex2, b2Vec2(3, 0));
    EXPECT_NEAR(edge_bound->m_vertex2.y, 1, 1e-6);
    EXPECT_NEAR(edge_bound->m_vertex0.y, 1, 1e-6);
    // The circle's centre moves and comes back as well.
    CPhysicsFixture* circle = PhysicsFixture_Create();
    circle->SetCircleShape(0.5f);
    CInstance* c = Make(0, 100003, 0, 0);
    ASSERT_EQ(World().BindFixture(circle, c, false, -10, 0), 0);
    EXPECT_EQ(static_cast<const b2CircleShape*>(circle->Shape())->m_p, b2Vec2(0, 0));
    EXPECT_NEAR(static_cast<const b2CircleShape*>(BodyOf(c)->GetFixtureList()->GetShape())->m_p.x, -1, 1e-6);
}

// Position and type are settled by a bind that finds no fixture on the body; a later one only adds
// to what is there. BindFixture returns the new fixture's id within the body, or -1 on failure.
TEST_F(BindTest, ASecondFixtureJoinsTheBodyWhereItIs) {
    CInstance* i = Make(0, 100001, 50, 50);
    // The first fixture static (density 0), so the body starts static.
    ASSERT_EQ(World().BindFixture(Box(0.5f, 0), i, false, 0, 0), 0);
    b2Body* body = BodyOf(i);
    // Moved away from the instance, which stands at (5, 5) in world units, so a bind that put the
    // body back would be noticed.
    body->SetTransform(b2Vec2(1, 2), 0.5f);
    // A dynamic second fixture leaves the type alone: the body already had a fixture.
    ASSERT_EQ(World().BindFixture(Box(0.25f, 1), i, true, 10, 0), 1);
    EXPECT_EQ(BodyOf(i), body);
    EXPECT_EQ(body->GetPosition(), b2Vec2(1, 2));
    EXPECT_EQ(body->GetType(), b2_staticBody);
    // This bind used the other mode with an offset of 10, but the body already had a fixture, so
    // no offset is recorded.
    EXPECT_EQ(i->m_physicsBody->m_offsetX, 0);
    // With its fixtures gone, the next bind sets the type again.
    ASSERT_TRUE(i->m_physicsBody->RemoveFixture(0));
    ASSERT_TRUE(i->m_physicsBody->RemoveFixture(1));
    // The id is 2 although fixtures 0 and 1 are gone: removed ids are not handed out again.
    EXPECT_EQ(World().BindFixture(Box(0.5f, 1), i, false, 0, 0), 2);
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
}

TEST_F(BindTest, FailuresNameTheObjectAndMakeNothing) {
    CInstance* i = Make(0, 100001, 10, 10);
    CPhysicsFixture* none = PhysicsFixture_Create();
    EXPECT_EQ(Raised([&] { EXPECT_EQ(World().BindFixture(none, i, false, 0, 0), -1); }),
              "No fixture shape data present for oBox\n");
    // Two points are one short of a polygon. The shape exists, so this gets past the first check
    // and fails on the vertex count.
    CPhysicsFixture* two = PhysicsFixture_Create();
    two->SetPolygonShape();
    two->AddPoint(0, 0);
    two->AddPoint(1, 0);
    EXPECT_EQ(Raised([&] { EXPECT_EQ(World().BindFixture(two, i, false, 0, 0), -1); }),
              "Too few vertices in polygon shape fixture for oBox");
    // Both failures come before a body is created, so the instance is left as it was and the world
    // stays empty.
    EXPECT_EQ(i->m_physicsBody, nullptr);
    EXPECT_EQ(World().GetWorld()->GetBodyCount(), 0);
}

// Each object with a partner takes one category bit when first bound: oBox bit 0 (value 1), oWall
// bit 1 (value 2). A mask is the sum of the partners' bits, so binding the second object changes
// the first one's mask.
TEST_F(BindTest, BindingRefreshesTheFiltersOfSlotsThatGainedAPartner) {
    CInstance* box = Make(0, 100001, 10, 10);
    ASSERT_EQ(World().BindFixture(Box(), box, false, 0, 0), 0);
    b2Fixture* box_fixture = BodyOf(box)->GetFixtureList();
    EXPECT_EQ(Physics_FixtureCategory(box_fixture), 1u);
    EXPECT_EQ(Physics_FixtureMask(box_fixture), 0u);
    CPhysicsFixture* grouped = Box();
    grouped->m_groupIndex = 5;
    CInstance* wall = Make(1, 100002, 100, 10);
    ASSERT_EQ(World().BindFixture(grouped, wall, false, 0, 0), 0);
    // The wall's slot made the box's mask hold it: the box's fixture learns it at once.
    EXPECT_EQ(Physics_FixtureMask(box_fixture), 2u);
    EXPECT_EQ(Physics_FixtureCategory(BodyOf(wall)->GetFixtureList()), 2u);
    EXPECT_EQ(Physics_FixtureMask(BodyOf(wall)->GetFixtureList()), 1u);
    // The filter refresh writes category and mask but must carry the definition's group index
    // through unchanged.
    EXPECT_EQ(BodyOf(wall)->GetFixtureList()->GetFilterData().groupIndex, 5);
    // An object without partners collides with nothing.
    CInstance* loose = Make(2, 100003, 200, 10);
    ASSERT_EQ(World().BindFixture(Box(), loose, false, 0, 0), 0);
    EXPECT_EQ(Physics_FixtureCategory(BodyOf(loose)->GetFixtureList()), 0u);
    EXPECT_EQ(Physics_FixtureMask(BodyOf(loose)->GetFixtureList()), 0u);
    // -1 means no category bit was taken, so objects without partners do not use up the limited
    // supply.
    EXPECT_EQ(loose->m_physicsBody->m_category, -1);
    // Whatever each bind refreshed, the result is what a refresh of the whole world gives.
    World().RefreshFilters();
    // The full refresh serves as the reference: the same masks before and after show that the
    // partial refresh missed neither fixture.
    EXPECT_EQ(Physics_FixtureMask(box_fixture), 2u);
    EXPECT_EQ(Physics_FixtureMask(BodyOf(wall)->GetFixtureList()), 1u);
}

// The library clones the shape when a fixture is created, so the body does not depend on the
// definition. f dangles after the delete and must not be used again.
TEST_F(BindTest, DeletingADefinitionLeavesItsFixtures) {
    CPhysicsFixture* f = Box();
    CInstance* i = Make(0, 100001, 10, 10);
    ASSERT_EQ(World().BindFixture(f, i, false, 0, 0), 0);
    EXPECT_TRUE(PhysicsFixture_Delete(f->m_id));
    ASSERT_NE(BodyOf(i)->GetFixtureList(), nullptr);
    // A step makes the world work with the fixture, so a link back to the deleted definition would
    // have a chance to show.
    World().PhysicsWorldUpdate(60, false);
    EXPECT_EQ(BodyOf(i)->GetFixtureList()->GetShape()->GetType(), b2Shape::e_polygon);
}

}  // namespace
