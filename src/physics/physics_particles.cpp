/*
 * Creates, marks, joins and measures particles, which live as one entry at the same index in six
 * parallel arrays. Creation appends to all six, and CreateGroup fills a shape through
 * CreateParticle, so a group's range is whatever was appended meanwhile. Deletion only sets a
 * flag, and RemoveZombies later closes the gaps and shifts the group ranges to match. JoinGroups
 * reorders the arrays through Rotate and ends in DestroyGroup. Whatever moves particles must move
 * all six arrays and the ranges together.
 */
#include "physics/physics_particles.h"

#include <box2d/b2_collision.h>

#include <algorithm>
#include <cmath>

#include "core/console.h"

namespace {

// Grid points a fill may test: a thin shape with a vast box must not hang the game.
constexpr int64_t kFillTestLimit = int64_t{1} << 26;

template <typename T>
void RotateArray(std::vector<T>& v, int32_t start, int32_t mid, int32_t end) {
    std::rotate(v.begin() + start, v.begin() + mid, v.begin() + end);
}

// Slides the unmarked entries down in order. The write position never passes the read position, so
// v may be the flags array itself: each flag is read before anything can overwrite it.
template <typename T>
void Compact(std::vector<T>& v, const std::vector<uint32_t>& flags) {
    size_t kept = 0;
    for (size_t i = 0; i < v.size(); ++i)
        if (!(flags[i] & kParticleZombie)) v[kept++] = v[i];
    v.resize(kept);
}

}  // namespace

PhysicsParticleColour Physics_ParticleColour(int32_t colour, float alpha) {
    // Truncates, so alpha 0.5 gives 127.5 and then 127. The clamp below comes before the cast
    // because converting an out-of-range float to uint8_t is undefined; a NaN fails the a > 0 test
    // and becomes 0.
    const float a = std::trunc(alpha * 255.0f);
    PhysicsParticleColour c;
    c.r = static_cast<uint8_t>(colour & 0xFF);
    c.g = static_cast<uint8_t>((colour >> 8) & 0xFF);
    c.b = static_cast<uint8_t>((colour >> 16) & 0xFF);
    c.a = static_cast<uint8_t>(a > 0 ? std::min(a, 255.0f) : 0.0f);
    return c;
}

bool PhysicsParticleSystem::Fits() const {
    // A set maximum replaces the built-in limit, even a larger one, and refuses without a console
    // line.
    if (m_maxCount > 0) return Count() < m_maxCount;
    if (Count() < kPhysicsParticleLimit) return true;
    DebugConsole().Output("physics particles: at most %d particles without a maximum count\n",
                          kPhysicsParticleLimit);
    return false;
}

// Stores the group pointer but leaves the group's range alone; CreateGroup sets the range once its
// fill is done.
int32_t PhysicsParticleSystem::CreateParticle(uint32_t flags, b2Vec2 position, b2Vec2 velocity,
                                              PhysicsParticleColour colour, int32_t userData,
                                              PhysicsParticleGroup* group) {
    if (!Fits()) return -1;
    const int32_t index = Count();
    m_flags.push_back(flags);
    m_positions.push_back(position);
    m_velocities.push_back(velocity);
    m_colours.push_back(colour);
    m_userData.push_back(userData);
    m_groups.push_back(group);
    return index;
}

void PhysicsParticleSystem::DestroyParticle(int32_t index) {
    if (index < 0 || index >= Count()) return;
    m_flags[static_cast<size_t>(index)] |= kParticleZombie;
}

int32_t PhysicsParticleSystem::DestroyParticlesInShape(const b2Shape& shape, const b2Transform& transform) {
    int32_t marked = 0;
    for (size_t i = 0; i < m_flags.size(); ++i)
        if (shape.TestPoint(transform, m_positions[i])) {
            // Particles already marked are still in the arrays, so they are tested and counted
            // again.
            m_flags[i] |= kParticleZombie;
            ++marked;
        }
    return marked;
}

