// HTTP header text of both directions, as plain functions on byte ranges: the request lines a
// caller hands in, and the response header bytes a transfer collected. They touch no list, map or
// libcurl state, so they can be driven with any bytes at all.
#pragma once

#include <cstddef>

// Calls visit(line, length, context) for each line of `data`, cut at every CR and LF; empty lines
// are skipped.
void Http_ForEachLine(const char* data, size_t length,
                      void (*visit)(const char* line, size_t length, void* context), void* context);

// A request header line is sent only in the form name ":" value, where the name is a token
// (letters, digits and "!#$%&'*+-.^_`|~") and the value holds no control character but tab.
bool Http_IsValidHeaderLine(const char* line, size_t length);
// True for "Content-Length" and "Transfer-Encoding" lines (any case): the body's framing comes
// from the body handed in, never from a caller's header.
bool Http_IsFramingHeaderLine(const char* line, size_t length);

// Calls add(key, keyLength, value, valueLength, context) for every line of response header bytes
// that holds ": ", split at the first one. Lines without it (status lines) are skipped. Returns the
// number of header lines found.
int Http_ParseResponseHeaderBytes(const char* data, size_t length,
                                  void (*add)(const char* key, size_t keyLength, const char* value,
                                              size_t valueLength, void* context),
                                  void* context);
