// The collector built-ins: gc_collect, gc_enable, gc_is_enabled, gc_target_frame_time,
// gc_get_target_frame_time and gc_get_stats, over the collector's settings and statistics.
// InitMiscFunctions registers them for version-2 game data.
#pragma once

#include "core/object_base.h"

// The next per-frame step is a complete collection of generation 3.
void F_GCCollect(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GCEnable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// result := 1 or 0.
void F_GCIsEnabled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Sets the slice budget in microseconds (negative values become 0).
void F_GCTargetFrameTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// result := the slice budget as an int64.
void F_GCGetTargetFrameTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// result := a new struct of the last collection's statistics.
void F_GCGetStats(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
