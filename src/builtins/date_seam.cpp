/*
 * Reads the system clock and splits it into local calendar fields.
 */
#include "builtins/date_seam.h"

std::tm Date_GetCurrentTime() {
    const std::time_t now = std::time(nullptr);
    std::tm broken{};
    localtime_r(&now, &broken);
    return broken;
}
