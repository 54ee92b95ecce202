/*
 * Checks the run-state defaults, the room requests and the ending commands by the globals they
 * leave behind, mainly g_RunState and RequestedRoom. The room commands only record a request, so
 * Run_RoomIndex stays where a test put it while the requests are compared. The room fixture loads
 * its room order from a header chunk built in memory. The game-end fixture installs script entries
 * that log to g_endRan, which shows their order, their arguments and what a nested Game_End does.
 */
#include <functional>
#include <string>
#include <vector>

#include "core/gc_roots.h"
#include "draw/draw_state.h"
#include "pack/chunk_writers.h"
#include "room/room_draw.h"
#include "room/room_list.h"
#include "run/game_commands.h"
#include "run/room_flow.h"
#include "run/run_frame.h"
#include "run_test_support.h"

namespace {

std::string RaisedMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const HbTSKException& e) {
        return e.Message();
    }
    return "<none>";
}

TEST(RunStateTest, DefaultsAreThoseOfAGameThatHasNotStarted) {
    // These globals get values unlike the defaults first, so the checks below prove that
    // Game_InitRunState writes them rather than finding them already right.
    GameRunning = true;
    g_RunState.score = 12;
    g_RunState.showScoreSetByScript = true;
    Run_StepCounter = 99;
    Run_DrawEnabled = false;
    View_CurrentIndex = 3;
    Game_InitRunState();
    const GameRunState& s = g_RunState;
    EXPECT_FALSE(GameRunning);
    EXPECT_FALSE(s.waitingForDebugger);
    EXPECT_EQ(s.transitionKind, 0);
    EXPECT_EQ(s.score, 0);
    EXPECT_TRUE(s.showScore);
    EXPECT_FALSE(s.showScoreSetByScript);
    EXPECT_EQ(s.captionScore, nullptr);
    EXPECT_EQ(s.lives, -1);
    EXPECT_FALSE(s.showLives);
    EXPECT_EQ(s.captionLives, nullptr);
    EXPECT_EQ(s.health, 100.0);
    EXPECT_FALSE(s.showHealth);
    ASSERT_NE(s.captionHealth, nullptr);
    EXPECT_STREQ(s.captionHealth->m_text, "Health: ");
    EXPECT_EQ(View_CurrentIndex, 0);
    EXPECT_EQ(s.cursorSprite, -1);
    EXPECT_EQ(Run_StepCounter, 0);
    EXPECT_TRUE(Run_DrawEnabled);
    Game_FreeRunState();
    EXPECT_EQ(g_RunState.captionHealth, nullptr);
}

// Rooms 0 to 3 exist; the order runs 2, 0, 1 (room 3 is not in it).
class RoomRequestTest : public run_test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        for (int i = 0; i < 4; ++i) Room_Add();
        pack::GameDataWriter writer;
        pack::HeaderInfo header;
        header.bytecode_version = 17;
        header.room_order = {2, 0, 1};
        pack::WriteHeaderChunk(writer, header);
        bytes_ = writer.Build();
        GameDataImage image(bytes_.data(), bytes_.size());
        std::vector<GameDataChunk> chunks;
        std::string error;
        ASSERT_TRUE(image.Chunks(&chunks, &error));
        // The header is the only chunk given to the writer, so it is chunks[0].
        ASSERT_TRUE(Room_LoadOrder(image, chunks[0], &error)) << error;
        Game_InitRunState();
        // Room 0 is the middle of the order 2, 0, 1, so both neighbours exist: next is 1 and
        // previous is 2, unlike plain counting by room number.
        Run_RoomIndex = 0;
    }
    void TearDown() override {
        Game_FreeRunState();
        Run_RoomIndex = -1;
        Room_FreeAll();
        RunTest::TearDown();
    }
    std::vector<uint8_t> bytes_;
};

TEST_F(RoomRequestTest, RequestsFollowTheRoomOrder) {
    g_RunState.transitionKind = 3;
    // Room 3 exists but is not in the order, and a direct request still accepts it. The request
    // also puts the transition kind back to 0.
    Room_Goto(3);
    EXPECT_EQ(RequestedRoom, 3);
    EXPECT_EQ(g_RunState.transitionKind, 0);
    // The neighbours are taken from the current room 0, not from the room 3 requested just before.
    Room_GotoNext();
    EXPECT_EQ(RequestedRoom, 1);
    Room_GotoPrevious();
    EXPECT_EQ(RequestedRoom, 2);
    Room_Restart();
    EXPECT_EQ(RequestedRoom, 0);
}

