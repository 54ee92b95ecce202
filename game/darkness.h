// The light that shots and shot enemies cut into the darkness of oShadow (object 0): its mask
// surface, black where no light was cut, is drawn over the room in the next frame.
#pragma once

#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

constexpr int32_t kShadowObject = 0;
constexpr double kNormalBlend = 0;
// What is drawn removes darkness.
constexpr double kSubtractBlend = 3;

// Cuts into the darkness surface of oShadow, making a new one first when it was lost (a window
// resize or a lost context); `cut` draws in subtract mode with the surface as the target.
template <typename Cut>
inline void CutLight(CInstance* self, Cut cut) {
    Value surface;
    Variable_GetFromTarget(kShadowObject, g_var_darkSurface.id, kNoIndex, &surface.v);
    if (!Call(self, self, g_fn_surface_exists, surface.v).Bool()) {
        const Value made = Call(self, self, g_fn_surface_create, ReadBuiltin(self, g_var_room_width).v,
                                ReadBuiltin(self, g_var_room_height).v);
        Variable_WriteToTarget(kShadowObject, g_var_darkSurface.id, kNoIndex, const_cast<RValue*>(&made.v));
        surface = Value();
        Variable_GetFromTarget(kShadowObject, g_var_darkSurface.id, kNoIndex, &surface.v);
    }
    CallBuiltin(self, self, "surface_set_target", surface.v);
    Call(self, self, g_fn_gpu_set_blendmode, Num(kSubtractBlend));
    cut();
    Call(self, self, g_fn_gpu_set_blendmode, Num(kNormalBlend));
    CallBuiltin(self, self, "surface_reset_target");
}

// The darkness of oShadow's first instance; reading it without one is the runtime's error.
inline Value ShadowDarkness() {
    Value darkness;
    Variable_GetFromTarget(kShadowObject, g_var_darkness.id, kNoIndex, &darkness.v);
    return darkness;
}

}  // namespace game
