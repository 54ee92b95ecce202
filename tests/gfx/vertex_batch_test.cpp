// Reserves vertices, ends frames and checks what reaches OpenGL through draw counts, the fields of
// the global g_VertexBatch, the vertices left in its storage and pixels read back. A reservation
// returns room to fill; its vertices are drawn once a later request cannot join them or the batch
// is flushed, so pixels are read after EndFrame or a direct Graphics_DrawArrays. The last tests
// follow a vertex format into GL attribute state. The macro must precede the GL headers, as it
// makes glext.h declare functions such as glGetVertexAttribiv.
#define GL_GLEXT_PROTOTYPES 1
#include "gfx/vertex_batch.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/memory_manager.h"
#include "gfx/gl_draw.h"
#include "gfx/gl_texture.h"
#include "gfx/gpu_state.h"
#include "gfx/shader_manager.h"
#include "gfx/vertex_format.h"
#include "support/gl_context.h"
#include "support/test_support.h"

namespace {

// Packed with red in the low byte and alpha in the high byte, the same order in which PixelAt
// results are compared.
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Index 0 is red and 3 is alpha: for 0x800000FF they give 255 and 128.
uint8_t Channel(uint32_t colour, int index) {
    return static_cast<uint8_t>(colour >> (8 * index));
}

// Draws through a real context, starting each test from the state the run starts in.
class BatchTest : public ::testing::Test {
protected:
    // The context comes first because the shader, state and clear calls below need a current one.
    // The batch, GPU state and shaders are global, so each is put back to its starting state here.
    void SetUp() override {
        TESSEL_REQUIRE_DISPLAY();
        gl_ = std::make_unique<tessel_test::GlContext>(64, 64);
        ASSERT_TRUE(gl_->Ok()) << gl_->Error();
        // Freed before the struct is overwritten, since the assignment drops the only pointer to
        // the storage. Tests then start with a null storage and a capacity of 0.
        MemoryManager::Free(g_VertexBatch.storage);
        g_VertexBatch = VertexBatch{};
        ResetDefaultTexture();
        Graphics_GenerateBuiltinShaders();
        GPUState::Reset();
        // The batch is empty, so this draws nothing and just applies the reset state to GL. The
        // draw counter is cleared after it, so that tests count from zero.
        Graphics_FlushBatch();
        Graphics_ResetDrawCallCount();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Textures and shaders are GL objects and have to go while the context still exists, so gl_ is
    // released last. The batch is reset before them so that it holds no request that refers to a
    // freed texture.
    void TearDown() override {
        Graphics_ResetBatch();
        for (GLTexture* t : textures_) FreeTexture(t);
        ShaderManager_FreeAll();
        FreeDefaultTexture();
        gl_.reset();
    }

    // The fixture owns the texture and frees it in TearDown. With four equal texels, sampling
    // gives the same colour wherever it lands.
    GLTexture* SolidTexture(uint32_t colour) {
        const uint32_t pixels[4] = {colour, colour, colour, colour};
        textures_.push_back(CreateTextureFromRGBA(pixels, 2, 2, nullptr));
        return textures_.back();
    }

    // Six TexturedVertex of a triangle list covering a clip-space rectangle.
    static void Quad(GLTexture* texture, float x0, float y0, float x1, float y1, uint32_t colour = kWhite) {
        // Layout 24 is also the vertex size: two texture coordinates, a colour and three position
        // values of 4 bytes each.
        auto* v = static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleList, texture, 24, 6));
        // Two triangles share the diagonal from (x0, y0) to (x1, y1), so its two ends appear
        // twice.
        const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
        for (int i = 0; i < 6; ++i) v[i] = {0.5f, 0.5f, colour, corners[i][0], corners[i][1], 0.0f};
    }

