/*
 * Turns JSON definitions of filters and effects into records, builds FX objects from those records
 * and runs the ones attached to room layers. Records enter one registry either from the FEDS chunk
 * or on first lookup by name. Init creates FX objects for the layers of the rooms, Step calls
 * their step methods and then ages the pool of work surfaces, and Shutdown detaches the effects
 * and frees the pool. Rooms, layers, sprites and JSON decoding are reached through
 * g_EffectServices, whose defaults do nothing, so real functions have to be installed before Init.
 */
#include "gfx/effects_manager.h"

#include <algorithm>
#include <cstring>

#include "core/chunk_registry.h"
#include "core/console.h"
#include "core/conversions.h"
#include "core/function_object.h"
#include "core/game_data_reader.h"
#include "core/gc_roots.h"
#include "core/hash_map.h"
#include "core/object_model.h"
#include "core/ref_array.h"
#include "core/runtime_builtins.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/script_objects.h"
#include "core/variable_names.h"
#include "gfx/filter_host.h"
#include "gfx/shader.h"
#include "gfx/surface.h"

namespace {

// Host property holding 0 or 1. CreateFX sets it to 0 on a new host, and SetupLayerEffect writes
// the layer's own choice over it.
constexpr char kSingleLayer[] = "tkAffectsSingleLayerOnly";
// A definition may not ask for an unbounded block.
constexpr int64_t kMaxParameterValues = 65536;

RValue Int32Value(int32_t v) {
    RValue r;
    // Clears the whole 64-bit payload first, because v32 fills only half of it.
    r.v64 = 0;
    r.v32 = v;
    r.flags = 0;
    r.kind = kValueInt32;
    return r;
}

RValue StructValue(HbObjectBase* obj) {
    RValue r;
    r.obj = obj;
    r.flags = 0;
    r.kind = kValueStruct;
    return r;
}

// ---- Definitions --------------------------------------------------------------------------

const RValue* Member(HbObjectBase* obj, const char* name) {
    const RValue* v = obj->GetVarByName(name);
    // An unset member counts as missing; one that holds undefined is still returned.
    return v && v->Kind() != kValueUnset ? v : nullptr;
}

// A member that is a string with a text; a value of another kind counts as missing.
const char* TextMember(HbObjectBase* obj, const char* name) {
    const RValue* v = Member(obj, name);
    return v && v->Kind() == kValueString ? RValue_StringText(v) : nullptr;
}

int64_t IntMember(HbObjectBase* obj, const char* name) {
    const RValue* v = Member(obj, name);
    if (!v) return 0;
    const int64_t n = RValue_ToInt64(v);
    // Negative numbers become 0, like a missing member, so callers only need to check the upper
    // bound.
    return n < 0 ? 0 : n;
}

// Matches the whole word, case included. A null or unknown word gives kEffectParamOther with size
// 0, for which no values are stored.
int32_t TypeFromWord(const char* word, int32_t* element_size) {
    static const struct {
        const char* word;
        int32_t type, size;
    } kTypes[] = {{"float", kEffectParamFloat, 4},
                  {"int", kEffectParamInt, 4},
                  {"bool", kEffectParamBool, 1},
                  {"sampler", kEffectParamSampler, 8}};
    for (const auto& t : kTypes)
        if (word && std::strcmp(word, t.word) == 0) {
            *element_size = t.size;
            return t.type;
        }
    *element_size = 0;
    return kEffectParamOther;
}

// The block must already be allocated for this type and hold the index; nothing is checked here.
void StoreValue(EffectValueBlock* block, int32_t type, int32_t index, const RValue* value) {
    switch (type) {
        case kEffectParamFloat: {
            const float f = static_cast<float>(RValue_ToReal(value));
            // Values are packed into a plain byte vector, so they are copied in rather than
            // written through a typed pointer.
            std::memcpy(block->bytes.data() + index * 4, &f, 4);
            break;
        }
        case kEffectParamInt: {
            const int32_t n = RValue_ToInt32(value);
            std::memcpy(block->bytes.data() + index * 4, &n, 4);
            break;
        }
        case kEffectParamBool:
            block->bytes[index] = RValue_ToInt32(value) != 0 ? 1 : 0;
            break;
        case kEffectParamSampler: {
            // A sampler value that is not a string is stored as an empty text instead of being
            // converted.
            const char* text = value->Kind() == kValueString ? RValue_StringText(value) : nullptr;
            block->texts[index] = text ? text : "";
            break;
        }
        default:
            break;
    }
}

void AllocateBlock(EffectValueBlock* block, const EffectParameter& p, int32_t total) {
    block->present = true;
    if (p.type == kEffectParamSampler) {
        block->texts.assign(total, std::string());
    } else {
        // For an unknown type the element size is 0, so the block is present but empty. Its Data()
        // is then null, and CreateFX ends up setting no default.
        block->bytes.assign(static_cast<size_t>(total) * p.elementSize, 0);
    }
}

// The block from `key` (or, for the defaults, the fallback key).
void ReadBlock(HbObjectBase* obj, const EffectParameter& p, const char* key, const char* fallback,
               EffectValueBlock* block) {
    // The type, element size and counts in p have to be filled in before this call, since they
    // decide how much is allocated and read.
    const int32_t total = p.Total();
    const RValue* first = Member(obj, key);
    const RValue* second = fallback ? Member(obj, fallback) : nullptr;
    // An array under either key wins over a single value: with a number under "defaults" and an
    // array under "default", the array is read.
    const RValue* array = first && first->Kind() == kValueArray     ? first
                          : second && second->Kind() == kValueArray ? second
                                                                    : nullptr;
    if (array && array->arr) {
        AllocateBlock(block, p, total);
        // A short array leaves the rest at zero or empty text, and surplus elements are ignored:
        // two values for a total of four give two values and two zeros.
        const int32_t n = std::min(array->arr->Length(), total);
        for (int32_t i = 0; i < n; ++i) StoreValue(block, p.type, i, array->arr->ElementAt(i));
    } else if (p.elements == 1 && p.arraySize == 0) {
        // Reached only for one element and no array size; a bare number given for a vector is
        // dropped and the block stays absent.
        const RValue* single = first ? first : second;
        if (!single) return;
        AllocateBlock(block, p, 1);
        StoreValue(block, p.type, 0, single);
    }
}

// Fails only when the sizes are too large. Missing texts leave their fields as they were, and a
// missing count reads as 0.
bool ParseParameter(HbObjectBase* obj, EffectParameter* p) {
    if (const char* name = TextMember(obj, "name")) p->name = name;
    if (const char* display = TextMember(obj, "displayname")) p->displayName = display;
    p->type = TypeFromWord(TextMember(obj, "type"), &p->elementSize);
    const int64_t elements = IntMember(obj, "elements");
    const int64_t array_size = IntMember(obj, "arraysize");
    // Each count is checked on its own first, so the product cannot overflow. An array size of 0
    // means no array and counts as 1 here: 4 elements by 16384 is just accepted, 4 by 16385 is
    // not.
    if (elements > kMaxParameterValues || array_size > kMaxParameterValues ||
        elements * std::max<int64_t>(array_size, 1) > kMaxParameterValues)
        return false;
    p->elements = static_cast<int32_t>(elements);
    p->arraySize = static_cast<int32_t>(array_size);
    // The three blocks are read last because ReadBlock depends on the type and counts stored
    // above.
    ReadBlock(obj, *p, "defaults", "default", &p->defaults);
    ReadBlock(obj, *p, "min", nullptr, &p->minimum);
    ReadBlock(obj, *p, "max", nullptr, &p->maximum);
    if (p->type == kEffectParamSampler) {
        if (const char* options = TextMember(obj, "options")) {
            const char* word = options;
            // Splits the options at '|', so "repeat|filter" sets both flags. Words are not
            // trimmed, and unknown ones are skipped.
            while (true) {
                const char* end = std::strchr(word, '|');
                const size_t length = end ? static_cast<size_t>(end - word) : std::strlen(word);
                // Comparing the length as well keeps a longer word that merely starts with
                // "repeat" from matching.
                if (length == 6 && std::strncmp(word, "repeat", 6) == 0) p->repeat = true;
                if (length == 6 && std::strncmp(word, "filter", 6) == 0) p->filter = true;
                if (!end) break;
                word = end + 1;
            }
        }
    }
    return true;
}

// ---- The registry -------------------------------------------------------------------------

using InfoHandle = std::shared_ptr<const EffectInfo>;
using Registry = CHash<InfoHandle*, HashKeyString>;

// The registry owns the key copied by CopyText and the handle allocated in AddInfo. Deleting the
// handle drops one share of the record, which lives on while an FX object holds another.
void DestroyEntry(const char** key, Registry::Slot* slot) {
    delete[] * key;
    delete slot->value;
}

// Never destroyed at exit: FX objects may outlive static destruction on the collector's thread.
Registry* g_registry = new Registry(128, DestroyEntry);

// Call this anew for each use: ClearRegistry replaces the table, and a reference kept across it
// would dangle.
Registry& TheRegistry() {
    return *g_registry;
}

char* CopyText(const char* text) {
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The string of a global variable, or null.
const char* GlobalText(const std::string& name) {
    if (!g_pGlobalObject) return nullptr;
    const int32_t slot = Variable_FindSlot(name.c_str());
    if (slot < 0) return nullptr;
    // The slot array is indexed directly when it exists and covers the slot; otherwise the object
    // is asked to find it.
    const RValue* value = g_pGlobalObject->m_slots && slot < g_pGlobalObject->m_slotCapacity
                              ? &g_pGlobalObject->m_slots[slot]
                              : g_pGlobalObject->FindSlot(slot);
    return value && value->Kind() == kValueString ? RValue_StringText(value) : nullptr;
}

// ---- Manager state ------------------------------------------------------------------------

struct ManagerState {
    // Passed as both self and other when a script effect's host is constructed; null until Init
    // and again after Shutdown.
    CInstance* constructorInstance = nullptr;
    // Advanced at the end of Step. The once-per-frame check and the ages of pooled surfaces are
    // measured against it, and Shutdown does not reset it.
    int32_t frame = 0;
    WorkSurfacePool pool;
    bool initialised = false;
    // The last serial number handed to an FX object.
    int32_t serial = 0;
};

ManagerState& State() {
    static ManagerState state;
    return state;
}

// ---- Services defaults --------------------------------------------------------------------

EffectServices DefaultServices() {
    // Describes a world without rooms, layers or sprites, so the loops of the manager run zero
    // times and no caller meets a null function pointer. DecodeJson reports failure, so
    // EffectInfo_ParseJSON raises its error until a real decoder is installed.
    EffectServices s{};
    s.RoomCount = [] { return 0; };
    s.RoomAt = [](int32_t) -> CRoom* { return nullptr; };
    s.CurrentRoom = []() -> CRoom* { return nullptr; };
    s.FirstLayer = [](CRoom*) -> CLayer* { return nullptr; };
    s.NextLayer = [](CLayer*) -> CLayer* { return nullptr; };
    s.LayerFacts = [](CLayer*, EffectLayerFacts*) { return false; };
    s.LayerSetup = [](CLayer*, EffectSetup*) { return false; };
    s.AttachEffect = [](CRoom*, CLayer*, const RValue&) {};
    s.EffectLayerCount = [](CRoom*) { return 0; };
    s.EffectLayerAt = [](CRoom*, int32_t) -> CLayer* { return nullptr; };
    s.ClearEffects = [](CRoom*) {};
    s.NewConstructorInstance = []() -> CInstance* { return nullptr; };
    s.FreeConstructorInstance = [](CInstance*) {};
    s.SpriteFind = [](const char*) { return -1; };
    s.SpriteBitmapFrame = [](int32_t, int32_t*, int32_t*) -> const TPageEntry* { return nullptr; };
    s.ActiveCameraView = [](float*, float*) { return false; };
    s.ReapplyActiveCamera = [] {};
    s.ClearAlpha = [](uint32_t, float) {};
    s.DecodeJson = [](const char*, RValue*) { return false; };
    return s;
}

// Runs as a method of the host, so self is the host. A host without a "cleanup" method is fine,
// because Effect_CallMethod then does nothing.
RValue& DisposeBody(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    Effect_CallMethod(reinterpret_cast<HbObjectBase*>(self), "cleanup", 0, nullptr);
    return result;
}

void AddDispose(HbObjectBase* host) {
    RValue method = RValue_Undefined();
    RValue_NewMethod(&method, DisposeBody, nullptr);
    host->DefineValue("@@Dispose@@", method, 0);
    // Has to come before RValue_Free, since it reads method.obj.
    GC_WriteBarrier(host, method.obj);
    RValue_Free(&method);
}

RValue& ParametersToString(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    RValue_Free(&result);
    Struct_ToString(&result, reinterpret_cast<HbObjectBase*>(self));
    return result;
}

// Shared by the structs GetParameters returns. It is built on the first such call and registered
// as a global object, because this raw pointer would not keep it alive.
HbObjectBase* g_parameterPrototype = nullptr;

}  // namespace

EffectServices g_EffectServices = DefaultServices();

void EffectServices_Reset() {
    g_EffectServices = DefaultServices();
}

// The result has the layout ConvertOne reads: packed numbers, or an array of text pointers for
// samplers. The pointer array is rebuilt on each call, so an earlier result is invalid after the
// next call or a change to the block.
const void* EffectValueBlock::Data() const {
    if (!present) return nullptr;
    if (!texts.empty()) {
        textPointers_.clear();
        for (const std::string& t : texts) textPointers_.push_back(t.c_str());
        return textPointers_.data();
    }
    return bytes.empty() ? nullptr : bytes.data();
}

void EffectInfo_ParseJSON(EffectInfo* info, const char* text) {
    *info = EffectInfo{};
    RValue root = RValue_Undefined();
    // The record was reset above, so a failed parse leaves it empty rather than half filled.
    if (!text || !g_EffectServices.DecodeJson(text, &root)) {
        Runtime_Error("JSON parse error");
        return;
    }
    // Valid JSON that is not an object also leaves the record empty, but without an error.
    if (root.Kind() != kValueStruct || !root.obj) {
        RValue_Free(&root);
        return;
    }
    // Holds the decoded tree for the collector while its members are read; the texts taken below
    // point into it.
    GCRootScope keep(root.obj);
    HbObjectBase* obj = root.obj;
    const char* name = TextMember(obj, "name");
    const char* type = TextMember(obj, "type");
    if (name) info->name = name;
    if (const char* display = TextMember(obj, "displayname")) info->displayName = display;
    // Without a name or a type the record stays unusable: no shader name is built from nothing.
    if (name && type && std::strcmp(type, "filter") == 0) {
        info->kind = kEffectFilter;
        // A filter named "_filter_blur" gets the shader "_filter_blur_shader", while a script
        // effect uses its own name as the name of its constructor script.
        info->shaderName = info->name + "_shader";
    } else if (name && type && std::strcmp(type, "effect") == 0) {
        info->kind = kEffectScript;
        info->shaderName = info->name;
    } else if (name) {
        info->shaderName = info->name + "_shader";
    }
    const RValue* params = Member(obj, "parameters");
    if (params && params->Kind() == kValueArray && params->arr) {
        const int32_t n = params->arr->Length();
        for (int32_t i = 0; i < n; ++i) {
            const RValue* element = params->arr->ElementAt(i);
            EffectParameter p;
            if (element->Kind() != kValueStruct || !element->obj || !ParseParameter(element->obj, &p)) {
                // A malformed parameter costs only itself; the loop goes on with the next one.
                Console_Printf("Malformed parameter in filter/effect %s\n", info->name.c_str());
                continue;
            }
            info->parameters.push_back(std::move(p));
        }
    }
    RValue_Free(&root);
}

bool FEDS_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    ChunkReader r(image, chunk);
    r.Skip(4);
    const uint32_t count = r.Count(4, "entry count");
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        // Each entry is an offset from the start of the file, not of the chunk, and 0 marks an
        // empty entry.
        const uint32_t entry = r.U32();
        if (!r.Ok()) break;
        if (entry == 0) continue;
        // The first comparison keeps the unsigned subtraction in the second from wrapping. The 8
        // bytes are the two 32-bit offsets read below.
        if (entry > image.Size() || image.Size() - entry < 8) {
            *error = ChunkErrorAt(chunk, r.FileOffset() - 4, "entry offset outside the file");
            return false;
        }
        uint32_t name_offset, json_offset;
        // Copied bytewise because nothing here guarantees that the entry is aligned.
        std::memcpy(&name_offset, image.Data() + entry, 4);
        std::memcpy(&json_offset, image.Data() + entry + 4, 4);
        const char* name = image.String(name_offset);
        if (!name) {
            *error = ChunkErrorAt(chunk, entry, "definition name");
            return false;
        }
        const char* json = image.String(json_offset);
        if (!json) {
            *error = ChunkErrorAt(chunk, entry + 4, "definition text");
            return false;
        }
        auto info = std::make_unique<EffectInfo>();
        EffectInfo_ParseJSON(info.get(), json);
        // The key is the name from the entry, not the "name" inside the JSON. Records added before
        // a later entry fails stay registered.
        EffectsManager::AddInfo(name, std::move(info));
    }
    // A read that fails inside the loop only ends it; the error is reported here.
    if (!r.Ok()) {
        *error = r.Error();
        return false;
    }
    return true;
}

