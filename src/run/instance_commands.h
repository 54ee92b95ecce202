// The engine operations behind the instance built-ins: creating instances with their Pre-Create
// and Create events, changing their object or sprite, and acting on the instances at a point.
// Destroying is CInstance::Destroy. Failures are reported as runtime errors with the engine's texts.
#pragma once

#include <cstdint>

class CInstance;
class HbObjectBase;

// Every form performs Pre-Create and then Create before it returns (also in the middle of a
// stage) and gives the created instance, or null. The depth and layer forms take the sequence
// element that creates the instance, or null when a script does.
CInstance* Instance_Create(int32_t object_index, float x, float y);
CInstance* Instance_CreateDepth(int32_t object_index, int32_t depth, HbObjectBase* sequence_element, float x,
                                float y);
CInstance* Instance_CreateLayer(int32_t object_index, int32_t layer_id, HbObjectBase* sequence_element,
                                float x, float y);
CInstance* Instance_CreateLayer(int32_t object_index, const char* layer_name, HbObjectBase* sequence_element,
                                float x, float y);

// The instance takes the object; with events it goes through Destroy and Clean Up as the old
// object and Pre-Create and Create as the new one.
void Instance_Change(HbObjectBase* instance, int32_t object_index, bool perform_events);

// Over the current room's active list with the precise point test.
void Instance_DestroyAtPosition(float x, float y);
void Instance_ChangeAtPosition(int32_t object_index, bool perform_events, float x, float y);
// Whether an instance of the target (object, instance id or -3 for all) covers the point.
bool Instance_AtPosition(int32_t target, float x, float y);

void Instance_SetSprite(CInstance* instance, int32_t sprite_index);
