// The compiled game bound to a game file: the ids the runner writes into the records, code objects
// running the entry of their code index, a file whose code entries are out of table order, and
// the conventions compiled functions keep (frames across exceptions, arguments, struct literals,
// the global script of "Scripts").
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/code_object.h"
#include "core/gc_collector.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/script_ref.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "game_fixture.h"
#include "runner/code_linking.h"
#include "runner/hooks.h"
#include "support/game_process.h"

namespace {

using game_test::GameRun;
using game_test::StartsWith;

// Starts the game in this process on a generated game file, then compares what the runner bound
// with the tables compiled into the game. Name records and code objects are read after Start,
// since starting is what fills in their ids and entries. Further tests call compiled functions
// directly, with hand-written ones that use the same frame and argument helpers, and watch the
// shared frame pointer, reference counts and global object. The two load tests at the end run the
// game as a process of its own, so that its exit code, log and window can be checked.
class GameBinding : public GameRun {};

TEST_F(GameBinding, EveryFunctionRecordNamesACallableOrIsMinusOne) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    GameCodeInfo info;
    ASSERT_TRUE(GameCode_GetInfo(&info));
    // These names are expected to stay without a callable. The exception test further down depends
    // on keyValueSplit being one of them.
    const std::set<std::string> unbound = {"keyValueSplit", "_callback", "structToMap", "_asyncListener"};
    // The list has no count; a null pointer ends it.
    for (GameCodeNameRecord** f = info.functions; *f; ++f) {
        const std::string name = (*f)->name;
        const int32_t id = (*f)->id;
        SCOPED_TRACE(name);
        if (unbound.count(name)) {
            EXPECT_EQ(id, -1);
        } else if (StartsWith(name, "tsk_Script_")) {
            // Script ids occupy the range from kFirstScriptId up to kFirstExtensionFunctionId.
            // Taking the base off gives the script's index, and comparing names there catches an
            // id that is in range but belongs to another script.
            ASSERT_GE(id, kFirstScriptId);
            ASSERT_LT(id, kFirstExtensionFunctionId);
            EXPECT_STREQ(Script_Data(id - kFirstScriptId)->m_name, name.c_str());
        } else if (name == "Speak" || name == "SpeakStop") {
            // Both functions come from the extension package that the generated game file
            // declares, so their ids lie above the script range.
            EXPECT_GE(id, kFirstExtensionFunctionId);
        } else {
            // A built-in, or -1 while its family is not registered in this build.
            EXPECT_TRUE(id == -1 || (id >= 0 && id < g_BuiltinTable.count));
            if (id >= 0) {
                // A built-in's id is its index in g_BuiltinTable, so the entry at that index must
                // carry the same name.
                EXPECT_STREQ(g_BuiltinTable.entries[id].name, name.c_str());
            }
        }
    }
    // The names the beat controller calls are all bound.
    for (const GameCodeNameRecord* f :
         {&game::g_fn_audio_is_playing, &game::g_fn_audio_sound_get_track_position, &game::g_fn_floor,
          &game::g_fn_instance_create_layer, &game::g_fn_ds_list_shuffle, &game::g_fn___NewTSKArray__})
        EXPECT_GE(f->id, 0) << f->name;
    // Game variables have user ids; the names read after the data are built-ins.
    EXPECT_GE(game::g_var_beats.id, 100000);
    EXPECT_GE(game::g_var_room_width.id, 0);
    // 100000 divides the two kinds of variable: built-ins have ids below it, the game's own start
    // from it.
    EXPECT_LT(game::g_var_room_width.id, 100000);
}

TEST_F(GameBinding, CodeIndexIRunsScriptEntryI) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    GameCodeInfo info;
    ASSERT_TRUE(GameCode_GetInfo(&info));
    int bound = 0;
    for (CCode* code = Code_ListHead(); code; code = code->m_next) {
        // Code objects without an entry or with an index outside the table are passed over, which
        // also keeps the lookup below within bounds.
        if (code->m_index < 0 || code->m_index >= info.scriptCount || !code->m_entry) continue;
        const GameCodeScriptEntry& entry = info.scripts[code->m_index];
        SCOPED_TRACE(entry.name);
        // The addresses are compared, not the names: the code object must point into the compiled
        // table itself, at the element of its own index.
        EXPECT_EQ(code->m_entry, &entry);
        const bool script =
            StartsWith(entry.name, "tsk_Script") || StartsWith(entry.name, "tsk_GlobalScript");
        EXPECT_EQ(code->m_isScript != 0, script);
        ++bound;
    }
    // Without a minimum the test would pass even if the loop had skipped every code object.
    EXPECT_GT(bound, 50) << "the objects' events and the global scripts are bound";
}

