// Track evaluation: the node tree of a playing sequence instance, its matrices and combined
// values, and what graphic, sequence, audio and instance tracks do with them every frame.
#include <algorithm>
#include <cmath>

#include "audio/audio_emitter.h"
#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/timing.h"
#include "draw/sprite.h"
#include "seq/hooks.h"
#include "seq/track_eval.h"
#include "seq/track_eval_node.h"
#include "seq/track_walk.h"

namespace {

// These are bits of m_callMask, which EvaluateSubTracks sets as 1 << m_subType, so a value here
// has to match the number of its sub-type: 0x20 is 1 << 5, so gain must be sub-type 5.
constexpr int32_t kValueGain = 0x20, kValuePitch = 0x40, kValueFalloff = 0x80, kValueRotation = 0x100,
                  kValueColourAdd = 0x200, kValueColourMultiply = 0x400, kValuePosition = 0x4000,
                  kValueScale = 0x8000, kValueImageSpeed = 0x20000, kValueImageIndex = 0x40000;

// What every step of one sibling list shares.
struct EvalContext {
    SequenceElementData* element;
    const SequenceElementLayer* layer;
    CSequence* sequence;  // the sequence whose tracks these are
    CSequenceInstance* instance;
};

// Multiplying groups combine by product, adding ones by sum; a group only the parent set is
// taken from it.
void CombineWithParent(TrackEvalNode* n, const TrackEvalNode* p) {
    const int32_t own = n->m_callMask;
    const int32_t both = own | p->m_callMask;
    // With a parent gain of 0.5 and an own gain of 0.8 the node ends at 0.4; a colour add of 0.1
    // on 0.2 gives 0.3. When only the parent set the group, the node's own field may still hold an
    // old value, so it is overwritten and not combined.
    const auto combine = [&](int32_t bit, float* values, const float* parent, int count, bool multiply) {
        if (!(both & bit)) return;
        const bool parent_only = (p->m_callMask & bit) && !(own & bit);
        for (int i = 0; i < count; ++i)
            values[i] = parent_only ? parent[i] : multiply ? parent[i] * values[i] : parent[i] + values[i];
    };
    combine(kValueGain, &n->m_gain, &p->m_gain, 1, true);
    combine(kValuePitch, &n->m_pitch, &p->m_pitch, 1, true);
    combine(kValueFalloff, &n->m_falloff, &p->m_falloff, 1, true);
    combine(kValueColourAdd, n->m_colourAdd, p->m_colourAdd, 4, false);
    combine(kValueColourMultiply, n->m_colourMultiply, p->m_colourMultiply, 4, true);
    combine(kValueImageSpeed, &n->m_imageSpeed, &p->m_imageSpeed, 1, true);
    combine(kValueImageIndex, &n->m_imageIndex, &p->m_imageIndex, 1, false);
    // The union also carries the position, rotation and scale bits, whose values are not combined
    // here because the matrices do that. Children inherit from this mask in turn, and PoseOf reads
    // it to learn that a parent moved the track.
    n->m_callMask = both;
}

void GraphicTrack(const EvalContext& c, TrackEvalNode* n, CSequenceBaseTrack* track, float head,
                  float previous, float direction, bool evaluated);
void SequenceTrack(const EvalContext& c, TrackEvalNode* n, CSequenceBaseTrack* track, float head,
                   float previous, float direction, Matrix4x4& world, bool evaluated, bool second_pass);
void AudioTrack(const EvalContext& c, TrackEvalNode* n, CSequenceBaseTrack* track, float head, float previous,
                float direction, const Matrix4x4& world);
void InstanceTrack(const EvalContext& c, TrackEvalNode* n, CSequenceBaseTrack* track, float head,
                   const Matrix4x4& world);

bool IsParameterTrack(int32_t type) {
    return type == kTrackReal || type == kTrackColour || type == kTrackBool || type == kTrackString;
}

// Parameter tracks make no node, so sub-tracks that are all parameters have no child list to walk.
bool HasNodeTracks(const CSequenceBaseTrack* first) {
    // Disabled tracks are not looked at here, so a list holding just a disabled graphic track
    // still counts. That costs one matrix product; EvaluateTracks then skips the track itself.
    for (const CSequenceBaseTrack* t = first; t; t = t->m_next)
        if (!IsParameterTrack(t->m_type)) return true;
    return false;
}

}  // namespace

