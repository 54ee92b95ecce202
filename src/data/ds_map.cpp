/*
 * Stores key and value pairs in chained buckets and keeps a bitmap of which buckets hold anything.
 * Lookups hash the key, pick a bucket with the mask and walk its chain through FindNode. Additions
 * end in Append, which takes a block from the map's arena or the allocator; removals go through
 * FreeNode. Iteration, text writing, copying and the marking passes share FirstNode and NextNode,
 * while clearing has its own walk that may read the arena directly. The functions taking an id
 * look the map up in the id table under the lock, and a new map is filled before its id is
 * published.
 */
#include "data/ds_map.h"

#include <bit>
#include <cstdarg>
#include <cstring>

#include "core/conversions.h"
#include "core/crc32.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "core/stream.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_id_table.h"
#include "data/ds_lock.h"
#include "data/ds_nested.h"
#include "data/ds_storage.h"
#include "data/value_codec.h"
#include "data/value_compare.h"

namespace {

constexpr int32_t kMapTextId = 403;

// A node and its entry share one block, so an append is one allocation and a delete one free.
struct NodeBlock {
    // Must stay the first member: FreeNode casts a node pointer back to its block, and frees the
    // whole block through it.
    DsMapNode node;
    DsMapEntry entry;
};

// Only Set consults this list; Add and the functions built on it take a key of whatever kind they
// are given.
bool IsLegalKeyKind(uint32_t kind) {
    switch (kind) {
        case kValueNumber:
        case kValueString:
        case kValueArray:
        case kValuePtr:
        case kValueUndefined:
        case kValueStruct:
        case kValueInt32:
        case kValueInt64:
        case kValueBool:
            return true;
        default:
            return false;
    }
}

// The hash is compared first, which is cheap and also decides: two reals that Value_Compare calls
// equal within DsPrecision but whose bytes differ normally have different hashes and stay separate
// keys.
bool KeysMatch(const DsMapNode* node, const RValue& key, uint32_t hash) {
    return node->hash == hash && Value_Compare(&node->entry->key, &key, false, DsPrecision) == 0;
}

// Rounds up to whole 64-bit words: 256 buckets need 4 words, and a table of 32 still needs 1.
size_t OccupiedWords(int32_t buckets) {
    return (static_cast<size_t>(buckets) + 63) / 64;
}

// Bucket 70 is bit 6 of word 1: 70 >> 6 is 1 and 70 & 63 is 6.
bool IsOccupied(const DsMapTable& table, uint32_t bucket) {
    return (table.occupied[bucket >> 6] >> (bucket & 63)) & 1;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The terminator counts as an end too, so scanning a field cannot run past the text.
bool IsFieldEnd(char c) {
    return c == ':' || c == ',' || c == '\0';
}

// One field of the older text, from *p to the next separator or the end. A string field is two
// hexadecimal digits per byte; a number field is the double's bytes, most significant first, of
// which only the first 8 count. False for a character that is not a digit, or an odd number of
// digits in a string.
bool ReadOlderField(const char** p, bool is_string, RValue* out) {
    const char* start = *p;
    const char* end = start;
    while (!IsFieldEnd(*end)) {
        if (HexDigit(*end) < 0) return false;
        ++end;
    }
    *p = end;
    const size_t digits = static_cast<size_t>(end - start);
    if (!is_string) {
        uint64_t bits = 0;
        // The first digit fills the top four bits and missing digits leave zeros, so "3FF" gives
        // 0x3FF0000000000000, which is 1.0. Digits after the sixteenth are skipped, as their shift
        // would be negative.
        for (size_t i = 0; i < digits && i < 16; ++i)
            bits |= static_cast<uint64_t>(HexDigit(start[i])) << (60 - 4 * i);
        double real;
        std::memcpy(&real, &bits, sizeof real);
        *out = RValue_Real(real);
        return true;
    }
    if (digits % 2 != 0) return false;
    auto* bytes = static_cast<char*>(MemoryManager::Alloc(digits / 2 + 1, __FILE__, __LINE__, false));
    if (!bytes) return false;
    for (size_t i = 0; i < digits / 2; ++i)
        bytes[i] = static_cast<char>(HexDigit(start[2 * i]) * 16 + HexDigit(start[2 * i + 1]));
    bytes[digits / 2] = '\0';
    // The scratch buffer is freed right after this, so the string made here must hold its own copy
    // of the text.
    RValue_InitString(out, bytes);
    MemoryManager::Free(bytes);
    return true;
}

}  // namespace

// Keys that should match must hash alike, so the default case turns other number kinds into a
// double before hashing: int32 5 gives the same 8 bytes as real 5. A string without text gets a
// fixed hash instead of being read.
uint32_t DsMap_KeyHash(const RValue& key) {
    switch (key.Kind()) {
        case kValueString:
            return key.str && key.str->m_text ? CRC32_String(key.str->m_text) : 0xFFFFFFFFu;
        case kValueArray:
        case kValuePtr:
        case kValueVec3:
        case kValueStruct:
        case kValueVec4:
        case kValueVec44:
        case kValueAccessor:
            return CRC32_Buffer(&key.v64, sizeof key.v64);
        case kValueUndefined:
        case kValueUnset:
            return 0;
        case kValueNumber:
            return CRC32_Buffer(&key.real, sizeof key.real);
        default: {
            const double real = RValue_ToReal(&key);
            return CRC32_Buffer(&real, sizeof real);
        }
    }
}

// The result has to be a power of two because bucket indexes are taken as hash & (count - 1). A
// request of 100 gives 128, 0 gives 256, and 1000000 gives 65536.
int32_t DsMap_BucketCount(int64_t requested) {
    if (requested <= 0) return kDsMapDefaultBuckets;
    if (requested >= kDsMapMaxBuckets) return kDsMapMaxBuckets;
    return static_cast<int32_t>(NextPowerOfTwo(static_cast<uint32_t>(requested)));
}

// The CRC table is prepared here because each later lookup or append hashes through it. Bucket
// pointers are left uninitialised and may be read only after their occupied bit is found set.
CDS_Map::CDS_Map(int64_t buckets) {
    CRC32_InitTable();
    const int32_t count = DsMap_BucketCount(buckets);
    // Buckets, bits and arena in one block; only the bits need clearing. A smaller table stays
    // small enough for the allocator's buckets.
    const size_t words = OccupiedWords(count);
    const size_t bucket_bytes = sizeof(DsMapBucket) * static_cast<size_t>(count);
    const size_t arena_bytes = count >= kDsMapDefaultBuckets ? sizeof(NodeBlock) * kDsMapArenaEntries : 0;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(
        bucket_bytes + words * sizeof(uint64_t) + arena_bytes, __FILE__, __LINE__, false));
    m_table.buckets = reinterpret_cast<DsMapBucket*>(block);
    m_table.occupied = reinterpret_cast<uint64_t*>(block + bucket_bytes);
    std::memset(m_table.occupied, 0, words * sizeof(uint64_t));
    m_table.arena = arena_bytes ? block + bucket_bytes + words * sizeof(uint64_t) : nullptr;
    m_table.arenaUsed = 0;
    m_table.arenaDense = true;
    m_table.mask = count - 1;
    m_table.count = 0;
}

