// Timelines: named lists of moments in ascending step order, each moment an event word that is
// either a loaded action (a CEvent of the run loop) or a tagged script index (2 * script + 1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CEvent;
class GameDataImage;
struct GameDataChunk;

class CTimeLine {
public:
    CTimeLine() = default;
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;
    virtual ~CTimeLine() { Clear(); }

    static constexpr uintptr_t ScriptWord(int32_t script) {
        return (static_cast<uintptr_t>(static_cast<uint32_t>(script)) << 1) | 1u;
    }
    static constexpr bool IsScriptWord(uintptr_t word) { return (word & 1u) != 0; }
    static constexpr int32_t ScriptOf(uintptr_t word) { return static_cast<int32_t>(word >> 1); }

    // Tagged words are zeroed first, so only real events are freed.
    void Clear();
    // Takes the moments as given (steps as stored); the timeline owns the events.
    void LoadMoments(const std::vector<int32_t>& steps, const std::vector<CEvent*>& events);

    int32_t GetCount() const { return static_cast<int32_t>(m_steps.size()); }
    // 0 out of range.
    uintptr_t GetEvent(int32_t index) const;
    int32_t GetTime(int32_t index) const;
    // The first moment at exactly that step; -1 when none.
    int32_t FindMoment(int32_t step) const;
    // 0 when empty; the count past the last step; else the first index whose step >= position.
    int32_t FindMomentAtOrAfter(double position) const;
    // -1 when empty or before the first step; else the last index whose step <= position.
    int32_t FindMomentAtOrBefore(double position) const;
    // Nothing when a moment sits at exactly that step.
    void AddMomentScript(int32_t step, int32_t script);
    void SetMomentScript(int32_t step, int32_t script);
    void DeleteMoment(int32_t step);
    // Sets the error reporter's step for each moment; loaded events need no further work.
    bool Prepare();

private:
    static void ReleaseWord(uintptr_t word);

    std::vector<uintptr_t> m_events;
    std::vector<int32_t> m_steps;
};

// The timeline table. Names of loaded timelines point into the game-data image; names of added
// ones are owned by the table.
void TimeLine_Init();
void TimeLine_Free();
int32_t TimeLine_Count();
int32_t TimeLine_CountLive();
bool TimeLine_Exists(int32_t index);
CTimeLine* TimeLine_Get(int32_t index);
// "<undefined>" out of range or for an empty slot. The core's TimeLine_GetName hook answers with it.
const char* TimeLine_NameOf(int32_t index);
// The first live slot of exactly that name; -1 when none.
int32_t TimeLine_Find(const char* name);
// A new empty timeline "__newtimeline<index>" at the slot count.
int32_t TimeLine_Add();
// Places a timeline at the slot count under a name the table does not own; its index.
int32_t TimeLine_Place(CTimeLine* timeline, const char* name);
// Empties the slot (the index stays taken, so ids held elsewhere never name another timeline).
bool TimeLine_Delete(int32_t index);
// The "TMLN" reader: u32 n, n record offsets (0: an empty slot); each record a name offset, a
// moment count and per moment its step and the offset of its event record (0: no action).
// False with `error` set and the table empty when the chunk is damaged.
bool TimeLine_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
bool TimeLine_Prepare();
