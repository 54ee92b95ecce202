// The skeleton_* and draw_skeleton* built-ins: find the skeleton, pass the arguments on, shape the
// result. Handlers that need the caller's skeleton keep their default quietly without one.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/arg_access.h"
#include "core/array.h"
#include "core/console.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/real_array.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "draw/graphics_builtins_handlers.h"
#include "draw/hooks.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"

namespace {

// Passed to Runtime_ErrorText as finished text, so unlike the sprite error in ListTarget it names
// no built-in.
constexpr const char* kNoList = "Data structure with index does not exist.";
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// Overwrites the value without releasing what it held. The handlers here use it on entry or over
// an earlier number, not over a string or an array they have just built.
void SetReal(RValue& result, double value) {
    result = RValue_Real(value);
}

// A string value that holds no text: what the name getters give without a skeleton.
void SetNoText(RValue& result) {
    // The old value has to go first, because the next lines overwrite the pointer and the kind
    // that RValue_Free needs to find it.
    RValue_Free(&result);
    result.str = nullptr;
    result.flags = 0;
    result.kind = kValueString;
}

// The kind is reset to undefined between the free and the assignment, so RValue_AssignString does
// not meet a kind whose data is already gone. A null text becomes "", which is a different value
// from the null string that SetNoText leaves.
void SetText(RValue& result, const char* text) {
    RValue_Free(&result);
    result.kind = kValueUndefined;
    RValue_AssignString(&result, text ? text : "");
}

// Handlers that return an array call this before any check, so every early return still hands the
// script an array, at worst an empty one.
void NewArray(RValue& result) {
    RValue_Free(&result);
    result.arr = RefDynamicArrayOfRValue::New();
    result.flags = 0;
    result.kind = kValueArray;
}

// Callers that pass a string value still release their own copy of the value after this call, as
// F_SkeletonGetBounds does.
void SetElement(RValue& array, int32_t index, const RValue& value) {
    Array_SetElement(&array, &value, nullptr, index);
}

// "" stands for no name: the first animation, the default skin.
const char* OptionalName(const RValue* args, int index) {
    const char* text = Arg_GetString(args, index);
    return text && *text ? text : nullptr;
}

// Filled by CallerSkeleton and valid only when that returned true. The pointers are borrowed, and
// skeleton is the same pointer as pose.skeleton. After a failed call the pose may already be
// partly written, while skeleton and sprite are still null.
struct Caller {
    CSkeletonInstance* skeleton = nullptr;
    const CSprite* sprite = nullptr;
    SpritePose pose;
};

// The caller's skeleton, made on first use when its sprite is a skeleton sprite.
bool CallerSkeleton(CInstance* self, Caller* caller) {
    SpritePose first;
    // The first pose is taken without a sprite, just to learn which sprite index the instance
    // shows. The type check that follows keeps the second call, which can bring a skeleton into
    // being, to skeleton sprites.
    if (!self || !Draw_InstancePose(self, nullptr, &first)) return false;
    const CSprite* sprite = Sprite_Data(first.spriteIndex);
    if (!sprite || sprite->m_type != kSpriteSkeleton) return false;
    // The pose is read again with the resolved sprite, and this one is kept for the handlers that
    // need position, scale and image index. A pose without a skeleton counts as failure, so
    // callers need no null check of their own after true.
    if (!Draw_InstancePose(self, sprite, &caller->pose) || !caller->pose.skeleton) return false;
    caller->skeleton = caller->pose.skeleton;
    caller->sprite = sprite;
    return true;
}

// For handlers that need just the skeleton. The pointer stays usable after the local Caller is
// gone, because Caller does not own it.
CSkeletonInstance* SkeletonOf(CInstance* self) {
    Caller caller;
    return CallerSkeleton(self, &caller) ? caller.skeleton : nullptr;
}

// Also requires the skeleton data, so callers may dereference m_skeleton at once. CallerSkeleton
// checks only the sprite type, which is why the handlers that go from there to the sprite's data
// test m_skeleton themselves.
const CSprite* SkeletonSprite(int32_t index) {
    const CSprite* sprite = Sprite_Data(index);
    return sprite && sprite->m_type == kSpriteSkeleton && sprite->m_skeleton ? sprite : nullptr;
}

// The list built-ins check the sprite, then the list, reporting under their own names.
const CSkeletonSprite* ListTarget(const char* name, const RValue* args) {
    // A call with both a bad sprite and a bad list reports the sprite alone. A null return means
    // that an error has already been raised, so the handlers just stop.
    const CSprite* sprite = SkeletonSprite(Arg_GetInt32(args, 0));
    if (!sprite) {
        Runtime_Error("%s: Sprite is not a Skeleton", name);
        return nullptr;
    }
    if (!Skeleton_ListExists(Arg_GetInt32(args, 1))) {
        Runtime_ErrorText(kNoList);
        return nullptr;
    }
    return sprite->m_skeleton.get();
}

// Track 0 without mixing restarts the caller's image too.
void RestartImage(CInstance* self, CSkeletonInstance* skeleton) {
    Skeleton_SetImageIndex(self, 0);
    skeleton->SetFrame(0, 0);
}

// Answers false for missing data and for a null name, so FindAnimation is reached only with both
// in place.
bool HasAnimation(const CSkeletonInstance* skeleton, const char* name) {
    return skeleton->Data() && name && skeleton->Data()->FindAnimation(name);
}

// Shared by the plain and the coloured creation handlers, which differ only in where colour and
// alpha come from. The result starts at -1 and becomes 1 only after the attachment has been handed
// to the skeleton, so each early return reports failure.
void CreateAttachment(RValue& result, CInstance* self, const RValue* args, uint32_t colour, float alpha) {
    SetReal(result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    const CSprite* sprite = Sprite_Data(Arg_GetInt32(args, 1));
    const int32_t subimage = Arg_GetInt32(args, 2);
    // A missing sprite or a negative subimage fails quietly with -1; only a sprite of the wrong
    // type is also written to the console.
    if (!sprite || subimage < 0) return;
    if (sprite->m_type != kSpriteBitmap) {
        DebugConsole().Output("ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
                              sprite->m_name ? sprite->m_name : "");
        return;
    }
    skeleton->CreateAttachmentFromSprite(Arg_GetString(args, 0), sprite, subimage, Arg_GetFloat(args, 3),
                                         Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6),
                                         Arg_GetFloat(args, 7), colour, alpha);
    SetReal(result, 1);
}

// Common body of the four bone handlers, which pass a small lambda for the one member function
// that differs. The result has three values: -1 without a skeleton, 0 when the access returned
// false, 1 when it returned true.
void Bone(RValue& result, CInstance* self, const RValue* args,
          bool (*access)(CSkeletonInstance*, const char*, int32_t)) {
    SetReal(result, -1);
    if (CSkeletonInstance* skeleton = SkeletonOf(self))
        SetReal(result, access(skeleton, Arg_GetString(args, 0), Arg_GetInt32(args, 1)) ? 1 : 0);
}

}  // namespace

