// The particles' motion, one step after each library sub-step. Every loop runs in a fixed order
// (indexes, or the cell order of the neighbour grid), never in an order taken from pointers, so
// the same scene always gives the same bytes.
#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "physics/physics_particles.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Cell coordinates stay this far inside 32 bits, so a neighbour's coordinate never wraps.
constexpr int64_t kCellMin = std::numeric_limits<int32_t>::min() + 2;
constexpr int64_t kCellMax = std::numeric_limits<int32_t>::max() - 2;
// Contact passes of a rigid group: enough for a box resting on a corner or a slope.
constexpr int kRigidContactPasses = 3;

int64_t CellOf(float v, double inverseSize) {
    const double c = static_cast<double>(v) * inverseSize;
    if (!(c == c)) return 0;
    if (c <= static_cast<double>(kCellMin)) return kCellMin;
    if (c >= static_cast<double>(kCellMax)) return kCellMax;
    // The floor by truncation: std::floor is a library call on the baseline instruction set.
    const int64_t t = static_cast<int64_t>(c);
    return static_cast<double>(t) > c ? t - 1 : t;
}

uint64_t CellKey(int64_t x, int64_t y) {
    const uint64_t ux = static_cast<uint64_t>(x - std::numeric_limits<int32_t>::min());
    const uint64_t uy = static_cast<uint64_t>(y - std::numeric_limits<int32_t>::min());
    return (uy << 32) | ux;
}

// std::min and std::max to the bit, as one instruction: the compiler turns the plain forms into
// branches, which mispredict on the solver's data, and the intrinsics into trips through an
// integer register.
float Min(float a, float b) {
#if defined(__SSE__) && defined(__GNUC__)
    asm("minss %1, %0" : "+x"(b) : "x"(a));
    return b;
#else
    return b < a ? b : a;
#endif
}
float Max(float a, float b) {
#if defined(__SSE__) && defined(__GNUC__)
    asm("maxss %1, %0" : "+x"(b) : "x"(a));
    return b;
#else
    return a < b ? b : a;
#endif
}

bool Finite(b2Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Where a point stands against one child of a shape: signed distance to the surface (negative
// inside), the outward normal there and the surface point.
struct Surface {
    float distance;
    b2Vec2 normal;
    b2Vec2 point;
};

Surface SegmentSurface(b2Vec2 p, b2Vec2 v1, b2Vec2 v2, float skin, b2Vec2 from) {
    const b2Vec2 e = v2 - v1;
    const float ee = b2Dot(e, e);
    const float t = ee > 0 ? std::clamp(b2Dot(p - v1, e) / ee, 0.0f, 1.0f) : 0.0f;
    const b2Vec2 c = v1 + t * e;
    b2Vec2 d = p - c;
    float len = d.Length();
    b2Vec2 n;
    if (len > b2_epsilon) {
        n = (1.0f / len) * d;
    } else {
        // On the line: face the side the particle came from.
        n = ee > 0 ? b2Vec2(e.y, -e.x) : b2Vec2(0, 1);
        n.Normalize();
        if (b2Dot(from - c, n) < 0) n = -n;
        len = 0;
    }
    return {len - skin, n, c + skin * n};
}

// Past `reach` from a polygon only a lower bound of the distance comes back, which is all a caller
// that stops there needs.
Surface ShapeSurface(const b2Shape& shape, int32_t child, const b2Transform& xf, b2Vec2 p, b2Vec2 from,
                     float reach) {
    switch (shape.GetType()) {
        case b2Shape::e_circle: {
            const auto& circle = static_cast<const b2CircleShape&>(shape);
            const b2Vec2 c = b2Mul(xf, circle.m_p);
            b2Vec2 d = p - c;
            const float len = d.Length();
            const b2Vec2 n = len > b2_epsilon ? (1.0f / len) * d : b2Vec2(0, -1);
            return {len - circle.m_radius, n, c + circle.m_radius * n};
        }
        case b2Shape::e_polygon: {
            const auto& polygon = static_cast<const b2PolygonShape&>(shape);
            const b2Vec2 local = b2MulT(xf, p);
            int32_t best = 0;
            float separation = -std::numeric_limits<float>::max();
            float sides[b2_maxPolygonVertices];
            for (int32_t i = 0; i < polygon.m_count; ++i) {
                const float s = b2Dot(polygon.m_normals[i], local - polygon.m_vertices[i]);
                sides[i] = s;
                if (s > separation) {
                    separation = s;
                    best = i;
                }
            }
            if (separation <= 0 || separation - polygon.m_radius >= reach) {
                const b2Vec2 n = b2Mul(xf.q, polygon.m_normals[best]);
                const float distance = separation - polygon.m_radius;
                return {distance, n, p - distance * n};
            }
            // Outside, the nearest point lies on a side the point stands in front of.
            Surface nearest{std::numeric_limits<float>::max(), b2Vec2(0, 1), p};
            for (int32_t i = 0; i < polygon.m_count; ++i) {
                if (!(sides[i] > 0)) continue;
                const b2Vec2 v1 = b2Mul(xf, polygon.m_vertices[i]);
                const b2Vec2 v2 = b2Mul(xf, polygon.m_vertices[i + 1 < polygon.m_count ? i + 1 : 0]);
                const Surface s = SegmentSurface(p, v1, v2, polygon.m_radius, from);
                if (s.distance < nearest.distance) nearest = s;
            }
            return nearest;
        }
        case b2Shape::e_edge: {
            const auto& edge = static_cast<const b2EdgeShape&>(shape);
            return SegmentSurface(p, b2Mul(xf, edge.m_vertex1), b2Mul(xf, edge.m_vertex2), edge.m_radius,
                                  from);
        }
        case b2Shape::e_chain: {
            b2EdgeShape edge;
            static_cast<const b2ChainShape&>(shape).GetChildEdge(&edge, child);
            return SegmentSurface(p, b2Mul(xf, edge.m_vertex1), b2Mul(xf, edge.m_vertex2), edge.m_radius,
                                  from);
        }
        default:
            return {std::numeric_limits<float>::max(), b2Vec2(0, 1), p};
    }
}

bool Overlaps(const b2AABB& a, const b2AABB& b) {
    return a.lowerBound.x <= b.upperBound.x && b.lowerBound.x <= a.upperBound.x &&
           a.lowerBound.y <= b.upperBound.y && b.lowerBound.y <= a.upperBound.y;
}

// The fixtures a particle may touch: solid ones of enabled bodies.
bool Collides(const b2Fixture* fixture) {
    return !fixture->IsSensor() && fixture->GetBody()->IsEnabled();
}

// One damping-only update of a pair, as the pair forces damp it. Inlined by force: a call per
// pair would cost more than the update.
template <typename DampingPair>
[[gnu::always_inline]] inline void DampPair(const DampingPair& p, b2Vec2* velocities) {
    const b2Vec2 va = velocities[p.a], vb = velocities[p.b];
    const float approach = Min(b2Dot(vb - va, p.normal), 0.0f);
    velocities[p.a] = va + (p.shareA * approach) * p.normal;
    velocities[p.b] = vb - (p.shareB * approach) * p.normal;
}

#if defined(__SSE2__)
// Four particles' velocities as an x and a y register, and back.
[[gnu::always_inline]] inline void LoadFour(const b2Vec2* v, int32_t i0, int32_t i1, int32_t i2, int32_t i3,
                                            __m128& x, __m128& y) {
    const auto load = [v](int32_t i) {
        return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&v[i])));
    };
    const __m128 low = _mm_unpacklo_ps(load(i0), load(i1)), high = _mm_unpacklo_ps(load(i2), load(i3));
    x = _mm_movelh_ps(low, high);
    y = _mm_movehl_ps(high, low);
}
[[gnu::always_inline]] inline void StoreFour(b2Vec2* v, int32_t i0, int32_t i1, int32_t i2, int32_t i3,
                                             __m128 x, __m128 y) {
    const __m128 low = _mm_unpacklo_ps(x, y), high = _mm_unpackhi_ps(x, y);
    _mm_storel_pi(reinterpret_cast<__m64*>(&v[i0]), low);
    _mm_storel_pi(reinterpret_cast<__m64*>(&v[i1]), _mm_movehl_ps(low, low));
    _mm_storel_pi(reinterpret_cast<__m64*>(&v[i2]), high);
    _mm_storel_pi(reinterpret_cast<__m64*>(&v[i3]), _mm_movehl_ps(high, high));
}

