// The sprite table filled from "SPRT" chunks built with the pack writer: both layouts under both
// header versions, masks, names and the name map, the skeleton report, bounds faults in entries,
// and the record's own rules (bounding radius, bbox modes, clearing, nine-slice attachment).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/console.h"
#include "core/hash.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/path_text.h"
#include "draw/nine_slice.h"
#include "draw/sprite.h"
#include "gfx/texture_table.h"
#include "pack/chunk_writers.h"
#include "pack/sprite_chunk_writer.h"
#include "seq/seq_install.h"
#include "support/test_support.h"

namespace {

// The static lives from its first use to the end of the process, so text from several loads
// gathers in it until a test clears it. Returning a reference is what lets the hook append and the
// tests clear.
std::string& Log() {
    static std::string text;
    return text;
}

class SpriteLoadTest : public ::testing::Test {
protected:
    // The log switch and the data-version flag are process-wide, so their old values are saved
    // before anything changes them. The version flag is saved here although it is Load that sets
    // it.
    void SetUp() override {
        Sprite_Init();
        Seq_InstallHooks();  // the sequences sprite records hold, as start-up does
        Log().clear();
        // The hook appends, so a message printed in several pieces can still be found as one
        // string.
        g_DebuggerConsoleOutput = [](const char* text) { Log() += text; };
        wasOn_ = Console_LogFile(1).enabled;
        Console_LogFile(1).enabled = true;
        wasV2_ = GameDataV2;
    }
    // Emptying the table here keeps sprites of one test from being found by the next, and the hook
    // and both flags go back to what SetUp found or to the silent default.
    void TearDown() override {
        Sprite_Init();
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        Console_LogFile(1).enabled = wasOn_;
        GameDataV2 = wasV2_;
    }

    // Packs three page entries and the sprites, and reads the chunk back.
    void Load(int32_t major, const std::vector<pack::SpriteRecord>& sprites) {
        // The reader takes the data version from this flag and the writer takes it from major, so
        // the two must agree. Major 1 gives false and major 2 gives true.
        GameDataV2 = major > 1;
        pack::GameDataWriter w;
        std::vector<pack::TexturePageEntry> entries(3);
        // The first field of the entries becomes 1, 11 and 21, and it is read back as x. A frame
        // that refers to entry i therefore shows x = 10 * i + 1, which tells the tests which entry
        // it was linked to.
        for (size_t i = 0; i < entries.size(); ++i) entries[i].fields[0] = static_cast<uint16_t>(10 * i + 1);
        pack::WriteTexturePageChunk(w, entries);
        pack::WriteSpriteChunk(w, major, sprites);
        // The bytes stay in the fixture after the load, so a test can look up an entry, patch it
        // and read the chunk again.
        bytes_ = w.Build();
        GameDataChunk chunk{};
        // A failed ASSERT leaves this function and not the test that called it, so callers check
        // the table again before they use a record.
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "SPRT", &chunk));
        GameDataImage image(bytes_.data(), bytes_.size());
        std::string error;
        ASSERT_TRUE(Sprite_Load(image, chunk, &error)) << error;
    }
    // The file offset of entry i of the chunk.
    uint32_t EntryOffset(int i) const {
        GameDataChunk chunk{};
        tessel_test::FindChunk(bytes_, "SPRT", &chunk);
        // One word at the start of the chunk is skipped, then comes one 4-byte file offset per
        // sprite. Entry 1 has its offset at chunk.offset + 8. The result counts from the start of
        // the file, so it can index bytes_ directly.
        return LE_ReadU32(bytes_.data() + chunk.offset + 4 + 4 * i);
    }

    // Sets only the name and the size. A test that depends on another field has to set it, since
    // the rest keeps the defaults of the pack record.
    static pack::SpriteRecord Bitmap(const std::string& name, int32_t w, int32_t h) {
        pack::SpriteRecord s;
        s.name = name;
        s.width = w;
        s.height = h;
        return s;
    }

    std::vector<uint8_t> bytes_;
    bool wasOn_ = false;
    bool wasV2_ = false;
};

