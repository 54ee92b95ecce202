/*
 * Draws a layerless room from back to front: backgrounds, then the room's content, then
 * foregrounds. Room_DrawLegacy picks one of three walks by whether the room has tiles, particles
 * and instances. Each walk keeps a cursor for each kind it draws and takes the deepest head, which
 * works only because every stream comes in descending depth. Cursors skip hidden tiles and
 * undrawable instances as they advance, so a head that is set can be drawn at once.
 */
#include "room/room_draw_legacy.h"

#include <algorithm>

#include "draw/background.h"
#include "draw/particle.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/vertex_batch.h"
#include "room/room.h"
#include "room/room_draw_layers.h"
#include "run/instance.h"

namespace {

constexpr float kBackgroundDepth = 12000.0f;
constexpr float kForegroundDepth = -12000.0f;
constexpr float kAfterForegroundDepth = -13000.0f;
constexpr float kNearestMergedDepth = 11000.0f;
// The particle depth queries answer -1e9 for none.
constexpr float kParticlePresent = -1e8f;

// Accepts null and returns null, so a walk can hand over the successor it saved without checking
// it first.
CInstance* DrawableFrom(CInstance* instance) {
    while (instance && !Room_InstanceDrawable(instance)) instance = instance->m_roomPrevious;
    return instance;
}

// Moves the caller's own index. The caller must step past a drawn tile before the next call, or
// the same tile comes back; at the end the index stays at m_tileCount and the result stays null.
const RoomTileRecord* VisibleTileFrom(const CRoom* room, int32_t* index) {
    while (*index < room->m_tileCount && !room->m_tiles[*index].visible) ++*index;
    return *index < room->m_tileCount ? &room->m_tiles[*index] : nullptr;
}

// Tiled over the view area that DrawTheRoom published.
void DrawSlots(const CRoom* room, bool foregrounds) {
    for (const RoomBackground* slot : room->m_backgrounds) {
        if (!slot || !slot->visible || slot->foreground != foregrounds || !Background_Exists(slot->index))
            continue;
        const CBackground* background = Background_Data(slot->index);
        if (!background) continue;
        background->DrawTiled(slot->x, slot->y, slot->xScale, slot->yScale, slot->tileHorizontally,
                              slot->tileVertically, static_cast<uint32_t>(slot->blend) & 0xFFFFFFu,
                              slot->alpha);
    }
}

void DrawTile(const RoomTileRecord& tile, const ViewBounds& rect) {
    if (!Background_Exists(tile.backgroundIndex)) return;
    const CBackground* background = Background_Data(tile.backgroundIndex);
    if (!background) return;
    const float x2 = tile.x + static_cast<float>(tile.width) * tile.xScale;
    const float y2 = tile.y + static_cast<float>(tile.height) * tile.yScale;
    // A negative scale puts x2 left of x: at x 100, width 16 and scale -2 it is 68, so the ends
    // are sorted before the test against the view.
    const float left = std::min(tile.x, x2), right = std::max(tile.x, x2);
    const float top = std::min(tile.y, y2), bottom = std::max(tile.y, y2);
    if (rect.right < left || rect.bottom < top || right < rect.left || bottom < rect.top) return;
    background->DrawPart(static_cast<float>(tile.left), static_cast<float>(tile.top),
                         static_cast<float>(tile.width), static_cast<float>(tile.height), tile.x, tile.y,
                         tile.xScale, tile.yScale, static_cast<uint32_t>(tile.blend) & 0xFFFFFFu, tile.alpha);
}

void SetMergedDepth(float depth) {
    // Holds deep content in front of the backgrounds at 12000: a depth of 15000 becomes 11000,
    // while -500 passes unchanged. The merge itself still compares the unclamped depths.
    Graphics_SetDepth(std::min(kNearestMergedDepth, depth));
}

}  // namespace

