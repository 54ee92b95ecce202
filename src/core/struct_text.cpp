/*
 * Formats a struct as text such as "{ a : 1, b : 2 }", with the fields of its prototypes after its
 * own. Struct_ToText is the callable form: it starts with no buffer, lets Struct_AppendText fill
 * one and turns it into a string value. Cursor, buffer and capacity are passed by reference
 * through the nested writes, because the buffer may be replaced as the text grows.
 */
#include "core/struct_text.h"

#include "core/memory_manager.h"
#include "core/property_object.h"
#include "core/value_text.h"
#include "core/variable_names.h"

void Struct_AppendText(char*& cursor, char*& buffer, int32_t& capacity, HbObjectBase* obj) {
    ValueText_Write(cursor, buffer, capacity, "{ ");
    ++g_ValueTextContainerDepth;  // string entries are quoted
    for (HbObjectBase* level = obj; level; level = level->m_prototype) {
        if (level != obj) ValueText_Write(cursor, buffer, capacity, ", ");
        const PropertyMap* map = level->m_map;
        // Starts anew for each level, since the comma between two levels is already written.
        bool first = true;
        for (uint32_t i = 0; map && i < map->Capacity(); ++i) {
            const PropertyMap::Slot& entry = map->SlotAt(i);
            // A hash of 0 marks a free slot of the map; unset fields are left out too.
            if (entry.hash == 0 || !entry.value || entry.value->Kind() == kValueUnset) continue;
            if (!first) ValueText_Write(cursor, buffer, capacity, ", ");
            first = false;
            ValueText_Write(cursor, buffer, capacity, Variable_GetName(entry.key));
            ValueText_Write(cursor, buffer, capacity, " : ");
            const RValue* value = entry.value;
            if (value->Kind() == kValueUndefined) {
                ValueText_Write(cursor, buffer, capacity, "undefined");
            } else if (value->Kind() == kValueStruct && value->obj && RecursionGuard_Contains(value->obj)) {
                // The guard is only consulted here, and a struct found in it is replaced by this
                // text instead of being entered again.
                ValueText_Write(cursor, buffer, capacity, "\"Warning: recursive struct found\"");
            } else if (RValue_IsPropertyObject(value)) {
                RValue read = RValue_Undefined();
                // The property is read through the level that holds it, and the value obtained is
                // released after it has been formatted.
                Property_Get(&read, value, level, kArrayNoIndex);
                RValue_FormatText(cursor, buffer, capacity, &read);
                RValue_Free(&read);
            } else {
                RValue_FormatText(cursor, buffer, capacity, value);
            }
        }
        // A cycle of prototypes ends where it meets the object again.
        if (level->m_prototype == obj) break;
    }
    --g_ValueTextContainerDepth;
    ValueText_Write(cursor, buffer, capacity, " }");
}

RValue& Struct_ToText(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    char* buffer = nullptr;
    char* cursor = nullptr;
    int32_t capacity = 0;
    auto* obj = reinterpret_cast<HbObjectBase*>(self);
    if (obj) Struct_AppendText(cursor, buffer, capacity, obj);
    // The old value is released only after the text is complete.
    RValue_Free(&result);
    result.flags = 0;
    // A null receiver leaves the buffer null and gives an empty string.
    RValue_InitString(&result, buffer ? buffer : "");
    MemoryManager::Free(buffer);
    return result;
}
