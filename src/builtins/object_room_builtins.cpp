// The object and room rows of the resource family: object definitions and their parents, and the
// stored room definitions (a running room is a copy, so changes show the next time a room is built).
#include <cstring>

#include "builtins/resource_functions.h"
#include "builtins/resource_results.h"
#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/rvalue.h"
#include "room/camera_manager.h"
#include "room/room.h"
#include "room/room_list.h"
#include "run/object.h"

using resource_results::SetReal;
using resource_results::SetString;

namespace {

// Objects -------------------------------------------------------------------------------------

CObject* ObjectArg(RValue* args, int index) {
    return Object_Data(Arg_GetInt32(args, index));
}

void F_ObjectExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, Object_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_ObjectGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetString(result, Object_Name(Arg_GetInt32(args, 0)));
}

template <int32_t CObject::*Field>
void F_ObjectIndex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CObject* object = ObjectArg(args, 0);
    SetReal(result, object ? object->*Field : -1);
}

template <int32_t kBit>
void F_ObjectGetFlag(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CObject* object = ObjectArg(args, 0);
    SetReal(result, object && (object->m_flags & kBit) ? 1 : 0);
}

template <int32_t kBit>
void F_ObjectSetFlag(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CObject* object = ObjectArg(args, 0);
    if (!object) return;
    if (Arg_GetBool(args, 1))
        object->m_flags |= kBit;
    else
        object->m_flags &= ~kBit;
}

void F_ObjectGetPhysics(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CObject* object = ObjectArg(args, 0);
    SetReal(result, object && object->m_usesPhysics ? 1 : 0);
}

void F_ObjectIsAncestor(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const CObject* object = ObjectArg(args, 0);
    SetReal(result, object && object->InheritsFrom(Arg_GetInt32(args, 1)) ? 1 : 0);
}

void F_ObjectSetSprite(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CObject* object = ObjectArg(args, 0)) object->m_spriteIndex = Arg_GetInt32(args, 1);
}

void F_ObjectSetMask(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CObject* object = ObjectArg(args, 0)) object->m_maskIndex = Arg_GetInt32(args, 1);
}

void F_ObjectSetParent(RValue&, CInstance*, CInstance*, int, RValue* args) {
    switch (Object_SetParent(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1))) {
        case kParentCycle:
            Runtime_Error("Creating a cycle in the parent relation.");
            return;
        case kParentMissing:
            Runtime_Error("Setting a non-existing parent.");
            return;
        default:
            return;
    }
}

void F_ObjectAdd(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Object_Add());
}

void F_ObjectDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (!Object_Exists(id)) {
        SetReal(result, 0);
        Runtime_Error("Trying to delete non-existing object.");
        return;
    }
    SetReal(result, Object_Delete(id) ? 1 : 0);
}

void F_ObjectEventClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const CObject* object = ObjectArg(args, 0);
    if (object && object->GetOwnEvent(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2))) Object_BuildEventLists();
}

void F_ObjectEventAdd(RValue&, CInstance*, CInstance*, int, RValue*) {
    DebugConsole().Output("object_event_add :: deprecated function\n");
}

// Rooms ---------------------------------------------------------------------------------------

CRoom* RoomArg(RValue* args, int index) {
    return Room_Data(Arg_GetInt32(args, index));
}

// The view record of a room for a view index 0..7; null for anything else.
RoomView* ViewArg(RValue* args) {
    CRoom* room = RoomArg(args, 0);
    const int32_t view = Arg_GetInt32(args, 1);
    if (!room || view < 0 || view > 7) return nullptr;
    return room->m_views[view];
}

void F_RoomExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, Room_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_RoomGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetString(result, Room_NameOf(Arg_GetInt32(args, 0)));
}

void F_RoomSetWidth(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args, 0)) room->m_width = Arg_GetInt32(args, 1);
}

void F_RoomSetHeight(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args, 0)) room->m_height = Arg_GetInt32(args, 1);
}

void F_RoomSetCaption(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CRoom* room = RoomArg(args, 0);
    if (!room) return;
    const char* text = Arg_GetString(args, 1);
    char* copy = String_Duplicate(text ? text : "");
    MemoryManager::Free(room->m_caption);
    room->m_caption = copy;
}

void F_RoomSetPersistent(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args, 0)) room->m_persistent = Arg_GetBool(args, 1);
}

void F_RoomSetBackgroundColour(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CRoom* room = RoomArg(args, 0);
    if (!room) return;
    room->m_colour = Arg_GetUint32(args, 1);
    room->m_showColour = Arg_GetBool(args, 2);
}

void F_RoomSetViewEnabled(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (CRoom* room = RoomArg(args, 0)) room->m_viewsEnabled = Arg_GetBool(args, 1);
}

void F_RoomSetViewport(RValue&, CInstance*, CInstance*, int, RValue* args) {
    RoomView* view = ViewArg(args);
    if (!view) return;
    view->visible = Arg_GetBool(args, 2);
    view->portX = Arg_GetInt32(args, 3);
    view->portY = Arg_GetInt32(args, 4);
    view->portWidth = Arg_GetInt32(args, 5);
    view->portHeight = Arg_GetInt32(args, 6);
}

