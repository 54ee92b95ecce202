// The challenge-service client run for real: page parameters from the runner's words, option
// merging and query text, the five requests as a local HTTPS stand-in of the service records them,
// the errors thrown before anything is sent, and the replies handed to a callback or posted as
// event 70.
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "builtins/platform_functions.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "game/nimbo_api_config.h"
#include "game_fixture.h"
#include "net/http_request.h"
#include "run/instance.h"
#include "run/run_frame.h"
#include "runner/command_line.h"
#include "support/http_peer.h"
#include "support/waiting.h"

namespace {

using game::Call;
using game::CallBuiltin;
using game::CallMethod;
using game::CallScript;
using game::Num;
using game::Text;
using game::Value;

// Calls the client's global functions as game code would and compares the requests that reach a
// local HTTPS peer, and the replies that come back, with expected text. A test builds a Standin,
// lets StartOnWeb point the service root at it and start the game, sends through Global, runs
// frames with Served until no reply is outstanding, and then reads the requests with
// Standin::Next. Replies end up in g_heard through Heard_Callback, or in g_posted through
// RecordPost, and TearDown empties both. The peer has to exist before StartOnWeb, because its port
// is part of the root.
constexpr int32_t kManagerObject = 3;
constexpr double kWebPlatform = 24;
constexpr double kSocialEvent = 70;
constexpr double kDsTypeMap = 1;

// Xlib's headers define Bool: the value's truth through the runtime.
bool Truthy(const Value& value) {
    return RValue_ToBool(&value.v);
}

// Anything but a string reads as "". Where an empty string and an undefined value must be told
// apart, a test has to look at Kind as well.
std::string TextOf(const RValue& value) {
    return value.Kind() == kValueString ? RValue_StringText(&value) : "";
}

Value Member(const RValue& holder, const char* name) {
    const Value key = Text(name);
    return Call(nullptr, nullptr, game::g_fn_variable_struct_get, holder, key.v);
}

// Nothing may be assumed about the order of the names; callers sort them or just count them.
std::vector<std::string> Names(const RValue& holder) {
    const Value names = Call(nullptr, nullptr, game::g_fn_variable_struct_get_names, holder);
    std::vector<std::string> out;
    const int n = static_cast<int>(Call(nullptr, nullptr, game::g_fn_array_length, names.v).Real());
    for (int i = 0; i < n; ++i) out.push_back(TextOf(game::ArrayRead(names, i).v));
    return out;
}

// Structs the test holds across frames live in globals, where the collector sees them.
void Keep(const Value& value) {
    // Each call takes a new name, test_kept_0, test_kept_1 and so on, so keeping one value never
    // lets go of an earlier one.
    static int kept = 0;
    const Value name = Text(("test_kept_" + std::to_string(kept++)).c_str());
    CallBuiltin(nullptr, nullptr, "variable_global_set", name.v, value.v);
}

// The parsed struct is kept at once, because most callers still use it after running frames.
Value Json(const char* text) {
    const Value source = Text(text);
    Value parsed = Call(nullptr, nullptr, game::g_fn_json_parse, source.v);
    Keep(parsed);
    return parsed;
}

std::string Sha1Hex(const std::string& text) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    std::string hex;
    char byte[3];
    for (unsigned char c : digest) {
        // Two digits per byte keep the leading zero, so 0x0a gives "0a" and the whole digest is 40
        // lower-case characters. The buffer holds the two digits and the terminating null.
        std::snprintf(byte, sizeof byte, "%02x", c);
        hex += byte;
    }
    return hex;
}

// One request as the stand-in saw it.
struct Seen {
    // A header the request did not carry reads as an empty string here, since TextOf turns a
    // non-string into "".
    std::string method, path, contentType, credentials, body;
};

