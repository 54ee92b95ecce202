// Collision masks and the per-pixel tests: packed masks from "SPRT" chunks built with the pack
// writer, masks generated from run-time bitmaps by kind and tolerance, the box modes, sprite
// against sprite in both collision modes, the shape tests, the scaled box, and hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/game_header.h"
#include "core/path_text.h"
#include "core/value_operators.h"
#include "draw/nine_slice.h"
#include "draw/sprite.h"
#include "gfx/bitmap.h"
#include "gfx/texture_table.h"
#include "pack/chunk_writers.h"
#include "pack/sprite_chunk_writer.h"
#include "seq/seq_install.h"
#include "support/test_support.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A run-time sprite: its own bitmaps (pixel words from `pixel(frame, x, y)`) and page entries.
std::unique_ptr<CSprite> RunTime(int w, int h, int frames,
                                 const std::function<uint32_t(int, int, int)>& pixel) {
    auto s = std::make_unique<CSprite>();
    s->m_width = w;
    s->m_height = h;
    s->m_frameCount = frames;
    // The page entries below come from new and are held as raw pointers, so the sprite has to be
    // marked as their owner.
    s->m_framesOwned = true;
    // Box edges are inclusive pixel positions, so the last column is w - 1, not w.
    s->m_bboxRight = static_cast<float>(w - 1);
    s->m_bboxBottom = static_cast<float>(h - 1);
    for (int f = 0; f < frames; ++f) {
        auto bitmap = std::make_unique<CBitmap32>(CBitmap32::CreateFilled(w, h, 0));
        uint8_t* data = bitmap->GetData(nullptr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t word = pixel(f, x, y);
                // Writes the word lowest byte first whatever the host's byte order, which puts
                // alpha, the top byte, at index 3 of each pixel.
                for (int b = 0; b < 4; ++b) data[(y * w + x) * 4 + b] = static_cast<uint8_t>(word >> (8 * b));
            }
        s->m_bitmaps.push_back(std::move(bitmap));
        const auto sw = static_cast<int16_t>(w), sh = static_cast<int16_t>(h);
        s->m_frames.push_back(new TPageEntry{0, 0, sw, sh, 0, 0, sw, sh, sw, sh, 0});
    }
    return s;
}

// A precise sprite whose masks are given directly, one per frame.
std::unique_ptr<CSprite> Masked(int w, int h, std::vector<std::vector<uint8_t>> masks, int ox = 0,
                                int oy = 0) {
    auto s = std::make_unique<CSprite>();
    s->m_width = w;
    s->m_height = h;
    // Read before the masks are moved away further down; afterwards the parameter's size can't be
    // relied on.
    s->m_frameCount = static_cast<int32_t>(masks.size());
    s->m_bboxRight = static_cast<float>(w - 1);
    s->m_bboxBottom = static_cast<float>(h - 1);
    s->m_xOrigin = ox;
    s->m_yOrigin = oy;
    s->m_masks = std::move(masks);
    // Marking the masks ready keeps the sprite from trying to unpack or generate them; it has
    // neither packed data nor bitmaps.
    s->m_masksReady = true;
    return s;
}

// w x h with the columns [from, to) solid.
std::vector<uint8_t> Columns(int w, int h, int from, int to) {
    std::vector<uint8_t> m(static_cast<size_t>(w * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = from; x < to; ++x) m[static_cast<size_t>(y * w + x)] = 1;
    return m;
}

std::vector<int> Bytes(const std::vector<uint8_t>& m) {
    return std::vector<int>(m.begin(), m.end());
}

// The code under test reads globals: the sprite table, GameDataV2, CollisionCompatibilityMode and
// the math epsilon. SetUp gives each test the same starting values, and a test that needs
// inclusive mode switches it on itself.
class CollisionMaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sprite_Init();
        Seq_InstallHooks();
        wasV2_ = GameDataV2;
        CollisionCompatibilityMode = false;
        Math_SetEpsilon(1e-5);
    }
    void TearDown() override {
        Sprite_Init();
        GameDataV2 = wasV2_;
        CollisionCompatibilityMode = false;
    }

    // Packs the sprites over three page entries and reads the chunk back.
    void Load(const std::vector<pack::SpriteRecord>& sprites) {
        GameDataV2 = true;
        pack::GameDataWriter w;
        pack::WriteTexturePageChunk(w, std::vector<pack::TexturePageEntry>(3));
        pack::WriteSpriteChunk(w, 2, sprites);
        bytes_ = w.Build();
        GameDataChunk chunk{};
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "SPRT", &chunk));
        GameDataImage image(bytes_.data(), bytes_.size());
        std::string error;
        ASSERT_TRUE(Sprite_Load(image, chunk, &error)) << error;
    }

    // A member rather than a local, so the file bytes outlive Load; the packed masks are unpacked
    // only when a test first needs them.
    std::vector<uint8_t> bytes_;
    bool wasV2_ = false;
};

