// The built-ins that only other platforms have: each name is registered on a shared handler that
// ignores its arguments and answers a fixed value, so scripts written for those platforms still
// load and run here.
#pragma once

#include <cstdint>

#include "core/object_base.h"

struct PlatformStubRow {
    const char* name;
    int32_t argumentCount;  // -1: any number
};
struct PlatformStubList {
    const PlatformStubRow* rows;
    int count;
};

// result := 0, -1, or 0 after a "not supported" line on the debug console.
void PlatformStub_Zero(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void PlatformStub_MinusOne(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Win8Stub_NotSupported(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void UwpStub_NotSupported(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The names on each handler, in registration order.
PlatformStubList PlatformStub_ZeroNames();
PlatformStubList PlatformStub_MinusOneNames();
PlatformStubList Win8Stub_Names();
PlatformStubList UwpStub_Names();

// The zero names, then the minus-one names (part of InitHobbFunctions).
void PlatformStubs_Register();
// The "Win8.." names, then the UWP ones; runs right after InitHobbFunctions.
void InitWin8Functions();
// The "Action.." step: this runner has no action functions.
void InitActionFunctions();

// The file dialogs behind get_open_filename and get_save_filename: this platform has none, so no
// file is ever chosen (null).
const char* Dialog_GetOpenFileName(const char* filter);
const char* Dialog_GetSaveFileName(const char* filter);
