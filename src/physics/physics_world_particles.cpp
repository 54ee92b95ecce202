// The world's particle operations: pixels to world units, script colours to bytes, group slots,
// the export into buffers and the two sprite draw paths.
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cmath>

#include "core/buffer.h"
#include "draw/sprite.h"
#include "gfx/graphics_core.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "physics/physics_assert.h"
#include "physics/physics_fixture.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace {

bool Finite(float v) {
    return std::isfinite(v);
}

// The deletion shapes below are already built in world coordinates, so the transform handed over
// with them must add nothing.
b2Transform Identity() {
    b2Transform xf;
    xf.SetIdentity();
    return xf;
}

// What a sprite frame draws with; `ok` is false when the frame or its texture is missing.
struct ParticleFrame {
    bool ok = false;
    GLTexture* texture = nullptr;
    float width = 1, height = 1;     // target size, 0 read as 1
    float xOffset = 0, yOffset = 0;  // entry offset less the sprite origin
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// Each early return leaves `ok` false: no sprite, no frames, a wrapped index beyond m_frames, an
// empty entry or a page without a texture. Callers must test `ok` first, since the other fields
// then hold defaults.
ParticleFrame LookUp(const CSprite* sprite, int32_t subimage) {
    ParticleFrame f;
    if (!sprite || sprite->m_frameCount <= 0) return f;
    const int32_t frame = CSprite::WrapFrame(subimage, sprite->m_frameCount);
    if (frame < 0 || static_cast<size_t>(frame) >= sprite->m_frames.size()) return f;
    const TPageEntry* e = sprite->m_frames[static_cast<size_t>(frame)];
    if (!e) return f;
    const TextureEntry* page = Texture_GetEntry(e->tp);
    if (!page || !page->texture) return f;
    f.ok = true;
    f.texture = page->texture;
    f.width = e->cropWidth == 0 ? 1.0f : e->cropWidth;
    f.height = e->cropHeight == 0 ? 1.0f : e->cropHeight;
    // The result is the distance from the particle to the quad's left edge in pixels. An entry
    // offset of 3 with an origin of 16 gives -13, so the quad starts 13 pixels left of the
    // particle.
    f.xOffset = static_cast<float>(e->xoffset - sprite->m_xOrigin);
    f.yOffset = static_cast<float>(e->yoffset - sprite->m_yOrigin);
    // Page pixels become texture coordinates. With a texelWidth of 1/256, an entry at x 64 that is
    // 32 wide spans 0.25 to 0.375.
    f.u0 = e->x * page->texelWidth;
    f.u1 = (e->x + e->w) * page->texelWidth;
    f.v0 = e->y * page->texelHeight;
    f.v1 = (e->y + e->h) * page->texelHeight;
    return f;
}

// Corners top-left, top-right, bottom-right, bottom-left as two triangles.
inline void WriteQuad(TexturedVertex* v, const float* x, const float* y, const ParticleFrame& f,
                      uint32_t colour, float z) {
    v[0] = {f.u0, f.v0, colour, x[0], y[0], z};
    v[1] = {f.u1, f.v0, colour, x[1], y[1], z};
    v[2] = {f.u1, f.v1, colour, x[2], y[2], z};
    // Corners 2 and 0 are used twice, so the two triangles share that diagonal and the quad takes
    // six vertices.
    v[3] = v[2];
    v[4] = {f.u0, f.v1, colour, x[3], y[3], z};
    v[5] = v[0];
}

// The selected particles' quads in runs of at most the largest batch, six vertices each;
// quad(vertices, index) writes one.
template <typename Quad>
void DrawSelected(const PhysicsParticleSystem& ps, uint32_t typeMask, int32_t category, GLTexture* texture,
                  Quad quad) {
    // A particle without flags passes any mask, others need one bit in common with it, and
    // category 0 accepts all categories. With mask 4, flags 0 and 6 pass while 2 does not.
    const auto selected = [&](size_t i) {
        const uint32_t flags = ps.m_flags[i];
        return (flags == 0 || (flags & typeMask) != 0) && (category == 0 || ps.m_userData[i] == category);
    };
    const size_t n = ps.m_flags.size();
    int64_t count = 0;
    // Counting comes first so that the reservations below ask for exactly as many vertices as will
    // be written.
    for (size_t i = 0; i < n; ++i) count += selected(i) ? 1 : 0;
    if (count == 0) return;
    // Rounding down to a multiple of six keeps a quad from being split between two batches: a
    // limit of 100 becomes 96. A limit below six would make every run zero and the loop endless,
    // hence the return after it.
    const int64_t most = int64_t{Graphics_GetMaxBatchVertices()} / 6 * 6;
    if (most < 6) return;
    // This index carries on across batches, so a new run resumes after the last particle drawn.
    size_t i = 0;
    for (int64_t left = count * 6; left > 0;) {
        const int64_t run = std::min(left, most);
        auto* v = static_cast<TexturedVertex*>(
            Graphics_ReserveVertices(kPrimTriangleList, texture, 24, static_cast<int>(run)));
        // A refused reservation ends the drawing here. Runs filled before it stay as they are.
        if (!v) return;
        // The inner search has no bounds check. It relies on the count above: while vertices are
        // left, another selected particle exists, so `quad` must not change the flags or
        // categories.
        for (int64_t k = 0; k < run; k += 6, ++i) {
            while (!selected(i)) ++i;
            quad(v + k, i);
        }
        left -= run;
    }
}

// Truncates and clamps: 0.5 gives 127, 2 gives 255, and negative values or NaN give 0 because the
// comparison fails for them.
uint32_t AlphaByte(float alpha) {
    const float a = std::trunc(alpha * 255.0f);
    return a > 0 ? static_cast<uint32_t>(std::min(a, 255.0f)) : 0u;
}

}  // namespace

