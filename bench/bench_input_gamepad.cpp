// The per-step gamepad poll over 32 slots with 4 pads plugged in, against a plain loop making the
// same access and read calls (goal: within 1.3x); the mapped translation of one pad against a
// plain loop that reads the same mapping records and fills 25 buttons and 4 axes the same way
// (goal: within 1.5x); and a game's per-step queries of 32 pads (4 axes and 16 buttons each, 640
// calls through Builtin_Call, one pad connected) against the same calls to a handler that reads
// both arguments and asks the pad directly (goal: within 1.2x, and below 15 us per step).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/memory_manager.h"
#include "input/evdev_backend.h"
#include "input/evdev_joystick.h"
#include "input/gamepad.h"
#include "input/gamepad_builtins.h"
#include "input/gamepad_mapping.h"
#include "input/gamepad_poll.h"

namespace {

// Measures the gamepad driver without hardware, by putting a fake evdev backend under it. Rig
// makes a temporary folder with one empty file per pad and starts the driver on it; the backend
// answers each open with a pipe, and Feed writes events into the pipes for the poll to read.
// Translation skips the driver and applies a mapping to fixed raw values. ScriptQueries sends the
// same queries through the built-in table, either to the real handlers or to small peers. Each
// figure is meant to be read beside the plain loop or peer that follows it.
constexpr int kPads = 4;
constexpr int kEventsPerStep = 6;

// The benchmarks build a new Rig or Translation on every run, so the flag keeps the memory manager
// from being initialised again.
void InitOnce() {
    static bool ready = false;
    if (!ready) MemoryManager_Init();
    ready = true;
}

// The driver's console lines would mix with the results.
template <typename Run>
void Silently(Run run) {
    // The redirection works on descriptor 1, below the stdio buffer. This flush sends earlier
    // results to the real output first; the one after run() pushes the driver's lines into
    // /dev/null before the output is restored.
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    run();
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    ::close(null);
}

void SetBit(void* bits, int size, int bit) {
    // Bits beyond the caller's buffer are dropped. BTN_SOUTH is 304, so it sets bit 0 of byte 38.
    if (bit < size * 8) static_cast<uint8_t*>(bits)[bit >> 3] |= static_cast<uint8_t>(1 << (bit & 7));
}

// Pads answering as a twelve-button, two-stick, one-hat device; events come through pipes.
class BenchBackend final : public EvdevBackend {
public:
    // The path is only tested for existence. The read end of a new pipe stands in for the device,
    // and the write end is kept under it for Feed. Both ends are non-blocking, so reading an empty
    // pipe returns at once, as an idle device would.
    int Open(const char* path) override {
        if (::access(path, F_OK) != 0) return -1;
        int ends[2];
        if (::pipe2(ends, O_NONBLOCK) != 0) return -1;
        write_ends[ends[0]] = ends[1];
        return ends[0];
    }
    // Takes a descriptor that Open returned. The write end is found through the map, so its entry
    // is erased only after both ends are closed.
    void Close(int fd) override {
        ::close(fd);
        ::close(write_ends[fd]);
        write_ends.erase(fd);
    }
    bool Exists(const char* path) override { return ::access(path, F_OK) == 0; }
    // Type 0 asks which kinds of event the device has; EV_KEY and EV_ABS then ask for the codes of
    // that kind. Any other type gets all zeros.
    int GetBits(int, int type, void* bits, int size) override {
        std::memset(bits, 0, size);
        if (type == 0) {
            SetBit(bits, size, EV_KEY);
            SetBit(bits, size, EV_ABS);
        } else if (type == EV_KEY) {
            for (int i = 0; i < 12; ++i) SetBit(bits, size, BTN_SOUTH + i);
        } else if (type == EV_ABS) {
            for (int code : {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ, ABS_HAT0X, ABS_HAT0Y})
                SetBit(bits, size, code);
        }
        return size;
    }
    int GetName(int, char* name, int size) override {
        std::snprintf(name, size, "Bench Pad");
        // The nine characters of the name plus the terminating zero.
        return 10;
    }
    int GetId(int, input_id* id) override {
        *id = {3, 0x1234, 0x7b56, 1};
        return 0;
    }
    int GetAbs(int, int code, input_absinfo* info) override {
        *info = {};
        // The hat codes lie above the six stick and trigger codes, so one comparison separates
        // them: hats report -1 to 1, the others the full 16-bit range.
        info->minimum = code >= ABS_HAT0X ? -1 : -32768;
        info->maximum = code >= ABS_HAT0X ? 1 : 32767;
        return 0;
    }
    int SetNonBlocking(int) override { return 0; }
    long Read(int fd, void* buffer, size_t size) override { return ::read(fd, buffer, size); }

