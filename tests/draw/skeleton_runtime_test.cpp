// The skeleton runtime layer: readers (through the pack writers), posing, timelines, the
// animation state, bounds and clipping, compared numerically.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "draw/skeleton_runtime.h"
#include "pack/skeleton_writer.h"

namespace {

// Checks the skeleton runtime by building descriptions in memory, writing them out as atlas and
// JSON text, reading that text back and comparing the posed result with numbers worked out by
// hand. The fixture's Load runs this chain and leaves an atlas, a reader, the skeleton data and a
// posable skeleton for the test body, while ReadError runs it for descriptions expected to fail.
// Texture and error callbacks write to one global log, which SetUp clears before the callbacks are
// installed. Tests change the pose first and then call UpdateWorldTransform, since the world
// values they compare are computed there. The clipping tests extend the same fixture, and the
// scratch buffer test needs none of it.
struct TextureLog {
    std::vector<std::string> created;
    std::vector<int32_t> disposed;
    std::vector<std::string> errors;
};
TextureLog g_log;

// The handle is taken after the push, so the first page gets 101 and the second 102. Distinct
// numbers let a test tell which page a region or a dispose call belongs to.
int32_t RecordCreate(SkAtlasPage*, const char* path) {
    g_log.created.push_back(path);
    return 100 + static_cast<int32_t>(g_log.created.size());
}
// Logs the handle given out by RecordCreate instead of a path, so creation and disposal can be
// paired by number.
void RecordDispose(SkAtlasPage* page) {
    g_log.disposed.push_back(page->rendererObject);
}
void RecordError(const char* text) {
    g_log.errors.push_back(text);
}

// The meaning of the values depends on the timeline the key goes into: one angle for rotate, two
// components for translate, seven for twoColor. The key's name stays unset, so attachment and
// event keys are built by hand instead.
pack::SkeletonKeyDesc Key(float time, std::vector<float> values, bool stepped) {
    pack::SkeletonKeyDesc k;
    k.time = time, k.values = std::move(values), k.stepped = stepped;
    return k;
}

// Leaves the setup attachment unset, so the slot starts empty unless the caller names one.
pack::SkeletonSlotDesc Slot(const char* name, const char* bone) {
    pack::SkeletonSlotDesc s;
    s.name = name, s.bone = bone;
    return s;
}

class SkeletonRuntimeTest : public ::testing::Test {
protected:
    // The log, the callbacks and the y direction are all shared by the whole process, so they are
    // put in a known state here whatever ran before.
    void SetUp() override {
        g_log = {};
        Skeleton_SetCallbacks({RecordCreate, RecordDispose, nullptr, RecordError});
        SkSkeleton::SetYDown(false);
    }
    // The fixture's atlas and skeleton are still alive at this point. They are destroyed with the
    // fixture object afterwards, when no callbacks are set any more.
    void TearDown() override {
        Skeleton_SetCallbacks({nullptr, nullptr, nullptr, nullptr});
        SkSkeleton::SetYDown(false);
    }

    // The body region starts at x 32 on a 128 × 64 page and is 32 × 32, which gives u from 0.25 to
    // 0.5 and v from 0 to 0.5. The arm region is packed as 16 × 8 out of an original 20 × 10, with
    // an offset of (2, 1).
    static std::vector<pack::AtlasPageDesc> Pages() {
        pack::AtlasPageDesc page{"hero.png", 128, 64, {}};
        page.regions.push_back({"body", 32, 0, 32, 32, 0, 0, 0, 0});
        page.regions.push_back({"arm", 0, 32, 16, 8, 2, 1, 20, 10});
        return {page};
    }

    // Reads the atlas and the skeleton; fails the test when either does not read.
    void Load(const pack::SkeletonDesc& desc) {
        // ASSERT_TRUE can be used just in functions returning void, which is why the results go
        // into the fixture's members and are not returned.
        const std::string atlas_text = pack::WriteAtlasText(Pages());
        std::string error;
        // The atlas has to exist first, because the reader is built on it and looks up attachment
        // regions in it.
        atlas = SkAtlas::Create(atlas_text.data(), atlas_text.size(), "dir/", &error);
        ASSERT_TRUE(atlas) << error;
        json = std::make_unique<SkSkeletonJson>(atlas.get());
        const std::string text = pack::WriteSkeletonJson(desc);
        data = json->ReadSkeletonData(text.data(), text.size());
        ASSERT_TRUE(data) << json->Error();
        skeleton = std::make_unique<SkSkeleton>(*data);
    }

    // The error text reading `desc` gives ("" when it reads).
    std::string ReadError(const pack::SkeletonDesc& desc) {
        // Works on a local atlas and reader, so the fixture's members stay as they were and many
        // descriptions can be tried in one test.
        const std::string atlas_text = pack::WriteAtlasText(Pages());
        auto a = SkAtlas::Create(atlas_text.data(), atlas_text.size(), "", nullptr);
        SkSkeletonJson reader(a.get());
        const std::string text = pack::WriteSkeletonJson(desc);
        auto d = reader.ReadSkeletonData(text.data(), text.size());
        // An accepted description gives an empty text, in which a non-empty expected message can't
        // be found, so a missing refusal fails the caller's search.
        if (d) return "";
        return reader.Error();
    }

    // Root sits at the origin and arm 10 along its x axis, both unrotated. Tests rely on the
    // order: bone 0 is root, bone 1 is arm, slot 0 is body on root and slot 1 is arm on arm.
    // Adding to the front of either list would shift the indices they pass to GetAttachment.
    static pack::SkeletonDesc TwoBones() {
        pack::SkeletonDesc d;
        d.bones.push_back({"root", "", 0, 0, 0, 0});
        d.bones.push_back({"arm", "root", 10, 10, 0, 0});
        d.slots.push_back(Slot("body", "root"));
        d.slots.back().attachment = "body";
        d.slots.push_back(Slot("arm", "arm"));
        pack::SkeletonSkinDesc skin{"default", {}};
        // No path is given, so the region is found under the attachment's own name, "body".
        pack::SkeletonAttachmentDesc body;
        body.slot = "body", body.name = "body";
        skin.attachments.push_back(body);
        d.skins.push_back(skin);
        d.defaultSkin = "default";
        return d;
    }

    // Builds a rotate timeline from (time, degrees) pairs. The degrees are relative to the bone's
    // setup rotation: a key of 90 on a bone set up at 10 poses it at 100. The stepped flag is put
    // on all keys alike.
    static pack::SkeletonTimelineDesc Rotate(const std::string& bone,
                                             std::vector<std::pair<float, float>> keys,
                                             bool stepped = false) {
        pack::SkeletonTimelineDesc t{"rotate", bone, {}};
        for (auto [time, value] : keys) {
            pack::SkeletonKeyDesc k;
            k.time = time, k.values = {value}, k.stepped = stepped;
            t.keys.push_back(k);
        }
        return t;
    }

