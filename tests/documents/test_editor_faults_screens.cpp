// The document editors where the file or the row does not answer as
// expected: another program holding the file while the user saves, prints
// or throws the edits away, or while the chooser's batch prints, a row
// removed from another computer while it is open, and stored numbers their
// fields cannot take.

#include "documents/DocumentKinds.h"
#include "documents/DocumentRow.h"
#include "documents/Form4b.h"
#include "documents/Form5.h"
#include "documents/Form8.h"
#include "tests/documents/ChooserFixture.h"
#include "tests/support/OtherProcess.h"

#include <QChildEvent>
#include <optional>

namespace tvn::documents {
namespace {

using test::date;
using win::ScriptedMessages;
using win::vbCancel;
using win::vbNo;
using win::vbYes;

const QString kSaveQuestion = QStringLiteral("データを保存しますか？");

class EditorFaults : public test::FormTypeChooserTest {
protected:
    void SetUp() override
    {
        // Under another program's hold each statement is refused after a
        // short wait rather than the program's 3 s.
        dao::setBusyTimeoutForTests(200);
        FormTypeChooserTest::SetUp();
    }

    // A table big enough that another program's change of every row spills
    // into the file before its commit, so that reading waits too.
    void addBigTable()
    {
        exec(QStringLiteral("CREATE TABLE t_big (body MEMO)"));
        dao::Transaction tx(*conn);
        for (int i = 0; i < 300; ++i)
            exec(QStringLiteral("INSERT INTO t_big (body) VALUES (?)"), { QString(1000, u'x') });
        tx.commit();
    }

    // Opens the editor E straight on the row key of table (as the chooser
    // opens it for editing) and runs drive on it; drive closes it.
    template <class E>
    void editRow(const QString& table, qint32 key, const std::type_identity_t<std::function<void(E*)>>& drive)
    {
        auto* e = new E;
        driveModal<E>([e](QWidget* modal) { return modal == e ? e : nullptr; }, drive,
            [&] { e->FMExec(nullptr, dbPath, table, key, true, QDate(2020, 6, 1)); });
        delete e;
    }

    // Lists the patients, opens 0001's nursing record I from the chooser
    // with 看護一郎 typed and saved (はい), and runs drive on it; drive closes
    // it.
    void editSaved(ScriptedMessages& msgs, const std::function<void(Form6*)>& drive)
    {
        addBigTable();
        open();
        QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
        choose("0001", [&](Form6* e) {
            type(e, e->imText1[3], QStringLiteral("看護一郎"));
            msgs.then(vbYes);
            QTest::mouseClick(e->comCom[1], Qt::LeftButton);
            ASSERT_TRUE(e->KeptFlag());
            ASSERT_FALSE(e->comCom[1]->isEnabled());
            drive(e);
        });
    }

    static void typeNumber(DocumentEditor* e, controls::ImNumber* f, const QString& text)
    {
        for (QWidget* w = f; w->parentWidget(); w = w->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget());
                tabs && tabs->indexOf(w) >= 0)
                tabs->setCurrentWidget(w);
        f->setFocus();
        QApplication::processEvents();
        f->selectAll();
        QTest::keyClicks(f, text);
        leave(e);
    }
};

// Another program holds the file (its transaction has already written into
// it): 保存 with はい is refused naming it, and the editor keeps the typed
// text; いいえ then cannot read the row again, so the editor closes without
// a question instead of staying open blank, and the row keeps what was
// saved before.
TEST_F(EditorFaults, NoWhoseReloadFailsClosesTheEditorAndNeverWritesBlanks)
{
    ScriptedMessages msgs;
    qint32 key = -1;
    qint64 holder = 0;
    editSaved(msgs, [&](Form6* e) {
        key = e->key();
        type(e, e->imText1[3], QStringLiteral("看護二郎"));
        test::OtherProcess other(dbPath, "hold-spilled-transaction");
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        holder = other.pid();
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton);
        EXPECT_TRUE(e->isVisible());
        EXPECT_TRUE(e->comCom[1]->isEnabled());
        EXPECT_EQ(e->imText1[3]->text(), QStringLiteral("看護二郎"));

        msgs.then(vbNo);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton);
        EXPECT_FALSE(e->isVisible()) << "closed as when it could not be opened";
        other.finish();
    });
    const QString held = QStringLiteral("（プロセス %1、").arg(holder);
    ASSERT_EQ(msgs.prompts().size(), 5) << msgs.prompts().join(u'|').toStdString();
    EXPECT_EQ(msgs.prompts()[0], kSaveQuestion);
    EXPECT_EQ(msgs.prompts()[1], kSaveQuestion);
    EXPECT_TRUE(msgs.prompts()[2].startsWith(QStringLiteral("データを保存できませんでした。\r\n")));
    EXPECT_TRUE(msgs.prompts()[2].contains(held)) << msgs.prompts()[2].toStdString();
    EXPECT_EQ(msgs.prompts()[3], kSaveQuestion);
    const QString reload = msgs.prompts()[4];
    EXPECT_TRUE(reload.startsWith(
        QStringLiteral("SQLが不正です。\r\nSQL:SELECT * FROM f06 WHERE key_id = %1\r\n").arg(key)))
        << reload.toStdString();
    EXPECT_TRUE(reload.contains(QStringLiteral("使用中"))) << reload.toStdString();
    EXPECT_TRUE(reload.contains(held)) << reload.toStdString();
    EXPECT_EQ(row(QStringLiteral("f06"), QStringLiteral("t00, t01, t03, d00"), key),
        QStringLiteral("山田花子 東京都新宿区1-2-3 看護一郎 1940-01-02"));
}

