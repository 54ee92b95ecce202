/*
 * Checks moment editing and position search on single timelines, then the global table that names,
 * counts and deletes them, and last the loading of that table from a game data chunk. The tests
 * run between TimeLine_Init and TimeLine_Free, with a counting hook in place of the event deleter,
 * so the counter tells which edits released an event. A timeline passed to TimeLine_Place is freed
 * through the table, while the stack timelines never enter it.
 */
#include "seq/timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_data_reader.h"
#include "core/little_endian.h"
#include "core/runtime_error.h"
#include "pack/timeline_chunk_writer.h"
#include "run/object.h"
#include "seq/hooks.h"
#include "support/test_support.h"

namespace {

std::vector<int32_t> Steps(const CTimeLine& timeline) {
    std::vector<int32_t> steps;
    for (int32_t i = 0; i < timeline.GetCount(); ++i) steps.push_back(timeline.GetTime(i));
    return steps;
}

// Timelines on steps 10, 20, 30, their events counted when the table frees them.
class TimeLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook is a process-wide pointer, so the previous one is kept and put back in
        // TearDown; otherwise later tests would go on counting here.
        saved_ = Seq_FreeTimelineEvent;
        freed_ = 0;
        Seq_FreeTimelineEvent = [](CEvent* event) {
            ++freed_;
            delete event;
        };
        TimeLine_Init();
    }
    void TearDown() override {
        // The table goes while the counting hook is still installed, so its events pass through
        // the same deleter as those freed in the test body. A test may already have called
        // TimeLine_Free, which makes this a second call.
        TimeLine_Free();
        Seq_FreeTimelineEvent = saved_;
    }
    // Events on every step; the timeline owns them.
    static void Fill(CTimeLine& timeline) {
        timeline.LoadMoments({10, 20, 30},
                             {new CEvent(nullptr, 0), new CEvent(nullptr, 0), new CEvent(nullptr, 0)});
    }

    // Static so that the hook's lambda needs no capture and converts to a plain function pointer.
    // It outlives a test, hence the reset in SetUp.
    static inline int freed_ = 0;
    void (*saved_)(CEvent*) = nullptr;
};

