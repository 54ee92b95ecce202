// Sprites: the game's named, sized and animated images with an origin, a bounding box and
// collision masks. The table is filled from the "SPRT" chunk (game-data sprites borrow their frames
// and packed masks from the game-data image, which stays loaded) and indexed by sprite index; a
// deleted sprite leaves an empty slot so other indices never move. Names are looked up through a
// hash map. Main thread only, except the collector proxy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/game_data_reader.h"
#include "core/hash_map.h"
#include "core/object_base.h"
#include "draw/skeleton_sprite.h"

class CBitmap32;
class CInstance;
class IBitmap;
class IBitmapLoader;
class TBitmap;
class CNineSliceData;
class CSequence;
class CSkeletonInstance;
class CSprite;
struct GCDeferredLists;
struct HTTP_REQ_CONTEXT;
struct TPageEntry;
struct VectorDataError;
struct VectorFrameData;
struct VectorItem;

enum SpriteType : int32_t { kSpriteBitmap = 0, kSpriteVector = 1, kSpriteSkeleton = 2 };
enum BBoxMode : int32_t { kBBoxAutomatic = 0, kBBoxFullImage = 1, kBBoxManual = 2 };

// Keeps a sprite's nine-slice object alive for the collector: pinned in the global objects while
// the sprite holds nine-slice settings, it marks that object with itself.
class Sprite_GCProxy : public HbObjectBase {
public:
    explicit Sprite_GCProxy(CSprite* sprite);

    bool GCMark(uint32_t* mark_bits, int32_t bit_count) override;
    void Release(bool clear_map) override;
    void ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) override;
    // Forgets the sprite and unpins the proxy; the collector frees it later.
    void Detach();

    CSprite* m_sprite;
};

// What drawing an instance's sprite reads of the instance. The run loop fills it
// (Instance_SpritePose); the skeleton instance is asked for only when a skeleton sprite is drawn.
struct SpritePose {
    int32_t spriteIndex = -1;
    float x = 0, y = 0, xScale = 1, yScale = 1, angle = 0, alpha = 1, imageIndex = 0;
    uint32_t blend = 0xFFFFFFu;
    CSkeletonInstance* skeleton = nullptr;
    CInstance* instance = nullptr;  // the skeleton's event target while it draws
};

