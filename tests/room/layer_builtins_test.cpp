// The layer built-ins' shared rules, the layer settings and scripts, the target room and the layer
// and element queries, called through the built-in table.
#include "room/layer_builtins_fixture.h"

#include <map>

#include "core/script_objects.h"
#include "run/deferred_queues.h"
#include "run/room_flow.h"

namespace {

using namespace layer_builtins_test;

// The script test only stores a method and compares its object, so this body exists to give
// RValue_NewMethod something to point at and hands the result back untouched.
RValue& NoBody(CInstance*, CInstance*, RValue& result, int, RValue**) {
    return result;
}

class LayerCallsTest : public LayerBuiltinsTest {
protected:
    // Background 10 and BACKGROUND 11 (depths 400 and 300), Shadow 20 and shadow 21 (both 200),
    // "5" (id 12, depth 0), Five (id 5, depth 100); room 1 holds Far (id 30).
    void LoadNamedLayers() {
        // The names are chosen to collide: two pairs differ only in case, and one layer is named
        // "5" while another has the id 5. A lookup that mixes up names and ids, or ignores the
        // list order, therefore lands on a visibly different layer.
        Load({LayerRoom("rGame",
                        {Layer("Background", 10, 400), Layer("BACKGROUND", 11, 300), Layer("Shadow", 20, 200),
                         Layer("shadow", 21, 200), Layer("5", 12, 0), Layer("Five", 5, 100)}),
              LayerRoom("rOther", {Layer("Far", 30, 50)})});
    }
};

// Walks the whole built-in table and calls each row with one argument too few and one too many,
// then compares the error text. A row not listed in the map must answer with its own name followed
// by the common ending, so a new built-in with the usual wording needs no entry here.
TEST_F(LayerCallsTest, EveryBuiltinTestsTheCountItWasPassed) {
    LoadNamedLayers();
    // Empty: the count is not tested.
    std::map<std::string, std::string> words = {
        {"layer_get_id_at_depth", "layer_get_id_at_depth() - takes a single argument"},
        {"layer_create", "layer_create() - must have at least 1 argument"},
        {"layer_destroy_instances", "layer_destroy_instances() - takes one argument"},
        {"tilemap_set", "tilemap_set() - wrong number of arguments\n"},
        {"layer_get_all", "layer_get_all() - doesn't take any arguments"},
        {"layer_get_all_elements", "layer_get_all_elements() - takes one argument"},
        {"layer_get_name", "layer_get_name() - takes a layer name or ID"},
        {"layer_depth", "layer_depth() - wrong number of parameters"},
        {"layer_get_element_layer", "layer_get_element_layer() - takes a single parameter"},
        {"layer_get_element_type", "layer_get_element_type() - takes a single parameter"},
        {"layer_element_move", "layer_element_move() - takes two parameters"},
        {"layer_force_draw_depth", "layer_force_draw_depth() - takes two parameters"},
        {"layer_instance_get_instance", "layer_instance_get_instance() - wrong number of arguments"},
        {"layer_set_target_room", ""},
        {"layer_get_target_room", ""},
        {"layer_reset_target_room", ""},
        {"layer_is_draw_depth_forced", ""},
        {"layer_get_forced_depth", ""},
        {"tilemap_get_global_mask", ""},
        {"layer_background_change", "layer_background_sprite() - wrong number of arguments"},
        {"tile_get_empty", "tilemap_tile_get_empty() - wrong number of arguments"},
        {"tile_get_index", "tilemap_tile_get_index() - wrong number of arguments"},
        {"tile_get_flip", "tilemap_tile_get_flip() - wrong number of arguments"},
        {"tile_get_mirror", "tilemap_tile_get_mirror() - wrong number of arguments"},
        {"tile_get_rotate", "tilemap_tile_get_rotate() - wrong number of arguments"},
        {"layer_tile_exists", "layer_tile_exists() - takes one or two parameters"},
        {"tileset_get_texture", ""},
        {"tileset_get_uvs", ""},
        {"tileset_get_name", ""},
    };
    // These rows carry quotation marks around the name inside the message itself, so layer_tile_x
    // must answer "layer_tile_x"() with the quotes printed.
    for (const char* quoted :
         {"layer_tile_change", "layer_tile_xscale", "layer_tile_yscale", "layer_tile_blend",
          "layer_tile_alpha", "layer_tile_x", "layer_tile_y", "layer_tile_visible", "layer_tile_get_sprite",
          "layer_tile_get_xscale", "layer_tile_get_yscale", "layer_tile_get_blend", "layer_tile_get_alpha",
          "layer_tile_get_x", "layer_tile_get_y", "layer_tile_get_visible"})
        words[quoted] = std::string("\"") + quoted + "\"() - wrong number of arguments";
    int32_t count = 0;
    const LayerBuiltinRow* rows = LayerBuiltins_Rows(&count);
    // Pins the size of the table, so a row that is added or dropped fails here before the loop
    // runs.
    ASSERT_EQ(count, 183);
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = rows[i].name;
        const auto found = words.find(name);
        const std::string expected =
            found != words.end() ? found->second : name + "() - wrong number of arguments";
        // A row with four arguments, such as tilemap_set, is called with three and then with five.
        for (int delta : {-1, 1}) {
            int n = rows[i].argumentCount + delta;
            // layer_create takes any count from one on.
            if (name == "layer_create") n = delta < 0 ? 0 : 3;
            // A row that takes no arguments cannot be given one fewer. Rows whose count is not
            // tested are called only with a surplus, because with too few they would have no
            // argument to read.
            if (n < 0 || (expected.empty() && n < rows[i].argumentCount)) continue;
            // layer_tile_exists also takes one.
            const bool accepted =
                (name == "layer_create" && delta > 0) || (name == "layer_tile_exists" && delta < 0);
            // An accepted call must raise no error at all, so the expected text becomes empty even
            // though the row has a message for other counts.
            std::string want = accepted ? "" : expected;
            // Not count-checked: with 0 for the tileset they look for tileset 0, which is missing.
            if (name == "tileset_get_texture" || name == "tileset_get_uvs")
                want = "Trying to get texture from non-existing background.";
            // Every argument is the number 0, which is no layer's id in this room. Any text that
            // comes back must therefore match the count message exactly, and an accepted call must
            // stay quiet about the layer it did not find.
            EXPECT_EQ(ErrorOf(rows[i].name, std::vector<RValue>(static_cast<size_t>(n), N(0))), want)
                << name << " with " << n << " arguments";
        }
    }
    // The loop also runs layer_set_target_room, and the target room is a static member that
    // outlives the test. -1 is the value for no target, the same one layer_reset_target_room
    // leaves.
    CLayerManager::m_targetRoom = -1;
}

