// A small game written with tessel-pack: the seed of the game-data target and the running game the
// saved-game target loads into. Nothing here needs the runtime, so the seed writer shares it.
#pragma once

#include <cstdint>
#include <vector>

namespace fuzz_game {

// Header, objects, paths, tags, languages and two rooms with views, backgrounds, instances and
// tiles; with `layers` the rooms also carry layers (background, instances, assets, tilemap).
std::vector<uint8_t> Build(bool layers);

// The header, then the graphics chunks: texture pages and textures (a PNG and a QOI page),
// sprites with masks and a nine-slice, a tileset, a font, texture groups and embedded images.
std::vector<uint8_t> BuildGraphics();

}  // namespace fuzz_game
