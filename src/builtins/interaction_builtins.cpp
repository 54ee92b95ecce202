/*
 * Implements the script functions for dialogs, file pickers, high scores, keyboard and mouse as
 * handlers listed in name tables, which InitInteractionFunctions registers. Handlers convert their
 * arguments, call the dialog, score or input layer, and store a reply through SetReal, SetFlag or
 * SetString. Blocking message, question and text dialogs run inside a ModalScope, while the
 * asynchronous ones queue a request and return its id at once. Key and button tests go through
 * CheckKey and CheckButton, which take the held, pressed or released test as a function pointer.
 */
#include "builtins/interaction_builtins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builtins/hooks.h"
#include "builtins/platform_stubs.h"
#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/game_header.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "core/rvalue.h"
#include "core/value_text.h"
#include "draw/text.h"
#include "gfx/hooks.h"
#include "input/gesture_builtins.h"
#include "input/io_state.h"
#include "platform/dialog_window.h"
#include "platform/linux_os.h"
#include "run/highscore.h"

// Owned heap text, null until InitInteractionFunctions has run; Caption covers the null case.
char* DialogCaption = nullptr;
// Heads of two singly linked lists that FileDialog pushes onto. An entry and its name are separate
// allocations.
FileNameEntry* OpenedFileNames = nullptr;
FileNameEntry* SavedFileNames = nullptr;
bool g_MouseDoubleClickEnabled = false;

namespace {

using Handler = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Falls back to the runtime's caption when no copy has been made yet or the copy could not be
// allocated.
const char* Caption() {
    return DialogCaption ? DialogCaption : RuntimeCaption;
}

// Any value as dialog text: its text form with "#" line breaks.
class DialogText {
public:
    explicit DialogText(const RValue* value) {
        // The size must match the initial capacity_, because RValue_FormatText trusts that number
        // when it decides whether the text still fits.
        buffer_ = static_cast<char*>(MemoryManager::Alloc(16, __FILE__, __LINE__, false));
        if (!buffer_) return;
        // Terminated at once so the buffer is a valid C string before anything is formatted into
        // it.
        buffer_[0] = '\0';
        char* cursor = buffer_;
        // Buffer and capacity are passed as the members themselves, so a buffer that grows during
        // formatting is the one the destructor later frees.
        RValue_FormatText(cursor, buffer_, capacity_, value);
        String_ConvertHashNewlines(buffer_);
    }
    ~DialogText() { MemoryManager::Free(buffer_); }
    DialogText(const DialogText&) = delete;
    DialogText& operator=(const DialogText&) = delete;
    const char* c_str() const { return buffer_ ? buffer_ : ""; }

private:
    char* buffer_ = nullptr;
    int32_t capacity_ = 16;
};

// Around a modal dialog: the debugger link stays polled while it blocks, and keys held while it
// was up do not fire afterwards.
class ModalScope {
public:
    ModalScope() {
        // The link state is sampled once and kept, so the destructor stops the thread exactly when
        // the constructor started it, even if the debugger connects or drops while the dialog is
        // up.
        connected_ = Debug_IsConnected();
        if (connected_) Builtins_DebugStartThread();
    }
    ~ModalScope() {
        if (connected_) Builtins_DebugStopThread();
        // Runs on leaving the scope whether or not a debugger is connected, so the input state is
        // cleared after every dialog shown this way.
        IO_Clear();
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
    bool connected() const { return connected_; }

private:
    bool connected_ = false;
};

void SetReal(RValue& result, double value) {
    // The old value is released before it is overwritten, since result may still hold something
    // that owns storage, such as a string.
    RValue_Free(&result);
    result = RValue_Real(value);
}

void SetString(RValue& result, const char* text) {
    RValue_AssignString(&result, text ? text : "");
}

void SetFlag(RValue& result, bool on) {
    // Scripts get the answer as the number 1 or 0, not as a boolean value.
    SetReal(result, on ? 1.0 : 0.0);
}

// Key 0: none held; 1: any held; 2..255 that key; every other code never.
bool CheckKey(int key, bool (*state)(int)) {
    if (key == 0 || key == 1) {
        // The scan stops at the first code whose state is on. With one key held, code 1 gives true
        // and code 0 false; with the pressed test instead, code 0 means that no key went down this
        // step.
        bool any = false;
        for (int code = 0; code < kKeyCount && !any; ++code) any = state(code);
        return key == 0 ? !any : any;
    }
    // The range is tested before state is called, so a negative or too large code gives false
    // without reaching the input layer.
    return key > 1 && key < kKeyCount && state(key);
}

// Button 0: none of 1..5; -1: any; 1..5 that button; others never.
bool CheckButton(int button, int device, bool (*state)(int, int)) {
    if (button == 0 || button == -1) {
        // Same scheme as CheckKey, but "any" is -1 here because 1 is a real button. If button 2
        // alone is held, -1 gives true, 0 gives false and 2 gives true.
        bool any = false;
        for (int b = 1; b <= kMouseButtonCount && !any; ++b) any = state(b, device);
        return button == 0 ? !any : any;
    }
    return button >= 1 && button <= kMouseButtonCount && state(button, device);
}

void ShowModalMessage(const char* text) {
    // Lives until ShowMessage has returned, so polling covers the whole time the dialog blocks and
    // the input is cleared after it closes.
    ModalScope modal;
    if (modal.connected()) Debug_LogEvent(1, "Show modal dialog");
    ShowMessage(text);
}

// Dialogs.

void F_ShowMessage(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DialogText text(&args[0]);
    ShowModalMessage(text.c_str());
}

void F_ShowQuestion(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DialogText text(&args[0]);
    // Stays 0 unless the dialog returns something else; an answer of 1 is what counts as yes
    // below.
    int answer = 0;
    {
        // The inner block ends the modal scope, and with it clears the input, before the answer is
        // written to result.
        ModalScope modal;
        if (modal.connected()) Debug_LogEvent(1, "Show modal dialog");
        answer = Dialog_Question(Caption(), text.c_str());
    }
    SetFlag(result, answer == 1);
}

// The modal text input; false when it was cancelled.
bool InputText(RValue* args, std::string* text) {
    // The prompt is copied as plain text and goes to the dialog without the "#" line-break
    // conversion that DialogText applies to the default value. Holding a copy also keeps it
    // independent of the argument while the dialog blocks.
    std::string prompt = Arg_GetString(args, 0);
    DialogText defaultText(&args[1]);
    bool confirmed = false;
    {
        ModalScope modal;
        *text = Dialog_InputString(Caption(), prompt.c_str(), defaultText.c_str(), &confirmed);
    }
    return confirmed;
}

void F_GetString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::string text;
    // The confirmed flag is ignored, so result is whatever text Dialog_InputString returned, also
    // after a cancel.
    InputText(args, &text);
    SetString(result, text.c_str());
}

void F_GetInteger(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::string text;
    // Parsed as a double, so "3.7" gives 3.7 in spite of the function's name, and text that does
    // not start with a number gives 0. A cancelled dialog leaves result as it was.
    if (InputText(args, &text)) SetReal(result, std::strtod(text.c_str(), nullptr));
}

void F_ShowMessageAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DialogText text(&args[0]);
    // Nothing blocks here, so no ModalScope is needed. The id identifies the queued request to the
    // script, and the input state is cleared right away.
    const int32_t id = Builtins_QueueMessage(Caption(), text.c_str());
    IO_Clear();
    SetReal(result, id);
}