// tests/game/peers/service_standin.py on 127.0.0.1 with a certificate made now; its replies in
// order, then 200 "{}".
class Standin {
public:
    // A constructor cannot report failure, so each early return leaves port_ at 0. Tests must
    // assert Running() before they use the peer.
    Standin(const std::string& folder, const std::vector<std::pair<int, std::string>>& replies = {}) {
        const std::string cert = folder + "/standin.pem", key = folder + "/standin.key";
        if (!tessel_test::MakeTestCertificate(cert, key)) return;
        std::vector<std::string> args{"/usr/bin/python3",
                                      std::string(TESSEL_SOURCE_DIR) + "/tests/game/peers/service_standin.py",
                                      cert, key};
        // Each reply becomes three arguments, the flag, the status and the body, and their order
        // on the command line is the order of answering.
        for (const auto& [status, body] : replies)
            args.insert(args.end(), {"--reply", std::to_string(status), body});
        int fds[2];
        // Close-on-exec keeps both ends of the pipe from leaking into other programs the test
        // process starts. SpawnPeer is handed the write end for the peer.
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = tessel_test::SpawnPeer(args, fds[1]);
        // The peer must hold the only write end: if it dies, the reader then gets end-of-file and
        // does not wait on a pipe this process keeps open itself.
        close(fds[1]);
        out_ = fds[0];
        // The peer's first line is its port, and the lines after it are requests. An empty or
        // unreadable line gives 0, which Running() reports as a failed start.
        port_ = std::atoi(tessel_test::ReadPeerLine(out_).c_str());
        // No public authority signed this certificate, so the HTTP layer is given the certificate
        // itself as its CA file.
        Http_SetCaFile(cert.c_str());
    }
    ~Standin() {
        if (out_ >= 0) close(out_);
        // The test for a positive pid matters: after a failed start pid_ can be -1, and kill(-1,
        // ...) would signal all processes the user may signal. waitpid then collects the killed
        // child so that no zombie stays behind.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Running() const { return port_ > 0; }
    // Has the form the client accepts as a root: https, a host with its port, and no slash at the
    // end.
    std::string Root() const { return "https://127.0.0.1:" + std::to_string(port_); }
    // The next recorded request (empty fields when none came in time).
    Seen Next() const {
        // Each call consumes one line, so requests come out in the order the peer recorded them,
        // and a request left unread would be taken for the next one.
        const std::string line = tessel_test::ReadPeerLine(out_);
        if (line.empty()) return {};
        const Value record = Json(line.c_str());
        const Value headers = Member(record.v, "headers");
        return {TextOf(Member(record.v, "method").v), TextOf(Member(record.v, "path").v),
                TextOf(Member(headers.v, "content-type").v),
                TextOf(Member(headers.v, "access-control-allow-credentials").v),
                TextOf(Member(record.v, "body").v)};
    }

private:
    int pid_ = -1;
    int out_ = -1;
    int port_ = 0;
};

// What the test callback heard.
struct Heard {
    double status;
    Value data;
};
// The callback is a plain function that cannot carry a pointer to the test, so its findings go
// into a global.
std::vector<Heard> g_heard;

RValue& Heard_Callback(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    // A status of -1 stands for a call without arguments, which no expected status equals.
    Heard heard{argc > 0 ? RValue_ToReal(args[0]) : -1, Value()};
    // The arguments belong to the caller, so the data is copied before it is kept for the test
    // body.
    if (argc > 1) RValue_CopyConstruct(&heard.data.v, args[1]);
    Keep(heard.data);
    g_heard.push_back(std::move(heard));
    return result;
}

// The maps posted as event 70: their entries as posted, and whether each is gone after the frame.
struct Posted {
    // The map's number is remembered so that a test can ask later whether the map still exists.
    // Its entries are copied out, since they cannot be read once it is gone.
    double map;
    std::vector<std::string> keys;
    double id, httpStatus, success;
    Value data;
};
std::vector<Posted> g_posted;
// The handler that RecordPost stands in for. It must be set before the first event is posted, as
// RecordPost calls it each time.
BuiltinHandler g_post = nullptr;

void RecordPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Other asynchronous events pass through to the real handler without being recorded.
    if (argc > 1 && RValue_ToReal(&args[0]) == kSocialEvent) {
        const RValue& map = args[1];
        Posted posted{RValue_ToReal(&map), {}, 0, 0, 0, Value()};
        auto find = [&](const char* key) {
            const Value name = Text(key);
            return Call(nullptr, nullptr, game::g_fn_ds_map_find_value, map, name.v);
        };
        // Walks the whole map from key to key until the runtime answers undefined, so an
        // unexpected extra entry shows up in the key list.
        Value key = Call(nullptr, nullptr, game::g_fn_ds_map_find_first, map);
        while (key.v.Kind() != kValueUndefined) {
            posted.keys.push_back(TextOf(key.v));
            key = Call(nullptr, nullptr, game::g_fn_ds_map_find_next, map, key.v);
        }
        posted.id = find("id").Real();
        posted.httpStatus = find("httpStatus").Real();
        posted.success = find("success").Real();
        posted.data = find("data");
        Keep(posted.data);
        g_posted.push_back(std::move(posted));
    }
    // The real handler runs last, because the map is freed after the event and its entries had to
    // be read first. Without this call the event itself would not take place.
    g_post(result, self, other, argc, args);
}

