/*
 * Checks the instance itself: its defaults, alarms, path state, object lists, id map, iterator,
 * queued changes, copying and physics body. InstanceTest loads a parent object, its child and an
 * unrelated one, then places instances of them with Make. Object changes and activation take two
 * stages, a request that is queued and a later completion, and the tests look at the lists between
 * the two. PhysicsBodyTest instead reloads a single object for each body it needs and reads the
 * resulting shapes back from Box2D.
 */
#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/hooks.h"
#include "core/js_conversions.h"
#include "draw/sprite.h"
#include "physics/physics_fixture.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "run/collision_index.h"
#include "run/instance_iterator.h"
#include "run_test_support.h"

namespace {

using run_test::LoadObjects;
using run_test::Object;
using run_test::RunTest;

class InstanceTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // The parent is object 0, and the child names it by that index. Depths 10, 5 and 0 differ,
        // so a walk by depth can be told from one by creation. The child's persistent flag lets a
        // test see an object's settings arrive with a change.
        pack::ObjectRecord parent = Object("oEnemy");
        parent.depth = 10;
        parent.solid = true;
        parent.sprite_word = 2;
        parent.mask = 5;
        pack::ObjectRecord child = Object("oEnemyFast", 0);
        child.depth = 5;
        child.visible = false;
        child.persistent = true;
        ASSERT_EQ(LoadObjects({parent, child, Object("oPlayer")}), "");
    }

    // Collects the ids in the order the iterator gives them, since order is part of what the tests
    // check. The walk ends at the first null, so an empty result means the target matched nothing.
    std::vector<int32_t> Visit(int32_t target, bool deactivated, CInstance* self = nullptr,
                               CInstance* other = nullptr) {
        std::vector<int32_t> ids;
        InstanceIterator it;
        for (InstanceIterator_Init(&it, target, self, other, deactivated);
             CInstance* i = InstanceIterator_Current(&it); InstanceIterator_Next(&it))
            ids.push_back(i->m_id);
        return ids;
    }
};

TEST_F(InstanceTest, NewInstanceTakesDefaultsAndItsObject) {
    g_StageCounter = 41;
    CInstance* i = Make(0, 100001, 12, 34);
    EXPECT_EQ(i->m_kind, kObjectInstance);
    EXPECT_GE(i->m_gcSlot, 0);
    EXPECT_EQ(GCSlotTable_Get(i->m_gcSlot), i);
    // The stamp is the stage counter's value at the time of creation.
    EXPECT_EQ(i->m_creationStamp, 41);
    EXPECT_FLOAT_EQ(i->m_imageSpeed, 1);
    EXPECT_FLOAT_EQ(i->m_xScale, 1);
    EXPECT_FLOAT_EQ(i->m_yScale, 1);
    EXPECT_FLOAT_EQ(i->m_alpha, 1);
    EXPECT_EQ(i->m_blend, 0xFFFFFFu);
    EXPECT_FLOAT_EQ(i->m_gravityDirection, 270);
    // -1 is an alarm that is not set.
    for (int a = 0; a < 12; ++a) EXPECT_EQ(i->GetAlarm(a), -1);
    EXPECT_FLOAT_EQ(i->m_xStart, 12);
    EXPECT_FLOAT_EQ(i->m_xPrevious, 12);
    EXPECT_FLOAT_EQ(i->m_yStart, 34);
    EXPECT_EQ(i->m_mouseOverState, 2);
    EXPECT_EQ(i->m_collisionStamp, -1);
    EXPECT_STREQ(i->m_prototype->m_className, "[[Instance]]");
    // Instances of different objects share one prototype.
    EXPECT_EQ(i->m_prototype, Make(2, 100002)->m_prototype);
    EXPECT_EQ(i->m_object, Object_Data(0));
    EXPECT_EQ(i->m_maskIndex, 5);
    EXPECT_EQ(i->m_spriteIndex, 2);
    EXPECT_FLOAT_EQ(i->m_depth, 10);
    // The mask keeps just these three bits, and all of them must be set. Solid and visible come
    // from the object, while the box starts dirty because it has not been worked out yet.
    EXPECT_EQ(i->m_instanceFlags & (kInstanceSolid | kInstanceVisible | kInstanceBBoxDirty),
              kInstanceSolid | kInstanceVisible | kInstanceBBoxDirty);
    EXPECT_TRUE(i->m_movedLink.Linked());
    EXPECT_EQ(CInstance_GetId(i), 100001);

    CInstance* none = Loose(-1);
    // The index is 0 even without an object, so m_objectIndex alone cannot show whether an
    // instance has one; m_object can.
    EXPECT_EQ(none->m_objectIndex, 0);
    EXPECT_EQ(none->m_object, nullptr);
}

