// Speak and SpeakStop against a stand-in espeak: what the program receives, how speech is stopped,
// and that no thread, process or zombie outlives a stop or the library.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "voxlet_fixture.h"

namespace voxlet_test {
namespace {

using Args = std::vector<std::string>;

TEST_F(VoxletTest, LoadingStartsNoThreadAndNoSpeech) {
    WriteStandIn(StandIn::kQuick);
    EXPECT_EQ(ThreadCount(), threads_at_start_);
    // Nothing to stop: does nothing and returns 0, however often.
    EXPECT_EQ(speak_stop_(), 0.0);
    EXPECT_EQ(speak_stop_(), 0.0);
    EXPECT_TRUE(ThreadsBackToStart());
    EXPECT_TRUE(Calls().empty()) << "espeak ran before anything was spoken";
    EXPECT_TRUE(NoChildren());
}

// Every text reaches espeak as the one argument after "--", byte for byte, and nothing in it is
// run by a shell: the files the embedded commands would create never appear.
TEST_F(VoxletTest, TextReachesEspeakUnchangedAsOneArgument) {
    WriteStandIn(StandIn::kQuick);
    const std::string marker = Work().File("ran");
    const std::vector<std::string> texts = {
        "Welcome to \"Vespertune\". It's 'quoted'.",
        "$HOME and ${PATH} and $(touch " + marker + "-dollar)",
        "back `touch " + marker + "-backquote` quotes",
        "done; touch " + marker + "-semicolon",
        "a && touch " + marker + "-and | cat > " + marker + "-pipe",
        "back\\slash \\n \\\\",
        "line one\nline two\n",
        "Gr\xc3\xbc\xc3\x9f"
        "e, \xe6\x9d\xb1\xe4\xba\xac \xe2\x99\xaa",
        "-v en",
        "--help",
        "  padded\ttabs  ",
        "",
    };
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE("text " + std::to_string(i) + ": " + texts[i]);
        // The caller may reuse its buffer as soon as Speak returns.
        std::vector<char> buffer(texts[i].begin(), texts[i].end());
        buffer.push_back('\0');
        ASSERT_EQ(speak_(buffer.data()), 0.0);
        std::memset(buffer.data(), 'X', buffer.size() - 1);

        const std::vector<Call> calls = WaitForCalls(i + 1);
        ASSERT_EQ(calls.size(), i + 1);
        EXPECT_EQ(calls[i].args, (Args{"--", texts[i]}));
    }
    EXPECT_EQ(speak_stop_(), 0.0);
    for (const char* suffix : {"-dollar", "-backquote", "-semicolon", "-and", "-pipe"}) {
        struct stat st;
        EXPECT_NE(stat((marker + suffix).c_str(), &st), 0) << "a command inside a text ran: " << suffix;
    }
}

TEST_F(VoxletTest, NullTextIsSpokenAsTheEmptyText) {
    WriteStandIn(StandIn::kQuick);
    ASSERT_EQ(speak_("before"), 0.0);
    WaitForCalls(1);
    ASSERT_EQ(speak_(nullptr), 0.0);
    const std::vector<Call> calls = WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].args, (Args{"--", ""}));
}

// Stopping silences speech in progress: SIGTERM to the process group, SIGKILL for a process that
// outlives the grace time; the thread is joined and forgotten, nothing is left behind.
class SpeakStopTest : public VoxletTest, public ::testing::WithParamInterface<StandIn> {};

