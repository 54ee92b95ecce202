// CSkeletonInstance: an instance's own skeleton over its sprite's shared skeleton data.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/hooks.h"
#include "draw/hooks.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "gfx/texture_table.h"

namespace {

constexpr int32_t kEventOther = 7;
constexpr int32_t kEventAnimationUpdate = 58;
constexpr int32_t kEventAnimationEvent = 59;

// Holds the data-structure lock for a scope, so early returns release it too. Copying is barred
// because a copy would unlock a second time.
class DsLock {
public:
    DsLock() { Skeleton_DsLock(); }
    ~DsLock() { Skeleton_DsUnlock(); }
    DsLock(const DsLock&) = delete;
    DsLock& operator=(const DsLock&) = delete;
};

// Null becomes an empty string, since neither %s nor std::string accepts a null pointer.
const char* Text(const char* text) {
    return text ? text : "";
}

// Keyed events reach the drawing instance as Other event 59 with their map in event_data.
void Skeleton_AnimationListener(SkAnimationState*, SkEventKind kind, SkTrackEntry* entry,
                                const SkEvent* event) {
    // The other kinds of track notice carry no key and are dropped.
    if (kind != SkEventKind::Event || !event || !event->data) return;
    // Events go to whichever instance is current while the animation is applied; with none set
    // they are dropped.
    CInstance* instance = g_SkeletonCurrentInstance;
    if (!instance) return;
    // The key's own string wins, then the default from the event's data, then an empty one.
    const char* text = !event->stringValue.empty()         ? event->stringValue.c_str()
                       : !event->data->stringValue.empty() ? event->data->stringValue.c_str()
                                                           : "";
    // Each entry is a key, a number and a text. A null text marks a numeric entry; entries with a
    // text pass 0.0 as a filler.
    const int32_t map =
        Skeleton_CreateMapWithPairs(5, "name", 0.0, event->data->name.c_str(), "track",
                                    static_cast<double>(entry ? entry->trackIndex : 0), nullptr, "integer",
                                    static_cast<double>(event->intValue), nullptr, "float",
                                    static_cast<double>(event->floatValue), nullptr, "string", 0.0, text);
    Skeleton_SetEventData(map);
    Skeleton_PerformEvent(instance, kEventOther, kEventAnimationEvent);
    // Taken only after the event has run, so the script itself does not run under this lock.
    DsLock lock;
    // The script may have destroyed the map already.
    if (map >= 0 && Skeleton_MapExists(map)) Skeleton_MapDestroy(map);
    // Clears the global so that nothing reads the index of a map that is gone.
    Skeleton_SetEventData(-1);
}

// The first bone is the root, which carries the instance's scale and angle. Null for a missing
// skeleton or one without bones, so callers must check.
SkBone* Root(SkSkeleton* skeleton) {
    return skeleton && !skeleton->bones.empty() ? &skeleton->bones.front() : nullptr;
}

// Leaves the value alone when the key is missing. The bone setters rely on this: they pass the
// current field, and a map holding only some keys changes only those.
bool FindReal(int32_t map, const char* key, float* value) {
    double real = 0;
    if (!Skeleton_MapFindReal(map, key, &real)) return false;
    *value = static_cast<float>(real);
    return true;
}

// Red is the lowest byte: 0xFF8000 gives r 0, g 128 / 255 and b 1. Bits above the low 24 are
// ignored, as alpha comes separately.
SkColor ColourOf(uint32_t colour, float alpha) {
    return {static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
            static_cast<float>((colour >> 16) & 0xFF) / 255.0f, alpha};
}

}  // namespace

// The sprite must not be null. One without skeleton data leaves the instance empty, a state the
// other methods test for through m_skeleton or m_animationState.
CSkeletonInstance::CSkeletonInstance(const CSprite* sprite) {
    if (sprite->m_skeleton && sprite->m_skeleton->Data()) Init(sprite->m_skeleton->Data());
}

CSkeletonInstance::~CSkeletonInstance() {
    Dispose();
}