void FEDS_RegisterWithLoader() {
    Runner_RegisterChunkReader("FEDS", FEDS_Load, EffectsManager::ClearRegistry);
}

// ---- FX objects ---------------------------------------------------------------------------

EffectInstance::EffectInstance(HbObjectBase* host, std::shared_ptr<const EffectInfo> info)
    : HbObjectBase(0, kValueUnset), m_host(host), m_info(std::move(info)) {
    // EffectInstance_FromValue trusts this kind when it casts, so no other class may use the same
    // number.
    m_kind = kObjectEffectInstance;
    m_gcSlot = GCSlotTable_Add(this);
    m_generation = GC_CurrentGeneration();
    if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
    if (m_host) GC_WriteBarrier(this, m_host);
    int32_t& serial = State().serial;
    // Wraps to 0 instead of overflowing; the first object gets 1.
    serial = serial == INT32_MAX ? 0 : serial + 1;
    m_serial = serial;
}

EffectInstance::~EffectInstance() {
    GCSlotTable_Release(this);
}

void EffectInstance::GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) {
    HbObjectBase::GCMarkChildren(mark_bits, bit_count);
    // Without this the collector could free the host while the FX object still points to it.
    if (m_host) GC_MarkObject(m_host, false);
}

void EffectInstance::ClearWeakRefs() {
    // The host is a collected object too and may be freed in the same round. With the pointer
    // null, the parameter methods fall into their early returns.
    m_host = nullptr;
    HbObjectBase::ClearWeakRefs();
}

