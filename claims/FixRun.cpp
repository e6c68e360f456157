#include "claims/FixRun.h"

#include "claims/Log.h"
#include "claims/NpbBase.h"
#include "claims/NpbDtl.h"
#include "claims/NpbForms.h"
#include "claims/NpbNah.h"
#include "claims/NpbSpTr.h"
#include "claims/NpbSum.h"
#include "claims/PubExpsOfMonth.h"
#include "claims/SvcDtlOfMonth.h"
#include "common/Wareki.h"
#include "db/ReportStat.h"
#include "masters/clsPubExp.h"
#include "masters/modNursStat.h"
#include "medical/MedResult.h"
#include "platform/dao/StatementJournals.h"
#include "svccode/Conv2SvcDtl.h"

#include <QElapsedTimer>
#include <QHash>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tvn::claims {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kNoServices = QStringLiteral("[サービス実績なし]");

DateTime monthValue(const QDate& month)
{
    return DateTime::fromDate(FirstOfMonth(month));
}

struct Office {
    QString no;
    QString name;
};

// The station's own offices in stored order.
std::vector<Office> ownOffices(dao::Database& db)
{
    std::vector<Office> out;
    for (auto rs = db.OpenRecordset(
             QStringLiteral("SELECT pvd_no , pvd_nm FROM m_pvd WHERE pvd_self_flg='2'"), dao::dbOpenSnapshot);
         !rs->Eof(); rs->MoveNext())
        out.push_back({ rs->value(0).toString(), rs->value(1).toString() });
    return out;
}

bool hasRow(dao::Database& db, const QString& sql, const QList<Value>& params = {})
{
    return !db.OpenRecordset(sql, dao::dbOpenSnapshot, 0, params)->Eof();
}

// Deletes the rows of a claim table of the patient's month at one office.
void deleteClaimRows(
    dao::Database& db, const QString& table, qint32 patId, const QString& pvdNo, const QDate& month)
{
    // The table name is one of the fixed names of the claim tables.
    db.Execute(QStringLiteral("DELETE FROM %1 WHERE pat_id=? AND pvd_no=? AND ym=?").arg(table),
        dao::dbFailOnError, { patId, pvdNo, DateValue(FirstOfMonth(month)) });
}

void deleteCarePlanClaim(dao::Database& db, qint32 patId, const QDate& month)
{
    db.Execute(QStringLiteral("DELETE FROM npb_nah WHERE pat_id=? AND svc_ym=?"), dao::dbFailOnError,
        { patId, DateValue(FirstOfMonth(month)) });
}

// A patient of public assistance alone: the insured number begins with "H".
bool seihoOnly(const Value& insdNo)
{
    return insdNo.toString().left(1).toUpper() == u"H";
}

// The refusal of a benefit rate (percent) that no claim can be priced with,
// one outside 0 to 100 ("" inside): it would claim more than the cost, or
// less than nothing. rateName names the rate as the staff know it.
QString rateOutOfRange(const QString& rateName, double rate)
{
    if (rate >= 0 && rate <= 100)
        return {};
    return rateName + QStringLiteral("が%1%で、0%から100%の範囲にないため集計できません").arg(rate);
}

// What the medical statement generator answers counts as done when it is
// the ids of the statements written.
bool medicalDone(const QString& result)
{
    return !result.isEmpty() && result.at(0).isDigit();
}

// What became of one patient's month.
struct MonthOutcome {
    bool fixed = false; // an office's long-term-care or medical part was fixed
    db::DbFault failure; // the database refused: the month is to be rolled back
};

