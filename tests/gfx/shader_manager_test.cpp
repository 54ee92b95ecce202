// The shader manager and the built-in programs on the real driver: compile and link errors come
// from the GLSL compiler, pixels are read back.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "gfx/gl_draw.h"
#include "gfx/shader.h"
#include "gfx/shader_builtin_source.h"
#include "gfx/vertex_format.h"
#include "gl_backend_fixture.h"

namespace {

using gfx_test::BackEndTest;
using gfx_test::Captured;

// Selection enables attribute arrays that only a draw would disable.
void DisableArrays() {
    // GL 2.0 guarantees at least 16 attribute slots, so each index used here is valid. The engine
    // is told as well, so that its record of enabled arrays agrees with GL again.
    for (GLuint i = 0; i < 16; ++i) glDisableVertexAttribArray(i);
    Graphics_ClearEnabledAttributes();
}

// The position goes to clip space unchanged, so a program built from this pair needs no matrices
// and its corners are given from -1 to 1.
constexpr const char* kPlainVertex =
    "#version 120\n"
    "attribute vec3 in_Position;\n"
    "attribute vec4 in_Colour;\n"
    "varying vec4 v_vColour;\n"
    "void main() { gl_Position = vec4(in_Position, 1.0); v_vColour = in_Colour; }\n";
constexpr const char* kPlainFragment =
    "#version 120\n"
    "varying vec4 v_vColour;\n"
    "void main() { gl_FragColor = v_vColour; }\n";

class ShaderManagerTest : public BackEndTest {
protected:
    void SetUp() override {
        BackEndTest::SetUp();
        // Lights and the current shader are global and both steer which program a draw selects, so
        // each test starts with no lights and no game shader.
        Graphics_ResetLights();
        g_CurrentShader = nullptr;
    }
    void TearDown() override {
        // The pointer may refer to shader_, which dies with the fixture, so it is cleared before
        // anything else is torn down.
        g_CurrentShader = nullptr;
        BackEndTest::TearDown();
    }

    // A user program made current, as a loaded game shader.
    void MakeCurrent(const char* vs, const char* fs) {
        shader_.vertexSource = vs;
        shader_.fragmentSource = fs;
        // A failed load leaves only this helper, not the test that called it. The captured log is
        // printed with the failure, since it holds the compiler's words.
        ASSERT_TRUE(Shader_Load(&shader_)) << Captured();
        Shader_Set(&shader_);
        // Shader_Set needs the flush to take effect. g_CurrentShader is then set by hand, because
        // the uniform setters return false while it is null.
        Graphics_FlushBatch();
        g_CurrentShader = &shader_;
    }
    GLuint CurrentGL() const {
        // The GL name is looked up on each call and not stored. This needs a successful load
        // first, as a bad index gives a null record.
        return static_cast<GLuint>(ShaderManager_GetProgram(shader_.programIndex)->program);
    }
    std::vector<float> Read(const char* name, int n) const {
        // The buffer holds 16 floats because GL writes as many as the uniform has, up to a whole
        // mat4, whatever n is. For a name that GL does not know it writes nothing, and the -1
        // values stay and show the mistake.
        std::vector<float> v(16, -1.0f);
        glGetUniformfv(CurrentGL(), glGetUniformLocation(CurrentGL(), name), v.data());
        v.resize(static_cast<size_t>(n));
        return v;
    }

