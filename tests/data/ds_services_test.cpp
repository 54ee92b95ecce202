// The direct map adders: added only when the key is absent, under "DsMutex", from any thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/thread.h"
#include "data/ds_builtins.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_id_table.h"
#include "data/ds_list.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "data/ds_stack.h"
#include "ds_tables_fixture.h"

namespace {

using namespace data_test;

// Runs the map, list, stack and pixel services through plain C++ calls and reads the outcome back
// through the id tables, so a wrong return value and a wrong stored value both show. The helpers
// put a map straight into its table and look an entry up without going through the service under
// test. Two tests start a second thread: one fills a shared map while the main thread works on
// others, one shows that a dead id prints a console line there instead of raising a script error.
// The tables start empty for each test, which is why exact ids such as 0 and 1 can be expected.
class DsServicesTest : public DsTablesTest {
protected:
    // The lock scope spans both the reservation and the store, so the reserved slot is filled
    // before the lock is let go. The map stays in the table; the fixture's reset clears it away.
    static int NewMap() {
        DsLockScope lock;
        const int id = DsMap_ReserveSlot();
        DsMapIdTable().Store(id, new CDS_Map);
        return id;
    }
    // The id must be live, because the table's answer is used without a null check. The pointer
    // returned points into the map's own entry, so read it before the map is cleared or destroyed.
    static const RValue* Find(int map, const RValue& key) {
        const DsMapEntry* entry = DsMapIdTable().Get(map)->Find(key);
        return entry ? &entry->value : nullptr;
    }
};

TEST_F(DsServicesTest, AddersAddOnlyAbsentKeys) {
    const int m = NewMap();
    EXPECT_TRUE(DsMap_AddReal(m, "status", 1));
    // A refused add changes nothing: the value read below is still 1, not 2.
    EXPECT_FALSE(DsMap_AddReal(m, "status", 2));
    Held status(String("status"));
    EXPECT_EQ(Find(m, status)->real, 1);

    // 2^40 does not fit in 32 bits, so a value narrowed on its way into the map would fail the
    // comparison.
    EXPECT_TRUE(DsMap_AddInt64(m, "big", int64_t{1} << 40));
    Held big(String("big"));
    EXPECT_EQ(Find(m, big)->Kind(), kValueInt64);
    EXPECT_EQ(Find(m, big)->v64, int64_t{1} << 40);

    EXPECT_TRUE(DsMap_AddString(m, "name", "tune"));
    Held name(String("name"));
    EXPECT_STREQ(RValue_StringText(Find(m, name)), "tune");

    // The text is the value and the 7 is the key here, whereas the next adder takes its key, 8,
    // before its value, 16.
    EXPECT_TRUE(DsMap_AddRealKeyString(m, "seven", 7));
    EXPECT_STREQ(RValue_StringText(Find(m, Real(7))), "seven");
    EXPECT_TRUE(DsMap_AddRealKeyReal(m, 8, 16));
    EXPECT_EQ(Find(m, Real(8))->real, 16);

    Held value(String("v"));
    EXPECT_TRUE(DsMap_AddRValue(m, "copy", &value.value));
    Held key(String("k"));
    EXPECT_TRUE(DsMap_AddValue(m, &key.value, &value.value));
    EXPECT_FALSE(DsMap_AddValue(m, &key.value, &status.value));
    // The keys are "status", "big", "name", 7, 8, "copy" and "k"; the two refused adds left no
    // extra entry.
    EXPECT_EQ(DsMapIdTable().Get(m)->Size(), 7);
}

TEST_F(DsServicesTest, DeadIds) {
    Held key(String("k"));
    const RValue one = Real(1);
    // This adder raises a script error that names the id, unlike the typed adders below.
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(DsMap_AddValue(999, &key.value, &one)); }),
              "Data structure with index 999, does not exist");
    // The typed adders answer a dead id with false alone. ErrorOf gives an empty text when nothing
    // was raised, and both an unused id and a negative one are tried.
    EXPECT_EQ(ErrorOf([] {
                  EXPECT_FALSE(DsMap_AddReal(5, "a", 1));
                  EXPECT_FALSE(DsMap_AddString(-1, "a", "b"));
                  EXPECT_FALSE(DsMap_AddInt64(5, "a", 1));
                  EXPECT_FALSE(DsMap_AddRealKeyReal(5, 1, 1));
                  EXPECT_FALSE(DsMap_AddRealKeyString(5, "a", 1));
              }),
              "");
}

