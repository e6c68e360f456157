/*
 * Lays out a stored voucher for printing and builds the document's name. LaySvcUsePages first
 * makes the annex work rows, then runs up to three report designs on the one database connection:
 * the voucher, its copy for kind "U", and the annex. Their finished pages are gathered into the
 * container in the order SvcUsePageOrder gives. A run error is caught in the design's own fault
 * text, from which the message for the user is put together.
 */
#include "schedule/SvcUsePageRun.h"

#include "common/Wareki.h"
#include "schedule/SvcUseAnnexWork.h"
#include "schedule/rptServiceVote.h"
#include "schedule/rptSvcBetu.h"

#include <memory>

namespace tvn::schedule {

namespace {

// A design whose run error is kept for the dialog to tell instead of going
// to the engine's display (the log when no display is installed).
template <class Design> class Noted : public Design {
public:
    using Design::Design;
    QString fault;

protected:
    void error(int number, const QString& description, bool& cancelDisplay) override
    {
        // The design's own handler goes first. If it cancels the display itself, fault stays
        // empty, so an empty fault does not prove that the run succeeded.
        Design::error(number, description, cancelDisplay);
        if (!cancelDisplay) {
            // Without a description the number stands in, so error 7 reads "エラー 7" and the text is
            // not empty.
            fault = description.isEmpty() ? QStringLiteral("エラー %1").arg(number) : description;
            cancelDisplay = true;
        }
    }
};

QString kindName(const QString& kind)
{
    return kind == QLatin1String("U") ? QStringLiteral("利用票") : QStringLiteral("提供票");
}

} // namespace

QString SvcUseDocumentName(const SvcUsePrintJob& job, const QString& patNm)
{
    QString name = job.kind == u"U" ? QStringLiteral("サービス利用票") : QStringLiteral("サービス提供票");
    if (job.content == SvcUseContent::VoucherAndAnnex)
        name += QStringLiteral("・別表");
    else if (job.content == SvcUseContent::AnnexOnly)
        name += QStringLiteral("別表");
    // A blank name or an invalid month is left out together with its leading space.
    if (!patNm.trimmed().isEmpty())
        name += u' ' + patNm.trimmed();
    if (job.month.isValid())
        name += u' ' + FormatWareki(job.month, QStringLiteral("ggge年m月分"));
    return name;
}

bool LaySvcUsePages(tvn::acrA4_Base_Yoko& container, dao::Database& db, const SvcUsePrintJob& job,
    db::DbFaults& faults, QString* fault)
{
    // Emptied before the first step that can fail, so a false return leaves no pages of an earlier
    // layout behind.
    container.pages().clear();
    if (fault)
        fault->clear();
    // Needed for voucher only too. A failure here returns with fault empty.
    if (!CreateSvcUseWork(db, job.svcUseId, job.kind, faults))
        return false;

    Noted<rptServiceVote> a;
    // The voucher is run even when only the annex is wanted.
    bool outcome = a.PRsvcExec(db, job.svcUseId, job.kind, false, faults) && a.run();
    std::unique_ptr<Noted<rptServiceVote>> b;
    if (job.kind == QLatin1String("U")) {
        b = std::make_unique<Noted<rptServiceVote>>();
        outcome = b->PRsvcExec(db, job.svcUseId, job.kind, true, faults) && b->run();
    }
    if (!outcome) {
        const QString why = b ? b->fault : a.fault;
        if (fault && !why.isEmpty())
            *fault = kindName(job.kind) + QStringLiteral("が印刷できませんでした。\r\n") + why;
        return false;
    }

    std::unique_ptr<Noted<rptSvcBetu>> annex;
    std::vector<int> groupPages;
    SvcUseContent content = job.content;
    if (content != SvcUseContent::VoucherOnly) {
        annex = std::make_unique<Noted<rptSvcBetu>>(db,
            SvcBetuPrint { job.svcUseId, job.kind,
                QStringLiteral(" (") + FormatWareki(job.month, QStringLiteral("ggge年m月"))
                    + QStringLiteral("分)"),
                job.tempFlg });
        if (!annex->run()) {
            // Half an annex is no annex: without it the voucher is laid
            // alone, and the user is told so.
            if (fault)
                *fault = content == SvcUseContent::AnnexOnly
                    ? QStringLiteral("別表が印刷できませんでした。\r\n") + annex->fault
                    : QStringLiteral("別表が印刷できませんでした。") + kindName(job.kind)
                        + QStringLiteral("のみ印刷します。\r\n") + annex->fault;
            if (content == SvcUseContent::AnnexOnly)
                return false;
            annex.reset();
            // Only the local content changes. groupPages is still empty here, so the voucher's
            // pages are ordered without groups.
            content = SvcUseContent::VoucherOnly;
        } else {
            // Groups of 2 + 1 and 1 + 0 pages give {3, 1}.
            for (const SvcBetuPageGroup& g : annex->pageGroups())
                groupPages.push_back(g.pages + g.extraPages);
        }
    }

    // A design that was not made counts 0 pages, so no reference should point to it.
    const std::vector<SvcUsePageRef> order = SvcUsePageOrder(content, a.pages().count(),
        b ? b->pages().count() : 0, annex ? annex->pages().count() : 0, groupPages);
    for (const SvcUsePageRef& ref : order) {
        const report::Report* from = &a;
        if (ref.source == SvcUsePageRef::B)
            from = b.get();
        else if (ref.source == SvcUsePageRef::Annex)
            from = annex.get();
        container.pages().insert(container.pages().count(), from->pages()[ref.index]);
    }
    // Page numbers start at 1 here, while ref.index starts at 0. Set last, when the count is
    // final: 4 pages give 1 to 4.
    container.printer().fromPage = 1;
    container.printer().toPage = container.pages().count();
    return true;
}

} // namespace tvn::schedule
