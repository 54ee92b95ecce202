/*
 * Copies the settings of one INI section into the global RunnerOptions, key by key, so a missing
 * key leaves the value that was there before. Flags go through strtol or OrientationValue, which
 * accept odd text as a number, while the ranged integers go through ReadBoundedInt, which refuses
 * it.
 */
#include "runner/options_ini.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/ini_file.h"
#include "core/runner_options.h"

namespace {

// "True" 1, "False" 0, other text a base-10 number where non-zero is 1.
int OrientationValue(const char* text) {
    if (std::strcmp(text, "True") == 0) return 1;
    if (std::strcmp(text, "False") == 0) return 0;
    // The matches above are case-sensitive, so "true" lands here, parses as 0 and gives 0, while
    // "2" gives 1.
    return std::strtol(text, nullptr, 10) != 0 ? 1 : 0;
}

// A base-10 integer from low to high into `out`; other text leaves it as it was.
void ReadBoundedInt(const IniFile& ini, const char* key, long low, long high, int32_t* out) {
    const IniKey* e = ini.FindKey("Linux", key);
    if (!e) return;
    const char* text = e->value.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so a stale error would make a good number
    // fail the test below.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Empty text and "12x" are both refused, the second because parsing stops at the x. With the
    // range 0 to 255, 255 passes and 256 does not.
    if (end == text || *end != '\0' || errno != 0 || value < low || value > high) {
        DebugConsole().Output("INI %s ignored: expected a number from %ld to %ld\n", key, low, high);
        return;
    }
    *out = static_cast<int32_t>(value);
}

}  // namespace

void RunnerOptions_ReadIni(const IniFile& ini) {
    if (const IniKey* e = ini.FindKey("Linux", "DisplayName")) {
        RunnerOptions.displayName = e->value;
        ReleaseConsole().Output("INI DisplayName=%s\n", e->value.c_str());
    }
    static const char* const kOrientations[4] = {"OrientLandscape", "OrientLandscapeFlipped",
                                                 "OrientPortrait", "OrientPortraitFlipped"};
    for (int i = 0; i < 4; ++i) {
        if (const IniKey* e = ini.FindKey("Linux", kOrientations[i]))
            RunnerOptions.orientation[i] = OrientationValue(e->value.c_str());
    }
    if (const IniKey* e = ini.FindKey("Linux", "Debug")) {
        RunnerOptions.debug = std::strtol(e->value.c_str(), nullptr, 10) != 0;
        // Runner_Init later copies these flags into overlayFlags. A Debug of 0 leaves them alone.
        if (RunnerOptions.debug) RunnerOptions.debugOverlayFlags = 2;
    }
    if (const IniKey* e = ini.FindKey("Linux", "Trace"))
        RunnerOptions.trace = std::strtol(e->value.c_str(), nullptr, 10) != 0;
    ReadBoundedInt(ini, "SecureMapIndex", 0, INT32_MAX, &RunnerOptions.secureMapIndex);
    ReadBoundedInt(ini, "SecureMapMixEven", 0, 255, &RunnerOptions.secureMapMixEven);
    ReadBoundedInt(ini, "SecureMapMixOdd", 0, 255, &RunnerOptions.secureMapMixOdd);
}