    std::map<int, int> write_ends;  // read end -> write end
};

// The driver is given the address of backend, so a Rig must stay where it was built until its
// destructor has detached it.
struct Rig {
    BenchBackend backend;
    std::string root;
    std::vector<input_event> events;

    int pads;

    explicit Rig(int pad_count = kPads) : pads(pad_count) {
        InitOnce();
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char folder[] = "/tmp/bench-gamepad-XXXXXX";
        root = ::mkdtemp(folder);
        for (int n = 0; n < pads; ++n) {
            // Empty files are enough, since the backend looks only at whether they exist. Four
            // pads give event0, event8, event16 and event24.
            if (FILE* f = std::fopen((root + "/event" + std::to_string(n * 8)).c_str(), "w")) std::fclose(f);
        }
        static const char kLine[] =
            "03000000341200007b56000001000000,Bench Pad,a:b0,b:b1,x:b3,y:b2,back:b6,start:b7,guide:b8,"
            "leftshoulder:b4,rightshoulder:b5,lefttrigger:a2,righttrigger:a5,leftx:a0,lefty:a1,rightx:a3,"
            "righty:a4,"
            "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,platform:Linux";
        // The length leaves out the terminating zero.
        GamepadMapping_AddFromText(kLine, sizeof kLine - 1);
        // The folder and backend have to be set before Gamepad_Init, or the driver would start
        // without them.
        Evdev_SetDevices(root.c_str(), &backend);
        Silently([] {
            Gamepad_Init();
            Gamepad_Update();
        });
        for (int i = 0; i < kEventsPerStep; ++i) {
            input_event e{};
            // Even entries move axes 0, 1 and 2 to 0, 2000 and 4000; odd entries are key events
            // for BTN_SOUTH + 1, + 3 and + 5.
            e.type = i % 2 ? EV_KEY : EV_ABS;
            e.code = static_cast<uint16_t>(i % 2 ? BTN_SOUTH + i : ABS_X + i / 2);
            e.value = i * 1000;
            events.push_back(e);
        }
    }
    ~Rig() {
        // The driver quits while its backend is still attached, and the backend is detached before
        // this object goes away. The files are removed before the folder because rmdir accepts
        // only an empty one.
        Silently(Gamepad_Quit);
        Evdev_SetDevices(nullptr, nullptr);
        for (int n = 0; n < pads; ++n) ::unlink((root + "/event" + std::to_string(n * 8)).c_str());
        ::rmdir(root.c_str());
    }
    // Gives each open pad the same six events. Every call has to be followed by something that
    // drains the pipes: they do not block, so a full one makes the write fail and ends the
    // process.
    void Feed() {
        for (const auto& [read_end, write_end] : backend.write_ends) {
            if (::write(write_end, events.data(), events.size() * sizeof(input_event)) < 0) std::abort();
        }
    }
};

void BM_GamepadUpdate(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        // Feeding is timed here and in the plain loop alike, so the ratio between them includes
        // the same pipe writes.
        rig.Feed();
        Gamepad_Update();
    }
}
BENCHMARK(BM_GamepadUpdate);

// The same calls without the driver: an existence test and a draining read per open pad, and
// one existence test of a free slot per step.
void BM_PlainAccessReadLoop(benchmark::State& state) {
    Rig rig;
    // Paths and descriptors are copied out before timing, so the loop does not go through the
    // driver's slots. The descriptors stay valid as long as the rig does.
    std::vector<std::pair<std::string, int>> open;
    for (int k = 0; k < kJoystickSlotCount; ++k) {
        if (Joystick_Slot(k)->IsOpen()) open.emplace_back(Joystick_Slot(k)->path, Joystick_Slot(k)->fd);
    }
    // Pad files are numbered in steps of eight, so event1 does not exist and this test takes the
    // failing path.
    const std::string free_path = rig.root + "/event1";
    // Room for 32 events against the six fed per step: the first read takes them all, and a second
    // finds the pipe empty and ends the loop.
    input_event buffer[32];
    for (auto _ : state) {
        rig.Feed();
        for (const auto& [path, fd] : open) {
            benchmark::DoNotOptimize(::access(path.c_str(), F_OK));
            while (::read(fd, buffer, sizeof buffer) > 0) benchmark::DoNotOptimize(buffer[0].value);
        }
        benchmark::DoNotOptimize(::access(free_path.c_str(), F_OK));
    }
}
BENCHMARK(BM_PlainAccessReadLoop);

