#include "claimout/frmSelectReportPat.h"

#include "platform/win/MsgBox.h"

// How the print hub ends a run: the answer of a run that built nothing or
// failed, the dropping of a run that printed nothing, and the question that
// confirms or undoes the states a printed run moved.

namespace tvn::claimout {

using namespace tvn::win;

void frmSelectReportPat::tellFlagFault(const db::DbFault& fault)
{
    if (fault.isFault())
        MsgBox(QStringLiteral("フラグの変更ができませんでした\r\n") + fault.message, vbCritical,
            QStringLiteral("FixReportStat"));
}

bool frmSelectReportPat::runBuilt(const PrintRunResult& run, const QStringList& kept,
    const QString& nothingText, const QString& nothingTitle)
{
    switch (run.end) {
    case PrintRunEnd::Built:
        return true;
    case PrintRunEnd::NothingBuilt: {
        restoreStateTexts(kept);
        // A run that stopped for a reason of its own says so; else the text
        // of the report type, when it has one.
        const QString text = run.fault.message.isEmpty() ? nothingText : run.fault.message;
        if (!text.isEmpty())
            MsgBox(text, vbInformation, nothingTitle);
        break;
    }
    case PrintRunEnd::Refused:
    case PrintRunEnd::Failed:
        restoreStateTexts(kept);
        MsgBox(run.fault.message, vbCritical);
        break;
    case PrintRunEnd::NoOwnOffice:
        MsgBox(run.fault.message, run.fault.style);
        break;
    }
    tellFlagFault(run.rollbackFault);
    return false;
}

void frmSelectReportPat::dropRun(const QList<ReportStatKey>& moved, const QStringList& kept)
{
    // Nothing was printed: the run's states go back without asking.
    restoreStateTexts(kept);
    tellFlagFault(FixReportStat(false, moved));
}

void frmSelectReportPat::confirmRun(const QList<ReportStatKey>& moved, const QStringList& keptTexts)
{
    const bool commit = MsgBox(QStringLiteral("印刷履歴を確定してよろしいですか？"), vbQuestion | vbYesNo,
                            QStringLiteral("印刷履歴確定"))
        == vbYes;
    settleRun(commit, moved, keptTexts);
}

void frmSelectReportPat::settleRun(
    bool commit, const QList<ReportStatKey>& moved, const QStringList& keptTexts)
{
    for (;;) {
        const db::DbFault fault = FixReportStat(commit, moved);
        if (!fault.isFault())
            break;
        if (MsgBox(QStringLiteral("フラグの変更ができませんでした\r\n") + fault.message,
                vbCritical | vbRetryCancel, QStringLiteral("FixReportStat"))
            != vbRetry)
            break;
    }
    if (!commit)
        restoreStateTexts(keptTexts);
}

void frmSelectReportPat::restoreStateTexts(const QStringList& texts)
{
    for (int r = 1; r <= vasList->maxRows() && r <= texts.size(); ++r)
        vasList->setText(kColState, r, texts[r - 1]);
}

} // namespace tvn::claimout