TEST_F(GameBinding, TheGlobalScriptOfScriptsBindsItsFunctionsToTheGlobalObject) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    const std::pair<const GameCodeNameRecord*, CompiledScriptFunction> bindings[] = {
        {&game::g_var_Approach, game::tsk_Script_Approach},
        {&game::g_var_ApproachFade, game::tsk_Script_ApproachFade},
        {&game::g_var_ApproachCircleEase, game::tsk_Script_ApproachCircleEase},
        {&game::g_var_Wave, game::tsk_Script_Wave},
        {&game::g_var_drawCircle, game::tsk_Script_drawCircle},
        {&game::g_var_GetHighscore, game::tsk_Script_GetHighscore},
        {&game::g_var_Input, game::tsk_Script_Input},
        {&game::g_var_Rumble, game::tsk_Script_Rumble},
    };
    for (const auto& [variable, function] : bindings) {
        SCOPED_TRACE(variable->name);
        const game::Value value = game::ReadGlobal(*variable);
        ASSERT_EQ(value.v.Kind(), kValueStruct);
        // A method value has the kind of a struct, and its object's own kind tells it apart. Both
        // are asserted first because the cast to CScriptRef is unchecked.
        ASSERT_EQ(value.v.obj->m_kind, kObjectMethod);
        const auto* method = static_cast<const CScriptRef*>(value.v.obj);
        EXPECT_EQ(method->m_function, function);
        EXPECT_EQ(method->m_boundSelf.obj, g_pGlobalObject);
    }
}

// Three compiled functions nest; the innermost calls a name nothing defines.
RValue& Innermost(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    game::ScriptFrame frame("tsk_Script_inner", self, result, nullptr);
    frame.Line(4);
    // The record's id is -1, so this call throws and the return below is not reached. Each of the
    // three frames is a local object, so its destructor runs as the exception passes through.
    game::Call(self, self, game::g_fn_keyValueSplit, game::Num(1));
    return result;
}
RValue& Middle(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    game::ScriptFrame frame("tsk_Script_middle", self, result, nullptr);
    frame.Line(2);
    game::CallScript(Innermost, self, other);
    return result;
}
void Outer(CInstance* self, CInstance* other) {
    game::EventFrame frame("tsk_Object_outer_Step_0", self);
    frame.Line(1);
    game::CallScript(Middle, self, other);
}

TEST_F(GameBinding, AnExceptionThroughThreeCompiledFunctionsLeavesTheCatchersFrame) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    // If this name were ever bound, nothing would throw and the cases below would test nothing.
    ASSERT_EQ(game::g_fn_keyValueSplit.id, -1);
    for (bool catcher : {false, true}) {
        SCOPED_TRACE(catcher ? "caught inside a frame" : "caught outside every frame");
        // This frame stands for the code that catches. It lives for one turn of the loop and is
        // the frame that must be on top again after the catch.
        GameCodeFrameScope outside("tsk_Script_catcher", 7);
        GameCodeFrame* expected = g_GameCodeFrameTop;
        // Both assignments belong to the if. Clearing the top makes the second case start from an
        // empty frame chain, as when the runner itself catches the exception.
        if (!catcher) g_GameCodeFrameTop = nullptr, expected = nullptr;
        std::string message;
        try {
            Outer(nullptr, nullptr);
        } catch (const HbTSKException& e) {
            message = e.Message();
        }
        // A frame that failed to take itself off would leave the top pointing into a function that
        // has already been left.
        EXPECT_EQ(g_GameCodeFrameTop, expected);
        EXPECT_NE(message.find("attempting to call invalid function with script index -1"), std::string::npos)
            << message;
        // If the check above failed, the top could still point at a dead frame; clearing it keeps
        // that from reaching later code.
        if (!catcher) g_GameCodeFrameTop = nullptr;
    }
}

