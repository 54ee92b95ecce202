/*
 * Draws a sprite at a target size by cutting it into three by three cells along four borders, and
 * offers the settings to scripts as properties of a native class. Setters that change the cut or
 * the tiling mark the cached mesh dirty. Draw sends a sprite whose tile modes are all zero
 * straight to the vertex batch as one 54-vertex grid; otherwise it rebuilds the mesh when its key
 * has changed and has DrawGeometry place it. Both paths find the pixels through SourceOf, cut each
 * axis with CutAxis and position the result with Placement. NineSlice_MapAxis applies the same cut
 * to a single coordinate.
 */
#include "draw/nine_slice.h"

#include <algorithm>
#include <cmath>

#include "core/console.h"
#include "core/conversions.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/native_class.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "draw/sprite.h"
#include "gfx/graphics_core.h"
#include "gfx/matrix.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"

namespace {

HbObjectBase* g_nineSlicePrototype = nullptr;

// Property callbacks get the object typed as CInstance*. The step through HbObjectBase lets the
// static_cast go from base to derived class. The object's kind is not tested, so this is for the
// accessors in kNineSliceProperties.
CNineSliceData* Self(CInstance* self) {
    return static_cast<CNineSliceData*>(reinterpret_cast<HbObjectBase*>(self));
}

// Guards the properties that hold one value: kArrayNoIndex means the script named the property
// without a subscript. On false the accessors return with the setting and the result as they were.
bool WholeOnly(int64_t index) {
    if (index == kArrayNoIndex) return true;
    Runtime_Error("trying to index a property which is not an array");
    return false;
}

// The unsigned cast folds both bounds into one test: -1 becomes the largest uint64 value and fails
// like an index past the end. Callers must sort out kArrayNoIndex first, since it stands for the
// whole array.
bool ModeIndex(int64_t index) {
    if (static_cast<uint64_t>(index) < kNineSliceTileModes) return true;
    Runtime_Error("trying to access index %d from an array with %d elements", static_cast<int>(index),
                  kNineSliceTileModes);
    return false;
}

// The member pointer is a template argument, so each border gets its own plain function whose
// address fits the property table.
template <int32_t CNineSliceData::*Field>
RValue& BorderGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (WholeOnly(NativeClass_GetterIndex(argc, args))) result = RValue_Real(Self(self)->*Field);
    return result;
}

// The cuts depend on the borders, so storing a new one has to dirty the mesh; otherwise the tiled
// path would go on drawing the old cut.
template <int32_t CNineSliceData::*Field>
RValue& BorderSet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (argc < 1 || !WholeOnly(NativeClass_SetterIndex(args))) return result;
    CNineSliceData* n = Self(self);
    n->*Field = RValue_ToInt32(args[0]);
    n->m_geometry.dirty = true;
    return result;
}

// Draw does not test the flag, so honouring it is up to the code that calls Draw.
RValue& EnabledGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (WholeOnly(NativeClass_GetterIndex(argc, args))) result = RValue_Real(Self(self)->m_enabled ? 1 : 0);
    return result;
}

// The cache does not depend on the flag.
RValue& EnabledSet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (argc >= 1 && WholeOnly(NativeClass_SetterIndex(args))) Self(self)->m_enabled = RValue_ToBool(args[0]);
    return result;
}

// With an index the result is that one mode; without one it is a new array holding them all.
RValue& TileModeGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    const CNineSliceData* n = Self(self);
    const int64_t index = NativeClass_GetterIndex(argc, args);
    if (index != kArrayNoIndex) {
        if (ModeIndex(index)) result = RValue_Real(n->m_tileModes[index]);
        return result;
    }
    // A copy: writing into it leaves the settings alone.
    RValue array;
    array.arr = RefDynamicArrayOfRValue::New();
    array.flags = 0;
    array.kind = kValueArray;
    // If the array cannot grow, no element is written and the script gets the array as New made
    // it.
    if (array.arr->Resize(kNineSliceTileModes))
        for (int i = 0; i < kNineSliceTileModes; ++i)
            *array.arr->ElementAt(i) = RValue_Real(n->m_tileModes[i]);
    result = array;
    // Freed after the assignment, not before: result has to take hold of the array while the local
    // still holds it.
    RValue_Free(&array);
    return result;
}

