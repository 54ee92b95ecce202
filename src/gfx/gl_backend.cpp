// Backs the graphics layer with OpenGL: it turns the engine's numbered render and sampler states,
// matrices, viewport and clear requests into GL calls. One BackEnd record, reached through
// State(), holds what was last set, because several GL calls take values that arrive here one at a
// time. Initialisation needs a current GL context and comes first; matrices, clears and frames are
// ignored until then. Sampler and matrix changes raise stamps, so users can tell when their copy
// is stale. Queued vertices are flushed before a matrix change or a clear, since they belong to
// the old state. The macro precedes the GL headers so that glext.h declares its prototypes.
#define GL_GLEXT_PROTOTYPES 1
#include "gfx/gl_backend.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <malloc.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/console.h"
#include "gfx/gl_texture.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/hooks.h"
#include "gfx/render_target.h"
#include "gfx/shader_manager.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"

namespace {

// One stage's sampler settings in the engine's own numbering, not GL enumerants;
// ApplySamplerStateToTexture translates them. They are kept per stage, while GL keeps these
// parameters in the texture object, so a texture moving to another stage may need them sent again.
struct SamplerStageState {
    int magFilter = 1;
    int minFilter = 1;
    int wrapU = 1;
    int wrapV = 1;
    int mipFilter = 1;
    int maxAniso = 16;
    float minLod = 0.0f;
    float maxLod = 16.0f;
    float lodBias = 0.0f;
};

// The whole state of the back end. Blend factors are stored already translated to GL enumerants,
// while the stencil fields keep the engine's numbers and are translated at each GL call.
struct BackEnd {
    GLCapabilities caps;
    AppliedRenderState render;
    GLenum srcBlend = GL_SRC_ALPHA;
    GLenum destBlend = GL_ONE_MINUS_SRC_ALPHA;
    GLenum srcBlendAlpha = GL_SRC_ALPHA;
    GLenum destBlendAlpha = GL_ONE_MINUS_SRC_ALPHA;
    // Operation 1 translates to GL_KEEP and function 8 to GL_ALWAYS, so the starting stencil setup
    // passes every pixel and changes nothing.
    int stencilFail = 1;
    int stencilZFail = 1;
    int stencilPass = 1;
    int stencilFunc = 8;
    int stencilRef = 0;
    uint32_t stencilReadMask = 0xFFFFFFFFu;
    SamplerStageState stages[kGPUStages];
    // Raised by each sampler call on a valid stage and shared by all stages. A texture whose own
    // stamp equals it is taken as up to date.
    int samplerStamp = 0;
    // Holds the world, view and projection matrices together with the two products
    // Graphics_SetMatrix derives from them. They lie in one array so the lot can be uploaded from
    // a single pointer.
    Matrix4x4 matrices[kMatrixCount];
    int matrixStamp = 0;
    // x, y, width and height as the caller gave them, before any flip for GL's bottom-up rows.
    int viewport[4] = {0, 0, 0, 0};
    // At 1 the viewport's y is measured from the window's top and converted for GL; at other
    // values y goes to GL as passed. It also decides which winding counts as the front.
    int yFlipMode = 1;
    int targetWidth = 0;
    int targetHeight = 0;
    bool initialised = false;
    bool inFrame = false;
    bool textureInterpolation = false;
    bool flagBit4 = false;
};

constexpr Matrix4x4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Built on first use, so it is ready whenever the first caller arrives. The record outlives a
// shutdown: a later initialisation finds the old matrices and stamps still in it.
BackEnd& State() {
    static BackEnd state = [] {
        BackEnd s;
        for (Matrix4x4& m : s.matrices) m = kIdentity;
        return s;
    }();
    return state;
}

// Unlisted values, 1 among them, give GL_ZERO.
GLenum ColourBlendFactor(int value) {
    switch (value) {
        case 2:
            return GL_ONE;
        case 3:
            return GL_SRC_COLOR;
        case 4:
            return GL_ONE_MINUS_SRC_COLOR;
        case 5:
            return GL_SRC_ALPHA;
        case 6:
            return GL_ONE_MINUS_SRC_ALPHA;
        case 7:
            return GL_DST_ALPHA;
        case 8:
            return GL_ONE_MINUS_DST_ALPHA;
        case 9:
            return GL_DST_COLOR;
        case 10:
            return GL_ONE_MINUS_DST_COLOR;
        case 11:
            return GL_SRC_ALPHA_SATURATE;
        default:
            return GL_ZERO;
    }
}

// Alpha has no colour to take: the colour factors map to their alpha counterparts.
GLenum AlphaBlendFactor(int value) {
    // Value 11 passes through to GL_SRC_ALPHA_SATURATE, which GL defines as a factor of 1 for
    // alpha.
    switch (value) {
        case 3:
            return GL_SRC_ALPHA;
        case 4:
            return GL_ONE_MINUS_SRC_ALPHA;
        case 9:
            return GL_DST_ALPHA;
        case 10:
            return GL_ONE_MINUS_DST_ALPHA;
        default:
            return ColourBlendFactor(value);
    }
}

// Values 1 to 7 index the table from zero, so 4 reads kFunctions[3], GL_LEQUAL. Anything outside
// that range, 8 included, means GL_ALWAYS and never reads past the table.
GLenum CompareFunction(int value) {
    static constexpr GLenum kFunctions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL, GL_LEQUAL,
                                            GL_GREATER, GL_NOTEQUAL, GL_GEQUAL};
    return value >= 1 && value <= 7 ? kFunctions[value - 1] : GL_ALWAYS;
}

