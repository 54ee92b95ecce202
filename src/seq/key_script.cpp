// The script classes of keyframe data: one per key kind, each beginning with "channel".
#include <array>
#include <cmath>
#include <vector>

#include "core/arg_access.h"
#include "core/conversions.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "seq/anim_curve.h"
#include "seq/script_view.h"
#include "seq/sequence_manager.h"
#include "seq/track_keys.h"
#include "seq/track_script.h"

namespace {

using ScriptView::GetBool;
using ScriptView::GetNumber;
using ScriptView::Self;
using ScriptView::WholeOnly;

// Unchecked integer fields.
template <typename Key, int32_t Key::*Field>
RValue& GetInt(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    // The key class is a template argument beside the field, because Self must cast the script
    // object to the class that owns the member.
    return GetNumber(result, argc, args, Self<Key>(self)->*Field);
}

template <typename Key, int32_t Key::*Field>
RValue& SetInt(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    // WholeValue gives null when there is no whole value to assign, and the field then keeps its
    // old number. The number is stored without a lookup, so an index that names no asset is
    // accepted here.
    if (const RValue* value = ScriptView::WholeValue(argc, args))
        Self<Key>(self)->*Field = RValue_ToInt32(value);
    return result;
}

template <typename Key, bool Key::*Field>
RValue& GetFlag(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetBool(result, argc, args, Self<Key>(self)->*Field);
}

template <typename Key, bool Key::*Field>
RValue& SetFlag(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (const RValue* value = ScriptView::WholeValue(argc, args))
        Self<Key>(self)->*Field = RValue_ToBool(value);
    return result;
}

// Owned texts.
template <typename Key, char* Key::*Field>
RValue& GetText(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return ScriptView::GetText(result, argc, args, Self<Key>(self)->*Field);
}

template <typename Key, char* Key::*Field>
RValue& SetText(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const RValue* value = ScriptView::WholeValue(argc, args);
    if (!value) return result;
    // The copy is made before the old text is freed. The key thus owns its text at every step, and
    // would still hold the old one if the conversion did not return. Storing the argument's
    // pointer instead would leave the key with memory it does not own.
    char* text = String_Duplicate(Arg_GetString(value, 0));
    MemoryManager::Free(Self<Key>(self)->*Field);
    Self<Key>(self)->*Field = text;
    return result;
}

// Bound to the base class, so the same entry works in the table of every key kind. It is constexpr
// because WithChannel copies it into tables built at compile time.
constexpr NativeProperty kChannel{"channel", &GetInt<CTrackKeyBase, &CTrackKeyBase::m_channel>,
                                  &SetInt<CTrackKeyBase, &CTrackKeyBase::m_channel>};

// ---- Sequence keys ----

RValue& SequenceKeyGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (!WholeOnly(NativeClass_GetterIndex(argc, args))) return result;
    // The key stores an index, not a pointer, so the sequence is looked up on every read. When the
    // manager has none for that index, the helper is handed null.
    return ScriptView::SetStructOrMinusOne(
        result, CSequenceManager::GetSequence(Self<CSequenceTrackKey>(self)->m_sequenceIndex));
}

RValue& SequenceKeySet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const RValue* value = ScriptView::WholeValue(argc, args);
    if (!value) return result;
    const CSequence* sequence = nullptr;
    // The object's kind is checked before the cast, since any struct can arrive here. One of
    // another kind goes on to the number conversion below and is treated as an index.
    if (value->Kind() == kValueStruct && value->obj && value->obj->m_kind == kObjectSequence)
        sequence = static_cast<const CSequence*>(value->obj);
    else
        sequence = CSequenceManager::GetSequence(RValue_ToInt32(value));
    if (!sequence) {
        Runtime_Error("Invalid sequence passed to sequence property of keyframe channel");
        return result;
    }
    // Only the id is kept, whichever form was passed, so there is no object pointer to report to
    // the collector, unlike in CurveSet. An invalid sequence has already returned, leaving the
    // previous index in place.
    Self<CSequenceTrackKey>(self)->m_sequenceIndex = sequence->m_id;
    return result;
}

// ---- Text keys: the alignment word holds horizontal in bits 0-7 and vertical in 8-15 ----

