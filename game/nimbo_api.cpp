// The script file "nimbo_api": the challenge-service client. Requests take their ids from the page
// parameters, merge the caller's options with each request's defaults, and register the reply's
// listener with the HTTP manager; the listeners hand a reply to a callback or post it as event 70.
#include <string>

#include "core/base64.h"
#include "core/console.h"
#include "core/error_object.h"
#include "core/memory_manager.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "game/nimbo_api_config.h"

namespace game {

namespace {

// SuccessOf compares the reply's http_status with this. Only an equal value counts, so a 201 or a
// 204 gives a `success` of 0.
constexpr double kStatusOk = 200;
constexpr double kSocialEvent = 70;

// Views a statics object as an instance, because Read and Write take a CInstance*. The cast
// converts nothing, and both callers test for null before they use it.
CInstance* AsInstance(HbObjectBase* object) {
    return reinterpret_cast<CInstance*>(object);
}

// Builds the number 1 and then changes its kind, so script code sees the boolean true.
// keyValueSplit uses it as the value of a parameter that has no delimiter.
RValue True() {
    RValue value = RValue_Real(1);
    value.kind = kValueBool;
    return value;
}

bool IsUndefined(const RValue& value) {
    return value.Kind() == kValueUndefined;
}

// Releases what result already holds before the copy is constructed in its place. The source has
// to own its content apart from result, because the free comes first.
void ReturnValue(RValue& result, const Value& value) {
    RValue_Free(&result);
    RValue_CopyConstruct(&result, &value.v);
}

// The script's `throw` of a message text.
void Throw(const std::string& message) {
    const Value text = Text(message.c_str());
    JS_ThrowValue(&text.v);
}

// `string(v)`'s text.
std::string TextOf(CInstance* self, const RValue& value) {
    const Value text = Call(self, self, g_fn_string, value);
    return RValue_StringText(&text.v);
}

// Every byte outside the unreserved set as %XX, so an id stays inside its path segment or its
// query value.
std::string Encoded(const std::string& text) {
    // The encoder's buffer is copied into a std::string and freed here, so callers have nothing to
    // release; a null buffer becomes an empty string. An id of "a/b" comes out as "a%2Fb" and
    // stays one path segment. Encode a value once only, as it is joined to the URL: a second pass
    // would turn its "%" into "%25".
    char* encoded = Url_PercentEncode(text.c_str());
    std::string out = encoded ? encoded : "";
    MemoryManager::Free(encoded);
    return out;
}

// Looks the member up by name at run time. A member the struct lacks comes back undefined, which
// is the case IdsFound tests for.
Value Member(CInstance* self, const RValue& holder, const char* name) {
    const Value key = Text(name);
    return Call(self, self, g_fn_variable_struct_get, holder, key.v);
}

// Both listeners read the reply map through this. A key the map lacks gives undefined, so a reply
// without a body needs no separate test before ParsedBody.
Value MapValue(CInstance* self, const RValue& map, const char* key) {
    const Value name = Text(key);
    return Call(self, self, g_fn_ds_map_find_value, map, name.v);
}

// Adds the key or replaces the value it already has, so the order of writes matters wherever two
// of them may use the same key.
void MapSet(CInstance* self, const RValue& map, const char* key, const RValue& value) {
    const Value name = Text(key);
    Call(self, self, g_fn_ds_map_set, map, name.v, value);
}

// Wraps a compiled function as a script value, so it can be kept in a static or passed as an
// argument. The listeners and the two helpers held in statics are made this way.
Value Method(CompiledScriptFunction function) {
    Value method;
    RValue_NewMethod(&method.v, function, nullptr);
    return method;
}

// A static not set yet reads as undefined.
Value ReadStatic(HbObjectBase* statics, const GameCodeNameRecord& variable) {
    // With no statics object nothing can be cached and the answer is undefined, which callers take
    // as "not built yet". WriteStatic drops the write in the same case.
    if (!statics) return Value();
    Value value = Read(AsInstance(statics), variable);
    // Turning unset into undefined lets each first-call test get by with the single check
    // IsUndefined.
    if (value.v.Kind() == kValueUnset) RValue_MakeUndefined(&value.v);
    return value;
}
void WriteStatic(HbObjectBase* statics, const GameCodeNameRecord& variable, const RValue& value) {
    if (statics) Write(AsInstance(statics), variable, value);
}

// A reply body the listeners parse: only a JSON object (a proxy's HTML page or a bare array is no
// reply of the service). Anything else, or a parse that fails, counts as an empty body.
Value ParsedBody(CInstance* self, const RValue& request, const Value& body) {
    // A body that is not text, such as one absent from the reply map, counts as empty without a
    // console message; so does text made only of white space.
    if (body.v.Kind() != kValueString) return Value();
    const char* text = RValue_StringText(&body.v);
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
    if (*text == '\0') return Value();
    // Only the first visible character is tested, which turns away "<html>" or "[1,2]" before the
    // parser runs. json_parse then receives the whole text, leading white space included.
    if (*text == '{') {
        // A parse can fail by exception or by leaving the runtime error flag set, so both are
        // checked, as is the kind of the result. The exception ends here: the listener goes on and
        // still reports the status of the reply.
        try {
            Value parsed = Call(self, self, g_fn_json_parse, body.v);
            if (parsed.v.Kind() == kValueStruct && !g_RuntimeErrorFlag) return parsed;
        } catch (const HbTSKException&) {
        }
    }
    // Reached by text that is no object and by a failed parse alike. The request id in the message
    // lets a dropped reply be matched with its request.
    DebugConsole().Output("nimbo_api: the reply to request %s is not a JSON object; its body is dropped\n",
                          TextOf(self, request).c_str());
    return Value();
}

// Gives the number 1 or 0, not a boolean. The body has no say in it: a 404 whose JSON parsed well
// still gives 0.
Value SuccessOf(const Value& status) {
    return Value(Compare(status.v, Num(kStatusOk)) == 0 ? 1.0 : 0.0);
}

// The callback test every request makes first.
bool CallbackOk(CInstance* self, const char* function, const RValue& callback) {
    // Undefined is valid and selects the event route in Listener. Anything else must be a method,
    // because the callback listener calls it once the reply is in; testing it now reports the
    // mistake at the call that made it. On false the request functions return before sending and
    // leave result as it was.
    if (IsUndefined(callback) || Call(self, self, g_fn_is_method, callback).Bool()) return true;
    Throw(std::string("[ERROR] ") + function + ", param 'callback' must be of type method.");
    return false;
}

// Tests the ids in list order and throws at the first undefined one; the message names the
// request, not the id. Only undefined fails: a page parameter given as a bare "track", without
// "=", is stored as true and counts as found.
bool IdsFound(const char* function, std::initializer_list<const Value*> ids) {
    for (const Value* id : ids) {
        if (IsUndefined(id->v)) {
            Throw(std::string("[ERROR] ") + function + ", required query params not found.");
            return false;
        }
    }
    return true;
}

// The choice is made when the request is sent, and the listener then travels with the callback to
// the manager. The callback listener is therefore registered only when there is a method to call;
// the event listener never reads the undefined callback registered beside it.
Value Listener(const RValue& callback) {
    return Method(IsUndefined(callback) ? tsk_Script___nimbo_event_asyncListener
                                        : tsk_Script___nimbo_callback_asyncListener);
}

// Goes through the script function, so whichever request runs first also fills the parameter
// cache.
Value QueryParam(CInstance* self, CInstance* other, const char* name) {
    const Value key = Text(name);
    return CallScript(tsk_Script_nimbo_get_query_param, self, other, key.v);
}

// The merged options of a request: its defaults (built on its first call) under the caller's.
Value MergedOptions(CInstance* self, CInstance* other, const Value& defaults, const RValue& options) {
    // Defaults go first and options second. The merge walks the names of its first argument only,
    // so swapping the two would change which members survive.
    return CallScript(tsk_Script___nimbo_struct_from_default, self, other, defaults.v, options);
}

// The query builder walks these keys from the end, so trackId "t3", pageSize 10 and no page give
// "?trackId=t3&pageSize=10&". challengeId is not listed because it belongs to the path. A new
// query option needs its name here and a member in the request's defaults; with either one lacking
// it never reaches the URL.
Value Query(CInstance* self, CInstance* other, const Value& options) {
    const Value page = Text("page"), page_size = Text("pageSize"), track = Text("trackId");
    const Value keys = Call(self, self, g_fn___NewTSKArray__, page.v, page_size.v, track.v);
    return CallScript(tsk_Script___nimbo_struct_to_params, self, other, options.v, keys.v);
}

// The url must arrive complete and already encoded. GET requests leave body undefined, which
// __nimbo_http_request turns into an empty string. The value returned is whatever the manager's
// `register` gave back, and the functions that call Send pass it on as their result.
Value Send(CInstance* self, CInstance* other, const std::string& url, const char* method,
           const RValue& callback, const RValue& body = RValue_Undefined()) {
    const Value url_text = Text(url.c_str()), method_text = Text(method);
    const Value listener = Listener(callback);
    return CallScript(tsk_Script___nimbo_http_request, self, other, url_text.v, method_text.v, listener.v,
                      callback, body);
}

}  // namespace

// Runs once at start-up with the global object as self: the file's functions become global
// methods bound to it, in source order.
RValue& tsk_GlobalScript_nimbo_api(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_GlobalScript_nimbo_api", self, result, nullptr);
    struct Binding {
        const GameCodeNameRecord& variable;
        CompiledScriptFunction function;
    };
    const Binding bindings[] = {
        {g_var_nimbo_api, tsk_Script_nimbo_api},
        {g_var_nimbo_get_query_param, tsk_Script_nimbo_get_query_param},
        {g_var_nimbo_profile_get_info, tsk_Script_nimbo_profile_get_info},
        {g_var_nimbo_challenge_get_challenges, tsk_Script_nimbo_challenge_get_challenges},
        {g_var_nimbo_challenge_submit_score, tsk_Script_nimbo_challenge_submit_score},
        {g_var_nimbo_challenge_get_global_scores, tsk_Script_nimbo_challenge_get_global_scores},
        {g_var_nimbo_challenge_get_user_scores, tsk_Script_nimbo_challenge_get_user_scores},
        {g_var_nimbo_get_profile, tsk_Script_nimbo_get_profile},
        {g_var_nimbo_submit_challenge_score, tsk_Script_nimbo_submit_challenge_score},
        {g_var___nimbo_struct_to_params, tsk_Script___nimbo_struct_to_params},
        {g_var___nimbo_struct_from_default, tsk_Script___nimbo_struct_from_default},
        {g_var___nimbo_http_request, tsk_Script___nimbo_http_request},
        {g_var___nimbo_callback_asyncListener, tsk_Script___nimbo_callback_asyncListener},
        {g_var___nimbo_event_asyncListener, tsk_Script___nimbo_event_asyncListener},
    };
    int32_t line = 0;
    for (const Binding& binding : bindings) {
        frame.Line(line++);
        BindGlobalFunction(self, binding.variable, binding.function);
    }
    return result;
}

RValue& tsk_Script_nimbo_api(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_nimbo_api", self, result, &g_script_tsk_Script_nimbo_api);
    return result;
}

// keyValueSplit(text, delimiter): [key, value] around the first delimiter; [text, true] without one.
RValue&
tsk_Script_anon_nimbo_get_query_param_tsk_GlobalScript_nimbo_api_8940_nimbo_get_query_param_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    ScriptFrame frame(
        "tsk_Script_anon_nimbo_get_query_param_tsk_GlobalScript_nimbo_api_8940_nimbo_get_query_param_tsk_"
        "GlobalScript_nimbo_api",
        self, result,
        &g_script_tsk_Script_anon_nimbo_get_query_param_tsk_GlobalScript_nimbo_api_8940_nimbo_get_query_param_tsk_GlobalScript_nimbo_api);
    const RValue& text = Argument(argc, args, 0);
    frame.Line(1);
    // string_pos counts from 1 and gives 0 when the delimiter is absent, so 0 marks a bare word:
    // "fullscreen" split at "=" gives ["fullscreen", true].
    const Value pos = Call(self, self, g_fn_string_pos, Argument(argc, args, 1), text);
    if (pos.Real() == 0) {
        frame.Line(2);
        ReturnValue(result, Call(self, self, g_fn___NewTSKArray__, text, True()));
        return result;
    }
    frame.Line(4);
    // For "game=abc" the position is 5, so the key is the 4 characters from 1, "game", and the
    // value starts at 6. Only the first delimiter splits: "a=b=c" gives "a" and "b=c". Since the
    // value starts one past the position, the delimiter has to be a single character.
    const Value key = Call(self, self, g_fn_string_copy, text, Num(1), Num(pos.Real() - 1));
    const Value length = Call(self, self, g_fn_string_length, text);
    const Value value = Call(self, self, g_fn_string_copy, text, Num(pos.Real() + 1), Num(length.Real() - 1));
    ReturnValue(result, Call(self, self, g_fn___NewTSKArray__, key.v, value.v));
    return result;
}