void EffectInstance::Release(bool clear_map) {
    ClearWeakRefs();
    FreeContents(clear_map, nullptr);
    delete this;
}

// Unlike Release, leaves out ClearWeakRefs, which belongs to the main thread and has to run before
// this.
void EffectInstance::ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) {
    FreeContents(clear_map, lists);
    delete this;
}

bool EffectInstance::HasParameter(const char* name) const {
    if (!name || !m_info) return false;
    for (const EffectParameter& p : m_info->parameters)
        if (p.name == name) return true;
    return false;
}

namespace {

// Here i counts elements: it is scaled by 4 for floats and ints, by 1 for bools and by the pointer
// size for samplers.
RValue ConvertOne(int32_t type, const void* data, int32_t i, bool* ok) {
    *ok = true;
    switch (type) {
        case kEffectParamFloat: {
            float f;
            std::memcpy(&f, static_cast<const uint8_t*>(data) + i * 4, 4);
            return RValue_Real(f);
        }
        case kEffectParamInt: {
            int32_t n;
            std::memcpy(&n, static_cast<const uint8_t*>(data) + i * 4, 4);
            return Int32Value(n);
        }
        case kEffectParamBool:
            return Int32Value(static_cast<const uint8_t*>(data)[i]);
        case kEffectParamSampler: {
            const char* text = static_cast<const char* const*>(data)[i];
            // The sprite is looked up by name at this moment, so the host stores an index; a null
            // text gives -1.
            return Int32Value(text ? g_EffectServices.SpriteFind(text) : -1);
        }
        default:
            *ok = false;
            return RValue_Undefined();
    }
}

}  // namespace

