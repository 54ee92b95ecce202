/*
 * Builds small skeletons as descriptors in memory and turns them into the byte bodies that the
 * skeletal sprite loaders read. File-local helpers fill single descriptors, SmallSkeleton and
 * BoundsSkeleton assemble them, and MakeSkeletonBody packs their JSON together with the SmallAtlas
 * text. Bones, slots, skins and atlas regions refer to each other by name, so a renamed one must
 * change everywhere it is used. LoadInto reads the packed header back to pick the loader.
 */
#include "support/skeleton_fixture.h"

#include "core/little_endian.h"
#include "draw/skeleton_sprite.h"

#include <utility>

namespace tessel_test {

namespace {

pack::SkeletonBoneDesc Bone(const char* name, const char* parent, float length, float x) {
    pack::SkeletonBoneDesc b;
    b.name = name;
    b.parent = parent;
    b.length = length;
    b.x = x;
    return b;
}

pack::SkeletonSlotDesc Slot(const char* name, const char* bone, const char* attachment) {
    pack::SkeletonSlotDesc s;
    s.name = name;
    s.bone = bone;
    s.attachment = attachment;
    return s;
}

pack::SkeletonAttachmentDesc Region(const char* slot, const char* name) {
    pack::SkeletonAttachmentDesc a;
    a.slot = slot;
    a.name = name;
    return a;
}

pack::SkeletonKeyDesc Key(float time, float value) {
    pack::SkeletonKeyDesc k;
    k.time = time;
    k.values = {value};
    return k;
}

pack::SkeletonKeyDesc EventKey(float time, const char* name) {
    pack::SkeletonKeyDesc k;
    k.time = time;
    k.name = name;
    return k;
}

pack::SkeletonTimelineDesc Timeline(const char* kind, const char* target,
                                    std::vector<pack::SkeletonKeyDesc> keys) {
    pack::SkeletonTimelineDesc t;
    t.kind = kind;
    t.target = target;
    t.keys = std::move(keys);
    return t;
}

pack::SkeletonEventDesc Event(const char* name, int i, float f, const char* text) {
    pack::SkeletonEventDesc e;
    e.name = name;
    e.intValue = i;
    e.floatValue = f;
    e.stringValue = text;
    return e;
}

}  // namespace

pack::SkeletonDesc SmallSkeleton() {
    pack::SkeletonDesc s;
    s.bones = {Bone("root", "", 0, 0), Bone("arm", "root", 10, 10), Bone("hand", "arm", 4, 5)};
    s.slots = {Slot("body", "root", "body"), Slot("hand", "hand", "fist"), Slot("empty", "arm", "")};
    pack::SkeletonSkinDesc skin;
    skin.name = "default";
    skin.attachments = {Region("body", "body"), Region("hand", "fist")};
    pack::SkeletonSkinDesc armour;
    armour.name = "armour";
    // Armour covers the "hand" slot alone and under another name, "gauntlet", while the slot
    // itself starts with "fist", which only the default skin holds.
    armour.attachments = {Region("hand", "gauntlet")};
    s.skins = {skin, armour};
    s.defaultSkin = "default";
    s.events = {Event("step", 3, 1.5f, "thud"), Event("beep", 0, 0, "")};
    pack::SkeletonAnimationDesc walk;
    walk.name = "walk";
    walk.timelines = {Timeline("rotate", "arm", {Key(0, 0), Key(1, 90)}),
                      Timeline("events", "", {EventKey(0.5f, "step"), EventKey(1.0f, "beep")})};
    pack::SkeletonAnimationDesc run;
    run.name = "run";
    run.timelines = {Timeline("rotate", "arm", {Key(0, 0), Key(1.5f, 45)})};
    pack::SkeletonAnimationDesc pose;
    pose.name = "pose";
    s.animations = {walk, run, pose};
    return s;
}

std::string SmallAtlas(int pages) {
    const auto region = [](const std::string& name, int x, int size) {
        pack::AtlasRegionDesc r;
        r.name = name;
        r.x = x;
        r.width = r.height = size;
        return r;
    };
    const auto page = [](const std::string& file, int size, std::vector<pack::AtlasRegionDesc> regions) {
        pack::AtlasPageDesc p;
        p.file = file;
        p.width = p.height = size;
        p.regions = std::move(regions);
        return p;
    };
    // The regions lie side by side along x: body takes 0 to 15, fist 16 to 23 and gauntlet 24 to
    // 31, so no two overlap and all fit the 64-pixel width.
    std::vector<pack::AtlasPageDesc> all = {
        page("hero.png", 64, {region("body", 0, 16), region("fist", 16, 8), region("gauntlet", 24, 8)})};
    // The first page is already in the list, so the loop starts at 1 and a count of 1 or less adds
    // nothing. With 3 it adds "hero2.png" holding "extra1" and "hero3.png" holding "extra2".
    for (int i = 1; i < pages; ++i)
        all.push_back(
            page("hero" + std::to_string(i + 1) + ".png", 32, {region("extra" + std::to_string(i), 0, 4)}));
    return pack::WriteAtlasText(all);
}

SkeletonBody MakeSkeletonBody(const std::string& json, const std::string& atlas,
                              const std::vector<pack::SkeletonBodyTexture>& textures, int32_t version) {
    pack::SkeletonBodyDesc desc;
    desc.version = version;
    desc.json = json;
    desc.atlas = atlas;
    desc.textures = textures;
    return {pack::WriteSkeletonBody(desc)};
}

SkeletonBody SmallSkeletonBody() {
    return MakeSkeletonBody(pack::WriteSkeletonJson(SmallSkeleton()), SmallAtlas());
}

// Each polygon is a flat list of x, y pairs, so the odd indices are the y values to negate: {5,
// 10, 20, 30} is stored as {5, -10, 20, -30}. An empty list gives a skeleton with its root bone
// and no slots.
pack::SkeletonDesc BoundsSkeleton(const std::vector<std::vector<float>>& polygons) {
    pack::SkeletonDesc s;
    s.bones = {Bone("root", "", 0, 0)};
    pack::SkeletonSkinDesc skin;
    skin.name = "default";
    for (size_t i = 0; i < polygons.size(); ++i) {
        const std::string n = std::to_string(i);
        // The slot and its box must agree on both names: polygon 0 becomes slot "b0" showing
        // "box0", and the skin entry below is filed under the same pair.
        s.slots.push_back(Slot(("b" + n).c_str(), "root", ("box" + n).c_str()));
        pack::SkeletonAttachmentDesc a = Region(("b" + n).c_str(), ("box" + n).c_str());
        a.type = "boundingbox";
        // Authored y up; drawing flips it.
        for (size_t k = 0; k < polygons[i].size(); ++k)
            a.vertices.push_back(k % 2 ? -polygons[i][k] : polygons[i][k]);
        skin.attachments.push_back(a);
    }
    s.skins = {skin};
    s.defaultSkin = "default";
    pack::SkeletonAnimationDesc still;
    still.name = "still";
    s.animations = {still};
    return s;
}

SkeletonBody BoundsSkeletonBody(const std::vector<std::vector<float>>& polygons) {
    return MakeSkeletonBody(pack::WriteSkeletonJson(BoundsSkeleton(polygons)), SmallAtlas());
}

SkeletonBody TexturedSmallSkeletonBody() {
    const uint8_t white[4] = {255, 255, 255, 255};
    // One texture for the one page that SmallAtlas() lists by default, in that page's own size, so
    // the region coordinates fall inside it.
    return MakeSkeletonBody(pack::WriteSkeletonJson(SmallSkeleton()), SmallAtlas(),
                            {pack::SolidSkeletonTexture(64, 64, white)});
}

void SkeletonBody::LoadInto(CSkeletonSprite& skeleton) const {
    const uint8_t* b = bytes.data();
    // Both forms keep the version at 0 and the JSON and atlas values at 8 and 12. Version 1 and
    // below has three more integers before its data at 28; later versions, such as the default 3,
    // have one more before data at 20.
    const int32_t version = LE_ReadI32(b), json = LE_ReadI32(b + 8), atlas = LE_ReadI32(b + 12);
    if (version <= 1)
        skeleton.LoadEmbedded(b + 28, json, atlas, LE_ReadI32(b + 16), LE_ReadI32(b + 20),
                              LE_ReadI32(b + 24));
    else
        skeleton.LoadEmbeddedMulti(b + 20, bytes.size() - 20, json, atlas, LE_ReadI32(b + 16));
}

}  // namespace tessel_test
