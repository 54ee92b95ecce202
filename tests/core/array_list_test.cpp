/*
 * Checks the containers of core/array_list.h through their public calls: two arrays sized by an
 * explicit length, a list that doubles, and a doubly linked list. Deletion by the owning array is
 * seen through a static counter in the element's destructor, which outlives a test, so the tests
 * that read it set it to zero first. Nothing else is shared, and each test builds its own
 * container.
 */
#include "core/array_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Element {
    static int deleted;
    ~Element() { ++deleted; }
};
int Element::deleted = 0;

TEST(cARRAY_CLASS, SetLengthKeepsGrowsWithNullsAndFreesAtZero) {
    Element::deleted = 0;
    cARRAY_CLASS<Element> array;
    ASSERT_TRUE(array.SetLength(3));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(array[i], nullptr);
    array[0] = new Element;
    array[2] = new Element;
    // The block address is kept so that a reallocation by the next call would show.
    Element** block = array.Items();
    ASSERT_TRUE(array.SetLength(3));  // the same count changes nothing
    EXPECT_EQ(array.Items(), block);
    EXPECT_NE(array[0], nullptr);

    ASSERT_TRUE(array.SetLength(100));
    EXPECT_EQ(array.Length(), 100);
    EXPECT_NE(array[0], nullptr);
    EXPECT_NE(array[2], nullptr);
    for (int i = 3; i < 100; ++i) EXPECT_EQ(array[i], nullptr) << i;

    array[50] = new Element;
    ASSERT_TRUE(array.SetLength(0));
    // Elements 0, 2 and 50 were created; the other 97 slots are null and add nothing to the count.
    EXPECT_EQ(Element::deleted, 3);
    EXPECT_EQ(array.Length(), 0);
    EXPECT_EQ(array.Items(), nullptr);
}

// The array owns its elements, so the ones a shorter length cuts off are deleted, not leaked.
TEST(cARRAY_CLASS, ShorterLengthDeletesTheElementsCutOff) {
    Element::deleted = 0;
    cARRAY_CLASS<Element> array;
    array.SetLength(4);
    for (int i = 0; i < 4; ++i) array[i] = new Element;
    array.SetLength(2);
    EXPECT_EQ(Element::deleted, 2);
    array.SetLength(4);
    // These slots held the deleted elements. If they came back with the old pointers, the last
    // SetLength(0) would delete them a second time.
    EXPECT_EQ(array[2], nullptr);
    EXPECT_EQ(array[3], nullptr);
    array.SetLength(0);
    EXPECT_EQ(Element::deleted, 4);
}

TEST(cARRAY_STRUCTURE, GrownRecordsReadZero) {
    cARRAY_STRUCTURE<int32_t> order;
    order.SetLength(2);
    order[0] = 7;
    order[1] = 9;
    order.SetLength(5);
    EXPECT_EQ(order[0], 7);
    EXPECT_EQ(order[1], 9);
    for (int i = 2; i < 5; ++i) EXPECT_EQ(order[i], 0);
    order.SetLength(0);
    EXPECT_EQ(order.Items(), nullptr);
}

TEST(List, StartsWith32EntriesAndDoublesWhenFull) {
    List<int> list;
    EXPECT_EQ(list.Capacity(), 32u);
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(list.Add(i));
    EXPECT_EQ(list.Capacity(), 32u);
    ASSERT_TRUE(list.Add(32));
    EXPECT_EQ(list.Capacity(), 64u);
    for (int i = 33; i < 65; ++i) list.Add(i);
    // Item 33 took the capacity from 32 to 64 and item 65 takes it to 128.
    EXPECT_EQ(list.Capacity(), 128u);
    EXPECT_EQ(list.Count(), 65u);
    for (uint32_t i = 0; i < 65; ++i) EXPECT_EQ(list[i], static_cast<int>(i));
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    // Clear drops the entries but keeps the storage.
    EXPECT_EQ(list.Capacity(), 128u);
}

TEST(SLinkedList, AppendsAtTheTailRemovesTheFirstHoldingAnItemAndIteratesFromTheFirst) {
    SLinkedList<int> list;
    for (int v : {1, 2, 3, 2, 4}) ASSERT_TRUE(list.Add(v));
    EXPECT_EQ(list.Count(), 5);
    EXPECT_TRUE(list.Remove(2));
    std::vector<int> seen;
    for (int v : list) seen.push_back(v);
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 2, 4}));
    // 1 is the head and 4 the tail, so both end pointers have to move.
    EXPECT_TRUE(list.Remove(1));
    EXPECT_TRUE(list.Remove(4));
    EXPECT_FALSE(list.Remove(9));
    ASSERT_NE(list.First(), nullptr);
    EXPECT_EQ(list.First()->item, 3);
    EXPECT_EQ(list.Last()->item, 2);
    EXPECT_EQ(list.First()->previous, nullptr);
    EXPECT_EQ(list.Last()->next, nullptr);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Remove(3));
    EXPECT_TRUE(list.Remove(2));
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
}

TEST(SLinkedList, UnlinksAGivenNodeOrTheLastHoldingAnItem) {
    SLinkedList<int> list;
    SLinkedList<int>::Node* nodes[5];
    int n = 0;
    for (int v : {1, 2, 3, 2, 4}) nodes[n++] = list.Append(v);
    list.Unlink(nodes[0]);
    list.Unlink(nodes[4]);
    EXPECT_EQ(list.First(), nodes[1]);
    EXPECT_EQ(list.Last(), nodes[3]);
    // The list is 2, 3, 2 at this point. The search starts at the tail, so nodes[3] goes and
    // nodes[1] stays.
    EXPECT_TRUE(list.RemoveLast(2));
    EXPECT_FALSE(list.RemoveLast(9));
    std::vector<int> seen;
    for (int v : list) seen.push_back(v);
    EXPECT_EQ(seen, (std::vector<int>{2, 3}));
    EXPECT_EQ(list.First(), nodes[1]);  // the first 2 stays where it was
    list.Unlink(nodes[2]);
    list.Unlink(nodes[1]);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
}

}  // namespace