// Users go before what they use: the animation state before the mix data it was built on, the
// skeleton before the created attachments its slots may point to, and the attachments before their
// atlases. The skeleton data stays, because the sprite owns it.
void CSkeletonInstance::Dispose() {
    m_animationState.reset();
    m_animationStateData.reset();
    m_bounds.reset();
    m_skeleton.reset();
    m_createdAttachments.clear();
    m_createdAtlases.clear();
    m_currentAnimation = nullptr;
}

SkTrackEntry* CSkeletonInstance::Start(int32_t track, const SkAnimation* animation) {
    if (!m_animationState) return nullptr;
    // The last argument makes the animation loop.
    SkTrackEntry* entry = m_animationState->SetAnimation(track, animation, true);
    // Without this, an Update with the same frame and position would take its shortcut and never
    // apply the new animation.
    if (entry) m_dirty = true;
    return entry;
}

// Needs a skeleton. An unknown name changes nothing.
void CSkeletonInstance::SetSkinByName(const std::string& name) {
    if (!m_skeleton->SetSkin(name)) return;
    // Puts the slots back to their setup attachments, now looked up in the new skin. Attachments
    // chosen through SetAttachment are lost, so they have to be set after the skin.
    m_skeleton->SetSlotsToSetupPose();
    m_dirty = true;
}

void CSkeletonInstance::Init(const SkSkeletonData* data) {
    m_skeletonData = data;
    if (!data) return;
    m_skeleton = std::make_unique<SkSkeleton>(*data);
    // The root's setup scale is kept because Update overwrites the bone's scale with the instance
    // scale times this value.
    if (const SkBone* root = Root(m_skeleton.get())) {
        m_rootScaleX = root->scaleX;
        m_rootScaleY = root->scaleY;
    }
    m_animationStateData = std::make_unique<SkAnimationStateData>(*data);
    m_animationState = std::make_unique<SkAnimationState>(*m_animationStateData);
    m_animationState->owner = this;
    m_animationState->listener = Skeleton_AnimationListener;
    if (!data->animations.empty()) {
        const SkAnimation* first = data->animations.front().get();
        SkTrackEntry* entry = Start(0, first);
        // A zero mix means the animation starts at once, so frame counting restarts. During a mix
        // the old frame stays as the base for the next step.
        if (entry && entry->mixDuration == 0) m_frame = 0;
        m_currentAnimation = first;
    }
    if (data->defaultSkin && (!m_skeleton->skin || m_skeleton->skin->name != data->defaultSkin->name))
        SetSkinByName(data->defaultSkin->name);
    // Empty until the first bounds update, so a new instance has no polygons before it is posed.
    m_bounds = std::make_unique<SkBounds>();
}

