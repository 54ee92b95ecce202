// Reading the entries of a ds_map in tests, such as an asynchronous event's async_load.
#pragma once

#include <string>

#include "core/rvalue.h"
#include "data/ds_map.h"

namespace tessel_test {

// The real stored under `key`; -1 when the map or the key is missing.
inline double MapReal(int32_t id, const char* key) {
    CDS_Map* map = DsMap_Get(id);
    if (!map) return -1;
    RValue name;
    RValue_InitString(&name, key);
    const DsMapEntry* entry = map->Find(name);
    RValue_Free(&name);
    return entry ? entry->value.real : -1;
}

// The text stored under `key`; "<no map>", "<absent>" or "<not text>" when there is none.
inline std::string MapText(int32_t id, const char* key) {
    CDS_Map* map = DsMap_Get(id);
    if (!map) return "<no map>";
    RValue name;
    RValue_InitString(&name, key);
    const DsMapEntry* entry = map->Find(name);
    RValue_Free(&name);
    if (!entry) return "<absent>";
    return entry->value.Kind() == kValueString
               ? std::string(entry->value.str->m_text ? entry->value.str->m_text : "")
               : "<not text>";
}

}  // namespace tessel_test