TEST_F(CollisionMaskTest, PackedMasksUnpackOnceAndComeBackAfterBeingDropped) {
    pack::SpriteRecord r;
    r.name = "packed";
    r.width = 10;
    r.height = 3;
    r.collision_kind = 1;
    r.bbox_mode = 2;
    r.bbox_right = 9;
    r.bbox_bottom = 2;
    r.frames = {0, 1};
    std::vector<uint8_t> mask(30, 0);
    // Ten one-bit columns need two bytes per row, so a reader that mixes up the row stride or
    // stops after the first byte loses this pixel.
    mask[0] = mask[2 * 10 + 9] = 1;  // (9, 2) sits in the second byte of its row
    r.masks = {mask};                // one mask for two frames
    Load({r});
    CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->m_masksReady) << "packed until a test needs them";
    s->LoadMasks();
    ASSERT_TRUE(s->m_masksReady);
    EXPECT_FALSE(s->m_separateMasks);
    ASSERT_EQ(s->m_masks.size(), 1u);
    EXPECT_EQ(Bytes(s->m_masks[0]), Bytes(mask));
    EXPECT_TRUE(s->MaskAt(1, 9, 2)) << "frame 1 reads mask 1 mod 1";

    // Masks made by kind on a game-data sprite only drop the unpacked ones; the box stays.
    const float box[4] = {0, 0, 1, 1};
    s->SetCollisionMask(true, kBBoxManual, box, 1, 0);
    EXPECT_FALSE(s->m_masksReady);
    EXPECT_EQ(s->m_bboxRight, 9);
    s->GenerateMasks();
    EXPECT_FALSE(s->m_masksReady) << "generation is for run-time sprites";
    EXPECT_TRUE(s->MaskAt(0, 0, 0)) << "unpacked again on the next lookup";
    EXPECT_FALSE(s->MaskAt(0, 1, 0));

    // A count below 1 gives a ready, empty list that answers no hit.
    s->FreeMasks();
    s->m_packedMaskCount = -1;
    s->LoadMasks();
    EXPECT_TRUE(s->m_masksReady);
    EXPECT_TRUE(s->m_masks.empty());
    EXPECT_FALSE(s->MaskAt(0, 0, 0));
    const float room[4] = {0, 0, 9, 2};
    EXPECT_FALSE(s->CollideMasks(0, room, s, 0, room, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0));
    EXPECT_FALSE(s->CollideMasksExact(0, room, s, 0, room, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0));
    EXPECT_FALSE(s->PointInMask(0, room, 0, 0, 0, 0, 1, 1, 0));
}

TEST_F(CollisionMaskTest, GeneratedMasksFollowAlphaOnlyForPreciseTransparentSprites) {
    // Alpha 0 on the left half, 1 on the right.
    const auto pixel = [](int, int x, int) { return x < 2 ? 0x00FFFFFFu : 0x01000000u; };
    struct Case {
        const char* name;
        bool precise, transparent;
        bool ready;
    } cases[] = {
        {"precise", true, true, true},
        {"not precise", false, true, false},
        {"opaque", true, false, false},
    };
    for (const Case& c : cases) {
        auto s = RunTime(4, 2, 2, pixel);
        s->m_preciseMasks = c.precise;
        s->m_transparent = c.transparent;
        s->GenerateMasks();
        EXPECT_EQ(s->m_masksReady, c.ready) << c.name;
        if (!c.ready) continue;
        ASSERT_EQ(s->m_masks.size(), 2u);
        EXPECT_EQ(Bytes(s->m_masks[1]), (std::vector<int>{0, 0, 1, 1, 0, 0, 1, 1}));
    }
    CSprite none;
    none.m_frameCount = 0;
    none.GenerateMasks();
    EXPECT_FALSE(none.m_masksReady) << "no frames";
}

