// Runs a call and gives the message of the script error it raised ("" when it raised none).
#pragma once

#include <string>

#include "core/runtime_error.h"

template <typename F>
std::string ScriptErrorOf(F&& call) {
    try {
        call();
    } catch (HbTSKException& exception) {
        return exception.Message();
    }
    return "";
}
