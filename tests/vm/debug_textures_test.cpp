// The textures and surfaces block of the paused state on a real graphics core: every texture slot
// in use, then each surface with the texture it draws into.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "gfx/graphics_window_fixture.h"
#include "gfx/surface.h"
#include "gfx/texture_table.h"
#include "vm/debug_reply_reader.h"
#include "vm/debug_state.h"

namespace {

using vm_test::NewReply;
using vm_test::ReplyReader;

// Creates three solid textures and two surfaces, drops one texture and one surface's texture, then
// checks how the written block changed. Read turns the reply into a Block, Holds searches its
// texture list, and the test compares a Block taken before the changes with one taken after. A
// last read with the flag off must give two empty lists.
struct Block {
    std::vector<int32_t> textures;
    std::vector<std::pair<int32_t, int32_t>> surfaces;  // surface id, texture id
};

// Both counts stand at the front of the block, ahead of either list, so they are read first; the
// texture ids follow, then one id pair per surface.
Block Read(bool flag) {
    std::unique_ptr<Buffer_Standard> reply(NewReply());
    Debug_WriteTexturesAndSurfaces(reply.get(), flag);
    ReplyReader r(*reply);
    Block block;
    const uint32_t textures = r.U32();
    const uint32_t surfaces = r.U32();
    for (uint32_t i = 0; i < textures; ++i) block.textures.push_back(r.S32());
    for (uint32_t i = 0; i < surfaces; ++i) {
        // The id gets its own statement because C++ leaves the order of two reads inside one
        // argument list open, which could swap surface and texture.
        const int32_t id = r.S32();
        block.surfaces.emplace_back(id, r.S32());
    }
    EXPECT_EQ(r.Left(), 0) << "the counts cover what follows";
    return block;
}

bool Holds(const std::vector<int32_t>& list, int32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

using DebugTexturesTest = gfx_test::GraphicsWindowTest;

TEST_F(DebugTexturesTest, TheBlockListsTexturesInUseAndSurfacesWithTheirTextures) {
    // The graphics core may already hold textures and surfaces, so the sizes below are compared
    // with this baseline and not with fixed numbers.
    const Block before = Read(true);
    const int first = SolidTexture(4, 4, 0xFF0000FFu);
    const int freed = SolidTexture(8, 2, 0xFF00FF00u);
    const int last = SolidTexture(2, 8, 0xFFFF0000u);
    const int32_t small = Surface_Create(16, 16, -1);
    const int32_t wide = Surface_Create(32, 8, -1);
    ASSERT_GE(small, 0);
    ASSERT_GE(wide, 0);
    Texture_Free(freed);           // after the surfaces, so no surface takes its slot again
    Surface_ReleaseTexture(wide);  // the record stays, without a texture

    const Block after = Read(true);
    EXPECT_TRUE(Holds(after.textures, first));
    EXPECT_TRUE(Holds(after.textures, last));
    EXPECT_FALSE(Holds(after.textures, freed)) << "a freed slot is not in use";
    EXPECT_TRUE(std::is_sorted(after.textures.begin(), after.textures.end())) << "slot order";
    // Three solid textures and two surface textures make five; the freed one and the released one
    // leave three.
    EXPECT_EQ(after.textures.size(), before.textures.size() + 3) << "two textures and the small surface's";

    ASSERT_EQ(after.surfaces.size(), before.surfaces.size() + 2);
    const auto find = [&](int32_t id) {
        return *std::find_if(after.surfaces.begin(), after.surfaces.end(),
                             [id](auto s) { return s.first == id; });
    };
    EXPECT_GE(find(small).second, 0);
    EXPECT_TRUE(Holds(after.textures, find(small).second)) << "a surface's texture is a slot in use";
    EXPECT_EQ(find(wide).second, -1) << "released: no texture";

    const Block off = Read(false);
    EXPECT_TRUE(off.textures.empty());
    EXPECT_TRUE(off.surfaces.empty());
}

}  // namespace
