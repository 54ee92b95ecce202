#include "seq/track_keys.h"

#include "core/gc_roots.h"
#include "core/memory_manager.h"

namespace {

struct KeyClass {
    const char* name;
    const char* prototypeName;
    HbObjectBase* prototype;
};

KeyClass g_graphic{"SequenceGraphicKeyframeData", "SequenceGraphicKeyframeDataPrototype", nullptr};
KeyClass g_audio{"SequenceAudioKeyframeData", "SequenceAudioKeyframeDataPrototype", nullptr};
KeyClass g_real{"SequenceRealKeyframeData", "SequenceRealKeyframeDataPrototype", nullptr};
KeyClass g_colour{"SequenceColourKeyframeData", "SequenceColourKeyframeDataPrototype", nullptr};
KeyClass g_bool{"SequenceBoolKeyframeData", "SequenceBoolKeyframeDataPrototype", nullptr};
KeyClass g_string{"SequenceStringKeyframeData", "SequenceStringKeyframeDataPrototype", nullptr};
KeyClass g_sequence{"SequenceSequenceKeyframeData", "SequenceSequenceKeyframeDataPrototype", nullptr};
KeyClass g_spriteFrames{"SequenceSpriteFramesKeyframeData", "SequenceSpriteFramesKeyframeDataPrototype",
                        nullptr};
KeyClass g_instance{"SequenceInstanceKeyframeData", "SequenceInstanceKeyframeDataPrototype", nullptr};
KeyClass g_message{"SequenceMessageEventKeyframeData", "SequenceMessageEventKeyframeDataPrototype", nullptr};
KeyClass g_moment{"SequenceKeyframeData", "SequenceKeyframeDataPrototype", nullptr};
KeyClass g_text{"SequenceTextKeyframeData", "SequenceTextKeyframeDataPrototype", nullptr};

void InitKey(CTrackKeyBase* key, KeyClass& cls) {
    HbObjectBase::SetupNativeClass(key, &cls.prototype, cls.name, cls.prototypeName, nullptr, 0);
}

}  // namespace

CTrackKeyBase::CTrackKeyBase() {
    m_kind = kObjectTrackKey;
}

CGraphicTrackKey::CGraphicTrackKey() {
    InitKey(this, g_graphic);
}
CAudioTrackKey::CAudioTrackKey() {
    InitKey(this, g_audio);
}
CRealTrackKey::CRealTrackKey() {
    InitKey(this, g_real);
}
CColorTrackKey::CColorTrackKey() {
    InitKey(this, g_colour);
}
CBoolTrackKey::CBoolTrackKey() {
    InitKey(this, g_bool);
}
CStringTrackKey::CStringTrackKey() {
    InitKey(this, g_string);
}
CSequenceTrackKey::CSequenceTrackKey() {
    InitKey(this, g_sequence);
}
CSpriteFramesTrackKey::CSpriteFramesTrackKey() {
    InitKey(this, g_spriteFrames);
}
CInstanceTrackKey::CInstanceTrackKey() {
    InitKey(this, g_instance);
}
CMessageEventKey::CMessageEventKey() {
    InitKey(this, g_message);
}
CMomentEventKey::CMomentEventKey() {
    InitKey(this, g_moment);
    DefineReal("event", -1, 0);
}
CTextTrackKey::CTextTrackKey() {
    InitKey(this, g_text);
}

void CRealTrackKey::GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) {
    CTrackKeyBase::GCMarkChildren(mark_bits, bit_count);
    GC_MarkObject(reinterpret_cast<HbObjectBase*>(m_embeddedCurve), false);
}

void CColorTrackKey::GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) {
    CTrackKeyBase::GCMarkChildren(mark_bits, bit_count);
    GC_MarkObject(reinterpret_cast<HbObjectBase*>(m_embeddedCurve), false);
}

CStringTrackKey::~CStringTrackKey() {
    MemoryManager::Free(m_value);
}

CMessageEventKey::~CMessageEventKey() {
    if (m_messages)
        for (int32_t i = 0; i < m_messageCount; ++i) MemoryManager::Free(m_messages[i]);
    MemoryManager::Free(m_messages);
}

CMomentEventKey::~CMomentEventKey() {
    MemoryManager::Free(m_eventName);
}

CTextTrackKey::~CTextTrackKey() {
    MemoryManager::Free(m_text);
}
