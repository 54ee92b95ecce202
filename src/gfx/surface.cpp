/*
 * Keeps the table of off-screen surfaces and the stack that switches drawing between them. The
 * records sit in hash buckets and are owned there, while their pixels live in the texture table
 * and are reached through each record's texture id. A push to slot 0 saves the view state and all
 * four target slots on a stack level, and the matching pop puts them back, so the two must stay
 * paired. The draw functions check that a surface still has a texture and hand the work to the
 * texture drawers. The application surface also has its size mirrored in globals, which must
 * change together with its record.
 */
#include "gfx/surface.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "gfx/bitmap.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/hooks.h"
#include "gfx/matrix.h"
#include "gfx/render_target.h"
#include "gfx/screen_read.h"
#include "gfx/texture_draw.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"

bool g_SurfaceDepthDisable = false;
int32_t g_ApplicationSurface = kNoApplicationSurface;
int32_t g_ApplicationWidth = 0, g_ApplicationHeight = 0;
bool g_ApplicationSurfaceEnabled = false, g_ApplicationSurfaceDraw = false;
bool g_ApplicationSurfaceWasEnabled = true;
int32_t g_ApplicationSurfaceSavedWidth = 0, g_ApplicationSurfaceSavedHeight = 0;
ApplicationSurfaceResize g_ApplicationSurfaceResize;
bool g_DrawingGUI = false;

namespace {

// Has to stay a power of two, because BucketOf masks the id with kBuckets - 1.
constexpr int kBuckets = 128;

// The state in force just before a slot-0 push, kept for the matching pop. `targets` therefore
// holds the targets being replaced, not the one being set.
struct StackLevel {
    int viewport[4] = {};
    ViewArea view;
    // Layer mode with an active camera: the camera saved instead of the view area.
    bool hasCamera = false;
    SurfaceCameraState camera;
    uint8_t culling = 0;
    int32_t targets[kSurfaceTargetSlots] = {};
};

// `depth` counts the levels in use, so the top one is stack[depth - 1]. `targets` is what is set
// now, with -1 for a slot without a surface. `nextId` is where the search for a free id starts.
struct SurfaceState {
    std::array<std::vector<std::unique_ptr<Surface>>, kBuckets> buckets;
    int32_t nextId = 0;
    int32_t targets[kSurfaceTargetSlots] = {-1, -1, -1, -1};
    StackLevel stack[kSurfaceStackLevels];
    int depth = 0;
};
SurfaceState g;

// The unsigned cast keeps the index inside the array for any id: 130 goes to bucket 2 and -1 to
// bucket 127, where a lookup simply finds nothing.
std::vector<std::unique_ptr<Surface>>& BucketOf(int32_t id) {
    return g.buckets[static_cast<uint32_t>(id) & (kBuckets - 1)];
}

// Destroys the record, so a Surface pointer to it dangles afterwards. The texture is not freed
// here; a caller that still has one must free it first.
void Remove(int32_t id) {
    auto& bucket = BucketOf(id);
    bucket.erase(std::remove_if(bucket.begin(), bucket.end(), [id](const auto& s) { return s->id == id; }),
                 bucket.end());
}

GLTexture* GLTextureOf(const Surface* s) {
    return s ? Texture_GetGLTexture(s->textureId) : nullptr;
}

// The first test stops the marker id itself from passing as the application surface while there is
// none.
bool IsApplicationSurface(int32_t id) {
    return g_ApplicationSurface != kNoApplicationSurface && id == g_ApplicationSurface;
}

// The view a level keeps: in layer mode the active camera (which camera, its view and matrices),
// else the graphics core's view area. The view area is kept in both, for when no camera is active.
void SaveView(StackLevel* level) {
    level->view = g_ViewArea;
    // Levels are reused, so what an earlier push left here is cleared before a new camera may be
    // stored.
    level->camera = SurfaceCameraState{};
    level->hasCamera = GameDataV2 && Surface_SaveActiveCamera(&level->camera);
}

void RestoreView(const StackLevel& level) {
    // With no camera saved this still makes no camera active, as it was at the push.
    if (GameDataV2 && Surface_RestoreActiveCamera(level.hasCamera ? level.camera : SurfaceCameraState{}))
        return;
    Graphics_SetViewArea(level.view.x, level.view.y, level.view.width, level.view.height, level.view.angle);
}

void SetTargetView(int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Only one of the two views is set: the default camera if layer mode accepts it, otherwise a
    // view area of the target's full size.
    if (GameDataV2 && Surface_SetupDefaultCamera(0, 0, w, h, 0)) return;
    Graphics_SetViewArea(0, 0, w, h, 0);
}

// Before the surface's texture goes: the slot-0 target is popped once; an extra slot is detached.
void StopTargeting(int32_t id) {
    if (g.targets[0] == id) Surface_PopTarget();
    // Runs after the pop, because the pop copies the saved slots back and could bring this id into
    // one of them again.
    for (int slot = 1; slot < kSurfaceTargetSlots; ++slot) {
        if (g.targets[slot] != id) continue;
        RenderTarget_Detach(slot);
        g.targets[slot] = -1;
    }
}

// The texture of a surface that draws, or -1.
int DrawableTexture(int32_t id) {
    // A released surface keeps its record with texture id -1, so finding the record does not yet
    // mean there is something to draw.
    const Surface* s = Surface_Find(id);
    return s && Texture_Exists(s->textureId) ? s->textureId : -1;
}

int32_t CreateSurface(int width, int height, int32_t id, bool depthRequest, int format);

}  // namespace

