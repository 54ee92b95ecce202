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
class CPhysicsDebugRender;
class CPhysicsFixture;
class CPhysicsObject;
class b2Body;
class b2World;
struct b2JointDef;
struct PhysicsJointRecord;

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
    // Frees the record of every instance whose body lives here, whichever room holds it, then the
    // records of the joints left.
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

    // Makes a library fixture from the definition on the instance's body, creating the body and the
    // instance's record on its first bind; the fixture's id within the body, or -1. In offset mode
    // the body sits off the instance by the pixel offset turned by the instance's angle and the
    // record keeps the offset; otherwise the shape is moved by it instead (the definition comes back
    // unchanged). A category failure is raised once the bind is complete.
    int32_t BindFixture(CPhysicsFixture* fixture, CInstance* instance, bool offsetMode, float offsetX,
                        float offsetY);
    // Deletes the records of the body's joints, then destroys the record's library body (the owner
    // frees the record), clearing its fixtures from the contact records first.
    void DestroyBody(CPhysicsObject* object);

    // Joints between two bodies of this world; the new joint's id, or -1. Anchors, lengths and
    // translations in pixels, angles in radians in the library's sign (the weld's reference angle
    // in degrees), axes and the pulley's body-local anchors unscaled. Each wakes both bodies.
    int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA, b2Vec2 anchorB,
                                bool collide);
    int32_t CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA, b2Vec2 anchorB,
                            float maxLength, bool collide);
    int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float lower, float upper,
                                bool enableLimit, float maxMotorTorque, float motorSpeed, bool enableMotor,
                                bool collide);
    int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis,
                                 float lower, float upper, bool enableLimit, float maxMotorForce,
                                 float motorSpeed, bool enableMotor, bool collide);
    int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 groundA, b2Vec2 groundB,
                              b2Vec2 localA, b2Vec2 localB, float ratio, bool collide);
    int32_t CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis,
                             bool enableMotor, float maxMotorTorque, float motorSpeed, float frequency,
                             float dampingRatio, bool collide);
    int32_t CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float referenceAngle,
                            float frequency, float dampingRatio, bool collide);
    int32_t CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float maxForce,
                                float maxTorque, bool collide);
    // -1, creating nothing, unless both joints are revolute or prismatic ones of this world.
    int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, PhysicsJointRecord* joint1,
                            PhysicsJointRecord* joint2, float ratio);
    bool DeleteJoint(int32_t id);
    // Deletes the record and library joint of every joint of this world.
    void DestroyAllJoints();

    // The category slot of the object, or -1 with the message in `failure` for the caller to raise
    // once its work is done. -1 and no message when the object has no collision partner.
    int32_t GetCollisionCategory(int32_t objectIndex, std::string* failure);
    // Writes each categorised body's category and mask into all its fixtures, keeping groups.
    void RefreshFilters();
    // The same for the bodies of the slots whose bit is set in `slots`.
    void RefreshFilters(uint32_t slots);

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

    // Script flags: 1 shapes, 2 joints, 4 centres of mass, 8 bounding boxes, 64 broad-phase pairs;
    // other bits are ignored. Drawn in pixels through the world's debug renderer.
    void DrawDebug(uint32_t flags);

    b2World* GetWorld() const { return m_world.get(); }
    float GetScale() const { return m_scale; }
    // Later conversions only: bodies keep their positions in world units.
    void SetScale(float scale) { m_scale = scale; }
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
    // Whether a joint may join the two bodies (the check reports why not).
    bool Joinable(const CPhysicsObject* a, const CPhysicsObject* b) const;
    // Wakes the bodies, makes the joint and its record.
    int32_t MakeJoint(const b2JointDef& def, int32_t kind, float frequency = 0, float dampingRatio = 0);
    // The current contact when the instance carries one of its bodies, else null.
    const PhysicsContactRecord* CurrentContactOf(const CInstance* instance) const;
    // The record's manifold and point slot holding the index-th point; false when there is none.
    bool FindContactPoint(const CInstance* instance, int32_t index, int32_t* manifold, int32_t* point) const;

    std::unique_ptr<CPhysicsDebugRender> m_debugRender;
    std::unique_ptr<b2World> m_world;
    std::unique_ptr<CRunnerContactListener> m_listener;
    // The last object a bind categorised: asked again before a new slot is taken, the answer and
    // every mask stay as they are.
    int32_t m_slotsTaken = 0;
    int32_t m_cachedObject = -1;
    int32_t m_cachedCategory = -1;
    int32_t m_cachedSlotsTaken = -1;
    CRunnerContactFilter m_filter;
    float m_scale;
    PhysicsCategorySlot m_categories[kPhysicsCategorySlots];
};
