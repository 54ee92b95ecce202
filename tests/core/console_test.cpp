/*
 * Captures standard output while text goes through the consoles, then compares it with what landed
 * in log files under a temporary folder. The log settings and the debugger callback live outside
 * the test objects, so the fixture resets them around its tests. Log setting 0 belongs to
 * TConsole(0) and the release console, setting 1 to TConsole(1) and the debug console. The error
 * stream console is tested without the fixture, because it gathers its text in a growing buffer
 * that the tests read back.
 */
#include "core/console.h"
#include "core/hooks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/test_support.h"

namespace {

using tessel_test::ReadFileText;
using tessel_test::TempDir;

// Each test gets both log-file settings off and a folder for log files; the settings are put back.
class ConsoleTest : public ::testing::Test {
protected:
    // Console_LogFile gives access to the live setting, so both values must be saved before they
    // are overwritten; the other order would save the cleared ones.
    void SetUp() override {
        saved_[0] = Console_LogFile(0);
        saved_[1] = Console_LogFile(1);
        Console_LogFile(0) = {};
        Console_LogFile(1) = {};
    }
    void TearDown() override {
        Console_LogFile(0) = saved_[0];
        Console_LogFile(1) = saved_[1];
        // Unlike the log settings this hook is not saved; it goes back to the do-nothing function,
        // so a test's own callback cannot receive text from a later test.
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
    }
    void SetLog(int selector, const std::string& name) {
        Console_LogFile(selector) = {true, dir_.File(name)};
    }
    std::string Log(const std::string& name) const { return ReadFileText(dir_.File(name)); }

    // GoogleTest allows one standard output capture at a time, so each start needs its EndCapture
    // before the next start.
    static void StartCapture() { ::testing::internal::CaptureStdout(); }
    static std::string EndCapture() { return ::testing::internal::GetCapturedStdout(); }

