// Shared by the run-loop suites: rooms read from a ROOM chunk, objects from an OBJT chunk, and a
// table of compiled handlers each test fills with its own bodies; the game is started and ended
// through the real room flow.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/code_object.h"
#include "core/game_data_state.h"
#include "draw/draw_state.h"
#include "pack/room_chunk_writer.h"
#include "room/room_list.h"
#include "room/room_test_fixture.h"
#include "run/room_flow.h"
#include "run/run_frame.h"

namespace run_loop_test {

constexpr int kHandlerCount = 24;

using Body = std::function<void(CInstance* self)>;

inline std::vector<Body>& Bodies() {
    static std::vector<Body> bodies(kHandlerCount);
    return bodies;
}

// Bodies that also see the other instance (Collision events); a slot runs its Body when it has one.
using PairBody = std::function<void(CInstance* self, CInstance* other)>;

inline std::vector<PairBody>& PairBodies() {
    static std::vector<PairBody> bodies(kHandlerCount);
    return bodies;
}

// What ran, in order, as the tests name it.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

template <int N>
void Slot(CInstance* self, CInstance* other) {
    if (Bodies()[N])
        Bodies()[N](self);
    else if (PairBodies()[N])
        PairBodies()[N](self, other);
}

template <int... N>
void FillTable(GameCodeScriptEntry* table, std::integer_sequence<int, N...>) {
    ((table[N] = GameCodeScriptEntry{"tsk_handler", reinterpret_cast<void*>(&Slot<N>), nullptr}), ...);
}

class RunLoopTest : public room_test::RoomInstancesFixture {
protected:
    void SetUp() override {
        RoomInstancesFixture::SetUp();
        static GameCodeScriptEntry table[kHandlerCount];
        FillTable(table, std::make_integer_sequence<int, kHandlerCount>{});
        Code_DestroyTable();
        GameCode_SetScriptTable(table, kHandlerCount);
        Code_InitTable(kHandlerCount);
        for (int i = 0; i < kHandlerCount; ++i) Code_Add(i, 0);
        for (Body& body : Bodies()) body = nullptr;
        for (PairBody& body : PairBodies()) body = nullptr;
        Log().clear();
        Room_Init();
        Run_Room = nullptr;
        RequestedRoom = kRoomNone;
        Run_DrawEnabled = true;
        Run_StepCounter = 0;
    }
    void TearDown() override {
        for (Body& body : Bodies()) body = nullptr;
        for (PairBody& body : PairBodies()) body = nullptr;
        Run_End();
        Run_FreeCarriedInstances();
        Run_Room = nullptr;
        Room_FreeAll();
        Runner_GameData().image = nullptr;
        Runner_GameData().size = 0;
        Run_DrawEnabled = true;
        RoomInstancesFixture::TearDown();
    }

    // Handler `code` runs `body`; its code id for object events.
    static int32_t On(int32_t code, Body body) {
        Bodies()[static_cast<size_t>(code)] = std::move(body);
        return code;
    }
    static int32_t OnPair(int32_t code, PairBody body) {
        PairBodies()[static_cast<size_t>(code)] = std::move(body);
        return code;
    }
    // A handler that logs "<text>:<self id>".
    static int32_t Logs(int32_t code, const std::string& text) {
        return On(code,
                  [text](CInstance* self) { Log().push_back(text + ":" + std::to_string(self->m_id)); });
    }

    void LoadRooms(const std::vector<pack::RoomRecord>& rooms) {
        pack::GameDataWriter writer;
        pack::WriteRoomChunk(writer, rooms, 17);
        roomBytes_ = writer.Build();
        Runner_GameData().image = roomBytes_.data();
        Runner_GameData().size = roomBytes_.size();
        GameDataImage image(roomBytes_.data(), roomBytes_.size());
        GameDataChunk chunk;
        ASSERT_TRUE(tessel_test::FindChunk(roomBytes_, "ROOM", &chunk));
        std::string error;
        ASSERT_TRUE(Room_Load(image, chunk, RoomLoadSettings{17, GameDataV2, 60}, &error)) << error;
        // The room order: the rooms in index order, in a header payload of its own.
        const uint32_t at = Room_OrderOffset(0);
        orderBytes_.assign(at + 4 + 4 * rooms.size(), 0);
        orderBytes_[at] = static_cast<uint8_t>(rooms.size());
        for (size_t i = 0; i < rooms.size(); ++i) orderBytes_[at + 4 + 4 * i] = static_cast<uint8_t>(i);
        GameDataImage header(orderBytes_.data(), orderBytes_.size());
        GameDataChunk gen8{"GEN8", 0, static_cast<uint32_t>(orderBytes_.size())};
        ASSERT_TRUE(Room_LoadOrder(header, gen8, &error)) << error;
    }
    void LoadObjectList(const std::vector<pack::ObjectRecord>& objects) {
        ASSERT_EQ(run_test::LoadObjects(objects), "");
        Object_AddInternal();
    }
    static pack::RoomInstanceEntry Entry(int32_t object, int32_t id, int32_t x = 0, int32_t y = 0) {
        pack::RoomInstanceEntry e;
        e.object = object;
        e.id = id;
        e.x = x;
        e.y = y;
        return e;
    }
    // Starts the game in the first room of the order.
    static void Start() { StartGame(); }
    static std::vector<int32_t> ActiveIds() {
        std::vector<int32_t> ids;
        if (Run_Room)
            for (const CInstance* i = Run_Room->m_active.first; i; i = i->m_roomNext) ids.push_back(i->m_id);
        return ids;
    }

    std::vector<uint8_t> roomBytes_;
    std::vector<uint8_t> orderBytes_;
};

}  // namespace run_loop_test