// The same with a row that was never written: the editor closes, and the
// prepared row, which cannot be deleted under the same hold, stays as the
// newest version. One box says so in words after why the row could not be
// read, where the deletion's bare refusal used to follow as a third box.
// Closing with いいえ under the hold says it in words with the cause.
TEST_F(EditorFaults, AnUnkeptRowThatCannotBeDeletedIsToldOnceInWords)
{
    struct Case {
        const char* name;
        int button; // 1 保存 (いいえ: the reload), 0 閉じる (いいえ)
    };
    const Case cases[] = { { "reload on no", 1 }, { "close on no", 0 } };
    addBigTable();
    open();
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM f06"));
        ScriptedMessages msgs;
        qint32 key = -1;
        qint64 holder = 0;
        choose("0001", [&](Form6* e) {
            key = e->key();
            type(e, e->imText1[3], QStringLiteral("看護二郎"));
            test::OtherProcess other(dbPath, "hold-spilled-transaction");
            ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
            holder = other.pid();
            msgs.then(vbNo);
            QTest::mouseClick(e->comCom[c.button], Qt::LeftButton);
            EXPECT_FALSE(e->isVisible());
            other.finish();
        });
        const QString held = QStringLiteral("（プロセス %1、").arg(holder);
        ASSERT_EQ(msgs.prompts().size(), 2) << msgs.prompts().join(u'|').toStdString();
        EXPECT_EQ(msgs.prompts()[0], kSaveQuestion);
        const QString told = msgs.prompts()[1];
        if (c.button == 1) {
            EXPECT_TRUE(told.startsWith(
                QStringLiteral("SQLが不正です。\r\nSQL:SELECT * FROM f06 WHERE key_id = %1\r\n").arg(key)))
                << told.toStdString();
            EXPECT_TRUE(told.endsWith(
                QStringLiteral("\r\n作成した文書を削除できなかったため、この文書が最新の版として残ります。")))
                << told.toStdString();
            EXPECT_EQ(told.count(QStringLiteral("使用中")), 1) << told.toStdString();
        } else {
            EXPECT_TRUE(told.startsWith(
                QStringLiteral("作成した文書を削除できなかったため、この文書が最新の版として残ります。\r\n")))
                << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("使用中"))) << told.toStdString();
        }
        EXPECT_TRUE(told.contains(held)) << told.toStdString();
        EXPECT_EQ(rows(QStringLiteral("f06"), QStringLiteral("key_id, t00, t03")),
            QStringList { QStringLiteral("%1 山田花子 -").arg(key) })
            << "the prepared row stays as it was prepared";
    }
}

