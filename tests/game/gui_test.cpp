// The heads-up display and the game over in the running game: Create (lives, score, the saved
// high score), the Draw GUI read back from a surface (score, middle label, hearts and their
// pulse, the game-over screen with its blinking record), the game-over ticks with the spoken
// result and the record saved to "save.ini" (also when the save area cannot be written), the
// retry and exit keys, the service's best score, and the web platform's score submission.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/builtin_variables.h"
#include "core/memory_manager.h"
#include "gfx/buffer_surface.h"
#include "net/async_load.h"
#include "pack/anim_curve_chunk_writer.h"
#include "run/instance.h"
#include "run/instance_destroy.h"
#include "run/room_flow.h"
#include "title_fixture.h"

namespace {

using game::Call;
using game::CallBuiltin;
using game::Num;
using game::Text;
using game::Value;

// Runs the heads-up display in a small game made of synthetic art, so that text and hearts become
// pixel runs that can be worked out by hand. StartHud loads the room and fills the globals the
// display relies on, MakeHud creates the display, and Render calls its Draw GUI and returns a
// Canvas to query. Sounds, restarts and score submissions go through recording functions into
// shared lists that SetUp clears. Mode, save file and web platform have to be set before MakeHud
// because Create reads them; score and high score are set after it because Create overwrites them.
constexpr int32_t kGuiObject = 11, kPlayerObject = 13;
// Room and read-back surface share this size, so the pixel positions in the tests are also GUI
// positions.
constexpr int kWidth = 256, kHeight = 224;
constexpr int kGlyph = 8;
constexpr int kPage = 128;
// The sprite index of the heart, and one frame for each lit width from 0 to 8 columns.
constexpr int kHeart = 5, kHeartFrames = 9;

// One 128 x 32 page: the nine heart frames (frame k lights its first k columns of 8 x 8), and
// font 0, whose glyphs are white 8 x 8 blocks except "0", which lights only its left half, and the
// blank, which lights nothing. Sprites 6 to 8 and curve 0 are there for the player's Create.
void WriteHudArt(pack::GameDataWriter& writer) {
    // Starts fully transparent, so whatever is not filled below draws nothing.
    std::vector<uint8_t> rgba(kPage * 32 * 4, 0);
    // Sets all four channels to 255, which gives opaque white; the draw colour then shows
    // unchanged, as the red record text needs.
    auto fill = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                for (int c = 0; c < 4; ++c) rgba[static_cast<size_t>((y * kPage + x) * 4 + c)] = 255;
    };
    std::vector<pack::TexturePageEntry> entries;
    // The frames sit 12 pixels apart, leaving four clear columns between them. Frame 3 lights x 36
    // to 38, frame 0 lights nothing, and frame 8 ends at x 103. Their page entries take the
    // indices 0 to 8.
    for (int k = 0; k < kHeartFrames; ++k) {
        fill(k * 12, 0, k, kGlyph);
        entries.push_back(game_test::PageRect(k * 12, 0, kGlyph, kGlyph));
    }
    // These blocks lie at the glyph positions plus the font entry's origin (0, 16): glyph (1, 1)
    // is page (1, 17) and glyph (11, 1) is page (11, 17).
    fill(1, 17, kGlyph, kGlyph);
    fill(11, 17, kGlyph / 2, kGlyph);
    // The tenth entry, index 9, which is why the fonts name kHeartFrames as their page entry.
    entries.push_back(game_test::PageRect(0, 16, 40, 10));
    pack::WriteTexturePageChunk(writer, entries);
    pack::TextureRecord page;
    page.image = pack::EncodePng(kPage, 32, rgba);
    pack::WriteTextureChunk(writer, true, {page});

    // Nine records, so that the indices up to 8 exist. Each starts with page entry 8, the fully
    // lit block.
    std::vector<pack::SpriteRecord> sprites(9);
    for (size_t i = 0; i < sprites.size(); ++i) {
        sprites[i].name = "spr" + std::to_string(i);
        sprites[i].width = sprites[i].height = kGlyph;
        sprites[i].frames = {kHeartFrames - 1};
        // The box edges are inclusive, so an 8-pixel sprite ends at 7.
        sprites[i].bbox_right = sprites[i].bbox_bottom = kGlyph - 1;
    }
    // The default frame is dropped first; otherwise subimage k would show k - 1 lit columns
    // instead of k.
    sprites[kHeart].frames.clear();
    for (int k = 0; k < kHeartFrames; ++k) sprites[kHeart].frames.push_back(static_cast<uint32_t>(k));
    pack::WriteSpriteChunk(writer, 2, sprites);

    std::vector<pack::FontRecord> fonts(2);
    for (size_t i = 0; i < fonts.size(); ++i) {
        fonts[i].name = "fnt" + std::to_string(i);
        fonts[i].face = "Block";
        fonts[i].page_entry = kHeartFrames;
        for (int code = 32; code <= 126; ++code) {
            pack::FontGlyphRecord glyph;
            glyph.code = static_cast<uint16_t>(code);
            // The blank points at x 21, inside the font's 40-pixel entry but clear of both blocks,
            // so it advances the text without lighting anything.
            glyph.x = static_cast<int16_t>(code == ' ' ? 21 : code == '0' ? 11 : 1);
            glyph.y = 1;
            glyph.w = glyph.h = static_cast<int16_t>(kGlyph);
            // The advance equals the glyph width, so neighbouring letters touch and a whole word
            // reads back as one run, except where a "0" leaves a gap.
            glyph.shift = static_cast<int16_t>(kGlyph);
            fonts[i].glyphs.push_back(glyph);
        }
    }
    pack::WriteFontChunk(writer, fonts, true);
    pack::AnimCurveRecord curve;
    curve.name = "acIntro";
    curve.channels = {{"scale", 0, 16, {{0, 0.5f}, {1, 1.25f}}}};
    pack::WriteAnimCurveChunk(writer, {curve});
}

