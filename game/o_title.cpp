// oTitle: the title screen.
// Each function links its frame; the bodies are still to be written.
#include "builtins/misc_builtins.h"
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

void tsk_Object_oTitle_Create_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oTitle_Create_0", self);
}

void tsk_Object_oTitle_Alarm_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oTitle_Alarm_0", self);
}

void tsk_Object_oTitle_Step_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oTitle_Step_0", self);
}

RValue& tsk_Script____struct___14_tsk_Object_oTitle_Step_0(CInstance* self, CInstance*, RValue& result, int,
                                                           RValue**) {
    ConstructorFrame frame("tsk_Script____struct___14_tsk_Object_oTitle_Step_0", self, result,
                           &g_script_tsk_Script____struct___14_tsk_Object_oTitle_Step_0);
    return result;
}

void tsk_Object_oTitle_Draw_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oTitle_Draw_0", self);
}

void tsk_Object_oTitle_Gesture_64(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oTitle_Gesture_64", self);
}

void tsk_Object_oTitle_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oTitle_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
