// The layer filter pipeline on the real driver: a "SHDR" filter that inverts colour run by a
// FilterHost over a surface target, full-screen and for a single layer, with pixels read back; the
// uniforms it uploads; what it leaves as it found it; the pooled work surfaces over frames.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/timing.h"
#include "gfx/bitmap.h"
#include "gfx/filter_host.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/shader.h"
#include "gfx/texture_draw.h"
#include "pack/shader_chunk_writer.h"
#include "room_draw_fixture.h"

namespace {

using namespace room_draw_test;

// The target is wider than it is high, so a swapped width and height would show in the results.
// The checks reach its far edges as kTargetW - 5 and kTargetH - 5, which is pixel (59, 43).
constexpr int kTargetW = 64, kTargetH = 48;
// Texels hold red in the lowest byte, then green, blue and alpha in the top byte. 0xFF0000FF is
// therefore opaque red and not blue, and the shifts used further down (16 for blue) follow the
// same order.
constexpr uint32_t kRedTexel = 0xFF0000FFu, kGreenTexel = 0xFF00FF00u;

// Reads the whole file through its stream buffer. A file that cannot be opened gives an empty
// string and no error here, so a wrong path first shows when the shader is built from the text.
std::string Glsl(const char* file) {
    std::ifstream in(std::string(TESSEL_SOURCE_DIR) + "/tests/gfx/shaders/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds the integer value that SetParameter takes. The kind has to agree with the field that was
// filled, since it tells a reader which one to use.
RValue Int(int32_t v) {
    RValue r = RValue_Undefined();
    r.v64 = 0;
    r.v32 = v;
    r.kind = kValueInt32;
    return r;
}

// The clock the tests set by hand, in microseconds: 5'000'000 to 5'500'000 is half a second. It is
// a global because the time hook is a plain function pointer, whose lambda cannot capture. SetUp
// does not reset it, so a test should count on differences between its own values.
int64_t g_now = 0;

// Makes a texture of one colour; the caller frees it. The data size is passed in bytes, four for
// each texel, so a 2 x 2 texture passes 16.
int SolidTexture(int width, int height, uint32_t texel) {
    const std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, texel);
    return Texture_CreateFromData(width, height, pixels.data(), pixels.size() * 4);
}

// SetUp packs and loads one shader, registers an effect definition that names it, and creates the
// FX object whose host runs the filter. Tests then push target_, draw into it, call the host's
// methods directly and read pixels back once the target is popped. The draw event and the clock
// are global state that SetUp sets and TearDown puts back.
class FilterPipelineTest : public RoomDrawTest {
protected:
    void SetUp() override {
        RoomDrawTest::SetUp();
        // Empties the registry before the test's own "invert" is added, so that CreateFX finds the
        // definition parsed below and not one registered earlier.
        EffectsManager::ClearRegistry();
        pack::GameDataWriter w;
        pack::WriteShaderChunk(w,
                               {pack::GlslShader("invert_shader", Glsl("filter.vsh"), Glsl("invert.fsh"))});
        // The packed bytes are kept in a member, not a local, because the image below is built
        // over this memory. They stay in place until the fixture is destroyed.
        shaders_ = w.Build();
        GameDataChunk chunk{};
        ASSERT_TRUE(tessel_test::FindChunk(shaders_, "SHDR", &chunk));
        GameDataImage image(shaders_.data(), shaders_.size());
        std::string error;
        ASSERT_TRUE(Shader_LoadChunk(image, chunk, &error)) << error;
        // Only one shader was written to the chunk, so it has index 0. Stopping here with the
        // error text keeps a shader that did not build from showing up later as puzzling pixel
        // differences.
        ASSERT_EQ(Shader_Get(0)->errorText, nullptr) << Shader_Get(0)->errorText;
        auto info = std::make_unique<EffectInfo>();
        // Declares parameters of several types, single and in arrays. The defaults that are not
        // zero (0.5, 0.25, 200 and true) are the values the uniform test expects back when u_Show
        // is 4. With u_Show at its default of 0 the shader gives the inverted image.
        EffectInfo_ParseJSON(info.get(), R"({"name": "invert", "type": "filter", "parameters": [
            {"name": "u_Show", "type": "int", "elements": 1, "default": 0},
            {"name": "g_Level", "type": "float", "elements": 1, "default": 0.5},
            {"name": "g_Levels", "type": "float", "elements": 1, "arraysize": 2, "defaults": [0, 0.25]},
            {"name": "g_Counts", "type": "int", "elements": 1, "arraysize": 2, "defaults": [0, 200]},
            {"name": "g_On", "type": "bool", "elements": 1, "default": true},
            {"name": "g_Tex", "type": "sampler", "elements": 1}]})");
        EffectsManager::AddInfo("invert", std::move(info));
        fx_ = EffectsManager::CreateFX("invert");
        ASSERT_NE(fx_, nullptr);
        gc_test::Keep("fx", fx_);
        host_ = FilterHost_From(fx_->m_host);
        ASSERT_NE(host_, nullptr);
        target_ = Surface_Create(kTargetW, kTargetH, -1);
        ASSERT_GE(target_, 0);
        // One white texel is enough for every rectangle: the colour given to the draw call tints
        // it, and the scale stretches it.
        white_ = SolidTexture(1, 1, 0xFFFFFFFFu);
        // The old hook has to be saved before it is replaced, since TearDown restores it from
        // here.
        savedTime_ = Timing_TimeHook;
        Timing_TimeHook = [] { return g_now; };
        // The host's methods act only in this event, so every test starts inside it and a test
        // that wants another one switches explicitly.
        InDrawEvent(0);
    }
    void TearDown() override {
        Timing_TimeHook = savedTime_;
        CurrentEvent() = CurrentEventState{};
        EffectsManager::Shutdown();
        Texture_Free(white_);
        Shader_FreeAll();
        EffectsManager::ClearRegistry();
        RoomDrawTest::TearDown();
    }
    // Sets the globals the host's methods consult: event type 8 with subtype 0 is the one in which
    // they run, while 64 and 73 make them return without effect.
    static void InDrawEvent(int subtype) {
        CurrentEvent().type = 8;
        CurrentEvent().subtype = subtype;
    }
    void Rect(float x, float y, float w, float h, uint32_t texel) {
        // The width and height go in as scales. The texture is 1 x 1, so a scale of 32 covers
        // exactly 32 pixels.
        Texture_DrawExt(white_, texel, 0, 0, x, y, w, h, 0, 1);
    }
    // Left half red, right half green.
    void PaintTarget() {
        // The halves meet at x = 32: columns 0 to 31 are red and 32 to 63 are green.
        Rect(0, 0, kTargetW / 2, kTargetH, kRedTexel);
        Rect(kTargetW / 2, 0, kTargetW / 2, kTargetH, kGreenTexel);
    }
    uint32_t TargetPixel(int x, int y) {
        // Drawing is batched, so what is still waiting must be sent to the surface before its
        // pixels are read. Without this a test could read the contents from before its last draw.
        Graphics_FlushBatch();
        std::unique_ptr<TBitmap> bitmap = Surface_GetBitmap(target_, x, y, 1, 1);
        // A failed read gives a value that no test here expects, so it fails the comparison and
        // cannot pass for a black or empty pixel.
        if (!bitmap) return 0xDEADBEEFu;
        uint8_t* row = nullptr;
        bitmap->Lock(0, &row, nullptr);
        uint32_t p = 0;
        std::memcpy(&p, row, 4);
        return p;
    }
    void SetSingleLayer(bool on) {
        // Goes through the raw parameter data as a single byte. When it is on, LayerBegin
        // redirects the layer's drawing into a work surface; when it is off, LayerEnd filters
        // everything already on the target.
        const uint8_t flag = on ? 1 : 0;
        fx_->SetParameterData("tkAffectsSingleLayerOnly", kEffectParamBool, 1, &flag);
    }
    // One full-screen pass over the painted target.
    void FullScreenPass() {
        ASSERT_TRUE(Surface_PushTarget(0, target_));
        PaintTarget();
        // Room drawing makes the view's camera active on the target it draws into.
        if (camera_ >= 0) CCameraManager::SetActiveCamera(camera_);
        // LayerEnd alone is enough for a full-screen filter, which works from what the current
        // target holds at this moment. The target must therefore still be pushed and already
        // painted.
        host_->LayerEnd();
        ASSERT_TRUE(Surface_PopTarget());
    }