// The source must be a different object, as Dispose would empty it before it is read. The order
// matters: animation, skin, created attachments, slots, mixes, then the pose.
void CSkeletonInstance::CopyFrom(const CSkeletonInstance& source) {
    Dispose();
    m_frame = 0;
    m_direction = 0;
    m_rootScaleX = m_rootScaleY = 1;
    Init(source.m_skeletonData);
    if (!m_skeleton || !source.m_skeleton) return;
    // Only track 0 plays on the copy.
    if (source.m_animationState && source.m_animationState->TrackCount() > 0) {
        if (const SkAnimation* animation = m_skeletonData->FindAnimation(source.GetAnimationName(0))) {
            SkTrackEntry* entry = Start(0, animation);
            if (entry && entry->mixDuration == 0) m_frame = 0;
            m_currentAnimation = animation;
        }
    }
    const std::string skin = source.m_skeleton->skin       ? source.m_skeleton->skin->name
                             : m_skeletonData->defaultSkin ? m_skeletonData->defaultSkin->name
                                                           : "";
    // Skipped when the skin is already worn, which saves a slot reset.
    if (skin != GetSkinName()) SetSkinByName(skin);
    // The copy builds its own attachments, because slots hold plain pointers and the source may
    // die first. Attachment i and atlas i belong together.
    for (size_t i = 0; i < source.m_createdAttachments.size(); ++i) {
        const SkRegionAttachment& a = *source.m_createdAttachments[i];
        const SkAtlas& atlas = *source.m_createdAtlases[i];
        const SkAtlasRegion& r = atlas.regions.front();
        // Packs the colour back the way ColourOf reads it. Rounding returns the original byte
        // where truncating a float just below 128 would give 127.
        const uint32_t colour = static_cast<uint32_t>(std::lround(a.color.r * 255)) |
                                static_cast<uint32_t>(std::lround(a.color.g * 255)) << 8 |
                                static_cast<uint32_t>(std::lround(a.color.b * 255)) << 16;
        CreateAttachment(a.name.c_str(), atlas.pages.front().name.c_str(), a.rendererObject, a.width,
                         a.height, r.u, r.v, r.u2, r.v2, a.x, a.y, a.scaleX, a.scaleY, a.rotation, colour,
                         a.color.a);
    }
    for (const SkSlotData& slot : m_skeletonData->slots) {
        const SkSlot* from = source.m_skeleton->FindSlot(slot.name);
        // Must follow the loop above: attachments are found by name, and created ones have to
        // exist on the copy by now.
        if (from && from->attachment) SetAttachment(slot.name.c_str(), from->attachment->name.c_str(), false);
    }
    if (source.m_animationStateData) {
        for (const SkAnimationStateData::Mix& mix : source.m_animationStateData->mixes)
            m_animationStateData->SetMix(mix.from, mix.to, mix.duration);
    }
    m_drawCollision = source.m_drawCollision;
    // Posed as the source: its own scale (flip included) and rotation, forced through dirty.
    const SkBone* root = Root(source.m_skeleton.get());
    // A zero setup scale would divide by zero below, so 1 stands in.
    const float rx = source.m_rootScaleX != 0 ? source.m_rootScaleX : 1;
    const float ry = source.m_rootScaleY != 0 ? source.m_rootScaleY : 1;
    // Recovers the scale once given to Update, which keeps the size on the root and the sign on
    // the skeleton. A scale of -2 over a setup scale of 0.5 was stored as 1 and -1; 1 * -1 / 0.5
    // gives -2 again.
    const float xs = root ? root->scaleX * source.m_skeleton->scaleX / rx : 1;
    const float ys = root ? root->scaleY * source.m_skeleton->scaleY / ry : 1;
    m_dirty = true;
    // No instance is passed, so copying sends no animation update event.
    Update(nullptr, nullptr, source.m_frame, source.m_skeleton->x, source.m_skeleton->y, xs, ys,
           root ? root->rotation : 0);
    // The step from frame 0 to the source's frame may have set a direction that no real playback
    // had.
    m_direction = 0;
    m_dirty = false;
}