// A surface read back as lit (any colour channel above half) or not, with its red channel.
struct Canvas {
    std::vector<uint8_t> rgba;
    // Pixels are stored row by row, four bytes each. There is no bounds check: x must stay below
    // 256 and y below 224.
    int Channel(int x, int y, int c) const { return rgba[static_cast<size_t>((y * kWidth + x) * 4 + c)]; }
    // Looks at red and green, which is enough for the white and red that the tests expect; pure
    // blue would count as unlit.
    bool Lit(int x, int y) const { return Channel(x, y, 0) > 128 || Channel(x, y, 1) > 128; }
    // The low green limit separates red from white, which has a full red channel too.
    bool Red(int x, int y) const { return Channel(x, y, 0) > 128 && Channel(x, y, 1) < 64; }
    // [first, last] of each lit run of row y within [from, to).
    std::vector<std::pair<int, int>> Runs(int y, int from = 0, int to = kWidth) const {
        // A lit pixel extends the last run when it directly follows it and opens a new one
        // otherwise. Lit pixels at 3, 4, 5 and 9 give {3, 5} and {9, 9}; a dark row gives an empty
        // list.
        std::vector<std::pair<int, int>> runs;
        for (int x = from; x < to; ++x) {
            if (!Lit(x, y)) continue;
            if (!runs.empty() && runs.back().second == x - 1)
                runs.back().second = x;
            else
                runs.push_back({x, x});
        }
        return runs;
    }
    // The upper bounds are exclusive, unlike the inclusive ends that Runs returns.
    int LitCount(int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) count += Lit(x, y) ? 1 : 0;
        return count;
    }
};

using Runs = std::vector<std::pair<int, int>>;

// The first three arguments of a sound call, as numbers.
struct Played {
    double sound, priority, loop;
};
std::vector<Played> g_played;
// Holds the handler that Replace took out. The recorders pass the call on to it, so the game
// behaves as it would without them.
BuiltinHandler g_play = nullptr;
// Reads three arguments without looking at argc, so it relies on the game passing sound, priority
// and loop.
void RecordPlay(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_played.push_back({RValue_ToReal(&args[0]), RValue_ToReal(&args[1]), RValue_ToReal(&args[2])});
    g_play(result, self, other, argc, args);
}
int g_game_restarts = 0;
BuiltinHandler g_game_restart = nullptr;
void RecordGameRestart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Counted before the call is passed on.
    ++g_game_restarts;
    g_game_restart(result, self, other, argc, args);
}

// The web platform's submission as the service client gets it: the arguments, copied.
struct Submission {
    double score = 0;
    bool callback_undefined = false;
    std::string challenge, class_name;
};
std::vector<Submission> g_submissions;
RValue& RecordSubmit(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    Submission s;
    // -1 marks a call without a score, which no case expects, so a missing argument cannot look
    // like a valid submission.
    s.score = argc > 0 ? RValue_ToReal(args[0]) : -1;
    s.callback_undefined = argc > 1 && args[1]->Kind() == kValueUndefined;
    // Anything but a struct leaves both strings empty, and the comparison in the test then fails
    // with a readable message.
    if (argc > 2 && args[2]->Kind() == kValueStruct) {
        Value id;
        Variable_ReadFromValue(args[2], game::g_var_challengeId.id, game::kNoIndex, &id.v, false, false);
        // Copied into a std::string because the Value goes out of scope at the end of this block.
        if (id.v.Kind() == kValueString) s.challenge = RValue_StringText(&id.v);
        if (args[2]->obj && args[2]->obj->m_className) s.class_name = args[2]->obj->m_className;
    }
    g_submissions.push_back(s);
    return result;
}
// Stands in for a service request: it sends nothing and hands the result back untouched.
RValue& Ignore(CInstance*, CInstance*, RValue& result, int, RValue**) {
    return result;
}
// Replaces the getter of os_type, so that the game sees the web platform's value whenever it asks.
bool WebPlatform(CInstance*, int32_t, RValue* out) {
    BuiltinVar_OutReal(out, 24);
    return true;
}

// The process's standard output while it runs, through a pipe (a file could not grow under a
// file-size limit).
template <typename Body>
std::string StdoutOf(Body body) {
    // Text still buffered from earlier would otherwise be flushed into the pipe and counted as the
    // body's output.
    std::fflush(stdout);
    int ends[2];
    if (pipe(ends) != 0) return "";
    // Nothing reads the pipe until the body has returned, so it is enlarged to 1 MiB to hold the
    // output of all those frames.
    fcntl(ends[0], F_SETPIPE_SZ, 1 << 20);
    // With a full pipe a blocking write would hang the test for good, as the reader is this same
    // thread. Non-blocking, the write fails instead.
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const int saved = dup(1);
    dup2(ends[1], 1);
    body();
    // Must come before descriptor 1 is put back, or the last buffered lines would go to the real
    // output.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    // The read loop ends when no writer is left. Descriptor 1 already points elsewhere, so this
    // drops this process's last write end.
    close(ends[1]);
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
    close(ends[0]);
    return text;
}

// Fixture for the display tests. It adds the display's own art and globals to TitleRun and keeps
// the recordings and the replaced platform getter from leaking between tests.
class Hud : public game_test::TitleRun {
protected:
    void SetUp() override {
        TitleRun::SetUp();
        g_played.clear();
        g_game_restarts = 0;
        g_submissions.clear();
    }
    void TearDown() override {
        // The builtin table is shared by the whole process, so the web getter has to go before the
        // next test. An id of -1 means UseWeb did not run and there is nothing to restore.
        if (os_type_id_ >= 0) g_BuiltinVariables.entries[os_type_id_].getter = os_type_;
        TitleRun::TearDown();
    }

