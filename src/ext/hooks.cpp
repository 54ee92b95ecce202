#include "ext/hooks.h"

namespace {
int32_t g_unusedRequestId = 0;
}

void (*Extension_PostMapEvent)(int, int) = [](int, int) {};
void (*Extension_PostMapBufferEvent)(int, int, int) = [](int, int, int) {};
void (*Extension_HttpGet)(const char*, int, ExtAsyncCompletion, ExtAsyncCleanup,
                          void*) = [](const char*, int, ExtAsyncCompletion, ExtAsyncCleanup, void*) {};
void (*Extension_HttpPost)(const char*, const char*, ExtAsyncCompletion, ExtAsyncCleanup, void*) =
    [](const char*, const char*, ExtAsyncCompletion, ExtAsyncCleanup, void*) {};
void (*Extension_HttpRequest)(const char*, const char*, const char*, const void*, ExtAsyncCompletion,
                              ExtAsyncCleanup, void*, int) = [](const char*, const char*, const char*,
                                                                const void*, ExtAsyncCompletion,
                                                                ExtAsyncCleanup, void*, int) {};
int32_t* (*Extension_AsyncRequestIdAddress)() = [] { return &g_unusedRequestId; };
int32_t (*Extension_PlaceholderObjectIndex)() = [] { return -1; };
CInstance* (*Extension_CreateCallInstance)(int32_t) = [](int32_t) -> CInstance* { return nullptr; };
void (*Extension_ReleaseCallInstance)(CInstance*) = [](CInstance*) {};
