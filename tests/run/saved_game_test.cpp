// Saving a running game and loading it back at the start of the next step: round trips without
// events, the queue's rules and messages, damaged and foreign saves refused whole, the atomic save
// file, and a save made by one process loaded by another.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "core/game_header.h"
#include "core/ref_array.h"
#include "core/save_area.h"
#include "core/variable_names.h"
#include "data/buffer_table.h"
#include "room/camera_manager.h"
#include "run/game_commands.h"
#include "run/run_loop_fixture.h"
#include "run/saved_game.h"

namespace {

using run_loop_test::Log;
using run_loop_test::RunLoopTest;
using run_test::Console;
using Bytes = std::vector<uint8_t>;

// Each test saves the running game as bytes or as a file, changes the game, queues the save and
// then runs the load directly or through Run_Step or Run_Frame. Success and refusal are mostly
// judged by comparing Snapshot() texts taken before and after, with separate checks for what that
// text leaves out. The saved bytes can be cut or patched in between, which is how damaged saves
// are made. The game itself lives in globals such as g_RunState, Run_Room and the id map, so the
// fixture sets them up and clears them around each test. A load builds new instances, so pointers
// taken before it must be looked up again by id.
constexpr int32_t kVarName = 100005;
// Tests search the saved bytes for these two ids as raw words, so they must differ from the
// instance ids 100001 to 100003 that the same save holds.
constexpr int32_t kVarList = 100006;

class SavedGameTest : public RunLoopTest {
protected:
    // HOME is moved to a fresh temporary directory before any test writes a save, so files of one
    // test cannot be found by another. The variable tables are sized first, then named, and the
    // flags come last.
    void SetUp() override {
        RunLoopTest::SetUp();
        home_ = std::make_unique<tessel_test::TempDir>();
        const char* old = std::getenv("HOME");
        // The text is copied before setenv, which may invalidate the pointer that getenv returned.
        if (old) oldHome_ = old;
        setenv("HOME", home_->Path().c_str(), 1);
        Game_SetDisplayName("Saved Game Test");
        Variable_InitTables(2, 0);
        // The first name added gets slot 0, which Global(0) and Snapshot() use as the level; gName
        // takes slot 1.
        Variable_AddGlobalName("gLevel");
        Variable_AddGlobalName("gName");
        Variable_InitGlobalFlags();
        // Saves carry this id; the damaged-save test writes 78 in its place to pose as another
        // game.
        g_GameHeader.gameId = 77;
    }
    // A load still queued by a failed test is dropped first, so it cannot run in a later one. The
    // variable tables go only after the base class has taken down the instances and rooms, and
    // HOME is put back before its temporary directory is removed.
    void TearDown() override {
        Game_ClearQueuedLoad();
        for (int32_t id : buffers_) Buffer_Free(id);
        CCameraManager::Reset();
        RunLoopTest::TearDown();
        Variable_FreeGlobalFlags();
        Variable_InitTables(0, 0);
        g_GameHeader.gameId = 0;
        g_RunState.score = 0;
        Game_SetDisplayName("");
        if (oldHome_.empty())
            unsetenv("HOME");
        else
            setenv("HOME", oldHome_.c_str(), 1);
        home_.reset();
    }

    // Room 0 holds a (logs its Create) at (10, 20) and b at (30, 40); room 1 holds one c.
    void StartGameWithTwoRooms() {
        auto a = run_test::Object("a");
        run_test::Handle(a, kEventCreate, 0, Logs(0, "create"));
        LoadObjectList({a, run_test::Object("b"), run_test::Object("c")});
        pack::RoomRecord first, second;
        first.name = "rFirst";
        first.instances = {Entry(0, 100001, 10, 20), Entry(1, 100002, 30, 40)};
        second.name = "rSecond";
        second.instances = {Entry(2, 100003)};
        LoadRooms({first, second});
        Start();
        // Start() runs a's Create event, which logs. Clearing here means that any later entry was
        // caused by the test's own steps, such as a load that wrongly fires events.
        Log().clear();
    }

