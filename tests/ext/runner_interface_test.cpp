// The runner interface table: its layout, the probe library using its copy later from its own
// functions, and the adapters with the ids, buffers, sizes and texts a library may pass back.
#include "ext/runner_interface.h"
#include "draw/sprite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "core/console.h"
#include "core/file_support.h"
#include "core/mutex.h"
#include "core/object_base.h"
#include "core/ref_array.h"
#include "core/save_area.h"
#include "data/buffer_table.h"
#include "data/ds_map.h"
#include "ext/extension_calls.h"
#include "ext_test_support.h"
#include "net/async_load.h"
#include "net/hooks.h"
#include "net/http_request.h"
#include "support/http_peer.h"
#include "support/script_error_catch.h"
#include "support/waiting.h"

namespace ext_test {
namespace {

// The tests look at the interface table from three sides: its entries are compared by position
// with the runner's functions, the probe library calls through the copy it keeps, and the adapters
// are called directly with unknown ids, null names and short buffers. This helper views the struct
// as an array of pointers so that entries can be checked by number. Posted events are queued and
// reach g_events only when HandleAsyncEvents runs. SetUp therefore installs the hooks before a
// table is filled, and tests run a pass before they look for events.
void* const* Entries(const HbRunnerInterface& table) {
    return reinterpret_cast<void* const*>(&table);
}

// Holds the kinds of the delivered events in order of arrival. It is global because the hook set
// in SetUp is a lambda without captures and cannot reach the fixture.
std::vector<int> g_events;

class RunnerInterfaceTest : public ExtTest {
protected:
    void SetUp() override {
        ExtTest::SetUp();
        // Requests left from earlier work are dropped before the recording hook goes in, so they
        // cannot appear among this test's events.
        Async_ClearRequests();
        g_events.clear();
        PerformAsyncEvent = [](int32_t kind) { g_events.push_back(kind); };
        Extension_PostMapEvent = Async_PostMapEvent;
        Extension_PostMapBufferEvent = Async_PostMapBufferEvent;
        Extension_AsyncRequestIdAddress = [] { return &g_AsyncRequestId; };
    }
    void TearDown() override {
        // The recording hook is replaced first, so nothing that happens during the clean-up is
        // recorded. The base class, set up first, is torn down last.
        PerformAsyncEvent = [](int32_t) {};
        Async_ClearRequests();
        Buffer_FreeAll();
        ExtTest::TearDown();
    }

