// Interim back end of the render states: blending only, until the OpenGL back end lands.
#include <GL/gl.h>

#include "gfx/gpu_state.h"

namespace {

// Factor numbers 2 to 11 have a GL counterpart; all others, 1 included, become GL_ZERO.
GLenum BlendFactorToGL(int factor) {
    switch (factor) {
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

// glBlendFunc takes both factors at once while the states arrive one at a time, so the other half
// is remembered here. The starting pair, 5 and 6, is ordinary alpha blending.
int g_SrcBlend = 5;
int g_DestBlend = 6;

}  // namespace

void Graphics_ApplyRenderState(int state, int value) {
    switch (state) {
        case kRenderBlendEnable:
            if (value != 0)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            break;
        case kRenderSrcBlend:
        case kRenderDestBlend:
            (state == kRenderSrcBlend ? g_SrcBlend : g_DestBlend) = value;
            // Setting the destination to 2 while the source is still 5 sends GL_SRC_ALPHA with
            // GL_ONE.
            glBlendFunc(BlendFactorToGL(g_SrcBlend), BlendFactorToGL(g_DestBlend));
            break;
        // States other than the three blending ones are ignored.
        default:
            break;
    }
}