// Accepts one mode through an index or a whole array without one. The array's checks come before
// the first write, so a rejected array leaves the old modes in place.
RValue& TileModeSet(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    if (argc < 1) return result;
    CNineSliceData* n = Self(self);
    const int64_t index = NativeClass_SetterIndex(args);
    if (index != kArrayNoIndex) {
        if (!ModeIndex(index)) return result;
        n->m_tileModes[index] = RValue_ToInt32(args[0]);
        n->m_geometry.dirty = true;
        return result;
    }
    const RValue* value = args[0];
    // A value that is not an array is ignored without an error.
    if (value->Kind() != kValueArray) return result;
    if (!value->arr || !value->arr->m_items) {
        Runtime_Error("Invalid array passed to tilemode property");
        return result;
    }
    // A longer array passes; its extra elements are not read.
    if (value->arr->Length() < kNineSliceTileModes) {
        Runtime_Error("Array passed to tilemode property is too small - should have %d elements",
                      kNineSliceTileModes);
        return result;
    }
    for (int i = 0; i < kNineSliceTileModes; ++i) {
        int32_t mode = RValue_ToInt32(value->arr->ElementAt(i));
        // An unknown mode costs only its own entry: it is logged and replaced, and the rest of the
        // array is still applied.
        if (mode < kNineSliceStretch || mode > kNineSliceHide) {
            DebugConsole().Output(
                "Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode\n",
                mode);
            mode = kNineSliceStretch;
        }
        n->m_tileModes[i] = mode;
        n->m_geometry.dirty = true;
    }
    return result;
}

// Maps script names to getter and setter pairs. The constructor passes the table with its length
// taken by std::size, so a new row needs no other change.
const NativeProperty kNineSliceProperties[] = {
    {"left", &BorderGet<&CNineSliceData::m_left>, &BorderSet<&CNineSliceData::m_left>},
    {"top", &BorderGet<&CNineSliceData::m_top>, &BorderSet<&CNineSliceData::m_top>},
    {"right", &BorderGet<&CNineSliceData::m_right>, &BorderSet<&CNineSliceData::m_right>},
    {"bottom", &BorderGet<&CNineSliceData::m_bottom>, &BorderSet<&CNineSliceData::m_bottom>},
    {"enabled", &EnabledGet, &EnabledSet},
    {"tilemode", &TileModeGet, &TileModeSet},
};

// ---- drawing ----

// Where a frame's pixels lie: its trim inside the untrimmed frame and its page.
struct FrameSource {
    float xoff = 0, yoff = 0, cropW = 0, cropH = 0, pageX = 0, pageY = 0;
    TextureEntry* page = nullptr;
};

// A frame with a page entry takes its trim and page position from there. One without falls back to
// its own texture, taken as untrimmed and starting at 0, 0. The size_t cast makes a negative frame
// fail the bounds tests too. On false, out may be partly filled and must not be used.
bool SourceOf(const CSprite* s, int32_t frame, FrameSource* out) {
    const auto i = static_cast<size_t>(frame);
    const TPageEntry* e = i < s->m_frames.size() ? s->m_frames[i] : nullptr;
    int texture = -1;
    if (e) {
        texture = e->tp;
        out->xoff = e->xoffset;
        out->yoff = e->yoffset;
        out->cropW = e->cropWidth;
        out->cropH = e->cropHeight;
        out->pageX = e->x;
        out->pageY = e->y;
    } else {
        if (i < s->m_textures.size()) texture = s->m_textures[i];
        out->cropW = static_cast<float>(s->m_width);
        out->cropH = static_cast<float>(s->m_height);
    }
    if (!Texture_Exists(texture)) return false;
    out->page = Texture_GetEntry(texture);
    return out->page && out->page->texture;
}

