/*
 * Carries out the script calls that create, resize, free, target, draw, copy, read and save
 * surfaces, and those that read or save the screen. The F_ handlers unpack numbered script
 * arguments, check them, hand the work to the Surface_ and graphics functions, and put any answer
 * in result. Most drawing and reading handlers call RequireSurface first, so a missing surface
 * ends in a script error and no drawing. Pixels read back are held by a Pixels object that frees
 * them at the end of its scope. Render targets form a stack: a successful push needs a matching
 * pop, and a surface still on the stack can't be freed.
 */
#include "draw/surface_builtins.h"

#include <algorithm>
#include <cstring>

#include "core/arg_access.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "draw/draw_state.h"
#include "draw/graphics_builtins_handlers.h"
#include "draw/hooks.h"
#include "gfx/gl_texture.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/hooks.h"
#include "gfx/png_writer.h"
#include "gfx/screen_read.h"
#include "gfx/surface.h"
#include "gfx/texture_table.h"
#include "platform/linux_window.h"

namespace {

constexpr int kDebugEventSurfaces = 4;
// Largest width or height that F_SurfaceResize accepts: 8192 passes and 8193 is refused.
constexpr int kMaxSurfaceSide = 8192;
// Passed as the colour by the draw forms that take none from the script.
constexpr uint32_t kWhite = 0xFFFFFF;

// Owns a block of read-back pixels and frees it on every way out of the scope. It must not be
// copied, since both copies would free the same block.
struct Pixels {
    uint8_t* p;
    ~Pixels() { MemoryManager::Free(p); }
};

// False, after the script error, when the surface is missing.
bool RequireSurface(int32_t id) {
    if (Surface_Exists(id)) return true;
    Runtime_ErrorText("Trying to use non-existing surface.");
    return false;
}

// A surface id leads to a texture only in two steps: first the surface's texture handle, then the
// GL texture behind that handle.
GLTexture* SurfaceTexture(int32_t id) {
    return Texture_GetGLTexture(Surface_GetTexture(id));
}

// The rectangle must already lie on the surface, as there is no clipping here: F_SurfaceSave
// passes the whole surface and F_SurfaceSavePart clips beforehand. If there is no texture or
// nothing could be read, no file is written and no script error is raised here.
void SavePart(int32_t id, const char* name, int x, int y, int width, int height) {
    GLTexture* texture = SurfaceTexture(id);
    if (!texture) return;
    Pixels pixels{ReadSurfacePixels(texture, x, y, width, height)};
    if (pixels.p) write_png_file(name, pixels.p, width, height);
}

void SaveScreen(const char* name, int x, int y, int width, int height) {
    // The size is passed by address, so the read may change it. The loop and the PNG writer below
    // must use the values as they stand after this call.
    Pixels pixels{ReadScreenPixels(x, y, &width, &height)};
    if (!pixels.p) return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The fourth byte of each pixel is its alpha, for example byte 11 for pixel 2. Setting it to
    // 255 makes the saved picture opaque, whatever alpha the screen held.
    for (size_t i = 0; i < count; ++i) pixels.p[4 * i + 3] = 255;
    write_png_file(name, pixels.p, width, height);
}

// Copies a rectangle of one surface onto another by making the destination the render target for
// the duration of the copy. The states are undone in reverse order: the render state is popped
// first, then the target.
void Copy(int32_t destination, int x, int y, int32_t source, int left, int top, int width, int height) {
    if (!RequireSurface(destination) || !RequireSurface(source)) return;
    // After a failed push there is nothing to pop, so the function must leave here, before
    // Surface_PopTarget.
    if (!Surface_PushTarget(0, destination)) return;
    GPUState::Push();
    // With blending and the depth test off, source pixels replace those of the destination and are
    // neither mixed with them nor rejected by depth.
    GPUState::SetRenderState(kRenderBlendEnable, 0);
    GPUState::SetRenderState(kRenderZTestEnable, 0);
    CopyTextureRegion(SurfaceTexture(destination), x, y, SurfaceTexture(source), left, top, width, height);
    GPUState::Pop();
    Surface_PopTarget();
}

// The whole pixel, or 0 for a position outside the surface or nothing read.
uint32_t SurfacePixel(int32_t id, int x, int y) {
    // Valid positions run from 0 to size minus 1: on a surface 64 wide, x 63 is read and x 64
    // gives 0.
    if (x < 0 || y < 0 || x >= Surface_GetWidth(id) || y >= Surface_GetHeight(id)) return 0;
    Pixels pixels{ReadSurfacePixels(SurfaceTexture(id), x, y, 1, 1)};
    uint32_t pixel = 0;
    // The four bytes are taken in memory order. On a little-endian machine the fourth, the alpha,
    // becomes the top eight bits, which is what F_SurfaceGetPixel masks off.
    if (pixels.p) std::memcpy(&pixel, pixels.p, 4);
    return pixel;
}

// Arguments 0 and 1 are a position in the room. It must be turned into screen pixels before the
// read, because view and scaling can put the two far apart.
uint32_t ScreenPixelAtRoom(const RValue* args) {
    int32_t sx = 0, sy = 0;
    Draw_RoomToScreen(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), &sx, &sy);
    return Graphics_GetPixel(sx, sy);
}

}  // namespace

