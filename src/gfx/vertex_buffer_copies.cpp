/*
 * These built-ins copy the finished vertices of a vertex buffer into an ordinary buffer, either a
 * new one or one that exists. Each handler reads its arguments, runs its checks in order and stops
 * at the first that fails, so the range arithmetic only sees a non-empty buffer, a known format
 * and a start vertex inside the content. RangeOf turns vertex numbers into byte positions with the
 * format's stride, and the bytes then go out through Buffer_CopyFromMemory. The vertex buffer is
 * only read, and no state is kept here between calls.
 */
#include "gfx/vertex_buffer_copies.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/arg_access.h"
#include "core/buffer.h"
#include "core/runtime_error.h"
#include "gfx/hooks.h"
#include "gfx/vertex_buffer.h"
#include "gfx/vertex_format.h"

namespace {

// The vertices [first, first + count) of a finished vertex buffer, checked against its block.
struct VertexRange {
    // Points into the vertex buffer's own block, so a range is for immediate use and must not
    // outlive that block.
    const uint8_t* content = nullptr;
    int64_t content_bytes = 0;  // bytes per vertex x the buffer's vertex count, within the block
    int64_t offset = 0;
    int64_t bytes = 0;
};

// A vertex buffer without vertices or without finished content has nothing to copy.
bool IsEmpty(const VertexBuffer& vertices) {
    // The format test matters on its own: without a content format there is no stride to turn
    // vertex numbers into bytes.
    return vertices.vertexCount < 1 || vertices.contentFormatId == -1;
}

// Vertices from `first`, the count shortened to those after it.
VertexRange RangeOf(const VertexBuffer& vertices, const VertexFormat& format, int32_t first, int32_t count) {
    const int64_t stride = format.stride;
    // Subtracted in 64 bits. With 10 vertices of stride 20, first 7 and count 5 give min(5, 3) = 3
    // vertices, so offset 140 and bytes 60. Callers must pass first below vertexCount, or the
    // count drops to zero or less.
    const int64_t counted = std::min<int64_t>(count, int64_t{vertices.vertexCount} - first);
    VertexRange range;
    range.content = vertices.data;
    // Null data counts as a block of zero bytes, so a range with bytes in it then fails the later
    // test against content_bytes. A block shorter than the vertices caps the value in the same
    // way.
    range.content_bytes =
        std::min<int64_t>(stride * vertices.vertexCount, vertices.data ? vertices.capacity : 0);
    range.offset = stride * first;
    range.bytes = stride * counted;
    return range;
}

// A new buffer holding the range's bytes, or -1 after the message when none was made.
int32_t CreateFromVertices(const VertexRange& range, int32_t kind, int32_t alignment) {
    constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
    // Both tests run before the create call, so a range that does not fit leaves no unfilled
    // buffer behind. The sums are formed in 64 bits and cannot wrap before they are compared.
    const int32_t id = range.bytes + Buffer_RoundAlignment(alignment) <= kLargest &&
                               range.offset + range.bytes <= range.content_bytes
                           ? Gfx_BufferCreate(static_cast<int32_t>(range.bytes), kind, alignment)
                           : -1;
    if (id < 0) {
        Runtime_Error("buffer_create_from_vertex_buffer: Error occurred created buffer");
        return -1;
    }
    // Narrowing content_bytes relies on blocks staying within kVertexBufferMaxBytes, which is
    // INT32_MAX.
    Buffer_CopyFromMemory(Gfx_BufferGet(id), range.content, static_cast<int32_t>(range.content_bytes),
                          static_cast<int32_t>(range.offset), static_cast<int32_t>(range.bytes), 0, false,
                          false, false);
    return id;
}

// Tests the range only: 3 passes as well as 4.
bool AlignmentValid(int32_t alignment) {
    return alignment >= 1 && alignment <= 1024;
}

}  // namespace

void F_BufferCreateFromVertexBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Set before the checks so that every early return hands -1 to the script.
    result = RValue_Real(-1);
    const VertexBuffer* vertices = VertexBuffer_Get(Arg_GetInt32(args, 0));
    const int32_t kind = Arg_GetInt32(args, 1);
    const int32_t alignment = Arg_GetInt32(args, 2);
    if (!vertices) {
        Runtime_Error("buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.");
        return;
    }
    // The flag decides, not the data: a frozen buffer still has its vertices in memory but is
    // refused.
    if (vertices->frozen) {
        Runtime_Error("buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer.");
        return;
    }
    if (IsEmpty(*vertices)) {
        Runtime_Error("buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer.");
        return;
    }
    if (!AlignmentValid(alignment)) {
        Runtime_Error("buffer_create_from_vertex_buffer: Illegal alignment size");
        return;
    }
    const VertexFormat* format = VertexFormat_Find(vertices->contentFormatId);
    if (!format) {
        Runtime_Error("buffer_create_from_vertex_buffer: vertex format is invalid.");
        return;
    }
    result = RValue_Real(
        CreateFromVertices(RangeOf(*vertices, *format, 0, vertices->vertexCount), kind, alignment));
}

void F_BufferCreateFromVertexBufferExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    const VertexBuffer* vertices = VertexBuffer_Get(Arg_GetInt32(args, 0));
    const int32_t kind = Arg_GetInt32(args, 1);
    const int32_t alignment = Arg_GetInt32(args, 2);
    const int32_t first = Arg_GetInt32(args, 3);
    const int32_t count = Arg_GetInt32(args, 4);
    if (!vertices) {
        Runtime_Error("buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist.");
        return;
    }
    if (vertices->frozen) {
        Runtime_Error("buffer_create_from_vertex_buffer_ext: Can't create buffer from frozen vertex buffer.");
        return;
    }
    if (IsEmpty(*vertices)) {
        Runtime_Error("buffer_create_from_vertex_buffer_ext: Can't create buffer from empty vertex buffer.");
        return;
    }
    if (!AlignmentValid(alignment)) {
        Runtime_Error("buffer_create_from_vertex_buffer_ext: Illegal alignment size");
        return;
    }
    // Tested apart from the start vertex because RangeOf only ever lowers the count; zero or less
    // would become zero or negative bytes.
    if (count < 1) {
        Runtime_Error("buffer_create_from_vertex_buffer_ext: Specified number of verts invalid.");
        return;
    }
    // Together with the count test this leaves at least one vertex to copy. A count running past
    // the end is no error and is cut to the vertices left.
    if (first < 0 || first >= vertices->vertexCount) {
        Runtime_Error("buffer_create_from_vertex_buffer_ext: Specified start vertex out of range.");
        return;
    }
    const VertexFormat* format = VertexFormat_Find(vertices->contentFormatId);
    if (!format) {
        Runtime_Error("buffer_create_from_vertex_buffer_ext: vertex format is invalid.");
        return;
    }
    result = RValue_Real(CreateFromVertices(RangeOf(*vertices, *format, first, count), kind, alignment));
}

// Unlike the two creating handlers, this one leaves result untouched.
void F_BufferCopyFromVertexBuffer(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const VertexBuffer* vertices = VertexBuffer_Get(Arg_GetInt32(args, 0));
    const int32_t first = Arg_GetInt32(args, 1);
    const int32_t count = Arg_GetInt32(args, 2);
    const int32_t destination_id = Arg_GetInt32(args, 3);
    const int32_t destination_offset = Arg_GetInt32(args, 4);
    if (!vertices) {
        Runtime_Error("buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index");
        return;
    }
    if (vertices->frozen) {
        Runtime_Error("buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer.");
        return;
    }
    if (IsEmpty(*vertices)) {
        Runtime_Error("buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer.");
        return;
    }
    if (count < 1) {
        Runtime_Error("buffer_copy_from_vertex_buffer: Specified number of verts invalid.");
        return;
    }
    if (first < 0 || first >= vertices->vertexCount) {
        Runtime_Error("buffer_copy_from_vertex_buffer: Specified start vertex out of range.");
        return;
    }
    const VertexFormat* format = VertexFormat_Find(vertices->contentFormatId);
    if (!format) {
        Runtime_Error("buffer_copy_from_vertex_buffer: vertex format is invalid.");
        return;
    }
    // Looked up after the vertex checks, so a call wrong on both sides reports the vertex side.
    IBuffer* destination = Gfx_BufferGet(destination_id);
    if (!destination) {
        Runtime_Error("buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index");
        return;
    }
    const VertexRange range = RangeOf(*vertices, *format, first, count);
    // A range the block does not hold, or one past 32 bits, copies nothing.
    if (range.content_bytes > std::numeric_limits<int32_t>::max() ||
        range.offset + range.bytes > range.content_bytes)
        return;
    // The destination offset goes on as the script gave it; the range checks above concern the
    // source alone.
    Buffer_CopyFromMemory(destination, range.content, static_cast<int32_t>(range.content_bytes),
                          static_cast<int32_t>(range.offset), static_cast<int32_t>(range.bytes),
                          destination_offset, true, destination->kind == kBufferKindWrap, false);
}
