// The process-wide pseudo-random generator (WELL512a). Scripts can set its seed, so the exact
// sequence for a seed is part of a game's behaviour and must never change.
#pragma once

#include <cstdint>

// One WELL512a generator. The process-wide one behind the Random_* functions is seeded with 0
// before main; separate ones serve tests and anything that must not disturb the script sequence.
struct Well512 {
    uint32_t state[16];
    uint32_t index;  // 0 to 15
    uint32_t seed;   // the last seed given, as given

    // Fills the state from a linear congruential sequence started at the seed.
    constexpr void Seed(uint32_t s) {
        uint32_t x = s;
        for (uint32_t& word : state) {
            x = (x * 214013u + 2531011u) >> 16;
            word = x;
        }
        index = 0;
        seed = s;
    }

    constexpr uint32_t Next() {
        uint32_t a = state[index];
        uint32_t c = state[(index + 13) & 15];
        const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
        c = state[(index + 9) & 15];
        c ^= c >> 11;
        a = state[index] = b ^ c;
        const uint32_t d = a ^ ((a << 5) & 0xDA442D20u);
        index = (index + 15) & 15;
        a = state[index];
        state[index] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
        return state[index];
    }

    // In [0, max) for a positive max: the output scaled by 2^-32 never reaches 1.
    double Real(double max) { return Next() / 4294967296.0 * max; }

    // The output modulo |max|. A max of 0 still draws a number, so the sequence does not depend on
    // it, and gives 0; the most negative max counts as 2^31.
    uint32_t Int(int32_t max) {
        const uint32_t bits = Next();
        const uint32_t modulus = max < 0 ? 0u - static_cast<uint32_t>(max) : static_cast<uint32_t>(max);
        return modulus == 0 ? 0 : bits % modulus;
    }
};

// The process-wide generator. It takes no lock.
uint32_t Random_Seed(uint32_t seed);  // returns the seed
uint32_t Random_GetSeed();            // the last seed given to Random_Seed, 0 at start
uint32_t Random_Next();
double Random_Real(double max);
uint32_t Random_Int(int32_t max);
// The whole generator (last seed, index and 16 state words), so a recording can restart the
// sequence where it was taken. An index outside 0..15 is wrapped into range.
Well512 Random_GetState();
void Random_SetState(const Well512& state);
