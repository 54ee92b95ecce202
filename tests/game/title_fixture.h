// The game started on its title layout: the title room with the persistent controller and the
// title, the game room after it, the speech library loaded as the game's extension with a stand-in
// espeak first on PATH, one pad of the input suite's device-file rig, a pinned random seed, and
// frames run back to back.
#pragma once

#include <gtest/gtest.h>
#include <linux/input.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/builtin_variables.h"
#include "game/game_code.h"
#include "game/game_functions.h"
#include "game_fixture.h"
#include "input/evdev_fixture.h"
#include "input/io_state.h"
#include "run/run_frame.h"
#include "support/waiting.h"

namespace game_test {

constexpr uint32_t kSeed = 4242;

// The game window's client size as the X server reports it.
std::pair<int, int> ClientSizeFromServer();

// A pad with both sticks and the test pad's buttons. The sticks run -128..128 with no flat, so
// opposite pushes read exactly opposite values.
inline gamepad_test::DeviceSpec TwoStickPad() {
    gamepad_test::DeviceSpec spec = gamepad_test::TestPad();
    spec.abs = {{ABS_X, 0, -128, 128, 0, 0},  {ABS_Y, 0, -128, 128, 0, 0}, {ABS_RX, 0, -128, 128, 0, 0},
                {ABS_RY, 0, -128, 128, 0, 0}, {ABS_HAT0X, 0, -1, 1, 0, 0}, {ABS_HAT0Y, 0, -1, 1, 0, 0}};
    return spec;
}

class TitleRun : public GameRun {
protected:
    void SetUp() override {
        GameRun::SetUp();
        const char* path = std::getenv("PATH");
        old_path_ = path ? path : "";
        bin_ = work_.Path() + "/bin";
        mkdir(bin_.c_str(), 0755);
        // Each run notes its id and then its text (the last argument), so that a test that sees
        // the text finds the id too, then "speaks" until stopped.
        tessel_test::WriteFileText(
            bin_ + "/espeak", "#!/bin/sh\nfor a in \"$@\"; do last=$a; done\necho $$ >> '" + work_.Path() +
                                  "/pids'\nprintf '%s\\n' \"$last\" >> '" + work_.Path() +
                                  "/spoken'\nexec sleep 30\n");
        chmod((bin_ + "/espeak").c_str(), 0755);
        setenv("PATH", (bin_ + ":" + old_path_).c_str(), 1);
        setenv("TESSEL_RANDOM_SEED", std::to_string(kSeed).c_str(), 1);
        mkdir((work_.Path() + "/assets").c_str(), 0755);
        std::ifstream library(VOXLET_LIBRARY_PATH, std::ios::binary);
        std::ofstream(work_.Path() + "/assets/voxlet.so", std::ios::binary) << library.rdbuf();
        // The pad's own layout with the right stick added (the automatic one maps only the left).
        setenv("SDL_GAMECONTROLLERCONFIG",
               "03000000341200007856000001000000,Two Stick Pad,platform:linux,a:b0,b:b1,x:b3,y:b2,"
               "leftshoulder:b4,rightshoulder:b5,guide:b8,start:b7,leftstick:b9,rightstick:b10,dpup:h0.1,"
               "dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,righty:a3,back:b6,",
               1);
        rig_.Attach();
        node_ = rig_.Plug(TwoStickPad());
    }
    void TearDown() override {
        IO_ClearKeys();
        GameRun::TearDown();
        for (pid_t pid : SpeechPids()) kill(pid, SIGKILL);
        setenv("PATH", old_path_.c_str(), 1);
        unsetenv("TESSEL_RANDOM_SEED");
        unsetenv("SDL_GAMECONTROLLERCONFIG");
    }

    bool StartTitle() {
        GameLayout layout;
        layout.title = true;
        if (!Start(layout)) return false;
        Run_FramePacing = false;
        return true;
    }

    static void Frames(int count) {
        for (int i = 0; i < count; ++i) Run_Frame();
    }
    // A key down before the next frame and up after it: pressed in exactly that step.
    static void Tap(const std::vector<int>& keys) {
        for (int key : keys) IO_KeyDownEvent(key);
        Run_Frame();
        for (int key : keys) IO_KeyUpEvent(key);
    }

    static CInstance* First(int32_t object) { return Instance_FindForObjectOrId(object); }
    static double Var(CInstance* instance, const GameCodeNameRecord& variable) {
        return game::Read(instance, variable).Real();
    }
    static double Global(const GameCodeNameRecord& variable) { return game::ReadGlobal(variable).Real(); }

    // The texts the stand-in was given, in order.
    std::vector<std::string> Spoken() const {
        std::vector<std::string> lines;
        std::ifstream in(work_.Path() + "/spoken");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::vector<pid_t> SpeechPids() const {
        std::vector<pid_t> pids;
        std::ifstream in(work_.Path() + "/pids");
        for (pid_t pid; in >> pid;) pids.push_back(pid);
        return pids;
    }
    // Speech starts on the library's thread: waits for the count of texts.
    std::vector<std::string> WaitForSpoken(size_t count) const {
        tessel_test::WaitUntil([&] { return Spoken().size() >= count; });
        return Spoken();
    }
    static bool Ended(pid_t pid) { return kill(pid, 0) == -1 && errno == ESRCH; }

    void SendAxis(int code, int32_t value) { rig_.Send(node_, EV_ABS, code, value); }
    void SendButton(int code, int32_t value) { rig_.Send(node_, EV_KEY, code, value); }

    gamepad_test::FileRig rig_;
    int node_ = -1;
    std::string bin_, old_path_;
};

}  // namespace game_test
