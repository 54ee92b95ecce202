// The handlers of the graphics family, shared by its source files and by the registration table.
// Each takes the BuiltinHandler arguments and reads exactly the positions of its registered count
// (Builtin_Call pads a shorter call with undefined values).
#pragma once

#include "core/arg_access.h"
#include "core/object_base.h"
// Surfaces and the screen.
#include "draw/surface_builtins.h"

// Reads N floats from `first` on, in order, so a type error names the first bad position.
template <int N>
struct Floats {
    // Element i holds argument first + i, so the index here is the place in the run and not the
    // argument's own position. With ReadFloats<5>(args, 2), v[0] is argument 2 and v[4] is
    // argument 6. Nothing checks the index at run time, and N has to be at least 1 because
    // standard C++ has no empty arrays.
    float v[N];
};

// N is written out at the call and the floats come back by value, so the caller has nothing to
// free. No argument count is passed in: first + N must not go past the handler's registered count,
// since the padding of short calls reaches only that far. A handler that reads on after the run
// starts at first + N. F_DrawSpriteGeneral, for example, takes nine floats from 2, which covers 2
// to 10, and its colours begin at 11. When N changes, the later positions in that handler move
// too.
template <int N>
Floats<N> ReadFloats(const RValue* args, int first) {
    // The empty braces zero all N floats before the first read, so the struct holds defined values
    // from the start. The loop below then overwrites each of them.
    Floats<N> out{};
    // One read per pass is what fixes the order. C++ leaves the order in which the arguments of a
    // single call are evaluated open, so writing several Arg_GetFloat calls straight into a
    // drawer's argument list could read position 3 before position 2, and the error would then
    // name the wrong one. Handlers therefore read into this struct first and pass its elements on
    // afterwards.
    for (int i = 0; i < N; ++i) out.v[i] = Arg_GetFloat(args, first + i);
    return out;
}

// A forward declaration is enough because this header handles CSprite by pointer alone. A source
// file that calls its members or reads its fields has to include draw/sprite.h itself, as the
// sprite handlers do.
class CSprite;

// The calling instance's image index rounded down; 0 without a caller.
int32_t Graphics_CallerImage(CInstance* self);
// The subimage (argument 1; a negative one is the caller's image) first, then the sprite (argument
// 0); null, after raising `missing`, when the sprite does not exist.
CSprite* Graphics_ResolveSprite(CInstance* self, const RValue* args, int32_t* subimage, const char* missing);

// A pointer value: page-entry handles and texture ids as texture results carry them.
inline RValue Graphics_PointerValue(int64_t payload) {
    // The value is built field by field: payload, flags and kind are each assigned below, so the
    // result does not depend on what a default-constructed RValue holds. A field left out here
    // would make it depend on that.
    RValue value;
    // Only the 64 bits are stored. Nothing is retained or counted for whatever they refer to, so
    // the value does not keep a page entry or texture alive, and dropping the value releases
    // nothing. The payload may be a handle or a plain id, and this function does not tell the two
    // apart.
    value.v64 = payload;
    value.flags = 0;
    // The kind is what marks v64 as the live member and sets the value apart from a number. Script
    // code can hand such a value back to a handler, which is why F_DrawPrimitiveBeginTexture reads
    // its texture with Arg_GetPtrOrInt and not with a plain integer read.
    value.kind = kValuePtr;
    return value;
}

