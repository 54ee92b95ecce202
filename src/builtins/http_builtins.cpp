/*
 * Starts HTTP requests for scripts and turns their replies into ds_maps. A request built-in checks
 * the URL, passes the request on with a completion function and answers with its id; the
 * completion later builds the result map and returns kAsyncHttp. What a completion needs travels
 * in userData: null for text, a duplicated path for files, a held buffer id for buffers, and the
 * completion gives it up at its end. The id is read from the shared counter g_AsyncRequestId
 * before the request is made, so no other request may start in between.
 */
#include "builtins/http_builtins.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/arg_access.h"
#include "core/buffer.h"
#include "core/file_support.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/save_area.h"
#include "core/value_text.h"
#include "data/buffer_table.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "net/async_load.h"
#include "net/http_request.h"

namespace {

void SetReal(RValue& result, double value) {
    RValue_Free(&result);
    result = RValue_Real(value);
}

bool SchemeAllowed(const char* url) {
    return std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0;
}

// Every built-in's first steps: the log switch, the scheme, and the id the request will get.
bool StartCommon(RValue& result, const char* url, int32_t* id) {
    g_bHttpUsed = true;
    // Stands as the answer when the scheme is refused; the built-ins overwrite it with the id once
    // the request has been passed on.
    SetReal(result, -1);
    if (!SchemeAllowed(url)) return false;
    *id = g_AsyncRequestId;
    return true;
}

// Strings are taken as they are; other kinds are formatted into a buffer that RValue_FormatText
// allocates, with cursor left at the end of the text. That buffer belongs to the memory manager,
// so it is copied and freed here.
std::string ValueText(const RValue& value) {
    if (value.Kind() == kValueString) return RValue_StringText(&value);
    char* buffer = nullptr;
    char* cursor = nullptr;
    int32_t capacity = 0;
    RValue_FormatText(cursor, buffer, capacity, &value);
    std::string text = buffer ? std::string(buffer, cursor - buffer) : std::string();
    MemoryManager::Free(buffer);
    return text;
}

// Accepts printable ASCII without space and separators. The parameter is unsigned so that bytes
// from 128 up fail the range test instead of turning negative, and the lower bound keeps a zero
// byte from reaching strchr, which would match it against the terminator.
bool IsTokenChar(unsigned char c) {
    return c > 32 && c < 127 && !std::strchr("\"(),/:;<=>?@[\\]{}", c);
}

bool IsToken(const std::string& text) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (!IsTokenChar(c)) return false;
    return true;
}

struct HeaderBuild {
    std::string text;
    std::string refused_key;  // the first key refused, when any
};

// The header lines of a ds_map in its order, read under the data-structure lock. A
// "Content-Length" entry sets the length sent, which never exceeds the real body length.
HeaderBuild BuildHeaders(int32_t map_id, int32_t* content_length, long body_length) {
    HeaderBuild build;
    DsLockScope lock;
    const CDS_Map* map = DsMap_Get(map_id);
    if (!map) return build;
    for (const RValue* key = map->FindFirst(); key; key = map->FindNext(*key)) {
        // Looked up again by key because the walk gives just keys; the lock taken above covers the
        // whole walk.
        const DsMapEntry* entry = map->Find(*key);
        if (!entry) break;
        const std::string name = ValueText(entry->key);
        std::string value = ValueText(entry->value);
        // A colon or line end in a name, or a line end in a value, would change where this header
        // ends or start another one. The first such entry stops the build.
        if (!IsToken(name) || value.find_first_of("\r\n") != std::string::npos) {
            build.refused_key = name.empty() ? "(empty)" : name;
            return build;
        }
        if (entry->key.Kind() == kValueString && name == "Content-Length") {
            const long given = std::strtol(value.c_str(), nullptr, 10);
            // A negative content_length means no length is set yet, so the given one is taken;
            // otherwise it can only shrink. For a 5-byte text, "3" sends 3, "9" is cut to 5, and
            // "-2" or "abc" becomes 0.
            long length = *content_length < 0 ? given : std::min<long>(given, *content_length);
            length = std::max(0L, std::min(length, body_length));
            *content_length = static_cast<int32_t>(length);
            // The header is rewritten with the clamped number so that it agrees with the length
            // passed to the request.
            value = std::to_string(length);
        }
        build.text += name + ": " + value + "\r\n";
    }
    return build;
}

}  // namespace

