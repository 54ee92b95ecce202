#include "seq/sequence_manager.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

std::vector<CSequenceManager::RoomSequences>& Handed() {
    static std::vector<CSequenceManager::RoomSequences> handed;
    return handed;
}

struct SequenceState {
    std::vector<CSequenceInstance*> instances;
    std::vector<CSequence*> sequences;
    std::vector<CSequenceManager::PerformedEvent> events;
    int32_t capacity = 1024;
};

SequenceState& State() {
    static SequenceState state;
    return state;
}

}  // namespace

void CSequenceManager::AddRoomSequences(CRoom* room, const std::vector<int32_t>& sequences) {
    Handed().push_back({room, sequences});
}

const std::vector<CSequenceManager::RoomSequences>& CSequenceManager::HandedRoomSequences() {
    return Handed();
}

void CSequenceManager::ClearRoomSequences() {
    Handed().clear();
}

CSequenceInstance* CSequenceManager::CreateInstance() {
    SequenceState& s = State();
    std::size_t slot = 0;
    while (slot < s.instances.size() && s.instances[slot]) ++slot;
    if (static_cast<int64_t>(slot) >= s.capacity) return nullptr;
    if (slot == s.instances.size()) s.instances.push_back(nullptr);
    auto* instance = new CSequenceInstance;
    instance->m_id = static_cast<int32_t>(slot);
    s.instances[slot] = instance;
    return instance;
}

CSequenceInstance* CSequenceManager::GetInstance(int32_t id) {
    SequenceState& s = State();
    if (id < 0 || static_cast<std::size_t>(id) >= s.instances.size()) return nullptr;
    return s.instances[static_cast<std::size_t>(id)];
}

void CSequenceManager::DestroyInstance(CSequenceInstance* instance) {
    if (!instance || GetInstance(instance->m_id) != instance) return;
    State().instances[static_cast<std::size_t>(instance->m_id)] = nullptr;
    delete instance;
}

int32_t CSequenceManager::LiveInstanceCount() {
    int32_t n = 0;
    for (const CSequenceInstance* instance : State().instances) n += instance != nullptr;
    return n;
}

void CSequenceManager::SetInstanceCapacity(int32_t capacity) {
    State().capacity = capacity;
}

CSequence* CSequenceManager::GetSequence(int32_t index) {
    SequenceState& s = State();
    if (index < 0 || static_cast<std::size_t>(index) >= s.sequences.size()) return nullptr;
    return s.sequences[static_cast<std::size_t>(index)];
}

void CSequenceManager::AddSequenceForTest(int32_t index) {
    SequenceState& s = State();
    if (index < 0) return;
    if (static_cast<std::size_t>(index) >= s.sequences.size())
        s.sequences.resize(static_cast<std::size_t>(index) + 1);
    if (!s.sequences[static_cast<std::size_t>(index)]) {
        s.sequences[static_cast<std::size_t>(index)] = new CSequence;
        s.sequences[static_cast<std::size_t>(index)]->m_index = index;
    }
}

void CSequenceManager::PerformInstanceEvent(CSequenceInstance* instance, int32_t event_type, int32_t) {
    if (instance) State().events.push_back({instance->m_id, event_type});
}

const std::vector<CSequenceManager::PerformedEvent>& CSequenceManager::PerformedEvents() {
    return State().events;
}

void CSequenceManager::ResetForTest() {
    SequenceState& s = State();
    for (CSequenceInstance* instance : s.instances) delete instance;
    for (CSequence* sequence : s.sequences) delete sequence;
    s = SequenceState{};
}

void CSequence::ApplyPlaybackMode(float* head, float* speed_factor) const {
    const float length = m_length;
    if (!(length > 0) || !std::isfinite(*head)) {
        *head = 0;
        return;
    }
    switch (m_playbackMode) {
        case kPingPong:
            if (*head > length) {
                *head = std::max(0.0f, 2 * length - *head);
                *speed_factor = -*speed_factor;
            } else if (*head < 0) {
                *head = std::min(length, -*head);
                *speed_factor = -*speed_factor;
            }
            break;
        case kOnce:
            *head = std::clamp(*head, 0.0f, length);
            break;
        default:
            *head = std::fmod(*head, length);
            if (*head < 0) *head += length;
            break;
    }
}

const SpriteFramesKey* CSequence::FindSpriteFramesKey(float position) const {
    const std::vector<SpriteFramesKey>& keys = m_spriteFrames;
    if (keys.empty()) return nullptr;
    // The last key starting at or before the position.
    size_t lo = 0, hi = keys.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (keys[mid].time <= position)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0) return nullptr;
    const size_t at = lo - 1;
    const SpriteFramesKey& key = keys[at];
    const float end =
        key.stretch ? (at + 1 < keys.size() ? keys[at + 1].time : 3.4028235e38f) : key.time + key.length;
    if (position < end) return &key;
    // The sequence's end belongs to the last key when that key ends exactly there.
    if (at + 1 == keys.size() && position == m_length && end == m_length) return &key;
    return nullptr;
}

void CSequence::CollectMessageEvents(int32_t element_id, float rate, float playback_speed, float speed_factor,
                                     float old_position, float new_position) {
    m_collected.push_back({element_id, rate, playback_speed, speed_factor, old_position, new_position});
}

bool Sequence_Prepare() {
    return true;
}