// The empty struct the parameter cache starts from. Its members are not declared here but added by
// name as the parameters are read.
RValue& tsk_Script____struct___0_nimbo_get_query_param_tsk_GlobalScript_nimbo_api(CInstance* self, CInstance*,
                                                                                  RValue& result, int,
                                                                                  RValue**) {
    ConstructorFrame frame(
        "tsk_Script____struct___0_nimbo_get_query_param_tsk_GlobalScript_nimbo_api", self, result,
        &g_script_tsk_Script____struct___0_nimbo_get_query_param_tsk_GlobalScript_nimbo_api);
    return result;
}

// The page's parameters, read once per run into the static cache.
RValue& tsk_Script_nimbo_get_query_param(CInstance* self, CInstance* other, RValue& result, int argc,
                                         RValue** args) {
    ScriptFrame frame("tsk_Script_nimbo_get_query_param", self, result,
                      &g_script_tsk_Script_nimbo_get_query_param);
    HbObjectBase* statics = frame.Static();
    frame.Line(0);
    // Undefined means no call has read the parameters yet. Later calls go straight to the lookup,
    // so a parameter that changes after the first call is not noticed.
    if (IsUndefined(ReadStatic(statics, g_var__cachedParams).v)) {
        WriteStatic(
            statics, g_var_keyValueSplit,
            Method(
                tsk_Script_anon_nimbo_get_query_param_tsk_GlobalScript_nimbo_api_8940_nimbo_get_query_param_tsk_GlobalScript_nimbo_api)
                .v);
        frame.Line(8);
        const Value cache = StructLiteral(
            self, other, statics, g_var____struct___0,
            tsk_Script____struct___0_nimbo_get_query_param_tsk_GlobalScript_nimbo_api, g_fn___NewTSKObject__);
        // Stored before it is filled. The static and the local refer to the same struct, so the
        // members set in the loop are there when the lookup below reads the static.
        WriteStatic(statics, g_var__cachedParams, cache.v);
        const Value split = ReadStatic(statics, g_var_keyValueSplit);
        const Value delimiter = Text("=");
        // Indexes run from 0 up to, but not including, the count. A name given twice keeps its
        // last value: "track=a" followed by "track=b" leaves "b".
        for (double i = 0; i < Call(self, self, g_fn_parameter_count).Real(); ++i) {
            frame.Line(10);
            const Value text = Call(self, self, g_fn_parameter_string, Num(i));
            frame.Line(11);
            const Value pair = CallMethod(self, other, split.v, text.v, delimiter.v);
            frame.Line(12);
            CallBuiltin(self, self, "variable_struct_set", cache.v, ArrayRead(pair, 0).v,
                        ArrayRead(pair, 1).v);
        }
    }
    frame.Line(15);
    const Value cache = ReadStatic(statics, g_var__cachedParams);
    // A name the page did not give comes back undefined and is no error here. Each request decides
    // which of its ids are required and passes those to IdsFound.
    ReturnValue(result, Call(self, self, g_fn_variable_struct_get, cache.v, Argument(argc, args, 0)));
    return result;
}

