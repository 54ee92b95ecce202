// The asynchronous request list: every piece of work that ends as an asynchronous event (HTTP
// replies, dialog answers, buffer groups, posted maps) is a record here until the step's
// asynchronous stage delivers it as Other event 60..75 with async_load set, and frees it.
//
// Lock order everywhere: "HttpMutex", then "DsMutex". Producers on any thread change the list
// only under "HttpMutex"; only the main thread's pass unlinks and deletes records. A producer
// that holds "DsMutex" (reading a header map, say) must release it before making a record.
#pragma once

#include <cstdint>

class Mutex;
struct HTTP_REQ_CONTEXT;

// Produces the event: stores the id of the map that becomes async_load and returns the kind.
using AsyncCompletion = int32_t (*)(HTTP_REQ_CONTEXT* record, void* userData, int32_t* asyncLoad);
// Frees what the producer hung on the record; runs after the event.
using AsyncCleanup = void (*)(HTTP_REQ_CONTEXT* record);
// Work run on every pass while the record is on the list.
using AsyncProcess = void (*)(HTTP_REQ_CONTEXT* record);

constexpr int32_t kAsyncStateRunning = 1;
constexpr int32_t kAsyncStateFinished = 7;
constexpr int32_t kAsyncStateQueuedWithBody = 8;
constexpr int32_t kAsyncStateQueuedNoBody = 9;

// The event numbers that reach instances (Other event subtypes).
enum AsyncEventKind : int32_t {
    kAsyncImageLoaded = 60,
    kAsyncHttp = 62,
    kAsyncDialog = 63,
    kAsyncNetworking = 68,
    kAsyncSocial = 70,
    kAsyncSaveLoad = 72,
    kAsyncAudioRecording = 73,
    kAsyncAudioPlayback = 74,
    kAsyncSystem = 75,
};

struct HTTP_REQ_CONTEXT {
    // Links the record in (at the tail when appending, else at the head) with the next id, state
    // 1, status 200, a buffer of bufferSize bytes of 0xFF (null for 0), its own copy of url and an
    // empty header map.
    HTTP_REQ_CONTEXT(const char* url, int32_t bufferSize, AsyncCompletion completion, AsyncCleanup cleanup,
                     void* userData, bool append);
    // Frees buffer, url and the header map; does not unlink.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* next = nullptr;
    uint8_t* buffer = nullptr;  // MemoryManager memory
    void* userData = nullptr;
    char* url = nullptr;
    AsyncCompletion completion = nullptr;
    AsyncCleanup cleanup = nullptr;
    AsyncProcess process = nullptr;
    int32_t state = kAsyncStateRunning;
    int32_t id = 0;
    int32_t httpStatus = 200;
    int32_t headerMap = -1;
    int32_t bufferSize = 0;
    int32_t received = 0;
};

// What a posted event hangs on userData.
struct AsyncPostedEvent {
    int32_t mapId;
    int32_t kind;
    int32_t bufferId;  // freed after the event; -1 for none
};

// The head of the list (null when empty; only this module links and unlinks records) and the id
// the next record receives.
extern HTTP_REQ_CONTEXT* g_pAsyncRequestList;
extern int32_t g_AsyncRequestId;
// The map an asynchronous event reads as async_load; -1 whenever no such event runs.
extern int32_t AsyncLoadMapId;

// "HttpMutex" (recursive), created on first use.
Mutex* Async_HttpMutex();

// Posts map `mapId` as event `kind`, in posting order; the map (and the buffer) are freed after
// the event. Safe from any thread.
void Async_PostMapEvent(int mapId, int kind);
void Async_PostMapBufferEvent(int mapId, int bufferId, int kind);
// A finished record with this completion, at the head of the list.
void Async_PostCallback(AsyncCompletion completion, void* userData);
// Finishes every record with this id: state 7, the status, and the text copied into its buffer
// (terminated inside it; nothing copied into a record without a buffer).
void Async_FinishRequest(const char* text, int status, int id);
// Adds "Key: value" lines of `text` to the record's header map; the first occurrence of a key wins.
void HttpReq_ParseResponseHeaders(HTTP_REQ_CONTEXT* record, const char* text);
// Calls visit(record, context) for each record under "HttpMutex", from the head, until it returns
// true; the record it stopped at, or null.
HTTP_REQ_CONTEXT* Async_FindRequest(bool (*visit)(HTTP_REQ_CONTEXT* record, void* context), void* context);

// The consumer's pass, once per frame on the main thread: delivers and frees finished records.
void HandleAsyncEvents();
// Deletes every record without delivering it (shutdown); their posted maps and buffers are freed.
void Async_ClearRequests();
int32_t Async_CountRequests();
