// Asynchronous saving and loading of buffers, alone or in named groups; each request ends as
// asynchronous event 72 with {"id", "status", "error"}. The file work runs on the main thread
// from the request list (net/async_load.h).
#pragma once

#include "core/object_base.h"

void F_BufferSaveAsync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferLoadAsync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferAsyncGroupBegin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferAsyncGroupEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferAsyncGroupOption(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Registers the five built-ins above.
void InitBufferAsyncFunctions();
// Drops the pending entries (lowering the counts loads raised) and closes the open group.
void BufferAsync_Reset();
// A stored group option: "subtitle", "slottitle" and "temprloc" texts (empty when unset), the
// others as integers (the boolean "showdialog" as 0 or 1); 0 and "" for unknown names.
int32_t BufferAsync_GetOption(const char* name);
const char* BufferAsync_GetOptionText(const char* name);
