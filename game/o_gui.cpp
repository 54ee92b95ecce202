// oGUI: lives, score, game over and the challenge score.
// Each function links its frame; the bodies are still to be written.
#include "builtins/misc_builtins.h"
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

void tsk_Object_oGUI_Create_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGUI_Create_0", self);
}

void tsk_Object_oGUI_Alarm_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGUI_Alarm_0", self);
}

RValue& tsk_Script____struct___15_tsk_Object_oGUI_Alarm_0(CInstance* self, CInstance*, RValue& result, int,
                                                          RValue**) {
    ConstructorFrame frame("tsk_Script____struct___15_tsk_Object_oGUI_Alarm_0", self, result,
                           &g_script_tsk_Script____struct___15_tsk_Object_oGUI_Alarm_0);
    return result;
}

void tsk_Object_oGUI_Step_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGUI_Step_0", self);
}

void tsk_Object_oGUI_Other_70(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGUI_Other_70", self);
}

void tsk_Object_oGUI_Draw_64(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGUI_Draw_64", self);
}

void tsk_Object_oGUI_Gesture_64(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGUI_Gesture_64", self);
}

void tsk_Object_oGUI_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oGUI_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
