// The recording writer of the game runs: the raw records the runner's playback reads, and the
// script lines it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "recording_script.h"

namespace {

using e2e::RecordingFromScript;

// The offsets are written out again here, so a field moved in the writer alone fails these tests.
constexpr size_t kLastKey = 4104, kCurrentKey = 4108, kDown = 4112, kReleased = 4368, kPressed = 4624;

// Does no range check: the step must be below the number of records in the file.
int32_t Word(const std::vector<uint8_t>& file, int step, size_t at) {
    int32_t value = 0;
    std::memcpy(&value, &file[step * e2e::kRecordSize + at], 4);
    return value;
}
uint8_t Byte(const std::vector<uint8_t>& file, int step, size_t at) {
    return file[step * e2e::kRecordSize + at];
}

TEST(RecordingScript, AKeyIsPressedInItsDownStepHeldUntilItsUpStepAndReleasedThere) {
    const auto file =
        RecordingFromScript("# a tap of Up, then P held\n2 Up down\n3 Up up\n\n5 P down\n9 P up\n");
    // The last event is in frame 9, so there are 10 records. The check is fatal because the reads
    // below would run past a shorter file.
    ASSERT_EQ(file.size(), 10 * e2e::kRecordSize);
    struct Row {
        int step;
        size_t key;
        uint8_t down, pressed, released;
    };
    // Step 7 shows P held without being pressed again, and the last row shows that the earlier tap
    // of Up leaves no trace in step 9.
    const Row rows[] = {{1, 38, 0, 0, 0}, {2, 38, 1, 1, 0}, {3, 38, 0, 0, 1}, {4, 38, 0, 0, 0},
                        {5, 80, 1, 1, 0}, {7, 80, 1, 0, 0}, {9, 80, 0, 0, 1}, {9, 38, 0, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE("step " + std::to_string(row.step) + " key " + std::to_string(row.key));
        EXPECT_EQ(Byte(file, row.step, kDown + row.key), row.down);
        EXPECT_EQ(Byte(file, row.step, kPressed + row.key), row.pressed);
        EXPECT_EQ(Byte(file, row.step, kReleased + row.key), row.released);
    }
    EXPECT_EQ(Word(file, 2, kCurrentKey), 38);
    // Up is released in step 3, which clears the current key at once, while the last key is still
    // 38 a step later.
    EXPECT_EQ(Word(file, 3, kCurrentKey), 0);
    EXPECT_EQ(Word(file, 4, kLastKey), 38);
    EXPECT_EQ(Word(file, 6, kCurrentKey), 80);
    EXPECT_EQ(Word(file, 9, kLastKey), 80);
    // Nothing else of the record is touched: the text, the mice and the reserved words stay zero.
    for (size_t at = 0; at < kLastKey; ++at) ASSERT_EQ(Byte(file, 5, at), 0) << at;
    // The pressed table ends at 4624 + 256 = 4880, where this loop begins. Step 5 is a step in
    // which a key goes down, so its record is not blank as a whole.
    for (size_t at = 4880; at < e2e::kRecordSize; ++at) ASSERT_EQ(Byte(file, 5, at), 0) << at;
}

// Names are matched by exact case and in full: "up", "p" and "Esc" all give -1.
TEST(RecordingScript, KeyNamesAreTheGames) {
    const std::pair<const char*, int> names[] = {{"Left", 37},   {"Up", 38}, {"Right", 39}, {"Down", 40},
                                                 {"Escape", 27}, {"P", 80},  {"G", 71},     {"Space", 32},
                                                 {"7", 55},      {"up", -1}, {"Esc", -1},   {"p", -1}};
    for (const auto& [name, code] : names) EXPECT_EQ(e2e::KeyCode(name), code) << name;
}

// The second case has a blank line in the middle, which counts, so its bad line is number 3. "-1"
// does convert to a number and is refused by the range check, while "x" fails in the conversion
// itself.
TEST(RecordingScript, BadLinesAreRefusedByTheirNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"1 Up down\n2 Jump down\n", "line 2: unknown key \"Jump\""},
        {"5 Up down\n\n4 Up up\n", "line 3: frame 4 comes after frame 5"},
        {"x Up down\n", "line 1: \"x\" is not a frame number"},
        {"-1 Up down\n", "line 1: \"-1\" is not a frame number"},
        {"1 Up\n", "line 1: expected \"frame key down\" or \"frame key up\""},
        {"1 Up down now\n", "line 1: expected \"frame key down\" or \"frame key up\""},
        {"1 Up held\n", "line 1: \"held\" is neither down nor up"},
    };
    for (const auto& [script, message] : cases) {
        try {
            RecordingFromScript(script);
            // Reached when the script did not throw. An exception of another type is not caught
            // below, and the test framework reports it as a failure.
            ADD_FAILURE() << "accepted: " << script;
        } catch (const e2e::ScriptError& error) {
            // The whole message is compared, line number included, so a change of wording in the
            // parser needs the same change in the table.
            EXPECT_STREQ(error.what(), message) << script;
        }
    }
}

TEST(RecordingScript, AnEmptyScriptIsAnEmptyFile) {
    // No events means no steps, so not even one blank record is written.
    EXPECT_TRUE(RecordingFromScript("# nothing\n\n").empty());
}

}  // namespace
