// Script errors and script exceptions. Runtime_Error formats a message, builds the header that
// names the event, object or time line and the compiled call stack, and throws the script
// exception HbTSKException carrying an exception struct; the runner catches it around frames,
// start-up and shutdown and hands it to Exception_HandleUnhandled. Error_Show is the display
// path: the last error text, "ERROR!!! :: %s" on the debug console, the dialog unless headless.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class CInstance;
struct VMActivation;

// The native script exception; `value` is the thrown value (an exception struct of class
// "HbTSKException" for runtime errors). It holds its own counted copy.
class HbTSKException {
public:
    explicit HbTSKException(const RValue& thrown);
    HbTSKException(const HbTSKException& other);
    HbTSKException& operator=(const HbTSKException&) = delete;
    ~HbTSKException();

    // The exception struct's "message" text; "" for a thrown value that is not such a struct.
    const char* Message() const;
    // Its "longMessage" text (header and message); "" likewise.
    const char* LongMessage() const;

    RValue value;
};

// Error state. While suppressed, Runtime_Error only sets g_RuntimeErrorFlag and returns; the flag
// is cleared before each piece of code runs.
extern bool g_RuntimeErrorsSuppressed;
extern bool g_RuntimeErrorFlag;
// Set whenever an error is shown (read by `error_occurred`).
extern bool g_ErrorOccurred;
// Set once an error ended the game; later errors are not shown again.
extern bool g_ErrorAborting;
// From the game's options and the command line.
extern bool g_ErrorsAreFatal;
extern bool g_ShowErrors;

// The text of the last error shown (read by `error_last`); null before the first error.
RefString* Error_LastText();
// Makes the record (one reference added; null for none) the last error text, giving the previous
// one back (written by `error_last`).
void Error_SetLastText(RefString* record);

// The compiled call chain: every compiled function links a frame at the head on entry and unlinks
// it on exit, so the innermost call is at the head. A negative line means unknown.
struct GameCodeFrame {
    GameCodeFrame* previous;
    const char* name;
    int32_t line;
};
extern GameCodeFrame* g_GameCodeFrameTop;

// Links a frame for the life of a scope (compiled functions use one on entry).
class GameCodeFrameScope {
public:
    GameCodeFrameScope(const char* name, int32_t line) : m_frame{g_GameCodeFrameTop, name, line} {
        g_GameCodeFrameTop = &m_frame;
    }
    ~GameCodeFrameScope() { g_GameCodeFrameTop = m_frame.previous; }
    GameCodeFrameScope(const GameCodeFrameScope&) = delete;
    GameCodeFrameScope& operator=(const GameCodeFrameScope&) = delete;

    void SetLine(int32_t line) { m_frame.line = line; }

private:
    GameCodeFrame m_frame;
};

// The running event, kept by event dispatch. For a time-line moment the subtype is the time step
// and the object index the time line; for room creation code the object index is the room.
constexpr int kEventTypeTimeLine = 100000;
constexpr int kEventTypeShader = -1;
constexpr int kEventTypeRoomCreation = -2;
struct CurrentEventState {
    int type = 0;
    int subtype = 0;
    int action = 0;  // 0-based; headers print action + 1
    int objectIndex = -1;
    const char* shaderName = "";
    bool fragmentShader = false;
};
CurrentEventState& CurrentEvent();

// The game's unhandled-exception handler (`exception_unhandled_handler`); undefined when none.
RValue& UnhandledExceptionHandler();

// Formats into at most 1024 bytes and raises the error; returns only while suppressed.
void Runtime_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Runtime_Error with a fixed text (never read as a format).
void Runtime_ErrorText(const char* text);
// The memory manager's allocation-failure handler (InitGame installs it): the text as a runtime
// error; the flag is not read.
void MemoryFailure_Report(const char* text, int flag);
// The interpreter's report: sets the error flag and, while suppressed, returns; otherwise raises
// like Runtime_Error (the process ends with status -1 should the raise return).
void VM_Error(VMActivation* frame, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Builds the long description; throws the exception (show clear) or shows the error (show set).
void Error_Raise(const char* message, bool abort, bool show);
// Shows an error to the user and records it.
void Error_Show(const char* text, bool abort);
// The dialog text: "\r\n", 43 underscores and "\r\n", then each line ended by "\r\n" (a CR LF or
// LF CR pair is one break) with tabs as seven blanks. A new block; the caller frees it.
char* ErrorDialog_Text(const char* text);
// Lays the text out and shows the error dialog (or sends it to a connected debugger, answering
// false); true when the user chose to abort.
bool ErrorDialog_Format(const char* text, bool ignore_allowed);
// result := a new exception struct with these fields; frees the stack texts and their array.
void HbTSKException_Create(RValue* result, const char* message, const char* long_message, const char* script,
                           int line, char** stack_texts, int stack_count);
// Runs the game's handler and exits with its result, or shows the error and exits with 1.
[[noreturn]] void Exception_HandleUnhandled(const RValue& exception);
// Walks the compiled call chain; the text is empty.
const char* CallStack_GetText();
// The built-in: [frame texts innermost first ("name:line+1", or the bare name), 0], at most
// argument 0 frames (default 100).
void debug_get_callstack(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
