/*
 * Keeps effect types in a registry by name and builds garbage-collected FX objects from them, each
 * with a host struct that holds its parameter values. Creation looks up the type, and the
 * constructor enters the new object in the collector's tables and in the live set. A script value
 * is later recognised by finding its pointer in that set. Types are shared, so clearing or
 * replacing one leaves existing objects with the type they were built from.
 */
#include "gfx/effect_seam.h"

#include <map>
#include <memory>
#include <set>

#include "core/gc_roots.h"
#include "gfx/effect_instance.h"

namespace {

std::map<std::string, std::shared_ptr<const EffectType>>& Types() {
    // Built on first use, so registration works whatever the order of static initialisation.
    static std::map<std::string, std::shared_ptr<const EffectType>> types;
    return types;
}

// Live FX objects: a struct value is taken for one only when it is listed here. Never destroyed,
// since the collector may free FX objects after static destruction has begun.
std::set<const HbObjectBase*>& Live() {
    static auto* live = new std::set<const HbObjectBase*>;
    return *live;
}

}  // namespace

void EffectType_Register(const char* name, const std::vector<std::string>& parameters) {
    if (!name) return;
    auto type = std::make_shared<EffectType>();
    type->name = name;
    type->parameters = parameters;
    Types()[name] = std::move(type);
}

std::shared_ptr<const EffectType> EffectType_Find(const char* name) {
    if (!name) return nullptr;
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : it->second;
}

void EffectType_ClearAll() {
    Types().clear();
}

EffectInstance::EffectInstance(std::shared_ptr<const EffectType> type)
    : HbObjectBase(0, kValueUnset), m_type(std::move(type)) {
    m_kind = kObjectEffectInstance;
    m_gcSlot = GCSlotTable_Add(this);
    m_generation = GC_CurrentGeneration();
    // A negative slot means the table gave none, so there is nothing to list in the generation.
    if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
    RValue host;
    RValue_NewStruct(&host);
    // The host is held by this raw pointer alone; GCMarkChildren is what keeps it alive from here
    // on.
    m_host = host.obj;
    GC_WriteBarrier(this, m_host);
    for (const std::string& name : m_type->parameters) m_host->DefineReal(name.c_str(), 0, 0);
    Live().insert(this);
}

EffectInstance::~EffectInstance() {
    GCSlotTable_Release(this);
}

void EffectInstance::ClearWeakRefs() {
    // On the main thread, before the collector's thread may free the object.
    Live().erase(this);
    HbObjectBase::ClearWeakRefs();
}

void EffectInstance::GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) {
    HbObjectBase::GCMarkChildren(mark_bits, bit_count);
    if (m_host) GC_MarkObject(m_host, false);
}

void EffectInstance::Release(bool clear_map) {
    // A direct release has to leave the live set itself, before the memory goes away.
    ClearWeakRefs();
    FreeContents(clear_map, nullptr);
    delete this;
}

// Relies on ClearWeakRefs having run already; erasing from the live set here would race with
// lookups on the main thread.
void EffectInstance::ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) {
    FreeContents(clear_map, lists);
    delete this;
}

bool EffectInstance::HasParameter(const char* name) const {
    if (!name || !m_type) return false;
    for (const std::string& p : m_type->parameters)
        if (p == name) return true;
    return false;
}

void EffectInstance::SetHostValue(const char* name, const RValue& value) {
    if (!name || !m_host) return;
    m_host->DefineValue(name, value, 0);
    // A struct stored in the host is a new edge between collected objects, so the collector is
    // told of it.
    if (value.Kind() == kValueStruct && value.obj) GC_WriteBarrier(m_host, value.obj);
}

void EffectInstance::SetParameter(const char* name, const RValue& value) {
    if (HasParameter(name)) SetHostValue(name, value);
}

void EffectInstance::SetParameters(HbObjectBase* params) {
    if (!params) return;
    // The type's parameters drive the loop: other members of the struct are ignored, and
    // parameters it lacks keep their values.
    for (const std::string& p : m_type->parameters)
        if (const RValue* value = params->GetVarByName(p.c_str())) SetHostValue(p.c_str(), *value);
}

HbObjectBase* EffectInstance::GetParameterStruct() {
    if (!m_type || m_type->parameters.empty()) return nullptr;
    RValue out;
    RValue_NewStruct(&out);
    for (const std::string& p : m_type->parameters) {
        const RValue* value = m_host->GetVarByName(p.c_str());
        if (!value) continue;
        out.obj->DefineValue(p.c_str(), *value, 0);
        if (value->Kind() == kValueStruct && value->obj) GC_WriteBarrier(out.obj, value->obj);
    }
    return out.obj;
}

bool EffectManager_CreateByName(const char* name, RValue* result) {
    // The lookup comes before the result is freed, so a failed call leaves it as it was.
    std::shared_ptr<const EffectType> type = EffectType_Find(name);
    if (!type) return false;
    auto* fx = new EffectInstance(std::move(type));
    RValue_Free(result);
    result->obj = fx;
    result->flags = 0;
    result->kind = kValueStruct;
    return true;
}

EffectInstance* EffectInstance_FromValue(const RValue* value) {
    if (!value || value->Kind() != kValueStruct || !value->obj) return nullptr;
    // The lookup compares addresses only and never reads the object, and it must precede the cast,
    // which is valid only for listed objects.
    if (!Live().count(value->obj)) return nullptr;
    return static_cast<EffectInstance*>(value->obj);
}
