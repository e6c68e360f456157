/*
 * Builds and runs the patient chooser's search, and holds the small operations behind its list:
 * showing or hiding a patient, deleting the row, queueing patients for print, and working out age
 * and care level. A search goes from PatSearch through PatSearchSql to bound SQL, which
 * SearchPatients runs and turns into rows. The functions keep no state of their own; what lasts is
 * in the database or, for the sort memory, with the caller.
 */
#include "masters/PatList.h"

#include "common/DbHelpers.h"

namespace tvn::masters {

namespace {

QString textOf(const Value& v)
{
    return v.isNull() ? QString() : v.toString();
}
} // namespace

// A wildcard is put in brackets to lose its meaning: "a*b" becomes "a[*]b*". An empty text gives
// "*".
QString LikePrefixPattern(const QString& typed)
{
    QString pattern;
    pattern.reserve(typed.size() + 8);
    for (const QChar c : typed) {
        if (c == u'*' || c == u'?' || c == u'#' || c == u'[') {
            pattern += u'[';
            pattern += c;
            pattern += u']';
        } else {
            pattern += c;
        }
    }
    return pattern + u'*';
}

// Parameters are bound by position, so each condition must append its values in the same order as
// its question marks enter the SQL.
BoundSql PatSearchSql(const PatSearch& search)
{
    BoundSql b;
    b.sql
        = QStringLiteral("SELECT pat_id,pat_cd,pat_nm,pat_knm,pat_sex,pat_birthday,pat_zip_code,pat_address,"
                         "pat_tel,hidden_pat FROM m_insd");
    bool started = false;
    if (!search.id.isEmpty()) {
        const QString pattern = LikePrefixPattern(search.id);
        if (search.byInsdNo) {
            // Both question marks need a value of their own, hence the pattern is bound twice.
            AddWhereCond(started, b.sql, QStringLiteral("(pat_cd LIKE ?) OR (insd_no LIKE ?)"));
            b.params << pattern << pattern;
        } else {
            AddWhereCond(started, b.sql, QStringLiteral("pat_cd LIKE ?"));
            b.params << pattern;
        }
    }
    if (!search.furigana.isEmpty()) {
        AddWhereCond(started, b.sql, QStringLiteral("pat_knm LIKE ?"));
        b.params << LikePrefixPattern(search.furigana);
    }
    for (const std::optional<QDate>& birth : search.birth) {
        if (birth && birth->isValid()) {
            AddWhereCond(started, b.sql, QStringLiteral("pat_birthday=?"));
            b.params << Value(DateTime::fromDate(*birth));
            break;
        }
    }
    // A null hidden_pat does not equal '1' in SQL, so such a patient is found only when hidden
    // ones are included.
    if (!search.includeHidden)
        AddWhereCond(started, b.sql, QStringLiteral("hidden_pat='1'"));
    b.sql += QStringLiteral(" ORDER BY pat_knm");
    return b;
}

// Starting from memory -1, clicks on column 2 give ascending with memory 2, then descending with
// memory -1, then ascending again. Column 1 runs the other way round, descending first.
PatListSortStep NextPatListSort(int clicked, int memory)
{
    if (clicked == memory)
        return { clicked != 1, -1 };
    return { clicked == 1, clicked };
}

QString PatSexName(const Value& patSex)
{
    if (patSex.isNull())
        return {};
    const double n = patSex.toDouble();
    if (n == 1)
        return QStringLiteral("男");
    if (n == 2)
        return QStringLiteral("女");
    return {};
}

QList<PatListRow> SearchPatients(dao::Database& db, const PatSearch& search)
{
    const BoundSql q = PatSearchSql(search);
    dao::RecordsetPtr rs = db.OpenRecordset(q.sql, dao::dbOpenForwardOnly, dao::dbReadOnly, q.params);
    QList<PatListRow> rows;
    // The numbers 0 to 9 below are positions in the select list of PatSearchSql; a column moved or
    // inserted there has to be followed here.
    for (; !rs->Eof(); rs->MoveNext()) {
        PatListRow r;
        r.patId = qint32(rs->value(0).toInt());
        r.patCd = textOf(rs->value(1));
        r.patNm = textOf(rs->value(2));
        r.patKnm = textOf(rs->value(3));
        r.sex = PatSexName(rs->value(4));
        r.birthday = DbValueToDate(rs->value(5));
        r.zipCode = textOf(rs->value(6));
        r.address = textOf(rs->value(7));
        r.tel = textOf(rs->value(8));
        r.listed = textOf(rs->value(9)) == u"1";
        rows.push_back(std::move(r));
    }
    return rows;
}

std::optional<bool> TogglePatListed(dao::Database& db, qint32 patId)
{
    dao::RecordsetPtr rs
        = db.OpenRecordset(QStringLiteral("SELECT pat_id, hidden_pat FROM m_insd WHERE pat_id=?"),
            dao::dbOpenDynaset, 0, { patId });
    if (rs->Eof())
        return std::nullopt;
    // This is the new state, not the one read: "1" gives false and stores "2", while null reads as
    // empty text, gives true and stores "1".
    const bool listed = textOf(rs->value(1)) != u"1";
    rs->Edit();
    rs->setValue(1, listed ? QStringLiteral("1") : QStringLiteral("2"));
    rs->Update();
    return listed;
}

bool PatientExists(dao::Database& db, qint32 patId)
{
    dao::RecordsetPtr rs = db.OpenRecordset(QStringLiteral("SELECT pat_id FROM m_insd WHERE pat_id=?"),
        dao::dbOpenForwardOnly, dao::dbReadOnly, { patId });
    return !rs->Eof();
}

bool DeletePatientRow(dao::Database& db, qint32 patId)
{
    db.Execute(QStringLiteral("DELETE FROM m_insd WHERE pat_id=?"), dao::dbFailOnError, { patId });
    return db.RecordsAffected() > 0;
}

int FillPatPrintQueue(dao::Database& db, const QStringList& keyTexts)
{
    // The delete and the inserts share one transaction, so a failing insert does not cost the
    // former queue. An empty key list still commits, and leaves the queue empty.
    dao::Transaction t(db, "masters/FillPatPrintQueue");
    db.Execute(QStringLiteral("DELETE FROM w_print_queue"));
    int queued = 0;
    for (const QString& key : keyTexts) {
        bool numeric = false;
        const double n = key.trimmed().toDouble(&numeric);
        // Text that is no number is given id 0 and is skipped together with a real zero. Key texts
        // are not compared with each other, so a repeated one is inserted again.
        const qint64 id = numeric ? Value(n).toInt() : 0;
        if (id == 0)
            continue;
        db.Execute(
            QStringLiteral("INSERT INTO w_print_queue (pat_id) VALUES (?)"), dao::dbFailOnError, { id });
        ++queued;
    }
    t.commit();
    return queued;
}

CurrentCareLevel CurrentCareLevelOf(dao::Database& db, qint32 patId, const QDate& today)
{
    // The end date is not part of the condition: a level that has run out is still returned, and
    // CareLevelEndMark can then mark it "×". Levels that start after today are left out.
    dao::RecordsetPtr rs = db.OpenRecordset(
        QStringLiteral("SELECT nurs_stat, valid_from, valid_thru FROM m_nurs_stat_hist WHERE pat_id=? AND "
                       "valid_from <= ? ORDER BY valid_from DESC, valid_thru, nurs_stat"),
        dao::dbOpenForwardOnly, dao::dbReadOnly, { patId, Value(DateTime::fromDate(today)) });
    CurrentCareLevel c;
    if (!rs->Eof()) {
        c.nursStat = textOf(rs->value(0));
        c.validFrom = rs->value(1);
        c.validThru = rs->value(2);
    }
    return c;
}

std::optional<int> AgeOn(const std::optional<QDate>& birthday, const QDate& today)
{
    if (!birthday || !birthday->isValid())
        return std::nullopt;
    int age = today.year() - birthday->year();
    // Month and day are compared as one number. For a birthday of 2000-05-20, 2024-05-19 compares
    // 519 with 520 and gives 23; the next day gives 24. Someone born on 29 February turns a year
    // older on 1 March in a common year.
    if (today.month() * 100 + today.day() < birthday->month() * 100 + birthday->day())
        --age;
    return age;
}

QString CareLevelEndMark(const std::optional<QDate>& validThru, const QDate& today)
{
    if (!validThru || !validThru->isValid())
        return {};
    if (*validThru < today)
        return QStringLiteral("×");
    // Stepping over the next day keeps month ends together: 2023-02-28 goes to 03-01, 05-01 and
    // then 04-30, where adding two months directly would stop at 04-28. An end on 04-29 is then
    // marked "*" and one on 04-30 is not. An end on today itself also gets "*".
    const QDate limit = today.addDays(1).addMonths(2).addDays(-1);
    return *validThru < limit ? QStringLiteral("*") : QString();
}

} // namespace tvn::masters
