// HTTP reply headers and bodies: the first byte picks the reader, the rest is what a peer sent.
// Pick 0 splits the bytes into lines and parses them as response header bytes; pick 1 hands them
// to the receive callbacks of a record in pieces, as libcurl does, and parses the header text the
// record collected into its header map.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "net/async_load.h"
#include "net/http_headers.h"
#include "net/http_request.h"

namespace {

// Every byte of a piece a callback is handed must lie inside the input: touching each one lets
// the sanitizer catch a piece that does not.
volatile unsigned char g_sink;

void Touch(const char* data, size_t length) {
    unsigned char sum = 0;
    for (size_t i = 0; i < length; ++i) sum = static_cast<unsigned char>(sum + data[i]);
    g_sink = sum;
}

struct Lines {
    const char* begin;
    const char* end;
};

void VisitLine(const char* line, size_t length, void* context) {
    const auto* range = static_cast<const Lines*>(context);
    if (length == 0 || line < range->begin || line + length > range->end) std::abort();
    for (size_t i = 0; i < length; ++i)
        if (line[i] == '\r' || line[i] == '\n') std::abort();
    Http_IsValidHeaderLine(line, length);
    Http_IsFramingHeaderLine(line, length);
}

void AddHeader(const char* key, size_t key_length, const char* value, size_t value_length, void* context) {
    // Split at the first ": ": the value starts two bytes after the key ends.
    if (value != key + key_length + 2 || std::memcmp(key + key_length, ": ", 2) != 0) std::abort();
    Touch(key, key_length);
    Touch(value, value_length);
    ++*static_cast<int*>(context);
}

void ParseHeaderBytes(const uint8_t* data, size_t size) {
    // An exact copy, so a read past the end is caught.
    std::vector<char> bytes(data, data + size);
    const char* text = bytes.empty() ? nullptr : bytes.data();
    Lines range{text, text + size};
    Http_ForEachLine(text, size, VisitLine, &range);
    int added = 0;
    const int found = Http_ParseResponseHeaderBytes(text, size, AddHeader, &added);
    if (found != added) std::abort();
}

void ReceiveReply(const uint8_t* data, size_t size) {
    auto* record = new HTTP_REQ_CONTEXT_LINUX(nullptr, 16, nullptr, nullptr, nullptr, false);
    // Each piece: one byte for where it goes and its length, then that many bytes.
    std::vector<char> piece;
    size_t at = 0;
    while (at < size) {
        const uint8_t control = data[at++];
        const size_t length = std::min<size_t>(control & 0x7F, size - at);
        piece.assign(data + at, data + at + length);
        at += length;
        char* bytes = piece.empty() ? nullptr : piece.data();
        const size_t taken = control & 0x80 ? Http_WriteCallback(bytes, 1, length, record)
                                            : Http_HeaderCallback(bytes, 1, length, record);
        if (taken != length) break;
    }
    if (record->received > record->bufferSize) std::abort();
    Touch(reinterpret_cast<const char*>(record->buffer), static_cast<size_t>(record->received));
    if (record->responseHeaderText) {
        if (std::strlen(record->responseHeaderText) > static_cast<size_t>(record->responseHeaderLength))
            std::abort();
        HttpReq_ParseResponseHeaders(record, record->responseHeaderText);
    }
    // The record is on the request list: clearing the list frees it with its header map.
    Async_ClearRequests();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0] % 2;
    ++data, --size;
    if (pick == 0)
        ParseHeaderBytes(data, size);
    else
        ReceiveReply(data, size);
    return 0;
}