// The same push as surface_set_target makes, for callers in C++. When it returns true, the caller
// owes a Surface_PopTarget.
bool SurfaceSetTarget(int32_t id) {
    return Surface_PushTarget(0, id);
}

void F_SurfaceCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t width = Arg_GetInt32(args, 0);
    const int32_t height = Arg_GetInt32(args, 1);
    // Set before the size check, so the error path also leaves a number in result.
    result = RValue_Real(0);
    if (width < 1 || height < 1) {
        Runtime_ErrorText(
            "Can't create a surface with either a width or height with a value less than or equal to zero");
        return;
    }
    const int32_t id = Surface_Create(width, height, -1);
    if (Debug_EventLogActive())
        Debug_LogEvent(kDebugEventSurfaces, "Create %ix%i surface (id %i)", width, height, id);
    result = RValue_Real(id);
}

// Only reports the error. The answer is -1, and F_SurfaceFree ignores negative ids, so a script
// that passes it on frees nothing.
void F_SurfaceCreateExt(RValue& result, CInstance*, CInstance*, int, RValue*) {
    Runtime_ErrorText("surface_create_ext() not supported");
    result = RValue_Real(-1);
}

// The result is 1 on success. On the failing paths it isn't written and keeps what the caller had
// put in it.
void F_SurfaceResize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t width = Arg_GetInt32(args, 1);
    const int32_t height = Arg_GetInt32(args, 2);
    if (width < 1 || width > kMaxSurfaceSide || height < 1 || height > kMaxSurfaceSide) {
        Runtime_ErrorText("Invalid surface dimensions");
        return;
    }
    // Before the first frame `application_surface` reads as "none": the size is recorded all the
    // same and taken when the surface is made.
    if (id == g_ApplicationSurface) {
        ApplicationSurface_RequestResize(width, height);
        // Here 1 means that the request was recorded, not that the surface already has the new
        // size.
        result = RValue_Real(1);
        return;
    }
    if (!Surface_Exists(id)) {
        Runtime_ErrorText("Surface does not exist");
        return;
    }
    if (!Surface_Resize(id, width, height)) return;
    result = RValue_Real(1);
    if (Debug_EventLogActive())
        Debug_LogEvent(kDebugEventSurfaces, "Resize surface to %ix%i (id %i)", width, height, id);
}

// Negative ids are ignored without an error. A surface on the target stack is refused, because
// drawing would go on into a surface that no longer exists.
void F_SurfaceFree(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (id < 0) return;
    if (Surface_IsInUse(id)) {
        Runtime_ErrorText(
            "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
            "surface stack.");
        return;
    }
    Surface_Free(id, false);
    if (Debug_EventLogActive()) Debug_LogEvent(kDebugEventSurfaces, "Free surface (id %i)", id);
}

void F_SurfaceExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(Surface_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_SurfaceGetWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(Surface_GetWidth(Arg_GetInt32(args, 0)));
}

void F_SurfaceGetHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(Surface_GetHeight(Arg_GetInt32(args, 0)));
}

void F_SurfaceGetTexture(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The texture is returned as a pointer value, unlike surface ids, which go to the script as
    // plain numbers.
    result = Graphics_PointerValue(Surface_GetTexture(Arg_GetInt32(args, 0)));
}

void F_SurfaceGetTarget(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue_Real(Surface_GetTarget());
}