Surface* Surface_Find(int32_t id) {
    for (const auto& s : BucketOf(id))
        if (s->id == id) return s.get();
    return nullptr;
}

bool Surface_Exists(int32_t id) {
    return Surface_Find(id) != nullptr;
}

std::vector<Surface> Surface_List() {
    std::vector<Surface> list;
    for (const auto& bucket : g.buckets)
        for (const auto& s : bucket) list.push_back(*s);
    // Walking the buckets does not give id order: 128 sits in bucket 0 and comes before 1 and 2.
    std::sort(list.begin(), list.end(), [](const Surface& a, const Surface& b) { return a.id < b.id; });
    return list;
}

int32_t Surface_Count() {
    size_t count = 0;
    for (const auto& bucket : g.buckets) count += bucket.size();
    return static_cast<int32_t>(count);
}

namespace {

// A negative id adds a new record, while a known id keeps its record and gives up its old texture.
// Both then share the same success and failure paths. An id of 0 or more without a record answers
// -1 and creates nothing.
int32_t CreateSurface(int width, int height, int32_t id, bool depthRequest, int format) {
    Surface* s = nullptr;
    if (id < 0) {
        // Ids that still have a record are stepped over: with nextId 5 and surface 5 present, the
        // new id is 6 and nextId becomes 7.
        id = g.nextId;
        while (Surface_Find(id)) ++id;
        g.nextId = id + 1;
        auto record = std::make_unique<Surface>();
        record->id = id;
        // Stays valid after the move below, since only the ownership moves and the record keeps
        // its place on the heap.
        s = record.get();
        BucketOf(id).push_back(std::move(record));
    } else {
        s = Surface_Find(id);
        if (!s) return -1;
        // The texture it had would otherwise stay in the table with nothing naming it.
        Texture_Free(s->textureId);
        s->textureId = -1;
    }
    const int texture = Texture_CreateBlank(width, height, true, depthRequest, format);
    if (texture >= 0) {
        s->textureId = texture;
        s->width = width;
        s->height = height;
        // Surface_GetWidth and Surface_GetHeight answer from these globals for the application
        // surface, so they have to follow the record.
        if (IsApplicationSurface(id)) {
            g_ApplicationWidth = width;
            g_ApplicationHeight = height;
        }
        return id;
    }
    // The size queries go on reading these globals after the record is gone, so they are set to 1
    // x 1 instead of keeping the old size.
    if (IsApplicationSurface(id)) g_ApplicationWidth = g_ApplicationHeight = 1;
    Remove(id);
    return -1;
}

}  // namespace

int32_t Surface_Create(int width, int height, int32_t id) {
    return CreateSurface(width, height, id, false, 4);
}