TEST_P(SpeakStopTest, EndsTheSpeakingProcessAndJoinsTheThread) {
    WriteStandIn(GetParam());
    ASSERT_EQ(speak_("A long sentence that keeps going."), 0.0);
    const std::vector<Call> calls = WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    const pid_t pid = calls[0].pid;
    EXPECT_FALSE(ProcessGone(pid)) << "the stand-in should still be speaking";
    EXPECT_EQ(ThreadCount(), threads_at_start_ + 1) << "one thread waits for the speech";

    EXPECT_EQ(speak_stop_(), 0.0);
    EXPECT_TRUE(ProcessGone(pid));
    EXPECT_TRUE(NoChildren()) << "a speech process was left running or unreaped";
    EXPECT_TRUE(ThreadsBackToStart());
    EXPECT_EQ(speak_stop_(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(StandIns, SpeakStopTest,
                         ::testing::Values(StandIn::kSpeaking, StandIn::kIgnoresTerm),
                         [](const ::testing::TestParamInfo<StandIn>& info) {
                             return info.param == StandIn::kSpeaking ? "EndsOnTerm" : "IgnoresTerm";
                         });

// A game that ignores SIGCHLD has its children reaped for it: the library's wait then ends in
// ECHILD, which it takes as the end of the speech.
TEST_F(VoxletTest, WorksWhenTheGameIgnoresSigchld) {
    struct IgnoreSigchld {
        struct sigaction old {};
        IgnoreSigchld() {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGCHLD, &ignore, &old);
        }
        ~IgnoreSigchld() { sigaction(SIGCHLD, &old, nullptr); }
    } ignoring;

    WriteStandIn(StandIn::kSpeaking);
    ASSERT_EQ(speak_("ignored children"), 0.0);
    const pid_t speaking = WaitForCalls(1).at(0).pid;
    EXPECT_EQ(speak_stop_(), 0.0);
    // The kernel reaps an ignored child just after it wakes the waiter, so the id may linger briefly.
    EXPECT_TRUE(WaitUntil([&] { return ProcessGone(speaking); }));

    WriteStandIn(StandIn::kQuick);
    ASSERT_EQ(speak_("ends by itself"), 0.0);
    const pid_t quick = WaitForCalls(2).at(1).pid;
    EXPECT_TRUE(WaitUntil([&] { return ProcessGone(quick); }));
    EXPECT_EQ(speak_stop_(), 0.0);
    EXPECT_TRUE(NoChildren());
    EXPECT_TRUE(ThreadsBackToStart());
}

TEST_F(VoxletTest, SecondSpeakEndsTheFirstBeforeItStarts) {
    WriteStandIn(StandIn::kSpeaking);
    ASSERT_EQ(speak_("first"), 0.0);
    const pid_t first = WaitForCalls(1).at(0).pid;
    ASSERT_EQ(speak_("second"), 0.0);
    // The first process was ended and reaped inside the second Speak.
    EXPECT_TRUE(ProcessGone(first));

    const std::vector<Call> calls = WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (Args{"--", "first"}));
    EXPECT_EQ(calls[1].args, (Args{"--", "second"}));
    EXPECT_NE(calls[0].pid, calls[1].pid);
    EXPECT_FALSE(ProcessGone(calls[1].pid));

    EXPECT_EQ(speak_stop_(), 0.0);
    EXPECT_TRUE(ProcessGone(calls[1].pid));
    EXPECT_TRUE(NoChildren());
    EXPECT_TRUE(ThreadsBackToStart());
}

// Speech that ended by itself, speech still going and stops in between, in any order: each
// Speak joins what came before, and the closing stop leaves no thread, process or zombie.
TEST_F(VoxletTest, AnySequenceEndingInStopLeavesNothingBehind) {
    WriteStandIn(StandIn::kQuick);
    ASSERT_EQ(speak_("one"), 0.0);
    ASSERT_TRUE(WaitUntil([&] { return Calls().size() == 1 && ProcessGone(Calls()[0].pid); }));
    ASSERT_EQ(speak_("two"), 0.0);
    WaitForCalls(2);
    EXPECT_EQ(speak_stop_(), 0.0);
    EXPECT_TRUE(ThreadsBackToStart());

    WriteStandIn(StandIn::kSpeaking);
    ASSERT_EQ(speak_("three"), 0.0);
    WaitForCalls(3);
    ASSERT_EQ(speak_("four"), 0.0);
    ASSERT_EQ(speak_("five"), 0.0);
    EXPECT_EQ(speak_stop_(), 0.0);
    EXPECT_EQ(speak_stop_(), 0.0);

    for (const Call& call : Calls()) EXPECT_TRUE(ProcessGone(call.pid)) << call.pid;
    EXPECT_TRUE(NoChildren());
    EXPECT_TRUE(ThreadsBackToStart());
}

// A stop right after Speak usually lands before the thread has spawned espeak; whichever way the
// race goes, no speech process survives the stop.
TEST_F(VoxletTest, StopRightAfterSpeakLeavesNoProcess) {
    WriteStandIn(StandIn::kSpeaking);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(speak_("quick"), 0.0);
        ASSERT_EQ(speak_stop_(), 0.0);
        ASSERT_TRUE(NoChildren()) << "round " << i;
    }
    for (const Call& call : Calls()) EXPECT_TRUE(ProcessGone(call.pid)) << call.pid;
    EXPECT_TRUE(ThreadsBackToStart());
}