// Positions and velocities are multiplied by m_scale on the way in, so with a scale of 0.1 pixel
// 50 becomes 5. A value that is not finite returns -1 before the store is touched.
int32_t CPhysicsWorld::CreateParticle(uint32_t flags, float x, float y, float vx, float vy, int32_t colour,
                                      float alpha, int32_t category) {
    const b2Vec2 p(x * m_scale, y * m_scale), v(vx * m_scale, vy * m_scale);
    if (!PHYSICS_CHECK(p.IsValid() && v.IsValid())) return -1;
    return m_particles->CreateParticle(flags, p, v, Physics_ParticleColour(colour, alpha), category);
}

void CPhysicsWorld::DeleteParticle(int32_t index) {
    m_particles->DestroyParticle(index);
}

void CPhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags) {
    if (index < 0 || index >= m_particles->Count()) return;
    m_particles->m_flags[static_cast<size_t>(index)] = flags;
}

// Replaces the flags rather than adding to them. Category 0 reaches all particles, as it does when
// drawing.
void CPhysicsWorld::SetCategoryFlags(int32_t category, uint32_t flags) {
    PhysicsParticleSystem& ps = *m_particles;
    for (size_t i = 0; i < ps.m_flags.size(); ++i)
        if (category == 0 || ps.m_userData[i] == category) ps.m_flags[i] = flags;
}

void CPhysicsWorld::DeleteParticlesInCircle(float x, float y, float radius) {
    b2CircleShape circle;
    circle.m_p.Set(x * m_scale, y * m_scale);
    circle.m_radius = radius * m_scale;
    if (!PHYSICS_CHECK(circle.m_p.IsValid() && Finite(circle.m_radius))) return;
    m_particles->DestroyParticlesInShape(circle, Identity());
}

// SetAsBox takes half extents, so a 32 by 16 pixel area is passed as 16 and 8. The centre goes
// into the shape itself.
void CPhysicsWorld::DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight) {
    const b2Vec2 centre(x * m_scale, y * m_scale), half(halfWidth * m_scale, halfHeight * m_scale);
    if (!PHYSICS_CHECK(centre.IsValid() && half.IsValid())) return;
    b2PolygonShape box;
    box.SetAsBox(half.x, half.y, centre, 0);
    m_particles->DestroyParticlesInShape(box, Identity());
}

void CPhysicsWorld::DeleteParticlesInPolygon(const b2Vec2* points, int32_t count) {
    // A null array counts as no points, and points beyond b2_maxPolygonVertices are dropped so
    // that `scaled` cannot overflow.
    const int32_t n = points ? std::clamp(count, 0, b2_maxPolygonVertices) : 0;
    b2Vec2 scaled[b2_maxPolygonVertices];
    for (int32_t i = 0; i < n; ++i) scaled[i] = m_scale * points[i];
    // The test has to precede Set, which asserts on point lists it cannot turn into a polygon. It
    // looks at the scaled points because those are what Set receives.
    if (!PHYSICS_CHECK(PolygonIsSound(scaled, n))) return;
    b2PolygonShape polygon;
    polygon.Set(scaled, n);
    m_particles->DestroyParticlesInShape(polygon, Identity());
}