    // Storage that holds a few thousand vertices, as after the first frames.
    static void GrowStorage() {
        // 4096 vertices of 16 bytes take 65536 bytes. The reset drops the request without drawing
        // it but keeps the storage, so small requests that follow do not flush merely for lack of
        // room.
        Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, 4096);
        Graphics_ResetBatch();
    }

    // Ends a frame the way the back end does.
    static void EndFrame() {
        // The flush draws what is pending. The reset then clears the primitive type, so the next
        // frame's first request opens a batch of its own.
        Graphics_FlushBatch();
        Graphics_ResetBatch();
    }

    std::unique_ptr<tessel_test::GlContext> gl_;
    std::vector<GLTexture*> textures_;
};

TEST_F(BatchTest, FlushesOnlyWhenARequestCannotJoin) {
    struct Case {
        const char* name;
        int prim;
        int layout;
        bool secondOnOtherTexture;
        bool nullThenDefault;
        // Runs after the first request and before the second, when a change must not reach the
        // vertices already reserved.
        std::function<void()> between;
        int draws;
    };
    // Lists can be put end to end, whereas line strips and fans would be connected to each other.
    // Null and the default texture sample the same image but are different pointers, so they do
    // not join. Setting a state to the value it already has marks nothing dirty and costs no
    // flush.
    const Case cases[] = {
        {"two line lists", kPrimLineList, 24, false, false, nullptr, 1},
        {"two triangle lists", kPrimTriangleList, 16, false, false, nullptr, 1},
        {"two line strips", kPrimLineStrip, 24, false, false, nullptr, 2},
        {"two fans", kPrimTriangleFan, 16, false, false, nullptr, 2},
        {"two textures", kPrimTriangleList, 24, true, false, nullptr, 2},
        {"null then the default texture", kPrimTriangleList, 24, false, true, nullptr, 2},
        {"render state change", kPrimTriangleList, 24, false, false,
         [] { GPUState::SetRenderState(kRenderBlendEnable, 0); }, 2},
        {"render state set to its value", kPrimTriangleList, 24, false, false,
         [] { GPUState::SetRenderState(kRenderBlendEnable, 1); }, 1},
        {"program request", kPrimTriangleList, 24, false, false, [] { ShaderManager_RequestProgram(0); }, 2},
    };
    GLTexture* a = SolidTexture(kRed);
    GLTexture* b = SolidTexture(kGreen);
    GrowStorage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GPUState::Reset();
        // The request stays pending until a flush, so EndFrame settles it here. Otherwise the
        // first reservation of the case would begin with a program change outstanding.
        ShaderManager_RequestProgram(-1);
        EndFrame();
        Graphics_ResetDrawCallCount();
        // batchCount runs on across the cases and is compared by difference, while the draw
        // counter is simply reset.
        const int batchesBefore = g_VertexBatch.batchCount;
        const int stride = c.layout;

        GLTexture* first = c.nullThenDefault ? nullptr : a;
        GLTexture* second = c.nullThenDefault ? Graphics_DefaultTexture() : c.secondOnOtherTexture ? b : a;
        // Reserved memory is not filled by the batch, so zeros are written; all vertices then
        // coincide and the draws cover nothing. The layouts used here, 16 and 24, equal their size
        // in bytes.
        std::memset(Graphics_ReserveVertices(c.prim, first, c.layout, 4), 0, 4 * stride);
        if (c.between) c.between();
        std::memset(Graphics_ReserveVertices(c.prim, second, c.layout, 4), 0, 4 * stride);
        EndFrame();
        EXPECT_EQ(Graphics_GetDrawCallCount(), c.draws);
        EXPECT_EQ(g_VertexBatch.batchCount - batchesBefore, c.draws);
    }
}

TEST_F(BatchTest, FlushesWhenTheNextRequestWouldEatTheJoinReserve) {
    // 40 ColourVertex: 640 bytes, so 1024 bytes hold 64 vertices and 61 may be used.
    Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, 40);
    EXPECT_EQ(g_VertexBatch.capacityBytes, 1024);
    const int batches = g_VertexBatch.batchCount;
    // 40 + 21 = 61 fills the usable room exactly, so this request still joins.
    Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, 21);
    EXPECT_EQ(g_VertexBatch.batchCount, batches);
    EXPECT_EQ(g_VertexBatch.used, 61);
    // One more would enter the last three places. They are held back for the up to three extra
    // vertices that join two strips, and the limit applies to lists as well.
    Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, 1);
    EXPECT_EQ(g_VertexBatch.batchCount, batches + 1);
    EXPECT_EQ(g_VertexBatch.used, 1);
}