void CSkeletonInstance::Update(CInstance* instance, const CSprite* sprite, float frame, float x, float y,
                               float x_scale, float y_scale, float angle) {
    if (!m_skeleton) return;
    float sx = x_scale * m_rootScaleX, sy = y_scale * m_rootScaleY;
    // The sign goes to the skeleton as a flip and the size to the root bone, so a mirrored
    // instance never has a negative root scale.
    const float flip_x = sx < 0 ? -1.0f : 1.0f, flip_y = sy < 0 ? -1.0f : 1.0f;
    sx = std::fabs(sx);
    sy = std::fabs(sy);
    SkBone* root = Root(m_skeleton.get());
    // Exact comparison on purpose: these fields hold the very values the last Update stored, so
    // any difference means a new pose.
    const bool same = !m_dirty && frame == m_frame && x == m_skeleton->x && y == m_skeleton->y &&
                      flip_x == m_skeleton->scaleX && flip_y == m_skeleton->scaleY &&
                      (!root || (sx == root->scaleX && sy == root->scaleY && angle == root->rotation));
    if (same) {
        if (!instance) return;
        Skeleton_PerformEvent(instance, kEventOther, kEventAnimationUpdate);
        // Repeated although the pose is unchanged, because the event's handler may have moved
        // bones.
        m_skeleton->UpdateWorldTransform();
        m_bounds->Update(*m_skeleton);
        return;
    }
    if (instance && !sprite) {
        SpritePose pose;
        // The sprite is needed only for its frame rate, so it is looked up from the instance when
        // the caller has none.
        if (Draw_InstancePose(instance, nullptr, &pose)) sprite = Sprite_Data(pose.spriteIndex);
    }
    const SkTrackEntry* entry = m_animationState->GetCurrent(0);
    if (entry && entry->animation) {
        // Loop length in frames: a rate of 30 and a duration of 2 seconds give 60.
        const float length = Skeleton_SpriteFrameRate(sprite) * entry->animation->duration;
        if (length > 0) {
            float now = WrapFloat(frame, length), old = WrapFloat(m_frame, length);
            // When dirty, this runs even for an unchanged frame; the step is then normally 0.
            if (now != old || m_dirty) {
                // A change below half the loop is an ordinary step and sets the direction. A
                // larger one is a jump or a pass over the seam and leaves the direction at 0.
                const bool near = std::fabs(now - old) < length / 2;
                const int32_t dir = near && now > old ? 1 : near && now < old ? -1 : 0;
                // Keep going the way the last change went across the loop's seam.
                if (old > now && m_direction > 0)
                    now += length;
                else if (old < now && m_direction < 0)
                    old += length;
                // Catches the seam when no direction is known: from 59.5 to 0.2 the drop of 59.3
                // reaches length - 1, so the target becomes 60.2 and the step 0.7.
                const float target = old - now >= length - 1 ? now + length : now;
                m_direction = dir;
                const SkAnimation* current = m_currentAnimation ? m_currentAnimation : entry->animation;
                // Turns frames into seconds: 4 of 60 frames in a 2 second animation advance it by
                // about 0.133. The step may be negative.
                m_animationState->Update((target - old) / length * current->duration);
            }
        }
    }
    // Writes the bones first; the root values set below then replace whatever the animation gave
    // the root, and the next call's comparison relies on them.
    m_animationState->Apply(*m_skeleton);
    m_frame = frame;
    m_skeleton->x = x;
    m_skeleton->y = y;
    m_skeleton->scaleX = flip_x;
    m_skeleton->scaleY = flip_y;
    if (root) {
        root->scaleX = sx;
        root->scaleY = sy;
        root->rotation = angle;
    }
    // Cleared before the event, so a handler that changes the animation or skin marks the instance
    // dirty again for the next Update.
    m_dirty = false;
    // Sent between posing and the world transforms, so bone changes made by the handler show in
    // this frame and in the bounds.
    if (instance) Skeleton_PerformEvent(instance, kEventOther, kEventAnimationUpdate);
    m_skeleton->UpdateWorldTransform();
    m_bounds->Update(*m_skeleton);
}

// A null name picks the first animation. True means that a mix from the previous animation has
// begun; false covers both a failure and an immediate start, so it is no error test.
bool CSkeletonInstance::SetAnimation(const char* name) {
    if (!m_skeletonData || m_skeletonData->animations.empty()) return false;
    const SkAnimation* animation =
        name ? m_skeletonData->FindAnimation(name) : m_skeletonData->animations.front().get();
    if (!animation) return false;
    SkTrackEntry* entry = Start(0, animation);
    if (!entry) return false;
    m_currentAnimation = animation;
    if (entry->mixDuration == 0) {
        m_frame = 0;
        return false;
    }
    return true;
}

bool CSkeletonInstance::SetAnimationOnTrack(const char* name, int32_t track) {
    // Only track 0 drives the frame and m_currentAnimation. On other tracks a null name is refused
    // and the result is false even when the animation starts.
    if (track == 0) return SetAnimation(name);
    if (!m_skeletonData || !name) return false;
    if (const SkAnimation* animation = m_skeletonData->FindAnimation(name)) Start(track, animation);
    return false;
}

// Never null: an idle track gives an empty string. The name belongs to the animation, so it must
// not be freed.
const char* CSkeletonInstance::GetAnimationName(int32_t track) const {
    const SkTrackEntry* entry = m_animationState ? m_animationState->GetCurrent(track) : nullptr;
    return entry && entry->animation ? entry->animation->name.c_str() : "";
}

