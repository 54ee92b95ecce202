// The skeleton JSON reader. Every reference is resolved and checked here, so posing never meets a
// dangling index or a parent that comes after its child.
#include <json-c/json.h>

#include <cmath>
#include <stdexcept>

#include "draw/skeleton_runtime.h"

namespace {

// Our schema nests a few levels; anything deeper is not a skeleton.
constexpr int kSkeletonJsonMaxDepth = 32;

// A separate type lets ReadSkeletonData catch bad input by itself. An exception of another kind,
// such as a failed allocation, is not turned into a skeleton error message.
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Because this never returns, code after a failed check can rely on the condition it tested, and a
// function such as ReadAttachment can end in Fail with no value to return.
[[noreturn]] void Fail(const std::string& text) {
    throw ReadError(text);
}

// The result is borrowed from the parsed tree, so callers must not release it. json-c represents a
// JSON null as a null pointer, so a key written as null looks the same here as a missing key, and
// readers then use their fallback.
json_object* Member(json_object* obj, const char* key) {
    json_object* out = nullptr;
    return json_object_object_get_ex(obj, key, &out) ? out : nullptr;
}

// A missing or null member gives the fallback, while a member of the wrong type is an error. Whole
// numbers such as 5 are accepted as well as 5.0, since json-c gives the two different types.
float Number(json_object* obj, const char* key, float fallback, const std::string& where) {
    json_object* v = Member(obj, key);
    if (!v) return fallback;
    if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int)) {
        Fail(where + ": '" + key + "' is not a number");
    }
    const double d = json_object_get_double(v);
    // The limit lies just under the largest float, about 3.4e38, so the narrowing cast below
    // cannot overflow. A literal such as 1e999 is refused here and never reaches the pose data as
    // infinity.
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38) Fail(where + ": '" + key + "' is not finite");
    return static_cast<float>(d);
}

int32_t Int(json_object* obj, const char* key, int32_t fallback, const std::string& where) {
    json_object* v = Member(obj, key);
    if (!v) return fallback;
    // Unlike Number, this is strict about type: 5 passes but 5.0 is a double to json-c and is
    // refused.
    if (!json_object_is_type(v, json_type_int)) Fail(where + ": '" + key + "' is not an integer");
    // Reading 64 bits first makes the range test meaningful. json_object_get_int would clamp
    // 2147483648 to 2147483647 and hide the overflow.
    const int64_t i = json_object_get_int64(v);
    if (i < INT32_MIN || i > INT32_MAX) Fail(where + ": '" + key + "' is out of range");
    return static_cast<int32_t>(i);
}

std::string Text(json_object* obj, const char* key, const char* fallback, const std::string& where) {
    json_object* v = Member(obj, key);
    if (!v || json_object_is_type(v, json_type_null)) return fallback;
    if (!json_object_is_type(v, json_type_string)) Fail(where + ": '" + key + "' is not a string");
    // The stored length is used, so a string with an embedded NUL is kept whole and not cut at the
    // first one.
    return std::string(json_object_get_string(v), static_cast<size_t>(json_object_get_string_len(v)));
}

std::string Name(json_object* obj, const std::string& where) {
    std::string name = Text(obj, "name", "", where);
    // A missing, null or empty name all end here. Since stored bones, slots and events therefore
    // never have an empty name, looking up "" for an omitted reference is sure to fail.
    if (name.empty()) Fail(where + ": no name");
    return name;
}

// An array member (absent: empty), each element checked to be of `type`.
std::vector<json_object*> Array(json_object* obj, const char* key, json_type type, const std::string& where) {
    // The returned pointers are borrowed and stay valid only until ReadSkeletonData releases the
    // root. A null element has its own type in json-c, so it fails the type test and callers never
    // receive a null pointer.
    std::vector<json_object*> out;
    json_object* v = Member(obj, key);
    if (!v) return out;
    if (!json_object_is_type(v, json_type_array)) Fail(where + ": '" + key + "' is not an array");
    const size_t n = json_object_array_length(v);
    for (size_t i = 0; i < n; ++i) {
        json_object* e = json_object_array_get_idx(v, i);
        if (type == json_type_double) {
            if (!json_object_is_type(e, json_type_double) && !json_object_is_type(e, json_type_int)) {
                Fail(where + ": '" + key + "' holds a value that is not a number");
            }
        } else if (!json_object_is_type(e, type)) {
            Fail(where + ": '" + key + "' holds an entry of the wrong kind");
        }
        out.push_back(e);
    }
    return out;
}

