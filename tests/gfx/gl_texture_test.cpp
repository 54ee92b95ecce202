// Texture records, lazy upload, mip chains, the sampler stages and render targets on a real driver.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/gl_backend_fixture.h"
#include "gfx/image_decode.h"
#include "gfx/render_target.h"
#include "gfx/texture_group.h"
#include "image_fixtures.h"
#include "pack/texture_page_writers.h"

namespace {

using gfx_test::BackEndTest;
using gfx_test::Captured;

// Red and alpha change along x and green along y, so swapped channels, rows or columns show up in
// a byte comparison. Products wrap at 8 bits, for example x = 7 gives 280, stored as 24.
std::vector<uint8_t> Gradient(int width, int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(x * 40);
            p[1] = static_cast<uint8_t>(y * 60);
            p[2] = static_cast<uint8_t>(x * y * 7);
            p[3] = static_cast<uint8_t>(255 - x * 10);
        }
    return rgba;
}

std::vector<uint8_t> PngPage(int width, int height) {
    image_fixtures::PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = 6;  // RGBA
    spec.samples = Gradient(width, height);
    return image_fixtures::WritePng(spec);
}

// A header with no pixel data behind it. Height comes before width, at bytes 4 and 8, and the tag
// sits at byte 44, so the page can be identified and measured but holds nothing to decode.
std::vector<uint8_t> PvrPage(int width, int height) {
    std::vector<uint8_t> page(52, 0);
    std::memcpy(&page[4], &height, 4);
    std::memcpy(&page[8], &width, 4);
    std::memcpy(&page[44], "PVR!", 4);
    return page;
}

// Level `level` of a GL texture as RGBA bytes; empty when the level does not exist.
std::vector<uint8_t> ReadLevel(const GLTexture* t, int level) {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(t->glName));
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    // A level that does not exist reports a width and height of 0, which makes the vector empty
    // and skips the read.
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    if (!out.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    // The bind above went to GL directly, behind the back of the stage table. Marking the stage
    // for rebinding stops the next SetTexture from trusting a table entry that no longer matches
    // GL.
    g_SamplerStages[Texture_GetActiveStage()].rebind = true;
    return out;
}

// The mode is applied at once, because the next bind decides from it whether the texture needs a
// mip chain.
void SetMipMode(int stage, int mode) {
    GPUState::SetSamplerState(stage, kSamplerMipEnable, static_cast<uint32_t>(mode));
    GPUState::Apply();
}

class TextureTest : public BackEndTest {
protected:
    void TearDown() override {
        // Targets left on the stack, for instance after a failed ASSERT, are popped before the
        // base class frees the textures they draw into.
        while (RenderTarget_Pop()) {
        }
        g_TextureDebugMessages = 0;
        BackEndTest::TearDown();
    }
    // Registers the texture in the fixture's list, which TearDown frees. A test that frees one
    // itself must take it out of the list first.
    GLTexture* Keep(GLTexture* t) {
        textures_.push_back(t);
        return t;
    }
    GLTexture* Page(const std::vector<uint8_t>& bytes, bool allowHalving = true, ImageInfo* info = nullptr) {
        // Decoding happens at the first bind, long after this call, so the bytes must outlive the
        // caller's vector. When pages_ grows, the inner vectors are moved and keep their buffers,
        // so pointers handed out earlier stay valid.
        pages_.push_back(bytes);
        return Keep(
            CreateTextureFromImageData(pages_.back().data(), pages_.back().size(), info, 6, allowHalving));
    }
    std::vector<std::vector<uint8_t>> pages_;
};

