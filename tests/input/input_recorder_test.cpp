// The input recorder over the real buffer table, zlib and a temporary save area: what a recording
// holds, saving and loading it, playing it back step by step, and crafted files.
#include "input/input_recorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "core/console.h"
#include "core/hooks.h"
#include "core/load_save_file.h"
#include "core/memory_manager.h"
#include "core/random.h"
#include "core/save_area.h"
#include "data/buffer_table.h"
#include "data/data_install.h"
#include "data/ds_map.h"
#include "input/hooks.h"
#include "input/io_state.h"
#include "support/test_support.h"

namespace {

// Drives InputRecorder against real buffers, compression and files, then checks the console lines,
// bytes and events it leaves behind. Log and Posted are static because the hooks that fill them
// are lambdas without captures; the fixture empties both before a test starts. Recordings arise in
// two ways: Record, RecordFrame and Save make one that Plain reads back, or Crafted builds the
// bytes and WriteRecording stores them for Load. Some tests step a recorder by hand, while others
// let IO_Update step g_InputRecorder.
std::string& Log() {
    static std::string text;
    return text;
}

// An event as handed to Input_PostMapEvent. The map field is a ds_map id, and whoever consumes the
// entry also destroys the map, as ExpectStoppedEvent does.
struct PostedEvent {
    int map, kind;
};
std::vector<PostedEvent>& Posted() {
    static std::vector<PostedEvent> events;
    return events;
}

// One 32-bit word of a recording, as the typed write stores it.
void PutS32(IBuffer& b, int32_t v) {
    b.Write(kBufferS32, RValue_Real(v));
}

// Writes an InputPlayback file in the save area from its decompressed form.
void WriteRecording(const char* name, const std::vector<uint8_t>& plain) {
    // The buffer starts at the exact size of the data, so the memcpy fits. Copying into data
    // directly bypasses Write, so used_size has to be set by hand before Compress runs.
    IBuffer b(static_cast<int32_t>(plain.size()), kBufferKindGrow, 1);
    std::memcpy(b.data, plain.data(), plain.size());
    b.used_size = static_cast<int32_t>(plain.size());
    int32_t length = 0;
    uint8_t* packed = b.Compress(0, -1, &length);
    ASSERT_NE(packed, nullptr);
    ASSERT_TRUE(LoadSave_WriteFile(name, packed, static_cast<size_t>(length)));
    // The packed block belongs to the caller of Compress and goes back through MemoryManager, not
    // delete or free.
    MemoryManager::Free(packed);
}

// The decompressed bytes of a crafted recording: the header with these fields, then `frames`
// frames of the flags whose every word is `word`.
std::vector<uint8_t> Crafted(int32_t version, int32_t flags, const char* name, int frames, int32_t word = 1,
                             int32_t index = 3) {
    // The words follow the header order that HeaderFramesAndSave reads back: version at byte 0,
    // seed at 4, index at 8, sixteen state words from 12, a zero at 76, frame count at 80, flags
    // at 84, name from 88. The 64 bytes are just a start, as the header alone is longer and the
    // buffer has to grow.
    IBuffer b(64, kBufferKindGrow, 1);
    PutS32(b, version);
    PutS32(b, 1234);  // seed
    PutS32(b, index);
    for (int i = 0; i < 16; ++i) PutS32(b, 1000 + i);
    PutS32(b, 0);
    PutS32(b, frames);
    PutS32(b, flags);
    b.WriteString(name);
    // FrameBytes is in bytes and PutS32 writes four at a time. Flags 4 give 773 words a frame, so
    // two frames add 1546 words; flags 0 give none, whatever the frame count says.
    for (int i = 0; i < frames * InputRecorder::FrameBytes(flags) / 4; ++i) PutS32(b, word);
    return std::vector<uint8_t>(b.data, b.data + b.used_size);
}

// The decompressed bytes of a save-area file.
std::vector<uint8_t> Plain(const char* name) {
    size_t size = 0;
    char* file = LoadSave_ReadSaveFile(name, &size);
    // A file that cannot be read gives an empty vector, so a size check in the test fails instead
    // of a read through null.
    if (!file) return {};
    IBuffer packed;
    packed.InitFromMemory(file, static_cast<int32_t>(size), kBufferKindFixed, 1, false);
    packed.used_size = packed.size;
    int32_t length = 0;
    uint8_t* inflated = packed.Decompress(&length);
    MemoryManager::Free(file);
    std::vector<uint8_t> out(inflated, inflated + length);
    MemoryManager::Free(inflated);
    return out;
}

// Copies with memcpy because a word may start at an unaligned offset, such as 90 after a header
// with no name. There is no range check: offset + 4 must not pass the end of bytes, so
// HeaderFramesAndSave asserts the size before it reads.
int32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// Runs a test with its own save area, the input module started and one step already taken, so that
// events sent by a test are not part of the first step.
class Recorder : public tessel_test::SaveAreaTest {
protected:
    void SetUp() override {
        SaveAreaTest::SetUp();
        Game_SetDisplayName("Recorder Test");
        Platform_GetSavePrePend();  // its first call logs the folder
        Data_InstallHooks();
        Input_InstallHooks();
        // Assigned after Input_InstallHooks so that this function is the one left in place. It
        // stores the event for the test instead of running any object's event.
        Input_PostMapEvent = [](int map, int kind) { Posted().push_back({map, kind}); };
        Posted().clear();
        Log().clear();
        g_DebuggerConsoleOutput = [](const char* text) { Log() += text; };
        IO_Init();
        IO_Update();
    }
    // Both recorders are reset while the input module is still up. g_InputRecorder is global, so a
    // buffer left in it would make Record refuse in the next test. The console hook goes back
    // after IO_End, which may still log.
    void TearDown() override {
        recorder.Reset();
        g_InputRecorder.Reset();
        IO_End();
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        Game_SetDisplayName("");
        SaveAreaTest::TearDown();
    }