// One axis of the target cut by the borders.
struct Axis {
    float sign = 1, size = 0;   // the target's sign and magnitude
    float first = 0, last = 0;  // the border sizes drawn (L, R)
    float factor = 0;           // centre stretch (fx)
    float source[4] = {};       // untrimmed source cuts
    float origin = 0;           // the origin scaled to the target, signed
};

// Borders keep their source size and the centre takes the rest. Frame 32 with borders 8 and 8 at
// target 100 gives source cuts 0, 8, 24, 32 and a centre factor of (100 - 16) / 16 = 5.25. At
// target 12 the low border stays 8, the high one shrinks to 4 and the factor is 0, so the centre
// vanishes. At target 5 only 5 units of the low border remain.
Axis CutAxis(float target, int32_t frame_size, int32_t low, int32_t high, int32_t origin) {
    Axis a;
    a.sign = target < 0 ? -1.0f : 1.0f;
    a.size = std::fabs(target);
    const auto l = static_cast<float>(low), r = static_cast<float>(high);
    // Widened before subtracting, because script-set borders could overflow 32 bits.
    const int64_t centre = int64_t{frame_size} - low - high;
    if (l > a.size) {
        a.first = a.size;
    } else if (l + r > a.size) {
        a.first = l;
        a.last = a.size - l;
    } else {
        a.first = l;
        a.last = r;
        // A centre of no width takes no stretch, so nothing lands past the target.
        a.factor = centre > 0 ? (a.size - l - r) / static_cast<float>(centre) : 0.0f;
    }
    // The source cuts use the drawn border sizes, so a border that had to shrink is cropped and
    // not squeezed: at target 12 above the last cut is 8 + 16 + 4 = 28.
    const auto c = static_cast<float>(centre);
    a.source[0] = 0;
    a.source[1] = a.first;
    a.source[2] = a.first + c;
    a.source[3] = a.first + c + a.last;
    // Scales by the whole target and not by the cells: origin 16 in a frame of 32 at target -100
    // becomes -50. A frame of size 0 would divide by zero.
    a.origin =
        frame_size != 0 ? a.size / static_cast<float>(frame_size) * static_cast<float>(origin) * a.sign : 0;
    return a;
}

// Alpha replaces the top byte of the colour. It is clamped before the cast, since converting a
// float outside the integer's range is undefined; 0.5 gives 127.5, stored as 127.
uint32_t VertexColour(uint32_t colour, float alpha) {
    const float a = alpha * 255.0f;
    const uint32_t byte = a > 255.0f ? 255u : (a < 0.0f ? 0u : static_cast<uint32_t>(a));
    return (colour & 0xFFFFFFu) | byte << 24;
}

// translation(-ox, -oy) x rotation x translation(x, y), the first left out without an origin.
Matrix4x4 Placement(float ox, float oy, float angle, float x, float y) {
    // Points are row vectors, so the translation sits in row 3. Adding x and y there after the
    // product moves the sprite once it has been rotated, leaving the position itself unrotated.
    Matrix4x4 to_origin{}, rotation{}, out{};
    Matrix_BuildRotationZ(rotation, angle);
    for (int i = 0; i < 4; ++i) to_origin.m[i][i] = 1;
    to_origin.m[3][0] = -ox;
    to_origin.m[3][1] = -oy;
    Matrix_Multiply(out, to_origin, rotation);
    out.m[3][0] += x;
    out.m[3][1] += y;
    return out;
}

