/*
 * Turns a DeviceSpec into a device the gamepad driver can open, either simulated or made by the
 * kernel. FileRig stores the spec as text in a node file, and FixtureBackend parses that file
 * again for each capability, identity or axis query, while events travel through a pipe created
 * when the driver opens the node. A node must therefore be open before FileRig can send to it.
 * UinputRig passes the same spec to the kernel through ioctls and writes its events to the uinput
 * descriptor. Both rigs direct the driver with Evdev_SetDevices and reset it to nulls when
 * destroyed.
 */
#include "input/evdev_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace gamepad_test {

DeviceSpec TestPad() {
    DeviceSpec spec;
    spec.keys = {BTN_SOUTH,  BTN_EAST,  BTN_NORTH, BTN_WEST,   BTN_TL,    BTN_TR,
                 BTN_SELECT, BTN_START, BTN_MODE,  BTN_THUMBL, BTN_THUMBR};
    // The values run code, value, minimum, maximum, fuzz, flat, so both sticks rest at 128 in
    // 0..255.
    spec.abs = {{ABS_X, 128, 0, 255, 0, 15},
                {ABS_Y, 128, 0, 255, 0, 15},
                {ABS_HAT0X, 0, -1, 1, 0, 0},
                {ABS_HAT0Y, 0, -1, 1, 0, 0}};
    return spec;
}

// Writes one keyword line per item, with numbers in decimal: the default identity becomes "id 3
// 4660 22136 1". ParseDevice must accept every keyword written here.
std::string DescribeDevice(const DeviceSpec& spec) {
    std::ostringstream out;
    out << "name " << spec.name << "\n";
    out << "id " << spec.bustype << " " << spec.vendor << " " << spec.product << " " << spec.version << "\n";
    for (int key : spec.keys) out << "key " << key << "\n";
    for (const AbsSpec& a : spec.abs) {
        out << "abs " << a.code << " " << a.value << " " << a.minimum << " " << a.maximum << " " << a.fuzz
            << " " << a.flat << "\n";
    }
    if (!spec.fail.empty()) out << "fail " << spec.fail << "\n";
    return out.str();
}

// Starts from a default spec, so lines that are absent keep the defaults and old keys or axes do
// not pile up. Blank lines are skipped; an unknown keyword returns false and leaves the spec
// partly filled.
bool ParseDevice(const std::string& text, DeviceSpec* spec) {
    *spec = DeviceSpec();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        if (word == "name") {
            // The rest of the line after "name " is taken whole, so names with spaces survive. A
            // bare "name" gives an empty name rather than the default.
            spec->name = line.size() > 5 ? line.substr(5) : "";
        } else if (word == "id") {
            fields >> spec->bustype >> spec->vendor >> spec->product >> spec->version;
        } else if (word == "key") {
            int key = 0;
            fields >> key;
            spec->keys.push_back(key);
        } else if (word == "abs") {
            AbsSpec a{};
            fields >> a.code >> a.value >> a.minimum >> a.maximum >> a.fuzz >> a.flat;
            spec->abs.push_back(a);
        } else if (word == "fail") {
            fields >> spec->fail;
        } else if (!word.empty()) {
            return false;
        }
    }
    return true;
}

namespace {

// Sets a bit in the kernel's byte-wise layout: BTN_SOUTH, 304, lands in byte 38 with mask 1. Codes
// beyond the caller's buffer are dropped, so a short buffer is not overrun.
void SetBit(void* bits, int size, int bit) {
    if (bit >= 0 && bit < size * 8)
        static_cast<uint8_t*>(bits)[bit >> 3] |= static_cast<uint8_t>(1 << (bit & 7));
}

// Imitates a failed ioctl, with the error the kernel gives for a device that has gone.
int Fail() {
    errno = ENODEV;
    return -1;
}

}  // namespace

FixtureBackend::~FixtureBackend() {
    for (auto& [fd, device] : open_) {
        ::close(fd);
        ::close(device.writeEnd);
    }
}

// Deleting the node file makes this fail although the pipe is still open, which is how an
// unplugged device looks to the query methods.
bool FixtureBackend::Describe(int fd, DeviceSpec* spec) const {
    const auto found = open_.find(fd);
    if (found == open_.end()) return false;
    std::ifstream in(found->second.path);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    return ParseDevice(text.str(), spec);
}

// The node file is only checked for read access. The descriptor returned is the read end of a new
// pipe; the write end stays in the map for Write, and keeping it open stops reads from reporting
// end of file.
int FixtureBackend::Open(const char* path) {
    if (::access(path, R_OK) != 0) return -1;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    open_[ends[0]] = {path, ends[1]};
    return ends[0];
}

void FixtureBackend::Close(int fd) {
    const auto found = open_.find(fd);
    if (found == open_.end()) return;
    ::close(found->first);
    ::close(found->second.writeEnd);
    open_.erase(found);
}

