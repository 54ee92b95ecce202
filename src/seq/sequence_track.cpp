/*
 * Gives sequence tracks their ids, script classes and links to one another. Track_Create builds
 * the class for a type and then sets up its script object, which the constructor leaves undone.
 * The constructor enters the track in a map by id; link tags name their target by that id, and the
 * link functions look it up there and follow the chain to the track whose keyframes count. PreFree
 * takes the track out of the map and must have run on the main thread before a collector thread
 * frees the track.
 */
#include "seq/sequence_track.h"

#include <strings.h>

#include <cstring>

#include "core/console.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "seq/anim_curve.h"
#include "seq/track_eval_node.h"
#include "seq/track_script.h"

namespace {

// Limits FollowLinks to 64 links; its `met` array has one more slot for the track it starts from.
constexpr int kMaxLinkSteps = 64;

struct TrackTypeInfo {
    int32_t type;
    const char* name;
    const char* scriptClass;
    const char* prototype;
};

// A script class named here needs its own holder in PrototypeHolder: a new class without a case
// there would share g_trackPrototype with SequenceTrack.
const TrackTypeInfo kTrackTypes[] = {
    {kTrackGraphic, "GraphicTrack", "SequenceTrack", "SequenceTrackPrototype"},
    {kTrackAudio, "AudioTrack", "SequenceTrack", "SequenceTrackPrototype"},
    {kTrackReal, "RealTrack", "SequenceRealTrack", "SequenceRealTrackPrototype"},
    {kTrackColour, "ColourTrack", "SequenceColourTrack", "SequenceColourPrototype"},
    {kTrackBool, "BoolTrack", "SequenceTrack", "SequenceTrackPrototype"},
    {kTrackString, "StringTrack", "SequenceTrack", "SequenceTrackPrototype"},
    {kTrackSequence, "SequenceTrack", "SequenceTrack", "SequenceTrackPrototype"},
    {kTrackClipMask, "ClipMaskTrack", "SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype"},
    {kTrackClipMaskMask, "ClipMask_Mask", "SequenceTrack", "SequenceTrackPrototype"},
    {kTrackClipMaskSubject, "ClipMask_Subject", "SequenceTrack", "SequenceTrackPrototype"},
    {kTrackGroup, "GroupTrack", "SequenceTrack", "SequenceTrackPrototype"},
    {kTrackSpriteFrames, "SpriteFramesTrack", "SequenceTrack", "SequenceTrackPrototype"},
    {kTrackInstance, "InstanceTrack", "SequenceTrack", "SequenceTrackPrototype"},
    {kTrackText, "TextTrack", "SequenceTrack", "SequenceTrackPrototype"},
};

const TrackTypeInfo* InfoOf(int32_t type) {
    for (const TrackTypeInfo& info : kTrackTypes)
        if (info.type == type) return &info;
    return nullptr;
}

// One shared prototype per script class.
HbObjectBase* g_trackPrototype = nullptr;
HbObjectBase* g_realTrackPrototype = nullptr;
HbObjectBase* g_colourTrackPrototype = nullptr;
HbObjectBase* g_clipMaskTrackPrototype = nullptr;

HbObjectBase** PrototypeHolder(int32_t type) {
    switch (type) {
        case kTrackReal:
            return &g_realTrackPrototype;
        case kTrackColour:
            return &g_colourTrackPrototype;
        case kTrackClipMask:
            return &g_clipMaskTrackPrototype;
        default:
            return &g_trackPrototype;
    }
}

int32_t g_nextTrackId = 0;

using TrackMap = CHash<CSequenceBaseTrack*, HashKeyInt>;
TrackMap& Tracks() {
    static TrackMap map(128);
    return map;
}

void DeleteTag(int32_t*, TrackTagMap::Slot* slot) {
    delete slot->value;
}

}  // namespace

const char* TrackType_Name(int32_t type) {
    const TrackTypeInfo* info = InfoOf(type);
    return info ? info->name : nullptr;
}