// Four pairs that share no particle at once, one in each lane, with the very operations of
// DampPair (so the bytes do not depend on which pairs went together).
template <typename DampingPair>
[[gnu::always_inline]] inline void DampFourPairs(const DampingPair* const (&p)[4], b2Vec2* velocities) {
    static_assert(offsetof(DampingPair, shareA) == offsetof(DampingPair, normal) + 8 &&
                  offsetof(DampingPair, shareB) == offsetof(DampingPair, normal) + 12);
    __m128 ax, ay, bx, by;
    LoadFour(velocities, p[0]->a, p[1]->a, p[2]->a, p[3]->a, ax, ay);
    LoadFour(velocities, p[0]->b, p[1]->b, p[2]->b, p[3]->b, bx, by);
    __m128 nx = _mm_loadu_ps(&p[0]->normal.x), ny = _mm_loadu_ps(&p[1]->normal.x);
    __m128 sa = _mm_loadu_ps(&p[2]->normal.x), sb = _mm_loadu_ps(&p[3]->normal.x);
    _MM_TRANSPOSE4_PS(nx, ny, sa, sb);
    // Min(x, 0) is minss with 0 first: the same bits for -0 and not-a-number.
    const __m128 approach = _mm_min_ps(
        _mm_setzero_ps(), _mm_add_ps(_mm_mul_ps(_mm_sub_ps(bx, ax), nx), _mm_mul_ps(_mm_sub_ps(by, ay), ny)));
    const __m128 ka = _mm_mul_ps(sa, approach), kb = _mm_mul_ps(sb, approach);
    ax = _mm_add_ps(ax, _mm_mul_ps(ka, nx));
    ay = _mm_add_ps(ay, _mm_mul_ps(ka, ny));
    bx = _mm_sub_ps(bx, _mm_mul_ps(kb, nx));
    by = _mm_sub_ps(by, _mm_mul_ps(kb, ny));
    StoreFour(velocities, p[0]->a, p[1]->a, p[2]->a, p[3]->a, ax, ay);
    StoreFour(velocities, p[0]->b, p[1]->b, p[2]->b, p[3]->b, bx, by);
}
#endif

// Runs over ranges of pairs that share no particle in step: each pair waits on the last one of its
// own range only, so the ranges' updates overlap. `four` takes pairs of four ranges at once,
// `one` a single pair; when the shortest range runs out the others go on without it.
template <typename PairRange, int kMost, typename One, typename Four>
void InStep(const PairRange (&ranges)[kMost], int count, One one, Four four) {
    size_t at[kMost], last[kMost];
    int ways = 0;
    for (int k = 0; k < count; ++k) {
        if (ranges[k].first == ranges[k].last) continue;
        at[ways] = ranges[k].first;
        last[ways++] = ranges[k].last;
    }
    while (ways > 0) {
        size_t run = last[0] - at[0];
        for (int k = 1; k < ways; ++k) run = std::min(run, last[k] - at[k]);
        for (size_t i = 0; i < run; ++i) {
            int k = 0;
            for (; k + 4 <= ways; k += 4) four(at[k] + i, at[k + 1] + i, at[k + 2] + i, at[k + 3] + i);
            for (; k < ways; ++k) one(at[k] + i);
        }
        int left = 0;
        for (int k = 0; k < ways; ++k) {
            if (at[k] + run == last[k]) continue;
            at[left] = at[k] + run;
            last[left++] = last[k];
        }
        ways = left;
    }
}

// A damping-only sweep, four pairs in one register where the instruction set has it.
template <typename DampingPair, typename PairRange, int kMost>
void DampSweep(const DampingPair* pairs, const PairRange (&ranges)[kMost], int count, b2Vec2* velocities) {
    InStep(
        ranges, count, [&](size_t i) { DampPair(pairs[i], velocities); },
        [&](size_t i0, size_t i1, size_t i2, size_t i3) {
#if defined(__SSE2__)
            const DampingPair* const four[4] = {&pairs[i0], &pairs[i1], &pairs[i2], &pairs[i3]};
            DampFourPairs(four, velocities);
#else
            DampPair(pairs[i0], velocities);
            DampPair(pairs[i1], velocities);
            DampPair(pairs[i2], velocities);
            DampPair(pairs[i3], velocities);
#endif
        });
}