TEST_F(TimeLineTest, PositionSearchesGiveTheHalfOpenBounds) {
    CTimeLine timeline;
    Fill(timeline);
    struct Case {
        double position;
        int32_t atOrAfter, atOrBefore;
    };
    // At 15 the first step not below is 20, index 1, and the last step not above is 10, index 0.
    // An exact hit gives the same index twice. Past the end the first search returns the count, 3;
    // before the start the second returns -1.
    const Case cases[] = {{5, 0, -1}, {10, 0, 0}, {15, 1, 0}, {20, 1, 1}, {30, 2, 2}, {31, 3, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(timeline.FindMomentAtOrAfter(c.position), c.atOrAfter) << c.position;
        EXPECT_EQ(timeline.FindMomentAtOrBefore(c.position), c.atOrBefore) << c.position;
    }
    const CTimeLine empty;
    EXPECT_EQ(empty.FindMomentAtOrAfter(15), 0);
    EXPECT_EQ(empty.FindMomentAtOrBefore(15), -1);
    // Reads outside the range return 0 instead of failing, so a time of 0 does not by itself prove
    // that a moment exists.
    EXPECT_EQ(timeline.GetEvent(3), 0u);
    EXPECT_EQ(timeline.GetEvent(-1), 0u);
    EXPECT_EQ(timeline.GetTime(3), 0);
    EXPECT_EQ(timeline.FindMoment(20), 1);
    EXPECT_EQ(timeline.FindMoment(25), -1);
}

TEST_F(TimeLineTest, MomentEditsKeepStepOrderAndReleaseReplacedEvents) {
    auto* timeline = new CTimeLine();
    Fill(*timeline);
    timeline->AddMomentScript(25, 7);
    EXPECT_EQ(Steps(*timeline), (std::vector<int32_t>{10, 20, 25, 30}));
    // A script moment is stored as twice its index plus one: script 7 becomes 15. The odd low bit
    // sets it apart from an event pointer, which is even through alignment.
    EXPECT_EQ(timeline->GetEvent(2), 2u * 7 + 1);
    timeline->AddMomentScript(20, 9);  // a moment is there already
    EXPECT_EQ(timeline->GetCount(), 4);
    // The word at step 20 is still the event from Fill, so adding on an occupied step changes
    // neither the count nor the content. SetMomentScript is the call that replaces.
    EXPECT_FALSE(CTimeLine::IsScriptWord(timeline->GetEvent(1)));
    timeline->SetMomentScript(20, 9);
    EXPECT_EQ(timeline->GetEvent(1), 2u * 9 + 1);
    EXPECT_EQ(freed_, 1);
    timeline->SetMomentScript(21, 9);  // no moment there
    EXPECT_EQ(timeline->GetCount(), 4);
    timeline->DeleteMoment(15);
    EXPECT_EQ(timeline->GetCount(), 4);
    timeline->DeleteMoment(10);
    EXPECT_EQ(freed_, 2);
    timeline->DeleteMoment(25);  // a script moment frees nothing
    EXPECT_EQ(freed_, 2);
    EXPECT_EQ(Steps(*timeline), (std::vector<int32_t>{20, 30}));
    // From here the table frees the timeline, which is why it was made with new and is not deleted
    // in this test.
    TimeLine_Place(timeline, "tlEdits");
    TimeLine_Free();
    EXPECT_EQ(freed_, 3);  // only the event at 30 was left
}

TEST_F(TimeLineTest, DeleteMomentOnTheMiddleStep) {
    CTimeLine timeline;
    Fill(timeline);
    timeline.DeleteMoment(20);
    EXPECT_EQ(Steps(timeline), (std::vector<int32_t>{10, 30}));
    EXPECT_EQ(timeline.GetCount(), 2);
}

TEST_F(TimeLineTest, TableNamesSlotsAndKeepsIndicesOnDelete) {
    TimeLine_Place(new CTimeLine(), "tlWaves");
    TimeLine_Place(nullptr, nullptr);  // an empty slot of the game data
    TimeLine_Place(new CTimeLine(), "tlBoss");
    // The empty slot counts as an index, so three placements put the new timeline at 3, and that
    // number ends up in its generated name.
    EXPECT_EQ(TimeLine_Add(), 3);
    EXPECT_STREQ(TimeLine_NameOf(3), "__newtimeline3");
    EXPECT_EQ(TimeLine_Count(), 4);
    EXPECT_EQ(TimeLine_CountLive(), 3);
    EXPECT_FALSE(TimeLine_Exists(1));
    struct NameCase {
        int32_t index;
        const char* name;
    };
    const NameCase names[] = {{-1, "<undefined>"}, {0, "tlWaves"}, {1, "<undefined>"}, {4, "<undefined>"}};
    for (const NameCase& c : names) EXPECT_STREQ(TimeLine_NameOf(c.index), c.name) << c.index;
    EXPECT_EQ(TimeLine_Find("tlBoss"), 2);
    EXPECT_EQ(TimeLine_Find("tlboss"), -1);
    // The text that NameOf gives for an empty slot is a placeholder, not a stored name, so looking
    // it up must not lead to slot 1.
    EXPECT_EQ(TimeLine_Find("<undefined>"), -1);

    // Deleting empties the slot: later timelines keep their ids.
    EXPECT_TRUE(TimeLine_Delete(0));
    EXPECT_FALSE(TimeLine_Delete(0));
    EXPECT_FALSE(TimeLine_Delete(1));
    EXPECT_TRUE(TimeLine_Delete(3));  // an owned name is freed (the leak check sees it)
    EXPECT_EQ(TimeLine_Count(), 4);
    EXPECT_EQ(TimeLine_CountLive(), 1);
    EXPECT_STREQ(TimeLine_NameOf(0), "<undefined>");
    EXPECT_EQ(TimeLine_Find("tlWaves"), -1);
    EXPECT_EQ(TimeLine_Find("tlBoss"), 2);
    // Slot 3 has just been emptied, yet the new timeline goes to 4: slots are not reused, so an
    // old id cannot come to mean another timeline.
    EXPECT_EQ(TimeLine_Add(), 4);
    EXPECT_STREQ(TimeLine_NameOf(4), "__newtimeline4");
}

TEST_F(TimeLineTest, PrepareLeavesTheReporterOnTheLastMomentOfTheLastTimeline) {
    TimeLine_Place(new CTimeLine(), "a");
    TimeLine_Place(nullptr, nullptr);
    auto* last = new CTimeLine();
    Fill(*last);
    TimeLine_Place(last, "b");
    // The trailing empty slot shows that Prepare passes over it without touching the reporter,
    // which stays on slot 2 and on that timeline's last step, 30.
    TimeLine_Place(nullptr, nullptr);
    EXPECT_TRUE(TimeLine_Prepare());
    EXPECT_EQ(CurrentEvent().objectIndex, 2);
    EXPECT_EQ(CurrentEvent().type, 100000);
    EXPECT_EQ(CurrentEvent().subtype, 30);
}

// A damaged chunk stops the load with the chunk's tag and an offset, and leaves no timelines.
TEST_F(TimeLineTest, DamagedChunksAreRefusedWithTheirOffset) {
    pack::TimelineRecord record;
    record.name = "tlWaves";
    record.moments = {{10, {}}, {20, {}}};
    pack::GameDataWriter writer;
    pack::WriteTimelineChunk(writer, {record});
    const std::vector<uint8_t> good = writer.Build();
    GameDataChunk chunk;
    ASSERT_TRUE(tessel_test::FindChunk(good, "TMLN", &chunk));
    // The chunk starts with the timeline count, followed by the file offset of the first record.
    // In the record the first word locates the name and the second holds the moment count; the
    // cases below patch these four words.
    const uint32_t record_at = LE_ReadU32(good.data() + chunk.offset + 4);
    struct Case {
        const char* what;
        uint32_t at;  // file offset of the word to patch
        uint32_t value;
        const char* expected;
    };
    const Case cases[] = {
        {"count past the chunk", chunk.offset, 1000, "timeline count runs past the end of the chunk"},
        {"record outside the chunk", chunk.offset + 4, 0x7FFFFFF0u, "timeline record outside the chunk"},
        {"negative moment count", record_at + 4, 0xFFFFFFFFu, "moment count"},
        {"moment count past the chunk", record_at + 4, 1u << 28, "moment count"},
        {"name outside the image", record_at, 0x7FFFFFF0u, "timeline name"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        LE_WriteU32(bytes.data() + c.at, c.value);
        // Puts a timeline in the table before each load, so the count of 0 afterwards shows that a
        // refused load also clears what was there.
        TimeLine_Add();
        std::string error;
        EXPECT_FALSE(TimeLine_Load(GameDataImage(bytes.data(), bytes.size()), chunk, &error)) << c.what;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the tag.
        EXPECT_EQ(error.rfind("TMLN: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(" at offset 0x"), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(TimeLine_Count(), 0) << c.what;
    }
    std::string error;
    ASSERT_TRUE(TimeLine_Load(GameDataImage(good.data(), good.size()), chunk, &error)) << error;
    EXPECT_EQ(Steps(*TimeLine_Get(0)), (std::vector<int32_t>{10, 20}));
    EXPECT_STREQ(TimeLine_NameOf(0), "tlWaves");
}

}  // namespace