// Layer arguments are resolved by type: a string is matched against names without regard to case,
// a number is taken as an id. layer_get_id is the exception, since it treats a number as text to
// look up.
TEST_F(LayerCallsTest, AStringNamesALayerWithoutCaseAndAnythingElseIsAnId) {
    LoadNamedLayers();
    // The layer list runs from the smallest depth to the largest, and the first match wins.
    // BACKGROUND at 300 is reached before Background at 400, so the answer is 11, although neither
    // name matches the case of the text given.
    EXPECT_EQ(Real("layer_get_id", {S("background")}), 11) << "the smaller depth comes first in the list";
    EXPECT_EQ(Real("layer_get_id", {S("SHADOW")}), 20) << "at equal depths the one added first";
    EXPECT_EQ(Real("layer_get_depth", {N(Real("layer_get_id", {S("Shadow")}))}), 200);
    EXPECT_EQ(Real("layer_get_id", {N(5)}), 12) << "the number is taken as the text 5";
    // The same digit reaches two layers: as a string it finds the layer named "5" at depth 0, as a
    // number it finds the layer with id 5 at depth 100.
    EXPECT_EQ(Real("layer_get_depth", {S("5")}), 0);
    EXPECT_EQ(Real("layer_get_depth", {N(5)}), 100);
    EXPECT_EQ(Real("layer_get_id", {S("Nowhere")}), -1);
    EXPECT_EQ(Real("layer_exists", {S("five")}), 1);
}

