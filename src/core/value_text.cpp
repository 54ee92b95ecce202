#include "core/value_text.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/struct_text.h"

int32_t g_ValueTextContainerDepth = 0;

namespace {

// The containers on the current printing path. Paths are short, so a plain list searched from the
// end serves.
constinit const void** g_visited = nullptr;
constinit int32_t g_visitedCount = 0;
constinit int32_t g_visitedCapacity = 0;

bool Visit(const void* container) {
    if (g_visitedCount == g_visitedCapacity) {
        const int32_t capacity = g_visitedCapacity ? g_visitedCapacity * 3 / 2 : 10;
        auto* grown = static_cast<const void**>(
            MemoryManager::ReAlloc(g_visited, sizeof(void*) * capacity, __FILE__, __LINE__));
        if (!grown) return false;
        g_visited = grown;
        g_visitedCapacity = capacity;
    }
    g_visited[g_visitedCount++] = container;
    return true;
}

void Leave(const void* container) {
    for (int32_t i = g_visitedCount - 1; i >= 0; --i) {
        if (g_visited[i] != container) continue;
        std::memmove(&g_visited[i], &g_visited[i + 1], sizeof(void*) * (g_visitedCount - i - 1));
        --g_visitedCount;
        return;
    }
}

void WriteNumber(char*& cursor, char*& buffer, int32_t& capacity, double real) {
    char text[512];
    if (std::isnan(real)) {
        std::snprintf(text, sizeof text, "NaN");
    } else if (std::isinf(real)) {
        std::snprintf(text, sizeof text, real < 0 ? "-inf" : "inf");
    } else if (real >= -9.2233720368547758e18 && real < 9.2233720368547758e18 &&
               real == static_cast<double>(static_cast<long long>(real))) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(real));
    } else {
        std::snprintf(text, sizeof text, "%.2f", real);
    }
    ValueText_Write(cursor, buffer, capacity, text);
}

}  // namespace

void ValueText_Write(char*& cursor, char*& buffer, int32_t& capacity, const char* text, size_t length) {
    const size_t used = buffer ? static_cast<size_t>(cursor - buffer) : 0;
    if (!buffer || static_cast<size_t>(capacity) < used + length + 1) {
        size_t wanted = static_cast<size_t>(capacity) * 2;
        if (wanted < used + length + 2) wanted = used + length + 2;
        if (wanted > INT32_MAX) {
            MemoryManager_ReportFailure(wanted);
            return;
        }
        auto* grown = static_cast<char*>(MemoryManager::ReAlloc(buffer, wanted, __FILE__, __LINE__));
        if (!grown) return;
        buffer = grown;
        cursor = grown + used;
        capacity = static_cast<int32_t>(wanted);
    }
    std::memcpy(cursor, text, length);
    cursor += length;
    *cursor = '\0';
}

void ValueText_Write(char*& cursor, char*& buffer, int32_t& capacity, const char* text) {
    ValueText_Write(cursor, buffer, capacity, text, std::strlen(text));
}

bool RecursionGuard_Contains(const void* container) {
    for (int32_t i = 0; i < g_visitedCount; ++i)
        if (g_visited[i] == container) return true;
    return false;
}

void RValue_FormatText(char*& cursor, char*& buffer, int32_t& capacity, const RValue* value) {
    char text[64];
    switch (value->Kind()) {
        case kValueNumber:
            WriteNumber(cursor, buffer, capacity, value->real);
            break;
        case kValueString: {
            const char* s = value->str ? value->str->m_text : nullptr;
            if (!s) break;
            if (g_ValueTextContainerDepth > 0) ValueText_Write(cursor, buffer, capacity, "\"", 1);
            ValueText_Write(cursor, buffer, capacity, s);
            if (g_ValueTextContainerDepth > 0) ValueText_Write(cursor, buffer, capacity, "\"", 1);
            break;
        }
        case kValueArray: {
            const RefDynamicArrayOfRValue* array = value->arr;
            ++g_ValueTextContainerDepth;
            if (!array || RecursionGuard_Contains(array) || !Visit(array)) {
                ValueText_Write(cursor, buffer, capacity, "\"Warning: recursive array found\"");
                --g_ValueTextContainerDepth;
                break;
            }
            ValueText_Write(cursor, buffer, capacity, "[ ");
            for (int32_t i = 0; i < array->m_length; ++i) {
                if (i > 0) ValueText_Write(cursor, buffer, capacity, ",", 1);
                RValue_FormatText(cursor, buffer, capacity, &array->m_items[i]);
            }
            ValueText_Write(cursor, buffer, capacity, " ]");
            Leave(array);
            --g_ValueTextContainerDepth;
            break;
        }
        case kValuePtr:
            if (!value->ptr) {
                ValueText_Write(cursor, buffer, capacity, "null");
            } else {
                std::snprintf(text, sizeof text, "%p", value->ptr);
                ValueText_Write(cursor, buffer, capacity, text);
            }
            break;
        case kValueUndefined:
            ValueText_Write(cursor, buffer, capacity, "undefined");
            break;
        case kValueStruct: {
            HbObjectBase* obj = value->obj;
            if (!obj) {
                ValueText_Write(cursor, buffer, capacity, "null");
                break;
            }
            ++g_ValueTextContainerDepth;
            if (RecursionGuard_Contains(obj) || !Visit(obj)) {
                ValueText_Write(cursor, buffer, capacity, "\"Warning: recursive struct found\"");
                --g_ValueTextContainerDepth;
                break;
            }
            Struct_AppendText(cursor, buffer, capacity, obj);
            Leave(obj);
            --g_ValueTextContainerDepth;
            break;
        }
        case kValueInt32:
            std::snprintf(text, sizeof text, "%d", value->v32);
            ValueText_Write(cursor, buffer, capacity, text);
            break;
        case kValueInt64:
            std::snprintf(text, sizeof text, "%" PRId64, value->v64);
            ValueText_Write(cursor, buffer, capacity, text);
            break;
        case kValueBool:
            ValueText_Write(cursor, buffer, capacity, value->real != 0.0 ? "1" : "0", 1);
            break;
        case kValueUnset:
            Runtime_Error("STRING argument is unset");
            break;
        default:
            break;
    }
}