// Does not ask HasParameter, so a layer's setup can also write names the definition does not
// declare.
void EffectInstance::SetParameterData(const char* name, int32_t type, int32_t count, const void* data) {
    if (!name || !data || !m_host) return;
    m_host->DefineValue(name, RValue_Undefined(), 0);
    RValue value = RValue_Undefined();
    // One value is stored as a plain value and not as an array of one. A count of 0 takes this
    // path too, so data must hold at least one element.
    if (count <= 1) {
        bool ok = false;
        value = ConvertOne(type, data, 0, &ok);
    } else {
        value.arr = RefDynamicArrayOfRValue::New();
        value.flags = 0;
        value.kind = kValueArray;
        // If the array cannot grow, the empty array is stored.
        if (value.arr->Resize(count))
            for (int32_t i = 0; i < count; ++i) {
                bool ok = false;
                *value.arr->ElementAt(i) = ConvertOne(type, data, i, &ok);
            }
    }
    m_host->DefineValue(name, value, 0);
    RValue_Free(&value);
}

const RValue* EffectInstance::GetHostProperty(const char* name) const {
    if (!m_host || !name) return nullptr;
    const RValue* v = m_host->GetVarByName(name);
    return v && v->Kind() != kValueUnset ? v : nullptr;
}

const RValue* EffectInstance::GetParameter(const char* name) const {
    // Host properties that are not declared as parameters, such as the single-layer flag, can be
    // read only through GetHostProperty.
    return HasParameter(name) ? GetHostProperty(name) : nullptr;
}