    // The log since the last call.
    static std::string TakeLog() {
        std::string out = Log();
        Log().clear();
        return out;
    }

    // The one stopped event posted since the last call, checked for its kind and map.
    static void ExpectStoppedEvent() {
        // The ASSERT lines return from this helper alone, not from the calling test, and then
        // leave the event in Posted until the next SetUp.
        ASSERT_EQ(Posted().size(), 1u);
        EXPECT_EQ(Posted()[0].kind, 75);
        CDS_Map* map = DsMap_Get(Posted()[0].map);
        ASSERT_NE(map, nullptr);
        RValue key;
        RValue_InitString(&key, "type");
        const DsMapEntry* entry = map->Find(key);
        RValue_Free(&key);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->value.Kind(), kValueString);
        EXPECT_STREQ(entry->value.str->m_text, "ReplayPlaybackStopped");
        // The map was made for the event and nothing else in the test releases it. Clearing Posted
        // lets the next call again expect exactly one entry.
        DsMap_Destroy(Posted()[0].map);
        Posted().clear();
    }

    // Not the recorder that IO_Update drives: tests using this one call RecordFrame and PlayFrame
    // themselves, and those that rely on IO_Update use g_InputRecorder.
    InputRecorder recorder;
};

// A refused Record must log one line and change nothing. The arrangements use flags 4 and the
// refused call uses 1, so finding 1 afterwards would mean that the call had gone through.
TEST_F(Recorder, RecordIsRefusedWhilePlayingRecordingOrHoldingABuffer) {
    struct Case {
        const char* what;
        void (*arrange)(InputRecorder&);
        const char* line;
    };
    // The second row has both a recording under way and a buffer set, yet expects the recording
    // line, so that check has to come before the buffer check. The third row clears the recording
    // flag to reach the buffer check.
    const Case cases[] = {
        {"playing", [](InputRecorder& r) { r.playing = true; }, "Input already playing back, can't record\n"},
        {"recording", [](InputRecorder& r) { r.Record(4); }, "Input already recording, can't record\n"},
        {"unsaved buffer",
         [](InputRecorder& r) {
             r.Record(4);
             r.recording = false;
         },
         "Record buffer already set, can't record\n"},
    };
    for (const Case& c : cases) {
        InputRecorder r;
        c.arrange(r);
        const int32_t buffer = r.recordBuffer;
        // Drops whatever the arrangement logged, so the comparison below sees the refused call
        // alone.
        TakeLog();
        r.Record(1);
        EXPECT_EQ(TakeLog(), c.line) << c.what;
        EXPECT_EQ(r.recordBuffer, buffer) << c.what;
        EXPECT_NE(r.flags, 1) << c.what;
        r.Reset();
    }
}

