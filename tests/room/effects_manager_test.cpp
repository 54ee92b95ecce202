// Layer effect definitions and FX objects: parsing definition texts, the registry with its
// "<name>_info" globals and derived records, the "FEDS" chunk packed by the writer, FX objects of
// filters and their parameters, and the layer set-up with its step and room calls on real rooms.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "builtins/builtins_install.h"
#include "core/code_object.h"
#include "core/function_object.h"
#include "core/game_data_reader.h"
#include "core/object_model.h"
#include "core/ref_array.h"
#include "core/script.h"
#include "core/script_objects.h"
#include "gfx/effects_manager.h"
#include "gfx/filter_host.h"
#include "gfx/shader.h"
#include "pack/effect_chunk_writer.h"
#include "room/room_install.h"
#include "room/room_test_fixture.h"
#include "support/script_error_catch.h"
#include "support/test_support.h"

namespace {

using run_test::Console;

// Starts with the effect services installed and an empty registry, and offers short ways to parse
// definitions, register shaders and wrap FX objects as values. FX objects are built here without
// drawing.
class EffectsTest : public room_test::RoomInstancesFixture {
protected:
    void SetUp() override {
        room_test::RoomInstancesFixture::SetUp();
        Room_InstallEffectServices();
        EffectsManager::ClearRegistry();
    }
    // Effects and layers go before the registry and shaders they were built from, and the base
    // fixture comes last because room_ belongs to it.
    void TearDown() override {
        EffectsManager::Shutdown();
        CLayerManager::CleanRoomLayers(&room_);
        EffectsManager::ClearRegistry();
        Shader_FreeAll();
        EffectServices_Reset();
        room_test::RoomInstancesFixture::TearDown();
    }
    static EffectInfo Parse(const std::string& json) {
        EffectInfo info;
        EffectInfo_ParseJSON(&info, json.c_str());
        return info;
    }
    // The text is pasted between the brackets of the parameter list, so a caller may pass several
    // objects separated by commas.
    static EffectInfo OneParameter(const std::string& parameter, const std::string& name = "fx") {
        return Parse(R"({"name": ")" + name + R"(", "type": "filter", "parameters": [)" + parameter + "]}");
    }
    static std::vector<float> Floats(const EffectValueBlock& block) {
        std::vector<float> out(block.bytes.size() / 4);
        // Copies bytes instead of casting, as a byte buffer need not be aligned for floats. An
        // empty block is skipped because its data pointer may be null.
        if (!out.empty()) std::memcpy(out.data(), block.bytes.data(), block.bytes.size());
        return out;
    }
    // A shader record of that name (never compiled: nothing is drawn here).
    void AddShader(const std::string& name) {
        // The shader record keeps a bare pointer to the name. Each string is allocated on its own,
        // so its text does not move when the vector grows, as a short string stored directly in
        // the vector would.
        names_.push_back(std::make_unique<std::string>(name));
        Shader record;
        record.name = names_.back()->c_str();
        // No program: filters built on this shader get -1 for their handles.
        record.programIndex = -1;
        Shader_Create(record, 0, nullptr);
    }
    static RValue Value(EffectInstance* fx) {
        RValue v = RValue_Undefined();
        v.obj = fx;
        v.flags = 0;
        v.kind = kValueStruct;
        return v;
    }
    std::vector<std::unique_ptr<std::string>> names_;
};

TEST_F(EffectsTest, ParameterTypesGiveTheirCodesAndElementSizes) {
    const struct {
        const char* word;
        // An unknown word such as vec2 does not drop the parameter: it stays in the list with type
        // 0 and element size 0.
        int32_t type, size;
    } cases[] = {{"float", 1, 4}, {"int", 2, 4}, {"bool", 3, 1}, {"sampler", 4, 8}, {"vec2", 0, 0}};
    for (const auto& c : cases) {
        const EffectInfo info = OneParameter(std::string(R"({"name": "p", "type": ")") + c.word + R"("})");
        ASSERT_EQ(info.parameters.size(), 1u) << c.word;
        EXPECT_EQ(info.parameters[0].type, c.type) << c.word;
        EXPECT_EQ(info.parameters[0].elementSize, c.size) << c.word;
    }
}

TEST_F(EffectsTest, DefaultsLimitsAndSamplerOptions) {
    const EffectInfo single =
        OneParameter(R"({"name": "a", "type": "float", "elements": 1, "default": 0.5})");
    ASSERT_TRUE(single.parameters[0].defaults.present);
    EXPECT_EQ(Floats(single.parameters[0].defaults), std::vector<float>({0.5f}));

    // Short lists are filled up with zeros to the element count, so [1, 2] becomes 1, 2, 0, 0. The
    // limits follow the same rule as the defaults.
    const EffectInfo padded = OneParameter(
        R"({"name": "b", "type": "float", "elements": 4, "defaults": [1, 2], "min": [0, 0, 0, 0], "max": [9]})");
    const EffectParameter& b = padded.parameters[0];
    EXPECT_EQ(Floats(b.defaults), std::vector<float>({1, 2, 0, 0}));
    EXPECT_EQ(Floats(b.minimum), std::vector<float>({0, 0, 0, 0}));
    EXPECT_EQ(Floats(b.maximum), std::vector<float>({9, 0, 0, 0}));

    // The total is 2 elements * 3 array entries = 6, and 6 ints of 4 bytes make 24. The last two
    // of the eight values are dropped.
    const EffectInfo arrays = OneParameter(R"({"name": "c", "type": "int", "elements": 2, "arraysize": 3,
                                              "defaults": [1, 2, 3, 4, 5, 6, 7, 8]})");
    EXPECT_EQ(arrays.parameters[0].Total(), 6);
    EXPECT_EQ(arrays.parameters[0].defaults.bytes.size(), 24u) << "only the total is kept";
    const EffectInfo no_single =
        OneParameter(R"({"name": "d", "type": "float", "elements": 2, "default": 0.5})");
    EXPECT_FALSE(no_single.parameters[0].defaults.present) << "a single value fills only one element";

    // The options are words separated by a bar, each switching on its own flag; the default of a
    // sampler is kept as text, to be looked up later.
    const EffectInfo sampler = OneParameter(
        R"({"name": "t", "type": "sampler", "elements": 1, "default": "sprTex", "options": "repeat|filter"})");
    const EffectParameter& t = sampler.parameters[0];
    EXPECT_TRUE(t.repeat);
    EXPECT_TRUE(t.filter);
    ASSERT_EQ(t.defaults.texts.size(), 1u);
    EXPECT_EQ(t.defaults.texts[0], "sprTex");
    const EffectInfo one_word =
        OneParameter(R"({"name": "t", "type": "sampler", "options": "filter|other"})");
    EXPECT_FALSE(one_word.parameters[0].repeat);
    EXPECT_TRUE(one_word.parameters[0].filter);
    const EffectInfo on_float = OneParameter(R"({"name": "f", "type": "float", "options": "repeat|filter"})");
    EXPECT_FALSE(on_float.parameters[0].repeat || on_float.parameters[0].filter)
        << "options are for samplers";
}

TEST_F(EffectsTest, KindsAndShaderNamesComeFromNameAndType) {
    // A filter's shader name gets "_shader" added while an effect's name is used as it is. An
    // unknown or missing type makes the record unusable but still gives it a filter-style shader
    // name; a name that is missing or not a string leaves the shader name empty.
    const struct {
        const char* json;
        int32_t kind;
        const char* shader;
    } cases[] = {
        {R"({"name": "glow", "type": "filter"})", kEffectFilter, "glow_shader"},
        {R"({"name": "ripple", "type": "effect"})", kEffectScript, "ripple"},
        {R"({"name": "odd", "type": "shader"})", kEffectUnusable, "odd_shader"},
        {R"({"name": "glow", "type": 3})", kEffectUnusable, "glow_shader"},
        {R"({"type": "filter"})", kEffectUnusable, ""},
        {R"({"name": 7, "type": "effect"})", kEffectUnusable, ""},
        {R"({"name": "x"})", kEffectUnusable, "x_shader"},
    };
    for (const auto& c : cases) {
        const EffectInfo info = Parse(c.json);
        EXPECT_EQ(info.kind, c.kind) << c.json;
        EXPECT_EQ(info.shaderName, c.shader) << c.json;
    }
    EXPECT_EQ(Parse(R"({"name": "n", "displayname": "Nice", "type": "filter"})").displayName, "Nice");
}

TEST_F(EffectsTest, BadTextsLeaveAnUnusableRecord) {
    // With errors enabled the parse failure surfaces as a script error, and the helper hands back
    // its text.
    EXPECT_EQ(ScriptErrorOf([] { Parse("{not json"); }).find("JSON parse error") != std::string::npos, true);

    // With errors suppressed the parse returns, so the record it leaves behind can be examined.
    // The flag is global and has to be lowered again for the code after it.
    g_RuntimeErrorsSuppressed = true;
    const EffectInfo bad = Parse("{not json");
    EXPECT_EQ(bad.kind, kEffectUnusable);
    EXPECT_TRUE(bad.parameters.empty());
    g_RuntimeErrorsSuppressed = false;

    // These are valid JSON, so no error is raised, but without an object there is no name or type
    // to read.
    for (const char* not_object : {"[1, 2]", "3", "\"filter\"", "null"}) {
        EXPECT_EQ(ScriptErrorOf([&] { EXPECT_EQ(Parse(not_object).kind, kEffectUnusable) << not_object; }),
                  "")
            << not_object;
    }
}

TEST_F(EffectsTest, MalformedParametersAreSkippedWithALine) {
    // Of the seven entries four are refused: the number, the text, the one with 70000 elements,
    // and the one whose 300 * 300 = 90000 total is too large although each factor alone is small.
    // The negative one is kept with its counts set to 0.
    const EffectInfo info = Parse(R"({"name": "blur", "type": "filter", "parameters": [
        {"name": "a", "type": "float"}, 5, "text",
        {"name": "huge", "type": "float", "elements": 70000},
        {"name": "wide", "type": "float", "elements": 300, "arraysize": 300},
        {"name": "neg", "type": "float", "elements": -4, "arraysize": -2},
        {"name": "b", "type": "int"}]})");
    ASSERT_EQ(info.parameters.size(), 3u) << "the count is the number filled";
    EXPECT_EQ(info.parameters[0].name, "a");
    EXPECT_EQ(info.parameters[1].name, "neg");
    EXPECT_EQ(info.parameters[1].elements, 0) << "negative counts count as 0";
    EXPECT_EQ(info.parameters[1].arraySize, 0);
    EXPECT_EQ(info.parameters[2].name, "b");
    size_t lines = 0;
    // Each search starts one character past the last match, so every printed line is counted once.
    for (size_t at = Console().find("Malformed parameter in filter/effect blur\n"); at != std::string::npos;
         at = Console().find("Malformed parameter in filter/effect blur\n", at + 1))
        ++lines;
    EXPECT_EQ(lines, 4u);
}