void SeqMatrix_Build(Matrix4x4& out, float origin_x, float origin_y, float scale_x, float scale_y,
                     float degrees, float x, float y) {
    // A positive angle takes the x axis towards negative y: at 90 degrees the point (1, 0) lands
    // on (0, -1). PoseOf negates its atan2 result to get the same angle back.
    const float radians = degrees * kDegreesToRadians;
    const float s = std::sin(radians), c = std::cos(radians);
    out = Matrix4x4{};
    out.m[0][0] = scale_x * c;
    out.m[0][1] = -scale_x * s;
    out.m[1][0] = scale_y * s;
    out.m[1][1] = scale_y * c;
    out.m[2][2] = out.m[3][3] = 1;
    // The origin goes through the scaled rotation before the position is added, so the origin
    // point lands exactly on (x, y). With scale 2, no rotation, origin 8 and x 100 this is -16 +
    // 100 = 84, and 8 * 2 + 84 = 100.
    out.m[3][0] = -origin_x * out.m[0][0] - origin_y * out.m[1][0] + x;
    out.m[3][1] = -origin_x * out.m[0][1] - origin_y * out.m[1][1] + y;
}

void SeqMatrix_Multiply(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b) {
    // Clearing out before a and b are read is why it may not be either of them. With row vectors a
    // acts first and b second, so callers pass the local matrix as a and the surrounding world as
    // b.
    out = Matrix4x4{};
    out.m[0][0] = a.m[0][0] * b.m[0][0] + a.m[0][1] * b.m[1][0];
    out.m[0][1] = a.m[0][0] * b.m[0][1] + a.m[0][1] * b.m[1][1];
    out.m[1][0] = a.m[1][0] * b.m[0][0] + a.m[1][1] * b.m[1][0];
    out.m[1][1] = a.m[1][0] * b.m[0][1] + a.m[1][1] * b.m[1][1];
    out.m[3][0] = a.m[3][0] * b.m[0][0] + a.m[3][1] * b.m[1][0] + b.m[3][0];
    out.m[3][1] = a.m[3][0] * b.m[0][1] + a.m[3][1] * b.m[1][1] + b.m[3][1];
    out.m[2][2] = out.m[3][3] = 1;
}

void SeqMatrix_Identity(Matrix4x4& out) {
    out = Matrix4x4{};
    out.m[0][0] = out.m[1][1] = out.m[2][2] = out.m[3][3] = 1;
}

