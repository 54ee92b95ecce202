#include "draw/font.h"

#include <memory>

const DefaultFontDescription g_DefaultFontDescription = {8, 16};

namespace {

std::vector<std::unique_ptr<CFontTK>>& Fonts() {
    static std::vector<std::unique_ptr<CFontTK>> fonts;
    return fonts;
}

}  // namespace

CFontTK::CFontTK(int advance, int lineHeight) : advance(advance), lineHeight(lineHeight) {}

CFontTK::CFontTK(const DefaultFontDescription& description)
    : advance(description.advance), lineHeight(description.lineHeight), fromDescription(true) {}

CFontTK::CFontTK(int textureId)
    : advance(g_DefaultFontDescription.advance),
      lineHeight(g_DefaultFontDescription.lineHeight),
      textureId(textureId) {}

int CFontTK::GetAdvance(uint32_t codePoint) const {
    return codePoint == 0 ? 0 : advance;
}

int CFontTK::TextWidth(const uint32_t* text, int spacing) const {
    int width = 0;
    for (const uint32_t* p = text; *p; ++p)
        width = static_cast<int>(static_cast<float>(width) + static_cast<float>(GetAdvance(*p)) * xScale) +
                spacing;
    return width;
}

int CFontTK::TextHeight(const uint32_t*) const {
    return static_cast<int>(static_cast<float>(lineHeight) * yScale);
}

void CFontTK::Record(FontLineDraw::Kind kind, const uint32_t* text, const uint32_t (&colours)[4], float x,
                     float y, float xscale, float yscale, float angle, float alpha) {
    if (!recordDraws) return;
    FontLineDraw call{
        kind, std::u32string(reinterpret_cast<const char32_t*>(text)), {}, x, y, xscale, yscale, angle,
        alpha};
    for (int i = 0; i < 4; ++i) call.colour[i] = colours[i];
    drawn.push_back(std::move(call));
}

void CFontTK::Draw(const uint32_t* text, uint32_t colour, float x, float y, float alpha) {
    Record(FontLineDraw::kPlain, text, {colour, 0, 0, 0}, x, y, 1, 1, 0, alpha);
}

void CFontTK::DrawTransformed(const uint32_t* text, uint32_t colour, float x, float y, float xscale,
                              float yscale, float angle, float alpha) {
    Record(FontLineDraw::kTransformed, text, {colour, 0, 0, 0}, x, y, xscale, yscale, angle, alpha);
}

void CFontTK::DrawColour(const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float x,
                         float y, float alpha) {
    Record(FontLineDraw::kColour, text, {c1, c2, c3, c4}, x, y, 1, 1, 0, alpha);
}

void CFontTK::DrawTransformedColour(const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                    float x, float y, float xscale, float yscale, float angle, float alpha) {
    Record(FontLineDraw::kTransformedColour, text, {c1, c2, c3, c4}, x, y, xscale, yscale, angle, alpha);
}

bool Font_Exists(int index) {
    return Font_Data(index) != nullptr;
}

CFontTK* Font_Data(int index) {
    if (index < 0 || static_cast<size_t>(index) >= Fonts().size()) return nullptr;
    return Fonts()[static_cast<size_t>(index)].get();
}

int Font_AddForTest(CFontTK* font) {
    Fonts().emplace_back(font);
    return static_cast<int>(Fonts().size()) - 1;
}

void Font_ClearForTest() {
    Fonts().clear();
}
