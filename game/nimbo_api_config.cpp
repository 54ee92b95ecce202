// The script file "nimbo_api_config": the challenge-service client's settings. Its script body
// is empty; the root the request URLs take in lives here.
#include "game/nimbo_api_config.h"

#include <cstdlib>

#include "core/console.h"
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

bool NimboApiRoot_IsValid(const std::string& root) {
    static const std::string scheme = "https://";
    if (root.compare(0, scheme.size(), scheme) != 0 || root.size() == scheme.size()) return false;
    if (root.back() == '/' || root[scheme.size()] == '/') return false;
    // Refuses spaces, control characters such as CR and LF, and all bytes from 0x7F up, so a host
    // or path with non-ASCII letters must arrive already encoded.
    for (const unsigned char c : root)
        if (c <= ' ' || c >= 0x7F || c == '?' || c == '#' || c == '\\') return false;
    return true;
}

const std::string& NimboApiRoot() {
    // The lambda runs once, when the static is initialised, so later changes to the environment
    // have no effect and the refusal is printed at most once.
    static const std::string root = [] {
        const char* setting = std::getenv("NIMBO_API_ROOT");
        // Only an unset variable takes the default silently; an empty one reaches the check, fails
        // it and is reported.
        if (!setting) return std::string(kNimboApiRootDefault);
        if (NimboApiRoot_IsValid(setting)) return std::string(setting);
        DebugConsole().Output(
            "NIMBO_API_ROOT '%s' refused: the service root must be an absolute https:// URL without a "
            "trailing slash; using %s\n",
            setting, kNimboApiRootDefault);
        return std::string(kNimboApiRootDefault);
    }();
    return root;
}

RValue& tsk_GlobalScript_nimbo_api_config(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_GlobalScript_nimbo_api_config", self, result, nullptr);
    frame.Line(0);
    BindGlobalFunction(self, g_var_nimbo_api_config, tsk_Script_nimbo_api_config);
    return result;
}

RValue& tsk_Script_nimbo_api_config(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    ScriptFrame frame("tsk_Script_nimbo_api_config", self, result, &g_script_tsk_Script_nimbo_api_config);
    return result;
}

}  // namespace game