// One macro keeps every declaration below on the same signature, the one the registration table
// needs. The semicolon is part of the macro, so the uses carry none. A definition has to repeat
// these parameter types exactly: with a different list C++ takes it as a separate overload, and
// the declared handler stays undefined until the linker complains. Parameter names are free, and
// definitions leave out those they do not use. The macro is undefined at the end of the header so
// that the name does not leak into the files that include it.
#define GRAPHICS_HANDLER(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Drawing state, text and primitives (graphics_builtins.cpp, graphics_builtins_primitives.cpp).
GRAPHICS_HANDLER(F_DrawEnableDrawevent)
GRAPHICS_HANDLER(F_DrawSetColour)
GRAPHICS_HANDLER(F_DrawSetAlpha)
GRAPHICS_HANDLER(F_DrawGetColour)
GRAPHICS_HANDLER(F_DrawGetAlpha)
GRAPHICS_HANDLER(F_MakeColourRgb)
GRAPHICS_HANDLER(F_MakeColourHsv)
GRAPHICS_HANDLER(F_ColourGetRed)
GRAPHICS_HANDLER(F_ColourGetGreen)
GRAPHICS_HANDLER(F_ColourGetBlue)
GRAPHICS_HANDLER(F_ColourGetHue)
GRAPHICS_HANDLER(F_ColourGetSaturation)
GRAPHICS_HANDLER(F_ColourGetValue)
GRAPHICS_HANDLER(F_MergeColour)
GRAPHICS_HANDLER(F_DrawClear)
GRAPHICS_HANDLER(F_DrawClearAlpha)
GRAPHICS_HANDLER(F_DrawPoint)
GRAPHICS_HANDLER(F_DrawLine)
GRAPHICS_HANDLER(F_DrawLineWidth)
GRAPHICS_HANDLER(F_DrawRectangle)
GRAPHICS_HANDLER(F_DrawRoundrect)
GRAPHICS_HANDLER(F_DrawRoundrectExt)
GRAPHICS_HANDLER(F_DrawTriangle)
GRAPHICS_HANDLER(F_DrawCircle)
GRAPHICS_HANDLER(F_DrawEllipse)
GRAPHICS_HANDLER(F_DrawArrow)
GRAPHICS_HANDLER(F_DrawButton)
GRAPHICS_HANDLER(F_DrawHealthbar)
GRAPHICS_HANDLER(F_DrawPath)
GRAPHICS_HANDLER(F_DrawPointColour)
GRAPHICS_HANDLER(F_DrawLineColour)
GRAPHICS_HANDLER(F_DrawLineWidthColour)
GRAPHICS_HANDLER(F_DrawRectangleColour)
GRAPHICS_HANDLER(F_DrawRoundrectColour)
GRAPHICS_HANDLER(F_DrawRoundrectColourExt)
GRAPHICS_HANDLER(F_DrawTriangleColour)
GRAPHICS_HANDLER(F_DrawCircleColour)
GRAPHICS_HANDLER(F_DrawEllipseColour)
GRAPHICS_HANDLER(F_DrawGetCirclePrecision)
GRAPHICS_HANDLER(F_DrawSetCirclePrecision)
GRAPHICS_HANDLER(F_DrawPrimitiveBegin)
GRAPHICS_HANDLER(F_DrawPrimitiveBeginTexture)
GRAPHICS_HANDLER(F_DrawPrimitiveEnd)
GRAPHICS_HANDLER(F_DrawVertex)
GRAPHICS_HANDLER(F_DrawVertexColour)
GRAPHICS_HANDLER(F_DrawVertexTexture)
GRAPHICS_HANDLER(F_DrawVertexTextureColour)
GRAPHICS_HANDLER(F_DrawGetFont)
GRAPHICS_HANDLER(F_DrawSetFont)
GRAPHICS_HANDLER(F_DrawGetHalign)
GRAPHICS_HANDLER(F_DrawSetHalign)
GRAPHICS_HANDLER(F_DrawGetValign)
GRAPHICS_HANDLER(F_DrawSetValign)
GRAPHICS_HANDLER(F_StringWidth)
GRAPHICS_HANDLER(F_StringHeight)
GRAPHICS_HANDLER(F_StringWidthExt)
GRAPHICS_HANDLER(F_StringHeightExt)
GRAPHICS_HANDLER(F_DrawText)
GRAPHICS_HANDLER(F_DrawTextExt)
GRAPHICS_HANDLER(F_DrawTextTransformed)
GRAPHICS_HANDLER(F_DrawTextExtTransformed)
GRAPHICS_HANDLER(F_DrawTextColour)
GRAPHICS_HANDLER(F_DrawTextTransformedColour)
GRAPHICS_HANDLER(F_DrawTextExtColour)
GRAPHICS_HANDLER(F_DrawTextExtTransformedColour)
GRAPHICS_HANDLER(F_ShaderEnableCornerId)
GRAPHICS_HANDLER(F_DrawEnableSwfAa)
GRAPHICS_HANDLER(F_DrawSetSwfAaLevel)
GRAPHICS_HANDLER(F_DrawGetSwfAaLevel)

