// Placeholder rows of the graphics family: registered in their places, so the ids of the whole
// family stand, until the handlers that answer resource questions and animate skeletons take them
// over. Each block is replaced whole by its owner's handlers of the same names.
#include "draw/graphics_builtins_handlers.h"

const char* g_GraphicsPendingLast = nullptr;

void Graphics_PendingBuiltin(const char* name) {
    g_GraphicsPendingLast = name;
}

#define PENDING(name)                                          \
    void name(RValue&, CInstance*, CInstance*, int, RValue*) { \
        Graphics_PendingBuiltin(#name);                        \
    }

// Skeleton animation. skeleton_animation_get shares its handler with the _ext form and reads
// its own count.
PENDING(F_SkeletonAnimationSet)
PENDING(F_SkeletonAnimationGet)
PENDING(F_SkeletonAnimationMix)
PENDING(F_SkeletonAnimationSetExt)
PENDING(F_SkeletonAnimationGetDuration)
PENDING(F_SkeletonAnimationGetFrames)
PENDING(F_SkeletonAnimationClear)
PENDING(F_SkeletonSkinSet)
PENDING(F_SkeletonSkinGet)
PENDING(F_SkeletonAttachmentSet)
PENDING(F_SkeletonAttachmentGet)
PENDING(F_SkeletonAttachmentCreate)
PENDING(F_SkeletonAttachmentCreateColour)
PENDING(F_SkeletonCollisionDrawSet)
PENDING(F_SkeletonBoneDataGet)
PENDING(F_SkeletonBoneDataSet)
PENDING(F_SkeletonBoneStateGet)
PENDING(F_SkeletonBoneStateSet)
PENDING(F_DrawSkeleton)
PENDING(F_DrawSkeletonTime)
PENDING(F_DrawSkeletonInstance)
PENDING(F_DrawSkeletonCollision)
PENDING(F_DrawEnableSkeletonBlendmodes)
PENDING(F_DrawGetEnableSkeletonBlendmodes)
PENDING(F_SkeletonAnimationList)
PENDING(F_SkeletonSkinList)
PENDING(F_SkeletonBoneList)
PENDING(F_SkeletonSlotList)
PENDING(F_SkeletonSlotData)
PENDING(F_SkeletonSlotDataInstance)
PENDING(F_SkeletonSlotColourSet)
PENDING(F_SkeletonSlotColourGet)
PENDING(F_SkeletonSlotAlphaGet)
PENDING(F_SkeletonAnimationGetFrame)
PENDING(F_SkeletonAnimationSetFrame)
PENDING(F_SkeletonAnimationGetEventFrames)
PENDING(F_SkeletonGetMinmax)
PENDING(F_SkeletonGetNumBounds)
PENDING(F_SkeletonGetBounds)
PENDING(F_SkeletonFindSlot)

#undef PENDING
