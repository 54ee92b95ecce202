// Posing: bones composed root to leaf, slots, timelines, animations and the animation state.
#include <algorithm>
#include <cmath>

#include "draw/skeleton_runtime.h"

namespace {

// Turns animation time into bone matrices and slot state. SkAnimationState moves its track entries
// forward in Update; its Apply then runs each entry's animation, whose timelines mix keyed values
// into the local fields of bones and into the colors and attachments of slots. None of that
// touches the world matrices, so SkSkeleton::UpdateWorldTransform has to run afterwards to compose
// them. Timelines mix over whatever the skeleton holds, so a value without a key stays until
// something resets it. Skeletons, slots and track entries refer to the loaded data rather than
// copying it, and that data must outlive them.
constexpr float kDegRad = static_cast<float>(M_PI / 180.0);
constexpr float kRadDeg = static_cast<float>(180.0 / M_PI);
// Shared by all skeletons; a change shows in a bone's matrix only at its next
// UpdateWorldTransform.
bool g_yDown = false;

// The change from `from` to `to` the short way round, in degrees. Most changes are already in
// range, and the floor is what posing spends its time on otherwise.
float ShortestTurn(float from, float to) {
    const float delta = to - from;
    if (delta >= -180 && delta < 180) return delta;
    // Brings the change into [-180, 180). From 350 to 10, delta is -340, the floor gives -1 and
    // the result is 20. A change of exactly 180 comes out as -180.
    return delta - 360 * std::floor((delta + 180) / 360);
}

float Mix(float current, float target, float alpha) {
    return current + (target - current) * alpha;
}

// The `N` values of a timeline at `time` from key `k`: towards the next key unless `k` is stepped
// or the last; rotations go the short way round.
// Inlined so the values stay in registers rather than passing through memory.
template <int N, bool kRotate>
[[gnu::always_inline]] inline void ValuesAt(const SkTimeline& t, size_t k, float time, float* v) {
    const float* at = &t.values[k * N];
    // The next key's values are read only when there is one, and the test on the times keeps the
    // division from a zero span. With keys at 1 and 3, time 1.5 gives f = 0.25.
    if (k + 1 < t.times.size() && !t.stepped[k] && t.times[k + 1] > t.times[k]) {
        const float f = (time - t.times[k]) / (t.times[k + 1] - t.times[k]);
        for (int i = 0; i < N; ++i) {
            // Between 170 and -170 the turn is 20, so halfway is 180; a plain difference would
            // swing back through 0.
            const float delta = kRotate ? ShortestTurn(at[i], at[N + i]) : at[N + i] - at[i];
            v[i] = at[i] + delta * f;
        }
    } else {
        for (int i = 0; i < N; ++i) v[i] = at[i];
    }
}

}  // namespace

SkBone::SkBone(const SkBoneData& data, SkSkeleton& skeleton, SkBone* parent)
    : data(data), skeleton(skeleton), parent(parent) {
    SetToSetupPose();
}

void SkBone::SetToSetupPose() {
    // Only the local fields are reset; the world matrix keeps its old values until the next
    // UpdateWorldTransform.
    x = data.x, y = data.y, rotation = data.rotation, scaleX = data.scaleX, scaleY = data.scaleY;
    shearX = data.shearX, shearY = data.shearY;
}