TEST_F(DsServicesTest, AWorkerFillingOneMapLosesNoKeyWhileTheMainThreadUsesOthers) {
    const int shared = NewMap();
    // Handed to the thread by address, so it has to outlive the worker; the join below comes
    // before it leaves scope.
    struct Work {
        int map;
    } work{shared};
    Thread thread;
    ASSERT_TRUE(Thread::Start(
        &thread,
        [](Thread* t) {
            const int map = static_cast<Work*>(t->argument)->map;
            for (int i = 0; i < 500; ++i) {
                const std::string key = "k" + std::to_string(i);
                DsMap_AddReal(map, key.c_str(), i);
                // The "s" prefix keeps the two families of keys apart: round 0 adds "k0" and
                // "sk0", so 500 rounds give 1000 distinct keys.
                DsMap_AddString(map, ("s" + key).c_str(), key.c_str());
            }
        },
        &work, "fill", 0));
    // The main thread meanwhile runs map built-ins on maps of its own.
    for (int i = 0; i < 200; ++i) {
        RValue result = Undefined();
        F_DsMapCreate(result, nullptr, nullptr, 0, nullptr);
        Held key(String("x"));
        // The new map's id is copied into args[0] before the later calls overwrite result, so all
        // three of them address the same map.
        RValue args[3] = {result, key.value, Real(i)};
        F_DsMapSet(result, nullptr, nullptr, 3, args);
        F_DsMapFindValue(result, nullptr, nullptr, 2, args);
        EXPECT_EQ(result.real, i);
        F_DsMapDestroy(result, nullptr, nullptr, 1, args);
    }
    // Counting before the join could see a map that is still being filled.
    Thread::Join(&thread);
    DsLockScope lock;
    EXPECT_EQ(DsMapIdTable().Get(shared)->Size(), 1000);
}

TEST_F(DsServicesTest, BuiltinBackedServicesCheckAsTheBuiltinsDo) {
    const int m = DsMap_Create();
    const int l = DsList_Create();
    // Maps and lists are numbered by separate tables, so both first ids are 0.
    EXPECT_EQ(m, 0);
    EXPECT_EQ(l, 0);
    // List 7 does not exist, and the check comes before the insertion: the map is still empty
    // afterwards.
    EXPECT_EQ(ErrorOf([&] { DsMap_AddList(m, "items", 7); }), "Invalid list index for value");
    EXPECT_EQ(DsMapIdTable().Get(m)->Size(), 0);
    DsMap_AddList(m, "items", l);
    DsMap_PutInt(m, "n", 3);
    DsMap_PutString(m, "s", "text");
    DsMap_PutInt64(m, "w", 9);
    DsMap_PutReal(m, "n", 4);  // present: kept
    Held n(String("n"));
    EXPECT_EQ(DsMapIdTable().Get(m)->Find(n)->value.real, 3);
    // "items", "n", "s" and "w"; the second put on "n" added nothing.
    EXPECT_EQ(DsMapIdTable().Get(m)->Size(), 4);
    DsMap_Clear(m);
    EXPECT_EQ(DsListTable().Get(l), nullptr);  // the nested list went with the clear

    const int list = DsList_Create();
    const int inner = DsMap_Create();
    DsList_AddReal(list, 5);
    DsList_AddString(list, "five");
    DsList_AddInt64(list, 6);
    DsList_AddMap(list, inner);
    EXPECT_EQ(DsList_Size(list), 4);
    // The mark is a bit set in kind beside the value type, so it is tested with a mask and not by
    // equality.
    EXPECT_NE(DsListTable().Get(list)->Get(3)->kind & kDsMarkMap, 0u);
    // Reading a number as text gives null, and reading index 9 of a four-element list as a number
    // gives 0; neither is an error.
    EXPECT_EQ(DsList_GetString(list, 0), nullptr);
    EXPECT_STREQ(DsList_GetString(list, 1), "five");
    EXPECT_EQ(DsList_GetReal(list, 0), 5);
    EXPECT_EQ(DsList_GetReal(list, 9), 0);
    // Clearing a list also destroys the maps nested in it by mark.
    DsList_Clear(list);
    EXPECT_EQ(DsMapIdTable().Get(inner), nullptr);
    EXPECT_EQ(ErrorOf([] { DsList_AddInt(40, 1); }), "Data structure with index does not exist.");
}

