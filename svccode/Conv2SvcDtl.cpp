#include "svccode/Conv2SvcDtl.h"

#include "db/DbSession.h"
#include "platform/types/Value.h"
#include "platform/types/VbFormat.h"
#include "svccode/Log.h"
#include "svccode/SvcCdLookups.h"
#include "svccode/SvcRecordRow.h"
#include "svccode/modAtodukeKasan.h"

#include <QHash>
#include <algorithm>
#include <set>
#include <stdexcept>
#include <vector>

namespace tvn::svccode {

namespace {

const QString kHolder = QStringLiteral("Conv2SvcDtl");

// A source row the conversion cannot read (a time that is no time): the
// run ends with the text, as a problem of the data rather than a failure of
// the database.
class SourceProblem : public std::runtime_error {
public:
    explicit SourceProblem(const QString& text)
        : std::runtime_error(text.toStdString())
        , text(text)
    {
    }
    QString text;
};

const QString& sourceTableName(SvcSourceTable t)
{
    static const QString names[] = { QStringLiteral("t_svc_result"), QStringLiteral("t_monthly_svc_plan") };
    return names[int(t)];
}

// Full-month periodic-patrol codes: the first line of the run carries the
// month's units, the later ones 0.
bool fullMonthPatrol(const QString& code)
{
    return code == u"133111" || code == u"133113" || code == u"133115" || code == u"133117";
}

// Week of the year with weeks beginning on Sunday, week 1 holding 1 January.
int weekOfYear(const QDate& d)
{
    const int offset = QDate(d.year(), 1, 1).dayOfWeek() % 7; // Sunday 0
    return (d.dayOfYear() - 1 + offset) / 7 + 1;
}

// One line of the month as the enforcement pass sees it.
struct MonthLine {
    QString code;
    QDate date;
    QString ct;
    QString cl;
};

// Which lines the calculation units drop, for lines ordered by code and date.
// "M": at most CL lines of the code in the month (the earliest stay); "W":
// one line per week for at most CL weeks; "D": one line per day; "T": at most
// CL lines. An empty CL sets no limit; codes beginning "31111" keep every
// line under "M".
std::vector<bool> linesToDrop(const std::vector<MonthLine>& lines)
{
    std::vector<bool> drop(lines.size(), false);
    QString code, unit;
    std::optional<int> remaining;
    std::size_t i = 0;
    auto countDown = [&](std::size_t at, int keepWhileAtLeast) {
        if (!remaining)
            return;
        --*remaining;
        if (*remaining < keepWhileAtLeast)
            drop[at] = true;
    };
    while (i < lines.size()) {
        const MonthLine& l = lines[i];
        if (i == 0 || l.code != code) {
            code = l.code;
            unit = l.ct.toLower();
            remaining
                = l.cl.isEmpty() ? std::nullopt : std::optional<int>(WholeNumber<int>(Val(l.cl)).value_or(0));
        }
        if (unit == u"m") {
            ++i;
            while (i < lines.size() && !code.startsWith(u"31111") && lines[i].code == code) {
                countDown(i, 1);
                ++i;
            }
        } else if (unit == u"w") {
            countDown(i, 0);
            const int week = weekOfYear(l.date);
            ++i;
            while (i < lines.size() && lines[i].code == code && weekOfYear(lines[i].date) == week)
                drop[i++] = true;
        } else if (unit == u"d") {
            ++i;
            while (i < lines.size() && lines[i].code == code && lines[i].date == l.date)
                drop[i++] = true;
        } else if (unit == u"t") {
            countDown(i, 0);
            ++i;
        } else {
            ++i;
        }
    }
    return drop;
}

void enforceCalcUnits(
    dao::Database& db, SvcDtlTable dest, qint32 patId, const DateTime& first, const DateTime& next)
{
    dao::RecordsetPtr rs = db.OpenRecordset(QStringLiteral("SELECT svc_cd, svc_date, CT, CL FROM %1 WHERE "
                                                           "pat_id=? AND svc_date>=? AND svc_date<? ORDER BY "
                                                           "svc_cd, svc_date")
                                                .arg(SvcDtlTableName(dest)),
        dao::dbOpenDynaset, 0, { patId, first, next });
    std::vector<MonthLine> lines;
    for (; !rs->Eof(); rs->MoveNext()) {
        const std::optional<DateTime> date = rs->value(1).toDate();
        lines.push_back({ rs->value(0).toString(), date ? date->date() : QDate(), rs->value(2).toString(),
            rs->value(3).toString() });
    }
    const std::vector<bool> drop = linesToDrop(lines);
    if (std::find(drop.begin(), drop.end(), true) == drop.end())
        return;
    rs->MoveFirst();
    for (std::size_t i = 0; i < drop.size() && !rs->Eof(); ++i, rs->MoveNext())
        if (drop[i])
            rs->Delete();
}

// The same pass over the month's lines held in memory, none of the month
// stored yet: the lines in the order the query above reads them (by code and
// date, lines of one code and date in the order they are written), the
// dropped ones taken out.
void enforceCalcUnits(std::vector<SvcDtlLine>& held, const DateTime& first, const DateTime& next)
{
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < held.size(); ++i)
        if (!(held[i].svcDate < first) && held[i].svcDate < next)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int byCode = CompareAsColumn(held[a].svcCd, held[b].svcCd);
        return byCode != 0 ? byCode < 0 : held[a].svcDate < held[b].svcDate;
    });
    std::vector<MonthLine> lines;
    lines.reserve(order.size());
    for (std::size_t i : order)
        lines.push_back({ held[i].svcCd, held[i].svcDate.date(), held[i].ct, held[i].cl });
    const std::vector<bool> drop = linesToDrop(lines);
    std::vector<bool> dropAt(held.size(), false);
    for (std::size_t k = 0; k < order.size(); ++k)
        dropAt[order[k]] = drop[k];
    std::size_t kept = 0;
    for (std::size_t i = 0; i < held.size(); ++i)
        if (!dropAt[i])
            held[kept++] = std::move(held[i]);
    held.resize(kept);
}