class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    // Sprites built in code (tests) are moved; the source is left cleared.
    CSprite(CSprite&& other) noexcept;
    CSprite& operator=(CSprite&& other) noexcept;
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Frees what the sprite owns and restores the defaults.
    void Clear();
    // Fills the sprite from its "SPRT" entry at file offset `at`. False, with `error` naming the
    // chunk and the offset, when the entry does not fit the image; the sprite is then cleared.
    bool LoadFromChunk(const GameDataImage& image, uint32_t at, std::string* error);

    void ComputeBoundingBox();
    void SetBBoxMode(int32_t mode);
    // Left, top, right, bottom; only in manual mode.
    void SetBBox(const float box[4]);
    void SetPrecise(bool precise);
    // Attaches (or, with null, detaches) nine-slice settings.
    void SetNineSlice(CNineSliceData* nine_slice);
    bool NineSliceEnabled() const;
    // The sprite's box relative to its origin at these scales (left, top, right, bottom), through
    // the nine-slice layout when that is enabled; right and bottom are inclusive in inclusive-box
    // collision mode.
    void GetScaledBBox(float x_scale, float y_scale, float out[4]) const;

    // The largest origin-to-corner distance, each taken to its ceiling.
    static int32_t BoundingRadius(int32_t width, int32_t height, int32_t x_origin, int32_t y_origin);
    // Frame f of n frames: f mod n in [0, n).
    static int32_t WrapFrame(int64_t frame, int32_t count) {
        if (count <= 0) return 0;
        if (frame >= 0 && frame < count) return static_cast<int32_t>(frame);
        int64_t i = frame % count;
        if (i < 0) i += count;
        return static_cast<int32_t>(i);
    }

    // Run-time textures, one per bitmap, and one page entry covering each; both do nothing for a
    // sprite whose frames lie on game-data pages. FreeTextures sets every id to -1.
    void FreeTextures();
    void CreateTextures();
    void CreateTPageEntries();

    // Run-time images. Files come from the save area, else the bundle; data is recognised by its
    // first bytes (JPEG, GIF, PNG), never by a name. Each answers false, leaving the sprite
    // without frames, when nothing could be decoded. With `keep_alpha` the image's own alpha stays;
    // without it `transparent` makes the bottom-left pixel's colour transparent.
    bool LoadFromFile(const char* path, int32_t image_count, bool precise, bool transparent, bool smooth,
                      int32_t x_origin, int32_t y_origin, bool keep_alpha);
    bool LoadFromData(const uint8_t* data, size_t length, int32_t image_count, bool precise, bool transparent,
                      bool smooth, int32_t x_origin, int32_t y_origin, bool keep_alpha);
    bool LoadFromPNG(const uint8_t* data, size_t length, int32_t image_count, bool precise, bool transparent,
                     bool smooth, int32_t x_origin, int32_t y_origin, bool keep_alpha);
    bool LoadFromGIF(const uint8_t* data, size_t length, int32_t image_count, bool precise, bool transparent,
                     bool smooth, int32_t x_origin, int32_t y_origin, bool keep_alpha);
    bool LoadFromJPEG(const uint8_t* data, size_t length, int32_t image_count, bool precise, bool transparent,
                      bool smooth, int32_t x_origin, int32_t y_origin, bool keep_alpha);
    // An RGBA block as a horizontal strip of `image_count` frames (below 1 counts as 1).
    bool LoadFromPixels(const uint32_t* pixels, int32_t width, int32_t height, int32_t image_count,
                        bool precise, bool transparent, bool smooth, int32_t x_origin, int32_t y_origin,
                        bool keep_alpha);
    // Splits the loader's first frame into frames of width / count; false (with a console line)
    // when there is no image or the frames would be empty.
    bool LoadStrip(const IBitmapLoader& loader, bool transparent, bool smooth, int32_t image_count,
                   bool keep_alpha);
    // Makes the sprite one frame of the bitmap; the name and index stay.
    void CreateFromBitmap(IBitmap* bitmap, bool precise, bool transparent, bool smooth, bool preload,
                          int32_t x_origin, int32_t y_origin, bool keep_alpha);
    // Appends the bitmap, resized to the sprite's size, as a frame.
    void AddFrameFromBitmap(IBitmap* bitmap, bool transparent, bool smooth, bool keep_alpha);
    // Appends the source's frames resized to this sprite's size. Both sprites need bitmaps, else a
    // runtime error and nothing changes; false then.
    bool Merge(const CSprite* source);
    // Frame i's alpha is limited by source frame i mod the source's count. Both sprites must own
    // their frames, else a runtime error and nothing changes; false then.
    bool SetAlphaFromSprite(const CSprite* source);
    // Becomes a copy of a bitmap sprite: its fields, bitmaps, textures and a nine-slice object of
    // its own; frames on game-data pages are shared. Nothing happens for other sources.
    void Assign(const CSprite* source);
    // A copy of the frame's bitmap; null out of range, without bitmaps, or for other sprite types.
    std::unique_ptr<TBitmap> GetBitmapCopy(int32_t frame) const;
    // Left, top, right, bottom of the frame's pixels; zeros out of range.
    std::array<float, 4> GetFrameBox(int32_t frame) const;

    // Reads the vector data block [data, end) of a sprite the caller makes a vector sprite. A block
    // that does not hold together is refused whole: false, `error` (when given) saying where, and
    // the sprite unchanged. False too for null data.
    bool LoadVectorData(const uint8_t* data, const uint8_t* end, int32_t x_origin, int32_t y_origin,
                        VectorDataError* error = nullptr);
    // Items, their textures and the frame data.
    void FreeVectorData();
    // The mask list from run-length blocks of m_width x m_height; none for count 0 or a sprite
    // without precise masks. False when a block's runs overflow its mask (the list is then empty).
    bool SetVectorMasks(const uint8_t* const* blocks, const int32_t* lengths, int32_t count);
    void DrawVector(int32_t frame, uint32_t colour, int32_t x_origin, int32_t y_origin, float x, float y,
                    float x_scale, float y_scale, float angle, float alpha);

    // Collision masks. LoadMasks unpacks the packed masks once; GenerateMasks builds alpha > 0
    // masks for a precise run-time sprite; FreeMasks drops whatever is ready.
    void LoadMasks() const;
    void GenerateMasks();
    void FreeMasks() const;
    // One bitmap per frame read back from the texture pages; false when a page cannot be read.
    bool ExtractBitmaps();
    // Fills `out` (width x height) from `bitmap` by mask kind: 0 alpha above `tolerance` (already
    // shifted into the alpha byte), 1 the box, 2 the ellipse, 3 the diamond inscribed in it. Bytes
    // set in `union_mask` are set too.
    void ComputeMask(const std::vector<uint8_t>* union_mask, std::vector<uint8_t>* out,
                     const CBitmap32* bitmap, int32_t kind, uint32_t tolerance) const;
    // Regenerates the masks by kind and tolerance (shifted as above), with one mask per frame when
    // `separate`, and recomputes the box in `bbox_mode` (`box` is used in manual mode).
    void SetCollisionMask(bool separate, int32_t bbox_mode, const float box[4], int32_t kind,
                          uint32_t tolerance);

    // Drawing. Colours are 0xBBGGRR, alpha 0..1, angles in degrees.
    void Draw(uint32_t colour, float frame, float x, float y, float x_scale, float y_scale, float angle,
              float alpha);
    void DrawInstance(const SpritePose& pose);
    void DrawInstanceSimple(const SpritePose& pose);
    void DrawSimple(int32_t frame, float x, float y);
    // Corners top-left, top-right, bottom-right, bottom-left.
    void DrawPos(int32_t frame, uint32_t colour, float x1, float y1, float x2, float y2, float x3, float y3,
                 float x4, float y4, float alpha);
    void DrawStretched(int32_t frame, uint32_t colour, float x, float y, float width, float height,
                       float alpha);
    void DrawPart(int32_t frame, uint32_t colour, float left, float top, float width, float height, float x,
                  float y, float x_scale, float y_scale, float alpha);
    void DrawGeneral(int32_t frame, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
                     float width, float height, float x, float y, float x_scale, float y_scale, float angle,
                     float alpha);
    void DrawTiled(int32_t frame, bool horizontal, bool vertical, uint32_t colour, float x, float y,
                   float x_scale, float y_scale, float area_left, float area_top, float area_width,
                   float area_height, float alpha);
    void DrawTiledVector(int32_t frame, bool horizontal, bool vertical, uint32_t colour, float x, float y,
                         float x_scale, float y_scale, float area_left, float area_top, float area_width,
                         float area_height, float alpha);
    // The frame's page-entry handle, else its run-time texture id; -1 for a vector sprite or a
    // sprite without frames.
    int64_t GetTexture(int32_t frame) const;

    // Whether the pixel (px, py) of a frame's mask is set (for sprites without precise masks:
    // whether it lies in the collision box); false outside the sprite.
    bool MaskAt(int32_t frame, int32_t px, int32_t py) const;

    // Pixel tests. Boxes are (left, top, right, bottom) in room coordinates; x, y are the
    // instance position, angles in degrees.
    // Sprite against sprite with inclusive boxes, over whole pixels.
    bool CollideMasks(int32_t frame, const float box[4], const CSprite* other, int32_t other_frame,
                      const float other_box[4], float x, float y, float x_scale, float y_scale, float angle,
                      float other_x, float other_y, float other_x_scale, float other_y_scale,
                      float other_angle) const;
    // The same with boxes ending at their edges, sampling pixel centres.
    bool CollideMasksExact(int32_t frame, const float box[4], const CSprite* other, int32_t other_frame,
                           const float other_box[4], float x, float y, float x_scale, float y_scale,
                           float angle, float other_x, float other_y, float other_x_scale,
                           float other_y_scale, float other_angle) const;
    // Shape tests; x, y (and the point) are whole room positions, shapes are inclusive. The line
    // needs x1 <= x2.
    bool PointInMask(int32_t frame, const float box[4], int32_t x, int32_t y, int32_t px, int32_t py,
                     float x_scale, float y_scale, float angle) const;
    bool RectangleInMask(int32_t frame, const float box[4], int32_t x, int32_t y, const float rect[4],
                         float x_scale, float y_scale, float angle) const;
    bool EllipseInMask(int32_t frame, const float box[4], int32_t x, int32_t y, const float rect[4],
                       float x_scale, float y_scale, float angle) const;
    bool LineInMask(int32_t frame, const float box[4], int32_t x, int32_t y, float x1, float y1, float x2,
                    float y2, float x_scale, float y_scale, float angle) const;

    // Masks of width x height bytes (1 = solid), usable only while m_masksReady is set. Filled
    // from the packed masks on first use, or generated.
    mutable std::vector<std::vector<uint8_t>> m_masks;
    mutable bool m_masksReady = false;
    std::vector<std::unique_ptr<CBitmap32>> m_bitmaps;
    std::vector<int32_t> m_textures;  // -1 = none
    // One page entry per frame (null for none). Borrowed from the game-data image unless
    // m_framesOwned.
    std::vector<TPageEntry*> m_frames;
    bool m_framesOwned = false;
    std::unique_ptr<CSkeletonSprite> m_skeleton;
    // The entry's packed masks: m_packedMaskCount masks of height rows of (width + 7) / 8 bytes,
    // the most significant bit leftmost.
    const uint8_t* m_packedMasks = nullptr;
    int32_t m_packedMaskCount = 0;
    const char* m_name = nullptr;  // the table's copy
    std::unique_ptr<VectorFrameData> m_vectorFrameData;
    std::vector<std::unique_ptr<VectorItem>> m_vectorItems;
    int32_t m_vectorItemCount = 0;
    CSequence* m_sequence = nullptr;
    CNineSliceData* m_nineSlice = nullptr;
    Sprite_GCProxy* m_proxy = nullptr;
    int32_t m_bboxMode = kBBoxAutomatic;
    // Inclusive, relative to the frame's top-left corner.
    float m_bboxLeft = 0, m_bboxTop = 0, m_bboxRight = 0, m_bboxBottom = 0;
    int32_t m_frameCount = 0;  // 0x7FFFFFFF for skeleton sprites
    int32_t m_width = 1, m_height = 1;
    int32_t m_xOrigin = 0, m_yOrigin = 0;
    int32_t m_boundingRadius = 0;
    int32_t m_index = 0;
    // Frames per second (type 0, divided by the game speed) or per game frame (type 1).
    float m_playbackSpeed = 30.0f;
    int32_t m_playbackSpeedType = 0;
    int32_t m_type = kSpriteBitmap;
    bool m_vectorLoaded = false;
    bool m_preciseMasks = true;
    bool m_rotatedRectangle = false;
    bool m_transparent = true, m_smooth = false, m_preload = true;
    // One mask per frame rather than one shared mask.
    mutable bool m_separateMasks = true;

