// A generic R-tree of boxes (quadratic split) whose nodes come from a pool of fixed blocks, so
// that inserting, splitting, removing and searching never call the allocator once a block has
// room. The collision index is RTree<CInstance*, float, float, 6, 2>.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/memory_manager.h"

template <typename Item, typename Coord, typename Area, int MaxBranches, int MinFill>
class RTree {
public:
    struct Node;

    struct Rect {
        Coord minX, minY, maxX, maxY;
    };

    struct Branch {
        Rect box;
        Node* child;  // null in leaves
        Item item;    // null in inner nodes
    };

    struct Node {
        int32_t count;
        int32_t level;  // 0 = leaf; -1 in a node just taken from the pool
        Branch branches[MaxBranches];

        bool IsLeaf() const { return level == 0; }
    };

    // callback(item, context) -> false ends the search.
    using Callback = bool (*)(Item item, void* context);

    explicit RTree(int32_t block_size) : blockSize_(block_size > 0 ? block_size : 1) {
        blocks_ = static_cast<Node**>(MemoryManager::Alloc(sizeof(Node*), __FILE__, __LINE__, true));
        blocks_[0] = NewBlock();
        blockCount_ = 1;
        root_ = AllocNode();
        root_->level = 0;
    }
    virtual ~RTree() {
        for (int32_t i = 0; i < blockCount_; ++i) MemoryManager::Free(blocks_[i]);
        MemoryManager::Free(blocks_);
    }
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    Node* Root() const { return root_; }
    int32_t BlockCount() const { return blockCount_; }

    // Enters an item at the leaves; returns the leaf that took it (later splits and removals may
    // move the entry, so it is a hint for Prefetch only).
    const Node* Insert(const Rect& box, Item item) {
        Insert(Branch{box, nullptr, item}, 0);
        return placed_;
    }

    // Removes the item's entry, looking only under branches that meet `box`. True when removed.
    // An item is entered at most once (the collision index keeps to that by its in-tree flag).
    bool Remove(const Rect& box, Item item) { return RemoveEntry(&box, item); }
    // Removes the item's entry wherever it is: a walk over every leaf comparing the item. For
    // entries whose stored box no longer meets anything (a non-finite box).
    bool RemoveAnywhere(Item item) { return RemoveEntry(nullptr, item); }

    // The union of the root's branch boxes (every entry lies under it).
    Rect RootCover() const { return Cover(root_); }

    // Visits, in node order, every entry whose box meets `box` (edges inclusive). `count` grows by
    // the entries visited. Returns false when a callback stopped the search. A box that is not
    // finite finds nothing.
    bool Search(const Rect& box, int32_t* count, Callback callback, void* context) {
        if (!IsFinite(box)) return true;
        SearchGuard guard(this);
        return SearchRec(root_, box, count, callback, context);
    }

    // The entries whose boxes a segment from (x0, y0) by (dx, dy) may cross; x0 is the smaller x.
    bool SearchLine(Coord x0, Coord y0, Coord dx, Coord dy, int32_t* count, Callback callback,
                    void* context) {
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(dx) || !std::isfinite(dy)) return true;
        SearchGuard guard(this);
        return SearchLineRec(root_, x0, y0, dx, dy, count, callback, context);
    }

    // Asks for all of a node's cache lines (it spans up to five) at once. A stale node is harmless:
    // a prefetch never faults.
    static void Prefetch(const Node* node) {
        const char* p = reinterpret_cast<const char*>(node);
        for (size_t at = 0; at < sizeof(Node); at += 64) __builtin_prefetch(p + at);
        __builtin_prefetch(p + sizeof(Node) - 1);
    }

    static Rect Union(const Rect& a, const Rect& b) {
        return {a.minX < b.minX ? a.minX : b.minX, a.minY < b.minY ? a.minY : b.minY,
                a.maxX > b.maxX ? a.maxX : b.maxX, a.maxY > b.maxY ? a.maxY : b.maxY};
    }
    static Area AreaOf(const Rect& r) {
        return static_cast<Area>(r.maxX - r.minX) * static_cast<Area>(r.maxY - r.minY);
    }
    // All four tests at once: a search's outcomes are unpredictable, so one branch beats four.
    static bool Overlaps(const Rect& a, const Rect& b) {
        return !(a.minX > b.maxX) & !(b.minX > a.maxX) & !(a.minY > b.maxY) & !(b.minY > a.maxY);
    }
    static Rect Cover(const Node* node) {
        Rect r = node->count > 0 ? node->branches[0].box : Rect{};
        for (int32_t i = 1; i < node->count; ++i) r = Union(r, node->branches[i].box);
        return r;
    }

