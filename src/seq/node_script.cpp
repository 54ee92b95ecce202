// The script class "SequenceEvalNode": the values a playing track gave its node, which scripts may
// read and override. The flags a setter raises tell the evaluation and the drawing what was given.
#include <array>
#include <vector>

#include "core/conversions.h"
#include "seq/script_lists.h"
#include "seq/script_view.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_track.h"
#include "seq/track_eval_node.h"

namespace {

using ScriptView::GetNumber;
using ScriptView::Self;
using ScriptView::WholeOnly;

// One prototype pointer serves all nodes; InitScriptObject hands its address to the class setup.
HbObjectBase* g_nodePrototype = nullptr;

// Value-flag bits a script's write raises.
constexpr int32_t kMatrixGroups = (1 << kSubTypeRotation) | (1 << kSubTypePosition) | (1 << kSubTypeScale);
constexpr int32_t kColourAddBit = 1 << kSubTypeColourAdd;
constexpr int32_t kColourMultiplyBit = 1 << kSubTypeColourMultiply;

// A node without a track gives -1, so the getters and setters that depend on the track's kind need
// no null check of their own.
int32_t TrackType(const TrackEvalNode* node) {
    return node->m_track ? node->m_track->m_type : -1;
}

// Makes the whole matrix afresh from the separate fields. A matrix written through the "matrix"
// property therefore lasts only until the next write of a position, scale, rotation or origin.
void Rebuild(TrackEvalNode* n) {
    TrackEvalNode::RebuildMatrix(n->m_matrix, n->m_posX, n->m_posY, n->m_scaleX, n->m_scaleY, n->m_rotation,
                                 n->m_xOrigin, n->m_yOrigin);
}

// The field is a template argument, so each property gets a plain function of its own that fits
// the table without any lookup at run time.
template <float TrackEvalNode::*Field>
RValue& GetReal(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetNumber(result, argc, args, Self<TrackEvalNode>(self)->*Field);
}

// A real field; `RebuildsMatrix` for the transform's parts, `OverrideBit` raised in the flags.
template <float TrackEvalNode::*Field, bool RebuildsMatrix, uint8_t OverrideBit>
RValue& SetReal(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const RValue* value = ScriptView::WholeValue(argc, args);
    // Without a value to store, neither the field nor the flag changes.
    if (!value) return result;
    TrackEvalNode* node = Self<TrackEvalNode>(self);
    node->*Field = static_cast<float>(RValue_ToReal(value));
    // An OverrideBit of 0, as for posx, leaves m_flags as it is. For imageindex the bit is raised
    // even if the new value equals the old one.
    node->m_flags |= OverrideBit;
    // Must follow the store above, or the matrix would lag one write behind its fields.
    if (RebuildsMatrix) Rebuild(node);
    return result;
}

// ---- matrix ----

RValue& MatrixGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    // The matrix is read as 16 floats in a row, with index = row * 4 + column. Index 12 is
    // m[3][0], the place where RebuildMatrix puts the x translation.
    const float* m = &Self<TrackEvalNode>(self)->m_matrix.m[0][0];
    const int64_t index = NativeClass_GetterIndex(argc, args);
    // The marker for a read of the whole array is tested before the range check, which would
    // otherwise take it for an element index.
    if (index == kArrayNoIndex) {
        double whole[16];
        for (int i = 0; i < 16; ++i) whole[i] = m[i];
        return ScriptView::SetNumberArray(result, 16, whole);
    }
    if (index < 0 || index > 15) {
        Runtime_Error("trying to access index %d from an array with 16 elements", static_cast<int>(index));
        return result;
    }
    // Releases whatever the result held before it is overwritten.
    RValue_Free(&result);
    result = RValue_Real(m[index]);
    return result;
}

