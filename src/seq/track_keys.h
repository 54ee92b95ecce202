// Keys: the value one keyframe gives one channel of a track, one class per kind of track plus the
// sequence's broadcast messages and moments. Keys own their texts (memory-manager C texts).
#pragma once

#include <cstdint>

#include "seq/sequence_object.h"

class CAnimCurve;

// The kinds of key, numbered as scripts name them when they make one.
enum KeyType : int32_t {
    kKeyGraphic = 1,
    kKeyAudio = 2,
    kKeyReal = 3,
    kKeyColour = 4,
    kKeyBool = 5,
    kKeyString = 6,
    kKeySequence = 7,
    kKeySpriteFrames = 13,
    kKeyInstance = 14,
    kKeyMessageEvent = 15,
    kKeyMoment = 16,
    kKeyText = 17,
};

class CTrackKeyBase : public CSequenceBaseClass {
public:
    CTrackKeyBase();
    int32_t m_channel = -1;  // set by the loader from the channel record
};

class CGraphicTrackKey : public CTrackKeyBase {
public:
    CGraphicTrackKey();
    int32_t m_spriteIndex = -1;
};

class CAudioTrackKey : public CTrackKeyBase {
public:
    CAudioTrackKey();
    int32_t m_soundIndex = -1;
    int32_t m_emitterIndex = -1;
    int32_t m_playbackMode = 0;  // 0 loops
};

// A real or colour key's curve is its embedded curve when the flag is set, otherwise the one in
// the curve list slot it names.
class CRealTrackKey : public CTrackKeyBase {
public:
    CRealTrackKey();
    void GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) override;
    float m_value = 0;
    bool m_hasEmbeddedCurve = false;
    int32_t m_curveIndex = -1;
    CAnimCurve* m_embeddedCurve = nullptr;
};

class CColorTrackKey : public CTrackKeyBase {
public:
    CColorTrackKey();
    void GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) override;
    uint32_t m_colour = 0xFFFFFFFFu;  // red in bits 0-7 … alpha in 24-31
    bool m_hasEmbeddedCurve = false;
    int32_t m_curveIndex = -1;
    CAnimCurve* m_embeddedCurve = nullptr;
};

class CBoolTrackKey : public CTrackKeyBase {
public:
    CBoolTrackKey();
    bool m_value = false;
};

class CStringTrackKey : public CTrackKeyBase {
public:
    CStringTrackKey();
    ~CStringTrackKey() override;
    char* m_value = nullptr;
};

class CSequenceTrackKey : public CTrackKeyBase {
public:
    CSequenceTrackKey();
    // Also marks the sequence its index names.
    void GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) override;
    int32_t m_sequenceIndex = -1;
};

class CSpriteFramesTrackKey : public CTrackKeyBase {
public:
    CSpriteFramesTrackKey();
    int32_t m_imageIndex = 0;
};

class CInstanceTrackKey : public CTrackKeyBase {
public:
    CInstanceTrackKey();
    int32_t m_objectIndex = -1;
};

class CMessageEventKey : public CTrackKeyBase {
public:
    CMessageEventKey();
    ~CMessageEventKey() override;
    int32_t m_messageCount = 0;
    char** m_messages = nullptr;
};

class CMomentEventKey : public CTrackKeyBase {
public:
    // Also defines the own property "event" as -1.
    CMomentEventKey();
    ~CMomentEventKey() override;
    char* m_eventName = nullptr;  // freed by Sequence_Prepare
};

class CTextTrackKey : public CTrackKeyBase {
public:
    CTextTrackKey();
    ~CTextTrackKey() override;
    char* m_text = nullptr;
    bool m_wrap = false;
    uint32_t m_alignment = 0;  // horizontal in bits 0-7, vertical in 8-15
    int32_t m_fontIndex = -1;
};
