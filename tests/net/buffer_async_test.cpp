// Asynchronous buffer saves and loads, driven through the request list as the frame would.
#include "net/buffer_async.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/hooks.h"
#include "core/save_area_fixture.h"
#include "data/buffer_builtins.h"
#include "data/buffer_table.h"
#include "data/ds_map.h"
#include "net/async_load.h"
#include "net/hooks.h"
#include "support/script_error_catch.h"

namespace {

using ::testing::HasSubstr;

RValue R(double v) {
    return RValue_Real(v);
}

// What one raised event's async_load map held.
struct Event {
    int32_t kind;
    double id;
    double status;
    double error;
};

std::vector<Event> g_events;

// Returns -999 for a missing key, a value no expectation here asks for, so an absent key cannot
// pass as 0 or 1. The lookup name is a temporary string that has to be freed again; the entry
// found does not depend on it.
double MapReal(CDS_Map* map, const char* key) {
    RValue name;
    RValue_InitString(&name, key);
    const DsMapEntry* entry = map->Find(name);
    RValue_Free(&name);
    return entry ? entry->value.real : -999;
}

// Stands in for PerformAsyncEvent. The map is read while the event is being raised, and its values
// are copied into g_events. If the map is missing, the assertion returns before anything is
// recorded, so the size checks in the tests fail as well.
void RecordEvent(int32_t kind) {
    CDS_Map* map = DsMap_Get(AsyncLoadMapId);
    ASSERT_NE(map, nullptr);
    g_events.push_back({kind, MapReal(map, "id"), MapReal(map, "status"), MapReal(map, "error")});
}

class BufferAsync : public tessel_test::GameFilesTest {
protected:
    // The leftovers of earlier tests go first, so buffer ids begin at 0 again;
    // OptionsAndReleaseMessages counts on that. Both hooks are then pointed at the recorders.
    void SetUp() override {
        GameFilesTest::SetUp();
        Buffer_FreeAll();
        BufferAsync_Reset();
        g_events.clear();
        console_.clear();
        PerformAsyncEvent = RecordEvent;
        // The lambda captures nothing and can still write to console_, because that member is
        // static.
        g_DebuggerConsoleOutput = [](const char* text) { console_ += text; };
    }
    // The hooks are replaced before the cleanup, so nothing printed or raised below reaches the
    // recorders. Requests are cleared ahead of the buffers, since a pending load holds a count on
    // its buffer.
    void TearDown() override {
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        PerformAsyncEvent = [](int32_t) {};
        Async_ClearRequests();
        BufferAsync_Reset();
        for (RValue& text : texts_) RValue_Free(&text);
        Buffer_FreeAll();
        GameFilesTest::TearDown();
    }
    // texts_ keeps the string that TearDown frees, so callers never free the result. It is
    // returned by value because several S calls in one argument list can make the vector move its
    // elements.
    RValue S(const char* text) {
        texts_.emplace_back();
        RValue_InitString(&texts_.back(), text);
        return texts_.back();
    }
    // The arguments are copied to a vector because handlers take a writable array. A result that
    // is not a number, or was never set, comes back as -999, distinct from the -1 that calls
    // inside a group return.
    double Call(BuiltinHandler handler, std::initializer_list<RValue> arguments) {
        RValue result = RValue_Undefined();
        std::vector<RValue> args(arguments);
        handler(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result.Kind() == kValueNumber ? result.real : -999;
    }
    int32_t NewBuffer(const std::string& bytes) {
        const int32_t id = Buffer_Create(static_cast<int32_t>(bytes.size()), kBufferKindGrow, 1);
        Buffer_WriteBytes(id, bytes.data(), static_cast<int32_t>(bytes.size()));
        return id;
    }
    // Takes used_size rather than the allocated size, so a grown buffer shows just what was
    // written. The id must name a live buffer, as the pointer is not checked.
    std::string Content(int32_t id) {
        const IBuffer* b = Buffer_Get(id);
        return std::string(reinterpret_cast<const char*>(b->data), static_cast<size_t>(b->used_size));
    }
    static inline std::string console_;

private:
    std::vector<RValue> texts_;
};

TEST_F(BufferAsync, SavesOutsideAGroupAreOneRequestEach) {
    const int32_t id = NewBuffer("abcdef");
    const double first = Call(F_BufferSaveAsync, {R(id), S("a.dat"), R(0), R(6)});
    // Offset 2 with a size of 99 runs past the six bytes held. The size is cut to the four that
    // remain, which is why b.dat is expected to hold "cdef".
    const double second = Call(F_BufferSaveAsync, {R(id), S("b.dat"), R(2), R(99)});
    EXPECT_GE(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(Async_CountRequests(), 2);
    Buffer_Get(id)->data[0] = 'X';  // the bytes were taken at the call
    HandleAsyncEvents();
    // Requests go to the head of the request list, so the newer one is delivered first.
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].kind, 72);
    EXPECT_EQ(g_events[0].id, second);
    EXPECT_EQ(g_events[0].status, 1);
    EXPECT_EQ(g_events[0].error, 0);
    EXPECT_EQ(g_events[1].kind, 72);
    EXPECT_EQ(g_events[1].id, first);
    // Outside a group the files land in the "default" folder; a named group uses its own name
    // there.
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("default/a.dat")), "abcdef");
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("default/b.dat")), "cdef");
    EXPECT_EQ(Async_CountRequests(), 0);
}

