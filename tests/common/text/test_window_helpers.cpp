/*
 * Checks the helpers that windows share: the hourglass pointer, the screen font, the questions on
 * closing and the running of work on the main database. Message boxes are replaced by scripted
 * answers or by a recording service, so the tests can see which questions came and what pointer
 * was shown at that moment. The pointer and the database opener belong to the whole process, so
 * the fixture resets both after each test.
 */
#include "common/MainDatabaseOpener.h"
#include "common/WindowUi.h"
#include "platform/dao/Error.h"
#include "platform/win/MsgBox.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QCloseEvent>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace tvn;
using namespace tvn::win;

namespace {

// Without an override this reports the arrow, so it can't tell "no override" from an arrow
// override; tests that need the difference compare overrideCursor() with nullptr.
Qt::CursorShape shownCursor()
{
    const QCursor* c = QApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
}

class WindowHelpers : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a pointer or opener left behind doesn't reach the next
    // test.
    void TearDown() override
    {
        DefaultPointer();
        setMainDatabaseOpener(nullptr);
    }
};

} // namespace

TEST_F(WindowHelpers, WaitCursorLastsForItsScopeOnEveryWayOut)
{
    {
        const WaitCursor wait;
        EXPECT_EQ(shownCursor(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Unwinding destroys the scope object before the handler is entered, so the pointer must be
    // back by the check below.
    try {
        const WaitCursor wait;
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Inside an hourglass a handler showed, the scope takes back only its own.
    HourglassPointer();
    {
        // Override cursors form a stack. Leaving this scope must take off one entry, not clear the
        // stack, or the outer hourglass would be lost.
        const WaitCursor wait;
    }
    EXPECT_EQ(shownCursor(), Qt::WaitCursor);
    DefaultPointer();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WindowHelpers, WaitCursorLeavesAnotherCursorWhenItsOwnIsGone)
{
    {
        const WaitCursor wait;
        // Removes the scope's own entry early and puts a foreign cursor in its place. The
        // destructor must notice this and not pop what it finds on top.
        DefaultPointer();
        QApplication::setOverrideCursor(Qt::DragMoveCursor);
    }
    EXPECT_EQ(shownCursor(), Qt::DragMoveCursor);
    // The test set this cursor itself, so it takes it off itself.
    QApplication::restoreOverrideCursor();
}

TEST_F(WindowHelpers, ScreenFontIsJapaneseAtTheSize)
{
    const QFont f = ScreenFont(11.25);
    // The first family is the preferred one; value(0) gives an empty string instead of failing on
    // an empty list.
    EXPECT_EQ(f.families().value(0), QStringLiteral("IPAexGothic"));
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 11.25);
}

TEST_F(WindowHelpers, CloseDiscardingChangesAsksOnlyWhenChanged)
{
    struct Case {
        const char* name;
        bool changed;
        int answer; // 0: no question expected
        bool accepted;
        bool changedAfter;
    };
    const Case cases[] = {
        { "unchanged closes without a question", false, 0, true, false },
        { "Cancel keeps the window and its changes", true, vbCancel, false, true },
        { "OK closes and drops the changes", true, vbOK, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages script;
        // With no answer queued, a box that appears anyway is counted by unexpected().
        if (c.answer)
            script.then(c.answer);
        // A copy, because the table is const and the helper clears the flag when the changes are
        // dropped.
        bool changed = c.changed;
        QCloseEvent e;
        EXPECT_EQ(AcceptCloseDiscardingChanges(&e, changed), c.accepted);
        EXPECT_EQ(e.isAccepted(), c.accepted);
        EXPECT_EQ(changed, c.changedAfter);
        EXPECT_EQ(script.asked().size(), c.answer ? 1 : 0);
        EXPECT_EQ(script.unexpected(), 0);
        if (c.answer) {
            EXPECT_EQ(script.asked()[0].title, QStringLiteral("変更破棄確認"));
        }
    }
}

TEST_F(WindowHelpers, CloseSavingChangesKeepsTheWindowWhenTheSaveFails)
{
    struct Case {
        const char* name;
        bool changed;
        int answer; // 0: no question expected
        bool saveSucceeds;
        bool accepted;
        int saves;
    };
    // The save's result counts only after Yes: a failed save was called once yet keeps the window
    // open. No and Cancel leave the count at 0.
    const Case cases[] = {
        { "unchanged closes without a question", false, 0, true, true, 0 },
        { "Yes saves and closes", true, vbYes, true, true, 1 },
        { "Yes with a failed save keeps the window", true, vbYes, false, false, 1 },
        { "No closes without saving", true, vbNo, true, true, 0 },
        { "Cancel keeps the window without saving", true, vbCancel, true, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages script;
        if (c.answer)
            script.then(c.answer);
        int saves = 0;
        QCloseEvent e;
        EXPECT_EQ(AcceptCloseSavingChanges(&e, c.changed,
                      [&] {
                          ++saves;
                          return c.saveSucceeds;
                      }),
            c.accepted);
        // The event must agree with the returned value, since Qt goes by the event when it decides
        // whether the window closes.
        EXPECT_EQ(e.isAccepted(), c.accepted);
        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(script.asked().size(), c.answer ? 1 : 0);
        if (c.answer) {
            EXPECT_EQ(script.asked()[0].title, QStringLiteral("変更保存確認"));
        }
    }
}

namespace {
// The opener takes no arguments, so the path reaches it through this variable, which must be set
// before the opener runs.
QString g_helperDbPath;
dao::DatabasePtr openHelperDb()
{
    return dao::DBEngine::defaultWorkspace().OpenDatabase(g_helperDbPath, false, false);
}
dao::DatabasePtr openNothing()
{
    return nullptr;
}
} // namespace

TEST_F(WindowHelpers, RunOnMainDatabaseOpensThroughTheInstalledRoutine)
{
    test::TempDir dir;
    g_helperDbPath = dir.file(QStringLiteral("main.tvn"));
    dao::DBEngine::CreateDatabase(g_helperDbPath)->Close();
    ScriptedMessages script;

    // Without a routine there is no main database: nothing runs.
    bool ran = false;
    // The work would return true, so a false result here can't have come from the work itself.
    EXPECT_FALSE(RunOnMainDatabase([&](dao::Database&) { return ran = true; }));
    EXPECT_FALSE(ran);

    setMainDatabaseOpener(&openHelperDb);
    EXPECT_TRUE(RunOnMainDatabase([&](dao::Database& db) {
        // Checked from inside the work, as the hourglass is gone again once the call returns.
        EXPECT_EQ(shownCursor(), Qt::WaitCursor);
        db.Execute(QStringLiteral("CREATE TABLE t (n LONG)"));
        return true;
    }));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The work's own false is passed on to the caller.
    EXPECT_FALSE(RunOnMainDatabase([](dao::Database&) { return false; }));

    // A failure of the work is shown in a box, with the pointer back first.
    Qt::CursorShape atTheBox = Qt::WaitCursor;
    // Records the pointer at the moment the box is asked for. Its initial value is the hourglass,
    // so the last check also fails if no box came.
    struct PointerAtBox : MessageService {
        Qt::CursorShape* seen;
        int ask(const MsgBoxRequest& r) override
        {
            *seen = shownCursor();
            prompts << r.prompt;
            return vbOK;
        }
        QStringList prompts;
    } box;
    box.seen = &atTheBox;
    // The service is a local object, so the previous one must be put back before this test ends.
    MessageService* previous = setMessageService(&box);
    EXPECT_FALSE(RunOnMainDatabase([](dao::Database& db) {
        db.Execute(QStringLiteral("INSERT INTO missing_table VALUES (1)"));
        return true;
    }));
    setMessageService(previous);
    ASSERT_EQ(box.prompts.size(), 1);
    EXPECT_TRUE(box.prompts[0].contains(QStringLiteral("missing_table"))) << box.prompts[0].toStdString();
    EXPECT_EQ(atTheBox, Qt::ArrowCursor);

    // A routine that gives up (after explaining it) runs nothing.
    setMainDatabaseOpener(&openNothing);
    ran = false;
    EXPECT_FALSE(RunOnMainDatabase([&](dao::Database&) { return ran = true; }));
    EXPECT_FALSE(ran);
    // The one failure box went to the other service, so this script must have seen none.
    EXPECT_EQ(script.asked().size(), 0);
}