    std::vector<uint8_t> shaders_;
    EffectInstance* fx_ = nullptr;
    FilterHost* host_ = nullptr;
    int32_t target_ = -1;
    int white_ = -1;
    int32_t camera_ = -1;
    int64_t (*savedTime_)() = nullptr;
};

// Flips the three colour bytes and keeps alpha: red 0xFF0000FF becomes 0xFFFFFF00, and green
// 0xFF00FF00 becomes 0xFFFF00FF.
uint32_t Inverted(uint32_t texel) {
    return (texel & 0xFF000000u) | (~texel & 0xFFFFFFu);
}

TEST_F(FilterPipelineTest, AFullScreenFilterReplacesTheTargetWithTheFilteredImage) {
    FullScreenPass();
    EXPECT_EQ(TargetPixel(5, 5), Inverted(kRedTexel));
    EXPECT_EQ(TargetPixel(kTargetW - 5, kTargetH - 5), Inverted(kGreenTexel));
    EXPECT_EQ(TargetPixel(5, kTargetH - 5), Inverted(kRedTexel)) << "not flipped";
}

TEST_F(FilterPipelineTest, OutsideTheDrawEventBothMethodsDoNothing) {
    // Single-layer mode is chosen because LayerBegin would then change the target if it ran. In
    // full-screen mode an unchanged target after LayerBegin would prove little.
    SetSingleLayer(true);
    for (int subtype : {64, 73}) {  // Draw GUI, Draw End
        InDrawEvent(subtype);
        const int depth = Surface_StackDepth();
        ASSERT_TRUE(Surface_PushTarget(0, target_));
        PaintTarget();
        host_->LayerBegin();
        EXPECT_EQ(Surface_GetTarget(), target_) << subtype;
        host_->LayerEnd();
        ASSERT_TRUE(Surface_PopTarget());
        EXPECT_EQ(Surface_StackDepth(), depth);
        EXPECT_EQ(TargetPixel(5, 5), kRedTexel) << subtype;
    }
    // Neither method took a work surface from the pool, so they returned before any preparation
    // and did not merely skip the final draw.
    EXPECT_EQ(EffectsManager::Pool().Count(), 0);
}