// 4 and 7 share GL_INCR, as 5 and 8 share GL_DECR, and these GL operations clamp at the ends of
// the stencil range. Unlisted values keep the stored stencil.
GLenum StencilOperation(int value) {
    switch (value) {
        case 2:
            return GL_ZERO;
        case 3:
            return GL_REPLACE;
        case 4:
        case 7:
            return GL_INCR;
        case 5:
        case 8:
            return GL_DECR;
        case 6:
            return GL_INVERT;
        default:
            return GL_KEEP;
    }
}

void Enable(GLenum capability, bool on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

// A null text counts as not containing the marker, so the result of a failed glGetString can be
// passed straight in.
bool Contains(const char* text, const char* marker) {
    return text && std::strstr(text, marker) != nullptr;
}

const char* GLText(GLenum name) {
    return reinterpret_cast<const char*>(glGetString(name));
}

// Fills the capability record from the strings and limits of the current GL context, so it must
// run with a context in place. Features found are only switched on here; what is not found keeps
// the value the record already had.
void ProbeCapabilities() {
    BackEnd& s = State();
    GLCapabilities& caps = s.caps;
    tagIConsole& log = DebugConsole();
    const char* version = GLText(GL_VERSION);
    const char* vendor = GLText(GL_VENDOR);
    log.Output("OpenGL: version string %s\n", version ? version : "");
    log.Output("OpenGL: vendor string %s\n", vendor ? vendor : "");
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // The variable stays 0 if the query fails, and then the earlier limit is kept.
    if (maxTexture > 0) caps.maxTextureSize = maxTexture;

    const char* glsl = GLText(GL_SHADING_LANGUAGE_VERSION);
    if (glsl) {
        std::strncpy(caps.glslVersion, glsl, sizeof caps.glslVersion - 1);
        // strncpy writes no terminator when the source fills the space it is given, so the last
        // byte is set by hand.
        caps.glslVersion[sizeof caps.glslVersion - 1] = '\0';
        log.Output("OpenGL GLSL: version string %s\n", caps.glslVersion);
    } else {
        log.Output("Error finding GLSL version, using 0\n");
        std::strcpy(caps.glslVersion, "0");
    }

    static constexpr struct {
        const char* marker;
        int major, minor;
    } kMarkers[] = {{"OpenGL ES-CM 1.1", 1, 1}, {"OpenGL ES 2.0", 2, 0}, {"OpenGL ES 3.2", 3, 2}};
    // A version string that matches none of the markers leaves the version numbers as they were.
    for (const auto& m : kMarkers) {
        if (!Contains(version, m.marker)) continue;
        caps.versionMajor = m.major;
        caps.versionMinor = m.minor;
    }
    // Folds the version into one number for comparison: 3.2 becomes 3 * 10 + 2 = 32, which passes
    // both tests below, while 1.1 becomes 11 and passes only the first.
    const int versionCode = caps.versionMajor * 10 + caps.versionMinor;
    if (versionCode >= 11) {
        caps.vertexBufferObjects = true;
        log.Output("OpenGL: VBOs supported\n");
    }
    if (versionCode >= 20) {
        caps.nonPowerOfTwoTextures = true;
        log.Output("OpenGL: Non-power-of-two textures supported\n");
    }

    // A driver may give no extension string at all: then it offers none.
    const char* extensions = GLText(GL_EXTENSIONS);
    if (Contains(extensions, "GL_OES_depth24")) {
        caps.depth24 = true;
        log.Output("OpenGL: 24bit depth supported\n");
    }
    if (Contains(extensions, "GL_OES_packed_depth_stencil")) {
        caps.packedDepthStencil = true;
        log.Output("OpenGL: packed 24bit depth/8bit stencil supported\n");
    }
    if (Contains(extensions, "GL_OES_stencil8")) {
        caps.separateStencil8 = true;
        log.Output("OpenGL: seperate 8bit stencil supported\n");
    }
    if (Contains(extensions, "GL_EXT_texture_filter_anisotropic")) {
        // glGetError hands out one recorded error per call. Older errors must be drained first, or
        // the check after the probe would blame them on the anisotropy parameter.
        while (glGetError() != GL_NO_ERROR) {
        }
        // The extension's name alone is not enough: the parameter is set on a throwaway texture,
        // and the feature counts as present only if GL raises no error.
        GLuint probe = 0;
        glGenTextures(1, &probe);
        glBindTexture(GL_TEXTURE_2D, probe);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
        if (glGetError() == GL_NO_ERROR) {
            caps.anisotropicFiltering = true;
            GLfloat most = 1.0f;
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
            caps.maxAnisotropy = static_cast<int>(most);
            log.Output("Anisotropic filtering supported, max aniso %d\n", caps.maxAnisotropy);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &probe);
    }
    if (Contains(extensions, "GL_OES_texture_npot")) {
        caps.nonPowerOfTwoTextures = true;
        log.Output("OpenGL: Non-power-of-two textures supported (through extension)\n");
    }
}

// Any mode but 1 and 2 turns culling off. The face GL culls is not changed here; which triangles
// go is chosen by naming the front winding. With GL's default of culling back faces, mode 1 at
// yFlipMode 1 gives true != true, so the front is counter-clockwise and clockwise triangles are
// dropped; at another flip mode the same mode drops the counter-clockwise ones.
void ApplyCullMode(int mode) {
    BackEnd& s = State();
    // Recorded even when culling is off, because Graphics_SetMatrix runs this again with the
    // stored mode after a projection change.
    s.render.cullMode = mode;
    if (mode != 1 && mode != 2) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    // Drawing into a texture turns y over, and with it every winding.
    const bool clockwise = (mode == 1) != (s.yFlipMode == 1);
    glFrontFace(clockwise ? GL_CW : GL_CCW);
}

// GL takes the four factors in one call while the engine sets them singly, so each change sends
// the whole stored set.
void ApplyBlendFunction() {
    const BackEnd& s = State();
    glBlendFuncSeparate(s.srcBlend, s.destBlend, s.srcBlendAlpha, s.destBlendAlpha);
}

// Function, reference and read mask travel together in GL, so a change to one sends the stored
// values of the other two as well.
void ApplyStencilFunction() {
    const BackEnd& s = State();
    glStencilFunc(CompareFunction(s.stencilFunc), s.stencilRef, s.stencilReadMask);
}

void ApplyStencilOperation() {
    const BackEnd& s = State();
    glStencilOp(StencilOperation(s.stencilFail), StencilOperation(s.stencilZFail),
                StencilOperation(s.stencilPass));
}

// Render and sampler states carry only integers, so float settings arrive as their bit pattern:
// 0x3F800000 comes back as 1.0f. A numeric cast would give a huge number instead.
float FloatBits(int value) {
    return std::bit_cast<float>(value);
}

// Sends the whole matrix array, derived products included, to the current user shader. A negative
// index means no user shader is active, and nothing is sent.
void UploadUserShaderMatrices() {
    const int current = ShaderManager_CurrentIndex();
    if (current >= 0) ShaderManager_UploadMatrices(current, &State().matrices[0].m[0][0], kMatrixCount);
}

// The draw-clear option: a quad over the whole target at the given depth, with identity matrices
// and no user shader.
void ClearByDrawing(uint32_t colour, int flags, float depth) {
    BackEnd& s = State();
    // Copies, not references: the identity matrices set below overwrite the stored ones, and these
    // are put back by hand at the end.
    const Matrix4x4 savedView = s.matrices[kMatrixView];
    const Matrix4x4 savedProjection = s.matrices[kMatrixProjection];
    const Matrix4x4 savedWorld = s.matrices[kMatrixWorld];
    GPUState::Push();
    const int savedShader = ShaderManager_CurrentIndex();
    ShaderManager_RequestProgram(-1);
    GPUState::SetRenderState(kRenderZTestEnable, 0);
    GPUState::SetRenderState(kRenderBlendEnable, 0);
    GPUState::SetRenderState(kRenderAlphaTestEnable, 0);
    GPUState::SetRenderState(kRenderLightingEnable, 0);
    // With culling off the quad is drawn whatever the flip mode makes of its winding.
    GPUState::SetRenderState(kRenderCullMode, 0);
    GPUState::SetRenderState(kRenderColorWriteEnable, (flags & 1) ? 15 : 0);
    GPUState::SetRenderState(kRenderZWriteEnable, (flags & 2) ? 1 : 0);
    Graphics_SetMatrix(kMatrixWorld, &kIdentity);
    Graphics_SetMatrix(kMatrixView, &kIdentity);
    Graphics_SetMatrix(kMatrixProjection, &kIdentity);
    // Four vertices of 16 bytes: three floats of position and a 32-bit colour. Under identity
    // matrices the corners from -1 to 1 are already clip coordinates, so the strip's two triangles
    // cover the whole viewport.
    auto* v = static_cast<ColourVertex*>(Graphics_ReserveVertices(kPrimTriangleStrip, nullptr, 16, 4));
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) v[i] = ColourVertex{corners[i][0], corners[i][1], depth, colour};
    // The quad must be drawn before Pop, while the states set above still hold; left in the batch
    // it would be drawn with the caller's states.
    Graphics_FlushBatch();
    GPUState::Pop();
    Graphics_SetMatrix(kMatrixWorld, &savedWorld);
    Graphics_SetMatrix(kMatrixView, &savedView);
    Graphics_SetMatrix(kMatrixProjection, &savedProjection);
    ShaderManager_RequestProgram(savedShader);
}

}  // namespace