    static CInstance* Find(int32_t id) { return InstanceIdMap_Find(id); }
    // Creates the slot when it is absent, so it is for writing; checks use FindSlot, which leaves
    // a missing variable missing.
    static RValue* Var(CInstance* instance, int32_t id) { return instance->FindOrAllocSlot(id); }
    static RValue* Global(int32_t k) { return g_pGlobalObject->FindOrAllocSlot(k); }

    // The buffer starts at 64 bytes and grows as needed. Its position after the write is the
    // length of the save, and the bytes are copied out because the buffer dies with this call.
    static Bytes SaveState() {
        IBuffer buffer(64, kBufferKindGrow, 1);
        EXPECT_TRUE(Game_WriteState(&buffer));
        return Bytes(buffer.data, buffer.data + buffer.position);
    }
    // The buffer is exactly as long as the bytes, so a cut save really ends where it was cut. The
    // id is kept for TearDown to free.
    int32_t BufferWith(const Bytes& bytes) {
        const int32_t id = Buffer_Create(static_cast<int32_t>(bytes.size()), kBufferKindFixed, 1);
        buffers_.push_back(id);
        // An empty vector may have a null data pointer, which memcpy must not be given; the cut
        // test does pass zero bytes.
        if (!bytes.empty()) std::memcpy(Buffer_Get(id)->data, bytes.data(), bytes.size());
        return id;
    }
    // It starts at 16 bytes, less than a save needs, so saving into it has to make it grow.
    int32_t GrowingBuffer() {
        const int32_t id = Buffer_Create(16, kBufferKindGrow, 1);
        buffers_.push_back(id);
        return id;
    }
    // Queues the bytes and runs the load as the next step would.
    bool Load(const Bytes& bytes) {
        // Queueing is expected to succeed even for damaged bytes, since they are examined only
        // when the load runs. The returned value is therefore the verdict of the load itself.
        EXPECT_TRUE(Game_LoadFromBuffer(BufferWith(bytes)));
        return Game_RunQueuedLoad();
    }

    // What a player would notice of the running game.
    static std::string Snapshot() {
        // The text follows the order of the active list, so a load that restores the right
        // instances in another order is noticed too. Of the alarms only number 0 is included, and
        // flags and path state are left out; tests that care about those check them directly.
        std::ostringstream out;
        out << "room " << Run_RoomIndex << " requested " << RequestedRoom << " score " << g_RunState.score
            << " states " << Run_RoomStateCount() << " ids " << InstanceIdMap_Count() << " last "
            << Room_GetLastInstanceID();
        // FindSlot is used so that taking a snapshot does not itself create the global; -1 stands
        // for a missing or non-numeric level.
        const RValue* level = g_pGlobalObject->FindSlot(0);
        out << " level " << (level && level->Kind() == kValueNumber ? level->real : -1);
        // Camera ids can have gaps, so the whole capacity is walked and empty places are skipped.
        for (int32_t id = 0; id < CCameraManager::Capacity(); ++id)
            if (const CCamera* camera = CCameraManager::GetCamera(id))
                out << " camera " << id << " " << camera->m_viewX << (camera->m_keep ? " kept" : "");
        if (Run_Room)
            for (CInstance* i = Run_Room->m_active.first; i; i = i->m_roomNext) {
                out << " [" << i->m_id << " " << i->m_objectIndex << " " << i->m_x << "," << i->m_y << " a"
                    << i->m_alarms[0];
                if (const RValue* v = i->FindSlot(kVarName)) out << " " << RValue_StringText(v);
                // An instance is mapped only if its id leads back to this very object; a stale
                // entry naming another instance with the same id shows as unmapped.
                out << (InstanceIdMap_Find(i->m_id) == i ? " mapped" : " unmapped") << "]";
            }
        return out.str();
    }

