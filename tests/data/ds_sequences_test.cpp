// The stack, queue and list operations, their growth, texts and format versions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/random.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_list.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "data_test_values.h"

namespace {

using namespace data_test;

// Takes a text the containers handed out.
std::string Text(char* text) {
    // A null text becomes an empty string. The copy is made first because the caller owns the
    // original, which is freed here.
    std::string copy = text ? text : "";
    MemoryManager::Free(text);
    return copy;
}

std::string Le32(int32_t x) {
    char text[9];
    // The lowest byte is written first: 16 gives "10000000" and -1 gives "FFFFFFFF". The unsigned
    // copy keeps the shifts free of sign bits.
    const uint32_t u = static_cast<uint32_t>(x);
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF,
                  u >> 24);
    return text;
}

std::vector<double> Reals(CDS_List& list) {
    std::vector<double> reals;
    // The number field is read without looking at the kind, so this suits lists of plain numbers
    // only.
    for (int i = 0; i < list.Size(); ++i) reals.push_back(list.Get(i)->real);
    return reals;
}

// Every kind a text keeps, nested arrays included.
struct Contents {
    Contents()
        : hi(String("hi")),
          empty(String("")),
          nested(Array({Real(1), String("in"), Array({Int32(2), Undefined()})})),
          values{Real(0.5),        hi.value,   empty.value, Int32(-7),
                 Int64(1LL << 40), Bool(true), Undefined(), nested.value} {}
    // These must stay declared before the vector: members are initialised in declaration order,
    // and the vector is filled from the values held here.
    Held hi, empty, nested;
    std::vector<RValue> values;
};

TEST(DsStack, PushesAndPops) {
    CDS_Stack stack;
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.Top(), nullptr);
    for (double x : {1.0, 2.0, 3.0}) stack.Push(Real(x));
    EXPECT_EQ(stack.Top()->real, 3.0);
    EXPECT_EQ(stack.Pop()->real, 3.0);
    EXPECT_EQ(stack.Pop()->real, 2.0);
    EXPECT_EQ(stack.Size(), 1);
    EXPECT_FALSE(stack.Empty());
}

TEST(DsStack, GrowsBySixteenSlots) {
    CDS_Stack stack;
    for (int i = 0; i < 16; ++i) stack.Push(Real(i));
    // Sixteen entries fit exactly; growth happens on the seventeenth push, not when the storage
    // becomes full.
    EXPECT_EQ(stack.Capacity(), 16);
    stack.Push(Real(16));
    EXPECT_EQ(stack.Capacity(), 32);
}

TEST(DsStack, APoppedStringStaysIntactUntilTheNextChange) {
    Held text(String("kept"));
    CDS_Stack stack;
    stack.Push(text);
    // One reference belongs to the local holder and one to the stack.
    EXPECT_EQ(text.value.str->m_refCount, 2);
    // The pointer leads to a value the stack still holds, so the pop alone does not release it.
    RValue* popped = stack.Pop();
    EXPECT_STREQ(RValue_StringText(popped), "kept");
    RValue copy;
    // The copy takes its own reference, which is what keeps the string usable after the next push.
    RValue_CopyConstruct(&copy, popped);
    stack.Push(Real(1));  // releases the popped value
    // The holder and the copy remain. A count of 3 would mean the popped entry was never released.
    EXPECT_EQ(text.value.str->m_refCount, 2);
    RValue_Free(&copy);
    stack.Clear();
    EXPECT_EQ(text.value.str->m_refCount, 1);
}

TEST(DsStack, WritesCountAndValuesBottomFirst) {
    CDS_Stack stack;
    Held hi(String("hi"));
    stack.Push(Int32(7));
    stack.Push(hi);
    // After the id and the count 2 comes the bottom entry, kind 7 with the value 7, then the
    // string as kind 1, length 2 and its bytes.
    EXPECT_EQ(Text(stack.WriteText()), "6700000002000000070000000700000001000000020000006869");
}