const GLCapabilities& Graphics_Capabilities() {
    return State().caps;
}

namespace {

// A software driver allocates megabytes for every draw (vertex uploads, shaded vertices, bins) and
// frees them when the frame is rasterised. Left to its defaults the C heap hands that memory back
// to the kernel at once and faults it in again, zeroed, page by page in the next frame.
void KeepDriverMemory() {
    // 32 << 20 is 32 MB. Requests below it come from the heap and not from a mapping of their own,
    // which would go back to the kernel on free, and the heap's free top is trimmed only once it
    // passes 64 MB. The price is that the process keeps more memory between frames.
    constexpr int kLargestFromHeap = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargestFromHeap);
    mallopt(M_TRIM_THRESHOLD, 2 * kLargestFromHeap);
}

}  // namespace

// Needs a current GL context. The scissor test is switched on here and stays on, apart from a
// moment inside Graphics_Clear, since the viewport code confines drawing with it. Bits 0x08 and
// 0x10 of the flags are independent, so 0x18 sets both. False means the screen check refused the
// size, and then the default texture, render target and shaders are not set up.
bool Graphics_InitBackEnd(int width, int height, int flags) {
    BackEnd& s = State();
    s.initialised = true;
    KeepDriverMemory();
    glDepthRangef(0.0f, 1.0f);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DITHER);
    glDepthFunc(GL_LEQUAL);
    ProbeCapabilities();
    if (!Display_CheckScreen(width, height)) return false;
    s.textureInterpolation = (flags & 0x08) != 0;
    s.flagBit4 = (flags & 0x10) != 0;
    ResetDefaultTexture();
    RenderTarget_Reset();
    ShaderManager_RelinkAll();
    Graphics_GenerateBuiltinShaders();
    return true;
}

