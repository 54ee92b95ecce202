// Physics particles drawn with a sprite frame on a real GL context: the quads and their order in
// the vertex batch, the selection by flags and category, the one-colour turned path, the runs
// that keep within the largest batch, the refusals, and the pixels the window shows. The sprite
// comes from a "SPRT" chunk over "TPAG" entries written by the pack writers.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/builtin_table.h"
#include "core/path_text.h"
#include "draw/sprite.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "pack/chunk_writers.h"
#include "pack/sprite_chunk_writer.h"
#include "physics/physics_builtins.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "support/builtin_call.h"
#include "support/test_support.h"

namespace {

using gfx_test::GraphicsWindowTest;

constexpr float kScale = 0.1f;
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

class PhysicsParticleDrawTest : public GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A 16 x 8 page: a white 8 x 8 frame, then a red one.
        page_ = MakeTexture(16, 8, [](int x, int) { return x < 8 ? 0xFFFFFFFFu : 0xFF0000FFu; });
        ASSERT_GE(page_, 0);
        // Frame 0 the white square, frame 1 the red one, frame 2 a trimmed 4 x 6 part of the red one
        // placed at (2, 1) inside its 8 x 8 image.
        const uint16_t fields[3][11] = {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0},
                                        {8, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0},
                                        {8, 0, 4, 6, 2, 1, 4, 6, 8, 8, 0}};
        std::vector<pack::TexturePageEntry> entries(3);
        for (size_t i = 0; i < 3; ++i) {
            std::copy(fields[i], fields[i] + 11, entries[i].fields);
            entries[i].fields[10] = static_cast<uint16_t>(page_);
        }
        pack::SpriteRecord drop;
        drop.name = "spr_drop";
        drop.width = drop.height = 8;
        drop.bbox_right = drop.bbox_bottom = 7;
        drop.x_origin = drop.y_origin = 4;
        drop.frames = {0, 1, 2};
        wasV2_ = GameDataV2;
        GameDataV2 = false;
        pack::GameDataWriter w;
        pack::WriteTexturePageChunk(w, entries);
        pack::WriteSpriteChunk(w, 1, {drop});
        bytes_ = w.Build();
        GameDataChunk chunk{};
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "SPRT", &chunk));
        std::string error;
        ASSERT_TRUE(Sprite_Load(GameDataImage(bytes_.data(), bytes_.size()), chunk, &error)) << error;
        sprite_ = Sprite_Data(Sprite_Find("spr_drop"));
        ASSERT_NE(sprite_, nullptr);
        ASSERT_EQ(sprite_->m_frameCount, 3);
        world_ = std::make_unique<CPhysicsWorld>(60, kScale);
        Graphics_SetDepth(0);
        Graphics_Clear(0, 0, 1, 1.0f);
        Graphics_FlushBatch();
    }
    void TearDown() override {
        world_.reset();
        Sprite_Init();
        GameDataV2 = wasV2_;
        GraphicsWindowTest::TearDown();
    }
    CPhysicsWorld& W() { return *world_; }
    const TextureEntry& Page() const { return *Texture_GetEntry(page_); }

    // The quad's corners as the batch holds them: top-left, top-right, bottom-right, bottom-left.
    static void ExpectQuad(const TexturedVertex* v, const float* x, const float* y, float u0, float v0,
                           float u1, float v1, uint32_t colour, float z) {
        const int corner[6] = {0, 1, 2, 2, 3, 0};
        const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            const int c = corner[i];
            EXPECT_NEAR(v[i].x, x[c], 1e-4);
            EXPECT_NEAR(v[i].y, y[c], 1e-4);
            EXPECT_EQ(v[i].z, z);
            EXPECT_FLOAT_EQ(v[i].u, us[c]);
            EXPECT_FLOAT_EQ(v[i].v, vs[c]);
            EXPECT_EQ(v[i].colour, colour);
        }
    }

    std::vector<uint8_t> bytes_;
    bool wasV2_ = false;
    int page_ = -1;
    CSprite* sprite_ = nullptr;
    std::unique_ptr<CPhysicsWorld> world_;
};