void F_SkeletonAnimationSet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetReal(result, 0);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    const char* name = Arg_GetString(args, 0);
    // Looked up before the switch and combined with the return value below. A false from
    // SetAnimation restarts the image only if the data has the name, so an unknown name leaves the
    // caller's image index where it was.
    const bool known = HasAnimation(skeleton, name);
    if (!skeleton->SetAnimation(name) && known) RestartImage(self, skeleton);
    // Reports that a skeleton was there to receive the name, not that the animation exists: an
    // unknown name gives 1 too.
    SetReal(result, 1);
}

void F_SkeletonAnimationSetExt(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // Without a skeleton this gives -1, where skeleton_animation_set gives 0. Scripts can see the
    // difference, so the two defaults must not be merged.
    SetReal(result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    const char* name = Arg_GetString(args, 0);
    const int32_t track = Arg_GetInt32(args, 1);
    // Track 0 follows the same path as F_SkeletonAnimationSet, including the image restart. Any
    // other track is set on its own and leaves the caller's image index alone.
    if (track == 0) {
        const bool known = HasAnimation(skeleton, name);
        if (!skeleton->SetAnimation(name) && known) RestartImage(self, skeleton);
    } else {
        skeleton->SetAnimationOnTrack(name, track);
    }
    SetReal(result, 1);
}

// Also skeleton_animation_get_ext: the track is read only from exactly one argument.
void F_SkeletonAnimationGet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetNoText(result);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    SetText(result, skeleton->GetAnimationName(argc == 1 ? Arg_GetInt32(args, 0) : 0));
}