RValue& TextGetAlignV(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (!WholeOnly(NativeClass_GetterIndex(argc, args))) return result;
    return ScriptView::SetInt32(result, static_cast<int32_t>(Self<CTextTrackKey>(self)->m_alignment) >> 8);
}

RValue& TextSetAlignV(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const RValue* value = ScriptView::WholeValue(argc, args);
    if (!value) return result;
    uint32_t& word = Self<CTextTrackKey>(self)->m_alignment;
    // Keeps the horizontal byte and rebuilds the rest: with horizontal 1 and a new vertical 2 the
    // word becomes 0x0201. Only the low 8 bits of the value are used, so it cannot spill into the
    // neighbouring bits.
    word = (word & 0xFFu) | ((static_cast<uint32_t>(RValue_ToInt32(value)) & 0xFFu) << 8);
    return result;
}

RValue& TextGetAlignH(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (!WholeOnly(NativeClass_GetterIndex(argc, args))) return result;
    return ScriptView::SetInt32(result, static_cast<int32_t>(Self<CTextTrackKey>(self)->m_alignment & 0xFFu));
}

RValue& TextSetAlignH(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const RValue* value = ScriptView::WholeValue(argc, args);
    if (!value) return result;
    uint32_t& word = Self<CTextTrackKey>(self)->m_alignment;
    // Replaces the low byte and keeps everything above it: 0x0201 with a new horizontal 0 becomes
    // 0x0200. A value of -1 is stored as 0xFF and reads back as 255.
    word = (word & ~0xFFu) | (static_cast<uint32_t>(RValue_ToInt32(value)) & 0xFFu);
    return result;
}

// ---- Curves of real and colour keys ----

template <typename Key>
CAnimCurve* CurveOf(const Key* key) {
    // An embedded curve wins over the index. The index is tested against the slot count before the
    // lookup, and the result can still be null when that slot is empty, so callers must allow for
    // null.
    if (key->m_hasEmbeddedCurve && key->m_embeddedCurve) return key->m_embeddedCurve;
    if (key->m_curveIndex >= 0 && key->m_curveIndex < AnimCurve_SlotCount())
        return AnimCurve_GetByIndex(key->m_curveIndex);
    return nullptr;
}

template <typename Key>
void DropCurve(Key* key) {
    // Clears both ways of naming a curve together. If only one were reset, CurveOf could go on
    // finding the old curve through the other.
    key->m_hasEmbeddedCurve = false;
    key->m_curveIndex = -1;
    key->m_embeddedCurve = nullptr;
}

template <typename Key>
RValue& CurveGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (!WholeOnly(NativeClass_GetterIndex(argc, args))) return result;
    return ScriptView::SetStructOrMinusOne(result, CurveOf(Self<Key>(self)));
}

template <typename Key>
RValue& CurveSet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const RValue* value = ScriptView::WholeValue(argc, args);
    if (!value) return result;
    Key* key = Self<Key>(self);
    CAnimCurve* curve = nullptr;
    if (value->Kind() == kValueStruct && value->obj && value->obj->m_kind == kObjectAnimCurve) {
        // A curve struct is taken directly, so a curve made by a script can be used without being
        // in the global list.
        curve = static_cast<CAnimCurve*>(value->obj);
    } else {
        const int32_t index = RValue_ToInt32(value);
        if (index >= 0 && index < AnimCurve_SlotCount()) curve = AnimCurve_GetByIndex(index);
        // Catches an index outside the list as well as an empty slot inside it. The key has not
        // been changed yet, so a refused value leaves its old curve working.
        if (!curve) {
            Runtime_Error("Invalid curve passed to curve property of keyframe channel");
            return result;
        }
    }
    DropCurve(key);
    // An index of -1 marks a curve that is not in the list, which the key can reach only by
    // pointer. A listed curve is stored by its slot even when it was passed as a struct, so
    // CurveOf looks it up again on each read.
    if (curve->m_index == -1) {
        key->m_hasEmbeddedCurve = true;
        key->m_embeddedCurve = curve;
    } else {
        key->m_curveIndex = curve->m_index;
    }
    // The key may now hold a pointer to a collected object, and the collector has to be told of
    // that new link. It comes after the fields are set and is called for both forms.
    GC_WriteBarrier(key, curve);
    return result;
}

RValue& RealGetValue(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetNumber(result, argc, args, Self<CRealTrackKey>(self)->m_value);
}

