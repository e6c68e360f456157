#include "claims/NpbBase.h"

#include "claims/NpbForms.h"
#include "claims/PubExpsOfMonth.h"
#include "claims/SvcDtlOfMonth.h"
#include "common/DbHelpers.h"
#include "db/DbSession.h"
#include "masters/modNursStat.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tvn::claims {

namespace {
namespace hdr {

using tvn::DateValue;

Value DateValue(const std::optional<DateTime>& d)
{
    return d ? Value(*d) : Value();
}

Value DateValue(const std::optional<QDate>& d)
{
    return d ? DateValue(*d) : Value();
}

// A service-code line of the header's group, as the slot assignment walks
// them (by code, units and date).
struct GroupLine {
    qint64 rowid = 0;
    QDate svcDate;
    QString svcCd;
    QString svcTypeCd;
    QString pvdNo;
    std::array<bool, 3> flag {};
    std::array<bool, 3> newFlag {};
};

// The office's kind of short-term care of type 16 (svc16_est of m_pvd).
QString svc16Est(dao::Database& db, const QString& pvdNo)
{
    dao::RecordsetPtr rs = db.OpenRecordset(
        QStringLiteral("SELECT svc16_est FROM m_pvd WHERE pvd_no=?"), dao::dbOpenSnapshot, 0, { pvdNo });
    return rs->Eof() ? QString() : rs->value(0).toString();
}

// Which long-term-care service types each public expense pays for, kept in
// the claim session's run values (read again once the file has changed).
QList<PubExpMatrixRow> careMatrix(db::DbSession& session)
{
    QHash<QString, QVariant>& values = session.runValues();
    const QString key = QStringLiteral("claims/m_pub_exp_matrix/1");
    auto it = values.constFind(key);
    if (it == values.constEnd()) {
        QStringList pairs;
        dao::RecordsetPtr m = session.db().OpenRecordset(
            QStringLiteral("SELECT svc_type_cd, pub_exp_no FROM m_pub_exp_matrix WHERE ins_type='1'"),
            dao::dbOpenSnapshot);
        for (; !m->Eof(); m->MoveNext())
            pairs << m->value(0).toString() + u'\t' + QString::number(m->value(1).toInt());
        it = values.insert(key, pairs);
    }
    QList<PubExpMatrixRow> matrix;
    for (const QString& pair : it->toStringList())
        matrix << PubExpMatrixRow { pair.section(u'\t', 0, 0), pair.section(u'\t', 1).toInt() };
    return matrix;
}

// The header of one claim form for the lines of svcTypes: built when
// written; the problem "0" when the group has no line of the month, "!" +
// the text when the data keep it from its header; a failure when the
// database refused a read or write. The header and the public-expense flags
// it sets on the lines are written together or not at all. levels and
// monthPubExps: the patient-month's care-level table and public expenses
// when the caller keeps them; handed: the month's svc_dtl rows when the
// fixing run hands them over (else the group's lines are read).
BuildResult Conv2NpbBase(db::DbSession& session, const QString& formId, const QStringList& svcTypes,
    qint32 patId, const QString& pvdNo, const QDate& month, const masters::NursStatMonth* levels,
    PubExpsOfMonth* monthPubExps, SvcDtlOfMonth* handed)
{
    dao::Database& db = session.db();
    const QDate first = FirstOfMonth(month);
    const QDate next = FirstOfNextMonth(month);
    BuildResult r = Building([&] {
        // Opened once the group has lines: a group without any writes
        // nothing and needs no savepoint.
        std::optional<dao::Transaction> tx;

        std::vector<GroupLine> lines;
        QList<SvcDtlDay> days;
        // The handed rows of the lines, in the same order, whose flags are
        // set as they are written.
        std::vector<SvcDtlOfMonth::Row*> handedRows;
        if (handed && handed->held(first)) {
            handedRows = handed->headerRows(svcTypes, pvdNo);
            for (const SvcDtlOfMonth::Row* r : handedRows) {
                GroupLine l;
                l.rowid = r->rowid;
                l.svcDate = r->svcDate.date();
                l.svcCd = r->svcCd;
                l.svcTypeCd = r->svcTypeCd;
                l.pvdNo = r->pvdNo;
                l.flag = r->pub;
                days << SvcDtlDay { l.svcDate, l.svcCd };
                lines.push_back(std::move(l));
            }
        } else {
            QStringList marks;
            QList<Value> params;
            for (const QString& t : svcTypes) {
                marks << QStringLiteral("?");
                params << t;
            }
            params << patId << pvdNo << DateValue(first) << DateValue(next);
            // The columns the slots are matched on, with the row's id for
            // setting its flags: a read-only pass, and an UPDATE of the lines
            // whose flags change.
            dao::RecordsetPtr rs = db.OpenRecordset(
                QStringLiteral(
                    "SELECT rowid, svc_date, svc_cd, svc_type_cd, pvd_no, pub1_flg, pub2_flg, pub3_flg "
                    "FROM svc_dtl WHERE svc_type_cd IN (%1) AND pat_id=? AND pvd_no=? AND "
                    "svc_date>=? AND svc_date<? ORDER BY svc_cd , svc_pts , svc_date")
                    .arg(marks.join(QStringLiteral(", "))),
                dao::dbOpenSnapshot, 0, params);
            for (; !rs->Eof(); rs->MoveNext()) {
                GroupLine l;
                l.rowid = rs->valueRef(0).toInt();
                const std::optional<DateTime> d = rs->valueRef(1).toDate();
                l.svcDate = d ? d->date() : QDate();
                l.svcCd = rs->valueRef(2).toString();
                l.svcTypeCd = rs->valueRef(3).toString();
                l.pvdNo = rs->valueRef(4).toString();
                for (int k = 0; k < 3; ++k)
                    l.flag[size_t(k)] = rs->valueRef(5 + k).toInt() != 0;
                days << SvcDtlDay { l.svcDate, l.svcCd };
                lines.push_back(std::move(l));
            }
        }

        if (lines.empty())
            return BuildResult::Problem(QStringLiteral("0"));
        tx.emplace(db, "claims/base");

        std::optional<PubExpsOfMonth> ownPubExps;
        const masters::clsNursPubExpList& pubExps
            = (monthPubExps ? *monthPubExps : ownPubExps.emplace(patId, first)).get(db);
        // Without a public expense there is nothing to match the matrix with.
        const QList<PubExpMatrixRow> matrix
            = pubExps.Count() > 0 ? careMatrix(session) : QList<PubExpMatrixRow>();
        const masters::clsNursPubExpList filtered = FilterNursPubExpBySvc(days, pubExps, matrix);

        dao::RecordsetPtr insd = db.OpenRecordset(
            QStringLiteral("SELECT planner, planner_no, planner_nm FROM m_insd WHERE pat_id=?"),
            dao::dbOpenSnapshot, 0, { patId });
        if (insd->Eof())
            throw DataProblem(QStringLiteral("利用者情報が見つかりません"));

        masters::NursStatDay care;
        QString fault;
        const QString nursStat = levels
            ? masters::LastNursStatOfMonth(*levels, &care, &fault)
            : masters::GetLastNursStatOfMonth(db, patId, DateTime::fromDate(first), &care, &fault);
        // The history could not be read: a failure, not a patient without a
        // care level.
        if (!fault.isEmpty())
            throw std::runtime_error(fault.toStdString());
        if (nursStat.isEmpty())
            throw DataProblem(QStringLiteral("要介護状態区分を読めませんでした"));
        // Without a certified level of the month there is no benefit rate to
        // claim with: the header keeps none.
        const bool certified = nursStat >= u"11";

        // Public-expense taken: each applying public expense takes the next
        // slot at its first line that counts for it, and flags the lines it
        // covers on their day.
        std::array<masters::PubExpPtr, 3> taken;
        int k = 0;
        std::optional<QString> est16;
        for (int i = 0; i < filtered.Count() && k < 3; ++i) {
            const masters::PubExpPtr p = filtered.PubExp(i);
            int slot = -1;
            for (const PubExpMatrixRow& pair : matrix) {
                if (pair.pubExpNo != p->PubExpNo)
                    continue;
                const QString& t = pair.svcTypeCd;
                size_t at = 0;
                while (at < lines.size() && lines[at].svcTypeCd.compare(t, Qt::CaseInsensitive) != 0)
                    ++at;
                for (; at < lines.size() && lines[at].svcTypeCd.compare(t, Qt::CaseInsensitive) == 0; ++at) {
                    GroupLine& l = lines[at];
                    if (p->PubExpNo == 5 && l.svcTypeCd == u"16") {
                        // Public expense 5 does not pay for this kind of
                        // short-term care office.
                        if (!est16)
                            est16 = svc16Est(db, l.pvdNo);
                        if (*est16 == u"3")
                            continue;
                    }
                    if (slot < 0) {
                        slot = k++;
                        taken[size_t(slot)] = p;
                    }
                    if (p->PubExpFlag(DateTime::fromDate(l.svcDate)))
                        l.newFlag[size_t(slot)] = true;
                }
            }
        }

        for (GroupLine& l : lines) {
            bool changed = false;
            for (int s = 0; s < 3; ++s)
                changed = changed || (l.newFlag[size_t(s)] && !l.flag[size_t(s)]);
            if (!changed)
                continue;
            QStringList set;
            QList<Value> values;
            for (int s = 0; s < 3; ++s)
                if (l.newFlag[size_t(s)]) {
                    set << QStringLiteral("pub%1_flg=?").arg(s + 1);
                    values << 1;
                }
            values << l.rowid;
            db.Execute(
                QStringLiteral("UPDATE svc_dtl SET %1 WHERE rowid=?").arg(set.join(QStringLiteral(", "))),
                dao::dbFailOnError, values);
        }

        QList<Value> values { patId, pvdNo, DateValue(first), formId, insd->value(0), insd->value(1),
            insd->value(2), nursStat, certified ? DateValue(care.validFrom) : Value(),
            certified ? DateValue(care.validThru) : Value(), certified ? Value(care.insRate) : Value() };
        for (const masters::PubExpPtr& p : taken) {
            if (p)
                values << 1 << p->PubExpNo << StrToDbValue(p->PubExpFutanshaNo())
                       << StrToDbValue(p->PubExpJukyuushaNo()) << p->PubExpRate;
            else
                values << 0 << 0 << Value() << Value() << 0;
        }
        db.Execute(QStringLiteral("INSERT INTO npb_base (pat_id, pvd_no, ym, form_id, planner, planner_no, "
                                  "planner_nm, nurs_stat, valid_from, valid_thru, ins_rate, pub1_flg, "
                                  "pub1_type_cd, pub1_f_no, pub1_j_no, pub1_rate, pub2_flg, pub2_type_cd, "
                                  "pub2_f_no, pub2_j_no, pub2_rate, pub3_flg, pub3_type_cd, pub3_f_no, "
                                  "pub3_j_no, pub3_rate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                  "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            dao::dbFailOnError, values);
        insd.reset();
        tx->commit();
        // The handed rows hold the flags now written.
        for (size_t i = 0; i < handedRows.size(); ++i)
            for (size_t s = 0; s < 3; ++s)
                if (lines[i].newFlag[s])
                    handedRows[i]->pub[s] = true;
        return BuildResult();
    });
    // The problems of the data read "!" + the text, as a failure once did:
    // either keeps the office from its lines and totals.
    if (!r.failed() && !r.problem.isEmpty() && r.problem != u"0")
        r.problem.prepend(u'!');
    return r;
}

} // namespace hdr
} // namespace

masters::clsNursPubExpList FilterNursPubExpBySvc(const QList<SvcDtlDay>& lines,
    const masters::clsNursPubExpList& list, const QList<PubExpMatrixRow>& matrix)
{
    std::vector<bool> marked(size_t(list.Count()), false);
    for (const SvcDtlDay& line : lines) {
        const QString type = line.svcCd.left(2);
        const DateTime day = DateTime::fromDate(line.svcDate);
        int best = 0;
        for (int i = 0; i < list.Count(); ++i) {
            const masters::PubExpPtr p = list.PubExp(i);
            if (!p->PubExpFlag(day) || p->PubExpRate <= best)
                continue;
            bool listed = false;
            for (const PubExpMatrixRow& m : matrix)
                listed = listed
                    || (m.pubExpNo == p->PubExpNo && m.svcTypeCd.compare(type, Qt::CaseInsensitive) == 0);
            if (!listed)
                continue;
            marked[size_t(i)] = true;
            best = p->PubExpRate;
        }
    }
    masters::clsNursPubExpList out;
    out.Clear();
    for (int i = 0; i < list.Count(); ++i)
        if (marked[size_t(i)])
            out.AddItem(list.PubExp(i));
    return out;
}

BuildResult Conv2NpbBaseForms(db::DbSession& run, qint32 patId, const QString& pvdNo, const QDate& month,
    const masters::NursStatMonth* levels, PubExpsOfMonth* pubExps, SvcDtlOfMonth* handed)
{
    static const QStringList visitTypes { QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"),
        QStringLiteral("14"), QStringLiteral("15"), QStringLiteral("16"), QStringLiteral("17"),
        QStringLiteral("31") };
    static const QStringList form22Types { QStringLiteral("63"), QStringLiteral("34") };
    const BuildResult r1 = hdr::Conv2NpbBase(
        run, SvcTypeToFormId(QStringLiteral("11")), visitTypes, patId, pvdNo, month, levels, pubExps, handed);
    if (r1.failed())
        return r1;
    const BuildResult r6 = hdr::Conv2NpbBase(run, SvcTypeToFormId(QStringLiteral("63")), form22Types, patId,
        pvdNo, month, levels, pubExps, handed);
    if (r6.failed())
        return r6;
    const QString r = r1.problem + r6.problem;
    // A group without lines ("0") is no problem as long as the other one
    // has a header.
    return r.contains(u'!') || r == u"00" ? BuildResult::Problem(r) : BuildResult();
}

QString SetNpbEnterExitDates(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month,
    const QString& formOrType, const QString& dayList)
{
    const QString form = formOrType.size() == 1 ? formOrType : SvcTypeToFormId(formOrType);
    const QDate first = FirstOfMonth(month);
    dao::RecordsetPtr rs = db.OpenRecordset(
        QStringLiteral("SELECT * FROM npb_base WHERE pat_id=? AND pvd_no=? AND ym>=? AND form_id=?"),
        dao::dbOpenDynaset, 0, { patId, pvdNo, hdr::DateValue(first.addMonths(-1)), form });
    if (rs->Eof())
        return QStringLiteral("Record not found.");
    const int ymCol = rs->fieldIndex(QStringLiteral("ym"));
    for (; !rs->Eof(); rs->MoveNext()) {
        const std::optional<DateTime> ym = rs->value(ymCol).toDate();
        if (ym && ym->date() == first)
            break;
    }
    if (rs->Eof())
        return QStringLiteral("Record for %1 not found.").arg(first.toString(QStringLiteral("yyyy/MM")));
    rs->Edit();
    rs->setValue(QStringLiteral("enter_date"), hdr::DateValue(GetEnterDate(first, dayList)));
    rs->setValue(QStringLiteral("exit_date"), hdr::DateValue(GetExitDate(first, dayList)));
    rs->Update();
    return {};
}

namespace {
namespace hdr {

// Whether the day list marks day (1 to 31) as a day of use; a day past the
// end of the list is not one.
bool usedOn(const QString& dayList, int day)
{
    return day <= dayList.size() && dayList.at(day - 1) != u'0';
}

std::optional<int> firstUsedDay(const QDate& month, const QString& dayList)
{
    const int last = FirstOfMonth(month).daysInMonth();
    for (int d = 1; d <= last; ++d)
        if (usedOn(dayList, d))
            return d;
    return std::nullopt;
}

} // namespace hdr
} // namespace

std::optional<QDate> GetEnterDate(const QDate& month, const QString& dayList)
{
    const std::optional<int> d = hdr::firstUsedDay(month, dayList);
    if (!d)
        return std::nullopt;
    return FirstOfMonth(month).addDays(*d - 1);
}

std::optional<QDate> GetExitDate(const QDate& month, const QString& dayList)
{
    std::optional<int> d = hdr::firstUsedDay(month, dayList);
    if (!d)
        return std::nullopt;
    const int last = FirstOfMonth(month).daysInMonth();
    int end = *d;
    while (end < last && hdr::usedOn(dayList, end + 1))
        ++end;
    return FirstOfMonth(month).addDays(end - 1);
}

} // namespace tvn::claims
