#include "documents/MakeData.h"

#include "common/DbHelpers.h"
#include "documents/DocumentKinds.h"
#include "masters/NursStatLookups.h"
#include "masters/modNursStat.h"
#include "platform/types/DateTime.h"

#include <QHash>
#include <optional>
#include <vector>

namespace tvn::documents {

namespace {

const QString kNoMarks = QString(31, u'0');

// The values of one row in the order of its fields.
using RowValues = std::vector<std::pair<QString, Value>>;

QString textOf(const Value& v)
{
    return v.isNull() ? QString() : v.toString();
}

// Copies every field of the recordset's current row into values, in field
// order. True when the field named dateColumn lies within first..last (or
// when there is no such column); false when it is null or outside.
bool fncCopyRowValues(RowValues& values, const dao::Recordset& rs, const QString& dateColumn,
    const QDate& first, const QDate& last)
{
    values.clear();
    bool inside = true;
    bool seen = false;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const QString name = rs.fieldName(i);
        const Value v = rs.value(i);
        values.emplace_back(name, v);
        if (!dateColumn.isEmpty() && name.compare(dateColumn, Qt::CaseInsensitive) == 0) {
            seen = true;
            const std::optional<DateTime> d = v.isNull() ? std::nullopt : v.toDate();
            inside = d && d->date() >= first && d->date() <= last;
        }
    }
    return dateColumn.isEmpty() || !seen ? true : inside;
}

// The first row of a query as values, or nothing.
struct Source {
    bool found = false;
    bool inMonth = false;
    RowValues values;
    Value value(const QString& column) const
    {
        for (const auto& [name, v] : values)
            if (name.compare(column, Qt::CaseInsensitive) == 0)
                return v;
        return {};
    }
};

// The month and the rows every document reads.
struct Work {
    dao::Database& db;
    const PrepareRequest& r;
    QDate first;
    QDate last;
    dao::RecordsetPtr office; // nullptr when the office has no row
    dao::RecordsetPtr patient; // nullptr when the patient has no row

