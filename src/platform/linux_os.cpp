/*
 * Answers the runtime's questions about the machine and hands web addresses to the desktop.
 * Opening an address checks its prefix, forks twice and learns through a pipe whether the opener
 * started. The version comes from a command's output, the language from the environment's locale,
 * and the device identifier from a file's bytes run through HMAC-SHA1 into newly allocated hex
 * text. The remaining functions return constants or the window layer's size, or do nothing. The
 * language text lives in one static buffer that the next query may overwrite.
 */
#include "platform/linux_os.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/sha1.h"
#include "platform/linux_window.h"

const char* g_OpenURLProgram = "/usr/bin/xdg-open";
const char* g_OSVersionCommand = "lsb_release -r";
const char* const kMachineIdPaths[2] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};

namespace {

// The prefix must be given in lower case, since only the text's letters are folded. A text shorter
// than the prefix fails at its terminator, so nothing past it is read.
bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *prefix) return false;
    }
    return true;
}

bool IsWebOrMailAddress(const char* url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://") ||
           StartsWithNoCase(url, "mailto:");
}

// Keyed so that the value scripts see cannot be matched against the machine's identifier or
// against what other programs derive from it.
constexpr char kDeviceIdKey[] = "Tessel runtime device id 1";

// Hashes a and b as one continuous message, which spares HmacSha1 from joining pad and data in a
// buffer.
void Sha1(const void* a, int a_length, const void* b, int b_length, uint8_t digest[20]) {
    SHA1Context context;
    SHA1Reset(context);
    SHA1Input(context, a, a_length);
    SHA1Input(context, b, b_length);
    SHA1Result(context);
    // Writes each 32-bit word high byte first: byte 5 is hash[1] shifted right by 16.
    for (int i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(context.hash[i / 4] >> (24 - 8 * (i % 4)));
}

// HMAC-SHA1; the key is shorter than a block.
void HmacSha1(const void* data, int length, uint8_t digest[20]) {
    // The zero fill matters: HMAC extends a short key with zeros to the 64-byte block before the
    // XOR.
    uint8_t inner_pad[64] = {};
    uint8_t outer_pad[64] = {};
    // The minus one leaves the string's terminator out of the key.
    std::memcpy(inner_pad, kDeviceIdKey, sizeof kDeviceIdKey - 1);
    std::memcpy(outer_pad, kDeviceIdKey, sizeof kDeviceIdKey - 1);
    for (int i = 0; i < 64; ++i) {
        inner_pad[i] ^= 0x36;
        outer_pad[i] ^= 0x5c;
    }
    uint8_t inner[20];
    Sha1(inner_pad, 64, data, length, inner);
    Sha1(outer_pad, 64, inner, 20, digest);
}

char* CopyText(const char* text) {
    size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length);
    return copy;
}

char g_Language[3] = "en";

}  // namespace

