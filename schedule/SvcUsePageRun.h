#pragma once

#include "common/acrA4_Base_Yoko.h"
#include "db/DbSession.h"
#include "platform/dao/Dao.h"
#include "schedule/SvcUseDialog.h"

#include <QDate>
#include <QString>

namespace tvn::schedule {

// What one print of the voucher dialog lays out.
struct SvcUsePrintJob {
    qint32 svcUseId = 0;
    QString kind = QStringLiteral("P"); // "U" usage voucher (with its copy （控）), "P" provision voucher
    SvcUseContent content = SvcUseContent::VoucherAndAnnex;
    QDate month; // the voucher month, for the annex's caption
    QString tempFlg; // the schedule's temp flag of the call
};

// The document's name (the preview's caption, the print job, the PDF's
// name): "サービス利用票" ("U") or "サービス提供票", with "・別表" when the annex
// goes with it or "別表" for the annex alone, the patient's name and the
// month ("サービス提供票 山田 花子 令和7年5月分").
QString SvcUseDocumentName(const SvcUsePrintJob& job, const QString& patNm);

// Lays the pages of a stored voucher into the emptied container, all of it
// on db (the connection of the caller's session): the annex print copies
// made anew (CreateSvcUseWork), the voucher design (and for "U" its copy),
// unless voucher only the annex with its page groups, and the pages in the
// order of SvcUsePageOrder; the container's print range then
// spans all its pages. False when nothing is to be printed: the annex
// copies or the voucher could not be made (what the annex copies and the
// voucher's data meet goes to faults, for the screen to show first). fault,
// when given, receives the
// words for the user of a failed layout: of the voucher (false), or of the
// annex, in which case a voucher asked for with its annex is laid alone
// (true) and an annex asked for alone prints nothing (false).
bool LaySvcUsePages(tvn::acrA4_Base_Yoko& container, dao::Database& db, const SvcUsePrintJob& job,
    db::DbFaults& faults, QString* fault = nullptr);

} // namespace tvn::schedule