TEST_F(BatchTest, TriangleStripsJoinWithDegenerateVertices) {
    struct Case {
        int firstCount;
        std::vector<int> expected;  // which vertex each drawn one is: A0.. are 0.., B0.. are 10..
    };
    // A join repeats the last vertex of A and the first of B, which yields triangles without area.
    // After an odd count B's first vertex goes in twice: 3 + 3 = 6, so B starts at an even index
    // and keeps its winding. With 4 vertices two extras are enough, also giving 6.
    const Case cases[] = {
        {4, {0, 1, 2, 3, 3, 10, 10, 11, 12, 13}},
        {3, {0, 1, 2, 2, 10, 10, 10, 11, 12, 13}},
    };
    GrowStorage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstCount);
        Graphics_ResetDrawCallCount();
        auto* a = static_cast<ColourVertex*>(
            Graphics_ReserveVertices(kPrimTriangleStrip, nullptr, 16, c.firstCount));
        for (int i = 0; i < c.firstCount; ++i) a[i] = {static_cast<float>(i), 0, 0, kRed};
        auto* b = static_cast<ColourVertex*>(Graphics_ReserveVertices(kPrimTriangleStrip, nullptr, 16, 4));
        for (int i = 0; i < 4; ++i) b[i] = {static_cast<float>(10 + i), 0, 0, kGreen};
        // The returned pointer is already past the joining vertices. B's first vertex is written
        // only after the reservation returns, so its copies have to be made later, by the time the
        // batch is drawn.
        EXPECT_EQ(b - reinterpret_cast<ColourVertex*>(g_VertexBatch.storage), 6);
        EndFrame();
        EXPECT_EQ(Graphics_GetDrawCallCount(), 1);
        EXPECT_EQ(Graphics_GetLastDrawVertexCount(), 10);
        // EndFrame empties the batch but leaves the bytes in storage, which lets the joined
        // vertices be read here.
        const auto* drawn = reinterpret_cast<const ColourVertex*>(g_VertexBatch.storage);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(drawn[i].x, static_cast<float>(c.expected[i])) << "vertex " << i;
    }
}

TEST_F(BatchTest, JoinedStripsDrawBothShapesAndNothingBetween) {
    auto strip = [](float x0, float x1, uint32_t colour) {
        auto* v = static_cast<ColourVertex*>(Graphics_ReserveVertices(kPrimTriangleStrip, nullptr, 16, 4));
        v[0] = {x0, -0.5f, 0, colour};
        v[1] = {x1, -0.5f, 0, colour};
        v[2] = {x0, 0.5f, 0, colour};
        v[3] = {x1, 0.5f, 0, colour};
    };
    GrowStorage();
    strip(-0.9f, -0.3f, kRed);
    strip(0.3f, 0.9f, kGreen);
    EndFrame();
    EXPECT_EQ(Graphics_GetDrawCallCount(), 1);
    EXPECT_EQ(gl_->PixelAt(-0.6f, 0.0f), kRed);
    EXPECT_EQ(gl_->PixelAt(0.6f, 0.0f), kGreen);
    // x = 0 lies in the gap between -0.3 and 0.3. A joining triangle with any area would colour
    // it; it must keep the clear colour.
    EXPECT_EQ(gl_->PixelAt(0.0f, 0.0f), 0u);
}

TEST_F(BatchTest, FirstRequestAllocatesTheSmallestPowerOfTwo) {
    EXPECT_EQ(g_VertexBatch.storage, nullptr);
    EXPECT_EQ(g_VertexBatch.capacityBytes, 0);
    Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, 100);  // 1600 bytes
    // 1600 is rounded up to 2048, and 2048 / 16 gives the 128 vertices.
    EXPECT_EQ(g_VertexBatch.capacityBytes, 2048);
    EXPECT_EQ(g_VertexBatch.capacityVertices, 128);
}

