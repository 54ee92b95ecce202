// The script classes of curves: "CurvePoint" (posx, value), "AnimationCurveChannel" (name, type,
// iterations, points) and "AnimationCurve" (name, channels).
#include <vector>

#include "core/arg_access.h"
#include "core/conversions.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "seq/anim_curve.h"

namespace {

HbObjectBase* g_pointPrototype = nullptr;
HbObjectBase* g_channelPrototype = nullptr;
HbObjectBase* g_curvePrototype = nullptr;

// A scalar property answers only for the property as a whole.
bool WholeOnly(int64_t index) {
    if (index == kArrayNoIndex) return true;
    Runtime_Error("trying to index a property which is not an array");
    return false;
}

void StructInto(RValue& result, HbObjectBase* obj) {
    RValue_Free(&result);
    result.obj = obj;
    result.flags = 0;
    result.kind = kValueStruct;
}

template <typename T>
RValue& ListGetter(RValue& result, const std::vector<T*>& list, int64_t index) {
    const auto count = static_cast<int64_t>(list.size());
    if (index == kArrayNoIndex) {
        RValue array;
        array.arr = RefDynamicArrayOfRValue::New();
        array.flags = 0;
        array.kind = kValueArray;
        if (array.arr->Resize(count))
            for (int64_t i = 0; i < count; ++i)
                StructInto(*array.arr->ElementAt(static_cast<int32_t>(i)), list[i]);
        result = array;
        RValue_Free(&array);
        return result;
    }
    if (index < 0 || index >= count) {
        Runtime_Error("Trying to access entry %d in an array with %d elements", static_cast<int>(index),
                      static_cast<int>(count));
        return result;
    }
    StructInto(result, list[static_cast<size_t>(index)]);
    return result;
}

// The objects of an array value when every element is a struct of the kind; else the error names
// the first element that is not, and false.
template <typename T>
bool ListFromArray(const RValue& value, int32_t kind, const char* error, std::vector<T*>* out) {
    RefDynamicArrayOfRValue* array = value.arr;
    const int32_t length = array ? array->Length() : 0;
    std::vector<T*> objects;
    for (int32_t i = 0; i < length; ++i) {
        const RValue* e = array->ElementAt(i);
        if (e->Kind() != kValueStruct || !e->obj || e->obj->m_kind != kind) {
            Runtime_Error(error, i);
            return false;
        }
        objects.push_back(static_cast<T*>(e->obj));
    }
    *out = std::move(objects);
    return true;
}

template <typename T>
T* Self(CInstance* self) {
    return static_cast<T*>(reinterpret_cast<HbObjectBase*>(self));
}

RValue& GetNumber(RValue& result, int argc, RValue** args, double value) {
    if (!WholeOnly(NativeClass_GetterIndex(argc, args))) return result;
    result = RValue_Real(value);
    return result;
}

RValue& GetText(RValue& result, int argc, RValue** args, const char* text) {
    if (!WholeOnly(NativeClass_GetterIndex(argc, args))) return result;
    RValue_AssignString(&result, text ? text : "");
    return result;
}

// ---- CurvePoint ----

template <float CCurvePoint::*Field>
RValue& PointGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetNumber(result, argc, args, Self<CCurvePoint>(self)->*Field);
}

template <float CCurvePoint::*Field>
RValue& PointSet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (argc < 1 || !WholeOnly(NativeClass_SetterIndex(args))) return result;
    CCurvePoint* point = Self<CCurvePoint>(self);
    point->*Field = static_cast<float>(RValue_ToReal(args[0]));
    point->MarkChanged();
    return result;
}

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
    channel->SetName(Arg_GetString(args[0], 0));
    channel->MarkChanged();
    return result;
}

template <int32_t CAnimCurveChannel::*Field>
RValue& ChannelGetInt(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return GetNumber(result, argc, args, Self<CAnimCurveChannel>(self)->*Field);
}

template <int32_t CAnimCurveChannel::*Field>
RValue& ChannelSetInt(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (argc < 1 || !WholeOnly(NativeClass_SetterIndex(args))) return result;
    CAnimCurveChannel* channel = Self<CAnimCurveChannel>(self);
    channel->*Field = RValue_ToInt32(args[0]);
    channel->EmptyCache();
    channel->MarkChanged();
    return result;
}

RValue& ChannelGetPoints(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    return ListGetter(result, Self<CAnimCurveChannel>(self)->m_points, NativeClass_GetterIndex(argc, args));
}

RValue& ChannelSetPoints(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (argc < 1) return result;
    if (NativeClass_SetterIndex(args) != kArrayNoIndex) {
        Runtime_Error("Can't currently set an individual element of the points property");
        return result;
    }
    if (args[0]->Kind() != kValueArray) return result;
    std::vector<CCurvePoint*> points;
    if (!ListFromArray(*args[0], kObjectCurvePoint,
                       "Entry %d in array passed to points property is not a point", &points))
        return result;
    CAnimCurveChannel* channel = Self<CAnimCurveChannel>(self);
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
    return ListGetter(result, Self<CAnimCurve>(self)->m_channels, NativeClass_GetterIndex(argc, args));
}

RValue& CurveSetChannels(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (argc < 1) return result;
    if (NativeClass_SetterIndex(args) != kArrayNoIndex) {
        Runtime_Error("Can't currently set an individual element of the channels property");
        return result;
    }
    if (args[0]->Kind() != kValueArray) return result;
    std::vector<CAnimCurveChannel*> channels;
    if (!ListFromArray(*args[0], kObjectAnimCurveChannel,
                       "Entry %d in array passed to channels property is not an animation curve channel",
                       &channels))
        return result;
    CAnimCurve* curve = Self<CAnimCurve>(self);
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