// Reads the parent's finished matrix, so the parent must have been updated first in the same pass.
// The result holds the bone's x axis in (a, c) and its y axis in (b, d).
void SkBone::UpdateWorldTransform() {
    // Keeps the local pose this matrix was built from, readable even after the local fields change
    // again.
    ax = x, ay = y, arotation = rotation, ascaleX = scaleX, ascaleY = scaleY, ashearX = shearX,
    ashearY = shearY;
    const float rx = (rotation + shearX) * kDegRad;
    const float cosX = std::cos(rx), sinX = std::sin(rx);
    float cosY = -sinX, sinY = cosX;  // the y axis is the x axis turned 90°, unless sheared apart
    if (shearY != shearX) {
        // With rotation 30, shearX 0 and shearY 10, the x axis points at 30 and the y axis at 130
        // instead of 120.
        const float ry = (rotation + 90 + shearY) * kDegRad;
        cosY = std::cos(ry), sinY = std::sin(ry);
    }
    const float la = cosX * scaleX, lb = cosY * scaleY;
    const float lc = sinX * scaleX, ld = sinY * scaleY;
    // The skeleton's scale and the y flip enter at a root. Other bones get them through the
    // parent's matrix, and multiplying them in again there would apply them twice.
    const float sx = skeleton.scaleX, sy = SkSkeleton::YDown() ? -skeleton.scaleY : skeleton.scaleY;
    if (!parent) {
        a = la * sx, b = lb * sx, c = lc * sy, d = ld * sy;
        worldX = x * sx + skeleton.x;
        worldY = y * sy + skeleton.y;
        return;
    }
    const SkBone& p = *parent;
    // The position goes through the parent's whole matrix in each mode, which is why it is set
    // before the OnlyTranslation return.
    worldX = p.a * x + p.b * y + p.worldX;
    worldY = p.c * x + p.d * y + p.worldY;
    if (data.transformMode == SkTransformMode::OnlyTranslation) {
        // Ignores the parents' rotation, scale and shear; the skeleton's flip still applies.
        a = la * sx, b = lb * sx, c = lc * sy, d = ld * sy;
        return;
    }
    // Parent matrix times local matrix, one column per axis; the parent's factors must stay on the
    // left or scale and rotation would combine in the wrong order.
    a = p.a * la + p.b * lc;
    b = p.a * lb + p.b * ld;
    c = p.c * la + p.d * lc;
    d = p.c * lb + p.d * ld;
}

float SkBone::WorldRotationX() const {
    // The angle of the x axis as drawn, so parents, skeleton scale and the y flip all count in it,
    // and it lies within -180 to 180 whatever the local rotation is.
    return std::atan2(c, a) * kRadDeg;
}
float SkBone::WorldRotationY() const {
    return std::atan2(d, b) * kRadDeg;
}
float SkBone::WorldScaleX() const {
    // A length, hence never negative: a mirrored bone shows its mirroring in the angles, not here.
    return std::sqrt(a * a + c * c);
}
float SkBone::WorldScaleY() const {
    return std::sqrt(b * b + d * d);
}

void SkBone::WorldToLocal(float wx, float wy, float* lx, float* ly) const {
    const float det = a * d - b * c;
    // A bone flattened by a zero scale has no inverse; inv = 0 then gives the local point (0, 0)
    // instead of infinities. With a = d = 2, b = c = 0 and worldX = 10, the world x 14 gives 4 * 2
    // / 4 = 2.
    const float inv = det != 0 ? 1 / det : 0;
    const float px = wx - worldX, py = wy - worldY;
    *lx = (px * d - py * b) * inv;
    *ly = (py * a - px * c) * inv;
}

void SkBone::LocalToWorld(float lx, float ly, float* wx, float* wy) const {
    *wx = lx * a + ly * b + worldX;
    *wy = lx * c + ly * d + worldY;
}

void SkSlot::SetToSetupPose() {
    color = data.color;
    dark = data.dark;
    // The lookup goes through the skeleton's current skin, so the same slot can get a different
    // attachment after a skin change.
    attachment =
        data.attachmentName.empty() ? nullptr : bone.skeleton.GetAttachment(data.index, data.attachmentName);
}

SkSkeleton::SkSkeleton(const SkSkeletonData& data) : data(data) {
    // Children hold pointers to their parents inside this vector. Without the reserve, growth
    // would move the bones and leave those pointers dangling.
    bones.reserve(data.bones.size());
    for (const SkBoneData& b : data.bones) {
        // The parent must already be in the vector, so the data has to list parents before their
        // children. UpdateWorldTransform leans on the same order.
        SkBone* parent = b.parent >= 0 ? &bones[static_cast<size_t>(b.parent)] : nullptr;
        bones.emplace_back(b, *this, parent);
    }
    // Reserved for the same reason as the bones: drawOrder points into this vector.
    slots.reserve(data.slots.size());
    for (const SkSlotData& s : data.slots) {
        slots.emplace_back(s, bones[static_cast<size_t>(s.bone)]);
        drawOrder.push_back(&slots.back());
    }
    // The bones took their set-up pose in their constructor. Slots wait until here because their
    // lookup goes through the skeleton; no skin is set yet, so it finds attachments in the default
    // skin.
    SetSlotsToSetupPose();
}

void SkSkeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void SkSkeleton::SetBonesToSetupPose() {
    for (SkBone& b : bones) b.SetToSetupPose();
}

void SkSkeleton::SetSlotsToSetupPose() {
    // Puts the draw order back to the data's slot order. Clearing first keeps slots from being
    // listed twice.
    drawOrder.clear();
    for (SkSlot& s : slots) {
        drawOrder.push_back(&s);
        s.SetToSetupPose();
    }
}

void SkSkeleton::UpdateWorldTransform() {
    // One forward pass is enough because parents come before children.
    for (SkBone& b : bones) b.UpdateWorldTransform();
}

bool SkSkeleton::SetSkin(const std::string& name) {
    SkSkin* found = data.FindSkin(name);
    // An unknown name leaves the current skin and the attachments as they are.
    if (!found) return false;
    SetSkin(found);
    return true;
}

void SkSkeleton::SetSkin(SkSkin* new_skin) {
    // Going from one skin to another leaves the slots alone: they show the old attachments until a
    // set-up reset or an attachment key looks them up again.
    if (!skin && new_skin) {
        // The first skin shows the set-up attachments it has.
        for (SkSlot& s : slots) {
            if (s.data.attachmentName.empty()) continue;
            // A slot whose set-up attachment the new skin lacks keeps what it shows.
            if (SkAttachment* att = new_skin->GetAttachment(s.data.index, s.data.attachmentName))
                s.attachment = att;
        }
    }
    skin = new_skin;
}

SkAttachment* SkSkeleton::GetAttachment(int32_t slot, const std::string& name) const {
    if (skin) {
        if (SkAttachment* att = skin->GetAttachment(slot, name)) return att;
    }
    return data.defaultSkin ? data.defaultSkin->GetAttachment(slot, name) : nullptr;
}

SkBone* SkSkeleton::FindBone(const std::string& name) {
    // Data indices work for the skeleton's own vectors because the constructor fills them in the
    // data's order.
    const int32_t i = data.FindBone(name);
    return i >= 0 ? &bones[static_cast<size_t>(i)] : nullptr;
}

SkSlot* SkSkeleton::FindSlot(const std::string& name) {
    const int32_t i = data.FindSlot(name);
    return i >= 0 ? &slots[static_cast<size_t>(i)] : nullptr;
}

void SkSkeleton::SetYDown(bool y_down) {
    g_yDown = y_down;
}
bool SkSkeleton::YDown() {
    return g_yDown;
}

int32_t SkTimeline::Stride() const {
    switch (type) {
        case SkTimelineType::Rotate:
            return 1;
        case SkTimelineType::Translate:
        case SkTimelineType::Scale:
        case SkTimelineType::Shear:
            return 2;
        case SkTimelineType::Color:
            return 4;
        case SkTimelineType::TwoColor:
            // Four values for the color, then red, green and blue of the dark color; Apply reads
            // them in that order.
            return 7;
        case SkTimelineType::Attachment:
        case SkTimelineType::Event:
            // These keys keep their content in `names` or `events`, not in `values`.
            return 0;
    }
    return 0;
}

