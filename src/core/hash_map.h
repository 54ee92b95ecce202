// The engine's hash maps: CHash, open addressing with Robin Hood probing and stored hashes, and
// CHashChained, buckets of doubly linked nodes keyed by integers. Both draw their memory from the
// memory manager.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/hash.h"
#include "core/memory_manager.h"

// Key kinds of CHash: the hash and the equality of one kind of key.
struct HashKeyString {
    using Key = const char*;
    static uint32_t Hash(const char* key) { return HashString(key); }
    static bool Equals(const char* a, const char* b) { return StringEquals(a, b); }
};

struct HashKeyInt {
    using Key = int32_t;
    static uint32_t Hash(int32_t key) { return Hash_Int(key); }
    static bool Equals(int32_t a, int32_t b) { return Hash_IntEquals(a, b); }
};

template <typename T>
struct HashKeyPtr {
    using Key = T*;
    static uint32_t Hash(const T* key) { return Hash_Ptr(key); }
    static bool Equals(const T* a, const T* b) { return Hash_PtrEquals(a, b); }
};

// A slot holds the value, the key and the stored hash (the key's hash with the top bit cleared;
// 0 marks an empty slot, so a key hashing to 0 is stored as 1). Keys are compared on every find,
// replace and remove, so two keys with equal hashes stay two entries. The map does not own its
// keys or values; the destroy callback, when set, is called for an entry that is replaced or
// removed, and for every entry when the map goes away.
template <typename V, typename KeyKind>
class CHash {
public:
    using Key = typename KeyKind::Key;
    struct Slot {
        V value;
        Key key;
        uint32_t hash;
    };
    using DestroyCallback = void (*)(Key* key, Slot* slot);

    // The capacity is rounded up to a power of two.
    explicit CHash(uint32_t capacity, DestroyCallback destroy = nullptr) : destroy_(destroy) {
        uint32_t c = 1;
        while (c < capacity && c < 0x80000000u) c <<= 1;
        Allocate(c);
    }
    ~CHash() {
        // After ReleaseStorage there is nothing left to destroy.
        if (destroy_ && slots_) {
            for (uint32_t i = 0; i < capacity_; ++i)
                if (slots_[i].hash != 0) destroy_(&slots_[i].key, &slots_[i]);
        }
        MemoryManager::Free(slots_);
    }
    CHash(const CHash&) = delete;
    CHash& operator=(const CHash&) = delete;

    // Inserts the entry, or replaces the value of an equal key. False only when the map is full
    // and cannot grow.
    bool Insert(Key key, V value) {
        if (!slots_ && !Allocate(capacity_ ? capacity_ : 8)) return false;
        if (count_ > threshold_ && !Grow() && count_ + 1 >= capacity_) return false;
        ++count_;
        uint32_t h = StoredHash(key);
        uint32_t i = h & mask_;
        uint32_t d = 0;
        while (slots_[i].hash != 0) {
            Slot& slot = slots_[i];
            uint32_t e = Distance(i);
            if (e < d) {
                Swap(slot, h, key, value);
                d = e;
            } else if (slot.hash == h && e == d && KeyKind::Equals(slot.key, key)) {
                if (destroy_) destroy_(&slot.key, &slot);
                slot.value = value;
                slot.key = key;
                slot.hash = h;
                --count_;
                return true;
            }
            i = (i + 1) & mask_;
            ++d;
        }
        slots_[i] = Slot{value, key, h};
        return true;
    }

    Slot* Find(Key key) const { return FindSlot(key, StoredHash(key)); }

    // True when the key was there.
    bool Remove(Key key) {
        Slot* slot = Find(key);
        if (!slot) return false;
        if (destroy_) destroy_(&slot->key, slot);
        uint32_t i = static_cast<uint32_t>(slot - slots_);
        uint32_t j = (i + 1) & mask_;
        while (slots_[j].hash != 0 && Distance(j) != 0) {
            slots_[i] = slots_[j];
            i = j;
            j = (j + 1) & mask_;
        }
        slots_[i].hash = 0;
        --count_;
        return true;
    }

