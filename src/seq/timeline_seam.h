// Timelines as the run loop and the timeline built-ins read them: a table of named timelines,
// each a list of moments in ascending time, every moment with the code or the script it runs.
// Interim: a table that tests and scripts fill, until the sequences issue reads timelines from the
// game data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CCode;

struct CTimeLineMoment {
    int32_t time = 0;
    CCode* code = nullptr;  // null: the moment has no code
    int32_t script = -1;    // a script id or built-in index run instead of code; -1 none
};

class CTimeLine {
public:
    int32_t GetCount() const { return static_cast<int32_t>(m_moments.size()); }
    // The step of the moment at an index; 0 out of range.
    int32_t GetTime(int32_t index) const;
    // The index of the moment at that step; -1 when none.
    int32_t FindMoment(int32_t step) const;
    void DeleteMomentAt(int32_t step);
    void Clear() { m_moments.clear(); }
    // A new moment in step order whose action is the script.
    void InsertMomentScript(int32_t step, int32_t script);
    // The existing moment at that step runs the script from now on.
    void SetMomentScript(int32_t step, int32_t script);

    std::vector<CTimeLineMoment> m_moments;  // ascending time
    std::string m_name;
};

// The timeline at an index; null when there is none.
CTimeLine* TimeLine_Get(int32_t index);
bool TimeLine_Exists(int32_t index);
// The name, or "<undefined>". The core's TimeLine_GetName hook answers with it once
// Seq_InstallHooks has run.
const char* TimeLine_NameOf(int32_t index);
// The index of the first timeline of that name; -1 when none.
int32_t TimeLine_Find(const char* name);
// An empty timeline named "__newtimeline<id>" under the next id; the id.
int32_t TimeLine_Add();
// Frees the timeline and leaves its id empty; false when there is none.
bool TimeLine_Delete(int32_t index);
int32_t TimeLine_Count();
// Appends a timeline (the table does not own it); its index.
int32_t TimeLine_AddForTest(CTimeLine* timeline);
void TimeLine_ClearForTest();
// The prepare chain's step for the timelines' actions; true until timelines are read.
bool TimeLine_Prepare();
