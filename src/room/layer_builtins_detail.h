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

// A setter of `expected` arguments on the record `find` gives; the result stays -1.
template <typename Record, typename Apply>
void Setter(RValue& result, int argc, RValue* args, int expected, const char* name,
            Record* (*find)(const RValue*), Apply apply) {
    SetReal(result, -1);
    if (!CountIs(argc, expected, name)) return;
    if (Record* record = find(args)) apply(*record);
}

// A one-argument getter: -1 after a wrong count, `missing` when the record is not there.
template <typename Record, typename Read>
void Getter(RValue& result, int argc, RValue* args, const char* name, double missing,
            Record* (*find)(const RValue*), Read read) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, name)) return;
    SetReal(result, missing);
    if (const Record* record = find(args)) SetReal(result, read(*record));
}

// 1 when the layer's first element with the id is of `kind`; only that layer is searched.
inline void ElementOnLayer(RValue& result, int argc, RValue* args, const char* name, LayerElementType kind) {
    SetReal(result, 0);
    if (!CountIs(argc, 2, name)) return;
    CLayer* layer = LayerArgument(CLayerManager::GetTargetRoom(), args, 0);
    if (!layer) return;
    const CLayerElementBase* e = CLayerManager::GetElementFromID(layer, Arg_GetInt32(args, 1));
    SetReal(result, e && e->m_type == kind ? 1 : 0);
}

// Removes the element with the id, of any kind; an emptied dynamic layer goes with it and an
// instance stays alive off its layer.
inline void RemoveAnyElement(RValue& result, int argc, RValue* args, const char* name) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, name)) return;
    CLayerManager::RemoveElement(CLayerManager::GetTargetRoom(), Arg_GetInt32(args, 0), true, false);
}

// A new array of the ids as reals, held only by the result.
void IdArrayResult(RValue& result, const int32_t* ids, int32_t count);

}  // namespace layer_builtins
