/*
 * Passes each device call straight to the kernel and holds the root folder and backend in use.
 * Evdev_Backend and Evdev_Root consult these settings on every call, so a change applies from the
 * next call on, also to descriptors opened earlier.
 */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "input/evdev_backend.h"

namespace {

class LinuxBackend final : public EvdevBackend {
public:
    // O_CLOEXEC keeps the descriptor from leaking into programs started with exec.
    int Open(const char* path) override { return ::open(path, O_RDONLY | O_CLOEXEC); }
    void Close(int fd) override { ::close(fd); }
    bool Exists(const char* path) override { return ::access(path, F_OK) == 0; }
    int GetBits(int fd, int type, void* bits, int size) override {
        return ::ioctl(fd, EVIOCGBIT(type, size), bits);
    }
    int GetName(int fd, char* name, int size) override { return ::ioctl(fd, EVIOCGNAME(size), name); }
    int GetId(int fd, input_id* id) override { return ::ioctl(fd, EVIOCGID, id); }
    int GetAbs(int fd, int code, input_absinfo* info) override { return ::ioctl(fd, EVIOCGABS(code), info); }
    int SetNonBlocking(int fd) override { return ::fcntl(fd, F_SETFL, O_NONBLOCK); }
    long Read(int fd, void* buffer, size_t size) override { return ::read(fd, buffer, size); }
};

std::string g_Root = "/dev/input";
EvdevBackend* g_Backend = nullptr;

}  // namespace

EvdevBackend& Evdev_LinuxBackend() {
    static LinuxBackend backend;
    return backend;
}

void Evdev_SetDevices(const char* root, EvdevBackend* backend) {
    g_Root = root ? root : "/dev/input";
    g_Backend = backend;
}

EvdevBackend& Evdev_Backend() {
    return g_Backend ? *g_Backend : Evdev_LinuxBackend();
}

// The pointer is into g_Root, so use or copy it before the next Evdev_SetDevices.
const char* Evdev_Root() {
    return g_Root.c_str();
}