TEST_F(EffectsTest, GetInfoUsesTheRegistryThenAnInfoGlobalThenTheName) {
    // Registered under its own name, so GetInfo finds it before looking at any global or deriving
    // anything.
    auto registered = std::make_unique<EffectInfo>();
    registered->name = "shine";
    registered->kind = kEffectFilter;
    EffectsManager::AddInfo("shine", std::move(registered));
    EXPECT_EQ(EffectsManager::GetInfo("shine")->name, "shine");

    const char* text =
        R"({"name": "wave", "type": "effect", "parameters": [{"name": "speed", "type": "float"}]})";
    // The global's name is the effect's name with "_info" added, and its value is an ordinary
    // definition text.
    g_pGlobalObject->DefineString("wave_info", text, 0);
    Console().clear();
    const EffectInfo* wave = EffectsManager::GetInfo("wave");
    EXPECT_EQ(wave->kind, kEffectScript);
    ASSERT_EQ(wave->parameters.size(), 1u);
    const std::string line = std::string("Info string found for filter/effect \"wave\":\n") + text + "\n";
    EXPECT_EQ(Console(), line);
    // The same pointer comes back, so the parsed record is kept after its first use and the text
    // is neither parsed nor printed again.
    EXPECT_EQ(EffectsManager::GetInfo("wave"), wave);
    EXPECT_EQ(Console(), line) << "printed once, when first needed";

    // With neither a record nor a global, the kind comes from the name: a start of "effect_" or
    // "_effect_" means a script effect, and the other names here become filters with the shader
    // suffix.
    const struct {
        const char* name;
        int32_t kind;
        const char* shader;
    } derived[] = {{"effect_rain", kEffectScript, "effect_rain"},
                   {"_effect_rain", kEffectScript, "_effect_rain"},
                   {"_filter_tint", kEffectFilter, "_filter_tint_shader"},
                   {"blur", kEffectFilter, "blur_shader"}};
    for (const auto& d : derived) {
        const EffectInfo* info = EffectsManager::GetInfo(d.name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->kind, d.kind) << d.name;
        EXPECT_EQ(info->shaderName, d.shader) << d.name;
        EXPECT_EQ(info->displayName, d.name);
        EXPECT_TRUE(info->parameters.empty());
    }
}

