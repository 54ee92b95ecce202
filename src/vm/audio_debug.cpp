/*
 * Prints live audio state as text and boxes on the debug overlay. One display walks the current
 * context's source list between a suspend and a resume of that context; the other shows a single
 * sync group, querying its shared source and then reading its members under the group's mutex.
 * Both begin at the same screen position, so they overlap if drawn together. Row colours encode
 * the source state.
 */
#include "vm/audio_debug.h"

#include "audio/audio_sound.h"
#include "audio/audio_voice.h"
#include "audio/mixer.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_sync_group.h"
#include "core/mutex.h"
#include "gfx/overlay_flags.h"
#include "vm/debug_overlay.h"

namespace {

// Opaque black like every other overlay outline.
constexpr uint32_t kOutline = 0xff000000;
constexpr uint32_t kWhite = 0xffffffff;
constexpr uint32_t kMarker = 0xffff0000;

uint32_t RowColour(int state) {
    if (state == AL_PAUSED) return 0xff00ffff;
    if (state == AL_STOPPED) return 0xff0000ff;
    return 0xffffffff;
}

// The engine's voice on this source, when it is playing something.
bool VoiceActive(uint32_t sourceId) {
    // Ids count from 1, so id 1 is slot 0. Id 0 wraps to the largest size_t and is refused.
    const size_t index = static_cast<size_t>(sourceId) - 1;
    if (sourceId == 0 || index >= g_AudioVoices.size()) return false;
    const CAudioVoice* voice = g_AudioVoices[index];
    return voice && voice->active;
}

}  // namespace

void Audio_DrawDebug() {
    MixerContext* context = alcGetCurrentContext();
    if (!context) return;
    // Paired with alcProcessContext at the end: a return added in between would leave the context
    // suspended.
    alcSuspendContext(context);
    const float h = static_cast<float>(DebugOverlay_LineHeight());
    // Columns are sized from runs of a wide letter: four of width a, one of b, then 2 * c for the
    // name and c for the position. The queue boxes start after those.
    const float a = static_cast<float>(DebugOverlay_TextWidth("MMM"));
    const float b = static_cast<float>(DebugOverlay_TextWidth("MMMMM"));
    const float c = static_cast<float>(DebugOverlay_TextWidth("MMMMMMMM"));
    DebugOverlay_PrintOutlined(10, 100, kWhite, kOutline, "Audio Debug!");
    DebugOverlay_PrintOutlined(10, 100 + h, kWhite, kOutline, "Active Sources");
    float y = 100 + 2 * h;
    for (const MixerSource* source = context->sourceHead; source; source = source->next) {
        if (source->state == AL_INITIAL) continue;
        const uint32_t colour = RowColour(source->state);
        const MixerBuffer* current = source->currentBuffer;
        // A source may still have a current buffer while its voice is inactive; the row then
        // prints -1 and "none".
        const bool shown = current && VoiceActive(source->id);
        DebugOverlay_PrintOutlined(10, y, colour, kOutline, "%d", static_cast<int>(source->id));
        DebugOverlay_PrintOutlined(10 + a, y, colour, kOutline, "%d",
                                   shown ? static_cast<int>(current->id) : -1);
        DebugOverlay_PrintOutlined(10 + 2 * a, y, colour, kOutline, "%d", source->processedCount);
        DebugOverlay_PrintOutlined(10 + 3 * a, y, colour, kOutline, "%d", source->queuedCount);
        // Gain prints as 16.16 fixed point: 1.0 gives 65536 and 0.5 gives 32768.
        DebugOverlay_PrintOutlined(10 + 4 * a, y, colour, kOutline, "%d",
                                   static_cast<int>(source->gain * 65536.0f));
        DebugOverlay_PrintOutlined(10 + 4 * a + b, y, colour, kOutline, "%-10s",
                                   shown && current->name ? current->name : "none");
        DebugOverlay_PrintOutlined(10 + 4 * a + b + 2 * c, y, colour, kOutline, "%08x", source->playPosition);
        float x = 10 + 4 * a + b + 3 * c;
        for (const MixerBuffer* buffer = source->queueHead; buffer; buffer = buffer->queueNext) {
            DebugOverlay_FillRect(x, y, x + 100, y + h, colour);
            DebugOverlay_PrintOutlined(x + 40, y, kMarker, 0, "%d", static_cast<int>(buffer->id));
            // The frame count test also keeps the division below from dividing by zero. Position
            // 11025 of 44100 frames puts the marker 25 units into the 100-wide box.
            if (buffer == current && buffer->frameCount > 0) {
                const float marker =
                    x + static_cast<float>(source->playPosition) * 100.0f / buffer->frameCount;
                DebugOverlay_FillRect(marker, y, marker + 1, y + h, kMarker);
            }
            x += 105;
        }
        // Sources in the initial state were skipped before this, so they leave no blank row.
        y += h;
    }
    alcProcessContext(context);
}

