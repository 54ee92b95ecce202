// Skeletal sprites drawn on the real driver: the vertices each attachment sends to the batch, slot
// blend modes in pixels, tint black through a game shader's uniform (draw calls counted),
// clipping, the temporary instances of the draw_skeleton forms and the collision outlines.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/game_data_reader.h"
#include "draw/draw_state.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_view.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/shader.h"
#include "pack/game_data_writer.h"
#include "pack/shader_chunk_writer.h"
#include "support/skeleton_fixture.h"
#include "support/test_support.h"

namespace {

using gfx_test::GraphicsWindowTest;

// Builds small skeletons in memory, draws them and checks the vertices waiting in the batch, the
// pixels or the number of draw calls. Free functions describe slots and attachments, a Rig gathers
// them, and the fixture's Make writes them as skeleton JSON and loads that into a sprite it keeps
// until TearDown. Waiting vertices can be read only until the next flush or reset, so several
// tests draw once and flush to settle the texture state, then draw again and read. Depth, drawing
// colour, blend switch and shader are globals shared with the draw code, put back by the test or
// by TearDown.
constexpr uint32_t kWhite = 0xFFFFFFu;

// Puts the slot on the root bone, so its attachment is centred on the draw position unless a test
// changes the bone.
pack::SkeletonSlotDesc Slot(const std::string& name, const std::string& attachment) {
    pack::SkeletonSlotDesc s;
    s.name = name;
    s.bone = "root";
    s.attachment = attachment;
    return s;
}

// The slot and attachment names must match those given to Slot, or the slot finds nothing to show.
pack::SkeletonAttachmentDesc Attachment(const std::string& slot, const std::string& name, const char* type) {
    pack::SkeletonAttachmentDesc a;
    a.slot = slot;
    a.name = name;
    a.type = type;
    // One atlas region serves each attachment, so the tests differ in geometry and not in texture.
    a.path = "body";
    a.width = a.height = 16;
    return a;
}

// A 16 x 16 square mesh: 4 vertices, `triangles` triangles over them.
pack::SkeletonAttachmentDesc Mesh(const std::string& slot, int triangles) {
    pack::SkeletonAttachmentDesc a = Attachment(slot, slot, "mesh");
    // Skeleton space has y pointing up, so the two vertices at y -8 are the lower edge and take v
    // = 1, the bottom of the region.
    a.vertices = {-8, -8, 8, -8, 8, 8, -8, 8};
    a.uvs = {0, 1, 1, 1, 1, 0, 0, 0};
    a.hull = 4;
    // The same triangle is added each time. The index count grows by three per step while the
    // vertices stay at four: 6000 triangles give 18000 indices.
    for (int t = 0; t < triangles; ++t) a.triangles.insert(a.triangles.end(), {0, 1, 2});
    return a;
}

// Points are x, y pairs around the slot's bone. The type decides the use: a bounding box is an
// outline and draws nothing in a normal draw, a clipping polygon cuts other slots.
pack::SkeletonAttachmentDesc Polygon(const std::string& slot, const char* type, std::vector<float> points) {
    pack::SkeletonAttachmentDesc a = Attachment(slot, slot, type);
    a.vertices = std::move(points);
    return a;
}

// Slot order is draw order: the vertices of slots[0] come first in the batch, which the tests rely
// on when they index it.
struct Rig {
    std::vector<pack::SkeletonSlotDesc> slots;
    std::vector<pack::SkeletonAttachmentDesc> attachments;
    std::vector<pack::SkeletonAnimationDesc> animations;
};

class SkeletonDrawTest : public GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        // The base may skip or fail when it sets up the window. Returning from this override is
        // needed because a skip or fatal failure there does not leave the calling function.
        if (IsSkipped() || HasFatalFailure()) return;
        Sprite_Init();
        Graphics_CullingOff = 0;
        Graphics_InvalidateViewBounds();
        Graphics_Clear(0, 0, 1, 1.0f);
        // Sends out whatever was left waiting, so a test begins with an empty batch.
        Graphics_FlushBatch();
        g_SkeletonBlendModes = false;
    }
    void TearDown() override {
        g_SkeletonBlendModes = false;
        // The shader is unset and the batch flushed before Shader_FreeAll, so no waiting vertices
        // or pending change still refer to a freed shader.
        Shader_SetPending(nullptr);
        Graphics_FlushBatch();
        Shader_FreeAll();
        // Skeletons are freed while the window still exists, since the base TearDown runs last.
        for (auto& s : sprites_)
            if (s->m_skeleton) s->m_skeleton->Free();
        sprites_.clear();
        Sprite_Init();
        GraphicsWindowTest::TearDown();
    }

    // A skeletal sprite over one white page (or none), its slots on the root bone.
    const CSprite* Make(const Rig& rig, bool textured = true) {
        // Returns a pointer owned by sprites_. It stays valid when later calls grow the vector,
        // because only the unique_ptr moves and not the sprite.
        pack::SkeletonDesc d;
        pack::SkeletonBoneDesc root, arm;
        root.name = "root";
        // The arm hangs from the root and is used only by rigs that name it, such as the rotating
        // one.
        arm.name = "arm";
        arm.parent = "root";
        d.bones = {root, arm};
        d.slots = rig.slots;
        pack::SkeletonSkinDesc skin;
        skin.name = "default";
        skin.attachments = rig.attachments;
        d.skins = {skin};
        d.defaultSkin = "default";
        d.animations = rig.animations;
        const uint8_t white[4] = {255, 255, 255, 255};
        std::vector<pack::SkeletonBodyTexture> pages;
        // With no page the skeleton still loads, but its regions have no texture to draw with.
        if (textured) pages.push_back(pack::SolidSkeletonTexture(64, 64, white));
        // The body's bytes hold the pages, which upload when first drawn: kept as long as the sprite.
        bodies_.push_back(
            tessel_test::MakeSkeletonBody(pack::WriteSkeletonJson(d), tessel_test::SmallAtlas(), pages));
        const tessel_test::SkeletonBody& body = bodies_.back();
        auto sprite = std::make_unique<CSprite>();
        sprite->m_type = kSpriteSkeleton;
        sprite->m_frameCount = 0x7FFFFFFF;
        sprite->m_skeleton = std::make_unique<CSkeletonSprite>();
        body.LoadInto(*sprite->m_skeleton);
        // A non-fatal check, since ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(sprite->m_skeleton->IsValid());
        sprites_.push_back(std::move(sprite));
        return sprites_.back().get();
    }

    // Draws without an animation name at frame 0, unscaled and unrotated. A 16 wide attachment at
    // the default position therefore spans 92 to 108 on both axes.
    static void Draw(const CSprite* s, uint32_t colour, float alpha, float x = 100, float y = 100) {
        CSkeletonSprite::Draw(s, nullptr, nullptr, colour, nullptr, 0, x, y, 1, 1, 0, alpha);
    }

    // Draw calls made by `draw` and the flush after it.
    template <typename F>
    static int DrawCalls(F draw) {
        // Vertices waiting from earlier work go out before the count is read, and the flush after
        // the draw makes its last batch count too.
        Graphics_FlushBatch();
        const int before = g_VertexBatch.batchCount;
        draw();
        Graphics_FlushBatch();
        return g_VertexBatch.batchCount - before;
    }

    std::vector<std::unique_ptr<CSprite>> sprites_;
    std::vector<tessel_test::SkeletonBody> bodies_;
};

