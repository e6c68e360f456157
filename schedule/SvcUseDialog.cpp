/*
 * Holds the logic behind the voucher dialog and its printing, with SvcUseForm as the state handed
 * from step to step. A run loads the form, refills the month's service-code lines, builds the
 * voucher from both and then decides which vouchers to delete; ExecSvcUseSilent goes through this
 * chain without a window. The lines must be prepared before the build, which counts whatever the
 * work tables hold. Read failures that would falsify the limit or the short-stay days are kept in
 * the form and stop the build, while other failed reads are logged and leave their fields empty.
 * The remaining functions order the printed pages and store what the schedule shows before a sheet
 * is printed.
 */
#include "schedule/SvcUseDialog.h"

#include "common/Wareki.h"
#include "db/DbSession.h"
#include "db/ProgramContext.h"
#include "masters/NursStatLookups.h"
#include "masters/modNursStat.h"
#include "platform/types/DateTime.h"
#include "platform/types/Value.h"
#include "platform/win/MsgBox.h"
#include "schedule/Log.h"
#include "schedule/MonthSave.h"
#include "schedule/ScheduleDb.h"
#include "schedule/ScheduleTables.h"
#include "schedule/SvcPatterns.h"
#include "schedule/SvcUse.h"
#include "svccode/Conv2SvcDtl.h"
#include "svccode/SvcDtlLines.h"

namespace tvn::schedule {

namespace {

// Runs body on run, the connection of the whole load, or without it in a
// session of its own; an error is logged and answered false (the loading
// steps of the dialog pass over their errors).
bool readLogged(const char* what, dao::Database* run, const std::function<void(dao::Database&)>& body)
{
    // Body may have filled part of its results before it throws, and nothing is undone here; a
    // caller that must not show half a result clears it on false, as LoadSvcUsePlanner does.
    try {
        if (run) {
            body(*run);
            return true;
        }
        const db::DbSession session = db::DbSession::Main();
        if (!session.ok()) {
            qCWarning(lcSchedule) << what << session.fault().message;
            return false;
        }
        body(session.db());
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcSchedule) << what << detail::errorText(e);
        return false;
    }
}

std::optional<QDate> storedDate(const tvn::Value& v)
{
    const std::optional<DateTime> d = v.toDate();
    if (!d)
        return std::nullopt;
    return d->date();
}

// A whole number of a numeric or text column; null and "" give 0.
qint64 storedNumber(const tvn::Value& v)
{
    // Text that does not yield a whole number of this type also gives 0, so a damaged column reads
    // like an empty one.
    return v.isNull() ? 0 : tvn::WholeNumber<qint64>(tvn::Val(v.toString())).value_or(0);
}

// An index outside the list, such as -1 for no choice, gives "", which toInt turns into 0.
QString levelCode(int index)
{
    const QList<SvcUseLevel>& levels = SvcUseLevels();
    return index >= 0 && index < levels.size() ? QString::number(levels[index].code) : QString();
}

} // namespace

// The position in this list is the level index kept in the form. SvcUseLevelIndex computes the
// same positions by arithmetic, so a change of order or a new entry here must be made there too.
const QList<SvcUseLevel>& SvcUseLevels()
{
    static const QList<SvcUseLevel> levels { { QStringLiteral("経過的要介護"), 11 },
        { QStringLiteral("要支援１"), 12 }, { QStringLiteral("要支援２"), 13 },
        { QStringLiteral("要介護１"), 21 }, { QStringLiteral("要介護２"), 22 },
        { QStringLiteral("要介護３"), 23 }, { QStringLiteral("要介護４"), 24 },
        { QStringLiteral("要介護５"), 25 } };
    return levels;
}

// The inverse of levelCode: 11 to 13 give 0 to 2, and 21 to 25 give 3 to 7, as 21 - 18 = 3.
// Anything else gives -1, including the "1" that the builder stores when no level was chosen.
int SvcUseLevelIndex(const QString& code)
{
    if (code.size() != 2)
        return -1;
    const int n = code.toInt();
    if (n >= 11 && n <= 13)
        return n - 11;
    if (n >= 21 && n <= 25)
        return n - 18;
    return -1;
}

// False when the insured makes the plan, when no office is chosen, and for an office the master
// does not mark with 2.
bool SvcUseForm::ownOffice() const
{
    return officeOption() && officeIndex >= 0 && officeIndex < offices.size()
        && offices[officeIndex].selfFlg == 2;
}

