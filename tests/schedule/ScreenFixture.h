#pragma once

#include "db/ProgramContext.h"
#include "platform/types/DateTime.h"
#include "schedule/SvcPatterns.h"
#include "schedule/frmSc_Main.h"
#include "schedule/frmSelectPat4CP.h"
#include "tests/schedule/PanelFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace tvn::test {

using namespace tvn::schedule;

// The options selected and boxes ticked of a frame as the screen shows them,
// as "o501 c502".
inline QString ShownChoices(const SvcDetailFrame& f)
{
    QStringList on;
    for (int i : f.optSvcDetail.indexes())
        if (f.optSvcDetail[i]->isChecked())
            on << QStringLiteral("o%1").arg(i);
    for (int i : f.chkSvcDetail.indexes())
        if (f.chkSvcDetail[i]->isChecked())
            on << QStringLiteral("c%1").arg(i);
    return on.join(u' ');
}

// The schedule screen opened through its patient chooser, with the clicks
// and drags of its tests. April 2019 begins on a Monday: day d in lvwDay(d).
class ScheduleScreens : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2019, 4, 10), QTime(9, 0)));
        addOffice(QStringLiteral("1310000001"), QStringLiteral("みどり訪問看護"),
            { QStringLiteral("svc13_flg"), QStringLiteral("svc00_flg") });
    }
    void TearDown() override
    {
        delete chooser.data();
        ScheduleTest::TearDown();
    }

    frmSelectPat4CP* openChooser()
    {
        chooser = new frmSelectPat4CP;
        chooser->OpenForm(kModeResult);
        return chooser;
    }
    frmSc_Main* choose(int row)
    {
        chooser->vasList->setActiveCell(1, row);
        QTest::mouseClick(chooser->cmdJob[0], Qt::LeftButton);
        return chooser->scheduleScreen();
    }
    static void pressItem(ScheduleListWidget* list, int row, Qt::KeyboardModifiers mods = {})
    {
        const QPoint p = list->visualItemRect(list->topLevelItem(row)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, mods, p);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, mods, p);
    }
    // Drags from a point of the source widget onto the middle of the target list.
    static void drag(
        QWidget* source, const QPoint& from, ScheduleListWidget* target, Qt::KeyboardModifiers mods = {})
    {
        const QPoint to
            = source->mapFromGlobal(target->viewport()->mapToGlobal(target->viewport()->rect().center()));
        QTest::mousePress(source, Qt::LeftButton, mods, from);
        QTest::mouseMove(source, (from + to) / 2);
        QTest::mouseRelease(source, Qt::LeftButton, mods, to);
    }
    static void dragItem(
        ScheduleListWidget* list, int row, ScheduleListWidget* target, Qt::KeyboardModifiers mods = {})
    {
        drag(list->viewport(), list->visualItemRect(list->topLevelItem(row)).center(), target, mods);
    }
    static void dragHandle(DragHandleWidget* handle, ScheduleListWidget* target)
    {
        drag(handle, handle->rect().center(), target);
    }
    // Chooses a kind in the pick list with its only office and times.
    static void pickService(frmSc_Main& w, const QString& name, const QString& start, const QString& end)
    {
        const QList<QListWidgetItem*> found = w.lvwItem->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        // A click as the user makes it: choosing the kind shown already runs its rules again.
        w.lvwItem->scrollToItem(found.first());
        QTest::mouseClick(
            w.lvwItem->viewport(), Qt::LeftButton, {}, w.lvwItem->visualItemRect(found.first()).center());
        w.Svstart->setCurrentIndex(w.Svstart->findText(start));
        w.Svend->setCurrentIndex(w.Svend->findText(end));
    }
    static QStringList texts(ScheduleListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0);
        return out;
    }

    // The patient of the panel tests, with the month open in the monthly view.
    frmSc_Main* openMonthly()
    {
        const qint32 pat
            = addPatient(QStringLiteral("100"), QStringLiteral("山田 花子"), QStringLiteral("ヤマダ"));
        addCareLevel(pat, QStringLiteral("23"), QDate(2018, 4, 1));
        openChooser();
        frmSc_Main* w = choose(1);
        if (w && w->WeekBase->isVisible())
            QTest::mouseClick(w->ChgViewCmd, Qt::LeftButton);
        return w;
    }
    // A patient in plan mode for April 2019 whose plan pattern A holds one
    // 看介 on the 3rd: the month as stored (month.patId 0 when it could not be).
    ScMainState planMonthWithPatternA()
    {
        const qint32 pat
            = addPatient(QStringLiteral("100"), QStringLiteral("山田 花子"), QStringLiteral("ヤマダ"));
        addCareLevel(pat, QStringLiteral("23"), QDate(2018, 4, 1));
        db::programContext().settings.UseTempSvcUsePtn = true;
        ScMainState stored;
        stored.month = { pat, 2019, 4, kModePlan };
        stored.days = calendar(2019, 4, 1);
        stored.days[3].items << scheduleItem(QStringLiteral("看介"), QStringLiteral("a"));
        db::DbFaults faults;
        if (StorePlanPattern(stored, faults) != QStringLiteral("A") || !faults.empty())
            stored.month.patId = 0;
        return stored;
    }
    static void pick(frmSc_Main& w, const QString& name)
    {
        const QList<QListWidgetItem*> found = w.lvwItem->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        w.lvwItem->setCurrentItem(found.first());
    }
    // Typed into a time field and Enter.
    static void typeTime(QComboBox* field, const QString& typed)
    {
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), typed);
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    }
    // Japanese text as the input method hands it over.
    static void typeJapanese(QWidget* field, const QString& text)
    {
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(field, &e);
    }
    // Confirms the month, closes the screen and opens it again.
    frmSc_Main* confirmAndReopen(frmSc_Main* w)
    {
        messages.then(win::vbOK);
        QTest::mouseClick(w->regSc_Main, Qt::LeftButton);
        w->close();
        return choose(1);
    }
    // Run by hand under a real display (TVN_SHOT_DIR set, QT_QPA_PLATFORM=xcb):
    // a picture of the whole screen for looking at the window.
    static void shot(const char* name)
    {
        const QString dir = qEnvironmentVariable("TVN_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(400);
        QProcess::execute(QStringLiteral("import"),
            { QStringLiteral("-window"), QStringLiteral("root"), dir + u'/' + QLatin1String(name) + ".png" });
    }

    // Runs check on the modal dialog D that what follows opens, as long as
    // the returned timer lives. Another dialog, or one that check leaves
    // open, is closed so the test goes on; check nullptr: no dialog may open.
    template <class D> [[nodiscard]] static std::unique_ptr<QTimer> onModal(std::function<void(D*)> check)
    {
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, [check] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* d = qobject_cast<D*>(modal);
            if (d && check)
                check(d);
            else if (check || modal)
                ADD_FAILURE() << "dialog shown: " << (modal ? modal->objectName().toStdString() : "none");
            if (modal && modal->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                modal->close();
            }
        });
        timer->start(0);
        return timer;
    }

    QPointer<frmSelectPat4CP> chooser;
    ScriptedMessages messages;
};

} // namespace tvn::test
