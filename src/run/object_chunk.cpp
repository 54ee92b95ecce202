/*
 * Builds the object table from a binary chunk and decodes single event records on request.
 * Object_Load walks the chunk's offset table, turns each nonzero entry into a CObject through
 * ReadObject and ReadEvents, then links parents and adds the internal object, in that order.
 * Record fields are read through a RecordReader, which keeps its first failure and yields zero or
 * null from then on, so callers read several fields in a row and check Ok() afterwards. Offsets
 * inside records count from the start of the image, not of the chunk.
 */
#include "run/object_chunk.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/chunk_registry.h"
#include "core/code_object.h"
#include "core/game_data_state.h"
#include "core/game_header.h"
#include "run/object.h"

namespace {

// Set by any record read during a load and reset when the next load starts; Object_FreeAll does
// not touch it.
bool g_spriteOverlayMarker = false;

// Reads of one record, checked against the whole image; failures name the record's owner.
class RecordReader {
public:
    // Keeps a reference to the image and bare pointers to the tag and owner text, so the reader
    // must not outlive them.
    RecordReader(const GameDataImage& image, const GameDataChunk& chunk, const char* owner, int32_t index)
        : image_(image), tag_(chunk.tag), owner_(owner), object_(index) {}

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    // The first failure wins: later ones are usually its consequences and would hide the offset
    // where the trouble began.
    void Fail(uint64_t offset, const char* what) {
        if (!Ok()) return;
        char text[192];
        std::snprintf(text, sizeof text, "%s: %s %d: %s at offset 0x%llx", tag_, owner_, object_, what,
                      static_cast<unsigned long long>(offset));
        error_ = text;
    }
    // True when [offset, offset + size) lies in the image.
    bool Need(uint64_t offset, uint64_t size, const char* what) {
        if (!Ok()) return false;
        // Written as a subtraction so that offset + size cannot wrap. In a 100-byte image, a
        // 4-byte read at 98 fails because 4 > 100 - 98.
        if (offset > image_.Size() || size > image_.Size() - offset) {
            Fail(offset, what);
            return false;
        }
        return true;
    }
    uint32_t U32(uint64_t offset, const char* what) {
        if (!Need(offset, 4, what)) return 0;
        const uint8_t* p = image_.Data() + offset;
        // Assembles the word byte by byte, lowest first, so neither alignment nor host byte order
        // matters: 01 02 00 00 gives 513.
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
    int32_t I32(uint64_t offset, const char* what) { return static_cast<int32_t>(U32(offset, what)); }
    float F32(uint64_t offset, const char* what) {
        const uint32_t bits = U32(offset, what);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    const char* String(uint64_t offset, const char* what) {
        const uint32_t at = U32(offset, what);
        // A failed read yields 0, which must not be looked up as if it were a string offset.
        if (!Ok()) return nullptr;
        const char* text = image_.String(at);
        if (!text) Fail(offset, what);
        return text;
    }

private:
    const GameDataImage& image_;
    const char* tag_;
    const char* owner_;
    int32_t object_;
    std::string error_;
};

// An event record: its action count, then the action offsets; the first action is the code.
CCode* EventRecordCode(RecordReader& r, uint64_t record) {
    const uint32_t actions = r.U32(record, "handler action count");
    // Null alone does not mean failure: a record with no actions also ends here with the reader
    // still Ok, so callers have to test Ok().
    if (!r.Need(record + 4, uint64_t{actions} * 4, "handler action list past the end of the file") ||
        actions == 0)
        return nullptr;
    const uint32_t first = r.U32(record + 4, "first action offset");
    // The offset is widened to 64 bits before adding, so a value near the 32-bit limit fails the
    // bounds check instead of wrapping to a low address.
    const int32_t code_id = r.I32(uint64_t{first} + 32, "action code id past the end of the file");
    if (!r.Ok() || code_id == -1) return nullptr;
    // The id names an entry of the compiled game (or of the code chunk); without either the
    // handler has no code to run.
    const GameDataState& data = Runner_GameData();
    // Compiled scripts take precedence; the code chunk's count is used when there are none, and -1
    // stands for having neither.
    const int64_t count = GameCode_ScriptCount() > 0 ? GameCode_ScriptCount()
                          : data.haveCode            ? static_cast<int64_t>(data.codeCount)
                                                     : -1;
    if (count < 0) return nullptr;
    if (code_id < 0 || code_id >= count) {
        r.Fail(uint64_t{first} + 32, "action code id names no code entry");
        return nullptr;
    }
    return new CCode(code_id, 0);
}

// The position in the outer list is the event type, while the subtype comes from the handler
// record. A handler with subtype 5 in the third list is entered as (2, 5).
void ReadEvents(RecordReader& r, CObject& object, uint64_t at) {
    const uint32_t types = r.U32(at, "event type count");
    // Checking the whole list first rejects a corrupt count before the loop starts.
    if (!r.Need(at + 4, uint64_t{types} * 4, "event type list past the end of the file")) return;
    for (uint32_t type = 0; r.Ok() && type < types; ++type) {
        const uint32_t list = r.U32(at + 4 + uint64_t{type} * 4, "event type offset");
        const uint32_t handlers = r.U32(list, "handler count past the end of the file");
        if (!r.Need(uint64_t{list} + 4, uint64_t{handlers} * 4, "handler list past the end of the file"))
            return;
        for (uint32_t h = 0; r.Ok() && h < handlers; ++h) {
            const uint32_t handler = r.U32(uint64_t{list} + 4 + uint64_t{h} * 4, "handler offset");
            const int32_t subtype = r.I32(handler, "handler record past the end of the file");
            CCode* code = EventRecordCode(r, uint64_t{handler} + 4);
            // A handler without code is still entered, with a null code. EventRecordCode creates a
            // CCode only while the reader is Ok, so skipping the call after a failure leaks
            // nothing.
            if (r.Ok()) object.AddOwnEvent(static_cast<int32_t>(type), subtype, code);
        }
    }
}

std::unique_ptr<CObject> ReadObject(RecordReader& r, uint32_t at, int32_t index, int32_t version) {
    auto object = std::make_unique<CObject>();
    object->m_index = index;
    const uint64_t base = at;
    if (!r.Need(base, 32, "object record past the end of the file")) return nullptr;
    const char* name = r.String(base, "object name is not a string of the file");
    if (name) object->m_name = name;
    const uint32_t sprite = r.U32(base + 4, "sprite");
    // With bits 28-30 clear, bit 31 is a marker and is stripped: 0x80000005 becomes sprite 5.
    // Otherwise the word is kept whole, so 0xFFFFFFFF stays -1.
    if ((sprite & 0x70000000u) == 0) {
        if (sprite & 0x80000000u) g_spriteOverlayMarker = true;
        object->m_spriteIndex = static_cast<int32_t>(sprite & 0x7FFFFFFFu);
    } else {
        object->m_spriteIndex = static_cast<int32_t>(sprite);
    }
    // Clears as well as sets, because a new CObject starts out visible and a zero word has to undo
    // that.
    auto flag = [&](uint64_t offset, int32_t bit) {
        if (r.U32(offset, "flag"))
            object->m_flags |= bit;
        else
            object->m_flags &= ~bit;
    };
    flag(base + 8, kObjectVisible);
    flag(base + 12, kObjectSolid);
    object->m_depth = r.I32(base + 16, "depth");
    flag(base + 20, kObjectPersistent);
    object->m_parentIndex = r.I32(base + 24, "parent");
    object->m_maskIndex = r.I32(base + 28, "mask");
    uint64_t next = base + 32;
    if (version >= 6) {
        // Nine words, or twelve from version 9. This one check covers the fixed fields below, so
        // their reads cannot fail and carry no label.
        const uint64_t fields = version >= 9 ? 48 : 36;
        if (!r.Need(next, fields, "physics fields past the end of the file")) return nullptr;
        object->m_usesPhysics = r.U32(base + 32, "") != 0;
        object->m_sensor = r.U32(base + 36, "") != 0;
        object->m_shapeKind = r.I32(base + 40, "");
        object->m_density = r.F32(base + 44, "");
        object->m_restitution = r.F32(base + 48, "");
        object->m_collisionGroup = r.I32(base + 52, "");
        object->m_linearDamping = r.F32(base + 56, "");
        object->m_angularDamping = r.F32(base + 60, "");
        object->m_pointCount = r.I32(base + 64, "");
        // Older records keep the constructor's values: friction 0.2, awake, not kinematic.
        if (version >= 9) {
            object->m_friction = r.F32(base + 68, "");
            object->m_awake = r.U32(base + 72, "") != 0;
            object->m_kinematic = r.U32(base + 76, "") != 0;
        }
        next = base + 32 + fields;
        const uint64_t points = static_cast<uint32_t>(object->m_pointCount);
        // A negative count skips Need, so the Fail below supplies the message; if Need failed, its
        // own message stays.
        if (object->m_pointCount < 0 ||
            !r.Need(next, points * 8, "physics points past the end of the file")) {
            r.Fail(base + 64, "physics point count runs past the end of the file");
            return nullptr;
        }
        // Sized only after the range check, so a corrupt count cannot request more memory than the
        // file accounts for. Three points take 6 floats, 24 bytes.
        object->m_physicsPoints.resize(points * 2);
        for (uint64_t i = 0; i < points * 2; ++i) object->m_physicsPoints[i] = r.F32(next + i * 4, "");
        next += points * 8;
    }
    ReadEvents(r, *object, next);
    return r.Ok() ? std::move(object) : nullptr;
}

}  // namespace

// A record without runnable code still gives an event, whose m_code is null.
bool Event_ReadRecord(const GameDataImage& image, const GameDataChunk& chunk, const char* owner,
                      int32_t index, uint32_t record, CEvent** event, std::string* error) {
    *event = nullptr;
    if (record == 0) return true;
    RecordReader r(image, chunk, owner, index);
    CCode* code = EventRecordCode(r, record);
    if (!r.Ok()) {
        delete code;
        if (error) *error = r.Error();
        return false;
    }
    *event = new CEvent(code, index);
    return true;
}

bool Object_Load(const GameDataImage& image, const GameDataChunk& chunk, int32_t bytecode_version,
                 std::string* error) {
    Object_FreeAll();
    g_spriteOverlayMarker = false;
    ChunkReader reader(image, chunk);
    const uint32_t count = reader.Count(4, "object count");
    for (uint32_t i = 0; reader.Ok() && i < count; ++i) {
        const uint32_t offset = reader.U32();
        const int32_t index = static_cast<int32_t>(i);
        // Leaves a hole, so later objects keep the index of their position in the chunk.
        if (offset == 0) continue;
        RecordReader record(image, chunk, "object", index);
        std::unique_ptr<CObject> object = ReadObject(record, offset, index, bytecode_version);
        if (!object) {
            if (error) *error = record.Error();
            Object_FreeAll();
            return false;
        }
        Object_Insert(index, object.release());
    }
    if (!reader.Ok()) {
        if (error) *error = reader.Error();
        Object_FreeAll();
        return false;
    }
    // The table counts every index the chunk names, empty ones at its end included.
    Object_SetCount(static_cast<int32_t>(count));
    std::string link_error;
    // Linking waits for the whole table because a parent may have a higher index than its child.
    if (!Object_LinkAll(&link_error)) {
        if (error) *error = link_error;
        Object_FreeAll();
        return false;
    }
    // Must follow Object_SetCount: the internal object takes the next index, which for a chunk of
    // 10 entries is 10 even if the last ones are empty.
    Object_AddInternal();
    return true;
}

bool Object_SpriteOverlayMarker() {
    return g_spriteOverlayMarker;
}

void Object_RegisterChunkReader() {
    Runner_RegisterChunkReader(
        "OBJT",
        [](const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
            // BytecodeVersion is evaluated when the chunk is read, not at registration.
            return Object_Load(image, chunk, BytecodeVersion, error);
        },
        Object_FreeAll);
}

bool Object_PrepareAll() {
    Object_SetHeaderOptions(static_cast<uint64_t>(g_GameHeader.value112));
    Object_Prepare();
    return true;
}