TEST_F(FilterPipelineTest, ASingleLayerFilterTouchesOnlyTheLayersOwnDrawing) {
    SetSingleLayer(true);
    ASSERT_TRUE(Surface_PushTarget(0, target_));
    PaintTarget();
    host_->LayerBegin();
    ASSERT_NE(Surface_GetTarget(), target_) << "the layer draws into a work surface";
    // While the layer draws into the work surface, alpha is blended with factors of its own,
    // separate from those for colour.
    EXPECT_EQ(GPUState::GetRenderState(kRenderSepAlphaEnable), 1u);
    EXPECT_EQ(GPUState::GetRenderState(kRenderSrcBlendAlpha), 8u);
    EXPECT_EQ(GPUState::GetRenderState(kRenderDestBlendAlpha), 2u);
    // Covers pixels 8 to 15 both ways, so (12, 12) lies inside it and (2, 2) outside.
    Rect(8, 8, 8, 8, kGreenTexel);  // over the red half
    host_->LayerEnd();
    EXPECT_EQ(Surface_GetTarget(), target_);
    ASSERT_TRUE(Surface_PopTarget());
    EXPECT_EQ(TargetPixel(12, 12), Inverted(kGreenTexel)) << "the layer's drawing is filtered";
    EXPECT_EQ(TargetPixel(2, 2), kRedTexel) << "what was drawn before is not";
    EXPECT_EQ(TargetPixel(kTargetW - 5, 5), kGreenTexel);
    // -1 means that the host holds no layer surface; LayerEnd has to return to it so that the next
    // LayerBegin starts afresh.
    EXPECT_EQ(host_->m_layerSurface, -1);
}

