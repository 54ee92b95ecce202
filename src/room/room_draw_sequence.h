// Drawing sequence elements: a walk over a playing sequence instance's tracks in step with the
// nodes its evaluation left for this frame, composing each node's matrix into the world matrix,
// drawing graphic, nested-sequence, clip-mask, instance and text tracks. The walk keeps its place
// on the sequences' track path stack, which is also what keys the instance bindings, so each
// instance track finds the instance made for that very place. Main thread only.
#pragma once

#include <cstdint>

class CLayer;
class CLayerSequenceElement;
class CSequence;
class CSequenceBaseTrack;
class TrackEvalNode;
struct ViewBounds;

// The element's sequence under its placement (identity placement leaves the world matrix alone).
// The world matrix, the track path and the render states are as they were afterwards, also when
// a Draw event raises an error.
void Layer_DrawSequenceElement(const ViewBounds& rect, CLayer* layer, CLayerSequenceElement* element);

// The nine render states of one stencil clip level; kLeaveState leaves a state unchanged.
constexpr uint32_t kLeaveState = 0xCAFEBABEu;
struct StencilStateBlock {
    uint32_t stencilRef = kLeaveState;
    uint32_t stencilEnable = kLeaveState;
    uint32_t stencilFunc = kLeaveState;
    uint32_t stencilPass = kLeaveState;
    uint32_t colourWriteMask = kLeaveState;
    uint32_t zWrite = kLeaveState;
    uint32_t alphaTest = kLeaveState;
    uint32_t alphaRef = kLeaveState;
    uint32_t alphaFunc = kLeaveState;
};
// Sets the states in the order above, skipping kLeaveState.
void StencilStateBlock_Apply(const StencilStateBlock& block);

// Clip levels, kept as a stack. The first open saves the nine states and switches stencil on;
// each level draws its mask with reference = levels open before it + 1. Closing drops the newest
// level and applies the one now innermost, or the saved states when none is left.
void SequenceClip_OpenLevel();
void SequenceClip_CloseLevel();
int32_t SequenceClip_LevelCount();
// The states for drawing a level's mask, its subject, and for clearing its mask again.
void SequenceClip_MaskStates();
void SequenceClip_SubjectStates();
void SequenceClip_ClearStates();
