/*
 * Runs HTTP transfers through a libcurl multi handle, one at a time. The public calls build a
 * record, fill in headers and body, then start it or mark it queued; Http_Process drives the
 * running transfer, finishes it and starts the oldest queued record that will start.
 * g_pHttpRunning decides between starting and queuing, and DropTransfer clears it together with
 * the transfer. A record's buffer first holds the request body and later the reply, which works
 * because libcurl takes its own copy of the body at the start.
 */
#include "net/http_request.h"

#include <curl/curl.h>

#include <cstring>
#include <string>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "net/http_headers.h"

bool g_bHttpUsed = false;

namespace {

constexpr int32_t kInitialBufferSize = 131072;
constexpr const char* kUserAgent = "libcurl-agent/1.0";

// Set by the first start and cleared by Http_Shutdown, so a request made after a shutdown
// initialises libcurl again.
bool g_bCurlInitialised = false;
CURLM* g_pCurlMulti = nullptr;
// The record whose transfer sits in g_pCurlMulti, or null. While it is set, new requests are
// queued.
HTTP_REQ_CONTEXT_LINUX* g_pHttpRunning = nullptr;

int32_t g_connectMs = kHttpDefaultConnectMs;
int32_t g_stallSeconds = kHttpDefaultStallSeconds;
std::string g_caFile;
// Takes effect while no multi handle exists, and is cleared by the one start it makes fail.
bool g_failMultiCreation = false;
int32_t g_replyLimit = kHttpMaxReplyBytes;

char* CopyText(const char* text) {
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length);
    return copy;
}

// Puts `length` bytes of body into the record's buffer, replacing the buffer by one of exactly
// that size when they do not fit.
void StoreBody(HTTP_REQ_CONTEXT_LINUX* record, const void* body, int32_t length) {
    // With nothing to store, bodyLength stays 0 and the request goes out without a body.
    if (length <= 0) return;
    if (length > record->bufferSize) {
        MemoryManager::Free(record->buffer);
        record->buffer = static_cast<uint8_t*>(
            MemoryManager::Alloc(static_cast<size_t>(length), __FILE__, __LINE__, false));
        record->bufferSize = length;
    }
    std::memcpy(record->buffer, body, static_cast<size_t>(length));
    record->bodyLength = length;
}

void AddHeaderLine(const char* line, size_t length, void* context) {
    auto* record = static_cast<HTTP_REQ_CONTEXT_LINUX*>(context);
    if (!Http_IsValidHeaderLine(line, length)) {
        Console_Printf("Http: invalid request header dropped\n");
        return;
    }
    // libcurl writes the framing of the body it is given.
    if (Http_IsFramingHeaderLine(line, length)) return;
    // curl_slist_append needs zero-terminated text, which a line range is not. It copies the text,
    // so the temporary string may go at once.
    record->headerList = curl_slist_append(record->headerList, std::string(line, length).c_str());
}

// The n = size x count bytes libcurl hands over and what `held` becomes with them; false when that
// would pass `limit` (the sizes are 32-bit).
bool GrowsWithin(int32_t held, size_t size, size_t count, int32_t limit, size_t* n, int32_t* total) {
    // held > limit is tested before the subtraction, since a negative limit - held would turn into
    // a huge size_t. With 100 bytes held and a limit of 150, 50 more pass and 51 do not.
    if (__builtin_mul_overflow(size, count, n) || held > limit || *n > static_cast<size_t>(limit - held)) {
        return false;
    }
    *total = held + static_cast<int32_t>(*n);
    return true;
}

// The oldest queued record: records are pushed at the head, so the last one in list order.
bool RememberQueued(HTTP_REQ_CONTEXT* record, void* context) {
    if (record->state == kAsyncStateQueuedWithBody || record->state == kAsyncStateQueuedNoBody) {
        *static_cast<HTTP_REQ_CONTEXT_LINUX**>(context) = static_cast<HTTP_REQ_CONTEXT_LINUX*>(record);
    }
    // No record is reported as the match, so a later queued record overwrites an earlier one in
    // `context`.
    return false;
}