// The ten later-attached calls: for each type the reductions first, so that
// they enter the additions' base, and the 5 % addition last, so that it
// counts the 15 % and 10 % additions. held: the month's lines in memory
// (none of the month stored yet), or nullptr for the lines of the table.
void attachAdditions(dao::Database& db, SvcDtlTable dest, qint32 patId, const DateTime& first,
    const DateTime& next, std::vector<SvcDtlLine>* held, QHash<QString, QVariant>& runValues)
{
    struct Call {
        int kind;
        qint64 rateHundredths;
    };
    static const Call calls[] = { { atoduke::SameBuilding1, -10 }, { atoduke::SameBuilding2, -15 },
        { atoduke::SpecialArea, 15 }, { atoduke::SmallOfficeHilly, 10 }, { atoduke::HillyResident, 5 } };
    // The offices of the area additions are the same for both types and
    // every patient: read once and kept in the run values.
    auto areaOffices = [&](int kind) {
        const QString key = QStringLiteral("AtodukeKasanProviders\t%1").arg(kind);
        auto it = runValues.constFind(key);
        if (it == runValues.constEnd())
            it = runValues.insert(key, AtodukeKasanProviders(db, dest, patId, first, next, QString(), kind));
        return it->toStringList();
    };
    const QStringList specialArea = areaOffices(atoduke::SpecialArea);
    const QStringList smallOffice = areaOffices(atoduke::SmallOfficeHilly);
    const AtodukeKasanMonth month = held ? ReadAtodukeKasanMonth(*held, first, next)
                                         : ReadAtodukeKasanMonth(db, dest, patId, first, next);
    for (const QString& type : { QStringLiteral("13"), QStringLiteral("63") })
        for (const Call& c : calls) {
            // An office without a line of the type has no base and no earlier line of the kind.
            const QStringList withLines = month.withLines.value(type);
            QStringList providers = c.kind == atoduke::SpecialArea ? specialArea
                : c.kind == atoduke::SmallOfficeHilly              ? smallOffice
                                                      : month.markers.value(type + QString::number(c.kind));
            providers.removeIf([&](const QString& p) { return !withLines.contains(p); });
            const Currency rate = Currency::fromRaw(c.rateHundredths * 100);
            if (held)
                AddAtodukeKasanLines(*held, patId, first, next, providers, type, c.kind, rate);
            else
                AddAtodukeKasanLines(db, dest, patId, first, next, providers, type, c.kind, rate);
        }
}