// Without espeak on PATH, Speak still succeeds, the thread ends quietly, and speech works again
// once the program is back.
TEST_F(VoxletTest, MissingEspeakIsQuietAndRecoverable) {
    SetPath(Bin().Path());
    const std::string output = Work().File("output");
    const int saved_out = dup(STDOUT_FILENO);
    const int saved_err = dup(STDERR_FILENO);
    const int sink = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(sink, 0);
    dup2(sink, STDOUT_FILENO);
    dup2(sink, STDERR_FILENO);
    const double result = speak_("nobody will hear this");
    const bool thread_ended = ThreadsBackToStart();
    const double stopped = speak_stop_();
    dup2(saved_out, STDOUT_FILENO);
    dup2(saved_err, STDERR_FILENO);
    close(saved_out);
    close(saved_err);
    close(sink);

    EXPECT_EQ(result, 0.0);
    EXPECT_TRUE(thread_ended);
    EXPECT_EQ(stopped, 0.0);
    EXPECT_EQ(tessel_test::ReadFileText(output), "");
    EXPECT_TRUE(NoChildren());

    WriteStandIn(StandIn::kQuick);
    ASSERT_EQ(speak_("back again"), 0.0);
    const std::vector<Call> calls = WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (Args{"--", "back again"}));
}

// espeak runs with standard input from /dev/null and none of the game's other descriptors.
TEST_F(VoxletTest, EspeakInheritsNoDescriptorOfTheGame) {
    const std::string list = Work().File("fds");
    const std::string script =
        "#!/bin/sh\nls -l /proc/$$/fd/ > '" + list + ".tmp'\nmv '" + list + ".tmp' '" + list + "'\n";
    tessel_test::WriteFileText(Bin().File("espeak"), script);
    chmod(Bin().File("espeak").c_str(), 0755);
    const int game_file = open(Work().File("save.ini").c_str(), O_WRONLY | O_CREAT, 0644);  // no O_CLOEXEC
    ASSERT_GE(game_file, 3);

    ASSERT_EQ(speak_("descriptors"), 0.0);
    ASSERT_TRUE(WaitUntil([&] { return access(list.c_str(), F_OK) == 0; }));
    close(game_file);
    const std::string fds = tessel_test::ReadFileText(list);
    EXPECT_NE(fds.find(" 0 -> /dev/null"), std::string::npos) << fds;
    EXPECT_EQ(fds.find("save.ini"), std::string::npos) << fds;
}

TEST_F(VoxletTest, EspeakLeadsAProcessGroupOfItsOwn) {
    WriteStandIn(StandIn::kSpeaking);
    ASSERT_EQ(speak_("group"), 0.0);
    const pid_t pid = WaitForCalls(1).at(0).pid;
    EXPECT_EQ(getpgid(pid), pid);
    EXPECT_NE(getpgid(pid), getpgrp());
}

// Unloading the library mid-speech stops the speech first: no thread runs code that is gone.
TEST_F(VoxletTest, UnloadingStopsSpeechInProgress) {
    WriteStandIn(StandIn::kSpeaking);
    ASSERT_EQ(speak_("still talking when the library goes"), 0.0);
    const pid_t pid = WaitForCalls(1).at(0).pid;
    Unload();
    EXPECT_TRUE(ProcessGone(pid));
    EXPECT_TRUE(NoChildren());
    EXPECT_TRUE(ThreadsBackToStart());
}

}  // namespace
}  // namespace voxlet_test
