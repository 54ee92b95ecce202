#include "draw/sprite.h"

#include <strings.h>
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/chunk_registry.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/gc_collector.h"
#include "core/gc_roots.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/rvalue.h"
#include "core/save_area.h"
#include "draw/hooks.h"
#include "draw/nine_slice.h"
#include "draw/vector_sprite.h"
#include "gfx/bitmap.h"
#include "gfx/texture_table.h"

namespace {

struct Slot {
    CSprite* sprite = nullptr;
    bool owned = true;     // false for sprites tests add
    char* name = nullptr;  // from the memory manager
};

// Never destroyed: sprites must not free their textures after the texture table at exit.
std::vector<Slot>& Table() {
    static auto* table = new std::vector<Slot>();
    return *table;
}

bool CollectorInUse() {
    return GC_State().enabled;
}

// Bytes of the common words, and the extended layout's fixed words.
constexpr uint32_t kCommonWords = 60;
constexpr int32_t kExtendedLayout = -1;
constexpr int32_t kSkeletonFrameCount = 0x7FFFFFFF;
constexpr uint64_t kNineSliceRecord = 40;

// Checked reads of one entry; the first fault is kept with its file offset.
class EntryReader {
public:
    EntryReader(const GameDataImage& image, uint32_t entry) : image_(image), entry_(entry) {}

