/*
 * Draws a sequence element of a layer by walking its tracks together with the tree of evaluated
 * nodes that holds their matrices, colours and overrides. Layer_DrawSequenceElement places the
 * element in the world, then DrawTrackList composes each node's matrix, draws by track type and
 * recurses into sub-tracks and nested sequences. Clip masks and overflowing text share one stack
 * of stencil levels, used in the order open, mask, subject, clear, close. World matrix, text
 * state, track path and clip levels are held by scope objects, so early returns also unwind them.
 */
#include "room/room_draw_sequence.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/timing.h"
#include "draw/draw_state.h"
#include "draw/nine_slice.h"
#include "draw/sprite.h"
#include "draw/text.h"
#include "gfx/gl_backend.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/hooks.h"
#include "gfx/matrix.h"
#include "gfx/vertex_batch.h"
#include "room/layer.h"
#include "room/room_draw_layers.h"
#include "run/instance.h"
#include "seq/keyframe_store.h"
#include "seq/sequence_instance.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_track.h"
#include "seq/track_eval_node.h"
#include "seq/track_walk.h"

namespace {

// Stencil functions and pass operations as the render state numbers them.
constexpr uint32_t kFuncEqual = 3, kFuncLessEqual = 4, kFuncGreater = 5;
constexpr uint32_t kPassZero = 2, kPassReplace = 3, kPassIncrement = 7;
// Override bits of a node: the frame time and image index, and the text's frame and spacings.
constexpr uint32_t kOverrideFrameTime = TrackEvalNode::kImageSpeedSet;
constexpr uint32_t kOverrideImageIndex = TrackEvalNode::kImageIndexSet;
constexpr int32_t kOverrideFrameSize = 1 << kSubTypeFrameSize;
constexpr int32_t kOverrideCharacterSpacing = 1 << kSubTypeCharacterSpacing;
constexpr int32_t kOverrideLineSpacing = 1 << kSubTypeLineSpacing;
constexpr int32_t kOverrideParagraphSpacing = 1 << kSubTypeParagraphSpacing;
constexpr uint32_t kTextMarkerColour = 0xFFFF00;

// One block per open level, innermost last. Its size is the nesting depth and also gives the next
// level its stencil reference.
std::vector<StencilStateBlock> g_clipLevels;
// The render states from before the outermost level opened. The mask and subject states read it
// too, so it has to stay unchanged while any level is open.
StencilStateBlock g_clipSaved;

// Restores the world matrix it replaced when it goes out of scope.
class WorldScope {
public:
    // A scope that was never given a matrix restores nothing, which lets callers declare one and
    // fill it only when needed.
    WorldScope() = default;
    ~WorldScope() {
        if (!set_) return;
        Graphics_SetMatrix(kMatrixWorld, &saved_);
        Graphics_InvalidateViewBounds();
    }
    WorldScope(const WorldScope&) = delete;
    WorldScope& operator=(const WorldScope&) = delete;