TEST_F(BufferAsync, GroupsSaveAndLoadUnderTheirName) {
    const int32_t id = NewBuffer("saved bytes");
    Call(F_BufferAsyncGroupBegin, {S("save1")});
    // Inside a group a save returns -1 and makes no request. The single id comes from the group
    // end, and one event then covers both files.
    EXPECT_EQ(Call(F_BufferSaveAsync, {R(id), S("a.dat"), R(0), R(11)}), -1);
    EXPECT_EQ(Call(F_BufferSaveAsync, {R(id), S("b.dat"), R(0), R(5)}), -1);
    EXPECT_EQ(Async_CountRequests(), 0);
    const double request = Call(F_BufferAsyncGroupEnd, {});
    EXPECT_GE(request, 0);
    HandleAsyncEvents();
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].id, request);
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("save1/a.dat")), "saved bytes");
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("save1/b.dat")), "saved");

    // a.dat is found in the group; c.dat only on its own.
    Put(SaveFile("c.dat"), "plain");
    const int32_t into_a = Buffer_Create(0, kBufferKindGrow, 1);
    const int32_t into_c = Buffer_Create(0, kBufferKindGrow, 1);
    Call(F_BufferAsyncGroupBegin, {S("save1")});
    // The load writes at offset 2 and the size of -1 takes the whole file. The 11 bytes of "saved
    // bytes" therefore follow two zero bytes, 13 in all.
    Call(F_BufferLoadAsync, {R(into_a), S("a.dat"), R(2), R(-1)});
    Call(F_BufferLoadAsync, {R(into_c), S("c.dat"), R(0), R(-1)});
    const double load = Call(F_BufferAsyncGroupEnd, {});
    // The files are listed in the reverse of the order they were added: a.dat went in first and is
    // checked last.
    EXPECT_THAT(console_, HasSubstr("LOAD: checking file c.dat\nLOAD: checking file a.dat\n"
                                    "LOAD: numFiles 2, numBundleFiles 0\n"));
    HandleAsyncEvents();
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[1].id, load);
    EXPECT_EQ(g_events[1].status, 1);
    EXPECT_EQ(Content(into_a), std::string("\0\0saved bytes", 13));
    EXPECT_EQ(Content(into_c), "plain");
}

