/*
 * Sets up the script class of each kind of track key and looks after what keys refer to. A
 * constructor hands the table entry of its kind to InitKey, which picks the property table by key
 * type and sets up the new object with the prototype slot of that entry. During a collection,
 * real, colour and sequence keys also mark the curves or the sequence they name by index. Keys
 * that hold texts free them when destroyed.
 */
#include "seq/track_keys.h"

#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "seq/anim_curve.h"
#include "seq/sequence_manager.h"
#include "seq/track_script.h"

namespace {

// One entry per kind of key, used by all keys of that kind. The type selects the property table,
// and the prototype slot starts null and outlives the single key, so it must stay in static
// storage.
struct KeyClass {
    int32_t type;
    const char* name;
    const char* prototypeName;
    HbObjectBase* prototype;
};

KeyClass g_graphic{kKeyGraphic, "SequenceGraphicKeyframeData", "SequenceGraphicKeyframeDataPrototype",
                   nullptr};
KeyClass g_audio{kKeyAudio, "SequenceAudioKeyframeData", "SequenceAudioKeyframeDataPrototype", nullptr};
KeyClass g_real{kKeyReal, "SequenceRealKeyframeData", "SequenceRealKeyframeDataPrototype", nullptr};
KeyClass g_colour{kKeyColour, "SequenceColourKeyframeData", "SequenceColourKeyframeDataPrototype", nullptr};
KeyClass g_bool{kKeyBool, "SequenceBoolKeyframeData", "SequenceBoolKeyframeDataPrototype", nullptr};
KeyClass g_string{kKeyString, "SequenceStringKeyframeData", "SequenceStringKeyframeDataPrototype", nullptr};
KeyClass g_sequence{kKeySequence, "SequenceSequenceKeyframeData", "SequenceSequenceKeyframeDataPrototype",
                    nullptr};
KeyClass g_spriteFrames{kKeySpriteFrames, "SequenceSpriteFramesKeyframeData",
                        "SequenceSpriteFramesKeyframeDataPrototype", nullptr};
KeyClass g_instance{kKeyInstance, "SequenceInstanceKeyframeData", "SequenceInstanceKeyframeDataPrototype",
                    nullptr};
KeyClass g_message{kKeyMessageEvent, "SequenceMessageEventKeyframeData",
                   "SequenceMessageEventKeyframeDataPrototype", nullptr};
KeyClass g_moment{kKeyMoment, "SequenceKeyframeData", "SequenceKeyframeDataPrototype", nullptr};
KeyClass g_text{kKeyText, "SequenceTextKeyframeData", "SequenceTextKeyframeDataPrototype", nullptr};

// The entry is taken by reference because the setup receives the address of its prototype slot;
// with a copy, whatever is stored there would be lost after each key.
void InitKey(CTrackKeyBase* key, KeyClass& cls) {
    int count = 0;
    const NativeProperty* properties = KeyScript_Properties(cls.type, &count);
    HbObjectBase::SetupNativeClass(key, &cls.prototype, cls.name, cls.prototypeName, properties, count);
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
    // Defined on each key itself, on top of the properties from the class table, after InitKey has
    // set the object up.
    DefineReal("event", -1, 0);
}
CTextTrackKey::CTextTrackKey() {
    InitKey(this, g_text);
}

namespace {

// A key keeps what it names alive: the curve of its list slot and its embedded curve.
void MarkCurves(int32_t curve_index, CAnimCurve* embedded) {
    // The index is checked against the slot count before the lookup: with 4 slots, 0 to 3 are
    // looked up, while 4 and the default -1 are skipped.
    if (curve_index >= 0 && curve_index < AnimCurve_SlotCount())
        GC_MarkObject(reinterpret_cast<HbObjectBase*>(AnimCurve_GetByIndex(curve_index)), false);
    // Marked whatever the key's embedded flag says, so a curve stays alive while the flag is off
    // and the list slot is the one in use.
    GC_MarkObject(reinterpret_cast<HbObjectBase*>(embedded), false);
}

}  // namespace

void CRealTrackKey::GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) {
    CTrackKeyBase::GCMarkChildren(mark_bits, bit_count);
    MarkCurves(m_curveIndex, m_embeddedCurve);
}

void CColorTrackKey::GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) {
    CTrackKeyBase::GCMarkChildren(mark_bits, bit_count);
    MarkCurves(m_curveIndex, m_embeddedCurve);
}

void CSequenceTrackKey::GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) {
    CTrackKeyBase::GCMarkChildren(mark_bits, bit_count);
    // The key holds only an index, so the sequence is looked up anew at each marking.
    GC_MarkObject(CSequenceManager::GetSequence(m_sequenceIndex), false);
}

CStringTrackKey::~CStringTrackKey() {
    MemoryManager::Free(m_value);
}

CMessageEventKey::~CMessageEventKey() {
    // The texts go before the array, since the array holds the only pointers used to reach them. A
    // null array skips the loop even when the count is not zero.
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
