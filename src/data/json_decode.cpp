// Text to json-c trees (json-c's tokener with our nesting limit), and json-c trees to values and
// to map trees.
#include <json-c/json.h>

#include <cstdlib>
#include <cstring>

#include "core/array.h"
#include "core/console.h"
#include "core/gc_roots.h"
#include "core/plain_object.h"
#include "core/ref_array.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_id_table.h"
#include "data/ds_ids.h"
#include "data/ds_list.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "data/json.h"

namespace {

// Ints are read as doubles: json-c keeps every integer literal as 64 bits, and its 32-bit read
// would clamp.
double NumberOf(json_object* obj) {
    // A literal beyond 2^53 is therefore rounded to the nearest double.
    return json_object_get_double(obj);
}

// The string, or the int64 its "@i64@%llx$i64$" form carries.
void StringToValue(json_object* obj, RValue* result) {
    const char* text = json_object_get_string(obj);
    const int length = json_object_get_string_len(obj);
    // The two markers take 10 characters, so a length above 10 guarantees at least one character
    // between them. The hex scan stops by itself at the '$': "@i64@ff$i64$" gives 255. Reading as
    // unsigned and then casting restores negative numbers, which are stored as 16 hex digits in
    // two's complement.
    if (length > 10 && std::strncmp(text, "@i64@", 5) == 0 && std::strcmp(text + length - 5, "$i64$") == 0) {
        result->v64 = static_cast<int64_t>(std::strtoull(text + 5, nullptr, 16));
        result->flags = 0;
        result->kind = kValueInt64;
        return;
    }
    RValue_InitString(result, text);
    result->flags = 0;
}

void SetReal(RValue* result, double real) {
    result->real = real;
    result->flags = 0;
    result->kind = kValueNumber;
}

void SetNullPtr(RValue* result) {
    result->ptr = nullptr;
    result->flags = 0;
    result->kind = kValuePtr;
}

// A value for a map or list entry: nested maps and lists get new ids and their marks.
// `null_value` is what JSON null becomes.
void EntryValue(json_object* obj, RValue* value, bool null_is_undefined) {
    // Map entries pass false and get a null pointer for JSON null, while list entries pass true
    // and get undefined.
    switch (json_object_get_type(obj)) {
        case json_type_null:
            if (null_is_undefined) {
                RValue_MakeUndefined(value);
            } else {
                SetNullPtr(value);
            }
            return;
        case json_type_object:
            SetReal(value, Json_ObjectToNewMap(obj));
            // The mark has to be added after SetReal, which overwrites the whole kind word.
            // EncodeValue relies on it to tell a nested map from a plain number.
            value->kind |= kDsMarkMap;
            return;
        case json_type_array: {
            auto* list = new CDS_List();
            // The list is filled before it gets a slot, so containers nested inside it reserve
            // their ids before it does.
            Json_FillList(obj, list);
            const int32_t id = DsList_ReserveSlot();
            if (id < 0) {
                delete list;
            } else {
                // From here on the id table holds the list, and the entry refers to it by number
                // alone.
                DsListTable().Store(id, list);
            }
            SetReal(value, id);
            value->kind |= kDsMarkList;
            return;
        }
        default:
            Json_ScalarToValue(obj, value);
    }
}

// Destroys the nested container a refused entry named.
void DropNested(const RValue& value) {
    // EntryValue stores the id as a real, so it is cast back here. A value with neither mark is a
    // plain scalar, and nothing is destroyed.
    const int32_t id = static_cast<int32_t>(value.real);
    if (value.kind & kDsMarkMap) DsMap_Destroy(id);
    if (value.kind & kDsMarkList) DsList_Destroy(id);
}

}  // namespace

// Returns a tree the caller must release with json_object_put, or nullptr. The text "null" also
// gives nullptr without an error, because json-c represents JSON null as a null pointer, so the
// result alone does not tell the two cases apart.
json_object* Json_Parse(const char* text, const char* who, bool report, bool* too_deep) {
    if (too_deep) *too_deep = false;
    if (!text) return nullptr;
    json_tokener* tokener = json_tokener_new_ex(kJsonMaxDepth);
    if (!tokener) return nullptr;
    // Length -1 makes json-c read up to the terminating NUL. That ending is what completes a bare
    // number such as 12, which could otherwise still continue, and what turns a cut-off text into
    // an error.
    json_object* obj = json_tokener_parse_ex(tokener, text, -1);
    const json_tokener_error error = json_tokener_get_error(tokener);
    if (error != json_tokener_success) {
        json_object_put(obj);
        obj = nullptr;
        // A depth error is printed even when the caller asked for no report. The message needs the
        // tokener's end position, so the tokener is freed after this.
        if (report || error == json_tokener_error_depth)
            DebugConsole().Output("%s : %s at offset %zu\n", who, json_tokener_error_desc(error),
                                  json_tokener_get_parse_end(tokener));
        if (too_deep) *too_deep = error == json_tokener_error_depth;
    }
    json_tokener_free(tokener);
    return obj;
}

