// The calls ext makes sideways or upward, grouped by the folder that installs them. Each default
// answers as the failure case, so callers never test for null.
#pragma once

#include <cstdint>

class CInstance;
struct HTTP_REQ_CONTEXT;

using ExtAsyncCompletion = int32_t (*)(HTTP_REQ_CONTEXT* record, void* user_data, int32_t* map_id);
using ExtAsyncCleanup = void (*)(HTTP_REQ_CONTEXT* record);

// ---- The request list and HTTP (net, on the same floor; wired by Runner_InstallHooks) ----

// Posts a map as an asynchronous event, the map freed after the event. By default nothing is
// posted and the map is left to its owner.
extern void (*Extension_PostMapEvent)(int map_id, int kind);
// The same with a buffer freed after the event; by default nothing is posted.
extern void (*Extension_PostMapBufferEvent)(int map_id, int buffer_id, int kind);
// Start HTTP requests; by default nothing starts and the callbacks are never called.
extern void (*Extension_HttpGet)(const char* url, int flags, ExtAsyncCompletion completion,
                                 ExtAsyncCleanup cleanup, void* user_data);
extern void (*Extension_HttpPost)(const char* url, const char* body, ExtAsyncCompletion completion,
                                  ExtAsyncCleanup cleanup, void* user_data);
extern void (*Extension_HttpRequest)(const char* url, const char* method, const char* header_text,
                                     const void* body, ExtAsyncCompletion completion, ExtAsyncCleanup cleanup,
                                     void* user_data, int body_length);
// The address of the request-id counter; by default a counter of ext's own that nothing reads.
extern int32_t* (*Extension_AsyncRequestIdAddress)();

// ---- Instances (run) ----

// The object index of the internal placeholder object; -1 by default.
extern int32_t (*Extension_PlaceholderObjectIndex)();
// A short-lived instance of the object at (0, 0), outside every list; null by default.
extern CInstance* (*Extension_CreateCallInstance)(int32_t object_index);
// Frees an instance made by Extension_CreateCallInstance; null is ignored.
extern void (*Extension_ReleaseCallInstance)(CInstance* instance);