// Counted at the sprite's frame rate, whereas GetFrame and SetFrame count at the game's. The
// result can be fractional.
float CSkeletonInstance::GetFrameCount(const CSprite* sprite, int32_t track) const {
    const SkTrackEntry* entry = m_animationState ? m_animationState->GetCurrent(track) : nullptr;
    if (!entry || !entry->animation) return 0;
    return Skeleton_SpriteFrameRate(sprite) * entry->animation->duration;
}

float CSkeletonInstance::GetFrame(int32_t track) const {
    const SkTrackEntry* entry = m_animationState ? m_animationState->GetCurrent(track) : nullptr;
    if (!entry || !entry->animation) return 0;
    const float r = std::trunc(Skeleton_GameFrameRate());
    if (r < 1) return 0;
    // Track time keeps growing over the loops, so it is wrapped: at rate 60, 2.5 seconds into a 2
    // second animation is 150, which wraps at 120 to 30.
    return WrapFloat(entry->trackTime * r, r * entry->animation->duration);
}

float CSkeletonInstance::SetFrame(int32_t track, float frame) {
    SkTrackEntry* entry = m_animationState ? m_animationState->GetCurrent(track) : nullptr;
    const float r = std::trunc(Skeleton_GameFrameRate());
    if (!entry || !entry->animation || r < 1) return frame;
    // The reverse of GetFrame: at rate 60 with a 2 second animation, frame 150 wraps to 30 and
    // sets the track to 0.5 seconds.
    const float f = WrapFloat(frame, entry->animation->duration * r);
    entry->trackTime = f / r;
    // The caller's frame number may not have changed, so the next Update has to be forced to apply
    // the new time.
    m_dirty = true;
    return f / r;
}

void CSkeletonInstance::ClearTrack(int32_t track) {
    // Tracks outside the current range are ignored.
    if (m_animationState && track >= 0 && track < m_animationState->TrackCount())
        m_animationState->ClearTrack(track);
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float duration) {
    if (m_animationStateData && from && to) m_animationStateData->SetMix(from, to, duration);
}

void CSkeletonInstance::SetSkin(const char* name) {
    if (!m_skeleton) return;
    // Null asks for the default skin; without one the current skin stays.
    if (!name && !m_skeletonData->defaultSkin) return;
    const std::string wanted = name ? name : m_skeletonData->defaultSkin->name;
    // Setting the same skin again would reset the slots and drop attachments chosen by script.
    if (!m_skeleton->skin || m_skeleton->skin->name != wanted) SetSkinByName(wanted);
}

const char* CSkeletonInstance::GetSkinName() const {
    return m_skeleton && m_skeleton->skin ? m_skeleton->skin->name.c_str() : "";
}

// Search order is the current skin, the other skins, then the created attachments. A skin's
// attachment therefore hides a created one of the same name unless created_only is set. A name
// found nowhere leaves the slot as it was.
void CSkeletonInstance::SetAttachment(const char* slot_name, const char* attachment, bool created_only) {
    if (!m_skeleton) {
        DebugConsole().Output(
            "Skeleton instance invalid - attempting to set attachment \"%s\" on slot \"%s\"\n",
            Text(attachment), Text(slot_name));
        return;
    }
    // The search starts from the current skin, which must exist before it is used below.
    if (!m_skeleton->skin) {
        DebugConsole().Output(
            "Skeleton instance has no skin set so cannot set attachment \"%s\" on slot \"%s\"\n",
            Text(attachment), Text(slot_name));
        return;
    }
    SkSlot* slot = slot_name ? m_skeleton->FindSlot(slot_name) : nullptr;
    if (!slot) return;
    // Null empties the slot; an empty string is looked up like any other name.
    if (!attachment) {
        slot->attachment = nullptr;
        return;
    }
    const int32_t index = slot->data.index;
    if (!created_only) {
        if (SkAttachment* found = m_skeleton->skin->GetAttachment(index, attachment)) {
            slot->attachment = found;
            return;
        }
        for (const auto& skin : m_skeletonData->skins) {
            if (skin.get() == m_skeleton->skin) continue;
            if (SkAttachment* found = skin->GetAttachment(index, attachment)) {
                slot->attachment = found;
                return;
            }
        }
    }
    // Created attachments belong to no slot, so the name alone decides and the oldest one wins.
    // The slot's pointer stays valid as the vector grows, because each attachment has its own
    // allocation.
    for (const auto& created : m_createdAttachments) {
        if (created->name == attachment) {
            slot->attachment = created.get();
            return;
        }
    }
}