int32_t Surface_CreateExt(int width, int height, int32_t id, int format) {
    return CreateSurface(width, height, id, true, format);
}

void Surface_Free(int32_t id, bool force) {
    if (IsApplicationSurface(id) && !force) return;
    // Vertices already queued may still use this texture or be meant for this target, so they are
    // drawn before either goes.
    Graphics_FlushBatch();
    Surface* s = Surface_Find(id);
    if (s) {
        StopTargeting(id);
        Texture_Free(s->textureId);
    }
    Remove(id);
}

// The saved levels matter for nested targets: after pushing 3 and then 5, slot 0 holds 5 and
// surface 3 is found only in the second level.
bool Surface_IsInUse(int32_t id) {
    for (int32_t target : g.targets)
        if (target == id) return true;
    for (int level = g.depth - 1; level >= 0; --level)
        for (int32_t target : g.stack[level].targets)
            if (target == id) return true;
    return false;
}

bool Surface_ReleaseTexture(int32_t id) {
    Graphics_FlushBatch();
    Surface* s = Surface_Find(id);
    if (!s) return false;
    StopTargeting(id);
    Texture_Free(s->textureId);
    s->textureId = -1;
    s->width = s->height = 0;
    if (IsApplicationSurface(id)) g_ApplicationWidth = g_ApplicationHeight = 1;
    return true;
}

// The id survives a resize: the texture is released and Surface_Create makes a new one for the
// same record. The old picture is not copied over. If the new texture cannot be made, the record
// is removed too and the id no longer exists.
bool Surface_Resize(int32_t id, int width, int height) {
    if (Surface_IsInUse(id)) {
        Runtime_ErrorText(
            "Surface in use via surface_set_target(). It can not be resized until it has been removed from "
            "the "
            "surface stack.");
        return false;
    }
    if (!Surface_ReleaseTexture(id)) return false;
    return Surface_Create(width, height, id) >= 0;
}

void Surface_FreeAll() {
    for (auto& bucket : g.buckets)
        for (const auto& s : bucket) {
            StopTargeting(s->id);
            Texture_Free(s->textureId);
        }
    // Left until after the loop, because erasing records inside it would invalidate the iteration.
    Surface_DeleteAllRecords();
}

void Surface_DeleteAllRecords() {
    for (auto& bucket : g.buckets) bucket.clear();
}

int32_t Surface_GetWidth(int32_t id) {
    if (IsApplicationSurface(id)) return g_ApplicationWidth;
    const Surface* s = Surface_Find(id);
    return s ? s->width : -1;
}

int32_t Surface_GetHeight(int32_t id) {
    if (IsApplicationSurface(id)) return g_ApplicationHeight;
    const Surface* s = Surface_Find(id);
    return s ? s->height : -1;
}

int32_t Surface_GetTexture(int32_t id) {
    const Surface* s = Surface_Find(id);
    return s ? s->textureId : -1;
}