TEST_F(Recorder, HeaderFramesAndSave) {
    Random_Seed(77);
    // One draw moves the generator on from its freshly seeded state, so the header must hold the
    // state at the time of Record and not merely the seed.
    Random_Next();
    const Well512 random = Random_GetState();
    recorder.Record(7);
    ASSERT_TRUE(recorder.recording);
    IO_KeyDownEvent(65);
    IO_WindowMouseX = 12;
    IO_WindowMouseY = 34;
    io_detail::MouseButtonDown(2);
    // The events are still pending until this update, and RecordFrame stores the per-step state,
    // so the update has to come first. The second update sends no new event, which leaves the key
    // down but ends its pressed edge.
    IO_Update();
    recorder.RecordFrame();
    IO_Update();
    recorder.RecordFrame();
    recorder.Save("rec.dat");
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(recorder.recordBuffer, -1);
    EXPECT_FALSE(recorder.recording);

    const std::vector<uint8_t> plain = Plain("rec.dat");
    // In words: ten devices of 21 and a keyboard block of 773 make 983, or 3932 bytes. With the
    // 90-byte header, two frames give 7954 bytes.
    const size_t frame = 4 * (10 * 21 + 773);
    ASSERT_EQ(plain.size(), 90 + 2 * frame);
    EXPECT_EQ(WordAt(plain, 0), 20817);
    EXPECT_EQ(static_cast<uint32_t>(WordAt(plain, 4)), random.seed);
    EXPECT_EQ(static_cast<uint32_t>(WordAt(plain, 8)), random.index);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<uint32_t>(WordAt(plain, 12 + 4 * i)), random.state[i]) << i;
    EXPECT_EQ(WordAt(plain, 76), 0);
    EXPECT_EQ(WordAt(plain, 80), 2) << "the frame count is patched in";
    EXPECT_EQ(WordAt(plain, 84), 7);
    EXPECT_EQ(plain[88], 4) << "no name is written as the byte 4";
    EXPECT_EQ(plain[89], 0);
    // Frame 0: device 0 at (12, 34), last button 2, button 2, button 2 down and pressed.
    const size_t f0 = 90;
    // A device block starts with four words, then has three words for each button, the first being
    // down and the third pressed. Button 2 is the second triple, so its words lie at 16 + 12 = 28
    // and 36 bytes into the block.
    EXPECT_EQ(WordAt(plain, f0), 12);
    EXPECT_EQ(WordAt(plain, f0 + 4), 34);
    EXPECT_EQ(WordAt(plain, f0 + 8), 2);
    EXPECT_EQ(WordAt(plain, f0 + 12), 2);
    EXPECT_EQ(WordAt(plain, f0 + 16 + 12 * 1), 1);      // button 2 down
    EXPECT_EQ(WordAt(plain, f0 + 16 + 12 * 1 + 8), 1);  // button 2 pressed
    // The keyboard block after the 10 device blocks: last key 65, current key 65, 65 down, pressed.
    const size_t kb = f0 + 4 * 210;
    // Two words precede the key triples, so key 65 starts 8 + 12 * 65 = 788 bytes into the
    // keyboard block, with pressed 8 bytes further on.
    EXPECT_EQ(WordAt(plain, kb), 65);
    EXPECT_EQ(WordAt(plain, kb + 4), 65);
    EXPECT_EQ(WordAt(plain, kb + 8 + 12 * 65), 1);
    EXPECT_EQ(WordAt(plain, kb + 8 + 12 * 65 + 8), 1);
    // Frame 1: still down, no longer pressed.
    EXPECT_EQ(WordAt(plain, kb + frame + 8 + 12 * 65), 1);
    EXPECT_EQ(WordAt(plain, kb + frame + 8 + 12 * 65 + 8), 0);
}

// With no buffer set, the three calls log one line apiece and do nothing more; in particular, Save
// creates no file.
TEST_F(Recorder, MisuseLinesAndAFailedSaveKeepsTheRecording) {
    recorder.RecordFrame();
    recorder.Save("never.dat");
    recorder.PlayFrame();
    EXPECT_EQ(TakeLog(),
              "Unable to find RecordBuffer, can't record frame\n"
              "Unable to find RecordBuffer, can't save recording\n"
              "Unable to find PlayBuffer, can't playback frame\n");
    EXPECT_FALSE(LoadSave_SaveFileExists("never.dat"));

    recorder.Record(4);
    // Clearing the flag by hand leaves a buffer without a recording under way, the one state that
    // reaches the second refusal of RecordFrame.
    recorder.recording = false;
    recorder.RecordFrame();
    EXPECT_EQ(TakeLog(), "Not recording, can't record frame\n");
    recorder.recording = true;
    recorder.RecordFrame();
    recorder.PlayFrame();
    recorder.Play();
    EXPECT_EQ(TakeLog(), "Recording, can't playback frame\nInput already recording, can't playback\n");

    // A file in the way of the folder: the write fails, the recording stays for another try.
    ASSERT_TRUE(LoadSave_WriteFile("blocker", "x", 1));
    recorder.Save("blocker/rec.dat");
    EXPECT_NE(TakeLog().find("blocker/rec.dat"), std::string::npos);
    ASSERT_GE(recorder.recordBuffer, 0);
    recorder.Save("rec.dat");
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(recorder.recordBuffer, -1);
    // RecordFrame was accepted once, after the flag was set again, so the saved count is 1. The
    // refused calls and the failed Save added nothing.
    EXPECT_EQ(WordAt(Plain("rec.dat"), 80), 1);
}

