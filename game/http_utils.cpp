// The script file "http_utils": the HTTP manager's access scripts.
// Each function links its frame; the bodies are still to be written.
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

RValue& tsk_GlobalScript_http_utils(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_GlobalScript_http_utils", self, result, nullptr);
    return result;
}

RValue& tsk_Script_http_utils(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_http_utils", self, result, &g_script_tsk_Script_http_utils);
    return result;
}

RValue& tsk_Script_HttpManagerInstance(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_HttpManagerInstance", self, result,
                      &g_script_tsk_Script_HttpManagerInstance);
    return result;
}

}  // namespace game
