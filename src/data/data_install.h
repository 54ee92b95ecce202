// Points the lower folders' hooks owned by data at it: the buffer table gfx's GIF recorder and
// vertex-buffer copies use (gfx/hooks.h). Called once at start-up.
#pragma once

void Data_InstallHooks();