PhysicsParticleGroup* PhysicsParticleSystem::CreateGroup(const PhysicsParticleGroupDef& def) {
    auto owned = std::make_unique<PhysicsParticleGroup>();
    PhysicsParticleGroup* group = owned.get();
    group->first = group->last = Count();
    group->groupFlags = def.groupFlags;
    group->strength = def.strength;
    group->transform.Set(def.position, def.angle);
    group->destroyAutomatically = def.destroyAutomatically;
    group->userData = def.userData;
    // The list owns the group through a unique_ptr, so the raw pointer held by particles and
    // callers stays valid when the list grows.
    m_groupList.push_back(std::move(owned));
    if (!def.shape) return group;

    const b2Shape& shape = *def.shape;
    const float stride = Stride();
    b2Transform identity;
    identity.SetIdentity();
    b2AABB box;
    shape.ComputeAABB(&box, identity, 0);
    // Whole grid steps from the box's lower corner, counted in 64 bits so that no coordinate
    // drifts and no count wraps.
    const double x0 = std::floor(static_cast<double>(box.lowerBound.x) / stride);
    const double y0 = std::floor(static_cast<double>(box.lowerBound.y) / stride);
    int64_t tested = 0;
    bool full = false;
    for (int64_t row = 0; !full; ++row) {
        const float y = static_cast<float>((y0 + static_cast<double>(row)) * stride);
        // Written as a negated less-than so that a NaN coordinate also ends the loop.
        if (!(y < box.upperBound.y)) break;
        for (int64_t column = 0; !full; ++column) {
            const float x = static_cast<float>((x0 + static_cast<double>(column)) * stride);
            if (!(x < box.upperBound.x)) break;
            // Counts points outside the shape too, since the limit bounds the work and not the
            // particles made.
            if (++tested > kFillTestLimit) {
                DebugConsole().Output(
                    "physics particles: a group shape of more than %lld grid points is cut short\n",
                    static_cast<long long>(kFillTestLimit));
                full = true;
                break;
            }
            const b2Vec2 local(x, y);
            if (!shape.TestPoint(identity, local)) continue;
            const b2Vec2 p = b2Mul(group->transform, local);
            // Velocity of a rigid body turning about def.position: angular velocity 2 at offset
            // (1, 0) adds (0, 2).
            const b2Vec2 v = def.linearVelocity + b2Cross(def.angularVelocity, p - def.position);
            // A refused particle ends both loops, and the group keeps those that did fit.
            if (CreateParticle(def.flags, p, v, def.colour, def.userData, group) < 0) full = true;
        }
    }
    group->last = Count();
    return group;
}

void PhysicsParticleSystem::Rotate(int32_t start, int32_t mid, int32_t end) {
    if (start >= mid || mid >= end) return;
    RotateArray(m_flags, start, mid, end);
    RotateArray(m_positions, start, mid, end);
    RotateArray(m_velocities, start, mid, end);
    RotateArray(m_colours, start, mid, end);
    RotateArray(m_userData, start, mid, end);
    RotateArray(m_groups, start, mid, end);
    // A range is moved by its first index alone, so start, mid and end must not cut through a
    // group. For 2, 5, 9 a group at [2, 5) goes to [6, 9) and one at [5, 9) goes to [2, 6).
    for (const auto& g : m_groupList) {
        if (g->first >= start && g->first < mid) {
            g->first += end - mid;
            g->last += end - mid;
        } else if (g->first >= mid && g->first < end) {
            g->first -= mid - start;
            g->last -= mid - start;
        }
    }
}

void PhysicsParticleSystem::JoinGroups(PhysicsParticleGroup* a, PhysicsParticleGroup* b) {
    if (!a || !b || a == b) return;
    const int32_t aFirst = a->first, aLast = a->last, bFirst = b->first, bLast = b->last;
    const int32_t count = bLast - bFirst;
    if (aLast == aFirst) {
        // Nothing to follow: a takes b's range where it lies.
        a->first = bFirst;
        a->last = bLast;
    } else if (count > 0) {
        // The particles between the two ranges move aside as whole groups.
        if (aFirst < bFirst) {
            Rotate(aLast, bFirst, bLast);
            a->first = aFirst;
            a->last = aLast + count;
        } else {
            // Here b lies before a, so everything from b's end to a's end moves down and b lands
            // right behind a. With b [0, 3) and a [5, 9), a's own particles go to [2, 6), b's to
            // [6, 9), and a becomes [2, 9).
            Rotate(bFirst, bLast, aLast);
            a->first = aFirst - count;
            a->last = aLast;
        }
    }
    for (int32_t i = a->first; i < a->last; ++i) m_groups[static_cast<size_t>(i)] = a;
    // The ownership is already rewritten, so b is emptied before DestroyGroup reports it and a's
    // entries stay as they are.
    b->first = b->last = a->last;
    DestroyGroup(b);
}

