#include "core/random.h"

namespace {

constexpr Well512 SeededWith(uint32_t seed) {
    Well512 generator{};
    generator.Seed(seed);
    return generator;
}

// Constant-initialised, so it is seeded with 0 before any code runs, with no constructor whose
// order among the other units could matter.
constinit Well512 g_random = SeededWith(0);

}  // namespace

uint32_t Random_Seed(uint32_t seed) {
    g_random.Seed(seed);
    return seed;
}

uint32_t Random_GetSeed() {
    return g_random.seed;
}

uint32_t Random_Next() {
    return g_random.Next();
}

double Random_Real(double max) {
    return g_random.Real(max);
}

uint32_t Random_Int(int32_t max) {
    return g_random.Int(max);
}

Well512 Random_GetState() {
    return g_random;
}

void Random_SetState(const Well512& state) {
    g_random = state;
    g_random.index &= 15;
}
