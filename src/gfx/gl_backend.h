// The OpenGL back end: start-up with the capability probe, the GL side of every render and sampler
// state, the five current matrices, the viewport with its y flip, clearing and the frame bracket.
#pragma once

#include <cstdint>

#include "gfx/matrix.h"

enum MatrixType : int {
    kMatrixView = 0,
    kMatrixProjection = 1,
    kMatrixWorld = 2,
    kMatrixWorldView = 3,
    kMatrixWorldViewProjection = 4,
    kMatrixCount = 5,
};

// What the driver offers. The probe only ever switches a capability on.
struct GLCapabilities {
    bool vertexBufferObjects = true;
    bool nonPowerOfTwoTextures = true;
    bool depth24 = true;
    bool packedDepthStencil = true;
    bool separateStencil8 = false;
    bool anisotropicFiltering = false;
    bool combinedDepthStencilAttachment = true;
    bool lodParameters = true;
    int maxTextureSize = 2048;
    int maxAnisotropy = 1;
    int versionMajor = 1;  // recognised from the ES markers only
    int versionMinor = 0;
    char glslVersion[64] = "0";
};
const GLCapabilities& Graphics_Capabilities();

// First GL set-up once the window and its context exist; false when the screen of that size
// cannot be created. Bits 3 and 4 of `flags` are kept as options for other modules. Also keeps the
// C heap from handing freed blocks of up to 32 MB back to the kernel: a software driver frees and
// re-allocates megabytes every frame.
bool Graphics_InitBackEnd(int width, int height, int flags);
void Graphics_ShutdownBackEnd();
bool Graphics_IsInitialised();
void Graphics_BeginFrameBackEnd();
void Graphics_EndFrameBackEnd();

// Flag bit 3: the texture interpolation the draw state resets to. Bit 4: read by room drawing.
bool Graphics_DefaultTextureInterpolation();
bool Graphics_HeaderFlagBit4();

// Brings the texture recorded on the active stage (or the default texture) up to date with that
// stage's applied sampler state, sending only parameters that changed.
void ApplySamplerStateToTexture();
// Every sampler-state change increments it.
int Graphics_GetSamplerStamp();

void Graphics_SetMatrix(MatrixType type, const Matrix4x4* m);
void Graphics_GetMatrix(MatrixType type, Matrix4x4* out);
void Graphics_SetMatrices(const Matrix4x4* world, const Matrix4x4* view, const Matrix4x4* projection);
// Every matrix change increments it; built-in programs compare it with the one they uploaded.
int Graphics_GetMatrixStamp();

// Sets viewport and scissor; on the back buffer y counts from the top.
void Graphics_SetViewportBackEnd(int x, int y, int w, int h);
// 1 while the window's back buffer is the target, -1 while a texture is.
int Graphics_GetYFlipMode();
void Graphics_SetYFlipMode(int mode);
// The size of the target being drawn to. Interim: kept here until the render-target stack lands.
void Graphics_GetTargetSize(int* width, int* height);
void Graphics_SetTargetSize(int width, int height);
void Graphics_ResetTargetSize();

// Flags bit 0 clears colour (0xAABBGGRR), bit 1 depth (to 1.0) and stencil.
void Graphics_Clear(uint32_t colour, int stencil, int flags, float depth);

// What the program selection reads of the applied render state.
struct AppliedRenderState {
    bool zTest = false;
    bool alphaTest = false;
    bool fog = false;
    bool lighting = false;
    int alphaRef = 0;
    float fogStart = 0.0f;
    float fogEnd = 1.0f;
    float fogColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int cullMode = 0;
    int colourWriteMask = 15;
};
const AppliedRenderState& Graphics_AppliedRenderState();

bool Graphics_ShadersSupported();
int Graphics_FogMode();
