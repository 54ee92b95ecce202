// The test a script setter makes of the value it is handed.
// Interim: here for the layer scripts until the camera and drawing built-ins land beside it.
#pragma once

#include "core/rvalue.h"

// Raises the runtime error "<name> :: invalid script reference" unless the value is a number, a
// bool or a method object. False when the error was raised while errors are suppressed.
bool CheckScriptReference(const RValue& value, const char* name);