// One patient's month, written into the progress window as it goes; its
// receipts are numbered by the run's numbering. A failure ends it at once,
// for the caller to roll the month back.
MonthOutcome fixMonth(db::DbSession& run, const FixTarget& t, const std::vector<Office>& offices,
    bool handLines, medical::MedBillNumbering& numbering, FixProgress& progress)
{
    const QDate month = FirstOfMonth(t.month);
    const auto notFixed = [&](const QString& why) {
        progress.write(
            QStringLiteral("→実績確定ができませんでした") + kCrLf + QStringLiteral("　") + why + kCrLf);
    };
    try {
        masters::NursStatMonth levels;
        PubExpsOfMonth pubExps(t.patId, month);
        // The lines the conversion writes go on to the claim builders of
        // every office, which then do not read them back.
        svccode::AddedSvcDtlLines added;
        const BuildResult r = MakeSvcDtlTable(run, t.patId, month, levels, handLines ? &added : nullptr);
        SvcDtlOfMonth handed(month, std::move(added));
        if (r.failed()) {
            notFixed(r.failure.message);
            return { false, r.failure };
        }
        DeleteNpbNah(run.db(), t.patId, month);
        if (!r.problem.isEmpty()) {
            notFixed(r.problem);
            return {};
        }
        bool fixed = false;
        for (const Office& office : offices) {
            progress.write(QStringLiteral("事業所 ") + office.name + QStringLiteral(" (") + office.no
                + QStringLiteral(") の実績を集計します") + kCrLf + QStringLiteral("→介護保険分："));
            const BuildResult s = MakeSvcRecord(run, t.patId, office.no, month, levels, pubExps, &handed);
            if (s.failed()) {
                progress.write(QStringLiteral("エラーが発生しました") + kCrLf + s.failure.message + kCrLf);
                return { false, s.failure };
            }
            if (s.built()) {
                progress.write(QStringLiteral("[確定しました]") + kCrLf);
                fixed = true;
            } else {
                progress.write(s.problem + kCrLf);
            }
            progress.write(QStringLiteral("→医療保険分："));
            db::DbFault medFailure;
            const QString m = medical::Conv2MedResultWithMedHist(
                run.db(), t.patId, office.no, month, medFailure, &numbering);
            if (medFailure.isFault()) {
                progress.write(m + kCrLf);
                return { false, medFailure };
            }
            if (medicalDone(m)) {
                progress.write(QStringLiteral("[確定しました]") + kCrLf);
                fixed = true;
            } else {
                progress.write(m + kCrLf);
            }
        }
        if (!fixed)
            DeleteNpbNah(run.db(), t.patId, month);
        return { fixed, {} };
    } catch (const std::exception& e) {
        // The care-plan-support claim could not be deleted.
        const db::DbFault fault = db::DbFaultOf(e);
        notFixed(fault.message);
        return { false, fault };
    }
}

// More service lines than any run adds.
constexpr qint64 kRowIdRoom = qint64(1) << 40;

qint64 highestSvcDtlRowId(dao::Database& db)
{
    const auto rs = db.OpenRecordset(QStringLiteral("SELECT max(rowid) FROM svc_dtl"), dao::dbOpenSnapshot);
    return rs->Eof() || rs->value(0).isNull() ? 0 : rs->value(0).toInt();
}

const QString kMonthRolledBack
    = QStringLiteral("→データベースのエラーのため、この月の実績確定を取り消しました");

} // namespace