void F_SkeletonAnimationGetDuration(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetReal(result, 0);
    Caller caller;
    // The duration comes from the data shared through the sprite, not from the instance's playing
    // state, so the named animation need not be the current one.
    if (!CallerSkeleton(self, &caller) || !caller.sprite->m_skeleton) return;
    SetReal(result, caller.sprite->m_skeleton->GetAnimationDuration(Arg_GetString(args, 0)));
}

// The game speed, where the sprite data's own frame count takes the game frame rate.
void F_SkeletonAnimationGetFrames(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetReal(result, 0);
    Caller caller;
    if (!CallerSkeleton(self, &caller) || !caller.sprite->m_skeleton) return;
    const double duration = caller.sprite->m_skeleton->GetAnimationDuration(Arg_GetString(args, 0));
    // Rounds a non-negative product to the nearest whole frame, halves upward. At 30 frames per
    // second, 0.75 s gives 22.5, then 23 after adding 0.5 and cutting; 0.51 s gives 15.3, then
    // 15.8, which is cut to 15.
    SetReal(result, std::trunc(duration * Skeleton_GameFrameRate() + 0.5));
}

// The result is 0 whether or not there was a skeleton with a track to clear.
void F_SkeletonAnimationClear(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetReal(result, 0);
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) skeleton->ClearTrack(Arg_GetInt32(args, 0));
}

void F_SkeletonAnimationGetFrame(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // -1 marks a missing skeleton, since 0 is an ordinary frame number.
    SetReal(result, -1);
    if (CSkeletonInstance* skeleton = SkeletonOf(self))
        SetReal(result, skeleton->GetFrame(Arg_GetInt32(args, 0)));
}

void F_SkeletonAnimationSetFrame(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetReal(result, 0);
    if (CSkeletonInstance* skeleton = SkeletonOf(self))
        skeleton->SetFrame(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1));
}

void F_SkeletonAnimationMix(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    skeleton->SetMix(Arg_GetString(args, 0), Arg_GetString(args, 1), Arg_GetFloat(args, 2));
    SetReal(result, 1);
}

void F_SkeletonAnimationGetEventFrames(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // The one-element array [-1] is in place before any check, so a script gets an array on every
    // path: no skeleton, no frames returned, or an empty list of frames.
    const double none = -1;
    RValue_CreateRealArrayFrom(&result, 1, &none);
    Caller caller;
    if (!CallerSkeleton(self, &caller) || !caller.sprite->m_skeleton) return;
    int32_t count = 0;
    float* frames =
        caller.sprite->m_skeleton->GetEventFrames(Arg_GetString(args, 0), Arg_GetString(args, 1), &count);
    if (!frames) return;
    // The getter returns floats in a block that this handler has to release, while the array
    // builder takes doubles. Copying first lets the block be freed at once, whichever way the next
    // test goes.
    std::vector<double> values(frames, frames + count);
    MemoryManager::Free(frames);
    if (!values.empty()) RValue_CreateRealArrayFrom(&result, static_cast<int>(values.size()), values.data());
}

void F_SkeletonSkinSet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    // The name goes on unchanged, so "" is not turned into null here as OptionalName does for the
    // drawing built-ins. The result is 1 whatever SetSkin made of the name.
    skeleton->SetSkin(Arg_GetString(args, 0));
    SetReal(result, 1);
}

void F_SkeletonSkinGet(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    SetNoText(result);
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) SetText(result, skeleton->GetSkinName());
}

