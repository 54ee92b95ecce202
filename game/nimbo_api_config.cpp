// The script file "nimbo_api_config": the challenge-service client's settings.
// Each function links its frame; the bodies are still to be written.
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

RValue& tsk_GlobalScript_nimbo_api_config(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_GlobalScript_nimbo_api_config", self, result, nullptr);
    return result;
}

RValue& tsk_Script_nimbo_api_config(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_nimbo_api_config", self, result, &g_script_tsk_Script_nimbo_api_config);
    return result;
}

}  // namespace game