TEST_F(TextureTest, ARecordReadsOnlyThePageHeader) {
    const std::vector<uint8_t> raw8888 = pack::EncodeRawPage(3, 2, 0, Gradient(3, 2));
    // A 4444 texel takes two bytes, so 3 x 2 texels need 12.
    std::vector<uint8_t> raw4444 = pack::EncodeRawPage(3, 2, 1, std::vector<uint8_t>(12, 0xAB));
    std::vector<uint8_t> shortRaw = raw8888;
    // One missing byte is enough to make the record report 0 x 0, while format and bit depth keep
    // the same values as for an unknown page.
    shortRaw.resize(shortRaw.size() - 1);
    struct Case {
        const char* name;
        std::vector<uint8_t> page;
        int width, height, format, bits;
    };
    const Case cases[] = {
        {"RAW 8888", raw8888, 3, 2, 6, 32},
        {"RAW 4444", raw4444, 3, 2, 11, 16},
        {"RAW without all its rows", shortRaw, 0, 0, 6, 32},
        {"PNG", PngPage(5, 3), 5, 3, 6, 32},
        {"fioq", pack::EncodeQoiPage(7, 4, Gradient(7, 4)), 7, 4, 6, 32},
        {"2zoq", pack::EncodePackedQoiPage(9, 2, Gradient(9, 2)), 9, 2, 6, 32},
        {"PVR", PvrPage(32, 16), 32, 16, 6, 32},
        {"unknown", std::vector<uint8_t>(64, 0x11), 0, 0, 6, 32},
    };
    for (const Case& c : cases) {
        ImageInfo info;
        GLTexture* t = Page(c.page, true, &info);
        EXPECT_EQ(t->width, c.width) << c.name;
        EXPECT_EQ(t->height, c.height) << c.name;
        EXPECT_EQ(t->format, c.format) << c.name;
        // A glName of -1 means the texture is not resident. A value from 0 upwards means GL has an
        // object for it.
        EXPECT_EQ(t->glName, -1) << c.name << ": nothing is uploaded";
        EXPECT_EQ(info.width, c.width) << c.name;
        EXPECT_EQ(info.bitsPerPixel, c.bits) << c.name;
        EXPECT_EQ(t->flags & kTextureFullSize, 0u) << c.name;
    }
    // The flag follows the allowHalving argument: it is set when halving is refused and, as the
    // loop above checks, clear when it is allowed.
    EXPECT_TRUE(Page(PngPage(2, 2), false)->flags & kTextureFullSize);
}

TEST_F(TextureTest, TheFirstBindDecodesAndUploadsEachPageKind) {
    const std::vector<uint8_t> rgba = Gradient(6, 5);
    struct Case {
        const char* name;
        std::vector<uint8_t> page;
        const char* log;
    };
    const Case cases[] = {
        {"RAW 8888", pack::EncodeRawPage(6, 5, 0, rgba), nullptr},
        {"PNG", PngPage(6, 5), "Texture #3 6,5\n"},
        {"fioq", pack::EncodeQoiPage(6, 5, rgba), "Texture #3-QOI 6,5\n"},
        {"2zoq", pack::EncodePackedQoiPage(6, 5, rgba), "Texture #3-QOI 6,5\n"},
    };
    for (const Case& c : cases) {
        Captured().clear();
        // Halving is refused so that the texels read back can match the 6 x 5 source byte for
        // byte.
        GLTexture* t = Page(c.page, false);
        SetTexture(0, t);
        ASSERT_GE(t->glName, 0) << c.name;
        if (c.log) {
            EXPECT_TRUE(Logged(c.log)) << c.name << ": " << Captured();
        }
        EXPECT_EQ(ReadLevel(t, 0), rgba) << c.name;
        EXPECT_TRUE(t->flags & kTextureFromPixels) << c.name;
        EXPECT_TRUE(t->flags & kTextureUnpacked) << c.name;
        EXPECT_TRUE(t->flags & kTextureNotPowerOfTwo) << c.name;
        EXPECT_EQ(g_SamplerStages[0].texture, t) << c.name;
    }

    GLTexture* pvr = Page(PvrPage(8, 8));
    SetTexture(1, pvr);
    EXPECT_GE(pvr->glName, 0) << "a PVR page only gets a name";
    EXPECT_EQ(pvr->width, 8);
}