// Case matters here, so "realtrack" gives -1, as null does; UpdateSubTypeFromName ignores case.
int32_t TrackType_FromName(const char* name) {
    if (!name) return -1;
    for (const TrackTypeInfo& info : kTrackTypes)
        if (std::strcmp(info.name, name) == 0) return info.type;
    return -1;
}

int32_t Track_NextId() {
    return g_nextTrackId++;
}

CSequenceBaseTrack* Track_Find(int32_t id) {
    TrackMap::Slot* slot = Tracks().Find(id);
    return slot ? slot->value : nullptr;
}

CSequenceBaseTrack::CSequenceBaseTrack(int32_t type) : m_id(Track_NextId()), m_type(type) {
    m_kind = kObjectTrack;
    Tracks().Insert(m_id, this);
}

CSequenceBaseTrack::~CSequenceBaseTrack() {
    // A track freed on the collector thread took this step on the main thread before.
    if (!m_preFreed) PreFree();
    // Only the pointer array is freed here; the curves themselves were dealt with in PreFree.
    MemoryManager::Free(m_curves);
    delete m_tags;
    MemoryManager::Free(m_name);
}

void CSequenceBaseTrack::InitScriptObject() {
    const TrackTypeInfo* info = InfoOf(m_type);
    // An unknown type gets the graphic track's class and properties, so `info` is not null from
    // here on.
    if (!info) info = InfoOf(kTrackGraphic);
    int count = 0;
    const NativeProperty* properties = TrackScript_Properties(info->type, &count);
    HbObjectBase::SetupNativeClass(this, PrototypeHolder(info->type), info->scriptClass, info->prototype,
                                   properties, count);
}

// Does its work once however many ways lead here. Release calls it, the base Release comes back
// through ClearWeakRefs, and `delete this` reaches the destructor; the flag lets only the first
// through, so no curve is destroyed twice.
void CSequenceBaseTrack::PreFree() {
    if (m_preFreed) return;
    m_preFreed = true;
    for (int32_t i = 0; i < m_curveCount; ++i) AnimCurve_Destroy(m_curves[i]);
    TrackMap::Slot* slot = Tracks().Find(m_id);
    // The entry is removed only if it is this track's own; if another track was entered under the
    // same id, it stays findable.
    if (slot && slot->value == this) Tracks().Remove(m_id);
}

void CSequenceBaseTrack::ClearWeakRefs() {
    PreFree();
    CSequenceBaseClass::ClearWeakRefs();
}

void CSequenceBaseTrack::Release(bool clear_map) {
    PreFree();
    CSequenceBaseClass::Release(clear_map);
}

void CSequenceBaseTrack::GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) {
    CSequenceBaseClass::GCMarkChildren(mark_bits, bit_count);
    for (int32_t i = 0; i < m_curveCount; ++i)
        GC_MarkObject(reinterpret_cast<HbObjectBase*>(m_curves[i]), false);
    GC_MarkObject(m_parent, false);
    for (CSequenceBaseTrack* t = m_subTracksFirst; t; t = t->m_next) GC_MarkObject(t, false);
    for (CSequenceBaseTrack* t = m_next; t; t = t->m_next) GC_MarkObject(t, false);
    // A linked track uses its final target's keyframes, so that store is marked; without a link
    // the final track is this one.
    CSequenceBaseTrack* final_track = GetFinalLinkedTrack(this);
    if (IKeyframeStore* store = final_track->GetKeyframeStore()) GC_MarkObject(store, false);
    // The link tag caches a bare pointer in m_resolved, and this mark keeps its target alive as
    // long as this track is reachable.
    GC_MarkObject(GetLinkedTrack(this), false);
}

void CSequenceClipMaskTrack::GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) {
    CSequenceBaseTrack::GCMarkChildren(mark_bits, bit_count);
    // A linked clip mask does not mark its own mask and subject; the base call has already marked
    // the track it links to.
    if (GetLinkedTrack(this)) return;
    GC_MarkObject(m_maskTrack, false);
    GC_MarkObject(m_subjectTrack, false);
}