bool Platform_OpenURL(const char* url) {
    if (!url || !IsWebOrMailAddress(url)) {
        Console_Printf("url_open: refused \"%s\": only http, https and mailto addresses are opened\n",
                       url ? url : "");
        return false;
    }
    // Built before the fork: between fork and exec the children only make async-signal-safe calls.
    char* const argv[] = {const_cast<char*>(g_OpenURLProgram), const_cast<char*>(url), nullptr};
    // The opener writes exec's error here; a successful exec closes the pipe with nothing in it.
    int exec_error[2];
    if (pipe2(exec_error, O_CLOEXEC) != 0) return false;
    pid_t child = fork();
    // Both pipe ends must be closed here, or each failed call would leak two descriptors.
    if (child < 0) {
        close(exec_error[0]);
        close(exec_error[1]);
        return false;
    }
    if (child == 0) {
        // The opener runs in a grandchild that init adopts and reaps, so no zombie stays behind
        // and nothing changes how the process treats its other children.
        pid_t opener = fork();
        if (opener == 0) {
            execvp(argv[0], argv);
            const int error = errno;
            ssize_t written = write(exec_error[1], &error, sizeof error);
            static_cast<void>(written);
            // _exit skips the exit handlers and stdio buffers inherited from the parent, which
            // exit would run and flush a second time.
            _exit(127);
        }
        _exit(opener < 0 ? 127 : 0);
    }
    // While the parent held its own write end, the read below would never see end of file and
    // would hang after a successful exec.
    close(exec_error[1]);
    int status = 0;
    bool waited = true;
    // The child exits right after its fork, so this wait is short; a signal that interrupts it
    // only causes a retry.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            waited = false;
            break;
        }
    }
    int error = 0;
    ssize_t got;
    while ((got = read(exec_error[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(exec_error[0]);
    if (got > 0) {
        Console_Printf("url_open: cannot start \"%s\": %s\n", g_OpenURLProgram, std::strerror(error));
        return false;
    }
    // An empty pipe also results when the second fork failed, and only the child's status of 127
    // tells that apart from a started opener.
    return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Platform_GetOSVersion() {
    FILE* pipe = popen(g_OSVersionCommand, "r");
    // The command runs through a shell, so a missing program still yields a pipe, just without
    // output, and ends in the 0.0 below.
    if (!pipe) return -1.0;
    char line[256];
    char last[256] = "";
    bool any = false;
    while (std::fgets(line, sizeof line, pipe)) {
        std::memcpy(last, line, sizeof last);
        any = true;
    }
    pclose(pipe);
    if (!any) return 0.0;
    // For "Release:\t22.04" the loop passes the letters and the colon, which sorts just above '9',
    // and stops at the tab; strtod skips the tab and gives 22.04.
    const char* number = last;
    while (*number && static_cast<unsigned char>(*number) > '9') ++number;
    return std::strtod(number, nullptr);
}

const char* Platform_GetLanguage() {
    // Only the name is wanted: the process keeps its locale, so '.' stays the decimal point of
    // every number the runtime formats or parses.
    const char* current = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    std::string saved = current ? current : "C";
    // The empty name selects the locale from the environment. If that fails, g_Language keeps its
    // earlier value, at first "en".
    if (const char* name = std::setlocale(LC_ALL, "")) {
        // The C and POSIX locales name no language; scripts get the default then.
        const bool none = std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
                          std::strncmp(name, "C.", 2) == 0;
        const char* language = none ? "en" : name;
        // "de_DE.UTF-8" gives "de". The check on the next line avoids reading past the end of an
        // empty name.
        g_Language[0] = language[0];
        g_Language[1] = language[0] ? language[1] : '\0';
        g_Language[2] = '\0';
    }
    std::setlocale(LC_ALL, saved.c_str());
    return g_Language;
}

const char* Platform_GetRegion() {
    return "us";
}

char* Platform_GetDeviceID(const char* const* paths, int path_count) {
    for (int i = 0; i < path_count; ++i) {
        FILE* file = std::fopen(paths[i], "rb");
        // Only a file that cannot be opened moves on to the next path; one that opens but is empty
        // is still hashed.
        if (!file) continue;
        char bytes[256];
        size_t length = std::fread(bytes, 1, sizeof bytes, file);
        std::fclose(file);
        uint8_t digest[20];
        // The raw bytes are hashed, so a trailing newline in the file affects the result.
        HmacSha1(bytes, static_cast<int>(length), digest);
        char hex[41];
        // Each call writes two digits and a terminator that the next call overwrites; the last, at
        // offset 38, puts its terminator in hex[40].
        for (int k = 0; k < 20; ++k) std::snprintf(hex + 2 * k, 3, "%02x", digest[k]);
        return CopyText(hex);
    }
    return CopyText("NOT YET SUPPORTED");
}

int Platform_GetFileAttributes(const char*) {
    return 0;
}
double Platform_GetWindowWidth() {
    return DeviceWidth;
}
double Platform_GetWindowHeight() {
    return DeviceHeight;
}
int Platform_GetDeviceType() {
    return -1;
}
int Platform_GetOrientation() {
    return 0;
}
bool Platform_IsNetworkConnected() {
    return true;
}
int Platform_GetCPUDetails() {
    return 0;
}
double Platform_ShopLeaveRating() {
    return 0.0;
}
void Platform_PollPauseEvent() {}
void Platform_ProcessMessages() {}
void Platform_RegisterFunctions() {}
void Platform_AnalyticsEvent() {}
void Platform_AnalyticsEventExt() {}
void Platform_CloudSave() {}
void Platform_CloudSynchronise() {}
void Platform_SetOrientation() {}
void Platform_SetPowerSave(bool) {}
void Platform_ServicesShutdown() {}
void Platform_ServicesInit() {}
