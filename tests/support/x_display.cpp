#include "support/x_display.h"

#include <GL/glx.h>
#include <dlfcn.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace tessel_test {

Display* OpenTestDisplay() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        if (Display* display = XOpenDisplay(nullptr)) return display;
        if (std::chrono::steady_clock::now() >= end) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

Display* KeepGLDriverLoaded() {
    static Display* display = [] {
        for (const char* library :
             {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libXcursor.so.1"})
            dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        Display* d = OpenTestDisplay();
        int major = 0, minor = 0;
        if (d) glXQueryVersion(d, &major, &minor);
        return d;
    }();
    return display;
}

namespace {

// A display number nobody serves: no lock file, and no server answering on it. A server whose lock
// file was cleaned away still holds its socket, and Xvfb's own choice would then hand the test the
// other server's display.
int FreeDisplayNumber(int from) {
    for (int n = from; n < from + 200; ++n) {
        if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0) continue;
        if (Display* d = XOpenDisplay((":" + std::to_string(n)).c_str())) {
            XCloseDisplay(d);
            continue;
        }
        return n;
    }
    return -1;
}

}  // namespace

PrivateXServer::PrivateXServer(const std::string& screen) {
    // Several test programs start servers at once: spread their first tries apart.
    const int display = FreeDisplayNumber(200 + static_cast<int>(getpid() % 50) * 4);
    if (display < 0) return;
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        const std::string fd = std::to_string(ready[1]);
        const std::string name = ":" + std::to_string(display);
        execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&wait, 1, 10000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty()) return;
    if (const char* old = std::getenv("DISPLAY")) old_display_ = old;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    running_ = true;
}

PrivateXServer::~PrivateXServer() {
    if (running_) {
        if (old_display_.empty()) {
            unsetenv("DISPLAY");
        } else {
            setenv("DISPLAY", old_display_.c_str(), 1);
        }
    }
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

}  // namespace tessel_test