// Clearing inFrame as well means a frame open at shutdown is dropped: a later
// Graphics_EndFrameBackEnd returns at once.
void Graphics_ShutdownBackEnd() {
    BackEnd& s = State();
    ShaderManager_DeleteGLObjects();
    FreeDefaultTexture();
    Texture_FlushAll(true);
    ShaderManager_FreeAll();
    s.initialised = false;
    s.inFrame = false;
}

bool Graphics_IsInitialised() {
    return State().initialised;
}

// A second call within an open frame does nothing, so begin and end need not be counted by the
// caller.
void Graphics_BeginFrameBackEnd() {
    BackEnd& s = State();
    if (s.inFrame || !s.initialised) return;
    s.inFrame = true;
    DebugOverlay_BeginFrame();
    BindDefaultTexture();
}

void Graphics_EndFrameBackEnd() {
    BackEnd& s = State();
    if (!s.inFrame) return;
    DebugOverlay_EndFrame();
    if (s.initialised) {
        // The last queued vertices must reach GL before the window ends the frame, or they would
        // miss it.
        Graphics_FlushBatch();
        Graphics_ResetBatch();
        Texture_SetActiveStage(0);
    }
    Window_EndOfFrame();
    s.inFrame = false;
}

bool Graphics_DefaultTextureInterpolation() {
    return State().textureInterpolation;
}