db::DbFault CalCResult(const std::vector<FixTarget>& targets, FixProgress& progress)
{
    db::DbSession session = db::DbSession::Claim(QStringLiteral("CalCResult"));
    if (!session.ok())
        return session.fault();
    dao::Database& db = session.db();
    const dao::StatementJournalsInMemory journals(db); // a savepoint for each patient's month
    std::vector<Office> offices;
    try {
        offices = ownOffices(db);
    } catch (const std::exception& e) {
        return db::DbFaultOf(e);
    }
    // Each patient's month is fixed whole or not at all (a savepoint of its
    // own): what the builders report as a problem of the data stays written,
    // as it would without one; a failure of the database rolls the month
    // back. The months are committed together at least every half second:
    // each commit waits for the disk, which would cost more than the work if
    // every patient had one, and the run holds the file for itself anyway. A
    // list row is marked only once its month is committed.
    std::optional<dao::Transaction> chunk;
    int chunkMonths = 0;
    // The run holds the file for itself: the receipts count on from one read
    // of the highest receipt number.
    medical::MedBillNumbering numbering;
    // Likewise the row ids of the service lines the conversion adds follow
    // one another from svc_dtl's highest id (AddSvcDtlLines), as long as
    // that leaves room below the largest id: then the lines go to the claim
    // builders with their ids; else the builders read them back.
    bool handLines = false;
    try {
        handLines = highestSvcDtlRowId(db) < std::numeric_limits<qint64>::max() - kRowIdRoom;
    } catch (const std::exception&) {
        // Not known: the builders read the lines back, and the run meets
        // the database's refusal where it always has.
        handLines = false;
    }
    std::vector<int> fixedRows;
    QElapsedTimer chunkAge;
    auto commitChunk = [&] {
        if (!chunk)
            return;
        chunk->commit();
        chunk.reset();
        chunkMonths = 0;
        for (int row : std::exchange(fixedRows, {}))
            progress.fixed(row);
    };
    // The run stops: the months not yet committed go with it. The receipts
    // of the months rolled back are gone and the rows they replaced are back:
    // their numbers are read again.
    auto stop = [&](const db::DbFault& fault) {
        numbering.next.reset();
        qCWarning(lcClaims) << "CalCResult failed:" << fault.message << "unit:" << fault.unit;
        const int lost = chunkMonths;
        chunk.reset();
        if (lost > 0)
            progress.write(
                QStringLiteral("→データベースに保存できなかったため、直前の %1 人の集計も取り消されました")
                    .arg(lost)
                + kCrLf);
        return fault;
    };
    auto failed = [&](const std::exception& e) {
        const db::DbFault fault = db::DbFaultOf(e, db);
        progress.write(QStringLiteral("→実績確定ができませんでした") + kCrLf + QStringLiteral("　")
            + fault.message + kCrLf);
        return stop(fault);
    };
    db::DbFault firstFailure;
    int rolledBack = 0;
    // The month in the era calendar, written once per target: formatted once
    // per month of the run (as a rule every target has the same month).
    QHash<QDate, QString> monthNames;
    auto monthName = [&](const QDate& month) {
        auto it = monthNames.constFind(month);
        if (it == monthNames.constEnd())
            it = monthNames.insert(month, FormatWareki(month, QStringLiteral("ggge年m月")));
        return *it;
    };
    for (const FixTarget& t : targets) {
        progress.write(QStringLiteral("■ ") + t.patNm + QStringLiteral("(") + t.patCd
            + QStringLiteral(") の ") + monthName(FirstOfMonth(t.month))
            + QStringLiteral(" の 実績を集計します") + kCrLf);
        try {
            if (!chunk) {
                chunk.emplace(db, "fixing/chunk");
                chunkAge.start();
            }
            MonthOutcome outcome;
            {
                dao::Transaction month(db, "fixing/month");
                outcome = fixMonth(session, t, offices, handLines, numbering, progress);
                if (!outcome.failure.isFault())
                    month.commit();
            }
            if (outcome.failure.isFault()) {
                // The month is as it was before the run; when the database
                // has dropped the whole transaction, nothing more can be
                // written in it.
                progress.write(kMonthRolledBack + kCrLf);
                numbering.next.reset();
                if (db.transactionLost()) {
                    if (outcome.failure.unit.isEmpty())
                        outcome.failure.unit = db.lostUnit();
                    return stop(outcome.failure);
                }
                qCWarning(lcClaims) << "CalCResult: the month of" << t.patId
                                    << "was rolled back:" << outcome.failure.message;
                if (!firstFailure.isFault())
                    firstFailure = outcome.failure;
                ++rolledBack;
                progress.write(kCrLf);
                continue;
            }
            if (outcome.fixed)
                fixedRows.push_back(t.row);
            progress.write(kCrLf);
            if (chunkAge.elapsed() >= 500)
                commitChunk();
            else
                ++chunkMonths;
        } catch (const std::exception& e) {
            return failed(e);
        }
    }
    try {
        commitChunk();
    } catch (const std::exception& e) {
        return failed(e);
    }
    if (rolledBack > 0)
        return db::DbFault(firstFailure.number,
            QStringLiteral("データベースのエラーのため、%1 件の実績を確定できませんでした。").arg(rolledBack)
                + kCrLf + firstFailure.message);
    return {};
}

