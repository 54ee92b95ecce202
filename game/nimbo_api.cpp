// The script file "nimbo_api": the challenge-service client.
// Each function links its frame; the bodies are still to be written.
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

RValue& tsk_GlobalScript_nimbo_api(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_GlobalScript_nimbo_api", self, result, nullptr);
    return result;
}

RValue& tsk_Script_nimbo_api(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_nimbo_api", self, result, &g_script_tsk_Script_nimbo_api);
    return result;
}

RValue&
tsk_Script_anon_nimbo_get_query_param_tsk_GlobalScript_nimbo_api_8940_nimbo_get_query_param_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame(
        "tsk_Script_anon_nimbo_get_query_param_tsk_GlobalScript_nimbo_api_8940_nimbo_get_query_param_tsk_"
        "GlobalScript_nimbo_api",
        self, result,
        &g_script_tsk_Script_anon_nimbo_get_query_param_tsk_GlobalScript_nimbo_api_8940_nimbo_get_query_param_tsk_GlobalScript_nimbo_api);
    return result;
}

RValue& tsk_Script____struct___0_nimbo_get_query_param_tsk_GlobalScript_nimbo_api(CInstance* self, CInstance*,
                                                                                  RValue& result, int,
                                                                                  RValue**) {
    ConstructorFrame frame(
        "tsk_Script____struct___0_nimbo_get_query_param_tsk_GlobalScript_nimbo_api", self, result,
        &g_script_tsk_Script____struct___0_nimbo_get_query_param_tsk_GlobalScript_nimbo_api);
    return result;
}

RValue& tsk_Script_nimbo_get_query_param(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_nimbo_get_query_param", self, result,
                      &g_script_tsk_Script_nimbo_get_query_param);
    return result;
}

RValue& tsk_Script_nimbo_profile_get_info(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_nimbo_profile_get_info", self, result,
                      &g_script_tsk_Script_nimbo_profile_get_info);
    return result;
}

RValue& tsk_Script____struct___1_nimbo_challenge_get_challenges_tsk_GlobalScript_nimbo_api(CInstance* self,
                                                                                           CInstance*,
                                                                                           RValue& result,
                                                                                           int, RValue**) {
    ConstructorFrame frame(
        "tsk_Script____struct___1_nimbo_challenge_get_challenges_tsk_GlobalScript_nimbo_api", self, result,
        &g_script_tsk_Script____struct___1_nimbo_challenge_get_challenges_tsk_GlobalScript_nimbo_api);
    return result;
}

RValue& tsk_Script_nimbo_challenge_get_challenges(CInstance* self, CInstance*, RValue& result, int,
                                                  RValue**) {
    ScriptFrame frame("tsk_Script_nimbo_challenge_get_challenges", self, result,
                      &g_script_tsk_Script_nimbo_challenge_get_challenges);
    return result;
}

RValue& tsk_Script____struct___2_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api(CInstance* self,
                                                                                         CInstance*,
                                                                                         RValue& result, int,
                                                                                         RValue**) {
    ConstructorFrame frame(
        "tsk_Script____struct___2_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api", self, result,
        &g_script_tsk_Script____struct___2_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api);
    return result;
}

RValue& tsk_Script____struct___3_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api(CInstance* self,
                                                                                         CInstance*,
                                                                                         RValue& result, int,
                                                                                         RValue**) {
    ConstructorFrame frame(
        "tsk_Script____struct___3_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api", self, result,
        &g_script_tsk_Script____struct___3_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api);
    return result;
}

RValue& tsk_Script_nimbo_challenge_submit_score(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_nimbo_challenge_submit_score", self, result,
                      &g_script_tsk_Script_nimbo_challenge_submit_score);
    return result;
}

RValue& tsk_Script____struct___4_nimbo_challenge_get_global_scores_tsk_GlobalScript_nimbo_api(CInstance* self,
                                                                                              CInstance*,
                                                                                              RValue& result,
                                                                                              int, RValue**) {
    ConstructorFrame frame(
        "tsk_Script____struct___4_nimbo_challenge_get_global_scores_tsk_GlobalScript_nimbo_api", self, result,
        &g_script_tsk_Script____struct___4_nimbo_challenge_get_global_scores_tsk_GlobalScript_nimbo_api);
    return result;
}

