#pragma once

#include "platform/dao/Dao.h"
#include "platform/types/DateTime.h"
#include "tests/schedule/ScheduleFixture.h"

#include <QDate>
#include <QTime>

namespace tvn::test {

inline const QStringList kVoucherTables { QStringLiteral("svc_use_header"),
    QStringLiteral("svc_use_limit_of_provision"), QStringLiteral("svc_use_contents"),
    QStringLiteral("svc_use_monthly_plan_result"), QStringLiteral("svc_use_dtl_1"),
    QStringLiteral("svc_use_dtl_2") };

// Vouchers written straight into the voucher tables of a fresh database.
class VoucherTest : public ScheduleTest {
protected:
    void exec(const QString& sql, const QList<Value>& params = {})
    {
        conn().Execute(sql, dao::dbFailOnError, params);
    }
    static Value date(int y, int m, int d) { return Value(DateTime::fromDate(QDate(y, m, d))); }
    static Value time(int h, int m) { return Value(DateTime::fromTime(QTime(h, m))); }

    // A header row; id 0 lets the table number it. Returns the id.
    qint32 addHeader(qint32 patId, const QDate& month, const QString& tempFlg = {},
        const QString& authorized = QStringLiteral("1"), qint32 id = 0)
    {
        if (id > 0)
            exec(QStringLiteral("INSERT INTO svc_use_header (svc_use_id, pat_id, svc_use_date, temp_flg, "
                                "authorized) VALUES (?, ?, ?, ?, ?)"),
                { id, patId, Value(DateTime::fromDate(month)), tempFlg, authorized });
        else
            exec(QStringLiteral("INSERT INTO svc_use_header (pat_id, svc_use_date, temp_flg, authorized) "
                                "VALUES (?, ?, ?, ?)"),
                { patId, Value(DateTime::fromDate(month)), tempFlg, authorized });
        return qint32(count(QStringLiteral("SELECT MAX(svc_use_id) FROM svc_use_header")));
    }
    void setHeader(qint32 id, const QString& column, const Value& v)
    {
        exec(QStringLiteral("UPDATE svc_use_header SET %1=? WHERE svc_use_id=?").arg(column), { v, id });
    }
    void addLimit(qint32 id, qint64 limit, const Value& from, const Value& to)
    {
        exec(QStringLiteral(
                 "INSERT INTO svc_use_limit_of_provision (svc_use_id, svc_class_cd, limit_per_month, "
                 "apply_from, apply_to) VALUES (?, '1', ?, ?, ?)"),
            { id, limit, from, to });
    }
    // A service line; null times make a line without times. Returns its id.
    qint32 addLine(qint32 id, const QString& code, const QString& name, const QString& pvdCd,
        const QString& pvdNm, const Value& from = {}, const Value& to = {})
    {
        exec(QStringLiteral("INSERT INTO svc_use_contents (svc_use_id, svc_con_cd, svc_con, svc_type_cd, "
                            "svc_class_cd, pvd_cd, pvd_nm, time_from, time_to, time_flg) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { id, code, name, code.left(2), code.left(1), pvdCd, pvdNm, from, to,
                from.isNull() ? QStringLiteral("2") : QStringLiteral("1") });
        return qint32(count(QStringLiteral("SELECT MAX(svc_con_id) FROM svc_use_contents")));
    }
    // A voucher with a limit row, two lines with day counts and annex rows:
    // nine rows in all.
    qint32 addFullVoucher(qint32 patId)
    {
        const qint32 id = addHeader(patId, QDate(2020, 4, 1));
        addLimit(id, 16765, date(2020, 4, 1), date(2021, 3, 1));
        const qint32 a = addLine(id, QStringLiteral("131111"), QStringLiteral("訪看Ｉ１"),
            QStringLiteral("1310000001"), QStringLiteral("本店"), time(9, 0), time(9, 30));
        const qint32 b = addLine(id, QStringLiteral("134001"), QStringLiteral("緊急時訪問看護加算"),
            QStringLiteral("1310000001"), QStringLiteral("本店"));
        addDay(a, 1, 1, 1);
        addDay(a, 8, 1, 0);
        addDay(b, 1, 1, 1);
        exec(QStringLiteral(
                 "INSERT INTO svc_use_dtl_1 (svc_use_id, line_no, pvd_cd) VALUES (?, 1, '1310000001')"),
            { id });
        exec(QStringLiteral(
                 "INSERT INTO svc_use_dtl_2 (svc_use_id, line_no, pvd_cd) VALUES (?, 1, '1310000001')"),
            { id });
        return id;
    }
    qint64 voucherRows(qint32 id)
    {
        qint64 n
            = count(QStringLiteral("SELECT COUNT(*) FROM svc_use_monthly_plan_result WHERE svc_con_id IN "
                                   "(SELECT svc_con_id FROM svc_use_contents WHERE svc_use_id=?)"),
                { id });
        for (const QString& t : kVoucherTables)
            if (t != QLatin1String("svc_use_monthly_plan_result"))
                n += count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE svc_use_id=?").arg(t), { id });
        return n;
    }
    void addDay(qint32 conId, int day, int pl, int rs)
    {
        exec(QStringLiteral(
                 "INSERT INTO svc_use_monthly_plan_result (svc_con_id, Day, PL, rs) VALUES (?, ?, ?, ?)"),
            { conId, day, pl, rs });
    }
};

} // namespace tvn::test
