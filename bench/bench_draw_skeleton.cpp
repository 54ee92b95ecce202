// Posing 100 skeletons of 30 bones per frame (state update, apply, world transform, bounds), the
// same through 100 skeleton instances updated to advancing image frames (goal: within 1.2x of the
// runtime's own posing; the frame wrap is the only extra work), beside a hand-written loop doing
// the same work: binary search of the keys, linear interpolation, sin and
// cos per bone, parent-to-child 2×3 composition and the same polygon transform and box.
// Drawing 100 skeletons of 20 region slots and 2 meshes into the batch (goal: within 1.3x of a
// hand-written loop writing the same corners, texture coordinates, colours and vertices; equal
// tint across slots adds no draw call). The ellipse hit test over a 64 x 64 overlap (goal: within
// 1.5x of a hand loop testing the same whole-number points against the same polygons).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "draw/skeleton_runtime.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "gfx/graphics_core.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "pack/skeleton_writer.h"
#include "platform/linux_window.h"
#include "support/skeleton_fixture.h"

namespace {

// These sizes are shared by the runtime loops and the hand-written ones, so a change here moves
// both sides together. A box sits on bone kBones - 1 - i * 5, so with 30 bones kBoxes can go no
// higher than 6 before the index turns negative.
constexpr int kSkeletons = 100;
constexpr int kBones = 30;
constexpr int kKeys = 8;
constexpr int kBoxes = 4;
constexpr float kStep = 1.0f / 60;

// Both the skeleton description and the hand-written loop take their keys from here, which keeps
// their poses alike. The remainder gives whole values from -5 to 5: bone 2, channel 1, key 3 makes
// 14 + 3 + 15 = 32, remainder 10, value 5.
float KeyValue(int bone, int channel, int key) {
    return static_cast<float>((bone * 7 + channel * 3 + key * 5) % 11) - 5;
}

// Builds the skeleton as a binary tree with three timelines on each bone. BM_HandWrittenPose
// repeats the same parents, offsets, keys and boxes by hand, so an edit here needs its twin there.
pack::SkeletonDesc Describe() {
    pack::SkeletonDesc d;
    pack::SkeletonAnimationDesc anim{"move", {}};
    for (int b = 0; b < kBones; ++b) {
        pack::SkeletonBoneDesc bone;
        bone.name = "b" + std::to_string(b);
        // Halving puts a parent ahead of its children in the list: bone 29 hangs from 14, then 6,
        // 2 and the root 0.
        bone.parent = b == 0 ? "" : "b" + std::to_string((b - 1) / 2);
        bone.x = b == 0 ? 0 : 4;
        d.bones.push_back(bone);
        static const char* const kKinds[] = {"rotate", "translate", "scale"};
        for (int c = 0; c < 3; ++c) {
            pack::SkeletonTimelineDesc t{kKinds[c], bone.name, {}};
            for (int k = 0; k < kKeys; ++k) {
                pack::SkeletonKeyDesc key;
                // Eight keys a quarter second apart end at 1.75 s, which is the length of the
                // loop.
                key.time = static_cast<float>(k) * 0.25f;
                const float v = KeyValue(b, c, k);
                // A value of 5 becomes a turn of 50 degrees, a shift of (5, -5) or a scale of
                // (1.25, 0.75). Dividing by 20 keeps scales between 0.75 and 1.25, so no bone
                // collapses or mirrors.
                key.values = c == 0   ? std::vector<float>{v * 10}
                             : c == 1 ? std::vector<float>{v, -v}
                                      : std::vector<float>{1 + v / 20, 1 - v / 20};
                t.keys.push_back(key);
            }
            anim.timelines.push_back(t);
        }
    }
    pack::SkeletonSkinDesc skin{"default", {}};
    for (int i = 0; i < kBoxes; ++i) {
        pack::SkeletonSlotDesc slot;
        slot.name = "s" + std::to_string(i);
        // The boxes ride on bones 29, 24, 19 and 14, so their corners depend on chains of parents
        // and not on the root alone.
        slot.bone = "b" + std::to_string(kBones - 1 - i * 5);
        slot.attachment = "box";
        d.slots.push_back(slot);
        pack::SkeletonAttachmentDesc box;
        box.slot = slot.name, box.name = "box", box.type = "boundingbox",
        box.vertices = {-2, -2, 2, -2, 2, 2, -2, 2};
        skin.attachments.push_back(box);
    }
    d.skins.push_back(skin);
    d.defaultSkin = "default";
    d.animations.push_back(anim);
    return d;
}

// One set of skeleton data and one mix table serve all the skeletons. The members are declared in
// order of dependence: destruction runs backwards, so states and skeletons go before the data they
// were built from.
struct Runtime {
    Runtime() {
        const std::string text = pack::WriteSkeletonJson(Describe());
        // The atlas stays empty, since the attachments are all bounding boxes and need no texture
        // region.
        SkSkeletonJson json(&atlas);
        data = json.ReadSkeletonData(text.data(), text.size());
        mix = std::make_unique<SkAnimationStateData>(*data);
        for (int i = 0; i < kSkeletons; ++i) {
            skeletons.push_back(std::make_unique<SkSkeleton>(*data));
            states.push_back(std::make_unique<SkAnimationState>(*mix));
            states.back()->SetAnimation(0, data->animations[0].get(), true);
            // Staggered starts spread the skeletons over the animation, the last at 99 * 0.013 =
            // 1.287 s, so the key searches don't all land on the same interval.
            states.back()->Update(static_cast<float>(i) * 0.013f);
            bounds.emplace_back();
        }
    }
    SkAtlas atlas;
    std::unique_ptr<SkSkeletonData> data;
    std::unique_ptr<SkAnimationStateData> mix;
    std::vector<std::unique_ptr<SkSkeleton>> skeletons;
    std::vector<std::unique_ptr<SkAnimationState>> states;
    std::vector<SkBounds> bounds;
};

void BM_SkeletonPose(benchmark::State& state) {
    Runtime rt;
    for (auto _ : state) {
        for (int i = 0; i < kSkeletons; ++i) {
            // The order matters: the time picks the keys, the keys set the local bone values, the
            // world transform is built from those, and the bounds read the world transform.
            // Swapping two steps would measure a box left over from the frame before.
            rt.states[i]->Update(kStep);
            rt.states[i]->Apply(*rt.skeletons[i]);
            rt.skeletons[i]->UpdateWorldTransform();
            rt.bounds[i].Update(*rt.skeletons[i]);
        }
        benchmark::DoNotOptimize(rt.bounds[0].maxX);
    }
}
BENCHMARK(BM_SkeletonPose);

// The instances' own update: a frame of 0.5 image frames at 30 frames per second is the runtime
// loop's 1/60 s.
void BM_SkeletonInstanceUpdate(benchmark::State& state) {
    // Supplies the skeleton data only; its own skeletons and states are not stepped here. The
    // instances get a raw pointer to that data, so this must be declared before them and outlive
    // them.
    Runtime rt;
    std::vector<std::unique_ptr<CSkeletonInstance>> instances;
    std::vector<float> frames;
    for (int i = 0; i < kSkeletons; ++i) {
        instances.push_back(std::make_unique<CSkeletonInstance>());
        instances.back()->Init(rt.data.get());
        // At 30 frames per second 0.4 of a frame is about 0.0133 s, close to the 0.013 s stagger
        // of the runtime loop.
        frames.push_back(static_cast<float>(i) * 0.4f);
    }
    for (auto _ : state) {
        for (int i = 0; i < kSkeletons; ++i) {
            frames[i] += 0.5f;
            instances[i]->Update(nullptr, nullptr, frames[i], 10, 20, 1, 1, 0);
        }
        benchmark::DoNotOptimize(instances[0]->Bounds()->maxX);
    }
}
BENCHMARK(BM_SkeletonInstanceUpdate);

// The same work written out by hand over flat arrays.
struct HandSkeleton {
    float time = 0;
    // Each bone is a 2×3 matrix: entries 0 to 3 are the rotation and scale part row by row, 4 and
    // 5 the position.
    float world[kBones][6];
    float polygons[kBoxes][8];
    // Least x, least y, greatest x, greatest y.
    float box[4];
};

void BM_HandWrittenPose(benchmark::State& state) {
    float times[3][kKeys];
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < kKeys; ++k) times[c][k] = static_cast<float>(k) * 0.25f;
    }
    const float duration = times[0][kKeys - 1];
    float values[kBones][3][kKeys][2];
    int parents[kBones];
    for (int b = 0; b < kBones; ++b) {
        // -1 marks the root, which the pose loop takes as already in world space.
        parents[b] = b == 0 ? -1 : (b - 1) / 2;
        for (int k = 0; k < kKeys; ++k) {
            const float v = KeyValue(b, 0, k);
            // Rotation has one component, so the second entry is left unset; the loop must ask
            // channel 0 for component 0 only.
            values[b][0][k][0] = v * 10;
            const float t = KeyValue(b, 1, k);
            values[b][1][k][0] = t, values[b][1][k][1] = -t;
            const float s = KeyValue(b, 2, k);
            values[b][2][k][0] = 1 + s / 20, values[b][2][k][1] = 1 - s / 20;
        }
    }
    const float square[8] = {-2, -2, 2, -2, 2, 2, -2, 2};
    std::vector<HandSkeleton> skeletons(kSkeletons);
    for (int i = 0; i < kSkeletons; ++i) skeletons[i].time = static_cast<float>(i) * 0.013f;
    for (auto _ : state) {
        for (HandSkeleton& s : skeletons) {
            s.time += kStep;
            // The stored time keeps growing and only this copy wraps: 1.80 s becomes 0.05 s. The
            // result stays at or above the first key and below the last, which keeps the key
            // search within the arrays.
            const float t = std::fmod(s.time, duration);
            for (int b = 0; b < kBones; ++b) {
                // Each channel has its own key times, as each timeline does.
                auto lerp = [&](int c, int i) {
                    // upper_bound finds the first key later than t, so one less is the key at or
                    // before it. For t = 0.6 that is index 3 less 1, key 2 at 0.5 s, and the
                    // fraction to key 3 is 0.1 / 0.25 = 0.4.
                    const int key =
                        static_cast<int>(std::upper_bound(times[c], times[c] + kKeys, t) - times[c]) - 1;
                    const int next = std::min(key + 1, kKeys - 1);
                    // On the last key next equals key, and the zero fraction avoids dividing by an
                    // empty interval.
                    const float f = next > key ? (t - times[c][key]) / (times[c][next] - times[c][key]) : 0;
                    return values[b][c][key][i] + (values[b][c][next][i] - values[b][c][key][i]) * f;
                };
                // Rotation keys lie within 50 degrees either way, so two of them differ by at most
                // 100 and the plain difference is already the shorter way round.
                const float rotation = lerp(0, 0) * static_cast<float>(M_PI / 180);
                // The translation key is added to the bone's resting offset, the same 4 units that
                // Describe gives every bone but the root.
                const float x = (b == 0 ? 0 : 4) + lerp(1, 0), y = lerp(1, 1);
                const float sx = lerp(2, 0), sy = lerp(2, 1);
                const float cs = std::cos(rotation), sn = std::sin(rotation);
                // Local rotation times scale: the x scale goes with the first column, the y scale
                // with the second.
                const float la = cs * sx, lb = -sn * sy, lc = sn * sx, ld = cs * sy;
                float* w = s.world[b];
                if (parents[b] < 0) {
                    w[0] = la, w[1] = lb, w[2] = lc, w[3] = ld, w[4] = x, w[5] = y;
                    continue;
                }
                // The parent's matrix is already this frame's, because parents have lower indices
                // than their children.
                const float* p = s.world[parents[b]];
                w[4] = p[0] * x + p[1] * y + p[4];
                w[5] = p[2] * x + p[3] * y + p[5];
                w[0] = p[0] * la + p[1] * lc, w[1] = p[0] * lb + p[1] * ld;
                w[2] = p[2] * la + p[3] * lc, w[3] = p[2] * lb + p[3] * ld;
            }
            // The box starts inside out so that the first corner replaces all four limits. It is
            // reset each frame, or it would only ever grow.
            s.box[0] = s.box[1] = 1e30f;
            s.box[2] = s.box[3] = -1e30f;
            for (int i = 0; i < kBoxes; ++i) {
                const float* w = s.world[kBones - 1 - i * 5];
                for (int v = 0; v < 8; v += 2) {
                    const float px = square[v] * w[0] + square[v + 1] * w[1] + w[4];
                    const float py = square[v] * w[2] + square[v + 1] * w[3] + w[5];
                    s.polygons[i][v] = px, s.polygons[i][v + 1] = py;
                    s.box[0] = std::min(s.box[0], px), s.box[2] = std::max(s.box[2], px);
                    s.box[1] = std::min(s.box[1], py), s.box[3] = std::max(s.box[3], py);
                }
            }
        }
        benchmark::DoNotOptimize(skeletons[0].box[2]);
    }
}
BENCHMARK(BM_HandWrittenPose);