    Shader shader_;
};

TEST_F(ShaderManagerTest, MissingSourcesFailSilently) {
    // A null source and an empty one count as missing alike, for either stage. The result is -1
    // with no text in the log, unlike the compile errors in the next test.
    EXPECT_EQ(ShaderManager_CreateProgram(nullptr, kPlainFragment, nullptr, nullptr, 0, nullptr), -1);
    EXPECT_EQ(ShaderManager_CreateProgram(kPlainVertex, "", nullptr, nullptr, 0, nullptr), -1);
    EXPECT_EQ(ShaderManager_CreateProgram("", kPlainFragment, nullptr, nullptr, 0, nullptr), -1);
    EXPECT_EQ(Captured(), "");
}

TEST_F(ShaderManagerTest, CompileAndLinkErrorsAreReportedAndSetTheFragmentFlagOnlyForTheFragment) {
    const char* brokenFragment = "#version 120\nvoid main() { gl_FragColor = undefined_thing; }\n";
    const char* brokenVertex = "#version 120\nvoid main() { gl_Position = 1.0 +; }\n";
    // The fragment reads a varying the vertex stage never declares.
    const char* unlinkedFragment =
        "#version 120\nvarying vec4 v_missing;\nvoid main() { gl_FragColor = v_missing; }\n";
    struct Case {
        const char* vs;
        const char* fs;
        const char* heading;
        bool fragmentFailed;
    };
    // In the third case both stages compile and only the link fails, so the fragment flag must be
    // false there although the fragment text is what does not fit.
    const Case cases[] = {{kPlainVertex, brokenFragment, "Error compiling shader:\n", true},
                          {brokenVertex, kPlainFragment, "Error compiling shader:\n", false},
                          {kPlainVertex, unlinkedFragment, "Error linking program:\n", false}};
    const int before = ShaderManager_ProgramCount();
    for (const Case& c : cases) {
        Captured().clear();
        char* error = nullptr;
        // The flag starts as the opposite of what is expected, so the call has to write it in both
        // directions; a call that left it alone would fail each case.
        bool fragment = !c.fragmentFailed;
        EXPECT_EQ(ShaderManager_CreateProgram(c.vs, c.fs, &error, &fragment, 0, nullptr), -1);
        EXPECT_EQ(fragment, c.fragmentFailed) << c.heading;
        ASSERT_NE(error, nullptr);
        EXPECT_GT(std::strlen(error), 0u);
        EXPECT_TRUE(Logged(c.heading)) << Captured();
        EXPECT_TRUE(Logged(std::string("Copying error ") + error)) << Captured();
        // Character 6 follows "Error " and is 'c' for compiling and 'l' for linking. The source of
        // the failed stage is looked for only after a compile error.
        if (c.heading[6] == 'c') {
            const char* failed = c.fragmentFailed ? c.fs : c.vs;
            EXPECT_TRUE(Logged(std::string("\n") + failed + "\n")) << "the source is printed";
        }
        // The error text belongs to the caller, who has to free it through MemoryManager.
        MemoryManager::Free(error);
    }
    EXPECT_EQ(ShaderManager_ProgramCount(), before) << "failed records are not kept";

    // A successful build must not touch the flag, so it starts as true, which a stray reset to
    // false would reveal. The error pointer may be null. The new index equals the old count, as
    // the failed builds took none.
    bool untouched = true;
    const int index =
        ShaderManager_CreateProgram(kPlainVertex, kPlainFragment, nullptr, &untouched, 0, nullptr);
    EXPECT_EQ(index, before);
    EXPECT_TRUE(untouched);
}

TEST_F(ShaderManagerTest, SamplersTakeStagesWithTheBaseTextureFirst) {
    const char* vs =
        "#version 120\nattribute vec3 in_Position;\nvoid main() { gl_Position = vec4(in_Position, 1.0); }\n";
    // The base texture is declared second, so its stage 0 cannot come from its place in the text.
    // Each sampler is used in the result, because GL drops unused uniforms from its active list.
    const char* withBase =
        "#version 120\nuniform sampler2D tex1;\nuniform sampler2D tk_BaseTexture;\nuniform sampler2D tex2;\n"
        "uniform samplerCube cube;\n"
        "void main() { gl_FragColor = texture2D(tex1, vec2(0.0)) + texture2D(tk_BaseTexture, vec2(0.0)) +"
        " texture2D(tex2, vec2(0.0)) + textureCube(cube, vec3(1.0)); }\n";
    const char* withoutBase =
        "#version 120\nuniform sampler2D tex1;\nuniform sampler2D tex2;\n"
        "void main() { gl_FragColor = texture2D(tex1, vec2(0.0)) + texture2D(tex2, vec2(0.0)); }\n";
    for (const char* fs : {withBase, withoutBase}) {
        // Comparing the pointers is enough here, since the loop walks over these same two
        // variables.
        const bool base = fs == withBase;
        const ShaderProgram* p =
            ShaderManager_GetProgram(ShaderManager_CreateProgram(vs, fs, nullptr, nullptr, 0, nullptr));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->samplerCount, base ? 3 : 2) << "the cube sampler is not entered";
        // Samplers are kept in a table of their own and do not count as uniforms; the cube sampler
        // is in neither table.
        EXPECT_EQ(p->uniformCount, 0);
        // Stages follow GL's order of the active uniforms, with tk_BaseTexture taking 0.
        GLint active = 0;
        const GLuint gl = static_cast<GLuint>(p->program);
        glGetProgramiv(gl, GL_ACTIVE_UNIFORMS, &active);
        // The order of active uniforms is up to the driver, so the expected stages are worked out
        // from what GL reports. If it lists tex1, tk_BaseTexture, tex2, they get 1, 0 and 2;
        // without a base texture the count starts at 0.
        int next = base ? 1 : 0;
        for (GLint i = 0; i < active; ++i) {
            char name[128];
            GLint size;
            GLenum type;
            glGetActiveUniform(gl, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
            // A cube sampler is skipped before next is raised, so it uses up no stage number.
            if (type != GL_SAMPLER_2D) continue;
            const int stage = std::strcmp(name, "tk_BaseTexture") == 0 ? 0 : next++;
            EXPECT_STREQ(p->samplers[stage].name, name);
            EXPECT_EQ(p->samplers[stage].stage, stage);
            GLint bound = -1;
            // The value of a sampler uniform is the texture unit it reads from, so this shows that
            // the stage was handed to GL and not only recorded.
            glGetUniformiv(gl, p->samplers[stage].location, &bound);
            EXPECT_EQ(bound, stage) << name;
        }
        EXPECT_EQ(p->uBaseTexture >= 0, base);
    }
}

TEST_F(ShaderManagerTest, UniformTableGivesComponentsRowsAndArraySize) {
    const char* fs =
        "#version 120\nuniform float f;\nuniform ivec2 i2;\nuniform vec3 v3;\nuniform mat3 m3;\n"
        "uniform mat4 m4;\nuniform vec4 arr[3];\nuniform bool b;\nuniform mat2 m2;\n"
        "void main() { gl_FragColor = vec4(f + float(i2.x) + v3.x + m3[0][0] + m2[1][1] + (b ? 1.0 : 0.0)) "
        "+ m4[0] + arr[2]; }\n";
    const ShaderProgram* p =
        ShaderManager_GetProgram(ShaderManager_CreateProgram(kPlainVertex, fs, nullptr, nullptr, 0, nullptr));
    ASSERT_NE(p, nullptr);
    struct Expect {
        const char* name;
        int components, rows, arraySize;
    };
    // A mat3 has 3 components in 3 rows, so 9 floats per element. For an array the size is kept
    // apart: arr has 4 floats per element and 3 elements. GL reports an array under the name of
    // its first element, hence "arr[0]".
    const Expect expected[] = {{"f", 1, 1, 1},  {"i2", 2, 1, 1},     {"v3", 3, 1, 1}, {"m3", 3, 3, 1},
                               {"m4", 4, 4, 1}, {"arr[0]", 4, 1, 3}, {"b", 1, 1, 1},  {"m2", 2, 2, 1}};
    EXPECT_EQ(p->uniformCount, 8);
    for (const Expect& e : expected) {
        const ShaderUniform* found = nullptr;
        // Looked up by name, because the table need not follow the order of declaration.
        for (int i = 0; i < p->uniformCount; ++i)
            if (std::strcmp(p->uniforms[i].name, e.name) == 0) found = &p->uniforms[i];
        ASSERT_NE(found, nullptr) << e.name;
        EXPECT_EQ(found->components, e.components) << e.name;
        EXPECT_EQ(found->rows, e.rows) << e.name;
        EXPECT_EQ(found->floatsPerElement, e.components * e.rows) << e.name;
        EXPECT_EQ(found->arraySize, e.arraySize) << e.name;
        EXPECT_EQ(found->location, glGetUniformLocation(static_cast<GLuint>(p->program), e.name)) << e.name;
    }
    // A name that the program does not declare has location -1.
    EXPECT_EQ(p->uMatrices, -1);
    EXPECT_EQ(p->inPosition, glGetAttribLocation(static_cast<GLuint>(p->program), "in_Position"));
    EXPECT_EQ(p->inNormal, -1);
}

TEST_F(ShaderManagerTest, AttributeNamesGiveUsagesAndUsageIndexes) {
    const char* vs =
        "#version 120\nattribute vec3 in_Position;\nattribute vec4 in_Colour;\nattribute vec4 in_Colour1;\n"
        "attribute vec2 in_TextureCoord;\nattribute vec2 foo;\nvarying vec4 c;\n"
        "void main() { gl_Position = vec4(in_Position, 1.0); c = in_Colour + in_Colour1 + "
        "vec4(in_TextureCoord, foo); }\n";
    const char* fs = "#version 120\nvarying vec4 c;\nvoid main() { gl_FragColor = c; }\n";
    const char* names[] = {"in_Position", "in_Colour", "in_Colour1", "in_TextureCoord", "foo"};
    const ShaderProgram* p =
        ShaderManager_GetProgram(ShaderManager_CreateProgram(vs, fs, nullptr, nullptr, 5, names));
    ASSERT_NE(p, nullptr);
    // Usage 1 is the position, 2 a colour, and 4 both the texture coordinate and the unknown name
    // foo. The usage index counts earlier attributes of the same usage, so in_Colour1 is colour 1
    // and foo is number 1 of usage 4.
    const int usages[] = {1, 2, 2, 4, 4};
    const int indexes[] = {0, 0, 1, 0, 1};
    ASSERT_EQ(p->attributeCount, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p->attributeUsages[i], usages[i]) << names[i];
        EXPECT_EQ(p->attributeUsageIndices[i], indexes[i]) << names[i];
        EXPECT_EQ(p->attributeLocations[i], glGetAttribLocation(static_cast<GLuint>(p->program), names[i]));
    }