    std::unique_ptr<tessel_test::TempDir> home_;
    // Stays empty when HOME was not set, which tells TearDown to unset it again.
    std::string oldHome_;
    // Buffers to free in TearDown. A test that frees one itself must erase its id here, or it
    // would be freed twice.
    std::vector<int32_t> buffers_;
};

TEST_F(SavedGameTest, ALoadInTheSameRoomRestoresTheRoomWithoutEvents) {
    StartGameWithTwoRooms();
    CInstance* a = Find(100001);
    CInstance* b = Find(100002);
    a->SetPosition(111, 222);
    a->SetAlarm(3, 42);
    RValue_AssignString(Var(a, kVarName), "Mira");
    RValue list;
    list.arr = RefDynamicArrayOfRValue::New();
    list.flags = 0;
    list.kind = kValueArray;
    list.arr->Resize(2);
    *list.arr->ElementAt(0) = RValue_Real(5);
    *Var(a, kVarList) = list;
    // Drops only the local reference; the variable slot holds its own, so the array lives on in
    // the instance.
    RValue_Free(&list);
    a->SetPathPosition(0.25f);
    a->GetPathState()->pathIndex = 3;
    a->m_instanceFlags &= ~kInstanceVisible;
    *Global(0) = RValue_Real(9);
    g_RunState.score = 1234;
    const Bytes saved = SaveState();
    const std::string before = Snapshot();

    a->SetPosition(0, 0);
    a->SetAlarm(3, -1);
    RValue_AssignString(Var(a, kVarName), "changed");
    // b is marked deleted but still stands in the room, so the load has to bring back an instance
    // the game was about to lose.
    b->m_instanceFlags |= kInstanceDeleted;
    Run_Room->CreateInstance(2, 5, 5);
    *Global(0) = RValue_Real(1);
    g_RunState.score = 0;
    // Guards the test itself: if the changes did not show in the snapshot, the comparison after
    // the load would prove nothing.
    ASSERT_NE(Snapshot(), before);

    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(Snapshot(), before);
    // front() on an empty log would be invalid, but gtest evaluates the streamed message only when
    // the expectation fails, and then the log has an entry.
    EXPECT_TRUE(Log().empty()) << Log().front();
    CInstance* loaded = Find(100001);
    ASSERT_NE(loaded, nullptr);
    // Only the address is compared: a belongs to the discarded game and must not be dereferenced
    // after the load.
    EXPECT_NE(loaded, a);
    EXPECT_EQ(loaded->GetAlarm(3), 42);
    EXPECT_FALSE(loaded->m_instanceFlags & kInstanceVisible);
    ASSERT_NE(loaded->m_pathState, nullptr);
    EXPECT_EQ(loaded->m_pathState->pathIndex, 3);
    EXPECT_FLOAT_EQ(loaded->m_pathState->pathPosition, 0.25f);
    // b had no path state when saved, so the load must not give it one.
    EXPECT_EQ(Find(100002)->m_pathState, nullptr);
    const RValue* loaded_list = loaded->FindSlot(kVarList);
    ASSERT_EQ(loaded_list->Kind(), kValueArray);
    ASSERT_EQ(loaded_list->arr->Length(), 2);
    EXPECT_EQ(loaded_list->arr->ElementAt(0)->real, 5);
    // The loaded game saves to the same bytes.
    EXPECT_EQ(SaveState(), saved);
}

// How many times an object's instance list names instances of that id.
int CountInObjectList(int32_t object, int32_t id) {
    // Counts every match instead of stopping at the first, so an instance linked twice gives 2 and
    // fails a test that expects 1.
    int n = 0;
    for (auto* node = Object_Data(object)->m_instances.First(); node; node = node->next)
        n += node->item->m_id == id;
    return n;
}

// Room 0 is persistent, so leaving it for room 1 keeps its state in the save. After the load its
// instance must be in neither the object list nor the id map, and entering the room must link it
// exactly once.
TEST_F(SavedGameTest, AStoredRoomWaitsOutsideTheObjectListsUntilItIsEntered) {
    auto a = run_test::Object("a");
    LoadObjectList({a, run_test::Object("b")});
    pack::RoomRecord kept, other;
    kept.name = "rKept";
    kept.persistent = true;
    kept.instances = {Entry(0, 100001, 10, 20)};
    other.name = "rOther";
    other.instances = {Entry(1, 100002)};
    LoadRooms({kept, other});
    Start();
    SwitchRoom(1);
    const Bytes saved = SaveState();
    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(CountInObjectList(0, 100001), 0);
    EXPECT_EQ(Find(100001), nullptr);
    ASSERT_NE(Run_RoomState(0), nullptr);
    SwitchRoom(0);
    EXPECT_EQ(CountInObjectList(0, 100001), 1);
    ASSERT_NE(Find(100001), nullptr);
    EXPECT_EQ(Find(100001)->m_x, 10);
}

TEST_F(SavedGameTest, TheQueuedLoadRunsFirstInTheNextStep) {
    StartGameWithTwoRooms();
    g_RunState.score = 5;
    const Bytes saved = SaveState();
    g_RunState.score = 9;
    ASSERT_TRUE(Game_LoadFromBuffer(BufferWith(saved)));
    // A save in the same step still sees the running game.
    const int32_t later = GrowingBuffer();
    ASSERT_TRUE(Game_SaveToBuffer(later));
    // Queueing alone changes nothing: the score is still 9, and that is what the second buffer has
    // just saved.
    EXPECT_EQ(g_RunState.score, 9);
    Run_Step();
    EXPECT_EQ(g_RunState.score, 5);
    EXPECT_FALSE(Game_LoadQueued());
    IBuffer* second = Buffer_Get(later);
    // Saving left the position behind the written bytes, so it is moved back to the start before
    // the buffer is loaded.
    second->Seek(0, 0);
    ASSERT_TRUE(Game_LoadFromBuffer(later));
    Run_Step();
    EXPECT_EQ(g_RunState.score, 9);
}

TEST_F(SavedGameTest, AStateSavedWithARoomChangePendingSwitchesAtTheEndOfTheLoadingFrame) {
    StartGameWithTwoRooms();
    Room_Goto(1);
    const Bytes saved = SaveState();
    // The request is cleared after saving, so the switch to room 1 can only come from the saved
    // state.
    RequestedRoom = kRoomNone;
    ASSERT_TRUE(Game_LoadFromBuffer(BufferWith(saved)));
    Run_Frame();
    EXPECT_EQ(Run_RoomIndex, 1);
    EXPECT_EQ(ActiveIds(), std::vector<int32_t>{100003});
}

TEST_F(SavedGameTest, TheFirstOfTwoFileLoadsInAStepIsTheOneLoaded) {
    StartGameWithTwoRooms();
    g_RunState.score = 1;
    ASSERT_TRUE(Game_Save("one.sav"));
    g_RunState.score = 2;
    ASSERT_TRUE(Game_Save("two.sav"));
    EXPECT_TRUE(Game_Load("one.sav"));
    EXPECT_FALSE(Game_Load("two.sav"));
    // Once a file load is queued, a buffer load is turned away as well, so score 1 from the first
    // file is what remains.
    EXPECT_FALSE(Game_LoadFromBuffer(BufferWith(SaveState())));
    EXPECT_NE(Console().find("WARNING: Load game being ignored due to load game already queued\n"),
              std::string::npos);
    ASSERT_TRUE(Game_RunQueuedLoad());
    EXPECT_EQ(g_RunState.score, 1);
}

// Unlike file loads, a second buffer load replaces the first instead of being refused: the score
// goes 1, 2, 3 and comes back as 2, the value in the second buffer.
TEST_F(SavedGameTest, AScriptBufferQueuedTwiceLoadsTheLaterOne) {
    StartGameWithTwoRooms();
    g_RunState.score = 1;
    const int32_t first = BufferWith(SaveState());
    g_RunState.score = 2;
    const int32_t second = BufferWith(SaveState());
    ASSERT_TRUE(Game_LoadFromBuffer(first));
    ASSERT_TRUE(Game_LoadFromBuffer(second));
    // Freed by the script before the step: the load still has it.
    Buffer_Free(second);
    std::erase(buffers_, second);
    g_RunState.score = 3;
    ASSERT_TRUE(Game_RunQueuedLoad());
    EXPECT_EQ(g_RunState.score, 2);
    // The load must not bring the freed buffer back under its old id.
    EXPECT_EQ(Buffer_Get(second), nullptr);
}

TEST_F(SavedGameTest, MissingNamesFilesAndBuffersAreReported) {
    StartGameWithTwoRooms();
    char bundle[LoadSave_PathBufferSize];
    ASSERT_EQ(LoadSave_GetBundleFilePath(bundle, "nothing.sav"), 0);
    // An empty message means that the call must fail without any warning. Whatever the failure,
    // nothing may be left in the queue.
    struct Case {
        const char* name;
        std::function<bool()> call;
        std::string message;
    } cases[] = {
        {"no name", [] { return Game_Load(nullptr); }, "WARNING: Game load failed, null filename passed\n"},
        {"no file", [] { return Game_Load("nothing.sav"); },
         std::string("WARNING: Game load failed, ") + bundle + " not found\n"},
        {"no buffer", [] { return Game_LoadFromBuffer(999); }, "WARNING: No buffer available for 999\n"},
        {"no buffer to save into", [] { return Game_SaveToBuffer(999); }, ""},
        {"nothing queued", [] { return Game_RunQueuedLoad(); }, ""},
    };
    for (const Case& c : cases) {
        Console().clear();
        EXPECT_FALSE(c.call()) << c.name;
        if (c.message.empty())
            EXPECT_EQ(Console().find("WARNING"), std::string::npos) << c.name;
        else
            EXPECT_NE(Console().find(c.message), std::string::npos) << c.name << ": " << Console();
        EXPECT_FALSE(Game_LoadQueued()) << c.name;
    }
}

TEST_F(SavedGameTest, TheBuiltinsCallTheOperations) {
    StartGameWithTwoRooms();
    g_RunState.score = 4;
    RValue result = RValue_Undefined();
    RValue name = RValue_Undefined();
    RValue_AssignString(&name, "builtin.sav");
    F_GameSave(result, nullptr, nullptr, 1, &name);
    EXPECT_EQ(result.real, 1);
    g_RunState.score = 0;
    // The result 1 says only that the load was queued; the score comes back in the Run_Step that
    // follows.
    F_GameLoad(result, nullptr, nullptr, 1, &name);
    EXPECT_EQ(result.real, 1);
    Run_Step();
    EXPECT_EQ(g_RunState.score, 4);

    RValue id = RValue_Real(GrowingBuffer());
    F_GameSaveBuffer(result, nullptr, nullptr, 1, &id);
    EXPECT_EQ(result.real, 1);
    Buffer_Get(static_cast<int32_t>(id.real))->Seek(0, 0);
    g_RunState.score = 0;
    F_GameLoadBuffer(result, nullptr, nullptr, 1, &id);
    EXPECT_EQ(result.real, 1);
    Run_Step();
    EXPECT_EQ(g_RunState.score, 4);
    RValue_Free(&name);
}

TEST_F(SavedGameTest, AnotherVersionIsIgnoredSilently) {
    StartGameWithTwoRooms();
    Bytes saved = SaveState();
    // The save begins with its version, so changing the first byte makes it a save of another
    // version. This is the one refusal here that prints no warning, although the game must stay
    // unchanged as with the others.
    saved[0] = 0x55;
    g_RunState.score = 8;
    const std::string before = Snapshot();
    Console().clear();
    EXPECT_FALSE(Load(saved));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Console().find("WARNING"), std::string::npos) << Console();
}

