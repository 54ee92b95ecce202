// Sprite animation of instances: once per step each instance's image index moves on by its image
// speed (scaled by the sprite's playback speed in layer mode) and wraps at the end of the frames
// with Other 7 "Animation End".
#pragma once

class CInstance;

void Instance_AdvanceAnimation(CInstance* instance);
// Moves the sequence head of an instance whose sprite carries a sequence.
void Instance_SetSequenceFrame(CInstance* instance, bool jump, float head);
// An image index as a head time on the sequence's keyframes; the index itself without a sequence.
float Instance_WrapSequenceFrame(CInstance* instance, float image_index);
