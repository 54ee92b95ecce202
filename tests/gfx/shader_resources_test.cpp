// Game shaders packed from the GLSL files beside this test into a "SHDR" chunk, loaded, selected
// and fed by the engine on the real driver; the chunk's layout and its bad entries; the "Shaders.."
// built-ins.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/builtin_table.h"
#include "core/game_data_reader.h"
#include "core/little_endian.h"
#include "gfx/gl_backend_fixture.h"
#include "gfx/gl_texture.h"
#include "gfx/script_call.h"
#include "gfx/shader.h"
#include "gfx/shader_builtins.h"
#include "gfx/texture_table.h"
#include "pack/shader_chunk_writer.h"
#include "support/script_error_catch.h"
#include "support/test_support.h"

namespace {

using gfx_test::BackEndTest;
using gfx_test::Call;
using gfx_test::Captured;
using gfx_test::Number;
using gfx_test::Value;

// The shader built-ins join the table after the "3D.." ones, so the by-name calls reach both.
int32_t FirstShaderBuiltin() {
    // The static runs this lambda once per process, so each test can call the function without
    // registering the names twice. The count is read between the two registrations, which makes it
    // the table index of the first shader entry.
    static const int32_t first = [] {
        gfx_test::First3DBuiltin();
        const int32_t count = g_BuiltinTable.count;
        InitShaderFunctions();
        return count;
    }();
    return first;
}

Value V(int number) {
    return Value(static_cast<double>(number));
}

// r is freed before v is returned, so this relies on the Value holding its own hold on the string.
Value Text(const char* text) {
    RValue r = RValue_Undefined();
    RValue_InitString(&r, text);
    Value v(r);
    RValue_Free(&r);
    return v;
}

// Builds the 64-bit integer kind by hand, because a double keeps whole numbers exactly only up to
// 2^53 and a handle must come back bit for bit.
Value Handle(int64_t handle) {
    RValue r = RValue_Undefined();
    r.v64 = handle;
    r.flags = 0;
    r.kind = kValueInt64;
    return Value(r);
}

// A file that can't be opened gives an empty string. That is recorded as a failure naming the
// file, but the caller still carries on with the empty text.
std::string Glsl(const char* file) {
    std::ifstream in(std::string(TESSEL_SOURCE_DIR) + "/tests/gfx/shaders/" + file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << file;
    return text.str();
}

// A missing chunk is recorded as a failure without stopping the test.
GameDataChunk ShaderChunk(const std::vector<uint8_t>& bytes) {
    GameDataChunk chunk{};
    EXPECT_TRUE(tessel_test::FindChunk(bytes, "SHDR", &chunk));
    return chunk;
}

std::vector<uint8_t> Pack(const std::vector<pack::ShaderRecord>& shaders) {
    pack::GameDataWriter w;
    pack::WriteShaderChunk(w, shaders);
    return w.Build();
}

bool Load(const std::vector<uint8_t>& bytes, std::string* error) {
    GameDataImage image(bytes.data(), bytes.size());
    return Shader_LoadChunk(image, ShaderChunk(bytes), error);
}

// Within one step of eight-bit rounding, channel by channel.
bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
        // Both bytes become int before the subtraction, since unsigned 0x7F - 0x80 would wrap to a
        // huge number instead of -1. So 0x7F against 0x80 passes and 0x7E against 0x80 does not.
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -1 || d > 1) return false;
    }
    return true;
}

// Records are compiled as they are read, so even the layout tests run on a GL context.
class ShaderChunkTest : public BackEndTest {
protected:
    // The base fixture comes first because loading a shader compiles it, and that needs the GL
    // context.
    void SetUp() override {
        BackEndTest::SetUp();
        FirstShaderBuiltin();
    }
    // The reverse of SetUp: the shaders own GL programs, so they are freed before the base fixture
    // is torn down.
    void TearDown() override {
        Shader_FreeAll();
        BackEndTest::TearDown();
    }
    // A member rather than a local of the test body, so the last packed file still exists while
    // TearDown frees the records read from it.
    std::vector<uint8_t> bytes_;
};

TEST_F(ShaderChunkTest, RegistersTheSeventeenNamesInOrder) {
    // An argument count of -1 marks a call that takes a varying number: the two such built-ins are
    // called further down with a handle and one to four values.
    const std::pair<const char*, int> expected[] = {
        {"shader_set", 1},
        {"shader_get_name", 1},
        {"shader_reset", 1},
        {"shader_current", 0},
        {"shader_get_uniform", 2},
        {"shader_get_sampler_index", 2},
        {"shader_set_uniform_i", -1},
        {"shader_set_uniform_i_array", 2},
        {"shader_set_uniform_f", -1},
        {"shader_set_uniform_f_array", 2},
        {"shader_set_uniform_matrix", 1},
        {"shader_set_uniform_matrix_array", 2},
        {"shader_is_compiled", 1},
        {"shaders_are_supported", 0},
        {"texture_set_stage", 2},
        {"texture_get_texel_width", 1},
        {"texture_get_texel_height", 1},
    };
    const int32_t first = FirstShaderBuiltin();
    int32_t i = first;
    for (const auto& [name, count] : expected) {
        // Fatal on purpose: with too few entries registered, the next lines would read past the
        // end of the table.
        ASSERT_LT(i, g_BuiltinTable.count);
        EXPECT_STREQ(g_BuiltinTable.entries[i].name, name);
        EXPECT_EQ(g_BuiltinTable.entries[i].argumentCount, count) << name;
        ++i;
    }
}