// A saved document printed while another program holds the file: the box
// says the print failed, as a failed run does, with who holds the file;
// nothing is shown as the print, and the document stays as it was saved.
TEST_F(EditorFaults, APrintUnderAnotherProgramsHoldIsToldAsAFailedPrint)
{
    ScriptedMessages msgs;
    qint32 key = -1;
    qint64 holder = 0;
    editSaved(msgs, [&](Form6* e) {
        key = e->key();
        test::OtherProcess other(dbPath, "hold-spilled-transaction");
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        holder = other.pid();
        QTest::mouseClick(e->comCom[2], Qt::LeftButton);
        EXPECT_TRUE(e->isVisible()) << "the editor stays open";
        other.finish();
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    ASSERT_EQ(msgs.asked().size(), 2) << msgs.prompts().join(u'|').toStdString();
    const win::MsgBoxRequest& told = msgs.asked()[1];
    EXPECT_TRUE(told.prompt.startsWith(QStringLiteral("印刷できませんでした\r\n")))
        << told.prompt.toStdString();
    EXPECT_TRUE(told.prompt.contains(QStringLiteral("使用中"))) << told.prompt.toStdString();
    EXPECT_TRUE(told.prompt.contains(QStringLiteral("（プロセス %1、").arg(holder)))
        << told.prompt.toStdString();
    EXPECT_EQ(told.icon(), win::vbCritical);
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(row(QStringLiteral("f06"), QStringLiteral("t03"), key), QStringLiteral("看護一郎"));
}

// Runs act when the chooser makes the editor of the nth document of its
// batch print, after that document's row was prepared.
class AtNthDocument : public QObject {
public:
    AtNthDocument(QObject* chooser, int n, std::function<void()> act)
        : n_(n)
        , act_(std::move(act))
    {
        chooser->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(e)->child()->isWidgetType()
            && ++seen_ == n_)
            act_();
        return false;
    }

private:
    int n_;
    std::function<void()> act_;
    int seen_ = 0;
};

// The chooser's batch reaches a document whose design cannot be prepared:
// just after that document's row was prepared, another program takes the
// file for its own use, and the editor that would lay the design out cannot
// open it (the user gives up the offer to try again). The batch stops
// there, naming that patient with the cause under the heading of a failed
// print, and no preview goes out without that document; the patient after
// it gets no row. The rows made for the patient before it and for that
// patient stay as the newest versions of their documents, as a batch print
// leaves every row it prepares.
TEST_F(EditorFaults, TheBatchStopsAtADocumentWhoseDesignCannotBePrepared)
{
    addPatient(3, "鈴木次郎", "すずきじろう", "1", "1945-05-06");
    open();
    QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    ASSERT_EQ(listed(),
        QStringList({ QStringLiteral("0002 佐藤一郎"), QStringLiteral("0003 鈴木次郎"),
            QStringLiteral("0001 山田花子") }));
    for (int r = 1; r <= 3; ++r)
        w->vasList->setChecked(1, r, true);
    conn.reset(); // the test's own connection would keep the other program out
    std::optional<test::OtherProcess> other;
    AtNthDocument second(w, 2, [&] {
        other.emplace(dbPath, "hold-exclusive");
        ASSERT_EQ(other->firstLine(), QStringLiteral("ready"));
    });
    ScriptedMessages msgs;
    msgs.then(vbCancel).then(vbCancel);
    QTest::mouseClick(w->cmdJob[4], Qt::LeftButton);
    ASSERT_TRUE(other);
    const QString held = QStringLiteral("（プロセス %1、").arg(other->pid());
    other.reset();
    conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);

    EXPECT_TRUE(batchPages.empty()) << "no preview without the document";
    const QStringList prompts = msgs.prompts();
    ASSERT_EQ(prompts.size(), 2) << prompts.join(u'|').toStdString();
    const QString refused = QStringLiteral("ほかのユーザによって排他ロックされているようです。\r\n");
    EXPECT_TRUE(prompts[0].startsWith(refused)) << "the offer to try again";
    const QString told = prompts[1];
    EXPECT_TRUE(told.startsWith(QStringLiteral("印刷できませんでした\r\n0003 鈴木次郎\r\n") + refused))
        << told.toStdString();
    EXPECT_TRUE(told.contains(held)) << told.toStdString();
    EXPECT_EQ(msgs.asked()[1].icon(), win::vbCritical);
    EXPECT_EQ(rows(QStringLiteral("f06"), QStringLiteral("pat_id, t00")),
        QStringList({ QStringLiteral("2 佐藤一郎"), QStringLiteral("3 鈴木次郎") }));
}