bool Graphics_HeaderFlagBit4() {
    return State().flagBit4;
}

// Passes one state on to GL, or only records it. Alpha test, fog and lighting make no GL call
// here; they are kept in the record that Graphics_AppliedRenderState returns. Nothing is flushed
// here, so vertices already queued must be drawn by the caller before the change. Unknown states
// are ignored.
void Graphics_ApplyRenderState(int state, int value) {
    BackEnd& s = State();
    const bool on = value != 0;
    switch (state) {
        case kRenderZTestEnable:
            Enable(GL_DEPTH_TEST, on);
            s.render.zTest = on;
            break;
        case kRenderZWriteEnable:
            glDepthMask(on ? GL_TRUE : GL_FALSE);
            break;
        case kRenderAlphaTestEnable:
            s.render.alphaTest = on;
            break;
        case kRenderSrcBlend:
            s.srcBlend = ColourBlendFactor(value);
            ApplyBlendFunction();
            break;
        case kRenderDestBlend:
            s.destBlend = ColourBlendFactor(value);
            ApplyBlendFunction();
            break;
        case kRenderCullMode:
            ApplyCullMode(value);
            break;
        case kRenderZFunc:
            glDepthFunc(CompareFunction(value));
            break;
        case kRenderAlphaTestRef:
            s.render.alphaRef = value;
            break;
        case kRenderBlendEnable:
            Enable(GL_BLEND, on);
            break;
        case kRenderFogEnable:
            s.render.fog = on;
            break;
        case kRenderFogColor:
            // The lowest byte is the first channel: 0x00FF8000 gives 0, 128 / 255 = 0.502 and 1.0.
            // The top byte is not used; the fourth component is fixed at 1.
            for (int i = 0; i < 3; ++i)
                s.render.fogColour[i] =
                    static_cast<float>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF) / 255.0f;
            s.render.fogColour[3] = 1.0f;
            break;
        case kRenderFogStart:
            s.render.fogStart = FloatBits(value);
            break;
        case kRenderFogEnd:
            s.render.fogEnd = FloatBits(value);
            break;
        case kRenderLightingEnable:
            s.render.lighting = on;
            break;
        case kRenderColorWriteEnable:
            // The low four bits are red, green, blue and alpha: 15 writes all of them, 7 leaves
            // alpha untouched.
            s.render.colourWriteMask = value & 15;
            glColorMask((value & 1) ? GL_TRUE : GL_FALSE, (value & 2) ? GL_TRUE : GL_FALSE,
                        (value & 4) ? GL_TRUE : GL_FALSE, (value & 8) ? GL_TRUE : GL_FALSE);
            break;
        case kRenderStencilEnable:
            Enable(GL_STENCIL_TEST, on);
            break;
        case kRenderStencilFail:
            s.stencilFail = value;
            ApplyStencilOperation();
            break;
        case kRenderStencilZFail:
            s.stencilZFail = value;
            ApplyStencilOperation();
            break;
        case kRenderStencilPass:
            s.stencilPass = value;
            ApplyStencilOperation();
            break;
        case kRenderStencilFunc:
            s.stencilFunc = value;
            ApplyStencilFunction();
            break;
        case kRenderStencilRef:
            s.stencilRef = value;
            ApplyStencilFunction();
            break;
        case kRenderStencilReadMask:
            s.stencilReadMask = static_cast<uint32_t>(value);
            ApplyStencilFunction();
            break;
        case kRenderStencilWriteMask:
            glStencilMask(static_cast<GLuint>(value));
            break;
        case kRenderSrcBlendAlpha:
            s.srcBlendAlpha = AlphaBlendFactor(value);
            ApplyBlendFunction();
            break;
        case kRenderDestBlendAlpha:
            s.destBlendAlpha = AlphaBlendFactor(value);
            ApplyBlendFunction();
            break;
        default:
            break;
    }
}

