#include "data/buffer_builtins.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/conversions.h"
#include "core/runtime_error.h"
#include "data/buffer_table.h"

namespace {

// The buffer named by the argument, or null after the index error.
IBuffer* BufferArg(const RValue* args, int index) {
    const int32_t id = Arg_GetInt32(args, index);
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) Runtime_Error("Illegal Buffer Index %d", id);
    return buffer;
}

// The buffer a plain id value names, without a message; null for other kinds of value.
IBuffer* QuietBuffer(const RValue& value) {
    switch (value.Kind()) {
        case kValueNumber:
        case kValueInt32:
        case kValueInt64:
        case kValueBool:
            return Buffer_Get(RValue_ToInt32(&value));
        case kValueString: {
            int32_t id = -1;
            return String_ParseInt32(RValue_StringText(&value), &id) ? Buffer_Get(id) : nullptr;
        }
        default:
            return nullptr;
    }
}

}  // namespace

void F_BufferCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t size = Arg_GetInt32(args, 0);
    const int32_t kind = Arg_GetInt32(args, 1);
    const int32_t alignment = Arg_GetInt32(args, 2);
    result = RValue_Real(-1);
    // The block holds size + alignment bytes, which must fit in 32 bits.
    if (size < 0 || int64_t{size} + Buffer_RoundAlignment(std::clamp(alignment, 1, 1024)) >
                        std::numeric_limits<int32_t>::max()) {
        Runtime_Error("buffer_create: Illegal size %d", size);
        return;
    }
    if (alignment < 1 || alignment > 1024) {
        Runtime_Error("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    result = RValue_Real(Buffer_Create(size, kind, alignment));
}

void F_BufferDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) return;
    if (buffer->reference_count > 0) {
        Runtime_Error("Cannot delete buffer, it's in use by %d others", buffer->reference_count);
        return;
    }
    Buffer_Free(id);
}

void F_BufferWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    result = RValue_Real(buffer->Write(Arg_GetInt32(args, 1), args[2]));
}

void F_BufferRead(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(0);
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    if (buffer->Read(Arg_GetInt32(args, 1), &result) == 0) return;
    const bool out_of_range = result.Kind() == kValueNumber && result.real == -3.0;
    result = RValue_Real(0);
    // A fast buffer's failures are silent.
    if (out_of_range) Runtime_Error("Attempting to read from outside the buffer, returning 0");
}

void F_BufferPoke(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->Poke(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), args[3]);
}

void F_BufferPeek(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->Peek(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &result);
}

void F_BufferSeek(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    if (IBuffer* buffer = BufferArg(args, 0))
        result = RValue_Real(buffer->Seek(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

void F_BufferTell(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    if (IBuffer* buffer = BufferArg(args, 0)) result = RValue_Real(buffer->position);
}

void F_BufferGetSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    if (IBuffer* buffer = BufferArg(args, 0)) result = RValue_Real(buffer->size);
}

void F_BufferExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(QuietBuffer(args[0]) ? 1 : 0);
}

void F_BufferGetType(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const IBuffer* buffer = QuietBuffer(args[0]);
    result = RValue_Real(buffer ? buffer->kind : -1);
}

void F_BufferGetAlignment(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const IBuffer* buffer = QuietBuffer(args[0]);
    result = RValue_Real(buffer ? buffer->alignment : -1);
}

void F_BufferSizeof(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(Buffer_SizeOf(Arg_GetInt32(args, 0)));
}

void F_BufferResize(RValue&, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    // A sound or a pending load may be using the block in place.
    if (buffer->reference_count > 0) {
        Runtime_Error("Cannot resize buffer, it's in use by %d others", buffer->reference_count);
        return;
    }
    buffer->Resize(Arg_GetInt32(args, 1));
}

void F_BufferSetUsedSize(RValue&, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    const int32_t used = Arg_GetInt32(args, 1);
    if (used < 0) {
        Runtime_Error("Illegal size passed to buffer_set_used_size %d", used);
        return;
    }
    buffer->used_size = std::min(buffer->size, std::max(buffer->used_size, used));
}

void InitBufferFunctions() {
    BufferFrameMutex();
    BufferAllocMutex();
    Builtin_Register("buffer_create", F_BufferCreate, 3);
    Builtin_Register("buffer_delete", F_BufferDelete, 1);
    Builtin_Register("buffer_write", F_BufferWrite, 3);
    Builtin_Register("buffer_read", F_BufferRead, 2);
    Builtin_Register("buffer_poke", F_BufferPoke, 4);
    Builtin_Register("buffer_peek", F_BufferPeek, 3);
    Builtin_Register("buffer_seek", F_BufferSeek, 3);
    Builtin_Register("buffer_tell", F_BufferTell, 1);
    Builtin_Register("buffer_get_size", F_BufferGetSize, 1);
    Builtin_Register("buffer_exists", F_BufferExists, 1);
    Builtin_Register("buffer_get_type", F_BufferGetType, 1);
    Builtin_Register("buffer_get_alignment", F_BufferGetAlignment, 1);
    Builtin_Register("buffer_sizeof", F_BufferSizeof, 1);
    Builtin_Register("buffer_resize", F_BufferResize, 2);
    Builtin_Register("buffer_set_used_size", F_BufferSetUsedSize, 2);
}
