// The HTTP built-ins against a peer on 127.0.0.1: what goes on the wire and the event-62 maps.
#include "builtins/http_builtins.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "file_family_fixture.h"
#include "net/async_load.h"
#include "net/hooks.h"
#include "net/http_request.h"
#include "support/http_peer.h"
#include "support/waiting.h"

namespace {

// One delivered event: its kind and its map, every value as text (numbers printed as %g).
struct Event {
    int32_t kind;
    std::map<std::string, std::string> map;
    // The std::map above sorts its keys and merges equal ones; this list keeps them as the walk
    // met them, so its size is the true number of entries.
    std::vector<std::string> order;
};
// The event hook receives nothing but the kind, so Record has no other place than a global to
// leave what it saw.
std::vector<Event> g_events;

// Stands in for the game's event handler. It copies the map behind AsyncLoadMapId at once, so that
// tests can look at the values after the event is over. If there is no map, the event is still
// recorded, with no entries.
void Record(int32_t kind) {
    Event event{kind, {}, {}};
    // The lock is taken before the map is looked up and held through the whole walk, since the
    // pointers to map, keys and values are used until the copy is done.
    DsLockScope lock;
    if (const CDS_Map* map = DsMap_Get(AsyncLoadMapId)) {
        for (const RValue* key = map->FindFirst(); key; key = map->FindNext(*key)) {
            const RValue& value = map->Find(*key)->value;
            char number[64];
            // %g prints whole numbers below a million without point or exponent, so ids and sizes
            // can be compared with std::to_string. From 1000000 on it would print "1e+06".
            std::snprintf(number, sizeof number, "%g", value.real);
            const std::string name = RValue_StringText(key);
            event.map[name] = value.Kind() == kValueString ? RValue_StringText(&value) : number;
            event.order.push_back(name);
        }
    }
    g_events.push_back(event);
}

class HttpBuiltinsTest : public FileFamilyTest {
protected:
    // One peer serves the whole suite, so SetUp only checks that it is running and each test
    // builds its addresses from it.
    static void SetUpTestSuite() { peer_ = new tessel_test::HttpPeer; }
    static void TearDownTestSuite() {
        delete peer_;
        peer_ = nullptr;
    }
    void SetUp() override {
        FileFamilyTest::SetUp();
        ASSERT_TRUE(peer_->Running()) << peer_->Error();
        g_events.clear();
        // The hook is set after g_events is emptied, so every test counts its events from zero.
        PerformAsyncEvent = Record;
    }
    void TearDown() override {
        // Requests are shut down and cleared before the base class closes files and empties the
        // built-in table. The empty hook then keeps later events out of g_events.
        Http_Shutdown();
        Async_ClearRequests();
        g_bHttpUsed = false;
        PerformAsyncEvent = [](int32_t) {};
        FileFamilyTest::TearDown();
    }
    static std::string Url(const std::string& path) { return peer_->Url(path); }
    // Runs passes of the request list until `count` events arrived (bounded).
    static bool PumpUntil(size_t count) {
        // Requests finish in their own time, so passes are repeated until enough events are there.
        // One pass may deliver several, hence ">=". The result is false when the wait runs out,
        // and callers must check it before they index g_events.
        return tessel_test::WaitUntil([count] {
            HandleAsyncEvents();
            return g_events.size() >= count;
        });
    }
    // The map belongs to the caller, who destroys it by the returned id. The lock covers only the
    // filling and ends with the function.
    static int MakeMap(const std::vector<std::pair<std::string, std::string>>& entries) {
        const int id = DsMap_CreateWithPairs(0);
        DsLockScope lock;
        for (const auto& [key, value] : entries) DsMap_Get(id)->AddStringKey(key.c_str(), value.c_str(), 0);
        return id;
    }
    // The header lines of the echoed request, in order, and its body.
    static std::vector<std::string> EchoHeaders(const std::string& echo) {
        std::vector<std::string> lines;
        const size_t end = echo.find("\r\n\r\n");
        // Skips the request line. The loop ends because the last header's CR LF is also the first
        // half of the blank line: in "GET / HTTP/1.1\r\nA: 1\r\n\r\n" start is 16 and end is 20,
        // the line runs to 20, and start becomes 22.
        size_t start = echo.find("\r\n") + 2;
        while (start < end) {
            const size_t line_end = echo.find("\r\n", start);
            lines.push_back(echo.substr(start, line_end - start));
            start = line_end + 2;
        }
        return lines;
    }
    // Adds 4 to step over the CR LF CR LF itself. The echo must contain that blank line, so use
    // this only on a complete reply from /echo.
    static std::string EchoBody(const std::string& echo) { return echo.substr(echo.find("\r\n\r\n") + 4); }

