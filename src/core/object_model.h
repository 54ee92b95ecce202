// The property protocol of script objects: own-property lookup, definition under the attribute
// rules, deletion, reads and writes through the prototype chain with getters and setters, and the
// array-like classes "Array" and "Arguments", whose numeric names reach a backing object (elements
// in its internal slots, the slot count being the length).
// A hook is the object's own or, when null, the nearest one up its chain; it is called with the
// object whose own property is wanted. Lookups of a missing name give unset, never an error.
#pragma once

#include <cstdint>

#include "core/object_base.h"

// Attribute bits in the flags word of a stored property.
constexpr uint32_t kPropertyEnumerable = 1;
constexpr uint32_t kPropertyConfigurable = 2;
constexpr uint32_t kPropertyWritable = 4;
constexpr uint32_t kPropertyDefault = 7;

// Internal slot of "Array" and "Arguments" objects holding the backing object.
constexpr int kArrayBackingSlot = 1;

// The standard hooks (object_base.h declares them, every object starts with them).
// out := unset, or the stored 16 bytes copied without a reference; no map is created.
void JS_DefaultGetOwnProperty(HbObjectBase* obj, RValue* out, const char* name);
// out := a bool: whether the property is gone (out is overwritten, not released).
void JS_DefaultDeleteProperty(HbObjectBase* obj, RValue* out, const char* name, bool strict);
// 1 when stored; 0 when refused (2 when `throw_error` is set).
int JS_DefaultDefineOwnProperty(HbObjectBase* obj, const char* name, RValue* value, bool throw_error);
// Numeric names below the backing length give a counted copy of the element.
void JS_ArgumentsGetOwnProperty(HbObjectBase* obj, RValue* out, const char* name);

// Dispatch through the applicable hook.
void JS_GetOwnProperty(HbObjectBase* obj, RValue* out, const char* name);
int JS_DefineOwnProperty(HbObjectBase* obj, const char* name, RValue* value, bool throw_error);
void JS_DeleteProperty(HbObjectBase* obj, RValue* out, const char* name, bool strict);

// Chain walks: the first object of the chain that has the name.
bool JS_HasProperty(HbObjectBase* obj, const char* name);
// The stored value (accessor pairs as they are); unset when absent.
void JS_GetProperty(HbObjectBase* obj, RValue* out, const char* name);
// As JS_GetProperty, but out is a counted copy the caller releases, and an accessor gives its
// getter's result (undefined without getter).
void JS_Get(HbObjectBase* obj, RValue* out, const char* name);
bool JS_CanPut(HbObjectBase* obj, const char* name);
// A refused put in strict mode (throw set) reports "NoMessage".
void JS_Put(HbObjectBase* obj, RValue* value, const char* name, bool throw_error);

// "Array" objects.
void JS_ArrayPut(HbObjectBase* obj, const char* name, RValue* value, bool throw_error);
int JS_ArrayDefineOwnProperty(HbObjectBase* obj, const char* name, RValue* value, bool throw_error);
void JS_ArrayGetOwnProperty(HbObjectBase* obj, RValue* out, const char* name);
// Grows the backing object's slots to cover the index (undefined in between), stores a copy with
// the attribute bits 6.
void JS_ArraySetElement(HbObjectBase* backing, int64_t index, const RValue* value);
// Releases what a shorter length cuts off and resizes the storage to the length.
void JS_ArraySetLength(HbObjectBase* array, int64_t length);
// The backing length; 0 for objects of other classes.
double JS_ArrayGetLength(const HbObjectBase* array);
// "Arguments" objects: a numeric name's element goes straight into the backing object.
void JS_ArgumentsPut(HbObjectBase* obj, const char* name, RValue* value, bool throw_error);

// out := a counted copy of the property the key names ("Array" objects by index); false when the
// object value holds no object.
bool JS_GetByValue(const RValue* object, const RValue* key, RValue* out);

// Number, string, undefined, int32, int64, null and bool.
bool JS_IsPrimitive(const RValue* value);
// A value of kind struct whose object is an accessor pair.
bool JS_IsAccessor(const RValue* value);
// A non-empty name of decimal digits only; *index gets its value (saturated).
bool JS_IsNumericName(const char* name, int64_t* index);
