// Keeps a stack of render targets whose entry 0 starts out as the window, and keeps GL's
// framebuffer binding, colour attachments and draw buffers in step with the top entry. Push
// duplicates the top, Set and BindFramebuffer change it in place, and Pop goes back to the entry
// below. The framebuffer of the current target is recorded separately from the GL binding, so
// other code may bind something else for a moment and then return to the recorded one. Changes of
// target flush the vertex batch first, since batched vertices belong to the old target.
#define GL_GLEXT_PROTOTYPES 1
#include "gfx/render_target.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "core/console.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"

namespace {

// Also the size of the buffer list in RenderTarget_SetDrawBuffers, so maxAttachments must not
// exceed it.
constexpr int kMostColourAttachments = 4;

struct Stack {
    bool initialised = false;
    RenderTargetEntry entries[kRenderTargetStackSize];
    int depth = 0;
    int maxAttachments = 1;
    GLenum windowDrawBuffer = GL_BACK;
    int boundFramebuffer = 0;
};

// Builds the stack on first use and again after RenderTarget_Reset. The GL queries need a current
// context, so the first call has to come after the window's context exists.
Stack& S() {
    static Stack stack;
    if (!stack.initialised) {
        stack = Stack{};
        stack.initialised = true;
        RenderTargetEntry& window = stack.entries[0];
        Window_Size(&window.width, &window.height);
        GLint most = 0;
        glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &most);
        // A driver offering 8 attachments gives 4 here; an answer of 0 gives 1, so slot 0 is
        // always accepted.
        stack.maxAttachments = most > 0 ? std::min(static_cast<int>(most), kMostColourAttachments) : 1;
        GLint drawBuffer = GL_BACK;
        // The window's own draw buffer is remembered so that it can be selected again after
        // drawing into textures.
        glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
        stack.windowDrawBuffer = static_cast<GLenum>(drawBuffer);
    }
    return stack;
}

RenderTargetEntry& Top() {
    Stack& s = S();
    return s.entries[s.depth];
}

// Attaching texture 0 is GL's way to detach. It acts on whichever framebuffer is bound at the
// time.
void Detach(int slot) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot), GL_TEXTURE_2D, 0,
                           0);
}

// Slot 0 is left alone because it belongs to the framebuffer itself. The entry's framebuffer must
// still be bound when this runs; `clear` decides whether the entry forgets the names as well.
void DetachExtras(RenderTargetEntry& entry, bool clear) {
    const int most = S().maxAttachments;
    for (int slot = 1; slot < most; ++slot) {
        if (!entry.colourSlots[slot]) continue;
        Detach(slot);
        if (clear) entry.colourSlots[slot] = 0;
    }
}

// Updates the records only; binding the framebuffer in GL is up to the caller.
void MakeCurrent(const RenderTargetEntry& entry) {
    S().boundFramebuffer = entry.framebuffer;
    Graphics_SetTargetSize(entry.width, entry.height);
}

}  // namespace

bool RenderTarget_Push() {
    Stack& s = S();
    if (s.depth >= kRenderTargetStackSize - 1) return false;
    // The new level starts as a copy, so drawing goes on into the same target until another one is
    // set.
    s.entries[s.depth + 1] = s.entries[s.depth];
    ++s.depth;
    return true;
}

bool RenderTarget_Pop() {
    Graphics_FlushBatch();
    Stack& s = S();
    if (s.depth == 0) return false;
    // Has to come before the bind below, while the framebuffer being left is still the bound one.
    DetachExtras(s.entries[s.depth], false);
    const RenderTargetEntry& below = s.entries[s.depth - 1];
    BindFramebufferChecked(below.framebuffer);
    MakeCurrent(below);
    --s.depth;
    if (s.depth == 0) Graphics_SetYFlipMode(1);
    return true;
}