// Pressure, damping and (with kViscous) viscosity of one pair; its damping share goes to
// `damping` for the damping-only sweeps.
template <bool kViscous, typename DampingPair>
[[gnu::always_inline]] inline void SolvePair(const PhysicsParticlePair& p, const float* pressures,
                                             const float* mobility, const uint32_t* flags,
                                             float dampingPerWeight, b2Vec2* velocities,
                                             DampingPair& damping) {
    const float ka = mobility[p.a], kb = mobility[p.b];
    b2Vec2 va = velocities[p.a], vb = velocities[p.b];
    const b2Vec2 push = (p.weight * (pressures[p.a] + pressures[p.b])) * p.normal;
    va -= ka * push;
    vb += kb * push;
    // Only an approach is damped; against a wall one side takes the whole share. No branch (Min,
    // Max): approaching and parting pairs come in no pattern a predictor could learn.
    const float approach = Min(b2Dot(vb - va, p.normal), 0.0f);
    const float share = Min(Max(dampingPerWeight * p.weight, 0.0f), 0.5f) * (2 - ka * kb);
    const b2Vec2 f = (share * approach) * p.normal;
    va += ka * f;
    vb -= kb * f;
    damping = {p.a, p.b, p.normal, ka * share, kb * share};
    if (kViscous && ((flags[p.a] | flags[p.b]) & kParticleViscous)) {
        const b2Vec2 g = (kParticleViscousStrength * p.weight) * (vb - va);
        va += ka * g;
        vb -= kb * g;
    }
    velocities[p.a] = va;
    velocities[p.b] = vb;
}

#if defined(__SSE2__)
// SolvePair for four pairs that share no particle, one in each lane, with its very operations.
template <bool kViscous, typename DampingPair>
[[gnu::always_inline]] inline void SolveFourPairs(const PhysicsParticlePair* const (&p)[4],
                                                  const float* pressures, const float* mobility,
                                                  const uint32_t* flags, float dampingPerWeight,
                                                  b2Vec2* velocities, DampingPair* const (&damping)[4]) {
    const auto each = [&p](auto field) {
        return _mm_setr_ps(field(*p[0]), field(*p[1]), field(*p[2]), field(*p[3]));
    };
    const __m128 w = each([](const PhysicsParticlePair& q) { return q.weight; });
    const __m128 nx = each([](const PhysicsParticlePair& q) { return q.normal.x; });
    const __m128 ny = each([](const PhysicsParticlePair& q) { return q.normal.y; });
    const __m128 ka = each([mobility](const PhysicsParticlePair& q) { return mobility[q.a]; });
    const __m128 kb = each([mobility](const PhysicsParticlePair& q) { return mobility[q.b]; });
    const __m128 pressure =
        _mm_add_ps(each([pressures](const PhysicsParticlePair& q) { return pressures[q.a]; }),
                   each([pressures](const PhysicsParticlePair& q) { return pressures[q.b]; }));
    __m128 ax, ay, bx, by;
    LoadFour(velocities, p[0]->a, p[1]->a, p[2]->a, p[3]->a, ax, ay);
    LoadFour(velocities, p[0]->b, p[1]->b, p[2]->b, p[3]->b, bx, by);
    const __m128 push = _mm_mul_ps(w, pressure);
    const __m128 pushX = _mm_mul_ps(push, nx), pushY = _mm_mul_ps(push, ny);
    ax = _mm_sub_ps(ax, _mm_mul_ps(ka, pushX));
    ay = _mm_sub_ps(ay, _mm_mul_ps(ka, pushY));
    bx = _mm_add_ps(bx, _mm_mul_ps(kb, pushX));
    by = _mm_add_ps(by, _mm_mul_ps(kb, pushY));
    const __m128 zero = _mm_setzero_ps();
    const __m128 approach =
        _mm_min_ps(zero, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(bx, ax), nx), _mm_mul_ps(_mm_sub_ps(by, ay), ny)));
    const __m128 share = _mm_mul_ps(
        _mm_min_ps(_mm_set1_ps(0.5f), _mm_max_ps(zero, _mm_mul_ps(_mm_set1_ps(dampingPerWeight), w))),
        _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(ka, kb)));
    const __m128 f = _mm_mul_ps(share, approach);
    const __m128 fx = _mm_mul_ps(f, nx), fy = _mm_mul_ps(f, ny);
    ax = _mm_add_ps(ax, _mm_mul_ps(ka, fx));
    ay = _mm_add_ps(ay, _mm_mul_ps(ka, fy));
    bx = _mm_sub_ps(bx, _mm_mul_ps(kb, fx));
    by = _mm_sub_ps(by, _mm_mul_ps(kb, fy));
    alignas(16) float shareA[4], shareB[4];
    _mm_store_ps(shareA, _mm_mul_ps(ka, share));
    _mm_store_ps(shareB, _mm_mul_ps(kb, share));
    for (int k = 0; k < 4; ++k) *damping[k] = {p[k]->a, p[k]->b, p[k]->normal, shareA[k], shareB[k]};
    if constexpr (kViscous) {
        const auto viscous = [flags](const PhysicsParticlePair& q) {
            return ((flags[q.a] | flags[q.b]) & kParticleViscous) ? 1.0f : 0.0f;
        };
        const __m128 mask = _mm_cmpneq_ps(each(viscous), zero);
        const __m128 strength = _mm_mul_ps(_mm_set1_ps(kParticleViscousStrength), w);
        const __m128 gx = _mm_and_ps(mask, _mm_mul_ps(strength, _mm_sub_ps(bx, ax)));
        const __m128 gy = _mm_and_ps(mask, _mm_mul_ps(strength, _mm_sub_ps(by, ay)));
        // A lane that is not viscous keeps its bits: adding +0 could turn a -0 into +0.
        ax = _mm_or_ps(_mm_andnot_ps(mask, ax), _mm_and_ps(mask, _mm_add_ps(ax, _mm_mul_ps(ka, gx))));
        ay = _mm_or_ps(_mm_andnot_ps(mask, ay), _mm_and_ps(mask, _mm_add_ps(ay, _mm_mul_ps(ka, gy))));
        bx = _mm_or_ps(_mm_andnot_ps(mask, bx), _mm_and_ps(mask, _mm_sub_ps(bx, _mm_mul_ps(kb, gx))));
        by = _mm_or_ps(_mm_andnot_ps(mask, by), _mm_and_ps(mask, _mm_sub_ps(by, _mm_mul_ps(kb, gy))));
    }
    StoreFour(velocities, p[0]->a, p[1]->a, p[2]->a, p[3]->a, ax, ay);
    StoreFour(velocities, p[0]->b, p[1]->b, p[2]->b, p[3]->b, bx, by);
}
#endif