// Raw values and a mapped pad with no device behind them. The device borrows the three arrays, so
// the object must not be copied or moved.
struct Translation {
    JoystickDevice device;
    uint8_t buttons[12] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
    int16_t axes[6] = {-32768, -1000, 0, 1000, 20000, 32767};
    // Bits 1 and 2 together, a hat pushed up and right. Masks 1 and 2 then give 1.0, masks 4 and 8
    // give 0.0.
    int32_t hats[1] = {3};
    CGamepad pad{16, 4};

    Translation() {
        InitOnce();
        device.buttonCount = 12;
        device.axisCount = 6;
        device.hatCount = 1;
        device.buttons = buttons;
        device.axes = axes;
        device.hats = hats;
        pad.TestMapping(
            "g,Bench Pad,a:b0,b:b1,x:b3,y:b2,back:b6,start:b7,guide:b8,leftshoulder:b4,rightshoulder:b5,"
            "lefttrigger:a2,righttrigger:a5,leftx:a0,lefty:-a1~,rightx:a3,righty:a4,dpup:h0.1,dpright:h0.2,"
            "dpdown:h0.4,dpleft:h0.8");
        Gamepad_ApplyMapping(&pad, device);
    }
    ~Translation() {
        // The device is declared first and so destroyed last, after the arrays. Clearing the
        // pointers keeps it from ending with the addresses of memory it does not own.
        device.buttons = nullptr;
        device.axes = nullptr;
        device.hats = nullptr;
    }
};

void BM_ApplyMapping(benchmark::State& state) {
    Translation t;
    for (auto _ : state) {
        Gamepad_ApplyMapping(&t.pad, t.device);
        benchmark::DoNotOptimize(t.pad.currentButtons[0]);
    }
}
BENCHMARK(BM_ApplyMapping);

// Reads the same records (kind, index, flags), splits axes into button halves, masks hats and
// fills 25 buttons and 4 axes into the pad's arrays.
void BM_PlainMappingLoop(benchmark::State& state) {
    Translation t;
    const GamepadMapping& m = *t.pad.mapping;
    // Sized for the case where no raw input is claimed: 17 mapped plus 12 raw buttons make 29, and
    // 4 mapped plus 6 raw axes make 10.
    float buttons[29], axes[10];
    for (auto _ : state) {
        bool claimed_b[12] = {}, claimed_a[6] = {};
        for (int b = 0; b < 17; ++b) {
            // Slots 0 to 15 and slot 20 feed buttons; 16 to 19 are the axes handled in the next
            // loop.
            const MappingSlot& s = m.slots[b < 16 ? b : 20];
            float v = 0;
            if (s.kind == 1 && s.index < 6) {
                // Moves an axis from -1..1 to 0..1 for use as a button: raw -32768 gives 0, raw 0
                // gives 0.5 and 32767 just under 1. Flag 4 reverses it. The axis is not marked as
                // claimed, so it can also be appended as a raw axis below.
                v = (t.axes[s.index] / 32768.0f + 1.0f) * 0.5f;
                if (s.flags & 4) v = 1.0f - v;
            } else if (s.kind == 2 && s.index < 12) {
                v = t.buttons[s.index] ? 1.0f : 0.0f;
                claimed_b[s.index] = true;
            } else if (s.kind == 3 && s.index < 1) {
                v = (t.hats[s.index] & s.hatMask) ? 1.0f : 0.0f;
            }
            buttons[b] = v;
        }
        for (int a = 0; a < 4; ++a) {
            const MappingSlot& s = m.slots[16 + a];
            float v = 0;
            if (s.kind == 1 && s.index < 6) {
                v = t.axes[s.index] / 32768.0f;
                if (s.flags & 4) v = -v;
                claimed_a[s.index] = true;
            }
            axes[a] = v;
        }
        // Raw inputs that no slot claimed are added after the mapped ones, in their device order,
        // and nb and na end as the counts to copy.
        int nb = 17, na = 4;
        for (int i = 0; i < 12; ++i) {
            if (!claimed_b[i]) buttons[nb++] = t.buttons[i];
        }
        for (int i = 0; i < 6; ++i) {
            if (!claimed_a[i]) axes[na++] = t.axes[i] / 32768.0f;
        }
        // The current values have to be saved as the previous ones before they are overwritten,
        // since a press is found by comparing the two.
        std::memcpy(t.pad.previousButtons, t.pad.currentButtons, sizeof(float) * nb);
        std::memcpy(t.pad.previousAxes, t.pad.currentAxes, sizeof(float) * na);
        std::memcpy(t.pad.currentButtons, buttons, sizeof(float) * nb);
        std::memcpy(t.pad.currentAxes, axes, sizeof(float) * na);
        benchmark::DoNotOptimize(t.pad.currentButtons[0]);
    }
}
BENCHMARK(BM_PlainMappingLoop);