// Tile i of a repeated region along one axis: its target span, cut at the region's end, and its
// source span, reversed for the odd tiles of a mirrored region.
struct TileSpan {
    float from, to, sourceFrom, sourceTo;
};
// skip and stop bound the part of the tile that the trimmed image covers. For tiles of 16 from 8
// to 92 with source 8 to 24, tile 5 starts at 88 and would reach 104; it is cut to 92 and its
// source to 8 + 16 * 4 / 16 = 12.
TileSpan Tile(float start, float end, int64_t i, float tile, float skip, float stop, float source_from,
              float source_to, bool mirror) {
    const float origin = start + static_cast<float>(i) * tile;
    TileSpan t{origin + skip, origin + stop, source_from, source_to};
    // Turning a tile round moves its trimmed margins to the opposite sides, so skip and stop trade
    // places along with the source ends.
    if (mirror && (i & 1)) t = {origin + (tile - stop), origin + (tile - skip), source_to, source_from};
    if (t.to > end) {
        t.sourceTo = t.sourceFrom + (t.sourceTo - t.sourceFrom) * (end - t.from) / (t.to - t.from);
        t.to = end;
    }
    return t;
}

// One axis of a stretched cell cut to the trimmed image: the source span [s0, s1] made local to
// it and the target span [d0, d1] cut in proportion. False when nothing of the cell is left.
bool TrimStretched(float offset, float crop, float* s0, float* s1, float* d0, float* d1) {
    // The target start moves by the share of the source that was trimmed, so it must be worked out
    // while *s0 still holds the untrimmed cut.
    if (offset > *s0) {
        *d0 += (*d1 - *d0) * (offset - *s0) / (*s1 - *s0);
        if (*d0 >= *d1) return false;
        *s0 = offset;
    }
    *s0 -= offset;
    if (*s0 > crop) return false;
    *s1 -= offset;
    // Source 8 to 24 on target 8 to 92 with offset 0 and crop 16 ends halfway through the cell:
    // the target end becomes 8 + 84 * 8 / 16 = 50.
    if (*s1 > crop) {
        *d1 = *d0 + (*d1 - *d0) * (crop - *s0) / (*s1 - *s0);
        if (*d0 >= *d1) return false;
        *s1 = crop;
    }
    return true;
}

// The same for a tiled cell: the part [skip, stop) of each tile that the trimmed image holds.
bool TrimTiled(float offset, float crop, float tile, float* s0, float* s1, float* skip, float* stop) {
    // Tiles are drawn at source size, so trimmed source units count one for one as target units.
    // The caller starts with skip 0 and stop equal to tile, which stand when nothing is trimmed.
    if (offset > *s0) {
        *skip = offset - *s0;
        if (*skip >= tile) return false;
        *s0 = offset;
    }
    *s0 -= offset;
    if (*s0 > crop) return false;
    *s1 -= offset;
    // Tile 16 with source 8 to 24, offset 10 and crop 10: skip is 2, the local source is 0 to 14,
    // and stop becomes 14 * 10 / 14 + 2 = 12.
    if (*s1 > crop) {
        *stop = (tile - *skip) * (crop - *s0) / (*s1 - *s0) + *skip;
        if (*skip >= *stop) return false;
        *s1 = crop;
    }
    return true;
}

// Two triangles per quad; with one axis mirrored the order is turned so the winding holds.
constexpr int kQuadOrder[6] = {0, 1, 2, 2, 1, 3};      // TL, TR, BL / BL, TR, BR
constexpr int kMirroredOrder[6] = {2, 1, 0, 3, 1, 2};  // BL, TR, TL / BR, TR, BL

}  // namespace

// Carries a coordinate of the untrimmed frame to the stretched target. With size 32, borders 8 and
// 8 and target 100, x = 16 maps to 8 / 16 * 84 + 8 = 50 and x = 28 to 4 + 8 + 84 = 96. When the
// borders do not fit, the centre is 0 wide and the final min holds the far border at the target's
// edge.
float NineSlice_MapAxis(float x, int32_t size, int32_t low, int32_t high, float target) {
    const auto l = static_cast<float>(low), r = static_cast<float>(high), w = static_cast<float>(size);
    float first = l, centre = 0;
    if (l > target) {
        first = target;
    } else if (l + r <= target) {
        centre = target - l - r;
    }
    float out;
    // The middle branch runs only for l < x < w - r, so its divisor is above zero.
    if (x <= l)
        out = x;
    else if (x < w - r)
        out = (x - l) / (w - r - l) * centre + first;
    else
        out = x - (w - r) + first + centre;
    return std::min(out, target);
}