// Clearing passes true so that a nested id which fails to convert is skipped instead of raising
// out of the destructor. The single Free releases buckets, bits and arena together, since the
// buckets start the shared block.
CDS_Map::~CDS_Map() {
    {
        DsLockScope lock;
        ClearEntries(true);
    }
    MemoryManager::Free(m_table.buckets);
}

// The occupied bit is tested before the chain, since an unoccupied bucket may hold stale or
// uninitialised pointers.
DsMapNode* CDS_Map::FindNode(const RValue& key, uint32_t hash) const {
    const uint32_t bucket = hash & static_cast<uint32_t>(m_table.mask);
    if (!IsOccupied(m_table, bucket)) return nullptr;
    for (DsMapNode* node = m_table.buckets[bucket].first; node; node = node->next)
        if (KeysMatch(node, key, hash)) return node;
    return nullptr;
}

DsMapEntry* CDS_Map::Find(const RValue& key) const {
    DsMapNode* node = FindNode(key, DsMap_KeyHash(key));
    return node ? node->entry : nullptr;
}

// The caller must have ruled out a duplicate and passed the hash that DsMap_KeyHash gives for this
// key. The new node goes to the tail of its chain, which is what keeps insertion order within a
// bucket.
void CDS_Map::Append(const RValue& key, const RValue& value, uint32_t hash) {
    NodeBlock* block;
    if (m_table.arena && m_table.arenaUsed < kDsMapArenaEntries)
        block = static_cast<NodeBlock*>(m_table.arena) + m_table.arenaUsed++;
    else {
        block = static_cast<NodeBlock*>(MemoryManager::Alloc(sizeof(NodeBlock), __FILE__, __LINE__, false));
        // An entry outside the arena means blocks 0 to count - 1 no longer cover the map, so a
        // clear has to go through the buckets.
        m_table.arenaDense = false;
    }
    if (!block) return;
    DsMapNode* node = &block->node;
    RValue_CopyConstruct(&block->entry.key, &key);
    RValue_CopyConstruct(&block->entry.value, &value);
    node->entry = &block->entry;
    node->hash = hash;
    node->next = nullptr;
    const uint32_t index = hash & static_cast<uint32_t>(m_table.mask);
    DsMapBucket& bucket = m_table.buckets[index];
    if (IsOccupied(m_table, index)) {
        node->previous = bucket.last;
        bucket.last->next = node;
    } else {
        // First entry of the bucket: its old pointers are not read, only overwritten, and the bit
        // is set to make them valid.
        node->previous = nullptr;
        bucket.first = node;
        m_table.occupied[index >> 6] |= uint64_t{1} << (index & 63);
    }
    bucket.last = node;
    ++m_table.count;
}

