// A thread group of Ogg channels as the decoding half sees it: the message text its workers fill
// and the main thread prints. The streaming threads build on this record.
#pragma once

#include <string>

class Mutex;

struct SOggThread {
    SOggThread();
    ~SOggThread();
    SOggThread(const SOggThread&) = delete;
    SOggThread& operator=(const SOggThread&) = delete;

    // Formats at most 255 characters and appends them to the message text, never beyond its
    // 2048 bytes; what does not fit is dropped.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The pending text, emptied.
    std::string TakeMessages();

    static constexpr int kMessageBytes = 2048;
    char messages[kMessageBytes] = {};
    bool messagePending = false;
    Mutex* mutex = nullptr;
};