    bool Has(uint64_t at, uint64_t bytes) const { return at <= image_.Size() && bytes <= image_.Size() - at; }
    int32_t I32(uint64_t at, const char* what) {
        if (!Has(at, 4)) return Fail(at, what), 0;
        return LE_ReadI32(image_.Data() + at);
    }
    float F32(uint64_t at, const char* what) {
        if (!Has(at, 4)) return Fail(at, what), 0.0f;
        return LE_ReadF32(image_.Data() + at);
    }
    // A page-entry offset: 0 or 22 bytes inside the image.
    TPageEntry* Entry(uint64_t at) {
        const uint32_t offset = static_cast<uint32_t>(I32(at, "frame offset"));
        if (!ok_ || offset == 0) return nullptr;
        if (!Has(offset, sizeof(TPageEntry))) return Fail(at, "texture-page entry outside the file"), nullptr;
        return reinterpret_cast<TPageEntry*>(const_cast<uint8_t*>(image_.Data()) + offset);
    }
    bool Fail(uint64_t at, const char* what) {
        if (ok_) {
            char text[200];
            std::snprintf(text, sizeof text, "SPRT: entry at offset 0x%" PRIx32 ": %s at offset 0x%" PRIx64,
                          entry_, what, at);
            error_ = text;
        }
        ok_ = false;
        return false;
    }
    // A failure whose message is made already.
    void FailWith(const std::string& error) {
        if (ok_) error_ = error;
        ok_ = false;
    }
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    const GameDataImage& Image() const { return image_; }

private:
    const GameDataImage& image_;
    uint32_t entry_;
    bool ok_ = true;
    std::string error_;
};

// Frames from `at`, then the packed mask count and the masks. Answers whether they fit.
bool ReadFramesAndMasks(EntryReader& r, CSprite* s, uint64_t at, int32_t count) {
    if (count < 0) return r.Fail(at, "negative frame count");
    if (!r.Has(at, uint64_t{4} * static_cast<uint64_t>(count)))
        return r.Fail(at, "frames past the end of the file");
    s->m_frameCount = count;
    s->m_frames.assign(static_cast<size_t>(count), nullptr);
    for (int32_t i = 0; i < count && r.Ok(); ++i) s->m_frames[static_cast<size_t>(i)] = r.Entry(at + 4u * i);
    at += uint64_t{4} * static_cast<uint64_t>(count);
    const int32_t masks = r.I32(at, "mask count");
    if (!r.Ok()) return false;
    if (masks < 1) return true;
    const uint64_t row = (static_cast<uint64_t>(s->m_width) + 7) / 8;
    const uint64_t bytes = static_cast<uint64_t>(masks) * static_cast<uint64_t>(s->m_height) * row;
    if (!r.Has(at + 4, bytes)) return r.Fail(at, "packed masks past the end of the file");
    s->m_packedMaskCount = masks;
    s->m_packedMasks = r.Image().Data() + at + 4;
    s->m_separateMasks = masks == count;
    return true;
}

bool ReadSkeleton(EntryReader& r, CSprite* s, uint64_t at) {
    const int32_t version = r.I32(at, "skeleton version");
    const int32_t json = r.I32(at + 8, "skeleton JSON length");
    const int32_t atlas = r.I32(at + 12, "skeleton atlas length");
    if (!r.Ok()) return false;
    if (json < 0 || atlas < 0) return r.Fail(at + (json < 0 ? 8 : 12), "negative skeleton length");
    const uint64_t texts = static_cast<uint64_t>(json) + static_cast<uint64_t>(atlas);
    if (version <= 1) {
        const int32_t length = r.I32(at + 16, "skeleton texture length");
        const int32_t width = r.I32(at + 20, "skeleton texture width");
        const int32_t height = r.I32(at + 24, "skeleton texture height");
        if (!r.Ok()) return false;
        if (length < 0) return r.Fail(at + 16, "negative skeleton texture length");
        if (!r.Has(at + 28, texts + static_cast<uint64_t>(length)))
            return r.Fail(at + 28, "skeleton data past the end of the file");
        s->m_skeleton = std::make_unique<CSkeletonSprite>();
        s->m_skeleton->LoadEmbedded(r.Image().Data() + at + 28, json, atlas, length, width, height);
    } else if (version <= 3) {
        const int32_t textures = r.I32(at + 16, "skeleton texture count");
        if (!r.Ok()) return false;
        if (textures < 0) return r.Fail(at + 16, "negative skeleton texture count");
        uint64_t p = at + 20;
        if (!r.Has(p, texts)) return r.Fail(p, "skeleton data past the end of the file");
        p += texts;
        for (int32_t k = 0; k < textures; ++k) {
            const int32_t length = r.I32(p + 8, "skeleton texture length");
            if (!r.Ok()) return false;
            if (length < 0) return r.Fail(p + 8, "negative skeleton texture length");
            if (!r.Has(p + 12, static_cast<uint64_t>(length)))
                return r.Fail(p + 12, "skeleton texture past the end of the file");
            p += 12 + static_cast<uint64_t>(length);
        }
        s->m_skeleton = std::make_unique<CSkeletonSprite>();
        s->m_skeleton->LoadEmbeddedMulti(r.Image().Data() + at + 20, p - (at + 20), json, atlas, textures);
    }
    s->m_frameCount = kSkeletonFrameCount;
    if (!s->m_skeleton || !s->m_skeleton->IsValid()) {
        // The message replaces the last error, cut to its buffer.
        const std::string message = std::string("Spine Error Detected: ") + (s->m_name ? s->m_name : "") +
                                    " - " + SkeletonErrorText + "\n";
        const size_t kept = std::min(message.size(), sizeof SkeletonErrorText - 1);
        std::memcpy(SkeletonErrorText, message.data(), kept);
        SkeletonErrorText[kept] = '\0';
        static const char kBar[] =
            "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";
        tagIConsole& console = DebugConsole();
        console.Output("%s%s%s%s%s", kBar, kBar, SkeletonErrorText, kBar, kBar);
    }
    return true;
}

void ReadSequenceAndNineSlice(EntryReader& r, CSprite* s, uint32_t sequence, uint32_t nine_slice,
                              uint64_t field) {
    if (sequence != 0) {
        if (!r.Has(uint64_t{sequence}, 4)) {
            r.Fail(field, "sequence outside the file");
            return;
        }
        float x_origin = static_cast<float>(s->m_xOrigin), y_origin = static_cast<float>(s->m_yOrigin);
        std::string error;
        if (CSequence* seq = Sprite_LoadSequence(r.Image(), sequence + 4, &x_origin, &y_origin, &error)) {
            s->m_xOrigin = static_cast<int32_t>(std::trunc(x_origin));
            s->m_yOrigin = static_cast<int32_t>(std::trunc(y_origin));
            s->m_sequence = seq;
        } else if (!error.empty()) {
            r.FailWith(error);
            return;
        }
    }
    if (nine_slice != 0) {
        if (!r.Has(uint64_t{nine_slice}, kNineSliceRecord)) {
            r.Fail(field + 4, "nine-slice record outside the file");
            return;
        }
        const uint8_t* p = r.Image().Data() + nine_slice;
        auto* n = new CNineSliceData();
        n->m_left = LE_ReadI32(p);
        n->m_top = LE_ReadI32(p + 4);
        n->m_right = LE_ReadI32(p + 8);
        n->m_bottom = LE_ReadI32(p + 12);
        n->m_enabled = LE_ReadI32(p + 16) != 0;
        for (int k = 0; k < 5; ++k) n->m_tileModes[k] = LE_ReadI32(p + 20 + 4 * k);
        n->m_geometry.dirty = true;
        s->SetNineSlice(n);
    }
}

void FreeName(Slot& slot) {
    if (slot.name) MemoryManager::Free(slot.name);
    slot.name = nullptr;
}

void DeleteSprite(Slot& slot) {
    if (slot.owned) delete slot.sprite;
    slot.sprite = nullptr;
}

}  // namespace

// ---- the collector proxy ----

Sprite_GCProxy::Sprite_GCProxy(CSprite* sprite) : HbObjectBase(0, 0xFFFFFF), m_sprite(sprite) {
    m_gcSlot = GCSlotTable_Add(this);
    if (CollectorInUse()) {
        m_generation = GC_CurrentGeneration();
        if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
    }
    m_kind = kObjectContainer;
    GC_AddGlobalObject(this);
}

bool Sprite_GCProxy::GCMark(uint32_t* mark_bits, int32_t bit_count) {
    const bool marked = HbObjectBase::GCMark(mark_bits, bit_count);
    if (marked && m_sprite && m_sprite->m_nineSlice) m_sprite->m_nineSlice->GCMark(mark_bits, bit_count);
    return marked;
}