// Accepts one element or a whole array of 16. The position, scale and rotation fields are not
// derived back from the matrix, so reading posx afterwards still gives its earlier value.
RValue& MatrixSet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (argc < 1) return result;
    TrackEvalNode* node = Self<TrackEvalNode>(self);
    float* m = &node->m_matrix.m[0][0];
    const int64_t index = NativeClass_SetterIndex(args);
    if (index != kArrayNoIndex) {
        const auto i = static_cast<int32_t>(index);
        if (i < 0 || i > 15) {
            Runtime_Error("Trying to access index %d from an array with 16 elements", i);
            return result;
        }
        m[i] = static_cast<float>(RValue_ToReal(args[0]));
    } else {
        // A value that is not an array becomes null here and ends in the same error as an array of
        // the wrong length. The checks come before the loop, so a refused array leaves the matrix
        // untouched.
        RefDynamicArrayOfRValue* array = args[0]->Kind() == kValueArray ? args[0]->arr : nullptr;
        if (!array || array->Length() != 16 || !array->m_items) {
            Runtime_Error("Invalid array passed to matrix property");
            return result;
        }
        for (int32_t i = 0; i < 16; ++i) m[i] = static_cast<float>(RValue_ToReal(array->ElementAt(i)));
    }
    // A matrix settles rotation, position and scale at once, so the bits of all three groups are
    // raised together.
    node->m_callMask |= kMatrixGroups;
    return result;
}

// ---- colours: stored red, green, blue, alpha; a whole array is alpha first ----

float* Colour(TrackEvalNode* node, bool add) {
    return add ? node->m_colourAdd : node->m_colourMultiply;
}

template <bool Add>
RValue& ColourGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const float* c = Colour(Self<TrackEvalNode>(self), Add);
    const int64_t index = NativeClass_GetterIndex(argc, args);
    if (index == kArrayNoIndex) {
        // Stored 1, 0.5, 0, 0.25 comes out as 0.25, 1, 0.5, 0. A single index is not reordered: it
        // counts in stored order, with 0 for red and 3 for alpha.
        const double whole[4] = {c[3], c[0], c[1], c[2]};
        return ScriptView::SetNumberArray(result, 4, whole);
    }
    if (index < 0 || index > 3) {
        Runtime_Error("trying to access index %d from an array with 4 elements", static_cast<int>(index));
        return result;
    }
    RValue_Free(&result);
    result = RValue_Real(c[index]);
    return result;
}

// Takes three forms: one element in stored order, a packed number, or an array of four with alpha
// first. Both spellings of each property name share this function.
template <bool Add>
RValue& ColourSet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (argc < 1) return result;
    TrackEvalNode* node = Self<TrackEvalNode>(self);
    float* c = Colour(node, Add);
    const int64_t index = NativeClass_SetterIndex(args);
    if (index != kArrayNoIndex) {
        const auto i = static_cast<int32_t>(index);
        if (i < 0 || i > 3) {
            Runtime_Error("Trying to access index %d from an array with 4 elements", i);
            return result;
        }
        c[i] = static_cast<float>(RValue_ToReal(args[0]));
        return result;
    }
    const RValue& value = *args[0];
    if (value.Kind() != kValueArray) {
        const auto word = static_cast<uint32_t>(RValue_ToInt32(&value));
        // The lowest byte is red and the highest is alpha. 0x80FF0040 gives red 64/255 = 0.251,
        // green 0, blue 1 and alpha 128/255 = 0.502. A number whose top byte is zero therefore
        // sets alpha to 0.
        for (int i = 0; i < 4; ++i) c[i] = static_cast<float>((word >> (8 * i)) & 0xFFu) / 255.0f;
    } else {
        RefDynamicArrayOfRValue* array = value.arr;
        // Checked before any component is written, so a refused array leaves the old colour whole.
        if (!array || array->Length() != 4 || !array->m_items) {
            Runtime_Error(Add ? "Invalid array passed to colorAdd property"
                              : "Invalid array passed to colorMultiply property");
            return result;
        }
        // Undoes the reordering in ColourGet, so an array read from the property can be written
        // back unchanged: element 0 goes to c[3], and elements 1 to 3 go to c[0] to c[2].
        c[3] = static_cast<float>(RValue_ToReal(array->ElementAt(0)));
        for (int i = 0; i < 3; ++i) c[i] = static_cast<float>(RValue_ToReal(array->ElementAt(i + 1)));
    }
    node->m_callMask |= Add ? kColourAddBit : kColourMultiplyBit;
    return result;
}

// ---- what the kind of track recorded ----