    // world = m x world
    void Compose(const Matrix4x4& m) {
        // The product starts from the saved matrix, not the current one, so a second Compose on
        // the same scope would replace the first instead of adding to it.
        Save();
        Matrix4x4 world;
        Matrix_Multiply(world, m, saved_);
        Set(world);
    }
    void Replace(const Matrix4x4& m) {
        Save();
        Set(m);
    }

private:
    void Save() {
        // Only the first change saves; a later one would otherwise record this scope's own matrix
        // as the one to restore.
        if (!set_) Graphics_GetMatrix(kMatrixWorld, &saved_);
        set_ = true;
    }
    static void Set(const Matrix4x4& m) {
        Graphics_SetMatrix(kMatrixWorld, &m);
        Graphics_InvalidateViewBounds();
    }
    Matrix4x4 saved_{};
    bool set_ = false;
};

// Closes a clip level when its drawing ends, also by an error.
class ClipLevelScope {
public:
    ClipLevelScope() { SequenceClip_OpenLevel(); }
    ~ClipLevelScope() { SequenceClip_CloseLevel(); }
    ClipLevelScope(const ClipLevelScope&) = delete;
    ClipLevelScope& operator=(const ClipLevelScope&) = delete;
};

// The offset sits in row 3, as vectors are rows multiplied from the left. Translation(0, 0) is the
// identity.
Matrix4x4 Translation(float x, float y) {
    Matrix4x4 m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1;
    m.m[3][0] = x;
    m.m[3][1] = y;
    return m;
}

// What stays the same through the whole recursion of one element. Head, previous head and
// direction are passed separately because nested sequences replace them with their own local
// values.
struct DrawContext {
    const ViewBounds* rect;
    CLayer* layer;
    CLayerSequenceElement* element;
    CSequenceInstance* instance;
};

void DrawTrackList(const DrawContext& c, TrackEvalNode* node, CSequenceBaseTrack* first, CSequence* sequence,
                   float head, float previous, float direction);

// Relies on the parameter types being contiguous from kTrackReal to kTrackString. These tracks own
// no node, so the walks must pass over them without advancing the node.
bool IsParameterTrack(int32_t type) {
    return type >= kTrackReal && type <= kTrackString;
}

// Gives null both when the track has no keys of this type and when no key is active at the head.
// The index is written only on success.
template <typename K>
Keyframe<K*>* ActiveKeyframe(CSequenceBaseTrack* track, const CSequence* sequence, float head,
                             int32_t* index = nullptr) {
    auto* store = Track_KeyStore<K>(track);
    if (!store) return nullptr;
    const int32_t active = Keyframes_FindActiveAt(store, head, sequence->m_length);
    if (active < 0) return nullptr;
    if (index) *index = active;
    return store->At(active);
}

// The element colour through the node's multiply and add, channel by channel (0xBBGGRR).
uint32_t NodeColour(const CLayerSequenceElement* e, const TrackEvalNode* n) {
    uint32_t colour = 0;
    for (int i = 0; i < 3; ++i) {
        const float channel = static_cast<float>((e->m_colour >> (8 * i)) & 0xFFu);
        // Multiply and add are summed into one factor, so add is no plain offset: a channel of 200
        // with 0.5 and 0.25 gives 150, and a channel of 0 stays 0 whatever is added.
        const float v = std::clamp(channel * (n->m_colourMultiply[i] + n->m_colourAdd[i]), 0.0f, 255.0f);
        colour |= (static_cast<uint32_t>(v) & 0xFFu) << (8 * i);
    }
    return colour;
}

// Not clamped here; the graphic path limits it to 0..1 and the text path only to at most 1.
float NodeAlpha(const CLayerSequenceElement* e, const TrackEvalNode* n) {
    return (n->m_colourMultiply[3] + n->m_colourAdd[3]) * e->m_alpha;
}

// Frames per unit of key time for a sprite shown by a sequence of playback speed `outer`.
float FrameRate(const CSprite* sprite, float outer) {
    float speed, rate;
    if (const CSequence* own = sprite->m_sequence) {
        speed = own->m_playbackSpeed;
        // With speed type 1 the speed counts per game frame, so the game's frame rate turns it
        // into a rate per second: 0.5 at 60 fps is 30, and an outer speed of 30 then gives 1.
        rate = own->m_playbackSpeedType == 1 ? speed * static_cast<float>(GameTimer.GetFPS()) : speed;
    } else {
        speed = sprite->m_playbackSpeed;
        // With type 1 the outer speed cancels out in the final division, leaving the sprite's
        // speed itself. Otherwise a sprite speed of 15 under an outer speed of 60 gives 0.25
        // frames per unit of key time.
        rate = sprite->m_playbackSpeedType == 1 ? speed * outer : speed;
    }
    // Either speed at zero falls back to one frame per unit, which also avoids dividing by zero.
    if (speed == 0 || outer == 0) return 1;
    return rate / outer;
}

// The frame of the sprite a graphic key shows at the head; false when nothing is to be drawn.
bool GraphicFrame(const CSprite* sprite, const TrackEvalNode* n, const CKeyFrameStoreBase* store,
                  int32_t active, const CSequence* sequence, float head, float previous, float* frame) {
    const int32_t count = sprite->m_frameCount;
    if (count <= 0) return false;
    // With a single frame there is nothing to choose, so overrides and key timing are not looked
    // at.
    if (count < 2) {
        *frame = 0;
        return true;
    }
    const float e = FrameRate(sprite, sequence->m_playbackSpeed);
    const CKeyframeBase* key = store->m_keyframes[active];
    // A stretched key takes its length from its span in the store, less one; other keys use their
    // own length.
    const float start = key->Frame();
    const float length =
        key->m_stretch ? Keyframe_Span(store, active, sequence->m_length) - 1 : key->Length();
    // Time is measured from the key's start and held at its ends: start 10, length 5, rate 0.5 and
    // head 30 give (15 - 10) * 0.5 = 2.5.
    float f = (std::min(std::max(head, start), start + length) - start) * e;
    // A frame time override replaces the time taken from the head; a negative offset counts as not
    // given.
    if ((n->m_flags & kOverrideFrameTime) && n->m_imageOffset >= 0) f = e * n->m_imageOffset;
    // An explicit image index wins over any time. With four frames, 2.7 shows frame 2 and 9 shows
    // frame 3. NaN is refused first because clamping would let it through.
    if (n->m_flags & kOverrideImageIndex) {
        if (std::isnan(n->m_imageIndex)) return false;
        *frame = std::floor(std::clamp(n->m_imageIndex, 0.0f, static_cast<float>(count - 1)));
        return true;
    }
    // Checked after the image index, so an explicit index still works when the computed time is
    // not finite.
    if (!std::isfinite(f)) return false;
    if (const CSequence* own = sprite->m_sequence) {
        // The direction comes from how the head moved; an unmoved head counts as forward. The
        // finished and wrapped results are not used for drawing.
        float direction = head < previous ? -1.0f : 1.0f;
        bool finished = false, wrapped = false;
        own->ApplyPlaybackMode(f, direction, finished, wrapped);
        if (!own->HasSpriteFramesTrack()) {
            *frame = 0;
            return true;
        }
        const CSpriteFramesTrackKey* frames = own->FindSpriteFramesKey(f);
        if (!frames || frames->m_imageIndex < 0) return false;
        *frame = static_cast<float>(frames->m_imageIndex);
        return true;
    }
    // Truncated and wrapped into the frame count: with four frames, 5.9 becomes 5 and then 1. fmod
    // keeps the sign, so -1 needs the count added and becomes 3.
    double wrapped = std::fmod(std::trunc(static_cast<double>(f)), static_cast<double>(count));
    if (wrapped < 0) wrapped += count;
    *frame = static_cast<float>(wrapped);
    return true;
}

void DrawGraphic(const DrawContext& c, TrackEvalNode* n, CSequenceBaseTrack* track, CSequence* sequence,
                 float head, float previous) {
    int32_t active = -1;
    Keyframe<CGraphicTrackKey*>* keyframe = ActiveKeyframe<CGraphicTrackKey>(track, sequence, head, &active);
    const CGraphicTrackKey* key = keyframe ? keyframe->FirstKey() : nullptr;
    if (!key || !Sprite_Exists(key->m_spriteIndex)) return;
    CSprite* sprite = Sprite_Data(key->m_spriteIndex);
    if (!sprite) return;
    float frame = 0;
    if (!GraphicFrame(sprite, n, Track_KeyStore<CGraphicTrackKey>(track), active, sequence, head, previous,
                      &frame))
        return;
    const uint32_t colour = NodeColour(c.element, n);
    const float alpha = std::clamp(NodeAlpha(c.element, n), 0.0f, 1.0f);
    float xs = 1, ys = 1;
    // Declared outside the condition so that a replaced world matrix lasts until the sprite has
    // been drawn.
    WorldScope nine;
    if (sprite->m_nineSlice && sprite->m_nineSlice->m_enabled) {
        const Matrix4x4& m = n->m_matrix;
        // Row lengths give the scale whatever the rotation: a scale of 2 turned by 90 degrees has
        // a first row of (0, 2) in size, and its length is still 2.
        const float sx = std::hypot(m.m[0][0], m.m[0][1]);
        const float sy = std::hypot(m.m[1][0], m.m[1][1]);
        // The slices keep their size: the scale goes to the sprite instead of the matrix.
        if ((std::fabs(sx - 1) > 0.001f || std::fabs(sy - 1) > 0.001f) && sx != 0 && sy != 0) {
            Matrix4x4 world;
            Graphics_GetMatrix(kMatrixWorld, &world);
            // The node's matrix is the left factor of the world matrix, so dividing these rows
            // removes only this node's scale. Scales inherited from parents remain, and the zero
            // test above keeps the division defined.
            world.m[0][0] /= sx, world.m[0][1] /= sx;
            world.m[1][0] /= sy, world.m[1][1] /= sy;
            nine.Replace(world);
            xs = sx, ys = sy;
        }
    }
    // The origin is multiplied by the scale handed to the sprite: an origin of 16 at xs 2 gives
    // 32, plus the layer's offset.
    sprite->Draw(colour, frame, static_cast<float>(sprite->m_xOrigin) * xs + c.layer->m_xoffset,
                 static_cast<float>(sprite->m_yOrigin) * ys + c.layer->m_yoffset, xs, ys, 0, alpha);
}

// Shows the sequences that the track has at the head. Each head is turned into the nested
// sequence's local time, and the same node's children serve as nodes for the nested tracks.
void DrawNestedSequences(const DrawContext& c, TrackEvalNode* n, CSequenceBaseTrack* track,
                         CSequence* sequence, float head, float previous, float direction) {
    const float d = head < previous ? -1.0f : 1.0f;
    Track_EachSequenceAtHead(
        track, sequence, head, previous, direction, [&](CSequence* nested, float start, float span) {
            const float outer = sequence->m_playbackSpeed;
            // Converts outer key time to nested key time. With playback type 0, a nested speed of
            // 30 under an outer speed of 60 advances half a unit per unit; an outer speed of zero
            // leaves the factor at 1.
            float speed = 1;
            if (outer != 0)
                speed = sequence->m_playbackSpeedType == 0 ? nested->m_playbackSpeed / outer
                                                           : nested->m_playbackSpeed;
            if (n->m_flags & kOverrideFrameTime) speed *= n->m_imageSpeed;
            // The last position is inclusive: start 10 and span 20 end at 29, so a head at 40 with
            // speed 0.5 gives a local time of (29 - 10) * 0.5 = 9.5.
            const float end = start + span - 1;
            float local = (std::min(std::max(head, start), end) - start) * speed;
            const float local_previous = (std::min(std::max(previous, start), end) - start) * speed;
            float nested_direction = d;
            bool finished = false, wrapped = false;
            nested->ApplyPlaybackMode(local, nested_direction, finished, wrapped);
            DrawTrackList(c, n->m_firstChild, nested->m_tracksFirst, nested, local, local_previous,
                          nested_direction);
        });
}

// The first sub-track of a type, with its node (every drawable sub-track has one).
CSequenceBaseTrack* SubTrackOfType(CSequenceBaseTrack* track, TrackEvalNode* nodes, int32_t type,
                                   TrackEvalNode** node) {
    TrackEvalNode* n = nodes;
    for (CSequenceBaseTrack* t = track->m_subTracksFirst; t; t = t->m_next) {
        // These skips must match the ones in DrawTrackList. Counting a track that has no node
        // would pair every later sibling with the wrong node.
        if (IsParameterTrack(t->m_type) || t->GetTag(kTagDisable)) continue;
        if (t->m_type == type) {
            *node = n;
            return t;
        }
        if (n) n = n->m_next;
    }
    *node = nullptr;
    return nullptr;
}

// Draws the mask into the stencil, the subject under the subject states, and the mask once more
// under the clear states. A missing mask or subject simply draws nothing in its turn.
void DrawClipMask(const DrawContext& c, TrackEvalNode* n, CSequenceBaseTrack* track, CSequence* sequence,
                  float head, float previous, float direction) {
    TrackEvalNode *mask_node = nullptr, *subject_node = nullptr;
    CSequenceBaseTrack* mask = SubTrackOfType(track, n->m_firstChild, kTrackClipMaskMask, &mask_node);
    CSequenceBaseTrack* subject =
        SubTrackOfType(track, n->m_firstChild, kTrackClipMaskSubject, &subject_node);
    auto draw_children = [&](CSequenceBaseTrack* t, TrackEvalNode* node) {
        if (!t || !node) return;
        // The sub-tracks are entered without passing through DrawTrackList for this track, so its
        // path entry has to be pushed here for instance bindings below it to be found.
        const TrackPathScope at_track(t);
        DrawTrackList(c, node->m_firstChild, t->m_subTracksFirst, sequence, head, previous, direction);
    };
    // Opening the level sets the stencil function, the pass operation and the write masks that the
    // mask drawing needs; SequenceClip_MaskStates adds only the alpha test.
    const ClipLevelScope level;
    SequenceClip_MaskStates();
    draw_children(mask, mask_node);
    SequenceClip_SubjectStates();
    draw_children(subject, subject_node);
    SequenceClip_ClearStates();
    draw_children(mask, mask_node);
}

// Looks up the room instances bound to the active key and draws them. The bindings belong to the
// sequence instance and are found by track path, so without an instance there is nothing to draw.
void DrawInstances(const DrawContext& c, CSequenceBaseTrack* track, CSequence* sequence, float head) {
    Keyframe<CInstanceTrackKey*>* keyframe = ActiveKeyframe<CInstanceTrackKey>(track, sequence, head);
    if (!keyframe || !c.instance) return;
    const TrackPathScope at_keyframe(keyframe);
    // Instances draw at their own room positions.
    Matrix4x4 identity = Translation(0, 0);
    WorldScope world;
    world.Replace(identity);
    Keyframe_EachKey(keyframe, [&](CInstanceTrackKey* key) {
        // The path must name the keyframe and the key as well as the tracks above them when the
        // binding is looked up.
        const TrackPathScope at_key(key);
        const InstanceBinding* binding = c.instance->FindInstanceBinding(TrackPath_Current());
        // Returns from the callback only, so a key without a bound instance does not stop the
        // others.
        if (!binding || binding->instanceId < 0) return;
        CInstance* instance = InstanceIdMap_Find(binding->instanceId);
        if (instance && Room_InstanceDrawable(instance)) Room_DrawInstance(instance);
    });
}

// The frame rectangle of a clipped text, plain white at the current depth.
void DrawTextFrame(float width, float height) {
    auto* v = static_cast<TexturedVertex*>(
        Graphics_ReserveVertices(kPrimTriangleList, WhiteTexture(), sizeof(TexturedVertex), 6));
    if (!v) return;
    // Two triangles sharing the diagonal from (0, 0) to (width, height): three corners for the
    // first, three for the second.
    const float xs[6] = {0, width, width, 0, width, 0};
    const float ys[6] = {0, 0, height, 0, height, height};
    for (int i = 0; i < 6; ++i) v[i] = TexturedVertex{0, 0, 0xFFFFFFFFu, xs[i], ys[i], g_GraphicsDepth};
}

class TextStateScope {
public:
    // Captures font, colour and alpha before DrawText changes them, and opens the debug marker
    // that the destructor closes.
    TextStateScope() : font_(Text_GetFont()), colour_(Draw_GetColour()), alpha_(Draw_GetAlpha()) {
        DebugOverlay_BeginMarker(kTextMarkerColour, "Text");
    }
    ~TextStateScope() {
        DebugOverlay_EndMarker();
        Text_SetFont(font_);
        Draw_SetColour(colour_);
        Draw_SetAlpha(alpha_);
    }
    TextStateScope(const TextStateScope&) = delete;
    TextStateScope& operator=(const TextStateScope&) = delete;

private:
    int font_;
    uint32_t colour_;
    float alpha_;
};

void DrawText(const DrawContext& c, TrackEvalNode* n, CSequenceBaseTrack* track, CSequence* sequence,
              float head) {
    Keyframe<CTextTrackKey*>* keyframe = ActiveKeyframe<CTextTrackKey>(track, sequence, head);
    const CTextTrackKey* key = keyframe ? keyframe->FirstKey() : nullptr;
    if (!key || !key->m_text) return;
    const TextStateScope saved;
    Text_SetFont(key->m_fontIndex);
    Draw_SetColour(NodeColour(c.element, n));
    Draw_SetAlpha(std::min(1.0f, NodeAlpha(c.element, n)));
    // Each bit says that the node gives the matching value; without it the frame size is -1 and
    // the spacings are 0.
    const int32_t given = n->m_callMask;
    FramedLayout layout;
    layout.frameWidth = (given & kOverrideFrameSize) ? TruncateToInt32(n->m_frameSizeX) : -1;
    layout.frameHeight = (given & kOverrideFrameSize) ? TruncateToInt32(n->m_frameSizeY) : -1;
    layout.alignment = static_cast<int>(key->m_alignment);
    layout.wrap = key->m_wrap;
    layout.charSpacing = (given & kOverrideCharacterSpacing) ? n->m_characterSpacing : 0;
    layout.lineSpacing = (given & kOverrideLineSpacing) ? n->m_lineSpacing : 0;
    layout.paragraphSpacing = (given & kOverrideParagraphSpacing) ? n->m_paragraphSpacing : 0;
    // The font set above is selected before the layout measures the text.
    Text_SelectFont();
    TStringList lines;
    float width = 0, height = 0;
    Text_LayoutFramed(key->m_text, &lines, layout, &width, &height);
    const float frame_w = static_cast<float>(layout.frameWidth),
                frame_h = static_cast<float>(layout.frameHeight);
    // Clipping is used only for wrapped text that exceeds the frame by more than 2: in a frame 100
    // wide, text 102 wide is drawn plainly and 103 is clipped.
    if (!(layout.wrap && (width > frame_w + 2 || height > frame_h + 2))) {
        Text_DrawList(lines, 0, 0, layout.charSpacing);
        return;
    }
    const ClipLevelScope level;
    SequenceClip_MaskStates();
    // The mask is one unit larger than the frame each way, so a 100 by 30 frame masks 101 by 31.
    // The same size is used again for the clear drawing.
    DrawTextFrame(frame_w + 1, frame_h + 1);
    SequenceClip_SubjectStates();
    Text_DrawList(lines, 0, 0, layout.charSpacing);
    SequenceClip_ClearStates();
    DrawTextFrame(frame_w + 1, frame_h + 1);
}

// Track list and node list advance in step. The head and direction apply to the whole list, and
// each track's matrix builds on the one its parent left in the world.
void DrawTrackList(const DrawContext& c, TrackEvalNode* node, CSequenceBaseTrack* first, CSequence* sequence,
                   float head, float previous, float direction) {
    for (CSequenceBaseTrack* track = first; track; track = track->m_next) {
        // Parameter and disabled tracks own no node, so they are skipped before the node advances.
        // An invisible track does own one and is skipped only after the advance.
        if (IsParameterTrack(track->m_type) || track->GetTag(kTagDisable)) continue;
        TrackEvalNode* n = node;
        node = node ? node->m_next : nullptr;
        if (track->GetTag(kTagInvisible)) continue;
        const TrackPathScope at_track(track);
        // Mask and subject tracks are drawn by their clip mask.
        if (track->m_type == kTrackClipMaskMask || track->m_type == kTrackClipMaskSubject || !n) continue;
        // Lives for one pass of the loop: sub-tracks drawn below inherit this matrix, while the
        // next sibling starts again from the parent's.
        WorldScope world;
        world.Compose(n->m_matrix);
        switch (track->m_type) {
            case kTrackGraphic:
                DrawGraphic(c, n, track, sequence, head, previous);
                break;
            case kTrackSequence:
                DrawNestedSequences(c, n, track, sequence, head, previous, direction);
                break;
            case kTrackClipMask:
                DrawClipMask(c, n, track, sequence, head, previous, direction);
                break;
            case kTrackInstance:
                DrawInstances(c, track, sequence, head);
                break;
            case kTrackText:
                DrawText(c, n, track, sequence, head);
                break;
            default:
                break;
        }
        // Sub-tracks are drawn after their parent's own content. Types without a case above still
        // pass their matrix on here, and a clip mask's mask and subject are not drawn twice
        // because the loop passes over them.
        if (track->m_subTracksFirst)
            DrawTrackList(c, n->m_firstChild, track->m_subTracksFirst, sequence, head, previous, direction);
    }
}

}  // namespace

