// oBackground: the background and the start sequence.
// Each function links its frame; the bodies are still to be written.
#include "builtins/misc_builtins.h"
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

void tsk_Object_oBackground_Create_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oBackground_Create_0", self);
}

void tsk_Object_oBackground_Alarm_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oBackground_Alarm_0", self);
}

void tsk_Object_oBackground_Alarm_1(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oBackground_Alarm_1", self);
}

void tsk_Object_oBackground_Step_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oBackground_Step_0", self);
}

void tsk_Object_oBackground_Draw_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oBackground_Draw_0", self);
}

void tsk_Object_oBackground_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oBackground_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