TEST_F(PhysicsParticleDrawTest, EachSelectedParticleIsOneQuadOfTheFrameInItsOwnColour) {
    // Flags 0 matches every mask; the category, when not 0, must be the particle's own.
    W().CreateParticle(0, 40, 50, 0, 0, 0x332211, 0.5f, 5);
    W().CreateParticle(4, 60, 70, 0, 0, 0x0000FF, 1.5f, 5);
    W().CreateParticle(8, 80, 90, 0, 0, 0xFFFFFF, 1, 5);
    W().CreateParticle(4, 100, 110, 0, 0, 0xFFFFFF, 1, 0);
    struct Case {
        uint32_t mask;
        int32_t category;
        std::vector<int> drawn;
    };
    const Case cases[] = {
        {4, 5, {0, 1}}, {8, 0, {0, 2}}, {0xFFFFFFFFu, 0, {0, 1, 2, 3}}, {4, 7, {}}, {1, 5, {0}},
    };
    const float tw = Page().texelWidth, th = Page().texelHeight;
    const float px[4] = {40, 60, 80, 100}, py[4] = {50, 70, 90, 110};
    const uint32_t colours[4] = {0x7F332211u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " category " << c.category);
        Graphics_SetDepth(7);
        // Subimage -1 wraps to frame 2: trimmed, at (2, 1) in an image whose origin is (4, 4).
        W().DrawParticles(c.mask, c.category, sprite_, -1);
        ASSERT_EQ(PendingCount(), static_cast<int>(6 * c.drawn.size()));
        if (!c.drawn.empty()) {
            EXPECT_EQ(g_VertexBatch.primitive, kPrimTriangleList);
            EXPECT_EQ(g_VertexBatch.texture, Page().texture);
        }
        for (size_t k = 0; k < c.drawn.size(); ++k) {
            const int p = c.drawn[k];
            const float left = px[p] - 2, top = py[p] - 3;
            const float x[4] = {left, left + 4, left + 4, left}, y[4] = {top, top, top + 6, top + 6};
            ExpectQuad(Pending() + 6 * k, x, y, 8 * tw, 0, 12 * tw, 6 * th, colours[p], 7);
        }
        Graphics_ResetBatch();
    }
}

TEST_F(PhysicsParticleDrawTest, TheExtendedPathScalesTurnsAndUsesOneColour) {
    W().CreateParticle(0, 40, 50, 0, 0, 0x332211, 0.5f, 0);
    struct Case {
        const char* name;
        float angle, alpha;
        uint32_t alphaByte;
    };
    const Case cases[] = {
        {"unturned", 0, 0.5f, 127},
        {"below the threshold", 0.0009f, 1.2f, 255},
        {"a quarter turn", 1.5707964f, -0.5f, 0},
        {"turned", -0.6f, 0.999f, 254},
    };
    const float tw = Page().texelWidth, th = Page().texelHeight;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W().DrawParticlesExt(0xFFFFFFFFu, 0, sprite_, 2, 2, 0.5f, c.angle, 0x00FF00, c.alpha);
        ASSERT_EQ(PendingCount(), 6);
        // ox = (4 - 2) x 2, oy = (4 - 1) x 0.5: corners from (-4, -1.5) to (4 x 2 - 4, 6 x 0.5 - 1.5).
        const float lx[4] = {-4, 4, 4, -4}, ly[4] = {-1.5f, -1.5f, 1.5f, 1.5f};
        const bool turned = std::fabs(c.angle) >= 0.001f;
        const float cs = turned ? std::cos(c.angle) : 1, sn = turned ? std::sin(c.angle) : 0;
        float x[4], y[4];
        for (int i = 0; i < 4; ++i) {
            x[i] = 40 + lx[i] * cs + ly[i] * sn;
            y[i] = 50 - lx[i] * sn + ly[i] * cs;
        }
        ExpectQuad(Pending(), x, y, 8 * tw, 0, 12 * tw, 6 * th, 0x0000FF00u | c.alphaByte << 24, 0);
        Graphics_ResetBatch();
    }
}

