// The saved form of an instance inside a saved room: its fields, alarms, path state, layer and
// variables. Reading goes into a placeholder the room code made; every read is checked, so a cut
// or damaged record is refused instead of filling the instance with the buffer's failure values.
#include <cstring>

#include "core/buffer.h"
#include "core/gc_roots.h"
#include "core/ref_array.h"
#include "core/value_serialise.h"
#include "run/instance.h"

namespace {

class Out {
public:
    explicit Out(IBuffer* buffer) : buffer_(buffer) {}
    void S32(int32_t v) { Put(kBufferS32, v); }
    void U32(uint32_t v) { Put(kBufferU32, v); }
    void F32(float v) { Put(kBufferF32, v); }
    void Value(const RValue* v) { ok_ = RValue_Serialise(v, buffer_) && ok_; }
    bool Ok() const { return ok_; }

private:
    void Put(int32_t type, double v) { ok_ = buffer_->Write(type, RValue_Real(v)) == 0 && ok_; }
    IBuffer* buffer_;
    bool ok_ = true;
};

class In {
public:
    explicit In(IBuffer* buffer) : buffer_(buffer) {}
    int32_t S32() { return static_cast<int32_t>(Get(kBufferS32)); }
    uint32_t U32() { return static_cast<uint32_t>(Get(kBufferU32)); }
    float F32() { return static_cast<float>(Get(kBufferF32)); }
    void Value(RValue* v) { ok_ = ok_ && RValue_Deserialise(v, buffer_); }
    bool Ok() const { return ok_; }
    void Fail() { ok_ = false; }
    int64_t Left() const {
        const int64_t left = int64_t{buffer_->size} - buffer_->position;
        return left > 0 ? left : 0;
    }

private:
    double Get(int32_t type) {
        RValue value = RValue_Real(0);
        if (!ok_ || buffer_->Read(type, &value) != 0) {
            ok_ = false;
            return 0;
        }
        return RValue_NumericPayload(&value);
    }
    IBuffer* buffer_;
    bool ok_ = true;
};

// A variable's slot id and the smallest value.
constexpr int64_t kMinVariableBytes = 8;

template <typename Visit>
void ForEachVariable(const CInstance& instance, Visit visit) {
    if (!instance.m_map) return;
    for (uint32_t i = 0; i < instance.m_map->Capacity(); ++i) {
        const PropertyMap::Slot& entry = instance.m_map->SlotAt(i);
        if (entry.hash != 0 && entry.value) visit(entry.key, entry.value);
    }
}

// Where a variable of this slot id lives: the slot array when it reaches that far, else the map.
RValue* VariableSlot(CInstance* instance, int32_t id) {
    if (instance->m_slots && id >= 0 && id < instance->m_slotCount) return &instance->m_slots[id];
    return instance->FindOrAllocSlot(id);
}

}  // namespace

bool CInstance::Serialise(IBuffer* buffer) {
    if (!buffer) return false;
    if (m_instanceFlags & kInstanceBBoxDirty) Compute_BoundingBox(this, true);
    Out out(buffer);
    out.S32(m_id);
    out.U32(m_instanceFlags & ~kInstancePlacementBits);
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
    out.S32((m_instanceFlags & kInstancePersistent) ? 1 : 0);
    for (int32_t alarm : m_alarms) out.S32(alarm);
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
    int32_t count = 0;
    ForEachVariable(*this, [&](int32_t, const RValue*) { ++count; });
    out.S32(count);
    ForEachVariable(*this, [&](int32_t id, const RValue* value) {
        out.S32(id);
        const bool in_slots = m_slots && id >= 0 && id < m_slotCount;
        out.Value(in_slots ? &m_slots[id] : value);
    });
    return out.Ok();
}

bool CInstance::Deserialise(IBuffer* buffer, bool add_to_object_lists) {
    if (!buffer) return false;
    In in(buffer);
    m_id = in.S32();
    const uint32_t saved_flags = in.U32();
    const int32_t object_index = in.S32();
    if (!in.Ok()) return false;
    SetObjectIndex(object_index, add_to_object_lists && !(saved_flags & kInstanceFlagDeactivated));
    // Solid and visible stay as the player left them, not as the object starts them; where the
    // instance is kept stays as the placeholder has it, and the room reading it places it.
    m_instanceFlags = (saved_flags & ~kInstancePlacementBits) | (m_instanceFlags & kInstancePlacementBits);
    m_skeletonLengthCache = -1.0f;
    m_spriteIndex = in.S32();
    for (float* v : {&m_imageIndex, &m_imageSpeed, &m_xScale, &m_yScale, &m_angle, &m_alpha}) *v = in.F32();
    m_blend = in.U32();
    m_maskIndex = in.S32();
    for (float* v : {&m_depth, &m_x, &m_y, &m_xStart, &m_yStart, &m_xPrevious, &m_yPrevious, &m_direction,
                     &m_speed, &m_friction, &m_gravityDirection, &m_gravity, &m_hspeed, &m_vspeed})
        *v = in.F32();
    for (int corner : {0, 2, 1, 3}) m_bbox[corner] = in.F32();
    if (in.S32() != 0)
        m_instanceFlags |= kInstancePersistent;
    else
        m_instanceFlags &= ~kInstancePersistent;
    for (int32_t& alarm : m_alarms) alarm = in.S32();
    if (in.S32() != 0 && in.Ok()) {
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
    m_instanceFlags |= kInstanceBBoxDirty;
    const int32_t count = in.S32();
    if (!in.Ok() || count < 0 || count > in.Left() / kMinVariableBytes) return false;
    for (int32_t k = 0; k < count && in.Ok(); ++k) {
        const int32_t id = in.S32();
        if (!in.Ok()) break;
        RValue value = RValue_Undefined();
        in.Value(&value);
        RValue* slot = VariableSlot(this, id);
        if (!slot) {
            RValue_Free(&value);
            in.Fail();
            break;
        }
        // The slot keeps its property flags; the value's reference moves into it.
        const uint32_t flags = slot->flags;
        RValue_Free(slot);
        slot->v64 = value.v64;
        slot->kind = value.kind;
        slot->flags = flags;
        if (slot->Kind() == kValueArray) GC_WriteBarrier(this, slot->arr);
    }
    return in.Ok();
}
