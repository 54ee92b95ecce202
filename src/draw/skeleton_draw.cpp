// Skeleton drawing: posing a skeleton for one draw and turning its slots into textured triangles.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/memory_manager.h"
#include "draw/draw_state.h"
#include "draw/hooks.h"
#include "draw/primitives.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/shader.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"

// While false, DrawSkeleton leaves the blend state alone and all slots use what is in force. While
// true, it sets factors for each slot and puts the old ones back at the end.
bool g_SkeletonBlendModes = false;

namespace {

constexpr const char* kTintUniform = "tk_SpineTintBlackColour";
// Two triangles, 0-1-2 and 2-3-0, sharing the edge between corners 0 and 2 of a region's four
// world vertices.
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};
constexpr int kSrcBlend = 6, kDestBlend = 7, kSrcAlphaBlend = 34, kDestAlphaBlend = 35;

// The shader the uniform was looked up in; -1 when it has none.
Shader* g_tintShader = nullptr;
int g_tintUniform = -1;
// The values last sent to the uniform. They outlive a single draw, so an unchanged tint costs no
// flush in the next one.
float g_tintSent[4] = {};

// World x, y pairs of the attachment being drawn; shared by every draw, never shrunk.
float* g_scratch = nullptr;
// Counts x, y pairs, not floats: 64 pairs are 128 floats.
size_t g_scratchPairs = 0;

// The returned block is valid until a larger request replaces it, and growing does not carry the
// contents over. Each attachment therefore writes its vertices anew after asking.
float* Scratch(size_t pairs) {
    if (pairs <= g_scratchPairs) return g_scratch;
    size_t capacity = std::max<size_t>(g_scratchPairs, 64);
    while (capacity < pairs) {
        // Stops before doubling could overflow the byte count computed below. Otherwise sizes
        // double from at least 64: a first request for 100 pairs allocates 128.
        if (capacity > (SIZE_MAX / (2 * sizeof(float))) / 2) return nullptr;
        capacity *= 2;
    }
    auto* grown = static_cast<float*>(
        MemoryManager::AllocAligned(capacity * 2 * sizeof(float), 128, __FILE__, __LINE__, false));
    // The old block is freed only after the new one exists, so a failed allocation leaves the
    // buffer and its recorded size matching.
    if (!grown) return nullptr;
    if (g_scratch) MemoryManager::Free(g_scratch);
    g_scratch = grown;
    g_scratchPairs = capacity;
    return g_scratch;
}

// Writes both outputs for every mode; 0 and unlisted values take the default pair, so the caller's
// zero starting values never reach the GPU state.
void BlendFactors(int32_t mode, uint32_t* source, uint32_t* destination) {
    switch (mode) {
        case 1:
            *source = 5, *destination = 2;
            return;
        case 2:
            *source = 9, *destination = 6;
            return;
        case 3:
            *source = 2, *destination = 4;
            return;
        default:
            *source = 5, *destination = 6;
            return;
    }
}

// What scripts made current, applied or about to be.
Shader* CurrentShader() {
    return g_ShaderChangePending ? g_PendingShader : g_CurrentShader;
}

// Cuts the fraction and keeps the low byte, so 127.5 gives 127. Nothing is clamped: the input has
// to lie within 0 to 255, as 256 would give 0.
uint32_t ColourByte(float value) {
    return static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFFu;
}

// Writes one vertex per index in whole triangles, at most `limit` (a multiple of 3) per
// reservation; false when the batch refuses a piece. Indices were checked against the vertices
// when the attachment was read, and the clipper makes only valid ones.
bool Submit(GLTexture* texture, int limit, const float* vertices, const float* uvs, const uint16_t* indices,
            size_t index_count, uint32_t colour) {
    const float z = g_GraphicsDepth;
    size_t done = 0;
    while (done < index_count) {
        // With a limit of 999, 1500 indices go out as 999 and then 501, so no triangle is split
        // between two reservations.
        const int count = static_cast<int>(std::min<size_t>(index_count - done, static_cast<size_t>(limit)));
        auto* out = static_cast<TexturedVertex*>(
            Graphics_ReserveVertices(kPrimTriangleList, texture, sizeof(TexturedVertex), count));
        if (!out) return false;
        const uint16_t* at = indices + done;
        for (int k = 0; k < count; ++k) {
            const size_t i = at[k];
            // Vertices are not shared: each index is expanded into a full vertex with the same
            // colour and depth as the rest of the attachment.
            out[k] = {uvs[i * 2], uvs[i * 2 + 1], colour, vertices[i * 2], vertices[i * 2 + 1], z};
        }
        done += static_cast<size_t>(count);
    }
    return true;
}