// Pushes the surface as target 0 and answers 1 if that worked. Each success has to be undone by
// one F_SurfaceResetTarget.
void F_SurfaceSetTarget(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(Surface_PushTarget(0, Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_SurfaceGetTargetExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(Surface_GetTargetExt(Arg_GetInt32(args, 0)));
}

// The slot comes first and the surface second, whereas F_SurfaceSetTarget takes the surface as its
// only argument and always uses slot 0.
void F_SurfaceSetTargetExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t slot = Arg_GetInt32(args, 0);
    result = RValue_Real(Surface_PushTarget(slot, Arg_GetInt32(args, 1)) ? 1 : 0);
}

// Undoes the most recent push, whichever of the two set functions made it. The answer is 0 if the
// pop failed.
void F_SurfaceResetTarget(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue_Real(Surface_PopTarget() ? 1 : 0);
}

// Only stores a global flag, which F_SurfaceGetDepthDisable reads back. No existing surface is
// changed here.
void F_SurfaceDepthDisable(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_SurfaceDepthDisable = Arg_GetBool(args, 0);
}

void F_SurfaceGetDepthDisable(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue_Real(g_SurfaceDepthDisable ? 1 : 0);
}

void F_DrawSurface(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    // Without an alpha argument, the current draw alpha is used. The Ext forms take theirs from
    // the script and don't look at the draw alpha.
    if (RequireSurface(id)) Surface_Draw(id, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Draw_GetAlpha());
}

void F_DrawSurfaceExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (!RequireSurface(id)) return;
    // The script's order differs from the callee's: colour is argument 6 and alpha argument 7, but
    // Surface_DrawExt wants the colour right after the id.
    Surface_DrawExt(id, static_cast<uint32_t>(Arg_GetInt32(args, 6)), Arg_GetFloat(args, 1),
                    Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
                    Arg_GetFloat(args, 5), Arg_GetFloat(args, 7));
}

void F_DrawSurfaceStretched(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (!RequireSurface(id)) return;
    Surface_DrawStretched(id, kWhite, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                          Arg_GetFloat(args, 4), Draw_GetAlpha());
}

void F_DrawSurfaceStretchedExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (!RequireSurface(id)) return;
    Surface_DrawStretched(id, static_cast<uint32_t>(Arg_GetInt32(args, 5)), Arg_GetFloat(args, 1),
                          Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
                          Arg_GetFloat(args, 6));
}

// The part forms leave the missing-surface report to Surface_DrawPart.
void F_DrawSurfacePart(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The two 1s are the scale factors, which F_DrawSurfacePartExt takes from arguments 7 and 8.
    Surface_DrawPart(Arg_GetInt32(args, 0), kWhite, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                     Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                     Arg_GetFloat(args, 6), 1, 1, Draw_GetAlpha());
}

void F_DrawSurfacePartExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Surface_DrawPart(Arg_GetInt32(args, 0), static_cast<uint32_t>(Arg_GetInt32(args, 9)),
                     Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                     Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6),
                     Arg_GetFloat(args, 7), Arg_GetFloat(args, 8), Arg_GetFloat(args, 10));
}

void F_DrawSurfaceGeneral(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (!RequireSurface(id)) return;
    // Fifteen arguments are used, 0 to 14. The four colours, arguments 10 to 13, move ahead of the
    // position values, and alpha comes last in both orders.
    Surface_DrawGeneral(
        id, static_cast<uint32_t>(Arg_GetInt32(args, 10)), static_cast<uint32_t>(Arg_GetInt32(args, 11)),
        static_cast<uint32_t>(Arg_GetInt32(args, 12)), static_cast<uint32_t>(Arg_GetInt32(args, 13)),
        Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
        Arg_GetFloat(args, 5), Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), Arg_GetFloat(args, 8),
        Arg_GetFloat(args, 9), Arg_GetFloat(args, 14));
}

namespace {
// Repeats the surface in both directions over the area from 0, 0 to the size of the current room.
// Without a current room there is no area to fill, and nothing is drawn.
void DrawTiled(int32_t id, float x, float y, float sx, float sy, uint32_t colour, float alpha) {
    int32_t roomWidth = 0, roomHeight = 0;
    if (!Draw_CurrentRoomSize(&roomWidth, &roomHeight)) return;
    Surface_DrawTiled(id, true, true, colour, x, y, sx, sy, 0, 0, static_cast<float>(roomWidth),
                      static_cast<float>(roomHeight), alpha);
}
}  // namespace

