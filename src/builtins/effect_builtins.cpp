// The effect rows of the resource family: FX objects, their parameters, and the effects of room
// layers.
#include <cstdint>
#include <string>

#include "builtins/resource_functions.h"
#include "builtins/resource_results.h"
#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "gfx/effects_manager.h"
#include "room/layer.h"
#include "room/layer_manager.h"
#include "room/room.h"

using resource_results::SetReal;
using resource_results::SetString;

namespace {

// Raises the runtime error itself, so a handler that gets false just returns with the fallback
// answer it has already stored.
bool CountIs(int argc, int expected, const char* builtin) {
    if (argc == expected) return true;
    Runtime_Error("%s() - wrong number of arguments", builtin);
    return false;
}

// The FX object of argument `index`; null after `message` when the value is none.
EffectInstance* FxOf(const RValue* args, int index, const char* message) {
    // Callers must test the returned pointer even though the error has been raised here; a null
    // means the handler has nothing to work on and has to return.
    EffectInstance* fx = EffectInstance_FromValue(&args[index]);
    if (!fx) Runtime_Error("%s", message);
    return fx;
}

void F_FxCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The fallback is stored before any check, so an early return still leaves a defined answer.
    // The other handlers here keep this order; fx_get_single_layer falls back to 0 and
    // layer_fx_is_enabled to 1 instead of -1.
    SetReal(result, -1);
    if (!CountIs(argc, 1, "fx_create")) return;
    EffectsManager::CreateFXValue(Arg_GetString(args, 0), &result);
}

void F_FxGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, "fx_get_name")) return;
    if (EffectInstance* fx = FxOf(args, 0, "fx_get_name() - parameter should be an FX object"))
        SetString(result, fx->m_info->name.c_str());
}

void F_FxGetParameterNames(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, "fx_get_parameter_names")) return;
    EffectInstance* fx = FxOf(args, 0, "fx_get_parameter_names() - parameter should be an FX object");
    if (!fx) return;
    fx->GetParameterNames(&result);
    // The instance writes its answer straight into the result, so the kind stored there tells
    // whether it produced a list of names.
    if (result.Kind() == kValueArray) return;
    // A type without parameters still answers an array.
    RValue_Free(&result);
    // Builds the empty array by hand: payload, flags and kind must all be set, because the free
    // above released the old value and the kind tells readers which payload to use.
    result.arr = RefDynamicArrayOfRValue::New();
    result.flags = 0;
    result.kind = kValueArray;
}

void F_FxGetParameter(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, "fx_get_parameter")) return;
    EffectInstance* fx = FxOf(args, 0, "fx_get_parameter() - first parameter should be an FX object");
    if (!fx) return;
    // An unknown parameter name comes back as null, and the script then sees the -1 stored above
    // without an error.
    if (const RValue* value = fx->GetParameter(Arg_GetString(args, 1))) {
        // The old result is released first because the copy is constructed over it, not assigned
        // to it.
        RValue_Free(&result);
        RValue_CopyConstruct(&result, value);
    }
}

void F_FxGetParameters(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, "fx_get_parameters")) return;
    EffectInstance* fx = FxOf(args, 0, "fx_get_parameters() - parameter should be an FX object");
    if (!fx) return;
    // With a null struct the result stays -1. Otherwise the object pointer itself goes into the
    // result, so no copy of the struct is made at this point.
    if (HbObjectBase* params = fx->GetParameters()) {
        RValue_Free(&result);
        result.obj = params;
        result.flags = 0;
        result.kind = kValueStruct;
    }
}

void F_FxSetParameter(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    // Registered with a variable argument count, so the lower bound of FX object, name and one
    // value is checked here.
    if (argc < 3) {
        Runtime_Error("fx_set_parameter() - wrong number of arguments");
        return;
    }
    EffectInstance* fx = FxOf(args, 0, "fx_set_parameter() - first parameter should be an FX object");
    if (!fx) return;
    const char* name = Arg_GetString(args, 1);
    // A single value is passed on as it is, which also lets a script hand over a ready-made array.
    if (argc == 3) {
        fx->SetParameter(name, args[2]);
        return;
    }
    // Several values are packed into one array. A call with an FX object, a name and 1, 0.5, 0, 1
    // has argc 6, so the array gets 4 elements and args[2] lands in element 0, args[5] in element
    // 3.
    RValue values;
    values.arr = RefDynamicArrayOfRValue::New();
    values.flags = 0;
    values.kind = kValueArray;
    if (values.arr->Resize(argc - 2))
        for (int i = 2; i < argc; ++i) RValue_CopyConstruct(values.arr->ElementAt(i - 2), &args[i]);
    fx->SetParameter(name, values);
    // Releases the local array only after the instance has taken what it needs from it.
    RValue_Free(&values);
}

void F_FxSetParameters(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, "fx_set_parameters")) return;
    EffectInstance* fx = FxOf(args, 0, "fx_set_parameters() - first parameter should be an FX object");
    if (!fx) return;
    // The kind is tested before the object pointer, since that field has meaning only for a
    // struct.
    if (args[1].Kind() != kValueStruct || !args[1].obj) {
        Runtime_Error("fx_set_parameters() - second parameter should be a parameter struct");
        return;
    }
    fx->SetParameters(args[1].obj);
}

