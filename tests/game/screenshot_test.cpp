// The screenshot and recording keys in the running game: P's PNG against the window's own pixels,
// the time-stamped names without a save dialog and their suffixes, a dialog's name, G's recordings
// read back by giflib, and the frame and size limits that end a forgotten recording.
#include <GL/gl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
// g++ 12 warns inside std::regex's own code with the sanitizers on (a false maybe-uninitialized).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "data/buffer_table.h"
#include "draw/hooks.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "game_fixture.h"
#include "gfx/image_read_back.h"
#include "input/io_state.h"
#include "run/run_frame.h"

namespace {

using game::CallBuiltin;
using game::Num;
using game::Value;

constexpr int32_t kScreenshotObject = 8;
// Key codes of letters equal their upper-case ASCII codes: P is 80 and G is 71.
constexpr int kKeyP = 80, kKeyG = 71;

// The window's application-surface area as the screen held it when screen_save ran: the test
// paints four known quadrants first, so orientation and offset show in the comparison.
struct ScreenReference {
    // Four bytes a pixel with the top row first, the layout of a decoded PNG, so the two can be
    // compared byte for byte. A width of 0 means that the replaced screen_save has not run.
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows top down
};
ScreenReference g_reference;
BuiltinHandler g_screen_save = nullptr;
// Stands in for screen_save: it paints the area, reads it back into g_reference and then calls the
// real handler. Nothing may be drawn between the reading and the saving, or the two pictures would
// differ for a reason that has nothing to do with the save.
void PaintThenSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Draw_AppSurfaceRect(&left, &top, &right, &bottom);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint window_height = 0;
    {
        // Scissor box, scissor switch and clear colour are the state this painting changes. They
        // are put back afterwards so that the save and the rest of the frame run under the game's
        // own settings.
        GLint box[4];
        glGetIntegerv(GL_SCISSOR_BOX, box);
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        window_height = Window_GetHeight();
        const int w = right - left, h = bottom - top;
        // Red and green on top, blue and yellow below. Four different colours make a flipped,
        // mirrored or shifted picture differ from the reference.
        const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
        glEnable(GL_SCISSOR_TEST);
        for (int q = 0; q < 4; ++q) {
            const int x = left + (q % 2) * (w / 2), y = top + (q / 2) * (h / 2);
            // GL counts y from the window's bottom while the area is given from the top. In a
            // window and area 720 high, the upper half has y = 0 and gets the GL origin 720 - 0 -
            // 360 = 360.
            glScissor(x, window_height - y - h / 2, w / 2, h / 2);
            glClearColor(colours[q][0], colours[q][1], colours[q][2], 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glScissor(box[0], box[1], box[2], box[3]);
        if (!scissor) glDisable(GL_SCISSOR_TEST);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
    }
    g_reference.width = right - left;
    g_reference.height = bottom - top;
    std::vector<uint8_t> rows(static_cast<size_t>(g_reference.width) * g_reference.height * 4);
    // Rows are read without padding, as the size of the vector and the row arithmetic below
    // assume.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(left, window_height - bottom, g_reference.width, g_reference.height, GL_RGBA,
                 GL_UNSIGNED_BYTE, rows.data());
    g_reference.rgba.resize(rows.size());
    const size_t row = static_cast<size_t>(g_reference.width) * 4;
    // glReadPixels delivers the bottom row first, so the rows are copied in reverse: row 0 of the
    // reference comes from the last row read.
    for (int y = 0; y < g_reference.height; ++y)
        std::copy_n(rows.begin() + static_cast<ptrdiff_t>((g_reference.height - 1 - y) * row), row,
                    g_reference.rgba.begin() + static_cast<ptrdiff_t>(y * row));
    // The PNG is opaque whatever the window's alpha.
    for (size_t i = 3; i < g_reference.rgba.size(); i += 4) g_reference.rgba[i] = 255;
    g_screen_save(result, self, other, argc, args);
}

// A save dialog that answers with a set name, noting what it was asked.
std::string g_dialog_answer;
// One entry for each time the dialog was opened: the filter and the suggested name.
std::vector<std::pair<std::string, std::string>> g_dialog_asked;
void Dialog(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    g_dialog_asked.emplace_back(RValue_StringText(&args[0]), RValue_StringText(&args[1]));
    RValue_InitString(&result, g_dialog_answer.c_str());
}

struct GifFile {
    // Stays false when the file cannot be opened or decoded, and the other fields then keep their
    // empty values.
    bool ok = false;
    int width = 0, height = 0, frames = 0;
    std::vector<int> delays;
    std::vector<uint32_t> firstPixels;  // each frame's top-left colour, 0xRRGGBB
};
GifFile ReadGif(const std::string& path) {
    GifFile out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return out;
    if (DGifSlurp(gif) == GIF_OK) {
        out.ok = true;
        out.width = gif->SWidth;
        out.height = gif->SHeight;
        out.frames = gif->ImageCount;
        for (int i = 0; i < gif->ImageCount; ++i) {
            GraphicsControlBlock block;
            // Delays are in hundredths of a second. A frame without a graphics control block gets
            // -1, which no expected delay equals.
            out.delays.push_back(DGifSavedExtensionToGCB(gif, i, &block) == GIF_OK ? block.DelayTime : -1);
            const SavedImage& image = gif->SavedImages[i];
            // A frame's own colour table takes precedence over the file's shared one. The pixel is
            // only an index, so reading it in the wrong table would give a wrong colour.
            const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
            const GifColorType c = map->Colors[image.RasterBits[0]];
            out.firstPixels.push_back(uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue);
        }
    }
    DGifCloseFile(gif, &error);
    return out;
}

// The name's stem for a moment, as the save area spells it (lower case).
std::string Stamp(time_t t) {
    // The conversion follows the TZ that SetUp installed, so the expected names are in the same
    // zone as those of the game.
    struct tm local;
    localtime_r(&t, &local);
    // The name needs 11 characters for the prefix, 8 for the date, a hyphen and 6 for the time.
    // That makes 26, or 27 with the closing zero.
    char text[32];
    std::strftime(text, sizeof text, "vespertune-%Y%m%d-%H%M%S", &local);
    return text;
}

class Screenshots : public game_test::GameRun {
protected:
    void SetUp() override {
        GameRun::SetUp();
        // Not the UTC of the machine: the stamp must be the player's local time.
        const char* tz = std::getenv("TZ");
        old_tz_ = tz ? tz : "";
        // Remembered apart from the text, because an unset TZ and an empty one are different and
        // TearDown must restore the right one.
        had_tz_ = tz != nullptr;
        // In this notation a negative offset lies east of UTC, so local time is five and a half
        // hours ahead: 12:00 UTC is 17:30 here. A name built from UTC could not match. tzset makes
        // the C library take up the change.
        setenv("TZ", "VTT-5:30", 1);
        tzset();
    }
    void TearDown() override {
        // A test that stopped early may have left a key down, and the next test would start with
        // it held.
        IO_ClearKeys();
        GameRun::TearDown();
        if (had_tz_)
            setenv("TZ", old_tz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    bool StartWithScreenshot(const game_test::GameLayout& layout = {}) {
        if (!Start(layout)) return false;
        // Recordings here run for up to about 1200 frames, so the frames are not paced.
        Run_FramePacing = false;
        const Value made = CallBuiltin(nullptr, nullptr, "instance_create_depth", Num(0), Num(0), Num(0),
                                       Num(kScreenshotObject));
        shot_ = Instance_FindForObjectOrId(static_cast<int32_t>(made.Real()));
        return shot_ != nullptr;
    }

    // The key is down for a single frame and released after it, so one call is one press.
    // Run_Frame has completed by the return, and its results can be checked at once.
    static void Tap(int key) {
        IO_KeyDownEvent(key);
        Run_Frame();
        IO_KeyUpEvent(key);
    }
    static void Frames(int count) {
        for (int i = 0; i < count; ++i) Run_Frame();
    }
    // At or above 0 while a recording is open and -4 when there is none.
    double Gif() const { return game::Read(shot_, game::g_var_gif).Real(); }

    std::string Area() const { return SaveArea("Game Code"); }
    std::set<std::string> Files() const {
        std::set<std::string> names;
        // The save folder may not exist yet. With the error code a missing folder gives an empty
        // set instead of an exception.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(Area(), error))
            names.insert(entry.path().filename().string());
        return names;
    }
    // The one file the step added, or "" (with a failure) when it added none or more.
    static std::string Added(const std::set<std::string>& before, const std::set<std::string>& after) {
        // Comparing two listings finds the new file without knowing its name, which depends on the
        // clock. A leftover temporary file would count as a second addition and fail here.
        std::vector<std::string> added;
        for (const std::string& name : after)
            if (!before.count(name)) added.push_back(name);
        EXPECT_EQ(added.size(), 1u);
        return added.size() == 1 ? added[0] : "";
    }

    CInstance* shot_ = nullptr;
    std::string old_tz_;
    bool had_tz_ = false;
};

TEST_F(Screenshots, PSavesTheScreenAreaUnderTheLocalTimeWithoutADialog) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartWithScreenshot());
    g_screen_save = Replace("screen_save", PaintThenSave);
    const std::set<std::string> before = Files();
    // The clock may move to the next second during the press, so it is read on both sides and the
    // stamp of any second in between is accepted.
    const time_t start = std::time(nullptr);
    Tap(kKeyP);
    const time_t end = std::time(nullptr);
    Replace("screen_save", g_screen_save);

