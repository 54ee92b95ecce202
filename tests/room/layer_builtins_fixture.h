// Shared by the layer built-in suites: the handlers registered in the built-in table and called
// through Builtin_Call as compiled code calls them, in a running layer-mode room started from
// rooms, tilesets and objects written with the pack writers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/game_data_state.h"
#include "core/ref_array.h"
#include "draw/background.h"
#include "pack/background_chunk_writer.h"
#include "pack/object_chunk_writer.h"
#include "pack/room_chunk_writer.h"
#include "room/camera_manager.h"
#include "room/layer_builtins.h"
#include "room/room_draw_layers.h"
#include "room/room_test_fixture.h"
#include "run/object_chunk.h"
#include "support/script_error_catch.h"

namespace layer_builtins_test {

inline RValue N(double value) {
    return RValue_Real(value);
}

// A string argument; the fixture releases it after the call.
inline RValue S(const char* text) {
    RValue value;
    RValue_InitString(&value, text);
    return value;
}

inline pack::LayerRecord Layer(const std::string& name, int32_t id, int32_t depth, int32_t type = 5) {
    pack::LayerRecord l;
    l.name = name;
    l.id = id;
    l.type = type;
    l.depth = depth;
    return l;
}

inline pack::RoomRecord LayerRoom(const std::string& name, std::vector<pack::LayerRecord> layers) {
    pack::RoomRecord r;
    r.name = name;
    r.flags = 0x20000;
    // The list is taken by value and moved on, so a list built in the call is not copied a second
    // time.
    r.layers = std::move(layers);
    return r;
}

// A tileset of `tiles` 16 x 16 tiles.
inline pack::BackgroundRecord Tileset(const std::string& name, int32_t tiles) {
    pack::BackgroundRecord b;
    b.name = name;
    b.tile_width = 16;
    b.tile_height = 16;
    b.tile_columns = tiles;
    b.frames_per_tile = 1;
    b.tile_count = tiles;
    // The ids run in order from 0: with `tiles` = 3 the list is 0, 1, 2. With one frame per tile
    // that is one entry per tile, matching tile_count.
    for (int32_t t = 0; t < tiles; ++t) b.tile_ids.push_back(static_cast<uint32_t>(t));
    return b;
}

// A test calls Load first, then the helpers. They all go through Call and so share result_, which
// holds just the latest result.
class LayerBuiltinsTest : public room_test::RoomInstancesFixture {
protected:
    void SetUp() override {
        RoomInstancesFixture::SetUp();
        Room_Init();
        // Run_Room points at the fixture's own room_, the object Load later assigns room 0 into,
        // so starting the room needs no new pointer.
        Run_Room = &room_;
        Background_ClearForTest();
        // The table is emptied before the rows go in, so the names Call looks up come from this
        // registration and not from an earlier suite.
        Builtin_ClearTable();
        int32_t count = 0;
        const LayerBuiltinRow* rows = LayerBuiltins_Rows(&count);
        for (int32_t i = 0; i < count; ++i)
            Builtin_Register(rows[i].name, rows[i].handler, rows[i].argumentCount);
        // The target room and the forced depth are global state that outlives a test. They are
        // reset here and again in TearDown, so neither this suite nor the next one starts with a
        // leftover value.
        CLayerManager::m_targetRoom = -1;
        g_TilemapGlobalMask = TileData::kDefaultMask;
        Layer_ForceDrawDepth(false, 0);
        result_ = RValue_Undefined();
    }
    void TearDown() override {
        RValue_Free(&result_);
        Builtin_ClearTable();
        CLayerManager::m_targetRoom = -1;
        Layer_ForceDrawDepth(false, 0);
        Layer_DropScriptInstance();
        Room_FreeAll();
        CCameraManager::Reset();
        Background_ClearForTest();
        RoomInstancesFixture::TearDown();
        // The image pointer refers to bytes_, which dies with the fixture, so it must not stay in
        // the global game data.
        Runner_GameData().image = nullptr;
        Runner_GameData().size = 0;
    }

