// The particle store of a physics world: per particle its flags, position, velocity, colour,
// user data (the script's category) and group, in parallel arrays by index, the groups as
// consecutive index ranges, and the system-wide parameters. Everything is in world units. A deleted
// particle is only marked (the zombie flag); the next step removes every marked particle and the
// rest keep their order, so later indexes shift down then. Main thread only.
#pragma once

#include <box2d/b2_collision.h>
#include <box2d/b2_math.h>
#include <box2d/b2_shape.h>
#include <box2d/b2_world_callbacks.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class b2Fixture;
class b2World;

// Set on a particle marked for removal at the next step; scripts may set it themselves.
constexpr uint32_t kParticleZombie = 1u << 1;
// Without a maximum count, no system grows past this many particles.
constexpr int32_t kPhysicsParticleLimit = 1 << 24;
// The grid of a group's fill, as a share of the particle diameter.
constexpr float kParticleStrideShare = 0.75f;
// Never moves and keeps zero velocity; still presses on its neighbours.
constexpr uint32_t kParticleWall = 1u << 2;
// Blends its velocity with its neighbours'.
constexpr uint32_t kParticleViscous = 1u << 5;
// A group flag: the group moves as one rigid body.
constexpr uint32_t kParticleGroupRigid = 1u << 1;

// The solver's constants. A particle's weight is the sum of 1 - distance / diameter over its
// neighbours; in the fill's grid it is 1, so pressure acts only where particles crowd closer.
constexpr float kParticleRestWeight = 1.0f;
// Crowding past this counts no further, so a pile cannot make an unbounded push.
constexpr float kParticleMaxWeight = 5.0f;
// The share of the crowding undone per step, as a separating speed.
constexpr float kParticlePressureStrength = 0.05f;
// The share of a pair's approaching speed the system damping of 1 takes per unit weight per step
// (at most half each step): a pile then comes to rest within a few seconds.
constexpr float kParticleDampingStrength = 2.0f;
// A pile's bounce runs through all its rows, and one damping sweep carries it a row or two: the
// damping alone sweeps the pairs this many times more per step, shared among its solver steps.
constexpr int kParticleDampingPasses = 12;
// The share of the velocity difference a viscous pair gives up per unit weight per step.
constexpr float kParticleViscousStrength = 0.25f;
// A step is split so that gravity moves a particle at most this share of its radius per solver
// step, in at most kParticleMaxIterations solver steps.
constexpr float kParticleStepTolerance = 0.015f;
constexpr int kParticleMaxIterations = 8;
// The pairs one particle meets in the forward cells: the bound that keeps a pile linear.
constexpr int32_t kParticleMaxPairs = 12;
// The cells along the longer side of the grid that sorts the fixtures for the contacts.
constexpr int32_t kParticleContactCells = 64;

// Two particles closer than one diameter: weight 1 - distance / diameter and the unit normal from a
// to b (zero when they coincide, so no force acts along it).
struct PhysicsParticlePair {
    int32_t a = 0;
    int32_t b = 0;
    float weight = 0;
    b2Vec2 normal{0, 0};
};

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

    // One sub-step of dt seconds (physics_particle_solver.cpp): removes the marked particles and
    // destroys the groups that are to go (those a script deleted and those the removal emptied,
    // when they go automatically); then gravity, neighbours, pressure, damping and viscosity,
    // rigid groups, contacts with the world's bodies and the move. No world: no gravity, no bodies.
    void Step(float dt, b2World* world = nullptr);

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

    // The pairs of the particles as they stand, in grid order, at most kParticleMaxPairs met by
    // each particle; their number. The step calls it once, before its solver steps, which keep the
    // pairs and re-measure them; benchmarks and tests may call it too.
    int32_t FindPairs();
    std::span<const PhysicsParticlePair> Pairs() const { return {m_pairs.data(), m_pairCount}; }

