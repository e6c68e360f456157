/*
 * Puts program-wide state of several layers out of its starting position by hand, calls
 * resetSeamsForTests once and checks each piece again, from settings and hooks to the clock and
 * the message service. A second test runs the program's own ender in a forked child, because that
 * ender ends the process it runs in.
 */
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "platform/types/DateTime.h"
#include "platform/types/Seams.h"
#include "platform/win/MsgBox.h"
#include "tests/support/SettingsPrinter.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tvn;
using namespace tvn::db;

namespace {

class AnsweringYes : public win::MessageService {
public:
    int ask(const win::MsgBoxRequest&) override { return win::vbYes; }
};

} // namespace

// The state a test leaves behind in any layer is gone after the one reset
// the test main makes before each test.
TEST(ProgramContext, OneResetPutsEveryLayerBack)
{
    ProgramContext& c = programContext();
    c.settings.DailyFee = Currency::fromInt(700);
    c.settings.UpdateCheckMode = -1;
    c.iniFilePathForTests = QStringLiteral("/tmp/x.ini");
    GetIniFileName();
    c.UpdateStatusText = QStringLiteral("更新チェック中...");
    c.beep = [] {};
    int ends = 0;
    c.ender = [&ends] { ++ends; };
    EndProgram();
    DbFilePath = QStringLiteral("/tmp/data.tvn");
    UserFacTypeFlag = 0;
    setAppPathForTests(QStringLiteral("/tmp/prog"));
    Clock::setFixed(QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    AnsweringYes yes;
    win::setMessageService(&yes);
    // The default button here is No, so vbYes can come only from the service just set. The same
    // call after the reset gives vbNo.
    ASSERT_EQ(win::MsgBox(QStringLiteral("?"), win::vbYesNo | win::vbDefaultButton2), win::vbYes);
    ASSERT_EQ(ends, 1);
    ASSERT_TRUE(ProgramEnding());

    resetSeamsForTests();

    EXPECT_EQ(c.settings, Settings());
    EXPECT_TRUE(c.IniFilePath.isEmpty());
    EXPECT_TRUE(c.iniFilePathForTests.isEmpty());
    EXPECT_TRUE(c.UpdateStatusText.isEmpty());
    EXPECT_FALSE(c.beep);
    EXPECT_FALSE(c.ender) << "a test starts without the program's ender";
    EXPECT_FALSE(ProgramEnding());
    // One EndProgram already ran before the reset, so a count of 1 here shows that the counter
    // starts again from zero.
    EndProgram();
    EXPECT_EQ(c.endRequests, 1) << "without an ender EndProgram only counts";
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(DbFilePath.isEmpty());
    EXPECT_EQ(UserFacTypeFlag, 1);
    EXPECT_NE(AppPath(), QStringLiteral("/tmp/prog"));
    EXPECT_NE(Clock::now().date(), QDate(2020, 1, 1));
    EXPECT_EQ(win::MsgBox(QStringLiteral("?"), win::vbYesNo | win::vbDefaultButton2), win::vbNo)
        << "no message service: the default button answers";
}

// The program's own ender leaves the process at once with exit code 0: what
// follows EndProgram never runs.
TEST(ProgramContext, ProgramEnderLeavesTheProcessAtOnce)
{
    EXPECT_TRUE(ProgramContext().ender) << "a context of the program has its ender";
    std::fflush(nullptr); // the child's flush must not repeat the parent's output
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The shared context has no ender during tests, so the child takes one from a fresh
        // context. Set after the fork, it leaves the parent's context as it was.
        programContext().ender = ProgramContext().ender;
        // Should this return, the child ends with 7, which the parent tells from the expected 0.
        EndProgram();
        ::_exit(7);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
