// A small skeleton for the skeletal sprite tests, its atlas text, and its loading through the
// embedded body that tessel-pack writes for a "SPRT" skeleton entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/skeleton_writer.h"

class CSkeletonSprite;

namespace tessel_test {

// Bones root > arm (x 10) > hand (x 5); slots "body" (root, "body"), "hand" (hand, "fist") and
// "empty" (arm, none); skins "default" (body, fist) and "armour" (gauntlet on hand); events
// "step" (3, 1.5, "thud") and "beep" (no string); animations "walk" (1 s: arm turns 0 to 90,
// "step" at 0.5 and "beep" at 1.0), "run" (1.5 s) and "pose" (no timelines).
pack::SkeletonDesc SmallSkeleton();
// Page "hero.png" (64 x 64) with regions body, fist and gauntlet; `pages` - 1 more pages follow.
std::string SmallAtlas(int pages = 1);

// One root bone and a slot "b<n>" per polygon (x, y pairs, y down as drawn) holding a bounding
// box "box<n>", drawn in the order given.
pack::SkeletonDesc BoundsSkeleton(const std::vector<std::vector<float>>& polygons);

// A skeleton body as the game data holds it (texts scrambled), kept while its textures live.
struct SkeletonBody {
    std::vector<uint8_t> bytes;
    // Calls the loader of the body's form.
    void LoadInto(CSkeletonSprite& skeleton) const;
};
SkeletonBody MakeSkeletonBody(const std::string& json, const std::string& atlas,
                              const std::vector<pack::SkeletonBodyTexture>& textures = {},
                              int32_t version = 3);
// The small skeleton without textures: pages have none.
SkeletonBody SmallSkeletonBody();
// The small skeleton over one opaque white 64 x 64 page, so its regions draw.
SkeletonBody TexturedSmallSkeletonBody();
// BoundsSkeleton without textures.
SkeletonBody BoundsSkeletonBody(const std::vector<std::vector<float>>& polygons);

}  // namespace tessel_test
