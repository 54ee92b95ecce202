// The four JSON built-ins and the map-text routines of the secure map files.
#include <json-c/json.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/arg_access.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "data/ds_id_table.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "data/json.h"

namespace {

// Drops one reference when a holder goes out of scope; unique_ptr does not call it for a null
// tree.
struct JsonPut {
    void operator()(json_object* obj) const { json_object_put(obj); }
};
using JsonHolder = std::unique_ptr<json_object, JsonPut>;

void SetString(RValue& result, const char* text) {
    RValue_AssignString(&result, text);
}

// The text wrapped as the JSON string under "default". '"', '\\' and bytes below 0x20 are
// escaped, so the text arrives whole and can add no members.
std::string WrapAsString(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string wrapped = "{ \"default\" : \"";
    // The wrapper adds 18 characters; escapes can still make the string grow further.
    wrapped.reserve(text.size() + 20);
    for (const char ch : text) {
        // As a signed char, a byte above 0x7F would be negative, pass the test for control bytes
        // and index kHex out of range. Unsigned, UTF-8 bytes are copied unchanged.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            wrapped.push_back('\\');
            wrapped.push_back(ch);
        } else if (c < 0x20) {
            const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            wrapped.append(escape, 6);
        } else {
            wrapped.push_back(ch);
        }
    }
    wrapped.append("\" }");
    return wrapped;
}

// The text json_decode parses: objects as they are, arrays and anything else under "default".
std::string WrapForDecode(const char* text, size_t length) {
    // A UTF-8 byte order mark is dropped first, because isspace would not skip it and the test for
    // an opening bracket would fail.
    if (length > 2 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
        length -= 3;
    }
    const std::string whole(text, length);
    size_t first = 0;
    while (first < length && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    size_t last = length;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    // Only the outermost characters are compared, so malformed text between braces still passes as
    // an object and is left for the parser to refuse. A text of nothing but white space falls
    // through to the string form.
    if (first < last) {
        const char open = text[first];
        const char close = text[last - 1];
        if (open == '{' && close == '}') return whole;
        // [1,2] becomes { "default" : [1,2] }, while a bare 42 ends as { "default" : "42" }.
        if (open == '[' && close == ']') return "{ \"default\" : " + whole + " }";
    }
    return WrapAsString(whole);
}

// The JSON text of an encoded tree, or false (the tree released) when nesting stopped it.
bool EncodedText(json_object* obj, std::string& text) {
    // Takes ownership before the depth check, so the tree is released on both ways out.
    const JsonHolder holder(obj);
    // The flag covers everything since the last Json_EncodeReset, so each caller resets it before
    // encoding; otherwise an older failure would be taken for this one.
    if (Json_EncodeTooDeep()) return false;
    Json_WriteText(obj, text);
    return true;
}

}  // namespace

void F_JsonEncode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Set first, so a dead id returns an empty string.
    SetString(result, "");
    const int32_t id = Arg_GetInt32(args, 0);
    std::string text;
    {
        const DsLockScope lock;
        const CDS_Map* map = DsMapIdTable().Get(id);
        if (!map) return;
        Json_EncodeReset();
        if (!EncodedText(Json_MapToObject(map), text)) {
            // The flag and the result are put in order before Runtime_Error, because a script
            // error may unwind and nothing after it would run.
            Json_EncodeReset();
            RValue_Free(&result);
            RValue_MakeUndefined(&result);
            Runtime_Error("json_encode : nesting deeper than %d levels", kJsonMaxDepth);
            return;
        }
    }
    SetString(result, text.c_str());
}

void F_JsonStringify(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) {
        Runtime_Error("json_stringify expects a parameter");
        return;
    }
    // No lock is taken here, as Json_EncodeValue holds it itself.
    Json_EncodeReset();
    std::string text;
    if (!EncodedText(Json_EncodeValue(&args[0]), text)) {
        Json_EncodeReset();
        Runtime_Error("json_stringify : nesting deeper than %d levels", kJsonMaxDepth);
        return;
    }
    SetString(result, text.c_str());
}

void F_JsonParse(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || args[0].Kind() != kValueString) {
        Runtime_Error("json_parse : expects a string argument");
        return;
    }
    const char* text = RValue_StringText(&args[0]);
    // An empty string is not an error; the result stays as the caller preset it.
    if (!text[0]) return;
    const JsonHolder obj(Json_Parse(text, "json_parse", true, nullptr));
    if (!obj) {
        RValue_Free(&result);
        RValue_MakeUndefined(&result);
        Runtime_Error("JSON parse error");
        return;
    }
    Json_DecodeValue(&result, obj.get());
}

void F_JsonDecode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RValue_Free(&result);
    // From here each early return gives -1.
    result = RValue_Real(-1.0);
    std::string text;
    if (args[0].Kind() == kValueString) {
        const char* given = RValue_StringText(&args[0]);
        if (!given[0]) return;
        text = WrapForDecode(given, std::strlen(given));
    } else {
        // The longest finite value has a sign, 309 digits, a point and 2 decimals, 313 characters;
        // with the 18 of the wrapper and the terminator that is 332, which fits. For 3.5 the text
        // is { "default" : "3.50" }.
        char number[400];
        std::snprintf(number, sizeof number, "{ \"default\" : \"%.2f\" }", Arg_GetReal(args, 0));
        text = WrapForDecode(number, std::strlen(number));
    }
    bool too_deep = false;
    JsonHolder obj(Json_Parse(text.c_str(), "json_decode", false, &too_deep));
    // When the parser refuses a text such as {oops}, it is parsed again as a plain string under
    // "default". A text stopped by the nesting limit gets no second try and gives -1.
    if (!obj && !too_deep) obj.reset(Json_Parse(WrapAsString(text).c_str(), "json_decode", false, nullptr));
    if (!obj || json_object_get_type(obj.get()) != json_type_object) return;
    // Writing the real alone is enough, since the result is already of the number kind.
    result.real = Json_ObjectToNewMap(obj.get());
}

void Json_MapToText(int map_id, char** text) {
    if (!text) return;
    std::string written;
    {
        const DsLockScope lock;
        const CDS_Map* map = DsMapIdTable().Get(map_id);
        if (!map) return;
        Json_EncodeReset();
        const bool whole = EncodedText(Json_MapToObject(map), written);
        // Clears the flag for the next encoding; whole already holds the answer.
        Json_EncodeReset();
        if (!whole) {
            DebugConsole().Output("Json_MapToText : nesting deeper than %d levels\n", kJsonMaxDepth);
            return;
        }
    }
    // The lock is released by now, as the text no longer depends on the map.
    auto* copy = static_cast<char*>(MemoryManager::Alloc(written.size() + 1, __FILE__, __LINE__, false));
    if (!copy) return;
    std::memcpy(copy, written.c_str(), written.size() + 1);
    // The old text is freed only once the copy exists, so a failed allocation leaves the caller's
    // text intact. It must be null or come from the memory manager.
    MemoryManager::Free(*text);
    *text = copy;
}

int Json_TextToMap(const char* text, int map_id) {
    const JsonHolder obj(Json_Parse(text, "Json_TextToMap", false, nullptr));
    if (!obj || json_object_get_type(obj.get()) != json_type_object) return -1;
    // Parsing needs no map and is finished before the lock is taken. Declared after the holder,
    // the lock is also released before the tree is.
    const DsLockScope lock;
    if (map_id < 0) return Json_ObjectToNewMap(obj.get());
    if (CDS_Map* map = DsMapIdTable().Get(map_id)) Json_FillMap(obj.get(), map);
    return -1;
}
