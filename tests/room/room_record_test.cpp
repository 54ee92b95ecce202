/*
 * Pins down the state a CRoom keeps: the values a new room starts with, what Clear resets or
 * leaves alone, the layout of a blank record, and what deleting a room does to its instances. The
 * new-room and Clear tests compare against one shared list of defaults, so the two cannot drift
 * apart. Some tests change global state such as GameDataV2, the game data image or the persistent
 * instance list, and put it back before the next test. The rest covers the bounds of the game data
 * image and the line limit of the active list dump.
 */
#include <cstring>

#include "core/game_data_state.h"
#include "core/little_endian.h"
#include "core/path_text.h"
#include "room/room_list.h"
#include "run/run_test_support.h"

namespace {

using run_test::Console;
using run_test::LoadObjects;
using run_test::Object;
using run_test::Ran;
using run_test::RunTest;

// A view's surfaceId and cameraId are left out on purpose: Clear keeps the surface, and resets the
// camera only in layer mode, so the callers check those two themselves.
void ExpectDefaults(const CRoom& room) {
    EXPECT_EQ(room.m_width, 640);
    EXPECT_EQ(room.m_height, 480);
    EXPECT_EQ(room.m_speed, 30);
    EXPECT_EQ(room.m_colour, 0xC0C0C0u);
    EXPECT_TRUE(room.m_showColour);
    EXPECT_FALSE(room.m_persistent);
    EXPECT_FALSE(room.m_viewsEnabled);
    EXPECT_FALSE(room.m_clearViewBackground);
    EXPECT_FALSE(room.m_clearDisplayBuffer);
    EXPECT_FALSE(room.m_physicsEnabled);
    EXPECT_EQ(room.m_tileLookupCache, -1);
    EXPECT_EQ(room.m_layerMap.Capacity(), 128u);
    EXPECT_EQ(room.m_elementMap.Capacity(), 128u);
    EXPECT_EQ(room.m_instanceElementMap.Capacity(), 128u);
    for (const RoomBackground* b : room.m_backgrounds) {
        EXPECT_EQ(b->index, -1);
        EXPECT_TRUE(b->tileHorizontally && b->tileVertically);
        EXPECT_EQ(b->xScale, 1.0f);
        EXPECT_EQ(b->yScale, 1.0f);
        EXPECT_EQ(b->blend, 0xFFFFFF);
        EXPECT_EQ(b->alpha, 1.0f);
    }
    for (const RoomView* v : room.m_views) {
        EXPECT_EQ(v->viewWidth, 640.0f);
        EXPECT_EQ(v->viewHeight, 480.0f);
        EXPECT_EQ(v->portWidth, 640);
        EXPECT_EQ(v->portHeight, 480);
        EXPECT_EQ(v->viewX + v->viewY, 0.0f);
        EXPECT_EQ(v->portX + v->portY, 0);
        EXPECT_EQ(v->borderH, 32);
        EXPECT_EQ(v->borderV, 32);
        EXPECT_EQ(v->speedH, -1);
        EXPECT_EQ(v->speedV, -1);
        EXPECT_EQ(v->objectFollowed, -1);
    }
}

class RoomRecordTest : public RunTest {
protected:
    // GameDataV2 is global, so a test that switched layer mode on would otherwise pass it to the
    // tests after it.
    void TearDown() override {
        GameDataV2 = false;
        RunTest::TearDown();
    }
};

TEST_F(RoomRecordTest, NewRoomHasTheDefaults) {
    CRoom room;
    ExpectDefaults(room);
    for (const RoomView* v : room.m_views) {
        EXPECT_EQ(v->surfaceId, -1);
        EXPECT_EQ(v->cameraId, -1);
    }
}

TEST_F(RoomRecordTest, ClearRestoresDefaultsAndKeepsWhatItMust) {
    for (bool layer_mode : {false, true}) {
        SCOPED_TRACE(layer_mode);
        GameDataV2 = layer_mode;
        CRoom room;
        room.m_width = 10;
        room.m_speed = 60;
        room.m_viewsEnabled = true;
        room.m_clearDisplayBuffer = true;
        room.m_backgrounds[3]->index = 4;
        room.m_backgrounds[3]->xScale = 2;
        room.m_views[2]->surfaceId = 7;
        room.m_views[2]->cameraId = 9;
        room.m_views[2]->portWidth = 5;
        room.m_ownsEntries = true;
        CCode* code = reinterpret_cast<CCode*>(&room);  // never dereferenced by Clear
        room.m_creationCode = code;
        int32_t ids[4] = {1, 2, 3, 4};
        // This list points at a stack array with 2 of 4 slots used; Clear must leave both the
        // pointer and the count as they are.
        room.m_effectLayerIds = {ids, 2, 4};
        room.m_sequenceElementIds.ids =
            static_cast<int32_t*>(MemoryManager::Alloc(16, __FILE__, __LINE__, true));
        // Unlike the effect ids, this list is emptied by Clear, which sets the count from 3 to 0
        // but keeps the block for reuse.
        room.m_sequenceElementIds.count = 3;
        room.m_sequenceElementIds.capacity = 4;
        int32_t* kept_ids = room.m_sequenceElementIds.ids;
        room.m_tiles = static_cast<RoomTileRecord*>(
            MemoryManager::Alloc(sizeof(RoomTileRecord), __FILE__, __LINE__, true));
        room.m_tileCount = room.m_tileCapacity = 1;
        room.m_tileLookupCache = 0;
        room.m_pendingCreationIds = static_cast<int32_t*>(MemoryManager::Alloc(8, __FILE__, __LINE__, true));
        room.m_pendingCreationCount = 2;

        room.Clear();
        ExpectDefaults(room);
        EXPECT_EQ(room.m_views[2]->surfaceId, 7);
        EXPECT_EQ(room.m_views[2]->cameraId, layer_mode ? -1 : 9);
        EXPECT_TRUE(room.m_ownsEntries);
        EXPECT_EQ(room.m_creationCode, code);
        EXPECT_EQ(room.m_effectLayerIds.ids, ids);
        EXPECT_EQ(room.m_effectLayerIds.count, 2);
        EXPECT_EQ(room.m_sequenceElementIds.count, 0);
        EXPECT_EQ(room.m_sequenceElementIds.ids, kept_ids);
        EXPECT_EQ(room.m_tiles, nullptr);
        EXPECT_EQ(room.m_tileCount + room.m_tileCapacity, 0);
        EXPECT_EQ(room.m_pendingCreationIds, nullptr);
        EXPECT_EQ(room.m_pendingCreationCount, 0);
        // The room is about to be destroyed, so the made-up code pointer and the stack array are
        // detached from it first.
        room.m_creationCode = nullptr;
        room.m_effectLayerIds = {};
        room.m_ownsEntries = false;
    }
}

TEST_F(RoomRecordTest, BlankRecordHoldsTwoEmptyListsAndTheSpeed) {
    CRoom room;
    room.CreateBlankRecord();
    ASSERT_NE(room.m_record, nullptr);
    // The words at 0x30 and 0x34 are offsets from the start of the record, 88 and 96. Each leads
    // to an 8-byte list pointer, which is why two memcpy calls of 8 bytes fetch them below.
    EXPECT_EQ(LE_ReadU32(room.m_record + 0x30), 88u);
    EXPECT_EQ(LE_ReadU32(room.m_record + 0x34), 96u);
    EXPECT_EQ(LE_ReadI32(room.m_record + 0x10), 30);
    RoomEntryList* lists[2];
    std::memcpy(&lists[0], room.m_record + 88, 8);
    std::memcpy(&lists[1], room.m_record + 96, 8);
    for (RoomEntryList* list : lists) {
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count, 0);
    }
    EXPECT_EQ(room.m_tileEntries, lists[1]);
    EXPECT_TRUE(room.m_ownsEntries);
}