bool Surface_PushTarget(int slot, int32_t id) {
    if (slot < 0 || slot >= kSurfaceTargetSlots) return false;
    // Setting the current target again changes nothing that queued vertices depend on, so the
    // flush can be skipped.
    const bool alreadyTarget = id == g.targets[slot];
    if (!alreadyTarget) {
        if (!Graphics_IsInitialised()) return false;
        Graphics_FlushBatch();
    }
    const Surface* s = Surface_Find(id);
    if (!s) {
        Runtime_ErrorText("Trying to set a surface target that does not exist.");
        return false;
    }
    GLTexture* texture = GLTextureOf(s);
    if (!texture) return false;
    if (g.depth >= kSurfaceStackLevels) {
        Runtime_ErrorText(
            "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    // The extra slots use no stack level of their own. They are undone by the pop of the slot-0
    // level they were attached under, which copies back all four slots as they were before that
    // push.
    if (slot > 0) {
        if (alreadyTarget) return true;
        g.targets[slot] = id;
        return RenderTarget_Set(slot, texture);
    }

    StackLevel& level = g.stack[g.depth];
    Graphics_GetViewport(&level.viewport[0], &level.viewport[1], &level.viewport[2], &level.viewport[3]);
    // Has to come before SetTargetView, which replaces the camera or view area that is saved here.
    SaveView(&level);
    level.culling = Graphics_CullingOff;
    std::copy(g.targets, g.targets + kSurfaceTargetSlots, level.targets);
    ++g.depth;
    // The same target again: a level to pop, and nothing for the GPU to do.
    if (alreadyTarget) return true;

    if (!RenderTarget_Push()) {
        // Undone first, so the stack stays balanced whether or not the error returns.
        --g.depth;
        Runtime_ErrorText(
            "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (!RenderTarget_Set(0, texture)) return false;
    Graphics_SetViewport(0, 0, s->width, s->height);
    SetTargetView(s->width, s->height);
    g.targets[0] = id;
    Graphics_InvalidateViewBounds();
    return true;
}

bool Surface_PopTarget() {
    if (g.depth == 0) {
        Runtime_ErrorText("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    const StackLevel& level = g.stack[g.depth - 1];
    // Equal slots mean the push repeated the current target and nothing was attached since, so
    // only the level and the culling state need undoing. One differing slot, an extra one
    // included, calls for the full restore.
    const bool gpuWork = !std::equal(g.targets, g.targets + kSurfaceTargetSlots, level.targets);
    if (gpuWork) {
        if (!Graphics_IsInitialised()) return false;
        Graphics_FlushBatch();
        if (!RenderTarget_Pop()) return false;
    }
    // Lowered only once the GPU side is popped, so a failure above leaves the level in place.
    // `level` stays readable, since the stack is a fixed array and nothing is pushed in between.
    --g.depth;
    std::copy(level.targets, level.targets + kSurfaceTargetSlots, g.targets);
    Graphics_CullingOff = level.culling;
    // The GUI projection takes the place of the saved viewport and view, so those are not restored
    // on this path.
    if (g.depth == 0 && g_DrawingGUI) {
        Room_SetGuiProjection();
        if (gpuWork) Graphics_InvalidateViewBounds();
        return true;
    }
    if (!gpuWork) return true;
    Graphics_SetViewport(level.viewport[0], level.viewport[1], level.viewport[2], level.viewport[3]);
    RestoreView(level);
    Graphics_InvalidateViewBounds();
    return true;
}

int32_t Surface_GetTarget() {
    return g.targets[0];
}

int32_t Surface_GetTargetExt(int slot) {
    return slot >= 0 && slot < kSurfaceTargetSlots ? g.targets[slot] : -1;
}

int Surface_StackDepth() {
    return g.depth;
}

void ApplicationSurface_SetEnabled(bool on) {
    // Tests the old state: switching off records the last size, while switching on from off leaves
    // the recorded size alone.
    if (g_ApplicationSurfaceEnabled) {
        g_ApplicationSurfaceSavedWidth = g_ApplicationWidth;
        g_ApplicationSurfaceSavedHeight = g_ApplicationHeight;
    }
    g_ApplicationSurfaceEnabled = on;
}

// Only notes the request; a second one before it is applied replaces the first.
void ApplicationSurface_RequestResize(int32_t width, int32_t height) {
    g_ApplicationSurfaceResize = {true, width, height};
}

bool Surface_Draw(int32_t id, float x, float y, float alpha) {
    const int texture = DrawableTexture(id);
    return texture >= 0 && Texture_Draw(texture, x, y, alpha);
}

bool Surface_DrawExt(int32_t id, uint32_t colour, float x, float y, float sx, float sy, float angle,
                     float alpha) {
    const int texture = DrawableTexture(id);
    // The texture drawers take radians, so the degrees are converted here.
    return texture >= 0 &&
           Texture_DrawExt(texture, colour, 0, 0, x, y, sx, sy, angle * kDegreesToRadians, alpha);
}

bool Surface_DrawStretched(int32_t id, uint32_t colour, float x, float y, float width, float height,
                           float alpha) {
    const int texture = DrawableTexture(id);
    // Written as `!(width > 0)` so that NaN is refused too; `width <= 0` would let it through.
    if (texture < 0 || !(width > 0) || !(height > 0)) return false;
    const Surface* s = Surface_Find(id);
    if (s->width <= 0 || s->height <= 0) return false;
    // The wanted size becomes a scale: a surface 100 wide drawn 250 wide gets 2.5. The check above
    // keeps the divisors from being 0.
    return Texture_DrawExt(texture, colour, 0, 0, x, y, width / static_cast<float>(s->width),
                           height / static_cast<float>(s->height), 0, alpha);
}

bool Surface_DrawPart(int32_t id, uint32_t colour, float left, float top, float width, float height, float x,
                      float y, float sx, float sy, float alpha) {
    // Only a missing record raises the error. A record whose texture was released just answers
    // false below.
    if (!Surface_Exists(id)) {
        Runtime_ErrorText("Trying to use non-existing surface.");
        return false;
    }
    const int texture = DrawableTexture(id);
    return texture >= 0 &&
           Texture_DrawPart(texture, colour, left, top, width, height, x, y, sx, sy, 0, alpha);
}

bool Surface_DrawGeneral(int32_t id, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left,
                         float top, float width, float height, float x, float y, float sx, float sy,
                         float angle, float alpha) {
    const int texture = DrawableTexture(id);
    return texture >= 0 && Texture_DrawGeneral(texture, c1, c2, c3, c4, left, top, width, height, x, y, sx,
                                               sy, angle * kDegreesToRadians, alpha);
}

bool Surface_DrawTiled(int32_t id, bool horizontal, bool vertical, uint32_t colour, float x, float y,
                       float sx, float sy, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                       float alpha) {
    const int texture = DrawableTexture(id);
    return texture >= 0 && Texture_DrawTiled(texture, horizontal, vertical, colour, 0, 0, x, y, sx, sy,
                                             areaLeft, areaTop, areaWidth, areaHeight, alpha);
}

std::unique_ptr<TBitmap> Surface_GetBitmap(int32_t id, int x, int y, int width, int height) {
    if (!Graphics_IsInitialised()) return nullptr;
    // Drawing still queued for the surface has to reach it before its pixels are read.
    Graphics_FlushBatch();
    GLTexture* texture = GLTextureOf(Surface_Find(id));
    if (!texture || width <= 0 || height <= 0) return nullptr;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    uint8_t* pixels = nullptr;
    // The sums are made in 64 bits, so a large x plus width cannot overflow and pass as inside.
    if (x < 0 || y < 0 || int64_t{x} + width > texture->width || int64_t{y} + height > texture->height) {
        DebugConsole().Output(
            "Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y, width,
            height);
        const uint64_t bytes = uint64_t{rowBytes} * static_cast<uint64_t>(height);
        pixels = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
        if (!pixels) return nullptr;
        // Only the overlap with the texture is read, then placed at its offset in the full
        // rectangle. With x = -2, width 10 and a texture 32 wide, x0 is 0 and x1 is 8, so each row
        // gets 32 bytes starting 8 bytes in.
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + width, texture->width));
        const int y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + height, texture->height));
        if (x0 < x1 && y0 < y1) {
            uint8_t* inside = ReadSurfacePixels(texture, x0, y0, x1 - x0, y1 - y0);
            const size_t insideRow = static_cast<size_t>(x1 - x0) * 4;
            // If the overlap cannot be read, no row is copied and the bitmap is still returned.
            for (int r = 0; inside && r < y1 - y0; ++r)
                std::memcpy(pixels + rowBytes * (y0 - y + r) + static_cast<size_t>(x0 - x) * 4,
                            inside + insideRow * r, insideRow);
            MemoryManager::Free(inside);
        }
    } else {
        pixels = ReadSurfacePixels(texture, x, y, width, height);
        if (!pixels) return nullptr;
    }
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    bitmap->SetPixelFormat(kPixelFormat32);
    for (int r = 0; r < height; ++r) {
        uint8_t* row = nullptr;
        // A row that cannot be locked makes the whole result null. The loop is left with a break,
        // not a return, so that `pixels` is still freed below.
        if (!bitmap->Lock(r, &row, nullptr) || !row) {
            bitmap.reset();
            break;
        }
        std::memcpy(row, pixels + rowBytes * r, rowBytes);
    }
    MemoryManager::Free(pixels);
    return bitmap;
}
