// Asset lookup by name over the real tables (objects, sprites, sounds and backgrounds read from
// chunks written with the pack writer, scripts, sequences and curves) and the asset-tag rows over
// the real tag manager with a "TAGS" chunk of the pack writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/audio_sound.h"
#include "builtins/asset_lookup.h"
#include "builtins/resource_functions.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/hooks.h"
#include "core/path_text.h"
#include "core/runner_options.h"
#include "core/script.h"
#include "draw/background.h"
#include "draw/sprite.h"
#include "pack/audio_chunk_writer.h"
#include "pack/background_chunk_writer.h"
#include "pack/metadata_chunk_writers.h"
#include "run/run_test_support.h"
#include "run_call_support.h"
#include "runner/asset_tags.h"
#include "seq/anim_curve.h"
#include "seq/sequence_manager.h"

namespace {

// A function-local static, because the hook lambda in SetUp captures nothing and still has to
// reach the buffer. The text outlives each test, so SetUp empties it before the hook goes in.
std::string& Captured() {
    static std::string text;
    return text;
}

// The tables, the console hook and the option flags used here are globals. SetUp points them at
// test state, and TearDown empties or restores them so that the next test can again expect its
// first sprite at index 0.
class ResourceAssetTest : public run_test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // Both values are read before they are overwritten below, so TearDown can put back what it
        // found.
        savedV2_ = GameDataV2;
        savedNoAudio_ = RunnerOptions.noAudio;
        RunnerOptions.noAudio = false;
        GameDataV2 = true;
        g_GameHeader.headerFormat = 800;
        // Tests call builtins by name, and LoadAssets does so too for the sequence name, so the
        // rows are registered before either runs.
        InitResourceFunctions();
        Tags_InstallBuiltinHooks();
        Captured().clear();
        g_DebuggerConsoleOutput = [](const char* text) { Captured() += text; };
    }
    void TearDown() override {
        // Put back first, so nothing the cleanup below prints lands in the capture buffer.
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        Builtin_ClearTable();
        Tags_Free();
        // The sprite table was given the addresses of the elements of sprites_, so it is emptied
        // while the fixture still exists.
        Sprite_ClearForTest();
        Background_ClearForTest();
        Audio_FreeSounds();
        Script_Init();
        CSequenceManager::Clear();
        AnimCurve_FreeAll();
        GameDataV2 = savedV2_;
        RunnerOptions.noAudio = savedNoAudio_;
        RunTest::TearDown();
    }

    // Object "shared" (0) and "obj_b" (1); sprites "shared" (0) and "spr" (1); two sounds "snd"
    // (the second wins) and "snd_one"; background "ts"; script "scr_move"; a sequence "seq" and a
    // curve "curve".
    void LoadAssets() {
        // An ASSERT returns only from the function it stands in. A failure here ends LoadAssets,
        // but a test body that called it goes on with half-filled tables. When SetUp makes the
        // call, as in the tag fixture, gtest skips the test body instead.
        ASSERT_EQ(run_test::LoadObjects({run_test::Object("shared"), run_test::Object("obj_b")}), "");
        ASSERT_EQ(Sprite_AddForTest(&sprites_[0], "shared"), 0);
        ASSERT_EQ(Sprite_AddForTest(&sprites_[1], "spr"), 1);
        pack::GameDataWriter w;
        // The position in the list becomes the sound index: "snd" stands at 0 and 2 and "snd_one"
        // at 1. The lookup test therefore expects 2 for "snd", which a search that stops at the
        // first match would not give.
        pack::WriteSoundChunk(w, {{false, "snd", 0, "a.wav", 1.0f, 0, -1},
                                  {false, "snd_one", 0, "b.wav", 1.0f, 0, -1},
                                  {false, "snd", 0, "c.wav", 1.0f, 0, -1}});
        pack::BackgroundRecord ts;
        ts.name = "ts";
        pack::WriteBackgroundChunk(w, {ts});
        // Stored in a member instead of a local, so the bytes last until the fixture is destroyed,
        // which is after TearDown has emptied the tables loaded from them.
        bytes_ = w.Build();
        const GameDataImage image(bytes_.data(), bytes_.size());
        GameDataChunk chunk{};
        std::string error;
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "SOND", &chunk));
        ASSERT_TRUE(Audio_Load(image, chunk, &error)) << error;
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "BGND", &chunk));
        ASSERT_TRUE(Background_Load(image, chunk, &error)) << error;
        // Scripts are looked up without the "tsk_Script_" prefix, and their index is the record
        // position plus 100000. "tsk_Script_scr_move" at position 1 is found as "scr_move" with
        // index 100001.
        static const ScriptRecord scripts[] = {{"tsk_Script_helper", 0}, {"tsk_Script_scr_move", 1}};
        Script_LoadRecords(scripts, 2);
        CSequence* seq = CSequenceManager::NewSequence();
        ASSERT_NE(seq, nullptr);
        CallOn(nullptr, "sequence_name", {seq->m_id, "seq"});
        CAnimCurve* curve = AnimCurve_Create();
        ASSERT_NE(curve, nullptr);
        curve->SetName("curve");
    }

    static double Real(const char* name, const std::vector<V>& args = {}) {
        return CallOn(nullptr, name, args).Real();
    }
    static std::vector<std::string> Texts(const V& array) {
        std::vector<std::string> texts;
        const RValue& raw = array.Raw();
        // The marker text keeps a result that is no array apart from an empty array, which several
        // tests expect.
        if (raw.Kind() != kValueArray || !raw.arr) return {"<not an array>"};
        for (int32_t i = 0; i < raw.arr->Length(); ++i)
            texts.push_back(RValue_StringText(raw.arr->ElementAt(i)));
        return texts;
    }
    static std::vector<double> Reals(const V& array) {
        std::vector<double> reals;
        const RValue& raw = array.Raw();
        // Same idea as in Texts: a result that is no array gives one odd number, so it cannot pass
        // for an empty list. The elements are read straight from their real field without a kind
        // check, so this suits arrays of numbers only.
        if (raw.Kind() != kValueArray || !raw.arr) return {-12345};
        for (int32_t i = 0; i < raw.arr->Length(); ++i) reals.push_back(raw.arr->ElementAt(i)->real);
        return reals;
    }

    CSprite sprites_[2];
    std::vector<uint8_t> bytes_;
    bool savedV2_ = false, savedNoAudio_ = false;
};

