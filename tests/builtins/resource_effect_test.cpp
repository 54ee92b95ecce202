// The effect rows: FX objects of registered filter definitions, their parameters, and effects set
// on the layers of the running room.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "builtins/resource_functions.h"
#include "core/game_header.h"
#include "core/path_text.h"
#include "gfx/effects_manager.h"
#include "gfx/shader.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "run/run_test_support.h"
#include "run_call_support.h"

namespace {

// Each test gets two registered filters and one room layer named "Fx". The filter registry, the
// shader list and the builtin table are global, so TearDown clears all three.
class ResourceEffectTest : public run_test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        savedV2_ = GameDataV2;
        GameDataV2 = true;
        g_GameHeader.headerFormat = 800;
        InitResourceFunctions();
        // Filters need only their shader records here: nothing is drawn.
        RegisterFilter("_filter_tint", {"g_TintCol", "g_Strength"});
        // A filter without parameters, needed for the case where fx_get_parameters has nothing to
        // return and gives -1.
        RegisterFilter("_filter_plain", {});
        // The pointer is kept because the tests address this layer both by its name and by its
        // m_id.
        layer_ = CLayerManager::AddLayer(&room_, 100, "Fx");
    }
    void TearDown() override {
        // The layer's collector proxy goes before the collector does.
        CLayerManager::CleanRoomLayers(&room_);
        Builtin_ClearTable();
        EffectsManager::ClearRegistry();
        Shader_FreeAll();
        GameDataV2 = savedV2_;
        RunTest::TearDown();
    }
    static V Call(const char* name, const std::vector<V>& args = {}) { return CallOn(nullptr, name, args); }
    static std::string Error(const char* name, const std::vector<V>& args = {}) {
        return ErrorOfCall(nullptr, name, args);
    }
    // Registers the two things a filter needs before fx_create can build it: a shader record and
    // the effect info that names this shader. "_filter_tint" gets the shader
    // "_filter_tint_shader".
    static void RegisterFilter(const char* name, const std::vector<std::string>& parameters) {
        auto info = std::make_unique<EffectInfo>();
        info->name = name;
        info->kind = kEffectFilter;
        info->shaderName = std::string(name) + "_shader";
        for (const std::string& p : parameters) {
            EffectParameter parameter;
            parameter.name = p;
            parameter.type = kEffectParamFloat;
            info->parameters.push_back(parameter);
        }
        // Adding to the end of a deque never moves the strings already in it, so the c_str()
        // pointers stay valid. In a vector, growth could move short strings together with their
        // characters. It is static so that the names outlast the shader records, which TearDown
        // frees.
        static std::deque<std::string> names;  // the records keep pointers
        names.push_back(info->shaderName);
        Shader record;
        record.name = names.back().c_str();
        Shader_Create(record, 0, nullptr);
        // Comes last because the move empties info, whose shaderName is still read above.
        EffectsManager::AddInfo(name, std::move(info));
    }
    int EffectLayerCount() const { return room_.m_effectLayerIds.count; }

    // Not owned here: TearDown cleans the layers of the room, and the pointer must not be used
    // after that.
    CLayer* layer_ = nullptr;
    bool savedV2_ = false;
};

TEST_F(ResourceEffectTest, FxObjectsAndTheirParameters) {
    EXPECT_EQ(Call("fx_create", {"nope"}).Real(), -1) << "no shader for the derived filter, no error";
    V fx = Call("fx_create", {"_filter_tint"});
    // Fatal on failure, since everything below works on this object.
    ASSERT_TRUE(EffectInstance_IsFXObject(&fx.Raw()));
    EXPECT_EQ(Call("fx_get_name", {fx}).Text(), "_filter_tint");
    V names = Call("fx_get_parameter_names", {fx});
    ASSERT_EQ(names.Raw().Kind(), kValueArray);
    // The names come in the order they were registered, so element 1 is "g_Strength".
    ASSERT_EQ(names.Raw().arr->Length(), 2);
    EXPECT_EQ(std::string(RValue_StringText(names.Raw().arr->ElementAt(1))), "g_Strength");

    // The three values after the name are read back as one array, [1, 0, 0].
    Call("fx_set_parameter", {fx, "g_TintCol", 1, 0, 0});
    V tint = Call("fx_get_parameter", {fx, "g_TintCol"});
    ASSERT_EQ(tint.Raw().Kind(), kValueArray) << "several values are gathered into an array";
    ASSERT_EQ(tint.Raw().arr->Length(), 3);
    EXPECT_EQ(tint.Raw().arr->ElementAt(0)->real, 1);
    EXPECT_EQ(tint.Raw().arr->ElementAt(2)->real, 0);
    Call("fx_set_parameter", {fx, "g_Strength", 0.25});
    EXPECT_EQ(Call("fx_get_parameter", {fx, "g_Strength"}).Real(), 0.25) << "one value is stored itself";
    EXPECT_EQ(Call("fx_get_parameter", {fx, "nope"}).Real(), -1);
    Call("fx_set_parameter", {fx, "nope", 3});
    EXPECT_EQ(Call("fx_get_parameter", {fx, "nope"}).Real(), -1) << "an unknown name changes nothing";

    V params = Call("fx_get_parameters", {fx});
    ASSERT_EQ(params.Raw().Kind(), kValueStruct);
    EXPECT_EQ(Member(params, "g_Strength").Real(), 0.25);
    // Changes the returned struct in two ways: a new value for a known parameter and a member the
    // filter does not have. Handing it back must take over the first, 0.25 becoming 0.75, and
    // ignore the second, so "other" still reads -1.
    params.Raw().obj->DefineReal("g_Strength", 0.75, 0);
    params.Raw().obj->DefineReal("other", 9, 0);
    Call("fx_set_parameters", {fx, params});
    EXPECT_EQ(Call("fx_get_parameter", {fx, "g_Strength"}).Real(), 0.75);
    EXPECT_EQ(Call("fx_get_parameter", {fx, "other"}).Real(), -1);
    EXPECT_EQ(Call("fx_get_parameters", {Call("fx_create", {"_filter_plain"})}).Real(), -1)
        << "a type without parameters";

    EXPECT_EQ(Call("fx_get_single_layer", {fx}).Real(), 0);
    Call("fx_set_single_layer", {fx, true});
    EXPECT_EQ(Call("fx_get_single_layer", {fx}).Real(), 1);
}