    const std::string name = Added(before, Files());
    ASSERT_TRUE(std::regex_match(name, std::regex("vespertune-[0-9]{8}-[0-9]{6}\\.png"))) << name;
    std::set<std::string> stamps;
    for (time_t t = start; t <= end; ++t) stamps.insert(Stamp(t) + ".png");
    EXPECT_TRUE(stamps.count(name)) << name << " is not the local time of the press";

    const gfx_test::ReadImage png = gfx_test::ReadPngFile(Area() + name);
    ASSERT_TRUE(png.ok);
    // Checks that the replacement really ran. Otherwise the comparison would be made against an
    // empty reference.
    ASSERT_GT(g_reference.width, 0);
    EXPECT_EQ(png.width, g_reference.width);
    EXPECT_EQ(png.height, g_reference.height);
    // Compared as a plain truth value, so a failure prints this message and not the bytes of two
    // whole pictures.
    EXPECT_TRUE(png.rgba == g_reference.rgba) << "the PNG differs from the window's pixels";
    // A second reader has to find the same size in the file, printed as width, space, height and a
    // line end.
    EXPECT_EQ(gfx_test::IdentifySize(Area() + name),
              std::to_string(g_reference.width) + " " + std::to_string(g_reference.height) + "\n");
    // The temporary file is gone once the PNG is in place.
    EXPECT_EQ(Files().size(), before.size() + 1);
}

// Files of every second the press may fall in already hold the first names: the press takes the
// next free suffix and leaves the others as they were.
class TakenNames : public Screenshots, public ::testing::WithParamInterface<int> {};

TEST_P(TakenNames, TheNextFreeSuffixIsTakenAndNoFileIsOverwritten) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartWithScreenshot());
    // The number of names already in use for each second. With 0 the plain name is free, with 1
    // the press gets "-2", and with 2, where the plain name and "-2" exist, it gets "-3".
    const int taken = GetParam();
    const time_t now = std::time(nullptr);
    std::filesystem::create_directories(Area());
    std::vector<std::string> existing;
    // The press comes a little later than this moment, and its second is not known in advance. The
    // names of 21 seconds are therefore occupied, which leaves room for a slow machine.
    for (time_t t = now; t <= now + 20; ++t)
        for (int n = 1; n <= taken; ++n)
            existing.push_back(Stamp(t) + (n == 1 ? "" : "-" + std::to_string(n)) + ".png");
    for (const std::string& name : existing) std::ofstream(Area() + name) << "keep";
    // Listed after the prepared files are written, so that Added sees just the file from the
    // press.
    const std::set<std::string> before = Files();

    Tap(kKeyP);

    const std::string name = Added(before, Files());
    const std::string suffix = taken == 0 ? "" : "-" + std::to_string(taken + 1);
    EXPECT_TRUE(std::regex_match(name, std::regex("vespertune-[0-9]{8}-[0-9]{6}" + suffix + "\\.png")))
        << name;
    EXPECT_TRUE(gfx_test::ReadPngFile(Area() + name).ok);
    for (const std::string& kept : existing) {
        std::ifstream in(Area() + kept);
        std::string text;
        // Each prepared file must still hold its own text, which shows that the save did not write
        // over it.
        std::getline(in, text);
        EXPECT_EQ(text, "keep") << kept;
    }
}