// Registers the object with the collector before its properties are set up. The generation is
// stored first because AddSlot needs it, and a negative slot means there is nothing to add.
CNineSliceData::CNineSliceData() : HbObjectBase(0, kValueUnset) {
    m_kind = kObjectNineSlice;
    m_gcSlot = GCSlotTable_Add(this);
    m_generation = GC_CurrentGeneration();
    if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
    SetupNativeClass(this, &g_nineSlicePrototype, "NineSlice", "NineSlicePrototype", kNineSliceProperties,
                     static_cast<int>(std::size(kNineSliceProperties)));
}

// The mesh buffers belong to this object alone and go with it, as does its collector slot.
CNineSliceData::~CNineSliceData() {
    MemoryManager::Free(m_geometry.positions);
    MemoryManager::Free(m_geometry.texcoords);
    GCSlotTable_Release(this);
}

// Contents are freed while the object is still whole, then it deletes itself: it must have come
// from new, and the caller must not touch it afterwards.
void CNineSliceData::Release(bool clear_map) {
    ClearWeakRefs();
    FreeContents(clear_map, nullptr);
    delete this;
}

// Hands the lists on to FreeContents where Release passes null, and leaves the weak references
// alone.
void CNineSliceData::ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) {
    FreeContents(clear_map, lists);
    delete this;
}

void CNineSliceData::AddVertex(float x, float y, float u, float v) {
    NineSliceGeometry& g = m_geometry;
    // Capacity counts vertices, each two floats in both arrays, so one index serves both. It
    // doubles from 1, and the first quad's six vertices bring it to 8.
    if (g.count >= g.capacity) {
        g.capacity = g.capacity == 0 ? 1 : g.capacity * 2;
        const size_t bytes = static_cast<size_t>(g.capacity) * 2 * sizeof(float);
        g.positions = static_cast<float*>(MemoryManager::ReAlloc(g.positions, bytes, __FILE__, __LINE__));
        g.texcoords = static_cast<float*>(MemoryManager::ReAlloc(g.texcoords, bytes, __FILE__, __LINE__));
    }
    const auto at = static_cast<size_t>(g.count) * 2;
    g.positions[at] = x;
    g.positions[at + 1] = y;
    g.texcoords[at] = u;
    g.texcoords[at + 1] = v;
    ++g.count;
}