// Packs six records, one of them empty, and expects five shaders with ids 0 to 4 in file order.
// Each record exercises a different optional part of the layout, and the checks below go through
// them by id.
TEST_F(ShaderChunkTest, ReadsEntriesInOrderSkippingEmptyOffsets) {
    const std::string vs = Glsl("passthrough.vsh");
    const std::string fs = Glsl("engine_uniforms.fsh");
    pack::ShaderRecord a = pack::GlslShader("shd_Glow", vs, fs);
    a.type = 0x7;
    a.sources[0] = "es vertex";
    // The loader keeps the vertex and fragment texts in fields of their own and closes the gap
    // they leave. Of the eight source slots, slot 0 stays otherSources[0], while slot 7 becomes
    // otherSources[5].
    a.sources[7] = "last text";
    // The missing middle name must keep its place: the count stays 3, slot 1 reads back as null
    // and in_Colour remains at index 2.
    a.attributes = {std::string("in_Position"), std::nullopt, std::string("in_Colour")};
    pack::ShaderRecord empty;
    empty.empty = true;
    // Differs from the first name only in the case of one letter, so the lookups below fail if the
    // comparison ignores case.
    pack::ShaderRecord b = pack::GlslShader("shd_glow", vs, fs);
    // The largest type that leaves bit 31 clear. The record is extended as well, so reading
    // 0x7fffffff back shows that the mark for the extra data does not leak into the type.
    b.type = 0x7fffffff;
    b.extended = true;
    b.version = 1;
    // Blocks 0 and 3 have different lengths, 3 and 5, with nothing between them, so a size or
    // offset taken from the neighbouring block would show.
    b.blocks[0] = {1, 2, 3};
    b.blocks[3] = {9, 9, 9, 9, 9};
    b.further[0] = {7};  // version 1 writes and reads no further offsets
    pack::ShaderRecord c = pack::GlslShader("shd_c", vs, fs);
    c.extended = true;
    c.version = 2;
    c.blocks[1] = {4, 5};
    c.further[0] = {0xAA};
    c.further[1] = {0xBB, 0xCC};
    pack::ShaderRecord d = pack::GlslShader("shd_plain", vs, fs);
    d.trailing = {2, 100, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // looks like a block, but bit 31 is clear
    pack::ShaderRecord e = pack::GlslShader("shd_v0", vs, fs);
    e.extended = true;
    // Marked as extended, but version 0 carries no blocks, so the trailing bytes must not be read
    // as any.
    e.version = 0;
    e.trailing = {100, 4};
    bytes_ = Pack({a, empty, b, c, d, e});
    std::string error;
    ASSERT_TRUE(Load(bytes_, &error)) << error;
    // Fatal, because the lines below dereference the records of ids 0 to 4. The empty record takes
    // no id, so b is 1, c is 2, d is 3 and e is 4.
    ASSERT_EQ(g_ShaderTable.count, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Shader_Get(i)->id, i);

    const Shader* s0 = Shader_Get(0);
    EXPECT_STREQ(s0->name, "shd_Glow");
    EXPECT_EQ(s0->type, 7);
    EXPECT_STREQ(s0->otherSources[0], "es vertex");
    EXPECT_EQ(s0->otherSources[1], nullptr);
    EXPECT_STREQ(s0->otherSources[5], "last text");
    EXPECT_EQ(std::string(s0->vertexSource), vs);
    EXPECT_EQ(std::string(s0->fragmentSource), fs);
    ASSERT_EQ(s0->attributeCount, 3);
    EXPECT_STREQ(s0->attributeNames[0], "in_Position");
    EXPECT_EQ(s0->attributeNames[1], nullptr);
    EXPECT_STREQ(s0->attributeNames[2], "in_Colour");
    EXPECT_EQ(s0->dataBlocks[0], nullptr);

    const Shader* s1 = Shader_Get(1);
    EXPECT_EQ(s1->type, 0x7fffffff);
    ASSERT_NE(s1->dataBlocks[0], nullptr);
    EXPECT_EQ(std::memcmp(s1->dataBlocks[0], "\x01\x02\x03", 3), 0);
    EXPECT_EQ(s1->dataBlockSizes[0], 3);
    EXPECT_EQ(s1->dataBlocks[1], nullptr);
    EXPECT_EQ(s1->dataBlockSizes[3], 5);
    EXPECT_EQ(s1->furtherData[0], nullptr);

    const Shader* s2 = Shader_Get(2);
    EXPECT_EQ(s2->type, 1);
    EXPECT_EQ(s2->dataBlockSizes[1], 2);
    ASSERT_NE(s2->furtherData[0], nullptr);
    ASSERT_NE(s2->furtherData[1], nullptr);
    // The record gives no length for the further data, so only the first byte of each piece is
    // compared.
    EXPECT_EQ(*static_cast<const uint8_t*>(s2->furtherData[0]), 0xAA);
    EXPECT_EQ(*static_cast<const uint8_t*>(s2->furtherData[1]), 0xBB);

    // Ids 3 and 4 are the plain record and the version 0 record, both with trailing bytes that
    // resemble block data. Neither may end up with a block.
    for (int id : {3, 4}) {
        const Shader* s = Shader_Get(id);
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(s->dataBlocks[b], nullptr) << id;
            EXPECT_EQ(s->dataBlockSizes[b], 0) << id;
        }
        EXPECT_EQ(s->furtherData[0], nullptr) << id;
    }

    // Exact names only.
    EXPECT_EQ(Shader_Find("shd_Glow"), 0);
    EXPECT_EQ(Shader_Find("shd_glow"), 1);
    EXPECT_EQ(Shader_Find("shd_GLOW"), -1);
    EXPECT_EQ(Shader_Find("shd_Glo"), -1);
    EXPECT_STREQ(Shader_GetName(3), "shd_plain");
    // An id out of range gives a placeholder from the C++ call, whereas the script built-in below
    // raises an error for the same ids.
    EXPECT_STREQ(Shader_GetName(5), "<undefined>");
    EXPECT_STREQ(Shader_GetName(-1), "<undefined>");
    EXPECT_TRUE(Shader_Exists(4));
    EXPECT_FALSE(Shader_Exists(5));
    const Value name = Call("shader_get_name", {1});
    EXPECT_STREQ(RValue_StringText(&name.value), "shd_glow");
    EXPECT_EQ(ScriptErrorOf([] { Call("shader_get_name", {5}); }), "Illegal shader index 5");
    EXPECT_EQ(ScriptErrorOf([] { Call("shader_get_name", {-1}); }), "Illegal shader index -1");

    // Reading again frees the earlier records and starts the ids at 0.
    bytes_ = Pack({pack::GlslShader("only", vs, fs)});
    ASSERT_TRUE(Load(bytes_, &error)) << error;
    EXPECT_EQ(g_ShaderTable.count, 1);
    EXPECT_EQ(Shader_Find("shd_Glow"), -1);
    EXPECT_EQ(Shader_Find("only"), 0);
}

