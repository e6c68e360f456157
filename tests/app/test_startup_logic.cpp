/*
 * Tests the start-up sequence and the first-start registration questions without real screens. The
 * sequence tests pass RunStartUpSequence a fake splash and steps that append their names to a
 * shared Calls, then compare the lines shown with the steps run. The first-start tests run
 * RunFirstStartChecks on a test database, with message box answers scripted beforehand and openers
 * that note which screen was asked for. Answers must be scripted and rows inserted before the
 * checks start.
 */
#include "app/FirstStart.h"
#include "app/StartUp.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Schema.h"
#include "platform/win/MsgBox.h"
#include "tests/support/DbTest.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace tvn;
using namespace tvn::app;

namespace {

// Records the lines; a click can be scripted to come with a given line.
class FakeSplash : public StartUpSplash {
public:
    void Msg(const QString& text) override
    {
        lines << text;
        // The line is recorded before the click is set, and clicked is never cleared again. A
        // click that comes with an early line is therefore still seen when the sequence asks
        // CancelDBCheck later.
        if (text == clickOn)
            clicked = true;
    }
    bool CancelDBCheck() const override { return clicked; }
    void setDBVersion(const QString& version) override { versions << version; }
    void bringToFront() override { }

    QStringList lines;
    QStringList versions;
    QString clickOn;
    bool clicked = false;
};

struct Calls {
    QStringList done;
};

// The steps hold calls by reference, so the Calls object must outlive the returned StartUpSteps;
// repairOn is copied. A test may replace single steps afterwards, and a replaced step no longer
// records its name.
StartUpSteps recordingSteps(Calls& calls, bool repairOn)
{
    StartUpSteps s;
    s.loadSettings = [&calls] { calls.done << QStringLiteral("settings"); };
    s.checkUpdate = [&calls](StartUpSplash&) {
        calls.done << QStringLiteral("update");
        // False means that no updater was started, so the sequence goes on to open the database.
        return false;
    };
    s.openAndUpgrade = [&calls](StartUpSplash&) { calls.done << QStringLiteral("open"); };
    s.repairEnabled = [repairOn] { return repairOn; };
    s.repair = [&calls] { calls.done << QStringLiteral("repair"); };
    return s;
}

const QString kSettings = startup::kMsgSettings;
const QString kOpening = startup::kMsgOpening;
const QString kRepair = startup::kMsgRepair;
const QString kDone = startup::kMsgDone;

} // namespace

