// The game-data description as the debugger reads it: a game of assembled code with a script and
// an object with events, packed by tessel-pack and loaded by the real loader, described into a
// reply buffer and read back field by field.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "core/builtin_table.h"
#include "core/code_object.h"
#include "core/script.h"
#include "pack/chunk_writers.h"
#include "pack/room_chunk_writer.h"
#include "pack/timeline_chunk_writer.h"
#include "room/room_list.h"
#include "run/object.h"
#include "run/object_chunk.h"
#include "runner/hooks_install.h"
#include "seq/seq_install.h"
#include "seq/timeline.h"
#include "support/test_support.h"
#include "vm/debug_game_data.h"
#include "vm/debug_handles.h"
#include "vm/debug_reply_reader.h"
#include "vm/interpreter_support.h"

namespace {

using vm_test::ReplyReader;

// Adds the object chunk to what the base fixture can load, and clears rooms and timelines after
// each test.
class DebugGameDataTest : public vm_test::InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        // The reader has to be registered before a game with object records is loaded. The room
        // and timeline readers are registered by the test that needs them.
        Object_RegisterChunkReader();
    }
    void TearDown() override {
        // The loaded rooms and timelines go before the image they were read from.
        Room_Init();
        TimeLine_Free();
        InterpreterTest::TearDown();
    }
};

