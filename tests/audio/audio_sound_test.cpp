// Sound records from the "SOND", "AUDO" and "AGRP" chunks, their preparation and the lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/mixer.h"
#include "core/little_endian.h"
#include "openal_wave.h"
#include "pack/vorbis_encoder.h"
#include "sound_fixture.h"

namespace {

using pack::SoundRecord;

// The leading true marks an empty entry. Loading it keeps its index but leaves a null in
// g_AudioSounds and an empty name, so the ids of later sounds don't shift.
const SoundRecord kEmptySound{true, "", 0, "", 1.0f, 0, 0};

class AudioSoundTest : public sound_test::SoundTest {};

// The rate serves as both sample count and sample rate, so the tone lasts one second at whatever
// rate is passed. The length check on the compressed sound relies on that.
std::vector<uint8_t> SecondOfOgg(int rate = 22050) {
    const std::vector<int16_t> tone = mixer_test::Tone(rate, rate, 440.0, 8000.0);
    return pack::EncodeVorbis(tone.data(), rate, 1, rate, 0.4f);
}

TEST_F(AudioSoundTest, KindsSetTheFlagsAndEntriesRoundTrip) {
    struct Case {
        int32_t kind;
        bool streamed, compressed, decodeOnLoad;
    };
    // The kinds sit on both sides of each boundary. From 1 to 100 a sound is streamed and
    // compressed, 102 is compressed alone, 103 is decoded on load, and the values around them,
    // negative ones included, set no flag.
    const Case cases[] = {{-5, false, false, false},  {0, false, false, false},   {1, true, true, false},
                          {57, true, true, false},    {99, true, true, false},    {100, true, true, false},
                          {101, false, false, false}, {102, false, true, false},  {103, false, false, true},
                          {104, false, false, false}, {5000, false, false, false}};
    pack::GameDataWriter writer;
    std::vector<SoundRecord> records;
    for (const Case& c : cases)
        records.push_back({false, "k" + std::to_string(c.kind), c.kind, "f.ogg", 0.5f, 0, 0});
    // The empty record goes in at index 1, so every case after the first sits one place later in
    // the tables. Kind 0, for example, is case 1 but sound 2, hence the i + 1 lookups below.
    records.insert(records.begin() + 1, kEmptySound);
    pack::WriteSoundChunk(writer, records);
    mixer_test::LogCapture log;
    ASSERT_EQ(Load(writer.Build()), "");
    // With just a SOND chunk in the file, neither the group loader nor the sample binder may log a
    // line.
    EXPECT_EQ(log.Text(), "Audio_Load()\n");
    ASSERT_EQ(g_AudioSounds.size(), records.size());
    EXPECT_EQ(g_AudioSounds[1], nullptr);
    EXPECT_EQ(g_AudioSoundNames[1], "");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const CSound* sound = g_AudioSounds[i < 1 ? i : i + 1].get();
        SCOPED_TRACE(c.kind);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->streamed, c.streamed);
        EXPECT_EQ(sound->compressed, c.compressed);
        EXPECT_EQ(sound->decodeOnLoad, c.decodeOnLoad);
        EXPECT_EQ(sound->fileName, "f.ogg");
        EXPECT_EQ(sound->gain, 0.5f);
        // Pitch and duration aren't part of the record, so these are the values loading gives
        // them. The -1 stays as the reported length of a sound that has no samples bound.
        EXPECT_EQ(sound->pitch, 1.0f);
        EXPECT_EQ(sound->duration, -1.0f);
        EXPECT_EQ(g_AudioSoundNames[i < 1 ? i : i + 1], "k" + std::to_string(c.kind));
    }
}