// The month's source rows of the patient: the rows of one temp flag, or the
// confirmed ones (temp_flg null, "" or "0").
struct SourceRows {
    QString table;
    QString where;
    QList<Value> params;
    bool withFixed; // the rows' `fixed` is read (t_svc_result, when the run marks them)

    SourceRows(const QString& table, qint32 patId, const QDate& month, const std::optional<QString>& tempFlg,
        bool markFixed)
        : table(table)
        , where(tempFlg ? QStringLiteral("pat_id=? AND svc_y=? AND svc_m=? AND temp_flg=?")
                        : QStringLiteral("pat_id=? AND svc_y=? AND svc_m=? AND ((temp_flg IS NULL) OR "
                                         "(temp_flg='') OR (temp_flg='0'))"))
        , params { patId, month.year(), month.month() }
        , withFixed(markFixed && table == sourceTableName(SvcSourceTable::Results))
    {
        if (tempFlg)
            params << *tempFlg;
    }

    // The columns the run reads (SvcRecordReader, the times, `fixed`), no more.
    QString select() const
    {
        static const QString columns[] = { readColumns(false), readColumns(true) };
        return QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY pvd_no, plan_date, svc_type_cd")
            .arg(columns[withFixed ? 1 : 0], table, where);
    }
    static QString readColumns(bool fixed)
    {
        QString c = QStringLiteral("plan_date, svc_type_cd, pvd_no, start_time, end_time");
        for (int i = 1; i <= SvcDtl::Count; ++i)
            c += QStringLiteral(", ") + SvcDtl::ColumnName(i);
        return fixed ? c + QStringLiteral(", fixed") : c;
    }
    // Marks the rows with a service day among the first `count` of select().
    void markFirstRows(dao::Database& db, long count) const
    {
        dao::RecordsetPtr rs = db.OpenRecordset(select(), dao::dbOpenDynaset, 0, params);
        const int planDate = rs->fieldIndex(QStringLiteral("plan_date"));
        const int fixed = rs->fieldIndex(QStringLiteral("fixed"));
        for (long i = 0; i < count && !rs->Eof(); ++i, rs->MoveNext()) {
            if (!rs->value(planDate).isDate())
                continue;
            rs->Edit();
            rs->setValue(fixed, true);
            rs->Update();
        }
    }
    // Marks every row that the run converted: the rows with a service day.
    // A row marked already is left as it is (a month fixed again rewrites
    // none of its rows).
    void markFixed(dao::Database& db) const
    {
        QList<Value> values { true };
        values += params;
        values << true;
        db.Execute(QStringLiteral("UPDATE %1 SET fixed=? WHERE %2 AND plan_date IS NOT NULL AND "
                                  "(fixed IS NULL OR fixed<>?)")
                       .arg(table, where),
            dao::dbFailOnError, values);
    }
};

// The run over the source rows; "" or the message of the undecided day.
class MonthRun {
public:
    MonthRun(dao::Database& db, qint32 patId, SvcDtlTable dest, SvcCdFaults& faults,
        QHash<QString, QVariant>& runValues, const masters::NursStatMonth* levels)
        : db_(db)
        , patId_(patId)
        , dest_(dest)
        , faults_(faults)
        , runValues_(runValues)
        , nursStat_(db, patId, levels)
    {
    }

