// A layer's begin script, end script and effect, the collector proxy that keeps the objects they
// name alive, the layer-script instance and the copy of an effect description.
#include <cstring>

#include "core/conversions.h"
#include "core/gc_collector.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "room/camera.h"
#include "room/layer.h"
#include "room/room.h"
#include "run/instance.h"
#include "run/object.h"

namespace {

// One instance serves all layers. It is made on first need and stays until
// Layer_DropScriptInstance.
CInstance* g_layerScriptInstance = nullptr;

bool IsObjectValue(const RValue& value) {
    return value.Kind() == kValueStruct;
}

void Store(CLayer* layer, RValue* field, const RValue& value) {
    // The proxy is made at the first object value, so a layer holding only numbers never gets one
    // here. It must exist before the assignment, which happens with it on the root stack.
    if (IsObjectValue(value) && !layer->m_gcProxy) layer->m_gcProxy = new Layer_GCProxy(layer);
    // Object stores pass the write barrier as references held by the proxy.
    GCRoot_Push(layer->m_gcProxy);
    *field = value;
    // Pairs with the one push above; an early return between them would leave the root stack
    // uneven.
    GCRoot_Pop(1);
}

bool IsRunnableScript(const RValue& value) {
    // Among objects only methods can run; a null or another kind of struct cannot.
    if (IsObjectValue(value)) return value.obj && value.obj->m_kind == kObjectMethod;
    // 0 is a valid script index; negative numbers such as -1 mean no script.
    return RValue_ToInt32(&value) >= 0;
}

}  // namespace

void CLayer::SetBeginScript(const RValue& value) {
    // A refused reference leaves the previous script in place. The effect setter below has no such
    // check.
    if (!CheckScriptReference(value, "layer_script_begin")) return;
    Store(this, &m_beginScript, value);
}

void CLayer::SetEndScript(const RValue& value) {
    if (!CheckScriptReference(value, "layer_script_end")) return;
    Store(this, &m_endScript, value);
}

void CLayer::SetEffect(const RValue& value) {
    Store(this, &m_effect, value);
}

Layer_GCProxy::Layer_GCProxy(CLayer* layer) : HbObjectBase(0, kValueUnset), m_layer(layer) {
    m_gcSlot = GCSlotTable_Add(this);
    m_generation = GC_CurrentGeneration();
    m_markEpoch = GC_CurrentEpoch();
    // Only a valid slot is entered in the generation, so the slot has to be requested first.
    if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
    m_kind = kObjectContainer;
    // Registered as a global object until Detach takes it off again.
    GC_AddGlobalObject(this);
}

bool Layer_GCProxy::GCMark(uint32_t* mark_bits, int32_t bit_count) {
    const bool marked = HbObjectBase::GCMark(mark_bits, bit_count);
    // The layer is not a collected object, so its values are reached through here. An
    // object-holding field added to the layer needs its own line, or its object could be collected
    // while in use.
    if (marked && m_layer) {
        GC_MarkValue(&m_layer->m_beginScript);
        GC_MarkValue(&m_layer->m_endScript);
        GC_MarkValue(&m_layer->m_effect);
    }
    return marked;
}

void Layer_GCProxy::Release(bool clear_map) {
    FreeContents(clear_map, nullptr);
    delete this;
}

// On the collector thread the proxy frees only itself: its layer belongs to the main thread.
void Layer_GCProxy::ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) {
    FreeContents(clear_map, lists);
    delete this;
}

void Layer_GCProxy::Detach() {
    // Cuts the link, so a later GCMark no longer reaches into the layer. The proxy is not deleted
    // here; that happens in one of the release methods.
    m_layer = nullptr;
    GC_RemoveGlobalObject(this);
}

CInstance* Layer_ScriptInstance() {
    return g_layerScriptInstance;
}

void Layer_CreateScriptInstanceIfNeeded(const CLayer* layer) {
    if (g_layerScriptInstance || !layer) return;
    // One runnable script is enough; with neither, no instance is made.
    if (!IsRunnableScript(layer->m_beginScript) && !IsRunnableScript(layer->m_endScript)) return;
    Layer_GetOrCreateScriptInstance();
}

CInstance* Layer_GetOrCreateScriptInstance() {
    if (!g_layerScriptInstance) {
        g_layerScriptInstance = new CInstance(0, 0, 0, Object_InternalIndex(), false);
        g_layerScriptInstance->m_instanceFlags = 0;
    }
    return g_layerScriptInstance;
}

void Layer_DropScriptInstance() {
    // Forgets the pointer without deleting the instance. The next request through
    // Layer_GetOrCreateScriptInstance makes a new one.
    g_layerScriptInstance = nullptr;
}

// Makes a deep copy: the type, the parameter names and the values of the known kinds get memory of
// their own, so either side can be freed alone. A null source gives null.
CLayerEffectInfo* LayerEffectInfo_Copy(const CLayerEffectInfo* source) {
    if (!source) return nullptr;
    auto* copy = new CLayerEffectInfo;
    copy->effectType = source->effectType ? String_Duplicate(source->effectType) : nullptr;
    copy->paramCount = source->paramCount;
    copy->affectsSingleLayerOnly = source->affectsSingleLayerOnly;
    if (source->paramCount > 0)
        copy->params = static_cast<CLayerEffectParam*>(MemoryManager::Alloc(
            sizeof(CLayerEffectParam) * size_t(source->paramCount), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < source->paramCount; ++i) {
        const CLayerEffectParam& from = source->params[i];
        CLayerEffectParam& to = copy->params[i];
        to.name = from.name ? String_Duplicate(from.name) : nullptr;
        to.kind = from.kind;
        to.count = from.count;
        // With no values to copy, the parameter keeps its name, kind and count.
        if (from.count <= 0 || !from.values) continue;
        switch (from.kind) {
            case eLayerEffectValue_Text: {
                to.values =
                    MemoryManager::Alloc(sizeof(char*) * size_t(from.count), __FILE__, __LINE__, true);
                for (int32_t v = 0; v < from.count; ++v)
                    to.Texts()[v] = from.Texts()[v] ? String_Duplicate(from.Texts()[v]) : nullptr;
                break;
            }
            case 1:
            case 2:
                // Kinds 1 and 2 take 4 bytes a value, so 3 values copy 12 bytes.
                to.values = MemoryManager::Alloc(4 * size_t(from.count), __FILE__, __LINE__, false);
                std::memcpy(to.values, from.values, 4 * size_t(from.count));
                break;
            case 3:
                // Kind 3 takes one byte a value, so 3 values copy 3 bytes.
                to.values = MemoryManager::Alloc(size_t(from.count), __FILE__, __LINE__, false);
                std::memcpy(to.values, from.values, size_t(from.count));
                break;
            default:
                break;  // kinds without values keep only their count
        }
    }
    return copy;
}