const char* CSkeletonInstance::GetAttachmentName(const char* slot_name) const {
    const SkSlot* slot = m_skeleton && slot_name ? m_skeleton->FindSlot(slot_name) : nullptr;
    return slot && slot->attachment ? slot->attachment->name.c_str() : "";
}

// Looks through the skins in data order, then the created attachments, and changes nothing. Null
// means not found. The slot has to exist even for a created attachment.
const char* CSkeletonInstance::FindAttachment(const char* slot_name, const char* attachment) const {
    if (!m_skeletonData || !slot_name || !attachment) return nullptr;
    const int32_t index = m_skeletonData->FindSlot(slot_name);
    if (index < 0) return nullptr;
    for (const auto& skin : m_skeletonData->skins)
        if (const SkAttachment* found = skin->GetAttachment(index, attachment)) return found->name.c_str();
    for (const auto& created : m_createdAttachments)
        if (created->name == attachment) return created->name.c_str();
    return nullptr;
}

void CSkeletonInstance::CreateAttachment(const char* name, const char* page_name, int32_t texture,
                                         float width, float height, float u, float v, float u2, float v2,
                                         float x, float y, float x_scale, float y_scale, float rotation,
                                         uint32_t colour, float alpha) {
    if (!name) return;
    // A private atlas of one page and one region lets the ordinary atlas loader build an
    // attachment from a loose texture.
    auto atlas = std::make_unique<SkAtlas>();
    SkAtlasPage page;
    page.name = Text(page_name);
    // An unknown texture leaves the page at its default size; the attachment is still made.
    if (const TextureEntry* t = Texture_GetEntry(texture)) {
        page.width = t->width;
        page.height = t->height;
    }
    page.rendererObject = texture;
    atlas->pages.push_back(page);
    SkAtlasRegion region;
    // The same name goes to the loader below, which finds the region by it.
    region.name = name;
    region.width = region.originalWidth = static_cast<int32_t>(width);
    region.height = region.originalHeight = static_cast<int32_t>(height);
    region.u = u;
    region.v = v;
    region.u2 = u2;
    region.v2 = v2;
    atlas->regions.push_back(region);
    const SkAtlasAttachmentLoader loader(atlas.get());
    std::unique_ptr<SkRegionAttachment> attachment = loader.NewRegionAttachment(name, name, nullptr);
    if (!attachment) return;
    attachment->width = width;
    attachment->height = height;
    attachment->x = x;
    attachment->y = y;
    attachment->scaleX = x_scale;
    attachment->scaleY = y_scale;
    attachment->rotation = rotation;
    attachment->color = ColourOf(colour, alpha);
    // Works out the corner offsets from the size, position, scale and rotation set above, so it
    // has to follow them.
    attachment->UpdateOffset();
    // Both lists grow together, and only on success; CopyFrom pairs them by index.
    m_createdAttachments.push_back(std::move(attachment));
    m_createdAtlases.push_back(std::move(atlas));
}

