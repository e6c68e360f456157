// The hub's runs of the report types that no menu offers: the
// benefit-management sheets (32), printed or written as the "821" CSV set,
// and the care-management statements 様式第七 (12).

#include "claimout/CareMgmtStatement.h"
#include "claimout/frmCSVwrite.h"
#include "claimout/frmSelectReportPat.h"
#include "claimout/rptServiceBenefit.h"
#include "claimout/rptYousiki7.h"
#include "common/WindowUi.h"
#include "common/acrA4_Base.h"
#include "common/frmMsgBox.h"
#include "platform/report/PreviewUi.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"

#include <QEventLoop>

namespace tvn::claimout {

using namespace tvn::win;

namespace {
// Put before the caller's question in goOn; its closing line break starts that question on a new
// line.
const QString kPMQuestionHead
    = QStringLiteral("利用票を作成できなかった利用者については、個別に利用票を作成してください。\r\n");

// Shows one box per fault in list order, each with its own style and title; an empty list shows
// nothing.
void tellFaults(const db::DbFaults& faults)
{
    for (const db::DbFault& f : faults)
        MsgBox(f.message, f.style, f.title);
}

// The container a print lays its pages into, through its sink.
struct RunPages {
    // Must stay declared before sink: members are built in declaration order and sink's
    // initialiser uses the container.
    acrA4_Base container;
    ContainerPageSink sink { container };
    RunPages()
    {
        // Leaves the hourglass on, so the caller sets the pointer back once its print call
        // returns. The pages are cleared after run(), so that the container holds only what the
        // sink adds later.
        HourglassPointer();
        container.run();
        container.pages().clear();
    }
    // The preview of every page, modal over owner.
    void show(QWidget* owner, const QString& name)
    {
        container.documentName = name;
        // The range is taken from the page count at this moment, so show() belongs after the print
        // has laid its pages.
        container.printer().fromPage = 1;
        container.printer().toPage = container.pages().count();
        report::showPreview(container, owner, true);
    }
};

void tellPrintFailed(const QString& fault)
{
    MsgBox(kPrintFailed + (fault.isEmpty() ? QString() : QStringLiteral("\r\n") + fault), vbCritical);
}

void tellFlag(const db::DbFault& fault)
{
    if (fault.isFault())
        MsgBox(QStringLiteral("フラグの変更ができませんでした\r\n") + fault.message, vbCritical,
            QStringLiteral("FixReportStat"));
}
} // namespace

// Turns list rows into benefit-management rows in the same order. listRow is carried along so that
// the hooks can find the grid row again.
QList<PMRunRow> frmSelectReportPat::benefitRows(const QList<PrintRunRow>& rows) const
{
    QList<PMRunRow> out;
    for (const PrintRunRow& r : rows) {
        PMRunRow p;
        p.listRow = r.listRow;
        p.patId = r.patId;
        // A row without a valid month takes the month of the era boxes; when those hold none
        // either, ym stays an invalid date.
        p.ym = r.ym.isValid() ? r.ym : chosenMonth().value_or(QDate());
        p.patCd = vasList->text(kColPatCd, r.listRow);
        p.patNm = vasList->text(kColPatNm, r.listRow);
        p.stateText = vasList->text(kColState, r.listRow);
        // The kubun column is read for a CSV run only; a print run passes -1.
        p.kubun = csvMode_ ? vasList->listIndex(kColKubun, r.listRow) : -1;
        out.push_back(p);
    }
    return out;
}

// The callbacks through which a run reports to the list and the message window. They hold this
// form's pointer, so they must not be called after the form is gone.
PMRunHooks frmSelectReportPat::benefitHooks(const QString& goOnQuestion)
{
    PMRunHooks h;
    h.message = [](const QString& text) { frmMsgBox::DspMsg(text); };
    // Grid rows and columns count from 1, the model's from 0: row 5 in column kColState (2) is
    // index(4, 1).
    const auto show = [this](int row) { vasList->scrollTo(vasList->model()->index(row - 1, kColState - 1)); };
    h.voucherFound = [this, show](int row) {
        vasList->setText(kColState, row, QStringLiteral("利済"));
        show(row);
    };
    // Taking the mark off also keeps the row out of the CSV run's written hook, which looks at the
    // marks again.
    h.unmark = [this, show](int row) {
        vasList->setChecked(kColMark, row, false);
        show(row);
    };
    h.checkEnded = [](bool problem) {
        DefaultPointer();
        QPointer<frmMsgBox> box = frmMsgBox::current();
        if (!box)
            return;
        if (!problem) {
            box->close();
            return;
        }
        // The list of the vouchers not made stays until the person closes it.
        if (box->isVisible()) {
            // Waits only for a visible box, since one already closed would send no further
            // finished signal and the loop would not end. destroyed is connected as well, for a
            // box deleted without finishing.
            QEventLoop wait;
            QObject::connect(box, &QDialog::finished, &wait, &QEventLoop::quit);
            QObject::connect(box, &QObject::destroyed, &wait, &QEventLoop::quit);
            wait.exec();
        }
        HourglassPointer();
    };
    // The normal pointer shows while the question is open, and the hourglass returns for the rest
    // of the run. Any answer but Yes gives false.
    h.goOn = [goOnQuestion] {
        DefaultPointer();
        const bool yes = MsgBox(kPMQuestionHead + goOnQuestion, vbQuestion | vbYesNo) == vbYes;
        HourglassPointer();
        return yes;
    };
    h.done = [this](int row) { markRowDone(row); };
    return h;
}

// Builds the sheets, lays out their pages, then previews and confirms. The states moved by the
// build must be settled on each way out after it: dropRun when no page came out, confirmRun after
// the preview.
void frmSelectReportPat::printBenefitSheets()
{
    QStringList kept;
    const QList<PMRunRow> rows = benefitRows(startRun(kept));
    // The bill date: the date box's date (hidden for this type), else today.
    const QDate billDate = imDateBillDate->date().value_or(DateTime::today().date());
    HourglassPointer();
    const PMSheetRun built = BuildPMSheets(
        rows, billDate, benefitHooks(QStringLiteral("それ以外の利用者について給付管理票を印刷しますか？")));
    DefaultPointer();
    tellFaults(built.faults);
    if (built.stopped)
        return;
    const PrintRunResult& run = built.run;
    if (!runBuilt(run, kept, kNothingToPrint))
        return;

    RunPages pages;
    const PMSheetPrint printed = PrintPMSheets(run.keys, pages.sink);
    DefaultPointer();
    // A negative page count means the print failed, zero that it ran but had nothing to lay out.
    if (printed.pages < 0) {
        tellPrintFailed(printed.fault);
        dropRun(run.moved, kept);
        return;
    }
    if (printed.pages == 0) {
        MsgBox(QStringLiteral("印刷するデータは有りませんでした。"), vbInformation,
            QStringLiteral("給付管理表印刷"));
        dropRun(run.moved, kept);
        return;
    }
    // A sheet without a line printed no page: its state goes back.
    QList<ReportStatKey> shown, back;
    // keys and moved run in parallel, so one index serves both. With keys A, B, C and printed keys
    // A and C, moved[0] and moved[2] go to shown and moved[1] to back.
    for (int i = 0; i < run.keys.size(); ++i)
        (printed.printedKeys.contains(run.keys[i]) ? shown : back).push_back(run.moved[i]);
    // Done before the preview; confirmRun then gets only the shown states, so none is settled
    // twice.
    tellFlag(FixReportStat(false, back));
    pages.show(this, QStringLiteral("給付管理票"));
    confirmRun(shown, kept);
}

// Returns true once the CSV is written, even when the person then declines to commit the history;
// false for every other end.
bool frmSelectReportPat::runBenefitSheetCsv()
{
    const QDate billDate = imDateBillDate->date().value_or(DefaultBillDate(true, DateTime::today().date()));
    QList<PrintRunRow> marked;
    for (const int r : markedRows())
        marked.push_back({ r, vasList->text(kColPatId, r).toInt(), rowMonth(r) });
    const QList<PMRunRow> rows = benefitRows(marked);
    QStringList kept;
    // Keeps the state text of every row, not just the marked ones; row r lies at index r - 1.
    for (int r = 1; r <= vasList->maxRows(); ++r)
        kept << vasList->text(kColState, r);

    PMCsvHooks hooks;
    hooks.run = benefitHooks(QStringLiteral("それ以外の利用者についての給付管理票CSVを作成しますか？"));
    // Drops the per-row marking of the print run; here the state text changes only in the written
    // hook.
    hooks.run.done = {};
    hooks.ask = [](const OwnOffice& office) {
        DefaultPointer();
        return MsgBox(QStringLiteral("事業所 %1(%2) の給付管理票CSVを作成します").arg(office.name, office.no),
                   vbYesNo)
            == vbYes;
    };
    hooks.write = [this](const QString& base) { return basFncWriteCSVM(this, base, CsvMode::Benefit); };
    hooks.tell = [](const QString& text, int style, const QString& title) {
        DefaultPointer();
        MsgBox(text, style, title);
    };
    // Checks the marks again because unmark may have cleared some during the run: of rows 2, 5 and
    // 7 with 5 unmarked, only 2 and 7 get the text CSV.
    hooks.written = [this, rows] {
        for (const PMRunRow& r : rows)
            if (vasList->isChecked(kColMark, r.listRow))
                vasList->setText(kColState, r.listRow, QStringLiteral("CSV"));
    };
    HourglassPointer();
    const CsvRunResult run = MakePMCSV(rows, billDate, DateTime::today().date(), hooks);
    DefaultPointer();
    tellFlag(run.rollbackFault);
    if (run.end == CsvRunEnd::Written) {
        MsgBox(QStringLiteral("CSV作成が終了しました"), vbInformation, QStringLiteral("CSV作成"));
        const bool commit
            = MsgBox(QStringLiteral("CSV作成履歴を確定しますか？"), vbQuestion | vbYesNo) == vbYes;
        settleRun(commit, run.moved, kept);
        return true;
    }
    // Reached for every end but Written. The texts go back in each case, but only NothingWritten
    // is told here.
    restoreStateTexts(kept);
    if (run.end == CsvRunEnd::NothingWritten)
        MsgBox(kCsvStoppedText, vbInformation, QStringLiteral("CSV作成中断"));
    return false;
}

// Follows the course of the benefit sheets, but the print gets no keys and reports none back, so
// the run's states are dropped or confirmed all together.
void frmSelectReportPat::printCareMgmtStatements()
{
    QStringList kept;
    const QList<PrintRunRow> rows = startRun(kept);
    HourglassPointer();
    const PrintRunResult run = BuildCareMgmtStatements(rows, [this](int row) { markRowDone(row); });
    DefaultPointer();
    if (!runBuilt(run, kept))
        return;
    RunPages pages;
    const Yousiki7Print printed = RunYousiki7Reports(pages.sink);
    DefaultPointer();
    if (printed.pages <= 0) {
        // Nothing printed: the run's states go back without asking.
        if (printed.pages < 0)
            tellPrintFailed(printed.fault);
        dropRun(run.moved, kept);
        return;
    }
    pages.show(this, QStringLiteral("居宅介護支援介護給付費明細書"));
    confirmRun(run.moved, kept);
}

} // namespace tvn::claimout