TEST_F(AudioSoundTest, AudoBindsTheSoundsOfTheCallsGroup) {
    // Without a group table every sound joins group 0; an index outside the entries binds nothing.
    pack::GameDataWriter writer;
    // The last two numbers of a record are its group and its AUDO entry. Here "a" asks for group 3
    // and entry 1, "b" for the empty entry 2, "c" for no entry at all and "d" for entry 0.
    pack::WriteSoundChunk(writer, {{false, "a", 0, "a.wav", 1, 3, 1},
                                   {false, "b", 0, "b.wav", 1, 0, 2},
                                   {false, "c", 0, "c.wav", 1, 0, -1},
                                   {false, "d", 0, "d.wav", 1, 0, 0}});
    pack::WriteAudioChunk(writer, {{false, {1, 2}}, {false, {7, 8, 9}}, {true, {}}});
    mixer_test::LogCapture log;
    const std::vector<uint8_t> file = writer.Build();
    ASSERT_EQ(Load(file), "");
    EXPECT_EQ(log.Text(), "Audio_Load()\nAudio_WAVs()\n");
    ASSERT_NE(g_AudioSounds[0]->sampleData, nullptr);
    EXPECT_EQ(g_AudioSounds[0]->audioGroup, 0);
    // sampleData points at the entry's little-endian length word, with the sample bytes right
    // behind it. Entry 1 holds 7, 8, 9, so the word reads 3 and byte 4 is the 7.
    EXPECT_EQ(LE_ReadU32(g_AudioSounds[0]->sampleData), 3u);
    EXPECT_EQ(g_AudioSounds[0]->sampleData[4], 7);
    EXPECT_EQ(g_AudioSounds[1]->sampleData, nullptr);  // entry 2 is empty
    EXPECT_EQ(g_AudioSounds[2]->sampleData, nullptr);
    EXPECT_EQ(LE_ReadU32(g_AudioSounds[3]->sampleData), 2u);

    // With groups, a sound binds only to the call of its own group.
    Audio_FreeSounds();
    pack::GameDataWriter grouped;
    pack::WriteAudioGroupChunk(grouped, {"audiogroup_default", "music"});
    // Both sounds name entry 0 and differ in group alone, so a null for "a" beside a bound "b"
    // must come from the group check and not from a bad index.
    pack::WriteSoundChunk(grouped, {{false, "a", 0, "a.wav", 1, 1, 0}, {false, "b", 0, "b.wav", 1, 0, 0}});
    pack::WriteAudioChunk(grouped, {{false, {5}}});
    ASSERT_EQ(Load(grouped.Build()), "");
    ASSERT_EQ(g_AudioGroups.size(), 2u);
    EXPECT_EQ(g_AudioGroups[1]->name, "music");
    EXPECT_EQ(g_AudioSounds[0]->sampleData, nullptr);
    EXPECT_EQ(g_AudioSounds[0]->audioGroup, 1);
    EXPECT_NE(g_AudioSounds[1]->sampleData, nullptr);
    EXPECT_NE(log.Text().find("AudioGroup_Load()\n"), std::string::npos);
}

