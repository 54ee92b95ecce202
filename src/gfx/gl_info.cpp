/*
 * Asks the driver for one identification string and turns a null answer into an empty one.
 */
#include "gfx/gl_info.h"

#include <GL/gl.h>

const char* Graphics_GetGLInfoString(GLInfoString which) {
    GLenum name = GL_VENDOR;
    if (which == GLInfoString::Renderer) name = GL_RENDERER;
    if (which == GLInfoString::Version) name = GL_VERSION;
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}
