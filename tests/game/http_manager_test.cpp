// The HTTP request manager in the running game: one instance at most, its handler table and bound
// methods, replies routed to their listeners once (progress reports leave the record waiting), and
// a real request to a local peer delivered through the asynchronous request list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_code.h"
#include "game/game_functions.h"
#include "game_fixture.h"
#include "net/async_load.h"
#include "run/run_frame.h"
#include "support/http_peer.h"
#include "support/waiting.h"
#include "title_fixture.h"

namespace {

using game::Call;
using game::CallBuiltin;
using game::CallMethod;
using game::Num;
using game::Text;
using game::Value;

// Object indices as the tests pass them to instance_create_depth, instance_number and
// instance_find. The second object serves just once, as a different self to bind a listener to.
constexpr int32_t kManagerObject = 3;
constexpr int32_t kScreenshotObject = 8;

// What one listener call saw.
struct Heard {
    // Template argument of the Listener that ran, which tells apart listeners that otherwise share
    // the same body.
    int listener;
    CInstance* self;
    int argc;
    double id, status;
    std::string result;
    // Second argument of the call, or a default Value when the listener got just the map.
    Value callback;
};
// Global because listeners are plain functions with nowhere to carry state. Entries are in call
// order, and the fixture empties the list around each test.
std::vector<Heard> g_heard;

// A missing key and a value that is not a string both come back as "", so a test that needs the
// text must compare it with something non-empty.
std::string MapText(const RValue& map, const char* key) {
    const Value name = Text(key);
    const Value value = Call(nullptr, nullptr, game::g_fn_ds_map_find_value, map, name.v);
    return value.v.Kind() == kValueString ? RValue_StringText(&value.v) : "";
}
double MapReal(const RValue& map, const char* key) {
    const Value name = Text(key);
    return Call(nullptr, nullptr, game::g_fn_ds_map_find_value, map, name.v).Real();
}

// Each value of Which gives a separate function with its own address, so a method made from
// Listener<0> compares unequal to one made from Listener<1>. It needs at least one argument,
// because the map in args[0] is read without looking at argc.
template <int Which>
RValue& Listener(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    // The fields are read out of the map during the call, so the assertions made after the frame
    // don't depend on the map still existing.
    Heard heard{
        Which,  self, argc, MapReal(*args[0], "id"), MapReal(*args[0], "status"), MapText(*args[0], "result"),
        Value()};
    // Copied rather than pointed to, since the argument belongs to the caller and the record is
    // inspected long after the call returns.
    if (argc > 1) RValue_CopyConstruct(&heard.callback.v, args[1]);
    g_heard.push_back(std::move(heard));
    return result;
}

class HttpManager : public game_test::GameRun {
protected:
    void SetUp() override {
        GameRun::SetUp();
        g_heard.clear();
    }
    void TearDown() override {
        // Cleared before the base teardown, so the Values held in the records are released while
        // the run they came from is still up.
        g_heard.clear();
        GameRun::TearDown();
    }
    bool StartGame() {
        if (!Start()) return false;
        Run_FramePacing = false;
        return true;
    }
    // The builtin returns an instance id, which is looked up to get the pointer. Callers check for
    // null before using it.
    static CInstance* Create(int32_t object) {
        const Value made =
            CallBuiltin(nullptr, nullptr, "instance_create_depth", Num(0), Num(0), Num(0), Num(object));
        return Instance_FindForObjectOrId(static_cast<int32_t>(made.Real()));
    }
    static double Count(int32_t object) {
        return CallBuiltin(nullptr, nullptr, "instance_number", Num(object)).Real();
    }
    static Value Table(CInstance* manager) { return game::Read(manager, game::g_var_requestHandlers); }
    // Names of the table's members, which are the registered ids as text: id 12 shows up as "12".
    // The tests compare against at most one name, so they don't rely on the order of the names.
    static std::vector<std::string> Members(CInstance* manager) {
        const Value table = Table(manager);
        const Value names = Call(nullptr, nullptr, game::g_fn_variable_struct_get_names, table.v);
        std::vector<std::string> out;
        const int n = static_cast<int>(Call(nullptr, nullptr, game::g_fn_array_length, names.v).Real());
        for (int i = 0; i < n; ++i) {
            const Value name = game::ArrayRead(names, i);
            out.push_back(RValue_StringText(&name.v));
        }
        return out;
    }
    static Value Member(const Value& holder, const GameCodeNameRecord& variable) {
        Value out;
        Variable_ReadFromValue(&holder.v, variable.id, game::kNoIndex, &out.v, false, false);
        return out;
    }
    // Gives "" for anything but a struct with an object behind it, so a wrong kind of value fails
    // the string comparison instead of dereferencing null.
    static const char* ClassOf(const Value& value) {
        return value.v.Kind() == kValueStruct && value.v.obj ? value.v.obj->m_className : "";
    }
    // Looks the record up with a numeric key, although Members lists the same key as text: 7 finds
    // the member "7".
    static Value Record(CInstance* manager, double id) {
        const Value table = Table(manager);
        return Call(nullptr, nullptr, game::g_fn_variable_struct_get, table.v, Num(id));
    }
    // register(id, listener[, callback]) through the instance's method, as the service client calls it.
    template <typename... Args>
    static Value Register(CInstance* manager, const Args&... args) {
        // Called with null self and other, so the method can reach the manager's table only
        // through the instance it was bound to.
        const Value method = game::Read(manager, game::g_var_register);
        return CallMethod(nullptr, nullptr, method.v, args...);
    }
    // With no bound instance the method takes its self from the call, which the routing test sees
    // as the manager.
    static Value Method(CompiledScriptFunction function, CInstance* bound = nullptr) {
        Value method;
        RValue_NewMethod(&method.v, function, bound);
        return method;
    }
    // An HTTP event for request `id` with this status, delivered by the next frame.
    static void Reply(double id, double status) {
        const Value map = Call(nullptr, nullptr, game::g_fn_ds_map_create);
        const Value id_key = Text("id"), status_key = Text("status"), result_key = Text("result");
        const Value text = Text(("reply " + std::to_string(static_cast<int>(id))).c_str());
        Call(nullptr, nullptr, game::g_fn_ds_map_set, map.v, id_key.v, Num(id));
        Call(nullptr, nullptr, game::g_fn_ds_map_set, map.v, status_key.v, Num(status));
        Call(nullptr, nullptr, game::g_fn_ds_map_set, map.v, result_key.v, text.v);
        // Posting only queues the event, so no listener runs until Run_Frame. The map is not
        // destroyed here because the event still refers to it.
        Async_PostMapEvent(static_cast<int>(map.Real()), kAsyncHttp);
    }
};

TEST_F(HttpManager, ASecondManagerDestroysItselfAndTheFirstHoldsAnEmptyTableAndBoundMethods) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartGame());
    CInstance* first = Create(kManagerObject);
    ASSERT_NE(first, nullptr);
    Create(kManagerObject);
    // The count is taken after a full frame, so the second instance's removal has gone through by
    // then.
    Run_Frame();
    EXPECT_EQ(Count(kManagerObject), 1);
    // A count of one would also hold if the newcomer had replaced the first manager, so the
    // survivor is compared with the original pointer.
    const Value found = Call(nullptr, nullptr, game::g_fn_instance_find, Num(kManagerObject), Num(0));
    EXPECT_EQ(Instance_FindForObjectOrId(static_cast<int32_t>(found.Real())), first);

    EXPECT_TRUE(Members(first).empty());
    const Value table = Table(first);
    EXPECT_STREQ(ClassOf(table), "___struct___12_tsk_Object_objHttpManager_Create_0");
    for (const GameCodeNameRecord* method : {&game::g_var_register, &game::g_var_unregister}) {
        const Value value = game::Read(first, *method);
        EXPECT_TRUE(Call(nullptr, nullptr, game::g_fn_is_method, value.v).Real() != 0) << method->name;
    }
    // Called with no self, register still fills the table of the instance it is bound to.
    EXPECT_EQ(Register(first, Num(12), Method(Listener<0>).v).Real(), 12);
    EXPECT_EQ(Members(first), std::vector<std::string>{"12"});
}