private:
    static constexpr int32_t kBuffer = MaxBranches + 1;
    static constexpr int32_t kMaxGroup = kBuffer - MinFill;

    // Changing the tree from inside a search callback would pull nodes out from under the walk;
    // the users collect first and act afterwards, and this keeps them to it.
    struct SearchGuard {
        explicit SearchGuard(RTree* tree) : tree_(tree) { ++tree_->searching_; }
        ~SearchGuard() { --tree_->searching_; }
        RTree* tree_;
    };
    void RequireNotSearching(const char* what) const {
        if (searching_ == 0) return;
        std::fprintf(stderr, "RTree: %s called from a search callback\n", what);
        std::abort();
    }

    static bool Contains(const Rect& outer, const Rect& inner) {
        return outer.minX <= inner.minX && outer.minY <= inner.minY && inner.maxX <= outer.maxX &&
               inner.maxY <= outer.maxY;
    }

    static bool IsFinite(const Rect& r) {
        return std::isfinite(r.minX) && std::isfinite(r.minY) && std::isfinite(r.maxX) &&
               std::isfinite(r.maxY);
    }

    Node* NewBlock() const {
        return static_cast<Node*>(
            MemoryManager::Alloc(sizeof(Node) * static_cast<size_t>(blockSize_), __FILE__, __LINE__, true));
    }

    Node* AllocNode() {
        Node* node;
        if (freeList_) {
            node = freeList_;
            freeList_ = *reinterpret_cast<Node**>(node);
        } else {
            if (usedInLastBlock_ == blockSize_) {
                blocks_ = static_cast<Node**>(MemoryManager::ReAlloc(
                    blocks_, sizeof(Node*) * static_cast<size_t>(blockCount_ + 1), __FILE__, __LINE__));
                blocks_[blockCount_++] = NewBlock();
                usedInLastBlock_ = 0;
            }
            node = &blocks_[blockCount_ - 1][usedInLastBlock_++];
        }
        node->count = 0;
        node->level = -1;
        return node;
    }
    void FreeNode(Node* node) {
        *reinterpret_cast<Node**>(node) = freeList_;
        freeList_ = node;
    }

    void Insert(const Branch& branch, int32_t level) {
        RequireNotSearching("Insert");
        Node* split = nullptr;
        if (!InsertRec(root_, branch, level, &split)) return;
        Node* root = AllocNode();
        root->level = root_->level + 1;
        AddBranch(root, Branch{Cover(root_), root_, Item{}}, nullptr);
        AddBranch(root, Branch{Cover(split), split, Item{}}, nullptr);
        root_ = root;
    }

    // True when `node` split; the new node goes to *split.
    bool InsertRec(Node* node, const Branch& branch, int32_t level, Node** split) {
        if (node->level > level) {
            const int32_t i = ChooseBranch(node, branch.box);
            Branch& chosen = node->branches[i];
            Node* child_split = nullptr;
            if (!InsertRec(chosen.child, branch, level, &child_split)) {
                chosen.box = Union(chosen.box, branch.box);
                return false;
            }
            chosen.box = Cover(chosen.child);
            return AddBranch(node, Branch{Cover(child_split), child_split, Item{}}, split);
        }
        if (node->level != level) return false;
        const bool split_here = AddBranch(node, branch, split);
        placed_ = node;
        if (split_here && level == 0)
            for (int32_t i = 0; i < (*split)->count; ++i)
                if ((*split)->branches[i].item == branch.item) placed_ = *split;
        return split_here;
    }

    // Least enlargement, then the smaller area, then the first.
    static int32_t ChooseBranch(const Node* node, const Rect& box) {
        int32_t best = 0;
        Area best_growth = 0, best_area = 0;
        for (int32_t i = 0; i < node->count; ++i) {
            const Rect& r = node->branches[i].box;
            const Area area = AreaOf(r);
            const Area growth = AreaOf(Union(r, box)) - area;
            if (i == 0 || growth < best_growth || (growth == best_growth && area < best_area)) {
                best = i;
                best_growth = growth;
                best_area = area;
            }
        }
        return best;
    }

    bool AddBranch(Node* node, const Branch& branch, Node** split) {
        if (node->count < MaxBranches) {
            node->branches[node->count++] = branch;
            return false;
        }
        Branch buffer[kBuffer];
        for (int32_t i = 0; i < MaxBranches; ++i) buffer[i] = node->branches[i];
        buffer[MaxBranches] = branch;
        int32_t group[kBuffer];
        ChoosePartition(buffer, group);
        Node* other = AllocNode();
        other->level = node->level;
        node->count = 0;
        for (int32_t i = 0; i < kBuffer; ++i) {
            Node* to = group[i] == 0 ? node : other;
            to->branches[to->count++] = buffer[i];
        }
        *split = other;
        return true;
    }

    struct Partition {
        int32_t count[2] = {0, 0};
        Rect cover[2] = {};
        Area area[2] = {0, 0};

        void Join(int32_t g, const Rect& box) {
            cover[g] = count[g] == 0 ? box : Union(cover[g], box);
            area[g] = AreaOf(cover[g]);
            ++count[g];
        }
    };

    static void ChoosePartition(const Branch* buffer, int32_t* group) {
        for (int32_t i = 0; i < kBuffer; ++i) group[i] = -1;
        Partition p;
        int32_t seed0 = 0, seed1 = 1;
        PickSeeds(buffer, &seed0, &seed1);
        group[seed0] = 0;
        p.Join(0, buffer[seed0].box);
        group[seed1] = 1;
        p.Join(1, buffer[seed1].box);

        // A branch's growth for a group changes only when that group grows, so each round
        // recomputes the growths of the group that took the last branch.
        Area growth[2][kBuffer];
        for (int32_t i = 0; i < kBuffer; ++i) {
            growth[0][i] = AreaOf(Union(p.cover[0], buffer[i].box)) - p.area[0];
            growth[1][i] = AreaOf(Union(p.cover[1], buffer[i].box)) - p.area[1];
        }
        while (p.count[0] + p.count[1] < kBuffer && p.count[0] < kMaxGroup && p.count[1] < kMaxGroup) {
            int32_t chosen = -1, chosen_group = 0;
            Area biggest = -1;
            for (int32_t i = 0; i < kBuffer; ++i) {
                if (group[i] >= 0) continue;
                const Area diff = growth[1][i] - growth[0][i];
                const int32_t preferred = diff < 0 ? 1 : 0;
                const Area size = diff < 0 ? -diff : diff;
                if (size > biggest ||
                    (chosen >= 0 && size == biggest && p.count[preferred] < p.count[chosen_group])) {
                    chosen = i;
                    chosen_group = preferred;
                    biggest = size;
                }
            }
            // Only boxes with NaN edges leave nothing comparable; they go with the rest below.
            if (chosen < 0) break;
            group[chosen] = chosen_group;
            p.Join(chosen_group, buffer[chosen].box);
            for (int32_t i = 0; i < kBuffer; ++i)
                if (group[i] < 0)
                    growth[chosen_group][i] =
                        AreaOf(Union(p.cover[chosen_group], buffer[i].box)) - p.area[chosen_group];
        }
        const int32_t rest = p.count[0] >= kMaxGroup ? 1 : 0;
        for (int32_t i = 0; i < kBuffer; ++i) {
            if (group[i] >= 0) continue;
            group[i] = rest;
            p.Join(rest, buffer[i].box);
        }
    }

    // The pair that would waste the most area together.
    static void PickSeeds(const Branch* buffer, int32_t* seed0, int32_t* seed1) {
        Area area[kBuffer];
        Rect all = buffer[0].box;
        for (int32_t i = 0; i < kBuffer; ++i) {
            area[i] = AreaOf(buffer[i].box);
            all = Union(all, buffer[i].box);
        }
        Area worst = -AreaOf(all) - 1;
        for (int32_t i = 0; i < kBuffer - 1; ++i) {
            for (int32_t j = i + 1; j < kBuffer; ++j) {
                const Area waste = AreaOf(Union(buffer[i].box, buffer[j].box)) - area[i] - area[j];
                if (waste > worst) {
                    worst = waste;
                    *seed0 = i;
                    *seed1 = j;
                }
            }
        }
    }

    // box null: search every branch (the walk by item alone).
    //
    // Every branch box on the way to an entry holds the entry's box, so when `box` is the stored
    // one a walk that follows only the branches holding it reaches the entry without visiting the
    // neighbours that merely touch it (the costly part in a crowded room). An item is entered
    // once, so both walks find the same leaf and change the tree alike; a stale box falls back to
    // the walk by overlap.
    bool RemoveEntry(const Rect* box, Item item) {
        RequireNotSearching("Remove");
        Node* reinsert[64];
        int32_t reinsert_count = 0;
        const bool removed = (box && RemoveRec<true>(root_, box, item, reinsert, &reinsert_count)) ||
                             RemoveRec<false>(root_, box, item, reinsert, &reinsert_count);
        if (!removed) return false;
        while (reinsert_count > 0) {
            Node* node = reinsert[--reinsert_count];
            for (int32_t i = 0; i < node->count; ++i) Insert(node->branches[i], node->level);
            FreeNode(node);
        }
        if (root_->count == 1 && !root_->IsLeaf()) {
            Node* old = root_;
            root_ = old->branches[0].child;
            FreeNode(old);
        }
        return true;
    }

    // Containing: descend only into branches whose box holds `box`; otherwise into those that
    // meet it (every branch when `box` is null).
    template <bool Containing>
    bool RemoveRec(Node* node, const Rect* box, Item item, Node** reinsert, int32_t* reinsert_count) {
        if (node->IsLeaf()) {
            for (int32_t i = 0; i < node->count; ++i) {
                if (node->branches[i].item != item) continue;
                node->branches[i] = node->branches[--node->count];
                return true;
            }
            return false;
        }
        for (int32_t i = 0; i < node->count; ++i) {
            Branch& branch = node->branches[i];
            if (Containing ? !Contains(branch.box, *box) : box && !Overlaps(*box, branch.box)) continue;
            Prefetch(branch.child);
            if (!RemoveRec<Containing>(branch.child, box, item, reinsert, reinsert_count)) continue;
            if (branch.child->count >= MinFill) {
                branch.box = Cover(branch.child);
            } else {
                // One eliminated node per level at most, so the tree's height bounds the list.
                reinsert[(*reinsert_count)++] = branch.child;
                node->branches[i] = node->branches[--node->count];
            }
            return true;
        }
        return false;
    }

    // The overlapping branches are found first, as a mask, and then visited in node order: a loop
    // over the few set bits in place of one unpredictable branch per entry.
    static bool SearchRec(Node* node, const Rect& box, int32_t* count, Callback callback, void* context) {
        static_assert(MaxBranches <= 32);
        uint32_t hits = 0;
        for (int32_t i = 0; i < node->count; ++i)
            hits |= static_cast<uint32_t>(Overlaps(box, node->branches[i].box)) << i;
        for (; hits != 0; hits &= hits - 1) {
            const Branch& branch = node->branches[__builtin_ctz(hits)];
            if (!node->IsLeaf()) {
                if (!SearchRec(branch.child, box, count, callback, context)) return false;
                continue;
            }
            if (count) ++*count;
            if (callback && !callback(branch.item, context)) return false;
        }
        return true;
    }

    static bool SearchLineRec(Node* node, Coord x0, Coord y0, Coord dx, Coord dy, int32_t* count,
                              Callback callback, void* context) {
        const Coord x1 = x0 + dx, y1 = y0 + dy;
        const Coord ylo = y0 < y1 ? y0 : y1, yhi = y0 < y1 ? y1 : y0;
        for (int32_t i = 0; i < node->count; ++i) {
            const Branch& branch = node->branches[i];
            const Rect& b = branch.box;
            if (x0 >= b.maxX + 1 || b.minX > x1) continue;
            if (ylo >= b.maxY + 1 || b.minY > yhi) continue;
            const Coord ya = x0 < b.minX ? y0 + (y1 - y0) * (b.minX - x0) / (x1 - x0) : y0;
            // A segment with no width left to clip (dx 0 beyond maxx, in the +1 edge) keeps y1.
            const Coord left = x0 > b.minX ? x0 : b.minX;
            const Coord yb = b.maxX < x1 && x1 > left ? y1 + (y1 - ya) * (b.maxX - x1) / (x1 - left) : y1;
            if (b.minY > ya && b.minY > yb) continue;
            if (b.maxY + 1 <= ya && b.maxY + 1 <= yb) continue;
            if (!node->IsLeaf()) {
                if (!SearchLineRec(branch.child, x0, y0, dx, dy, count, callback, context)) return false;
                continue;
            }
            if (count) ++*count;
            if (callback && !callback(branch.item, context)) return false;
        }
        return true;
    }

    int32_t blockSize_;
    Node** blocks_ = nullptr;
    int32_t blockCount_ = 0;
    int32_t usedInLastBlock_ = 0;
    Node* freeList_ = nullptr;
    Node* root_ = nullptr;
    int32_t searching_ = 0;
    const Node* placed_ = nullptr;
};