    struct Name {
        const char* name;
        int usage;
    };
    // Both spellings of colour are accepted, and of the suffixes tried here none, 0, 9 and 16
    // still mean a colour. The suffixes 17, x and 016 fall back to usage 4, as do in_Normal1 and
    // the empty name.
    const Name table[] = {
        {"in_Color", 2},  {"in_Colour0", 2}, {"in_Color16", 2}, {"in_Colour17", 4},  {"in_Colourx", 4},
        {"in_Normal", 3}, {"in_Normal1", 4}, {"in_Colour9", 2}, {"in_Colour016", 4}, {"", 4}};
    for (const Name& n : table) EXPECT_EQ(ShaderManager_UsageFromName(n.name), n.usage) << n.name;
}

TEST_F(ShaderManagerTest, RequestsSetThePendingFlagOnlyForARealChange) {
    const int a = ShaderManager_CreateProgram(kPlainVertex, kPlainFragment, nullptr, nullptr, 0, nullptr);
    // The same sources give a second program with its own index, so changing from a to b is a real
    // change.
    const int b = ShaderManager_CreateProgram(kPlainVertex, kPlainFragment, nullptr, nullptr, 0, nullptr);
    ShaderManager_RequestProgram(a);
    EXPECT_TRUE(ShaderManager_RequestPending());
    // A request only marks the change; the flush is what puts the program in use, as the GL query
    // below confirms.
    Graphics_FlushBatch();
    EXPECT_EQ(ShaderManager_CurrentIndex(), a);
    EXPECT_FALSE(ShaderManager_RequestPending());
    GLint inUse = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
    EXPECT_EQ(inUse, ShaderManager_GetProgram(a)->program);

    ShaderManager_RequestProgram(a);
    EXPECT_FALSE(ShaderManager_RequestPending());
    ShaderManager_RequestProgram(b);
    EXPECT_TRUE(ShaderManager_RequestPending());
    // Program a is still the one in use, so asking for it again withdraws the waiting request for
    // b. The apply that follows then has nothing to change.
    ShaderManager_RequestProgram(a);
    EXPECT_FALSE(ShaderManager_RequestPending());
    ShaderManager_ApplyRequest();
    EXPECT_EQ(ShaderManager_CurrentIndex(), a);

    ShaderManager_RequestProgram(9999);
    ShaderManager_ApplyRequest();
    EXPECT_EQ(ShaderManager_CurrentIndex(), -1) << "an index naming no program leaves none current";
    EXPECT_EQ(ShaderManager_GetProgram(-1), nullptr);
    // The count itself is the first index past the end.
    EXPECT_EQ(ShaderManager_GetProgram(ShaderManager_ProgramCount()), nullptr);
    ShaderManager_RequestProgram(-1);
    Graphics_FlushBatch();
}

