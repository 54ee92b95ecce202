#include "room/room_install.h"

#include "gfx/hooks.h"
#include "room/room_draw.h"

void Room_InstallHooks() {
    Room_SetGuiProjection = Room_SetGuiProjectionNow;
}