// Takes no options and needs no page parameter, so the callback check is the only one before the
// fixed path is sent.
RValue& tsk_Script_nimbo_profile_get_info(CInstance* self, CInstance* other, RValue& result, int argc,
                                          RValue** args) {
    ScriptFrame frame("tsk_Script_nimbo_profile_get_info", self, result,
                      &g_script_tsk_Script_nimbo_profile_get_info);
    const RValue& callback = Argument(argc, args, 0);
    frame.Line(1);
    if (!CallbackOk(self, "nimbo_profile_get_info", callback)) return result;
    frame.Line(4);
    ReturnValue(result, Send(self, other, NimboApiRoot() + "/nb/profile", "GET", callback));
    return result;
}

// Defaults for the challenge list, filled by position: track, page size, page. The StructLiteral
// call has to pass them in this order. The members are also the full set of options a caller can
// use, since the merge copies no other name.
RValue& tsk_Script____struct___1_nimbo_challenge_get_challenges_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    ConstructorFrame frame(
        "tsk_Script____struct___1_nimbo_challenge_get_challenges_tsk_GlobalScript_nimbo_api", self, result,
        &g_script_tsk_Script____struct___1_nimbo_challenge_get_challenges_tsk_GlobalScript_nimbo_api);
    frame.Line(0);
    Write(self, g_var_trackId, Argument(argc, args, 0));
    Write(self, g_var_pageSize, Argument(argc, args, 1));
    Write(self, g_var_page, Argument(argc, args, 2));
    return result;
}