TEST_F(ResourceEffectTest, ValuesThatAreNoFxObject) {
    // A struct without any effect behind it. It shows that being a struct is not enough to pass as
    // an FX object; the number 3 in the table covers values that are no struct at all.
    V plain = V::Undefined();
    RValue_NewStruct(&plain.Raw());
    struct Case {
        const char* name;
        std::vector<V> args;
        const char* error;
    };
    // The argument count is checked before the object: fx_set_parameter with the plain struct and
    // no value reports the count, not the missing FX object.
    const std::vector<Case> cases = {
        {"fx_get_name", {plain}, "fx_get_name() - parameter should be an FX object"},
        {"fx_get_parameter_names", {3}, "fx_get_parameter_names() - parameter should be an FX object"},
        {"fx_get_parameter", {plain, "a"}, "fx_get_parameter() - first parameter should be an FX object"},
        {"fx_get_parameters", {plain}, "fx_get_parameters() - parameter should be an FX object"},
        {"fx_set_parameter", {plain, "a", 1}, "fx_set_parameter() - first parameter should be an FX object"},
        {"fx_set_parameter", {plain, "a"}, "fx_set_parameter() - wrong number of arguments"},
        {"fx_set_parameters", {plain, plain}, "fx_set_parameters() - first parameter should be an FX object"},
        {"fx_get_single_layer", {plain}, "fx_get_single_layer() - parameter should be an FX object"},
        {"fx_set_single_layer", {plain, 1}, "fx_set_single_layer() - first parameter should be an FX object"},
        {"layer_set_fx", {"Fx", plain}, "layer_set_fx() - second parameter should be an FX object"},
        {"fx_create", {}, "fx_create() - wrong number of arguments"},
        {"layer_clear_fx", {}, "layer_clear_fx() - wrong number of arguments"},
        {"layer_enable_fx", {"Fx"}, "layer_enable_fx() - wrong number of arguments"},
    };
    for (const Case& c : cases) EXPECT_EQ(Error(c.name, c.args), c.error) << c.name;
    // A real FX object gets the call past the check of the first parameter, so the check of the
    // second one is reached.
    V fx = Call("fx_create", {"_filter_tint"});
    EXPECT_EQ(Error("fx_set_parameters", {fx, 3}),
              "fx_set_parameters() - second parameter should be a parameter struct");
}

TEST_F(ResourceEffectTest, LayerEffects) {
    V fx = Call("fx_create", {"_filter_tint"});
    // Set once by name and once by id. Both reach the same layer, so the room's list of effect
    // layers must not grow to two.
    Call("layer_set_fx", {"Fx", fx});
    Call("layer_set_fx", {layer_->m_id, fx});
    EXPECT_EQ(EffectLayerCount(), 1) << "the layer is listed once";
    // Compares object pointers: the layer gives back the very object that was set, not an equal
    // copy.
    EXPECT_EQ(Call("layer_get_fx", {"Fx"}).Raw().obj, fx.Raw().obj);
    Call("layer_clear_fx", {"Fx"});
    EXPECT_EQ(Call("layer_get_fx", {"Fx"}).Real(), -1);
    EXPECT_EQ(EffectLayerCount(), 0);

    // The enabled flag does not depend on an effect being set: the layer was just cleared and
    // still reads 1.
    EXPECT_EQ(Call("layer_fx_is_enabled", {"Fx"}).Real(), 1);
    // Switched off by name and read back by id, so both forms must find the same layer.
    Call("layer_enable_fx", {"Fx", false});
    EXPECT_EQ(Call("layer_fx_is_enabled", {layer_->m_id}).Real(), 0);
    EXPECT_EQ(Call("layer_fx_is_enabled", {"missing"}).Real(), 1) << "a missing layer";
    // The count is still 0 from the clear above, so an entry made for the missing layer would
    // show.
    Call("layer_set_fx", {"missing", fx});
    EXPECT_EQ(EffectLayerCount(), 0) << "a missing layer does nothing";
}

}  // namespace