TEST_F(BatchTest, LongRunsOfQuadsGrowIntoFullBatches) {
    constexpr int kQuads = 10000;
    GLTexture* texture = SolidTexture(kRed);
    auto frame = [&] {
        Graphics_ResetDrawCallCount();
        for (int i = 0; i < kQuads; ++i) Quad(texture, -0.5f, -0.5f, 0.5f, 0.5f);
        EndFrame();
        return Graphics_GetDrawCallCount();
    };
    // Storage starts empty, so this frame also flushes whenever the batch outgrows it, and its
    // limit is loose for that reason.
    const int firstFrame = frame();
    EXPECT_LT(firstFrame, 20);
    // A batch of 16384 vertices of 24 bytes needs 393216 bytes, and the next power of two is
    // 524288.
    EXPECT_EQ(g_VertexBatch.capacityBytes, 524288);
    const int secondFrame = frame();
    // Rounds up the number of full batches: 60000 vertices at 16384 each allow 4 draws. Storage
    // has its final size by now, so growth adds none.
    EXPECT_LE(secondFrame, (6 * kQuads + 16383) / 16384);
    EXPECT_EQ(g_VertexBatch.capacityBytes, 524288);
    EXPECT_EQ(gl_->PixelAt(0, 0), kRed);
}

TEST_F(BatchTest, HugeAndNegativeRequests) {
    // Above the largest batch: the request gets its room, but does not drive later growth.
    auto* v = static_cast<ColourVertex*>(Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, 20000));
    // Every vertex is written because the next request does not fit behind these and flushes them
    // to GL.
    for (int i = 0; i < 20000; ++i) v[i] = {0, 0, 0, kRed};
    EXPECT_EQ(g_VertexBatch.capacityBytes, 524288);
    Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, 20000);
    // 20000 vertices need 320000 bytes, which rounds to 524288. Asking again must not double that,
    // although both requests exceed the 16384 of a normal batch.
    EXPECT_EQ(g_VertexBatch.capacityBytes, 524288);

    const int used = g_VertexBatch.used;
    // A negative count reserves nothing; added as it stands, it would move used back by five into
    // vertices already handed out.
    Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, -5);
    EXPECT_EQ(g_VertexBatch.used, used);
}

TEST_F(BatchTest, ReturnResetAndLimits) {
    EXPECT_EQ(Graphics_GetMaxBatchVertices(), 16384);
    EXPECT_EQ(Graphics_GetMaxBatchBytes(), 589824);
    EXPECT_TRUE(Graphics_VertexBuffersSupported());

    void* first = Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, 6);
    Graphics_ReturnVertices(2);
    EXPECT_EQ(g_VertexBatch.used, 4);
    // Giving back more than is in use empties the batch instead of corrupting the next request.
    Graphics_ReturnVertices(100);
    EXPECT_EQ(g_VertexBatch.used, 0);
    // The batch is empty but still open, so the next request gets the very start of the storage
    // again.
    EXPECT_EQ(Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, 3), first);

    const int batches = g_VertexBatch.batchCount;
    // Drops the three reserved vertices undrawn. The flush that follows finds nothing, so neither
    // counter moves.
    Graphics_ResetBatch();
    EXPECT_EQ(g_VertexBatch.primitive, -1);
    Graphics_FlushBatch();
    EXPECT_EQ(Graphics_GetDrawCallCount(), 0);
    EXPECT_EQ(g_VertexBatch.batchCount, batches);
}