// Builds a new struct on each call, so changing its members has no effect until it is passed to
// SetParameters. Null when the host is gone or the definition declares no parameters.
HbObjectBase* EffectInstance::GetParameters() const {
    if (!m_host || !m_info || m_info->parameters.empty()) return nullptr;
    HbObjectBase* out = JS_NewPlainObject("EffectParameterObject");
    if (!g_parameterPrototype) {
        HbObjectBase* prototype = JS_NewPlainObject("[[EffectParameterObject]]");
        RValue to_string = RValue_Undefined();
        RValue_NewMethod(&to_string, ParametersToString, nullptr);
        prototype->DefineValue("toString", to_string, 0);
        GC_WriteBarrier(prototype, to_string.obj);
        RValue_Free(&to_string);
        // Registered before the pointer is published, so the prototype survives collections
        // between calls.
        GC_AddGlobalObject(prototype);
        g_parameterPrototype = prototype;
    }
    out->m_prototype = g_parameterPrototype;
    GC_WriteBarrier(out, g_parameterPrototype);
    for (const EffectParameter& p : m_info->parameters)
        if (const RValue* value = GetHostProperty(p.name.c_str())) {
            out->DefineValue(p.name.c_str(), *value, 0);
            if (value->Kind() == kValueStruct && value->obj) GC_WriteBarrier(out, value->obj);
        }
    return out;
}

void EffectInstance::GetParameterNames(RValue* out) const {
    // Leaves out untouched when there are no names, so the caller has to give it a sensible value
    // beforehand.
    if (!m_host || !m_info || m_info->parameters.empty()) return;
    RValue_Free(out);
    out->arr = RefDynamicArrayOfRValue::New();
    out->flags = 0;
    out->kind = kValueArray;
    const auto& params = m_info->parameters;
    if (!out->arr->Resize(static_cast<int64_t>(params.size()))) return;
    for (size_t i = 0; i < params.size(); ++i) {
        RValue* element = out->arr->ElementAt(static_cast<int32_t>(i));
        element->flags = 0;
        RValue_InitString(element, params[i].name.c_str());
    }
}

// Stores the value as given, without converting it to the declared type. False means no host or an
// undeclared name.
bool EffectInstance::SetParameter(const char* name, const RValue& value) {
    if (!m_host || !HasParameter(name)) return false;
    m_host->DefineValue(name, value, 0);
    // Only structs are reported to the collector here, by the same rule as elsewhere in this code.
    if (value.Kind() == kValueStruct && value.obj) GC_WriteBarrier(m_host, value.obj);
    return true;
}