void F_ShowQuestionAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DialogText text(&args[0]);
    const int32_t id = Builtins_QueueQuestion(Caption(), text.c_str());
    IO_Clear();
    SetReal(result, id);
}

// Registered for both get_string_async and get_integer_async, so the two queue the same kind of
// request; no number is parsed here.
void F_GetStringAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::string prompt = Arg_GetString(args, 0);
    DialogText defaultText(&args[1]);
    SetReal(result, Builtins_QueueInput(Caption(), prompt.c_str(), defaultText.c_str()));
}

void F_GetLoginAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::string user = Arg_GetString(args, 0);
    std::string password = Arg_GetString(args, 1);
    SetReal(result, Builtins_QueueLogin(user.c_str(), password.c_str()));
}

void F_ShowError(RValue&, CInstance*, CInstance*, int, RValue* args) {
    std::string text = Arg_GetString(args, 0);
    Arg_GetBool(args, 1);
    // The script's text is passed as an argument to "%s", not as the format, so a percent sign in
    // it is printed and not interpreted.
    Runtime_Error("%s", text.c_str());
}

void F_ShowInfo(RValue&, CInstance*, CInstance*, int, RValue*) {
    DebugConsole().Output("show_info(str) not supported\n");
    IO_Clear();
}

void F_LoadInfo(RValue& result, CInstance*, CInstance*, int, RValue*) {
    DebugConsole().Output("load_info(str) not supported\n");
    SetReal(result, 0.0);
}