void SkTimeline::Apply(SkSkeleton& skeleton, float time, float alpha) const {
    const int32_t key = KeyAt(time);
    // Before the first key the timeline has no say, and the skeleton keeps the value it had.
    if (key < 0) return;
    const size_t k = static_cast<size_t>(key);
    // Room for the largest stride, the 7 values of TwoColor.
    float v[7];
    switch (type) {
        case SkTimelineType::Event:
            return;
        case SkTimelineType::Attachment: {
            SkSlot& slot = skeleton.slots[static_cast<size_t>(target)];
            const std::string& name = names[k];
            // An attachment cannot be mixed, so alpha is ignored and the switch is immediate even
            // at the start of a cross-fade.
            slot.attachment = name.empty() ? nullptr : skeleton.GetAttachment(target, name);
            return;
        }
        case SkTimelineType::Color:
        case SkTimelineType::TwoColor: {
            SkSlot& slot = skeleton.slots[static_cast<size_t>(target)];
            if (type == SkTimelineType::Color) {
                ValuesAt<4, false>(*this, k, time, v);
            } else {
                ValuesAt<7, false>(*this, k, time, v);
                slot.dark = {Mix(slot.dark.r, v[4], alpha), Mix(slot.dark.g, v[5], alpha),
                             Mix(slot.dark.b, v[6], alpha), 1};
            }
            slot.color = {Mix(slot.color.r, v[0], alpha), Mix(slot.color.g, v[1], alpha),
                          Mix(slot.color.b, v[2], alpha), Mix(slot.color.a, v[3], alpha)};
            return;
        }
        default:
            break;
    }
    // Bone keys are relative to the set-up pose: added for rotate, translate and shear, multiplied
    // for scale.
    SkBone& bone = skeleton.bones[static_cast<size_t>(target)];
    // Targets from here on are bone indices; the slot timelines have all returned above.
    const SkBoneData& setup = bone.data;
    switch (type) {
        case SkTimelineType::Rotate:
            ValuesAt<1, true>(*this, k, time, v);
            // Set-up 30 with key 20 aims at 50; a bone at 10 with alpha 0.25 turns by 10 to 20.
            // The sum is not wrapped back into a range, which the sine and cosine do not mind.
            bone.rotation += ShortestTurn(bone.rotation, setup.rotation + v[0]) * alpha;
            break;
        case SkTimelineType::Translate:
            ValuesAt<2, false>(*this, k, time, v);
            bone.x = Mix(bone.x, setup.x + v[0], alpha);
            bone.y = Mix(bone.y, setup.y + v[1], alpha);
            break;
        case SkTimelineType::Scale:
            ValuesAt<2, false>(*this, k, time, v);
            // A key of 1 means the set-up scale, whatever that scale is.
            bone.scaleX = Mix(bone.scaleX, setup.scaleX * v[0], alpha);
            bone.scaleY = Mix(bone.scaleY, setup.scaleY * v[1], alpha);
            break;
        case SkTimelineType::Shear:
            ValuesAt<2, false>(*this, k, time, v);
            bone.shearX = Mix(bone.shearX, setup.shearX + v[0], alpha);
            bone.shearY = Mix(bone.shearY, setup.shearY + v[1], alpha);
            break;
        default:
            break;
    }
}

const SkTimeline* SkAnimation::FindTimeline(SkTimelineType type) const {
    for (const SkTimeline& t : timelines) {
        if (t.type == type) return &t;
    }
    return nullptr;
}

void SkAnimation::Apply(SkSkeleton& skeleton, float last_time, float time, bool loop,
                        std::vector<const SkEvent*>* events, float alpha) const {
    // The pose uses the wrapped or clamped `local`, while events compare the unwrapped `last_time`
    // and `time`, since wrapping would hide how many loops went by.
    const float d = duration;
    float local = time;
    if (loop && d > 0) {
        local = std::fmod(time, d);
        // fmod keeps the sign of the time: with a duration of 2, time 5 gives 1, and -0.5 becomes
        // 1.5.
        if (local < 0) local += d;
    } else {
        // The max keeps the upper bound from falling below 0, for which std::clamp is undefined.
        local = std::clamp(time, 0.0f, std::max(d, 0.0f));
    }
    for (const SkTimeline& t : timelines) {
        if (t.type != SkTimelineType::Event) {
            t.Apply(skeleton, local, alpha);
            continue;
        }
        // Only forward steps fire events; each loop passed fires its keys again.
        if (!events || time <= last_time) continue;
        if (!loop || d <= 0) {
            for (const SkEvent& e : t.events) {
                // Open at the start and closed at the end, so a key lying on the border of two
                // steps fires once.
                if (e.time > last_time && e.time <= time) events->push_back(&e);
            }
            continue;
        }
        // A fresh entry's last time is -1: it counts from loop 0, yet still lets a key at time 0
        // fire.
        const double first = std::floor(std::max(last_time, 0.0f) / d);
        const double last = std::floor(time / d);
        for (double k = first; k <= last; ++k) {
            for (const SkEvent& e : t.events) {
                // The key's time on the unwrapped clock. With duration 2 and a key at 0.5, a step
                // from 1 to 5 tries 0.5, 2.5 and 4.5 and fires the last two, in order of time.
                const double at = k * d + e.time;
                if (at > last_time && at <= time) events->push_back(&e);
            }
        }
    }
}