void F_RoomGetViewport(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const RoomView* view = ViewArg(args);
    const double values[5] = {
        view && view->visible ? 1.0 : 0.0, view ? view->portX : 0.0,      view ? view->portY : 0.0,
        view ? view->portWidth : 0.0,      view ? view->portHeight : 0.0,
    };
    RValue_Free(&result);
    result.arr = RefDynamicArrayOfRValue::New();
    result.flags = 0;
    result.kind = kValueArray;
    if (!result.arr->Resize(5)) return;
    for (int32_t i = 0; i < 5; ++i) *result.arr->ElementAt(i) = RValue_Real(values[i]);
}

void F_RoomGetCamera(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const RoomView* view = ViewArg(args);
    SetReal(result, view ? view->cameraId : -1);
}

void F_RoomSetCamera(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (RoomView* view = ViewArg(args)) view->cameraId = Arg_GetInt32(args, 2);
}

void F_RoomAdd(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Room_Add());
}

void F_RoomDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t copy = Room_Duplicate(Arg_GetInt32(args, 0));
    SetReal(result, copy);
    CRoom* room = Room_Data(copy);
    if (!room) return;
    // The copy's cameras belong to the new room, not to the room that is running now.
    for (RoomView* view : room->m_views) {
        if (!view || view->cameraId == -1) continue;
        if (CCamera* camera = CCameraManager::GetCamera(view->cameraId)) camera->m_clone = false;
    }
}

void F_RoomAssign(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (!Room_Assign(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1))) Runtime_Error("Error assigning a room.");
}

void F_RoomInstanceAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CRoom* room = RoomArg(args, 0);
    if (!room) {
        SetReal(result, -1);
        return;
    }
    SetReal(result,
            room->AddInstanceRecord(Arg_GetInt32(args, 3), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2)));
}

void F_RoomInstanceClear(RValue&, CInstance*, CInstance*, int, RValue*) {}

}  // namespace

void Resource_RegisterObjectFunctions() {
    Builtin_Register("object_exists", F_ObjectExists, 1);
    Builtin_Register("object_get_name", F_ObjectGetName, 1);
    Builtin_Register("object_get_sprite", F_ObjectIndex<&CObject::m_spriteIndex>, 1);
    Builtin_Register("object_get_solid", F_ObjectGetFlag<kObjectSolid>, 1);
    Builtin_Register("object_get_visible", F_ObjectGetFlag<kObjectVisible>, 1);
    Builtin_Register("object_get_persistent", F_ObjectGetFlag<kObjectPersistent>, 1);
    Builtin_Register("object_get_mask", F_ObjectIndex<&CObject::m_maskIndex>, 1);
    Builtin_Register("object_get_parent", F_ObjectIndex<&CObject::m_parentIndex>, 1);
    Builtin_Register("object_get_physics", F_ObjectGetPhysics, 1);
    Builtin_Register("object_is_ancestor", F_ObjectIsAncestor, 2);
    Builtin_Register("object_set_sprite", F_ObjectSetSprite, 2);
    Builtin_Register("object_set_solid", F_ObjectSetFlag<kObjectSolid>, 2);
    Builtin_Register("object_set_visible", F_ObjectSetFlag<kObjectVisible>, 2);
    Builtin_Register("object_set_persistent", F_ObjectSetFlag<kObjectPersistent>, 2);
    Builtin_Register("object_set_mask", F_ObjectSetMask, 2);
    Builtin_Register("object_set_parent", F_ObjectSetParent, 2);
    Builtin_Register("object_add", F_ObjectAdd, 0);
    Builtin_Register("object_delete", F_ObjectDelete, 1);
    Builtin_Register("object_event_clear", F_ObjectEventClear, 3);
    Builtin_Register("object_event_add", F_ObjectEventAdd, 4);
}

void Resource_RegisterRoomFunctions() {
    const bool layers = GameDataV2;
    Builtin_Register("room_exists", F_RoomExists, 1);
    Builtin_Register("room_get_name", F_RoomGetName, 1);
    Builtin_Register("room_set_width", F_RoomSetWidth, 2);
    Builtin_Register("room_set_height", F_RoomSetHeight, 2);
    Builtin_Register("room_set_caption", F_RoomSetCaption, 2);
    Builtin_Register("room_set_persistent", F_RoomSetPersistent, 2);
    Builtin_Register("room_set_background_color", F_RoomSetBackgroundColour, 3);
    Builtin_Register("room_set_background_colour", F_RoomSetBackgroundColour, 3);
    if (layers) {
        Builtin_Register("room_set_viewport", F_RoomSetViewport, 7);
        Builtin_Register("room_get_viewport", F_RoomGetViewport, 2);
    }
    Builtin_Register("room_set_view_enabled", F_RoomSetViewEnabled, 2);
    Builtin_Register("room_add", F_RoomAdd, 0);
    Builtin_Register("room_duplicate", F_RoomDuplicate, 1);
    Builtin_Register("room_assign", F_RoomAssign, 2);
    Builtin_Register("room_instance_add", F_RoomInstanceAdd, 4);
    Builtin_Register("room_instance_clear", F_RoomInstanceClear, 1);
    if (layers) {
        Builtin_Register("room_get_camera", F_RoomGetCamera, 2);
        Builtin_Register("room_set_camera", F_RoomSetCamera, 3);
    }
}
