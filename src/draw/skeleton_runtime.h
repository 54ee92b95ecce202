// The skeleton runtime layer: atlas and skeleton-data readers, the posed skeleton, timelines, the
// animation state with its tracks, bounds and the clipper. Plain CPU code; the texture, file and
// error callbacks are installed by the caller. The text formats are described in README.md.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SkAtlasPage {
    std::string name;
    int32_t width = 0, height = 0;
    // The texture id the texture callback returned.
    int32_t rendererObject = 0;
};

struct SkAtlasRegion {
    std::string name;
    int32_t page = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    float offsetX = 0, offsetY = 0;
    int32_t originalWidth = 0, originalHeight = 0;
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

// Installed by the caller; the defaults make no texture, read the file from disk with stdio and
// drop the error.
struct SkeletonCallbacks {
    int32_t (*createAtlasTexture)(SkAtlasPage* page, const char* path);
    void (*disposeAtlasTexture)(SkAtlasPage* page);
    // A block from MemoryManager::Alloc (the caller frees it), null when missing.
    char* (*readFile)(const char* path, int32_t* length);
    void (*error)(const char* text);
};
void Skeleton_SetCallbacks(const SkeletonCallbacks& callbacks);
const SkeletonCallbacks& Skeleton_Callbacks();
// The default whole-file reader.
char* Skeleton_ReadFile(const char* path, int32_t* length);

class SkAtlas {
public:
    // Null on a bad text; `error` (when given) says which line. Pages get their textures through
    // the texture callback with path = directory + file name.
    static std::unique_ptr<SkAtlas> Create(const char* text, size_t length, const char* directory,
                                           std::string* error);
    // Made in code (created attachments): no callback runs for these pages.
    SkAtlas() = default;
    ~SkAtlas();
    SkAtlas(const SkAtlas&) = delete;
    SkAtlas& operator=(const SkAtlas&) = delete;

    const SkAtlasRegion* FindRegion(const std::string& name) const;
    // Fills a region's texture coordinates from its page's size.
    void UpdateUVs(SkAtlasRegion& region) const;

    std::vector<SkAtlasPage> pages;
    std::vector<SkAtlasRegion> regions;
    bool ownsTextures = false;
};

enum class SkTransformMode : int32_t {
    Normal = 0,
    OnlyTranslation = 1,
    NoRotationOrReflection = 2,
    NoScale = 3,
    NoScaleOrReflection = 4,
};
const char* SkTransformModeName(SkTransformMode mode);

struct SkBoneData {
    int32_t index = 0;
    std::string name;
    int32_t parent = -1;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    SkTransformMode transformMode = SkTransformMode::Normal;
};

struct SkColor {
    float r = 1, g = 1, b = 1, a = 1;
};

struct SkSlotData {
    int32_t index = 0;
    std::string name;
    int32_t bone = 0;
    SkColor color;
    bool hasDark = false;
    SkColor dark{0, 0, 0, 1};
    std::string attachmentName;
    // 0 normal, 1 additive, 2 multiply, 3 screen.
    int32_t blendMode = 0;
};

enum class SkAttachmentType : int32_t { Region, Mesh, BoundingBox, Clipping };

class SkSlot;
class SkBone;

class SkAttachment {
public:
    SkAttachment(SkAttachmentType type, std::string name) : type(type), name(std::move(name)) {}
    virtual ~SkAttachment() = default;
    const SkAttachmentType type;
    const std::string name;
};

class SkRegionAttachment : public SkAttachment {
public:
    explicit SkRegionAttachment(std::string name) : SkAttachment(SkAttachmentType::Region, std::move(name)) {}
    // Takes the region's size and packing; the offsets must be updated afterwards.
    void SetRegion(const SkAtlasRegion& region);
    // Recomputes the corner offsets after a change of size, position, scale or rotation.
    void UpdateOffset();
    // Four corners (bottom left, top left, top right, bottom right) as x, y pairs.
    void ComputeWorldVertices(const SkBone& bone, float* out, size_t stride = 2) const;