void Graphics_ApplySamplerState(int stage, int state, int value) {
    // The cast turns a negative stage into a very large number, so one comparison rejects both
    // ends of the range.
    if (static_cast<unsigned>(stage) >= kGPUStages) return;
    BackEnd& s = State();
    SamplerStageState& st = s.stages[stage];
    switch (state) {
        case kSamplerMagFilter:
            st.magFilter = value;
            break;
        case kSamplerMinFilter:
            st.minFilter = value;
            break;
        case kSamplerAddressU:
            st.wrapU = value;
            break;
        case kSamplerAddressV:
            st.wrapV = value;
            break;
        case kSamplerMipFilter:
            st.mipFilter = value;
            break;
        case kSamplerMinMip:
            st.minLod = FloatBits(value);
            break;
        case kSamplerMaxMip:
            st.maxLod = FloatBits(value);
            break;
        case kSamplerMipBias:
            st.lodBias = FloatBits(value);
            break;
        case kSamplerMaxAniso:
            st.maxAniso = value;
            break;
        default:
            break;
    }
    ++s.samplerStamp;
    // GL holds another texture on a stage marked for re-binding; the re-bind applies the state.
    const SamplerStage& recorded = g_SamplerStages[stage];
    if (!recorded.texture || recorded.rebind) return;
    // ApplySamplerStateToTexture works on the active stage, so this stage must be made active
    // first.
    Texture_SetActiveStage(stage);
    ApplySamplerStateToTexture();
}

