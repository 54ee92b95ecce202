// Skeleton sprites: a sprite's skeleton data (atlas with its page textures, JSON reader, skeleton
// data) and an instance's own skeleton over it (pose, animation tracks, skins, created
// attachments, slot colours, bones through ds_maps, animation events as Other events 58 and 59).
// Main thread only.
//
// Interim until skeleton drawing lands: Draw records what it was asked to draw; the instance's box
// and shape tests answer from fields the tests set (recording what they were handed).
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

    // Interim: draws the pose at frame position `frame`; angle in degrees.
    static void Draw(CSkeletonSprite* skeleton, uint32_t colour, float frame, float x, float y, float x_scale,
                     float y_scale, float angle, float alpha);
    struct DrawCall {
        uint32_t colour;
        float frame, x, y, xScale, yScale, angle, alpha;
    };
    static int32_t s_drawCount;
    static DrawCall s_lastDraw;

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

    // Interim until skeleton bounds land: the box and the shape tests answer from these.
    bool GetBoundingBox(float box[4], float image_index, float x, float y, float x_scale, float y_scale,
                        float angle);
    bool CollisionWithSkeleton(const CSkeletonInstance* other, const float transform[6],
                               const float other_transform[6]);
    bool CollisionWithSprite(const CSprite* sprite, const float box[4], int32_t frame,
                             const float transform[6], float x, float y, float x_scale, float y_scale,
                             float angle);
    bool PointCollision(const float transform[6], float px, float py);
    bool RectangleCollision(const float transform[6], float x1, float y1, float x2, float y2);
    bool LineCollision(const float transform[6], float x1, float y1, float x2, float y2);
    bool EllipseCollision(const float rect[4], float image_index, float x, float y, float x_scale,
                          float y_scale, float angle);

    float m_frame = 0;
    int32_t m_direction = 0;
    bool m_drawCollision = false;
    bool m_dirty = false;
    float m_rootScaleX = 1, m_rootScaleY = 1;

    // Interim stand-in state of the box and shape tests.
    bool m_hasBox = true;
    float m_box[4] = {};
    bool m_answer = true;
    int32_t m_calls = 0;
    float m_lastArgs[6] = {};

private:
    // Sets the animation on the track, looping; the entry, null when none was set.
    SkTrackEntry* Start(int32_t track, const SkAnimation* animation);
    void SetSkinByName(const std::string& name);
    void Dispose();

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