void CSequenceManager::EvaluateTracks(SequenceElementData* element, const SequenceElementLayer& layer,
                                      CSequence* sequence, CSequenceInstance* instance, TrackEvalNode** nodes,
                                      HbObjectBase* owner, float head, float previous_head, float direction,
                                      Matrix4x4& world, CSequenceBaseTrack* parent_track,
                                      CSequenceBaseTrack* first, bool force) {
    const EvalContext c{element, &layer, sequence, instance};
    TrackEvalNode* parent =
        owner && owner->m_kind == kObjectTrackEvalNode ? static_cast<TrackEvalNode*>(owner) : nullptr;
    // The link the next node hangs from: the list is walked once, not once per track.
    TrackEvalNode** link = nodes;
    TrackEvalNode* previous = nullptr;
    for (CSequenceBaseTrack* track = first; track; track = track->m_next) {
        if (IsParameterTrack(track->m_type) || track->GetTag(kTagDisable)) continue;
        // The audio and instance steps look up their bindings by the current path, to which they
        // add the keyframe and the key. Children and nested sequences are evaluated while this
        // scope is open, so their paths contain this track too.
        const TrackPathScope at_track(track);
        TrackEvalNode* n = TrackEvalNode::GetOrCreateAt(
            owner, previous ? static_cast<HbObjectBase*>(previous) : owner, link);
        previous = n;
        link = &n->m_next;
        // Nodes are paired with tracks by their place in the list, and skipped tracks take no
        // place. When a track is disabled, the ones after it move up to other nodes, so the
        // pointer is compared on each pass.
        if (n->m_track != track) {
            n->m_track = track;
            GC_WriteBarrier(n, track);
        }
        // An unmoved head keeps the values and the matrix of the last pass. Children receive this
        // result as force, because values they inherit have to be combined again whenever the
        // parent's were.
        const bool evaluated = force || head != n->m_lastHead;
        if (evaluated) {
            // A group the parent has set afresh loses its persistent bit, so an evaluate-once
            // value is read again before it is combined. Without that, the product already stored
            // in the field would be multiplied by the parent a second time.
            const int32_t mask = parent ? (~parent->m_callMask | parent->m_persistentMask) : -1;
            EvaluateSubTracks(track, n, mask, head, sequence->m_length);
            n->m_lastHead = head;
        }
        // This comes before the matrix is built because both steps add the origin of what they
        // show to the node's origin. The nested tracks of a sequence have to wait for the second
        // pass, when the world matrix exists.
        if (track->m_type == kTrackSequence)
            SequenceTrack(c, n, track, head, previous_head, direction, world, evaluated, false);
        else if (track->m_type == kTrackGraphic)
            GraphicTrack(c, n, track, head, previous_head, direction, evaluated);
        if (evaluated) {
            // The origin translation drops out by itself when both origins are 0.
            SeqMatrix_Build(n->m_matrix, n->m_xOrigin, n->m_yOrigin, n->m_scaleX, n->m_scaleY, n->m_rotation,
                            n->m_posX, n->m_posY);
            if (parent) {
                // The parent's matrix subtracts its origin, so adding it here makes child
                // positions count from the parent's origin point. With a parent origin of 8, a
                // child at 0 gets 8, and the parent's -8 brings it back onto the parent's
                // position. The lowest trait bit of the parent track turns this off.
                if (!(parent_track && (parent_track->m_traits & 1))) {
                    n->m_matrix.m[3][0] += parent->m_xOrigin;
                    n->m_matrix.m[3][1] += parent->m_yOrigin;
                }
                CombineWithParent(n, parent);
            }
        }
        // The track's world matrix serves its own step and its children; a graphic track without
        // node children, the usual leaf, needs none.
        const bool children = HasNodeTracks(track->m_subTracksFirst);
        const bool own_step = track->m_type == kTrackAudio || track->m_type == kTrackSequence ||
                              track->m_type == kTrackInstance;
        if (!children && !own_step) continue;
        Matrix4x4 child;
        SeqMatrix_Multiply(child, n->m_matrix, world);
        switch (track->m_type) {
            case kTrackAudio:
                AudioTrack(c, n, track, head, previous_head, direction, child);
                break;
            case kTrackSequence:
                SequenceTrack(c, n, track, head, previous_head, direction, child, evaluated, true);
                break;
            case kTrackInstance:
                InstanceTrack(c, n, track, head, child);
                break;
            default:
                break;
        }
        if (children)
            EvaluateTracks(element, layer, sequence, instance, &n->m_firstChild, n, head, previous_head,
                           direction, child, track, track->m_subTracksFirst, evaluated);
    }
}

