// Joining the arguments, splitting the command line into the parameter list, the options, and
// the restart line a game's "-exit" file makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "runner/command_line.h"
#include "runner/startup.h"

namespace {

// Feeds command lines to the parser and checks the two things it fills, the parameter list and
// RunnerOptions, then checks the line that a restart writes for the same parser. All of these are
// globals that outlive a test, so the tests parse again or reset them before checking. Parameters
// copies the words into strings, which makes the list comparable as a whole and independent of the
// next parse.
std::vector<std::string> Parameters() {
    std::vector<std::string> words;
    for (int i = 0; i < Runner_GetParameterCount(); ++i) words.emplace_back(Runner_GetParameter(i));
    return words;
}

TEST(JoinArguments, QuotesArgumentsWithBlanksAndEndsEachWithOne) {
    // The program name is left out. A tab counts as a blank, so "a\tb" is quoted too, and the last
    // argument also gets its closing blank.
    const char* argv[] = {"prog", "-debug", "my game.unx", "a\tb"};
    EXPECT_EQ(Runner_JoinArguments(4, argv), "-debug \"my game.unx\" \"a\tb\" ");
    const char* none[] = {"prog"};
    EXPECT_EQ(Runner_JoinArguments(1, none), "");
}

TEST(ParseCommandLine, SplitsWordsIntoTheParameterList) {
    // Control bytes separate words as blanks do, while bytes above 0x7F belong to the word. Quotes
    // group without ending a word, so a"b c"d becomes "ab cd". A "-game" at the end still takes an
    // argument, recorded as an empty word. The \x01 literal is split because the hex escape would
    // otherwise swallow the c.
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"-game game.unx", {"-game", "game.unx"}},
        {"  a\t\tb\x01"
         "c ",
         {"a", "b", "c"}},
        {"-game \"my game.unx\" x", {"-game", "my game.unx", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\xc3\xa9t\xc3\xa9 \xff", {"\xc3\xa9t\xc3\xa9", "\xff"}},
        {"-game", {"-game", ""}},
        {"", {}},
    };
    for (const Case& c : cases) {
        Runner_ParseCommandLine(c.text);
        EXPECT_EQ(Parameters(), c.words) << c.text;
    }
    // Null parses like an empty line, and asking for a word beyond the list gives null, not an
    // empty string.
    Runner_ParseCommandLine(nullptr);
    EXPECT_EQ(Runner_GetParameterCount(), 0);
    EXPECT_EQ(Runner_GetParameter(0), nullptr);
}

TEST(ParseCommandLine, KeepsEveryWordWholeWhateverItsLengthOrCount) {
    std::string longWord(10000, 'x');
    std::string text = longWord;
    for (int i = 0; i < 250; ++i) text += " w" + std::to_string(i);
    Runner_ParseCommandLine(text.c_str());
    // The long word and the 250 short ones make 251, so "w249" sits at index 250.
    ASSERT_EQ(Runner_GetParameterCount(), 251);
    EXPECT_EQ(Runner_GetParameter(0), longWord);
    EXPECT_STREQ(Runner_GetParameter(250), "w249");
}

TEST(ParseCommandLine, MatchesWholeOptionNamesOnly) {
    // Covers a shortened name, a lengthened one, a different case and a shortened "-gam"; none may
    // switch anything on.
    Runner_ParseCommandLine("-debu -debugx -Debug -gam x");
    EXPECT_FALSE(RunnerOptions.debug);
    EXPECT_EQ(RunnerOptions.gameFile, "");
    // With "-debug" first both options count, and of two "-game" options the last one wins.
    Runner_ParseCommandLine("-debug -game a.unx -game b.unx");
    EXPECT_TRUE(RunnerOptions.debug);
    EXPECT_EQ(RunnerOptions.debugOverlayFlags, 2);
    EXPECT_EQ(RunnerOptions.gameFile, "b.unx");
    // A "-debug" after a "-game" of the same pass is not honoured.
    Runner_ParseCommandLine("-game a.unx -debug");
    EXPECT_FALSE(RunnerOptions.debug);
}

TEST(ParseCommandLine, ReadsArgumentsAndNumbers) {
    // "-profiledump" takes two arguments, a file and a frame count. Number reading stops at the
    // first character that is not a digit, so "7x" gives 7.
    Runner_ParseCommandLine(
        "-inawindow -noaudio -profiledump prof.txt 120 -sleepmargin 7x -exit next.unx "
        "-record rec.bin -audiodebug");
    EXPECT_TRUE(RunnerOptions.inAWindow);
    EXPECT_TRUE(RunnerOptions.noAudio);
    EXPECT_EQ(RunnerOptions.profileDumpFile, "prof.txt");
    EXPECT_EQ(RunnerOptions.profileDumpFrames, 120);
    EXPECT_EQ(RunnerOptions.sleepMargin, 7);
    EXPECT_EQ(RunnerOptions.exitFile, "next.unx");
    EXPECT_TRUE(RunnerOptions.record);
    EXPECT_EQ(RunnerOptions.recordFile, "rec.bin");
    EXPECT_EQ(RunnerOptions.debugOverlayFlags, 16);
    EXPECT_FALSE(RunnerOptions.networkDebug);
    // The per-pass switches start clear again; the next game is the pass's own.
    Runner_ParseCommandLine("-game x.unx");
    EXPECT_FALSE(RunnerOptions.inAWindow);
    EXPECT_FALSE(RunnerOptions.record);
    EXPECT_EQ(RunnerOptions.exitFile, "");
}

TEST(ParseCommandLine, TheDebuggerOptionsEachTurnTheLinkOn) {
    struct Case {
        const char* line;
        bool wait;
        int32_t ping;
    } cases[] = {{"-debugger", false, 0}, {"-debuggerwait", true, 0}, {"-debuggerping 7001", false, 7001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Starts each case from default options, so the link can only have been turned on by this
        // case's own line.
        RunnerOptions = RunnerOptionsState{};
        Runner_ParseCommandLine(c.line);
        EXPECT_TRUE(RunnerOptions.debugger);
        EXPECT_EQ(RunnerOptions.debuggerWait, c.wait);
        EXPECT_EQ(RunnerOptions.debuggerPingPort, c.ping);
    }
    RunnerOptions = RunnerOptionsState{};
    // Both words share a beginning with "-debugger", yet neither may turn the link on.
    Runner_ParseCommandLine("-debug -debuggerx");
    EXPECT_FALSE(RunnerOptions.debugger) << "off unless asked for";
}

TEST(PrepareRestart, HandsOverExactlyTheTwoWords) {
    RestartRequested = false;
    PendingGameFile = "next game.unx";
    Runner_PrepareRestart();
    EXPECT_TRUE(RestartRequested);
    EXPECT_EQ(CommandLine, "-game \"next game.unx\"");
    // Parses the written line back: the quotes keep the blank inside the name, so two words come
    // out and not three.
    Runner_ParseCommandLine(CommandLine.c_str());
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"-game", "next game.unx"}));

    // A quote in the name would split it into further words, some perhaps options.
    RestartRequested = false;
    CommandLine = "unchanged";
    // Put between quotes as it stands, this name would parse as -game, a, -exit, b. The request is
    // refused: the command line stays as it was and the pending name is cleared.
    PendingGameFile = "a\" -exit \"b";
    Runner_PrepareRestart();
    EXPECT_FALSE(RestartRequested);
    EXPECT_EQ(CommandLine, "unchanged");
    EXPECT_EQ(PendingGameFile, "");

    // An empty pending name means there is no next game, so no restart is requested.
    PendingGameFile.clear();
    Runner_PrepareRestart();
    EXPECT_FALSE(RestartRequested);
}

}  // namespace
