// Layer effects as script values.
// Interim: no FX object exists until the layer-effect issue lands; the answer is a hook that the
// effect code installs (null: no value is an FX object).
#pragma once

#include "core/rvalue.h"

extern bool (*EffectInstance_IsFXObject)(const RValue* value);