TEST_F(AudioSoundTest, BadChunksAreRefusedWithTheirOffset) {
    // Each corruption changes bytes in place and keeps the file's size, so the chunk headers stay
    // intact and the loader's own range checks have to catch the damage.
    struct Case {
        const char* name;
        void (*corrupt)(std::vector<uint8_t>& file, size_t sond, size_t audo);
        const char* prefix;
    };
    // The payload offsets of SOND and AUDO are found by their tags.
    const Case cases[] = {
        {"sond count",
         [](std::vector<uint8_t>& f, size_t s, size_t) {
             // The count is a little-endian word holding 1. Overwriting its two low bytes makes it
             // 0xffff, so 65535 entries are claimed where the chunk has one.
             f[s] = 0xff;
             f[s + 1] = 0xff;
         },
         "SOND: "},
        {"sond entry past the end",
         [](std::vector<uint8_t>& f, size_t s, size_t) {
             // The word after the count is the first entry's offset from the start of the file.
             // Its low three bytes become 0xfffff0, about 16 million, far past this small file.
             f[s + 4] = 0xf0;
             f[s + 5] = 0xff;
             f[s + 6] = 0xff;
         },
         "SOND: "},
        {"sond name offset",
         [](std::vector<uint8_t>& f, size_t s, size_t) {
             // An entry starts with the offset of its name. Setting the high byte to 0x7f makes it
             // huge yet still positive as a signed number, so a check for negative values alone
             // would miss it.
             const uint32_t entry = LE_ReadU32(&f[s + 4]);
             f[entry + 3] = 0x7f;
         },
         "SOND: "},
        {"audo count", [](std::vector<uint8_t>& f, size_t, size_t a) { f[a + 2] = 0x10; }, "AUDO: "},
        {"audo length word",
         [](std::vector<uint8_t>& f, size_t, size_t a) {
             // The length word was 4. With 0x7f in its third byte it becomes 0x7f0004, or 8323076
             // bytes, while the entry's own offset remains valid.
             const uint32_t entry = LE_ReadU32(&f[a + 4]);
             f[entry + 2] = 0x7f;
         },
         "AUDO: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pack::GameDataWriter writer;
        pack::WriteSoundChunk(writer, {{false, "a", 0, "a.wav", 1, 0, 0}});
        pack::WriteAudioChunk(writer, {{false, {1, 2, 3, 4}}});
        std::vector<uint8_t> file = writer.Build();
        // Walks the chunks from just behind the 8-byte file header. Each has a 4-byte tag and a
        // 4-byte payload length, so the next one starts 8 plus that length further on. The loop
        // condition keeps the whole header inside the file before it is read.
        auto payload = [&file](const char* tag) {
            for (size_t at = 8; at + 8 <= file.size(); at += 8 + LE_ReadU32(&file[at + 4]))
                if (std::memcmp(&file[at], tag, 4) == 0) return at + 8;
            // The braces give this return the same type as at + 8, as a lambda with a deduced
            // return type requires.
            return size_t{0};
        };
        // Both offsets are worked out as arguments, before corrupt runs, so the walk still sees
        // undamaged data.
        c.corrupt(file, payload("SOND"), payload("AUDO"));
        const std::string error = Load(file);
        // Finding the prefix with rfind at position 0 is a starts-with test: the message must
        // begin with the tag of the chunk that was damaged.
        EXPECT_EQ(error.rfind(c.prefix, 0), 0u) << error;
        EXPECT_NE(error.find(" at offset 0x"), std::string::npos) << error;
        Audio_FreeSounds();
    }
}

TEST_F(AudioSoundTest, PrepareMakesWhatEachKindPlaysFrom) {
    const std::vector<uint8_t> ogg = SecondOfOgg();
    pack::GameDataWriter writer;
    // Three sounds share the Ogg entry 1 and differ in kind alone, so what each ends up with is
    // decided by the kind. The last asks for entry 9 of two and gets no data.
    pack::WriteSoundChunk(writer, {{false, "plain", 0, "p.wav", 1, 0, 0},
                                   {false, "compressed", 102, "c.ogg", 1, 0, 1},
                                   {false, "decoded", 103, "d.ogg", 1, 0, 1},
                                   {false, "streamed", 1, "s.ogg", 1, 0, 1},
                                   {false, "unbound", 0, "u.wav", 1, 0, 9}});
    pack::WriteAudioChunk(writer, {{false, OneSecondWav()}, {false, ogg}});
    ASSERT_EQ(Load(writer.Build()), "");
    Audio_PrepareAll();
    const CSound& plain = *g_AudioSounds[0];
    ASSERT_GT(plain.mixerBuffer, 0);
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(0), 1.0f);

    const CSound& compressed = *g_AudioSounds[1];
    // The Ogg stream is used where it lies, just past the 4-byte length word, so oggData stays
    // valid only as long as sampleData does.
    EXPECT_EQ(compressed.oggData, compressed.sampleData + 4);
    EXPECT_EQ(compressed.oggLength, static_cast<int>(ogg.size()));
    EXPECT_LE(compressed.mixerBuffer, 0);
    EXPECT_NEAR(Audio_GetSoundLength(1), 1.0f, 1e-3);

    const CSound& decoded = *g_AudioSounds[2];
    ASSERT_GT(decoded.mixerBuffer, 0);
    // The chunk holds nothing but compressed bytes for this sound, so the decoded samples need
    // memory of their own, which the buffer must own.
    EXPECT_TRUE(Buffer(static_cast<uint32_t>(decoded.mixerBuffer))->flags & kMixerBufferOwnsData);

    const CSound& streamed = *g_AudioSounds[3];
    // The streamed sound has the same entry bound as the two before it, yet preparing leaves it
    // without Ogg data or a mixer buffer.
    EXPECT_EQ(streamed.oggData, nullptr);
    EXPECT_LE(streamed.mixerBuffer, 0);
    EXPECT_EQ(g_AudioSounds[4]->mixerBuffer, 0);
    EXPECT_EQ(Audio_GetSoundLength(4), -1.0f);  // nothing bound: the stored duration

    // The engine off prepares nothing and answers -1.
    g_GameOptions.flags[kOptionFlagAudioGroups] = false;
    EXPECT_EQ(Audio_GetSoundLength(0), -1.0f);
}

