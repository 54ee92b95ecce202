// The collector proxy, the root passes, and the destruction of nested lists under "DsMutex".
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/gc_collector.h"
#include "core/gc_roots.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_id_table.h"
#include "data/ds_list.h"
#include "data/ds_lock.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "data_test_values.h"
#include "support/waiting.h"

namespace {

using namespace data_test;

// A mark bitmap over the slot table, as a collection hands to the root passes.
class MarkBits {
public:
    MarkBits() : bits_((GC_SlotTable().capacity + 31) / 32 + 1, 0u) {}
    uint32_t* Data() { return bits_.data(); }
    int32_t Count() const { return GC_SlotTable().capacity; }
    bool Marked(const HbObjectBase* obj) const {
        return obj->m_gcSlot >= 0 && (bits_[obj->m_gcSlot >> 5] >> (obj->m_gcSlot & 31)) & 1;
    }

private:
    std::vector<uint32_t> bits_;
};

// Until the collector runs marking passes, an object counts as unmarked again once its epoch is
// cleared.
void Unmark(HbObjectBase* obj) {
    obj->m_markEpoch = 0;
}

class DsCollectorTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureCollectorGlobals(); }
};

TEST_F(DsCollectorTest, TheFirstStoredObjectCreatesTheProxyAndAClearDetachesIt) {
    CDS_Stack stack;
    Held text(String("s"));
    stack.Push(Real(1));
    stack.Push(text);
    EXPECT_EQ(stack.Proxy(), nullptr);
    RValue st = Struct();
    stack.Push(st);
    DS_GCProxy* proxy = stack.Proxy();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->m_kind, 7);
    EXPECT_EQ(proxy->m_dsKind, kDsKindStack);
    EXPECT_TRUE(IsGlobalObject(proxy));
    EXPECT_GE(proxy->m_gcSlot, 0);
    stack.Push(st);
    EXPECT_EQ(stack.Proxy(), proxy);  // one proxy per container
    stack.Clear();
    EXPECT_EQ(stack.Proxy(), nullptr);
    EXPECT_EQ(proxy->m_dsKind, kDsKindDetached);
    EXPECT_FALSE(IsGlobalObject(proxy));
    // The collector frees the detached proxy like any unreachable object.
    HbObjectBase::FreeObject(proxy, true);
    stack.Push(st);
    ASSERT_NE(stack.Proxy(), nullptr);  // a later store creates a new one
    EXPECT_EQ(stack.Proxy()->m_dsKind, kDsKindStack);

    for (uint32_t kind : {kValueArray, kValueAccessor}) {
        CDS_List list;
        CDS_Queue queue;
        Held object(kind == kValueArray ? Array({}) : Of(kValueAccessor, 0));
        list.Set(3, object, nullptr);
        queue.Enqueue(object);
        ASSERT_NE(list.Proxy(), nullptr);
        ASSERT_NE(queue.Proxy(), nullptr);
        EXPECT_EQ(list.Proxy()->m_dsKind, kDsKindList);
        EXPECT_EQ(queue.Proxy()->m_dsKind, kDsKindQueue);
    }
}

TEST_F(DsCollectorTest, AStructHeldOnlyByAStackIsMarkedUntilTheStackIsCleared) {
    CDS_Stack stack;
    RValue st = Struct();
    stack.Push(st);
    {
        MarkBits bits;
        stack.MarkValues(bits.Data(), bits.Count());
        EXPECT_TRUE(bits.Marked(st.obj));
    }
    // Through the proxy, which the global object container keeps marked.
    Unmark(st.obj);
    Unmark(stack.Proxy());
    MarkBits bits;
    EXPECT_TRUE(stack.Proxy()->GCMark(bits.Data(), bits.Count()));
    EXPECT_TRUE(bits.Marked(stack.Proxy()));
    EXPECT_TRUE(GC_IsPushedForMarking(st.obj));
    GC_ClearMarkStack();
    // Marked already in this collection: nothing is marked again.
    Unmark(st.obj);
    EXPECT_FALSE(stack.Proxy()->GCMark(bits.Data(), bits.Count()));
    EXPECT_FALSE(GC_IsPushedForMarking(st.obj));

    stack.Clear();
    Unmark(st.obj);
    MarkBits after;
    stack.MarkValues(after.Data(), after.Count());
    EXPECT_FALSE(after.Marked(st.obj));
    HbObjectBase::FreeObject(st.obj, true);  // what the next collection does
}

