// Glyph drawing costs on a real window under Xvfb: a screen of 2000 characters (40 lines of 50)
// with a page font and with a warm run-time font (DejaVu Sans, 24 pt), against a peer that writes
// six vertices per character into a std::vector; and the cache-thrash frame of 400 distinct
// glyphs on 368 cells against a peer that loads and renders every glyph with FreeType each frame
// and uploads its cell. The batch is emptied, not drawn, after each screen, so the figures are the
// drawers' own. Then framed layout: a justified paragraph against a hand-written greedy wrap.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_allocations.h"
#include "core/game_data_reader.h"
#include "core/game_header.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/utf8.h"
#include "draw/font.h"
#include "draw/text.h"
#include "gfx/gl_draw.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_core.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "pack/chunk_writers.h"
#include "pack/font_chunk_writer.h"
#include "platform/linux_window.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 40;
constexpr int kColumns = 50;
constexpr int kThrashGlyphs = 400;
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool StartWindow() {
    static const bool ok = [] {
        CreateDesktopWindow(640, 640);
        return Window_GetDisplay() && GR_D3D_Init(nullptr, 640, 640, 0);
    }();
    return ok;
}

// 50 printable characters per line, varied so kerning pairs come up.
const std::vector<std::u32string>& Screen() {
    static const std::vector<std::u32string> lines = [] {
        std::vector<std::u32string> out;
        const std::u32string source =
            U"AVATAR Vespertune beats at 130 bpm; WAVE 07 - SCORE 0012345 LIVES 12 ";
        for (int l = 0; l < kLines; ++l) {
            std::u32string line;
            for (int c = 0; c < kColumns; ++c) line += source[(l * 7 + c) % source.size()];
            out.push_back(line);
        }
        return out;
    }();
    return lines;
}

void DrawScreen(CFontTK* font) {
    const auto& lines = Screen();
    for (int l = 0; l < kLines; ++l)
        font->Draw(reinterpret_cast<const uint32_t*>(lines[l].c_str()), 0xFFFFFF, 4,
                   static_cast<float>(l * 16), 1);
}

// DejaVu Sans at 24 pt rasterised onto a page and loaded as game-data font 0.
CFontTK* PageFont() {
    static std::vector<uint8_t> bytes;
    static CFontTK* font = [] {
        pack::FontRecord record;
        record.name = "fnt_bench";
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        std::string error;
        if (!pack::RasteriseFont(kDejaVu, 24, 32, 127, &record, &rgba, &w, &h, &error))
            return (CFontTK*)nullptr;
        record.page_entry = 0;
        pack::TexturePageEntry entry;
        entry.fields[2] = entry.fields[6] = entry.fields[8] = static_cast<uint16_t>(w);
        entry.fields[3] = entry.fields[7] = entry.fields[9] = static_cast<uint16_t>(h);
        pack::GameDataWriter writer;
        pack::WriteTexturePageChunk(writer, {entry});
        pack::WriteFontChunk(writer, {record}, true);
        bytes = writer.Build();
        GameDataImage image(bytes.data(), bytes.size());
        std::vector<GameDataChunk> chunks;
        if (!image.Chunks(&chunks, &error)) return (CFontTK*)nullptr;
        const int page = Texture_CreateFromRGBA(w, h, rgba.data());
        for (const GameDataChunk& c : chunks) {
            if (std::string(c.tag) == "TPAG") {
                auto* e =
                    reinterpret_cast<TPageEntry*>(bytes.data() + LE_ReadU32(bytes.data() + c.offset + 4));
                e->tp = static_cast<int16_t>(page);
            }
        }
        BytecodeVersion = 17;
        for (const GameDataChunk& c : chunks)
            if (std::string(c.tag) == "FONT" && !Font_Load(image, c, &error)) return (CFontTK*)nullptr;
        return Font_Data(0);
    }();
    return font;
}

// DejaVu Sans at 24 pt added at run time from a bundle folder of its own.
CFontTK* RuntimeFont() {
    static CFontTK* font = [] {
        char dir[] = "/tmp/tessel-bench-text-XXXXXX";
        if (!mkdtemp(dir)) return (CFontTK*)nullptr;
        fs::create_directories(fs::path(dir) / "assets");
        fs::copy_file(kDejaVu, fs::path(dir) / "assets" / "dejavusans.ttf");
        const fs::path old = fs::current_path();
        fs::current_path(dir);
        const int id = Font_AddFile("DejaVuSans.ttf", false, false, 32, 127, 24);
        fs::current_path(old);
        return Font_Data(id);
    }();
    return font;
}

bool Ready(benchmark::State& state, CFontTK* font) {
    if (!StartWindow()) {
        state.SkipWithError("no X display with GL (run under Xvfb)");
        return false;
    }
    if (!font) {
        state.SkipWithError("the font could not be built");
        return false;
    }
    return true;
}

void BM_ScreenPageFont(benchmark::State& state) {
    if (!StartWindow() || !Ready(state, PageFont())) return;
    CFontTK* font = PageFont();
    for (auto _ : state) {
        DrawScreen(font);
        Graphics_ResetBatch();
    }
    state.SetItemsProcessed(state.iterations() * kLines * kColumns);
}
BENCHMARK(BM_ScreenPageFont)->Unit(benchmark::kMicrosecond);