TEST_F(RoomRequestTest, RequestsPastTheRoomsEndTheGame) {
    struct Case {
        std::function<void()> request;
        int32_t current;
        const char* message;
    };
    const std::vector<Case> cases = {
        {[] { Room_Goto(9); }, 0, "Unexisting room number: 9"},
        {[] { Room_Goto(-5); }, 0, "Unexisting room number: -5"},
        {Room_GotoNext, 1, "Moving to next room after the last room."},
        {Room_GotoPrevious, 2, "Moving to previous room before the first room."},
        {Room_GotoNext, 3, "Moving to next room after the last room."},  // not in the order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A failing case leaves kRoomEndForNewGame behind, and a game that is ending refuses
        // further requests without raising, so the next case must start from no request.
        RequestedRoom = kRoomNone;
        Run_RoomIndex = c.current;
        EXPECT_EQ(RaisedMessage(c.request), c.message);
        EXPECT_EQ(RequestedRoom, kRoomEndForNewGame);
    }
}

// The ending check comes before the checks on the room: Room_Goto(42) names no room, yet it gives
// the console line and no exception. The console is cleared for each request because its whole
// text is compared.
TEST_F(RoomRequestTest, NoRequestChangesAGameThatIsEnding) {
    const std::vector<std::function<void()>> requests = {[] { Room_Goto(1); }, [] { Room_Goto(42); },
                                                         Room_GotoNext, Room_GotoPrevious, Room_Restart};
    for (int32_t ending : {kRoomEndGame, kRoomEndForNewGame}) {
        for (const auto& request : requests) {
            RequestedRoom = ending;
            run_test::Console().clear();
            Run_RoomIndex = 2;  // the first room: "previous" would be an error otherwise
            EXPECT_EQ(RaisedMessage(request), "<none>");
            EXPECT_EQ(RequestedRoom, ending);
            EXPECT_EQ(run_test::Console(), "Unable to change room when exiting the game\n");
        }
    }
}

// The game-end entries: code 0 records, code 1 calls game_end again, code 2 records.
std::vector<std::string> g_endRan;
void EndEntryA(CInstance* self, CInstance* other) {
    g_endRan.push_back(
        std::string("A") +
        (self == reinterpret_cast<CInstance*>(g_pGlobalObject) && other == self ? "@global" : "@other"));
}
// Calls Game_End from inside the end scripts. If that nested call ran the entries again, this one
// would recurse and the log would grow past three lines.
void EndEntryAgain(CInstance*, CInstance*) {
    g_endRan.push_back(Game_EndScriptsRunning() ? "again:running" : "again:idle");
    Game_End();
}
void EndEntryB(CInstance*, CInstance*) {
    g_endRan.push_back("B:" + std::to_string(RequestedRoom));
}

class GameEndTest : public run_test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        static GameCodeScriptEntry table[] = {
            {"tsk_GameEnd_a", reinterpret_cast<void*>(&EndEntryA), nullptr},
            {"tsk_GameEnd_again", reinterpret_cast<void*>(&EndEntryAgain), nullptr},
            {"tsk_GameEnd_b", reinterpret_cast<void*>(&EndEntryB), nullptr},
        };
        GameCode_SetScriptTable(table, 3);
        g_endRan.clear();
    }
    void TearDown() override {
        Game_FreeEndCodeEntries();
        RunTest::TearDown();
    }
};

TEST_F(GameEndTest, EntriesRunOnceInOrderAsTheGlobalObjectThenTheGameEnds) {
    Game_SetEndCodeEntries({0, 1, 2});
    Game_End();
    // "B:-1" shows that the end request is made only after the last entry: neither the outer call
    // nor the nested one had changed RequestedRoom when B ran.
    EXPECT_EQ(g_endRan, (std::vector<std::string>{"A@global", "again:running", "B:-1"}));
    EXPECT_EQ(RequestedRoom, kRoomEndGame);
    EXPECT_FALSE(Game_EndScriptsRunning());

    // With the request taken back, a second Game_End asks for the end again but doesn't rerun the
    // entries, so the log stays at three.
    RequestedRoom = kRoomNone;
    Game_End();
    EXPECT_EQ(g_endRan.size(), 3u);
    EXPECT_EQ(RequestedRoom, kRoomEndGame);
}

TEST_F(GameEndTest, WithoutEntriesTheGameSimplyEnds) {
    Game_End();
    EXPECT_TRUE(g_endRan.empty());
    EXPECT_EQ(RequestedRoom, kRoomEndGame);
}

TEST_F(GameEndTest, RestartIsRequested) {
    Game_Restart();
    EXPECT_EQ(RequestedRoom, kRoomRestartGame);
}

}  // namespace