class ChallengeClient : public game_test::GameRun {
protected:
    void TearDown() override {
        // Takes back the platform that StartOnWeb set. The recorded values are then released
        // before the base class takes the game down.
        OS_SetPlatformTypeForTests(-1);
        g_heard.clear();
        g_posted.clear();
        GameRun::TearDown();
    }
    // The game on the service's web platform with these page parameters; the service root at the
    // stand-in when one is given.
    bool StartOnWeb(const std::string& words, const Standin* standin = nullptr) {
        // Set before the game starts, because the client reads the variable once and keeps the
        // result; a later change would go unnoticed.
        if (standin) setenv("NIMBO_API_ROOT", standin->Root().c_str(), 1);
        if (!Start()) return false;
        // Without pacing, frames are not held to the game's speed, so Served can run them as fast
        // as replies come in.
        Run_FramePacing = false;
        // The words after the game file are what the client reads as page parameters. They have to
        // be in place before the first lookup, which fills its cache.
        Runner_ParseCommandLine(("-game game.unx " + words).c_str());
        OS_SetPlatformTypeForTests(kWebPlatform);
        return true;
    }
    static Value Callback() {
        Value method;
        // Wraps the native function as a method value, the one type the client accepts as a
        // callback.
        RValue_NewMethod(&method.v, Heard_Callback, nullptr);
        return method;
    }
    // A global function of the client through its global variable, as game code calls it.
    template <typename... Args>
    static Value Global(const GameCodeNameRecord& variable, const Args&... args) {
        // The function is looked up through its global variable and called with no self or other,
        // so this also depends on the game having registered it at start-up.
        const Value function = game::ReadGlobal(variable);
        return CallMethod(nullptr, nullptr, function.v, args...);
    }
    // The message thrown, "" when nothing was.
    template <typename... Args>
    static std::string Thrown(const GameCodeNameRecord& variable, const Args&... args) {
        // Only script errors are caught. A call that succeeds gives "", so a test can compare with
        // "" to state that nothing was thrown.
        try {
            Global(variable, args...);
        } catch (const HbTSKException& e) {
            return e.LongMessage();
        }
        return "";
    }
    static double Managers() {
        return CallBuiltin(nullptr, nullptr, "instance_number", Num(kManagerObject)).Real();
    }
    static size_t Waiting() {
        // The manager is looked up afresh on each call, as it does not exist until the first
        // request. requestHandlers has one member per request still waiting, and without a manager
        // the count is 0.
        const Value found = Call(nullptr, nullptr, game::g_fn_instance_find, Num(kManagerObject), Num(0));
        CInstance* manager = Instance_FindForObjectOrId(static_cast<int32_t>(found.Real()));
        if (!manager) return 0;
        return Names(game::Read(manager, game::g_var_requestHandlers).v).size();
    }
    // Frames until every registered reply was handed to its listener.
    static bool Served() {
        // A frame runs before the first check, so even a reply that is already there gets handed
        // over. With nothing sent the wait succeeds after one frame, so it proves something only
        // after a request. The result is false when the wait gives up.
        return tessel_test::WaitUntil([] {
            Run_Frame();
            return Waiting() == 0;
        });
    }
};

TEST(ChallengeServiceRoot, OnlyAnAbsoluteHttpsRootWithoutATrailingSlashPasses) {
    // The client appends paths that begin with a slash, so the root may not end in one, nor hold a
    // query or fragment that would swallow the path. A space or line break is refused, and so is
    // the scheme in capitals.
    const struct {
        const char* root;
        bool valid;
    } cases[] = {
        {"https://api.example.test", true},
        {"https://127.0.0.1:8443", true},
        {"https://h/base", true},
        {"http://api.example.test", false},
        {"https://api.example.test/", false},
        {"https://", false},
        {"https:///x", false},
        {"ftp://h", false},
        {"", false},
        {"https://h?x=1", false},
        {"https://h#f", false},
        {"https://h x", false},
        {"https://h\r\nX-Evil: 1", false},
        {"HTTPS://h", false},
    };
    for (const auto& c : cases) EXPECT_EQ(game::NimboApiRoot_IsValid(c.root), c.valid) << c.root;
    EXPECT_TRUE(game::NimboApiRoot_IsValid(game::kNimboApiRootDefault));
}

TEST(ChallengeServiceRoot, ARefusedSettingIsNamedOnTheConsoleAndTheDefaultStays) {
    // This value breaks two rules, the scheme and the trailing slash. It must be set before
    // anything else in the process asks for the root.
    setenv("NIMBO_API_ROOT", "http://plain.example.test/", 1);
    ::testing::internal::CaptureStdout();
    const std::string root = game::NimboApiRoot();
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(root, game::kNimboApiRootDefault);
    EXPECT_NE(console.find("'http://plain.example.test/'"), std::string::npos) << console;
    // Read once: a later change is not seen.
    setenv("NIMBO_API_ROOT", "https://other.example.test", 1);
    EXPECT_EQ(game::NimboApiRoot(), game::kNimboApiRootDefault);
}

TEST_F(ChallengeClient, PageParametersAreSplitAtTheFirstEqualsSignAndCachedOnce) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartOnWeb("game=g1 flag x=1=2 key= dup=a dup=b"));
    // A word without an equals sign becomes the boolean true, while "key=" becomes an empty
    // string. "x=1=2" is cut at the first sign and gives "1=2", and of the two values for dup the
    // later one wins. A name that never appeared is undefined.
    const struct {
        const char* name;
        int kind;
        const char* text;
    } cases[] = {
        {"game", kValueString, "g1"}, {"flag", kValueBool, ""},   {"x", kValueString, "1=2"},
        {"key", kValueString, ""},    {"dup", kValueString, "b"}, {"missing", kValueUndefined, ""},
    };
    for (const auto& c : cases) {
        const Value name = Text(c.name);
        const Value value = Global(game::g_var_nimbo_get_query_param, name.v);
        EXPECT_EQ(value.v.Kind(), c.kind) << c.name;
        if (c.kind == kValueString) {
            EXPECT_EQ(TextOf(value.v), c.text) << c.name;
        }
        if (c.kind == kValueBool) {
            EXPECT_TRUE(Truthy(value)) << c.name;
        }
    }
    // The cache is filled once: words that change later are not seen.
    Runner_ParseCommandLine("-game game.unx game=g2 late=1");
    // One name had a value before and one did not, so both a changed word and an added word are
    // shown to be ignored.
    const Value game_key = Text("game"), late_key = Text("late");
    EXPECT_EQ(TextOf(Global(game::g_var_nimbo_get_query_param, game_key.v).v), "g1");
    EXPECT_EQ(Global(game::g_var_nimbo_get_query_param, late_key.v).v.Kind(), kValueUndefined);
}