TEST_F(ShaderManagerTest, SettersPadTruncateAndRefuseBadIndexes) {
    const char* fs =
        "#version 120\nuniform vec2 u2;\nuniform vec4 u4;\nuniform vec2 arr[3];\nuniform ivec3 i3;\n"
        "uniform mat4 m;\nuniform vec3 v3;\n"
        "void main() { gl_FragColor = vec4(u2, arr[0] + arr[1] + arr[2]) + u4 + vec4(i3, 1.0) + m[0] + "
        "vec4(v3, 0.0); }\n";
    MakeCurrent(kPlainVertex, fs);
    // These are indexes into the manager's uniform table, not GL locations. The array is found as
    // "arr" although GL lists it as "arr[0]".
    const int u2 = Shader_GetUniform(&shader_, "u2");
    const int u4 = Shader_GetUniform(&shader_, "u4");
    const int arr = Shader_GetUniform(&shader_, "arr");
    const int i3 = Shader_GetUniform(&shader_, "i3");
    const int m = Shader_GetUniform(&shader_, "m");
    const int v3 = Shader_GetUniform(&shader_, "v3");
    ASSERT_GE(u2, 0);
    ASSERT_GE(arr, 0);
    EXPECT_EQ(Shader_GetUniform(&shader_, "absent"), -1);

    // The second argument is the number of values that count. Four values on a vec2 lose the last
    // two.
    EXPECT_TRUE(Shader_SetUniformF(u2, 4, 1, 2, 3, 4));
    EXPECT_EQ(Read("u2", 2), (std::vector<float>{1, 2}));
    // Only the first value counts here, and the rest of the vec4 becomes 0, not the 8, 9 and 10
    // that are also passed.
    EXPECT_TRUE(Shader_SetUniformF(u4, 1, 7, 8, 9, 10));
    EXPECT_EQ(Read("u4", 4), (std::vector<float>{7, 0, 0, 0}));
    // Integer uniforms cut the fraction toward zero, so 5.9 becomes 5 and -2.9 becomes -2. The
    // count of 2 makes the third component 0 although a 4 is passed.
    EXPECT_TRUE(Shader_SetUniformI(i3, 2, 5.9, -2.9, 4, 4));
    GLint ints[3] = {-1, -1, -1};
    glGetUniformiv(CurrentGL(), glGetUniformLocation(CurrentGL(), "i3"), ints);
    EXPECT_EQ(ints[0], 5);
    EXPECT_EQ(ints[1], -2);
    EXPECT_EQ(ints[2], 0);

    // Five values on a vec2[3]: three elements, the last padded with zero.
    const float five[5] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(Shader_SetUniformFArray(arr, 5, five));
    EXPECT_EQ(Read("arr[2]", 2), (std::vector<float>{5, 0}));
    EXPECT_EQ(Read("arr[1]", 2), (std::vector<float>{3, 4}));
    // Six values are exactly three vec2, the most that the array takes.
    const float six[6] = {6, 6, 6, 6, 6, 6};
    EXPECT_TRUE(Shader_SetUniformFArray(arr, 6, six));
    EXPECT_EQ(Read("arr[2]", 2), (std::vector<float>{6, 6}));
    // Seven is more than the array holds: an error and nothing uploaded.
    const float seven[7] = {9, 9, 9, 9, 9, 9, 9};
    // With errors suppressed, the runtime error shows up as g_RuntimeErrorFlag, which the test can
    // check. Both globals are put back afterwards for the tests that follow.
    g_RuntimeErrorsSuppressed = true;
    g_RuntimeErrorFlag = false;
    // The call returns true even though it raises an error and uploads nothing, so the return
    // value does not tell whether the values arrived. The sixes from the previous upload must
    // still be there.
    EXPECT_TRUE(Shader_SetUniformFArray(arr, 7, seven));
    EXPECT_TRUE(g_RuntimeErrorFlag);
    g_RuntimeErrorsSuppressed = false;
    g_RuntimeErrorFlag = false;
    EXPECT_EQ(Read("arr[0]", 2), (std::vector<float>{6, 6}));
    EXPECT_TRUE(Shader_SetUniformFArray(arr, -3, seven));
    EXPECT_EQ(Read("arr[0]", 2), (std::vector<float>{6, 6})) << "a negative count uploads nothing";

    float matrix[16];
    for (int i = 0; i < 16; ++i) matrix[i] = static_cast<float>(i);
    EXPECT_TRUE(Shader_SetUniformMatrix(m, 1, matrix));
    // Element 13 reads back as 13, so the floats go up in the order given; a transposed matrix
    // would have 7 there.
    EXPECT_EQ(Read("m", 16)[13], 13.0f);
    const int intMatrix[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2};
    // An integer array may also be set on a float matrix, with its values converted on the way:
    // element 5, on the diagonal, reads 2.0.
    EXPECT_TRUE(Shader_SetUniformIArray(m, 16, intMatrix));
    EXPECT_EQ(Read("m", 16)[5], 2.0f);
    EXPECT_FALSE(Shader_SetUniformMatrix(v3, 1, matrix)) << "only four components per row";

    const int count = ShaderManager_GetProgram(shader_.programIndex)->uniformCount;
    // The value of count is the first index past the table, the nearest one that has to be
    // refused.
    for (int bad : {-1, count, count + 100}) {
        EXPECT_FALSE(Shader_SetUniformF(bad, 1, 0, 0, 0, 0));
        EXPECT_FALSE(Shader_SetUniformI(bad, 1, 0, 0, 0, 0));
        EXPECT_FALSE(Shader_SetUniformFArray(bad, 1, five));
        EXPECT_FALSE(Shader_SetUniformIArray(bad, 1, ints));
        EXPECT_FALSE(Shader_SetUniformMatrix(bad, 1, matrix));
    }
    g_CurrentShader = nullptr;
    // The index u2 is still a good one, so the refusal comes from the missing current shader
    // alone.
    EXPECT_FALSE(Shader_SetUniformF(u2, 1, 0, 0, 0, 0));
    Shader_Set(nullptr);
    Graphics_FlushBatch();
    MemoryManager::Free(shader_.errorText);
}

