// The JSON layer over json-c: json-c parses and holds the trees, our own writer turns a tree into
// text (json-c's double and escape output is not the runtime's). Two families of built-ins:
// json_encode / json_decode between ds_map trees (nested by their marks) and text, and
// json_stringify / json_parse between any dynamic value and text. Every json-c object a built-in
// makes is released before it returns.
#pragma once

#include <cstdint>
#include <string>

#include "core/object_base.h"
#include "core/rvalue.h"

struct json_object;
class CDS_Map;
class CDS_List;

// Containers nest at most this deep, in text read and in values written, so whatever is written
// reads back.
constexpr int kJsonMaxDepth = 256;

// The built-ins (one argument each).
void F_JsonEncode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JsonDecode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JsonStringify(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JsonParse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Value to JSON; null stands for JSON null. Holds "DsMutex" while it runs. Cycles and
// unsupported kinds give null; containers deeper than kJsonMaxDepth give null and set the flag
// that Json_EncodeTooDeep reads.
json_object* Json_EncodeValue(const RValue* value);
// A struct's own named properties in property-table order, unset properties and methods skipped,
// each through Json_EncodeValue.
json_object* Struct_ToJsonObject(HbObjectBase* obj);
// The entries of a map in its iteration order; the caller holds "DsMutex".
json_object* Json_MapToObject(const CDS_Map* map);
// True when an encoding since the last Json_EncodeReset met a container nested too deep.
bool Json_EncodeTooDeep();
void Json_EncodeReset();

// The one-line text of a tree, appended to `out`.
void Json_WriteText(json_object* obj, std::string& out);

// JSON to value: fills the result (released first); a json-c type it does not know leaves the
// result as it was.
void Json_DecodeValue(RValue* result, json_object* obj);
void Json_ScalarToValue(json_object* obj, RValue* result);
void Json_ArrayToValue(RValue* result, json_object* obj);
void Json_ObjectToStruct(RValue* result, json_object* obj);

// The map world, under "DsMutex": a new map tree and its id (-1 when no id can be had).
int Json_ObjectToNewMap(json_object* obj);
// Adds the object's members to the map (keys already present stay).
void Json_FillMap(json_object* obj, CDS_Map* map);
void Json_FillList(json_object* array, CDS_List* list);

// Parses the text with the nesting limit; null when it does not parse (or parses to nothing).
// `too_deep`, when given, tells whether the nesting limit stopped it. A failure is described on
// the debug console when `report` is set or the limit stopped it, naming `who`.
json_object* Json_Parse(const char* text, const char* who, bool report, bool* too_deep);

// Under "DsMutex": for a live map, *text becomes a new copy (memory manager) of its JSON text and
// the old text is freed; otherwise *text is left alone.
void Json_MapToText(int map_id, char** text);
// A text that does not parse, or whose top level is not an object, gives -1 and changes nothing.
// A negative id builds a new tree and returns its id; a live map id gets the members added (keys
// already present stay) and gives -1; any other id gives -1.
int Json_TextToMap(const char* text, int map_id);
