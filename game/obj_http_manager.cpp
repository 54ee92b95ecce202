// objHttpManager: the registry of pending service requests.
// Each function links its frame; the bodies are still to be written.
#include "builtins/misc_builtins.h"
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

void tsk_Object_objHttpManager_Create_0(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_objHttpManager_Create_0", self);
}

RValue& tsk_Script____struct___12_tsk_Object_objHttpManager_Create_0(CInstance* self, CInstance*,
                                                                     RValue& result, int, RValue**) {
    ConstructorFrame frame("tsk_Script____struct___12_tsk_Object_objHttpManager_Create_0", self, result,
                           &g_script_tsk_Script____struct___12_tsk_Object_objHttpManager_Create_0);
    return result;
}

RValue&
tsk_Script____struct___13_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0(
    CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ConstructorFrame frame(
        "tsk_Script____struct___13_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_"
        "Create_0",
        self, result,
        &g_script_tsk_Script____struct___13_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0);
    return result;
}

RValue& tsk_Script_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0(
    CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame(
        "tsk_Script_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0", self,
        result,
        &g_script_tsk_Script_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0);
    return result;
}

RValue& tsk_Script_anon_tsk_Object_objHttpManager_Create_0_7373_tsk_Object_objHttpManager_Create_0(
    CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame(
        "tsk_Script_anon_tsk_Object_objHttpManager_Create_0_7373_tsk_Object_objHttpManager_Create_0", self,
        result,
        &g_script_tsk_Script_anon_tsk_Object_objHttpManager_Create_0_7373_tsk_Object_objHttpManager_Create_0);
    return result;
}

void tsk_Object_objHttpManager_Other_62(CInstance* self, CInstance*) {
    EventFrame frame("tsk_Object_objHttpManager_Other_62", self);
}

void tsk_Object_objHttpManager_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_objHttpManager_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
