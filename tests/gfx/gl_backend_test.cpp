// Drives the GL back end through the engine's calls and then asks the driver, with glGet queries
// and pixel reads, whether the request arrived. Render and sampler states set through GPUState
// stay pending until Graphics_FlushBatch sends them, so tests flush before they query. Matrices,
// viewports and clears go straight to the back end and are checked right after the call. Some
// results have no GL query here and are read from the back end's own record or from its change
// stamps. The define comes before the GL headers because glext.h declares functions such as
// glGenRenderbuffers only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include "gfx/gl_backend.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "core/game_state.h"
#include "gl_backend_fixture.h"
#include "platform/linux_window.h"

namespace {

using gfx_test::BackEndTest;
using gfx_test::Captured;

class GLBackEndTest : public BackEndTest {
protected:
    // The value starts at 0 because a failed query leaves it untouched. GL enumerants are unsigned
    // while this result is signed, hence the casts in the comparisons.
    static GLint Integer(GLenum name) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }
    // Without the flush the state would only be recorded, and a glGet straight afterwards would
    // still show the old value. Tests that need several states in one step call SetRenderState
    // themselves and flush once.
    static void Set(int state, uint32_t value) {
        GPUState::SetRenderState(state, value);
        Graphics_FlushBatch();
    }
    // The offsets sit in row 3, the layout for row vectors multiplied from the left. In memory
    // that is floats 12 to 14, which is also where GL's column-major order keeps a translation.
    static Matrix4x4 Translation(float x, float y, float z) {
        Matrix4x4 m{};
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
        m.m[3][0] = x;
        m.m[3][1] = y;
        m.m[3][2] = z;
        return m;
    }
    // The last diagonal element stays 1, so scaling leaves w alone and translations combined with
    // it keep their plain meaning.
    static Matrix4x4 Scale(float s) {
        Matrix4x4 m{};
        for (int i = 0; i < 3; ++i) m.m[i][i] = s;
        m.m[3][3] = 1.0f;
        return m;
    }
};

TEST_F(GLBackEndTest, StartUpProbesTheDriverAndSetsTheBaseState) {
    // SetUp has already started the back end, so these three are turned the wrong way by hand. The
    // checks below then show that start-up sets them itself and does not rely on what it finds.
    glEnable(GL_BLEND);
    glEnable(GL_DITHER);
    glDisable(GL_SCISSOR_TEST);
    Captured().clear();
    // 0x18 has bits 3 and 4 set, where SetUp passed 0, so the bit 4 query further down must now
    // answer true.
    ASSERT_TRUE(Graphics_InitBackEnd(kSize, kSize, 0x18));
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const std::string vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const std::string glsl = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    EXPECT_TRUE(Logged("OpenGL: version string " + version + "\n")) << Captured();
    EXPECT_TRUE(Logged("OpenGL: vendor string " + vendor + "\n"));
    EXPECT_TRUE(Logged("OpenGL GLSL: version string " + glsl + "\n"));
    EXPECT_STREQ(Graphics_Capabilities().glslVersion, glsl.c_str());
    EXPECT_FALSE(Logged("OpenGL: VBOs supported\n")) << "desktop GL carries no ES marker";
    EXPECT_EQ(GetMaxTextureSize(), Integer(GL_MAX_TEXTURE_SIZE));

    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // A core profile returns null for GL_EXTENSIONS. The null test then yields false, and strstr
    // never sees the null pointer.
    const bool aniso = extensions && std::strstr(extensions, "GL_EXT_texture_filter_anisotropic");
    EXPECT_EQ(Graphics_Capabilities().anisotropicFiltering, aniso);
    if (aniso) {
        GLfloat most = 0;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        EXPECT_TRUE(Logged("Anisotropic filtering supported, max aniso " + std::to_string(int(most)) + "\n"));
    }

    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_TRUE(Graphics_DefaultTextureInterpolation());
    EXPECT_TRUE(Graphics_HeaderFlagBit4());
    EXPECT_NE(Graphics_DefaultTexture(), nullptr);
    EXPECT_TRUE(Graphics_IsInitialised());
}