// Each built-in has its own answer for a layer that is not there, and only some of them also print
// a line. Scripts can depend on these values, so they are listed one by one instead of being
// derived from a common rule.
TEST_F(LayerCallsTest, MissingLayersAnswerTheirTablesResultAndLine) {
    LoadNamedLayers();
    struct Case {
        const char* name;
        std::vector<RValue> args;
        double result;
        // The exact console text, including the line break at its end; empty means that the call
        // must print nothing.
        const char* line;
    };
    // Setters answer -1 whether or not the layer exists, as the two layer_x rows show with 999 and
    // 10. The position, speed and visibility getters answer 0 for a missing layer, while the
    // script and shader getters answer -1.
    const Case cases[] = {
        {"layer_get_depth", {N(999)}, -1, "layer_get_depth() - layer not found in current room\n"},
        {"layer_destroy", {N(999)}, -1, "layer_destroy() - layer not found in current room\n"},
        {"layer_set_visible",
         {N(999), N(1)},
         -1,
         "layer_set_visible() - could not find specified layer in current room\n"},
        {"layer_get_visible",
         {N(999)},
         0,
         "layer_get_visible() - could not find specified layer in current room\n"},
        {"layer_exists", {N(999)}, 0, ""},
        {"layer_x", {N(999), N(3)}, -1, ""},
        {"layer_x", {N(10), N(3)}, -1, ""},
        {"layer_get_x", {N(999)}, 0, ""},
        {"layer_vspeed", {N(999), N(3)}, -1, ""},
        {"layer_get_hspeed", {N(999)}, 0, ""},
        {"layer_get_script_begin", {N(999)}, -1, ""},
        {"layer_get_script_end", {N(999)}, -1, ""},
        {"layer_get_shader", {N(999)}, -1, ""},
        {"layer_script_begin", {N(999), N(3)}, -1, ""},
        {"layer_get_id", {S("none")}, -1, ""},
    };
    for (const Case& c : cases) {
        // Clearing before each call keeps one row's line from being counted against the next.
        run_test::Console().clear();
        EXPECT_EQ(Real(c.name, c.args), c.result) << c.name;
        EXPECT_EQ(run_test::Console(), c.line) << c.name;
    }
    // Here the failure value comes inside an array of one element, so a script can index the
    // result without first testing its kind.
    EXPECT_EQ(ArrayOf("layer_get_id_at_depth", {N(999)}), std::vector<double>{-1});
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room_, 10)->m_xoffset, 3) << "layer_x moved the layer it found";
}

// Writes every setting through its setter before reading any back, so two setters that shared a
// field by mistake would show up as a wrong value.
TEST_F(LayerCallsTest, SettersAndGettersShareTheLayersFields) {
    LoadNamedLayers();
    // The first call finds the layer by name and the later ones by its id 5. The getters below
    // read all the values by id, which proves that both ways reach the same layer.
    Call("layer_x", {S("Five"), N(2.5)});
    Call("layer_y", {N(5), N(-4)});
    Call("layer_hspeed", {N(5), N(0.25)});
    Call("layer_vspeed", {N(5), N(7)});
    Call("layer_set_visible", {N(5), N(0)});
    Call("layer_shader", {N(5), N(99)});
    EXPECT_EQ(Real("layer_get_x", {N(5)}), 2.5);
    EXPECT_EQ(Real("layer_get_y", {N(5)}), -4);
    EXPECT_EQ(Real("layer_get_hspeed", {N(5)}), 0.25);
    EXPECT_EQ(Real("layer_get_vspeed", {N(5)}), 7);
    EXPECT_EQ(Real("layer_get_visible", {N(5)}), 0);
    EXPECT_EQ(Real("layer_get_shader", {N(5)}), 99) << "no shader 99 exists; the value is kept as given";
}