TEST_F(CollisionMaskTest, MaskKindsAndTolerance) {
    // Alpha 0x10, 0x80 and 0xFF along the rows.
    auto s = RunTime(3, 1, 1, [](int, int x, int) {
        return (x == 0 ? 0x10u : x == 1 ? 0x80u : 0xFFu) << 24;
    });
    std::vector<uint8_t> out;
    // The tolerance sits in the alpha byte's place, and the comparison is strict: alpha 0x80 does
    // not pass tolerance 0x80, only 0xFF does. At 0x0F all three pass.
    s->ComputeMask(nullptr, &out, s->m_bitmaps[0].get(), 0, 0x80u << 24);
    EXPECT_EQ(Bytes(out), (std::vector<int>{0, 0, 1})) << "above the tolerance only";
    s->ComputeMask(nullptr, &out, s->m_bitmaps[0].get(), 0, 0x0Fu << 24);
    EXPECT_EQ(Bytes(out), (std::vector<int>{1, 1, 1}));

    // The shapes over a 10 x 10 full box: centre 4.5, radius 5.
    auto square = RunTime(10, 10, 1, [](int, int, int) { return 0u; });
    struct Shape {
        int kind;
        std::function<bool(double, double)> inside;
    } shapes[] = {
        {1, [](double, double) { return true; }},
        {2, [](double dx, double dy) { return dx * dx + dy * dy < 1; }},
        {3, [](double dx, double dy) { return std::fabs(dx) + std::fabs(dy) < 1; }},
    };
    for (const Shape& shape : shapes) {
        square->ComputeMask(nullptr, &out, nullptr, shape.kind, 0);
        ASSERT_EQ(out.size(), 100u);
        int set = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool expected = shape.inside((x - 4.5) / 5, (y - 4.5) / 5);
                EXPECT_EQ(out[static_cast<size_t>(y * 10 + x)], expected)
                    << shape.kind << " at " << x << ", " << y;
                set += expected;
            }
        // Guards against a shape whose expected mask is empty, which would make the loop above
        // prove nothing.
        EXPECT_GT(set, 0);
    }
    square->ComputeMask(nullptr, &out, nullptr, 2, 0);
    // At the corner both distances are -0.9, and 0.81 + 0.81 is over 1; at column 0 of row 4 they
    // are -0.9 and -0.1, and 0.81 + 0.01 is under it.
    EXPECT_EQ(out[0], 0) << "the disc misses the corner";
    EXPECT_EQ(out[4 * 10 + 0], 1) << "and touches the middle of the edge";
    // A union mask adds its bytes.
    const std::vector<uint8_t> corner = [] {
        std::vector<uint8_t> m(100, 0);
        m[0] = 1;
        return m;
    }();
    // The disc left this corner empty a moment ago, so a 1 can only come from the union mask.
    square->ComputeMask(&corner, &out, nullptr, 2, 0);
    EXPECT_EQ(out[0], 1);
}

