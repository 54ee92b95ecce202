/*
 * Assigns networking functions to the hook pointers of the data, input, audio and drawing code,
 * which then reach requests and events through them. For images, Sprite_HttpGet sends the request
 * and Sprite_ReadHttpReply later picks the needed fields out of its record.
 */
#include "net/net_install.h"

#include "audio/hooks.h"
#include "data/ds_map.h"
#include "data/hooks.h"
#include "draw/hooks.h"
#include "input/hooks.h"
#include "net/async_load.h"
#include "net/buffer_async.h"
#include "net/http_request.h"

void Net_InstallHooks() {
    Net_RegisterBufferAsyncFunctions = InitBufferAsyncFunctions;
    Net_ForgetAsyncLoadMap = [] { AsyncLoadMapId = -1; };
    Input_PostMapEvent = Async_PostMapEvent;
    Audio_PostMapEvent = Async_PostMapEvent;
    Audio_PostMapBufferEvent = Async_PostMapBufferEvent;
    Sprite_HttpGet = [](const char* url, SpriteHttpCompletion completion, SpriteHttpCleanup cleanup,
                        void* user_data) {
        // Set before the request, so that a start that fails at once is already reported.
        g_bHttpUsed = true;
        Http_Get(url, 0, completion, cleanup, user_data);
        return true;
    };
    Sprite_ReadHttpReply = [](const HTTP_REQ_CONTEXT* record, SpriteHttpReply* reply) {
        if (!record) return false;
        reply->url = record->url;
        reply->httpStatus = record->httpStatus;
        // Points into the record's own buffer, so it must not be used once that buffer is freed.
        reply->data = record->buffer;
        reply->length = record->buffer ? record->received : 0;
        reply->userData = record->userData;
        return true;
    };
    Sprite_CreateImageLoadedMap = [](const char* url, int32_t sprite_index, int32_t http_status,
                                     int32_t status) {
        // The 4 counts the groups that follow, each a key, a number and a text.
        return static_cast<int32_t>(
            DsMap_CreateWithPairs(4, "filename", 0.0, url ? url : "", "id", static_cast<double>(sprite_index),
                                  nullptr, "http_status", static_cast<double>(http_status), nullptr, "status",
                                  static_cast<double>(status), nullptr));
    };
}