// Checks the raw vertices of a region, a mesh and a bounding box: count, corner order, depth,
// packed colour, position and texture coordinates.
TEST_F(SkeletonDrawTest, AttachmentsBecomeTriangleListsInTheBatch) {
    Rig rig;
    rig.slots = {Slot("r", "r"), Slot("m", "m"), Slot("bb", "bb")};
    // Red keeps its default. Distinct values in the other channels show up if two bytes of the
    // packed colour are swapped.
    rig.slots[0].color[1] = 0.5f;
    rig.slots[0].color[2] = 0.25f;
    rig.slots[0].color[3] = 0.5f;
    rig.attachments = {Attachment("r", "r", "region"), Mesh("m", 2),
                       Polygon("bb", "boundingbox", {0, 0, 4, 0, 4, 4})};
    const CSprite* s = Make(rig);
    const float depth = g_GraphicsDepth;
    g_GraphicsDepth = 7;
    Draw(s, kWhite, 0.5f);  // settles the texture state
    Graphics_FlushBatch();
    Draw(s, kWhite, 0.5f);
    // Restored before the ASSERT, which would leave the function on failure and let depth 7 leak
    // into later tests.
    g_GraphicsDepth = depth;
    ASSERT_EQ(PendingCount(), 12) << "a quad's six, the mesh's six indices, nothing for the box";
    EXPECT_EQ(g_VertexBatch.primitive, kPrimTriangleList);
    EXPECT_EQ(g_VertexBatch.layout, 24);
    const TexturedVertex* v = Pending();
    // Corners 0, 1, 2, 2, 3, 0.
    EXPECT_EQ(v[2].x, v[3].x);
    EXPECT_EQ(v[2].y, v[3].y);
    EXPECT_EQ(v[0].x, v[5].x);
    EXPECT_EQ(v[0].y, v[5].y);
    EXPECT_NE(v[0].x, v[2].x);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(v[i].z, 7) << i;
    // trunc(255 x 1, 255 x 0.5, 255 x 0.25) and alpha trunc(0.5 x 0.5 x 255).
    EXPECT_EQ(v[0].colour, 0x3F3F7FFFu);
    EXPECT_EQ(v[6].colour, 0x7FFFFFFFu) << "the mesh's white slot under alpha 0.5";
    // The mesh's first triangle is its vertices 0, 1, 2 around (100, 100).
    EXPECT_FLOAT_EQ(v[6].x, 92);
    EXPECT_FLOAT_EQ(v[7].x, 108);
    EXPECT_FLOAT_EQ(v[6].u, 0);
    // The region is 16 texels wide on a 64 texel page, and 16 / 64 = 0.25.
    EXPECT_FLOAT_EQ(v[7].u, 0.25f) << "the region's right edge on the 64-wide page";
    Graphics_ResetBatch();
    Draw(s, 0x0000FF, 1);
    // Pure red zeroes the slot's green and blue. The mask drops alpha, which is not the point
    // here.
    EXPECT_EQ(Pending()[0].colour & 0xFFFFFFu, 0x0000FFu) << "the drawing colour scales each byte";

    // Pages without a texture are skipped.
    Graphics_ResetBatch();
    Draw(Make(rig, false), kWhite, 1);
    EXPECT_EQ(PendingCount(), 0);
}