TEST_F(TextureTest, UnknownAndBrokenPagesStayNotResidentAndAreTriedAgain) {
    // The first four bytes are read as a little-endian word, so 78 56 34 12 appears in the message
    // as 12345678.
    GLTexture* unknown = Page(std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0});
    SetTexture(0, unknown);
    EXPECT_TRUE(Logged("FAILED: Unknown texture format. 12345678\n")) << Captured();
    EXPECT_EQ(unknown->glName, -1);
    Captured().clear();
    // The stage does not treat a failed texture as already bound. The second call goes through the
    // decoder again and logs the same line.
    SetTexture(0, unknown);
    EXPECT_TRUE(Logged("FAILED: Unknown texture format. 12345678\n")) << "tried again at the next bind";

    std::vector<uint8_t> png = PngPage(8, 8);
    // Half the file still has the start that identifies it as a PNG, so the failure comes from the
    // decoder and not from the format check. The shortened QOI page below works the same way.
    png.resize(png.size() / 2);
    GLTexture* brokenPng = Page(png);
    SetTexture(0, brokenPng);
    EXPECT_TRUE(Logged("LoadTextureFromPNG :: a PNG error occured")) << Captured();
    EXPECT_EQ(brokenPng->glName, -1);

    std::vector<uint8_t> qoi = pack::EncodeQoiPage(8, 8, Gradient(8, 8));
    qoi.resize(20);
    GLTexture* brokenQoi = Page(qoi);
    SetTexture(0, brokenQoi);
    EXPECT_TRUE(Logged("LoadTextureFromQOIF :: a QOIF error occured")) << Captured();
    EXPECT_EQ(brokenQoi->glName, -1);
}

TEST_F(TextureTest, ABoundResidentTextureIsNotBoundAgain) {
    GLTexture* t = Page(PngPage(4, 4));
    SetTexture(0, t);
    // The count is taken after the first bind, so the later comparisons measure repeated binds
    // alone.
    const int binds = Graphics_GetTextureBindCount();
    const int name = t->glName;
    Captured().clear();
    SetTexture(0, t);
    EXPECT_EQ(Graphics_GetTextureBindCount(), binds);
    EXPECT_EQ(t->glName, name);
    EXPECT_TRUE(Captured().empty());
    SetTexture(0, t, true);
    EXPECT_EQ(Graphics_GetTextureBindCount(), binds + 1) << "forced";
    // Stages 8 and -1 lie just outside the table on either side. Counting binds shows that both
    // calls return without touching GL.
    SetTexture(8, t);
    SetTexture(-1, t);
    EXPECT_EQ(Graphics_GetTextureBindCount(), binds + 1) << "stages outside 0..7 are ignored";
}

TEST_F(TextureTest, TheStageMipModeAddsAndRemovesTheChain) {
    GLTexture* t = Page(PngPage(8, 4));
    SetTexture(0, t);
    EXPECT_FALSE(t->flags & kTextureHasMipChain);
    EXPECT_TRUE(ReadLevel(t, 1).empty());

    // Each switch takes effect at the next bind of the page, after the stage held something else.
    auto bindAgain = [&] {
        SetTexture(0, nullptr);
        SetTexture(0, t);
    };
    SetMipMode(0, 1);
    bindAgain();
    ASSERT_TRUE(t->flags & kTextureHasMipChain);
    // From 8 x 4, level 1 is 4 x 2 with four bytes per texel. The width halves 8, 4, 2, 1 while
    // the height stops at 1 from level 2 on, so level 3 is a single texel.
    EXPECT_EQ(ReadLevel(t, 1).size(), 4u * 2 * 4);
    EXPECT_EQ(ReadLevel(t, 3).size(), 4u) << "down to 1 x 1";

    SetMipMode(0, 0);
    bindAgain();
    EXPECT_FALSE(t->flags & kTextureHasMipChain);
    EXPECT_TRUE(ReadLevel(t, 1).empty());

    SetMipMode(0, 2);
    bindAgain();
    EXPECT_FALSE(t->flags & kTextureHasMipChain) << "mode 2 only for textures that ask";
    t->flags |= kTextureWantsMips;
    bindAgain();
    EXPECT_TRUE(t->flags & kTextureHasMipChain);

    // The 32 bytes are 4 x 4 texels of two bytes. A stage in mode 1 asks for a chain this format
    // never gets, so the bind check must not take the missing chain as a reason to upload again
    // every time.
    GLTexture* raw4444 = Page(pack::EncodeRawPage(4, 4, 1, std::vector<uint8_t>(32, 0xF0)));
    SetMipMode(1, 1);
    SetTexture(1, raw4444);
    EXPECT_EQ(raw4444->format, 11);
    EXPECT_FALSE(raw4444->flags & kTextureHasMipChain) << "4444 pages never get a chain";
    const int binds = Graphics_GetTextureBindCount();
    SetTexture(1, raw4444);
    EXPECT_EQ(Graphics_GetTextureBindCount(), binds) << "and are not uploaded again for lacking one";
}