void SkAnimationStateData::SetMix(const SkAnimation* from, const SkAnimation* to, float duration) {
    for (Mix& m : mixes) {
        // One entry per ordered pair, as GetMix returns the first match; the way back from `to` to
        // `from` needs its own entry.
        if (m.from == from && m.to == to) {
            m.duration = duration;
            return;
        }
    }
    mixes.push_back({from, to, duration});
}

bool SkAnimationStateData::SetMix(const std::string& from, const std::string& to, float duration) {
    const SkAnimation* a = skeletonData.FindAnimation(from);
    const SkAnimation* b = skeletonData.FindAnimation(to);
    if (!a || !b) return false;
    SetMix(a, b, duration);
    return true;
}

float SkAnimationStateData::GetMix(const SkAnimation* from, const SkAnimation* to) const {
    for (const Mix& m : mixes) {
        if (m.from == from && m.to == to) return m.duration;
    }
    return defaultMix;
}

float SkTrackEntry::AnimationTime() const {
    // Wraps as SkAnimation::Apply does, so this is the time the pose is taken at, while trackTime
    // keeps growing over loops. Without an animation the result is 0.
    const float d = animation ? animation->duration : 0;
    if (loop && d > 0) {
        const float t = std::fmod(trackTime, d);
        return t < 0 ? t + d : t;
    }
    return std::clamp(trackTime, 0.0f, std::max(d, 0.0f));
}

SkAnimationState::~SkAnimationState() {
    // Lets the listener hear End and Dispose for entries still alive, so it must still be callable
    // at this point.
    ClearTracks();
}

void SkAnimationState::Notify(SkEventKind kind, SkTrackEntry* entry, const SkEvent* event) {
    if (listener) listener(this, kind, entry, event);
}

void SkAnimationState::DisposeEntry(std::unique_ptr<SkTrackEntry> entry) {
    if (!entry) return;
    // The entry being faded from ends before the one that replaced it. The recursion stops at
    // null.
    DisposeEntry(std::move(entry->mixingFrom));
    Notify(SkEventKind::End, entry.get());
    // The last moment the entry exists: it is freed when this method returns, so pointers to it
    // must be dropped now.
    Notify(SkEventKind::Dispose, entry.get());
}

SkTrackEntry* SkAnimationState::SetAnimation(int32_t track, const SkAnimation* animation, bool loop) {
    if (track < 0 || !animation) return nullptr;
    // Tracks skipped by the growth stay null, which the other methods pass over.
    if (static_cast<size_t>(track) >= tracks.size()) tracks.resize(static_cast<size_t>(track) + 1);
    auto entry = std::make_unique<SkTrackEntry>();
    entry->animation = animation;
    entry->trackIndex = track;
    entry->loop = loop;
    std::unique_ptr<SkTrackEntry>& slot = tracks[static_cast<size_t>(track)];
    if (slot) {
        Notify(SkEventKind::Interrupt, slot.get());
        entry->mixDuration = data.GetMix(slot->animation, animation);
        if (entry->mixDuration > 0) {
            // Only one level of cross-fade: what the old entry was fading from ends now.
            DisposeEntry(std::move(slot->mixingFrom));
            // The old entry lives on inside the new one and keeps playing until Update finds the
            // fade complete.
            entry->mixingFrom = std::move(slot);
        } else {
            DisposeEntry(std::move(slot));
        }
    }
    slot = std::move(entry);
    // The entry is already on its track, so a listener calling GetCurrent gets the new one.
    Notify(SkEventKind::Start, slot.get());
    // The track keeps ownership; the pointer is good until the entry's Dispose event.
    return slot.get();
}