TEST(DsQueue, CompactsOnceHalfTheStorageIsDequeued) {
    CDS_Queue queue;
    for (int i = 0; i < 40; ++i) queue.Enqueue(Int32(i));
    // Seventeen removals are still too few to trigger the move to the front, so the head index
    // simply counts up.
    for (int i = 0; i < 17; ++i) {
        const RValue* out = queue.Dequeue();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->v32, i);
    }
    EXPECT_EQ(queue.HeadIndex(), 17);  // head was 16 before the 17th: 16 < 40 / 2
    EXPECT_EQ(queue.TailIndex(), 40);
    for (int i = 17; i < 20; ++i) EXPECT_EQ(queue.Dequeue()->v32, i);
    // The head is now 20, and 20 < 40 / 2 no longer holds, so the 19 remaining entries, 21 to 39,
    // move down to slot 0. The returned 20 must survive that move.
    const RValue* twenty_first = queue.Dequeue();
    EXPECT_EQ(twenty_first->v32, 20);  // still intact for the caller
    EXPECT_EQ(queue.HeadIndex(), 0);
    EXPECT_EQ(queue.TailIndex(), 19);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(queue.Slot(i)->v32, 21 + i);
    EXPECT_EQ(queue.Size(), 19);
    EXPECT_EQ(queue.Head()->v32, 21);
    EXPECT_EQ(queue.Tail()->v32, 39);
}

TEST(DsQueue, ADequeuedStringIsReleasedOnce) {
    Held text(String("q"));
    CDS_Queue queue;
    for (int i = 0; i < 40; ++i) queue.Enqueue(text);
    // Forty queue slots and the local holder.
    EXPECT_EQ(text.value.str->m_refCount, 41);
    // Thirty removals go past the point where entries are moved, so this also checks that moving
    // neither drops nor repeats a release.
    for (int i = 0; i < 30; ++i) EXPECT_STREQ(RValue_StringText(queue.Dequeue()), "q");
    // The last removed string is still pending until the queue changes; after this call 41 - 30 =
    // 11 references are left.
    queue.Enqueue(Real(0));
    EXPECT_EQ(text.value.str->m_refCount, 11);
    queue.Clear();
    EXPECT_EQ(text.value.str->m_refCount, 1);
    EXPECT_EQ(queue.Dequeue(), nullptr);
    EXPECT_EQ(queue.Head(), nullptr);
    EXPECT_EQ(queue.Tail(), nullptr);
}

TEST(DsQueue, WritesTailHeadCapacityAndEverySlot) {
    CDS_Queue queue;
    queue.Enqueue(Int32(1));
    queue.Enqueue(Int32(2));
    // The head moves to 1, but the first slot is still part of the text.
    queue.Dequeue();
    // The fields are tail 2, head 1 and capacity 16, in that order. The slots then start at index
    // 0, including the one already removed.
    std::string expected =
        "CB000000"
        "02000000"
        "01000000"
        "10000000"
        "0700000001000000"
        "0700000002000000";
    // The fourteen unused slots are written as the number 0, each with a 4-byte kind and an 8-byte
    // double.
    for (int i = 2; i < 16; ++i) expected += "000000000000000000000000";
    EXPECT_EQ(Text(queue.WriteText()), expected);
    CDS_Queue copy;
    ASSERT_TRUE(copy.ReadText(expected.c_str(), false));
    EXPECT_EQ(copy.Capacity(), 16);
    EXPECT_EQ(copy.Size(), 1);
    EXPECT_EQ(copy.Head()->v32, 2);
}

TEST(DsQueue, RefusesTextsWhoseIndicesDoNotFit) {
    // The order is tail, head, capacity. The 48 zeros are two complete empty slots, so in the
    // first two cases there are enough bytes and the indices alone are at fault.
    const std::string cases[] = {
        "CB000000"
        "01000000"
        "02000000"
        "02000000" +
            std::string(48, '0'),  // head after tail
        "CB000000"
        "03000000"
        "00000000"
        "02000000" +
            std::string(48, '0'),  // tail past capacity
        "CB000000"
        "00000000" +
            Le32(-1) + "00000000",  // negative head
        "CB000000"
        "00000000"
        "00000000" +
            Le32(INT32_MAX),  // capacity the text cannot fill
    };
    for (const std::string& text : cases) {
        CDS_Queue queue;
        // An entry made beforehand shows that a refused text does not touch the queue.
        queue.Enqueue(Int32(5));
        EXPECT_FALSE(queue.ReadText(text.c_str(), false)) << text;
        EXPECT_EQ(queue.Size(), 1) << text;
        EXPECT_EQ(queue.Head()->v32, 5) << text;
    }
}

