/*
 * Keeps a sorted array of keyframes and works out which of them a play head touched in one step.
 * OpenSlot makes room at the sorted position and PlaceKeyframe fills it. FindKeyframes turns a
 * playback step into one or two windows, and FindKeyframesInRange searches each window in m_spans,
 * a packed copy of frames and lengths. That copy is tied to one epoch counter shared by every
 * store: moving a keyframe raises the counter, and the next search that reaches the copy rebuilds
 * it.
 */
#include "seq/keyframe_store.h"

#include <algorithm>
#include <cmath>

#include "core/memory_manager.h"
#include "core/path_text.h"
#include "seq/anim_curve.h"
#include "seq/track_script.h"

namespace {

HbObjectBase* g_keyframePrototype = nullptr;
// Stores up to this size are searched by walking them.
constexpr int32_t kWalkedStoreSize = 8;
// Raised by every change of a keyframe's frame or length; stores compare it with their copy's.
uint64_t g_keyframeSpanEpoch = 1;

}  // namespace

CKeyframeBase::CKeyframeBase() {
    m_kind = kObjectKeyframe;
    int count = 0;
    const NativeProperty* properties = KeyframeScript_Properties(&count);
    HbObjectBase::SetupNativeClass(this, &g_keyframePrototype, "SequenceKeyframe",
                                   "SequenceKeyframePrototype", properties, count);
}

void CKeyframeBase::SetFrame(float frame) {
    m_frame = frame;
    ++g_keyframeSpanEpoch;
}

void CKeyframeBase::SetLength(float length) {
    m_length = length;
    ++g_keyframeSpanEpoch;
}

// An index outside the curve list counts as no curve and leaves the stamp alone. The maximum keeps
// an older curve from lowering a stamp that another curve has already raised.
void Keyframe_RaiseFromCurve(int32_t index, int32_t since, int32_t* stamp) {
    if (index < 0 || index >= AnimCurve_SlotCount()) return;
    CAnimCurve* curve = AnimCurve_GetByIndex(index);
    if (curve && curve->IsChangedSince(since)) *stamp = std::max(*stamp, curve->m_changeStamp);
}

CKeyFrameStoreBase::CKeyFrameStoreBase() {
    m_kind = kObjectKeyframeStore;
    KeyframeStore_InitScriptObject(this);
}

CKeyFrameStoreBase::~CKeyFrameStoreBase() {
    MemoryManager::Free(m_keyframes);
    MemoryManager::Free(m_spans);
    m_keyframes = nullptr;
    m_spans = nullptr;
    m_count = 0;
}

// Const because searches call it; only the mutable copy changes. A null entry becomes a
// zero-length span at frame 0, so the indices of both arrays stay aligned.
void CKeyFrameStoreBase::RefreshSpans() const {
    for (int32_t i = 0; i < m_count; ++i) {
        const CKeyframeBase* keyframe = m_keyframes[i];
        m_spans[i] = keyframe ? Span{keyframe->Frame(), keyframe->Length()} : Span{0, 0};
    }
    m_spansEpoch = g_keyframeSpanEpoch;
}

void CKeyFrameStoreBase::GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) {
    IKeyframeStore::GCMarkChildren(mark_bits, bit_count);
    for (int32_t i = 0; i < m_count; ++i) GC_MarkObject(m_keyframes[i], false);
}

void CKeyFrameStoreBase::UpdateCache() {
    // Taken before the loop, so every keyframe is compared with the old stamp while m_changeStamp
    // rises. From 5, keyframes stamped 9 and 7 leave it at 9.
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
    // All refusals come before the first change, so a -1 leaves the array, count and capacity as
    // they were.
    if (m_count >= kMaxKeyframes) return -1;
    for (int32_t i = 0; i < m_count; ++i)
        if (m_keyframes[i] && m_keyframes[i]->Frame() == frame) return -1;
    // Both arrays grow together because RefreshSpans writes m_count entries into m_spans without
    // checking its size.
    if (m_count >= m_capacity) {
        const int64_t capacity = m_capacity == 0 ? 1 : int64_t{m_capacity} * 2;
        MemoryManager::SetLength(&m_keyframes, static_cast<size_t>(capacity) * sizeof(CKeyframeBase*),
                                 __FILE__, __LINE__);
        MemoryManager::SetLength(&m_spans, static_cast<size_t>(capacity) * sizeof(Span), __FILE__, __LINE__);
        m_capacity = static_cast<int32_t>(capacity);
    }
    // Defaults to the end. With frames 0, 10 and 20, a new frame 15 stops at index 2 and the
    // keyframe at 20 moves to index 3.
    int32_t slot = m_count;
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_keyframes[i] && m_keyframes[i]->Frame() > frame) {
            slot = i;
            break;
        }
    }
    // Runs from the top down so that no pointer is overwritten before it has been copied. The
    // opened slot keeps its old content until PlaceKeyframe runs.
    for (int32_t i = m_count; i > slot; --i) m_keyframes[i] = m_keyframes[i - 1];
    ++m_count;
    return slot;
}