private:
    // The mask byte at (u, v) of a frame; false for any lookup that falls outside.
    bool MaskByte(int32_t frame, int64_t u, int64_t v) const;
};

// The name map: names to sprite indices, keys compared on equal hashes.
using SpriteNameMap = CHash<int32_t, HashKeyString>;
SpriteNameMap& Sprite_NameMap();
bool StringMap_Remove(SpriteNameMap& map, const char* name);
bool StringMap_Grow(SpriteNameMap& map);

// b <= 0: a; else a wrapped into [0, b).
float WrapFloat(float a, float b);

// The user data of an image download, deleted by Sprite_HttpRequestDone.
constexpr uint32_t kSpriteLoadPrecise = 1, kSpriteLoadTransparent = 2, kSpriteLoadSmooth = 4,
                   kSpriteLoadPreload = 8;
struct SpriteLoadRequest {
    int32_t spriteIndex;
    int32_t imageCount;
    int32_t xOrigin;
    int32_t yOrigin;
    uint32_t flags;
};
static_assert(sizeof(SpriteLoadRequest) == 20);

// Run-time sprites. New ones take the next index and the name "__newsprite<index>". A name
// starting "http://" or "https://" is downloaded: the call answers at once (Sprite_Add with the
// new, still empty sprite; Sprite_Replace with false) and the image arrives with event 60. A
// failed Sprite_Add gives its index back, so the next new sprite reuses it.
int32_t Sprite_Add(const char* name, int32_t image_count, bool precise, bool transparent, bool smooth,
                   bool preload, int32_t x_origin, int32_t y_origin);
