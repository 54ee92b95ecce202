#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/memory_manager.h"
#include "run/rtree.h"

namespace {

// Items are small integers cast to pointers; the tree never dereferences them.
using Tree = RTree<void*, float, float, 6, 2>;
using Rect = Tree::Rect;

void* Item(intptr_t n) {
    return reinterpret_cast<void*>(n);
}

std::vector<intptr_t> Found(Tree& tree, const Rect& box) {
    std::vector<intptr_t> found;
    tree.Search(
        box, nullptr,
        [](void* item, void* out) {
            static_cast<std::vector<intptr_t>*>(out)->push_back(reinterpret_cast<intptr_t>(item));
            return true;
        },
        &found);
    std::sort(found.begin(), found.end());
    return found;
}

int32_t Entries(const Tree::Node* node) {
    if (node->IsLeaf()) return node->count;
    int32_t n = 0;
    for (int32_t i = 0; i < node->count; ++i) n += Entries(node->branches[i].child);
    return n;
}

TEST(RTreeTest, RecordsHaveTheirFixedSizes) {
    EXPECT_EQ(sizeof(Tree::Branch), 32u);
    EXPECT_EQ(sizeof(Tree::Node), 200u);
}

TEST(RTreeTest, SeventhInsertSplitsTheRootIntoTwoLeaves) {
    Tree tree(1024);
    for (int i = 0; i < 7; ++i) {
        const float x = static_cast<float>(i * 10);
        tree.Insert({x, 0, x + 5, 5}, Item(i + 1));
    }
    const Tree::Node* root = tree.Root();
    EXPECT_EQ(root->level, 1);
    ASSERT_EQ(root->count, 2);
    for (int b = 0; b < 2; ++b) {
        EXPECT_TRUE(root->branches[b].child->IsLeaf());
        EXPECT_GE(root->branches[b].child->count, 2);
    }
    EXPECT_EQ(Entries(root), 7);
}

TEST(RTreeTest, RemovalReinsertsUnderfullLeavesAndCollapsesTheRoot) {
    Tree tree(1024);
    for (int i = 0; i < 7; ++i) {
        const float x = static_cast<float>(i * 10);
        tree.Insert({x, 0, x + 5, 5}, Item(i + 1));
    }
    for (int i = 0; i < 5; ++i) {
        const float x = static_cast<float>(i * 10);
        ASSERT_TRUE(tree.Remove({x, 0, x + 5, 5}, Item(i + 1)));
        EXPECT_EQ(Entries(tree.Root()), 6 - i);
    }
    EXPECT_EQ(tree.Root()->level, 0);  // a one-branch inner root gave way to its child
    EXPECT_EQ(Found(tree, {-100, -100, 100, 100}), (std::vector<intptr_t>{6, 7}));
    EXPECT_FALSE(tree.Remove({0, 0, 5, 5}, Item(1)));
}

TEST(RTreeTest, SearchOverlapIsInclusiveAndStopsWhenTheCallbackSaysSo) {
    Tree tree(1024);
    tree.Insert({10, 10, 20, 20}, Item(1));
    tree.Insert({30, 10, 40, 20}, Item(2));
    EXPECT_EQ(Found(tree, {20, 20, 25, 25}), (std::vector<intptr_t>{1}));  // corner touch
    EXPECT_EQ(Found(tree, {20.5f, 0, 29.5f, 30}), (std::vector<intptr_t>{}));
    EXPECT_EQ(Found(tree, {20, 0, 30, 30}), (std::vector<intptr_t>{1, 2}));
    int32_t count = 0;
    EXPECT_FALSE(tree.Search(
        {0, 0, 50, 50}, &count, [](void*, void*) { return false; }, nullptr));
    EXPECT_EQ(count, 1);
    count = 0;
    EXPECT_TRUE(tree.Search({0, 0, 50, 50}, &count, nullptr, nullptr));
    EXPECT_EQ(count, 2);
}

TEST(RTreeTest, SegmentSearchSkipsByRangesAndClipping) {
    Tree tree(1024);
    tree.Insert({10, 10, 20, 20}, Item(1));
    auto hits = [&](float x0, float y0, float dx, float dy) {
        int32_t count = 0;
        tree.SearchLine(x0, y0, dx, dy, &count, nullptr, nullptr);
        return count;
    };
    EXPECT_EQ(hits(15, 0, 0, 30), 1);     // vertical, inside the x range
    EXPECT_EQ(hits(15, 0, 0, 5), 0);      // vertical, ends above
    EXPECT_EQ(hits(21, 0, 0, 30), 0);     // x0 >= maxx + 1
    EXPECT_EQ(hits(20.5f, 0, 0, 30), 1);  // within the +1 edge
    EXPECT_EQ(hits(0, 0, 30, 30), 1);     // the diagonal crosses the box
    EXPECT_EQ(hits(0, 0, 40, 8), 0);      // passes above after clipping to the x range
    EXPECT_EQ(hits(0, 30, 40, -8), 0);    // passes below
}

TEST(RTreeTest, MatchesABruteForceScanThroughInsertsAndRemovals) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> at(0, 1000), size(1, 40);
    Tree tree(1024);
    std::vector<Rect> boxes;
    for (int i = 0; i < 600; ++i) {
        const float x = at(random), y = at(random);
        boxes.push_back({x, y, x + size(random), y + size(random)});
        tree.Insert(boxes.back(), Item(i + 1));
    }
    std::vector<bool> live(boxes.size(), true);
    for (size_t i = 0; i < boxes.size(); i += 2) {
        ASSERT_TRUE(tree.Remove(boxes[i], Item(static_cast<intptr_t>(i) + 1)));
        live[i] = false;
    }
    for (int q = 0; q < 50; ++q) {
        const float x = at(random), y = at(random);
        const Rect query{x, y, x + 64, y + 64};
        std::vector<intptr_t> expected;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (live[i] && Tree::Overlaps(query, boxes[i])) expected.push_back(static_cast<intptr_t>(i) + 1);
        EXPECT_EQ(Found(tree, query), expected);
    }
    EXPECT_EQ(Entries(tree.Root()), 300);
}

