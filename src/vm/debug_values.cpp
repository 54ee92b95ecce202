/*
 * Turns numbers, strings, runtime values and whole variable tables into the debugger's binary form
 * in an IBuffer, and reads words and strings back. Values go out as a kind word followed by a
 * payload that depends on the kind, with objects and arrays sent as handles. Variable lists share
 * one pattern: reserve a count, write the entries, then patch the count, so a list that is skipped
 * reads as empty.
 */
#include "vm/debug_values.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "core/buffer.h"
#include "core/gc_roots.h"
#include "core/object_base.h"
#include "core/variable_names.h"
#include "run/instance.h"
#include "vm/debug_handles.h"

namespace {

// Drops the top four bits of the kind when choosing a payload, so 0x10000005 is handled as 5. The
// word sent to the debugger keeps them.
constexpr uint32_t kValueKindWordMask = 0x0FFFFFFF;
// Global ids start here, and Debug_WriteGlobals sends them relative to it: id 100003 goes out as
// 3.
constexpr int32_t kFirstUserVariable = 100000;

// Carries 64 bits unchanged, which a real could not: a double is exact only up to 53 bits.
RValue Int64Value(int64_t v) {
    RValue value;
    value.v64 = v;
    value.flags = 0;
    value.kind = kValueInt64;
    return value;
}

// Every value slot of an object that holds something: the slot array, then the property map.
template <typename F>
void ForEachSlot(HbObjectBase* obj, F&& visit) {
    if (obj->m_slots) {
        for (int32_t i = 0; i < obj->m_slotCount; ++i)
            if (obj->m_slots[i].Kind() != kValueUnset) visit(i, obj->m_slots[i]);
    }
    if (obj->m_map) {
        // Walks the table's raw slots, where a hash of 0 means empty. Entries come in table order,
        // not sorted by id, and the visitor must not add to the map while this runs.
        for (uint32_t i = 0; i < obj->m_map->Capacity(); ++i) {
            const PropertyMap::Slot& entry = obj->m_map->SlotAt(i);
            if (entry.hash == 0 || !entry.value || entry.value->Kind() == kValueUnset) continue;
            visit(static_cast<int32_t>(entry.key), *entry.value);
        }
    }
}

bool IsSkippedClass(const HbObjectBase* obj) {
    const char* name = obj->m_className;
    return name && (std::strcmp(name, "[[Instance]]") == 0 || std::strcmp(name, "[[Method]]") == 0);
}

}  // namespace

void Debug_WriteU32(IBuffer* buffer, uint32_t value) {
    buffer->Write(kBufferU32, RValue_Real(value));
}

void Debug_WriteS32(IBuffer* buffer, int32_t value) {
    buffer->Write(kBufferS32, RValue_Real(value));
}

void Debug_WriteU64(IBuffer* buffer, uint64_t value) {
    buffer->Write(kBufferU64, Int64Value(static_cast<int64_t>(value)));
}

void Debug_WriteF32(IBuffer* buffer, float value) {
    buffer->Write(kBufferF32, RValue_Real(value));
}

void Debug_WriteF64(IBuffer* buffer, double value) {
    buffer->Write(kBufferF64, RValue_Real(value));
}

// With fewer than four bytes left it returns 0 and moves to the end, so later reads give 0 as well
// instead of picking up a partial word.
uint32_t Debug_ReadU32(IBuffer* buffer) {
    if (buffer->position < 0 || buffer->size - buffer->position < 4) {
        buffer->position = buffer->size;
        return 0;
    }
    uint32_t v;
    std::memcpy(&v, buffer->data + buffer->position, 4);
    buffer->position += 4;
    return v;
}

// Returns an offset and not a pointer, so it stays valid if the buffer's storage moves as more is
// written.
int32_t Debug_WritePlaceholder(IBuffer* buffer) {
    const int32_t at = buffer->position;
    Debug_WriteU32(buffer, 0);
    return at;
}