// Overwrites the result without releasing it, so it must hold nothing that needs freeing. Objects
// and arrays leave it untouched; Json_DecodeValue handles those.
void Json_ScalarToValue(json_object* obj, RValue* result) {
    switch (json_object_get_type(obj)) {
        case json_type_null:
            SetNullPtr(result);
            break;
        case json_type_boolean:
            SetReal(result, json_object_get_boolean(obj) ? 1.0 : 0.0);
            break;
        case json_type_double:
        case json_type_int:
            SetReal(result, NumberOf(obj));
            break;
        case json_type_string:
            StringToValue(obj, result);
            break;
        default:
            break;
    }
}

// Releases the old content in each case before writing the new one. Nested objects and arrays come
// back here through Json_ObjectToStruct and Json_ArrayToValue, so the recursion is as deep as the
// tree.
void Json_DecodeValue(RValue* result, json_object* obj) {
    const json_type type = json_object_get_type(obj);
    switch (type) {
        case json_type_null:
        case json_type_boolean:
        case json_type_double:
        case json_type_int:
        case json_type_string:
            RValue_Free(result);
            Json_ScalarToValue(obj, result);
            break;
        case json_type_object:
            RValue_Free(result);
            Json_ObjectToStruct(result, obj);
            break;
        case json_type_array:
            RValue_Free(result);
            Json_ArrayToValue(result, obj);
            break;
    }
}

void Json_ArrayToValue(RValue* result, json_object* obj) {
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    result->arr = array;
    result->flags = 0;
    result->kind = kValueArray;
    // Decoding the elements allocates further arrays and structs, so the new array is rooted for
    // the whole loop.
    const GCRootScope root(array);
    // Last to first, so the first store gives the array its full length.
    for (size_t i = json_object_array_length(obj); i-- > 0;) {
        // With three elements the loop visits 2, 1, 0. An empty JSON array skips it and leaves the
        // new array as created.
        RValue element = RValue_Undefined();
        Json_DecodeValue(&element, json_object_array_get_idx(obj, i));
        Array_SetElement(result, &element, nullptr, static_cast<int32_t>(i));
        RValue_Free(&element);
    }
}

void Json_ObjectToStruct(RValue* result, json_object* obj) {
    RValue_NewStruct(result);
    result->flags = 0;
    HbObjectBase* object = result->obj;
    Object_InitPlain(object);
    object->m_className = "___struct___";
    // Rooted before the members are decoded, since nested members allocate objects of their own.
    const GCRootScope root(object);
    json_object_object_foreach(obj, name, member) {
        RValue value = RValue_Undefined();
        Json_DecodeValue(&value, member);
        object->DefineValue(name, value, 0);
        RValue_Free(&value);
    }
}

// Returns the id of the new map, or -1 when no slot is free; the map is then deleted here because
// nothing else refers to it.
int Json_ObjectToNewMap(json_object* obj) {
    // Nested objects re-enter this function and Json_FillMap while the lock is held, so the lock
    // must be one that its own thread can take again.
    const DsLockScope lock;
    auto* map = new CDS_Map(kDsMapDefaultBuckets);
    Json_FillMap(obj, map);
    const int32_t id = DsMap_ReserveSlot();
    if (id < 0) {
        delete map;
        return -1;
    }
    DsMapIdTable().Store(id, map);
    return id;
}

// Adds to what the map already holds. A tree that is not an object changes nothing.
void Json_FillMap(json_object* obj, CDS_Map* map) {
    if (json_object_get_type(obj) != json_type_object) return;
    const DsLockScope lock;
    json_object_object_foreach(obj, name, member) {
        RValue key;
        RValue_InitString(&key, name);
        key.flags = 0;
        RValue value = RValue_Undefined();
        EntryValue(member, &value, false);
        // A refused value may name a map or list that EntryValue has just registered. No entry
        // would refer to it, so it is destroyed before its id is lost.
        if (!map->Add(key, value)) DropNested(value);
        RValue_Free(&value);
        RValue_Free(&key);
    }
}

// Appends in array order after the existing items; a tree that is not an array changes nothing.
void Json_FillList(json_object* array, CDS_List* list) {
    if (json_object_get_type(array) != json_type_array) return;
    const DsLockScope lock;
    const size_t count = json_object_array_length(array);
    for (size_t i = 0; i < count; ++i) {
        RValue value = RValue_Undefined();
        EntryValue(json_object_array_get_idx(array, i), &value, true);
        list->Add(value);
        RValue_Free(&value);
    }
}
