#include "gfx/effect_instance.h"

bool (*EffectInstance_IsFXObject)(const RValue* value) = nullptr;
