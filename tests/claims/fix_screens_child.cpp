// Usage: tvn_fix_screens_child <database file> bill|history
//
// A second program for the kill tests of the bill save and of the deletion
// of a month's history, printing a line after each step until it is killed:
//  - bill: saves the bill of patient 7, office 1370000001, 2019-01, with the
//    lines of bill A and bill B in turn ("saved <n>");
//  - history: fills one row of each history table of patient 7, 2019-02, in
//    one transaction ("filled <n>"), then deletes the month's history
//    ("deleted <n>").

#include "claims/FixList.h"
#include "claims/PatientBill.h"
#include "db/DbSession.h"
#include "db/MainDatabase.h"
#include "platform/types/DateTime.h"

#include <QCoreApplication>
#include <iostream>

using namespace tvn;
using namespace tvn::claims;

namespace {

const QString kOffice = QStringLiteral("1370000001");

PatientBill bill(bool a)
{
    PatientBill b;
    b.coverAll[0] = { QStringLiteral("おむつ代"), Currency::fromInt(a ? 100 : 200) };
    if (a)
        b.coverAll[2] = { QStringLiteral("交通費"), Currency::fromInt(300) };
    else
        b.forPat[4] = { QStringLiteral("複写代"), Currency::fromInt(40) };
    b.tax = Currency::fromInt(a ? 1 : 2);
    b.careOffice = a ? QStringLiteral("A") : QStringLiteral("B");
    return b;
}

void fillHistory(dao::Database& db)
{
    const QList<Value> key { 7, kOffice, Value(DateTime::fromDate(QDate(2019, 2, 1))) };
    dao::Transaction tx(db);
    db.Execute(
        QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) VALUES (?, ?, "
                       "'RESULT', '1')"),
        dao::dbFailOnError, { key[0], key[2] });
    db.Execute(QStringLiteral("INSERT INTO npb_base (pat_id, pvd_no, ym, form_id) VALUES (?, ?, ?, '1')"),
        dao::dbFailOnError, key);
    db.Execute(QStringLiteral("INSERT INTO npb_sum (pat_id, pvd_no, ym, svc_type_cd) VALUES (?, ?, ?, '13')"),
        dao::dbFailOnError, key);
    for (const char* table : { "npb_dtl", "t_med_bill_header" })
        db.Execute(
            QStringLiteral("INSERT INTO %1 (pat_id, pvd_no, ym) VALUES (?, ?, ?)").arg(QLatin1String(table)),
            dao::dbFailOnError, key);
    for (const char* table : { "npb_sp_tr", "npb_em_tr" })
        db.Execute(QStringLiteral("INSERT INTO %1 (pat_id, pvd_no, ym, rec_no) VALUES (?, ?, ?, 99)")
                       .arg(QLatin1String(table)),
            dao::dbFailOnError, key);
    db.Execute(QStringLiteral("INSERT INTO npb_nah (pat_id, pvd_no, svc_ym) VALUES (?, ?, ?)"),
        dao::dbFailOnError, key);
    tx.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    db::DbFilePath = QString::fromLocal8Bit(argv[1]);
    const bool billMode = QByteArray(argv[2]) == "bill";
    db::DbSession session = db::DbSession::Main();
    if (!session.ok())
        return 1;
    const BillKey key { 7, kOffice, QDate(2019, 1, 1) };
    for (long n = 0;; ++n) {
        if (billMode) {
            const BillSave saved
                = SavePatientBill(session.db(), key, bill(n % 2 == 0), ReadBillStamp(session.db(), key));
            if (saved.fault.isFault() || saved.check != db::StampCheck::Saved)
                return 1;
            std::cout << "saved " << n << std::endl;
        } else {
            fillHistory(session.db());
            std::cout << "filled " << n << std::endl;
            if (DeleteFixedHistory(session.db(), 7, QDate(2019, 2, 1)).isFault())
                return 1;
            std::cout << "deleted " << n << std::endl;
        }
    }
}