    // Doubles the capacity and reinserts every entry. False, with the map unchanged, when the new
    // slot array cannot be had.
    bool Grow() {
        if (!slots_ || capacity_ >= 0x80000000u) return false;
        return Rebuild(capacity_ * 2);
    }

    // Rebuilds with the smallest capacity of the form 2^k that keeps the load near 0.6 (at least 8).
    void Shrink() {
        if (!slots_) return;
        uint32_t n = static_cast<uint32_t>(count_ * 1.6666666);
        uint32_t m = n < 8 ? 7 : n - 1;
        m |= m >> 1;
        m |= m >> 2;
        m |= m >> 4;
        m |= m >> 8;
        m |= m >> 16;
        if (m + 1 >= capacity_) return;
        Rebuild(m + 1);
    }

    // Removes every entry and keeps the slot array.
    void Clear() {
        if (!slots_) return;
        if (destroy_) {
            for (uint32_t i = 0; i < capacity_; ++i)
                if (slots_[i].hash != 0) destroy_(&slots_[i].key, &slots_[i]);
        }
        std::memset(static_cast<void*>(slots_), 0, sizeof(Slot) * capacity_);
        count_ = 0;
    }

    // Frees the slot array, keeping the capacity: the next insert allocates that many slots again.
    // The entries go without the destroy callback.
    void ReleaseStorage() {
        MemoryManager::Free(slots_);
        slots_ = nullptr;
        count_ = 0;
    }
    bool HasStorage() const { return slots_ != nullptr; }

    uint32_t Capacity() const { return capacity_; }
    uint32_t Count() const { return count_; }
    uint32_t GrowThreshold() const { return threshold_; }
    // Slot i for walking every entry; occupied when its hash is not 0.
    Slot& SlotAt(uint32_t i) const { return slots_[i]; }

private:
    static uint32_t StoredHash(Key key) {
        uint32_t h = KeyKind::Hash(key) & 0x7FFFFFFFu;
        return h ? h : 1;
    }

    uint32_t Distance(uint32_t i) const { return (i + capacity_ - (slots_[i].hash & mask_)) & mask_; }

    static void Swap(Slot& slot, uint32_t& h, Key& key, V& value) {
        Slot held = slot;
        slot = Slot{value, key, h};
        h = held.hash;
        key = held.key;
        value = held.value;
    }

    Slot* FindSlot(Key key, uint32_t h) const {
        if (!slots_) return nullptr;
        uint32_t i = h & mask_;
        int64_t probe = -1;
        while (slots_[i].hash != 0) {
            const Slot& slot = slots_[i];
            if (slot.hash == h && KeyKind::Equals(slot.key, key)) return &slots_[i];
            if (++probe > Distance(i)) return nullptr;
            i = (i + 1) & mask_;
        }
        return nullptr;
    }

    bool Allocate(uint32_t capacity) {
        Slot* slots =
            static_cast<Slot*>(MemoryManager::Alloc(sizeof(Slot) * capacity, __FILE__, __LINE__, true));
        if (!slots) return false;
        slots_ = slots;
        capacity_ = capacity;
        mask_ = capacity - 1;
        threshold_ = static_cast<uint32_t>(capacity * 0.6);
        count_ = 0;
        return true;
    }

