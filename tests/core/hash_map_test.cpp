/*
 * Exercises the open-addressing map CHash and the bucket map CHashChained, checking both what
 * lookups answer and where entries end up. Fixed cases build their keys from the arithmetic of
 * Hash_Int and Hash_Ptr, so shared home slots, equal hashes and a hash of zero are chosen rather
 * than met by luck. A long random run then compares CHash with std::unordered_map. Destruction is
 * observed from outside: a callback raises a shared counter for CHash, while values in
 * CHashChained write their ids to a log, so a test that reads either one sets it up first.
 */
#include "core/hash_map.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using IntMap = CHash<void*, HashKeyInt>;
using ObjectMap = CHash<void*, HashKeyPtr<void>>;

int g_destroyed = 0;
// Ignores both arguments and releases nothing, so it fits any key and slot type and can be used
// with made-up pointers.
template <typename Key, typename Slot>
void CountDestroy(Key*, Slot*) {
    ++g_destroyed;
}

// The inverse of the odd multiplier of Hash_Int modulo 2^32.
uint32_t InverseOfMultiplier() {
    uint32_t x = 0x9E3779B1u;
    // Newton's iteration doubles the number of correct low bits each round. An odd number is its
    // own inverse modulo 8, so x starts with 3 correct bits and passes 32 in four rounds (6, 12,
    // 24, 48); the fifth changes nothing.
    for (int i = 0; i < 5; ++i) x *= 2 - 0x9E3779B1u * x;
    return x;
}

// Makes a pointer out of a plain number. The result may be stored, hashed and compared but must
// never be dereferenced.
void* Fake(uintptr_t v) {
    return reinterpret_cast<void*>(v);
}

TEST(CHash, InsertingAnExistingKeyReplacesItsValueAndDestroysTheOldOnce) {
    g_destroyed = 0;
    std::string names[] = {"alpha", "beta"};
    {
        StringMap map(128, CountDestroy<const char*, StringMap::Slot>);
        ASSERT_TRUE(StringMap_Insert(map, names[0].c_str(), 1));
        ASSERT_TRUE(StringMap_Insert(map, names[1].c_str(), 2));
        std::string again = "alpha";  // an equal text at another address
        ASSERT_TRUE(StringMap_Insert(map, again.c_str(), 10));
        EXPECT_EQ(map.Count(), 2u);
        EXPECT_EQ(g_destroyed, 1);
        ASSERT_NE(map.Find("alpha"), nullptr);
        EXPECT_EQ(map.Find("alpha")->value, 10);
        EXPECT_EQ(map.Find("beta")->value, 2);
    }
    EXPECT_EQ(g_destroyed, 3);  // destruction calls the callback for both remaining entries
}

TEST(CHash, GrowsOnTheInsertionThatFindsCountAboveTheThreshold) {
    StringMap map(128);
    EXPECT_EQ(map.GrowThreshold(), 76u);
    std::vector<std::string> names;
    // All names are built before the first insertion: a push_back that reallocates can move short
    // strings and so change the c_str() pointers given to the map.
    for (int i = 0; i < 78; ++i) names.push_back("name_" + std::to_string(i));
    for (int i = 0; i < 77; ++i) ASSERT_TRUE(map.Insert(names[i].c_str(), i));
    EXPECT_EQ(map.Capacity(), 128u);
    EXPECT_EQ(map.Count(), 77u);
    // The 77th insertion found 76 entries, which is not above the threshold of 76. This one finds
    // 77 and doubles the table first.
    ASSERT_TRUE(map.Insert(names[77].c_str(), 77));
    EXPECT_EQ(map.Capacity(), 256u);
    EXPECT_EQ(map.GrowThreshold(), 153u);
    EXPECT_EQ(map.Count(), 78u);
    for (int i = 0; i < 78; ++i) {
        const auto* slot = map.Find(names[i].c_str());
        ASSERT_NE(slot, nullptr) << names[i];
        EXPECT_EQ(slot->value, i);
    }
}