// A mesh too big for one batch is written in pieces. A piece that was lost or cut a triangle apart
// would change the total or the last vertices.
TEST_F(SkeletonDrawTest, LargeMeshesGoOutInWholeTrianglesOverSeveralBatches) {
    Rig rig;
    rig.slots = {Slot("m", "m")};
    rig.attachments = {Mesh("m", 6000)};  // 18000 indices, more than one batch takes
    const CSprite* s = Make(rig);
    Draw(s, kWhite, 1);
    Graphics_FlushBatch();
    Graphics_ResetBatch();
    Draw(s, kWhite, 1);
    EXPECT_EQ(PendingCount(), 18000) << "every piece reserved and written";
    const TexturedVertex* v = Pending();
    // The last triangle fills indices 17997 to 17999 with mesh vertices 0, 1 and 2, so it starts
    // at x 92 and ends at 108.
    EXPECT_FLOAT_EQ(v[17999].x, 108) << "the last triangle whole";
    EXPECT_FLOAT_EQ(v[17997].x, 92);
}

// Compares the same additive slot with the switch off and on, then checks that drawing leaves the
// blend state as it found it.
TEST_F(SkeletonDrawTest, SlotBlendModesApplyOnlyWhileSwitchedOn) {
    Rig rig;
    rig.slots = {Slot("r", "r")};
    rig.slots[0].blend = 1;  // additive
    rig.attachments = {Attachment("r", "r", "region")};
    const CSprite* s = Make(rig);
    const auto drawn_over_red = [&](bool modes) {
        g_SkeletonBlendModes = modes;
        // Clearing on each call keeps the first result from showing beneath the second.
        Graphics_Clear(0x000064, 0, 1, 1.0f);
        Draw(s, 0x006400, 1);
        Graphics_FlushBatch();
        return Pixel(100, 100);
    };
    Graphics_Clear(0x000064, 0, 1, 1.0f);
    Graphics_FlushBatch();
    const uint32_t red = Pixel(100, 100);
    const uint32_t normal = drawn_over_red(false);
    EXPECT_NE(normal, red);
    const uint32_t additive = drawn_over_red(true);
    // Red 0x000064 and green 0x006400 share no bits, so OR equals their sum, 0x006464. With other
    // colours the sum could carry and this check would not hold.
    EXPECT_EQ(additive, normal | red) << "source alpha and one";

    const uint32_t before[4] = {GPUState::GetRenderState(6), GPUState::GetRenderState(7),
                                GPUState::GetRenderState(34), GPUState::GetRenderState(35)};
    g_SkeletonBlendModes = true;
    Draw(s, kWhite, 1);
    // Read straight after Draw with no flush between, so the draw itself must have put the states
    // back.
    EXPECT_EQ(GPUState::GetRenderState(6), before[0]);
    EXPECT_EQ(GPUState::GetRenderState(7), before[1]);
    EXPECT_EQ(GPUState::GetRenderState(34), before[2]);
    EXPECT_EQ(GPUState::GetRenderState(35), before[3]);
}

