#include "seq/keyframe_store.h"

#include <algorithm>
#include <cmath>

#include "core/memory_manager.h"
#include "core/plain_object.h"
#include "core/script_objects.h"
#include "seq/anim_curve.h"

namespace {

HbObjectBase* g_keyframePrototype = nullptr;

}  // namespace

CKeyframeBase::CKeyframeBase() {
    m_kind = kObjectKeyframe;
    HbObjectBase::SetupNativeClass(this, &g_keyframePrototype, "SequenceKeyframe",
                                   "SequenceKeyframePrototype", nullptr, 0);
}

void Keyframe_RaiseFromCurve(int32_t index, int32_t since, int32_t* stamp) {
    if (index < 0 || index >= AnimCurve_SlotCount()) return;
    CAnimCurve* curve = AnimCurve_GetByIndex(index);
    if (curve && curve->IsChangedSince(since)) *stamp = std::max(*stamp, curve->m_changeStamp);
}

CKeyFrameStoreBase::CKeyFrameStoreBase() {
    m_kind = kObjectKeyframeStore;
    Object_InitPlain(this);
    Struct_SetClassName(this, "SequenceKeyframeStore");
}

CKeyFrameStoreBase::~CKeyFrameStoreBase() {
    MemoryManager::Free(m_keyframes);
    m_keyframes = nullptr;
    m_count = 0;
}

void CKeyFrameStoreBase::GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) {
    IKeyframeStore::GCMarkChildren(mark_bits, bit_count);
    for (int32_t i = 0; i < m_count; ++i) GC_MarkObject(m_keyframes[i], false);
}

void CKeyFrameStoreBase::UpdateCache() {
    const int32_t since = m_changeStamp;
    for (int32_t i = 0; i < m_count; ++i) {
        CKeyframeBase* keyframe = m_keyframes[i];
        if (keyframe && keyframe->IsChangedSince(since))
            m_changeStamp = std::max(m_changeStamp, keyframe->m_changeStamp);
    }
}

int32_t CKeyFrameStoreBase::OpenSlot(float frame, float length) {
    // A NaN would break the order every bisection relies on.
    if (!std::isfinite(frame) || !std::isfinite(length)) return -1;
    if (m_count >= kMaxKeyframes) return -1;
    for (int32_t i = 0; i < m_count; ++i)
        if (m_keyframes[i] && m_keyframes[i]->m_frame == frame) return -1;
    if (m_count >= m_capacity) {
        const int64_t capacity = m_capacity == 0 ? 1 : int64_t{m_capacity} * 2;
        MemoryManager::SetLength(&m_keyframes, static_cast<size_t>(capacity) * sizeof(CKeyframeBase*),
                                 __FILE__, __LINE__);
        m_capacity = static_cast<int32_t>(capacity);
    }
    int32_t slot = m_count;
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_keyframes[i] && m_keyframes[i]->m_frame > frame) {
            slot = i;
            break;
        }
    }
    for (int32_t i = m_count; i > slot; --i) m_keyframes[i] = m_keyframes[i - 1];
    ++m_count;
    return slot;
}

void CKeyFrameStoreBase::PlaceKeyframe(int32_t slot, CKeyframeBase* keyframe) {
    m_keyframes[slot] = keyframe;
    GC_WriteBarrier(this, keyframe);
    keyframe->MarkChanged();
    MarkChanged();
}

bool CKeyFrameStoreBase::FindKeyframesInRange(int32_t& first, int32_t& last, bool inclusive, float from,
                                              float to, float direction, float end) const {
    const int32_t n = m_count;
    if (n <= 0) return false;
    const float lo = std::min(from, to);
    const float hi = std::max(from, to);
    bool closed_lower, closed_upper;
    if (direction > 0) {
        closed_lower = true;
        closed_upper = inclusive && hi == end;
    } else {
        closed_upper = true;
        closed_lower = inclusive && lo == 0;
    }
    const auto frame = [this](int32_t i) { return m_keyframes[i]->m_frame; };
    const auto past_upper = [&](int32_t i) { return closed_upper ? frame(i) > hi : frame(i) >= hi; };
    if (past_upper(0)) return false;

    // The last keyframe starting at or before the lower bound, unless its span ends before it.
    int32_t low = 0, high = n, mid = n / 2;
    while (mid != low) {
        if (frame(mid) > lo)
            high = mid;
        else
            low = mid;
        mid = (low + high) / 2;
    }
    int32_t j = low;
    const float span_end = m_keyframes[j]->m_frame + m_keyframes[j]->m_length;
    if (span_end < lo || (span_end == lo && !closed_lower)) ++j;

    // The last keyframe starting inside the upper bound.
    int32_t u = 0;
    if (n > 1) {
        low = 0, high = n, mid = n / 2;
        while (mid != low) {
            if (past_upper(mid))
                high = mid;
            else
                low = mid;
            mid = (low + high) / 2;
        }
        u = low;
    }
    if (u < j) return false;
    if (from > to) {
        first = u;
        last = j;
    } else {
        first = j;
        last = u;
    }
    return true;
}

bool CKeyFrameStoreBase::FindKeyframes(int32_t playbackMode, int32_t first[2], int32_t last[2],
                                       bool inclusive, bool wrapped, float inverseStep, float length,
                                       float previousHead, float head, float direction) {
    first[0] = first[1] = last[0] = last[1] = -1;
    const float p = previousHead, h = head, d = direction;
    // Two windows: the second found something, or the first did.
    const auto two = [&](bool search_first, float from0, float to0, float d0, bool inclusive0, float end0,
                         float from1, float to1) {
        bool found = false;
        if (search_first) found = FindKeyframesInRange(first[0], last[0], inclusive0, from0, to0, d0, end0);
        return FindKeyframesInRange(first[1], last[1], inclusive, from1, to1, d, length) || found;
    };
    switch (playbackMode) {
        case 0:
            return FindKeyframesInRange(first[0], last[0], inclusive, p, h, d, length);
        case 1:
            if (d > 0) {
                if (p <= h && !wrapped)
                    return FindKeyframesInRange(first[0], last[0], inclusive, p, h, d, length);
                return two(!(inclusive && p == length), p, length, d, inclusive, length, 0, h);
            }
            if (h <= p && !wrapped)
                return FindKeyframesInRange(first[0], last[0], inclusive, p, h, d, length);
            return two(!(inclusive && p == 0), p, 0, d, inclusive, length, length, h);
        case 2: {
            const float t = inverseStep > 0 ? 0.99f * (1 / inverseStep) : 0;
            if (d > 0) {
                if (!(p > h || wrapped || h - p < t))
                    return FindKeyframesInRange(first[0], last[0], false, p, h, d, -1);
                return two(!(inclusive && p <= 0), p, 0, -d, false, -1, 0, h);
            }
            if (!(h > p || wrapped || p - h < t))
                return FindKeyframesInRange(first[0], last[0], false, p, h, d, -1);
            return two(!(inclusive && p >= length), p, length, -d, false, -1, length, h);
        }
        default:
            return false;
    }
}