TEST_F(FilterPipelineTest, StateIsLeftAsItWasFound) {
    Matrix4x4 before[3];
    const MatrixType types[3] = {kMatrixWorld, kMatrixView, kMatrixProjection};
    // A world matrix that scales by 2 differs from the identity, so a filter that simply reset the
    // matrix afterwards would fail the comparison.
    Matrix4x4 shifted{};
    for (int i = 0; i < 4; ++i) shifted.m[i][i] = 2;
    Graphics_SetMatrix(kMatrixWorld, &shifted);
    // The copies are taken after the world matrix is changed, since they are what each pass is
    // compared with.
    for (int i = 0; i < 3; ++i) Graphics_GetMatrix(types[i], &before[i]);
    g_GraphicsDepth = 42;
    Shader* pending = g_PendingShader;
    GPUState::SetRenderState(kRenderZTestEnable, 1);
    const int gpu_depth = GPUState::StackDepth();
    // Both modes run because they take different paths: only the single-layer one pushes a work
    // surface in LayerBegin and has to undo that in LayerEnd.
    for (bool single : {false, true}) {
        SetSingleLayer(single);
        ASSERT_TRUE(Surface_PushTarget(0, target_));
        host_->LayerBegin();
        host_->LayerEnd();
        EXPECT_EQ(Surface_GetTarget(), target_);
        ASSERT_TRUE(Surface_PopTarget());
        for (int i = 0; i < 3; ++i) {
            Matrix4x4 after;
            Graphics_GetMatrix(types[i], &after);
            EXPECT_EQ(std::memcmp(&after, &before[i], sizeof after), 0) << "matrix " << types[i];
        }
        EXPECT_EQ(g_GraphicsDepth, 42);
        EXPECT_EQ(g_PendingShader, pending);
        EXPECT_EQ(GPUState::GetRenderState(kRenderZTestEnable), 1u);
        EXPECT_EQ(GPUState::StackDepth(), gpu_depth);
    }
    // The world matrix is global, so the scaled one is replaced by the identity before later
    // drawing can pick it up.
    Matrix4x4 identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
    Graphics_SetMatrix(kMatrixWorld, &identity);
}

TEST_F(FilterPipelineTest, TheEffectUniformsAndParametersReachTheShader) {
    CCamera* camera = CCameraManager::CreateCamera();
    camera->SetViewX(30);
    camera->SetViewY(20);
    camera->SetViewWidth(kTargetW);
    camera->SetViewHeight(kTargetH);
    // From here on FullScreenPass makes this camera active, which is how its position reaches the
    // shader.
    camera_ = camera->GetID();
    const struct {
        int show;
        uint32_t expected;  // texel read back
    } cases[] = {
        {1, 0xFF003040u},  // 64 x 48, premultiply 0
        {2, 0xFF003040u},  // 1 / texel size
        {3, 0xFF00141Eu},  // camera 30, 20; time 0 before the first step
        {4, 0xFFC84080u},  // 0.5, 0.25, 200, true
    };
    // u_Show picks which values the shader writes out as a colour. In the first row 0x40 is 64 in
    // red and 0x30 is 48 in green; in the third, 0x1E is 30 and 0x14 is 20.
    for (const auto& c : cases) {
        EXPECT_TRUE(fx_->SetParameter("u_Show", Int(c.show)));
        FullScreenPass();
        const uint32_t p = TargetPixel(3, 3);
        for (int shift = 0; shift < 32; shift += 8) {
            const int got = static_cast<int>((p >> shift) & 0xFF),
                      want = static_cast<int>((c.expected >> shift) & 0xFF);
            // One step of tolerance allows for rounding to bytes: 0.5 becomes 127.5 out of 255 and
            // 0.25 becomes 63.75.
            EXPECT_LE(std::abs(got - want), 1)
                << "u_Show " << c.show << " channel " << shift / 8 << std::hex << " got 0x" << p;
        }
    }
}