bool FixtureBackend::Exists(const char* path) {
    return ::access(path, F_OK) == 0;
}

// Type 0 asks which event types exist, and the other types ask which codes exist. The event types
// follow from the spec, so a device without axes does not report EV_ABS.
int FixtureBackend::GetBits(int fd, int type, void* bits, int size) {
    DeviceSpec spec;
    if (!Describe(fd, &spec)) return Fail();
    if ((type == 0 && spec.fail == "ev") || (type == EV_KEY && spec.fail == "key") ||
        (type == EV_ABS && spec.fail == "abs"))
        return Fail();
    std::memset(bits, 0, size);
    if (type == 0) {
        SetBit(bits, size, EV_SYN);
        if (!spec.keys.empty()) SetBit(bits, size, EV_KEY);
        if (!spec.abs.empty()) SetBit(bits, size, EV_ABS);
    } else if (type == EV_KEY) {
        for (int key : spec.keys) SetBit(bits, size, key);
    } else if (type == EV_ABS) {
        for (const AbsSpec& a : spec.abs) SetBit(bits, size, a.code);
    }
    return size;
}

int FixtureBackend::GetName(int fd, char* name, int size) {
    DeviceSpec spec;
    if (!Describe(fd, &spec) || spec.fail == "name") return Fail();
    // As the kernel does: the terminator only when it fits.
    const int length = static_cast<int>(std::min<size_t>(spec.name.size() + 1, static_cast<size_t>(size)));
    std::memcpy(name, spec.name.c_str(), length);
    return length;
}

int FixtureBackend::GetId(int fd, input_id* id) {
    DeviceSpec spec;
    if (!Describe(fd, &spec) || spec.fail == "id") return Fail();
    *id = {spec.bustype, spec.vendor, spec.product, spec.version};
    return 0;
}

// An axis that the spec does not list fails like a missing device. The "abs" failure setting
// affects GetBits only, not this query.
int FixtureBackend::GetAbs(int fd, int code, input_absinfo* info) {
    DeviceSpec spec;
    if (!Describe(fd, &spec)) return Fail();
    for (const AbsSpec& a : spec.abs) {
        if (a.code != code) continue;
        *info = {};
        info->value = a.value;
        info->minimum = a.minimum;
        info->maximum = a.maximum;
        info->fuzz = a.fuzz;
        info->flat = a.flat;
        return 0;
    }
    return Fail();
}

int FixtureBackend::SetNonBlocking(int fd) {
    // Once this is set, reading an empty pipe returns -1 with EAGAIN instead of blocking the test.
    return ::fcntl(fd, F_SETFL, O_NONBLOCK);
}

long FixtureBackend::Read(int fd, void* buffer, size_t size) {
    return ::read(fd, buffer, size);
}

// Finds the device by path, since the rigs know nodes and not descriptors. A partial write counts
// as failure.
bool FixtureBackend::Write(const std::string& path, const void* bytes, size_t size) {
    for (auto& [fd, device] : open_) {
        if (device.path == path) return ::write(device.writeEnd, bytes, size) == static_cast<ssize_t>(size);
    }
    return false;
}

FileRig::FileRig() = default;

FileRig::~FileRig() {
    // The driver must let go of the backend here, because the backend member is destroyed right
    // after this body.
    Evdev_SetDevices(nullptr, nullptr);
}

void FileRig::Attach() {
    Evdev_SetDevices(root_.Path().c_str(), &backend_);
}

std::string FileRig::NodePath(int node) const {
    return root_.File("event" + std::to_string(node));
}

int FileRig::PlugAt(int node, const DeviceSpec& spec) {
    tessel_test::WriteFileText(NodePath(node), DescribeDevice(spec));
    return node;
}

// Takes the lowest free number from 0 to 31, so the number of an unplugged node is used again. It
// returns -1 when all are taken.
int FileRig::Plug(const DeviceSpec& spec) {
    for (int node = 0; node < 32; ++node) {
        if (::access(NodePath(node).c_str(), F_OK) != 0) return PlugAt(node, spec);
    }
    return -1;
}

void FileRig::Unplug(int node) {
    ::unlink(NodePath(node).c_str());
}

void FileRig::SendBytes(int node, const void* bytes, size_t size) {
    EXPECT_TRUE(backend_.Write(NodePath(node), bytes, size)) << "event" << node << " is not open";
}

// Both records go out in one write, so the event reaches the pipe together with the report that
// completes it.
void FileRig::Send(int node, int type, int code, int32_t value) {
    input_event events[2] = {};
    events[0].type = static_cast<uint16_t>(type);
    events[0].code = static_cast<uint16_t>(code);
    events[0].value = value;
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;
    SendBytes(node, events, sizeof events);
}