// ---- The "FEDS" chunk -----------------------------------------------------------------------

class FedsTest : public EffectsTest {
protected:
    // Returns an empty string on success, so a test can compare against "". If the loader fails
    // without a message the result is "failed", which keeps a silent failure from passing as
    // success.
    std::string Load(const std::vector<uint8_t>& bytes) {
        GameDataChunk chunk{};
        EXPECT_TRUE(tessel_test::FindChunk(bytes, "FEDS", &chunk));
        GameDataImage image(bytes.data(), bytes.size());
        std::string error;
        if (!FEDS_Load(image, chunk, &error)) return error.empty() ? "failed" : error;
        return "";
    }
    // Builds a whole data file holding just this chunk, which Load then searches by its tag.
    static std::vector<uint8_t> Pack(const std::vector<pack::EffectDefinitionRecord>& records) {
        pack::GameDataWriter w;
        pack::WriteEffectChunk(w, records);
        return w.Build();
    }
};

TEST_F(FedsTest, WrittenDefinitionsLoadIntoTheRegistry) {
    // In each record the first field marks an empty slot, followed by the name and the definition
    // text. Three entries are written and two reach the registry.
    const std::vector<uint8_t> bytes =
        Pack({{false, "glow", R"({"name": "glow", "type": "filter", "parameters": [{"name": "g_Strength",
               "type": "float", "elements": 1, "default": 0.25}]})"},
              {true, "", ""},
              {false, "rain", R"({"name": "rain", "type": "effect"})"}});
    ASSERT_EQ(Load(bytes), "");
    EXPECT_EQ(EffectsManager::RegistrySize(), 2) << "the empty slot is skipped";
    const EffectInfo* glow = EffectsManager::GetInfo("glow");
    EXPECT_EQ(glow->kind, kEffectFilter);
    ASSERT_EQ(glow->parameters.size(), 1u);
    EXPECT_EQ(Floats(glow->parameters[0].defaults), std::vector<float>({0.25f}));
    EXPECT_EQ(EffectsManager::GetInfo("rain")->kind, kEffectScript);
    // The records come from the registry, so GetInfo never looked for an info global and printed
    // no line about one.
    EXPECT_TRUE(Console().find("Info string") == std::string::npos);
}

