/*
 * Connects the script-level buffer functions to the buffer table and to the methods of the buffers
 * in it. A built-in typically stores its failure value in the result, looks the buffer up by the
 * id in its first argument, and lets the buffer do the work with the remaining arguments
 * converted. Lookups come in two forms, one that raises an error for a bad id and one that stays
 * quiet. The code returns explicitly after raising an error, so it does not count on the error
 * call to end the function. InitBufferFunctions has to run before scripts can reach the functions
 * by name.
 */
#include "data/buffer_builtins.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/conversions.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "data/buffer_table.h"
#include "data/hooks.h"
#include "gfx/surface.h"
#include "gfx/vertex_buffer_copies.h"

namespace {

// The buffer named by the argument, or null after the index error.
IBuffer* BufferArg(const RValue* args, int index) {
    // The caller must test for null and stop, as the error has already been raised by then.
    const int32_t id = Arg_GetInt32(args, index);
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) Runtime_Error("Illegal Buffer Index %d", id);
    return buffer;
}

// The buffer and the surface the surface built-ins name, or null after the error that says which
// is missing.
IBuffer* BufferAndSurface(const RValue* args, int32_t* surface) {
    // The buffer is checked first, so when both ids are bad only the buffer error is raised. The
    // surface id is stored before its own check, so it is also set when that check fails.
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return nullptr;
    *surface = Arg_GetInt32(args, 1);
    if (!Surface_Exists(*surface)) {
        Runtime_Error("surface does not exist %d", *surface);
        return nullptr;
    }
    return buffer;
}

// The buffer a plain id value names, without a message; null for other kinds of value.
IBuffer* QuietBuffer(const RValue& value) {
    // The kind is tested before any conversion, so a struct or an undefined value simply gives
    // null. A string counts only if it parses as an integer; otherwise the table is not consulted.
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

// A new buffer with the kind and alignment of `like` over a block from Compress or Decompress;
// -1 (the block freed) when there is none.
int32_t BufferOverBlock(uint8_t* block, int32_t length, const IBuffer& like) {
    // Ownership of the block passes to this function. A new buffer that is not of the fast kind
    // keeps the block, so it must not be freed after success; in the other cases nothing else
    // holds it and it is freed below.
    if (!block) return -1;
    const int32_t id =
        Buffer_CreateFromMemory(block, length, like.kind != kBufferKindFast, like.kind, like.alignment);
    // A fast buffer copies the bytes.
    if (like.kind == kBufferKindFast || id < 0) MemoryManager::Free(block);
    return id;
}

}  // namespace

void F_BufferCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The size is checked before the alignment, so a size of -1 with an alignment of 0 reports the
    // size. The clamp keeps a bad alignment out of the sum: size 16 with alignment 5000 is tested
    // as if it were 1024, passes, and then gets the alignment error. Adding in 64 bits keeps the
    // sum itself from overflowing.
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
    // Looked up directly, since deleting an id that names no buffer is accepted without an error.
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) return;
    // A positive count means something else still uses the buffer, so it stays in the table and
    // can be deleted once the count is back to 0.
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
    // The value goes on unconverted, because how it is stored depends on the type in argument 1.
    // The result is the status that Write returns, which replaces the -1 set above.
    result = RValue_Real(buffer->Write(Arg_GetInt32(args, 1), args[2]));
}

void F_BufferRead(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(0);
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    if (buffer->Read(Arg_GetInt32(args, 1), &result) == 0) return;
    // After a failure Read may have left -3 in the result as the sign of a read outside the
    // buffer. It has to be tested before the next line overwrites it. A stored value that really
    // is -3 is not mistaken for the sign, because a successful read has already returned.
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
    // Peek stores the result itself, and no default is set before it. With a bad id the result
    // stays as the caller passed it in.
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
    // This is the size of the buffer, not used_size, which buffer_set_used_size changes
    // separately.
    if (IBuffer* buffer = BufferArg(args, 0)) result = RValue_Real(buffer->size);
}

void F_BufferExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Uses the quiet lookup, so a script can test any value, such as undefined or an old id, and
    // get 0 instead of an error.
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
    // The used size can grow but not shrink, and it stops at the buffer's size. With size 100 and
    // 40 used, asking for 60 gives 60, asking for 20 leaves 40, and asking for 500 gives 100.
    buffer->used_size = std::min(buffer->size, std::max(buffer->used_size, used));
}