// The update step has no line of its own, so a full run gives five results from four steps:
// settings, opening, repair and done as lines, with "update" appearing only among the steps. In
// the third row the click comes with kSettings, yet opening still runs and only the repair, with
// its line, drops out.
TEST(StartUpSequence, LinesAndStepsFollowTheRepairSettingAndTheClick)
{
    struct Row {
        const char* name;
        bool repairOn;
        QString clickOn;
        QStringList lines;
        QStringList steps;
    };
    const QList<Row> rows = {
        { "repair off: three lines", false, {}, { kSettings, kOpening, kDone },
            { "settings", "update", "open" } },
        { "repair on: four lines", true, {}, { kSettings, kOpening, kRepair, kDone },
            { "settings", "update", "open", "repair" } },
        { "a click while the settings line shows skips the repair", true, kSettings,
            { kSettings, kOpening, kDone }, { "settings", "update", "open" } },
        { "a click while opening still skips it", true, kOpening, { kSettings, kOpening, kDone },
            { "settings", "update", "open" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeSplash splash;
        splash.clickOn = row.clickOn;
        Calls calls;
        EXPECT_TRUE(RunStartUpSequence(splash, recordingSteps(calls, row.repairOn)));
        EXPECT_EQ(splash.lines, row.lines);
        EXPECT_EQ(calls.done, row.steps);
    }
}

// The two throwing steps replace the recording ones, so only "update" and "repair" reach
// calls.done, while all four lines still show. One step throws a standard exception and the other
// a dao::Error, so both kinds must be caught.
TEST(StartUpSequence, FailingStepDoesNotStopTheSequence)
{
    FakeSplash splash;
    Calls calls;
    StartUpSteps s = recordingSteps(calls, true);
    s.loadSettings = [] { throw std::runtime_error("unreadable"); };
    s.openAndUpgrade
        = [](StartUpSplash&) { throw dao::Error(dao::errDatabaseLocked, QStringLiteral("locked")); };
    // The capture has to exist before the sequence runs, or the warnings would be missed.
    test::LogCapture log("tvn.app");
    EXPECT_TRUE(RunStartUpSequence(splash, s));
    EXPECT_EQ(splash.lines, (QStringList { kSettings, kOpening, kRepair, kDone }));
    EXPECT_EQ(calls.done, (QStringList { "update", "repair" }));
    // Each failure passed over leaves a line saying which step and why.
    EXPECT_EQ(log.warnings().size(), 2);
    EXPECT_TRUE(log.has({ "reading the settings", "unreadable" }));
    EXPECT_TRUE(
        log.has({ "opening and upgrading the database", QString::number(dao::errDatabaseLocked), "locked" }));
}

// A true from checkUpdate makes the sequence return false and ask for the program's end once.
// Neither the opening line nor the done line may follow.
TEST(StartUpSequence, StartedUpdaterEndsTheProgram)
{
    FakeSplash splash;
    Calls calls;
    StartUpSteps s = recordingSteps(calls, true);
    s.checkUpdate = [](StartUpSplash&) { return true; };
    EXPECT_FALSE(RunStartUpSequence(splash, s));
    // The counter lives in the shared program context, so the expected 1 relies on it standing at
    // 0 when the test begins.
    EXPECT_EQ(db::programContext().endRequests, 1);
    EXPECT_EQ(splash.lines, QStringList { kSettings });
    EXPECT_EQ(calls.done, QStringList { "settings" });
}

namespace {

class FirstStartTest : public test::DbTest {
protected:
    // Uses a connection of its own and closes it, so the row is in place before the checks open
    // the database.
    void insert(const QString& sql)
    {
        auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        db->Execute(sql);
        db->Close();
    }

    QStringList opened;
    // The initialisers go by position: provider, insurer, patient. Swapping two would make the
    // tests note the wrong screen.
    FirstStartOpeners openers {
        [this] { opened << QStringLiteral("pvd"); },
        [this] { opened << QStringLiteral("insr"); },
        [this] { opened << QStringLiteral("pat"); },
    };
};

} // namespace

TEST_F(FirstStartTest, EmptyDatabaseAsksTheThreeQuestionsInOrder)
{
    win::ScriptedMessages msgs;
    // The answers are used in the order of the questions: No for the provider, Yes for the
    // insurer, No for the patient. That leaves "insr" as the only entry in opened, and a No does
    // not stop the later questions.
    msgs.then(win::vbNo).then(win::vbYes).then(win::vbNo);
    EXPECT_TRUE(RunFirstStartChecks(openers));
    ASSERT_EQ(msgs.asked().size(), 3);
    EXPECT_EQ(msgs.asked()[0].prompt,
        QStringLiteral("事業所がまだ登録されていません。\n事業所の登録を行いますか？"));
    EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("事業所登録のすすめ"));
    EXPECT_EQ(msgs.asked()[0].style, win::vbExclamation | win::vbYesNo);
    EXPECT_EQ(msgs.asked()[1].prompt,
        QStringLiteral("保険者がまだ登録されていません。\n保険者の登録を行いますか？"));
    EXPECT_EQ(msgs.asked()[1].title, QStringLiteral("保険者登録のすすめ"));
    EXPECT_EQ(msgs.asked()[2].prompt,
        QStringLiteral("利用者がまだ登録されていません。\n利用者の登録を行いますか？"));
    EXPECT_EQ(msgs.asked()[2].title, QStringLiteral("利用者登録のすすめ"));
    EXPECT_EQ(opened, QStringList { "insr" }) << "only the Yes opens its master";
    EXPECT_EQ(msgs.unexpected(), 0);
}

// Only the provider and insurer tables get a row. The patient table stays empty, so its question
// is the single one left, and the one scripted No answers it.
TEST_F(FirstStartTest, RegisteredTablesAskNothing)
{
    insert(QStringLiteral(
        "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('1310000001', 'ステーション', '2')"));
    insert(QStringLiteral("INSERT INTO m_insr (insr_no, insr_nm) VALUES ('131011', '千代田区')"));
    win::ScriptedMessages msgs;
    msgs.then(win::vbNo);
    EXPECT_TRUE(RunFirstStartChecks(openers));
    EXPECT_EQ(msgs.prompts(), QStringList { patRegistrationCheck().prompt });
}

TEST_F(FirstStartTest, UnopenableDatabaseIsReportedOnceAndStopsTheChecks)
{
    // Nothing here creates this file, so opening it has to fail.
    db::DbFilePath = dir.file(QStringLiteral("missing.tvn"));
    win::ScriptedMessages msgs;
    msgs.then(win::vbNo); // the settings offer of the error box
    EXPECT_FALSE(RunFirstStartChecks(openers));
    const QStringList prompts = msgs.prompts();
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_EQ(prompts.count(QStringLiteral("データベースが開けませんでした")), 1);
    // Other prompts may come before the error, so the test fixes its count and its place at the
    // end, not the total number of boxes.
    EXPECT_EQ(prompts.last(), QStringLiteral("データベースが開けませんでした"));
    EXPECT_EQ(msgs.asked().last().style, win::vbCritical);
    for (const QString& p : prompts)
        EXPECT_FALSE(p.contains(QStringLiteral("保険者"))) << "the later checks do not run";
    EXPECT_TRUE(opened.isEmpty());
}