bool Sprite_Replace(int32_t index, const char* name, int32_t image_count, bool precise, bool transparent,
                    bool smooth, bool preload, int32_t x_origin, int32_t y_origin);
// Frees the sprite and its name; false for an index out of range or an empty slot.
bool Sprite_Delete(int32_t index);
// A new sprite owning copies of the source's frames (read back from the pages for game-data
// sprites); -1 for a missing source.
int32_t Sprite_Duplicate(int32_t index);
// False for a missing source or a destination out of range.
bool Sprite_Assign(int32_t destination, int32_t source);
int32_t Sprite_AddEmpty();
// A new empty sprite (its index in `index`) and the request an extension hands to its download.
SpriteLoadRequest* Sprite_CreateAsyncLoad(int32_t* index, int32_t x_origin, int32_t y_origin,
                                          int32_t image_count, uint32_t flags);
// The completion and cleanup of an image download (request: a SpriteLoadRequest).
int32_t Sprite_HttpLoaded(HTTP_REQ_CONTEXT* record, void* request, int32_t* map_id);
void Sprite_HttpRequestDone(HTTP_REQ_CONTEXT* record);
// A ".hbs" vector-sprite file from the save area, else the bundle. False, with the sprite
// unchanged, when neither holds it or its data is refused (one console line names the file and
// the offset).
bool Sprite_LoadVectorFile(CSprite* sprite, const char* path, int32_t x_origin, int32_t y_origin);

