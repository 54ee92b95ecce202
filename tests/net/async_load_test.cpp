// The asynchronous request list: records, posted events, the consumer's pass and producers on
// other threads.
#include "net/async_load.h"
#include "net/hooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "core/mutex.h"
#include "core/thread.h"
#include "data/buffer_table.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "net/map_poster.h"
#include "support/map_reading.h"

namespace {

// Drives the global asynchronous request list from the posting side to delivery. Tests queue map
// events, callbacks or HTTP records, run HandleAsyncEvents as the consumer's pass, and compare
// what Record stored in g_delivered. PerformAsyncEvent points at Record for each test, and
// g_onEvent lets a test act in the middle of a delivery. List, hooks and results are all globals,
// so the fixture resets them around every test.
struct Delivered {
    int32_t kind;
    int32_t map;
    double tag;  // the map's "tag" entry, -1 when absent
};

std::vector<Delivered> g_delivered;
void (*g_onEvent)(int32_t kind) = nullptr;

using tessel_test::MapReal;
using tessel_test::MapText;

// Reads the tag during the event because the map is destroyed once delivery ends; afterwards only
// the copied values can be checked. The g_onEvent call comes last, so the entry is already stored
// when a handler posts more work.
void Record(int32_t kind) {
    g_delivered.push_back({kind, AsyncLoadMapId, MapReal(AsyncLoadMapId, "tag")});
    if (g_onEvent) g_onEvent(kind);
}

// Makes a map with a single "tag" entry that identifies an event. Posting it hands it to the list,
// which destroys it on delivery or on clearing, so tests never free it themselves.
int Tagged(double tag) {
    return DsMap_CreateWithPairs(1, "tag", tag, nullptr);
}

class AsyncList : public ::testing::Test {
protected:
    void SetUp() override {
        Async_ClearRequests();
        g_delivered.clear();
        g_onEvent = nullptr;
        PerformAsyncEvent = Record;
    }
    void TearDown() override {
        // An empty function rather than null keeps the hook callable between tests.
        PerformAsyncEvent = [](int32_t) {};
        g_onEvent = nullptr;
        Async_ClearRequests();
        Buffer_FreeAll();
    }
};

TEST_F(AsyncList, PostedEventsArriveInOrderAndTheirMapsAreGone) {
    EXPECT_EQ(AsyncLoadMapId, -1);
    const int first = Tagged(1), second = Tagged(2);
    Async_PostMapEvent(first, 70);
    Async_PostMapEvent(second, 62);
    HandleAsyncEvents();
    ASSERT_EQ(g_delivered.size(), 2u);
    EXPECT_EQ(g_delivered[0].kind, 70);
    EXPECT_EQ(g_delivered[0].map, first);
    EXPECT_EQ(g_delivered[0].tag, 1);
    EXPECT_EQ(g_delivered[1].kind, 62);
    EXPECT_EQ(g_delivered[1].tag, 2);
    // AsyncLoadMapId names a map only while an event is being raised and is -1 again after the
    // pass.
    EXPECT_EQ(AsyncLoadMapId, -1);
    EXPECT_EQ(DsMap_Get(first), nullptr);
    EXPECT_EQ(DsMap_Get(second), nullptr);
    EXPECT_EQ(Async_CountRequests(), 0);
}

TEST_F(AsyncList, OnlyKinds60To75Except65AreRaisedButEveryMapIsDestroyed) {
    const struct {
        int kind;
        bool raised;
    } cases[] = {{59, false}, {60, true}, {63, true},  {65, false},
                 {71, true},  {75, true}, {76, false}, {80, false}};
    for (const auto& c : cases) {
        g_delivered.clear();
        const int map = Tagged(c.kind);
        Async_PostMapEvent(map, c.kind);
        HandleAsyncEvents();
        EXPECT_EQ(g_delivered.size(), c.raised ? 1u : 0u) << c.kind;
        EXPECT_EQ(DsMap_Get(map), nullptr) << c.kind;
    }
}

TEST_F(AsyncList, AnEventPostedByAHandlerIsDeliveredLaterInTheSamePass) {
    g_onEvent = [](int32_t kind) {
        // Posting only for kind 62 matters: the new event of kind 70 runs this handler too, and an
        // unconditional post would keep adding events to the same pass.
        if (kind == 62) Async_PostMapEvent(Tagged(70), 70);
    };
    Async_PostMapEvent(Tagged(62), 62);
    HandleAsyncEvents();
    ASSERT_EQ(g_delivered.size(), 2u);
    EXPECT_EQ(g_delivered[1].kind, 70);
    EXPECT_EQ(g_delivered[1].tag, 70);
}

TEST_F(AsyncList, APostedBufferIsFreedAfterItsEventEvenWhenKept) {
    const int32_t buffer = Buffer_Create(16, 1, 1);
    ASSERT_NE(Buffer_Get(buffer), nullptr);
    // Without a capture the lambda cannot see the local id, so it looks up id 0 directly to check
    // that the buffer still exists during the event.
    g_onEvent = [](int32_t) { EXPECT_NE(Buffer_Get(0), nullptr); };
    Async_PostMapBufferEvent(Tagged(1), buffer, 73);
    HandleAsyncEvents();
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
}

TEST_F(AsyncList, RecordsStartRunningWithTheirFieldsAndIdsCountAcrossKinds) {
    const int32_t base = g_AsyncRequestId;
    auto* first = new HTTP_REQ_CONTEXT("http://a/", 4, nullptr, nullptr, nullptr, false);
    Async_PostMapEvent(Tagged(0), 70);
    auto* head = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(first->id, base);
    // The posted event between the two constructors took base + 1, so ids come from one counter
    // shared by all kinds of record.
    EXPECT_EQ(head->id, base + 2);
    // A false last constructor argument puts the record at the head, while posted events go to the
    // tail. The list is now head, first, posted event.
    EXPECT_EQ(g_pAsyncRequestList, head);
    EXPECT_EQ(head->next, first);
    EXPECT_EQ(first->state, kAsyncStateRunning);
    EXPECT_EQ(first->httpStatus, 200);
    EXPECT_EQ(first->received, 0);
    EXPECT_STREQ(first->url, "http://a/");
    EXPECT_EQ(head->url, nullptr);
    EXPECT_EQ(head->buffer, nullptr);
    ASSERT_NE(first->buffer, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(first->buffer[i], 0xFF);
    // Every kind of record gets its own empty header map.
    EXPECT_NE(DsMap_Get(first->headerMap), nullptr);
    EXPECT_NE(DsMap_Get(head->headerMap), nullptr);
    EXPECT_NE(DsMap_Get(head->next->next->headerMap), nullptr);  // the posted event
    EXPECT_NE(head->headerMap, first->headerMap);
    EXPECT_EQ(DsMap_Get(head->headerMap)->Size(), 0);
    // The posted event behind them is delivered; the running records stay.
    HandleAsyncEvents();
    EXPECT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(Async_CountRequests(), 2);
    // Saved now because the pass frees the finished record, after which first must not be read.
    const int32_t headers = first->headerMap;
    Async_FinishRequest("reply", 404, first->id);
    HandleAsyncEvents();  // no completion: nothing raised, still freed
    EXPECT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(Async_CountRequests(), 1);
    EXPECT_EQ(DsMap_Get(headers), nullptr);
}

// With a 4-byte buffer, "abcdefgh" is cut to 4 bytes and received is 4, but the last byte becomes
// the terminator, so the text reads "abc". A record without a buffer still finishes, with nothing
// received.
TEST_F(AsyncList, FinishingCopiesWithinTheBufferAndTerminatesIt) {
    auto* small = new HTTP_REQ_CONTEXT(nullptr, 4, nullptr, nullptr, nullptr, false);
    auto* none = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
    Async_FinishRequest("abcdefgh", 201, small->id);
    EXPECT_EQ(small->state, kAsyncStateFinished);
    EXPECT_EQ(small->httpStatus, 201);
    EXPECT_EQ(small->received, 4);
    EXPECT_STREQ(reinterpret_cast<char*>(small->buffer), "abc");
    Async_FinishRequest("abc", 500, none->id);
    EXPECT_EQ(none->state, kAsyncStateFinished);
    EXPECT_EQ(none->received, 0);
    EXPECT_EQ(none->buffer, nullptr);
}

TEST_F(AsyncList, CallbacksGoAtTheHeadAndCompletionFillsAsyncLoad) {
    Async_PostMapEvent(Tagged(1), 70);
    static int s_tag = 7;
    // Starts at -2 so that reading -1 later proves the callback ran and was given an empty map id.
    static int32_t s_seen = -2;
    Async_PostCallback(
        [](HTTP_REQ_CONTEXT*, void* data, int32_t* load) {
            // The callback stores its map through load and returns the event kind. Delivery then
            // raises kind 60 with that map and destroys it, just like a posted one.
            s_seen = *load;
            *load = Tagged(*static_cast<int*>(data));
            return 60;
        },
        &s_tag);
    HandleAsyncEvents();
    ASSERT_EQ(g_delivered.size(), 2u);
    EXPECT_EQ(s_seen, -1);
    // The callback was posted second but arrives first, since it was put in front of the waiting
    // event.
    EXPECT_EQ(g_delivered[0].kind, 60);
    EXPECT_EQ(g_delivered[0].tag, 7);
    EXPECT_EQ(DsMap_Get(g_delivered[0].map), nullptr);
    EXPECT_EQ(g_delivered[1].kind, 70);
}

TEST_F(AsyncList, ResponseHeadersKeepTheFirstValueAndNeedColonBlank) {
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
    // The blank line in the middle does not end parsing, as X-A after it is still read. The status
    // line and "Bare:value" lack a colon followed by a blank and add nothing, which leaves two
    // entries.
    char text[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nX-A: one\nX-A: two\r\nBare:value\r\n";
    HttpReq_ParseResponseHeaders(record, text);
    HttpReq_ParseResponseHeaders(record, nullptr);
    EXPECT_EQ(MapText(record->headerMap, "Content-Type"), "text/plain");
    EXPECT_EQ(MapText(record->headerMap, "X-A"), "one");
    EXPECT_EQ(MapText(record->headerMap, "Bare"), "<absent>");
    EXPECT_EQ(DsMap_Get(record->headerMap)->Size(), 2);
}

TEST_F(AsyncList, AProducerThreadPostingDuringPassesIsNeitherBlockedForeverNorLost) {
    constexpr int kPosts = 500;
    tessel_test::MapPoster producer(kPosts, 70);
    ASSERT_TRUE(producer.Start());
    // The pass limit turns a lost event into a failed count instead of an endless loop.
    for (int pass = 0; pass < 100000 && g_delivered.size() < static_cast<size_t>(kPosts); ++pass)
        HandleAsyncEvents();
    producer.Join();
    // Once the producer has been joined nothing more can be posted, so this pass collects whatever
    // arrived after the loop's last one.
    HandleAsyncEvents();
    ASSERT_EQ(g_delivered.size(), static_cast<size_t>(kPosts));
    // Tags equal to their index show that the producer's order was kept and nothing was delivered
    // twice.
    for (int i = 0; i < kPosts; ++i) EXPECT_EQ(g_delivered[i].tag, i);
}

TEST_F(AsyncList, AppendsFollowTheLastRecordAfterTheTailWasDeliveredOrCleared) {
    // The last argument true appends at the tail. This record is never finished, so it stays in
    // the list through every pass.
    auto* running = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, true);
    Async_PostMapEvent(Tagged(1), 70);
    HandleAsyncEvents();  // delivers the tail; the running record is last again
    Async_PostMapEvent(Tagged(2), 70);
    Async_PostMapEvent(Tagged(3), 70);
    ASSERT_EQ(g_pAsyncRequestList, running);
    ASSERT_NE(running->next, nullptr);
    ASSERT_NE(running->next->next, nullptr);
    EXPECT_EQ(running->next->next->next, nullptr);
    HandleAsyncEvents();
    ASSERT_EQ(g_delivered.size(), 3u);
    EXPECT_EQ(g_delivered[1].tag, 2);
    EXPECT_EQ(g_delivered[2].tag, 3);
    // With both events gone, the running record must be the end of the list again, with no link to
    // a freed one.
    EXPECT_EQ(running->next, nullptr);

    Async_ClearRequests();
    Async_PostMapEvent(Tagged(4), 70);
    auto* appended = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, true);
    ASSERT_NE(g_pAsyncRequestList, nullptr);
    EXPECT_EQ(g_pAsyncRequestList->next, appended);
    EXPECT_EQ(Async_CountRequests(), 2);
}

TEST_F(AsyncList, ClearingFreesPendingRecordsAndTheirPostedMaps) {
    const int map = Tagged(1);
    Async_PostMapEvent(map, 70);
    // The list owns the record from construction on, so the pointer need not be kept; clearing
    // frees it even though it is still running.
    new HTTP_REQ_CONTEXT("x", 8, nullptr, nullptr, nullptr, true);
    Async_ClearRequests();
    EXPECT_EQ(Async_CountRequests(), 0);
    EXPECT_EQ(DsMap_Get(map), nullptr);
    // Clearing destroys pending events without raising them.
    EXPECT_TRUE(g_delivered.empty());
}

}  // namespace
