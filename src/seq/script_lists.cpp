/*
 * Reads and replaces the track and keyframe lists that scripts see. Tracks form a doubly linked
 * sibling list, so a write is first checked as a whole by TrackList_Read and then relinked by
 * TrackList_Replace, which pulls each track out of its present list. Keyframes sit in a store's
 * array, so KeyframeList_Set only checks their kind and passes them to the store.
 */
#include "seq/script_lists.h"

#include "seq/keyframe_store.h"
#include "seq/script_view.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_track.h"

namespace {

bool ListHolds(CSequenceBaseTrack* first, const CSequenceBaseTrack* track) {
    for (CSequenceBaseTrack* t = first; t; t = t->m_next)
        if (t == track) return true;
    return false;
}

// The track must be in the list that `first` and `last` belong to, since at either end of the
// chain those are what gets rewritten. The parent link is left as it is.
void Unlink(CSequenceBaseTrack*& first, CSequenceBaseTrack*& last, CSequenceBaseTrack* track) {
    if (track->m_previous)
        track->m_previous->m_next = track->m_next;
    else
        first = track->m_next;
    if (track->m_next)
        track->m_next->m_previous = track->m_previous;
    else
        last = track->m_previous;
    track->m_previous = track->m_next = nullptr;
}

// Takes the track out of whichever list holds it: its parent's children or a sequence's
// top-level list (whose tracks may keep an older parent link).
void UnlinkFromItsList(CSequenceBaseTrack* track) {
    // The parent link alone proves nothing, so membership is tested before unlinking. Without a
    // match every sequence slot is searched, and a track found in none is left untouched.
    if (CSequenceBaseTrack* parent = track->m_parent; parent && ListHolds(parent->m_subTracksFirst, track)) {
        Unlink(parent->m_subTracksFirst, parent->m_subTracksLast, track);
        return;
    }
    for (int32_t i = 0; i < CSequenceManager::SequenceSlotCount(); ++i) {
        CSequence* sequence = CSequenceManager::GetSequence(i);
        if (sequence && ListHolds(sequence->m_tracksFirst, track)) {
            Unlink(sequence->m_tracksFirst, sequence->m_tracksLast, track);
            return;
        }
    }
}

const ScriptView::ListRules kTrackRules{
    kObjectTrack, "Can't currently set an individual element of the tracks property",
    "Invalid array passed to tracks property", "Entry %d in array passed to tracks property is not a track"};

// With no array message, a list longer than kMaxKeyframes reports the entry message instead.
const ScriptView::ListRules kKeyframeRules{
    kObjectKeyframe, "Can't currently set an individual element of the keyframes property", nullptr,
    "Invalid value found in keyframe array passed to keyframes property", CKeyFrameStoreBase::kMaxKeyframes};

}  // namespace

// The copy lets a caller change the links while going through the tracks, as TrackList_Replace
// does.
std::vector<CSequenceBaseTrack*> TrackList_Collect(CSequenceBaseTrack* first) {
    std::vector<CSequenceBaseTrack*> tracks;
    for (CSequenceBaseTrack* t = first; t; t = t->m_next) tracks.push_back(t);
    return tracks;
}

RValue& TrackList_Get(RValue& result, int64_t index, CSequenceBaseTrack* first) {
    const std::vector<CSequenceBaseTrack*> tracks = TrackList_Collect(first);
    return ScriptView::GetList(result, index, static_cast<int32_t>(tracks.size()),
                               [&](int32_t i) { return tracks[static_cast<size_t>(i)]; });
}

// When a duplicate is found `out` is already filled, so callers must go by the return value.
bool TrackList_Read(int argc, RValue** args, std::vector<CSequenceBaseTrack*>* out) {
    if (!ScriptView::ReadListOf(argc, args, kTrackRules, out)) return false;
    // A track twice would link to itself.
    for (size_t i = 0; i < out->size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if ((*out)[i] == (*out)[j]) {
                Runtime_Error("%s", kTrackRules.invalidArray);
                return false;
            }
    return true;
}

void TrackList_Replace(CSequenceBaseTrack*& first, CSequenceBaseTrack*& last,
                       const std::vector<CSequenceBaseTrack*>& tracks, HbObjectBase* holder,
                       CSequenceBaseTrack* parent) {
    // The old links are cleared over a collected copy, because clearing m_next during a live walk
    // would end it after one track. Replacing A, B, C with C, A leaves C linked to A, and B with
    // no siblings.
    for (CSequenceBaseTrack* t : TrackList_Collect(first)) t->m_previous = t->m_next = nullptr;
    first = last = nullptr;
    for (CSequenceBaseTrack* track : tracks) {
        // This list is already detached here, so what the search finds for a track is some other
        // list still holding it.
        UnlinkFromItsList(track);
        track->m_previous = last;
        if (last)
            last->m_next = track;
        else
            first = track;
        last = track;
        // Without a parent the track keeps its earlier parent link, which is why UnlinkFromItsList
        // tests membership.
        if (parent) track->m_parent = parent;
        GC_WriteBarrier(holder, track);
    }
}

RValue& KeyframeList_Get(RValue& result, int64_t index, CKeyFrameStoreBase* store) {
    if (!store) return ScriptView::SetStructOrMinusOne(result, nullptr);
    return ScriptView::GetList(result, index, store->m_count,
                               [&](int32_t i) { return store->m_keyframes[i]; });
}

void KeyframeList_Set(int argc, RValue** args, CKeyFrameStoreBase* store, const char* missing_store) {
    // Only a whole-array write reports the missing store. An element index or a value that is no
    // array makes ReadListOf return false, so the store is not used below in those cases either.
    if (argc >= 1 && NativeClass_SetterIndex(args) == kArrayNoIndex && args[0]->Kind() == kValueArray &&
        !store) {
        Runtime_Error("%s", missing_store);
        return;
    }
    std::vector<CKeyframeBase*> keyframes;
    if (!ScriptView::ReadListOf(argc, args, kKeyframeRules, &keyframes)) return;
    // A keyframe of another key kind would be read as this store's kind.
    for (const CKeyframeBase* keyframe : keyframes)
        if (!store->HoldsKeyframesOf(keyframe)) {
            Runtime_Error("%s", kKeyframeRules.invalidEntry);
            return;
        }
    // Reached only after every entry has passed, so a rejected array leaves the store as it was.
    store->ReplaceKeyframes(keyframes.data(), static_cast<int32_t>(keyframes.size()));
}