    Source source(const QString& sql, const QList<Value>& params, const QString& dateColumn) const
    {
        Source s;
        dao::RecordsetPtr rs = db.OpenRecordset(sql, dao::dbOpenForwardOnly, dao::dbReadOnly, params);
        if (!rs->Eof()) {
            s.found = true;
            s.inMonth = fncCopyRowValues(s.values, *rs, dateColumn, first, last);
        }
        return s;
    }
    Value officeValue(const char* column) const
    {
        return office ? office->value(QString::fromLatin1(column)) : Value();
    }
    Value patientValue(const char* column) const { return patient->value(QString::fromLatin1(column)); }
    QString yyyymm() const { return first.toString(QStringLiteral("yyyyMM")); }
};

// The new row of a document table: added, numbered and keyed.
class NewRow {
public:
    NewRow(dao::Database& db, const QString& table)
        : rs_(db.OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE ID=-1").arg(table), dao::dbOpenDynaset))
    {
        rs_->AddNew();
        id_ = qint32(rs_->value(QStringLiteral("ID")).toInt());
        rs_->setValue(QStringLiteral("key_id"), id_);
    }
    qint32 id() const { return id_; }
    dao::Recordset& rs() { return *rs_; }

    // Every copied field whose name does not end in "id" (so ID, key_id,
    // pat_id and F8_ID never), except those in `except`.
    void copy(const RowValues& values, const QStringList& except = {})
    {
        for (const auto& [name, v] : values) {
            if (name.toLower().endsWith(QLatin1String("id")) || except.contains(name, Qt::CaseInsensitive))
                continue;
            if (rs_->fieldIndex(name) >= 0)
                rs_->setValue(name, v);
        }
    }
    void set(const char* column, const Value& v) { rs_->setValue(QString::fromLatin1(column), v); }
    Value value(const char* column) const { return rs_->value(QString::fromLatin1(column)); }
    // The patient's text into the column unless it is empty.
    void setText(const char* column, const Value& v)
    {
        if (!textOf(v).isEmpty())
            set(column, v);
    }
    void setDate(const char* column, const Value& v)
    {
        if (!v.isNull())
            set(column, v);
    }
    // A text cut to the defined size of its column.
    void setCut(const char* column, QString text)
    {
        const int size = rs_->fieldInfo(rs_->fieldIndex(QString::fromLatin1(column))).Size;
        if (size > 0 && text.size() > size)
            text.truncate(size);
        set(column, text);
    }
    void update() { rs_->Update(); }

private:
    dao::RecordsetPtr rs_;
    qint32 id_ = 0;
};

bool forcedFormType(const QString& formType)
{
    return formType == u"1" || formType == u"2";
}

// form_type of a report or care plan made without a source: "1" for a
// patient outside the minister's diseases with a care level, else "2".
QString newFormType(const Work& w)
{
    const Value sp = w.patientValue("sp_disease");
    const Value stat = w.patientValue("nurs_stat");
    const bool kaigo = !sp.isNull() && !stat.isNull() && textOf(sp) == u"1" && textOf(stat) != u"01";
    return fncMakeFormType(kaigo, false);
}

// The columns a document gives the patient's name, sex, birth date,
// address and telephone.
struct PatientColumns {
    const char* name;
    const char* sex;
    const char* birthday;
    const char* address;
    const char* tel;
};

// The patient's master values into their columns, each unless it is empty;
// nothing without a patient row.
void patientColumns(const Work& w, NewRow& row, const PatientColumns& c)
{
    if (!w.patient)
        return;
    row.setText(c.name, w.patientValue("pat_nm"));
    row.setText(c.sex, w.patientValue("pat_sex"));
    row.setDate(c.birthday, w.patientValue("pat_birthday"));
    row.setText(c.address, w.patientValue("pat_address"));
    row.setText(c.tel, w.patientValue("pat_tel"));
}

qint32 infoDocument(Work& w)
{
    const bool batch = w.r.bDontCreateNewOne;
    QString sql = QStringLiteral(
        "SELECT * FROM f05 WHERE pat_id=? AND d00<=?%1 ORDER BY IIF(d00 BETWEEN ? AND ?, 0, 1), id DESC");
    QList<Value> params { w.r.patId, DateValue(w.last) };
    if (batch) {
        sql = sql.arg(QStringLiteral(" AND d00 BETWEEN ? AND ?"));
        params << DateValue(w.first) << DateValue(w.last);
    } else {
        sql = sql.arg(QString());
    }
    params << DateValue(w.first) << DateValue(w.last);
    const Source src = w.source(sql, params, QStringLiteral("d00"));
    if (batch && !(src.found && src.inMonth))
        return -1;
    if (!w.office)
        throw dao::Error(dao::errNoCurrentRecord, QStringLiteral("事業所のデータがありません。"));

    NewRow row(w.db, QStringLiteral("f05"));
    row.set("pat_id", w.r.patId);
    if (src.found)
        row.copy(src.values);
    if (!w.r.batchRecipient.isEmpty())
        row.set("t14", w.r.batchRecipient);
    row.set("b00", 0);
    row.set("t00", textOf(w.officeValue("pvd_address")));
    row.set("t01", textOf(w.officeValue("pvd_nm")));
    row.set("t02", textOf(w.officeValue("pvd_tel")));
    if (!src.found)
        row.set("t03", textOf(w.officeValue("svc00_manager_nm")));
    patientColumns(w, row, { "t04", "b01", "d01", "t06", "t07" });
    // The medical-insurance visits of the month at the office and their days.
    dao::RecordsetPtr visits = w.db.OpenRecordset(
        QStringLiteral("SELECT count(*), plan_date FROM t_svc_result WHERE svc_type_cd = '00' AND pat_id = ? "
                       "AND pvd_no = ? AND svc_y = ? AND svc_m = ? GROUP BY plan_date"),
        dao::dbOpenForwardOnly, dao::dbReadOnly, { w.r.patId, w.r.pvdNo, w.first.year(), w.first.month() });
    qint64 count = 0;
    qint64 days = 0;
    for (; !visits->Eof(); visits->MoveNext()) {
        count += visits->value(0).toInt();
        ++days;
    }
    row.set("n00", double(count));
    row.set("n01", days);
    if (row.value("d00").isNull())
        row.set("d00", DateTime::today());
    row.update();
    return row.id();
}

qint32 recordOne(Work& w)
{
    const Source src = w.source(
        QStringLiteral("SELECT * FROM f06 WHERE pat_id=? ORDER BY id DESC"), { w.r.patId }, QString());
    NewRow row(w.db, QStringLiteral("f06"));
    row.set("pat_id", w.r.patId);
    if (src.found)
        row.copy(src.values);
    patientColumns(w, row, { "t00", "b00", "d00", "t01", "t02" });
    row.update();
    return row.id();
}

// The patient's columns of the report and the care plan, with the heaviest
// care level of the month as option code.
void planPatient(Work& w, NewRow& row)
{
    row.setText("t00", w.patientValue("pat_nm"));
    row.setDate("d00", w.patientValue("pat_birthday"));
    row.setText("t01", w.patientValue("pat_address"));
    row.set("o10", CareLevelOptionCode(MaxNursStatOfMonth(w.db, w.r.patId, w.first)));
}

qint32 carePlan(Work& w)
{
    const Source src = w.source(QStringLiteral("SELECT * FROM f08 WHERE pat_id=? ORDER BY IIF(d01 BETWEEN ? "
                                               "AND ?, 0, 1), d01 DESC, id DESC"),
        { w.r.patId, DateValue(w.first), DateValue(w.last) }, QStringLiteral("d01"));
    const qint32 sourceId = src.found ? qint32(src.value(QStringLiteral("ID")).toInt()) : -1;

    NewRow row(w.db, QStringLiteral("f08"));
    row.set("pat_id", w.r.patId);
    if (src.found)
        row.copy(src.values);
    if (w.office) {
        row.setCut("t03", textOf(w.officeValue("pvd_nm")));
        if (!src.found)
            row.set("t02", textOf(w.officeValue("svc00_manager_nm")));
    }
    if (w.patient)
        planPatient(w, row);
    if (forcedFormType(w.r.formType))
        row.set("form_type", w.r.formType);
    else if (w.patient && !src.found)
        row.set("form_type", newFormType(w));
    if (row.value("d01").isNull())
        row.set("d01", DateTime::today());
    row.update();

    if (src.found) {
        dao::RecordsetPtr lines
            = w.db.OpenRecordset(QStringLiteral("SELECT * FROM f08sub WHERE F8_ID = ? ORDER BY d00, ID"),
                dao::dbOpenSnapshot, dao::dbReadOnly, { sourceId });
        RowValues values;
        for (; !lines->Eof(); lines->MoveNext()) {
            fncCopyRowValues(values, *lines, QString(), w.first, w.last);
            NewRow line(w.db, QStringLiteral("f08sub"));
            line.copy(values);
            line.set("F8_ID", row.id());
            line.update();
        }
    }
    return row.id();
}

// The report's day marks of the month from the visit results: "A" no
// visit, "B" long-term-care services only, "C" a medical-insurance visit.
QString resultMarks(const Work& w)
{
    QString marks(31, u'A');
    dao::RecordsetPtr rs = w.db.OpenRecordset(
        QStringLiteral("SELECT svc_type_cd, plan_date FROM t_svc_result WHERE pvd_no = ? AND pat_id = ? AND "
                       "svc_y = ? AND svc_m = ?"),
        dao::dbOpenForwardOnly, dao::dbReadOnly, { w.r.pvdNo, w.r.patId, w.first.year(), w.first.month() });
    for (; !rs->Eof(); rs->MoveNext()) {
        const Value planDate = rs->value(1);
        if (planDate.isNull())
            continue;
        const std::optional<DateTime> d = planDate.toDate();
        if (!d)
            continue;
        const int day = d->day();
        if (day < 1 || day > 31)
            continue;
        if (textOf(rs->value(0)) == u"00")
            marks[day - 1] = u'C';
        else if (marks[day - 1] == u'A')
            marks[day - 1] = u'B';
    }
    return marks;
}

qint32 report(Work& w)
{
    const Source src
        = w.source(QStringLiteral("SELECT * FROM f07 WHERE pat_id=? AND FORMAT(d02,'YYYYMM') <= ? "
                                  "ORDER BY FORMAT(d02,'YYYYMM') DESC, id DESC"),
            { w.r.patId, w.yyyymm() }, QStringLiteral("d02"));
    if (w.r.bDontCreateNewOne && !(src.found && src.inMonth))
        return -1;

    NewRow row(w.db, QStringLiteral("f07"));
    row.set("pat_id", w.r.patId);
    if (src.found && src.inMonth) {
        row.copy(src.values);
    } else if (src.found) {
        row.copy(src.values,
            { QStringLiteral("d02"), QStringLiteral("d03"), QStringLiteral("d04"), QStringLiteral("t13"),
                QStringLiteral("b00"), QStringLiteral("b01") });
        row.set("d02", DateValue(w.first));
        row.set("b00", kNoMarks);
        row.set("b01", kNoMarks);
    }
    if (w.office) {
        row.set("t03", textOf(w.officeValue("pvd_nm")));
        if (!src.found)
            row.set("t02", textOf(w.officeValue("svc00_manager_nm")));
    }
    if (w.patient)
        planPatient(w, row);
    const bool forced = forcedFormType(w.r.formType);
    if (forced)
        row.set("form_type", w.r.formType);
    else if (w.patient && !src.found)
        row.set("form_type", newFormType(w));

    // The newest earlier report whose second calendar is this month hands
    // its marks on as this month's.
    bool carried = false;
    if (!(src.found && src.inMonth)) {
        dao::RecordsetPtr prev = w.db.OpenRecordset(
            QStringLiteral("SELECT form_type, b01 FROM f07 WHERE pat_id=? AND FORMAT(d03,'YYYYMM') = ? ORDER "
                           "BY id DESC"),
            dao::dbOpenForwardOnly, dao::dbReadOnly, { w.r.patId, w.yyyymm() });
        if (!prev->Eof()) {
            row.set("form_type", prev->value(0));
            row.set("d02", DateValue(w.first));
            row.set("b00", prev->value(1));
            carried = true;
        }
    }

    if (forced || (!src.found && !carried)) {
        row.set("b01", kNoMarks);
        row.set("d02", DateValue(w.first));
        if (textOf(row.value("form_type")) == u"2") {
            dao::RecordsetPtr st = w.db.OpenRecordset(
                QStringLiteral(
                    "SELECT f94, f3001, f3002, f3003 FROM print_work01 WHERE pvd_no = ? AND pat_id = "
                    "? AND f02 = ?"),
                dao::dbOpenForwardOnly, dao::dbReadOnly, { w.r.pvdNo, w.r.patId, DateValue(w.first) });
            if (st->Eof()) {
                row.set("b00", kNoMarks);
            } else {
                const QString marks = fncConvMedDayMarks(textOf(st->value(0)));
                row.set("b00", marks.isEmpty() ? kNoMarks : marks);
                row.set("t13",
                    (textOf(st->value(1)) + u' ' + textOf(st->value(2)) + u' ' + textOf(st->value(3)))
                        .trimmed());
            }
        } else {
            row.set("b00", resultMarks(w));
        }
    }
    if (!src.found || forced)
        row.set("d01", DateTime::today());
    if (forced && w.r.psychiatric)
        row.set("form_type", fncMakeFormType(w.r.formType == u"1", true));
    row.update();
    return row.id();
}

// The home-care guidance document: a copy of the newest one dated up to the
// month, its visit-day lists carried over from the month before, the
// patient's master values, and the month itself.
qint32 guidanceDocument(Work& w)
{
    const Source src = w.source(
        QStringLiteral("SELECT * FROM f04b WHERE pat_id=? AND d00 <= ? ORDER BY d00 DESC, id DESC"),
        { w.r.patId, DateValue(w.first) }, QString());
    // This month's visit days (t19) and next month's planned days (t01):
    // last month's plan becomes this month's visits; a document of this
    // month keeps both; an older one gives none.
    QString visits;
    QString planned;
    if (src.found) {
        const std::optional<QDate> d = DbValueToDate(src.value(QStringLiteral("d00")));
        if (d == w.first.addMonths(-1)) {
            visits = textOf(src.value(QStringLiteral("t01")));
        } else if (d == w.first) {
            visits = textOf(src.value(QStringLiteral("t19")));
            planned = textOf(src.value(QStringLiteral("t01")));
        }
    }

    NewRow row(w.db, QStringLiteral("f04b"));
    row.set("pat_id", w.r.patId);
    if (src.found)
        row.copy(src.values, { QStringLiteral("t19"), QStringLiteral("t01"), QStringLiteral("n01") });
    if (w.patient) {
        if (textOf(row.value("t03")).isEmpty()) {
            if (!w.office)
                throw dao::Error(dao::errNoCurrentRecord, QStringLiteral("事業所のデータがありません。"));
            row.set("t03", textOf(w.officeValue("pvd_nm")));
        }
        row.setText("t08", w.patientValue("pat_nm"));
        row.setText("b00", w.patientValue("pat_sex"));
        row.setDate("d02", w.patientValue("pat_birthday"));
        // The guidance document's own care-level codes; with no certified
        // level (or an unknown code) the copied value stays.
        if (const std::optional<int> code = GuidanceCareLevelCode(textOf(w.patientValue("nurs_stat"))))
            row.set("o010", *code);
        row.setDate("d04", w.patientValue("valid_thru"));
        // The patient's disease is a free text of any length; the document
        // keeps what its column holds.
        const QString disease = textOf(w.patientValue("disease"));
        if (!disease.isEmpty())
            row.setCut("t09", disease);
    }
    row.set("t19", visits);
    row.set("t01", planned);
    row.set("d00", DateValue(w.first));
    row.set("n01", w.first.month());
    row.set("d01", DateTime::today());
    row.update();
    return row.id();
}

} // namespace

QString fncConvMedDayMarks(const QString& marks)
{
    static const QString from = QStringLiteral("123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstu");
    static const QString to = QStringLiteral("123355712335577899AA97899AA9BCDDEEEBCDDEEEEFGGHHGEFGGHHG");
    QString out;
    out.reserve(marks.size());
    for (const QChar c : marks) {
        const qsizetype i = from.indexOf(c);
        out += i < 0 ? QChar(u'0') : to.at(i);
    }
    return out;
}

namespace {
// The day table of the patient's care levels in the month of `month`.
masters::NursStatMonth nursStatMonth(dao::Database& db, qint32 patId, const QDate& month)
{
    dao::RecordsetPtr rs
        = db.OpenRecordset(QStringLiteral("SELECT * FROM m_nurs_stat_hist WHERE pat_id=? ORDER "
                                          "BY change_apply , valid_from DESC , valid_thru DESC , "
                                          "id DESC"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { patId });
    const char* names[] = { "nurs_stat", "valid_from", "valid_thru", "apply_date", "apply_type",
        "change_apply", "reported_date", "provision_limit1", "provision_limit2", "ins_rate" };
    int cols[10];
    for (int i = 0; i < 10; ++i)
        cols[i] = rs->fieldIndex(QString::fromLatin1(names[i]));
    auto at = [&](int i) { return cols[i] < 0 ? Value() : rs->value(cols[i]); };
    QList<masters::NursStatHistRow> rows;
    for (; !rs->Eof(); rs->MoveNext())
        rows << masters::NursStatHistRow { at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8),
            at(9) };
    return masters::ResolveNursStatMonth(rows, QDate(month.year(), month.month(), 1));
}
} // namespace

QString NursStatOfDay(dao::Database& db, qint32 patId, const QDate& day)
{
    return nursStatMonth(db, patId, day).days[std::size_t(day.day())].nursStat;
}

QString MaxNursStatOfMonth(dao::Database& db, qint32 patId, const QDate& month)
{
    const masters::NursStatMonth m = nursStatMonth(db, patId, month);
    QString max;
    for (int d = 1; d <= m.daysInMonth; ++d)
        if (m.days[std::size_t(d)].nursStat > max)
            max = m.days[std::size_t(d)].nursStat;
    return max;
}

int CareLevelOptionCode(const QString& nursStat)
{
    return 1 + masters::NursStatToLevelIndex(nursStat, 6);
}

std::optional<int> GuidanceCareLevelCode(const QString& nursStat)
{
    const int index = masters::NursStatToLevelIndex(nursStat, 6);
    if (nursStat.size() != 2 || index < 0)
        return std::nullopt;
    // Mode 6: "11" to "13" are 0 to 2, "21" to "25" are 3 to 7.
    return index <= 2 ? 1 : index - 1;
}

PrepareResult MakeData(dao::Database& db, const PrepareRequest& request)
{
    PrepareResult result;
    if (request.type < kDocInfo || request.type > kDocGuidance)
        return result;
    const QDate first(request.month.year(), request.month.month(), 1);
    try {
        dao::Transaction tx(db, "documents/MakeData");
        Work w { db, request, first, first.addMonths(1).addDays(-1), nullptr, nullptr };
        w.office = db.OpenRecordset(QStringLiteral("SELECT * FROM m_pvd WHERE pvd_no=?"), dao::dbOpenSnapshot,
            dao::dbReadOnly, { request.pvdNo });
        if (w.office->Eof())
            w.office.reset();
        w.patient = db.OpenRecordset(QStringLiteral("SELECT * FROM m_insd WHERE pat_id=?"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { request.patId });
        if (w.patient->Eof())
            w.patient.reset();
        qint32 key = -1;
        switch (request.type) {
        case kDocInfo:
            key = infoDocument(w);
            break;
        case kDocRecord1:
            key = recordOne(w);
            break;
        case kDocCarePlan:
            key = carePlan(w);
            break;
        case kDocReport:
            key = report(w);
            break;
        case kDocGuidance:
            key = guidanceDocument(w);
            break;
        }
        w.office.reset();
        w.patient.reset();
        if (key < 0)
            return result;
        tx.commit();
        result.key = key;
    } catch (const std::exception& e) {
        result.fault = db::DbFaultOf(e);
        result.fault.title = QStringLiteral("MakeData");
    }
    return result;
}

} // namespace tvn::documents