void Sprite_GCProxy::Release(bool clear_map) {
    FreeContents(clear_map, nullptr);
    delete this;
}

void Sprite_GCProxy::ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) {
    FreeContents(clear_map, lists);
    delete this;
}

void Sprite_GCProxy::Detach() {
    m_sprite = nullptr;
    GC_RemoveGlobalObject(this);
}

// ---- the sprite record ----

CSprite::CSprite() {
    Clear();
}

CSprite::~CSprite() {
    Clear();
}

CSprite::CSprite(CSprite&& other) noexcept {
    *this = std::move(other);
}

CSprite& CSprite::operator=(CSprite&& other) noexcept {
    if (this == &other) return *this;
    Clear();
    m_masks = std::move(other.m_masks);
    m_masksReady = std::exchange(other.m_masksReady, false);
    m_bitmaps = std::move(other.m_bitmaps);
    m_textures = std::move(other.m_textures);
    m_frames = std::move(other.m_frames);
    m_framesOwned = std::exchange(other.m_framesOwned, false);
    m_skeleton = std::move(other.m_skeleton);
    m_packedMasks = std::exchange(other.m_packedMasks, nullptr);
    m_packedMaskCount = std::exchange(other.m_packedMaskCount, 0);
    m_name = std::exchange(other.m_name, nullptr);
    m_vectorFrameData = std::move(other.m_vectorFrameData);
    m_vectorItems = std::move(other.m_vectorItems);
    m_vectorItemCount = std::exchange(other.m_vectorItemCount, 0);
    m_sequence = std::exchange(other.m_sequence, nullptr);
    m_nineSlice = std::exchange(other.m_nineSlice, nullptr);
    m_proxy = std::exchange(other.m_proxy, nullptr);
    if (m_proxy) m_proxy->m_sprite = this;
    m_bboxMode = other.m_bboxMode;
    m_bboxLeft = other.m_bboxLeft;
    m_bboxTop = other.m_bboxTop;
    m_bboxRight = other.m_bboxRight;
    m_bboxBottom = other.m_bboxBottom;
    m_frameCount = other.m_frameCount;
    m_width = other.m_width;
    m_height = other.m_height;
    m_xOrigin = other.m_xOrigin;
    m_yOrigin = other.m_yOrigin;
    m_boundingRadius = other.m_boundingRadius;
    m_index = other.m_index;
    m_playbackSpeed = other.m_playbackSpeed;
    m_playbackSpeedType = other.m_playbackSpeedType;
    m_type = other.m_type;
    m_vectorLoaded = other.m_vectorLoaded;
    m_preciseMasks = other.m_preciseMasks;
    m_rotatedRectangle = other.m_rotatedRectangle;
    m_transparent = other.m_transparent;
    m_smooth = other.m_smooth;
    m_preload = other.m_preload;
    m_separateMasks = other.m_separateMasks;
    other.Clear();
    return *this;
}

void CSprite::Clear() {
    FreeVectorData();
    if (m_skeleton) {
        m_skeleton->Free();
        m_skeleton.reset();
    }
    if (m_framesOwned) {
        for (TPageEntry* entry : m_frames) delete entry;
        m_frames.clear();
        m_framesOwned = false;
    }
    m_bitmaps.clear();
    Sprite_FreeSequence(m_sequence);  // not a collected object until sequences land
    m_sequence = nullptr;
    if (m_proxy) {
        m_proxy->Detach();
        m_proxy = nullptr;
    }
    if (!CollectorInUse()) delete m_nineSlice;
    m_nineSlice = nullptr;
    FreeTextures();
    m_textures.clear();
    m_frameCount = 0;
    m_frames.clear();
    m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0;
    m_transparent = true;
    m_smooth = false;
    m_preload = true;
    m_bboxMode = kBBoxAutomatic;
    m_preciseMasks = true;
    m_width = m_height = 1;
    m_xOrigin = m_yOrigin = 0;
    FreeMasks();
    m_packedMasks = nullptr;
    m_packedMaskCount = 0;
    m_name = nullptr;
    m_index = 0;
    m_type = kSpriteBitmap;
}

