// Interim: the saved form of an instance without its variables, enough for saved rooms until the
// value serialisation lands. Variables are written as a count of 0; a record that carries any is
// refused, since their values cannot be read yet.
#include "core/buffer.h"
#include "run/instance.h"

namespace {

// Gathers the outcome of a run of writes, so Serialise can put out its fields without testing each
// one and ask Ok() once at the end.
class Out {
public:
    explicit Out(IBuffer* buffer) : buffer_(buffer) {}
    void S32(int32_t v) { Put(kBufferS32, v); }
    void U32(uint32_t v) { Put(kBufferU32, v); }
    void F32(float v) { Put(kBufferF32, v); }
    bool Ok() const { return ok_; }

private:
    // Write stands first in the condition, so later fields are still attempted after a failure,
    // while ok_ can only go from true to false.
    void Put(int32_t type, double v) { ok_ = buffer_->Write(type, RValue_Real(v)) == 0 && ok_; }
    IBuffer* buffer_;
    bool ok_ = true;
};

// Mirrors Out for reading: after the first failed read, each getter returns 0 and leaves the
// buffer alone, so a run of fields can be read first and Ok() tested afterwards.
class In {
public:
    explicit In(IBuffer* buffer) : buffer_(buffer) {}
    int32_t S32() { return static_cast<int32_t>(Get(kBufferS32)); }
    uint32_t U32() { return static_cast<uint32_t>(Get(kBufferU32)); }
    float F32() { return static_cast<float>(Get(kBufferF32)); }
    bool Ok() const { return ok_; }

private:
    double Get(int32_t type) {
        RValue value = RValue_Real(0);
        // The order matters: once ok_ is false the short circuit skips Read, so nothing more is
        // consumed from a record that has already failed.
        if (!ok_ || buffer_->Read(type, &value) != 0) {
            ok_ = false;
            return 0;
        }
        return RValue_NumericPayload(&value);
    }
    IBuffer* buffer_;
    bool ok_ = true;
};

// Membership of this process's structures (a layer, the collision tree), never the saved game's.
constexpr uint32_t kPlaceholderBits = kInstanceOnLayer | kInstanceInTree;

}  // namespace

// Writes the fields in the fixed order in which Deserialise reads them. The record has no field
// names, so a field added, dropped or moved here must change there too.
bool CInstance::Serialise(IBuffer* buffer) {
    if (!buffer) return false;
    // A stale box is recomputed first, so the four corners written below belong to the position
    // and scale written with them.
    if (m_instanceFlags & kInstanceBBoxDirty) Compute_BoundingBox(this, true);
    Out out(buffer);
    out.S32(m_id);
    out.U32(m_instanceFlags & ~kInstanceInTree);
    out.S32(m_objectIndex);
    out.S32(m_spriteIndex);
    for (float v : {m_imageIndex, m_imageSpeed, m_xScale, m_yScale, m_angle, m_alpha}) out.F32(v);
    out.U32(m_blend);
    out.S32(m_maskIndex);
    for (float v : {m_depth, m_x, m_y, m_xStart, m_yStart, m_xPrevious, m_yPrevious, m_direction, m_speed,
                    m_friction, m_gravityDirection, m_gravity, m_hspeed, m_vspeed})
        out.F32(v);
    // The box is stored left, top, right, bottom and saved left, right, top, bottom.
    for (int corner : {0, 2, 1, 3}) out.F32(m_bbox[corner]);
    // Persistence is written apart from the flag word as well; on reading, this value decides and
    // overrides the bit in the flags.
    out.S32((m_instanceFlags & kInstancePersistent) ? 1 : 0);
    for (int32_t alarm : m_alarms) out.S32(alarm);
    // This marker tells the reader whether the path and timeline fields follow; without it the
    // layer id would be read from the wrong place.
    out.S32(m_pathState ? 1 : 0);
    if (const InstancePathState* p = m_pathState) {
        out.S32(p->pathIndex);
        for (float v :
             {p->pathPosition, p->pathPositionPrevious, p->pathSpeed, p->pathScale, p->pathOrientation})
            out.F32(v);
        out.S32(p->pathEndAction);
        out.F32(p->pathXStart);
        out.F32(p->pathYStart);
        out.S32(p->timelineIndex);
        for (float v : {p->timelinePositionPrevious, p->timelinePosition, p->timelineSpeed}) out.F32(v);
    }
    out.S32(m_layerId);
    out.S32(0);
    return out.Ok();
}

// Fills the instance in place. A false return does not undo the fields set before it, the id among
// them.
bool CInstance::Deserialise(IBuffer* buffer, bool add_to_object_lists) {
    if (!buffer) return false;
    In in(buffer);
    m_id = in.S32();
    const uint32_t saved_flags = in.U32();
    const int32_t object_index = in.S32();
    // Checked before the object is set, since a failed read gives 0 and that would pass for a real
    // object index.
    if (!in.Ok()) return false;
    // An instance saved as deactivated is kept out of the object lists even when the caller asks
    // for them.
    SetObjectIndex(object_index, add_to_object_lists && !(saved_flags & kInstanceFlagDeactivated));
    // The on-a-layer and in-tree bits are the placeholder's; solid and visible stay as the player
    // left them.
    m_instanceFlags = (saved_flags & ~kPlaceholderBits) | (m_instanceFlags & kPlaceholderBits);
    m_skeletonLengthCache = -1.0f;
    m_spriteIndex = in.S32();
    for (float* v : {&m_imageIndex, &m_imageSpeed, &m_xScale, &m_yScale, &m_angle, &m_alpha}) *v = in.F32();
    m_blend = in.U32();
    m_maskIndex = in.S32();
    for (float* v : {&m_depth, &m_x, &m_y, &m_xStart, &m_yStart, &m_xPrevious, &m_yPrevious, &m_direction,
                     &m_speed, &m_friction, &m_gravityDirection, &m_gravity, &m_hspeed, &m_vspeed})
        *v = in.F32();
    // Follows the saved order: the second value read goes to m_bbox[2], the right edge, and the
    // third to m_bbox[1], the top.
    for (int corner : {0, 2, 1, 3}) m_bbox[corner] = in.F32();
    if (in.S32() != 0)
        m_instanceFlags |= kInstancePersistent;
    else
        m_instanceFlags &= ~kInstancePersistent;
    for (int32_t& alarm : m_alarms) alarm = in.S32();
    // A failed read yields 0, so a record cut before this point skips the block.
    if (in.S32() != 0) {
        InstancePathState* p = GetPathState();
        p->pathIndex = in.S32();
        SetPathPosition(in.F32());
        SetPathPositionPrevious(in.F32());
        for (float* v : {&p->pathSpeed, &p->pathScale, &p->pathOrientation}) *v = in.F32();
        p->pathEndAction = in.S32();
        p->pathXStart = in.F32();
        p->pathYStart = in.F32();
        p->timelineIndex = in.S32();
        for (float* v : {&p->timelinePositionPrevious, &p->timelinePosition, &p->timelineSpeed})
            *v = in.F32();
    }
    m_layerId = in.S32();
    const int32_t variables = in.S32();
    // Set after the flag word was replaced above, which would otherwise overwrite it; the box then
    // counts as stale.
    m_instanceFlags |= kInstanceBBoxDirty;
    // Both tests are needed: a failed read of the count also gives 0 and would look like a record
    // without variables.
    return in.Ok() && variables == 0;
}