RValue& RealSetValue(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const RValue* value = ScriptView::WholeValue(argc, args);
    if (!value) return result;
    CRealTrackKey* key = Self<CRealTrackKey>(self);
    key->m_value = static_cast<float>(RValue_ToReal(value));
    // A plain value replaces any curve the key had, so after this the "curve" property finds none.
    DropCurve(key);
    return result;
}

// ---- Colour keys: scripts see [alpha, red, green, blue], the word holds red in its low byte ----

double ColourComponent(uint32_t colour, int element) {
    // Indexed by script element: alpha sits in bits 24-31, red in 0-7, green in 8-15 and blue in
    // 16-23. The word 0xFF0000FF therefore reads as [1, 1, 0, 0], opaque red.
    static constexpr int kShift[4] = {24, 0, 8, 16};
    return static_cast<double>((colour >> kShift[element]) & 0xFFu) / 255.0;
}

// The low 8 bits of the element times 255, truncated; a product that no 64-bit integer holds
// (NaN, an infinity, a huge value) counts as 0 rather than being converted.
uint32_t ColourByte(const RValue& element) {
    const double scaled = RValue_ToReal(&element) * 255.0;
    // The limit lies just under 2 to the power 63, about 9.223e18, beyond which the conversion to
    // int64_t would be undefined. NaN and the infinities are caught by isfinite.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18) return 0;
    // Truncates and wraps, without rounding or clamping: 0.5 gives 127.5 and so 127, 1 gives 255,
    // and 2 gives 510, whose low byte is 254. Going through a signed 64-bit integer keeps negative
    // products defined, so -1 gives -255 and then 1.
    return static_cast<uint32_t>(static_cast<int64_t>(scaled)) & 0xFFu;
}

RValue& ColourGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const uint32_t colour = Self<CColorTrackKey>(self)->m_colour;
    const int64_t index = NativeClass_GetterIndex(argc, args);
    // Without an index the script gets a new array of all four components, so changing an element
    // of that array does not change the key.
    if (index == kArrayNoIndex) {
        double components[4];
        for (int i = 0; i < 4; ++i) components[i] = ColourComponent(colour, i);
        return ScriptView::SetNumberArray(result, 4, components);
    }
    if (index < 0 || index > 3) {
        Runtime_Error("trying to access index %d from an array with 4 elements", static_cast<int>(index));
        return result;
    }
    // Releases what the result held before it is overwritten with the number.
    RValue_Free(&result);
    result = RValue_Real(ColourComponent(colour, static_cast<int>(index)));
    return result;
}

RValue& ColourSet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const RValue* value = ScriptView::WholeValue(argc, args);
    if (!value) return result;
    CColorTrackKey* key = Self<CColorTrackKey>(self);
    if (value->Kind() != kValueArray) {
        // A value that is not an array is taken as the packed word itself, with red in the low
        // byte: 255 sets red to full and alpha, green and blue to 0.
        key->m_colour = static_cast<uint32_t>(RValue_ToInt32(value));
    } else {
        RefDynamicArrayOfRValue* array = value->arr;
        // Exactly four elements are needed, since the packing below reads indices 0 to 3 without
        // further checks. A refused array leaves both colour and curve untouched.
        if (!array || array->Length() != 4 || !array->m_items) {
            Runtime_Error("Invalid array passed to color property");
            return result;
        }
        // Alpha comes first in the script array but goes into the top byte. The shifts bind
        // tighter than the ors, so [1, 1, 0.5, 0] packs to 0xFF007FFF: red 0xFF, green 0x7F, blue
        // 0 and alpha 0xFF.
        key->m_colour = ColourByte(*array->ElementAt(1)) | ColourByte(*array->ElementAt(2)) << 8 |
                        ColourByte(*array->ElementAt(3)) << 16 | ColourByte(*array->ElementAt(0)) << 24;
    }
    DropCurve(key);
    return result;
}

// ---- Message keys ----

