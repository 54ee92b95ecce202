// The virtual-key table: slots, touches raising key and button edges, and its saved form.
#include "input/virtual_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "builtins/builtins_install.h"
#include "core/buffer.h"
#include "input/hooks.h"
#include "input/io_state.h"
#include "room/room_draw.h"

namespace {

// Drives the virtual-key table through whole input steps and checks the key and button edges that
// come out. A test fills records with Add, places touches with Touch, runs IO_Update and then
// reads the ordinary key and button queries. The table, the touch list and the GUI matrix are
// shared global state, so the fixture sets them up before each test and puts the matrix back
// afterwards. Saved and Load carry the table through an in-memory buffer for the tests of its
// saved form.
class VirtualKeys : public ::testing::Test {
protected:
    void SetUp() override {
        Input_InstallHooks();
        Builtins_InstallHooks();  // the GUI transform
        g_GuiInverseMatrix = Identity();
        IO_Init();
        IO_Update();
    }
    // The matrix is a global, so a scale set by one test would otherwise carry over into whatever
    // runs next.
    void TearDown() override {
        g_GuiInverseMatrix = Identity();
        IO_End();
    }

    static Matrix4x4 Identity() {
        Matrix4x4 m{};
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
        return m;
    }

    // Fills the first free record and returns a reference into the table itself, so callers can
    // still change flags or reserved words afterwards. Needs a free slot.
    static VirtualKeyRecord& Add(int32_t x, int32_t y, int32_t w, int32_t h, int32_t key,
                                 int32_t button = 0) {
        VirtualKeyRecord* k = IO_FindFreeVirtualKey();
        EXPECT_NE(k, nullptr);
        k->x = x;
        k->y = y;
        k->width = w;
        k->height = h;
        // The right and bottom edges are stored, not derived later, and lie just outside the key:
        // x 10 with width 20 gives right 30, and a touch at 30 misses.
        k->right = x + w;
        k->bottom = y + h;
        k->keyCode = key;
        k->mouseButton = button;
        // Finding a record does not claim it; nonzero flags do. Left at 0, the next Add would get
        // this same record.
        k->flags = 1;
        return *k;
    }

    // State -1 marks a touch not yet seen. IO_Update resets it to 0, so a finger held down has to
    // be placed again before every step.
    static void Touch(int slot, int32_t x, int32_t y) { IO_TouchList()[slot] = TouchEntry{-1, x, y, {0, 0}}; }
};

TEST_F(VirtualKeys, FreeSlotsDeleteAndRoomEndClear) {
    std::vector<VirtualKeyRecord*> taken;
    for (int i = 0; i < kVirtualKeyCount; ++i) {
        VirtualKeyRecord* k = IO_FindFreeVirtualKey();
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->index, i);
        // Claims the slot, so that the next search moves on to index i + 1.
        k->flags = 1;
        taken.push_back(k);
    }
    EXPECT_EQ(IO_FindFreeVirtualKey(), nullptr) << "a full table gives no record";
    // With handles 1..5 in use (the rest freed), deleting handle 5 makes it the next free one.
    for (int i = 5; i < kVirtualKeyCount; ++i) IO_DeleteVirtualKey(i);
    IO_DeleteVirtualKey(4);
    EXPECT_EQ(IO_FindFreeVirtualKey(), taken[4]);
    IO_DeleteVirtualKey(-1);  // out of range: ignored
    IO_DeleteVirtualKey(kVirtualKeyCount);
    // Any nonzero flags value should be cleared, not just the 1 used above.
    taken[4]->flags = 3;
    IO_ClearVirtualKeys();
    for (int i = 0; i < kVirtualKeyCount; ++i) EXPECT_EQ(IO_VirtualKeys()[i].flags, 0) << i;
}

