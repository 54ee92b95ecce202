#include "gfx/effect_instance.h"

bool (*EffectInstance_IsFXObject)(const RValue* value) = nullptr;
HbObjectBase* (*EffectInstance_GetHost)(const RValue* effect) = nullptr;
void (*Effect_CallMethod)(HbObjectBase* host, const char* method, int argc, RValue* args) = nullptr;
