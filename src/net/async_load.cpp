#include "net/async_load.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "core/mutex.h"
#include "data/buffer_table.h"
#include "data/ds_id_table.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "net/hooks.h"
#include "net/http_headers.h"
#include "net/http_request.h"
#include "net/push.h"

HTTP_REQ_CONTEXT* g_pAsyncRequestList = nullptr;
int32_t g_AsyncRequestId = 0;
int32_t AsyncLoadMapId = -1;

namespace {

// The last record, so appending does not walk the list (a frame may post thousands of events).
HTTP_REQ_CONTEXT* g_pAsyncRequestTail = nullptr;

char* CopyText(const char* text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length);
    return copy;
}

// A reply carries a dozen headers or so; a small table keeps the map that every record carries (most
// never see a header) to a few hundred bytes. "DsMutex" is held.
int32_t NewHeaderMap() {
    constexpr int kHeaderBuckets = 16;
    const int32_t id = DsMap_ReserveSlot();
    if (id >= 0) DsMapIdTable().Store(id, new CDS_Map(kHeaderBuckets));
    return id;
}

// A posted event carries its payload inline, so posting costs one allocation.
struct PostedRecord final : HTTP_REQ_CONTEXT {
    PostedRecord(int map_id, int buffer_id, int kind);
    ~PostedRecord() override;
    AsyncPostedEvent event;
};

int32_t AsyncPostedEvent_Complete(HTTP_REQ_CONTEXT*, void* userData, int32_t* out) {
    auto* posted = static_cast<AsyncPostedEvent*>(userData);
    // The pass owns the map from here and destroys it after the event.
    *out = posted->mapId;
    posted->mapId = -1;
    return posted->kind;
}

PostedRecord::PostedRecord(int map_id, int buffer_id, int kind)
    : HTTP_REQ_CONTEXT(nullptr, 0, AsyncPostedEvent_Complete, nullptr, &event, true),
      event{map_id, kind, buffer_id} {}

// Frees what was never delivered (shutdown) and the buffer, which outlives the event only so
// that the handler can read it.
PostedRecord::~PostedRecord() {
    if (event.mapId >= 0) DsMap_Destroy(event.mapId);
    if (event.bufferId >= 0) Buffer_Free(event.bufferId);
}

void PostEvent(int mapId, int bufferId, int kind) {
    MutexGuard lock(Async_HttpMutex());
    auto* record = new PostedRecord(mapId, bufferId, kind);
    // Under the same hold as the link, so a pass on another thread never sees it half made.
    record->state = kAsyncStateFinished;
}

bool IsDeliveredKind(int32_t kind) {
    return kind >= 60 && kind <= 75 && kind != 65;
}

// Unlinks, delivers and frees one finished record; "HttpMutex" and "DsMutex" are held.
void Deliver(HTTP_REQ_CONTEXT* record, HTTP_REQ_CONTEXT* previous) {
    (previous ? previous->next : g_pAsyncRequestList) = record->next;
    if (record == g_pAsyncRequestTail) g_pAsyncRequestTail = previous;
    AsyncLoadMapId = -1;
    if (record->completion) {
        const int32_t kind = record->completion(record, record->userData, &AsyncLoadMapId);
        if (IsDeliveredKind(kind)) PerformAsyncEvent(kind);
    }
    if (AsyncLoadMapId >= 0) DsMap_Destroy(AsyncLoadMapId);
    AsyncLoadMapId = -1;
    if (record->cleanup) record->cleanup(record);
    delete record;
}

}  // namespace

