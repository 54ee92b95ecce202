// Plain script objects: class "Object" with the standard property handlers and the shared
// plain-object prototype.
// Interim, until the script-object model lands: only the class name and the extensible flag.
#pragma once

#include "core/object_base.h"

void Object_InitPlain(HbObjectBase* obj);
