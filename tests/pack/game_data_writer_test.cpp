// The writer lays out files the runtime's reader accepts: FORM length, chunk order, pooled strings
// and label references all resolve to the right file offsets.
#include <gtest/gtest.h>

#include <cstring>

#include "core/game_data_reader.h"
#include "core/little_endian.h"
#include "pack/chunk_writers.h"
#include "pack/game_data_writer.h"

namespace {

// Holds the file bytes beside the chunk list the reader made of them, so a test can check what the
// reader reports against the raw bytes at the same offset. Image() builds its reader over the
// buffer at each call; none is stored in the struct.
struct Parsed {
    std::vector<uint8_t> bytes;
    std::vector<GameDataChunk> chunks;
    GameDataImage Image() const { return GameDataImage(bytes.data(), bytes.size()); }
    const GameDataChunk& Find(const char* tag) const {
        for (const auto& c : chunks)
            if (std::strcmp(c.tag, tag) == 0) return c;
        throw std::runtime_error(std::string("no chunk ") + tag);
    }
};

// Uses EXPECT and not ASSERT because gtest's ASSERT macros need a void function. After a failure
// it still returns what was read, so callers assert the chunk count before they index.
Parsed Parse(std::vector<uint8_t> bytes) {
    Parsed p{std::move(bytes), {}};
    GameDataImage image = p.Image();
    EXPECT_TRUE(image.IsForm());
    std::string error;
    EXPECT_TRUE(image.Chunks(&p.chunks, &error)) << error;
    return p;
}

TEST(GameDataWriter, EmptyFileIsAFormWithNoChunks) {
    pack::GameDataWriter writer;
    Parsed p = Parse(writer.Build());
    // The tag and the length word make 8 bytes. The length counts only what follows them, hence 0
    // here, and with no string used no string chunk is added.
    ASSERT_EQ(p.bytes.size(), 8u);
    EXPECT_EQ(std::memcmp(p.bytes.data(), "FORM", 4), 0);
    EXPECT_EQ(LE_ReadU32(p.bytes.data() + 4), 0u);
    EXPECT_TRUE(p.chunks.empty());
}

TEST(GameDataWriter, ChunksKeepTheirOrderAndPayload) {
    pack::GameDataWriter writer;
    writer.AddRawChunk("AAAA", {1, 2, 3});
    writer.AddChunk("BBBB").U32(0xdeadbeef);
    writer.AddRawChunk("CCCC", {});
    Parsed p = Parse(writer.Build());
    ASSERT_EQ(p.chunks.size(), 3u);
    EXPECT_STREQ(p.chunks[0].tag, "AAAA");
    // 8 bytes of FORM header and 8 of the chunk's own tag and length come before the first
    // payload.
    EXPECT_EQ(p.chunks[0].offset, 16u);
    EXPECT_EQ(p.chunks[0].length, 3u);
    EXPECT_EQ(p.bytes[p.chunks[0].offset + 2], 3);
    EXPECT_STREQ(p.chunks[1].tag, "BBBB");
    EXPECT_EQ(p.chunks[1].offset, 16u + 3 + 8);  // no padding between chunks
    EXPECT_EQ(LE_ReadU32(p.bytes.data() + p.chunks[1].offset), 0xdeadbeefu);
    EXPECT_STREQ(p.chunks[2].tag, "CCCC");
    EXPECT_EQ(p.chunks[2].length, 0u);
}

TEST(GameDataWriter, StringsArePooledInAStringChunk) {
    pack::GameDataWriter writer;
    // The builder is a reference to a chunk inside the writer, so what is added through it later
    // still reaches Build().
    pack::ChunkBuilder& c = writer.AddChunk("NAME");
    c.String("hello");
    c.String("world");
    c.String("hello");
    c.NullString();
    Parsed p = Parse(writer.Build());
    // The string chunk was never asked for: the writer appends it after the last chunk once a
    // string is used.
    ASSERT_EQ(p.chunks.size(), 2u);
    EXPECT_STREQ(p.chunks[1].tag, "STRG");

    GameDataImage image = p.Image();
    ChunkReader r(image, p.Find("NAME"));
    const uint32_t first = LE_ReadU32(p.bytes.data() + p.chunks[0].offset);
    EXPECT_STREQ(r.String("first"), "hello");
    EXPECT_STREQ(r.String("second"), "world");
    EXPECT_STREQ(r.String("third"), "hello");
    EXPECT_EQ(r.String("none"), nullptr);
    EXPECT_TRUE(r.Ok()) << r.Error();
    EXPECT_EQ(LE_ReadU32(p.bytes.data() + p.chunks[0].offset + 8), first) << "the same text is stored once";

    // STRG: count, then the file offset of each entry, each entry a length and the text.
    ChunkReader s(image, p.Find("STRG"));
    // Four string fields give two entries: the repeated text shares one and the null string has
    // none.
    ASSERT_EQ(s.U32(), 2u);
    uint32_t entry = s.U32();
    EXPECT_EQ(LE_ReadU32(p.bytes.data() + entry), 5u);
    // A string field holds the offset of the text itself, 4 bytes past the entry's start, where
    // the length lies.
    EXPECT_EQ(entry + 4, first);
}

TEST(GameDataWriter, StringChunkCanBePlacedFirst) {
    pack::GameDataWriter writer;
    // This only fixes the chunk's place. Its strings are collected from chunks added afterwards,
    // and no second string chunk follows at the end.
    writer.AddStringChunk();
    writer.AddChunk("NAME").String("x");
    Parsed p = Parse(writer.Build());
    ASSERT_EQ(p.chunks.size(), 2u);
    EXPECT_STREQ(p.chunks[0].tag, "STRG");
    GameDataImage image = p.Image();
    ChunkReader r(image, p.Find("NAME"));
    EXPECT_STREQ(r.String("name"), "x");
}

TEST(GameDataWriter, LabelsResolveToFileOffsetsAcrossChunks) {
    pack::GameDataWriter writer;
    pack::ChunkBuilder& list = writer.AddChunk("LIST");
    list.U32(2);
    list.Ref("rec0");
    list.Ref("rec1");
    // `list` is used again below, so adding a chunk must leave references to earlier builders
    // valid.
    pack::ChunkBuilder& data = writer.AddChunk("DATA");
    data.U32(7);
    data.Label("rec1");
    data.U32(11);
    list.Label("rec0");  // labels may be defined after the references
    list.U32(5);
    Parsed p = Parse(writer.Build());
    const auto& l = p.Find("LIST");
    // The inner read fetches the stored offset, the outer one the value there. LIST's payload
    // starts at 16 and rec0 is 12 bytes in, so the field holds 28. DATA's payload starts at 40 and
    // rec1 follows its first word, at 44.
    EXPECT_EQ(LE_ReadU32(p.bytes.data() + LE_ReadU32(p.bytes.data() + l.offset + 4)), 5u);
    EXPECT_EQ(LE_ReadU32(p.bytes.data() + LE_ReadU32(p.bytes.data() + l.offset + 8)), 11u);
}

TEST(GameDataWriter, RejectsBadTagsAndUndefinedLabels) {
    pack::GameDataWriter writer;
    EXPECT_THROW(writer.AddChunk("ABC"), std::runtime_error);
    // Four characters are not enough; a control character is refused too.
    EXPECT_THROW(writer.AddChunk("AB\nC"), std::runtime_error);
    writer.AddChunk("REFS").Ref("nowhere");
    // An undefined label shows only at Build(), since a label may be set after its reference.
    EXPECT_THROW(writer.Build(), std::runtime_error);
}

TEST(GameDataWriter, ByteWriterIsLittleEndian) {
    pack::ByteWriter w;
    w.U16(0x0102);
    w.U32(0x03040506);
    w.U64(0x0708090a0b0c0d0eULL);
    w.F32(1.5f);
    w.F64(-2.25);
    // The fields end at 2 + 4 + 8 + 4 + 8 = 26 bytes, and aligning to 8 pads them to 32.
    w.Align(8);
    const auto& d = w.Data();
    EXPECT_EQ(LE_ReadU16(d.data()), 0x0102);
    EXPECT_EQ(LE_ReadU32(d.data() + 2), 0x03040506u);
    EXPECT_EQ(LE_ReadU64(d.data() + 6), 0x0708090a0b0c0d0eULL);
    EXPECT_EQ(LE_ReadF32(d.data() + 14), 1.5f);
    EXPECT_EQ(LE_ReadF64(d.data() + 18), -2.25);
    EXPECT_EQ(d.size(), 32u);
}

// The header's room order sits where each bytecode version puts it; the fields before it stay put.
class HeaderLayout : public ::testing::TestWithParam<std::pair<int, uint32_t>> {};

TEST_P(HeaderLayout, RoomOrderAndFieldsAtTheirOffsets) {
    auto [version, order_at] = GetParam();
    pack::HeaderInfo h;
    h.bytecode_version = static_cast<uint8_t>(version);
    h.project_name = "Proj";
    h.display_name = "Shown";
    h.window_width = 1024;
    h.window_height = 600;
    h.window_flags = 0x52;
    h.game_speed = 29.5f;
    h.game_id = 77;
    h.room_order = {3, 1, 2};
    pack::GameDataWriter writer;
    pack::WriteHeaderChunk(writer, h);
    Parsed p = Parse(writer.Build());
    const auto& g = p.Find("GEN8");
    GameDataImage image = p.Image();
    ChunkReader r(image, g);
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(r.U8(), version);
    r.Seek(20);
    EXPECT_EQ(r.U32(), 77u);
    r.Seek(40);
    EXPECT_STREQ(r.String("project name"), "Proj");
    // In version 7 the room order starts at 44, right behind the project name at 40, so there are
    // no window fields to read.
    if (version >= 8) {
        r.Seek(60);
        EXPECT_EQ(r.U32(), 1024u);
        EXPECT_EQ(r.U32(), 600u);
        EXPECT_EQ(r.U32(), 0x52u);
        EXPECT_EQ(r.F32(), 29.5f);  // the game speed
    }
    // Versions 8 and 9 have their room order at 100, the place that holds the display name from
    // version 10 on.
    if (version >= 10) {
        r.Seek(100);
        EXPECT_STREQ(r.String("display name"), "Shown");
    }
    r.Seek(order_at);
    // The first 3 is the count, the second the first room of {3, 1, 2}.
    EXPECT_EQ(r.I32(), 3);
    EXPECT_EQ(r.I32(), 3);
    EXPECT_EQ(r.I32(), 1);
    EXPECT_EQ(r.I32(), 2);
    // The order closes the chunk in the versions listed below, so a stray or missing field before
    // it shows up here as well.
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_TRUE(r.Ok()) << r.Error();
}

// Each pair is a bytecode version and the payload offset of its room order. Versions 14 and 17
// share one offset, so nothing moves between those two.
INSTANTIATE_TEST_SUITE_P(Versions, HeaderLayout,
                         ::testing::Values(std::pair{7, 0x2Cu}, std::pair{8, 0x64u}, std::pair{9, 0x64u},
                                           std::pair{10, 0x68u}, std::pair{11, 0x70u}, std::pair{12, 0x78u},
                                           std::pair{13, 0x7Cu}, std::pair{14, 0x80u}, std::pair{17, 0x80u}));

}  // namespace