// Follows the script settings through three kinds of argument: a string is refused with an error,
// a number is stored as it is, and a method value is stored by reference. The shared script
// instance appears only with the first real script.
TEST_F(LayerCallsTest, LayerScriptsAreCheckedStoredAndMakeTheScriptInstanceOnce) {
    LoadNamedLayers();
    EXPECT_EQ(ErrorOf("layer_script_begin", {N(10), S("go")}),
              "layer_script_begin :: invalid script reference");
    EXPECT_EQ(ErrorOf("layer_script_end", {N(10), S("go")}), "layer_script_end :: invalid script reference");
    Call("layer_script_begin", {N(10), N(-1)});
    EXPECT_EQ(Layer_ScriptInstance(), nullptr) << "-1 is no script";
    EXPECT_EQ(Real("layer_get_script_begin", {N(10)}), -1);

    // The first script that is not -1 creates the instance that layer scripts run on. The pointer
    // is kept to check later that the next script does not create another.
    Call("layer_script_end", {N(10), N(3)});
    CInstance* instance = Layer_ScriptInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(Real("layer_get_script_end", {N(10)}), 3);

    RValue method;
    RValue_NewMethod(&method, NoBody, nullptr);
    // Only the address is remembered, for the comparison at the end of the test.
    HbObjectBase* object = method.obj;
    Call("layer_script_begin", {N(11), method});
    // Drops the test's own reference before the getter is called, so the object returned below
    // must come from what the layer stored.
    RValue_Free(&method);
    EXPECT_EQ(Layer_ScriptInstance(), instance) << "later scripts reuse the instance";
    const RValue& got = Call("layer_get_script_begin", {N(11)});
    EXPECT_EQ(got.Kind(), static_cast<uint32_t>(kValueStruct));
    EXPECT_EQ(got.obj, object) << "a method stays the same shared object";
}

// New ids continue after the highest id noted so far, and the default name is built from the new
// id in hexadecimal.
TEST_F(LayerCallsTest, CreatedLayersAreNamedByTheirIdUnlessNamed) {
    Load({LayerRoom("rGame", {Layer("Background", 10, 400)})});
    // Noting 25 makes 26 the next id, although the only loaded layer has the id 10. 26 is 1a in
    // hexadecimal, hence the name _layer_1a.
    CLayerManager::NoteLayerID(25);
    const double id = Real("layer_create", {N(100)});
    EXPECT_EQ(id, 26);
    const CLayer* layer = CLayerManager::GetLayerFromID(&room_, 26);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->m_pName, "_layer_1a");
    EXPECT_FALSE(layer->m_dynamic);
    EXPECT_EQ(layer->m_depth, 100);

    // The third argument is accepted and has no effect here. The name is already used by layer 10,
    // yet the new layer gets it unchanged, so a name does not identify a single layer.
    const double named = Real("layer_create", {N(400), S("Background"), N(9)});
    EXPECT_EQ(named, 27);
    EXPECT_STREQ(CLayerManager::GetLayerFromID(&room_, 27)->m_pName, "Background") << "a taken name is used";
    // At equal depths the loaded layer stays ahead of the one created later.
    EXPECT_EQ(ArrayOf("layer_get_id_at_depth", {N(400)}), (std::vector<double>{10, 27}));

    // A loaded id at the very top (a damaged save can hold one): later layers share it.
    CLayerManager::NoteLayerID(INT32_MAX);
    // There is no id above INT32_MAX and adding one would overflow, so the counter stays where it
    // is and both calls answer the same id.
    EXPECT_EQ(Real("layer_create", {N(50)}), INT32_MAX);
    EXPECT_EQ(Real("layer_create", {N(60)}), INT32_MAX);

    Run_Room = nullptr;
    EXPECT_EQ(ErrorOf("layer_create", {N(0)}), "layer_create() - can't create layer");
}

// Dynamic layers are skipped by both list queries. The one at 200 does not join 20 and 21, and
// depth 7, which holds nothing else, counts as having no layer.
TEST_F(LayerCallsTest, LayersAtADepthLeaveDynamicLayersOut) {
    LoadNamedLayers();
    CLayerManager::AddDynamicLayer(&room_, 200);
    CLayerManager::AddDynamicLayer(&room_, 7);
    EXPECT_EQ(ArrayOf("layer_get_id_at_depth", {N(200)}), (std::vector<double>{20, 21}));
    EXPECT_EQ(ArrayOf("layer_get_id_at_depth", {N(7)}), std::vector<double>{-1});
    EXPECT_EQ(ArrayOf("layer_get_all", {}), (std::vector<double>{12, 5, 20, 21, 11, 10}));
    Run_Room = nullptr;
    // Without a room the two queries fail differently: the depth query still answers an array
    // holding -1, while layer_get_all answers the plain number -1.
    EXPECT_EQ(ArrayOf("layer_get_id_at_depth", {N(200)}), std::vector<double>{-1});
    EXPECT_EQ(Real("layer_get_all", {}), -1);
    EXPECT_EQ(ConsoleOf("layer_get_depth", {N(10)}), "layer_get_depth() - layer not found in current room\n");
}