TEST_F(ChallengeClient, WithoutPageParametersEveryLookupIsUndefinedAndStaysSo) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartOnWeb(""));
    const Value game_key = Text("game"), track_key = Text("track");
    EXPECT_EQ(Global(game::g_var_nimbo_get_query_param, game_key.v).v.Kind(), kValueUndefined);
    // An empty result counts as filled too: if the cache were judged by its contents, this second
    // set of words would be read.
    Runner_ParseCommandLine("-game game.unx game=late track=late");
    EXPECT_EQ(Global(game::g_var_nimbo_get_query_param, game_key.v).v.Kind(), kValueUndefined);
    EXPECT_EQ(Global(game::g_var_nimbo_get_query_param, track_key.v).v.Kind(), kValueUndefined);
}

TEST_F(ChallengeClient, OptionsTakeTheDefaultsMembersOnly) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartOnWeb(""));
    const Value defaults = Json(R"({"a": 1, "b": 2})");
    // The merged struct has exactly the members of the defaults. A member of the options counts
    // unless it is absent, undefined or the null pointer, so the 0 for a survives. A negative b in
    // this table means that the text "x" is expected.
    const struct {
        const char* options;  // null: left out
        bool bUndefined;
        double a, b;
    } cases[] = {
        {R"({"c": 3})", true, 1, 2},              // b undefined, c dropped
        {R"({"b": null, "c": 3})", false, 1, 2},  // the null pointer takes the default
        {R"({"a": 0, "b": "x"})", false, 0, -1},  // 0 is a value, not an absent member
        {nullptr, false, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options ? c.options : "left out");
        Value merged;
        if (c.options) {
            const Value options = Json(c.options);
            if (c.bUndefined) {
                const Value b = Text("b");
                // JSON has no way to write undefined, so the member is set by hand. It then exists
                // with an undefined value, which differs from being left out.
                CallBuiltin(nullptr, nullptr, "variable_struct_set", options.v, b.v, RValue_Undefined());
            }
            merged = Global(game::g_var___nimbo_struct_from_default, defaults.v, options.v);
            // The caller's struct is left as it was.
            EXPECT_EQ(Names(options.v).size(), 2u);
        } else {
            merged = Global(game::g_var___nimbo_struct_from_default, defaults.v);
        }
        std::vector<std::string> names = Names(merged.v);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(Member(merged.v, "a").Real(), c.a);
        if (c.b >= 0)
            EXPECT_EQ(Member(merged.v, "b").Real(), c.b);
        else
            EXPECT_EQ(TextOf(Member(merged.v, "b").v), "x");
    }
    // One defaults struct served all four merges, so a member that leaked into it from the options
    // would show here.
    EXPECT_EQ(Names(defaults.v).size(), 2u);
}

TEST_F(ChallengeClient, QueryTextWalksTheKeysLastToFirstAndEncodesValues) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartOnWeb(""));
    const Value page = Text("page"), size = Text("pageSize"), track = Text("trackId");
    // The keys are given as page, pageSize, trackId and come out in the opposite order in the
    // query.
    const Value keys = Call(nullptr, nullptr, game::g_fn___NewTSKArray__, page.v, size.v, track.v);
    // A key missing from the options is skipped, and a member that is not among the keys is
    // ignored, which leaves the bare "?". The "&" after the last pair stays. Whole numbers are
    // written plainly, but 2.5 becomes "2.50", as the runtime writes fractions with two decimals.
    const struct {
        const char* options;
        const char* query;
    } cases[] = {
        {R"({"page": 3, "pageSize": 20, "trackId": "t"})", "?trackId=t&pageSize=20&page=3&"},
        {R"({"pageSize": 10, "trackId": "t"})", "?trackId=t&pageSize=10&"},
        {R"({"other": 1})", "?"},
        {R"({"page": 2.5, "trackId": "a b&c=d/e"})", "?trackId=a%20b%26c%3Dd%2Fe&page=2.50&"},
    };
    for (const auto& c : cases) {
        const Value options = Json(c.options);
        EXPECT_EQ(TextOf(Global(game::g_var___nimbo_struct_to_params, options.v, keys.v).v), c.query)
            << c.options;
    }
}