template <bool kViscous, typename DampingPair, typename PairRange, int kMost>
void SolvePairs(const PhysicsParticlePair* pairs, const PairRange (&ranges)[kMost], int count,
                const float* pressures, const float* mobility, const uint32_t* flags, float dampingPerWeight,
                b2Vec2* velocities, DampingPair* damping) {
    const auto one = [&](size_t i) {
        SolvePair<kViscous>(pairs[i], pressures, mobility, flags, dampingPerWeight, velocities, damping[i]);
    };
    InStep(ranges, count, one, [&](size_t i0, size_t i1, size_t i2, size_t i3) {
#if defined(__SSE2__)
        const PhysicsParticlePair* const four[4] = {&pairs[i0], &pairs[i1], &pairs[i2], &pairs[i3]};
        DampingPair* const out[4] = {&damping[i0], &damping[i1], &damping[i2], &damping[i3]};
        SolveFourPairs<kViscous>(four, pressures, mobility, flags, dampingPerWeight, velocities, out);
#else
        one(i0);
        one(i1);
        one(i2);
        one(i3);
#endif
    });
}

}  // namespace

bool PhysicsParticleSystem::FixtureGather::ReportFixture(b2Fixture* fixture) {
    // A chain reports once per child box: keep the first report, in the world's order.
    auto& set = m_system->m_fixtureSet;
    auto at = std::lower_bound(set.begin(), set.end(), fixture);
    if (at != set.end() && *at == fixture) return true;
    set.insert(at, fixture);
    m_system->m_fixtures.push_back(fixture);
    return true;
}

int32_t PhysicsParticleSystem::MeetRange(const CellProxy& self, const CellProxy* t, const CellProxy* end,
                                         uint64_t lastKey, int32_t room, float diameterSq,
                                         float inverseDiameter, PhysicsParticlePair* out) {
    // Every candidate is written and only a near one kept (whether one is near follows no pattern
    // a branch predictor could learn); the kept ones then get their weight and normal.
    int32_t met = 0;
    for (; t != end && t->key <= lastKey && met < room; ++t) {
        const b2Vec2 d = t->position - self.position;
        const float distSq = d.x * d.x + d.y * d.y;
        PhysicsParticlePair& pair = out[met];
        pair.a = self.index;
        pair.b = t->index;
        pair.weight = distSq;
        pair.normal = d;
        met += distSq < diameterSq ? 1 : 0;
    }
    for (int32_t k = 0; k < met; ++k) {
        PhysicsParticlePair& pair = out[k];
        const float dist = std::sqrt(pair.weight);
        pair.weight = 1 - dist * inverseDiameter;
        pair.normal = dist > 0 ? (1 / dist) * pair.normal : b2Vec2(0, 0);
    }
    return met;
}

void PhysicsParticleSystem::SortProxies(double inverse) {
    const size_t n = m_flags.size();
    m_proxies.resize(n);
    m_proxiesSorted.resize(n);
    for (size_t i = 0; i < n; ++i) {
        m_proxies[i].key = CellKey(CellOf(m_positions[i].x, inverse), CellOf(m_positions[i].y, inverse));
        m_proxies[i].index = static_cast<int32_t>(i);
        m_proxies[i].position = m_positions[i];
    }
    // Stable radix sort by byte, skipping the bytes every key shares; one pass counts all eight.
    size_t counts[8][257] = {};
    for (const CellProxy& p : m_proxies)
        for (int byte = 0; byte < 8; ++byte) ++counts[byte][((p.key >> (8 * byte)) & 0xFF) + 1];
    for (int byte = 0; byte < 8; ++byte) {
        const int shift = 8 * byte;
        size_t* count = counts[byte];
        if (count[((m_proxies[0].key >> shift) & 0xFF) + 1] == n) continue;
        for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
        for (const CellProxy& p : m_proxies) m_proxiesSorted[count[(p.key >> shift) & 0xFF]++] = p;
        m_proxies.swap(m_proxiesSorted);
    }
}

bool PhysicsParticleSystem::ResortProxies(double inverse) {
    // The proxies that stay in their cell keep their order; those that changed cells are taken
    // out, sorted and merged back in. Too many of them and the radix sort is cheaper.
    const size_t n = m_proxies.size();
    CellProxy* proxies = m_proxies.data();
    m_moved.clear();
    m_moved.reserve(n);
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k) {
        const int32_t index = proxies[k].index;
        const b2Vec2 p = m_positions[static_cast<size_t>(index)];
        const CellProxy proxy{CellKey(CellOf(p.x, inverse), CellOf(p.y, inverse)), index, p};
        if (proxy.key == proxies[k].key) {
            proxies[kept++] = proxy;
        } else {
            m_moved.push_back(proxy);
        }
    }
    if (m_moved.size() > n / 4) return false;
    const auto before = [](const CellProxy& x, const CellProxy& y) {
        return x.key < y.key || (x.key == y.key && x.index < y.index);
    };
    std::sort(m_moved.begin(), m_moved.end(), before);
    m_proxiesSorted.resize(n);
    std::merge(proxies, proxies + kept, m_moved.begin(), m_moved.end(), m_proxiesSorted.begin(), before);
    m_proxies.swap(m_proxiesSorted);
    return true;
}