std::vector<float> FloatsOf(json_object* array, const char* key, const std::string& where) {
    std::vector<float> out;
    // The argument must already be known to be an array. Floats and ReadVertices both check that
    // before they call.
    const size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n; ++i) {
        json_object* e = json_object_array_get_idx(array, i);
        if (!json_object_is_type(e, json_type_double) && !json_object_is_type(e, json_type_int)) {
            Fail(where + ": '" + key + "' holds a value that is not a number");
        }
        const double d = json_object_get_double(e);
        if (!std::isfinite(d) || std::fabs(d) > 3.0e38)
            Fail(where + ": '" + key + "' holds a number that is not finite");
        out.push_back(static_cast<float>(d));
    }
    return out;
}

std::vector<float> Floats(json_object* obj, const char* key, const std::string& where) {
    json_object* v = Member(obj, key);
    // A missing array is returned as empty and not reported. The caller's size check decides
    // whether that is acceptable: a mesh with vertices but no uvs fails, for example.
    if (!v) return {};
    if (!json_object_is_type(v, json_type_array)) Fail(where + ": '" + key + "' is not an array");
    return FloatsOf(v, key, where);
}

SkColor Colour(json_object* obj, const char* key, SkColor fallback, size_t count, const std::string& where) {
    if (!Member(obj, key)) return fallback;
    const std::vector<float> c = Floats(obj, key, where);
    // The size must match exactly, which also makes the indexing below valid, as callers pass 3 or
    // 4. With a count of 3, [0.1, 0.2, 0.3] gets alpha 1; a fourth component would be an error.
    if (c.size() != count) Fail(where + ": '" + key + "' needs " + std::to_string(count) + " components");
    SkColor out{c[0], c[1], c[2], count == 4 ? c[3] : 1.0f};
    return out;
}

// An index as written, without casting numbers no integer can hold.
std::string IndexText(float v) {
    // Used only for error messages, on values that just failed an index check. 7 prints as "7" and
    // 1.5 as "1.500000". The size test comes before the cast because converting a float outside
    // the range of long long is undefined.
    if (v == std::floor(v) && std::fabs(v) < 1e15f) return std::to_string(static_cast<long long>(v));
    return std::to_string(v);
}

// Fills the caller's skeleton data in place, one section at a time. A failed check throws part way
// and leaves the data half filled, so the caller has to discard it.
class Reader {
public:
    Reader(SkSkeletonData& data, const SkAtlasAttachmentLoader& loader) : m_data(data), m_loader(loader) {}

    void Read(json_object* root) {
        if (!json_object_is_type(root, json_type_object)) Fail("skeleton: not a JSON object");
        // The order matters, because each section looks names up in those already read. Slots need
        // bones, skins need slots and the bone count, and animations need bones, slots and events.
        // Moving a section earlier would make valid references fail as not found.
        ReadBones(root);
        ReadSlots(root);
        ReadSkins(root);
        const std::string def = Text(root, "defaultSkin", "", "skeleton");
        if (!def.empty()) {
            // This is a plain pointer to a skin owned by m_data.skins, so it is valid only as long
            // as that skin stays in the list.
            m_data.defaultSkin = m_data.FindSkin(def);
            if (!m_data.defaultSkin) Fail("skeleton: default skin '" + def + "' not found");
        }
        ReadEvents(root);
        for (json_object* a : Array(root, "animations", json_type_object, "skeleton")) ReadAnimation(a);
    }

private:
    void ReadBones(json_object* root) {
        for (json_object* b : Array(root, "bones", json_type_object, "skeleton")) {
            const std::string where = "bone " + std::to_string(m_data.bones.size());
            SkBoneData bone;
            // The index equals the position the bone will take in the list. FindBone returns this
            // field, so it must be set before the push and the list must not be reordered later.
            bone.index = static_cast<int32_t>(m_data.bones.size());
            bone.name = Name(b, where);
            const std::string w = "bone '" + bone.name + "'";
            if (m_data.FindBone(bone.name) >= 0) Fail(w + ": name used twice");
            const std::string parent = Text(b, "parent", "", w);
            if (!parent.empty()) {
                // Only earlier bones: the pose pass runs in list order and cannot loop.
                bone.parent = m_data.FindBone(parent);
                // The bone itself is not in the list yet, so naming itself as parent also ends
                // here. Bone 2, for example, can only have bone 0 or 1 as its parent.
                if (bone.parent < 0) Fail(w + ": parent bone '" + parent + "' not found");
            } else if (!m_data.bones.empty()) {
                // Together with the lookup above, this gives a non-empty skeleton exactly one
                // root, at index 0: the first bone has nothing earlier to name, and later ones
                // must name something.
                Fail(w + ": only the first bone may have no parent");
            }
            bone.length = Number(b, "length", 0, w);
            bone.x = Number(b, "x", 0, w);
            bone.y = Number(b, "y", 0, w);
            bone.rotation = Number(b, "rotation", 0, w);
            bone.scaleX = Number(b, "scaleX", 1, w);
            bone.scaleY = Number(b, "scaleY", 1, w);
            bone.shearX = Number(b, "shearX", 0, w);
            bone.shearY = Number(b, "shearY", 0, w);
            const std::string mode = Text(b, "transform", "normal", w);
            bool known = false;
            // Mode names come from SkTransformModeName, so the spelling is not repeated here. The
            // bound 4 is the last mode tried; a mode added after it is rejected as unknown until
            // the bound is raised.
            for (int m = 0; m <= 4; ++m) {
                if (mode == SkTransformModeName(static_cast<SkTransformMode>(m))) {
                    bone.transformMode = static_cast<SkTransformMode>(m);
                    known = true;
                }
            }
            if (!known) Fail(w + ": unknown transform mode '" + mode + "'");
            m_data.bones.push_back(bone);
        }
    }

