// CDS_Map: the key-to-value container behind the ds_map built-ins and the record of every
// asynchronous event (async_load), HTTP headers, decoded JSON objects and the gamepad state.
// A chained hash table with a fixed bucket count (256 by default) that never rehashes. Keys hash
// with the core's CRC-32 and match on an equal hash plus Value_Compare = 0 at DsPrecision, so
// int32 5, int64 5 and real 5 are one key while 0 and -0, or "5" and 5, are two. Iteration runs
// the buckets in index order and each chain in insertion order. Arrays, structs and pointers hash
// by address, so their order changes from run to run. FindNext and FindPrevious search from the
// first entry, so a whole walk with them is quadratic.
//
// The map table and map contents are guarded by "DsMutex": Clear (and so ReadText and the
// destructor) takes it; the other operations run under the lock their caller holds.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class DS_GCProxy;

// A string key made once for maps that are built often (the records of asynchronous events): its
// text record is shared by every map it goes into and its hash is computed once. It holds its
// reference for ever, so make it a static.
struct DsMapKey {
    explicit DsMapKey(const char* text);
    DsMapKey(const DsMapKey&) = delete;
    DsMapKey& operator=(const DsMapKey&) = delete;

    RValue key;
    uint32_t hash;
};

struct DsMapEntry {
    RValue key;    // never marked
    RValue value;  // may carry kDsMarkMap or kDsMarkList
};

struct DsMapNode {
    DsMapNode* previous;
    DsMapNode* next;
    uint32_t hash;
    DsMapEntry* entry;
};

struct DsMapBucket {
    DsMapNode* first;
    DsMapNode* last;
};

// A bucket is valid only while its bit in `occupied` is set, so a new table clears the bits
// alone and a walk or a clear skips 64 empty buckets per word. A table of the default size or
// more also carries room for its first few entries in the same block, so a small map (an event
// record) is one allocation and its entries lie together.
struct DsMapTable {
    DsMapBucket* buckets;
    uint64_t* occupied;  // one bit per bucket, after the buckets
    void* arena;         // kDsMapArenaEntries entry blocks after the bits, or null
    int32_t arenaUsed;   // arena blocks handed out since the table was last emptied
    bool arenaDense;     // the entries are arena blocks 0 to count - 1: a clear walks them in place
    int32_t mask;        // bucket count - 1
    int32_t count;
};
constexpr int32_t kDsMapArenaEntries = 8;

constexpr int32_t kDsMapDefaultBuckets = 256;
constexpr int32_t kDsMapMaxBuckets = 65536;

// The hash of a key: the CRC of a string's text, of the 8 payload bytes of an object or pointer
// kind, 0 for undefined and unset, and of the value as a double for every other kind.
uint32_t DsMap_KeyHash(const RValue& key);

// The bucket count a creator's request gives: 256 for none or a count below 1, otherwise the
// next power of two, at most 65536.
int32_t DsMap_BucketCount(int64_t requested);

class CDS_Map {
public:
    CDS_Map() : CDS_Map(kDsMapDefaultBuckets) {}
    // `buckets` goes through DsMap_BucketCount.
    explicit CDS_Map(int64_t buckets);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    DsMapEntry* Find(const RValue& key) const;
    // False, with no change, when the key is present; otherwise appends copies of both.
    bool Add(const RValue& key, const RValue& value);
    // A key of a kind that cannot be one reports "Illegal key type for ds_map" and, when the report
    // returns, is stored all the same. `out`, when given, is overwritten (not released) with the
    // old value of a present key, or the new value of an added one.
    void Set(const RValue& key, const RValue& value, RValue* out);
    // Replaces the value of a present key (true); an absent key is added (false).
    bool Replace(const RValue& key, const RValue& value);
    // Removes the entry; a nested container its value names stays alive.
    void Delete(const RValue& key);
    bool Exists(const RValue& key) const { return Find(key) != nullptr; }
    int32_t Size() const { return m_table.count; }
    bool Empty() const { return m_table.count == 0; }
    int32_t BucketCount() const { return m_table.mask + 1; }