// Shared by the four file-name functions, which differ in the dialog called, the list that records
// the choice and how many arguments are read.
void FileDialog(RValue& result, int argc, RValue* args, const char* (*dialog)(const char*),
                FileNameEntry** list) {
    std::string filter;
    // The arguments up to the caller's cap are converted to strings, but the first alone is used,
    // as the filter. It is copied because text points at a later argument's string after the next
    // pass.
    for (int i = 0; i < argc; ++i) {
        const char* text = Arg_GetString(args, i);
        if (i == 0) filter = text;
    }
    const char* chosen = dialog(filter.c_str());
    // A null return means that no name was chosen; then nothing is recorded.
    if (chosen) {
        auto* entry = static_cast<FileNameEntry*>(
            MemoryManager::Alloc(sizeof(FileNameEntry), __FILE__, __LINE__, true));
        const size_t length = std::strlen(chosen) + 1;
        char* copy = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
        // The entry is linked only when both allocations succeeded; otherwise whichever one did
        // succeed is freed again. The name still reaches the script in that case, because result
        // is set from chosen.
        if (entry && copy) {
            std::memcpy(copy, chosen, length);
            entry->name = copy;
            // The old head becomes the second entry: choosing "a" and then "b" leaves the list as
            // b, a.
            entry->next = *list;
            *list = entry;
        } else {
            MemoryManager::Free(entry);
            MemoryManager::Free(copy);
        }
    }
    SetString(result, chosen ? chosen : "");
    IO_Clear();
}

void F_GetOpenFilename(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The cap keeps FileDialog within the two registered arguments, while a smaller argc is passed
    // on as it is.
    FileDialog(result, argc < 2 ? argc : 2, args, Dialog_GetOpenFileName, &OpenedFileNames);
}
void F_GetSaveFilename(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FileDialog(result, argc < 2 ? argc : 2, args, Dialog_GetSaveFileName, &SavedFileNames);
}
void F_GetOpenFilenameExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FileDialog(result, argc < 4 ? argc : 4, args, Dialog_GetOpenFileName, &OpenedFileNames);
}
void F_GetSaveFilenameExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    FileDialog(result, argc < 4 ? argc : 4, args, Dialog_GetSaveFileName, &SavedFileNames);
}

// High scores: places 1..10; any other place is 0 and "" without touching the table.

bool IsPlace(int32_t place) {
    // The guard for the handlers below that take a place from a script. The table counts from 1,
    // so place 0 is already out of range.
    return place >= 1 && place <= kHighScoreCount;
}

void F_HighscoreClear(RValue&, CInstance*, CInstance*, int, RValue*) {
    HighScore_Reset();
}

void F_HighscoreAdd(RValue&, CInstance*, CInstance*, int, RValue* args) {
    std::string name = Arg_GetString(args, 0);
    HighScore_Add(name.c_str(), Arg_GetInt32(args, 1));
}

void F_HighscoreValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t place = Arg_GetInt32(args, 0);
    SetReal(result, IsPlace(place) ? HighScore_GetValue(place) : 0);
}

void F_HighscoreName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t place = Arg_GetInt32(args, 0);
    SetString(result, IsPlace(place) ? HighScore_GetName(place) : "");
}

void F_DrawHighscore(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int32_t x1 = Arg_GetInt32(args, 0);
    const int32_t y1 = Arg_GetInt32(args, 1);
    const int32_t x2 = Arg_GetInt32(args, 2);
    const int32_t y2 = Arg_GetInt32(args, 3);
    // The difference is taken in 64 bits, so far-apart coordinates cannot overflow. The division
    // drops the remainder: y1 = 100 and y2 = 305 give a step of 20 and rows at 100, 120 and so on
    // up to 280. With y2 above y1 on the screen the step is negative and the list runs upwards.
    const int64_t step = (static_cast<int64_t>(y2) - y1) / 10;
    for (int32_t place = 1; place <= kHighScoreCount; ++place) {
        const float y = static_cast<float>(y1 + (place - 1) * step);
        Text_Draw(HighScore_GetName(place), -1, -1, static_cast<float>(x1), y);
        // Room for the longest 32-bit number, "-2147483648", which needs 12 bytes with its
        // terminator.
        char score[16];
        std::snprintf(score, sizeof score, "%d", HighScore_GetValue(place));
        // Names start at x1 and scores end at x2: a score 40 wide with x2 = 300 is drawn from 260.
        // The width depends on the current font, so it is measured for each row.
        Text_Draw(score, -1, -1, static_cast<float>(x2 - Text_Width(score, -1, -1)), y);
    }
}

