// A room record's layer list into the room's layers and elements. Every offset, count, record
// and text is checked against the image before it is read; a damaged list stops the load with a
// message naming the room, the layer and the offset, and the room keeps none of its layers.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/conversions.h"
#include "core/game_data_reader.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "room/layer_manager.h"
#include "room/layer_pool.h"
#include "room/room.h"

namespace {

// The word at byte 8 of a layer record. A value not listed here is accepted and gives a layer
// without elements.
enum LayerType : int32_t {
    kLayerBackground = 1,
    kLayerInstances = 2,
    kLayerAssets = 3,
    kLayerTilemap = 4,
    kLayerEffect = 6,
};

enum PropertyType : int32_t { kPropertyReal = 0, kPropertyColour = 1, kPropertyTexture = 2 };

// A layer record is the 48-byte header, then 12 bytes for each effect property, then the data of
// its type. With two properties that data starts at byte 48 + 2 * 12 = 72.
constexpr uint32_t kLayerHeaderSize = 48;
constexpr uint32_t kPropertySize = 12;
constexpr uint32_t kBackgroundDataSize = 40;
constexpr uint32_t kLegacyTileSize = 48;
constexpr uint32_t kAssetRecordSize = 44;
// "#" and at most this many hexadecimal digits make a colour.
constexpr size_t kColourDigits = 13;

// Reads the image for one room and words the error messages. U32, I32, F32 and At check nothing
// themselves: the bytes must have passed Need first.
class LayerReader {
public:
    LayerReader(const GameDataImage& image, int32_t room, std::string* error)
        : image_(image), room_(room), error_(error) {}

    void SetLayer(int32_t id) { layer_ = id; }

    bool Need(uint64_t offset, uint64_t size, const std::string& what) {
        // Compares the size with what is left rather than adding it to the offset, so a huge value
        // cannot wrap round. In an image of 100 bytes, offset 96 leaves 4: a size of 4 passes, 8
        // fails.
        if (offset <= image_.Size() && size <= image_.Size() - offset) return true;
        return Fail(what + " runs past the end of the game data", offset);
    }

    // Returns false in every case, so a caller can report and give up in one return statement. The
    // message is dropped when no error string was given.
    bool Fail(const std::string& what, uint64_t offset) {
        if (error_) {
            char at[32];
            std::snprintf(at, sizeof at, " at offset 0x%" PRIX64, offset);
            std::string where = "ROOM: room " + std::to_string(room_) + ": ";
            if (layer_is_known()) where += "layer " + std::to_string(layer_) + ": ";
            *error_ = where + what + at;
        }
        return false;
    }

    uint32_t U32(uint64_t at) const { return LE_ReadU32(image_.Data() + at); }
    int32_t I32(uint64_t at) const { return LE_ReadI32(image_.Data() + at); }
    float F32(uint64_t at) const { return LE_ReadF32(image_.Data() + at); }

    // The text whose offset is the word at `field`; null for offset 0.
    bool Text(uint64_t field, const char* what, const char** text) {
        // The word at the field is read unchecked, so the record holding it must have passed Need;
        // only the text it leads to is checked here.
        const uint32_t offset = U32(field);
        *text = nullptr;
        if (offset == 0) return true;
        *text = image_.String(offset);
        if (*text) return true;
        return Fail(std::string(what) + " text is outside the game data or unterminated", offset);
    }

    // A count word (not negative) and that many offset words.
    bool CountedWords(uint64_t at, const std::string& what, int32_t* count) {
        if (!Need(at, 4, what)) return false;
        *count = I32(at);
        if (*count < 0) return Fail(what + " has a negative count " + std::to_string(*count), at);
        // The product is taken in 64 bits: even the largest count, 2^31 - 1, cannot overflow it.
        return Need(at + 4, uint64_t(*count) * 4, what + " of " + std::to_string(*count) + " entries");
    }

    // The record offsets of an asset list, each record checked for `size` bytes; 0 is no list.
    bool RecordList(uint32_t offset, const char* what, uint32_t size, std::vector<uint32_t>* records) {
        records->clear();
        if (offset == 0) return true;
        int32_t count = 0;
        if (!CountedWords(offset, std::string(what) + " list", &count)) return false;
        // CountedWords has shown that the image holds four bytes for each entry, so a damaged
        // count cannot ask for more entries than the image has room for.
        records->resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t record = U32(uint64_t{offset} + 4 + 4 * uint64_t(i));
            if (!Need(record, size, std::string(what) + " " + std::to_string(i))) return false;
            (*records)[static_cast<size_t>(i)] = record;
        }
        return true;
    }

