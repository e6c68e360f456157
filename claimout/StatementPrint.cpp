/*
 * Lays out the benefit statements of one report type from the print work tables and hands the
 * pages to a sink. A run first lists the statements and counts their lines and typed columns,
 * because each page shows the page total of its group and that must be known before the first page
 * is made. It then reads one statement at a time, splits it with PaginateStatement and runs a
 * single shared design for each page. Failures travel as exceptions up to RunStatementReports,
 * which turns them into -1; the container variants wrap that call and set the print range
 * afterwards.
 */
#include "claimout/StatementPrint.h"

#include "claimout/acrf2_form02.h"
#include "common/acrA4_Base.h"
#include "db/DbSession.h"
#include "platform/dao/Dao.h"
#include "platform/report/RecordSourceDao.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <memory>

namespace tvn::claimout {

namespace {

constexpr int kLinesPerPage = 10;
constexpr int kTypesPerPage = 4;

// Null counts as 0, and halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
qint64 whole(const Value& v)
{
    return v.isNull() ? 0 : v.toCurrency().rounded(Rounding::HalfAwayFromZero).wholePart();
}

// A page design whose run error is kept for the caller instead of going to
// the engine's display.
class StatementDesign : public acrf2_form02 {
public:
    QString fault;

protected:
    void error(int number, const QString& description, bool& cancelDisplay) override
    {
        // The base class goes first and may settle the error itself by setting cancelDisplay; only
        // an error it leaves open is kept as the fault. The text is read by the page loop when run
        // answers false.
        acrf2_form02::error(number, description, cancelDisplay);
        if (!cancelDisplay) {
            fault = description.isEmpty() ? QStringLiteral("エラー %1").arg(number) : description;
            cancelDisplay = true;
        }
    }
};

struct Statement {
    qint64 rptId = 0;
    qint32 patId = 0;
    QString pvdNo;
    Value ym;
    QString patNm;
    int lines = 0;
    int types = 0;
    int pages = 0;
};

int runStatements(const QString& rptType, report::PageSink& sink, StatementRunNotes* notes)
{
    // A table name cannot be a query parameter, so it is put into the SQL text. rptType must
    // therefore be a suffix for which such a table exists.
    const QString formTable = QStringLiteral("r_nib_form") + rptType;
    std::vector<Statement> list;
    const db::DbSession session = db::DbSession::Main(true);
    if (!session.ok())
        throw dao::Error(session.fault().number, session.fault().message);
    // The page designs read through the session, which outlives them (a
    // pointer that owns nothing).
    const dao::DatabasePtr db(dao::DatabasePtr(), &session.db());
    {
        // The inner joins leave out a statement that has no service line or no column of a known
        // service type. They also multiply rows, and GROUP BY brings them back to one per
        // statement. The sort puts the statements of one month, office and patient next to each
        // other, which the page numbering below relies on.
        auto rs = db->OpenRecordset(
            QStringLiteral(
                "SELECT h.rpt_id, h.pat_id, h.pvd_no, h.ym, h.pat_nm FROM ((%1 AS f INNER JOIN "
                "r_nib_header AS h ON f.rpt_id = h.rpt_id) INNER JOIN r_nib_svc_detail AS d ON "
                "h.rpt_id = d.rpt_id) INNER JOIN m_svc_type_cd AS t ON f.svc_type_cd = t.svc_type_cd "
                "WHERE h.rpt_type = ? GROUP BY h.ym, h.pvd_no, h.pat_knm, h.pat_id, h.rpt_id, h.pat_nm "
                "ORDER BY h.ym, h.pvd_no, h.pat_knm, h.pat_id, h.rpt_id")
                .arg(formTable),
            dao::dbOpenForwardOnly, dao::dbReadOnly, { rptType });
        for (; !rs->Eof(); rs->MoveNext())
            list.push_back({ rs->value(0).toInt(), qint32(rs->value(1).toInt()), rs->value(2).toString(),
                rs->value(3), rs->value(4).toString() });
    }
    if (list.empty())
        return 2;

    // The lines and typed columns of every statement of the run, counted at
    // once, give each statement's pages.
    QHash<qint64, int> lineCounts;
    QHash<qint64, int> typeCounts;
    {
        auto rs = db->OpenRecordset(
            QStringLiteral("SELECT d.rpt_id, COUNT(*) FROM r_nib_svc_detail AS d INNER JOIN "
                           "r_nib_header AS h ON d.rpt_id = h.rpt_id WHERE h.rpt_type = ? "
                           "GROUP BY d.rpt_id"),
            dao::dbOpenForwardOnly, dao::dbReadOnly, { rptType });
        for (; !rs->Eof(); rs->MoveNext())
            lineCounts.insert(rs->value(0).toInt(), int(rs->value(1).toInt()));
        // The inner join leaves out types the master does not know, just as the reading loop below
        // skips them. Both must agree, or the announced page total would differ from the pages
        // really made.
        rs = db->OpenRecordset(
            QStringLiteral("SELECT f.rpt_id, COUNT(*) FROM (%1 AS f INNER JOIN r_nib_header AS h ON "
                           "f.rpt_id = h.rpt_id) INNER JOIN m_svc_type_cd AS t ON f.svc_type_cd = "
                           "t.svc_type_cd WHERE h.rpt_type = ? GROUP BY f.rpt_id")
                .arg(formTable),
            dao::dbOpenForwardOnly, dao::dbReadOnly, { rptType });
        for (; !rs->Eof(); rs->MoveNext())
            typeCounts.insert(rs->value(0).toInt(), int(rs->value(1).toInt()));
    }
    for (Statement& s : list) {
        s.lines = lineCounts.value(s.rptId);
        s.types = typeCounts.value(s.rptId);
        s.pages = int(PaginateStatement(s.lines, s.types).size());
    }

    // Compares neighbours in the sorted list. The statement id is left out on purpose, so several
    // statements of a patient for one month and office share one numbering.
    auto sameGroup = [](const Statement& a, const Statement& b) {
        return a.patId == b.patId && a.pvdNo == b.pvdNo && a.ym.toString() == b.ym.toString();
    };
    // One design lays out every page of the run: building the form's
    // hundreds of controls is most of a page's cost, and each run of the
    // design starts from the state a newly built one has (see
    // acrf2_form02); only the page's own values are set per page.
    StatementDesign design;
    design.SetYosikiType(rptType == u"07" ? 1 : 0);
    QSet<QString> told; // patient and field already noted
    int groupTotal = 0;
    int pageNo = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Statement& s = list[i];
        // A new group starts: its total is summed ahead over the following statements and the
        // numbering restarts. Two statements of 2 and 3 pages give a total of 5, and the second
        // one begins at page 3.
        if (i == 0 || !sameGroup(s, list[i - 1])) {
            groupTotal = 0;
            for (std::size_t j = i; j < list.size() && sameGroup(list[j], s); ++j)
                groupTotal += list[j].pages;
            pageNo = 0;
        }

        std::vector<StmtLineRec> lines;
        {
            auto rs = db->OpenRecordset(
                QStringLiteral("SELECT * FROM r_nib_svc_detail WHERE rpt_id = ? ORDER BY line_no"),
                dao::dbOpenForwardOnly, dao::dbReadOnly, { s.rptId });
            for (; !rs->Eof(); rs->MoveNext()) {
                StmtLineRec l;
                l.used = true;
                l.svcNm = rs->value(QStringLiteral("svc_nm")).toString();
                l.svcCd = rs->value(QStringLiteral("svc_cd")).toString();
                // Lines whose code begins with 17 carry 0 here whatever the row holds; their
                // svc_pts is still taken from the row.
                l.pts = l.svcCd.startsWith(QLatin1String("17")) ? 0 : whole(rs->value(QStringLiteral("pts")));
                l.times = whole(rs->value(QStringLiteral("times")));
                l.svcPts = whole(rs->value(QStringLiteral("svc_pts")));
                l.pubTimes = whole(rs->value(QStringLiteral("pub_times")));
                l.pubPts = whole(rs->value(QStringLiteral("pub_pts")));
                l.comment = rs->value(QStringLiteral("comment")).toString();
                lines.push_back(l);
            }
        }
        std::vector<StmtSumRec> types;
        std::array<qint64, 4> totals {};
        {
            // The left join keeps rows of unknown types, with svc_type null, so that their amounts
            // still reach the totals. An inner join would drop them.
            auto rs = db->OpenRecordset(
                QStringLiteral("SELECT f.*, t.svc_type FROM %1 AS f LEFT JOIN m_svc_type_cd "
                               "AS t ON f.svc_type_cd = t.svc_type_cd WHERE f.rpt_id = ? "
                               "ORDER BY f.svc_type_cd")
                    .arg(formTable),
                dao::dbOpenForwardOnly, dao::dbReadOnly, { s.rptId });
            for (; !rs->Eof(); rs->MoveNext()) {
                // The totals take every row of the statement; the columns
                // only the types the type master knows.
                const qint64 insClaim = whole(rs->value(QStringLiteral("ins_claim")));
                const qint64 patShare = whole(rs->value(QStringLiteral("pat_share")));
                const qint64 pubClaim = whole(rs->value(QStringLiteral("pub_claim")));
                const qint64 pubShare = whole(rs->value(QStringLiteral("pub_share")));
                totals[0] += insClaim;
                totals[1] += patShare;
                totals[2] += pubClaim;
                totals[3] += pubShare;
                if (rs->value(QStringLiteral("svc_type")).isNull())
                    continue;
                StmtSumRec t;
                t.used = true;
                t.svcTypeCd = rs->value(QStringLiteral("svc_type_cd")).toString();
                t.svcType = rs->value(QStringLiteral("svc_type")).toString();
                t.svcDays = whole(rs->value(QStringLiteral("svc_days")));
                t.planPts = whole(rs->value(QStringLiteral("plan_pts")));
                t.wiLmPts = whole(rs->value(QStringLiteral("wi_lm_pts")));
                t.woLmPts = whole(rs->value(QStringLiteral("wo_lm_pts")));
                // The planned points cap only the part under the limit; the part outside it is
                // added in full. With 1200 planned, 1000 under the limit and 300 outside, the
                // result is 1300.
                t.kyufuTani = std::min(t.planPts, t.wiLmPts) + t.woLmPts;
                t.pubPts = whole(rs->value(QStringLiteral("pub_pts")));
                const Value price = rs->value(QStringLiteral("unit_price"));
                // Kept as a whole number of hundredths, so a price of 10.21 becomes 1021.
                t.unitPrice = price.isNull() ? 0
                                             : price.toCurrency()
                                                   .mulDiv(100, 1, Rounding::HalfAwayFromZero)
                                                   .rounded(Rounding::HalfAwayFromZero)
                                                   .wholePart();
                t.insClaim = insClaim;
                t.patShare = patShare;
                t.pubClaim = pubClaim;
                t.pubShare = pubShare;
                types.push_back(t);
            }
        }

        // Planned again from the rows really read, so the indexes taken from the plan stay inside
        // both vectors.
        for (const StatementPagePlan& plan : PaginateStatement(int(lines.size()), int(types.size()))) {
            StatementPage page;
            for (int k = 0; k < plan.lineCount; ++k)
                page.StmtLines[std::size_t(k)] = lines[std::size_t(plan.firstLine + k)];
            for (int k = 0; k < plan.typeCount; ++k)
                page.StmtSums[std::size_t(k)] = types[std::size_t(plan.firstType + k)];
            // Each page of the statement receives the same totals over all its rows, not a sum of
            // the columns on that page.
            page.StmtTotals = totals;
            page.ShowRates = plan.showRates;
            page.IsContPage = plan.contPage;

            design.setAllDataCnt(groupTotal);
            design.setDataCnt(++pageNo);
            // Handed over by address: page has to live until run returns, and the next pass must
            // set its own page before running the design again.
            design.setPage(&page);
            design.setRecordSource(std::make_shared<report::DaoRecordSource>(db,
                QStringLiteral("SELECT * FROM r_nib_header WHERE rpt_id = ? AND rpt_type = ?"),
                QList<Value> { s.rptId, rptType }));
            // The first page that fails ends the whole run. Pages already given to the sink are
            // not taken back.
            if (!design.run(sink))
                throw std::runtime_error(
                    (design.fault.isEmpty() ? QStringLiteral("明細書のページを作れませんでした。")
                                            : design.fault)
                        .toStdString());
            if (notes)
                for (const FieldOverflow& o : design.overflows()) {
                    // The value is part of the key: the same value met again on a later page is
                    // noted once, while a different value in the same field gets a note of its
                    // own.
                    const QString key = QStringLiteral("%1/%2/%3").arg(s.patId).arg(o.field, o.value);
                    if (told.contains(key))
                        continue;
                    told.insert(key);
                    notes->overflows.push_back({ s.patId, s.patNm, o.field, o.value, o.boxes });
                }
        }
    }
    return 1;
}

int runInto(acrA4_Base& container, const QString& rptType, StatementRunNotes* notes)
{
    ContainerPageSink sink(container);
    const int result = RunStatementReports(rptType, sink, notes);
    // With 2 or -1 the print range stays as it was, even if some pages were appended before a
    // failure. On success toPage counts all pages of the container, including any it held before.
    if (result == 1) {
        container.printer().fromPage = 1;
        container.printer().toPage = container.pages().count();
    }
    return result;
}

} // namespace

