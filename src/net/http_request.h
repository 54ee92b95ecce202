// HTTP and HTTPS requests over libcurl, one transfer at a time, polled once per frame on the main
// thread. Each request is a record on the asynchronous request list; when its transfer ends the
// record is finished and the next pass runs its completion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/async_load.h"

struct curl_slist;

struct HTTP_REQ_CONTEXT_LINUX : HTTP_REQ_CONTEXT {
    using HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT;
    // Frees the method, the response header text and the header list.
    ~HTTP_REQ_CONTEXT_LINUX() override;

    char* method = nullptr;
    // Raw response header bytes of every response of the transfer, zero-terminated; null until
    // the first header line.
    char* responseHeaderText = nullptr;
    curl_slist* headerList = nullptr;
    // Length of the request body held in buffer; 0 for none.
    int32_t bodyLength = 0;
    void* curlHandle = nullptr;
    char errorBuffer[256] = {};
    // Bytes held in responseHeaderText, without the terminator.
    int32_t responseHeaderLength = 0;
};

// Set by every HTTP built-in and by image loading from URLs; it only enables two diagnostics.
extern bool g_bHttpUsed;

// Start a request at once when no transfer runs, else queue it behind the running one.
void Http_Get(const char* url, int flags, AsyncCompletion completion, AsyncCleanup cleanup, void* userData);
void Http_Post(const char* url, const char* body, AsyncCompletion completion, AsyncCleanup cleanup,
               void* userData);
// `headerText` holds header lines separated by CR and/or LF; lines that are not a valid header are
// dropped with a console line, and any framing header is left to the body. The body is a
// zero-terminated text when bodyLength < 0, else bodyLength raw bytes; null for none.
void Http_Request(const char* url, const char* method, const char* headerText, const void* body,
                  AsyncCompletion completion, AsyncCleanup cleanup, void* userData, int bodyLength);

// The per-frame poll, at the start of every pass of the request list.
void Http_Process();
// At program end: drops a running transfer (its record stays on the list) and libcurl's state.
void Http_Shutdown();

// libcurl's receive callbacks; `record` is the HTTP_REQ_CONTEXT_LINUX of the transfer. They
// return fewer bytes than given (ending the transfer) when a reply would outgrow its limits.
size_t Http_WriteCallback(char* data, size_t size, size_t count, void* record);
size_t Http_HeaderCallback(char* data, size_t size, size_t count, void* record);

// Settings. Connecting (name lookup, TCP and the TLS handshake) may take connectMs; a transfer that
// moves less than one byte a second for stallSeconds ends. There is no limit on the whole transfer.
constexpr int32_t kHttpDefaultConnectMs = 30000;
constexpr int32_t kHttpDefaultStallSeconds = 60;
void Http_SetTimeouts(int32_t connectMs, int32_t stallSeconds);
// Certificates are checked against this CA file; null for libcurl's own store.
void Http_SetCaFile(const char* path);
// The CA file set, "" for none. Secure WebSocket connections trust it too.
const char* Http_CaFile();

// The largest reply body and response header text a transfer may collect.
constexpr int32_t kHttpMaxReplyBytes = INT32_MAX - 131072;
constexpr int32_t kHttpMaxHeaderBytes = 1 << 20;

// Tests: the next multi-handle creation fails; a lower reply body limit (0 restores the default).
void Http_FailMultiCreationForTest(bool fail);
void Http_SetReplyLimitForTest(int32_t bytes);