namespace {

// The state belongs to the shared source, so members differ in colour just while it is in none of
// the three states tested first; then a gain above 0.01 decides, and a missing sound counts as
// silent.
uint32_t MemberColour(int state, const CSound* sound) {
    if (state == AL_INITIAL) return 0xff00ffff;
    if (state == AL_PAUSED) return 0xffff0000;
    if (state == AL_STOPPED) return 0xffff00ff;
    return sound && sound->gain > 0.01f ? 0xff00ff00 : 0xff0000ff;
}

}  // namespace

// Drawn here rather than in audio, which sits below the overlay.
void COggAudio::DrawSyncGroupDebug() {
    if (debugSyncGroup == -1) return;
    SOggSyncGroup* group = SyncGroup(debugSyncGroup);
    if (!group) {
        DebugOverlay_PrintOutlined(10, 100, kWhite, kOutline, "Audio Sync Count %d", syncCount);
        return;
    }
    const float h = static_cast<float>(DebugOverlay_LineHeight());
    DebugOverlay_PrintOutlined(10, 100, kWhite, kOutline,
                               "Audio Sync Count %d Debug %d, %d channels, %d fails", syncCount,
                               debugSyncGroup, group->added, group->restarts);
    const float y = 100 + 2 * h;
    int state = AL_INITIAL;
    int queued = 0;
    int offset = 0;
    alGetSourcei(group->source, AL_SOURCE_STATE, &state);
    alGetSourcei(group->source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(group->source, AL_SAMPLE_OFFSET, &offset);
    const CSound* first = group->added > 0 ? group->members[0].pendingSound : nullptr;
    const int firstChannels = first ? first->channels : 1;
    for (int k = 0; k < queued; ++k) {
        const float x = 10.0f + 105.0f * static_cast<float>(k);
        DebugOverlay_FillRect(x, y, x + 100, y + h, kWhite);
        if (k == 0) {
            // Computed in 64 bits because the product can exceed an int. Two channels at offset
            // 2048 give 2 * 2048 * 200 / 16384 = 50, the middle of the box.
            const float marker =
                x + static_cast<float>(static_cast<int64_t>(firstChannels) * offset * 200 / 16384);
            DebugOverlay_FillRect(marker, y, marker + 1, y + h, 0xff0000ff);
        }
    }
    // Printed after the boxes, since it shares their position and would otherwise be covered.
    DebugOverlay_PrintOutlined(10, y, kWhite, kOutline, "%d buffers queued", queued);
    // Members are closed under the group's lock, so their decoders stay readable here.
    MutexGuard guard(group->mutex);
    // One position serves the whole group; each member wraps it by its own length.
    const int64_t position = group->position;
    for (int k = 0; k < group->added; ++k) {
        SOggChannel& member = group->members[k];
        const CSound* sound = member.pendingSound;
        // The decoder is asked for its total only once it is open; until then the row shows 0.
        const long long total = state == AL_INITIAL || !member.decoderOpen
                                    ? 0
                                    : static_cast<long long>(ov_pcm_total(&member.decoder, -1));
        const long long length = member.length;
        // Position 2500 with length 1000 shows 500; a length of 0 must not reach the modulo.
        const long long at = length > 0 ? position % length : 0;
        DebugOverlay_PrintOutlined(
            10, y + 2 * h + h * static_cast<float>(k), MemberColour(state, sound), kOutline,
            "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", k,
            sound ? sound->fileName.c_str() : "NULL", total, sound ? sound->channels : 1,
            sound ? sound->sampleRate : 44100, length, at);
    }
}

void VMOverlay_SetAudioBits(uint32_t bits) {
    constexpr uint32_t kAudioPair = 16 | 32;
    // With flags 21 and bits 33, 21 keeps 5, 33 contributes 32, and the result is 37.
    overlayFlags = (overlayFlags & ~kAudioPair) | (bits & kAudioPair);
}