template <int32_t Type, int32_t TrackEvalNode::*Field, int32_t None>
RValue& KindGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const TrackEvalNode* node = Self<TrackEvalNode>(self);
    // The field is read only when the track is of the kind given as Type; otherwise the script
    // gets None. On an audio node, spriteIndex reads -1 and instanceID reads -4.
    return GetNumber(result, argc, args, TrackType(node) == Type ? node->*Field : None);
}

RValue& NestedSequenceGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    // A read that asks for an element is refused here and leaves the result as it came in, since
    // this property is a single value and not a list.
    if (!WholeOnly(NativeClass_GetterIndex(argc, args))) return result;
    const TrackEvalNode* node = Self<TrackEvalNode>(self);
    // The pointer is passed on only for a sequence track; a node of another kind passes null
    // instead.
    return ScriptView::SetStructOrMinusOne(
        result, TrackType(node) == kTrackSequence ? node->m_nestedSequence : nullptr);
}

// Text-track values: read -1 and ignore writes on nodes of other tracks.
template <float TrackEvalNode::*Field>
RValue& TextGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const TrackEvalNode* node = Self<TrackEvalNode>(self);
    return GetNumber(result, argc, args, TrackType(node) == kTrackText ? node->*Field : -1.0f);
}

template <float TrackEvalNode::*Field, int32_t SubType>
RValue& TextSet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const RValue* value = ScriptView::WholeValue(argc, args);
    if (!value) return result;
    TrackEvalNode* node = Self<TrackEvalNode>(self);
    // Tested before the store, so on other tracks neither the field nor the mask changes.
    if (TrackType(node) != kTrackText) return result;
    node->*Field = static_cast<float>(RValue_ToReal(value));
    // SubType is a bit number, not a mask. frameSizeX and frameSizeY share one bit, so writing
    // either marks the frame size as a whole as given.
    node->m_callMask |= 1 << SubType;
    return result;
}

RValue& TrackGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (!WholeOnly(NativeClass_GetterIndex(argc, args))) return result;
    return ScriptView::SetStructOrMinusOne(result, Self<TrackEvalNode>(self)->m_track);
}

RValue& ParentGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (!WholeOnly(NativeClass_GetterIndex(argc, args))) return result;
    return ScriptView::SetStructOrMinusOne(result, Self<TrackEvalNode>(self)->m_parent);
}

// The children form a linked list through m_next, while GetList wants a count and access by index.
// They are gathered into a vector first, in list order, again on each read; the lambda refers to
// that local vector and must not outlive the call.
RValue& ChildrenGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    std::vector<TrackEvalNode*> nodes;
    for (TrackEvalNode* n = Self<TrackEvalNode>(self)->m_firstChild; n; n = n->m_next) nodes.push_back(n);
    return ScriptView::GetList(result, NativeClass_GetterIndex(argc, args),
                               static_cast<int32_t>(nodes.size()),
                               [&](int32_t i) { return nodes[static_cast<size_t>(i)]; });
}

using N = TrackEvalNode;