// Expects the node to be unlinked already, or the whole table to be about to be reset, because it
// leaves links, bits and count alone.
void CDS_Map::FreeNode(DsMapNode* node) {
    RValue_Free(&node->entry->key);
    RValue_Free(&node->entry->value);
    const auto* arena = static_cast<const NodeBlock*>(m_table.arena);
    const auto* block = reinterpret_cast<const NodeBlock*>(node);
    // An arena block is not handed out again until the table is emptied.
    if (arena && block >= arena && block < arena + kDsMapArenaEntries) return;
    MemoryManager::Free(node);
}

// Takes the node out of its chain and the count but keeps its memory, whose hash and links are
// read here.
void CDS_Map::Unlink(DsMapNode* node) {
    const uint32_t index = node->hash & static_cast<uint32_t>(m_table.mask);
    DsMapBucket& bucket = m_table.buckets[index];
    // A removal leaves a hole. With three arena entries and the second deleted, count is 2 but the
    // live blocks are 0 and 2, so walking blocks 0 and 1 would visit the released one and miss the
    // last.
    m_table.arenaDense = false;
    if (node->previous)
        node->previous->next = node->next;
    else
        bucket.first = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        bucket.last = node->previous;
    // An emptied bucket must lose its bit, or the next Append would follow a null last pointer and
    // FirstNode could return null for a map that has entries.
    if (!bucket.first) m_table.occupied[index >> 6] &= ~(uint64_t{1} << (index & 63));
    --m_table.count;
}

// The duplicate check comes before the store scopes, so a refused add touches neither the entries
// nor the proxy.
bool CDS_Map::Add(const RValue& key, const RValue& value) {
    const uint32_t hash = DsMap_KeyHash(key);
    if (FindNode(key, hash)) return false;
    DsStoreScope store_key(&m_proxy, kDsKindMap, this, key);
    DsStoreScope store_value(&m_proxy, kDsKindMap, this, value);
    Append(key, value, hash);
    return true;
}