TEST_F(TextureTest, MipLevelsAverageNeighboursDownToOnePixel) {
    SetMipMode(0, 1);
    // With a height of 1, neighbours are averaged in pairs along the row. Red 0x10 and 0x20 give
    // 0x18. In the second pair alpha is (255 + 1) / 2 = 0x80 and red is (0xF1 + 0xF0) / 2, cut
    // down to 0xF0.
    const uint32_t row[4] = {0x00000010u, 0x00000020u, 0xFF0000F1u, 0x010000F0u};
    GLTexture* wide = Keep(CreateTextureFromRGBA(row, 4, 1, nullptr));
    SetTexture(0, wide);
    ASSERT_TRUE(wide->flags & kTextureHasMipChain);
    auto word = [](const std::vector<uint8_t>& bytes, size_t i) {
        uint32_t w = 0;
        std::memcpy(&w, &bytes[i * 4], 4);
        return w;
    };
    const std::vector<uint8_t> level1 = ReadLevel(wide, 1);
    ASSERT_EQ(level1.size(), 8u);
    EXPECT_EQ(word(level1, 0), 0x00000018u);
    EXPECT_EQ(word(level1, 1), 0x800000F0u) << "per channel, truncating";
    const std::vector<uint8_t> level2 = ReadLevel(wide, 2);
    ASSERT_EQ(level2.size(), 4u);
    // Level 2 averages the two level 1 texels: alpha (0 + 0x80) / 2 = 0x40 and red (0x18 + 0xF0) /
    // 2 = 0x84. It is built from the level above, so any truncation there carries over.
    EXPECT_EQ(word(level2, 0), 0x40000084u);
    EXPECT_TRUE(ReadLevel(wide, 3).empty());

    const uint32_t one = 0xFF00FF00u;
    GLTexture* single = Keep(CreateTextureFromRGBA(&one, 1, 1, nullptr));
    SetTexture(0, single);
    EXPECT_TRUE(ReadLevel(single, 1).empty()) << "a 1 x 1 texture gets no levels";
}

TEST_F(TextureTest, NullBindsTheOpaqueWhiteDefaultTexture) {
    SetTexture(2, nullptr);
    GLTexture* d = Graphics_DefaultTexture();
    EXPECT_EQ(g_SamplerStages[2].texture, d);
    EXPECT_EQ(d->width, 16);
    const std::vector<uint8_t> texels = ReadLevel(d, 0);
    EXPECT_EQ(texels, std::vector<uint8_t>(16 * 16 * 4, 0xFF));
}

