// Layer effects as script values.
// Interim: until layer effects land, the FX objects of effect_seam.h answer the first two (null
// would mean no value is an FX object, no effect has a host); no effect method is called.
#pragma once

#include "core/rvalue.h"

extern bool (*EffectInstance_IsFXObject)(const RValue* value);
// The host struct of an effect object; null (or no hook) when it has none.
extern HbObjectBase* (*EffectInstance_GetHost)(const RValue* effect);
// Calls the host's method of that name when the property holds a method; null calls nothing.
extern void (*Effect_CallMethod)(HbObjectBase* host, const char* method, int argc, RValue* args);