    // Converts the rows; when markFixed, marks the converted rows fixed in a
    // table that has the column.
    QString convertRows(dao::Recordset& rs, const SourceRows& source, bool markFixed, bool checkDecision)
    {
        const SvcRecordReader reader(rs);
        const int fixedCol = markFixed ? rs.fieldIndex(QStringLiteral("fixed")) : -1;
        const int startCol = rs.fieldIndex(QStringLiteral("start_time"));
        const int endCol = rs.fieldIndex(QStringLiteral("end_time"));
        const int planDateCol = rs.fieldIndex(QStringLiteral("plan_date"));
        // Whether a row with a service day is not marked yet: a month fixed
        // again has nothing to mark.
        bool unmarked = false;
        long walked = 0;
        for (; !rs.Eof(); rs.MoveNext(), ++walked) {
            if (fixedCol >= 0 && planDateCol >= 0 && !unmarked && !rs.valueRef(planDateCol).isNull()) {
                const Value& fixed = rs.valueRef(fixedCol);
                unmarked = fixed.isNull() || !fixed.toBool();
            }
            std::optional<SvcRecord> rec = reader.read();
            if (!rec)
                continue;
            const int discount = discountOf(rec->PvdNo, rec->SvcType);
            const masters::NursStatDay& day = nursStat_.on(rec->SvcDate);
            // Without its care level a visit would convert to no line at all.
            if (const QString fault = nursStat_.fault(); !fault.isEmpty())
                throw std::runtime_error(fault.toStdString());
            if (checkDecision && day.decision != 3) {
                // The rows converted before the undecided day are fixed.
                if (fixedCol >= 0)
                    source.markFirstRows(db_, walked);
                return QStringLiteral("要介護度未確定 (")
                    + rec->SvcDate.date().toString(QStringLiteral("MM月dd日")) + u')';
            }
            rec->NursStat = day.nursStat;
            rec->AllowOver30DaysSvc = dest_ != SvcDtlTable::SvcDtl;
            // One result for the run: each row writes its entries from the
            // first, and only those are read.
            SvcCdResult& out = out_;
            if (GetSvcCdOfRecord(*rec, out, &faults_) && out.cnt > 0)
                writeLines(*rec, out, discount, timeOf(rs, startCol), timeOf(rs, endCol));
        }
        if (unmarked)
            source.markFixed(db_);
        return {};
    }

    // The lines of the converted rows, in the order of the rows; none is
    // written by the run itself.
    std::vector<SvcDtlLine> takeLines() { return std::move(lines_); }

private:
    // The visit's time as the line's date column holds it: a time text
    // ("9:30") read as CDate reads it, on 1899-12-30. A text that is no time
    // ends the run, as a type mismatch of the column would. Each text is
    // read once per run: the visits of a month repeat a few times.
    Value timeOf(const dao::Recordset& rs, int col)
    {
        if (col < 0)
            return {};
        const Value& v = rs.valueRef(col);
        if (!v.isText())
            return v;
        // The recordset hands a column's text equal to the row before's as
        // the same shared text: that one is answered at once.
        const QString& raw = *v.textIf();
        LastTime& last = col == lastTimes_[0].col || lastTimes_[0].col < 0 ? lastTimes_[0] : lastTimes_[1];
        if (last.col == col && raw.constData() == last.text.constData() && raw.size() == last.text.size())
            return last.value;
        Value read = timeOfText(raw);
        last = { col, raw, read };
        return read;
    }

    Value timeOfText(const QString& raw)
    {
        const QString text = raw.trimmed();
        if (text.isEmpty())
            return {};
        if (auto it = times_.constFind(text); it != times_.constEnd())
            return *it;
        if (const std::optional<DateTime> t = vbDateFromText(text))
            return *times_.insert(text, *t);
        throw SourceProblem(
            QStringLiteral("時刻「%1」を読めません。サービスの時刻を確かめてください。").arg(text));
    }