// Deletes every sprite and name and empties the name map, keeping its capacity.
void Sprite_Init();
// The "SPRT" reader. A bad entry is reported with the chunk and its offset and leaves its slot
// empty; loading goes on. False only when the entry table itself does not fit.
bool Sprite_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
// Installs the chunk reader and the graphics-start step with the loader.
void Sprite_RegisterWithLoader();
// At game end: names, run-time textures and sprites.
void Sprite_FreeAll();
// Deletes every sprite (names stay).
void Sprite_DeleteAll();
void Sprite_FreeAllTextures();
void Sprite_InitTextures();

// The sprite at an index; null out of range or for an empty slot.
CSprite* Sprite_Data(int32_t index);
// True when 0 <= index < sprite count and the slot holds a sprite.
bool Sprite_Exists(int32_t index);
// The name, or "<undefined>".
const char* Sprite_Name(int32_t index);
// The index of the sprite of that name, else -1.
int32_t Sprite_Find(const char* name);
int32_t Sprite_Count();
int32_t Sprite_CountLoaded();

// Tests: appends a sprite built in code (the table does not own it) and answers its index; with
// a name, the name is entered in the map.
int32_t Sprite_AddForTest(CSprite* sprite, const char* name = nullptr);
void Sprite_ClearForTest();