// Grouped reservations hand out as much room as the batch has, and leave the batches as one
// request per group would: the same flushes, the same growth, the same fill.
TEST_F(BatchTest, GroupReservationsBatchLikeOneRequestPerGroup) {
    // What one run leaves behind. The grouped and the single run of a case must agree in all three
    // values.
    struct Batch {
        int batches, used;
        int64_t capacity;
    };
    struct Case {
        const char* name;
        int before;         // quads reserved one by one first, on the same texture
        bool otherTexture;  // one more quad on another texture before the groups
        bool stateChange;   // a render state change before the groups
        int quads;
    };
    const Case cases[] = {
        {"from empty storage", 0, false, false, 3000},
        {"after a few quads", 5, false, false, 40},
        {"the last room of a full batch", 2700, false, false, 10},
        {"after another texture", 5, true, false, 40},
        {"after a state change", 5, false, true, 40},
    };
    GLTexture* a = SolidTexture(kRed);
    GLTexture* b = SolidTexture(kGreen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both runs release the storage and start from an empty batch, since the growth so far
        // decides where later flushes fall.
        auto run = [&](bool grouped) {
            MemoryManager::Free(g_VertexBatch.storage);
            g_VertexBatch = VertexBatch{};
            GPUState::Reset();
            Graphics_FlushBatch();
            for (int i = 0; i < c.before; ++i) Quad(a, -1, -1, 1, 1);
            if (c.otherTexture) Quad(b, -1, -1, 1, 1);
            if (c.stateChange) GPUState::SetRenderState(kRenderBlendEnable, 0);
            // Taken after the preparing quads. A flush forced by the other texture or the state
            // change happens at the first group reservation and is therefore counted.
            const int batches = g_VertexBatch.batchCount;
            for (int left = c.quads; left > 0;) {
                // Stays 1 for single reservations. The grouped call overwrites it with the number
                // of groups that fit, which may be less than left, so the loop asks again for the
                // rest.
                int granted = 1;
                void* at = grouped ? Graphics_ReserveVertexGroups(kPrimTriangleList, a, 24, 6, left, &granted)
                                   : Graphics_ReserveVertices(kPrimTriangleList, a, 24, 6);
                EXPECT_GE(granted, 1);
                // The room handed out must end exactly where the batch's used part ends: one group
                // is 6 * 24 = 144 bytes, so three groups would span 432.
                EXPECT_EQ(static_cast<uint8_t*>(at) + 6 * 24 * granted,
                          g_VertexBatch.storage + 24 * g_VertexBatch.used);
                left -= granted;
            }
            return Batch{g_VertexBatch.batchCount - batches, g_VertexBatch.used, g_VertexBatch.capacityBytes};
        };
        const Batch single = run(false), grouped = run(true);
        EXPECT_EQ(grouped.batches, single.batches);
        EXPECT_EQ(grouped.used, single.used);
        EXPECT_EQ(grouped.capacity, single.capacity);
    }

    // 4096 ColourVertex of storage hold 2730 TexturedVertex, 2727 of them usable: 27 left after
    // 2700 take four quads, and the fifth starts the next batch.
    MemoryManager::Free(g_VertexBatch.storage);
    g_VertexBatch = VertexBatch{};
    GrowStorage();
    Graphics_ReserveVertices(kPrimTriangleList, a, 24, 2700);
    int granted = 0;
    Graphics_ReserveVertexGroups(kPrimTriangleList, a, 24, 6, 10, &granted);
    EXPECT_EQ(granted, 4);
    const int batches = g_VertexBatch.batchCount;
    Graphics_ReserveVertexGroups(kPrimTriangleList, a, 24, 6, 10, &granted);
    // The call that has to open a new batch grants a single group, even though ten were asked for.
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(g_VertexBatch.batchCount, batches + 1);
    EXPECT_EQ(g_VertexBatch.used, 6);
    Graphics_ReserveVertexGroups(kPrimTriangleList, a, 24, 6, 10, &granted);
    EXPECT_EQ(granted, 10);
    // The batch holds 6 + 60 = 66 vertices; giving back three unused groups, 18 vertices, leaves
    // 48.
    Graphics_ReturnVertices(6 * 3);
    EXPECT_EQ(g_VertexBatch.used, 48);
}

TEST_F(BatchTest, EmptyFlushStillAppliesStateAndProgram) {
    GPUState::SetRenderState(kRenderBlendEnable, 0);
    ShaderManager_RequestProgram(1);
    // Neither the state change nor the program request has reached GL yet. The flush has to apply
    // both although there is nothing to draw, and must not count a batch.
    const int batches = g_VertexBatch.batchCount;
    Graphics_FlushBatch();
    EXPECT_EQ(g_VertexBatch.batchCount, batches);
    EXPECT_EQ(Graphics_GetDrawCallCount(), 0);
    EXPECT_EQ(GPUState::anyDirty, 0u);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(ShaderManager_RequestPending());
    EXPECT_EQ(ShaderManager_CurrentIndex(), 1);
}

