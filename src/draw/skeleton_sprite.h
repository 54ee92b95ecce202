// Skeleton sprites: a sprite's skeleton data (atlas with its page textures, JSON reader, skeleton
// data) and an instance's own skeleton over it (pose, animation tracks, skins, created
// attachments, slot colours, bones through ds_maps, animation events as Other events 58 and 59).
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "draw/skeleton_runtime.h"

class CInstance;
class CSprite;

// The skeleton runtime's last error message.
constexpr int kSkeletonErrorTextSize = 1024;
extern char SkeletonErrorText[kSkeletonErrorTextSize];

class CSkeletonInstance;

// The frame rate that turns animation seconds into frames: in layer mode the game timer's rate,
// else the current room's speed, 30 without a room.
float Skeleton_GameFrameRate();
// A sprite's: in layer mode its playback speed unless that counts per game frame (speed type 1);
// outside layer mode the room speed or 30.
float Skeleton_SpriteFrameRate(const CSprite* sprite);

class CSkeletonSprite {
public:
    CSkeletonSprite() = default;
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // The single-texture body: JSON and atlas texts (stored scrambled) at `block`, then the texture
    // image of `texture_length` bytes. The block is left as stored.
    void LoadEmbedded(const uint8_t* block, int32_t json_length, int32_t atlas_length, int32_t texture_length,
                      int32_t texture_width, int32_t texture_height);
    // The multi-texture body of `block_length` bytes: the texts, then `texture_count` records of
    // width, height, byte length and bytes. A record with a negative field or reaching past the
    // block leaves the record invalid.
    void LoadEmbeddedMulti(const uint8_t* block, size_t block_length, int32_t json_length,
                           int32_t atlas_length, int32_t texture_count);
    // The skeleton whose JSON file is at `path` ("dir/name.json"), with "dir/name.atlas" beside it
    // and the pages in the same directory. A path without a directory, or one a script may not
    // name, loads nothing.
    bool LoadFromFile(const char* path);
    // Reads "<directory><name>.atlas" and "<directory><name>.json" from the save area, else the
    // bundle; false when either is missing or the JSON does not read.
    bool LoadFiles(const char* name, const char* directory);

    bool IsValid() const { return m_jsonReader && m_skeletonData && m_atlas; }
    // Disposes the data, the reader and the clipper, then the atlas and its page textures.
    void Free();

    int32_t GetAtlasPageCount() const;
    // Page n's texture id; the first page for n <= 0 or past the end; -1 without pages.
    int32_t GetAtlasPageTexture(int32_t n) const;
    bool GetPremultiplied() const { return m_premultiplied; }

    // Append to the ds_list in the data's order; nothing for a missing list or data.
    void ListAnimations(int32_t list_id) const;
    void ListSkins(int32_t list_id) const;
    void ListBones(int32_t list_id) const;
    void ListSlots(int32_t list_id) const;
    // One new ds_map per slot ("name", "bone", "attachment" or "(none)"), appended by id.
    void ListSlotData(int32_t list_id) const;

    // Seconds; 0 (with a warning) for a name that is not an animation.
    float GetAnimationDuration(const char* name) const;
    // The length in frames at the game frame rate; 0 (with a warning) for an unknown name.
    int32_t GetAnimationFrames(const char* name) const;
    // The frames at which the named event fires in the animation, from MemoryManager (the caller
    // frees it); null, with a warning, when there are none.
    float* GetEventFrames(const char* animation, const char* event, int32_t* count) const;
    // The first animation's name; null when there is none.
    const char* FirstAnimationName() const;

    const SkSkeletonData* Data() const { return m_skeletonData.get(); }
    const SkAtlas* Atlas() const { return m_atlas.get(); }
    // Shared by every instance of the sprite; made on first use.
    SkClipper* Clipper();

