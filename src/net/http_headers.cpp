/*
 * Cuts header text into lines and tests or splits them in place, without copying. Http_ForEachLine
 * does the cutting; the response parser hands it ParseLine, which reaches the caller's add
 * function through a ParseState on the stack. The ranges passed on point into the caller's bytes
 * and carry no terminating zero.
 */
#include "net/http_headers.h"

#include <cstring>

namespace {

bool IsTokenChar(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminating zero of its string, so a zero byte has to be ruled out
    // first.
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// `name` must be in lower case, since just the line's letters are folded. The colon has to follow
// at once: "Content-Length : 5" does not match.
bool NameIs(const char* line, size_t length, const char* name) {
    const size_t n = std::strlen(name);
    if (length <= n || line[n] != ':') return false;
    for (size_t i = 0; i < n; ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i]) return false;
    }
    return true;
}

struct ParseState {
    void (*add)(const char*, size_t, const char*, size_t, void*);
    void* context;
    int found;
};

void ParseLine(const char* line, size_t length, void* context) {
    auto* state = static_cast<ParseState*>(context);
    for (size_t i = 0; i + 1 < length; ++i) {
        if (line[i] == ':' && line[i + 1] == ' ') {
            state->add(line, i, line + i + 2, length - i - 2, state->context);
            ++state->found;
            return;
        }
    }
}

}  // namespace

void Http_ForEachLine(const char* data, size_t length, void (*visit)(const char*, size_t, void*),
                      void* context) {
    if (!data) return;
    size_t start = 0;
    // Goes one step past the last byte, so that i == length closes a line without a line break;
    // data[length] itself is not read.
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && data[i] != '\r' && data[i] != '\n') continue;
        if (i > start) visit(data + start, i - start, context);
        start = i + 1;
    }
}

bool Http_IsValidHeaderLine(const char* line, size_t length) {
    size_t i = 0;
    while (i < length && IsTokenChar(static_cast<unsigned char>(line[i]))) ++i;
    if (i == 0 || i == length || line[i] != ':') return false;
    for (++i; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    }
    return true;
}

bool Http_IsFramingHeaderLine(const char* line, size_t length) {
    return NameIs(line, length, "content-length") || NameIs(line, length, "transfer-encoding");
}

int Http_ParseResponseHeaderBytes(const char* data, size_t length,
                                  void (*add)(const char*, size_t, const char*, size_t, void*),
                                  void* context) {
    ParseState state{add, context, 0};
    Http_ForEachLine(data, length, ParseLine, &state);
    return state.found;
}