TEST_F(SavedGameTest, ASaveCutAnywhereIsRefusedAndChangesNothing) {
    StartGameWithTwoRooms();
    RValue_AssignString(Var(Find(100001), kVarName), "Mira");
    RequestedRoom = kRoomNone;
    SwitchRoom(1);  // room 0 is left; its state is dropped, room 1 is current
    // A short flag list keeps the save small enough to cut at every byte.
    const uint8_t flags[3] = {0, 1, 0};
    // The loop below loads once per byte of the save, so its cost grows quickly with the save's
    // length.
    Variable_ReplaceGlobalFlags(flags, 3);
    CCamera* camera = CCameraManager::CreateCamera();
    camera->m_viewX = 5;
    const Bytes saved = SaveState();
    Find(100003)->SetPosition(50, 60);
    // What the saved form does not hold must survive a refused load too.
    camera->m_viewX = 77;
    camera->m_keep = true;
    const std::string before = Snapshot();
    // Cuts run from 0 bytes, an empty save, to one byte short of the whole. ASSERT stops at the
    // first bad cut, since the game would no longer match the snapshot for the following ones.
    for (size_t cut = 0; cut < saved.size(); ++cut) {
        Console().clear();
        ASSERT_FALSE(Load(Bytes(saved.begin(), saved.begin() + static_cast<long>(cut)))) << cut;
        ASSERT_EQ(Snapshot(), before) << cut;
        ASSERT_NE(Console().find("WARNING: Game load failed, "), std::string::npos) << cut;
    }
    // The uncut bytes must load, which shows that the refusals came from the cuts. The snapshot
    // then differs because the instance's position and the camera's view return to their saved
    // values.
    ASSERT_TRUE(Load(saved));
    EXPECT_NE(Snapshot(), before);
}

