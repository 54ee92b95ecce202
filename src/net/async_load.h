// The asynchronous request list: records of work that ends as an asynchronous event, and the id
// of the current async_load map.
// Interim: only what the buffer groups need (records with per-frame and completion functions, the
// request-id counter and the processing call) until the HTTP layer and its request list land.
#pragma once

#include <cstdint>

// The id of the current async_load map: the map an asynchronous event reads while it runs, -1
// when none.
extern int32_t AsyncLoadMapId;
// The id the next request record receives.
extern int32_t HttpNextRequestId;

constexpr int32_t kHttpStateDone = 7;

// One record of the request list. The constructor takes its id and links it in; the processing
// call destroys it after its event.
struct HTTP_REQ_CONTEXT {
    HTTP_REQ_CONTEXT();
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    // Called once per frame until the state is kHttpStateDone.
    virtual void Process() = 0;
    // Called once when done: fills the event map's id and returns the event kind (60 or above;
    // below 60 raises nothing).
    virtual int32_t Complete(int32_t* map_id) = 0;

    HTTP_REQ_CONTEXT* next = nullptr;
    int32_t id = 0;
    int32_t state = 0;
};

// Raises an asynchronous event of the kind while async_load names its map; installed by the run
// loop (null: the event is dropped).
extern void (*Async_RaiseEvent)(int32_t kind);

// Runs every record's per-frame function; each done record is completed, its event raised with
// its map as async_load, then the map and the record are destroyed.
void Async_ProcessRequests();
// Destroys every record without running it (shutdown).
void Async_ClearRequests();
// The number of records on the list.
int32_t Async_CountRequests();