SkTrackEntry* SkAnimationState::SetAnimation(int32_t track, const std::string& name, bool loop) {
    return SetAnimation(track, data.skeletonData.FindAnimation(name), loop);
}

void SkAnimationState::Update(float seconds) {
    for (auto& entry : tracks) {
        if (!entry) continue;
        const float before = entry->trackTime;
        entry->trackTime += seconds;
        const float d = entry->animation->duration;
        // An animation without length never completes, and the test also guards the divisions.
        if (seconds > 0 && d > 0) {
            // Each pass over the end of the animation completes it once more.
            const bool crossed = entry->loop ? std::floor(entry->trackTime / d) > std::floor(before / d)
                                             : before < d && entry->trackTime >= d;
            // With duration 2, a looping step from 1.9 to 2.1 takes the floor from 0 to 1 and
            // notifies. Without looping only the step that reaches the end does.
            if (crossed) Notify(SkEventKind::Complete, entry.get());
        }
        if (entry->mixingFrom) {
            // The outgoing animation keeps moving during the fade, but sends no Complete events.
            entry->mixingFrom->trackTime += seconds;
            entry->mixTime += seconds;
            if (entry->mixTime >= entry->mixDuration) DisposeEntry(std::move(entry->mixingFrom));
        }
    }
}

void SkAnimationState::Apply(SkSkeleton& skeleton) {
    // By index: the listener may set animations, which can grow the track list.
    for (size_t i = 0; i < tracks.size(); ++i) {
        SkTrackEntry* entry = tracks[i].get();
        if (!entry) continue;
        float alpha = 1;
        if (SkTrackEntry* from = entry->mixingFrom.get()) {
            // The outgoing pose goes on at full strength and without events; the incoming one is
            // then mixed over it. At 0.1 of a 0.4 fade, alpha is 0.25. The order matters, since
            // applying the outgoing pose second would cover the incoming one.
            from->animation->Apply(skeleton, from->animationLast, from->trackTime, from->loop, nullptr, 1);
            from->animationLast = from->trackTime;
            alpha = entry->mixDuration > 0 ? std::clamp(entry->mixTime / entry->mixDuration, 0.0f, 1.0f) : 1;
        }
        m_events.clear();
        entry->animation->Apply(skeleton, entry->animationLast, entry->trackTime, entry->loop, &m_events,
                                alpha);
        // Moved on before the listener runs, so an Apply called from there does not collect the
        // same events again.
        entry->animationLast = entry->trackTime;
        // A copy, because a nested Apply would clear m_events in the middle of the loop below.
        const std::vector<const SkEvent*> events = m_events;
        for (const SkEvent* e : events) {
            Notify(SkEventKind::Event, entry, e);
            // The listener may have replaced or cleared this track, after which `entry` may be
            // freed; its remaining events are dropped. The index is checked before the track is
            // read.
            if (i >= tracks.size() || tracks[i].get() != entry) break;
        }
    }
}

void SkAnimationState::ClearTrack(int32_t track) {
    if (track < 0 || static_cast<size_t>(track) >= tracks.size()) return;
    // The move empties the track before the listener is told, so GetCurrent already returns null
    // during End. The track list keeps its length.
    DisposeEntry(std::move(tracks[static_cast<size_t>(track)]));
}

void SkAnimationState::ClearTracks() {
    for (size_t i = 0; i < tracks.size(); ++i) ClearTrack(static_cast<int32_t>(i));
}

SkTrackEntry* SkAnimationState::GetCurrent(int32_t track) const {
    if (track < 0 || static_cast<size_t>(track) >= tracks.size()) return nullptr;
    return tracks[static_cast<size_t>(track)].get();
}
