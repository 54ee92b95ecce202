// The script built-ins of the render state: a setter and a getter per state or group (with
// per-stage `_ext` forms), push and pop of the whole state, and a ds_map snapshot and restore.
// Nothing here calls GL; changes reach it at the next batch flush.
#pragma once

#include <cstdint>

#include "core/object_base.h"

struct BuiltinRow {
    const char* name;
    BuiltinHandler handler;
    int32_t argumentCount;  // -1: any number
};

// In registration order: setters, getters, then push, pop, get_state and set_state. The colour and
// color forms, and the tex and tex_ forms, share a handler.
extern const BuiltinRow kBuiltinRows[];
extern const int kBuiltinRowCount;