bool CSprite::LoadFromChunk(const GameDataImage& image, uint32_t at, std::string* error) {
    const char* name = m_name;  // the table's copy, and the index, for the messages
    const int32_t index = m_index;
    Clear();
    m_name = name;
    m_index = index;
    EntryReader r(image, at);
    if (!r.Has(at, kCommonWords)) {
        r.Fail(at, "entry past the end of the file");
        *error = r.Error();
        return false;
    }
    const uint8_t* e = image.Data() + at;
    m_width = LE_ReadI32(e + 4);
    m_height = LE_ReadI32(e + 8);
    if (m_width < 0 || m_height < 0) {
        r.Fail(at + (m_width < 0 ? 4 : 8), "negative size");
        *error = r.Error();
        Clear();
        return false;
    }
    // The file keeps left, right, bottom, top.
    m_bboxLeft = static_cast<float>(LE_ReadI32(e + 12));
    m_bboxRight = static_cast<float>(LE_ReadI32(e + 16));
    m_bboxBottom = static_cast<float>(LE_ReadI32(e + 20));
    m_bboxTop = static_cast<float>(LE_ReadI32(e + 24));
    m_transparent = LE_ReadI32(e + 28) != 0;
    m_smooth = LE_ReadI32(e + 32) != 0;
    m_preload = LE_ReadI32(e + 36) != 0;
    m_bboxMode = LE_ReadI32(e + 40);
    const int32_t collision = LE_ReadI32(e + 44);
    m_preciseMasks = collision == 1;
    m_rotatedRectangle = collision == 2;
    m_xOrigin = LE_ReadI32(e + 48);
    m_yOrigin = LE_ReadI32(e + 52);
    const int32_t frames = LE_ReadI32(e + 56);

    if (frames != kExtendedLayout) {
        m_type = kSpriteBitmap;
        if (GameDataV2 && frames == 0)
            ReadFramesAndMasks(r, this, uint64_t{at} + 64, r.I32(uint64_t{at} + 60, "frame count"));
        else
            ReadFramesAndMasks(r, this, uint64_t{at} + 60, frames);
        m_boundingRadius = BoundingRadius(m_width, m_height, m_xOrigin, m_yOrigin);
    } else {
        const int32_t version = r.I32(uint64_t{at} + 60, "layout version");
        m_type = r.I32(uint64_t{at} + 64, "sprite type");
        uint64_t body = uint64_t{at} + 68;
        uint32_t sequence = 0, nine_slice = 0;
        if (GameDataV2) {
            m_playbackSpeed = r.F32(uint64_t{at} + 68, "playback speed");
            m_playbackSpeedType = r.I32(uint64_t{at} + 72, "playback speed type");
            body = uint64_t{at} + 76;
            if (version >= 2) {
                sequence = static_cast<uint32_t>(r.I32(uint64_t{at} + 76, "sequence offset"));
                body = uint64_t{at} + 80;
            }
            if (version >= 3) {
                nine_slice = static_cast<uint32_t>(r.I32(uint64_t{at} + 80, "nine-slice offset"));
                body = uint64_t{at} + 84;
            }
        }
        m_frameCount = 0;
        if (r.Ok()) {
            switch (m_type) {
                case kSpriteBitmap:
                    if (GameDataV2)
                        ReadFramesAndMasks(r, this, body + 4, r.I32(body, "frame count"));
                    else
                        ReadFramesAndMasks(r, this, body, 0);
                    m_boundingRadius = BoundingRadius(m_width, m_height, m_xOrigin, m_yOrigin);
                    break;
                case kSpriteVector: {
                    m_frames.clear();
                    const int32_t format = r.I32(body, "vector format version");
                    body += 4;
                    if (r.Ok() && format >= 8) {
                        const int32_t count = r.I32(body, "vector texture count");
                        if (count < 0 || !r.Has(body + 4, uint64_t{4} * static_cast<uint64_t>(count))) {
                            r.Fail(body, "vector textures past the end of the file");
                            break;
                        }
                        m_frames.assign(static_cast<size_t>(count), nullptr);
                        for (int32_t i = 0; i < count && r.Ok(); ++i)
                            m_frames[static_cast<size_t>(i)] = r.Entry(body + 4 + 4u * i);
                        body += 4 + uint64_t{4} * static_cast<uint64_t>(count);
                    }
                    if (!r.Ok()) break;
                    m_vectorLoaded = true;
                    VectorDataError fault;
                    const uint64_t start = std::min<uint64_t>(body, image.Size());
                    if (!LoadVectorData(image.Data() + start, image.Data() + image.Size(), m_xOrigin,
                                        m_yOrigin, &fault)) {
                        char text[240];
                        std::snprintf(text, sizeof text,
                                      "SPRT: sprite %d: vector data: %s at offset 0x%" PRIx64, m_index,
                                      fault.what.c_str(), start + fault.offset);
                        r.FailWith(text);
                    }
                    break;
                }
                case kSpriteSkeleton:
                    m_frames.clear();
                    ReadSkeleton(r, this, body);
                    break;
                default:
                    break;
            }
        }
        if (r.Ok() && GameDataV2) ReadSequenceAndNineSlice(r, this, sequence, nine_slice, uint64_t{at} + 76);
    }
    if (!r.Ok()) {
        *error = r.Error();
        Clear();
        return false;
    }
    return true;
}

int32_t CSprite::BoundingRadius(int32_t width, int32_t height, int32_t x_origin, int32_t y_origin) {
    const auto square = [](int64_t v) { return static_cast<float>(v * v); };
    const float ox2 = square(x_origin), oy2 = square(y_origin);
    const float rx2 = square(int64_t{width} - x_origin), by2 = square(int64_t{height} - y_origin);
    const float corners[4] = {ox2 + oy2, oy2 + rx2, ox2 + by2, rx2 + by2};
    float largest = 0;
    for (float c : corners) largest = std::max(largest, std::ceil(std::sqrt(c)));
    return largest >= 2147483647.0f ? 0x7FFFFFFF : static_cast<int32_t>(largest);
}