TEST_F(BufferAsync, APendingLoadHoldsItsBufferUntilItsEvent) {
    const int32_t id = Buffer_Create(4, kBufferKindFixed, 1);
    // A missing file is no error at the call: the request gets its id and the failure arrives as
    // status 0.
    EXPECT_GE(Call(F_BufferLoadAsync, {R(id), S("missing.dat"), R(0), R(-1)}), 0);
    EXPECT_THAT(console_, HasSubstr("LOAD: numFiles 1, numBundleFiles 0\n"));
    // Delete and resize are both refused while the count is 1. Once the event has been raised the
    // count is 0 and the same delete goes through.
    EXPECT_THAT(ScriptErrorOf([&] { Call(F_BufferDelete, {R(id)}); }),
                HasSubstr("Cannot delete buffer, it's in use by 1 others"));
    EXPECT_THAT(ScriptErrorOf([&] {
                    Call(F_BufferResize, {R(id), R(64)});
                }),
                HasSubstr("Cannot resize buffer, it's in use by 1 others"));
    HandleAsyncEvents();
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].status, 0);  // a missing file still raises the event
    EXPECT_EQ(g_events[0].error, 0);
    EXPECT_EQ(Buffer_Get(id)->reference_count, 0);
    Call(F_BufferDelete, {R(id)});
    EXPECT_EQ(Buffer_Get(id), nullptr);

    // A buffer freed while its load is pending goes with the load's completion.
    const int32_t freed = Buffer_Create(4, kBufferKindFixed, 1);
    Call(F_BufferLoadAsync, {R(freed), S("missing.dat"), R(0), R(-1)});
    // Unlike the script-level delete above, Buffer_Free raises no error for a buffer in use. The
    // load's count keeps it until the pass below, after which no buffer may be left, the first one
    // having been deleted already.
    Buffer_Free(freed);
    HandleAsyncEvents();
    EXPECT_EQ(Buffer_CountLive(nullptr), 0);
}

TEST_F(BufferAsync, NamesThatClimbOutFailInsideTheSaveArea) {
    const int32_t id = NewBuffer("x");
    // Planted so that the load has something to find: had the climbing name reached it, the buffer
    // would no longer hold "x".
    Put(Home() + "/.config/secret.dat", "secret");
    Call(F_BufferSaveAsync, {R(id), S("../../escape.dat"), R(0), R(1)});
    Call(F_BufferLoadAsync, {R(id), S("../../secret.dat"), R(0), R(-1)});
    HandleAsyncEvents();
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].status, 0);
    EXPECT_EQ(g_events[1].status, 0);
    EXPECT_FALSE(std::filesystem::exists(Home() + "/.config/escape.dat"));
    EXPECT_EQ(Content(id), "x");
    // The option is kept but never switches the mapping off.
    Call(F_BufferAsyncGroupOption, {S("temprloc"), S("/")});
    EXPECT_STREQ(BufferAsync_GetOptionText("temprloc"), "/");
    Call(F_BufferSaveAsync, {R(id), S("/tmp/escape.dat"), R(0), R(1)});
    HandleAsyncEvents();
    // A file of that name may exist in /tmp for other reasons, so the check fails only if it holds
    // exactly the byte saved here.
    EXPECT_FALSE(std::filesystem::exists("/tmp/escape.dat") &&
                 tessel_test::ReadFileText("/tmp/escape.dat") == "x");
}