// Keys that share one home slot form a probe run; removing the middle one shifts the rest back.
TEST(CHash, RemovingFromTheMiddleOfAProbeRunKeepsLaterEntriesFindable) {
    IntMap map(64);
    std::vector<int32_t> run;
    const uint32_t home = Hash_Int(7) & 0x7FFFFFFF & 63;
    // Modulo 64 the hash is 49 * k + 1, so keys 64 apart share a home. The run is 7, 71, 135, 199,
    // 263 with home 24, filling slots 24 to 28; removing 135 from slot 26 moves 199 to 26 and 263
    // to 27.
    for (int32_t k = 0; run.size() < 5; ++k)
        if ((Hash_Int(k) & 0x7FFFFFFF & 63) == home) run.push_back(k);
    for (int32_t k : run) ASSERT_TRUE(map.Insert(k, Fake(static_cast<uintptr_t>(k) + 1)));
    ASSERT_TRUE(map.Remove(run[2]));
    EXPECT_EQ(map.Find(run[2]), nullptr);
    EXPECT_EQ(map.Count(), 4u);
    for (int32_t k : {run[0], run[1], run[3], run[4]}) {
        ASSERT_NE(map.Find(k), nullptr) << k;
        EXPECT_EQ(map.Find(k)->value, Fake(static_cast<uintptr_t>(k) + 1));
    }
    // The last of the run moved back to a slot of distance 3.
    EXPECT_EQ(map.Find(run[4]) - &map.SlotAt(0), (home + 3) & 63);
    EXPECT_FALSE(map.Remove(run[2]));
}

TEST(CHash, AbsentKeyLookupStopsAtAnEmptySlotOrWhenItPassesTheSlotsDistance) {
    IntMap map(64);
    EXPECT_EQ(map.Find(42), nullptr);  // empty slot at once
    std::vector<int32_t> keys;
    for (int32_t k = 0; k < 30; ++k) {
        // Since 977 * 49 is 1 modulo 64, key k * 977 has its home at slot k + 1. The 30 entries
        // fill slots 1 to 30, each at distance 0. An absent key such as 64, whose home is slot 1,
        // is already at distance 1 in slot 2 and can stop there instead of walking the whole
        // block.
        keys.push_back(k * 977);
        ASSERT_TRUE(map.Insert(k * 977, Fake(1)));
    }
    for (int32_t k = 1; k < 3000; ++k)
        if (k % 977 != 0) {
            EXPECT_EQ(map.Find(k), nullptr) << k;
        }
}

TEST(CHash, EqualStoredHashesStayDistinctEntries) {
    // k and k + 2^31 differ only in the top bit of Hash_Int, which the stored hash clears.
    IntMap ints(8);
    const int32_t a = 5;
    const int32_t b = static_cast<int32_t>(5u + 0x80000000u);
    ASSERT_EQ(Hash_Int(a) & 0x7FFFFFFF, Hash_Int(b) & 0x7FFFFFFF);
    ints.Insert(a, Fake(1));
    ints.Insert(b, Fake(2));
    EXPECT_EQ(ints.Count(), 2u);
    EXPECT_EQ(ints.Find(a)->value, Fake(1));
    EXPECT_EQ(ints.Find(b)->value, Fake(2));
    ints.Remove(a);
    EXPECT_EQ(ints.Find(a), nullptr);
    EXPECT_EQ(ints.Find(b)->value, Fake(2));

    // Addresses 2^37 apart collide in Hash_Ptr's 31 bits.
    ObjectMap objects(8);
    void* p = Fake(0x1000);
    // Shifted right by 6, the extra 2^37 becomes 2^31, and 7 times that is 2^31 again in 32 bits.
    // The hashes are 0x1C1 and 0x800001C1, which differ only in the cleared top bit.
    void* q = Fake(0x1000 + (uintptr_t{1} << 37));
    ASSERT_EQ(Hash_Ptr(p) & 0x7FFFFFFF, Hash_Ptr(q) & 0x7FFFFFFF);
    objects.Insert(p, Fake(1));
    objects.Insert(q, Fake(2));
    EXPECT_EQ(objects.Count(), 2u);
    EXPECT_EQ(objects.Find(q)->value, Fake(2));
}

