/*
 * Turns a runtime error into a thrown HbTSKException or a displayed report. Runtime_Error and
 * VM_Error format the message for Error_Raise, which collects the compiled call stack and the
 * interpreter's place, writes the header and throws, or calls Error_Show when asked to show. An
 * exception nobody caught goes to Exception_HandleUnhandled, which runs the installed handler or
 * prints a report and then ends the process. While errors are suppressed the first two only set a
 * flag and return, so their callers must be able to carry on.
 */
#include "core/runtime_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/arg_access.h"
#include "core/console.h"
#include "core/function_object.h"
#include "core/game_state.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/js_conversions.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/object_base.h"
#include "core/ref_array.h"

// While set, Runtime_Error leaves only g_RuntimeErrorFlag behind and raises nothing.
bool g_RuntimeErrorsSuppressed = false;
bool g_RuntimeErrorFlag = false;
bool g_ErrorOccurred = false;
// Set by a fatal report. Error_Show ignores later reports while it is set.
bool g_ErrorAborting = false;
// Makes a report fatal even if its caller did not ask for that.
bool g_ErrorsAreFatal = false;
// When clear, no dialog opens, but the last-error text and the console output are still produced.
bool g_ShowErrors = false;
// The newest compiled frame; each frame leads to its caller through previous, and null ends the
// chain.
GameCodeFrame* g_GameCodeFrameTop = nullptr;

namespace {

constexpr size_t kMessageBytes = 1024;
constexpr size_t kHeaderBytes = 32767;
constexpr int kDefaultCallstackDepth = 100;
constexpr char kExceptionClass[] = "HbTSKException";
constexpr char kRule[] =
    "############################################################################################\n";
// The size includes the line break and the terminating zero, which leaves 92 signs.
static_assert(sizeof kRule - 2 == 92);

RefString* g_lastErrorText = nullptr;

ErrorForm& TheErrorForm() {
    static ErrorForm form;
    return form;
}

// A new array of `length` undefined elements, with one reference held by the caller.
RefDynamicArrayOfRValue* NewArray(int32_t length) {
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    if (length > 0) array->Resize(length);
    return array;
}

char* FormatNew(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints twice: first without a buffer to learn the length, then into a block of exactly that size
// plus the zero. Gives null when formatting or allocation fails; otherwise the caller frees the
// block.
char* FormatNew(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // A va_list is used up by one pass, so measuring works on a copy.
    va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    char* text =
        n < 0
            ? nullptr
            : static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(n) + 1, __FILE__, __LINE__, false));
    if (text) std::vsnprintf(text, static_cast<size_t>(n) + 1, format, args);
    va_end(args);
    return text;
}

int CompiledFrameCount() {
    int count = 0;
    for (const GameCodeFrame* frame = g_GameCodeFrameTop; frame; frame = frame->previous) ++count;
    return count;
}

// Recognised by the text of the class name, so a struct that a script throws itself does not count
// unless it bears that name.
bool IsExceptionStruct(const RValue& value) {
    return value.Kind() == kValueStruct && value.obj && value.obj->m_className &&
           std::strcmp(value.obj->m_className, kExceptionClass) == 0;
}

// Gives empty text for another kind of value or a missing field, so callers can print the result
// without a test.
const char* ExceptionField(const RValue& value, const char* name) {
    if (!IsExceptionStruct(value)) return "";
    RValue* field = value.obj->GetVarByName(name);
    return field ? RValue_StringText(field) : "";
}

bool IsCallable(const RValue& value) {
    return value.Kind() == kValueStruct && value.obj && value.obj->m_kind == kObjectMethod;
}

// The trailing decimal digits of an interpreted event's name ("tsk_Object_..._7"); -1 without.
int ActionFromCodeName(const char* name) {
    if (!name || std::strncmp(name, "tsk_Object_", 11) != 0) return -1;
    const char* end = name + std::strlen(name);
    const char* digits = end;
    while (digits > name && digits[-1] >= '0' && digits[-1] <= '9') --digits;
    // Refuses a name without trailing digits or with more than nine, since nine always fit an int.
    // "tsk_Object_oWall_Step_12" gives 12.
    if (digits == end || end - digits > 9) return -1;
    return std::atoi(digits);
}

