// The runtime without a compiled game runs a game packed from assembler text: every event and
// script is bytecode. The Create event prints through a built-in and sets an instance variable, the
// Step event calls a script that prints, hands the variable to one that prints its argument and then
// ends the game; "-trace" adds a line for every run and every script call.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pack/bytecode_assembler.h"
#include "pack/chunk_writers.h"
#include "pack/object_chunk_writer.h"
#include "pack/room_chunk_writer.h"
#include "run/object.h"
#include "support/game_process.h"
#include "support/one_room_game.h"
#include "support/test_support.h"

namespace {

// The Create event also stores 40 in an instance variable that the Step event hands to a script
// printing its argument.
constexpr const char* kProgram =
    ".code create\n push.i.e 1\n conv.i.v\n call.i show_debug_message 1\n popz.v\n"
    " push.i.e 40\n conv.i.v\n pop.v.v self.hp\n exit.i\n"
    ".code step\n push.i.e 2\n conv.i.v\n call.i scr_say 1\n popz.v\n"
    " push.v self.hp\n call.i scr_echo 1\n popz.v\n call.i game_end 0\n popz.v\n exit.i\n"
    ".code say args=1\n push.i.e 3\n conv.i.v\n call.i show_debug_message 1\n popz.v\n exit.i\n"
    ".code echo args=1\n push.v arg.argument0\n call.i show_debug_message 1\n popz.v\n exit.i\n";

std::vector<uint8_t> BytecodeGameFile() {
    pack::AssembledProgram program;
    std::string error;
    EXPECT_TRUE(pack::AssembleBytecode(kProgram, &program, &error)) << error;
    pack::HeaderInfo header;
    header.display_name = "Bytecode Game";
    header.bytecode_version = 17;
    header.last_instance_id = 100001;
    header.room_order = {0};
    pack::RoomRecord room;
    room.name = "rOnly";
    room.speed = 60;
    pack::RoomInstanceEntry instance;
    instance.id = 100001;
    instance.object = 0;
    room.instances = {instance};
    pack::GameDataWriter writer;
    pack::WriteHeaderChunk(writer, header);
    pack::WriteScriptChunk(writer,
                           {{false, "scr_say", static_cast<uint32_t>(program.CodeIndex("say")), false},
                            {false, "scr_echo", static_cast<uint32_t>(program.CodeIndex("echo")), false}});
    pack::WriteAssembledProgram(writer, program);
    const pack::ObjectRecord object = tessel_test::ObjectWith(
        "oBytecode",
        {{kEventCreate, 0, program.CodeIndex("create")}, {kEventStep, 0, program.CodeIndex("step")}});
    pack::WriteObjectChunk(writer, {object}, header.bytecode_version);
    pack::WriteRoomChunk(writer, {room}, header.bytecode_version);
    return writer.Build();
}

// The log's lines that the test looks for, in their order.
std::vector<std::string> Lines(const std::string& log, const std::vector<std::string>& wanted) {
    std::vector<std::string> found;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        for (const std::string& w : wanted)
            if (line == w) found.push_back(line);
    return found;
}

class BytecodeGame : public tessel_test::SaveAreaTest {};

TEST_F(BytecodeGame, EventsAndScriptsRunAsBytecode) {
    TESSEL_REQUIRE_DISPLAY();
    tessel_test::GameProcess game(TESSEL_BYTECODE_GAME_PATH);
    game.WriteFile("game.unx", BytecodeGameFile());
    game.Start({});
    EXPECT_EQ(game.Wait(20000), 0) << game.Output() << game.Log();
    EXPECT_EQ(Lines(game.Log(), {"1", "3"}), (std::vector<std::string>{"1", "3"})) << game.Log();
}

TEST_F(BytecodeGame, TraceNamesEveryRunAndScriptCall) {
    TESSEL_REQUIRE_DISPLAY();
    tessel_test::GameProcess game(TESSEL_BYTECODE_GAME_PATH);
    game.WriteFile("game.unx", BytecodeGameFile());
    game.Start({"-trace"});
    EXPECT_EQ(game.Wait(20000), 0) << game.Output() << game.Log();
    const std::vector<std::string> wanted = {"script = create", "1", "script = step", "script call = scr_say",
                                             "3"};
    EXPECT_EQ(Lines(game.Log(), wanted), wanted) << game.Log();
}

TEST_F(BytecodeGame, AScriptPrintsTheInstanceVariableItIsHanded) {
    TESSEL_REQUIRE_DISPLAY();
    tessel_test::GameProcess game(TESSEL_BYTECODE_GAME_PATH);
    game.WriteFile("game.unx", BytecodeGameFile());
    game.Start({});
    EXPECT_EQ(game.Wait(20000), 0) << game.Output() << game.Log();
    EXPECT_EQ(Lines(game.Log(), {"1", "3", "40"}), (std::vector<std::string>{"1", "3", "40"})) << game.Log();
}

}  // namespace
