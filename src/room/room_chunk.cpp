// Reading one room record of the "ROOM" chunk. Everything the record points at is checked against
// the image before the room changes, so a damaged file stops with a message naming the room, the
// field or list and its offset, and nothing outside the image is read or written.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "core/code_object.h"
#include "core/console.h"
#include "core/little_endian.h"
#include "core/rvalue.h"
#include "draw/background.h"
#include "physics/physics_world.h"
#include "room/camera_manager.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_list.h"
#include "seq/sequence_manager.h"

namespace {

// The last word read from a background entry is at 0x24, so an entry needs 0x24 + 4 = 40 bytes.
constexpr uint32_t kBackgroundEntrySize = 40;
// Likewise for a view: the followed object at 0x34 is the last word read, and 0x34 + 4 = 56.
constexpr uint32_t kViewEntrySize = 56;
// The most entries accepted in the background and view lists. LoadFromChunk indexes m_backgrounds
// and m_views by list position, so this limit is what keeps those indices within the slots.
constexpr uint32_t kSlotCount = 8;

// Splits checking from reading: Need, String, List and IndexList test offsets taken from the file,
// while U32, I32 and F32 read without a test. A caller must have covered a field with Need, or got
// its entry from List, before reading it.
class RecordReader {
public:
    RecordReader(const GameDataImage& image, int32_t room, std::string* error)
        : image_(image), room_(room), error_(error) {}

    // Subtracting from the image size, after the offset is known to lie within it, avoids a sum
    // that could wrap. With an image of 100 bytes, offset 96 with size 4 passes and offset 96 with
    // size 8 fails.
    bool Need(uint64_t offset, uint64_t size, const std::string& what) {
        if (offset <= image_.Size() && size <= image_.Size() - offset) return true;
        return Fail(what + " runs past the end of the game data", offset);
    }

    // Returns false in every case so that a check can end with "return Fail(...)". A null error
    // pointer drops the message but not the failure.
    bool Fail(const std::string& what, uint64_t offset) {
        if (error_) {
            char at[32];
            std::snprintf(at, sizeof at, " at offset 0x%" PRIX64, offset);
            *error_ = "ROOM: room " + std::to_string(room_) + ": " + what + at;
        }
        return false;
    }

    // Reads of checked bytes only.
    uint32_t U32(uint64_t at) const { return LE_ReadU32(image_.Data() + at); }
    int32_t I32(uint64_t at) const { return LE_ReadI32(image_.Data() + at); }
    float F32(uint64_t at) const { return LE_ReadF32(image_.Data() + at); }

    // The text whose offset is the word at `field`; null for offset 0.
    bool String(uint64_t field, const char* what, const char** text) {
        // The word at `field` must already be covered by a Need on the record; only the text it
        // points at is checked here.
        const uint32_t offset = U32(field);
        *text = nullptr;
        if (offset == 0) return true;
        *text = image_.String(offset);
        if (*text) return true;
        // The offset reported is that of the text, not of the field that names it.
        return Fail(std::string(what) + " text is outside the game data or unterminated", offset);
    }

    // A list's entry offsets, each entry checked for `entry_size` bytes. Offset 0 is an empty list.
    bool List(uint32_t offset, const char* what, uint32_t entry_size, uint32_t at_most,
              std::vector<uint32_t>* entries) {
        // Cleared first, so that offset 0 leaves an empty vector even if the caller reuses one.
        entries->clear();
        if (offset == 0) return true;
        const std::string list = std::string(what) + " list";
        if (!Need(offset, 4, list)) return false;
        const uint32_t count = U32(offset);
        // An `at_most` of 0 means no limit, which is how the instance and tile lists are read.
        if (at_most && count > at_most)
            return Fail(
                list + " has " + std::to_string(count) + " entries (at most " + std::to_string(at_most) + ")",
                offset);
        // The product is taken in 64 bits: a count of 0x40000001 would wrap to 4 bytes in 32 bits
        // and pass. Checking before the resize also means a damaged count cannot ask for more
        // entries than the image has room for.
        if (!Need(uint64_t{offset} + 4, uint64_t{count} * 4,
                  list + " of " + std::to_string(count) + " entries"))
            return false;
        entries->resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t entry = U32(uint64_t{offset} + 4 + 4 * uint64_t{i});
            // Entry offsets get no special case for 0; they must have `entry_size` bytes in the
            // image like any other. Later code can then read fields of an entry without further
            // checks.
            if (!Need(entry, entry_size, std::string(what) + " entry " + std::to_string(i))) return false;
            (*entries)[i] = entry;
        }
        return true;
    }