RValue& tsk_Script_nimbo_challenge_get_challenges(CInstance* self, CInstance* other, RValue& result, int argc,
                                                  RValue** args) {
    ScriptFrame frame("tsk_Script_nimbo_challenge_get_challenges", self, result,
                      &g_script_tsk_Script_nimbo_challenge_get_challenges);
    HbObjectBase* statics = frame.Static();
    const RValue& callback = Argument(argc, args, 0);
    frame.Line(0);
    // Built on the first call and kept, so the page's track is read into the defaults once. This
    // comes before the callback check, so even a call refused for its callback leaves the defaults
    // ready for the next.
    if (IsUndefined(ReadStatic(statics, g_var__defaultOptions).v)) {
        const Value track = QueryParam(self, other, "track");
        // pageSize and page are stored as undefined rather than left out: the merge accepts an
        // option only if the defaults have a member of that name, and while the value stays
        // undefined the query skips it.
        WriteStatic(
            statics, g_var__defaultOptions,
            StructLiteral(self, other, statics, g_var____struct___1,
                          tsk_Script____struct___1_nimbo_challenge_get_challenges_tsk_GlobalScript_nimbo_api,
                          g_fn___NewTSKObject__, track.v, RValue_Undefined(), RValue_Undefined())
                .v);
    }
    frame.Line(6);
    if (!CallbackOk(self, "nimbo_challenge_get_challenges", callback)) return result;
    frame.Line(9);
    const Value options =
        MergedOptions(self, other, ReadStatic(statics, g_var__defaultOptions), Argument(argc, args, 1));
    frame.Line(10);
    // The game id comes from the page alone, while the track is read from the merged options. A
    // caller can therefore ask for another track but not for another game.
    const Value game = QueryParam(self, other, "game");
    const Value track = Member(self, options.v, "trackId");
    if (!IdsFound("nimbo_challenge_get_challenges", {&game, &track})) return result;
    frame.Line(14);
    const Value query = Query(self, other, options);
    // Game "g1" and track "t3" give a path of "/nb/games/g1/challenges?trackId=t3&" after the
    // root. Only the game id is encoded here, because the query text already holds encoded values
    // and a second pass would spoil its "=" and "&".
    const std::string url = NimboApiRoot() + "/nb/games/" + Encoded(TextOf(self, game.v)) + "/challenges" +
                            RValue_StringText(&query.v);
    ReturnValue(result, Send(self, other, url, "GET", callback));
    return result;
}

// challengeId is the one option a score submission accepts. A trackId among the caller's options
// is dropped by the merge, because this struct has no such member.
RValue& tsk_Script____struct___2_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    ConstructorFrame frame(
        "tsk_Script____struct___2_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api", self, result,
        &g_script_tsk_Script____struct___2_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api);
    frame.Line(0);
    Write(self, g_var_challengeId, Argument(argc, args, 0));
    return result;
}

// The body of a score submission. Its member names become the JSON keys when it is turned into
// text, so renaming one changes what the service receives. The arguments are track, score and
// hash, in that order.
RValue& tsk_Script____struct___3_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    ConstructorFrame frame(
        "tsk_Script____struct___3_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api", self, result,
        &g_script_tsk_Script____struct___3_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api);
    frame.Line(0);
    Write(self, g_var_releaseTrackId, Argument(argc, args, 0));
    Write(self, g_var_score, Argument(argc, args, 1));
    Write(self, g_var_hash, Argument(argc, args, 2));
    return result;
}