// ---- drawing ----

constexpr int kRegions = 20;
constexpr int kMeshes = 2;

// Sets up a window, a skeleton sprite and 100 posed instances once for both drawing benchmarks. If
// there is no display or the sprite fails to load, ok stays false and they skip.
struct DrawScene {
    bool ok = false;
    CSprite sprite;
    std::vector<std::unique_ptr<CSkeletonInstance>> skeletons;

    DrawScene() {
        CreateDesktopWindow(64, 64);
        if (!Window_GetDisplay() || !GR_D3D_Init(nullptr, 64, 64, 0)) return;
        pack::SkeletonDesc d;
        pack::SkeletonBoneDesc root;
        root.name = "root";
        d.bones = {root};
        pack::SkeletonSkinDesc skin{"default", {}};
        for (int i = 0; i < kRegions + kMeshes; ++i) {
            pack::SkeletonSlotDesc slot;
            slot.name = "s" + std::to_string(i);
            slot.bone = "root";
            slot.attachment = slot.name;
            d.slots.push_back(slot);
            pack::SkeletonAttachmentDesc a;
            a.slot = a.name = slot.name;
            // Every attachment uses the same atlas region, so all slots share one texture and give
            // the batch no reason to split.
            a.path = "page";
            a.x = static_cast<float>(i);
            a.rotation = static_cast<float>(i * 7);
            if (i >= kRegions) {
                a.type = "mesh";
                for (int v = 0; v < 8; ++v) {
                    // Steps of 0.785 radians, about 45 degrees, place eight points on a circle of
                    // radius 10. The texture coordinates trace a circle of radius 0.5 about the
                    // middle and so stay between 0 and 1.
                    const float t = static_cast<float>(v) * 0.785f;
                    a.vertices.insert(a.vertices.end(), {std::cos(t) * 10, std::sin(t) * 10});
                    a.uvs.insert(a.uvs.end(), {0.5f + std::cos(t) / 2, 0.5f + std::sin(t) / 2});
                }
                // A fan from vertex 0: (0, 1, 2) to (0, 6, 7), six triangles and 18 indices. A
                // skeleton therefore comes to 20 * 6 + 2 * 18 = 156 vertices.
                for (int t = 1; t + 1 < 8; ++t) a.triangles.insert(a.triangles.end(), {0, t, t + 1});
                a.hull = 8;
            }
            skin.attachments.push_back(a);
        }
        d.skins = {skin};
        d.defaultSkin = "default";
        pack::AtlasPageDesc page;
        page.file = "page.png";
        page.width = page.height = 32;
        pack::AtlasRegionDesc region;
        region.name = "page";
        region.width = region.height = 32;
        page.regions = {region};
        pack::SkeletonBodyDesc body;
        body.json = pack::WriteSkeletonJson(d);
        body.atlas = pack::WriteAtlasText({page});
        const uint8_t white[4] = {255, 255, 255, 255};
        body.textures = {pack::SolidSkeletonTexture(32, 32, white)};
        const std::vector<uint8_t> bytes = pack::WriteSkeletonBody(body);
        const uint8_t* b = bytes.data();
        sprite.m_type = kSpriteSkeleton;
        sprite.m_skeleton = std::make_unique<CSkeletonSprite>();
        // The payload starts after a 20-byte header, whose three integers at offsets 8, 12 and 16
        // are passed separately. A change of the body layout in the writer must be followed here.
        sprite.m_skeleton->LoadEmbeddedMulti(b + 20, bytes.size() - 20, LE_ReadI32(b + 8), LE_ReadI32(b + 12),
                                             LE_ReadI32(b + 16));
        if (!sprite.m_skeleton->IsValid()) return;
        for (int i = 0; i < kSkeletons; ++i) {
            auto s = std::make_unique<CSkeletonInstance>();
            s->Init(sprite.m_skeleton->Data());
            // Lays the skeletons on a 10 by 10 grid, 6 units apart, each turned by its index in
            // degrees. The whole-number division picks the row: skeleton 37 stands at (42, 18).
            s->Update(nullptr, nullptr, 0, static_cast<float>(i % 10) * 6, static_cast<float>(i / 10) * 6, 1,
                      1, static_cast<float>(i));
            skeletons.push_back(std::move(s));
        }
        ok = true;
    }
    ~DrawScene() {
        // The constructor can return before the skeleton sprite exists, hence the check.
        if (sprite.m_skeleton) sprite.m_skeleton->Free();
    }
};