    // Keys in iteration order; null when there is none. FindNext and FindPrevious walk from the
    // first entry on every call to the first key equal to the given one.
    const RValue* FindFirst() const;
    const RValue* FindLast() const;
    const RValue* FindNext(const RValue& key) const;
    const RValue* FindPrevious(const RValue& key) const;

    // Add with a string key and, as value, a string of `value_text` when given, otherwise `real`.
    bool AddStringKey(const char* key_text, const char* value_text, double real);

    // Under "DsMutex": destroys the nested containers the values mark, removes every entry and
    // detaches the proxy. The buckets stay.
    void Clear();
    // This map becomes a copy of the source in the source's order, marks included; this map's own
    // nested containers are not destroyed.
    void CopyFrom(const CDS_Map* source);

    // Id 403, the count, then key and value of every entry in iteration order.
    char* WriteText() const;
    // Clears the map first. Ids 401 to 403 store through Add, so a later duplicate key is dropped;
    // a second character ':' selects the older character-separated form. False, with the map
    // empty, for a null, short or refused text.
    bool ReadText(const char* text);

    // The collector's root pass over every key and value.
    void MarkValues(uint32_t* mark_bits, int32_t bit_count) const;
    // What the proxy marks: the same values, for the running collection.
    void MarkHeld() const;
    DS_GCProxy* Proxy() const { return m_proxy; }
    bool BeingDestroyed() const { return m_destroying; }

    // Calls visit(entry) for every entry in iteration order.
    template <typename F>
    void ForEach(F&& visit) const {
        for (const DsMapNode* node = FirstNode(); node; node = NextNode(node)) visit(*node->entry);
    }

    // Add of a prepared key: no text copy and no hash.
    bool AddPrepared(const DsMapKey& key, const RValue& value);

private:
    friend struct DsNestedAccess;

    // The first occupied bucket at or after `from`, or -1.
    int32_t OccupiedFrom(int32_t from) const;
    // Appends copies of key and value under the hash, without a duplicate check.
    void Append(const RValue& key, const RValue& value, uint32_t hash);
    DsMapNode* FindNode(const RValue& key, uint32_t hash) const;
    void Unlink(DsMapNode* node);
    // Releases the entry's values and its block (an arena block stays with the table).
    void FreeNode(DsMapNode* node);
    // Calls visit(node) for every node, in iteration order or, while the arena is dense, in the
    // arena's order, which reads no bucket.
    template <typename F>
    void ForEachNodeForClear(F&& visit);
    // The first and the following node in iteration order.
    const DsMapNode* FirstNode() const;
    const DsMapNode* NextNode(const DsMapNode* node) const;
    // Frees every entry (no nested destruction); the proxy stays.
    void RemoveAll();
    // The clear without the lock.
    void ClearEntries(bool in_destructor);
    bool ReadOlderText(const char* text);

    DsMapTable m_table;
    bool m_destroying = false;
    DS_GCProxy* m_proxy = nullptr;
};

// The map ids and routines of the rest of the runtime. Each takes "DsMutex" itself.

// A new map holding, for each of the n triples (const char* key, double real, const char* text
// or null), the string text when given, otherwise the real; the first of two equal keys wins.
// The map is built before the lock and stored under one hold of it. Its id, or -1 when no id can
// be had. The reals are read as doubles: pass 5.0, not 5.
int DsMap_CreateWithPairs(int n, ...);
// DsMap_CreateWithPairs with prepared keys. The values are copied in, so a string's record is
// shared with the caller's; the first of two equal keys wins.
struct DsMapPair {
    const DsMapKey* key;
    RValue value;
};
int DsMap_CreateWithPreparedPairs(const DsMapPair* pairs, int n);
// The map of a live id; null for a negative, too large or freed id.
CDS_Map* DsMap_Get(int id);
// Add of a string key and the real (bool: kind 13 holding 0 or 1) to the map of `id`: 1 when the
// map exists and the key text is given, whether or not the key was present; else 0.
int DsMap_AddRealChecked(int id, const char* key, double real);
int DsMap_AddBoolChecked(int id, const char* key, bool flag);
// Destroys the map of a live id (with its nested containers) and frees the id; a freed or unknown
// id is silently ignored.
void DsMap_Destroy(int id);