// A field of the first entry overwritten with a bad value; the load stops with its message.
struct BadEntryCase {
    const char* label;
    int word;  // entry word to overwrite; -2 the entry count, -1 the entry offset
    uint32_t value;
    // Searched for inside the error rather than compared with all of it, so a case need not spell
    // out offsets that depend on how the file was packed.
    const char* message;
};

TEST_F(ShaderChunkTest, RefusesEntriesThatLeaveTheFile) {
    // The values are picked to get past careless checks. 0x7FFFFFF0 is still positive as a signed
    // number, and as a size it overflows a signed 32-bit sum with any offset from 16 up. Offset 4
    // lies inside the file but before the chunk, so a test against the file size alone would let
    // it through.
    const BadEntryCase cases[] = {
        {"count", -2, 1000, "SHDR: entry count 1000 runs past the end of the chunk"},
        {"negative count", -2, 0x80000000u, "is negative"},
        {"entry offset", -1, 0x7FFFFFF0u, "SHDR: shader entry offset outside the chunk at offset 0x"},
        {"entry before the chunk", -1, 4, "shader entry offset outside the chunk"},
        {"name", 0, 0x7FFFFFF0u, "SHDR: shader name (string offset 0x7ffffff0 is not a string of the file)"},
        {"source", 5, 0xFFFFFFFFu, "SHDR: shader source"},
        {"attribute count", 10, 0x10000000u, "SHDR: shader attribute count runs past the end of the chunk"},
        {"negative attribute count", 10, 0xFFFFFFFFu, "shader attribute count is negative"},
        {"attribute name", 11, 0x7FFFFFF0u, "SHDR: shader attribute name"},
        {"data block", 13, 0x7FFFFFF0u, "SHDR: shader data block outside the file"},
        {"data block size", 14, 0x7FFFFFF0u, "SHDR: shader data block outside the file"},
        {"further data", 21, 0x7FFFFFF0u, "SHDR: shader data offset outside the file"},
        {"second further data", 23, 0x7FFFFFF0u, "SHDR: shader data offset outside the file"},
    };
    pack::ShaderRecord good = pack::GlslShader("good", "void main(){}", "void main(){}");
    // The word numbers in the table hold for a record with exactly one attribute. Its name is word
    // 11, the four offset and size pairs of the blocks are words 13 to 20, and the further data
    // offsets are words 21 and 23. A second attribute would push everything after word 11 along by
    // one.
    good.attributes = {std::string("in_Position")};
    good.extended = true;
    good.version = 2;
    good.blocks[0] = {1, 2, 3, 4};
    good.further[0] = {5};
    good.further[1] = {6};
    const std::vector<uint8_t> clean = Pack({good});
    const GameDataChunk chunk = ShaderChunk(clean);
    // The chunk starts with the entry count, followed by the entry offsets, so the first offset is
    // 4 bytes in. It counts from the start of the file, not of the chunk.
    const uint32_t entry = LE_ReadU32(clean.data() + chunk.offset + 4);
    for (const BadEntryCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts again from the good file, so the error can come only from the one word
        // changed.
        bytes_ = clean;
        // Word 10, for example, is written at entry + 40. The two negative numbers pick the words
        // at the head of the chunk, which lie outside the entry.
        const uint32_t at = c.word == -2   ? chunk.offset
                            : c.word == -1 ? chunk.offset + 4
                                           : entry + 4 * c.word;
        LE_WriteU32(bytes_.data() + at, c.value);
        std::string error;
        EXPECT_FALSE(Load(bytes_, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Checked for each case, so the errors whose expected text leaves the position out must
        // still give one.
        EXPECT_NE(error.find(" at offset 0x"), std::string::npos) << error;
    }
    // Source text that runs to the end of the file unterminated.
    pack::GameDataWriter w;
    pack::WriteShaderChunk(w, {good});
    bytes_ = w.Build();
    // Word 4 of the entry is the offset of one of the source texts. Cutting the file 3 bytes after
    // it leaves "voi" with no terminating zero.
    const uint32_t source = LE_ReadU32(bytes_.data() + entry + 4 * 4);
    bytes_.resize(source + 3);
    // Bytes 4 to 7 hold the size of everything after the 8-byte file header, so a file of 1000
    // bytes stores 992. It is corrected after the cut so that the load fails on the string and not
    // on a size that disagrees with the buffer.
    LE_WriteU32(bytes_.data() + 4, static_cast<uint32_t>(bytes_.size() - 8));
    std::string error;
    // Load would look for the chunk in the shortened file, so the loader is called directly with
    // the chunk found in the good file. The same record packs to the same layout, so that chunk
    // and entry still apply.
    GameDataImage image(bytes_.data(), bytes_.size());
    EXPECT_FALSE(Shader_LoadChunk(image, chunk, &error));
}

// Loaded shaders drawn on the real driver.
class ShaderResourcesTest : public ShaderChunkTest {
protected:
    // These are the positions in the list SetUp packs. They serve as shader ids because none of
    // those records is empty; reordering the list means changing the numbers too.
    enum : int { kEngine = 0, kBroken = 1, kNoFragment = 2, kTwoTextures = 3 };

    void SetUp() override {
        ShaderChunkTest::SetUp();
        // TearDown switches lighting off but leaves the lights as a test defined them, so they are
        // reset here.
        Graphics_ResetLights();
        const std::string vs = Glsl("passthrough.vsh");
        pack::ShaderRecord noFragment = pack::GlslShader("shd_missing", vs, "");
        // Slot 3 holds the fragment text. Resetting it makes the text absent, which is a different
        // case from the empty string passed above.
        noFragment.sources[3].reset();
        bytes_ = Pack({pack::GlslShader("shd_engine", vs, Glsl("engine_uniforms.fsh")),
                       pack::GlslShader("shd_broken", vs, Glsl("broken.fsh")), noFragment,
                       pack::GlslShader("shd_two", vs, Glsl("two_textures.fsh"))});
        std::string error;
        // The load succeeds although two of the four shaders cannot be built: a shader that fails
        // to compile keeps its record and its error, and only a malformed file makes the load
        // fail.
        ASSERT_TRUE(Load(bytes_, &error)) << error;
        ASSERT_EQ(g_ShaderTable.count, 4);
        // With blending off the target receives the shader's output unchanged. Some expected
        // pixels have alpha 0 and would otherwise be mixed with what was there before.
        Call("gpu_set_blendenable", {0});
    }
    // The shader is deselected before the base class frees it. The registered page entries are
    // locals of a test, so the register is emptied before another test can look a handle up in it.
    void TearDown() override {
        Call("shader_reset", {0});
        Call("draw_set_lighting", {0});
        for (int id : textureIds_) Texture_Free(id);
        TPageEntry_ClearRegistered();
        ShaderChunkTest::TearDown();
    }

    // Only for shaders that compiled: a failed one has program index -1 and so no GL program to
    // name.
    GLuint GLProgram(int id) const {
        return static_cast<GLuint>(ShaderManager_GetProgram(Shader_Get(id)->programIndex)->program);
    }
    // Asks the driver by name instead of using the script handle, so the check does not depend on
    // the built-ins under test. GL writes as many floats as the uniform has, whatever n is, so the
    // buffer is larger than the 16 of a matrix and is cut to n afterwards. The -1 filling shows up
    // where nothing was written.
    std::vector<float> Read(int id, const char* name, int n) const {
        std::vector<float> v(32, -1.0f);
        glGetUniformfv(GLProgram(id), glGetUniformLocation(GLProgram(id), name), v.data());
        v.resize(static_cast<size_t>(n));
        return v;
    }
    int Uniform(int id, const char* name) {
        return static_cast<int>(Number(Call("shader_get_uniform", {V(id), Text(name)})));
    }
    // The engine shader's output u_Show over the whole target.
    uint32_t Show(int what) {
        // The selection comes first because uniforms go to the current shader. The quad's own
        // colour matches none of the expected results, so drawing with a built-in shader by
        // mistake would be noticed.
        Call("shader_set", {kEngine});
        Call("shader_set_uniform_i", {V(Uniform(kEngine, "u_Show")), V(what)});
        DrawQuad(0xFF102030u);
        return gl_->Pixel(10, 10);
    }
    int Texture(int width, int height, uint32_t colour) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width * height), colour);
        const int id = Texture_CreateFromRGBA(width, height, pixels.data());
        // Remembered so that TearDown can free it even when the test stops early.
        textureIds_.push_back(id);
        return id;
    }
    void DrawTexturedQuad(GLTexture* texture) {
        // The stride of 24 is six 4-byte fields: texture coordinates from 0 to 1, the colour, then
        // a position from -1 to 1. It has to match TexturedVertex.
        auto* v = static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleStrip, texture, 24, 4));
        v[0] = {0, 0, 0xFFFFFFFFu, -1, -1, 0};
        v[1] = {1, 0, 0xFFFFFFFFu, 1, -1, 0};
        v[2] = {0, 1, 0xFFFFFFFFu, -1, 1, 0};
        v[3] = {1, 1, 0xFFFFFFFFu, 1, 1, 0};
        Graphics_FlushBatch();
    }
    // Vertices left waiting in the batch.
    static void Queue() {
        // There is no flush here on purpose. A test then sees whether a call drew these vertices
        // by batchCount going up, or left them waiting by primitive being other than -1.
        auto* v = static_cast<ColourVertex*>(Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, 3));
        v[0] = {0, 0, 0, 0xFFFFFFFFu};
        v[1] = {1, 0, 0, 0xFFFFFFFFu};
        v[2] = {0, 1, 0, 0xFFFFFFFFu};
    }

    std::vector<int> textureIds_;
};