bool UinputUsable(std::string* why) {
    if (::access("/dev/uinput", W_OK) != 0) {
        *why = std::string("/dev/uinput is not usable here (") + std::strerror(errno) + ")";
        return false;
    }
    if (::access("/dev/input", F_OK) != 0) {
        *why = "/dev/input does not exist here";
        return false;
    }
    return true;
}

UinputRig::~UinputRig() {
    for (auto& [node, fd] : devices_) {
        ::ioctl(fd, UI_DEV_DESTROY);
        ::close(fd);
    }
    Evdev_SetDevices(nullptr, nullptr);
}

void UinputRig::Attach() {
    // Nulls select the real devices under /dev/input, where the kernel places the nodes made by
    // Plug.
    Evdev_SetDevices(nullptr, nullptr);
}

// Event types, keys and axes have to be declared before UI_DEV_CREATE, which fixes the device's
// capabilities. Failures collect in ok, so one block at the end cleans up for all of them.
int UinputRig::Plug(const DeviceSpec& spec) {
    const int fd = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    bool ok = true;
    if (!spec.keys.empty()) ok &= ::ioctl(fd, UI_SET_EVBIT, EV_KEY) == 0;
    for (int key : spec.keys) ok &= ::ioctl(fd, UI_SET_KEYBIT, key) == 0;
    if (!spec.abs.empty()) ok &= ::ioctl(fd, UI_SET_EVBIT, EV_ABS) == 0;
    for (const AbsSpec& a : spec.abs) {
        ok &= ::ioctl(fd, UI_SET_ABSBIT, a.code) == 0;
        uinput_abs_setup abs{};
        abs.code = static_cast<uint16_t>(a.code);
        abs.absinfo.value = a.value;
        abs.absinfo.minimum = a.minimum;
        abs.absinfo.maximum = a.maximum;
        abs.absinfo.fuzz = a.fuzz;
        abs.absinfo.flat = a.flat;
        ok &= ::ioctl(fd, UI_ABS_SETUP, &abs) == 0;
    }
    uinput_setup setup{};
    setup.id = {spec.bustype, spec.vendor, spec.product, spec.version};
    // The setup structure starts zeroed and the last byte is never copied into, so a long name is
    // cut but stays terminated.
    std::strncpy(setup.name, spec.name.c_str(), sizeof setup.name - 1);
    ok &= ::ioctl(fd, UI_DEV_SETUP, &setup) == 0;
    ok &= ::ioctl(fd, UI_DEV_CREATE) == 0;
    char sysname[64] = {};
    ok &= ::ioctl(fd, UI_GET_SYSNAME(sizeof sysname - 1), sysname) >= 0;
    int node = -1;
    if (ok) {
        // The kernel reports the name of the input device, whose number can differ from that of
        // its event node, so the node is looked up in the device's sysfs folder.
        const std::string folder = std::string("/sys/devices/virtual/input/") + sysname;
        // The node can appear, or become readable, some time after creation. The loop waits about
        // 2 seconds at most, 100 tries of 20 ms, and sets node back to -1 while the file is not
        // readable so that it tries again.
        for (int tries = 0; tries < 100 && node < 0; ++tries) {
            if (DIR* dir = ::opendir(folder.c_str())) {
                while (dirent* entry = ::readdir(dir)) {
                    if (std::strncmp(entry->d_name, "event", 5) == 0) node = std::atoi(entry->d_name + 5);
                }
                ::closedir(dir);
            }
            const std::string path = "/dev/input/event" + std::to_string(node);
            if (node >= 0 && ::access(path.c_str(), R_OK) != 0) node = -1;
            if (node < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (node < 0) {
        ::ioctl(fd, UI_DEV_DESTROY);
        ::close(fd);
        return -1;
    }
    devices_[node] = fd;
    return node;
}

void UinputRig::Unplug(int node) {
    const auto found = devices_.find(node);
    if (found == devices_.end()) return;
    ::ioctl(found->second, UI_DEV_DESTROY);
    ::close(found->second);
    devices_.erase(found);
    const std::string path = "/dev/input/event" + std::to_string(node);
    // Waits up to about 2 seconds for the node to vanish, so that a caller polling next does not
    // still find it.
    for (int tries = 0; tries < 100 && ::access(path.c_str(), F_OK) == 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void UinputRig::Send(int node, int type, int code, int32_t value) {
    const auto found = devices_.find(node);
    // A failed assertion leaves only this method; the calling test runs on, marked as failed.
    ASSERT_NE(found, devices_.end());
    input_event events[2] = {};
    events[0].type = static_cast<uint16_t>(type);
    events[0].code = static_cast<uint16_t>(code);
    events[0].value = value;
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;
    ASSERT_EQ(::write(found->second, events, sizeof events), static_cast<ssize_t>(sizeof events));
}

}  // namespace gamepad_test