    // Like List, but the words are signed values rather than offsets, so they are handed on as
    // they are and nothing they refer to is checked here.
    bool IndexList(uint32_t offset, const char* what, std::vector<int32_t>* indices) {
        indices->clear();
        if (offset == 0) return true;
        const std::string list = std::string(what) + " list";
        if (!Need(offset, 4, list)) return false;
        const uint32_t count = U32(offset);
        if (!Need(uint64_t{offset} + 4, uint64_t{count} * 4,
                  list + " of " + std::to_string(count) + " entries"))
            return false;
        indices->resize(count);
        for (uint32_t i = 0; i < count; ++i) (*indices)[i] = I32(uint64_t{offset} + 4 + 4 * uint64_t{i});
        return true;
    }

private:
    // Held by reference, so the image must outlive the reader.
    const GameDataImage& image_;
    int32_t room_;
    // Not owned, and may be null.
    std::string* error_;
};

// Record fields.
constexpr uint32_t kName = 0x00, kCaption = 0x04, kWidth = 0x08, kHeight = 0x0C, kSpeed = 0x10,
                   kPersistent = 0x14, kColour = 0x18, kShowColour = 0x1C, kCreationCode = 0x20,
                   kFlags = 0x24, kBackgroundList = 0x28, kViewList = 0x2C, kPhysicsEnabled = 0x38,
                   kGravityX = 0x4C, kGravityY = 0x50, kPixelToMetre = 0x54, kLayerList = 0x58,
                   kSequenceList = 0x5C;
// These are compared with the whole flags word, not tested as bits. 0x20001 therefore counts as a
// record with layers and still has bit 0 set for views. A record that reaches the second value
// also passes the first, so sequences imply layers.
constexpr int32_t kLayerVersion = 0x20000, kSequenceVersion = 0x30000;

// Turns checked offsets into pointers into the image. The list does not copy the entries, so it is
// usable only as long as the image stays in place.
RoomEntryList* EntryList(uint8_t* image, const std::vector<uint32_t>& entries) {
    RoomEntryList* list = RoomEntryList::Allocate(static_cast<int64_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) list->Entries()[i] = image + entries[i];
    return list;
}

}  // namespace