// A request that never reached libcurl: it is delivered on the next pass with status 0.
void FailStart(HTTP_REQ_CONTEXT_LINUX* record) {
    if (g_bHttpUsed) Console_Printf("Error starting http request\n");
    record->state = kAsyncStateFinished;
    record->httpStatus = 0;
}

// Removes the record's transfer from libcurl; its record stays where it is.
void DropTransfer(HTTP_REQ_CONTEXT_LINUX* record) {
    // libcurl wants an easy handle out of the multi handle before it is cleaned up. Clearing
    // curlHandle makes a second call skip this, so the destructor can follow FinishRunning.
    if (record->curlHandle) {
        CURL* curl = static_cast<CURL*>(record->curlHandle);
        if (g_pCurlMulti) curl_multi_remove_handle(g_pCurlMulti, curl);
        curl_easy_cleanup(curl);
        record->curlHandle = nullptr;
    }
    if (g_pHttpRunning == record) g_pHttpRunning = nullptr;
}

// False when the record could not be started; it is then finished.
bool Http_StartRequest(HTTP_REQ_CONTEXT_LINUX* record) {
    if (!g_bCurlInitialised) {
        curl_global_init(CURL_GLOBAL_ALL);
        g_bCurlInitialised = true;
    }
    if (!g_pCurlMulti && !g_failMultiCreation) g_pCurlMulti = curl_multi_init();
    if (!g_pCurlMulti) {
        g_failMultiCreation = false;
        FailStart(record);
        Console_Printf("done 1\n");
        return false;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        FailStart(record);
        return false;
    }
    record->curlHandle = curl;
    // FinishRunning takes any text in here as a failure, so it has to start out empty.
    record->errorBuffer[0] = 0;
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, record->errorBuffer);
    curl_easy_setopt(curl, CURLOPT_URL, record->url ? record->url : "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Http_WriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, record);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Http_HeaderCallback);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, record);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    if (record->bodyLength > 0) {
        // The size must be set before COPYPOSTFIELDS, which would otherwise measure the body as
        // zero-terminated text and cut binary data at its first zero. The copy leaves
        // record->buffer free for the reply.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(record->bodyLength));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, record->buffer);
    }
    // Giving a body switches libcurl to POST. This replaces just the method word, so a PUT with a
    // body still goes out as PUT.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, record->method ? record->method : "GET");
    // libcurl keeps the pointer and does not copy the list, so the list has to outlive the
    // transfer.
    if (record->headerList) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, record->headerList);
    // One transfer at a time: a peer that never answers must not hold up every later request.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(g_connectMs));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(g_stallSeconds));
    // The runtime has threads: no signals for name lookup time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!g_caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, g_caFile.c_str());
    if (curl_multi_add_handle(g_pCurlMulti, curl) != CURLM_OK) {
        curl_easy_cleanup(curl);
        record->curlHandle = nullptr;
        FailStart(record);
        return false;
    }
    record->state = kAsyncStateRunning;
    g_pHttpRunning = record;
    return true;
}

// A new record with its method: started at once when no transfer runs, else queued.
HTTP_REQ_CONTEXT_LINUX* NewRequest(const char* url, const char* method, AsyncCompletion completion,
                                   AsyncCleanup cleanup, void* userData) {
    auto* record = new HTTP_REQ_CONTEXT_LINUX(url, kInitialBufferSize, completion, cleanup, userData, false);
    record->method = CopyText(method ? method : "GET");
    return record;
}

// Headers and body must be in the record before this call, because a start hands them to libcurl
// right away. A failed start is not returned to the caller: the record is then already finished,
// with status 0.
void StartOrQueue(HTTP_REQ_CONTEXT_LINUX* record) {
    if (!g_pHttpRunning) {
        Http_StartRequest(record);
        return;
    }
    MutexGuard lock(Async_HttpMutex());
    record->state = record->bodyLength >= 1 ? kAsyncStateQueuedWithBody : kAsyncStateQueuedNoBody;
}