TEST_F(FedsTest, BadChunksNameWhatAndWhere) {
    std::vector<uint8_t> good = Pack({{false, "glow", R"({"name": "glow", "type": "filter"})"}});
    GameDataChunk chunk{};
    ASSERT_TRUE(tessel_test::FindChunk(good, "FEDS", &chunk));
    // Offsets passed to with_word count from here: the entry count is at 4 and the first entry
    // offset at 8.
    const size_t payload = chunk.offset;
    // Each call works on a fresh copy of the good file and changes one 32-bit word, so a case
    // contains a single error.
    auto with_word = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + payload + at, &value, 4);
        return bytes;
    };
    // The stored entry offset counts from the start of the file, so it can be used on the buffer
    // directly. The entry itself holds the offset of the name at 0 and that of the text at 4.
    uint32_t entry = 0;
    std::memcpy(&entry, good.data() + payload + 8, 4);
    auto with_entry_word = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + entry + at, &value, 4);
        return bytes;
    };
    // Sixteen bytes past the end of the file, so an offset with this value cannot point at
    // anything in it.
    const uint32_t beyond = static_cast<uint32_t>(good.size() + 16);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"entry count", with_word(4, 1000000)},
        {"entry offset outside the file", with_word(8, beyond)},
        {"definition name", with_entry_word(0, beyond)},
        {"definition text", with_entry_word(4, 0)},
    };
    for (const auto& c : cases) {
        const std::string error = Load(c.bytes);
        // Finding the prefix at position 0 means the message begins with the chunk's tag; the next
        // checks look for the faulty item and its offset.
        EXPECT_EQ(error.rfind("FEDS: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
        EXPECT_NE(error.find(" at offset 0x"), std::string::npos) << error;
    }
    // A text that runs to the end of the file unterminated.
    std::vector<uint8_t> open = good;
    uint32_t json_offset = 0;
    std::memcpy(&json_offset, good.data() + entry + 4, 4);
    // Every zero byte from the start of the text to the end of the file becomes a space, so no
    // later string or padding can end the text by chance.
    for (size_t i = json_offset; i < open.size(); ++i)
        if (open[i] == 0) open[i] = ' ';
    EXPECT_NE(Load(open), "");
}

// ---- FX objects -----------------------------------------------------------------------------

TEST_F(EffectsTest, FilterFxObjectsTakeTheirDefaultsAndCountSerialIds) {
    // The name has to match the filter's derived shader name, "glow" plus "_shader", because
    // CreateFX refuses a filter whose shader it cannot find.
    AddShader("glow_shader");
    EffectsManager::AddInfo("glow", std::make_unique<EffectInfo>(OneParameter(R"(
        {"name": "g_Strength", "type": "float", "elements": 1, "default": 0.25}, {"name": "g_Tint", "type":
        "float", "elements": 3, "defaults": [1, 0.5]}, {"name": "g_Count", "type": "int", "elements": 1,
        "default": 3}, {"name": "g_On", "type": "bool", "elements": 1, "default": true}, {"name": "g_Tex",
        "type": "sampler", "elements": 1, "default": "sprMissing"}, {"name": "g_Bare", "type": "float"})",
                                                                              "glow")));
    EXPECT_EQ(EffectsManager::CreateFX("nothing_here"), nullptr) << "a derived filter without its shader";

    EffectInstance* fx = EffectsManager::CreateFX("glow");
    ASSERT_NE(fx, nullptr);
    // Nothing but a raw local pointer refers to the new object, so it is handed to Keep before
    // more objects are made.
    gc_test::Keep("fx", fx);
    EXPECT_EQ(fx->m_kind, kObjectEffectInstance);
    FilterHost* host = FilterHost_From(fx->m_host);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->m_kind, kObjectFilterHost);
    EXPECT_STREQ(host->m_className, "FilterHost");
    ASSERT_NE(host->m_prototype, nullptr);
    EXPECT_STREQ(host->m_prototype->m_className, "FilterHostPrototype");
    for (const char* method :
         {"cleanup", "step", "layer_begin", "layer_end", "room_start", "room_end", "@@Dispose@@"}) {
        const RValue* m = host->GetVarByName(method);
        ASSERT_NE(m, nullptr) << method;
        EXPECT_TRUE(JS_IsFunctionObject(m->obj)) << method;
    }
    EXPECT_EQ(host->m_uPTime, -1) << "no program: every handle is absent";
    // One handle for each of the six parameters, present even when the shader has no program to
    // look them up in.
    EXPECT_EQ(host->m_paramHandles, std::vector<int32_t>(6, -1));

    const RValue* strength = fx->GetParameter("g_Strength");
    ASSERT_NE(strength, nullptr);
    EXPECT_EQ(strength->Kind(), kValueNumber);
    EXPECT_EQ(strength->real, 0.25);
    // Three elements give an array and the short default list is filled up: 1, 0.5, 0. A single
    // element, as in g_Strength, is stored as a plain value instead.
    const RValue* tint = fx->GetParameter("g_Tint");
    ASSERT_EQ(tint->Kind(), kValueArray);
    ASSERT_EQ(tint->arr->Length(), 3);
    EXPECT_EQ(tint->arr->ElementAt(1)->real, 0.5);
    EXPECT_EQ(tint->arr->ElementAt(2)->real, 0);
    EXPECT_EQ(fx->GetParameter("g_Count")->Kind(), kValueInt32);
    EXPECT_EQ(fx->GetParameter("g_Count")->v32, 3);
    // Bools are stored as an integer, so true reads back as 1 from v32.
    EXPECT_EQ(fx->GetParameter("g_On")->v32, 1);
    EXPECT_EQ(fx->GetParameter("g_Tex")->v32, -1) << "no sprite of that name";
    EXPECT_EQ(fx->GetParameter("g_Bare"), nullptr) << "no defaults, no property";
    // This property lives on the host next to the parameters, but the definition does not list it,
    // so it is reachable through GetHostProperty and not through GetParameter.
    const RValue* single = fx->GetHostProperty("tkAffectsSingleLayerOnly");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->Kind(), kValueInt32);
    EXPECT_EQ(single->v32, 0);
    EXPECT_EQ(fx->GetParameter("tkAffectsSingleLayerOnly"), nullptr) << "not a parameter";

    EffectInstance* second = EffectsManager::CreateFX("glow");
    gc_test::Keep("second", second);
    EXPECT_EQ(second->m_serial, fx->m_serial + 1);
    // Frame -1 stands for not stepped yet; Step later writes the frame number here.
    EXPECT_EQ(second->m_lastSteppedFrame, -1);
}

