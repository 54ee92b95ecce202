/*
 * Gives GLTexture records small integer ids and looks them up again. The creation functions obtain
 * a record from pixels, an encoded image or a blank request and place it in the lowest free slot;
 * Texture_Free empties the slot but keeps its entry object, so an id can later name another
 * texture. Texture_LoadChunk fills the table from the page records, then rewrites page indexes in
 * the page entries and texture groups as ids. Texture_Resolve accepts either an id or a page-entry
 * handle.
 */
#include "gfx/texture_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/game_data_reader.h"
#include "core/game_data_state.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "gfx/bitmap.h"
#include "gfx/gl_texture.h"
#include "gfx/surface.h"
#include "gfx/texture_group.h"
#include "gfx/vertex_batch.h"

// A mirror of the table's storage for readers elsewhere. Growing the table may move that storage,
// so PublishSlots has to follow each change of size.
TextureEntry* const* g_TextureSlots = nullptr;
size_t g_TextureSlotCount = 0;

namespace {

// Never destroyed: entries left at exit stay reachable rather than orphaned by the vector's end.
std::vector<TextureEntry*>& Table() {
    static auto* table = new std::vector<TextureEntry*>;
    return *table;
}

bool Valid(int id) {
    // The sign is tested before the cast, since a negative id would turn into a huge size_t. A
    // freed slot fails on inUse although its entry still exists.
    return id >= 0 && static_cast<size_t>(id) < Table().size() && Table()[id]->inUse;
}

void PublishSlots() {
    g_TextureSlots = Table().data();
    g_TextureSlotCount = Table().size();
}

int16_t Size16(int size) {
    // Sizes are stored in 16 bits and saturate instead of wrapping: 40000 is kept as 32767.
    return static_cast<int16_t>(size < 0 ? 0 : (size > INT16_MAX ? INT16_MAX : size));
}

float Texel(int size) {
    return size > 0 ? 1.0f / static_cast<float>(size) : 0.0f;
}

// Puts a new record in the lowest free slot.
int Store(GLTexture* texture, int width, int height) {
    // A null record means creation failed; the -1 goes to the caller and no slot is used.
    if (!texture) return -1;
    const int id = Texture_FindFreeSlot();
    texture->textureId = id;
    *Table()[id] = {texture, Size16(width), Size16(height), Texel(texture->width), Texel(texture->height), 1};
    return id;
}

bool HasImageMagic(const uint8_t* d, size_t n) {
    // The first signature needs three bytes and the others four, so the length is checked before
    // each group of comparisons.
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return true;
    if (n < 4) return false;
    return std::memcmp(d, "RAW ", 4) == 0 || (d[0] == 0x89 && std::memcmp(d + 1, "PNG", 3) == 0) ||
           std::memcmp(d, "fioq", 4) == 0 || std::memcmp(d, "2zoq", 4) == 0 || std::memcmp(d, "GIF8", 4) == 0;
}

}  // namespace

int Texture_FindFreeSlot() {
    // The slot is not reserved by this call. The caller must fill it with inUse set before asking
    // again, or the same id comes back.
    for (size_t i = 0; i < Table().size(); ++i)
        if (!Table()[i]->inUse) return static_cast<int>(i);
    // Entries are allocated one by one, so a TextureEntry pointer stays good when the vector
    // grows.
    Table().push_back(new TextureEntry);
    PublishSlots();
    return static_cast<int>(Table().size() - 1);
}

int Texture_CreateBlank(int width, int height, bool renderTarget, bool depthRequest, int format) {
    // Formats 12 and 13 are only recorded: every blank texture holds RGBA8 pixels here.
    const int pixelFormat = format == 1 ? 12 : (format == 2 ? 13 : kTextureFormatRGBA8888);
    // The bits add up for a render target: with depth enabled and requested the result is 2 | 4 |
    // 8 = 14. A plain texture passes 0.
    int flags = 0;
    if (renderTarget) {
        flags = 2;
        if (!g_SurfaceDepthDisable) flags |= 4;
        if (depthRequest) flags |= 8;
    }
    GLTexture* texture = CreateBlankTexture(width, height, 0, flags, pixelFormat);
    if (!texture) return -1;
    // A render target without a framebuffer is released before it ever gets an id.
    if (renderTarget && texture->framebuffer < 0) {
        FreeTexture(texture);
        return -1;
    }
    return Store(texture, width, height);
}