// What the runner interface table and "RegisterCallbacks" hand out runs on extension threads,
// where a script error cannot unwind: a dead id is a console line and the failure result there.
TEST_F(DsServicesTest, HandedOutServicesNeverRaiseOffTheMainThread) {
    // Makes the calling thread the main one, so it has to come before the worker starts.
    Thread_SetMainThread();
    const int m = DsMap_Create();
    const int l = DsList_Create();
    struct Work {
        int map, list;
        // -2 matches none of the ids expected after the join, so a worker that stopped early is
        // noticed.
        int new_map = -2, new_list = -2, pairs = -2;
    } work{m, l};
    Thread thread;
    // The capture encloses both start and join, so every line the worker prints falls inside it.
    const std::string console = ConsoleOf([&] {
        ASSERT_TRUE(Thread::Start(
            &thread,
            [](Thread* t) {
                Work& w = *static_cast<Work*>(t->argument);
                // A dead list with a live map first, then a dead map with a live list: each gets
                // its own message.
                DsMap_AddList(w.map, "items", 40);
                DsMap_AddList(40, "items", w.list);
                DsMap_Clear(40);
                DsList_Clear(40);
                DsList_AddInt64(40, 1);
                DsList_AddMap(40, w.map);
                // These three return false and print nothing, which is why the expected console
                // text has six lines for nine calls.
                EXPECT_FALSE(DsMap_AddReal(40, "a", 1));
                EXPECT_FALSE(DsMap_AddString(40, "a", "b"));
                EXPECT_FALSE(DsMap_AddInt64(40, "a", 1));
                // Live ids work as on the main thread.
                w.new_map = DsMap_Create();
                w.new_list = DsList_Create();
                w.pairs = DsMap_CreateWithPairs(1, "k", 2.0, static_cast<const char*>(nullptr));
                DsList_AddInt64(w.list, 7);
                DsList_AddMap(w.list, w.new_map);
                // "items" is still free because both earlier attempts were refused, so the map
                // ends with one entry.
                DsMap_AddList(w.map, "items", w.new_list);
            },
            &work, "extension", 0));
        Thread::Join(&thread);
    });
    EXPECT_EQ(console,
              "DsMap_AddList: Invalid list index for value\n"
              "DsMap_AddList: Data structure with index does not exist.\n"
              "DsMap_Clear: Data structure with index does not exist.\n"
              "DsList_Clear: Data structure with index does not exist.\n"
              "DsList_AddInt64: Data structure with index does not exist.\n"
              "DsList_AddMap: Data structure with index does not exist.\n");
    // Map 0 and list 0 were made before the thread started, so the worker's maps are 1 and 2 and
    // its list is 1.
    EXPECT_EQ(work.new_map, 1);
    EXPECT_EQ(work.new_list, 1);
    EXPECT_EQ(work.pairs, 2);
    EXPECT_EQ(DsList_Size(l), 2);
    EXPECT_NE(DsListTable().Get(l)->Get(1)->kind & kDsMarkMap, 0u);
    EXPECT_EQ(DsMapIdTable().Get(m)->Size(), 1);

    // The main thread still reports.
    EXPECT_EQ(ErrorOf([] { DsList_AddInt64(40, 1); }), "Data structure with index does not exist.");
    EXPECT_EQ(ErrorOf([] { DsMap_Clear(40); }), "Data structure with index does not exist.");
}

TEST_F(DsServicesTest, StackServices) {
    const int s = DsStack_Create();
    const RValue id = Real(s), one = Real(1), two = Real(2);
    const RValue* only_id[] = {&id};
    // The array starts with the stack's id and the count includes it, so a count of 1 pushes
    // nothing and a count of 3 pushes two values.
    DsStack_PushArgs(1, only_id);
    EXPECT_EQ(DsStackTable().Get(s)->Size(), 0);
    // An empty stack gives a pointer to an undefined value, not null.
    RValue* top = DsStack_Top(s);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Kind(), kValueUndefined);
    const RValue* values[] = {&id, &one, &two};
    DsStack_PushArgs(3, values);
    EXPECT_EQ(DsStack_Top(s)->real, 2);
    RValue sentinel = Real(0);
    RValue* dead = &sentinel;
    EXPECT_EQ(ErrorOf([&] { dead = DsStack_Top(s + 1); }), "Data structure with index does not exist.");
    EXPECT_EQ(dead, &sentinel);  // raised before returning
}

TEST_F(DsServicesTest, PixelRows) {
    uint8_t pixels[16];
    for (int i = 0; i < 16; ++i) pixels[i] = static_cast<uint8_t>(i);
    uint8_t original[16];
    std::copy(pixels, pixels + 16, original);
    // Bytes 0 and 2 of each four-byte pixel change places: 0 1 2 3 becomes 2 1 0 3. A second swap
    // restores the row.
    Pixels_SwapRedBlue(pixels, 2, 2);
    EXPECT_EQ(pixels[0], 2);
    EXPECT_EQ(pixels[2], 0);
    Pixels_SwapRedBlue(pixels, 2, 2);
    EXPECT_TRUE(std::equal(pixels, pixels + 16, original));
    // A width or height of zero must leave the buffer untouched.
    Pixels_SetOpaque(pixels, 0, 4);
    Pixels_SwapRedBlue(pixels, 4, 0);
    EXPECT_TRUE(std::equal(pixels, pixels + 16, original));
    // Four pixels in one row cover the same 16 bytes; bytes 3, 7, 11 and 15 become 255 and the
    // colour bytes keep their values.
    Pixels_SetOpaque(pixels, 4, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pixels[i * 4 + 3], 255);
    EXPECT_EQ(pixels[0], 0);
}

}  // namespace