TEST_F(TextureTest, FlushKeepsTheSourceAndFreeClearsEveryStage) {
    GLTexture* t = Page(PngPage(4, 4));
    SetTexture(0, t);
    SetTexture(3, t);
    // Flushing drops the GL object and clears the stages that held it but keeps the record and its
    // page, so a later bind can decode the page again.
    FlushTexture(t);
    EXPECT_EQ(t->glName, -1);
    EXPECT_FALSE(t->flags & kTextureUnpacked);
    EXPECT_EQ(g_SamplerStages[0].texture, nullptr);
    SetTexture(0, t);
    EXPECT_GE(t->glName, 0) << "the source is still there";

    SetTexture(3, t);
    // Both marks are lowered first, so finding them raised afterwards shows that FreeTexture set
    // them.
    g_SamplerStages[0].rebind = g_SamplerStages[3].rebind = false;
    // The texture leaves the fixture's list before it is freed here; otherwise TearDown would free
    // it a second time.
    textures_.erase(std::find(textures_.begin(), textures_.end(), t));
    FreeTexture(t);
    for (int stage : {0, 3}) {
        EXPECT_EQ(g_SamplerStages[stage].texture, nullptr) << stage;
        EXPECT_TRUE(g_SamplerStages[stage].rebind) << stage;
    }
}

TEST_F(TextureTest, PrefetchUploadsOnlyWhenABindWould) {
    GLTexture* t = Page(pack::EncodeQoiPage(4, 4, Gradient(4, 4)));
    PrefetchTexture(t);
    ASSERT_GE(t->glName, 0);
    const int name = t->glName;
    PrefetchTexture(t);
    EXPECT_EQ(t->glName, name);
    // The mode is still pending at this point, so the prefetch has to take pending sampler state
    // into account to arrive at the same chain a bind would build.
    GPUState::SetSamplerState(0, kSamplerMipEnable, 1);  // set, not yet applied
    PrefetchTexture(t);
    EXPECT_TRUE(t->flags & kTextureHasMipChain);
}

TEST_F(TextureTest, PixelsForReadBackBySource) {
    const std::vector<uint8_t> rgba = Gradient(4, 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> page;
        bool pixels, png, qoi;
        const char* log;
    };
    const Case cases[] = {
        {"RAW 8888", pack::EncodeRawPage(4, 2, 0, rgba), true, false, false, nullptr},
        {"RAW 4444", pack::EncodeRawPage(4, 2, 1, std::vector<uint8_t>(16)), false, false, false, nullptr},
        {"PNG", PngPage(4, 2), true, true, false, nullptr},
        {"fioq", pack::EncodeQoiPage(4, 2, rgba), true, false, true, nullptr},
        {"PVR", PvrPage(4, 2), false, false, false, nullptr},
        {"unknown", std::vector<uint8_t>(8, 1), false, false, false, "FAILED\n"},
    };
    for (const Case& c : cases) {
        Captured().clear();
        GLTexture* t = Page(c.page);
        // Both flags start out true, so the call must write them even for sources where nothing is
        // to be freed.
        bool freePng = true, freeQoi = true;
        const uint32_t* pixels = GetTexturePixels(t, &freePng, &freeQoi);
        // RAW 4444 and PVR pages give null without a message, while an unknown page also logs a
        // failure. The log is compared whole, so an extra line fails the test too.
        EXPECT_EQ(pixels != nullptr, c.pixels) << c.name;
        EXPECT_EQ(freePng, c.png) << c.name;
        EXPECT_EQ(freeQoi, c.qoi) << c.name;
        if (pixels) {
            EXPECT_EQ(std::memcmp(pixels, rgba.data(), rgba.size()), 0) << c.name;
        }
        EXPECT_EQ(Captured(), c.log ? c.log : "") << c.name;
        // Decoded pixels belong to the caller and go back through the free function of the decoder
        // that made them. For RAW pages both flags are false, and the caller must leave the
        // pointer alone.
        if (freePng) PNG_Free(const_cast<uint32_t*>(pixels));
        if (freeQoi) QOIF_Free(const_cast<uint32_t*>(pixels));
    }
    const uint32_t cpu[2] = {1, 2};
    GLTexture* t = Keep(CreateTextureFromRGBA(cpu, 2, 1, nullptr));
    bool a = false, b = false;
    EXPECT_EQ(GetTexturePixels(t, &a, &b), t->pixels);
}

