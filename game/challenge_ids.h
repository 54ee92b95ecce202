// The game's two challenges on the online service: public identifiers, not secrets. They come with
// the game's registration; these are the values of this deployment.
#pragma once

namespace game {

constexpr const char* kChallengeIdNormal = "5c0a6f2e-8d41-4b7a-9e13-2f6b8c4d7a01";
constexpr const char* kChallengeIdHard = "5c0a6f2e-8d41-4b7a-9e13-2f6b8c4d7a02";

}  // namespace game