// Builds the list of offices with the patient's own planning office at index 0, ahead of the
// master's offices, and then chooses it. An insured who plans alone gets the master's offices with
// none chosen.
bool LoadSvcUsePlanner(SvcUseForm& form, dao::Database* run)
{
    form.offices.clear();
    form.officeIndex = -1;
    form.managers.clear();
    form.managerIndex = -1;
    form.planner = kPlannerInsured;
    QString plannerNo;
    const bool read = readLogged("LoadSvcUsePlanner", run, [&](dao::Database& db) {
        auto pat = db.OpenRecordset(
            QStringLiteral("SELECT planner, planner_no, planner_nm FROM m_insd WHERE pat_id=?"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { form.patId });
        if (!pat->Eof()) {
            const QString planner = pat->value(0).toString();
            // Only these two planner values name an office. Any other value, or a patient who is
            // not found, leaves the form on the insured as planner.
            if (planner == QLatin1String("1") || planner == QLatin1String("3")) {
                form.planner = planner == QLatin1String("1") ? kPlannerCareOffice : kPlannerPreventive;
                plannerNo = pat->value(1).toString();
                form.offices << SvcUseOffice { plannerNo, pat->value(2).toString(), 0 };
            }
        }
        auto rs = db.OpenRecordset(QStringLiteral("SELECT pvd_no, pvd_nm, pvd_self_flg FROM m_pvd WHERE "
                                                  "svc43_flg='2' ORDER BY pvd_no"),
            dao::dbOpenSnapshot, dao::dbReadOnly);
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString no = rs->value(0).toString();
            const int selfFlg = tvn::WholeNumber<int>(tvn::Val(rs->value(2).toString())).value_or(0);
            // The patient's office is already at index 0, so its row in the master only supplies
            // the self flag and makes no second entry. The name stays the one stored with the
            // patient.
            if (form.officeOption() && no == plannerNo)
                form.offices[0].selfFlg = selfFlg;
            else
                form.offices << SvcUseOffice { no, rs->value(1).toString(), selfFlg };
        }
    });
    // The read may have broken off halfway, so the offices and the planner gathered so far are
    // dropped together.
    if (!read) {
        form.offices.clear();
        form.planner = kPlannerInsured;
        return false;
    }
    // With an office option, index 0 is the patient's office. The choice comes after the read
    // because it also loads that office's managers.
    if (form.officeOption() && !form.offices.isEmpty())
        ChooseSvcUseOffice(form, 0, run);
    return true;
}

// One column holds all the managers of an office, separated by tabs. A null column gives no names,
// but an empty text gives one empty name, since split keeps empty parts.
QStringList LoadSvcUseManagers(const QString& pvdNo, dao::Database* run)
{
    QStringList names;
    readLogged("LoadSvcUseManagers", run, [&](dao::Database& db) {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT pvd_man_nm FROM m_pvd WHERE pvd_no=?"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { pvdNo });
        if (!rs->Eof() && !rs->value(0).isNull())
            names = rs->value(0).toString().split(u'\t');
    });
    return names;
}