void CSprite::ComputeBoundingBox() {
    m_boundingRadius = BoundingRadius(m_width, m_height, m_xOrigin, m_yOrigin);
    if (m_bboxMode == kBBoxManual) return;
    if (m_bboxMode == kBBoxFullImage || (m_bboxMode == kBBoxAutomatic && !m_transparent)) {
        m_bboxLeft = m_bboxTop = 0;
        m_bboxRight = static_cast<float>(m_width - 1);
        m_bboxBottom = static_cast<float>(m_height - 1);
    }
    if (m_frameCount == 0) m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0;
    if (m_type == kSpriteVector) {
        if (m_vectorFrameData) {
            m_bboxLeft = std::trunc(m_vectorFrameData->left);
            m_bboxTop = std::trunc(m_vectorFrameData->top);
            m_bboxRight = std::trunc(m_vectorFrameData->right);
            m_bboxBottom = std::trunc(m_vectorFrameData->bottom);
        }
        return;
    }
    if (m_bboxMode != kBBoxAutomatic || m_frameCount == 0 || !m_transparent) return;
    // A page that cannot be read keeps the earlier box.
    if (m_bitmaps.empty() && !ExtractBitmaps()) return;
    if (m_bitmaps.empty()) return;
    m_bboxLeft = static_cast<float>(m_width - 1);
    m_bboxTop = static_cast<float>(m_height - 1);
    m_bboxRight = m_bboxBottom = 0;
    for (const auto& bitmap : m_bitmaps) {
        if (!bitmap) continue;
        const BitmapBoundingBox b = bitmap->GetBoundingBox();
        m_bboxLeft = std::min(m_bboxLeft, b.left);
        m_bboxTop = std::min(m_bboxTop, b.top);
        m_bboxRight = std::max(m_bboxRight, b.right);
        m_bboxBottom = std::max(m_bboxBottom, b.bottom);
    }
}

void CSprite::SetBBoxMode(int32_t mode) {
    if (mode < kBBoxAutomatic || mode > kBBoxManual || mode == m_bboxMode) return;
    m_bboxMode = mode;
    ComputeBoundingBox();
}

void CSprite::SetBBox(const float box[4]) {
    if (m_bboxMode != kBBoxManual) return;
    m_bboxLeft = box[0];
    m_bboxTop = box[1];
    m_bboxRight = box[2];
    m_bboxBottom = box[3];
}

void CSprite::SetPrecise(bool precise) {
    if (precise == m_preciseMasks) return;
    m_preciseMasks = precise;
    if (m_type == kSpriteBitmap) GenerateMasks();
}

void CSprite::SetNineSlice(CNineSliceData* nine_slice) {
    if (!CollectorInUse()) {
        if (m_nineSlice != nine_slice) delete m_nineSlice;
        m_nineSlice = nine_slice;
        return;
    }
    m_nineSlice = nine_slice;
    if (nine_slice) {
        if (!m_proxy) m_proxy = new Sprite_GCProxy(this);
        GC_WriteBarrier(m_proxy, nine_slice);
    } else if (m_proxy) {
        m_proxy->Detach();
        m_proxy = nullptr;
    }
}

bool CSprite::NineSliceEnabled() const {
    return m_nineSlice && m_nineSlice->m_enabled;
}

void CSprite::GetScaledBBox(float x_scale, float y_scale, float out[4]) const {
    const float ax = std::fabs(x_scale), ay = std::fabs(y_scale);
    const float ox = static_cast<float>(m_xOrigin), oy = static_cast<float>(m_yOrigin);
    float l, t, r, b;
    if (NineSliceEnabled()) {
        const CNineSliceData& n = *m_nineSlice;
        const float tw = static_cast<float>(m_width) * ax, th = static_cast<float>(m_height) * ay;
        l = NineSlice_MapAxis(m_bboxLeft, m_width, n.m_left, n.m_right, tw) - ox * ax;
        r = NineSlice_MapAxis(m_bboxRight + 1, m_width, n.m_left, n.m_right, tw) - ox * ax;
        t = NineSlice_MapAxis(m_bboxTop, m_height, n.m_top, n.m_bottom, th) - oy * ay;
        b = NineSlice_MapAxis(m_bboxBottom + 1, m_height, n.m_top, n.m_bottom, th) - oy * ay;
    } else {
        l = (m_bboxLeft - ox) * ax;
        r = (m_bboxRight + 1 - ox) * ax;
        t = (m_bboxTop - oy) * ay;
        b = (m_bboxBottom + 1 - oy) * ay;
    }
    if (x_scale < 0) {
        l = -l;
        r = -r;
    }
    if (y_scale < 0) {
        t = -t;
        b = -b;
    }
    if (l > r) {
        const float new_right = std::trunc(l);
        l = r;
        r = new_right;
    }
    if (t > b) {
        const float new_bottom = std::trunc(t);
        t = b;
        b = new_bottom;
    }
    const float e = CollisionCompatibilityMode ? 1.0f : 0.0f;
    out[0] = l;
    out[1] = t;
    out[2] = r - e;
    out[3] = b - e;
}

