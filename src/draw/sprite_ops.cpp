// Run-time sprite images: loading from files and downloaded bytes, strips, frames from bitmaps,
// merging, alpha copies and assignment. Run-time sprites own one bitmap, one texture and one page
// entry per frame; every change here rebuilds the textures and entries from the bitmaps.
#include <strings.h>
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/save_area.h"
#include "draw/nine_slice.h"
#include "draw/sprite.h"
#include "draw/vector_sprite.h"
#include "gfx/bitmap.h"
#include "gfx/image_decode.h"
#include "gfx/texture_table.h"

namespace {

// Image files larger than this are not read.
constexpr size_t kMaxImageFileBytes = size_t{1} << 30;

// The length is tested before memcmp, so a buffer shorter than the signature is never read past
// its end: three bytes checked against "GIF8" give false at once. Null data gives false too. The
// byte count is passed separately because the signatures are binary data, not text.
bool Starts(const uint8_t* data, size_t length, const char* magic, size_t bytes) {
    return data && length >= bytes && std::memcmp(data, magic, bytes) == 0;
}

}  // namespace

// A path ending in .json is first tried as a skeleton. If that fails, the same path is still read
// as an ordinary image file, so false comes back only when both ways have failed.
bool CSprite::LoadFromFile(const char* path, int32_t image_count, bool precise, bool transparent, bool smooth,
                           int32_t x_origin, int32_t y_origin, bool keep_alpha) {
    if (!path) return false;
    const size_t path_length = std::strlen(path);
    // The length test keeps the pointer to the last five characters inside the string. The
    // comparison ignores case: "a.JSON" has length 6 and is compared from index 1.
    if (path_length >= 5 && strcasecmp(path + path_length - 5, ".json") == 0) {
        auto skeleton = std::make_unique<CSkeletonSprite>();
        if (skeleton->LoadFromFile(path) && skeleton->IsValid()) {
            // The old contents are dropped only once the skeleton is loaded and valid, so a failed
            // attempt leaves this sprite as it was.
            Clear();
            m_skeleton = std::move(skeleton);
            // This is the largest int32_t, so range checks against m_frameCount, such as the one
            // in GetFrameBox, let practically every non-negative frame number through.
            m_frameCount = 0x7FFFFFFF;
            m_type = kSpriteSkeleton;
            return true;
        }
        skeleton->Free();
    }
    size_t size = 0;
    char* data = LoadSave_ReadGameFile(path, kMaxImageFileBytes, &size);
    if (!data) return false;
    const bool loaded = LoadFromData(reinterpret_cast<const uint8_t*>(data), size, image_count, precise,
                                     transparent, smooth, x_origin, y_origin, keep_alpha);
    // The file block is given back here whether or not the image could be loaded, so nothing
    // reached from LoadFromData may keep a pointer into it.
    MemoryManager::Free(data);
    return loaded;
}

// The format is chosen by the first bytes of the data and not by a file name, so downloaded bytes
// and files take the same path. Data with no known signature returns false before anything in the
// sprite has been changed.
bool CSprite::LoadFromData(const uint8_t* data, size_t length, int32_t image_count, bool precise,
                           bool transparent, bool smooth, int32_t x_origin, int32_t y_origin,
                           bool keep_alpha) {
    if (Starts(data, length, "\xFF\xD8\xFF", 3))
        return LoadFromJPEG(data, length, image_count, precise, transparent, smooth, x_origin, y_origin,
                            keep_alpha);
    if (Starts(data, length, "GIF8", 4))
        return LoadFromGIF(data, length, image_count, precise, transparent, smooth, x_origin, y_origin,
                           keep_alpha);
    if (Starts(data, length, "\x89PNG", 4))
        return LoadFromPNG(data, length, image_count, precise, transparent, smooth, x_origin, y_origin,
                           keep_alpha);
    return false;
}