TEST_F(EffectsTest, ParametersAreReadAndWrittenOnlyUnderTheirNames) {
    AddShader("tint_shader");
    EffectsManager::AddInfo(
        "tint", std::make_unique<EffectInfo>(
                    OneParameter(R"({"name": "a", "type": "float"}, {"name": "b", "type": "int"})", "tint")));
    EffectInstance* fx = EffectsManager::CreateFX("tint");
    ASSERT_NE(fx, nullptr);
    gc_test::Keep("fx", fx);

    // The definition decides which names exist. An unknown name is refused before anything is
    // stored on the host.
    EXPECT_FALSE(fx->SetParameter("other", RValue_Real(3)));
    EXPECT_EQ(fx->GetHostProperty("other"), nullptr) << "changes nothing";
    EXPECT_TRUE(fx->SetParameter("a", RValue_Real(2)));
    EXPECT_EQ(fx->GetParameter("a")->real, 2);

    RValue names = RValue_Undefined();
    // Lists the names from the definition, so b appears although it has no value so far.
    fx->GetParameterNames(&names);
    ASSERT_EQ(names.Kind(), kValueArray);
    ASSERT_EQ(names.arr->Length(), 2);
    EXPECT_STREQ(RValue_StringText(names.arr->ElementAt(0)), "a");
    EXPECT_STREQ(RValue_StringText(names.arr->ElementAt(1)), "b");
    RValue_Free(&names);

    // Unlike the name list, this struct contains just the parameters that have a value: a is there
    // and b is not.
    HbObjectBase* params = fx->GetParameters();
    ASSERT_NE(params, nullptr);
    gc_test::Keep("params", params);
    EXPECT_STREQ(params->m_className, "EffectParameterObject");
    ASSERT_NE(params->m_prototype, nullptr);
    EXPECT_STREQ(params->m_prototype->m_className, "[[EffectParameterObject]]");
    EXPECT_NE(params->m_prototype->GetVarByName("toString"), nullptr);
    EXPECT_EQ(params->GetVarByName("a")->real, 2);
    EXPECT_EQ(params->GetVarByName("b"), nullptr) << "b has no value yet";
    params->DefineReal("a", 7, 0);
    EXPECT_EQ(fx->GetParameter("a")->real, 2) << "the struct holds copies";
    params->DefineReal("b", 5, 0);
    params->DefineReal("c", 1, 0);
    // Names in the struct that the definition knows are written, including b, which had no value
    // before. The extra c is passed over without making the call fail.
    EXPECT_TRUE(fx->SetParameters(params));
    EXPECT_EQ(fx->GetParameter("a")->real, 7);
    EXPECT_EQ(fx->GetParameter("b")->real, 5);
    EXPECT_EQ(fx->GetHostProperty("c"), nullptr);

    AddShader("plain_shader");
    EffectsManager::AddInfo("plain",
                            std::make_unique<EffectInfo>(Parse(R"({"name": "plain", "type": "filter"})")));
    EffectInstance* plain = EffectsManager::CreateFX("plain");
    gc_test::Keep("plain", plain);
    EXPECT_EQ(plain->GetParameters(), nullptr);
    EXPECT_FALSE(plain->SetParameters(params));
    // A recognisable value: an effect without parameters must leave the result as it was instead
    // of writing an empty array.
    RValue untouched = RValue_Real(-1);
    plain->GetParameterNames(&untouched);
    EXPECT_EQ(untouched.real, -1);
}