void F_BufferSave(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(0);
    // Same call as buffer_save_ext with 0 and -1 as its last two arguments. The result stays 0
    // whatever Save does.
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->Save(Arg_GetString(args, 1), 0, -1);
}

void F_BufferSaveExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->Save(Arg_GetString(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3));
}

void F_BufferLoad(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    const char* name = Arg_GetString(args, 0);
    // Starts as an empty buffer of the growing kind, since the length of the file is not known
    // here.
    const int32_t id = Buffer_Create(0, kBufferKindGrow, 1);
    if (id < 0) return;
    // The id was created just above, so the lookup is used without a null test. On failure the
    // buffer is freed again, or each failed load would leave an unused entry in the table. The
    // message goes to the console and not to Runtime_Error; the script sees the failure as -1.
    if (!Buffer_Get(id)->Load(name, 0, -1, 0)) {
        Buffer_Free(id);
        DebugConsole().Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
        return;
    }
    result = RValue_Real(id);
}

void F_BufferLoadExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Equivalent to buffer_load_partial with 0 and -1 for the part of the file; the last argument
    // is passed on in the same place.
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->Load(Arg_GetString(args, 1), 0, -1, Arg_GetInt32(args, 2));
}

void F_BufferLoadPartial(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->Load(Arg_GetString(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                     Arg_GetInt32(args, 4));
}

void F_BufferCopy(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(0);
    const int32_t source_id = Arg_GetInt32(args, 0);
    IBuffer* source = Buffer_Get(source_id);
    if (!source) {
        Runtime_Error("Illegal Source Buffer Index %d", source_id);
        return;
    }
    const int32_t destination_id = Arg_GetInt32(args, 3);
    IBuffer* destination = Buffer_Get(destination_id);
    if (!destination) {
        Runtime_Error("Illegal Destination Buffer Index %d", destination_id);
        return;
    }
    // Compares the buffers found, not the ids, after both lookups have succeeded. A copy within
    // one buffer is therefore refused even when its ranges would not overlap.
    if (source == destination) {
        Runtime_Error("Source and Destination buffers can't be the same");
        return;
    }
    source->Copy(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), destination, Arg_GetInt32(args, 4));
}

void F_BufferFill(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The arguments are reordered here: the script's last argument goes second, ahead of the type
    // and the value. The value is passed unconverted, as in buffer_write.
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->Fill(Arg_GetInt32(args, 1), Arg_GetInt32(args, 4), Arg_GetInt32(args, 2), args[3]);
}