BuildResult MakeSvcDtlTable(db::DbSession& run, qint32 patId, const QDate& month,
    masters::NursStatMonth& levels, svccode::AddedSvcDtlLines* added)
{
    dao::Database& db = run.db();
    const QDate first = FirstOfMonth(month);
    return Building([&] {
        db.Execute(QStringLiteral("DELETE FROM svc_dtl WHERE pat_id=? AND svc_date>=? AND svc_date<?"),
            dao::dbFailOnError, { patId, DateValue(first), DateValue(first.addMonths(1)) });
        for (const QString& table :
            { QStringLiteral("npb_dtl"), QStringLiteral("npb_base"), QStringLiteral("npb_sum") })
            db.Execute(QStringLiteral("DELETE FROM %1 WHERE pat_id=? AND ym=?").arg(table),
                dao::dbFailOnError, { patId, DateValue(first) });
        db::ResetReportStats(
            db, { db::kReportMedResult, db::kReportMedInsd, db::kReportResult }, patId, monthValue(first));
        if (!hasRow(db, QStringLiteral("SELECT pvd_no FROM m_pvd")))
            return BuildResult::Problem(QStringLiteral("事業所の情報が見つかりません"));
        if (!hasRow(db, QStringLiteral("SELECT pat_id FROM m_insd WHERE pat_id=?"), { patId }))
            return BuildResult::Problem(QStringLiteral("利用者情報が見つかりません"));
        QString fault;
        levels = masters::LoadNursStatMonth(&db, patId, first);
        const QString level = masters::LastNursStatOfMonth(levels, nullptr, &fault);
        // The history could not be read: a failure, not a patient without a
        // care level.
        if (!fault.isEmpty())
            throw std::runtime_error(fault.toStdString());
        if (level.isEmpty())
            return BuildResult::Problem(QStringLiteral("要介護状態が決定していません"));
        db::DbFault failure;
        QString r = svccode::Conv2SvcDtl(run, patId, monthValue(first), QString(), std::nullopt, true,
            svccode::SvcDtlTable::SvcDtl, false, nullptr, &failure, &levels, added);
        return failure.isFault() ? BuildResult::Failed(failure) : BuildResult::Problem(std::move(r));
    });
}