void StencilStateBlock_Apply(const StencilStateBlock& block) {
    const std::pair<int, uint32_t> states[] = {
        {kRenderStencilRef, block.stencilRef},
        {kRenderStencilEnable, block.stencilEnable},
        {kRenderStencilFunc, block.stencilFunc},
        {kRenderStencilPass, block.stencilPass},
        {kRenderColorWriteEnable, block.colourWriteMask},
        {kRenderZWriteEnable, block.zWrite},
        {kRenderAlphaTestEnable, block.alphaTest},
        {kRenderAlphaTestRef, block.alphaRef},
        {kRenderAlphaTestFunc, block.alphaFunc},
    };
    // A field holding kLeaveState is not written, so a block can change some states and keep the
    // rest.
    for (const auto& [state, value] : states)
        if (value != kLeaveState) GPUState::SetRenderState(state, value);
}

void SequenceClip_OpenLevel() {
    // Saved only for the outermost level; a nested one would record the states of the level around
    // it. This must come before the stencil is enabled.
    if (g_clipLevels.empty()) {
        g_clipSaved = StencilStateBlock{
            GPUState::GetRenderState(kRenderStencilRef),       GPUState::GetRenderState(kRenderStencilEnable),
            GPUState::GetRenderState(kRenderStencilFunc),      GPUState::GetRenderState(kRenderStencilPass),
            GPUState::GetRenderState(kRenderColorWriteEnable), GPUState::GetRenderState(kRenderZWriteEnable),
            GPUState::GetRenderState(kRenderAlphaTestEnable),  GPUState::GetRenderState(kRenderAlphaTestRef),
            GPUState::GetRenderState(kRenderAlphaTestFunc)};
        GPUState::SetRenderState(kRenderStencilEnable, 1);
    }
    StencilStateBlock level;
    // The reference is the nesting depth: 1 for the outermost level, 2 for one inside it.
    level.stencilRef = static_cast<uint32_t>(g_clipLevels.size()) + 1;
    level.stencilFunc = kFuncGreater;
    level.stencilPass = kPassReplace;
    level.colourWriteMask = 0;
    level.zWrite = 0;
    StencilStateBlock_Apply(level);
    g_clipLevels.push_back(level);
}

