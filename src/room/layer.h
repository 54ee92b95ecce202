// The records of a room's layers and of the elements on them. Every record comes from its kind's
// pool (layer_pool.h) and carries its reset values as member defaults.
#pragma once

#include <cstdint>

#include "core/object_base.h"
#include "core/rvalue.h"
#include "room/room.h"
#include "seq/sequence_instance.h"

class CInstance;
class CLayer;
class Layer_GCProxy;

enum LayerElementType : int32_t {
    eLayerElementType_Undefined = 0,
    eLayerElementType_Background = 1,
    eLayerElementType_Instance = 2,
    eLayerElementType_OldTilemap = 3,
    eLayerElementType_Sprite = 4,
    eLayerElementType_Tilemap = 5,
    eLayerElementType_ParticleSystem = 6,
    eLayerElementType_Tile = 7,
    eLayerElementType_Sequence = 8,
};

// One tilemap cell: the tile index and the mirror, flip and rotate bits.
namespace TileData {
constexpr uint32_t kIndexMask = 0x7FFFF;
constexpr uint32_t kMirror = 1u << 28;
constexpr uint32_t kFlip = 1u << 29;
constexpr uint32_t kRotate = 1u << 30;
constexpr uint32_t kDefaultMask = 0x7FFFFFFF;
}  // namespace TileData

// A tilemap's grid holds at most this many cells; larger sizes are refused.
constexpr int64_t kTilemapMaxCells = int64_t(1) << 24;

// ANDed with every tilemap's own mask and each cell before drawing.
extern uint32_t g_TilemapGlobalMask;

class CLayerElementBase {
public:
    explicit CLayerElementBase(LayerElementType kind) : m_type(kind) {}

    LayerElementType m_type;
    int32_t m_id = -1;
    bool m_bRuntimeDataInitialised = false;  // instantiated for the running room
    const char* m_pName = nullptr;           // never freed by the layer manager
    CLayer* m_layer = nullptr;
    CLayerElementBase* m_flink = nullptr;
    CLayerElementBase* m_blink = nullptr;
};

struct CLayerBackgroundData {
    bool visible = true;
    bool foreground = false;
    int32_t spriteIndex = -1;
    bool htiled = false, vtiled = false;
    float xscale = 1, yscale = 1;
    bool stretch = false;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
    float imageIndex = 0;
    float imageSpeed = 0;
    int32_t speedType = 0;  // 1: frames per game step, otherwise frames per second
};

class CLayerBackgroundElement : public CLayerElementBase {
public:
    CLayerBackgroundElement() : CLayerElementBase(eLayerElementType_Background) {}
    CLayerBackgroundData* m_pBackground = nullptr;  // owned
};

class CLayerInstanceElement : public CLayerElementBase {
public:
    CLayerInstanceElement() : CLayerElementBase(eLayerElementType_Instance) {}
    int32_t m_instanceID = -1;
    CInstance* m_pInstance = nullptr;  // bound at instantiation
};

// 32 legacy tiles; blocks chain into a legacy tile set's block list.
struct OldTileBlock {
    static constexpr int32_t kSlots = 32;
    RoomTileRecord tiles[kSlots];
    int32_t used = 0;
    OldTileBlock* m_flink = nullptr;
    OldTileBlock* m_blink = nullptr;
};

class CLayerOldTilemapElement : public CLayerElementBase {
public:
    CLayerOldTilemapElement() : CLayerElementBase(eLayerElementType_OldTilemap) {}
    // A 32-bit count, then (from byte 8) that many pointers to 48-byte legacy tile records, laid
    // out as the room's tile entries; owned.
    uint8_t* m_tileSource = nullptr;
    int32_t m_tileCount = 0;
    OldTileBlock* m_blocksFirst = nullptr;
    OldTileBlock* m_blocksLast = nullptr;
    int32_t m_blockCount = 0;
};

constexpr uint32_t kOldTileSourcePointers = 8;

class CLayerSpriteElement : public CLayerElementBase {
public:
    CLayerSpriteElement() : CLayerElementBase(eLayerElementType_Sprite) {}
    int32_t m_spriteIndex = -1;
    float m_sequencePos = 0;
    float m_sequenceDir = 1.0f;  // speed factor of the sequence position
    float m_imageIndex = 0;
    float m_imageSpeed = 1.0f;
    int32_t m_speedType = 0;
    float m_imageScaleX = 1.0f, m_imageScaleY = 1.0f;
    float m_imageAngle = 0;
    uint32_t m_imageBlend = 0xFFFFFFFFu;
    float m_imageAlpha = 1.0f;
    float m_x = 0, m_y = 0;
};

