// Script-built geometry: 100k (position, colour, texcoord) vertices per frame through the unchecked
// typed entries, the validating handlers called by name and a plain loop doing the same work per
// vertex (three out-of-line calls that check the room and append to a std::vector); a submission of
// 16383 vertices against a memcpy of the same bytes plus one reservation; and a frozen draw against
// the bare GL calls it makes.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_gl_window.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "gfx/gl_draw.h"
#include "gfx/gl_texture.h"
#include "gfx/gl_vertex_buffer.h"
#include "gfx/gpu_state.h"
#include "gfx/shader_manager.h"
#include "gfx/vertex_batch.h"
#include "gfx/vertex_buffer.h"
#include "gfx/vertex_format.h"

namespace {

// Times the filling and drawing of vertex buffers against hand-written loops and raw GL. Format()
// builds the one vertex layout and registers the vertex built-ins on its first call, so it has to
// run before a built-in is looked up by name. Context() sets up GL once, and the benchmarks that
// submit, reserve or draw skip themselves when that fails. FilledBuffer gives those benchmarks
// finished data, which keeps the filling out of their timed loops. The layout takes 20 bytes per
// vertex: 8 for position, 4 for colour and 8 for texcoord.
constexpr int kVertices = 100000;

// An unmapped window carrying a context that draws into a 256x256 framebuffer object.
struct BenchContext {
    bool ok = false;
    BenchContext() {
        // The GL calls that follow need a current context, so a failure returns here and leaves ok
        // false.
        if (!Bench_MakeCurrentWindow(256, 256)) return;
        Bench_DrawOffscreen(256, 256);
        ResetDefaultTexture();
        Graphics_GenerateBuiltinShaders();
        GPUState::Reset();
        ok = true;
    }
};

// The static is built on the first call and lives until the process ends, so the benchmarks that
// call this share one window and one set of shaders.
BenchContext& Context() {
    static BenchContext context;
    return context;
}

// The (position, colour, texcoord) format and the built-ins, once.
int Format() {
    // The lambda runs on the first call only; later calls return the stored id. The format is
    // handed to VertexFormat_Register and not deleted here, and its id is read last, once it has
    // been registered.
    static const int id = [] {
        VertexFormat_RegisterFunctions();
        VertexBuffer_RegisterFunctions();
        auto* f = new VertexFormat;
        VertexFormat_AddElement(f, kVertexFloat2, kUsagePosition, 1);
        VertexFormat_AddElement(f, kVertexColour, kUsageColour, 2);
        VertexFormat_AddElement(f, kVertexFloat2, kUsageTextureCoord, 4);
        VertexFormat_Register(f);
        VertexFormat_BuildGLElements(f);
        return f->id;
    }();
    return id;
}

// The plain loop: one out-of-line append per element.
struct PlainBuffer {
    std::vector<uint8_t> bytes;
};
// Inlining would let the compiler merge the three appends of a vertex into one store, and the loop
// would no longer pay for a call per element.
[[gnu::noinline]] void PlainAppend(PlainBuffer& b, const void* data, size_t size) {
    // Grows by half plus 20 bytes. After 1638 vertices the buffer holds 32760 bytes; the next
    // position fills it to exactly 32768 and still fits, then the colour needs 32772 and the
    // capacity goes to 32768 * 3 / 2 + 20 = 49172.
    if (b.bytes.capacity() < b.bytes.size() + size) b.bytes.reserve(b.bytes.capacity() * 3 / 2 + 20);
    const size_t at = b.bytes.size();
    // The data pointer is taken after this, because growing may have moved the bytes.
    b.bytes.resize(at + size);
    std::memcpy(b.bytes.data() + at, data, size);
}
[[gnu::noinline]] void PlainPosition(PlainBuffer& b, float x, float y) {
    const float v[2] = {x, y};
    PlainAppend(b, v, sizeof v);
}
[[gnu::noinline]] void PlainColour(PlainBuffer& b, uint32_t colour) {
    PlainAppend(b, &colour, 4);
}
[[gnu::noinline]] void PlainTexcoord(PlainBuffer& b, float u, float v) {
    const float w[2] = {u, v};
    PlainAppend(b, w, sizeof w);
}

void BM_PlainLoop(benchmark::State& state) {
    PlainBuffer b;
    b.bytes.reserve(32768);
    for (auto _ : state) {
        // clear keeps the capacity, so growth is paid in the first pass and later passes only
        // append.
        b.bytes.clear();
        for (int i = 0; i < kVertices; ++i) {
            PlainPosition(b, static_cast<float>(i), 1.0f);
            PlainColour(b, 0xFFFFFFFFu);
            PlainTexcoord(b, 0.5f, 0.5f);
        }
        benchmark::DoNotOptimize(b.bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_PlainLoop);

void BM_UncheckedTypedEntries(benchmark::State& state) {
    const int format = Format();
    const int32_t vb = VertexBuffer_Create(32768);
    for (auto _ : state) {
        VertexBegin(vb, format);
        for (int i = 0; i < kVertices; ++i) {
            VertexPosition(vb, static_cast<float>(i), 1.0f);
            VertexColour(vb, 0xFFFFFF, 1.0);
            VertexTexcoord(vb, 0.5f, 0.5f);
        }
        VertexEnd(vb);
        benchmark::DoNotOptimize(VertexBuffer_Get(vb)->data);
    }
    VertexBuffer_Free(vb);
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_UncheckedTypedEntries);

void BM_ValidatingHandlers(benchmark::State& state) {
    // This must come before the lookups below, since the first call is what registers the
    // built-ins.
    const int format = Format();
    VertexBuffer_SetErrorChecking(true);
    const int32_t vb = VertexBuffer_Create(32768);
    int32_t position = -1, colour = -1, texcoord = -1;
    // The names are resolved outside the timed loop, so the loop measures calls by id and not the
    // search for a name.
    Builtin_FindId("vertex_position", &position);
    Builtin_FindId("vertex_colour", &colour);
    Builtin_FindId("vertex_texcoord", &texcoord);
    RValue args[3] = {RValue_Real(vb), RValue_Real(0), RValue_Real(0)};
    // The pointers refer to the args array itself, so changing an element in place is enough to
    // change what the next call receives.
    RValue* pointers[3] = {&args[0], &args[1], &args[2]};
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        VertexBegin(vb, format);
        for (int i = 0; i < kVertices; ++i) {
            args[1] = RValue_Real(i);
            args[2] = RValue_Real(1);
            Builtin_Call(nullptr, nullptr, result, 3, position, pointers);
            // The third argument is still the 1 set for the position call, which matches the 1.0
            // that the typed entry passes with the colour.
            args[1] = RValue_Real(0xFFFFFF);
            Builtin_Call(nullptr, nullptr, result, 3, colour, pointers);
            args[1] = RValue_Real(0.5);
            args[2] = RValue_Real(0.5);
            Builtin_Call(nullptr, nullptr, result, 3, texcoord, pointers);
        }
        VertexEnd(vb);
    }
    VertexBuffer_Free(vb);
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_ValidatingHandlers);

// A multiple of three, so the triangle list has no partial triangle: 16383 / 3 = 5461 triangles,
// and 16383 * 20 = 327660 bytes.
constexpr int kPiece = 16383;

// Returns a closed buffer that the caller has to free. Positions wrap to stay within 0 to 255
// across and 0 to 199 down: vertex 300 lands at (44, 100).
int32_t FilledBuffer(int count) {
    const int32_t vb = VertexBuffer_Create(32768);
    VertexBegin(vb, Format());
    for (int i = 0; i < count; ++i) {
        VertexPosition(vb, static_cast<float>(i % 256), static_cast<float>(i % 200));
        VertexColour(vb, 0xFFFFFF, 1.0);
        VertexTexcoord(vb, 0.5f, 0.5f);
    }
    VertexEnd(vb);
    return vb;
}

void BM_Submit(benchmark::State& state) {
    if (!Context().ok) return state.SkipWithError("no GL context");
    const int32_t vb = FilledBuffer(kPiece);
    int32_t submit = -1;
    Builtin_FindId("vertex_submit", &submit);
    RValue args[3] = {RValue_Real(vb), RValue_Real(kPrimTriangleList), RValue_Real(-1)};
    RValue* pointers[3] = {&args[0], &args[1], &args[2]};
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        Builtin_Call(nullptr, nullptr, result, 3, submit, pointers);
        // The reset is inside the timed loop here and in the memcpy baseline, so its cost is in
        // both figures.
        Graphics_ResetBatch();
    }
    VertexBuffer_Free(vb);
}
BENCHMARK(BM_Submit);

void BM_SubmitBaselineMemcpy(benchmark::State& state) {
    if (!Context().ok) return state.SkipWithError("no GL context");
    const int32_t vb = FilledBuffer(kPiece);
    // The pointer is fetched once and stays in use for the whole loop, as nothing touches the
    // buffer until it is freed at the end.
    const VertexBuffer* b = VertexBuffer_Get(vb);
    for (auto _ : state) {
        void* to = Graphics_ReserveVertices(kPrimTriangleList, nullptr, Format(), kPiece);
        // The reservation is counted in vertices but the copy in bytes, so kPiece and the filled
        // length have to describe the same data.
        std::memcpy(to, b->data, b->writePosition);
        benchmark::DoNotOptimize(to);
        Graphics_ResetBatch();
    }
    VertexBuffer_Free(vb);
}
BENCHMARK(BM_SubmitBaselineMemcpy);

constexpr int kFrozen = 3000;

void BM_FrozenDraw(benchmark::State& state) {
    if (!Context().ok) return state.SkipWithError("no GL context");
    const int32_t vb = FilledBuffer(kFrozen);
    VertexBuffer_Freeze(VertexBuffer_Get(vb));
    // Read after the freeze and used only until VertexBuffer_Free below.
    const GLVertexBuffer* gl = VertexBuffer_Get(vb)->glBuffer;
    for (auto _ : state) {
        GLVertexBuffer_Draw(kPrimTriangleList, kFrozen, Format(), nullptr, gl);
        // Waits for the GPU, so each iteration includes the finished draw and not just the queuing
        // of commands.
        glFinish();
    }
    VertexBuffer_Free(vb);
}
BENCHMARK(BM_FrozenDraw);

// The GL calls of a frozen draw without the state the engine applies around them.
void BM_FrozenDrawBaselineGL(benchmark::State& state) {
    if (!Context().ok) return state.SkipWithError("no GL context");
    const int32_t vb = FilledBuffer(kFrozen);
    VertexBuffer_Freeze(VertexBuffer_Get(vb));
    const GLVertexBuffer* gl = VertexBuffer_Get(vb)->glBuffer;
    // One engine draw leaves its program, texture and uniforms current.
    GLVertexBuffer_Draw(kPrimTriangleList, kFrozen, Format(), nullptr, gl);
    // Reads back what that draw left bound, so the raw loop runs the same program with the same
    // texture.
    GLint program = 0, texture = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    const GLint position = glGetAttribLocation(static_cast<GLuint>(program), "in_Position");
    const GLint colour = glGetAttribLocation(static_cast<GLuint>(program), "in_Colour");
    const GLint uv = glGetAttribLocation(static_cast<GLuint>(program), "in_TextureCoord");
    for (auto _ : state) {
        glUseProgram(static_cast<GLuint>(program));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        // glVertexAttribPointer records the buffer bound at the time of the call, so this bind has
        // to come before the attribute loop.
        glBindBuffer(GL_ARRAY_BUFFER, *gl->name);
        const GLint locations[3] = {position, colour, uv};
        const GLint sizes[3] = {2, 4, 2};
        const GLenum types[3] = {GL_FLOAT, GL_UNSIGNED_BYTE, GL_FLOAT};
        // Byte offsets within the 20-byte vertex: position at 0, colour after its 8 bytes,
        // texcoord after 4 more at 12. They must follow the element order in Format().
        const uintptr_t offsets[3] = {0, 8, 12};
        for (int i = 0; i < 3; ++i) {
            // glGetAttribLocation gives -1 for an attribute the linked program does not use, and
            // that is no valid index for the calls below.
            if (locations[i] < 0) continue;
            glEnableVertexAttribArray(static_cast<GLuint>(locations[i]));
            // Only the colour (i == 1) is normalised, which turns its bytes from 0 to 255 into 0.0
            // to 1.0.
            glVertexAttribPointer(static_cast<GLuint>(locations[i]), sizes[i], types[i], i == 1, 20,
                                  reinterpret_cast<const void*>(offsets[i]));
        }
        glDrawArrays(GL_TRIANGLES, 0, kFrozen);
        for (GLint l : locations)
            if (l >= 0) glDisableVertexAttribArray(static_cast<GLuint>(l));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
    }
    VertexBuffer_Free(vb);
}
BENCHMARK(BM_FrozenDrawBaselineGL);

}  // namespace
