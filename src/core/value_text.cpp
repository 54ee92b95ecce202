/*
 * Turns dynamic values into text appended to a growing buffer. The cursor, buffer and capacity are
 * passed by reference through every writer, so that a block moved by ValueText_Write is seen by
 * all callers. RValue_FormatText chooses by kind and calls itself for array elements, while a
 * struct is written through its "toString" or its members. Arrays and structs being printed stand
 * in one sorted set shared by nested calls, which ends a cycle with a warning text; the
 * RecursionGuard functions open the same set to other code.
 */
#include "core/value_text.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <functional>

#include "core/array.h"
#include "core/console.h"
#include "core/function_object.h"
#include "core/js_conversions.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/runtime_error.h"
#include "core/struct_text.h"

// Above 0 while an array or struct is being written: the string abc prints bare at 0 and in quotes
// above it.
int32_t g_ValueTextContainerDepth = 0;

namespace {

// Counts running RValue_FormatText calls plus containers held through RecursionGuard_Add. While it
// is above 0, a nested print keeps the current path instead of clearing it.
constinit int32_t g_callDepth = 0;

// The arrays and structs on the current printing path, sorted by address.
constinit const void** g_visited = nullptr;
// Setting this to 0 empties the path but keeps the block for the next print.
constinit int32_t g_visitedCount = 0;
constinit int32_t g_visitedCapacity = 0;

// The position of the container, or where it would go.
int32_t VisitedPosition(const void* container) {
    int32_t low = 0;
    int32_t high = g_visitedCount;
    // Finds the first entry not below the container. Among 0x10, 0x20 and 0x30, 0x20 gives 1, 0x28
    // gives 2 and 0x40 gives 3, which is the count, so callers must check the bound before reading
    // the entry.
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        // std::less orders pointers to unrelated objects consistently, which the built-in < does
        // not promise.
        if (std::less<const void*>()(g_visited[middle], container)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

bool IsVisited(const void* container) {
    const int32_t at = VisitedPosition(container);
    return at < g_visitedCount && g_visited[at] == container;
}

// Inserts the container; its position, or -1 when the set cannot grow.
int32_t Visit(const void* container) {
    if (g_visitedCount == g_visitedCapacity) {
        // Grows 10, 15, 22, 33. If the block cannot grow, the set keeps its entries and capacity.
        const int32_t capacity = g_visitedCapacity ? g_visitedCapacity + g_visitedCapacity / 2 : 10;
        auto* grown = static_cast<const void**>(
            MemoryManager::ReAlloc(g_visited, sizeof(void*) * capacity, __FILE__, __LINE__));
        if (!grown) return -1;
        g_visited = grown;
        g_visitedCapacity = capacity;
    }
    // Duplicates are not filtered: RValue_FormatText asks IsVisited first, and users of
    // RecursionGuard_Add have RecursionGuard_Contains for the same question.
    const int32_t at = VisitedPosition(container);
    std::memmove(&g_visited[at + 1], &g_visited[at], sizeof(void*) * (g_visitedCount - at));
    g_visited[at] = container;
    ++g_visitedCount;
    return at;
}

void Leave(const void* container) {
    const int32_t at = VisitedPosition(container);
    if (at >= g_visitedCount || g_visited[at] != container) {
        DebugConsole().Output("This should not happen\n");
        return;
    }
    std::memmove(&g_visited[at], &g_visited[at + 1], sizeof(void*) * (g_visitedCount - at - 1));
    --g_visitedCount;
}

// Counts the nesting of calls, also when an error unwinds through one. A call at depth 0 starts
// with an empty path.
struct CallDepth {
    CallDepth() {
        // An error skips the Leave calls of the containers it unwinds through. This reset drops
        // those leftovers; without it the next print would report such an array as recursive.
        if (g_callDepth++ == 0) g_visitedCount = 0;
    }
    ~CallDepth() { --g_callDepth; }
    CallDepth(const CallDepth&) = delete;
    CallDepth& operator=(const CallDepth&) = delete;
};

// One container being written (strings inside are quoted), also left when an error unwinds.
struct ContainerScope {
    ContainerScope() { ++g_ValueTextContainerDepth; }
    ~ContainerScope() { --g_ValueTextContainerDepth; }
    ContainerScope(const ContainerScope&) = delete;
    ContainerScope& operator=(const ContainerScope&) = delete;
};

// The struct's "toString" result when it is a string with a text; plain structs without one
// on their chain print their members.
void WriteStruct(char*& cursor, char*& buffer, int32_t& capacity, HbObjectBase* obj) {
    RValue method;
    JS_GetProperty(obj, &method, "toString");
    // Only an unset property leads to the member listing. One that is set but not callable writes
    // nothing at all.
    if (method.Kind() == kValueUnset) {
        Struct_AppendText(cursor, buffer, capacity, obj);
        return;
    }
    if (!JS_IsCallable(&method)) return;
    RValue result = RValue_Undefined();
    auto* self = reinterpret_cast<CInstance*>(obj);
    try {
        JS_CallFunctionObject(self, self, &result, method.obj, 0, nullptr);
    } catch (...) {
        // The result does not release itself, so it is freed here before the error travels on.
        RValue_Free(&result);
        throw;
    }
    // Written without quotes even inside an array, unlike a string element. A result of another
    // kind, such as the number 5, adds no text.
    if (result.Kind() == kValueString && result.str && result.str->m_text)
        ValueText_Write(cursor, buffer, capacity, result.str->m_text);
    RValue_Free(&result);
}

}  // namespace

namespace {

// Whole numbers as "%lld", others as "%.2f" (to_chars gives the printf text of the C locale).
void WriteNumber(char*& cursor, char*& buffer, int32_t& capacity, double real) {
    // Ample for the longest case: the largest double has 309 digits before the point, so with
    // sign, point and two decimals it takes 313 characters.
    char text[512];
    std::to_chars_result written;
    if (std::isnan(real)) {
        ValueText_Write(cursor, buffer, capacity, "NaN", 3);
        return;
    }
    if (std::isinf(real)) {
        ValueText_Write(cursor, buffer, capacity, real < 0 ? "-inf" : "inf");
        return;
    }
    // Magnitudes of 2^63 and more have no 64-bit truncation to compare with.
    if (real >= -9223372036854775808.0 && real < 9223372036854775808.0 &&
        real == static_cast<double>(static_cast<long long>(real))) {
        // 3.0 gives "3" and -0.0 gives "0", since it equals the integer 0.
        written = std::to_chars(text, text + sizeof text, static_cast<long long>(real));
    } else {
        // 2.5 gives "2.50", and 2^63, though whole, gives "9223372036854775808.00".
        written = std::to_chars(text, text + sizeof text, real, std::chars_format::fixed, 2);
    }
    ValueText_Write(cursor, buffer, capacity, text, static_cast<size_t>(written.ptr - text));
}

}  // namespace

// Appends `length` bytes and a zero byte, growing the block when needed. `text` must not point
// into the buffer itself, because growing may move it. When growing fails, the piece is dropped
// and the text so far stays.
void ValueText_Write(char*& cursor, char*& buffer, int32_t& capacity, const char* text, size_t length) {
    const size_t used = buffer ? static_cast<size_t>(cursor - buffer) : 0;
    if (!buffer || static_cast<size_t>(capacity) < used + length + 1) {
        // With capacity 16 and 10 bytes used, 5 more fit exactly with the zero byte; 6 more double
        // the block to 32, and 40 more make it 10 + 40 + 2 = 52.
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
    // The cursor stops on the zero byte, so the next piece overwrites it.
    cursor += length;
    *cursor = '\0';
}

void ValueText_Write(char*& cursor, char*& buffer, int32_t& capacity, const char* text) {
    ValueText_Write(cursor, buffer, capacity, text, std::strlen(text));
}

bool RecursionGuard_Contains(const void* container) {
    return IsVisited(container);
}

int32_t RecursionGuard_Add(const void* container) {
    const int32_t at = Visit(container);
    // Holding a container counts as a call, so an RValue_FormatText made meanwhile is not the
    // outermost one and does not clear the path. A failed Add raises nothing.
    if (at >= 0) ++g_callDepth;
    return at;
}

void RecursionGuard_Remove(int32_t index, const void* container) {
    // The index only tells whether the Add succeeded; the position is searched again by address.
    // Each successful Add needs one Remove to bring the depth back.
    if (index < 0) return;
    Leave(container);
    --g_callDepth;
}

void RValue_FormatText(char*& cursor, char*& buffer, int32_t& capacity, const RValue* value) {
    const CallDepth depth;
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
            RefDynamicArrayOfRValue* array = value->arr;
            const ContainerScope container;
            // The set holds the path, not everything seen: in [b, b] both print in full because b
            // is left after the first. An array holding 1 and itself prints as [ 1,"Warning:
            // recursive array found" ]. A null array gets the same text.
            if (!array || IsVisited(array) || Visit(array) < 0) {
                ValueText_Write(cursor, buffer, capacity, "\"Warning: recursive array found\"");
                break;
            }
            ValueText_Write(cursor, buffer, capacity, "[ ");
            RValue source = *value;  // the element reads take no reference of their own
            // The length is read again on each pass, since a "toString" called for an element may
            // change the array.
            for (int32_t i = 0; i < array->m_length; ++i) {
                if (i > 0) ValueText_Write(cursor, buffer, capacity, ",", 1);
                RValue element = RValue_Undefined();
                Array_GetElementRef(&element, &source, nullptr, i, false, false);
                try {
                    RValue_FormatText(cursor, buffer, capacity, &element);
                } catch (...) {
                    RValue_Free(&element);
                    throw;
                }
                RValue_Free(&element);
            }
            ValueText_Write(cursor, buffer, capacity, " ]");
            Leave(array);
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
            const ContainerScope container;
            if (IsVisited(obj) || Visit(obj) < 0) {
                ValueText_Write(cursor, buffer, capacity, "\"Warning: recursive struct found\"");
                break;
            }
            // The struct is on the path before its "toString" runs, so one that formats its own
            // struct through RValue_FormatText gets the warning instead of endless recursion.
            WriteStruct(cursor, buffer, capacity, obj);
            Leave(obj);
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
            // A boolean keeps its state in `real`, and anything but 0 counts as true.
            ValueText_Write(cursor, buffer, capacity, value->real != 0.0 ? "1" : "0", 1);
            break;
        case kValueUnset:
            Runtime_Error("STRING argument is unset");
            break;
        default:
            break;
    }
}