// Offset of the first occurrence of the little-endian word; -1 when absent.
long Find32(const Bytes& bytes, uint32_t word) {
    // Moves one byte at a time because saved words need not be aligned. Writing the bound as i + 4
    // keeps it right for fewer than four bytes, where size() - 4 would wrap around.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], &word, 4) == 0) return static_cast<long>(i);
    return -1;
}
// Overwrites four bytes in place without checking the range, so at must be an offset in the save
// with four bytes after it.
void Put32(Bytes* bytes, long at, uint32_t word) {
    std::memcpy(bytes->data() + at, &word, 4);
}

TEST_F(SavedGameTest, ForeignAndDamagedStatesAreRefusedWithTheirReason) {
    StartGameWithTwoRooms();
    RValue list;
    list.arr = RefDynamicArrayOfRValue::New();
    list.flags = 0;
    list.kind = kValueArray;
    list.arr->Resize(3);
    *Var(Find(100001), kVarList) = list;
    RValue_Free(&list);
    const Bytes saved = SaveState();
    const long list_at = Find32(saved, kVarList);
    ASSERT_GT(list_at, 0);
    // The room-state count, then the last instance and tile ids.
    const uint32_t counts[3] = {static_cast<uint32_t>(Run_RoomStateCount()),
                                static_cast<uint32_t>(Room_GetLastInstanceID()),
                                static_cast<uint32_t>(Room_GetLastTileID())};
    long slots_at = -1;
    // Three neighbouring words are matched together because a small count alone would turn up in
    // many other places.
    for (size_t i = 0; slots_at < 0 && i + 12 <= saved.size(); ++i)
        if (std::memcmp(&saved[i], counts, 12) == 0) slots_at = static_cast<long>(i);
    ASSERT_GT(slots_at, 0);
    // Each case overwrites one word. Offset 4 holds the game id and 12 the requested room; from
    // list_at come the variable's id, then its value kind at +4 and the array length at +8, where
    // 3 becomes 2^31 - 1.
    struct Case {
        const char* name;
        long at;
        uint32_t word;
        const char* reason;
    } cases[] = {
        {"another game", 4, 78, "saved by another game"},
        {"a room that does not exist", 12, 7, "requested room 7 does not exist"},
        {"more room states than rooms", slots_at, 99, "room state count 99"},
        {"an array of 2^31 - 1", list_at + 8, 0x7FFFFFFF, "room state 0: saved room: active instance 0"},
        {"an unknown value kind", list_at + 4, 99, "room state 0: saved room: active instance 0"},
    };
    g_RunState.score = 3;
    const std::string before = Snapshot();
    for (const Case& c : cases) {
        // Each case starts again from the good bytes, so only its own word is wrong.
        Bytes edited = saved;
        Put32(&edited, c.at, c.word);
        Console().clear();
        EXPECT_FALSE(Load(edited)) << c.name;
        EXPECT_EQ(Snapshot(), before) << c.name;
        EXPECT_NE(Console().find("WARNING: Game load failed, "), std::string::npos) << c.name;
        EXPECT_NE(Console().find(c.reason), std::string::npos) << c.name << ": " << Console();
    }
}