// The score is rounded before it is hashed; the hash covers public values only, so the service
// cannot take it as proof of anything.
RValue& tsk_Script_nimbo_challenge_submit_score(CInstance* self, CInstance* other, RValue& result, int argc,
                                                RValue** args) {
    ScriptFrame frame("tsk_Script_nimbo_challenge_submit_score", self, result,
                      &g_script_tsk_Script_nimbo_challenge_submit_score);
    HbObjectBase* statics = frame.Static();
    // The argument order here is score, callback, options; the requests that read data take the
    // callback first.
    const RValue& callback = Argument(argc, args, 1);
    frame.Line(0);
    if (IsUndefined(ReadStatic(statics, g_var__defaultOptions).v)) {
        const Value challenge = QueryParam(self, other, "challenge");
        WriteStatic(
            statics, g_var__defaultOptions,
            StructLiteral(self, other, statics, g_var____struct___2,
                          tsk_Script____struct___2_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api,
                          g_fn___NewTSKObject__, challenge.v)
                .v);
    }
    frame.Line(4);
    if (!CallbackOk(self, "nimbo_challenge_submit_score", callback)) return result;
    frame.Line(7);
    // One rounded value feeds both the hash text and the body, so the two agree: 41.7 is hashed
    // and sent as 42.
    const Value score = Call(self, self, g_fn_round, Argument(argc, args, 0));
    frame.Line(8);
    const Value options =
        MergedOptions(self, other, ReadStatic(statics, g_var__defaultOptions), Argument(argc, args, 2));
    frame.Line(9);
    const Value game = QueryParam(self, other, "game");
    // Unlike in the requests that read scores, the track is taken straight from the page. Only the
    // challenge passes through the options, so it is the only id a caller can replace.
    const Value track = QueryParam(self, other, "track");
    const Value challenge = Member(self, options.v, "challengeId");
    if (!IdsFound("nimbo_challenge_submit_score", {&game, &track, &challenge})) return result;
    frame.Line(13);
    // The plain texts are kept because the hash is made from them, while the URL takes the encoded
    // form. For an id such as "a/b" the two differ.
    const std::string game_id = TextOf(self, game.v), challenge_id = TextOf(self, challenge.v);
    const std::string url = NimboApiRoot() + "/nb/v2" + "/games/" + Encoded(game_id) + "/challenges/" +
                            Encoded(challenge_id) + "/scores";
    frame.Line(14);
    // The parts are joined without separators in the order game, challenge, track, score: "g1",
    // "c2", "t3" and 42 give "g1c2t342". A change in the order, or in how the score is written as
    // text, changes the digest.
    const Value hashed =
        Text((game_id + challenge_id + TextOf(self, track.v) + TextOf(self, score.v)).c_str());
    const Value hash = Call(self, self, g_fn_sha1_string_utf8, hashed.v);
    frame.Line(15);
    const Value body =
        StructLiteral(self, other, statics, g_var____struct___3,
                      tsk_Script____struct___3_nimbo_challenge_submit_score_tsk_GlobalScript_nimbo_api,
                      g_fn___NewTSKObject__, track.v, score.v, hash.v);
    const Value json = Call(self, self, g_fn_json_stringify, body.v);
    frame.Line(20);
    ReturnValue(result, Send(self, other, url, "POST", callback, json.v));
    return result;
}

// Defaults for the global table, by position: track, challenge, page size, page. ScoreTable passes
// the two ids and then two undefined values, so this order is shared with the user table's
// constructor and has to change in both together.
RValue& tsk_Script____struct___4_nimbo_challenge_get_global_scores_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    ConstructorFrame frame(
        "tsk_Script____struct___4_nimbo_challenge_get_global_scores_tsk_GlobalScript_nimbo_api", self, result,
        &g_script_tsk_Script____struct___4_nimbo_challenge_get_global_scores_tsk_GlobalScript_nimbo_api);
    frame.Line(0);
    Write(self, g_var_trackId, Argument(argc, args, 0));
    Write(self, g_var_challengeId, Argument(argc, args, 1));
    Write(self, g_var_pageSize, Argument(argc, args, 2));
    Write(self, g_var_page, Argument(argc, args, 3));
    return result;
}

// Holds the same four members in the same order as the global table's defaults, because ScoreTable
// builds either struct through one call.
RValue& tsk_Script____struct___5_nimbo_challenge_get_user_scores_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    ConstructorFrame frame(
        "tsk_Script____struct___5_nimbo_challenge_get_user_scores_tsk_GlobalScript_nimbo_api", self, result,
        &g_script_tsk_Script____struct___5_nimbo_challenge_get_user_scores_tsk_GlobalScript_nimbo_api);
    frame.Line(0);
    Write(self, g_var_trackId, Argument(argc, args, 0));
    Write(self, g_var_challengeId, Argument(argc, args, 1));
    Write(self, g_var_pageSize, Argument(argc, args, 2));
    Write(self, g_var_page, Argument(argc, args, 3));
    return result;
}

namespace {

// The two score tables differ only in their defaults' constructor and the last path segment.
void ScoreTable(ScriptFrame& frame, CInstance* self, CInstance* other, RValue& result, int argc,
                RValue** args, const char* function, const GameCodeNameRecord& literal,
                CompiledScriptFunction constructor, const char* table) {
    // The statics come from the frame the public function opened. Each table therefore keeps its
    // own _defaultOptions, although both run this code, and the frame has to be handed in rather
    // than opened here.
    HbObjectBase* statics = frame.Static();
    const RValue& callback = Argument(argc, args, 0);
    frame.Line(0);
    if (IsUndefined(ReadStatic(statics, g_var__defaultOptions).v)) {
        const Value track = QueryParam(self, other, "track");
        const Value challenge = QueryParam(self, other, "challenge");
        // The two ids start from the page's parameters. The undefined page size and page only
        // reserve their names, so that the merge lets a caller's values through.
        WriteStatic(statics, g_var__defaultOptions,
                    StructLiteral(self, other, statics, literal, constructor, g_fn___NewTSKObject__, track.v,
                                  challenge.v, RValue_Undefined(), RValue_Undefined())
                        .v);
    }
    frame.Line(7);
    // A failed check returns with result untouched, and the public function then hands that same
    // result back.
    if (!CallbackOk(self, function, callback)) return;
    frame.Line(10);
    const Value options =
        MergedOptions(self, other, ReadStatic(statics, g_var__defaultOptions), Argument(argc, args, 1));
    frame.Line(11);
    const Value game = QueryParam(self, other, "game");
    // Both ids are read after the merge, so a caller can look beyond the page's own: options of
    // {challengeId: "c9"} ask for c9 on the page's track. The checks follow the merge for the same
    // reason, since an id missing from the page may still come from the options.
    const Value track = Member(self, options.v, "trackId");
    const Value challenge = Member(self, options.v, "challengeId");
    if (!IdsFound(function, {&game, &track, &challenge})) return;
    frame.Line(16);
    const Value query = Query(self, other, options);
    // Game "g1", challenge "c2", track "t3" and table "user-scores" give
    // "/nb/games/g1/challenges/c2/user-scores?trackId=t3&" after the root. The table name goes in
    // unencoded, so it has to be a plain path segment, as both names passed in are.
    const std::string url = NimboApiRoot() + "/nb/games/" + Encoded(TextOf(self, game.v)) + "/challenges/" +
                            Encoded(TextOf(self, challenge.v)) + "/" + table + RValue_StringText(&query.v);
    ReturnValue(result, Send(self, other, url, "GET", callback));
}

}  // namespace

