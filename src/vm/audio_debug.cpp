#include "vm/audio_debug.h"

#include "audio/mixer.h"
#include "audio/sound_seam.h"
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
    const size_t index = static_cast<size_t>(sourceId) - 1;
    if (sourceId == 0 || index >= g_AudioVoices.size()) return false;
    const CAudioVoice* voice = g_AudioVoices[index];
    return voice && voice->active;
}

}  // namespace

void Audio_DrawDebug() {
    MixerContext* context = alcGetCurrentContext();
    if (!context) return;
    alcSuspendContext(context);
    const float h = static_cast<float>(DebugOverlay_LineHeight());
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
        const bool shown = current && VoiceActive(source->id);
        DebugOverlay_PrintOutlined(10, y, colour, kOutline, "%d", static_cast<int>(source->id));
        DebugOverlay_PrintOutlined(10 + a, y, colour, kOutline, "%d",
                                   shown ? static_cast<int>(current->id) : -1);
        DebugOverlay_PrintOutlined(10 + 2 * a, y, colour, kOutline, "%d", source->processedCount);
        DebugOverlay_PrintOutlined(10 + 3 * a, y, colour, kOutline, "%d", source->queuedCount);
        DebugOverlay_PrintOutlined(10 + 4 * a, y, colour, kOutline, "%d",
                                   static_cast<int>(source->gain * 65536.0f));
        DebugOverlay_PrintOutlined(10 + 4 * a + b, y, colour, kOutline, "%-10s",
                                   shown && current->name ? current->name : "none");
        DebugOverlay_PrintOutlined(10 + 4 * a + b + 2 * c, y, colour, kOutline, "%08x", source->playPosition);
        float x = 10 + 4 * a + b + 3 * c;
        for (const MixerBuffer* buffer = source->queueHead; buffer; buffer = buffer->queueNext) {
            DebugOverlay_FillRect(x, y, x + 100, y + h, colour);
            DebugOverlay_PrintOutlined(x + 40, y, kMarker, 0, "%d", static_cast<int>(buffer->id));
            if (buffer == current && buffer->frameCount > 0) {
                const float marker =
                    x + static_cast<float>(source->playPosition) * 100.0f / buffer->frameCount;
                DebugOverlay_FillRect(marker, y, marker + 1, y + h, kMarker);
            }
            x += 105;
        }
        y += h;
    }
    alcProcessContext(context);
}