int32_t PhysicsParticleSystem::FindPairs() {
    const size_t n = m_flags.size();
    m_pairCount = 0;
    m_bandCount = 0;
    m_seamCount = 0;
    if (n < 2) return 0;
    const float diameter = 2 * m_radius;
    const float diameterSq = diameter * diameter;
    const float inverseDiameter = 1 / diameter;
    const double inverse = 1.0 / static_cast<double>(diameter);

    // The last order is nearly this one (particles move a fraction of a cell a step): re-sorted
    // from it the sort costs a pass and a merge; when too much has moved, or the count changed,
    // the grid is sorted afresh. Either way the order is by cell key, then index.
    if (m_proxies.size() != n || !ResortProxies(inverse)) SortProxies(inverse);

    // Each particle meets the later ones of its own cell and the right cell, then the three cells
    // of the row below; the lower row's start only ever moves forward.
    const size_t bound = n * static_cast<size_t>(kParticleMaxPairs);
    if (m_pairs.size() < bound) m_pairs.resize(bound);
    PhysicsParticlePair* out = m_pairs.data();
    const CellProxy* proxies = m_proxies.data();
    const CellProxy* end = proxies + n;
    const CellProxy* below = proxies;
    m_rowStarts.clear();
    m_rowStarts.reserve(n);
    for (const CellProxy* s = proxies; s != end; ++s) {
        const uint64_t key = s->key;
        if (m_rowStarts.empty() || m_rowStarts.back().row != key >> 32)
            m_rowStarts.push_back({key >> 32, static_cast<size_t>(out - m_pairs.data())});
        int32_t met = MeetRange(*s, s + 1, end, key + 1, kParticleMaxPairs, diameterSq, inverseDiameter, out);
        const uint64_t low = key + (uint64_t{1} << 32) - 1;
        const uint64_t high = key + (uint64_t{1} << 32) + 1;
        while (below != end && below->key < low) ++below;
        met +=
            MeetRange(*s, below, end, high, kParticleMaxPairs - met, diameterSq, inverseDiameter, out + met);
        out += met;
    }
    m_pairCount = static_cast<size_t>(out - m_pairs.data());
    CutBands();
    return static_cast<int32_t>(m_pairCount);
}

void PhysicsParticleSystem::CutBands() {
    // A row's pairs reach only it and the next row, so bands of rows apart by a row share no
    // particle; the row between two bands is their seam. Each band takes its share of the pairs
    // left.
    m_bandCount = 0;
    m_seamCount = 0;
    const size_t rows = m_rowStarts.size();
    const auto firstOf = [&](size_t r) { return r < rows ? m_rowStarts[r].first : m_pairCount; };
    size_t r = 0;
    while (r < rows && m_bandCount < kBands) {
        const size_t first = firstOf(r);
        const size_t goal = first + (m_pairCount - first) / static_cast<size_t>(kBands - m_bandCount);
        size_t next = r + 1;
        if (m_bandCount == kBands - 1) {
            next = rows;
        } else {
            while (next < rows && firstOf(next) < goal) ++next;
        }
        m_bands[m_bandCount++] = {first, firstOf(next)};
        r = next;
        if (r < rows && m_rowStarts[r].row == m_rowStarts[r - 1].row + 1) {
            m_seams[m_seamCount++] = {firstOf(r), firstOf(r + 1)};
            ++r;
        }
    }
}

void PhysicsParticleSystem::ApplyPairForces(float dt, bool refresh, int dampingPasses) {
    const size_t n = m_flags.size();
    PhysicsParticlePair* pairs = m_pairs.data();
    PhysicsParticlePair* pairsEnd = pairs + m_pairCount;
    m_weights.assign(n, 0.0f);
    float* weights = m_weights.data();
    if (refresh) {
        // The step's pairs where their particles stand now; one that has parted past a diameter
        // weighs nothing until the next step's search drops it.
        const b2Vec2* positions = m_positions.data();
        const float inverseDiameter = 1 / (2 * m_radius);
        for (PhysicsParticlePair* p = pairs; p != pairsEnd; ++p) {
            const b2Vec2 d = positions[p->b] - positions[p->a];
            const float dist = std::sqrt(d.x * d.x + d.y * d.y);
            p->weight = Max(1 - dist * inverseDiameter, 0.0f);
            p->normal = dist > 0 ? (1 / dist) * d : b2Vec2(0, 0);
            weights[p->a] += p->weight;
            weights[p->b] += p->weight;
        }
    } else {
        for (const PhysicsParticlePair* p = pairs; p != pairsEnd; ++p) {
            weights[p->a] += p->weight;
            weights[p->b] += p->weight;
        }
    }
    // The crowding past rest becomes a separating speed: a share of the diameter per step.
    const float speedPerWeight = kParticlePressureStrength * 2 * m_radius / dt;
    for (size_t i = 0; i < n; ++i)
        weights[i] =
            speedPerWeight * std::max(0.0f, std::min(weights[i], kParticleMaxWeight) - kParticleRestWeight);
    const float damping = std::isfinite(m_damping) ? m_damping : 0.0f;
    const float dampingPerWeight = kParticleDampingStrength * damping;
    if (m_dampingPairs.size() < m_pairs.size()) m_dampingPairs.resize(m_pairs.size());
    const float* mobility = m_mobility.data();
    const uint32_t* flags = m_flags.data();
    b2Vec2* velocities = m_velocities.data();
    DampingPair* shares = m_dampingPairs.data();
    if (m_anyViscous) {
        SolvePairs<true>(pairs, m_bands, m_bandCount, weights, mobility, flags, dampingPerWeight, velocities,
                         shares);
        SolvePairs<true>(pairs, m_seams, m_seamCount, weights, mobility, flags, dampingPerWeight, velocities,
                         shares);
    } else {
        SolvePairs<false>(pairs, m_bands, m_bandCount, weights, mobility, flags, dampingPerWeight, velocities,
                          shares);
        SolvePairs<false>(pairs, m_seams, m_seamCount, weights, mobility, flags, dampingPerWeight, velocities,
                          shares);
    }
    for (int k = 0; k < dampingPasses; ++k) {
        DampSweep(m_dampingPairs.data(), m_bands, m_bandCount, m_velocities.data());
        DampSweep(m_dampingPairs.data(), m_seams, m_seamCount, m_velocities.data());
    }
}

