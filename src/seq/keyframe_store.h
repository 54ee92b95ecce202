// Keyframes and keyframe stores. A keyframe is a stretch of a sequence's timeline carrying one key
// per channel; a store keeps a track's (or a sequence's messages' or moments') keyframes sorted by
// frame and answers which of them the play head touched in one step.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/gc_roots.h"
#include "core/hash_map.h"
#include "seq/track_keys.h"

// What every keyframe instantiation shares: the fields the store's search reads.
class CKeyframeBase : public CSequenceBaseClass {
public:
    // Kind, script class and prototype of every keyframe.
    CKeyframeBase();
    float Frame() const { return m_frame; }
    float Length() const { return m_length; }
    // Every store refreshes its copy of the frames at its next search.
    void SetFrame(float frame);
    void SetLength(float length);

    // The channel map's keys in bucket order.
    virtual void CollectChannelKeys(std::vector<CTrackKeyBase*>* out) const = 0;
    // The keyframe reads its keys as one key kind: one of another kind must never go in.
    virtual bool TakesChannelKey(const HbObjectBase* key) const = 0;
    // The map emptied (its bucket count kept) and refilled in this order, a later key of a channel
    // replacing an earlier one. Every key is of the keyframe's kind.
    virtual void ReplaceChannelKeys(const std::vector<CTrackKeyBase*>& keys) = 0;

    bool m_stretch = false;   // lasts until the next keyframe; the search ignores it
    bool m_disabled = false;  // for scripts only

private:
    float m_frame = 0;
    float m_length = 0;
};

// A change of the curve in the curve list slot `index` after `since` raises `*stamp`.
void Keyframe_RaiseFromCurve(int32_t index, int32_t since, int32_t* stamp);

template <typename KeyPtr>
class Keyframe : public CKeyframeBase {
public:
    using Key = std::remove_pointer_t<KeyPtr>;
    using ChannelMap = CHash<KeyPtr, HashKeyInt>;

    // One bucket, grow threshold 0: the second channel grows it to two.
    Keyframe() : m_channels(new ChannelMap(1)) {}
    // The keys are the collector's.
    ~Keyframe() override { delete m_channels; }

    // Puts the key under its channel, replacing one there; a null key is not stored.
    bool SetChannel(int32_t channel, KeyPtr key) {
        if (!key) return false;
        return m_channels->Insert(channel, key);
    }
    // The key of the first occupied entry in bucket order; null when there is none.
    KeyPtr FirstKey() const {
        for (uint32_t i = 0; i < m_channels->Capacity(); ++i)
            if (m_channels->SlotAt(i).hash != 0) return m_channels->SlotAt(i).value;
        return nullptr;
    }
    // The map stays the keyframe's; `channels` (from new) becomes its map.
    void ReplaceChannels(ChannelMap* channels) {
        delete m_channels;
        m_channels = channels;
    }

    void CollectChannelKeys(std::vector<CTrackKeyBase*>* out) const override {
        out->clear();
        for (uint32_t i = 0; i < m_channels->Capacity(); ++i)
            if (m_channels->SlotAt(i).hash != 0) out->push_back(m_channels->SlotAt(i).value);
    }
    bool TakesChannelKey(const HbObjectBase* key) const override {
        return dynamic_cast<const Key*>(key) != nullptr;
    }
    void ReplaceChannelKeys(const std::vector<CTrackKeyBase*>& keys) override {
        ReplaceChannels(new ChannelMap(m_channels->Capacity()));
        for (CTrackKeyBase* key : keys) {
            m_channels->Insert(key->m_channel, static_cast<KeyPtr>(key));
            GC_WriteBarrier(this, key);
        }
    }

    void GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) override {
        CKeyframeBase::GCMarkChildren(mark_bits, bit_count);
        for (uint32_t i = 0; i < m_channels->Capacity(); ++i)
            if (m_channels->SlotAt(i).hash != 0) GC_MarkObject(m_channels->SlotAt(i).value, false);
    }

    // A newer key raises the stamp; real keyframes look at the curves their keys name instead.
    void UpdateCache() override {
        const int32_t since = m_changeStamp;
        for (uint32_t i = 0; i < m_channels->Capacity(); ++i) {
            const auto& entry = m_channels->SlotAt(i);
            if (entry.hash == 0) continue;
            if constexpr (std::is_same_v<Key, CRealTrackKey>) {
                Keyframe_RaiseFromCurve(entry.value->m_curveIndex, since, &m_changeStamp);
            } else if (entry.value->IsChangedSince(since) && entry.value->m_changeStamp > m_changeStamp) {
                m_changeStamp = entry.value->m_changeStamp;
            }
        }
    }

    ChannelMap* m_channels;
};

