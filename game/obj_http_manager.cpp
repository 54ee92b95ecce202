// objHttpManager: the one instance that routes each HTTP reply to the listener registered for its
// request id.
#include "builtins/misc_builtins.h"
#include "game/game_code.h"
#include "game/game_functions.h"

namespace game {

namespace {

// async_load's "status" while a request only reports progress; its reply is still to come.
constexpr double kHttpProgress = 1;

// A key the map lacks comes back as undefined, not as an error, so callers check the kind before
// they use the value as a number.
Value MapValue(CInstance* self, const Value& map, const char* key) {
    const Value name = Text(key);
    return Call(self, self, g_fn_ds_map_find_value, map.v, name.v);
}

}  // namespace

// Keeps a single manager alive, then gives it an empty handler table and the two methods other
// code calls to fill it. The table has to be written before any reply event reads it.
void tsk_Object_objHttpManager_Create_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_objHttpManager_Create_0", self);
    frame.Line(0);
    const Value object = ReadBuiltin(self, g_var_object_index);
    // The count includes this instance, so 2 means another one exists as well. Being counted is
    // not enough to go: only an instance that is not the first found destroys itself, so the first
    // keeps its table and the records in it.
    if (CallBuiltin(self, self, "instance_number", object.v).Real() >= 2) {
        const Value own = ReadBuiltin(self, g_var_id);
        const Value first = Call(self, self, g_fn_instance_find, object.v, Num(0));
        if (Compare(own.v, first.v) != 0) {
            frame.Line(1);
            CallBuiltin(self, self, "instance_destroy");
            // Destroying an instance does not end its running event; without this return the
            // duplicate would go on to build a table and methods of its own.
            return;
        }
    }
    frame.Line(4);
    HbObjectBase* site = EventStatic("tsk_Object_objHttpManager_Create_0");
    Write(self, g_var_requestHandlers,
          StructLiteral(self, other, site, g_var____struct___12,
                        tsk_Script____struct___12_tsk_Object_objHttpManager_Create_0, g_fn___NewTSKObject__)
              .v);
    frame.Line(5);
    Value method;
    // Both methods are bound to this instance, so their self is the manager whoever calls them,
    // and they reach its requestHandlers.
    RValue_NewMethod(
        &method.v, tsk_Script_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0,
        self);
    Write(self, g_var_register, method.v);
    frame.Line(9);
    RValue_NewMethod(
        &method.v, tsk_Script_anon_tsk_Object_objHttpManager_Create_0_7373_tsk_Object_objHttpManager_Create_0,
        self);
    Write(self, g_var_unregister, method.v);
}

// Writes no fields: the handler table starts as an empty struct and gains one member per
// registered request id.
RValue& tsk_Script____struct___12_tsk_Object_objHttpManager_Create_0(CInstance* self, CInstance*,
                                                                     RValue& result, int, RValue**) {
    ConstructorFrame frame("tsk_Script____struct___12_tsk_Object_objHttpManager_Create_0", self, result,
                           &g_script_tsk_Script____struct___12_tsk_Object_objHttpManager_Create_0);
    return result;
}

// Builds one handler record. The callback comes first and the listener second, the reverse of
// register's own order.
RValue&
tsk_Script____struct___13_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0(
    CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    ConstructorFrame frame(
        "tsk_Script____struct___13_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_"
        "Create_0",
        self, result,
        &g_script_tsk_Script____struct___13_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0);
    frame.Line(0);
    Write(self, g_var_asyncCallback, Argument(argc, args, 0));
    frame.Line(1);
    Write(self, g_var_asyncListener, Argument(argc, args, 1));
    return result;
}

// register(id, asyncListener, asyncCallback): a later registration of the same id replaces the
// earlier one.
RValue& tsk_Script_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0(
    CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    ScriptFrame frame(
        "tsk_Script_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0", self,
        result,
        &g_script_tsk_Script_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0);
    frame.Line(1);
    // Arguments 2 and 1 are passed swapped to suit the constructor: register(7, L, C) hands it (C,
    // L), which stores C as asyncCallback and L as asyncListener under id 7.
    const Value record = StructLiteral(
        self, other, frame.Static(), g_var____struct___13,
        tsk_Script____struct___13_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_objHttpManager_Create_0,
        g_fn___NewTSKObject__, Argument(argc, args, 2), Argument(argc, args, 1));
    frame.Line(5);
    const Value table = Read(self, g_var_requestHandlers);
    CallBuiltin(self, self, "variable_struct_set", table.v, Argument(argc, args, 0), record.v);
    frame.Line(6);
    // Returns the id it was given, so a caller can keep it for a later unregister.
    RValue_CopyConstruct(&result, &Argument(argc, args, 0));
    return result;
}

// unregister(id)
RValue& tsk_Script_anon_tsk_Object_objHttpManager_Create_0_7373_tsk_Object_objHttpManager_Create_0(
    CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    ScriptFrame frame(
        "tsk_Script_anon_tsk_Object_objHttpManager_Create_0_7373_tsk_Object_objHttpManager_Create_0", self,
        result,
        &g_script_tsk_Script_anon_tsk_Object_objHttpManager_Create_0_7373_tsk_Object_objHttpManager_Create_0);
    frame.Line(10);
    const Value table = Read(self, g_var_requestHandlers);
    // Once its record is gone, a reply that still arrives for this id fails the lookup in the HTTP
    // event and is dropped.
    CallBuiltin(self, self, "variable_struct_remove", table.v, Argument(argc, args, 0));
    return result;
}

// The asynchronous HTTP event. It finds the record by the reply's id, calls its listener, then
// removes the record, so each registration serves one final reply.
void tsk_Object_objHttpManager_Other_62(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_objHttpManager_Other_62", self);
    frame.Line(0);
    const Value reply = ReadBuiltin(self, g_var_async_load);
    const Value request = MapValue(self, reply, "id");
    // A progress report is not the reply: the record waits for the final event.
    const Value status = MapValue(self, reply, "status");
    // Status 1 leaves the record in place. Any other number goes on, 0 and negative values alike,
    // so a failed request also reaches its listener; so does a reply whose status is not a number.
    if (status.IsNumber() && status.Real() == kHttpProgress) return;
    frame.Line(1);
    const Value table = Read(self, g_var_requestHandlers);
    // Replies to requests that nobody registered here, or that were unregistered meanwhile, end at
    // this point.
    if (!Call(self, self, g_fn_variable_struct_exists, table.v, request.v).Bool()) return;
    frame.Line(3);
    const Value handler = Call(self, self, g_fn_variable_struct_get, table.v, request.v);
    Value listener, callback;
    // Both members are read before the listener runs, as it may change the table.
    Variable_ReadFromValue(&handler.v, g_var_asyncListener.id, kNoIndex, &listener.v, false, false);
    Variable_ReadFromValue(&handler.v, g_var_asyncCallback.id, kNoIndex, &callback.v, false, false);
    frame.Line(6);
    // The manager does not call the callback itself: the listener receives it after the reply map
    // and decides what to do with it.
    CallMethod(self, other, listener.v, reply.v, callback.v);
    frame.Line(7);
    // The listener may have run code that replaced the table: the current one loses the record.
    const Value current = Read(self, g_var_requestHandlers);
    // Only this id is removed, so a request the listener registered under another id during the
    // call keeps its record.
    CallBuiltin(self, self, "variable_struct_remove", current.v, request.v);
}

void tsk_Object_objHttpManager_PreCreate_0(CInstance* self, CInstance* other) {
    EventFrame frame("tsk_Object_objHttpManager_PreCreate_0", self);
    Perform_Event_Inherited(self, other);
}

}  // namespace game