TEST_F(ResourceAssetTest, NamesResolveInTheFixedKindOrder) {
    LoadAssets();
    struct Case {
        const char* name;
        double index, type;
    };
    // The type column is what proves the order. "shared" is index 0 both as an object and as a
    // sprite, so only type 0 instead of 1 shows that the object won. An empty or unknown name
    // gives -1 for both.
    const Case cases[] = {
        {"shared", 0, 0},                        // an object before a sprite of the same name
        {"spr", 1, 1},           {"snd", 2, 2},  // the last sound of the name
        {"snd_one", 1, 2},       {"ts", 0, 9},   // a tile set under the layer model
        {"scr_move", 100001, 6}, {"helper", 100000, 6}, {"seq", 0, 11},
        {"curve", 0, 12},        {"", -1, -1},          {"nope", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Real("asset_get_index", {c.name}), c.index) << c.name;
        EXPECT_EQ(Real("asset_get_type", {c.name}), c.type) << c.name;
    }
    // Nothing is reloaded: the flag alone turns the reported type of "ts" from 9 into 4. TearDown
    // restores the flag from the saved value.
    GameDataV2 = false;
    EXPECT_EQ(Real("asset_get_type", {"ts"}), 4) << "the same table without the layer model";
    // 77 is no kind used in these tests, so any write by the failed lookup would show.
    int kind = 77;
    EXPECT_EQ(Asset_LookupIndexByName("nope", &kind), -1);
    EXPECT_EQ(kind, 77) << "the kind stays as the caller set it";
}

TEST_F(ResourceAssetTest, NamesByKindAndIdGiveNoneForSoundsAndMissingIds) {
    LoadAssets();
    struct Case {
        int id, kind;
        const char* name;  // null: none
    };
    // Kind 2 gives none although a sound with index 0 is loaded. Kinds 9 and 4 both reach the
    // background table, with no change of the layer model flag. Id 7 lies past the two sprites,
    // and kinds 13 and -1 give none for any row tried here.
    const Case cases[] = {
        {1, 0, "obj_b"}, {0, 1, "shared"},        {0, 2, nullptr},  {0, 9, "ts"},
        {0, 4, "ts"},    {100001, 6, "scr_move"}, {0, 11, "seq"},   {0, 12, "curve"},
        {7, 1, nullptr}, {-1, 0, nullptr},        {0, 13, nullptr}, {0, -1, nullptr},
    };
    for (const Case& c : cases) {
        const char* name = Asset_GetByIndex(c.id, c.kind);
        if (!c.name)
            EXPECT_EQ(name, nullptr) << c.id << "/" << c.kind;
        else
            EXPECT_STREQ(name, c.name) << c.id << "/" << c.kind;
    }
}

