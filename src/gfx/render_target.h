// The render-target stack: drawing goes to the window's back buffer (entry 0) or to textures with
// a framebuffer, with up to three extra colour attachments. Main thread only.
#pragma once

#include <source_location>

struct GLTexture;

constexpr int kRenderTargetStackSize = 100;

struct RenderTargetEntry {
    int framebuffer = 0;      // 0: the window's back buffer
    int colourSlots[4] = {};  // GL texture names on attachments 1..3 (slot 0 is the framebuffer)
    int width = 0;
    int height = 0;
};

// Pushes a copy of the top entry; false when the stack is full.
bool RenderTarget_Push();
// Flushes the batch, detaches the top's extra attachments and returns to the entry below; false at
// depth 0.
bool RenderTarget_Pop();
// Makes `texture` the target of colour slot `slot` on the top entry; false for a slot outside
// 0 .. the attachment maximum - 1.
bool RenderTarget_Set(int slot, GLTexture* texture);
// Takes the texture off extra colour slot 1..3 of the top entry; false for another slot.
bool RenderTarget_Detach(int slot);
void RenderTarget_BindFramebuffer(int name, int width, int height);
void RenderTarget_SetDrawBuffers();
// glBindFramebuffer; a name of -1 is reported with the caller's position and not bound.
void BindFramebufferChecked(int name, std::source_location where = std::source_location::current());

int RenderTarget_Depth();
const RenderTargetEntry& RenderTarget_Top();
// The framebuffer bound last (0: the window).
int RenderTarget_CurrentFramebuffer();
// GL_MAX_COLOR_ATTACHMENTS clamped to 1..4.
int RenderTarget_MaxColourAttachments();
// True while drawing goes into this texture (its framebuffer or an extra attachment).
bool RenderTarget_IsDrawingInto(const GLTexture* texture);
// Back to the window entry alone; the next operation reads the driver limits again (graphics start).
void RenderTarget_Reset();