TEST_F(ShaderManagerTest, LoadStoresTheBaseStageAndTheEngineUniforms) {
    const char* vs =
        "#version 120\nattribute vec3 in_Position;\nuniform mat4 tk_Matrices[5];\nuniform vec4 "
        "tk_AmbientColour;\n"
        "varying vec4 c;\nvoid main() { gl_Position = tk_Matrices[4] * vec4(in_Position, 1.0); c = "
        "tk_AmbientColour; }\n";
    const char* fs =
        "#version 120\nuniform sampler2D other;\nuniform sampler2D tk_BaseTexture;\nvarying vec4 c;\n"
        "void main() { gl_FragColor = c * texture2D(tk_BaseTexture, vec2(0.0)) * texture2D(other, "
        "vec2(0.0)); }\n";
    shader_.vertexSource = vs;
    shader_.fragmentSource = fs;
    ASSERT_TRUE(Shader_Load(&shader_));
    const ShaderProgram* p = ShaderManager_GetProgram(shader_.programIndex);
    // The base texture is declared second but still gets stage 0, which leaves stage 1 for the
    // other sampler.
    EXPECT_EQ(shader_.baseTextureStage, 0);
    EXPECT_EQ(Shader_GetSamplerIndex(&shader_, "other"), 1);
    EXPECT_EQ(Shader_GetSamplerIndex(&shader_, "none"), -1);
    ASSERT_GE(shader_.uMatrices, 0);
    // The two fields of the same name hold different numbers: in the Shader it is an index into
    // the uniform table, in the ShaderProgram a GL location. Going through the table ties them
    // together.
    EXPECT_EQ(p->uniforms[shader_.uMatrices].location, p->uMatrices);
    // The vertex stage reads element 4, so GL keeps all five elements active.
    EXPECT_EQ(p->uniforms[shader_.uMatrices].arraySize, 5);
    ASSERT_GE(shader_.uAmbientColour, 0);
    EXPECT_STREQ(p->uniforms[shader_.uAmbientColour].name, "tk_AmbientColour");
    EXPECT_EQ(shader_.uLightsDirection, -1);
    EXPECT_EQ(shader_.uLightingEnabled, -1);

    Shader broken;
    broken.vertexSource = vs;
    broken.fragmentSource = "#version 120\nvoid main() { nope }\n";
    EXPECT_FALSE(Shader_Load(&broken));
    // A failed load leaves index -1 and sets the fragment flag, since it is the fragment text that
    // does not compile. The error text is the caller's to free.
    EXPECT_EQ(broken.programIndex, -1);
    EXPECT_TRUE(broken.fragmentFailed);
    ASSERT_NE(broken.errorText, nullptr);
    MemoryManager::Free(broken.errorText);
}