// Takes over the tag, which must come from `new`, and creates the map on first use.
void CSequenceBaseTrack::SetTag(TrackTag* tag) {
    if (!tag) return;
    if (!m_tags) m_tags = new TrackTagMap(8, &DeleteTag);
    m_tags->Insert(tag->m_tagType, tag);
}

// Nothing happens if the tag is already as wanted. Any type but kTagInvisible makes a TagDisable,
// so the function serves just those two kinds.
void CSequenceBaseTrack::SetFlagTag(int32_t type, bool present) {
    if ((GetTag(type) != nullptr) == present) return;
    if (present) {
        SetTag(type == kTagInvisible ? static_cast<TrackTag*>(new TagInvisible) : new TagDisable);
        return;
    }
    m_tags->Remove(type);  // deletes the tag
}

void CSequenceBaseTrack::UpdateSubTypeFromName() {
    static const struct {
        const char* name;
        int32_t subType;
    } kNames[] = {
        {"position", kSubTypePosition},
        {"scale", kSubTypeScale},
        {"gain", kSubTypeGain},
        {"pitch", kSubTypePitch},
        {"falloff", kSubTypeFalloff},
        {"rotation", kSubTypeRotation},
        {"blend_add", kSubTypeColourAdd},
        {"blend_multiply", kSubTypeColourMultiply},
        {"mask", 12},
        {"subject", 13},
        {"origin", kSubTypeOrigin},
        {"image_speed", kSubTypeImageSpeed},
        {"image_index", kSubTypeImageIndex},
        {"image_angle", kSubTypeRotation},
        {"image_blend", kSubTypeColourMultiply},
        {"frameSize", kSubTypeFrameSize},
        {"characterSpacing", kSubTypeCharacterSpacing},
        {"lineSpacing", kSubTypeLineSpacing},
        {"paragraphSpacing", kSubTypeParagraphSpacing},
    };
    // Cleared first, so a missing or unlisted name ends as 0. Several names share a value:
    // image_angle gives the same subtype as rotation.
    m_subType = 0;
    if (!m_name) return;
    for (const auto& entry : kNames)
        if (strcasecmp(m_name, entry.name) == 0) {
            m_subType = entry.subType;
            return;
        }
}

TrackTag* CSequenceBaseTrack::FindTag(int32_t type) const {
    TrackTagMap::Slot* slot = m_tags->Find(type);
    return slot ? slot->value : nullptr;
}

void CSequenceBaseTrack::AddCurve(CAnimCurve* curve) {
    if (m_curveCount == m_curveCapacity) {
        // Capacity runs 1, 2, 4, 8. If the array cannot grow, the old one stays valid and the
        // curve is not added.
        const int32_t capacity = m_curveCapacity ? m_curveCapacity * 2 : 1;
        auto* grown = static_cast<CAnimCurve**>(
            MemoryManager::ReAlloc(m_curves, sizeof(CAnimCurve*) * capacity, __FILE__, __LINE__));
        if (!grown) return;
        m_curves = grown;
        m_curveCapacity = capacity;
    }
    m_curves[m_curveCount++] = curve;
    GC_WriteBarrier(this, reinterpret_cast<HbObjectBase*>(curve));
}

CSequenceBaseTrack* CSequenceBaseTrack::GetLinkedTrack(CSequenceBaseTrack* track) {
    if (!track) return nullptr;
    auto* link = static_cast<TagLink*>(track->GetTag(kTagLink));
    if (!link) return nullptr;
    // An id not found yet is looked up again on the next call, so a target created after the link
    // still resolves.
    if (!link->m_resolved) link->m_resolved = Track_Find(link->m_linkedId);
    return link->m_resolved;
}

