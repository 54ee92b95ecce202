// Drawing read back: an event drawn alone into a 256 x 256 surface cleared to opaque black, and
// its pixels.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/memory_manager.h"
#include "game/game_code.h"
#include "gfx/buffer_surface.h"

namespace game_test {

constexpr int kSize = 256;
// A surface's pixels as 0xAABBGGRR, with the lit runs of a row or a column.
struct Canvas {
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * kSize + x)]; }
    uint32_t Colour(int x, int y) const { return At(x, y) & 0xFFFFFF; }
    bool Lit(int x, int y) const { return (At(x, y) & 0xFFFFFF) != 0; }
    // [first, last] of each lit run along row y (or column x).
    std::vector<std::pair<int, int>> Runs(int fixed, bool row) const {
        std::vector<std::pair<int, int>> runs;
        for (int i = 0; i < kSize; ++i) {
            const bool lit = row ? Lit(i, fixed) : Lit(fixed, i);
            if (!lit) continue;
            if (!runs.empty() && runs.back().second == i - 1)
                runs.back().second = i;
            else
                runs.push_back({i, i});
        }
        return runs;
    }
    std::vector<std::pair<int, int>> Row(int y) const { return Runs(y, true); }
    std::vector<std::pair<int, int>> Column(int x) const { return Runs(x, false); }
};

// Each channel within `tolerance` of the other's.
inline bool Near(uint32_t a, uint32_t b, int tolerance = 2) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

// The event drawn alone into a surface cleared to opaque black.
template <typename Draw>
Canvas Render(Draw draw) {
    const game::Value surface =
        game::CallBuiltin(nullptr, nullptr, "surface_create", game::Num(kSize), game::Num(kSize));
    game::CallBuiltin(nullptr, nullptr, "surface_set_target", surface.v);
    game::CallBuiltin(nullptr, nullptr, "draw_clear_alpha", game::Num(0), game::Num(1));
    draw();
    game::CallBuiltin(nullptr, nullptr, "surface_reset_target");
    Canvas canvas;
    uint8_t* rgba = Surface_ReadAllPixels(static_cast<int32_t>(surface.Real()));
    EXPECT_NE(rgba, nullptr);
    if (rgba) {
        canvas.pixels.resize(kSize * kSize);
        for (size_t i = 0; i < canvas.pixels.size(); ++i)
            canvas.pixels[i] =
                static_cast<uint32_t>(rgba[4 * i]) | static_cast<uint32_t>(rgba[4 * i + 1]) << 8 |
                static_cast<uint32_t>(rgba[4 * i + 2]) << 16 | static_cast<uint32_t>(rgba[4 * i + 3]) << 24;
        MemoryManager::Free(rgba);
    }
    game::CallBuiltin(nullptr, nullptr, "surface_free", surface.v);
    return canvas;
}
}  // namespace game_test