TEST_F(SpriteLoadTest, PlainLayoutRoundTrip) {
    pack::SpriteRecord s = Bitmap("spr_ship", 10, 3);
    // The box is stored data in manual mode and comes back unchanged, even with a bottom of 9 on
    // an image 3 pixels high.
    s.bbox_left = 1;
    s.bbox_top = 2;
    s.bbox_right = 8;
    s.bbox_bottom = 9;
    // These three flags are the opposite of what a cleared record holds (transparent and preload
    // on, smooth off), so a field that was not read would show up as a failure.
    s.transparent = false;
    s.smooth = true;
    s.preload = false;
    s.bbox_mode = 2;
    s.collision_kind = 1;
    s.x_origin = 4;
    s.y_origin = 1;
    // Frame values are indices into the three page entries. The -1 means no entry and loads as a
    // null pointer that still takes its place in the list, so code walking m_frames has to expect
    // null.
    s.frames = {2, -1, 0};
    // A mask per frame: separate masks. Pixel (9, 2) lies in the second mask byte of its row.
    std::vector<uint8_t> mask(30, 0);
    // Masks are given one byte per pixel, row by row, so (9, 2) is at 2 * 10 + 9 = 29, the last of
    // the 30.
    mask[0] = mask[2 * 10 + 9] = 1;
    s.masks = {mask, std::vector<uint8_t>(30, 1), std::vector<uint8_t>(30, 0)};
    Load(1, {s});

    ASSERT_EQ(Sprite_Count(), 1);
    CSprite* p = Sprite_Data(0);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(Sprite_Name(0), "spr_ship");
    // This compares addresses and not text: the record and the table share one string.
    EXPECT_EQ(p->m_name, Sprite_Name(0));
    EXPECT_EQ(p->m_index, 0);
    EXPECT_EQ(p->m_type, kSpriteBitmap);
    EXPECT_EQ(p->m_width, 10);
    EXPECT_EQ(p->m_height, 3);
    EXPECT_EQ(p->m_bboxLeft, 1);
    EXPECT_EQ(p->m_bboxTop, 2);
    EXPECT_EQ(p->m_bboxRight, 8);
    EXPECT_EQ(p->m_bboxBottom, 9);
    EXPECT_FALSE(p->m_transparent);
    EXPECT_TRUE(p->m_smooth);
    EXPECT_FALSE(p->m_preload);
    EXPECT_EQ(p->m_bboxMode, kBBoxManual);
    EXPECT_TRUE(p->m_preciseMasks);
    EXPECT_FALSE(p->m_rotatedRectangle);
    EXPECT_EQ(p->m_xOrigin, 4);
    EXPECT_EQ(p->m_yOrigin, 1);
    // With the origin at (4, 1) the farthest corner is 6 across and 2 down, and the root of 40 is
    // about 6.32, which rounds up to 7.
    EXPECT_EQ(p->m_boundingRadius, 7);  // ceiling of the distance to (10, 3)
    ASSERT_EQ(p->m_frameCount, 3);
    ASSERT_EQ(p->m_frames.size(), 3u);
    EXPECT_EQ(p->m_frames[0]->x, 21);
    EXPECT_EQ(p->m_frames[1], nullptr);
    EXPECT_EQ(p->m_frames[2]->x, 1);
    EXPECT_EQ(p->m_packedMaskCount, 3);
    EXPECT_TRUE(p->m_separateMasks);
    // The point (0, 0) lies outside the box that starts at (1, 2), so a true answer here comes
    // from the mask. Precise sprites do not consult the box first.
    EXPECT_TRUE(p->MaskAt(0, 0, 0));
    EXPECT_TRUE(p->MaskAt(0, 9, 2));
    EXPECT_FALSE(p->MaskAt(0, 8, 2));
    EXPECT_TRUE(p->MaskAt(1, 5, 1));
    EXPECT_FALSE(p->MaskAt(2, 5, 1));
    EXPECT_EQ(p->m_sequence, nullptr) << "plain layouts never carry a sequence";
}

