#include "gfx/surface.h"

void Surface_FreeAll() {}

bool Surface_Exists(int) {
    return false;
}

int Surface_GetWidth(int) {
    return -1;
}

int Surface_GetHeight(int) {
    return -1;
}

int Surface_GetTexture(int) {
    return -1;
}

int Surface_GetTarget() {
    return -1;
}
