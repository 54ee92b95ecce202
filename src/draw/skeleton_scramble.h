// The value added to every byte of a skeletal sprite's embedded JSON and atlas texts, so that the
// texts are not plain in the game data. The game-data writer adds it; the loader subtracts it.
#pragma once

#include <cstdint>

constexpr uint8_t kSkeletonScramble = 0x5B;
