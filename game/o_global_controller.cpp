// oGlobalController: the game's settings and the gamepad edges.
// Each function links its frame; the bodies are still to be written.
#include "builtins/misc_builtins.h"
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

void tsk_Object_oGlobalController_Create_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGlobalController_Create_0", self);
}

RValue& tsk_Script____struct___10_tsk_Object_oGlobalController_Create_0(CInstance* self, CInstance*,
                                                                        RValue& result, int, RValue**) {
    ConstructorFrame frame("tsk_Script____struct___10_tsk_Object_oGlobalController_Create_0", self, result,
                           &g_script_tsk_Script____struct___10_tsk_Object_oGlobalController_Create_0);
    return result;
}

RValue& tsk_Script____struct___11_tsk_Object_oGlobalController_Create_0(CInstance* self, CInstance*,
                                                                        RValue& result, int, RValue**) {
    ConstructorFrame frame("tsk_Script____struct___11_tsk_Object_oGlobalController_Create_0", self, result,
                           &g_script_tsk_Script____struct___11_tsk_Object_oGlobalController_Create_0);
    return result;
}

void tsk_Object_oGlobalController_Destroy_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGlobalController_Destroy_0", self);
}

void tsk_Object_oGlobalController_Step_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGlobalController_Step_0", self);
}

void tsk_Object_oGlobalController_Other_3(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGlobalController_Other_3", self);
}

void tsk_Object_oGlobalController_KeyPress_115(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGlobalController_KeyPress_115", self);
}

void tsk_Object_oGlobalController_KeyPress_27(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGlobalController_KeyPress_27", self);
}

void tsk_Object_oGlobalController_KeyPress_122(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_oGlobalController_KeyPress_122", self);
}

void tsk_Object_oGlobalController_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_oGlobalController_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
