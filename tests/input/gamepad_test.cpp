// The gamepad table and its pads: defaults, the connection events, the button, axis-half and
// axis queries with threshold and dead zone, mappings owned by a pad or by the database.
#include "input/gamepad.h"

#include <gtest/gtest.h>

#include <string>

#include "core/memory_manager.h"
#include "data/data_install.h"
#include "data/ds_map.h"
#include "input/gamepad_mapping.h"
#include "input/hooks.h"
#include "net/async_load.h"
#include "net/net_install.h"

namespace {

// The table with `count` fresh pads, destroyed afterwards.
class GamepadTable : public testing::Test {
protected:
    void SetUp() override {
        testing::internal::CaptureStdout();
        Gamepad_SetCount(4);
        for (int i = 0; i < 4; ++i) Gamepad_Set(i, new CGamepad(16, 4));
        testing::internal::GetCapturedStdout();
        Data_InstallHooks();
        Net_InstallHooks();
    }
    void TearDown() override {
        Drain();
        testing::internal::CaptureStdout();
        for (int i = 0; i < Gamepad_GetCount(); ++i) delete Gamepad_Get(i);
        Gamepad_SetCount(0);
        testing::internal::GetCapturedStdout();
    }

    // The posted system events as "type/index" texts, taken off the asynchronous list.
    static std::vector<std::string> Drain() {
        std::vector<std::string> events;
        Async_FindRequest(
            [](HTTP_REQ_CONTEXT* record, void* context) {
                auto* posted = static_cast<AsyncPostedEvent*>(record->userData);
                CDS_Map* map = posted ? DsMap_Get(posted->mapId) : nullptr;
                if (!map || posted->kind != kAsyncSystem) return false;
                RValue type_key, index_key;
                RValue_InitString(&type_key, "event_type");
                RValue_InitString(&index_key, "pad_index");
                const DsMapEntry* type = map->Find(type_key);
                const DsMapEntry* index = map->Find(index_key);
                std::string text = type ? RValue_StringText(&type->value) : "?";
                text += "/" + std::to_string(index ? static_cast<int>(index->value.real) : -99);
                static_cast<std::vector<std::string>*>(context)->push_back(text);
                RValue_Free(&type_key);
                RValue_Free(&index_key);
                return false;
            },
            &events);
        HandleAsyncEvents();  // delivers and frees them
        return events;
    }