BuildResult MakeSvcRecord(db::DbSession& run, qint32 patId, const QString& pvdNo, const QDate& month,
    const masters::NursStatMonth& levels, PubExpsOfMonth& pubExps, SvcDtlOfMonth* handed)
{
    dao::Database& db = run.db();
    const QDate first = FirstOfMonth(month);
    return Building([&] {
        for (const QString& table : { QStringLiteral("npb_dtl"), QStringLiteral("npb_sum"),
                 QStringLiteral("npb_base"), QStringLiteral("npb_sp_tr"), QStringLiteral("npb_em_tr") })
            deleteClaimRows(db, table, patId, pvdNo, first);
        auto insd = db.OpenRecordset(QStringLiteral("SELECT insd_no, ins_rate FROM m_insd WHERE pat_id=?"),
            dao::dbOpenSnapshot, 0, { patId });
        if (insd->Eof())
            return BuildResult::Problem(QStringLiteral("利用者情報が見つかりません"));
        const Value insdNo = insd->value(0);
        const Value insRate = insd->value(1);
        insd.reset();
        // The public expenses count only for a patient of public assistance
        // alone.
        const masters::clsNursPubExpList* seihoPubExps = seihoOnly(insdNo) ? &pubExps.get(db) : nullptr;
        if (QString c = CheckSeihoAndRate(insdNo, insRate, seihoPubExps); !c.isEmpty())
            return BuildResult::Problem(c);
        // The claim's header takes the rate of the month's care level.
        masters::NursStatDay care;
        masters::LastNursStatOfMonth(levels, &care, nullptr);
        if (QString c = rateOutOfRange(QStringLiteral("要介護認定の給付率"), care.insRate); !c.isEmpty())
            return BuildResult::Problem(c);

        const BuildResult b = Conv2NpbBaseForms(run, patId, pvdNo, first, &levels, &pubExps, handed);
        if (b.failed())
            return b;
        if (b.problem.contains(u'!'))
            return BuildResult::Problem(QStringLiteral("サービス実績集計中にエラーが発生しました [")
                + b.problem + QStringLiteral("]"));
        const bool noLines = b.problem == u"00";
        BuildResult t;
        if (b.built()) {
            t = Conv2NpbDtl(db, patId, pvdNo, first, handed);
            if (t.built())
                t = Conv2NpbSpTr(db, patId, pvdNo, first);
            if (t.built())
                t = Conv2NpbSum(db, patId, pvdNo, first, {}, &pubExps, handed);
            if (t.failed())
                return t;
            if (t.built())
                db::WriteReportStat(db, db::kReportResult, patId, monthValue(first), 1, true, nullptr);
        } else if (noLines) {
            t = BuildResult::Problem(QStringLiteral("サービス提供実績なし, "));
        }
        // A line, special-treatment or totals step kept from building by its
        // data is the answer whatever the care-plan-support claim gives: the
        // office is not fixed.
        const bool claimFailed = b.built() && !t.built();

        const QString n = Conv2NpbNah(db, patId, pvdNo, first);
        if (n.isEmpty()) {
            db::WriteReportStat(db, db::kReportSvcUse, patId, monthValue(first), 1, true, nullptr);
            return claimFailed ? t : BuildResult();
        }
        if (n.startsWith(u'!'))
            return BuildResult::Problem(t.problem
                + QStringLiteral("居宅介護支援費の集計中にエラーが発生しました [") + n + QStringLiteral("]"));
        if (n != u"別の自事業所")
            db::WriteReportStat(db, db::kReportSvcUse, patId, monthValue(first), -1, false, nullptr);
        return noLines ? BuildResult::Problem(kNoServices) : t;
    });
}

QString CheckSeihoAndRate(
    const Value& insdNo, const Value& insRate, const masters::clsNursPubExpList* pubExps)
{
    try {
        const double rate = insRate.isNull() ? 0 : insRate.toDouble();
        if (!seihoOnly(insdNo))
            return rate <= 0 ? QStringLiteral("生保単独ではないのに給付率が0%のため集計できません")
                             : rateOutOfRange(QStringLiteral("給付率"), rate);
        if (rate != 0)
            return QStringLiteral("生保単独なのに給付率が0%ではないので集計できません");
        for (int i = 0; pubExps && i < pubExps->Count(); ++i)
            if (const masters::PubExpPtr p = pubExps->PubExp(i); p && p->PubExpNo == 1201)
                return {};
        return QStringLiteral("生保の公費情報が入力されていないため集計できません");
    } catch (const std::exception& e) {
        return QStringLiteral("生保チェックでエラーが発生しました:") + QString::fromUtf8(e.what());
    }
}

void DeleteNpbNah(dao::Database& db, qint32 patId, const QDate& month)
{
    deleteCarePlanClaim(db, patId, month);
}

} // namespace tvn::claims