TEST(CHash, KeyWhoseHashIsZeroIsStoredAndFound) {
    // Solves key * multiplier + 1 = 0 modulo 2^32 for the key.
    const int32_t zero = static_cast<int32_t>(static_cast<uint32_t>(-1) * InverseOfMultiplier());
    ASSERT_EQ(Hash_Int(zero), 0u);
    const int32_t one = 0;  // Hash_Int(0) is 1: the same stored hash as the key above
    IntMap map(8);
    ASSERT_TRUE(map.Insert(zero, Fake(7)));
    ASSERT_TRUE(map.Insert(one, Fake(8)));
    EXPECT_EQ(map.Count(), 2u);
    ASSERT_NE(map.Find(zero), nullptr);
    EXPECT_EQ(map.Find(zero)->value, Fake(7));
    EXPECT_EQ(map.Find(one)->value, Fake(8));
    EXPECT_TRUE(map.Remove(zero));
    EXPECT_EQ(map.Find(zero), nullptr);
    EXPECT_EQ(map.Find(one)->value, Fake(8));
}

TEST(CHash, ShrinkPicksTheCapacityForItsCount) {
    struct Case {
        int entries;
        uint32_t capacity;
    };
    // Twenty entries skip 32 slots and land on 64: at the ratio seen in the growth test (76 of
    // 128, 153 of 256), 32 slots would have a threshold of only 19.
    for (Case c : {Case{3, 8}, Case{20, 64}, Case{0, 8}}) {
        ObjectMap map(1024);
        // Keys are 64 apart because Hash_Ptr drops the low 6 bits; closer addresses would share a
        // hash.
        for (int i = 0; i < c.entries; ++i) map.Insert(Fake(0x1000 + 64 * i), Fake(i + 1));
        map.Shrink();
        EXPECT_EQ(map.Capacity(), c.capacity) << c.entries << " entries";
        EXPECT_EQ(map.Count(), static_cast<uint32_t>(c.entries));
        for (int i = 0; i < c.entries; ++i) EXPECT_EQ(map.Find(Fake(0x1000 + 64 * i))->value, Fake(i + 1));
    }
    ObjectMap small(8);
    small.Insert(Fake(64), Fake(1));
    small.Shrink();  // 8 is already the smallest: nothing happens
    EXPECT_EQ(small.Capacity(), 8u);
}

TEST(CHash, DestructionCallsTheCallbackForEveryOccupiedSlot) {
    g_destroyed = 0;
    {
        ObjectMap map(16, CountDestroy<void*, ObjectMap::Slot>);
        for (int i = 0; i < 100; ++i) map.Insert(Fake(64 * (i + 1)), Fake(1));
        map.Remove(Fake(64));
        // The table has grown several times from 16 slots by now, so a count of 1 also shows that
        // moving entries to a larger table does not call the callback.
        EXPECT_EQ(g_destroyed, 1);
    }
    EXPECT_EQ(g_destroyed, 100);
}

TEST(CHash, RandomisedOperationsAgreeWithUnorderedMap) {
    std::mt19937 rng(99);
    IntMap map(8);
    std::unordered_map<int32_t, void*> oracle;
    for (int step = 0; step < 100000; ++step) {
        // Only 4096 different keys, from -2048 to 2047, so replacements and successful removals
        // are frequent. The fixed seed makes a failing step repeatable.
        const int32_t key = static_cast<int32_t>(rng() % 4096) - 2048;
        switch (rng() % 3) {
            case 0: {
                // The low bit is set so that a stored value is never null.
                void* value = Fake(rng() | 1);
                ASSERT_TRUE(map.Insert(key, value));
                oracle[key] = value;
                break;
            }
            case 1:
                EXPECT_EQ(map.Remove(key), oracle.erase(key) == 1);
                break;
            default: {
                auto* slot = map.Find(key);
                auto it = oracle.find(key);
                ASSERT_EQ(slot != nullptr, it != oracle.end()) << "step " << step;
                if (slot) {
                    ASSERT_EQ(slot->value, it->second);
                }
            }
        }
        ASSERT_EQ(map.Count(), oracle.size());
    }

    // String keys, with removals driving backward shifts through long runs.
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) names.push_back("var" + std::to_string(i * 31));
    // Declared after names, so the map is destroyed before the strings whose pointers it was
    // given.
    StringMap strings(8);
    std::unordered_map<std::string, int32_t> string_oracle;
    for (int step = 0; step < 20000; ++step) {
        const std::string& name = names[rng() % names.size()];
        if (rng() % 2) {
            const int32_t v = static_cast<int32_t>(rng());
            strings.Insert(name.c_str(), v);
            string_oracle[name] = v;
        } else {
            EXPECT_EQ(strings.Remove(name.c_str()), string_oracle.erase(name) == 1);
        }
    }
    for (const std::string& name : names) {
        auto* slot = strings.Find(name.c_str());
        auto it = string_oracle.find(name);
        ASSERT_EQ(slot != nullptr, it != string_oracle.end());
        if (slot) {
            EXPECT_EQ(slot->value, it->second);
        }
    }
}

