// The evdev device calls the joystick driver makes, behind one small interface so that the driver,
// its configuration and the poll run unchanged over the kernel's /dev/input nodes and over a test
// fixture. The devices live under a root folder ("/dev/input" unless a test sets another), as
// "<root>/event<n>".
#pragma once

#include <linux/input.h>

#include <cstddef>

class EvdevBackend {
public:
    virtual ~EvdevBackend() = default;
    // open(path, O_RDONLY): the descriptor, or -1.
    virtual int Open(const char* path) = 0;
    virtual void Close(int fd) = 0;
    // access(path, F_OK) == 0.
    virtual bool Exists(const char* path) = 0;
    // EVIOCGBIT(type, size) (type 0 the event types): the byte count, negative on failure.
    virtual int GetBits(int fd, int type, void* bits, int size) = 0;
    // EVIOCGNAME(size): negative on failure; the text may be unterminated when it fills `size`.
    virtual int GetName(int fd, char* name, int size) = 0;
    virtual int GetId(int fd, input_id* id) = 0;
    virtual int GetAbs(int fd, int code, input_absinfo* info) = 0;
    // fcntl(F_SETFL, O_NONBLOCK).
    virtual int SetNonBlocking(int fd) = 0;
    // read(): the byte count, 0 or less when nothing more can be had.
    virtual long Read(int fd, void* buffer, size_t size) = 0;
};

// The kernel's devices.
EvdevBackend& Evdev_LinuxBackend();

// Where the driver finds its devices: a root folder (null: "/dev/input") and a backend (null: the
// kernel's). Set before Gamepad_Init; slots opened earlier keep their descriptors.
void Evdev_SetDevices(const char* root, EvdevBackend* backend);
EvdevBackend& Evdev_Backend();
const char* Evdev_Root();