// Puts tags on top of the loaded assets. TearDown is inherited, and its Tags_Free call drops what
// this SetUp loads.
class ResourceTagTest : public ResourceAssetTest {
protected:
    void SetUp() override {
        ResourceAssetTest::SetUp();
        LoadAssets();
        pack::TagsChunkInfo info;
        info.tag_names = {"enemy", "boss", "ui"};
        // The keys stand for sprite 1 ("spr"), which gets both tags, and object 0 ("shared"),
        // which gets one. "ui" is in the tag pool but on no asset, and "obj_b" stays untagged; the
        // tests below rely on both.
        info.records = {{Tags_AssetKey(1, 1), {"enemy", "boss"}}, {Tags_AssetKey(0, 0), {"enemy"}}};
        pack::GameDataWriter w;
        pack::WriteTagsChunk(w, info);
        tags_ = w.Build();
        GameDataChunk chunk{};
        ASSERT_TRUE(tessel_test::FindChunk(tags_, "TAGS", &chunk));
        std::string error;
        ASSERT_TRUE(Tags_LoadChunk(GameDataImage(tags_.data(), tags_.size()), chunk, &error)) << error;
    }
    std::vector<uint8_t> tags_;
};

TEST_F(ResourceTagTest, QueriesOverTheTagManager) {
    // Object 0 carries "enemy" too, but the second argument keeps only kind 1, so sprite 1 is the
    // single result.
    EXPECT_EQ(Reals(CallOn(nullptr, "tag_get_asset_ids", {"enemy", 1})), (std::vector<double>{1}));
    // Kind -1 puts no limit on the kind, and an asset with any one of the tags counts. "spr"
    // matches both "boss" and "enemy", yet its id 1 is listed once.
    std::vector<double> every =
        Reals(CallOn(nullptr, "tag_get_asset_ids", {ValueArray({"boss", 5, "enemy"}), -1}));
    // Sorted before the comparison, so the test does not depend on the order in which the manager
    // lists its assets.
    std::sort(every.begin(), every.end());
    EXPECT_EQ(every, (std::vector<double>{0, 1})) << "elements that are not strings are skipped";
    std::vector<std::string> names = Texts(CallOn(nullptr, "tag_get_assets", {"enemy"}));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"shared", "spr"}));
    EXPECT_EQ(Texts(CallOn(nullptr, "asset_get_tags", {"spr"})), (std::vector<std::string>{"enemy", "boss"}))
        << "a name gives the kind";
    // The same sprite by number: an index says nothing about the kind, so the kind follows as a
    // second argument.
    EXPECT_EQ(Texts(CallOn(nullptr, "asset_get_tags", {1, 1})), (std::vector<std::string>{"enemy", "boss"}));
    EXPECT_EQ(Texts(CallOn(nullptr, "asset_get_tags", {"obj_b"})), (std::vector<std::string>{}));

    // A tag no asset carries: all of none holds, any of none does not; an untagged asset has neither.
    EXPECT_EQ(Real("asset_has_tags", {"spr", "nowhere"}), 1);
    EXPECT_EQ(Real("asset_has_any_tag", {"spr", "nowhere"}), 0);
    EXPECT_EQ(Real("asset_has_tags", {"obj_b", "nowhere"}), 0);
    EXPECT_EQ(Real("asset_has_any_tag", {"obj_b", "nowhere"}), 0);
    // With a number as the asset, the kind comes last, after the tags.
    EXPECT_EQ(Real("asset_has_tags", {1, ValueArray({"enemy", "boss"}), 1}), 1);
    // Object 0 has "enemy" but not "boss", so asking for all of them fails. In the next check
    // "enemy" alone is enough for any of them.
    EXPECT_EQ(Real("asset_has_tags", {0, ValueArray({"enemy", "boss"}), 0}), 0);
    EXPECT_EQ(Real("asset_has_any_tag", {0, ValueArray({"ui", "enemy"}), 0}), 1);
}