RValue& tsk_Script_nimbo_challenge_get_global_scores(CInstance* self, CInstance*, RValue& result, int,
                                                     RValue**) {
    ScriptFrame frame("tsk_Script_nimbo_challenge_get_global_scores", self, result,
                      &g_script_tsk_Script_nimbo_challenge_get_global_scores);
    return result;
}

RValue& tsk_Script____struct___5_nimbo_challenge_get_user_scores_tsk_GlobalScript_nimbo_api(CInstance* self,
                                                                                            CInstance*,
                                                                                            RValue& result,
                                                                                            int, RValue**) {
    ConstructorFrame frame(
        "tsk_Script____struct___5_nimbo_challenge_get_user_scores_tsk_GlobalScript_nimbo_api", self, result,
        &g_script_tsk_Script____struct___5_nimbo_challenge_get_user_scores_tsk_GlobalScript_nimbo_api);
    return result;
}

RValue& tsk_Script_nimbo_challenge_get_user_scores(CInstance* self, CInstance*, RValue& result, int,
                                                   RValue**) {
    ScriptFrame frame("tsk_Script_nimbo_challenge_get_user_scores", self, result,
                      &g_script_tsk_Script_nimbo_challenge_get_user_scores);
    return result;
}

RValue& tsk_Script_nimbo_get_profile(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_nimbo_get_profile", self, result, &g_script_tsk_Script_nimbo_get_profile);
    return result;
}

RValue& tsk_Script_nimbo_submit_challenge_score(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_nimbo_submit_challenge_score", self, result,
                      &g_script_tsk_Script_nimbo_submit_challenge_score);
    return result;
}

RValue& tsk_Script___nimbo_struct_to_params(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script___nimbo_struct_to_params", self, result,
                      &g_script_tsk_Script___nimbo_struct_to_params);
    return result;
}

RValue& tsk_Script____struct___6(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ConstructorFrame frame("tsk_Script____struct___6", self, result, &g_script_tsk_Script____struct___6);
    return result;
}

RValue& tsk_Script____struct___7___nimbo_struct_from_default_tsk_GlobalScript_nimbo_api(CInstance* self,
                                                                                        CInstance*,
                                                                                        RValue& result, int,
                                                                                        RValue**) {
    ConstructorFrame frame(
        "tsk_Script____struct___7___nimbo_struct_from_default_tsk_GlobalScript_nimbo_api", self, result,
        &g_script_tsk_Script____struct___7___nimbo_struct_from_default_tsk_GlobalScript_nimbo_api);
    return result;
}

RValue& tsk_Script___nimbo_struct_from_default(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script___nimbo_struct_from_default", self, result,
                      &g_script_tsk_Script___nimbo_struct_from_default);
    return result;
}

RValue& tsk_Script___nimbo_http_request(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script___nimbo_http_request", self, result,
                      &g_script_tsk_Script___nimbo_http_request);
    return result;
}

RValue& tsk_Script____struct___8___nimbo_callback_asyncListener_tsk_GlobalScript_nimbo_api(CInstance* self,
                                                                                           CInstance*,
                                                                                           RValue& result,
                                                                                           int, RValue**) {
    ConstructorFrame frame(
        "tsk_Script____struct___8___nimbo_callback_asyncListener_tsk_GlobalScript_nimbo_api", self, result,
        &g_script_tsk_Script____struct___8___nimbo_callback_asyncListener_tsk_GlobalScript_nimbo_api);
    return result;
}

RValue& tsk_Script___nimbo_callback_asyncListener(CInstance* self, CInstance*, RValue& result, int,
                                                  RValue**) {
    ScriptFrame frame("tsk_Script___nimbo_callback_asyncListener", self, result,
                      &g_script_tsk_Script___nimbo_callback_asyncListener);
    return result;
}

RValue&
tsk_Script_anon___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api_138051___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame(
        "tsk_Script_anon___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api_138051___nimbo_event_"
        "asyncListener_tsk_GlobalScript_nimbo_api",
        self, result,
        &g_script_tsk_Script_anon___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api_138051___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api);
    return result;
}

RValue& tsk_Script___nimbo_event_asyncListener(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script___nimbo_event_asyncListener", self, result,
                      &g_script_tsk_Script___nimbo_event_asyncListener);
    return result;
}

}  // namespace game
