// The text of a struct as native-class prototypes give it ("toString"): "{ name : value, ... }"
// over the object's own entries and then each prototype's, unset entries skipped.
#pragma once

#include "core/object_base.h"

// The "toString" handler: result := a new string with the text of self.
RValue& Struct_ToText(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
// Appends the text of the object to a value-text buffer.
void Struct_AppendText(char*& cursor, char*& buffer, int32_t& capacity, HbObjectBase* obj);
