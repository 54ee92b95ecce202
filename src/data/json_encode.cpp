// Values and map trees to json-c trees, and json-c trees to text.
#include <json-c/json.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/function_object.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/value_text.h"
#include "core/variable_names.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_id_table.h"
#include "data/ds_list.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "data/json.h"

namespace {

// Lets the builders below leave early, or through a thrown script error, without leaking a
// half-built tree. On success they call release() and pass the reference to the caller.
struct JsonPut {
    void operator()(json_object* obj) const { json_object_put(obj); }
};
using JsonHolder = std::unique_ptr<json_object, JsonPut>;

// Containers entered by the running encoding; guarded by "DsMutex", which the encoder holds.
int g_encodeDepth = 0;
// Stays set once a container was refused for depth, until Json_EncodeReset clears it. The refused
// container itself appears as null in the tree, so this flag is what tells a cut from a real null.
bool g_encodeTooDeep = false;

// One container level: counts the depth and, when `guard` is set, puts the container on the
// recursion guard's path. Both are undone on every way out, a thrown script error included.
class EncodeLevel {
public:
    // The container counts as entered when both checks have passed. With the depth at
    // kJsonMaxDepth it is refused and the flag is set; a failed guard entry refuses it without
    // setting the flag.
    EncodeLevel(const void* container, bool guard) : m_container(container) {
        if (g_encodeDepth >= kJsonMaxDepth) {
            g_encodeTooDeep = true;
            return;
        }
        if (guard) {
            m_index = RecursionGuard_Add(container);
            if (m_index < 0) return;
        }
        ++g_encodeDepth;
        m_entered = true;
    }
    // Undoes exactly what the constructor did: nothing for a refused container, and just the depth
    // for one that was not put on the guard's path.
    ~EncodeLevel() {
        if (!m_entered) return;
        --g_encodeDepth;
        if (m_index >= 0) RecursionGuard_Remove(m_index, m_container);
    }
    // A copy would lower the depth and leave the guard's path a second time.
    EncodeLevel(const EncodeLevel&) = delete;
    EncodeLevel& operator=(const EncodeLevel&) = delete;
    bool Entered() const { return m_entered; }

private:
    const void* m_container;
    int32_t m_index = -1;
    bool m_entered = false;
};

json_object* EncodeValue(const RValue* value);

// Keys that are non-empty strings are used directly; others are formatted into a buffer shared by
// the whole loop. Nested maps run their own call with their own buffer, so the name stays valid
// while the value is encoded.
json_object* MapToObject(const CDS_Map* map) {
    JsonHolder object(json_object_new_object());
    if (!object) return nullptr;
    char* buffer = nullptr;
    char* cursor = nullptr;
    int32_t capacity = 0;
    // Holds a reference to the pointer, not a copy, so it frees whatever buffer the formatting
    // ended up with, also when an error is thrown.
    struct FreeBuffer {
        char*& buffer;
        ~FreeBuffer() { MemoryManager::Free(buffer); }
    } free_buffer{buffer};
    map->ForEach([&](const DsMapEntry& entry) {
        const char* name;
        if (entry.key.Kind() == kValueString && entry.key.str && entry.key.str->m_text &&
            entry.key.str->m_text[0]) {
            name = entry.key.str->m_text;
        } else {
            // Rewinds to the start and clears the previous key's text, so the buffer is reused
            // instead of allocated per key.
            cursor = buffer;
            if (buffer) *buffer = '\0';
            RValue_FormatText(cursor, buffer, capacity, &entry.key);
            name = buffer ? buffer : "";
        }
        json_object* member = EncodeValue(&entry.value);
        // A later key of the same name takes the last position.
        if (json_object_object_get_ex(object.get(), name, nullptr))
            json_object_object_del(object.get(), name);
        // The flag makes json-c skip its own search for the name, which is why an equal name is
        // deleted first; without that the object would hold it twice. json-c copies the name, so
        // the buffer may be overwritten for the next key.
        json_object_object_add_ex(object.get(), name, member, JSON_C_OBJECT_ADD_KEY_IS_NEW);
    });
    return object.release();
}

// Items without a JSON form are added as null, so positions in the array match those in the list.
json_object* ListToArray(const CDS_List* list) {
    const int32_t count = list->Size();
    JsonHolder array(json_object_new_array_ext(count));
    if (!array) return nullptr;
    auto* entries = const_cast<CDS_List*>(list);
    for (int32_t i = 0; i < count; ++i) json_object_array_add(array.get(), EncodeValue(entries->Get(i)));
    return array.release();
}

json_object* ArrayToJson(RefDynamicArrayOfRValue* array) {
    const int32_t length = array->m_length;
    JsonHolder json(json_object_new_array_ext(length));
    if (!json) return nullptr;
    // The length is tested again on each pass: if the array shrinks while an element is being
    // encoded, the loop stops before reading past its end. Elements added meanwhile are left out.
    for (int32_t i = 0; i < length && i < array->m_length; ++i)
        json_object_array_add(json.get(), EncodeValue(&array->m_items[i]));
    return json.release();
}

// Walks the property map's slots, so members come out in slot order. Empty slots, unset values and
// function members are left out, and a struct without a property map gives an empty object.
json_object* StructToObject(HbObjectBase* obj) {
    JsonHolder object(json_object_new_object());
    if (!object) return nullptr;
    const PropertyMap* map = obj->m_map;
    for (uint32_t i = 0; map && i < map->Capacity(); ++i) {
        const PropertyMap::Slot& entry = map->SlotAt(i);
        if (entry.hash == 0 || !entry.value) continue;
        const RValue* value = entry.value;
        if (value->Kind() == kValueUnset) continue;
        if (value->Kind() == kValueStruct && JS_IsFunctionObject(value->obj)) continue;
        const char* name = Variable_GetName(entry.key);
        if (!name) name = "";
        json_object_object_add(object.get(), name, EncodeValue(value));
    }
    return object.release();
}

// The container id a marked value names; -1 when its number is no id.
int64_t MarkedId(const RValue* value) {
    // Works on a copy with the mark bits removed, so that the payload is read as that of a plain
    // number.
    RValue number = *value;
    number.kind &= kValueKindMask;
    const double real = RValue_NumericPayload(&number);
    // The range test comes before the cast and also rejects NaN, which fails both comparisons. 3.7
    // gives 3, while -0.5 and 2147483648 give -1.
    return real >= 0 && real < 2147483648.0 ? static_cast<int64_t>(real) : -1;
}

// Picks the plainest form that keeps the value: a 32-bit int, a double when the conversion is
// exact, otherwise tagged hex text that StringToValue turns back into an int64. 5000000000 becomes
// a double; 9007199254740993 (2^53 + 1) has no exact double and becomes
// "@i64@20000000000001$i64$".
json_object* EncodeInt64(int64_t v) {
    if (v >= -2147483647 && v <= 2147483646) return json_object_new_int(static_cast<int32_t>(v));
    const double d = static_cast<double>(v);
    // The largest int64 rounds up to 2^63 as a double, and casting that back would overflow. The
    // range test stops it first, so it goes out as text.
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<int64_t>(d) == v)
        return json_object_new_double(d);
    char text[48];
    std::snprintf(text, sizeof text, "@i64@%llx$i64$", static_cast<unsigned long long>(v));
    return json_object_new_string(text);
}

