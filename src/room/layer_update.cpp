/*
 * Moves a room's layers on by one game step: UpdateLayers scrolls each layer by its speeds, then
 * walks its elements and animates them by type. Plain sprites and backgrounds advance an image
 * index and wrap it at the frame count, sprites with a sequence take their image from its frames
 * track, and tilemaps advance a looping time. One Step travels through the whole walk, carrying
 * the frame rate and the sprite looked up last. ScrollBackgrounds moves the room's own background
 * list separately and does not touch the layers.
 */
#include "room/layer_update.h"

#include <cmath>

#include "core/path_text.h"
#include "core/timing.h"
#include "draw/background.h"
#include "draw/sprite.h"
#include "room/hooks.h"
#include "room/layer.h"
#include "room/room.h"
#include "run/instance.h"
#include "seq/sequence_manager.h"
#include "seq/track_keys.h"

namespace {

// Frames per second (speed type other than 1) or per game step (1).
float AdvanceImage(float image_index, float image_speed, int32_t speed_type, float fps) {
    // Speed 0.5 adds half an image per step, whatever the frame rate.
    if (speed_type == 1) return image_index + image_speed;
    // Speed 15 at 60 frames per second adds 0.25 per step. At a rate of 0 the image stands still
    // instead of being divided by zero.
    if (fps != 0) return image_index + image_speed / fps;
    return image_index;
}

// The last sprite's frame count and sequence: neighbouring elements mostly show the same sprite,
// and nothing changes sprites while the layers update.
struct FrameCounts {
    // The starting values already describe "no sprite": asking for -1 matches at once and yields
    // count 0 and null pointers without a lookup.
    int32_t sprite = -1;
    int32_t count = 0;
    const CSprite* data = nullptr;
    CSequence* sequence = nullptr;