// A room whose layers are all dynamic is still a valid room, so the answer is an array with no
// entries and not the -1 given when there is no room.
TEST_F(LayerCallsTest, OnlyDynamicLayersListAsAnEmptyArray) {
    Load({LayerRoom("rEmpty", {})});
    CLayerManager::AddDynamicLayer(&room_, 3);
    EXPECT_EQ(ArrayOf("layer_get_all", {}), std::vector<double>{});
}

// The target room redirects the layer queries and setters to another room. The number is stored
// without a check and tested only when it is used.
TEST_F(LayerCallsTest, TheTargetRoomIsUsedWhenItExists) {
    LoadNamedLayers();
    Call("layer_set_target_room", {N(7)});
    EXPECT_EQ(Real("layer_get_target_room", {}), 7);
    EXPECT_EQ(ArrayOf("layer_get_all", {}).size(), 6u) << "no room 7: the current room";

    Call("layer_set_target_room", {N(1)});
    EXPECT_EQ(ArrayOf("layer_get_all", {}), std::vector<double>{30});
    // The setter follows the target room as well, and its name lookup ignores case there too.
    Call("layer_x", {S("far"), N(9)});
    EXPECT_EQ(CLayerManager::GetLayerFromID(Room_Data(1), 30)->m_xoffset, 9);
    // Layer 10 belongs to the current room. Once the target room exists, a layer not found in it
    // is not looked for anywhere else.
    EXPECT_EQ(Real("layer_exists", {N(10)}), 0);

    Call("layer_reset_target_room", {});
    EXPECT_EQ(Real("layer_get_target_room", {}), -1);
    EXPECT_EQ(Real("layer_exists", {N(10)}), 1);
}

TEST_F(LayerCallsTest, NamesAndElementListsOfALayer) {
    pack::LayerRecord assets = Layer("Assets", 40, 10, 3);
    assets.sprites.resize(2);
    Load({LayerRoom("rGame", {Layer("Background", 10, 400), assets})});
    // The answer is the name as the layer holds it, not the spelling used to find it.
    const RValue& name = Call("layer_get_name", {S("background")});
    ASSERT_EQ(name.Kind(), static_cast<uint32_t>(kValueString));
    EXPECT_STREQ(RValue_StringText(&name), "Background");
    EXPECT_EQ(ConsoleOf("layer_get_name", {N(999)}), "layer_get_name() - can't find specified layer\n");
    EXPECT_EQ(result_.real, -1);

    // A layer without elements answers an empty array, which keeps it apart from a missing layer
    // with its -1 and console line.
    EXPECT_EQ(ArrayOf("layer_get_all_elements", {N(10)}), std::vector<double>{});
    std::vector<double> ids;
    // Collects the ids by walking the layer's own linked list, so the comparison also checks that
    // the built-in keeps the list order.
    for (CLayerElementBase* e = LayerNamed("Assets")->m_elements.first; e; e = e->m_flink)
        ids.push_back(e->m_id);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ArrayOf("layer_get_all_elements", {S("assets")}), ids);
    EXPECT_EQ(ConsoleOf("layer_get_all_elements", {N(999)}),
              "layer_get_all_elements() - can't find specified layer\n");
    Run_Room = nullptr;
    // With no room the call answers -1 as for a missing layer, but prints nothing.
    EXPECT_EQ(ConsoleOf("layer_get_all_elements", {N(10)}), "");
    EXPECT_EQ(result_.real, -1);
}

