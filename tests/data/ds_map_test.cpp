// The map container: key hashing and matching, iteration order, the operations, the texts, nested
// destruction, and the module routines other subsystems build event maps with.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/crc32.h"
#include "core/thread.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_list.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "ds_tables_fixture.h"
#include "support/waiting.h"

namespace {

using namespace data_test;

// Exercises the hash map behind the map ids, from single keys up to two threads creating maps at
// once. A key's hash picks its bucket, and the walk visits buckets in ascending order and each
// chain in insertion order; the find, text and copy tests all build on that. Values may carry a
// mark that names another container, which a clear destroys while a deleted key leaves it alone.
// Tests that work on ids share the global tables, and the clear test and the worker test also
// depend on the lock that guards them.
uint32_t Bucket(const RValue& key) {
    return DsMap_KeyHash(key) & 255u;
}

std::string Text(const RValue* value) {
    // A missing or non-string value gives a marker text, so a failed lookup shows as a mismatch
    // instead of reading through null.
    return value && value->Kind() == kValueString ? RValue_StringText(value) : "<not a string>";
}

// The keys of a map in iteration order, as texts ("#<real>" for numbers).
std::vector<std::string> Keys(const CDS_Map& map) {
    std::vector<std::string> keys;
    map.ForEach([&](const DsMapEntry& entry) {
        // Numbers print with six decimals, so the key 7 becomes "#7.000000".
        keys.push_back(entry.key.Kind() == kValueString ? RValue_StringText(&entry.key)
                                                        : "#" + std::to_string(entry.key.real));
    });
    return keys;
}

void AddStrings(CDS_Map& map, std::initializer_list<const char*> keys) {
    // With a null text the number is stored, so each key gets the value 1.
    for (const char* key : keys) map.AddStringKey(key, nullptr, 1);
}

using MapTest = DsTablesTest;

TEST_F(MapTest, NumberKeysOfEveryKindAreOneKeyButZeroAndMinusZeroAreTwo) {
    CDS_Map map;
    EXPECT_TRUE(map.Add(Real(1), Real(10)));
    // Numbers are compared as doubles whatever their kind, and an add refuses a key that is
    // present.
    EXPECT_FALSE(map.Add(Int32(1), Real(11)));
    EXPECT_EQ(map.Find(Int32(1))->value.real, 10);  // no change
    EXPECT_TRUE(map.Add(Int64(5), Real(50)));
    EXPECT_FALSE(map.Add(Real(5), Real(51)));
    EXPECT_TRUE(map.Add(Bool(true), Real(0)) == false);  // true is the double 1
    EXPECT_TRUE(map.Add(Real(0), Real(0)));
    EXPECT_TRUE(map.Add(Real(-0.0), Real(0)));
    // The four entries are 1, 5, 0 and minus zero; the int32, real and bool duplicates added
    // nothing.
    EXPECT_EQ(map.Size(), 4);

    // These bucket numbers pin the hash itself, because a different hash would change the
    // iteration order of every map. Zero and minus zero compare equal as doubles but differ in
    // their bits, hence 150 and 182.
    EXPECT_EQ(Bucket(Real(0)), 150u);
    EXPECT_EQ(Bucket(Real(-0.0)), 182u);
    EXPECT_EQ(Bucket(Real(1)), 22u);
    EXPECT_EQ(Bucket(Real(5)), 83u);
    EXPECT_EQ(DsMap_KeyHash(Undefined()), 0u);
    Held empty(String(""));
    EXPECT_EQ(DsMap_KeyHash(empty), 0xFFFFFFFFu);

    // Within the precision but with other bits: another key.
    EXPECT_TRUE(map.Add(Real(1.000000001), Real(0)));
}

TEST_F(MapTest, StringKeysMatchExactlyAndNeverMatchNumbers) {
    CDS_Map map;
    Held upper(String("A")), lower(String("a")), five(String("5"));
    EXPECT_TRUE(map.Add(upper, Real(1)));
    EXPECT_TRUE(map.Add(lower, Real(2)));
    EXPECT_TRUE(map.Add(five, Real(3)));
    EXPECT_TRUE(map.Add(Real(5), Real(4)));
    EXPECT_EQ(map.Size(), 4);
    EXPECT_EQ(map.Find(lower)->value.real, 2);
    // The text "5" and the number 5 are separate entries, so the number finds 4 and not 3.
    EXPECT_EQ(map.Find(Real(5))->value.real, 4);
    EXPECT_EQ(map.Find(Real(6)), nullptr);
}

TEST_F(MapTest, SetWithAVec3KeyReportsAndStoresWhenTheReportReturns) {
    CDS_Map map;
    const RValue vec3 = Of(kValueVec3, 0x1234);
    // Here the report unwinds out of the call before anything is stored, so the map stays empty.
    // When it is suppressed below, the call carries on and stores the entry.
    EXPECT_EQ(ErrorOf([&] { map.Set(vec3, Real(1), nullptr); }), "Illegal key type for ds_map");
    EXPECT_EQ(map.Size(), 0);
    EXPECT_TRUE(RaisedSuppressed([&] { map.Set(vec3, Real(1), nullptr); }));
    // Stored; a vec3 never compares equal to anything, so only the walk finds it.
    EXPECT_EQ(map.Size(), 1);
    ASSERT_NE(map.FindFirst(), nullptr);
    EXPECT_EQ(map.FindFirst()->Kind(), kValueVec3);
}

TEST_F(MapTest, IterationRunsTheBucketsInOrderAndEachChainInInsertionOrder) {
    CDS_Map map;
    AddStrings(map, {"key1", "key2", "id"});
    Held key1(String("key1")), key2(String("key2")), id(String("id"));
    EXPECT_EQ(Bucket(key1), 175u);
    EXPECT_EQ(Bucket(key2), 21u);
    EXPECT_EQ(Bucket(id), 175u);
    // key2 is in bucket 21 and comes first although it was added second. key1 and id share bucket
    // 175 and keep the order they were added in.
    EXPECT_EQ(Keys(map), (std::vector<std::string>{"key2", "key1", "id"}));
    EXPECT_EQ(Text(map.FindFirst()), "key2");
    EXPECT_EQ(Text(map.FindLast()), "id");
    EXPECT_EQ(Text(map.FindNext(key2)), "key1");
    EXPECT_EQ(Text(map.FindNext(key1)), "id");
    EXPECT_EQ(map.FindNext(id), nullptr);
    Held absent(String("absent"));
    // An absent key gives null just as the last key does, so a caller cannot tell the two apart
    // from the result alone.
    EXPECT_EQ(map.FindNext(absent), nullptr);
    EXPECT_EQ(map.FindPrevious(key2), nullptr);
    EXPECT_EQ(Text(map.FindPrevious(id)), "key1");
    EXPECT_EQ(map.FindPrevious(absent), nullptr);

    // The text keeps the order, and reading it back gives it again.
    const std::string text = TakeText(map.WriteText());
    // The text opens with two little-endian 32-bit fields in hex: 93010000 is 0x193, or 403, and
    // 03000000 is the count of 3.
    EXPECT_EQ(text.substr(0, 16), "9301000003000000");
    CDS_Map read;
    ASSERT_TRUE(read.ReadText(text.c_str()));
    EXPECT_EQ(Keys(read), (std::vector<std::string>{"key2", "key1", "id"}));

    // key1 heads the chain of bucket 175; id, behind it, must stay reachable and become the
    // successor of key2.
    map.Delete(key1);
    EXPECT_EQ(Keys(map), (std::vector<std::string>{"key2", "id"}));
    EXPECT_EQ(Text(map.FindNext(key2)), "id");

    CDS_Map empty;
    EXPECT_EQ(empty.FindFirst(), nullptr);
    EXPECT_EQ(empty.FindLast(), nullptr);
    EXPECT_TRUE(empty.Empty());
}

TEST_F(MapTest, SetReplaceAndAddChangeWhatTheyShould) {
    CDS_Map map;
    Held k(String("k"));
    RValue out = Undefined();
    map.Set(k, Real(1), &out);
    EXPECT_EQ(out.real, 1);  // added: the new value
    map.Set(Real(1), Real(2), nullptr);
    map.Set(k, Real(3), &out);
    EXPECT_EQ(out.real, 1);  // present: the old value
    EXPECT_EQ(map.Find(k)->value.real, 3);

    // The key is replaced too: int32 1 now stands where real 1 was.
    map.Set(Int32(1), Real(4), nullptr);
    // Looking up real 1 finds the entry whose key is now the int32, as both are the same number.
    EXPECT_EQ(map.Find(Real(1))->key.Kind(), kValueInt32);
    EXPECT_EQ(map.Size(), 2);

    // The result tells whether the key was present, not whether a value was stored.
    EXPECT_FALSE(map.Replace(Real(9), Real(90)));  // absent: added
    EXPECT_EQ(map.Find(Real(9))->value.real, 90);
    EXPECT_TRUE(map.Replace(Int64(9), Real(91)));
    EXPECT_EQ(map.Find(Real(9))->key.Kind(), kValueNumber);  // the key stays
    EXPECT_EQ(map.Find(Real(9))->value.real, 91);

    EXPECT_TRUE(map.AddStringKey("s", "text", 0));
    // The key exists, so the 5 is dropped and the text stays.
    EXPECT_FALSE(map.AddStringKey("s", nullptr, 5));
    Held s(String("s"));
    EXPECT_EQ(Text(&map.Find(s)->value), "text");
    EXPECT_TRUE(map.Exists(s));
    map.Delete(s);
    // Deleting an absent key does nothing.
    map.Delete(s);
    EXPECT_FALSE(map.Exists(s));
    // What remains is "k", 1 and 9.
    EXPECT_EQ(map.Size(), 3);
}

TEST_F(MapTest, AnArrayOrStructKeyOrValueMakesTheProxy) {
    for (bool as_key : {true, false}) {
        CDS_Map map;
        RValue st = Struct();
        if (as_key)
            map.Add(st, Real(1));
        else
            map.Set(Real(1), st, nullptr);
        ASSERT_NE(map.Proxy(), nullptr);
        EXPECT_EQ(map.Proxy()->m_dsKind, kDsKindMap);
        EXPECT_TRUE(IsGlobalObject(map.Proxy()));
        // Kept aside because the clear sets the map's own pointer to null, while the detached
        // proxy can still be read.
        DS_GCProxy* proxy = map.Proxy();
        map.Clear();
        EXPECT_EQ(map.Proxy(), nullptr);
        EXPECT_EQ(proxy->m_dsKind, kDsKindDetached);
    }
}

TEST_F(MapTest, CopyFromCopiesInTheSourceOrderWithMarksAndNoNestedDestruction) {
    CDS_Map* nested = new CDS_Map;
    const int32_t nested_id = DsMapIdTable().Add(nested);
    // Sixteen buckets against the source's default makes the copy place each entry anew instead of
    // reusing bucket positions.
    CDS_Map target(16);
    RValue mark = Real(nested_id);
    mark.kind |= kDsMarkMap;
    target.Add(Real(100), mark);

    CDS_Map source;
    AddStrings(source, {"key1", "key2", "id"});
    source.Add(Real(7), mark);
    target.CopyFrom(&source);
    EXPECT_EQ(DsMapIdTable().Get(nested_id), nested);  // the target's own mark destroyed nothing
    // The three text keys and 7; the target's former key 100 is gone.
    EXPECT_EQ(target.Size(), 4);
    EXPECT_EQ(target.Find(Real(100)), nullptr);
    Held key1(String("key1"));
    EXPECT_NE(target.Find(key1), nullptr);  // found through the recomputed hash in 16 buckets
    EXPECT_EQ(target.Find(Real(7))->value.kind, mark.kind);
}

TEST_F(MapTest, BucketCountsFromTheCreatorAreMadeSafe) {
    // A request of zero or less takes the default of 256. Others are rounded up to a power of two
    // and capped at 65536, so 3 gives 4, 1000 gives 1024 and 65537 gives 65536.
    const std::pair<int64_t, int32_t> cases[] = {{0, 256},       {-5, 256},      {1, 1},
                                                 {3, 4},         {256, 256},     {1000, 1024},
                                                 {65536, 65536}, {65537, 65536}, {1LL << 40, 65536}};
    for (const auto& [requested, buckets] : cases) {
        CDS_Map map(requested);
        EXPECT_EQ(map.BucketCount(), buckets) << requested;
        // With a single bucket all four keys share one chain, and the lookup has to walk it.
        AddStrings(map, {"key1", "key2", "id", "x"});
        EXPECT_EQ(map.Size(), 4);
        Held x(String("x"));
        EXPECT_NE(map.Find(x), nullptr);
    }
}

TEST_F(MapTest, ReadTextRefusesShortAndForeignTextsAndLeavesTheMapEmpty) {
    CDS_Map source;
    AddStrings(source, {"a", "b"});
    const std::string text = TakeText(source.WriteText());
    const std::string list_text = "2F01000000000000";  // id 303
    std::string huge_count = text;
    // The count sits in digits 8 to 15. FFFFFF7F reads as 2147483647, far more entries than the
    // text holds, and FFFFFFFF as -1.
    huge_count.replace(8, 8, "FFFFFF7F");
    std::string negative = text;
    negative.replace(8, 8, "FFFFFFFF");
    // Eight hex digits are four bytes, cut from the end of the last entry.
    std::string cut = text.substr(0, text.size() - 8);
    for (const char* refused :
         {static_cast<const char*>(nullptr), "", "1", list_text.c_str(), huge_count.c_str(), negative.c_str(),
          "0:3G", "4:00:00", "1:616:00", "0:00"}) {
        CDS_Map map;
        // An entry put in beforehand shows that a refused text also empties the map, rather than
        // leaving the old content.
        map.Add(Real(1), Real(1));
        EXPECT_FALSE(map.ReadText(refused)) << (refused ? refused : "null");
        EXPECT_TRUE(map.Empty()) << (refused ? refused : "null");
    }
    // A text cut short reads zeros past its end, as every container text does.
    CDS_Map map;
    EXPECT_TRUE(map.ReadText(cut.c_str()));
}

TEST_F(MapTest, OlderVersionsStoreThroughAddSoALaterDuplicateIsDropped) {
    // Id 401 (version 2): count 2, then real 1 -> real 2, real 1 -> real 3.
    const std::string real1 = "00000000000000000000F03F", real2 = "000000000000000000000040",
                      real3 = "000000000000000000000840";
    // The three ids are 401, 402 and 403 in little-endian hex. Each value is a 4-byte kind
    // followed by an 8-byte little-endian double, so 000000000000F03F is 1.
    for (const std::string id : {"91010000", "92010000", "93010000"}) {
        CDS_Map map;
        const std::string text = id + "02000000" + real1 + real2 + real1 + real3;
        ASSERT_TRUE(map.ReadText(text.c_str())) << id;
        EXPECT_EQ(map.Size(), 1);
        // The first of the two entries stays, since an add does not overwrite.
        EXPECT_EQ(map.Find(Real(1))->value.real, 2);
    }
}

TEST_F(MapTest, TheOlderCharacterSeparatedTextAppendsWithoutADuplicateCheck) {
    CDS_Map map;
    // Entries are separated by commas and have three fields: a type digit, the key and the value.
    // Under 0 both are numbers, written with the high byte first; under 3 both are texts, so 6B is
    // "k" and 76 is "v".
    ASSERT_TRUE(map.ReadText("0:3FF0000000000000:4000000000000000,3:6B:76"));
    EXPECT_EQ(map.Size(), 2);
    EXPECT_EQ(map.Find(Real(1))->value.real, 2);
    Held k(String("k"));
    EXPECT_EQ(Text(&map.Find(k)->value), "v");

    // Type 1 is a text key with a number value. The size of 1 below shows that reading drops the
    // earlier content.
    ASSERT_TRUE(map.ReadText("1:6162:3FF0000000000000"));
    Held ab(String("ab"));
    EXPECT_EQ(map.Size(), 1);
    EXPECT_EQ(map.Find(ab)->value.real, 1);

    // Two entries of one key, and a number field longer than 8 bytes.
    ASSERT_TRUE(map.ReadText("0:3FF0000000000000:40,0:3FF0000000000000FFFF:4008"));
    EXPECT_EQ(map.Size(), 2);
    EXPECT_EQ(map.Find(Real(1))->value.real, 2);
}

TEST_F(MapTest, ClearingAListDestroysTheMapItHoldsAndTheMapSkipsTheList) {
    auto* a = new CDS_List;
    const int32_t id_a = DsListTable().Add(a);
    auto* m = new CDS_Map;
    const int32_t id_m = DsMapIdTable().Add(m);
    RValue map_mark = Real(id_m);
    map_mark.kind |= kDsMarkMap;
    RValue list_mark = Real(id_a);
    list_mark.kind |= kDsMarkList;
    a->Add(map_mark);
    m->Add(Real(0), list_mark);
    // The list destroys the map, whose own clear then meets the mark naming this list. The list is
    // already being destroyed, so the map must pass over it, or the two would go round for ever.
    a->Clear();
    EXPECT_EQ(DsMapIdTable().Get(id_m), nullptr);  // destroyed once, its id freed
    EXPECT_EQ(DsListTable().Get(id_a), a);
    EXPECT_EQ(a->Size(), 0);
}

TEST_F(MapTest, ClearingAMapDestroysTheListItMarksButDeletingTheKeyDoesNot) {
    for (bool delete_key : {false, true}) {
        auto* list = new CDS_List;
        const int32_t id = DsListTable().Add(list);
        CDS_Map map;
        RValue mark = Real(id);
        mark.kind |= kDsMarkList;
        map.Add(Real(1), mark);
        if (delete_key) map.Delete(Real(1));
        map.Clear();
        // The list is gone exactly when the key was still present at the clear.
        EXPECT_EQ(DsListTable().Get(id) == nullptr, !delete_key);
        // Nothing names the list after the key was deleted, so the test has to destroy it.
        if (delete_key) DsList_Destroy(id);
    }
}

TEST_F(MapTest, ClearTakesDsMutex) {
    CDS_Map map;
    map.Add(Real(1), Real(1));
    // Taken here because the other thread has to watch this one, the thread that clears.
    const pid_t clearing = tessel_test::CurrentThreadId();
    std::atomic<bool> holding{false}, released{false}, cleared{false};
    std::thread other([&] {
        DS_Lock();
        holding = true;
        // Lets go once the clear waits for the lock, or has wrongly finished without it.
        tessel_test::WaitUntil([&] { return cleared || tessel_test::ThreadWaitsOnLock(clearing); });
        // Set before the unlock, so a clear that had to wait is certain to see it as true.
        released = true;
        DS_Unlock();
    });
    while (!holding) std::this_thread::yield();
    // It starts only once the other thread is known to hold the lock.
    map.Clear();  // waits for the other thread's hold
    // Read before cleared is set; afterwards the other thread could let go for that reason and the
    // flag would prove nothing.
    const bool after_the_hold = released;
    cleared = true;
    EXPECT_TRUE(after_the_hold) << "the clear did not wait for the lock";
    other.join();
}

TEST_F(MapTest, CreateWithPairsBuildsEventMaps) {
    // After the count the arguments come in threes: key, number, text. A non-null text takes the
    // place of the number, so "status" gets "done" and "id" gets 5.
    const int id =
        DsMap_CreateWithPairs(2, "id", 5.0, static_cast<const char*>(nullptr), "status", 0.0, "done");
    CDS_Map* map = DsMap_Get(id);
    ASSERT_NE(map, nullptr);
    Held key_id(String("id")), key_status(String("status"));
    EXPECT_EQ(map->Find(key_id)->value.Kind(), kValueNumber);
    EXPECT_EQ(map->Find(key_id)->value.real, 5);
    EXPECT_EQ(Text(&map->Find(key_status)->value), "done");

    const int second = DsMap_CreateWithPairs(2, "k", 1.0, "first", "k", 2.0, "second");
    EXPECT_NE(second, id);
    Held k(String("k"));
    // Pairs are added in order and a repeated key is refused, so the first text stays.
    EXPECT_EQ(Text(&DsMap_Get(second)->Find(k)->value), "first");
    EXPECT_EQ(DsMap_Get(second)->Size(), 1);
}

// Entries beyond the first few, deletes in the middle of chains and refills after a clear, at a
// small, the default and the largest bucket count: the order stays buckets first, then insertion.
TEST_F(MapTest, OrderHoldsThroughDeletesAndRefillsAtEveryTableSize) {
    for (const int32_t buckets : {16, 256, 65536}) {
        SCOPED_TRACE(buckets);
        CDS_Map map(buckets);
        std::vector<std::string> present;
        // What the order must be: the present keys, stably sorted by bucket.
        auto expected = [&] {
            std::vector<std::string> order = present;
            // The sort is stable and starts from insertion order, so keys of one bucket keep the
            // order they were added in, as a chain does.
            std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
                Held ka(String(a.c_str())), kb(String(b.c_str()));
                // The bucket counts are powers of two, so count minus one selects the bucket: 16
                // gives the mask 15.
                const uint32_t mask = static_cast<uint32_t>(buckets - 1);
                return (DsMap_KeyHash(ka) & mask) < (DsMap_KeyHash(kb) & mask);
            });
            return order;
        };
        // Only for keys that are not present. The map would refuse a duplicate, while the model
        // would list it twice.
        auto add = [&](const std::string& key) {
            map.AddStringKey(key.c_str(), nullptr, 1);
            present.push_back(key);
        };
        for (int i = 0; i < 40; ++i) add("k" + std::to_string(i));
        EXPECT_EQ(Keys(map), expected());
        // Removes k0, k3 and so on up to k39, 14 of the 40 keys, which takes entries from
        // different places in the chains.
        for (int i = 0; i < 40; i += 3) {
            Held key(String(("k" + std::to_string(i)).c_str()));
            map.Delete(key);
            present.erase(std::find(present.begin(), present.end(), "k" + std::to_string(i)));
        }
        EXPECT_EQ(Keys(map), expected());
        // A key added again goes to the end of its chain and does not return to its old place; the
        // model appends it in the same way.
        for (int i = 0; i < 40; i += 3) add("k" + std::to_string(i));
        EXPECT_EQ(Keys(map), expected());
        EXPECT_EQ(Text(map.FindLast()), expected().back());
        EXPECT_EQ(map.Size(), 40);

