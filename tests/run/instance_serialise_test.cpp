// The saved form of one instance: its items in order, reading back into a placeholder the room
// code made, and records that are cut or claim more than they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/buffer.h"
#include "core/ref_array.h"
#include "run/run_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Slot ids of the two variables. The reader must restore each value under the id it was saved
// with.
constexpr int32_t kVarName = 100007;
constexpr int32_t kVarList = 100008;

// Each test saves an instance to bytes, may edit single items, and reads the bytes into a fresh
// placeholder. Items are four bytes wide until the variables begin, which lets the tests address
// them by number.
class InstanceSerialiseTest : public run_test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // Visible and not solid is the opposite of what the restore test gives its player, so
        // values taken from the object instead of the record would be noticed.
        auto a = run_test::Object("a");
        a.visible = true;
        a.solid = false;
        ASSERT_EQ(run_test::LoadObjects({a, run_test::Object("b")}), "");
    }
    static Bytes Save(CInstance* instance) {
        // Starts smaller than the shortest record checked here (184 bytes), so saving also
        // exercises growth. The position after writing is the record's length.
        IBuffer buffer(64, kBufferKindGrow, 1);
        EXPECT_TRUE(instance->Serialise(&buffer));
        return Bytes(buffer.data, buffer.data + buffer.position);
    }
    // A placeholder as the room code makes it, read from the bytes.
    CInstance* Read(const Bytes& bytes, bool expect_ok = true) {
        CInstance* placeholder = Loose(-1);
        // Sized exactly to the bytes, so reading past a cut record hits the end of the buffer.
        IBuffer buffer(static_cast<int32_t>(bytes.size()), kBufferKindFixed, 1);
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty()) std::memcpy(buffer.data, bytes.data(), bytes.size());
        EXPECT_EQ(placeholder->Deserialise(&buffer, true), expect_ok);
        return placeholder;
    }
    // Item n (1-based) of a record whose items are all four bytes.
    static int32_t Item(const Bytes& bytes, int n) {
        // Copied out, since a cast pointer into a byte vector would break the aliasing rules. Item
        // 31 starts at byte 30 * 4 = 120.
        int32_t v;
        std::memcpy(&v, &bytes[static_cast<size_t>(n - 1) * 4], 4);
        return v;
    }
    static float ItemF(const Bytes& bytes, int n) {
        float v;
        std::memcpy(&v, &bytes[static_cast<size_t>(n - 1) * 4], 4);
        return v;
    }
    static void SetItemF(Bytes* bytes, int n, float v) {
        std::memcpy(&(*bytes)[static_cast<size_t>(n - 1) * 4], &v, 4);
    }
    static void SetItem(Bytes* bytes, int n, int32_t v) {
        std::memcpy(&(*bytes)[static_cast<size_t>(n - 1) * 4], &v, 4);
    }

    // Needs an instance that has an object, as it walks that object's own list.
    static bool InObjectList(const CInstance* instance) {
        for (auto* node = instance->m_object->m_instances.First(); node; node = node->next)
            if (node->item == instance) return true;
        return false;
    }
    // Sets the first and last alarm, and creates a path state through SetPathPosition, so the
    // record contains the optional path items.
    CInstance* Player() {
        CInstance* p = Make(0, 100004, 30, 40);
        p->SetAlarm(0, 5);
        p->SetAlarm(11, 9);
        p->m_layerId = 12;
        p->SetPathPosition(0.5f);
        p->GetPathState()->pathIndex = 2;
        p->GetPathState()->timelineSpeed = 3;
        return p;
    }
};

TEST_F(InstanceSerialiseTest, TheItemsAreWrittenInOrderWithACurrentBox) {
    CInstance* p = Player();
    p->SetPosition(64, 48);  // marks the box dirty
    ASSERT_TRUE(p->m_instanceFlags & kInstanceBBoxDirty);
    const Bytes bytes = Save(p);
    // Saving brings the box up to date first, so the box items describe the position just set.
    EXPECT_FALSE(p->m_instanceFlags & kInstanceBBoxDirty);
    ASSERT_EQ(bytes.size(), 59u * 4);
    EXPECT_EQ(Item(bytes, 1), 100004);
    EXPECT_EQ(Item(bytes, 3), 0);
    EXPECT_EQ(ItemF(bytes, 14), 64);
    EXPECT_EQ(ItemF(bytes, 15), 48);
    // The box is not written in array order: items 27 to 30 hold elements 0, 2, 1 and 3.
    EXPECT_EQ(ItemF(bytes, 27), p->m_bbox[0]);
    EXPECT_EQ(ItemF(bytes, 28), p->m_bbox[2]);
    EXPECT_EQ(ItemF(bytes, 29), p->m_bbox[1]);
    EXPECT_EQ(ItemF(bytes, 30), p->m_bbox[3]);
    EXPECT_EQ(Item(bytes, 31), 0);
    // Alarm n is item 32 + n, so alarm 11 is item 43.
    EXPECT_EQ(Item(bytes, 32), 5);
    EXPECT_EQ(Item(bytes, 43), 9);
    // 1 says that a path state follows, in items 45 to 57. The layer and the variable count come
    // after it.
    EXPECT_EQ(Item(bytes, 44), 1);
    EXPECT_EQ(Item(bytes, 45), 2);
    EXPECT_EQ(ItemF(bytes, 46), 0.5f);
    EXPECT_EQ(ItemF(bytes, 57), 3);
    EXPECT_EQ(Item(bytes, 58), 12);
    EXPECT_EQ(Item(bytes, 59), 0);
}