// A game's per-step reading of every pad: the four stick axes and the sixteen layout buttons.
struct ScriptQueries {
    // One pad only, so the queries for the other slots take the path for a missing pad.
    Rig rig{1};
    int32_t axis_id = -1, button_id = -1;
    RValue args[2] = {RValue_Real(0), RValue_Real(0)};
    // These point into this same object, so a copy would still pass the original's arguments.
    RValue* pointers[2] = {&args[0], &args[1]};

    ScriptQueries(const char* axis_name, const char* button_name) {
        // Starts from an empty table whatever ran before. The real handlers and the peers are then
        // both registered, and the two names given choose which of them Step calls.
        Builtin_ClearTable();
        Silently([] {
            Gamepad_RegisterFunctions();
            Gamepad_Update();
        });
        Builtin_Register("peer_axis_value", PeerAxis, 2);
        Builtin_Register("peer_button_check_pressed", PeerButton, 2);
        Builtin_FindId(axis_name, &axis_id);
        Builtin_FindId(button_name, &button_id);
        if (axis_id < 0 || button_id < 0) std::abort();
    }
    ~ScriptQueries() { Builtin_ClearTable(); }

    // The peer: the same argument reads and pad query, without the code translation.
    static void PeerAxis(RValue& result, CInstance*, CInstance*, int, RValue* a) {
        // A slot without a pad answers 0. Subtracting the first script code gives a zero-based
        // axis: kScriptAxisFirst becomes 0, the next code 1.
        const CGamepad* pad = Gamepad_Get(Arg_GetInt32(a, 0));
        result.real = pad ? pad->AxisValue(Arg_GetInt32(a, 1) - kScriptAxisFirst) : 0.0;
        result.kind = kValueNumber;
    }
    static void PeerButton(RValue& result, CInstance*, CInstance*, int, RValue* a) {
        const CGamepad* pad = Gamepad_Get(Arg_GetInt32(a, 0));
        // The conditional binds last, so a missing pad and a button that is not pressed both give
        // 0.0.
        result.real = pad && pad->ButtonPressed(Arg_GetInt32(a, 1) - kScriptButtonFirst) ? 1.0 : 0.0;
        result.kind = kValueNumber;
    }

    // Makes one game step of queries. Only the numbers inside the prepared arguments change, and
    // the sum is returned so that the results are used.
    double Step() {
        double sum = 0;
        RValue result = RValue_Real(0);
        for (int pad = 0; pad < kJoystickSlotCount; ++pad) {
            args[0].real = pad;
            for (int axis = kScriptAxisFirst; axis <= kScriptAxisLast; ++axis) {
                args[1].real = axis;
                sum += Builtin_Call(nullptr, nullptr, result, 2, axis_id, pointers).real;
            }
            for (int button = kScriptButtonFirst; button <= kScriptButtonLast; ++button) {
                args[1].real = button;
                sum += Builtin_Call(nullptr, nullptr, result, 2, button_id, pointers).real;
            }
        }
        return sum;
    }
};

void BM_ScriptPadQueries(benchmark::State& state) {
    ScriptQueries queries("gamepad_axis_value", "gamepad_button_check_pressed");
    for (auto _ : state) benchmark::DoNotOptimize(queries.Step());
    // Twenty queries per slot, 4 axes and 16 buttons, so the rate reported is per call and not per
    // step.
    state.SetItemsProcessed(state.iterations() * kJoystickSlotCount * 20);
}
BENCHMARK(BM_ScriptPadQueries);

void BM_PeerPadQueries(benchmark::State& state) {
    // Differs from the benchmark above only in the two names, so both run the same Step loop and
    // the same dispatch.
    ScriptQueries queries("peer_axis_value", "peer_button_check_pressed");
    for (auto _ : state) benchmark::DoNotOptimize(queries.Step());
    state.SetItemsProcessed(state.iterations() * kJoystickSlotCount * 20);
}
BENCHMARK(BM_PeerPadQueries);

}  // namespace