TEST_F(EffectsTest, UnusableDefinitionsMakeNoFxObject) {
    g_RuntimeErrorsSuppressed = true;
    auto bad = std::make_unique<EffectInfo>(Parse("{oops"));
    g_RuntimeErrorsSuppressed = false;
    EffectsManager::AddInfo("bad", std::move(bad));
    EXPECT_EQ(EffectsManager::CreateFX("bad"), nullptr);
    // The definition is valid, but a script effect also needs a script of its own name to build
    // its struct, and no such script is loaded in this test.
    EffectsManager::AddInfo("script",
                            std::make_unique<EffectInfo>(Parse(R"({"name": "script", "type": "effect"})")));
    EXPECT_EQ(EffectsManager::CreateFX("script"), nullptr) << "no constructor script of that name";
}

// An effect's script constructor: the struct it builds gets a "cleanup" method counting its calls.
int g_cleanups = 0;
// Counts the call and leaves the result as it was passed in.
RValue& CountCleanup(CInstance*, CInstance*, RValue& result, int, RValue**) {
    ++g_cleanups;
    return result;
}
// In a constructor call self is the struct being built, hence the cast to an object.
RValue& GlowConstructor(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    RValue method = RValue_Undefined();
    RValue_NewMethod(&method, CountCleanup, nullptr);
    auto* made = reinterpret_cast<HbObjectBase*>(self);
    made->DefineValue("cleanup", method, 0);
    // Tells the collector that the struct now refers to the method. It has to come before the
    // local value is freed, since it still reads the object pointer from it.
    GC_WriteBarrier(made, method.obj);
    RValue_Free(&method);
    return result;
}
RValue& PlainConstructor(CInstance*, CInstance*, RValue& result, int, RValue**) {
    return result;
}
// The position in this table is the code index that the script records refer to.
GameCodeScriptEntry g_effectScripts[] = {
    {"tsk_Script_Glow", reinterpret_cast<void*>(GlowConstructor), nullptr},
    {"tsk_Script_Plain", reinterpret_cast<void*>(PlainConstructor), nullptr},
};

