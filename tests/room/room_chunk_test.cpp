/*
 * Writes room records into a game data image, loads the ROOM chunk back through Room_Load and
 * compares the resulting rooms, or the error text, with what went in. Some tests patch the built
 * bytes or read them with another format version, so building and loading are separate steps.
 * Loaded rooms keep pointers into the image, so they are good only as long as its buffer is. The
 * loader also fills global tables of codes, cameras and rooms, which the fixture sets up or
 * empties around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/code_object.h"
#include "core/console.h"
#include "core/game_data_state.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "draw/background.h"
#include "pack/room_chunk_writer.h"
#include "physics/physics_world.h"
#include "room/camera_manager.h"
#include "room/layer.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_install.h"
#include "room/room_list.h"
#include "room/view_camera.h"
#include "seq/hooks.h"
#include "seq/sequence_manager.h"
#include "support/test_support.h"

namespace {

class RoomChunkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Code_InitTable(8);
        // Has to be saved before the install call below, which replaces it.
        saved_add_ = Seq_AddSequenceElements;
        Room_InstallSequenceHooks();
    }
    void TearDown() override {
        // Rooms go first, while the code table and the image bytes they refer to still exist. The
        // global image pointer is cleared too, because its buffer is a member and dies with the
        // fixture.
        Room_FreeAll();
        CCameraManager::Reset();
        Background_ClearForTest();
        // The other suites of this program expect no "Sequence" layer from a room's list.
        Seq_AddSequenceElements = saved_add_;
        Code_DestroyTable();
        Runner_GameData().image = nullptr;
        Runner_GameData().size = 0;
    }

    decltype(Seq_AddSequenceElements) saved_add_ = nullptr;

    // Writes the rooms, makes the bytes the loaded image and reads the chunk back; "" on success.
    std::string Load(const std::vector<pack::RoomRecord>& rooms, RoomLoadSettings settings = {6, false, 30}) {
        pack::GameDataWriter writer;
        // Writes with the same format version that the load will use. A test that needs the two to
        // differ builds the bytes itself and calls LoadBytes.
        pack::WriteRoomChunk(writer, rooms, static_cast<uint8_t>(settings.formatVersion));
        bytes_ = writer.Build();
        return LoadBytes(settings);
    }
    // Loads whatever bytes_ holds, damaged or not. Success is an empty string, so a failing
    // comparison with "" prints the loader's own message.
    std::string LoadBytes(RoomLoadSettings settings = {6, false, 30}) {
        Runner_GameData().image = bytes_.data();
        Runner_GameData().size = bytes_.size();
        if (!tessel_test::FindChunk(bytes_, "ROOM", &room_chunk_)) return "no ROOM chunk";
        GameDataImage image(bytes_.data(), bytes_.size());
        std::string error;
        return Room_Load(image, room_chunk_, settings, &error) ? "" : error;
    }
    // The chunk's payload is a 32-bit room count followed by one 32-bit file offset per room, so
    // the offset for room 2 is read 4 + 4 x 2 = 12 bytes in.
    uint32_t RecordOffset(uint32_t index) const {
        return LE_ReadU32(bytes_.data() + room_chunk_.offset + 4 + 4 * index);
    }

    std::vector<uint8_t> bytes_;
    GameDataChunk room_chunk_{};
};

// Fields other than the name keep the record's defaults, so a test states just what it depends on.
pack::RoomRecord Room(const std::string& name) {
    pack::RoomRecord r;
    r.name = name;
    return r;
}

TEST_F(RoomChunkTest, EveryListKindRoundTrips) {
    // Half the room's 640 x 480 in each direction, so a stretched background must come out with a
    // scale of 2 on both axes.
    const int32_t small = Background_AddForTest(320, 240);
    pack::RoomRecord a = Room("rStart");
    a.caption = "Level one";
    a.width = 640;
    a.height = 480;
    a.speed = 60;
    a.persistent = true;
    a.colour = 0x123456;
    a.show_colour = false;
    a.creation_code = 5;
    a.flags = 0x30003;
    a.backgrounds.resize(2);
    a.backgrounds[0] = {true, true, small, 3, 4, false, true, 2, -1, true};
    a.backgrounds[1].index = 77;  // names nothing
    a.backgrounds[1].stretch = true;
    a.views.resize(2);
    a.views[1] = {true, 10, 20, 300, 200, 1, 2, 600, 400, 8, 9, 4, 5, 3};
    a.instances.resize(2);
    a.instances[0].creation_code = 2;
    a.instances[0].pre_create_code = -1;
    a.instances[1].creation_code = -1;
    a.instances[1].pre_create_code = 3;
    a.tiles.resize(3);
    a.physics = true;
    a.gravity_x = 0.0f;
    a.gravity_y = 9.8f;
    a.pixel_to_metre = 0.05f;
    a.sequences = {4, 1};
    // An empty record keeps its place in the table: the count stays 3, index 1 has no room, and
    // "rEnd" is still index 2.
    pack::RoomRecord empty;
    empty.empty = true;
    pack::RoomRecord c = Room("rEnd");
    c.flags = 0x10001;
    ASSERT_EQ(Load({a, empty, c}, {6, true, 59.9f}), "");

    ASSERT_EQ(Room_Count(), 3);
    EXPECT_FALSE(Room_Exists(1));
    EXPECT_EQ(Room_Data(1), nullptr);
    EXPECT_STREQ(Room_NameOf(1), "<undefined>");
    EXPECT_STREQ(Room_NameOf(-1), "<undefined>");
    EXPECT_STREQ(Room_NameOf(0), "rStart");
    EXPECT_STREQ(Room_NameOf(2), "rEnd");

    const CRoom& r = *Room_Data(0);
    EXPECT_STREQ(r.m_caption, "Level one");
    // The caption is a copy outside the image, unlike the instance entries further down, which
    // stay pointers into it.
    EXPECT_FALSE(Wad_ContainsPointer(r.m_caption));
    EXPECT_STREQ(r.m_creationCodeText, "");
    ASSERT_NE(r.m_creationCode, nullptr);
    EXPECT_EQ(r.m_creationCode->m_index, 5);
    EXPECT_EQ(r.m_speed, 60);
    EXPECT_TRUE(r.m_persistent);
    EXPECT_EQ(r.m_colour, 0x123456u);
    EXPECT_FALSE(r.m_showColour);
    EXPECT_TRUE(r.m_viewsEnabled);
    EXPECT_TRUE(r.m_clearViewBackground);
    EXPECT_TRUE(r.m_clearDisplayBuffer);
    EXPECT_EQ(r.m_record, bytes_.data() + RecordOffset(0));

    EXPECT_TRUE(r.m_physicsEnabled);
    // The room stores gravity as whole numbers, so 9.8 becomes 9, and the physics world is given
    // the shortened value, not the one from the file.
    EXPECT_EQ(r.m_gravityX, 0);
    EXPECT_EQ(r.m_gravityY, 9);
    ASSERT_NE(r.m_physicsWorld, nullptr);
    EXPECT_EQ(r.m_physicsWorld->GetUpdateSpeed(), 59);  // layer mode: the game's rate, truncated
    EXPECT_EQ(r.m_physicsWorld->GetScale(), 0.05f);
    EXPECT_EQ(r.m_physicsWorld->GetGravity().y, 9.0f);

    const RoomBackground& b0 = *r.m_backgrounds[0];
    EXPECT_TRUE(b0.visible && b0.foreground);
    EXPECT_EQ(b0.index, small);
    EXPECT_EQ(b0.x, 3.0f);
    EXPECT_EQ(b0.y, 4.0f);
    EXPECT_FALSE(b0.tileHorizontally);
    EXPECT_TRUE(b0.tileVertically);
    EXPECT_EQ(b0.hSpeed, 2.0f);
    EXPECT_EQ(b0.vSpeed, -1.0f);
    EXPECT_EQ(b0.xScale, 2.0f);
    EXPECT_EQ(b0.yScale, 2.0f);
    EXPECT_EQ(b0.blend, 0xFFFFFF);
    EXPECT_EQ(b0.alpha, 1.0f);
    // This background asks to be stretched too, but index 77 names no image whose size could be
    // divided by, so the scale stays 1.
    EXPECT_EQ(r.m_backgrounds[1]->xScale, 1.0f);
    EXPECT_EQ(r.m_backgrounds[1]->yScale, 1.0f);

    const RoomView& v = *r.m_views[1];
    EXPECT_TRUE(v.visible);
    EXPECT_EQ(v.viewX, 10.0f);
    EXPECT_EQ(v.viewHeight, 200.0f);
    EXPECT_EQ(v.portX, 1);
    EXPECT_EQ(v.portHeight, 400);
    EXPECT_EQ(v.borderH, 8);
    EXPECT_EQ(v.speedV, 5);
    EXPECT_EQ(v.objectFollowed, 3);
    EXPECT_EQ(v.angle, 0.0f);
    // Each view read from the file gets a camera of its own, set up from the view's source size
    // and followed object. View 1 is the last view in the file, so its camera is the latest one
    // created.
    const CCamera* camera = CCameraManager::GetCamera(v.cameraId);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->m_viewWidth, 300.0f);
    EXPECT_EQ(camera->m_targetObject, 3);
    EXPECT_EQ(CCameraManager::FirstSlotForNewCameras(), CCameraManager::LastCreatedSlot());
    EXPECT_EQ(CCameraManager::LastCreatedSlot(), v.cameraId);
    EXPECT_NE(r.m_views[0]->cameraId, -1);

    ASSERT_NE(r.m_instanceEntries, nullptr);
    ASSERT_EQ(r.m_instanceEntries->count, 2);
    // Codes are added creation then pre-create, entry by entry.
    const int32_t expected[2][2] = {{0, 1}, {2, 3}};
    const int32_t code_index[2][2] = {{2, -1}, {-1, 3}};
    for (int e = 0; e < 2; ++e) {
        const uint8_t* entry = r.m_instanceEntries->Entry(e);
        EXPECT_TRUE(Wad_ContainsPointer(entry));
        for (int k = 0; k < 2; ++k) {
            // The loader writes into the image: the words at 0x10 and 0x2C of an entry now hold
            // code table slots in place of the code indices from the file. An index of -1 uses up
            // a slot too, with a null code, so the four words become 0, 1, 2 and 3.
            const int32_t slot = LE_ReadI32(entry + (k == 0 ? 0x10 : 0x2C));
            EXPECT_EQ(slot, expected[e][k]);
            CCode* code = Code_GetByIndex(slot);
            if (code_index[e][k] == -1)
                EXPECT_EQ(code, nullptr);
            else
                EXPECT_EQ(code->m_index, code_index[e][k]);
        }
    }
    EXPECT_EQ(r.m_tileCount, 3);
    // Loading records the tile count and the entries but builds no tiles yet.
    EXPECT_EQ(r.m_tiles, nullptr);
    ASSERT_NE(r.m_tileEntries, nullptr);
    EXPECT_EQ(r.m_tileEntries->count, 3);

    // The list makes the "Sequence" layer; neither index names a sequence, so it stays empty.
    const CLayer* sequence_layer = CLayerManager::GetLayerFromName(const_cast<CRoom*>(&r), "Sequence");
    ASSERT_NE(sequence_layer, nullptr);
    EXPECT_EQ(sequence_layer->m_elements.count, 0);

    // A room without lists is not uniform: the instance entries are a null pointer, while the tile
    // entries exist with a count of 0. Code that walks the instances has to test the pointer
    // first.
    const CRoom& e = *Room_Data(2);
    EXPECT_EQ(e.m_caption, nullptr);
    EXPECT_EQ(e.m_creationCode, nullptr);
    EXPECT_TRUE(e.m_viewsEnabled);
    EXPECT_EQ(e.m_instanceEntries, nullptr);
    EXPECT_EQ(LE_ReadU32(bytes_.data() + RecordOffset(2) + 0x30), 0u);
    EXPECT_EQ(e.m_tileEntries->count, 0);
}

TEST_F(RoomChunkTest, TheInstalledHookAnswersRoomNames) {
    ASSERT_EQ(Load({Room("rOnly")}), "");
    // Room_Name is a global hook shared with other tests, so the earlier function is kept and put
    // back at the end.
    const char* (*before)(int) = Room_Name;
    Room_InstallHooks();
    EXPECT_STREQ(Room_Name(0), "rOnly");
    EXPECT_STREQ(Room_Name(1), "<undefined>");
    Room_Name = before;
}

// Bit 0 turns the views on, independently of the upper half. There, 0x10000 asks for clearing the
// display buffer and the sequence list is read for 0x30000; 0x20000 alone is not enough. -1 is a
// special case: although all its bits are set, neither of those two applies.
TEST_F(RoomChunkTest, FlagsSelectTheListsRead) {
    struct Case {
        int32_t flags;
        bool views, clear_display, sequences;
    };
    for (const Case& c : {Case{0x10001, true, true, false}, Case{0x20005, true, false, false},
                          Case{0x30000, false, true, true}, Case{-1, true, false, false}}) {
        SCOPED_TRACE(c.flags);
        pack::RoomRecord r = Room("r");
        r.flags = c.flags;
        // The list is in each record whatever the flags say, so a missing "Sequence" layer means
        // the loader did not read it. The index need not name a sequence for the layer to be made.
        r.sequences = {2};
        ASSERT_EQ(Load({r}), "");
        EXPECT_EQ(Room_Data(0)->m_viewsEnabled, c.views);
        EXPECT_EQ(Room_Data(0)->m_clearDisplayBuffer, c.clear_display);
        EXPECT_EQ(CLayerManager::GetLayerFromName(Room_Data(0), "Sequence") != nullptr, c.sequences);
    }
}

TEST_F(RoomChunkTest, PhysicsNeedsFormatSixAndConvertsSafely) {
    struct Case {
        int32_t version;
        bool layer_mode;
        float gx, gy;
        bool enabled;
        int32_t want_gx, want_gy, rate;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Gravity is cut toward zero, so -2.7 gives -2. NaN becomes 0 and values beyond the 32-bit
    // range stop at its ends, since a plain cast of such floats is undefined in C++. The rate is
    // the room's speed 45, or in layer mode the game's 20.5 cut to 20.
    for (const Case& c :
         {Case{5, false, 0, 9.8f, false, 0, 0, 0}, Case{6, false, -2.7f, 9.8f, true, -2, 9, 45},
          Case{6, true, nan, 1e20f, true, 0, 2147483647, 20},
          Case{9, false, -1e20f, 0, true, -2147483647 - 1, 0, 45}}) {
        SCOPED_TRACE(c.version);
        pack::RoomRecord r = Room("r");
        r.speed = 45;
        r.physics = true;
        r.gravity_x = c.gx;
        r.gravity_y = c.gy;
        std::vector<pack::RoomRecord> rooms{r};
        pack::GameDataWriter writer;
        // Physics fields present in the file even for the older version.
        pack::WriteRoomChunk(writer, rooms, 6);
        bytes_ = writer.Build();
        // The version passed here can differ from the 6 the bytes were written with. With 5 the
        // physics fields are present but ignored, so the room gets no world and zero gravity.
        ASSERT_EQ(LoadBytes({c.version, c.layer_mode, 20.5f}), "");
        const CRoom& room = *Room_Data(0);
        EXPECT_EQ(room.m_physicsEnabled, c.enabled);
        EXPECT_EQ(room.m_physicsWorld != nullptr, c.enabled);
        EXPECT_EQ(room.m_gravityX, c.want_gx);
        EXPECT_EQ(room.m_gravityY, c.want_gy);
        if (room.m_physicsWorld) {
            EXPECT_EQ(room.m_physicsWorld->GetUpdateSpeed(), c.rate);
        }
    }
}

TEST_F(RoomChunkTest, AScaleThatIsNotAPositiveNumberGivesNoWorld) {
    // Static so that the lambda below can use it without a capture, which keeps it convertible to
    // a plain function pointer. Being static it also keeps its text between runs, hence the clear
    // that follows.
    static std::string console;
    console.clear();
    g_DebuggerConsoleOutput = [](const char* text) { console += text; };
    const bool was_on = Console_LogFile(1).enabled;
    Console_LogFile(1).enabled = true;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Zero, negative, NaN and both infinities each have to be refused; a test for "not above 0"
    // alone would let positive infinity through, and NaN as well if written as a comparison with
    // <=.
    for (const float scale : {0.0f, -0.1f, nan, inf, -inf}) {
        SCOPED_TRACE(scale);
        console.clear();
        pack::RoomRecord r = Room("rBadScale");
        r.physics = true;
        r.pixel_to_metre = scale;
        ASSERT_EQ(Load({r}, {6, false, 60}), "");
        const CRoom& room = *Room_Data(0);
        // The load succeeds and the room still counts as having physics, but there is no world.
        // Code that uses the world must therefore check the pointer, not the flag.
        EXPECT_TRUE(room.m_physicsEnabled);
        EXPECT_EQ(room.m_physicsWorld, nullptr);
        // The message is searched for by its beginning, so other console text around it and the
        // wording after it do not matter.
        EXPECT_NE(console.find("Room rBadScale: the physics scale"), std::string::npos) << console;
    }
    g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
    Console_LogFile(1).enabled = was_on;
}

// Damage applied to a written file: the byte position and the word written there.
TEST_F(RoomChunkTest, DamagedChunksStopWithAMessage) {
    // One view, one background and one instance give the patches below a list and an entry to
    // damage.
    pack::RoomRecord base = Room("rDamaged");
    base.caption = "cap";
    base.views.resize(1);
    base.backgrounds.resize(1);
    base.instances.resize(1);
    struct Case {
        const char* what;
        std::vector<pack::RoomRecord> rooms;
        // Patches the built bytes; the record's file offset is given.
        void (*patch)(std::vector<uint8_t>& bytes, uint32_t chunk, uint32_t record);
        const char* message;
    };
    // Takes the records by value, so `base` stays as it is for the other cases. Nine is one more
    // than a room's 8 slots; the writer can produce such a file itself, so these cases need no
    // patch.
    auto nine = [](std::vector<pack::RoomRecord> r, bool views) {
        if (views)
            r[0].views.resize(9);
        else
            r[0].backgrounds.resize(9);
        return r;
    };
    const std::vector<Case> cases = {
        {"truncated payload",
         {base},
         [](std::vector<uint8_t>& b, uint32_t chunk, uint32_t) { LE_WriteU32(b.data() + chunk, 0x40000000); },
         "ROOM: room table of 1073741824 rooms runs past the end of the chunk at offset 0x"},
        {"record past the end",
         {base},
         [](std::vector<uint8_t>& b, uint32_t chunk, uint32_t) {
             // The record now starts inside the file, 8 bytes before its end, so checking the
             // start alone would accept it.
             LE_WriteU32(b.data() + chunk + 4, static_cast<uint32_t>(b.size() - 8));
         },
         "ROOM: room 0: record runs past the end of the game data at offset 0x"},
        {"string without terminator",
         {base},
         [](std::vector<uint8_t>& b, uint32_t, uint32_t record) {
             // The caption is moved to the last byte of the file, and that byte is no longer a
             // zero: a search for the terminator must stop at the end of the data.
             b.back() = 'x';
             LE_WriteU32(b.data() + record + 4, static_cast<uint32_t>(b.size() - 1));
         },
         "ROOM: room 0: caption text is outside the game data or unterminated at offset 0x"},
        {"entry past the end",
         {base},
         [](std::vector<uint8_t>& b, uint32_t, uint32_t record) {
             const uint32_t list = LE_ReadU32(b.data() + record + 0x30);
             // A list is a count followed by the entries' offsets, so list + 4 holds the offset of
             // entry 0. An instance entry has a word at 0x2C and needs at least 48 bytes, but only
             // 20 are left.
             LE_WriteU32(b.data() + list + 4, static_cast<uint32_t>(b.size() - 20));
         },
         "ROOM: room 0: instance entry 0 runs past the end of the game data at offset 0x"},
        // Sizes and ports are summed later (a port's right edge); out of range they are refused.
        {"port x near the top of 32 bits",
         {base},
         [](std::vector<uint8_t>& b, uint32_t, uint32_t record) {
             const uint32_t list = LE_ReadU32(b.data() + record + 0x2C);
             // 0x7FFFFFF0 is 2147483632, still a valid positive number, but a width above 15 added
             // to it would overflow a signed 32-bit integer.
             LE_WriteU32(b.data() + LE_ReadU32(b.data() + list + 4) + 0x14, 0x7FFFFFF0u);
         },
         "ROOM: room 0: view 0 port x 2147483632 is out of range at offset 0x"},
        {"negative port height",
         {base},
         [](std::vector<uint8_t>& b, uint32_t, uint32_t record) {
             const uint32_t list = LE_ReadU32(b.data() + record + 0x2C);
             // Read as a signed word, 0x80000000 is -2147483648, the lowest value there is.
             LE_WriteU32(b.data() + LE_ReadU32(b.data() + list + 4) + 0x20, 0x80000000u);
         },
         "ROOM: room 0: view 0 port height -2147483648 is out of range at offset 0x"},
        {"room width",
         {base},
         [](std::vector<uint8_t>& b, uint32_t, uint32_t record) {
             LE_WriteU32(b.data() + record + 0x08, 0x40000000u);
         },
         "ROOM: room 0: width 1073741824 is out of range at offset 0x"},
        {"nine views", nine({base}, true), nullptr,
         "ROOM: room 0: view list has 9 entries (at most 8) at offset 0x"},
        {"nine backgrounds", nine({base}, false), nullptr,
         "ROOM: room 0: background list has 9 entries (at most 8) at offset 0x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pack::GameDataWriter writer;
        pack::WriteRoomChunk(writer, c.rooms, 6);
        bytes_ = writer.Build();
        // The chunk is located while the file is still intact, because the patches need its offset
        // and the damage must not affect the search.
        GameDataImage image(bytes_.data(), bytes_.size());
        std::vector<GameDataChunk> chunks;
        std::string error;
        ASSERT_TRUE(image.Chunks(&chunks, &error));
        uint32_t chunk = 0;
        for (const GameDataChunk& each : chunks)
            if (std::string(each.tag) == "ROOM") chunk = each.offset;
        // The third argument is the file offset of room 0, taken from the first table entry before
        // the patch runs, so a patch may overwrite that entry.
        if (c.patch) c.patch(bytes_, chunk, LE_ReadU32(bytes_.data() + chunk + 4));
        // A copy exactly the image's size, so the sanitizer sees any read or write outside it.
        std::vector<uint8_t> exact(bytes_);
        bytes_.swap(exact);
        const std::string message = LoadBytes();
        // Compares the beginning of the message only: each expected text stops just before the
        // offset, which depends on the layout of the written file.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        // A load may have left rooms that point into bytes_, and the next case replaces that
        // buffer.
        Room_FreeAll();
    }
}

}  // namespace