// A fixed sequence of inserts, moves and removals: the collision events of a step come in the
// order a search visits entries, so the tree must keep making the same decisions and visiting in
// the same order. The orders below were recorded from the tree; any change to them is a change
// in game behaviour.
TEST(RTreeTest, SearchOrderStaysAsRecordedThroughMovesAndRemovals) {
    struct Lcg {
        uint32_t state = 12345;
        float Next(float range) {
            state = state * 1664525u + 1013904223u;
            return static_cast<float>(state >> 8) / 16777216.0f * range;
        }
    } random;
    Tree tree(64);  // several pool blocks
    std::vector<Rect> boxes;
    for (int i = 0; i < 400; ++i) {
        const float x = random.Next(1000), y = random.Next(1000);
        boxes.push_back({x, y, x + 8 + random.Next(40), y + 8 + random.Next(40)});
        tree.Insert(boxes.back(), Item(i + 1));
    }
    for (int k = 0; k < 1200; ++k) {
        const int i = static_cast<int>(random.Next(400));
        Rect& box = boxes[i];
        ASSERT_TRUE(tree.Remove(box, Item(i + 1)));
        const float dx = random.Next(12) - 6, dy = random.Next(12) - 6;
        box = {box.minX + dx, box.minY + dy, box.maxX + dx, box.maxY + dy};
        tree.Insert(box, Item(i + 1));
    }
    for (int i = 0; i < 400; i += 3) ASSERT_TRUE(tree.Remove(boxes[i], Item(i + 1)));
    EXPECT_EQ(tree.Root()->level, 4);

    auto visited = [&tree](const Rect& box) {
        std::vector<intptr_t> order;
        tree.Search(
            box, nullptr,
            [](void* item, void* out) {
                static_cast<std::vector<intptr_t>*>(out)->push_back(reinterpret_cast<intptr_t>(item));
                return true;
            },
            &order);
        return order;
    };
    EXPECT_EQ(visited({100, 100, 260, 260}),
              (std::vector<intptr_t>{329, 159, 369, 263, 209, 332, 243, 326, 158, 383, 44}));
    EXPECT_EQ(visited({500, 0, 540, 1000}),
              (std::vector<intptr_t>{306, 282, 66,  161, 117, 102, 9,   221, 173, 138, 278,
                                     333, 87,  114, 321, 192, 257, 228, 347, 129, 261}));
    // Every entry, as an FNV-1a digest of the order: the order of the leaves is the tree's shape.
    const std::vector<intptr_t> all = visited({-100, -100, 2000, 2000});
    EXPECT_EQ(all.size(), 266u);
    uint64_t digest = 1469598103934665603ull;
    for (intptr_t item : all) {
        digest ^= static_cast<uint64_t>(item);
        digest *= 1099511628211ull;
    }
    EXPECT_EQ(digest, 29967891075976676ull);
}