void F_HttpGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* url = Arg_GetString(args, 0);
    int32_t id = -1;
    if (!StartCommon(result, url, &id)) return;
    Http_Get(url, 0, Http_TextCompletion, nullptr, nullptr);
    SetReal(result, id);
}

void F_HttpPostString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* url = Arg_GetString(args, 0);
    int32_t id = -1;
    if (!StartCommon(result, url, &id)) return;
    Http_Post(url, Arg_GetString(args, 1), Http_TextCompletion, nullptr, nullptr);
    SetReal(result, id);
}

void F_HttpGetFile(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string url = Arg_GetString(args, 0);
    int32_t id = -1;
    if (!StartCommon(result, url.c_str(), &id)) return;
    char path[LoadSave_PathBufferSize];
    // Downloads land in the save area only, whatever the mapping would let a name reach.
    if (LoadSave_GetSaveFilePath(path, Arg_GetString(args, 1)) < 0 || !LoadSave_IsInSaveArea(path)) {
        SetReal(result, -1);
        return;
    }
    // Done before the request, so the folder is there when Http_FileCompletion writes the file.
    Path_CreateParentDirectories(path);
    // path is a local array that ends with this call, so the request gets its own copy, which
    // Http_FileCompletion frees.
    Http_Get(url.c_str(), 0, Http_FileCompletion, nullptr, String_Duplicate(path));
    SetReal(result, id);
}

void F_HttpRequest(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string url = Arg_GetString(args, 0);
    const std::string method = Arg_GetString(args, 1);
    SetReal(result, -1);

    // Argument 3 is a text body when it is a string, a buffer id when it is a number, and no body
    // otherwise. An id without a buffer also counts as no body.
    const bool text_body = args[3].Kind() == kValueString && args[3].str && args[3].str->m_text;
    int32_t buffer_id = -1;
    IBuffer* buffer = nullptr;
    if (!text_body &&
        (args[3].Kind() == kValueNumber || args[3].Kind() == kValueInt32 || args[3].Kind() == kValueInt64)) {
        buffer_id = Arg_GetInt32(args, 3);
        buffer = Buffer_Get(buffer_id);
    }
    const std::string text = text_body ? RValue_StringText(&args[3]) : std::string();
    // The real body length: the text, the buffer's used bytes, or nothing.
    const long body_length = text_body ? static_cast<long>(text.size()) : buffer ? buffer->used_size : 0;
    int32_t content_length = text_body ? -1 : buffer && buffer->used_size > 0 ? buffer->used_size : -1;

    const RValue& map_arg = args[2];
    const bool names_map =
        map_arg.Kind() == kValueNumber || map_arg.Kind() == kValueInt32 || map_arg.Kind() == kValueInt64;
    const HeaderBuild headers = BuildHeaders(names_map ? static_cast<int32_t>(Arg_GetInt64(args, 2)) : -1,
                                             &content_length, body_length);
    // Checked before StartCommon, so a refused header starts nothing and the -1 set above remains
    // the answer.
    if (!headers.refused_key.empty()) {
        Runtime_Error(
            "http_request: header %s refused: a header needs a token name and a value without line ends",
            headers.refused_key.c_str());
        return;
    }

    int32_t id = -1;
    if (!StartCommon(result, url.c_str(), &id)) return;
    if (text_body) {
        Http_Request(url.c_str(), method.c_str(), headers.text.c_str(), text.c_str(), Http_TextCompletion,
                     nullptr, nullptr, content_length);
    } else if (!buffer) {
        Http_Request(url.c_str(), method.c_str(), headers.text.c_str(), nullptr, Http_TextCompletion, nullptr,
                     nullptr, 0);
    } else if (buffer->used_size > 0) {
        Http_Request(url.c_str(), method.c_str(), headers.text.c_str(), buffer->data, Http_TextCompletion,
                     nullptr, nullptr, content_length);
    } else {
        // An empty buffer is not a body but the place the reply goes. The hold is matched by
        // Buffer_Release in Http_BufferCompletion, and the id itself, not a pointer, is packed
        // into userData so the buffer is looked up again on arrival.
        Buffer_Hold(buffer_id);
        Http_Request(url.c_str(), method.c_str(), headers.text.c_str(), nullptr, Http_BufferCompletion,
                     nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(buffer_id)), -1);
    }
    SetReal(result, id);
}