    // Entries are unique, so reinsertion only places them; the stored hashes are reused.
    bool Rebuild(uint32_t capacity) {
        Slot* old = slots_;
        uint32_t old_capacity = capacity_;
        uint32_t old_count = count_;
        if (!Allocate(capacity)) return false;
        for (uint32_t k = 0; k < old_capacity; ++k) {
            if (old[k].hash == 0) continue;
            uint32_t h = old[k].hash;
            Key key = old[k].key;
            V value = old[k].value;
            uint32_t i = h & mask_;
            uint32_t d = 0;
            while (slots_[i].hash != 0) {
                uint32_t e = Distance(i);
                if (e < d) {
                    Swap(slots_[i], h, key, value);
                    d = e;
                }
                i = (i + 1) & mask_;
                ++d;
            }
            slots_[i] = Slot{value, key, h};
        }
        count_ = old_count;
        MemoryManager::Free(old);
        return true;
    }

    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
    uint32_t mask_ = 0;
    uint32_t threshold_ = 0;
    Slot* slots_ = nullptr;
    DestroyCallback destroy_;
};

// The name-keyed instance: name -> integer id. Keys are not copied.
using StringMap = CHash<int32_t, HashKeyString>;
inline bool StringMap_Insert(StringMap& map, const char* key, int32_t value) {
    return map.Insert(key, value);
}

// Integer-keyed buckets of nodes; bucket index = key & mask. The map owns its values: its
// destructor deletes every non-null value through the value's virtual destructor.
template <typename V>
class CHashChained {
public:
    struct Node {
        Node* previous;
        Node* next;
        int32_t key;
        V* value;
    };
    struct Bucket {
        Node* first;
        Node* last;
    };

    // The bucket count is rounded up to a power of two.
    explicit CHashChained(uint32_t buckets) {
        uint32_t n = 1;
        while (n < buckets && n < 0x80000000u) n <<= 1;
        buckets_ = static_cast<Bucket*>(MemoryManager::Alloc(sizeof(Bucket) * n, __FILE__, __LINE__, true));
        mask_ = buckets_ ? n - 1 : 0;
    }
    ~CHashChained() {
        if (!buckets_) return;
        for (int64_t b = mask_; b >= 0; --b) {
            Node* node = buckets_[b].first;
            while (node) {
                Node* next = node->next;
                delete node->value;
                MemoryManager::Free(node);
                --count_;
                node = next;
            }
        }
        MemoryManager::Free(buckets_);
    }
    CHashChained(const CHashChained&) = delete;
    CHashChained& operator=(const CHashChained&) = delete;

    // Appends {key, value} at the tail of its bucket. False when no node can be had.
    bool Insert(int32_t key, V* value) {
        if (!buckets_) return false;
        Node* node = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), __FILE__, __LINE__, true));
        if (!node) return false;
        node->key = key;
        node->value = value;
        Bucket& bucket = buckets_[static_cast<uint32_t>(key) & mask_];
        node->previous = bucket.last;
        if (bucket.last)
            bucket.last->next = node;
        else
            bucket.first = node;
        bucket.last = node;
        ++count_;
        return true;
    }

    // Unlinks and frees the first node with the key; its value is not deleted. True when found.
    bool Remove(int32_t key) {
        Node* node = FindNode(key);
        if (!node) return false;
        Bucket& bucket = buckets_[static_cast<uint32_t>(key) & mask_];
        (node->previous ? node->previous->next : bucket.first) = node->next;
        (node->next ? node->next->previous : bucket.last) = node->previous;
        MemoryManager::Free(node);
        --count_;
        return true;
    }

    Node* FindNode(int32_t key) const {
        if (!buckets_) return nullptr;
        for (Node* node = buckets_[static_cast<uint32_t>(key) & mask_].first; node; node = node->next)
            if (node->key == key) return node;
        return nullptr;
    }
    // The value of the first node with the key, or null.
    V* Find(int32_t key) const {
        Node* node = FindNode(key);
        return node ? node->value : nullptr;
    }

    uint32_t Count() const { return count_; }
    uint32_t BucketCount() const { return buckets_ ? mask_ + 1 : 0; }
    const Bucket& BucketAt(uint32_t i) const { return buckets_[i]; }

private:
    Bucket* buckets_ = nullptr;
    uint32_t mask_ = 0;
    uint32_t count_ = 0;
};