// Reads the reply from start to end without seeking. One field of the wrong width would shift
// everything after it, so the final check for leftover bytes also covers the sections in between.
TEST_F(DebugGameDataTest, TheReplyListsEveryCodeObjectScriptFunctionAndEventWithItsHandle) {
    pack::ObjectRecord thing;
    thing.name = "oThing";
    thing.depth = 5;
    // An object record has one event list for each of the 15 event types. The index into events is
    // the type, and a list may stay empty.
    thing.events.resize(15);
    thing.events[0].push_back({0, {1}});  // Create: code 1
    thing.events[3].push_back({2, {2}});  // Step, subtype 2: code 2
    // Code indices follow the order of the text: main 0, ev_create 1, ev_step 2, helper 3. The
    // event lists above depend on that order.
    Load(".code main\n exit.i\n.code ev_create\n exit.i\n.code ev_step\n exit.i\n.code helper\n exit.i\n",
         {"helper"}, {thing});

    std::unique_ptr<Buffer_Standard> reply(vm_test::NewReply());
    Debug_SendGameData(reply.get());
    ReplyReader r(*reply);
    EXPECT_EQ(r.U32(), 0xBE11C0DEu);
    // The total length counts the header too. It is not known until the rest has been written, so
    // it has to be filled in afterwards.
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(reply->used_size)) << "the patched size";
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 0x5645525Fu);
    EXPECT_EQ(r.U32(), 16u);
    EXPECT_EQ(r.U32(), 6u) << "the platform";

    // Section tags and counts are asserted, not just expected: once the reader is out of step
    // here, later reads and loop bounds would mean nothing.
    ASSERT_EQ(r.U32(), 0x434F4445u);
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(Code_TableCount()));
    // The runner's list in its order, each with its index and name.
    for (const CCode* c = Code_ListHead(); c; c = c->m_next) {
        EXPECT_EQ(r.U32(), static_cast<uint32_t>(c->m_index));
        EXPECT_EQ(r.String(), c->m_name ? c->m_name : "<null>");
    }
    EXPECT_TRUE(Logged(std::to_string(Code_ListCount()) + " code buffers added ("));

    // Every object of the table, the engine's own included.
    ASSERT_EQ(r.U32(), 0x4F424A5Fu);
    int objects = 0;
    // Object slots can be empty. The reply counts the filled ones, which is why an entry carries
    // its own index and is looked up by that, not by its position.
    for (int i = 0; i < Object_Count(); ++i) objects += Object_Data(i) != nullptr;
    ASSERT_EQ(r.U32(), static_cast<uint32_t>(objects));
    for (int o = 0; o < objects; ++o) {
        const uint32_t index = r.U32();
        const CObject* object = Object_Data(static_cast<int32_t>(index));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(r.U32(), static_cast<uint32_t>(object->m_flags));
        EXPECT_EQ(r.U32(), static_cast<uint32_t>(object->m_spriteIndex));
        EXPECT_EQ(r.U32(), static_cast<uint32_t>(object->m_maskIndex));
        EXPECT_EQ(r.U32(), static_cast<uint32_t>(object->m_depth));
        EXPECT_EQ(r.U32(), static_cast<uint32_t>(object->m_parentIndex));
        const std::string name = r.String();
        EXPECT_EQ(name, object->m_name);
        // The test's own object is checked against literal values, the others against what the
        // loader stored for them.
        const bool thing_object = name == "oThing";
        if (thing_object) {
            EXPECT_EQ(object->m_depth, 5);
            EXPECT_EQ(object->m_spriteIndex, -1);
        }
        // A count is sent for all 15 types, including the empty ones, so the type is implied by
        // position and is not sent.
        for (int type = 0; type < 15; ++type) {
            const uint32_t n = r.U32();
            if (thing_object) {
                EXPECT_EQ(n, type == 0 || type == 3 ? 1u : 0u) << type;
            }
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t subtype = r.U32();
                if (thing_object) {
                    EXPECT_EQ(subtype, type == 3 ? 2u : 0u);
                }
                const uint32_t code = r.U32();
                const uint64_t handle = r.U64();
                // The event is looked up again by type and subtype, which ties the index, handle
                // and name in the reply to the code the runner holds for that event.
                const CCode* c = object->GetEvent(type, static_cast<int32_t>(subtype))->m_code;
                EXPECT_EQ(code, static_cast<uint32_t>(c->m_index));
                EXPECT_EQ(handle, DebugHandle_OfCode(c));
                EXPECT_EQ(r.String(), c->m_name ? c->m_name : "<null>");
            }
        }
    }

    ASSERT_EQ(r.U32(), 0x53435254u);
    ASSERT_EQ(r.U32(), 1u);
    // A script entry is the code index, the handle of its first byte, the handle just past its
    // last byte, and the name.
    const uint32_t script_code = r.U32();
    EXPECT_EQ(script_code, static_cast<uint32_t>(Script_Data(0)->GetCode()->m_index));
    const uint64_t start = r.U64();
    const uint64_t end = r.U64();
    const CCode* helper = Script_Data(0)->GetCode();
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(start, DebugHandle_OfCode(helper));
    if (helper->m_buffer && helper->m_buffer->m_size > 0) {
        // With index 3 the start is 4 << 32. The end lies m_size bytes further and is exclusive,
        // so it is itself no valid instruction.
        EXPECT_EQ(start, (uint64_t{script_code} + 1) << 32);
        EXPECT_EQ(end - start, helper->m_buffer->m_size);
    } else {
        EXPECT_EQ(end, 0u) << "no bytecode: handle 0";
    }
    EXPECT_EQ(r.String(), "scr_helper");

    ASSERT_EQ(r.U32(), 0x46554E43u);
    // The built-in names come in table order without an index, so a function's position in the
    // list is its id.
    ASSERT_EQ(r.U32(), static_cast<uint32_t>(g_BuiltinTable.count));
    for (int i = 0; i < g_BuiltinTable.count; ++i) EXPECT_EQ(r.String(), g_BuiltinTable.entries[i].name);
    // Script functions follow with an explicit id each, counted from 100000, which keeps them
    // apart from the built-in ones.
    ASSERT_EQ(r.S32(), 1);
    EXPECT_EQ(r.S32(), 100000);
    EXPECT_EQ(r.String(), "scr_helper");

    ASSERT_EQ(r.U32(), 0x43434F44u);
    ASSERT_EQ(r.U32(), static_cast<uint32_t>(Room_Count()));
    for (int i = 0; i < Room_Count(); ++i) {
        r.String();
        // A room without creation code sends 0xFFFFFFFF and no handle. Reading a handle regardless
        // would swallow the instance count that comes next.
        if (r.U32() != 0xFFFFFFFFu) r.U64();
        ASSERT_EQ(r.U32(), 0u);
    }
    ASSERT_EQ(r.U32(), 0x544D4C4Eu);
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(TimeLine_Count()));
    // An entry in the timeline list would leave bytes behind, so this also requires that the game
    // has no timelines.
    EXPECT_EQ(r.Left(), 0);
}

