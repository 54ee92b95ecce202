#include "seq/sequence_manager.h"

namespace {

std::vector<CSequenceManager::RoomSequences>& Handed() {
    static std::vector<CSequenceManager::RoomSequences> handed;
    return handed;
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