std::optional<QDate> LoadSvcUseReportedDate(qint32 patId, dao::Database* run)
{
    std::optional<QDate> reported;
    readLogged("LoadSvcUseReportedDate", run, [&](dao::Database& db) {
        auto pat = db.OpenRecordset(QStringLiteral("SELECT planner FROM m_insd WHERE pat_id=?"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { patId });
        // Only a patient with planner "2" has a date to show; for the others the result stays
        // empty.
        if (pat->Eof() || pat->value(0).toString() != QLatin1String("2"))
            return;
        auto rs = db.OpenRecordset(
            QStringLiteral("SELECT reported_date FROM m_nurs_stat_hist WHERE pat_id=? ORDER BY id DESC"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { patId });
        // Only the newest history row counts: if it has no date the answer is empty, and older
        // rows are not searched.
        if (!rs->Eof())
            reported = storedDate(rs->value(0));
    });
    return reported;
}

// The manager named on the stored voucher wins over the office's first one. A name the office no
// longer lists is put in front: with managers A and B and a voucher by C the list becomes C, A, B
// with index 0. Needs the managers loaded beforehand.
void SelectSvcUseManager(SvcUseForm& form, const std::optional<QString>& voucherManager)
{
    if (voucherManager) {
        int index = form.managers.indexOf(*voucherManager);
        if (index < 0) {
            form.managers.prepend(*voucherManager);
            index = 0;
        }
        form.managerIndex = index;
    } else if (!form.managers.isEmpty()) {
        form.managerIndex = 0;
    }
}

// A result of 0 can mean no earlier days as well as a failed read; only fault tells them apart, so
// the caller has to look at it.
qint64 GetPastShortStayDays(qint32 patId, const QDate& month, db::DbFault* fault, dao::Database* run)
{
    try {
        // Declared outside the if so that the session lives until the function ends; db points
        // into it.
        std::optional<db::DbSession> own;
        if (!run) {
            own.emplace(db::DbSession::Main(true));
            if (!own->ok()) {
                qCWarning(lcSchedule) << "GetPastShortStayDays" << patId << month << own->fault().message;
                if (fault)
                    *fault = own->fault();
                return 0;
            }
        }
        dao::Database* db = run ? run : &own->db();
        // The newest voucher up to the month (FindSvcUseId without check),
        // read here so that a failure is not taken for "no voucher".
        auto rs = db->OpenRecordset(QStringLiteral("SELECT past_short_stay_days, total_short_stay_days, "
                                                   "svc_use_date FROM svc_use_header WHERE pat_id=? AND "
                                                   "svc_use_date<=? ORDER BY svc_use_id DESC"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { patId, DateTime::fromDate(month) });
        qint64 days = 0;
        if (!rs->Eof()) {
            const qint64 past = storedNumber(rs->value(0));
            const qint64 total = storedNumber(rs->value(1));
            const std::optional<QDate> of = storedDate(rs->value(2));
            const bool sameMonth = of && of->year() == month.year() && of->month() == month.month();
            // A voucher of the asked month already holds the days before that month, while an
            // earlier one needs its own days added. With past 5 and total 3 on an April voucher,
            // April gives 5 and May gives 8.
            days = sameMonth ? past : past + total;
        }
        return days;
    } catch (const std::exception& e) {
        const db::DbFault met = db::DbFaultOf(e);
        qCWarning(lcSchedule) << "GetPastShortStayDays" << patId << month << met.message;
        if (fault)
            *fault = met;
        return 0;
    }
}

// Takes the first month that starts within the validity period and says whether the voucher month
// is a different one. Valid from 2024-04-10 that month is May, so May gives false and June true;
// valid from 2024-04-01 it is April. Without a valid start date no past days are due.
bool PastShortStayDaysDue(const std::optional<QDate>& validFrom, const QDate& month)
{
    if (!validFrom || !validFrom->isValid())
        return false;
    QDate first(validFrom->year(), validFrom->month(), 1);
    if (validFrom->day() != 1)
        first = first.addMonths(1);
    return first != QDate(month.year(), month.month(), 1);
}

// Expects form.managers to be filled already, since the manager is chosen at the end of it. The
// limit period has to be set before the short-stay days, because limitFrom decides whether they
// are read at all.
void LoadSvcUseNursStat(SvcUseForm& form, dao::Database* run)
{
    readLogged("LoadSvcUseNursStat", run, [&](dao::Database& db) {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT pat_nm, pat_cd FROM m_insd WHERE pat_id=?"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { form.patId });
        if (!rs->Eof()) {
            form.patNm = rs->value(0).toString();
            form.patCd = rs->value(1).toString();
        }
    });
    const DateTime first = DateTime::fromDate(form.month);
    QString before, after;
    Currency limit;
    QString levelFault;
    const std::optional<DateTime> change = run
        ? masters::GetNursStatChangeOfMonth(*run, form.patId, first, before, after, limit, &levelFault)
        : masters::GetNursStatChangeOfMonth(form.patId, first, before, after, limit, &levelFault);
    // Becomes -1 when the level is empty or not in the list, so the dialog shows no choice.
    form.levelIndex = SvcUseLevelIndex(before);
    form.changeDay.reset();
    form.newLevelIndex = -1;
    if (change) {
        form.changeDay = change->date();
        form.newLevelIndex = SvcUseLevelIndex(after);
    }
    form.limit = limit.wholePart();

    // The period of the level that decides the limit: the first level's
    // when the level gets lighter within the month (codes compare as texts).
    masters::NursStatDay day;
    QString periodFault;
    // From "23" to "21" the level gets lighter and the period of the month's first level is taken;
    // from "12" to "21", or without a change, that of the last.
    if (!change || !(before > after)) {
        if (run)
            masters::GetLastNursStatOfMonth(*run, form.patId, first, &day, &periodFault);
        else
            masters::GetLastNursStatOfMonth(form.patId, first, &day, &periodFault);
    } else if (run) {
        masters::GetFirstNursStatOfMonth(*run, form.patId, first, &day, &periodFault);
    } else {
        masters::GetFirstNursStatOfMonth(form.patId, first, &day, &periodFault);
    }
    form.limitFrom = day.validFrom ? std::optional<QDate>(day.validFrom->date()) : std::nullopt;
    form.limitTo = day.validThru ? std::optional<QDate>(day.validThru->date()) : std::nullopt;
    // Cleared first so that a reload does not keep an old fault. When both reads failed the
    // level's message wins, and either one makes CreateSvcUse refuse the voucher.
    form.careLevelFault.reset();
    if (const QString why = levelFault.isEmpty() ? periodFault : levelFault; !why.isEmpty())
        form.careLevelFault = db::DbFault { 0, why };

    // Stays unset when the month has no voucher or it cannot be read, and the office's first
    // manager is taken then. The name is joined from two columns, though the builder fills only
    // tanto_lnm.
    std::optional<QString> manager;
    if (SvcUseHeaderRows rows = OpenSvcUseHeader(form.patId, form.month, false, run); rows && !rows.rs->Eof())
        manager = rows.rs->value(QStringLiteral("tanto_lnm")).toString()
            + rows.rs->value(QStringLiteral("tanto_fnm")).toString();
    SelectSvcUseManager(form, manager);

    // Stays 0 without a read when no past days are due; a read that fails is kept as a fault so
    // that its 0 is not stored as a real count.
    form.pastShortStayDays = 0;
    form.pastDaysFault.reset();
    if (PastShortStayDaysDue(form.limitFrom, form.month)) {
        db::DbFault fault;
        form.pastShortStayDays = GetPastShortStayDays(form.patId, form.month, &fault, run);
        if (fault.isFault())
            form.pastDaysFault = fault;
    }
}

SvcUseForm LoadSvcUseForm(qint32 patId, const QDate& month, const QString& marker, bool resultsMode)
{
    SvcUseForm form;
    form.patId = patId;
    // Brought to the first day because the builder and the date comparisons expect the month in
    // that form.
    form.month = QDate(month.year(), month.month(), 1);
    form.marker = marker;
    form.resultsMode = resultsMode;
    // One read-only session for the whole load: the care-level questions
    // and the dialog's own reads go through it. When it cannot open, each
    // read opens its own and tells its own failure.
    const db::DbSession session = db::DbSession::Main(true);
    if (!session.ok())
        qCWarning(lcSchedule) << "LoadSvcUseForm" << patId << month << session.fault().message;
    dao::Database* run = session.ok() ? &session.db() : nullptr;
    // The planner goes first: it loads the managers of the patient's office, among which
    // LoadSvcUseNursStat makes its choice.
    LoadSvcUsePlanner(form, run);
    form.createDate = DateTime::today().date();
    form.reportedDate = LoadSvcUseReportedDate(patId, run);
    LoadSvcUseNursStat(form, run);
    return form;
}

void ChooseSvcUsePlanner(SvcUseForm& form, int option)
{
    // The range test relies on kPlannerCareOffice being the lowest option and kPlannerPreventive
    // the highest.
    if (option < kPlannerCareOffice || option > kPlannerPreventive)
        return;
    form.planner = option;
    if (form.officeOption()) {
        // The reported date belongs to a plan the insured makes, so an office option drops it. The
        // other way round the office and manager choices are dropped while their lists stay
        // filled.
        form.reportedDate.reset();
    } else {
        form.officeIndex = -1;
        form.managerIndex = -1;
    }
}

// Replaces the managers together with the office, so managerIndex never points into another
// office's list. An index out of range changes nothing.
void ChooseSvcUseOffice(SvcUseForm& form, int index, dao::Database* run)
{
    if (index < 0 || index >= form.offices.size())
        return;
    form.officeIndex = index;
    form.managers = LoadSvcUseManagers(form.offices[index].no, run);
    form.managerIndex = form.managers.isEmpty() ? -1 : 0;
}

// Reads the limit anew for the chosen level. An index of -1 asks for it with an empty level code.
void ChooseSvcUseLevel(SvcUseForm& form, int index)
{
    form.levelIndex = index;
    form.limit = masters::GetLimitPts(QStringLiteral("11"), levelCode(index), DateTime::fromDate(form.month));
}

QString SvcUseTitle(const QString& patNm, const QDate& month, bool usageKind, bool provisionKind)
{
    QString title = patNm + QStringLiteral("  ") + FormatWareki(month, QStringLiteral("ggge年m月分"));
    if (usageKind)
        title += QStringLiteral(" 利用票");
    if (provisionKind)
        title += QStringLiteral(" 提供票");
    return title;
}

// Copies only choices that lie within their lists; otherwise the office and the manager stay empty
// and are stored as null. Level indexes become codes again: index 4 gives 22, and -1 gives 0,
// which the builder stores as level 1.
SvcUseBuildInput SvcUseBuildInputOf(const SvcUseForm& form)
{
    SvcUseBuildInput in;
    in.patId = form.patId;
    in.month = form.month;
    in.tempFlg = form.marker;
    in.resultsMode = form.resultsMode;
    if (form.officeOption() && form.officeIndex >= 0 && form.officeIndex < form.offices.size()) {
        in.pvdNo = form.offices[form.officeIndex].no;
        in.pvdNm = form.offices[form.officeIndex].nm;
    }
    if (form.officeOption() && form.managerIndex >= 0 && form.managerIndex < form.managers.size())
        in.managerName = form.managers[form.managerIndex];
    in.createDate = form.createDate;
    in.reportDate = form.reportedDate;
    in.statLevel = form.levelIndex >= 0 ? levelCode(form.levelIndex).toInt() : 0;
    in.statLevelNew = form.newLevelIndex >= 0 ? levelCode(form.newLevelIndex).toInt() : 0;
    in.statChangedDate = form.changeDay;
    in.limitPerMonth = form.limit;
    in.limitFrom = form.limitFrom;
    in.limitTo = form.limitTo;
    in.pastShortStayDays = form.pastShortStayDays;
    return in;
}

// Refills the month's lines that MakeSvcUse counts, and so has to run before it. Returns "" on
// success and otherwise the message for the user.
QString PrepareSvcUseLines(
    qint32 patId, const QDate& month, const QString& tempFlg, bool resultsMode, svccode::SvcCdFaults* faults)
{
    const QDate first(month.year(), month.month(), 1);
    const DateTime from = DateTime::fromDate(first);
    const DateTime next = DateTime::fromDate(first.addMonths(1));
    // The old lines go and the new ones come on the conversion's connection,
    // held from the one to the other.
    db::DbSession session = db::DbSession::Claim(QStringLiteral("PrepareSvcUseLines"));
    if (!session.ok())
        return session.fault().message;
    dao::Database& db = session.db();
    try {
        // One transaction, so that the file is synced once for the
        // deletion and the conversion together rather than once for each.
        // The conversion joins it as a savepoint: a conversion that fails
        // rolls back its own lines only, and the deletion is kept, as when
        // each was a transaction of its own.
        dao::Transaction tx(db, "schedule/PrepareSvcUseLines");
        // Both tables are emptied though only one is refilled: MakeSvcUse counts both, and lines
        // left from a run in the other mode would get into this voucher.
        for (const char* table : { "svc_dtl_temp_p", "svc_dtl_temp_r" })
            db.Execute(QStringLiteral("DELETE FROM %1 WHERE pat_id=? AND svc_date>=? AND svc_date<?")
                           .arg(QLatin1String(table)),
                dao::dbFailOnError, { patId, from, next });
        const QString converted = svccode::Conv2SvcDtl(session, patId, from, tempFlg,
            resultsMode ? svccode::SvcSourceTable::Results : svccode::SvcSourceTable::MonthlyPlan, false,
            resultsMode ? svccode::SvcDtlTable::TempR : svccode::SvcDtlTable::TempP, false, faults);
        // A transaction the engine dropped under the conversion takes the
        // deletion with it; the user is told the conversion's failure.
        if (!converted.isEmpty() && db.transactionLost())
            return converted;
        // Also reached when the conversion failed but the transaction is still alive, so the old
        // lines are gone and the message is returned after the commit.
        tx.commit();
        return converted;
    } catch (const std::exception& e) {
        return db::DbFaultOf(e).message;
    }
}

qint32 CreateSvcUse(const SvcUseForm& form, db::DbFault* fault)
{
    // A limit or day count whose read failed would otherwise be stored as if it were real. The
    // care level's fault is told first when both are set.
    for (const std::optional<db::DbFault>& own : { form.careLevelFault, form.pastDaysFault }) {
        if (own) {
            qCWarning(lcSchedule) << "CreateSvcUse" << form.patId << form.month << own->message;
            if (fault)
                *fault = *own;
            return kSvcUseFormFault;
        }
    }
    return MakeSvcUse(SvcUseBuildInputOf(form), fault);
}

// Only decides and deletes nothing itself; the caller removes the ids in deleteIds.
SvcUseExecEnd FinishSvcUseExec(qint32 foundId, qint32 builtId, const std::vector<qint32>& builtIds,
    const QString& marker, bool shown, bool ownOffice)
{
    SvcUseExecEnd end;
    end.result = builtId;
    // In a run without a window, a voucher planned by anyone but the own office is reported as
    // such, even when it was built.
    if (!shown && !ownOffice)
        end.result = kSvcUseOtherPlanner;
    if (marker == kFlagResultVoucher) {
        // Each print of results mode made a voucher of its own; none is kept.
        for (qint32 id : builtIds)
            if (id > 0)
                end.deleteIds.push_back(id);
    } else if (marker.isEmpty() && !builtIds.empty() && foundId > 0) {
        // Only a new confirmed voucher replaces the confirmed one; a voucher
        // of the schedule's print copy or of a plan pattern is a trial print
        // beside it.
        end.deleteIds.push_back(foundId);
    }
    return end;
}

// Returns the id of a stored or new voucher, 0 when the lookup or the preparation of the lines
// fails, or a negative result. The order matters: the lookup comes before the build, so that found
// means the old voucher and not the new one.
qint32 ExecSvcUseSilent(
    qint32 patId, const QDate& month, const QString& tempFlg, bool forceCreateNew, db::DbFaults& faults)
{
    const QDate first(month.year(), month.month(), 1);
    const qint32 found = FindSvcUseId(patId, first, true);
    // Not knowing the stored voucher, a new one could replace it.
    if (found == kSvcUseLookupFailed)
        return 0;
    if (!forceCreateNew && found >= 0)
        return found;
    // Holds even with forceCreateNew: no new voucher is built once the lookup has answered this.
    if (found == kSvcUseOtherPlanner)
        return kSvcUseOtherPlanner;
    SvcUseForm form = LoadSvcUseForm(patId, first, tempFlg, false);
    const QString error = PrepareSvcUseLines(patId, first, tempFlg, false, nullptr);
    if (!error.isEmpty()) {
        qCWarning(lcSchedule) << "ExecPrint" << patId << first << error;
        return 0;
    }
    db::DbFault fault;
    const qint32 built = CreateSvcUse(form, &fault);
    if (built == kSvcUseWriteFailed || built == kSvcUseFormFault)
        qCWarning(lcSchedule) << "ExecPrint" << patId << first << fault.message;
    // Only a real id goes in, so a failed build or a month without care services leads to no
    // deletion below.
    std::vector<qint32> builtIds;
    if (built > 0)
        builtIds.push_back(built);
    const SvcUseExecEnd end = FinishSvcUseExec(found, built, builtIds, tempFlg, false, form.ownOffice());
    for (qint32 id : end.deleteIds)
        static_cast<void>(DelSvcUse(id, faults));
    return end.result;
}

// Lists the pages in printing order, numbered from 0 within each source. With one A page, one B
// page, three annex pages and groups of 2 and 1 the order is A0, annex 0, 1, A0, annex 2, and then
// the same with B0.
std::vector<SvcUsePageRef> SvcUsePageOrder(
    SvcUseContent content, int aPages, int bPages, int annexPages, const std::vector<int>& groupPages)
{
    std::vector<SvcUsePageRef> order;
    auto voucher = [&](SvcUsePageRef::Source source, int pages) {
        for (int i = 0; i < pages; ++i)
            order.push_back({ source, i });
    };
    if (content == SvcUseContent::AnnexOnly) {
        voucher(SvcUsePageRef::Annex, annexPages);
        return order;
    }
    // Without groups there is nothing to set annex pages beside, so only the voucher pages are
    // listed, whatever annexPages says.
    if (content == SvcUseContent::VoucherOnly || groupPages.empty()) {
        voucher(SvcUsePageRef::A, aPages);
        voucher(SvcUsePageRef::B, bPages);
        return order;
    }
    for (auto [source, pages] :
        { std::pair { SvcUsePageRef::A, aPages }, std::pair { SvcUsePageRef::B, bPages } }) {
        // Without this stop the annex pages would be listed a second time with no voucher pages
        // before them.
        if (source == SvcUsePageRef::B && bPages == 0)
            break;
        // Starts again for each source, so the A and the B copies both get the whole annex. The
        // inner loop also stops at annexPages, in case the groups add up to more pages than there
        // are.
        int next = 0;
        for (int group : groupPages) {
            voucher(source, pages);
            for (int i = 0; i < group && next < annexPages; ++i)
                order.push_back({ SvcUsePageRef::Annex, next++ });
        }
    }
    return order;
}

// Results mode puts the question each time, plan mode only with the setting on; no value means
// that there is nothing to ask. In plan mode the second button, "No", is preselected.
std::optional<SheetPrintQuestion> SheetPrintQuestionOf(const ScMainState& state)
{
    if (state.month.results())
        return SheetPrintQuestion { QStringLiteral("実績をDB登録して、") + QStringLiteral("提供票")
                + QStringLiteral("を印刷しますか？"),
            win::vbQuestion | win::vbYesNoCancel };
    if (!db::settings().UseTempSvcUsePtn)
        return std::nullopt;
    return SheetPrintQuestion { QStringLiteral(
                                    "印刷の前に新しくパターンを登録しますか？\r\n"
                                    "※「いいえ」を押すと、現在表示中の内容で利用票・提供票が作成できます\r\n"
                                    "※「はい」を押すと、仮の利用票・提供票が作成されます"),
        win::vbQuestion | win::vbYesNoCancel | win::vbDefaultButton2 };
}

// Stores what is needed before printing and returns the marker for the voucher's tempFlg. No value
// means that printing stops, which differs from the empty text given in results mode.
std::optional<QString> PrepareSheetPrint(
    ScMainState& state, int answer, db::DbFaults& faults, bool* changedElsewhere)
{
    if (changedElsewhere)
        *changedElsewhere = false;
    const ScheduleMonth& month = state.month;
    if (month.results()) {
        if (answer == win::vbCancel)
            return std::nullopt;
        if (answer == win::vbYes) {
            // The outcome of this check is passed over and does not hold up the saving.
            static_cast<void>(CheckAddOnFrequency(state));
            const int saved
                = ReplaceMonthlyPlanIfUnchanged(month, state.days, state.weekly, state.stored, faults);
            // Set before the test below, so the caller can tell a month changed by someone else
            // from an ordinary failure.
            if (saved == kMonthChangedElsewhere && changedElsewhere)
                *changedElsewhere = true;
            if (saved < 0)
                return std::nullopt;
        }
        // An answer other than Cancel or Yes comes here directly: printing goes on without saving
        // the month.
        return QString();
    }

    if (answer == win::vbYes) {
        const QString letter = StorePlanPattern(state, faults);
        // An empty letter means the pattern was not stored; passed on, it would be taken for the
        // marker of a confirmed voucher.
        if (letter.isEmpty())
            return std::nullopt;
        return letter;
    }
    if (answer != win::vbNo)
        return std::nullopt;
    // The print copy replaces the one before; a copy that cannot be stored
    // whole is removed again, so no voucher is made of half a month.
    if (DeleteTempSvcPlan(month, kFlagVoucherCopy, faults) < 0)
        return std::nullopt;
    // The monthly part is stored before the weekly one; when the weekly part fails, the monthly
    // rows already written are deleted again below.
    if (SaveMonthlyPlan(month, kFlagVoucherCopy, state.days, faults) < 0)
        return std::nullopt;
    if (SaveWeeklyPlan(month, kFlagVoucherCopy, state.weekly, faults) < 0) {
        // A failure of the deletion follows in faults; the next copy deletes
        // it first.
        static_cast<void>(DeleteTempSvcPlan(month, kFlagVoucherCopy, faults));
        return std::nullopt;
    }
    return kFlagVoucherCopy;
}

} // namespace tvn::schedule
