// The two lists that several sequence classes show to scripts: a sibling list of tracks (a
// sequence's top-level tracks, a track's children) and a keyframe store's keyframes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/rvalue.h"

class CKeyFrameStoreBase;
class CSequenceBaseTrack;
class HbObjectBase;

// The tracks from `first` along the sibling links.
std::vector<CSequenceBaseTrack*> TrackList_Collect(CSequenceBaseTrack* first);
// The list read as a whole or one entry (the shared list rules).
RValue& TrackList_Get(RValue& result, int64_t index, CSequenceBaseTrack* first);
// A whole-list write of tracks checked against the shared rules; one track twice is an invalid
// array. False (reported, or a value that is not an array) when nothing is to change.
bool TrackList_Read(int argc, RValue** args, std::vector<CSequenceBaseTrack*>* out);
// The list becomes exactly these tracks in this order. Each is first taken out of whatever list
// holds it, so two lists never share links; with a parent each track's parent becomes it.
void TrackList_Replace(CSequenceBaseTrack*& first, CSequenceBaseTrack*& last,
                       const std::vector<CSequenceBaseTrack*>& tracks, HbObjectBase* holder,
                       CSequenceBaseTrack* parent);

// The store's keyframes read as a whole or one entry; -1 without a store.
RValue& KeyframeList_Get(RValue& result, int64_t index, CKeyFrameStoreBase* store);
// A whole-list write of keyframes: the store takes them in array order. Without a store (when
// there is something to write) `missing_store` is reported.
void KeyframeList_Set(int argc, RValue** args, CKeyFrameStoreBase* store, const char* missing_store);