void F_HttpGetRequestCrossOrigin(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignString(&result, "");
}

void F_HttpSetRequestCrossOrigin(RValue&, CInstance*, CInstance*, int, RValue*) {}

namespace {

// Judged by bytes received, not by the HTTP status: a 404 with a page gives 0, while a 204 without
// a body gives -1.
double Status(const HTTP_REQ_CONTEXT* record) {
    return record->received > 0 ? 0.0 : -1.0;
}

}  // namespace

// The reply is copied by its length first, because the raw buffer need not end in a zero. It then
// goes into the map as a C string, so text after a zero byte is lost.
int32_t Http_TextCompletion(HTTP_REQ_CONTEXT* record, void* userData, int32_t* asyncLoad) {
    const std::string reply = record->buffer && record->received > 0
                                  ? std::string(reinterpret_cast<const char*>(record->buffer),
                                                static_cast<size_t>(record->received))
                                  : std::string();
    *asyncLoad = DsMap_CreateWithPairs(
        6, "id", static_cast<double>(record->id), nullptr, "url", 0.0, record->url, "result", 0.0,
        reply.c_str(), "http_status", static_cast<double>(record->httpStatus), nullptr, "response_headers",
        static_cast<double>(record->headerMap), nullptr, "status", Status(record), nullptr);
    MemoryManager::Free(userData);
    return kAsyncHttp;
}

int32_t Http_BufferCompletion(HTTP_REQ_CONTEXT* record, void* userData, int32_t* asyncLoad) {
    const auto buffer_id = static_cast<int32_t>(reinterpret_cast<intptr_t>(userData));
    double position = 0;
    // The reply is written at the buffer's current position, and the position moves on just when
    // the copy succeeds. "result" is that position: 100 bytes copied to position 0 with no gaps
    // give 100, and a buffer that is gone gives 0.
    if (IBuffer* buffer = Buffer_Get(buffer_id)) {
        if (record->buffer && record->received > 0) {
            const int32_t after = Buffer_CopyFromMemory(buffer, record->buffer, record->received, 0, -1,
                                                        buffer->position, true, false, false);
            if (after >= 0) buffer->Seek(0, after);
        }
        position = buffer->position;
    }
    *asyncLoad = DsMap_CreateWithPairs(
        8, "id", static_cast<double>(record->id), nullptr, "url", 0.0, record->url, "result", position,
        nullptr, "http_status", static_cast<double>(record->httpStatus), nullptr, "response_headers",
        static_cast<double>(record->headerMap), nullptr, "contentLength",
        static_cast<double>(record->received), nullptr, "sizeDownloaded",
        static_cast<double>(record->received), nullptr, "status", Status(record), nullptr);
    Buffer_Release(buffer_id);
    return kAsyncHttp;
}

// Here "status" tells whether the file was written, not whether bytes arrived, so an empty reply
// that is written as an empty file still gives 0.
int32_t Http_FileCompletion(HTTP_REQ_CONTEXT* record, void* userData, int32_t* asyncLoad) {
    char* path = static_cast<char*>(userData);
    const bool written =
        path &&
        LoadSave_WriteFile(path, record->buffer, record->buffer ? static_cast<size_t>(record->received) : 0);
    *asyncLoad = DsMap_CreateWithPairs(
        6, "id", static_cast<double>(record->id), nullptr, "url", 0.0, record->url, "result", 0.0,
        path ? path : "", "http_status", static_cast<double>(record->httpStatus), nullptr, "response_headers",
        static_cast<double>(record->headerMap), nullptr, "status", written ? 0.0 : -1.0, nullptr);
    // Freed last, since the map's "result" entry is made from the path.
    MemoryManager::Free(path);
    return kAsyncHttp;
}