TEST_F(BatchTest, StateChangedWhileFillingTakesEffectForTheNextBatch) {
    const uint32_t halfRed = 0x800000FFu;
    Quad(nullptr, -1, -1, 0, 1, halfRed);
    // The left quad is still waiting in the batch. It has to be drawn with blending on before the
    // new value takes effect.
    GPUState::SetRenderState(kRenderBlendEnable, 0);
    Quad(nullptr, 0, -1, 1, 1, halfRed);
    EndFrame();
    EXPECT_EQ(Graphics_GetDrawCallCount(), 2);
    const uint32_t blended = gl_->PixelAt(-0.5f, 0);
    const uint32_t plain = gl_->PixelAt(0.5f, 0);
    // Alpha 0x80 over the cleared black leaves about half of 255, so red is near 128; the margin
    // allows for rounding. The unblended side keeps the vertex colour exactly, alpha included.
    EXPECT_NEAR(Channel(blended, 0), 128, 2);
    EXPECT_EQ(plain, halfRed);
}

TEST_F(BatchTest, TexturesAreBoundPerBatch) {
    GLTexture* red = SolidTexture(kRed);
    GLTexture* green = SolidTexture(kGreen);
    Quad(red, -1, -1, 0, 1);
    Quad(green, 0, -1, 1, 1);
    EndFrame();
    EXPECT_EQ(gl_->PixelAt(-0.5f, 0), kRed);
    EXPECT_EQ(gl_->PixelAt(0.5f, 0), kGreen);

    // Quads without a texture take the white default texture, tinted by their colour.
    Quad(nullptr, -1, -1, 1, 1, 0xFF808080u);
    EndFrame();
    EXPECT_EQ(gl_->PixelAt(0, 0), 0xFF808080u);
}

TEST_F(BatchTest, UploadOnAStageIsUndoneBeforeTheNextDraw) {
    GLTexture* red = SolidTexture(kRed);
    Quad(red, -1, -1, 1, 1);
    EndFrame();
    // Creating a texture binds it on stage 0 behind the batch's back.
    SolidTexture(kGreen);
    // Same texture as in the previous draw, so comparing textures alone would find nothing to bind
    // and the quad would come out green. The stage's rebind flag forces the bind, and the draw
    // clears it.
    Quad(red, -1, -1, 1, 1);
    EndFrame();
    EXPECT_EQ(gl_->PixelAt(0, 0), kRed);
    EXPECT_FALSE(g_SamplerStages[0].rebind);
}

TEST_F(BatchTest, DrawArraysMapsPrimitiveTypes) {
    // A square as BL, BR, TL, TR (strip order) or BL, BR, TR, TL (fan order).
    const ColourVertex strip[4] = {{-1, -1, 0, kRed}, {1, -1, 0, kRed}, {-1, 1, 0, kRed}, {1, 1, 0, kRed}};
    const ColourVertex fan[4] = {{-1, -1, 0, kRed}, {1, -1, 0, kRed}, {1, 1, 0, kRed}, {-1, 1, 0, kRed}};
    struct Case {
        int prim;
        const ColourVertex* vertices;
        bool upperLeftFilled;  // only a second triangle reaches it
    };
    // As a list, four vertices make just one triangle and the fourth is ignored: for the fan data
    // that is BL, BR, TR, leaving the upper left clear. Strips and fans use the fourth for a
    // second triangle.
    const Case cases[] = {
        {kPrimTriangleList, fan, false},
        {kPrimTriangleStrip, strip, true},
        {kPrimTriangleFan, fan, true},
        {0, fan, false},  // unknown types draw as triangle lists
        {9, fan, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prim);
        glClear(GL_COLOR_BUFFER_BIT);
        Graphics_DrawArrays(c.prim, 4, c.vertices, 16);
        EXPECT_EQ(gl_->PixelAt(0.5f, -0.8f), kRed);
        EXPECT_EQ(gl_->PixelAt(-0.8f, 0.8f), c.upperLeftFilled ? kRed : 0u);
    }
    glClear(GL_COLOR_BUFFER_BIT);
    const ColourVertex point = {0.0f / 64, 0.0f / 64, 0, kGreen};  // centre of pixel 32,32
    ColourVertex at = point;
    // Pixel 32 of 64 spans 0 to 2/64 in clip space, so its centre is 1/64. The point (0, 0) lies
    // on the corner of four pixels, where rounding would decide which one is hit.
    at.x = at.y = 1.0f / 64;
    Graphics_DrawArrays(kPrimPointList, 1, &at, 16);
    EXPECT_EQ(gl_->Pixel(32, 32), kGreen);
    EXPECT_EQ(gl_->Pixel(31, 32), 0u);
}

