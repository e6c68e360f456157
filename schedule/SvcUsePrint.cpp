/*
 * Names a voucher print job and gathers its pages in one container. LaySvcUsePages first lets
 * CreateSvcUseWork prepare the voucher's work data, then runs the voucher report, a second one for
 * kind "U", and the annex report when the job asks for it. SvcUsePageOrder finally decides in
 * which order the pages of these reports enter the container.
 */
#include "schedule/SvcUsePrint.h"

#include "common/Wareki.h"
#include "schedule/SvcUseAnnexWork.h"
#include "schedule/rptServiceVote.h"
#include "schedule/rptSvcBetu.h"

#include <memory>

namespace tvn::schedule {

// Any kind other than "U" is named as サービス提供票. Kind "U" with voucher and annex gives "サービス利用票・別表",
// the annex alone "サービス利用票別表"; a blank patient name or an invalid month simply adds nothing.
QString SvcUseDocumentName(const SvcUsePrintJob& job, const QString& patNm)
{
    QString name = job.kind == u"U" ? QStringLiteral("サービス利用票") : QStringLiteral("サービス提供票");
    if (job.content == SvcUseContent::VoucherAndAnnex)
        name += QStringLiteral("・別表");
    else if (job.content == SvcUseContent::AnnexOnly)
        name += QStringLiteral("別表");
    if (!patNm.trimmed().isEmpty())
        name += u' ' + patNm.trimmed();
    if (job.month.isValid())
        name += u' ' + FormatWareki(job.month, QStringLiteral("ggge年m月分"));
    return name;
}

bool LaySvcUsePages(tvn::acrA4_Base_Yoko& container, const SvcUsePrintJob& job)
{
    // Cleared before anything can fail, so a return of false leaves the container without pages.
    container.pages().clear();
    if (!CreateSvcUseWork(job.svcUseId, job.kind))
        return false;

    rptServiceVote a;
    bool outcome = a.PRsvcExec(job.svcUseId, job.dbName, job.kind, false) && a.run();
    std::unique_ptr<rptServiceVote> b;
    if (job.kind == QLatin1String("U")) {
        b = std::make_unique<rptServiceVote>();
        outcome = b->PRsvcExec(job.svcUseId, job.dbName, job.kind, true) && b->run();
    }
    if (!outcome)
        return false;

    std::unique_ptr<rptSvcBetu> annex;
    std::vector<int> groupPages;
    if (job.content != SvcUseContent::VoucherOnly) {
        annex = std::make_unique<rptSvcBetu>(SvcBetuPrint { job.svcUseId, job.dbName, job.kind,
            QStringLiteral(" (") + FormatWareki(job.month, QStringLiteral("ggge年m月"))
                + QStringLiteral("分)"),
            job.tempFlg });
        annex->run();
        for (const SvcBetuPageGroup& g : annex->pageGroups())
            groupPages.push_back(g.pages + g.extraPages);
    }

    // A report that was not made counts as 0 pages, and groupPages stays empty without an annex.
    const std::vector<SvcUsePageRef> order = SvcUsePageOrder(job.content, a.pages().count(),
        b ? b->pages().count() : 0, annex ? annex->pages().count() : 0, groupPages);
    for (const SvcUsePageRef& ref : order) {
        const report::Report* from = &a;
        if (ref.source == SvcUsePageRef::B)
            from = b.get();
        else if (ref.source == SvcUsePageRef::Annex)
            from = annex.get();
        container.pages().insert(container.pages().count(), from->pages()[ref.index]);
    }
    // Set after the pages are in, because toPage is their count.
    container.printer().fromPage = 1;
    container.printer().toPage = container.pages().count();
    return true;
}

} // namespace tvn::schedule
