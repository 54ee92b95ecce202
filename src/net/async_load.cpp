#include "net/async_load.h"

#include "data/ds_map.h"

int32_t AsyncLoadMapId = -1;
int32_t HttpNextRequestId = 0;
void (*Async_RaiseEvent)(int32_t kind) = nullptr;

namespace {

HTTP_REQ_CONTEXT* g_Requests = nullptr;

void Unlink(HTTP_REQ_CONTEXT* record) {
    for (HTTP_REQ_CONTEXT** link = &g_Requests; *link; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            return;
        }
    }
}

}  // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT() : id(HttpNextRequestId++) {
    // Appended, so records run in the order they were made.
    HTTP_REQ_CONTEXT** link = &g_Requests;
    while (*link) link = &(*link)->next;
    *link = this;
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    Unlink(this);
}

void Async_ProcessRequests() {
    for (HTTP_REQ_CONTEXT* record = g_Requests; record;) {
        HTTP_REQ_CONTEXT* following = record->next;
        if (record->state != kHttpStateDone) record->Process();
        if (record->state == kHttpStateDone) {
            int32_t map = -1;
            const int32_t kind = record->Complete(&map);
            delete record;
            if (kind >= 60 && Async_RaiseEvent) {
                const int32_t previous = AsyncLoadMapId;
                AsyncLoadMapId = map;
                Async_RaiseEvent(kind);
                AsyncLoadMapId = previous;
            }
            if (map >= 0) DsMap_Destroy(map);
        }
        record = following;
    }
}

void Async_ClearRequests() {
    while (g_Requests) delete g_Requests;
}

int32_t Async_CountRequests() {
    int32_t count = 0;
    for (const HTTP_REQ_CONTEXT* record = g_Requests; record; record = record->next) ++count;
    return count;
}