    // The play room with an oGUI placed in it when `placed`; the globals of a normal game.
    bool StartHud(bool placed = false) {
        game_test::GameLayout layout;
        layout.art = WriteHudArt;
        layout.roomWidth = kWidth;
        layout.roomHeight = kHeight;
        if (placed) layout.roomObjects = {game_test::kControllerObject, kGuiObject};
        // Clears modes left by an earlier test before Start runs the Create of a placed display.
        // In the first test of a process it does nothing, because no ids are bound yet.
        SetMode(0, 0, 0);
        if (!Start(layout)) return false;
        Run_FramePacing = false;
        // Repeated after Start, since this may have been the first load, and a placed controller's
        // Create sets start to 1.
        SetMode(0, 0, 0);
        const Value normal = Text("normal"), hard = Text("hard");
        // Without a placed controller nobody fills the mode names, challenge ids or stick maps, so
        // they are written here. Index 0 is normal and 1 is hard, as hardMode selects them.
        game::WriteGlobal(game::g_var_modeName,
                          Call(nullptr, nullptr, game::g_fn___NewTSKArray__, normal.v, hard.v).v);
        const Value a = Text("challenge-normal"), b = Text("challenge-hard");
        game::WriteGlobal(game::g_var_challengeID,
                          Call(nullptr, nullptr, game::g_fn___NewTSKArray__, a.v, b.v).v);
        game::WriteGlobal(game::g_var_joystickPressedH, Call(nullptr, nullptr, game::g_fn_ds_map_create).v);
        game::WriteGlobal(game::g_var_joystickPressedV, Call(nullptr, nullptr, game::g_fn_ds_map_create).v);
        // The replaced handlers are kept, since the recorders forward to them.
        g_play = Replace("audio_play_sound", RecordPlay);
        g_game_restart = Replace("game_restart", RecordGameRestart);
        return true;
    }
    static void SetMode(double hint, double hard, double start) {
        // Before a game is loaded the variable ids are unbound and there is no global to write.
        if (!game_test::GameLoadedInThisProcess()) return;
        game::WriteGlobalReal(game::g_var_hintMode, hint);
        game::WriteGlobalReal(game::g_var_hardMode, hard);
        game::WriteGlobalReal(game::g_var_start, start);
    }
    static CInstance* MakeHud() {
        const Value layer = Text("Instances");
        // Creating the instance runs its Create, so the mode globals and the save file must
        // already be in place.
        const Value id = Call(nullptr, nullptr, game::g_fn_instance_create_layer, Num(0), Num(0), layer.v,
                              Num(kGuiObject));
        // The call gives an id; the tests need the instance itself to read its variables and run
        // its events.
        return Instance_FindForObjectOrId(static_cast<int32_t>(id.Real()));
    }

