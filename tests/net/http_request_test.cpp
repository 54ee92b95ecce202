// HTTP requests against a real local peer (tests/net/http_peer.py) and its TLS twin: what the
// server sees, what the completion reads, the one-at-a-time queue, time-outs, limits and shutdown.
#include "net/http_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/thread.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "net/async_load.h"
#include "net/hooks.h"
#include "net/http_headers.h"
#include "net/map_poster.h"
#include "support/http_peer.h"
#include "support/test_support.h"
#include "support/waiting.h"

namespace {

using tessel_test::HttpPeer;

// What a completion saw of its record.
struct Reply {
    int32_t id;
    std::string url;
    std::string body;
    int32_t status;
    int32_t bufferSize;
    std::map<std::string, std::string> headers;
    void* userData;
};

std::vector<Reply> g_replies;
std::vector<int32_t> g_cleanedUp;  // ids, in cleanup order
std::vector<int32_t> g_events;     // kinds raised

// The lock is held for the whole walk, so another thread cannot change the map between FindFirst
// and the last FindNext. An unknown id gives an empty result. Keys and values are read as strings
// without a check, which suits header maps only.
std::map<std::string, std::string> MapContents(int32_t id) {
    std::map<std::string, std::string> contents;
    DsLockScope lock;
    CDS_Map* map = DsMap_Get(id);
    if (!map) return contents;
    for (const RValue* key = map->FindFirst(); key; key = map->FindNext(*key)) {
        const DsMapEntry* entry = map->Find(*key);
        contents[key->str->m_text] = entry->value.str->m_text;
    }
    return contents;
}

// The completion most tests use. The body is built from the received length, so zero bytes inside
// it survive. The returned kind is the one then raised through PerformAsyncEvent, where g_events
// picks it up.
int32_t CopyReply(HTTP_REQ_CONTEXT* record, void* userData, int32_t*) {
    g_replies.push_back({record->id, record->url ? record->url : "",
                         std::string(reinterpret_cast<const char*>(record->buffer), record->received),
                         record->httpStatus, record->bufferSize, MapContents(record->headerMap), userData});
    return kAsyncHttp;
}

void NoteCleanup(HTTP_REQ_CONTEXT* record) {
    g_cleanedUp.push_back(record->id);
}

// Runs passes of the request list until `count` replies arrived (bounded).
bool PumpUntil(size_t count) {
    // The count covers all replies since g_replies was last cleared, not new ones. A test that
    // keeps its first reply therefore waits for 2 next.
    return tessel_test::WaitUntil([count] {
        HandleAsyncEvents();
        return g_replies.size() >= count;
    });
}

// The period of 251 shares no factor with power-of-two buffer sizes, so a piece that is lost,
// repeated or misplaced at such a boundary shows up. Byte 131072, for example, is 50, while a
// pattern restarted there would give 0.
std::string Pattern(size_t n) {
    std::string bytes(n, 0);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// The echo of the peer: the request line, the header lines and the body.
struct Echo {
    std::string requestLine;
    std::vector<std::string> headers;
    std::string body;
    // Matches the name by exact case and returns the first hit. A missing header gives "<absent>",
    // so it can be told from one with an empty value.
    std::string Header(const std::string& name) const {
        for (const std::string& line : headers) {
            if (line.compare(0, name.size() + 2, name + ": ") == 0) return line.substr(name.size() + 2);
        }
        return "<absent>";
    }
};

// Text without a blank line gives an empty Echo. In "GET / HTTP/1.1\r\nA: 1\r\n\r\nhi" the blank
// line is found at 20, so the body starts at 24. The lines start at 0 and 16, and the next start,
// 22, lies past 20 and ends the loop.
Echo ParseEcho(const std::string& text) {
    Echo echo;
    const size_t end = text.find("\r\n\r\n");
    if (end == std::string::npos) return echo;
    echo.body = text.substr(end + 4);
    size_t start = 0;
    while (start < end) {
        const size_t line_end = std::min(text.find("\r\n", start), end);
        const std::string line = text.substr(start, line_end - start);
        if (echo.requestLine.empty())
            echo.requestLine = line;
        else
            echo.headers.push_back(line);
        start = line_end + 2;
    }
    return echo;
}

class Http : public ::testing::Test {
protected:
    // The peers are started once for all tests of the suite. The certificate has to exist before
    // the TLS peer is made from it; if that fails, the assertion returns with both peer pointers
    // still null.
    static void SetUpTestSuite() {
        certDir_ = new tessel_test::TempDir;
        certFile_ = certDir_->File("peer.crt");
        const std::string key = certDir_->File("peer.key");
        ASSERT_TRUE(tessel_test::MakeTestCertificate(certFile_, key));
        peer_ = new HttpPeer;
        tlsPeer_ = new HttpPeer(certFile_, key);
    }
    static void TearDownTestSuite() {
        delete peer_;
        delete tlsPeer_;
        delete certDir_;
        peer_ = tlsPeer_ = nullptr;
        certDir_ = nullptr;
    }
    void SetUp() override {
        // Turns a failed suite setup into a test failure instead of a null access. tlsPeer_ is
        // made right after peer_, so it needs no null check of its own.
        ASSERT_TRUE(peer_ && peer_->Running()) << (peer_ ? peer_->Error() : "");
        ASSERT_TRUE(tlsPeer_->Running()) << tlsPeer_->Error();
        g_replies.clear();
        g_cleanedUp.clear();
        g_events.clear();
        PerformAsyncEvent = [](int32_t kind) { g_events.push_back(kind); };
        // The console lines go to a log of the test's own as well.
        Console_LogFile(1) = {true, log_.File("console.txt")};
    }
    // Shutdown ends running transfers but leaves their records in the list, so the records are
    // cleared after it. The time-outs, CA file and reply limit are process-wide and would
    // otherwise carry over into the next test.
    void TearDown() override {
        Http_Shutdown();
        Async_ClearRequests();
        Http_SetTimeouts(kHttpDefaultConnectMs, kHttpDefaultStallSeconds);
        Http_SetCaFile(nullptr);
        Http_SetReplyLimitForTest(0);
        g_bHttpUsed = false;
        PerformAsyncEvent = [](int32_t) {};
        Console_LogFile(1) = {};
    }
    // What the console printed since the test began or ResetConsole.
    std::string Console() const {
        const std::string text = tessel_test::ReadFileText(log_.File("console.txt"));
        return text.size() > consoleStart_ ? text.substr(consoleStart_) : "";
    }
    // Moves the start forward and leaves the log file alone. With 100 bytes logged and a start of
    // 40, Console() returns 60 bytes and the start becomes 100.
    void ResetConsole() { consoleStart_ += Console().size(); }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    void Get(const std::string& url, void* userData = nullptr) {
        Http_Get(url.c_str(), 0, CopyReply, NoteCleanup, userData);
    }
    // g_replies must be empty before the call: an older reply would satisfy PumpUntil(1) and be
    // parsed in place of the new one. The check is an EXPECT because gtest's fatal assertions need
    // a function returning void.
    Echo RequestEcho(const char* method, const char* headers, const void* body, int length) {
        Http_Request(Url("/echo").c_str(), method, headers, body, CopyReply, nullptr, nullptr, length);
        EXPECT_TRUE(PumpUntil(1));
        return g_replies.empty() ? Echo{} : ParseEcho(g_replies.back().body);
    }
    static std::string Url(const std::string& path) { return peer_->Url(path); }

    static HttpPeer* peer_;
    static HttpPeer* tlsPeer_;
    static tessel_test::TempDir* certDir_;
    static std::string certFile_;
    tessel_test::TempDir log_;
    size_t consoleStart_ = 0;
};

HttpPeer* Http::peer_ = nullptr;
HttpPeer* Http::tlsPeer_ = nullptr;
tessel_test::TempDir* Http::certDir_ = nullptr;
std::string Http::certFile_;

TEST_F(Http, TheServerSeesMethodUserAgentAndBodyOfEachEntryPoint) {
    // The explicit length keeps the zero byte in the middle, where a plain literal would end after
    // "a".
    const std::string raw = std::string("a\0b\xff", 4);
    struct Case {
        const char* name;
        std::function<void(const std::string& url)> start;
        const char* requestLine;
        std::string body;
    };
    const Case cases[] = {
        {"get", [](const std::string& url) { Http_Get(url.c_str(), 7, CopyReply, nullptr, nullptr); },
         "GET /echo HTTP/1.1", ""},
        {"post",
         [](const std::string& url) { Http_Post(url.c_str(), "x=1&y=2", CopyReply, nullptr, nullptr); },
         "POST /echo HTTP/1.1", "x=1&y=2"},
        {"post without body",
         [](const std::string& url) { Http_Post(url.c_str(), nullptr, CopyReply, nullptr, nullptr); },
         "POST /echo HTTP/1.1", ""},
        {"put text",
         [](const std::string& url) {
             // With a length of -1 the body is taken as zero-terminated text, and all nine
             // characters are sent.
             Http_Request(url.c_str(), "PUT", nullptr, "text body", CopyReply, nullptr, nullptr, -1);
         },
         "PUT /echo HTTP/1.1", "text body"},
        {"get with raw body",
         [&raw](const std::string& url) {
             // A length of 4 sends the bytes as they are, zero byte included, and the method stays
             // GET although there is a body.
             Http_Request(url.c_str(), "GET", nullptr, raw.data(), CopyReply, nullptr, nullptr, 4);
         },
         "GET /echo HTTP/1.1", raw},
        {"delete",
         [](const std::string& url) {
             Http_Request(url.c_str(), "DELETE", nullptr, nullptr, CopyReply, nullptr, nullptr, 0);
         },
         "DELETE /echo HTTP/1.1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_replies.clear();
        c.start(Url("/echo"));
        ASSERT_TRUE(PumpUntil(1));
        const Echo echo = ParseEcho(g_replies[0].body);
        EXPECT_EQ(g_replies[0].status, 200);
        EXPECT_EQ(echo.requestLine, c.requestLine);
        EXPECT_EQ(echo.Header("User-Agent"), "libcurl-agent/1.0");
        EXPECT_EQ(echo.body, c.body);
        // Without a body no Content-Length line is sent at all, not even a zero one for POST.
        EXPECT_EQ(echo.Header("Content-Length"), c.body.empty() ? "<absent>" : std::to_string(c.body.size()));
    }
}

TEST_F(Http, HeaderLinesAreCutAtCrAndLfAndOnlyValidOnesAreSent) {
    // The empty piece between the two line ends is skipped and is not reported as an invalid
    // header.
    Echo echo = RequestEcho("GET", "X-One: 1\r\n\r\nX-Two: two words", nullptr, 0);
    std::vector<std::string> custom;
    // Picks out the lines of this test, as the request also carries headers such as User-Agent.
    // The comparison below covers their order too.
    for (const std::string& line : echo.headers)
        if (line.rfind("X-", 0) == 0) custom.push_back(line);
    EXPECT_EQ(custom, (std::vector<std::string>{"X-One: 1", "X-Two: two words"}));

    g_replies.clear();
    // CR and LF each end a line on their own as well as together. Three lines are dropped: X-Evil
    // has no colon, X-Bell holds a control character and "A B" has a blank in its name. X-Empty
    // counts as valid.
    echo = RequestEcho("GET",
                       "X-Good: a\r\nX-Evil\r\nX-Bell: a\x07z\r\nA B: c\nX-Tab: a\tb\rX-Empty:", nullptr, 0);
    EXPECT_EQ(echo.Header("X-Good"), "a");
    EXPECT_EQ(echo.Header("X-Tab"), "a\tb");
    EXPECT_EQ(echo.Header("X-Evil"), "<absent>");
    EXPECT_EQ(echo.Header("X-Bell"), "<absent>");
    EXPECT_EQ(echo.Header("A B"), "<absent>");
    for (const std::string& line : echo.headers) EXPECT_EQ(line.find("Evil"), std::string::npos) << line;
    EXPECT_EQ(Count(Console(), "Http: invalid request header dropped\n"), 3u);
}

TEST_F(Http, TheBodyLengthHandedInFramesTheBodyWhateverTheHeadersSay) {
    const std::string hundred = Pattern(100);
    // The source holds 100 bytes, but the length handed in is 40, so reading must stop there.
    Echo echo = RequestEcho("POST", nullptr, hundred.data(), 40);
    EXPECT_EQ(echo.body, hundred.substr(0, 40));
    EXPECT_EQ(echo.Header("Content-Length"), "40");

    g_replies.clear();
    echo = RequestEcho("POST", "Content-Length: 5000\r\ntransfer-encoding: chunked\r\nCONTENT-LENGTH: 1",
                       "hello", 5);
    EXPECT_EQ(echo.body, "hello");
    EXPECT_EQ(echo.Header("Content-Length"), "5");
    // Header() compares by exact case, so the name is looked up in the spelling handed in above.
    EXPECT_EQ(echo.Header("transfer-encoding"), "<absent>");
    // Framing headers are left out without a message; the invalid-header line is kept for
    // malformed ones.
    EXPECT_EQ(Count(Console(), "invalid request header"), 0u);
}

TEST_F(Http, BodiesLargerThanTheFirstBufferArriveWhole) {
    // The body is larger than the first reply buffer of 131072 bytes in both directions: it is
    // sent in full, and its echo, with the request head in front, makes the reply buffer grow.
    const std::string raw = Pattern(300000);
    Echo echo = RequestEcho("POST", nullptr, raw.data(), static_cast<int>(raw.size()));
    EXPECT_EQ(echo.body.size(), raw.size());
    EXPECT_EQ(echo.body, raw);

    g_replies.clear();
    const std::string text(200000, 'q');
    Http_Post(Url("/echo").c_str(), text.c_str(), CopyReply, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(ParseEcho(g_replies[0].body).body, text);
}

TEST_F(Http, RequestsOfOneFrameRunOneAfterAnotherInTheOrderStarted) {
    // Ids are handed out at the call, so the three requests get this value and the next two even
    // though two of them have to wait.
    const int32_t first = g_AsyncRequestId;
    Get(Url("/echo?n=1"));
    Http_Post(Url("/echo?n=2").c_str(), "body", CopyReply, nullptr, nullptr);
    Get(Url("/echo?n=3"));
    // Only the first runs; the others wait, with and without a body.
    std::vector<int32_t> states;
    // The callback returns false for each record, so the search visits the whole list and works as
    // a walk. Newer requests stand at the head, which is why the expected states run from the
    // third request back to the first.
    Async_FindRequest(
        [](HTTP_REQ_CONTEXT* record, void* context) {
            static_cast<std::vector<int32_t>*>(context)->push_back(record->state);
            return false;
        },
        &states);
    EXPECT_EQ(states,
              (std::vector<int32_t>{kAsyncStateQueuedNoBody, kAsyncStateQueuedWithBody, kAsyncStateRunning}));

    // A reply in the wrong place ends the wait at once, and the checks below then report it rather
    // than a time-out.
    ASSERT_TRUE(tessel_test::WaitUntil([] {
        HandleAsyncEvents();
        // Nothing of a later request before the earlier one was delivered.
        for (size_t i = 0; i < g_replies.size(); ++i)
            if (g_replies[i].url.find("n=" + std::to_string(i + 1)) == std::string::npos) return true;
        return g_replies.size() >= 3;
    }));
    ASSERT_EQ(g_replies.size(), 3u);
    int previousSeq = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_replies[i].id, first + i);
        EXPECT_NE(g_replies[i].url.find("n=" + std::to_string(i + 1)), std::string::npos);
        // The number comes from the peer and has to rise from reply to reply, which shows the
        // order of arrival at the server and not just the order of delivery. Gaps are allowed.
        const int seq = std::stoi(g_replies[i].headers["X-Seq"]);
        EXPECT_GT(seq, previousSeq);
        previousSeq = seq;
    }
    EXPECT_EQ(g_events, (std::vector<int32_t>{kAsyncHttp, kAsyncHttp, kAsyncHttp}));
    // One "done 1" when the queue ran dry, and the next request makes a new multi handle.
    EXPECT_EQ(Count(Console(), "done 1\n"), 1u);
    Get(Url("/bytes/3"));
    ASSERT_TRUE(PumpUntil(4));
    EXPECT_EQ(g_replies[3].body, Pattern(3));
    EXPECT_EQ(Count(Console(), "done 1\n"), 2u);
}

TEST_F(Http, TheReplyBufferGrowsByWhatIsMissingPlusTheFirstSize) {
    g_bHttpUsed = true;
    struct Case {
        std::string path;
        size_t size;
        int32_t bufferSize;
        const char* growLine;  // null for none
    };
    // The buffer must stay larger than the reply. 131071 bytes leave one free of 131072, so
    // nothing grows. At 131072 none is left: 0 bytes missing plus the first size, on top of
    // 131072, gives 262144. However the reply is split, that point is reached with its last byte.
    // The chunked case has no declared length to size the buffer from.
    const Case cases[] = {
        {"/bytes/131071", 131071, 131072, nullptr},
        {"/bytes/131072", 131072, 262144, "Growing http buffer to 262144 bytes\n"},
        {"/chunked/131072", 131072, 262144, "Growing http buffer to 262144 bytes\n"},
        {"/bytes/0", 0, 131072, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        g_replies.clear();
        ResetConsole();
        Get(Url(c.path));
        ASSERT_TRUE(PumpUntil(1));
        EXPECT_EQ(g_replies[0].status, 200);
        EXPECT_EQ(g_replies[0].body, Pattern(c.size));
        EXPECT_EQ(g_replies[0].bufferSize, c.bufferSize);
        const std::string console = Console();
        EXPECT_EQ(Count(console, "Growing http buffer"), c.growLine ? 1u : 0u) << console;
        if (c.growLine) {
            EXPECT_NE(console.find(c.growLine), std::string::npos);
        }
    }
}

TEST_F(Http, RepliesReachTheCompletionAsTheyCame) {
    struct Case {
        std::string url;
        int32_t status;
        std::string body;
        bool error;
    };
    // An HTTP error status is an ordinary reply and prints no error line. Status 0 stands for no
    // HTTP reply at all, be it a refused connection or a URL that cannot be used; the completion
    // still runs for these.
    const Case cases[] = {
        {Url("/status/204"), 204, "", false},
        {Url("/status/500"), 500, "", false},
        {Url("/nowhere"), 404, "no such path", false},
        {Url("/status/302"), 302, "", false},  // not followed
        {"http://127.0.0.1:" + std::to_string(tessel_test::ClosedPort()) + "/", 0, "", true},
        {"", 0, "", true},
        {"http://[::1", 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        g_replies.clear();
        ResetConsole();
        Get(c.url);
        ASSERT_TRUE(PumpUntil(1));
        EXPECT_EQ(g_replies[0].status, c.status);
        EXPECT_EQ(g_replies[0].body, c.body);
        EXPECT_EQ(g_replies[0].url, c.url);
        EXPECT_EQ(Console().find("Http Error: ") != std::string::npos, c.error) << Console();
    }
}

TEST_F(Http, RepeatedAndInterimHeadersGiveOneEntryPerNameWithItsFirstValue) {
    Get(Url("/repeated"));
    ASSERT_TRUE(PumpUntil(1));
    auto& headers = g_replies[0].headers;
    EXPECT_EQ(g_replies[0].status, 200);
    // A name that comes again does not replace the value already stored.
    EXPECT_EQ(headers["X-Twice"], "first");
    EXPECT_EQ(headers["Set-Cookie"], "a=1");
    EXPECT_EQ(headers["X-Interim"], "yes");
    EXPECT_EQ(headers["Content-Length"], "2");
    // Status lines, including that of an interim reply, must not turn into map entries.
    for (const auto& [key, value] : headers) EXPECT_EQ(key.find("HTTP/"), std::string::npos) << key;
}

TEST_F(Http, CleanupRunsAfterTheCompletionAndTheUserDataArrivesUnchanged) {
    int token = 0;
    // Wraps CopyReply to look at the cleanup list from inside the completion, the one moment at
    // which the order of the two calls can be seen.
    Http_Get(
        Url("/bytes/4").c_str(), 0,
        [](HTTP_REQ_CONTEXT* record, void* userData, int32_t* out) {
            EXPECT_TRUE(g_cleanedUp.empty());
            return CopyReply(record, userData, out);
        },
        NoteCleanup, &token);
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(g_replies[0].userData, &token);
    EXPECT_EQ(g_cleanedUp, (std::vector<int32_t>{g_replies[0].id}));
    // The header map is gone with the record.
    EXPECT_EQ(Async_CountRequests(), 0);
}

TEST_F(Http, AMultiHandleThatCannotBeMadeDeliversStatusZeroOnTheNextPass) {
    g_bHttpUsed = true;
    // Acts on one creation only: the second Get succeeds without it being switched off.
    Http_FailMultiCreationForTest(true);
    Get(Url("/bytes/4"));
    // The failure is printed during Get itself, but the completion waits for the next pass.
    // Callers can therefore rely on it not running before their request call returns.
    const std::string console = Console();
    EXPECT_NE(console.find("Error starting http request\ndone 1\n"), std::string::npos) << console;
    EXPECT_TRUE(g_replies.empty());
    HandleAsyncEvents();
    ASSERT_EQ(g_replies.size(), 1u);
    EXPECT_EQ(g_replies[0].status, 0);
    EXPECT_EQ(g_replies[0].body, "");
    // The next request makes its multi handle.
    Get(Url("/bytes/4"));
    ASSERT_TRUE(PumpUntil(2));
    EXPECT_EQ(g_replies[1].status, 200);
}

TEST_F(Http, HttpsNeedsATrustedCertificate) {
    const std::string url = tlsPeer_->Url("/bytes/5");
    // The test certificate is not in the default trust set, so the transfer fails before any reply
    // exists: status 0 and an empty body.
    Get(url);
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(g_replies[0].status, 0);
    EXPECT_EQ(g_replies[0].body, "");
    EXPECT_NE(Console().find("Http Error: "), std::string::npos);

    ResetConsole();
    // The same URL now succeeds, so the setting is picked up by requests started after it.
    Http_SetCaFile(certFile_.c_str());
    Get(url);
    ASSERT_TRUE(PumpUntil(2));
    EXPECT_EQ(g_replies[1].status, 200);
    EXPECT_EQ(g_replies[1].body, Pattern(5));
    EXPECT_EQ(Console().find("Http Error"), std::string::npos) << Console();
}

TEST_F(Http, APeerThatStopsTalkingHoldsTheQueueOnlyUntilItsTimeOut) {
    // 500 milliseconds to connect and one second without progress, so that each stuck case ends
    // quickly.
    Http_SetTimeouts(500, 1);
    Http_SetCaFile(certFile_.c_str());
    struct Case {
        const char* name;
        std::string url;
        int32_t status;
        std::string body;
    };
    // What arrived before the time-out is delivered: the stalled reply keeps its status 200 and
    // its 10 bytes, while the cases without a reply line report 0.
    const Case cases[] = {
        {"silent after the request", Url("/silent"), 0, ""},
        {"stalling after the headers", Url("/stall"), 200, Pattern(10)},
        {"never accepting", "http://127.0.0.1:" + std::to_string(peer_->SilentPort()) + "/", 0, ""},
        {"no TLS handshake", "https://127.0.0.1:" + std::to_string(tlsPeer_->SilentPort()) + "/", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_replies.clear();
        ResetConsole();
        Get(c.url);
        // Queued behind the stuck request, it can only be answered once that one has been given
        // up. It must add no error line of its own.
        Get(Url("/bytes/7"));
        ASSERT_TRUE(PumpUntil(2));
        EXPECT_EQ(g_replies[0].url, c.url);
        EXPECT_EQ(g_replies[0].status, c.status);
        EXPECT_EQ(g_replies[0].body, c.body);
        EXPECT_EQ(g_replies[1].status, 200);
        EXPECT_EQ(g_replies[1].body, Pattern(7));
        EXPECT_EQ(Count(Console(), "Http Error: "), 1u) << Console();
    }
}

TEST_F(Http, ADownloadThatKeepsMovingIsNeverCut) {
    // libcurl measures the speed once a second, so the stall limit here is a few seconds: twenty
    // bytes a quarter second apart take longer than both limits and never move slower than allowed.
    Http_SetTimeouts(500, 3);
    Get(Url("/trickle/20/250"));
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(g_replies[0].status, 200);
    EXPECT_EQ(g_replies[0].body, Pattern(20));
    EXPECT_EQ(Console().find("Http Error"), std::string::npos) << Console();
}

TEST_F(Http, AReplyPastTheSizeLimitEndsWithWhatArrived) {
    Http_SetReplyLimitForTest(200000);
    Get(Url("/bytes/300000"));
    Get(Url("/bytes/2"));
    ASSERT_TRUE(PumpUntil(2));
    EXPECT_EQ(g_replies[0].status, 200);
    // An upper bound and not an exact size, because the piece that would pass the limit is refused
    // whole and libcurl decides how large the pieces are. The next check makes sure that what was
    // kept is an unbroken start of the reply.
    EXPECT_LE(g_replies[0].body.size(), 200000u);
    EXPECT_EQ(g_replies[0].body, Pattern(g_replies[0].body.size()));
    EXPECT_EQ(g_replies[1].body, Pattern(2));
    EXPECT_EQ(Count(Console(), "Http Error: "), 1u) << Console();
}

TEST_F(Http, TheReceiveCallbacksRefuseWhatWouldPassTheirLimits) {
    // Built by hand so the callbacks can be called without a transfer. The finished state lets the
    // HandleAsyncEvents pass at the end take the record; the test does not delete it itself.
    auto* record = new HTTP_REQ_CONTEXT_LINUX(nullptr, 16, nullptr, nullptr, nullptr, false);
    record->state = kAsyncStateFinished;
    std::string piece(64 * 1024, 'h');
    size_t taken = 0;
    // 16 pieces of 65536 bytes make 1048576, exactly the header limit, so all are taken and the
    // single byte after them is refused. Returning 0 for a piece that is not empty tells libcurl
    // to abort the transfer.
    for (int i = 0; i < 16; ++i) taken += Http_HeaderCallback(piece.data(), 1, piece.size(), record);
    EXPECT_EQ(taken, static_cast<size_t>(kHttpMaxHeaderBytes));
    EXPECT_EQ(Http_HeaderCallback(piece.data(), 1, 1, record), 0u);
    // Size times count stays just below SIZE_MAX here and wraps round in the next call, so the
    // product cannot be trusted before it has been checked.
    EXPECT_EQ(Http_HeaderCallback(piece.data(), SIZE_MAX / 2, 2, record), 0u);
    EXPECT_EQ(Http_HeaderCallback(piece.data(), SIZE_MAX / 2, 3, record), 0u);
    EXPECT_EQ(record->responseHeaderLength, kHttpMaxHeaderBytes);
    EXPECT_EQ(std::strlen(record->responseHeaderText), static_cast<size_t>(kHttpMaxHeaderBytes));

    // 32-bit sizes: what would pass the limit is refused before the buffer is touched.
    record->received = kHttpMaxReplyBytes - 10;
    // Ten bytes are left up to the limit, so 11 are one too many.
    EXPECT_EQ(Http_WriteCallback(piece.data(), 11, 1, record), 0u);
    EXPECT_EQ(Http_WriteCallback(piece.data(), SIZE_MAX / 2, 2, record), 0u);
    EXPECT_EQ(Http_WriteCallback(piece.data(), SIZE_MAX / 2, 3, record), 0u);
    EXPECT_EQ(record->received, kHttpMaxReplyBytes - 10);
    // The count above was set by hand with no bytes behind it, so it goes back to 0 before a write
    // that really stores something.
    record->received = 0;
    // 3 times 5 gives 15 bytes, which leaves one of the 16 free, so the buffer keeps its size.
    EXPECT_EQ(Http_WriteCallback(piece.data(), 3, 5, record), 15u);
    EXPECT_EQ(record->bufferSize, 16);
    HandleAsyncEvents();
}

TEST_F(Http, MalformedRepliesEndTheTransferWithoutHarm) {
    struct Case {
        const char* name;
        int32_t status;
        bool error;
    };
    // The status is 200 where a usable status line came before the damage and 0 where none did.
    const Case cases[] = {
        {"bad-chunk", 200, true},    {"short-body", 200, true}, {"not-http", 0, true},
        {"huge-length", 200, false}, {"no-colon", 200, true},   {"odd-headers", 200, false},
        {"nul-header", 200, true},   {"bad-status", 0, true},   {"huge-chunk", 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_replies.clear();
        ResetConsole();
        Get(Url(std::string("/raw/") + c.name));
        Get(Url("/bytes/1"));
        ASSERT_TRUE(PumpUntil(2));
        EXPECT_EQ(g_replies[0].status, c.status);
        EXPECT_EQ(g_replies[1].body, Pattern(1));
        EXPECT_EQ(Console().find("Http Error: ") != std::string::npos, c.error) << Console();
    }
    g_replies.clear();
    Get(Url("/raw/odd-headers"));
    ASSERT_TRUE(PumpUntil(1));
    auto& headers = g_replies[0].headers;
    EXPECT_EQ(g_replies[0].body, "ok");
    // Uses count() because operator[] would add the missing key.
    EXPECT_EQ(headers.count("NoSeparator"), 0u);
    EXPECT_EQ(headers.count("K"), 0u);
    EXPECT_EQ(headers[""], "empty-key");
    EXPECT_EQ(headers["X-Long"], std::string(90000, 'v'));
}

TEST_F(Http, ShutdownDuringAStalledTransferDropsItUndelivered) {
    Get(Url("/stall"));
    Get(Url("/bytes/1"));
    // Wait until the stalled reply's first bytes are in.
    ASSERT_TRUE(tessel_test::WaitUntil([] {
        HandleAsyncEvents();
        return Async_FindRequest(
                   [](HTTP_REQ_CONTEXT* record, void*) {
                       // received belongs to the derived record. The cast holds because all
                       // requests in the list were started by Get.
                       return static_cast<HTTP_REQ_CONTEXT_LINUX*>(record)->received > 0;
                   },
                   nullptr) != nullptr;
    }));
    ResetConsole();
    Http_Shutdown();
    EXPECT_EQ(Console(), "done 1\n");
    // Shutdown stops the transfers but removes no records, and the pass below must not deliver
    // them either.
    EXPECT_EQ(Async_CountRequests(), 2);
    HandleAsyncEvents();
    EXPECT_TRUE(g_replies.empty());
    Http_Shutdown();  // once is enough
    EXPECT_EQ(Count(Console(), "done 1"), 1u);
    Async_ClearRequests();
    // Cleanup runs when the records are cleared, even for requests whose completion never ran, so
    // user data can be released there.
    EXPECT_TRUE(g_cleanedUp.size() == 2u);

    // libcurl starts again for the next request.
    Get(Url("/bytes/2"));
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(g_replies[0].body, Pattern(2));
}

TEST_F(Http, ARecordDeletedWhileItsTransferRunsLetsGoOfIt) {
    Get(Url("/stall"));
    // One pass sets the transfer going, so the record is destroyed while libcurl is still working
    // for it. The next request must then start and not wait behind the deleted one.
    HandleAsyncEvents();
    Async_ClearRequests();
    Get(Url("/bytes/3"));
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(g_replies[0].body, Pattern(3));
}

TEST_F(Http, RequestsAndMapEventsOfAnotherThreadNeitherDeadlockNorGetLost) {
    constexpr int kPosts = 300;
    constexpr int kRequests = 5;
    tessel_test::MapPoster producer(kPosts, kAsyncSocial);
    ASSERT_TRUE(producer.Start());
    for (int i = 0; i < kRequests; ++i) {
        // As the built-ins do: read the header map under "DsMutex", let go, then request.
        std::string headers;
        {
            DsLockScope lock;
            headers = "X-Request: " + std::to_string(i);
        }
        // The header text dies at the end of this turn while the request may still be queued, so
        // the echoes checked below also show that it was copied at the call.
        Http_Request(Url("/echo").c_str(), "GET", headers.c_str(), nullptr, CopyReply, nullptr, nullptr, 0);
        HandleAsyncEvents();
    }
    const bool done = tessel_test::WaitUntil([&producer] {
        // Waits for three things: all replies, all posts made by the producer, and all posted
        // events raised. g_events also holds the HTTP events, so only the producer's kind is
        // counted.
        HandleAsyncEvents();
        return g_replies.size() >= static_cast<size_t>(kRequests) && producer.Posted() == kPosts &&
               std::count(g_events.begin(), g_events.end(), kAsyncSocial) == kPosts;
    });
    // Joined before the assertion, which would otherwise return from the test with the thread
    // still running.
    producer.Join();
    ASSERT_TRUE(done);
    for (int i = 0; i < kRequests; ++i)
        EXPECT_EQ(ParseEcho(g_replies[i].body).Header("X-Request"), std::to_string(i));
}

// The header parsers on byte ranges.
TEST(HttpHeaders, RequestLinesAreTokenColonAndAValueWithoutControls) {
    struct Case {
        std::string line;
        bool valid;
        bool framing;
    };
    // Names must be tokens, while values may hold tabs and bytes above 0x7f but no other control
    // characters. A framing name matches in any case and only as a whole, so "Content-Lengthy" is
    // not one. Without its colon "Content-Length" is neither valid nor framing.
    const Case cases[] = {
        {"Accept: */*", true, false},
        {"X-Custom!#$%&'*+-.^_`|~: v", true, false},
        {"X-Empty:", true, false},
        {"X-Tab: a\tb", true, false},
        {"X-Evil", false, false},
        {": value", false, false},
        {"A B: c", false, false},
        {"X-Bell: a\x07", false, false},
        {"X-Del: a\x7f", false, false},
        {std::string("X-Nul: a\0b", 10), false, false},
        {"Caf\xc3\xa9: x", false, false},
        {"X: caf\xc3\xa9", true, false},
        {"content-length: 5", true, true},
        {"Transfer-Encoding: chunked", true, true},
        {"Content-Lengthy: 5", true, false},
        {"Content-Length", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Http_IsValidHeaderLine(c.line.data(), c.line.size()), c.valid) << c.line;
        EXPECT_EQ(Http_IsFramingHeaderLine(c.line.data(), c.line.size()), c.framing) << c.line;
    }
}

TEST(HttpHeaders, ResponseBytesSplitAtTheFirstColonBlankAndStopAtTheRangeEnd) {
    // Unlike request lines, these need a colon followed by a blank: "C:z" and the status line give
    // no entry. "B: x: y" splits at the first such pair, "D: " gives an empty value and ": e" an
    // empty key.
    const char raw[] = "HTTP/1.1 200 OK\r\nA: 1\r\n\r\nB: x: y\n\nC:z\rD: \r\n: e\r\nN: a\0b\r\nT: cut";
    const std::string bytes(raw, sizeof raw - 1);
    std::vector<std::pair<std::string, std::string>> found;
    // The range ends two bytes early, so "T: cut" must come out as "c". Keys and values arrive
    // with lengths because they point into the raw bytes and are not zero-terminated.
    const int count = Http_ParseResponseHeaderBytes(
        bytes.data(), bytes.size() - 2,
        [](const char* key, size_t key_length, const char* value, size_t value_length, void* context) {
            static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(
                std::string(key, key_length), std::string(value, value_length));
        },
        &found);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"A", "1"}, {"B", "x: y"}, {"D", ""}, {"", "e"}, {"N", std::string("a\0b", 3)}, {"T", "c"}};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(Http_ParseResponseHeaderBytes(nullptr, 10, nullptr, nullptr), 0);
    // Just the colon lies within the range. Counting the blank after it would mean reading past
    // the end.
    EXPECT_EQ(Http_ParseResponseHeaderBytes(": ", 1, nullptr, nullptr), 0);
}

}  // namespace