void PhysicsParticleSystem::DestroyParticlesInGroup(PhysicsParticleGroup* group) {
    if (!group) return;
    for (int32_t i = group->first; i < group->last; ++i) m_flags[static_cast<size_t>(i)] |= kParticleZombie;
    // Set regardless of destroyAutomatically, which only governs groups emptied by removal.
    group->toBeDestroyed = true;
}

PhysicsParticleGroupStats PhysicsParticleSystem::Stats(const PhysicsParticleGroup& group) const {
    PhysicsParticleGroupStats s;
    const int32_t n = group.Count();
    if (n <= 0) return s;
    const double m = ParticleMass();
    double cx = 0, cy = 0, vx = 0, vy = 0;
    for (int32_t i = group.first; i < group.last; ++i) {
        const b2Vec2& p = m_positions[static_cast<size_t>(i)];
        const b2Vec2& v = m_velocities[static_cast<size_t>(i)];
        cx += p.x;
        cy += p.y;
        vx += v.x;
        vy += v.y;
    }
    cx /= n;
    cy /= n;
    vx /= n;
    vy /= n;
    // About the centre in a second pass: never negative, and exactly 0 for a single particle.
    double inertia = 0, momentum = 0;
    for (int32_t i = group.first; i < group.last; ++i) {
        const b2Vec2& p = m_positions[static_cast<size_t>(i)];
        const b2Vec2& v = m_velocities[static_cast<size_t>(i)];
        const double dx = p.x - cx, dy = p.y - cy;
        inertia += m * (dx * dx + dy * dy);
        momentum += m * (dx * (v.y - vy) - dy * (v.x - vx));
    }
    s.mass = static_cast<float>(m * n);
    s.inertia = static_cast<float>(inertia);
    s.centre.Set(static_cast<float>(cx), static_cast<float>(cy));
    s.linearVelocity.Set(static_cast<float>(vx), static_cast<float>(vy));
    // Coincident or single particles have no inertia, and the test avoids dividing by it.
    s.angularVelocity = inertia > 0 ? static_cast<float>(momentum / inertia) : 0.0f;
    return s;
}

void PhysicsParticleSystem::RemoveZombies() {
    const size_t n = m_flags.size();
    bool any = false;
    for (size_t i = 0; i < n && !any; ++i) any = (m_flags[i] & kParticleZombie) != 0;
    if (!any) return;
    // One entry more than there are particles, because a group's last may equal n.
    m_kept.resize(n + 1);
    int32_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        m_kept[i] = kept;
        if (!(m_flags[i] & kParticleZombie)) ++kept;
    }
    m_kept[n] = kept;
    for (const auto& g : m_groupList) {
        const bool had = g->Count() > 0;
        // With index 1 of four particles marked, m_kept is 0, 1, 1, 2, 3, so a group at [1, 4)
        // becomes [1, 3).
        g->first = m_kept[static_cast<size_t>(g->first)];
        g->last = m_kept[static_cast<size_t>(g->last)];
        // Only a group that this removal emptied is flagged; one that was already empty stays.
        if (had && g->Count() == 0 && g->destroyAutomatically) g->toBeDestroyed = true;
    }
    Compact(m_positions, m_flags);
    Compact(m_velocities, m_flags);
    Compact(m_colours, m_flags);
    Compact(m_userData, m_flags);
    Compact(m_groups, m_flags);
    // The flags go last, since every other array is compacted by them.
    Compact(m_flags, m_flags);
}

void PhysicsParticleSystem::DestroyGroup(PhysicsParticleGroup* group) {
    // The callback runs while the group still exists with its range, and must leave it alive
    // because the range is read next.
    if (m_groupDestroyed) m_groupDestroyed(group);
    for (int32_t i = group->first; i < group->last; ++i)
        if (m_groups[static_cast<size_t>(i)] == group) m_groups[static_cast<size_t>(i)] = nullptr;
    auto it = std::find_if(m_groupList.begin(), m_groupList.end(),
                           [group](const auto& g) { return g.get() == group; });
    if (it != m_groupList.end()) m_groupList.erase(it);
}