// The dark colour is a uniform, which holds for a whole draw call. Vertices already waiting must
// go out before it changes, and the draw call count shows when that happens.
TEST_F(SkeletonDrawTest, TintBlackFlushesOnlyWhenTheDarkColourChanges) {
    // Positions pass through untransformed, so geometry near (100, 100) falls outside clip space.
    // That is fine here, as the test counts draw calls and reads no pixels.
    const std::string vs =
        "#version 120\nattribute vec3 in_Position;\nattribute vec4 in_Colour;\nattribute vec2 "
        "in_TextureCoord;\n"
        "varying vec4 v_vColour;\nvoid main() { gl_Position = vec4(in_Position, 1.0); v_vColour = in_Colour; "
        "}\n";
    // The uniform is added to the output so that the GLSL compiler keeps it. An unused one may be
    // dropped and then has no location.
    const std::string tinted =
        "#version 120\nuniform vec4 tk_SpineTintBlackColour;\nvarying vec4 v_vColour;\n"
        "void main() { gl_FragColor = v_vColour + tk_SpineTintBlackColour; }\n";
    const std::string plain =
        "#version 120\nvarying vec4 v_vColour;\nvoid main() { gl_FragColor = v_vColour; }\n";
    pack::GameDataWriter w;
    pack::WriteShaderChunk(
        w, {pack::GlslShader("shd_tint", vs, tinted), pack::GlslShader("shd_plain", vs, plain)});
    const std::vector<uint8_t> bytes = w.Build();
    GameDataChunk chunk{};
    ASSERT_TRUE(tessel_test::FindChunk(bytes, "SHDR", &chunk));
    GameDataImage image(bytes.data(), bytes.size());
    std::string error;
    ASSERT_TRUE(Shader_LoadChunk(image, chunk, &error)) << error;
    // Without a location no tint flush would occur, and the counts below would fail for a less
    // obvious reason.
    ASSERT_GE(Shader_GetUniform(Shader_Get(0), "tk_SpineTintBlackColour"), 0);

    Rig same, differs;
    for (const char* n : {"a", "b", "c"}) {
        same.slots.push_back(Slot(n, n));
        same.slots.back().hasDark = true;
        same.slots.back().dark[0] = 0.2f;
        same.attachments.push_back(Attachment(n, n, "region"));
    }
    differs = same;
    // The first two slots keep 0.2 and the third takes 0.6, giving one change within a draw and
    // another when the sprite is drawn again.
    differs.slots[2].dark[0] = 0.6f;
    const CSprite* one = Make(same);
    const CSprite* two = Make(differs);

    Shader_SetPending(Shader_Get(0));
    Graphics_FlushBatch();
    Draw(one, kWhite, 1);  // the first draw after a shader change sends the uniform
    EXPECT_EQ(DrawCalls([&] { Draw(one, kWhite, 1); }), 1) << "equal dark colours share one draw call";
    EXPECT_EQ(DrawCalls([&] { Draw(two, kWhite, 1); }), 2) << "the third slot's colour flushes once";
    // The uniform still holds 0.6 from the previous draw, so the first slot sets it back to 0.2.
    // The batch is empty then, and only the change at the third slot adds a draw call.
    EXPECT_EQ(DrawCalls([&] { Draw(two, kWhite, 1); }), 2) << "its change back comes before any vertex";

    // Another shader is looked up again: without the uniform nothing flushes.
    Shader_SetPending(Shader_Get(1));
    Graphics_FlushBatch();
    EXPECT_EQ(DrawCalls([&] { Draw(two, kWhite, 1); }), 1);
    Shader_SetPending(nullptr);
    Graphics_FlushBatch();
    EXPECT_EQ(DrawCalls([&] { Draw(two, kWhite, 1); }), 1) << "no shader, no tint";
}