    // The provider's discount on the stored service type (a type-63 line
    // takes the type-13 discount), read once per provider and type and kept
    // in the run values.
    int discountOf(const QString& pvdNo, const QString& svcType)
    {
        const QString key = QStringLiteral("GetPvdReduceRate\t") + pvdNo + u'\t' + svcType;
        auto it = runValues_.constFind(key);
        if (it == runValues_.constEnd())
            it = runValues_.insert(key, GetPvdReduceRate(db_, pvdNo, svcType));
        return it->toInt();
    }

    void writeLines(
        const SvcRecord& rec, const SvcCdResult& out, int discount, const Value& start, const Value& end)
    {
        for (int j = 0; j < out.cnt; ++j) {
            const QString& code = out.SvcCd[j];
            if (code.startsWith(u"31111")) {
                // One such line per value of detail 1 in the run.
                const int v = WholeNumber<int>(Val(rec.Dtl.at(1))).value_or(0);
                if (v >= 1 && !managementKinds_.insert(v).second)
                    continue;
            }
            bool repeat = false;
            if (fullMonthPatrol(code))
                repeat = !patrolCodes_.insert(code).second;
            SvcDtlLine line;
            line.patId = patId_;
            line.svcDate = rec.SvcDate;
            line.pvdNo = rec.PvdNo;
            line.svcTypeCd = rec.SvcType;
            line.svcCd = code;
            line.stdPts = out.SvcPts[j];
            line.disRate = Currency::fromInt(discount);
            line.svcPts = repeat ? Currency()
                                 : out.SvcPts[j]
                                       .mulDiv(100 - discount, 100, Rounding::HalfAwayFromZero)
                                       .rounded(Rounding::HalfAwayFromZero);
            line.ct = out.CalcTerm[j];
            line.cl = out.CalcLimit[j];
            line.lmFlg = out.LimitMng[j];
            line.startTime = start;
            line.endTime = end;
            line.comment = out.Cmt[j];
            lines_.push_back(std::move(line));
        }
    }

    dao::Database& db_;
    qint32 patId_;
    SvcDtlTable dest_;
    SvcCdFaults& faults_;
    QHash<QString, QVariant>& runValues_;
    NursStatOfPatient nursStat_;
    std::set<QString> patrolCodes_;
    std::set<int> managementKinds_;
    std::vector<SvcDtlLine> lines_;
    QHash<QString, Value> times_;
    SvcCdResult out_;
    struct LastTime {
        int col = -1;
        QString text;
        Value value;
    };
    LastTime lastTimes_[2]; // the start and end columns' last texts and times
};

// True when the patient's month of `dest` holds lines already.
bool monthHasLines(
    dao::Database& db, SvcDtlTable dest, qint32 patId, const DateTime& first, const DateTime& next)
{
    dao::RecordsetPtr rs = db.OpenRecordset(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE pat_id=? AND svc_date>=? AND svc_date<?")
            .arg(SvcDtlTableName(dest)),
        dao::dbOpenSnapshot, 0, { patId, first, next });
    return rs->value(0).toInt() > 0;
}

void writeLines(dao::Database& db, SvcDtlTable dest, const std::vector<SvcDtlLine>& lines,
    std::vector<qint64>* rowids = nullptr)
{
    AddSvcDtlLines(db, dest, lines, rowids);
}

