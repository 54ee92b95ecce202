// Asynchronous dialogs: requests queued on the asynchronous request list, shown one at a time
// (oldest first) in the dialog window, answered as event 63 with an async_load map.
#pragma once

#include <cstdint>

#include "net/async_load.h"

enum DialogRequestKind : int32_t {
    kDialogInput = 0,
    kDialogQuestion = 1,
    kDialogMessage = 2,
    kDialogLogin = 3
};

struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    DIALOG_REQ_CONTEXT(int32_t kind, const char* first, const char* second, const char* defaultText);
    ~DIALOG_REQ_CONTEXT() override;

    char* firstText = nullptr;   // caption, or the default user name
    char* secondText = nullptr;  // prompt or message, or the default password
    char* defaultText = nullptr;
    int32_t kind = kDialogInput;
    int32_t resultValue = 0;
    DIALOG_REQ_CONTEXT* queueNext = nullptr;  // the next older request
};

int32_t InputQuery_Add(const char* caption, const char* prompt, const char* defaultText);
int32_t InputQuery_AddQuestion(const char* caption, const char* text);
int32_t InputQuery_AddMessage(const char* caption, const char* text);
int32_t InputQuery_AddLogin(const char* user, const char* password);
void InputQuery_ShowNext();
void InputQuery_SetResult(int32_t id, int32_t value, const char* text);
void InputQuery_SetLoginResult(int32_t id, int32_t split, const char* text);
// The requests waiting in the dialog queue.
int32_t InputQuery_QueueLength();