TEST(DsList, SetExtendsTheList) {
    CDS_List list;
    RValue previous = Undefined();
    // With a place for the old value given, that same pointer comes back. Positions 0 to 4 are
    // filled with the number 0 and the size becomes 6.
    EXPECT_EQ(list.Set(5, Real(9), &previous), &previous);
    EXPECT_EQ(list.Size(), 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.Get(i)->Kind(), kValueNumber);
        EXPECT_EQ(list.Get(i)->real, 0.0);
    }
    EXPECT_EQ(list.Get(5)->real, 9.0);
    // The slot had never been used, so its old value is the number 0 and not undefined.
    EXPECT_EQ(previous.Kind(), kValueNumber);
    EXPECT_EQ(previous.real, 0.0);

    CDS_List cleared;
    for (double x : {1.0, 2.0, 3.0}) cleared.Add(Real(x));
    // Clearing leaves undefined in the used slots. Extending the list again uncovers them, so the
    // gap holds undefined here, where a fresh list gives 0.
    cleared.Clear();
    cleared.Set(2, Real(4), nullptr);
    EXPECT_EQ(cleared.Size(), 3);
    EXPECT_EQ(cleared.Get(0)->Kind(), kValueUndefined);
    EXPECT_EQ(cleared.Get(1)->Kind(), kValueUndefined);
    EXPECT_EQ(cleared.Get(2)->real, 4.0);
}

TEST(DsList, SetAtANegativePositionIsAnErrorAndStoresNothing) {
    CDS_List list;
    EXPECT_EQ(ErrorOf([&] { list.Set(-1, Real(1), nullptr); }), "DS_LIST index is negative (-1)\n");
    RValue unused = Undefined();
    // Starting from a valid pointer makes sure that the null below really comes from the call.
    RValue* result = &unused;
    EXPECT_TRUE(RaisedSuppressed([&] { result = list.Set(-3, Real(1), nullptr); }));
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(list.Size(), 0);
}

TEST(DsList, SetAtAHugePositionIsAnAllocationFailure) {
    CDS_List list;
    list.Add(Real(1));
    RValue previous = Undefined();
    // The list would need 2^31 entries, one more than a 32-bit signed count can express, so the
    // new size must be checked before it is calculated.
    EXPECT_EQ(list.Set(INT32_MAX, Real(2), &previous), nullptr);
    EXPECT_EQ(list.Size(), 1);
    EXPECT_EQ(list.Capacity(), 16);
    MemoryManager_SetHeapFailureForTest(size_t{1} << 30);
    // This position fits the count, but the storage would take over 1.2e9 bytes even at 12 per
    // entry, more than the 2^30 given to the test hook. The failed request must leave size,
    // storage and contents alone.
    EXPECT_EQ(list.Set(100000000, Real(2), &previous), nullptr);
    // Switched off before the checks, so that the hook does not reach later allocations.
    MemoryManager_SetHeapFailureForTest(0);
    EXPECT_EQ(list.Size(), 1);
    EXPECT_EQ(list.Get(0)->real, 1.0);
}