// Unlike Replace, this overwrites the stored key as well as the value: setting int32 5 over an
// entry keyed by real 5 leaves an int32 key.
void CDS_Map::Set(const RValue& key, const RValue& value, RValue* out) {
    if (!IsLegalKeyKind(key.Kind())) Runtime_Error("Illegal key type for ds_map");
    DsStoreScope store_key(&m_proxy, kDsKindMap, this, key);
    DsStoreScope store_value(&m_proxy, kDsKindMap, this, value);
    const uint32_t hash = DsMap_KeyHash(key);
    DsMapNode* node = FindNode(key, hash);
    if (!node) {
        if (out) RValue_CopyConstruct(out, &value);
        Append(key, value, hash);
        return;
    }
    DsMapEntry* entry = node->entry;
    // Taken before the entry is released below, while the old value is still held.
    if (out) RValue_CopyConstruct(out, &entry->value);
    // Copies first: the given key or value may be the entry's own.
    RValue new_key, new_value;
    RValue_CopyConstruct(&new_key, &key);
    RValue_CopyConstruct(&new_value, &value);
    RValue_Free(&entry->key);
    RValue_Free(&entry->value);
    DsSlot_Move(&entry->key, &new_key);
    DsSlot_Move(&entry->value, &new_value);
    // This equals the hash the node was found by, since KeysMatch requires it, so the node still
    // belongs in its bucket.
    node->hash = hash;
}

// The stored key stays as it is; only the value changes. The absent case goes through Add, which
// does its own lookup and store scopes.
bool CDS_Map::Replace(const RValue& key, const RValue& value) {
    DsMapNode* node = FindNode(key, DsMap_KeyHash(key));
    if (!node) {
        Add(key, value);
        return false;
    }
    DsStoreScope store_value(&m_proxy, kDsKindMap, this, value);
    RValue new_value;
    // Copied before the old value is released, because the given value may be the one stored in
    // this entry.
    RValue_CopyConstruct(&new_value, &value);
    RValue_Free(&node->entry->value);
    DsSlot_Move(&node->entry->value, &new_value);
    return true;
}

void CDS_Map::Delete(const RValue& key) {
    DsMapNode* node = FindNode(key, DsMap_KeyHash(key));
    if (!node) return;
    // Unlinking comes first, as it needs the node's neighbours and hash, which FreeNode may give
    // back to the allocator.
    Unlink(node);
    FreeNode(node);
}

// Masks off the bits below the start in the first word, then skips empty words whole. From 70,
// word 1 is read with its low 6 bits cleared, so buckets 64 to 69 are ignored.
int32_t CDS_Map::OccupiedFrom(int32_t from) const {
    // NextNode and the clear walk ask for one past the last bucket; with 256 buckets, 256 would
    // index word 4 of a 4-word bitmap.
    if (from > m_table.mask) return -1;
    const size_t words = OccupiedWords(m_table.mask + 1);
    size_t word = static_cast<size_t>(from) >> 6;
    uint64_t bits = m_table.occupied[word] & (~uint64_t{0} << (from & 63));
    while (!bits) {
        if (++word == words) return -1;
        bits = m_table.occupied[word];
    }
    return static_cast<int32_t>(word * 64 + static_cast<size_t>(std::countr_zero(bits)));
}

const DsMapNode* CDS_Map::FirstNode() const {
    if (m_table.count == 0) return nullptr;
    const int32_t b = OccupiedFrom(0);
    return b >= 0 ? m_table.buckets[b].first : nullptr;
}

// Follows the chain, then finds the next occupied bucket from the node's own hash, so no iterator
// state is needed. The node must still be in the map.
const DsMapNode* CDS_Map::NextNode(const DsMapNode* node) const {
    if (node->next) return node->next;
    const int32_t b =
        OccupiedFrom(static_cast<int32_t>(node->hash & static_cast<uint32_t>(m_table.mask)) + 1);
    return b >= 0 ? m_table.buckets[b].first : nullptr;
}

