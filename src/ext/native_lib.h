// Native libraries and the functions bound in them: one table of bound functions (the native
// index is the position; records are never removed), loading by name or one of 16 name patterns,
// and calls with script values.
//
// Where libraries come from: a name is looked up in the bundle ("assets/" and the lower-cased
// name) and then in the program's own folder, always by absolute path. The save area and the
// dynamic loader's search path are never used, so a file the game can write never becomes code;
// names with ".." components, absolute names and symlinks leading out of those two folders are
// refused with the loader's failure line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/object_base.h"

class CInstance;

// 0 and 1: a plain function with a fixed signature; 2: a BuiltinHandler.
enum NativeCallKind : int32_t {
    kNativeCallPlain = 0,
    kNativeCallPlainOther = 1,
    kNativeCallHandler = 2,
};

constexpr int kNativeMaxArguments = 16;
constexpr size_t kNativePathSize = 1024;

struct NativeFunction {
    char* libraryPath = nullptr;  // the mapped path it was opened under
    void* handle = nullptr;       // null once the library was freed
    char* symbolName = nullptr;   // the name asked for, not the mangled form
    void* function = nullptr;
    int32_t callKind = kNativeCallPlain;
    int32_t argCount = 0;
    int32_t argIsString[kNativeMaxArguments] = {};
    int32_t returnsString = 0;
};

// Maps the name, reuses the handle of the last record with that path, else dlopen(RTLD_LAZY).
// Null on failure, after "error trying to load %s - %s\n" on the debug console. `path` (of
// kNativePathSize bytes) receives the mapped path.
void* NativeLib_Open(const char* name, char* path);

// The native index of the bound function, or -1. `arg_is_string` holds `argc` entries (none when
// argc is negative); null means no string arguments.
int External_Define(const char* file_name, const char* symbol, int call_kind, int argc,
                    const int32_t* arg_is_string, int returns_string);
// Calls the bound function; the result is at least real 0. The core's hook External_Call.
void NativeLib_Call(CInstance* self, CInstance* other, int native_index, int argc, RValue* args,
                    RValue* result);
// Closes the library of that stored path once and forgets its handle in every record of it.
void External_Free(const char* path);
void External_FreeAll();
// Null for an index that names no record.
NativeFunction* NativeFunction_Get(int native_index);
int NativeFunction_Count();

// Opens the library as binding does and calls its plain symbol with the one text: 0, or -1 when
// the library or the symbol is missing. Adds no record.
int NativeLib_CallSymbol(const char* file_name, const char* symbol, const char* argument);

// Closes every library and forgets every record (the end of the process; tests).
void NativeLib_Reset();