TEST_F(VirtualKeys, TouchesRaisePressedDownAndReleasedOnTheirKey) {
    Add(10, 10, 20, 20, 65);    // key A over [10, 30) x [10, 30)
    Add(50, 10, 10, 10, 0, 1);  // device 0's left button
    Add(70, 10, 10, 10, 300);   // a code outside 0..255 drives nothing
    Add(90, 10, 10, 10, 0, 7);  // a button outside 1..5 drives nothing
    struct Step {
        int32_t x, y;  // the touch of this step; x < 0 for none
        bool pressed, down, released;
    };
    const Step steps[] = {
        {15, 15, true, false, false},                                 // a new touch lands
        {29, 29, false, true, false},                                 // touched again: held
        {-1, 0, false, false, true},                                  // no touch: released
        {-1, 0, false, false, false}, {30, 15, false, false, false},  // right and bottom are outside
        {10, 10, true, false, false},                                 // x and y are inside
    };
    for (const Step& s : steps) {
        if (s.x >= 0) Touch(3, s.x, s.y);
        IO_Update();
        EXPECT_EQ(IO_KeyPressed(65), s.pressed) << s.x << "," << s.y;
        // Down stays false in the step of the press and turns true only when the touch is
        // repeated, unlike a recorded real key, which reports both in its first step.
        EXPECT_EQ(IO_KeyDown(65), s.down) << s.x << "," << s.y;
        EXPECT_EQ(IO_KeyReleased(65), s.released) << s.x << "," << s.y;
        EXPECT_EQ(IO_TouchList()[3].state, 0) << "a seen touch is reset";
    }
    // Three touches in one step, one on each remaining record: x 55 lies in [50, 60), 75 in [70,
    // 80) and 95 in [90, 100).
    Touch(0, 55, 15);
    Touch(1, 75, 15);
    Touch(2, 95, 15);
    IO_Update();
    EXPECT_TRUE(IO_ButtonPressed(1, 0));
    for (int b = 2; b <= 5; ++b) EXPECT_FALSE(IO_ButtonPressed(b, 0)) << b;
    // The loop includes code 0, so the button records' key code 0 must not raise a key, and 44,
    // which 300 would become if cut to a byte. Key A is not touched in this step, so it has no
    // press either.
    for (int code = 0; code < kKeyCount; ++code) EXPECT_FALSE(IO_KeyPressed(code)) << code;
}

TEST_F(VirtualKeys, OnlyTheFirst32ActiveKeysAndTheGuiTransform) {
    for (int i = 0; i < 33; ++i) Add(i * 10, 0, 10, 10, 100 + i);
    IO_VirtualKeys()[5].flags = 0;  // freed: not touchable
    IO_VirtualKeys()[6].flags = 2;  // shown but not active
    for (int i = 0; i < 33; ++i) Touch(i, i * 10 + 5, 5);
    IO_Update();
    // Record 32 stays silent although only 31 records are active, so the inactive slots 5 and 6
    // make no room for it.
    for (int i = 0; i < 33; ++i) EXPECT_EQ(IO_KeyPressed(100 + i), i < 32 && i != 5 && i != 6) << i;

    // Window (41, 9) through a half scale is GUI (20.5, 4.5), truncated to (20, 4): key 2.
    g_GuiInverseMatrix.m[0][0] = g_GuiInverseMatrix.m[1][1] = 0.5f;
    Touch(0, 41, 9);
    IO_Update();
    // Key 2 was already pressed in the step before the scale changed, so the touch above only
    // holds it. A step without a touch is needed before the next one can count as a new press.
    IO_Update();  // released
    Touch(0, 41, 9);
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed(102));
    EXPECT_FALSE(IO_KeyPressed(104)) << "window x 41 untransformed would be key 4";
}

std::vector<uint8_t> Saved() {
    IBuffer buffer(16, kBufferKindGrow, 1);
    EXPECT_TRUE(IO_SaveState(&buffer));
    // Only the used bytes are copied; the buffer's allocation may be larger than what was written.
    return std::vector<uint8_t>(buffer.data, buffer.data + buffer.used_size);
}