// Fills the pending definition but not its shape, which comes from one of the SetParticleGroup
// calls. Nothing is created until EndParticleGroup.
void CPhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle,
                                       float vx, float vy, float angularVelocity, int32_t colour, float alpha,
                                       float strength, int32_t category) {
    const b2Vec2 p(x * m_scale, y * m_scale), v(vx * m_scale, vy * m_scale);
    // Degrees become radians, with the sign of the angle flipped and that of the angular velocity
    // kept: 90 gives about -1.571 and 1.571.
    const float a = angle * -kPhysicsPi / 180.0f, w = angularVelocity * kPhysicsPi / 180.0f;
    // All checks come before the first assignment, so a refused call leaves the earlier pending
    // values whole rather than half replaced.
    if (!PHYSICS_CHECK(p.IsValid() && v.IsValid() && Finite(a) && Finite(w))) return;
    PhysicsParticleGroupDef& d = m_pendingGroup;
    d.flags = flags;
    d.groupFlags = groupFlags;
    d.position = p;
    d.angle = a;
    d.linearVelocity = v;
    d.angularVelocity = w;
    d.colour = Physics_ParticleColour(colour, alpha);
    d.strength = strength;
    d.destroyAutomatically = true;
    d.userData = category;
}

// The pending group owns its shape, so setting another one frees the one before.
void CPhysicsWorld::SetPendingShape(std::unique_ptr<b2Shape> shape) {
    m_pendingGroup.shape = std::move(shape);
}

void CPhysicsWorld::SetParticleGroupCircle(float radius) {
    // The sign of the radius is dropped: -20 at a scale of 0.1 gives 2. The circle keeps its
    // default centre, the shape's local origin.
    const float r = std::fabs(radius * m_scale);
    if (!PHYSICS_CHECK(Finite(r))) return;
    auto circle = std::make_unique<b2CircleShape>();
    circle->m_radius = r;
    SetPendingShape(std::move(circle));
}

void CPhysicsWorld::SetParticleGroupBox(float halfWidth, float halfHeight) {
    // A half size of zero is read as one pixel, which keeps the box from collapsing to a line.
    const float w = (halfWidth == 0 ? 1.0f : halfWidth) * m_scale;
    const float h = (halfHeight == 0 ? 1.0f : halfHeight) * m_scale;
    if (!PHYSICS_CHECK(Finite(w) && Finite(h))) return;
    auto box = std::make_unique<b2PolygonShape>();
    box->SetAsBox(w, h);
    SetPendingShape(std::move(box));
}

// Starts an empty polygon that merely collects points. Its m_count serves as the fill position for
// AddParticleGroupPoint, and hull and normals are not worked out until EndParticleGroup.
void CPhysicsWorld::SetParticleGroupPolygon() {
    auto polygon = std::make_unique<b2PolygonShape>();
    polygon->m_count = 0;
    SetPendingShape(std::move(polygon));
}

void CPhysicsWorld::AddParticleGroupPoint(float x, float y) {
    b2Shape* shape = m_pendingGroup.shape.get();
    // A point has nowhere to go without a pending polygon, so it is ignored when there is no shape
    // or a circle.
    if (!shape || shape->GetType() != b2Shape::e_polygon) return;
    auto* polygon = static_cast<b2PolygonShape*>(shape);
    if (polygon->m_count >= b2_maxPolygonVertices) return;
    const b2Vec2 p(x * m_scale, y * m_scale);
    if (!PHYSICS_CHECK(p.IsValid())) return;
    polygon->m_vertices[polygon->m_count++] = p;
}