void CSkeletonInstance::CreateAttachmentFromSprite(const char* name, const CSprite* sprite,
                                                   int32_t image_index, float x_origin, float y_origin,
                                                   float x_scale, float y_scale, float rotation,
                                                   uint32_t colour, float alpha) {
    if (!sprite) return;
    const int32_t count = static_cast<int32_t>(sprite->m_frames.size());
    const TPageEntry* entry =
        count > 0 ? sprite->m_frames[static_cast<size_t>(CSprite::WrapFrame(image_index, count))] : nullptr;
    if (!entry) {
        DebugConsole().Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                              Text(sprite->m_name));
        return;
    }
    // Only a warning: the attachment is still created, from the cropped area.
    if (entry->w != entry->ow || entry->h != entry->oh)
        DebugConsole().Output("WARNING: Sprite '%s' is cropped, sprites used by Spine must be uncropped\n",
                              Text(sprite->m_name));
    const TextureEntry* texture = Texture_GetEntry(entry->tp);
    // Scales page pixels to texture coordinates: with a texel width of 1/256, an image at x 64 and
    // 32 wide spans 0.25 to 0.375. A missing texture makes them all 0.
    const float tw = texture ? texture->texelWidth : 0, th = texture ? texture->texelHeight : 0;
    CreateAttachment(name, Text(sprite->m_name), entry->tp, entry->w, entry->h, entry->x * tw, entry->y * th,
                     (entry->x + entry->w) * tw, (entry->y + entry->h) * th, x_origin - entry->xoffset,
                     y_origin - entry->yoffset, x_scale, y_scale, rotation, colour, alpha);
}

void CSkeletonInstance::SetSlotColour(const char* slot_name, uint32_t colour) {
    SkSlot* slot = m_skeleton && slot_name ? m_skeleton->FindSlot(slot_name) : nullptr;
    // Only red, green and blue change; the slot keeps its alpha.
    if (slot) slot->color = ColourOf(colour, slot->color.a);
}

void CSkeletonInstance::SetSlotAlpha(const char* slot_name, float alpha) {
    SkSlot* slot = m_skeleton && slot_name ? m_skeleton->FindSlot(slot_name) : nullptr;
    if (slot) slot->color.a = alpha;
}

int64_t CSkeletonInstance::GetSlotColour(const char* slot_name) const {
    const SkSlot* slot = m_skeleton && slot_name ? m_skeleton->FindSlot(slot_name) : nullptr;
    // The 64-bit result keeps -1 apart from every colour, all of which are positive here.
    if (!slot) return -1;
    // Clamped first, because converting a negative float to an unsigned integer is undefined. The
    // fraction is cut off: 0.5 gives 127.
    const auto byte = [](float c) { return static_cast<uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f); };
    // Red is the lowest byte and the top byte is always 255, whatever the slot's alpha: r 1, g
    // 0.5, b 0 gives 0xFF007FFF.
    return 0xFF000000u | byte(slot->color.b) << 16 | byte(slot->color.g) << 8 | byte(slot->color.r);
}

float CSkeletonInstance::GetSlotAlpha(const char* slot_name) const {
    const SkSlot* slot = m_skeleton && slot_name ? m_skeleton->FindSlot(slot_name) : nullptr;
    return slot ? slot->color.a : 1.0f;
}

void CSkeletonInstance::ListSlotData(int32_t list_id) const {
    if (!m_skeleton) return;
    for (const SkSlot& slot : m_skeleton->slots) {
        const char* attachment = slot.attachment ? slot.attachment->name.c_str() : "(none)";
        const int32_t map =
            Skeleton_CreateMapWithPairs(3, "name", 0.0, slot.data.name.c_str(), "bone", 0.0,
                                        slot.bone.data.name.c_str(), "attachment", 0.0, attachment);
        // The list stores the map's index as a number. If the list refuses it, nothing else refers
        // to the map, so it is destroyed here.
        if (map >= 0 && !Skeleton_ListAddReal(list_id, map)) Skeleton_MapDestroy(map);
    }
}

bool CSkeletonInstance::GetBoneData(const char* bone_name, int32_t map) const {
    DsLock lock;
    const SkBone* bone = m_skeleton && bone_name ? m_skeleton->FindBone(bone_name) : nullptr;
    // Checked before the map is cleared, so an unknown bone leaves the caller's map untouched.
    if (!bone || !Skeleton_MapExists(map)) return false;
    const SkBoneData& d = bone->data;
    Skeleton_MapClear(map);
    Skeleton_MapSetReal(map, "length", d.length);
    Skeleton_MapSetReal(map, "x", d.x);
    Skeleton_MapSetReal(map, "y", d.y);
    Skeleton_MapSetReal(map, "angle", d.rotation);
    Skeleton_MapSetReal(map, "xscale", d.scaleX);
    Skeleton_MapSetReal(map, "yscale", d.scaleY);
    // The root bone gets an empty parent here, while GetBoneState leaves the key out.
    Skeleton_MapSetString(map, "parent", bone->parent ? bone->parent->data.name.c_str() : "");
    return true;
}

