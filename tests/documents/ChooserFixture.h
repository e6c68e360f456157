#pragma once

#include "db/ProgramContext.h"
#include "documents/Form6.h"
#include "documents/frmSelectPat4Report.h"
#include "platform/report/Pdf.h"
#include "platform/report/Printer.h"
#include "platform/win/MsgBox.h"
#include "tests/documents/DocumentsFixture.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <type_traits>

namespace tvn::test {

// The document chooser of one document type on a fixture database, with
// the editors it opens driven as a user drives them, their prints and the
// batch previews kept as pages.
class ChooserTest : public DocumentsTest {
protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        db::programContext().IniFilePath = dir.file(QStringLiteral("tavenna.ini"));
        report::setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
    }
    void TearDown() override
    {
        delete w.data();
        report::setInstalledPrintersForTests(std::nullopt);
        DocumentsTest::TearDown();
    }

    documents::frmSelectPat4Report* open(int type = 2)
    {
        w = documents::frmSelectPat4Report::instance();
        w->setReportType(type);
        w->showPages = [this](acrA4_Base& container) { batchPages.push_back(container.pages()); };
        w->show();
        return w;
    }
    // The list's rows as "code name" texts.
    QStringList listed()
    {
        QStringList out;
        for (int r = 1; r <= w->vasList->maxRows(); ++r)
            out << w->vasList->text(2, r) + u' ' + w->vasList->text(3, r);
        return out;
    }
    int rowOf(const char* code)
    {
        for (int r = 1; r <= w->vasList->maxRows(); ++r)
            if (w->vasList->text(2, r) == QLatin1String(code))
                return r;
        return 0;
    }

    // Presses 選択 on the patient's row and runs drive on the editor that
    // opens (nursing record I unless E names another); drive closes it (an
    // editor still open afterwards is closed without its rules, and the test
    // fails).
    template <class E = documents::Form6>
    void choose(const char* code, const std::type_identity_t<std::function<void(E*)>>& drive)
    {
        const int row = rowOf(code);
        ASSERT_GT(row, 0) << code;
        w->vasList->setActiveCell(2, row);
        driveModal<E>([](QWidget* modal) { return qobject_cast<E*>(modal); }, drive,
            [&] { QTest::mouseClick(w->cmdJob[0], Qt::LeftButton); });
    }

    // Runs open, and drive on the editor E as soon as it is the active modal
    // window (found by find); drive closes it (an editor still open
    // afterwards is closed without its rules, and the test fails).
    template <class E>
    void driveModal(const std::function<E*(QWidget*)>& find, const std::function<void(E*)>& drive,
        const std::function<void()>& open)
    {
        bool ran = false;
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            E* e = find(QApplication::activeModalWidget());
            if (!e)
                return;
            poll->stop();
            poll->deleteLater();
            ran = true;
            e->activateWindow();
            (void)QTest::qWaitForWindowActive(e);
            e->showPrint = [this](report::Report& design, QWidget*) { printed.push_back(design.pages()); };
            drive(e);
            if (e->isVisible()) {
                ADD_FAILURE() << "the editor stayed open";
                e->done(0);
            }
        });
        poll->start();
        open();
        EXPECT_TRUE(ran) << "no editor opened";
        if (!ran)
            delete poll;
    }

    // Types into a one-line field as a user does: focus, replace, leave.
    static void type(documents::DocumentEditor* e, QLineEdit* f, const QString& text)
    {
        showTabOf(e, f);
        f->setFocus();
        QApplication::processEvents();
        f->selectAll();
        if (text.isEmpty())
            QTest::keyClick(f, Qt::Key_Delete);
        else
            f->insert(text);
        leave(e);
    }
    // Shows the tab that holds the control, as a user clicks it first.
    static void showTabOf(documents::DocumentEditor* e, QWidget* control)
    {
        for (int i = 0; i < e->SSTab1->count(); ++i)
            if (e->SSTab1->widget(i)->isAncestorOf(control))
                e->SSTab1->setCurrentIndex(i);
    }
    // Moves the focus to the buttons' side, as a click elsewhere does.
    static void leave(documents::DocumentEditor* e)
    {
        e->comCom[0]->setFocus();
        QApplication::processEvents();
    }

    // Run by hand under a real display (TVN_SHOT_DIR set, QT_QPA_PLATFORM=xcb):
    // a picture of the whole screen.
    static void shot(const char* name)
    {
        const QString dir = qEnvironmentVariable("TVN_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(400);
        QProcess::execute(QStringLiteral("import"),
            { QStringLiteral("-window"), QStringLiteral("root"), dir + u'/' + QLatin1String(name) + ".png" });
    }

    // The text pdftotext reads from the pages written as a PDF, without
    // blanks (so the spaced formats read as one word).
    QString pdfText(const report::Pages& pages, const QString& name)
    {
        const QString pdf = dir.file(name);
        QString error;
        EXPECT_TRUE(report::writePdf(pages, pdf, name, &error)) << error.toStdString();
        // For a look at the pages: TVN_SHOT_DIR=/some/folder keeps the file.
        if (const QString shots = qEnvironmentVariable("TVN_SHOT_DIR"); !shots.isEmpty()) {
            QFile::remove(shots + u'/' + name);
            QFile::copy(pdf, shots + u'/' + name);
        }
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
            { QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                QStringLiteral("-") });
        p.waitForFinished(60000);
        QString text = QString::fromUtf8(p.readAllStandardOutput());
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        return text;
    }

    QPointer<documents::frmSelectPat4Report> w;
    std::vector<report::Pages> printed; // the Print button's pages
    std::vector<report::Pages> batchPages; // the batch previews
};

// The chooser of the care plan or the report with two patients: 0001
// 山田花子 under long-term care at 要介護1 from April 2020, 0002 佐藤一郎
// medical, without a care level.
class FormTypeChooserTest : public ChooserTest {
protected:
    void SetUp() override
    {
        ChooserTest::SetUp();
        addPatient(1, "山田花子", "やまだはなこ", "2", "1940-01-02", "1", "21");
        addCare(1, "21", "2020-04-01", "2021-03-31");
        addPatient(2, "佐藤一郎", "さとういちろう", "1", "1950-03-04", "2", "01");
    }
    // Opens the chooser of the document type at the month and lists every
    // patient.
    void openAt(int type, const QDate& month)
    {
        open(type);
        w->setChosenMonth(month);
        QTest::mouseClick(w->cmdSearch, Qt::LeftButton);
    }
};

} // namespace tvn::test
