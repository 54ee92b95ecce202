#include "core/value_text.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/conversions.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"

namespace {

void Append(char*& cursor, char*& buffer, int32_t& capacity, const char* text, size_t n) {
    const size_t used = buffer ? static_cast<size_t>(cursor - buffer) : 0;
    if (!buffer || static_cast<size_t>(capacity) < used + n + 1) {
        size_t grown = static_cast<size_t>(capacity) * 2;
        if (grown < used + n + 2) grown = used + n + 2;
        if (grown > INT32_MAX) {
            MemoryManager_ReportFailure(grown);
            return;
        }
        char* moved = static_cast<char*>(MemoryManager::ReAlloc(buffer, grown, __FILE__, __LINE__));
        if (!moved) return;
        buffer = moved;
        cursor = moved + used;
        capacity = static_cast<int32_t>(grown);
    }
    std::memcpy(cursor, text, n);
    cursor += n;
    *cursor = '\0';
}

void AppendText(char*& cursor, char*& buffer, int32_t& capacity, const char* text) {
    Append(cursor, buffer, capacity, text, std::strlen(text));
}

}  // namespace

void RValue_FormatText(char*& cursor, char*& buffer, int32_t& capacity, const RValue* value) {
    char text[512];
    switch (value->Kind()) {
        case kValueNumber: {
            const double x = value->real;
            if (std::isnan(x)) {
                AppendText(cursor, buffer, capacity, "NaN");
            } else if (std::isinf(x)) {
                AppendText(cursor, buffer, capacity, x < 0 ? "-inf" : "inf");
            } else if (const int64_t whole = Real_ToInt64(x); static_cast<double>(whole) == x) {
                std::snprintf(text, sizeof text, "%" PRId64, whole);
                AppendText(cursor, buffer, capacity, text);
            } else {
                std::snprintf(text, sizeof text, "%.2f", x);
                AppendText(cursor, buffer, capacity, text);
            }
            break;
        }
        case kValueString:
            AppendText(cursor, buffer, capacity, RValue_StringText(value));
            break;
        case kValuePtr:
            if (value->ptr) {
                std::snprintf(text, sizeof text, "%p", value->ptr);
                AppendText(cursor, buffer, capacity, text);
            } else {
                AppendText(cursor, buffer, capacity, "null");
            }
            break;
        case kValueUndefined:
            AppendText(cursor, buffer, capacity, "undefined");
            break;
        case kValueStruct:
            if (!value->obj) AppendText(cursor, buffer, capacity, "null");
            break;
        case kValueInt32:
            std::snprintf(text, sizeof text, "%d", value->v32);
            AppendText(cursor, buffer, capacity, text);
            break;
        case kValueInt64:
            std::snprintf(text, sizeof text, "%" PRId64, value->v64);
            AppendText(cursor, buffer, capacity, text);
            break;
        case kValueBool:
            AppendText(cursor, buffer, capacity, value->real != 0.0 ? "1" : "0");
            break;
        case kValueUnset:
            Runtime_Error("STRING argument is unset");
            break;
        default:
            break;
    }
}
