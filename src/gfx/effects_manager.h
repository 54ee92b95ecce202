// Layer effects: the registry of effect definitions (the "FEDS" chunk, "<name>_info" globals, or a
// record derived from the name), the FX objects that scripts and layers hold, and the per-run set-up
// of the rooms' layer effects with their step and room calls. A filter's host is a FilterHost
// (filter_host.h); an effect's host is the struct its constructor script builds. What the manager
// needs of rooms, sprites, cameras and JSON reaches it through g_EffectServices, installed by the
// room folder at start-up. Main thread only, except the collector's release of FX objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/object_base.h"
#include "core/rvalue.h"

class CRoom;
class CLayer;
class CInstance;
struct GameDataChunk;
class GameDataImage;
struct TPageEntry;

constexpr int32_t kObjectFilterHost = 21;
constexpr int32_t kObjectEffectInstance = 22;

enum EffectKind : int32_t { kEffectUnusable = 0, kEffectFilter = 1, kEffectScript = 2 };
enum EffectParameterType : int32_t {
    kEffectParamOther = 0,
    kEffectParamFloat = 1,
    kEffectParamInt = 2,
    kEffectParamBool = 3,
    kEffectParamSampler = 4,
};

// A block of values of one parameter type: floats, 32-bit integers, bytes, or texts (samplers).
struct EffectValueBlock {
    bool present = false;
    std::vector<uint8_t> bytes;
    std::vector<std::string> texts;
    // The block in the form SetParameterData takes; for texts, pointers into `texts` made anew on
    // each call, so a copied block never points into the block it was copied from.
    const void* Data() const;

private:
    mutable std::vector<const char*> textPointers_;
};

struct EffectParameter {
    std::string name;
    std::string displayName;
    int32_t type = kEffectParamOther;
    int32_t elementSize = 0;
    int32_t elements = 0;
    int32_t arraySize = 0;
    EffectValueBlock defaults, minimum, maximum;
    bool repeat = false;
    bool filter = false;
    int32_t Total() const { return elements * (arraySize > 0 ? arraySize : 1); }
};

struct EffectInfo {
    std::string name;
    std::string displayName;
    std::string shaderName;
    int32_t kind = kEffectUnusable;
    std::vector<EffectParameter> parameters;
};

// Parses a definition text into a fresh record. Bad JSON raises "JSON parse error"; when that
// returns (errors suppressed), or the text is not an object, the record stays kind 0.
void EffectInfo_ParseJSON(EffectInfo* info, const char* text);

// "FEDS": word 0 skipped, the count, the entry offsets; each entry a name and a JSON text offset.
bool FEDS_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
// Registers FEDS_Load with the chunk registry (its reset empties the registry).
void FEDS_RegisterWithLoader();

class EffectInstance : public HbObjectBase {
public:
    EffectInstance(HbObjectBase* host, std::shared_ptr<const EffectInfo> info);
    ~EffectInstance() override;

    void GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) override;
    void Release(bool clear_map) override;
    void ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) override;
    void ClearWeakRefs() override;

    bool HasParameter(const char* name) const;
    // `data` holds `count` values of the type: float, int32, byte, or text pointers (samplers).
    void SetParameterData(const char* name, int32_t type, int32_t count, const void* data);
    const RValue* GetHostProperty(const char* name) const;
    // Only for the definition's parameter names.
    const RValue* GetParameter(const char* name) const;
    // A new "EffectParameterObject" struct of copies; null without host or parameters.
    HbObjectBase* GetParameters() const;
    // `out` becomes an array of the names when there is a host and a parameter.
    void GetParameterNames(RValue* out) const;
    bool SetParameter(const char* name, const RValue& value);
    bool SetParameters(HbObjectBase* params);

    HbObjectBase* m_host = nullptr;
    std::shared_ptr<const EffectInfo> m_info;
    int32_t m_serial = 0;
    int32_t m_lastSteppedFrame = -1;
};

// The FX object a value holds; null for anything else.
EffectInstance* EffectInstance_FromValue(const RValue* value);
bool EffectInstance_IsFXObject(const RValue* value);
HbObjectBase* EffectInstance_GetHost(const RValue* effect);
// Calls the object's property of that name when it is a method; nothing otherwise.
void Effect_CallMethod(HbObjectBase* object, const char* method, int argc, RValue* args);

