// Shared by the run-loop suites: a game with its global object, a code table of the test's own
// compiled event functions, object chunks written with the pack writer and read back, and a room.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/code_object.h"
#include "core/console.h"
#include "core/game_state.h"
#include "core/gc_test_support.h"
#include "core/hooks.h"
#include "core/runtime_error.h"
#include "pack/object_chunk_writer.h"
#include "room/room.h"
#include "run/deferred_queues.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/object.h"
#include "run/object_chunk.h"
#include "run/run_install.h"
#include "support/test_support.h"

namespace run_test {

inline std::string& Console() {
    static std::string text;
    return text;
}

// Loads the objects; the error text when the load fails, "" otherwise.
inline std::string LoadObjects(const std::vector<pack::ObjectRecord>& objects, uint8_t version = 17) {
    pack::GameDataWriter writer;
    pack::WriteObjectChunk(writer, objects, version);
    static std::vector<uint8_t> bytes;  // the image stays alive, as the game's does
    bytes = writer.Build();
    GameDataChunk chunk;
    if (!tessel_test::FindChunk(bytes, "OBJT", &chunk)) return "no OBJT chunk";
    GameDataImage image(bytes.data(), bytes.size());
    std::string error;
    return Object_Load(image, chunk, version, &error) ? "" : error;
}

inline pack::ObjectRecord Object(const std::string& name, int32_t parent = -1) {
    pack::ObjectRecord o;
    o.name = name;
    o.parent = parent;
    return o;
}

inline void Handle(pack::ObjectRecord& o, int32_t type, int32_t subtype, int32_t code_id) {
    if (o.events.size() <= static_cast<size_t>(type)) o.events.resize(static_cast<size_t>(type) + 1);
    o.events[static_cast<size_t>(type)].push_back({subtype, {code_id}});
}

// The events that ran, as "code:self-id:event_object", in order.
inline std::vector<std::string>& Ran() {
    static std::vector<std::string> ran;
    return ran;
}

template <int N>
void Record(CInstance* self, CInstance*) {
    Ran().push_back(std::to_string(N) + ":" + std::to_string(self ? self->m_id : -1) + ":" +
                    std::to_string(CurrentEvent().objectIndex));
}

class RunTest : public gc_test::CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        Run_InstallHooks();
        Console().clear();
        Ran().clear();
        g_DebuggerConsoleOutput = [](const char* text) { Console() += text; };
        static GameCodeScriptEntry table[] = {
            {"tsk_Object_a", reinterpret_cast<void*>(&Record<0>), nullptr},
            {"tsk_Object_b", reinterpret_cast<void*>(&Record<1>), nullptr},
            {"tsk_Object_c", reinterpret_cast<void*>(&Record<2>), nullptr},
            {"tsk_Object_d", reinterpret_cast<void*>(&Record<3>), nullptr},
        };
        GameCode_SetScriptTable(table, 4);
        Code_InitTable(4);
        for (int i = 0; i < 4; ++i) Code_Add(i, 0);
        Run_Room = &room_;
    }
    void TearDown() override {
        // The instances die here, before the room: its lists must not name them when it clears.
        room_.m_active = {};
        room_.m_deactivated = {};
        InstanceIdMap_DeleteAll();
        for (CInstance* i : loose_) delete i;
        Run_Room = nullptr;
        Run_FreeQueues();
        Object_FreeAll();
        Code_DestroyTable();
        GameCode_SetScriptTable(nullptr, 0);
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        g_RuntimeErrorsSuppressed = false;
        g_RuntimeErrorFlag = false;
        RequestedRoom = kRoomNone;
        CollectorTest::TearDown();
    }

    // An instance in the id map and the room's active list.
    CInstance* Make(int32_t object, int32_t id, float x = 0, float y = 0) {
        auto* instance = new CInstance(x, y, id, object, true);
        instance->SetId(id, true);
        room_.InsertActiveByDepth(instance);
        return instance;
    }
    // An instance deleted by the test itself (not in the id map).
    CInstance* Loose(int32_t object, int32_t id = 0) {
        auto* instance = new CInstance(0, 0, id, object, false);
        loose_.push_back(instance);
        return instance;
    }

    CRoom room_;
    std::vector<CInstance*> loose_;
};

}  // namespace run_test
