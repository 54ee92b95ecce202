// A room's physics world over the physics library: pixels to world units by the room's scale,
// library steps per game frame by the update speed, the link between library bodies and the
// instances they carry (body user data) and the instances' records (CPhysicsObject), collision
// categories derived from the objects' Collision events, and the contact stack that turns library
// contacts into Collision events. Main thread only.
#pragma once

#include <box2d/b2_math.h>

#include <cstdint>
#include <memory>
#include <string>

#include "physics/physics_contact_stack.h"

class CInstance;
class CPhysicsObject;
struct CPhysicsFixture;
class b2Body;
class b2World;

constexpr int32_t kPhysicsCategorySlots = 32;

struct PhysicsCategorySlot {
    int32_t objectIndex = -1;  // -1: free
    uint32_t category = 0;
    uint32_t mask = 0;
};

class CPhysicsWorld {
public:
    // Gravity (0, 10), 10 iterations, a contact stack of 10 records, every category free.
    CPhysicsWorld(int32_t updateSpeed, float scale);
    // A duplicated room's world: iterations, update speed, scale and gravity; no bodies.
    CPhysicsWorld(const CPhysicsWorld& other);
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;
    // Frees the record of every instance whose body lives here, whichever room holds it.
    ~CPhysicsWorld();

    // World units per second squared, unscaled; a non-zero component wakes sleeping dynamic bodies.
    void SetGravity(float gx, float gy);
    b2Vec2 GetGravity() const;

    // One game frame: path-driven bodies, then (unless paused) the bookkeeping, the library steps,
    // the write-back to instances and the Collision events. Nothing at all for a rate <= 0.
    void PhysicsWorldUpdate(float frameRate, bool followPaths);
    void UpdatePathBodies();
    void SyncInstances();
    void RaiseCollisionEvents();

    // A body with one fixture for the instance (offset mode: a circle's offset in pixels), linked
    // to it; null when the fixture cannot be made. Raises a category failure once it is linked.
    CPhysicsObject* CreateBody(const CPhysicsFixture& fixture, CInstance* instance);
    // Destroys the record's library body (the owner frees the record), clearing its fixtures from
    // the contact records first.
    void DestroyBody(CPhysicsObject* object);

    // The category slot of the object, or -1 with the message in `failure` for the caller to raise
    // once its work is done. -1 and no message when the object has no collision partner.
    int32_t GetCollisionCategory(int32_t objectIndex, std::string* failure);
    // Writes each categorised body's category and mask into all its fixtures, keeping groups.
    void RefreshFilters();

    // The current contact's manifold points for an instance of either of its bodies, else 0.
    int32_t GetContactPointCount(const CInstance* instance) const;
    // The index-th point across the manifolds in order, in pixels; false outside an event.
    bool GetContactPoint(const CInstance* instance, int32_t index, float* x, float* y) const;
    // The world normal of the manifold holding that point, unscaled.
    bool GetContactNormal(const CInstance* instance, int32_t index, float* nx, float* ny) const;

    // Whether a fixture of self's body, placed at (x, y) world units turned by `angle` radians,
    // overlaps one of other's body where it stands. False when either has no body or self's body
    // no fixture.
    bool TestOverlap(const CInstance* self, const CInstance* other, float x, float y, float angle) const;

    b2World* GetWorld() const { return m_world.get(); }
    float GetScale() const { return m_scale; }
    int32_t GetUpdateSpeed() const { return m_updateSpeed; }
    int32_t GetIterations() const { return m_iterations; }
    const PhysicsCategorySlot& CategorySlot(int32_t k) const { return m_categories[k]; }
    static CInstance* InstanceOf(const b2Body* body);

    PhysicsContactStack m_contacts;
    const PhysicsContactRecord* m_currentContact = nullptr;
    bool m_paused = false;
    int32_t m_updateSpeed;
    int32_t m_iterations = 10;

private:
    void Init();
    void Bookkeeping();
    // The current contact when the instance carries one of its bodies, else null.
    const PhysicsContactRecord* CurrentContactOf(const CInstance* instance) const;
    // The record's manifold and point slot holding the index-th point; false when there is none.
    bool FindContactPoint(const CInstance* instance, int32_t index, int32_t* manifold, int32_t* point) const;

    std::unique_ptr<b2World> m_world;
    std::unique_ptr<CRunnerContactListener> m_listener;
    CRunnerContactFilter m_filter;
    float m_scale;
    PhysicsCategorySlot m_categories[kPhysicsCategorySlots];
};