    std::string SaveFile() const { return SaveArea("Game Code") + "save.ini"; }
    void WriteSave(const std::string& text) const { tessel_test::WriteFileText(SaveFile(), text); }
    std::string ReadSave() const {
        // A missing file gives an empty string, which is how the tests express that nothing was
        // saved.
        std::ifstream in(SaveFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void UseWeb() {
        os_type_id_ = BuiltinVar_Find("os_type");
        ASSERT_GE(os_type_id_, 0);
        // Kept before it is overwritten, so that TearDown can put it back.
        os_type_ = g_BuiltinVariables.entries[os_type_id_].getter;
        g_BuiltinVariables.entries[os_type_id_].getter = WebPlatform;
        Value method;
        // The game calls the service through a global that holds a method, so a native function
        // wrapped as a method takes its place.
        RValue_NewMethod(&method.v, RecordSubmit, nullptr);
        game::WriteGlobal(game::g_var_nimbo_challenge_submit_score, method.v);
        // The global-scores request of Create is the service client's; its reply is the other test's.
        Value ask;
        RValue_NewMethod(&ask.v, Ignore, nullptr);
        game::WriteGlobal(game::g_var_nimbo_challenge_get_global_scores, ask.v);
    }

    // The display's Draw GUI alone into a room-sized surface cleared to opaque black.
    static Canvas Render(CInstance* hud) {
        // The target is a surface of its own, so what the window already shows does not reach the
        // result.
        const Value surface = CallBuiltin(nullptr, nullptr, "surface_create", Num(kWidth), Num(kHeight));
        CallBuiltin(nullptr, nullptr, "surface_set_target", surface.v);
        // A new surface has no defined content; black with full alpha gives the lit tests a known
        // background.
        CallBuiltin(nullptr, nullptr, "draw_clear_alpha", Num(0), Num(1));
        // Calls the event directly instead of running a frame, so no alarm or Step runs. The event
        // still changes the display: a pulsing heart eases by one step per Render.
        game::tsk_Object_oGUI_Draw_64(hud, hud);
        CallBuiltin(nullptr, nullptr, "surface_reset_target");
        Canvas canvas;
        uint8_t* rgba = Surface_ReadAllPixels(static_cast<int32_t>(surface.Real()));
        EXPECT_NE(rgba, nullptr);
        // The pixel buffer belongs to the caller, so it is copied and given back to the runner's
        // own allocator.
        if (rgba) {
            canvas.rgba.assign(rgba, rgba + static_cast<size_t>(kWidth * kHeight * 4));
            MemoryManager::Free(rgba);
        }
        CallBuiltin(nullptr, nullptr, "surface_free", surface.v);
        return canvas;
    }
    // The width each heart shows (its subimage), heart 0 (rightmost) first.
    static std::vector<int> Hearts(const Canvas& canvas) {
        std::vector<int> widths;
        for (int i = 0; i < 3; ++i) {
            // The hearts start at x 246, 232 and 218. Row 14 runs through the middle of an
            // unscaled heart, whose top is at y 10.
            const int x = kWidth - 10 - 14 * i;
            int lit = 0;
            for (int dx = 0; dx < kGlyph; ++dx) lit += canvas.Lit(x + dx, 14) ? 1 : 0;
            widths.push_back(lit);
        }
        return widths;
    }
    // Frames until the first game-over tick (oGUI's Step arms the alarm in the first of them).
    static void UntilFirstTick(CInstance* hud) {
        // The tick comes in the 31st frame after creation, so 40 leaves some room and still ends
        // the loop if it never comes. The callers check the result themselves.
        for (int i = 0; i < 40 && game::Read(hud, game::g_var_gameoverNum).Real() == 0; ++i) Frames(1);
    }

    // Set by UseWeb; -1 means that the getter is untouched.
    int32_t os_type_id_ = -1;
    BuiltinVarGetter os_type_ = nullptr;
};

// Lives depend on the hint mode (12 or 24), the high score on the hard mode. Without a file the
// defaults are 2000 and 1000; with one, the key of the current mode wins.
TEST_F(Hud, CreateSetsLivesScoreAndReadsTheSavedHighScoreOfTheMode) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartHud());
    struct Case {
        double hint, hard;
        const char* save;
        double lives, high;
    };
    const Case cases[] = {
        {0, 0, nullptr, 12, 2000},
        {1, 0, nullptr, 24, 2000},
        {0, 1, nullptr, 12, 1000},
        {0, 0, "[scores]\r\nnormal=\"3100\"\r\nhard=\"4200\"\r\n", 12, 3100},
        {1, 1, "[scores]\r\nnormal=\"3100\"\r\nhard=\"4200\"\r\n", 24, 4200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hint << " " << c.hard << " " << (c.save ? c.save : "-"));
        // Removed in each round, so a case without a save cannot pick up the file of an earlier
        // one.
        std::remove(SaveFile().c_str());
        if (c.save) WriteSave(c.save);
        SetMode(c.hint, c.hard, 0);
        // A leftover score, so that the 0 expected below has to come from Create.
        game::WriteGlobalReal(game::g_var_score, 55);
        CInstance* hud = MakeHud();
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(Global(game::g_var_lives), c.lives);
        EXPECT_EQ(Global(game::g_var_score), 0);
        EXPECT_EQ(Global(game::g_var_hiScore), c.high);
        EXPECT_EQ(Var(hud, game::g_var_gameoverNum), 0);
        EXPECT_EQ(Var(hud, game::g_var_newRecord), 0);
        const Value scale = game::Read(hud, game::g_var_scale);
        ASSERT_EQ(Call(nullptr, nullptr, game::g_fn_array_length, scale.v).Real(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(game::ArrayRead(scale, i).Real(), 1);
        // Destroyed at the end of the round, so that one display exists at a time.
        Instance_DestroyTarget(hud, hud, -1, true);
    }
}

TEST_F(Hud, TheScoreIsZeroPaddedToFourDigitsOnItsSecondLine) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartHud());
    CInstance* hud = MakeHud();
    ASSERT_NE(hud, nullptr);
    // Line one "SCORE" at (6, 6); line two two blanks, then the digits from x 22. A "0" lights the
    // left half of its cell.
    struct Case {
        double score;
        Runs digits;
    };
    // For 7 the text is "0007": three half-lit zeros at 22, 30 and 38, then a full cell from 46 to
    // 53. 1520 joins into one run that ends at 49, halfway through its last 0. 123456 shows that
    // longer scores are not cut.
    const Case cases[] = {
        {7, {{22, 25}, {30, 33}, {38, 41}, {46, 53}}},
        {0, {{22, 25}, {30, 33}, {38, 41}, {46, 49}}},
        {1520, {{22, 49}}},
        {123456, {{22, 69}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        game::WriteGlobalReal(game::g_var_score, c.score);
        const Canvas canvas = Render(hud);
        // Five letters of 8 pixels from x 6 end at 45; row 10 is the middle of the first line.
        EXPECT_EQ(canvas.Runs(10, 0, 80), (Runs{{6, 45}}));
        EXPECT_EQ(canvas.Runs(6 + 8 + 4, 0, 80), c.digits);
        // The row just above the text, which shows that the line starts at y 6 and no higher.
        EXPECT_FALSE(canvas.Lit(6, 5));
    }
}

TEST_F(Hud, TheMiddleLabelNamesTheTutorialThePracticeOrTheHighScore) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartHud());
    CInstance* hud = MakeHud();
    ASSERT_NE(hud, nullptr);
    struct Case {
        double start, hint, high;
        Runs first, second;
    };
    // Centred on x 128: eight letters span 96..159, ten 88..167; "LEVEL" 108..147, "MODE" 112..143.
    const Case cases[] = {
        {1, 0, 2000, {{96, 159}}, {{108, 147}}},
        {1, 1, 2000, {{96, 159}}, {{108, 147}}},
        {0, 1, 2000, {{96, 159}}, {{112, 143}}},
        // "HIGH SCORE" then "02000": five cells from 108, a half cell for each 0.
        {0, 0, 2000, {{88, 119}, {128, 167}}, {{108, 111}, {116, 127}, {132, 135}, {140, 143}}},
        {0, 0, 123456, {{88, 119}, {128, 167}}, {{104, 151}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.hint << " " << c.high);
        SetMode(c.hint, 0, c.start);
        game::WriteGlobalReal(game::g_var_hiScore, c.high);
        const Canvas canvas = Render(hud);
        // Columns 60 to 199 leave out the score on the left and the hearts, which begin at x 218.
        EXPECT_EQ(canvas.Runs(10, 60, 200), c.first);
        EXPECT_EQ(canvas.Runs(18, 60, 200), c.second);
    }
}

// The three hearts share the lives evenly, 4 each normally and 8 each with hints, and the
// rightmost empties last. With 11 lives the third heart has 3 of 4 left, so 3 / 4 * 8 = 6 columns;
// with 23 of 24 it has 7 of 8 and shows 7.
TEST_F(Hud, HeartsShowTheLivesLeftAndTheirPulseEasesBack) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartHud());
    CInstance* hud = MakeHud();
    ASSERT_NE(hud, nullptr);
    struct Case {
        double lives, hint;
        std::vector<int> shown;
    };
    // The case with -3 lives shows that a negative count is drawn as empty hearts.
    const Case cases[] = {
        {12, 0, {8, 8, 8}}, {11, 0, {8, 8, 6}}, {5, 0, {8, 2, 0}},  {0, 0, {0, 0, 0}},
        {-3, 0, {0, 0, 0}}, {24, 1, {8, 8, 8}}, {23, 1, {8, 8, 7}}, {9, 1, {8, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lives << " " << c.hint);
        SetMode(c.hint, 0, 0);
        game::WriteGlobalReal(game::g_var_lives, c.lives);
        EXPECT_EQ(Hearts(Render(hud)), c.shown);
    }

    // A pulsing heart is drawn larger and comes back by 0.05 a frame.
    SetMode(0, 0, 0);
    game::WriteGlobalReal(game::g_var_lives, 12);
    game::ArrayWrite(hud, game::g_var_scale, 1, Num(1.4));
    // Drawn at 1.4 first and eased afterwards, which is why the first value read below is 1.35.
    const Canvas big = Render(hud);
    // 8 x 8 at 1.4: about 11 x 11 from the same top-left corner.
    const int lit = big.LitCount(kWidth - 24 - 4, 6, kWidth - 24 + 16, 24);
    EXPECT_TRUE(lit >= 11 * 11 && lit <= 12 * 12) << lit;
    // Ten pixels right and down of the corner (232, 10). An unscaled heart ends at (239, 17), so
    // this is lit only if the heart grew.
    EXPECT_TRUE(big.Lit(kWidth - 24 + 10, 10 + 10));
    // Just left of the corner, where a heart scaled about its centre would show.
    EXPECT_FALSE(big.Lit(kWidth - 24 - 1, 12));
    std::vector<double> eased;
    for (int i = 0; i < 9; ++i) {
        eased.push_back(game::ArrayRead(game::Read(hud, game::g_var_scale), 1).Real());
        Render(hud);
    }
    // From 1.35 seven more steps of 0.05 reach 1.0, and the ninth value shows that it stops there.
    // The tolerance covers the rounding of repeated subtraction.
    EXPECT_NEAR(eased[0], 1.35, 1e-9);
    EXPECT_NEAR(eased[7], 1.0, 1e-9);
    EXPECT_NEAR(eased[8], 1.0, 1e-9);
    // The neighbouring heart's scale is untouched: the pulse belongs to one array element.
    EXPECT_EQ(game::ArrayRead(game::Read(hud, game::g_var_scale), 0).Real(), 1);
}

