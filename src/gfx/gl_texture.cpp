#define GL_GLEXT_PROTOTYPES 1
#include "gfx/gl_texture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "core/memory_manager.h"
#include "gfx/gl_backend.h"
#include "gfx/vertex_batch.h"

SamplerStage g_SamplerStages[kSamplerStages];

namespace {

GLTexture* g_AllTextures = nullptr;
GLTexture* g_DefaultTexture = nullptr;
int g_ActiveStage = 0;
int g_BindCount = 0;

// Uploads the CPU pixels into a new GL texture, bound on the active stage.
void Upload(GLTexture* texture) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Whatever the stage recorded is no longer what GL has bound there.
    g_SamplerStages[g_ActiveStage].rebind = true;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture->width, texture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture->pixels);
    texture->glName = static_cast<int>(name);
    texture->parametersDirty = 1;
}

GLTexture* NewTexture(int width, int height, const uint32_t* pixels) {
    auto* texture =
        static_cast<GLTexture*>(MemoryManager::Alloc(sizeof(GLTexture), __FILE__, __LINE__, true));
    *texture = GLTexture{};
    texture->width = width;
    texture->height = height;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    texture->pixels = static_cast<uint32_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    if (texture->pixels && pixels) std::memcpy(texture->pixels, pixels, bytes);
    texture->next = g_AllTextures;
    g_AllTextures = texture;
    return texture;
}

void Unlink(GLTexture* texture) {
    for (GLTexture** link = &g_AllTextures; *link; link = &(*link)->next) {
        if (*link == texture) {
            *link = texture->next;
            return;
        }
    }
}

void Release(GLTexture* texture) {
    for (SamplerStage& stage : g_SamplerStages) {
        if (stage.texture == texture) {
            stage.texture = nullptr;
            stage.rebind = true;
        }
    }
    if (texture->glName >= 0) {
        const GLuint name = static_cast<GLuint>(texture->glName);
        glDeleteTextures(1, &name);
    }
    Unlink(texture);
    MemoryManager::Free(texture->pixels);
    MemoryManager::Free(texture);
}

}  // namespace

GLTexture* CreateTextureFromRGBA(const uint32_t* pixels, int width, int height, ImageInfo* info) {
    GLTexture* texture = NewTexture(width > 0 ? width : 0, height > 0 ? height : 0, pixels);
    if (texture->width > 0 && texture->height > 0) Upload(texture);
    if (info) *info = ImageInfo{texture->width, texture->height, 32, 6};
    return texture;
}

void FreeTexture(GLTexture* texture) {
    if (!texture) return;
    Graphics_ForgetBatchTexture(texture);
    Release(texture);
}

void SetTexture(int stage, GLTexture* texture, bool forced) {
    if (stage < 0 || stage >= kSamplerStages) return;
    GLTexture* bound = texture ? texture : g_DefaultTexture;
    if (!forced && g_SamplerStages[stage].texture == bound && bound && bound->glName >= 0) return;
    if (!g_DefaultTexture) return;
    Texture_SetActiveStage(stage);
    if (bound->glName < 0) Upload(bound);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound->glName));
    ++g_BindCount;
    g_SamplerStages[stage].texture = bound;
    g_SamplerStages[stage].rebind = false;
    ApplySamplerStateToTexture();
}

int Texture_GetActiveStage() {
    return g_ActiveStage;
}

void Texture_SetActiveStage(int stage) {
    if (stage == g_ActiveStage || static_cast<unsigned>(stage) >= kSamplerStages) return;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
    g_ActiveStage = stage;
}

void BindDefaultTexture() {
    SetTexture(g_ActiveStage, nullptr);
}

int GetMaxTextureSize() {
    return Graphics_Capabilities().maxTextureSize;
}

void ResetDefaultTexture() {
    FreeDefaultTexture();
    // A new context starts with nothing bound and unit 0 active.
    for (SamplerStage& stage : g_SamplerStages) stage = SamplerStage{};
    g_ActiveStage = 0;
    uint32_t white[16 * 16];
    for (uint32_t& pixel : white) pixel = 0xFFFFFFFFu;
    g_DefaultTexture = NewTexture(16, 16, white);
}

void FreeDefaultTexture() {
    if (!g_DefaultTexture) return;
    Release(g_DefaultTexture);
    g_DefaultTexture = nullptr;
}

GLTexture* Graphics_DefaultTexture() {
    return g_DefaultTexture;
}

int Graphics_GetTextureBindCount() {
    return g_BindCount;
}
void Graphics_ResetTextureBindCount() {
    g_BindCount = 0;
}