const RValue* CDS_Map::FindFirst() const {
    const DsMapNode* node = FirstNode();
    return node ? &node->entry->key : nullptr;
}

// Mirrors the iteration order from its end: the highest occupied bucket, then its last node. If
// bit 5 is the highest set in word 1, countl_zero is 58 and the bucket is 64 + 63 - 58 = 69.
const RValue* CDS_Map::FindLast() const {
    for (size_t word = OccupiedWords(m_table.mask + 1); word-- > 0;) {
        const uint64_t bits = m_table.occupied[word];
        if (!bits) continue;
        const size_t b = word * 64 + 63 - static_cast<size_t>(std::countl_zero(bits));
        return &m_table.buckets[b].last->entry->key;
    }
    return nullptr;
}

// Null means either that the key was not found or that it is the last one. The comparison here
// does not look at hashes.
const RValue* CDS_Map::FindNext(const RValue& key) const {
    for (const DsMapNode* node = FirstNode(); node; node = NextNode(node)) {
        if (Value_Compare(&node->entry->key, &key, false, DsPrecision) != 0) continue;
        const DsMapNode* next = NextNode(node);
        return next ? &next->entry->key : nullptr;
    }
    return nullptr;
}

// Keeps the node visited before the current one, so the first key gives null, just as an unknown
// key does.
const RValue* CDS_Map::FindPrevious(const RValue& key) const {
    const DsMapNode* previous = nullptr;
    for (const DsMapNode* node = FirstNode(); node; node = NextNode(node)) {
        if (Value_Compare(&node->entry->key, &key, false, DsPrecision) == 0)
            return previous ? &previous->entry->key : nullptr;
        previous = node;
    }
    return nullptr;
}

// The key gets no store scope because a prepared key is built from text; only the value can be of
// another kind.
bool CDS_Map::AddPrepared(const DsMapKey& key, const RValue& value) {
    if (FindNode(key.key, key.hash)) return false;
    DsStoreScope store_value(&m_proxy, kDsKindMap, this, value);
    Append(key.key, value, key.hash);
    return true;
}

bool CDS_Map::AddStringKey(const char* key_text, const char* value_text, double real) {
    RValue key;
    RValue_InitString(&key, key_text);
    key.flags = 0;
    RValue value = RValue_Real(real);
    if (value_text) {
        RValue_InitString(&value, value_text);
        value.flags = 0;
    }
    const bool added = Add(key, value);
    // Add makes its own copies, so the local key and value are released whether or not the entry
    // was added.
    RValue_Free(&key);
    RValue_Free(&value);
    return added;
}

// The visitor may free the node it is given but must not change the count or the links of others,
// since the dense loop reads the count on each turn.
template <typename F>
void CDS_Map::ForEachNodeForClear(F&& visit) {
    if (m_table.arena && m_table.arenaDense) {
        auto* arena = static_cast<NodeBlock*>(m_table.arena);
        for (int32_t i = 0; i < m_table.count; ++i) visit(&arena[i].node);
        return;
    }
    for (int32_t b = m_table.count ? OccupiedFrom(0) : -1; b >= 0; b = OccupiedFrom(b + 1)) {
        DsMapNode* node = m_table.buckets[b].first;
        while (node) {
            // Read before the visit, which may free the node.
            DsMapNode* next = node->next;
            visit(node);
            node = next;
        }
    }
}

// Clearing the bits is enough to empty the table, as stale bucket pointers are not read without
// them. The count is reset only after the walk that depends on it, and the arena becomes usable
// again from block 0.
void CDS_Map::RemoveAll() {
    ForEachNodeForClear([this](DsMapNode* node) { FreeNode(node); });
    std::memset(m_table.occupied, 0, OccupiedWords(m_table.mask + 1) * sizeof(uint64_t));
    m_table.count = 0;
    m_table.arenaUsed = 0;
    m_table.arenaDense = true;
}

void CDS_Map::Clear() {
    DsLockScope lock;
    ClearEntries(false);
}