TEST_F(HttpManager, RegisterStoresReplacesAndUnregisterRemovesRecords) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartGame());
    CInstance* manager = Create(kManagerObject);
    ASSERT_NE(manager, nullptr);
    // Two different functions, so the comparisons below can tell which registration the record
    // holds.
    const Value first = Method(Listener<0>), second = Method(Listener<1>);

    EXPECT_EQ(Register(manager, Num(7), first.v).Real(), 7);
    Value record = Record(manager, 7);
    EXPECT_STREQ(ClassOf(record),
                 "___struct___13_anon_tsk_Object_objHttpManager_Create_0_3822_tsk_Object_"
                 "objHttpManager_Create_0");
    EXPECT_EQ(Member(record, game::g_var_asyncCallback).v.Kind(), kValueUndefined);
    EXPECT_EQ(game::Compare(Member(record, game::g_var_asyncListener).v, first.v), 0);

    // The same id again: the record is replaced, the argument order kept apart.
    Register(manager, Num(7), second.v, Num(99));
    record = Record(manager, 7);
    // Listener and callback are both checked: swapped arguments would put 99 in the listener's
    // place.
    EXPECT_EQ(Member(record, game::g_var_asyncCallback).Real(), 99);
    EXPECT_EQ(game::Compare(Member(record, game::g_var_asyncListener).v, second.v), 0);
    EXPECT_EQ(Members(manager), std::vector<std::string>{"7"});

    const Value unregister = game::Read(manager, game::g_var_unregister);
    EXPECT_EQ(CallMethod(nullptr, nullptr, unregister.v, Num(7)).v.Kind(), kValueUndefined);
    EXPECT_TRUE(Members(manager).empty());
}