// Works in two halves. Up to the range check of the coordinates it only reads, collecting offsets
// in local vectors; from Clear on it fills the room from those vectors and can use the unchecked
// reads.
bool CRoom::LoadFromChunk(const GameDataImage& image, uint32_t record, int32_t room_index,
                          const RoomLoadSettings& settings, std::string* error) {
    RecordReader r(image, room_index, error);
    // The size of the record depends on its flags, so the part up to and including the flags word
    // at 0x24 is checked first, 0x28 bytes in all.
    if (!r.Need(record, kBackgroundList, "record")) return false;
    const int32_t flags = r.I32(uint64_t{record} + kFlags);
    // Each constant is the offset just past the last field needed: 0x38 without physics fields,
    // 0x58 with them, 0x5C with the layer list and 0x60 with the sequence list. The tests run in
    // rising order so that the largest one that applies wins.
    uint32_t size = settings.formatVersion >= 6 ? kLayerList : kPhysicsEnabled;
    if (flags >= kLayerVersion) size = kSequenceList;
    if (flags >= kSequenceVersion) size = kSequenceList + 4;
    if (!r.Need(record, size, "record of " + std::to_string(size) + " bytes")) return false;

    // Widened to 64 bits so that adding a field offset cannot wrap.
    const uint64_t at = record;
    const char* name = nullptr;
    const char* caption = nullptr;
    std::vector<uint32_t> backgrounds, views, instances, tiles;
    std::vector<int32_t> sequences;
    // The chain stops at the first failure, so the message describes the first bad field in this
    // order.
    if (!r.String(at + kName, "name", &name) || !r.String(at + kCaption, "caption", &caption) ||
        !r.List(r.U32(at + kBackgroundList), "background", kBackgroundEntrySize, kSlotCount, &backgrounds) ||
        !r.List(r.U32(at + kViewList), "view", kViewEntrySize, kSlotCount, &views) ||
        !r.List(r.U32(at + kRoomRecordInstanceList), "instance", kRoomEntrySize, 0, &instances) ||
        !r.List(r.U32(at + kRoomRecordTileList), "tile", kRoomEntrySize, 0, &tiles))
        return false;
    if (flags >= kSequenceVersion && !r.IndexList(r.U32(at + kSequenceList), "sequence", &sequences))
        return false;

    // Sizes and view coordinates are added and multiplied later; refuse what cannot be a room.
    struct Field {
        uint64_t at;
        std::string what;
    };
    // Each field is kept with its offset and a readable name, so one loop can test them all and
    // report, for example, "view 2 port x" with the place of the bad word.
    std::vector<Field> coordinates = {{at + kWidth, "width"}, {at + kHeight, "height"}};
    for (size_t i = 0; i < views.size(); ++i) {
        const std::string view = "view " + std::to_string(i) + " ";
        // These offsets must match the ones used when the view entries are read below.
        for (const auto& [offset, name] : {std::pair{0x04u, "x"},
                                           {0x08u, "y"},
                                           {0x0Cu, "width"},
                                           {0x10u, "height"},
                                           {0x14u, "port x"},
                                           {0x18u, "port y"},
                                           {0x1Cu, "port width"},
                                           {0x20u, "port height"}})
            coordinates.push_back({uint64_t{views[i]} + offset, view + name});
    }
    for (const Field& f : coordinates)
        if (!RoomCoordinateInRange(r.I32(f.at)))
            return r.Fail(f.what + " " + std::to_string(r.I32(f.at)) + " is out of range", f.at);

    Clear();
    // The image is the runner's writable buffer: the instance entries' code words and an empty
    // instance list's word are rewritten in place.
    uint8_t* const data = const_cast<uint8_t*>(image.Data());
    // Points into the image; the record is not copied.
    m_record = data + record;
    m_caption = String_Duplicate(caption);
    m_width = r.I32(at + kWidth);
    m_height = r.I32(at + kHeight);
    m_speed = r.I32(at + kSpeed);
    m_persistent = r.I32(at + kPersistent) != 0;
    m_colour = r.U32(at + kColour);
    m_showColour = r.I32(at + kShowColour) != 0;
    m_creationCodeText = String_Duplicate("");
    // -1 stands for no creation code and leaves the pointer null; other values get a CCode of
    // their own.
    const int32_t creation_code = r.I32(at + kCreationCode);
    m_creationCode = creation_code == -1 ? nullptr : new CCode(creation_code, 0);
    // Bit 2 is inverted: set, it turns the clearing of the display buffer off. Flags of 5 give
    // views enabled, no view background clear and no display buffer clear.
    m_viewsEnabled = (flags & 1) != 0;
    m_clearViewBackground = (flags & 2) != 0;
    m_clearDisplayBuffer = (flags & 4) == 0;

    if (settings.formatVersion >= 6) {
        m_physicsEnabled = r.I32(at + kPhysicsEnabled) != 0;
        // Gravity loses its fraction here, and the world is given the truncated value: 9.8 in the
        // file becomes 9.
        m_gravityX = TruncateToInt32(r.F32(at + kGravityX));
        m_gravityY = TruncateToInt32(r.F32(at + kGravityY));
        m_pixelToMetre = r.F32(at + kPixelToMetre);
        // Every conversion divides by the scale: a room without a usable one gets no world.
        if (m_physicsEnabled && !(std::isfinite(m_pixelToMetre) && m_pixelToMetre > 0)) {
            DebugConsole().Output(
                "Room %s: the physics scale %g is not a positive number; the room has no physics world\n",
                name, static_cast<double>(m_pixelToMetre));
        } else if (m_physicsEnabled) {
            // In layer mode the world steps at the frame rate of the whole game; otherwise it uses
            // the speed of this room.
            const int32_t rate = settings.layerMode ? TruncateToInt32(settings.gameFrameRate) : m_speed;
            m_physicsWorld = new CPhysicsWorld(rate, m_pixelToMetre);
            m_physicsWorld->SetGravity(static_cast<float>(m_gravityX), static_cast<float>(m_gravityY));
        }
    }

    // Slots past the end of the list are not touched here and keep what Clear left in them.
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        const uint64_t e = backgrounds[i];
        RoomBackground& b = *m_backgrounds[i];
        b.visible = r.I32(e + 0x00) != 0;
        b.foreground = r.I32(e + 0x04) != 0;
        b.index = r.I32(e + 0x08);
        b.x = static_cast<float>(r.I32(e + 0x0C));
        b.y = static_cast<float>(r.I32(e + 0x10));
        b.tileHorizontally = r.I32(e + 0x14) != 0;
        b.tileVertically = r.I32(e + 0x18) != 0;
        b.hSpeed = static_cast<float>(r.I32(e + 0x1C));
        b.vSpeed = static_cast<float>(r.I32(e + 0x20));
        b.blend = 0xFFFFFF;
        b.alpha = 1;
        const CBackground* image_of = Background_Data(b.index);
        // A nonzero word asks for the background to be stretched over the room. A room 1024 wide
        // with a background 256 wide gets an xScale of 4. An index without a background, or an
        // image side of 0, leaves the scale alone and avoids dividing by zero.
        if (r.I32(e + 0x24) != 0 && image_of) {
            if (image_of->GetWidth() > 0)
                b.xScale = static_cast<float>(m_width) / static_cast<float>(image_of->GetWidth());
            if (image_of->GetHeight() > 0)
                b.yScale = static_cast<float>(m_height) / static_cast<float>(image_of->GetHeight());
        }
    }

    for (size_t i = 0; i < views.size(); ++i) {
        const uint64_t e = views[i];
        // The integer values are gathered first because two consumers need them: the view slot,
        // which keeps its area as floats, and the camera made from the entry.
        RoomViewEntry entry;
        entry.visible = r.I32(e + 0x00) != 0;
        entry.viewX = r.I32(e + 0x04);
        entry.viewY = r.I32(e + 0x08);
        entry.viewWidth = r.I32(e + 0x0C);
        entry.viewHeight = r.I32(e + 0x10);
        entry.portX = r.I32(e + 0x14);
        entry.portY = r.I32(e + 0x18);
        entry.portWidth = r.I32(e + 0x1C);
        entry.portHeight = r.I32(e + 0x20);
        entry.borderH = r.I32(e + 0x24);
        entry.borderV = r.I32(e + 0x28);
        entry.speedH = r.I32(e + 0x2C);
        entry.speedV = r.I32(e + 0x30);
        entry.objectFollowed = r.I32(e + 0x34);
        RoomView& v = *m_views[i];
        v.visible = entry.visible;
        v.viewX = static_cast<float>(entry.viewX);
        v.viewY = static_cast<float>(entry.viewY);
        v.viewWidth = static_cast<float>(entry.viewWidth);
        v.viewHeight = static_cast<float>(entry.viewHeight);
        v.portX = entry.portX;
        v.portY = entry.portY;
        v.portWidth = entry.portWidth;
        v.portHeight = entry.portHeight;
        v.borderH = entry.borderH;
        v.borderV = entry.borderV;
        v.speedH = entry.speedH;
        v.speedV = entry.speedV;
        v.objectFollowed = entry.objectFollowed;
        v.angle = 0;
        // Outside layer mode no camera is created, and the view's own area describes what is
        // shown.
        if (settings.layerMode) v.cameraId = CCameraManager::CreateCameraFromView(entry)->GetID();
    }

    if (instances.empty()) {
        // A zero word is what CountedEntries takes as "no list", so a list with no entries ends up
        // the same as a missing one. m_instanceEntries is not set in this case.
        LE_WriteU32(m_record + kRoomRecordInstanceList, 0);
    } else {
        m_instanceEntries = EntryList(data, instances);
        // The two code words go in as the file's values and come back as what Code_Add returns.
        // EntryCode later passes them to Code_GetByIndex, so this must have run before the room is
        // instantiated.
        for (uint32_t entry : instances) {
            uint8_t* e = data + entry;
            LE_WriteU32(e + kRoomInstanceCreationCode,
                        static_cast<uint32_t>(Code_Add(LE_ReadI32(e + kRoomInstanceCreationCode), 0)));
            LE_WriteU32(e + kRoomInstancePreCreateCode,
                        static_cast<uint32_t>(Code_Add(LE_ReadI32(e + kRoomInstancePreCreateCode), 0)));
        }
    }

    m_tileCount = static_cast<int32_t>(tiles.size());
    // Unlike the instances, an empty tile list still gets a list object, with a count of 0.
    m_tileEntries = EntryList(data, tiles);

    if (flags >= kLayerVersion &&
        !CLayerManager::BuildRoomLayers(this, image, r.U32(at + kLayerList), room_index, error))
        return false;
    if (flags >= kSequenceVersion) CSequenceManager::AddRoomSequences(this, sequences);
    return true;
}