// The order matters: nested containers are destroyed while the values still hold their ids, then
// the entries are freed, then the proxy is detached. While the flag is set, a nested container
// that names this map skips it, and DsMap_Destroy returns early.
void CDS_Map::ClearEntries(bool in_destructor) {
    DsFlagScope destroying(&m_destroying, true);
    // Nested destruction only touches other containers, so the walk stays valid.
    ForEachNodeForClear([&](const DsMapNode* node) { DsNested_Destroy(node->entry->value, in_destructor); });
    RemoveAll();
    DsProxy_Detach(&m_proxy);
}

void CDS_Map::CopyFrom(const CDS_Map* source) {
    // Copying a map onto itself would otherwise empty it before reading it.
    if (source == this || !source) return;
    RemoveAll();
    // Append bypasses the store scopes, so the proxy is created here when the source has one, and
    // is kept rooted while the entries are copied.
    if (source->m_proxy && !m_proxy) m_proxy = new DS_GCProxy(kDsKindMap, this);
    GCRoot_Push(m_proxy);
    source->ForEach(
        [&](const DsMapEntry& entry) { Append(entry.key, entry.value, DsMap_KeyHash(entry.key)); });
    GCRoot_Pop(1);
}

// The count goes ahead of the entries because ReadText uses it to know how many pairs to read.
char* CDS_Map::WriteText() const {
    CStream stream(0);
    stream.WriteInteger(kMapTextId);
    stream.WriteInteger(m_table.count);
    ForEach([&](const DsMapEntry& entry) {
        WriteValue(&stream, &entry.key);
        WriteValue(&stream, &entry.value);
    });
    return stream.ConvertToString();
}

// Entries read before a failure are removed again with RemoveAll, which does not destroy
// containers that their values may name.
bool CDS_Map::ReadText(const char* text) {
    DsLockScope lock;
    ClearEntries(false);
    if (!text || !text[0] || !text[1]) return false;
    if (text[1] == ':') {
        if (ReadOlderText(text)) return true;
        RemoveAll();
        DsProxy_Detach(&m_proxy);
        return false;
    }
    CStream stream(0);
    const int version = DsText_Open(&stream, text, kMapTextId, false);
    if (version < 0) return false;
    const int32_t count = stream.ReadInteger();
    // Each entry needs at least two values, so a count too large for the remaining bytes is
    // refused before the loop. If a value took at least 4 bytes, 80 bytes left would allow 10
    // entries.
    if (count < 0 || count > DsStream_BytesLeft(&stream) / (2 * DsFormat_MinValueBytes(version)))
        return false;
    RValue key = RValue_Undefined();
    RValue value = RValue_Undefined();
    bool read = true;
    for (int32_t i = 0; i < count && read; ++i) {
        read = ReadValue(&key, &stream, version) && ReadValue(&value, &stream, version);
        if (read) Add(key, value);
    }
    RValue_Free(&key);
    RValue_Free(&value);
    if (read) return true;
    RemoveAll();
    DsProxy_Detach(&m_proxy);
    return false;
}

// "1:6162:3FF0000000000000" has flag 1, so the key is the string "ab" and the value the real 1.0.
// Entries go straight to Append, so repeated keys are all kept here. On false, the caller removes
// what was already stored.
bool CDS_Map::ReadOlderText(const char* text) {
    // Entries of a flag character, a separator, the key, a separator and the value, each entry
    // after the first preceded by a separator. Bit 0 of the flag: the key is a string; bit 1: the
    // value is.
    const char* p = text;
    for (;;) {
        const char flag = *p;
        if (flag < '0' || flag > '3' || p[1] == '\0') return false;
        p += 2;
        RValue key = RValue_Undefined();
        RValue value = RValue_Undefined();
        if (!ReadOlderField(&p, (flag - '0') & 1, &key)) return false;
        const bool has_value = *p != '\0';
        if (has_value) ++p;
        const bool read = has_value && ReadOlderField(&p, (flag - '0') & 2, &value);
        if (read) Append(key, value, DsMap_KeyHash(key));
        RValue_Free(&key);
        RValue_Free(&value);
        if (!read) return false;
        // The end of the text, or a single trailing separator, finishes the list successfully.
        if (*p == '\0' || p[1] == '\0') return true;
        ++p;
    }
}

