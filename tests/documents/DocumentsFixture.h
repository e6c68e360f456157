/*
 * Builds the small database that the document tests run on, and gives them ways to prepare a
 * document and read back what was written. SetUp fixes the clock and adds the own office; TearDown
 * hands the clock a null time again. The add helpers insert straight into the tables, so a test
 * states its patients, care levels, visits and statements before it calls prepare, which runs
 * MakeData on the same connection. The helpers rows, row and count then turn the stored result
 * into text or a number to compare.
 */
#pragma once

#include "db/DbSession.h"
#include "documents/MakeData.h"
#include "platform/types/DateTime.h"
#include "tests/masters/MastersTest.h"

#include <QStringList>

namespace tvn::test {

// The station's own office of the document fixtures.
inline const QString kOwnOffice = QStringLiteral("1370000001");

// A database with one own office offering home-visit nursing under medical
// insurance, patients, care levels, visit results and medical statements
// written straight into their tables, and the document rows read back as
// text. Today is 2020-07-09.
class DocumentsTest : public MastersTest {
protected:
    void SetUp() override
    {
        // The base is set up first, because the office is inserted into the database it provides.
        MastersTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2020, 7, 9), QTime(10, 0)));
        addOffice(kOwnOffice, "訪問看護ステーション本店", "2");
    }
    void TearDown() override
    {
        Clock::setFixed(QDateTime());
        MastersTest::TearDown();
    }

    void addOffice(const QString& no, const char* name, const char* svc00, const char* svc31 = "1")
    {
        // The address, telephone and manager are the same for each office added here; the care
        // plan test expects this manager's name on the editor, so a change here changes that test.
        exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, svc00_flg, svc31_flg, "
                            "pvd_address, pvd_tel, svc00_manager_nm) VALUES (?, ?, '2', ?, ?, "
                            "'東京都新宿区西新宿1-1', '03-1111-2222', '管理太郎')"),
            { no, text(name), text(svc00), text(svc31) });
    }

    // A patient; listed unless hidden is "2".
    void addPatient(qint32 pat, const char* name = "山田花子", const char* kana = "やまだはなこ",
        const char* sex = "2", const char* birthday = "1940-01-02", const char* spDisease = "1",
        const char* nursStat = "21", const char* hidden = "1")
    {
        // The code and the insured number derive from pat: patient 1 gets "0001", which the
        // chooser tests look up in the list, and "H000000001".
        exec(
            QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, pat_sex, pat_birthday, "
                           "pat_zip_code, pat_address, pat_tel, hidden_pat, sp_disease, nurs_stat, insd_no) "
                           "VALUES (?, ?, ?, ?, ?, ?, '160-0023', '東京都新宿区1-2-3', '03-3333-4444', ?, ?, "
                           "?, ?)"),
            { pat, QStringLiteral("%1").arg(pat, 4, 10, QLatin1Char('0')), text(name), text(kana), text(sex),
                date(birthday), text(hidden), text(spDisease), text(nursStat),
                QStringLiteral("H%1").arg(pat, 9, 10, QLatin1Char('0')) });
    }

    // A care level decided from..thru.
    void addCare(qint32 pat, const char* code, const char* from, const char* thru)
    {
        exec(QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, valid_from, valid_thru, "
                            "change_apply, apply_type) VALUES (?, ?, ?, ?, '3', '2')"),
            { pat, text(code), date(from), date(thru) });
    }

    // One recorded visit of the day "yyyy-mm-dd".
    void addVisit(qint32 pat, const char* iso, const char* type, const QString& pvd = kOwnOffice)
    {
        // The year and month columns come from the same day as plan_date: "2020-06-03" gives 2020
        // and 6. A text that is no ISO date would give 0 for both.
        const QDate d = QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
        exec(QStringLiteral("INSERT INTO t_svc_result (pat_id, svc_y, svc_m, plan_date, svc_type_cd, pvd_no) "
                            "VALUES (?, ?, ?, ?, ?, ?)"),
            { pat, d.year(), d.month(), date(iso), text(type), pvd });
    }

    // The medical statement of the month with its day marks and recipients.
    void addStatement(qint32 pat, const char* month, const char* f94, const char* f3001 = nullptr,
        const char* f3002 = nullptr, const char* f3003 = nullptr)
    {
        exec(QStringLiteral("INSERT INTO print_work01 (pat_id, pvd_no, f02, f94, f3001, f3002, f3003) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)"),
            { pat, kOwnOffice, date(month), text(f94), text(f3001), text(f3002), text(f3003) });
    }

    documents::PrepareResult prepare(int type, qint32 pat, const char* month, bool batch = false,
        const char* formType = "", const QString& recipient = {})
    {
        documents::PrepareRequest r;
        r.bDontCreateNewOne = batch;
        r.type = type;
        r.formType = QString::fromLatin1(formType);
        r.patId = pat;
        r.pvdNo = kOwnOffice;
        // Needs a full date such as "2020-06-01"; "2020-06" alone does not parse and gives an
        // invalid month.
        r.month = QDate::fromString(QString::fromLatin1(month), Qt::ISODate);
        r.batchRecipient = recipient;
        return documents::MakeData(*conn, r);
    }

    // The rows of a table that match where (bound params), one text each:
    // the named columns joined by blanks, "-" for null, dates as yyyy-mm-dd.
    QStringList rows(const QString& table, const QString& columns,
        const QString& where = QStringLiteral("1=1"), const QList<Value>& params = {},
        const QString& orderBy = QStringLiteral("ID"))
    {
        // Only params are bound; the table, columns, condition and order go into the SQL as they
        // stand. A table without an ID column needs its own orderBy.
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4").arg(columns, table, where, orderBy),
            dao::dbOpenSnapshot, 0, params);
        QStringList out;
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->fieldCount(); ++i) {
                const Value v = rs->value(i);
                // Null and empty text stay distinct: null reads "-", while an empty text adds an
                // empty cell, so a row that ends in one ends with a blank.
                if (v.isNull())
                    cells << QStringLiteral("-");
                else if (v.isDate())
                    cells << (v.toDate()->hasTime() ? v.toDate()->toIso()
                                                    : v.toDate()->date().toString(Qt::ISODate));
                else
                    cells << v.toString();
            }
            out << cells.join(u' ');
        }
        return out;
    }
    QString row(const QString& table, const QString& columns, qint32 key)
    {
        // Several rows with the same key give the one with the lowest ID.
        const QStringList r = rows(table, columns, QStringLiteral("key_id=?"), { key });
        return r.isEmpty() ? QStringLiteral("none") : r.first();
    }
    int count(const char* table)
    {
        // COUNT(*) yields one row even for an empty table, so first() has an element; the order is
        // by that single column.
        return rows(QString::fromLatin1(table), QStringLiteral("COUNT(*)"), QStringLiteral("1=1"), {},
            QStringLiteral("1"))
            .first()
            .toInt();
    }
};

} // namespace tvn::test