void PhysicsParticleSystem::MakeRigid() {
    m_rigid.resize(m_groupList.size());
    const float m = ParticleMass();
    for (size_t g = 0; g < m_groupList.size(); ++g) {
        const PhysicsParticleGroup& group = *m_groupList[g];
        RigidMotion& r = m_rigid[g];
        r = RigidMotion{};
        if (!(group.groupFlags & kParticleGroupRigid) || group.Count() <= 0) continue;
        double cx = 0, cy = 0, vx = 0, vy = 0;
        for (int32_t i = group.first; i < group.last; ++i) {
            cx += m_positions[static_cast<size_t>(i)].x;
            cy += m_positions[static_cast<size_t>(i)].y;
            vx += m_velocities[static_cast<size_t>(i)].x;
            vy += m_velocities[static_cast<size_t>(i)].y;
        }
        const double count = group.Count();
        cx /= count;
        cy /= count;
        vx /= count;
        vy /= count;
        double inertia = 0, momentum = 0;
        for (int32_t i = group.first; i < group.last; ++i) {
            const double dx = m_positions[static_cast<size_t>(i)].x - cx;
            const double dy = m_positions[static_cast<size_t>(i)].y - cy;
            inertia += dx * dx + dy * dy;
            momentum += dx * (m_velocities[static_cast<size_t>(i)].y - vy) -
                        dy * (m_velocities[static_cast<size_t>(i)].x - vx);
        }
        r.cx = cx;
        r.cy = cy;
        r.velocity.Set(static_cast<float>(vx), static_cast<float>(vy));
        r.angularVelocity = inertia > 0 ? static_cast<float>(momentum / inertia) : 0.0f;
        r.mass = static_cast<float>(m * count);
        r.inertia = static_cast<float>(m * inertia);
        for (int32_t i = group.first; i < group.last; ++i) {
            const b2Vec2 arm(static_cast<float>(m_positions[static_cast<size_t>(i)].x - cx),
                             static_cast<float>(m_positions[static_cast<size_t>(i)].y - cy));
            m_velocities[static_cast<size_t>(i)] = r.velocity + b2Cross(r.angularVelocity, arm);
        }
    }
}

void PhysicsParticleSystem::CollideParticle(size_t i, const ChildBox& child) {
    b2Fixture* fixture = child.fixture;
    b2Body* body = fixture->GetBody();
    const b2Shape& shape = *fixture->GetShape();
    const float r = m_radius;
    const b2Vec2 p0 = m_positions[i];
    b2Vec2& p1 = m_next[i];
    b2Vec2& v = m_velocities[i];
    auto resolve = [&](b2Vec2 normal, b2Vec2 point) {
        const float inward = b2Dot(v - body->GetLinearVelocityFromWorldPoint(point), normal);
        if (!(inward < 0)) return;
        const b2Vec2 change = -inward * normal;
        v += change;
        if (body->GetType() == b2_dynamicBody)
            body->ApplyLinearImpulse(-ParticleMass() * change, point, true);
    };
    // A path that crosses the surface stops there; a still particle casts no ray.
    if (p1.x != p0.x || p1.y != p0.y) {
        b2RayCastInput input;
        input.p1 = p0;
        input.p2 = p1;
        input.maxFraction = 1;
        b2RayCastOutput output;
        if (fixture->RayCast(&output, input, child.child)) {
            const b2Vec2 crossing = p0 + output.fraction * (p1 - p0);
            p1 = crossing + r * output.normal;
            resolve(output.normal, crossing);
        }
    }
    const Surface s = ShapeSurface(shape, child.child, body->GetTransform(), p1, p0, r);
    if (s.distance < r) {
        p1 += (r - s.distance) * s.normal;
        resolve(s.normal, s.point);
    }
    m_paths[i].lowerBound = b2Min(p0, p1);
    m_paths[i].upperBound = b2Max(p0, p1);
}