// The result and the status code have to be read before DropTransfer, which destroys the handle
// they come from. The record is marked finished last, when its status and headers are in place.
void FinishRunning(HTTP_REQ_CONTEXT_LINUX* record) {
    CURL* curl = static_cast<CURL*>(record->curlHandle);
    CURLcode result = CURLE_OK;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(g_pCurlMulti, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl) result = message->data.result;
    }
    // Stays 0 when no response arrived, for example after a refused connection, which is the same
    // status FailStart gives.
    long code = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) code = 0;
    // A failure libcurl left no text for is still reported as one.
    if (!record->errorBuffer[0] && result != CURLE_OK) {
        // Copies at most 255 characters; the last byte is still zero from the record's
        // construction and ends the text.
        std::strncpy(record->errorBuffer, curl_easy_strerror(result), sizeof record->errorBuffer - 1);
    }
    if (record->errorBuffer[0]) Console_Printf("Http Error: %s\n", record->errorBuffer);
    record->httpStatus = static_cast<int32_t>(code);
    HttpReq_ParseResponseHeaders(record, record->responseHeaderText);
    DropTransfer(record);
    record->state = kAsyncStateFinished;
}

}  // namespace

HTTP_REQ_CONTEXT_LINUX::~HTTP_REQ_CONTEXT_LINUX() {
    // Deleted while its transfer runs (the list cleared without a shutdown): libcurl lets go first.
    DropTransfer(this);
    MemoryManager::Free(method);
    MemoryManager::Free(responseHeaderText);
    // Comes after DropTransfer, since until then the easy handle still points at this list.
    curl_slist_free_all(headerList);
}

void Http_Get(const char* url, int, AsyncCompletion completion, AsyncCleanup cleanup, void* userData) {
    StartOrQueue(NewRequest(url, "GET", completion, cleanup, userData));
}

void Http_Post(const char* url, const char* body, AsyncCompletion completion, AsyncCleanup cleanup,
               void* userData) {
    HTTP_REQ_CONTEXT_LINUX* record = NewRequest(url, "POST", completion, cleanup, userData);
    if (body) StoreBody(record, body, static_cast<int32_t>(std::strlen(body)));
    StartOrQueue(record);
}

void Http_Request(const char* url, const char* method, const char* headerText, const void* body,
                  AsyncCompletion completion, AsyncCleanup cleanup, void* userData, int bodyLength) {
    HTTP_REQ_CONTEXT_LINUX* record = NewRequest(url, method, completion, cleanup, userData);
    if (headerText) Http_ForEachLine(headerText, std::strlen(headerText), AddHeaderLine, record);
    if (body) {
        // A negative bodyLength measures the text, so "ab" gives 2. With 0, StoreBody stores
        // nothing and no body is sent.
        const int32_t length =
            bodyLength < 0 ? static_cast<int32_t>(std::strlen(static_cast<const char*>(body))) : bodyLength;
        StoreBody(record, body, length);
    }
    StartOrQueue(record);
}

size_t Http_WriteCallback(char* data, size_t size, size_t count, void* context) {
    auto* record = static_cast<HTTP_REQ_CONTEXT_LINUX*>(context);
    size_t n = 0;
    int32_t total = 0;
    // A reply that would pass the limit ends here with what arrived.
    if (!GrowsWithin(record->received, size, count, g_replyLimit, &n, &total)) return 0;
    // Growing already at equality keeps at least one spare byte behind the reply. With bufferSize
    // 131072, 131000 bytes received and 1000 more arriving, total is 132000 and the new buffer
    // holds 263072.
    if (total >= record->bufferSize) {
        // The sum cannot overflow: total is at most kHttpMaxReplyBytes, which lies exactly this
        // increment below INT32_MAX.
        const int32_t grown = total + kInitialBufferSize;
        auto* block = static_cast<uint8_t*>(
            MemoryManager::Alloc(static_cast<size_t>(grown), __FILE__, __LINE__, false));
        // Copies reply bytes alone; a request body still lying in the old buffer is not carried
        // over.
        if (record->received > 0) std::memcpy(block, record->buffer, static_cast<size_t>(record->received));
        MemoryManager::Free(record->buffer);
        record->buffer = block;
        record->bufferSize = grown;
        if (g_bHttpUsed) Console_Printf("Growing http buffer to %d bytes\n", grown);
    }
    if (n > 0) std::memcpy(record->buffer + record->received, data, n);
    record->received = total;
    // Returning the full count tells libcurl that the data was taken and the transfer may go on.
    return n;
}