    // Drawing. Colours are 0xBBGGRR, alpha 0..1, angles in degrees. A sprite without skeleton data
    // draws nothing.
    // The frame of a sprite being drawn: the current drawing instance's own skeleton when it has
    // one (its outlines too when it draws its collision), else the sprite's data as it stands.
    static void DrawFrame(const CSprite* sprite, uint32_t colour, float frame, float x, float y,
                          float x_scale, float y_scale, float angle, float alpha);
    // draw_skeleton: a given instance that has a skeleton is posed and kept; otherwise a temporary
    // one. Null names mean the first animation and the default skin.
    static void Draw(const CSprite* sprite, const char* animation, const char* skin, uint32_t colour,
                     CInstance* instance, float frame, float x, float y, float x_scale, float y_scale,
                     float angle, float alpha);
    static void DrawTime(const CSprite* sprite, const char* animation, const char* skin, uint32_t colour,
                         float time, float x, float y, float x_scale, float y_scale, float angle,
                         float alpha);
    static void DrawInstanceCopy(const CSprite* sprite, const CSkeletonInstance& source,
                                 const char* animation, const char* skin, uint32_t colour, float frame,
                                 float x, float y, float x_scale, float y_scale, float angle, float alpha);
    // The outlines of the pose; `frame_sprite` decides the frame rate.
    static void DrawCollision(const CSprite* sprite, const char* animation, const CSprite* frame_sprite,
                              float frame, float x, float y, float x_scale, float y_scale, float angle);
    // The posed skeleton's region and mesh attachments into the vertex batch.
    static void DrawSkeleton(CSkeletonSprite* record, const SkSkeleton& skeleton, uint32_t colour,
                             float alpha);
    // The bounds' box, then each polygon closed, in the draw colour.
    static void DrawBounds(const SkBounds& bounds);

private:
    // Reads the texts (already plain) and builds atlas, reader and data; the atlas pages take the
    // pending textures or files from `directory`.
    bool Build(const char* json, size_t json_length, const char* atlas, size_t atlas_length,
               const char* directory, bool log_first);
    void LoadUnscrambled(const uint8_t* block, int32_t json_length, int32_t atlas_length);

    std::unique_ptr<SkSkeletonJson> m_jsonReader;
    std::unique_ptr<SkSkeletonData> m_skeletonData;
    std::unique_ptr<SkAtlas> m_atlas;
    std::unique_ptr<SkClipper> m_clipper;
    bool m_premultiplied = false;
};

// An instance's skeleton over its sprite's data. Names that are not found are ignored or answered
// with "", 0, false or -1; only attachment setting logs.
class CSkeletonInstance {
public:
    CSkeletonInstance() = default;
    explicit CSkeletonInstance(const CSprite* sprite);
    ~CSkeletonInstance();
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    void Init(const SkSkeletonData* data);
    // Becomes a copy of the source: its data, track-0 animation, skin, created region attachments,
    // slot attachments, mixes and collision drawing, posed as the source is.
    void CopyFrom(const CSkeletonInstance& source);

    // Poses the skeleton for the image frame (wrapped into the animation, stepping the short way
    // round) at the position, scale and angle. A given instance receives Other event 58 after the
    // animation is applied; with nothing changed only the event is raised again.
    void Update(CInstance* instance, const CSprite* sprite, float frame, float x, float y, float x_scale,
                float y_scale, float angle);

    bool SetAnimation(const char* name);
    bool SetAnimationOnTrack(const char* name, int32_t track);
    const char* GetAnimationName(int32_t track) const;
    float GetFrameCount(const CSprite* sprite, int32_t track) const;
    float GetFrame(int32_t track) const;
    float SetFrame(int32_t track, float frame);
    void ClearTrack(int32_t track);
    void SetMix(const char* from, const char* to, float duration);

    void SetSkin(const char* name);
    const char* GetSkinName() const;

    void SetAttachment(const char* slot, const char* attachment, bool created_only);
    const char* GetAttachmentName(const char* slot) const;
    const char* FindAttachment(const char* slot, const char* attachment) const;
    // A region attachment over a one-page atlas around the texture; texture coordinates left, top,
    // right, bottom.
    void CreateAttachment(const char* name, const char* page_name, int32_t texture, float width, float height,
                          float u, float v, float u2, float v2, float x, float y, float x_scale,
                          float y_scale, float rotation, uint32_t colour, float alpha);
    void CreateAttachmentFromSprite(const char* name, const CSprite* sprite, int32_t image_index,
                                    float x_origin, float y_origin, float x_scale, float y_scale,
                                    float rotation, uint32_t colour, float alpha);

    void SetSlotColour(const char* slot, uint32_t colour);
    void SetSlotAlpha(const char* slot, float alpha);
    int64_t GetSlotColour(const char* slot) const;
    float GetSlotAlpha(const char* slot) const;
    void ListSlotData(int32_t list_id) const;