    // Writes the rooms, tilesets and objects into one game file and reads them back; then room 0
    // starts as the running room.
    void Load(const std::vector<pack::RoomRecord>& rooms,
              const std::vector<pack::BackgroundRecord>& tilesets = {},
              const std::vector<pack::ObjectRecord>& objects = {run_test::Object("a"), run_test::Object("b"),
                                                                run_test::Object("c")}) {
        pack::GameDataWriter writer;
        pack::WriteObjectChunk(writer, objects, 17);
        pack::WriteBackgroundChunk(writer, tilesets);
        pack::WriteRoomChunk(writer, rooms, 17);
        // The bytes are kept in a member because the global game data holds a bare pointer into
        // them. A local vector would leave that pointer dangling once Load returns.
        bytes_ = writer.Build();
        Runner_GameData().image = bytes_.data();
        Runner_GameData().size = bytes_.size();
        GameDataImage image(bytes_.data(), bytes_.size());
        std::string error;
        GameDataChunk chunk;
        // A failed ASSERT leaves only Load, not the test that called it. The 17 given to the
        // loaders must stay the same as the one given to the writers above.
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "OBJT", &chunk));
        ASSERT_TRUE(Object_Load(image, chunk, 17, &error)) << error;
        Object_AddInternal();
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "BGND", &chunk));
        ASSERT_TRUE(Background_Load(image, chunk, &error)) << error;
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "ROOM", &chunk));
        ASSERT_TRUE(Room_Load(image, chunk, RoomLoadSettings{17, true, 60}, &error)) << error;
        // Only the first entry of `rooms` is started, after the objects and tilesets are in place;
        // the others are just loaded.
        room_.Assign(Room_Data(0), false, true);
    }

    // The returned reference is to result_, so the next call overwrites it: copy out what is
    // needed first. The arguments are released here, so build a fresh S() for each call.
    const RValue& Call(const char* name, std::vector<RValue> args) {
        int32_t id = -1;
        EXPECT_TRUE(Builtin_FindId(name, &id)) << name;
        std::vector<RValue*> pointers;
        // The pointers go into args, which must not grow or shrink until the call is over.
        for (RValue& a : args) pointers.push_back(&a);
        try {
            Builtin_Call(nullptr, nullptr, result_, static_cast<int>(args.size()), id, pointers.data());
        } catch (...) {
            // A script error arrives as an exception. The arguments are released on this path too,
            // then it travels on to ErrorOf.
            for (RValue& a : args) RValue_Free(&a);
            throw;
        }
        for (RValue& a : args) RValue_Free(&a);
        return result_;
    }
    double Real(const char* name, std::vector<RValue> args) {
        const RValue& r = Call(name, std::move(args));
        // A bool keeps its value in `real` as well, so false reads as 0.0.
        EXPECT_TRUE(r.Kind() == kValueNumber || r.Kind() == kValueBool) << name << " gave kind " << r.Kind();
        return r.real;
    }
    std::string ErrorOf(const char* name, std::vector<RValue> args) {
        // The arguments are moved out when the lambda runs, so it can be run only once.
        return ScriptErrorOf([&] { Call(name, std::move(args)); });
    }
    // The console lines a call printed.
    std::string ConsoleOf(const char* name, std::vector<RValue> args) {
        // Cleared first so that output from Load or earlier calls does not count.
        run_test::Console().clear();
        Call(name, std::move(args));
        return run_test::Console();
    }
    // The reals of an array result; {-99} when the result is no array.
    std::vector<double> ArrayOf(const char* name, std::vector<RValue> args) {
        const RValue& r = Call(name, std::move(args));
        // An empty array gives an empty vector, which a test can tell apart from {-99}.
        if (r.Kind() != kValueArray || !r.arr) return {-99};
        std::vector<double> out;
        // The elements are copied out, so the vector stays valid after the next call replaces
        // result_. Their kind is not checked.
        for (int32_t i = 0; i < r.arr->Length(); ++i) out.push_back(r.arr->ElementAt(i)->real);
        return out;
    }

    CLayer* LayerNamed(const char* name) { return CLayerManager::GetLayerFromName(&room_, name); }

    RValue result_;
    std::vector<uint8_t> bytes_;
};

}  // namespace layer_builtins_test