void F_BufferMd5(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The hash methods write their answer into the result themselves, so they take its address and
    // nothing is converted here. The SHA-1, CRC32 and Base64 encoding functions below follow the
    // same pattern.
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->MD5(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferSha1(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->SHA1(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferCrc32(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->CRC32(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferBase64Encode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->Base64Encode(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferBase64Decode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    const char* text = Arg_GetString(args, 0);
    const int32_t id = Buffer_Create(0, kBufferKindGrow, 1);
    if (id < 0) return;
    // Follows buffer_load: a text that fails to decode must not leave its new buffer behind. Here
    // the failure is shown only by the -1.
    if (!Buffer_Get(id)->Base64Decode(text, 0, -1)) {
        Buffer_Free(id);
        return;
    }
    result = RValue_Real(id);
}

void F_BufferBase64DecodeExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->Base64Decode(Arg_GetString(args, 1), Arg_GetInt32(args, 2), -1);
}

void F_BufferGetAddress(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* buffer = BufferArg(args, 0);
    if (!buffer) return;
    RValue address;
    // Clears all 64 bits first, so a pointer that is only 32 bits wide leaves no stray upper half
    // in the value.
    address.v64 = 0;
    // The address is that of the current block. The call does not raise reference_count, so it
    // does not hold back a later resize or delete, after which the address must be fetched again.
    address.ptr = buffer->data;
    address.flags = 0;
    address.kind = kValuePtr;
    result = address;
}

void F_BufferCompress(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    IBuffer* buffer = Buffer_Get(Arg_GetInt32(args, 0));
    if (!buffer) {
        Runtime_Error("Error in buffer_compress(): Illegal Buffer Index");
        return;
    }
    int32_t length = 0;
    // The compressed bytes get a buffer of their own with the source's kind and alignment; the
    // source keeps its id.
    uint8_t* block = buffer->Compress(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &length);
    result = RValue_Real(BufferOverBlock(block, length, *buffer));
}

void F_BufferDecompress(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    IBuffer* buffer = Buffer_Get(Arg_GetInt32(args, 0));
    if (!buffer) {
        Runtime_Error("Error in buffer_decompress(): Illegal Buffer Index");
        return;
    }
    int32_t length = 0;
    uint8_t* block = buffer->Decompress(&length);
    // With no output, null is passed on so that the result is -1, and BufferOverBlock does not see
    // the block. That leaves freeing it to the line below; for a positive length BufferOverBlock
    // has already dealt with it, and freeing here would be a second time.
    result = RValue_Real(BufferOverBlock(length > 0 ? block : nullptr, length, *buffer));
    if (length <= 0) MemoryManager::Free(block);
}

void F_BufferGetSurface(RValue&, CInstance*, CInstance*, int, RValue* args) {
    int32_t surface = -1;
    IBuffer* buffer = BufferAndSurface(args, &surface);
    if (!buffer) return;
    // GetSurface takes no offset, so the position is moved there first. The script's own read and
    // write position is therefore changed by this call.
    buffer->Seek(0, Arg_GetInt32(args, 2));
    buffer->GetSurface(surface);
}

void F_BufferSetSurface(RValue&, CInstance*, CInstance*, int, RValue* args) {
    int32_t surface = -1;
    IBuffer* buffer = BufferAndSurface(args, &surface);
    if (!buffer) return;
    buffer->SetSurface(surface, Arg_GetInt32(args, 2));
}

void InitBufferFunctions() {
    BufferFrameMutex();
    BufferAllocMutex();
    // The order fixes the built-in ids.
    Builtin_Register("buffer_create", F_BufferCreate, 3);
    // The number is the argument count. The functions ignore argc and index args directly, so it
    // must cover the highest index used: buffer_fill reads up to args[4] and is registered with 5.
    Builtin_Register("buffer_delete", F_BufferDelete, 1);
    Builtin_Register("buffer_write", F_BufferWrite, 3);
    Builtin_Register("buffer_read", F_BufferRead, 2);
    Builtin_Register("buffer_poke", F_BufferPoke, 4);
    Builtin_Register("buffer_peek", F_BufferPeek, 3);
    Builtin_Register("buffer_seek", F_BufferSeek, 3);
    Builtin_Register("buffer_save", F_BufferSave, 2);
    Builtin_Register("buffer_save_ext", F_BufferSaveExt, 4);
    Builtin_Register("buffer_load", F_BufferLoad, 1);
    Builtin_Register("buffer_load_ext", F_BufferLoadExt, 3);
    Builtin_Register("buffer_load_partial", F_BufferLoadPartial, 5);
    // This call's place counts too: if it registers one function more or less, the ids of
    // buffer_copy and those after it shift.
    Net_RegisterBufferAsyncFunctions();
    Builtin_Register("buffer_copy", F_BufferCopy, 5);
    Builtin_Register("buffer_exists", F_BufferExists, 1);
    Builtin_Register("buffer_get_type", F_BufferGetType, 1);
    Builtin_Register("buffer_get_alignment", F_BufferGetAlignment, 1);
    Builtin_Register("buffer_fill", F_BufferFill, 5);
    Builtin_Register("buffer_get_size", F_BufferGetSize, 1);
    Builtin_Register("buffer_tell", F_BufferTell, 1);
    Builtin_Register("buffer_resize", F_BufferResize, 2);
    Builtin_Register("buffer_md5", F_BufferMd5, 3);
    Builtin_Register("buffer_sha1", F_BufferSha1, 3);
    Builtin_Register("buffer_crc32", F_BufferCrc32, 3);
    Builtin_Register("buffer_base64_encode", F_BufferBase64Encode, 3);
    Builtin_Register("buffer_base64_decode", F_BufferBase64Decode, 1);
    Builtin_Register("buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3);
    Builtin_Register("buffer_sizeof", F_BufferSizeof, 1);
    Builtin_Register("buffer_get_address", F_BufferGetAddress, 1);
    Builtin_Register("buffer_get_surface", F_BufferGetSurface, 3);
    Builtin_Register("buffer_set_surface", F_BufferSetSurface, 3);
    Builtin_Register("buffer_set_used_size", F_BufferSetUsedSize, 2);
    Builtin_Register("buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3);
    Builtin_Register("buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5);
    Builtin_Register("buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5);
    Builtin_Register("buffer_compress", F_BufferCompress, 3);
    Builtin_Register("buffer_decompress", F_BufferDecompress, 1);
}