private:
    void RemoveZombies();
    // Moves [mid, end) in front of [start, mid), groups' ranges following.
    void Rotate(int32_t start, int32_t mid, int32_t end);
    void DestroyGroup(PhysicsParticleGroup* group);

    std::vector<std::unique_ptr<PhysicsParticleGroup>> m_groupList;
    // Survivors before each index, kept between steps so that removals allocate nothing.
    std::vector<int32_t> m_kept;

    // The solver's scratch, kept between steps so that a warm step allocates nothing.
    struct CellProxy {
        uint64_t key;
        int32_t index;
        b2Vec2 position;
    };
    struct RigidMotion {
        double cx = 0, cy = 0;
        b2Vec2 velocity{0, 0};
        float angularVelocity = 0;
        float mass = 0;
        float inertia = 0;
        b2Vec2 shift{0, 0};
    };
    class FixtureGather : public b2QueryCallback {
    public:
        explicit FixtureGather(PhysicsParticleSystem* system) : m_system(system) {}
        bool ReportFixture(b2Fixture* fixture) override;

    private:
        PhysicsParticleSystem* m_system;
    };
    // The proxies by cell key, then index: sorted from the particles afresh, or re-sorted from the
    // last order (false when too many changed cells; the proxies are then to be sorted afresh).
    void SortProxies(double inverse);
    bool ResortProxies(double inverse);
    // Meets `self` with the proxies of [t, end) up to lastKey closer than one diameter, at most
    // `room` of them; the number written to `out`.
    static int32_t MeetRange(const CellProxy& self, const CellProxy* t, const CellProxy* end,
                             uint64_t lastKey, int32_t room, float diameterSq, float inverseDiameter,
                             PhysicsParticlePair* out);
    // Cuts the pairs into bands of whole grid rows that share no particle, and the seams between
    // them (which share none with each other), so that sweeps over several bands interleave.
    void CutBands();
    // refreshPairs: the pairs' weights and normals are first measured again from the positions.
    // dampingPasses: the damping-only sweeps after the pair forces.
    void SolveOnce(float dt, b2World* world, bool refreshPairs, int dampingPasses);
    void ApplyPairForces(float dt, bool refreshPairs, int dampingPasses);
    void MakeRigid();
    struct ChildBox {
        b2AABB box;
        b2Fixture* fixture;
        int32_t child;
    };
    void CollideParticles();
    void CollideParticle(size_t i, const ChildBox& child);
    void CollideRigidGroups(float dt);
    void Advance(float dt);

    std::vector<CellProxy> m_proxies;
    std::vector<CellProxy> m_proxiesSorted;
    std::vector<CellProxy> m_moved;  // the re-sort's proxies that changed cells
    // Room for the bound of pairs; the first m_pairCount are this step's.
    std::vector<PhysicsParticlePair> m_pairs;
    size_t m_pairCount = 0;
    // What the damping sweeps need of each pair, written by the pair forces: the normal and each
    // side's share of the approach (0 for a wall).
    struct DampingPair {
        int32_t a, b;
        b2Vec2 normal;
        float shareA, shareB;
    };
    std::vector<DampingPair> m_dampingPairs;
    // Where each grid row's pairs start (by the row of their first particle, which meets only its
    // own row and the next), and the bands and seams cut from them as ranges of pairs.
    struct RowStart {
        uint64_t row;
        size_t first;
    };
    std::vector<RowStart> m_rowStarts;
    static constexpr int kBands = 12;
    struct PairRange {
        size_t first = 0, last = 0;
    };
    PairRange m_bands[kBands];
    PairRange m_seams[kBands - 1];
    int m_bandCount = 0;
    int m_seamCount = 0;
    // 0 for a wall particle, else 1: how much of a pair's change a particle takes.
    std::vector<float> m_mobility;
    bool m_anyViscous = false;
    std::vector<float> m_weights;
    std::vector<b2Vec2> m_next;
    // Each particle's path box this step; an empty box for those the contacts leave alone.
    std::vector<b2AABB> m_paths;
    std::vector<RigidMotion> m_rigid;
    // The fixtures near the particles this step, in the order the world reports them, and the same
    // set sorted for the duplicate check. Never kept past the step.
    std::vector<b2Fixture*> m_fixtures;
    std::vector<b2Fixture*> m_fixtureSet;
    // The contacts' coarse grid: the children's boxes, each cell's children (cell c's are
    // m_cellItems[m_cellStart[c] .. m_cellStart[c + 1])), and one particle's candidates.
    std::vector<ChildBox> m_childBoxes;
    std::vector<int32_t> m_cellStart;
    std::vector<int32_t> m_cellFill;
    std::vector<int32_t> m_cellItems;
    std::vector<int32_t> m_childSeen;
    std::vector<int32_t> m_candidates;
};