INSTANTIATE_TEST_SUITE_P(Existing, TakenNames, ::testing::Values(0, 1, 2));

// Where a dialog answers, its name is used as it is, for either key.
struct DialogCase {
    // The key that is pressed, the filter the dialog must be asked with, and the name it answers.
    int key;
    const char* filter;
    const char* answer;
};
class DialogNames : public Screenshots, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialogNames, TheChosenNameIsUsedForTheFile) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartWithScreenshot());
    const DialogCase c = GetParam();
    g_dialog_answer = c.answer;
    g_dialog_asked.clear();
    const BuiltinHandler dialog = Replace("get_save_filename", Dialog);
    // A recording needs two presses of G. This one opens it, and the later tap saves it; for P the
    // later tap alone does the work.
    if (c.key == kKeyG) Tap(kKeyG);
    Frames(2);
    Tap(c.key);
    Replace("get_save_filename", dialog);

    // A recording takes two presses but asks for a name just once.
    ASSERT_EQ(g_dialog_asked.size(), 1u);
    EXPECT_EQ(g_dialog_asked[0].first, c.filter);
    EXPECT_EQ(g_dialog_asked[0].second, "");
    // The whole folder is compared, so a time-stamped file or a temporary one beside the chosen
    // name would fail.
    EXPECT_EQ(Files(), std::set<std::string>{c.answer});
    if (c.key == kKeyG) {
        // The opening frame and the two after it make 3. The second G saves before its own frame
        // is added.
        EXPECT_EQ(ReadGif(Area() + c.answer).frames, 3);
        EXPECT_EQ(Gif(), -4);
    } else {
        EXPECT_TRUE(gfx_test::ReadPngFile(Area() + c.answer).ok);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, DialogNames,
                         ::testing::Values(DialogCase{kKeyP, "*.png", "chosen.png"},
                                           DialogCase{kKeyG, "*.gif", "chosen.gif"}));

