// The buffer built-ins that copy a vertex buffer's vertices: the whole content or a range into a
// new buffer, or a range into an existing one. The buffers come from the buffer table through
// gfx/hooks.h (Data_InstallHooks); the buffer family registers the handlers. Main thread only.
#pragma once

#include "core/object_base.h"

// Copies of a vertex buffer's vertices: the whole content, a range, or a range into a buffer.
void F_BufferCreateFromVertexBuffer(RValue& result, CInstance* self, CInstance* other, int argc,
                                    RValue* args);
void F_BufferCreateFromVertexBufferExt(RValue& result, CInstance* self, CInstance* other, int argc,
                                       RValue* args);
void F_BufferCopyFromVertexBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