RValue& tsk_Script_nimbo_challenge_get_global_scores(CInstance* self, CInstance* other, RValue& result,
                                                     int argc, RValue** args) {
    ScriptFrame frame("tsk_Script_nimbo_challenge_get_global_scores", self, result,
                      &g_script_tsk_Script_nimbo_challenge_get_global_scores);
    // The name passed as text appears in the messages for a wrong callback or a missing id, so it
    // has to stay equal to the name scripts call.
    ScoreTable(
        frame, self, other, result, argc, args, "nimbo_challenge_get_global_scores", g_var____struct___4,
        tsk_Script____struct___4_nimbo_challenge_get_global_scores_tsk_GlobalScript_nimbo_api, "scores");
    return result;
}

RValue& tsk_Script_nimbo_challenge_get_user_scores(CInstance* self, CInstance* other, RValue& result,
                                                   int argc, RValue** args) {
    ScriptFrame frame("tsk_Script_nimbo_challenge_get_user_scores", self, result,
                      &g_script_tsk_Script_nimbo_challenge_get_user_scores);
    // The literal's record and its constructor go in as a pair and must carry the same number;
    // here both are the user table's.
    ScoreTable(frame, self, other, result, argc, args, "nimbo_challenge_get_user_scores", g_var____struct___5,
               tsk_Script____struct___5_nimbo_challenge_get_user_scores_tsk_GlobalScript_nimbo_api,
               "user-scores");
    return result;
}

// Prints its warning at every call, then forwards the callback alone. The check happens in the
// function it calls, so a wrong callback is reported under the name nimbo_profile_get_info.
RValue& tsk_Script_nimbo_get_profile(CInstance* self, CInstance* other, RValue& result, int argc,
                                     RValue** args) {
    ScriptFrame frame("tsk_Script_nimbo_get_profile", self, result, &g_script_tsk_Script_nimbo_get_profile);
    frame.Line(1);
    const Value warning = Text(
        "[WARNING] nimbo_get_profile, function is deprecated and will be removed in the future; use "
        "'nimbo_profile_get_info' instead.");
    CallBuiltin(self, self, "show_debug_message", warning.v);
    frame.Line(2);
    CallScript(tsk_Script_nimbo_profile_get_info, self, other, Argument(argc, args, 0));
    return result;
}

// Options are never forwarded: the challenge comes from the page parameter.
RValue& tsk_Script_nimbo_submit_challenge_score(CInstance* self, CInstance* other, RValue& result, int argc,
                                                RValue** args) {
    ScriptFrame frame("tsk_Script_nimbo_submit_challenge_score", self, result,
                      &g_script_tsk_Script_nimbo_submit_challenge_score);
    frame.Line(1);
    const Value warning = Text(
        "[WARNING] nimbo_submit_challenge_score, function is deprecated and will be removed in the future; "
        "use "
        "'nimbo_challenge_submit_score' instead.");
    CallBuiltin(self, self, "show_debug_message", warning.v);
    frame.Line(2);
    // The merge turns the undefined third argument into an empty struct, and so challengeId falls
    // back to its default.
    CallScript(tsk_Script_nimbo_challenge_submit_score, self, other, Argument(argc, args, 0),
               Argument(argc, args, 1), RValue_Undefined());
    return result;
}

// "?" then key=value& for each defined member, the keys taken last to first.
RValue& tsk_Script___nimbo_struct_to_params(CInstance* self, CInstance*, RValue& result, int argc,
                                            RValue** args) {
    ScriptFrame frame("tsk_Script___nimbo_struct_to_params", self, result,
                      &g_script_tsk_Script___nimbo_struct_to_params);
    const RValue& options = Argument(argc, args, 0);
    const Value keys = [&] {
        Value copy;
        RValue_CopyConstruct(&copy.v, &Argument(argc, args, 1));
        return copy;
    }();
    frame.Line(1);
    std::string text = "?";
    const double count = Call(self, self, g_fn_array_length, keys.v).Real();
    // Starts at count - 1, so an empty key list makes no pass and the result is "?" alone.
    for (int32_t i = static_cast<int32_t>(count) - 1; i >= 0; --i) {
        frame.Line(3);
        const Value key = ArrayRead(keys, i);
        const Value value = Call(self, self, g_fn_variable_struct_get, options, key.v);
        // An undefined option leaves no trace, not even an empty "page=". This is how defaults
        // nobody has set stay out of the URL.
        if (IsUndefined(value.v)) continue;
        frame.Line(5);
        // Only the value is encoded; the keys are the fixed names from Query. Each pair brings its
        // own "&", so a query with members also ends in one: a trackId of "a b" adds
        // "trackId=a%20b&".
        text += TextOf(self, key.v) + "=" + Encoded(TextOf(self, value.v)) + "&";
    }
    frame.Line(7);
    RValue_InitString(&result, text.c_str());
    return result;
}

// Stands in for options the caller left out. Each lookup in it gives undefined, so the merge takes
// every default.
RValue& tsk_Script____struct___6(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ConstructorFrame frame("tsk_Script____struct___6", self, result, &g_script_tsk_Script____struct___6);
    return result;
}