void Debug_PatchU32(IBuffer* buffer, int32_t at, uint32_t value) {
    const int32_t end = buffer->position;
    buffer->Seek(0, at);
    Debug_WriteU32(buffer, value);
    // Going back to the old end is essential: without it the next write would land on the entries
    // just after the count.
    buffer->Seek(0, end);
}

namespace {

void WriteText(IBuffer* buffer, const char* text, uint32_t length) {
    // The length counts the terminator: "abc" is sent as 4, three characters and a zero byte.
    Debug_WriteU32(buffer, length + 1);
    buffer->WriteBytes(text, 1, static_cast<int32_t>(length));
    const uint8_t zero = 0;
    buffer->WriteBytes(&zero, 1, 1);
}

}  // namespace

void Debug_WriteString(IBuffer* buffer, const char* text) {
    if (!text) text = "<null>";
    WriteText(buffer, text, static_cast<uint32_t>(std::strlen(text)));
}

void Debug_WriteStringCut(IBuffer* buffer, const char* text) {
    if (!text) text = "<null>";
    const size_t length = std::strlen(text);
    // At most 255 characters are kept, so with the terminator the length word never exceeds 256.
    WriteText(buffer, text, static_cast<uint32_t>(std::min<size_t>(length, 255)));
}

void Debug_WriteBytesPadded(IBuffer* buffer, const void* bytes, uint32_t length) {
    // The length sent is the unpadded one, so the reader has to round up itself: 5 bytes are
    // followed by 3 zeros, 8 by none.
    Debug_WriteU32(buffer, length);
    if (length) buffer->WriteBytes(bytes, 1, static_cast<int32_t>(length));
    static const uint8_t zeros[4] = {};
    if (length % 4) buffer->WriteBytes(zeros, 1, static_cast<int32_t>(4 - length % 4));
}

std::string Debug_ReadString(IBuffer* buffer) {
    const uint32_t length = Debug_ReadU32(buffer);
    const uint32_t left = static_cast<uint32_t>(std::max(0, buffer->size - buffer->position));
    // The length comes from the peer, so it is cut to what the buffer still holds.
    const uint32_t take = std::min(length, left);
    std::string text(reinterpret_cast<const char*>(buffer->data + buffer->position), take);
    buffer->position += static_cast<int32_t>(take);
    // Drops the terminator and whatever follows the first zero byte; the position has still moved
    // past all the bytes taken.
    text.resize(std::strlen(text.c_str()));
    return text;
}

void Debug_WriteValue(const RValue& value, IBuffer* buffer) {
    // No payload size is sent, so the reader derives it from the kind. A kind that reaches the
    // default case is this word alone.
    Debug_WriteU32(buffer, value.kind);
    switch (value.kind & kValueKindWordMask) {
        case kValueNumber:
        case kValueBool:
            Debug_WriteF64(buffer, value.real);
            break;
        case kValueString:
            Debug_WriteString(buffer, value.str ? value.str->m_text : nullptr);
            break;
        case kValueArray:
            Debug_WriteU64(buffer, DebugHandle_OfObject(reinterpret_cast<HbObjectBase*>(value.arr)));
            break;
        case kValuePtr:
            // A pointer's payload is an address of this process: the peer never sees one.
            Debug_WriteU64(buffer, 0);
            break;
        case kValueInt64:
            Debug_WriteU64(buffer, static_cast<uint64_t>(value.v64));
            break;
        case kValueStruct:
            Debug_WriteU64(buffer, DebugHandle_OfObject(value.obj));
            // Structs carry their object kind after the handle, with 0 for a null object.
            Debug_WriteS32(buffer, value.obj ? value.obj->m_kind : 0);
            break;
        case kValueInt32:
            Debug_WriteS32(buffer, value.v32);
            break;
        default:
            break;
    }
}