// Finishes a pending polygon, creates the group and returns the slot that scripts use as its
// handle. An unsound polygon returns -1, with no group made and the pending definition unchanged.
int32_t CPhysicsWorld::EndParticleGroup() {
    b2Shape* shape = m_pendingGroup.shape.get();
    if (shape && shape->GetType() == b2Shape::e_polygon) {
        auto* polygon = static_cast<b2PolygonShape*>(shape);
        // Set rewrites m_vertices, so it reads from a copy of the collected points. A pending box
        // passes through here too.
        b2Vec2 points[b2_maxPolygonVertices];
        const int32_t n = polygon->m_count;
        std::copy(polygon->m_vertices, polygon->m_vertices + n, points);
        if (!PHYSICS_CHECK(PolygonIsSound(points, n))) return -1;
        polygon->Set(points, n);
    }
    PhysicsParticleGroup* group = m_particles->CreateGroup(m_pendingGroup);
    // The first empty slot is reused before the table grows, so the number of a deleted group can
    // later name a new one.
    auto slot = std::find(m_particleGroups.begin(), m_particleGroups.end(), nullptr);
    if (slot == m_particleGroups.end()) {
        const size_t n = m_particleGroups.size();
        // Growth goes 0, 1, 3, 6, 10 and is at least one slot even from empty. The resize
        // invalidates `slot`, so it is set again, to the first new entry.
        m_particleGroups.resize((n * 3 + 3) / 2, nullptr);
        slot = m_particleGroups.begin() + static_cast<std::ptrdiff_t>(n);
    }
    *slot = group;
    return static_cast<int32_t>(slot - m_particleGroups.begin());
}

// The one place that checks slot numbers. Out of range and empty both give null, so callers have a
// single case to handle.
PhysicsParticleGroup* CPhysicsWorld::ParticleGroupAt(int32_t slot) const {
    if (slot < 0 || slot >= ParticleGroupSlots()) return nullptr;
    return m_particleGroups[static_cast<size_t>(slot)];
}

void CPhysicsWorld::JoinParticleGroups(int32_t a, int32_t b) {
    PhysicsParticleGroup* ga = ParticleGroupAt(a);
    PhysicsParticleGroup* gb = ParticleGroupAt(b);
    // A group cannot join itself, because the join destroys the second group while the first lives
    // on in slot a.
    if (!ga || !gb || ga == gb) return;
    // The store empties slot b as it destroys the group.
    m_particles->JoinGroups(ga, gb);
}

void CPhysicsWorld::DeleteParticleGroup(int32_t slot) {
    PhysicsParticleGroup* group = ParticleGroupAt(slot);
    if (!group) return;
    m_particles->DestroyParticlesInGroup(group);
    // Clearing the entry makes the slot free for EndParticleGroup and stops later calls from
    // reaching the destroyed group.
    m_particleGroups[static_cast<size_t>(slot)] = nullptr;
}

void CPhysicsWorld::SetParticleGroupFlags(int32_t slot, uint32_t flags) {
    if (PhysicsParticleGroup* group = ParticleGroupAt(slot)) group->groupFlags = flags;
}

uint32_t CPhysicsWorld::GetParticleGroupFlags(int32_t slot) const {
    const PhysicsParticleGroup* group = ParticleGroupAt(slot);
    return group ? group->groupFlags : 0;
}

int32_t CPhysicsWorld::GetParticleGroupCount(int32_t slot) const {
    const PhysicsParticleGroup* group = ParticleGroupAt(slot);
    return group ? group->Count() : 0;
}

// Mass and inertia are returned in world units, unlike the centre, velocity and position getters
// below, which divide by m_scale to get pixels.
float CPhysicsWorld::GetParticleGroupMass(int32_t slot) const {
    const PhysicsParticleGroup* group = ParticleGroupAt(slot);
    return group ? m_particles->Stats(*group).mass : 0;
}

float CPhysicsWorld::GetParticleGroupInertia(int32_t slot) const {
    const PhysicsParticleGroup* group = ParticleGroupAt(slot);
    return group ? m_particles->Stats(*group).inertia : 0;
}

// An empty slot gives 0, which is also a possible coordinate. GetParticleGroupCount can tell the
// two apart for groups that have particles.
float CPhysicsWorld::GetParticleGroupCentreX(int32_t slot) const {
    const PhysicsParticleGroup* group = ParticleGroupAt(slot);
    return group ? m_particles->Stats(*group).centre.x / m_scale : 0;
}

float CPhysicsWorld::GetParticleGroupCentreY(int32_t slot) const {
    const PhysicsParticleGroup* group = ParticleGroupAt(slot);
    return group ? m_particles->Stats(*group).centre.y / m_scale : 0;
}

float CPhysicsWorld::GetParticleGroupVelocityX(int32_t slot) const {
    const PhysicsParticleGroup* group = ParticleGroupAt(slot);
    return group ? m_particles->Stats(*group).linearVelocity.x / m_scale : 0;
}

