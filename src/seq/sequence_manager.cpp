#include "seq/sequence_manager.h"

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
