// Surface pixels in and out of buffers: the two surface built-ins and the rendering back end's
// services that the core's buffers call for them.
#pragma once

#include "core/buffer_surface.h"
#include "core/object_base.h"

// Surface ids, pixels and textures of the back end; Data_InstallCoreHooks installs them.
const BufferSurfaceHooks& Buffer_SurfaceHooks();

// buffer_get_surface (buffer, surface, offset): the surface's pixels written at the offset.
void F_BufferGetSurface(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// buffer_set_surface (buffer, surface, offset): the bytes from the offset written into the surface.
void F_BufferSetSurface(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