TEST_F(DsCollectorTest, RootPassesCoverTheHeldSlots) {
    RValue a = Struct(), b = Struct(), c = Struct();
    CDS_Stack stack;
    stack.Push(a);
    stack.Push(b);
    stack.Pop();
    stack.Push(Real(0));  // b is gone
    CDS_List list;
    list.Add(a);
    list.Add(c);
    list.Delete(1);
    MarkBits stack_bits, list_bits;
    stack.MarkValues(stack_bits.Data(), stack_bits.Count());
    Unmark(a.obj);  // each pass is a collection of its own here
    list.MarkValues(list_bits.Data(), list_bits.Count());
    EXPECT_TRUE(stack_bits.Marked(a.obj));
    EXPECT_FALSE(stack_bits.Marked(b.obj));
    EXPECT_TRUE(list_bits.Marked(a.obj));
    EXPECT_FALSE(list_bits.Marked(c.obj));

    // The queue marks every storage slot: also a value just dequeued, which the caller still reads.
    CDS_Queue queue;
    queue.Enqueue(b);
    queue.Enqueue(c);
    const RValue* out = queue.Dequeue();
    EXPECT_EQ(out->obj, b.obj);
    Unmark(a.obj);
    Unmark(b.obj);
    Unmark(c.obj);
    MarkBits queue_bits;
    queue.MarkValues(queue_bits.Data(), queue_bits.Count());
    EXPECT_TRUE(queue_bits.Marked(b.obj));
    EXPECT_TRUE(queue_bits.Marked(c.obj));
}

// Lists in the list table, deleted with the table's ids at the end of each test.
class NestedListTest : public DsCollectorTest {
protected:
    void TearDown() override {
        DsIdTable<CDS_List>& table = DsListTable();
        for (int32_t id = 0; id < table.Count(); ++id) {
            CDS_List* list = table.Get(id);
            table.Release(id);
            delete list;
        }
        table.Reset();
    }
    static int32_t NewList(CDS_List** list) {
        *list = new CDS_List;
        return DsListTable().Add(*list);
    }
    static RValue ListMark(double id) {
        RValue v = Real(id);
        v.kind |= kDsMarkList;
        return v;
    }
};

TEST_F(NestedListTest, ClearingAListDestroysTheListsItMarksOnce) {
    CDS_List *a, *b;
    const int32_t id_a = NewList(&a);
    const int32_t id_b = NewList(&b);
    a->Add(Real(1));
    a->Add(ListMark(id_b));
    b->Add(ListMark(id_a));  // a cycle
    b->Add(ListMark(id_b));  // and b naming itself
    a->Clear();
    EXPECT_EQ(DsListTable().Get(id_a), a);
    EXPECT_EQ(DsListTable().Get(id_b), nullptr);
    EXPECT_EQ(a->Size(), 0);
    EXPECT_EQ(a->Proxy(), nullptr);
    EXPECT_FALSE(a->BeingDestroyed());
    EXPECT_EQ(DsList_ReserveSlot(), id_b);  // the freed id is given out again first
}

TEST_F(NestedListTest, EveryLevelOfAChainIsDestroyed) {
    CDS_List *a, *b, *c, *d;
    NewList(&a);
    const int32_t id_b = NewList(&b);
    const int32_t id_c = NewList(&c);
    const int32_t id_d = NewList(&d);
    a->Add(ListMark(id_b));
    b->Add(ListMark(id_c));
    c->Add(Real(5));
    c->Add(ListMark(id_d));
    delete a;  // the destructor's clear destroys the chain too
    DsListTable().Release(0);
    EXPECT_EQ(DsListTable().Get(id_b), nullptr);
    EXPECT_EQ(DsListTable().Get(id_c), nullptr);
    EXPECT_EQ(DsListTable().Get(id_d), nullptr);
}