// Reads its first three arguments as it was called; its copies as they are.
struct SeenArguments {
    // Four slots are enough for the largest call below. A call fills the slots up to its copy
    // count, and the others keep what an earlier call left there.
    int count = 0;
    RValueKind kinds[4] = {};
    double reals[4] = {};
};
// Global because a script's fixed signature leaves no other way to hand its observations to the
// test.
SeenArguments g_seen;
RValue& CopyingScript(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    game::ScriptFrame frame("tsk_Script_copying", self, result, nullptr);
    // The 3 is the number of arguments the script declares. The copy count is the larger of that
    // and argc: 1 passed gives 3, and 4 passed gives 4.
    game::ArgumentCopies copies(argc, args, 3);
    g_seen.count = copies.Count();
    for (int i = 0; i < copies.Count() && i < 4; ++i) {
        // Writing to the copy first and then reading the caller's argument shows that the two are
        // separate. A number gains 100; other kinds become -1.
        copies[i] = RValue_Real(copies[i].Kind() == kValueNumber ? copies[i].real + 100 : -1);
        // For an index at or beyond argc, Argument must give undefined without touching args. The
        // string call below passes an array of one pointer, while this loop runs to index 2.
        g_seen.kinds[i] = static_cast<RValueKind>(game::Argument(argc, args, i).Kind());
        g_seen.reals[i] = copies[i].real;
    }
    return result;
}

TEST_F(GameBinding, ScriptsSeeUndefinedForMissingArgumentsAndKeepExtraOnes) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    struct Case {
        int argc;
        int copies;
        RValueKind third;
    };
    // The last field is the kind seen at index 2, which the call with one argument leaves missing
    // although args holds a pointer there.
    for (const Case& c : {Case{1, 3, kValueUndefined}, Case{3, 3, kValueNumber}, Case{4, 4, kValueNumber}}) {
        SCOPED_TRACE(c.argc);
        RValue values[4] = {RValue_Real(1), RValue_Real(2), RValue_Real(3), RValue_Real(4)};
        RValue* args[4] = {&values[0], &values[1], &values[2], &values[3]};
        // Starting from 5 makes the undefined result below evidence that the frame reset it, since
        // the script never assigns it.
        RValue result = RValue_Real(5);
        CopyingScript(nullptr, nullptr, result, c.argc, args);
        EXPECT_EQ(result.Kind(), kValueUndefined) << "a script's result starts undefined";
        EXPECT_EQ(g_seen.count, c.copies);
        EXPECT_EQ(g_seen.kinds[2], c.third);
        EXPECT_DOUBLE_EQ(g_seen.reals[0], 101);
        // The caller's values stay as they were.
        EXPECT_DOUBLE_EQ(values[0].real, 1);
        if (c.argc == 4) {
            EXPECT_DOUBLE_EQ(g_seen.reals[3], 104) << "the extra argument is kept";
        }
    }
    // Copies of a string are released when the script ends.
    game::Value text = game::Text("shared");
    RValue* args[1] = {&text.v};
    RValue result = RValue_Undefined();
    // Counted while text holds its own reference. The script overwrites its copy of the string
    // with -1, so the reference taken for the copy must be given back exactly once, whether at the
    // overwrite or at the end.
    const int32_t before = text.v.str->m_refCount;
    CopyingScript(nullptr, nullptr, result, 1, args);
    EXPECT_EQ(text.v.str->m_refCount, before);
}

TEST_F(GameBinding, TheScriptsStructLiteralBuildsItsClassWithMembersInOrder) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    const char* name = "tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts";
    // The static struct registered for the constructor's script serves as the prototype of the
    // structs it builds, which is checked by address below.
    HbObjectBase* statics =
        Script_GetStatic(game::g_script_tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts.id);
    ASSERT_NE(statics, nullptr);
    for (int argc : {1, 0}) {
        SCOPED_TRACE(argc);
        RValue made;
        RValue_NewStruct(&made);
        made.flags = 0;
        // The new struct is held by a local variable alone, so it is rooted to survive a
        // collection during the constructor call or the reads after it.
        GCRootScope root(made.obj);
        RValue challenge = RValue_Real(77);
        RValue* args[1] = {&challenge};
        RValue result = RValue_Undefined();
        // The constructor is called here without `new`: the empty struct goes in as self, and the
        // constructor sets its class name, prototype and members.
        game::tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts(
            reinterpret_cast<CInstance*>(made.obj), nullptr, result, argc, args);
        EXPECT_STREQ(made.obj->m_className, name);
        EXPECT_EQ(made.obj->m_prototype, statics);
        const game::Value id = game::Read(reinterpret_cast<CInstance*>(made.obj), game::g_var_challengeId);
        if (argc == 1) {
            EXPECT_DOUBLE_EQ(id.v.real, 77);
        } else {
            EXPECT_EQ(id.v.Kind(), kValueUndefined) << "a member without its argument is undefined";
        }
        // pageSize does not depend on the argument, so it is 1 in both cases.
        EXPECT_DOUBLE_EQ(game::Read(reinterpret_cast<CInstance*>(made.obj), game::g_var_pageSize).Real(), 1);
    }

    // At the literal's site the constructor goes into the site's static struct, then `new` runs it.
    HbObjectBase* site = Script_GetStatic(game::g_script_tsk_Script_GetHighscore.id);
    ASSERT_NE(site, nullptr);
    CInstance* global = reinterpret_cast<CInstance*>(g_pGlobalObject);
    const game::Value made =
        game::StructLiteral(global, global, site, game::g_var____struct___9,
                            game::tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts,
                            game::g_fn___NewTSKObject__, RValue_Real(12));
    ASSERT_EQ(made.v.Kind(), kValueStruct);
    // The structs made through the literal and through the direct call share one prototype.
    EXPECT_EQ(made.v.obj->m_prototype, statics);
    EXPECT_DOUBLE_EQ(game::Read(reinterpret_cast<CInstance*>(made.v.obj), game::g_var_challengeId).Real(),
                     12);
    // Reading the site afterwards shows that the constructor was stored there as a method, under
    // the literal's own variable.
    const game::Value stored = game::Read(reinterpret_cast<CInstance*>(site), game::g_var____struct___9);
    ASSERT_EQ(stored.v.Kind(), kValueStruct);
    ASSERT_EQ(stored.v.obj->m_kind, kObjectMethod);
    EXPECT_EQ(static_cast<const CScriptRef*>(stored.v.obj)->m_function,
              game::tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts);
}