// The empty struct the merge fills. A new one for each merge keeps the cached defaults unchanged
// from one request to the next.
RValue& tsk_Script____struct___7___nimbo_struct_from_default_tsk_GlobalScript_nimbo_api(CInstance* self,
                                                                                        CInstance*,
                                                                                        RValue& result, int,
                                                                                        RValue**) {
    ConstructorFrame frame(
        "tsk_Script____struct___7___nimbo_struct_from_default_tsk_GlobalScript_nimbo_api", self, result,
        &g_script_tsk_Script____struct___7___nimbo_struct_from_default_tsk_GlobalScript_nimbo_api);
    return result;
}

// A new struct with exactly the defaults' members; an option that is undefined or the null pointer
// takes the default.
RValue& tsk_Script___nimbo_struct_from_default(CInstance* self, CInstance* other, RValue& result, int argc,
                                               RValue** args) {
    ScriptFrame frame("tsk_Script___nimbo_struct_from_default", self, result,
                      &g_script_tsk_Script___nimbo_struct_from_default);
    HbObjectBase* statics = frame.Static();
    // Works on copies of the two arguments, because the options slot may be replaced below and the
    // caller's value must not change with it.
    ArgumentCopies arg(argc, args, 2);
    frame.Line(0);
    if (IsUndefined(arg[1])) {
        const Value empty = StructLiteral(self, other, statics, g_var____struct___6, tsk_Script____struct___6,
                                          g_fn___NewTSKObject__);
        // The slot's old content is released before the empty struct is constructed in it.
        RValue_Free(&arg[1]);
        RValue_CopyConstruct(&arg[1], &empty.v);
    }
    frame.Line(1);
    const Value merged =
        StructLiteral(self, other, statics, g_var____struct___7,
                      tsk_Script____struct___7___nimbo_struct_from_default_tsk_GlobalScript_nimbo_api,
                      g_fn___NewTSKObject__);
    frame.Line(2);
    // The names come from the defaults, which fixes the members of the result. Defaults of
    // {trackId: "t3", page: undefined} with options of {page: 2, foo: 1} give {trackId: "t3",
    // page: 2}; foo is never looked up.
    const Value names = Call(self, self, g_fn_variable_struct_get_names, arg[0]);
    const Value null_pointer = ReadBuiltin(self, g_var_pointer_null);
    const double count = Call(self, self, g_fn_array_length, names.v).Real();
    for (int32_t i = static_cast<int32_t>(count) - 1; i >= 0; --i) {
        frame.Line(4);
        const Value name = ArrayRead(names, i);
        const Value value = Call(self, self, g_fn_variable_struct_get, arg[1], name.v);
        frame.Line(5);
        // Numbers are kept out of the comparison with the null pointer, so a numeric option such
        // as page 0 is taken as given and cannot be mistaken for an absent one.
        const bool absent =
            IsUndefined(value.v) || (!value.IsNumber() && Compare(value.v, null_pointer.v) == 0);
        if (absent) {
            frame.Line(6);
            // The default may itself be undefined, as it is for page and pageSize. The member is
            // still created, and the readers of the merged struct test for undefined themselves.
            const Value fallback = Call(self, self, g_fn_variable_struct_get, arg[0], name.v);
            CallBuiltin(self, self, "variable_struct_set", merged.v, name.v, fallback.v);
        } else {
            frame.Line(8);
            CallBuiltin(self, self, "variable_struct_set", merged.v, name.v, value.v);
        }
    }
    frame.Line(11);
    ReturnValue(result, merged);
    return result;
}

// Every request leaves here: a two-entry header map read at once by http_request, then the reply's
// listener registered with the manager under the request's id.
RValue& tsk_Script___nimbo_http_request(CInstance* self, CInstance* other, RValue& result, int argc,
                                        RValue** args) {
    ScriptFrame frame("tsk_Script___nimbo_http_request", self, result,
                      &g_script_tsk_Script___nimbo_http_request);
    // The five arguments are url, method, listener, callback and body. They are copied because the
    // body slot may be rewritten below.
    ArgumentCopies arg(argc, args, 5);
    frame.Line(0);
    // The GET requests arrive here with no body and send an empty string instead of undefined.
    if (IsUndefined(arg[4])) {
        RValue_Free(&arg[4]);
        RValue_InitString(&arg[4], "");
    }
    frame.Line(2);
    // A map lives until it is destroyed, so this one needs the ds_map_destroy below on each
    // request. The destroy has to come after http_request, which reads the headers.
    const Value headers = Call(self, self, g_fn_ds_map_create);
    const Value json = Text("application/json"), yes = Text("true");
    MapSet(self, headers.v, "Content-Type", json.v);
    MapSet(self, headers.v, "Access-Control-Allow-Credentials", yes.v);
    frame.Line(5);
    // Returns an id at once, while the reply arrives later. Registration has to follow this call,
    // because the id it needs does not exist before.
    const Value id = Call(self, self, g_fn_http_request, arg[0], arg[1], headers.v, arg[4]);
    frame.Line(6);
    Call(self, self, g_fn_ds_map_destroy, headers.v);
    frame.Line(8);
    // Finds the manager or creates it on first use. Its `register` member is read as a value and
    // called with the id, the listener and the callback, in that order, and what it returns
    // becomes the result of the request.
    const Value manager = CallScript(tsk_Script_HttpManagerInstance, self, other);
    Value reg;
    Variable_ReadFromValue(&manager.v, g_var_register.id, kNoIndex, &reg.v, false, false);
    ReturnValue(result, CallMethod(self, other, reg.v, id.v, arg[2], arg[3]));
    return result;
}

