/*
 * Builds the packet that describes the loaded game to the debugger. Debug_SendGameData writes the
 * header and then six tagged blocks in a fixed order, each by its own writer, and fills in the
 * total size at the end. Counts known only after a walk are written as placeholders and patched
 * once the entries are out. Bytecode is named by a code index and a handle from
 * DebugHandle_OfCode, the form in which the debugger can send it back. The writers only append to
 * the reply; none touches a socket.
 */
#include "vm/debug_game_data.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/buffer.h"
#include "core/builtin_table.h"
#include "core/code_object.h"
#include "core/console.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/script.h"
#include "core/vm_buffer.h"
#include "room/room.h"
#include "room/room_list.h"
#include "run/object.h"
#include "seq/timeline.h"
#include "vm/debug_handles.h"
#include "vm/debug_values.h"

const char* (*DebugGameData_InstanceCodeName)(int32_t n) = nullptr;

namespace {

constexpr uint32_t kPacketMagic = 0xBE11C0DEu;
constexpr uint32_t kGameDataCommand = 2;
constexpr uint32_t kVersionTag = 0x5645525Fu;  // "VER_"
constexpr uint32_t kVersion = 16;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr int32_t kEventTypes = 15;

// Clears the top bit, so an index sent can never equal kNone.
uint32_t CodeIndex(const CCode* code) {
    return static_cast<uint32_t>(code->m_index) & 0x7FFFFFFFu;
}

// u32 code index and u64 handle.
void WriteCodeRef(IBuffer* reply, const CCode* code) {
    Debug_WriteU32(reply, CodeIndex(code));
    Debug_WriteU64(reply, DebugHandle_OfCode(code));
}

// A moment's word is either a script reference or the address of a CEvent, and the script test
// must come first: a script word read as an address would point nowhere. Null for an empty word, a
// missing script or one without code.
const CCode* MomentCode(uintptr_t word) {
    if (!word) return nullptr;
    if (CTimeLine::IsScriptWord(word)) {
        const CScript* script = Script_Data(CTimeLine::ScriptOf(word));
        return script ? script->GetCode() : nullptr;
    }
    const CEvent* event = reinterpret_cast<const CEvent*>(word);
    return event->m_code;
}

}  // namespace

void Debug_WriteCodeObjects(IBuffer* reply) {
    Debug_WriteU32(reply, static_cast<uint32_t>(Code_TableCount()));
    int32_t written = 0;
    // These entries carry no handle, only index and name; the other blocks refer to code by the
    // same index.
    for (const CCode* code = Code_ListHead(); code; code = code->m_next, ++written) {
        Debug_WriteU32(reply, CodeIndex(code));
        Debug_WriteString(reply, code->m_name);
    }
    DebugConsole().Output("%d code buffers added (%d)\n", written, reply->used_size);
}

