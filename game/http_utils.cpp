// The script file "http_utils": the one HTTP manager every service request registers with.
#include "core/with_iterator.h"
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

namespace {

// Serves both as the with-statement's target and as the object to create, so a manager made by one
// call is found by the next.
constexpr int32_t kHttpManager = 3;

}  // namespace

RValue& tsk_GlobalScript_http_utils(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_GlobalScript_http_utils", self, result, nullptr);
    frame.Line(0);
    BindGlobalFunction(self, g_var_http_utils, tsk_Script_http_utils);
    frame.Line(1);
    BindGlobalFunction(self, g_var_HttpManagerInstance, tsk_Script_HttpManagerInstance);
    return result;
}

RValue& tsk_Script_http_utils(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_http_utils", self, result, &g_script_tsk_Script_http_utils);
    return result;
}

// The first manager the with-statement visits; a new one only when there is none.
RValue& tsk_Script_HttpManagerInstance(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_HttpManagerInstance", self, result,
                      &g_script_tsk_Script_HttpManagerInstance);
    frame.Line(0);
    {
        WithIterator it;
        // Separate copies, because the iterator is given their addresses; self and other stay the
        // caller's for the creation call below.
        CInstance* inner_self = self;
        CInstance* inner_other = other;
        const RValue target = Num(kHttpManager);
        if (WithIterator_Begin(&it, &inner_self, &inner_other, &target) > 0) {
            frame.Line(1);
            // Read from inner_self, the instance being visited, not from the script's caller.
            const Value id = ReadBuiltin(inner_self, g_var_id);
            RValue_CopyConstruct(&result, &id.v);
            // The iterator is ended before this early return as well as on the path where nothing
            // was found.
            WithIterator_End(&it, &inner_self, &inner_other);
            return result;
        }
        WithIterator_End(&it, &inner_self, &inner_other);
    }
    frame.Line(4);
    // The three zeros are x, y and depth; the object comes last.
    const Value made =
        Call(self, other, g_fn_instance_create_depth, Num(0), Num(0), Num(0), Num(kHttpManager));
    RValue_CopyConstruct(&result, &made.v);
    return result;
}

}  // namespace game