RValue& EventsGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const CMessageEventKey* key = Self<CMessageEventKey>(self);
    const int64_t index = NativeClass_GetterIndex(argc, args);
    if (index == kArrayNoIndex) {
        RValue array;
        array.arr = RefDynamicArrayOfRValue::New();
        array.flags = 0;
        array.kind = kValueArray;
        // The elements are filled only when the resize succeeds, as ElementAt needs the slots to
        // exist. The strings are assigned into a new array, with a null message read as an empty
        // text, so the script never sees the key's own list.
        if (array.arr->Resize(key->m_messageCount))
            for (int32_t i = 0; i < key->m_messageCount; ++i)
                RValue_AssignString(array.arr->ElementAt(i), key->m_messages[i] ? key->m_messages[i] : "");
        result = array;
        RValue_Free(&array);
        return result;
    }
    // Rejects negative indices too, so the direct array access below stays within the message
    // count.
    if (index < 0 || index >= key->m_messageCount) {
        Runtime_Error("Trying to access entry %d in an array with %d elements", static_cast<int>(index),
                      static_cast<int>(key->m_messageCount));
        return result;
    }
    const char* text = key->m_messages[index];
    RValue_AssignString(&result, text ? text : "");
    return result;
}

RValue& EventsSet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (argc < 1) return result;
    if (NativeClass_SetterIndex(args) != kArrayNoIndex) {
        Runtime_Error("Can't currently set an individual element of the events property");
        return result;
    }
    const RValue& value = *args[0];
    // A value of another kind is ignored without an error, and the messages stay. A null or empty
    // array does pass, with length 0, and clears the list.
    if (value.Kind() != kValueArray) return result;
    RefDynamicArrayOfRValue* array = value.arr;
    const int32_t length = array ? array->Length() : 0;
    if (length > 0 && !array->m_items) {
        Runtime_Error("Invalid array passed to events property");
        return result;
    }
    // Every entry is checked before anything is allocated or freed. If the third of five entries
    // is not a string, the key keeps its complete old list and there is no half-built one to undo.
    for (int32_t i = 0; i < length; ++i) {
        const RValue* e = array->ElementAt(i);
        if (e->Kind() != kValueString || !RValue_StringText(e)) {
            Runtime_Error("Entry %d in array passed to events property is not a string", static_cast<int>(i));
            return result;
        }
    }
    CMessageEventKey* key = Self<CMessageEventKey>(self);
    char** texts = length > 0 ? static_cast<char**>(MemoryManager::Alloc(
                                    sizeof(char*) * static_cast<size_t>(length), __FILE__, __LINE__, true))
                              : nullptr;
    // Each text is copied, so the key owns its strings and does not depend on the script array
    // living on. The old messages are still intact at this point.
    for (int32_t i = 0; i < length; ++i) texts[i] = String_Duplicate(RValue_StringText(array->ElementAt(i)));
    // The texts are freed before the block that holds their pointers, because the loop reads them
    // through it. The pointer and the count are then replaced together, as EventsGet relies on the
    // count to bound its access.
    for (int32_t i = 0; i < key->m_messageCount; ++i) MemoryManager::Free(key->m_messages[i]);
    MemoryManager::Free(key->m_messages);
    key->m_messages = texts;
    key->m_messageCount = length;
    return result;
}

// ---- The tables ----

template <size_t N>
constexpr std::array<NativeProperty, N + 1> WithChannel(const std::array<NativeProperty, N>& own) {
    // Builds a table one entry longer than the kind's own, with "channel" at index 0 and own entry
    // i at i + 1. The three audio properties thus make a table of four.
    std::array<NativeProperty, N + 1> all{};
    all[0] = kChannel;
    for (size_t i = 0; i < N; ++i) all[i + 1] = own[i];
    return all;
}

// The count is written out because it cannot be deduced from a braced list. It must match the
// entries given: too small does not compile, while too large leaves blank entries at the table's
// end.
constexpr auto kGraphic =
    WithChannel<1>({{{"spriteIndex", &GetInt<CGraphicTrackKey, &CGraphicTrackKey::m_spriteIndex>,
                      &SetInt<CGraphicTrackKey, &CGraphicTrackKey::m_spriteIndex>}}});
constexpr auto kInstance =
    WithChannel<1>({{{"objectIndex", &GetInt<CInstanceTrackKey, &CInstanceTrackKey::m_objectIndex>,
                      &SetInt<CInstanceTrackKey, &CInstanceTrackKey::m_objectIndex>}}});