// The clip slot comes first in draw order and cuts what follows up to and including its end slot.
// A later slot must come out whole.
TEST_F(SkeletonDrawTest, ClippingCutsTheSlotsUpToItsEndSlot) {
    Rig rig;
    rig.slots = {Slot("clip", "clip"), Slot("inside", "inside"), Slot("after", "after")};
    // The polygon covers x -8 to 0, the left half of the 16 wide regions, so its right edge lies
    // at x 100 on screen.
    rig.attachments = {Polygon("clip", "clipping", {-8, -8, 0, -8, 0, 8, -8, 8}),
                       Attachment("inside", "inside", "region"), Attachment("after", "after", "region")};
    rig.attachments[0].end = "inside";
    const CSprite* s = Make(rig);
    Draw(s, kWhite, 1);
    Graphics_FlushBatch();
    Graphics_ResetBatch();
    Draw(s, kWhite, 1);
    const int n = PendingCount();
    // More than the six vertices of the unclipped quad, so the clipped region did leave something
    // to check.
    ASSERT_GT(n, 6);
    const TexturedVertex* v = Pending();
    // The last six vertices belong to the slot after the clip and are left out. The small margin
    // allows for rounding where the cut edge is computed.
    for (int i = 0; i < n - 6; ++i) EXPECT_LE(v[i].x, 100.001f) << "clipped to the left half: " << i;
    // A quad's first three vertices are corners 0, 1 and 2, which reach both sides, so their
    // greatest x is the right edge.
    EXPECT_FLOAT_EQ(std::max({v[n - 6].x, v[n - 5].x, v[n - 4].x}), 108) << "past its end slot: whole";

    // In pixels: only the left half of the first region shows.
    Graphics_Clear(0, 0, 1, 1.0f);
    Rig only = rig;
    // The unclipped slot is removed, as it would cover the right half and hide the cut.
    only.slots.pop_back();
    only.attachments.pop_back();
    Draw(Make(only), kWhite, 1);
    Graphics_FlushBatch();
    EXPECT_NE(Pixel(96, 100), 0u);
    // x 104 lies inside the region's 92 to 108 but right of the cut at 100, so the cleared colour
    // remains.
    EXPECT_EQ(Pixel(104, 100), 0u);
}

// Draws by time, by frame and from a copied instance must give the same pose for the same moment.
// The arm turns from 0 to 90 degrees over one second, so neighbouring frames place the corners
// differently.
TEST_F(SkeletonDrawTest, TemporaryInstancesPoseTheAskedFrame) {
    Rig rig;
    rig.slots = {Slot("r", "r")};
    rig.slots[0].bone = "arm";  // the root takes the draw's own angle
    rig.attachments = {Attachment("r", "r", "region")};
    pack::SkeletonAnimationDesc spin;
    spin.name = "spin";
    pack::SkeletonTimelineDesc turn;
    turn.kind = "rotate";
    turn.target = "arm";
    pack::SkeletonKeyDesc k0, k1;
    k1.time = 1;
    k0.values = {0};
    k1.values = {90};
    turn.keys = {k0, k1};
    spin.timelines = {turn};
    pack::SkeletonAnimationDesc still;
    still.name = "still";
    // The still animation comes first so that a draw without a name can be told apart from one
    // that names the spin.
    rig.animations = {still, spin};
    const CSprite* s = Make(rig);
    // Flattens the waiting vertices to x, y pairs, so whole poses compare with one equality.
    const auto corners = [] {
        std::vector<float> at;
        for (int i = 0; i < PendingCount(); ++i) at.insert(at.end(), {Pending()[i].x, Pending()[i].y});
        return at;
    };
    // Emptying the batch first means the corners belong to this draw alone.
    const auto pose = [&](auto draw) {
        Graphics_FlushBatch();
        Graphics_ResetBatch();
        draw();
        return corners();
    };
    // 0.5 s at 30 frames per second (no room) is frame 15 of the named animation.
    const auto at_half =
        pose([&] { CSkeletonSprite::DrawTime(s, "spin", nullptr, kWhite, 0.5f, 100, 100, 1, 1, 0, 1); });
    const auto at_15 =
        pose([&] { CSkeletonSprite::Draw(s, "spin", nullptr, kWhite, nullptr, 15, 100, 100, 1, 1, 0, 1); });
    const auto at_14 =
        pose([&] { CSkeletonSprite::Draw(s, "spin", nullptr, kWhite, nullptr, 14, 100, 100, 1, 1, 0, 1); });
    const auto first =
        pose([&] { CSkeletonSprite::Draw(s, nullptr, nullptr, kWhite, nullptr, 15, 100, 100, 1, 1, 0, 1); });
    // Six vertices with two coordinates each. This also stops the equality below from passing on
    // two empty lists.
    ASSERT_EQ(at_half.size(), 12u);
    EXPECT_EQ(at_half, at_15);
    EXPECT_NE(at_14, at_15);
    EXPECT_NE(first, at_15) << "no name: the first animation, which holds still";

    // A copy of an instance's skeleton poses as a temporary one does, the source left alone.
    CSkeletonInstance source;
    source.Init(s->m_skeleton->Data());
    source.SetAnimation("spin");
    EXPECT_EQ(pose([&] {
                  CSkeletonSprite::DrawInstanceCopy(s, source, "spin", nullptr, kWhite, 15, 100, 100, 1, 1, 0,
                                                    1);
              }),
              at_15);
    // The copy was posed at frame 15. A source frame still at 0 shows that the pose did not go
    // through to the original.
    EXPECT_EQ(source.m_frame, 0);
}

