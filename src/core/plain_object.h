// Plain script objects: the structs the runtime hands to scripts without a class of their own
// (keyframe stores, weak references, decoded JSON, information built-ins). Class "Object", the
// standard property hooks, and one shared prototype of class "[[Object]]" whose "toString" gives
// the struct text; the prototype is made on first use and kept by the collector's global
// container for the whole run.
#pragma once

#include "core/object_base.h"

void Object_InitPlain(HbObjectBase* obj);
// The shared prototype; null before the first Object_InitPlain. Each game run (each collector
// global container) gets its own.
HbObjectBase* Object_PlainPrototype();