class CLayerTilemapElement : public CLayerElementBase {
public:
    CLayerTilemapElement() : CLayerElementBase(eLayerElementType_Tilemap) {}
    // A new grid of the size (a width or height below 1 taken as 1) holding the old cells that
    // still fit, the rest empty; a borrowed grid is left to the game data, an owned one freed.
    // Nothing happens for an unchanged size or more than kTilemapMaxCells cells.
    void SetSize(int32_t width, int32_t height);
    int32_t m_backgroundIndex = -1;  // the tileset
    float m_x = 0, m_y = 0;
    int32_t m_mapWidth = 0, m_mapHeight = 0;
    float m_animationTime = 0;
    uint32_t* m_pTiles = nullptr;  // row by row; borrowed from the game data or owned
    uint32_t m_tiledataMask = TileData::kDefaultMask;
};

class CLayerParticleElement : public CLayerElementBase {
public:
    CLayerParticleElement() : CLayerElementBase(eLayerElementType_ParticleSystem) {}
    int32_t m_systemID = -1;
};

class CLayerTileElement : public CLayerElementBase {
public:
    CLayerTileElement() : CLayerElementBase(eLayerElementType_Tile) {}
    bool m_visible = false;
    int32_t m_index = -1;  // sprite index
    float m_x = 0, m_y = 0;
    int32_t m_w = 0, m_h = 0;
    float m_xscale = 1.0f, m_yscale = 1.0f;
    float m_spare = 0;  // saved and restored with the tile, read by nothing
    uint32_t m_blend = 0xFFFFFFFFu;
    float m_alpha = 1.0f;
    int32_t m_xo = 0, m_yo = 0;  // left and top of the drawn part of the frame
};

// The fields playback reads and writes are the sequences' (SequenceElementData).
class CLayerSequenceElement : public CLayerElementBase, public SequenceElementData {
public:
    CLayerSequenceElement() : CLayerElementBase(eLayerElementType_Sequence) {}
};

enum LayerEffectValueKind : int32_t { eLayerEffectValue_Float = 1, eLayerEffectValue_Text = 4 };

struct CLayerEffectParam {
    char* name = nullptr;  // owned
    int32_t kind = 0;
    int32_t count = 0;
    void* values = nullptr;  // `count` floats, or `count` owned texts

    float* Floats() const { return static_cast<float*>(values); }
    char** Texts() const { return static_cast<char**>(values); }
};

struct CLayerEffectInfo {
    char* effectType = nullptr;  // owned
    int32_t paramCount = 0;
    CLayerEffectParam* params = nullptr;  // owned
    bool affectsSingleLayerOnly = true;
};

struct LayerElementList {
    CLayerElementBase* first = nullptr;
    CLayerElementBase* last = nullptr;
    int32_t count = 0;
};

class CLayer {
public:
    CLayer();
    CLayer(const CLayer&) = delete;
    CLayer& operator=(const CLayer&) = delete;

    // Store a counted copy of a script value. The script setters raise "<built-in> :: invalid
    // script reference" for anything but a number, a bool or a method; the first object value
    // stored in any of the three gives the layer its collector proxy.
    void SetBeginScript(const RValue& value);
    void SetEndScript(const RValue& value);
    void SetEffect(const RValue& value);

    int32_t m_id = -1;
    int32_t m_depth = 0;
    float m_xoffset = 0, m_yoffset = 0;
    float m_hspeed = 0, m_vspeed = 0;
    bool m_visible = true;
    bool m_deleting = false;  // while RemoveLayer runs
    bool m_dynamic = false;
    const char* m_pName = nullptr;  // owned, or borrowed from the game data
    RValue m_beginScript;
    RValue m_endScript;
    bool m_effectActive = true;
    bool m_effectEnabled = true;
    RValue m_effect;
    CLayerEffectInfo* m_pInitialEffectInfo = nullptr;  // owned
    int32_t m_shaderID = -1;
    LayerElementList m_elements;
    CLayer* m_flink = nullptr;  // toward larger depth
    CLayer* m_blink = nullptr;  // toward smaller depth
    Layer_GCProxy* m_gcProxy = nullptr;
};

// Frees an effect description with its texts and value arrays.
void LayerEffectInfo_Free(CLayerEffectInfo* info);
// A deep copy: the type, every parameter name and every text are the copy's own.
CLayerEffectInfo* LayerEffectInfo_Copy(const CLayerEffectInfo* source);

// Makes the collector see a layer's three script values: a pinned object (kind 7) that marks them.
class Layer_GCProxy : public HbObjectBase {
public:
    explicit Layer_GCProxy(CLayer* layer);

    bool GCMark(uint32_t* mark_bits, int32_t bit_count) override;
    void Release(bool clear_map) override;
    void ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) override;
    // The layer's contents go: the proxy forgets its layer and is unpinned for a later collection.
    void Detach();

    CLayer* m_layer;
};

// The instance that is self and other while a layer script given as a script index runs; null
// when absent.
CInstance* Layer_ScriptInstance();
// Creates it when either of the layer's scripts is runnable (an index of 0 or more, or a method).
void Layer_CreateScriptInstanceIfNeeded(const CLayer* layer);
// The instance, made now when it does not exist (a layer script run by index needs it).
CInstance* Layer_GetOrCreateScriptInstance();
// Forgets it, leaving it to the collector (room end, and the pools' first creation).
void Layer_DropScriptInstance();