// The flags word of a saved instance cannot say where the engine keeps it: a save whose instance
// claims the deactivated list, the deleted mark, the tree and a layer loads it as a live instance
// of the active list, and refused with a cut tail it leaves the running game as it was.
TEST_F(SavedGameTest, ASavedInstanceCannotSetWhereTheEngineKeepsIt) {
    StartGameWithTwoRooms();
    const Bytes saved = SaveState();
    // The instance's record: its id, its flags, then object index 0.
    long flags_at = -1;
    for (size_t i = 0; flags_at < 0 && i + 12 <= saved.size(); ++i) {
        uint32_t words[3];
        std::memcpy(words, &saved[i], sizeof words);
        // The instance id can occur elsewhere in the save, so the object index two words later
        // must match as well. The flags are the word between them, 4 bytes after the id.
        if (words[0] == 100001 && words[2] == 0) flags_at = static_cast<long>(i) + 4;
    }
    ASSERT_GT(flags_at, 0);
    Bytes edited = saved;
    uint32_t flags;
    std::memcpy(&flags, &edited[flags_at], 4);
    Put32(&edited, flags_at,
          flags | kInstanceInDeactivatedList | kInstanceDeleted | kInstanceInTree | kInstanceOnLayer);

    const std::string before = Snapshot();
    // Dropping the last 4 bytes makes the load fail only after the instances have been read, so
    // the forged flags have already been seen when everything must be undone.
    EXPECT_FALSE(Load(Bytes(edited.begin(), edited.end() - 4))) << "the input state is cut short";
    EXPECT_EQ(Snapshot(), before);

    ASSERT_TRUE(Load(edited));
    CInstance* a = Find(100001);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_instanceFlags & (kInstanceInDeactivatedList | kInstanceDeleted), 0u);
    EXPECT_EQ(Run_Room->m_deactivated.count, 0);
    int in_active = 0;
    // The whole list is walked and matches are counted, so an instance linked twice would show;
    // the count of 2 below is a and b.
    for (CInstance* i = Run_Room->m_active.first; i; i = i->m_roomNext) in_active += i == a;
    ASSERT_EQ(in_active, 1);
    EXPECT_EQ(Run_Room->m_active.count, 2);
    // The next load discards it with the rest and ends.
    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(Run_Room->m_active.count, 2);
    EXPECT_NE(Find(100001), nullptr);
}