DrawScene& Scene() {
    static DrawScene scene;
    return scene;
}

void BM_SkeletonDraw(benchmark::State& state) {
    DrawScene& scene = Scene();
    if (!scene.ok) {
        state.SkipWithError("no display");
        return;
    }
    CSkeletonSprite* record = scene.sprite.m_skeleton.get();
    for (auto _ : state) {
        // The poses were fixed when the scene was built, so the loop times drawing without
        // animation.
        for (const auto& s : scene.skeletons)
            CSkeletonSprite::DrawSkeleton(record, *s->Skeleton(), 0xFFFFFF, 1);
        benchmark::DoNotOptimize(g_VertexBatch.used);
        Graphics_ResetBatch();
    }
}
BENCHMARK(BM_SkeletonDraw);

// Drops the fraction, then keeps the low eight bits: 254.9 gives 254, while 256 would wrap to 0
// instead of stopping at 255.
uint32_t Byte(float v) {
    return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu;
}

void BM_HandWrittenDraw(benchmark::State& state) {
    DrawScene& scene = Scene();
    if (!scene.ok) {
        state.SkipWithError("no display");
        return;
    }
    static constexpr uint16_t kQuad[6] = {0, 1, 2, 2, 3, 0};
    // Scratch space for 32 corners, reused by each slot. A region fills 8 floats and an octagon
    // mesh 16; a mesh of more than 32 vertices would need a larger buffer.
    std::vector<float> world(64);
    for (auto _ : state) {
        for (const auto& s : scene.skeletons) {
            const SkSkeleton& sk = *s->Skeleton();
            // Relies on every slot holding a region or a mesh, as DrawScene arranges; anything
            // that is not a region is cast to a mesh.
            for (const SkSlot* slot : sk.drawOrder) {
                const SkAttachment* a = slot->attachment;
                const SkColor m{sk.color.r * slot->color.r, sk.color.g * slot->color.g,
                                sk.color.b * slot->color.b, sk.color.a * slot->color.a};
                const float* uvs;
                const uint16_t* indices;
                size_t count;
                int32_t texture;
                SkColor c;
                if (a->type == SkAttachmentType::Region) {
                    const auto* r = static_cast<const SkRegionAttachment*>(a);
                    const SkBone& bone = slot->bone;
                    for (int k = 0; k < 8; k += 2) {
                        world[k] = r->offset[k] * bone.a + r->offset[k + 1] * bone.b + bone.worldX;
                        world[k + 1] = r->offset[k] * bone.c + r->offset[k + 1] * bone.d + bone.worldY;
                    }
                    uvs = r->uvs;
                    indices = kQuad;
                    count = 6;
                    texture = r->rendererObject;
                    c = r->color;
                } else {
                    const auto* mesh = static_cast<const SkMeshAttachment*>(a);
                    // Mesh corners come from the runtime's own method, so for meshes the two
                    // benchmarks differ only in the work around it.
                    mesh->ComputeWorldVertices(*slot, world.data());
                    uvs = mesh->uvs.data();
                    indices = mesh->triangles.data();
                    count = mesh->triangles.size();
                    texture = mesh->rendererObject;
                    c = mesh->color;
                }
                // Red goes in the lowest byte and alpha in the highest.
                const uint32_t colour = Byte(c.r * m.r * 255.0f) | Byte(c.g * m.g * 255.0f) << 8 |
                                        Byte(c.b * m.b * 255.0f) << 16 | Byte(c.a * m.a * 255.0f) << 24;
                auto* out = static_cast<TexturedVertex*>(Graphics_ReserveVertices(
                    kPrimTriangleList, Texture_GetEntry(texture)->texture, 24, static_cast<int>(count)));
                // The batch takes plain triangles without indices, so shared corners are written
                // again: a quad's four corners become six vertices.
                for (size_t k = 0; k < count; ++k) {
                    const size_t i = indices[k];
                    out[k] = {uvs[i * 2],   uvs[i * 2 + 1],   colour,
                              world[i * 2], world[i * 2 + 1], g_GraphicsDepth};
                }
            }
        }
        benchmark::DoNotOptimize(g_VertexBatch.used);
        Graphics_ResetBatch();
    }
}
BENCHMARK(BM_HandWrittenDraw);

