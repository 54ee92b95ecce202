// Timelines as the run loop reads them: a table of timelines, each a list of moments in ascending
// time, every moment with the code it runs.
// Interim: a table that tests fill, until the sequences issue reads timelines from the game data.
#pragma once

#include <cstdint>
#include <vector>

class CCode;

struct CTimeLineMoment {
    int32_t time = 0;
    CCode* code = nullptr;  // null: the moment has no action
};

class CTimeLine {
public:
    std::vector<CTimeLineMoment> m_moments;  // ascending time
};

// The timeline at an index; null when there is none.
CTimeLine* TimeLine_Get(int32_t index);
// Appends a timeline (the table does not own it); its index.
int32_t TimeLine_AddForTest(CTimeLine* timeline);
void TimeLine_ClearForTest();
// The prepare chain's step for the timelines' actions; true until timelines are read.
bool TimeLine_Prepare();