TEST_F(BatchTest, LayoutsWithoutAProgramAreSkippedButEmptied) {
    Graphics_ResetDrawCallCount();
    // Every built-in layout has a program now; a format id that names no format has none.
    testing::internal::CaptureStdout();
    // Such an id is given a stride of 1, so three vertices are three bytes. The capture keeps the
    // message about the format out of the test output.
    std::memset(Graphics_ReserveVertices(kPrimTriangleList, nullptr, 0x1000005, 3), 0, 3);
    testing::internal::GetCapturedStdout();
    const int batches = g_VertexBatch.batchCount;
    EndFrame();
    EXPECT_EQ(Graphics_GetDrawCallCount(), 0);
    // The batch is counted and emptied even though no draw call is made, so vertices that cannot
    // be drawn do not hold up later requests.
    EXPECT_EQ(g_VertexBatch.batchCount, batches + 1);
    EXPECT_EQ(g_VertexBatch.used, 0);
    EXPECT_EQ(g_VertexBatch.primitive, -1);
}

TEST_F(BatchTest, UnknownVertexFormatTakesStrideOne) {
    testing::internal::CaptureStdout();
    Graphics_ReserveVertices(kPrimTriangleList, nullptr, 0x1000005, 8);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "Invalid vertex format: 0x1000005\n");
    EXPECT_EQ(g_VertexBatch.stride, 1);
    // Eight vertices of one byte need 8 bytes, which is already a power of two.
    EXPECT_EQ(g_VertexBatch.capacityBytes, 8);
    EndFrame();
    EXPECT_EQ(Graphics_GetDrawCallCount(), 0);
}

// A format: colour, position (float3), a second colour, a normal.
struct TestFormat {
    // Each element starts with its byte offset, type and usage. The last begins at 20 and takes 12
    // bytes, hence the stride of 32. Usage 2 occurs twice, which is what the tests on usage
    // indexes need.
    VertexFormatElement elements[4] = {{0, 5, 2, 1}, {4, 3, 1, 2}, {16, 5, 2, 4}, {20, 3, 3, 8}};
    VertexFormat format;
    // The count and the elements must be set before the GL elements are built from them.
    // format.elements points into this same object, so a copy of a TestFormat would still point at
    // the original's array.
    TestFormat() {
        format.elementCount = 4;
        format.elements = elements;
        format.stride = 32;
        VertexFormat_BuildGLElements(&format);
    }
    ~TestFormat() { VertexFormat_FreeGLElements(&format); }
};

