// The game file the build packs from game/data/, loaded by the runtime's own readers in the
// running game: the header, sprites, sounds, fonts, curve, objects and both rooms are what the
// compiled code reads by index, and every text the code draws has its glyphs.
#include <gtest/gtest.h>
// g++ 12 warns inside std::regex's own code with the sanitizers on (a false maybe-uninitialized).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "draw/font.h"
#include "run/object.h"
#include "run/room_flow.h"
#include "title_fixture.h"

namespace {

using game::CallBuiltin;
using game::Num;
using game::Text;
using game::Value;

// The literals are joined at compile time, so the build has to define TESSEL_BUILD_DIR as a quoted
// string.
const std::string kBuiltGame = TESSEL_BUILD_DIR "/game.unx";

// Calls a built-in by name with neither self nor other. Variables that belong to an instance are
// read with ReadBuiltin instead.
Value Builtin(const char* name) {
    return CallBuiltin(nullptr, nullptr, name);
}
template <typename... Args>
Value Builtin(const char* name, const Args&... args) {
    return CallBuiltin(nullptr, nullptr, name, args...);
}
// Returns a copy, because callers pass a temporary Value whose text may go with it. A value
// without text gives an empty string, as a std::string cannot be built from a null pointer.
std::string TextOf(const Value& value) {
    const char* text = RValue_StringText(&value.v);
    return text ? text : "";
}

class BuiltGame : public game_test::TitleRun {
protected:
    bool StartBuilt() {
        if (!StartOn(tessel_test::ReadFileBytes(kBuiltGame))) return false;
        // Without pacing, the hundreds of frames that EnterPlayRoom may need are not held to real
        // time.
        Run_FramePacing = false;
        return true;
    }
    // Enters the play room the way a player does: waits for the menu, then picks normal mode.
    bool EnterPlayRoom() {
        // Both waits have a limit on their frames, so a menu that does not show or a room that
        // does not change ends in false and a failed test, not in a hang.
        for (int i = 0; i < 400 && Builtin("instance_exists", Num(game_test::kTitleObject)).Real() != 0;
             ++i) {
            CInstance* title = First(game_test::kTitleObject);
            if (title && Var(title, game::g_var_show) != 0) break;
            Frames(1);
        }
        Tap({38});
        for (int i = 0; i < 300 && Run_RoomIndex == 0; ++i) Frames(1);
        return Run_RoomIndex == 1;
    }
};

TEST_F(BuiltGame, ResourcesAreWhatTheCodeReadsByIndex) {
    ASSERT_TRUE(StartBuilt());
    EXPECT_EQ(Run_RoomIndex, 0);
    // Four times the 256 by 224 of the title room, in both directions.
    EXPECT_EQ(Builtin("window_get_width").Real(), 1024);
    EXPECT_EQ(Builtin("window_get_height").Real(), 896);

    struct SpriteRow {
        int index, width, height, frames, x_origin, y_origin;
    };
    // The subtitle and the logo may be narrower than their boxes; their rows give the box.
    const SpriteRow sprites[] = {{0, 256, 224, 5, 0, 0},  {1, 16, 16, 1, 8, 8}, {2, 128, 10, 1, 0, 0},
                                 {3, 5, 5, 1, 2, 2},      {4, 10, 10, 2, 5, 5}, {5, 11, 10, 9, 5, 5},
                                 {6, 8, 4, 1, 0, 2},      {7, 6, 2, 1, 3, 1},   {8, 16, 16, 1, 0, 0},
                                 {9, 168, 32, 1, 84, 16}, {10, 9, 9, 1, 4, 4}};
    for (const SpriteRow& row : sprites) {
        SCOPED_TRACE("sprite " + std::to_string(row.index));
        EXPECT_EQ(Builtin("sprite_get_width", Num(row.index)).Real(), row.width);
        EXPECT_EQ(Builtin("sprite_get_height", Num(row.index)).Real(), row.height);
        EXPECT_EQ(Builtin("sprite_get_number", Num(row.index)).Real(), row.frames);
        EXPECT_EQ(Builtin("sprite_get_xoffset", Num(row.index)).Real(), row.x_origin);
        EXPECT_EQ(Builtin("sprite_get_yoffset", Num(row.index)).Real(), row.y_origin);
    }
    // The table above covers 0 to 10, so this makes sure that no further sprite follows.
    EXPECT_FALSE(Builtin("sprite_exists", Num(11)).Real() != 0);

    struct ObjectRow {
        const char* name;
        int sprite;
        bool persistent;
    };
    // The position in this array is the object's index, so oBeatController is 6 and oPlayer 13. A
    // row put in the middle would move all those after it away from the numbers the code uses. A
    // sprite of -1 means none.
    const ObjectRow objects[] = {
        {"oShadow", -1, false},         {"oScore", -1, false},      {"oGlobalController", -1, true},
        {"objHttpManager", -1, false},  {"oWarning", 10, false},    {"oTitle", -1, false},
        {"oBeatController", -1, false}, {"oBackground", -1, false}, {"oScreenshot", -1, true},
        {"oPlayerExplode", -1, false},  {"oBullet", 7, false},      {"oGUI", -1, false},
        {"oEnemy", 4, false},           {"oPlayer", 1, false}};
    for (size_t i = 0; i < std::size(objects); ++i) {
        SCOPED_TRACE(objects[i].name);
        const RValue index = Num(static_cast<double>(i));
        EXPECT_EQ(TextOf(Builtin("object_get_name", index)), objects[i].name);
        EXPECT_EQ(Builtin("object_get_sprite", index).Real(), objects[i].sprite);
        EXPECT_EQ(Builtin("object_get_persistent", index).Real() != 0, objects[i].persistent);
        EXPECT_EQ(Builtin("object_get_parent", index).Real(), -1);
    }

    // Effects are short; the tracks last their beats at 130 bpm.
    const double beat = 60.0 / 130;
    for (int sound = 0; sound < 16; ++sound) {
        SCOPED_TRACE("sound " + std::to_string(sound));
        const double length = Builtin("audio_sound_length", Num(sound)).Real();
        if (sound == 10)
            EXPECT_NEAR(length, 160 * beat, 0.001);
        else if (sound == 1)
            EXPECT_NEAR(length, 66 * beat, 0.001);
        else if (sound == 7)
            EXPECT_NEAR(length, 8 * beat, 0.001);
        else {
            EXPECT_GT(length, 0.02);
            EXPECT_LT(length, 1.0);
        }
    }

    EXPECT_EQ(TextOf(Builtin("room_get_name", Num(0))), "rTitle");
    EXPECT_EQ(TextOf(Builtin("room_get_name", Num(1))), "rGame");
    EXPECT_EQ(Builtin("room_next", Num(0)).Real(), 1);
    // The room's size is read as a built-in variable, which needs an instance to read it from.
    CInstance* title = First(game_test::kTitleObject);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(game::ReadBuiltin(title, game::g_var_room_width).Real(), 256);
    EXPECT_EQ(game::ReadBuiltin(title, game::g_var_room_height).Real(), 224);
}

TEST_F(BuiltGame, TheIntroCurveRisesThroughAnOvershootToOne) {
    ASSERT_TRUE(StartBuilt());
    const Value channel = Builtin("animcurve_get_channel", Num(0), Num(0));
    // previous starts below the curve's first value of 0, so the first comparison holds.
    double highest = 0, previous = -1;
    bool rose = true;
    for (int step = 0; step <= 100; ++step) {
        const double value = Builtin("animcurve_channel_evaluate", channel.v, Num(step / 100.0)).Real();
        highest = std::max(highest, value);
        // Rising is asked of the first 60 hundredths only, since after its overshoot the curve has
        // to come back down to 1.
        if (step <= 60) rose = rose && value >= previous;
        previous = value;
    }
    EXPECT_NEAR(Builtin("animcurve_channel_evaluate", channel.v, Num(0)).Real(), 0, 1e-6);
    EXPECT_NEAR(Builtin("animcurve_channel_evaluate", channel.v, Num(1)).Real(), 1, 1e-6);
    EXPECT_TRUE(rose);
    EXPECT_GT(highest, 1.02) << "a small overshoot";
    EXPECT_LT(highest, 1.2);
}

TEST_F(BuiltGame, TheTitleRoomCreatesTheControllerFirst) {
    ASSERT_TRUE(StartBuilt());
    const int controller = 2, screenshot = 8, title = game_test::kTitleObject;
    double ids[3];
    const int order[3] = {controller, screenshot, title};
    for (int i = 0; i < 3; ++i) {
        // Exactly one of each, so instance_find with 0 returns the instance the room made. Ids
        // grow as instances are created, which lets the comparisons below stand for the order of
        // creation.
        ASSERT_EQ(Builtin("instance_number", Num(order[i])).Real(), 1) << order[i];
        ids[i] = Builtin("instance_find", Num(order[i]), Num(0)).Real();
    }
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]);
}