// The care plan's row is removed from another computer while it is open:
// 保存, 印刷 and はい on closing are each told the document is gone, write
// nothing (no problem row without its plan) and print nothing; the editor
// stays open with the typed text until the user closes it with いいえ.
TEST_F(EditorFaults, ASaveIntoARowThatIsGoneIsRefusedAndWritesNothing)
{
    openAt(kDocCarePlan, QDate(2020, 6, 1));
    ScriptedMessages msgs;
    qint32 key = -1;
    const QString goals = QStringLiteral("転倒を防ぐ");
    choose<Form8>("0001", [&](Form8* e) {
        key = e->key();
        showTabOf(e, e->comVsf[0]);
        QTest::mouseClick(e->comVsf[0], Qt::LeftButton);
        e->imText2->setFocus();
        QApplication::processEvents();
        e->imText2->setText(QStringLiteral("歩行が不安定"));
        leave(e);
        showTabOf(e, e->imMemo1[5]);
        e->imMemo1[5]->setFocus();
        QApplication::processEvents();
        e->imMemo1[5]->setText(goals);
        leave(e);
        {
            dao::DatabasePtr other = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
            DeleteDocumentRow(*other, QStringLiteral("f08"), key);
        }
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton); // 保存, はい
        QTest::mouseClick(e->comCom[2], Qt::LeftButton); // 印刷
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton); // 閉じる, はい
        EXPECT_TRUE(e->isVisible());
        EXPECT_TRUE(e->comCom[1]->isEnabled());
        EXPECT_EQ(e->imMemo1[5]->text(), goals);
        EXPECT_EQ(e->vsFlexArray1->textMatrix(1, Form8::kColProblem), QStringLiteral("歩行が不安定"));
        msgs.then(vbNo);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    const QString gone
        = QStringLiteral("データを保存できませんでした。\r\nこの文書はデータベースにもうありません");
    ASSERT_EQ(msgs.prompts().size(), 6) << msgs.prompts().join(u'|').toStdString();
    for (int i : { 1, 2, 4 })
        EXPECT_TRUE(msgs.prompts()[i].startsWith(gone)) << msgs.prompts()[i].toStdString();
    for (int i : { 0, 3, 5 })
        EXPECT_EQ(msgs.prompts()[i], kSaveQuestion);
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(row(QStringLiteral("f08"), QStringLiteral("t05"), key), QStringLiteral("none"));
    EXPECT_EQ(rows(QStringLiteral("f08sub"), QStringLiteral("COUNT(*)"),
                  QStringLiteral("F8_ID NOT IN (SELECT ID FROM f08)"), {}, QStringLiteral("1")),
        QStringList { "0" });
    EXPECT_EQ(rows(QStringLiteral("f08sub"), QStringLiteral("COUNT(*)"), QStringLiteral("t00=?"),
                  { QStringLiteral("歩行が不安定") }, QStringLiteral("1")),
        QStringList { "0" });
}