void CNineSliceData::Draw(uint32_t colour, int32_t frame, CSprite* sprite, bool top_left, float x, float y,
                          float width, float height, float angle, float alpha) {
    if (!sprite || sprite->m_type != kSpriteBitmap || sprite->m_frameCount <= 0) return;
    // Wrapped before the cache test, so frame numbers that wrap to the same frame share one mesh.
    frame = CSprite::WrapFrame(frame, sprite->m_frameCount);
    const bool tiled =
        std::any_of(std::begin(m_tileModes), std::end(m_tileModes), [](int32_t m) { return m != 0; });
    if (tiled) {
        const NineSliceGeometry& g = m_geometry;
        // The mesh depends on these values and on the settings behind dirty. Colour, alpha,
        // position and angle are missing from the test because DrawGeometry applies them, so a
        // moving or fading sprite keeps its mesh.
        if (g.dirty || g.width != width || g.height != height || g.frame != frame ||
            g.sprite != sprite->m_index)
            BuildGeometry(frame, sprite, width, height);
        DrawGeometry(colour, sprite, top_left, x, y, angle, alpha);
        return;
    }
    FrameSource f;
    if (!SourceOf(sprite, frame, &f)) return;
    const Axis h = CutAxis(width, sprite->m_width, m_left, m_right, sprite->m_xOrigin);
    const Axis v = CutAxis(height, sprite->m_height, m_top, m_bottom, sprite->m_yOrigin);
    // Cuts inside the trimmed area only.
    const auto clamp_cuts = [](float cuts[4], float offset, float crop, int32_t frame_size) {
        // Outside the trim the page holds other pixels, so cuts are pulled in to it: offset 4 and
        // crop 20 in a frame of 32 turn 0, 8, 24, 32 into 4, 8, 24, 24, leaving the last column
        // empty.
        if (offset > 0)
            for (int i = 0; i < 4; ++i) cuts[i] = std::max(cuts[i], offset);
        if (static_cast<float>(frame_size) > offset + crop)
            for (int i = 0; i < 4; ++i) cuts[i] = std::min(cuts[i], offset + crop);
    };
    float xs[4], ys[4];
    std::copy(std::begin(h.source), std::end(h.source), xs);
    std::copy(std::begin(v.source), std::end(v.source), ys);
    clamp_cuts(xs, f.xoff, f.cropW, sprite->m_width);
    clamp_cuts(ys, f.yoff, f.cropH, sprite->m_height);
    float u[4], w[4], d[4], e[4];
    for (int i = 0; i < 4; ++i) {
        u[i] = (xs[i] - f.xoff + f.pageX) * f.page->texelWidth;
        w[i] = (ys[i] - f.yoff + f.pageY) * f.page->texelHeight;
    }
    // Target cuts follow from the source cuts: the outer cells keep their source size and only the
    // middle one is multiplied by the stretch factor.
    d[0] = xs[0];
    d[1] = xs[1];
    d[2] = xs[1] + (xs[2] - xs[1]) * h.factor;
    d[3] = d[2] + (xs[3] - xs[2]);
    e[0] = ys[0];
    e[1] = ys[1];
    e[2] = ys[1] + (ys[2] - ys[1]) * v.factor;
    e[3] = e[2] + (ys[3] - ys[2]);
    for (int i = 0; i < 4; ++i) {
        // Clamped as a magnitude first and signed last; with a negative size the clamp would have
        // its bounds the wrong way round.
        d[i] = std::clamp(d[i], 0.0f, h.size) * h.sign;
        e[i] = std::clamp(e[i], 0.0f, v.size) * v.sign;
    }
    const float ox = top_left ? 0 : h.origin, oy = top_left ? 0 : v.origin;
    float px[4][4], py[4][4];  // grid points [column][row]
    const Matrix4x4 m = Placement(ox, oy, angle, x, y);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Without rotation the matrix comes down to a plain offset, so the product is skipped.
            if (angle == 0) {
                px[i][j] = x - ox + d[i];
                py[i][j] = y - oy + e[j];
            } else {
                px[i][j] = d[i] * m.m[0][0] + e[j] * m.m[1][0] + m.m[3][0];
                py[i][j] = d[i] * m.m[0][1] + e[j] * m.m[1][1] + m.m[3][1];
            }
        }
    // Nine cells of six vertices make 54. Empty cells are written too, as triangles without area,
    // so the reserved count is exact.
    auto* out =
        static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleList, f.page->texture, 24, 54));
    if (!out) return;
    const uint32_t c = VertexColour(colour, alpha);
    const float z = g_GraphicsDepth;
    // One negative size mirrors the sprite and flips the winding; two amount to a half turn and
    // leave it as it was.
    const int* order = (width < 0) != (height < 0) ? kMirroredOrder : kQuadOrder;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Corners TL, TR, BL, BR.
            const int ci[4] = {i, i + 1, i, i + 1}, cj[4] = {j, j, j + 1, j + 1};
            for (int k = 0; k < 6; ++k) {
                const int q = order[k];
                *out++ = {u[ci[q]], w[cj[q]], c, px[ci[q]][cj[q]], py[ci[q]][cj[q]], z};
            }
        }
}