// The ellipse test over a 64 x 64 overlap that misses, so every point in the ellipse is tested: two
// corner triangles stretch the bounds' box to 64 x 64 and the inscribed ellipse holds none of their
// points. Against a hand loop testing the same whole-number points against the same polygons.
const std::vector<std::vector<float>> kCornerTriangles = {{0, 0, 8, 0, 0, 8}, {64, 64, 56, 64, 64, 56}};
// A whole number, so the moved corners stay exact in float and the tested points keep their place
// relative to the triangles.
constexpr float kAt = 100;

void BM_SkeletonEllipseMiss(benchmark::State& state) {
    CSprite sprite;
    sprite.m_type = kSpriteSkeleton;
    sprite.m_frameCount = 0x7FFFFFFF;
    sprite.m_skeleton = std::make_unique<CSkeletonSprite>();
    const tessel_test::SkeletonBody body = tessel_test::BoundsSkeletonBody(kCornerTriangles);
    body.LoadInto(*sprite.m_skeleton);
    CSkeletonInstance instance(&sprite);
    // Frame, x, y, the two scales and the angle.
    const float pose[6] = {0, kAt, kAt, 1, 1, 0};
    const float rect[4] = {kAt, kAt, kAt + 64, kAt + 64};
    // Checked before timing: a hit could end the test early and the figure would no longer stand
    // for the full walk.
    if (instance.CollisionEllipse(rect, pose)) state.SkipWithError("the ellipse should miss");
    for (auto _ : state) benchmark::DoNotOptimize(instance.CollisionEllipse(rect, pose));
    sprite.m_skeleton->Free();
}
BENCHMARK(BM_SkeletonEllipseMiss);