        map.Clear();
        present.clear();
        EXPECT_EQ(map.FindFirst(), nullptr);
        // The clear has to reset the end of the order as well as the start, or the refill below
        // would link to entries that are gone.
        EXPECT_EQ(map.FindLast(), nullptr);
        for (int i = 0; i < 12; ++i) add("again" + std::to_string(i));
        EXPECT_EQ(Keys(map), expected());
        Held again(String("again11"));
        EXPECT_TRUE(map.Exists(again));
    }
}

// Prepared keys give the map that plain texts give: the same entries in the same order, found by
// plain keys, the first of two equal keys winning.
TEST_F(MapTest, PreparedPairsBuildTheSameMapAsPlainPairs) {
    // Static, so the keys are prepared once and live longer than the maps that share their texts.
    static const DsMapKey type("type"), id("id"), buffer("buffer"), size("size"), ip("ip"), port("port");
    Held address(String("127.0.0.1")), duplicate(String("duplicate"));
    const DsMapPair pairs[] = {{&type, Real(3)},      {&id, Real(5)},       {&buffer, Real(7)},
                               {&size, Real(64)},     {&ip, address.value}, {&port, Real(4000)},
                               {&id, duplicate.value}};
    // Seven pairs go in but six entries come out, because the last pair repeats "id"; the plain
    // call below leaves that pair out.
    const int prepared = DsMap_CreateWithPreparedPairs(pairs, 7);
    const int plain = DsMap_CreateWithPairs(
        6, "type", 3.0, static_cast<const char*>(nullptr), "id", 5.0, static_cast<const char*>(nullptr),
        "buffer", 7.0, static_cast<const char*>(nullptr), "size", 64.0, static_cast<const char*>(nullptr),
        "ip", 0.0, "127.0.0.1", "port", 4000.0, static_cast<const char*>(nullptr));
    CDS_Map* made = DsMap_Get(prepared);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(prepared, plain);
    EXPECT_EQ(Keys(*made), Keys(*DsMap_Get(plain)));
    // The texts also compare the values, which the key lists do not.
    EXPECT_EQ(TakeText(made->WriteText()), TakeText(DsMap_Get(plain)->WriteText()));
    Held key_id(String("id")), key_ip(String("ip"));
    // Still the number from the second pair, not the text from the seventh.
    EXPECT_EQ(made->Find(key_id)->value.real, 5);
    EXPECT_EQ(Text(&made->Find(key_ip)->value), "127.0.0.1");
    // The string record is shared, not copied.
    EXPECT_EQ(made->Find(key_ip)->value.str, address.value.str);
    DsMap_Destroy(prepared);
    DsMap_Destroy(plain);
    // The shared key texts outlive the maps.
    EXPECT_STREQ(RValue_StringText(&id.key), "id");
}