int Texture_CreateFromImageData(const void* data, size_t size) {
    ImageInfo info;
    GLTexture* texture = CreateTextureFromImageData(data, size, &info, kTextureFormatRGBA8888, false);
    // When decoding fails the texture is null and Store returns -1 without using the sizes in
    // info.
    return Store(texture, info.width, info.height);
}

int Texture_CreateFromPage(const void* data, size_t size, bool pageFlag) {
    ImageInfo info;
    GLTexture* texture = CreateTextureFromImageData(data, size, &info, kTextureFormatRGBA8888, pageFlag);
    return Store(texture, info.width, info.height);
}

int Texture_CreateFromRGBA(int width, int height, const void* pixels) {
    if (!pixels || width < 1 || height < 1) return -1;
    GLTexture* texture = CreateTextureFromRGBA(static_cast<const uint32_t*>(pixels), width, height, nullptr);
    return Store(texture, width, height);
}

int Texture_CreateFromData(int width, int height, const void* data, size_t size) {
    if (!data) return -1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The product is formed in 64 bits so large sides cannot overflow int. A 64 x 64 image counts
    // as raw at exactly 16384 bytes.
    const bool raw =
        width > 0 && height > 0 &&
        static_cast<uint64_t>(size) == static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    // A file's magic wins over a size that happens to match raw pixels.
    if (raw && !HasImageMagic(bytes, size)) return Texture_CreateFromRGBA(width, height, data);
    // No ImageInfo is requested because the caller's width and height become the entry's size.
    GLTexture* texture = CreateTextureFromImageData(data, size, nullptr, kTextureFormatRGBA8888, false);
    return Store(texture, width, height);
}

int Texture_AddGLTexture(GLTexture* texture, int width, int height) {
    if (!texture) return -1;
    // Unlike Store, the texel sizes come from the caller's width and height, not from the record's
    // own.
    const int id = Texture_FindFreeSlot();
    texture->textureId = id;
    *Table()[id] = {texture, Size16(width), Size16(height), Texel(width), Texel(height), 1};
    return id;
}

int Texture_CreateFromBitmap32(const CBitmap32* bitmap) {
    if (!bitmap || !bitmap->IsValid()) return -1;
    return Texture_CreateFromRGBA(bitmap->GetWidth(), bitmap->GetHeight(), bitmap->GetData(nullptr));
}

int Texture_CreateFromConvertedBitmap(IBitmap* bitmap, bool removeBackground, bool smooth) {
    if (!bitmap) return -1;
    const CBitmap32 converted = CBitmap32::CreateFromBitmap(bitmap, removeBackground, smooth);
    return Texture_CreateFromBitmap32(&converted);
}

int Texture_CreateFromAlpha8(int width, int height, const uint8_t* alpha) {
    if (!alpha || width < 1 || height < 1) return -1;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto* pixels = static_cast<uint32_t*>(MemoryManager::Alloc(count * 4, __FILE__, __LINE__, false));
    if (!pixels) return -1;
    // Colour is white throughout and only the top byte varies: alpha 0x80 becomes 0x80FFFFFF.
    for (size_t i = 0; i < count; ++i) pixels[i] = 0x00FFFFFFu | (static_cast<uint32_t>(alpha[i]) << 24);
    const int id = Texture_CreateBlank(width, height, false, false, 4);
    GLTexture* texture = Texture_GetGLTexture(id);
    if (texture) CopyPixelsToTexture(texture, width, height, pixels);
    MemoryManager::Free(pixels);
    // Success needs both the pixel copy and a GL name. If no slot was obtained the id is -1, which
    // Texture_Free ignores.
    if (!texture || !texture->pixels || texture->glName < 0) {
        Texture_Free(id);
        return -1;
    }
    return id;
}