TEST(VertexFormatTest, GLElementsByType) {
    struct Case {
        uint32_t type;
        int glType, components;
        bool normalised;
    };
    // Types 5 and 6 are both four bytes, but only 5 is scaled to the range 0 to 1. Numbers outside
    // 1 to 6, here 0 and 9, are treated as four floats.
    const Case cases[] = {{1, GL_FLOAT, 1, false},        {2, GL_FLOAT, 2, false},
                          {3, GL_FLOAT, 3, false},        {4, GL_FLOAT, 4, false},
                          {5, GL_UNSIGNED_BYTE, 4, true}, {6, GL_UNSIGNED_BYTE, 4, false},
                          {0, GL_FLOAT, 4, false},        {9, GL_FLOAT, 4, false}};
    for (const Case& c : cases) {
        VertexFormatElement element{0, c.type, 4, 1};
        VertexFormat format;
        format.elementCount = 1;
        format.elements = &element;
        VertexFormat_BuildGLElements(&format);
        ASSERT_NE(format.glElements, nullptr);
        EXPECT_EQ(format.glElements[0].glType, c.glType) << "type " << c.type;
        EXPECT_EQ(format.glElements[0].components, c.components) << "type " << c.type;
        EXPECT_EQ(format.glElements[0].normalised != 0, c.normalised) << "type " << c.type;
        VertexFormat_FreeGLElements(&format);
    }

    TestFormat f;
    // An index counts earlier elements of the same usage: the third element is the second with
    // usage 2 and gets 1, while the others are the first of theirs.
    const int indices[4] = {0, 0, 1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.format.glElements[i].usageIndex, indices[i]) << "element " << i;
}

struct AttributeState {
    uintptr_t offset;
    int size, type, normalised, stride;
};

// Reads back what GL has recorded for an attribute location, so the pointer setup can be checked
// without drawing. A location that was never set reports a null pointer, which becomes offset 0.
AttributeState Attribute(int location) {
    AttributeState s{};
    void* pointer = nullptr;
    glGetVertexAttribPointerv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    s.offset = reinterpret_cast<uintptr_t>(pointer);
    glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_SIZE, &s.size);
    glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_TYPE, &s.type);
    glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &s.normalised);
    glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_STRIDE, &s.stride);
    return s;
}

TEST_F(BatchTest, FormatAttributesWithoutAnAttributeListTakeTheFirstElementOfAUsage) {
    TestFormat f;
    ShaderProgram program;
    program.inPosition = 1;
    program.inColour = 2;
    program.inNormal = -1;  // absent: skipped
    program.inTextureCoord = 4;
    // A made-up address. Nothing is drawn, so GL stores it without reading from it, and
    // subtracting it from a stored pointer gives the element's offset.
    const uintptr_t base = 0x1000;
    Graphics_SetFormatAttributes(program, f.format, reinterpret_cast<const void*>(base));
    const AttributeState colour = Attribute(2);
    // The format has colours at 0 and 16; without a declared list the first one is taken.
    EXPECT_EQ(colour.offset, base + 0);
    EXPECT_EQ(colour.size, 4);
    EXPECT_EQ(colour.type, GL_UNSIGNED_BYTE);
    EXPECT_EQ(colour.normalised, GL_TRUE);
    EXPECT_EQ(colour.stride, 32);
    const AttributeState position = Attribute(1);
    EXPECT_EQ(position.offset, base + 4);
    EXPECT_EQ(position.size, 3);
    EXPECT_EQ(position.type, GL_FLOAT);
    // The context is new for each test, so an attribute that was skipped still has GL's initial
    // null pointer.
    EXPECT_EQ(Attribute(4).offset, 0u);  // no texture-coordinate element
}

TEST_F(BatchTest, FormatAttributesOfADeclaredListPairByUsageIndex) {
    TestFormat f;
    // Three parallel arrays, one position per attribute. Location 5 asks for usage 2 with index 1,
    // the second colour at offset 16, and location 6 for index 0, the first colour. The pairing
    // follows usage and index, not the order of the elements.
    int locations[3] = {5, 6, 7};
    int usages[3] = {2, 2, 4};
    int usageIndices[3] = {1, 0, 0};
    ShaderProgram program;
    program.attributeCount = 3;
    program.attributeLocations = locations;
    program.attributeUsages = usages;
    program.attributeUsageIndices = usageIndices;
    const uintptr_t base = 0x2000;
    Graphics_SetFormatAttributes(program, f.format, reinterpret_cast<const void*>(base));
    EXPECT_EQ(Attribute(5).offset, base + 16);  // second colour
    EXPECT_EQ(Attribute(6).offset, base + 0);   // first colour
    EXPECT_EQ(Attribute(7).offset, 0u);         // no texture coordinate in the format
}

}  // namespace