TEST_F(ResourceTagTest, EditsReportWhetherTheTagsChanged) {
    // The steps build on each other: "obj_b" starts without tags, and each call expects the state
    // the one before it left.
    EXPECT_EQ(Real("asset_add_tags", {"obj_b", "ui"}), 1);
    EXPECT_EQ(Real("asset_add_tags", {"obj_b", "ui"}), 0) << "already there";
    // One real addition is enough for a result of 1, even though "ui" is already on the asset.
    EXPECT_EQ(Real("asset_add_tags", {"obj_b", ValueArray({"fresh", "ui"})}), 1) << "a new tag is pooled";
    // Reads by index and kind what was added by name, which shows that both forms reach the same
    // entry. The tags come back in the order they were added.
    EXPECT_EQ(Texts(CallOn(nullptr, "asset_get_tags", {1, 0})), (std::vector<std::string>{"ui", "fresh"}));
    EXPECT_EQ(Real("asset_remove_tags", {1, "ui", 0}), 1);
    EXPECT_EQ(Real("asset_remove_tags", {1, "ui", 0}), 0);
    // "fresh" is still on the object after "ui" was removed, so clearing does change something and
    // gives 1.
    EXPECT_EQ(Real("asset_clear_tags", {1, 0}), 1);
    EXPECT_EQ(Texts(CallOn(nullptr, "asset_get_tags", {"obj_b"})), (std::vector<std::string>{}));
    EXPECT_EQ(Real("asset_clear_tags", {"nope"}), 0) << "an unknown name is no asset";
}

TEST_F(ResourceTagTest, MisuseMessages) {
    struct Case {
        const char* name;
        std::vector<V> args;
        const char* error;
    };
    // The texts are compared in full. A numeric asset without its kind gives the "type argument"
    // message, while too few or too many arguments give the count message. asset_has_tags is
    // expected to report itself as asset_has_tag().
    const std::vector<Case> cases = {
        {"asset_get_tags", {3}, "asset_get_tags() - asset type argument is required"},
        {"asset_get_tags", {1, 1, 1}, "asset_get_tags() - wrong number of arguments"},
        {"asset_get_tags", {}, "asset_get_tags() - wrong number of arguments"},
        {"asset_add_tags", {1, "a"}, "asset_add_tags() - asset type argument is required"},
        {"asset_add_tags", {1}, "asset_add_tags() - wrong number of arguments"},
        {"asset_remove_tags", {1, "a"}, "asset_remove_tags() - asset type argument is required"},
        {"asset_has_tags", {1, "a"}, "asset_has_tag() - asset type argument is required"},
        {"asset_has_tags", {1, "a", 1, 1}, "asset_has_tag() - wrong number of arguments"},
        {"asset_has_any_tag", {1, "a"}, "asset_has_any_tag() - asset type argument is required"},
        {"asset_clear_tags", {1}, "asset_clear_tags() - asset type argument is required"},
        {"asset_clear_tags", {1, 1, 1}, "asset_clear_tags() - wrong number of arguments"},
        {"tag_get_asset_ids", {"a"}, "tag_get_asset_ids() - wrong number of arguments"},
        {"tag_get_assets", {"a", 1}, "tag_get_assets() - wrong number of arguments"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOfCall(nullptr, c.name, c.args), c.error) << c.name;
}

TEST_F(ResourceTagTest, ATagsArgumentOfAnotherKindIsAConsoleLine) {
    struct Case {
        const char* name;
        std::vector<V> args;
        const char* line;
        bool array_result;
    };
    // Unlike the misuse cases, these calls go through and return a value: an empty array from the
    // two tag queries, 0 from the asset functions. Both has-tag functions are expected to print
    // the same line, under the name asset_has_tag.
    const std::vector<Case> cases = {
        {"tag_get_asset_ids",
         {5, -1},
         "tag_get_asset_ids: parameter 1 should be string or array of strings\n",
         true},
        {"tag_get_assets", {5}, "tag_get_assets: parameter 1 should be string or array of strings\n", true},
        {"asset_add_tags",
         {"spr", 5},
         "asset_add_tags: parameter 2 should be string or array of strings\n",
         false},
        {"asset_remove_tags",
         {"spr", 5},
         "asset_remove_tags: parameter 2 should be string or array of strings\n",
         false},
        {"asset_has_tags",
         {"spr", 5},
         "asset_has_tag: parameter 2 should be string or array of strings\n",
         false},
        {"asset_has_any_tag",
         {"spr", 5},
         "asset_has_tag: parameter 2 should be string or array of strings\n",
         false},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the comparison sees only the line of this one call.
        Captured().clear();
        V result = CallOn(nullptr, c.name, c.args);
        EXPECT_EQ(Captured(), c.line) << c.name;
        if (c.array_result)
            EXPECT_EQ(Reals(result), (std::vector<double>{})) << c.name;
        else
            EXPECT_EQ(result.Real(), 0) << c.name;
    }
    // The loop tried to add to and remove from "spr" with a bad tags argument, so its tags must
    // still be those of the chunk.
    EXPECT_EQ(Texts(CallOn(nullptr, "asset_get_tags", {"spr"})), (std::vector<std::string>{"enemy", "boss"}))
        << "nothing changed";
}

}  // namespace
