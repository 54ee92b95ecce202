// The script classes of curves: "CurvePoint" (posx, value), "AnimationCurveChannel" (name, type,
// iterations, points) and "AnimationCurve" (name, channels).
#include <vector>

#include "core/arg_access.h"
#include "core/conversions.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "seq/anim_curve.h"
#include "seq/script_view.h"

namespace {

// Each class has one prototype slot, not one per object: the init functions at the end of the file
// pass its address to SetupNativeClass, so all objects of a class go through the same pointer,
// which starts null.
HbObjectBase* g_pointPrototype = nullptr;
HbObjectBase* g_channelPrototype = nullptr;
HbObjectBase* g_curvePrototype = nullptr;

using ScriptView::GetNumber;
using ScriptView::GetText;
using ScriptView::Self;
using ScriptView::WholeOnly;

// Curves keep the wording they have always reported for an entry outside a list.
constexpr const char* kEntryOutOfRange = "Trying to access entry %d in an array with %d elements";

template <typename T>
RValue& ListGetter(RValue& result, const std::vector<T*>& list, int64_t index) {
    // The lambda reads the list in place, so no copy of the vector is made. Its size is narrowed
    // to int32_t because the helper counts entries in that type, and the message is passed
    // explicitly to keep this file's own wording for a bad index.
    return ScriptView::GetList(
        result, index, static_cast<int32_t>(list.size()),
        [&](int32_t i) { return list[static_cast<size_t>(i)]; }, kEntryOutOfRange);
}

// ---- CurvePoint ----

template <float CCurvePoint::*Field>
RValue& PointGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    // The field is a template argument, so every property gets its own plain function whose
    // address fits the table below, with no lookup by name at run time.
    return GetNumber(result, argc, args, Self<CCurvePoint>(self)->*Field);
}

template <float CCurvePoint::*Field>
RValue& PointSet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    // The argument count has to be tested first, because NativeClass_SetterIndex receives args
    // without a count. An assignment with an index, such as posx[0] = 1, is not a whole one and
    // leaves the point as it was.
    if (argc < 1 || !WholeOnly(NativeClass_SetterIndex(args))) return result;
    CCurvePoint* point = Self<CCurvePoint>(self);
    // Script numbers are doubles and the field is a float, so a value can read back slightly
    // different: 0.1 comes back as about 0.100000001.
    point->*Field = static_cast<float>(RValue_ToReal(args[0]));
    // A point has no link back to the channels that hold it, so the stamp is what tells them. On
    // its next Evaluate a channel finds its cache stamp behind the change serial and calls
    // RefreshCache.
    point->MarkChanged();
    return result;
}

// The four handle fields of CCurvePoint have no entry here, so this table offers scripts only the
// position and the value.
const NativeProperty kPointProperties[] = {
    {"posx", &PointGet<&CCurvePoint::m_posx>, &PointSet<&CCurvePoint::m_posx>},
    {"value", &PointGet<&CCurvePoint::m_value>, &PointSet<&CCurvePoint::m_value>},
};

// ---- AnimationCurveChannel ----

RValue& ChannelGetName(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetText(result, argc, args, Self<CAnimCurveChannel>(self)->m_name);
}

RValue& ChannelSetName(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (argc < 1 || !WholeOnly(NativeClass_SetterIndex(args))) return result;
    CAnimCurveChannel* channel = Self<CAnimCurveChannel>(self);
    // SetName is given text converted from the argument. The samples do not depend on the name, so
    // unlike the integer setter below this one does not empty the cache.
    channel->SetName(Arg_GetString(args[0], 0));
    channel->MarkChanged();
    return result;
}

template <int32_t CAnimCurveChannel::*Field>
RValue& ChannelGetInt(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetNumber(result, argc, args, Self<CAnimCurveChannel>(self)->*Field);
}

// Serves both "type" and "iterations", the two settings that decide how samples are made from the
// points.
template <int32_t CAnimCurveChannel::*Field>
RValue& ChannelSetInt(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (argc < 1 || !WholeOnly(NativeClass_SetterIndex(args))) return result;
    CAnimCurveChannel* channel = Self<CAnimCurveChannel>(self);
    channel->*Field = RValue_ToInt32(args[0]);
    // No point changes here, and UpdateCache looks for points newer than the channel, so a stamp
    // alone would not show that the samples are stale. With the cache emptied, the next Evaluate
    // meets its empty() test and refreshes.
    channel->EmptyCache();
    channel->MarkChanged();
    return result;
}

