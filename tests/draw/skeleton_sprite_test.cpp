// Skeletal sprite data on a real GL context: the embedded body forms tessel-pack writes (page
// textures taken in order, the image left as stored, bad texture records), the ".json"/".atlas"
// files of the save area and the bundle with their page images, page names kept inside the
// skeleton's directory, freeing page textures, the lists and the animation facts.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/save_area.h"
#include "core/timing.h"
#include "data/data_install.h"
#include "data/ds_ids.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "draw/hooks.h"
#include "draw/skeleton_errors.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/texture_draw.h"
#include "gfx/vertex_batch.h"
#include "pack/chunk_writers.h"
#include "pack/game_data_writer.h"
#include "pack/sprite_chunk_writer.h"
#include "room/room.h"
#include "run/run_install.h"
#include "support/skeleton_fixture.h"

namespace {

using gfx_test::GraphicsWindowTest;
using gfx_test::WindowLog;

// Bytes run red, green, blue, alpha. Pixel() gives 0xBBGGRR, so kRed reads back as 0x0000FF and
// kGreen as 0x00FF00.
const uint8_t kRed[4] = {255, 0, 0, 255};
const uint8_t kGreen[4] = {0, 255, 0, 255};

std::string SmallJson() {
    return pack::WriteSkeletonJson(tessel_test::SmallSkeleton());
}

class SkeletonSpriteTest : public GraphicsWindowTest {
protected:
    // Points HOME at a temporary directory so that the files a test saves stay out of the user's
    // own save area. When the base set-up skips or fails, the rest is left out, since there is no
    // context to draw on.
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Data_InstallHooks();
        Run_InstallHooks();
        const char* home = std::getenv("HOME");
        // Copied into a string before setenv runs, because setenv may invalidate the pointer
        // getenv returned.
        oldHome_ = home ? home : "";
        setenv("HOME", home_.Path().c_str(), 1);
        Game_SetDisplayName("SkeletonTest");
        // Asked for only after HOME and the display name are set, so the prefix is worked out with
        // both in place.
        saveArea_ = Platform_GetSavePrePend();
        ASSERT_FALSE(saveArea_.empty());
    }
    // Puts back process-wide state that tests change and do not all reset themselves;
    // PackedSpriteLoadsValidAndDrawsItsRegions, for one, leaves GameDataV2 on.
    void TearDown() override {
        GameDataV2 = false;
        GameTimer.SetFPS(0);
        setenv("HOME", oldHome_.c_str(), 1);
        Game_SetDisplayName("");
        GraphicsWindowTest::TearDown();
    }
    // The name is appended to the prefix with no separator added. Parent directories are created
    // first, so a name such as "sprites/inner/ok.png" needs no preparation.
    void Save(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(saveArea_ + name).parent_path());
        tessel_test::WriteFileText(saveArea_ + name, text);
    }
    void SavePng(const std::string& name, int size, const uint8_t rgba[4]) const {
        // The same encoded image bytes that an embedded body carries serve as a page image file.
        // The string is built from a range, so zero bytes inside the image survive.
        const pack::SkeletonBodyTexture t = pack::SolidSkeletonTexture(size, size, rgba);
        Save(name, std::string(t.bytes.begin(), t.bytes.end()));
    }
    // The texture's colour as a 1 x 1 draw shows it.
    static uint32_t Shown(int texture) {
        // The clear reads back as 0, which is neither test colour, so a texture that draws nothing
        // cannot pass for red or green. The pixel at (11, 11) is one in from the drawn corner, so
        // the texture must be at least 2 x 2.
        Graphics_Clear(0, 0, 1, 1.0f);
        Texture_DrawExt(texture, 0xFFFFFF, 0, 0, 10, 10, 1, 1, 0, 1);
        Graphics_FlushBatch();
        return Pixel(11, 11);
    }

    tessel_test::TempDir home_;
    // The HOME value that TearDown restores, and the prefix that Save puts before each name.
    std::string oldHome_, saveArea_;
};