TEST_F(ShaderResourcesTest, FailedShadersStayWithTheirErrorAndDrawWithTheBuiltIns) {
    EXPECT_TRUE(Logged("Error compiling shader:")) << Captured();
    const Shader* broken = Shader_Get(kBroken);
    ASSERT_NE(broken->errorText, nullptr);
    EXPECT_NE(std::strstr(broken->errorText, "undeclared_value"), nullptr) << broken->errorText;
    EXPECT_EQ(broken->programIndex, -1);
    EXPECT_TRUE(broken->fragmentFailed);

    const Shader* missing = Shader_Get(kNoFragment);
    EXPECT_TRUE(
        Logged("Invalid shader (is it marked as incompatible type for this target?) \"shd_missing\":\n"))
        << Captured();
    ASSERT_NE(missing->errorText, nullptr);
    EXPECT_STREQ(missing->errorText, "Invalid shader");
    EXPECT_EQ(missing->programIndex, -1);

    EXPECT_EQ(Number(Call("shader_is_compiled", {kEngine})), 1);
    EXPECT_EQ(Number(Call("shader_is_compiled", {kBroken})), 0);
    EXPECT_EQ(Number(Call("shader_is_compiled", {kNoFragment})), 0);

    // A failed shader can still be selected and is reported as current. What differs is the
    // program: the manager's index is -1 after the draw, and the quad comes out in its plain
    // vertex colour.
    for (int id : {kBroken, kNoFragment}) {
        Call("shader_set", {V(id)});
        EXPECT_EQ(Number(Call("shader_current", {})), id);
        EXPECT_EQ(g_CurrentShader, Shader_Get(id));
        // Uploads to it do nothing and raise nothing.
        EXPECT_EQ(ScriptErrorOf([] { Call("shader_set_uniform_f", {0, 1.0}); }), "");
        DrawQuad(0xFF0000FFu);
        EXPECT_EQ(ShaderManager_CurrentIndex(), -1);
        EXPECT_EQ(gl_->Pixel(10, 10), 0xFF0000FFu);
    }
}

