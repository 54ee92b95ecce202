// HTTP over the local peer (tests/net/http_peer.py): a 10 MB download through Http_Get with
// Http_Process called in a loop, against a plain libcurl multi transfer of the same file whose write
// callback grows its buffer by the same rule (to what it holds plus the piece plus 128 KiB, copying
// what it holds). Beside them: 20 sequential small requests (time, and poll calls per request),
// and the cost of one Http_Process call with no transfer and with one waiting on a silent server.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "net/async_load.h"
#include "net/http_request.h"
#include "support/http_peer.h"

namespace {

constexpr int kBigBytes = 10 * 1000 * 1000;
constexpr int kGrowStep = 131072;

tessel_test::HttpPeer& Peer() {
    static tessel_test::HttpPeer peer;
    return peer;
}

int g_done = 0;
int32_t g_received = 0;

int32_t Finished(HTTP_REQ_CONTEXT* record, void*, int32_t*) {
    ++g_done;
    g_received = record->received;
    return 0;
}

bool CheckPeer(benchmark::State& state) {
    if (Peer().Running()) return true;
    state.SkipWithError(Peer().Error().c_str());
    return false;
}

void HttpGetDownload(benchmark::State& state) {
    MemoryManager_Init();
    if (!CheckPeer(state)) return;
    const std::string url = Peer().Url("/bytes/" + std::to_string(kBigBytes));
    // libcurl's global start-up happens on the first request, outside the measurement as for the peer.
    g_done = 0;
    Http_Get(Peer().Url("/bytes/1").c_str(), 0, Finished, nullptr, nullptr);
    while (g_done == 0) HandleAsyncEvents();
    for (auto _ : state) {
        g_done = 0;
        Http_Get(url.c_str(), 0, Finished, nullptr, nullptr);
        while (g_done == 0) HandleAsyncEvents();
        if (g_received != kBigBytes) state.SkipWithError("short download");
    }
    Http_Shutdown();
    state.SetBytesProcessed(state.iterations() * kBigBytes);
}
BENCHMARK(HttpGetDownload)->Unit(benchmark::kMillisecond);

struct PlainBuffer {
    char* data = nullptr;
    int32_t size = 0;
    int32_t received = 0;
};

size_t PlainWrite(char* bytes, size_t size, size_t count, void* context) {
    auto* buffer = static_cast<PlainBuffer*>(context);
    const size_t n = size * count;
    if (buffer->received + static_cast<int64_t>(n) >= buffer->size) {
        const int32_t grown = static_cast<int32_t>(buffer->received + n + kGrowStep);
        char* block = static_cast<char*>(std::malloc(static_cast<size_t>(grown)));
        if (buffer->received > 0) std::memcpy(block, buffer->data, static_cast<size_t>(buffer->received));
        std::free(buffer->data);
        buffer->data = block;
        buffer->size = grown;
    }
    std::memcpy(buffer->data + buffer->received, bytes, n);
    buffer->received += static_cast<int32_t>(n);
    return n;
}

void PlainMultiDownload(benchmark::State& state) {
    if (!CheckPeer(state)) return;
    const std::string url = Peer().Url("/bytes/" + std::to_string(kBigBytes));
    curl_global_init(CURL_GLOBAL_ALL);
    for (auto _ : state) {
        PlainBuffer buffer;
        buffer.data = static_cast<char*>(std::malloc(kGrowStep));
        buffer.size = kGrowStep;
        CURLM* multi = curl_multi_init();
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, PlainWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &buffer);
        curl_multi_add_handle(multi, curl);
        int running = 1;
        while (running > 0) curl_multi_perform(multi, &running);
        curl_multi_remove_handle(multi, curl);
        curl_easy_cleanup(curl);
        curl_multi_cleanup(multi);
        if (buffer.received != kBigBytes) state.SkipWithError("short download");
        std::free(buffer.data);
    }
    curl_global_cleanup();
    state.SetBytesProcessed(state.iterations() * kBigBytes);
}
BENCHMARK(PlainMultiDownload)->Unit(benchmark::kMillisecond);

// Twenty small requests started at once run one after another; polls counts the passes.
void TwentySmallRequests(benchmark::State& state) {
    MemoryManager_Init();
    if (!CheckPeer(state)) return;
    const std::string url = Peer().Url("/bytes/100");
    int64_t polls = 0;
    for (auto _ : state) {
        g_done = 0;
        for (int i = 0; i < 20; ++i) Http_Get(url.c_str(), 0, Finished, nullptr, nullptr);
        while (g_done < 20) {
            HandleAsyncEvents();
            ++polls;
        }
    }
    Http_Shutdown();
    state.counters["polls_per_request"] =
        benchmark::Counter(static_cast<double>(polls) / (20.0 * static_cast<double>(state.iterations())));
}
BENCHMARK(TwentySmallRequests)->Unit(benchmark::kMillisecond);

void ProcessWithoutTransfer(benchmark::State& state) {
    for (auto _ : state) Http_Process();
}
BENCHMARK(ProcessWithoutTransfer);

void ProcessWhileTheServerIsSilent(benchmark::State& state) {
    MemoryManager_Init();
    if (!CheckPeer(state)) return;
    g_done = 0;
    Http_Get(Peer().Url("/silent").c_str(), 0, Finished, nullptr, nullptr);
    for (auto _ : state) Http_Process();
    if (g_pAsyncRequestList && g_pAsyncRequestList->state == kAsyncStateFinished)
        state.SkipWithError("the silent request ended");
    Http_Shutdown();
    Async_ClearRequests();
}
BENCHMARK(ProcessWhileTheServerIsSilent)->Unit(benchmark::kMicrosecond);

}  // namespace
