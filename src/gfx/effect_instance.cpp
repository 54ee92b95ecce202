/*
 * Defines the three hook variables for effect objects: the first two start out forwarding to
 * EffectInstance_FromValue, while the method hook starts null and must be tested before it is
 * called.
 */
#include "gfx/effect_instance.h"

#include "gfx/effect_seam.h"

// The interim FX objects answer until layer effects land.
bool (*EffectInstance_IsFXObject)(const RValue* value) = [](const RValue* value) {
    return EffectInstance_FromValue(value) != nullptr;
};
HbObjectBase* (*EffectInstance_GetHost)(const RValue* effect) = [](const RValue* effect) -> HbObjectBase* {
    EffectInstance* fx = EffectInstance_FromValue(effect);
    return fx ? fx->m_host : nullptr;
};
void (*Effect_CallMethod)(HbObjectBase* host, const char* method, int argc, RValue* args) = nullptr;