TEST_F(AudioSoundTest, LookupsByIdAndName) {
    pack::GameDataWriter writer;
    pack::WriteSoundChunk(writer,
                          {{false, "shot", 0, "", 1, 0, 0}, kEmptySound, {false, "shot", 0, "", 1, 0, 0}});
    ASSERT_EQ(Load(writer.Build()), "");
    g_AudioBufferSounds.push_back(std::make_unique<CSound>());
    g_AudioPlayQueues.push_back(std::make_unique<CSound>());
    g_AudioStreams.push_back(std::make_unique<CSound>());
    g_AudioStreams.push_back(std::make_unique<CSound>());
    // A freed stream keeps its slot in the table, but its id 300001 must look up as null, as if
    // the slot were empty.
    g_AudioStreams[1]->freed = true;
    struct Case {
        int id;
        const CSound* expected;
    };
    // The id's range picks the table and the rest is the index: 100000 for buffer sounds, 200000
    // for play queues and 300000 for streams. 400001 lies in the voices' range and so gives no
    // sound.
    const Case cases[] = {{0, g_AudioSounds[0].get()},
                          {1, nullptr},
                          {3, nullptr},
                          {-1, nullptr},
                          {100000, g_AudioBufferSounds[0].get()},
                          {100001, nullptr},
                          {200000, g_AudioPlayQueues[0].get()},
                          {300000, g_AudioStreams[0].get()},
                          {300001, nullptr},
                          {400001, nullptr}};
    for (const Case& c : cases) EXPECT_EQ(Audio_GetSound(c.id), c.expected) << c.id;
    // Sounds 0 and 2 share this name and the later one is returned, with the empty entry between
    // them skipped.
    EXPECT_EQ(Audio_FindByName("shot"), 2);
    EXPECT_EQ(Audio_FindByName("none"), -1);
    EXPECT_STREQ(Audio_GetName(0), "shot");
    EXPECT_STREQ(Audio_GetName(100000), "<undefined>");
    EXPECT_STREQ(Audio_GetName(400001), "<undefined>");
    EXPECT_EQ(Audio_GetSoundLength(7), -1.0f);
    g_GameOptions.flags[kOptionFlagAudioGroups] = false;
    EXPECT_STREQ(Audio_GetName(0), "<undefined>");
}

TEST_F(AudioSoundTest, ExistsAndType) {
    pack::GameDataWriter writer;
    pack::WriteSoundChunk(
        writer, {{false, "plain", 0, "", 1, 0, 0}, {false, "music", 1, "m.ogg", 1, 0, 0}, kEmptySound});
    ASSERT_EQ(Load(writer.Build()), "");
    g_AudioBufferSounds.push_back(std::make_unique<CSound>());
    struct Case {
        int id;
        bool exists;
        int type;
    };
    // Existence and type are answered separately. The bare buffer sound at 100000 has type 0 but
    // doesn't exist, while 200005 exists with no queue in the table and has type -1. Among loaded
    // sounds, the streamed one is type 1 and the plain one type 0.
    const Case cases[] = {{0, true, 0},       {1, true, 1},        {2, false, -1},     {100000, false, 0},
                          {200005, true, -1}, {300000, false, -1}, {400001, false, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Audio_Exists(c.id), c.exists) << c.id;
        EXPECT_EQ(Audio_GetType(c.id), c.type) << c.id;
    }
}

}  // namespace
