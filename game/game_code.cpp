// The tables the compiled game hands the runner (the variable and callable name records, the
// script table in code-index order, the frame chain) and the helpers of game_code.h that are not
// inline.
#include "game/game_code.h"

#include <cstring>

#include "builtins/array_builtins.h"
#include "core/array.h"
#include "core/builtin_variables.h"
#include "game/game_functions.h"
#include "runner/code_linking.h"
#include "runner/hooks.h"

namespace game {

// Hands the runner the game's name records, script table and frame chain, and gives the game code
// helpers for arrays, calls by id, alarms and methods. During static initialization a lambda is
// stored in GameCode_GetInfo; when it is called, GameCode_FillInfo puts pointers to the tables
// into the caller's struct. The tables point at the records instead of copying them, so an id
// written through a table is the id that game code then reads. Helpers that use a record's id
// therefore depend on it having been set. Row order in the script table matters too, because
// script ids follow from it.
Value ArrayRead(const Value& array, int32_t index) {
    Value out;
    // The entry is written into out, so the caller gets a value of its own and not a pointer into
    // the array. The const_cast is there only because Array_GetEntry takes a non-const pointer;
    // callers of ArrayRead pass a const array and expect it to be unchanged.
    Array_GetEntry(&out.v, const_cast<RValue*>(&array.v), index, false);
    return out;
}

// Writes one element of an array held in a variable of self. It works on the variable's own slot,
// not on a copy of its value, so whatever Array_SetElement does to the slot is at once the state
// of the variable. The instance is passed along as the owner of the slot.
void ArrayWrite(CInstance* self, const GameCodeNameRecord& variable, int32_t index, const RValue& value) {
    // Find-or-create means that a variable never assigned before gets a slot here, so the first
    // write to an element needs no earlier assignment of the whole array. The slot has to be found
    // before the roots are pushed, since the second root is read out of it.
    RValue* slot = AsObject(self)->FindOrCreateProperty(variable.id);
    // The instance and its array are held as roots across the write, so that a collection during
    // Array_SetElement can't take either of them while slot still points into the instance.
    GCRoot_Push(AsObject(self));
    // The arr member is read only when the kind says the slot holds an array; for another kind
    // those bytes mean something else. In that case a null root is pushed instead of none, which
    // keeps the number of pushes at two on both paths.
    GCRoot_Push(slot->Kind() == kValueArray ? static_cast<HbObjectBase*>(slot->arr) : nullptr);
    Array_SetElement(slot, &value, AsObject(self), index);
    // Must equal the two pushes above. Popping fewer would leave stale roots behind, and popping
    // more would drop roots that belong to a caller. A return added between the pushes and this
    // line would need its own pop.
    GCRoot_Pop(2);
}

// Sends a call to one of three callees by the range its id falls in: extension functions at the
// top, scripts below them, builtins at the bottom. self, other, result, argc and args go through
// untouched, and the returned reference is whatever the chosen callee returns, so the caller must
// keep result and the args array alive for the whole call.
RValue& CallById(CInstance* self, CInstance* other, RValue& result, int argc, int32_t id, RValue** args) {
    // The highest range has to be tested first. An extension id also passes the script test on the
    // next line, so with the two tests swapped it would be called as a script.
    if (id >= kFirstExtensionFunctionId) return Extension_CallFunction(self, other, result, argc, id, args);
    // Method_Call takes the callee as a value and not as an integer, so the id is wrapped as a
    // real number. The g_script records in this file carry ids of this kind, for example 100036
    // for tsk_Script_drawCircle.
    if (id >= kFirstScriptId) return Method_Call(self, other, result, argc, RValue_Real(id), args);
    // Everything below the script range ends here without a further check. That includes 0, the id
    // that each g_fn record starts with, so a call through a record whose id was never set would
    // go to builtin number 0 and not fail in this function.
    return Builtin_Call(self, other, result, argc, id, args);
}

// Reads one alarm of self as a number. An alarm is an element of the builtin variable "alarm", so
// the record supplies which variable and index supplies which alarm. The index isn't checked here;
// it goes to BuiltinVar_Get as given.
double Alarm(CInstance* self, int32_t index) {
    Value out;
    BuiltinVar_Get(self, g_var_alarm.id, index, &out.v);
    // Real() turns the fetched value into a plain double, so nothing of out outlives the call.
    return out.Real();
}

// The counterpart of Alarm: the same record and index, with the count going in the other
// direction. steps is a double and is stored as a real without rounding here.
void SetAlarm(CInstance* self, int32_t index, double steps) {
    // A bare RValue is enough for this local because a real number refers to no other object, so
    // there is nothing to release afterwards. BuiltinVar_Set needs an address, which is why the
    // number isn't passed directly.
    RValue value = RValue_Real(steps);
    BuiltinVar_Set(self, g_var_alarm.id, index, &value);
}

// Finds the method prototype of the code object with the given name by walking the list of code
// objects from its head. The match is exact and case-sensitive, so the caller must pass the whole
// name; the first match wins. Each call costs a walk with one string comparison per named code
// object, and objects without a name are skipped before strcmp could see a null.
HbObjectBase* EventStatic(const char* event_name) {
    // Looked up each time: the code objects are made afresh by every start of the game.
    for (CCode* code = Code_ListHead(); code; code = code->m_next)
        if (code->m_name && std::strcmp(code->m_name, event_name) == 0) return code->GetMethodPrototype();
    // Reached when no code object has the name, also when the list is empty because no code has
    // been loaded. A null result is thus a normal outcome for the caller to consider.
    return nullptr;
}

// Makes a function reachable through a global variable. The global instance plays two parts: it is
// the object the new method is bound to and also the object whose variable receives it. Calling
// this again for the same variable makes a new method and writes it over the previous value.
void BindGlobalFunction(CInstance* global, const GameCodeNameRecord& variable,
                        CompiledScriptFunction function) {
    // Holds the new method between its creation and the write, so it must stay in scope until
    // Write has returned.
    Value method;
    RValue_NewMethod(&method.v, function, global);
    Write(global, variable, method.v);
}

// One record for each variable name the game code uses: the name as the runner knows it, then its
// id. The ids start at -1 and are read at run time, as Alarm does with g_var_alarm.id, so the
// records can't be const. The C++ name is "g_var_" followed by the script name, which is why
// ___struct___0 becomes g_var____struct___0 with four underscores. Each record must also be listed
// in g_variables, or nothing handed to the runner leads to it.
GameCodeNameRecord g_var____struct___0{"___struct___0", -1};
GameCodeNameRecord g_var____struct___1{"___struct___1", -1};
// The numbers are sorted as text, so 10 to 15 come between 1 and 2. The number is the one that
// also stands in a script's name: ___struct___10 belongs with
// tsk_Script____struct___10_tsk_Object_oGlobalController_Create_0, whose record has the id 100050.
GameCodeNameRecord g_var____struct___10{"___struct___10", -1};
GameCodeNameRecord g_var____struct___11{"___struct___11", -1};
GameCodeNameRecord g_var____struct___12{"___struct___12", -1};
GameCodeNameRecord g_var____struct___13{"___struct___13", -1};
GameCodeNameRecord g_var____struct___14{"___struct___14", -1};
GameCodeNameRecord g_var____struct___15{"___struct___15", -1};
GameCodeNameRecord g_var____struct___2{"___struct___2", -1};
GameCodeNameRecord g_var____struct___3{"___struct___3", -1};
GameCodeNameRecord g_var____struct___4{"___struct___4", -1};
GameCodeNameRecord g_var____struct___5{"___struct___5", -1};
GameCodeNameRecord g_var____struct___6{"___struct___6", -1};
GameCodeNameRecord g_var____struct___7{"___struct___7", -1};
GameCodeNameRecord g_var____struct___8{"___struct___8", -1};
GameCodeNameRecord g_var____struct___9{"___struct___9", -1};
// These names begin with two underscores of their own, which gives three in the C++ name. The text
// is the variable's name, without the "tsk_Script_" prefix; the function of the same name has a
// separate record, g_script_tsk_Script___nimbo_callback_asyncListener, with the id 100028.
GameCodeNameRecord g_var___nimbo_callback_asyncListener{"__nimbo_callback_asyncListener", -1};
GameCodeNameRecord g_var___nimbo_event_asyncListener{"__nimbo_event_asyncListener", -1};
GameCodeNameRecord g_var___nimbo_http_request{"__nimbo_http_request", -1};
GameCodeNameRecord g_var___nimbo_struct_from_default{"__nimbo_struct_from_default", -1};
GameCodeNameRecord g_var___nimbo_struct_to_params{"__nimbo_struct_to_params", -1};
// One leading underscore in the script name, so two in the C++ name. Dropping one would name a
// different variable.
GameCodeNameRecord g_var__cachedParams{"_cachedParams", -1};
GameCodeNameRecord g_var__defaultOptions{"_defaultOptions", -1};
GameCodeNameRecord g_var_aheadLastTime{"aheadLastTime", -1};
GameCodeNameRecord g_var_alpha{"alpha", -1};
GameCodeNameRecord g_var_alpha1{"alpha1", -1};
GameCodeNameRecord g_var_alpha2{"alpha2", -1};
GameCodeNameRecord g_var_alphaOffset{"alphaOffset", -1};
GameCodeNameRecord g_var_alphaSpeed{"alphaSpeed", -1};
GameCodeNameRecord g_var_amount{"amount", -1};
GameCodeNameRecord g_var_amountOfPoints{"amountOfPoints", -1};
// Functions have variable records as well, since a function can be held in a variable as a method,
// which is what BindGlobalFunction stores. Approach is the variable; tsk_Script_Approach, id
// 100032, is the function itself. The two ids belong to different number ranges and can't be
// exchanged.
GameCodeNameRecord g_var_Approach{"Approach", -1};
GameCodeNameRecord g_var_ApproachCircleEase{"ApproachCircleEase", -1};
GameCodeNameRecord g_var_ApproachFade{"ApproachFade", -1};
GameCodeNameRecord g_var_asyncCallback{"asyncCallback", -1};
GameCodeNameRecord g_var_asyncListener{"asyncListener", -1};
GameCodeNameRecord g_var_backgroundColors{"backgroundColors", -1};
GameCodeNameRecord g_var_barNumber{"barNumber", -1};
GameCodeNameRecord g_var_beats{"beats", -1};
GameCodeNameRecord g_var_bounce{"bounce", -1};
GameCodeNameRecord g_var_bpm{"bpm", -1};
GameCodeNameRecord g_var_bulletLength{"bulletLength", -1};
GameCodeNameRecord g_var_cannonLength{"cannonLength", -1};
GameCodeNameRecord g_var_cannonMove{"cannonMove", -1};
GameCodeNameRecord g_var_challenge{"challenge", -1};
// Names are case-sensitive: this and the record on the next line are two variables. Using one for
// the other still compiles, but reads or writes a different variable.
GameCodeNameRecord g_var_challengeId{"challengeId", -1};
GameCodeNameRecord g_var_challengeID{"challengeID", -1};
GameCodeNameRecord g_var_choice{"choice", -1};
GameCodeNameRecord g_var_circlePercent{"circlePercent", -1};
GameCodeNameRecord g_var_cloudColors{"cloudColors", -1};
GameCodeNameRecord g_var_col{"col", -1};
GameCodeNameRecord g_var_curve{"curve", -1};
// ShadowDarkness in game/darkness.h reads this variable from object 0 through the record's id.
GameCodeNameRecord g_var_darkness{"darkness", -1};
// Holds the surface that CutLight in game/darkness.h draws into. CutLight reads it by this id, and
// when the surface no longer exists it writes a new one under the same id and reads it back.
GameCodeNameRecord g_var_darkSurface{"darkSurface", -1};
GameCodeNameRecord g_var_dead{"dead", -1};
GameCodeNameRecord g_var_deadPercent{"deadPercent", -1};
GameCodeNameRecord g_var_deathSpd{"deathSpd", -1};
GameCodeNameRecord g_var_dir{"dir", -1};
GameCodeNameRecord g_var_dirSounds{"dirSounds", -1};
GameCodeNameRecord g_var_drawCircle{"drawCircle", -1};
GameCodeNameRecord g_var_drawDir{"drawDir", -1};
GameCodeNameRecord g_var_explodeArray{"explodeArray", -1};
GameCodeNameRecord g_var_extraBeat{"extraBeat", -1};
GameCodeNameRecord g_var_far{"far", -1};
GameCodeNameRecord g_var_frontStars{"frontStars", -1};
GameCodeNameRecord g_var_gameoverChoice{"gameoverChoice", -1};
GameCodeNameRecord g_var_gameoverNum{"gameoverNum", -1};
GameCodeNameRecord g_var_generalShake{"generalShake", -1};
GameCodeNameRecord g_var_GetHighscore{"GetHighscore", -1};
GameCodeNameRecord g_var_gif{"gif", -1};
// The names from here to nimbo_submit_challenge_score stand between gif and hardMode, so the list
// isn't strictly alphabetical. g_variables repeats the records in exactly this order, which lets
// the two lists be compared line by line after a change.
GameCodeNameRecord g_var_nimbo_api{"nimbo_api", -1};
GameCodeNameRecord g_var_nimbo_api_config{"nimbo_api_config", -1};
GameCodeNameRecord g_var_nimbo_challenge_get_challenges{"nimbo_challenge_get_challenges", -1};
GameCodeNameRecord g_var_nimbo_challenge_get_global_scores{"nimbo_challenge_get_global_scores", -1};
GameCodeNameRecord g_var_nimbo_challenge_get_user_scores{"nimbo_challenge_get_user_scores", -1};
GameCodeNameRecord g_var_nimbo_challenge_submit_score{"nimbo_challenge_submit_score", -1};
GameCodeNameRecord g_var_nimbo_get_profile{"nimbo_get_profile", -1};
GameCodeNameRecord g_var_nimbo_get_query_param{"nimbo_get_query_param", -1};
GameCodeNameRecord g_var_nimbo_profile_get_info{"nimbo_profile_get_info", -1};
GameCodeNameRecord g_var_nimbo_submit_challenge_score{"nimbo_submit_challenge_score", -1};
GameCodeNameRecord g_var_hardMode{"hardMode", -1};
GameCodeNameRecord g_var_hash{"hash", -1};
GameCodeNameRecord g_var_heartAmount{"heartAmount", -1};
GameCodeNameRecord g_var_heartAppear{"heartAppear", -1};
GameCodeNameRecord g_var_hintMode{"hintMode", -1};
GameCodeNameRecord g_var_hiScore{"hiScore", -1};
GameCodeNameRecord g_var_hit{"hit", -1};
// The plain name of a function that belongs to one event. Its script has a longer name that adds
// the event, tsk_Script_HitEnemy_tsk_Object_oBullet_Step_0, so the script can't be found by adding
// only "tsk_Script_" to this text.
GameCodeNameRecord g_var_HitEnemy{"HitEnemy", -1};
GameCodeNameRecord g_var_http_utils{"http_utils", -1};
GameCodeNameRecord g_var_HttpManagerInstance{"HttpManagerInstance", -1};
GameCodeNameRecord g_var_image{"image", -1};
GameCodeNameRecord g_var_index{"index", -1};
GameCodeNameRecord g_var_Input{"Input", -1};
GameCodeNameRecord g_var_joystickPressedH{"joystickPressedH", -1};
GameCodeNameRecord g_var_joystickPressedV{"joystickPressedV", -1};
GameCodeNameRecord g_var_key_down_pressed{"key_down_pressed", -1};
GameCodeNameRecord g_var_key_left_pressed{"key_left_pressed", -1};
GameCodeNameRecord g_var_key_right_pressed{"key_right_pressed", -1};
GameCodeNameRecord g_var_key_select{"key_select", -1};
GameCodeNameRecord g_var_key_up_pressed{"key_up_pressed", -1};
// The same text also appears in g_fn_keyValueSplit. That is a second record with an id of its own,
// which starts at 0 and is listed in g_functions; setting one doesn't set the other.
GameCodeNameRecord g_var_keyValueSplit{"keyValueSplit", -1};
GameCodeNameRecord g_var_lastTime{"lastTime", -1};
GameCodeNameRecord g_var_lastUsedGamepad{"lastUsedGamepad", -1};
GameCodeNameRecord g_var_lastX{"lastX", -1};
GameCodeNameRecord g_var_lastY{"lastY", -1};
GameCodeNameRecord g_var_length{"length", -1};
GameCodeNameRecord g_var_lives{"lives", -1};
GameCodeNameRecord g_var_logoX{"logoX", -1};
GameCodeNameRecord g_var_logoY{"logoY", -1};
GameCodeNameRecord g_var_mode{"mode", -1};
GameCodeNameRecord g_var_modeName{"modeName", -1};
GameCodeNameRecord g_var_newRecord{"newRecord", -1};
GameCodeNameRecord g_var_numberOfBeats{"numberOfBeats", -1};
GameCodeNameRecord g_var_page{"page", -1};
GameCodeNameRecord g_var_pageSize{"pageSize", -1};
GameCodeNameRecord g_var_penalty{"penalty", -1};
GameCodeNameRecord g_var_radius{"radius", -1};
GameCodeNameRecord g_var_register{"register", -1};
GameCodeNameRecord g_var_releaseTrackId{"releaseTrackId", -1};
GameCodeNameRecord g_var_requestHandlers{"requestHandlers", -1};
// Differs from the next record only in the case of its first letter. The capitalized one shares
// its name with the script tsk_Script_Rumble, id 100040, while this one has no script beside it.
GameCodeNameRecord g_var_rumble{"rumble", -1};
GameCodeNameRecord g_var_Rumble{"Rumble", -1};
GameCodeNameRecord g_var_scale{"scale", -1};
GameCodeNameRecord g_var_score{"score", -1};
GameCodeNameRecord g_var_scores{"scores", -1};
GameCodeNameRecord g_var_selected{"selected", -1};
GameCodeNameRecord g_var_shake{"shake", -1};
GameCodeNameRecord g_var_shoot{"shoot", -1};
GameCodeNameRecord g_var_shootPercent{"shootPercent", -1};
GameCodeNameRecord g_var_show{"show", -1};
GameCodeNameRecord g_var_song{"song", -1};
GameCodeNameRecord g_var_spd{"spd", -1};
GameCodeNameRecord g_var_stars{"stars", -1};
GameCodeNameRecord g_var_start{"start", -1};
GameCodeNameRecord g_var_startdir{"startdir", -1};
GameCodeNameRecord g_var_startScale{"startScale", -1};
GameCodeNameRecord g_var_startTime{"startTime", -1};
// Another name with two records: this one for the variable, g_fn_structToMap for a call by name.
GameCodeNameRecord g_var_structToMap{"structToMap", -1};
GameCodeNameRecord g_var_success{"success", -1};
GameCodeNameRecord g_var_time{"time", -1};
GameCodeNameRecord g_var_trackId{"trackId", -1};
GameCodeNameRecord g_var_unregister{"unregister", -1};
GameCodeNameRecord g_var_Wave{"Wave", -1};
GameCodeNameRecord g_var_waveX{"waveX", -1};
GameCodeNameRecord g_var_waveY{"waveY", -1};
// The alphabetical run ends with waveY. The names from here on follow no sorted order and mix
// builtin variables such as room_width and alarm with names such as _names and _mode. They use the
// same kind of record and the same start id of -1.
GameCodeNameRecord g_var_id{"id", -1};
// undefined, and pointer_null further down, look like constants in a script but have records like
// the variables around them.
GameCodeNameRecord g_var_undefined{"undefined", -1};
GameCodeNameRecord g_var__keyValuePair{"_keyValuePair", -1};
GameCodeNameRecord g_var__names{"_names", -1};
GameCodeNameRecord g_var_pointer_null{"pointer_null", -1};
GameCodeNameRecord g_var_current_time{"current_time", -1};
GameCodeNameRecord g_var_os_type{"os_type", -1};
GameCodeNameRecord g_var__default{"_default", -1};
// CutLight reads this and room_height when it has to make a new darkness surface, so that the
// surface covers the whole room.
GameCodeNameRecord g_var_room_width{"room_width", -1};
GameCodeNameRecord g_var_room_height{"room_height", -1};
GameCodeNameRecord g_var_x{"x", -1};
GameCodeNameRecord g_var_y{"y", -1};
GameCodeNameRecord g_var_image_alpha{"image_alpha", -1};
GameCodeNameRecord g_var_application_surface{"application_surface", -1};
GameCodeNameRecord g_var_object_index{"object_index", -1};
GameCodeNameRecord g_var_async_load{"async_load", -1};
// The name of a variable that is also used for a call: g_fn__asyncListener is the record for the
// call. The double underscore is the separator plus the one in the name, which keeps it apart from
// g_var_asyncListener, the record for a variable without the underscore.
GameCodeNameRecord g_var__asyncListener{"_asyncListener", -1};
// Alarm and SetAlarm pass this id together with an index. Both read it at each call and keep no
// copy, so they follow whatever id the record holds at that moment.
GameCodeNameRecord g_var_alarm{"alarm", -1};
GameCodeNameRecord g_var__mode{"_mode", -1};
GameCodeNameRecord g_var__onoff{"_onoff", -1};
GameCodeNameRecord g_var__col{"_col", -1};
GameCodeNameRecord g_var_event_data{"event_data", -1};
GameCodeNameRecord g_var_direction{"direction", -1};
GameCodeNameRecord g_var_sprite_index{"sprite_index", -1};
GameCodeNameRecord g_var_image_index{"image_index", -1};
GameCodeNameRecord g_var_image_blend{"image_blend", -1};
GameCodeNameRecord g_var__scores{"_scores", -1};
GameCodeNameRecord g_var_image_speed{"image_speed", -1};
GameCodeNameRecord g_var_speed{"speed", -1};
GameCodeNameRecord g_var_image_xscale{"image_xscale", -1};
GameCodeNameRecord g_var_image_yscale{"image_yscale", -1};
// The last of 177 variable records; g_variables holds the same 177 and then a null. A new record
// needs its entry there before that null.
GameCodeNameRecord g_var_image_angle{"image_angle", -1};

// Records for functions called by name. They have the same type as the variable records but start
// at 0 and are listed in g_functions. The id decides what is called: CallById picks builtin,
// script or extension from its value alone, so a record is of no use for a call until its id has
// been set. The C++ name is "g_fn_" followed by the function's name.
GameCodeNameRecord g_fn_instance_create_depth{"instance_create_depth", 0};
GameCodeNameRecord g_fn_string_pos{"string_pos", 0};
// The name contains characters that C++ doesn't allow in an identifier. Each @ became an
// underscore, so @@NewTSKArray@@ gives __NewTSKArray__ after the "g_fn_" prefix. The string must
// keep the @ signs, because it is the string and not the identifier that names the function.
GameCodeNameRecord g_fn___NewTSKArray__{"@@NewTSKArray@@", 0};
GameCodeNameRecord g_fn_string_copy{"string_copy", 0};
GameCodeNameRecord g_fn_string_length{"string_length", 0};
GameCodeNameRecord g_fn_is_undefined{"is_undefined", 0};
GameCodeNameRecord g_fn___NewTSKObject__{"@@NewTSKObject@@", 0};
GameCodeNameRecord g_fn_parameter_count{"parameter_count", 0};
GameCodeNameRecord g_fn_parameter_string{"parameter_string", 0};
// Not every name here is a builtin: keyValueSplit is also a variable name of the game, with its
// own record above.
GameCodeNameRecord g_fn_keyValueSplit{"keyValueSplit", 0};
GameCodeNameRecord g_fn_variable_struct_get{"variable_struct_get", 0};
GameCodeNameRecord g_fn_is_method{"is_method", 0};
// Carries the full script name, prefix included, and so has the same text as
// g_script_tsk_Script___nimbo_callback_asyncListener. The two are separate objects: this one is
// handed over in g_functions and starts at 0, the other hangs on its row in g_scripts and has the
// fixed id 100028.
GameCodeNameRecord g_fn_tsk_Script___nimbo_callback_asyncListener{"tsk_Script___nimbo_callback_asyncListener",
                                                                  0};
// As above: a second record with this text is the g_script one, id 100030.
GameCodeNameRecord g_fn_tsk_Script___nimbo_event_asyncListener{"tsk_Script___nimbo_event_asyncListener", 0};
GameCodeNameRecord g_fn_round{"round", 0};
GameCodeNameRecord g_fn_sha1_string_utf8{"sha1_string_utf8", 0};
GameCodeNameRecord g_fn_string{"string", 0};
GameCodeNameRecord g_fn_json_stringify{"json_stringify", 0};
GameCodeNameRecord g_fn_array_length{"array_length", 0};
GameCodeNameRecord g_fn_variable_struct_get_names{"variable_struct_get_names", 0};
GameCodeNameRecord g_fn_ds_map_create{"ds_map_create", 0};
GameCodeNameRecord g_fn_ds_map_set{"ds_map_set", 0};
GameCodeNameRecord g_fn_http_request{"http_request", 0};
GameCodeNameRecord g_fn_ds_map_destroy{"ds_map_destroy", 0};
GameCodeNameRecord g_fn_ds_map_find_value{"ds_map_find_value", 0};
GameCodeNameRecord g_fn_json_parse{"json_parse", 0};
// The leading underscore is part of the name, as in _asyncListener further down.
GameCodeNameRecord g_fn__callback{"_callback", 0};
GameCodeNameRecord g_fn_structToMap{"structToMap", 0};
GameCodeNameRecord g_fn_median{"median", 0};
GameCodeNameRecord g_fn_angle_difference{"angle_difference", 0};
GameCodeNameRecord g_fn_sin{"sin", 0};
GameCodeNameRecord g_fn_draw_circle{"draw_circle", 0};
GameCodeNameRecord g_fn_ini_close{"ini_close", 0};
GameCodeNameRecord g_fn_keyboard_check_pressed{"keyboard_check_pressed", 0};
GameCodeNameRecord g_fn_gamepad_get_device_count{"gamepad_get_device_count", 0};
GameCodeNameRecord g_fn_gamepad_button_check_pressed{"gamepad_button_check_pressed", 0};
GameCodeNameRecord g_fn_ds_map_find_first{"ds_map_find_first", 0};
GameCodeNameRecord g_fn_ds_map_find_next{"ds_map_find_next", 0};
GameCodeNameRecord g_fn_gamepad_set_vibration{"gamepad_set_vibration", 0};
// Called by CutLight with the room's width and height, but only after surface_exists has said that
// the stored surface is gone.
GameCodeNameRecord g_fn_surface_create{"surface_create", 0};
GameCodeNameRecord g_fn_draw_clear{"draw_clear", 0};
// CutLight calls this twice for each cut, with 3 before drawing and 0 after it. The second call is
// needed because the mode would otherwise remain in force for what is drawn next.
GameCodeNameRecord g_fn_gpu_set_blendmode{"gpu_set_blendmode", 0};
GameCodeNameRecord g_fn_surface_free{"surface_free", 0};
GameCodeNameRecord g_fn_surface_exists{"surface_exists", 0};
GameCodeNameRecord g_fn_draw_surface_ext{"draw_surface_ext", 0};
GameCodeNameRecord g_fn_point_in_circle{"point_in_circle", 0};
GameCodeNameRecord g_fn_draw_text{"draw_text", 0};
GameCodeNameRecord g_fn_floor{"floor", 0};
GameCodeNameRecord g_fn_randomize{"randomize", 0};
GameCodeNameRecord g_fn_surface_resize{"surface_resize", 0};
GameCodeNameRecord g_fn_audio_master_gain{"audio_master_gain", 0};
GameCodeNameRecord g_fn_array_push{"array_push", 0};
GameCodeNameRecord g_fn_window_set_size{"window_set_size", 0};
GameCodeNameRecord g_fn_gamepad_set_axis_deadzone{"gamepad_set_axis_deadzone", 0};
GameCodeNameRecord g_fn_gamepad_axis_value{"gamepad_axis_value", 0};
GameCodeNameRecord g_fn_ds_map_exists{"ds_map_exists", 0};
// The spelling must match the symbol exactly, capitals included: bench/bench_voxlet.cpp loads
// "SpeakStop" and "Speak" under these names from libvoxlet.so. There it takes no argument and
// returns a double.
GameCodeNameRecord g_fn_SpeakStop{"SpeakStop", 0};
GameCodeNameRecord g_fn_window_set_fullscreen{"window_set_fullscreen", 0};
GameCodeNameRecord g_fn_window_get_fullscreen{"window_get_fullscreen", 0};
GameCodeNameRecord g_fn_instance_find{"instance_find", 0};
GameCodeNameRecord g_fn_variable_struct_exists{"variable_struct_exists", 0};
GameCodeNameRecord g_fn__asyncListener{"_asyncListener", 0};
GameCodeNameRecord g_fn_audio_play_sound{"audio_play_sound", 0};
GameCodeNameRecord g_fn_room_goto{"room_goto", 0};
GameCodeNameRecord g_fn_audio_is_playing{"audio_is_playing", 0};
GameCodeNameRecord g_fn_audio_sound_get_track_position{"audio_sound_get_track_position", 0};
GameCodeNameRecord g_fn_audio_stop_sound{"audio_stop_sound", 0};
// In the benchmark's declaration this takes one C string and returns a double. Speech goes on
// after the call has returned, and SpeakStop is what ends it early.
GameCodeNameRecord g_fn_Speak{"Speak", 0};
GameCodeNameRecord g_fn_lerp{"lerp", 0};
GameCodeNameRecord g_fn_sprite_get_width{"sprite_get_width", 0};
GameCodeNameRecord g_fn_sprite_get_height{"sprite_get_height", 0};
GameCodeNameRecord g_fn_mouse_check_button_pressed{"mouse_check_button_pressed", 0};
GameCodeNameRecord g_fn_array_create{"array_create", 0};
GameCodeNameRecord g_fn_ds_list_create{"ds_list_create", 0};
GameCodeNameRecord g_fn_ds_list_add{"ds_list_add", 0};
GameCodeNameRecord g_fn_ds_list_destroy{"ds_list_destroy", 0};
GameCodeNameRecord g_fn_audio_sound_length{"audio_sound_length", 0};
GameCodeNameRecord g_fn_ds_list_clear{"ds_list_clear", 0};
GameCodeNameRecord g_fn_ds_list_size{"ds_list_size", 0};
GameCodeNameRecord g_fn_ds_list_shuffle{"ds_list_shuffle", 0};
GameCodeNameRecord g_fn_ds_list_find_value{"ds_list_find_value", 0};
GameCodeNameRecord g_fn_instance_create_layer{"instance_create_layer", 0};
GameCodeNameRecord g_fn_layer_background_blend{"layer_background_blend", 0};
GameCodeNameRecord g_fn_layer_background_get_id{"layer_background_get_id", 0};
GameCodeNameRecord g_fn_layer_get_id{"layer_get_id", 0};
GameCodeNameRecord g_fn_gif_add_surface{"gif_add_surface", 0};
GameCodeNameRecord g_fn_screen_save{"screen_save", 0};
GameCodeNameRecord g_fn_get_save_filename{"get_save_filename", 0};
GameCodeNameRecord g_fn_gif_open{"gif_open", 0};
GameCodeNameRecord g_fn_gif_save{"gif_save", 0};
GameCodeNameRecord g_fn_array_delete{"array_delete", 0};
GameCodeNameRecord g_fn_instance_position_list{"instance_position_list", 0};
GameCodeNameRecord g_fn_point_distance{"point_distance", 0};
GameCodeNameRecord g_fn_room_restart{"room_restart", 0};
GameCodeNameRecord g_fn_is_struct{"is_struct", 0};
GameCodeNameRecord g_fn_string_replace_all{"string_replace_all", 0};
GameCodeNameRecord g_fn_string_format{"string_format", 0};
GameCodeNameRecord g_fn_draw_text_transformed{"draw_text_transformed", 0};
GameCodeNameRecord g_fn_audio_sound_pitch{"audio_sound_pitch", 0};
GameCodeNameRecord g_fn_animcurve_get_channel{"animcurve_get_channel", 0};
GameCodeNameRecord g_fn_collision_line{"collision_line", 0};
GameCodeNameRecord g_fn_layer_get_depth{"layer_get_depth", 0};
GameCodeNameRecord g_fn_animcurve_channel_evaluate{"animcurve_channel_evaluate", 0};
GameCodeNameRecord g_fn_audio_sound_set_track_position{"audio_sound_set_track_position", 0};
// The last of 105 function records, matched by 105 entries and a null in g_functions.
GameCodeNameRecord g_fn_merge_color{"merge_color", 0};

// Records of the game's own scripts. Unlike the ones above, their ids are fixed here: 100000 plus
// the row of the script in g_scripts, counted from 0. tsk_Script_http_utils is in row 1 and has
// 100001. A row inserted or removed in that table shifts the ones after it, so the ids here have
// to be changed along with it.
GameCodeNameRecord g_script_tsk_Script_http_utils{"tsk_Script_http_utils", 100001};
GameCodeNameRecord g_script_tsk_Script_HttpManagerInstance{"tsk_Script_HttpManagerInstance", 100002};
// 100003 is missing because row 3 holds tsk_GlobalScript_nimbo_api_config, which has no record.
// The same happens at 100005 with tsk_GlobalScript_nimbo_api.
GameCodeNameRecord g_script_tsk_Script_nimbo_api_config{"tsk_Script_nimbo_api_config", 100004};
GameCodeNameRecord g_script_tsk_Script_nimbo_api{"tsk_Script_nimbo_api", 100006};
// The name is one string: the compiler joins adjacent literals without adding anything between
// them. The break falls after "tsk_", so the joined text reads "tsk_GlobalScript_nimbo_api". The
// row in g_scripts spells the name a second time and must give the same text.
GameCodeNameRecord
    g_script_tsk_Script_anon_nimbo_get_query_param_tsk_GlobalScript_nimbo_api_8940_nimbo_get_query_param_tsk_GlobalScript_nimbo_api{
        "tsk_Script_anon_nimbo_get_query_param_tsk_GlobalScript_nimbo_api_8940_nimbo_get_query_param_tsk_"
        "GlobalScript_nimbo_api",
        100007};
// The scripts named with ___struct___ and a number have rows and ids like any other script. This
// one comes directly before nimbo_get_query_param, the function in its name: 100008, then 100009.
GameCodeNameRecord g_script_tsk_Script____struct___0_nimbo_get_query_param_tsk_GlobalScript_nimbo_api{
    "tsk_Script____struct___0_nimbo_get_query_param_tsk_GlobalScript_nimbo_api", 100008};
GameCodeNameRecord g_script_tsk_Script_nimbo_get_query_param{"tsk_Script_nimbo_get_query_param", 100009};
GameCodeNameRecord g_script_tsk_Script_nimbo_profile_get_info{"tsk_Script_nimbo_profile_get_info", 100010};
GameCodeNameRecord
    g_script_tsk_Script____struct___1_nimbo_challenge_get_challenges_tsk_GlobalScript_nimbo_api{
        "tsk_Script____struct___1_nimbo_challenge_get_challenges_tsk_GlobalScript_nimbo_api", 100011};
GameCodeNameRecord g_script_tsk_Script_nimbo_challenge_get_challenges{
    "tsk_Script_nimbo_challenge_get_challenges", 100012};
// nimbo_challenge_submit_score has two such scripts, numbers 2 and 3, in rows 13 and 14. The
// function follows them in row 15.
GameCodeNameRecord g_script_tsk_Script____struct___2_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api{
    "tsk_Script____struct___2_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api", 100013};
GameCodeNameRecord g_script_tsk_Script____struct___3_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api{
    "tsk_Script____struct___3_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api", 100014};
GameCodeNameRecord g_script_tsk_Script_nimbo_challenge_submit_score{"tsk_Script_nimbo_challenge_submit_score",
                                                                    100015};
GameCodeNameRecord
    g_script_tsk_Script____struct___4_nimbo_challenge_get_global_scores_tsk_GlobalScript_nimbo_api{
        "tsk_Script____struct___4_nimbo_challenge_get_global_scores_tsk_GlobalScript_nimbo_api", 100016};
GameCodeNameRecord g_script_tsk_Script_nimbo_challenge_get_global_scores{
    "tsk_Script_nimbo_challenge_get_global_scores", 100017};
GameCodeNameRecord
    g_script_tsk_Script____struct___5_nimbo_challenge_get_user_scores_tsk_GlobalScript_nimbo_api{
        "tsk_Script____struct___5_nimbo_challenge_get_user_scores_tsk_GlobalScript_nimbo_api", 100018};
GameCodeNameRecord g_script_tsk_Script_nimbo_challenge_get_user_scores{
    "tsk_Script_nimbo_challenge_get_user_scores", 100019};
GameCodeNameRecord g_script_tsk_Script_nimbo_get_profile{"tsk_Script_nimbo_get_profile", 100020};
GameCodeNameRecord g_script_tsk_Script_nimbo_submit_challenge_score{"tsk_Script_nimbo_submit_challenge_score",
                                                                    100021};
GameCodeNameRecord g_script_tsk_Script___nimbo_struct_to_params{"tsk_Script___nimbo_struct_to_params",
                                                                100022};
// The shortest of these names: it ends at the number, with no function or event after it. Its
// place is still fixed by its row, 23.
GameCodeNameRecord g_script_tsk_Script____struct___6{"tsk_Script____struct___6", 100023};
GameCodeNameRecord g_script_tsk_Script____struct___7___nimbo_struct_from_default_tsk_GlobalScript_nimbo_api{
    "tsk_Script____struct___7___nimbo_struct_from_default_tsk_GlobalScript_nimbo_api", 100024};
GameCodeNameRecord g_script_tsk_Script___nimbo_struct_from_default{"tsk_Script___nimbo_struct_from_default",
                                                                   100025};
GameCodeNameRecord g_script_tsk_Script___nimbo_http_request{"tsk_Script___nimbo_http_request", 100026};
GameCodeNameRecord
    g_script_tsk_Script____struct___8___nimbo_callback_asyncListener_tsk_GlobalScript_nimbo_api{
        "tsk_Script____struct___8___nimbo_callback_asyncListener_tsk_GlobalScript_nimbo_api", 100027};
GameCodeNameRecord g_script_tsk_Script___nimbo_callback_asyncListener{
    "tsk_Script___nimbo_callback_asyncListener", 100028};
// The number inside the name is part of the text and has no connection with the id, which is
// 100029 because the script is in row 29. The literal is broken after "event_" and continues with
// "asyncListener", so a space or a lost underscore at the break would change the name.
GameCodeNameRecord
    g_script_tsk_Script_anon___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api_138051___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api{
        "tsk_Script_anon___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api_138051___nimbo_event_"
        "asyncListener_tsk_GlobalScript_nimbo_api",
        100029};
GameCodeNameRecord g_script_tsk_Script___nimbo_event_asyncListener{"tsk_Script___nimbo_event_asyncListener",
                                                                   100030};
// The step from 100030 to 100032 leaves out row 31, tsk_GlobalScript_Scripts.
GameCodeNameRecord g_script_tsk_Script_Approach{"tsk_Script_Approach", 100032};
GameCodeNameRecord g_script_tsk_Script_ApproachFade{"tsk_Script_ApproachFade", 100033};
GameCodeNameRecord g_script_tsk_Script_ApproachCircleEase{"tsk_Script_ApproachCircleEase", 100034};
GameCodeNameRecord g_script_tsk_Script_Wave{"tsk_Script_Wave", 100035};
GameCodeNameRecord g_script_tsk_Script_drawCircle{"tsk_Script_drawCircle", 100036};
GameCodeNameRecord g_script_tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts{
    "tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts", 100037};
GameCodeNameRecord g_script_tsk_Script_GetHighscore{"tsk_Script_GetHighscore", 100038};
GameCodeNameRecord g_script_tsk_Script_Input{"tsk_Script_Input", 100039};
GameCodeNameRecord g_script_tsk_Script_Rumble{"tsk_Script_Rumble", 100040};
// Jumps from 100040 to 100050. Rows 41 to 49 are nine events without a record: four of oShadow,
// four of oScore and the Create event of oGlobalController. That Create event is the one in this
// script's name and stands directly before it.
GameCodeNameRecord g_script_tsk_Script____struct___10_tsk_Object_oGlobalController_Create_0{
    "tsk_Script____struct___10_tsk_Object_oGlobalController_Create_0", 100050};
GameCodeNameRecord g_script_tsk_Script____struct___11_tsk_Object_oGlobalController_Create_0{
    "tsk_Script____struct___11_tsk_Object_oGlobalController_Create_0", 100051};
// Rows 52 to 59 are events again, the last of them objHttpManager's Create event. Its scripts then
// take rows 60 to 63 in one run.
GameCodeNameRecord g_script_tsk_Script____struct___12_tsk_Object_objHttpManager_Create_0{
    "tsk_Script____struct___12_tsk_Object_objHttpManager_Create_0", 100060};
GameCodeNameRecord
    g_script_tsk_Script____struct___13_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0{
        "tsk_Script____struct___13_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_"
        "Create_0",
        100061};
GameCodeNameRecord
    g_script_tsk_Script_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0{
        "tsk_Script_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0", 100062};
GameCodeNameRecord
    g_script_tsk_Script_anon_tsk_Object_objHttpManager_Create_0_7373_tsk_Object_objHttpManager_Create_0{
        "tsk_Script_anon_tsk_Object_objHttpManager_Create_0_7373_tsk_Object_objHttpManager_Create_0", 100063};
// Follows row 70, the Step event of oTitle, and so gets 100071. Here the event comes first and its
// script after it, the reverse of nimbo_get_query_param above, where the ___struct___ script comes
// before the function.
GameCodeNameRecord g_script_tsk_Script____struct___14_tsk_Object_oTitle_Step_0{
    "tsk_Script____struct___14_tsk_Object_oTitle_Step_0", 100071};
// The record for the function whose variable is g_var_HitEnemy. Row 94 is the Step event of
// oBullet, so this is row 95.
GameCodeNameRecord g_script_tsk_Script_HitEnemy_tsk_Object_oBullet_Step_0{
    "tsk_Script_HitEnemy_tsk_Object_oBullet_Step_0", 100095};
// The highest script id. The 15 rows after it, 102 to 116, are events without a record, so adding
// an event at the end of the table changes no id in this list.
GameCodeNameRecord g_script_tsk_Script____struct___15_tsk_Object_oGUI_Alarm_0{
    "tsk_Script____struct___15_tsk_Object_oGUI_Alarm_0", 100101};

namespace {

// The list through which the variable records leave this file. It holds addresses, so an id stored
// through an entry changes the record itself and is seen by code that reads g_var_alarm.id or any
// other. The null at the end marks where to stop, since the array's own length isn't handed over.
// The array is private to this file, while the records have external linkage so that other game
// files can use them.
GameCodeNameRecord* g_variables[] = {
    &g_var____struct___0,
    &g_var____struct___1,
    &g_var____struct___10,
    &g_var____struct___11,
    &g_var____struct___12,
    &g_var____struct___13,
    &g_var____struct___14,
    &g_var____struct___15,
    &g_var____struct___2,
    &g_var____struct___3,
    &g_var____struct___4,
    &g_var____struct___5,
    &g_var____struct___6,
    &g_var____struct___7,
    &g_var____struct___8,
    &g_var____struct___9,
    &g_var___nimbo_callback_asyncListener,
    &g_var___nimbo_event_asyncListener,
    &g_var___nimbo_http_request,
    &g_var___nimbo_struct_from_default,
    &g_var___nimbo_struct_to_params,
    &g_var__cachedParams,
    &g_var__defaultOptions,
    &g_var_aheadLastTime,
    &g_var_alpha,
    &g_var_alpha1,
    &g_var_alpha2,
    &g_var_alphaOffset,
    &g_var_alphaSpeed,
    &g_var_amount,
    &g_var_amountOfPoints,
    &g_var_Approach,
    &g_var_ApproachCircleEase,
    &g_var_ApproachFade,
    &g_var_asyncCallback,
    &g_var_asyncListener,
    &g_var_backgroundColors,
    &g_var_barNumber,
    &g_var_beats,
    &g_var_bounce,
    &g_var_bpm,
    &g_var_bulletLength,
    &g_var_cannonLength,
    &g_var_cannonMove,
    &g_var_challenge,
    &g_var_challengeId,
    &g_var_challengeID,
    &g_var_choice,
    &g_var_circlePercent,
    &g_var_cloudColors,
    &g_var_col,
    &g_var_curve,
    &g_var_darkness,
    &g_var_darkSurface,
    &g_var_dead,
    &g_var_deadPercent,
    &g_var_deathSpd,
    &g_var_dir,
    &g_var_dirSounds,
    &g_var_drawCircle,
    &g_var_drawDir,
    &g_var_explodeArray,
    &g_var_extraBeat,
    &g_var_far,
    &g_var_frontStars,
    &g_var_gameoverChoice,
    &g_var_gameoverNum,
    &g_var_generalShake,
    &g_var_GetHighscore,
    &g_var_gif,
    &g_var_nimbo_api,
    &g_var_nimbo_api_config,
    &g_var_nimbo_challenge_get_challenges,
    &g_var_nimbo_challenge_get_global_scores,
    &g_var_nimbo_challenge_get_user_scores,
    &g_var_nimbo_challenge_submit_score,
    &g_var_nimbo_get_profile,
    &g_var_nimbo_get_query_param,
    &g_var_nimbo_profile_get_info,
    &g_var_nimbo_submit_challenge_score,
    &g_var_hardMode,
    &g_var_hash,
    &g_var_heartAmount,
    &g_var_heartAppear,
    &g_var_hintMode,
    &g_var_hiScore,
    &g_var_hit,
    &g_var_HitEnemy,
    &g_var_http_utils,
    &g_var_HttpManagerInstance,
    &g_var_image,
    &g_var_index,
    &g_var_Input,
    &g_var_joystickPressedH,
    &g_var_joystickPressedV,
    &g_var_key_down_pressed,
    &g_var_key_left_pressed,
    &g_var_key_right_pressed,
    &g_var_key_select,
    &g_var_key_up_pressed,
    &g_var_keyValueSplit,
    &g_var_lastTime,
    &g_var_lastUsedGamepad,
    &g_var_lastX,
    &g_var_lastY,
    &g_var_length,
    &g_var_lives,
    &g_var_logoX,
    &g_var_logoY,
    &g_var_mode,
    &g_var_modeName,
    &g_var_newRecord,
    &g_var_numberOfBeats,
    &g_var_page,
    &g_var_pageSize,
    &g_var_penalty,
    &g_var_radius,
    &g_var_register,
    &g_var_releaseTrackId,
    &g_var_requestHandlers,
    &g_var_rumble,
    &g_var_Rumble,
    &g_var_scale,
    &g_var_score,
    &g_var_scores,
    &g_var_selected,
    &g_var_shake,
    &g_var_shoot,
    &g_var_shootPercent,
    &g_var_show,
    &g_var_song,
    &g_var_spd,
    &g_var_stars,
    &g_var_start,
    &g_var_startdir,
    &g_var_startScale,
    &g_var_startTime,
    &g_var_structToMap,
    &g_var_success,
    &g_var_time,
    &g_var_trackId,
    &g_var_unregister,
    &g_var_Wave,
    &g_var_waveX,
    &g_var_waveY,
    &g_var_id,
    &g_var_undefined,
    &g_var__keyValuePair,
    &g_var__names,
    &g_var_pointer_null,
    &g_var_current_time,
    &g_var_os_type,
    &g_var__default,
    &g_var_room_width,
    &g_var_room_height,
    &g_var_x,
    &g_var_y,
    &g_var_image_alpha,
    &g_var_application_surface,
    &g_var_object_index,
    &g_var_async_load,
    &g_var__asyncListener,
    &g_var_alarm,
    &g_var__mode,
    &g_var__onoff,
    &g_var__col,
    &g_var_event_data,
    &g_var_direction,
    &g_var_sprite_index,
    &g_var_image_index,
    &g_var_image_blend,
    &g_var__scores,
    &g_var_image_speed,
    &g_var_speed,
    &g_var_image_xscale,
    &g_var_image_yscale,
    &g_var_image_angle,
    nullptr,
};

// The same form as g_variables: addresses of the records in the order of their definitions, ended
// by a null. No count of functions goes into GameCodeInfo, which leaves the null as the only sign
// of the end. The g_script records aren't in this list; they are reached through the third member
// of their rows in g_scripts.
GameCodeNameRecord* g_functions[] = {
    &g_fn_instance_create_depth,
    &g_fn_string_pos,
    &g_fn___NewTSKArray__,
    &g_fn_string_copy,
    &g_fn_string_length,
    &g_fn_is_undefined,
    &g_fn___NewTSKObject__,
    &g_fn_parameter_count,
    &g_fn_parameter_string,
    &g_fn_keyValueSplit,
    &g_fn_variable_struct_get,
    &g_fn_is_method,
    &g_fn_tsk_Script___nimbo_callback_asyncListener,
    &g_fn_tsk_Script___nimbo_event_asyncListener,
    &g_fn_round,
    &g_fn_sha1_string_utf8,
    &g_fn_string,
    &g_fn_json_stringify,
    &g_fn_array_length,
    &g_fn_variable_struct_get_names,
    &g_fn_ds_map_create,
    &g_fn_ds_map_set,
    &g_fn_http_request,
    &g_fn_ds_map_destroy,
    &g_fn_ds_map_find_value,
    &g_fn_json_parse,
    &g_fn__callback,
    &g_fn_structToMap,
    &g_fn_median,
    &g_fn_angle_difference,
    &g_fn_sin,
    &g_fn_draw_circle,
    &g_fn_ini_close,
    &g_fn_keyboard_check_pressed,
    &g_fn_gamepad_get_device_count,
    &g_fn_gamepad_button_check_pressed,
    &g_fn_ds_map_find_first,
    &g_fn_ds_map_find_next,
    &g_fn_gamepad_set_vibration,
    &g_fn_surface_create,
    &g_fn_draw_clear,
    &g_fn_gpu_set_blendmode,
    &g_fn_surface_free,
    &g_fn_surface_exists,
    &g_fn_draw_surface_ext,
    &g_fn_point_in_circle,
    &g_fn_draw_text,
    &g_fn_floor,
    &g_fn_randomize,
    &g_fn_surface_resize,
    &g_fn_audio_master_gain,
    &g_fn_array_push,
    &g_fn_window_set_size,
    &g_fn_gamepad_set_axis_deadzone,
    &g_fn_gamepad_axis_value,
    &g_fn_ds_map_exists,
    &g_fn_SpeakStop,
    &g_fn_window_set_fullscreen,
    &g_fn_window_get_fullscreen,
    &g_fn_instance_find,
    &g_fn_variable_struct_exists,
    &g_fn__asyncListener,
    &g_fn_audio_play_sound,
    &g_fn_room_goto,
    &g_fn_audio_is_playing,
    &g_fn_audio_sound_get_track_position,
    &g_fn_audio_stop_sound,
    &g_fn_Speak,
    &g_fn_lerp,
    &g_fn_sprite_get_width,
    &g_fn_sprite_get_height,
    &g_fn_mouse_check_button_pressed,
    &g_fn_array_create,
    &g_fn_ds_list_create,
    &g_fn_ds_list_add,
    &g_fn_ds_list_destroy,
    &g_fn_audio_sound_length,
    &g_fn_ds_list_clear,
    &g_fn_ds_list_size,
    &g_fn_ds_list_shuffle,
    &g_fn_ds_list_find_value,
    &g_fn_instance_create_layer,
    &g_fn_layer_background_blend,
    &g_fn_layer_background_get_id,
    &g_fn_layer_get_id,
    &g_fn_gif_add_surface,
    &g_fn_screen_save,
    &g_fn_get_save_filename,
    &g_fn_gif_open,
    &g_fn_gif_save,
    &g_fn_array_delete,
    &g_fn_instance_position_list,
    &g_fn_point_distance,
    &g_fn_room_restart,
    &g_fn_is_struct,
    &g_fn_string_replace_all,
    &g_fn_string_format,
    &g_fn_draw_text_transformed,
    &g_fn_audio_sound_pitch,
    &g_fn_animcurve_get_channel,
    &g_fn_collision_line,
    &g_fn_layer_get_depth,
    &g_fn_animcurve_channel_evaluate,
    &g_fn_audio_sound_set_track_position,
    &g_fn_merge_color,
    nullptr,
};

// One row for each compiled script or event: its name, its address and, for the names that begin
// with "tsk_Script_", its record. Global scripts and object events have a null there. The position
// of a row is its code index, and game/data/code_table_main.cpp prints the names in this order for
// comparison with the "CODE" chunk, so a new row needs the same place in both. The cast to void*
// drops the function's signature, so whoever calls through the table must know it. The last row is
// all null and isn't a script.
GameCodeScriptEntry g_scripts[] = {
    {"tsk_GlobalScript_http_utils", reinterpret_cast<void*>(&tsk_GlobalScript_http_utils), nullptr},
    {"tsk_Script_http_utils", reinterpret_cast<void*>(&tsk_Script_http_utils),
     &g_script_tsk_Script_http_utils},
    {"tsk_Script_HttpManagerInstance", reinterpret_cast<void*>(&tsk_Script_HttpManagerInstance),
     &g_script_tsk_Script_HttpManagerInstance},
    {"tsk_GlobalScript_nimbo_api_config", reinterpret_cast<void*>(&tsk_GlobalScript_nimbo_api_config),
     nullptr},
    {"tsk_Script_nimbo_api_config", reinterpret_cast<void*>(&tsk_Script_nimbo_api_config),
     &g_script_tsk_Script_nimbo_api_config},
    {"tsk_GlobalScript_nimbo_api", reinterpret_cast<void*>(&tsk_GlobalScript_nimbo_api), nullptr},
    {"tsk_Script_nimbo_api", reinterpret_cast<void*>(&tsk_Script_nimbo_api), &g_script_tsk_Script_nimbo_api},
    {"tsk_Script_anon_nimbo_get_query_param_tsk_GlobalScript_nimbo_api_8940_nimbo_get_query_param_tsk_"
     "GlobalScript_nimbo_api",
     reinterpret_cast<void*>(
         &tsk_Script_anon_nimbo_get_query_param_tsk_GlobalScript_nimbo_api_8940_nimbo_get_query_param_tsk_GlobalScript_nimbo_api),
     &g_script_tsk_Script_anon_nimbo_get_query_param_tsk_GlobalScript_nimbo_api_8940_nimbo_get_query_param_tsk_GlobalScript_nimbo_api},
    {"tsk_Script____struct___0_nimbo_get_query_param_tsk_GlobalScript_nimbo_api",
     reinterpret_cast<void*>(&tsk_Script____struct___0_nimbo_get_query_param_tsk_GlobalScript_nimbo_api),
     &g_script_tsk_Script____struct___0_nimbo_get_query_param_tsk_GlobalScript_nimbo_api},
    {"tsk_Script_nimbo_get_query_param", reinterpret_cast<void*>(&tsk_Script_nimbo_get_query_param),
     &g_script_tsk_Script_nimbo_get_query_param},
    {"tsk_Script_nimbo_profile_get_info", reinterpret_cast<void*>(&tsk_Script_nimbo_profile_get_info),
     &g_script_tsk_Script_nimbo_profile_get_info},
    {"tsk_Script____struct___1_nimbo_challenge_get_challenges_tsk_GlobalScript_nimbo_api",
     reinterpret_cast<void*>(
         &tsk_Script____struct___1_nimbo_challenge_get_challenges_tsk_GlobalScript_nimbo_api),
     &g_script_tsk_Script____struct___1_nimbo_challenge_get_challenges_tsk_GlobalScript_nimbo_api},
    {"tsk_Script_nimbo_challenge_get_challenges",
     reinterpret_cast<void*>(&tsk_Script_nimbo_challenge_get_challenges),
     &g_script_tsk_Script_nimbo_challenge_get_challenges},
    {"tsk_Script____struct___2_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api",
     reinterpret_cast<void*>(
         &tsk_Script____struct___2_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api),
     &g_script_tsk_Script____struct___2_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api},
    {"tsk_Script____struct___3_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api",
     reinterpret_cast<void*>(
         &tsk_Script____struct___3_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api),
     &g_script_tsk_Script____struct___3_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api},
    {"tsk_Script_nimbo_challenge_submit_score",
     reinterpret_cast<void*>(&tsk_Script_nimbo_challenge_submit_score),
     &g_script_tsk_Script_nimbo_challenge_submit_score},
    {"tsk_Script____struct___4_nimbo_challenge_get_global_scores_tsk_GlobalScript_nimbo_api",
     reinterpret_cast<void*>(
         &tsk_Script____struct___4_nimbo_challenge_get_global_scores_tsk_GlobalScript_nimbo_api),
     &g_script_tsk_Script____struct___4_nimbo_challenge_get_global_scores_tsk_GlobalScript_nimbo_api},
    {"tsk_Script_nimbo_challenge_get_global_scores",
     reinterpret_cast<void*>(&tsk_Script_nimbo_challenge_get_global_scores),
     &g_script_tsk_Script_nimbo_challenge_get_global_scores},
    {"tsk_Script____struct___5_nimbo_challenge_get_user_scores_tsk_GlobalScript_nimbo_api",
     reinterpret_cast<void*>(
         &tsk_Script____struct___5_nimbo_challenge_get_user_scores_tsk_GlobalScript_nimbo_api),
     &g_script_tsk_Script____struct___5_nimbo_challenge_get_user_scores_tsk_GlobalScript_nimbo_api},
    {"tsk_Script_nimbo_challenge_get_user_scores",
     reinterpret_cast<void*>(&tsk_Script_nimbo_challenge_get_user_scores),
     &g_script_tsk_Script_nimbo_challenge_get_user_scores},
    {"tsk_Script_nimbo_get_profile", reinterpret_cast<void*>(&tsk_Script_nimbo_get_profile),
     &g_script_tsk_Script_nimbo_get_profile},
    {"tsk_Script_nimbo_submit_challenge_score",
     reinterpret_cast<void*>(&tsk_Script_nimbo_submit_challenge_score),
     &g_script_tsk_Script_nimbo_submit_challenge_score},
    {"tsk_Script___nimbo_struct_to_params", reinterpret_cast<void*>(&tsk_Script___nimbo_struct_to_params),
     &g_script_tsk_Script___nimbo_struct_to_params},
    {"tsk_Script____struct___6", reinterpret_cast<void*>(&tsk_Script____struct___6),
     &g_script_tsk_Script____struct___6},
    {"tsk_Script____struct___7___nimbo_struct_from_default_tsk_GlobalScript_nimbo_api",
     reinterpret_cast<void*>(
         &tsk_Script____struct___7___nimbo_struct_from_default_tsk_GlobalScript_nimbo_api),
     &g_script_tsk_Script____struct___7___nimbo_struct_from_default_tsk_GlobalScript_nimbo_api},
    {"tsk_Script___nimbo_struct_from_default",
     reinterpret_cast<void*>(&tsk_Script___nimbo_struct_from_default),
     &g_script_tsk_Script___nimbo_struct_from_default},
    {"tsk_Script___nimbo_http_request", reinterpret_cast<void*>(&tsk_Script___nimbo_http_request),
     &g_script_tsk_Script___nimbo_http_request},
    {"tsk_Script____struct___8___nimbo_callback_asyncListener_tsk_GlobalScript_nimbo_api",
     reinterpret_cast<void*>(
         &tsk_Script____struct___8___nimbo_callback_asyncListener_tsk_GlobalScript_nimbo_api),
     &g_script_tsk_Script____struct___8___nimbo_callback_asyncListener_tsk_GlobalScript_nimbo_api},
    {"tsk_Script___nimbo_callback_asyncListener",
     reinterpret_cast<void*>(&tsk_Script___nimbo_callback_asyncListener),
     &g_script_tsk_Script___nimbo_callback_asyncListener},
    {"tsk_Script_anon___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api_138051___nimbo_event_"
     "asyncListener_tsk_GlobalScript_nimbo_api",
     reinterpret_cast<void*>(
         &tsk_Script_anon___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api_138051___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api),
     &g_script_tsk_Script_anon___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api_138051___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api},
    {"tsk_Script___nimbo_event_asyncListener",
     reinterpret_cast<void*>(&tsk_Script___nimbo_event_asyncListener),
     &g_script_tsk_Script___nimbo_event_asyncListener},
    {"tsk_GlobalScript_Scripts", reinterpret_cast<void*>(&tsk_GlobalScript_Scripts), nullptr},
    {"tsk_Script_Approach", reinterpret_cast<void*>(&tsk_Script_Approach), &g_script_tsk_Script_Approach},
    {"tsk_Script_ApproachFade", reinterpret_cast<void*>(&tsk_Script_ApproachFade),
     &g_script_tsk_Script_ApproachFade},
    {"tsk_Script_ApproachCircleEase", reinterpret_cast<void*>(&tsk_Script_ApproachCircleEase),
     &g_script_tsk_Script_ApproachCircleEase},
    {"tsk_Script_Wave", reinterpret_cast<void*>(&tsk_Script_Wave), &g_script_tsk_Script_Wave},
    {"tsk_Script_drawCircle", reinterpret_cast<void*>(&tsk_Script_drawCircle),
     &g_script_tsk_Script_drawCircle},
    {"tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts",
     reinterpret_cast<void*>(&tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts),
     &g_script_tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts},
    {"tsk_Script_GetHighscore", reinterpret_cast<void*>(&tsk_Script_GetHighscore),
     &g_script_tsk_Script_GetHighscore},
    {"tsk_Script_Input", reinterpret_cast<void*>(&tsk_Script_Input), &g_script_tsk_Script_Input},
    {"tsk_Script_Rumble", reinterpret_cast<void*>(&tsk_Script_Rumble), &g_script_tsk_Script_Rumble},
    {"tsk_Object_oShadow_Create_0", reinterpret_cast<void*>(&tsk_Object_oShadow_Create_0), nullptr},
    {"tsk_Object_oShadow_Destroy_0", reinterpret_cast<void*>(&tsk_Object_oShadow_Destroy_0), nullptr},
    {"tsk_Object_oShadow_Draw_0", reinterpret_cast<void*>(&tsk_Object_oShadow_Draw_0), nullptr},
    {"tsk_Object_oShadow_PreCreate_0", reinterpret_cast<void*>(&tsk_Object_oShadow_PreCreate_0), nullptr},
    {"tsk_Object_oScore_Create_0", reinterpret_cast<void*>(&tsk_Object_oScore_Create_0), nullptr},
    {"tsk_Object_oScore_Step_0", reinterpret_cast<void*>(&tsk_Object_oScore_Step_0), nullptr},
    {"tsk_Object_oScore_Draw_0", reinterpret_cast<void*>(&tsk_Object_oScore_Draw_0), nullptr},
    {"tsk_Object_oScore_PreCreate_0", reinterpret_cast<void*>(&tsk_Object_oScore_PreCreate_0), nullptr},
    {"tsk_Object_oGlobalController_Create_0", reinterpret_cast<void*>(&tsk_Object_oGlobalController_Create_0),
     nullptr},
    {"tsk_Script____struct___10_tsk_Object_oGlobalController_Create_0",
     reinterpret_cast<void*>(&tsk_Script____struct___10_tsk_Object_oGlobalController_Create_0),
     &g_script_tsk_Script____struct___10_tsk_Object_oGlobalController_Create_0},
    {"tsk_Script____struct___11_tsk_Object_oGlobalController_Create_0",
     reinterpret_cast<void*>(&tsk_Script____struct___11_tsk_Object_oGlobalController_Create_0),
     &g_script_tsk_Script____struct___11_tsk_Object_oGlobalController_Create_0},
    {"tsk_Object_oGlobalController_Destroy_0",
     reinterpret_cast<void*>(&tsk_Object_oGlobalController_Destroy_0), nullptr},
    {"tsk_Object_oGlobalController_Step_0", reinterpret_cast<void*>(&tsk_Object_oGlobalController_Step_0),
     nullptr},
    {"tsk_Object_oGlobalController_Other_3", reinterpret_cast<void*>(&tsk_Object_oGlobalController_Other_3),
     nullptr},
    {"tsk_Object_oGlobalController_KeyPress_115",
     reinterpret_cast<void*>(&tsk_Object_oGlobalController_KeyPress_115), nullptr},
    {"tsk_Object_oGlobalController_KeyPress_27",
     reinterpret_cast<void*>(&tsk_Object_oGlobalController_KeyPress_27), nullptr},
    {"tsk_Object_oGlobalController_KeyPress_122",
     reinterpret_cast<void*>(&tsk_Object_oGlobalController_KeyPress_122), nullptr},
    {"tsk_Object_oGlobalController_PreCreate_0",
     reinterpret_cast<void*>(&tsk_Object_oGlobalController_PreCreate_0), nullptr},
    {"tsk_Object_objHttpManager_Create_0", reinterpret_cast<void*>(&tsk_Object_objHttpManager_Create_0),
     nullptr},
    {"tsk_Script____struct___12_tsk_Object_objHttpManager_Create_0",
     reinterpret_cast<void*>(&tsk_Script____struct___12_tsk_Object_objHttpManager_Create_0),
     &g_script_tsk_Script____struct___12_tsk_Object_objHttpManager_Create_0},
    {"tsk_Script____struct___13_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_"
     "Create_0",
     reinterpret_cast<void*>(
         &tsk_Script____struct___13_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0),
     &g_script_tsk_Script____struct___13_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0},
    {"tsk_Script_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0",
     reinterpret_cast<void*>(
         &tsk_Script_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0),
     &g_script_tsk_Script_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0},
    {"tsk_Script_anon_tsk_Object_objHttpManager_Create_0_7373_tsk_Object_objHttpManager_Create_0",
     reinterpret_cast<void*>(
         &tsk_Script_anon_tsk_Object_objHttpManager_Create_0_7373_tsk_Object_objHttpManager_Create_0),
     &g_script_tsk_Script_anon_tsk_Object_objHttpManager_Create_0_7373_tsk_Object_objHttpManager_Create_0},
    {"tsk_Object_objHttpManager_Other_62", reinterpret_cast<void*>(&tsk_Object_objHttpManager_Other_62),
     nullptr},
    {"tsk_Object_objHttpManager_PreCreate_0", reinterpret_cast<void*>(&tsk_Object_objHttpManager_PreCreate_0),
     nullptr},
    {"tsk_Object_oWarning_Step_0", reinterpret_cast<void*>(&tsk_Object_oWarning_Step_0), nullptr},
    {"tsk_Object_oWarning_PreCreate_0", reinterpret_cast<void*>(&tsk_Object_oWarning_PreCreate_0), nullptr},
    {"tsk_Object_oTitle_Create_0", reinterpret_cast<void*>(&tsk_Object_oTitle_Create_0), nullptr},
    {"tsk_Object_oTitle_Alarm_0", reinterpret_cast<void*>(&tsk_Object_oTitle_Alarm_0), nullptr},
    {"tsk_Object_oTitle_Step_0", reinterpret_cast<void*>(&tsk_Object_oTitle_Step_0), nullptr},
    {"tsk_Script____struct___14_tsk_Object_oTitle_Step_0",
     reinterpret_cast<void*>(&tsk_Script____struct___14_tsk_Object_oTitle_Step_0),
     &g_script_tsk_Script____struct___14_tsk_Object_oTitle_Step_0},
    {"tsk_Object_oTitle_Draw_0", reinterpret_cast<void*>(&tsk_Object_oTitle_Draw_0), nullptr},
    {"tsk_Object_oTitle_Gesture_64", reinterpret_cast<void*>(&tsk_Object_oTitle_Gesture_64), nullptr},
    {"tsk_Object_oTitle_PreCreate_0", reinterpret_cast<void*>(&tsk_Object_oTitle_PreCreate_0), nullptr},
    {"tsk_Object_oBeatController_Create_0", reinterpret_cast<void*>(&tsk_Object_oBeatController_Create_0),
     nullptr},
    {"tsk_Object_oBeatController_Destroy_0", reinterpret_cast<void*>(&tsk_Object_oBeatController_Destroy_0),
     nullptr},
    {"tsk_Object_oBeatController_Step_0", reinterpret_cast<void*>(&tsk_Object_oBeatController_Step_0),
     nullptr},
    {"tsk_Object_oBeatController_PreCreate_0",
     reinterpret_cast<void*>(&tsk_Object_oBeatController_PreCreate_0), nullptr},
    {"tsk_Object_oBackground_Create_0", reinterpret_cast<void*>(&tsk_Object_oBackground_Create_0), nullptr},
    {"tsk_Object_oBackground_Alarm_0", reinterpret_cast<void*>(&tsk_Object_oBackground_Alarm_0), nullptr},
    {"tsk_Object_oBackground_Alarm_1", reinterpret_cast<void*>(&tsk_Object_oBackground_Alarm_1), nullptr},
    {"tsk_Object_oBackground_Step_0", reinterpret_cast<void*>(&tsk_Object_oBackground_Step_0), nullptr},
    {"tsk_Object_oBackground_Draw_0", reinterpret_cast<void*>(&tsk_Object_oBackground_Draw_0), nullptr},
    {"tsk_Object_oBackground_PreCreate_0", reinterpret_cast<void*>(&tsk_Object_oBackground_PreCreate_0),
     nullptr},
    {"tsk_Object_oScreenshot_Create_0", reinterpret_cast<void*>(&tsk_Object_oScreenshot_Create_0), nullptr},
    {"tsk_Object_oScreenshot_Step_0", reinterpret_cast<void*>(&tsk_Object_oScreenshot_Step_0), nullptr},
    {"tsk_Object_oScreenshot_KeyPress_80", reinterpret_cast<void*>(&tsk_Object_oScreenshot_KeyPress_80),
     nullptr},
    {"tsk_Object_oScreenshot_KeyPress_71", reinterpret_cast<void*>(&tsk_Object_oScreenshot_KeyPress_71),
     nullptr},
    {"tsk_Object_oScreenshot_PreCreate_0", reinterpret_cast<void*>(&tsk_Object_oScreenshot_PreCreate_0),
     nullptr},
    {"tsk_Object_oPlayerExplode_Create_0", reinterpret_cast<void*>(&tsk_Object_oPlayerExplode_Create_0),
     nullptr},
    {"tsk_Object_oPlayerExplode_Draw_0", reinterpret_cast<void*>(&tsk_Object_oPlayerExplode_Draw_0), nullptr},
    {"tsk_Object_oPlayerExplode_PreCreate_0", reinterpret_cast<void*>(&tsk_Object_oPlayerExplode_PreCreate_0),
     nullptr},
    {"tsk_Object_oBullet_Create_0", reinterpret_cast<void*>(&tsk_Object_oBullet_Create_0), nullptr},
    {"tsk_Object_oBullet_Step_0", reinterpret_cast<void*>(&tsk_Object_oBullet_Step_0), nullptr},
    {"tsk_Script_HitEnemy_tsk_Object_oBullet_Step_0",
     reinterpret_cast<void*>(&tsk_Script_HitEnemy_tsk_Object_oBullet_Step_0),
     &g_script_tsk_Script_HitEnemy_tsk_Object_oBullet_Step_0},
    {"tsk_Object_oBullet_Other_0", reinterpret_cast<void*>(&tsk_Object_oBullet_Other_0), nullptr},
    {"tsk_Object_oBullet_Draw_0", reinterpret_cast<void*>(&tsk_Object_oBullet_Draw_0), nullptr},
    {"tsk_Object_oBullet_PreCreate_0", reinterpret_cast<void*>(&tsk_Object_oBullet_PreCreate_0), nullptr},
    {"tsk_Object_oGUI_Create_0", reinterpret_cast<void*>(&tsk_Object_oGUI_Create_0), nullptr},
    {"tsk_Object_oGUI_Alarm_0", reinterpret_cast<void*>(&tsk_Object_oGUI_Alarm_0), nullptr},
    {"tsk_Script____struct___15_tsk_Object_oGUI_Alarm_0",
     reinterpret_cast<void*>(&tsk_Script____struct___15_tsk_Object_oGUI_Alarm_0),
     &g_script_tsk_Script____struct___15_tsk_Object_oGUI_Alarm_0},
    {"tsk_Object_oGUI_Step_0", reinterpret_cast<void*>(&tsk_Object_oGUI_Step_0), nullptr},
    {"tsk_Object_oGUI_Other_70", reinterpret_cast<void*>(&tsk_Object_oGUI_Other_70), nullptr},
    {"tsk_Object_oGUI_Draw_64", reinterpret_cast<void*>(&tsk_Object_oGUI_Draw_64), nullptr},
    {"tsk_Object_oGUI_Gesture_64", reinterpret_cast<void*>(&tsk_Object_oGUI_Gesture_64), nullptr},
    {"tsk_Object_oGUI_PreCreate_0", reinterpret_cast<void*>(&tsk_Object_oGUI_PreCreate_0), nullptr},
    {"tsk_Object_oEnemy_Create_0", reinterpret_cast<void*>(&tsk_Object_oEnemy_Create_0), nullptr},
    {"tsk_Object_oEnemy_Step_0", reinterpret_cast<void*>(&tsk_Object_oEnemy_Step_0), nullptr},
    {"tsk_Object_oEnemy_Collision_oPlayer", reinterpret_cast<void*>(&tsk_Object_oEnemy_Collision_oPlayer),
     nullptr},
    {"tsk_Object_oEnemy_Draw_0", reinterpret_cast<void*>(&tsk_Object_oEnemy_Draw_0), nullptr},
    {"tsk_Object_oEnemy_PreCreate_0", reinterpret_cast<void*>(&tsk_Object_oEnemy_PreCreate_0), nullptr},
    {"tsk_Object_oPlayer_Create_0", reinterpret_cast<void*>(&tsk_Object_oPlayer_Create_0), nullptr},
    {"tsk_Object_oPlayer_Step_0", reinterpret_cast<void*>(&tsk_Object_oPlayer_Step_0), nullptr},
    {"tsk_Object_oPlayer_Draw_0", reinterpret_cast<void*>(&tsk_Object_oPlayer_Draw_0), nullptr},
    {"tsk_Object_oPlayer_Gesture_64", reinterpret_cast<void*>(&tsk_Object_oPlayer_Gesture_64), nullptr},
    {"tsk_Object_oPlayer_PreCreate_0", reinterpret_cast<void*>(&tsk_Object_oPlayer_PreCreate_0), nullptr},
    {nullptr, nullptr, nullptr},
};

}  // namespace
// Fills the caller's struct with pointers to the tables above. Nothing is allocated and nothing is
// copied but the pointers and counts, so the caller has nothing to free and repeated calls give
// the same pointers. It can be called directly, as the program that prints the code table does, or
// through the hook installed below.
void GameCode_FillInfo(GameCodeInfo* info) {
    // Set explicitly because the caller may pass a struct that was never initialized, as
    // game/data/code_table_main.cpp does.
    info->embeddedData = nullptr;
    // This count and the next are the same constant. Neither is measured from g_variables here, in
    // contrast to scriptCount, so a change to the list doesn't change them by itself.
    info->globalNameCount = kGameVariableNames;
    info->instanceSlotCount = kGameVariableNames;
    // Measured from the array, so it follows each added or removed row. The 1 taken off is the
    // null row at the end: 118 rows give 117 scripts, with code indexes 0 to 116. Without the
    // subtraction, a loop over scriptCount such as the one in the code table program would print a
    // null name.
    info->scriptCount = static_cast<int32_t>(sizeof g_scripts / sizeof g_scripts[0]) - 1;
    // The arrays have static storage, so these pointers stay valid until the program ends.
    info->variables = g_variables;
    info->functions = g_functions;
    info->scripts = g_scripts;
    // The address of the variable and not its present value, so that whoever holds the struct can
    // follow the chain as its top changes during later calls.
    info->frameChain = &g_GameCodeFrameTop;
}

namespace {

// The game announces its tables before the runner starts.
const bool g_installed = [] {
    // Runs while the program's static objects are initialized, which is how the tables are
    // announced without a call from main. Only the function is stored at this point;
    // GameCode_FillInfo runs later, when the hook is called. The lambda captures nothing, so it
    // depends on no object that could go out of scope.
    GameCode_GetInfo = [](GameCodeInfo* info) {
        GameCode_FillInfo(info);
        // Tells the caller that the struct has been filled; this hook has no path that reports
        // otherwise.
        return true;
    };
    // The value itself has no further use in this file. The outer lambda has to return something
    // so that it can be the initializer of g_installed, and that initializer is what makes the
    // assignment above run.
    return true;
}();

}  // namespace

}  // namespace game