// Keys are marked too, since arrays and structs are allowed as keys.
void CDS_Map::MarkValues(uint32_t* mark_bits, int32_t bit_count) const {
    ForEach([&](const DsMapEntry& entry) {
        DsValues_MarkObjects(&entry.key, 1, mark_bits, bit_count);
        DsValues_MarkObjects(&entry.value, 1, mark_bits, bit_count);
    });
}

void CDS_Map::MarkHeld() const {
    ForEach([](const DsMapEntry& entry) {
        DsValue_Mark(entry.key);
        DsValue_Mark(entry.value);
    });
}

int DsMap_CreateWithPairs(int n, ...) {
    // Private to this thread until it is stored, so it is built before the lock.
    auto* map = new CDS_Map();
    va_list args;
    va_start(args, n);
    // Each turn consumes three arguments, so the text must be passed even when it is null.
    for (int i = 0; i < n; ++i) {
        const char* key = va_arg(args, const char*);
        const double real = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        map->AddStringKey(key, text, real);
    }
    va_end(args);
    DsLockScope lock;
    const int32_t id = DsMap_ReserveSlot();
    if (id < 0) {
        // The map's destructor takes the lock again under this hold, which works because the lock
        // is recursive.
        delete map;
        return -1;
    }
    DsMapIdTable().Store(id, map);
    return id;
}

// A static key can be constructed before the first map exists, so it prepares the CRC table itself
// before hashing.
DsMapKey::DsMapKey(const char* text) {
    CRC32_InitTable();
    RValue_InitString(&key, text);
    key.flags = 0;
    hash = DsMap_KeyHash(key);
}

// The caller keeps its own references to the pair values; the keys must have been built by
// DsMapKey so their stored hashes are right.
int DsMap_CreateWithPreparedPairs(const DsMapPair* pairs, int n) {
    auto* map = new CDS_Map();
    for (int i = 0; i < n; ++i) map->AddPrepared(*pairs[i].key, pairs[i].value);
    DsLockScope lock;
    const int32_t id = DsMap_ReserveSlot();
    if (id < 0) {
        delete map;
        return -1;
    }
    DsMapIdTable().Store(id, map);
    return id;
}

// The lock is released on return, so a caller that goes on to use the map must hold the lock
// around both the lookup and the use.
CDS_Map* DsMap_Get(int id) {
    DsLockScope lock;
    return DsMapIdTable().Get(id);
}

int DsMap_AddRealChecked(int id, const char* key, double real) {
    DsLockScope lock;
    CDS_Map* map = DsMapIdTable().Get(id);
    if (!map || !key) return 0;
    map->AddStringKey(key, nullptr, real);
    return 1;
}

int DsMap_AddBoolChecked(int id, const char* key, bool flag) {
    DsLockScope lock;
    CDS_Map* map = DsMapIdTable().Get(id);
    if (!map || !key) return 0;
    RValue key_value;
    RValue_InitString(&key_value, key);
    key_value.flags = 0;
    RValue value = RValue_Real(flag ? 1.0 : 0.0);
    // Only the kind changes; the payload stays the double 1.0 or 0.0. Such a value holds no
    // reference, so only the key is released below.
    value.kind = kValueBool;
    map->Add(key_value, value);
    RValue_Free(&key_value);
    return 1;
}

void DsMap_Destroy(int id) {
    DsLockScope lock;
    CDS_Map* map = DsMapIdTable().Get(id);
    if (!map || map->BeingDestroyed()) return;
    // The id is released after the delete so that, during the clear, a nested mark naming this id
    // still finds this map flagged as being destroyed, and the id cannot be given to another map.
    delete map;
    DsMapIdTable().Release(id);
}
