// A real OpenGL context for rendering tests: an off-screen GLX pbuffer on the test display, made
// current on construction. Stands in for the game window until the runner opens one.
#pragma once

#include <cstdint>
#include <memory>

namespace tessel_test {

class GlContext {
public:
    GlContext(int width, int height);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // False (with the reason in Error()) when no display or no suitable configuration exists.
    bool Ok() const;
    const char* Error() const;
    int Width() const { return width_; }
    int Height() const { return height_; }

    // One pixel as the colour word 0xAABBGGRR, x and y from the bottom left.
    uint32_t Pixel(int x, int y) const;
    // Pixel at a point given in clip coordinates (-1..1).
    uint32_t PixelAt(float clipX, float clipY) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int width_;
    int height_;
};

}  // namespace tessel_test