constexpr auto kSequence = WithChannel<1>({{{"sequence", &SequenceKeyGet, &SequenceKeySet}}});
constexpr auto kAudio = WithChannel<3>({{
    {"soundIndex", &GetInt<CAudioTrackKey, &CAudioTrackKey::m_soundIndex>,
     &SetInt<CAudioTrackKey, &CAudioTrackKey::m_soundIndex>},
    {"emitterIndex", &GetInt<CAudioTrackKey, &CAudioTrackKey::m_emitterIndex>,
     &SetInt<CAudioTrackKey, &CAudioTrackKey::m_emitterIndex>},
    {"playbackMode", &GetInt<CAudioTrackKey, &CAudioTrackKey::m_playbackMode>,
     &SetInt<CAudioTrackKey, &CAudioTrackKey::m_playbackMode>},
}});
constexpr auto kText = WithChannel<5>({{
    {"text", &GetText<CTextTrackKey, &CTextTrackKey::m_text>,
     &SetText<CTextTrackKey, &CTextTrackKey::m_text>},
    {"wrap", &GetFlag<CTextTrackKey, &CTextTrackKey::m_wrap>,
     &SetFlag<CTextTrackKey, &CTextTrackKey::m_wrap>},
    {"alignmentV", &TextGetAlignV, &TextSetAlignV},
    {"alignmentH", &TextGetAlignH, &TextSetAlignH},
    {"fontIndex", &GetInt<CTextTrackKey, &CTextTrackKey::m_fontIndex>,
     &SetInt<CTextTrackKey, &CTextTrackKey::m_fontIndex>},
}});
constexpr auto kSpriteFrames =
    WithChannel<1>({{{"imageIndex", &GetInt<CSpriteFramesTrackKey, &CSpriteFramesTrackKey::m_imageIndex>,
                      &SetInt<CSpriteFramesTrackKey, &CSpriteFramesTrackKey::m_imageIndex>}}});
constexpr auto kBool = WithChannel<1>({{{"value", &GetFlag<CBoolTrackKey, &CBoolTrackKey::m_value>,
                                         &SetFlag<CBoolTrackKey, &CBoolTrackKey::m_value>}}});
constexpr auto kString = WithChannel<1>({{{"value", &GetText<CStringTrackKey, &CStringTrackKey::m_value>,
                                           &SetText<CStringTrackKey, &CStringTrackKey::m_value>}}});
// Both spellings share the same pair of functions, so they read and write one field and cannot
// drift apart.
constexpr auto kColour = WithChannel<3>({{
    {"color", &ColourGet, &ColourSet},
    {"colour", &ColourGet, &ColourSet},
    {"curve", &CurveGet<CColorTrackKey>, &CurveSet<CColorTrackKey>},
}});
constexpr auto kReal = WithChannel<2>({{
    {"value", &RealGetValue, &RealSetValue},
    {"curve", &CurveGet<CRealTrackKey>, &CurveSet<CRealTrackKey>},
}});
constexpr auto kMessage = WithChannel<1>({{{"events", &EventsGet, &EventsSet}}});
constexpr std::array<NativeProperty, 1> kMoment{{kChannel}};

template <size_t N>
const NativeProperty* Table(const std::array<NativeProperty, N>& table, int* count) {
    *count = static_cast<int>(N);
    return table.data();
}

}  // namespace

const NativeProperty* KeyScript_Properties(int32_t key_type, int* count) {
    // The type must match the object's real class, because the functions in the table cast to that
    // class without checking. A new key kind with properties of its own needs a case here.
    switch (key_type) {
        case kKeyGraphic:
            return Table(kGraphic, count);
        case kKeyAudio:
            return Table(kAudio, count);
        case kKeyReal:
            return Table(kReal, count);
        case kKeyColour:
            return Table(kColour, count);
        case kKeyBool:
            return Table(kBool, count);
        case kKeyString:
            return Table(kString, count);
        case kKeySequence:
            return Table(kSequence, count);
        case kKeySpriteFrames:
            return Table(kSpriteFrames, count);
        case kKeyInstance:
            return Table(kInstance, count);
        case kKeyMessageEvent:
            return Table(kMessage, count);
        case kKeyText:
            return Table(kText, count);
        default:
            // Any type not named above gets the table with "channel" alone, which works for every
            // key because it touches only the base class. The count is thus set on each path.
            return Table(kMoment, count);
    }
}
