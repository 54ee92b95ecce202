// Points the lower folders' hooks that data serves at it: Value_CompareSlow as the core's
// RValue_Compare, so the comparison operators of compiled code use the full rules; the grids as the
// grids of the core's CSV reader; and the buffer table gfx's GIF recorder and vertex-buffer copies
// use. Called once at start-up, before any script runs.
#pragma once

void Data_InstallHooks();