// The id in the file is the header's: a game refuses another game's save and restores its own.
TEST_F(SavedGameTest, ASaveCarriesTheHeaderGameIdAndOnlyThatGameLoadsIt) {
    StartGameWithTwoRooms();
    g_GameHeader.gameId = 4242;
    Find(100001)->SetPosition(111, 222);
    g_RunState.score = 17;
    const Bytes saved = SaveState();
    ASSERT_GE(saved.size(), 8u);
    uint32_t written = 0;
    std::memcpy(&written, saved.data() + 4, 4);
    EXPECT_EQ(written, 4242u);
    const std::string at_save = Snapshot();

    Find(100001)->SetPosition(5, 6);
    g_RunState.score = 3;
    const std::string changed = Snapshot();
    // Changing the header's id makes the running game a different one; the message must name both
    // ids, 4242 from the save and 5555 from the header.
    g_GameHeader.gameId = 5555;
    Console().clear();
    EXPECT_FALSE(Load(saved));
    EXPECT_EQ(Snapshot(), changed);
    EXPECT_NE(
        Console().find("WARNING: Game load failed, saved by another game (game id 4242, this game 5555)"),
        std::string::npos)
        << Console();

    // With the id put back the same bytes load, so the refusal left the save usable and depended
    // on the id alone.
    g_GameHeader.gameId = 4242;
    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(Snapshot(), at_save);
}

TEST_F(SavedGameTest, AVariableSlotIdBeyondAnySlotArrayGoesIntoTheMap) {
    StartGameWithTwoRooms();
    RValue_AssignString(Var(Find(100001), kVarName), "Mira");
    Bytes saved = SaveState();
    // Turns slot id 100005 into one slightly below 2^31. A loader that sized an array by it would
    // ask for about two billion slots, so the value has to be found by id instead.
    Put32(&saved, Find32(saved, kVarName), 0x7FFFFFF0);
    ASSERT_TRUE(Load(saved));
    const RValue* moved = Find(100001)->FindSlot(0x7FFFFFF0);
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(RValue_StringText(moved), "Mira");
}