TEST_F(MapTest, TheCheckedRoutinesAnswerForMissingMapsAndKeys) {
    const int id = DsMap_CreateWithPairs(0);
    // Three kinds of bad id: a negative one, the next one not given out yet, and one far past the
    // slots.
    EXPECT_EQ(DsMap_Get(-1), nullptr);
    EXPECT_EQ(DsMap_Get(id + 1), nullptr);
    EXPECT_EQ(DsMap_Get(1 << 20), nullptr);
    EXPECT_EQ(DsMap_AddRealChecked(id, "x", 2), 1);
    EXPECT_EQ(DsMap_AddRealChecked(id, "x", 3), 1);  // present: still 1, no change
    EXPECT_EQ(DsMap_AddBoolChecked(id, "b", true), 1);
    // A null key is refused with 0, as a missing map is; a key that is present counts as success.
    EXPECT_EQ(DsMap_AddRealChecked(id, nullptr, 2), 0);
    EXPECT_EQ(DsMap_AddBoolChecked(id + 1, "b", true), 0);
    CDS_Map* map = DsMap_Get(id);
    Held x(String("x")), b(String("b"));
    EXPECT_EQ(map->Find(x)->value.real, 2);
    // A bool keeps its own kind but holds its value as a double, 1 for true.
    EXPECT_EQ(map->Find(b)->value.kind, kValueBool);
    EXPECT_EQ(map->Find(b)->value.real, 1);
    DsMap_Destroy(id);
    EXPECT_EQ(DsMap_Get(id), nullptr);
    DsMap_Destroy(id);  // silent
    EXPECT_EQ(DsMap_AddRealChecked(id, "x", 2), 0);
}

