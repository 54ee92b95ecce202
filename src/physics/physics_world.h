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
#include <vector>

#include "physics/physics_contact_stack.h"
#include "physics/physics_particles.h"

class CInstance;
class CSprite;
class IBuffer;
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

    // Particles (physics_world_particles.cpp). Positions, velocities and lengths in pixels, colours
    // 0xBBGGRR with alpha 0..1; particle indexes and group slots out of range are ignored or read 0.
    // Non-finite input and radii that are not positive are refused through the check.
    int32_t CreateParticle(uint32_t flags, float x, float y, float vx, float vy, int32_t colour, float alpha,
                           int32_t category);
    // Marks the particle; the next step removes it.
    void DeleteParticle(int32_t index);
    void SetParticleFlags(int32_t index, uint32_t flags);
    // Category 0: every particle.
    void SetCategoryFlags(int32_t category, uint32_t flags);
    // Mark the particles whose centres lie inside; the polygon takes the first 8 points and needs
    // 3 that the library can build a polygon from.
    void DeleteParticlesInCircle(float x, float y, float radius);
    void DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight);
    void DeleteParticlesInPolygon(const b2Vec2* points, int32_t count);

    // The pending group: Begin sets all but the shape (the angle in degrees, the angular velocity
    // in degrees per second in the library's sign); the shape setters replace the shape, and a
    // polygon takes up to 8 points. End makes a group of it in the first empty slot and gives the
    // slot, or -1 for a polygon the library cannot build; the definition stays for the next End.
    void BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx,
                            float vy, float angularVelocity, int32_t colour, float alpha, float strength,
                            int32_t category);
    void SetParticleGroupCircle(float radius);
    // A half extent of 0 counts as 1.
    void SetParticleGroupBox(float halfWidth, float halfHeight);
    void SetParticleGroupPolygon();
    void AddParticleGroupPoint(float x, float y);
    int32_t EndParticleGroup();
    // b's particles join a's range and slot b empties.
    void JoinParticleGroups(int32_t a, int32_t b);
    // Marks the group's particles and empties the slot at once.
    void DeleteParticleGroup(int32_t slot);
    void SetParticleGroupFlags(int32_t slot, uint32_t flags);
    uint32_t GetParticleGroupFlags(int32_t slot) const;
    // Group queries: pixels, seconds and degrees; 0 for an empty or invalid slot.
    int32_t GetParticleGroupCount(int32_t slot) const;
    float GetParticleGroupMass(int32_t slot) const;
    float GetParticleGroupInertia(int32_t slot) const;
    float GetParticleGroupCentreX(int32_t slot) const;
    float GetParticleGroupCentreY(int32_t slot) const;
    float GetParticleGroupVelocityX(int32_t slot) const;
    float GetParticleGroupVelocityY(int32_t slot) const;
    float GetParticleGroupAngularVelocity(int32_t slot) const;
    float GetParticleGroupX(int32_t slot) const;
    float GetParticleGroupY(int32_t slot) const;
    float GetParticleGroupAngle(int32_t slot) const;
    // The group in a slot, or null.
    PhysicsParticleGroup* ParticleGroupAt(int32_t slot) const;
    int32_t ParticleGroupSlots() const { return static_cast<int32_t>(m_particleGroups.size()); }
    const PhysicsParticleGroupDef& PendingParticleGroup() const { return m_pendingGroup; }

    // System parameters; the radius in pixels, the others unscaled.
    int32_t GetParticleMaxCount() const { return m_particles->m_maxCount; }
    void SetParticleMaxCount(int32_t count);
    float GetParticleRadius() const { return m_particles->m_radius / m_scale; }
    void SetParticleRadius(float radius);
    float GetParticleDensity() const { return m_particles->m_density; }
    void SetParticleDensity(float density) { m_particles->m_density = density; }
    float GetParticleDamping() const { return m_particles->m_damping; }
    void SetParticleDamping(float damping) { m_particles->m_damping = damping; }
    float GetParticleGravityScale() const { return m_particles->m_gravityScale; }
    void SetParticleGravityScale(float scale) { m_particles->m_gravityScale = scale; }
    int32_t GetParticleCount() const { return m_particles->Count(); }
    PhysicsParticleSystem& Particles() const { return *m_particles; }

    // Particles [first, end) into the buffer at its position, by the bits of `flags` (1 flags, 2
    // position, 4 velocity, 8 colour, 16 category); the position is put back afterwards. Nothing
    // for a range outside the particles; a fixed buffer that fills up ends the export there.
    void WriteParticleData(IBuffer* buffer, uint32_t flags, int32_t first, int32_t end) const;
    void WriteAllParticleData(IBuffer* buffer, uint32_t flags) const;
    void WriteOneParticleData(IBuffer* buffer, uint32_t flags, int32_t index) const;
    void WriteParticleGroupData(IBuffer* buffer, uint32_t flags, int32_t slot) const;

    // A sprite frame on every particle whose flags are 0 or share a bit with the mask and, for a
    // category other than 0, whose category it is: in the particles' own colours, or (Ext) scaled,
    // turned by `angle` radians and in one colour.
    void DrawParticles(uint32_t typeMask, int32_t category, const CSprite* sprite, int32_t subimage) const;
    void DrawParticlesExt(uint32_t typeMask, int32_t category, const CSprite* sprite, int32_t subimage,
                          float xScale, float yScale, float angle, int32_t colour, float alpha) const;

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
    // The pending shape replaced; the polygon's points dropped.
    void SetPendingShape(std::unique_ptr<b2Shape> shape);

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
    std::unique_ptr<PhysicsParticleSystem> m_particles;
    PhysicsParticleGroupDef m_pendingGroup;
    // Group slots; null is empty.
    std::vector<PhysicsParticleGroup*> m_particleGroups;
};