TEST_F(Hud, DrawGuiSetsItsOwnFontAlignmentAndColourEachFrame) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartHud());
    CInstance* hud = MakeHud();
    ASSERT_NE(hud, nullptr);
    game::WriteGlobalReal(game::g_var_score, 42);
    // The hearts are at rest, so a second Render with the same state has to match this one byte
    // for byte.
    const Canvas plain = Render(hud);
    // What another object left set does not change the display.
    CallBuiltin(nullptr, nullptr, "draw_set_halign", Num(2));
    CallBuiltin(nullptr, nullptr, "draw_set_valign", Num(2));
    CallBuiltin(nullptr, nullptr, "draw_set_colour", Num(255));
    CallBuiltin(nullptr, nullptr, "draw_set_font", Num(1));
    EXPECT_EQ(Render(hud).rgba, plain.rgba);
    // And it leaves its own settings behind: white, centred.
    EXPECT_EQ(CallBuiltin(nullptr, nullptr, "draw_get_colour").Real(), 16777215);
    EXPECT_EQ(CallBuiltin(nullptr, nullptr, "draw_get_halign").Real(), 1);
}

TEST_F(Hud, TheGameOverScreenShowsItsWordsAndTheRecordBlinks) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartHud());
    CInstance* hud = MakeHud();
    ASSERT_NE(hud, nullptr);
    // Shows first that the lower part of the screen is empty during play, so the words found later
    // belong to the game over.
    EXPECT_EQ(Render(hud).LitCount(0, 40, kWidth, kHeight), 0);

    // Written directly to reach the screen without waiting for a tick; any speech or saving is
    // left out this way.
    game::WriteReal(hud, game::g_var_gameoverNum, 0.5);
    const Canvas screen = Render(hud);
    // "GAME OVER" twice the size, centred on (128, 77): 144 x 16.
    EXPECT_EQ(screen.Runs(77, 0, kWidth), (Runs{{56, 119}, {136, 199}}));
    EXPECT_FALSE(screen.Lit(128, 68));
    EXPECT_TRUE(screen.Lit(56, 69));
    EXPECT_FALSE(screen.Lit(56, 86));
    // "CONTINUE?" lifted above the middle line at y 122 by its trailing breaks.
    EXPECT_EQ(screen.Runs(117, 0, kWidth), (Runs{{92, 163}}));
    EXPECT_TRUE(screen.Runs(122, 0, kWidth).empty());
    // ">YES" ends at 108 and "NO" at 168, middled on y 152.
    EXPECT_EQ(screen.Runs(152, 0, kWidth), (Runs{{76, 107}, {152, 167}}));
    EXPECT_EQ(screen.LitCount(0, 26, kWidth, 34), 0);

    struct Case {
        double record;
        bool shown;
    };
    // The counter goes up by one per tick and the text shows on odd values, which makes it blink.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, true}}) {
        game::WriteReal(hud, game::g_var_newRecord, c.record);
        const Canvas canvas = Render(hud);
        EXPECT_EQ(canvas.Red(100, 30), c.shown) << c.record;
        // Three letters, a blank and six letters make 80 pixels centred on 128, hence 88 to 111
        // and 120 to 167.
        EXPECT_EQ(canvas.Runs(30, 0, kWidth), c.shown ? (Runs{{88, 111}, {120, 167}}) : Runs{}) << c.record;
    }
}