namespace {

// The time inside a sprite's own sequence that a graphic key shows at a head: the time since the
// key began, capped at its span, scaled, and brought into the sequence's range by its loop mode.
bool SpriteSequenceTime(const CKeyFrameStore<CGraphicTrackKey*>* store, const CSequence* s,
                        const TrackEvalNode* n, float head, float* out) {
    const int32_t active = Keyframes_FindActiveAt(store, head, s->m_length);
    if (active < 0) return false;
    const CKeyframeBase* k = store->m_keyframes[active];
    float duration = k->Length();
    // A stretched key lasts until one frame before the next key, or before the end of the sequence
    // for the last one: a key at 10 followed by one at 30 gives 19.
    if (k->m_stretch) {
        const float end = active + 1 < store->m_count ? store->m_keyframes[active + 1]->Frame() : s->m_length;
        duration = end - k->Frame() - 1;
    }
    // A head in front of the key counts as standing on its first frame, so the elapsed time never
    // starts out negative.
    float t = std::min(std::max(head, k->Frame()) - k->Frame(), duration);
    // As the sprite's speed type reads: per game frame, the frame rate over the speed times the
    // speed; per second, the speed over itself.
    const float speed = s->m_playbackSpeed;
    // A speed of 0 makes either form NaN, which stays in t through the multiplication and is
    // turned into a false result by the isfinite test.
    const float f =
        s->m_playbackSpeedType == 1 ? static_cast<float>(GameTimer.GetFPS()) / speed * speed : speed / speed;
    t *= f;
    // With an image-speed track, the integral of that speed since the key began replaces the
    // elapsed head time. A negative offset means that no integral could be formed, and the plain
    // time is kept.
    if ((n->m_flags & TrackEvalNode::kImageSpeedSet) && n->m_imageOffset >= 0) t = f * n->m_imageOffset;
    if (!std::isfinite(t)) return false;
    float direction = 1;
    bool finished = false, wrapped = false;
    s->ApplyPlaybackMode(t, direction, finished, wrapped);
    *out = t;
    return true;
}

void UpdateSpriteSequence(const EvalContext& c, TrackEvalNode* n,
                          const CKeyFrameStore<CGraphicTrackKey*>* store, const CSprite* sprite, float head,
                          float previous, float direction) {
    CSequence* s = sprite->m_sequence;
    // An image-index track fixes the frame directly, so the sprite's own sequence does not run and
    // sends no messages. The same goes for a sprite with fewer than two frames.
    if (!s || (n->m_flags & TrackEvalNode::kImageIndexSet) || sprite->m_frameCount < 2) return;
    float t = 0;
    if (!SpriteSequenceTime(store, s, n, head, &t)) return;
    if (!s->HasSpriteFramesTrack()) return;
    // The range starts where the previous head stood in the sprite's time.
    float from = t;
    // When the previous head has no usable time, for example because no key was active there, the
    // range shrinks to the single point t.
    if (!SpriteSequenceTime(store, s, n, previous, &from)) from = t;
    CSequence::CollectMessageEvents(s, c.instance->m_index, static_cast<float>(Seq_FpsVariable()),
                                    s->m_playbackSpeed, direction, from, t);
}

void GraphicTrack(const EvalContext& c, TrackEvalNode* n, CSequenceBaseTrack* track, float head,
                  float previous, float direction, bool evaluated) {
    // Reset on every pass, evaluated or not, so each early return below leaves -1 and not the
    // sprite of an earlier head.
    n->m_spriteIndex = -1;
    auto* store = Track_KeyStore<CGraphicTrackKey>(track);
    if (!store) return;
    const int32_t active = Keyframes_FindActiveAt(store, head, c.sequence->m_length);
    if (active < 0) return;
    const CGraphicTrackKey* key = store->At(active)->FirstKey();
    if (!key || !Sprite_Exists(key->m_spriteIndex)) return;
    const CSprite* sprite = Sprite_Data(key->m_spriteIndex);
    if (!sprite) return;
    n->m_spriteIndex = key->m_spriteIndex;
    // EvaluateSubTracks has just put the origin back to 0 or to its keyed value. Adding on a pass
    // without that reset would make the origin grow frame by frame.
    if (evaluated) {
        if (!(n->m_flags & TrackEvalNode::kOriginXGiven))
            n->m_xOrigin += static_cast<float>(sprite->m_xOrigin);
        if (!(n->m_flags & TrackEvalNode::kOriginYGiven))
            n->m_yOrigin += static_cast<float>(sprite->m_yOrigin);
    }
    UpdateSpriteSequence(c, n, store, sprite, head, previous, direction);
}

void SequenceTrack(const EvalContext& c, TrackEvalNode* n, CSequenceBaseTrack* track, float head,
                   float previous, float direction, Matrix4x4& world, bool evaluated, bool second_pass) {
    // The first pass clears the nested fields and adds the nested origin; the second fills the
    // fields and evaluates the nested tracks. If several sequences lie under the head, the fields
    // keep the last one visited.
    if (!second_pass) {
        n->m_nestedSequence = nullptr;
        n->m_nestedIndex = -1;
    }
    const CSequence* p = c.sequence;
    Track_EachSequenceAtHead(
        track, p, head, previous, direction, [&](CSequence* nested, float from, float span) {
            if (!second_pass) {
                if (evaluated) {
                    if (!(n->m_flags & TrackEvalNode::kOriginXGiven)) n->m_xOrigin += nested->m_xOrigin;
                    if (!(n->m_flags & TrackEvalNode::kOriginYGiven)) n->m_yOrigin += nested->m_yOrigin;
                }
                return;
            }
            n->m_nestedSequence = nested;
            GC_WriteBarrier(n, nested);
            n->m_nestedIndex = nested->m_id;
            float k = 1;
            // k converts frames of this sequence into the nested one's time. For speed type 0, a
            // nested speed of 30 inside a speed of 60 gives 0.5, so 20 outer frames are 10 nested
            // ones. An outer speed of 0 keeps k at 1 and avoids the division.
            if (p->m_playbackSpeed != 0) {
                k = nested->m_playbackSpeed;
                if (p->m_playbackSpeedType == 0) k /= p->m_playbackSpeed;
            }
            const float to = from + span;
            // With from 100, span 40 and k 0.5, a head at 120 gives 10 and one at 150 is held at
            // 140, giving 20. std::clamp requires from <= to, so the span must not be negative.
            float h = (std::clamp(head, from, to) - from) * k;
            const float hp = (std::clamp(previous, from, to) - from) * k;
            // The sense comes from the two heads and not from the direction argument; equal heads
            // count as forward. ApplyPlaybackMode takes h and d by reference and may change both
            // before they are passed on.
            float d = head < previous ? -1.0f : 1.0f;
            bool finished = false, wrapped = false;
            nested->ApplyPlaybackMode(h, d, finished, wrapped);
            // The nested tracks hang under this node and use its world matrix, so they inherit its
            // values like ordinary children. The element, layer and instance stay those of the
            // outermost call.
            CSequenceManager::EvaluateTracks(c.element, *c.layer, nested, c.instance, &n->m_firstChild, n, h,
                                             hp, d, world, track, nested->m_tracksFirst, evaluated);
        });
}

void AudioTrack(const EvalContext& c, TrackEvalNode* n, CSequenceBaseTrack* track, float head, float previous,
                float direction, const Matrix4x4& world) {
    // Both ids are rebuilt on every pass. They stay at -1 unless the active keyframe has a key
    // with a binding.
    n->m_emitter = n->m_voice = -1;
    auto* store = Track_KeyStore<CAudioTrackKey>(track);
    if (!store) return;
    CSequenceInstance* instance = c.instance;
    const CSequence* p = c.sequence;
    // If the instance is paused or finished, or the track is invisible, active stays -1. No index
    // matches it, so the loop below stops the voice of every bound key.
    int32_t active = -1;
    if (!instance->m_paused && !instance->m_finished && !track->GetTag(kTagInvisible))
        active = Keyframes_FindActiveAt(store, head, p->m_length);
    const float gain = n->m_gain * instance->m_volume * p->m_volume;
    const float pitch = n->m_pitch;
    const float x = world.m[3][0], y = world.m[3][1];
    // The loop visits all keyframes, not just the active one, because a voice started by a
    // keyframe the head has since left must be stopped here.
    for (int32_t i = 0; i < store->m_count; ++i) {
        Keyframe<CAudioTrackKey*>* keyframe = store->At(i);
        if (!keyframe) continue;
        const TrackPathScope at_keyframe(keyframe);
        Keyframe_EachKey(keyframe, [&](CAudioTrackKey* key) {
            const TrackPathScope at_key(key);
            AudioBinding* b = instance->FindAudioBinding(TrackPath_Current());
            if (!b) return;
            if (i != active) {
                // Also a paused one: nothing would resume it.
                if (b->voice >= 0) Audio_StopSound(b->voice);
                b->voice = -1;
                return;
            }
            bool playing = b->voice >= 0 && Audio_SoundIsPlaying(b->voice);
            // A voice carries on only while the head moves the way it did when the voice began.
            // After a jump from 100 back to 40 a forward voice gives 1 * -60, so it is stopped and
            // started again at the new place. A product of 0, as from a head that did not move,
            // counts as well.
            if (playing && (b->direction * direction <= 0 || b->direction * (head - previous) <= 0)) {
                Audio_StopSound(b->voice);
                b->voice = -1;
                playing = false;
            }
            if (!playing) {
                b->direction = static_cast<int32_t>(direction);
                b->voice = Audio_GetSound(key->m_soundIndex) ? Audio_PlaySound(b->emitter, key->m_soundIndex,
                                                                               key->m_playbackMode == 0, 1.0f)
                                                             : -1;
                // Counted in frames from the end where playback enters the key. For a key at 20
                // with length 40 and the head at 50, forward gives 30 and backward 20 + 40 - 1 -
                // 50 = 9.
                float offset = b->direction > 0 ? head - keyframe->Frame()
                                                : keyframe->Frame() + keyframe->Length() - 1 - head;
                offset = std::max(0.0f, offset);
                // Dividing by the frames per second turns frames into a track position: 30 frames
                // at speed 60 and scale 1 become 0.5. A rate of 0 or less leaves the offset
                // undivided.
                const float rate = p->m_playbackSpeed * instance->m_speedScale;
                if (rate > 0) offset /= rate;
                if (b->voice >= 0) Audio_SetTrackPos(b->voice, offset);
                playing = b->voice >= 0 && Audio_SoundIsPlaying(b->voice);
            }
            if (playing) {
                Audio_EmitterSetGain(b->emitter, gain);
                Audio_EmitterSetPitch(b->emitter, pitch);
                Audio_EmitterSetPosition(b->emitter, x, y, 0);
            }
            // Reached for keys of the active keyframe only. When it holds several bound keys, the
            // node shows the last of them.
            n->m_emitter = b->emitter;
            n->m_voice = b->voice;
        });
    }
}

// The image index a sprite's own sequence gives at the image-speed frames of the node.
float SpriteSequenceFrame(const CSequence* s2, const CSequence* p, const TrackEvalNode* n) {
    float r = s2->m_playbackSpeed;
    // Speed type 1 is per game frame, so it goes through the frame rate first: at 60 FPS in a
    // sequence of speed 30, a sprite speed of 1 gives a factor of 2. Otherwise 15 against 30 gives
    // 0.5, and an offset of 10 becomes time 5.
    r = s2->m_playbackSpeedType == 1 ? static_cast<float>(GameTimer.GetFPS()) / p->m_playbackSpeed * r
                                     : r / p->m_playbackSpeed;
    float t = r * n->m_imageOffset;
    float direction = 1;
    bool finished = false, wrapped = false;
    s2->ApplyPlaybackMode(t, direction, finished, wrapped);
    // The time has been brought into range by the loop mode first. Where no key covers it the
    // result is -1.
    const CSpriteFramesTrackKey* key = s2->FindSpriteFramesKey(t);
    return key ? static_cast<float>(key->m_imageIndex) : -1.0f;
}

SequenceInstancePose PoseOf(const EvalContext& c, const TrackEvalNode* n, const Matrix4x4& world,
                            HbObjectBase* bound) {
    const SequenceElementData* e = c.element;
    // These bits decide which parts of the pose are marked as set. They include what the parents
    // set, since CombineWithParent merged the masks.
    const int32_t flags = n->m_callMask;
    SequenceInstancePose pose;
    pose.visible = true;
    float angle = std::atan2(world.m[0][1], world.m[0][0]) * -57.2957764f;
    float x_scale = std::sqrt(world.m[0][0] * world.m[0][0] + world.m[0][1] * world.m[0][1]);
    float y_scale = std::sqrt(world.m[1][0] * world.m[1][0] + world.m[1][1] * world.m[1][1]);
    // A negative determinant means one axis is mirrored, but the lengths have lost which. Scale
    // (-1, 1) at rotation 0 makes atan2 report a half turn, which differs from the node's
    // rotation, so x is flipped and 180 taken off. Scale (1, -1) reports 0, so y is flipped. Two
    // negative scales have a positive determinant and come out as a half turn.
    if (world.m[0][0] * world.m[1][1] - world.m[0][1] * world.m[1][0] < 0) {
        if (std::fabs(angle - n->m_rotation) > 0.0001f) {
            angle -= 180;
            x_scale = -x_scale;
        } else {
            y_scale = -y_scale;
        }
    }
    // A position set by script or a layer offset moves the instance even if no track has a
    // position key, so it must be passed on as well.
    pose.setPosition = (flags & kValuePosition) || (e->m_dirtyFlags & SequenceElementData::kScriptPosition) ||
                       c.layer->xOffset != 0 || c.layer->yOffset != 0;
    pose.x = world.m[3][0];
    pose.y = world.m[3][1];
    pose.setAngle = (flags & kValueRotation) || (e->m_dirtyFlags & SequenceElementData::kScriptAngle);
    pose.angle = angle;
    pose.setScale = (flags & kValueScale) || (e->m_dirtyFlags & SequenceElementData::kScriptScale);
    pose.xScale = x_scale;
    pose.yScale = y_scale;
    const bool tinted = (e->m_colour & 0xFFFFFFu) != 0xFFFFFFu;
    // The element's colour and alpha can ask for a blend with no colour track present; white at
    // alpha 1 asks for none.
    pose.setBlend = (flags & kValueColourMultiply) || tinted || e->m_alpha != 1;
    if (pose.setBlend) {
        uint32_t blend = 0;
        for (int i = 0; i < 3; ++i) {
            float v = n->m_colourMultiply[i] * 255;
            if (tinted) v *= static_cast<float>((e->m_colour >> (8 * i)) & 0xFFu) / 255;
            // The clamp keeps a channel above 1 from being cut to its low byte, where 256 would
            // turn into 0. The fraction is dropped: 0.5 gives 127.5 and is stored as 127.
            blend |= (static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f)) & 0xFFu) << (8 * i);
        }
        pose.blend = blend;
        pose.alpha = n->m_colourMultiply[3] * e->m_alpha;
    }
    if (flags & kValueImageSpeed) {
        pose.setImageSpeed = true;
        pose.imageSpeed = n->m_imageSpeed;
        // Image speed alone still fixes the frame if the bound instance's sprite has its own
        // sequence. An image-index track takes precedence, which is why its bit is tested here.
        if (!(flags & kValueImageIndex) && n->m_imageOffset >= 0) {
            const CSprite* sprite = Sprite_Data(Seq_InstanceSprite(bound));
            if (sprite && sprite->m_sequence) {
                pose.setImageIndex = true;
                pose.imageIndex = SpriteSequenceFrame(sprite->m_sequence, c.sequence, n);
            }
        }
    }
    if (flags & kValueImageIndex) {
        pose.setImageIndex = true;
        pose.imageIndex = n->m_imageIndex;
    }
    return pose;
}