    void ReadSlots(json_object* root) {
        for (json_object* s : Array(root, "slots", json_type_object, "skeleton")) {
            SkSlotData slot;
            slot.index = static_cast<int32_t>(m_data.slots.size());
            slot.name = Name(s, "slot " + std::to_string(slot.index));
            const std::string w = "slot '" + slot.name + "'";
            if (m_data.FindSlot(slot.name) >= 0) Fail(w + ": name used twice");
            const std::string bone = Text(s, "bone", "", w);
            // An omitted bone is read as "", which no bone can be called, so a slot without a bone
            // is refused by the same test as a misspelt one.
            slot.bone = m_data.FindBone(bone);
            if (slot.bone < 0) Fail(w + ": bone '" + bone + "' not found");
            slot.color = Colour(s, "color", SkColor{}, 4, w);
            if (Member(s, "dark")) {
                slot.hasDark = true;
                slot.dark = Colour(s, "dark", SkColor{0, 0, 0, 1}, 3, w);
            }
            // The attachment stays a name at this stage. Skins are read after slots, so there is
            // nothing yet to look it up in.
            slot.attachmentName = Text(s, "attachment", "", w);
            slot.blendMode = Int(s, "blend", 0, w);
            if (slot.blendMode < 0 || slot.blendMode > 3) Fail(w + ": unknown blend mode");
            m_data.slots.push_back(slot);
        }
    }

    // Fills one of two layouts. With weights, `bones` holds a count and then that many bone
    // indices per vertex, and `vertices` holds x, y, weight for each influence. Without weights,
    // `bones` gets nothing and `vertices` holds plain x, y pairs.
    void ReadVertices(json_object* a, SkVertexAttachment& att, const std::string& w) {
        if (Member(a, "weights")) {
            for (json_object* vertex : Array(a, "weights", json_type_array, w)) {
                const size_t n = json_object_array_length(vertex);
                if (n == 0) Fail(w + ": a weighted vertex has no bones");
                // For example, the vertex [[0, 1, 2, 0.75], [3, 4, 5, 0.25]] appends 2, 0, 3 to
                // `bones` and 1, 2, 0.75, 4, 5, 0.25 to `vertices`. The count comes first so a
                // reader knows where the next vertex starts.
                att.bones.push_back(static_cast<int32_t>(n));
                for (size_t i = 0; i < n; ++i) {
                    json_object* e = json_object_array_get_idx(vertex, i);
                    // The exact length is what makes f[0] to f[3] valid below.
                    if (!json_object_is_type(e, json_type_array) || json_object_array_length(e) != 4) {
                        Fail(w + ": a weight is not [bone, x, y, weight]");
                    }
                    const std::vector<float> f = FloatsOf(e, "weights", w);
                    const float bone = f[0];
                    // The index arrives as a float, so it is tested for being whole and in range
                    // before the cast. With 10 bones, 9 passes, while 10, -1 and 2.5 fail.
                    if (bone != std::floor(bone) || bone < 0 ||
                        bone >= static_cast<float>(m_data.bones.size())) {
                        Fail(w + ": weighted vertex bone " + IndexText(bone) + " not found");
                    }
                    att.bones.push_back(static_cast<int32_t>(bone));
                    att.vertices.insert(att.vertices.end(), {f[1], f[2], f[3]});
                }
                // The length counts output coordinates, two per vertex however many bones
                // influence it. The flat layout below follows the same rule, so callers can halve
                // it to get the vertex count either way.
                att.worldVerticesLength += 2;
            }
        } else {
            att.vertices = Floats(a, "vertices", w);
            if (att.vertices.size() % 2 != 0) Fail(w + ": odd number of vertex coordinates");
            att.worldVerticesLength = static_cast<int32_t>(att.vertices.size());
        }
        // The limit is 131072 coordinates, or 65536 vertices. The highest vertex index is then
        // 65535, which still fits the uint16_t used for mesh triangles.
        if (att.worldVerticesLength > 2 * 65536) Fail(w + ": too many vertices");
    }