TEST_F(ChallengeClient, EachRequestReachesTheServiceWithItsMethodPathHeadersAndBody) {
    TESSEL_REQUIRE_DISPLAY();
    Standin standin(work_.Path());
    ASSERT_TRUE(standin.Running());
    ASSERT_TRUE(StartOnWeb("game=g track=t challenge=c", &standin));
    // Starting the game makes no manager; the first request does.
    ASSERT_EQ(Managers(), 0);

    // One options struct serves several calls: challengeId goes into the path where the path has a
    // challenge, pageSize into the query of the paged requests, and extra must turn up nowhere.
    const Value options = Json(R"({"challengeId": "c2", "pageSize": 1, "extra": 5})");
    // Two halves show that a tie goes to the even number: 1234.5 is sent as 1234 and 1235.5 as
    // 1236. Plain rounding up would give 1235 for the first.
    const RValue score = Num(1234.5);
    const RValue later = Num(1235.5);
    const auto body = [](const char* challenge, int rounded) {
        // The hash covers game, challenge, track and the rounded score joined without separators,
        // for example "gct1234". It has to use the same rounded number as the score member.
        const std::string hash = Sha1Hex(std::string("g") + challenge + "t" + std::to_string(rounded));
        return R"({"releaseTrackId":"t","score":)" + std::to_string(rounded) + R"(,"hash":")" + hash +
               R"("})";
    };
    struct Case {
        std::function<Value()> send;
        const char* method;
        std::string path, body;
    };
    // Without options the challenge is the page's c, and with them it is c2. The list of
    // challenges has no challenge in its path, so there c2 has no effect.
    const Case cases[] = {
        {[] { return Global(game::g_var_nimbo_profile_get_info); }, "GET", "/nb/profile", ""},
        {[&] { return Global(game::g_var_nimbo_challenge_get_challenges, RValue_Undefined(), options.v); },
         "GET", "/nb/games/g/challenges?trackId=t&pageSize=1&", ""},
        {[&] { return Global(game::g_var_nimbo_challenge_submit_score, score); }, "POST",
         "/nb/v2/games/g/challenges/c/scores", body("c", 1234)},
        {[&] {
             return Global(game::g_var_nimbo_challenge_submit_score, later, RValue_Undefined(), options.v);
         },
         "POST", "/nb/v2/games/g/challenges/c2/scores", body("c2", 1236)},
        {[&] { return Global(game::g_var_nimbo_challenge_get_global_scores, RValue_Undefined(), options.v); },
         "GET", "/nb/games/g/challenges/c2/scores?trackId=t&pageSize=1&", ""},
        {[] { return Global(game::g_var_nimbo_challenge_get_user_scores); }, "GET",
         "/nb/games/g/challenges/c/user-scores?trackId=t&", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Sending returns the request's number at once; the transfer itself is completed by the
        // frames that Served runs.
        const Value id = c.send();
        EXPECT_TRUE(id.IsNumber());
        EXPECT_GE(id.Real(), 0);
        // The first request made the one manager; the others found it.
        EXPECT_EQ(Managers(), 1);
        // Each request is finished before the next is sent, so the record read below belongs to
        // this case.
        ASSERT_TRUE(Served());
        const Seen seen = standin.Next();
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.path, c.path);
        EXPECT_EQ(seen.contentType, "application/json");
        EXPECT_EQ(seen.credentials, "true");
        if (c.body.empty()) {
            EXPECT_EQ(seen.body, "");
        } else {
            // Bodies are parsed and compared member by member, because the order of the members in
            // the text is not part of what is checked. The count of three rules out additional
            // ones.
            const Value sent = Json(seen.body.c_str());
            const Value expected = Json(c.body.c_str());
            EXPECT_EQ(Names(sent.v).size(), 3u) << seen.body;
            for (const char* member : {"releaseTrackId", "hash"})
                EXPECT_EQ(TextOf(Member(sent.v, member).v), TextOf(Member(expected.v, member).v)) << member;
            EXPECT_EQ(Member(sent.v, "score").Real(), Member(expected.v, "score").Real());
        }
    }
}

TEST_F(ChallengeClient, PathIdsAreEncodedInTheirSegmentWhileTheHashUsesThemAsGiven) {
    TESSEL_REQUIRE_DISPLAY();
    Standin standin(work_.Path());
    ASSERT_TRUE(standin.Running());
    ASSERT_TRUE(StartOnWeb("game=a/b?c track=t&x challenge=c", &standin));
    // The dots need no encoding, but the slash does: "../d e" becomes "..%2Fd%20e" and so remains
    // a single path segment that cannot climb out of its place.
    const Value options = Json(R"({"challengeId": "../d e"})");
    Global(game::g_var_nimbo_challenge_submit_score, Num(-7), RValue_Undefined(), options.v);
    ASSERT_TRUE(Served());
    const Seen seen = standin.Next();
    EXPECT_EQ(seen.path, "/nb/v2/games/a%2Fb%3Fc/challenges/..%2Fd%20e/scores");
    // The hashed text is the raw "a/b?c", "../d e", "t&x" and "-7" in a row. Hashing the encoded
    // ids would give a different digest.
    EXPECT_NE(seen.body.find(Sha1Hex("a/b?c../d et&x-7")), std::string::npos) << seen.body;
    EXPECT_EQ(Member(Json(seen.body.c_str()).v, "score").Real(), -7) << seen.body;

    // The same holds for the query: the "&" inside the track id becomes %26, so it does not begin
    // a new parameter.
    Global(game::g_var_nimbo_challenge_get_challenges);
    ASSERT_TRUE(Served());
    EXPECT_EQ(standin.Next().path, "/nb/games/a%2Fb%3Fc/challenges?trackId=t%26x&");
}

