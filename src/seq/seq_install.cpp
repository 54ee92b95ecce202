#include "seq/seq_install.h"

#include "draw/hooks.h"
#include "seq/sequence_manager.h"

void Seq_InstallHooks() {
    Sprite_LoadSequence = [](const uint8_t* record, float* x_origin, float* y_origin) {
        auto* sequence = new CSequence();
        sequence->Load(record);
        *x_origin = sequence->m_xOrigin;
        *y_origin = sequence->m_yOrigin;
        return sequence;
    };
    Sprite_FreeSequence = [](CSequence* sequence) { delete sequence; };
}