// Brings the texture on the active stage, or the default texture if the stage has none, in line
// with the stage's settings. It expects that texture to be bound in GL already. Each parameter is
// compared with the value cached on the texture and sent only if it differs, which spares GL calls
// when the stamp moved because of some other stage.
void ApplySamplerStateToTexture() {
    BackEnd& s = State();
    const int stage = Texture_GetActiveStage();
    GLTexture* t =
        g_SamplerStages[stage].texture ? g_SamplerStages[stage].texture : Graphics_DefaultTexture();
    // A negative name means there is no GL texture to set parameters on.
    if (!t || t->glName < 0 || t->samplerStamp == s.samplerStamp) return;
    const SamplerStageState& st = s.stages[stage];
    // The cached values cannot be relied on while this flag is set, so every parameter that
    // applies is sent regardless of them.
    const bool all = t->parametersDirty != 0;

    const int mag = st.magFilter == 1 ? GL_LINEAR : GL_NEAREST;
    if (all || t->cachedMagFilter != mag) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
        t->cachedMagFilter = mag;
    }
    if (t->flags & kTextureHasMipChain) {
        const bool linearMin = st.minFilter == 1 || st.minFilter == 2;
        int min;
        if (st.mipFilter == 0)
            min = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else
            min = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        // The mip filter is compared too because it also steers anisotropy: 1 and 2 choose the
        // same GL filter, yet only 2 asks for more than one sample.
        if (all || t->cachedMinFilter != min || t->cachedMipFilter != st.mipFilter) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
            t->cachedMinFilter = min;
            t->cachedMipFilter = st.mipFilter;
        }
        if (all || t->cachedLodBias != st.lodBias) {
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, st.lodBias);
            t->cachedLodBias = st.lodBias;
        }
        if (s.caps.anisotropicFiltering) {
            // The stage's limit is capped by the driver's: 16 asked with 8 supported gives 8. Any
            // mip filter but 2 sets 1, which is no anisotropy.
            const int aniso = st.mipFilter == 2 ? std::min(st.maxAniso, s.caps.maxAnisotropy) : 1;
            if (all || t->cachedMaxAniso != aniso) {
                glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(aniso));
                t->cachedMaxAniso = aniso;
            }
        }
        if (all || t->cachedMinLod != st.minLod) {
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, st.minLod);
            t->cachedMinLod = st.minLod;
        }
        if (all || t->cachedMaxLod != st.maxLod) {
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, st.maxLod);
            t->cachedMaxLod = st.maxLod;
        }
    } else {
        // A texture without a mip chain must not get a mipmap filter: GL would treat it as
        // incomplete and sample it as black. Level of detail and anisotropy are left alone here.
        const int min = st.minFilter == 1 ? GL_LINEAR : GL_NEAREST;
        if (all || t->cachedMinFilter != min) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
            t->cachedMinFilter = min;
        }
    }
    const int wrapU = st.wrapU == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    if (all || t->cachedWrapU != wrapU) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapU);
        t->cachedWrapU = wrapU;
    }
    const int wrapV = st.wrapV == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    if (all || t->cachedWrapV != wrapV) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapV);
        t->cachedWrapV = wrapV;
    }
    // Cleared only now that all parameters are sent; the stamp then lets the next call return
    // early until a sampler state changes.
    t->parametersDirty = 0;
    t->samplerStamp = s.samplerStamp;
}

int Graphics_GetSamplerStamp() {
    return State().samplerStamp;
}

// Stores one matrix and keeps the two products in step with it. World-view is world times view,
// and the full product is that times projection, so a new projection leaves world-view valid and
// skips the first multiplication. Both products are always recomputed, never taken from the
// caller.
void Graphics_SetMatrix(MatrixType type, const Matrix4x4* m) {
    BackEnd& s = State();
    if (!s.initialised || !m || static_cast<unsigned>(type) >= kMatrixCount) return;
    // Queued vertices were meant for the old matrices and must be drawn before these are replaced.
    Graphics_FlushBatch();
    s.matrices[type] = *m;
    if (type != kMatrixProjection)
        Matrix_Multiply(s.matrices[kMatrixWorldView], s.matrices[kMatrixWorld], s.matrices[kMatrixView]);
    Matrix_Multiply(s.matrices[kMatrixWorldViewProjection], s.matrices[kMatrixWorldView],
                    s.matrices[kMatrixProjection]);
    // A projection may flip y, and the winding with it.
    if (type == kMatrixProjection) ApplyCullMode(s.render.cullMode);
    UploadUserShaderMatrices();
    ++s.matrixStamp;
}

// Also gives out the derived products. With a bad type the output is left untouched.
void Graphics_GetMatrix(MatrixType type, Matrix4x4* out) {
    if (!out || static_cast<unsigned>(type) >= kMatrixCount) return;
    *out = State().matrices[type];
}