TEST_F(InstanceTest, AlarmsAndPathState) {
    CInstance* i = Make(2, 100001);
    i->SetAlarm(11, 30);
    // The valid alarms are 0 to 11. Writes outside that range are ignored and reads there give -1.
    i->SetAlarm(12, 5);
    i->SetAlarm(-1, 5);
    EXPECT_EQ(i->GetAlarm(11), 30);
    EXPECT_EQ(i->GetAlarm(12), -1);
    EXPECT_EQ(i->GetAlarm(-1), -1);
    // The path state is made on first use: setting alarms leaves it null, and the first path
    // setter creates it.
    EXPECT_EQ(i->m_pathState, nullptr);
    i->SetPathPosition(1.5f);
    ASSERT_NE(i->m_pathState, nullptr);
    // Path positions are held within 0 to 1, so 1.5 becomes 1 and, below, -2 becomes 0.
    EXPECT_FLOAT_EQ(i->m_pathState->pathPosition, 1);
    // A fresh path state has no path and no timeline, both -1, and a timeline speed of 1.
    EXPECT_EQ(i->m_pathState->pathIndex, -1);
    EXPECT_EQ(i->m_pathState->timelineIndex, -1);
    EXPECT_FLOAT_EQ(i->m_pathState->timelineSpeed, 1);
    i->SetPathPositionPrevious(-2);
    EXPECT_FLOAT_EQ(i->m_pathState->pathPositionPrevious, 0);
}

TEST_F(InstanceTest, ObjectListsAndTheIterator) {
    Make(0, 100001);
    Make(1, 100002);
    Make(2, 100003);
    // m_allInstances also counts instances of child objects, here 100001 and 100002, while
    // m_instances has only the object's own.
    EXPECT_EQ(Object_Data(0)->m_allInstances.Count(), 2);
    EXPECT_EQ(Object_Data(0)->m_instances.Count(), 1);
    EXPECT_EQ(Visit(0, false), (std::vector<int32_t>{100001, 100002}));
    EXPECT_EQ(Visit(-3, false), (std::vector<int32_t>{100003, 100002, 100001}));  // ascending depth
    EXPECT_EQ(Visit(100002, false), (std::vector<int32_t>{100002}));
    EXPECT_TRUE(Visit(100009, false).empty());
    // 7 is neither a loaded object nor an instance id, so the walk is empty and raises nothing.
    EXPECT_TRUE(Visit(7, false).empty());
    CInstance* self = InstanceIdMap_Find(100003);
    CInstance* other = InstanceIdMap_Find(100001);
    // Targets -1 and -2 stand for the self and other passed to Init.
    EXPECT_EQ(Visit(-1, false, self, other), (std::vector<int32_t>{100003}));
    EXPECT_EQ(Visit(-2, false, self, other), (std::vector<int32_t>{100001}));
    InstanceIterator it;
    InstanceIterator_Init(&it, -5, self, other, false);
    // Target -5 gives the global object through an instance pointer. It is no CInstance, so only
    // its address is compared here.
    EXPECT_EQ(InstanceIterator_Current(&it), reinterpret_cast<CInstance*>(g_pGlobalObject));
}

TEST_F(InstanceTest, ObjectChangeIsQueuedOnceAndCompletedByDepth) {
    CInstance* a = Make(2, 100001);  // depth 0
    Make(1, 100002);                 // depth 5
    Make(0, 100003);                 // depth 10
    a->ChangeObject(0);
    // A second change before completion reuses the queued entry, and the object named last wins.
    a->ChangeObject(1);
    EXPECT_EQ(Run_ObjectChangeQueue().count, 1);
    EXPECT_EQ(Run_DepthQueue().count, 1);
    // The object lists are not touched until completion, while the depth and flags checked below
    // already follow the new object.
    EXPECT_EQ(Object_Data(2)->m_instances.Count(), 1);  // still counted under its former object
    EXPECT_EQ(Object_Data(1)->m_instances.Count(), 1);
    EXPECT_FLOAT_EQ(a->m_depth, 5);
    EXPECT_TRUE(a->m_instanceFlags & kInstancePersistent);
    // with (new object) sees it in the same step, once.
    EXPECT_EQ(Visit(1, false), (std::vector<int32_t>{100002, 100001}));
    a->CompleteObjectChange();
    EXPECT_EQ(Object_Data(2)->m_instances.Count(), 0);
    EXPECT_EQ(Object_Data(1)->m_instances.Count(), 2);
    // The changed instance now counts under the parent too, next to 100002 and 100003.
    EXPECT_EQ(Object_Data(0)->m_allInstances.Count(), 3);
    EXPECT_EQ(Visit(-3, false), (std::vector<int32_t>{100002, 100001, 100003}));  // after equal depth
}

