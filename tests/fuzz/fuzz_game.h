// A small game written with tessel-pack: the seed of the game-data target and the running game the
// saved-game target loads into. Nothing here needs the runtime, so the seed writer shares it.
#pragma once

#include <cstdint>
#include <vector>

namespace fuzz_game {

// Header, objects, paths, tags, languages and two rooms with views, backgrounds, instances and
// tiles; with `layers` the rooms also carry layers (background, instances, assets, tilemap).
std::vector<uint8_t> Build(bool layers);

}  // namespace fuzz_game