TEST_F(SavedGameTest, AnotherCountOfGlobalsRaisesAfterTheLoadIsAbandoned) {
    StartGameWithTwoRooms();
    const Bytes saved = SaveState();
    // The save was made with two globals and the game now has three. The mismatch is thrown as an
    // error instead of returned as false, and by then the queue must be empty and the game
    // unchanged.
    Variable_AddGlobalName("gExtra");
    const std::string before = Snapshot();
    ASSERT_TRUE(Game_LoadFromBuffer(BufferWith(saved)));
    EXPECT_THROW(Game_RunQueuedLoad(), HbTSKException);
    EXPECT_FALSE(Game_LoadQueued());
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(SavedGameTest, AFailedSaveLeavesThePreviousFileWhole) {
    StartGameWithTwoRooms();
    ASSERT_TRUE(Game_Save("slot.sav"));
    char path[LoadSave_PathBufferSize];
    ASSERT_EQ(LoadSave_GetSaveFilePath(path, "slot.sav"), 0);
    const Bytes previous = tessel_test::ReadFileBytes(path);
    ASSERT_GT(previous.size(), 64u);
    // Twenty more instances make the new state differ from the old file, so an overwritten file
    // could not pass for the previous one.
    for (int i = 0; i < 20; ++i) Run_Room->CreateInstance(2, static_cast<float>(i), 0);

    // The size limit is set in a child because it applies to the whole process, and a lowered hard
    // limit cannot normally be raised again.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Files may not grow past 64 bytes: the write fails for real.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit skips destructors and test teardown, so the child does not remove the directory it
        // shares with the parent. Status 3 tells a refused save from a crash.
        _exit(Game_Save("slot.sav") ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(tessel_test::ReadFileBytes(path), previous);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file();
    // Only the previous save may remain; a leftover partial file from the failed attempt would
    // make this 2.
    EXPECT_EQ(files, 1);
}

// Runs `body` in a child process of its own; its exit status.
int InChild(const std::function<int()>& body) {
    // The child gets a copy of the current state and its changes die with it, so results return
    // only through the exit status and files. -1 covers a failed fork, a failed wait and a child
    // ended by a signal, none of which a body's small status can be mistaken for.
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(SavedGameTest, ASaveFromOneProcessLoadsInTheNext) {
    auto a = run_test::Object("a");
    run_test::Handle(a, kEventCreate, 0, Logs(0, "create"));
    LoadObjectList({a});
    pack::RoomRecord room;
    room.name = "rOnly";
    room.instances = {Entry(0, 100001, 10, 20)};
    // Objects and rooms are loaded before forking, so both children inherit the same game, not yet
    // started. They also inherit HOME, which leads both to the same save file.
    LoadRooms({room});

    const int saved = InChild([this] {
        Start();
        CInstance* player = Find(100001);
        player->SetPosition(321, 123);
        player->SetAlarm(0, 17);
        RValue_AssignString(Var(player, kVarName), "Mira");
        *Global(0) = RValue_Real(6);
        return Game_Save("progress.sav") ? 0 : 1;
    });
    ASSERT_EQ(saved, 0);
    // The second child starts from the room's original values, a at (10, 20), so 321, 123, alarm
    // 17, the name and level 6 can only come from the file. Each check has its own exit status to
    // show which one failed.
    const int loaded = InChild([this] {
        Start();
        Log().clear();
        if (!Game_Load("progress.sav") || !Game_RunQueuedLoad()) return 1;
        CInstance* player = Find(100001);
        if (!player || player->m_x != 321 || player->m_y != 123) return 2;
        if (player->GetAlarm(0) != 17) return 3;
        const RValue* name = player->FindSlot(kVarName);
        if (!name || std::strcmp(RValue_StringText(name), "Mira") != 0) return 4;
        const RValue* level = g_pGlobalObject->FindSlot(0);
        if (!level || level->real != 6) return 5;
        // The game runs on from the loaded state.
        Run_Step();
        // The step must run no Create event, and the player must still be the instance that the
        // load made.
        return Log().empty() && Find(100001) == player ? 0 : 6;
    });
    EXPECT_EQ(loaded, 0);
}

}  // namespace
