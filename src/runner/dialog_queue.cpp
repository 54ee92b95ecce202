/*
 * Keeps dialog requests in a linked list and has one of them on screen at a time. Enqueue links a
 * new request and opens the window only if the list was empty. The window's callback stores the
 * answer through InputQuery_SetResult or InputQuery_SetLoginResult, which mark the request
 * finished. Its completion function then builds the result map and calls Finish, which unlinks the
 * request and shows the next one. g_shownId ties a callback to its request, since the callbacks
 * receive only a result code.
 */
#include "runner/dialog_queue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "data/ds_map.h"
#include "platform/dialog_window.h"

namespace {

DIALOG_REQ_CONTEXT* g_queue = nullptr;  // newest first
int32_t g_shownId = -1;
bool g_reportedDisabled = false;

// The copies come from strdup, so the destructor releases them with std::free and not with
// MemoryManager.
char* Duplicate(const char* text) {
    return text ? strdup(text) : nullptr;
}

// strncpy writes no terminator when the text fills the space, hence the explicit last 0.
void CopyBounded(char* target, const char* text) {
    std::strncpy(target, text ? text : "", kDialogTextSize - 1);
    target[kDialogTextSize - 1] = 0;
}

void ClearShared() {
    std::memset(g_DialogText, 0, sizeof g_DialogText);
    std::memset(g_DialogPassword, 0, sizeof g_DialogPassword);
}

// Does nothing for a request that is not linked, so the destructor can call it again after Finish.
void RemoveFromQueue(DIALOG_REQ_CONTEXT* request) {
    for (DIALOG_REQ_CONTEXT** link = &g_queue; *link; link = &(*link)->queueNext) {
        if (*link == request) {
            *link = request->queueNext;
            return;
        }
    }
}

DIALOG_REQ_CONTEXT* FindDialog(int32_t id) {
    struct Match {
        int32_t id;
    } match{id};
    HTTP_REQ_CONTEXT* found = Async_FindRequest(
        [](HTTP_REQ_CONTEXT* record, void* context) {
            // The type test keeps another kind of request with the same id from matching, and the
            // static_cast below relies on it.
            return record->id == static_cast<Match*>(context)->id &&
                   dynamic_cast<DIALOG_REQ_CONTEXT*>(record);
        },
        &match);
    return static_cast<DIALOG_REQ_CONTEXT*>(found);
}

// Stores the answer as the request's buffer; "HttpMutex" is held.
void StoreAnswer(DIALOG_REQ_CONTEXT* request, const char* text) {
    MemoryManager::Free(request->buffer);
    const size_t length = std::strlen(text) + 1;
    request->buffer = static_cast<uint8_t*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
    std::memcpy(request->buffer, text, length);
    request->bufferSize = request->received = static_cast<int32_t>(length);
}

const char* Answer(const DIALOG_REQ_CONTEXT* request) {
    return request->buffer ? reinterpret_cast<const char*>(request->buffer) : "";
}

// What every completion shares after building its map: the queue moves on.
int32_t Finish(DIALOG_REQ_CONTEXT* request) {
    // The order matters: InputQuery_ShowNext would pick this request again if it were still
    // linked, and clearing the shared texts after it would erase the defaults of the dialog just
    // opened.
    RemoveFromQueue(request);
    if (g_shownId == request->id) g_shownId = -1;
    ClearShared();
    InputQuery_ShowNext();
    return kAsyncDialog;
}

// Reports the answer twice, as text and as a number: "12abc" gives value 12, "abc" gives 0.
int32_t CompleteAnswer(HTTP_REQ_CONTEXT* record, void*, int32_t* map) {
    auto* request = static_cast<DIALOG_REQ_CONTEXT*>(record);
    const char* text = Answer(request);
    *map = DsMap_CreateWithPairs(4, "id", static_cast<double>(request->id), nullptr, "result", 0.0, text,
                                 "value", std::strtod(text, nullptr), nullptr, "status",
                                 static_cast<double>(request->resultValue), nullptr);
    return Finish(request);
}

int32_t CompleteLogin(HTTP_REQ_CONTEXT* record, void*, int32_t* map) {
    auto* request = static_cast<DIALOG_REQ_CONTEXT*>(record);
    const char* text = Answer(request);
    // The result value is the password's offset once split (0: cancelled).
    const int32_t offset = request->resultValue;
    const bool haveSplit = offset > 0 && offset < request->bufferSize;
    // The text ends at the 0 written over the separator, so reading from the start gives the user
    // name alone. Both parts are copied out before the buffer is wiped.
    const std::string user = haveSplit ? text : "";
    const std::string password = haveSplit ? text + offset : "";
    *map = DsMap_CreateWithPairs(4, "id", static_cast<double>(request->id), nullptr, "username", 0.0,
                                 user.c_str(), "password", 0.0, password.c_str(), "status",
                                 static_cast<double>(offset), nullptr);
    if (request->buffer) std::memset(request->buffer, 0, static_cast<size_t>(request->bufferSize));
    return Finish(request);
}

int32_t CompleteMessage(HTTP_REQ_CONTEXT* record, void*, int32_t* map) {
    auto* request = static_cast<DIALOG_REQ_CONTEXT*>(record);
    *map = DsMap_CreateWithPairs(2, "id", static_cast<double>(request->id), nullptr, "status",
                                 static_cast<double>(request->resultValue), nullptr);
    return Finish(request);
}

AsyncCompletion CompletionOf(int32_t kind) {
    switch (kind) {
        case kDialogLogin:
            return CompleteLogin;
        case kDialogMessage:
            return CompleteMessage;
        default:
            return CompleteAnswer;
    }
}

void OnInput(int result) {
    // 0 means cancelled: the typed text is dropped, so the map carries status 0 and an empty
    // result.
    if (result == 0) g_DialogText[0] = 0;
    InputQuery_SetResult(g_shownId, result == 0 ? 0 : 1, g_DialogText);
}

// The text "1" makes CompleteAnswer report value 1, and the empty text value 0.
void OnQuestion(int result) {
    InputQuery_SetResult(g_shownId, result == 1 ? 1 : 0, result == 1 ? "1" : "");
}

// A message closed through the window manager is finished too, with status 0, so the queue moves.
void OnMessage(int result) {
    InputQuery_SetResult(g_shownId, result == 1 ? 1 : 0, result == 1 ? "OK" : "");
}

// Joins both texts into one answer and passes the position of the '#' along: bob and pw give
// bob#pw and 3. The split goes by that position, so a '#' inside the user name does not move it.
void OnLogin(int result) {
    if (result != 1) {
        InputQuery_SetLoginResult(g_shownId, 0, "");
        return;
    }
    char joined[kDialogTextSize];
    // Leaves space for the '#' and the terminator. With the longest user name, kDialogTextSize -
    // 2, room is 0 and the terminator lands on the last byte.
    const size_t user = std::min(std::strlen(g_DialogText), static_cast<size_t>(kDialogTextSize - 2));
    std::memcpy(joined, g_DialogText, user);
    joined[user] = '#';
    const size_t room = kDialogTextSize - 1 - (user + 1);
    const size_t password = std::min(std::strlen(g_DialogPassword), room);
    std::memcpy(joined + user + 1, g_DialogPassword, password);
    joined[user + 1 + password] = 0;
    InputQuery_SetLoginResult(g_shownId, static_cast<int32_t>(user), joined);
    std::memset(joined, 0, sizeof joined);
}

int32_t Enqueue(int32_t kind, const char* first, const char* second, const char* defaultText) {
    Graphics_PrepareForDialog();
    if (!Dialog_Enabled() && !g_reportedDisabled) {
        g_reportedDisabled = true;
        DebugConsole().Output("Dialog requests cannot be shown: dialogs are disabled\n");
    }
    auto* request = new DIALOG_REQ_CONTEXT(kind, first, second, defaultText);
    // Must be read before linking. If the list already had entries, Finish gets to the new request
    // later.
    const bool wasEmpty = g_queue == nullptr;
    request->queueNext = g_queue;
    g_queue = request;
    if (wasEmpty) InputQuery_ShowNext();
    return request->id;
}

}  // namespace

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(int32_t request_kind, const char* first, const char* second,
                                       const char* default_text)
    : HTTP_REQ_CONTEXT(nullptr, 0, CompletionOf(request_kind), nullptr, nullptr, false),
      firstText(Duplicate(first)),
      secondText(Duplicate(second)),
      defaultText(Duplicate(default_text)),
      kind(request_kind) {}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
    // A request freed before its answer (shutdown) leaves the queue too.
    RemoveFromQueue(this);
    std::free(firstText);
    std::free(secondText);
    std::free(defaultText);
}