// Returns a new reference, or nullptr, which json-c stores as JSON null. Containers that are
// missing, already being encoded or too deep all end as null, so a cycle is cut where it closes.
json_object* EncodeValue(const RValue* value) {
    const uint32_t kind_word = value->kind;
    // The marks are tested before the kind, because a marked value is otherwise a plain number and
    // its id would be written instead of the container's content.
    if (kind_word & kDsMarkMap) {
        const CDS_Map* map = DsMapIdTable().Get(MarkedId(value));
        if (!map || RecursionGuard_Contains(map)) return nullptr;
        const EncodeLevel level(map, true);
        return level.Entered() ? MapToObject(map) : nullptr;
    }
    if (kind_word & kDsMarkList) {
        const CDS_List* list = DsListTable().Get(MarkedId(value));
        if (!list || RecursionGuard_Contains(list)) return nullptr;
        const EncodeLevel level(list, true);
        return level.Entered() ? ListToArray(list) : nullptr;
    }
    // Other bits above the kind mask have no JSON form, so such a value is null whatever its kind.
    if (kind_word & ~kValueKindMask) return nullptr;
    switch (value->Kind()) {
        case kValueNumber:
            return json_object_new_double(value->real);
        case kValueString: {
            const RefString* record = value->str;
            // A string without text becomes "" rather than null, so it stays a string when read
            // back.
            if (!record || !record->m_text) return json_object_new_string("");
            return json_object_new_string_len(record->m_text, static_cast<int>(std::strlen(record->m_text)));
        }
        case kValueArray: {
            RefDynamicArrayOfRValue* array = value->arr;
            if (!array || RecursionGuard_Contains(array)) return nullptr;
            // The level lives until the return expression has been evaluated, so the array is on
            // the guard's path while its elements are encoded and leaves it afterwards. The same
            // array may then appear again as a sibling.
            const EncodeLevel level(array, true);
            return level.Entered() ? ArrayToJson(array) : nullptr;
        }
        case kValuePtr: {
            if (!value->ptr) return nullptr;
            char text[32];
            std::snprintf(text, sizeof text, "%p", value->ptr);
            return json_object_new_string(text);
        }
        case kValueStruct: {
            HbObjectBase* obj = value->obj;
            if (!obj || RecursionGuard_Contains(obj)) return nullptr;
            const EncodeLevel level(obj, true);
            return level.Entered() ? StructToObject(obj) : nullptr;
        }
        case kValueInt32:
            return json_object_new_int(value->v32);
        case kValueInt64:
            return EncodeInt64(value->v64);
        case kValueBool:
            // Bools keep their state in the real field, as numbers do.
            return json_object_new_boolean(value->real != 0.0);
        default:  // undefined, vec3, vec4, vec44, accessor, null, iterator, unset
            return nullptr;
    }
}

// --- Text ---