TEST_F(Screenshots, GRecordsEveryStepUntilTheNextGAndAScreenshotDoesNotStopIt) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartWithScreenshot());
    ASSERT_EQ(Gif(), -4);
    // Frame n opens the recording and adds its first frame; G in frame m saves before that frame's
    // Step: frames n .. m-1. Frame n's Step sees the white laid in before it, frame n+1's black.
    const Value surface = game::ReadBuiltin(shot_, game::g_var_application_surface);
    // Fills the application surface with one colour between frames, so a recorded frame can be
    // recognised by its first pixel.
    auto clear = [&](double colour) {
        CallBuiltin(nullptr, nullptr, "surface_set_target", surface.v);
        CallBuiltin(nullptr, nullptr, "draw_clear", Num(colour));
        CallBuiltin(nullptr, nullptr, "surface_reset_target");
    };
    clear(0xFFFFFF);
    Tap(kKeyG);
    clear(0);
    EXPECT_GE(Gif(), 0);
    Frames(2);
    const std::set<std::string> before = Files();
    Tap(kKeyP);
    const std::string png = Added(before, Files());
    EXPECT_TRUE(std::regex_match(png, std::regex("vespertune-[0-9]{8}-[0-9]{6}(-[0-9]+)?\\.png"))) << png;
    EXPECT_GE(Gif(), 0) << "the screenshot ended the recording";
    Frames(1);
    // Listed again once the PNG exists, so that the next comparison finds the GIF alone.
    const std::set<std::string> with_png = Files();
    Tap(kKeyG);
    EXPECT_EQ(Gif(), -4);

    const std::string name = Added(with_png, Files());
    ASSERT_TRUE(std::regex_match(name, std::regex("vespertune-[0-9]{8}-[0-9]{6}(-[0-9]+)?\\.gif"))) << name;
    const GifFile gif = ReadGif(Area() + name);
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.width, game_test::kRoomWidth);
    EXPECT_EQ(gif.height, game_test::kRoomHeight);
    // One frame from the first G, two more, the one in which P was pressed and one after it make
    // 5. The frame of the closing G is not recorded.
    EXPECT_EQ(gif.frames, 5);
    // Two hundredths of a second for each frame, which plays at 50 frames a second.
    EXPECT_EQ(gif.delays, std::vector<int>(5, 2));
    ASSERT_EQ(gif.firstPixels.size(), 5u);
    EXPECT_EQ(gif.firstPixels[0], 0xFFFFFFu);
    EXPECT_NE(gif.firstPixels[1], 0xFFFFFFu);
    // The tool prints a line for each frame of a GIF, so just the first is compared: "1280 720"
    // and its line end are 9 characters.
    EXPECT_EQ(gfx_test::IdentifySize(Area() + name).substr(0, 9), "1280 720\n");

    // The next G starts a new recording.
    Tap(kKeyG);
    EXPECT_GE(Gif(), 0);
}

