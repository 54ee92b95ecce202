/*
 * Loads a skeleton sprite's atlas, JSON and page textures, either from an embedded block or from
 * files, and answers questions about the result. Both routes end in Build, which makes the atlas,
 * then a reader over it, then the skeleton data. The embedded route queues its images in g_pending
 * first, and the atlas callback CreateAtlasTexture takes them in page order; with an empty queue
 * it decodes PNG files instead. Page textures are given back when Free destroys the atlas with
 * g_releaseTextures set. Queue, flag and callbacks are shared by all sprites, so loads and frees
 * must not overlap.
 */
#include "draw/skeleton_sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/save_area.h"
#include "core/timing.h"
#include "draw/hooks.h"
#include "draw/skeleton_errors.h"
#include "draw/skeleton_scramble.h"
#include "draw/sprite.h"
#include "gfx/image_decode.h"
#include "gfx/texture_table.h"

char SkeletonErrorText[kSkeletonErrorTextSize] = {};
CInstance* g_SkeletonCurrentInstance = nullptr;

namespace {

// Embedded textures waiting for the atlas pages being read, in page order. Kept for the whole run
// and reused by every embedded load; a count of 0 means the pages come from files.
struct PendingTextures {
    // Borrowed pointers into the embedded block, which must stay in place until the load ends. The
    // four arrays run in parallel: index i is one texture.
    const uint8_t** data = nullptr;
    int32_t* length = nullptr;
    int32_t* width = nullptr;
    int32_t* height = nullptr;
    // Entries allocated, which may exceed count after a larger sprite was loaded earlier.
    int32_t capacity = 0;
    int32_t count = 0;
    // Index of the texture the next atlas page takes.
    int32_t next = 0;
};
PendingTextures g_pending;

// Set only inside CSkeletonSprite::Free: page textures go only with their sprite.
bool g_releaseTextures = false;

// Grows all four arrays together so that one capacity holds for each of them; a smaller request
// leaves them as they are.
void GrowPending(int32_t count) {
    if (count <= g_pending.capacity) return;
    const size_t n = static_cast<size_t>(count);
    MemoryManager::SetLength(&g_pending.data, n * sizeof(const uint8_t*), __FILE__, __LINE__);
    MemoryManager::SetLength(&g_pending.length, n * sizeof(int32_t), __FILE__, __LINE__);
    MemoryManager::SetLength(&g_pending.width, n * sizeof(int32_t), __FILE__, __LINE__);
    MemoryManager::SetLength(&g_pending.height, n * sizeof(int32_t), __FILE__, __LINE__);
    g_pending.capacity = count;
}

// A page name from the atlas text may only name a file beside the atlas.
bool PageNameAllowed(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    size_t start = 0;
    // Checks each part between separators. The <= keeps the last part in the check, so "a/.." is
    // refused at its second part, while "a..b" passes because a part must equal ".." as a whole.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// A script-nameable file from the save area, else the bundle.
char* ReadGameFile(const char* name, size_t* size) {
    // The buffer belongs to the caller, who releases it with MemoryManager::Free.
    return LoadSave_ReadScriptFile(name, size);
}

// Runs as the atlas callback for each page and returns the texture id, or -1 for none. It also
// fills in the page's width and height, from the queued record or from the decoded image.
int32_t CreateAtlasTexture(SkAtlasPage* page, const char* path) {
    if (g_pending.count > 0) {
        const int32_t i = g_pending.next;
        page->width = g_pending.width[i];
        page->height = g_pending.height[i];
        // Stops at the last record, so surplus pages share its image: with two records, three
        // pages take records 0, 1 and 1.
        if (g_pending.next < g_pending.count - 1) ++g_pending.next;
        return Texture_CreateFromData(0, 0, g_pending.data[i], static_cast<size_t>(g_pending.length[i]));
    }
    // A page without an image has no texture: 0 would name the first game-data page.
    if (!PageNameAllowed(page->name)) return -1;
    size_t size = 0;
    char* file = ReadGameFile(path, &size);
    if (!file) return -1;
    int width = 0, height = 0;
    uint32_t* pixels = PNG_Decode(file, size, &width, &height, false);
    MemoryManager::Free(file);
    if (!pixels) return -1;
    page->width = width;
    page->height = height;
    // Four bytes per pixel; the sides are widened before multiplying so that the product is not
    // computed in int.
    const int id = Texture_CreateFromData(width, height, pixels,
                                          static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    PNG_Free(pixels);
    return id;
}

void DisposeAtlasTexture(SkAtlasPage* page) {
    // A page that got no texture holds -1 and has nothing to release.
    if (g_releaseTextures && page->rendererObject >= 0) Texture_Free(page->rendererObject);
}

void ReportError(const char* text) {
    DebugConsole().Output("Spine Error:%s\n", text);
    std::strncpy(SkeletonErrorText, text, sizeof SkeletonErrorText - 1);
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
    SkeletonErrorText[sizeof SkeletonErrorText - 1] = '\0';
    ++Spine_ErrorCount;
    Spine_LastError = text;
}

void InstallCallbacks() {
    Skeleton_SetCallbacks({CreateAtlasTexture, DisposeAtlasTexture, Skeleton_ReadFile, ReportError});
}

float RoomRate() {
    int32_t speed = 0;
    return Skeleton_RoomSpeed(&speed) ? static_cast<float>(speed) : 30.0f;
}

// A null name or missing data gives null silently; only a name that was looked up and not found is
// logged.
const SkAnimation* FindAnimation(const SkSkeletonData* data, const char* name) {
    if (!data || !name) return nullptr;
    const SkAnimation* animation = data->FindAnimation(name);
    if (!animation) DebugConsole().Output("WARNING: Could not find animation \"%s\"\n", name);
    return animation;
}

}  // namespace

float Skeleton_GameFrameRate() {
    return GameDataV2 ? static_cast<float>(GameTimer.GetFPS()) : RoomRate();
}

float Skeleton_SpriteFrameRate(const CSprite* sprite) {
    if (!GameDataV2) return RoomRate();
    // A null sprite falls through to the game frame rate.
    if (sprite && sprite->m_playbackSpeedType != 1) return sprite->m_playbackSpeed;
    return Skeleton_GameFrameRate();
}

// Members are destroyed in reverse order of declaration, which would take the atlas before the
// data and reader built over it, so those two go first here. The flag is off at this point: page
// textures are released by Free, not by the destructor.
CSkeletonSprite::~CSkeletonSprite() {
    m_skeletonData.reset();
    m_jsonReader.reset();
}

void CSkeletonSprite::LoadEmbedded(const uint8_t* block, int32_t json_length, int32_t atlas_length,
                                   int32_t texture_length, int32_t texture_width, int32_t texture_height) {
    GrowPending(1);
    // The image follows both texts: with 100 bytes of JSON and 40 of atlas it starts at block +
    // 140.
    g_pending.data[0] = block + json_length + atlas_length;
    g_pending.length[0] = texture_length;
    g_pending.width[0] = texture_width;
    g_pending.height[0] = texture_height;
    g_pending.count = 1;
    g_pending.next = 0;
    LoadUnscrambled(block, json_length, atlas_length);
}

void CSkeletonSprite::LoadEmbeddedMulti(const uint8_t* block, size_t block_length, int32_t json_length,
                                        int32_t atlas_length, int32_t texture_count) {
    if (json_length < 0 || atlas_length < 0 || texture_count < 0) return;
    // Added as size_t, since two large int32_t lengths could overflow their own type.
    size_t at = static_cast<size_t>(json_length) + static_cast<size_t>(atlas_length);
    if (at > block_length) return;
    GrowPending(texture_count);
    for (int32_t k = 0; k < texture_count; ++k) {
        // From here on, at never exceeds block_length, so the subtraction cannot wrap, as at + 12
        // might. The 12 bytes are the three 32-bit fields of the record's header.
        if (block_length - at < 12) return;
        const int32_t width = LE_ReadI32(block + at), height = LE_ReadI32(block + at + 4),
                      length = LE_ReadI32(block + at + 8);
        if (width < 0 || height < 0 || length < 0) return;
        at += 12;
        if (static_cast<size_t>(length) > block_length - at) return;
        g_pending.width[k] = width;
        g_pending.height[k] = height;
        g_pending.length[k] = length;
        g_pending.data[k] = block + at;
        at += static_cast<size_t>(length);
    }
    // Set only once each record has been checked. A return from the loop leaves the count at 0, so
    // a half-filled queue is not mistaken for a ready one.
    g_pending.count = texture_count;
    g_pending.next = 0;
    LoadUnscrambled(block, json_length, atlas_length);
}

void CSkeletonSprite::LoadUnscrambled(const uint8_t* block, int32_t json_length, int32_t atlas_length) {
    // The game-data image stays as stored: the texts are restored into a copy.
    std::string text(reinterpret_cast<const char*>(block),
                     static_cast<size_t>(json_length) + static_cast<size_t>(atlas_length));
    // The cast back to one byte undoes any wrap in the stored value: a plain 0xC3 is stored as
    // 0x1E, and 0x1E - 0x5B gives 0xC3 again in the low byte.
    for (char& c : text) c = static_cast<char>(static_cast<uint8_t>(c) - kSkeletonScramble);
    const size_t json = static_cast<size_t>(json_length);
    Build(text.data(), json, text.data() + json, static_cast<size_t>(atlas_length), "", false);
    // Empties the queue whether or not Build succeeded. LoadFiles does not clear it, so a leftover
    // count would give its pages these textures.
    g_pending.count = 0;
    g_pending.next = 0;
}

// Callbacks must be installed before the atlas is created, because creating it makes the page
// textures. The reader keeps a plain pointer to the atlas, so the atlas must outlive it. A sprite
// that is already loaded needs Free first: replacing its atlas here does not release the old
// textures.
bool CSkeletonSprite::Build(const char* json, size_t json_length, const char* atlas, size_t atlas_length,
                            const char* directory, bool log_first) {
    InstallCallbacks();
    std::string error;
    m_atlas = SkAtlas::Create(atlas, atlas_length, directory, &error);
    if (!m_atlas) {
        ReportError(error.c_str());
        if (log_first) DebugConsole().Output("Error: %s\n", error.c_str());
        return false;
    }
    if (log_first) {
        const SkAtlasRegion* region = m_atlas->regions.empty() ? nullptr : &m_atlas->regions.front();
        DebugConsole().Output("First region name: %s, x: %d, y: %d\n", region ? region->name.c_str() : "",
                              region ? region->x : 0, region ? region->y : 0);
        const SkAtlasPage* page = m_atlas->pages.empty() ? nullptr : &m_atlas->pages.front();
        DebugConsole().Output("First page name: %s, size: %d, %d\n", page ? page->name.c_str() : "",
                              page ? page->width : 0, page ? page->height : 0);
    }
    m_jsonReader = std::make_unique<SkSkeletonJson>(m_atlas.get());
    m_skeletonData = m_jsonReader->ReadSkeletonData(json, json_length);
    // Atlas and reader stay in place after a JSON failure; the null data is what makes IsValid
    // false.
    if (!m_skeletonData) {
        if (log_first) DebugConsole().Output("Error: %s\n", m_jsonReader->Error().c_str());
        return false;
    }
    if (log_first) {
        const SkSkin* skin = m_skeletonData->defaultSkin;
        DebugConsole().Output("Default skin name: %s\n", skin ? skin->name.c_str() : "");
    }
    return true;
}

bool CSkeletonSprite::LoadFromFile(const char* path) {
    if (!path) return false;
    const std::string p = path;
    const size_t separator = p.find_last_of("/\\");
    if (separator == std::string::npos) return false;
    // The separator is kept because LoadFiles joins directory and name without adding one.
    // "a/b/hero.json" splits into "a/b/" and "hero".
    const std::string directory = p.substr(0, separator + 1);
    std::string name = p.substr(separator + 1);
    const size_t dot = name.find_last_of('.');
    // Only the last extension goes, so "hero.v2.json" looks for "hero.v2.atlas" and
    // "hero.v2.json".
    if (dot != std::string::npos) name.resize(dot);
    g_pending.count = 0;
    return LoadFiles(name.c_str(), directory.c_str());
}

bool CSkeletonSprite::LoadFiles(const char* name, const char* directory) {
    const std::string base = std::string(directory) + name;
    size_t atlas_size = 0, json_size = 0;
    char* atlas = ReadGameFile((base + ".atlas").c_str(), &atlas_size);
    char* json = ReadGameFile((base + ".json").c_str(), &json_size);
    bool loaded = false;
    if (atlas && json) loaded = Build(json, json_size, atlas, atlas_size, directory, true);
    // Either file may have been read without the other, so each buffer is released on its own.
    if (atlas) MemoryManager::Free(atlas);
    if (json) MemoryManager::Free(json);
    return loaded;
}

void CSkeletonSprite::Free() {
    m_skeletonData.reset();
    m_jsonReader.reset();
    m_clipper.reset();
    // Destroying the atlas calls DisposeAtlasTexture for its pages, so the flag needs to be up
    // just for that one reset.
    g_releaseTextures = true;
    m_atlas.reset();
    g_releaseTextures = false;
}

int32_t CSkeletonSprite::GetAtlasPageCount() const {
    return m_atlas ? static_cast<int32_t>(m_atlas->pages.size()) : 0;
}

int32_t CSkeletonSprite::GetAtlasPageTexture(int32_t n) const {
    if (!m_atlas || m_atlas->pages.empty()) return -1;
    // The page list is not empty here, so front() is valid. The id can still be -1 if that page
    // got no texture.
    if (n <= 0 || static_cast<size_t>(n) >= m_atlas->pages.size())
        return m_atlas->pages.front().rendererObject;
    return m_atlas->pages[static_cast<size_t>(n)].rendererObject;
}

void CSkeletonSprite::ListAnimations(int32_t list_id) const {
    if (!m_skeletonData) return;
    for (const auto& a : m_skeletonData->animations) Skeleton_ListAddString(list_id, a->name.c_str());
}

void CSkeletonSprite::ListSkins(int32_t list_id) const {
    if (!m_skeletonData) return;
    for (const auto& s : m_skeletonData->skins) Skeleton_ListAddString(list_id, s->name.c_str());
}

void CSkeletonSprite::ListBones(int32_t list_id) const {
    if (!m_skeletonData) return;
    for (const SkBoneData& b : m_skeletonData->bones) Skeleton_ListAddString(list_id, b.name.c_str());
}

void CSkeletonSprite::ListSlots(int32_t list_id) const {
    if (!m_skeletonData) return;
    for (const SkSlotData& s : m_skeletonData->slots) Skeleton_ListAddString(list_id, s.name.c_str());
}

void CSkeletonSprite::ListSlotData(int32_t list_id) const {
    if (!m_skeletonData) return;
    for (const SkSlotData& s : m_skeletonData->slots) {
        // The slot stores its bone as an index into the bones array.
        const char* bone = m_skeletonData->bones[static_cast<size_t>(s.bone)].name.c_str();
        const char* attachment = s.attachmentName.empty() ? "(none)" : s.attachmentName.c_str();
        const int32_t map = Skeleton_CreateMapWithPairs(3, "name", 0.0, s.name.c_str(), "bone", 0.0, bone,
                                                        "attachment", 0.0, attachment);
        // The list takes over the map by id. If the append fails, nothing else would hold the map,
        // so it is destroyed here.
        if (map >= 0 && !Skeleton_ListAddReal(list_id, map)) Skeleton_MapDestroy(map);
    }
}

float CSkeletonSprite::GetAnimationDuration(const char* name) const {
    const SkAnimation* animation = FindAnimation(m_skeletonData.get(), name);
    return animation ? animation->duration : 0;
}

int32_t CSkeletonSprite::GetAnimationFrames(const char* name) const {
    const SkAnimation* animation = FindAnimation(m_skeletonData.get(), name);
    if (!animation) return 0;
    // The rate loses its fraction before multiplying, then the product is rounded to the nearest
    // frame. At 29.9 fps, 1.25 s gives 29 * 1.25 + 0.5 = 36.75, so 36 frames.
    return static_cast<int32_t>(std::trunc(Skeleton_GameFrameRate()) * animation->duration + 0.5f);
}

float* CSkeletonSprite::GetEventFrames(const char* animation_name, const char* event, int32_t* count) const {
    *count = 0;
    const SkAnimation* animation = FindAnimation(m_skeletonData.get(), animation_name);
    if (!animation) return nullptr;
    if (animation->timelines.empty()) {
        DebugConsole().Output("WARNING: Animation \"%s\" has no timelines\n", animation_name);
        return nullptr;
    }
    const SkTimeline* timeline = animation->FindTimeline(SkTimelineType::Event);
    if (!timeline) {
        DebugConsole().Output("WARNING: Could not find any events in animation \"%s\"\n", animation_name);
        return nullptr;
    }
    // Room for the whole timeline, not just the matching events, and at least one element so the
    // allocation is never empty. The caller must go by count, not by the array's size.
    const size_t frames = std::max<size_t>(timeline->FrameCount(), 1);
    auto* out = static_cast<float*>(MemoryManager::Alloc(frames * sizeof(float), __FILE__, __LINE__, true));
    const float rate = Skeleton_GameFrameRate();
    // Times become unrounded frames at the full rate: 0.5 s at 60 fps is 30.0. A null event name
    // matches nothing and ends in the warning below.
    for (const SkEvent& e : timeline->events)
        if (e.data && event && e.data->name == event) out[(*count)++] = e.time * rate;
    if (*count == 0) {
        DebugConsole().Output("WARNING: Could not find event with name \"%s\" in animation \"%s\"\n",
                              event ? event : "", animation_name);
        MemoryManager::Free(out);
        return nullptr;
    }
    return out;
}

// The text belongs to the skeleton data, so the pointer is good only until the data is freed or
// replaced.
const char* CSkeletonSprite::FirstAnimationName() const {
    if (!m_skeletonData || m_skeletonData->animations.empty()) return nullptr;
    return m_skeletonData->animations.front()->name.c_str();
}

SkClipper* CSkeletonSprite::Clipper() {
    // Free drops the clipper, which ends pointers handed out earlier; the next call makes a new
    // one.
    if (!m_clipper) m_clipper = std::make_unique<SkClipper>();
    return m_clipper.get();
}
