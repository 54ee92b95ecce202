// The base of every sequence object (sequences, tracks, curves and what later hangs off them): a
// collected script object with a change stamp and a cache stamp over one global change serial, so
// derived data is rebuilt only after something it depends on changed.
#pragma once

#include <cstdint>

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

// An accessor of a native script class: the getter receives the access's array index as its
// argument (kArrayNoIndex for the property as a whole), the setter the value and that index.
struct SeqNativeProperty {
    const char* name;
    CompiledScriptFunction getter;
    CompiledScriptFunction setter;
};

// Makes the object an instance of a native script class: its class name, and the prototype shared
// by the class (made on first use, with one accessor per table entry, and pinned for the
// collector) held in `*holder`.
void Seq_SetupNativeClass(HbObjectBase* obj, HbObjectBase** holder, const char* class_name,
                          const char* prototype_name, const SeqNativeProperty* properties, int count);
// Unpins every prototype made so far; each leaves its holder when it is collected, and the next
// object of its class makes a new one.
void Seq_FreeNativeClasses();

// The array index a getter was called with (its only argument).
inline int64_t Seq_GetterIndex(int argc, RValue** args) {
    return argc > 0 && args && args[0] ? args[0]->v64 : kArrayNoIndex;
}
// The array index a setter was called with: the second argument, which the count of 1 leaves out.
inline int64_t Seq_SetterIndex(RValue** args) {
    return args && args[1] ? args[1]->v64 : kArrayNoIndex;
}