namespace {

// Gives MemoryManager::Free the exact signature that Decoded::release needs.
void FreeBlock(uint32_t* pixels) {
    MemoryManager::Free(pixels);
}

// A decoder's block (null: nothing decoded) and how it is given back.
struct Decoded {
    uint32_t* pixels;
    int width, height;
    void (*release)(uint32_t*);
};

// Passes the decoded picture on and then releases the block, on success and on failure alike. With
// null pixels neither the sprite nor the release function is touched. The release must come last,
// because the loader created in LoadFromPixels reads from this block.
bool LoadDecoded(CSprite* sprite, const Decoded& d, int32_t image_count, bool precise, bool transparent,
                 bool smooth, int32_t x_origin, int32_t y_origin, bool keep_alpha) {
    if (!d.pixels) return false;
    const bool loaded = sprite->LoadFromPixels(d.pixels, d.width, d.height, image_count, precise, transparent,
                                               smooth, x_origin, y_origin, keep_alpha);
    d.release(d.pixels);
    return loaded;
}

}  // namespace

bool CSprite::LoadFromPNG(const uint8_t* data, size_t length, int32_t image_count, bool precise,
                          bool transparent, bool smooth, int32_t x_origin, int32_t y_origin,
                          bool keep_alpha) {
    // PNG blocks go back through PNG_Free, while the GIF and JPEG readers use FreeBlock. A block
    // must be returned by the function that belongs to its decoder, so keep the pair together when
    // adding a format.
    Decoded d{nullptr, 0, 0, PNG_Free};
    d.pixels = PNG_Decode(data, length, &d.width, &d.height, false);
    return LoadDecoded(this, d, image_count, precise, transparent, smooth, x_origin, y_origin, keep_alpha);
}

bool CSprite::LoadFromGIF(const uint8_t* data, size_t length, int32_t image_count, bool precise,
                          bool transparent, bool smooth, int32_t x_origin, int32_t y_origin,
                          bool keep_alpha) {
    Decoded d{nullptr, 0, 0, FreeBlock};
    // The decoder writes the size straight into d, which LoadDecoded then reads. As with the other
    // formats, the result is handled as one picture that LoadStrip cuts into image_count frames.
    d.pixels = ReadGIF(data, length, &d.width, &d.height);
    return LoadDecoded(this, d, image_count, precise, transparent, smooth, x_origin, y_origin, keep_alpha);
}

bool CSprite::LoadFromJPEG(const uint8_t* data, size_t length, int32_t image_count, bool precise,
                           bool transparent, bool smooth, int32_t x_origin, int32_t y_origin,
                           bool keep_alpha) {
    Decoded d{nullptr, 0, 0, FreeBlock};
    d.pixels = ReadJPEG(data, length, &d.width, &d.height);
    return LoadDecoded(this, d, image_count, precise, transparent, smooth, x_origin, y_origin, keep_alpha);
}

// All the image formats meet here. LoadStrip replaces the bitmaps, then the settings are stored
// and everything derived from the bitmaps is rebuilt. The return value is LoadStrip's, but the
// steps after it run in either case.
bool CSprite::LoadFromPixels(const uint32_t* pixels, int32_t width, int32_t height, int32_t image_count,
                             bool precise, bool transparent, bool smooth, int32_t x_origin, int32_t y_origin,
                             bool keep_alpha) {
    const std::unique_ptr<BitmapLoader> loader = BitmapLoader_CreateFromRGBA(pixels, width, height);
    const bool loaded = LoadStrip(*loader, transparent, smooth, image_count, keep_alpha);
    // These fields are set after LoadStrip because it begins with Clear, which would otherwise
    // come after them.
    m_bboxMode = kBBoxAutomatic;
    m_preload = true;
    m_preciseMasks = precise;
    m_xOrigin = x_origin;
    m_yOrigin = y_origin;
    CreateTextures();
    CreateTPageEntries();
    ComputeBoundingBox();
    GenerateMasks();
    return loaded;
}

