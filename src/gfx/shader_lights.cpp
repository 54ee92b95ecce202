/*
 * Keeps eight lights and an ambient colour, and packs the enabled lights into the arrays a lit
 * program reads. The functions share one LightState, reached through Lights(). The define calls
 * fill a light, Graphics_EnableLight flips its bit in enableMask and recounts, and
 * Graphics_BuildLightSlots turns the state into slots. Light indexes are masked with 7, so index 9
 * means light 1.
 */
#include <cstdint>
#include <cstring>

#include "gfx/shader_manager.h"

namespace {

struct Light {
    float colour[4] = {0, 0, 0, 0};
    float vector[4] = {0, 0, 0, 0};
    float range = 0.0f;
    int type = 0;  // 0 directional, 1 point
};

struct LightState {
    float ambient[4] = {0, 0, 0, 1};
    Light lights[8];
    int enableMask = 0;
    int directional = 0;
    int point = 0;
    int count = 0;
    LightState() { lights[0].colour[0] = 1.0f; }
};

LightState& Lights() {
    static LightState state;
    return state;
}

// Slots S and class k by the light count N.
constexpr int kSlots[9] = {1, 1, 2, 4, 4, 8, 8, 8, 8};
// Slots equal 1 << class, the same rule by which Graphics_BuiltinShaderSource writes
// MAX_VS_LIGHTS. Three lights take class 2 with 4 slots; no lights still take 1 slot, since class
// 0 declares arrays of one.
constexpr int kClass[9] = {0, 0, 1, 2, 2, 3, 3, 3, 3};

void ColourOf(uint32_t colour, float out[4]) {
    // Red is the low byte: 0x00FF8000 gives 0, 0.502 and 1.
    out[0] = static_cast<float>(colour & 0xff) / 255.0f;
    out[1] = static_cast<float>((colour >> 8) & 0xff) / 255.0f;
    out[2] = static_cast<float>((colour >> 16) & 0xff) / 255.0f;
    out[3] = 1.0f;
}

void Recount() {
    LightState& s = Lights();
    s.directional = s.point = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(s.enableMask & (1 << i))) continue;
        if (s.lights[i].type == 0)
            ++s.directional;
        else
            ++s.point;
    }
    // The larger kind decides, not the sum, because each kind has its own arrays: three
    // directional and two point lights give 3.
    s.count = s.directional > s.point ? s.directional : s.point;
}

void Place(float vector[4], float colour[4], const Light* light) {
    static constexpr float kFillerVector[4] = {0, 1, 0, 1};
    if (light) {
        std::memcpy(vector, light->vector, sizeof(float) * 3);
        // The fourth component carries the range, not vector[3]; the point light code in the
        // shader reads it as posrange.w.
        vector[3] = light->range;
        std::memcpy(colour, light->colour, sizeof(float) * 4);
    } else {
        // The shader loops run over every slot, so the zero colour is what keeps a filler dark.
        std::memcpy(vector, kFillerVector, sizeof kFillerVector);
        std::memset(colour, 0, sizeof(float) * 4);
    }
}

}  // namespace

void Graphics_SetAmbientLight(uint32_t colour) {
    ColourOf(colour, Lights().ambient);
}

void Graphics_DefineDirectionalLight(int index, uint32_t colour, float dx, float dy, float dz) {
    Light& light = Lights().lights[index & 7];
    ColourOf(colour, light.colour);
    light.vector[0] = dx;
    light.vector[1] = dy;
    light.vector[2] = dz;
    light.vector[3] = 0.0f;
    light.range = 1000000.0f;
    light.type = 0;
}

void Graphics_DefinePointLight(int index, uint32_t colour, float x, float y, float z, float range) {
    Light& light = Lights().lights[index & 7];
    ColourOf(colour, light.colour);
    light.vector[0] = x;
    light.vector[1] = y;
    light.vector[2] = z;
    light.vector[3] = 1.0f;
    light.range = range > 0.0f ? range : 0.001f;
    light.type = 1;
}

void Graphics_EnableLight(int index, bool enable) {
    LightState& s = Lights();
    if (enable)
        s.enableMask |= 1 << (index & 7);
    else
        s.enableMask &= ~(1 << (index & 7));
    Recount();
}

void Graphics_ResetLights() {
    Lights() = LightState();
}

void Graphics_BuildLightSlots(LightSlots* out) {
    const LightState& s = Lights();
    out->slots = kSlots[s.count];
    out->lightClass = kClass[s.count];
    std::memcpy(out->ambient, s.ambient, sizeof s.ambient);
    int dir = 0;
    int point = 0;
    // Enabled lights close up in index order within their kind. With light 1 a point light and
    // lights 4 and 6 directional there are 2 slots: the directional ones hold 4 and 6, the point
    // ones hold 1 and a filler.
    for (int i = 0; i < 8; ++i) {
        if (!(s.enableMask & (1 << i))) continue;
        const Light& light = s.lights[i];
        if (light.type == 0 && dir < out->slots) {
            Place(out->dirVector[dir], out->dirColour[dir], &light);
            ++dir;
        } else if (light.type == 1 && point < out->slots) {
            Place(out->pointVector[point], out->pointColour[point], &light);
            ++point;
        }
    }
    for (; dir < out->slots; ++dir) Place(out->dirVector[dir], out->dirColour[dir], nullptr);
    for (; point < out->slots; ++point) Place(out->pointVector[point], out->pointColour[point], nullptr);
}