TEST_F(InstanceSerialiseTest, WithoutAPathStateThePathItemsAreLeftOut) {
    CInstance* p = Make(1, 100005);
    const Bytes bytes = Save(p);
    // The 13 path items are gone, 59 - 13 = 46, and item 44 is 0 to tell the reader so.
    ASSERT_EQ(bytes.size(), 46u * 4);
    EXPECT_EQ(Item(bytes, 44), 0);
    EXPECT_EQ(Read(bytes)->m_pathState, nullptr);
}

TEST_F(InstanceSerialiseTest, APlaceholderTakesTheSavedStateAndKeepsItsOwnLayerBit) {
    CInstance* p = Player();
    // Changed from the object's settings: the player's state comes back, not the object's.
    p->m_instanceFlags = (p->m_instanceFlags & ~kInstanceVisible) | kInstanceSolid | kInstanceOnLayer;
    RValue_AssignString(p->FindOrAllocSlot(kVarName), "Mira");
    RValue list;
    list.arr = RefDynamicArrayOfRValue::New();
    list.flags = 0;
    list.kind = kValueArray;
    // Only element 1 is filled. Element 0 keeps its default, which must come back as the number 0.
    list.arr->Resize(2);
    RValue_AssignString(list.arr->ElementAt(1), "b");
    *p->FindOrAllocSlot(kVarList) = list;
    // Gives up the local hold on the array; the slot still has it for the save.
    RValue_Free(&list);
    Bytes bytes = Save(p);
    SetItemF(&bytes, 46, 1.5f);  // a path position only a direct edit can give
    SetItem(&bytes, 31, 1);      // persistent, though the flags say otherwise

    CInstance* loaded = Read(bytes);
    EXPECT_EQ(loaded->m_id, 100004);
    EXPECT_EQ(loaded->m_object, p->m_object);
    EXPECT_TRUE(InObjectList(loaded));
    EXPECT_FALSE(loaded->m_instanceFlags & kInstanceVisible);
    EXPECT_TRUE(loaded->m_instanceFlags & kInstanceSolid);
    // The saved flags had this bit set, but the placeholder's own, clear, is the one that counts.
    EXPECT_FALSE(loaded->m_instanceFlags & kInstanceOnLayer);
    EXPECT_TRUE(loaded->m_instanceFlags & kInstancePersistent);
    EXPECT_TRUE(loaded->m_instanceFlags & kInstanceBBoxDirty);
    EXPECT_EQ(loaded->m_x, 30);
    EXPECT_EQ(loaded->GetAlarm(11), 9);
    EXPECT_EQ(loaded->m_layerId, 12);
    ASSERT_NE(loaded->m_pathState, nullptr);
    // The edited 1.5 is clamped to 1 on reading.
    EXPECT_EQ(loaded->m_pathState->pathPosition, 1.0f);
    EXPECT_EQ(loaded->m_pathState->timelineSpeed, 3);
    // The placeholder takes the saved id without replacing the registered instance in the id map.
    EXPECT_EQ(InstanceIdMap_Find(100004), p);
    const RValue* name = loaded->FindSlot(kVarName);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(RValue_StringText(name), "Mira");
    const RValue* back = loaded->FindSlot(kVarList);
    ASSERT_EQ(back->Kind(), kValueArray);
    ASSERT_EQ(back->arr->Length(), 2);
    EXPECT_EQ(back->arr->ElementAt(0)->real, 0);
    EXPECT_STREQ(RValue_StringText(back->arr->ElementAt(1)), "b");
}

TEST_F(InstanceSerialiseTest, ADeactivatedRecordStaysOutOfTheObjectLists) {
    CInstance* p = Make(0, 100006);
    p->m_instanceFlags |= kInstanceFlagDeactivated;
    const Bytes bytes = Save(p);
    // The bytes already hold the flag. p is still in the live lists, so its own flag is cleared
    // again.
    p->m_instanceFlags &= ~kInstanceFlagDeactivated;
    EXPECT_FALSE(InObjectList(Read(bytes)));
}

TEST_F(InstanceSerialiseTest, CutOrOverclaimingRecordsAreRefused) {
    CInstance* p = Player();
    RValue_AssignString(p->FindOrAllocSlot(kVarName), "Mira");
    const Bytes bytes = Save(p);
    // Covers each shorter length, from an empty record to one byte short, including cuts inside an
    // item.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        Read(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)), false);
    Bytes overclaim = bytes;
    // Item 59 is the variable count, 1 in this record. A count of 2 runs past the end, and -1 must
    // be refused too, not taken as no variables.
    SetItem(&overclaim, 59, 2);
    Read(overclaim, false);
    SetItem(&overclaim, 59, -1);
    Read(overclaim, false);
}

}  // namespace