int32_t InputQuery_Add(const char* caption, const char* prompt, const char* defaultText) {
    return Enqueue(kDialogInput, caption, prompt, defaultText);
}

int32_t InputQuery_AddQuestion(const char* caption, const char* text) {
    return Enqueue(kDialogQuestion, caption, text, nullptr);
}

int32_t InputQuery_AddMessage(const char* caption, const char* text) {
    return Enqueue(kDialogMessage, caption, text, nullptr);
}

int32_t InputQuery_AddLogin(const char* user, const char* password) {
    return Enqueue(kDialogLogin, user, password, nullptr);
}

// New requests are linked at the head, so the oldest is at the tail: after adding A, B and C the
// list is C, B, A and A is shown. An already open dialog is not checked for, so Enqueue calls this
// only when the list was empty.
void InputQuery_ShowNext() {
    DIALOG_REQ_CONTEXT* oldest = g_queue;
    if (!oldest) return;
    while (oldest->queueNext) oldest = oldest->queueNext;
    // Set before the window opens, because the callbacks find their request by this id.
    g_shownId = oldest->id;
    switch (oldest->kind) {
        case kDialogInput:
            CopyBounded(g_DialogText, oldest->defaultText);
            Dialog_ShowInput(oldest->firstText, oldest->secondText, g_DialogText, OnInput, false);
            break;
        case kDialogQuestion:
            Dialog_ShowQuestion(oldest->firstText, oldest->secondText, OnQuestion, false);
            break;
        case kDialogMessage:
            Dialog_ShowMessage(oldest->firstText, oldest->secondText, OnMessage, false);
            break;
        default:
            CopyBounded(g_DialogText, oldest->firstText);
            CopyBounded(g_DialogPassword, oldest->secondText);
            Dialog_ShowLogin(g_DialogText, g_DialogPassword, OnLogin);
            break;
    }
}

