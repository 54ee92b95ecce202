// Layer effects as script values.
// Interim: no FX object exists until layer effects (rendering back end, subsystem 4) land; the
// answers are hooks that the effect code installs (null: no value is an FX object, no effect has
// a host).
#pragma once

#include "core/rvalue.h"

extern bool (*EffectInstance_IsFXObject)(const RValue* value);
// The host struct of an effect object; null (or no hook) when it has none.
extern HbObjectBase* (*EffectInstance_GetHost)(const RValue* effect);
// Calls the host's method of that name when the property holds a method; null calls nothing.
extern void (*Effect_CallMethod)(HbObjectBase* host, const char* method, int argc, RValue* args);