TEST_F(GLBackEndTest, BlendFactorsMapThroughTheColourAndAlphaTables) {
    // The two GL columns differ where the engine value names a colour, because the alpha channel
    // uses the matching alpha factor. Value 9, for example, gives GL_DST_COLOR for RGB but
    // GL_DST_ALPHA for alpha. Values 0 and 12 lie outside the 1 to 11 range and fall back to
    // GL_ZERO.
    struct Factor {
        int value;
        GLenum colour, alpha;
    };
    const Factor factors[] = {
        {0, GL_ZERO, GL_ZERO},
        {1, GL_ZERO, GL_ZERO},
        {2, GL_ONE, GL_ONE},
        {3, GL_SRC_COLOR, GL_SRC_ALPHA},
        {4, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA},
        {5, GL_SRC_ALPHA, GL_SRC_ALPHA},
        {6, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {7, GL_DST_ALPHA, GL_DST_ALPHA},
        {8, GL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA},
        {9, GL_DST_COLOR, GL_DST_ALPHA},
        {10, GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_DST_ALPHA},
        {11, GL_SRC_ALPHA_SATURATE, GL_SRC_ALPHA_SATURATE},
        {12, GL_ZERO, GL_ZERO},
    };
    for (const Factor& f : factors) {
        GPUState::SetRenderState(kRenderSrcBlend, f.value);
        GPUState::SetRenderState(kRenderDestBlend, f.value == 11 ? 2 : f.value);  // saturate is source only
        GPUState::SetRenderState(kRenderSrcBlendAlpha, f.value);
        GPUState::SetRenderState(kRenderDestBlendAlpha, f.value == 11 ? 2 : f.value);
        Graphics_FlushBatch();
        EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), static_cast<GLint>(f.colour)) << f.value;
        EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA), static_cast<GLint>(f.alpha)) << f.value;
        // For 11 the destination was set to 2 in place of the tested value, so there is no table
        // entry to compare it with.
        if (f.value != 11) {
            EXPECT_EQ(Integer(GL_BLEND_DST_RGB), static_cast<GLint>(f.colour)) << f.value;
            EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA), static_cast<GLint>(f.alpha)) << f.value;
        }
    }
}

