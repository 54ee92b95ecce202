/*
 * Connects the sequence code to the hooks and chunk readers through which other code calls it. The
 * hooks load, release and describe the sequence inside a sprite, add sequence roots for the
 * collector and name timelines. Loading and releasing belong together: a successful load leaves
 * the sequence registered as a global object until the free hook removes it.
 */
#include "seq/seq_install.h"

#include "core/chunk_registry.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "draw/hooks.h"
#include "seq/anim_curve.h"
#include "seq/keyframe_store.h"
#include "seq/sequence_load.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_track.h"
#include "seq/timeline.h"
#include "seq/track_keys.h"

void Seq_InstallHooks() {
    // The sprite holds its sequence outside script values: pinned until the sprite lets it go.
    Sprite_LoadSequence = [](const GameDataImage& image, uint32_t record, float* x_origin, float* y_origin,
                             std::string* error) -> CSequence* {
        // The record lies in the sprite chunk; its offsets are file offsets, so the reader spans
        // the whole image.
        GameDataChunk whole{"SPRT", 0, static_cast<uint32_t>(image.Size())};
        ChunkReader r(image, whole);
        r.Seek(record);
        // The new sequence is registered before its record is read, so it is already a root while
        // loading runs. The failure path must undo this, since its caller gets null and has
        // nothing to free.
        auto* sequence = new CSequence();
        GC_AddGlobalObject(sequence);
        // The reader is tested first, so a bad record offset fails before any loading starts.
        if (!r.Ok() || !CSequence::LoadFromRecord(sequence, &r)) {
            *error = r.Error();
            GC_RemoveGlobalObject(sequence);
            return nullptr;
        }
        *x_origin = sequence->m_xOrigin;
        *y_origin = sequence->m_yOrigin;
        return sequence;
    };
    Sprite_FreeSequence = [](CSequence* sequence) { GC_RemoveGlobalObject(sequence); };
    // Entries are appended to `info` and nothing is cleared, so the caller should pass an empty
    // one. A null sequence returns false and leaves it untouched.
    Sprite_SequenceInfo = [](const CSequence* sequence, SpriteSequenceInfo* info) {
        if (!sequence) return false;
        info->speed = sequence->m_playbackSpeed;
        info->speedType = sequence->m_playbackSpeedType;
        // A keyframe shows what its first channel holds.
        if (const auto* store = sequence->m_messageEventKeyframes) {
            info->hasMessages = true;
            for (int32_t k = 0; k < store->m_count; ++k) {
                const auto* keyframe = store->At(k);
                const CMessageEventKey* key = keyframe ? keyframe->FirstKey() : nullptr;
                if (!key) continue;
                // Each message gets its own entry: a key at frame 12 with two messages adds two
                // entries at 12. A null message is added as empty text.
                for (int32_t m = 0; m < key->m_messageCount; ++m)
                    info->messages.emplace_back(keyframe->Frame(),
                                                key->m_messages[m] ? key->m_messages[m] : "");
            }
        }
        // Frames come from the sequence's first track only. If its resolved store holds another
        // key kind, the cast gives null, hasFrames is false and the loop does not run.
        if (sequence->HasSpriteFramesTrack()) {
            const auto* store = dynamic_cast<const CKeyFrameStore<CSpriteFramesTrackKey*>*>(
                CSequenceBaseTrack::ResolveKeyframeStore(sequence->m_tracksFirst));
            info->hasFrames = store != nullptr;
            for (int32_t k = 0; store && k < store->m_count; ++k) {
                const auto* keyframe = store->At(k);
                const CSpriteFramesTrackKey* key = keyframe ? keyframe->FirstKey() : nullptr;
                if (key) info->frames.emplace_back(keyframe->Frame(), key->m_imageIndex);
            }
        }
        return true;
    };
    GC_AddSequenceRoots = CSequenceManager::MarkPending;
    TimeLine_GetName = [](int index) { return TimeLine_NameOf(index); };
}

// Ties each four-letter chunk tag to its load function and a second function for the same data.
void Seq_RegisterChunkReaders() {
    Runner_RegisterChunkReader("ACRV", AnimCurve_Load, AnimCurve_FreeAll);
    Runner_RegisterChunkReader("SEQN", Sequence_Load, Sequence_ResetLoaded);
    Runner_RegisterChunkReader("TMLN", TimeLine_Load, TimeLine_Init);
}
