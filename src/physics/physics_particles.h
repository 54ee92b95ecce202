// The particle store of a physics world: per particle its flags, position, velocity, colour,
// user data (the script's category) and group, in parallel arrays by index, the groups as
// consecutive index ranges, and the system-wide parameters. Everything is in world units. A deleted
// particle is only marked (the zombie flag); the next step removes every marked particle and the
// rest keep their order, so later indexes shift down then. Main thread only.
#pragma once

#include <box2d/b2_math.h>
#include <box2d/b2_shape.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Set on a particle marked for removal at the next step; scripts may set it themselves.
constexpr uint32_t kParticleZombie = 1u << 1;
// Without a maximum count, no system grows past this many particles.
constexpr int32_t kPhysicsParticleLimit = 1 << 24;
// The grid of a group's fill, as a share of the particle diameter.
constexpr float kParticleStrideShare = 0.75f;

struct PhysicsParticleColour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// A script's colour (0xBBGGRR) with alpha 0..1 as the integer part of alpha × 255, clamped.
PhysicsParticleColour Physics_ParticleColour(int32_t colour, float alpha);

// A group: its particles are [first, last).
struct PhysicsParticleGroup {
    int32_t first = 0;
    int32_t last = 0;
    uint32_t groupFlags = 0;
    float strength = 1;
    b2Transform transform{b2Vec2(0, 0), b2Rot(0)};
    bool destroyAutomatically = true;
    // Deleted by a script: goes at the next step even when it never held a particle.
    bool toBeDestroyed = false;
    int32_t userData = 0;

    int32_t Count() const { return last - first; }
};

struct PhysicsParticleGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0, 0};
    float angle = 0;
    b2Vec2 linearVelocity{0, 0};
    float angularVelocity = 0;
    PhysicsParticleColour colour;
    float strength = 1;
    std::unique_ptr<b2Shape> shape;
    bool destroyAutomatically = true;
    int32_t userData = 0;
};

// What a group's particles add up to, computed when asked.
struct PhysicsParticleGroupStats {
    float mass = 0;
    float inertia = 0;  // about the centre
    b2Vec2 centre{0, 0};
    b2Vec2 linearVelocity{0, 0};
    float angularVelocity = 0;
};

class PhysicsParticleSystem {
public:
    PhysicsParticleSystem() = default;
    PhysicsParticleSystem(const PhysicsParticleSystem&) = delete;
    PhysicsParticleSystem& operator=(const PhysicsParticleSystem&) = delete;

    // Marked particles count until the step removes them.
    int32_t Count() const { return static_cast<int32_t>(m_flags.size()); }
    float Stride() const { return kParticleStrideShare * 2 * m_radius; }
    float ParticleMass() const { return m_density * Stride() * Stride(); }
    // Whether one more particle fits: under the maximum count when one is set, else under the
    // limit (one console line when that is reached).
    bool Fits() const;

    // The new particle's index, or -1 when it does not fit.
    int32_t CreateParticle(uint32_t flags, b2Vec2 position, b2Vec2 velocity, PhysicsParticleColour colour,
                           int32_t userData, PhysicsParticleGroup* group = nullptr);
    // Indexes outside the store are ignored.
    void DestroyParticle(int32_t index);
    // Marks the particles whose centres the shape, placed by the transform, holds; their number.
    int32_t DestroyParticlesInShape(const b2Shape& shape, const b2Transform& transform);

    // The definition's shape filled on a square grid of Stride() in the shape's own frame, moved
    // by the definition's position and angle; the particles take consecutive indexes. A shape
    // whose grid would not fit is filled up to the maximum count (or the limit). Needs a sound
    // shape; none makes an empty group.
    PhysicsParticleGroup* CreateGroup(const PhysicsParticleGroupDef& def);
    // b's particles move to follow a's as one range and become a's; b is destroyed.
    void JoinGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b);
    // Marks the group's particles; the group goes at the next step.
    void DestroyParticlesInGroup(PhysicsParticleGroup* group);
    PhysicsParticleGroupStats Stats(const PhysicsParticleGroup& group) const;
    // The groups alive, in creation order.
    const std::vector<std::unique_ptr<PhysicsParticleGroup>>& Groups() const { return m_groupList; }

    // One sub-step: removes the marked particles, then destroys the groups that are to go: those a
    // script deleted and those the removal emptied (when they go automatically).
    void Step(float dt);

    // Told of every group just before it is destroyed.
    std::function<void(PhysicsParticleGroup*)> m_groupDestroyed;

    // Parameters: 0 is no maximum.
    int32_t m_maxCount = 0;
    float m_radius = 1;
    float m_density = 1;
    float m_damping = 1;
    float m_gravityScale = 1;

    // The particles, by index.
    std::vector<uint32_t> m_flags;
    std::vector<b2Vec2> m_positions;
    std::vector<b2Vec2> m_velocities;
    std::vector<PhysicsParticleColour> m_colours;
    std::vector<int32_t> m_userData;
    std::vector<PhysicsParticleGroup*> m_groups;  // null for a particle of no group

private:
    void RemoveZombies();
    // Moves [mid, end) in front of [start, mid), groups' ranges following.
    void Rotate(int32_t start, int32_t mid, int32_t end);
    void DestroyGroup(PhysicsParticleGroup* group);

    std::vector<std::unique_ptr<PhysicsParticleGroup>> m_groupList;
    // Survivors before each index, kept between steps so that removals allocate nothing.
    std::vector<int32_t> m_kept;
};
