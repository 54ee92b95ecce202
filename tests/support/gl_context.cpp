/*
 * Gives rendering tests a current OpenGL context that draws into a framebuffer object, with the
 * colours read back for checks. The constructor goes from display to visual, window, context and
 * framebuffer, and at the first failure stores a reason and returns; Ok is true only while that
 * text is empty. Handles not reached stay zero, which is how the destructor knows what to release.
 * The X connection is shared by all contexts and stays open.
 */
#include "support/gl_context.h"
#include "support/x_display.h"

// Must come before the GL headers, which declare functions such as glGenFramebuffers only when it
// is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <string>

namespace tessel_test {

struct GlContext::Impl {
    Display* display = nullptr;
    Window window = 0;
    Colormap colormap = 0;
    GLXContext context = nullptr;
    GLuint framebuffer = 0;
    GLuint colour = 0;
    std::string error;
};

namespace {

// One connection for the whole test program: closing it unloads the GL driver, whose allocations
// then can no longer be attributed to it by the leak checker.
Display* SharedDisplay() {
    static Display* display = OpenTestDisplay();
    return display;
}

}  // namespace

// Draws into an RGBA8 framebuffer object of its own: the window (never mapped) only carries the
// context, and the screen's visual may have no alpha channel.
GlContext::GlContext(int width, int height)
    : impl_(std::make_unique<Impl>()), width_(width), height_(height) {
    Impl& d = *impl_;
    d.display = SharedDisplay();
    if (!d.display) {
        d.error = "cannot open the X display";
        return;
    }
    // GLX_DOUBLEBUFFER is left out, which selects a single-buffered visual; nothing is shown
    // through the window, so one buffer is enough.
    int attributes[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    XVisualInfo* visual = glXChooseVisual(d.display, DefaultScreen(d.display), attributes);
    if (!visual) {
        d.error = "no RGB visual";
        return;
    }
    const Window root = RootWindow(d.display, visual->screen);
    // The chosen visual may differ from the root window's, and X then requires a colormap made for
    // that visual.
    d.colormap = XCreateColormap(d.display, root, visual->visual, AllocNone);
    XSetWindowAttributes windowAttributes{};
    windowAttributes.colormap = d.colormap;
    d.window =
        XCreateWindow(d.display, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                      visual->depth, InputOutput, visual->visual, CWColormap, &windowAttributes);
    d.context = glXCreateContext(d.display, visual, nullptr, True);
    XFree(visual);
    if (!d.context || !glXMakeCurrent(d.display, d.window, d.context)) {
        d.error = "cannot make a GL context current";
        return;
    }
    glGenFramebuffers(1, &d.framebuffer);
    glGenRenderbuffers(1, &d.colour);
    glBindRenderbuffer(GL_RENDERBUFFER, d.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    // Stays bound, so later drawing and the reads in Pixel use this framebuffer unless a test
    // binds another.
    glBindFramebuffer(GL_FRAMEBUFFER, d.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, d.colour);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        d.error = "incomplete RGBA8 framebuffer";
        return;
    }
    glViewport(0, 0, width, height);
}

GlContext::~GlContext() {
    Impl& d = *impl_;
    if (!d.display) return;
    if (d.context) {
        // GL objects are deleted while the context is still current, and the context is released
        // before it is destroyed.
        if (d.framebuffer) glDeleteFramebuffers(1, &d.framebuffer);
        if (d.colour) glDeleteRenderbuffers(1, &d.colour);
        glXMakeCurrent(d.display, None, nullptr);
        glXDestroyContext(d.display, d.context);
    }
    if (d.window) XDestroyWindow(d.display, d.window);
    if (d.colormap) XFreeColormap(d.display, d.colormap);
    XSync(d.display, False);
}

bool GlContext::Ok() const {
    return impl_->error.empty();
}
const char* GlContext::Error() const {
    return impl_->error.c_str();
}

uint32_t GlContext::Pixel(int x, int y) const {
    uint8_t rgba[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Red takes the lowest byte: red 0x11, green 0x22, blue 0x33 and alpha 0xFF give 0xFF332211.
    return uint32_t{rgba[0]} | uint32_t{rgba[1]} << 8 | uint32_t{rgba[2]} << 16 | uint32_t{rgba[3]} << 24;
}

uint32_t GlContext::PixelAt(float clipX, float clipY) const {
    // Maps -1..1 onto 0..width: at width 64, clipX 0 gives 32, and clipX 1 gives 64, one past the
    // last column, which is brought back to 63 below.
    const int x = static_cast<int>((clipX + 1.0f) * 0.5f * static_cast<float>(width_));
    const int y = static_cast<int>((clipY + 1.0f) * 0.5f * static_cast<float>(height_));
    return Pixel(x < width_ ? x : width_ - 1, y < height_ ? y : height_ - 1);
}

}  // namespace tessel_test