// Cuts one picture into equally wide frames lying side by side. A picture 100 pixels wide with an
// image count of 3 gives frames 33 wide, starting at x 0, 33 and 66, and the last column is left
// out. A count of zero or less is taken as 1.
bool CSprite::LoadStrip(const IBitmapLoader& loader, bool transparent, bool smooth, int32_t image_count,
                        bool keep_alpha) {
    std::unique_ptr<TBitmap> image = loader.GetFrame(0);
    const char* name = m_name;
    const int32_t index = m_index;
    Clear();
    // Name and index identify the sprite and must outlive the reload. They are put back before the
    // first check that can fail, so a sprite whose image could not be loaded still has them.
    m_name = name;
    m_index = index;
    m_transparent = transparent;
    m_smooth = smooth;
    const int64_t count = std::max(1, image_count);
    const int64_t frame_width = image ? image->GetWidth() / count : 0;
    if (!image || frame_width < 1 || image->GetHeight() < 1) {
        // Also an image count past the image width: every frame would be empty.
        DebugConsole().Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return false;
    }
    // With the file's alpha kept, neither keying nor smoothing applies.
    const CBitmap32 whole = CBitmap32::CreateFromImage(image.get(), keep_alpha ? false : transparent,
                                                       keep_alpha ? false : smooth, keep_alpha);
    if (!whole.IsValid()) {
        DebugConsole().Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return false;
    }
    // From here on the load can't fail. The width stored is that of one frame, not of the strip,
    // and size and count are set only now, so the failing paths above never leave a count without
    // bitmaps to match.
    m_width = static_cast<int32_t>(frame_width);
    m_height = whole.GetHeight();
    m_frameCount = static_cast<int32_t>(count);
    for (int64_t i = 0; i < count; ++i)
        m_bitmaps.push_back(std::make_unique<CBitmap32>(CBitmap32::CreateCrop(
            whole, static_cast<int>(i * frame_width), 0, static_cast<int>(frame_width), m_height)));
    return true;
}

// Replaces the whole sprite with a single frame made from the bitmap. A null bitmap still clears
// the old contents, leaving a sprite with its name and index but no frame.
void CSprite::CreateFromBitmap(IBitmap* bitmap, bool precise, bool transparent, bool smooth, bool preload,
                               int32_t x_origin, int32_t y_origin, bool keep_alpha) {
    const char* name = m_name;
    const int32_t index = m_index;
    Clear();
    m_name = name;
    m_index = index;
    if (!bitmap) return;
    m_frameCount = 1;
    m_width = bitmap->GetWidth();
    m_height = bitmap->GetHeight();
    m_bboxMode = kBBoxAutomatic;
    m_preciseMasks = precise;
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    m_xOrigin = x_origin;
    m_yOrigin = y_origin;
    // Both ways of converting receive transparent and smooth as given. This differs from
    // LoadStrip, which turns both off when the file's alpha is kept.
    m_bitmaps.push_back(
        std::make_unique<CBitmap32>(keep_alpha ? CBitmap32::CreateFromBitmap32(bitmap, transparent, smooth)
                                               : CBitmap32::CreateFromBitmap(bitmap, transparent, smooth)));
    CreateTextures();
    CreateTPageEntries();
    ComputeBoundingBox();
    GenerateMasks();
}

// Appends one frame. The first frame fixes the sprite's size and later ones are resized to it: a
// 64x64 bitmap added to a 32x32 sprite becomes a 32x32 frame. A null bitmap changes nothing.
void CSprite::AddFrameFromBitmap(IBitmap* bitmap, bool transparent, bool smooth, bool keep_alpha) {
    if (!bitmap) return;
    if (m_frameCount == 0) {
        m_width = bitmap->GetWidth();
        m_height = bitmap->GetHeight();
    }
    ++m_frameCount;
    auto frame =
        std::make_unique<CBitmap32>(keep_alpha ? CBitmap32::CreateFromBitmap32(bitmap, transparent, smooth)
                                               : CBitmap32::CreateFromBitmap(bitmap, transparent, smooth));
    // Entries made for this sprite are deleted before the list is emptied, or their memory would
    // be lost. Shared ones belong to the game data, so only the pointers are dropped. The flag is
    // cleared along with the list so that it never claims entries that are gone.
    if (m_framesOwned)
        for (TPageEntry* entry : m_frames) delete entry;
    m_frames.clear();
    m_framesOwned = false;
    frame->Resize(m_width, m_height);
    m_bitmaps.push_back(std::move(frame));
    CreateTextures();
    CreateTPageEntries();
    ComputeBoundingBox();
    GenerateMasks();
}