void CSprite::FreeTextures() {
    for (int32_t& id : m_textures) {
        if (id >= 0) Texture_Free(id);
        id = -1;
    }
}

void CSprite::CreateTextures() {
    FreeTextures();
    if (!m_frames.empty() && !m_framesOwned) return;
    m_textures.assign(m_bitmaps.size(), -1);
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        if (!m_bitmaps[i]) continue;
        m_textures[i] = Texture_CreateFromBitmap32(m_bitmaps[i].get());
        if (m_preload && m_textures[i] >= 0) Texture_Preload(m_textures[i]);
    }
}

void CSprite::CreateTPageEntries() {
    if (!m_frames.empty() && !m_framesOwned) return;
    for (TPageEntry* entry : m_frames) delete entry;
    m_frames.assign(m_bitmaps.size(), nullptr);
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        const CBitmap32* bitmap = m_bitmaps[i].get();
        const int32_t texture = i < m_textures.size() ? m_textures[i] : -1;
        if (!bitmap || texture < 0) continue;
        // Each entry covers its whole texture.
        const auto w = static_cast<int16_t>(bitmap->GetWidth()),
                   h = static_cast<int16_t>(bitmap->GetHeight());
        m_frames[i] = new TPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(texture)};
    }
    m_framesOwned = true;
}

// ---- the table ----

SpriteNameMap& Sprite_NameMap() {
    static auto* map = new SpriteNameMap(128);
    return *map;
}

bool StringMap_Remove(SpriteNameMap& map, const char* name) {
    return name && map.Remove(name);
}

bool StringMap_Grow(SpriteNameMap& map) {
    return map.Grow();
}

float WrapFloat(float a, float b) {
    if (b <= 0) return a;
    return std::fmod(std::fmod(a, b) + b, b);
}

void Sprite_DeleteAll() {
    for (Slot& slot : Table()) DeleteSprite(slot);
}

void Sprite_Init() {
    for (Slot& slot : Table()) {
        DeleteSprite(slot);
        FreeName(slot);
    }
    Table().clear();
    Sprite_NameMap().Clear();
}

bool Sprite_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    ChunkReader r(image, chunk);
    int32_t count = 0;
    if (!ReadEntryCount(r, chunk, &count, error)) return false;
    Sprite_Init();
    Table().resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t at = r.U32();
        if (at == 0) continue;
        std::string fault;
        const char* name = "";
        if (at <= image.Size() - std::min<size_t>(image.Size(), 4)) {
            const uint32_t name_offset = LE_ReadU32(image.Data() + at);
            if (name_offset != 0) name = image.String(name_offset);
        }
        if (!name) {
            char text[120];
            std::snprintf(text, sizeof text, "SPRT: entry at offset 0x%" PRIx32 ": name outside the file",
                          at);
            ReleaseConsole().Output("%s\n", text);
            continue;
        }
        const size_t length = std::strlen(name);
        auto* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
        std::memcpy(copy, name, length + 1);
        auto* sprite = new CSprite();
        sprite->m_name = copy;
        sprite->m_index = i;
        if (!sprite->LoadFromChunk(image, at, &fault)) {
            ReleaseConsole().Output("%s\n", fault.c_str());
            delete sprite;
            MemoryManager::Free(copy);
            continue;
        }
        sprite->m_name = copy;
        sprite->m_index = i;
        Slot& slot = Table()[static_cast<size_t>(i)];
        FreeName(slot);
        slot = {sprite, true, copy};
        if (length > 0) Sprite_NameMap().Insert(copy, i);
    }
    return true;
}

void Sprite_FreeAllTextures() {
    for (Slot& slot : Table())
        if (slot.sprite) slot.sprite->FreeTextures();
}

void Sprite_InitTextures() {
    for (Slot& slot : Table()) {
        if (!slot.sprite) continue;
        slot.sprite->CreateTextures();
        slot.sprite->CreateTPageEntries();
    }
}

void Sprite_FreeAll() {
    for (Slot& slot : Table()) FreeName(slot);
    Sprite_FreeAllTextures();
    Sprite_DeleteAll();
    Table().clear();
    Table().shrink_to_fit();
    Sprite_NameMap().Clear();
}

void Sprite_RegisterWithLoader() {
    Runner_RegisterChunkReader("SPRT", Sprite_Load, Sprite_Init);
}

CSprite* Sprite_Data(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= Table().size()) return nullptr;
    return Table()[static_cast<size_t>(index)].sprite;
}

bool Sprite_Exists(int32_t index) {
    return Sprite_Data(index) != nullptr;
}