// Sprite drawing (graphics_builtins_sprites.cpp).
GRAPHICS_HANDLER(F_DrawSelf)
GRAPHICS_HANDLER(F_DrawSprite)
GRAPHICS_HANDLER(F_DrawSpriteExt)
GRAPHICS_HANDLER(F_DrawSpritePos)
GRAPHICS_HANDLER(F_DrawSpriteStretched)
GRAPHICS_HANDLER(F_DrawSpriteStretchedExt)
GRAPHICS_HANDLER(F_DrawSpritePart)
GRAPHICS_HANDLER(F_DrawSpritePartExt)
GRAPHICS_HANDLER(F_DrawSpriteGeneral)
GRAPHICS_HANDLER(F_DrawSpriteTiled)
GRAPHICS_HANDLER(F_DrawSpriteTiledExt)

// Resource information and textures (resource_builtins.cpp).
GRAPHICS_HANDLER(F_SpriteGetUvs)
GRAPHICS_HANDLER(F_FontGetUvs)
GRAPHICS_HANDLER(F_FontGetInfo)
GRAPHICS_HANDLER(F_FontCacheGlyph)
GRAPHICS_HANDLER(F_SpriteGetTexture)
GRAPHICS_HANDLER(F_SpriteGetInfo)
GRAPHICS_HANDLER(F_FontGetTexture)
GRAPHICS_HANDLER(F_TextureGetWidth)
GRAPHICS_HANDLER(F_TextureGetHeight)
GRAPHICS_HANDLER(F_TexturePreload)
GRAPHICS_HANDLER(F_TextureSetPriority)
GRAPHICS_HANDLER(F_TextureGlobalScale)
GRAPHICS_HANDLER(F_TextureGetUvs)

// The display and the window (display_builtins.cpp).
GRAPHICS_HANDLER(F_DisplayGetWidth)
GRAPHICS_HANDLER(F_DisplayGetHeight)
GRAPHICS_HANDLER(F_DisplayGetFrequency)
GRAPHICS_HANDLER(F_DisplayGetOrientation)
GRAPHICS_HANDLER(F_DisplayReset)
GRAPHICS_HANDLER(F_DisplayMouseGetX)
GRAPHICS_HANDLER(F_DisplayMouseGetY)
GRAPHICS_HANDLER(F_DisplayMouseSet)
GRAPHICS_HANDLER(F_DisplaySetWindowsAlternateSync)
GRAPHICS_HANDLER(F_DisplaySetUiVisibility)
GRAPHICS_HANDLER(F_DisplaySetTimingMethod)
GRAPHICS_HANDLER(F_DisplayGetTimingMethod)
GRAPHICS_HANDLER(F_DisplaySetSleepMargin)
GRAPHICS_HANDLER(F_DisplayGetSleepMargin)
GRAPHICS_HANDLER(F_WindowSetVisible)
GRAPHICS_HANDLER(F_WindowGetVisible)
GRAPHICS_HANDLER(F_WindowSetFullscreen)
GRAPHICS_HANDLER(F_WindowGetFullscreen)
GRAPHICS_HANDLER(F_WindowSetShowborder)
GRAPHICS_HANDLER(F_WindowGetShowborder)
GRAPHICS_HANDLER(F_WindowSetShowicons)
GRAPHICS_HANDLER(F_WindowGetShowicons)
GRAPHICS_HANDLER(F_WindowSetStayontop)
GRAPHICS_HANDLER(F_WindowGetStayontop)
GRAPHICS_HANDLER(F_WindowSetSizeable)
GRAPHICS_HANDLER(F_WindowGetSizeable)
GRAPHICS_HANDLER(F_WindowSetCaption)
GRAPHICS_HANDLER(F_WindowGetCaption)
GRAPHICS_HANDLER(F_WindowSetCursor)
GRAPHICS_HANDLER(F_WindowGetCursor)
GRAPHICS_HANDLER(F_WindowSetColour)
GRAPHICS_HANDLER(F_WindowGetColour)
GRAPHICS_HANDLER(F_WindowSetMinWidth)
GRAPHICS_HANDLER(F_WindowSetMaxWidth)
GRAPHICS_HANDLER(F_WindowSetMinHeight)
GRAPHICS_HANDLER(F_WindowSetMaxHeight)
GRAPHICS_HANDLER(F_WindowSetPosition)
GRAPHICS_HANDLER(F_WindowSetSize)
GRAPHICS_HANDLER(F_WindowSetRectangle)
GRAPHICS_HANDLER(F_WindowCenter)
GRAPHICS_HANDLER(F_WindowDefault)
GRAPHICS_HANDLER(F_WindowGetX)
GRAPHICS_HANDLER(F_WindowGetY)
GRAPHICS_HANDLER(F_WindowGetWidth)
GRAPHICS_HANDLER(F_WindowGetHeight)
GRAPHICS_HANDLER(F_WindowGetVisibleRects)
GRAPHICS_HANDLER(F_WindowMouseGetX)
GRAPHICS_HANDLER(F_WindowMouseGetY)
GRAPHICS_HANDLER(F_WindowMouseSet)
GRAPHICS_HANDLER(F_WindowViewMouseGetX)
GRAPHICS_HANDLER(F_WindowViewMouseGetY)
GRAPHICS_HANDLER(F_WindowViewMouseSet)
GRAPHICS_HANDLER(F_WindowViewsMouseGetX)
GRAPHICS_HANDLER(F_WindowViewsMouseGetY)
GRAPHICS_HANDLER(F_WindowViewsMouseSet)