TEST_F(InstanceTest, ActivationQueuesAndDeactivatedInstancesAreVisitedOnRequest) {
    Make(0, 100001);
    CInstance* b = Make(1, 100002);
    CInstance* c = Make(0, 100003);
    g_ActivationLiveListStale = g_ActivationDeactivatedListStale = false;
    b->Deactivate();
    EXPECT_TRUE(g_ActivationLiveListStale && g_ActivationDeactivatedListStale);
    EXPECT_EQ(Run_ActivationQueue().count, 1);
    // From here to the clearing of the queue the test sets up the finished state by hand: both
    // instances in the room's deactivated list, out of their object lists, and nothing pending.
    room_.MoveToDeactivated(b);
    b->m_object->RemoveInstance(b);
    room_.MoveToDeactivated(c);
    c->SetDeactivated(true);
    c->m_object->RemoveInstance(c);
    Run_ActivationQueue().Clear();
    EXPECT_EQ(Visit(0, false), (std::vector<int32_t>{100001}));
    // The flag adds the deactivated instances after the live one. The child's instance is
    // included, because the target is its parent.
    EXPECT_EQ(Visit(0, true), (std::vector<int32_t>{100001, 100002, 100003}));
    c->Activate();  // still in the deactivated list: queued, and visited through the queue
    // Only the request has been made. The instance is no longer flagged as deactivated, but its
    // move between lists is still pending.
    EXPECT_EQ(Run_ActivationQueue().count, 1);
    EXPECT_FALSE(c->IsDeactivated());
    EXPECT_EQ(Visit(0, false), (std::vector<int32_t>{100001, 100003}));
}

TEST_F(InstanceTest, CopyFromCopiesTheListedStateOnly) {
    CInstance* source = Make(0, 100001, 3, 4);
    source->SetAlarm(2, 9);
    source->m_hspeed = 2.5f;
    source->m_layerId = 7;
    // Set so the check below can show that a copy does not take over the source's stamp.
    source->m_creationStamp = 99;
    RValue* hp = source->FindOrCreateProperty(100000);
    hp->kind = kValueNumber;
    hp->real = 42;
    source->SetPathPosition(0.25f);
    source->m_pathState->pathXStart = 50;
    CInstance* copy = Make(2, 100002);
    // Gives the copy its own path start, so the test can tell whether copying overwrites it.
    copy->GetPathState()->pathXStart = 7;
    copy->CopyFrom(source, true);
    EXPECT_EQ(copy->m_id, 100001);
    EXPECT_EQ(copy->m_object, Object_Data(0));
    // The copy moves from object 2's list to object 0's, where the source already is.
    EXPECT_EQ(Object_Data(0)->m_instances.Count(), 2);
    EXPECT_EQ(Object_Data(2)->m_instances.Count(), 0);
    EXPECT_EQ(copy->GetAlarm(2), 9);
    EXPECT_FLOAT_EQ(copy->m_hspeed, 2.5f);
    EXPECT_FLOAT_EQ(copy->m_x, 3);
    EXPECT_EQ(copy->m_layerId, 7);
    EXPECT_NE(copy->m_creationStamp, 99);
    ASSERT_NE(copy->FindSlot(100000), nullptr);
    // Same value in a separate slot, so a later write to one instance does not show in the other.
    EXPECT_NE(copy->FindSlot(100000), hp);
    EXPECT_EQ(copy->FindSlot(100000)->real, 42);
    EXPECT_FLOAT_EQ(copy->m_pathState->pathPosition, 0.25f);
    EXPECT_FLOAT_EQ(copy->m_pathState->pathXStart, 7);  // a relative path keeps its own start
    // Copying also took the source's id, so for a while two instances carry 100001. The copy gets
    // an id of its own before teardown.
    copy->SetId(100005, true);
}

