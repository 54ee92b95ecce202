// The raw frame file of -record and -playback: records at their offsets, playback in place of the
// live input, the end of the file, and a write that fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/hooks.h"
#include "core/runner_options.h"
#include "input/io_state.h"
#include "support/test_support.h"

namespace {

std::string& Log() {
    static std::string text;
    return text;
}

class RawFrames : public ::testing::Test {
protected:
    void SetUp() override {
        Input_InstallHooks();
        Log().clear();
        g_DebuggerConsoleOutput = [](const char* text) { Log() += text; };
    }
    void TearDown() override {
        IO_End();
        RunnerOptions.record = RunnerOptions.playback = false;
        RunnerOptions.recordFile.clear();
        RunnerOptions.playbackFile.clear();
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
    }

    static void Start(const std::string& record, const std::string& playback) {
        IO_End();
        RunnerOptions.record = !record.empty();
        RunnerOptions.recordFile = record;
        RunnerOptions.playback = !playback.empty();
        RunnerOptions.playbackFile = playback;
        IO_Init();
        Log().clear();  // the gamepads' lines of IO_End
    }

    // Ten steps: "hi" typed over steps 1 and 2 (the first step starts from the state before it), key 65 held
    // over steps 2..5, the mouse moving and button 1 pressed in step 7.
    static void TenSteps() {
        for (int step = 0; step < 10; ++step) {
            if (step == 1) IO_CharInput('h');
            if (step == 2) IO_CharInput('i');
            if (step == 2) IO_KeyDownEvent(65);
            if (step == 6) IO_KeyUpEvent(65);
            if (step == 7) io_detail::MouseButtonDown(1);
            IO_WindowMouseX = 100 + step;
            IO_WindowMouseY = 200 + 2 * step;
            IO_Update();
        }
    }

    tessel_test::TempDir dir;
};

template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t record, size_t offset) {
    T v{};
    std::memcpy(&v, bytes.data() + record * kRawFrameRecordSize + offset, sizeof v);
    return v;
}

TEST_F(RawFrames, RecordsLieAtTheirOffsets) {
    const std::string file = dir.File("out.raw");
    Start(file, "");
    TenSteps();
    const std::vector<uint8_t> bytes = tessel_test::ReadFileBytes(file);  // unbuffered: all there
    ASSERT_EQ(bytes.size(), 51460u);
    EXPECT_EQ(At<int32_t>(bytes, 1, 0), 'h');  // last character
    EXPECT_EQ(At<int32_t>(bytes, 2, 0), 'i');
    EXPECT_EQ(At<int32_t>(bytes, 2, 4), 'h');  // keyboard_string
    EXPECT_EQ(At<int32_t>(bytes, 2, 8), 'i');
    EXPECT_EQ(At<int32_t>(bytes, 2, 12), 0);
    EXPECT_EQ(At<int32_t>(bytes, 3, 4104), 65);      // last key
    EXPECT_EQ(At<int32_t>(bytes, 3, 4108), 65);      // current key
    EXPECT_EQ(At<uint8_t>(bytes, 2, 4624 + 65), 1);  // pressed in step 2 only
    EXPECT_EQ(At<uint8_t>(bytes, 3, 4624 + 65), 0);
    EXPECT_EQ(At<uint8_t>(bytes, 5, 4112 + 65), 1);  // down
    EXPECT_EQ(At<uint8_t>(bytes, 6, 4112 + 65), 0);
    EXPECT_EQ(At<uint8_t>(bytes, 6, 4368 + 65), 1);  // released
    EXPECT_EQ(At<int32_t>(bytes, 7, 4880), 1);       // device 0's last button
    EXPECT_EQ(At<int32_t>(bytes, 7, 4920), 1);       // and button
    EXPECT_EQ(At<uint8_t>(bytes, 7, 4960), 1);       // button 1 down
    EXPECT_EQ(At<uint8_t>(bytes, 7, 5060), 1);       // and pressed
    EXPECT_EQ(At<uint8_t>(bytes, 8, 5060), 0);
    EXPECT_EQ(At<uint64_t>(bytes, 8, 5130), 0u);  // reserved
    EXPECT_EQ(At<int32_t>(bytes, 9, 5138), 109);  // single-mouse x
    EXPECT_EQ(At<int32_t>(bytes, 9, 5142), 218);  // and y
}

TEST_F(RawFrames, PlaybackReplacesLiveInputAndHoldsLevelsAtTheEnd) {
    const std::string file = dir.File("in.raw");
    Start(file, "");
    TenSteps();
    std::vector<uint8_t> bytes = tessel_test::ReadFileBytes(file);
    bytes.resize(bytes.size() - 100);  // a cut last record counts as the end
    tessel_test::WriteFileBytes(file, bytes);

    Start("", file);
    EXPECT_FALSE(IO_RawRecording());
    for (int step = 0; step < 9; ++step) {
        IO_KeyDownEvent(90);  // live input is ignored
        IO_WindowMouseX = 5;
        IO_Update();
        EXPECT_FALSE(IO_KeyDown(90));
        EXPECT_EQ(IO_KeyPressed(65), step == 2) << step;
        EXPECT_EQ(IO_KeyDown(65), step >= 2 && step < 6) << step;
        EXPECT_EQ(IO_ButtonPressed(1, 0), step == 7) << step;
        // Device 0 follows the recorded single-mouse position.
        EXPECT_EQ(IO_GetRawMouseX(0), 100 + step) << step;
        EXPECT_EQ(IO_GetRawMouseY(0), 200 + 2 * step) << step;
    }
    EXPECT_STREQ(IO_GetKeyboardString(), "hi");
    // Past the end: the last record's levels stay, its edges clear.
    EXPECT_FALSE(IO_ReadFrameRecord());
    IO_Update();
    EXPECT_TRUE(IO_ButtonDown(1, 0));
    EXPECT_FALSE(IO_ButtonPressed(1, 0));
    EXPECT_EQ(IO_GetRawMouseX(0), 108);
    EXPECT_STREQ(IO_GetKeyboardString(), "hi");
}

TEST_F(RawFrames, PlaybackWinsOverRecordAndAFailedWriteStopsRecording) {
    const std::string in = dir.File("in.raw"), out = dir.File("out.raw");
    Start(in, "");
    TenSteps();
    Start(out, in);
    IO_Update();
    EXPECT_TRUE(IO_RawPlayingBack());
    EXPECT_FALSE(IO_RawRecording());
    EXPECT_NE(access(out.c_str(), F_OK), 0) << "no record file is made";

    Start("/dev/full", "");
    IO_Update();
    IO_KeyDownEvent(65);
    IO_Update();
    EXPECT_EQ(Log(), "Unable to write the input recording /dev/full; recording stopped\n");
    EXPECT_FALSE(IO_RawRecording());
    IO_Update();  // the game goes on, with nothing more logged
    EXPECT_TRUE(IO_KeyDown(65));
    EXPECT_EQ(std::count(Log().begin(), Log().end(), '\n'), 1);
}

}  // namespace