TEST_F(Hud, TheFirstGameOverTickComesThirtyFramesAfterThePlayerIsGoneAndSpeaksTheResult) {
    TESSEL_REQUIRE_DISPLAY();
    struct Case {
        double hint, start, score, high;
        const char* spoken;
        bool record;
    };
    const Case cases[] = {
        {0, 0, 1520, 2000,
         "Game Over! Your score was 1520. The high score is 2000. Press left to retry and right to exit to "
         "the "
         "main menu.",
         false},
        {0, 0, 2500, 2000,
         "Game Over! Your score was 2500. The high score is 2000. You beat the high score! Press left to "
         "retry and "
         "right to exit to the main menu.",
         true},
        // Within the epsilon the score only equals the record.
        {0, 0, 2000.000001, 2000,
         "Game Over! Your score was 2000.00. The high score is 2000. Press left to retry and right to exit "
         "to "
         "the "
         "main menu.",
         false},
        {1, 0, 2500, 2000,
         "Game Over! Your score was 2500. Press left to retry and right to exit to the main menu.", false},
        {0, 1, 2500, 2000,
         "Game Over! Your score was 2500. Press left to retry and right to exit to the main menu.", false},
        // A hand-edited high score is spoken with two decimals.
        {0, 0, 10, 1234.5,
         "Game Over! Your score was 10. The high score is 1234.50. Press left to retry and right to exit to "
         "the "
         "main menu.",
         false},
    };
    ASSERT_TRUE(StartHud());
    // The list of spoken texts grows across the cases, so each one waits for exactly one more than
    // the last count.
    size_t spoken = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spoken);
        std::remove(SaveFile().c_str());
        SetMode(c.hint, 0, c.start);
        CInstance* hud = MakeHud();
        ASSERT_NE(hud, nullptr);
        // Written after MakeHud, because Create resets the score and loads the high score.
        game::WriteGlobalReal(game::g_var_score, c.score);
        game::WriteGlobalReal(game::g_var_hiScore, c.high);
        // The first frame's Step arms the alarm with 30, so after 30 frames it has not gone off
        // yet; the next frame brings the tick.
        Frames(30);
        EXPECT_EQ(Var(hud, game::g_var_gameoverNum), 0);
        Frames(1);
        EXPECT_EQ(Var(hud, game::g_var_gameoverNum), 0.5);
        const std::vector<std::string> texts = WaitForSpoken(spoken + 1);
        // An exact count, so a result spoken twice would fail here.
        ASSERT_EQ(texts.size(), spoken + 1);
        EXPECT_EQ(texts.back(), c.spoken);
        spoken = texts.size();
        EXPECT_EQ(Var(hud, game::g_var_newRecord), c.record ? 1 : 0);
        // The sentence names the old high score, while the global has already moved up to the new
        // one.
        EXPECT_EQ(Global(game::g_var_hiScore), c.record ? c.score : c.high);
        if (c.record)
            EXPECT_EQ(ReadSave(), "[scores]\r\nnormal=\"2500.000000\"\r\n") << ReadSave();
        else
            EXPECT_EQ(ReadSave(), "");

        // Every 30 frames a tick: the counter climbs and the record blinks; nothing more is said.
        Frames(30);
        EXPECT_EQ(Var(hud, game::g_var_gameoverNum), 1);
        EXPECT_EQ(Var(hud, game::g_var_newRecord), c.record ? 2 : 0);
        Frames(30);
        EXPECT_EQ(Var(hud, game::g_var_gameoverNum), 1.5);
        EXPECT_EQ(Var(hud, game::g_var_newRecord), c.record ? 3 : 0);
        // Two more ticks have passed without another sentence.
        EXPECT_EQ(Spoken().size(), spoken);
        Instance_DestroyTarget(hud, hud, -1, true);
    }
}

TEST_F(Hud, AHardModeRecordIsSavedUnderItsKeyBesideTheOtherScores) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartHud());
    // The hard score is below the normal one, so reading the wrong key would give 3100 instead of
    // 900.
    WriteSave("[scores]\r\nnormal=\"3100\"\r\nhard=\"900\"\r\n");
    SetMode(0, 1, 0);
    CInstance* hud = MakeHud();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(Global(game::g_var_hiScore), 900);
    game::WriteGlobalReal(game::g_var_score, 1200);
    UntilFirstTick(hud);
    EXPECT_EQ(Var(hud, game::g_var_newRecord), 1);
    // The other mode's text is kept as it was written, while the new record gets six decimals;
    // "hard" now stands first.
    EXPECT_EQ(ReadSave(), "[scores]\r\nhard=\"1200.000000\"\r\nnormal=\"3100\"\r\n");
    // The next game reads it back.
    Instance_DestroyTarget(hud, hud, -1, true);
    // A second display reads "1200.000000" from the file, so the written form is also one that
    // Create can read.
    MakeHud();
    EXPECT_EQ(Global(game::g_var_hiScore), 1200);
}

