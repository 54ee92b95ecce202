// Shared by the physics suites: the run loop's real objects and instances in a current room that
// owns a real world, bodies made directly in the library world and wrapped in their instances'
// records, and contacts the test builds itself.
#pragma once

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/sprite.h"
#include "physics/physics_fixture.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "run/object.h"
#include "run/path.h"
#include "run/run_loop_fixture.h"

namespace physics_test {

// The expressions of failed physics checks, for a test's own assertion handler to collect.
inline std::vector<std::wstring>& Reported() {
    static std::vector<std::wstring> reported;
    return reported;
}

// A contact of the test's own making: its fixture order and manifold are the test's choice.
class TestContact : public b2Contact {
public:
    TestContact(b2Fixture* a, b2Fixture* b, int32 points = 1) : b2Contact(a, 0, b, 0) {
        m_manifold.type = b2Manifold::e_faceA;
        m_manifold.localNormal.Set(0, 1);
        m_manifold.localPoint.Set(0, 0);
        m_manifold.pointCount = points;
        for (int32 i = 0; i < points; ++i) m_manifold.points[i].localPoint.Set(static_cast<float>(i), 0);
    }
    ~TestContact() override = default;
    void Evaluate(b2Manifold*, const b2Transform&, const b2Transform&) override {}
    b2Manifold& Manifold() { return m_manifold; }
};

class PhysicsTest : public run_loop_test::RunLoopTest {
protected:
    void SetUp() override {
        RunLoopTest::SetUp();
        Path_Init();
        sprite_.m_preciseMasks = false;
        sprite_.m_frameCount = 1;
        sprite_.m_width = sprite_.m_height = 16;
        sprite_.m_bboxRight = sprite_.m_bboxBottom = 15;
        Sprite_AddForTest(&sprite_);
        Run_Room = &room_;
    }
    void TearDown() override {
        // The test's own instances go while their room is current: the collector of the run's end
        // would otherwise take them from under the id map.
        for (CInstance* i : loose_) delete i;
        loose_.clear();
        if (Run_Room == &room_) {
            InstanceIdMap_DeleteAll();
            room_.m_active = {};
            room_.m_deactivated = {};
            Run_Room = nullptr;
        }
        RunLoopTest::TearDown();
        Path_FreeAll();
        // Each test counts its fixture and joint ids from 1.
        Joint_FreeAll();
        PhysicsFixture_FreeAll();
    }

    // An object with physics: sprite 0 and a 16 x 16 (or given) polygon box.
    static pack::ObjectRecord PhysicsBox(const std::string& name, float size = 8, float density = 0.5f) {
        pack::ObjectRecord o = run_test::Object(name);
        o.sprite_word = 0;
        o.uses_physics = true;
        o.shape_kind = 1;
        o.points = {0, 0, size, 0, size, size, 0, size};
        o.density = density;
        return o;
    }
    // A fresh world for the current room (the room deletes it).
    CPhysicsWorld& NewWorld(int32_t update_speed = 60, float scale = 0.1f) {
        delete room_.m_physicsWorld;
        room_.m_physicsWorld = new CPhysicsWorld(update_speed, scale);
        return *room_.m_physicsWorld;
    }
    CPhysicsWorld& World() { return *room_.m_physicsWorld; }

    // Objects read from an OBJT chunk, with the collision pairs their Collision events make.
    void LoadObjectsWithPairs(const std::vector<pack::ObjectRecord>& objects) {
        LoadObjectList(objects);
        Object_BuildEventLists();
    }

    // A box body for the instance, at its position, wrapped in its record; sizes in pixels. The
    // filter words are all-colliding unless given.
    static b2Body* Attach(CPhysicsWorld& world, CInstance* instance, b2BodyType type, float half_w,
                          float half_h, uint32_t category = 1, uint32_t mask = 0xFFFFFFFFu) {
        const float k = world.GetScale();
        b2BodyDef def;
        def.type = type;
        def.position.Set(instance->m_x * k, instance->m_y * k);
        def.userData.pointer = reinterpret_cast<uintptr_t>(instance);
        b2Body* body = world.GetWorld()->CreateBody(&def);
        auto* object = new CPhysicsObject(&world, body);
        instance->SetPhysicsBody(object);
        AddBox(instance, half_w, half_h, 0, 0, category, mask);
        return body;
    }
    // One more box fixture on the instance's body, centred at (cx, cy) pixels from its origin.
    static int32_t AddBox(CInstance* instance, float half_w, float half_h, float cx, float cy,
                          uint32_t category = 1, uint32_t mask = 0xFFFFFFFFu) {
        CPhysicsObject* object = instance->m_physicsBody;
        const float k = object->m_world->GetScale();
        b2PolygonShape box;
        box.SetAsBox(half_w * k, half_h * k, b2Vec2(cx * k, cy * k), 0);
        b2FixtureDef def;
        def.shape = &box;
        def.density = 1;
        def.friction = 0.5f;
        b2Fixture* fixture = object->m_body->CreateFixture(&def);
        Physics_SetFixtureFilterWords(fixture, category, mask);
        return object->AddFixture(fixture);
    }

    // As the bind does: the object's slot, or words that collide with nothing.
    static void Categorise(CPhysicsWorld& world, CInstance* instance) {
        std::string failure;
        CPhysicsObject* object = instance->m_physicsBody;
        object->m_category = world.GetCollisionCategory(instance->m_objectIndex, &failure);
        if (object->m_category < 0)
            for (b2Fixture* f = object->m_body->GetFixtureList(); f; f = f->GetNext())
                Physics_SetFixtureFilterWords(f, 0, 0);
        world.RefreshFilters();
    }

    CSprite sprite_;
};

}  // namespace physics_test
