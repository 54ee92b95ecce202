/*
 * Keeps an in-memory table of timelines whose moments run code or a script. Timelines enter either
 * as ones the table creates and owns or as borrowed pointers, and lookups treat both alike.
 * Deletion leaves an empty slot, so the ids of the others stay valid. Edits to a timeline go
 * through its moment list, which has to stay in ascending time.
 */
#include "seq/timeline_seam.h"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace {

// For an added timeline both members refer to the same object; for a borrowed one the owner stays
// null. Lookups read only the plain pointer.
struct Slot {
    CTimeLine* timeline = nullptr;
    std::unique_ptr<CTimeLine> owned;  // the timelines scripts add
};

std::vector<Slot>& Table() {
    static std::vector<Slot> table;
    return table;
}

}  // namespace

int32_t CTimeLine::GetTime(int32_t index) const {
    if (index < 0 || index >= GetCount()) return 0;
    return m_moments[static_cast<size_t>(index)].time;
}

int32_t CTimeLine::FindMoment(int32_t step) const {
    for (size_t i = 0; i < m_moments.size(); ++i)
        if (m_moments[i].time == step) return static_cast<int32_t>(i);
    return -1;
}

// Removes one moment at most, the first when several share the step.
void CTimeLine::DeleteMomentAt(int32_t step) {
    const int32_t at = FindMoment(step);
    if (at >= 0) m_moments.erase(m_moments.begin() + at);
}

// A moment at an occupied step goes behind those already there: 20 into 10, 20, 20, 30 lands at
// index 3.
void CTimeLine::InsertMomentScript(int32_t step, int32_t script) {
    const auto at = std::find_if(m_moments.begin(), m_moments.end(),
                                 [step](const CTimeLineMoment& m) { return m.time > step; });
    CTimeLineMoment moment;
    moment.time = step;
    moment.script = script;
    m_moments.insert(at, moment);
}

void CTimeLine::SetMomentScript(int32_t step, int32_t script) {
    const int32_t at = FindMoment(step);
    if (at < 0) return;
    CTimeLineMoment& moment = m_moments[static_cast<size_t>(at)];
    // Dropping the code leaves the script as the moment's only action; the code object itself is
    // not freed here.
    moment.code = nullptr;
    moment.script = script;
}

CTimeLine* TimeLine_Get(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= Table().size()) return nullptr;
    return Table()[static_cast<size_t>(index)].timeline;
}

bool TimeLine_Exists(int32_t index) {
    return TimeLine_Get(index) != nullptr;
}

// The returned pointer belongs to the timeline's name string and dies with the timeline.
const char* TimeLine_NameOf(int32_t index) {
    const CTimeLine* timeline = TimeLine_Get(index);
    return timeline ? timeline->m_name.c_str() : "<undefined>";
}

int32_t TimeLine_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < Table().size(); ++i)
        if (Table()[i].timeline && Table()[i].timeline->m_name == name) return static_cast<int32_t>(i);
    return -1;
}

int32_t TimeLine_Add() {
    const int32_t index = static_cast<int32_t>(Table().size());
    Slot slot;
    slot.owned = std::make_unique<CTimeLine>();
    slot.owned->m_name = "__newtimeline" + std::to_string(index);
    slot.timeline = slot.owned.get();
    // The slot must be moved because its owning pointer cannot be copied; the timeline keeps its
    // address when the table grows.
    Table().push_back(std::move(slot));
    return index;
}

bool TimeLine_Delete(int32_t index) {
    if (!TimeLine_Exists(index)) return false;
    Slot& slot = Table()[static_cast<size_t>(index)];
    slot.timeline = nullptr;
    // Frees an added timeline; for a borrowed one this does nothing and the caller keeps it.
    slot.owned.reset();
    return true;
}

int32_t TimeLine_Count() {
    return static_cast<int32_t>(Table().size());
}

int32_t TimeLine_AddForTest(CTimeLine* timeline) {
    Slot slot;
    slot.timeline = timeline;
    Table().push_back(std::move(slot));
    return static_cast<int32_t>(Table().size() - 1);
}

// Added timelines are freed, borrowed ones are merely forgotten, and ids start from 0 again.
void TimeLine_ClearForTest() {
    Table().clear();
}

bool TimeLine_Prepare() {
    return true;
}