// With links from 1 to 2 to 3 and back to 1, a start at 1 stops at 3, since 1 is already in `met`.
// A chain of more than 64 links is cut off and reported in the same way. Each starting track
// reports once; null gives null.
CSequenceBaseTrack* CSequenceBaseTrack::FollowLinks(CSequenceBaseTrack* track) {
    CSequenceBaseTrack* met[kMaxLinkSteps + 1];
    int count = 0;
    met[count++] = track;
    CSequenceBaseTrack* at = track;
    while (CSequenceBaseTrack* next = GetLinkedTrack(at)) {
        bool repeat = count > kMaxLinkSteps;
        for (int i = 0; i < count && !repeat; ++i) repeat = met[i] == next;
        if (repeat) {
            if (!track->m_cycleReported) {
                track->m_cycleReported = true;
                DebugConsole().Output("track link cycle at track %d\n", track->m_id);
            }
            break;
        }
        met[count++] = next;
        at = next;
    }
    return at;
}

IKeyframeStore* CSequenceBaseTrack::ResolveKeyframeStore(CSequenceBaseTrack* track) {
    CSequenceBaseTrack* final_track = GetFinalLinkedTrack(track);
    return final_track ? final_track->GetKeyframeStore() : nullptr;
}

int32_t CSequenceBaseTrack::GetResolvedKeyframeCount(CSequenceBaseTrack* track) {
    IKeyframeStore* store = ResolveKeyframeStore(track);
    return store ? store->GetKeyframeCount() : 0;
}

CAnimCurve* CSequenceBaseTrack::FindCurveByIndex(CSequenceBaseTrack* track, int32_t index) {
    if (!track) return nullptr;
    for (int32_t i = 0; i < track->m_curveCount; ++i)
        if (track->m_curves[i] && track->m_curves[i]->m_index == index) return track->m_curves[i];
    return nullptr;
}

// A new type needs a case here as well as a row in kTrackTypes; an unknown type gives null.
CSequenceBaseTrack* Track_Create(int32_t type) {
    CSequenceBaseTrack* track = nullptr;
    switch (type) {
        case kTrackGraphic:
            track = new CSequenceGraphicTrack;
            break;
        case kTrackAudio:
            track = new CSequenceAudioTrack;
            break;
        case kTrackReal:
            track = new CSequenceRealTrack;
            break;
        case kTrackColour:
            track = new CSequenceColorTrack;
            break;
        case kTrackBool:
            track = new CSequenceBoolTrack;
            break;
        case kTrackString:
            track = new CSequenceStringTrack;
            break;
        case kTrackSequence:
            track = new CSequenceSequenceTrack;
            break;
        case kTrackClipMask:
            track = new CSequenceClipMaskTrack;
            break;
        case kTrackClipMaskMask:
            track = new CSequenceClipMask_MaskTrack;
            break;
        case kTrackClipMaskSubject:
            track = new CSequenceClipMask_SubjectTrack;
            break;
        case kTrackGroup:
            track = new CSequenceGroupTrack;
            break;
        case kTrackSpriteFrames:
            track = new CSequenceSpriteFramesTrack;
            break;
        case kTrackInstance:
            track = new CSequenceInstanceTrack;
            break;
        case kTrackText:
            track = new CSequenceTextTrack;
            break;
        default:
            return nullptr;
    }
    track->InitScriptObject();
    return track;
}

// Element 0 is shifted left by 24 and right by 7, element 1 by 23 and 8, so the order of elements
// counts. Only the low 32 bits of each pointer enter, and an empty path gives 0. Two paths may
// share a hash, so TrackPath_Equals has to settle a match.
int32_t TrackPath_Hash(const TrackPath& path) {
    uint32_t hash = 0;
    for (int32_t k = 0; k < path.length; ++k) {
        const auto w = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(path.elements[k]));
        const uint32_t s = static_cast<uint32_t>(k + 7) % 32;
        hash ^= (w << (31 - s)) | (w >> s);
    }
    return static_cast<int32_t>(hash);
}

// Elements are compared by address, so two paths are equal only if they run through the very same
// objects.
bool TrackPath_Equals(const TrackPath& a, const TrackPath& b) {
    if (a.length != b.length) return false;
    for (int32_t i = 0; i < a.length; ++i)
        if (a.elements[i] != b.elements[i]) return false;
    return true;
}