TEST_F(NestedListTest, MarksNamingNoLiveListDoNothing) {
    CDS_List *a, *b, *gone;
    NewList(&a);
    const int32_t id_b = NewList(&b);
    const int32_t id_gone = NewList(&gone);
    DsListTable().Release(id_gone);
    delete gone;
    a->Add(ListMark(id_gone));
    a->Add(ListMark(-1));
    a->Add(ListMark(1000));
    RValue map_mark = Real(id_b);
    map_mark.kind |= kDsMarkMap | kDsMarkList;  // a map id, not a list id
    a->Add(map_mark);
    a->Add(ListMark(id_b));
    a->Delete(4);  // a deleted entry's nested list stays alive
    a->Clear();
    EXPECT_EQ(DsListTable().Get(id_b), b);
    EXPECT_EQ(a->Get(0), nullptr);
    a->Set(0, Real(1), nullptr);
    EXPECT_EQ(a->Get(0)->kind, kValueNumber);  // the marks went with the entry
}

TEST_F(NestedListTest, CopyFromSharesTheMarksAndKeepsTheTargetsOwnLists) {
    CDS_List *source, *target, *shared, *own;
    NewList(&source);
    NewList(&target);
    const int32_t id_shared = NewList(&shared);
    const int32_t id_own = NewList(&own);
    source->Add(ListMark(id_shared));
    target->Add(ListMark(id_own));
    target->CopyFrom(source);
    EXPECT_EQ(DsListTable().Get(id_own), own);
    ASSERT_EQ(target->Size(), 1);
    EXPECT_EQ(target->Get(0)->kind, kValueNumber | kDsMarkList);
    target->Clear();
    EXPECT_EQ(DsListTable().Get(id_shared), nullptr);
    // The source still names the freed id: its clear skips it.
    source->Clear();
    EXPECT_EQ(DsListTable().Get(id_own), own);
}

TEST_F(NestedListTest, TheLockIsReleasedWhenAClearUnwinds) {
    CDS_List *a, *b;
    NewList(&a);
    const int32_t id_b = NewList(&b);
    Held bad_id(String("not an id"));
    RValue bad = bad_id.value;
    bad.kind |= kDsMarkList;
    b->Add(bad);
    a->Add(ListMark(id_b));
    EXPECT_NE(ErrorOf([&] { a->Clear(); }), "");
    EXPECT_FALSE(a->BeingDestroyed());
    EXPECT_FALSE(b->BeingDestroyed());
    EXPECT_EQ(DsListTable().Get(id_b), b);  // not destroyed half-way

    std::atomic<bool> locked{false};
    std::thread other([&] {
        DS_Lock();
        locked = true;
        DS_Unlock();
    });
    EXPECT_TRUE(tessel_test::WaitUntil([&] { return locked.load(); }));
    if (!locked) DS_Unlock();  // let the other thread finish rather than hang
    other.join();

    b->Delete(0);  // lets the tear-down clear b
}

TEST_F(NestedListTest, TheLockIsHeldForTheWholeClear) {
    // While a clear runs on another thread, this thread cannot take the lock; the clear's own
    // nested destruction takes it again on the same thread without blocking.
    CDS_List *a, *b;
    NewList(&a);
    const int32_t id_b = NewList(&b);
    a->Add(ListMark(id_b));
    DS_Lock();
    std::atomic<pid_t> tid{0};
    std::atomic<bool> cleared{false};
    std::thread other([&] {
        tid = tessel_test::CurrentThreadId();
        a->Clear();
        cleared = true;
    });
    // The clear either waits for the lock or, wrongly, finishes without it.
    EXPECT_TRUE(
        tessel_test::WaitUntil([&] { return cleared || (tid && tessel_test::ThreadWaitsOnLock(tid)); }));
    EXPECT_FALSE(cleared.load()) << "the clear ran while another thread held the lock";
    DS_Unlock();
    other.join();
    EXPECT_TRUE(cleared.load());
    EXPECT_EQ(DsListTable().Get(id_b), nullptr);
}

TEST_F(NestedListTest, IdsReuseTheLowestFreedSlotAndGrowBySixteen) {
    DsIdTable<CDS_List>& table = DsListTable();
    CDS_List* lists[17];
    for (int i = 0; i < 16; ++i) EXPECT_EQ(NewList(&lists[i]), i);
    EXPECT_EQ(table.Capacity(), 16);
    EXPECT_EQ(NewList(&lists[16]), 16);
    EXPECT_EQ(table.Capacity(), 32);
    table.Release(3);
    delete lists[3];
    table.Release(1);
    delete lists[1];
    EXPECT_EQ(NewList(&lists[1]), 1);
    EXPECT_EQ(NewList(&lists[3]), 3);
    EXPECT_EQ(NewList(&lists[0]), 17);
    EXPECT_EQ(table.Count(), 18);
}

}  // namespace