void Debug_WriteObjects(IBuffer* reply) {
    // Empty object slots are skipped, so the count is known only after the loop.
    const int32_t count_at = Debug_WritePlaceholder(reply);
    uint32_t count = 0;
    for (int32_t i = 0; i < Object_Count(); ++i) {
        const CObject* object = Object_Data(i);
        if (!object) continue;
        ++count;
        // The slot number is sent because gaps make it differ from the entry's position in the
        // reply.
        Debug_WriteU32(reply, static_cast<uint32_t>(i));
        Debug_WriteU32(reply, static_cast<uint32_t>(object->m_flags));
        Debug_WriteU32(reply, static_cast<uint32_t>(object->m_spriteIndex));
        Debug_WriteU32(reply, static_cast<uint32_t>(object->m_maskIndex));
        Debug_WriteU32(reply, static_cast<uint32_t>(object->m_depth));
        Debug_WriteU32(reply, static_cast<uint32_t>(object->m_parentIndex));
        Debug_WriteString(reply, object->m_name.c_str());
        // The merged table by type, each type's events in subtype order.
        std::vector<std::pair<int64_t, const CEvent*>> events;
        for (uint32_t s = 0; s < object->m_events.Capacity(); ++s) {
            const EventTable::Slot& slot = object->m_events.SlotAt(s);
            // Events without code are left out, which lets the loop below use m_code unchecked.
            if (slot.hash != 0 && slot.value && slot.value->m_code) events.emplace_back(slot.key, slot.value);
        }
        // The key holds the type in its upper 32 bits and the subtype in the lower, so one sort
        // orders by type and then subtype. Key 0x300000001 is type 3, subtype 1.
        std::sort(events.begin(), events.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        // Each type gets a count, even 0, since the type is told only by its place among the 15.
        for (int32_t type = 0; type < kEventTypes; ++type) {
            const int32_t at = Debug_WritePlaceholder(reply);
            uint32_t n = 0;
            for (const auto& [key, event] : events) {
                if (static_cast<int32_t>(key >> 32) != type) continue;
                // The cast keeps the low half of the key, the subtype.
                Debug_WriteU32(reply, static_cast<uint32_t>(key));
                WriteCodeRef(reply, event->m_code);
                Debug_WriteString(reply, event->m_code->m_name);
                ++n;
            }
            Debug_PatchU32(reply, at, n);
        }
    }
    Debug_PatchU32(reply, count_at, count);
}

void Debug_WriteScripts(IBuffer* reply) {
    const int32_t at = Debug_WritePlaceholder(reply);
    uint32_t count = 0;
    for (int32_t i = 0; i < Script_Count(); ++i) {
        const CScript* script = Script_Data(i);
        if (!script) continue;
        ++count;
        const CCode* code = script->GetCode();
        if (!code) {
            // A script without code sends this mark alone, with no start or end, and its name
            // follows at once.
            Debug_WriteU32(reply, kNone);
        } else {
            const uint64_t start = DebugHandle_OfCode(code);
            // Code without a handle has start 0; its length is then taken as 0 too, so both ends
            // are sent as 0.
            const uint32_t length = start && code->m_buffer ? code->m_buffer->m_size : 0;
            Debug_WriteU32(reply, CodeIndex(code));
            Debug_WriteU64(reply, start);
            // The end is one past the last byte. Code index 4 with 0x60 bytes gives 0x500000000
            // and 0x500000060.
            Debug_WriteU64(reply, start + length);
        }
        Debug_WriteString(reply, script->m_name);
    }
    Debug_PatchU32(reply, at, count);
}

void Debug_WriteFunctions(IBuffer* reply) {
    Debug_WriteU32(reply, static_cast<uint32_t>(g_BuiltinTable.count));
    for (int32_t i = 0; i < g_BuiltinTable.count; ++i)
        Debug_WriteString(reply, g_BuiltinTable.entries[i].name);
    // The script list has its own count, since scripts with no name are passed over.
    const int32_t at = Debug_WritePlaceholder(reply);
    int32_t count = 0;
    for (int32_t i = 0; i < Script_Count(); ++i) {
        const CScript* script = Script_Data(i);
        if (!script || !script->m_name || !*script->m_name) continue;
        // Scripts are numbered from kFirstScriptId, so slot 2 is sent as kFirstScriptId + 2.
        Debug_WriteS32(reply, i + kFirstScriptId);
        Debug_WriteString(reply, script->m_name);
        ++count;
    }
    Debug_PatchU32(reply, at, static_cast<uint32_t>(count));
}

void Debug_WriteCreationCode(IBuffer* reply) {
    const int32_t rooms = Room_Count();
    Debug_WriteU32(reply, static_cast<uint32_t>(rooms));
    int32_t running = 0;  // instance creation codes so far, over every room
    for (int32_t r = 0; r < rooms; ++r) {
        CRoom* room = Room_Data(r);
        Debug_WriteString(reply, Room_NameOf(r));
        if (room && room->m_creationCode) {
            WriteCodeRef(reply, room->m_creationCode);
        } else {
            // No handle follows the mark here, unlike in the timeline block. A missing room is
            // still written, with this mark and 0 instances, to keep the room count true.
            Debug_WriteU32(reply, kNone);
        }
        const int32_t at = Debug_WritePlaceholder(reply);
        uint32_t n = 0;
        RoomEntryList* entries = room ? room->m_instanceEntries : nullptr;
        for (int64_t i = 0; entries && i < entries->count; ++i) {
            const uint8_t* e = entries->Entry(i);
            if (!e) continue;
            const int32_t id = LE_ReadI32(e + 0x0C);
            const int32_t code_index = LE_ReadI32(e + kRoomInstanceCreationCode);
            const CCode* code = code_index == -1 ? nullptr : Code_GetByIndex(code_index);
            // Skipped entries do not advance running, so the side file's names are matched against
            // the codes actually written. If room 0 writes 3 codes, the first one in room 1 takes
            // name 3.
            if (id < 0 || !code) continue;
            WriteCodeRef(reply, code);
            const char* name =
                DebugGameData_InstanceCodeName ? DebugGameData_InstanceCodeName(running) : nullptr;
            Debug_WriteString(reply, name);  // "<null>" when missing
            Debug_WriteU32(reply, static_cast<uint32_t>(id));
            ++running;
            ++n;
        }
        Debug_PatchU32(reply, at, n);
    }
}

void Debug_WriteTimelines(IBuffer* reply) {
    const int32_t count = TimeLine_Count();
    Debug_WriteU32(reply, static_cast<uint32_t>(count));
    for (int32_t t = 0; t < count; ++t) {
        const CTimeLine* timeline = TimeLine_Get(t);
        Debug_WriteString(reply, TimeLine_NameOf(t));
        // A missing timeline keeps its place with its name and 0 moments.
        const int32_t moments = timeline ? timeline->GetCount() : 0;
        Debug_WriteU32(reply, static_cast<uint32_t>(moments));
        for (int32_t m = 0; m < moments; ++m) {
            Debug_WriteU32(reply, static_cast<uint32_t>(timeline->GetTime(m)));
            const CCode* code = MomentCode(timeline->GetEvent(m));
            if (code) {
                WriteCodeRef(reply, code);
            } else {
                // A moment without code still takes the full 12 bytes of index and handle, so
                // moments have a fixed size of 16 with their time.
                Debug_WriteU32(reply, kNone);
                Debug_WriteU64(reply, 0);
            }
        }
    }
}

void Debug_SendGameData(IBuffer* reply) {
    // The packet may begin anywhere in the buffer, so its size is measured from here.
    const int32_t start = reply->position;
    Debug_WriteU32(reply, kPacketMagic);
    const int32_t size_at = Debug_WritePlaceholder(reply);
    Debug_WriteU32(reply, kGameDataCommand);
    Debug_WriteU32(reply, kVersionTag);
    Debug_WriteU32(reply, kVersion);
    // Platform 6 is sent when no platform hook is installed.
    Debug_WriteU32(reply, static_cast<uint32_t>(Profiler_GetPlatformType ? Profiler_GetPlatformType() : 6));
    Debug_WriteU32(reply, 0x434F4445u);  // "CODE"
    Debug_WriteCodeObjects(reply);
    Debug_WriteU32(reply, 0x4F424A5Fu);  // "OBJ_"
    Debug_WriteObjects(reply);
    Debug_WriteU32(reply, 0x53435254u);  // "SCRT"
    Debug_WriteScripts(reply);
    Debug_WriteU32(reply, 0x46554E43u);  // "FUNC"
    Debug_WriteFunctions(reply);
    Debug_WriteU32(reply, 0x43434F44u);  // "CCOD"
    Debug_WriteCreationCode(reply);
    Debug_WriteU32(reply, 0x544D4C4Eu);  // "TMLN"
    Debug_WriteTimelines(reply);
    // The size counts the whole packet, magic and size field included.
    Debug_PatchU32(reply, size_at, static_cast<uint32_t>(reply->position - start));
}