void WriteHeader(char* header, const char* message, const VMErrorPlace* place) {
    const CurrentEventState& event = CurrentEvent();
    // The event counts actions from 0 and the text from 1, so action 2 is shown as 3. A number
    // taken from the interpreted code's name replaces it unchanged.
    int action = event.action + 1;
    if (place) {
        const int from_name = ActionFromCodeName(place->name);
        if (from_name >= 0) action = from_name;
    }
    switch (event.type) {
        case kEventTypeTimeLine:
            std::snprintf(header, kHeaderBytes,
                          "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", "",
                          action, event.subtype, TimeLine_GetName(event.objectIndex), message);
            break;
        case kEventTypeShader:
            std::snprintf(header, kHeaderBytes, "%s%s\n\n\n%s\n",
                          event.fragmentShader ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                               : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ",
                          event.shaderName ? event.shaderName : "", message);
            break;
        case kEventTypeRoomCreation:
            std::snprintf(header, kHeaderBytes, "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n",
                          "", Room_Name(event.objectIndex), message);
            break;
        default:
            std::snprintf(header, kHeaderBytes, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s",
                          "", action, Event_GetName(event.type, event.subtype),
                          Object_GetName(event.objectIndex), message);
            break;
    }
}

}  // namespace

// Takes a counted copy, so the exception keeps its value after the thrower's own is gone.
HbTSKException::HbTSKException(const RValue& thrown) {
    RValue_CopyConstruct(&value, &thrown);
}

// Throwing and catching may copy the exception object. Each copy holds its own count, because each
// destructor releases one.
HbTSKException::HbTSKException(const HbTSKException& other) {
    RValue_CopyConstruct(&value, &other.value);
}

HbTSKException::~HbTSKException() {
    RValue_Free(&value);
}

const char* HbTSKException::Message() const {
    return ExceptionField(value, "message");
}

const char* HbTSKException::LongMessage() const {
    return ExceptionField(value, "longMessage");
}

RefString* Error_LastText() {
    return g_lastErrorText;
}

// Replaces the last-error text and accepts null to clear it.
void Error_SetLastText(RefString* record) {
    // Counted before the old record is released, so setting the record already stored does not
    // free it.
    if (record) RefString::AddRef(record);
    RefStringLock_Acquire();
    RefString* old = g_lastErrorText;
    g_lastErrorText = record;
    if (old) RefString::Release(old);
    RefStringLock_Release();
}

CurrentEventState& CurrentEvent() {
    static CurrentEventState state;
    return state;
}

// Undefined means that no handler is installed.
RValue& UnhandledExceptionHandler() {
    static RValue handler = RValue_Undefined();
    return handler;
}