const char* Sprite_Name(int32_t index) {
    if (!Sprite_Exists(index)) return "<undefined>";
    const char* name = Table()[static_cast<size_t>(index)].name;
    return name ? name : "";
}

int32_t Sprite_Find(const char* name) {
    if (!name) return -1;
    const SpriteNameMap::Slot* slot = Sprite_NameMap().Find(name);
    return slot ? slot->value : -1;
}

int32_t Sprite_Count() {
    return static_cast<int32_t>(Table().size());
}

int32_t Sprite_CountLoaded() {
    return static_cast<int32_t>(
        std::count_if(Table().begin(), Table().end(), [](const Slot& s) { return s.sprite != nullptr; }));
}

int32_t Sprite_AddForTest(CSprite* sprite, const char* name) {
    const auto index = static_cast<int32_t>(Table().size());
    Slot slot{sprite, false, nullptr};
    if (name) {
        const size_t length = std::strlen(name);
        slot.name = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
        std::memcpy(slot.name, name, length + 1);
        Sprite_NameMap().Insert(slot.name, index);
    }
    if (sprite) {
        sprite->m_index = index;
        sprite->m_name = slot.name;
    }
    Table().push_back(slot);
    return index;
}

void Sprite_ClearForTest() {
    Sprite_Init();
}

// ---- run-time sprites ----

namespace {

constexpr int32_t kImageLoadedEvent = 60;

char* NewSpriteName(int32_t index) {
    char text[32];
    std::snprintf(text, sizeof text, "__newsprite%d", index);
    return String_Duplicate(text);
}

int32_t AppendSlot() {
    const auto index = static_cast<int32_t>(Table().size());
    Table().push_back(Slot{new CSprite(), true, NewSpriteName(index)});
    return index;
}

// A failed add frees its sprite and name at once.
void TakeBackLastSlot() {
    Slot& slot = Table().back();
    DeleteSprite(slot);
    FreeName(slot);
    Table().pop_back();
}

// An empty slot gets a sprite (and a name, when its name went with an earlier delete).
CSprite* EnsureSprite(int32_t index) {
    Slot& slot = Table()[static_cast<size_t>(index)];
    if (!slot.sprite) slot = Slot{new CSprite(), true, slot.name};
    if (!slot.name) slot.name = NewSpriteName(index);
    return slot.sprite;
}

void SetIndexAndName(int32_t index) {
    Slot& slot = Table()[static_cast<size_t>(index)];
    slot.sprite->m_index = index;
    slot.sprite->m_name = slot.name;
}

void Publish(int32_t index) {
    SetIndexAndName(index);
    const char* name = Table()[static_cast<size_t>(index)].name;
    if (name && *name) Sprite_NameMap().Insert(name, index);
}

bool InRange(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < Table().size();
}

bool IsUrl(const char* name) {
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

bool HasExtension(const char* name, const char* extension) {
    const size_t length = std::strlen(name), ext = std::strlen(extension);
    return length > ext && strcasecmp(name + length - ext, extension) == 0;
}

bool FileFound(const char* name) {
    return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name);
}

uint32_t LoadFlags(bool precise, bool transparent, bool smooth, bool preload) {
    return (precise ? kSpriteLoadPrecise : 0) | (transparent ? kSpriteLoadTransparent : 0) |
           (smooth ? kSpriteLoadSmooth : 0) | (preload ? kSpriteLoadPreload : 0);
}

void StartDownload(const char* url, int32_t index, int32_t image_count, int32_t x_origin, int32_t y_origin,
                   uint32_t flags) {
    auto* request = new SpriteLoadRequest{index, image_count, x_origin, y_origin, flags};
    if (!Sprite_HttpGet(url, Sprite_HttpLoaded, Sprite_HttpRequestDone, request)) delete request;
}

}  // namespace

int32_t Sprite_Add(const char* name, int32_t image_count, bool precise, bool transparent, bool smooth,
                   bool preload, int32_t x_origin, int32_t y_origin) {
    if (!name) return -1;
    const int32_t index = AppendSlot();
    if (IsUrl(name)) {
        StartDownload(name, index, image_count, x_origin, y_origin,
                      LoadFlags(precise, transparent, smooth, preload));
        Publish(index);
        return index;
    }
    if (!FileFound(name)) {
        TakeBackLastSlot();
        return -1;
    }
    CSprite* sprite = Table().back().sprite;
    const bool loaded = HasExtension(name, ".hbs")
                            ? Sprite_LoadVectorFile(sprite, name, x_origin, y_origin)
                            : sprite->LoadFromFile(name, image_count, precise, transparent, smooth, x_origin,
                                                   y_origin, !transparent);
    if (!loaded) {
        TakeBackLastSlot();
        return -1;
    }
    Publish(index);
    return index;
}