TEST_F(TextureTest, CpuTexturesCopyRowsAndSendRegions) {
    const uint32_t pixels[6] = {1, 2, 3, 4, 5, 6};
    ImageInfo info;
    GLTexture* t = Keep(CreateTextureFromRGBA(pixels, 3, 2, &info));
    EXPECT_TRUE(Logged("finished(2)!!\n"));
    EXPECT_TRUE(Logged("Texture #1 3,2\nTexture #2 3,2\n")) << Captured();
    EXPECT_EQ(info.format, 6);
    EXPECT_EQ(info.bitsPerPixel, 32);
    EXPECT_GE(t->glName, 0) << "uploaded at once";

    GLTexture* blank = Keep(CreateBlankTexture(4, 3, 0, 0, 6));
    EXPECT_EQ(blank->glName, -1);
    ASSERT_NE(blank->pixels, nullptr);
    const uint32_t two[4] = {7, 8, 9, 10};
    // The 2 x 2 block goes to the top left of a texture 4 texels wide, so its second row starts at
    // index 4 and index 2 stays untouched. The copy also makes the texture resident.
    CopyPixelsToTexture(blank, 2, 2, two);
    EXPECT_EQ(blank->pixels[0], 7u);
    EXPECT_EQ(blank->pixels[1], 8u);
    EXPECT_EQ(blank->pixels[2], 0u) << "the rest is zero";
    EXPECT_EQ(blank->pixels[4], 9u) << "rows are the texture's width";
    ASSERT_GE(blank->glName, 0);

    // Index 11 is column 3 of row 2, since 2 x 4 + 3 = 11. The region starting at (2, 1) is cut to
    // columns 2 to 3 and rows 1 to 2, which still includes that last texel.
    blank->pixels[11] = 0xFFFFFFFFu;
    EXPECT_TRUE(UpdateTextureRegion(blank, 2, 1, 10, 10)) << "clipped to the texture";
    uint32_t texels[12] = {};
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(blank->glName));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(texels[11], 0xFFFFFFFFu);
    // A region wholly outside the texture counts as success with nothing to do. False is returned
    // for a null texture and for one without CPU pixels.
    EXPECT_TRUE(UpdateTextureRegion(blank, 10, 10, 2, 2)) << "nothing to send";
    EXPECT_FALSE(UpdateTextureRegion(nullptr, 0, 0, 1, 1));
    GLTexture* target = Keep(CreateBlankTexture(4, 4, 0, 2, 6));
    EXPECT_FALSE(UpdateTextureRegion(target, 0, 0, 1, 1)) << "no CPU pixels";

    GLTexture* empty = Keep(CreateBlankTexture(0, 5, 0, 2, 6));
    EXPECT_EQ(empty->width, 0);
    EXPECT_EQ(empty->glName, -1);
}

TEST_F(TextureTest, TheDepthRequestIsStoredOnly) {
    // In the flags, 2 makes a render target, 4 gives it a depth and stencil buffer, and 8 does no
    // more than set depthRequested. Passing 2 | 8 therefore yields a framebuffer without a depth
    // buffer.
    GLTexture* requested = Keep(CreateBlankTexture(4, 4, 0, 2 | 8, 6));
    EXPECT_TRUE(requested->depthRequested);
    EXPECT_EQ(requested->flags & kTextureDepthStencil, 0u) << "no depth buffer without value 4";
    EXPECT_EQ(requested->depthBuffer, -1);
    EXPECT_GE(requested->framebuffer, 0);
    EXPECT_FALSE(Keep(CreateBlankTexture(4, 4, 0, 2 | 4, 6))->depthRequested);
    EXPECT_FALSE(Keep(CreateBlankTexture(4, 4, 0, 0, 6))->depthRequested);
}