void Runtime_Error(const char* format, ...) {
    if (g_RuntimeErrorsSuppressed) {
        g_RuntimeErrorFlag = true;
        return;
    }
    // Longer messages are cut to 1023 bytes and the terminating zero.
    char message[kMessageBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // Formatting may have run a user routine that suppressed errors.
    if (g_RuntimeErrorsSuppressed) return;
    // With show false this throws, so the function returns to its caller only while errors are
    // suppressed.
    Error_Raise(message, true, false);
}

void Runtime_ErrorText(const char* text) {
    // The text is passed as an argument so that percent signs in it are not read as format
    // directives.
    Runtime_Error("%s", text);
}

void MemoryFailure_Report(const char* text, int) {
    Runtime_ErrorText(text);
}

// Differs from Runtime_Error in that the flag is set in either case, and under suppression the
// given activation is stopped instead of running on.
void VM_Error(VMActivation* activation, const char* format, ...) {
    g_RuntimeErrorFlag = true;
    if (g_RuntimeErrorsSuppressed) {
        if (activation) VM_StopActivation(activation);
        return;
    }
    char message[kMessageBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    Error_Raise(message, true, false);
    std::exit(-1);
}

// Builds the full report, then either shows it and returns or throws it. The abort argument
// matters only when show is set.
void Error_Raise(const char* message, bool abort, bool show) {
    const int count = CompiledFrameCount();
    char** stack = count > 0 ? static_cast<char**>(MemoryManager::Alloc(
                                   static_cast<size_t>(count) * sizeof(char*), __FILE__, __LINE__, false))
                             : nullptr;
    // Stays 0 if the pointer array cannot be allocated; the error then goes out with an empty
    // stack trace.
    int filled = 0;
    if (stack) {
        for (const GameCodeFrame* frame = g_GameCodeFrameTop; frame; frame = frame->previous) {
            // A negative line means that none is known, so only the name is given. The newest
            // frame comes first.
            stack[filled++] = frame->line < 0 ? FormatNew("%s", frame->name)
                                              : FormatNew("%s (line %d)", frame->name, frame->line);
        }
    }

    VMErrorPlace place;
    bool interpreted = VM_CurrentErrorPlace(&place);
    if (interpreted && !place.frameIntact) {
        // A fatal error of its own; the header then reads nothing of the interpreter's.
        char text[kMessageBytes];
        std::snprintf(text, sizeof text, "the call frame of %s is damaged", place.name);
        Error_Show(text, true);
        interpreted = false;
    }
    char* header = static_cast<char*>(MemoryManager::Alloc(kHeaderBytes, __FILE__, __LINE__, false));
    if (header) {
        WriteHeader(header, message, interpreted ? &place : nullptr);
        if (interpreted) {
            // The interpreter's place goes behind the header, limited to the room left in the
            // buffer.
            const size_t used = std::strlen(header);
            if (place.line >= 0)
                std::snprintf(header + used, kHeaderBytes - used, "\n at %s (line %d) - %s\n", place.name,
                              place.line, place.lineText);
            else
                std::snprintf(header + used, kHeaderBytes - used, "\nat %s\n", place.name);
        }
    }
    // Without memory for the header, the plain message serves as the long one too.
    const char* long_message = header ? header : message;

    if (show) {
        // Nobody takes over the stack texts on this path, so they are freed here; on the other
        // path HbTSKException_Create frees them.
        for (int i = 0; i < filled; ++i) MemoryManager::Free(stack[i]);
        MemoryManager::Free(stack);
        Error_Show(long_message, abort);
        MemoryManager::Free(header);
        return;
    }
    RValue exception = RValue_Undefined();
    // Names the interpreted code if there is any, then the newest compiled frame, and "unknown"
    // when neither exists.
    const char* script = interpreted ? place.name : g_GameCodeFrameTop ? g_GameCodeFrameTop->name : "unknown";
    HbTSKException_Create(&exception, message, long_message, script,
                          interpreted && place.line > 0 ? place.line : 0, stack, filled);
    MemoryManager::Free(header);
    throw HbTSKException(exception);
}

// Reports without throwing: dialog, last-error text, console output and, for a fatal error, the
// request to end the game.
void Error_Show(const char* text, bool abort) {
    if (g_ErrorAborting) return;
    abort = abort || g_ErrorsAreFatal;
    if (!HeadlessMode) {
        Graphics_PrepareForDialog();
        if (g_ShowErrors) {
            // A fatal error offers no choice to ignore it, and the dialog's answer is not used.
            // Otherwise that answer decides whether the game ends.
            if (abort) {
                ErrorDialog_Format(text, false);
            } else {
                abort = ErrorDialog_Format(text, true);
            }
        }
    }
    IO_Clear();

    auto* record =
        static_cast<RefString*>(MemoryManager::Alloc(sizeof(RefString), __FILE__, __LINE__, false));
    if (record) record->Init(text);
    RefStringLock_Acquire();
    RefString* old = g_lastErrorText;
    // The new record is handed over as it is; unlike in Error_SetLastText, no reference is added.
    g_lastErrorText = record;
    if (old) RefString::Release(old);
    RefStringLock_Release();

    if (!g_RuntimeErrorsSuppressed) DebugConsole().Output("ERROR!!! :: %s\n", text);
    g_ErrorOccurred = true;
    if (abort) {
        // Does not exit here. The room request is left for the code that acts on RequestedRoom.
        g_ErrorAborting = true;
        RequestedRoom = kRoomEndForNewGame;
    }
}

// Returns a new block, which the caller frees, with the text made ready for the dialog below a
// ruled line. Tabs become seven blanks and every kind of line break becomes "\r\n", so "a\nb"
// turns into "a\r\nb".
char* ErrorDialog_Text(const char* text) {
    static constexpr char kOpening[] = "\r\n___________________________________________\r\n";
    // Two line breaks of two bytes and the terminating zero make up the 5, which leaves 43
    // underscores.
    static_assert(sizeof kOpening - 5 == 43);
    const size_t length = std::strlen(text);
    // Worst case: every byte a tab (seven blanks) or a lone break (two bytes).
    char* out =
        static_cast<char*>(MemoryManager::Alloc(sizeof kOpening + 7 * length, __FILE__, __LINE__, false));
    if (!out) return nullptr;
    std::memcpy(out, kOpening, sizeof kOpening - 1);
    char* cursor = out + sizeof kOpening - 1;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            const char pair = c == '\r' ? '\n' : '\r';
            // Both "\r\n" and "\n\r" count as one break, while "\n\n" stays two. At the last
            // character this reads the terminating zero, so it needs no bounds test.
            if (text[i + 1] == pair) ++i;
            *cursor++ = '\r';
            *cursor++ = '\n';
        } else if (c == '\t') {
            std::memset(cursor, ' ', 7);
            cursor += 7;
        } else {
            *cursor++ = c;
        }
    }
    *cursor = '\0';
    return out;
}