void PhysicsParticleSystem::CollideParticles() {
    // The fixtures' children, each box a radius wider, binned on a coarse grid over them all so
    // that a particle meets only the children near its path.
    const float r = m_radius;
    m_childBoxes.clear();
    b2AABB all;
    all.lowerBound.Set(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    all.upperBound = -all.lowerBound;
    for (b2Fixture* fixture : m_fixtures) {
        if (!Collides(fixture)) continue;
        for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child) {
            b2AABB box = fixture->GetAABB(child);
            box.lowerBound -= b2Vec2(r, r);
            box.upperBound += b2Vec2(r, r);
            m_childBoxes.push_back({box, fixture, child});
            all.lowerBound = b2Min(all.lowerBound, box.lowerBound);
            all.upperBound = b2Max(all.upperBound, box.upperBound);
        }
    }
    if (m_childBoxes.empty()) return;
    const double x0 = all.lowerBound.x, y0 = all.lowerBound.y;
    const double extent = std::max(
        {static_cast<double>(all.upperBound.x) - x0, static_cast<double>(all.upperBound.y) - y0, 1e-6});
    const double inverse = kParticleContactCells / extent;
    const int32_t nx =
        std::clamp(static_cast<int32_t>((all.upperBound.x - x0) * inverse) + 1, 1, kParticleContactCells);
    const int32_t ny =
        std::clamp(static_cast<int32_t>((all.upperBound.y - y0) * inverse) + 1, 1, kParticleContactCells);
    // Clamped to the grid; not a number goes to the first cell.
    const auto cellOf = [](double t, int32_t last) {
        return t > 0 ? (t < last ? static_cast<int32_t>(t) : last) : 0;
    };
    auto cellX = [&](float x) { return cellOf((x - x0) * inverse, nx - 1); };
    auto cellY = [&](float y) { return cellOf((y - y0) * inverse, ny - 1); };
    m_cellStart.assign(static_cast<size_t>(nx) * static_cast<size_t>(ny) + 1, 0);
    for (const ChildBox& c : m_childBoxes)
        for (int32_t y = cellY(c.box.lowerBound.y); y <= cellY(c.box.upperBound.y); ++y)
            for (int32_t x = cellX(c.box.lowerBound.x); x <= cellX(c.box.upperBound.x); ++x)
                ++m_cellStart[static_cast<size_t>(y) * static_cast<size_t>(nx) + static_cast<size_t>(x) + 1];
    for (size_t k = 1; k < m_cellStart.size(); ++k) m_cellStart[k] += m_cellStart[k - 1];
    m_cellItems.resize(static_cast<size_t>(m_cellStart.back()));
    m_cellFill.assign(m_cellStart.begin(), m_cellStart.end() - 1);
    for (size_t c = 0; c < m_childBoxes.size(); ++c) {
        const b2AABB& box = m_childBoxes[c].box;
        for (int32_t y = cellY(box.lowerBound.y); y <= cellY(box.upperBound.y); ++y)
            for (int32_t x = cellX(box.lowerBound.x); x <= cellX(box.upperBound.x); ++x)
                m_cellItems[static_cast<size_t>(m_cellFill[static_cast<size_t>(y) * static_cast<size_t>(nx) +
                                                           static_cast<size_t>(x)]++)] =
                    static_cast<int32_t>(c);
    }

    // Each particle meets the children near its path in fixture order, each once.
    m_childSeen.assign(m_childBoxes.size(), -1);
    m_candidates.reserve(m_childBoxes.size());
    for (size_t i = 0; i < m_paths.size(); ++i) {
        const b2AABB path = m_paths[i];
        if (!Overlaps(path, all)) continue;
        const int32_t cx0 = cellX(path.lowerBound.x), cx1 = cellX(path.upperBound.x);
        const int32_t cy0 = cellY(path.lowerBound.y), cy1 = cellY(path.upperBound.y);
        if (cx0 == cx1 && cy0 == cy1) {
            // Within one cell, as most paths are: its children are already in order and once each.
            const size_t cell = static_cast<size_t>(cy0) * static_cast<size_t>(nx) + static_cast<size_t>(cx0);
            for (int32_t k = m_cellStart[cell]; k < m_cellStart[cell + 1]; ++k) {
                const ChildBox& child =
                    m_childBoxes[static_cast<size_t>(m_cellItems[static_cast<size_t>(k)])];
                if (Overlaps(m_paths[i], child.box)) CollideParticle(i, child);
            }
            continue;
        }
        m_candidates.clear();
        for (int32_t y = cy0; y <= cy1; ++y)
            for (int32_t x = cx0; x <= cx1; ++x) {
                const size_t cell = static_cast<size_t>(y) * static_cast<size_t>(nx) + static_cast<size_t>(x);
                for (int32_t k = m_cellStart[cell]; k < m_cellStart[cell + 1]; ++k) {
                    const int32_t c = m_cellItems[static_cast<size_t>(k)];
                    if (m_childSeen[static_cast<size_t>(c)] == static_cast<int32_t>(i)) continue;
                    m_childSeen[static_cast<size_t>(c)] = static_cast<int32_t>(i);
                    m_candidates.push_back(c);
                }
            }
        if (m_candidates.size() > 1) std::sort(m_candidates.begin(), m_candidates.end());
        for (const int32_t c : m_candidates) {
            const ChildBox& child = m_childBoxes[static_cast<size_t>(c)];
            if (Overlaps(m_paths[i], child.box)) CollideParticle(i, child);
        }
    }
}

void PhysicsParticleSystem::CollideRigidGroups(float dt) {
    for (size_t g = 0; g < m_groupList.size(); ++g) {
        const PhysicsParticleGroup& group = *m_groupList[g];
        RigidMotion& rm = m_rigid[g];
        if (!(group.groupFlags & kParticleGroupRigid) || group.Count() <= 0) continue;
        for (int pass = 0; pass < kRigidContactPasses; ++pass) {
            for (b2Fixture* fixture : m_fixtures) {
                if (!Collides(fixture)) continue;
                b2Body* body = fixture->GetBody();
                const b2Shape& shape = *fixture->GetShape();
                const b2Transform& xf = body->GetTransform();
                const bool dynamic = body->GetType() == b2_dynamicBody;
                for (int32_t child = 0; child < shape.GetChildCount(); ++child) {
                    const b2AABB& box = fixture->GetAABB(child);
                    for (int32_t i = group.first; i < group.last; ++i) {
                        const b2Vec2 p = m_positions[static_cast<size_t>(i)];
                        const b2Vec2 arm(static_cast<float>(p.x - rm.cx), static_cast<float>(p.y - rm.cy));
                        const b2Rot turn(dt * rm.angularVelocity);
                        const b2Vec2 q = b2Vec2(static_cast<float>(rm.cx), static_cast<float>(rm.cy)) +
                                         dt * rm.velocity + rm.shift + b2Mul(turn, arm);
                        if (q.x + m_radius < box.lowerBound.x || q.x - m_radius > box.upperBound.x ||
                            q.y + m_radius < box.lowerBound.y || q.y - m_radius > box.upperBound.y)
                            continue;
                        const Surface s = ShapeSurface(shape, child, xf, q, p, m_radius);
                        if (!(s.distance < m_radius)) continue;
                        // Out of the surface as a whole, then the inward speed at that particle goes.
                        rm.shift += (m_radius - s.distance) * s.normal;
                        const b2Vec2 u = rm.velocity + b2Cross(rm.angularVelocity, arm);
                        const float inward =
                            b2Dot(u - body->GetLinearVelocityFromWorldPoint(s.point), s.normal);
                        if (!(inward < 0)) continue;
                        const float rn = b2Cross(arm, s.normal);
                        const float k = 1 / rm.mass + (rm.inertia > 0 ? rn * rn / rm.inertia : 0.0f);
                        const float j = -inward / k;
                        rm.velocity += (j / rm.mass) * s.normal;
                        if (rm.inertia > 0) rm.angularVelocity += j * rn / rm.inertia;
                        if (dynamic) body->ApplyLinearImpulse(-j * s.normal, s.point, true);
                    }
                }
            }
        }
    }
}