TEST_F(CollisionMaskTest, CollisionMaskBoxModes) {
    // Frame 0 shows pixels (2..3, 1..2) at alpha 0x80, frame 1 is empty.
    const auto pixel = [](int f, int x, int y) {
        return f == 0 && x >= 2 && x <= 3 && y >= 1 && y <= 2 ? 0x80FFFFFFu : 0u;
    };
    struct Case {
        const char* name;
        int mode;
        float box[4];
        uint32_t tolerance;
        float expected[4];
    } cases[] = {
        {"full image", kBBoxFullImage, {}, 0, {0, 0, 9, 5}},
        {"manual, clamped", kBBoxManual, {-3, 2, 40, 7}, 0, {0, 2, 9, 5}},
        {"automatic", kBBoxAutomatic, {}, 0, {2, 1, 3, 2}},
        {"automatic, nothing above the tolerance", kBBoxAutomatic, {}, 0x80u << 24, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto s = RunTime(10, 6, 2, pixel);
        s->SetCollisionMask(true, c.mode, c.box, 1, c.tolerance);
        EXPECT_EQ(s->m_bboxMode, c.mode);
        // The manual box is cut to the 10 x 6 image: left -3 becomes 0, right 40 becomes 9, bottom
        // 7 becomes 5. The automatic box comes from frame 0 alone, as the empty frame adds
        // nothing; when no alpha is above the tolerance it falls to all zeros.
        EXPECT_EQ((std::vector<float>{s->m_bboxLeft, s->m_bboxTop, s->m_bboxRight, s->m_bboxBottom}),
                  std::vector<float>(c.expected, c.expected + 4))
            << c.name;
        EXPECT_TRUE(s->m_masksReady);
        ASSERT_EQ(s->m_masks.size(), 2u);
        if (c.mode != kBBoxAutomatic) continue;
        // Own entries are trimmed to their visible pixels; an empty frame keeps a 1 x 1 entry.
        const TPageEntry* e = s->m_frames[0];
        // Both automatic cases expect this same trim, including the one whose tolerance rejects
        // alpha 0x80, so the trim does not follow the tolerance.
        EXPECT_EQ(
            (std::vector<int>{e->x, e->y, e->w, e->h, e->xoffset, e->yoffset, e->cropWidth, e->cropHeight}),
            (std::vector<int>{2, 1, 2, 2, 2, 1, 2, 2}));
        EXPECT_EQ(s->m_frames[1]->cropWidth, 1);
        EXPECT_EQ(s->m_frames[1]->cropHeight, 1);
        EXPECT_EQ(s->m_frames[1]->xoffset, 0);
    }

    // Without separate masks every mask takes mask 0's pixels too.
    auto s =
        RunTime(4, 1, 2, [](int f, int x, int) { return (f == 0 ? x == 0 : x == 3) ? 0xFF000000u : 0u; });
    s->SetCollisionMask(false, kBBoxFullImage, nullptr, 0, 0);
    EXPECT_FALSE(s->m_separateMasks);
    EXPECT_EQ(Bytes(s->m_masks[0]), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(Bytes(s->m_masks[1]), (std::vector<int>{1, 0, 0, 1}));
    // The second call builds the masks from the bitmaps again, so column 0, taken over from frame
    // 0, is gone from mask 1.
    s->SetCollisionMask(true, kBBoxFullImage, nullptr, 0, 0);
    EXPECT_EQ(Bytes(s->m_masks[1]), (std::vector<int>{0, 0, 0, 1}));
}

// The room box of a sprite placed at (x, y), as the run loop gives it.
void RoomBox(const CSprite& s, float x, float y, float xs, float ys, float out[4]) {
    // GetScaledBBox gives edges relative to the origin, mirrored and scaled but not turned; the
    // position is added afterwards. Turned sprites therefore bring their own box.
    s.GetScaledBBox(xs, ys, out);
    out[0] += x;
    out[2] += x;
    out[1] += y;
    out[3] += y;
}

struct Placement {
    float x, y, xs, ys, angle;
};

// boxA is written for exact mode, where right and bottom are one past the last pixel; the loop
// takes 1 off both for inclusive mode.
struct PairCase {
    const char* name;
    Placement a, b;
    bool hit;
    float boxA[4];  // given for turned sprites; else from the placement
};

TEST_F(CollisionMaskTest, SpriteAgainstSpriteInBothModes) {
    // A: 8 x 8, solid in its two left columns. B: 8 x 8, solid throughout.
    auto a = Masked(8, 8, {Columns(8, 8, 0, 2)});
    auto b = Masked(8, 8, {Columns(8, 8, 0, 8)});
    // The same mask as a, with the origin in the middle so that a half turn leaves it over nearly
    // the same square.
    auto turned = Masked(8, 8, {Columns(8, 8, 0, 2)}, 4, 4);
    const float eps = static_cast<float>(Math_GetEpsilon());
    // Scaled by 2, a's solid columns 0 and 1 cover 0 to 3, so b hits from 3 and misses from 4.
    // Mirrored at x = 8, they show at 6 and 7: b at 6 hits, b at -4 ends at 3 and misses. Turned
    // 180 about 4.25 they cover 6.25 to 8.25, which b at 7 reaches.
    const PairCase cases[] = {
        {"apart", {0, 0, 1, 1, 0}, {8, 0, 1, 1, 0}, false, {}},
        {"overlapping only where a is empty", {0, 0, 1, 1, 0}, {4, 0, 1, 1, 0}, false, {}},
        {"overlapping a's solid column", {0, 0, 1, 1, 0}, {1, 0, 1, 1, 0}, true, {}},
        {"a scaled 2 reaching b", {0, 0, 2, 1, 0}, {3, 0, 1, 1, 0}, true, {}},
        {"a scaled 2, b past its solid part", {0, 0, 2, 1, 0}, {4, 0, 1, 1, 0}, false, {}},
        {"a mirrored, its solid columns on the right", {8, 0, -1, 1, 0}, {6, 0, 1, 1, 0}, true, {}},
        {"a mirrored, b over its empty part", {8, 0, -1, 1, 0}, {-4, 0, 1, 1, 0}, false, {}},
        {"a turned 180, b over its solid side", {4.25f, 4, 1, 1, 180}, {7, 0, 1, 1, 0}, true, {0, 0, 8, 8}},
        {"a turned 180, b over its empty side", {4.25f, 4, 1, 1, 180}, {-4, 0, 1, 1, 0}, false, {0, 0, 8, 8}},
        {"angle at epsilon counts as unturned", {0, 0, 1, 1, eps}, {1, 0, 1, 1, 0}, true, {}},
        {"angle at epsilon, empty part", {0, 0, 1, 1, eps}, {4, 0, 1, 1, 0}, false, {}},
    };
    for (bool inclusive : {false, true}) {
        CollisionCompatibilityMode = inclusive;
        for (const PairCase& c : cases) {
            const CSprite& first = c.a.angle == 180 ? *turned : *a;
            float box_a[4], box_b[4];
            if (c.a.angle == 180) {
                std::copy(c.boxA, c.boxA + 4, box_a);
                if (inclusive) box_a[2] -= 1, box_a[3] -= 1;
            } else {
                RoomBox(first, c.a.x, c.a.y, c.a.xs, c.a.ys, box_a);
            }
            RoomBox(*b, c.b.x, c.b.y, c.b.xs, c.b.ys, box_b);
            const auto test = inclusive ? &CSprite::CollideMasks : &CSprite::CollideMasksExact;
            EXPECT_EQ((first.*test)(0, box_a, b.get(), 0, box_b, c.a.x, c.a.y, c.a.xs, c.a.ys, c.a.angle,
                                    c.b.x, c.b.y, c.b.xs, c.b.ys, c.b.angle),
                      c.hit)
                << c.name << (inclusive ? " (inclusive)" : " (exact)");
            // Either way round.
            EXPECT_EQ((b.get()->*test)(0, box_b, &first, 0, box_a, c.b.x, c.b.y, c.b.xs, c.b.ys, c.b.angle,
                                       c.a.x, c.a.y, c.a.xs, c.a.ys, c.a.angle),
                      c.hit)
                << c.name << (inclusive ? " (inclusive, swapped)" : " (exact, swapped)");
        }
    }
}

TEST_F(CollisionMaskTest, RightEdgeOfTenSamplesUpToNineAndAHalfOnlyInExactMode) {
    // A is solid only in column 10; B covers columns 3..10 with a box ending at 10.0.
    auto a = Masked(16, 8, {Columns(16, 8, 10, 11)});
    auto b = Masked(8, 8, {Columns(8, 8, 0, 8)});
    const float box_a[4] = {0, 0, 15, 7}, box_b[4] = {3, 0, 10, 7};
    // The boxes overlap up to 10. Exact mode treats that edge as exclusive and its last sample is
    // at 9.5, in column 9; inclusive mode also tests column 10, the solid one.
    EXPECT_FALSE(a->CollideMasksExact(0, box_a, b.get(), 0, box_b, 0, 0, 1, 1, 0, 3, 0, 1, 1, 0));
    EXPECT_TRUE(a->CollideMasks(0, box_a, b.get(), 0, box_b, 0, 0, 1, 1, 0, 3, 0, 1, 1, 0));
}

TEST_F(CollisionMaskTest, MirroredSpriteReadsTheColumnBeforeItsOrigin) {
    // Only column ox - 1 = 3 is solid: with x scale -1 at x = 20 it shows at room column 20.
    auto a = Masked(8, 1, {Columns(8, 1, 3, 4)}, 4, 0);
    auto b = Masked(1, 1, {{1}});
    const float box_a[4] = {16, 0, 23, 0};
    // At scale -1 room column r shows mask column 23 - r: 16 reads 7, 20 reads 3 and 23 reads 0.
    // The one-pixel sprite b probes them one at a time.
    for (int column = 16; column <= 23; ++column) {
        const float box_b[4] = {static_cast<float>(column), 0, static_cast<float>(column), 0};
        EXPECT_EQ(a->CollideMasks(0, box_a, b.get(), 0, box_b, 20, 0, -1, 1, 0, static_cast<float>(column), 0,
                                  1, 1, 0),
                  column == 20)
            << column;
    }
}

TEST_F(CollisionMaskTest, ExactModeTestsUnpreciseSpritesOnTheirBoxes) {
    auto a = Masked(8, 8, {Columns(8, 8, 0, 8)});
    CSprite plain;  // not precise: its box 2..5 decides
    plain.m_preciseMasks = false;
    plain.m_frameCount = 1;
    plain.m_width = plain.m_height = 8;
    plain.m_bboxLeft = 2;
    plain.m_bboxRight = 5;
    plain.m_bboxBottom = 7;
    const float box_a[4] = {0, 0, 8, 8};
    for (int x : {-5, -6, 5, 6}) {
        // The room box is the full 8 wide and still overlaps a at x = 6 and -6, so the misses
        // there come from the sprite's own box: at 5, columns 2 to 5 land on 7 to 10 and touch 7;
        // at 6 they start at 8.
        const float box_p[4] = {static_cast<float>(x), 0, static_cast<float>(x) + 8, 8};
        // Columns 2..5 of the plain sprite reach a's columns 0..7 for x in [-5, 5].
        EXPECT_EQ(a->CollideMasksExact(0, box_a, &plain, 0, box_p, 0, 0, 1, 1, 0, static_cast<float>(x), 0, 1,
                                       1, 0),
                  x >= -5 && x <= 5)
            << x;
    }
}

TEST_F(CollisionMaskTest, HostileInputGivesNoHit) {
    auto a = Masked(8, 8, {Columns(8, 8, 0, 8)});
    auto b = Masked(8, 8, {Columns(8, 8, 0, 8)});
    const float box[4] = {0, 0, 7, 7};
    struct Case {
        const char* name;
        float x, xs, angle;
    } cases[] = {
        {"the reference case hits", 0, 1, 0}, {"zero scale", 0, 0, 0},   {"NaN position", kNaN, 1, 0},
        {"infinite position", kInf, 1, 0},    {"NaN scale", 0, kNaN, 0}, {"infinite angle", 0, 1, kInf},
    };
    for (const Case& c : cases) {
        // Compares pointers, not text: each row's name is its own literal, so this is true for the
        // first row only.
        const bool expected = c.name == cases[0].name;
        // Both sprites are given the same box, so the boxes coincide and a refusal has to come
        // from the placement values.
        EXPECT_EQ(a->CollideMasks(0, box, b.get(), 0, box, c.x, 0, c.xs, 1, c.angle, 0, 0, 1, 1, 0), expected)
            << c.name;
        EXPECT_EQ(a->CollideMasksExact(0, box, b.get(), 0, box, c.x, 0, c.xs, 1, c.angle, 0, 0, 1, 1, 0),
                  expected)
            << c.name;
    }
    EXPECT_FALSE(a->CollideMasks(0, box, nullptr, 0, box, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0))
        << "no second sprite";
    EXPECT_FALSE(a->CollideMasksExact(0, box, nullptr, 0, box, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0));
    // Huge boxes stay in 64-bit and end at the masks.
    const float huge[4] = {-3e38f, -3e38f, 3e38f, 3e38f};
    // One empty pixel, so the answer is false in each case; the point is that the calls return at
    // all over boxes this large.
    auto tiny = Masked(1, 1, {{0}});
    for (float angle : {0.0f, 30.0f}) {
        EXPECT_FALSE(tiny->CollideMasks(0, huge, tiny.get(), 0, huge, 0, 0, 1, 1, angle, 0, 0, 1.5f, 1, 0));
        EXPECT_FALSE(
            tiny->CollideMasksExact(0, huge, tiny.get(), 0, huge, 0, 0, 1, 1, angle, 0, 0, 1.5f, 1, 0));
    }
    // A sprite resized after its masks were made reads nothing past them.
    a->m_width = 64;
    a->m_height = 64;
    EXPECT_FALSE(a->CollideMasks(0, box, b.get(), 0, box, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0));
    EXPECT_FALSE(a->MaskAt(0, 40, 40));
    EXPECT_FALSE(a->PointInMask(0, box, 0, 0, 1, 1, 1, 1, 0));
}

TEST_F(CollisionMaskTest, ShapeTests) {
    // 8 x 8 with only pixel (2, 3) solid, at (10, 20); room box 10..17 x 20..27.
    std::vector<uint8_t> dot(64, 0);
    // Row 3 of eight columns, then column 2: byte 26, which shows at room pixel (12, 23).
    dot[3 * 8 + 2] = 1;
    auto s = Masked(8, 8, {dot});
    const float box[4] = {10, 20, 17, 27};
    // The same sprite at scale 2: 8 pixels become 16, so the inclusive right edge is 10 + 15 = 25.
    const float scaled_box[4] = {10, 20, 25, 35};
    // At scale 2 the solid pixel covers x 14 to 15 and y 26 to 27, so x = 13 reads column 1 and
    // misses. Turned 90 degrees, the sprite's x runs up and its y runs right, which puts the pixel
    // at x 13 and y 17.
    struct Case {
        const char* name;
        std::function<bool(const CSprite&)> test;
        bool hit;
    } cases[] = {
        {"point on the pixel",
         [&](const CSprite& p) { return p.PointInMask(0, box, 10, 20, 12, 23, 1, 1, 0); }, true},
        {"point beside it", [&](const CSprite& p) { return p.PointInMask(0, box, 10, 20, 13, 23, 1, 1, 0); },
         false},
        {"point, scale 2",
         [&](const CSprite& p) { return p.PointInMask(0, scaled_box, 10, 20, 14, 26, 2, 2, 0); }, true},
        {"point, scale 2, beside",
         [&](const CSprite& p) { return p.PointInMask(0, scaled_box, 10, 20, 13, 26, 2, 2, 0); }, false},
        {"point, turned 90",
         [&](const CSprite& p) { return p.PointInMask(0, box, 10, 20, 13, 17, 1, 1, 90); }, true},
        {"rectangle over it",
         [&](const CSprite& p) {
             // Right and bottom are inclusive: 12 and 23 are just the solid pixel's position.
             const float r[4] = {11, 21, 12, 23};
             return p.RectangleInMask(0, box, 10, 20, r, 1, 1, 0);
         },
         true},
        {"rectangle beside it",
         [&](const CSprite& p) {
             const float r[4] = {13, 20, 17, 27};
             return p.RectangleInMask(0, box, 10, 20, r, 1, 1, 0);
         },
         false},
        {"ellipse around it",
         [&](const CSprite& p) {
             const float r[4] = {10, 21, 14, 25};
             return p.EllipseInMask(0, box, 10, 20, r, 1, 1, 0);
         },
         true},
        {"ellipse whose box but not curve holds it",
         [&](const CSprite& p) {
             // The solid pixel is this box's top left corner, which lies outside the curve.
             const float r[4] = {12, 23, 16, 27};
             return p.EllipseInMask(0, box, 10, 20, r, 1, 1, 0);
         },
         false},
        {"diagonal through it",
         [&](const CSprite& p) { return p.LineInMask(0, box, 10, 20, 10, 21, 14, 25, 1, 1, 0); }, true},
        {"diagonal past it",
         [&](const CSprite& p) { return p.LineInMask(0, box, 10, 20, 10, 20, 14, 24, 1, 1, 0); }, false},
        {"steep line through it",
         [&](const CSprite& p) { return p.LineInMask(0, box, 10, 20, 11, 21, 13, 25, 1, 1, 0); }, true},
        {"horizontal through it",
         [&](const CSprite& p) { return p.LineInMask(0, box, 10, 20, 0, 23, 30, 23, 1, 1, 0); }, true},
        {"vertical past it",
         [&](const CSprite& p) { return p.LineInMask(0, box, 10, 20, 13, 0, 13, 40, 1, 1, 0); }, false},
        {"far-off line walk ends at the box",
         [&](const CSprite& p) {
             // The line is y = x + 11 and passes (12, 23); it is two million columns long, so it
             // has to be cut to the box before it is walked.
             return p.LineInMask(0, box, 10, 20, -1e6f, -1e6f + 11, 1e6f, 1e6f + 11, 1, 1, 0);
         },
         true},
        {"NaN point", [&](const CSprite& p) { return p.PointInMask(0, box, 10, 20, 12, 23, kNaN, 1, 0); },
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.test(*s), c.hit) << c.name;

    // Without ready masks the box has answered already; without frames nothing is hit.
    CSprite unmasked;
    unmasked.m_frameCount = 1;
    // The point is far outside the box and still counts: the method relies on the caller having
    // tested the box first.
    EXPECT_TRUE(unmasked.PointInMask(0, box, 10, 20, 50, 50, 1, 1, 0));
    // The ready mask is still there; the zero frame count alone turns the answer to false.
    s->m_frameCount = 0;
    EXPECT_FALSE(s->PointInMask(0, box, 10, 20, 12, 23, 1, 1, 0));
}

TEST_F(CollisionMaskTest, AnUnreadablePageKeepsTheEarlierBox) {
    TPageEntry entry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, -1};  // no such texture
    CSprite s;
    s.m_width = s.m_height = 8;
    s.m_frameCount = 1;
    // Points at a stack object, so the list is cleared at the end and the sprite's destructor
    // finds no pointer to it.
    s.m_frames = {&entry};
    s.m_bboxMode = kBBoxManual;
    const float box[4] = {1, 2, 5, 6};
    s.SetBBox(box);
    // Switching to automatic would work the box out from the page's pixels; with texture -1 there
    // are none to read, so the box set just before stays.
    s.SetBBoxMode(kBBoxAutomatic);
    EXPECT_EQ((std::vector<float>{s.m_bboxLeft, s.m_bboxTop, s.m_bboxRight, s.m_bboxBottom}),
              (std::vector<float>{1, 2, 5, 6}));
    s.m_frames.clear();
}

TEST_F(CollisionMaskTest, ScaledBoxInBothModes) {
    CSprite s;
    s.m_width = s.m_height = 32;
    s.m_bboxRight = s.m_bboxBottom = 31;
    s.m_xOrigin = s.m_yOrigin = 16;
    // At scale 2 the box runs from (0 - 16) * 2 = -32 to (31 + 1 - 16) * 2 = 32, and inclusive
    // mode takes 1 off the result. Mirrored with origin 4, the right edge 32 - 4 = 28 becomes the
    // left edge -28.
    struct Case {
        const char* name;
        int ox;
        float xs, ys;
        bool inclusive;
        float expected[4];
    } cases[] = {
        {"scale 2, exact", 16, 2, 2, false, {-32, -32, 32, 32}},
        {"scale 2, inclusive", 16, 2, 2, true, {-32, -32, 31, 31}},
        {"mirrored swaps", 4, -1, 1, false, {-28, -16, 4, 16}},
        {"mirrored, inclusive", 4, -1, -1, true, {-28, -16, 3, 15}},
    };
    for (const Case& c : cases) {
        s.m_xOrigin = c.ox;
        CollisionCompatibilityMode = c.inclusive;
        float out[4];
        s.GetScaledBBox(c.xs, c.ys, out);
        EXPECT_EQ(std::vector<float>(out, out + 4), std::vector<float>(c.expected, c.expected + 4)) << c.name;
    }
    // With nine-slice settings the edges move with the borders, not the scale.
    CollisionCompatibilityMode = false;
    auto* n = new CNineSliceData();
    n->m_enabled = true;
    n->m_left = n->m_right = n->m_top = n->m_bottom = 8;
    s.SetNineSlice(n);
    s.m_xOrigin = s.m_yOrigin = 0;
    s.m_bboxLeft = 4;
    s.m_bboxRight = 27;
    s.m_bboxTop = 0;
    s.m_bboxBottom = 31;
    float out[4];
    // The image grows from 32 to 64. Left edge 4 lies in the 8-pixel left border and stays 4;
    // right edge 28 is 4 from the right side and stays 4 from it, at 60.
    s.GetScaledBBox(2, 1, out);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{4, 0, 60, 32}));
    // Mirroring negates the two edges and swaps them.
    s.GetScaledBBox(-2, 1, out);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{-60, 0, -4, 32}));
    n->m_enabled = false;
    // Disabled settings count as none: plain scaling gives 4 * 2 = 8 and 28 * 2 = 56.
    s.GetScaledBBox(2, 1, out);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{8, 0, 56, 32}));
}

}  // namespace