    std::string path;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    SkColor color;
    int32_t rendererObject = 0;
    float regionOffsetX = 0, regionOffsetY = 0, regionWidth = 0, regionHeight = 0;
    float regionOriginalWidth = 0, regionOriginalHeight = 0;
    float offset[8] = {};
    float uvs[8] = {};
};

// Vertices local to the slot's bone, or weighted: for each vertex its bone count then the bone
// indices in `bones`, and bone-local x, y and weight triples in `vertices`.
class SkVertexAttachment : public SkAttachment {
public:
    using SkAttachment::SkAttachment;
    bool IsWeighted() const { return !bones.empty(); }
    // World x, y pairs of all vertices.
    void ComputeWorldVertices(const SkSlot& slot, float* out) const;

    std::vector<int32_t> bones;
    std::vector<float> vertices;
    int32_t worldVerticesLength = 0;
};

class SkMeshAttachment : public SkVertexAttachment {
public:
    explicit SkMeshAttachment(std::string name)
        : SkVertexAttachment(SkAttachmentType::Mesh, std::move(name)) {}
    // Maps the region-relative coordinates into the atlas page.
    void UpdateUVs(const SkAtlasRegion* region);

    std::string path;
    SkColor color;
    int32_t rendererObject = 0;
    std::vector<float> regionUVs;
    std::vector<float> uvs;
    std::vector<uint16_t> triangles;
    int32_t hullLength = 0;
};

class SkBoundingBoxAttachment : public SkVertexAttachment {
public:
    explicit SkBoundingBoxAttachment(std::string name)
        : SkVertexAttachment(SkAttachmentType::BoundingBox, std::move(name)) {}
};

class SkClippingAttachment : public SkVertexAttachment {
public:
    explicit SkClippingAttachment(std::string name)
        : SkVertexAttachment(SkAttachmentType::Clipping, std::move(name)) {}
    int32_t endSlot = -1;
};

class SkSkin {
public:
    explicit SkSkin(std::string name) : name(std::move(name)) {}
    void SetAttachment(int32_t slot, std::unique_ptr<SkAttachment> attachment);
    SkAttachment* GetAttachment(int32_t slot, const std::string& name) const;