TEST_F(ShaderManagerTest, ARelinkedUserShaderWithAttributesStillDraws) {
    // The names are not in the order of the shader text, so the attribute tables must follow this
    // list: usage 2 for the colour comes first, then 1 for the position.
    const char* names[] = {"in_Colour", "in_Position"};
    const int index = ShaderManager_CreateProgram(kPlainVertex, kPlainFragment, nullptr, nullptr, 2, names);
    ASSERT_GE(index, 0);
    ShaderManager_RequestProgram(index);
    DrawQuad(0xFF00FF00u);
    EXPECT_EQ(gl_->Pixel(10, 10), 0xFF00FF00u);

    ShaderManager_DeleteGLObjects();
    // Deleting the GL objects keeps the record and its index and only sets the program to -1, so
    // the relink can fill in the same record.
    EXPECT_EQ(ShaderManager_GetProgram(index)->program, -1);
    ShaderManager_RelinkAll();
    const ShaderProgram* p = ShaderManager_GetProgram(index);
    ASSERT_GT(p->program, 0);
    GLint inUse = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
    // The program that was current must be in use again without a new request.
    EXPECT_EQ(inUse, p->program);
    for (int i = 0; i < 2; ++i) {
        // A new link may place attributes elsewhere, so the stored locations are compared with
        // those of the new GL program.
        EXPECT_EQ(p->attributeLocations[i], glGetAttribLocation(static_cast<GLuint>(p->program), names[i]));
        EXPECT_EQ(p->attributeUsages[i], i == 0 ? 2 : 1);
    }
    EXPECT_EQ(p->inPosition, glGetAttribLocation(static_cast<GLuint>(p->program), "in_Position"));
    // The clear and the other colour make sure that the pixel comes from this draw and not from
    // the one before the relink.
    glClear(GL_COLOR_BUFFER_BIT);
    DrawQuad(0xFFFF0000u);
    EXPECT_EQ(gl_->Pixel(10, 10), 0xFFFF0000u);
    // Index -1 means no program of one's own, so the next draw uses a built-in one again.
    ShaderManager_RequestProgram(-1);
    Graphics_FlushBatch();
    // The built-in programs came back too: a plain quad draws.
    DrawQuad(0xFF0000FFu);
    EXPECT_EQ(gl_->Pixel(10, 10), 0xFF0000FFu);
}

TEST_F(ShaderManagerTest, BuiltinTextsCarryTheirPreludeAndDefines) {
    // The built-in programs take the first indexes in order, family by family and variant by
    // variant, so a running count predicts each one.
    int expectedId = 0;
    for (int family = 0; family < 4; ++family) {
        for (int v = 0; v < kBuiltinVariantCount[family]; ++v) {
            const auto f = static_cast<BuiltinShaderFamily>(family);
            std::string head = "";
            // Bit 0 of a variant turns on fog and bit 1 the alpha test. In the lit family the bits
            // above them are the light class: variant 9 has fog and class 2, so 1 << 2 = 4 lights.
            if (v & 1) head += "#define USE_FOG\n";
            if (v & 2) head += "#define USE_ALPHATEST\n";
            if (f == kBuiltinLit) head += "#define MAX_VS_LIGHTS " + std::to_string(1 << (v >> 2)) + "\n";
            const std::string vs = Graphics_BuiltinShaderSource(f, v, false);
            const std::string fs = Graphics_BuiltinShaderSource(f, v, true);
            const std::string vsHead = "#version 120\n#define LOWPREC \n" + head;
            const std::string fsHead = "#version 120\n#define HIGHPREC \n#define LOWPREC \n" + head;
            EXPECT_EQ(vs.substr(0, vsHead.size()), vsHead);
            EXPECT_EQ(fs.substr(0, fsHead.size()), fsHead);
            // The next define after the expected head must be the first one of the matrix names,
            // so no extra define can slip in between.
            EXPECT_EQ(vs.find("#define", vsHead.size()), vs.find("#define MATRIX_VIEW 0"))
                << "family " << family;
            EXPECT_EQ(Graphics_BuiltinProgram(f, v), expectedId++) << "generated in order";
            const ShaderProgram* p = ShaderManager_GetProgram(Graphics_BuiltinProgram(f, v));
            ASSERT_NE(p, nullptr);
            EXPECT_GE(p->uMatrices, 0);
            // A location is valid only where the variant's text really uses the name. Just the lit
            // family reads the normal, and each family but the plain colour one reads the texture
            // coordinate.
            EXPECT_EQ(p->inNormal >= 0, f == kBuiltinLit);
            EXPECT_EQ(p->inTextureCoord >= 0, f != kBuiltinColour);
            EXPECT_EQ(p->uFogColour >= 0, (v & 1) != 0);
            EXPECT_EQ(p->uAlphaRefValue >= 0, (v & 2) != 0);
        }
    }
    EXPECT_EQ(Graphics_BuiltinProgram(kBuiltinLit, 16), -1);

    // Compiled again from scratch: no word from the compiler.
    ShaderManager_FreeAll();
    Captured().clear();
    Graphics_GenerateBuiltinShaders();
    EXPECT_EQ(ShaderManager_ProgramCount(), 28);
    EXPECT_EQ(Captured(), "");
}