void Texture_UpdatePixels(int id, const void* pixels) {
    TextureEntry* entry = Texture_GetEntry(id);
    if (!entry || !entry->texture || !pixels) return;
    // Sampled before the copy, so a texture that had no GL name on entry gets its pixels replaced
    // but no region update from here.
    const bool resident = entry->texture->glName >= 0;
    // The buffer must cover the entry's stored width and height, as no size comes with it.
    CopyPixelsToTexture(entry->texture, entry->width, entry->height, static_cast<const uint32_t*>(pixels));
    if (resident) UpdateTextureRegion(entry->texture, 0, 0, entry->width, entry->height);
}

void Texture_UpdateRegion(GLTexture* texture, int x, int y, int width, int height) {
    if (texture && texture->glName >= 0) UpdateTextureRegion(texture, x, y, width, height);
}

void Texture_Free(int id) {
    // Freeing an unknown or already freed id does nothing.
    if (!Valid(id)) return;
    TextureEntry* entry = Table()[id];
    if (entry->texture) {
        // The batch has to let go of the texture first, or it would be left holding a pointer to a
        // freed record.
        Graphics_ForgetBatchTexture(entry->texture);
        FreeTexture(entry->texture);
    }
    entry->texture = nullptr;
    entry->inUse = 0;
}

bool Texture_Exists(int id) {
    return Valid(id);
}

GLTexture* Texture_GetGLTexture(int id) {
    return Valid(id) ? Table()[id]->texture : nullptr;
}

float Texture_GetWidthFraction(int id) {
    if (!Valid(id)) return 1.0f;
    // The share of the texture the image covers: an image 100 wide in a texture 128 wide gives
    // 0.78125. Multiply by this to get the right-hand texture coordinate.
    return static_cast<float>(Table()[id]->width) * Table()[id]->texelWidth;
}

float Texture_GetHeightFraction(int id) {
    if (!Valid(id)) return 1.0f;
    return static_cast<float>(Table()[id]->height) * Table()[id]->texelHeight;
}

void Texture_Bind(int id) {
    // An id that is not live yields null, which is what the active stage is then given.
    SetTexture(Texture_GetActiveStage(), Texture_GetGLTexture(id));
}

void Texture_Preload(int id) {
    TexturePreloadHook(Texture_GetGLTexture(id));
}

void Texture_SetPriority(int id, int priority) {
    TexturePriorityHook(Texture_GetGLTexture(id), priority);
}

void Texture_FlushAll(bool all) {
    // Walks the list of GL records, not the slots, so textures without an id are reached too.
    // Those flagged kTextureKeep are passed over unless all is set.
    for (GLTexture* t = GetAllTextures(); t; t = t->next)
        if (all || !(t->flags & kTextureKeep)) FlushTexture(t);
}

// Deletes only the slot entries. Their GLTexture records are not released here, which is why
// Texture_FreeAll frees every id first.
void Texture_EmptyTable() {
    for (TextureEntry* entry : Table()) delete entry;
    Table().clear();
    Table().shrink_to_fit();
    PublishSlots();
}

void Texture_FreeAll() {
    for (size_t i = 0; i < Table().size(); ++i) Texture_Free(static_cast<int>(i));
    Texture_EmptyTable();
    Surface_DeleteAllRecords();
}

int Texture_SlotCount() {
    return static_cast<int>(Table().size());
}

namespace {

// Page entries known by pointer, searched after those inside the game-data image. The list does
// not own them.
std::vector<TPageEntry*>& RegisteredEntries() {
    static std::vector<TPageEntry*> entries;
    return entries;
}

}  // namespace

int64_t TPageEntry_Handle(const TPageEntry* entry) {
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(entry));
}

TPageEntry* TPageEntry_FromHandle(int64_t handle) {
    const GameDataState& data = Runner_GameData();
    const auto address = static_cast<uintptr_t>(handle);
    const auto begin = reinterpret_cast<uintptr_t>(data.image);
    // The handle is only compared, not followed, until it matches a known entry. With the image at
    // 0x1000, handle 0x1040 gives offset 0x40, which must be listed exactly; an address in the
    // middle of an entry does not match.
    if (data.image && address >= begin && address - begin < data.size) {
        const auto offset = static_cast<uint32_t>(address - begin);
        const auto& offsets = data.texturePageEntries;
        if (std::find(offsets.begin(), offsets.end(), offset) != offsets.end())
            return reinterpret_cast<TPageEntry*>(data.image + offset);
    }
    for (TPageEntry* entry : RegisteredEntries())
        if (TPageEntry_Handle(entry) == handle) return entry;
    return nullptr;
}

