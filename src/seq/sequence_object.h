// The base of every sequence object (sequences, tracks, curves and what later hangs off them): a
// collected script object with a change stamp and a cache stamp over one global change serial, so
// derived data is rebuilt only after something it depends on changed.
#pragma once

#include <cstdint>

#include "core/native_class.h"
#include "core/object_base.h"

// Object kinds of the sequence system in the object kind word.
enum SequenceObjectKind : int32_t {
    kObjectSequence = 8,
    kObjectSequenceInstance = 9,
    kObjectTrack = 10,
    kObjectAnimCurve = 11,
    kObjectAnimCurveChannel = 12,
    kObjectCurvePoint = 13,
    kObjectKeyframeStore = 14,
    kObjectKeyframe = 15,
    kObjectTrackKey = 16,
    kObjectTrackEvalNode = 18,
};

// The serial shared by every sequence object; it starts at 1. Next answers the current value and
// then advances it (taking a stamp).
extern int32_t g_SequenceChangeSerial;
inline int32_t SequenceChangeSerial_Get() {
    return g_SequenceChangeSerial;
}
inline int32_t SequenceChangeSerial_Next() {
    return g_SequenceChangeSerial++;
}

class CSequenceBaseClass : public HbObjectBase {
public:
    // Entered in the collector's slot table; both stamps are one stamp taken now.
    CSequenceBaseClass();
    ~CSequenceBaseClass() override;

    // Rebuilds derived data; nothing here.
    virtual void UpdateCache() {}
    // Refreshes derived data once per serial value, then: has the object changed after `stamp`?
    virtual bool IsChangedSince(int32_t stamp);
    // Takes a stamp into the change stamp.
    virtual void MarkChanged();

    void Release(bool clear_map) override;
    void ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) override;

    int32_t m_changeStamp;
    int32_t m_cacheStamp;
};
