// The buffer built-ins over the buffer table. Each reports "Illegal Buffer Index %d" for an id that
// names no buffer and then does nothing more.
#pragma once

#include "core/object_base.h"

// Creates the buffer mutexes and registers the buffer built-ins.
void InitBufferFunctions();

// buffer_create (size, kind, alignment): the id of the new buffer, or -1 after an error. The
// alignment must lie in 1 to 1024.
void F_BufferCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// An exception to the rule above: an unknown id is ignored. A buffer still in use raises an error
// and is kept.
void F_BufferDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// buffer_read (buffer, type): the value read, or 0 on failure.
void F_BufferRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferPoke(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferPeek(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferSeek(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferTell(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferGetSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// This and the next two take any kind of value and raise no error for a bad id; they give 0, -1
// and -1.
void F_BufferExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferGetType(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferGetAlignment(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Takes a type and not a buffer id, so no lookup is made.
void F_BufferSizeof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Refused with an error while the buffer's reference count is above 0.
void F_BufferResize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// A negative size raises an error; a size above the buffer's is cut down to it.
void F_BufferSetUsedSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferSaveExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Takes a file name and creates the buffer; the caller owns the returned id and has to delete it.
// The result is -1 when the file can't be loaded.
void F_BufferLoad(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferLoadExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferLoadPartial(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The source is argument 0 and the destination argument 3, each with an error message of its own.
// They must be two different buffers.
void F_BufferCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferFill(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferMd5(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferSha1(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferCrc32(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferBase64Encode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Creates a new buffer from the text, while the Ext form decodes into an existing one.
void F_BufferBase64Decode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferBase64DecodeExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The result is a pointer value, not a number.
void F_BufferGetAddress(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BufferCompress(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Gives the id of a new buffer, or -1 when there is no output; the compressed buffer is not
// replaced.
void F_BufferDecompress(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// buffer_get_surface (buffer, surface, offset): the surface's pixels written at the offset.
void F_BufferGetSurface(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// buffer_set_surface (buffer, surface, offset): the bytes from the offset written into the surface.
void F_BufferSetSurface(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