TEST_F(InstanceTest, IdMapMovesNodesAndDeletesEverything) {
    CInstance* a = Make(0, 100001);
    Make(0, 100001 + 512);  // same bucket
    // The renumbered node leaves a bucket that another node shares. That other node must stay,
    // which the count of 2 confirms.
    a->SetId(100700, true);
    EXPECT_EQ(InstanceIdMap_Find(100001), nullptr);
    EXPECT_EQ(InstanceIdMap_Find(100700), a);
    EXPECT_EQ(InstanceIdMap_Count(), 2);
    InstanceIdMap_DeleteAll();
    EXPECT_EQ(InstanceIdMap_Count(), 0);
    // Deleting through the map must also empty the room's active list and the objects' lists, or
    // they would keep pointers to deleted instances.
    EXPECT_EQ(room_.m_active.count, 0);
    EXPECT_EQ(Object_Data(0)->m_allInstances.Count(), 0);
}

TEST_F(InstanceTest, RemovalIsIdempotent) {
    // Each removal is called twice, and the second call must find nothing left to undo. Afterwards
    // the instance is on no moved list and has no object.
    CInstance* a = Loose(0);
    Collision_RemoveInstance(a);
    Collision_RemoveInstance(a);
    a->Unlink();
    a->Unlink();
    EXPECT_FALSE(a->m_movedLink.Linked());
    EXPECT_EQ(a->m_object, nullptr);
}

// Supplies a world with scale 0.1, so 10 room units are 1 world unit. A test sets density_ and
// kinematic_ before calling Body(), which copies them into the object it loads.
class PhysicsBodyTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        Sprite_AddForTest(&sprite_);
        room_.m_physicsWorld = &world_;
    }
    void TearDown() override {
        room_.m_physicsWorld = nullptr;  // the room owns its world; this one is the test's
        RunTest::TearDown();
        Sprite_ClearForTest();
    }
    // Replaces the whole object table, so instances from earlier calls must let go of their
    // objects first. Their bodies stay in the world, which the body count at the end of the first
    // test depends on.
    CInstance* Body(int32_t shape, std::vector<float> points, float xs, float ys) {
        for (CInstance* i : loose_) i->Unlink();  // the objects are about to go
        Object_FreeAll();
        pack::ObjectRecord o = Object("oBall");
        o.sprite_word = 0;
        o.uses_physics = true;
        o.shape_kind = shape;
        o.points = std::move(points);
        o.density = density_;
        o.kinematic = kinematic_;
        // EXPECT and not ASSERT, because googletest's fatal checks need a function that returns
        // void.
        EXPECT_EQ(LoadObjects({o}), "");
        CInstance* i = Loose(0);
        // The scale is built into the shape, so it has to be set before the body is created.
        i->m_xScale = xs;
        i->m_yScale = ys;
        i->CreatePhysicsBody(&room_);
        return i;
    }
    CSprite sprite_;
    CPhysicsWorld world_{60, 0.1f};
    float density_ = 0.5f;
    bool kinematic_ = true;
};