// Record 100 steps of key presses with flags 4, then play them back with no input: the same keys
// are pressed in the same steps and the random numbers repeat.
TEST_F(Recorder, KeyboardRoundTripRepeatsKeysAndRandomNumbers) {
    Random_Seed(5);
    g_InputRecorder.Record(InputRecorder::kFlagKeyboard);
    std::vector<std::vector<int>> pressed(100);
    std::vector<uint32_t> drawn(100);
    for (int step = 0; step < 100; ++step) {
        const int key = 65 + step % 26;
        // Steps run in threes: key down, the same key up, nothing. Step 27 presses 65 + 1 = 66 and
        // step 28 releases 65 + 27 % 26 = 66.
        if (step % 3 == 0) IO_KeyDownEvent(key);
        if (step % 3 == 1) IO_KeyUpEvent(65 + (step - 1) % 26);
        IO_Update();
        for (int k = 0; k < kKeyCount; ++k)
            if (IO_KeyPressed(k)) pressed[step].push_back(k);
        // The drawn numbers are not in the recording. They can repeat because the header holds the
        // generator state and playback draws once per step, just as here.
        drawn[step] = Random_Next();
    }
    g_InputRecorder.Save("keys.dat");
    IO_End();
    IO_Init();
    // A different seed makes sure that matching numbers come from the state restored by Load and
    // not from what the generator was left with.
    Random_Seed(999);
    TakeLog();
    g_InputRecorder.Load("keys.dat");
    EXPECT_EQ(TakeLog(), "Found input playback of 100 frames \n");
    g_InputRecorder.Play();
    for (int step = 0; step < 100; ++step) {
        IO_Update();
        std::vector<int> now;
        for (int k = 0; k < kKeyCount; ++k)
            if (IO_KeyPressed(k)) now.push_back(k);
        EXPECT_EQ(now, pressed[step]) << "step " << step;
        EXPECT_EQ(Random_Next(), drawn[step]) << "step " << step;
    }
    EXPECT_TRUE(Posted().empty());
    // The end is noticed when a further frame is wanted: step 100 of 100 still plays without an
    // event, and this 101st update stops playback. The logged position is 90 + 309200 = 309290
    // bytes.
    IO_Update();
    EXPECT_FALSE(g_InputRecorder.playing);
    EXPECT_EQ(TakeLog(), "Ending playback as we have reached the end of the buffer " +
                             std::to_string(90 + 100 * 773 * 4) + "\n");
    ExpectStoppedEvent();
}

// A recording of device 0's mouse alone plays the mouse back while the keyboard stays live.
TEST_F(Recorder, MouseRecordingLeavesTheKeyboardLive) {
    g_InputRecorder.Record(InputRecorder::kFlagDevice0);
    for (int step = 0; step < 5; ++step) {
        IO_WindowMouseX = 10 * step;
        IO_WindowMouseY = 20 + step;
        // The button is never released, so it reads pressed in step 2 alone and down from step 2
        // to the end.
        if (step == 2) io_detail::MouseButtonDown(1);
        IO_Update();
    }
    g_InputRecorder.Save("mouse.dat");
    ASSERT_EQ(Plain("mouse.dat").size(), 90u + 5 * 21 * 4);
    IO_End();
    IO_Init();
    g_InputRecorder.Load("mouse.dat");
    g_InputRecorder.Play();
    IO_WindowMouseX = IO_WindowMouseY = 500;  // the live mouse is overwritten
    for (int step = 0; step < 5; ++step) {
        // A live key sent during playback still gets through, because a recording with just the
        // device 0 flag has no keyboard words to overwrite it with.
        if (step == 1) IO_KeyDownEvent(70);
        IO_Update();
        EXPECT_EQ(IO_GetRawMouseX(0), 10 * step);
        EXPECT_EQ(IO_GetRawMouseY(0), 20 + step);
        EXPECT_EQ(IO_ButtonPressed(1, 0), step == 2) << step;
        EXPECT_EQ(IO_ButtonDown(1, 0), step >= 2) << step;
        EXPECT_EQ(IO_KeyPressed(70), step == 1) << step;
    }
}

