// The surface and screen built-ins: create, free, resize, query and target surfaces, draw them,
// copy between them, read their pixels and save them or the screen as PNG files. Handlers have the
// built-in signature; `SurfaceBuiltins_Rows` lists them with their names and argument counts for
// the graphics family's registration. Main thread only.
#pragma once

#include <cstdint>

#include "core/object_base.h"

// Compiled scripts' surface_set_target: the surface pushed as render target 0.
bool SurfaceSetTarget(int32_t id);

// Each handler from here on has the same parameter list and returns void, so a value for the
// script can go back only through `result`, which the caller supplies by reference. `args` is a
// bare pointer with no length of its own; `argc` is the only count that travels with it.
void F_SurfaceCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceCreateExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceResize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceFree(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceGetWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceGetHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceGetTarget(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The script-facing counterpart of SurfaceSetTarget above. That form takes the id as a plain
// int32_t and returns a bool, while this one has to find its input in `args` and answer through
// `result`, so a change to how targets are set concerns both entry points.
void F_SurfaceSetTarget(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceGetTargetExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceSetTargetExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceResetTarget(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceDepthDisable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceGetDepthDisable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The signature says nothing about how many values a handler reads from `args`, so the compiler
// can't catch a mismatch. A change to a handler's arguments has to be matched by the argument
// count in its `SurfaceBuiltins_Rows` entry.
void F_DrawSurface(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSurfaceExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSurfaceStretched(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSurfaceStretchedExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSurfacePart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSurfacePartExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSurfaceGeneral(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSurfaceTiled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSurfaceTiledExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceSavePart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceGetPixel(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceGetPixelExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SurfaceCopyPart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ScreenSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ScreenSavePart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawGetPixel(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawGetPixelExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