void SequenceClip_CloseLevel() {
    if (g_clipLevels.empty()) return;
    // Popped before the choice, so closing the outermost level finds the stack empty and puts back
    // every saved state, including whether the stencil was enabled.
    g_clipLevels.pop_back();
    StencilStateBlock_Apply(g_clipLevels.empty() ? g_clipSaved : g_clipLevels.back());
}

int32_t SequenceClip_LevelCount() {
    return static_cast<int32_t>(g_clipLevels.size());
}

void SequenceClip_MaskStates() {
    // Fully transparent mask pixels leave the stencil alone.
    if (g_clipSaved.alphaTest == 0) {
        GPUState::SetRenderState(kRenderAlphaTestEnable, 1);
        GPUState::SetRenderState(kRenderAlphaTestRef, 0);
        GPUState::SetRenderState(kRenderAlphaTestFunc, kFuncGreater);
    }
}

void SequenceClip_SubjectStates() {
    const bool outermost = g_clipLevels.size() == 1;
    GPUState::SetRenderState(kRenderStencilPass, kPassIncrement);
    GPUState::SetRenderState(kRenderStencilFunc, outermost ? kFuncLessEqual : kFuncEqual);
    // The outermost subject gets the caller's own colour and depth write settings back instead of
    // having all writes switched on.
    GPUState::SetRenderState(kRenderColorWriteEnable, outermost ? g_clipSaved.colourWriteMask : 0);
    GPUState::SetRenderState(kRenderZWriteEnable, outermost ? g_clipSaved.zWrite : 0);
    // Undoes what SequenceClip_MaskStates set, under the same condition, so that transparent
    // subject pixels are treated as the caller had it.
    if (g_clipSaved.alphaTest == 0) {
        GPUState::SetRenderState(kRenderAlphaTestEnable, 0);
        GPUState::SetRenderState(kRenderAlphaTestRef, g_clipSaved.alphaRef);
        GPUState::SetRenderState(kRenderAlphaTestFunc, g_clipSaved.alphaFunc);
    }
}

