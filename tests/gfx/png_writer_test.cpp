// PNG files written into the save area and read back with independent readers: the pixels and the
// header, new folders, and that a failed write leaves neither a cut file nor a lost old one.
#include "gfx/png_writer.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "core/hooks.h"
#include "core/save_area.h"
#include "gfx/image_read_back.h"
#include "support/test_support.h"

namespace {

using gfx_test::ReadPngFile;

// The console hook set in SetUp is a lambda that captures nothing, so the text it collects lives
// in this static and outlasts each fixture object. SetUp empties it, so no test sees the text of
// an earlier one.
std::string& ConsoleText() {
    static std::string text;
    return text;
}

class PngWriterTest : public tessel_test::SaveAreaTest {
protected:
    void SetUp() override {
        SaveAreaTest::SetUp();
        Game_SetDisplayName("PngWriter");
        ConsoleText().clear();
        g_DebuggerConsoleOutput = [](const char* text) { ConsoleText() += text; };
        // The log flag belongs to the process, not to the fixture, so its old value is kept for
        // TearDown to put back.
        consoleWasOn_ = Console_LogFile(1).enabled;
        Console_LogFile(1).enabled = true;
    }
    void TearDown() override {
        // The hook and the flag are undone before the base class tears down the save area.
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        Console_LogFile(1).enabled = consoleWasOn_;
        Game_SetDisplayName("");
        SaveAreaTest::TearDown();
    }
    // The name is appended without a separator, so this relies on SaveArea ending in one. The
    // folder must match the display name given in SetUp.
    std::string Saved(const std::string& name) const { return SaveArea("PngWriter") + name; }

    // Every pixel and every channel different, alpha never 0 (so no reader may drop the colour).
    static std::vector<uint8_t> Pattern(int width, int height) {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                // In an image 3 wide, pixel (2, 1) starts at byte 20 and holds 27, 31, 17, 252.
                // The modulo keeps alpha between 56 and 255.
                p[0] = static_cast<uint8_t>(x * 13 + 1);
                p[1] = static_cast<uint8_t>(y * 29 + 2);
                p[2] = static_cast<uint8_t>(x * 7 + y * 3);
                p[3] = static_cast<uint8_t>(255 - (x + y) % 200);
            }
        return rgba;
    }

    // A folder that cannot be opened gives an empty list, the same as a folder with nothing in it.
    // Subfolders are listed by name but not entered.
    std::vector<std::string> FilesIn(const std::string& dir) const {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }

    bool consoleWasOn_ = false;
};

TEST_F(PngWriterTest, WritesRgbaThatIndependentReadersSeePixelForPixel) {
    struct Case {
        int width, height;
        const char* name;
    };
    // The second name needs a folder and the third needs another one inside it, so the writer has
    // to create both levels.
    const Case cases[] = {{1, 1, "one.png"}, {3, 2, "shots/wide.png"}, {5, 17, "shots/deeper/tall.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> pixels = Pattern(c.width, c.height);
        ASSERT_TRUE(write_png_file(c.name, pixels.data(), c.width, c.height));
        const std::string path = Saved(c.name);

        // In the PNG standard colour type 6 is RGB with alpha, and interlace 0 means that the rows
        // are stored in plain order.
        const gfx_test::PngHeader header = gfx_test::ReadPngHeader(path);
        EXPECT_EQ(header.bitDepth, 8);
        EXPECT_EQ(header.colourType, 6);
        EXPECT_EQ(header.interlace, 0);

        const gfx_test::ReadImage image = ReadPngFile(path);
        ASSERT_TRUE(image.ok);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.rgba, pixels) << "libpng's reader";

        // For the 3 by 2 case the expected text is "3 2" and a line end.
        EXPECT_EQ(gfx_test::IdentifySize(path),
                  std::to_string(c.width) + " " + std::to_string(c.height) + "\n");
        EXPECT_EQ(gfx_test::ConvertToRgba(path), pixels) << "ImageMagick";
    }
    EXPECT_EQ(ConsoleText().find("[write_png_file]"), std::string::npos);
}

TEST_F(PngWriterTest, ALibraryErrorKeepsTheOldFileAndLeavesNoCutFile) {
    const std::vector<uint8_t> old = Pattern(2, 2);
    ASSERT_TRUE(write_png_file("keep.png", old.data(), 2, 2));
    // The file's bytes are kept, not its pixels, so even a rewrite with the same image but other
    // bytes would show below.
    const std::vector<uint8_t> before = tessel_test::ReadFileBytes(Saved("keep.png"));

    // A width of 0 is refused by the library while the header is written.
    ConsoleText().clear();
    EXPECT_FALSE(write_png_file("keep.png", old.data(), 0, 2));
    EXPECT_EQ(ConsoleText(), "[write_png_file] Error during writing header\n");
    EXPECT_EQ(tessel_test::ReadFileBytes(Saved("keep.png")), before);

    // This name has no earlier file, so here the failure must leave nothing at all, where the case
    // above had to leave the old bytes.
    EXPECT_FALSE(write_png_file("new.png", old.data(), 2, -1));
    struct stat st;
    EXPECT_NE(stat(Saved("new.png").c_str(), &st), 0) << "nothing of a failed image reaches the disk";
    // Listing the whole folder finds a leftover under whatever name it was written.
    EXPECT_EQ(FilesIn(SaveArea("PngWriter")), std::vector<std::string>{"keep.png"}) << "no temporary left";
}

TEST_F(PngWriterTest, FalseWhenTheFileCannotBeWrittenOrTheNameIsRefused) {
    const std::vector<uint8_t> pixels = Pattern(1, 1);
    // A folder in the way: the image encodes, but the file cannot take its place.
    ASSERT_TRUE(write_png_file("blocked/x.png", pixels.data(), 1, 1));
    // The write above made "blocked" a folder, so the same name cannot become a file now.
    EXPECT_FALSE(write_png_file("blocked", pixels.data(), 1, 1));

    ConsoleText().clear();
    // The console was emptied just before, so a message from the blocked write cannot be taken for
    // one from these two calls.
    EXPECT_FALSE(write_png_file("../outside.png", pixels.data(), 1, 1));
    EXPECT_FALSE(write_png_file(nullptr, pixels.data(), 1, 1));
    EXPECT_EQ(ConsoleText(), "") << "a refused name gives no message";
}

}  // namespace