void F_DrawSurfaceTiled(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (!RequireSurface(id)) return;
    DrawTiled(id, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), 1, 1, kWhite, Draw_GetAlpha());
}

void F_DrawSurfaceTiledExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (!RequireSurface(id)) return;
    DrawTiled(id, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
              static_cast<uint32_t>(Arg_GetInt32(args, 5)), Arg_GetFloat(args, 6));
}

void F_SurfaceSave(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (!RequireSurface(id)) return;
    SavePart(id, Arg_GetString(args, 1), 0, 0, Surface_GetWidth(id), Surface_GetHeight(id));
}

void F_SurfaceSavePart(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (!RequireSurface(id)) return;
    const char* name = Arg_GetString(args, 1);
    // The numbers are held in 64 bits so that x + width can't overflow, even with the largest
    // script values.
    const int64_t x = Arg_GetInt32(args, 2), y = Arg_GetInt32(args, 3);
    const int64_t width = Arg_GetInt32(args, 4), height = Arg_GetInt32(args, 5);
    // Only what lies on the surface is read.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    // Clipping works on edges, not on sizes: x -10 with width 50 on a surface 100 wide gives left
    // 0 and right 40, so 40 columns are saved. A rectangle wholly outside, or one with no width or
    // height, leaves right at or before left, and no file is written.
    const int64_t right = std::min<int64_t>(x + width, Surface_GetWidth(id));
    const int64_t bottom = std::min<int64_t>(y + height, Surface_GetHeight(id));
    if (right <= left || bottom <= top) return;
    SavePart(id, name, static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
             static_cast<int>(bottom - top));
}

void F_SurfaceGetPixelExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    if (!RequireSurface(id)) return;
    // This is the whole 32-bit pixel with its alpha. If the surface is missing, result is left
    // unwritten.
    result = RValue_Real(SurfacePixel(id, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

void F_SurfaceGetPixel(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    F_SurfaceGetPixelExt(result, self, other, argc, args);
    // Keeps the low 24 bits and drops the alpha, so 0xFF102030 becomes 0x102030. The kind is
    // tested first because the call above writes nothing for a missing surface, and real has a
    // meaning only in a number.
    if (result.Kind() == kValueNumber) result = RValue_Real(static_cast<uint32_t>(result.real) & 0xFFFFFFu);
}

void F_SurfaceCopy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t destination = Arg_GetInt32(args, 0);
    const int32_t source = Arg_GetInt32(args, 3);
    // The source's size is asked for before Copy checks that the surface exists. For a missing
    // surface those values don't matter, as Copy leaves before using them.
    Copy(destination, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), source, 0, 0, Surface_GetWidth(source),
         Surface_GetHeight(source));
}

void F_SurfaceCopyPart(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The eight script arguments are already in the order of Copy's parameters. The rectangle is
    // passed on without clipping.
    Copy(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
         Arg_GetInt32(args, 4), Arg_GetInt32(args, 5), Arg_GetInt32(args, 6), Arg_GetInt32(args, 7));
}

void F_ScreenSave(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Draw_AppSurfaceRect(&left, &top, &right, &bottom);
    // The rectangle arrives as edges, while SaveScreen wants a position and a size.
    SaveScreen(name, left, top, right - left, bottom - top);
}

void F_ScreenSavePart(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    int64_t x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
    int64_t width = Arg_GetInt32(args, 3), height = Arg_GetInt32(args, 4);
    if (x < 0) {
        // The part left of the window is cut from the width before x moves to 0, so the right edge
        // stays in place: x -20 with width 100 becomes x 0 with width 80. The same is done for y
        // below.
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    // If x lies beyond the window, the difference is negative, and the check below ends the call
    // without a file.
    width = std::min<int64_t>(width, Window_GetWidth() - x);
    height = std::min<int64_t>(height, Window_GetHeight() - y);
    if (width <= 0 || height <= 0) return;
    SaveScreen(name, static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
               static_cast<int>(height));
}

void F_DrawGetPixel(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Drops the top eight bits, the alpha, where F_DrawGetPixelExt returns all 32.
    result = RValue_Real(ScreenPixelAtRoom(args) & 0xFFFFFFu);
}

void F_DrawGetPixelExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(ScreenPixelAtRoom(args));
}