TEST_F(ShaderManagerTest, SelectionFollowsTheLayoutAndTheRenderState) {
    struct Case {
        int layout;
        bool fog, alpha, lighting;
        BuiltinShaderFamily family;
        int variant;
    };
    // The layout picks the family and the render state the variant, with fog as 1 and the alpha
    // test as 2. Layout 36 becomes lit only when lighting is on, whereas 24 stays textured either
    // way. Layout 99 ends up lit here.
    const Case cases[] = {
        {24, true, false, false, kBuiltinTextured, 1},   {16, false, true, false, kBuiltinColour, 2},
        {36, true, true, false, kBuiltinUnlitNormal, 3}, {36, false, false, true, kBuiltinLit, 0},
        {99, false, true, true, kBuiltinLit, 2},         {24, false, false, true, kBuiltinTextured, 0}};
    for (const Case& c : cases) {
        GPUState::SetRenderState(kRenderFogEnable, c.fog);
        GPUState::SetRenderState(kRenderAlphaTestEnable, c.alpha);
        GPUState::SetRenderState(kRenderLightingEnable, c.lighting);
        // The flush puts the render states just set into effect, so the selection sees them.
        Graphics_FlushBatch();
        const ShaderProgram* p = Graphics_SelectProgram(c.layout);
        EXPECT_EQ(p, ShaderManager_GetProgram(Graphics_BuiltinProgram(c.family, c.variant))) << c.layout;
        DisableArrays();
        ASSERT_NE(p, nullptr);
        // Equal stamps show that the selection also brought the program's matrices up to date.
        EXPECT_EQ(p->matrixStamp, Graphics_GetMatrixStamp());
    }
    // Three directional lights and a point light: class 2.
    for (int i = 0; i < 3; ++i) Graphics_DefineDirectionalLight(i, 0xFFFFFF, 0, 0, 1);
    // Light numbers are taken modulo 8: the low three bits of -5 are 011, which is 3.
    Graphics_DefinePointLight(-5, 0xFFFFFF, 0, 0, 0, 10);  // light 3
    for (int i = 0; i < 4; ++i) Graphics_EnableLight(i, true);
    // Class 2 sits above the two flag bits, so with fog and alpha test off the variant is 2 << 2 =
    // 8.
    EXPECT_EQ(Graphics_SelectProgram(36), ShaderManager_GetProgram(Graphics_BuiltinProgram(kBuiltinLit, 8)));
    DisableArrays();
    // A format id naming no format has no program.
    EXPECT_EQ(Graphics_SelectProgram(kVertexFormatIdBit | 3), nullptr);

    // A game shader wins and still receives the alpha-test uniforms it declares.
    const char* fs =
        "#version 120\nuniform float tk_AlphaRefValue;\nvarying vec4 v_vColour;\n"
        "void main() { gl_FragColor = v_vColour * tk_AlphaRefValue; }\n";
    MakeCurrent(kPlainVertex, fs);
    GPUState::SetRenderState(kRenderAlphaTestEnable, 1);
    // The reference reaches the shader as a fraction of 255, so 51 arrives as 0.2.
    GPU_SetAlphaTestRef(51);
    Graphics_FlushBatch();
    // Without the game shader, layout 16 with the alpha test on would select the plain colour
    // family, as in the second case above.
    EXPECT_EQ(Graphics_SelectProgram(16), ShaderManager_GetProgram(shader_.programIndex));
    DisableArrays();
    EXPECT_FLOAT_EQ(Read("tk_AlphaRefValue", 1)[0], 0.2f);
    Shader_Set(nullptr);
    Graphics_FlushBatch();
}

