#include "seq/seq_install.h"

#include "core/chunk_registry.h"
#include "core/gc_roots.h"
#include "draw/hooks.h"
#include "seq/anim_curve.h"
#include "seq/sequence_manager.h"

void Seq_InstallHooks() {
    // The sprite holds its sequence outside script values: pinned until the sprite lets it go.
    Sprite_LoadSequence = [](const uint8_t* record, float* x_origin, float* y_origin) {
        auto* sequence = new CSequence();
        GC_AddGlobalObject(sequence);
        sequence->Load(record);
        *x_origin = sequence->m_xOrigin;
        *y_origin = sequence->m_yOrigin;
        return sequence;
    };
    Sprite_FreeSequence = [](CSequence* sequence) { GC_RemoveGlobalObject(sequence); };
}

void Seq_RegisterChunkReaders() {
    Runner_RegisterChunkReader("ACRV", AnimCurve_Load, AnimCurve_FreeAll);
}