void PhysicsParticleSystem::Advance(float dt) {
    for (size_t i = 0; i < m_flags.size(); ++i) {
        if (m_flags[i] & kParticleWall) continue;
        const PhysicsParticleGroup* group = m_groups[i];
        if (group && (group->groupFlags & kParticleGroupRigid)) continue;
        if (Finite(m_next[i]) && Finite(m_velocities[i])) {
            m_positions[i] = m_next[i];
        } else {
            m_velocities[i].SetZero();
        }
    }
    for (size_t g = 0; g < m_groupList.size(); ++g) {
        PhysicsParticleGroup& group = *m_groupList[g];
        const RigidMotion& rm = m_rigid[g];
        if (!(group.groupFlags & kParticleGroupRigid) || group.Count() <= 0) continue;
        // The whole group turns about its centre and moves with it, in double so that the
        // particles' mutual distances do not drift.
        const double angle = static_cast<double>(dt) * rm.angularVelocity;
        const double c = std::cos(angle), s = std::sin(angle);
        const double ncx = rm.cx + static_cast<double>(dt) * rm.velocity.x + rm.shift.x;
        const double ncy = rm.cy + static_cast<double>(dt) * rm.velocity.y + rm.shift.y;
        if (!std::isfinite(ncx) || !std::isfinite(ncy) || !std::isfinite(angle)) {
            for (int32_t i = group.first; i < group.last; ++i) m_velocities[static_cast<size_t>(i)].SetZero();
            continue;
        }
        for (int32_t i = group.first; i < group.last; ++i) {
            if (m_flags[static_cast<size_t>(i)] & kParticleWall) continue;
            b2Vec2& p = m_positions[static_cast<size_t>(i)];
            const double dx = p.x - rm.cx, dy = p.y - rm.cy;
            const double rx = c * dx - s * dy, ry = s * dx + c * dy;
            p.Set(static_cast<float>(ncx + rx), static_cast<float>(ncy + ry));
            m_velocities[static_cast<size_t>(i)] =
                rm.velocity +
                b2Cross(rm.angularVelocity, b2Vec2(static_cast<float>(rx), static_cast<float>(ry)));
        }
        const double ox = group.transform.p.x - rm.cx, oy = group.transform.p.y - rm.cy;
        group.transform.p.Set(static_cast<float>(ncx + c * ox - s * oy),
                              static_cast<float>(ncy + s * ox + c * oy));
        group.transform.q.Set(group.transform.q.GetAngle() + static_cast<float>(angle));
    }
}

void PhysicsParticleSystem::Step(float dt, b2World* world) {
    RemoveZombies();
    for (size_t i = 0; i < m_groupList.size();) {
        PhysicsParticleGroup* g = m_groupList[i].get();
        if (g->toBeDestroyed) {
            DestroyGroup(g);
        } else {
            ++i;
        }
    }
    m_pairCount = 0;
    const size_t n = m_flags.size();
    if (!(dt > 0) || !std::isfinite(dt) || n == 0) return;

    // Gravity heavier than the pressure can carry in one step (a tall pile) is split into
    // several shorter solver steps.
    int iterations = 1;
    if (world) {
        const float g = (m_gravityScale * world->GetGravity()).Length();
        const float need = std::sqrt(g * dt * dt / (kParticleStepTolerance * m_radius));
        if (std::isfinite(need))
            iterations = std::clamp(static_cast<int>(std::ceil(need)), 1, kParticleMaxIterations);
    }
    m_mobility.resize(n);
    m_anyViscous = false;
    for (size_t i = 0; i < n; ++i) {
        m_mobility[i] = (m_flags[i] & kParticleWall) ? 0.0f : 1.0f;
        m_anyViscous = m_anyViscous || (m_flags[i] & kParticleViscous);
    }
    // The neighbours are searched once a step: a solver step moves a particle a small share of a
    // diameter, so the later ones keep the pairs and only re-measure them.
    FindPairs();
    const float h = dt / static_cast<float>(iterations);
    for (int k = 0; k < iterations; ++k) {
        const int passes =
            kParticleDampingPasses * (k + 1) / iterations - kParticleDampingPasses * k / iterations;
        SolveOnce(h, world, k > 0, passes);
    }
}

void PhysicsParticleSystem::SolveOnce(float dt, b2World* world, bool refreshPairs, int dampingPasses) {
    const size_t n = m_flags.size();
    if (world) {
        const b2Vec2 g = (dt * m_gravityScale) * world->GetGravity();
        if (Finite(g))
            for (size_t i = 0; i < n; ++i)
                if (!(m_flags[i] & kParticleWall)) m_velocities[i] += g;
    }
    ApplyPairForces(dt, refreshPairs, dampingPasses);
    for (size_t i = 0; i < n; ++i)
        if (m_flags[i] & kParticleWall) m_velocities[i].SetZero();
    MakeRigid();

    m_next.resize(n);
    m_paths.resize(n);
    // Each particle's path, and the box over every moving particle's path for one world query.
    b2AABB empty;
    empty.lowerBound.Set(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    empty.upperBound = -empty.lowerBound;
    b2AABB all = empty;
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        const b2Vec2 p = m_positions[i];
        const b2Vec2 end = p + dt * m_velocities[i];
        m_next[i] = end;
        if (m_flags[i] & kParticleWall) {
            m_paths[i] = empty;
            continue;
        }
        const b2Vec2 low = b2Min(p, end), high = b2Max(p, end);
        if (Finite(end) && Finite(p)) {
            all.lowerBound = b2Min(all.lowerBound, low);
            all.upperBound = b2Max(all.upperBound, high);
            any = true;
        }
        const PhysicsParticleGroup* group = m_groups[i];
        if (group && (group->groupFlags & kParticleGroupRigid)) {
            m_paths[i] = empty;
        } else {
            m_paths[i].lowerBound = low;
            m_paths[i].upperBound = high;
        }
    }
    m_fixtures.clear();
    m_fixtureSet.clear();
    if (world && any) {
        // A diameter wider than the paths.
        const b2Vec2 margin(2 * m_radius, 2 * m_radius);
        all.lowerBound -= margin;
        all.upperBound += margin;
        FixtureGather gather(this);
        world->QueryAABB(&gather, all);
        CollideParticles();
        CollideRigidGroups(dt);
    }
    Advance(dt);
    m_fixtures.clear();
    m_fixtureSet.clear();
}