    // The order of these members matters: they are destroyed from last to first, so the skeleton
    // goes before the data it was built from, and the atlas outlasts the reader that points to it.
    std::unique_ptr<SkAtlas> atlas;
    std::unique_ptr<SkSkeletonJson> json;
    std::unique_ptr<SkSkeletonData> data;
    std::unique_ptr<SkSkeleton> skeleton;
};

// The inner scope ends the atlas's life inside the test, so that disposal can be observed while
// the recording callbacks are still installed.
TEST_F(SkeletonRuntimeTest, AtlasPagesRegionsAndTextures) {
    std::vector<pack::AtlasPageDesc> pages = Pages();
    pages.push_back({"second.png", 16, 16, {{"dot", 0, 0, 16, 16, 0, 0, 0, 0}}});
    const std::string text = pack::WriteAtlasText(pages);
    {
        auto a = SkAtlas::Create(text.data(), text.size(), "sprites/", nullptr);
        ASSERT_TRUE(a);
        ASSERT_EQ(a->pages.size(), 2u);
        // The directory is put in front of the page name as it stands, so its trailing slash has
        // to come from the caller.
        EXPECT_EQ(g_log.created, (std::vector<std::string>{"sprites/hero.png", "sprites/second.png"}));
        EXPECT_EQ(a->pages[0].rendererObject, 101);
        EXPECT_EQ(a->pages[1].rendererObject, 102);
        const SkAtlasRegion* body = a->FindRegion("body");
        ASSERT_TRUE(body);
        // Texture coordinates are pixels over the page size: 32 / 128 = 0.25 and (32 + 32) / 128 =
        // 0.5 across, 32 / 64 = 0.5 down.
        EXPECT_FLOAT_EQ(body->u, 0.25f);
        EXPECT_FLOAT_EQ(body->u2, 0.5f);
        EXPECT_FLOAT_EQ(body->v, 0.0f);
        EXPECT_FLOAT_EQ(body->v2, 0.5f);
        const SkAtlasRegion* arm = a->FindRegion("arm");
        ASSERT_TRUE(arm);
        EXPECT_EQ(arm->originalWidth, 20);
        EXPECT_FLOAT_EQ(arm->offsetX, 2);
        // A region refers to its page by index; "dot" was added on the second page.
        EXPECT_EQ(a->FindRegion("dot")->page, 1);
        EXPECT_EQ(a->FindRegion("missing"), nullptr);
        EXPECT_TRUE(g_log.disposed.empty());
    }
    // Destroying the atlas disposes both textures, in page order.
    EXPECT_EQ(g_log.disposed, (std::vector<int32_t>{101, 102}));
}

TEST_F(SkeletonRuntimeTest, BadAtlasTextsAreRefusedWithoutTextures) {
    // The expected error is searched for as a part of the message, so a case may give the full
    // text with its line number or just the telling words.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"page\ta.png\t0\t64\n", "atlas line 1: page 'a.png' has no size"},
        {"page\ta.png\t64\t0\n", "has no size"},
        {"page\ta.png\t64\t64\nsprite\tx\n", "atlas line 2: unknown form"},
        {"region\tr\t0\t0\t1\t1\t0\t0\t1\t1\n", "before any page"},
        {"page\ta.png\t64\t64\nregion\tr\t0\t0\tone\t1\t0\t0\t1\t1\n", "atlas line 2: bad region"},
        {"page\ta.png\t64\t64\nregion\tr\t0\t0\t1\t1\tnan\t0\t1\t1\n", "bad region"},
        {"page\ta.png\t64\n", "unknown form"},
        {"page\ta.png\t99999999999\t64\n", "bad page"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(SkAtlas::Create(c.text, std::strlen(c.text), "", &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave " << error;
    }
    EXPECT_TRUE(g_log.created.empty());
}

// Uses values that differ from field to field, so that two fields swapped between the writer and
// the reader would show up as a mismatch.
TEST_F(SkeletonRuntimeTest, RoundTripReadsBackEveryField) {
    pack::SkeletonDesc d = TwoBones();
    d.bones[1] = {"arm", "root", 12, 3, 4, 30, 2, 0.5f, 5, 6, "onlyTranslation"};
    d.slots[1].color[0] = 0.5f, d.slots[1].color[3] = 0.25f;
    d.slots[1].hasDark = true, d.slots[1].dark[1] = 0.75f;
    d.slots[1].blend = 3;
    // These become slots 2 and 3. The clip attachment ends at "box", which is why its endSlot is
    // expected to be 2.
    d.slots.push_back(Slot("box", "arm"));
    d.slots.push_back(Slot("clip", "root"));
    pack::SkeletonSkinDesc other{"armoured", {}};
    pack::SkeletonAttachmentDesc region;
    // The name is the key in the skin and the path is the atlas region. They differ here so that a
    // mix-up of the two would be noticed.
    region.slot = "arm", region.name = "sleeve", region.path = "arm";
    region.x = 1, region.y = 2, region.rotation = 90, region.scaleX = 2, region.scaleY = 3, region.width = 20,
    region.height = 10;
    region.color[2] = 0.5f;
    other.attachments.push_back(region);
    pack::SkeletonAttachmentDesc mesh;
    mesh.slot = "arm", mesh.name = "skin", mesh.type = "mesh", mesh.path = "body";
    // There is one list per vertex, and each entry is bone index, x, y, weight. The first vertex
    // is shared half and half by both bones; the other two follow a single bone.
    mesh.weights = {{{0, 1, 2, 0.5f}, {1, 3, 4, 0.5f}}, {{1, 5, 6, 1}}, {{0, 7, 8, 1}}};
    // UVs are given relative to the region and become page coordinates on reading: u of 1 turns
    // into 0.25 + 1 × 0.25 = 0.5 and v of 1 into 0 + 1 × 0.5 = 0.5.
    mesh.uvs = {0, 0, 1, 0, 0, 1};
    mesh.triangles = {0, 1, 2};
    // Counts coordinates, not vertices: three hull vertices make 6.
    mesh.hull = 6;
    other.attachments.push_back(mesh);
    pack::SkeletonAttachmentDesc box;
    box.slot = "box", box.name = "hit", box.type = "boundingbox", box.vertices = {0, 0, 1, 0, 1, 1};
    other.attachments.push_back(box);
    pack::SkeletonAttachmentDesc clip;
    clip.slot = "clip", clip.name = "mask", clip.type = "clipping", clip.vertices = {0, 0, 4, 0, 4, 4};
    clip.end = "box";
    other.attachments.push_back(clip);
    d.skins.push_back(other);
    d.events.push_back({"step", 7, 1.5f, "thud"});
    // The last key times of the five timelines are 0.5, 0.25, 0.1, 0.2 and 0.75, so the
    // animation's duration is that of the events timeline, 0.75.
    pack::SkeletonAnimationDesc walk{"walk", {Rotate("arm", {{0, 10}, {0.5f, 20}}, true)}};
    pack::SkeletonTimelineDesc move{"translate", "arm", {Key(0.25f, {1, 2}, false)}};
    pack::SkeletonTimelineDesc show{"attachment", "arm", {}};
    pack::SkeletonKeyDesc key;
    key.time = 0.1f, key.name = "sleeve";
    show.keys.push_back(key);
    pack::SkeletonTimelineDesc tint{
        "twoColor", "arm", {Key(0.2f, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}, false)}};
    pack::SkeletonTimelineDesc events{"events", "", {}};
    pack::SkeletonKeyDesc ev;
    // The key overrides the integer and the string but gives no float, so the float must come from
    // the event's own default, 1.5.
    ev.time = 0.75f, ev.name = "step", ev.hasInt = true, ev.intValue = 9, ev.hasString = true,
    ev.stringValue = "bang";
    events.keys.push_back(ev);
    walk.timelines.insert(walk.timelines.end(), {move, show, tint, events});
    d.animations.push_back(walk);
    Load(d);

    const SkBoneData& arm = data->bones[1];
    EXPECT_EQ(arm.name, "arm");
    EXPECT_EQ(arm.parent, 0);
    // Compared exactly. All of these numbers have exact binary forms, so no tolerance is needed.
    EXPECT_EQ(std::vector<float>(
                  {arm.length, arm.x, arm.y, arm.rotation, arm.scaleX, arm.scaleY, arm.shearX, arm.shearY}),
              std::vector<float>({12, 3, 4, 30, 2, 0.5f, 5, 6}));
    EXPECT_EQ(arm.transformMode, SkTransformMode::OnlyTranslation);
    const SkSlotData& slot = data->slots[1];
    EXPECT_EQ(slot.bone, 1);
    EXPECT_FLOAT_EQ(slot.color.r, 0.5f);
    EXPECT_FLOAT_EQ(slot.color.a, 0.25f);
    EXPECT_TRUE(slot.hasDark);
    EXPECT_FLOAT_EQ(slot.dark.g, 0.75f);
    EXPECT_EQ(slot.blendMode, 3);
    EXPECT_EQ(data->slots[0].attachmentName, "body");
    // Pointers are compared: the default skin is the same object that a search by name returns,
    // not a copy of it.
    EXPECT_EQ(data->defaultSkin, data->FindSkin("default"));
    SkSkin* skin = data->FindSkin("armoured");
    ASSERT_TRUE(skin);
    auto* r = dynamic_cast<SkRegionAttachment*>(skin->GetAttachment(1, "sleeve"));
    ASSERT_TRUE(r);
    EXPECT_EQ(
        std::vector<float>({r->x, r->y, r->rotation, r->scaleX, r->scaleY, r->width, r->height, r->color.b}),
        std::vector<float>({1, 2, 90, 2, 3, 20, 10, 0.5f}));
    // The attachment carries the texture handle of its region's page, here the first page.
    EXPECT_EQ(r->rendererObject, 101);
    auto* m = dynamic_cast<SkMeshAttachment*>(skin->GetAttachment(1, "skin"));
    ASSERT_TRUE(m);
    // Weighted bones are flattened to a count followed by that many bone indices for each vertex:
    // 2 with bones 0 and 1, then 1 with bone 1, then 1 with bone 0.
    EXPECT_EQ(m->bones, (std::vector<int32_t>{2, 0, 1, 1, 1, 1, 0}));
    // Holds x, y and weight for each influence in the same order as the bone list. Four influences
    // make 12 numbers, so both arrays have to be walked together.
    EXPECT_EQ(m->vertices, (std::vector<float>{1, 2, 0.5f, 3, 4, 0.5f, 5, 6, 1, 7, 8, 1}));
    // The size of the output buffer for world positions: three vertices of two floats, however
    // many bones move them.
    EXPECT_EQ(m->worldVerticesLength, 6);
    EXPECT_EQ(m->triangles, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(m->hullLength, 6);
    // Region-relative UVs land in the body region of the page.
    EXPECT_EQ(m->uvs, (std::vector<float>{0.25f, 0, 0.5f, 0, 0.25f, 0.5f}));
    auto* b = dynamic_cast<SkBoundingBoxAttachment*>(skin->GetAttachment(2, "hit"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->vertices, (std::vector<float>{0, 0, 1, 0, 1, 1}));
    auto* c = dynamic_cast<SkClippingAttachment*>(skin->GetAttachment(3, "mask"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->endSlot, 2);
    const SkEventData* step = data->FindEvent("step");
    ASSERT_TRUE(step);
    EXPECT_EQ(step->intValue, 7);
    EXPECT_FLOAT_EQ(step->floatValue, 1.5f);
    EXPECT_EQ(step->stringValue, "thud");

    const SkAnimation* anim = data->FindAnimation("walk");
    ASSERT_TRUE(anim);
    EXPECT_FLOAT_EQ(anim->duration, 0.75f);
    ASSERT_EQ(anim->timelines.size(), 5u);
    const SkTimeline& rot = anim->timelines[0];
    EXPECT_EQ(rot.type, SkTimelineType::Rotate);
    EXPECT_EQ(rot.times, (std::vector<float>{0, 0.5f}));
    EXPECT_EQ(rot.values, (std::vector<float>{10, 20}));
    // One flag for each key, next to the one value that a rotate key has.
    EXPECT_EQ(rot.stepped, (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(anim->timelines[1].values, (std::vector<float>{1, 2}));
    EXPECT_EQ(anim->timelines[2].names, (std::vector<std::string>{"sleeve"}));
    // Values such as 0.1f have no exact decimal or binary form, so this exact comparison needs the
    // text to carry enough digits to restore the same float.
    EXPECT_EQ(anim->timelines[3].values, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}));
    const SkTimeline* evs = anim->FindTimeline(SkTimelineType::Event);
    ASSERT_TRUE(evs);
    ASSERT_EQ(evs->events.size(), 1u);
    // The event key points to the shared event definition, so defaults and name are found through
    // it.
    EXPECT_EQ(evs->events[0].data, step);
    EXPECT_EQ(evs->events[0].intValue, 9);
    EXPECT_FLOAT_EQ(evs->events[0].floatValue, 1.5f);
    EXPECT_EQ(evs->events[0].stringValue, "bang");
}

// Each case breaks one thing in an otherwise valid skeleton and expects the message to say what is
// wrong, in many cases with the name of the bone, slot, skin or animation it was found in.
TEST_F(SkeletonRuntimeTest, BadReferencesAreRefusedWithTheirPlace) {
    using Edit = void (*)(pack::SkeletonDesc&);
    // The lambdas capture nothing, so they convert to the plain function pointer type and fit in a
    // constant table.
    const struct {
        const char* name;
        Edit edit;
        const char* error;
    } cases[] = {
        {"slot bone", [](pack::SkeletonDesc& d) { d.slots[1].bone = "hand"; },
         "slot 'arm': bone 'hand' not found"},
        {"parent missing", [](pack::SkeletonDesc& d) { d.bones[1].parent = "hip"; },
         "bone 'arm': parent bone 'hip' not found"},
        {"parent later",
         [](pack::SkeletonDesc& d) {
             // The parent does exist, but later in the list. A bone may refer just to bones
             // already listed, so a parent must come before its children.
             d.bones[1].parent = "hand";
             d.bones.push_back({"hand", "root"});
         },
         "bone 'arm': parent bone 'hand' not found"},
        {"second root", [](pack::SkeletonDesc& d) { d.bones[1].parent = ""; }, "only the first bone"},
        {"transform mode", [](pack::SkeletonDesc& d) { d.bones[1].transform = "sideways"; },
         "unknown transform"},
        {"blend mode", [](pack::SkeletonDesc& d) { d.slots[0].blend = 4; },
         "slot 'body': unknown blend mode"},
        {"skin slot", [](pack::SkeletonDesc& d) { d.skins[0].attachments[0].slot = "leg"; },
         "skin 'default': slot 'leg' not found"},
        {"region", [](pack::SkeletonDesc& d) { d.skins[0].attachments[0].path = "nose"; },
         "region 'nose' not found in the atlas"},
        {"default skin", [](pack::SkeletonDesc& d) { d.defaultSkin = "gold"; },
         "default skin 'gold' not found"},
        {"triangle index",
         [](pack::SkeletonDesc& d) {
             pack::SkeletonAttachmentDesc m;
             m.slot = "arm", m.name = "m", m.type = "mesh", m.path = "arm";
             m.vertices = {0, 0, 1, 0, 0, 1};
             m.uvs = {0, 0, 1, 0, 0, 1};
             // Three vertices allow the indices 0 to 2, so 3 is the first one out of range.
             m.triangles = {0, 1, 3};
             d.skins[0].attachments.push_back(m);
         },
         "attachment 'm': triangle index 3 past the vertices"},
        {"uv count",
         [](pack::SkeletonDesc& d) {
             pack::SkeletonAttachmentDesc m;
             m.slot = "arm", m.name = "m", m.type = "mesh", m.path = "arm";
             m.vertices = {0, 0, 1, 0, 0, 1};
             // Two coordinates cover one vertex, while the mesh has three.
             m.uvs = {0, 0};
             m.triangles = {0, 1, 2};
             d.skins[0].attachments.push_back(m);
         },
         "uvs do not match"},
        {"weighted bone",
         [](pack::SkeletonDesc& d) {
             pack::SkeletonAttachmentDesc b;
             b.slot = "arm", b.name = "w", b.type = "boundingbox";
             // The first vertex is valid and the second names bone 5 of a skeleton with two bones,
             // so the check has to go past the first vertex.
             b.weights = {{{0, 0, 0, 1}}, {{5, 0, 0, 1}}};
             d.skins[0].attachments.push_back(b);
         },
         "weighted vertex bone 5 not found"},
        {"weighted empty",
         [](pack::SkeletonDesc& d) {
             pack::SkeletonAttachmentDesc b;
             b.slot = "arm", b.name = "w", b.type = "boundingbox";
             // One vertex with an empty influence list, which no bone would place.
             b.weights = {{}};
             d.skins[0].attachments.push_back(b);
         },
         "has no bones"},
        {"clipping end",
         [](pack::SkeletonDesc& d) {
             pack::SkeletonAttachmentDesc c;
             c.slot = "arm", c.name = "c", c.type = "clipping", c.vertices = {0, 0, 1, 0, 1, 1},
             c.end = "nowhere";
             d.skins[0].attachments.push_back(c);
         },
         "end slot 'nowhere' not found"},
        {"timeline bone",
         [](pack::SkeletonDesc& d) {
             d.animations.push_back({"a", {Rotate("tail", {{0, 1}})}});
         },
         "animation 'a': bone 'tail' not found"},
        {"timeline slot",
         [](pack::SkeletonDesc& d) {
             // The key has the four components a color timeline needs, leaving the slot name as
             // the one thing wrong.
             d.animations.push_back({"a", {{"color", "cape", {Key(0, {1, 1, 1, 1}, false)}}}});
         },
         "animation 'a': slot 'cape' not found"},
        {"event name",
         [](pack::SkeletonDesc& d) {
             pack::SkeletonKeyDesc k;
             k.name = "boom";
             d.animations.push_back({"a", {{"events", "", {k}}}});
         },
         "animation 'a': event 'boom' not found"},
        {"key order",
         [](pack::SkeletonDesc& d) {
             // Times go from 1 back to 0.5. Finding the key for a given time depends on the keys
             // being in order.
             d.animations.push_back({"a", {Rotate("arm", {{1, 0}, {0.5f, 1}})}});
         },
         "key times decrease"},
        {"colour size",
         [](pack::SkeletonDesc& d) {
             d.animations.push_back({"a", {{"color", "arm", {Key(0, {1, 1}, false)}}}});
         },
         "needs 4 components"},
        {"not finite", [](pack::SkeletonDesc& d) { d.bones[1].x = INFINITY; }, "not finite"},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so the edits don't add up.
        pack::SkeletonDesc d = TwoBones();
        c.edit(d);
        const std::string error = ReadError(d);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << " gave \"" << error << "\"";
    }
    // A failed read reports through the error callback exactly once, and reading the valid atlas
    // reports nothing, so the count of errors equals the count of cases.
    EXPECT_EQ(g_log.errors.size(), std::size(cases));
}

TEST_F(SkeletonRuntimeTest, MalformedJsonTextsAreRefused) {
    // Covers an empty text, wrong types at several levels, a number given as a string, a bone
    // without a name, text after the end, a number too large to represent and a repeated bone
    // name.
    const char* const texts[] = {
        "",
        "[]",
        "{\"bones\": 3}",
        "{\"bones\": [1]}",
        "{\"bones\": [{\"name\": \"r\", \"x\": \"1\"}]}",
        "{\"bones\": [{\"x\": 1}]}",
        "{} trailing",
        "{\"bones\": [{\"name\": \"r\", \"x\": 1e999}]}",
        "{\"bones\": [{\"name\": \"r\"}, {\"name\": \"r\", \"parent\": \"r\"}]}",
        // A bone index far past any integer.
        "{\"bones\": [{\"name\": \"r\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"r\"}], \"skins\": "
        "[{\"name\": "
        "\"d\", \"attachments\": {\"s\": {\"b\": {\"type\": \"boundingbox\", \"weights\": [[[1e30, 0, 0, "
        "1]]]}}}}]}",
    };
    // No atlas is needed, because none of these texts contains an attachment that looks up a
    // region.
    SkSkeletonJson reader(nullptr);
    for (const char* text : texts) {
        EXPECT_FALSE(reader.ReadSkeletonData(text, std::strlen(text))) << text;
        EXPECT_FALSE(reader.Error().empty()) << text;
    }
    // Deeper than any skeleton nests.
    const std::string deep = "{\"bones\": " + std::string(100, '[') + std::string(100, ']') + "}";
    // The brackets balance, so the text is well-formed JSON and isn't refused for a missing
    // bracket.
    EXPECT_FALSE(reader.ReadSkeletonData(deep.data(), deep.size()));
}

// Puts a turned root, a scaled child and a grandchild in one chain, so that position, rotation and
// scale each have to pass down from the parent.
TEST_F(SkeletonRuntimeTest, BonesComposeRootToLeaf) {
    pack::SkeletonDesc d = TwoBones();
    d.bones[0].rotation = 90;
    d.bones[1].scaleX = 2;
    d.bones.push_back({"tip", "arm", 0, 5, 0, 0});
    Load(d);
    // The position of the whole skeleton is added in world space: the arm's offset (10, 0) turned
    // by 90° is (0, 10), which lands at (100, 60).
    skeleton->x = 100, skeleton->y = 50;
    skeleton->UpdateWorldTransform();
    SkBone& arm = *skeleton->FindBone("arm");
    // Root turned 90°: the arm's (10, 0) goes up.
    EXPECT_NEAR(arm.worldX, 100, 1e-4);
    EXPECT_NEAR(arm.worldY, 60, 1e-4);
    EXPECT_NEAR(arm.WorldRotationX(), 90, 1e-4);
    EXPECT_NEAR(arm.WorldScaleX(), 2, 1e-5);
    EXPECT_NEAR(arm.WorldScaleY(), 1, 1e-5);
    SkBone& tip = *skeleton->FindBone("tip");
    EXPECT_NEAR(tip.worldX, 100, 1e-4);
    EXPECT_NEAR(tip.worldY, 70, 1e-4);  // 5 along a bone scaled 2
    float lx = 0, ly = 0;
    // The inverse takes out the arm's scale too: the tip is 10 away in world units but 5 in the
    // arm's own space.
    arm.WorldToLocal(tip.worldX, tip.worldY, &lx, &ly);
    EXPECT_NEAR(lx, 5, 1e-4);
    EXPECT_NEAR(ly, 0, 1e-4);
    // The applied local values stay those of the arm itself, without the root's 90° mixed in.
    EXPECT_FLOAT_EQ(arm.arotation, 0);
    EXPECT_FLOAT_EQ(arm.ascaleX, 2);

    // Flip in x mirrors the whole chain.
    skeleton->scaleX = -1;
    skeleton->UpdateWorldTransform();
    // The chain runs straight up from x 100, so mirroring leaves its position unchanged and the
    // flip has to be read from the matrix below.
    EXPECT_NEAR(tip.worldX, 100, 1e-4);
    EXPECT_NEAR(skeleton->bones[0].a, 0, 1e-6);
    // At 90° the x part of the root's y axis is -sin 90° = -1, and the mirroring turns it into 1.
    // The value of a is cos 90° = 0 either way.
    EXPECT_NEAR(skeleton->bones[0].b, 1, 1e-6);
}

TEST_F(SkeletonRuntimeTest, YDownAndOnlyTranslation) {
    pack::SkeletonDesc d = TwoBones();
    d.bones[0].rotation = 30;
    d.bones[0].scaleX = 3;
    d.bones[1].y = 0;
    d.bones[1].transform = "onlyTranslation";
    Load(d);
    // Set after loading, which shows that the direction takes effect when the pose is computed and
    // not when the data is read.
    SkSkeleton::SetYDown(true);
    skeleton->UpdateWorldTransform();
    SkBone& root = skeleton->bones[0];
    SkBone& arm = *skeleton->FindBone("arm");
    // Positive rotation turns clockwise on a y-down screen, so y-up data looks the same.
    EXPECT_NEAR(arm.worldX, 30 * std::cos(30 * M_PI / 180), 1e-4);
    EXPECT_NEAR(arm.worldY, -30 * std::sin(30 * M_PI / 180), 1e-4);
    EXPECT_LT(root.d, 0);
    // The arm keeps its own rotation and scale.
    EXPECT_NEAR(arm.a, 1, 1e-6);
    EXPECT_NEAR(arm.b, 0, 1e-6);
    EXPECT_NEAR(arm.c, 0, 1e-6);
    // The -1 is the y-down flip alone. With the root's scale and rotation passed on, a would be
    // far from 1.
    EXPECT_NEAR(arm.d, -1, 1e-6);
    EXPECT_EQ(data->bones[1].transformMode, SkTransformMode::OnlyTranslation);
}

TEST_F(SkeletonRuntimeTest, SlotsSkinsAndAttachmentLookup) {
    pack::SkeletonDesc d = TwoBones();
    pack::SkeletonSkinDesc gold{"gold", {}};
    pack::SkeletonAttachmentDesc sleeve;
    sleeve.slot = "arm", sleeve.name = "sleeve", sleeve.path = "arm";
    gold.attachments.push_back(sleeve);
    d.skins.push_back(gold);
    // The setup pose names an attachment that the default skin lacks, so what the slot shows
    // depends on the skin in use.
    d.slots[1].attachment = "sleeve";
    d.slots[1].color[1] = 0.5f;
    Load(d);
    SkSlot& arm = *skeleton->FindSlot("arm");
    EXPECT_EQ(arm.attachment, nullptr);  // only the gold skin has it
    EXPECT_EQ(skeleton->FindSlot("body")->attachment, data->defaultSkin->GetAttachment(0, "body"));
    EXPECT_FALSE(skeleton->SetSkin("silver"));
    ASSERT_TRUE(skeleton->SetSkin("gold"));
    // Setting the skin fills the slot with its setup attachment without a separate reset of the
    // pose.
    EXPECT_EQ(arm.attachment, data->FindSkin("gold")->GetAttachment(1, "sleeve"));
    // Both the colour and the attachment are overwritten so that the reset has something to
    // restore. Its attachment must come from the current skin, since the default one has no
    // sleeve.
    arm.color = {0, 0, 0, 0};
    arm.attachment = nullptr;
    skeleton->SetSlotsToSetupPose();
    EXPECT_FLOAT_EQ(arm.color.g, 0.5f);
    EXPECT_NE(arm.attachment, nullptr);
    // Slot 1 has no "body" in either skin. An attachment is found by slot and name together, not
    // by name alone.
    EXPECT_EQ(skeleton->GetAttachment(1, "body"), nullptr);
    EXPECT_NE(skeleton->GetAttachment(0, "body"), nullptr);  // from the default skin
    EXPECT_EQ(skeleton->FindBone("nobody"), nullptr);
    EXPECT_EQ(skeleton->FindSlot("nothing"), nullptr);
}

TEST_F(SkeletonRuntimeTest, AttachmentWorldVertices) {
    pack::SkeletonDesc d = TwoBones();
    pack::SkeletonAttachmentDesc mesh;
    mesh.slot = "arm", mesh.name = "plain", mesh.type = "mesh", mesh.path = "body";
    mesh.vertices = {0, 0, 2, 0, 0, 2};
    mesh.uvs = {0, 0, 1, 0, 0, 1};
    mesh.triangles = {0, 1, 2};
    d.skins[0].attachments.push_back(mesh);
    // The same description is used again for a second mesh. Its plain vertices are cleared because
    // the weights now carry the positions, while the UVs and triangles stay.
    mesh.name = "weighted", mesh.vertices.clear();
    mesh.weights = {{{0, 4, 0, 0.5f}, {1, 0, 0, 0.5f}}, {{1, 1, 0, 1}}, {{0, 0, 1, 1}}};
    d.skins[0].attachments.push_back(mesh);
    Load(d);
    // Turns the posed bone, not the setup data, so the body and arm slots below are computed from
    // this pose.
    skeleton->bones[0].rotation = 90;
    skeleton->UpdateWorldTransform();

    // The cast needs no check because the body slot's setup attachment is a region.
    auto* body = static_cast<SkRegionAttachment*>(skeleton->FindSlot("body")->attachment);
    float v[8];
    // The corners come out as bottom left, top left, top right, bottom right. A quarter turn maps
    // (x, y) to (-y, x), so top left (-16, 16) becomes (-16, -16).
    body->ComputeWorldVertices(skeleton->bones[0], v);
    // 32 × 32 centred on the root, turned 90°: bottom left (-16, -16) goes to (16, -16).
    const float expected[8] = {16, -16, -16, -16, -16, 16, 16, 16};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(v[i], expected[i], 1e-4) << i;
    body->width = 10, body->height = 4, body->x = 1, body->rotation = -90;
    // The corner offsets are stored in the attachment, so changes to size, position or rotation
    // have no effect on the vertices until they are rebuilt here.
    body->UpdateOffset();
    body->ComputeWorldVertices(skeleton->bones[0], v);
    // Turned back by the root: net rotation 0, the offset 1 along the root's x is world y.
    const float moved[8] = {-5, -1, -5, 3, 5, 3, 5, -1};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(v[i], moved[i], 1e-4) << i;

    SkSlot& arm = *skeleton->FindSlot("arm");
    float m[6];
    // Taken straight from the skin, as the arm slot shows nothing. The slot is still needed,
    // because it supplies the bone that moves the mesh.
    static_cast<SkMeshAttachment*>(data->defaultSkin->GetAttachment(1, "plain"))
        ->ComputeWorldVertices(arm, m);
    // The arm sits at (0, 10) and points up.
    const float plain[6] = {0, 10, 0, 12, -2, 10};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(m[i], plain[i], 1e-4) << i;
    static_cast<SkMeshAttachment*>(data->defaultSkin->GetAttachment(1, "weighted"))
        ->ComputeWorldVertices(arm, m);
    // Half of root (4, 0) → (0, 4) and half of arm (0, 0) → (0, 10).
    const float weighted[6] = {0, 7, 0, 11, -1, 0};
    // The first vertex is 0.5 × (0, 4) + 0.5 × (0, 10) = (0, 7). The second follows the arm from
    // (0, 10) one unit up to (0, 11), and the third follows the root from (0, 1) to (-1, 0).
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(m[i], weighted[i], 1e-4) << i;
}

TEST_F(SkeletonRuntimeTest, TimelinesInterpolateHoldAndTurnTheShortWay) {
    pack::SkeletonDesc d = TwoBones();
    // A setup rotation other than 0 shows that rotate keys add to it: halfway between 0 and 90 the
    // result is 10 + 45 = 55.
    d.bones[1].rotation = 10;
    d.animations.push_back({"linear", {Rotate("arm", {{0, 0}, {1, 90}})}});
    d.animations.push_back({"stepped", {Rotate("arm", {{0, 0}, {1, 90}, {2, 0}}, true)}});
    // The plain difference from 350 to 10 is -340, which is brought to +20. Halfway that gives
    // 360, and 370 with the setup rotation.
    d.animations.push_back({"wrap", {Rotate("arm", {{0, 350}, {1, 10}})}});
    pack::SkeletonTimelineDesc move{"translate", "arm", {Key(0, {0, 0}, false), Key(2, {4, -8}, false)}};
    pack::SkeletonTimelineDesc grow{"scale", "arm", {Key(0, {1, 1}, false), Key(2, {3, 5}, false)}};
    pack::SkeletonTimelineDesc lean{"shear", "arm", {Key(0, {0, 0}, false), Key(2, {10, 20}, false)}};
    pack::SkeletonTimelineDesc tint{
        "color", "arm", {Key(0, {1, 1, 1, 1}, false), Key(2, {0, 0.5f, 1, 0}, false)}};
    // The seven values are the light colour's r, g, b, a followed by the dark colour's r, g, b.
    // The first key is stepped, so nothing changes until the second key at 2.
    pack::SkeletonTimelineDesc two{
        "twoColor", "body", {Key(0, {1, 1, 1, 1, 0, 0, 0}, true), Key(2, {0, 0, 0, 0, 1, 1, 1}, false)}};
    pack::SkeletonTimelineDesc show{"attachment", "body", {}};
    // The slot is empty from time 0 and shows the body from 1.5 on.
    for (auto [time, name] : {std::pair<float, const char*>{0, ""}, {1.5f, "body"}}) {
        pack::SkeletonKeyDesc k;
        k.time = time, k.name = name;
        show.keys.push_back(k);
    }
    d.animations.push_back({"mixed", {move, grow, lean, tint, two, show}});
    Load(d);
    SkBone& arm = *skeleton->FindBone("arm");
    SkSlot& arm_slot = *skeleton->FindSlot("arm");
    const struct {
        const char* animation;
        float time;
        float rotation;
    } rotations[] = {
        {"linear", 0.5f, 55},   {"linear", 0, 10},      {"linear", 1, 100},
        {"linear", 5, 100},     {"stepped", 0.99f, 10}, {"stepped", 1, 100},
        {"stepped", 1.5f, 100}, {"wrap", 0.5f, 370},  // 350° to 10° passes through 0°, not 180°
    };
    for (const auto& c : rotations) {
        // Each case starts from the setup pose, so no rotation from the case before can leak into
        // it.
        skeleton->SetToSetupPose();
        data->FindAnimation(c.animation)->Apply(*skeleton, -1, c.time, false, nullptr, 1);
        // Whole turns are taken off both sides, so 370 and 10 count as the same angle.
        EXPECT_NEAR(std::fmod(arm.rotation, 360.0f), std::fmod(c.rotation, 360.0f), 1e-3)
            << c.animation << " at " << c.time;
    }
    EXPECT_FLOAT_EQ(data->FindAnimation("stepped")->duration, 2);

    skeleton->SetToSetupPose();
    const SkAnimation& mixed = *data->FindAnimation("mixed");
    mixed.Apply(*skeleton, -1, 1, false, nullptr, 1);
    // Time 1 is halfway between the keys at 0 and 2. The translation (2, -4) is added to the setup
    // position (10, 0), and the scale, shear and colour values are the midpoints of their keys.
    EXPECT_NEAR(arm.x, 10 + 2, 1e-5);
    EXPECT_NEAR(arm.y, -4, 1e-5);
    EXPECT_NEAR(arm.scaleX, 2, 1e-5);
    EXPECT_NEAR(arm.scaleY, 3, 1e-5);
    EXPECT_NEAR(arm.shearX, 5, 1e-5);
    EXPECT_NEAR(arm.shearY, 10, 1e-5);
    EXPECT_NEAR(arm_slot.color.r, 0.5f, 1e-5);
    EXPECT_NEAR(arm_slot.color.g, 0.75f, 1e-5);
    EXPECT_NEAR(arm_slot.color.a, 0.5f, 1e-5);
    SkSlot& body_slot = *skeleton->FindSlot("body");
    EXPECT_NEAR(body_slot.dark.r, 0, 1e-5);  // stepped: held at the first key
    EXPECT_NEAR(body_slot.color.g, 1, 1e-5);
    EXPECT_EQ(skeleton->FindSlot("body")->attachment, nullptr);
    // Exactly at a key's time that key already applies, not the one before it.
    mixed.Apply(*skeleton, -1, 1.5f, false, nullptr, 1);
    EXPECT_NE(skeleton->FindSlot("body")->attachment, nullptr);
    mixed.Apply(*skeleton, -1, 2, false, nullptr, 1);
    EXPECT_NEAR(body_slot.dark.g, 1, 1e-5);
}

struct ListenerLog {
    std::vector<std::pair<SkEventKind, const SkAnimation*>> kinds;
    std::vector<float> eventTimes;
    std::vector<int32_t> eventInts;
};

// The listener is a plain function pointer, so the log travels in the state's owner field. The
// animation is stored and not the entry, because the entry is gone after Dispose while the
// animation belongs to the skeleton data. The event is read just for the Event kind.
void RecordListener(SkAnimationState* state, SkEventKind kind, SkTrackEntry* entry, const SkEvent* event) {
    auto* log = static_cast<ListenerLog*>(state->owner);
    log->kinds.emplace_back(kind, entry->animation);
    if (kind == SkEventKind::Event) {
        log->eventTimes.push_back(event->time);
        log->eventInts.push_back(event->intValue);
    }
}

TEST_F(SkeletonRuntimeTest, AnimationStateMixesTracksAndFiresEvents) {
    pack::SkeletonDesc d = TwoBones();
    d.events.push_back({"step", 3, 0, ""});
    // Both animations hold a constant angle, 0 and 90, so during a mix the rotation shows the mix
    // weight directly.
    d.animations.push_back({"rest", {Rotate("arm", {{0, 0}, {1, 0}})}});
    d.animations.push_back({"raise", {Rotate("arm", {{0, 90}, {1, 90}})}});
    pack::SkeletonTimelineDesc steps{"events", "", {}};
    for (float t : {0.25f, 0.75f}) {
        pack::SkeletonKeyDesc k;
        // The first key leaves the integer to the event's default, 3, and the second overrides it
        // with 8.
        k.time = t, k.name = "step", k.hasInt = t > 0.5f, k.intValue = 8;
        steps.keys.push_back(k);
    }
    d.animations.push_back({"walk", {Rotate("arm", {{0, 0}, {1, 0}}), steps}});
    Load(d);
    SkAnimationStateData state_data(*data);
    EXPECT_TRUE(state_data.SetMix("rest", "raise", 0.2f));
    EXPECT_FALSE(state_data.SetMix("rest", "fly", 0.2f));
    // A mix time has a direction: the one set from rest to raise doesn't apply from raise to rest,
    // which keeps the default 0.
    EXPECT_FLOAT_EQ(state_data.GetMix(data->FindAnimation("raise"), data->FindAnimation("rest")), 0);
    ListenerLog log;  // outlives the state, whose end disposes its entries
    SkAnimationState state(state_data);
    // Owner and listener are set before the first animation, or its Start would not be recorded,
    // and the listener needs the owner as soon as it is called.
    state.owner = &log;
    state.listener = RecordListener;
    SkBone& arm = *skeleton->FindBone("arm");

    SkTrackEntry* rest = state.SetAnimation(0, "rest", true);
    ASSERT_TRUE(rest);
    // Nothing was playing on the track, so there is nothing to mix from.
    EXPECT_FLOAT_EQ(rest->mixDuration, 0);
    state.Update(0.5f);
    state.Apply(*skeleton);
    EXPECT_NEAR(arm.rotation, 0, 1e-4);
    SkTrackEntry* raise = state.SetAnimation(0, "raise", true);
    EXPECT_FLOAT_EQ(raise->mixDuration, 0.2f);
    // Half of the 0.2 s mix has passed, so the arm is halfway from 0 to 90.
    state.Update(0.1f);
    state.Apply(*skeleton);
    EXPECT_NEAR(arm.rotation, 45, 1e-3);
    state.Update(0.15f);  // past the mix
    state.Apply(*skeleton);
    EXPECT_NEAR(arm.rotation, 90, 1e-3);
    // With 0.25 s gone the mix is over and the old entry has been let go. The pointer held in rest
    // must not be used from here on.
    EXPECT_EQ(raise->mixingFrom, nullptr);
    // The old animation is interrupted before the new one starts, and it ends and is disposed
    // after that. No Complete appears, because neither animation has yet run through its full
    // second.
    const std::vector<std::pair<SkEventKind, const SkAnimation*>> expected = {
        {SkEventKind::Start, data->FindAnimation("rest")},
        {SkEventKind::Interrupt, data->FindAnimation("rest")},
        {SkEventKind::Start, data->FindAnimation("raise")},
        {SkEventKind::End, data->FindAnimation("rest")},
        {SkEventKind::Dispose, data->FindAnimation("rest")},
    };
    EXPECT_EQ(log.kinds, expected);
    // Pins the numeric values of the kinds, so reordering the enumeration fails here.
    EXPECT_EQ(static_cast<int>(SkEventKind::Dispose), 4);
    EXPECT_EQ(static_cast<int>(SkEventKind::Event), 5);

    // A 1 s loop advanced from 0 to 1.3 s passes 0.25, 0.75 and 0.25 again.
    log = {};
    SkTrackEntry* walk = state.SetAnimation(2, "walk", true);
    // The count reaches up to the highest track in use, so the empty track 1 is included and gives
    // no current entry.
    EXPECT_EQ(state.TrackCount(), 3);
    EXPECT_EQ(state.GetCurrent(1), nullptr);
    state.Update(1.3f);
    state.Apply(*skeleton);
    EXPECT_EQ(log.eventTimes, (std::vector<float>{0.25f, 0.75f, 0.25f}));
    EXPECT_EQ(log.eventInts, (std::vector<int32_t>{3, 8, 3}));
    // The animation on track 0 also passes the end of its loop during this step, so the log is
    // searched for the walk's entry and not compared as a whole.
    EXPECT_NE(
        std::find(log.kinds.begin(), log.kinds.end(), std::make_pair(SkEventKind::Complete, walk->animation)),
        log.kinds.end());
    // The animation time wraps at the duration while the track time runs on: 1.3 becomes 0.3.
    EXPECT_NEAR(walk->AnimationTime(), 0.3f, 1e-5);
    // Stepping back moves the time and fires nothing.
    log.eventTimes.clear();
    state.Update(-0.2f);
    state.Apply(*skeleton);
    EXPECT_NEAR(walk->trackTime, 1.1f, 1e-5);
    EXPECT_TRUE(log.eventTimes.empty());
    walk->trackTime = 0.5f;
    // Events fire between the last applied time and the new one. Moving both values puts that
    // window at 0.5 to 0.8, which holds just the event at 0.75.
    walk->animationLast = 0.5f;
    state.Update(0.3f);
    state.Apply(*skeleton);
    EXPECT_EQ(log.eventTimes, (std::vector<float>{0.75f}));

    log = {};
    state.ClearTrack(2);
    EXPECT_EQ(state.GetCurrent(2), nullptr);
    // Clearing a track ends and disposes its entry at once, with no mixing out and no Interrupt.
    EXPECT_EQ(log.kinds, (std::vector<std::pair<SkEventKind, const SkAnimation*>>{
                             {SkEventKind::End, data->FindAnimation("walk")},
                             {SkEventKind::Dispose, data->FindAnimation("walk")}}));
    // Tracks outside the range in use are ignored when clearing. Setting an animation on a
    // negative track or under an unknown name gives null.
    state.ClearTrack(7);
    state.ClearTrack(-1);
    EXPECT_EQ(state.SetAnimation(-1, "walk", true), nullptr);
    EXPECT_EQ(state.SetAnimation(0, "fly", true), nullptr);
}

TEST_F(SkeletonRuntimeTest, BoundsGatherPolygonsAndTestPointsAndSegments) {
    pack::SkeletonDesc d = TwoBones();
    // The 10 × 10 square becomes a diamond whose corners are 5√2, about 7.07, from the origin. Its
    // bounding box is then clearly larger than the polygon, which tells the two tests apart.
    d.bones[0].rotation = 45;
    d.slots.push_back(Slot("hit", "root"));
    d.slots.back().attachment = "square";
    pack::SkeletonAttachmentDesc box;
    box.slot = "hit", box.name = "square", box.type = "boundingbox",
    box.vertices = {-5, -5, 5, -5, 5, 5, -5, 5};
    d.skins[0].attachments.push_back(box);
    Load(d);
    skeleton->UpdateWorldTransform();
    SkBounds bounds;
    bounds.Update(*skeleton);
    // The body slot shows a region, which is not gathered, so one polygon is left.
    ASSERT_EQ(bounds.Count(), 1u);
    const float r = 5 * std::sqrt(2.0f);
    EXPECT_NEAR(bounds.minX, -r, 1e-4);
    EXPECT_NEAR(bounds.maxX, r, 1e-4);
    EXPECT_NEAR(bounds.minY, -r, 1e-4);
    EXPECT_NEAR(bounds.maxY, r, 1e-4);
    EXPECT_EQ(bounds.ContainsPoint(0, 0), bounds.boundingBoxes[0]);
    // A point is in the diamond when |x| + |y| is at most 7.07. Here the sum is 12, although 6 is
    // within the box on both axes.
    EXPECT_EQ(bounds.ContainsPoint(6, 6), nullptr);  // in the box, outside the diamond
    EXPECT_TRUE(bounds.AabbContainsPoint(6, 6));
    EXPECT_EQ(bounds.IntersectsSegment(-20, 0, 20, 0), bounds.boundingBoxes[0]);
    // The segment begins inside the box and runs away from the diamond, so the box alone can't
    // decide.
    EXPECT_EQ(bounds.IntersectsSegment(6, 6, 20, 20), nullptr);

    skeleton->FindSlot("hit")->attachment = nullptr;
    // An update gathers anew from what the slots show, so the polygon of the emptied slot drops
    // out.
    bounds.Update(*skeleton);
    EXPECT_EQ(bounds.Count(), 0u);
    EXPECT_EQ(bounds.ContainsPoint(0, 0), nullptr);
    EXPECT_EQ(bounds.IntersectsSegment(-20, 0, 20, 0), nullptr);
    // With no polygons the box holds no point at all, not even the origin.
    EXPECT_FALSE(bounds.AabbContainsPoint(0, 0));
}

class SkeletonClipTest : public SkeletonRuntimeTest {
protected:
    // A clip polygon on the root slot, ending at the "arm" slot.
    void LoadClip(std::vector<float> polygon) {
        // The root is unrotated at the origin, so the polygon's coordinates are world coordinates
        // as well. The body slot keeps showing its region; the mask is fetched from the skin by
        // name and handed to the clipper by the test.
        pack::SkeletonDesc d = TwoBones();
        pack::SkeletonAttachmentDesc clip;
        clip.slot = "body", clip.name = "mask", clip.type = "clipping", clip.vertices = std::move(polygon);
        clip.end = "arm";
        d.skins[0].attachments.push_back(clip);
        Load(d);
        skeleton->UpdateWorldTransform();
        mask = static_cast<SkClippingAttachment*>(data->defaultSkin->GetAttachment(0, "mask"));
    }
    // Borrowed from the default skin, which belongs to the fixture's data.
    SkClippingAttachment* mask = nullptr;
    SkClipper clipper;
};

TEST_F(SkeletonClipTest, TriangleHalfOutsideIsCutWithInterpolatedUVs) {
    LoadClip({0, 0, 10, 0, 10, 10, 0, 10});
    SkSlot& body = *skeleton->FindSlot("body");
    clipper.ClipStart(body, *mask);
    ASSERT_TRUE(clipper.IsClipping());
    // The edge from (15, 2) to (5, 8) crosses x = 10 at y = 5. The cut leaves (5, 2), (10, 2),
    // (10, 5) and (5, 8): four vertices, so two triangles and 6 indices.
    const float vertices[] = {5, 2, 15, 2, 5, 8};
    const float uvs[] = {0, 0, 1, 0, 0, 1};
    const uint16_t tris[] = {0, 1, 2};
    clipper.ClipTriangles(vertices, 3, tris, 1, uvs);
    const size_t n = clipper.ClippedVertices().Size() / 2;
    EXPECT_EQ(n, 4u);
    // Cutting a convex shape along a line adds at most one vertex, so a triangle cut by four edges
    // has no more than 3 + 4.
    EXPECT_LE(n, 4u + 3u);
    EXPECT_EQ(clipper.ClippedTriangles().Size(), 6u);
    for (size_t i = 0; i < n; ++i) {
        const float x = clipper.ClippedVertices().Data()[i * 2],
                    y = clipper.ClippedVertices().Data()[i * 2 + 1];
        EXPECT_LE(x, 10 + 1e-4);
        // u and v follow the plane of the source triangle.
        EXPECT_NEAR(clipper.ClippedUVs().Data()[i * 2], (x - 5) / 10, 1e-5);
        EXPECT_NEAR(clipper.ClippedUVs().Data()[i * 2 + 1], (y - 2) / 6, 1e-5);
    }
    for (size_t i = 0; i < clipper.ClippedTriangles().Size(); ++i)
        EXPECT_LT(clipper.ClippedTriangles().Data()[i], n);

    // Wholly inside: the same three points, in order.
    const float inside[] = {1, 1, 9, 1, 1, 9};
    // Each call replaces the output of the one before: 6 floats are expected, not 6 added to the
    // earlier 8.
    clipper.ClipTriangles(inside, 3, tris, 1, uvs);
    ASSERT_EQ(clipper.ClippedVertices().Size(), 6u);
    for (int i = 0; i < 6; ++i) {
        // Compared exactly, since an uncut triangle is to come through with its numbers unchanged.
        EXPECT_EQ(clipper.ClippedVertices().Data()[i], inside[i]);
        EXPECT_EQ(clipper.ClippedUVs().Data()[i], uvs[i]);
    }
    // Wholly outside: nothing.
    const float outside[] = {20, 20, 30, 20, 20, 30};
    clipper.ClipTriangles(outside, 3, tris, 1, uvs);
    EXPECT_EQ(clipper.ClippedVertices().Size(), 0u);

    clipper.ClipEnd(body);
    // The clip started on the body slot stays in force there and stops at the slot the mask names
    // as its end.
    EXPECT_TRUE(clipper.IsClipping());  // not the end slot
    clipper.ClipEnd(*skeleton->FindSlot("arm"));
    EXPECT_FALSE(clipper.IsClipping());
}

TEST_F(SkeletonClipTest, ConcaveClipIsSplitAndClockwiseIsTurned) {
    // An L shape, clockwise: the notch at the top right is cut away.
    LoadClip({0, 0, 0, 10, 5, 10, 5, 5, 10, 5, 10, 0});
    clipper.ClipStart(*skeleton->FindSlot("body"), *mask);
    // Triangles are cut against convex pieces, so the L has to be split into at least two.
    ASSERT_GT(clipper.ClippingPolygons().size(), 1u);
    // A 10 × 10 square made of two triangles, covering the L and its notch.
    const float vertices[] = {0, 0, 10, 0, 10, 10, 0, 10};
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
    const uint16_t tris[] = {0, 1, 2, 0, 2, 3};
    clipper.ClipTriangles(vertices, 4, tris, 2, uvs);
    // The clipped area is the L's 75.
    double area = 0;
    const float* v = clipper.ClippedVertices().Data();
    const uint16_t* t = clipper.ClippedTriangles().Data();
    // The total reaches 100 - 25 = 75 just when the pieces neither overlap nor leave a gap. The
    // absolute value makes it independent of the triangles' winding.
    for (size_t i = 0; i < clipper.ClippedTriangles().Size(); i += 3) {
        const float* a = v + t[i] * 2;
        const float* b = v + t[i + 1] * 2;
        const float* c = v + t[i + 2] * 2;
        area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2;
        // The notch is where both x and y are above 5. Points on its border are allowed by the
        // small tolerance.
        for (const float* p : {a, b, c}) EXPECT_FALSE(p[0] > 5 + 1e-4 && p[1] > 5 + 1e-4);
    }
    EXPECT_NEAR(area, 75, 1e-3);
}

// The capacity starts at 16 even for 3 elements, then doubles until the request fits: 17 gives 32
// and 100 gives 128.
TEST(SkeletonScratchTest, GrowsInPowersOfTwoAndRefusesHugeSizes) {
    SkScratch<float> scratch;
    ASSERT_TRUE(scratch.Resize(3));
    EXPECT_EQ(scratch.Capacity(), 16u);
    ASSERT_TRUE(scratch.Resize(17));
    EXPECT_EQ(scratch.Capacity(), 32u);
    ASSERT_TRUE(scratch.Resize(100));
    EXPECT_EQ(scratch.Capacity(), 128u);
    // This many floats would need more bytes than size_t can count, so the request must fail, and
    // the buffer keeps its size of 100.
    EXPECT_FALSE(scratch.Resize(SIZE_MAX / 2));
    EXPECT_EQ(scratch.Size(), 100u);
}

}  // namespace
