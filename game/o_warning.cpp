// oWarning: the marker at the screen edge for a coming enemy. It fades out over ten steps and then
// removes itself; the run loop draws its sprite.
#include "builtins/misc_builtins.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "run/instance_destroy.h"

namespace game {

void tsk_Object_oWarning_Step_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oWarning_Step_0", self);
    frame.Line(0);
    Value alpha = ReadBuiltin(self, g_var_image_alpha);
    const RValue fade = Num(0.1);
    RValue_SubtractAssign(&alpha.v, &fade);
    Write(self, g_var_image_alpha, alpha.v);
    frame.Line(1);
    if (AtMost(alpha.v, 0)) Instance_DestroyTarget(self, other, -1, true);
}

void tsk_Object_oWarning_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oWarning_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
