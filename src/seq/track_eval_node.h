// Evaluation nodes: the values a track takes at the play head, written by its parameter
// sub-tracks, with its local matrix, and the tree of nodes that mirrors the track tree of a
// playing sequence instance (its top-level list held by the instance, each child list by its
// parent node). The script view comes later.
#pragma once

#include <cstdint>

#include "gfx/matrix.h"
#include "seq/sequence_object.h"

class CSequence;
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
    // Override bits: origin x and y, image speed and image index given by a script or the
    // parameter evaluation.
    enum Flags : uint8_t { kOriginXGiven = 1, kOriginYGiven = 2, kImageSpeedSet = 4, kImageIndexSet = 8 };

    // Its script class (see InitScriptObject).
    TrackEvalNode();

    // The script class "SequenceEvalNode" with its 31 properties.
    static void InitScriptObject(TrackEvalNode* node);
    // matrix = T(-origin) x S x R(rotation degrees) x T(position), for row vectors.
    static void RebuildMatrix(Matrix4x4& matrix, float x, float y, float scale_x, float scale_y,
                              float rotation, float origin_x, float origin_y);

    // The track, the nested sequence, the next sibling, the parent and the first child.
    void GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) override;

    // The node at a position of the list that starts at *first, made (and linked there) when
    // missing; a new one's parent is the owner when the owner is a node.
    static TrackEvalNode* GetOrCreate(HbObjectBase* owner, TrackEvalNode** first, int32_t position);
    // The node at *link (held by `holder`, the owner or the previous node), made when missing.
    static TrackEvalNode* GetOrCreateAt(HbObjectBase* owner, HbObjectBase* holder, TrackEvalNode** link) {
        return *link ? *link : Create(owner, holder, link);
    }

    // What the walk of a playing node reads and writes every frame comes first, packed into as
    // few cache lines as it fits: a room of playing sequences holds thousands of nodes, and the
    // rarely set values behind them would otherwise be fetched with the hot ones.
private:
    static TrackEvalNode* Create(HbObjectBase* owner, HbObjectBase* holder, TrackEvalNode** link);

public:
    CSequenceBaseTrack* m_track = nullptr;
    TrackEvalNode* m_next = nullptr;
    float m_lastHead = -1;
    int32_t m_persistentMask = 0;  // subTypes whose once-only values are held
    int32_t m_callMask = 0;        // subTypes the last evaluation set
    uint8_t m_flags = 0;
    // What the kind of track records: graphic the sprite, audio the emitter and voice, instance
    // the bound instance id, sequence the nested sequence and its index.
    int32_t m_spriteIndex = 0;
    float m_posX = 0, m_posY = 0, m_rotation = 0, m_scaleX = 1, m_scaleY = 1;
    float m_xOrigin = 0, m_yOrigin = 0;
    float m_colourMultiply[4] = {1, 1, 1, 1};  // red, green, blue, alpha
    Matrix4x4 m_matrix{};                      // local: T(-origin) x S x R x T(position)
    TrackEvalNode* m_firstChild = nullptr;
    TrackEvalNode* m_parent = nullptr;

    float m_colourAdd[4] = {0, 0, 0, 0};
    float m_gain = 1, m_pitch = 1, m_falloff = 0;
    float m_imageIndex = 0, m_imageSpeed = 1;
    float m_imageOffset = 0;  // frames from the image-speed track up to the head; -1 when unset
    float m_frameSizeX = 0, m_frameSizeY = 0;
    float m_characterSpacing = 0, m_lineSpacing = 0, m_paragraphSpacing = 0;
    int32_t m_emitter = 0, m_voice = 0;
    int32_t m_instanceId = 0;
    int32_t m_nestedIndex = 0;
    CSequence* m_nestedSequence = nullptr;
};

// Evaluates the parameter sub-tracks of `track` at the head into the node. `mask` holds the
// subTypes whose once-only values the node may keep (all bits for a top-level track).
void EvaluateSubTracks(CSequenceBaseTrack* track, TrackEvalNode* node, int32_t mask, float head,
                       float length);

// The integral of the speed track's row from `start` to `head` (at least 0); false for a null out,
// a disabled track, an empty store or a row without points.
bool SpeedIntegral(CSequenceParameterTrack* speed, int32_t row, float* out, float start, float head);