TEST_F(GLBackEndTest, ComparisonsAndStencilOperationsMapByTheirTables) {
    // The index is the engine's value. Those without a comparison of their own, 0 and 9, come out
    // as GL_ALWAYS, the same as 8.
    const GLenum compare[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL,  GL_LEQUAL,
                              GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS, GL_ALWAYS};
    for (int value = 0; value < 10; ++value) {
        Set(kRenderZFunc, value);
        EXPECT_EQ(Integer(GL_DEPTH_FUNC), static_cast<GLint>(compare[value])) << value;
        Set(kRenderStencilFunc, value);
        EXPECT_EQ(Integer(GL_STENCIL_FUNC), static_cast<GLint>(compare[value])) << value;
    }
    // Two pairs of engine values share a GL operation: 4 and 7 both increment, 5 and 8 both
    // decrement. The values 0, 9 and 10 fall back to GL_KEEP.
    const GLenum ops[] = {GL_KEEP,   GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR,
                          GL_INVERT, GL_INCR, GL_DECR, GL_KEEP,    GL_KEEP};
    for (int value = 0; value < 11; ++value) {
        // The three operations are offset from one another so that mixed-up arguments show. With
        // value 2 they must read back as GL_ZERO, GL_REPLACE and GL_INCR, in the order fail, depth
        // fail, pass.
        GPUState::SetRenderState(kRenderStencilFail, value);
        GPUState::SetRenderState(kRenderStencilZFail, (value + 1) % 11);
        GPUState::SetRenderState(kRenderStencilPass, (value + 2) % 11);
        Graphics_FlushBatch();
        EXPECT_EQ(Integer(GL_STENCIL_FAIL), static_cast<GLint>(ops[value])) << value;
        EXPECT_EQ(Integer(GL_STENCIL_PASS_DEPTH_FAIL), static_cast<GLint>(ops[(value + 1) % 11])) << value;
        EXPECT_EQ(Integer(GL_STENCIL_PASS_DEPTH_PASS), static_cast<GLint>(ops[(value + 2) % 11])) << value;
    }
    // The reference reads back clamped to the stencil bits the target has.
    GLuint depthStencil = 0;
    glGenRenderbuffers(1, &depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kSize, kSize);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    GPUState::SetRenderState(kRenderStencilFunc, 3);
    // Reference, read mask and write mask all get different numbers, so a value sent to the wrong
    // place cannot match by chance.
    GPUState::SetRenderState(kRenderStencilRef, 5);
    GPUState::SetRenderState(kRenderStencilReadMask, 0x0F);
    GPUState::SetRenderState(kRenderStencilWriteMask, 0x3C);
    GPUState::SetRenderState(kRenderStencilEnable, 1);
    Graphics_FlushBatch();
    EXPECT_EQ(Integer(GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(Integer(GL_STENCIL_REF), 5);
    EXPECT_EQ(Integer(GL_STENCIL_VALUE_MASK), 0x0F);
    EXPECT_EQ(Integer(GL_STENCIL_WRITEMASK), 0x3C);
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &depthStencil);
}

TEST_F(GLBackEndTest, SwitchesAndMasksReachGLAndTheRestIsRemembered) {
    Set(kRenderZTestEnable, 1);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(Graphics_AppliedRenderState().zTest);
    Set(kRenderZWriteEnable, 0);
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_FALSE(depthWrite);
    Set(kRenderBlendEnable, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // 0x5 is binary 0101, one bit per channel from red upwards: red and blue stay writable, green
    // and alpha do not.
    Set(kRenderColorWriteEnable, 0x5);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0]);
    EXPECT_FALSE(mask[1]);
    EXPECT_TRUE(mask[2]);
    EXPECT_FALSE(mask[3]);

    GPUState::SetRenderState(kRenderAlphaTestEnable, 1);
    GPUState::SetRenderState(kRenderAlphaTestRef, 128);
    GPUState::SetRenderState(kRenderLightingEnable, 1);
    GPU_SetFog(true, 0x00FF8000u, 5, 50);
    Graphics_FlushBatch();
    // Alpha test, lighting and fog are checked in the back end's record of applied state instead
    // of through a GL query. The flush above must come first, since the record follows what was
    // applied and not what was requested.
    const AppliedRenderState& r = Graphics_AppliedRenderState();
    EXPECT_TRUE(r.alphaTest);
    EXPECT_EQ(r.alphaRef, 128);
    EXPECT_TRUE(r.lighting);
    EXPECT_TRUE(r.fog);
    // The colour is packed with red in the lowest byte. 0x00FF8000 therefore gives red 0x00, green
    // 0x80 or 128, and blue 0xFF. Its top byte is 0, yet the fourth component must be 1, so alpha
    // is not taken from the packed value.
    EXPECT_FLOAT_EQ(r.fogColour[0], 0.0f);
    EXPECT_FLOAT_EQ(r.fogColour[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(r.fogColour[2], 1.0f);
    EXPECT_FLOAT_EQ(r.fogColour[3], 1.0f);
    EXPECT_FLOAT_EQ(r.fogStart, 5.0f);
    EXPECT_FLOAT_EQ(r.fogEnd, 50.0f);
}

TEST_F(GLBackEndTest, CullWindingFollowsTheTarget) {
    // Changing either the mode or the flip reverses the expected winding, and changing both
    // restores it. Drawing upside down mirrors the triangles, so the same cull mode needs the
    // opposite front face.
    struct Case {
        int mode, yFlip;
        GLenum front;
    };
    for (Case c : {Case{1, 1, GL_CCW}, Case{1, -1, GL_CW}, Case{2, 1, GL_CW}, Case{2, -1, GL_CCW}}) {
        Graphics_SetYFlipMode(c.yFlip);
        // Going through mode 0 makes the next write a real change even when two neighbouring cases
        // share a mode. Setting the flip does not send the winding again by itself.
        GPUState::SetRenderState(kRenderCullMode, 0);
        Graphics_FlushBatch();
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        Set(kRenderCullMode, c.mode);
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_EQ(Integer(GL_FRONT_FACE), static_cast<GLint>(c.front)) << c.mode << " " << c.yFlip;
    }
}

TEST_F(GLBackEndTest, SubtractiveBlendDarkensTheDestinationByTheSource) {
    glClearColor(200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The expected result is a product and not a difference. Taking 100 and 50 away from 200 would
    // leave 100 and 150, while scaling by one minus the source leaves about 122 and 161. The
    // tolerance of 2 allows for 8-bit rounding.
    GPU_SetBlendMode(3);
    DrawQuad(0xFF003264u);  // red 100, green 50, blue 0
    const uint32_t p = gl_->Pixel(kSize / 2, kSize / 2);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 122, 2);          // 200 x (1 - 100/255)
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 161, 2);   // 200 x (1 - 50/255)
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 200, 2);  // no blue to take away
}