TEST_F(ChallengeClient, TwoRequestsInOneFrameGetTheirOwnIdsAndReplies) {
    TESSEL_REQUIRE_DISPLAY();
    Standin standin(work_.Path(), {{200, R"({"who": 1})"}, {200, R"({"who": 2})"}});
    ASSERT_TRUE(standin.Running());
    ASSERT_TRUE(StartOnWeb("", &standin));
    // Both requests go out before any frame runs, so both replies are outstanding together.
    const Value first = Global(game::g_var_nimbo_profile_get_info, Callback().v);
    const Value second = Global(game::g_var_nimbo_profile_get_info, Callback().v);
    EXPECT_NE(first.Real(), second.Real());
    EXPECT_EQ(Managers(), 1);
    // Each request has its own entry with the one manager. Had the two shared a number, there
    // would be a single entry here.
    EXPECT_EQ(Waiting(), 2u);
    ASSERT_TRUE(Served());
    ASSERT_EQ(g_heard.size(), 2u);
    // The bodies differ by who, which shows that each reply was delivered once and in the order of
    // sending.
    EXPECT_EQ(Member(g_heard[0].data.v, "who").Real(), 1);
    EXPECT_EQ(Member(g_heard[1].data.v, "who").Real(), 2);
}

TEST_F(ChallengeClient, BadCallbacksAndMissingIdsThrowBeforeAnythingIsSent) {
    TESSEL_REQUIRE_DISPLAY();
    Standin standin(work_.Path());
    ASSERT_TRUE(standin.Running());
    // No "game": every request but the profile's lacks an id.
    ASSERT_TRUE(StartOnWeb("track=t challenge=c", &standin));
    // A number and a struct are both defined values that are not methods, so neither may pass as a
    // callback or as a callback left out.
    const RValue number = Num(3);
    const Value a_struct = Json(R"({"x": 1})");
    const struct {
        const GameCodeNameRecord& function;
        const char* name;
        // Submitting takes the score ahead of the callback, so for that function the bad value has
        // to go in second place.
        bool scoreFirst;
        bool needsIds;
    } functions[] = {
        {game::g_var_nimbo_profile_get_info, "nimbo_profile_get_info", false, false},
        {game::g_var_nimbo_challenge_get_challenges, "nimbo_challenge_get_challenges", false, true},
        {game::g_var_nimbo_challenge_submit_score, "nimbo_challenge_submit_score", true, true},
        {game::g_var_nimbo_challenge_get_global_scores, "nimbo_challenge_get_global_scores", false, true},
        {game::g_var_nimbo_challenge_get_user_scores, "nimbo_challenge_get_user_scores", false, true},
    };
    const std::string bad_callback = ", param 'callback' must be of type method.";
    const std::string missing = ", required query params not found.";
    for (const auto& f : functions) {
        SCOPED_TRACE(f.name);
        for (const RValue* callback : {&number, &a_struct.v}) {
            const std::string thrown =
                f.scoreFirst ? Thrown(f.function, Num(10), *callback) : Thrown(f.function, *callback);
            EXPECT_NE(thrown.find(std::string("[ERROR] ") + f.name + bad_callback), std::string::npos)
                << thrown;
        }
        // The profile request needs no ids and would really be sent with an undefined callback, so
        // it is left for the end of the test.
        if (!f.needsIds) continue;
        // Undefined is no bad callback: the id test comes next.
        const std::string thrown = f.scoreFirst ? Thrown(f.function, Num(10), RValue_Undefined())
                                                : Thrown(f.function, RValue_Undefined());
        EXPECT_NE(thrown.find(std::string("[ERROR] ") + f.name + missing), std::string::npos) << thrown;
    }
    // The errors come before the manager is even created, so none of the failed calls can have
    // left a request behind.
    EXPECT_EQ(Managers(), 0);
    // The profile request needs no id; it is the first the service sees.
    EXPECT_EQ(Thrown(game::g_var_nimbo_profile_get_info, RValue_Undefined()), "");
    ASSERT_TRUE(Served());
    // Had one of the refused calls been sent after all, its path would be read here in place of
    // the profile's.
    EXPECT_EQ(standin.Next().path, "/nb/profile");
}

