// A private sound server for the capture tests: its own runtime folder, a null sink, a 1 kHz sine
// played into it, and the sink's monitor to record from.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "openal_wave.h"

namespace mixer_test {

// A sound server of this process only: its own runtime folder, a null sink and a sine into it.
class SoundServer {
public:
    bool Start() {
        const std::string folder = WaveFolder() + "/pulse";
        mkdir(folder.c_str(), 0700);
        std::vector<std::string> env = {"PULSE_RUNTIME_PATH=" + folder, "HOME=" + WaveFolder(),
                                        "XDG_RUNTIME_DIR=" + folder, "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + SoundServerSocket();
        std::vector<std::string> args = {"pulseaudio",
                                         "-n",
                                         "--daemonize=no",
                                         "--use-pid-file=no",
                                         "--exit-idle-time=-1",
                                         "--disable-shm=yes",
                                         "--log-target=stderr",
                                         "--log-level=0",
                                         "-L",
                                         "module-null-sink sink_name=tessel_sink rate=48000",
                                         "-L",
                                         "module-sine sink=tessel_sink frequency=1000",
                                         "-L",
                                         protocol};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()) != 0) return false;
        struct stat info;
        for (int i = 0; i < 500; ++i) {
            if (stat(SoundServerSocket().c_str(), &info) == 0) return true;
            usleep(10000);
        }
        return false;
    }
    ~SoundServer() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        unlink(SoundServerSocket().c_str());
    }

private:
    pid_t m_pid = 0;
};

}  // namespace mixer_test