// One parameter of a room layer's effect description.
struct EffectSetupParameter {
    const char* name = nullptr;
    int32_t type = 0;  // 1 float values, 4 texts
    int32_t count = 0;
    const void* data = nullptr;
};
struct EffectSetup {
    const char* effectName = nullptr;
    std::vector<EffectSetupParameter> parameters;
    bool singleLayerOnly = false;
};
struct EffectLayerFacts {
    const char* name = nullptr;
    bool visible = false;
    RValue* effect = nullptr;          // the layer's effect value
    bool* enabledRequested = nullptr;  // what layer_enable_fx asked for
    bool* enabledInForce = nullptr;    // what drawing and stepping use
};

// What the manager asks of the folders above it. Each default answers as the failure case (no
// rooms, no layers, no sprite, no camera, JSON that does not parse).
struct EffectServices {
    int32_t (*RoomCount)();
    CRoom* (*RoomAt)(int32_t index);
    CRoom* (*CurrentRoom)();
    CLayer* (*FirstLayer)(CRoom* room);
    CLayer* (*NextLayer)(CLayer* layer);
    bool (*LayerFacts)(CLayer* layer, EffectLayerFacts* facts);
    // False when the layer has no effect description from the room data.
    bool (*LayerSetup)(CLayer* layer, EffectSetup* setup);
    // Stores the FX object as the layer's effect and lists the layer among the room's effect layers.
    void (*AttachEffect)(CRoom* room, CLayer* layer, const RValue& fx);
    int32_t (*EffectLayerCount)(CRoom* room);
    CLayer* (*EffectLayerAt)(CRoom* room, int32_t index);
    // Every effect layer's effect undefined, the list emptied.
    void (*ClearEffects)(CRoom* room);
    CInstance* (*NewConstructorInstance)();
    void (*FreeConstructorInstance)(CInstance* instance);
    int32_t (*SpriteFind)(const char* name);
    // Frame 0 of a bitmap sprite with the sprite's size; null for a missing, vector or skeleton sprite.
    const TPageEntry* (*SpriteBitmapFrame)(int32_t index, int32_t* width, int32_t* height);
    bool (*ActiveCameraView)(float* x, float* y);
    // Sets the active camera's view up again on the current target and applies it.
    void (*ReapplyActiveCamera)();
    void (*ClearAlpha)(uint32_t colour, float alpha);
    // False when the text is not JSON.
    bool (*DecodeJson)(const char* text, RValue* out);
};
extern EffectServices g_EffectServices;
// Back to the defaults.
void EffectServices_Reset();

// The work surfaces of the filters, pooled by exact size.
class WorkSurfacePool {
public:
    // -1 when no surface could be made.
    int32_t Acquire(int32_t width, int32_t height);
    void Release(int32_t surface);
    // Keeps what is in use or was last used at most one frame ago and still exists.
    void Purge();
    // Frees every pooled surface (main thread).
    void FreeAll();
    int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }

private:
    struct Entry {
        int32_t width, height, surface, lastUsed;
        bool inUse;
    };
    std::vector<Entry> m_entries;
};

class EffectsManager {
public:
    // The registry's record, else one from a "<name>_info" global, else one derived from the name.
    static const EffectInfo* GetInfo(const char* name);
    static std::shared_ptr<const EffectInfo> GetInfoShared(const char* name);
    // Adds (replaces) a record; the registry owns it.
    static void AddInfo(const char* name, std::unique_ptr<EffectInfo> info);
    static void ClearRegistry();
    static int32_t RegistrySize();

    // Null for kind 0, a missing shader or script, or a constructor that yields no struct.
    static EffectInstance* CreateFX(const char* name);
    // `result` holds the FX object, or is untouched (false) when none was made.
    static bool CreateFXValue(const char* name, RValue* result);

    static void Init();
    static void SetupLayerEffect(CRoom* room, CLayer* layer);
    static void Step(CRoom* room = nullptr);
    static void CallRoomEvent(const char* event, CRoom* room = nullptr);
    static void Shutdown();

    static bool Initialised();
    static int32_t FrameCounter();
    static WorkSurfacePool& Pool();
    static CInstance* ConstructorInstance();
};
