// The resource family's registration: counts and order by header generation and layer model,
// argument forms, the rows only the layer model has, and the one handler behind the two spellings
// of the background colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/resource_functions.h"
#include "core/builtin_table.h"
#include "core/game_header.h"
#include "core/path_text.h"

namespace {

// Each test rebuilds the global built-in table for a chosen header generation and layer flag, then
// reads rows back by name, id or position. Register sets both globals and runs the real
// registration; Count turns a name into its argument count, with a marker for a missing row. The
// table and the two globals are shared by the whole process, so the fixture saves the settings at
// construction and TearDown clears the table and puts them back.
class ResourceRegistrationTest : public ::testing::Test {
protected:
    void TearDown() override {
        Builtin_ClearTable();
        g_GameHeader.headerFormat = savedFormat_;
        GameDataV2 = savedV2_;
    }
    // The clear comes first so that the table count covers this registration alone, and both
    // globals are set before InitResourceFunctions because the rows it adds depend on them. A test
    // may call this repeatedly to compare configurations.
    void Register(int32_t generation, bool layers) {
        Builtin_ClearTable();
        g_GameHeader.headerFormat = generation;
        GameDataV2 = layers;
        InitResourceFunctions();
    }
    // The registered count, or -100 when the name is not registered.
    static int32_t Count(const char* name) {
        // -1 is a real count here, as script_execute has it, so a missing name needs the separate
        // value -100.
        int32_t id = -1;
        return Builtin_FindId(name, &id) ? Builtin_GetArgCount(id) : -100;
    }

    // These initialisers run when gtest constructs the fixture, before a test body can call
    // Register, so they hold the values from outside the test.
    int32_t savedFormat_ = g_GameHeader.headerFormat;
    bool savedV2_ = GameDataV2;
};

TEST_F(ResourceRegistrationTest, TheGenerationChoosesTheArgumentForms) {
    struct Case {
        const char* name;
        int32_t gen8, gen7;
    };
    // Columns are the counts at 800 and at 700. For example sprite_add takes 6 at 800 but 8 at
    // 700, and sprite_save_strip is absent at 700.
    const std::vector<Case> cases = {
        {"sprite_add", 6, 8},       {"sprite_create_from_surface", 9, 11}, {"sprite_add_from_surface", 8, 6},
        {"sprite_replace", 7, 9},   {"sprite_save_strip", 2, -100},        {"sprite_save", 3, 3},
        {"script_execute", -1, -1}, {"script_execute_ext", -1, -1},        {"object_add", 0, 0},
    };
    for (int32_t generation : {800, 700}) {
        Register(generation, true);
        for (const Case& c : cases)
            EXPECT_EQ(Count(c.name), generation == 800 ? c.gen8 : c.gen7) << c.name << " at " << generation;
    }
}

TEST_F(ResourceRegistrationTest, LayerRowsComeOnlyWithTheLayerModel) {
    const char* const layer_rows[] = {"sprite_set_speed",  "sprite_get_speed_type", "sprite_get_speed",
                                      "room_set_viewport", "room_get_viewport",     "room_get_camera",
                                      "room_set_camera"};
    for (bool layers : {true, false}) {
        Register(800, layers);
        for (const char* name : layer_rows) EXPECT_EQ(Count(name) != -100, layers) << name;
        // A control row: it must be present with 2 arguments under both flag values, so a wholly
        // empty table cannot pass the second round.
        EXPECT_EQ(Count("room_set_view_enabled"), 2);
    }
}

TEST_F(ResourceRegistrationTest, NoNameTwiceAndBothColourSpellingsShareAHandler) {
    Register(800, true);
    std::vector<std::string> names;
    for (int32_t i = 0; i < g_BuiltinTable.count; ++i) names.emplace_back(g_BuiltinTable.entries[i].name);
    // Starting j after i compares each pair once and never a row with itself.
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i], names[j]);
    int32_t color = -1, colour = -1;
    // ASSERT rather than EXPECT, because both ids index the entries array below and an unset -1
    // would read before its start.
    ASSERT_TRUE(Builtin_FindId("room_set_background_color", &color));
    ASSERT_TRUE(Builtin_FindId("room_set_background_colour", &colour));
    EXPECT_NE(color, colour);
    EXPECT_EQ(g_BuiltinTable.entries[color].handler, g_BuiltinTable.entries[colour].handler);
}