// The stores as tracks and sequences know them.
class IKeyframeStore : public CSequenceBaseClass {
public:
    virtual int32_t GetKeyframeCount() const = 0;
    // The keyframes the head touched from `previousHead` to `head` under the playback mode (0
    // once, 1 loop, 2 ping-pong): range r runs from first[r] to last[r] (both included, stepping
    // down when last < first), range 0 before range 1, in the order the head met them; an unused
    // range holds -1 in both. True when a range is not empty.
    virtual bool FindKeyframes(int32_t playbackMode, int32_t first[2], int32_t last[2], bool inclusive,
                               bool wrapped, float inverseStep, float length, float previousHead, float head,
                               float direction) = 0;
};

// The array, the search and the stamps, the same for every kind of key.
class CKeyFrameStoreBase : public IKeyframeStore {
public:
    // Kind, and the plain object "SequenceKeyframeStore" with its "keyframes" property.
    CKeyFrameStoreBase();
    // The keyframes are the collector's.
    ~CKeyFrameStoreBase() override;

    int32_t GetKeyframeCount() const override { return m_count; }
    bool FindKeyframes(int32_t playbackMode, int32_t first[2], int32_t last[2], bool inclusive, bool wrapped,
                       float inverseStep, float length, float previousHead, float head,
                       float direction) override;
    // The search over one window from `from` to `to`; `end` is the position where, with
    // `inclusive`, an upper bound closes. first and last are left alone when it finds nothing.
    bool FindKeyframesInRange(int32_t& first, int32_t& last, bool inclusive, float from, float to,
                              float direction, float end) const;

    void GCMarkChildren(uint32_t* mark_bits, int32_t bit_count) override;
    // A newer keyframe raises the store's stamp.
    void UpdateCache() override;

    // Above this many keyframes the store takes no more.
    static constexpr int32_t kMaxKeyframes = 1 << 30;

    // Who changes the array other than through AddKeyframe calls InvalidateSpans afterwards.
    void InvalidateSpans() { m_spansEpoch = 0; }
    // The keyframes become exactly these, in this order (a script's write; nothing is sorted):
    // the capacity rises to the next power of two of the count when it is smaller and never
    // shrinks. At most kMaxKeyframes.
    void ReplaceKeyframes(CKeyframeBase* const* keyframes, int32_t count);
    // The store reads its keyframes as one key kind: one of another kind must never go in.
    virtual bool HoldsKeyframesOf(const CKeyframeBase* keyframe) const = 0;

    CKeyframeBase** m_keyframes = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;

private:
    // The keyframes' frames and lengths side by side, so a search touches one small block instead
    // of a keyframe object per step; refreshed when any keyframe moved since it was made.
    struct Span {
        float frame;
        float length;
    };
    void RefreshSpans() const;
    mutable Span* m_spans = nullptr;
    mutable uint64_t m_spansEpoch = 0;  // 0: never made

protected:
    // The slot a new keyframe at `frame` goes into, the array grown and opened there; -1 for a
    // frame or length that is not finite, a frame already present or a full store.
    int32_t OpenSlot(float frame, float length);
    // Fills the opened slot and stamps keyframe and store.
    void PlaceKeyframe(int32_t slot, CKeyframeBase* keyframe);
};

template <typename KeyPtr>
class CKeyFrameStore : public CKeyFrameStoreBase {
public:
    using KeyframeType = Keyframe<KeyPtr>;
    using ChannelMap = typename KeyframeType::ChannelMap;

    // On success the store owns the new keyframe and the keyframe owns `channels`; on failure
    // nothing changes and `channels` stays the caller's.
    bool AddKeyframe(bool stretch, ChannelMap* channels, float frame, float length) {
        const int32_t slot = OpenSlot(frame, length);
        if (slot < 0) return false;
        auto* keyframe = new KeyframeType;
        keyframe->SetFrame(frame);
        keyframe->SetLength(length);
        keyframe->m_stretch = stretch;
        keyframe->ReplaceChannels(channels);
        for (uint32_t i = 0; i < channels->Capacity(); ++i)
            if (channels->SlotAt(i).hash != 0) GC_WriteBarrier(keyframe, channels->SlotAt(i).value);
        PlaceKeyframe(slot, keyframe);
        return true;
    }

    KeyframeType* At(int32_t index) const { return static_cast<KeyframeType*>(m_keyframes[index]); }
    bool HoldsKeyframesOf(const CKeyframeBase* keyframe) const override {
        return dynamic_cast<const KeyframeType*>(keyframe) != nullptr;
    }
};