TEST_F(MapTest, AWorkerBuildingEventMapsLosesNoneWhileTheMainThreadCreatesAndDestroys) {
    // Only the worker writes the ids until it is joined, so they need no lock.
    struct Work {
        std::vector<int> ids;
    } work;
    Thread thread;
    ASSERT_TRUE(Thread::Start(
        &thread,
        [](Thread* t) {
            auto* w = static_cast<Work*>(t->argument);
            for (int i = 0; i < 1000; ++i)
                w->ids.push_back(
                    DsMap_CreateWithPairs(1, "n", static_cast<double>(i), static_cast<const char*>(nullptr)));
        },
        &work, "maps", 0));
    for (int i = 0; i < 300; ++i) {
        int map_id;
        {
            // Reserving and storing must happen under one hold of the lock. A reserved slot counts
            // as free until something is stored, so the worker could otherwise be given the same
            // id and one map would replace the other.
            DsLockScope lock;
            map_id = DsMap_ReserveSlot();
            DsMapIdTable().Store(map_id, new CDS_Map);
        }
        int list_id;
        {
            DsLockScope lock;
            list_id = DsList_ReserveSlot();
            DsListTable().Store(list_id, new CDS_List);
        }
        // Each destroy frees an id that the worker may take next, which mixes reused ids with new
        // ones.
        DsMap_Destroy(map_id);
        DsList_Destroy(list_id);
    }
    Thread::Join(&thread);
    ASSERT_EQ(work.ids.size(), 1000u);
    std::vector<bool> seen(DsMapIdTable().Count(), false);
    Held n(String("n"));
    for (int i = 0; i < 1000; ++i) {
        const int id = work.ids[i];
        ASSERT_GE(id, 0);
        ASSERT_LT(id, DsMapIdTable().Count());
        EXPECT_FALSE(seen[id]) << "id " << id << " given twice";
        seen[id] = true;
        CDS_Map* map = DsMap_Get(id);
        ASSERT_NE(map, nullptr);
        // The value is the number the worker stored, so a map that was swapped or overwritten
        // shows up here.
        EXPECT_EQ(map->Find(n)->value.real, i);
    }
    int count = 0;
    // The main thread destroyed its 300 maps, so only the worker's 1000 are left.
    EXPECT_EQ(DsMap_CountLive(&count), 1000);
}

}  // namespace