std::vector<StatementPagePlan> PaginateStatement(int lines, int types)
{
    // Rounds up, with at least one page even for nothing: 23 lines at ten a page need 3 pages, and
    // 5 types at four a page need 2. The larger number wins, so that statement gets 3.
    const auto pagesFor = [](int n, int per) { return std::max(1, (n + per - 1) / per); };
    const int pages = std::max(pagesFor(lines, kLinesPerPage), pagesFor(types, kTypesPerPage));
    std::vector<StatementPagePlan> plans;
    for (int p = 0; p < pages; ++p) {
        StatementPagePlan plan;
        // The start index stops at the end of the data and the count falls to 0 once a side has
        // run out. With 23 lines and 5 types, the third page holds 3 lines from index 20 and no
        // types from index 5.
        plan.firstLine = std::min(lines, p * kLinesPerPage);
        plan.lineCount = std::clamp(lines - p * kLinesPerPage, 0, kLinesPerPage);
        plan.firstType = std::min(types, p * kTypesPerPage);
        plan.typeCount = std::clamp(types - p * kTypesPerPage, 0, kTypesPerPage);
        // The first page shows the rates even without any type. Later pages show them while
        // columns remain: with 5 types the second page does (4 < 5) and the third does not (8 < 5
        // fails).
        plan.showRates = p == 0 || p * kTypesPerPage < types;
        plan.contPage = p > 0;
        plans.push_back(plan);
    }
    return plans;
}