    void Load(int32_t sprite_index) {
        if (sprite_index == sprite) return;
        sprite = sprite_index;
        count = Layer_GetSpriteFrameCount(sprite_index);
        data = Sprite_Data(sprite_index);
        sequence = Layer_SpriteSequence(data);
    }
    int32_t Of(int32_t sprite_index) {
        Load(sprite_index);
        return count;
    }
};

struct Step {
    float fps;
    FrameCounts frames;
};

void AnimateBackground(CLayerBackgroundData* d, Step& step) {
    d->imageIndex = AdvanceImage(d->imageIndex, d->imageSpeed, d->speedType, step.fps);
    // With 4 frames, 3.75 + 0.5 = 4.25 wraps to 0.25. The fraction is kept, so slow animations do
    // not lose time at the wrap.
    d->imageIndex = Layer_WrapImageIndex(d->imageIndex, step.frames.Of(d->spriteIndex));
}

// The sprite's frames come from its sequence: the head moves through it and the frames track's
// key gives the image.
void AdvanceSequence(CLayerSpriteElement* e, const CSprite* sprite, CSequence* sequence) {
    // The sprite's own speed type decides here, not the element's: nonzero means per step, 0 means
    // per second.
    const float rate = sprite->m_playbackSpeedType != 0 ? 1.0f : static_cast<float>(GameTimer.GetFPS());
    // Kept because the message events at the end need both ends of the stretch the head has moved.
    const float old_position = e->m_sequencePos;
    // Sprite speed 30 at 60 frames per second, with image speed 1 and direction 1, moves the head
    // by 0.5.
    e->m_sequencePos += e->m_imageSpeed * (sprite->m_playbackSpeed / rate) * e->m_sequenceDir;
    bool finished = false, wrapped = false;
    // Must come before the key lookup and the event collection, so that both work with the
    // position after the playback mode has been applied.
    sequence->ApplyPlaybackMode(e->m_sequencePos, e->m_sequenceDir, finished, wrapped);
    if (sequence->HasSpriteFramesTrack()) {
        const CSpriteFramesTrackKey* key = sequence->FindSpriteFramesKey(e->m_sequencePos);
        // -1 marks a position where the track has no key.
        e->m_imageIndex = key ? static_cast<float>(key->m_imageIndex) : -1.0f;
    }
    CSequence::CollectMessageEvents(sequence, e->m_id, rate, e->m_imageSpeed, e->m_sequenceDir, old_position,
                                    e->m_sequencePos);
}

void AnimateSprite(CLayerSpriteElement* e, Step& step) {
    // Loads count, data and sequence together, so the data passed on below belongs to the same
    // sprite as the sequence.
    step.frames.Load(e->m_spriteIndex);
    if (CSequence* sequence = step.frames.sequence) {
        AdvanceSequence(e, step.frames.data, sequence);
        return;
    }
    e->m_imageIndex = AdvanceImage(e->m_imageIndex, e->m_imageSpeed, e->m_speedType, step.fps);
    e->m_imageIndex = Layer_WrapImageIndex(e->m_imageIndex, step.frames.Of(e->m_spriteIndex));
}

void AnimateTilemap(CLayerTilemapElement* e, float fps) {
    const CBackground* tileset = Background_Data(e->m_backgroundIndex);
    if (!tileset) return;
    // Each of these divides; a tileset or timer without them does not animate.
    if (tileset->m_frameTime <= 0 || tileset->m_framesPerTile <= 0 || !(fps > 0)) return;
    // A frame time of 100000 at 50 frames per second gives 10 / 50 = 0.2 per step. With 4 frames
    // per tile, 3.9 + 0.2 wraps to 0.1.
    const float step = 1000000.0f / static_cast<float>(tileset->m_frameTime) / fps;
    const float next = std::fmod(e->m_animationTime + step, static_cast<float>(tileset->m_framesPerTile));
    // A result that is not finite is dropped and the old time kept.
    if (std::isfinite(next)) e->m_animationTime = next;
}

// False once the walk meets a deactivated instance: those stand at the end of the list.
bool UpdateElement(CLayerElementBase* element, Step& step) {
    switch (element->m_type) {
        case eLayerElementType_Background:
            if (auto* d = static_cast<CLayerBackgroundElement*>(element)->m_pBackground)
                AnimateBackground(d, step);
            return true;
        case eLayerElementType_Instance: {
            const CInstance* instance = static_cast<CLayerInstanceElement*>(element)->m_pInstance;
            // False ends the walk of this layer only; the next layer starts afresh. It relies on
            // deactivated instances standing last, as elements behind one are not animated in this
            // step.
            return !(instance && instance->IsDeactivated());
        }
        case eLayerElementType_Sprite:
            AnimateSprite(static_cast<CLayerSpriteElement*>(element), step);
            return true;
        case eLayerElementType_Tilemap:
            AnimateTilemap(static_cast<CLayerTilemapElement*>(element), step.fps);
            return true;
        default:
            return true;
    }
}

}  // namespace

int32_t Layer_GetSpriteFrameCount(int32_t sprite_index) {
    const CSprite* sprite = Sprite_Data(sprite_index);
    if (!sprite) return 0;
    if (sprite->m_type == kSpriteSkeleton) {
        if (!sprite->m_skeleton || !sprite->m_skeleton->Data()) return 1;
        // A temporary skeleton instance made only to count frames; it goes away on return.
        CSkeletonInstance counter(sprite);
        counter.SetAnimation(nullptr);
        return static_cast<int32_t>(std::trunc(counter.GetFrameCount(sprite, 0)));
    }
    return sprite->m_frameCount;
}

void CRoom::UpdateLayers() {
    if (!GameDataV2) return;
    Step step;
    for (CLayer* layer = m_layerFirst; layer; layer = layer->m_flink) {
        step.fps = static_cast<float>(GameTimer.GetFPS());
        // Layer speeds are distances per step and are not divided by the frame rate.
        layer->m_xoffset += layer->m_hspeed;
        layer->m_yoffset += layer->m_vspeed;
        for (CLayerElementBase* e = layer->m_elements.first; e; e = e->m_flink)
            if (!UpdateElement(e, step)) break;
    }
}

void CRoom::ScrollBackgrounds() {
    for (RoomBackground* b : m_backgrounds) {
        // Slots in the list may be empty.
        if (!b) continue;
        b->x += b->hSpeed;
        b->y += b->vSpeed;
    }
}