float CPhysicsWorld::GetParticleGroupVelocityY(int32_t slot) const {
    const PhysicsParticleGroup* group = ParticleGroupAt(slot);
    return group ? m_particles->Stats(*group).linearVelocity.y / m_scale : 0;
}

float CPhysicsWorld::GetParticleGroupAngularVelocity(int32_t slot) const {
    const PhysicsParticleGroup* group = ParticleGroupAt(slot);
    return group ? m_particles->Stats(*group).angularVelocity * 180.0f / kPhysicsPi : 0;
}

// This is the origin of the group's transform, not the centre of mass that GetParticleGroupCentreX
// reports.
float CPhysicsWorld::GetParticleGroupX(int32_t slot) const {
    const PhysicsParticleGroup* group = ParticleGroupAt(slot);
    return group ? group->transform.p.x / m_scale : 0;
}

float CPhysicsWorld::GetParticleGroupY(int32_t slot) const {
    const PhysicsParticleGroup* group = ParticleGroupAt(slot);
    return group ? group->transform.p.y / m_scale : 0;
}

// The angle is recovered from a sine and cosine, so it lies between -180 and 180 and full turns
// are lost: a rotation of 270 degrees reads as -90.
float CPhysicsWorld::GetParticleGroupAngle(int32_t slot) const {
    const PhysicsParticleGroup* group = ParticleGroupAt(slot);
    return group ? group->transform.q.GetAngle() * 180.0f / kPhysicsPi : 0;
}

void CPhysicsWorld::SetParticleMaxCount(int32_t count) {
    if (!PHYSICS_CHECK(count >= 0)) return;
    m_particles->m_maxCount = count;
}

void CPhysicsWorld::SetParticleRadius(float radius) {
    const float r = radius * m_scale;
    // Zero is refused as well as negative and non-finite values, and the previous radius then
    // stays in force.
    if (!PHYSICS_CHECK(Finite(r) && r > 0)) return;
    m_particles->m_radius = r;
}

// Writes one record per particle for the half-open range from `first` to `end`. The bits choose
// the fields, in this order: 1 flags, 2 position, 4 velocity, 8 colour, 16 category. With all five
// set a record is seven values.
void CPhysicsWorld::WriteParticleData(IBuffer* buffer, uint32_t flags, int32_t first, int32_t end) const {
    const int32_t count = m_particles->Count();
    // An empty range passes and writes nothing, but with no particles at all even 0 to 0 is
    // refused, since `first` must be below the count.
    if (!buffer || !(first >= 0 && first < count && first <= end && end <= count)) return;
    const PhysicsParticleSystem& ps = *m_particles;
    const int32_t start = buffer->position;
    const auto put = [buffer](int32_t type, double value) {
        return buffer->Write(type, RValue_Real(value)) == 0;
    };
    const auto one = [&](size_t i) {
        if ((flags & 1) && !put(kBufferU32, ps.m_flags[i])) return false;
        if (flags & 2) {
            const b2Vec2& p = ps.m_positions[i];
            if (!put(kBufferF32, p.x / m_scale) || !put(kBufferF32, p.y / m_scale)) return false;
        }
        if (flags & 4) {
            const b2Vec2& v = ps.m_velocities[i];
            if (!put(kBufferF32, v.x / m_scale) || !put(kBufferF32, v.y / m_scale)) return false;
        }
        if (flags & 8) {
            const PhysicsParticleColour& c = ps.m_colours[i];
            // Alpha is the top byte and blue the lowest: red 0x11, green 0x22, blue 0x33, alpha
            // 0xFF gives 0xFF112233. The draw paths pack red lowest instead, so the two words are
            // not interchangeable.
            const uint32_t word = uint32_t{c.a} << 24 | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
            if (!put(kBufferU32, word)) return false;
        }
        if ((flags & 16) && !put(kBufferS32, ps.m_userData[i])) return false;
        return true;
    };
    // The first failed write ends the export, possibly in the middle of a record.
    for (int32_t i = first; i < end; ++i)
        if (!one(static_cast<size_t>(i))) break;
    // Goes back to where writing began, after a failure too, so the caller can read the records
    // from the current position.
    buffer->Seek(0, start);
}

void CPhysicsWorld::WriteAllParticleData(IBuffer* buffer, uint32_t flags) const {
    WriteParticleData(buffer, flags, 0, m_particles->Count());
}

