#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Copies a fixed text when it fits; the terminator's address, or null.
char* PutText(char* buffer, int buffer_size, const char* text) {
    const size_t length = std::strlen(text);
    if (length + 1 > static_cast<size_t>(buffer_size)) return nullptr;
    std::memcpy(buffer, text, length + 1);
    return buffer + length;
}

int DecimalLength(int n) {
    int length = 1;
    while (n >= 10) {
        n /= 10;
        ++length;
    }
    return length;
}

}  // namespace

char* Number_FormatShortest(char* buffer, const double* value, int ndigits, int buffer_size) {
    if (!buffer || !value) return nullptr;
    const long long needed = static_cast<long long>(ndigits > 0 ? ndigits : 0) + 10;
    if (buffer_size < needed) return nullptr;
    const double x = *value;
    const bool negative = std::signbit(x);
    if (std::isnan(x)) return PutText(buffer, buffer_size, "NaN");
    if (std::isinf(x)) return PutText(buffer, buffer_size, negative ? "-Infinity" : "Infinity");
    if (x == 0.0) return PutText(buffer, buffer_size, negative ? "-0" : "0");

    // The digit generator: scientific notation "d.ddde±x" from the correctly rounded conversion
    // (shortest round trip, nearest on ties to even; or a fixed count of significant digits).
    // A double's exact decimal expansion has at most 767 significant digits; beyond that a fixed
    // count only adds zeros, which are dropped anyway.
    char scientific[800];
    const double magnitude = std::fabs(x);
    const int precision = ndigits > 780 ? 779 : ndigits - 1;
    const std::to_chars_result converted =
        ndigits > 0 ? std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                    std::chars_format::scientific, precision)
                    : std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                    std::chars_format::scientific);
    if (converted.ec != std::errc()) return nullptr;
    *converted.ptr = '\0';

    char digits[800];
    int k = 0;
    const char* p = scientific;
    for (; *p && *p != 'e'; ++p) {
        if (*p != '.') digits[k++] = *p;
    }
    while (k > 1 && digits[k - 1] == '0') --k;  // fixed-precision digits keep no trailing zeros
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    const int decpt = exponent + 1;  // value = 0.d1...dk x 10^decpt

    // Exact length of the laid-out text, so a small buffer is refused rather than overrun.
    const bool exponential = decpt < -5 || decpt > k + 20;
    int length = negative ? 1 : 0;
    if (exponential) {
        length += k + (k > 1 ? 1 : 0) + 2 + DecimalLength(decpt < 1 ? 1 - decpt : decpt - 1);
    } else if (decpt <= 0) {
        length += 2 - decpt + k;
    } else {
        length += (decpt >= k ? decpt : k + 1);
    }
    if (length + 1 > buffer_size) return nullptr;

    char* out = buffer;
    if (negative) *out++ = '-';
    if (exponential) {
        *out++ = digits[0];
        if (k > 1) {
            *out++ = '.';
            std::memcpy(out, digits + 1, static_cast<size_t>(k - 1));
            out += k - 1;
        }
        *out++ = 'e';
        int shown;
        if (decpt < 1) {
            *out++ = '-';
            shown = 1 - decpt;
        } else {
            *out++ = '+';
            shown = decpt - 1;
        }
        const std::to_chars_result written = std::to_chars(out, buffer + buffer_size, shown);
        out = written.ptr;
    } else if (decpt <= 0) {
        *out++ = '0';
        *out++ = '.';
        std::memset(out, '0', static_cast<size_t>(-decpt));
        out += -decpt;
        std::memcpy(out, digits, static_cast<size_t>(k));
        out += k;
    } else if (decpt >= k) {
        std::memcpy(out, digits, static_cast<size_t>(k));
        out += k;
        std::memset(out, '0', static_cast<size_t>(decpt - k));
        out += decpt - k;
    } else {
        std::memcpy(out, digits, static_cast<size_t>(decpt));
        out += decpt;
        *out++ = '.';
        std::memcpy(out, digits + decpt, static_cast<size_t>(k - decpt));
        out += k - decpt;
    }
    *out = '\0';
    return out;
}