TEST_F(BuiltGame, ThePlayRoomHasItsLayersAndInstances) {
    ASSERT_TRUE(StartBuilt());
    ASSERT_TRUE(EnterPlayRoom());
    struct LayerRow {
        const char* name;
        int depth;
    };
    // Listed from front to back: a lower depth is drawn later, so GUI covers everything else and
    // Background lies behind it.
    const LayerRow layers[] = {{"GUI", -300},      {"Bullet", -200}, {"Enemy", -100},    {"Shadow", 0},
                               {"Instances", 100}, {"Sky", 150},     {"Background", 200}};
    for (const LayerRow& row : layers) {
        SCOPED_TRACE(row.name);
        const Value layer = Builtin("layer_get_id", Text(row.name).v);
        // Stops here for a layer that does not exist, before its depth is asked for.
        ASSERT_NE(layer.Real(), -1);
        EXPECT_EQ(Builtin("layer_get_depth", layer.v).Real(), row.depth);
    }
    const Value background =
        Builtin("layer_background_get_id", Builtin("layer_get_id", Text("Background").v).v);
    EXPECT_EQ(Builtin("layer_background_get_blend", background.v).Real(), 3283237);

    const int player = 13;
    ASSERT_EQ(Builtin("instance_number", Num(player)).Real(), 1);
    CInstance* body = First(player);
    EXPECT_EQ(game::ReadBuiltin(body, game::g_var_x).Real(), 128);
    EXPECT_EQ(game::ReadBuiltin(body, game::g_var_y).Real(), 112);
    // By the object table these are oShadow, oBeatController, oBackground and oGUI.
    for (int object : {0, 6, 7, 11}) EXPECT_EQ(Builtin("instance_number", Num(object)).Real(), 1) << object;
    EXPECT_EQ(Builtin("instance_number", Num(2)).Real(), 1) << "the controller came along";
}

