// The mixer's debug display, read back from the overlay's recorded calls.
#include "vm/audio_debug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/mixer.h"
#include "mixer_fixture.h"
#include "vm/debug_overlay.h"

namespace {

// The global voice list holds pointers to this fixture's own voices, so TearDown empties it before
// they are destroyed. The recorded overlay calls are global too and are cleared on both sides of a
// test.
class AudioDebugTest : public mixer_test::MixerTest {
protected:
    void SetUp() override {
        MixerTest::SetUp();
        DebugOverlay_RecordedCalls().clear();
    }
    void TearDown() override {
        g_AudioVoices.clear();
        DebugOverlay_RecordedCalls().clear();
        MixerTest::TearDown();
    }
    // The texts drawn on one line, in order.
    std::vector<std::string> Row(float y) {
        std::vector<std::string> texts;
        for (const DebugOverlayCall& call : DebugOverlay_RecordedCalls()) {
            // Red texts are the buffer ids inside the queue boxes. They share the row's y, so they
            // are left out here and checked on their own later.
            if (call.kind == 'T' && call.y == y && call.colour != 0xffff0000) texts.push_back(call.text);
        }
        return texts;
    }
    // Gives null when nothing matches, so callers assert first. The pointer refers into the
    // recorded list and is good until that list changes.
    const DebugOverlayCall* TextAt(float y, const char* text) {
        for (const DebugOverlayCall& call : DebugOverlay_RecordedCalls()) {
            if (call.kind == 'T' && call.y == y && call.text == text) return &call;
        }
        return nullptr;
    }
    CAudioVoice voices[4];
};

TEST_F(AudioDebugTest, OneRowPerStartedSource) {
    // Expected positions are built from the overlay's own text measurements, so the test holds for
    // whatever font size it uses.
    const int h = DebugOverlay_LineHeight();
    const float a = static_cast<float>(DebugOverlay_TextWidth("MMM"));
    const float b = static_cast<float>(DebugOverlay_TextWidth("MMMMM"));
    const float c = static_cast<float>(DebugOverlay_TextWidth("MMMMMMMM"));
    const uint32_t idle = NewSource();     // AL_INITIAL: no row
    const uint32_t playing = NewSource();  // voice 1 active
    const uint32_t paused = NewSource();   // no voice
    const uint32_t stopped = NewSource();  // voice inactive
    // Voices are matched to sources by index, in the order the sources were made. The null put at
    // index 2 is therefore what leaves the paused source without a voice.
    for (int i = 0; i < 4; ++i) g_AudioVoices.push_back(&voices[i]);
    voices[1].active = true;
    g_AudioVoices[2] = nullptr;

    const uint32_t first = NewBuffer(1000), second = NewBuffer(1000);
    Mixer_SetBufferName(first, "song.ogg");
    const uint32_t queue[2] = {first, second};
    alSourceQueueBuffers(playing, 2, queue);
    alSourcef(playing, AL_GAIN, 0.5f);
    alSourcePlay(playing);
    // Gain and position are set directly in the mixer source, so the row does not depend on any
    // mixing: 0.5 x 65536 shows as 32768, and 250 shows in hexadecimal as 000000fa.
    Source(playing)->gain = 0.5f;
    Source(playing)->playPosition = 250;
    const uint32_t third = NewBuffer(10);
    alSourcei(paused, AL_BUFFER, static_cast<int>(third));
    alSourcePlay(paused);
    alSourcePause(paused);
    alSourcei(stopped, AL_BUFFER, static_cast<int>(NewBuffer(10)));
    alSourcePlay(stopped);
    alSourceStop(stopped);
    (void)idle;

    Audio_DrawDebug();
    ASSERT_NE(TextAt(100, "Audio Debug!"), nullptr);
    EXPECT_EQ(TextAt(100, "Audio Debug!")->x, 10);
    EXPECT_EQ(TextAt(100, "Audio Debug!")->colour, 0xffffffffu);
    EXPECT_EQ(TextAt(100, "Audio Debug!")->outline, 0xff000000u);
    ASSERT_NE(TextAt(100 + h, "Active Sources"), nullptr);

    const float y0 = 100 + 2 * h;
    // The fourth text is the number of queued buffers, and the name is padded to ten characters.
    EXPECT_EQ(Row(y0), (std::vector<std::string>{std::to_string(playing), std::to_string(first), "0", "2",
                                                 "32768", "song.ogg  ", "000000fa"}));
    // A buffer attached through AL_BUFFER instead of the queue shows as -1, with a count of 0 and
    // the name none. The untouched gain of 1 shows as 65536.
    EXPECT_EQ(Row(y0 + h), (std::vector<std::string>{std::to_string(paused), "-1", "0", "0", "65536",
                                                     "none      ", "00000000"}));
    EXPECT_EQ(Row(y0 + 2 * h), (std::vector<std::string>{std::to_string(stopped), "-1", "0", "0", "65536",
                                                         "none      ", "00000000"}));
    // Three sources were started, so there is no fourth row. The idle source leaves no gap either,
    // as the playing one is on the first line.
    EXPECT_TRUE(Row(y0 + 3 * h).empty());

    struct Column {
        float x;
        const char* text;
    };
    // The first four columns are one narrow width each, the fifth is wider, and the remaining
    // three use the widest.
    for (const Column& col : {Column{10 + 4 * a, "32768"}, Column{10 + 4 * a + b, "song.ogg  "},
                              Column{10 + 4 * a + b + 2 * c, "000000fa"}}) {
        const DebugOverlayCall* call = TextAt(y0, col.text);
        ASSERT_NE(call, nullptr) << col.text;
        EXPECT_EQ(call->x, col.x) << col.text;
        EXPECT_EQ(call->colour, 0xffffffffu);
    }
    // The row colour tells the voice's state: white for an active voice, this colour for no voice
    // and the next for an inactive one.
    EXPECT_EQ(TextAt(y0 + h, "none      ")->colour, 0xff00ffffu);
    EXPECT_EQ(TextAt(y0 + 2 * h, "none      ")->colour, 0xff0000ffu);

    // Two boxes for the playing source's queue, 105 apart, with ids and the position marker.
    const float boxX = 10 + 4 * a + b + 3 * c;
    std::vector<DebugOverlayCall> rects;
    for (const DebugOverlayCall& call : DebugOverlay_RecordedCalls()) {
        if (call.kind == 'R' && call.y == y0) rects.push_back(call);
    }
    // Drawing order is the first box, the marker inside it, then the second box. The marker is
    // offset by 100 x 250 / 1000 = 25, and the second buffer gets none because the position lies
    // in the first.
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].x, boxX);
    EXPECT_EQ(rects[0].x2, boxX + 100);
    EXPECT_EQ(rects[0].y2, y0 + h);
    EXPECT_EQ(rects[1].x, boxX + 25);  // 250 of 1000 frames
    EXPECT_EQ(rects[1].x2, boxX + 26);
    EXPECT_EQ(rects[1].colour, 0xffff0000u);
    EXPECT_EQ(rects[2].x, boxX + 105);
    std::vector<DebugOverlayCall> ids;
    for (const DebugOverlayCall& call : DebugOverlay_RecordedCalls()) {
        if (call.kind == 'T' && call.y == y0 && call.colour == 0xffff0000u) ids.push_back(call);
    }
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0].text, std::to_string(first));
    EXPECT_EQ(ids[0].x, boxX + 40);
    EXPECT_EQ(ids[1].text, std::to_string(second));
    EXPECT_EQ(ids[1].x, boxX + 105 + 40);
    EXPECT_EQ(ids[1].outline, 0u);
}

TEST(AudioDebugNoContextTest, DrawsNothingWithoutAContext) {
    // Runs without the fixture, so the current context is dropped explicitly in case one is set.
    alcMakeContextCurrent(nullptr);
    DebugOverlay_RecordedCalls().clear();
    Audio_DrawDebug();
    EXPECT_TRUE(DebugOverlay_RecordedCalls().empty());
}

}  // namespace