bool ErrorDialog_Format(const char* text, bool ignore_allowed) {
    char* dialog_text = ErrorDialog_Text(text);
    // Falls back to the raw text when the prepared one could not be allocated.
    const char* shown = dialog_text ? dialog_text : text;
    bool abort = false;
    // A connected debugger receives the error in place of the dialog, and the answer is then not
    // to abort.
    if (Debug_IsConnected()) {
        Debug_SendError(shown, -1);
    } else {
        abort = TheErrorForm().Show(shown, ignore_allowed);
    }
    MemoryManager::Free(dialog_text);
    return abort;
}

// Fills result with an exception struct. It takes over stack_texts and the strings in it and frees
// them before returning, so the caller must not use them again.
void HbTSKException_Create(RValue* result, const char* message, const char* long_message, const char* script,
                           int line, char** stack_texts, int stack_count) {
    RValue_Free(result);
    result->flags = 0;
    RValue_NewStruct(result);
    HbObjectBase* exception = result->obj;
    exception->m_className = kExceptionClass;

    RValue prototype = RValue_Undefined();
    RValue_NewStruct(&prototype);
    prototype.obj->m_className = "[[HbTSKException]]";
    prototype.obj->m_flags |= kObjectExtensible;
    exception->m_prototype = prototype.obj;
    GC_WriteBarrier(exception, prototype.obj);

    exception->DefineString("message", message, 0);
    exception->DefineString("longMessage", long_message, 0);
    exception->DefineString("script", script, 0);
    exception->DefineReal("line", line, 0);

    RValue stacktrace = RValue_Undefined();
    stacktrace.arr = NewArray(stack_count);
    stacktrace.kind = kValueArray;
    // Bounded by the array's own length, so an array that could not be sized is simply left
    // without entries.
    for (int32_t i = 0; i < stacktrace.arr->Length(); ++i) {
        RValue_InitString(stacktrace.arr->ElementAt(i), stack_texts[i] ? stack_texts[i] : "");
        stacktrace.arr->ElementAt(i)->flags = 0;
    }
    exception->DefineValue("stacktrace", stacktrace, 0);
    RValue_Free(&stacktrace);  // the field holds its own reference

    for (int i = 0; i < stack_count; ++i) MemoryManager::Free(stack_texts[i]);
    MemoryManager::Free(stack_texts);
}