TEST_F(BuiltGame, EveryEventRunsTheCodeEntryOfItsName) {
    ASSERT_TRUE(StartBuilt());
    const std::vector<std::string>& objects = game_test::Objects();
    std::ifstream table(TESSEL_GAME_ASSETS_DIR "/code_table.txt");
    int events = 0;
    // Each line of the table names one code entry. EventOf tells whether it is an event of the
    // given object and yields the type and subtype to look up, and names that fit no object are
    // passed over.
    for (std::string name; std::getline(table, name);) {
        for (size_t i = 0; i < objects.size(); ++i) {
            int32_t type = 0, subtype = 0;
            // "oPlayer" would also take the entries of "oPlayerExplode".
            if (name.rfind("tsk_Object_oPlayerExplode_", 0) == 0 && objects[i] == "oPlayer") continue;
            if (!game_test::EventOf(name, objects[i], &type, &subtype)) continue;
            SCOPED_TRACE(name);
            CObject* object = Object_Data(static_cast<int32_t>(i));
            ASSERT_NE(object, nullptr);
            CEvent* event = object->GetOwnEvent(type, subtype);
            ASSERT_NE(event, nullptr);
            ASSERT_NE(event->m_code, nullptr);
            EXPECT_STREQ(event->m_code->m_name, name.c_str());
            ++events;
        }
    }
    // If the table could not be opened the loop would not run at all and nothing would fail, so
    // the count shows that events were really compared.
    EXPECT_GT(events, 50);
}