    std::unique_ptr<SkAttachment> ReadAttachment(json_object* a, const std::string& name,
                                                 const std::string& w) {
        const std::string type = Text(a, "type", "region", w);
        if (type == "region") {
            // An attachment without a path uses its own name as the atlas path.
            const std::string path = Text(a, "path", name.c_str(), w);
            std::string error;
            auto r = m_loader.NewRegionAttachment(name, path, &error);
            if (!r) Fail(w + ": " + error);
            r->x = Number(a, "x", 0, w);
            r->y = Number(a, "y", 0, w);
            r->rotation = Number(a, "rotation", 0, w);
            r->scaleX = Number(a, "scaleX", 1, w);
            r->scaleY = Number(a, "scaleY", 1, w);
            r->width = Number(a, "width", 32, w);
            r->height = Number(a, "height", 32, w);
            r->color = Colour(a, "color", SkColor{}, 4, w);
            // Called after position, rotation, scale and size have all been given their values
            // from the JSON.
            r->UpdateOffset();
            return r;
        }
        if (type == "mesh") {
            const std::string path = Text(a, "path", name.c_str(), w);
            std::string error;
            auto m = m_loader.NewMeshAttachment(name, path, &error);
            if (!m) Fail(w + ": " + error);
            ReadVertices(a, *m, w);
            // This must follow ReadVertices, which sets the length. Four vertices give a length of
            // 8, so the uvs must hold 8 numbers and triangle indices must stay below 4.
            const size_t vertex_count = static_cast<size_t>(m->worldVerticesLength / 2);
            m->regionUVs = Floats(a, "uvs", w);
            if (m->regionUVs.size() != vertex_count * 2) Fail(w + ": uvs do not match the vertices");
            m->UpdateUVs(m_loader.Atlas()->FindRegion(path));
            const std::vector<float> tris = Floats(a, "triangles", w);
            if (tris.size() % 3 != 0) Fail(w + ": triangle indices are not in threes");
            for (float t : tris) {
                // Checked before the cast to uint16_t, which would otherwise wrap or cut the value
                // without notice. Reading indices as floats loses nothing here, since a float
                // holds whole numbers up to 65535 exactly.
                if (t != std::floor(t) || t < 0 || t >= static_cast<float>(vertex_count)) {
                    Fail(w + ": triangle index " + IndexText(t) + " past the vertices");
                }
                m->triangles.push_back(static_cast<uint16_t>(t));
            }
            m->hullLength = Int(a, "hull", 0, w);
            // The upper bound is in coordinates, not vertices: a mesh of 4 vertices accepts a hull
            // of up to 8.
            if (m->hullLength < 0 || static_cast<size_t>(m->hullLength) > vertex_count * 2)
                Fail(w + ": bad hull");
            m->color = Colour(a, "color", SkColor{}, 4, w);
            return m;
        }
        if (type == "boundingbox") {
            auto b = std::make_unique<SkBoundingBoxAttachment>(name);
            ReadVertices(a, *b, w);
            return b;
        }
        if (type == "clipping") {
            auto c = std::make_unique<SkClippingAttachment>(name);
            ReadVertices(a, *c, w);
            const std::string end = Text(a, "end", "", w);
            // The end slot is stored as an index, which works because all slots are read before
            // any skin. An omitted "end" becomes "" and fails the lookup.
            c->endSlot = m_data.FindSlot(end);
            if (c->endSlot < 0) Fail(w + ": end slot '" + end + "' not found");
            return c;
        }
        Fail(w + ": unknown attachment type '" + type + "'");
    }

