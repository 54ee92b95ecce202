// The HTTP built-ins: requests handed to the request layer, and the completions that turn each
// reply into the async_load map of event 62.
#pragma once

#include <cstdint>

#include "core/object_base.h"

struct HTTP_REQ_CONTEXT;

void F_HttpGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpPostString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpGetFile(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Header map entries become "key: value" lines in the map's order; a key or value holding a line
// end, or a key that is no HTTP token, is a runtime error naming the key. A "Content-Length"
// entry never lets the request layer read past the body: the length sent is at most the body's.
void F_HttpRequest(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpGetRequestCrossOrigin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HttpSetRequestCrossOrigin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The completions; each builds the map, stores its id in *asyncLoad and returns 62.
// Text: "id", "url", "result" (the reply as text), "http_status", "response_headers", "status".
int32_t Http_TextCompletion(HTTP_REQ_CONTEXT* record, void* userData, int32_t* asyncLoad);
// Buffer (user data: the buffer id): the reply copied in at the buffer's position; "result" is
// the new position, plus "contentLength" and "sizeDownloaded"; the buffer's hold is released.
int32_t Http_BufferCompletion(HTTP_REQ_CONTEXT* record, void* userData, int32_t* asyncLoad);
// File (user data: the save path, freed here): the reply written whole; "result" is the path.
int32_t Http_FileCompletion(HTTP_REQ_CONTEXT* record, void* userData, int32_t* asyncLoad);