// Keyboard.

void F_KeyboardGetNumlock(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_KeyboardSetNumlock(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_KeyboardKeyPress(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int key = Arg_GetInt32(args, 0);
    IO_KeyDownEvent(key);
    // The code's low byte is the character typed: 65 types "A", 8 deletes, 13 types nothing.
    IO_CharInput(static_cast<uint32_t>(key) & 0xFF);
}

void F_KeyboardKeyRelease(RValue&, CInstance*, CInstance*, int, RValue* args) {
    IO_KeyUpEvent(Arg_GetInt32(args, 0));
}

void F_KeyboardSetMap(RValue&, CInstance*, CInstance*, int, RValue* args) {
    IO_SetKeyMap(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_KeyboardGetMap(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Asks where the given key is mapped to, without changing the map that F_KeyboardSetMap fills.
    SetReal(result, IO_MapKey(Arg_GetInt32(args, 0)));
}

void F_KeyboardUnsetMap(RValue&, CInstance*, CInstance*, int, RValue*) {
    IO_ResetKeyMap();
}

void F_KeyboardCheck(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetFlag(result, CheckKey(Arg_GetInt32(args, 0), IO_KeyDown));
}

void F_KeyboardCheckPressed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetFlag(result, CheckKey(Arg_GetInt32(args, 0), IO_KeyPressed));
}

void F_KeyboardCheckReleased(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetFlag(result, CheckKey(Arg_GetInt32(args, 0), IO_KeyReleased));
}

void F_KeyboardCheckDirect(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Ends in the same held-key test as F_KeyboardCheck, so both functions give the same answer
    // for a key.
    SetReal(result, Keyboard_CheckDirect(Arg_GetInt32(args, 0)));
}

void F_KeyboardClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Pending window messages are handled first; otherwise a key event still waiting in the queue
    // would arrive after the clear and set the key again.
    Platform_ProcessMessages();
    IO_KeyClear(Arg_GetInt32(args, 0));
}

void F_KeyboardVirtual(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Mouse (device 0).

void F_MouseCheckButton(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    Mouse_CheckButton(result, self, other, Arg_GetInt32(args, 0), 0);
}

void F_MouseCheckButtonPressed(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    Mouse_CheckButtonPressed(result, self, other, Arg_GetInt32(args, 0), 0);
}

void F_MouseCheckButtonReleased(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    Mouse_CheckButtonReleased(result, self, other, Arg_GetInt32(args, 0), 0);
}

void F_MouseWheelUp(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetFlag(result, IO_WheelUp(0));
}

void F_MouseWheelDown(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetFlag(result, IO_WheelDown(0));
}

void F_MouseClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Platform_ProcessMessages();
    const int button = Arg_GetInt32(args, 0);
    // The "any button" code of CheckButton is expanded here into one clear for each button of
    // device 0.
    if (button == -1) {
        for (int b = 1; b <= kMouseButtonCount; ++b) IO_ButtonClear(b, 0);
    } else {
        IO_ButtonClear(button, 0);
    }
}

void F_IoClear(RValue&, CInstance*, CInstance*, int, RValue*) {
    // As in F_KeyboardClear, waiting events are taken in before the state is wiped, so they are
    // wiped with it.
    Platform_ProcessMessages();
    IO_Clear();
}

void F_DeviceMouseDbclickEnable(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_MouseDoubleClickEnabled = Arg_GetBool(args, 0);
}

void F_BrowserInputCapture(RValue&, CInstance*, CInstance*, int, RValue*) {}

// One script function: its name, its handler and the argument count given to Builtin_Register.
struct Row {
    const char* name;
    Handler handler;
    int32_t argumentCount;
};

// Split from kAfterVirtualKeyboard so that the conditional rows can be registered between the two
// while the order of the names stays fixed.
const Row kBeforeVirtualKeyboard[] = {
    {"show_message", F_ShowMessage, 1},
    {"show_question", F_ShowQuestion, 1},
    {"show_message_async", F_ShowMessageAsync, 1},
    {"show_question_async", F_ShowQuestionAsync, 1},
    {"show_error", F_ShowError, 2},
    {"show_info", F_ShowInfo, 0},
    {"load_info", F_LoadInfo, 1},
    {"highscore_clear", F_HighscoreClear, 0},
    {"highscore_add", F_HighscoreAdd, 2},
    {"highscore_value", F_HighscoreValue, 1},
    {"highscore_name", F_HighscoreName, 1},
    {"draw_highscore", F_DrawHighscore, 4},
    {"get_integer", F_GetInteger, 2},
    {"get_integer_async", F_GetStringAsync, 2},
    {"get_string", F_GetString, 2},
    {"get_string_async", F_GetStringAsync, 2},
    {"get_login_async", F_GetLoginAsync, 2},
    {"get_open_filename", F_GetOpenFilename, 2},
    {"get_save_filename", F_GetSaveFilename, 2},
    {"get_open_filename_ext", F_GetOpenFilenameExt, 4},
    {"get_save_filename_ext", F_GetSaveFilenameExt, 4},
    {"keyboard_get_numlock", F_KeyboardGetNumlock, 0},
    {"keyboard_set_numlock", F_KeyboardSetNumlock, 1},
    {"keyboard_key_press", F_KeyboardKeyPress, 1},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1},
    {"keyboard_set_map", F_KeyboardSetMap, 2},
    {"keyboard_get_map", F_KeyboardGetMap, 1},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
    {"keyboard_check", F_KeyboardCheck, 1},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1},
    {"mouse_check_button", F_MouseCheckButton, 1},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1},
    {"mouse_wheel_up", F_MouseWheelUp, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0},
};

