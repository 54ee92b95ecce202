// The script file "Scripts": the routines the objects share, bound to global names by the file's
// global script. The routines' own bodies are still to be written.
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

// Runs once at start-up with the global object as self: each function of the file becomes a global
// method bound to it, in source order.
RValue& tsk_GlobalScript_Scripts(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_GlobalScript_Scripts", self, result, nullptr);
    frame.Line(0);
    BindGlobalFunction(self, g_var_Approach, tsk_Script_Approach);
    frame.Line(1);
    BindGlobalFunction(self, g_var_ApproachFade, tsk_Script_ApproachFade);
    frame.Line(2);
    BindGlobalFunction(self, g_var_ApproachCircleEase, tsk_Script_ApproachCircleEase);
    frame.Line(3);
    BindGlobalFunction(self, g_var_Wave, tsk_Script_Wave);
    frame.Line(4);
    BindGlobalFunction(self, g_var_drawCircle, tsk_Script_drawCircle);
    frame.Line(5);
    BindGlobalFunction(self, g_var_GetHighscore, tsk_Script_GetHighscore);
    frame.Line(6);
    BindGlobalFunction(self, g_var_Input, tsk_Script_Input);
    frame.Line(7);
    BindGlobalFunction(self, g_var_Rumble, tsk_Script_Rumble);
    return result;
}

RValue& tsk_Script_Approach(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_Approach", self, result, &g_script_tsk_Script_Approach);
    return result;
}

RValue& tsk_Script_ApproachFade(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_ApproachFade", self, result, &g_script_tsk_Script_ApproachFade);
    return result;
}

RValue& tsk_Script_ApproachCircleEase(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_ApproachCircleEase", self, result, &g_script_tsk_Script_ApproachCircleEase);
    return result;
}

RValue& tsk_Script_Wave(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_Wave", self, result, &g_script_tsk_Script_Wave);
    return result;
}

RValue& tsk_Script_drawCircle(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_drawCircle", self, result, &g_script_tsk_Script_drawCircle);
    return result;
}

// The options of the global-scores request: {challengeId: <argument 0>, pageSize: 1}.
RValue& tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts(CInstance* self, CInstance*,
                                                                       RValue& result, int argc,
                                                                       RValue** args) {
    ConstructorFrame frame("tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts", self, result,
                           &g_script_tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts);
    frame.Line(0);
    Write(self, g_var_challengeId, Argument(argc, args, 0));
    frame.Line(1);
    WriteReal(self, g_var_pageSize, 1);
    return result;
}

RValue& tsk_Script_GetHighscore(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_GetHighscore", self, result, &g_script_tsk_Script_GetHighscore);
    return result;
}

RValue& tsk_Script_Input(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_Input", self, result, &g_script_tsk_Script_Input);
    return result;
}

RValue& tsk_Script_Rumble(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_Rumble", self, result, &g_script_tsk_Script_Rumble);
    return result;
}

}  // namespace game