    TempDir dir_;
    ConsoleLogFile saved_[2];
};

TEST_F(ConsoleTest, LineEndPairsBecomeOneLineFeedOnStandardOutputOnly) {
    SetLog(0, "out.log");
    TConsole console(0);
    StartCapture();
    // The last pair arrives through the %s argument, which shows that line ends are converted
    // after formatting and not in the format string alone. Both orders, CR LF and LF CR, count as
    // one line end.
    console.Output("one\r\ntwo\n\rthree\n%s", "four\r\n");
    EXPECT_EQ(EndCapture(), "one\ntwo\nthree\nfour\n");
    EXPECT_EQ(Log("out.log"), "one\r\ntwo\n\rthree\nfour\r\n");  // the file gets the text as it is
}

TEST_F(ConsoleTest, PercentSignsInTheFormattedTextAreWrittenUnchanged) {
    SetLog(0, "out.log");
    TConsole console(0);
    StartCapture();
    // The text holds conversion specifiers as data. If the formatted result were used as a format
    // string again, %d, %s and %n would read arguments that do not exist.
    console.Output("%s", "100% of %d %s %n\n");
    EXPECT_EQ(EndCapture(), "100% of %d %s %n\n");
    EXPECT_EQ(Log("out.log"), "100% of %d %s %n\n");
}

TEST_F(ConsoleTest, LongOutputIsCutTo4095Characters) {
    SetLog(1, "debug.log");
    TConsole console(1);
    const std::string text(5000, 'x');
    StartCapture();
    console.Output("%s", text.c_str());
    EXPECT_EQ(EndCapture(), std::string(4095, 'x'));
    EXPECT_EQ(Log("debug.log"), std::string(4095, 'x'));
}

// The file is opened for appending and closed again on every call.
TEST_F(ConsoleTest, LogFileIsAppendedAndReopenedOnEveryCall) {
    tessel_test::WriteFileText(dir_.File("out.log"), "earlier\n");
    SetLog(0, "out.log");
    TConsole console(0);
    StartCapture();
    console.Output("first\n");
    // The log is read while the console still exists, so the text must have reached the file by
    // the time Output returns.
    EXPECT_EQ(Log("out.log"), "earlier\nfirst\n");
    std::remove(dir_.File("out.log").c_str());
    console.Output("second\n");
    EndCapture();
    EXPECT_EQ(Log("out.log"), "second\n");
}

TEST_F(ConsoleTest, DisabledOrUnopenableLogWritesOnlyStandardOutput) {
    Console_LogFile(0) = {false, dir_.File("off.log")};
    // The parent folders do not exist, so opening this log fails; the text must still reach
    // standard output.
    Console_LogFile(1) = {true, dir_.File("no/such/folder/debug.log")};
    StartCapture();
    TConsole(0).Output("a\n");
    TConsole(1).Output("b\n");
    EXPECT_EQ(EndCapture(), "a\nb\n");
    EXPECT_EQ(Log("off.log"), "");
}

TEST_F(ConsoleTest, DummyConsoleDiscardsAndEveryConsoleIsReady) {
    DummyConsole dummy;
    TConsole console(0);
    TErrStreamConsole stream;
    StartCapture();
    dummy.Output("nothing %d\n", 1);
    EXPECT_EQ(EndCapture(), "");
    EXPECT_TRUE(dummy.IsReady());
    EXPECT_TRUE(console.IsReady());
    EXPECT_TRUE(stream.IsReady());
    EXPECT_TRUE(DebugConsole().IsReady());
    EXPECT_TRUE(ReleaseConsole().IsReady());
}

TEST_F(ConsoleTest, OutputAloneLeavesTheReleaseConsoleSilent) {
    SetLog(0, "out.log");
    StartCapture();
    ReleaseConsole().Output("Create Window\n");
    DebugConsole().Output("debug line\n");
    EXPECT_EQ(EndCapture(), "debug line\n");
    // Log setting 1 is off here, and with it off the release console writes neither to standard
    // output nor to its own enabled log.
    EXPECT_EQ(Log("out.log"), "");
}

TEST_F(ConsoleTest, DebugOutputMakesTheReleaseConsoleWriteAndTheDebugConsoleLog) {
    SetLog(0, "out.log");
    // This one setting is the difference from the test above: turning on log 1 is what makes the
    // release console write.
    SetLog(1, "debug.log");
    StartCapture();
    ReleaseConsole().Output("Create Window\n");
    DebugConsole().Output("debug line\n");
    EXPECT_EQ(EndCapture(), "Create Window\ndebug line\n");
    EXPECT_EQ(Log("out.log"), "Create Window\n");
    EXPECT_EQ(Log("debug.log"), "debug line\n");
}

TEST_F(ConsoleTest, DebuggerLinkGetsTheTextWhenItAsks) {
    // Static storage lets the lambda use the string without a capture, which keeps it convertible
    // to a plain function pointer. Being static it outlives one run, hence the clear.
    static std::string received;
    received.clear();
    g_DebuggerConsoleOutput = [](const char* text) { received += text; };
    StartCapture();
    DebugConsole().Output("to the debugger %d\n", 7);
    EndCapture();
    EXPECT_EQ(received, "to the debugger 7\n");
}

TEST_F(ConsoleTest, PrintfCutsAt1024BytesAndShowMessageUsesTheDebugConsole) {
    SetLog(1, "debug.log");
    const std::string text(3000, 'y');
    StartCapture();
    Console_Printf("%s", text.c_str());
    ShowMessage("Unable to find game!!: game.unx");
    // 3000 characters are cut to 1023, which with the terminator fill 1024 bytes. No line feed
    // follows them, so the ShowMessage line, with its added prefix and line feed, starts right
    // behind.
    EXPECT_EQ(EndCapture(), std::string(1023, 'y') + "ShowMessage: Unable to find game!!: game.unx\n");
    EXPECT_EQ(Log("debug.log"), std::string(1023, 'y') + "ShowMessage: Unable to find game!!: game.unx\n");
}

TEST(ErrStreamConsole, AppendsAndGrowsByTheRule) {
    TErrStreamConsole stream;
    EXPECT_EQ(stream.Capacity(), 102400u);
    EXPECT_STREQ(stream.Text(), "");
    stream.Output("%s %d", "error", 12);
    stream.Output("%s", "; more");
    EXPECT_STREQ(stream.Text(), "error 12; more");

    // Length 14 + new length + 2 reaching 102400 grows to new length + 102400 + 1024.
    const std::string fill(102400 - 14 - 2 - 1, 'f');
    // The fill is 102383 long, and 14 + 102383 + 2 = 102399 stays one below the limit. The next
    // single character gives 102397 + 1 + 2 = 102400 and triggers the growth.
    stream.Output("%s", fill.c_str());
    EXPECT_EQ(stream.Capacity(), 102400u);
    stream.Output("%s", "z");
    EXPECT_EQ(stream.Capacity(), 1u + 102400u + 1024u);
    EXPECT_EQ(std::string(stream.Text()), "error 12; more" + fill + "z");
}

TEST(ErrStreamConsole, KeepsTwoHundredThousandCharactersFromOneCallWhole) {
    TErrStreamConsole stream;
    stream.Output("start:");
    const std::string big(200000, 'q');
    stream.Output("%s|%d", big.c_str(), 5);
    EXPECT_EQ(std::string(stream.Text()), "start:" + big + "|5");
    // The second call adds 200000 + 2 = 200002 characters, so the buffer grows once to 303426 and
    // holds the 200008 characters of text.
    EXPECT_EQ(stream.Capacity(), 200002u + 102400u + 1024u);
}

}  // namespace