bool CSkeletonInstance::SetBoneData(const char* bone_name, int32_t map) {
    DsLock lock;
    const SkBone* bone = m_skeleton && bone_name ? m_skeleton->FindBone(bone_name) : nullptr;
    if (!bone || !Skeleton_MapExists(map)) return false;
    // Set-up values belong to the sprite's data, which every instance of it shares.
    auto& d = const_cast<SkBoneData&>(bone->data);
    FindReal(map, "length", &d.length);
    FindReal(map, "x", &d.x);
    FindReal(map, "y", &d.y);
    FindReal(map, "angle", &d.rotation);
    FindReal(map, "xscale", &d.scaleX);
    FindReal(map, "yscale", &d.scaleY);
    return true;
}

// Reports the bone's current values instead of its setup ones. The world values date from the last
// UpdateWorldTransform, so a later local change does not show in them yet.
bool CSkeletonInstance::GetBoneState(const char* bone_name, int32_t map) const {
    DsLock lock;
    const SkBone* bone = m_skeleton && bone_name ? m_skeleton->FindBone(bone_name) : nullptr;
    if (!bone || !Skeleton_MapExists(map)) return false;
    Skeleton_MapClear(map);
    Skeleton_MapSetReal(map, "x", bone->x);
    Skeleton_MapSetReal(map, "y", bone->y);
    Skeleton_MapSetReal(map, "angle", bone->rotation);
    Skeleton_MapSetReal(map, "xscale", bone->scaleX);
    Skeleton_MapSetReal(map, "yscale", bone->scaleY);
    Skeleton_MapSetReal(map, "worldX", bone->worldX);
    Skeleton_MapSetReal(map, "worldY", bone->worldY);
    Skeleton_MapSetReal(map, "worldAngleX", bone->WorldRotationX());
    Skeleton_MapSetReal(map, "worldAngleY", bone->WorldRotationY());
    Skeleton_MapSetReal(map, "worldScaleX", bone->WorldScaleX());
    Skeleton_MapSetReal(map, "worldScaleY", bone->WorldScaleY());
    Skeleton_MapSetReal(map, "appliedAngle", bone->arotation);
    if (bone->parent) Skeleton_MapSetString(map, "parent", bone->parent->data.name.c_str());
    return true;
}

bool CSkeletonInstance::SetBoneState(const char* bone_name, int32_t map) {
    DsLock lock;
    SkBone* bone = m_skeleton && bone_name ? m_skeleton->FindBone(bone_name) : nullptr;
    if (!bone || !Skeleton_MapExists(map)) return false;
    FindReal(map, "angle", &bone->rotation);
    FindReal(map, "xscale", &bone->scaleX);
    FindReal(map, "yscale", &bone->scaleY);
    // Starts from the current position, so a map without the world keys counts as unmoved below.
    float wx = bone->worldX, wy = bone->worldY;
    FindReal(map, "worldX", &wx);
    FindReal(map, "worldY", &wy);
    // A script may read the whole state, change one value and pass everything back. A world
    // position within 0.01 of the present one counts as untouched and x and y apply; otherwise the
    // world position wins and they are ignored.
    if (std::fabs(wx - bone->worldX) <= 0.01f && std::fabs(wy - bone->worldY) <= 0.01f) {
        FindReal(map, "x", &bone->x);
        FindReal(map, "y", &bone->y);
    } else {
        // Local x and y are measured in the parent's space, so the parent does the conversion.
        const SkBone* space = bone->parent ? bone->parent : bone;
        space->WorldToLocal(wx, wy, &bone->x, &bone->y);
    }
    return true;
}