// The frame list is written with a zero word ahead of its count. A reader that took that zero for
// the count would give no frames, while this one goes on to find 2.
TEST_F(SpriteLoadTest, FrameCountAfterAZeroWordInNewerData) {
    pack::SpriteRecord s = Bitmap("two", 4, 4);
    s.frames = {0, 1};
    s.count_after_zero = true;
    s.masks = {std::vector<uint8_t>(16, 1)};
    s.collision_kind = 2;
    Load(2, {s});
    CSprite* p = Sprite_Data(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_frameCount, 2);
    EXPECT_EQ(p->m_frames[1]->x, 11);
    EXPECT_FALSE(p->m_separateMasks) << "one mask shared by two frames";
    EXPECT_TRUE(p->m_rotatedRectangle);
    // Collision kind 2 is not precise: the box (0, 0, 0, 0 here) answers, not the mask.
    EXPECT_TRUE(p->MaskAt(1, 0, 0));
    // The mask is all ones and would answer true here. The box includes its right and bottom
    // edges, so (0, 0, 0, 0) still covers the single pixel (0, 0).
    EXPECT_FALSE(p->MaskAt(1, 3, 3));
}

// One row pairs a data version and a layout version with the parts of the body that should be
// read. A part marked false is still set on the record, but it must not reach the loaded sprite.
struct ExtendedCase {
    const char* name;
    int32_t major;
    uint32_t version;
    bool speed;      // speed and its type read
    bool sequence;   // sequence offset honoured
    bool nineSlice;  // nine-slice offset honoured
    int32_t frames;  // frames read
};

class ExtendedLayoutTest : public SpriteLoadTest, public ::testing::WithParamInterface<ExtendedCase> {};

// The same full record is written for all rows and only the two versions differ, so the
// expectations show what a version adds: speed with 1, the sequence with 2, the nine-slice with 3.
TEST_P(ExtendedLayoutTest, BodyFollowsTheLastPresentWord) {
    const ExtendedCase& c = GetParam();
    pack::SpriteRecord s = Bitmap("ext", 8, 8);
    s.extended = true;
    s.layout_version = c.version;
    s.playback_speed = 12.5f;
    s.playback_speed_type = 1;
    s.x_origin = s.y_origin = 3;
    s.frames = {1, 2};
    s.masks = {std::vector<uint8_t>(64, 1), std::vector<uint8_t>(64, 0)};
    s.sequence_record = pack::SequenceRecord{};
    s.sequence_record->x_origin = 5;
    s.sequence_record->y_origin = -2;
    s.has_nine_slice = true;
    s.nine_slice.left = 2;
    s.nine_slice.bottom = 5;
    s.nine_slice.tile_modes[4] = 3;
    Load(c.major, {s});
    CSprite* p = Sprite_Data(0);
    ASSERT_NE(p, nullptr);
    // When speed is not read, the values of a cleared record stay: 30 and type 0.
    EXPECT_EQ(p->m_playbackSpeed, c.speed ? 12.5f : 30.0f);
    EXPECT_EQ(p->m_playbackSpeedType, c.speed ? 1 : 0);
    EXPECT_EQ(p->m_frameCount, c.frames);
    if (c.frames > 0) {
        EXPECT_EQ(p->m_frames[0]->x, 11);
    }
    EXPECT_EQ(p->m_packedMaskCount, 2);
    // Masks count as separate when there is one for each frame. Under major 1 the two masks are
    // read but no frames are, so the flag stays false.
    EXPECT_EQ(p->m_separateMasks, c.frames == 2);
    EXPECT_EQ(p->m_sequence != nullptr, c.sequence);
    // The sequence's origin replaces the sprite's.
    EXPECT_EQ(p->m_xOrigin, c.sequence ? 5 : 3);
    EXPECT_EQ(p->m_yOrigin, c.sequence ? -2 : 3);
    // This has to be fatal, because the block below goes through the pointer.
    ASSERT_EQ(p->m_nineSlice != nullptr, c.nineSlice);
    if (c.nineSlice) {
        EXPECT_EQ(p->m_nineSlice->m_left, 2);
        EXPECT_EQ(p->m_nineSlice->m_bottom, 5);
        EXPECT_TRUE(p->m_nineSlice->m_enabled);
        EXPECT_EQ(p->m_nineSlice->m_tileModes[4], 3);
        EXPECT_TRUE(p->m_nineSlice->m_geometry.dirty);
        EXPECT_TRUE(p->NineSliceEnabled());
    }
}