// The leaf an insert names is asked for ahead of the entry's removal, so it must be the leaf
// holding the entry, also when the insert split it and the entry went to the new half.
TEST(RTreeTest, InsertNamesTheLeafHoldingTheEntry) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> at(0, 500);
    Tree tree(1024);
    for (int i = 0; i < 400; ++i) {
        const float x = at(random), y = at(random);
        const Tree::Node* leaf = tree.Insert({x, y, x + 16, y + 16}, Item(i + 1));
        ASSERT_NE(leaf, nullptr);
        ASSERT_TRUE(leaf->IsLeaf()) << i;
        bool holds = false;
        for (int32_t b = 0; b < leaf->count; ++b) holds |= leaf->branches[b].item == Item(i + 1);
        EXPECT_TRUE(holds) << i;
    }
    EXPECT_GE(tree.Root()->level, 2);  // many leaves split on the way
}

// The given box is usually the stored one, but a box that only meets the entry (moved since it
// was entered) must still remove it, and leave every other entry findable.
TEST(RTreeTest, RemovesWithAStaleBoxThatStillMeetsTheEntry) {
    Tree tree(1024);
    std::vector<Rect> boxes;
    for (int i = 0; i < 200; ++i) {
        const float x = static_cast<float>((i * 37) % 500), y = static_cast<float>((i * 53) % 500);
        boxes.push_back({x, y, x + 20, y + 20});
        tree.Insert(boxes.back(), Item(i + 1));
    }
    for (int i = 0; i < 200; i += 2) {
        const Rect& b = boxes[i];
        ASSERT_TRUE(tree.Remove({b.minX + 15, b.minY - 15, b.maxX + 15, b.maxY - 15}, Item(i + 1))) << i;
    }
    EXPECT_EQ(Entries(tree.Root()), 100);
    for (int i = 1; i < 200; i += 2) {
        const std::vector<intptr_t> found = Found(tree, boxes[i]);
        EXPECT_NE(std::find(found.begin(), found.end(), i + 1), found.end()) << i;
    }
    for (int i = 1; i < 200; i += 2) ASSERT_TRUE(tree.Remove(boxes[i], Item(i + 1))) << i;
    EXPECT_EQ(Entries(tree.Root()), 0);
}

TEST(RTreeTest, NonFiniteBoxesNeitherHangNorFindAnything) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Tree tree(1024);
    for (int i = 0; i < 40; ++i) {
        const float x = static_cast<float>(i);
        const Rect box = i % 3 == 0   ? Rect{nan, nan, nan, nan}
                         : i % 3 == 1 ? Rect{-inf, x, inf, x + 1}
                                      : Rect{x, x, x + 1, x + 1};
        tree.Insert(box, Item(i + 1));
    }
    EXPECT_EQ(Entries(tree.Root()), 40);
    EXPECT_TRUE(Found(tree, {nan, 0, 10, 10}).empty());
    EXPECT_TRUE(Found(tree, {-inf, -inf, inf, inf}).empty());
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(tree.RemoveAnywhere(Item(i + 1))) << i;
    EXPECT_FALSE(tree.RemoveAnywhere(Item(1)));
    EXPECT_EQ(Entries(tree.Root()), 0);

    // Under inner nodes a box that meets nothing misses the entry; the walk still finds it.
    Tree lost(16);
    for (int i = 0; i < 8; ++i)
        lost.Insert({static_cast<float>(i), 0, static_cast<float>(i) + 1, 1}, Item(i + 1));
    ASSERT_GT(lost.Root()->level, 0);
    EXPECT_FALSE(lost.Remove({-1000, -1000, -999, -999}, Item(3)));
    EXPECT_TRUE(lost.RemoveAnywhere(Item(3)));
    EXPECT_EQ(Entries(lost.Root()), 7);
}

TEST(RTreeTest, UpdatesAfterTheFirstBlockAllocateNothing) {
    Tree tree(1024);
    const int64_t before = MemoryManager_GetAllocationCount();
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 1000; ++i) {
            const float x = static_cast<float>((i * 37) % 997), y = static_cast<float>((i * 53) % 991);
            tree.Insert({x, y, x + 32, y + 32}, Item(i + 1));
        }
        for (int i = 0; i < 1000; ++i) ASSERT_TRUE(tree.RemoveAnywhere(Item(i + 1)));
    }
    EXPECT_EQ(MemoryManager_GetAllocationCount(), before);
    EXPECT_EQ(tree.BlockCount(), 1);
}

TEST(RTreeDeathTest, ChangingTheTreeFromASearchCallbackFailsLoudly) {
    Tree tree(16);
    tree.Insert({0, 0, 1, 1}, Item(1));
    EXPECT_DEATH(tree.Search(
                     {0, 0, 1, 1}, nullptr,
                     [](void*, void* t) {
                         static_cast<Tree*>(t)->Insert({2, 2, 3, 3}, Item(2));
                         return true;
                     },
                     &tree),
                 "search callback");
}

}  // namespace