// Vertices already queued belong to the shader that was selected when they were queued, so a
// change must draw them first. Selecting the same shader again must leave them waiting, or batches
// would be split for nothing.
TEST_F(ShaderResourcesTest, SelectingFlushesOnlyWhenTheShaderChanges) {
    const int batches = g_VertexBatch.batchCount;
    Queue();
    Call("shader_set", {kEngine});
    EXPECT_EQ(g_VertexBatch.batchCount, batches + 1);
    EXPECT_EQ(g_CurrentShader, Shader_Get(kEngine));
    EXPECT_FALSE(g_ShaderChangePending);
    Queue();
    Call("shader_set", {kEngine});
    EXPECT_EQ(g_VertexBatch.batchCount, batches + 1);
    EXPECT_NE(g_VertexBatch.primitive, -1);

    Call("shader_reset", {0});
    // The triangle left waiting by the repeated selection is drawn now, which makes two batches
    // since the start.
    EXPECT_EQ(g_VertexBatch.batchCount, batches + 2);
    EXPECT_EQ(g_CurrentShader, nullptr);
    EXPECT_EQ(Number(Call("shader_current", {})), -1);
    DrawQuad(0xFF00FF00u);
    EXPECT_EQ(ShaderManager_CurrentIndex(), -1);
    EXPECT_EQ(gl_->Pixel(10, 10), 0xFF00FF00u);

    // None selected and none current: nothing happens, not even a flush.
    const int drawn = g_VertexBatch.batchCount;
    Queue();
    Call("shader_set", {-1});
    EXPECT_EQ(g_VertexBatch.batchCount, drawn);
    EXPECT_NE(g_VertexBatch.primitive, -1);
    Graphics_FlushBatch();

    // A bad id changes nothing.
    Call("shader_set", {kTwoTextures});
    // 4 is the first id past the four loaded shaders. -2 is refused although -1 is accepted, since
    // only -1 means no shader.
    for (int id : {4, -2, 1000}) {
        EXPECT_EQ(ScriptErrorOf([id] { Call("shader_set", {V(id)}); }), "Illegal shader handle") << id;
        EXPECT_EQ(g_PendingShader, Shader_Get(kTwoTextures));
        EXPECT_EQ(g_CurrentShader, Shader_Get(kTwoTextures));
    }
    EXPECT_EQ(Number(Call("shader_current", {})), kTwoTextures);
}