void ChooseAnimation(CSkeletonInstance& state, const char* animation) {
    const SkSkeletonData* data = state.Data();
    if (!data || data->animations.empty()) return;
    const char* wanted = animation ? animation : data->animations.front()->name.c_str();
    // Setting the animation only when the name differs lets a persistent skeleton go on with the
    // one it is playing. The check for an empty animation list above is what makes front() valid.
    if (std::strcmp(wanted, state.GetAnimationName(0)) != 0) state.SetAnimation(wanted);
}

bool Prepare(const CSprite* sprite) {
    if (!sprite || !sprite->m_skeleton || !sprite->m_skeleton->Data()) return false;
    // A class-wide setting of the skeleton code, so it is applied at the start of each draw,
    // before any pose is computed.
    SkSkeleton::SetYDown(true);
    return true;
}

// The drawing instance's own skeleton, when it has one.
CSkeletonInstance* OwnSkeleton(CInstance* instance, const CSprite* sprite) {
    SpritePose pose;
    if (!instance || !Draw_InstancePose(instance, sprite, &pose)) return nullptr;
    return pose.skeleton;
}

void AddLine(GLTexture* white, uint32_t colour, float x1, float y1, float x2, float y2) {
    if (!white) {
        Draw_Line(x1, y1, x2, y2);
        return;
    }
    // Each vertex takes 24 bytes: two texture coordinates, the colour and x, y, z, four bytes
    // each. If the batch has no room, the line is skipped.
    auto* out = static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimLineList, white, 24, 2));
    if (!out) return;
    out[0] = {0, 0, colour, x1, y1, g_GraphicsDepth};
    out[1] = {1, 1, colour, x2, y2, g_GraphicsDepth};
}

}  // namespace

void CSkeletonSprite::DrawFrame(const CSprite* sprite, uint32_t colour, float frame, float x, float y,
                                float x_scale, float y_scale, float angle, float alpha) {
    if (!Prepare(sprite)) return;
    // The instance comes from a global, which has to be set before the call. If it is null or has
    // no skeleton, the sprite is drawn through a temporary one.
    CInstance* instance = g_SkeletonCurrentInstance;
    CSkeletonInstance* own = OwnSkeleton(instance, sprite);
    if (!own) {
        Draw(sprite, nullptr, nullptr, colour, nullptr, frame, x, y, x_scale, y_scale, angle, alpha);
        return;
    }
    if (!own->Skeleton()) return;
    // Update runs before both draws because it computes the pose and the bounds they read. The
    // animation and skin stay as scripts left them.
    own->Update(instance, nullptr, frame, x, y, x_scale, y_scale, angle);
    DrawSkeleton(sprite->m_skeleton.get(), *own->Skeleton(), colour, alpha);
    if (own->m_drawCollision && own->Bounds()) DrawBounds(*own->Bounds());
}

void CSkeletonSprite::Draw(const CSprite* sprite, const char* animation, const char* skin, uint32_t colour,
                           CInstance* instance, float frame, float x, float y, float x_scale, float y_scale,
                           float angle, float alpha) {
    if (!Prepare(sprite)) return;
    // On the instance's own skeleton, the animation and skin set below persist after the draw. The
    // temporary one is owned by the unique_ptr and dies with this call.
    CSkeletonInstance* state = OwnSkeleton(instance, sprite);
    std::unique_ptr<CSkeletonInstance> temporary;
    if (!state) {
        temporary = std::make_unique<CSkeletonInstance>();
        temporary->Init(sprite->m_skeleton->Data());
        state = temporary.get();
    }
    if (!state->Skeleton()) return;
    const SkAnimation* before = state->CurrentAnimation();
    ChooseAnimation(*state, animation);
    state->SetSkin(skin);
    // A changed animation marks the state dirty, so that Update does not keep the pose of the
    // previous one.
    if (state->CurrentAnimation() != before) state->m_dirty = true;
    state->Update(nullptr, nullptr, frame, x, y, x_scale, y_scale, angle);
    DrawSkeleton(sprite->m_skeleton.get(), *state->Skeleton(), colour, alpha);
}

