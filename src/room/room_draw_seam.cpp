/*
 * Clears to the room colour and runs the draw events of the current room. DrawRoom makes one pass
 * over the active list per event subtype, so a stage ends for the whole list before the next one
 * begins. A subtype without registered events costs no walk.
 */
#include "room/room_draw_seam.h"

#include "gfx/gl_backend.h"
#include "room/room.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/object.h"

int32_t g_ApplicationSurface = kNoApplicationSurface;
bool g_DrawingGUI = false;
void (*Room_SetGuiProjection)() = nullptr;

namespace {

// Draw event subtypes.
constexpr int32_t kDrawNormal = 0;
constexpr int32_t kDrawGui = 64;
constexpr int32_t kDrawBegin = 72;
constexpr int32_t kDrawEnd = 73;
constexpr int32_t kDrawGuiBegin = 74;
constexpr int32_t kDrawGuiEnd = 75;
constexpr int32_t kDrawPre = 76;
constexpr int32_t kDrawPost = 77;

// The room's visible live instances from the tail (largest depth) to the head.
void DrawAll(int32_t subtype) {
    const ObjectEventList* list = Object_EventList(kEventDraw, subtype);
    if (!list || list->count == 0) return;
    for (CInstance* instance = Run_Room->m_active.last; instance && Run_Room;) {
        // Read before the event, since a handler may change the instance's place in the list.
        CInstance* previous = instance->m_roomPrevious;
        // Tested at the moment of the visit, so an instance hidden by an earlier handler gets no
        // event.
        if (!(instance->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated)) &&
            (instance->m_instanceFlags & kInstanceVisible))
            Perform_Event(instance, instance, kEventDraw, subtype);
        instance = previous;
    }
}

}  // namespace

void DrawRoom() {
    if (!Run_Room) return;
    // The top byte is forced to full: colour 0x336699 clears with 0xFF336699.
    if (Run_Room->m_showColour) Graphics_Clear(0xFF000000u | (Run_Room->m_colour & 0xFFFFFFu), 0, 1, 1.0f);
    for (int32_t subtype :
         {kDrawPre, kDrawBegin, kDrawNormal, kDrawEnd, kDrawPost, kDrawGuiBegin, kDrawGui, kDrawGuiEnd})
        DrawAll(subtype);
}