TEST_F(ShaderResourcesTest, ApplyFeedsTheMatricesAndLights) {
    Call("draw_light_define_ambient", {static_cast<double>(0x804020)});
    // Colours hold red in the low byte, so 0x0000FF is red. The direction (0, 0, 1) is stored
    // negated.
    Call("draw_light_define_direction", {0, 0, 0, 1, static_cast<double>(0x0000FF)});
    Call("draw_light_enable", {0, 1});
    Call("draw_light_define_direction", {1, 1, 0, 0, static_cast<double>(0x00FF00)});
    Call("draw_light_enable", {1, 0});
    // Values chosen to survive the division by 255: 51, 102, 153 and 204 become 0.2, 0.4, 0.6 and
    // 0.8, drawn as the bytes 0x33, 0x66, 0x99 and 0xCC.
    Call("draw_light_define_point", {2, 51, 102, 153, 204, static_cast<double>(0xFFFFFF)});
    Call("draw_light_define_direction", {7, 0, 1, 0, static_cast<double>(0x00FFFF)});
    Call("draw_light_enable", {7, 1});
    Call("draw_set_lighting", {1});
    // Matrix 2 is the world matrix, with its translation in the last row. 10, 20 and 30 over 255
    // are drawn as 0x0A, 0x14 and 0x1E, the pixel 0xFF1E140A.
    Call("matrix_set", {2, Value({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1})});

    struct Expected {
        int show;
        uint32_t pixel;
    };
    // Pixels read as alpha, blue, green, red from the high byte down. In case 4, (0, 0, -1) maps
    // to (0.5, 0.5, 0); half of 255 is 127.5, which a driver may round either way, hence the
    // comparison through Near.
    const Expected cases[] = {
        {1, 0x00804020u},  // ambient bytes over 255, alpha byte 0
        {2, 0xFF0000FFu},  // light 0, enabled
        {3, 0x00000000u},  // light 1, disabled: colour times 0
        {4, 0xFF008080u},  // light 0's stored direction (0, 0, -1) mapped to 0..1
        {5, 0xCC996633u},  // light 2's position and range over 255
        {6, 0xFF0000FFu},  // lighting on
        {7, 0xFF1E140Au},  // the world matrix's translation
        {8, 0xFF00FFFFu},  // the last light of the eight
    };
    for (const Expected& c : cases) {
        // A fresh selection for each, so the engine's feed is what is drawn.
        Call("shader_reset", {0});
        const uint32_t pixel = Show(c.show);
        EXPECT_TRUE(Near(pixel, c.pixel)) << c.show << ": " << std::hex << pixel;
    }

    // All five render matrices reach tk_Matrices in order.
    const std::vector<float> uploaded = Read(kEngine, "tk_Matrices[0]", 16);
    Matrix4x4 view;
    Graphics_GetMatrix(kMatrixView, &view);
    // The floats go up row after row with no transposing, so float 14 must equal m[3][2], the
    // translation along z.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(uploaded[i], view.m[i / 4][i % 4]) << i;
    for (int m = 1; m < kMatrixCount; ++m) {
        Matrix4x4 expected;
        Graphics_GetMatrix(static_cast<MatrixType>(m), &expected);
        const std::string name = "tk_Matrices[" + std::to_string(m) + "]";
        const std::vector<float> got = Read(kEngine, name.c_str(), 16);
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(got[i], expected.m[i / 4][i % 4]) << m << ":" << i;
    }

    // Lighting off is fed at the next selection.
    Call("draw_set_lighting", {0});
    Call("shader_reset", {0});
    EXPECT_TRUE(Near(Show(6), 0xFF000000u));
    // The world matrix outlives the test and TearDown does not restore it, so it is set back to
    // the identity.
    Call("matrix_set", {2, Value({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})});
}