void CSkeletonSprite::DrawTime(const CSprite* sprite, const char* animation, const char* skin,
                               uint32_t colour, float time, float x, float y, float x_scale, float y_scale,
                               float angle, float alpha) {
    if (!Prepare(sprite)) return;
    CSkeletonInstance state;
    state.Init(sprite->m_skeleton->Data());
    if (!state.Skeleton()) return;
    ChooseAnimation(state, animation);
    state.SetSkin(skin);
    const SkTrackEntry* entry = state.State()->GetCurrent(0);
    const float d0 = state.CurrentAnimation() ? state.CurrentAnimation()->duration : 0;
    const float d1 = entry && entry->animation ? entry->animation->duration : 0;
    const float r = entry ? Skeleton_GameFrameRate() : 0;
    // Turns a time into the nearest frame. With both durations at 2 s, 30 frames per second and a
    // time of 0.5, this is 0.25 * 60 = 15, and adding 0.5 before the floor keeps 15. A zero
    // duration gives frame 0 and avoids the division.
    const float frame = d0 > 0 ? std::floor(time / d0 * (r * d1) + 0.5f) : 0;
    state.Update(nullptr, nullptr, frame, x, y, x_scale, y_scale, angle);
    DrawSkeleton(sprite->m_skeleton.get(), *state.Skeleton(), colour, alpha);
}

void CSkeletonSprite::DrawInstanceCopy(const CSprite* sprite, const CSkeletonInstance& source,
                                       const char* animation, const char* skin, uint32_t colour, float frame,
                                       float x, float y, float x_scale, float y_scale, float angle,
                                       float alpha) {
    if (!Prepare(sprite)) return;
    CSkeletonInstance state;
    // All changes for this draw go to the copy, so the source instance keeps its animation, skin
    // and pose.
    state.CopyFrom(source);
    if (!state.Skeleton()) return;
    ChooseAnimation(state, animation);
    state.SetSkin(skin);
    state.Update(nullptr, nullptr, frame, x, y, x_scale, y_scale, angle);
    // Done after Update so that the source's attachments replace those that posing the copy put in
    // place. Slots that are empty in the source are skipped and keep what the copy has.
    if (const SkSkeleton* from = source.Skeleton()) {
        for (const SkSlot& slot : from->slots)
            if (slot.attachment)
                state.SetAttachment(slot.data.name.c_str(), slot.attachment->name.c_str(), true);
    }
    DrawSkeleton(sprite->m_skeleton.get(), *state.Skeleton(), colour, alpha);
}

void CSkeletonSprite::DrawCollision(const CSprite* sprite, const char* animation, const CSprite* frame_sprite,
                                    float frame, float x, float y, float x_scale, float y_scale,
                                    float angle) {
    if (!Prepare(sprite)) return;
    CSkeletonInstance state;
    state.Init(sprite->m_skeleton->Data());
    if (!state.Skeleton()) return;
    ChooseAnimation(state, animation);
    // No skin is chosen and no triangles are drawn; the skeleton is posed only to obtain its
    // bounds.
    state.Update(nullptr, frame_sprite, frame, x, y, x_scale, y_scale, angle);
    if (state.Bounds()) DrawBounds(*state.Bounds());
}