void Debug_WriteInstanceRef(IBuffer* buffer, HbObjectBase* obj) {
    if (obj && obj->m_kind == kObjectInstance) {
        Debug_WriteU32(buffer, static_cast<uint32_t>(static_cast<CInstance*>(obj)->m_id));
        return;
    }
    // All ones says that a full value follows in place of an instance id: a struct, or unset when
    // there is no object. The value only borrows the object and is not freed.
    Debug_WriteU32(buffer, 0xFFFFFFFFu);
    RValue value = RValue_Unset();
    if (obj) {
        value.kind = kValueStruct;
        value.obj = obj;
    }
    Debug_WriteValue(value, buffer);
}

void Debug_WriteInstanceVariables(IBuffer* buffer, HbObjectBase* instance, bool flag) {
    const int32_t at = Debug_WritePlaceholder(buffer);
    if (!flag || !instance) return;
    uint32_t count = 0;
    ForEachSlot(instance, [&](int32_t id, const RValue& value) {
        Debug_WriteS32(buffer, id);
        Debug_WriteValue(value, buffer);
        ++count;
    });
    Debug_PatchU32(buffer, at, count);
}

void Debug_WriteStructVariables(IBuffer* buffer, HbObjectBase* obj, bool flag) {
    const int32_t at = Debug_WritePlaceholder(buffer);
    if (!flag) return;
    uint32_t count = 0;
    // A chain that comes back to an object already walked ends there.
    std::unordered_set<const HbObjectBase*> seen;
    for (HbObjectBase* o = obj; o && seen.insert(o).second; o = o->m_prototype) {
        // Only this object's own variables are skipped; the walk still goes on to its prototype.
        if (IsSkippedClass(o)) continue;
        ForEachSlot(o, [&](int32_t id, const RValue& value) {
            // Sent by name, unlike the id-keyed lists. A name set on both an object and its
            // prototype appears twice, the nearer one first.
            Debug_WriteString(buffer, Variable_GetName(id));
            Debug_WriteValue(value, buffer);
            ++count;
        });
    }
    Debug_PatchU32(buffer, at, count);
}

void Debug_WriteGlobals(IBuffer* buffer, bool flag) {
    const int32_t at = Debug_WritePlaceholder(buffer);
    if (!flag || !g_pGlobalObject) return;
    uint32_t count = 0;
    ForEachSlot(g_pGlobalObject, [&](int32_t id, const RValue& value) {
        if (id < kFirstUserVariable) return;
        if (value.Kind() == kValueStruct &&
            (!value.obj || value.obj->m_kind == kObjectMethod || value.obj->m_kind == kObjectContainer))
            return;
        Debug_WriteS32(buffer, id - kFirstUserVariable);
        Debug_WriteValue(value, buffer);
        // Counted after the filters above, so the total covers only the globals actually written.
        ++count;
    });
    Debug_PatchU32(buffer, at, count);
}

void Debug_WriteLocals(IBuffer* buffer, HbObjectBase* locals, bool flag) {
    const int32_t at = Debug_WritePlaceholder(buffer);
    if (!flag || !locals) return;
    // Every slot, set or not: the debugger names locals by slot.
    uint32_t count = 0;
    for (int32_t i = 0; locals->m_slots && i < locals->m_slotCount; ++i, ++count) {
        Debug_WriteS32(buffer, i);
        Debug_WriteValue(locals->m_slots[i], buffer);
    }
    if (locals->m_map) {
        for (uint32_t i = 0; i < locals->m_map->Capacity(); ++i) {
            const PropertyMap::Slot& entry = locals->m_map->SlotAt(i);
            // Unset entries are kept here too, unlike in ForEachSlot, which is why this walk is
            // written out separately.
            if (entry.hash == 0 || !entry.value) continue;
            Debug_WriteS32(buffer, static_cast<int32_t>(entry.key));
            Debug_WriteValue(*entry.value, buffer);
            ++count;
        }
    }
    Debug_PatchU32(buffer, at, count);
}
