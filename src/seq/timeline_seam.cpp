#include "seq/timeline_seam.h"

#include <cstddef>

namespace {

std::vector<CTimeLine*>& Table() {
    static std::vector<CTimeLine*> table;
    return table;
}

}  // namespace

CTimeLine* TimeLine_Get(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= Table().size()) return nullptr;
    return Table()[static_cast<size_t>(index)];
}

int32_t TimeLine_AddForTest(CTimeLine* timeline) {
    Table().push_back(timeline);
    return static_cast<int32_t>(Table().size() - 1);
}

void TimeLine_ClearForTest() {
    Table().clear();
}

bool TimeLine_Prepare() {
    return true;
}