TEST_F(EffectsTest, AScriptEffectIsBuiltByItsConstructorAndDisposedThroughItsCleanup) {
    Builtins_InstallHooks();  // script ids become constructors
    GameCode_SetScriptTable(g_effectScripts, 2);
    // The high bit marks a constructor and the remaining bits are the code index, so 0x80000001 is
    // the constructor whose code is entry 1, PlainConstructor.
    const ScriptRecord records[] = {{"tsk_Script_Glow", 0x80000000u},
                                    {"tsk_Script_Plain", 0x80000001u}};  // constructors of codes 0 and 1
    Script_LoadRecords(records, 2);
    ASSERT_TRUE(Script_Prepare());
    g_cleanups = 0;
    for (const char* name : {"Glow", "Plain"})
        EffectsManager::AddInfo(name, std::make_unique<EffectInfo>(Parse(std::string(R"({"name": ")") + name +
                                                                         R"(", "type": "effect"})")));

    EffectInstance* glow = nullptr;
    EXPECT_EQ(ScriptErrorOf([&] { glow = EffectsManager::CreateFX("Glow"); }), "");
    ASSERT_NE(glow, nullptr);
    gc_test::Keep("glow", glow);
    const RValue glow_value = Value(glow);
    // Goes through the value form of the FX object to reach the struct that GlowConstructor filled
    // in.
    HbObjectBase* host = EffectInstance_GetHost(&glow_value);
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(host->m_className, "Glow");
    Effect_CallMethod(host, "@@Dispose@@", 0, nullptr);
    EXPECT_EQ(g_cleanups, 1) << "disposing calls the struct's cleanup";

    // A struct without a cleanup method is disposed quietly.
    EffectInstance* plain = EffectsManager::CreateFX("Plain");
    ASSERT_NE(plain, nullptr);
    gc_test::Keep("plain", plain);
    const RValue plain_value = Value(plain);
    // The count stays at 1 and the console stays empty, so a missing cleanup method is neither an
    // error nor worth a message.
    Effect_CallMethod(EffectInstance_GetHost(&plain_value), "@@Dispose@@", 0, nullptr);
    EXPECT_EQ(g_cleanups, 1);
    EXPECT_EQ(Console(), "");

    // Unloads the records and then the table, so the scripts of this test are not found by the
    // next one.
    Script_Free();
    GameCode_SetScriptTable(nullptr, 0);
}

// ---- Layers -----------------------------------------------------------------------------------

// A host whose step, room_start and room_end count their calls.
int g_steps = 0, g_starts = 0, g_ends = 0;
void CountStep(RValue&, CInstance*, CInstance*, int, RValue*) {
    ++g_steps;
}
void CountStart(RValue&, CInstance*, CInstance*, int, RValue*) {
    ++g_starts;
}
void CountEnd(RValue&, CInstance*, CInstance*, int, RValue*) {
    ++g_ends;
}

// Adds FX objects whose hosts count their calls, so tests can see which layers of a room receive
// step, room_start and room_end, and how often.
class EffectLayersTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        // The counters are globals and would otherwise carry over from the test before.
        g_steps = g_starts = g_ends = 0;
    }
    EffectInstance* CountingEffect() {
        // The host is a plain struct with three methods, not a filter or a scripted one: calls
        // find their target by method name alone. The blank definition gives the object no
        // parameters.
        HbObjectBase* host = gc_test::NewStruct();
        host->DefineObject("step", JS_CreateBuiltinFunction(CountStep, 0, false), 0);
        host->DefineObject("room_start", JS_CreateBuiltinFunction(CountStart, 0, false), 0);
        host->DefineObject("room_end", JS_CreateBuiltinFunction(CountEnd, 0, false), 0);
        auto* fx = new EffectInstance(host, std::make_shared<EffectInfo>());
        // The running number gives each object a name of its own, so that keeping a second one
        // does not replace the first.
        gc_test::Keep(("fx" + std::to_string(kept_++)).c_str(), fx);
        return fx;
    }
    void Attach(CLayer* layer, EffectInstance* fx) {
        // Two steps are needed by hand: the layer gets the effect, and the room's list of effect
        // layers gets the layer's id.
        layer->SetEffect(Value(fx));
        room_.AddEffectLayer(layer->m_id);
    }
    int kept_ = 0;
};

TEST_F(EffectLayersTest, NamedLayersGetTheirFiltersAndDescriptionsTheirEffect) {
    // The layer name gets an underscore in front: "filter_warm" asks for the effect
    // "_filter_warm", whose shader is this one.
    AddShader("_filter_warm_shader");
    AddShader("glow_shader");
    EffectsManager::AddInfo(
        "glow", std::make_unique<EffectInfo>(OneParameter(
                    R"({"name": "g_Strength", "type": "float", "elements": 1, "default": 1})", "glow")));
    CLayer* warm = CLayerManager::AddLayer(&room_, 10, "filter_warm");
    CLayer* cold = CLayerManager::AddLayer(&room_, 20, "filter_cold");
    CLayer* plain = CLayerManager::AddLayer(&room_, 30, "effect_none");
    // This layer gets its effect from the description attached below, which names "glow"; its own
    // name has no filter or effect prefix.
    CLayer* described = CLayerManager::AddLayer(&room_, 40, "Glow");
    auto* info = new CLayerEffectInfo;
    info->effectType = String_Duplicate("glow");
    info->affectsSingleLayerOnly = true;
    info->paramCount = 1;
    info->params = static_cast<CLayerEffectParam*>(MemoryManager::Alloc(
        sizeof(CLayerEffectParam), __FILE__, __LINE__, true));  // freed as the room data's
    // The description holds its own copies of its strings and values, so nothing in it points at
    // literals or locals of this test.
    info->params[0].name = String_Duplicate("g_Strength");
    info->params[0].kind = eLayerEffectValue_Float;
    // One float value, so the block behind it is 4 bytes long.
    info->params[0].count = 1;
    auto* value = static_cast<float*>(MemoryManager::Alloc(4, __FILE__, __LINE__, true));
    *value = 0.75f;
    info->params[0].values = value;
    described->m_pInitialEffectInfo = info;

    for (CLayer* layer : {warm, cold, plain, described}) EffectsManager::SetupLayerEffect(&room_, layer);

    ASSERT_TRUE(EffectInstance_IsFXObject(&warm->m_effect));
    FilterHost* host = FilterHost_From(EffectInstance_GetHost(&warm->m_effect));
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(Shader_GetName(host->m_shaderId), "_filter_warm_shader");
    EXPECT_FALSE(EffectInstance_IsFXObject(&cold->m_effect)) << "no shader";
    EXPECT_FALSE(EffectInstance_IsFXObject(&plain->m_effect)) << "no script";
    // The effect was created with its default of 1; the description's 0.75 is written over it, and
    // its single-layer flag becomes the host property.
    EffectInstance* glow = EffectInstance_FromValue(&described->m_effect);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->GetParameter("g_Strength")->real, 0.75) << "the room's value over the default";
    EXPECT_EQ(glow->GetHostProperty("tkAffectsSingleLayerOnly")->v32, 1);
    EXPECT_EQ(EffectInstance_FromValue(&warm->m_effect)->GetHostProperty("tkAffectsSingleLayerOnly")->v32, 0);
    // Only warm and described received an effect, so the other two layers were not added to the
    // room's list.
    EXPECT_EQ(room_.m_effectLayerIds.count, 2);
}

