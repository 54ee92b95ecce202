// Text output of the runtime: the console interface, its three implementations, and the two
// process-wide consoles (debug and release) that every start-up line, chunk line and error text
// goes through.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

// Virtual operations in this order: destructor, readiness query, Output.
class tagIConsole {
public:
    virtual ~tagIConsole() = default;
    virtual bool IsReady() { return true; }
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual void OutputV(const char* format, va_list args) = 0;
};

// Writes to standard output and, when its log-file setting is enabled, appends to that file.
class TConsole : public tagIConsole {
public:
    // 1: the "-debugoutput" setting, 0: the "-output" setting.
    explicit TConsole(uint8_t log_selector) : log_selector_(log_selector) {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void OutputV(const char* format, va_list args) override;

private:
    uint8_t log_selector_;
};

// Discards everything.
class DummyConsole : public tagIConsole {
public:
    void Output(const char*, ...) override {}
    void OutputV(const char*, va_list) override {}
};

// Collects text in a growing zero-terminated block, for building error reports.
class TErrStreamConsole : public tagIConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void OutputV(const char* format, va_list args) override;

    const char* Text() const { return text_ ? text_ : ""; }
    uint32_t Capacity() const { return capacity_; }

private:
    uint32_t capacity_ = 0;
    char* text_ = nullptr;
};

// The two log-file settings, filled by the command line: selector 0 is "-output", selector 1
// "-debugoutput". Giving "-debugoutput" also makes the release console write.
struct ConsoleLogFile {
    bool enabled = false;
    std::string path;
};
ConsoleLogFile& Console_LogFile(int selector);

// The process-wide consoles, built on first use (so they exist for any static initialiser).
// The debug console is a TConsole with selector 1. The release console discards until the
// "-debugoutput" setting is enabled, then writes like a TConsole with selector 0.
tagIConsole& DebugConsole();
tagIConsole& ReleaseConsole();

// Formats into at most 1024 bytes and writes the result to the debug console.
void Console_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes "ShowMessage: %s\n" on the debug console, then shows the text in the window's modal
// message box through g_ShowMessageDialog (hooks.h) while the dialog has it installed (the dialog
// puts the default back with its window).
void ShowMessage(const char* text);
