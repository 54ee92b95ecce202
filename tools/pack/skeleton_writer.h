// The skeleton JSON text and the atlas text (the formats of src/draw/README.md) from a
// description in code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pack {

struct SkeletonBoneDesc {
    std::string name, parent;  // "" for the root
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    std::string transform = "normal";
};

struct SkeletonSlotDesc {
    std::string name, bone;
    float color[4] = {1, 1, 1, 1};
    bool hasDark = false;
    float dark[3] = {0, 0, 0};
    std::string attachment;
    int blend = 0;
};

struct SkeletonWeightDesc {
    int bone = 0;
    float x = 0, y = 0, weight = 1;
};

struct SkeletonAttachmentDesc {
    std::string slot, name;
    std::string type = "region";  // region, mesh, boundingbox, clipping
    std::string path;             // region and mesh: the atlas region ("" = the name)
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 32, height = 32;
    float color[4] = {1, 1, 1, 1};
    std::vector<float> vertices;                           // unweighted x, y pairs
    std::vector<std::vector<SkeletonWeightDesc>> weights;  // weighted: per vertex
    std::vector<float> uvs;
    std::vector<int> triangles;
    int hull = 0;
    std::string end;  // clipping end slot
};

struct SkeletonSkinDesc {
    std::string name;
    std::vector<SkeletonAttachmentDesc> attachments;
};

struct SkeletonEventDesc {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct SkeletonKeyDesc {
    float time = 0;
    bool stepped = false;
    // rotate: value; translate/scale/shear: x, y; color: r, g, b, a; twoColor: light r, g, b, a,
    // dark r, g, b.
    std::vector<float> values;
    std::string name;  // attachment keys ("" clears) and event keys
    // Event keys: overrides of the event's defaults.
    bool hasInt = false, hasFloat = false, hasString = false;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct SkeletonTimelineDesc {
    std::string kind;    // rotate, translate, scale, shear, attachment, color, twoColor, events
    std::string target;  // bone or slot name (none for events)
    std::vector<SkeletonKeyDesc> keys;
};

struct SkeletonAnimationDesc {
    std::string name;
    std::vector<SkeletonTimelineDesc> timelines;
};

struct SkeletonDesc {
    std::vector<SkeletonBoneDesc> bones;
    std::vector<SkeletonSlotDesc> slots;
    std::vector<SkeletonSkinDesc> skins;
    std::string defaultSkin;
    std::vector<SkeletonEventDesc> events;
    std::vector<SkeletonAnimationDesc> animations;
};

std::string WriteSkeletonJson(const SkeletonDesc& skeleton);

struct AtlasRegionDesc {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    float offsetX = 0, offsetY = 0;
    int originalWidth = 0, originalHeight = 0;  // 0: the packed size
};

struct AtlasPageDesc {
    std::string file;
    int width = 0, height = 0;
    std::vector<AtlasRegionDesc> regions;
};

std::string WriteAtlasText(const std::vector<AtlasPageDesc>& pages);

// A skeleton sprite's body inside "SPRT": the form version S, a zero word, the JSON and atlas
// lengths, then for S <= 1 the texture's length, width and height, the texts and the texture
// bytes; for S = 2 and 3 the texture count, the texts and per texture width, height, length and
// bytes. The texts are stored scrambled. Textures are image files in memory (EncodePng).
struct SkeletonBodyTexture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
};

struct SkeletonBodyDesc {
    int32_t version = 3;
    std::string json, atlas;
    // The single form writes the first (none: an empty texture).
    std::vector<SkeletonBodyTexture> textures;
};

std::vector<uint8_t> WriteSkeletonBody(const SkeletonBodyDesc& body);
// The stored form of a text: each byte with the scramble value added.
std::string ScrambleSkeletonText(const std::string& text);
// A texture of one colour (RGBA bytes) as a PNG file.
SkeletonBodyTexture SolidSkeletonTexture(int32_t width, int32_t height, const uint8_t rgba[4]);

}  // namespace pack
