// Evaluation nodes: the values a track takes at the play head, written by its parameter
// sub-tracks. Only the value fields live here so far; the node tree, its matrices and its script
// view come with track evaluation.
#pragma once

#include <cstdint>

#include "seq/sequence_object.h"

class CSequenceBaseTrack;
class CSequenceParameterTrack;

// Sub-track subTypes that drive a node value; the mask bit of a subType is 1 << subType.
enum TrackSubType : int32_t {
    kSubTypeGain = 5,
    kSubTypePitch = 6,
    kSubTypeFalloff = 7,
    kSubTypeRotation = 8,
    kSubTypeColourAdd = 9,
    kSubTypeColourMultiply = 10,
    kSubTypePosition = 14,
    kSubTypeScale = 15,
    kSubTypeOrigin = 16,
    kSubTypeImageSpeed = 17,
    kSubTypeImageIndex = 18,
    kSubTypeFrameSize = 20,
    kSubTypeCharacterSpacing = 21,
    kSubTypeLineSpacing = 22,
    kSubTypeParagraphSpacing = 23,
};

class TrackEvalNode : public CSequenceBaseClass {
public:
    enum Flags : uint8_t { kImageSpeedSet = 4, kImageIndexSet = 8 };

    TrackEvalNode();

    CSequenceBaseTrack* m_track = nullptr;
    float m_lastHead = -1;
    uint8_t m_flags = 0;
    int32_t m_persistentMask = 0;  // subTypes whose once-only values are held
    int32_t m_callMask = 0;        // subTypes the last evaluation set
    float m_posX = 0, m_posY = 0, m_rotation = 0, m_scaleX = 1, m_scaleY = 1;
    float m_colourMultiply[4] = {1, 1, 1, 1};  // red, green, blue, alpha
    float m_colourAdd[4] = {0, 0, 0, 0};
    float m_xOrigin = 0, m_yOrigin = 0;
    float m_gain = 1, m_pitch = 1, m_falloff = 0;
    float m_imageIndex = 0, m_imageSpeed = 1;
    float m_imageOffset = 0;  // frames from the image-speed track up to the head; -1 when unset
    float m_frameSizeX = 0, m_frameSizeY = 0;
    float m_characterSpacing = 0, m_lineSpacing = 0, m_paragraphSpacing = 0;
};

// Evaluates the parameter sub-tracks of `track` at the head into the node. `mask` holds the
// subTypes whose once-only values the node may keep (all bits for a top-level track).
void EvaluateSubTracks(CSequenceBaseTrack* track, TrackEvalNode* node, int32_t mask, float head,
                       float length);

// The integral of the speed track's row from `start` to `head` (at least 0); false for a null out,
// a disabled track, an empty store or a row without points.
bool SpeedIntegral(CSequenceParameterTrack* speed, int32_t row, float* out, float start, float head);
