#include "core/int_text.h"

#include <algorithm>

char* Common_IntToText(int32_t value, char buffer[kIntTextSize], int base) {
    if (base < 2 || base > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    // Indexed by 35 plus the truncating remainder, which is negative for a negative value: the
    // value is never negated, so the most negative integer needs no special case.
    static constexpr char kDigits[] =
        "zyxwvutsrqponmlkjihgfedcba9876543210123456789abcdefghijklmnopqrstuvwxyz";
    size_t length = 0;
    int32_t rest = value;
    do {
        buffer[length++] = kDigits[35 + rest % base];
        rest /= base;
    } while (rest != 0);
    if (value < 0) buffer[length++] = '-';
    std::reverse(buffer, buffer + length);
    buffer[length] = '\0';
    return buffer;
}

char* IntToText(int32_t value, char buffer[kIntTextSize], int base) {
    return Common_IntToText(value, buffer, base);
}