// A later pass (a restart, or -exit naming the next game) gets a global object of its own, so a
// full collection keeps the instances that only it holds.
TEST_F(GameBinding, ASecondPassKeepsItsInstancesThroughAFullCollection) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(Start());
    // The same calls in the same order as TearDown, except that the audio engine is not shut down
    // between the passes.
    Run_End();
    Runner_Shutdown();
    EndGame();
    Window_Destroy();
    // Start sets the flag again once InitGame has succeeded. If the second start fails before
    // that, TearDown must not end a game that has already ended.
    started_ = false;
    ASSERT_TRUE(Start());
    // Globals have to be written after the second Start, because the pass has a new global object.
    game::WriteGlobalReal(game::g_var_hardMode, 0);
    const game::Value layer = game::Text("Instances");
    // Object 6 is oBeatController in the order of Objects(), and "Instances" is one of the layers
    // GameFile puts in the room.
    const game::Value id = game::Call(nullptr, nullptr, game::g_fn_instance_create_layer, game::Num(0),
                                      game::Num(0), layer.v, game::Num(6));
    CInstance* controller = Instance_FindForObjectOrId(static_cast<int32_t>(id.Real()));
    ASSERT_NE(controller, nullptr);
    // The controller is deliberately given no GCRootScope here, so its survival rests on what the
    // runtime itself holds. The reads below then use its members, one number and one array.
    GC_CollectAll();
    EXPECT_EQ(game::Read(controller, game::g_var_bpm).Real(), 130);
    EXPECT_EQ(game::Read(controller, game::g_var_beats).v.Kind(), kValueArray);
}

TEST(GameFile, CodeEntriesOutOfTableOrderStopTheLoad) {
    TESSEL_REQUIRE_DISPLAY();
    tessel_test::GameProcess game;
    game_test::GameLayout layout;
    // The swap changes the names in the code chunk alone. The script chunk is built from the
    // unswapped list, so the order of the code entries is the one thing wrong with the file.
    layout.swapA = 39;
    layout.swapB = 40;
    game.WriteFile("game.unx", game_test::GameFile(layout));
    game.Start({});
    EXPECT_EQ(game.Wait(), 1) << game.Output();
    // Output and log are joined so that the message is found in whichever of them it was written
    // to.
    const std::string output = game.Output() + game.Log();
    // Entry 39 of the file now carries the name that belongs at 40, while the compiled table still
    // has its own name at 39. The message must give the index and both names.
    EXPECT_NE(output.find("CODE: entry 39 is \"tsk_Script_Rumble\" but the compiled function 39 is "
                          "\"tsk_Script_Input\""),
              std::string::npos)
        << output;
}

TEST(GameFile, TheTableOrderStartsTheGame) {
    TESSEL_REQUIRE_DISPLAY();
    tessel_test::GameProcess game;
    game.WriteFile("game.unx", game_test::GameFile());
    game.Start({});
    // Waiting for this line lets the load and start-up finish before the window is looked for.
    ASSERT_TRUE(game.WaitForLog("Entering main loop.")) << game.Output();
    // The window is found by its title, which is the display name GameFile writes into the header.
    EXPECT_NE(game.FindWindow("Game Code"), 0u) << game.Log();
    // An empty string means that the process is still running.
    EXPECT_EQ(game.Ended(), "") << "the game runs its frames";
}

}  // namespace