TEST_F(ShaderResourcesTest, UniformBuiltInsUploadWhatTheyRead) {
    Call("shader_set", {kEngine});
    const int vector = Uniform(kEngine, "u_Vector");
    const int ints = Uniform(kEngine, "u_Ints");
    const int floats = Uniform(kEngine, "u_Floats");
    const int intArray = Uniform(kEngine, "u_IntArray");
    const int matrix = Uniform(kEngine, "u_Matrix");
    // The uploads below ignore a handle of -1 without an error, so a name that was not found would
    // only show later as a puzzling wrong value.
    for (int h : {vector, ints, floats, intArray, matrix}) ASSERT_GE(h, 0);
    EXPECT_EQ(Uniform(kEngine, "u_Absent"), -1);
    // The result is a texture stage, the number texture_set_stage takes, and not a uniform handle.
    EXPECT_EQ(Number(Call("shader_get_sampler_index", {kTwoTextures, Text("tk_BaseTexture")})), 0);
    EXPECT_EQ(Number(Call("shader_get_sampler_index", {kTwoTextures, Text("u_Second")})), 1);
    EXPECT_EQ(Number(Call("shader_get_sampler_index", {kTwoTextures, Text("u_Absent")})), -1);
    EXPECT_EQ(Number(Call("shaders_are_supported", {})), 1);

    // 1 to 4 values; the rest of the vector is zero.
    struct VectorCase {
        std::vector<double> values;
        std::vector<float> expected;
    };
    const VectorCase vectors[] = {
        {{1.5}, {1.5f, 0, 0, 0}},
        {{1.5, 2.5}, {1.5f, 2.5f, 0, 0}},
        {{1.5, 2.5, 3.5}, {1.5f, 2.5f, 3.5f, 0}},
        {{1.5, 2.5, 3.5, 4.5}, {1.5f, 2.5f, 3.5f, 4.5f}},
    };
    for (const VectorCase& c : vectors) {
        std::vector<Value> args = {Value(static_cast<double>(vector))};
        std::vector<Value> intArgs = {Value(static_cast<double>(ints))};
        for (double v : c.values) {
            args.emplace_back(v);
            // Doubled so that the integers are whole: 1.5 and 2.5 become 3 and 5. The check then
            // does not depend on how fractions are converted.
            intArgs.emplace_back(v * 2);
        }
        gfx_test::CallWith("shader_set_uniform_f", args);
        gfx_test::CallWith("shader_set_uniform_i", intArgs);
        EXPECT_EQ(Read(kEngine, "u_Vector", 4), c.expected) << c.values.size();
        std::vector<int> gotInts(4, -1);
        glGetUniformiv(GLProgram(kEngine), glGetUniformLocation(GLProgram(kEngine), "u_Ints"),
                       gotInts.data());
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(gotInts[i], static_cast<int>(c.expected[i] * 2)) << i;
    }
    // A script may set a uniform the shader does not have: its handle is -1, and the upload is
    // dropped without an error.
    EXPECT_EQ(ScriptErrorOf([] { Call("shader_set_uniform_f", {-1, 1}); }), "");
    EXPECT_EQ(ScriptErrorOf([] { Call("shader_set_uniform_i", {-1, 1}); }), "");

    // Arrays: the count read, no more.
    Call("shader_set_uniform_f_array", {V(floats), Value({9, 8, 7, 6, 5, 4})});
    // Two values over an array holding 9 8 7 6 5 4 replace only the first two elements, leaving 1
    // 2 7 6 5 4.
    Call("shader_set_uniform_f_array", {V(floats), Value({1, 2})});
    std::vector<float> gotFloats;
    // Read one element at a time, because a GL query returns only the element whose location it is
    // given.
    for (int i = 0; i < 6; ++i)
        gotFloats.push_back(Read(kEngine, ("u_Floats[" + std::to_string(i) + "]").c_str(), 1)[0]);
    EXPECT_EQ(gotFloats, (std::vector<float>{1, 2, 7, 6, 5, 4}));
    Call("shader_set_uniform_i_array", {V(intArray), Value({3, 4, 5})});
    int lastInt = 0;
    glGetUniformiv(GLProgram(kEngine), glGetUniformLocation(GLProgram(kEngine), "u_IntArray[2]"), &lastInt);
    EXPECT_EQ(lastInt, 5);

    std::vector<double> twenty(20);
    for (int i = 0; i < 20; ++i) twenty[i] = i + 1;
    // Fills both matrices with a diagonal of 2, so the next upload shows which of them it touched.
    Call("shader_set_uniform_matrix_array",
         {V(matrix), Value({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2,
                            2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2})});
    // Twenty values hold one whole matrix of 16 and four left over. The remainder is dropped, so
    // the second matrix keeps its 2.
    Call("shader_set_uniform_matrix_array", {V(matrix), Value(twenty)});
    const std::vector<float> first = Read(kEngine, "u_Matrix[0]", 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(first[i], static_cast<float>(i + 1)) << i;
    EXPECT_EQ(Read(kEngine, "u_Matrix[1]", 16)[0], 2.0f);  // one matrix only
    Call("matrix_set", {2, Value({3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 5, 6, 7, 1})});
    // Takes no matrix from the script: it uploads the world matrix set just above, so float 0 is
    // the scale 3 and float 12 the x translation 5.
    Call("shader_set_uniform_matrix", {V(matrix)});
    EXPECT_EQ(Read(kEngine, "u_Matrix[0]", 16)[12], 5.0f);
    EXPECT_EQ(Read(kEngine, "u_Matrix[0]", 16)[0], 3.0f);
    Call("matrix_set", {2, Value({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})});

    struct ErrorCase {
        const char* name;
        int handle;
        Value array;
        const char* message;
    };
    // Fifteen values are one short of a matrix. Seven floats are one more than the six elements of
    // u_Floats, and that is the one message here that names the built-in.
    const ErrorCase errors[] = {
        {"shader_set_uniform_f_array", floats, Value(3.0), "Illegal argument type"},
        {"shader_set_uniform_i_array", intArray, Value(3.0), "Illegal argument type"},
        {"shader_set_uniform_matrix_array", matrix, Text("m"), "Illegal argument type"},
        {"shader_set_uniform_f_array", floats, Value(std::vector<double>{}), "Illegal array count"},
        {"shader_set_uniform_i_array", intArray, Value(std::vector<double>{}), "Illegal array count"},
        {"shader_set_uniform_matrix_array", matrix, Value(std::vector<double>(15, 1.0)),
         "Illegal array count"},
        {"shader_set_uniform_f_array", floats, Value({1, 2, 3, 4, 5, 6, 7}),
         "shader_set_uniform_f_array: Array too large for shader"},
    };
    for (const ErrorCase& c : errors) {
        EXPECT_EQ(ScriptErrorOf([&] {
                      gfx_test::CallWith(c.name, std::vector<Value>{Value(c.handle), c.array});
                  }),
                  c.message)
            << c.name;
    }
    EXPECT_EQ(Read(kEngine, "u_Matrix[0]", 16)[0], 3.0f);  // the refused uploads left it

    for (const char* name : {"shader_get_uniform", "shader_get_sampler_index"})
        EXPECT_EQ(ScriptErrorOf([name] {
                      gfx_test::CallWith(name, std::vector<Value>{Value(9.0), Text("u_Show")});
                  }),
                  "Illegal shader handle")
            << name;
    EXPECT_EQ(ScriptErrorOf([] { Call("shader_is_compiled", {9}); }), "Illegal shader handle");
}

TEST_F(ShaderResourcesTest, UniformsGoToAPendingShaderOnceApplied) {
    Call("shader_set", {kEngine});
    const int show = Uniform(kEngine, "u_Show");
    // A swap made the way the clear and the filters make it: pending, not yet current.
    Shader_SetPending(Shader_Get(kTwoTextures));
    EXPECT_TRUE(g_ShaderChangePending);
    // Handle -1 uploads nothing, yet the call still makes the pending shader current.
    Call("shader_set_uniform_i", {-1, 1});
    EXPECT_EQ(g_CurrentShader, Shader_Get(kTwoTextures));
    EXPECT_FALSE(g_ShaderChangePending);
    Shader_SetPending(Shader_Get(kEngine));
    // The handle belongs to the engine shader, which is only pending while the other one is
    // current. The change has to be applied before the upload, or the 7 would go to the wrong
    // program.
    Call("shader_set_uniform_i", {V(show), 7});
    std::vector<int> got(1, -1);
    glGetUniformiv(GLProgram(kEngine), glGetUniformLocation(GLProgram(kEngine), "u_Show"), got.data());
    EXPECT_EQ(got[0], 7);
    // Selecting the current one again while another is pending cancels the change.
    Shader_SetPending(Shader_Get(kTwoTextures));
    Shader_SetPending(Shader_Get(kEngine));
    EXPECT_FALSE(g_ShaderChangePending);
}

TEST_F(ShaderResourcesTest, TextureStagesAndTexelSizes) {
    const int red = Texture(4, 4, 0xFF0000FFu);
    const int green = Texture(256, 64, 0xFF00FF00u);
    // A 4 by 4 piece of the 256 by 64 green page. The sizes differ so that the texel checks can
    // tell the page from the piece.
    TPageEntry entry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(green)};
    TPageEntry_Register(&entry);
    // Texture id 30000 belongs to no texture, so the handle leads to an entry whose page cannot be
    // found.
    TPageEntry dangling{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 30000};
    TPageEntry_Register(&dangling);

    Call("shader_set", {kTwoTextures});
    const int second =
        static_cast<int>(Number(Call("shader_get_sampler_index", {kTwoTextures, Text("u_Second")})));
    ASSERT_EQ(second, 1);
    Call("texture_set_stage", {V(second), V(green)});
    DrawTexturedQuad(Texture_GetGLTexture(red));
    // Red from stage 0 and green from stage 1 together give yellow, so losing either texture would
    // lose a channel.
    EXPECT_TRUE(Near(gl_->Pixel(10, 10), 0xFF00FFFFu)) << std::hex << gl_->Pixel(10, 10);

    // A page entry's handle binds its page; -1 and a number naming nothing bind the default
    // texture (white); a handle whose page is gone and a stage outside 0..7 bind nothing.
    struct StageCase {
        const char* label;
        int stage;
        Value texture;
        GLTexture* expected;
    };
    GLTexture* greenGL = Texture_GetGLTexture(green);
    GLTexture* redGL = Texture_GetGLTexture(red);
    const StageCase cases[] = {
        {"entry", 1, Handle(TPageEntry_Handle(&entry)), greenGL},
        {"minus one", 1, Value(-1.0), Graphics_DefaultTexture()},
        {"a number naming nothing", 1, Value(123456789.0), Graphics_DefaultTexture()},
        {"a dangling entry", 1, Handle(TPageEntry_Handle(&dangling)), redGL},
        {"stage 8", 8, Value(static_cast<double>(green)), redGL},
        {"stage -1", -1, Value(static_cast<double>(green)), redGL},
    };
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Stage 1 starts each case with the red texture, so a call that binds nothing leaves red
        // there and can be told from one that binds the default.
        SetTexture(1, redGL);
        Queue();
        const int batches = g_VertexBatch.batchCount;
        gfx_test::CallWith("texture_set_stage",
                           std::vector<Value>{Value(static_cast<double>(c.stage)), c.texture});
        // The waiting triangle is drawn in each case, even where the call goes on to bind nothing.
        EXPECT_EQ(g_VertexBatch.batchCount, batches + 1);
        EXPECT_EQ(g_SamplerStages[1].texture, c.expected);
    }

    struct TexelCase {
        const char* label;
        Value texture;
        double width, height;
    };
    // The size is one over that of the whole page, 1/256 and 1/64, even for the 4 by 4 entry.
    // Where no texture is found the result is 1. The fractions are powers of two, so they can be
    // compared exactly.
    const TexelCase texels[] = {
        {"id", Value(static_cast<double>(green)), 0.00390625, 0.015625},
        {"entry", Handle(TPageEntry_Handle(&entry)), 0.00390625, 0.015625},
        {"small", Value(static_cast<double>(red)), 0.25, 0.25},
        {"minus one", Value(-1.0), 1, 1},
        {"a number naming nothing", Value(987654.0), 1, 1},
        {"a dangling entry", Handle(TPageEntry_Handle(&dangling)), 1, 1},
    };
    for (const TexelCase& c : texels) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Number(gfx_test::CallWith("texture_get_texel_width", std::vector<Value>{c.texture})),
                  c.width);
        EXPECT_EQ(Number(gfx_test::CallWith("texture_get_texel_height", std::vector<Value>{c.texture})),
                  c.height);
    }
}

}  // namespace