// A stored number its field cannot take (outside the range, or with more
// decimals than it keeps) is shown in full and, untouched, written back as
// it was read at a save of another field; Null shows and saves 0. What is
// typed outside the field's range or decimals is refused at the save with
// the field named, and nothing is written.
TEST_F(EditorFaults, StoredNumbersTheFieldsCannotTakeAreShownAndKept)
{
    struct Case {
        const char* name;
        const char* table;
        std::function<controls::ImNumber*(DocumentEditor*)> field;
        const char* column;
        QString stored; // "" for Null
        QString shown;
        QString saved;
        QString typed; // outside the field: refused naming it
        QString refusal;
    };
    const auto guidance
        = [](int n) { return [n](DocumentEditor* e) { return static_cast<Form4b*>(e)->imNumber1[n]; }; };
    const auto info
        = [](int n) { return [n](DocumentEditor* e) { return static_cast<Form5*>(e)->imNumber1[n]; }; };
    const auto record
        = [](int n) { return [n](DocumentEditor* e) { return static_cast<Form6*>(e)->imNumber1[n]; }; };
    const Case cases[] = {
        { "guidance n02 above 300", "f04b", guidance(2), "n02", "320", "320", "320", "301",
            "「血圧H」には 0～300 の整数を入力してください。" },
        { "guidance n03 with decimals", "f04b", guidance(3), "n03", "80.5", "80.5", "80.5", "", "" },
        { "guidance n04 with two decimals", "f04b", guidance(4), "n04", "37.25", "37.25", "37.25", "36.55",
            "「体温」には 0.0～45.0 の数値（小数点以下 1 桁まで）を入力してください。" },
        { "guidance n04 Null", "f04b", guidance(4), "n04", "", "0.0", "0", "", "" },
        { "information n00 above 999", "f05", info(0), "n00", "1200", "1200", "1200", "1000",
            "「１月当たりの訪問日数（回）」には 0～999 の整数を入力してください。" },
        { "information n01 above 31", "f05", info(1), "n01", "45", "45", "45", "32",
            "「１月当たりの訪問日数（日）」には 0～31 の整数を入力してください。" },
        { "record I age negative", "f06", record(0), "n00", "-3", "-3", "-3", "", "" },
        { "record I age with decimals", "f06", record(1), "n01", "12.5", "12.5", "12.5", "7.5",
            "「家族構成 2 行目の年齢」には 0～999 の整数を入力してください。" },
        { "record I age Null", "f06", record(2), "n02", "", "0", "0", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QString::fromLatin1(c.table);
        const QString column = QString::fromLatin1(c.column);
        const qint32 key = 900;
        exec(QStringLiteral("DELETE FROM %1").arg(table));
        // The guidance's blood pressure and fever fields are open (c10).
        const bool guidanceRow = table == u"f04b";
        exec(QStringLiteral("INSERT INTO %1 (key_id, pat_id, %2%3) VALUES (?, 1, ?%4)")
                 .arg(table, column, guidanceRow ? QStringLiteral(", c10") : QString(),
                     guidanceRow ? QStringLiteral(", '101'") : QString()),
            { key, c.stored.isEmpty() ? Value() : Value(c.stored.toDouble()) });
        const auto drive = [&](DocumentEditor* e) {
            controls::ImNumber* f = c.field(e);
            EXPECT_EQ(f->text(), c.shown);
            ScriptedMessages msgs;
            // Another field changed and saved: the number stays as read.
            QLineEdit* other = guidanceRow ? static_cast<Form4b*>(e)->imText1[2]
                : table == u"f05"          ? static_cast<Form5*>(e)->imText1[0]
                                           : static_cast<Form6*>(e)->imText1[3];
            type(e, other, QStringLiteral("追記"));
            msgs.then(vbYes);
            QTest::mouseClick(e->comCom[1], Qt::LeftButton);
            EXPECT_EQ(msgs.prompts(), QStringList { kSaveQuestion });
            EXPECT_EQ(row(table, column, key), c.saved);
            if (!c.typed.isEmpty()) {
                typeNumber(e, f, c.typed);
                EXPECT_EQ(f->text(), c.typed) << "the typed value stays to be corrected";
                msgs.then(vbYes);
                QTest::mouseClick(e->comCom[1], Qt::LeftButton);
                ASSERT_EQ(msgs.prompts().size(), 3);
                EXPECT_EQ(msgs.prompts()[2], c.refusal);
                EXPECT_TRUE(f->hasFocus());
                EXPECT_EQ(row(table, column, key), c.saved) << "nothing written";
                QTest::mouseClick(e->comCom[2], Qt::LeftButton);
                EXPECT_EQ(msgs.prompts().size(), 4) << "印刷 is refused alike";
                EXPECT_TRUE(printed.empty());
                msgs.then(vbNo);
            }
            QTest::mouseClick(e->comCom[0], Qt::LeftButton);
        };
        if (table == u"f04b")
            editRow<Form4b>(table, key, drive);
        else if (table == u"f05")
            editRow<Form5>(table, key, drive);
        else
            editRow<Form6>(table, key, drive);
    }
}

// A stored option code beyond every whole number (a row a damaged file
// brought in) chooses no option in its group: the editor opens with the
// row's other values, and a save of another field writes the group's empty
// code, as for any code no option has. The care plan's own group keeps the
// stored value, as it keeps any code but 1 and 2.
TEST_F(EditorFaults, AnOptionCodeBeyondEveryNumberOpensWithNoOptionChosen)
{
    const qint32 key = 900;
    const double damaged = 1e300;
    exec(QStringLiteral("DELETE FROM f06"));
    exec(QStringLiteral("INSERT INTO f06 (key_id, pat_id, o10, o20, t03) VALUES (?, 1, ?, 2, ?)"),
        { key, damaged, QStringLiteral("看護一郎") });
    ScriptedMessages msgs;
    editRow<Form6>(QStringLiteral("f06"), key, [&](DocumentEditor* e) {
        auto* f = static_cast<Form6*>(e);
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(f->Option1[i]->value()) << i;
        EXPECT_TRUE(f->Option1[5]->value()) << "the next group shows its code";
        EXPECT_EQ(f->imText1[3]->text(), QStringLiteral("看護一郎"));
        type(e, f->imText1[3], QStringLiteral("看護二郎"));
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_EQ(msgs.prompts(), QStringList { kSaveQuestion });
    EXPECT_EQ(
        row(QStringLiteral("f06"), QStringLiteral("o10, o20, t03"), key), QStringLiteral("0 2 看護二郎"));

    exec(QStringLiteral("DELETE FROM f08"));
    exec(QStringLiteral("INSERT INTO f08 (key_id, pat_id, o20) VALUES (?, 1, ?)"), { key, damaged });
    editRow<Form8>(QStringLiteral("f08"), key, [&](DocumentEditor* e) {
        auto* f = static_cast<Form8*>(e);
        EXPECT_FALSE(f->optEiseiZairyoHenko1[1]->value());
        EXPECT_FALSE(f->optEiseiZairyoHenko1[2]->value());
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_EQ(msgs.prompts(), QStringList { kSaveQuestion }) << "closed unchanged without a question";
}

} // namespace
} // namespace tvn::documents
