// A stand-in for a native extension: it links nothing of the runtime, so its mixer calls reach the
// program that loads it through the dynamic linker.
#include "audio/mixer.h"

extern "C" __attribute__((visibility("default"))) int MixerProbe_GenSources(int count, uint32_t* ids) {
    alGenSources(count, ids);
    return alGetError();
}