// A null pointer leaves that matrix as it is. Each one given goes through Graphics_SetMatrix, so
// three matrices mean three uploads and three steps of the stamp.
void Graphics_SetMatrices(const Matrix4x4* world, const Matrix4x4* view, const Matrix4x4* projection) {
    if (world) Graphics_SetMatrix(kMatrixWorld, world);
    if (view) Graphics_SetMatrix(kMatrixView, view);
    if (projection) Graphics_SetMatrix(kMatrixProjection, projection);
}

int Graphics_GetMatrixStamp() {
    return State().matrixStamp;
}

void Graphics_SetViewportBackEnd(int x, int y, int w, int h) {
    BackEnd& s = State();
    s.viewport[0] = x;
    s.viewport[1] = y;
    s.viewport[2] = w;
    s.viewport[3] = h;
    // GL counts rows from the bottom; the window's rows count from the top.
    if (s.yFlipMode == 1) y = Window_GetHeight() - y - h;
    glEnable(GL_SCISSOR_TEST);
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
}

int Graphics_GetYFlipMode() {
    return State().yFlipMode;
}

// Only stores the mode. The viewport and the front winding follow when they are next set, so
// change the mode before the viewport and the projection or cull mode.
void Graphics_SetYFlipMode(int mode) {
    State().yFlipMode = mode;
}

void Graphics_GetTargetSize(int* width, int* height) {
    if (width) *width = State().targetWidth;
    if (height) *height = State().targetHeight;
}

void Graphics_SetTargetSize(int width, int height) {
    State().targetWidth = width;
    State().targetHeight = height;
}

void Graphics_ResetTargetSize() {
    DebugOverlay_Init();
    int width = 0;
    int height = 0;
    Window_Size(&width, &height);
    Graphics_SetTargetSize(width, height);
}

// Bit 1 of the flags clears colour, bit 2 depth and stencil together; with no flags nothing
// happens, not even a flush.
void Graphics_Clear(uint32_t colour, int stencil, int flags, float depth) {
    BackEnd& s = State();
    if (flags == 0 || !s.initialised) return;
    Graphics_FlushBatch();
    if (DrawClearOption) {
        ClearByDrawing(colour, flags, depth);
        return;
    }
    GPUState::Push();
    // glClear obeys the colour, depth and stencil write masks, so all of them are opened first; a
    // mask left closed by the caller would keep old contents in place.
    GPUState::SetRenderState(kRenderColorWriteEnable, 15);
    GPUState::SetRenderState(kRenderBlendEnable, 0);
    GPUState::SetRenderState(kRenderStencilWriteMask, 0xFFFFFFFFu);
    GPUState::SetRenderState(kRenderZWriteEnable, 1);
    GPUState::SetRenderState(kRenderStencilEnable, 1);
    GLbitfield mask = 0;
    if (flags & 1) {
        // Red sits in the lowest byte and alpha in the highest: 0xFF0000FF clears to opaque red.
        glClearColor(
            static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
            static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>(colour >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & 2) {
        glClearDepthf(1.0f);
        glClearStencil(stencil);
        mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    // The masks set above have to be in force in GL before glClear runs.
    GPUState::Apply();
    DebugOverlay_BeginMarker(0xFF808080u, "Clear");
    const int* v = s.viewport;
    const bool whole = v[0] == 0 && v[1] == 0 && (s.targetWidth == v[2] || s.targetWidth == v[3]) &&
                       (s.targetHeight == v[3] || s.targetHeight == v[2]);
    // glClear is limited by the scissor box, not by the viewport. The test goes back on straight
    // afterwards because the viewport code counts on it.
    if (whole) glDisable(GL_SCISSOR_TEST);
    glClear(mask);
    if (whole) glEnable(GL_SCISSOR_TEST);
    DebugOverlay_EndMarker();
    GPUState::Pop();
}

const AppliedRenderState& Graphics_AppliedRenderState() {
    return State().render;
}

bool Graphics_ShadersSupported() {
    return true;
}

int Graphics_FogMode() {
    return 1;
}