RValue& ChannelGetPoints(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return ListGetter(result, Self<CAnimCurveChannel>(self)->m_points, NativeClass_GetterIndex(argc, args));
}

RValue& ChannelSetPoints(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    // Built once, on the first call, and shared by later ones. Its first member is the object kind
    // an entry must have, so a list holding a struct of another kind is refused.
    static const ScriptView::ListRules kRules{
        kObjectCurvePoint, "Can't currently set an individual element of the points property", nullptr,
        "Entry %d in array passed to points property is not a point"};
    std::vector<CCurvePoint*> points;
    // The list is read into a local vector first. When an entry is refused the function returns
    // here, with the channel still holding its old points and samples.
    if (!ScriptView::ReadListOf(argc, args, kRules, &points)) return result;
    CAnimCurveChannel* channel = Self<CAnimCurveChannel>(self);
    // SetPoints also empties the cache and records the write barriers, so neither is repeated
    // here. Storing into m_points directly would skip both.
    channel->SetPoints(points);
    channel->MarkChanged();
    return result;
}

const NativeProperty kChannelProperties[] = {
    {"name", &ChannelGetName, &ChannelSetName},
    {"type", &ChannelGetInt<&CAnimCurveChannel::m_type>, &ChannelSetInt<&CAnimCurveChannel::m_type>},
    {"iterations", &ChannelGetInt<&CAnimCurveChannel::m_iterations>,
     &ChannelSetInt<&CAnimCurveChannel::m_iterations>},
    {"points", &ChannelGetPoints, &ChannelSetPoints},
};

// ---- AnimationCurve ----

RValue& CurveGetName(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetText(result, argc, args, Self<CAnimCurve>(self)->m_name);
}

RValue& CurveSetName(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (argc < 1 || !WholeOnly(NativeClass_SetterIndex(args))) return result;
    CAnimCurve* curve = Self<CAnimCurve>(self);
    curve->SetName(Arg_GetString(args[0], 0));
    curve->IsChangedSince(curve->m_changeStamp);
    curve->MarkChanged();
    return result;
}

RValue& CurveGetChannels(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    // The index is passed on unchecked, since ListGetter reports one outside the list.
    return ListGetter(result, Self<CAnimCurve>(self)->m_channels, NativeClass_GetterIndex(argc, args));
}

RValue& CurveSetChannels(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    static const ScriptView::ListRules kRules{
        kObjectAnimCurveChannel, "Can't currently set an individual element of the channels property",
        nullptr, "Entry %d in array passed to channels property is not an animation curve channel"};
    std::vector<CAnimCurveChannel*> channels;
    if (!ScriptView::ReadListOf(argc, args, kRules, &channels)) return result;
    CAnimCurve* curve = Self<CAnimCurve>(self);
    // As with points, the whole list has been accepted before the curve is touched, and
    // SetChannels replaces it in one go. A single channel cannot be swapped by index.
    curve->SetChannels(channels);
    curve->IsChangedSince(curve->m_changeStamp);
    curve->MarkChanged();
    return result;
}

const NativeProperty kCurveProperties[] = {
    {"name", &CurveGetName, &CurveSetName},
    {"channels", &CurveGetChannels, &CurveSetChannels},
};

}  // namespace

// Sets up one object, so it has to be called for each new point. The table is passed with its
// element count, taken from the array itself, so a property added to the table needs no change
// here.
void CurvePoint_InitScriptObject(CCurvePoint* point) {
    HbObjectBase::SetupNativeClass(point, &g_pointPrototype, "CurvePoint", "CurvePointPrototype",
                                   kPointProperties, static_cast<int>(std::size(kPointProperties)));
}

void AnimCurveChannel_InitScriptObject(CAnimCurveChannel* channel) {
    HbObjectBase::SetupNativeClass(channel, &g_channelPrototype, "AnimationCurveChannel",
                                   "AnimationCurveChannelPrototype", kChannelProperties,
                                   static_cast<int>(std::size(kChannelProperties)));
}

void AnimCurve_InitScriptObject(CAnimCurve* curve) {
    HbObjectBase::SetupNativeClass(curve, &g_curvePrototype, "AnimationCurve", "AnimationCurvePrototype",
                                   kCurveProperties, static_cast<int>(std::size(kCurveProperties)));
}