TEST_F(HttpManager, RepliesReachTheirOwnListenerOnceInTheOrderTheyArrive) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartGame());
    CInstance* manager = Create(kManagerObject);
    CInstance* owner = Create(kScreenshotObject);
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(owner, nullptr);
    // 3's listener is bound to another instance, 4's to nothing.
    Register(manager, Num(3), Method(Listener<3>, owner).v, Num(33));
    Register(manager, Num(4), Method(Listener<4>).v, Num(44));

    // Posted in the reverse of the registration order, so hearing 4 before 3 shows that arrival
    // decides the order, not the table.
    Reply(4, 0);
    Reply(3, 0);
    Run_Frame();
    // Fatal on mismatch, because the loop below indexes both entries.
    ASSERT_EQ(g_heard.size(), 2u);
    struct Expected {
        int listener;
        CInstance* self;
        double id, callback;
    };
    // Listener 4 is unbound and runs with the manager as self, while 3 keeps the owner it was
    // bound to. The callbacks 44 and 33 show that each reply used its own record.
    const Expected expected[] = {{4, manager, 4, 44}, {3, owner, 3, 33}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_heard[i].listener, expected[i].listener);
        EXPECT_EQ(g_heard[i].self, expected[i].self);
        EXPECT_EQ(g_heard[i].argc, 2);
        EXPECT_EQ(g_heard[i].id, expected[i].id);
        EXPECT_EQ(g_heard[i].result, "reply " + std::to_string(static_cast<int>(expected[i].id)));
        EXPECT_EQ(g_heard[i].callback.Real(), expected[i].callback);
    }
    EXPECT_TRUE(Members(manager).empty());

    // Served already, or never registered: nothing is called.
    Reply(3, 0);
    Reply(9, 0);
    Run_Frame();
    // The list was not cleared, so two is still the count from the first frame.
    EXPECT_EQ(g_heard.size(), 2u);
}

// A progress report (status 1) leaves the record for the reply; any final status serves it.
class HttpManagerStatus : public HttpManager, public ::testing::WithParamInterface<double> {};

TEST_P(HttpManagerStatus, ProgressWaitsAndTheFinalEventServesTheRecord) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartGame());
    CInstance* manager = Create(kManagerObject);
    ASSERT_NE(manager, nullptr);
    Register(manager, Num(5), Method(Listener<5>).v);

    Reply(5, 1);
    Reply(5, 1);
    Run_Frame();
    EXPECT_TRUE(g_heard.empty());
    // The record must outlive both progress reports, or the final reply would find no listener.
    EXPECT_EQ(Members(manager), std::vector<std::string>{"5"});

    Reply(5, GetParam());
    Run_Frame();
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].status, GetParam());
    EXPECT_EQ(g_heard[0].callback.v.Kind(), kValueUndefined);
    EXPECT_TRUE(Members(manager).empty());
}

// Runs the test once with status 0 and once with -1, so a negative status must also call the
// listener and remove the record.
INSTANTIATE_TEST_SUITE_P(FinalStatus, HttpManagerStatus, ::testing::Values(0.0, -1.0));

TEST_F(HttpManager, ARealRequestToALocalPeerReachesItsListener) {
    TESSEL_REQUIRE_DISPLAY();
    tessel_test::HttpPeer peer;
    ASSERT_TRUE(peer.Running()) << peer.Error();
    ASSERT_TRUE(StartGame());
    CInstance* manager = Create(kManagerObject);
    ASSERT_NE(manager, nullptr);

    const Value url = Text(peer.Url("/echo").c_str()), get = Text("GET"), body = Text("");
    const Value headers = Call(nullptr, nullptr, game::g_fn_ds_map_create);
    const Value id = Call(nullptr, nullptr, game::g_fn_http_request, url.v, get.v, headers.v, body.v);
    ASSERT_GE(id.Real(), 0);
    // Registered after the request has started, since the id comes from it. No frame runs in
    // between, so the reply can't be delivered before its record exists.
    EXPECT_EQ(Register(manager, id.v, Method(Listener<1>).v, Num(5)).Real(), id.Real());

    // The predicate runs a frame on each poll, because the reply reaches the listener only through
    // frames; waiting without them would never end in success.
    EXPECT_TRUE(tessel_test::WaitUntil([] {
        Run_Frame();
        return !g_heard.empty();
    }));
    // One more frame gives a repeated delivery the chance to show up in the count below.
    Run_Frame();
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].id, id.Real());
    EXPECT_EQ(g_heard[0].status, 0);
    EXPECT_EQ(g_heard[0].callback.Real(), 5);
    // rfind with position 0 can match only at the start, so this is a prefix test: the reply must
    // begin with the request's method and path.
    EXPECT_EQ(g_heard[0].result.rfind("GET /echo", 0), 0u) << g_heard[0].result;
    EXPECT_TRUE(Members(manager).empty());
    Call(nullptr, nullptr, game::g_fn_ds_map_destroy, headers.v);
}

// The game's requests are web-only: a run on Linux never makes the manager.
class HttpManagerInTheGame : public game_test::TitleRun {};

TEST_F(HttpManagerInTheGame, TheLinuxRunNeverCreatesTheManager) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTitle());
    // Gives the title run 120 frames in which a manager could appear before the count is taken.
    Frames(120);
    EXPECT_EQ(CallBuiltin(nullptr, nullptr, "instance_number", Num(kManagerObject)).Real(), 0);
}

}  // namespace