// The body's vertices in world units, sorted, as the library keeps them.
std::vector<std::pair<float, float>> Vertices(const CInstance* instance) {
    std::vector<std::pair<float, float>> out;
    const b2Fixture* f = instance->m_physicsBody->m_body->GetFixtureList();
    // The cast is unchecked: call this only for an instance whose first fixture is a polygon.
    const auto* polygon = static_cast<const b2PolygonShape*>(f->GetShape());
    for (int32 i = 0; i < polygon->m_count; ++i)
        out.emplace_back(polygon->m_vertices[i].x, polygon->m_vertices[i].y);
    // Box2D rebuilds the points as a hull and may start at a different corner, so comparing in the
    // given order would not be reliable.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(PhysicsBodyTest, PolygonsCirclesAndTheirErrors) {
    CInstance* polygon = Body(1, {1, 2, 3, 4, 0, 5}, 2, 1);
    ASSERT_NE(polygon->m_physicsBody, nullptr);
    const b2Body* body = polygon->m_physicsBody->m_body;
    EXPECT_EQ(body->GetType(), b2_dynamicBody);  // density 0.5
    EXPECT_FLOAT_EQ(body->GetFixtureList()->GetDensity(), 0.5f);
    // Each x is multiplied by 2 * 0.1 and each y by 0.1: (1, 2) becomes (0.2, 0.2), (3, 4) becomes
    // (0.6, 0.4) and (0, 5) becomes (0, 0.5). They are listed here in sorted order.
    const std::vector<std::pair<float, float>> scaled{{0.0f, 0.5f}, {0.2f, 0.2f}, {0.6f, 0.4f}};
    ASSERT_EQ(Vertices(polygon).size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(Vertices(polygon)[i].first, scaled[i].first);
        EXPECT_FLOAT_EQ(Vertices(polygon)[i].second, scaled[i].second);
    }
    CInstance* mirrored = Body(1, {1, 2, 3, 4, 0, 5}, -1, 1);
    ASSERT_NE(mirrored->m_physicsBody, nullptr);
    // A negative scale mirrors the shape and reverses its winding, yet still gives a body. The
    // smallest x is 3 * -1 * 0.1.
    EXPECT_FLOAT_EQ(Vertices(mirrored)[0].first, -0.3f);

    // A circle needs equal scales, with a small tolerance: a difference of 0.00005 passes, and
    // 0.001 below is refused. The radius is 10 * 2 * 0.1 = 2. The offset is the centre's x times
    // the scale, 1 * 2, negated and left in room units.
    CInstance* circle = Body(0, {1, 1, 10, 0}, 2, 2.00005f);
    ASSERT_NE(circle->m_physicsBody, nullptr);
    EXPECT_FLOAT_EQ(circle->m_physicsBody->m_body->GetFixtureList()->GetShape()->m_radius, 2.0f);
    EXPECT_FLOAT_EQ(circle->m_physicsBody->m_offsetX, -2.0f);

    g_RuntimeErrorsSuppressed = true;
    EXPECT_EQ(Body(0, {1, 1, 10, 0}, 2, 2.001f)->m_physicsBody, nullptr);
    EXPECT_TRUE(g_RuntimeErrorFlag);
    g_RuntimeErrorsSuppressed = false;
    try {
        // One point pair is too little for a circle, which needs a second pair for its radius.
        Body(0, {1, 1}, 1, 1);
        ADD_FAILURE();
    } catch (const HbTSKException& e) {
        EXPECT_NE(std::string(e.Message()).find("Corrupt shape data for oBall"), std::string::npos);
    }
    // An empty polygon is only reported on the console and leaves the instance without a body,
    // while one or two points too few raise an error below.
    EXPECT_EQ(Body(1, {}, 1, 1)->m_physicsBody, nullptr);
    EXPECT_NE(run_test::Console().find("Physics data with no vertices found, ignoring\n"), std::string::npos);
    // Two points make no polygon: the library is never asked to.
    try {
        Body(1, {1, 2, 3, 4}, 1, 1);
        ADD_FAILURE();
    } catch (const HbTSKException& e) {
        EXPECT_EQ(std::string(e.Message()), "Too few vertices in polygon shape fixture for oBall");
    }
    // Body() threw before it could return the instance, so the test fetches it from the fixture's
    // list.
    EXPECT_EQ(loose_.back()->m_physicsBody, nullptr);
    // The object's definition is gone again whichever way the bind ended.
    EXPECT_EQ(PhysicsFixture_Find(PhysicsFixture_Create()->m_id - 1), nullptr);
    // The bodies of earlier calls are still there, and none of the failed attempts added one.
    EXPECT_EQ(world_.GetWorld()->GetBodyCount(), 3);  // the polygon, its mirror and the circle
}

TEST_F(PhysicsBodyTest, DensityAndTheKinematicFlagChooseTheBodyType) {
    struct Case {
        float density;
        bool kinematic;
        b2BodyType type;
    };
    // A positive density gives a dynamic body whatever the flag says. The kinematic flag matters
    // only at density 0, where it chooses between kinematic and static.
    for (const Case& c : {Case{0.5f, false, b2_dynamicBody}, Case{0.5f, true, b2_dynamicBody},
                          Case{0, true, b2_kinematicBody}, Case{0, false, b2_staticBody}}) {
        density_ = c.density;
        kinematic_ = c.kinematic;
        CInstance* i = Body(1, {0, 0, 10, 0, 10, 10}, 1, 1);
        ASSERT_NE(i->m_physicsBody, nullptr);
        EXPECT_EQ(i->m_physicsBody->m_body->GetType(), c.type);
    }
}

}  // namespace