// Bytes written as an escape: below 0x20, '"', '/' and '\\'.
constexpr bool NeedsEscape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '/' || c == '\\';
}

// Copies unescaped stretches in one go: `run` is the start of the stretch not yet written. For a"b
// the quote at index 1 flushes a, writes \" and moves `run` to 2; the append after the loop writes
// b.
void WriteString(std::string& out, const char* text, size_t length) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    size_t run = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!NeedsEscape(c)) continue;
        out.append(text + run, i - run);
        run = i + 1;
        switch (c) {
            case '\b':
                out.append("\\b", 2);
                break;
            case '\t':
                out.append("\\t", 2);
                break;
            case '\n':
                out.append("\\n", 2);
                break;
            case '\r':
                out.append("\\r", 2);
                break;
            case '"':
            case '/':
            case '\\':
                out.push_back('\\');
                out.push_back(static_cast<char>(c));
                break;
            default: {
                const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                out.append(escape, 6);
            }
        }
    }
    out.append(text + run, length - run);
    out.push_back('"');
}

// "%.32g", then ".0" when that holds no '.'; NaN and the infinities as strings.
void WriteDouble(std::string& out, double real) {
    if (std::isnan(real)) {
        out.append("\"nan\"");
        return;
    }
    if (std::isinf(real)) {
        out.append(real < 0 ? "\"-infinity\"" : "\"infinity\"");
        return;
    }
    char text[64];
    // Does what printf would do in the C locale but ignores the current locale, so the decimal
    // separator is a point. The 64 bytes leave room for 32 digits, sign, point and exponent.
    const auto written = std::to_chars(text, text + sizeof text, real, std::chars_format::general, 32);
    const size_t length = static_cast<size_t>(written.ptr - text);
    out.append(text, length);
    // Keeps whole numbers recognisable as reals: 1 is written as 1.0, and a parser reads it as a
    // double again.
    if (!std::memchr(text, '.', length)) out.append(".0", 2);
}

void WriteInt(std::string& out, int64_t v) {
    char text[24];
    const auto written = std::to_chars(text, text + sizeof text, v);
    out.append(text, static_cast<size_t>(written.ptr - text));
}

}  // namespace

// Appends to `out` without clearing it and calls itself for members and elements. A list of 1 and
// 2 held as doubles gives [ 1.0, 2.0 ]; empty containers give { } and [ ].
void Json_WriteText(json_object* obj, std::string& out) {
    switch (json_object_get_type(obj)) {
        case json_type_null:
            out.append("null", 4);
            break;
        case json_type_boolean:
            if (json_object_get_boolean(obj)) {
                out.append("true", 4);
            } else {
                out.append("false", 5);
            }
            break;
        case json_type_double:
            WriteDouble(out, json_object_get_double(obj));
            break;
        case json_type_int:
            WriteInt(out, json_object_get_int64(obj));
            break;
        case json_type_string:
            WriteString(out, json_object_get_string(obj),
                        static_cast<size_t>(json_object_get_string_len(obj)));
            break;
        case json_type_object: {
            out.push_back('{');
            bool first = true;
            json_object_object_foreach(obj, name, member) {
                if (!first) out.push_back(',');
                first = false;
                out.push_back(' ');
                WriteString(out, name, std::strlen(name));
                out.append(": ", 2);
                Json_WriteText(member, out);
            }
            out.append(" }", 2);
            break;
        }
        case json_type_array: {
            out.push_back('[');
            const size_t count = json_object_array_length(obj);
            for (size_t i = 0; i < count; ++i) {
                if (i) out.push_back(',');
                out.push_back(' ');
                Json_WriteText(json_object_array_get_idx(obj, i), out);
            }
            out.append(" ]", 2);
            break;
        }
    }
}

// Holds the lock for the whole tree, because the depth counter and the containers reached by id
// are shared.
json_object* Json_EncodeValue(const RValue* value) {
    const DsLockScope lock;
    return EncodeValue(value);
}

json_object* Struct_ToJsonObject(HbObjectBase* obj) {
    if (!obj) return nullptr;
    const DsLockScope lock;
    // A member referring back to the struct meets it on the guard's path.
    const bool guard = !RecursionGuard_Contains(obj);
    // A struct already on the path is not added twice; its level then just counts towards the
    // depth.
    const EncodeLevel level(obj, guard);
    return level.Entered() ? StructToObject(obj) : nullptr;
}

json_object* Json_MapToObject(const CDS_Map* map) {
    if (!map) return nullptr;
    const DsLockScope lock;
    // The outermost map stays off the guard's path. A map that holds itself under "self" is
    // therefore entered once more as a member and cut at the next level: { "self": { "self": null
    // } }.
    const EncodeLevel level(map, false);
    return level.Entered() ? MapToObject(map) : nullptr;
}

bool Json_EncodeTooDeep() {
    return g_encodeTooDeep;
}

// Call before an encoding whose depth result matters, then ask Json_EncodeTooDeep afterwards. The
// depth counter needs no reset, since each level restores it.
void Json_EncodeReset() {
    g_encodeTooDeep = false;
}