TEST_F(FilterPipelineTest, TimeIsZeroUntilTheFirstStepThenFollowsRealTime) {
    EXPECT_EQ(host_->m_elapsed, 0);
    g_now = 5'000'000;
    Effect_CallMethod(host_, "step", 0, nullptr);
    EXPECT_EQ(host_->m_elapsed, 0) << "the first step only starts the clock";
    g_now = 5'500'000;
    Effect_CallMethod(host_, "step", 0, nullptr);
    EXPECT_EQ(host_->m_elapsed, 500'000);
    EXPECT_TRUE(fx_->SetParameter("u_Show", Int(3)));
    FullScreenPass();
    // Blue carries the elapsed time in seconds, so 0.5 reads back as 127 or 128.
    const int blue = static_cast<int>((TargetPixel(3, 3) >> 16) & 0xFF);
    EXPECT_NEAR(blue, 128, 1) << "half a second";
}

TEST_F(FilterPipelineTest, ASamplerBindsFrameZeroOfABitmapSpriteOnly) {
    const std::vector<uint32_t> pixels(16 * 8, 0xFF80FF40u);
    const int texture = Texture_CreateFromData(16, 8, pixels.data(), pixels.size() * 4);
    // The frame covers the whole 16 x 8 texture, so sampling it gives the one colour the texture
    // was filled with.
    TPageEntry frame{0, 0, 16, 8, 0, 0, 16, 8, 16, 8, static_cast<int16_t>(texture)};
    CSprite sprite;
    sprite.m_frames.push_back(&frame);
    sprite.m_frameCount = 1;
    sprite.m_width = 16;
    sprite.m_height = 8;
    const int32_t index = Sprite_AddForTest(&sprite);
    EXPECT_TRUE(fx_->SetParameter("g_Tex", Int(index)));

    EXPECT_TRUE(fx_->SetParameter("u_Show", Int(5)));
    FullScreenPass();
    EXPECT_EQ(TargetPixel(3, 3), 0xFF80FF40u);
    EXPECT_TRUE(fx_->SetParameter("u_Show", Int(6)));
    FullScreenPass();
    // The lower two bytes are the sprite's size: 0x10 is 16 wide and 0x08 is 8 high.
    EXPECT_EQ(TargetPixel(3, 3), 0xFF100810u) << "its dimensions and texel size";

    // A vector sprite binds nothing: stage 1 keeps what it had.
    const int other_pixels = SolidTexture(2, 2, 0xFF0000FFu);
    // Red is put on the stage by hand. Reading red back, and not the sprite's 0xFF80FF40, shows
    // that the pass left the stage alone.
    SetTexture(1, Texture_GetGLTexture(other_pixels));
    sprite.m_type = kSpriteVector;
    EXPECT_TRUE(fx_->SetParameter("u_Show", Int(5)));
    FullScreenPass();
    EXPECT_EQ(TargetPixel(3, 3), 0xFF0000FFu);
    // The list points to a frame on this function's stack, so it is emptied before the textures
    // are freed and the locals go away.
    sprite.m_frames.clear();
    Texture_Free(other_pixels);
    Texture_Free(texture);
}

// ---- Work surfaces ----------------------------------------------------------------------------

TEST_F(FilterPipelineTest, AFullScreenFilterReusesOneWorkSurfaceAndThePurgeFreesItLate) {
    const int32_t app = Surface_Create(1280, 720, -1);
    ASSERT_GE(app, 0);
    // Counted after the application surface is made, so the one extra surface seen in the loop can
    // only be the filter's work surface.
    const int32_t before = Surface_Count();
    int32_t pooled = -1;
    for (int frame = 0; frame < 3; ++frame) {
        EffectsManager::Step(&room_);
        ASSERT_TRUE(Surface_PushTarget(0, app));
        host_->LayerEnd();
        ASSERT_TRUE(Surface_PopTarget());
        ASSERT_EQ(EffectsManager::Pool().Count(), 1);
        EXPECT_EQ(Surface_Count(), before + 1) << "frame " << frame;
        // Asking the pool for the same size right after the filter has finished hands back the
        // surface it used, which reveals its id. It must be released again at once, or the next
        // frame's filter would find it in use and need a second one.
        const int32_t now = EffectsManager::Pool().Acquire(1280, 720);
        EffectsManager::Pool().Release(now);
        if (frame == 0) pooled = now;
        EXPECT_EQ(now, pooled);
    }
    // Last run in frame n: the purges of n + 1 and n + 2 keep it, the one of n + 3 frees it.
    EffectsManager::Step(&room_);
    EffectsManager::Step(&room_);
    EXPECT_TRUE(Surface_Exists(pooled));
    EffectsManager::Step(&room_);
    EXPECT_FALSE(Surface_Exists(pooled));
    EXPECT_EQ(EffectsManager::Pool().Count(), 0);
}

TEST_F(FilterPipelineTest, AfterAGraphicsResetANewSurfaceIsMade) {
    FullScreenPass();
    const int32_t first = EffectsManager::Pool().Acquire(kTargetW, kTargetH);
    EffectsManager::Pool().Release(first);
    // The surface is freed without telling the pool, which still lists its id. The next pass has
    // to notice that the surface no longer exists and not draw into a dead id.
    Surface_Free(first, false);  // as a graphics reset frees every surface
    FullScreenPass();
    EXPECT_EQ(TargetPixel(5, 5), Inverted(kRedTexel));
    const int32_t second = EffectsManager::Pool().Acquire(kTargetW, kTargetH);
    EXPECT_NE(second, first);
    EXPECT_TRUE(Surface_Exists(second));
    EffectsManager::Pool().Release(second);
}

TEST_F(FilterPipelineTest, ReleasingASurfaceNotInUseWarnsAndChangesNothing) {
    const int32_t s = EffectsManager::Pool().Acquire(8, 8);
    EffectsManager::Pool().Release(s);
    // Clears earlier output so that the comparison sees only the warning from the second release.
    run_test::Console().clear();
    EffectsManager::Pool().Release(s);
    EXPECT_EQ(run_test::Console(),
              "Effect work surface " + std::to_string(s) + " released while not in use\n");
    EXPECT_EQ(EffectsManager::Pool().Acquire(8, 8), s) << "still free for the next filter";
}

TEST_F(FilterPipelineTest, AnUnbalancedLayerPopsOnlyWhatLayerBeginPushed) {
    SetSingleLayer(true);
    const int gpu_depth = GPUState::StackDepth();
    ASSERT_TRUE(Surface_PushTarget(0, target_));
    host_->LayerBegin();
    const int32_t layer_surface = host_->m_layerSurface;
    ASSERT_GE(layer_surface, 0);
    // The stack is now target_, the layer's work surface and this stray one on top, so the surface
    // LayerEnd would normally pop is no longer the current one.
    const int32_t stray = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_PushTarget(0, stray));  // a script in the layer leaves this pushed
    const int depth = Surface_StackDepth();
    host_->LayerEnd();
    EXPECT_EQ(Surface_GetTarget(), stray);
    EXPECT_EQ(Surface_StackDepth(), depth);
    // The render state LayerBegin saved is still restored, although the surface stack is left
    // alone: the two are undone independently.
    EXPECT_EQ(GPUState::StackDepth(), gpu_depth);
    EXPECT_EQ(host_->m_layerSurface, -1);
    EXPECT_EQ(EffectsManager::Pool().Acquire(kTargetW, kTargetH), layer_surface) << "released";
    EffectsManager::Pool().Release(layer_surface);
    while (Surface_StackDepth() > 0) Surface_PopTarget();
}

TEST_F(FilterPipelineTest, NoTargetOrNoSizeDrawsNothing) {
    SetSingleLayer(true);
    const int32_t saved_width = g_ClientWidth;
    g_ClientWidth = 0;  // minimised
    host_->LayerBegin();
    // The width is put back before LayerEnd runs, so that LayerEnd's lack of a target is tested by
    // itself and not mixed with the zero size.
    g_ClientWidth = saved_width;
    EXPECT_EQ(host_->m_layerSurface, -1);
    EXPECT_EQ(Surface_StackDepth(), 0);
    host_->LayerEnd();
    EXPECT_EQ(EffectsManager::Pool().Count(), 0) << "no current target at layer_end";

    const int32_t layer_surface = EffectsManager::Pool().Acquire(4, 4);
    // Imitates a layer that began and never ended, by handing the host a surface it would normally
    // get in LayerBegin.
    host_->m_layerSurface = layer_surface;
    Effect_CallMethod(host_, "room_end", 0, nullptr);
    EXPECT_EQ(host_->m_layerSurface, -1);
    EXPECT_FALSE(Surface_Exists(layer_surface)) << "room_end frees the layer surface";
}

}  // namespace