bool EffectInstance::SetParameters(HbObjectBase* params) {
    if (!m_host || !m_info || m_info->parameters.empty() || !params) return false;
    // Walks the declared parameters rather than the struct's members, so unknown members are
    // ignored. The call returns true even when none matched.
    for (const EffectParameter& p : m_info->parameters)
        if (const RValue* value = params->GetVarByName(p.name.c_str()))
            if (value->Kind() != kValueUnset) SetParameter(p.name.c_str(), *value);
    return true;
}

EffectInstance* EffectInstance_FromValue(const RValue* value) {
    if (!value || value->Kind() != kValueStruct || !value->obj) return nullptr;
    // Reads the object itself, so the value must still point to a live one.
    if (value->obj->m_kind != kObjectEffectInstance) return nullptr;
    return static_cast<EffectInstance*>(value->obj);
}

bool EffectInstance_IsFXObject(const RValue* value) {
    return EffectInstance_FromValue(value) != nullptr;
}

HbObjectBase* EffectInstance_GetHost(const RValue* effect) {
    EffectInstance* fx = EffectInstance_FromValue(effect);
    // May be null for a genuine FX object once ClearWeakRefs has dropped its host.
    return fx ? fx->m_host : nullptr;
}

void Effect_CallMethod(HbObjectBase* object, const char* method, int argc, RValue* args) {
    if (!object || !method) return;
    RValue callee = RValue_Unset();
    JS_GetProperty(object, &callee, method);
    // A missing property leaves callee unset and ends here without an error, so events can be sent
    // to hosts that do not handle them.
    if (callee.Kind() != kValueStruct || !JS_IsFunctionObject(callee.obj)) return;
    // The called script may drop the last reference to the object, so it is rooted until the call
    // returns.
    GCRootScope keep(object);
    RValue result = RValue_Undefined();
    JS_CallValue(reinterpret_cast<CInstance*>(object), &result, &callee, argc, args);
    RValue_Free(&result);
}

// ---- The manager --------------------------------------------------------------------------

std::shared_ptr<const EffectInfo> EffectsManager::GetInfoShared(const char* name) {
    if (!name) name = "";
    // A record found here is final until the registry is cleared: a global info string changed
    // after the first lookup is not read again.
    if (Registry::Slot* slot = TheRegistry().Find(name)) return *slot->value;
    // For "_filter_blur" this looks for the global "_filter_blur_info".
    const std::string global = std::string(name) + "_info";
    auto info = std::make_unique<EffectInfo>();
    if (const char* text = GlobalText(global)) {
        Console_Printf("Info string found for filter/effect \"%s\":\n%s\n", name, text);
        EffectInfo_ParseJSON(info.get(), text);
    } else {
        // With no info string the name alone decides. "_effect_fog" becomes a script effect run by
        // the script "_effect_fog", while a name without an effect prefix, such as "blur", becomes
        // a filter with the shader "blur_shader". Such a record has no parameters.
        info->name = info->displayName = name;
        if (StartsWith(name, "effect_") || StartsWith(name, "_effect_")) {
            info->kind = kEffectScript;
            info->shaderName = name;
        } else {
            info->kind = kEffectFilter;
            info->shaderName = std::string(name) + "_shader";
        }
    }
    AddInfo(name, std::move(info));
    // AddInfo has taken over the record, so the shared handle is fetched back from the registry.
    return *TheRegistry().Find(name)->value;
}

const EffectInfo* EffectsManager::GetInfo(const char* name) {
    // The temporary share ends here, so the pointer is good only while the registry or an FX
    // object holds the record. Use GetInfoShared to keep it longer.
    return GetInfoShared(name).get();
}

void EffectsManager::AddInfo(const char* name, std::unique_ptr<EffectInfo> info) {
    if (!name) return;
    // The table takes over both the copied key and the new handle; DestroyEntry frees them.
    TheRegistry().Insert(CopyText(name), new InfoHandle(std::move(info)));
}

void EffectsManager::ClearRegistry() {
    // Records stay alive in the FX objects that hold them.
    delete g_registry;
    g_registry = new Registry(128, DestroyEntry);
}

int32_t EffectsManager::RegistrySize() {
    return static_cast<int32_t>(TheRegistry().Count());
}

// Returns null for an unknown kind, a missing shader or script, or a constructor that yields no
// struct. The result is not rooted, so the caller has to root it before doing anything that may
// collect, as SetupLayerEffect does.
EffectInstance* EffectsManager::CreateFX(const char* name) {
    std::shared_ptr<const EffectInfo> info = GetInfoShared(name);
    HbObjectBase* host = nullptr;
    if (info->kind == kEffectFilter) {
        const int shader = Shader_Find(info->shaderName.c_str());
        if (shader < 0) return nullptr;
        host = new FilterHost(shader, info);
    } else if (info->kind == kEffectScript) {
        const int32_t id = Script_FindId(info->shaderName.c_str());
        if (id < 0) return nullptr;
        RValue made = RValue_Undefined();
        RValue argument = RValue_Real(id);
        // Null before Init has created it, so script effects made earlier are constructed without
        // an instance.
        CInstance* self = State().constructorInstance;
        F_NewTSKObject(made, self, self, 1, &argument);
        // No FX object without a host.
        if (made.Kind() != kValueStruct || !made.obj) {
            RValue_Free(&made);
            return nullptr;
        }
        host = made.obj;
        AddDispose(host);
    } else {
        return nullptr;
    }
    // Nothing else refers to the host yet, so it is rooted until the FX object is built and its
    // defaults are stored.
    GCRootScope keep(host);
    auto* fx = new EffectInstance(host, info);
    // A parameter without defaults is not touched, so a value set by the script's constructor
    // stays in place.
    for (const EffectParameter& p : info->parameters)
        if (p.defaults.present) fx->SetParameterData(p.name.c_str(), p.type, p.Total(), p.defaults.Data());
    host->DefineValue(kSingleLayer, Int32Value(0), 0);
    return fx;
}