TEST_F(ShaderManagerTest, LightSlotsFillEnabledLightsAndTheRestWithTheFiller) {
    LightSlots slots;
    Graphics_BuildLightSlots(&slots);
    // With no light enabled there is still one slot, class 0. Its filler has a valid direction but
    // a colour of all zeros, so it adds nothing.
    EXPECT_EQ(slots.slots, 1);
    EXPECT_EQ(slots.lightClass, 0);
    EXPECT_EQ(std::vector<float>(slots.ambient, slots.ambient + 4), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(std::vector<float>(slots.dirVector[0], slots.dirVector[0] + 4),
              (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(std::vector<float>(slots.pointColour[0], slots.pointColour[0] + 4),
              (std::vector<float>{0, 0, 0, 0}));

    Graphics_DefineDirectionalLight(0, 0x0000FF, 1, 0, 0);
    // The number 9 wraps to 1 and, below, -1 wraps to 7, so the enabled lights are 0, 1, 2 and 7.
    Graphics_DefineDirectionalLight(9, 0x00FF00, 0, 1, 0);  // light 1
    Graphics_DefinePointLight(2, 0xFF0000, 5, 6, 7, 0);
    Graphics_DefineDirectionalLight(-1, 0xFFFFFF, 0, 0, 1);  // light 7
    for (int i : {0, 1, 2, 7}) Graphics_EnableLight(i, true);
    Graphics_BuildLightSlots(&slots);
    // There are three directional lights, and 3 is rounded up to the next power of two, 4, which
    // is class 2. The point slots are filled up to the same number.
    EXPECT_EQ(slots.slots, 4);
    EXPECT_EQ(slots.lightClass, 2);
    EXPECT_EQ(std::vector<float>(slots.dirVector[1], slots.dirVector[1] + 4),
              (std::vector<float>{0, 1, 0, 1000000.0f}));
    EXPECT_EQ(std::vector<float>(slots.dirColour[1], slots.dirColour[1] + 4),
              (std::vector<float>{0, 1, 0, 1}));
    // Light 7 lands in slot 2: lights of one kind are packed together in order of their number,
    // and the disabled ones leave no gap.
    EXPECT_EQ(slots.dirVector[2][2], 1.0f);
    // Slot 3 is filler. It is told from a real directional light by a last component of 1 instead
    // of 1000000, and by its black colour.
    EXPECT_EQ(std::vector<float>(slots.dirVector[3], slots.dirVector[3] + 4),
              (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(std::vector<float>(slots.dirColour[3], slots.dirColour[3] + 4),
              (std::vector<float>{0, 0, 0, 0}));
    // A range of 0 is stored as 0.001, so it never reaches the shader as zero.
    EXPECT_EQ(std::vector<float>(slots.pointVector[0], slots.pointVector[0] + 4),
              (std::vector<float>{5, 6, 7, 0.001f}));
    for (int s = 1; s < 4; ++s)
        EXPECT_EQ(std::vector<float>(slots.pointVector[s], slots.pointVector[s] + 4),
                  (std::vector<float>{0, 1, 0, 1}));

    Graphics_EnableLight(7, false);
    Graphics_EnableLight(1, false);
    Graphics_BuildLightSlots(&slots);
    // One directional and one point light are left. They need just one slot because the two kinds
    // are counted apart and the larger number decides, not the sum.
    EXPECT_EQ(slots.slots, 1);
}

class BuiltinPixelsTest : public ShaderManagerTest {
protected:
    static void NormalQuad(uint32_t colour) {
        // The reserved vertices are written in place and reach the frame only with the flush, so a
        // pixel may be read back only after it. The quad covers the whole clip space at depth 0,
        // with its normal toward +z.
        auto* v = static_cast<NormalVertex*>(Graphics_ReserveVertices(kPrimTriangleStrip, nullptr, 36, 4));
        const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i)
            v[i] = NormalVertex{corners[i][0], corners[i][1], 0, 0, 0, 1, colour, 0, 0};
        Graphics_FlushBatch();
    }
    // Red is the low byte. The lights and fog here are white, grey or black, so one channel stands
    // for all three.
    static int Red(uint32_t pixel) { return static_cast<int>(pixel & 0xff); }
};

TEST_F(BuiltinPixelsTest, FogMixesTowardTheFogColourByDepth) {
    GPU_SetFog(true, 0x000000, 0, 1);
    DrawQuad(0xFFFFFFFFu, -1, -1, 0, 1);  // depth 0: no fog
    // The right half is written by hand to give it a depth of 0.5, halfway through the fog range
    // of 0 to 1. White mixed half with black is 127.5, hence 128 with some room for rounding.
    auto* v = static_cast<ColourVertex*>(Graphics_ReserveVertices(kPrimTriangleStrip, nullptr, 16, 4));
    v[0] = {0, -1, 0.5f, 0xFFFFFFFFu};
    v[1] = {1, -1, 0.5f, 0xFFFFFFFFu};
    v[2] = {0, 1, 0.5f, 0xFFFFFFFFu};
    v[3] = {1, 1, 0.5f, 0xFFFFFFFFu};
    Graphics_FlushBatch();
    EXPECT_EQ(Red(gl_->PixelAt(-0.5f, 0)), 255);
    EXPECT_NEAR(Red(gl_->PixelAt(0.5f, 0)), 128, 2);
}

TEST_F(BuiltinPixelsTest, AlphaTestDiscardsAtOrBelowTheReference) {
    // Blending is off so that the alpha of about one half cannot dim the red that passes the test.
    GPUState::SetRenderState(kRenderBlendEnable, 0);
    GPUState::SetRenderState(kRenderAlphaTestEnable, 1);
    GPU_SetAlphaTestRef(0x80);
    // The left quad has alpha 0x80, equal to the reference, and is dropped; the right one is a
    // single step above and is kept.
    DrawQuad(0x800000FFu, -1, -1, 0, 1);
    DrawQuad(0x810000FFu, 0, -1, 1, 1);
    EXPECT_EQ(gl_->PixelAt(-0.5f, 0) & 0xffffff, 0u);
    EXPECT_EQ(Red(gl_->PixelAt(0.5f, 0)), 255);
}

TEST_F(BuiltinPixelsTest, LightsReachTheLitProgram) {
    GPUState::SetRenderState(kRenderLightingEnable, 1);
    // No light: the ambient only.
    Graphics_SetAmbientLight(0x404040);
    NormalQuad(0xFFFFFFFFu);
    EXPECT_NEAR(Red(gl_->PixelAt(0, 0)), 0x40, 1);
    Graphics_SetAmbientLight(0);

    // A directional light against the normal lights fully.
    Graphics_DefineDirectionalLight(0, 0xFFFFFF, 0, 0, -1);
    Graphics_EnableLight(0, true);
    NormalQuad(0xFFFFFFFFu);
    // The light runs along -z, straight against the normal, so the diffuse term is 1 and white
    // stays 255.
    EXPECT_EQ(Red(gl_->PixelAt(0, 0)), 255);
    // Switched off so that the point light is the only one left below.
    Graphics_EnableLight(0, false);

    // A point light in front: the corners are sqrt(3) away, lit at full strength inside the
    // range and not at all outside it.
    Graphics_DefinePointLight(1, 0xFFFFFF, 0, 0, 1, 2.0f);
    Graphics_EnableLight(1, true);
    NormalQuad(0xFFFFFFFFu);
    // At a corner the normal and the direction to the light give 1 / sqrt(3) = 0.577, and 0.577 *
    // 255 is 147. The light is computed at the corners and interpolated, so the centre shows the
    // same value although it faces the light directly.
    EXPECT_NEAR(Red(gl_->PixelAt(0, 0)), 147, 3);
    Graphics_DefinePointLight(1, 0xFFFFFF, 0, 0, 1, 1.5f);
    NormalQuad(0xFFFFFFFFu);
    // The centre is just 1 away and within the range of 1.5, but it stays dark because all four
    // corners, about 1.73 away, are outside.
    EXPECT_EQ(Red(gl_->PixelAt(0, 0)), 0);
    Graphics_DefinePointLight(1, 0xFFFFFF, 0, 0, 1, 0);
    NormalQuad(0xFFFFFFFFu);
    EXPECT_EQ(Red(gl_->PixelAt(0, 0)), 0) << "range 0 lights nothing";
}

}  // namespace