// Does not return: it exits with the handler's status, or with 1 after a report.
void Exception_HandleUnhandled(const RValue& exception) {
    RValue& handler = UnhandledExceptionHandler();
    if (IsCallable(handler)) {
        RValue result = RValue_Undefined();
        RValue argument;
        // The handler gets its own counted copy, released after the call on either path.
        RValue_CopyConstruct(&argument, &exception);
        try {
            JS_CallValue(reinterpret_cast<CInstance*>(g_pGlobalObject), &result, &handler, 1, &argument);
        } catch (const HbTSKException& failure) {
            // An error inside the handler is reported as unhandled, without calling it again.
            RValue_Free(&argument);
            RValue_MakeUndefined(&handler);
            Exception_HandleUnhandled(failure.value);
        }
        RValue_Free(&argument);
        // Set before the status is converted, so a return value that is not a number cannot raise
        // a new error here.
        g_RuntimeErrorsSuppressed = true;
        const int status = RValue_ToInt32(&result);
        RValue_Free(&result);
        g_ExitCode = status;
        std::exit(status);
    }

    TErrStreamConsole text;
    if (IsExceptionStruct(exception)) {
        text.Output("%s", kRule);
        text.Output("%s", ExceptionField(exception, "longMessage"));
        text.Output("%s", kRule);
        if (RValue* stack = exception.obj->GetVarByName("stacktrace");
            stack && stack->Kind() == kValueArray && stack->arr) {
            for (int32_t i = 0; i < stack->arr->Length(); ++i) {
                text.Output("%s\n", RValue_StringText(stack->arr->ElementAt(i)));
            }
        }
    } else {
        // A thrown value that is not an exception struct has no message or stack, so its string
        // form is reported.
        RValue shown = RValue_Unset();
        JS_ToString(&shown, &exception);
        text.Output("%s\n", RValue_StringText(&shown));
        RValue_Free(&shown);
    }
    Error_Show(text.Text(), true);
    std::exit(1);
}

const char* CallStack_GetText() {
    // Compiled frames carry no script text, so the call-stack text of error objects stays empty.
    return "";
}

// Returns the compiled frames as texts, newest first, followed by a closing 0. With three frames
// and a depth of 2 the array has two texts and the 0.
void debug_get_callstack(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int depth = argc > 0 ? Arg_GetInt32(args, 0) : kDefaultCallstackDepth;
    int count = CompiledFrameCount();
    // A negative depth counts as 0 and leaves just the closing element.
    if (depth < count) count = depth > 0 ? depth : 0;

    RValue_Free(&result);
    result.flags = 0;
    result.arr = NewArray(count + 1);
    result.kind = kValueArray;
    RefDynamicArrayOfRValue* array = result.arr;
    const GameCodeFrame* frame = g_GameCodeFrameTop;
    for (int i = 0; i < count && i < array->Length(); ++i, frame = frame->previous) {
        // Lines are shown one higher than stored, so 4 reads "name:5". A negative line is left
        // out.
        char* text =
            frame->line < 0 ? FormatNew("%s", frame->name) : FormatNew("%s:%d", frame->name, frame->line + 1);
        RValue_InitString(array->ElementAt(i), text ? text : "");
        array->ElementAt(i)->flags = 0;
        MemoryManager::Free(text);
    }
    // Written only if the array reached its full size, since otherwise this element does not
    // exist.
    if (array->Length() == count + 1) *array->ElementAt(count) = RValue_Real(0.0);
}
