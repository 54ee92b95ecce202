// Vector sprite data as ".hbs" files and "SPRT" bodies carry it: read into a run-time sprite and
// into one that came with the game data, so both commit paths run on whatever the block holds.
#include "draw/sprite.h"
#include "draw/vector_sprite.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const bool from_game_data : {false, true}) {
        CSprite sprite;
        sprite.m_vectorLoaded = from_game_data;
        VectorDataError error;
        if (sprite.LoadVectorData(data, data + size, 3, 4, &error)) sprite.m_type = kSpriteVector;
        sprite.Clear();
    }
    return 0;
}