// An id that matches no dialog request is ignored. The finished state is set last, once the text
// and the value are in place, all under the mutex.
void InputQuery_SetResult(int32_t id, int32_t value, const char* text) {
    MutexGuard lock(Async_HttpMutex());
    DIALOG_REQ_CONTEXT* request = FindDialog(id);
    if (!request) return;
    StoreAnswer(request, text ? text : "");
    request->resultValue = value;
    request->state = kAsyncStateFinished;
}

void InputQuery_SetLoginResult(int32_t id, int32_t split, const char* text) {
    MutexGuard lock(Async_HttpMutex());
    DIALOG_REQ_CONTEXT* request = FindDialog(id);
    if (!request) return;
    StoreAnswer(request, text ? text : "");
    request->resultValue = split;
    // Turns the separator's position into the password's offset: bob#pw with 3 becomes bob, a 0
    // and pw, with offset 4. A split of 0 stays 0, which CompleteLogin reports with both names
    // empty.
    if (split != 0 && split < request->bufferSize) {
        request->buffer[split] = 0;
        request->resultValue = split + 1;
    }
    request->state = kAsyncStateFinished;
}

// Includes the dialog on screen, which stays linked until Finish.
int32_t InputQuery_QueueLength() {
    int32_t count = 0;
    for (const DIALOG_REQ_CONTEXT* r = g_queue; r; r = r->queueNext) ++count;
    return count;
}
