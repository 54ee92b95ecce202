// Joystick devices for the gamepad tests. A DeviceSpec describes one device; a rig plugs it in,
// sends it events and pulls it out again:
// - the file rig writes the description as a node file "event<n>" in a temporary device folder,
//   read by FixtureBackend, which answers the capability, identity and absinfo queries from it and
//   delivers real input_event records through a pipe (deleting the file unplugs the device);
// - the uinput rig makes a real kernel device through /dev/uinput, polled on /dev/input.
#pragma once

#include <linux/input.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "input/evdev_backend.h"
#include "support/test_support.h"

namespace gamepad_test {

struct AbsSpec {
    int code;
    int32_t value, minimum, maximum, fuzz, flat;
};

struct DeviceSpec {
    std::string name = "Test Pad";
    uint16_t bustype = 3, vendor = 0x1234, product = 0x5678, version = 1;
    std::vector<int> keys;
    std::vector<AbsSpec> abs;
    // Query the file rig makes fail: "ev", "key", "abs", "name" or "id" (ignored by uinput).
    std::string fail;
};

// BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE,
// BTN_THUMBL, BTN_THUMBR; ABS_X and ABS_Y 0..255 flat 15 at 128; hat 0.
DeviceSpec TestPad();

class FixtureBackend final : public EvdevBackend {
public:
    ~FixtureBackend() override;
    int Open(const char* path) override;
    void Close(int fd) override;
    bool Exists(const char* path) override;
    int GetBits(int fd, int type, void* bits, int size) override;
    int GetName(int fd, char* name, int size) override;
    int GetId(int fd, input_id* id) override;
    int GetAbs(int fd, int code, input_absinfo* info) override;
    int SetNonBlocking(int fd) override;
    long Read(int fd, void* buffer, size_t size) override;

    // Writes raw bytes into the pipe of the open device at `path`; false when it is not open.
    bool Write(const std::string& path, const void* bytes, size_t size);
    int OpenCount() const { return static_cast<int>(open_.size()); }

private:
    struct OpenDevice {
        std::string path;
        int writeEnd;
    };
    // The description of an open device, read again at every query; false when the file is gone.
    bool Describe(int fd, DeviceSpec* spec) const;
    std::map<int, OpenDevice> open_;
};

// Writes and reads the node file format.
std::string DescribeDevice(const DeviceSpec& spec);
bool ParseDevice(const std::string& text, DeviceSpec* spec);

class Rig {
public:
    virtual ~Rig() = default;
    // Points the driver at the rig's devices.
    virtual void Attach() = 0;
    // Plugs a device in; its node number, or -1 when it cannot be made.
    virtual int Plug(const DeviceSpec& spec) = 0;
    virtual void Unplug(int node) = 0;
    // One event followed by a SYN_REPORT.
    virtual void Send(int node, int type, int code, int32_t value) = 0;
    // A description of the rig for messages.
    virtual const char* Name() const = 0;
};

class FileRig final : public Rig {
public:
    FileRig();
    ~FileRig() override;
    void Attach() override;
    int Plug(const DeviceSpec& spec) override;
    int PlugAt(int node, const DeviceSpec& spec);
    void Unplug(int node) override;
    void Send(int node, int type, int code, int32_t value) override;
    // Raw bytes into the node's pipe (partial events and the like).
    void SendBytes(int node, const void* bytes, size_t size);
    const char* Name() const override { return "device files"; }
    std::string NodePath(int node) const;
    FixtureBackend& Backend() { return backend_; }

private:
    tessel_test::TempDir root_;
    FixtureBackend backend_;
};

// Whether /dev/uinput can make devices here; the reason when not.
bool UinputUsable(std::string* why);

class UinputRig final : public Rig {
public:
    ~UinputRig() override;
    void Attach() override;
    int Plug(const DeviceSpec& spec) override;
    void Unplug(int node) override;
    void Send(int node, int type, int code, int32_t value) override;
    const char* Name() const override { return "uinput"; }

private:
    std::map<int, int> devices_;  // node -> uinput descriptor
};

}  // namespace gamepad_test
