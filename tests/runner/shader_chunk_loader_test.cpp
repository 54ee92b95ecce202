// The shader chunk through the loader's walk: its records are there by name after the load, and an
// entry that leaves the file stops the load with the chunk's message.
#include <gtest/gtest.h>

#include "core/little_endian.h"
#include "gfx/shader.h"
#include "loader_test_support.h"
#include "pack/chunk_writers.h"
#include "pack/shader_chunk_writer.h"

namespace {

using loader_test::LoaderTest;

class ShaderChunkLoaderTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        Shader_RegisterWithLoader();
    }
    void TearDown() override {
        Runner_RegisterChunkReader("SHDR", nullptr);
        Shader_FreeAll();
        LoaderTest::TearDown();
    }
    // Entries without GLSL texts, so nothing reaches the driver.
    void Write(uint32_t nameOffset = 0) {
        pack::GameDataWriter w;
        pack::WriteHeaderChunk(w, pack::HeaderInfo{});
        pack::ShaderRecord a;
        a.name = "shd_first";
        pack::ShaderRecord b;
        b.name = "shd_second";
        pack::WriteShaderChunk(w, {a, b});
        WriteGame(w);
        if (!nameOffset) return;
        GameDataChunk chunk{};
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "SHDR", &chunk));
        const uint32_t second = LE_ReadU32(bytes_.data() + chunk.offset + 8);
        LE_WriteU32(bytes_.data() + second, nameOffset);
        tessel_test::WriteFileBytes("assets/game.unx", bytes_);
    }
};

TEST_F(ShaderChunkLoaderTest, RecordsAreReadByTheWalk) {
    Write();
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    EXPECT_EQ(Shader_Find("shd_second"), 1);
    EXPECT_TRUE(Logged("Invalid shader (is it marked as incompatible type for this target?) \"shd_first\":"));
    EXPECT_STREQ(Shader_Get(0)->errorText, "Invalid shader");
}

TEST_F(ShaderChunkLoaderTest, ABadEntryStopsTheLoad) {
    Write(0x7FFFFFF0u);
    EXPECT_FALSE(LoadAll());
    EXPECT_TRUE(
        Logged("SHDR: shader name (string offset 0x7ffffff0 is not a string of the file) at offset 0x"))
        << loader_test::Captured();
}

}  // namespace