    const uint8_t* At(uint64_t offset) const { return image_.Data() + offset; }

private:
    bool layer_is_known() const { return layer_ != kNoLayer; }
    // Outside the 32-bit range, so that every id a record can hold, -1 included, counts as a known
    // layer.
    static constexpr int64_t kNoLayer = INT64_MIN;

    const GameDataImage& image_;
    int32_t room_;
    int64_t layer_ = kNoLayer;
    std::string* error_;
};

// One effect property as read; both texts point into the image. The name's offset is kept because
// BuildEffectInfo compares names by offset, not by their letters.
struct Property {
    int32_t type;
    uint32_t name_offset;
    const char* name;
    const char* value;
};

// Looks for the extension anywhere in the text, in lower case only. BuildEffectInfo leaves such
// properties out.
bool IsTextureFile(const char* value) {
    return std::strstr(value, ".png") || std::strstr(value, ".jpg");
}

int32_t ValueKind(int32_t type) {
    return type == kPropertyTexture ? eLayerEffectValue_Text : eLayerEffectValue_Float;
}

// The colour text's hexadecimal digits after "#" as a 64-bit number, its low 32 bits kept.
uint32_t ParseColour(const char* text) {
    // One byte longer than the digits copied and zeroed, since strncpy adds no terminator when it
    // fills its limit. Thirteen digits are 52 bits, which the 64-bit parse holds.
    char digits[kColourDigits + 1] = {};
    std::strncpy(digits, text + 1, kColourDigits);
    return static_cast<uint32_t>(std::strtoull(digits, nullptr, 16));
}

// Appends one property to its parameter: a colour takes four floats, a number one float, a texture
// one text of its own. The property's value kind must match the parameter's, as the element size
// comes from the latter.
void AppendValues(CLayerEffectParam& param, const Property& property) {
    const int32_t added = property.type == kPropertyColour ? 4 : 1;
    const size_t element = param.kind == eLayerEffectValue_Text ? sizeof(char*) : sizeof(float);
    param.values =
        MemoryManager::ReAlloc(param.values, element * size_t(param.count + added), __FILE__, __LINE__);
    // The new slots start as zero and are counted whatever follows, so a number that does not
    // parse stays 0 and a colour without "#" stays four zeros.
    std::memset(static_cast<uint8_t*>(param.values) + element * size_t(param.count), 0,
                element * size_t(added));
    if (property.type == kPropertyTexture) {
        param.Texts()[param.count] = String_Duplicate(property.value);
    } else if (property.type == kPropertyReal) {
        double real = 0;
        if (String_ParseReal(property.value, &real)) param.Floats()[param.count] = static_cast<float>(real);
    } else if (property.value[0] == '#') {
        const uint32_t v = ParseColour(property.value);
        // The lowest byte comes first: "#FF336600" gives 0, 0.4, 0.2 and 1.
        for (int32_t i = 0; i < 4; ++i)
            param.Floats()[param.count + i] = static_cast<float>((v >> (8 * i)) & 0xFF) / 255.0f;
    }
    param.count += added;
}

// One parameter per run of neighbouring properties with the same name (and value kind, so a run
// never mixes texts with numbers); the array is sized by the runs, so it holds every one.
CLayerEffectInfo* BuildEffectInfo(const char* type, const std::vector<Property>& all) {
    // Drops properties without a value, those naming an image file and those of an unknown type.
    // This comes before the runs are counted, so a dropped property between two of the same name
    // does not split their run.
    std::vector<Property> kept;
    for (const Property& p : all)
        if (p.value && !IsTextureFile(p.value) && p.type >= kPropertyReal && p.type <= kPropertyTexture)
            kept.push_back(p);
    // Used both to count the runs and to fill the array, so the two loops agree. Names A, A, B, A
    // make three parameters: A with the values of two properties, B, and a second A.
    auto starts_run = [&](size_t i) {
        return i == 0 || kept[i].name_offset != kept[i - 1].name_offset ||
               ValueKind(kept[i].type) != ValueKind(kept[i - 1].type);
    };
    int32_t runs = 0;
    for (size_t i = 0; i < kept.size(); ++i) runs += starts_run(i);

    auto* info = new CLayerEffectInfo;
    info->effectType = String_Duplicate(type);
    info->paramCount = runs;
    // The entries are not constructed, and AppendValues grows each from its present count and
    // block, so they have to begin with count 0 and null values.
    if (runs > 0)
        info->params = static_cast<CLayerEffectParam*>(
            MemoryManager::Alloc(sizeof(CLayerEffectParam) * size_t(runs), __FILE__, __LINE__, true));
    int32_t current = -1;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (starts_run(i)) {
            CLayerEffectParam& param = info->params[++current];
            param.name = kept[i].name ? String_Duplicate(kept[i].name) : nullptr;
            param.kind = ValueKind(kept[i].type);
        }
        AppendValues(info->params[current], kept[i]);
    }
    return info;
}