int RunStatementReports(const QString& rptType, report::PageSink& sink, StatementRunNotes* notes)
{
    // No standard exception leaves this function, whether from opening the connection, a query or
    // a page. Without notes the caller learns just the -1 and not the reason.
    try {
        return runStatements(rptType, sink, notes);
    } catch (const std::exception& e) {
        if (notes)
            notes->fault = db::DbFaultOf(e).message;
        return -1;
    }
}

int RunForm02Reports(acrA4_Base& container, StatementRunNotes* notes)
{
    return runInto(container, QStringLiteral("02"), notes);
}

int RunForm07Reports(acrA4_Base& container, StatementRunNotes* notes)
{
    return runInto(container, QStringLiteral("07"), notes);
}

QString StatementOverflowMessage(const std::vector<StatementOverflow>& overflows)
{
    if (overflows.empty())
        return {};
    QString text = QStringLiteral("次の値は明細書の欄に収まらないため、欄に入る分だけを印刷しました。\n"
                                  "明細書を確かめてください。\n");
    // Each entry opens with a line break, which after the one ending the introduction leaves a
    // blank line before the first entry.
    for (const StatementOverflow& o : overflows)
        text += QStringLiteral("\n%1（利用者ID %2）　%3「%4」（%5桁の欄）")
                    .arg(o.patNm)
                    .arg(o.patId)
                    .arg(o.field, o.value)
                    .arg(o.boxes);
    return text;
}

} // namespace tvn::claimout