TEST_F(PhysicsParticleDrawTest, NothingIsDrawnWithoutAFrameATextureOrASelectedParticle) {
    W().DrawParticles(0xFFFFFFFFu, 0, sprite_, 0);
    EXPECT_EQ(PendingCount(), 0) << "no particles";
    W().CreateParticle(1, 40, 50, 0, 0, 0xFFFFFF, 1, 3);
    W().DrawParticles(2, 0, sprite_, 0);
    W().DrawParticlesExt(0xFFFFFFFFu, 4, sprite_, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(PendingCount(), 0) << "none selected";
    W().DrawParticles(0xFFFFFFFFu, 0, nullptr, 0);
    EXPECT_EQ(PendingCount(), 0);
    Texture_Free(page_);
    W().DrawParticles(0xFFFFFFFFu, 0, sprite_, 0);
    W().DrawParticlesExt(0xFFFFFFFFu, 0, sprite_, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(PendingCount(), 0) << "the frame's texture is gone";
}

TEST_F(PhysicsParticleDrawTest, ParticlesLandOnTheirPixels) {
    W().CreateParticle(0, 40, 40, 0, 0, static_cast<int32_t>(kRed), 1, 1);
    W().CreateParticle(0, 100, 40, 0, 0, static_cast<int32_t>(kBlue), 1, 2);
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::vector<std::pair<int, int>> lit;
        std::vector<uint32_t> seen;
    };
    const Case cases[] = {
        // Frame 0 is white: the particles' colours show; the 8 x 8 frame spans [x - 4, x + 4).
        {"own colours",
         [&] { W().DrawParticles(0xFFFFFFFFu, 0, sprite_, 0); },
         {{40, 40}, {36, 36}, {43, 43}, {44, 40}, {100, 40}, {35, 40}},
         {kRed, kRed, kRed, 0, kBlue, 0}},
        {"one category",
         [&] { W().DrawParticles(0xFFFFFFFFu, 2, sprite_, 3); },
         {{40, 40}, {100, 40}},
         {0, kBlue}},
        {"one colour at twice the width",
         [&] { W().DrawParticlesExt(1, 0, sprite_, 0, 2, 1, 0, 0x00FF00, 1); },
         {{33, 40}, {46, 40}, {40, 45}, {106, 40}, {31, 40}},
         {kGreen, kGreen, 0, kGreen, 0}},
        // Frame 1 is red; turned a quarter, a 2 x 1 scaled frame stands upright.
        {"turned",
         [&] { W().DrawParticlesExt(1, 1, sprite_, 1, 2, 1, 1.5707964f, 0xFFFFFF, 1); },
         {{40, 33}, {40, 46}, {34, 40}, {46, 40}},
         {kRed, kRed, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graphics_Clear(0, 0, 1, 1.0f);
        c.draw();
        Graphics_FlushBatch();
        for (size_t i = 0; i < c.lit.size(); ++i)
            EXPECT_EQ(Pixel(c.lit[i].first, c.lit[i].second), c.seen[i])
                << c.lit[i].first << ", " << c.lit[i].second;
    }
}

// More particles than one batch holds go in runs of whole quads, each within the largest batch,
// so the batch is drawn several times over; the extended path runs the same way rather than asking
// for all of its vertices at once.
TEST_F(PhysicsParticleDrawTest, ManyParticlesAreDrawnInRunsWithinTheLargestBatch) {
    const int32_t n = 20000;
    for (int32_t i = 0; i + 1 < n; ++i) W().CreateParticle(0, 20, 20, 0, 0, static_cast<int32_t>(kRed), 1, 0);
    W().CreateParticle(0, 200, 150, 0, 0, static_cast<int32_t>(kBlue), 1, 0);
    for (const bool ext : {false, true}) {
        SCOPED_TRACE(ext ? "ext" : "plain");
        Graphics_Clear(0, 0, 1, 1.0f);
        Graphics_FlushBatch();
        const int before = g_VertexBatch.batchCount;
        if (ext)
            W().DrawParticlesExt(0xFFFFFFFFu, 0, sprite_, 0, 1, 1, 0, 0xFFFFFF, 1);
        else
            W().DrawParticles(0xFFFFFFFFu, 0, sprite_, 0);
        EXPECT_LT(PendingCount(), 6 * n) << "not one request for every vertex";
        EXPECT_EQ(PendingCount() % 6, 0) << "whole quads";
        EXPECT_GE(g_VertexBatch.batchCount - before, 2);
        Graphics_FlushBatch();
        EXPECT_EQ(Pixel(20, 20), ext ? 0xFFFFFFu : kRed);
        EXPECT_EQ(Pixel(200, 150), ext ? 0xFFFFFFu : kBlue) << "the last particle is drawn";
    }
}

// The two draw built-ins on the current room's world: a sprite index the sprite table does not
// hold draws nothing, an existing one draws what the world's own draw paths do, the extended one
// turning by its angle in degrees.
TEST_F(PhysicsParticleDrawTest, TheDrawBuiltinsDrawOnlyAnExistingSpriteAndTurnByDegrees) {
    CRoom room;
    room.m_physicsWorld = world_.release();
    CPhysicsWorld& world = *room.m_physicsWorld;
    CRoom* const was = Run_Room;
    Run_Room = &room;
    Builtin_ClearTable();
    Function_Physics_Register();
    world.CreateParticle(0, 40, 50, 0, 0, static_cast<int32_t>(kRed), 1, 0);
    world.CreateParticle(0, 80, 50, 0, 0, static_cast<int32_t>(kBlue), 1, 0);
    const double sprite = Sprite_Find("spr_drop");
    const auto call = [](const char* name, const std::vector<double>& args) {
        std::vector<RValue> values;
        for (double a : args) values.push_back(RValue_Real(a));
        RValue result = RValue_Unset();
        tessel_test::CallBuiltin(nullptr, result, name, values);
        RValue_Free(&result);
    };
    // The batch's vertices after `draw`, the batch emptied again.
    const auto drawn = [](const std::function<void()>& draw) {
        draw();
        std::vector<TexturedVertex> vertices(Pending(), Pending() + PendingCount());
        Graphics_ResetBatch();
        return vertices;
    };
    const auto same = [](const std::vector<TexturedVertex>& a, const std::vector<TexturedVertex>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(a[i].x, b[i].x);
            EXPECT_FLOAT_EQ(a[i].y, b[i].y);
            EXPECT_FLOAT_EQ(a[i].u, b[i].u);
            EXPECT_FLOAT_EQ(a[i].v, b[i].v);
            EXPECT_EQ(a[i].colour, b[i].colour);
        }
    };

    for (const double missing : {-1.0, sprite + 1, 999.0}) {
        SCOPED_TRACE(missing);
        EXPECT_TRUE(drawn([&] { call("physics_particle_draw", {0xFFFFFFFFu, 0, missing, 0}); }).empty());
        EXPECT_TRUE(drawn([&] {
                        call("physics_particle_draw_ext", {0xFFFFFFFFu, 0, missing, 0, 1, 1, 0, 0xFFFFFF, 1});
                    }).empty());
    }

    const auto plain = drawn([&] { call("physics_particle_draw", {0xFFFFFFFFu, 0, sprite, 1}); });
    EXPECT_EQ(plain.size(), 12u);
    same(plain, drawn([&] { world.DrawParticles(0xFFFFFFFFu, 0, sprite_, 1); }));

    const auto turned = drawn([&] {
        call("physics_particle_draw_ext", {0xFFFFFFFFu, 0, sprite, 1, 2, 1, 90, 0x00FF00, 0.5});
    });
    EXPECT_EQ(turned.size(), 12u);
    same(turned, drawn([&] {
             world.DrawParticlesExt(0xFFFFFFFFu, 0, sprite_, 1, 2, 1, 1.5707964f, 0x00FF00, 0.5f);
         }));

    Run_Room = was;
    Builtin_ClearTable();
}

}  // namespace