TEST_F(Hud, ARecordThatCannotBeWrittenLeavesTheOldFileAndTheGameGoesOn) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartHud());
    const std::string old = "[scores]\r\nnormal=\"3100\"\r\n";
    const std::string area = SaveArea("Game Code");
    // A full disk: no file may grow past 8 bytes. A read-only save area (root writes through it).
    enum Fault { kFullDisk, kReadOnly };
    for (const Fault fault : {kFullDisk, kReadOnly}) {
        SCOPED_TRACE(fault == kFullDisk ? "full disk" : "read-only");
        // Permission bits do not stop root, so this case would write normally and prove nothing.
        if (fault == kReadOnly && geteuid() == 0) continue;
        WriteSave(old);
        SetMode(0, 0, 0);
        CInstance* hud = MakeHud();
        ASSERT_NE(hud, nullptr);
        game::WriteGlobalReal(game::g_var_score, 5000);
        // The old limit is kept, since it applies to the whole process and later tests need to
        // write files.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Exceeding the limit raises this signal, which ends the process by default. Ignored, the
        // write fails with an error that the game can handle.
        void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
        if (fault == kFullDisk) {
            rlimit small = saved;
            // Lowers the soft limit alone, because an unprivileged process could not raise the
            // hard limit again.
            small.rlim_cur = 8;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        } else {
            // Taking the write permission from the directory stops new files and renames in it.
            ASSERT_EQ(chmod(area.c_str(), 0555), 0);
        }
        const std::string console = StdoutOf([&] { UntilFirstTick(hud); });
        // Limit, signal handler and permissions are put back before the checks below, which read
        // the area.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, old_handler);
        chmod(area.c_str(), 0755);

        EXPECT_EQ(ReadSave(), old);
        EXPECT_NE(console.find("could not write save.ini"), std::string::npos) << console;
        std::vector<std::string> left;
        // Lists what the failed save left behind, to catch a half-written temporary file. Names
        // that start with a dot are skipped, which covers "." and "..".
        if (DIR* dir = opendir(area.c_str())) {
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.') left.push_back(entry->d_name);
            closedir(dir);
        }
        EXPECT_EQ(left, std::vector<std::string>{"save.ini"});
        // The game goes on with the record in memory.
        EXPECT_EQ(Var(hud, game::g_var_gameoverNum), 0.5);
        EXPECT_EQ(Global(game::g_var_hiScore), 5000);
        Frames(30);
        EXPECT_EQ(Var(hud, game::g_var_gameoverNum), 1);
        Instance_DestroyTarget(hud, hud, -1, true);
    }
}

TEST_F(Hud, KeysDoNothingBeforeTheFirstTickThenLeftRetriesTheRoom) {
    TESSEL_REQUIRE_DISPLAY();
    // The display is placed in the room here, so restarting the room creates a new one; one made
    // by MakeHud would simply be gone.
    ASSERT_TRUE(StartHud(true));
    CInstance* hud = First(kGuiObject);
    ASSERT_NE(hud, nullptr);
    // A mark the room's fresh display will not carry.
    game::WriteReal(hud, game::g_var_amount, 99);
    // Values a new game does not start with, so that the 0 and 12 expected at the end have to come
    // from a fresh Create.
    game::WriteGlobalReal(game::g_var_score, 300);
    game::WriteGlobalReal(game::g_var_lives, 0);
    // Left (37) and right (39) come too early here: no sound is played and the marked display is
    // still in place.
    Tap({37});
    Tap({39});
    EXPECT_TRUE(g_played.empty());
    EXPECT_EQ(Var(First(kGuiObject), game::g_var_amount), 99);
    UntilFirstTick(hud);
    ASSERT_EQ(WaitForSpoken(1).size(), 1u);
    const std::vector<pid_t> pids = SpeechPids();
    ASSERT_EQ(pids.size(), 1u);

    // The same left key is now accepted, as the first tick has passed.
    Tap({37});
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].sound, 4);
    EXPECT_EQ(g_played[0].priority, 1);
    EXPECT_EQ(g_played[0].loop, 0);
    EXPECT_TRUE(tessel_test::WaitUntil([&] { return Ended(pids[0]); }));
    // The restart is carried out in the frame after the key, so the new display can be looked up
    // only then.
    Frames(1);
    CInstance* fresh = First(kGuiObject);
    ASSERT_NE(fresh, nullptr);
    const Value mark = Text("amount");
    // The variable was set on the old instance alone; its absence proves that this is a new object
    // and not a reset one.
    EXPECT_EQ(CallBuiltin(nullptr, nullptr, "variable_instance_exists", Num(fresh->m_id), mark.v).Real(), 0);
    EXPECT_EQ(Var(fresh, game::g_var_gameoverNum), 0);
    EXPECT_EQ(Global(game::g_var_lives), 12);
    EXPECT_EQ(Global(game::g_var_score), 0);
    // Retry restarts the room, not the whole game, which is the right key's job.
    EXPECT_EQ(g_game_restarts, 0);
}

TEST_F(Hud, RightStopsTheSpeechAndRestartsTheGame) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartHud(true));
    CInstance* hud = First(kGuiObject);
    ASSERT_NE(hud, nullptr);
    UntilFirstTick(hud);
    ASSERT_EQ(WaitForSpoken(1).size(), 1u);
    // Taken before the key press, so that the end of this very process can be watched afterwards.
    const pid_t speech = SpeechPids().at(0);
    Tap({39});
    EXPECT_EQ(g_game_restarts, 1);
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].sound, 4);
    EXPECT_TRUE(tessel_test::WaitUntil([&] { return Ended(speech); }));
}

