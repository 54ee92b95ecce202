// The script classes of tracks, keyframes and keyframe stores: the accessor tables their
// constructors set up.
#pragma once

#include <cstdint>

#include "core/object_base.h"

class CKeyFrameStoreBase;

// The table of the track type's class: "SequenceTrack" (10 properties), "SequenceClipMaskTrack"
// (+ "mask", "subject"), "SequenceRealTrack" and "SequenceColourTrack" (+ "interpolation").
const NativeProperty* TrackScript_Properties(int32_t type, int* count);
// "SequenceKeyframe": frame, length, stretch, disabled, channels.
const NativeProperty* KeyframeScript_Properties(int* count);
// The table of a key kind's keyframe-data class; each begins with "channel".
const NativeProperty* KeyScript_Properties(int32_t key_type, int* count);
// The plain object "SequenceKeyframeStore" with its own accessor property "keyframes".
void KeyframeStore_InitScriptObject(CKeyFrameStoreBase* store);
