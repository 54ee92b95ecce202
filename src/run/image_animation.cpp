#include "run/image_animation.h"

#include "core/path_text.h"
#include "core/timing.h"
#include "draw/sprite.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/object.h"

namespace {

constexpr int32_t kOtherAnimationEnd = 7;

}  // namespace

void Instance_AdvanceAnimation(CInstance* instance) {
    const CSprite* sprite = Sprite_Data(instance->m_spriteIndex);
    if (!GameDataV2 || !sprite) {
        instance->m_imageIndex += instance->m_imageSpeed;
    } else if (sprite->m_playbackSpeedType == 1) {
        instance->m_imageIndex += instance->m_imageSpeed * sprite->m_playbackSpeed;
    } else {
        const double rate = GameTimer.GetFPS();
        if (rate != 0)
            instance->m_imageIndex +=
                static_cast<float>(sprite->m_playbackSpeed / rate) * instance->m_imageSpeed;
    }
    // Wrapping takes off one count only: readers of the frame take it modulo the count.
    const float n = instance->GetImageNumber();
    if (instance->m_imageIndex >= n) {
        instance->m_imageIndex -= n;
        Perform_Event(instance, instance, kEventOther, kOtherAnimationEnd);
    } else if (instance->m_imageIndex < 0) {
        instance->m_imageIndex += n;
        Perform_Event(instance, instance, kEventOther, kOtherAnimationEnd);
    }
}

// Interim: sprites carry no sequences until the sequences issue, so the head only moves.
void Instance_SetSequenceFrame(CInstance* instance, bool, float head) {
    instance->m_sequencePositionPrevious = instance->m_sequencePosition;
    instance->m_sequencePosition = head;
}

float Instance_WrapSequenceFrame(CInstance*, float image_index) {
    return image_index;
}