// Crafted files: refused ones name the file in one line, and the Play that follows ends at its
// first frame with the stopped event; a cut last frame is never read.
TEST_F(Recorder, CraftedFiles) {
    const int32_t frame = InputRecorder::FrameBytes(4);
    std::vector<uint8_t> cut = Crafted(20817, 4, "cut", 2, 1);
    // Leaves one whole frame and half of the second, while the header still promises two. Load
    // accepts that and playback stops after one frame.
    cut.resize(cut.size() - frame / 2);
    std::vector<uint8_t> unterminated = Crafted(20817, 4, "abc", 0);
    // With no frames the name is the last thing in the file, so this removes its terminating zero
    // and the name runs to the end of the data.
    unterminated.pop_back();
    const std::vector<uint8_t> whole = Crafted(20817, 4, "s", 0);
    struct Case {
        const char* file;
        std::vector<uint8_t> plain;
        std::string line;  // the Load line
        int frames;        // frames played before the end
    };
    // Five rows are refused by Load and two are accepted. Index 16 is one past the sixteen state
    // words, and 40 bytes end inside those words. The last row promises three frames, but flags 0
    // give frames of no bytes, so none is played.
    const Case cases[] = {
        {"version.dat", Crafted(20816, 4, "v", 1), "Version mismatch in input playback 20816 to 20817 \n", 0},
        {"flags.dat", Crafted(20817, 8, "f", 1), "flags.dat", 0},
        {"index.dat", Crafted(20817, 4, "i", 1, 1, 16), "index.dat", 0},
        {"name.dat", unterminated, "name.dat", 0},
        {"short.dat", std::vector<uint8_t>(whole.begin(), whole.begin() + 40), "short.dat", 0},
        {"cut.dat", cut, "Found input playback of 2 frames \n", 1},
        {"empty.dat", Crafted(20817, 0, nullptr, 3), "Found input playback of 3 frames \n", 0},
    };
    for (const Case& c : cases) {
        WriteRecording(c.file, c.plain);
        InputRecorder r;
        r.Load(c.file);
        const std::string line = TakeLog();
        EXPECT_NE(line.find(c.line), std::string::npos) << c.file << ": " << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << c.file << ": " << line;
        // Play is called after a refused Load too: it still starts, and the first PlayFrame finds
        // no frame to read and ends it.
        r.Play();
        for (int i = 0; i < c.frames; ++i) {
            r.PlayFrame();
            EXPECT_TRUE(r.playing) << c.file;
        }
        r.PlayFrame();
        EXPECT_FALSE(r.playing) << c.file;
        EXPECT_EQ(r.framesProcessed, c.frames) << c.file;
        EXPECT_NE(TakeLog().find("Ending playback as we have reached the end of the buffer"),
                  std::string::npos)
            << c.file;
        ExpectStoppedEvent();
        r.Reset();
    }
}

TEST_F(Recorder, LoadPrefersTheBundleAndPlayIsRefusedTwice) {
    recorder.Load("missing.dat");
    EXPECT_EQ(TakeLog(), "Unable to load file unable to playback input missing.dat\n");

    // The same name in the bundle and the save area: the bundle's copy is played.
    tessel_test::TempDir work;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(work.Path().c_str()), 0);
    mkdir("assets", 0755);
    // This copy goes to the save area and has one frame; the bundled one has two and another name,
    // so the log line and the name show which was loaded.
    WriteRecording("both.dat", Crafted(20817, 4, "save", 1));
    const std::vector<uint8_t> bundled = Crafted(20817, 4, "bundle", 2);
    {
        IBuffer b(static_cast<int32_t>(bundled.size()), kBufferKindGrow, 1);
        std::memcpy(b.data, bundled.data(), bundled.size());
        b.used_size = static_cast<int32_t>(bundled.size());
        int32_t length = 0;
        uint8_t* packed = b.Compress(0, -1, &length);
        // Written straight to the assets folder under the current directory, since
        // LoadSave_WriteFile would put it in the save area.
        tessel_test::WriteFileBytes("assets/both.dat", std::vector<uint8_t>(packed, packed + length));
        MemoryManager::Free(packed);
    }
    recorder.Load("both.dat");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(TakeLog(), "Found input playback of 2 frames \n");
    ASSERT_NE(recorder.name, nullptr);
    EXPECT_STREQ(recorder.name, "bundle");
    // Load has already put the generator in the recorded state, before Play is called. The last
    // state word is 1000 + 15 = 1015.
    EXPECT_EQ(Random_GetState().seed, 1234u);
    EXPECT_EQ(Random_GetState().index, 3u);
    EXPECT_EQ(Random_GetState().state[15], 1015u);
    recorder.Play();
    recorder.Play();
    EXPECT_EQ(TakeLog(), "Input already playing back\n");
}

}  // namespace