TEST_F(ChallengeClient, TheDeprecatedEntryPointsWarnOnEveryCallAndReturnNothing) {
    TESSEL_REQUIRE_DISPLAY();
    Standin standin(work_.Path());
    ASSERT_TRUE(standin.Running());
    ASSERT_TRUE(StartOnWeb("game=g track=t challenge=c", &standin));
    const Value options = Json(R"({"challengeId": "other"})");
    // The second round shows that the warning is repeated and not given just once per run.
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        ::testing::internal::CaptureStdout();
        // The old functions still send their requests but return undefined, where the functions
        // that replace them return the request's number.
        const Value profile = Global(game::g_var_nimbo_get_profile);
        const Value submit =
            Global(game::g_var_nimbo_submit_challenge_score, Num(5), RValue_Undefined(), options.v);
        const std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(profile.v.Kind(), kValueUndefined);
        EXPECT_EQ(submit.v.Kind(), kValueUndefined);
        EXPECT_NE(
            console.find("[WARNING] nimbo_get_profile, function is deprecated and will be removed in the "
                         "future; use 'nimbo_profile_get_info' instead."),
            std::string::npos)
            << console;
        EXPECT_NE(
            console.find("[WARNING] nimbo_submit_challenge_score, function is deprecated and will be removed "
                         "in the future; use 'nimbo_challenge_submit_score' instead."),
            std::string::npos)
            << console;
        // Both requests of the round are served together and then read in the order in which they
        // were sent.
        ASSERT_TRUE(Served());
        EXPECT_EQ(standin.Next().path, "/nb/profile");
        // Options are never forwarded: the challenge is the page's.
        EXPECT_EQ(standin.Next().path, "/nb/v2/games/g/challenges/c/scores");
    }
}

TEST_F(ChallengeClient, RepliesReachTheCallbackAsStatusAndStructWithSuccess) {
    TESSEL_REQUIRE_DISPLAY();
    // One reply for each way a body can turn out: an object, nothing, an empty object, HTML, an
    // array with a leading space, and broken JSON.
    Standin standin(work_.Path(), {{200, R"({"data": {"scores": [{"score": 5000}]}})"},
                                   {404, ""},
                                   {201, "{}"},
                                   {502, "<html>Bad gateway</html>"},
                                   {200, " [1, 2]"},
                                   {200, "{broken"}});
    ASSERT_TRUE(standin.Running());
    ASSERT_TRUE(StartOnWeb("", &standin));
    std::vector<double> ids;
    // All six requests are sent before the first frame; ids[i] is the number of the request that
    // gets reply i.
    for (int i = 0; i < 6; ++i)
        ids.push_back(Global(game::g_var_nimbo_profile_get_info, Callback().v).Real());
    ::testing::internal::CaptureStdout();
    // The result is stored and asserted later, because an assertion failing at this point would
    // leave the test with standard output still captured.
    const bool served = Served();
    const std::string console = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(served);
    ASSERT_EQ(g_heard.size(), 6u);

    // Success is 1 for status 200 alone, even 201 gives 0, and it does not depend on whether the
    // body could be read. The callback gets a struct in each case: the body's own members plus
    // success, so 2 for the first reply and 1 where the body had none or was dropped.
    const struct {
        double status, success;
        size_t members;  // success included
    } expected[] = {{200, 1, 2}, {404, 0, 1}, {201, 0, 1}, {502, 0, 1}, {200, 1, 1}, {200, 1, 1}};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_heard[i].status, expected[i].status);
        EXPECT_EQ(g_heard[i].data.v.Kind(), kValueStruct);
        EXPECT_EQ(Member(g_heard[i].data.v, "success").Real(), expected[i].success);
        EXPECT_EQ(Names(g_heard[i].data.v).size(), expected[i].members);
    }
    // The body arrives as nested structs and arrays, so the value is reached member by member and
    // not by parsing text.
    const Value scores = Member(Member(g_heard[0].data.v, "data").v, "scores");
    EXPECT_EQ(Member(game::ArrayRead(scores, 0).v, "score").Real(), 5000);
    // A body that is no JSON object is dropped with a line naming its request.
    for (size_t i : {3u, 4u, 5u})
        EXPECT_NE(console.find("request " + std::to_string(static_cast<int>(ids[i])) + " "),
                  std::string::npos)
            << console;
    // An empty body is not reported as bad JSON. The space after the number keeps request 1 from
    // matching a line about request 12.
    EXPECT_EQ(console.find("request " + std::to_string(static_cast<int>(ids[1])) + " "), std::string::npos)
        << console;
}