    static tessel_test::HttpPeer* peer_;
};

tessel_test::HttpPeer* HttpBuiltinsTest::peer_ = nullptr;

TEST_F(HttpBuiltinsTest, OnlyHttpAndHttpsUrlsStartARequest) {
    for (const char* url : {"HTTP://127.0.0.1/", "ftp://127.0.0.1/", "Https://x", "", "http:/x"}) {
        EXPECT_EQ(Call("http_get", {url}).Real(), -1) << url;
        EXPECT_EQ(Call("http_post_string", {url, "b"}).Real(), -1) << url;
        EXPECT_EQ(Call("http_get_file", {url, "f.txt"}).Real(), -1) << url;
        EXPECT_EQ(Call("http_request", {url, "GET", -1, ""}).Real(), -1) << url;
    }
    // The flag is set even though every call was refused, and no request was queued that could
    // raise an event later.
    EXPECT_TRUE(g_bHttpUsed);
    EXPECT_EQ(Async_CountRequests(), 0);
    HandleAsyncEvents();
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(Call("http_get_request_crossorigin").Text(), "");
}

TEST_F(HttpBuiltinsTest, TextRepliesCarryTheirIdUrlStatusAndBody) {
    // Ids are taken from this counter one by one, so the two requests must get next and next + 1.
    // The checks by index below also expect the events in that order.
    const int32_t next = g_AsyncRequestId;
    const std::string ok_url = Url("/bytes/5");
    const std::string missing_url = Url("/nowhere");
    EXPECT_EQ(Call("http_get", {ok_url}).Real(), next);
    EXPECT_EQ(Call("http_post_string", {missing_url, "body"}).Real(), next + 1);
    ASSERT_TRUE(PumpUntil(2));
    ASSERT_EQ(g_events[0].kind, kAsyncHttp);
    const std::vector<std::string> keys = {"id",    "url", "result", "http_status", "response_headers",
                                           "status"};
    // The comparison uses sets, so every key must be there and no other, but their order in the
    // map is left open.
    for (const Event& e : g_events)
        EXPECT_EQ(std::set<std::string>(e.order.begin(), e.order.end()),
                  std::set<std::string>(keys.begin(), keys.end()));
    EXPECT_EQ(g_events[0].map["id"], std::to_string(next));
    EXPECT_EQ(g_events[0].map["url"], ok_url);
    EXPECT_EQ(g_events[0].map["result"], "");  // the reply's first byte is 0, where a text ends
    EXPECT_EQ(g_events[0].map["http_status"], "200");
    EXPECT_EQ(g_events[0].map["status"], "0");
    // An error page is a reply like any other.
    EXPECT_EQ(g_events[1].map["http_status"], "404");
    EXPECT_EQ(g_events[1].map["result"], "no such path");
    EXPECT_EQ(g_events[1].map["status"], "0");
}

TEST_F(HttpBuiltinsTest, HeaderLinesGoOutInMapOrderAndTheBodyLengthIsTheRealOne) {
    const int headers =
        MakeMap({{"Access-Control-Allow-Credentials", "true"}, {"Content-Type", "text/plain"}});
    Call("http_request", {Url("/echo"), "POST", headers, "hello"});
    ASSERT_TRUE(PumpUntil(1));
    const std::string echo = g_events[0].map["result"];
    const std::vector<std::string> lines = EchoHeaders(echo);
    // The size of the list stands for "not found", because no valid index can equal it. The fatal
    // checks below rule that out before the order is compared.
    size_t credentials = lines.size(), type = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "Access-Control-Allow-Credentials: true") credentials = i;
        if (lines[i] == "Content-Type: text/plain") type = i;
    }
    ASSERT_LT(credentials, lines.size()) << echo;
    ASSERT_LT(type, lines.size()) << echo;
    EXPECT_LT(credentials, type);
    EXPECT_EQ(EchoBody(echo), "hello");
    DsMap_Destroy(headers);

    // A larger Content-Length never makes the request read past the text; a smaller one cuts it.
    const struct {
        // Content-Length can only shorten the body. With "1000" the 5 bytes of "short" go out, "3"
        // cuts "abcdef" to "abc", and "-5" sends nothing.
        const char* length;
        const char* body;
    } cases[] = {{"1000", "short"}, {"3", "abc"}, {"-5", ""}};
    const char* texts[] = {"short", "abcdef", "xyz"};
    for (size_t i = 0; i < 3; ++i) {
        // Without this the event of the round before would satisfy PumpUntil(1) at once, and the
        // old echo would be checked.
        g_events.clear();
        const int map = MakeMap({{"Content-Length", cases[i].length}});
        Call("http_request", {Url("/echo"), "POST", map, texts[i]});
        ASSERT_TRUE(PumpUntil(1));
        EXPECT_EQ(EchoBody(g_events[0].map["result"]), cases[i].body) << cases[i].length;
        DsMap_Destroy(map);
    }

    // The same limit holds for a body taken from a buffer: it has 100 bytes, the header says 40,
    // and the first 40 are sent.
    const int32_t buffer = Buffer_Create(100, kBufferKindGrow, 1);
    std::string hundred(100, 'q');
    Buffer_WriteBytes(buffer, hundred.data(), 100);
    const int map = MakeMap({{"Content-Length", "40"}});
    g_events.clear();
    Call("http_request", {Url("/echo"), "PUT", map, buffer});
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(EchoBody(g_events[0].map["result"]), std::string(40, 'q'));
    DsMap_Destroy(map);
    Buffer_Free(buffer);
}