void CSkeletonSprite::DrawSkeleton(CSkeletonSprite* record, const SkSkeleton& skeleton, uint32_t colour,
                                   float alpha) {
    if (!record) return;
    const bool blend = g_SkeletonBlendModes;
    uint32_t saved[4] = {};
    if (blend) {
        saved[0] = GPUState::GetRenderState(kSrcBlend);
        saved[1] = GPUState::GetRenderState(kDestBlend);
        saved[2] = GPUState::GetRenderState(kSrcAlphaBlend);
        saved[3] = GPUState::GetRenderState(kDestAlphaBlend);
    }
    Shader* shader = CurrentShader();
    bool shader_changed = false;
    // The uniform is looked up again only when the shader differs from the one of the last draw.
    // The flag then forces a send even for equal values, because the new shader has not received
    // them.
    if (shader != g_tintShader) {
        g_tintShader = shader;
        shader_changed = true;
        g_tintUniform = shader ? Shader_GetUniform(shader, kTintUniform) : -1;
    }
    // The colour holds red in its low byte, then green and blue; its top byte is ignored, since
    // alpha comes as its own argument.
    const float cr = static_cast<float>(colour & 0xFF) / 255.0f;
    const float cg = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    const float cb = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    SkClipper* clipper = record->m_clipper.get();
    const int limit = Graphics_GetMaxBatchVertices() / 3 * 3;
    // Returning here is harmless to the blend state, which has been read but not changed. Inside
    // the loop, failures use break instead, so that the clipper is closed and the saved factors
    // are restored.
    if (limit <= 0) return;

    for (const SkSlot* slot : skeleton.drawOrder) {
        const SkAttachment* attachment = slot->attachment;
        if (!attachment) continue;
        if (blend) {
            uint32_t source = 0, destination = 0;
            BlendFactors(slot->data.blendMode, &source, &destination);
            GPUState::SetRenderState(kSrcBlend, source);
            GPUState::SetRenderState(kSrcAlphaBlend, source);
            GPUState::SetRenderState(kDestBlend, destination);
            GPUState::SetRenderState(kDestAlphaBlend, destination);
        }
        SkColor a;
        if (attachment->type == SkAttachmentType::Region)
            a = static_cast<const SkRegionAttachment*>(attachment)->color;
        else if (attachment->type == SkAttachmentType::Mesh)
            a = static_cast<const SkMeshAttachment*>(attachment)->color;
        const SkColor m{skeleton.color.r * slot->color.r, skeleton.color.g * slot->color.g,
                        skeleton.color.b * slot->color.b, skeleton.color.a * slot->color.a};
        if (shader && g_tintUniform >= 0) {
            // Slots without a dark colour send zeros, so the tint of an earlier slot does not
            // carry over.
            const SkColor dark = slot->data.hasDark ? slot->dark : SkColor{0, 0, 0, 0};
            const float k[4] = {dark.r * cr, dark.g * cg, dark.b * cb, alpha};
            if (shader_changed || std::memcmp(k, g_tintSent, sizeof(k)) != 0) {
                // Triangles already batched belong to the old tint and have to be drawn before the
                // uniform changes.
                Graphics_FlushBatch();
                std::copy(std::begin(k), std::end(k), g_tintSent);
                Shader_SetUniformF(g_tintUniform, 4, k[0], k[1], k[2], k[3]);
                shader_changed = false;
            }
        }
        if (attachment->type == SkAttachmentType::Clipping) {
            // The clipper is fetched when the first clipping attachment turns up. The continue
            // below skips ClipEnd for this slot, so clipping stays open for the slots that follow.
            if (!clipper) clipper = record->Clipper();
            clipper->ClipStart(*slot, *static_cast<const SkClippingAttachment*>(attachment));
            continue;
        }

        const float* vertices = nullptr;
        const float* uvs = nullptr;
        const uint16_t* indices = nullptr;
        size_t vertex_count = 0, index_count = 0;
        int32_t texture_id = -1;
        if (attachment->type == SkAttachmentType::Region) {
            const auto* region = static_cast<const SkRegionAttachment*>(attachment);
            float* out = Scratch(4);
            if (!out) break;
            region->ComputeWorldVertices(slot->bone, out);
            vertices = out;
            uvs = region->uvs;
            indices = kQuadIndices;
            vertex_count = 4;
            index_count = 6;
            texture_id = region->rendererObject;
        } else if (attachment->type == SkAttachmentType::Mesh) {
            const auto* mesh = static_cast<const SkMeshAttachment*>(attachment);
            const size_t pairs = static_cast<size_t>(std::max(mesh->worldVerticesLength, 0)) / 2;
            // Asks for at least one pair: a request for none could return the still unallocated
            // null buffer, which would end the loop as if memory had run out.
            float* out = Scratch(std::max<size_t>(pairs, 1));
            if (!out) break;
            mesh->ComputeWorldVertices(*slot, out);
            vertices = out;
            // Limited to the vertices that have both a position and a texture coordinate; the
            // indices are cut to whole triangles, so 10 become 9.
            vertex_count = std::min(pairs, mesh->uvs.size() / 2);
            uvs = mesh->uvs.data();
            indices = mesh->triangles.data();
            index_count = mesh->triangles.size() / 3 * 3;
            texture_id = mesh->rendererObject;
        }
        if (vertices && clipper && clipper->IsClipping()) {
            // Reads the attachment's arrays before the pointers are switched to the clipper's own
            // buffers. Clipping may yield no triangles, which the size tests below catch.
            clipper->ClipTriangles(vertices, vertex_count, indices, index_count / 3, uvs);
            vertices = clipper->ClippedVertices().Data();
            uvs = clipper->ClippedUVs().Data();
            indices = clipper->ClippedTriangles().Data();
            vertex_count = clipper->ClippedVertices().Size() / 2;
            index_count = clipper->ClippedTriangles().Size();
        }
        const TextureEntry* texture = vertices ? Texture_GetEntry(texture_id) : nullptr;
        if (texture && texture->texture && vertex_count > 0 && index_count > 0) {
            // Each channel multiplies attachment, skeleton, slot and draw colour. With a slot red
            // of 0.5 and the others at 1, the product is 127.5 and the byte 127. Red lands in the
            // low byte, alpha in the top one.
            const uint32_t word =
                ColourByte(a.r * m.r * cr * 255.0f) | ColourByte(a.g * m.g * cg * 255.0f) << 8 |
                ColourByte(a.b * m.b * cb * 255.0f) << 16 | ColourByte(a.a * m.a * alpha * 255.0f) << 24;
            if (!Submit(texture->texture, limit, vertices, uvs, indices, index_count, word)) break;
        }
        if (clipper) clipper->ClipEnd(*slot);
    }
    // Ends clipping that is still open after the last slot or a break, because the record keeps
    // the clipper for the next draw.
    if (clipper) clipper->ClipEnd();
    if (blend) {
        GPUState::SetRenderState(kSrcBlend, saved[0]);
        GPUState::SetRenderState(kDestBlend, saved[1]);
        GPUState::SetRenderState(kSrcAlphaBlend, saved[2]);
        GPUState::SetRenderState(kDestAlphaBlend, saved[3]);
    }
}

void CSkeletonSprite::DrawBounds(const SkBounds& bounds) {
    GLTexture* white = nullptr;
    // With a shader current, the lines go through the batch with a white texture, and nothing is
    // drawn if that is missing. Without a shader, the null texture sends AddLine to Draw_Line.
    if (CurrentShader()) {
        const TextureEntry* entry = Graphics_WhiteTexture.entry;
        if (!entry || !entry->texture) return;
        white = entry->texture;
    }
    const uint32_t colour = g_DrawColour;
    const float l = bounds.minX, t = bounds.minY, r = bounds.maxX, b = bounds.maxY;
    AddLine(white, colour, l, t, l, b);
    AddLine(white, colour, l, b, r, b);
    AddLine(white, colour, r, b, r, t);
    AddLine(white, colour, r, t, l, t);
    for (const std::vector<float>& polygon : bounds.polygons) {
        const size_t n = polygon.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            // Joins the last point to the first: with four points, 3 connects to 0. An empty
            // polygon does not enter the loop, so the remainder is never taken by zero.
            const size_t j = (i + 1) % n;
            AddLine(white, colour, polygon[i * 2], polygon[i * 2 + 1], polygon[j * 2], polygon[j * 2 + 1]);
        }
    }
}