bool EffectsManager::CreateFXValue(const char* name, RValue* result) {
    EffectInstance* fx = CreateFX(name);
    if (!fx) return false;
    // Freed only after creation has succeeded, so a failed call leaves the result as it was.
    RValue_Free(result);
    *result = StructValue(fx);
    return true;
}

void EffectsManager::Init() {
    ManagerState& state = State();
    // Repeated calls do nothing until Shutdown clears the flag.
    if (state.initialised) return;
    if (state.constructorInstance) g_EffectServices.FreeConstructorInstance(state.constructorInstance);
    // Must come before the layers are visited, because script effects created there are
    // constructed with this instance.
    state.constructorInstance = g_EffectServices.NewConstructorInstance();
    const int32_t rooms = g_EffectServices.RoomCount();
    for (int32_t r = 0; r < rooms; ++r) {
        CRoom* room = g_EffectServices.RoomAt(r);
        if (!room) continue;
        for (CLayer* layer = g_EffectServices.FirstLayer(room); layer;
             layer = g_EffectServices.NextLayer(layer))
            SetupLayerEffect(room, layer);
    }
    // Set last, so Initialised() still answers false while the constructors of script effects run.
    state.initialised = true;
}

// A layer gets its effect in one of two ways: from an explicit setup, or, when it has none, from
// its own name.
void EffectsManager::SetupLayerEffect(CRoom* room, CLayer* layer) {
    EffectLayerFacts facts;
    if (!room || !layer || !g_EffectServices.LayerFacts(layer, &facts)) return;
    EffectSetup setup;
    if (g_EffectServices.LayerSetup(layer, &setup)) {
        EffectInstance* fx = setup.effectName ? CreateFX(setup.effectName) : nullptr;
        // An explicit setup whose effect cannot be created ends here; the layer's name is not
        // tried as a substitute.
        if (!fx) return;
        GCRootScope keep(fx);
        g_EffectServices.AttachEffect(room, layer, StructValue(fx));
        // Runs after CreateFX has stored the defaults, so the layer's own values replace them.
        for (const EffectSetupParameter& p : setup.parameters)
            fx->SetParameterData(p.name, p.type, p.count, p.data);
        if (fx->m_host) fx->m_host->DefineValue(kSingleLayer, Int32Value(setup.singleLayerOnly ? 1 : 0), 0);
        return;
    }
    const char* name = facts.name;
    if (!name || !(StartsWith(name, "effect_") || StartsWith(name, "filter_"))) return;
    // An effect already attached to the layer is kept.
    if (facts.effect && facts.effect->Kind() != kValueUndefined && facts.effect->Kind() != kValueUnset)
        return;
    // A layer named "effect_fog" asks for "_effect_fog", and one named "filter_blur" for
    // "_filter_blur".
    const std::string effect = std::string("_") + name;
    EffectInstance* fx = CreateFX(effect.c_str());
    if (!fx) return;
    GCRootScope keep(fx);
    g_EffectServices.AttachEffect(room, layer, StructValue(fx));
    if (fx->m_host) fx->m_host->DefineValue(kSingleLayer, Int32Value(0), 0);
}

void EffectsManager::Step(CRoom* room) {
    ManagerState& state = State();
    if (!room) room = g_EffectServices.CurrentRoom();
    if (room) {
        // A step method may change the list: the ids are taken first.
        std::vector<CLayer*> layers;
        const int32_t n = g_EffectServices.EffectLayerCount(room);
        for (int32_t i = 0; i < n; ++i)
            if (CLayer* layer = g_EffectServices.EffectLayerAt(room, i)) layers.push_back(layer);
        for (CLayer* layer : layers) {
            EffectLayerFacts facts;
            if (!g_EffectServices.LayerFacts(layer, &facts)) continue;
            // The requested state is taken over before it is tested, so a change made by a step
            // method counts from that layer's next turn.
            if (facts.enabledRequested && facts.enabledInForce)
                *facts.enabledInForce = *facts.enabledRequested;
            // A layer that supplies no state counts as enabled.
            const bool enabled = facts.enabledInForce ? *facts.enabledInForce : true;
            EffectInstance* fx = EffectInstance_FromValue(facts.effect);
            // An FX object attached to several layers is stepped once per frame: the first
            // enabled, visible layer steps it and the others find the current frame number.
            if (!enabled || !facts.visible || !fx || fx->m_lastSteppedFrame == state.frame) continue;
            // The step method may detach the effect from its layer, and the frame number is still
            // written to it afterwards.
            GCRootScope keep(fx);
            Effect_CallMethod(fx->m_host, "step", 0, nullptr);
            fx->m_lastSteppedFrame = state.frame;
        }
    }
    // Runs even without a room, and before the counter moves on, so surfaces released during this
    // step have age 0 here.
    state.pool.Purge();
    ++state.frame;
}