TEST_F(Screenshots, AForgottenRecordingIsSavedAtTwelveHundredFrames) {
    TESSEL_REQUIRE_DISPLAY();
    game_test::GameLayout layout;
    // A small room keeps the data of 1200 frames low, so the frame limit is the one that ends this
    // recording and not the size limit.
    layout.roomWidth = 256;
    layout.roomHeight = 224;
    ASSERT_TRUE(StartWithScreenshot(layout));
    const std::set<std::string> before = Files();
    testing::internal::CaptureStdout();
    Tap(kKeyG);
    // The tap recorded frame 1, so 1198 more make 1199 and the recording must still be open. The
    // single frame after that is the 1200th and closes it.
    Frames(1198);
    const double open = Gif();
    Frames(1);
    const double closed = Gif();
    // Some further frames show that the closed recording is neither saved nor announced a second
    // time.
    Frames(5);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_GE(open, 0) << "ended before its 1200th frame";
    EXPECT_EQ(closed, -4);

    const std::string name = Added(before, Files());
    const GifFile gif = ReadGif(Area() + name);
    ASSERT_TRUE(gif.ok) << name;
    EXPECT_EQ(gif.frames, 1200);
    EXPECT_EQ(gif.width, 256);
    EXPECT_EQ(gif.height, 224);
    const std::regex line("The recording reached its limit of 1200 frames and was saved as [^\n]*/" + name +
                          "\n");
    // The distance between the iterators is the number of matches, so this asks for exactly one
    // such line.
    EXPECT_EQ(
        std::distance(std::sregex_iterator(console.begin(), console.end(), line), std::sregex_iterator()), 1)
        << console;

    // Reaching the limit leaves the key usable: the next press opens a new recording.
    Tap(kKeyG);
    EXPECT_GE(Gif(), 0);
}