TEST_F(GLBackEndTest, SamplerStatesReachTheBoundTextureOnlyWhenTheyChange) {
    GLTexture* texture = SolidTexture(0xFFFFFFFFu);
    SetTexture(0, texture);
    // The query reads whatever texture is bound on the active unit, so it relies on the SetTexture
    // call just before it.
    auto param = [](GLenum name) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    };
    EXPECT_EQ(param(GL_TEXTURE_MAG_FILTER), GL_LINEAR) << "the defaults are linear and clamped";
    EXPECT_EQ(param(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    GPUState::SetSamplerState(0, kSamplerMagFilter, 0);
    GPUState::SetSamplerState(0, kSamplerMinFilter, 0);
    GPU_SetTextureRepeatStage(0, true);
    // The stamp is taken before the flush because the changes are counted when they are applied.
    // The four are the two filters plus one wrap mode for each axis, both of which the single
    // repeat call sets.
    const int stamp = Graphics_GetSamplerStamp();
    Graphics_FlushBatch();
    EXPECT_EQ(Graphics_GetSamplerStamp(), stamp + 4);
    EXPECT_EQ(param(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(param(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(param(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(param(GL_TEXTURE_WRAP_T), GL_REPEAT);

    // Nothing changed since: a second pass sends nothing, so GL keeps what was put there by hand.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    ApplySamplerStateToTexture();
    EXPECT_EQ(param(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    // A changed stamp alone still sends only parameters whose cache differs.
    Graphics_ApplySamplerState(0, kSamplerMaxAniso, 16);
    EXPECT_EQ(param(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
}

TEST_F(GLBackEndTest, AMipChainSelectsTheMipFiltersAndLevels) {
    GLTexture* texture = SolidTexture(0xFFFFFFFFu);
    GPUState::SetSamplerState(0, kSamplerMipEnable, 1);
    // The mode has to reach the stage before the bind, because the bind is where the chain is
    // decided. The texture was created earlier without one.
    GPUState::Apply();
    SetTexture(0, texture);
    ASSERT_TRUE(texture->flags & kTextureHasMipChain) << "mip mode 1 uploads the texture again with a chain";
    auto param = [](GLenum name) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    };
    auto paramf = [](GLenum name) {
        GLfloat value = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, name, &value);
        return value;
    };
    // Min filter 0 is nearest, while 1 and 2 are both linear within a level. Mip filter 0 picks
    // the nearest level, while 1 and 2 both blend between levels. The pair {1, 2} thus gives
    // GL_LINEAR_MIPMAP_LINEAR.
    struct Case {
        int min, mip;
        GLenum expected;
    };
    for (Case c : {Case{0, 0, GL_NEAREST_MIPMAP_NEAREST}, Case{1, 0, GL_LINEAR_MIPMAP_NEAREST},
                   Case{2, 0, GL_LINEAR_MIPMAP_NEAREST}, Case{0, 1, GL_NEAREST_MIPMAP_LINEAR},
                   Case{1, 2, GL_LINEAR_MIPMAP_LINEAR}, Case{2, 1, GL_LINEAR_MIPMAP_LINEAR}}) {
        GPUState::SetSamplerState(0, kSamplerMinFilter, c.min);
        GPUState::SetSamplerState(0, kSamplerMipFilter, c.mip);
        Graphics_FlushBatch();
        EXPECT_EQ(param(GL_TEXTURE_MIN_FILTER), static_cast<GLint>(c.expected)) << c.min << " " << c.mip;
    }
    // Sampler states are stored as 32-bit integers, so a float travels as its bit pattern: 1.0f
    // goes in as 0x3F800000. An ordinary conversion would store the integer 1, which reads back as
    // a tiny float.
    GPUState::SetSamplerState(0, kSamplerMinMip, std::bit_cast<uint32_t>(1.0f));
    GPUState::SetSamplerState(0, kSamplerMaxMip, std::bit_cast<uint32_t>(3.0f));
    GPUState::SetSamplerState(0, kSamplerMipBias, std::bit_cast<uint32_t>(0.5f));
    GPUState::SetSamplerState(0, kSamplerMaxAniso, 4);
    GPUState::SetSamplerState(0, kSamplerMipFilter, 2);
    Graphics_FlushBatch();
    EXPECT_FLOAT_EQ(paramf(GL_TEXTURE_MIN_LOD), 1.0f);
    EXPECT_FLOAT_EQ(paramf(GL_TEXTURE_MAX_LOD), 3.0f);
    EXPECT_FLOAT_EQ(paramf(GL_TEXTURE_LOD_BIAS), 0.5f);
    if (Graphics_Capabilities().anisotropicFiltering) {
        // The request is limited to what the driver offers: a maximum of 16 leaves 4, a maximum of
        // 2 gives 2.
        const int expected = std::min(4, Graphics_Capabilities().maxAnisotropy);
        EXPECT_FLOAT_EQ(paramf(GL_TEXTURE_MAX_ANISOTROPY_EXT), static_cast<float>(expected));
        // The requested anisotropy of 4 is still stored; changing the mip filter from 2 to 1 is
        // enough to bring the GL value back to 1.
        GPUState::SetSamplerState(0, kSamplerMipFilter, 1);
        Graphics_FlushBatch();
        EXPECT_FLOAT_EQ(paramf(GL_TEXTURE_MAX_ANISOTROPY_EXT), 1.0f) << "only the anisotropic mip filter";
    }
}

TEST_F(GLBackEndTest, AStageWithoutATextureOnlyStoresUntilTheNextBind) {
    GPUState::SetSamplerState(2, kSamplerMagFilter, 0);
    Graphics_FlushBatch();
    EXPECT_EQ(Texture_GetActiveStage(), 0) << "no texture on stage 2: nothing was made active";
    GLTexture* texture = SolidTexture(0xFFFFFFFFu);
    SetTexture(2, texture);
    GLint mag = 0;
    // This reads stage 2 because SetTexture leaves the stage it bound active. The nearest filter
    // set earlier must have been sent as part of that bind.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(mag, GL_NEAREST);
}

TEST_F(GLBackEndTest, MatricesComposeWorldViewAndProjection) {
    const Matrix4x4 world = Translation(1, 2, 3);
    const Matrix4x4 view = Scale(2);
    const Matrix4x4 projection = Translation(0, 0, 10);
    const int stamp = Graphics_GetMatrixStamp();
    Graphics_SetMatrices(&world, &view, &projection);
    // The stamp goes up once for each of the three matrices passed in, and the two derived
    // products add nothing to it.
    EXPECT_EQ(Graphics_GetMatrixStamp(), stamp + 3);
    Matrix4x4 wv, wvp, got;
    Graphics_GetMatrix(kMatrixWorldView, &wv);
    Graphics_GetMatrix(kMatrixWorldViewProjection, &wvp);
    // World comes first, then view: the offset (1, 2, 3) is doubled to (2, 4, 6), and the
    // projection adds 10 to z, giving 16. The opposite order would leave the world offset
    // unscaled.
    EXPECT_FLOAT_EQ(wv.m[3][0], 2.0f);
    EXPECT_FLOAT_EQ(wv.m[3][2], 6.0f);
    EXPECT_FLOAT_EQ(wv.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(wvp.m[3][2], 16.0f);
    Graphics_GetMatrix(kMatrixProjection, &got);
    EXPECT_EQ(std::memcmp(&got, &projection, sizeof got), 0);

    // World-view and world-view-projection are always recomputed.
    const Matrix4x4 junk = Scale(9);
    Graphics_SetMatrix(kMatrixWorldView, &junk);
    Graphics_GetMatrix(kMatrixWorldView, &got);
    EXPECT_FLOAT_EQ(got.m[0][0], 2.0f);

    // After shutdown the setter is ignored while the getter still answers with the last world
    // matrix, a translation with 1 on the diagonal and 1 in x. TearDown later shuts the back end
    // down a second time.
    Graphics_ShutdownBackEnd();
    Graphics_SetMatrix(kMatrixWorld, &junk);
    Graphics_GetMatrix(kMatrixWorld, &got);
    EXPECT_FLOAT_EQ(got.m[0][0], 1.0f) << "nothing before initialisation";
    EXPECT_FLOAT_EQ(got.m[3][0], 1.0f);
}

TEST_F(GLBackEndTest, OnlyTheProjectionReappliesTheCullMode) {
    Set(kRenderCullMode, 1);
    EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CCW);
    // The flip alone sends nothing, so GL keeps the counter-clockwise winding through the view and
    // world updates. The projection update then picks up the new flip.
    Graphics_SetYFlipMode(-1);
    const Matrix4x4 m = Scale(1);
    Graphics_SetMatrix(kMatrixView, &m);
    Graphics_SetMatrix(kMatrixWorld, &m);
    EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CCW);
    Graphics_SetMatrix(kMatrixProjection, &m);
    EXPECT_EQ(Integer(GL_FRONT_FACE), GL_CW);
}

TEST_F(GLBackEndTest, AUserShaderReceivesTheFiveMatrices) {
    // The shader has to use the array for its result; a linker may drop an unused uniform, and its
    // location would then be -1.
    const char* vs =
        "#version 120\n"
        "attribute vec3 in_Position;\n"
        "uniform mat4 tk_Matrices[5];\n"
        "void main() { gl_Position = tk_Matrices[4] * vec4(in_Position, 1.0); }\n";
    const char* fs = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    const int index = ShaderManager_CreateProgram(vs, fs, nullptr, nullptr, 0, nullptr);
    ASSERT_GE(index, 0);
    ShaderManager_RequestProgram(index);
    // A requested program becomes current at the flush. The matrix set afterwards must reach this
    // program and not the built-in one.
    Graphics_FlushBatch();
    const Matrix4x4 world = Translation(4, 5, 6);
    Graphics_SetMatrix(kMatrixWorld, &world);
    const GLuint program = static_cast<GLuint>(ShaderManager_GetProgram(index)->program);
    GLfloat uploaded[16];
    glGetUniformfv(program, glGetUniformLocation(program, "tk_Matrices[2]"), uploaded);
    // Element 2 is the world matrix and element 4 the full product. Offsets land in floats 12 to
    // 14, so x is 4 and z is 6. The y of 5 also survives in the product because this test sets no
    // view or projection of its own.
    EXPECT_FLOAT_EQ(uploaded[12], 4.0f);
    EXPECT_FLOAT_EQ(uploaded[14], 6.0f);
    glGetUniformfv(program, glGetUniformLocation(program, "tk_Matrices[4]"), uploaded);
    EXPECT_FLOAT_EQ(uploaded[13], 5.0f);
    ShaderManager_RequestProgram(-1);
    Graphics_FlushBatch();
}

TEST_F(GLBackEndTest, TheViewportCountsFromTheTopOnTheBackBuffer) {
    GLint rect[4];
    Graphics_SetViewportBackEnd(10, 5, 20, 30);
    glGetIntegerv(GL_VIEWPORT, rect);
    // GL counts rows from the bottom, so 5 from the top with a height of 30 in a 64-pixel target
    // becomes 64 - 5 - 30 = 29.
    EXPECT_EQ(rect[1], kSize - 5 - 30);
    EXPECT_EQ(rect[0], 10);
    EXPECT_EQ(rect[3], 30);
    glGetIntegerv(GL_SCISSOR_BOX, rect);
    EXPECT_EQ(rect[1], kSize - 5 - 30);
    EXPECT_EQ(rect[2], 20);
    Graphics_SetYFlipMode(-1);
    // The scissor test is switched off by hand to show that setting a viewport turns it back on.
    // Otherwise a later clear would ignore the rectangle.
    glDisable(GL_SCISSOR_TEST);
    Graphics_SetViewportBackEnd(10, 5, 20, 30);
    glGetIntegerv(GL_VIEWPORT, rect);
    EXPECT_EQ(rect[1], 5) << "a texture target is not turned over";
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(GLBackEndTest, ClearingLeavesEverythingOutsideASmallViewportAlone) {
    Graphics_Clear(0xFF0000FFu, 0, 1, 1.0f);
    EXPECT_EQ(gl_->Pixel(1, 1), 0xFF0000FFu);
    // 16 x 16 at (16, 8) from the top: rows 40..55 from the bottom.
    Graphics_SetViewportBackEnd(16, 8, 16, 16);
    // GL applies the colour write mask to clears as well, so with all channels off the clear has
    // to lift the mask for itself and then put it back.
    GPUState::SetRenderState(kRenderColorWriteEnable, 0);
    GPUState::SetRenderState(kRenderBlendEnable, 1);
    Graphics_Clear(0xFF00FF00u, 0, 3, 1.0f);
    // The three samples are one inside the rectangle, one below it and one to its right. x 20 is
    // within 16 to 31 and row 50 within 40 to 55, while row 20 and x 40 are not.
    EXPECT_EQ(gl_->Pixel(20, 50), 0xFF00FF00u);
    EXPECT_EQ(gl_->Pixel(20, 20), 0xFF0000FFu);
    EXPECT_EQ(gl_->Pixel(40, 50), 0xFF0000FFu);
    EXPECT_EQ(GPUState::StackDepth(), 0);
    EXPECT_EQ(GPUState::GetRenderState(kRenderColorWriteEnable), 0u) << "the caller's state comes back";
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(GLBackEndTest, AClearWithoutFlagsOrDeviceDoesNothingNotEvenAFlush) {
    // A flush would reset the primitive to -1, so finding the triangle list still pending proves
    // there was none. The reserved vertices are never filled in, and the batch is reset before
    // anything can draw them.
    Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, 3);
    Graphics_Clear(0xFF00FF00u, 0, 0, 1.0f);
    EXPECT_EQ(g_VertexBatch.primitive, kPrimTriangleList);
    Graphics_ResetBatch();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Graphics_ShutdownBackEnd();
    Graphics_Clear(0xFF00FF00u, 0, 1, 1.0f);
    EXPECT_EQ(gl_->Pixel(1, 1), 0xFF000000u);
}

TEST_F(GLBackEndTest, TheDrawClearOptionClearsWithAQuadAndRestoresEverything) {
    const Matrix4x4 view = Scale(3);
    Graphics_SetMatrix(kMatrixView, &view);
    GPUState::SetRenderState(kRenderBlendEnable, 1);
    Graphics_FlushBatch();
    // The option is a global, so it is turned off straight after the clear and before any check,
    // to keep it out of later tests.
    DrawClearOption = true;
    Graphics_Clear(0xFFFF0000u, 0, 1, 0.5f);
    DrawClearOption = false;
    EXPECT_EQ(gl_->Pixel(0, 0), 0xFFFF0000u);
    // Opposite corners are read because a quad drawn with the caller's view scale of 3 or a wrong
    // rectangle could still cover the middle.
    EXPECT_EQ(gl_->Pixel(kSize - 1, kSize - 1), 0xFFFF0000u);
    Matrix4x4 got;
    Graphics_GetMatrix(kMatrixView, &got);
    EXPECT_FLOAT_EQ(got.m[0][0], 3.0f);
    EXPECT_EQ(GPUState::GetRenderState(kRenderBlendEnable), 1u);
    EXPECT_EQ(GPUState::StackDepth(), 0);
    EXPECT_EQ(ShaderManager_CurrentIndex(), -1);
}

TEST_F(GLBackEndTest, TheFrameBracketHonoursTheInFrameFlag) {
    // RequestedRoom is a global shared with the rest of the program, so its old value is saved
    // here and restored at the end.
    const int32_t savedRoom = RequestedRoom;
    RequestedRoom = 3;
    PresentFrame = true;
    Graphics_EndFrameBackEnd();
    EXPECT_TRUE(PresentFrame) << "an end without a begin does nothing";

    // Starting from stage 4 makes both ends of the bracket visible: the begin binds the default
    // texture on the active stage, and the end goes back to stage 0.
    Texture_SetActiveStage(4);
    Graphics_BeginFrameBackEnd();
    EXPECT_EQ(g_SamplerStages[4].texture, Graphics_DefaultTexture()) << "the default texture is bound";
    // A begin inside an open frame does not nest. A single end closes the frame, which is why the
    // further end below has no effect.
    Graphics_BeginFrameBackEnd();
    auto* v = static_cast<ColourVertex*>(Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, 3));
    // The end flushes these vertices, so they are zeroed first; three equal points draw nothing.
    std::memset(v, 0, 3 * sizeof *v);
    Graphics_EndFrameBackEnd();
    EXPECT_EQ(g_VertexBatch.primitive, -1) << "flushed and reset";
    EXPECT_EQ(Texture_GetActiveStage(), 0);
    EXPECT_FALSE(PresentFrame) << "the window noted the pending room change";

    RequestedRoom = -1;
    Graphics_EndFrameBackEnd();
    EXPECT_FALSE(PresentFrame) << "the second end did nothing";
    RequestedRoom = savedRoom;
}

}  // namespace
