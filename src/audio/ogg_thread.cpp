// The thread group's message text.
#include "audio/ogg_thread.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/mutex.h"

SOggThread::SOggThread() : mutex(new Mutex("OggMutex")) {}

SOggThread::~SOggThread() {
    delete mutex;
}

void SOggThread::Log(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    MutexGuard guard(mutex);
    const size_t used = std::strlen(messages);
    const size_t room = kMessageBytes - 1 - used;
    const size_t length = std::min(std::strlen(text), room);
    std::memcpy(messages + used, text, length);
    messages[used + length] = 0;
    messagePending = true;
}

std::string SOggThread::TakeMessages() {
    MutexGuard guard(mutex);
    std::string text = messages;
    messages[0] = 0;
    messagePending = false;
    return text;
}
