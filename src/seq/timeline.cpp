/*
 * Keeps a table of timelines with their moments and fills it from a game-data chunk. A timeline
 * holds two parallel vectors, steps and event words, which must change together at the same index.
 * Loading reads a record, places the timeline in the table and then hands it the loaded events,
 * which the timeline frees when it is cleared or deleted. Deletion empties a slot without shifting
 * the others, so code that walks the table has to expect null timelines. Preparing visits the live
 * slots and records each in the shared current-event state.
 */
#include "seq/timeline.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/game_data_reader.h"
#include "core/runtime_error.h"
#include "seq/hooks.h"

// Script 5 is stored as 11, an odd word that is a number and not a pointer; only a non-zero even
// word is an event to free.
void CTimeLine::ReleaseWord(uintptr_t word) {
    if (word != 0 && !IsScriptWord(word)) Seq_FreeTimelineEvent(reinterpret_cast<CEvent*>(word));
}

void CTimeLine::Clear() {
    for (size_t i = m_events.size(); i-- > 0;)
        if (IsScriptWord(m_events[i])) m_events[i] = 0;
    for (uintptr_t word : m_events) ReleaseWord(word);
    m_events.clear();
    m_steps.clear();
}

// Clearing first frees the events held so far. A step without a matching event keeps the word 0,
// so both vectors end at the length of the steps.
void CTimeLine::LoadMoments(const std::vector<int32_t>& steps, const std::vector<CEvent*>& events) {
    Clear();
    m_steps = steps;
    m_events.assign(steps.size(), 0);
    for (size_t i = 0; i < steps.size() && i < events.size(); ++i)
        m_events[i] = reinterpret_cast<uintptr_t>(events[i]);
}

uintptr_t CTimeLine::GetEvent(int32_t index) const {
    if (index < 0 || index >= GetCount()) return 0;
    return m_events[static_cast<size_t>(index)];
}

int32_t CTimeLine::GetTime(int32_t index) const {
    if (index < 0 || index >= GetCount()) return 0;
    return m_steps[static_cast<size_t>(index)];
}

int32_t CTimeLine::FindMoment(int32_t step) const {
    for (size_t i = 0; i < m_steps.size(); ++i)
        if (m_steps[i] == step) return static_cast<int32_t>(i);
    return -1;
}

// With steps 10 and 20, position 10.5 gives 1 and position 25 gives 2, the count.
int32_t CTimeLine::FindMomentAtOrAfter(double position) const {
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i)
        if (static_cast<double>(m_steps[static_cast<size_t>(i)]) >= position) return i;
    return count;
}

int32_t CTimeLine::FindMomentAtOrBefore(double position) const {
    for (int32_t i = GetCount() - 1; i >= 0; --i)
        if (static_cast<double>(m_steps[static_cast<size_t>(i)]) <= position) return i;
    return -1;
}

// The new moment goes behind the last step not above it, which keeps the order ascending: 25 into
// 10, 20, 30 lands at index 2.
void CTimeLine::AddMomentScript(int32_t step, int32_t script) {
    if (FindMoment(step) >= 0) return;
    size_t at = 0;
    for (size_t i = 0; i < m_steps.size(); ++i)
        if (m_steps[i] <= step) at = i + 1;
    m_steps.insert(m_steps.begin() + static_cast<std::ptrdiff_t>(at), step);
    m_events.insert(m_events.begin() + static_cast<std::ptrdiff_t>(at), ScriptWord(script));
}

void CTimeLine::SetMomentScript(int32_t step, int32_t script) {
    const int32_t at = FindMoment(step);
    if (at < 0) return;
    uintptr_t& word = m_events[static_cast<size_t>(at)];
    // The old event is released before its word is overwritten, since the word is the timeline's
    // only hold on it.
    ReleaseWord(word);
    word = ScriptWord(script);
}

void CTimeLine::DeleteMoment(int32_t step) {
    const int32_t at = FindMoment(step);
    if (at < 0) return;
    ReleaseWord(m_events[static_cast<size_t>(at)]);
    m_events.erase(m_events.begin() + at);
    m_steps.erase(m_steps.begin() + at);
}

// After the loop the subtype holds the last step; a timeline without moments leaves the subtype as
// it was.
bool CTimeLine::Prepare() {
    CurrentEventState& current = CurrentEvent();
    current.type = kEventTypeTimeLine;
    for (int32_t step : m_steps) current.subtype = step;
    return true;
}

// Table -----------------------------------------------------------------------------------------