TEST_F(RoomRecordTest, WadContainsPointerIncludesBothEnds) {
    std::vector<uint8_t> image(64);
    GameDataState& data = Runner_GameData();
    // The image starts 8 bytes into a 64-byte block, so start - 1 and start + 33 still point
    // inside real memory while lying outside the 32-byte image.
    data.image = image.data() + 8;
    data.size = 32;
    const uint8_t* start = data.image;
    EXPECT_TRUE(Wad_ContainsPointer(start));
    EXPECT_TRUE(Wad_ContainsPointer(start + 32));
    EXPECT_FALSE(Wad_ContainsPointer(start - 1));
    EXPECT_FALSE(Wad_ContainsPointer(start + 33));
    data.image = nullptr;
    data.size = 0;
}

TEST_F(RoomRecordTest, TeardownInLayerModeRunsCleanUpOnlyOnPlainActiveInstances) {
    pack::ObjectRecord o = Object("oThing");
    run_test::Handle(o, kEventCleanUp, 0, 0);
    ASSERT_EQ(LoadObjects({o}), "");
    GameDataV2 = true;
    auto* room = new CRoom;
    std::vector<CInstance*> made;
    // The five instances get ids 100001 to 100005. Only the first has no flag set, so it alone may
    // run Clean Up; the last is persistent and also goes into the persistent list.
    for (uint32_t flags : {0u, uint32_t{kInstancePersistent}, uint32_t{kInstanceFlagDeactivated},
                           uint32_t{kInstanceDeleted}, uint32_t{kInstancePersistent}}) {
        const int32_t id = 100001 + static_cast<int32_t>(made.size());
        auto* i = new CInstance(0, 0, id, 0, true);
        i->SetId(id, true);
        i->m_instanceFlags |= flags;
        room->AppendActive(i);
        made.push_back(i);
    }
    CInstance* carried = made.back();
    Run_PersistentInstances().AddOnce(carried, 8);
    // Forgets events logged during setup, so the single entry expected below can only come from
    // the delete.
    Ran().clear();
    delete room;
    EXPECT_EQ(Run_Room, &room_);  // the previous current room is back
    ASSERT_EQ(Ran().size(), 1u);
    EXPECT_EQ(Ran()[0].rfind("0:100001:", 0), 0u);
    // The carried instance was appended last, behind four others, so a null link here shows that
    // it was taken out of the dying room's list.
    EXPECT_EQ(carried->m_roomPrevious, nullptr);
    EXPECT_NE(carried->m_object, nullptr);
    for (CInstance* i : made) i->m_roomNext = i->m_roomPrevious = nullptr;
    Run_PersistentInstances().Clear();
}

TEST_F(RoomRecordTest, DumpActiveListStopsAtAThousandLines) {
    ASSERT_EQ(LoadObjects({Object("oDot")}), "");
    CRoom room;
    for (int32_t n = 0; n < 1500; ++n) room.AppendActive(Loose(0));
    Console().clear();
    room.DumpActiveList();
    EXPECT_EQ(Console().rfind("Dump active list\n", 0), 0u);
    size_t lines = 0;
    for (char c : Console()) lines += c == '\n';
    // One heading plus 1000 instances makes 1001 lines; the other 500 instances are not printed.
    EXPECT_EQ(lines, 1001u);
    EXPECT_NE(Console().find("\toDot\n"), std::string::npos);
    EXPECT_NE(Console().find("0x"), std::string::npos);
    // The instances are tracked in loose_, so the room lets go of its list before it is destroyed
    // and their links are cleared.
    room.m_active = {};
    for (CInstance* i : loose_) i->m_roomNext = i->m_roomPrevious = nullptr;
}

}  // namespace