    void ReadSkins(json_object* root) {
        for (json_object* s : Array(root, "skins", json_type_object, "skeleton")) {
            auto skin = std::make_unique<SkSkin>(Name(s, "skin " + std::to_string(m_data.skins.size())));
            const std::string w = "skin '" + skin->name + "'";
            if (m_data.FindSkin(skin->name)) Fail(w + ": name used twice");
            // A skin without attachments is still added to the list, just empty.
            json_object* atts = Member(s, "attachments");
            if (atts && !json_object_is_type(atts, json_type_object))
                Fail(w + ": 'attachments' is not an object");
            if (atts) {
                // A parsed object holds each key once, with a repeated key keeping its last value.
                // A slot listed twice in the text therefore contributes only its last entry.
                json_object_object_foreach(atts, slot_name, by_name) {
                    const int32_t slot = m_data.FindSlot(slot_name);
                    if (slot < 0) Fail(w + ": slot '" + std::string(slot_name) + "' not found");
                    if (!json_object_is_type(by_name, json_type_object))
                        Fail(w + ": slot entry is not an object");
                    json_object_object_foreach(by_name, att_name, att) {
                        const std::string aw = w + ", attachment '" + att_name + "'";
                        if (!json_object_is_type(att, json_type_object)) Fail(aw + ": not an object");
                        skin->SetAttachment(slot, ReadAttachment(att, att_name, aw));
                    }
                }
            }
            m_data.skins.push_back(std::move(skin));
        }
    }

    void ReadEvents(json_object* root) {
        for (json_object* e : Array(root, "events", json_type_object, "skeleton")) {
            // Each event has its own allocation, so its address does not change when the list
            // grows. Animation keys store pointers to these objects, so they must stay alive as
            // long as the animations.
            auto ev = std::make_unique<SkEventData>();
            ev->name = Name(e, "event " + std::to_string(m_data.events.size()));
            const std::string w = "event '" + ev->name + "'";
            if (m_data.FindEvent(ev->name)) Fail(w + ": name used twice");
            ev->intValue = Int(e, "int", 0, w);
            ev->floatValue = Number(e, "float", 0, w);
            ev->stringValue = Text(e, "string", "", w);
            m_data.events.push_back(std::move(ev));
        }
    }

    // Key times, checked not to decrease; `values` reads each key's values.
    template <typename F>
    void ReadKeys(SkTimeline& t, json_object* keys_owner, const char* key, const std::string& w, F values) {
        // The time and stepped flag are pushed before `values` runs, so a callback can read the
        // current time from t.times.back(). Each callback must append the same amount for every
        // key, or the arrays stop lining up with the times.
        for (json_object* k : Array(keys_owner, key, json_type_object, w)) {
            const float time = Number(k, "time", 0, w);
            if (time < 0) Fail(w + ": negative key time");
            // Equal times are allowed: 0, 0.5, 0.5 passes and 0.5, 0.4 fails. A key without a time
            // counts as 0, so it fails after any later time.
            if (!t.times.empty() && time < t.times.back()) Fail(w + ": key times decrease");
            t.times.push_back(time);
            json_object* stepped = Member(k, "stepped");
            // json-c converts other types here, so a nonzero number also counts as true.
            t.stepped.push_back(stepped && json_object_get_boolean(stepped) ? 1 : 0);
            values(k);
        }
    }

