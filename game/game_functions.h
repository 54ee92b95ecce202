// The compiled game's name records and functions, by their table names. Records of variables are
// g_var_<name>, of callables g_fn_<name> (characters that are not letters or digits become "_"),
// the own records of scripts g_script_<table name>.
#pragma once

#include "core/code_object.h"
#include "core/object_base.h"

namespace game {

// Gives the compiled game one shared set of name records and function prototypes. The helpers of
// game_code.h take a record by reference and read its id at the moment of use: a variable record's
// id picks a property, a callable record's id goes to CallById, and a script's own record leads
// ScriptFrame to its static struct. No id may be used before the runner has written it. The three
// groups share one type, so the compiler accepts a variable record where a callable one is meant;
// the name prefix is what keeps them apart. Scripts and struct constructors share the
// result-and-arguments signature, while events take self and other alone.
extern GameCodeNameRecord g_var____struct___0;
// StructLiteral writes a fresh unbound method under such a record in the site's static struct
// before it builds the struct, so evaluating the same literal twice replaces the slot's method
// instead of adding a second one. With a null static struct the store is skipped and the method
// travels only as the first argument of the new-object call.
extern GameCodeNameRecord g_var____struct___1;
// These names stand in text order, so 10 to 15 come before 2. The number in the name ties a slot
// to its constructor, not its position in the list.
extern GameCodeNameRecord g_var____struct___10;
extern GameCodeNameRecord g_var____struct___11;
extern GameCodeNameRecord g_var____struct___12;
extern GameCodeNameRecord g_var____struct___13;
extern GameCodeNameRecord g_var____struct___14;
extern GameCodeNameRecord g_var____struct___15;
extern GameCodeNameRecord g_var____struct___2;
extern GameCodeNameRecord g_var____struct___3;
extern GameCodeNameRecord g_var____struct___4;
extern GameCodeNameRecord g_var____struct___5;
extern GameCodeNameRecord g_var____struct___6;
extern GameCodeNameRecord g_var____struct___7;
extern GameCodeNameRecord g_var____struct___8;
extern GameCodeNameRecord g_var____struct___9;
// Three records carry this script's name. This one is the global variable name that
// BindGlobalFunction takes, the g_fn_ one holds the id that Call dispatches on, and the g_script_
// one is handed to the script's own frame. They are not interchangeable, although each would
// compile in the others' place.
extern GameCodeNameRecord g_var___nimbo_callback_asyncListener;
extern GameCodeNameRecord g_var___nimbo_event_asyncListener;
extern GameCodeNameRecord g_var___nimbo_http_request;
extern GameCodeNameRecord g_var___nimbo_struct_from_default;
extern GameCodeNameRecord g_var___nimbo_struct_to_params;
extern GameCodeNameRecord g_var__cachedParams;
extern GameCodeNameRecord g_var__defaultOptions;
extern GameCodeNameRecord g_var_aheadLastTime;
extern GameCodeNameRecord g_var_alpha;
extern GameCodeNameRecord g_var_alpha1;
extern GameCodeNameRecord g_var_alpha2;
extern GameCodeNameRecord g_var_alphaOffset;
extern GameCodeNameRecord g_var_alphaSpeed;
extern GameCodeNameRecord g_var_amount;
extern GameCodeNameRecord g_var_amountOfPoints;
extern GameCodeNameRecord g_var_Approach;
extern GameCodeNameRecord g_var_ApproachCircleEase;
extern GameCodeNameRecord g_var_ApproachFade;
extern GameCodeNameRecord g_var_asyncCallback;
extern GameCodeNameRecord g_var_asyncListener;
extern GameCodeNameRecord g_var_backgroundColors;
extern GameCodeNameRecord g_var_barNumber;
extern GameCodeNameRecord g_var_beats;
extern GameCodeNameRecord g_var_bounce;
extern GameCodeNameRecord g_var_bpm;
extern GameCodeNameRecord g_var_bulletLength;
extern GameCodeNameRecord g_var_cannonLength;
extern GameCodeNameRecord g_var_cannonMove;
extern GameCodeNameRecord g_var_challenge;
extern GameCodeNameRecord g_var_challengeId;
// Names are case-sensitive: this record and g_var_challengeId are two variables with separate ids,
// and a value written through one is not seen through the other.
extern GameCodeNameRecord g_var_challengeID;
extern GameCodeNameRecord g_var_choice;
extern GameCodeNameRecord g_var_circlePercent;
extern GameCodeNameRecord g_var_cloudColors;
extern GameCodeNameRecord g_var_col;
extern GameCodeNameRecord g_var_curve;
extern GameCodeNameRecord g_var_darkness;
extern GameCodeNameRecord g_var_darkSurface;
extern GameCodeNameRecord g_var_dead;
extern GameCodeNameRecord g_var_deadPercent;
extern GameCodeNameRecord g_var_deathSpd;
extern GameCodeNameRecord g_var_dir;
extern GameCodeNameRecord g_var_dirSounds;
extern GameCodeNameRecord g_var_drawCircle;
extern GameCodeNameRecord g_var_drawDir;
extern GameCodeNameRecord g_var_explodeArray;
extern GameCodeNameRecord g_var_extraBeat;
extern GameCodeNameRecord g_var_far;
extern GameCodeNameRecord g_var_frontStars;
extern GameCodeNameRecord g_var_gameoverChoice;
extern GameCodeNameRecord g_var_gameoverNum;
extern GameCodeNameRecord g_var_generalShake;
extern GameCodeNameRecord g_var_GetHighscore;
extern GameCodeNameRecord g_var_gif;
extern GameCodeNameRecord g_var_nimbo_api;
extern GameCodeNameRecord g_var_nimbo_api_config;
extern GameCodeNameRecord g_var_nimbo_challenge_get_challenges;
extern GameCodeNameRecord g_var_nimbo_challenge_get_global_scores;
extern GameCodeNameRecord g_var_nimbo_challenge_get_user_scores;
extern GameCodeNameRecord g_var_nimbo_challenge_submit_score;
extern GameCodeNameRecord g_var_nimbo_get_profile;
extern GameCodeNameRecord g_var_nimbo_get_query_param;
extern GameCodeNameRecord g_var_nimbo_profile_get_info;
extern GameCodeNameRecord g_var_nimbo_submit_challenge_score;
extern GameCodeNameRecord g_var_hardMode;
extern GameCodeNameRecord g_var_hash;
extern GameCodeNameRecord g_var_heartAmount;
extern GameCodeNameRecord g_var_heartAppear;
extern GameCodeNameRecord g_var_hintMode;
extern GameCodeNameRecord g_var_hiScore;
extern GameCodeNameRecord g_var_hit;
extern GameCodeNameRecord g_var_HitEnemy;
extern GameCodeNameRecord g_var_http_utils;
extern GameCodeNameRecord g_var_HttpManagerInstance;
extern GameCodeNameRecord g_var_image;
extern GameCodeNameRecord g_var_index;
extern GameCodeNameRecord g_var_Input;
extern GameCodeNameRecord g_var_joystickPressedH;
extern GameCodeNameRecord g_var_joystickPressedV;
extern GameCodeNameRecord g_var_key_down_pressed;
extern GameCodeNameRecord g_var_key_left_pressed;
extern GameCodeNameRecord g_var_key_right_pressed;
extern GameCodeNameRecord g_var_key_select;
extern GameCodeNameRecord g_var_key_up_pressed;
// Shares its name with g_fn_keyValueSplit but is the variable side of it. To call a method value
// held in a variable, read the variable first and hand the resulting value to CallMethod; Call
// would treat this record's id as a callable id.
extern GameCodeNameRecord g_var_keyValueSplit;
extern GameCodeNameRecord g_var_lastTime;
extern GameCodeNameRecord g_var_lastUsedGamepad;
extern GameCodeNameRecord g_var_lastX;
extern GameCodeNameRecord g_var_lastY;
extern GameCodeNameRecord g_var_length;
extern GameCodeNameRecord g_var_lives;
extern GameCodeNameRecord g_var_logoX;
extern GameCodeNameRecord g_var_logoY;
extern GameCodeNameRecord g_var_mode;
extern GameCodeNameRecord g_var_modeName;
extern GameCodeNameRecord g_var_newRecord;
extern GameCodeNameRecord g_var_numberOfBeats;
extern GameCodeNameRecord g_var_page;
extern GameCodeNameRecord g_var_pageSize;
extern GameCodeNameRecord g_var_penalty;
extern GameCodeNameRecord g_var_radius;
extern GameCodeNameRecord g_var_register;
extern GameCodeNameRecord g_var_releaseTrackId;
extern GameCodeNameRecord g_var_requestHandlers;
extern GameCodeNameRecord g_var_rumble;
// Differs from g_var_rumble in the first letter only, and they are separate variables. The
// capitalised name is also that of the script tsk_Script_Rumble.
extern GameCodeNameRecord g_var_Rumble;
extern GameCodeNameRecord g_var_scale;
// A record holds a name's id and no scope; the helper chooses the container.
// WriteGlobal(g_var_score, v) stores into the global object, while Write(self, g_var_score, v)
// stores into that instance, so mixing the two leaves two unrelated values under one name.
extern GameCodeNameRecord g_var_score;
extern GameCodeNameRecord g_var_scores;
extern GameCodeNameRecord g_var_selected;
extern GameCodeNameRecord g_var_shake;
extern GameCodeNameRecord g_var_shoot;
extern GameCodeNameRecord g_var_shootPercent;
// WriteReal and WriteGlobalReal store the number kind. To keep a value a boolean, pass
// Boolean(true) to Write or WriteGlobal instead. A test through Truthy treats both alike, since it
// asks whether the number is above 0.5: 1 and true pass, 0.5 and 0 do not.
extern GameCodeNameRecord g_var_show;
extern GameCodeNameRecord g_var_song;
extern GameCodeNameRecord g_var_spd;
extern GameCodeNameRecord g_var_stars;
extern GameCodeNameRecord g_var_start;
extern GameCodeNameRecord g_var_startdir;
extern GameCodeNameRecord g_var_startScale;
extern GameCodeNameRecord g_var_startTime;
extern GameCodeNameRecord g_var_structToMap;
extern GameCodeNameRecord g_var_success;
// Comparing a read value with Compare or AtMost allows for the epsilon, unlike a plain C++
// comparison of the doubles. A value a hair above 2 therefore still satisfies AtMost(value, 2),
// because Compare gives 0, while a pair that cannot be ordered gives -2 and counts as false.
extern GameCodeNameRecord g_var_time;
extern GameCodeNameRecord g_var_trackId;
extern GameCodeNameRecord g_var_unregister;
extern GameCodeNameRecord g_var_Wave;
extern GameCodeNameRecord g_var_waveX;
extern GameCodeNameRecord g_var_waveY;
// From here to g_var_image_angle stand 32 records beyond the 145 that kGameVariableNames counts,
// which end at g_var_waveY. Their ids are resolved only once the game data is read, so code that
// runs earlier must not use them. A name added to the head of the variable table needs the
// constant raised with it, from 145 to 146 for one name.
extern GameCodeNameRecord g_var_id;
// A variable record like its neighbours, not the undefined value itself. C++ code gets that value
// from RValue_Undefined(), which is also what a default-constructed Value holds.
extern GameCodeNameRecord g_var_undefined;
extern GameCodeNameRecord g_var__keyValuePair;
extern GameCodeNameRecord g_var__names;
extern GameCodeNameRecord g_var_pointer_null;
extern GameCodeNameRecord g_var_current_time;
extern GameCodeNameRecord g_var_os_type;
extern GameCodeNameRecord g_var__default;
// Suits ReadBuiltin, which passes the id straight to the built-in getter. Read also accepts
// built-in names, but the reverse does not hold: ReadBuiltin is meant for ids of built-in
// variables, not for names the game made up.
extern GameCodeNameRecord g_var_room_width;
extern GameCodeNameRecord g_var_room_height;
extern GameCodeNameRecord g_var_x;
extern GameCodeNameRecord g_var_y;
extern GameCodeNameRecord g_var_image_alpha;
extern GameCodeNameRecord g_var_application_surface;
extern GameCodeNameRecord g_var_object_index;
// The map behind this variable belongs to the asynchronous event being handled. Copy out what is
// needed while that event runs, because a copy of the variable keeps just the map's handle and not
// its contents.
extern GameCodeNameRecord g_var_async_load;
extern GameCodeNameRecord g_var__asyncListener;
// Read and Write pass kNoIndex, so they cannot pick one alarm. Use Alarm(self, i) and
// SetAlarm(self, i, steps), which take the element's index.
extern GameCodeNameRecord g_var_alarm;
extern GameCodeNameRecord g_var__mode;
extern GameCodeNameRecord g_var__onoff;
extern GameCodeNameRecord g_var__col;
extern GameCodeNameRecord g_var_event_data;
// When an angle is wrapped with Mod, the result keeps the sign of the first operand, as std::fmod
// does: Mod(370, 360) is 10, but Mod(-30, 360) is -30 and not 330. Add a full turn first where a
// non-negative angle is required.
extern GameCodeNameRecord g_var_direction;
extern GameCodeNameRecord g_var_sprite_index;
extern GameCodeNameRecord g_var_image_index;
extern GameCodeNameRecord g_var_image_blend;
extern GameCodeNameRecord g_var__scores;
extern GameCodeNameRecord g_var_image_speed;
extern GameCodeNameRecord g_var_speed;
extern GameCodeNameRecord g_var_image_xscale;
extern GameCodeNameRecord g_var_image_yscale;
extern GameCodeNameRecord g_var_image_angle;

// Callable records start here. Call hands the id to CallById, which tells built-ins, extension
// functions and scripts apart, so the call site looks the same for all three. A name that nothing
// defines has id -1 and ends in the dispatch's error when called, not when the record is filled.
extern GameCodeNameRecord g_fn_instance_create_depth;
extern GameCodeNameRecord g_fn_string_pos;
// Each character of a table name that is not a letter or digit becomes an underscore, so
// "@@NewTSKArray@@" gives __NewTSKArray__ after the g_fn_ prefix. That makes three underscores in
// a row after "fn".
extern GameCodeNameRecord g_fn___NewTSKArray__;
extern GameCodeNameRecord g_fn_string_copy;
extern GameCodeNameRecord g_fn_string_length;
// The answer comes back as a Value, so test it with Bool(), which accepts a number or a boolean
// result alike.
extern GameCodeNameRecord g_fn_is_undefined;
// Pass this record as the new_object argument of StructLiteral. The call's first argument is the
// constructor's method and the member values follow, so a literal with two members makes a call
// with argc 3.
extern GameCodeNameRecord g_fn___NewTSKObject__;
extern GameCodeNameRecord g_fn_parameter_count;
extern GameCodeNameRecord g_fn_parameter_string;
extern GameCodeNameRecord g_fn_keyValueSplit;
extern GameCodeNameRecord g_fn_variable_struct_get;
extern GameCodeNameRecord g_fn_is_method;
// Named after the script's full table name, unlike g_fn_keyValueSplit or g_fn_structToMap, whose
// names have no tsk_Script_ part. Use this record to go through the dispatch; a direct call takes
// the function tsk_Script___nimbo_callback_asyncListener through CallScript instead.
extern GameCodeNameRecord g_fn_tsk_Script___nimbo_callback_asyncListener;
extern GameCodeNameRecord g_fn_tsk_Script___nimbo_event_asyncListener;
// Arguments must be RValues, so a bare double fails the static_assert and has to be wrapped:
// Call(self, other, g_fn_round, Num(2.2)). Call passes pointers to the caller's own RValues, not
// copies, and a temporary from Num lives until the full expression ends, which covers the call.
extern GameCodeNameRecord g_fn_round;
extern GameCodeNameRecord g_fn_sha1_string_utf8;
// The returned Value owns its string and releases it at the end of its scope. To pass it on, give
// its v member to the next call while the Value is still alive; a copy of v taken as a plain
// RValue must not outlive it.
extern GameCodeNameRecord g_fn_string;
extern GameCodeNameRecord g_fn_json_stringify;
extern GameCodeNameRecord g_fn_array_length;
extern GameCodeNameRecord g_fn_variable_struct_get_names;
// The result is a numeric handle. Destroying the Value that holds it does not free the map, so
// each path that finishes with the map must call ds_map_destroy, including early returns.
extern GameCodeNameRecord g_fn_ds_map_create;
extern GameCodeNameRecord g_fn_ds_map_set;
// Returns before the response arrives, with an id for the request. The outcome is delivered later
// in an asynchronous event, so whatever the handler will need must be stored under that id and not
// kept in locals.
extern GameCodeNameRecord g_fn_http_request;
extern GameCodeNameRecord g_fn_ds_map_destroy;
// A missing key gives undefined rather than an error, so check the result before converting it to
// a number or text. Where undefined may itself be a stored value, ds_map_exists tells the two
// cases apart.
extern GameCodeNameRecord g_fn_ds_map_find_value;
extern GameCodeNameRecord g_fn_json_parse;
extern GameCodeNameRecord g_fn__callback;
extern GameCodeNameRecord g_fn_structToMap;
// Takes a varying number of values. Call derives argc from the argument pack, so three RValues
// give argc 3 and no count is passed by hand.
extern GameCodeNameRecord g_fn_median;
extern GameCodeNameRecord g_fn_angle_difference;
extern GameCodeNameRecord g_fn_sin;
extern GameCodeNameRecord g_fn_draw_circle;
// A built-in without a record in this group can still be called: CallBuiltin looks it up by name
// at each call. The absence of a g_fn_ record therefore does not show that the game never uses
// that function.
extern GameCodeNameRecord g_fn_ini_close;
extern GameCodeNameRecord g_fn_keyboard_check_pressed;
extern GameCodeNameRecord g_fn_gamepad_get_device_count;
extern GameCodeNameRecord g_fn_gamepad_button_check_pressed;
extern GameCodeNameRecord g_fn_ds_map_find_first;
// Takes the map and the current key, so removing that key inside the loop breaks the walk. The
// walk is over when the result is undefined.
extern GameCodeNameRecord g_fn_ds_map_find_next;
extern GameCodeNameRecord g_fn_gamepad_set_vibration;
// A surface lives in video memory and can vanish between frames, for example when the window
// changes. Check surface_exists before each use and be ready to create and redraw it; surface_free
// is what releases it, not the Value holding its handle.
extern GameCodeNameRecord g_fn_surface_create;
extern GameCodeNameRecord g_fn_draw_clear;
// The blend mode stays set after the event that changed it, so restore the normal mode before
// leaving, or later drawing by other instances is blended the same way.
extern GameCodeNameRecord g_fn_gpu_set_blendmode;
extern GameCodeNameRecord g_fn_surface_free;
extern GameCodeNameRecord g_fn_surface_exists;
extern GameCodeNameRecord g_fn_draw_surface_ext;
extern GameCodeNameRecord g_fn_point_in_circle;
extern GameCodeNameRecord g_fn_draw_text;
extern GameCodeNameRecord g_fn_floor;
extern GameCodeNameRecord g_fn_randomize;
extern GameCodeNameRecord g_fn_surface_resize;
extern GameCodeNameRecord g_fn_audio_master_gain;
extern GameCodeNameRecord g_fn_array_push;
extern GameCodeNameRecord g_fn_window_set_size;
extern GameCodeNameRecord g_fn_gamepad_set_axis_deadzone;
extern GameCodeNameRecord g_fn_gamepad_axis_value;
extern GameCodeNameRecord g_fn_ds_map_exists;
extern GameCodeNameRecord g_fn_SpeakStop;
extern GameCodeNameRecord g_fn_window_set_fullscreen;
extern GameCodeNameRecord g_fn_window_get_fullscreen;
extern GameCodeNameRecord g_fn_instance_find;
extern GameCodeNameRecord g_fn_variable_struct_exists;
extern GameCodeNameRecord g_fn__asyncListener;
extern GameCodeNameRecord g_fn_audio_play_sound;
// The room changes after the running event has finished, not inside the call. Statements after it
// still run against the current room, so return explicitly where they must not.
extern GameCodeNameRecord g_fn_room_goto;
extern GameCodeNameRecord g_fn_audio_is_playing;
extern GameCodeNameRecord g_fn_audio_sound_get_track_position;
extern GameCodeNameRecord g_fn_audio_stop_sound;
extern GameCodeNameRecord g_fn_Speak;
extern GameCodeNameRecord g_fn_lerp;
extern GameCodeNameRecord g_fn_sprite_get_width;
extern GameCodeNameRecord g_fn_sprite_get_height;
extern GameCodeNameRecord g_fn_mouse_check_button_pressed;
extern GameCodeNameRecord g_fn_array_create;
// Like a map, a list is held by a numeric handle: ds_list_clear empties it and keeps the handle
// usable, while ds_list_destroy ends the handle.
extern GameCodeNameRecord g_fn_ds_list_create;
extern GameCodeNameRecord g_fn_ds_list_add;
extern GameCodeNameRecord g_fn_ds_list_destroy;
extern GameCodeNameRecord g_fn_audio_sound_length;
extern GameCodeNameRecord g_fn_ds_list_clear;
extern GameCodeNameRecord g_fn_ds_list_size;
extern GameCodeNameRecord g_fn_ds_list_shuffle;
extern GameCodeNameRecord g_fn_ds_list_find_value;
extern GameCodeNameRecord g_fn_instance_create_layer;
extern GameCodeNameRecord g_fn_layer_background_blend;
extern GameCodeNameRecord g_fn_layer_background_get_id;
extern GameCodeNameRecord g_fn_layer_get_id;
extern GameCodeNameRecord g_fn_gif_add_surface;
extern GameCodeNameRecord g_fn_screen_save;
extern GameCodeNameRecord g_fn_get_save_filename;
extern GameCodeNameRecord g_fn_gif_open;
extern GameCodeNameRecord g_fn_gif_save;
extern GameCodeNameRecord g_fn_array_delete;
extern GameCodeNameRecord g_fn_instance_position_list;
extern GameCodeNameRecord g_fn_point_distance;
extern GameCodeNameRecord g_fn_room_restart;
extern GameCodeNameRecord g_fn_is_struct;
extern GameCodeNameRecord g_fn_string_replace_all;
extern GameCodeNameRecord g_fn_string_format;
extern GameCodeNameRecord g_fn_draw_text_transformed;
extern GameCodeNameRecord g_fn_audio_sound_pitch;
extern GameCodeNameRecord g_fn_animcurve_get_channel;
extern GameCodeNameRecord g_fn_collision_line;
extern GameCodeNameRecord g_fn_layer_get_depth;
extern GameCodeNameRecord g_fn_animcurve_channel_evaluate;
extern GameCodeNameRecord g_fn_audio_sound_set_track_position;
extern GameCodeNameRecord g_fn_merge_color;

// Own records start here. A script passes its record to ScriptFrame, which fetches the static
// struct from the id; passing another script's record would make the two share statics. A script
// without a record passes null and Static() returns null.
extern GameCodeNameRecord g_script_tsk_Script_http_utils;
extern GameCodeNameRecord g_script_tsk_Script_HttpManagerInstance;
extern GameCodeNameRecord g_script_tsk_Script_nimbo_api_config;
extern GameCodeNameRecord g_script_tsk_Script_nimbo_api;
// The record of a function written inside another script. It has an id and a static struct of its
// own, separate from those of the script that encloses it.
extern GameCodeNameRecord
    g_script_tsk_Script_anon_nimbo_get_query_param_tsk_GlobalScript_nimbo_api_8940_nimbo_get_query_param_tsk_GlobalScript_nimbo_api;
// For a struct constructor the own record also decides the prototype: ConstructorFrame sets the
// new struct's prototype to the static struct found through this id, and its class name from the
// frame's name. Record and name must therefore belong to the same constructor.
extern GameCodeNameRecord g_script_tsk_Script____struct___0_nimbo_get_query_param_tsk_GlobalScript_nimbo_api;
extern GameCodeNameRecord g_script_tsk_Script_nimbo_get_query_param;
extern GameCodeNameRecord g_script_tsk_Script_nimbo_profile_get_info;
extern GameCodeNameRecord
    g_script_tsk_Script____struct___1_nimbo_challenge_get_challenges_tsk_GlobalScript_nimbo_api;
extern GameCodeNameRecord g_script_tsk_Script_nimbo_challenge_get_challenges;
extern GameCodeNameRecord
    g_script_tsk_Script____struct___2_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api;
extern GameCodeNameRecord
    g_script_tsk_Script____struct___3_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api;
extern GameCodeNameRecord g_script_tsk_Script_nimbo_challenge_submit_score;
extern GameCodeNameRecord
    g_script_tsk_Script____struct___4_nimbo_challenge_get_global_scores_tsk_GlobalScript_nimbo_api;
extern GameCodeNameRecord g_script_tsk_Script_nimbo_challenge_get_global_scores;
extern GameCodeNameRecord
    g_script_tsk_Script____struct___5_nimbo_challenge_get_user_scores_tsk_GlobalScript_nimbo_api;
extern GameCodeNameRecord g_script_tsk_Script_nimbo_challenge_get_user_scores;
extern GameCodeNameRecord g_script_tsk_Script_nimbo_get_profile;
extern GameCodeNameRecord g_script_tsk_Script_nimbo_submit_challenge_score;
extern GameCodeNameRecord g_script_tsk_Script___nimbo_struct_to_params;
// The one constructor record here whose table name ends at the number, with no enclosing script or
// event appended. Its slot is g_var____struct___6, matched by number as for the others.
extern GameCodeNameRecord g_script_tsk_Script____struct___6;
extern GameCodeNameRecord
    g_script_tsk_Script____struct___7___nimbo_struct_from_default_tsk_GlobalScript_nimbo_api;
extern GameCodeNameRecord g_script_tsk_Script___nimbo_struct_from_default;
extern GameCodeNameRecord g_script_tsk_Script___nimbo_http_request;
extern GameCodeNameRecord
    g_script_tsk_Script____struct___8___nimbo_callback_asyncListener_tsk_GlobalScript_nimbo_api;
extern GameCodeNameRecord g_script_tsk_Script___nimbo_callback_asyncListener;
extern GameCodeNameRecord
    g_script_tsk_Script_anon___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api_138051___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api;
extern GameCodeNameRecord g_script_tsk_Script___nimbo_event_asyncListener;
extern GameCodeNameRecord g_script_tsk_Script_Approach;
extern GameCodeNameRecord g_script_tsk_Script_ApproachFade;
extern GameCodeNameRecord g_script_tsk_Script_ApproachCircleEase;
extern GameCodeNameRecord g_script_tsk_Script_Wave;
extern GameCodeNameRecord g_script_tsk_Script_drawCircle;
extern GameCodeNameRecord g_script_tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts;
extern GameCodeNameRecord g_script_tsk_Script_GetHighscore;
extern GameCodeNameRecord g_script_tsk_Script_Input;
extern GameCodeNameRecord g_script_tsk_Script_Rumble;
extern GameCodeNameRecord g_script_tsk_Script____struct___10_tsk_Object_oGlobalController_Create_0;
extern GameCodeNameRecord g_script_tsk_Script____struct___11_tsk_Object_oGlobalController_Create_0;
extern GameCodeNameRecord g_script_tsk_Script____struct___12_tsk_Object_objHttpManager_Create_0;
extern GameCodeNameRecord
    g_script_tsk_Script____struct___13_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0;
extern GameCodeNameRecord
    g_script_tsk_Script_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0;
extern GameCodeNameRecord
    g_script_tsk_Script_anon_tsk_Object_objHttpManager_Create_0_7373_tsk_Object_objHttpManager_Create_0;
extern GameCodeNameRecord g_script_tsk_Script____struct___14_tsk_Object_oTitle_Step_0;
// The record of a named function defined inside an event. It is a script for the frame's purposes,
// although the event around it has no own record in this group and finds its static struct by name
// through EventStatic.
extern GameCodeNameRecord g_script_tsk_Script_HitEnemy_tsk_Object_oBullet_Step_0;
extern GameCodeNameRecord g_script_tsk_Script____struct___15_tsk_Object_oGUI_Alarm_0;

// http_utils.cpp
RValue& tsk_GlobalScript_http_utils(CInstance* self, CInstance* other, RValue& result, int argc,
                                    RValue** args);
// The answer must be left in result, since CallScript ignores the returned reference and hands
// back the Value it passed in. ScriptFrame frees result on entry and makes it undefined, so a
// script that assigns nothing returns undefined, and result must not be the same RValue as one of
// the arguments.
RValue& tsk_Script_http_utils(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& tsk_Script_HttpManagerInstance(CInstance* self, CInstance* other, RValue& result, int argc,
                                       RValue** args);
// nimbo_api_config.cpp
RValue& tsk_GlobalScript_nimbo_api_config(CInstance* self, CInstance* other, RValue& result, int argc,
                                          RValue** args);
// Run by a call, unlike the global script declared before it, which has no own record and so
// starts its ScriptFrame with null. A struct literal directly in a global script therefore has no
// static struct of its own script to use as its site.
RValue& tsk_Script_nimbo_api_config(CInstance* self, CInstance* other, RValue& result, int argc,
                                    RValue** args);
// nimbo_api.cpp
RValue& tsk_GlobalScript_nimbo_api(CInstance* self, CInstance* other, RValue& result, int argc,
                                   RValue** args);
RValue& tsk_Script_nimbo_api(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
// Reached through a method value, not a global name. CallMethod passes the caller's self and other
// along with the method, and a self bound to the method takes part in the call, so do not assume
// that self here is the enclosing script's.
RValue&
tsk_Script_anon_nimbo_get_query_param_tsk_GlobalScript_nimbo_api_8940_nimbo_get_query_param_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
// A constructor runs with self as the new struct, not the instance that evaluated the literal.
// Anything the literal takes from that instance has to arrive as a member value, and those are
// matched by position alone: reorder them at the StructLiteral site and in the constructor
// together.
RValue& tsk_Script____struct___0_nimbo_get_query_param_tsk_GlobalScript_nimbo_api(CInstance* self,
                                                                                  CInstance* other,
                                                                                  RValue& result, int argc,
                                                                                  RValue** args);
// Arguments past argc must not be read from args directly, since the array ends there.
// Argument(argc, args, i) covers this: with argc 1, index 0 is the caller's value and index 1 is
// undefined.
RValue& tsk_Script_nimbo_get_query_param(CInstance* self, CInstance* other, RValue& result, int argc,
                                         RValue** args);
RValue& tsk_Script_nimbo_profile_get_info(CInstance* self, CInstance* other, RValue& result, int argc,
                                          RValue** args);
RValue& tsk_Script____struct___1_nimbo_challenge_get_challenges_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& tsk_Script_nimbo_challenge_get_challenges(CInstance* self, CInstance* other, RValue& result, int argc,
                                                  RValue** args);
RValue& tsk_Script____struct___2_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& tsk_Script____struct___3_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& tsk_Script_nimbo_challenge_submit_score(CInstance* self, CInstance* other, RValue& result, int argc,
                                                RValue** args);
RValue& tsk_Script____struct___4_nimbo_challenge_get_global_scores_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& tsk_Script_nimbo_challenge_get_global_scores(CInstance* self, CInstance* other, RValue& result,
                                                     int argc, RValue** args);
RValue& tsk_Script____struct___5_nimbo_challenge_get_user_scores_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& tsk_Script_nimbo_challenge_get_user_scores(CInstance* self, CInstance* other, RValue& result,
                                                   int argc, RValue** args);
RValue& tsk_Script_nimbo_get_profile(CInstance* self, CInstance* other, RValue& result, int argc,
                                     RValue** args);
RValue& tsk_Script_nimbo_submit_challenge_score(CInstance* self, CInstance* other, RValue& result, int argc,
                                                RValue** args);
RValue& tsk_Script___nimbo_struct_to_params(CInstance* self, CInstance* other, RValue& result, int argc,
                                            RValue** args);
// Has the same shape as an ordinary script, so the compiler would let CallScript run it directly.
// That would put the class name and prototype on the caller's self, because ConstructorFrame
// changes whatever self it is given; build such structs through StructLiteral.
RValue& tsk_Script____struct___6(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& tsk_Script____struct___7___nimbo_struct_from_default_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& tsk_Script___nimbo_struct_from_default(CInstance* self, CInstance* other, RValue& result, int argc,
                                               RValue** args);
RValue& tsk_Script___nimbo_http_request(CInstance* self, CInstance* other, RValue& result, int argc,
                                        RValue** args);
RValue& tsk_Script____struct___8___nimbo_callback_asyncListener_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& tsk_Script___nimbo_callback_asyncListener(CInstance* self, CInstance* other, RValue& result, int argc,
                                                  RValue** args);
// Needs its matching g_script_ record in its frame, like any script here. The long name is part of
// that pairing: function, record and frame name must all come from the same table name.
RValue&
tsk_Script_anon___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api_138051___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& tsk_Script___nimbo_event_asyncListener(CInstance* self, CInstance* other, RValue& result, int argc,
                                               RValue** args);
// scripts.cpp
RValue& tsk_GlobalScript_Scripts(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
// CallScript takes this function pointer directly, which skips the id lookup and the dispatch's
// error for unknown names. The arguments still arrive as pointers to the caller's RValues.
RValue& tsk_Script_Approach(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& tsk_Script_ApproachFade(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& tsk_Script_ApproachCircleEase(CInstance* self, CInstance* other, RValue& result, int argc,
                                      RValue** args);
RValue& tsk_Script_Wave(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
// A script that assigns to its arguments must work on ArgumentCopies, because writing through args
// would change the caller's values. With argc 2 and three declared there are three copies, the
// last undefined; with argc 5 there are five. Up to eight stay on the stack, and more go to the
// heap.
RValue& tsk_Script_drawCircle(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& tsk_Script____struct___9_GetHighscore_tsk_GlobalScript_Scripts(CInstance* self, CInstance* other,
                                                                       RValue& result, int argc,
                                                                       RValue** args);
RValue& tsk_Script_GetHighscore(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& tsk_Script_Input(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& tsk_Script_Rumble(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
// o_shadow.cpp
void tsk_Object_oShadow_Create_0(CInstance* self, CInstance* other);
// An event has no result and no arguments, so it starts with a plain EventFrame and cannot be
// passed where a CompiledScriptFunction is expected. The frame unlinks itself when the scope ends,
// so an early return needs no cleanup for it.
void tsk_Object_oShadow_Destroy_0(CInstance* self, CInstance* other);
void tsk_Object_oShadow_Draw_0(CInstance* self, CInstance* other);
void tsk_Object_oShadow_PreCreate_0(CInstance* self, CInstance* other);
// o_score.cpp
void tsk_Object_oScore_Create_0(CInstance* self, CInstance* other);
void tsk_Object_oScore_Step_0(CInstance* self, CInstance* other);
void tsk_Object_oScore_Draw_0(CInstance* self, CInstance* other);
void tsk_Object_oScore_PreCreate_0(CInstance* self, CInstance* other);
// o_global_controller.cpp
void tsk_Object_oGlobalController_Create_0(CInstance* self, CInstance* other);
// Belongs to a struct literal inside an event. The literal's site is the static struct that
// EventStatic finds from the event's table name, and a name that matches no code object gives
// null, in which case StructLiteral builds the struct without storing the method.
RValue& tsk_Script____struct___10_tsk_Object_oGlobalController_Create_0(CInstance* self, CInstance* other,
                                                                        RValue& result, int argc,
                                                                        RValue** args);
RValue& tsk_Script____struct___11_tsk_Object_oGlobalController_Create_0(CInstance* self, CInstance* other,
                                                                        RValue& result, int argc,
                                                                        RValue** args);
void tsk_Object_oGlobalController_Destroy_0(CInstance* self, CInstance* other);
// Where an event uses With and the body returns false, With restores the scope and returns false
// itself, but it cannot end the event. The event has to test that result and return. A target with
// no instances gives true, so the event goes on.
void tsk_Object_oGlobalController_Step_0(CInstance* self, CInstance* other);
void tsk_Object_oGlobalController_Other_3(CInstance* self, CInstance* other);
void tsk_Object_oGlobalController_KeyPress_115(CInstance* self, CInstance* other);
void tsk_Object_oGlobalController_KeyPress_27(CInstance* self, CInstance* other);
void tsk_Object_oGlobalController_KeyPress_122(CInstance* self, CInstance* other);
void tsk_Object_oGlobalController_PreCreate_0(CInstance* self, CInstance* other);
// obj_http_manager.cpp
void tsk_Object_objHttpManager_Create_0(CInstance* self, CInstance* other);
RValue& tsk_Script____struct___12_tsk_Object_objHttpManager_Create_0(CInstance* self, CInstance* other,
                                                                     RValue& result, int argc, RValue** args);
// By its table name, this literal sits in the anonymous function and not in the Create event
// around it. Its site is then that function's static struct, taken from its ScriptFrame, while
// struct 12 uses the event's.
RValue&
tsk_Script____struct___13_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0(
    CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& tsk_Script_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0(
    CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& tsk_Script_anon_tsk_Object_objHttpManager_Create_0_7373_tsk_Object_objHttpManager_Create_0(
    CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
void tsk_Object_objHttpManager_Other_62(CInstance* self, CInstance* other);
void tsk_Object_objHttpManager_PreCreate_0(CInstance* self, CInstance* other);
// o_warning.cpp
void tsk_Object_oWarning_Step_0(CInstance* self, CInstance* other);
void tsk_Object_oWarning_PreCreate_0(CInstance* self, CInstance* other);
// o_title.cpp
void tsk_Object_oTitle_Create_0(CInstance* self, CInstance* other);
void tsk_Object_oTitle_Alarm_0(CInstance* self, CInstance* other);
void tsk_Object_oTitle_Step_0(CInstance* self, CInstance* other);
RValue& tsk_Script____struct___14_tsk_Object_oTitle_Step_0(CInstance* self, CInstance* other, RValue& result,
                                                           int argc, RValue** args);
void tsk_Object_oTitle_Draw_0(CInstance* self, CInstance* other);
void tsk_Object_oTitle_Gesture_64(CInstance* self, CInstance* other);
void tsk_Object_oTitle_PreCreate_0(CInstance* self, CInstance* other);
// o_beat_controller.cpp
void tsk_Object_oBeatController_Create_0(CInstance* self, CInstance* other);
void tsk_Object_oBeatController_Destroy_0(CInstance* self, CInstance* other);
void tsk_Object_oBeatController_Step_0(CInstance* self, CInstance* other);
void tsk_Object_oBeatController_PreCreate_0(CInstance* self, CInstance* other);
// o_background.cpp
void tsk_Object_oBackground_Create_0(CInstance* self, CInstance* other);
void tsk_Object_oBackground_Alarm_0(CInstance* self, CInstance* other);
void tsk_Object_oBackground_Alarm_1(CInstance* self, CInstance* other);
void tsk_Object_oBackground_Step_0(CInstance* self, CInstance* other);
void tsk_Object_oBackground_Draw_0(CInstance* self, CInstance* other);
void tsk_Object_oBackground_PreCreate_0(CInstance* self, CInstance* other);
// o_screenshot.cpp
void tsk_Object_oScreenshot_Create_0(CInstance* self, CInstance* other);
void tsk_Object_oScreenshot_Step_0(CInstance* self, CInstance* other);
void tsk_Object_oScreenshot_KeyPress_80(CInstance* self, CInstance* other);
void tsk_Object_oScreenshot_KeyPress_71(CInstance* self, CInstance* other);
void tsk_Object_oScreenshot_PreCreate_0(CInstance* self, CInstance* other);
// o_player_explode.cpp
void tsk_Object_oPlayerExplode_Create_0(CInstance* self, CInstance* other);
void tsk_Object_oPlayerExplode_Draw_0(CInstance* self, CInstance* other);
void tsk_Object_oPlayerExplode_PreCreate_0(CInstance* self, CInstance* other);
// o_bullet.cpp
void tsk_Object_oBullet_Create_0(CInstance* self, CInstance* other);
void tsk_Object_oBullet_Step_0(CInstance* self, CInstance* other);
// Defined inside the Step event but called like a script, with its own frame, result and
// arguments. Locals of the event are not visible to it, so it sees only self, other and what is
// passed in args.
RValue& tsk_Script_HitEnemy_tsk_Object_oBullet_Step_0(CInstance* self, CInstance* other, RValue& result,
                                                      int argc, RValue** args);
void tsk_Object_oBullet_Other_0(CInstance* self, CInstance* other);
void tsk_Object_oBullet_Draw_0(CInstance* self, CInstance* other);
void tsk_Object_oBullet_PreCreate_0(CInstance* self, CInstance* other);
// o_gui.cpp
void tsk_Object_oGUI_Create_0(CInstance* self, CInstance* other);
void tsk_Object_oGUI_Alarm_0(CInstance* self, CInstance* other);
RValue& tsk_Script____struct___15_tsk_Object_oGUI_Alarm_0(CInstance* self, CInstance* other, RValue& result,
                                                          int argc, RValue** args);
void tsk_Object_oGUI_Step_0(CInstance* self, CInstance* other);
void tsk_Object_oGUI_Other_70(CInstance* self, CInstance* other);
void tsk_Object_oGUI_Draw_64(CInstance* self, CInstance* other);
void tsk_Object_oGUI_Gesture_64(CInstance* self, CInstance* other);
void tsk_Object_oGUI_PreCreate_0(CInstance* self, CInstance* other);
// o_enemy.cpp
void tsk_Object_oEnemy_Create_0(CInstance* self, CInstance* other);
void tsk_Object_oEnemy_Step_0(CInstance* self, CInstance* other);
// Here other is the instance that was hit, not the caller of a with block. Changing the other side
// means passing other as the first argument of Write; the same call with self changes this
// object's own variable of that name.
void tsk_Object_oEnemy_Collision_oPlayer(CInstance* self, CInstance* other);
void tsk_Object_oEnemy_Draw_0(CInstance* self, CInstance* other);
void tsk_Object_oEnemy_PreCreate_0(CInstance* self, CInstance* other);
// o_player.cpp
void tsk_Object_oPlayer_Create_0(CInstance* self, CInstance* other);
void tsk_Object_oPlayer_Step_0(CInstance* self, CInstance* other);
void tsk_Object_oPlayer_Draw_0(CInstance* self, CInstance* other);
void tsk_Object_oPlayer_Gesture_64(CInstance* self, CInstance* other);
// The order of declarations within an object's group says nothing about the order in which its
// events run. Each event is entered separately with its own frame, so values that must last from
// one event to the next have to be stored in variables and not in a Value local.
void tsk_Object_oPlayer_PreCreate_0(CInstance* self, CInstance* other);

}  // namespace game