// Only in a layer-model game.
const Row kVirtualKeyboard[] = {
    {"keyboard_virtual_show", F_KeyboardVirtual, 4},
    {"keyboard_virtual_hide", F_KeyboardVirtual, 0},
    {"keyboard_virtual_status", F_KeyboardVirtual, 0},
    {"keyboard_virtual_height", F_KeyboardVirtual, 0},
};

const Row kAfterVirtualKeyboard[] = {
    {"keyboard_clear", F_KeyboardClear, 1},
    {"mouse_clear", F_MouseClear, 1},
    {"io_clear", F_IoClear, 0},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 1},
    {"browser_input_capture", F_BrowserInputCapture, 1},
};

// N is deduced from the array, so a table can grow without a separate count to keep in step.
template <size_t N>
void RegisterRows(const Row (&rows)[N]) {
    for (const Row& row : rows) Builtin_Register(row.name, row.handler, row.argumentCount);
}

// The caller owns the copy and frees it with MemoryManager::Free; null when the allocation fails.
// The text itself must not be null, because strlen reads it.
char* CopyText(const char* text) {
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    if (copy) std::memcpy(copy, text, length);
    return copy;
}

}  // namespace

void InitInteractionFunctions() {
    // A layer-model game: the header's twelfth word above 1.
    const bool layer_model = GameDataV2;
    RegisterRows(kBeforeVirtualKeyboard);
    if (layer_model) RegisterRows(kVirtualKeyboard);
    RegisterRows(kAfterVirtualKeyboard);
    if (layer_model) Gesture_RegisterFunctions();
    // Frees the caption of an earlier call, so running this step again does not leak; on the first
    // call the pointer is null.
    MemoryManager::Free(DialogCaption);
    DialogCaption = CopyText(RuntimeCaption);
}

// The three exported tests differ in the state function alone, and the script handlers above call
// them with device 0.
void Mouse_CheckButton(RValue& result, CInstance*, CInstance*, int button, int device) {
    SetFlag(result, CheckButton(button, device, IO_ButtonDown));
}

void Mouse_CheckButtonPressed(RValue& result, CInstance*, CInstance*, int button, int device) {
    SetFlag(result, CheckButton(button, device, IO_ButtonPressed));
}

void Mouse_CheckButtonReleased(RValue& result, CInstance*, CInstance*, int button, int device) {
    SetFlag(result, CheckButton(button, device, IO_ButtonReleased));
}

double Keyboard_CheckDirect(int key) {
    // The rules for codes 0 and 1 hold here too: Keyboard_CheckDirect(0) is 1.0 when nothing is
    // held.
    return CheckKey(key, IO_KeyDown) ? 1.0 : 0.0;
}

bool Keyboard_CheckDirectKey(int key) {
    // Despite its name this is the argument, a one-element argument array for the handler; answer
    // receives the reply.
    RValue result = RValue_Real(static_cast<double>(key));
    // Has to be a valid value before the call, because SetReal releases the old contents of its
    // target first.
    RValue answer = RValue_Undefined();
    F_KeyboardCheckDirect(answer, nullptr, nullptr, 1, &result);
    const bool on = answer.Kind() == kValueNumber && answer.real != 0.0;
    RValue_Free(&answer);
    return on;
}