void EffectsManager::CallRoomEvent(const char* event, CRoom* room) {
    if (!room) room = g_EffectServices.CurrentRoom();
    if (!room) return;
    // Hosts are gathered before the first call because an event method may change the layer list.
    // Enabled and visible are not tested, unlike in Step, and a host shared by two layers receives
    // the event twice.
    std::vector<HbObjectBase*> hosts;
    const int32_t n = g_EffectServices.EffectLayerCount(room);
    for (int32_t i = 0; i < n; ++i) {
        EffectLayerFacts facts;
        CLayer* layer = g_EffectServices.EffectLayerAt(room, i);
        if (!layer || !g_EffectServices.LayerFacts(layer, &facts)) continue;
        if (HbObjectBase* host = EffectInstance_GetHost(facts.effect)) hosts.push_back(host);
    }
    for (HbObjectBase* host : hosts) Effect_CallMethod(host, event, 0, nullptr);
}

void EffectsManager::Shutdown() {
    ManagerState& state = State();
    const int32_t rooms = g_EffectServices.RoomCount();
    for (int32_t r = 0; r < rooms; ++r)
        if (CRoom* room = g_EffectServices.RoomAt(r)) g_EffectServices.ClearEffects(room);
    if (state.constructorInstance) g_EffectServices.FreeConstructorInstance(state.constructorInstance);
    state.constructorInstance = nullptr;
    state.pool.FreeAll();
    // Allows Init to run again. The registry, the frame counter and the serial number carry over.
    state.initialised = false;
}

bool EffectsManager::Initialised() {
    return State().initialised;
}

int32_t EffectsManager::FrameCounter() {
    return State().frame;
}

WorkSurfacePool& EffectsManager::Pool() {
    return State().pool;
}

CInstance* EffectsManager::ConstructorInstance() {
    return State().constructorInstance;
}

// ---- Work surfaces ------------------------------------------------------------------------

int32_t WorkSurfacePool::Acquire(int32_t width, int32_t height) {
    // Only an exact size match is reused. A surface may have been freed elsewhere in the meantime,
    // so its existence is checked as well.
    for (Entry& e : m_entries)
        if (!e.inUse && e.width == width && e.height == height && Surface_Exists(e.surface)) {
            e.inUse = true;
            return e.surface;
        }
    const int32_t surface = Surface_Create(width, height, -1);
    // A failed creation records no entry, and the caller gets -1.
    if (surface < 0) return -1;
    // Grows the capacity by doubling: 1, 2, 4, 8.
    if (m_entries.size() == m_entries.capacity())
        m_entries.reserve(m_entries.empty() ? 1 : m_entries.size() * 2);
    m_entries.push_back(Entry{width, height, surface, -1, true});
    return surface;
}

// The surface is not freed but kept for the next Acquire of its size. An id the pool does not know
// is ignored.
void WorkSurfacePool::Release(int32_t surface) {
    for (Entry& e : m_entries) {
        if (e.surface != surface) continue;
        if (e.inUse) {
            e.inUse = false;
            e.lastUsed = EffectsManager::FrameCounter();
        } else {
            Console_Printf("Effect work surface %d released while not in use\n", surface);
        }
    }
}

void WorkSurfacePool::Purge() {
    const int32_t frame = EffectsManager::FrameCounter();
    for (size_t i = 0; i < m_entries.size();) {
        Entry& e = m_entries[i];
        // A surface released in frame 10 survives the purges of frames 10 and 11 and is freed in
        // frame 12. An entry whose surface no longer exists is dropped even if it is marked as in
        // use.
        const bool keep = (e.inUse || frame - e.lastUsed <= 1) && Surface_Exists(e.surface);
        if (keep) {
            ++i;
            continue;
        }
        if (Surface_Exists(e.surface)) Surface_Free(e.surface, false);
        // The last entry fills the gap, and i stays where it is so that the moved entry is
        // examined next. The order of entries is not kept.
        e = m_entries.back();
        m_entries.pop_back();
    }
}

// Frees surfaces that are still in use too, so ids handed out by Acquire are invalid afterwards.
void WorkSurfacePool::FreeAll() {
    for (const Entry& e : m_entries)
        if (Surface_Exists(e.surface)) Surface_Free(e.surface, false);
    m_entries.clear();
    m_entries.shrink_to_fit();
}