size_t Http_HeaderCallback(char* data, size_t size, size_t count, void* context) {
    auto* record = static_cast<HTTP_REQ_CONTEXT_LINUX*>(context);
    size_t n = 0;
    int32_t total = 0;
    if (!GrowsWithin(record->responseHeaderLength, size, count, kHttpMaxHeaderBytes, &n, &total)) return 0;
    // The extra byte is for the terminator: after a first line "HTTP/1.1 200 OK" with CR and LF,
    // total is 17 and the block has 18 bytes. The pointer may change here, so it is read again
    // below.
    MemoryManager::SetLength(&record->responseHeaderText, static_cast<size_t>(total) + 1, __FILE__, __LINE__);
    if (n > 0) std::memcpy(record->responseHeaderText + record->responseHeaderLength, data, n);
    record->responseHeaderText[total] = 0;
    record->responseHeaderLength = total;
    return n;
}

void Http_Process() {
    if (!g_pHttpRunning) return;
    int running = 0;
    curl_multi_perform(g_pCurlMulti, &running);
    // curl_multi_perform does not wait for the network; an unfinished transfer is simply continued
    // by the next call.
    if (running > 0) return;
    FinishRunning(g_pHttpRunning);
    // A record that fails to start becomes finished and no longer counts as queued, so the search
    // moves on to the next oldest and the loop ends.
    for (;;) {
        HTTP_REQ_CONTEXT_LINUX* next = nullptr;
        Async_FindRequest(RememberQueued, &next);
        if (!next) break;
        if (Http_StartRequest(next)) return;
    }
    Console_Printf("done 1\n");
    // With nothing left to start, the multi handle is given up; the next request creates a new
    // one.
    curl_multi_cleanup(g_pCurlMulti);
    g_pCurlMulti = nullptr;
    g_pHttpRunning = nullptr;
}

void Http_Shutdown() {
    if (!g_bCurlInitialised) return;
    Console_Printf("done 1\n");
    if (g_pCurlMulti) {
        // The order matters: the easy handle leaves the multi handle, then the multi handle goes,
        // and the global clean-up comes last.
        if (g_pHttpRunning) DropTransfer(g_pHttpRunning);
        curl_multi_cleanup(g_pCurlMulti);
        g_pCurlMulti = nullptr;
    }
    curl_global_cleanup();
    g_bCurlInitialised = false;
}

// Zero or a negative value brings back the default. The values are read when a transfer starts, so
// a running one keeps its old limits.
void Http_SetTimeouts(int32_t connectMs, int32_t stallSeconds) {
    g_connectMs = connectMs > 0 ? connectMs : kHttpDefaultConnectMs;
    g_stallSeconds = stallSeconds > 0 ? stallSeconds : kHttpDefaultStallSeconds;
}

void Http_SetCaFile(const char* path) {
    g_caFile = path ? path : "";
}

const char* Http_CaFile() {
    // The pointer holds until the next Http_SetCaFile, which may move or overwrite the text.
    return g_caFile.c_str();
}

void Http_FailMultiCreationForTest(bool fail) {
    g_failMultiCreation = fail;
}

void Http_SetReplyLimitForTest(int32_t bytes) {
    // The limit can be lowered but not raised past the default, because the buffer growth in
    // Http_WriteCallback relies on that headroom.
    g_replyLimit = bytes > 0 && bytes < kHttpMaxReplyBytes ? bytes : kHttpMaxReplyBytes;
}