// Even-odd test in which a point on an edge counts as outside. An empty polygon contains nothing,
// since the loop never runs.
bool HandPolygonContains(const std::vector<float>& p, float x, float y) {
    const size_t n = p.size() / 2;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = p[i * 2], yi = p[i * 2 + 1], xj = p[j * 2], yj = p[j * 2 + 1];
        // Zero means the point lies on the line through the edge, and the range checks narrow that
        // to the edge itself. For the edge (0, 0) to (8, 0), the point (4, 0) is on it while (12,
        // 0) is only in line with it.
        const float cross = (xj - xi) * (y - yi) - (yj - yi) * (x - xi);
        if (cross == 0 && x >= std::min(xi, xj) && x <= std::max(xi, xj) && y >= std::min(yi, yj) &&
            y <= std::max(yi, yj))
            return false;
        // Comparing with > on both ends counts a shared corner once and passes over level edges,
        // so the division never meets zero. In the first triangle the point (2, 2) crosses only
        // the slanted edge, at x = 6, and is inside.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

void BM_HandWrittenEllipseMiss(benchmark::State& state) {
    std::vector<std::vector<float>> polygons = kCornerTriangles;
    for (std::vector<float>& p : polygons)
        for (float& v : p) v += kAt;
    const double c = kAt + 32, h = 32;
    for (auto _ : state) {
        bool hit = false;
        // Both ends are included, 100 to 164, which makes 65 points along each axis.
        for (int j = static_cast<int>(kAt); j <= static_cast<int>(kAt) + 64 && !hit; ++j) {
            const double ey = (j - c) / h;
            for (int i = static_cast<int>(kAt); i <= static_cast<int>(kAt) + 64 && !hit; ++i) {
                const double ex = (i - c) / h;
                // The centre of the top edge gives exactly 1 and is tested, the box corner gives 2
                // and is not. Even (104, 104), midway along a triangle's slanted edge, gives about
                // 1.53, which is why the ellipse misses both triangles.
                if (ex * ex + ey * ey > 1) continue;
                for (const std::vector<float>& p : polygons)
                    if (HandPolygonContains(p, static_cast<float>(i), static_cast<float>(j))) hit = true;
            }
        }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_HandWrittenEllipseMiss);

}  // namespace