// The second argument picks one of three actions: a string names an attachment, a number that is a
// sprite index attaches that sprite under its own name, and a number without a sprite passes a
// null name for the slot.
void F_SkeletonAttachmentSet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    const char* slot = Arg_GetString(args, 0);
    if (args[1].Kind() == kValueString) {
        skeleton->SetAttachment(slot, Arg_GetString(args, 1), false);
    } else if (const CSprite* sprite = Sprite_Data(Arg_GetInt32(args, 1))) {
        const char* name = sprite->m_name ? sprite->m_name : "";
        // The attachment is built only when none of the sprite's name is found for the slot, so
        // later calls can reuse it. It takes subimage 0, the sprite's own origin, full white and
        // alpha 1.
        if (!skeleton->FindAttachment(slot, name))
            skeleton->CreateAttachmentFromSprite(name, sprite, 0, static_cast<float>(sprite->m_xOrigin),
                                                 static_cast<float>(sprite->m_yOrigin), 1, 1, 0, kOpaqueWhite,
                                                 1);
        skeleton->SetAttachment(slot, name, false);
    } else {
        skeleton->SetAttachment(slot, nullptr, false);
    }
    SetReal(result, 1);
}

void F_SkeletonAttachmentGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetNoText(result);
    if (CSkeletonInstance* skeleton = SkeletonOf(self))
        SetText(result, skeleton->GetAttachmentName(Arg_GetString(args, 0)));
}

void F_SkeletonAttachmentCreate(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CreateAttachment(result, self, args, kOpaqueWhite, 1);
}

void F_SkeletonAttachmentCreateColour(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // Arguments 0 to 7 have the same meaning as in the plain version and are read by
    // CreateAttachment; only 8 and 9 are particular to this one.
    CreateAttachment(result, self, args, Arg_GetUint32(args, 8), Arg_GetFloat(args, 9));
}

void F_SkeletonCollisionDrawSet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    // CSkeletonSprite::DrawFrame tests this flag after drawing the instance's own skeleton. The
    // other drawing functions of that class do not look at it, so it has no effect on
    // draw_skeleton and its relatives.
    skeleton->m_drawCollision = Arg_GetBool(args, 0);
    SetReal(result, 1);
}

void F_SkeletonBoneDataGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    Bone(result, self, args,
         [](CSkeletonInstance* s, const char* b, int32_t m) { return s->GetBoneData(b, m); });
}

void F_SkeletonBoneDataSet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    Bone(result, self, args,
         [](CSkeletonInstance* s, const char* b, int32_t m) { return s->SetBoneData(b, m); });
}

void F_SkeletonBoneStateGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    Bone(result, self, args,
         [](CSkeletonInstance* s, const char* b, int32_t m) { return s->GetBoneState(b, m); });
}

void F_SkeletonBoneStateSet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    Bone(result, self, args,
         [](CSkeletonInstance* s, const char* b, int32_t m) { return s->SetBoneState(b, m); });
}

void F_SkeletonSlotColourSet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    const char* slot = Arg_GetString(args, 0);
    // Colour and alpha are separate calls on the skeleton, mirrored by the two separate getters
    // below.
    skeleton->SetSlotColour(slot, Arg_GetUint32(args, 1));
    skeleton->SetSlotAlpha(slot, Arg_GetFloat(args, 2));
    SetReal(result, 1);
}

void F_SkeletonSlotColourGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    // The unsigned cast keeps a colour whose top byte is set positive once it is a double:
    // 0xFF0000FF becomes 4278190335 instead of -16776961. That also keeps colours apart from the
    // -1 for a missing skeleton.
    if (CSkeletonInstance* skeleton = SkeletonOf(self))
        SetReal(result, static_cast<uint32_t>(skeleton->GetSlotColour(Arg_GetString(args, 0))));
}

void F_SkeletonSlotAlphaGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    if (CSkeletonInstance* skeleton = SkeletonOf(self))
        SetReal(result, skeleton->GetSlotAlpha(Arg_GetString(args, 0)));
}