TEST_F(HttpBuiltinsTest, HeadersThatWouldInjectLinesAreRefused) {
    // Each row breaks the header line in another way: a line break in the value, one in the name,
    // a blank in the name, and a colon in the name, which would end the name too early.
    const struct {
        const char* key;
        const char* value;
    } cases[] = {{"X-Ok", "a\r\nX-Evil: 1"}, {"X-Evil\nHost", "v"}, {"Bad Key", "v"}, {"X:y", "v"}};
    for (const auto& c : cases) {
        const int map = MakeMap({{c.key, c.value}});
        // A refused request must not use up an id, so the counter is compared after the error. The
        // message has to name the header that was refused.
        const int32_t before = g_AsyncRequestId;
        const std::string message = ErrorOf("http_request", {Url("/echo"), "GET", map, ""});
        EXPECT_NE(message.find(std::string("http_request: header ") + c.key + " refused"), std::string::npos)
            << message;
        EXPECT_EQ(g_AsyncRequestId, before) << c.key;
        DsMap_Destroy(map);
    }
    EXPECT_EQ(Async_CountRequests(), 0);
}

TEST_F(HttpBuiltinsTest, AnEmptyBodyBufferReceivesTheReplyAtItsPosition) {
    const int32_t buffer = Buffer_Create(4, kBufferKindGrow, 1);
    IBuffer* b = Buffer_Get(buffer);
    // Starts at offset 2 instead of 0, to show that the reply goes to the current position and not
    // to the start of the buffer.
    b->Seek(0, 2);
    const int32_t held_before = b->reference_count;
    const double id = Call("http_request", {Url("/bytes/300"), "GET", -1, buffer}).Real();
    // The request keeps one hold on the buffer while it is under way and gives it back on
    // completion, so the count is back at held_before at the end.
    EXPECT_EQ(b->reference_count, held_before + 1);
    ASSERT_TRUE(PumpUntil(1));
    const Event& e = g_events[0];
    EXPECT_EQ(e.map.at("id"), std::to_string(static_cast<int>(id)));
    // For a reply into a buffer "result" is the position after writing, 2 + 300 = 302, not the
    // text. The buffer was created with 4 bytes, so it had to grow.
    EXPECT_EQ(e.map.at("result"), "302");
    EXPECT_EQ(e.map.at("contentLength"), "300");
    EXPECT_EQ(e.map.at("sizeDownloaded"), "300");
    EXPECT_EQ(e.map.at("status"), "0");
    EXPECT_EQ(e.order.size(), 8u);
    b = Buffer_Get(buffer);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->position, 302);
    // The peer's bytes count up from 0, so byte n of the reply is found at 2 + n: offset 2 holds 0
    // and offset 252 holds 250.
    EXPECT_EQ(b->data[2], 0);
    EXPECT_EQ(b->data[2 + 250], 250);
    EXPECT_EQ(b->reference_count, held_before);
    Buffer_Free(buffer);
}

TEST_F(HttpBuiltinsTest, AHoldAlreadyGoneIsReportedNotDriedBelowZero) {
    const int32_t buffer = Buffer_Create(4, kBufferKindGrow, 1);
    Call("http_request", {Url("/bytes/3"), "GET", -1, buffer});
    Buffer_Release(buffer);  // someone else dropped the request's hold
    // Drops earlier console text, so the message found below must come from completing the
    // request.
    ClearConsole();
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_NE(ConsoleText().find("Decrementing buffer ref count to less than zero\n"), std::string::npos);
    // The count was already 0 when the request gave up its hold. It must stay there and not become
    // -1, and the buffer must still be found by its id.
    EXPECT_EQ(Buffer_Get(buffer)->reference_count, 0);
    Buffer_Free(buffer);
}

TEST_F(HttpBuiltinsTest, FileDownloadsLandInTheSaveArea) {
    Call("http_get_file", {Url("/bytes/10"), "down/file.bin"});
    Call("http_get_file", {Url("/nowhere"), "down/missing.html"});
    // The refused name starts no request, so only two events are due from three calls.
    EXPECT_EQ(Call("http_get_file", {Url("/bytes/10"), "../escape.bin"}).Real(), -1);
    ASSERT_TRUE(PumpUntil(2));
    // "result" is the full path of the stored file, so a script can tell where the download went.
    EXPECT_EQ(g_events[0].map["result"], Prefix() + "down/file.bin");
    EXPECT_EQ(g_events[0].map["status"], "0");
    EXPECT_EQ(g_events[0].order.size(), 6u);
    EXPECT_EQ(tessel_test::ReadFileBytes(SaveFile("down/file.bin")).size(), 10u);
    // An error page is stored like any other reply. A file on disk therefore does not prove
    // success; only "http_status" tells the two apart.
    EXPECT_EQ(g_events[1].map["http_status"], "404");
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("down/missing.html")), "no such path");
}

}  // namespace