TextureRef Texture_Resolve(int64_t value) {
    TextureRef ref;
    // The range test comes before the cast, which would otherwise cut 0x100000005 down to id 5. A
    // small value that is no live id is still tried as a handle.
    if (value >= INT32_MIN && value <= INT32_MAX && Texture_Exists(static_cast<int>(value))) {
        ref.id = static_cast<int>(value);
    } else if (const TPageEntry* entry = TPageEntry_FromHandle(value)) {
        ref.entry = entry;
        // The entry is reported even when its page is not a live texture; ref.id then keeps its
        // default.
        if (Texture_Exists(entry->tp)) ref.id = entry->tp;
    }
    return ref;
}

void TPageEntry_Register(TPageEntry* entry) {
    auto& entries = RegisteredEntries();
    // Registering the same entry twice keeps one copy.
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
}

void TPageEntry_ClearRegistered() {
    RegisteredEntries().clear();
}

bool Texture_LoadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    GameDataState& state = Runner_GameData();
    std::vector<uint32_t> records;
    if (!ReadU32List(image, chunk, &records, error)) return false;
    // A record is flags, then the extra word in version 2 only, then the image offset. Counting
    // back from the end finds that offset in both: byte 8 of 12, or byte 4 of 8.
    const uint64_t record_size = GameDataV2 ? 12 : 8;
    const uint8_t* data = image.Data();
    std::vector<int32_t> textures;
    for (size_t i = 0; i < records.size(); ++i) {
        const uint64_t record = records[i];
        if (record + record_size > image.Size()) {
            *error = ChunkErrorAt(chunk, chunk.offset + 4 + 4 * i, "texture record outside the file");
            return false;
        }
        const uint32_t flags = LE_ReadU32(data + record);
        const uint32_t extra = GameDataV2 ? LE_ReadU32(data + record + 4) : 0;
        const uint64_t pixels = LE_ReadU32(data + record + record_size - 4);
        if (pixels == 0 || pixels >= image.Size()) {
            *error = ChunkErrorAt(chunk, record + record_size - 4, "texture image data outside the file");
            return false;
        }
        // Never hand on more than the bytes that really follow the image data.
        const size_t bound = std::min<uint64_t>(chunk.length, image.Size() - pixels);
        const int32_t id = Texture_CreateFromPage(data + pixels, bound, (flags & 1) != 0);
        // A version-2 record's extra value is the page's mip setting, and the page asks for mips.
        if (GameDataV2 && extra != 0) {
            // A page that could not be created has id -1 and gives null here, so it is skipped.
            if (GLTexture* texture = Texture_GetGLTexture(id)) {
                texture->mipSetting = static_cast<int>(extra);
                texture->flags |= kTextureWantsMips;
            }
        }
        // A failed page is stored as -1 rather than dropped, so positions in this list keep
        // matching page indexes.
        textures.push_back(id);
    }
    state.textures = textures;
    // Replaces the 16-bit page index at byte 20 of each entry with the texture id, in the image
    // itself. With textures {5, 300}, index 1 becomes 300, written as bytes 2C 01. This must
    // happen once per loaded image, since a second pass would read ids as indexes.
    if (state.haveTexturePages) {
        for (uint32_t entry : state.texturePageEntries) {
            uint8_t* at = state.image + entry + 20;
            const int16_t index = static_cast<int16_t>(LE_ReadU16(at));
            if (index < 0 || static_cast<size_t>(index) >= textures.size()) {
                ReleaseConsole().Output("what!!!!\n");
                // An index with no page is reported and its entry left as it was; the remaining
                // entries are still handled.
                continue;
            }
            const uint16_t id = static_cast<uint16_t>(textures[index]);
            at[0] = static_cast<uint8_t>(id);
            at[1] = static_cast<uint8_t>(id >> 8);
        }
    }
    // Covers groups read before the pages. Groups read later are resolved by
    // TextureGroup_ReadChunk from state.textures.
    TextureGroup_ResolvePages(textures.data(), static_cast<int32_t>(textures.size()));
    return true;
}