    void ReadAnimation(json_object* a) {
        auto anim = std::make_unique<SkAnimation>();
        anim->name = Name(a, "animation " + std::to_string(m_data.animations.size()));
        const std::string w = "animation '" + anim->name + "'";
        if (m_data.FindAnimation(anim->name)) Fail(w + ": name used twice");
        // One row per bone timeline kind: the JSON key, the member names of its one or two values,
        // and the value used when a member is left out. A null `second` marks a kind with a single
        // value per key.
        struct BoneKind {
            const char* key;
            SkTimelineType type;
            const char* first;
            const char* second;
            float fallback;
        };
        static const BoneKind kBoneKinds[] = {
            {"rotate", SkTimelineType::Rotate, "value", nullptr, 0},
            {"translate", SkTimelineType::Translate, "x", "y", 0},
            {"scale", SkTimelineType::Scale, "x", "y", 1},
            {"shear", SkTimelineType::Shear, "x", "y", 0},
        };
        for (json_object* b : Array(a, "bones", json_type_object, w)) {
            const std::string bone_name = Text(b, "bone", "", w);
            const int32_t bone = m_data.FindBone(bone_name);
            if (bone < 0) Fail(w + ": bone '" + bone_name + "' not found");
            const std::string bw = w + ", bone '" + bone_name + "'";
            for (const BoneKind& kind : kBoneKinds) {
                // A missing key adds no timeline, whereas an empty array adds one without keys.
                if (!Member(b, kind.key)) continue;
                SkTimeline t(kind.type, bone);
                ReadKeys(t, b, kind.key, bw, [&](json_object* k) {
                    // A translate key {"x": 5} appends 5, 0, and a scale key {"x": 2} appends 2,
                    // 1, so the omitted scale axis keeps its neutral value.
                    t.values.push_back(Number(k, kind.first, kind.fallback, bw));
                    if (kind.second) t.values.push_back(Number(k, kind.second, kind.fallback, bw));
                });
                anim->timelines.push_back(std::move(t));
            }
        }
        for (json_object* s : Array(a, "slots", json_type_object, w)) {
            const std::string slot_name = Text(s, "slot", "", w);
            const int32_t slot = m_data.FindSlot(slot_name);
            if (slot < 0) Fail(w + ": slot '" + slot_name + "' not found");
            const std::string sw = w + ", slot '" + slot_name + "'";
            if (Member(s, "attachment")) {
                // Attachment keys fill `names` instead of `values`. A missing or null name is
                // stored as an empty string, which keeps one entry per key.
                SkTimeline t(SkTimelineType::Attachment, slot);
                ReadKeys(t, s, "attachment", sw,
                         [&](json_object* k) { t.names.push_back(Text(k, "name", "", sw)); });
                anim->timelines.push_back(std::move(t));
            }
            if (Member(s, "color")) {
                SkTimeline t(SkTimelineType::Color, slot);
                ReadKeys(t, s, "color", sw, [&](json_object* k) {
                    const SkColor c = Colour(k, "color", SkColor{}, 4, sw);
                    t.values.insert(t.values.end(), {c.r, c.g, c.b, c.a});
                });
                anim->timelines.push_back(std::move(t));
            }
            if (Member(s, "twoColor")) {
                SkTimeline t(SkTimelineType::TwoColor, slot);
                ReadKeys(t, s, "twoColor", sw, [&](json_object* k) {
                    const SkColor c = Colour(k, "light", SkColor{}, 4, sw);
                    const SkColor d = Colour(k, "dark", SkColor{0, 0, 0, 1}, 3, sw);
                    // Seven floats per key: four for the light colour and three for the dark one,
                    // whose alpha is dropped.
                    t.values.insert(t.values.end(), {c.r, c.g, c.b, c.a, d.r, d.g, d.b});
                });
                anim->timelines.push_back(std::move(t));
            }
        }
        if (Member(a, "events")) {
            // All event keys of an animation share one timeline. Its target is -1 because it
            // belongs to no bone or slot.
            SkTimeline t(SkTimelineType::Event, -1);
            ReadKeys(t, a, "events", w, [&](json_object* k) {
                const std::string name = Text(k, "name", "", w);
                const SkEventData* data = m_data.FindEvent(name);
                if (!data) Fail(w + ": event '" + name + "' not found");
                SkEvent ev;
                ev.data = data;
                // ReadKeys has just pushed this key's time, so the last entry is the right one.
                ev.time = t.times.back();
                // Members left out of the key take the event's own defaults. If the event defines
                // int 5, a key without "int" fires with 5 and a key with "int": 7 fires with 7.
                ev.intValue = Int(k, "int", data->intValue, w);
                ev.floatValue = Number(k, "float", data->floatValue, w);
                ev.stringValue = Text(k, "string", data->stringValue.c_str(), w);
                t.events.push_back(ev);
            });
            anim->timelines.push_back(std::move(t));
        }
        for (const SkTimeline& t : anim->timelines) {
            // Times never decrease, so the last one is the largest in its timeline. Timelines
            // ending at 1.0 and 2.5 give a duration of 2.5. The empty test is needed because
            // back() on an empty vector is undefined.
            if (!t.times.empty()) anim->duration = std::max(anim->duration, t.times.back());
        }
        m_data.animations.push_back(std::move(anim));
    }

