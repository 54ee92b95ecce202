#include "core/console.h"

#include <cstdio>
#include <cstring>

#include "core/hooks.h"
#include "core/memory_manager.h"

namespace {

constexpr size_t kLineBuffer = 4096;
constexpr uint32_t kErrStreamStart = 102400;

// Standard output gets "\r\n" and "\n\r" as one "\n".
void WriteStdout(const char* text, size_t length) {
    char out[kLineBuffer];
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if ((c == '\r' && i + 1 < length && text[i + 1] == '\n') ||
            (c == '\n' && i + 1 < length && text[i + 1] == '\r')) {
            c = '\n';
            ++i;
        }
        out[n++] = c;
    }
    std::fwrite(out, 1, n, stdout);
    std::fflush(stdout);
}

class ReleaseConsoleObject : public tagIConsole {
public:
    void Output(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        OutputV(format, args);
        va_end(args);
    }
    void OutputV(const char* format, va_list args) override {
        if (Console_LogFile(1).enabled) writer_.OutputV(format, args);
    }

private:
    TConsole writer_{0};
};

}  // namespace

ConsoleLogFile& Console_LogFile(int selector) {
    static ConsoleLogFile settings[2];
    return settings[selector ? 1 : 0];
}

tagIConsole& DebugConsole() {
    static TConsole console(1);
    return console;
}

tagIConsole& ReleaseConsole() {
    static ReleaseConsoleObject console;
    return console;
}

void TConsole::Output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

void TConsole::OutputV(const char* format, va_list args) {
    char text[kLineBuffer];
    int n = std::vsnprintf(text, sizeof text, format, args);
    if (n < 0) return;
    size_t length = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;

    g_DebuggerConsoleOutput(text);

    const ConsoleLogFile& log = Console_LogFile(log_selector_);
    if (log.enabled && !log.path.empty()) {
        // Opened and closed per call: lines survive a crash, and threads need no shared handle.
        if (FILE* file = std::fopen(log.path.c_str(), "a+")) {
            std::fwrite(text, 1, length, file);
            std::fclose(file);
        }
    }
    WriteStdout(text, length);
}

TErrStreamConsole::TErrStreamConsole() {
    text_ = static_cast<char*>(MemoryManager::Alloc(kErrStreamStart, __FILE__, __LINE__, true));
    if (text_) capacity_ = kErrStreamStart;
}

TErrStreamConsole::~TErrStreamConsole() {
    MemoryManager::Free(text_);
}

void TErrStreamConsole::Output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

// The text is measured first and formatted straight into the grown block, so one call of any
// length is kept whole.
void TErrStreamConsole::OutputV(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n < 0) return;
    const uint64_t added = static_cast<uint64_t>(n);
    const uint64_t length = text_ ? std::strlen(text_) : 0;
    if (length + added + 2 >= capacity_) {
        const uint64_t capacity = added + capacity_ + 1024;
        if (capacity > UINT32_MAX) return;
        char* grown = static_cast<char*>(MemoryManager::ReAlloc(text_, capacity, __FILE__, __LINE__));
        if (!grown) return;
        text_ = grown;
        capacity_ = static_cast<uint32_t>(capacity);
    }
    std::vsnprintf(text_ + length, capacity_ - length, format, args);
}

void Console_Printf(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DebugConsole().Output("%s", text);
}

void ShowMessage(const char* text) {
    const char* shown = text ? text : "";
    // The console line is written even when a dialog follows: a message box may have no display
    // to open on, and a log must still say why start-up stopped.
    DebugConsole().Output("ShowMessage: %s\n", shown);
    g_ShowMessageDialog(shown);
}
