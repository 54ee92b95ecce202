/*
 * Builds, paints and runs one X11 dialog at a time, with its whole state in g_dialog. The show
 * functions lay out a fixed array of controls and then map the window; a modal one also waits in
 * the pump. Incoming events change control state and mark controls dirty, and Dialog_Poll repaints
 * those and blinks the caret. Closing hides the window and passes a result number to the callback,
 * through which the blocking functions get their answer. DialogWindow_Init has to succeed first,
 * since without a display and font the show functions return at once.
 */
#include "platform/dialog_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "core/hooks.h"
#include "platform/hooks.h"
#include "platform/linux_window.h"

// The edit fields type straight into these buffers. They are global because the login dialog
// returns while it is still open, so its text must outlive the call.
char g_DialogText[kDialogTextSize] = {};
char g_DialogPassword[kDialogTextSize] = {};

namespace {

constexpr int kMaxControls = 10;
// Caret position, scrolling and wrapping count characters in steps of this width, the advance of
// the 9x15 font, instead of measuring the text.
constexpr int kCharWidth = 9;
constexpr int kButtonWidth = 100, kButtonHeight = 40;
// The longest text typing can produce. With its terminator that is 1023 bytes, so a buffer given
// to an edit field must be at least that large.
constexpr int kEditLimit = 1022;
// Counted in calls of Dialog_Poll, not in time.
constexpr int kCaretPeriod = 15;
constexpr int kMaxPasswordStars = 511;
constexpr unsigned long kBackground = 0xE0E0E0, kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr unsigned long kPressedFill = 0xDD4814, kButtonFill = 0xC0C0C0;
constexpr unsigned long kHoverBorder = 0x000040, kFocusBorder = 0x000080;

enum ControlKind { kButton = 0, kEdit = 1, kLabel = 2 };

struct DialogControl {
    int x = 0, y = 0, width = 0, height = 0;
    int kind = kButton;
    int result = 0;
    std::string caption;   // buttons and labels
    // Not owned. Keys are written into it directly, so it must stay alive as long as the dialog
    // can receive them.
    char* text = nullptr;  // edit fields: the caller's buffer
    // Index of the first character shown, which is how text wider than the field keeps its end in
    // view.
    int scroll = 0;
    // Means hover for a button and keyboard focus for an edit field. Either way it picks the
    // border colour.
    bool focusedOrHovered = false;
    bool pressed = false;
    // Starts true so that the first Dialog_Poll paints a newly added control.
    bool dirty = true;
    bool centred = false;
    bool password = false;
};

struct DialogWindow {
    // Doubles as the enabled switch: while it is null, the show functions, events and polling do
    // nothing.
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    XFontStruct* font = nullptr;
    Atom deleteAtom = 0;
    DialogControl controls[kMaxControls];
    int count = 0;
    DialogCallback callback = nullptr;
    // Index of an edit field, or -1 for none. It must not point at a button or label, because key
    // handling uses the control's `text`.
    int focused = -1;
    // Length of the focused field's text, kept for placing the caret. It has to change together
    // with that text or the focus.
    int textLength = 0;
    bool caretVisible = false;
    int caretCounter = kCaretPeriod;
    bool hasFocus = false;
    bool visible = false;
    int width = 0, height = 0;
};

DialogWindow g_dialog;
int g_modalResult = 0;

int Ascent() {
    return g_dialog.font ? g_dialog.font->ascent : 0;
}

int VisibleChars(const DialogControl& c) {
    // Four pixels of padding on both sides are taken off first: a field 440 wide shows 432 / 9 =
    // 48 characters.
    return std::max(0, (c.width - 8) / kCharWidth);
}

void SetSizeHints(int width, int height) {
    XSizeHints hints{};
    // Equal minimum and maximum sizes ask the window manager to keep the user from resizing the
    // dialog.
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(g_dialog.display, g_dialog.window, &hints);
}

// The start shared by every show: clear the controls, size the window.
void Begin(int width, int height) {
    // Old controls stay in the array but no longer count, and Add overwrites them. The focus index
    // must go as well, since it would point into the previous layout.
    g_dialog.count = 0;
    g_dialog.focused = -1;
    g_dialog.textLength = 0;
    // The error form is larger than the other dialogs, so the window is resized when switching
    // between them and left alone otherwise.
    if (width != g_dialog.width || height != g_dialog.height) {
        SetSizeHints(width, height);
        XResizeWindow(g_dialog.display, g_dialog.window, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
        g_dialog.width = width;
        g_dialog.height = height;
    }
}

// Hands out the next array slot, or null once all ten are taken, in which case the Add helpers
// drop the control.
DialogControl* Add(int kind, int x, int y, int width, int height) {
    if (g_dialog.count >= kMaxControls) return nullptr;
    DialogControl& c = g_dialog.controls[g_dialog.count++];
    // The slot may hold a control of an earlier dialog, whose text pointer or pressed state must
    // not carry over.
    c = DialogControl{};
    c.kind = kind;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    return &c;
}

void AddButton(const char* caption, int result, int x, int y) {
    if (DialogControl* c = Add(kButton, x, y, kButtonWidth, kButtonHeight)) {
        c->caption = caption;
        c->result = result;
    }
}

void AddLabel(const char* text, int x, int y, bool centred) {
    const std::string caption = text ? text : "";
    // The measured width of the whole text is used for centring a label that fits on one line.
    // Wrapped lines are centred by character count instead.
    const int width =
        g_dialog.font ? XTextWidth(g_dialog.font, caption.c_str(), static_cast<int>(caption.size())) : 0;
    if (DialogControl* c = Add(kLabel, x, y, width, Ascent())) {
        c->caption = caption;
        c->centred = centred;
    }
}

void AddEdit(char* buffer, int x, int y, int width, int height, bool focused, bool password) {
    DialogControl* c = Add(kEdit, x, y, width, height);
    if (!c) return;
    c->text = buffer;
    c->password = password;
    if (focused) {
        // Add has just raised the count, so the new field is the last one.
        g_dialog.focused = g_dialog.count - 1;
        c->focusedOrHovered = true;
        g_dialog.textLength = static_cast<int>(std::strlen(buffer));
        // Scrolls so that the end of the text shows, where typing takes place: 60 characters in a
        // field for 48 start at character 12.
        c->scroll = std::max(0, g_dialog.textLength - VisibleChars(*c));
    }
}

// The modal pump returns once the dialog closed, or at once when the game is not running (the
// dialog is then taken down, so a later frame never finds a stale modal box).
void RunModal() {
    Dialog_RunModalPump();
    // When a button or the window's close box ended the dialog, Close has already hidden it. The
    // lines below handle a pump that returned without an answer, and the callback is not called
    // then.
    if (!g_dialog.visible) return;
    g_dialog.visible = false;
    XUnmapWindow(g_dialog.display, g_dialog.window);
    XFlush(g_dialog.display);
}

void SetColour(unsigned long colour) {
    XSetForeground(g_dialog.display, g_dialog.gc, colour);
}

void DrawText(int x, int y, const char* text, int length) {
    if (length > 0) XDrawString(g_dialog.display, g_dialog.window, g_dialog.gc, x, y, text, length);
}

void DrawCaret(const DialogControl& c, bool shown) {
    // The caret always stands behind the last character. With 60 characters, scroll 12 and a field
    // at x 20 it is drawn at 540 + 20 - 108 + 4 = 456.
    const int x = g_dialog.textLength * kCharWidth + c.x - c.scroll * kCharWidth + 4;
    // Hiding the caret means drawing it in the white of the field's background.
    SetColour(shown ? kBlack : kWhite);
    XDrawLine(g_dialog.display, g_dialog.window, g_dialog.gc, x, c.y + 2, x, c.y + 27);
}

void DrawLabel(const DialogControl& c) {
    SetColour(kBlack);
    const int w = g_dialog.width;
    // Characters per line with a margin of 20 pixels on both sides: a 480 pixel window gives 440 /
    // 9 = 48. At least one is allowed, so the wrapping loop below moves forward even in a narrow
    // window.
    const int limit = std::max(1, c.centred ? (w - 40) / kCharWidth : (w - c.x - 20) / kCharWidth);
    const char* text = c.caption.c_str();
    const int length = static_cast<int>(c.caption.size());
    if (length <= limit && !std::strpbrk(text, "\r\n")) {
        DrawText(c.centred ? std::max(20, w / 2 - c.width / 2) : c.x, c.y, text, length);
        return;
    }
    const int step = g_dialog.font ? g_dialog.font->ascent + g_dialog.font->descent : 15;
    int y = c.y;
    for (int pos = 0; pos < length;) {
        int end = pos, next = -1;
        // A line ends at a line break, at the limit or at the end of the text, whichever comes
        // first.
        for (; end < length && end - pos < limit; ++end) {
            if (text[end] == '\n' || text[end] == '\r') break;
        }
        if (end < length && (text[end] == '\n' || text[end] == '\r')) {
            next = end;
        } else if (end < length) {
            // The text is too long for the line, so the search goes back to the last space, comma
            // or full stop, which stays on this line. If the last one is the 41st character, 41
            // are drawn and the next line starts after it. A longer word without any is cut at the
            // limit.
            for (int i = end - 1; i >= pos; --i) {
                if (text[i] == ' ' || text[i] == ',' || text[i] == '.') {
                    end = i + 1;
                    break;
                }
            }
            next = end;
        } else {
            next = end;
        }
        const int chars = end - pos;
        DrawText(c.centred ? (w - chars * kCharWidth) / 2 : c.x, y, text + pos, chars);
        y += step;
        // The loop after this skips the whole run of line breaks, so blank lines in the text
        // collapse into a single new line.
        pos = next;
        while (pos < length && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
    }
}

void DrawControl(DialogControl& c, int index) {
    Display* d = g_dialog.display;
    // XDrawString places text by its baseline, not its top. For a button at y 180, 40 high, and a
    // font ascent of 12, that is 180 + 26 = 206.
    const int baseline = c.y + (c.height + Ascent()) / 2;
    switch (c.kind) {
        case kButton: {
            SetColour(c.pressed ? kPressedFill : kButtonFill);
            XFillRectangle(d, g_dialog.window, g_dialog.gc, c.x, c.y, c.width, c.height);
            SetColour(c.focusedOrHovered ? kHoverBorder : kBlack);
            XDrawRectangle(d, g_dialog.window, g_dialog.gc, c.x, c.y, c.width, c.height);
            const int length = static_cast<int>(c.caption.size());
            const int textWidth = XTextWidth(g_dialog.font, c.caption.c_str(), length);
            SetColour(kBlack);
            DrawText(c.x + (c.width - textWidth) / 2, baseline, c.caption.c_str(), length);
            break;
        }
        case kEdit: {
            SetColour(kWhite);
            XFillRectangle(d, g_dialog.window, g_dialog.gc, c.x, c.y, c.width, c.height);
            SetColour(c.focusedOrHovered ? kFocusBorder : kBlack);
            XDrawRectangle(d, g_dialog.window, g_dialog.gc, c.x, c.y, c.width, c.height);
            const int length = static_cast<int>(std::strlen(c.text));
            // Clamped to zero so that a text shorter than its scroll offset does not give a
            // negative length.
            const int shown = std::max(0, std::min(length - c.scroll, VisibleChars(c)));
            SetColour(kBlack);
            if (c.password) {
                // The stars follow the same scroll and width as plain text, so the caret sits
                // correctly behind them.
                const std::string stars(static_cast<size_t>(std::min(shown, kMaxPasswordStars)), '*');
                DrawText(c.x + 4, baseline, stars.c_str(), static_cast<int>(stars.size()));
            } else if (shown > 0) {
                DrawText(c.x + 4, baseline, c.text + c.scroll, shown);
            }
            // Comes after the fill and the text, because the white rectangle would wipe the caret
            // out.
            if (index == g_dialog.focused && g_dialog.hasFocus) DrawCaret(c, g_dialog.caretVisible);
            break;
        }
        default:
            DrawLabel(c);
            break;
    }
    c.dirty = false;
}

// Clearing the window also wipes controls that are not dirty, so they are all drawn again
// regardless of that flag.
void RedrawAll() {
    XClearWindow(g_dialog.display, g_dialog.window);
    for (int i = 0; i < g_dialog.count; ++i) DrawControl(g_dialog.controls[i], i);
}

// Names, maps and raises the window; then waits when modal.
void Present(const char* caption, DialogCallback callback, bool modal) {
    // The callback and the visible flag are set before the wait, since Close runs inside the pump
    // and needs both in place.
    g_dialog.callback = callback;
    XStoreName(g_dialog.display, g_dialog.window, caption ? caption : "");
    g_dialog.visible = true;
    XMapRaised(g_dialog.display, g_dialog.window);
    XFlush(g_dialog.display);
    if (modal) RunModal();
}

void Close(int result) {
    // The dialog is marked hidden before the callback runs. The callback can then show another
    // dialog, and nothing afterwards hides that one again.
    g_dialog.visible = false;
    XUnmapWindow(g_dialog.display, g_dialog.window);
    XFlush(g_dialog.display);
    if (g_dialog.callback) g_dialog.callback(result);
}

// Finds the first button or edit field under the point, borders included, or -1. Labels are passed
// over so that they take no clicks.
int ControlAt(int x, int y) {
    for (int i = 0; i < g_dialog.count; ++i) {
        const DialogControl& c = g_dialog.controls[i];
        if (c.kind == kLabel) continue;
        if (x >= c.x && x <= c.x + c.width && y >= c.y && y <= c.y + c.height) return i;
    }
    return -1;
}

// The index must belong to an edit field, because its `text` is measured at the end.
void Focus(int index) {
    if (g_dialog.focused == index) return;
    if (g_dialog.focused >= 0) {
        DialogControl& old = g_dialog.controls[g_dialog.focused];
        // The old caret is erased first, as its position depends on textLength, which still
        // describes the old field here.
        if (g_dialog.hasFocus) DrawCaret(old, false);
        old.focusedOrHovered = false;
        old.dirty = true;
    }
    g_dialog.focused = index;
    DialogControl& c = g_dialog.controls[index];
    c.focusedOrHovered = true;
    c.dirty = true;
    g_dialog.textLength = static_cast<int>(std::strlen(c.text));
}

// Editing takes place at the end of the text: keys append there and deleting takes the last
// character. There is no movable cursor.
void OnKey(XKeyEvent* key) {
    if (g_dialog.focused < 0) return;
    DialogControl& c = g_dialog.controls[g_dialog.focused];
    char produced[10] = {};
    KeySym keysym = 0;
    const int n = XLookupString(key, produced, sizeof produced, &keysym, nullptr);
    int length = static_cast<int>(std::strlen(c.text));
    // Printable ASCII keysyms and the keypad range. Keypad keys that produce no characters leave
    // `n` at 0 and change nothing.
    if ((keysym >= 32 && keysym <= 126) || (keysym >= 0xFF80 && keysym <= 0xFFB9)) {
        if (n > 0 && length + n <= kEditLimit) {
            std::memcpy(c.text + length, produced, static_cast<size_t>(n));
            length += n;
            c.text[length] = 0;
        }
    } else if (keysym == 0xFF08 || keysym == 0xFFFF) {
        if (length > 0) c.text[--length] = 0;
    }
    // Length and scroll are brought up to date together, so the next repaint puts the caret behind
    // the new end and keeps it inside the field.
    g_dialog.textLength = length;
    c.scroll = std::max(0, length - VisibleChars(c));
    c.dirty = true;
}

const char* DialogCaption() {
    const char* caption = Window_GetDisplay() ? Window_GetCaption() : "";
    return caption ? caption : "";
}

void ShowMessageDialog(const char* text) {
    Dialog_ShowMessage(DialogCaption(), text, nullptr, true);
}

// Starts out as abort, and ShowErrorDialog sets it so again before asking. If no answer comes,
// because dialogs are disabled or the pump returns early, the result is to abort.
bool g_errorAbort = true;

bool ShowErrorDialog(const char* text, bool offerIgnore) {
    g_errorAbort = true;
    Dialog_ShowError(
        text, [](int result) { g_errorAbort = result != 0; }, offerIgnore);
    return g_errorAbort;
}

void CreateHook(unsigned long window) {
    // The size given here is what Begin compares with, so a first dialog of 480 by 240 causes no
    // resize.
    DialogWindow_Init(Window_GetDisplay(), window, 480, 240);
}

void HandleHook(_XEvent* event) {
    Dialog_HandleEvent(event);
}

// The message box and the error form go with their window, so nothing of an ended pass answers
// for the next one.
void DestroyHook() {
    DialogWindow_Destroy();
    g_ShowMessageDialog = Dialog_NoMessageBox;
    g_ErrorFormDialog = Dialog_NoErrorForm;
}

}  // namespace

void DialogWindow_Init(_XDisplay* display, unsigned long window, int width, int height) {
    // Frees the font and graphics context of an earlier window, so the function can be called
    // again for a new one.
    DialogWindow_Destroy();
    g_dialog.display = display;
    g_dialog.window = window;
    g_dialog.width = width;
    g_dialog.height = height;
    if (!display) return;
    SetSizeHints(width, height);
    g_dialog.font = XLoadQueryFont(display, "9x15");
    // The second font is tried when 9x15 is not installed on the X server.
    if (!g_dialog.font) g_dialog.font = XLoadQueryFont(display, "fixed");
    if (!g_dialog.font) {
        DebugConsole().Output("Failed to load debug font: dialogs disabled\n");
        // Clearing the display is what disables dialogs: Dialog_Enabled then returns false and the
        // show functions leave before using the missing font.
        g_dialog.display = nullptr;
        return;
    }
    g_dialog.deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // With this protocol the window manager reports a click on the close box as a ClientMessage
    // instead of cutting the connection to the X server.
    XSetWMProtocols(display, window, &g_dialog.deleteAtom, 1);
    XSetWindowBackground(display, window, kBackground);
    XGCValues values{};
    values.font = g_dialog.font->fid;
    values.foreground = BlackPixel(display, DefaultScreen(display));
    values.fill_style = FillSolid;
    g_dialog.gc = XCreateGC(display, window, GCFont | GCForeground | GCFillStyle, &values);
    // The server sends just the event kinds selected here, so a new case in Dialog_HandleEvent may
    // need its mask added. StructureNotifyMask brings the MapNotify that takes the keyboard focus.
    XSelectInput(display, window,
                 KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask |
                     ExposureMask | StructureNotifyMask);
    XClearWindow(display, window);
}

// Releases what DialogWindow_Init created and resets all state. The window itself belongs to the
// caller and is not destroyed. A second call finds no display and frees nothing.
void DialogWindow_Destroy() {
    if (g_dialog.display) {
        if (g_dialog.gc) XFreeGC(g_dialog.display, g_dialog.gc);
        if (g_dialog.font) XFreeFont(g_dialog.display, g_dialog.font);
    }
    g_dialog = DialogWindow{};
}

bool Dialog_Enabled() {
    return g_dialog.display != nullptr;
}

bool Dialog_IsVisible() {
    return g_dialog.display && g_dialog.visible;
}

// DestroyHook replaces the message and error hooks when the window goes, so this has to run again
// before a later window can serve them.
void Dialog_InstallHooks() {
    g_DialogWindowCreate = CreateHook;
    g_DialogWindowDestroy = DestroyHook;
    g_DialogWindowHandleEvent = HandleHook;
    g_DialogWindowIsVisible = Dialog_IsVisible;
    g_DialogWindowRedraw = Dialog_Poll;
    g_ShowMessageDialog = ShowMessageDialog;
    g_ErrorFormDialog = ShowErrorDialog;
}

void Dialog_ShowMessage(const char* caption, const char* text, DialogCallback callback, bool modal) {
    if (!Dialog_Enabled()) return;
    Begin(480, 240);
    AddLabel(text, 20, 40, false);
    // Buttons are 100 wide, so half the window less 50 centres this one: 190 in a window of 480.
    AddButton("OK", 1, g_dialog.width / 2 - 50, g_dialog.height - 50);
    Present(caption, callback, modal);
}

void Dialog_ShowQuestion(const char* caption, const char* text, DialogCallback callback, bool modal) {
    if (!Dialog_Enabled()) return;
    Begin(480, 240);
    const int w = g_dialog.width, h = g_dialog.height;
    AddLabel(text, w / 2, 40, true);
    // Centres the two buttons on the quarter points: 120 - 50 = 70 and 360 - 50 = 310.
    AddButton("YES", 1, static_cast<int>(w * 0.25) - 50, h - 60);
    AddButton("NO", 0, static_cast<int>(w * 0.75) - 50, h - 60);
    Present(caption, callback, modal);
}

void Dialog_ShowLogin(const char* user, const char* password, DialogCallback callback) {
    if (!Dialog_Enabled()) return;
    // A caller may pass the global buffer itself to keep its contents. Copying it onto itself with
    // strncpy is undefined, so that case is skipped.
    if (user != g_DialogText) {
        std::strncpy(g_DialogText, user ? user : "", kDialogTextSize - 1);
        // strncpy adds no terminator when the text fills the buffer, so one is set by hand.
        g_DialogText[kDialogTextSize - 1] = 0;
    }
    if (password != g_DialogPassword) {
        std::strncpy(g_DialogPassword, password ? password : "", kDialogTextSize - 1);
        g_DialogPassword[kDialogTextSize - 1] = 0;
    }
    Begin(480, 240);
    const int w = g_dialog.width, h = g_dialog.height;
    AddLabel("Username", 20, 60, false);
    AddLabel("Password", 20, 100, false);
    AddEdit(g_DialogText, 110, 40, w - 130, 30, true, false);
    AddEdit(g_DialogPassword, 110, 80, w - 130, 30, false, true);
    AddButton("OK", 1, static_cast<int>(w * 0.25) - 50, h - 60);
    AddButton("Cancel", 0, static_cast<int>(w * 0.75) - 50, h - 60);
    // Returns while the dialog is still open. The callback gets the result number, and the texts
    // are read from the two global buffers.
    Present("Login", callback, false);
}

// The field edits `buffer` in place, so Cancel does not bring back the earlier text. Without
// `modal` the buffer must outlive this call.
void Dialog_ShowInput(const char* caption, const char* prompt, char* buffer, DialogCallback callback,
                      bool modal) {
    if (!Dialog_Enabled()) return;
    Begin(480, 240);
    const int w = g_dialog.width, h = g_dialog.height;
    AddLabel(prompt, 20, static_cast<int>(h * 0.25), false);
    AddEdit(buffer, 20, static_cast<int>(h * 0.35), w - 40, 30, true, false);
    AddButton("OK", 1, static_cast<int>(w * 0.25) - 50, h - 60);
    AddButton("Cancel", 0, static_cast<int>(w * 0.75) - 50, h - 60);
    Present(caption, callback, modal);
}

void Dialog_ShowError(const char* text, DialogCallback callback, bool offerIgnore) {
    if (!Dialog_Enabled()) return;
    Begin(800, 640);
    AddLabel(text, 20, 0, false);
    AddButton("Abort", 1, 30, g_dialog.height - 50);
    if (offerIgnore) AddButton("Ignore", 0, 150, g_dialog.height - 50);
    Present("Code Error...", callback, true);
}

void Dialog_HandleEvent(_XEvent* event) {
    if (!Dialog_Enabled() || !event) return;
    switch (event->type) {
        case KeyPress:
            OnKey(&event->xkey);
            break;
        case ButtonPress: {
            const int index = ControlAt(event->xbutton.x, event->xbutton.y);
            if (index < 0) break;
            DialogControl& c = g_dialog.controls[index];
            if (c.kind == kButton) {
                // A press merely arms the button. The action waits for the release, so the user
                // can still back out.
                c.pressed = true;
                c.dirty = true;
            } else {
                Focus(index);
            }
            break;
        }
        case ButtonRelease: {
            const int index = ControlAt(event->xbutton.x, event->xbutton.y);
            if (index < 0) break;
            DialogControl& c = g_dialog.controls[index];
            // The button must still be armed from its own press. Dragging off it clears that in
            // MotionNotify, so a release elsewhere, or after coming back, does nothing.
            if (c.kind != kButton || !c.pressed) break;
            // The button's state is settled before Close, whose callback may lay out a new dialog
            // in the same array and so replace `c`.
            c.pressed = false;
            c.dirty = true;
            Close(c.result);
            break;
        }
        case MotionNotify:
            for (int i = 0; i < g_dialog.count; ++i) {
                DialogControl& c = g_dialog.controls[i];
                if (c.kind != kButton) continue;
                const bool over = ControlAt(event->xmotion.x, event->xmotion.y) == i;
                // Marks just the buttons whose look changes, so that moving the pointer does not
                // repaint them all.
                if (over != c.focusedOrHovered || (!over && c.pressed)) c.dirty = true;
                c.focusedOrHovered = over;
                if (!over) c.pressed = false;
            }
            break;
        case FocusIn:
        case FocusOut:
            g_dialog.hasFocus = event->type == FocusIn;
            if (g_dialog.focused >= 0) {
                DialogControl& c = g_dialog.controls[g_dialog.focused];
                c.focusedOrHovered = g_dialog.hasFocus;
                c.dirty = true;
                // Erased here because an unfocused field is redrawn without a caret.
                if (!g_dialog.hasFocus) DrawCaret(c, false);
            }
            break;
        case Expose:
            // The count tells how many Expose events are still to follow, so a burst of them leads
            // to one repaint, at the last.
            if (event->xexpose.count == 0) RedrawAll();
            break;
        case MapNotify:
            // Waits for the mapping because X reports an error when focus is given to a window
            // that is not viewable.
            XSetInputFocus(g_dialog.display, g_dialog.window, RevertToParent, CurrentTime);
            break;
        case ClientMessage:
            if (static_cast<Atom>(event->xclient.data.l[0]) == g_dialog.deleteAtom) {
                DebugConsole().Output("Dialog Window closed\n");
                // The close box gives 0, the same result as Cancel or NO.
                Close(0);
            }
            break;
        default:
            break;
    }
}

void Dialog_Poll() {
    if (!Dialog_IsVisible()) return;
    // The caret changes state every 15 calls, so its blink rate follows how often this is called.
    // Marking the field dirty gets it redrawn below.
    if (--g_dialog.caretCounter <= 0) {
        g_dialog.caretCounter = kCaretPeriod;
        g_dialog.caretVisible = !g_dialog.caretVisible;
        if (g_dialog.focused >= 0) g_dialog.controls[g_dialog.focused].dirty = true;
    }
    for (int i = 0; i < g_dialog.count; ++i) {
        if (g_dialog.controls[i].dirty) DrawControl(g_dialog.controls[i], i);
    }
    XFlush(g_dialog.display);
}

// Returns the text as it stands after editing, also after Cancel, so callers that care must look
// at `confirmed`.
std::string Dialog_InputString(const char* caption, const char* prompt, const char* defaultText,
                               bool* confirmed) {
    if (confirmed) *confirmed = false;
    if (!Dialog_Enabled()) return defaultText ? defaultText : "";
    std::strncpy(g_DialogText, defaultText ? defaultText : "", kDialogTextSize - 1);
    g_DialogText[kDialogTextSize - 1] = 0;
    // Reset so that a pump ending without an answer counts as not confirmed rather than repeating
    // an earlier result.
    g_modalResult = 0;
    Dialog_ShowInput(
        caption, prompt, g_DialogText, [](int result) { g_modalResult = result; }, true);
    if (confirmed) *confirmed = g_modalResult == 1;
    return g_DialogText;
}

int Dialog_Question(const char* caption, const char* text) {
    if (!Dialog_Enabled()) return g_modalResult;
    Dialog_ShowQuestion(
        caption, text, [](int result) { g_modalResult = result; }, true);
    return g_modalResult;
}

int Dialog_ControlCount() {
    return g_dialog.count;
}

DialogControlInfo Dialog_GetControl(int index) {
    // An index out of range gives a default record, so callers can probe without asking for the
    // count.
    if (index < 0 || index >= g_dialog.count) return {};
    const DialogControl& c = g_dialog.controls[index];
    return {c.x,
            c.y,
            c.width,
            c.height,
            c.kind,
            c.result,
            c.kind == kEdit ? std::string(c.text) : c.caption,
            c.focusedOrHovered,
            c.pressed,
            c.password};
}

int Dialog_Width() {
    return g_dialog.width;
}

int Dialog_Height() {
    return g_dialog.height;
}