void BM_ScreenRuntimeFontWarm(benchmark::State& state) {
    if (!StartWindow() || !Ready(state, RuntimeFont())) return;
    CFontTK* font = RuntimeFont();
    DrawScreen(font);  // every glyph of the screen now has its cell
    Graphics_FlushBatch();
    for (auto _ : state) {
        DrawScreen(font);
        Graphics_ResetBatch();
    }
    state.SetItemsProcessed(state.iterations() * kLines * kColumns);
}
BENCHMARK(BM_ScreenRuntimeFontWarm)->Unit(benchmark::kMicrosecond);

// The peer: six vertices per character pushed into a vector from a fixed advance table.
void BM_ScreenPeerVector(benchmark::State& state) {
    std::vector<TexturedVertex> vertices;
    const auto& lines = Screen();
    for (auto _ : state) {
        vertices.clear();
        for (int l = 0; l < kLines; ++l) {
            float x = 4;
            const float y = static_cast<float>(l * 16);
            for (char32_t c : lines[l]) {
                const float u = static_cast<float>(c & 15) / 16, v = static_cast<float>(c >> 4) / 16;
                const float r = x + 12, b = y + 28;
                vertices.push_back({u, v, 0xFFFFFFFFu, x, y, 0});
                vertices.push_back({u + 0.0625f, v, 0xFFFFFFFFu, r, y, 0});
                vertices.push_back({u + 0.0625f, v + 0.0625f, 0xFFFFFFFFu, r, b, 0});
                vertices.push_back({u + 0.0625f, v + 0.0625f, 0xFFFFFFFFu, r, b, 0});
                vertices.push_back({u, v + 0.0625f, 0xFFFFFFFFu, x, b, 0});
                vertices.push_back({u, v, 0xFFFFFFFFu, x, y, 0});
                x += 13;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines * kColumns);
}
BENCHMARK(BM_ScreenPeerVector)->Unit(benchmark::kMicrosecond);

std::vector<uint32_t> ThrashCodes(CFontTK* font) {
    std::vector<uint32_t> codes;
    for (int i = 1; i < font->glyphCount && static_cast<int>(codes.size()) < kThrashGlyphs; ++i)
        if (font->glyphs[i]->code > 32) codes.push_back(font->glyphs[i]->code);
    return codes;
}

// Where a thrash frame puts its glyphs: outside the window, so the quads are drawn but fill no
// pixel and the figure is the cache's own; or on the window, with the fill of 400 quads.
float ThrashX(const benchmark::State& state) {
    return state.range(0) ? 10.0f : -200.0f;
}
void ThrashArgs(benchmark::internal::Benchmark* b) {
    b->ArgName("on_window")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// 400 distinct glyphs a frame on 368 cells: every frame renders and uploads again.
void BM_CacheThrashFrame(benchmark::State& state) {
    if (!StartWindow() || !Ready(state, RuntimeFont())) return;
    CFontTK* font = RuntimeFont();
    const std::vector<uint32_t> codes = ThrashCodes(font);
    const float x = ThrashX(state);
    double draws = 0;
    for (auto _ : state) {
        Graphics_ResetDrawCallCount();
        ++g_GPUFrameCount;
        for (uint32_t c : codes) {
            const uint32_t text[] = {c, 0};
            font->Draw(text, 0xFFFFFF, x, 10, 1);
        }
        Graphics_FlushBatch();
        draws += Graphics_GetDrawCallCount();
    }
    state.counters["cells"] = font->cache.cellCount;
    state.counters["draws_per_frame"] = draws / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CacheThrashFrame)->Apply(ThrashArgs);

// The peer: FT_Load_Glyph and FT_Render_Glyph for each of the 400 characters every frame, plus
// the upload of one cell per character that the cache pays when it thrashes. On the window it
// also draws one quad per character from its cells, as the cache's frame does.
void BM_CacheThrashPeerFreeType(benchmark::State& state) {
    if (!StartWindow() || !Ready(state, RuntimeFont())) return;
    const std::vector<uint32_t> codes = ThrashCodes(RuntimeFont());
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, kDejaVu, 0, &face) ||
        FT_Set_Char_Size(face, 0, 24 * 64, 96, 96)) {
        state.SkipWithError("FreeType could not open the face");
        return;
    }
    const int cells = Texture_CreateBlank(1024, 1024, false, false, 0);
    // Resident on the GPU, or the region updates would upload nothing.
    Texture_Bind(cells);
    GLTexture* texture = Texture_GetGLTexture(cells);
    if (!texture || texture->glName < 0) {
        state.SkipWithError("the peer's texture is not resident");
        return;
    }
    const FontGlyphCache& cache = RuntimeFont()->cache;
    const bool draw = state.range(0) != 0;
    for (auto _ : state) {
        int i = 0;
        for (uint32_t c : codes) {
            FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
            const int x = 2 + (i % 16) * (cache.cellWidth + 2),
                      y = 2 + (i / 16 % 23) * (cache.cellHeight + 2);
            Texture_UpdateRegion(texture, x, y, cache.cellWidth, cache.cellHeight);
            if (draw) {
                auto* v = static_cast<TexturedVertex*>(
                    Graphics_ReserveVertices(kPrimTriangleList, texture, sizeof(TexturedVertex), 6));
                const float u0 = static_cast<float>(x) / 1024, v0 = static_cast<float>(y) / 1024;
                const float u1 = u0 + static_cast<float>(cache.cellWidth) / 1024,
                            v1 = v0 + static_cast<float>(cache.cellHeight) / 1024;
                const float l = 10, t = 10, r = l + static_cast<float>(cache.cellWidth),
                            b = t + static_cast<float>(cache.cellHeight);
                v[0] = {u0, v0, 0xFFFFFFFFu, l, t, 0};
                v[1] = {u1, v0, 0xFFFFFFFFu, r, t, 0};
                v[2] = v[3] = {u1, v1, 0xFFFFFFFFu, r, b, 0};
                v[4] = {u0, v1, 0xFFFFFFFFu, l, b, 0};
                v[5] = v[0];
            }
            ++i;
        }
        Graphics_FlushBatch();
    }
    Texture_Free(cells);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_CacheThrashPeerFreeType)->Apply(ThrashArgs);

// A 600-character paragraph wrapped at 300 pixels and justified with the page font, against a
// hand-written greedy wrap doing the same work into buffers it keeps: the text decoded, each word
// measured with TextWidthN, runs of spaces collapsed, and each line's position, width and gap.
constexpr int kFramedWidth = 300;

const std::string& Paragraph() {
    static const std::string text = [] {
        const char* words[] = {"beat",   "on", "the", "downbeat", "cannon", "turns", "north", "enemies",
                               "arrive", "at", "130", "bpm",      "and",    "the",   "score", "climbs"};
        std::string out;
        for (int i = 0; out.size() < 600; ++i) {
            if (!out.empty()) out += i % 7 == 0 ? "   " : " ";
            out += words[(i * 5) % 16];
        }
        out.resize(600);
        return out;
    }();
    return text;
}

void BM_LayoutFramedJustified(benchmark::State& state) {
    if (!StartWindow() || !Ready(state, PageFont())) return;
    g_ActiveFont = PageFont();
    FramedLayout layout;
    layout.frameWidth = kFramedWidth;
    layout.frameHeight = 400;
    layout.alignment = 3;
    layout.wrap = true;
    TStringList list;
    int lines = 0;
    {
        Allocations allocations(state);
        for (auto _ : state) {
            Text_LayoutFramed(Paragraph().c_str(), &list, layout, nullptr, nullptr);
            lines = list.count;
            benchmark::DoNotOptimize(list.head);
        }
    }
    state.counters["lines"] = lines;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Paragraph().size()));
}
BENCHMARK(BM_LayoutFramedJustified)->Unit(benchmark::kMicrosecond);