// The top byte is the alpha and the low 24 bits the blend: 0x80FFFFFF gives blend 0xFFFFFF and
// alpha 128 / 255, about 0.5.
void SetBlend(uint32_t colour, uint32_t* blend, float* alpha) {
    *blend = colour & 0xFFFFFF;
    *alpha = static_cast<float>(colour >> 24) / 255.0f;
}

// Every element read here goes through this step, which gives it a new id before the manager links
// it into the layer.
void Link(CRoom* room, CLayer* layer, CLayerElementBase* element) {
    element->m_id = CLayerManager::NextElementID();
    CLayerManager::LinkElement(room, layer, element, false);
}

// The type-specific data of one layer at `at`; elements are linked as they are read.
bool ReadElements(LayerReader& r, CRoom* room, CLayer* layer, int32_t type, uint64_t at) {
    switch (type) {
        case kLayerBackground: {
            // The 40 bytes cover every word read below, the last one at byte 36.
            if (!r.Need(at, kBackgroundDataSize, "background data")) return false;
            auto* data = new CLayerBackgroundData;
            data->visible = r.I32(at + 0) != 0;
            data->foreground = r.I32(at + 4) != 0;
            data->spriteIndex = r.I32(at + 8);
            data->htiled = r.I32(at + 12) != 0;
            data->vtiled = r.I32(at + 16) != 0;
            data->stretch = r.I32(at + 20) != 0;
            data->xscale = data->yscale = 1.0f;
            SetBlend(r.U32(at + 24), &data->blend, &data->alpha);
            data->imageIndex = r.F32(at + 28);
            data->imageSpeed = r.F32(at + 32);
            data->speedType = r.I32(at + 36);
            CLayerBackgroundElement* e = CLayerManager::NewBackgroundElement();
            e->m_pBackground = data;
            // Shares the layer's name pointer; no copy is made.
            e->m_pName = layer->m_pName;
            Link(room, layer, e);
            return true;
        }
        case kLayerInstances: {
            int32_t count = 0;
            if (!r.CountedWords(at, "instance list", &count)) return false;
            for (int32_t i = 0; i < count; ++i) {
                CLayerInstanceElement* e = CLayerManager::NewInstanceElement();
                // Only the id is known at this point; the instance pointer stays null until
                // instantiation.
                e->m_instanceID = r.I32(at + 4 + 4 * uint64_t(i));
                Link(room, layer, e);
            }
            return true;
        }
        case kLayerAssets: {
            if (!r.Need(at, 12, "asset list offsets")) return false;
            std::vector<uint32_t> tiles, sprites, sequences;
            // All three lists are checked before any element is made, so the loops below read
            // without checks. The sizes fit the last words read: byte 44 of a 48-byte tile and
            // byte 40 of a 44-byte sprite or sequence.
            if (!r.RecordList(r.U32(at), "legacy tile", kLegacyTileSize, &tiles) ||
                !r.RecordList(r.U32(at + 4), "sprite", kAssetRecordSize, &sprites) ||
                !r.RecordList(r.U32(at + 8), "sequence", kAssetRecordSize, &sequences))
                return false;
            // Names first, so a bad text stops the layer before any element is linked.
            std::vector<const char*> sprite_names(sprites.size()), sequence_names(sequences.size());
            for (size_t i = 0; i < sprites.size(); ++i)
                if (!r.Text(sprites[i], "sprite name", &sprite_names[i])) return false;
            for (size_t i = 0; i < sequences.size(); ++i)
                if (!r.Text(sequences[i], "sequence name", &sequence_names[i])) return false;
            // The words at bytes 28 and 32 of a legacy tile record are not used.
            for (uint64_t t : tiles) {
                CLayerTileElement* e = CLayerManager::NewTileElement();
                e->m_visible = true;
                e->m_x = static_cast<float>(r.I32(t + 0));
                e->m_y = static_cast<float>(r.I32(t + 4));
                e->m_index = r.I32(t + 8);
                e->m_xo = r.I32(t + 12);
                e->m_yo = r.I32(t + 16);
                e->m_w = r.I32(t + 20);
                e->m_h = r.I32(t + 24);
                e->m_xscale = r.F32(t + 36);
                e->m_yscale = r.F32(t + 40);
                SetBlend(r.U32(t + 44), &e->m_blend, &e->m_alpha);
                Link(room, layer, e);
            }
            for (size_t i = 0; i < sprites.size(); ++i) {
                const uint64_t s = sprites[i];
                CLayerSpriteElement* e = CLayerManager::NewSpriteElement();
                e->m_pName = sprite_names[i];
                e->m_spriteIndex = r.I32(s + 4);
                e->m_x = static_cast<float>(r.I32(s + 8));
                e->m_y = static_cast<float>(r.I32(s + 12));
                e->m_imageScaleX = r.F32(s + 16);
                e->m_imageScaleY = r.F32(s + 20);
                SetBlend(r.U32(s + 24), &e->m_imageBlend, &e->m_imageAlpha);
                e->m_imageSpeed = r.F32(s + 28);
                e->m_speedType = r.I32(s + 32);
                // The frame index and the sequence position start from the same word, as a sprite
                // element may animate by either, depending on whether its sprite has a sequence.
                e->m_imageIndex = e->m_sequencePos = r.F32(s + 36);
                e->m_imageAngle = r.F32(s + 40);
                Link(room, layer, e);
            }
            // The record is laid out like a sprite's, but the word at byte 36 is the playhead's
            // start.
            for (size_t i = 0; i < sequences.size(); ++i) {
                const uint64_t s = sequences[i];
                CLayerSequenceElement* e = CLayerManager::NewSequenceElement();
                e->m_pName = sequence_names[i];
                e->m_sequenceIndex = r.I32(s + 4);
                e->m_x = static_cast<float>(r.I32(s + 8));
                e->m_y = static_cast<float>(r.I32(s + 12));
                e->m_scaleX = r.F32(s + 16);
                e->m_scaleY = r.F32(s + 20);
                SetBlend(r.U32(s + 24), &e->m_colour, &e->m_alpha);
                e->m_playbackSpeed = r.F32(s + 28);
                e->m_speedType = r.I32(s + 32);
                e->m_headPosition = r.F32(s + 36);
                e->m_angle = r.F32(s + 40);
                Link(room, layer, e);
            }
            return true;
        }
        case kLayerTilemap: {
            if (!r.Need(at, 12, "tilemap data")) return false;
            const int32_t tileset = r.I32(at);
            // Without a tileset the layer stays, with no tilemap element, and its size words are
            // not looked at.
            if (tileset < 0) return true;
            const int32_t width = r.I32(at + 4), height = r.I32(at + 8);
            if (width < 0 || height < 0)
                return r.Fail(
                    "tilemap of " + std::to_string(width) + " by " + std::to_string(height) + " cells",
                    at + 4);
            // Cannot overflow: two sides of at most 2^31 - 1 multiply to less than 2^62, and four
            // times that is still below 2^64. A map of 40 by 30 cells needs 4800 bytes.
            const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
            if (!r.Need(at + 12, bytes, "tilemap cells")) return false;
            CLayerTilemapElement* e = CLayerManager::NewTilemapElement();
            e->m_backgroundIndex = tileset;
            e->m_mapWidth = width;
            e->m_mapHeight = height;
            const uint8_t* cells = r.At(at + 12);
            // Aligned cells are used where they lie, so the image has to outlive the element, and
            // a write through the pointer changes the image. A misaligned map with no cells leaves
            // the pointer null.
            if (reinterpret_cast<uintptr_t>(cells) % alignof(uint32_t) == 0) {
                e->m_pTiles = const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(cells));
            } else if (bytes > 0) {
                // Cells off a word boundary are copied, so they can be read as words.
                e->m_pTiles = static_cast<uint32_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
                std::memcpy(e->m_pTiles, cells, bytes);
            }
            e->m_pName = layer->m_pName;
            Link(room, layer, e);
            return true;
        }
        // Effect layers end here too: their effect is in the header and properties, and they have
        // no element data to read.
        default:
            return true;
    }
}