void CKeyFrameStoreBase::ReplaceKeyframes(CKeyframeBase* const* keyframes, int32_t count) {
    if (count < 0 || count > kMaxKeyframes) return;
    if (m_capacity < count) {
        const int32_t capacity = static_cast<int32_t>(NextPowerOfTwo(static_cast<uint32_t>(count)));
        MemoryManager::SetLength(&m_keyframes, static_cast<size_t>(capacity) * sizeof(CKeyframeBase*),
                                 __FILE__, __LINE__);
        MemoryManager::SetLength(&m_spans, static_cast<size_t>(capacity) * sizeof(Span), __FILE__, __LINE__);
        m_capacity = capacity;
    }
    for (int32_t i = 0; i < count; ++i) {
        m_keyframes[i] = keyframes[i];
        GC_WriteBarrier(this, keyframes[i]);
    }
    m_count = count;
    // Replacing pointers does not raise the shared epoch, so without this a search could go on
    // using the spans of the previous keyframes.
    InvalidateSpans();
}

// Needs a slot just returned by OpenSlot and a keyframe that is not null. It leaves the spans
// alone, as AddKeyframe's SetFrame has already raised the epoch.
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
    // Moving forward, the window holds its lower bound but not its upper one, so a keyframe
    // exactly at the head waits for the next step. Moving back, or with direction 0, the sides
    // swap. `inclusive` also closes the far side at the timeline's edge, where no later step would
    // pick it up.
    if (direction > 0) {
        closed_lower = true;
        closed_upper = inclusive && hi == end;
    } else {
        closed_upper = true;
        closed_lower = inclusive && lo == 0;
    }
    if (m_spansEpoch != g_keyframeSpanEpoch) RefreshSpans();
    const Span* spans = m_spans;
    const auto frame = [spans](int32_t i) { return spans[i].frame; };
    const auto past_upper = [&](int32_t i) { return closed_upper ? frame(i) > hi : frame(i) >= hi; };
    if (past_upper(0)) return false;

    // j: the last keyframe starting at or before the lower bound, unless its span ends before it;
    // u: the last keyframe starting inside the upper bound. Short stores are walked, longer ones
    // bisected: on a sorted list both give the same answer.
    int32_t j = 0, u = 0;
    if (n <= kWalkedStoreSize) {
        // Frames are distinct, so past the first one beyond the upper bound none reaches back.
        for (int32_t i = 1; i < n; ++i) {
            if (frame(i) <= lo) j = i;
            if (past_upper(i)) break;
            u = i;
        }
    } else {
        // low stays 0 or an index that passes the test, and high stays n or one that fails it. The
        // loop ends when they are neighbours, so index n is never read.
        int32_t low = 0, high = n, mid = n / 2;
        while (mid != low) {
            if (frame(mid) > lo)
                high = mid;
            else
                low = mid;
            mid = (low + high) / 2;
        }
        j = low;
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
    // For frames 0, 10, 20 of length 5, a forward window 12 to 20 gives j = u = 1, as the span at
    // 10 lasts until 15. From 16 to 20, j moves on to 2, passes u, and nothing is found.
    const float span_end = spans[j].frame + spans[j].length;
    if (span_end < lo || (span_end == lo && !closed_lower)) ++j;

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
                // The head wrapped: with length 60, a step from 58 to 3 searches 58 to 60, then 0
                // to 3. The first window is skipped when an inclusive step already ended at the
                // length, or its keyframes would be reported twice.
                return two(!(inclusive && p == length), p, length, d, inclusive, length, 0, h);
            }
            if (h <= p && !wrapped)
                return FindKeyframesInRange(first[0], last[0], inclusive, p, h, d, length);
            return two(!(inclusive && p == 0), p, 0, d, inclusive, length, length, h);
        case 2: {
            // Just under one full step, so rounding does not pass for a bounce. An inverseStep of
            // 0 or less switches this test off.
            const float t = inverseStep > 0 ? 0.99f * (1 / inverseStep) : 0;
            if (d > 0) {
                if (!(p > h || wrapped || h - p < t))
                    return FindKeyframesInRange(first[0], last[0], false, p, h, d, -1);
                // The head turned at 0. With a step of 1, going from 0.3 to 0.7 covers 0.4, less
                // than 0.99, so it is searched as 0.3 down to 0, then 0 up to 0.7. The first
                // window takes -d because the head was still moving the other way.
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
