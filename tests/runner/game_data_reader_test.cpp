// The checked reader refuses what a damaged file holds, naming the chunk and the offset.
#include <gtest/gtest.h>

#include "core/game_data_reader.h"
#include "pack/game_data_writer.h"

namespace {

// Builds small game-data images with the writer, damages chosen bytes and checks that
// GameDataImage and ChunkReader refuse them with the exact message. An image starts with "FORM"
// and a length word, so the first chunk has its tag at offset 8, its length at 12 and its payload
// at 16; the offsets in the expected messages follow from that. Reader tests first list the chunks
// and then open a ChunkReader on the first one.
std::vector<uint8_t> OneChunk(const std::string& tag, std::vector<uint8_t> payload) {
    pack::GameDataWriter writer;
    writer.AddRawChunk(tag, payload);
    return writer.Build();
}

TEST(GameDataImage, FormNeedsMagicAndMatchingLength) {
    std::vector<uint8_t> good = OneChunk("ABCD", {1, 2, 3, 4});
    EXPECT_TRUE(GameDataImage(good.data(), good.size()).IsForm());

    // One byte more than the length word accounts for is enough to refuse the file.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(GameDataImage(longer.data(), longer.size()).IsForm());

    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    EXPECT_FALSE(GameDataImage(magic.data(), magic.size()).IsForm());
    // Four bytes hold the magic but no length word.
    EXPECT_FALSE(GameDataImage(good.data(), 4).IsForm());
}

TEST(GameDataImage, ChunkRunningPastTheEndIsNamed) {
    std::vector<uint8_t> bytes = OneChunk("ABCD", {1, 2, 3, 4});
    // Changes the lowest byte of the little-endian length from 4 to 200.
    bytes[12] = 200;  // the chunk's length
    std::vector<GameDataChunk> chunks;
    std::string error;
    EXPECT_FALSE(GameDataImage(bytes.data(), bytes.size()).Chunks(&chunks, &error));
    EXPECT_EQ(error, "ABCD: length 200 runs past the end of the file at offset 0xc");

    std::vector<uint8_t> cut = OneChunk("ABCD", {});
    // An empty chunk is only its 8-byte header, so 6 of those bytes are left.
    cut.resize(cut.size() - 2);
    EXPECT_FALSE(GameDataImage(cut.data(), cut.size()).Chunks(&chunks, &error));
    EXPECT_EQ(error, "FORM: chunk header cut short at offset 0x8");
}

TEST(ChunkReader, ReadsPastTheChunkFailAndStayFailed) {
    std::vector<uint8_t> bytes = OneChunk("ABCD", {1, 0, 0, 0, 2, 0});
    GameDataImage image(bytes.data(), bytes.size());
    std::vector<GameDataChunk> chunks;
    std::string error;
    ASSERT_TRUE(image.Chunks(&chunks, &error));
    ChunkReader r(image, chunks[0]);
    EXPECT_EQ(r.U32(), 1u);
    // The payload has 6 bytes from 0x10. The first read takes 4, which leaves 2 at 0x14, too few
    // for another 32-bit value.
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Error(), "ABCD: 32-bit value past the end of the chunk at offset 0x14");
    EXPECT_EQ(r.U8(), 0) << "a failed reader yields nothing more";
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ChunkReader, StringOffsetsAreChecked) {
    pack::GameDataWriter writer;
    pack::ChunkBuilder& c = writer.AddChunk("NAME");
    c.String("ok");
    // Written after the 4-byte offset of "ok", hence at 0x14. The error gives this place in the
    // chunk, not the bad target.
    c.U32(0x7fffffff);  // outside the file
    std::vector<uint8_t> bytes = writer.Build();
    GameDataImage image(bytes.data(), bytes.size());
    std::vector<GameDataChunk> chunks;
    std::string error;
    ASSERT_TRUE(image.Chunks(&chunks, &error));
    ChunkReader r(image, chunks[0]);
    EXPECT_STREQ(r.String("first"), "ok");
    EXPECT_EQ(r.String("second"), nullptr);
    EXPECT_EQ(r.Error(),
              "NAME: second (string offset 0x7fffffff is not a string of the file) at offset 0x14");

    // Text that runs to the end of the image without a terminator is no string.
    std::vector<uint8_t> tail = {'F', 'O', 'R', 'M', 4, 0, 0, 0, 'a', 'b', 'c', 'd'};
    GameDataImage cut(tail.data(), tail.size());
    EXPECT_EQ(cut.String(8), nullptr);
    // Offset 0 is refused although a zero byte follows at offset 5, so a missing terminator is not
    // the reason here.
    EXPECT_EQ(cut.String(0), nullptr);
}

}  // namespace