// Appends copies of the source's frames, resized to this sprite's size: 4 frames merged with 3
// give 7, and a 4-frame sprite merged with itself gives 8. Both sprites must hold bitmaps. One
// whose frames exist only as page entries has no pixels to copy and is refused with a script
// error.
bool CSprite::Merge(const CSprite* source) {
    if (!source) return false;
    if (m_bitmaps.empty()) {
        Runtime_ErrorText("sprite_merge() requires the destination sprite to have been duplicated");
        return false;
    }
    if (source->m_bitmaps.empty()) {
        Runtime_ErrorText("sprite_merge() requires the source sprite to have been duplicated");
        return false;
    }
    if (m_frameCount == 0) {
        m_width = source->m_width;
        m_height = source->m_height;
    }
    // The copies are made before any is appended: a sprite merged with itself reads the frames it
    // is growing.
    std::vector<std::unique_ptr<CBitmap32>> copies;
    for (const auto& bitmap : source->m_bitmaps) {
        // A missing source bitmap becomes an empty one instead of being skipped, so the frames
        // after it keep their positions.
        auto frame = std::make_unique<CBitmap32>(bitmap ? CBitmap32::CreateCopy(*bitmap) : CBitmap32());
        frame->Resize(m_width, m_height);
        copies.push_back(std::move(frame));
    }
    const int32_t added = source->m_frameCount;
    for (auto& frame : copies) m_bitmaps.push_back(std::move(frame));
    m_frameCount += added;
    CreateTextures();
    CreateTPageEntries();
    ComputeBoundingBox();
    GenerateMasks();
    return true;
}