constexpr char kSingleLayer[] = "tkAffectsSingleLayerOnly";

void F_FxGetSingleLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    if (!CountIs(argc, 1, "fx_get_single_layer")) return;
    EffectInstance* fx = FxOf(args, 0, "fx_get_single_layer() - parameter should be an FX object");
    if (!fx) return;
    // A property that was never set may be missing; null then counts as false. The pointer is
    // passed to Arg_GetBool as a one-element argument list, hence index 0.
    const RValue* value = fx->GetHostProperty(kSingleLayer);
    SetReal(result, value && Arg_GetBool(value, 0) ? 1 : 0);
}

void F_FxSetSingleLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, "fx_set_single_layer")) return;
    EffectInstance* fx = FxOf(args, 0, "fx_set_single_layer() - first parameter should be an FX object");
    if (!fx) return;
    // Parameter data is handed over as raw memory with a type and a count, so the flag is first
    // reduced to one byte of 0 or 1.
    const uint8_t single = Arg_GetBool(args, 1) ? 1 : 0;
    fx->SetParameterData(kSingleLayer, kEffectParamBool, 1, &single);
}

// A layer by name or id in the room the layer built-ins address; null when none.
CLayer* LayerOf(const RValue* args, CRoom** room) {
    *room = CLayerManager::GetTargetRoom();
    // A non-null layer therefore implies a non-null room, which lets callers test the layer alone
    // before using both.
    if (!*room) return nullptr;
    if (args[0].Kind() == kValueString) return CLayerManager::GetLayerFromName(*room, Arg_GetString(args, 0));
    return CLayerManager::GetLayerFromID(*room, Arg_GetInt32(args, 0));
}

void F_LayerSetFx(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, "layer_set_fx")) return;
    // Checked before the layer lookup, so a wrong second argument raises an error even when the
    // layer does not exist; a missing layer is ignored silently.
    if (!EffectInstance_IsFXObject(&args[1])) {
        Runtime_Error("layer_set_fx() - second parameter should be an FX object");
        return;
    }
    CRoom* room = nullptr;
    CLayer* layer = LayerOf(args, &room);
    if (!layer) return;
    // The two steps belong together: the layer holds the effect value, and the room keeps the ids
    // of layers that have one. layer_clear_fx undoes both.
    layer->SetEffect(args[1]);
    room->AddEffectLayer(layer->m_id);
}

void F_LayerGetFx(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, "layer_get_fx")) return;
    CRoom* room = nullptr;
    CLayer* layer = LayerOf(args, &room);
    // A layer whose effect was cleared holds undefined, which fails this test and gives -1 as a
    // missing layer does.
    if (!layer || !EffectInstance_IsFXObject(&layer->m_effect)) return;
    RValue_Free(&result);
    RValue_CopyConstruct(&result, &layer->m_effect);
}

void F_LayerClearFx(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, "layer_clear_fx")) return;
    CRoom* room = nullptr;
    CLayer* layer = LayerOf(args, &room);
    if (!layer) return;
    layer->SetEffect(RValue_Undefined());
    room->RemoveEffectLayer(layer->m_id);
}

void F_LayerEnableFx(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, "layer_enable_fx")) return;
    CRoom* room = nullptr;
    // Only the flag changes; the effect stays on the layer and can be switched on again without
    // setting it anew.
    if (CLayer* layer = LayerOf(args, &room)) layer->m_effectEnabled = Arg_GetBool(args, 1);
}

void F_LayerFxIsEnabled(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 1);
    if (!CountIs(argc, 1, "layer_fx_is_enabled")) return;
    CRoom* room = nullptr;
    if (CLayer* layer = LayerOf(args, &room)) SetReal(result, layer->m_effectEnabled ? 1 : 0);
}

}  // namespace

void Resource_RegisterEffectFunctions() {
    // The last argument is the number of arguments the script must pass; -1 accepts any number,
    // and that handler checks it itself.
    Builtin_Register("fx_create", F_FxCreate, 1);
    Builtin_Register("fx_get_name", F_FxGetName, 1);
    Builtin_Register("fx_get_parameter_names", F_FxGetParameterNames, 1);
    Builtin_Register("fx_get_parameter", F_FxGetParameter, 2);
    Builtin_Register("fx_get_parameters", F_FxGetParameters, 1);
    Builtin_Register("fx_get_single_layer", F_FxGetSingleLayer, 1);
    Builtin_Register("fx_set_parameter", F_FxSetParameter, -1);
    Builtin_Register("fx_set_parameters", F_FxSetParameters, 2);
    Builtin_Register("fx_set_single_layer", F_FxSetSingleLayer, 2);
    Builtin_Register("layer_set_fx", F_LayerSetFx, 2);
    Builtin_Register("layer_get_fx", F_LayerGetFx, 1);
    Builtin_Register("layer_clear_fx", F_LayerClearFx, 1);
    Builtin_Register("layer_enable_fx", F_LayerEnableFx, 2);
    Builtin_Register("layer_fx_is_enabled", F_LayerFxIsEnabled, 1);
}