// A null setter means the property has no write function. The array size must follow the entries:
// one too many does not compile, while one too few leaves an empty entry at the end that
// InitScriptObject would still count and pass on.
constexpr std::array<NativeProperty, 31> kNodeProperties{{
    {"posx", &GetReal<&N::m_posX>, &SetReal<&N::m_posX, true, 0>},
    {"posy", &GetReal<&N::m_posY>, &SetReal<&N::m_posY, true, 0>},
    {"rotation", &GetReal<&N::m_rotation>, &SetReal<&N::m_rotation, true, 0>},
    {"scalex", &GetReal<&N::m_scaleX>, &SetReal<&N::m_scaleX, true, 0>},
    {"scaley", &GetReal<&N::m_scaleY>, &SetReal<&N::m_scaleY, true, 0>},
    {"xorigin", &GetReal<&N::m_xOrigin>, &SetReal<&N::m_xOrigin, true, N::kOriginXGiven>},
    {"yorigin", &GetReal<&N::m_yOrigin>, &SetReal<&N::m_yOrigin, true, N::kOriginYGiven>},
    {"gain", &GetReal<&N::m_gain>, &SetReal<&N::m_gain, false, 0>},
    {"pitch", &GetReal<&N::m_pitch>, &SetReal<&N::m_pitch, false, 0>},
    {"falloff", &GetReal<&N::m_falloff>, &SetReal<&N::m_falloff, false, 0>},
    {"imageindex", &GetReal<&N::m_imageIndex>, &SetReal<&N::m_imageIndex, false, N::kImageIndexSet>},
    {"imagespeed", &GetReal<&N::m_imageSpeed>, &SetReal<&N::m_imageSpeed, false, N::kImageSpeedSet>},
    {"matrix", &MatrixGet, &MatrixSet},
    {"colormultiply", &ColourGet<false>, &ColourSet<false>},
    {"colourmultiply", &ColourGet<false>, &ColourSet<false>},
    {"coloradd", &ColourGet<true>, &ColourSet<true>},
    {"colouradd", &ColourGet<true>, &ColourSet<true>},
    {"spriteIndex", &KindGet<kTrackGraphic, &N::m_spriteIndex, -1>, nullptr},
    {"emitterIndex", &KindGet<kTrackAudio, &N::m_emitter, -1>, nullptr},
    {"soundIndex", &KindGet<kTrackAudio, &N::m_voice, -1>, nullptr},
    {"instanceID", &KindGet<kTrackInstance, &N::m_instanceId, -4>, nullptr},
    {"sequenceID", &KindGet<kTrackSequence, &N::m_nestedIndex, -1>, nullptr},
    {"sequence", &NestedSequenceGet, nullptr},
    {"frameSizeX", &TextGet<&N::m_frameSizeX>, &TextSet<&N::m_frameSizeX, kSubTypeFrameSize>},
    {"frameSizeY", &TextGet<&N::m_frameSizeY>, &TextSet<&N::m_frameSizeY, kSubTypeFrameSize>},
    {"characterSpacing", &TextGet<&N::m_characterSpacing>,
     &TextSet<&N::m_characterSpacing, kSubTypeCharacterSpacing>},
    {"lineSpacing", &TextGet<&N::m_lineSpacing>, &TextSet<&N::m_lineSpacing, kSubTypeLineSpacing>},
    {"paragraphSpacing", &TextGet<&N::m_paragraphSpacing>,
     &TextSet<&N::m_paragraphSpacing, kSubTypeParagraphSpacing>},
    {"track", &TrackGet, nullptr},
    {"parent", &ParentGet, nullptr},
    {"activeTracks", &ChildrenGet, nullptr},
}};

}  // namespace

// The table has static storage, so the pointer handed over here stays valid for the whole run.
void TrackEvalNode::InitScriptObject(TrackEvalNode* node) {
    HbObjectBase::SetupNativeClass(node, &g_nodePrototype, "SequenceEvalNode", "SequenceEvalNodePrototype",
                                   kNodeProperties.data(), static_cast<int>(kNodeProperties.size()));
}

// Applies origin, scale, rotation and position in that order, with translations in row 3. With
// origin (8, 8), scale 2, rotation 0 and position (100, 50), the point (10, 8) becomes (2, 0),
// then (4, 0), then (104, 50). The origin point itself lands on the position at any scale or
// rotation, which would fail if the move came before either of them.
void TrackEvalNode::RebuildMatrix(Matrix4x4& matrix, float x, float y, float scale_x, float scale_y,
                                  float rotation, float origin_x, float origin_y) {
    auto identity = [] {
        // The braces zero all elements, so only the diagonal remains to be set.
        Matrix4x4 m{};
        m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1;
        return m;
    };
    Matrix4x4 origin = identity();
    origin.m[3][0] = -origin_x;
    origin.m[3][1] = -origin_y;
    Matrix4x4 scale = identity();
    scale.m[0][0] = scale_x;
    scale.m[1][1] = scale_y;
    Matrix4x4 rotate;
    Matrix_BuildRotationZ(rotate, rotation);
    Matrix4x4 move = identity();
    move.m[3][0] = x;
    move.m[3][1] = y;
    // Each product gets a matrix of its own, so no multiplication writes into one of its inputs.
    // The caller's matrix is written once, by the last one.
    Matrix4x4 os, osr;
    Matrix_Multiply(os, origin, scale);
    Matrix_Multiply(osr, os, rotate);
    Matrix_Multiply(matrix, osr, move);
}