// Records its id on destruction. The log must point to a live vector before any instance dies.
struct Tracked {
    static std::vector<int>* log;
    explicit Tracked(int id) : id(id) {}
    virtual ~Tracked() { log->push_back(id); }
    int id;
};
std::vector<int>* Tracked::log = nullptr;

// The flag is set only when deletion through a Tracked pointer reaches the derived destructor; the
// base destructor then logs the id as well.
struct TrackedChild : Tracked {
    explicit TrackedChild(int id, bool* flag) : Tracked(id), flag(flag) {}
    ~TrackedChild() override { *flag = true; }
    bool* flag;
};

TEST(CHashChained, AppendsAtTheTailRemovesTheFirstAndFindsAlongTheChain) {
    std::vector<int> log;
    Tracked::log = &log;
    CHashChained<Tracked> map(512);
    EXPECT_EQ(map.BucketCount(), 512u);
    // These values live on the stack, while the map's destructor deletes whatever it still holds,
    // so every node has to be removed before the test ends.
    Tracked a(1), b(2), c(3);
    ASSERT_TRUE(map.Insert(5, &a));
    ASSERT_TRUE(map.Insert(5 + 512, &b));  // same bucket
    ASSERT_TRUE(map.Insert(5, &c));        // a second node with key 5, behind the first
    EXPECT_EQ(map.Count(), 3u);
    const auto& bucket = map.BucketAt(5);
    ASSERT_NE(bucket.first, nullptr);
    EXPECT_EQ(bucket.first->value, &a);
    EXPECT_EQ(bucket.first->next->value, &b);
    EXPECT_EQ(bucket.last->value, &c);
    EXPECT_EQ(map.Find(5 + 512), &b);
    EXPECT_EQ(map.Find(5), &a);
    EXPECT_EQ(map.Find(6), nullptr);

    EXPECT_TRUE(map.Remove(5));
    // The chain is now b, c, so the lookup has to pass key 517 to reach the second node with key
    // 5.
    EXPECT_EQ(map.Find(5), &c);
    EXPECT_EQ(map.Count(), 2u);
    // Takes the tail node c, so the bucket's last pointer has to fall back to b.
    EXPECT_TRUE(map.Remove(5));
    EXPECT_TRUE(map.Remove(5 + 512));
    EXPECT_FALSE(map.Remove(5));
    EXPECT_EQ(map.Count(), 0u);
    EXPECT_EQ(map.BucketAt(5).first, nullptr);
    EXPECT_EQ(map.BucketAt(5).last, nullptr);
    EXPECT_TRUE(log.empty());  // removal leaves the values alone
}

TEST(CHashChained, DestructorDeletesEveryValueThroughItsVirtualDestructorLastBucketFirst) {
    std::vector<int> log;
    Tracked::log = &log;
    bool child_destroyed = false;
    {
        CHashChained<Tracked> map(512);
        map.Insert(0, new Tracked(0));
        map.Insert(3, new Tracked(3));
        map.Insert(511, new TrackedChild(511, &child_destroyed));
        map.Insert(3 + 512, new Tracked(515));
        // A null value is accepted and adds nothing to the log when the map is destroyed.
        map.Insert(7, nullptr);
    }
    EXPECT_TRUE(child_destroyed);
    // Key 515 falls into bucket 3 (515 - 512) behind key 3. Buckets are emptied from 511 down to
    // 0, but each chain from its head, hence 3 before 515.
    EXPECT_EQ(log, (std::vector<int>{511, 3, 515, 0}));
}

}  // namespace
