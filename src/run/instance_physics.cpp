// The physics body of an instance, built from its object's shape and properties.
#include <cmath>

#include "core/console.h"
#include "core/runtime_error.h"
#include "draw/sprite.h"
#include "physics/physics_fixture.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "run/instance.h"
#include "run/object.h"

void CInstance::CreatePhysicsBody(CRoom* room) {
    if (!m_object || !m_object->m_usesPhysics || !Sprite_Exists(m_spriteIndex) || !room ||
        !room->m_physicsWorld)
        return;
    const CObject& object = *m_object;
    const int32_t points = static_cast<int32_t>(object.m_physicsPoints.size() / 2);
    if (points == 0) {
        DebugConsole().Output("Physics data with no vertices found, ignoring\n");
        return;
    }
    CPhysicsWorld& world = *room->m_physicsWorld;
    const float k = world.GetScale();
    const float* p = object.m_physicsPoints.data();
    float offset_x = 0, offset_y = 0;
    if (object.m_shapeKind == 0) {
        if (points < 2) {
            Runtime_Error("Corrupt shape data for %s\n", object.m_name.c_str());
            return;
        }
        if (!(std::fabs(m_xScale - m_yScale) < 0.0001f)) {
            Runtime_Error(
                "Image scale for physics object using circle collision should not vary across axes: %s\n",
                object.m_name.c_str());
            return;
        }
        // The bind takes its offset in pixels, so the circle's is not scaled by k.
        offset_x = -(m_xScale * p[0]);
        offset_y = -(m_xScale * p[1]);
    }
    CPhysicsFixture* fixture = PhysicsFixture_Create();
    const int32_t id = fixture->m_id;
    // The definition goes whichever way the bind ends, a raised error included.
    struct Release {
        int32_t id;
        ~Release() { PhysicsFixture_Delete(id); }
    } release{id};
    if (object.m_shapeKind == 1 || object.m_shapeKind == 2) {
        fixture->SetPolygonShape();
        // A mirrored instance would turn the polygon inside out; its points go the other way round.
        const bool reversed = m_xScale * m_yScale < 0;
        for (int32_t i = 0; i < points; ++i) {
            const int32_t at = reversed ? points - 1 - i : i;
            fixture->AddPoint(p[2 * at] * k * m_xScale, p[2 * at + 1] * k * m_yScale);
        }
    } else if (object.m_shapeKind == 0) {
        fixture->SetCircleShape(k * p[2] * m_xScale);
    }
    fixture->m_linearDamping = object.m_linearDamping;
    fixture->m_angularDamping = object.m_angularDamping;
    fixture->m_sensor = object.m_sensor;
    fixture->m_groupIndex = static_cast<int16_t>(object.m_collisionGroup);
    fixture->m_density = object.m_density;
    fixture->m_restitution = object.m_restitution;
    fixture->m_friction = object.m_friction;
    fixture->m_awake = object.m_awake;
    fixture->m_kinematic = object.m_kinematic;
    world.BindFixture(fixture, this, true, offset_x, offset_y);
}

void CInstance::RecreatePhysicsBody(CRoom* room) {
    DestroyPhysicsBody();
    if (m_object && m_object->m_usesPhysics) CreatePhysicsBody(room);
}