// Page p takes texture p while there is one, and later pages share the last. With 3 pages and 2
// textures, pages 0, 1 and 2 show textures 0, 1 and 1, and their widths are 8, 4 and 4.
TEST_F(SkeletonSpriteTest, EmbeddedFormsTakeTheirTexturesInPageOrder) {
    struct Case {
        const char* name;
        int32_t version;
        int pages;
        std::vector<pack::SkeletonBodyTexture> textures;
        std::vector<int> pageTexture;  // which texture each page shows
        std::vector<int> pageSize;
    } cases[] = {
        {"single", 1, 1, {pack::SolidSkeletonTexture(8, 8, kRed)}, {0}, {8}},
        {"multi",
         3,
         2,
         {pack::SolidSkeletonTexture(8, 8, kRed), pack::SolidSkeletonTexture(4, 4, kGreen)},
         {0, 1},
         {8, 4}},
        {"extra_pages_reuse_the_last",
         2,
         3,
         {pack::SolidSkeletonTexture(8, 8, kRed), pack::SolidSkeletonTexture(4, 4, kGreen)},
         {0, 1, 1},
         {8, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tessel_test::SkeletonBody body = tessel_test::MakeSkeletonBody(
            SmallJson(), tessel_test::SmallAtlas(c.pages), c.textures, c.version);
        // Kept from before the load, so that a loader working in place on the caller's bytes would
        // show up as a difference.
        const std::vector<uint8_t> stored = body.bytes;
        CSkeletonSprite s;
        body.LoadInto(s);
        ASSERT_TRUE(s.IsValid()) << SkeletonErrorText;
        EXPECT_EQ(body.bytes, stored) << "the texts are restored in a copy";
        ASSERT_EQ(s.GetAtlasPageCount(), c.pages);
        // Indexed by texture, not by page: entry 0 is red and entry 1 green, as the window reads
        // them.
        const uint32_t seen[2] = {0x0000FF, 0x00FF00};
        for (int p = 0; p < c.pages; ++p) {
            EXPECT_EQ(Shown(s.GetAtlasPageTexture(p)), seen[c.pageTexture[static_cast<size_t>(p)]]) << p;
            EXPECT_EQ(s.Atlas()->pages[static_cast<size_t>(p)].width, c.pageSize[static_cast<size_t>(p)])
                << p;
        }
        // Needed in each round, because the destructor leaves page textures alive.
        s.Free();
    }
}

TEST_F(SkeletonSpriteTest, BadTextureRecordsLeaveTheRecordInvalid) {
    const tessel_test::SkeletonBody good = tessel_test::MakeSkeletonBody(
        SmallJson(), tessel_test::SmallAtlas(), {pack::SolidSkeletonTexture(4, 4, kRed)}, 3);
    // The body has a 20-byte header with the JSON length at offset 8 and the atlas length at
    // offset 12; both texts follow it, then the texture records. Lengths of 300 and 200 would put
    // the first record at 520. A record opens with width, height and byte length, four bytes each.
    const size_t record = 20 + static_cast<size_t>(LE_ReadI32(good.bytes.data() + 8)) +
                          static_cast<size_t>(LE_ReadI32(good.bytes.data() + 12));
    struct Case {
        const char* name;
        size_t at;  // 0: leave the bytes
        int32_t value;
        int32_t count;
        size_t cut;  // bytes taken off the block's end
    } cases[] = {
        {"negative_width", record, -1, 1, 0},        {"negative_height", record + 4, -4, 1, 0},
        {"negative_length", record + 8, -1, 1, 0},   {"length_past_the_block", record + 8, 1 << 30, 1, 0},
        {"more_records_than_the_block", 0, 0, 2, 0}, {"record_cut_short", 0, 0, 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so one case's damage does not carry into the next.
        std::vector<uint8_t> bytes = good.bytes;
        if (c.at) LE_WriteU32(bytes.data() + c.at, static_cast<uint32_t>(c.value));
        CSkeletonSprite s;
        // The block starts after the header, so its size drops 20 as well as the cut.
        // "record_cut_short" only shortens the stated size: the bytes are still in memory, and the
        // loader has to go by the size it is given.
        s.LoadEmbeddedMulti(bytes.data() + 20, bytes.size() - 20 - c.cut, LE_ReadI32(bytes.data() + 8),
                            LE_ReadI32(bytes.data() + 12), c.count);
        EXPECT_FALSE(s.IsValid());
        s.Free();
    }
}

TEST_F(SkeletonSpriteTest, PackedSpriteLoadsValidAndDrawsItsRegions) {
    pack::GameDataWriter writer;
    pack::SpriteRecord r;
    r.name = "spr_hero";
    r.width = r.height = 16;
    r.extended = true;
    r.layout_version = 1;
    r.type = 2;
    pack::SkeletonBodyDesc desc;
    desc.json = SmallJson();
    desc.atlas = tessel_test::SmallAtlas();
    desc.textures = {pack::SolidSkeletonTexture(8, 8, kGreen)};
    r.body = pack::WriteSkeletonBody(desc);
    pack::WriteSpriteChunk(writer, 2, {r});
    const std::vector<uint8_t> file = writer.Build();
    GameDataChunk chunk{};
    ASSERT_TRUE(tessel_test::FindChunk(file, "SPRT", &chunk));
    GameDataImage image(file.data(), file.size());
    // Empties the sprite table first, so the one sprite in the chunk is found at index 0 below.
    Sprite_Init();
    GameDataV2 = true;
    std::string error;
    ASSERT_TRUE(Sprite_Load(image, chunk, &error)) << error;
    CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->m_skeleton, nullptr);
    EXPECT_TRUE(s->m_skeleton->IsValid()) << SkeletonErrorText;
    EXPECT_EQ(Shown(s->m_skeleton->GetAtlasPageTexture(0)), 0x00FF00u);
    // The first draw's texture binds settle the state, so the second's regions share one batch.
    s->Draw(0xFFFFFF, 3, 20, 20, 1, 1, 0, 1);
    // Empties the batch, so the count below covers the second draw alone: two quads of six
    // vertices make 12.
    Graphics_FlushBatch();
    s->Draw(0xFFFFFF, 3, 20, 20, 1, 1, 0, 1);
    EXPECT_EQ(g_VertexBatch.used, 12) << "the body and the fist, one quad each";
    Sprite_Init();
}

TEST_F(SkeletonSpriteTest, FilesComeFromTheSaveAreaElseTheBundle) {
    Save("sprites/hero.json", SmallJson());
    Save("sprites/hero.atlas", tessel_test::SmallAtlas());
    // The name has to be hero.png because that is the page SmallAtlas names; the JSON's own name
    // does not decide it.
    SavePng("sprites/hero.png", 32, kRed);
    {
        CSkeletonSprite s;
        ASSERT_TRUE(s.LoadFromFile("sprites/hero.json")) << WindowLog();
        EXPECT_TRUE(Logged("First region name: body, x: 0, y: 0\n")) << WindowLog();
        EXPECT_TRUE(Logged("First page name: hero.png, size: 32, 32\n")) << "the image gives the size";
        EXPECT_TRUE(Logged("Default skin name: default\n"));
        EXPECT_EQ(Shown(s.GetAtlasPageTexture(0)), 0x0000FFu);
        s.Free();
    }
    // Nothing beside the bare name; a missing file loads nothing and says nothing.
    for (const char* path : {"hero.json", "sprites/missing.json", "../sprites/hero.json"}) {
        // Cleared for each path, otherwise the "First ..." lines of the successful load above
        // would still be found.
        WindowLog().clear();
        CSkeletonSprite s;
        EXPECT_FALSE(s.LoadFromFile(path)) << path;
        EXPECT_FALSE(Logged("First")) << path;
        EXPECT_FALSE(s.IsValid()) << path;
    }
    // A JSON text that does not read.
    Save("sprites/bad.json", "{\"bones\": [{\"name\": \"a\", \"parent\": \"b\"}]}");
    // A good atlas beside the bad JSON, whose bone names a parent that does not exist, so only the
    // JSON can make this load fail.
    Save("sprites/bad.atlas", tessel_test::SmallAtlas());
    {
        WindowLog().clear();
        CSkeletonSprite s;
        EXPECT_FALSE(s.LoadFromFile("sprites/bad.json"));
        EXPECT_TRUE(Logged("Error: ")) << WindowLog();
        s.Free();
    }
    // The bundle, when the save area has no such file.
    tessel_test::TempDir game;
    // The working directory belongs to the whole process, so it is remembered here and restored at
    // the end of the test.
    char was[PATH_MAX];
    ASSERT_NE(getcwd(was, sizeof was), nullptr);
    // Bundle files are looked up under "assets/" relative to the working directory:
    // "art/knight.json" is read from assets/art/knight.json.
    ASSERT_EQ(chdir(game.Path().c_str()), 0);
    std::filesystem::create_directories("assets/art");
    tessel_test::WriteFileText("assets/art/knight.json", SmallJson());
    tessel_test::WriteFileText("assets/art/knight.atlas", tessel_test::SmallAtlas());
    const pack::SkeletonBodyTexture green = pack::SolidSkeletonTexture(16, 16, kGreen);
    // Green, while the save area's hero.png is red, so the colour tells which of the two files was
    // opened. It lies beside knight.atlas because pages are looked up in the skeleton's own
    // directory.
    tessel_test::WriteFileBytes("assets/art/hero.png", green.bytes);
    {
        CSkeletonSprite s;
        EXPECT_TRUE(s.LoadFromFile("art/knight.json")) << WindowLog();
        EXPECT_EQ(Shown(s.GetAtlasPageTexture(0)), 0x00FF00u);
        s.Free();
    }
    // Restored before the test ends, as later tests in this process share the directory.
    ASSERT_EQ(chdir(was), 0);
}

TEST_F(SkeletonSpriteTest, PageNamesStayInTheSkeletonsDirectory) {
    // A real image one level above sprites/. The escaping names below lead to a file that exists,
    // so -1 for them means the name was refused and not that the file was missing.
    SavePng("escape.png", 8, kGreen);
    // The one page name that must be accepted. It also creates sprites/inner, so
    // "inner/../../escape.png" is a path that resolves: down one level, then up two, to the save
    // area's root.
    SavePng("sprites/inner/ok.png", 8, kGreen);
    Save("sprites/hero.json", SmallJson());
    for (const char* page : {"../escape.png", "inner/../../escape.png", "..\\escape.png", "/escape.png",
                             "gone.png", "inner/ok.png"}) {
        SCOPED_TRACE(page);
        std::string atlas = tessel_test::SmallAtlas();
        // Swaps the 8 characters of "hero.png" for the name under test and leaves the rest of the
        // atlas as it was.
        atlas.replace(atlas.find("hero.png"), 8, page);
        Save("sprites/hero.atlas", atlas);
        CSkeletonSprite s;
        // The load itself succeeds for each name; a page without an image only lacks its texture.
        ASSERT_TRUE(s.LoadFromFile("sprites/hero.json")) << WindowLog();
        if (std::string(page) == "inner/ok.png")
            EXPECT_GE(s.GetAtlasPageTexture(0), 0);
        else
            EXPECT_EQ(s.GetAtlasPageTexture(0), -1) << "no texture, not texture 0";
        s.Free();
    }
}

TEST_F(SkeletonSpriteTest, FreeReleasesThePageTexturesOnlyThere) {
    // A texture outside any skeleton, made first so that a Free that releases a wrong number can
    // be noticed at the end.
    const int unrelated = SolidTexture(2, 2, 0xFF0000FFu);
    ASSERT_GE(unrelated, 0);
    const tessel_test::SkeletonBody body = tessel_test::MakeSkeletonBody(
        SmallJson(), tessel_test::SmallAtlas(), {pack::SolidSkeletonTexture(8, 8, kRed)}, 1);
    int texture = -1;
    {
        // Goes out of scope without Free on purpose. Its page texture stays alive, and the test
        // then has to release that number itself.
        CSkeletonSprite kept;
        body.LoadInto(kept);
        texture = kept.GetAtlasPageTexture(0);
        ASSERT_GE(texture, 0);
    }
    EXPECT_TRUE(Texture_Exists(texture)) << "only Free releases page textures";
    CSkeletonSprite s;
    body.LoadInto(s);
    const int page = s.GetAtlasPageTexture(0);
    // Asks for the clipper first, so Free also runs on a skeleton that has been asked for one.
    s.Clipper();
    s.Free();
    EXPECT_FALSE(Texture_Exists(page));
    EXPECT_FALSE(s.IsValid());
    EXPECT_EQ(s.GetAtlasPageCount(), 0);
    // The answer after Free is -1, not the number of the texture just released.
    EXPECT_EQ(s.GetAtlasPageTexture(0), -1);
    // A page without an image frees no other texture.
    Save("sprites/hero.json", SmallJson());
    // No hero.png is saved in this test, so the page has texture -1 and Free has nothing to
    // release for it.
    Save("sprites/hero.atlas", tessel_test::SmallAtlas());
    CSkeletonSprite missing;
    ASSERT_TRUE(missing.LoadFromFile("sprites/hero.json"));
    missing.Free();
    EXPECT_TRUE(Texture_Exists(unrelated));
    Texture_Free(texture);
}

TEST_F(SkeletonSpriteTest, PagesListsAndSlotData) {
    const tessel_test::SkeletonBody body = tessel_test::MakeSkeletonBody(
        SmallJson(), tessel_test::SmallAtlas(2),
        {pack::SolidSkeletonTexture(8, 8, kRed), pack::SolidSkeletonTexture(4, 4, kGreen)});
    CSkeletonSprite s;
    body.LoadInto(s);
    ASSERT_TRUE(s.IsValid());
    const int first = s.GetAtlasPageTexture(0), second = s.GetAtlasPageTexture(1);
    EXPECT_NE(first, second);
    // The atlas has two pages, so 2 is the first number past the end. Numbers outside 0 to 1 fall
    // back to page 0 instead of failing.
    for (int32_t n : {-3, 0, 2, 5}) EXPECT_EQ(s.GetAtlasPageTexture(n), first) << n;
    EXPECT_FALSE(s.GetPremultiplied());

    struct ListCase {
        const char* name;
        void (CSkeletonSprite::*list)(int32_t) const;
        std::vector<std::string> expected;
    } lists[] = {
        {"animations", &CSkeletonSprite::ListAnimations, {"walk", "run", "pose"}},
        {"skins", &CSkeletonSprite::ListSkins, {"default", "armour"}},
        {"bones", &CSkeletonSprite::ListBones, {"root", "arm", "hand"}},
        {"slots", &CSkeletonSprite::ListSlots, {"body", "hand", "empty"}},
    };
    for (const ListCase& c : lists) {
        const int list = DsList_Create();
        // An entry already in the list shows that the call appends and does not clear: expected
        // name i is found at i + 1, and the size is one more than the names.
        DsList_AddString(list, "before");
        (s.*c.list)(list);
        ASSERT_EQ(DsList_Size(list), static_cast<int>(c.expected.size()) + 1) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_STREQ(DsList_GetString(list, static_cast<int>(i) + 1), c.expected[i].c_str()) << c.name;
        DsList_Destroy(list);
    }
    int count = 0;
    // The number of live maps before the call, as other tests may have left some behind.
    const int maps = DsMap_CountLive(&count);
    const int list = DsList_Create();
    // Adds one map for each of the three slots. The list holds the map numbers as reals, hence the
    // cast below.
    s.ListSlotData(list);
    ASSERT_EQ(DsList_Size(list), 3);
    const int map = static_cast<int>(DsList_GetReal(list, 2));
    double unused = 0;
    EXPECT_FALSE(Skeleton_MapFindReal(map, "attachment", &unused)) << "a text is no number";
    DsList_Destroy(list);
    // A missing list takes nothing and keeps no map.
    s.ListSlotData(list);
    s.ListAnimations(list);
    // Destroying the list left its three maps alive, and the second ListSlotData, given a list
    // that is gone, added none.
    EXPECT_EQ(DsMap_CountLive(&count), maps + 3);
    // Never loaded: the lists gain nothing, and page 0 gives -1 because there is no first page to
    // fall back to.
    CSkeletonSprite none;
    const int empty = DsList_Create();
    none.ListBones(empty);
    none.ListSlotData(empty);
    EXPECT_EQ(DsList_Size(empty), 0);
    EXPECT_EQ(none.GetAtlasPageTexture(0), -1);
    DsList_Destroy(empty);
    s.Free();
}

TEST_F(SkeletonSpriteTest, AnimationFramesAndEventFrames) {
    const tessel_test::SkeletonBody body = tessel_test::SmallSkeletonBody();
    CSkeletonSprite s;
    body.LoadInto(s);
    ASSERT_TRUE(s.IsValid());
    CRoom room;
    // "run" lasts 1.5 seconds, so its frame count is 1.5 times the rate in force: 90 at room speed
    // 60, 45 at the default 30, and 75 at the timer's 50 further down.
    room.m_speed = 60;
    Run_Room = &room;
    EXPECT_EQ(s.GetAnimationFrames("run"), 90);
    EXPECT_FLOAT_EQ(s.GetAnimationDuration("run"), 1.5f);
    Run_Room = nullptr;
    EXPECT_EQ(s.GetAnimationFrames("run"), 45) << "30 without a room";
    WindowLog().clear();
    EXPECT_EQ(s.GetAnimationFrames("fly"), 0);
    EXPECT_EQ(s.GetAnimationDuration("fly"), 0);
    EXPECT_TRUE(Logged("WARNING: Could not find animation \"fly\"\n"));
    // Layer mode: the game timer, and for a sprite its own playback speed.
    GameDataV2 = true;
    GameTimer.SetFPS(50);
    EXPECT_EQ(s.GetAnimationFrames("run"), 75);
    CSprite sprite;
    // With speed type 0 the sprite's own 12 is the rate. With type 1 the result is the timer's 50,
    // and the 12 plays no part.
    sprite.m_playbackSpeed = 12;
    EXPECT_EQ(Skeleton_SpriteFrameRate(&sprite), 12);
    sprite.m_playbackSpeedType = 1;
    EXPECT_EQ(Skeleton_SpriteFrameRate(&sprite), 50);
    GameDataV2 = false;
    room.m_speed = 20;
    Run_Room = &room;
    sprite.m_playbackSpeedType = 0;
    EXPECT_EQ(Skeleton_SpriteFrameRate(&sprite), 20) << "outside layer mode the room speed";
    // Gives the event frames below a rate of 30, at which the "step" event half a second into
    // "walk" falls on frame 15.
    room.m_speed = 30;

    // Starts at -1 so that the test can tell the call wrote the count.
    int32_t count = -1;
    float* frames = s.GetEventFrames("walk", "step", &count);
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(count, 1);
    EXPECT_FLOAT_EQ(frames[0], 15);
    // The caller owns the returned array and gives it back through MemoryManager.
    MemoryManager::Free(frames);
    // One row for each way to find nothing: no such animation, one without timelines, one without
    // events, and one whose events have other names. Each has its own warning, and each returns
    // null with a count of 0, so there is nothing to free.
    struct Miss {
        const char* animation;
        const char* event;
        const char* warning;
    } misses[] = {
        {"fly", "step", "WARNING: Could not find animation \"fly\"\n"},
        {"pose", "step", "WARNING: Animation \"pose\" has no timelines\n"},
        {"run", "step", "WARNING: Could not find any events in animation \"run\"\n"},
        {"walk", "jump", "WARNING: Could not find event with name \"jump\" in animation \"walk\"\n"},
    };
    for (const Miss& m : misses) {
        WindowLog().clear();
        EXPECT_EQ(s.GetEventFrames(m.animation, m.event, &count), nullptr) << m.warning;
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(Logged(m.warning)) << WindowLog();
    }
    // The room is a local of this test, so the global must let go of it before it is destroyed.
    Run_Room = nullptr;
    s.Free();
}

TEST_F(SkeletonSpriteTest, RuntimeErrorsAreCountedAndKept) {
    // The counter runs on across tests in the process, so only its change is compared.
    const int before = Spine_ErrorCount;
    const tessel_test::SkeletonBody body = tessel_test::MakeSkeletonBody(
        "{\"bones\": [{\"name\": \"a\", \"parent\": \"zz\"}]}", tessel_test::SmallAtlas());
    WindowLog().clear();
    CSkeletonSprite s;
    body.LoadInto(s);
    EXPECT_FALSE(s.IsValid());
    // Bone "a" names a parent "zz" that is not in the list. That single fault must count once,
    // however many steps of the load it stops.
    EXPECT_EQ(Spine_ErrorCount, before + 1);
    EXPECT_TRUE(Logged("Spine Error:")) << WindowLog();
    EXPECT_FALSE(Spine_LastError.empty());
    EXPECT_EQ(std::string(SkeletonErrorText), Spine_LastError);
    s.Free();
}

}  // namespace