bool RenderTarget_Set(int slot, GLTexture* texture) {
    Graphics_FlushBatch();
    Stack& s = S();
    // The unsigned cast lets one comparison reject both ends: slot -1 becomes 4294967295 and
    // fails.
    if (static_cast<unsigned>(slot) >= static_cast<unsigned>(s.maxAttachments) || !texture) return false;
    // Attaching needs a GL texture name, so a texture that has none yet is uploaded first.
    if (texture->glName < 0) {
        FlushTexture(texture);
        UploadTexture(texture, false, 0);
    }
    if (slot == 0) {
        if (texture->framebuffer >= 0) {
            RenderTarget_BindFramebuffer(texture->framebuffer, texture->width, texture->height);
            Graphics_SetYFlipMode(-1);
        }
        return true;
    }
    RenderTargetEntry& top = Top();
    // Extra slots need a texture's framebuffer underneath; the window, framebuffer 0, takes no
    // attachments.
    if (top.framebuffer != 0 && texture->glName >= 0) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot),
                               GL_TEXTURE_2D, static_cast<GLuint>(texture->glName), 0);
        top.colourSlots[slot] = texture->glName;
        RenderTarget_SetDrawBuffers();
    }
    return true;
}

bool RenderTarget_Detach(int slot) {
    Stack& s = S();
    // Slot 0 cannot be detached, only replaced by setting another target.
    if (slot < 1 || slot >= s.maxAttachments) return false;
    Graphics_FlushBatch();
    RenderTargetEntry& top = Top();
    // Nothing attached in that slot counts as success.
    if (top.framebuffer == 0 || top.colourSlots[slot] == 0) return true;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot), GL_TEXTURE_2D, 0,
                           0);
    top.colourSlots[slot] = 0;
    RenderTarget_SetDrawBuffers();
    return true;
}

void RenderTarget_BindFramebuffer(int name, int width, int height) {
    RenderTargetEntry& top = Top();
    // The extras are detached before the bind, or the calls would hit the new framebuffer instead
    // of the old one.
    if (top.framebuffer != 0) DetachExtras(top, true);
    BindFramebufferChecked(name);
    top.framebuffer = name;
    top.width = width;
    top.height = height;
    MakeCurrent(top);
    RenderTarget_SetDrawBuffers();
}

void RenderTarget_SetDrawBuffers() {
    const Stack& s = S();
    const RenderTargetEntry& top = s.entries[s.depth];
    // Framebuffer 0 has no colour attachments to name, so the window's saved buffer is selected
    // instead.
    if (top.framebuffer == 0) {
        glDrawBuffer(s.windowDrawBuffer);
        return;
    }
    // The list is packed: with slot 1 empty and slot 2 filled it holds attachments 0 and 2, so the
    // second shader output goes to slot 2.
    GLenum buffers[kMostColourAttachments] = {GL_COLOR_ATTACHMENT0};
    int count = 1;
    for (int slot = 1; slot < s.maxAttachments; ++slot)
        if (top.colourSlots[slot]) buffers[count++] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot);
    glDrawBuffers(count, buffers);
}

// Leaves boundFramebuffer untouched, which is what lets callers bind temporarily and return
// through RenderTarget_CurrentFramebuffer.
void BindFramebufferChecked(int name, std::source_location where) {
    if (name == -1) {
        // Not a framebuffer: report who asked and leave the binding as it is.
        DebugConsole().Output("File: %s\n, Line: %d\n\n", where.file_name(), static_cast<int>(where.line()));
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(name));
}

int RenderTarget_Depth() {
    return S().depth;
}

const RenderTargetEntry& RenderTarget_Top() {
    return Top();
}

int RenderTarget_CurrentFramebuffer() {
    return S().boundFramebuffer;
}

int RenderTarget_MaxColourAttachments() {
    return S().maxAttachments;
}

// A texture counts as drawn into when its own framebuffer is the current one or its GL name sits
// in an extra slot of the top entry. Framebuffer 0 never matches, so the window is not mistaken
// for a texture.
bool RenderTarget_IsDrawingInto(const GLTexture* texture) {
    if (!texture) return false;
    const Stack& s = S();
    if (texture->framebuffer > 0 && texture->framebuffer == s.boundFramebuffer) return true;
    if (texture->glName < 0) return false;
    const RenderTargetEntry& top = s.entries[s.depth];
    if (top.framebuffer == 0) return false;
    for (int slot = 1; slot < s.maxAttachments; ++slot)
        if (top.colourSlots[slot] == texture->glName) return true;
    return false;
}

// Only drops the flag; the next use rebuilds the stack at depth 0 and asks the then current
// context for its limits again.
void RenderTarget_Reset() {
    S().initialised = false;
}
