// The runner's own dialog toolkit, drawn with core X11 calls in the dialog window beside the game
// window: message, question, login, text input and the fatal error box. One dialog at a time; a
// modal show pumps X events until it closes, an asynchronous one calls back with the result.
#pragma once

#include <string>

struct _XDisplay;
union _XEvent;

// Receives the chosen button's result (0 when closed through the window manager).
using DialogCallback = void (*)(int result);

constexpr int kDialogTextSize = 1024;
// The shared answer buffers: the edited text, and the login password.
extern char g_DialogText[kDialogTextSize];
extern char g_DialogPassword[kDialogTextSize];

// Loads the font ("9x15", else "fixed") and prepares the window; without a font dialogs are
// disabled and every show returns at once.
void DialogWindow_Init(_XDisplay* display, unsigned long window, int width, int height);
void DialogWindow_Destroy();
bool Dialog_Enabled();
bool Dialog_IsVisible();
// Installs the dialog into the window layer's hooks (creation, events, visibility, polling) and
// behind ShowMessage and the error form; destroying the window removes the last two again, so each
// pass installs them anew.
void Dialog_InstallHooks();

void Dialog_ShowMessage(const char* caption, const char* text, DialogCallback callback, bool modal);
void Dialog_ShowQuestion(const char* caption, const char* text, DialogCallback callback, bool modal);
// Edits g_DialogText (user) and g_DialogPassword in place; never modal.
void Dialog_ShowLogin(const char* user, const char* password, DialogCallback callback);
// Edits `buffer` (kDialogTextSize bytes) in place.
void Dialog_ShowInput(const char* caption, const char* prompt, char* buffer, DialogCallback callback,
                      bool modal);
void Dialog_ShowError(const char* text, DialogCallback callback, bool offerIgnore);

void Dialog_HandleEvent(_XEvent* event);
// Caret blink and redraw of dirty controls.
void Dialog_Poll();

// Modal text input: the text and whether OK was chosen (the default when dialogs are disabled).
std::string Dialog_InputString(const char* caption, const char* prompt, const char* defaultText,
                               bool* confirmed);
// Modal question: 1 for YES, 0 for NO (the previous result when dialogs are disabled).
int Dialog_Question(const char* caption, const char* text);

// What tests and the error display read of the dialog on screen.
struct DialogControlInfo {
    int x, y, width, height;
    int kind;  // 0 button, 1 edit, 2 label
    int result;
    std::string text;
    bool focused, pressed, password;
};
int Dialog_ControlCount();
DialogControlInfo Dialog_GetControl(int index);
int Dialog_Width();
int Dialog_Height();