void F_SkeletonGetMinmax(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    // Order of the result: left, top, right, bottom, as min x, min y, max x, max y. The four zeros
    // stay when there is no skeleton or GetMinMax returns false, so the array has four elements
    // either way.
    double box[4] = {0, 0, 0, 0};
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (skeleton && skeleton->GetMinMax(&min_x, &min_y, &max_x, &max_y)) {
        box[0] = min_x;
        box[1] = min_y;
        box[2] = max_x;
        box[3] = max_y;
    }
    RValue_CreateRealArrayFrom(&result, 4, box);
}

void F_SkeletonGetNumBounds(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    SetReal(result, 0);
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) SetReal(result, skeleton->GetNumBounds());
}

// Builds a flat array: the point count, the name, then x and y of each point. Three points give
// eight elements, with the coordinates at indices 2 to 7.
void F_SkeletonGetBounds(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    NewArray(result);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    const int32_t index = Arg_GetInt32(args, 0);
    const char* name = nullptr;
    int32_t count = 0;
    // This first call passes no buffer and only asks for the name and the point count. On failure
    // the result is [0, ""], so a script can read the first two elements without testing anything.
    if (!skeleton || !skeleton->GetBounds(index, &name, &count, nullptr) || count < 0) {
        SetElement(result, 0, RValue_Real(0));
        RValue empty = RValue_Undefined();
        RValue_InitString(&empty, "");
        SetElement(result, 1, empty);
        RValue_Free(&empty);
        return;
    }
    std::vector<float> points(static_cast<size_t>(count) * 2);
    // The second call fills the buffer now that its size is known. Its last argument counts
    // points, not floats, so the buffer holds twice that many values.
    skeleton->GetBounds(index, nullptr, nullptr, points.data(), count);
    SetElement(result, 0, RValue_Real(count));
    RValue text = RValue_Undefined();
    RValue_InitString(&text, name);
    SetElement(result, 1, text);
    RValue_Free(&text);
    for (size_t i = 0; i < points.size(); ++i)
        SetElement(result, static_cast<int32_t>(2 + i), RValue_Real(points[i]));
}

// An empty array, so a script that indexes or measures the result meets a real one.
void F_SkeletonFindSlot(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    NewArray(result);
    Caller caller;
    if (!CallerSkeleton(self, &caller)) return;
    const int32_t list = Arg_GetInt32(args, 2);
    // Checked after the skeleton, so a caller without one gets the empty array and no error, even
    // if the list does not exist.
    if (!Skeleton_ListExists(list)) {
        Runtime_ErrorText(kNoList);
        return;
    }
    const SpritePose& p = caller.pose;
    const float length = caller.skeleton->GetFrameCount(caller.sprite, 0);
    // The image index is wrapped only for a positive frame count; with a count of zero there is no
    // range to wrap into and the index is used as it is.
    const float frame = length > 0 ? WrapFloat(p.imageIndex, length) : p.imageIndex;
    // The order is fixed by FindSlotsAtPoint: frame, position, scale, angle. The slots found are
    // reported through the list, while the returned array stays empty.
    const float pose[6] = {frame, p.x, p.y, p.xScale, p.yScale, p.angle};
    CSkeletonInstance::FindSlotsAtPoint(caller.sprite, self, nullptr, nullptr, list, pose,
                                        Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

// The result is -1 even after the list was filled, and the skin, bone and slot versions below
// behave the same. A failure shows up as the runtime error raised by ListTarget.
void F_SkeletonAnimationList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    if (const CSkeletonSprite* s = ListTarget("skeleton_animation_list", args))
        s->ListAnimations(Arg_GetInt32(args, 1));
}

void F_SkeletonSkinList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    if (const CSkeletonSprite* s = ListTarget("skeleton_skin_list", args))
        s->ListSkins(Arg_GetInt32(args, 1));
}

void F_SkeletonBoneList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    if (const CSkeletonSprite* s = ListTarget("skeleton_bone_list", args))
        s->ListBones(Arg_GetInt32(args, 1));
}