    SkSkeletonData& m_data;
    const SkAtlasAttachmentLoader& m_loader;
};

}  // namespace

// Returns either a fully read skeleton or null. On failure the message stays in m_error and is
// also passed once to the error callback. The text needs no terminating NUL, since the length is
// passed along.
std::unique_ptr<SkSkeletonData> SkSkeletonJson::ReadSkeletonData(const char* text, size_t length) {
    m_error.clear();
    // json_tokener_parse_ex takes its length as an int, so a larger size must be refused before
    // the cast.
    if (length > INT32_MAX) {
        m_error = "skeleton: text too long";
        Skeleton_Callbacks().error(m_error.c_str());
        return nullptr;
    }
    json_tokener* tok = json_tokener_new_ex(kSkeletonJsonMaxDepth);
    json_object* root = tok ? json_tokener_parse_ex(tok, text, static_cast<int>(length)) : nullptr;
    if (tok && !root) {
        // The description and offset belong to the tokener, so they are copied into m_error before
        // it is freed.
        m_error = std::string("skeleton: JSON does not parse: ") +
                  json_tokener_error_desc(json_tokener_get_error(tok)) + " at offset " +
                  std::to_string(json_tokener_get_parse_end(tok));
    } else if (tok && json_tokener_get_parse_end(tok) < length) {
        // Trailing bytes after the object (other than white space) are an error.
        for (size_t i = json_tokener_get_parse_end(tok); i < length; ++i) {
            // NUL is accepted along with white space, so a length that includes a string's
            // terminator still passes.
            if (text[i] != ' ' && text[i] != '\n' && text[i] != '\r' && text[i] != '\t' && text[i] != '\0') {
                m_error = "skeleton: text after the JSON object at offset " + std::to_string(i);
                break;
            }
        }
    }
    // The parsed tree does not depend on the tokener and remains usable after this.
    if (tok) json_tokener_free(tok);
    auto data = std::make_unique<SkSkeletonData>();
    if (m_error.empty() && root) {
        try {
            // If this throws, `data` is partly filled, but the error text set below makes the
            // function return null and `data` is destroyed.
            Reader(*data, m_loader).Read(root);
        } catch (const ReadError& e) {
            m_error = e.what();
        }
    } else if (m_error.empty()) {
        // Reached when the tokener could not be created, as there is then no parser error to
        // describe.
        m_error = "skeleton: JSON does not parse";
    }
    // Runs on success and on a read error alike, and json-c accepts null here. Every pointer
    // borrowed from the tree ends at this point, so the skeleton must hold its own copies of
    // strings and numbers.
    json_object_put(root);
    if (!m_error.empty()) {
        Skeleton_Callbacks().error(m_error.c_str());
        return nullptr;
    }
    return data;
}

// Compares names exactly, in list order. ReadBones refuses duplicates, so the first match is the
// only one. Callers must test for -1 before using the result as an index.
int32_t SkSkeletonData::FindBone(const std::string& name) const {
    for (const SkBoneData& b : bones) {
        if (b.name == name) return b.index;
    }
    return -1;
}

// As with bones, the stored index equals the list position, because ReadSlots sets it from the
// list size just before adding the slot.
int32_t SkSkeletonData::FindSlot(const std::string& name) const {
    for (const SkSlotData& s : slots) {
        if (s.name == name) return s.index;
    }
    return -1;
}

// The skin remains owned by the list, so callers must not delete it. The result is null for an
// unknown name, which ReadSkins uses to detect duplicates.
SkSkin* SkSkeletonData::FindSkin(const std::string& name) const {
    for (const auto& s : skins) {
        if (s->name == name) return s.get();
    }
    return nullptr;
}

// The pointer refers to the event itself and not to the list entry, so adding events later does
// not invalidate it.
const SkEventData* SkSkeletonData::FindEvent(const std::string& name) const {
    for (const auto& e : events) {
        if (e->name == name) return e.get();
    }
    return nullptr;
}

// Null means no such animation. ReadAnimation relies on that to refuse a repeated name, and adds
// an animation only once it is complete, so a half-read one is never found here.
const SkAnimation* SkSkeletonData::FindAnimation(const std::string& name) const {
    for (const auto& a : animations) {
        if (a->name == name) return a.get();
    }
    return nullptr;
}