TEST(DsList, PositionsOutsideTheListChangeNothing) {
    CDS_List list;
    list.Add(Real(1));
    list.Insert(1, Real(2));  // at count: appends
    list.Insert(3, Real(3));  // past count: nothing
    list.Insert(-1, Real(3));
    // Position 0 is valid and shifts both entries up, giving 0, 1, 2.
    list.Insert(0, Real(0));
    EXPECT_EQ(Reals(list), (std::vector<double>{0, 1, 2}));
    // 3 equals the size here. Inserting at the size is allowed, but replacing and deleting need an
    // existing entry.
    list.Replace(3, Real(9));
    list.Replace(-1, Real(9));
    list.Delete(3);
    list.Delete(-1);
    EXPECT_EQ(Reals(list), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(list.Get(3), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
    list.Replace(1, Real(5));
    list.Delete(0);
    EXPECT_EQ(Reals(list), (std::vector<double>{5, 2}));
    // The list has shrunk to two entries, so position 2 is refused even though its storage is
    // still there.
    EXPECT_EQ(list.Get(2), nullptr);
}

TEST(DsList, GrowsBySixteenThenByAnEighth) {
    // Below 128 the step is 16: 127 + 16 = 143. From 128 on it is an eighth: 128 + 16 = 144 and
    // 400 + 50 = 450. The first two cases sit on either side of that limit.
    for (const auto& [capacity, grown] : {std::pair{127, 143}, {128, 144}, {400, 450}}) {
        std::string text = "2F010000" + Le32(capacity);
        for (int i = 0; i < capacity; ++i) text += "0700000000000000";
        CDS_List list;
        // Reading allocates exactly the count, so the list is full and the next add has to grow
        // it.
        ASSERT_TRUE(list.ReadText(text.c_str(), false));
        EXPECT_EQ(list.Capacity(), capacity);
        list.Add(Real(1));
        EXPECT_EQ(list.Capacity(), grown) << capacity;
    }
    CDS_List list;
    for (int i = 0; i < 16; ++i) list.Add(Real(i));
    list.Insert(0, Real(-1));
    EXPECT_EQ(list.Capacity(), 32);  // count + 16
    CDS_List set;
    set.Set(40, Real(1), nullptr);
    // Position 40 needs 41 entries, and 16 spare ones are added: 57.
    EXPECT_EQ(set.Capacity(), 57);
}

TEST(DsList, FindIndexComparesAtTheContainerPrecision) {
    CDS_List list;
    Held one(String("1"));
    Held other(String("x"));
    list.Add(other);
    list.Add(Real(1));
    // A difference of 1e-9 counts as equal, while the 0.001 further down does not.
    EXPECT_EQ(list.FindIndex(Real(1.000000001)), 1);
    // The string "1" finds the number 1, so the comparison works across kinds.
    EXPECT_EQ(list.FindIndex(one), 1);
    EXPECT_EQ(list.FindIndex(Real(1.001)), -1);
    EXPECT_EQ(list.FindIndex(other), 0);
}

TEST(DsList, SortsInEitherDirectionAndEndsOnMixedKinds) {
    CDS_List list;
    for (double x : {3.0, 1.0, 2.0}) list.Add(Real(x));
    // False sorts downwards and true upwards.
    list.Sort(false);
    EXPECT_EQ(Reals(list), (std::vector<double>{3, 2, 1}));
    list.Sort(true);
    EXPECT_EQ(Reals(list), (std::vector<double>{1, 2, 3}));

    CDS_List mixed;
    Held a(String("a")), b(String("b"));
    mixed.Add(Real(3));
    mixed.Add(b);
    mixed.Add(Real(1));
    mixed.Add(a);
    mixed.Sort(true);
    ASSERT_EQ(mixed.Size(), 4);
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        const RValue* v = mixed.Get(i);
        seen.push_back(v->Kind() == kValueString ? RValue_StringText(v) : std::to_string(v->real));
    }
    // Mixed kinds have no promised order, so the entries are put in a fixed order as texts before
    // being compared. This checks that all four are still there.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"1.000000", "3.000000", "a", "b"}));
    // The holder and the list; sorting must move entries without adding or dropping references.
    EXPECT_EQ(a.value.str->m_refCount, 2);

    // A long list of kinds without a consistent order stays a permutation.
    CDS_List many;
    Random_Seed(7);
    for (int i = 0; i < 500; ++i) {
        if (i % 3 == 0)
            many.Add(Int32(static_cast<int32_t>(Random_Int(50))));
        else if (i % 3 == 1)
            many.Add(b);
        else
            many.Add(Real(Random_Int(50)));
    }
    many.Sort(true);
    EXPECT_EQ(many.Size(), 500);
    // i % 3 == 1 holds for 167 of the numbers 0 to 499. Together with the holder and the shorter
    // list above, that makes 169 references; an entry lost or doubled by the sort would change
    // this.
    EXPECT_EQ(b.value.str->m_refCount, 1 + 1 + 167);
}

TEST(DsList, ShuffleDrawsTwoPositionsPerSwap) {
    CDS_List list;
    std::vector<double> expected;
    for (int i = 0; i < 10; ++i) {
        list.Add(Real(i));
        expected.push_back(i);
    }
    Random_Seed(12345);
    list.Shuffle();
    // A separate generator with the same seed replays the draws without disturbing the global one.
    Well512 reference;
    reference.Seed(12345);
    // Eight swaps per entry make 80 for ten entries. The two positions must be drawn in this
    // order, and a swap of a position with itself still uses both draws.
    for (int step = 0; step < 80; ++step) {
        const uint32_t a = reference.Int(10);
        const uint32_t b = reference.Int(10);
        std::swap(expected[a], expected[b]);
    }
    EXPECT_EQ(Reals(list), expected);
    // An equal next number shows that the shuffle drew neither more nor less than the replay.
    EXPECT_EQ(Random_Next(), reference.Next());

    CDS_List single;
    single.Add(Real(4));
    Random_Seed(99);
    single.Shuffle();
    reference.Seed(99);
    // One entry still costs 8 swaps of two draws, so even a shuffle that changes nothing moves the
    // generator on by 16.
    for (int draw = 0; draw < 16; ++draw) reference.Next();
    EXPECT_EQ(Random_Next(), reference.Next());
    EXPECT_EQ(single.Get(0)->real, 4.0);
}

TEST(DsList, MarksMoveWithTheirEntries) {
    auto marked = [](double x) {
        RValue v = Real(x);
        // The mark is an extra bit in the kind field, so the stored kind differs from the plain
        // number kind.
        v.kind |= kDsMarkList;
        return v;
    };
    CDS_List list;
    list.Add(Real(5));
    list.Add(marked(1));
    list.Add(Real(3));
    // Looks the entry up by its value, because its position after a shuffle depends on the draws.
    auto mark_of = [&](double x) {
        for (int i = 0; i < list.Size(); ++i)
            if (list.Get(i)->real == x) return (list.Get(i)->kind & kDsMarkList) != 0;
        return false;
    };
    list.Sort(true);
    // The marked 1 sorts to the front. Comparing the whole kind field also shows that no other bit
    // was changed.
    EXPECT_EQ(list.Get(0)->kind, kValueNumber | kDsMarkList);
    list.Insert(0, Real(0));
    // The insert shifts the entry to position 1 and the delete below brings it back to 0; its mark
    // has to travel both ways.
    EXPECT_EQ(list.Get(1)->kind, kValueNumber | kDsMarkList);
    list.Delete(0);
    EXPECT_EQ(list.Get(0)->kind, kValueNumber | kDsMarkList);
    Random_Seed(3);
    list.Shuffle();
    EXPECT_TRUE(mark_of(1));
    EXPECT_FALSE(mark_of(3));
    EXPECT_FALSE(mark_of(5));
}

TEST(DsTexts, WriteThenReadGivesBackEveryContainer) {
    Contents contents;
    CDS_Stack stack;
    CDS_Queue queue;
    CDS_List list;
    for (const RValue& v : contents.values) {
        stack.Push(v);
        queue.Enqueue(v);
        list.Add(v);
    }
    const std::string stack_text = Text(stack.WriteText());
    const std::string queue_text = Text(queue.WriteText());
    const std::string list_text = Text(list.WriteText());
    CDS_Stack stack_copy;
    CDS_Queue queue_copy;
    CDS_List list_copy;
    ASSERT_TRUE(stack_copy.ReadText(stack_text.c_str(), false));
    ASSERT_TRUE(queue_copy.ReadText(queue_text.c_str(), false));
    ASSERT_TRUE(list_copy.ReadText(list_text.c_str(), false));
    // Writing the copy out again and comparing the texts covers every value at once, nested arrays
    // included.
    EXPECT_EQ(Text(stack_copy.WriteText()), stack_text);
    EXPECT_EQ(Text(queue_copy.WriteText()), queue_text);
    EXPECT_EQ(Text(list_copy.WriteText()), list_text);
    // Exactly the count is allocated; the queue keeps its stored capacity.
    EXPECT_EQ(stack_copy.Capacity(), 8);
    EXPECT_EQ(list_copy.Capacity(), 8);
    EXPECT_EQ(queue_copy.Capacity(), 16);
    EXPECT_STREQ(RValue_StringText(list_copy.Get(1)), "hi");
    EXPECT_EQ(list_copy.Get(4)->v64, 1LL << 40);
    // Element 2 of the outer array is the inner one, whose first element is the Int32 2.
    EXPECT_EQ(list_copy.Get(7)->arr->ElementAt(2)->arr->ElementAt(0)->v32, 2);
    // An array read creates the proxy.
    EXPECT_NE(stack_copy.Proxy(), nullptr);
    EXPECT_NE(queue_copy.Proxy(), nullptr);
    EXPECT_NE(list_copy.Proxy(), nullptr);
}

TEST(DsTexts, OnlyTheThreeIdsOfAContainerAreAccepted) {
    // One list entry, an array of count 2: two reals in the current version, two empty rows in
    // versions 2 and 3.
    const std::string body =
        "01000000"
        "0200000002000000" +
        std::string(48, '0');
    CDS_List current, v2;
    // The 48 zeros are read as two numbers of 24 digits each.
    ASSERT_TRUE(current.ReadText(("2F010000" + body).c_str(), false));
    ASSERT_EQ(current.Get(0)->arr->Length(), 2);
    EXPECT_EQ(current.Get(0)->arr->ElementAt(1)->Kind(), kValueNumber);
    ASSERT_TRUE(v2.ReadText(("2D010000" + body).c_str(), false));
    ASSERT_EQ(v2.Get(0)->arr->Length(), 2);
    // The same bytes now mean two rows, each starting with its own length. Both lengths are 0, and
    // the digits left over are ignored.
    EXPECT_EQ(v2.Get(0)->arr->ElementAt(1)->Kind(), kValueArray);
    // Version 3 reads a count of 1 as a flat array of the length that follows.
    CDS_List v3;
    // After the array count of 1 comes the length 2 and then the two Int32 values, so the result
    // is flat and not an array within an array.
    ASSERT_TRUE(
        v3.ReadText("2E010000"
                    "01000000"
                    "0200000001000000"
                    "02000000"
                    "0700000001000000"
                    "0700000002000000",
                    false));
    ASSERT_EQ(v3.Get(0)->arr->Length(), 2);
    EXPECT_EQ(v3.Get(0)->arr->ElementAt(1)->v32, 2);

    // The first two ids lie just outside the accepted range on either side; the next two belong to
    // the stack and the queue.
    for (const char* id : {"30010000", "2C010000", "67000000", "CB000000", "00000000"}) {
        CDS_List list;
        list.Add(Real(8));
        EXPECT_FALSE(list.ReadText((id + std::string("00000000")).c_str(), false)) << id;
        // The legacy flag changes how values are read but does not widen the set of accepted ids.
        EXPECT_FALSE(list.ReadText((id + body).c_str(), true)) << id;
        EXPECT_EQ(Reals(list), std::vector<double>{8}) << id;
    }
    CDS_Stack stack;
    CDS_Queue queue;
    // The three ids count down from the current one; 64, one lower, is refused below even with a
    // valid count of 0.
    for (const char* id : {"67000000", "66000000", "65000000"})
        EXPECT_TRUE(stack.ReadText((id + std::string("00000000")).c_str(), false));
    EXPECT_FALSE(stack.ReadText("6400000000000000", false));
    for (const char* id : {"CB000000", "CA000000", "C9000000"})
        EXPECT_TRUE(queue.ReadText((id + std::string("000000000000000000000000")).c_str(), false));
    EXPECT_FALSE(queue.ReadText("CC000000000000000000000000000000", false));
    EXPECT_FALSE(stack.ReadText("", false));
    EXPECT_FALSE(stack.ReadText(nullptr, false));

    // The legacy flag reads every value as a kind, a double and a string.
    CDS_Stack legacy;
    // The entry has kind 1 and an unused double, then the length 2 and the bytes of "hi". Read the
    // current way, the double would be taken for the length and the text.
    ASSERT_TRUE(
        legacy.ReadText("6700000001000000"
                        "01000000"
                        "0000000000000000"
                        "020000006869",
                        true));
    EXPECT_STREQ(RValue_StringText(legacy.Top()), "hi");
}

TEST(DsTexts, RefusedCountsLeaveTheOldContents) {
    const std::string cases[] = {
        "2F010000" + Le32(-1), "2F010000" + Le32(INT32_MAX),
        "2F010000"
        "03000000"
        "0700000001000000",  // three values, room for one
        "2F010000"
        "01000000"
        "01000000" +
            Le32(1 << 30),  // string longer than the text
    };
    for (const std::string& text : cases) {
        CDS_List list;
        list.Add(Real(8));
        EXPECT_FALSE(list.ReadText(text.c_str(), false)) << text;
        EXPECT_EQ(Reals(list), std::vector<double>{8}) << text;
        CDS_Stack stack;
        stack.Push(Real(8));
        // The first eight digits are the list id. Swapping in the stack id applies the same
        // damaged body to the other reader.
        EXPECT_FALSE(stack.ReadText(("67000000" + text.substr(8)).c_str(), false)) << text;
        EXPECT_EQ(stack.Top()->real, 8.0);
    }
    // A count the bytes could hold reads past the end as zeros.
    CDS_List list;
    // Eight bytes follow the count, which could hold two 4-byte kinds but not three; that
    // separates this accepted text from the refused one above. The second value then reads as kind
    // 0 with the number 0.
    ASSERT_TRUE(
        list.ReadText("2F010000"
                      "02000000"
                      "0700000001000000",
                      false));
    ASSERT_EQ(list.Size(), 2);
    EXPECT_EQ(list.Get(0)->v32, 1);
    EXPECT_EQ(list.Get(1)->Kind(), kValueNumber);
    EXPECT_EQ(list.Get(1)->real, 0.0);
}

TEST(DsCopy, CopiesTakeTheSourcesCapacityAndValues) {
    Held text(String("c"));
    CDS_List list, list_copy;
    list.Add(text);
    list.Add(Real(2));
    // This entry must be replaced by the copy, not kept in front of it.
    list_copy.Add(Real(5));
    list_copy.CopyFrom(&list);
    EXPECT_EQ(list_copy.Size(), 2);
    EXPECT_EQ(list_copy.Capacity(), 16);
    EXPECT_STREQ(RValue_StringText(list_copy.Get(0)), "c");
    // The holder, the source and the copy each have one reference; copying null below releases the
    // copy's share.
    EXPECT_EQ(text.value.str->m_refCount, 3);
    list_copy.CopyFrom(nullptr);
    EXPECT_EQ(list_copy.Size(), 0);
    EXPECT_EQ(text.value.str->m_refCount, 2);

    CDS_Stack stack, stack_copy;
    stack.Push(text);
    stack.Push(Real(1));
    // The popped entry must not reach the copy, which takes over the source's capacity but just
    // the one live entry.
    stack.Pop();
    stack_copy.CopyFrom(&stack);
    EXPECT_EQ(stack_copy.Size(), 1);
    EXPECT_EQ(stack_copy.Capacity(), 16);
    EXPECT_STREQ(RValue_StringText(stack_copy.Top()), "c");

    CDS_Queue queue, queue_copy;
    queue.Enqueue(Real(1));
    queue.Enqueue(text);
    queue.Dequeue();
    queue_copy.CopyFrom(&queue);
    // The copy keeps the source's indices, so the slot already removed still lies in front of the
    // head.
    EXPECT_EQ(queue_copy.HeadIndex(), 1);
    EXPECT_EQ(queue_copy.TailIndex(), 2);
    EXPECT_STREQ(RValue_StringText(queue_copy.Head()), "c");
    // Copying a queue onto itself must not release its entries before they are read.
    queue_copy.CopyFrom(&queue_copy);
    EXPECT_EQ(queue_copy.Size(), 1);
}

}  // namespace