TEST_F(BufferAsync, GroupErrorsInOrder) {
    const int32_t id = NewBuffer("abc");
    EXPECT_THAT(ScriptErrorOf([&] { Call(F_BufferAsyncGroupEnd, {}); }),
                HasSubstr("no matching buffer_group_begin"));
    EXPECT_THAT(ScriptErrorOf([&] { Call(F_BufferAsyncGroupBegin, {S("bad name")}); }),
                HasSubstr("Group name should not contain whitespace or slash characters."));
    for (const char* bad : {"a/b", "a\\b", "a\tb", "a\nb", "a\rb"}) {
        // ScriptErrorOf gives an empty string when no error was raised, so any message at all
        // passes.
        EXPECT_NE(ScriptErrorOf([&] { Call(F_BufferAsyncGroupBegin, {S(bad)}); }), "") << bad;
    }
    Call(F_BufferAsyncGroupBegin, {S("g")});
    EXPECT_THAT(ScriptErrorOf([&] { Call(F_BufferAsyncGroupBegin, {S("h")}); }),
                HasSubstr("only one buffer group at a time"));
    // Ending an empty group is an error that leaves the group open, as the next save shows by
    // joining it.
    EXPECT_THAT(ScriptErrorOf([&] { Call(F_BufferAsyncGroupEnd, {}); }),
                HasSubstr("no content in group to save"));
    Call(F_BufferSaveAsync, {R(id), S("a.dat"), R(0), R(3)});  // the group is still open
    EXPECT_THAT(ScriptErrorOf([&] {
                    Call(F_BufferLoadAsync, {R(id), S("a.dat"), R(0), R(-1)});
                }),
                HasSubstr("mixing async save and loads in the same group"));
    // The refused load must not leave a count behind. The save in the group holds none either,
    // because its bytes were copied at the call.
    EXPECT_EQ(Buffer_Get(id)->reference_count, 0);
    EXPECT_THAT(ScriptErrorOf([&] {
                    // An error for a bad index leaves the open group as it was: the save of a.dat
                    // is still in it and the group end returns a request id.
                    Call(F_BufferSaveAsync, {R(30), S("a.dat"), R(0), R(3)});
                }),
                HasSubstr("Illegal Buffer Index 30"));
    EXPECT_GE(Call(F_BufferAsyncGroupEnd, {}), 0);

    // Bundle and saved files in one load group: refused, the counts lowered again.
    Put(BundleFile("bundled.dat"), "b");
    Put(SaveFile("saved.dat"), "s");
    Call(F_BufferAsyncGroupBegin, {S("")});
    // Both loads are accepted here, and the mix is refused only at the group end. Each load takes
    // its own count on the same buffer, hence the 2 below.
    Call(F_BufferLoadAsync, {R(id), S("bundled.dat"), R(0), R(-1)});
    Call(F_BufferLoadAsync, {R(id), S("saved.dat"), R(0), R(-1)});
    EXPECT_EQ(Buffer_Get(id)->reference_count, 2);
    EXPECT_THAT(ScriptErrorOf([&] { Call(F_BufferAsyncGroupEnd, {}); }),
                HasSubstr("Do not mix buffer loads from bundle and savedata in one group."));
    EXPECT_EQ(Buffer_Get(id)->reference_count, 0);
    EXPECT_THAT(console_, HasSubstr("LOAD: numFiles 2, numBundleFiles 1\n"));
    Call(F_BufferAsyncGroupBegin, {S("next")});  // the group was closed
}

TEST_F(BufferAsync, OptionsAndReleaseMessages) {
    EXPECT_EQ(Call(F_BufferAsyncGroupOption, {S("subtitle"), S("Slot 1")}), 1);
    EXPECT_EQ(Call(F_BufferAsyncGroupOption, {S("slottitle"), S("Vesper")}), 1);
    EXPECT_EQ(Call(F_BufferAsyncGroupOption, {S("showdialog"), R(1)}), 1);
    // A result of 0 does not mean the option was dropped: the size reads back as 4096 below. Only
    // "colour" is reported as unknown.
    EXPECT_EQ(Call(F_BufferAsyncGroupOption, {S("saveslotsize"), R(4096)}), 0);
    EXPECT_EQ(Call(F_BufferAsyncGroupOption, {S("accountindex"), R(2)}), 0);
    EXPECT_EQ(Call(F_BufferAsyncGroupOption, {S("colour"), R(2)}), 0);
    EXPECT_THAT(console_, HasSubstr("unknown option colour passed to F_BUFFER_Async_Group_Option\n"));
    EXPECT_STREQ(BufferAsync_GetOptionText("subtitle"), "Slot 1");
    EXPECT_EQ(BufferAsync_GetOption("showdialog"), 1);
    EXPECT_EQ(BufferAsync_GetOption("saveslotsize"), 4096);
    const int32_t id = NewBuffer("abc");
    Call(F_BufferAsyncGroupBegin, {S("g")});
    Call(F_BufferSaveAsync, {R(id), S("a.dat"), R(0), R(3)});
    Call(F_BufferAsyncGroupEnd, {});
    // The 2 set above is gone after a group has been begun and ended, so an option has to be set
    // again for a later group.
    EXPECT_EQ(BufferAsync_GetOption("accountindex"), -1);

    console_.clear();
    // Three failures with a message each: a live buffer whose count is already 0, an index outside
    // the table, and an index in the table with no buffer. The last text expects index 1, so id
    // must be 0.
    Buffer_Release(id);
    Buffer_Release(500);
    Buffer_Release(id + 1);
    EXPECT_EQ(console_,
              "Decrementing buffer ref count to less than zero\n"
              "Attempting to dec buffer ref count on buffer with invalid index 500\n"
              "Attempting to dec buffer ref count on buffer that doesn't exist index: 1\n");
}

}  // namespace