TEST_F(DebugGameDataTest, RoomCreationCodesPlacedInstancesAndTimelinesCarryTheirHandles) {
    // The readers and hooks must be in place before LoadAll, which meets the room and timeline
    // chunks.
    Room_RegisterChunkReaders();
    Seq_RegisterChunkReaders();
    Runner_InstallHooks();  // the side file's instance-code names
    const std::string text =
        ".code main\n exit.i\n.code rm_create\n exit.i\n.code inst_a\n exit.i\n.code inst_c\n exit.i\n"
        ".code moment\n exit.i\n";
    pack::AssembledProgram program;
    std::string error;
    // The program is assembled ahead of the packing because the room and timeline records refer to
    // code by index, and CodeIndex can give those once the text is assembled.
    ASSERT_TRUE(pack::AssembleBytecode(text, &program, &error)) << error;
    pack::ObjectRecord thing;
    thing.name = "oThing";
    thing.events.resize(15);
    pack::RoomRecord room;
    room.name = "rmFirst";
    room.creation_code = program.CodeIndex("rm_create");
    // The fourth field is the instance id and the last its creation code. The middle instance has
    // -1 there and must be missing from the reply.
    room.instances = {{10, 20, 0, 100001, program.CodeIndex("inst_a")},
                      {30, 40, 0, 100002, -1},
                      {50, 60, 0, 100003, program.CodeIndex("inst_c")}};
    pack::RoomRecord bare;
    bare.name = "rmBare";
    pack::TimelineRecord timeline;
    timeline.name = "tlWaves";
    // The moment at step 0 runs one code; the moment at step 30 has no action but must still be
    // listed.
    timeline.moments = {{0, {program.CodeIndex("moment")}}, {30, {}}};

    pack::GameDataWriter w;
    pack::HeaderInfo header;
    header.bytecode_version = 17;
    pack::WriteHeaderChunk(w, header);
    pack::WriteAssembledProgram(w, program);
    pack::WriteObjectChunk(w, {thing}, header.bytecode_version);
    pack::WriteRoomChunk(w, {room, bare}, header.bytecode_version);
    pack::WriteTimelineChunk(w, {timeline});
    WriteGame(w);
    pack::DebugFileInfo side;
    // Names are matched to instance creation codes in order, so the single name goes to inst_a and
    // inst_c is left with none.
    side.instance_names = {"inst_a_name"};  // the second creation code has no name
    tessel_test::WriteFileBytes("assets/game.hbdebug", pack::BuildDebugFile(side));
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();

    // Builds the expected handle independently of DebugHandle_OfCode: index 1 gives 2 << 32. The
    // cast comes before the shift because shifting a 32-bit value by 32 is undefined.
    auto handle_of = [](int32_t index) { return (uint64_t(index) + 1) << 32; };
    std::unique_ptr<Buffer_Standard> reply(vm_test::NewReply());
    // The two writers are called directly, so there is no header and no section tag: the reply
    // starts with the room count.
    Debug_WriteCreationCode(reply.get());
    Debug_WriteTimelines(reply.get());
    ReplyReader r(*reply);
    ASSERT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.String(), "rmFirst");
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(room.creation_code));
    EXPECT_EQ(r.U64(), handle_of(room.creation_code));
    ASSERT_EQ(r.U32(), 2u) << "the placed instances with creation code";
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(program.CodeIndex("inst_a")));
    EXPECT_EQ(r.U64(), handle_of(program.CodeIndex("inst_a")));
    EXPECT_EQ(r.String(), "inst_a_name");
    EXPECT_EQ(r.U32(), 100001u);
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(program.CodeIndex("inst_c")));
    EXPECT_EQ(r.U64(), handle_of(program.CodeIndex("inst_c")));
    EXPECT_EQ(r.String(), "<null>") << "past the side file's names";
    EXPECT_EQ(r.U32(), 100003u);
    EXPECT_EQ(r.String(), "rmBare");
    // The bare room ends after two words, this marker and an instance count of 0, with no handle
    // between them.
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << "no creation code";
    EXPECT_EQ(r.U32(), 0u);

    ASSERT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.String(), "tlWaves");
    ASSERT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(program.CodeIndex("moment")));
    EXPECT_EQ(r.U64(), handle_of(program.CodeIndex("moment")));
    EXPECT_EQ(r.U32(), 30u);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << "a moment without an action";
    // Unlike a room without creation code, a moment without an action still sends its handle
    // field, as 0, so those eight bytes must be read.
    EXPECT_EQ(r.U64(), 0u);
    EXPECT_EQ(r.Left(), 0);
}

}  // namespace