void SequenceClip_ClearStates() {
    // The same alpha test as for the mask makes the second drawing cover the same pixels as the
    // first. Colour and depth writes are off, leaving only the stencil to change.
    SequenceClip_MaskStates();
    GPUState::SetRenderState(kRenderStencilPass, kPassZero);
    GPUState::SetRenderState(kRenderStencilFunc, kFuncEqual);
    GPUState::SetRenderState(kRenderColorWriteEnable, 0);
    GPUState::SetRenderState(kRenderZWriteEnable, 0);
}

void Layer_DrawSequenceElement(const ViewBounds& rect, CLayer* layer, CLayerSequenceElement* element) {
    if (!layer || !element) return;
    CSequenceInstance* instance = CSequenceManager::GetInstance(element->m_instanceIndex);
    if (!instance || !instance->m_rootNodes) return;
    CSequence* sequence = CSequenceManager::GetSequence(instance->m_sequenceIndex);
    if (!sequence) return;
    const DrawContext c{&rect, layer, element, instance};
    WorldScope placed;
    // An element at the origin without rotation or scale needs no matrix, so the current world is
    // left as it is.
    if (element->m_x != 0 || element->m_y != 0 || element->m_angle != 0 || element->m_scaleX != 1 ||
        element->m_scaleY != 1) {
        Matrix4x4 m;
        Matrix_BuildRotationZ(m, element->m_angle);
        for (int col = 0; col < 2; ++col) {
            // Scaling whole rows of the rotation applies the scale in the element's own axes,
            // before it is turned.
            m.m[0][col] *= element->m_scaleX;
            m.m[1][col] *= element->m_scaleY;
        }
        m.m[3][0] = element->m_x;
        m.m[3][1] = element->m_y;
        placed.Compose(m);
    }
    // The sequence is the root of the track path; bindings looked up deeper down include it.
    const TrackPathScope at_sequence(sequence);
    WorldScope origin;
    // Composed after the placement, so it acts on points first: with origin (50, 20) and the
    // element at (300, 200), the point (50, 20) moves to (0, 0) and lands on (300, 200). Rotation
    // and scale therefore turn about the origin.
    if (sequence->m_xOrigin != 0 || sequence->m_yOrigin != 0)
        origin.Compose(Translation(-sequence->m_xOrigin, -sequence->m_yOrigin));
    DrawTrackList(c, instance->m_rootNodes, sequence->m_tracksFirst, sequence, instance->m_headPosition,
                  instance->m_headPositionPrevious, instance->m_headDirection);
}