TEST_F(EffectLayersTest, StepCallsEachEnabledVisibleFxObjectOncePerFrame) {
    EffectInstance* shared = CountingEffect();
    EffectInstance* hidden_fx = CountingEffect();
    EffectInstance* off_fx = CountingEffect();
    CLayer* a = CLayerManager::AddLayer(&room_, 10, "a");
    CLayer* b = CLayerManager::AddLayer(&room_, 20, "b");
    CLayer* hidden = CLayerManager::AddLayer(&room_, 30, "hidden");
    CLayer* off = CLayerManager::AddLayer(&room_, 40, "off");
    Attach(a, shared);
    Attach(b, shared);
    Attach(hidden, hidden_fx);
    Attach(off, off_fx);
    // Hiding a layer and disabling its effect are separate conditions, and each alone is enough to
    // keep step from being called.
    hidden->m_visible = false;
    off->m_effectEnabled = false;

    // Read before Step, because the call stamps the FX objects with this number and then raises it
    // by one.
    const int32_t frame = EffectsManager::FrameCounter();
    EffectsManager::Step(&room_);
    EXPECT_EQ(g_steps, 1) << "two layers sharing one FX object: one call";
    EXPECT_FALSE(off->m_effectActive) << "the requested flag is now in force";
    EXPECT_EQ(shared->m_lastSteppedFrame, frame);
    EXPECT_EQ(EffectsManager::FrameCounter(), frame + 1);
    off->m_effectEnabled = true;
    EffectsManager::Step(&room_);
    // The second frame adds two calls to the first one: the shared object again, and the one whose
    // layer has just been enabled.
    EXPECT_EQ(g_steps, 3);

    EffectsManager::CallRoomEvent("room_start", &room_);
    // Calls are made for each layer here, not for each FX object: the shared one is called twice,
    // for a and for b, and the hidden and disabled ones once each, which makes 4.
    EXPECT_EQ(g_starts, 4) << "every effect layer, visible or not";
    EffectsManager::CallRoomEvent("room_end", &room_);
    EXPECT_EQ(g_ends, 4);
}

TEST_F(EffectLayersTest, InitSetsUpEveryRoomOnceAndShutdownClearsThem) {
    AddShader("_filter_a_shader");
    // Init goes through the listed rooms, so this test needs a room from the list with its layer
    // in place before Init runs.
    const int32_t index = Room_Add();
    CRoom* listed = Room_Data(index);
    ASSERT_NE(listed, nullptr);
    CLayer* layer = CLayerManager::AddLayer(listed, 5, "filter_a");
    EffectsManager::Init();
    EXPECT_TRUE(EffectsManager::Initialised());
    EXPECT_NE(EffectsManager::ConstructorInstance(), nullptr);
    ASSERT_TRUE(EffectInstance_IsFXObject(&layer->m_effect));
    // A second set-up would build a new FX object, so an unchanged address shows that the repeated
    // Init did nothing.
    const HbObjectBase* first = layer->m_effect.obj;
    EffectsManager::Init();
    EXPECT_EQ(layer->m_effect.obj, first) << "once until Shutdown";

    EffectsManager::Shutdown();
    EXPECT_FALSE(EffectsManager::Initialised());
    EXPECT_EQ(EffectsManager::ConstructorInstance(), nullptr);
    // Shutdown takes the effects off the layers and empties the room's list, but the layer itself
    // remains and can still be read.
    EXPECT_FALSE(EffectInstance_IsFXObject(&layer->m_effect));
    EXPECT_EQ(listed->m_effectLayerIds.count, 0);
    // The layers are released while their room still exists; freeing the rooms comes after.
    CLayerManager::CleanRoomLayers(listed);
    Room_FreeAll();
}

}  // namespace