TEST_F(ChallengeClient, WithoutACallbackTheReplyIsPostedAsEvent70AndFreedAfterIt) {
    TESSEL_REQUIRE_DISPLAY();
    Standin standin(work_.Path(), {{200, R"({"data": {"scores": [{"score": 5000}]}, "id": 77})"},
                                   {404, ""},
                                   {200, R"({"success": false})"},
                                   {500, "<html/>"}});
    ASSERT_TRUE(standin.Running());
    ASSERT_TRUE(StartOnWeb("", &standin));
    // RecordPost takes the place of the built-in function, and the displaced handler is kept so
    // that it can pass each call on.
    g_post = Replace("event_perform_async", RecordPost);
    std::vector<double> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(Global(game::g_var_nimbo_profile_get_info).Real());
    ASSERT_TRUE(Served());
    ASSERT_EQ(g_posted.size(), 4u);
    // The body's members are laid over the client's own entries. In the first reply id 77 replaces
    // the request's number, and in the third the body's false replaces the success that status 200
    // would give. An entry for data exists only if the body had one.
    const struct {
        double id, status, success;
        std::vector<std::string> keys;
    } expected[] = {
        {77, 200, 1, {"data", "httpStatus", "id", "success"}},
        {ids[1], 404, 0, {"httpStatus", "id", "success"}},
        {ids[2], 200, 0, {"httpStatus", "id", "success"}},
        {ids[3], 500, 0, {"httpStatus", "id", "success"}},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The walk through a map promises no order, so a sorted copy of its keys is compared.
        std::vector<std::string> keys = g_posted[i].keys;
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, expected[i].keys);
        EXPECT_EQ(g_posted[i].id, expected[i].id);
        EXPECT_EQ(g_posted[i].httpStatus, expected[i].status);
        EXPECT_EQ(g_posted[i].success, expected[i].success);
        // Event 70 ran in the pass that heard the reply: its map is gone by the frame's end.
        EXPECT_FALSE(
            Truthy(CallBuiltin(nullptr, nullptr, "ds_exists", Num(g_posted[i].map), Num(kDsTypeMap))));
    }
    // The struct can still be read although its map is gone, because RecordPost kept it in a
    // global.
    const Value scores = Member(g_posted[0].data.v, "scores");
    EXPECT_EQ(Member(game::ArrayRead(scores, 0).v, "score").Real(), 5000);
}

TEST_F(ChallengeClient, ATransferThatReachedNoServerGivesStatusZero) {
    TESSEL_REQUIRE_DISPLAY();
    // Nothing listens on this port, so the connection is refused. No peer is passed to StartOnWeb,
    // which therefore leaves this setting as it is.
    setenv("NIMBO_API_ROOT", ("https://127.0.0.1:" + std::to_string(tessel_test::ClosedPort())).c_str(), 1);
    ASSERT_TRUE(StartOnWeb(""));
    Global(game::g_var_nimbo_profile_get_info, Callback().v);
    // The failed transfer also counts as served: it is handed to the callback like a reply, and
    // its entry with the manager is removed.
    ASSERT_TRUE(Served());
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].status, 0);
    // Success is filled in even though there was no body, so a callback can read it without first
    // looking at the status.
    EXPECT_EQ(Member(g_heard[0].data.v, "success").Real(), 0);
}

TEST_F(ChallengeClient, TheManagerIsFoundOrMadeAndTheFileBodiesDoNothing) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartOnWeb(""));
    // The test hook steers the platform query and the variable alike.
    EXPECT_EQ(OS_GetPlatformType(), kWebPlatform);
    EXPECT_EQ(game::ReadBuiltin(nullptr, game::g_var_os_type).Real(), kWebPlatform);
    EXPECT_EQ(Managers(), 0);
    // The first call makes the instance and the second must return the same id, so the count stays
    // at 1.
    const Value made = Global(game::g_var_HttpManagerInstance);
    EXPECT_EQ(Managers(), 1);
    const Value found = Global(game::g_var_HttpManagerInstance);
    EXPECT_EQ(Managers(), 1);
    EXPECT_EQ(found.Real(), made.Real());
    EXPECT_EQ(Instance_FindForObjectOrId(static_cast<int32_t>(made.Real()))->m_objectIndex, kManagerObject);

    // Every function of the three files is a global method from start-up on.
    for (const GameCodeNameRecord* function :
         {&game::g_var_nimbo_get_query_param, &game::g_var_nimbo_profile_get_info,
          &game::g_var_nimbo_challenge_get_challenges, &game::g_var_nimbo_challenge_submit_score,
          &game::g_var_nimbo_challenge_get_global_scores, &game::g_var_nimbo_challenge_get_user_scores,
          &game::g_var_nimbo_get_profile, &game::g_var_nimbo_submit_challenge_score,
          &game::g_var___nimbo_struct_to_params, &game::g_var___nimbo_struct_from_default,
          &game::g_var___nimbo_http_request, &game::g_var___nimbo_callback_asyncListener,
          &game::g_var___nimbo_event_asyncListener, &game::g_var_HttpManagerInstance}) {
        // Nothing has called these functions by this point, apart from HttpManagerInstance, so
        // their globals must have been set when the game started.
        const Value value = game::ReadGlobal(*function);
        EXPECT_TRUE(Truthy(Call(nullptr, nullptr, game::g_fn_is_method, value.v))) << function->name;
    }
    for (const GameCodeNameRecord* body :
         {&game::g_var_nimbo_api, &game::g_var_nimbo_api_config, &game::g_var_http_utils}) {
        const Value function = game::ReadGlobal(*body);
        EXPECT_TRUE(Truthy(Call(nullptr, nullptr, game::g_fn_is_method, function.v))) << body->name;
        // The body of a script file is callable like a function. It is given a stray argument here
        // and must still return undefined.
        EXPECT_EQ(CallMethod(nullptr, nullptr, function.v, Num(1)).v.Kind(), kValueUndefined) << body->name;
    }
}

}  // namespace