TEST_F(ResourceRegistrationTest, CountsAndGroupOrderByGenerationAndLayerModel) {
    struct Case {
        int32_t generation;
        bool layers;
        int32_t count;
    };
    // The layer model adds 62 rows in either generation (206 - 144 and 205 - 143), and 800 has one
    // more than 700. A new row must be added to the totals of the configurations it appears in.
    for (const Case& c :
         {Case{800, true, 206}, Case{700, true, 205}, Case{800, false, 144}, Case{700, false, 143}}) {
        Register(c.generation, c.layers);
        EXPECT_EQ(g_BuiltinTable.count, c.count)
            << c.generation << (c.layers ? " with" : " without") << " layers";
        std::vector<std::string> names;
        for (int32_t i = 0; i < g_BuiltinTable.count; ++i) names.emplace_back(g_BuiltinTable.entries[i].name);
        // Gives a row's position in registration order, or -1 when it is absent.
        auto at = [&](const char* name) {
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == name) return static_cast<int>(i);
            return -1;
        };
        // Calling back() on an empty vector is undefined, so the test stops here if nothing was
        // registered.
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back(), "asset_clear_tags");
        // Each pair: the second row follows the first directly.
        std::vector<std::pair<const char*, const char*>> follows = {{"asset_get_index", "asset_get_type"},
                                                                    {"tag_get_asset_ids", "tag_get_assets"}};
        if (c.layers) {
            follows.insert(follows.end(), {{"sprite_nineslice_create", "texture_is_ready"},
                                           {"texture_debug_messages", "font_exists"},
                                           {"room_set_camera", "asset_get_index"},
                                           {"asset_get_type", "sequence_length"},
                                           {"sequence_track_get_tracks", "animcurve_get"},
                                           {"animcurve_channel_evaluate", "sequence_create"},
                                           {"sequence_instance_override_object", "fx_create"},
                                           {"fx_set_parameters", "fx_set_single_layer"},
                                           {"layer_fx_is_enabled", "tag_get_asset_ids"}});
        } else {
            // Without layers the groups close up: font_exists comes straight after
            // sprite_nineslice_create, where the layer model puts the texture rows between them.
            follows.insert(follows.end(), {{"sprite_nineslice_create", "font_exists"},
                                           {"asset_get_type", "tag_get_asset_ids"}});
            for (const char* name : {"texture_is_ready", "sequence_create", "animcurve_get", "fx_create",
                                     "layer_set_fx", "texturegroup_get_sprites"})
                EXPECT_EQ(at(name), -1) << name;
        }
        for (const auto& [first, second] : follows) {
            // Without this check two wrong positions could agree: a missing first row gives -1,
            // and -1 + 1 equals 0, the position of the table's first row.
            ASSERT_GE(at(first), 0) << first;
            EXPECT_EQ(at(second), at(first) + 1) << second << " after " << first;
        }
    }
}

TEST_F(ResourceRegistrationTest, AssetSequenceEffectAndTagRowCounts) {
    Register(800, true);
    const std::vector<std::pair<const char*, int32_t>> rows = {
        {"texture_is_ready", 1},
        {"texturegroup_get_tilesets", 1},
        {"asset_get_index", 1},
        {"tag_get_asset_ids", 2},
        {"asset_get_tags", 1},
        {"asset_has_any_tag", 2},
        {"sequence_length", 2},
        {"sequence_track_get_keyframe", 2},
        {"sequence_create", 0},
        {"animcurve_point_new", 0},
        {"sequence_instance_override_object", 3},
        {"fx_set_parameter", -1},
        {"layer_enable_fx", 2},
        {"asset_clear_tags", 1},
    };
    for (const auto& [name, count] : rows) EXPECT_EQ(Count(name), count) << name;
}

}  // namespace