// Given to the callback when the reply has no usable body. `success` is then its only member.
RValue& tsk_Script____struct___8___nimbo_callback_asyncListener_tsk_GlobalScript_nimbo_api(CInstance* self,
                                                                                           CInstance*,
                                                                                           RValue& result,
                                                                                           int, RValue**) {
    ConstructorFrame frame(
        "tsk_Script____struct___8___nimbo_callback_asyncListener_tsk_GlobalScript_nimbo_api", self, result,
        &g_script_tsk_Script____struct___8___nimbo_callback_asyncListener_tsk_GlobalScript_nimbo_api);
    return result;
}

// The reply as (status, struct with `success`) to the caller's callback.
RValue& tsk_Script___nimbo_callback_asyncListener(CInstance* self, CInstance* other, RValue& result, int argc,
                                                  RValue** args) {
    ScriptFrame frame("tsk_Script___nimbo_callback_asyncListener", self, result,
                      &g_script_tsk_Script___nimbo_callback_asyncListener);
    const RValue& reply = Argument(argc, args, 0);
    frame.Line(1);
    const Value body = MapValue(self, reply, "result");
    const Value request = MapValue(self, reply, "id");
    Value data = ParsedBody(self, request.v, body);
    // With this fallback the callback receives a struct whatever the body was, so it can read
    // `success` without testing the kind of its second argument first.
    if (IsUndefined(data.v)) {
        frame.Line(3);
        data =
            StructLiteral(self, other, frame.Static(), g_var____struct___8,
                          tsk_Script____struct___8___nimbo_callback_asyncListener_tsk_GlobalScript_nimbo_api,
                          g_fn___NewTSKObject__);
    }
    frame.Line(5);
    const Value status = MapValue(self, reply, "http_status");
    frame.Line(6);
    // Written after the body is parsed, so it replaces a `success` member the body may carry: a
    // 404 with a body of {"success": true} reaches the callback with `success` 0.
    WriteToValue(data.v, g_var_success, SuccessOf(status).v);
    frame.Line(7);
    // Argument 1 is the callback registered with the request. It needs no test here, because
    // Listener picks this function only when a callback was given, and CallbackOk has already
    // found it to be a method.
    CallMethod(self, other, Argument(argc, args, 1), status.v, data.v);
    return result;
}

// structToMap(struct, map): each member into the map, last to first, shallow.
RValue&
tsk_Script_anon___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api_138051___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api(
    CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    ScriptFrame frame(
        "tsk_Script_anon___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api_138051___nimbo_event_"
        "asyncListener_tsk_GlobalScript_nimbo_api",
        self, result,
        &g_script_tsk_Script_anon___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api_138051___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api);
    const RValue& source = Argument(argc, args, 0);
    const RValue& map = Argument(argc, args, 1);
    frame.Line(1);
    const Value names = Call(self, self, g_fn_variable_struct_get_names, source);
    const double count = Call(self, self, g_fn_array_length, names.v).Real();
    for (int32_t i = static_cast<int32_t>(count) - 1; i >= 0; --i) {
        frame.Line(3);
        const Value name = ArrayRead(names, i);
        const Value value = Call(self, self, g_fn_variable_struct_get, source, name.v);
        // Replaces an entry of the same name, so the struct's members win over what the map held
        // before.
        Call(self, self, g_fn_ds_map_set, map, name.v, value.v);
    }
    frame.Line(5);
    // Hands back the map it was given rather than a new one, so there is nothing more to free.
    RValue_CopyConstruct(&result, &map);
    return result;
}

// The reply as a new map posted as event 70 for every instance; the request list frees it after.
RValue& tsk_Script___nimbo_event_asyncListener(CInstance* self, CInstance* other, RValue& result, int argc,
                                               RValue** args) {
    ScriptFrame frame("tsk_Script___nimbo_event_asyncListener", self, result,
                      &g_script_tsk_Script___nimbo_event_asyncListener);
    HbObjectBase* statics = frame.Static();
    const RValue& reply = Argument(argc, args, 0);
    frame.Line(0);
    // The helper is made on the first reply and found in the static from then on. It has to be in
    // place before the body is copied, which reads it from there.
    if (IsUndefined(ReadStatic(statics, g_var_structToMap).v))
        WriteStatic(
            statics, g_var_structToMap,
            Method(
                tsk_Script_anon___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api_138051___nimbo_event_asyncListener_tsk_GlobalScript_nimbo_api)
                .v);
    frame.Line(11);
    // A map apart from the reply's own, which is only read here. The values go in under this
    // code's names, so http_status becomes httpStatus.
    const Value map = Call(self, self, g_fn_ds_map_create);
    const Value request = MapValue(self, reply, "id");
    MapSet(self, map.v, "id", request.v);
    frame.Line(12);
    const Value status = MapValue(self, reply, "http_status");
    MapSet(self, map.v, "httpStatus", status.v);
    frame.Line(13);
    MapSet(self, map.v, "success", SuccessOf(status).v);
    frame.Line(14);
    const Value body = MapValue(self, reply, "result");
    const Value parsed = ParsedBody(self, request.v, body);
    // The id, httpStatus and success entries are already set, so a body member with one of those
    // names replaces the entry; in the callback route the computed `success` wins instead. A
    // dropped or empty body leaves just the three entries.
    if (!IsUndefined(parsed.v)) {
        frame.Line(15);
        const Value copy = ReadStatic(statics, g_var_structToMap);
        CallMethod(self, other, copy.v, parsed.v, map.v);
    }
    frame.Line(17);
    // No ds_map_destroy follows, unlike for the header map of a request: the map goes with the
    // event and has to stay alive while handlers read it.
    CallBuiltin(self, self, "event_perform_async", Num(kSocialEvent), map.v);
    return result;
}

}  // namespace game
