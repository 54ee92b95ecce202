// Interim effect types and FX objects, until layer effects (effect types from the game data, their
// shaders and drawing) land and replace this file: a small registry of effect types that tests
// fill, since no game data declares any yet, and FX objects of those types that the hooks of
// effect_instance.h recognise.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/object_base.h"
#include "core/rvalue.h"

// The object kind of an FX object.
constexpr int32_t kObjectEffectInstance = 21;

struct EffectType {
    std::string name;
    std::vector<std::string> parameters;  // in definition order
};

// Adds (or replaces) a type; parameters start as the number 0.
void EffectType_Register(const char* name, const std::vector<std::string>& parameters);
std::shared_ptr<const EffectType> EffectType_Find(const char* name);
void EffectType_ClearAll();

class EffectInstance : public HbObjectBase {
public:
    explicit EffectInstance(std::shared_ptr<const EffectType> type);
    ~EffectInstance() override;

    void GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) override;
    void Release(bool clear_map) override;
    void ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) override;
    // Leaves the list of live FX objects.
    void ClearWeakRefs() override;

    bool HasParameter(const char* name) const;
    // A name that is not a parameter of the type changes nothing.
    void SetParameter(const char* name, const RValue& value);
    // Every member of the struct that names a parameter.
    void SetParameters(HbObjectBase* params);
    // A new struct with every parameter's current value; null for a type without parameters.
    HbObjectBase* GetParameterStruct();
    // Any member of the host, parameter or not.
    void SetHostValue(const char* name, const RValue& value);

    std::shared_ptr<const EffectType> m_type;  // kept even when the registry drops it
    HbObjectBase* m_host;                      // the parameter values under their names
};

// A new FX object of the named type into `result`; false (result untouched) when no type has it.
bool EffectManager_CreateByName(const char* name, RValue* result);
// The FX object a value holds; null for anything else.
EffectInstance* EffectInstance_FromValue(const RValue* value);