// Fills the cached mesh in target units, without origin, position or rotation. The key is stored
// and the count reset before the source lookup, so a frame without a texture leaves an empty mesh
// that DrawGeometry passes over. The buffers keep their capacity from one build to the next.
void CNineSliceData::BuildGeometry(int32_t frame, CSprite* sprite, float width, float height) {
    NineSliceGeometry& g = m_geometry;
    g.width = width;
    g.height = height;
    g.sprite = sprite->m_index;
    g.frame = frame;
    g.count = 0;
    g.dirty = false;
    FrameSource f;
    if (!SourceOf(sprite, frame, &f)) return;
    const Axis h = CutAxis(width, sprite->m_width, m_left, m_right, sprite->m_xOrigin);
    const Axis v = CutAxis(height, sprite->m_height, m_top, m_bottom, sprite->m_yOrigin);
    g.originX = h.origin;
    g.originY = v.origin;
    const int64_t cw = int64_t{sprite->m_width} - m_left - m_right,
                  ch = int64_t{sprite->m_height} - m_top - m_bottom;
    const auto clamp_x = [&](float t) { return std::clamp(t, 0.0f, h.size); };
    const auto clamp_y = [&](float t) { return std::clamp(t, 0.0f, v.size); };
    // Target cuts as positive magnitudes, 0, 8, 92, 100 for the 32-wide frame at target 100; quad
    // applies the sign.
    const float d[4] = {0, clamp_x(h.first), clamp_x(h.first + static_cast<float>(cw) * h.factor),
                        clamp_x(h.first + static_cast<float>(cw) * h.factor + h.last)};
    const float e[4] = {0, clamp_y(v.first), clamp_y(v.first + static_cast<float>(ch) * v.factor),
                        clamp_y(v.first + static_cast<float>(ch) * v.factor + v.last)};
    // Rows run top to bottom, columns left to right. Entries 0 to 4 of the modes are left, top,
    // right, bottom and centre; the corners have no setting.
    const int32_t modes[3][3] = {{kNineSliceStretch, m_tileModes[1], kNineSliceStretch},
                                 {m_tileModes[0], m_tileModes[4], m_tileModes[2]},
                                 {kNineSliceStretch, m_tileModes[3], kNineSliceStretch}};
    const float tu = f.page->texelWidth, tv = f.page->texelHeight;
    const auto quad = [&](float l, float r, float t, float b, float u0, float u1, float v0, float v1) {
        // Refuses a quad that would not fit whole, so the count stays a multiple of six and no
        // triangle is left incomplete.
        if (g.count > kNineSliceVertexCap - 6) return;
        const float x0 = l * h.sign, x1 = r * h.sign, y0 = t * v.sign, y1 = b * v.sign;
        const float cu[4] = {(u0 + f.pageX) * tu, (u1 + f.pageX) * tu, (u0 + f.pageX) * tu,
                             (u1 + f.pageX) * tu};
        const float cv[4] = {(v0 + f.pageY) * tv, (v0 + f.pageY) * tv, (v1 + f.pageY) * tv,
                             (v1 + f.pageY) * tv};
        const float cx[4] = {x0, x1, x0, x1}, cy[4] = {y0, y0, y1, y1};
        const int* order = (width < 0) != (height < 0) ? kMirroredOrder : kQuadOrder;
        for (int k = 0; k < 6; ++k) AddVertex(cx[order[k]], cy[order[k]], cu[order[k]], cv[order[k]]);
    };
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const int32_t m = modes[j][i];
            float sL = h.source[i], sR = h.source[i + 1], sT = v.source[j], sB = v.source[j + 1];
            float dL = d[i], dR = d[i + 1], dT = e[j], dB = e[j + 1];
            if (m == kNineSliceHide) continue;
            // Drops cells that end before the trimmed image begins, and cells without source size,
            // such as those of a zero border. The trim steps and the tile count below divide by
            // that size.
            if (f.yoff > sB || f.xoff > sR || sL >= sR || sT >= sB) continue;
            if (m == kNineSliceStretch) {
                if (!TrimStretched(f.xoff, f.cropW, &sL, &sR, &dL, &dR) ||
                    !TrimStretched(f.yoff, f.cropH, &sT, &sB, &dT, &dB))
                    continue;
                quad(dL, dR, dT, dB, sL, sR, sT, sB);
                continue;
            }
            // Measured before TrimTiled narrows the source, because tiles are spaced by their full
            // untrimmed size.
            const float tileW = sR - sL, tileH = sB - sT;
            // Modes other than repeat and mirror keep this single tile, drawn at source size from
            // the cell's start and cut at its end.
            int64_t nx = 1, ny = 1;
            if (m == kNineSliceRepeat || m == kNineSliceMirror) {
                const auto count = [](float span, float tile) {
                    // Rounds up so a partial tile covers the remainder: a span of 84 with tiles of
                    // 16 is 5.25, so 6. The min keeps the value within int64 before the cast.
                    const double n = std::ceil(static_cast<double>(span) / tile);
                    return n > 0 ? static_cast<int64_t>(std::min(n, 9.0e18)) : int64_t{0};
                };
                nx = count(dR - dL, tileW);
                ny = count(dB - dT, tileH);
            }
            float skipX = 0, skipY = 0, endX = tileW, endY = tileH;
            if (!TrimTiled(f.xoff, f.cropW, tileW, &sL, &sR, &skipX, &endX) ||
                !TrimTiled(f.yoff, f.cropH, tileH, &sT, &sB, &skipY, &endY))
                continue;
            if (ny <= 0) continue;
            const bool mirror = m == kNineSliceMirror;
            // Both loops also watch the vertex cap, so a huge target with tiny tiles stops early
            // and does not spin through tiles that quad would refuse.
            for (int64_t k = 0; k < ny && g.count <= kNineSliceVertexCap - 6; ++k) {
                const TileSpan row = Tile(dT, dB, k, tileH, skipY, endY, sT, sB, mirror);
                for (int64_t n = 0; n < nx && g.count <= kNineSliceVertexCap - 6; ++n) {
                    const TileSpan col = Tile(dL, dR, n, tileW, skipX, endX, sL, sR, mirror);
                    quad(col.from, col.to, row.from, row.to, col.sourceFrom, col.sourceTo, row.sourceFrom,
                         row.sourceTo);
                }
            }
        }
}