TEST_F(TextureTest, TextureGroupLinesFollowTheDebugLevel) {
    g_TextureDebugMessages = 1;
    GLTexture* t = Page(PngPage(2, 2));
    SetTexture(0, t);
    FlushTexture(t);
    EXPECT_FALSE(Logged("Group:")) << "level 1: only textures that have a group";
    g_TextureDebugMessages = 2;
    SetTexture(0, t);
    FlushTexture(t);
    EXPECT_FALSE(Logged("Group:")) << "a record outside the texture table has no line";
    // Giving the record a table number by hand is enough to make the level 2 lines appear, with
    // the group shown as None.
    t->textureId = 7;
    SetTexture(0, t);
    EXPECT_TRUE(Logged("Texture unpacked - Group: None, Texture ID: 7, Width: 2, Height 2\n")) << Captured();
    FlushTexture(t);
    EXPECT_TRUE(Logged("Texture flushed - Group: None, Texture ID: 7, Width: 2, Height 2\n")) << Captured();
    Captured().clear();
    // The texture is no longer resident, so a second flush has nothing to release and writes no
    // line.
    FlushTexture(t);
    EXPECT_FALSE(Logged("flushed")) << "counted once";
}

// Draws a quad into the target on slot 0 and reads the texture back.
TEST_F(TextureTest, DrawingIntoARenderTargetAndReadingItBack) {
    GLTexture* target = Keep(CreateBlankTexture(8, 8, 0, 2 | 4, 6));
    ASSERT_GE(target->glName, 0);
    ASSERT_GE(target->framebuffer, 0);
    EXPECT_EQ(target->flags & kTextureDepthStencil, kTextureDepthStencil);
    EXPECT_GE(target->depthBuffer, 0);
    EXPECT_FALSE(Logged("Kaput")) << Captured();
    EXPECT_EQ(ReadLevel(target, 0), std::vector<uint8_t>(8 * 8 * 4, 0)) << "cleared to transparent black";

    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(0, target));
    EXPECT_EQ(Graphics_GetYFlipMode(), -1);
    int w = 0, h = 0;
    Graphics_GetTargetSize(&w, &h);
    EXPECT_EQ(w, 8);
    // The viewport set up for the 64-pixel window does not fit the target, so it is set to the 8 x
    // 8 surface before drawing.
    Graphics_SetViewportBackEnd(0, 0, 8, 8);
    DrawQuad(0xFF2040C0u);

    // Sampling a texture while drawing into it is undefined in GL, so the bind is refused and the
    // stage does not take the target.
    SetTexture(0, target);
    EXPECT_TRUE(Logged("Trying to set texture that is also bound as surface - bailing...\n"));
    EXPECT_NE(g_SamplerStages[0].texture, target);

    ASSERT_TRUE(RenderTarget_Pop());
    EXPECT_EQ(Graphics_GetYFlipMode(), 1);
    EXPECT_EQ(RenderTarget_CurrentFramebuffer(), 0);
    const std::vector<uint8_t> texels = ReadLevel(target, 0);
    // The packed colour 0xFF2040C0 holds red in its lowest byte, so the bytes read back run C0,
    // 40, 20, FF.
    EXPECT_EQ(texels[0], 0xC0);
    EXPECT_EQ(texels[1], 0x40);
    EXPECT_EQ(texels[2], 0x20);
    EXPECT_EQ(texels[3], 0xFF);

    Captured().clear();
    const int oldFramebuffer = target->framebuffer;
    // A target has no source to decode. Flushing it gives up the framebuffer as well, and the next
    // bind creates both afresh with cleared contents.
    FlushTexture(target);
    EXPECT_EQ(target->framebuffer, -1);
    SetTexture(0, target);
    EXPECT_EQ(Captured(), "Texture #1 8,8\n");
    EXPECT_GE(target->framebuffer, 0) << "a new framebuffer" << oldFramebuffer;
    EXPECT_EQ(ReadLevel(target, 0), std::vector<uint8_t>(8 * 8 * 4, 0)) << "the old contents are gone";
}