// Replaces the alpha of this sprite's frames with alpha taken from the source's frames. Both
// sprites must own their page entries, which keeps frames shared with the game data from being
// altered.
bool CSprite::SetAlphaFromSprite(const CSprite* source) {
    if (!source || source->m_frameCount <= 0) return false;
    if (!m_framesOwned) {
        Runtime_ErrorText(
            "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
        return false;
    }
    if (!source->m_framesOwned) {
        Runtime_ErrorText(
            "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
        return false;
    }
    // The smaller of the two numbers is used, so the remainder below always falls inside the
    // source's list. Zero has to be refused before it, since it would be the divisor.
    const size_t count = std::min(source->m_bitmaps.size(), static_cast<size_t>(source->m_frameCount));
    if (count == 0) return false;
    // The source frames repeat when there are fewer of them: 5 frames here and 2 in the source
    // take their alpha from 0, 1, 0, 1, 0.
    for (size_t i = 0; i < m_bitmaps.size(); ++i)
        if (m_bitmaps[i]) m_bitmaps[i]->SetAlphaFromBitmap(source->m_bitmaps[i % count].get());
    CreateTextures();
    CreateTPageEntries();
    return true;
}

// Makes this sprite a copy of a bitmap sprite. Assigning a sprite to itself must stop here,
// because Clear would destroy the very data about to be copied. Sources of other types are ignored
// and leave this sprite unchanged.
void CSprite::Assign(const CSprite* source) {
    if (!source || source == this || source->m_type != kSpriteBitmap) return;
    Clear();
    m_width = source->m_width;
    m_height = source->m_height;
    // The box is copied along with its mode and not computed again, so a box that was set by hand
    // stays as it was.
    m_bboxLeft = source->m_bboxLeft;
    m_bboxTop = source->m_bboxTop;
    m_bboxRight = source->m_bboxRight;
    m_bboxBottom = source->m_bboxBottom;
    m_transparent = source->m_transparent;
    m_smooth = source->m_smooth;
    m_preload = source->m_preload;
    m_bboxMode = source->m_bboxMode;
    m_preciseMasks = source->m_preciseMasks;
    m_xOrigin = source->m_xOrigin;
    m_yOrigin = source->m_yOrigin;
    m_frameCount = source->m_frameCount;
    m_boundingRadius = source->m_boundingRadius;
    // Game-data frames are shared, never owned by the copy.
    if (!source->m_framesOwned) m_frames = source->m_frames;
    for (const auto& bitmap : source->m_bitmaps)
        m_bitmaps.push_back(
            std::make_unique<CBitmap32>(bitmap ? CBitmap32::CreateCopy(*bitmap) : CBitmap32()));
    CreateTextures();
    // New entries are built only if none were taken over above, which means that the source owns
    // its entries or has none. Shared game-data entries are kept as they are.
    if (source->m_framesOwned || source->m_frames.empty()) CreateTPageEntries();
    GenerateMasks();
    // The copy gets a nine-slice block of its own, so a later change to one sprite's margins
    // doesn't show in the other. Cached geometry isn't carried over; marking it dirty has it
    // worked out afresh for the copy.
    if (const CNineSliceData* n = source->m_nineSlice) {
        auto* copy = new CNineSliceData();
        copy->m_left = n->m_left;
        copy->m_top = n->m_top;
        copy->m_right = n->m_right;
        copy->m_bottom = n->m_bottom;
        copy->m_enabled = n->m_enabled;
        std::copy(std::begin(n->m_tileModes), std::end(n->m_tileModes), copy->m_tileModes);
        copy->m_geometry.dirty = true;
        SetNineSlice(copy);
    }
}

// Returns a new bitmap that the caller owns. The result is null for vector and skeleton sprites,
// for a frame out of range, for an empty slot, and for sprites that hold page entries but no
// bitmaps.
std::unique_ptr<TBitmap> CSprite::GetBitmapCopy(int32_t frame) const {
    if (m_type != kSpriteBitmap || frame < 0 || static_cast<size_t>(frame) >= m_bitmaps.size())
        return nullptr;
    const CBitmap32* bitmap = m_bitmaps[static_cast<size_t>(frame)].get();
    return bitmap ? bitmap->ToTBitmap() : nullptr;
}

// Gives left, top, right and bottom of the used part of a frame. Vector data is asked first, then
// the page entries, then the bitmaps. Whatever is missing on the chosen way gives a box of zeros.
std::array<float, 4> CSprite::GetFrameBox(int32_t frame) const {
    if (frame < 0 || frame >= m_frameCount) return {0, 0, 0, 0};
    if (m_type == kSpriteVector) {
        if (!m_vectorFrameData) return {0, 0, 0, 0};
        const VectorFrameData& v = *m_vectorFrameData;
        // Vector sprites have one box that serves for every frame number.
        return {v.left, v.top, v.right, v.bottom};
    }
    const auto f = static_cast<size_t>(frame);
    if (!m_frames.empty()) {
        // Once there are page entries, a missing one gives zeros and doesn't fall back to the
        // bitmap.
        const TPageEntry* e = f < m_frames.size() ? m_frames[f] : nullptr;
        if (!e) return {0, 0, 0, 0};
        // The entry stores an offset and a size, so the far edges are sums: xoffset 3 with w 10
        // gives left 3 and right 13.
        return {static_cast<float>(e->xoffset), static_cast<float>(e->yoffset),
                static_cast<float>(e->xoffset + e->w), static_cast<float>(e->yoffset + e->h)};
    }
    if (f >= m_bitmaps.size() || !m_bitmaps[f]) return {0, 0, 0, 0};
    const BitmapBoundingBox b = m_bitmaps[f]->GetBoundingBox();
    return {b.left, b.top, b.right, b.bottom};
}