// The first row joins layout version 3 with major 1 and expects nothing extra, so the data version
// decides before the layout version does. The names become part of the test names, which allow
// only letters, digits and underscores and must differ.
INSTANTIATE_TEST_SUITE_P(Layouts, ExtendedLayoutTest,
                         ::testing::Values(ExtendedCase{"v1_major1", 1, 3, false, false, false, 0},
                                           ExtendedCase{"v1_major2", 2, 1, true, false, false, 2},
                                           ExtendedCase{"v2_major2", 2, 2, true, true, false, 2},
                                           ExtendedCase{"v3_major2", 2, 3, true, true, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty entry keeps its index, so "b" stays at 2, the count is 3 and the loaded count is 2. An
// empty slot and an index past the end give the same "<undefined>" name, so the name alone cannot
// tell them apart.
TEST_F(SpriteLoadTest, TableNamesAndLookups) {
    pack::SpriteRecord gap;
    gap.empty = true;
    Load(1, {Bitmap("a", 1, 1), gap, Bitmap("b", 2, 2)});
    EXPECT_EQ(Sprite_Count(), 3);
    EXPECT_EQ(Sprite_CountLoaded(), 2);
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_STREQ(Sprite_Name(1), "<undefined>");
    EXPECT_STREQ(Sprite_Name(3), "<undefined>");
    EXPECT_EQ(Sprite_Data(-1), nullptr);
    EXPECT_EQ(Sprite_Data(3), nullptr);
    EXPECT_EQ(Sprite_Find("a"), 0);
    EXPECT_EQ(Sprite_Find("b"), 2);
    EXPECT_EQ(Sprite_Find("c"), -1);
    EXPECT_EQ(Sprite_Find(nullptr), -1);

    const uint32_t capacity = Sprite_NameMap().Capacity();
    Sprite_Init();
    EXPECT_EQ(Sprite_Count(), 0);
    EXPECT_EQ(Sprite_Find("a"), -1);
    EXPECT_EQ(Sprite_NameMap().Capacity(), capacity) << "emptied, capacity kept";
}

// Two names whose 31-bit hashes are equal: each finds its own sprite, and neither finds the other.
TEST_F(SpriteLoadTest, EqualHashesStillCompareNames) {
    std::unordered_map<uint32_t, std::string> seen;
    std::string first, second;
    // Among 2^31 possible values a first repeat is expected after some tens of thousands of names
    // if the hash spreads evenly, so a million tries leave ample room.
    for (int i = 0; second.empty() && i < 1000000; ++i) {
        const std::string t = "n" + std::to_string(i);
        // Dropping the top bit gives the 31-bit value that the map compares. When the hash is
        // already there, emplace inserts nothing and returns the earlier name, which becomes the
        // first of the pair.
        auto [it, fresh] = seen.emplace(HashString(t.c_str()) & 0x7FFFFFFFu, t);
        if (!fresh) {
            first = it->second;
            second = t;
        }
    }
    ASSERT_FALSE(second.empty());
    Load(1, {Bitmap(first, 1, 1)});
    EXPECT_EQ(Sprite_Find(second.c_str()), -1) << "another name with the same hash is not this sprite";
    CSprite extra;
    const int32_t index = Sprite_AddForTest(&extra, second.c_str());
    EXPECT_EQ(Sprite_Find(first.c_str()), 0);
    EXPECT_EQ(Sprite_Find(second.c_str()), index);
    // Both names want the same place, so the later one was stored further along. If removal only
    // emptied the first place, a search for the second could stop at the gap.
    EXPECT_TRUE(StringMap_Remove(Sprite_NameMap(), first.c_str()));
    EXPECT_EQ(Sprite_Find(first.c_str()), -1);
    EXPECT_EQ(Sprite_Find(second.c_str()), index) << "the follower moved back";
}

TEST_F(SpriteLoadTest, MapGrowsAndKeepsEveryName) {
    std::vector<pack::SpriteRecord> many;
    for (int i = 0; i < 300; ++i) many.push_back(Bitmap("s" + std::to_string(i), 1, 1));
    Load(1, many);
    // The 300 names have to fit with room to spare, which takes the map through growth while it is
    // being filled. The loop then samples indices 0, 37, 74 and so on up to 296, and the last name
    // is looked up after one more doubling.
    EXPECT_GE(Sprite_NameMap().Capacity(), 512u);
    for (int i = 0; i < 300; i += 37) EXPECT_EQ(Sprite_Find(("s" + std::to_string(i)).c_str()), i);
    const uint32_t before = Sprite_NameMap().Capacity();
    ASSERT_TRUE(StringMap_Grow(Sprite_NameMap()));
    EXPECT_EQ(Sprite_NameMap().Capacity(), 2 * before);
    EXPECT_EQ(Sprite_Find("s299"), 299);
}

TEST_F(SpriteLoadTest, SkeletonBodiesAndTheirReport) {
    // S = 1: one texture; S = 3: two textures; S = 4: none created.
    auto skeleton = [](int32_t version) {
        pack::SpriteRecord s = Bitmap("skel" + std::to_string(version), 16, 16);
        s.extended = true;
        s.type = 2;
        pack::ByteWriter b;
        b.I32(version);
        b.U32(0);
        // The three bytes are "{}}", which has one closing brace too many and is not valid JSON,
        // so the lengths are right but the text cannot be read.
        b.I32(3);  // JSON length
        b.I32(2);  // atlas length
        if (version <= 1) {
            // In this older form the texture's 4-byte length stands before the texts, and all
            // three run together at the end. The newer form gives a texture count and puts the
            // words of each texture right before its bytes.
            b.I32(4);
            b.I32(1);
            b.I32(1);
            b.Bytes("{}}abTEXT");
        } else {
            b.I32(2);
            b.Bytes("{}}ab");
            for (int k = 0; k < 2; ++k) {
                b.I32(1);
                b.I32(1);
                b.I32(4);
                b.Bytes("TEXT");
            }
        }
        s.body = b.Data();
        return s;
    };
    Load(2, {skeleton(1), skeleton(3), skeleton(4)});
    ASSERT_EQ(Sprite_CountLoaded(), 3) << "loading goes on with each sprite in the table";
    for (int i = 0; i < 3; ++i) {
        CSprite* p = Sprite_Data(i);
        EXPECT_EQ(p->m_type, kSpriteSkeleton);
        // The count is the largest 32-bit integer while the frame list is empty, so code must not
        // use m_frameCount as a limit for indexing m_frames on a skeletal sprite.
        EXPECT_EQ(p->m_frameCount, 0x7FFFFFFF);
        EXPECT_TRUE(p->m_frames.empty());
    }
    // Both forms build a record; bodies that do not read leave it invalid.
    ASSERT_NE(Sprite_Data(0)->m_skeleton, nullptr);
    ASSERT_NE(Sprite_Data(1)->m_skeleton, nullptr);
    EXPECT_FALSE(Sprite_Data(0)->m_skeleton->IsValid());
    EXPECT_FALSE(Sprite_Data(1)->m_skeleton->IsValid());
    EXPECT_EQ(Sprite_Data(2)->m_skeleton, nullptr);
    const std::string bar(77, '!');
    const std::string framed = bar + "\n" + bar + "\nSpine Error Detected: skel4 - ";
    EXPECT_NE(Log().find(framed), std::string::npos) << Log();
    EXPECT_NE(Log().find("Spine Error Detected: skel1"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The text holds the report of skel4, the last one loaded, while the log still has the one of
    // skel1.
    EXPECT_EQ(std::string(SkeletonErrorText).rfind("Spine Error Detected: skel4 - ", 0), 0u);
}

// Each bad entry is reported with the chunk and its offset and leaves its slot empty; the good
// entries around it load.
struct FaultCase {
    const char* name;
    uint32_t word;  // byte position inside the entry to overwrite
    uint32_t value;
    const char* what;
};

class EntryFaultTest : public SpriteLoadTest, public ::testing::WithParamInterface<FaultCase> {};

// The sprites are loaded once intact, then the middle entry is damaged and the chunk is read into
// the same table. That "bad" is no longer found shows that the second load also dropped the old
// name.
TEST_P(EntryFaultTest, BadEntryLeavesAnEmptySlot) {
    const FaultCase& c = GetParam();
    pack::SpriteRecord s = Bitmap("bad", 4, 4);
    s.frames = {0};
    s.masks = {std::vector<uint8_t>(16, 1)};
    Load(1, {Bitmap("good", 1, 1), s, Bitmap("after", 1, 1)});
    // Patch the middle entry and read the chunk again.
    const uint32_t at = EntryOffset(1);
    // memcpy is used because the position is a byte offset and need not be aligned for a 32-bit
    // write.
    std::memcpy(&bytes_[at + c.word], &c.value, 4);
    GameDataChunk chunk{};
    ASSERT_TRUE(tessel_test::FindChunk(bytes_, "SPRT", &chunk));
    GameDataImage image(bytes_.data(), bytes_.size());
    std::string error;
    // Text from the intact load must not satisfy the searches below.
    Log().clear();
    ASSERT_TRUE(Sprite_Load(image, chunk, &error)) << "loading goes on";
    EXPECT_TRUE(Sprite_Exists(0));
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_TRUE(Sprite_Exists(2));
    EXPECT_EQ(Sprite_Find("bad"), -1);
    char offset[32];
    std::snprintf(offset, sizeof offset, "0x%x", at);
    EXPECT_NE(Log().find("SPRT"), std::string::npos) << Log();
    EXPECT_NE(Log().find(offset), std::string::npos) << Log();
    EXPECT_NE(Log().find(c.what), std::string::npos) << Log();
}

// The positions match the plain layout: name at 0, width at 4, height at 8, frame count at 56 and
// the first frame at 60. As signed numbers 0xFFFFFFFF is -1 and 0xFFFFFFF0 is -16. In the last row
// the height becomes 16777216, and a row 4 pixels wide packs into one byte, so the mask would need
// 16 MB.
INSTANTIATE_TEST_SUITE_P(
    Faults, EntryFaultTest,
    ::testing::Values(FaultCase{"name", 0, 0x7FFFFFF0u, "name outside the file"},
                      FaultCase{"width", 4, 0xFFFFFFFFu, "negative size"},
                      FaultCase{"frame_count", 56, 0x10000000u, "frames past the end"},
                      FaultCase{"negative_frames", 56, 0xFFFFFFF0u, "negative frame count"},
                      FaultCase{"frame_entry", 60, 0x7FFFFFF0u, "texture-page entry outside the file"},
                      FaultCase{"mask_size", 8, 0x01000000u, "packed masks past the end"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpriteLoadTest, SkeletonLengthsAreChecked) {
    pack::SpriteRecord s = Bitmap("skel", 4, 4);
    s.extended = true;
    s.type = 2;
    pack::ByteWriter b;
    // The JSON length claims 2147483632 bytes while the body ends two words later. Unlike a
    // skeleton whose text cannot be read, which stays in the table with an invalid record, a
    // length that does not fit leaves the slot empty.
    for (int32_t v : {2, 0, 0x7FFFFFF0, 4, 0}) b.I32(v);
    s.body = b.Data();
    Load(2, {s});
    EXPECT_FALSE(Sprite_Exists(0));
    EXPECT_NE(Log().find("skeleton data past the end"), std::string::npos) << Log();
}

// The radius reaches from the origin to the farthest corner and is rounded up: the root of 16 * 16
// + 16 * 16 is about 22.6 and gives 23, and the root of 125 is about 11.2 and gives 12 from either
// corner.
TEST(SpriteRecordTest, BoundingRadius) {
    EXPECT_EQ(CSprite::BoundingRadius(32, 32, 16, 16), 23);
    EXPECT_EQ(CSprite::BoundingRadius(10, 5, 0, 0), 12);
    EXPECT_EQ(CSprite::BoundingRadius(10, 5, 10, 5), 12);
    // Products beyond 32 bits stay exact enough and never wrap negative.
    EXPECT_GT(CSprite::BoundingRadius(100000, 100000, -100000, 0), 200000);
}

TEST(SpriteRecordTest, WrapsAndDefaults) {
    EXPECT_FLOAT_EQ(WrapFloat(-1, 4), 3);
    // A range of zero leaves the value as it is, where a plain remainder would have nothing to
    // divide by.
    EXPECT_FLOAT_EQ(WrapFloat(5, 0), 5);
    EXPECT_EQ(CSprite::WrapFrame(-1, 4), 3);
    EXPECT_EQ(CSprite::WrapFrame(9, 4), 1);
    // The smallest 32-bit value is one more than the count below zero, so the remainder is -1 and
    // wraps to the last frame, count - 1.
    EXPECT_EQ(CSprite::WrapFrame(-2147483648LL, 0x7FFFFFFF), 0x7FFFFFFE);

    CSprite s;
    s.m_width = 7;
    s.m_xOrigin = 3;
    s.m_preciseMasks = false;
    s.m_transparent = false;
    s.m_smooth = true;
    s.m_frameCount = 4;
    s.Clear();
    // A cleared sprite measures 1 by 1 and not 0 by 0.
    EXPECT_EQ(s.m_width, 1);
    EXPECT_EQ(s.m_height, 1);
    EXPECT_EQ(s.m_xOrigin, 0);
    EXPECT_TRUE(s.m_preciseMasks);
    EXPECT_TRUE(s.m_transparent);
    EXPECT_TRUE(s.m_preload);
    EXPECT_FALSE(s.m_smooth);
    EXPECT_EQ(s.m_frameCount, 0);
    EXPECT_EQ(s.m_playbackSpeed, 30.0f);
}

TEST(SpriteRecordTest, BBoxModes) {
    CSprite s;
    s.m_width = 20;
    s.m_height = 10;
    s.m_frameCount = 1;
    s.m_bboxLeft = 5;
    s.SetBBoxMode(3);
    EXPECT_EQ(s.m_bboxMode, kBBoxAutomatic) << "unknown mode";
    s.SetBBoxMode(kBBoxFullImage);
    EXPECT_EQ(s.m_bboxLeft, 0);
    // Edges are inclusive, so a width of 20 ends at 19 and a height of 10 at 9.
    EXPECT_EQ(s.m_bboxRight, 19);
    EXPECT_EQ(s.m_bboxBottom, 9);
    const float box[4] = {1, 2, 3, 4};
    s.SetBBox(box);
    EXPECT_EQ(s.m_bboxLeft, 0) << "only in manual mode";
    s.SetBBoxMode(kBBoxManual);
    s.SetBBox(box);
    EXPECT_EQ(s.m_bboxTop, 2);
    // The field is written directly, so nothing is recalculated until ComputeBoundingBox is
    // called.
    s.m_bboxMode = kBBoxAutomatic;
    s.m_transparent = false;
    s.ComputeBoundingBox();
    EXPECT_EQ(s.m_bboxRight, 19) << "an opaque automatic sprite covers the image";
    s.m_frameCount = 0;
    s.ComputeBoundingBox();
    EXPECT_EQ(s.m_bboxRight, 0) << "no frames: zeros";
}

TEST(SpriteRecordTest, NineSliceAttachmentAndProxy) {
    CSprite s;
    auto* first = new CNineSliceData();
    s.SetNineSlice(first);
    ASSERT_NE(s.m_proxy, nullptr) << "the collector is in use: a proxy keeps the settings";
    EXPECT_EQ(s.m_proxy->m_sprite, &s);
    // The pointer is kept because the next call clears m_proxy. The proxy outlives its tie to the
    // sprite, and its null back pointer is what shows that it no longer belongs to one.
    Sprite_GCProxy* proxy = s.m_proxy;
    s.SetNineSlice(nullptr);
    EXPECT_EQ(s.m_proxy, nullptr);
    EXPECT_EQ(proxy->m_sprite, nullptr) << "detached";
    EXPECT_FALSE(s.NineSliceEnabled());
}

}  // namespace