    static CGamepad& Pad(int i) { return *Gamepad_Get(i); }
    // Sets the current values of a pad directly (previous ones become the old current ones).
    static void Values(CGamepad& pad, std::vector<float> buttons, std::vector<float> axes) {
        buttons.resize(pad.buttonCount);
        axes.resize(pad.axisCount);
        pad.UpdateState(buttons.data(), axes.data(), nullptr);
    }
};

TEST_F(GamepadTable, NewPadsStartAtTheirDefaults) {
    const CGamepad& pad = Pad(0);
    EXPECT_FALSE(pad.connected);
    EXPECT_EQ(pad.buttonCount, 16);
    EXPECT_EQ(pad.axisCount, 4);
    EXPECT_EQ(pad.hatCount, 0);
    EXPECT_FLOAT_EQ(pad.buttonThreshold, 0.5f);
    EXPECT_FLOAT_EQ(pad.axisDeadZone, 0.0f);
    EXPECT_FLOAT_EQ(pad.vibrationLeft, 0.0f);
    EXPECT_EQ(pad.optionCapacity, 0);
    EXPECT_EQ(pad.mapping, nullptr);
    EXPECT_EQ(pad.guidText, nullptr);
    EXPECT_STREQ(pad.description, "");
    EXPECT_EQ(pad.ButtonCount(), 0);  // not connected
}

TEST_F(GamepadTable, SetCountLogsEveryAttemptAndKeepsPads) {
    CGamepad* first = Gamepad_Get(0);
    testing::internal::CaptureStdout();
    Gamepad_SetCount(4);
    Gamepad_SetCount(6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Attempting to set gamepadcount to 4\nAttempting to set gamepadcount to 6\n");
    EXPECT_EQ(Gamepad_GetCount(), 6);
    EXPECT_EQ(Gamepad_Get(0), first);
    EXPECT_EQ(Gamepad_Get(5), nullptr);
    EXPECT_EQ(Gamepad_Get(6), nullptr);
    EXPECT_EQ(Gamepad_Get(-1), nullptr);
    EXPECT_EQ(Gamepad_IndexOf(first), 0);
}

TEST_F(GamepadTable, ConnectionChangesPostOneEventEachAndDisconnectClears) {
    CGamepad& pad = Pad(2);
    pad.SetConnected(true);
    pad.SetConnected(true);
    EXPECT_EQ(Drain(), std::vector<std::string>{"gamepad discovered/2"});
    Values(pad, {1.0f}, {0.7f});
    pad.SetConnected(false);
    EXPECT_EQ(Drain(), std::vector<std::string>{"gamepad lost/2"});
    EXPECT_FLOAT_EQ(pad.currentButtons[0], 0.0f);
    EXPECT_FLOAT_EQ(pad.previousAxes[0], 0.0f);
    // Disconnecting a disconnected pad posts nothing but still clears it.
    Values(pad, {1.0f}, {});
    pad.SetConnected(false);
    EXPECT_TRUE(Drain().empty());
    EXPECT_FLOAT_EQ(pad.currentButtons[0], 0.0f);
    // After a restart every connected pad is announced again, in table order.
    Pad(3).SetConnected(true);
    Pad(1).SetConnected(true);
    Drain();
    Gamepad_AnnounceConnected();
    EXPECT_EQ(Drain(), (std::vector<std::string>{"gamepad discovered/1", "gamepad discovered/3"}));
}

TEST_F(GamepadTable, ButtonQueriesWithThresholdAndAxisHalves) {
    CGamepad& pad = Pad(0);
    pad.axisDeadZone = 0.1f;
    Values(pad, {0.0f, 0.5f, 1.0f}, {0.0f, -0.8f, -0.05f});
    Values(pad, {1.0f, 0.49f, 1.0f}, {0.9f, -0.2f, -0.05f});
    EXPECT_TRUE(pad.ButtonDown(0));
    EXPECT_TRUE(pad.ButtonPressed(0));
    EXPECT_FALSE(pad.ButtonDown(1));
    EXPECT_TRUE(pad.ButtonReleased(1));  // 0.5 counted as down on the step before
    EXPECT_TRUE(pad.ButtonDown(2));
    EXPECT_FALSE(pad.ButtonPressed(2));
    EXPECT_FALSE(pad.ButtonDown(16));
    EXPECT_FALSE(pad.ButtonDown(-1));
    EXPECT_FLOAT_EQ(pad.ButtonValue(-5), 0.0f);
    EXPECT_FLOAT_EQ(pad.ButtonValue(2), 1.0f);
    const int positive0 = kGamepadButtonAxisBit | 0;
    const int negative1 = kGamepadButtonAxisBit | kGamepadButtonNegativeBit | 1;
    EXPECT_TRUE(pad.ButtonDown(positive0));
    EXPECT_TRUE(pad.ButtonPressed(positive0));
    EXPECT_FLOAT_EQ(pad.ButtonValue(negative1), 0.2f);
    EXPECT_FALSE(pad.ButtonDown(negative1));
    EXPECT_TRUE(pad.ButtonReleased(negative1));  // 0.8 before
    // Bit 14 is ignored; an axis past the count reads 0.
    EXPECT_FLOAT_EQ(pad.ButtonValue(positive0 | kGamepadButtonIgnoredBit), 0.9f);
    EXPECT_FLOAT_EQ(pad.ButtonValue(kGamepadButtonAxisBit | 9), 0.0f);
    // A slightly negative value inside the dead zone reads as itself on the positive half.
    EXPECT_FLOAT_EQ(pad.ButtonValue(kGamepadButtonAxisBit | 2), -0.05f);
    EXPECT_FLOAT_EQ(pad.ButtonValue(kGamepadButtonAxisBit | kGamepadButtonNegativeBit | 2), 0.0f);
}

TEST_F(GamepadTable, AxisValueWithDeadZoneNegationAndButtons) {
    CGamepad& pad = Pad(0);
    const struct {
        float deadZone, value, expected;
    } cases[] = {{0.2f, 0.6f, 0.5f}, {0.2f, -0.1f, 0.0f},  {0.2f, -0.6f, -0.5f}, {1.0f, 0.01f, 0.0f},
                 {1.0f, 1.0f, 1.0f}, {0.0f, -0.3f, -0.3f}, {-1.0f, 0.4f, 0.4f}};
    for (const auto& c : cases) {
        pad.axisDeadZone = c.deadZone;
        Values(pad, {}, {c.value});
        EXPECT_NEAR(pad.AxisValue(0), c.expected, 1e-6) << c.deadZone << " " << c.value;
    }
    pad.axisDeadZone = 0.0f;
    Values(pad, {0, 0, 0, 0.75f}, {0, 0, 0.25f, 0});
    EXPECT_FLOAT_EQ(pad.AxisValue(kGamepadAxisNegatedBit + 2), -0.25f);
    EXPECT_FLOAT_EQ(pad.AxisValue(kGamepadButtonAxisBit + 3), 0.75f);
    EXPECT_FLOAT_EQ(pad.AxisValue(kGamepadButtonAxisBit + 99), 0.0f);
    EXPECT_FLOAT_EQ(pad.AxisValue(4), 0.0f);
    EXPECT_FLOAT_EQ(pad.AxisValue(-1), 0.0f);
    EXPECT_EQ(pad.HatValue(0), 0);
    EXPECT_EQ(pad.HatValue(-1), 0);
}

TEST_F(GamepadTable, CountsResizeKeepingValues) {
    CGamepad& pad = Pad(0);
    Values(pad, {0, 1, 0, 1}, {0.5f, 0.25f});
    pad.SetCounts(2, 6, 1);
    EXPECT_EQ(pad.buttonCount, 2);
    EXPECT_EQ(pad.axisCount, 6);
    EXPECT_EQ(pad.hatCount, 1);
    EXPECT_FLOAT_EQ(pad.currentButtons[1], 1.0f);
    EXPECT_FLOAT_EQ(pad.currentAxes[1], 0.25f);
    EXPECT_FLOAT_EQ(pad.currentAxes[5], 0.0f);
    const int32_t hats[1] = {3};
    pad.UpdateState(nullptr, nullptr, hats);
    EXPECT_EQ(pad.HatValue(0), 3);
    EXPECT_FLOAT_EQ(pad.currentButtons[1], 1.0f);  // a missing array leaves the values
}

TEST_F(GamepadTable, GuidTextAndMappingsOwnedByThePadOrTheDatabase) {
    CGamepad& pad = Pad(0);
    const std::string line = "0500000000000000abcd000000000000,database pad,a:b1\n";
    GamepadMapping_AddFromText(line.data(), line.size());
    const uint8_t guid[16] = {5, 0, 0, 0, 0, 0, 0, 0, 0xab, 0xcd};
    pad.SetGuid(guid);
    EXPECT_STREQ(pad.guidText, "0500000000000000abcd000000000000");
    ASSERT_NE(pad.mapping, nullptr);
    GamepadMapping* shared = pad.mapping;
    EXPECT_EQ(shared->inDatabase, 1);
    pad.RemoveMapping();  // never frees a database record
    EXPECT_EQ(pad.mapping, nullptr);
    EXPECT_STREQ(GamepadMapping_Find(guid)->name, "database pad");
    EXPECT_EQ(pad.GetMappingText(), nullptr);

    pad.TestMapping("g,own,b:b2");
    ASSERT_NE(pad.mapping, nullptr);
    EXPECT_EQ(pad.mapping->inDatabase, 0);
    char* text = pad.GetMappingText();
    EXPECT_STREQ(text, "g,own,platform:linux,b:b2,");
    MemoryManager::Free(text);
    pad.TestMapping("nocomma");  // the owned one is deleted, nothing replaces it
    EXPECT_EQ(pad.mapping, nullptr);
    pad.TestMapping("g,own again,");
    pad.SetGuid(guid);  // deletes the owned mapping (the sanitizer build sees a leak otherwise)
    EXPECT_EQ(pad.mapping, shared);
}

TEST_F(GamepadTable, DescriptionVibrationAndOptions) {
    CGamepad& pad = Pad(0);
    pad.SetDescription("Test Pad");
    EXPECT_STREQ(pad.description, "Test Pad");
    pad.SetDescription(nullptr);
    EXPECT_STREQ(pad.description, "Test Pad");
    const std::string long_text(700, 'x');
    pad.SetDescription(long_text.c_str());
    EXPECT_EQ(std::string(pad.description), std::string(511, 'x'));  // keeps its terminator
    pad.SetVibration(-0.5f, 1.5f);
    EXPECT_FLOAT_EQ(pad.vibrationLeft, 0.0f);
    EXPECT_FLOAT_EQ(pad.vibrationRight, 1.0f);
    pad.SetVibration(0.25f, 0.75f);
    EXPECT_FLOAT_EQ(pad.vibrationLeft, 0.25f);
    EXPECT_EQ(pad.FindOption("anything"), nullptr);
    EXPECT_FALSE(pad.SetOption("anything", RValue_Real(1.0)));
}

TEST_F(GamepadTable, OptionsAreFoundIgnoringCaseAndHoldCopies) {
    // No code of the runtime adds options; a table made here checks the lookup and the copy.
    CGamepad& pad = Pad(0);
    pad.optionCapacity = 2;
    pad.options = static_cast<GamepadOption*>(
        MemoryManager::Alloc(sizeof(GamepadOption) * 2, __FILE__, __LINE__, true));
    pad.options[1].name = String_Duplicate("Rumble");
    RValue_MakeUndefined(&pad.options[0].value);
    RValue_MakeUndefined(&pad.options[1].value);
    EXPECT_EQ(pad.FindOption("rUMBLE"), &pad.options[1]);
    EXPECT_EQ(pad.FindOption(nullptr), nullptr);
    RValue text;
    RValue_InitString(&text, "strong");
    EXPECT_TRUE(pad.SetOption("rumble", text));
    RValue_Free(&text);
    EXPECT_STREQ(RValue_StringText(&pad.options[1].value), "strong");
    EXPECT_TRUE(pad.options[1].inUse);
    pad.Clear();  // empties the table
    EXPECT_EQ(pad.options[1].name, nullptr);
    EXPECT_EQ(pad.FindOption("rumble"), nullptr);
}

}  // namespace