bool Sprite_Replace(int32_t index, const char* name, int32_t image_count, bool precise, bool transparent,
                    bool smooth, bool preload, int32_t x_origin, int32_t y_origin) {
    if (!InRange(index) || !name) return false;
    if (IsUrl(name)) {
        EnsureSprite(index);
        StartDownload(name, index, image_count, x_origin, y_origin,
                      LoadFlags(precise, transparent, smooth, preload));
        return false;
    }
    if (!FileFound(name)) return false;
    CSprite* sprite = EnsureSprite(index);
    const bool loaded = sprite->LoadFromFile(name, image_count, precise, transparent, smooth, x_origin,
                                             y_origin, !transparent);
    Publish(index);
    Sprite_InvalidateInstanceBounds(index);
    return loaded;
}

bool Sprite_Delete(int32_t index) {
    if (!Sprite_Exists(index)) return false;
    Slot& slot = Table()[static_cast<size_t>(index)];
    slot.sprite->Clear();
    DeleteSprite(slot);
    // Another sprite of the same name keeps its entry.
    const SpriteNameMap::Slot* entry = slot.name ? Sprite_NameMap().Find(slot.name) : nullptr;
    if (entry && entry->value == index) StringMap_Remove(Sprite_NameMap(), slot.name);
    FreeName(slot);
    return true;
}

int32_t Sprite_Duplicate(int32_t index) {
    const CSprite* source = Sprite_Data(index);
    if (!source) return -1;
    const int32_t copy_index = AppendSlot();
    CSprite* copy = Table().back().sprite;
    copy->Assign(source);
    if (copy->m_bitmaps.empty() && copy->m_type == kSpriteBitmap) {
        std::vector<TPageEntry> kept;
        for (const TPageEntry* entry : copy->m_frames) kept.push_back(entry ? *entry : TPageEntry{});
        if (copy->ExtractBitmaps()) {
            copy->m_frames.clear();  // the game data's entries
            copy->m_framesOwned = false;
            copy->CreateTextures();
            copy->CreateTPageEntries();
            for (size_t i = 0; i < copy->m_frames.size() && i < kept.size(); ++i) {
                TPageEntry* entry = copy->m_frames[i];
                if (!entry || kept[i].w <= 0) continue;
                // How much smaller the page held the frame; never less than 1.
                const int32_t d = std::max(1, kept[i].cropWidth / kept[i].w);
                entry->cropWidth = static_cast<int16_t>(entry->cropWidth * d);
                entry->cropHeight = static_cast<int16_t>(entry->cropHeight * d);
                entry->ow = entry->cropWidth;
                entry->oh = entry->cropHeight;
            }
            copy->GenerateMasks();
        } else {
            copy->m_bitmaps.clear();
        }
    }
    Publish(copy_index);
    return copy_index;
}

bool Sprite_Assign(int32_t destination, int32_t source) {
    const CSprite* from = Sprite_Data(source);
    if (!from || !InRange(destination)) return false;
    if (destination == source) return true;
    EnsureSprite(destination)->Assign(from);
    SetIndexAndName(destination);
    return true;
}

int32_t Sprite_AddEmpty() {
    const int32_t index = AppendSlot();
    Publish(index);
    return index;
}

SpriteLoadRequest* Sprite_CreateAsyncLoad(int32_t* index, int32_t x_origin, int32_t y_origin,
                                          int32_t image_count, uint32_t flags) {
    const int32_t added = Sprite_AddEmpty();
    if (index) *index = added;
    return new SpriteLoadRequest{added, image_count, x_origin, y_origin, flags};
}

int32_t Sprite_HttpLoaded(HTTP_REQ_CONTEXT* record, void* user_data, int32_t* map_id) {
    SpriteHttpReply reply;
    Sprite_ReadHttpReply(record, &reply);
    const auto* request = static_cast<const SpriteLoadRequest*>(user_data);
    const int32_t index = request ? request->spriteIndex : -1;
    const bool arrived = reply.data && reply.length > 0;
    // A 404 usually carries a page too: only an image the server gave counts as arrived.
    const bool ok = reply.httpStatus == 200 && arrived;
    const int32_t map = Sprite_CreateImageLoadedMap(reply.url, index, reply.httpStatus, ok ? 0 : -1);
    if (map_id) *map_id = map;
    CSprite* sprite = Sprite_Data(index);
    if (ok && sprite) {
        const uint32_t f = request->flags;
        const bool transparent = (f & kSpriteLoadTransparent) != 0;
        if (!sprite->LoadFromData(reply.data, static_cast<size_t>(reply.length), request->imageCount,
                                  (f & kSpriteLoadPrecise) != 0, transparent, (f & kSpriteLoadSmooth) != 0,
                                  request->xOrigin, request->yOrigin, !transparent))
            DebugConsole().Output("Failed to decode data in Sprite_Add %s\n", reply.url ? reply.url : "");
        SetIndexAndName(index);
        Sprite_InvalidateInstanceBounds(index);
    }
    return kImageLoadedEvent;
}

void Sprite_HttpRequestDone(HTTP_REQ_CONTEXT* record) {
    SpriteHttpReply reply;
    if (Sprite_ReadHttpReply(record, &reply)) delete static_cast<SpriteLoadRequest*>(reply.userData);
}