void F_SkeletonSlotList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    if (const CSkeletonSprite* s = ListTarget("skeleton_slot_list", args))
        s->ListSlots(Arg_GetInt32(args, 1));
}

void F_SkeletonSlotData(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    const CSkeletonSprite* s = ListTarget("skeleton_slot_data", args);
    if (!s) return;
    s->ListSlotData(Arg_GetInt32(args, 1));
    // Unlike the four list handlers above, this one reports success with 1.
    SetReal(result, 1);
}

void F_SkeletonSlotDataInstance(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    // The list is argument 0 here because the skeleton comes from the caller and no sprite is
    // passed. As in F_SkeletonFindSlot, a missing skeleton ends the call before the list is
    // checked.
    const int32_t list = Arg_GetInt32(args, 0);
    if (!Skeleton_ListExists(list)) {
        Runtime_ErrorText(kNoList);
        return;
    }
    skeleton->ListSlotData(list);
    SetReal(result, 1);
}

void F_DrawSkeleton(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    const int32_t index = Arg_GetInt32(args, 0);
    const CSprite* sprite = SkeletonSprite(index);
    if (!sprite) return;
    SpritePose pose;
    // The caller is handed on only if it currently shows the very sprite being drawn. Draw then
    // works on the caller's own skeleton, and the animation and skin chosen for this draw stay on
    // it afterwards. In all other cases null makes Draw use a temporary skeleton.
    CInstance* own =
        self && Draw_InstancePose(self, nullptr, &pose) && pose.spriteIndex == index ? self : nullptr;
    CSkeletonSprite::Draw(sprite, OptionalName(args, 1), OptionalName(args, 2), Arg_GetUint32(args, 9), own,
                          Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                          Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), Arg_GetFloat(args, 8),
                          Arg_GetFloat(args, 10));
}

// Argument 3 is a time here and not a frame. No instance is passed, so the caller's own skeleton
// is not touched.
void F_DrawSkeletonTime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    const CSprite* sprite = SkeletonSprite(Arg_GetInt32(args, 0));
    if (!sprite) return;
    CSkeletonSprite::DrawTime(sprite, OptionalName(args, 1), OptionalName(args, 2), Arg_GetUint32(args, 9),
                              Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                              Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), Arg_GetFloat(args, 8),
                              Arg_GetFloat(args, 10));
}

void F_DrawSkeletonInstance(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    const int32_t id = Arg_GetInt32(args, 0);
    CInstance* instance = Skeleton_FindInstance(id);
    if (!instance) {
        DebugConsole().Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    // CallerSkeleton serves for any instance, not just the caller. The pose it reads is ignored
    // here, since position, scale and angle come from the arguments.
    Caller caller;
    if (!CallerSkeleton(instance, &caller)) {
        DebugConsole().Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n",
                              id);
        return;
    }
    CSkeletonSprite::DrawInstanceCopy(caller.sprite, *caller.skeleton, OptionalName(args, 1),
                                      OptionalName(args, 2), Arg_GetUint32(args, 9), Arg_GetFloat(args, 3),
                                      Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6),
                                      Arg_GetFloat(args, 7), Arg_GetFloat(args, 8), Arg_GetFloat(args, 10));
}

void F_DrawSkeletonCollision(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    const CSprite* sprite = SkeletonSprite(Arg_GetInt32(args, 0));
    if (!sprite) return;
    // The same sprite serves as the source of the skeleton and as the frame sprite. No colour or
    // alpha is read, because the outlines take the current draw colour.
    CSkeletonSprite::DrawCollision(sprite, OptionalName(args, 1), sprite, Arg_GetFloat(args, 2),
                                   Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                                   Arg_GetFloat(args, 6), Arg_GetFloat(args, 7));
}

void F_DrawEnableSkeletonBlendmodes(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    // Global and lasting: it applies to every skeleton drawn from now on, until a script sets it
    // again.
    g_SkeletonBlendModes = Arg_GetBool(args, 0);
}

void F_DrawGetEnableSkeletonBlendmodes(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_SkeletonBlendModes ? 1 : 0);
}