// Reads the bytes back through IO_LoadState.
bool Load(std::vector<uint8_t> bytes) {
    IBuffer buffer(static_cast<int32_t>(bytes.size()), kBufferKindGrow, 1);
    if (!bytes.empty()) std::memcpy(buffer.data, bytes.data(), bytes.size());
    // The bytes were copied in directly, not through the buffer's own writes, so the used size has
    // to be set by hand.
    buffer.used_size = static_cast<int32_t>(bytes.size());
    return IO_LoadState(&buffer);
}

TEST_F(VirtualKeys, SavedStateRoundTripsAllRecords) {
    for (int i = 0; i < kVirtualKeyCount; ++i) {
        VirtualKeyRecord& k = Add(i, 2 * i, 3, 4, i % 7, i % 5);
        // Cycles through 1, 2 and 3 but never 0, since a record with flags 0 would be handed out
        // again by the next Add.
        k.flags = static_cast<uint16_t>(1 + i % 3);
        k.reserved[1] = i;
    }
    // A copy, because the table is cleared before loading and the loaded records are compared with
    // these byte by byte, index and reserved words included.
    std::vector<VirtualKeyRecord> before(IO_VirtualKeys(), IO_VirtualKeys() + kVirtualKeyCount);
    const std::vector<uint8_t> bytes = Saved();
    ASSERT_EQ(bytes.size(), 8u + kVirtualKeyCount * (4u + 40u));
    int32_t tag = 0, count = 0;
    std::memcpy(&tag, bytes.data(), 4);
    std::memcpy(&count, bytes.data() + 4, 4);
    EXPECT_EQ(tag, 852);
    EXPECT_EQ(count, kVirtualKeyCount);
    IO_ClearVirtualKeys();
    ASSERT_TRUE(Load(bytes));
    for (int i = 0; i < kVirtualKeyCount; ++i)
        EXPECT_EQ(std::memcmp(&before[i], &IO_VirtualKeys()[i], sizeof(VirtualKeyRecord)), 0) << i;
}

TEST_F(VirtualKeys, BadSavedStatesChangeNothing) {
    // One record in use, so a failed load that cleared the table would show up as a difference.
    Add(1, 2, 3, 4, 65).flags = 3;
    const std::vector<uint8_t> good = Saved();
    // Returns a copy of the good state with one 32-bit word replaced: offset 0 is the tag, offset
    // 4 the record count.
    auto with_word = [&](size_t at, int32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"another tag", with_word(0, 853)},
        {"a count above 128", with_word(4, 129)},
        {"a negative count", with_word(4, -1)},
        {"cut inside the last record", std::vector<uint8_t>(good.begin(), good.end() - 2)},
        {"nothing", {}},
    };
    std::vector<VirtualKeyRecord> before(IO_VirtualKeys(), IO_VirtualKeys() + kVirtualKeyCount);
    for (const Case& c : cases) {
        EXPECT_FALSE(Load(c.bytes)) << c.what;
        // The whole table is compared after each case. For the cut state this means that the
        // complete records ahead of the cut must not be applied either.
        for (int i = 0; i < kVirtualKeyCount; ++i)
            ASSERT_EQ(std::memcmp(&before[i], &IO_VirtualKeys()[i], sizeof(VirtualKeyRecord)), 0)
                << c.what << " " << i;
    }
    // The earlier form of the section (852 and no records) still loads, with every key freed.
    EXPECT_TRUE(Load({0x54, 0x03, 0, 0, 0, 0, 0, 0}));
    // The bytes 0x54, 0x03 are 852 in little-endian order (3 * 256 + 84), followed by a count of
    // 0. Record 0, in use until now, must be free, and every record keeps its own index.
    for (int i = 0; i < kVirtualKeyCount; ++i) {
        EXPECT_EQ(IO_VirtualKeys()[i].flags, 0);
        EXPECT_EQ(IO_VirtualKeys()[i].index, i);
    }
}

}  // namespace