TEST_F(TextureTest, TheStackHoldsNinetyNineTargetsAboveTheWindow) {
    EXPECT_FALSE(RenderTarget_Pop()) << "the window entry stays";
    int pushed = 0;
    while (RenderTarget_Push()) ++pushed;
    EXPECT_EQ(pushed, 99);
    EXPECT_EQ(RenderTarget_Depth(), 99);
    // Pop returns false once only the window entry is left, which ends the loop at depth 0.
    while (RenderTarget_Pop()) {
    }
    EXPECT_EQ(RenderTarget_Depth(), 0);
}

TEST_F(TextureTest, ExtraColourSlotsAttachOnlyToTextureTargets) {
    const int most = RenderTarget_MaxColourAttachments();
    EXPECT_GE(most, 1);
    EXPECT_LE(most, 4);
    GLTexture* main = Keep(CreateBlankTexture(4, 4, 0, 2, 6));
    GLTexture* one = Keep(CreateBlankTexture(4, 4, 0, 2, 6));
    GLTexture* three = Keep(CreateBlankTexture(4, 4, 0, 2, 6));
    // Valid slots run from 0 to one less than the driver's maximum, so both calls are just out of
    // range.
    EXPECT_FALSE(RenderTarget_Set(-1, main));
    EXPECT_FALSE(RenderTarget_Set(most, main));
    if (most < 4) GTEST_SKIP() << "the driver offers " << most << " colour attachments";

    EXPECT_TRUE(RenderTarget_Set(2, one)) << "the window: nothing attached";
    EXPECT_EQ(RenderTarget_Top().colourSlots[2], 0);

    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(0, main));
    ASSERT_TRUE(RenderTarget_Set(1, one));
    ASSERT_TRUE(RenderTarget_Set(3, three));
    GLint buffers[4] = {};
    for (int i = 0; i < 4; ++i) glGetIntegerv(GL_DRAW_BUFFER0 + i, &buffers[i]);
    EXPECT_EQ(buffers[0], GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(buffers[1], GL_COLOR_ATTACHMENT1);
    // Draw buffers are packed without gaps: slots 0, 1 and 3 are in use, so output 2 writes to
    // attachment 3 and the last entry is GL_NONE. A shader must number its outputs by this packed
    // order and not by slot.
    EXPECT_EQ(buffers[2], GL_COLOR_ATTACHMENT3);
    EXPECT_EQ(buffers[3], GL_NONE);
    SetTexture(0, three);
    EXPECT_TRUE(Logged("bailing")) << "an extra attachment is being drawn to as well";

    ASSERT_TRUE(RenderTarget_Push());
    GLTexture* inner = Keep(CreateBlankTexture(2, 2, 0, 2, 6));
    ASSERT_TRUE(RenderTarget_Set(0, inner));
    ASSERT_TRUE(RenderTarget_Pop());
    EXPECT_EQ(RenderTarget_CurrentFramebuffer(), main->framebuffer) << "back to the surface below";
    int w = 0, h = 0;
    Graphics_GetTargetSize(&w, &h);
    EXPECT_EQ(w, 4);
    ASSERT_TRUE(RenderTarget_Pop());
    GLint attached = -1;
    // Popping leaves another framebuffer bound, so the old one is bound directly to look at its
    // attachment. Framebuffer 0 is bound again afterwards, to match what the target stack takes as
    // current.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(main->framebuffer));
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &attached);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(attached, GL_NONE) << "the popped entry's extra attachments are detached";
}

TEST_F(TextureTest, BindingFramebufferMinusOneIsReportedAndSkipped) {
    GLint before = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
    BindFramebufferChecked(-1);
    // The message carries this file's name, so the check reports where it was called from and not
    // where it is defined.
    EXPECT_TRUE(Logged("gl_texture_test.cpp\n, Line: ")) << Captured();
    GLint after = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(after, before);
}

}  // namespace
