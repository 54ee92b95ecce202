// Argument and result helpers shared by the layer built-in files; nothing outside src/room uses it.
#pragma once

#include <cstdint>

#include "core/arg_access.h"
#include "core/runtime_error.h"
#include "room/layer.h"
#include "room/layer_manager.h"

namespace layer_builtins {

inline void SetReal(RValue& result, double value) {
    RValue_Free(&result);
    result.real = value;
    result.flags = 0;
    result.kind = kValueNumber;
}

inline void SetBool(RValue& result, bool value) {
    RValue_Free(&result);
    result.real = value ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = kValueBool;
}

// False after "<name>() - wrong number of arguments" when argc is not `expected`.
[[gnu::cold]] void ReportWrongCount(const char* name);
inline bool CountIs(int argc, int expected, const char* name) {
    if (__builtin_expect(argc == expected, 1)) return true;
    ReportWrongCount(name);
    return false;
}

// A string names the layer (first match in list order), anything else is its id.
inline CLayer* LayerArgument(CRoom* room, const RValue* args, int index) {
    if (args[index].Kind() == kValueString)
        return CLayerManager::GetLayerFromName(room, Arg_GetString(args, index));
    const int32_t id = Arg_GetInt32(args, index);
    return CLayerManager::GetLayerFromID(room, id);
}

// The element with the id taken from the argument when it is of `kind`; null otherwise.
inline CLayerElementBase* ElementArgument(CRoom* room, const RValue* args, int index, LayerElementType kind) {
    CLayerElementBase* element = CLayerManager::GetElementFromID(room, Arg_GetInt32(args, index), nullptr);
    return element && element->m_type == kind ? element : nullptr;
}

// A new array of the ids as reals, held only by the result.
void IdArrayResult(RValue& result, const int32_t* ids, int32_t count);

}  // namespace layer_builtins