// Every text the game's code hands to the text drawing, with the font it draws in: the string
// literals of each statement that draws text, and the constants those statements name.
std::map<std::string, std::set<std::string>> TextsDrawnByTheGame() {
    // The text is stored as it stands in the source, quotes included, so that the search for
    // literals also finds it once it is appended to a statement.
    std::map<std::string, std::string> constants;  // name -> text
    std::vector<std::string> statements;
    for (const auto& entry : std::filesystem::directory_iterator(TESSEL_SOURCE_DIR "/game")) {
        // The name records of game_code.cpp name built-ins; they draw nothing.
        if (entry.path().extension() != ".cpp" || entry.path().filename() == "game_code.cpp") continue;
        std::ifstream in(entry.path());
        std::stringstream all;
        all << in.rdbuf();
        const std::string source = all.str();
        // Group 1 is the name and group 3 the whole list of literals, so kLines[] = {"a", "b"} is
        // stored under kLines as "a", "b".
        static const std::regex constant(
            R"re(\b(k\w+|\w+)(\[\])?\s*=\s*\{?\s*("(?:[^"\\]|\\.)*"(?:\s*,\s*"(?:[^"\\]|\\.)*")*))re");
        for (auto it = std::sregex_iterator(source.begin(), source.end(), constant);
             it != std::sregex_iterator(); ++it)
            constants[(*it)[1]] = (*it)[3];
        std::string statement;
        for (char c : source) {
            statement += c;
            if (c == ';' || c == '{' || c == '}') {
                statements.push_back(statement);
                statement.clear();
            }
        }
    }
    // The statements are searched only after all files have been read, so one may name a constant
    // from a file that came later.
    std::map<std::string, std::set<std::string>> texts;
    static const std::regex drawing(R"(DrawText|draw_text|MenuLine)");
    static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    static const std::regex name(R"(\b\w+\b)");
    for (const std::string& s : statements) {
        if (!std::regex_search(s, drawing)) continue;
        std::string sources = s;
        for (auto it = std::sregex_iterator(s.begin(), s.end(), name); it != std::sregex_iterator(); ++it)
            if (constants.count(it->str())) sources += " " + constants[it->str()];
        // Names of drawing functions and of code entries are string literals in these statements
        // too, but they are not drawn, so they are left out.
        static const std::regex call_name(R"(draw_text\w*|tsk_\w+)");
        for (auto it = std::sregex_iterator(sources.begin(), sources.end(), literal);
             it != std::sregex_iterator(); ++it)
            if (!std::regex_match((*it)[1].str(), call_name)) texts["menu"].insert((*it)[1]);
    }
    // The texts the code formats for the HUD: scores and their differences.
    texts["score"] = {"0123456789", "-250", "1000"};
    return texts;
}

TEST_F(BuiltGame, EveryCharacterTheGameDrawsHasAGlyph) {
    ASSERT_TRUE(StartBuilt());
    const std::map<std::string, std::set<std::string>> texts = TextsDrawnByTheGame();
    ASSERT_GE(texts.at("menu").size(), 5u) << "the title's menu lines and credit are found";
    const std::map<std::string, int> fonts = {{"menu", 0}, {"score", 1}};
    for (const auto& [kind, font_id] : fonts) {
        CFontTK* font = Font_Data(font_id);
        ASSERT_NE(font, nullptr) << font_id;
        for (const std::string& text : texts.at(kind))
            for (size_t i = 0; i < text.size(); ++i) {
                // The texts are raw source, where a line break is still a backslash followed by n.
                // Both characters are skipped, so neither is looked up as a glyph.
                if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
                    ++i;  // a line break
                    continue;
                }
                // char may be signed, and without the cast a byte above 127 would reach GetGlyph
                // as a negative number.
                EXPECT_NE(font->GetGlyph(static_cast<unsigned char>(text[i])), nullptr)
                    << "font " << font_id << " has no '" << text[i] << "' for \"" << text << "\"";
            }
    }
}

}  // namespace