// Builds one layer in two stages. The header, properties and texts are checked first, while
// nothing has been created; then the layer is taken, filled and linked, and its elements are read
// into it. A failure in the second stage leaves a partly filled layer in the room for
// BuildRoomLayers to clear.
bool BuildLayer(LayerReader& r, CRoom* room, uint32_t record) {
    if (!r.Need(record, kLayerHeaderSize, "layer record")) return false;
    const int32_t id = r.I32(uint64_t{record} + 4);
    // Set as soon as the id is read, so that the messages from here on name this layer.
    r.SetLayer(id);
    const uint64_t at = record;
    const int32_t property_count = r.I32(at + 44);
    if (property_count < 0)
        return r.Fail("negative effect property count " + std::to_string(property_count), at + 44);
    // The header was checked alone first because it holds the property count. This check covers
    // the properties as well: three of them make 48 + 3 * 12 = 84 bytes.
    if (!r.Need(at, kLayerHeaderSize + uint64_t(property_count) * kPropertySize,
                "layer record with " + std::to_string(property_count) + " effect properties"))
        return false;
    const char* name = nullptr;
    const char* effect_type = nullptr;
    if (!r.Text(at + 0, "layer name", &name) || !r.Text(at + 40, "effect type", &effect_type)) return false;
    std::vector<Property> properties(static_cast<size_t>(property_count));
    for (int32_t i = 0; i < property_count; ++i) {
        const uint64_t p = at + kLayerHeaderSize + kPropertySize * uint64_t(i);
        Property& property = properties[static_cast<size_t>(i)];
        property.type = r.I32(p);
        property.name_offset = r.U32(p + 4);
        if (!r.Text(p + 4, "effect property name", &property.name) ||
            !r.Text(p + 8, "effect property value", &property.value))
            return false;
    }

    LayerPools_Init();
    CLayer* layer = g_LayerPool.Take();
    // The name is borrowed from the image, not copied.
    layer->m_pName = name;
    layer->m_id = id;
    layer->m_depth = r.I32(at + 12);
    layer->m_xoffset = r.F32(at + 16);
    layer->m_yoffset = r.F32(at + 20);
    layer->m_hspeed = r.F32(at + 24);
    layer->m_vspeed = r.F32(at + 28);
    layer->m_visible = r.I32(at + 32) != 0;
    // One word sets both flags, so the requested state and the one in force start out equal.
    layer->m_effectActive = layer->m_effectEnabled = r.I32(at + 36) != 0;
    // Properties are used only together with an effect type; without one they have been checked
    // but are dropped.
    if (effect_type) layer->m_pInitialEffectInfo = BuildEffectInfo(effect_type, properties);
    // Linked before its elements are read, so a damaged element list leaves nothing unowned.
    CLayerManager::InsertLayerByDepth(room, layer);
    const int32_t type = r.I32(at + 8);
    if (!ReadElements(r, room, layer, type, at + kLayerHeaderSize + uint64_t(property_count) * kPropertySize))
        return false;
    // The flag is true by default, so an effect on any other type of layer stays limited to that
    // layer.
    if (type == kLayerEffect && layer->m_pInitialEffectInfo)
        layer->m_pInitialEffectInfo->affectsSingleLayerOnly = false;
    // Only ever raises the base, whatever order the ids come in: after layers 5, 9 and 7 it is at
    // least 9.
    if (id > CLayerManager::LayerIDBase()) CLayerManager::SetLayerIDBase(id);
    return true;
}

}  // namespace

bool CLayerManager::BuildRoomLayers(CRoom* room, const GameDataImage& image, uint32_t layer_list,
                                    int32_t room_index, std::string* error) {
    // A room without a layer list is no error; it just gets no layers.
    if (!room || layer_list == 0) return true;
    LayerPools_Init();
    LayerReader r(image, room_index, error);
    int32_t count = 0;
    if (!r.CountedWords(layer_list, "layer list", &count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t record = r.U32(uint64_t{layer_list} + 4 + 4 * uint64_t(i));
        if (!BuildLayer(r, room, record)) {
            // Takes away the layers built before the damaged one together with the one that
            // failed, if it was already linked.
            CleanRoomLayers(room);
            return false;
        }
    }
    return true;
}