TEST_F(Hud, NoGameOverWhileAPlayerExists) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartHud());
    CInstance* hud = MakeHud();
    ASSERT_NE(hud, nullptr);
    const Value layer = Text("Instances");
    const Value player = Call(nullptr, nullptr, game::g_fn_instance_create_layer, Num(128), Num(112), layer.v,
                              Num(kPlayerObject));
    CInstance* cannon = Instance_FindForObjectOrId(static_cast<int32_t>(player.Real()));
    ASSERT_NE(cannon, nullptr);
    // Calls Step by hand far more often than the 31 frames a game over needs. The alarm is checked
    // each time, so even a brief arming would be seen.
    for (int i = 0; i < 120; ++i) {
        game::tsk_Object_oGUI_Step_0(hud, hud);
        EXPECT_LE(game::Alarm(hud, 0), 0);
    }
    EXPECT_EQ(Var(hud, game::g_var_gameoverNum), 0);
    EXPECT_EQ(Render(hud).LitCount(0, 40, kWidth, kHeight), 0);
    Instance_DestroyTarget(cannon, cannon, -1, true);
    // One Step after the player is gone is enough to arm the alarm with its 30 frames.
    game::tsk_Object_oGUI_Step_0(hud, hud);
    EXPECT_EQ(game::Alarm(hud, 0), 30);
}

// A social event whose map holds "data" as given (absent when `data` is null).
void PostReply(const std::function<Value()>& data) {
    // A null callback leaves the map empty, which is the reply without "data".
    const Value map = Call(nullptr, nullptr, game::g_fn_ds_map_create);
    if (data) {
        const Value key = Text("data");
        // The value is built by the callback and held here while the map takes it.
        const Value value = data();
        Call(nullptr, nullptr, game::g_fn_ds_map_set, map.v, key.v, value.v);
    }
    // This queues the event; the display sees it when the test runs its next frame.
    Async_PostMapEvent(static_cast<int>(map.Real()), kAsyncSocial);
}

// Parses with the game's own json_parse, so the display gets the same kinds of structs and arrays
// as from a script.
Value Json(const char* text) {
    const Value source = Text(text);
    return Call(nullptr, nullptr, game::g_fn_json_parse, source.v);
}

TEST_F(Hud, TheServiceReplyRaisesTheHighScoreOnlyWhenItListsAHigherNumericScore) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartHud());
    CInstance* hud = MakeHud();
    ASSERT_NE(hud, nullptr);
    struct Case {
        const char* data;  // JSON; null: no "data"
        double high;
    };
    // The cases share one high score and run in order. The first entry of the list counts, so 2600
    // is taken and the 9000 behind it is not; the final 2500 then shows that a lower score does
    // not pull it down. A score given as text is ignored.
    const Case cases[] = {
        {nullptr, 2000},
        {"5", 2000},
        {"\"text\"", 2000},
        {"{\"other\": 1}", 2000},
        {"{\"scores\": []}", 2000},
        {"{\"scores\": 7}", 2000},
        {"{\"scores\": [5]}", 2000},
        {"{\"scores\": [{\"name\": \"a\"}]}", 2000},
        {"{\"scores\": [{\"score\": \"9000\"}]}", 2000},
        {"{\"scores\": [{\"score\": 1500}]}", 2000},
        {"{\"scores\": [{\"score\": 2600}, {\"score\": 9000}]}", 2600},
        {"{\"scores\": [{\"score\": 2500}]}", 2600},
    };
    game::WriteGlobalReal(game::g_var_hiScore, 2000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data ? c.data : "no data");
        if (c.data)
            PostReply([&] { return Json(c.data); });
        else
            PostReply(nullptr);
        Frames(1);
        EXPECT_EQ(Global(game::g_var_hiScore), c.high);
    }
}

TEST_F(Hud, OnTheWebTheFirstTickSubmitsTheScoreInsteadOfWritingTheFile) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartHud());
    // Before MakeHud, because Create already asks the service for the global scores.
    UseWeb();
    struct Case {
        double hint, hard, start;
        bool submitted;
        const char* challenge;
    };
    // Hint and tutorial games submit nothing; otherwise the challenge id follows the hard mode.
    const Case cases[] = {
        {0, 0, 0, true, "challenge-normal"},
        {0, 1, 0, true, "challenge-hard"},
        {1, 0, 0, false, ""},
        {0, 0, 1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hint << " " << c.hard << " " << c.start);
        g_submissions.clear();
        SetMode(c.hint, c.hard, c.start);
        CInstance* hud = MakeHud();
        ASSERT_NE(hud, nullptr);
        game::WriteGlobalReal(game::g_var_score, 4321);
        // Far below the score, so each case would count as a record if its mode allowed it.
        game::WriteGlobalReal(game::g_var_hiScore, 100);
        UntilFirstTick(hud);
        // Two further ticks, which show that the score is submitted once and not again per tick;
        // they also bring newRecord from 1 to 3.
        Frames(60);
        // An ASSERT, since the checks below read the first element.
        ASSERT_EQ(g_submissions.size(), c.submitted ? 1u : 0u);
        if (c.submitted) {
            EXPECT_EQ(g_submissions[0].score, 4321);
            EXPECT_TRUE(g_submissions[0].callback_undefined);
            EXPECT_EQ(g_submissions[0].challenge, c.challenge);
            EXPECT_NE(g_submissions[0].class_name.find("___struct___15"), std::string::npos)
                << g_submissions[0].class_name;
            // The record still counts on screen.
            EXPECT_EQ(Var(hud, game::g_var_newRecord), 3);
            EXPECT_EQ(Global(game::g_var_hiScore), 4321);
        }
        // Checked for the cases without a submission too: on the web no file is written either
        // way.
        EXPECT_EQ(ReadSave(), "");
        Instance_DestroyTarget(hud, hud, -1, true);
    }
}

}  // namespace