// Skeleton animation (skeleton_builtins.cpp).
GRAPHICS_HANDLER(F_SkeletonAnimationSet)
GRAPHICS_HANDLER(F_SkeletonAnimationGet)
GRAPHICS_HANDLER(F_SkeletonAnimationMix)
GRAPHICS_HANDLER(F_SkeletonAnimationSetExt)
GRAPHICS_HANDLER(F_SkeletonAnimationGetDuration)
GRAPHICS_HANDLER(F_SkeletonAnimationGetFrames)
GRAPHICS_HANDLER(F_SkeletonAnimationClear)
GRAPHICS_HANDLER(F_SkeletonSkinSet)
GRAPHICS_HANDLER(F_SkeletonSkinGet)
GRAPHICS_HANDLER(F_SkeletonAttachmentSet)
GRAPHICS_HANDLER(F_SkeletonAttachmentGet)
GRAPHICS_HANDLER(F_SkeletonAttachmentCreate)
GRAPHICS_HANDLER(F_SkeletonAttachmentCreateColour)
GRAPHICS_HANDLER(F_SkeletonCollisionDrawSet)
GRAPHICS_HANDLER(F_SkeletonBoneDataGet)
GRAPHICS_HANDLER(F_SkeletonBoneDataSet)
GRAPHICS_HANDLER(F_SkeletonBoneStateGet)
GRAPHICS_HANDLER(F_SkeletonBoneStateSet)
GRAPHICS_HANDLER(F_DrawSkeleton)
GRAPHICS_HANDLER(F_DrawSkeletonTime)
GRAPHICS_HANDLER(F_DrawSkeletonInstance)
GRAPHICS_HANDLER(F_DrawSkeletonCollision)
GRAPHICS_HANDLER(F_DrawEnableSkeletonBlendmodes)
GRAPHICS_HANDLER(F_DrawGetEnableSkeletonBlendmodes)
GRAPHICS_HANDLER(F_SkeletonAnimationList)
GRAPHICS_HANDLER(F_SkeletonSkinList)
GRAPHICS_HANDLER(F_SkeletonBoneList)
GRAPHICS_HANDLER(F_SkeletonSlotList)
GRAPHICS_HANDLER(F_SkeletonSlotData)
GRAPHICS_HANDLER(F_SkeletonSlotDataInstance)
GRAPHICS_HANDLER(F_SkeletonSlotColourSet)
GRAPHICS_HANDLER(F_SkeletonSlotColourGet)
GRAPHICS_HANDLER(F_SkeletonSlotAlphaGet)
GRAPHICS_HANDLER(F_SkeletonAnimationGetFrame)
GRAPHICS_HANDLER(F_SkeletonAnimationSetFrame)
GRAPHICS_HANDLER(F_SkeletonAnimationGetEventFrames)
GRAPHICS_HANDLER(F_SkeletonGetMinmax)
GRAPHICS_HANDLER(F_SkeletonGetNumBounds)
GRAPHICS_HANDLER(F_SkeletonGetBounds)
GRAPHICS_HANDLER(F_SkeletonFindSlot)
#undef GRAPHICS_HANDLER