void CPhysicsWorld::WriteOneParticleData(IBuffer* buffer, uint32_t flags, int32_t index) const {
    // INT32_MAX is refused because index + 1 would overflow. Other indices too large are caught by
    // the range check in WriteParticleData.
    if (index < 0 || index == INT32_MAX) return;
    WriteParticleData(buffer, flags, index, index + 1);
}

void CPhysicsWorld::WriteParticleGroupData(IBuffer* buffer, uint32_t flags, int32_t slot) const {
    if (const PhysicsParticleGroup* group = ParticleGroupAt(slot))
        WriteParticleData(buffer, flags, group->first, group->last);
}

// Draws the frame upright at its own size, tinted with each particle's stored colour. At a scale
// of 0.1 a particle at 5 lands on pixel 50, and an xOffset of -13 puts its left edge at 37.
void CPhysicsWorld::DrawParticles(uint32_t typeMask, int32_t category, const CSprite* sprite,
                                  int32_t subimage) const {
    const ParticleFrame f = LookUp(sprite, subimage);
    if (!f.ok) return;
    const PhysicsParticleSystem& ps = *m_particles;
    const float z = g_GraphicsDepth, scale = m_scale;
    DrawSelected(ps, typeMask, category, f.texture, [&](TexturedVertex* v, size_t i) {
        const float left = ps.m_positions[i].x / scale + f.xOffset;
        const float top = ps.m_positions[i].y / scale + f.yOffset;
        const float x[4] = {left, left + f.width, left + f.width, left};
        const float y[4] = {top, top, top + f.height, top + f.height};
        const PhysicsParticleColour& c = ps.m_colours[i];
        const uint32_t colour =
            uint32_t{c.r} | uint32_t{c.g} << 8 | uint32_t{c.b} << 16 | uint32_t{c.a} << 24;
        WriteQuad(v, x, y, f, colour, z);
    });
}

// Gives all selected particles the same colour, scale and rotation and ignores their stored
// colours. The corner offsets are therefore worked out once, and the loop merely adds the
// particle's position.
void CPhysicsWorld::DrawParticlesExt(uint32_t typeMask, int32_t category, const CSprite* sprite,
                                     int32_t subimage, float xScale, float yScale, float angle,
                                     int32_t colour, float alpha) const {
    const ParticleFrame f = LookUp(sprite, subimage);
    if (!f.ok) return;
    // The mask drops the top byte of the colour so that it cannot mix with the alpha placed there.
    const uint32_t word = (static_cast<uint32_t>(colour) & 0xFFFFFFu) | AlphaByte(alpha) << 24;
    // The scaled pivot inside the frame. An xOffset of -8, width 16 and xScale 2 give ox 16 and
    // corners at -16 and 16, so the frame scales around its origin.
    const float ox = -f.xOffset * xScale, oy = -f.yOffset * yScale;
    const float lx[4] = {-ox, f.width * xScale - ox, f.width * xScale - ox, -ox};
    const float ly[4] = {-oy, -oy, f.height * yScale - oy, f.height * yScale - oy};
    float dx[4], dy[4];
    // The angle is in radians. Below 0.001 the corners are used as they are, without rounding from
    // sine and cosine.
    const bool turned = !(std::fabs(angle) < 0.001f);
    const float c = turned ? std::cos(angle) : 1.0f, s = turned ? std::sin(angle) : 0.0f;
    for (int k = 0; k < 4; ++k) {
        // With y growing downwards, a positive angle turns anticlockwise on screen: at a quarter
        // turn the corner (10, 0) moves to (0, -10).
        dx[k] = turned ? lx[k] * c + ly[k] * s : lx[k];
        dy[k] = turned ? -lx[k] * s + ly[k] * c : ly[k];
    }
    const PhysicsParticleSystem& ps = *m_particles;
    const float z = g_GraphicsDepth, scale = m_scale;
    DrawSelected(ps, typeMask, category, f.texture, [&](TexturedVertex* v, size_t i) {
        const float px = ps.m_positions[i].x / scale, py = ps.m_positions[i].y / scale;
        const float x[4] = {px + dx[0], px + dx[1], px + dx[2], px + dx[3]};
        const float y[4] = {py + dy[0], py + dy[1], py + dy[2], py + dy[3]};
        WriteQuad(v, x, y, f, word, z);
    });
}