    struct Entry {
        int32_t slot;
        std::unique_ptr<SkAttachment> attachment;
    };
    const std::string name;
    std::vector<Entry> entries;
};

// Makes attachments over an atlas; region and mesh attachments take their region by path.
class SkAtlasAttachmentLoader {
public:
    explicit SkAtlasAttachmentLoader(const SkAtlas* atlas) : m_atlas(atlas) {}
    // Null with `error` set when the region is not in the atlas.
    std::unique_ptr<SkRegionAttachment> NewRegionAttachment(const std::string& name, const std::string& path,
                                                            std::string* error) const;
    std::unique_ptr<SkMeshAttachment> NewMeshAttachment(const std::string& name, const std::string& path,
                                                        std::string* error) const;
    const SkAtlas* Atlas() const { return m_atlas; }

private:
    const SkAtlas* m_atlas;
};

struct SkEventData {
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct SkEvent {
    const SkEventData* data = nullptr;
    float time = 0;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

class SkSkeleton;

enum class SkTimelineType : int32_t { Rotate, Translate, Scale, Shear, Attachment, Color, TwoColor, Event };

// Keys sorted by time; each key has `Stride()` values and a stepped flag (stepped keys hold until
// the next key, the others interpolate linearly).
class SkTimeline {
public:
    SkTimeline(SkTimelineType type, int32_t target) : type(type), target(target) {}
    int32_t Stride() const;
    size_t FrameCount() const { return times.size(); }
    // Index of the last key at or before `time`, -1 before the first.
    int32_t KeyAt(float time) const {
        return static_cast<int32_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
    }
    // Applies the pose at `time` to the skeleton, mixed over what is there by `alpha`.
    void Apply(SkSkeleton& skeleton, float time, float alpha) const;

    const SkTimelineType type;
    // Bone or slot index (unused by the event timeline).
    const int32_t target;
    std::vector<float> times;
    std::vector<float> values;
    std::vector<uint8_t> stepped;
    std::vector<std::string> names;  // attachment keys ("" clears)
    std::vector<SkEvent> events;     // event keys
};

class SkAnimation {
public:
    // Applies every timeline at `time` (wrapped when looping) with `alpha`, and appends the keyed
    // events passed from `lastTime` (exclusive) to `time` (inclusive).
    void Apply(SkSkeleton& skeleton, float lastTime, float time, bool loop,
               std::vector<const SkEvent*>* events, float alpha) const;
    const SkTimeline* FindTimeline(SkTimelineType type) const;

    std::string name;
    float duration = 0;
    std::vector<SkTimeline> timelines;
};

class SkSkeletonData {
public:
    int32_t FindBone(const std::string& name) const;
    int32_t FindSlot(const std::string& name) const;
    SkSkin* FindSkin(const std::string& name) const;
    const SkEventData* FindEvent(const std::string& name) const;
    const SkAnimation* FindAnimation(const std::string& name) const;

    std::vector<SkBoneData> bones;
    std::vector<SkSlotData> slots;
    std::vector<std::unique_ptr<SkSkin>> skins;
    SkSkin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<SkEventData>> events;
    std::vector<std::unique_ptr<SkAnimation>> animations;
};

// Reads skeleton data from its JSON text; attachments find their regions through the loader.
class SkSkeletonJson {
public:
    explicit SkSkeletonJson(const SkAtlas* atlas) : m_loader(atlas) {}
    // Null on failure, with the error text kept.
    std::unique_ptr<SkSkeletonData> ReadSkeletonData(const char* text, size_t length);
    const std::string& Error() const { return m_error; }
    const SkAtlasAttachmentLoader& Loader() const { return m_loader; }

private:
    SkAtlasAttachmentLoader m_loader;
    std::string m_error;
};

class SkBone {
public:
    SkBone(const SkBoneData& data, SkSkeleton& skeleton, SkBone* parent);
    void SetToSetupPose();
    void UpdateWorldTransform();
    float WorldRotationX() const;
    float WorldRotationY() const;
    float WorldScaleX() const;
    float WorldScaleY() const;
    // A world point in this bone's local space.
    void WorldToLocal(float worldX, float worldY, float* localX, float* localY) const;
    void LocalToWorld(float localX, float localY, float* worldX, float* worldY) const;

    const SkBoneData& data;
    SkSkeleton& skeleton;
    SkBone* const parent;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    float ax = 0, ay = 0, arotation = 0, ascaleX = 1, ascaleY = 1, ashearX = 0, ashearY = 0;
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
};

class SkSlot {
public:
    SkSlot(const SkSlotData& data, SkBone& bone) : data(data), bone(bone) {}
    void SetToSetupPose();

    const SkSlotData& data;
    SkBone& bone;
    SkColor color;
    SkColor dark{0, 0, 0, 1};
    SkAttachment* attachment = nullptr;
};

class SkSkeleton {
public:
    explicit SkSkeleton(const SkSkeletonData& data);
    // Bones and slots point at each other inside the skeleton.
    SkSkeleton(const SkSkeleton&) = delete;
    SkSkeleton& operator=(const SkSkeleton&) = delete;
    void SetToSetupPose();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    void UpdateWorldTransform();
    // False when no skin has the name.
    bool SetSkin(const std::string& name);
    void SetSkin(SkSkin* skin);
    // In the skin, then the data's default skin.
    SkAttachment* GetAttachment(int32_t slot, const std::string& name) const;
    SkBone* FindBone(const std::string& name);
    SkSlot* FindSlot(const std::string& name);

    // Data authored y-up draws upright on a y-down screen.
    static void SetYDown(bool yDown);
    static bool YDown();

    const SkSkeletonData& data;
    // In one block each (posing walks them every frame), never resized after construction.
    std::vector<SkBone> bones;
    std::vector<SkSlot> slots;
    std::vector<SkSlot*> drawOrder;
    SkSkin* skin = nullptr;
    SkColor color;
    float x = 0, y = 0, scaleX = 1, scaleY = 1;
};

class SkAnimationStateData {
public:
    explicit SkAnimationStateData(const SkSkeletonData& data) : skeletonData(data) {}
    void SetMix(const SkAnimation* from, const SkAnimation* to, float duration);
    // False when either name is not an animation.
    bool SetMix(const std::string& from, const std::string& to, float duration);
    float GetMix(const SkAnimation* from, const SkAnimation* to) const;

    struct Mix {
        const SkAnimation* from;
        const SkAnimation* to;
        float duration;
    };
    const SkSkeletonData& skeletonData;
    std::vector<Mix> mixes;
    float defaultMix = 0;
};

enum class SkEventKind : int32_t { Start = 0, Interrupt = 1, End = 2, Complete = 3, Dispose = 4, Event = 5 };

class SkAnimationState;

struct SkTrackEntry {
    const SkAnimation* animation = nullptr;
    int32_t trackIndex = 0;
    bool loop = false;
    float trackTime = 0;
    // The time events were last collected up to; below 0 before the first apply.
    float animationLast = -1;
    float mixDuration = 0;
    float mixTime = 0;
    std::unique_ptr<SkTrackEntry> mixingFrom;
    void* userData = nullptr;
    float AnimationTime() const;
};

using SkAnimationListener = void (*)(SkAnimationState* state, SkEventKind kind, SkTrackEntry* entry,
                                     const SkEvent* event);

class SkAnimationState {
public:
    explicit SkAnimationState(const SkAnimationStateData& data) : data(data) {}
    ~SkAnimationState();
    SkAnimationState(const SkAnimationState&) = delete;
    SkAnimationState& operator=(const SkAnimationState&) = delete;

    // Null for a negative track; the track list grows to hold it.
    SkTrackEntry* SetAnimation(int32_t track, const SkAnimation* animation, bool loop);
    SkTrackEntry* SetAnimation(int32_t track, const std::string& name, bool loop);
    void Update(float seconds);
    void Apply(SkSkeleton& skeleton);
    void ClearTrack(int32_t track);
    void ClearTracks();
    SkTrackEntry* GetCurrent(int32_t track) const;
    int32_t TrackCount() const { return static_cast<int32_t>(tracks.size()); }

    const SkAnimationStateData& data;
    std::vector<std::unique_ptr<SkTrackEntry>> tracks;
    SkAnimationListener listener = nullptr;
    void* owner = nullptr;

private:
    void Notify(SkEventKind kind, SkTrackEntry* entry, const SkEvent* event = nullptr);
    void DisposeEntry(std::unique_ptr<SkTrackEntry> entry);
    std::vector<const SkEvent*> m_events;
};

class SkBounds {
public:
    // Gathers the world polygons of the skeleton's bounding boxes and their enclosing box.
    void Update(const SkSkeleton& skeleton);
    // Strictly inside a polygon: the first such bounding box, null for none.
    const SkBoundingBoxAttachment* ContainsPoint(float x, float y) const;
    const SkBoundingBoxAttachment* IntersectsSegment(float x1, float y1, float x2, float y2) const;
    bool AabbContainsPoint(float x, float y) const;
    size_t Count() const { return boundingBoxes.size(); }

    std::vector<const SkBoundingBoxAttachment*> boundingBoxes;
    std::vector<std::vector<float>> polygons;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// A growable array whose capacity doubles; refuses sizes past the 32-bit index range.
template <typename T>
class SkScratch {
public:
    // False (and unchanged) when `size` elements cannot be held.
    bool Resize(size_t size);
    T* Data() { return m_items.data(); }
    const T* Data() const { return m_items.data(); }
    size_t Size() const { return m_size; }
    size_t Capacity() const { return m_items.size(); }
    void Clear() { m_size = 0; }

private:
    std::vector<T> m_items;
    size_t m_size = 0;
};

class SkClipper {
public:
    // Starts clipping at the slot's clipping attachment; nothing when already clipping.
    void ClipStart(const SkSlot& slot, const SkClippingAttachment& clip);
    // Ends when the slot is the clip's end slot.
    void ClipEnd(const SkSlot& slot);
    void ClipEnd();
    bool IsClipping() const { return m_clip != nullptr; }
    // Clips triangles (x, y pairs with their u, v pairs) against the clip polygon into
    // ClippedVertices/ClippedUVs/ClippedTriangles.
    void ClipTriangles(const float* vertices, size_t vertexCount, const uint16_t* triangles,
                       size_t triangleCount, const float* uvs);

    const SkScratch<float>& ClippedVertices() const { return m_clippedVertices; }
    const SkScratch<float>& ClippedUVs() const { return m_clippedUVs; }
    const SkScratch<uint16_t>& ClippedTriangles() const { return m_clippedTriangles; }
    // The convex pieces of the clip polygon, counter-clockwise.
    const std::vector<std::vector<float>>& ClippingPolygons() const { return m_polygons; }

private:
    const SkClippingAttachment* m_clip = nullptr;
    std::vector<std::vector<float>> m_polygons;
    SkScratch<float> m_clippedVertices, m_clippedUVs;
    SkScratch<uint16_t> m_clippedTriangles;
};