namespace {

// A plain copyable record that frees nothing itself, so the table may move slots as it grows;
// FreeSlot does the freeing.
struct Slot {
    CTimeLine* timeline = nullptr;
    const char* name = nullptr;
    bool ownsName = false;
};

std::vector<Slot>& Table() {
    static std::vector<Slot> table;
    return table;
}

// Deleting the timeline also releases its events through its destructor. The reset to an empty
// slot makes a second call harmless.
void FreeSlot(Slot& slot) {
    delete slot.timeline;
    if (slot.ownsName) delete[] slot.name;
    slot = Slot{};
}

char* OwnedCopy(const std::string& text) {
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

void TimeLine_Free() {
    for (Slot& slot : Table()) FreeSlot(slot);
    Table().clear();
}

void TimeLine_Init() {
    TimeLine_Free();
}

int32_t TimeLine_Count() {
    return static_cast<int32_t>(Table().size());
}

// Deleted slots still count in TimeLine_Count: three slots with one deleted give 3 there and 2
// here.
int32_t TimeLine_CountLive() {
    int32_t live = 0;
    for (const Slot& slot : Table()) live += slot.timeline != nullptr;
    return live;
}

CTimeLine* TimeLine_Get(int32_t index) {
    if (index < 0 || index >= TimeLine_Count()) return nullptr;
    return Table()[static_cast<size_t>(index)].timeline;
}

bool TimeLine_Exists(int32_t index) {
    return TimeLine_Get(index) != nullptr;
}

const char* TimeLine_NameOf(int32_t index) {
    if (!TimeLine_Exists(index)) return "<undefined>";
    const char* name = Table()[static_cast<size_t>(index)].name;
    return name ? name : "";
}

int32_t TimeLine_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < Table().size(); ++i) {
        const Slot& slot = Table()[i];
        if (slot.timeline && slot.name && std::strcmp(slot.name, name) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

// The table takes over the timeline and deletes it later, but the name is only borrowed and must
// outlive the slot.
int32_t TimeLine_Place(CTimeLine* timeline, const char* name) {
    Table().push_back(Slot{timeline, name, false});
    return TimeLine_Count() - 1;
}

int32_t TimeLine_Add() {
    const int32_t index = TimeLine_Count();
    Table().push_back(Slot{new CTimeLine(), OwnedCopy("__newtimeline" + std::to_string(index)), true});
    return index;
}

bool TimeLine_Delete(int32_t index) {
    if (!TimeLine_Exists(index)) return false;
    FreeSlot(Table()[static_cast<size_t>(index)]);
    return true;
}

bool TimeLine_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    TimeLine_Init();
    ChunkReader r(image, chunk);
    const uint32_t count = r.Count(4, "timeline count");
    std::vector<uint32_t> records(count);
    // The offsets are all read before the first seek, which moves the reader away from this list.
    for (uint32_t& record : records) record = r.U32();
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        TimeLine_Free();
        return false;
    };
    if (!r.Ok()) return fail(r.Error());
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = records[i];
        if (record == 0) {
            // The empty slot keeps the table index equal to the record number, so the timelines
            // after it keep their ids.
            TimeLine_Place(nullptr, nullptr);
            continue;
        }
        if (record < chunk.offset || record - chunk.offset > chunk.length)
            return fail(ChunkErrorAt(chunk, record, "timeline record outside the chunk"));
        // Record offsets share the base of the chunk's own offset, while the reader seeks within
        // the chunk: record 1050 in a chunk at 1000 becomes 50.
        r.Seek(record - chunk.offset);
        const char* name = r.String("timeline name");
        const int32_t moments = r.I32();
        // A moment takes eight bytes, four for the step and four for the action offset; the count
        // is checked before it sizes the vectors.
        if (!r.CheckCount(moments, 8, "moment count")) return fail(r.Error());
        std::vector<int32_t> steps(static_cast<size_t>(moments));
        std::vector<uint32_t> actions(static_cast<size_t>(moments));
        for (int32_t m = 0; m < moments; ++m) {
            steps[static_cast<size_t>(m)] = r.I32();
            actions[static_cast<size_t>(m)] = r.U32();
        }
        if (!r.Ok()) return fail(r.Error());
        auto* timeline = new CTimeLine();
        // Placed before its events are loaded, so that TimeLine_Free also deletes this timeline
        // when one of them fails.
        TimeLine_Place(timeline, name);
        std::vector<CEvent*> events;
        for (uint32_t action : actions) {
            CEvent* event = nullptr;
            if (!Seq_LoadTimelineEvent(image, chunk, static_cast<int32_t>(i), action, &event, error)) {
                // Hands over the events loaded so far, with zero steps as filler, so the following
                // TimeLine_Free releases them. If the third action fails, two events go in.
                timeline->LoadMoments(std::vector<int32_t>(events.size()), events);
                TimeLine_Free();
                return false;
            }
            events.push_back(event);
        }
        timeline->LoadMoments(steps, events);
    }
    return true;
}

bool TimeLine_Prepare() {
    CurrentEventState& current = CurrentEvent();
    for (int32_t i = 0; i < TimeLine_Count(); ++i) {
        CTimeLine* timeline = TimeLine_Get(i);
        if (!timeline) continue;
        // Set before the timeline's own Prepare, which adds the event type and the step to the
        // same state.
        current.objectIndex = i;
        if (!timeline->Prepare()) return false;
    }
    return true;
}