QString convert(db::DbSession& session, qint32 patId, const DateTime& month, const QString& tempFlg,
    std::optional<SvcSourceTable> source, bool markFixed, SvcDtlTable dest, bool checkDecision,
    SvcCdFaults& faults, db::DbFault& failure, const masters::NursStatMonth* levels, AddedSvcDtlLines* added)
{
    const QDate firstDay(month.year(), month.month(), 1);
    const DateTime first = DateTime::fromDate(firstDay);
    const DateTime next = DateTime::fromDate(firstDay.addMonths(1));
    dao::Database& db = session.db();
    try {
        dao::Transaction tx(db, "svccode/month-lines");
        // Taken inside the transaction, which no other connection can change
        // the file under: they stay valid until it ends.
        QHash<QString, QVariant>& runValues = session.runValues();
        // The run's recordsets close before its transaction ends, whichever way.
        struct CloseRecordsets {
            db::DbSession& session;
            ~CloseRecordsets() { session.releaseRecordsets(); }
        } closeRecordsets { session };
        QString stopped;
        std::vector<SvcDtlLine> lines;
        {
            const SourceRows rows(sourceTableName(source.value_or(SvcSourceTable::Results)), patId, firstDay,
                source && !tempFlg.isEmpty() ? std::optional<QString>(tempFlg) : std::nullopt, markFixed);
            dao::Recordset& results = session.keep(rows.select(), dao::dbOpenSnapshot, 0, rows.params);
            // The care levels are read through this connection and its transaction.
            MonthRun run(db, patId, dest, faults, runValues, levels);
            stopped = run.convertRows(results, rows, markFixed, checkDecision);
            lines = run.takeLines();
        }
        session.releaseRecordsets();
        if (!stopped.isEmpty()) {
            // The lines of the days before the undecided one stay.
            writeLines(db, dest, lines);
            tx.commit();
            return stopped;
        }
        if (monthHasLines(db, dest, patId, first, next)) {
            // The calculation units and additions count the stored lines too.
            writeLines(db, dest, lines);
            enforceCalcUnits(db, dest, patId, first, next);
            attachAdditions(db, dest, patId, first, next, nullptr, runValues);
        } else {
            // As a rule the month is empty: the passes run on the lines in
            // memory, and only the lines that stay are written.
            enforceCalcUnits(lines, first, next);
            attachAdditions(db, dest, patId, first, next, &lines, runValues);
            std::vector<qint64> rowids;
            writeLines(db, dest, lines, added ? &rowids : nullptr);
            tx.commit();
            // The month's lines are exactly the ones just written: handed
            // on with their row ids, for the caller not to read them back.
            if (added)
                *added = { true, std::move(lines), std::move(rowids) };
            return {};
        }
        tx.commit();
    } catch (const SourceProblem& e) {
        return e.text;
    } catch (const std::exception& e) {
        failure = db::DbFaultOf(e);
        qCWarning(lcSvcCode) << "Conv2SvcDtl: patient" << patId << "month" << firstDay
                             << "failed:" << failure.message;
        return failure.message;
    }
    return {};
}

} // namespace

QString Conv2SvcDtl(db::DbSession& run, qint32 patId, const DateTime& month, const QString& tempFlg,
    std::optional<SvcSourceTable> source, bool markFixed, SvcDtlTable dest, bool checkDecision,
    SvcCdFaults* faults, db::DbFault* failure, const masters::NursStatMonth* levels, AddedSvcDtlLines* added)
{
    db::DbFault met;
    if (added)
        *added = {};
    const QString r = CollectSvcCdFaults(faults, [&](SvcCdFaults& tables) {
        return convert(
            run, patId, month, tempFlg, source, markFixed, dest, checkDecision, tables, met, levels, added);
    });
    if (failure)
        *failure = met;
    return r;
}

QString Conv2SvcDtl(qint32 patId, const DateTime& month, const QString& tempFlg,
    std::optional<SvcSourceTable> source, bool markFixed, SvcDtlTable dest, bool checkDecision,
    SvcCdFaults* faults, db::DbFault* failure)
{
    db::DbSession session = db::DbSession::Claim(kHolder);
    if (!session.ok()) {
        if (failure)
            *failure = session.fault();
        return session.fault().message;
    }
    return Conv2SvcDtl(
        session, patId, month, tempFlg, source, markFixed, dest, checkDecision, faults, failure);
}

} // namespace tvn::svccode
