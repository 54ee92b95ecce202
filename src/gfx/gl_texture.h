// GPU textures and the eight sampler stages.
// Interim: only what the vertex batch needs (textures from RGBA pixels, the default texture,
// `SetTexture` and the stages' re-bind marks) until texture pages and their upload land.
#pragma once

#include <cstdint>

constexpr uint32_t kTextureHasMipChain = 0x20;

struct GLTexture {
    int format = 6;  // 6: 32-bit RGBA
    int width = 0;
    int height = 0;
    uint32_t flags = 0;
    int glName = -1;  // GL texture name, -1 while not resident
    // The sampler parameters GL holds for this texture, so unchanged ones are not sent again.
    int cachedMagFilter = -1;
    int cachedMinFilter = -1;
    int cachedMipFilter = -1;
    int cachedWrapU = -1;
    int cachedWrapV = -1;
    float cachedMinLod = -1.0f;
    float cachedMaxLod = -1.0f;
    float cachedLodBias = -1.0f;
    int cachedMaxAniso = -1;
    uint8_t parametersDirty = 1;  // set at creation and by every upload
    int samplerStamp = -1;        // the sampler-state stamp last applied
    uint32_t* pixels = nullptr;   // owned CPU copy
    GLTexture* next = nullptr;    // list of all textures, newest first
};

struct ImageInfo {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int format = 0;
};

constexpr int kSamplerStages = 8;

// What each stage holds as far as the engine knows, and whether GL may hold something else on it
// (an upload bound another texture there), so the next draw must bind it again.
struct SamplerStage {
    GLTexture* texture = nullptr;
    bool rebind = false;
};
extern SamplerStage g_SamplerStages[kSamplerStages];

// A texture filled from RGBA rows (the engine's colour words), uploaded at once.
GLTexture* CreateTextureFromRGBA(const uint32_t* pixels, int width, int height, ImageInfo* info);
void FreeTexture(GLTexture* texture);

// Binds `texture` (null: the opaque white default texture) on `stage`. Unless `forced`, a stage
// that already records the texture, resident, is left alone. Nothing before graphics start.
void SetTexture(int stage, GLTexture* texture, bool forced = false);

// The active texture unit; making another stage active calls glActiveTexture.
int Texture_GetActiveStage();
void Texture_SetActiveStage(int stage);

// Graphics start and shutdown.
void ResetDefaultTexture();
// Records and binds the default texture on the active stage (each frame start).
void BindDefaultTexture();
// GL_MAX_TEXTURE_SIZE as the capability probe read it.
int GetMaxTextureSize();
void FreeDefaultTexture();
// The texture that stands in for null (a batch on it is still a different batch from one on null).
GLTexture* Graphics_DefaultTexture();

// Every bind through SetTexture, for the debug overlay.
int Graphics_GetTextureBindCount();
void Graphics_ResetTextureBindCount();