// Collision outlines are checked first without a shader, by count alone, then with one, where the
// lines wait in the batch and can be compared one by one.
TEST_F(SkeletonDrawTest, OutlinesDrawTheBoxThenEachPolygonClosed) {
    Rig rig;
    rig.slots = {Slot("bb", "bb")};
    // The y of -20 points down in skeleton space and lands at 120 on screen, so the bounding box
    // runs from (100, 100) to (110, 120).
    rig.attachments = {Polygon("bb", "boundingbox", {0, 0, 10, 0, 0, -20})};
    const CSprite* s = Make(rig);
    Graphics_FlushBatch();
    Graphics_ResetBatch();
    CSkeletonSprite::DrawCollision(s, nullptr, s, 0, 100, 100, 1, 1, 0);
    const int plain = PendingCount();
    EXPECT_GT(plain, 0) << "through the plain line drawer";

    pack::GameDataWriter w;
    const std::string vs =
        "#version 120\nattribute vec3 in_Position;\nvoid main() { gl_Position = vec4(in_Position, 1.0); }\n";
    pack::WriteShaderChunk(
        w, {pack::GlslShader("shd", vs, "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n")});
    const std::vector<uint8_t> bytes = w.Build();
    GameDataChunk chunk{};
    ASSERT_TRUE(tessel_test::FindChunk(bytes, "SHDR", &chunk));
    GameDataImage image(bytes.data(), bytes.size());
    std::string error;
    ASSERT_TRUE(Shader_LoadChunk(image, chunk, &error)) << error;
    Shader_SetPending(Shader_Get(0));
    Graphics_FlushBatch();
    Graphics_ResetBatch();
    // The outlines take the global drawing colour, as DrawCollision has no colour argument. Green
    // differs from the default white, so the check at the end can tell them apart.
    g_DrawColour = 0xFF00FF00u;
    CSkeletonSprite::DrawCollision(s, nullptr, s, 0, 100, 100, 1, 1, 0);  // settles the texture state
    Graphics_FlushBatch();
    Graphics_ResetBatch();
    CSkeletonSprite::DrawCollision(s, nullptr, s, 0, 100, 100, 1, 1, 0);
    // Put back before the ASSERT so that a failure does not leave later tests drawing in green.
    g_DrawColour = 0xFFFFFFFFu;
    ASSERT_EQ(PendingCount(), 14) << "four box lines and three polygon edges, two vertices each";
    EXPECT_EQ(g_VertexBatch.primitive, kPrimLineList);
    const TexturedVertex* v = Pending();
    // Each row is one line as start x, y and end x, y. The first four go round the box from its
    // top left corner, and the last three follow the triangle and return to its first point.
    const float expected[][4] = {{100, 100, 100, 120}, {100, 120, 110, 120}, {110, 120, 110, 100},
                                 {110, 100, 100, 100}, {100, 100, 110, 100}, {110, 100, 100, 120},
                                 {100, 120, 100, 100}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_FLOAT_EQ(v[i * 2].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i * 2].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i * 2 + 1].x, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i * 2 + 1].y, expected[i][3]) << i;
        EXPECT_EQ(v[i * 2].colour, 0xFF00FF00u);
    }
}

}  // namespace