struct PeerLine {
    const uint32_t* text;
    float y, width, gap;
    int words;
};

void BM_LayoutFramedPeerGreedy(benchmark::State& state) {
    if (!StartWindow() || !Ready(state, PageFont())) return;
    const CFontTK* font = PageFont();
    std::vector<uint32_t> buffer(Paragraph().size() + 1);
    std::vector<PeerLine> lines;
    lines.reserve(64);
    const auto frame = static_cast<float>(kFramedWidth);
    const float spaceW = static_cast<float>(font->GetShift(32));
    const float step = static_cast<float>(font->LineHeight());
    for (auto _ : state) {
        const char* cursor = Paragraph().c_str();
        int n = 0;
        while (uint32_t c = UTF8_Decode(&cursor)) buffer[n++] = c;
        buffer[n] = 0;
        uint32_t* p = buffer.data();
        lines.clear();
        int start = 0, pos = 0, cut = 0, words = 0;
        float lineW = 0, y = 0;
        while (pos < n) {
            int end = pos;
            while (end < n && p[end] != 32) ++end;
            const float w = font->TextWidthN(p + pos, end - pos, 0);
            if (lineW + w > frame && words > 0) {
                p[cut] = 0;
                lines.push_back({p + start, y, lineW, 0, words});
                y += step;
                start = pos;
                lineW = w;
                words = 1;
            } else {
                lineW += (words > 0 ? spaceW : 0) + w;
                ++words;
            }
            cut = end;
            int spaces = end;
            while (spaces < n && p[spaces] == 32) ++spaces;
            if (spaces - end >= 2) {
                std::memmove(p + end + 1, p + spaces, sizeof(uint32_t) * (n - spaces));
                n -= spaces - end - 1;
                p[n] = 0;
                pos = end + 1;
            } else {
                pos = spaces;
            }
        }
        lines.push_back({p + start, y, font->TextWidthN(p + start, n - start, 0), 0, words});
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].words >= 2)
                lines[i].gap = (frame - lines[i].width) / static_cast<float>(lines[i].words - 1);
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Paragraph().size()));
}
BENCHMARK(BM_LayoutFramedPeerGreedy)->Unit(benchmark::kMicrosecond);

}  // namespace