    bool GetBoneData(const char* bone, int32_t map_id) const;
    bool SetBoneData(const char* bone, int32_t map_id);
    bool GetBoneState(const char* bone, int32_t map_id) const;
    bool SetBoneState(const char* bone, int32_t map_id);

    SkSkeleton* Skeleton() const { return m_skeleton.get(); }
    SkAnimationState* State() const { return m_animationState.get(); }
    SkBounds* Bounds() const { return m_bounds.get(); }
    const SkAnimation* CurrentAnimation() const { return m_currentAnimation; }
    const SkSkeletonData* Data() const { return m_skeletonData; }
    size_t CreatedCount() const { return m_createdAttachments.size(); }

    // Bounds and hit tests. A pose is (frame, x, y, xscale, yscale, angle); each test poses first
    // and answers false without bounding boxes.
    // The posed box, each side + 0.5 truncated; false without polygons (the caller keeps its own).
    bool GetBoundingBox(float box[4], float frame, float x, float y, float x_scale, float y_scale,
                        float angle);
    // The current pose's box, unrounded; false without polygons.
    bool GetMinMax(float* min_x, float* min_y, float* max_x, float* max_y);
    int32_t GetNumBounds();
    // False for an index outside the polygons; each output only when given. `points` takes at most
    // `capacity` x, y pairs.
    bool GetBounds(int32_t index, const char** name, int32_t* count, float* points,
                   int32_t capacity = INT32_MAX);
    bool CollisionPoint(const float pose[6], float px, float py);
    bool CollisionLine(const float pose[6], float x1, float y1, float x2, float y2);
    // The diagonal, then the four edges: a rectangle around or inside the polygons misses them.
    bool CollisionRectangle(const float pose[6], float x1, float y1, float x2, float y2);
    // The whole-number points of the overlap of the ellipse's rectangle and the bounds' box.
    bool CollisionEllipse(const float rect[4], const float pose[6]);
    // The other's polygon edges against this skeleton's polygons.
    bool CollisionSkeleton(CSkeletonInstance* other, const float pose[6], const float other_pose[6]);
    // The other sprite's mask (through its origin, scales and angle) over the boxes' overlap.
    bool CollisionSprite(const CSprite* sprite, const float box[4], int32_t image_index, const float pose[6],
                         float x, float y, float x_scale, float y_scale, float angle);
    // Empties the list, then appends the slots whose attachments hold the point, topmost first. An
    // instance with its own skeleton is posed (and raises its update event); else a temporary one.
    static void FindSlotsAtPoint(const CSprite* sprite, CInstance* instance, const char* animation,
                                 const char* skin, int32_t list_id, const float pose[6], float px, float py);

    float m_frame = 0;
    int32_t m_direction = 0;
    bool m_drawCollision = false;
    bool m_dirty = false;
    float m_rootScaleX = 1, m_rootScaleY = 1;

private:
    // Sets the animation on the track, looping; the entry, null when none was set.
    SkTrackEntry* Start(int32_t track, const SkAnimation* animation);
    void SetSkinByName(const std::string& name);
    void Dispose();

    // Collisions before the first draw see the polygons the way up drawing does.
    void Pose(const float pose[6]) {
        SkSkeleton::SetYDown(true);
        Update(nullptr, nullptr, pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]);
    }
    bool HasPolygons() const { return m_bounds && m_bounds->Count() > 0; }

    std::vector<std::unique_ptr<SkRegionAttachment>> m_createdAttachments;
    std::vector<std::unique_ptr<SkAtlas>> m_createdAtlases;
    std::unique_ptr<SkSkeleton> m_skeleton;
    std::unique_ptr<SkBounds> m_bounds;
    const SkAnimation* m_currentAnimation = nullptr;
    std::unique_ptr<SkAnimationStateData> m_animationStateData;
    std::unique_ptr<SkAnimationState> m_animationState;
    const SkSkeletonData* m_skeletonData = nullptr;
};

// The instance whose draw event is running (the room drawing sets it around each Draw event, and
// the instance drawers around a skeleton draw); updates raise events on it and animation events go
// to it.
extern CInstance* g_SkeletonCurrentInstance;

// Whether slots draw with their own blend modes (draw_enable_skeleton_blendmodes); off at start.
extern bool g_SkeletonBlendModes;