// A depth change has to do three things together: sort the layer into its new place, write the new
// depth to its instances, and queue each of them once for the depth pass.
TEST_F(LayerCallsTest, ANewDepthMovesTheLayerAndListsEachInstanceOnce) {
    LoadNamedLayers();
    CLayer* five = LayerNamed("Five");
    CInstance* a = room_.CreateInstanceLayer(five, 0, 0, 0);
    CInstance* b = room_.CreateInstanceLayer(five, 1, 0, 0);
    // Starts from an empty queue, so that the counts below come from layer_depth and not from
    // creating the instances.
    Run_DepthQueue().Clear();
    Call("layer_depth", {N(5), N(100)});
    EXPECT_EQ(Run_DepthQueue().count, 0) << "its own depth changes nothing";

    // One instance is already waiting when the layer changes. The count of 2 below shows that it
    // was not queued a second time.
    Run_DepthQueue().AddOnce(a, 4);
    Call("layer_depth", {S("five"), N(250)});
    EXPECT_EQ(five->m_depth, 250);
    // Depth 250 falls between the two layers at 200 and the one at 300, so layer 5 moves from
    // second place to fourth.
    EXPECT_EQ(ArrayOf("layer_get_all", {}), (std::vector<double>{12, 20, 21, 5, 11, 10}));
    EXPECT_EQ(a->m_depth, 250);
    EXPECT_EQ(b->m_depth, 250);
    ASSERT_EQ(Run_DepthQueue().count, 2);
    EXPECT_TRUE(Run_DepthQueue().Contains(a));
    EXPECT_TRUE(Run_DepthQueue().Contains(b));
    UpdateActiveLists();
    EXPECT_EQ(a->m_layerId, 5) << "the depth pass leaves them on their layer";
    EXPECT_EQ(ConsoleOf("layer_depth", {N(999), N(1)}), "layer_depth() - can't find specified layer\n");
}

TEST_F(LayerCallsTest, ElementKindsLayersAndInstances) {
    // Assets supplies one tile, one sprite and one sequence, and Map supplies a tilemap of a
    // single cell. That gives exactly one element of each kind to look up.
    pack::LayerRecord assets = Layer("Assets", 40, 10, 3);
    assets.tiles.resize(1);
    assets.sprites.resize(1);
    assets.sequences.resize(1);
    pack::LayerRecord map = Layer("Map", 41, 20, 4);
    map.tileset = 0;
    map.map_width = 1;
    map.map_height = 1;
    map.cells = {0};
    Load({LayerRoom("rGame", {assets, map})}, {Tileset("ts", 4)});
    std::map<int32_t, int32_t> kinds;  // kind -> element id
    for (CLayer* layer : {LayerNamed("Assets"), LayerNamed("Map")})
        for (CLayerElementBase* e = layer->m_elements.first; e; e = e->m_flink) kinds[e->m_type] = e->m_id;
    for (int32_t kind : {eLayerElementType_Tile, eLayerElementType_Sprite, eLayerElementType_Sequence,
                         eLayerElementType_Tilemap}) {
        // The check must come first, because indexing the map with an absent kind would insert an
        // id of 0 and the calls below would test the wrong element.
        ASSERT_TRUE(kinds.count(kind)) << kind;
        EXPECT_EQ(Real("layer_get_element_type", {N(kinds[kind])}), kind);
        EXPECT_EQ(Real("layer_get_element_layer", {N(kinds[kind])}),
                  kind == eLayerElementType_Tilemap ? 41 : 40);
    }
    // -4 is the answer for no instance, given both for an element of another kind and for an id
    // that does not exist.
    EXPECT_EQ(Real("layer_instance_get_instance", {N(kinds[eLayerElementType_Sprite])}), -4);
    CInstance* a = room_.CreateInstanceLayer(LayerNamed("Map"), 0, 0, 0);
    double instance_element = -1;
    for (CLayerElementBase* e = LayerNamed("Map")->m_elements.first; e; e = e->m_flink)
        if (e->m_type == eLayerElementType_Instance) instance_element = e->m_id;
    EXPECT_EQ(Real("layer_instance_get_instance", {N(instance_element)}), a->m_id);
    EXPECT_EQ(Real("layer_instance_get_instance", {N(12345)}), -4);

    EXPECT_EQ(ConsoleOf("layer_get_element_type", {N(12345)}),
              "layer_get_element_type() - can't find specified element\n");
    EXPECT_EQ(ConsoleOf("layer_get_element_layer", {N(12345)}),
              "layer_get_element_layer() - can't find specified element\n");
    // The layer given here exists, so the message must be about the element. The next call turns
    // this round with a real element and a missing layer.
    EXPECT_EQ(ConsoleOf("layer_element_move", {N(12345), N(40)}),
              "layer_element_move() - can't find specified element\n");
    EXPECT_EQ(ConsoleOf("layer_element_move", {N(instance_element), N(999)}),
              "layer_element_move() - can't find target layer\n");
    // The room is tested before the element, so these calls report the room although the element
    // id is unlikely to matter any more.
    Run_Room = nullptr;
    EXPECT_EQ(ConsoleOf("layer_get_element_type", {N(0)}), "layer_get_element_type() - room is invalid\n");
    EXPECT_EQ(ConsoleOf("layer_get_element_layer", {N(0)}), "layer_get_element_layer() - room is invalid\n");
    EXPECT_EQ(ConsoleOf("layer_element_move", {N(0), N(40)}), "layer_element_move() - room is invalid\n");
}

