/*
 * Keeps one raw x and y per pointer device, zero at start. IsDevice guards each access, so device
 * 10 reads 0 and a write to it is dropped.
 */
#include "input/mouse_seam.h"

namespace {

int32_t g_rawX[kMouseDeviceCount] = {};
int32_t g_rawY[kMouseDeviceCount] = {};

bool IsDevice(int device) {
    return device >= 0 && device < kMouseDeviceCount;
}

}  // namespace

int32_t IO_GetRawMouseX(int device) {
    return IsDevice(device) ? g_rawX[device] : 0;
}

int32_t IO_GetRawMouseY(int device) {
    return IsDevice(device) ? g_rawY[device] : 0;
}

void IO_SetRawMouse(int device, int32_t x, int32_t y) {
    if (!IsDevice(device)) return;
    g_rawX[device] = x;
    g_rawY[device] = y;
}