void InstanceTrack(const EvalContext& c, TrackEvalNode* n, CSequenceBaseTrack* track, float head,
                   const Matrix4x4& world) {
    // Stays at -4 unless a key of the active keyframe is bound to an instance that still exists.
    n->m_instanceId = -4;
    auto* store = Track_KeyStore<CInstanceTrackKey>(track);
    if (!store) return;
    const int32_t active = Keyframes_FindActiveAt(store, head, c.sequence->m_length);
    for (int32_t i = 0; i < store->m_count; ++i) {
        Keyframe<CInstanceTrackKey*>* keyframe = store->At(i);
        if (!keyframe) continue;
        const TrackPathScope at_keyframe(keyframe);
        Keyframe_EachKey(keyframe, [&](CInstanceTrackKey* key) {
            const TrackPathScope at_key(key);
            const InstanceBinding* b = c.instance->FindInstanceBinding(TrackPath_Current());
            if (!b || b->instanceId < 0) return;
            auto* bound = reinterpret_cast<HbObjectBase*>(CInstance_FindById(b->instanceId));
            if (!bound) return;
            Seq_SetInstanceController(bound, c.instance);
            // Bound instances of the other keyframes get a default pose on every pass, so nothing
            // of an earlier pose is handed to them. With no active keyframe this applies to all of
            // them.
            if (i != active) {
                Seq_ApplyInstancePose(bound, SequenceInstancePose{});
                return;
            }
            n->m_instanceId = b->instanceId;
            Seq_ApplyInstancePose(bound, PoseOf(c, n, world, bound));
        });
    }
}

}  // namespace