// Moving an element reads its layer argument differently from the other layer calls: text is
// converted to a number and used as an id.
TEST_F(LayerCallsTest, AMovedElementTakesALayerByIdAndKeepsItsInstancesDepth) {
    Load({LayerRoom("rGame", {Layer("5", 12, 0), Layer("Five", 5, 100)})});
    CInstance* a = room_.CreateInstanceLayer(LayerNamed("5"), 0, 0, 0);
    CInstance* b = room_.CreateInstanceLayer(LayerNamed("5"), 1, 0, 0);
    CInstance* c = room_.CreateInstanceLayer(LayerNamed("Five"), 2, 0, 0);
    // Deactivates b and lets the list update take effect before any move, so that the two moves
    // below cover both an inactive and an active instance.
    b->Deactivate();
    UpdateActiveLists();
    // Goes from an instance to its layer element through the room's map, which is keyed by
    // instance id. The entry is read without a check, so the instance must already be in the map.
    auto element_of = [&](CInstance* i) {
        return static_cast<CLayerInstanceElement*>(room_.m_instanceElementMap.Find(i->m_id)->value);
    };
    Call("layer_element_move", {N(element_of(b)->m_id), S("5")});
    EXPECT_EQ(b->m_layerId, 5) << "the text is an id, not a name";
    // Layer 5 lies at depth 100, but b keeps the 0 it got on its first layer.
    EXPECT_EQ(b->m_depth, 0) << "the depth stays";
    EXPECT_TRUE(b->m_instanceFlags & kInstanceOnLayer);
    Call("layer_element_move", {N(element_of(a)->m_id), N(5)});
    // Layer 5 starts with c alone. Moving b appends it, giving c, b, and moving a then puts it in
    // front, giving a, c, b.
    EXPECT_EQ(LayerInstances(CLayerManager::GetLayerFromID(&room_, 5)), (std::vector<CInstance*>{a, c, b}))
        << "an active instance goes to the front, a deactivated one to the end";
    EXPECT_EQ(Real("layer_get_element_layer", {N(element_of(b)->m_id)}), 5);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room_, 12)->m_elements.count, 0);
}

TEST_F(LayerCallsTest, TheForcedDepthIsLimitedAndNotSetResultsKeepTheCallersValue) {
    Load({LayerRoom("rGame", {})});
    // The first argument switches forcing on or off and the second is the depth, which is held
    // between -16000 and 16000.
    Call("layer_force_draw_depth", {N(1), N(20000)});
    EXPECT_EQ(Real("layer_get_forced_depth", {}), 16000);
    EXPECT_EQ(Real("layer_is_draw_depth_forced", {}), 1);
    EXPECT_EQ(g_LayerForcedDepth, 16000.0f);
    Call("layer_force_draw_depth", {N(0), N(-20000)});
    EXPECT_EQ(Real("layer_is_draw_depth_forced", {}), 0);
    EXPECT_EQ(Real("layer_get_forced_depth", {}), -16000) << "stored while not forced too";

    // Called directly, as Builtin_Call would leave the caller's value otherwise unseen.
    int32_t count = 0;
    const LayerBuiltinRow* rows = LayerBuiltins_Rows(&count);
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = rows[i].name;
        if (name != "layer_set_target_room" && name != "layer_reset_target_room" &&
            name != "layer_force_draw_depth")
            continue;
        // The 42 marks the result before the call. If a handler wrote any result of its own, the
        // kind or the number would change.
        RValue kept = RValue_Real(42);
        RValue args[2] = {N(1), N(2)};
        // Passes each row's own count, so the two prepared arguments are enough for all three
        // handlers. The reset row follows the set row in the table, which leaves the target room
        // at -1 again.
        rows[i].handler(kept, nullptr, nullptr, rows[i].argumentCount, args);
        EXPECT_EQ(kept.Kind(), static_cast<uint32_t>(kValueNumber)) << name;
        EXPECT_EQ(kept.real, 42) << name;
    }
}

}  // namespace