// Places the cached mesh and writes it to the batch. The texture is looked up again on each draw,
// since the mesh holds coordinates but no page.
void CNineSliceData::DrawGeometry(uint32_t colour, CSprite* sprite, bool top_left, float x, float y,
                                  float angle, float alpha) {
    const NineSliceGeometry& g = m_geometry;
    FrameSource f;
    if (!sprite || g.count < 3 || !SourceOf(sprite, g.frame, &f)) return;
    const float ox = top_left ? 0 : g.originX, oy = top_left ? 0 : g.originY;
    const Matrix4x4 m = Placement(ox, oy, angle, x, y);
    const uint32_t c = VertexColour(colour, alpha);
    const float z = g_GraphicsDepth;
    // A mesh can be larger than one batch, so it goes out in chunks of whole triangles: a limit of
    // 1000 vertices gives 333 triangles, or 999 vertices. The lower bound of 1 makes sure the loop
    // advances.
    const int per_chunk = std::max(1, Graphics_GetMaxBatchVertices() / 3);
    int32_t done = 0;
    while (done + 3 <= g.count) {
        const int triangles = std::min((g.count - done) / 3, per_chunk);
        auto* out = static_cast<TexturedVertex*>(
            Graphics_ReserveVertices(kPrimTriangleList, f.page->texture, 24, triangles * 3));
        // Chunks already written stay in the batch when a later reservation fails.
        if (!out) return;
        // k restarts with each reservation while done runs on through the whole mesh.
        for (int k = 0; k < triangles * 3; ++k, ++done) {
            const float px = g.positions[done * 2], py = g.positions[done * 2 + 1];
            float vx, vy;
            if (angle == 0) {
                vx = px + x - ox;
                vy = py + y - oy;
            } else {
                vx = px * m.m[0][0] + py * m.m[1][0] + m.m[3][0];
                vy = px * m.m[0][1] + py * m.m[1][1] + m.m[3][1];
            }
            out[k] = {g.texcoords[done * 2], g.texcoords[done * 2 + 1], c, vx, vy, z};
        }
    }
}