    // Binds and runs the probe's initialiser, as preparing does for its file.
    const HbRunnerInterface* InitialisedProbe() {
        // The initialiser has C++ linkage, so it is looked up by its mangled name, which encodes
        // the parameter types. Renaming HbRunnerInterface or changing the size parameter's type
        // changes this string, and the cast below must agree with it.
        const int index = External_Define("libextprobe.so", "_Z21HbExtensionInitialisePK17HbRunnerInterfacem",
                                          0, 0, nullptr, 0);
        EXPECT_GE(index, 0) << Captured();
        HbRunnerInterface table;
        RunnerInterface_Fill(&table);
        // The initialiser takes a table and a size, which no fixed signature offers, so it is
        // called through the raw pointer of its record and not through NativeLib_Call.
        reinterpret_cast<void (*)(const HbRunnerInterface*, unsigned long)>(
            NativeFunction_Get(index)->function)(&table, sizeof table);
        std::memset(&table, 0xA5, sizeof table);  // the caller's table is gone after the call
        // The returned pointer is the library's own copy. The local table was overwritten just
        // before, so a library that kept only the address would fail on its next use.
        return Probe<const HbRunnerInterface* (*)()>("Probe_Table")();
    }
};

TEST_F(RunnerInterfaceTest, TheTableHoldsEightyNineEntriesInItsOrder) {
    HbRunnerInterface table;
    RunnerInterface_Fill(&table);
    void* const* e = Entries(table);
    // 89 pointers of 8 bytes make 712. A library built against this layout finds its functions by
    // offset, so an added, removed or moved entry breaks it.
    EXPECT_EQ(sizeof table, 712u);
    EXPECT_EQ(e[0], reinterpret_cast<void*>(&Console_Printf));
    EXPECT_EQ(e[18], reinterpret_cast<void*>(&RValue_AsReal));
    // Entry 31 is deliberately null and still takes up its slot, so the entries after it keep
    // their positions. The loop at the end skips it.
    EXPECT_EQ(e[31], nullptr);
    ASSERT_NE(e[54], nullptr);
    // Entries 54 and 55 are addresses of data and not functions. The first points to a 32-bit
    // zero, the second to the counter of request ids.
    EXPECT_EQ(*static_cast<int32_t*>(e[54]), 0);
    EXPECT_EQ(e[55], &g_AsyncRequestId);
    EXPECT_EQ(e[45], reinterpret_cast<void*>(&Async_PostMapEvent));
    EXPECT_EQ(e[84], reinterpret_cast<void*>(&Path_DirectoryExists));
    EXPECT_EQ(e[85], reinterpret_cast<void*>(&Buffer_Get));
    EXPECT_EQ(e[88], reinterpret_cast<void*>(&Platform_GetSavePrePend));
    EXPECT_EQ(e[36], reinterpret_cast<void*>(&Sprite_HttpLoaded));
    EXPECT_EQ(e[37], reinterpret_cast<void*>(&Sprite_HttpRequestDone));
    EXPECT_EQ(e[38], reinterpret_cast<void*>(&Sprite_CreateAsyncLoad));
    for (int i = 0; i < kRunnerInterfaceEntries; ++i)
        if (i != 31) {
            EXPECT_NE(e[i], nullptr) << i;
        }
}

TEST_F(RunnerInterfaceTest, ALibraryPrintsPostsEventsAndBuildsStructsThroughItsCopy) {
    ASSERT_NE(InitialisedProbe(), nullptr);
    EXPECT_EQ(Probe<double (*)(const char*, double)>("Probe_TablePrint")("hello", 5000), 1.0);
    EXPECT_NE(Captured().find("probe says hello\n"), std::string::npos);
    // The second argument asked for 5000 characters. Finding them all between the brackets shows
    // that the print path does not cut long text to a fixed size.
    EXPECT_NE(Captured().find("<" + std::string(5000, 'x') + ">\n"), std::string::npos) << "printed whole";

    // The library returns the id of the buffer it posted as a double. The id is checked as alive
    // before the pass, since the event takes the buffer with it.
    const int buffer = static_cast<int>(Probe<double (*)()>("Probe_TablePostEvents")());
    ASSERT_NE(Buffer_Get(buffer), nullptr);
    EXPECT_TRUE(g_events.empty()) << "events arrive in the next pass";
    HandleAsyncEvents();
    // Both events carry kind 70, the one with a plain map and the one with a buffer.
    EXPECT_EQ(g_events, (std::vector<int>{70, 70}));
    EXPECT_EQ(Buffer_Get(buffer), nullptr) << "freed after its event";

    const int handler = External_Define("libextprobe.so", "ProbeStruct", 0, 1, nullptr, 0);
    ASSERT_GE(handler, 0) << Captured();
    RValue arg;
    RValue_InitString(&arg, "copied");
    RValue result = RValue_Undefined();
    NativeLib_Call(nullptr, nullptr, handler, 1, &arg, &result);
    ASSERT_EQ(result.Kind(), kValueStruct);
    HbObjectBase* made = result.obj;
    EXPECT_STREQ(made->m_className, "Object");
    // A null text marks the members that are compared as numbers. The bool is among them because
    // bools keep their value in the real field.
    const struct {
        const char* name;
        uint32_t kind;
        double real;
        const char* text;
    } members[] = {{"flag", kValueBool, 1, nullptr},
                   {"real", kValueNumber, 2.5, nullptr},
                   {"count", kValueNumber, 7, nullptr},
                   {"copy", kValueString, 0, "copied"},
                   {"word", kValueString, 0, "made by the probe"}};
    for (const auto& m : members) {
        const RValue* v = made->GetVarByName(m.name);
        ASSERT_NE(v, nullptr) << m.name;
        EXPECT_EQ(v->Kind(), m.kind) << m.name;
        if (m.text) {
            EXPECT_STREQ(RValue_StringText(v), m.text) << m.name;
        } else {
            EXPECT_EQ(v->real, m.real) << m.name;
        }
    }
    // The struct and the member pointers read above belong to this value, so it is released only
    // after the loop.
    RValue_Free(&result);
    RValue_Free(&arg);
}

TEST_F(RunnerInterfaceTest, AHttpGetFromTheLibraryRaisesItsEventWithTheIdItRead) {
    tessel_test::HttpPeer peer;
    ASSERT_TRUE(peer.Running()) << peer.Error();
    // The hook is set before the table is filled, so the test holds whether the entry copies the
    // pointer or calls through it.
    Extension_HttpGet = Http_Get;
    ASSERT_NE(InitialisedProbe(), nullptr);
    // The library reads the id counter before it starts its request, so the id it reports must
    // equal the value seen here.
    const int before = g_AsyncRequestId;
    const double id = Probe<double (*)(const char*)>("Probe_TableHttpGet")(peer.Url("/echo").c_str());
    EXPECT_EQ(id, before);
    // Each poll runs a pass itself, because a finished request becomes an event only inside
    // HandleAsyncEvents. Waiting without it would never end in success.
    EXPECT_TRUE(tessel_test::WaitUntil([] {
        HandleAsyncEvents();
        return !g_events.empty();
    }));
    EXPECT_EQ(g_events, std::vector<int>{62});
    EXPECT_EQ(Probe<int (*)()>("Probe_HttpFinished")(), before) << "its own completion ran";
    EXPECT_EQ(g_AsyncRequestId, before + 1) << "the one new record took the id the library read";
    // The HTTP side is shut down before the hook is set back to a function that does nothing.
    Http_Shutdown();
    Extension_HttpGet = [](const char*, int, ExtAsyncCompletion, ExtAsyncCleanup, void*) {};
}

TEST_F(RunnerInterfaceTest, ABufferReadFromALibraryThreadWaitsForTheFrame) {
    ASSERT_NE(InitialisedProbe(), nullptr);
    const int buffer = Buffer_Create(8, 1, 1);
    BufferFrameMutex().Lock();  // the main loop holds it for the whole frame
    Probe<double (*)(double)>("Probe_StartBufferThread")(buffer);
    // The pause gives the thread time to reach the lock. If it starts late the answer is still 0,
    // so a slow machine cannot make this check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Probe<int (*)()>("Probe_BufferThreadDone")(), 0) << "still waiting inside the frame";
    BufferFrameMutex().Unlock();
    // The thread can finish only once the frame's lock is released, so the answer changes after
    // the unlock and not before.
    EXPECT_TRUE(tessel_test::WaitUntil([&] { return Probe<int (*)()>("Probe_BufferThreadDone")() == 1; }));
    // The join keeps the thread from running on into the next test.
    Probe<void (*)()>("Probe_JoinBufferThread")();
}

TEST_F(RunnerInterfaceTest, ValueAdapters) {
    RValue text;
    RValue_InitString(&text, "shared");
    RValue a = RValue_Undefined();
    RValue b = RValue_Real(3);
    RValue_Copy(&a, &text);
    RValue_Copy(&b, &text);
    // Three holders share one string: text, a and b. The number that b held before is simply
    // replaced.
    EXPECT_EQ(text.str->m_refCount, 3);
    // Source and target already share the string here, so one reference is dropped and one is
    // taken and the count stays at 3.
    RValue_Copy(&a, &b);  // releases the old reference, takes a new one
    EXPECT_EQ(text.str->m_refCount, 3);
    RValue_FreeToUndefined(&a);
    RValue_FreeToUndefined(&b);
    EXPECT_EQ(text.str->m_refCount, 1) << "freed from both, nothing leaks";
    EXPECT_EQ(a.Kind(), kValueUndefined);
    // The payload is cleared together with the kind, so no stale string pointer is left behind in
    // the value.
    EXPECT_EQ(a.v64, 0);

    // The text "shared" is not a number, so the conversion raises a script error. The numeric text
    // "12.5" below converts.
    EXPECT_NE(ScriptErrorOf([&] { RValue_AsReal(&text); }), "") << "reported like any conversion";
    RValue number;
    RValue_InitString(&number, "12.5");
    EXPECT_EQ(RValue_AsReal(&number), 12.5);
    const RValue real = RValue_Real(-4.25);
    EXPECT_EQ(RValue_AsReal(&real), -4.25);
    RValue flagged = RValue_Real(1);
    // Extra bits are set above the kind. RValue_Kind has to mask them off, so comparing the raw
    // field with a kind would go wrong for such values.
    flagged.kind = kValueInt32 | 0x5000000;
    flagged.v32 = 9;
    EXPECT_EQ(RValue_Kind(&flagged), kValueInt32);

    const double reals[] = {1, 2.5, -3};
    RValue array = RValue_Undefined();
    RValue_CreateArrayFromReals(&array, 3, reals);
    ASSERT_EQ(array.Kind(), kValueArray);
    ASSERT_EQ(array.arr->Length(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(array.arr->m_items[i].real, reals[i]);
    RValue_FreeToUndefined(&array);
    RValue_Free(&number);
    RValue_Free(&text);

    void* mutex = Extension_MutexCreate("named");
    // The same thread takes the lock twice, which would block forever on a plain mutex. Each lock
    // needs its own unlock.
    EXPECT_TRUE(Extension_MutexLock(mutex));
    EXPECT_TRUE(Extension_MutexLock(mutex)) << "recursive";
    Extension_MutexUnlock(mutex);
    Extension_MutexUnlock(mutex);
    Extension_MutexDestroy(mutex);
    Extension_MutexDestroy(nullptr);
}

TEST_F(RunnerInterfaceTest, MapAndBufferAdaptersCheckIdsAndSizes) {
    const int map = DsMap_CreateWithPairs(0);
    // 1 << 40 does not fit in 32 bits, so a narrowing on the way into the map would lose the
    // value.
    EXPECT_TRUE(Extension_MapAddInt64(map, "big", 1LL << 40));
    EXPECT_FALSE(Extension_MapAddInt64(map, "big", 1)) << "only absent keys";
    EXPECT_FALSE(Extension_MapAddInt64(map, nullptr, 1));
    EXPECT_EQ(Extension_MapAddBool(map, "yes", true), 1);
    EXPECT_EQ(Extension_MapAddBool(map, nullptr, true), 0);
    // An id past the created map stands for an unknown one. The adapter reports 0 for it, as it
    // does for a null key.
    EXPECT_EQ(Extension_MapAddBool(map + 1000, "yes", true), 0);
    const RValue value = RValue_Real(5);
    Extension_MapAddValue(map, "five", &value);
    const RValue other = RValue_Real(6);
    // This adapter returns nothing, so the outcome shows only in the map: the key keeps its first
    // value, 5, and the null key and unknown id after it are ignored.
    Extension_MapAddValue(map, "five", &other);
    Extension_MapAddValue(map, nullptr, &other);
    Extension_MapAddValue(map + 1000, "five", &other);
    CDS_Map* m = DsMap_Get(map);
    ASSERT_NE(m, nullptr);
    RValue key;
    RValue_InitString(&key, "five");
    ASSERT_NE(m->Find(key), nullptr);
    EXPECT_EQ(m->Find(key)->value.real, 5.0);
    RValue_Free(&key);
    Extension_MapDestroy(map);
    EXPECT_EQ(DsMap_Get(map), nullptr);

    // Both outputs start with values that a success must replace. The null and 0 below are
    // therefore written by the call for the empty buffer.
    void* data = reinterpret_cast<void*>(1);
    int size = -1;
    EXPECT_FALSE(Extension_BufferGetContent(12345, &data, &size));
    // The buffer is created with 16 bytes but nothing has been written, and its content counts as
    // empty. The size reported is not the allocated one.
    const int empty = Buffer_Create(16, 1, 1);
    EXPECT_TRUE(Extension_BufferGetContent(empty, &data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);

    const char bytes[] = "abcdef";
    EXPECT_EQ(Extension_BufferWriteContent(12345, 0, bytes, 6, false, false), -1);
    // A negative offset and a negative size are each refused with -1, the same answer as for an
    // unknown buffer. A success returns the number of bytes written.
    EXPECT_EQ(Extension_BufferWriteContent(empty, -1, bytes, 6, false, false), -1);
    EXPECT_EQ(Extension_BufferWriteContent(empty, 0, bytes, -6, false, false), -1);
    EXPECT_EQ(Extension_BufferWriteContent(empty, 0, bytes, 6, false, false), 6);
    IBuffer* buffer = Buffer_Get(empty);
    EXPECT_EQ(Extension_BufferData(buffer), buffer->data);
    buffer->position = 3;
    EXPECT_EQ(Extension_BufferTell(buffer), 3);
    ASSERT_TRUE(Extension_BufferGetContent(empty, &data, &size));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(data), static_cast<size_t>(size)).substr(0, 6), "abcdef");
    // The content is handed out as memory that the caller must release with Runtime_Free.
    Runtime_Free(data);
}

TEST_F(RunnerInterfaceTest, PathAdaptersRespectTheLibrarysBufferSize) {
    char out[2048];
    ASSERT_TRUE(Extension_GetBundlePath(out, sizeof out, "Music/Theme.ogg"));
    // The bundle path is lowercased as well as prefixed, so a library has to expect a name that
    // differs in case from the one it gave.
    EXPECT_STREQ(out, "assets/music/theme.ogg");
    EXPECT_FALSE(Extension_GetBundlePath(out, sizeof out, nullptr));
    ASSERT_TRUE(Extension_GetSavePath(out, sizeof out, "save.ini"));
    // The expected path comes from the runner's own save function, so the test does not depend on
    // where the save area lies.
    char expected[LoadSave_PathBufferSize];
    ASSERT_EQ(LoadSave_GetSaveFilePath(expected, "save.ini"), 0);
    EXPECT_STREQ(out, expected);

    // The guard bytes lie directly behind the output, so a write of even one byte too many changes
    // them.
    struct Guarded {
        char out[16];
        char guard[16];
    } small;
    std::memset(&small, 'G', sizeof small);
    EXPECT_FALSE(Extension_GetBundlePath(small.out, 16, "a_rather_long_name_for_sixteen.png"));
    // With room for at least the terminator, a refused path leaves an empty string and not a cut
    // one.
    EXPECT_STREQ(small.out, "");
    EXPECT_EQ(std::string(small.guard, 16), std::string(16, 'G')) << "no overflow";
    EXPECT_FALSE(Extension_GetSavePath(small.out, 16, "a_rather_long_name_for_sixteen.png"));
    EXPECT_EQ(std::string(small.guard, 16), std::string(16, 'G'));
    small.out[0] = 'G';
    EXPECT_FALSE(Extension_GetBundlePath(small.out, 0, "a"));
    EXPECT_EQ(small.out[0], 'G') << "a size of 0 writes nothing";
    // "assets/a.png" takes 12 characters and a terminator, 13 bytes in all, so it fits in 16.
    EXPECT_TRUE(Extension_GetBundlePath(small.out, 16, "a.png"));
    EXPECT_STREQ(small.out, "assets/a.png");

    char b64[16];
    std::memset(b64, 'G', sizeof b64);
    // Three bytes encode to four characters, 5 bytes with the terminator, yet 7 is refused and 8
    // accepted. The adapter asks for more room than the text itself takes.
    EXPECT_FALSE(Extension_Base64Encode("abc", 3, b64, 7));
    EXPECT_EQ(b64[0], 'G') << "nothing written";
    EXPECT_TRUE(Extension_Base64Encode("abc", 3, b64, 8));
    EXPECT_STREQ(b64, "YWJj");
}

TEST_F(RunnerInterfaceTest, OpenAndSaveLists) {
    // The lists may already hold entries, so their old heads are kept and the new entries are
    // checked relative to them.
    PathListEntry* const open_before = g_ReadablePaths;
    PathListEntry* const save_before = g_WritablePaths;
    Extension_AddOpenPrefix("/data/music/");
    Extension_AddOpenPrefix("/data/music/loops/");  // covered
    Extension_AddOpenPath("/data/music/a.ogg");     // matched by the prefix
    Extension_AddOpenPath("/other/b.ogg");
    ASSERT_NE(g_ReadablePaths, open_before);
    EXPECT_STREQ(g_ReadablePaths->path, "/other/b.ogg") << "new entries at the front";
    EXPECT_STREQ(g_ReadablePaths->next->path, "/data/music/");
    // Reaching the old head after two steps proves that just two of the four additions made an
    // entry.
    EXPECT_EQ(g_ReadablePaths->next->next, open_before);
    EXPECT_TRUE(Extension_OpenPathAllowed("/data/music/x.ogg"));
    EXPECT_FALSE(Extension_OpenPathAllowed("/other/b.ogg")) << "prefix entries only";
    // This call skips the test for paths already covered, so the same prefix now stands in the
    // list twice.
    Extension_AddOpenEntry("/data/music/", true);
    EXPECT_STREQ(g_ReadablePaths->path, "/data/music/") << "always added";

    Extension_AddSavePrefix("/saves/");
    Extension_AddSavePath("/saves/one.sav");  // covered
    Extension_AddSavePath("/elsewhere/two.sav");
    EXPECT_STREQ(g_WritablePaths->path, "/elsewhere/two.sav");
    EXPECT_STREQ(g_WritablePaths->next->path, "/saves/");
    // Again only two entries are new, since the path under /saves/ was covered by its prefix.
    EXPECT_EQ(g_WritablePaths->next->next, save_before);
    // The save check accepts an exact path as well as a prefix, unlike the open check above, which
    // refused the exact entry.
    EXPECT_TRUE(Extension_SavePathAllowed("/elsewhere/two.sav"));
    EXPECT_TRUE(Extension_SavePathAllowed("/saves/three.sav"));
    EXPECT_FALSE(Extension_SavePathAllowed("/nowhere.sav"));
    EXPECT_FALSE(Extension_SavePathAllowed(nullptr));
}

}  // namespace
}  // namespace ext_test
