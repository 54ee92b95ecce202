// The test library's recording side, shared by its sources: what the last fixed-signature call
// received, kept for the tests to read through the library's accessors.
#pragma once

#include <string>
#include <type_traits>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace probe {

struct Received {
    int code = -1;  // the signature code of the shape that ran
    int count = 0;
    double reals[16] = {};
    bool is_text[16] = {};
    bool null_text[16] = {};
    std::string texts[16];
};

extern Received g_last;
extern int g_calls;
extern bool g_return_null;

inline void Take(int i, double value) {
    g_last.reals[i] = value;
}

inline void Take(int i, const char* text) {
    g_last.is_text[i] = true;
    g_last.null_text[i] = text == nullptr;
    g_last.texts[i] = text ? text : "";
}

// Forgets the last call.
void Clear();

// The text the shapes return; the library keeps it.
const char* ResultText();

// Records the arguments of a call of shape `Code` and answers a double (code and the sum of the
// reals) or the library's own text.
template <int Code, typename Return, typename... Args>
Return Record(Args... args) {
    Clear();
    g_last.code = Code;
    g_last.count = sizeof...(Args);
    int i = 0;
    [[maybe_unused]] const int taken[] = {0, (Take(i++, args), 0)...};
    ++g_calls;
    if constexpr (sizeof(Return) == sizeof(double) && !std::is_pointer_v<Return>) {
        double sum = Code;
        for (double r : g_last.reals) sum += r;
        return sum;
    } else {
        return g_return_null ? nullptr : ResultText();
    }
}

}  // namespace probe