void Room_DrawLegacyDepthOrdered(const ViewBounds& rect) {
    CRoom* room = Run_Room;
    if (!room) return;
    float particles = ParticleSystem_GetMaxDrawDepth();
    CInstance* instance = DrawableFrom(room->m_active.last);
    int32_t tileIndex = 0;
    const RoomTileRecord* tile = VisibleTileFrom(room, &tileIndex);
    while (particles > kParticlePresent || instance || tile) {
        const bool particlesPresent = particles > kParticlePresent;
        // Strict comparisons give the tie order. With all three heads at depth 100, neither
        // particles nor tile beat the instance; next the tile fails to beat the particles, so it
        // comes last. In the final branch a missing tile means particles, because the loop
        // condition guarantees that something is left.
        enum { kInstance, kParticles, kTile } pick;
        if (instance && particlesPresent && particles > instance->m_depth)
            pick = tile && tile->depth > particles ? kTile : kParticles;
        else if (instance)
            pick = tile && tile->depth > instance->m_depth ? kTile : kInstance;
        else
            pick = tile && (!particlesPresent || tile->depth > particles) ? kTile : kParticles;
        switch (pick) {
            case kTile:
                SetMergedDepth(tile->depth);
                DrawTile(*tile, rect);
                ++tileIndex;
                tile = VisibleTileFrom(room, &tileIndex);
                break;
            case kInstance: {
                SetMergedDepth(instance->m_depth);
                // The successor is read first, so the walk does not depend on what drawing does to
                // this instance's link.
                CInstance* next = instance->m_roomPrevious;
                Room_DrawInstance(instance);
                instance = DrawableFrom(next);
                break;
            }
            case kParticles:
                SetMergedDepth(particles);
                ParticleSystem_DrawAtDepth(particles);
                particles = ParticleSystem_GetNextDrawDepth(particles);
                break;
        }
    }
    Graphics_FlushBatch();
}

void Room_DrawLegacyInstancesAndParticles() {
    CRoom* room = Run_Room;
    if (!room) return;
    float particles = ParticleSystem_GetMaxDrawDepth();
    CInstance* instance = DrawableFrom(room->m_active.last);
    // Runs while both streams have a head, with equal depths going to the instance. Afterwards at
    // most one of the two loops below has work left.
    while (particles > kParticlePresent && instance) {
        if (particles > instance->m_depth) {
            ParticleSystem_DrawAtDepth(particles);
            particles = ParticleSystem_GetNextDrawDepth(particles);
        } else {
            CInstance* next = instance->m_roomPrevious;
            Room_DrawInstance(instance);
            instance = DrawableFrom(next);
        }
    }
    for (; particles > kParticlePresent; particles = ParticleSystem_GetNextDrawDepth(particles))
        ParticleSystem_DrawAtDepth(particles);
    while (instance) {
        CInstance* next = instance->m_roomPrevious;
        Room_DrawInstance(instance);
        instance = DrawableFrom(next);
    }
}

void Room_DrawLegacyInstances() {
    CRoom* room = Run_Room;
    if (!room) return;
    for (CInstance* instance = DrawableFrom(room->m_active.last); instance;) {
        CInstance* next = instance->m_roomPrevious;
        Room_DrawInstance(instance);
        instance = DrawableFrom(next);
    }
}

void Room_DrawLegacy(const ViewBounds& rect) {
    CRoom* room = Run_Room;
    if (!room) return;
    Graphics_SetDepth(kBackgroundDepth);
    DrawSlots(room, false);
    const bool hasParticles = ParticleSystem_GetMaxDrawDepth() > -1e9f;
    const bool hasInstances = room->m_active.last != nullptr;
    // The count includes hidden tiles, so a room with nothing but hidden tiles still takes the
    // full merge. The last branch is for a room without instances, with or without particles.
    if (room->m_tileCount != 0)
        Room_DrawLegacyDepthOrdered(rect);
    else if (hasParticles && hasInstances)
        Room_DrawLegacyInstancesAndParticles();
    else if (!hasParticles && hasInstances)
        Room_DrawLegacyInstances();
    else
        Room_DrawLegacyDepthOrdered(rect);
    // If drawing changed the current room, the old pointer is only compared here, not read, and
    // the foregrounds are skipped.
    if (Run_Room != room) return;
    Graphics_SetDepth(kForegroundDepth);
    DrawSlots(room, true);
    Graphics_SetDepth(kAfterForegroundDepth);
}