Mutex* Async_HttpMutex() {
    static Mutex* const mutex = new Mutex("HttpMutex");
    return mutex;
}

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url_text, int32_t size, AsyncCompletion on_complete,
                                   AsyncCleanup on_cleanup, void* data, bool append) {
    MutexGuard http(Async_HttpMutex());
    DsLockScope ds;
    if (size > 0) {
        buffer =
            static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(size), __FILE__, __LINE__, false));
        std::memset(buffer, 0xFF, static_cast<size_t>(size));
        bufferSize = size;
    }
    if (append && g_pAsyncRequestList) {
        g_pAsyncRequestTail->next = this;
        g_pAsyncRequestTail = this;
    } else {
        next = g_pAsyncRequestList;
        g_pAsyncRequestList = this;
        if (!next) g_pAsyncRequestTail = this;
    }
    completion = on_complete;
    cleanup = on_cleanup;
    userData = data;
    url = CopyText(url_text);
    id = g_AsyncRequestId++;
    headerMap = NewHeaderMap();
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    MemoryManager::Free(buffer);
    MemoryManager::Free(url);
    if (headerMap >= 0) DsMap_Destroy(headerMap);
}

void Async_PostMapEvent(int mapId, int kind) {
    PostEvent(mapId, -1, kind);
}

void Async_PostMapBufferEvent(int mapId, int bufferId, int kind) {
    PostEvent(mapId, bufferId, kind);
}

void Async_PostCallback(AsyncCompletion completion, void* userData) {
    MutexGuard lock(Async_HttpMutex());
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, completion, nullptr, userData, false);
    record->state = kAsyncStateFinished;
}

void Async_FinishRequest(const char* text, int status, int id) {
    MutexGuard lock(Async_HttpMutex());
    for (HTTP_REQ_CONTEXT* record = g_pAsyncRequestList; record; record = record->next) {
        if (record->id != id) continue;
        record->state = kAsyncStateFinished;
        record->httpStatus = status;
        if (text && record->buffer && record->bufferSize > 0) {
            const size_t room = static_cast<size_t>(record->bufferSize) - 1;
            const size_t length = std::min(std::strlen(text), room);
            std::memcpy(record->buffer, text, length);
            record->buffer[length] = 0;
            record->received = static_cast<int32_t>(length + 1);
        }
    }
}

void HttpReq_ParseResponseHeaders(HTTP_REQ_CONTEXT* record, const char* text) {
    if (!record || !text) return;
    DsLockScope lock;
    CDS_Map* map = DsMap_Get(record->headerMap);
    if (!map) return;
    Http_ParseResponseHeaderBytes(
        text, std::strlen(text),
        [](const char* key, size_t key_length, const char* value, size_t value_length, void* context) {
            // The map keeps the first value of a repeated header.
            static_cast<CDS_Map*>(context)->AddStringKey(std::string(key, key_length).c_str(),
                                                         std::string(value, value_length).c_str(), 0.0);
        },
        map);
}

HTTP_REQ_CONTEXT* Async_FindRequest(bool (*visit)(HTTP_REQ_CONTEXT* record, void* context), void* context) {
    MutexGuard lock(Async_HttpMutex());
    for (HTTP_REQ_CONTEXT* record = g_pAsyncRequestList; record; record = record->next) {
        if (visit(record, context)) return record;
    }
    return nullptr;
}

void HandleAsyncEvents() {
    Push_Process();
    Http_Process();
    MutexGuard http(Async_HttpMutex());
    DsLockScope ds;
    HTTP_REQ_CONTEXT* previous = nullptr;
    HTTP_REQ_CONTEXT* record = g_pAsyncRequestList;
    while (record) {
        HTTP_REQ_CONTEXT* following = record->next;
        if (record->process) record->process(record);
        if (record->state == kAsyncStateFinished) {
            Deliver(record, previous);
            // A handler may have added records anywhere; start again from the head.
            previous = nullptr;
            record = g_pAsyncRequestList;
            continue;
        }
        previous = record;
        record = following;
    }
}

void Async_ClearRequests() {
    MutexGuard http(Async_HttpMutex());
    DsLockScope ds;
    while (HTTP_REQ_CONTEXT* record = g_pAsyncRequestList) {
        g_pAsyncRequestList = record->next;
        if (!g_pAsyncRequestList) g_pAsyncRequestTail = nullptr;
        if (record->cleanup) record->cleanup(record);
        delete record;
    }
}

int32_t Async_CountRequests() {
    MutexGuard lock(Async_HttpMutex());
    int32_t count = 0;
    for (const HTTP_REQ_CONTEXT* record = g_pAsyncRequestList; record; record = record->next) ++count;
    return count;
}
