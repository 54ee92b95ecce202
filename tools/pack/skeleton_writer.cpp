/*
 * Turns skeleton descriptions into texts and bytes. WriteSkeletonJson builds a json-c tree and
 * prints it, WriteAtlasText lists the pages and their regions, and WriteSkeletonBody scrambles
 * both texts and packs them with the textures, so the texts must reach it unscrambled. In the
 * json-c code a node belongs to the parent it is added to, which is why a single release of the
 * root frees the whole tree.
 */
#include "pack/skeleton_writer.h"

#include <json-c/json.h>

#include "draw/skeleton_scramble.h"
#include "pack/chunk_writers.h"
#include "pack/game_data_writer.h"

#include <algorithm>
#include <cstdio>

namespace pack {
namespace {

// The caller owns the array until it adds it to a parent. A count of 0 gives an empty array.
json_object* Floats(const float* values, size_t count) {
    json_object* a = json_object_new_array();
    for (size_t i = 0; i < count; ++i) json_object_array_add(a, json_object_new_double(values[i]));
    return a;
}

// Hands value over to obj, so the caller must not release it afterwards. A key already present has
// its value replaced.
void Add(json_object* obj, const char* key, json_object* value) {
    json_object_object_add(obj, key, value);
}
void AddNumber(json_object* obj, const char* key, float value) {
    Add(obj, key, json_object_new_double(value));
}
void AddText(json_object* obj, const char* key, const std::string& value) {
    Add(obj, key, json_object_new_string_len(value.c_str(), static_cast<int>(value.size())));
}

json_object* Attachment(const SkeletonAttachmentDesc& a) {
    json_object* o = json_object_new_object();
    AddText(o, "type", a.type);
    if (a.type == "region" || a.type == "mesh") {
        if (!a.path.empty()) AddText(o, "path", a.path);
        Add(o, "color", Floats(a.color, 4));
    }
    // A region is described by its own transform and size and returns here; other types go on to
    // weights or vertices.
    if (a.type == "region") {
        AddNumber(o, "x", a.x);
        AddNumber(o, "y", a.y);
        AddNumber(o, "rotation", a.rotation);
        AddNumber(o, "scaleX", a.scaleX);
        AddNumber(o, "scaleY", a.scaleY);
        AddNumber(o, "width", a.width);
        AddNumber(o, "height", a.height);
        return o;
    }
    // Weights win over vertices: when there are any, vertices are not written. Each vertex becomes
    // a list of [bone, x, y, weight] entries, so a vertex held by two bones has two.
    if (!a.weights.empty()) {
        json_object* weights = json_object_new_array();
        for (const auto& vertex : a.weights) {
            json_object* v = json_object_new_array();
            for (const SkeletonWeightDesc& w : vertex) {
                const float entry[4] = {static_cast<float>(w.bone), w.x, w.y, w.weight};
                json_object_array_add(v, Floats(entry, 4));
            }
            json_object_array_add(weights, v);
        }
        Add(o, "weights", weights);
    } else {
        Add(o, "vertices", Floats(a.vertices.data(), a.vertices.size()));
    }
    if (a.type == "mesh") {
        Add(o, "uvs", Floats(a.uvs.data(), a.uvs.size()));
        json_object* tris = json_object_new_array();
        for (int t : a.triangles) json_object_array_add(tris, json_object_new_int(t));
        Add(o, "triangles", tris);
        Add(o, "hull", json_object_new_int(a.hull));
    }
    if (a.type == "clipping") AddText(o, "end", a.end);
    return o;
}

// The timeline's kind picks the fields of its keys; kinds not named here take the last branch,
// which writes a name and the optional event values.
json_object* Keys(const SkeletonTimelineDesc& t) {
    static const char* const kTwo[] = {"x", "y"};
    json_object* keys = json_object_new_array();
    for (const SkeletonKeyDesc& k : t.keys) {
        json_object* o = json_object_new_object();
        AddNumber(o, "time", k.time);
        if (k.stepped) Add(o, "stepped", json_object_new_boolean(1));
        if (t.kind == "rotate") {
            // A rotate key without values writes 0, while the two-axis kinds below leave a missing
            // axis out.
            AddNumber(o, "value", k.values.empty() ? 0 : k.values[0]);
        } else if (t.kind == "translate" || t.kind == "scale" || t.kind == "shear") {
            for (size_t i = 0; i < 2 && i < k.values.size(); ++i) AddNumber(o, kTwo[i], k.values[i]);
        } else if (t.kind == "color") {
            Add(o, "color", Floats(k.values.data(), k.values.size()));
        } else if (t.kind == "twoColor") {
            // The first four values are the light colour and the rest the dark one: 7 values split
            // into 4 and 3. With four or fewer, dark is left out.
            Add(o, "light", Floats(k.values.data(), std::min<size_t>(4, k.values.size())));
            if (k.values.size() > 4) Add(o, "dark", Floats(k.values.data() + 4, k.values.size() - 4));
        } else {
            AddText(o, "name", k.name);
            if (k.hasInt) Add(o, "int", json_object_new_int(k.intValue));
            if (k.hasFloat) AddNumber(o, "float", k.floatValue);
            if (k.hasString) AddText(o, "string", k.stringValue);
        }
        json_object_array_add(keys, o);
    }
    return keys;
}

}  // namespace

std::string WriteSkeletonJson(const SkeletonDesc& s) {
    json_object* root = json_object_new_object();
    json_object* bones = json_object_new_array();
    for (const SkeletonBoneDesc& b : s.bones) {
        json_object* o = json_object_new_object();
        AddText(o, "name", b.name);
        if (!b.parent.empty()) AddText(o, "parent", b.parent);
        AddNumber(o, "length", b.length);
        AddNumber(o, "x", b.x);
        AddNumber(o, "y", b.y);
        AddNumber(o, "rotation", b.rotation);
        AddNumber(o, "scaleX", b.scaleX);
        AddNumber(o, "scaleY", b.scaleY);
        AddNumber(o, "shearX", b.shearX);
        AddNumber(o, "shearY", b.shearY);
        AddText(o, "transform", b.transform);
        json_object_array_add(bones, o);
    }
    Add(root, "bones", bones);
    json_object* slots = json_object_new_array();
    for (const SkeletonSlotDesc& sl : s.slots) {
        json_object* o = json_object_new_object();
        AddText(o, "name", sl.name);
        AddText(o, "bone", sl.bone);
        Add(o, "color", Floats(sl.color, 4));
        if (sl.hasDark) Add(o, "dark", Floats(sl.dark, 3));
        if (!sl.attachment.empty()) AddText(o, "attachment", sl.attachment);
        Add(o, "blend", json_object_new_int(sl.blend));
        json_object_array_add(slots, o);
    }
    Add(root, "slots", slots);
    json_object* skins = json_object_new_array();
    for (const SkeletonSkinDesc& sk : s.skins) {
        json_object* o = json_object_new_object();
        AddText(o, "name", sk.name);
        json_object* by_slot = json_object_new_object();
        for (const SkeletonAttachmentDesc& a : sk.attachments) {
            json_object* named = nullptr;
            // Groups the flat attachment list by slot: the first attachment of a slot creates its
            // object and later ones join it. Of two attachments with the same slot and name, the
            // later one stays.
            if (!json_object_object_get_ex(by_slot, a.slot.c_str(), &named)) {
                named = json_object_new_object();
                Add(by_slot, a.slot.c_str(), named);
            }
            Add(named, a.name.c_str(), Attachment(a));
        }
        Add(o, "attachments", by_slot);
        json_object_array_add(skins, o);
    }
    Add(root, "skins", skins);
    if (!s.defaultSkin.empty()) AddText(root, "defaultSkin", s.defaultSkin);
    json_object* events = json_object_new_array();
    for (const SkeletonEventDesc& e : s.events) {
        json_object* o = json_object_new_object();
        AddText(o, "name", e.name);
        Add(o, "int", json_object_new_int(e.intValue));
        AddNumber(o, "float", e.floatValue);
        AddText(o, "string", e.stringValue);
        json_object_array_add(events, o);
    }
    Add(root, "events", events);
    json_object* animations = json_object_new_array();
    for (const SkeletonAnimationDesc& a : s.animations) {
        json_object* o = json_object_new_object();
        AddText(o, "name", a.name);
        json_object* bone_lines = json_object_new_array();
        json_object* slot_lines = json_object_new_array();
        for (const SkeletonTimelineDesc& t : a.timelines) {
            // Event keys hang on the animation itself, not on a bone or slot. A second events
            // timeline would replace the first, since they share one key.
            if (t.kind == "events") {
                Add(o, "events", Keys(t));
                continue;
            }
            const bool bone =
                t.kind == "rotate" || t.kind == "translate" || t.kind == "scale" || t.kind == "shear";
            // Timelines are not merged by target, so a bone with rotate and scale timelines
            // appears twice in the list.
            json_object* line = json_object_new_object();
            AddText(line, bone ? "bone" : "slot", t.target);
            Add(line, t.kind.c_str(), Keys(t));
            json_object_array_add(bone ? bone_lines : slot_lines, line);
        }
        Add(o, "bones", bone_lines);
        Add(o, "slots", slot_lines);
        json_object_array_add(animations, o);
    }
    Add(root, "animations", animations);
    // The printed text belongs to root, so it has to be copied into out before json_object_put
    // frees the tree.
    std::string out = json_object_to_json_string_ext(root, JSON_C_TO_STRING_PLAIN);
    json_object_put(root);
    return out;
}

// A page line is followed by the lines of its regions. The field helper puts a tab in front of its
// value, so names must hold no tab or newline for the columns to stay in place.
std::string WriteAtlasText(const std::vector<AtlasPageDesc>& pages) {
    std::string out;
    char number[64];
    auto field = [&](const char* format, auto value) {
        std::snprintf(number, sizeof number, format, value);
        out += '\t';
        out += number;
    };
    for (const AtlasPageDesc& p : pages) {
        out += "page\t" + p.file;
        field("%d", p.width);
        field("%d", p.height);
        out += '\n';
        for (const AtlasRegionDesc& r : p.regions) {
            out += "region\t" + r.name;
            field("%d", r.x);
            field("%d", r.y);
            field("%d", r.width);
            field("%d", r.height);
            // Nine significant digits are enough to read the same float back.
            field("%.9g", static_cast<double>(r.offsetX));
            field("%.9g", static_cast<double>(r.offsetY));
            // An original size of 0 or less falls back to the region's own: width 30 with
            // originalWidth 0 writes 30. Width and height are decided separately.
            field("%d", r.originalWidth > 0 ? r.originalWidth : r.width);
            field("%d", r.originalHeight > 0 ? r.originalHeight : r.height);
            out += '\n';
        }
    }
    return out;
}

std::string ScrambleSkeletonText(const std::string& text) {
    std::string out = text;
    // The sum is cut back to a byte, so values wrap at 256 and the text keeps its length.
    // WriteSkeletonBody relies on that when it writes the sizes of the plain texts.
    for (char& c : out) c = static_cast<char>(static_cast<uint8_t>(c) + kSkeletonScramble);
    return out;
}

std::vector<uint8_t> WriteSkeletonBody(const SkeletonBodyDesc& body) {
    ByteWriter b;
    b.I32(body.version);
    b.U32(0);
    b.I32(static_cast<int32_t>(body.json.size()));
    b.I32(static_cast<int32_t>(body.atlas.size()));
    // Used when a body up to version 1 has no texture, which then writes a byte size of 0.
    const SkeletonBodyTexture none;
    // This layout holds a single texture, with its size, width and height ahead of the texts.
    // Textures after the first are not written.
    if (body.version <= 1) {
        const SkeletonBodyTexture& t = body.textures.empty() ? none : body.textures[0];
        b.I32(static_cast<int32_t>(t.bytes.size()));
        b.I32(t.width);
        b.I32(t.height);
        b.Bytes(ScrambleSkeletonText(body.json));
        b.Bytes(ScrambleSkeletonText(body.atlas));
        b.Bytes(t.bytes.data(), t.bytes.size());
        return b.Data();
    }
    b.I32(static_cast<int32_t>(body.textures.size()));
    b.Bytes(ScrambleSkeletonText(body.json));
    b.Bytes(ScrambleSkeletonText(body.atlas));
    // From version 2 on the numbers stand beside each texture's bytes, and in another order:
    // width, height, then byte size.
    for (const SkeletonBodyTexture& t : body.textures) {
        b.I32(t.width);
        b.I32(t.height);
        b.I32(static_cast<int32_t>(t.bytes.size()));
        b.Bytes(t.bytes.data(), t.bytes.size());
    }
    return b.Data();
}

SkeletonBodyTexture SolidSkeletonTexture(int32_t width, int32_t height, const uint8_t rgba[4]) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // The index modulo 4 repeats the colour across the pixels: byte 6 takes rgba[2].
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = rgba[i % 4];
    return {width, height, EncodePng(static_cast<uint32_t>(width), static_cast<uint32_t>(height), pixels)};
}

}  // namespace pack