TEST_F(Screenshots, ARecordingOfNoiseIsSavedOnceItsDataReaches32MiB) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartWithScreenshot());
    const Value surface = game::ReadBuiltin(shot_, game::g_var_application_surface);
    const int width = static_cast<int>(CallBuiltin(nullptr, nullptr, "surface_get_width", surface.v).Real());
    const int height =
        static_cast<int>(CallBuiltin(nullptr, nullptr, "surface_get_height", surface.v).Real());
    std::vector<uint8_t> noise(static_cast<size_t>(width) * height * 4);
    // Random bytes hardly compress, so the limit is reached within few frames. The fixed seed
    // gives the same noise in each run.
    std::mt19937 random(7);
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
    const int32_t buffer = Buffer_Create(static_cast<int32_t>(noise.size()), 0, 1);
    Buffer_WriteBytes(buffer, noise.data(), static_cast<int32_t>(noise.size()));
    // Each Step records what the surface holds then: the noise laid in after the frame drew.
    auto lay_noise = [&] {
        CallBuiltin(nullptr, nullptr, "buffer_set_surface", Num(buffer), surface.v, Num(0));
    };

    const std::set<std::string> before = Files();
    testing::internal::CaptureStdout();
    lay_noise();
    Tap(kKeyG);
    // The tap has already recorded the first frame. Each pass adds one more, so when the loop ends
    // this is the number of the frame that closed the recording. The cap of 200 ends the loop if
    // the limit does not take effect.
    int frames = 1;
    for (; Gif() != -4 && frames < 200; ++frames) {
        lay_noise();
        Run_Frame();
    }
    const std::string console = testing::internal::GetCapturedStdout();
    // Freed before the assertion, which would leave the test at once and keep the buffer
    // allocated.
    Buffer_Free(buffer);
    ASSERT_EQ(Gif(), -4) << "still recording after " << frames << " frames";

    const std::string name = Added(before, Files());
    const GifFile gif = ReadGif(Area() + name);
    ASSERT_TRUE(gif.ok) << name;
    EXPECT_EQ(gif.frames, frames);
    const uintmax_t size = std::filesystem::file_size(Area() + name);
    // 32 shifted left by 20 bits is 33554432 bytes.
    const uintmax_t limit = uintmax_t{32} << 20;
    EXPECT_GE(size, limit);
    // It stops at the frame that crossed the limit, not later.
    EXPECT_LT(size - size / static_cast<uintmax_t>(frames), limit);
    const std::regex line("The recording reached its limit of 32 MiB and was saved as [^\n]*/" + name + "\n");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(console.begin(), console.end(), line), std::sregex_iterator()), 1)
        << console;
}

}  // namespace

namespace {

// A save area that cannot be written (a plain file where its folder belongs): nothing is left
// behind and the player is told once.
struct FailedCase {
    // The key whose save fails, and the start of the console line that reports it.
    int key;
    const char* line;
};
class FailedSaves : public Screenshots, public ::testing::WithParamInterface<FailedCase> {};

TEST_P(FailedSaves, AWriteThatFailsLeavesNothingAndSaysSoOnce) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartWithScreenshot());
    const FailedCase c = GetParam();
    // For G the recording has to be open already, so that the tap below is the one that tries to
    // save it.
    if (c.key == kKeyG) Tap(kKeyG);
    std::string area = Area();
    // The path ends in a separator. Without it the same path can name a plain file.
    area.pop_back();
    std::filesystem::remove_all(area);
    // With a file in the folder's place, no file can be created under that path, whatever rights
    // the user running the test has.
    std::ofstream(area) << "not a folder";

    testing::internal::CaptureStdout();
    Tap(c.key);
    const std::string console = testing::internal::GetCapturedStdout();
    const std::regex line(std::string(c.line) + " [^\n]*vespertune-[0-9]{8}-[0-9]{6}\\.(png|gif)\n");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(console.begin(), console.end(), line), std::sregex_iterator()), 1)
        << console;
    // A recording that ends by itself mentions its limit. This one was ended by the key, so that
    // wording must not appear.
    EXPECT_EQ(console.find("limit"), std::string::npos) << console;
    // No other line names the file.
    const std::regex naming("vespertune-");
    // Counts each mention of a file name, whatever the rest of the line says. One match means that
    // the failure line is the only one and no success is reported beside it.
    EXPECT_EQ(
        std::distance(std::sregex_iterator(console.begin(), console.end(), naming), std::sregex_iterator()),
        1)
        << console;
    // The failed save must not have replaced the plain file with a folder or removed it.
    EXPECT_TRUE(std::filesystem::is_regular_file(area));
    // The recording is closed even though saving it failed, so the state is -4 for both keys.
    EXPECT_EQ(Gif(), -4);
}

INSTANTIATE_TEST_SUITE_P(Keys, FailedSaves,
                         ::testing::Values(FailedCase{kKeyP, "Failed to write file"},
                                           FailedCase{kKeyG, "The recording could not be saved as"}));

}  // namespace
