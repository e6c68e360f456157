#pragma once

#include "schedule/SvcUseAnnex.h"
#include "svccode/SvcDtlLines.h"
#include "tests/schedule/VoucherFixture.h"

namespace tvn::test {

// The offices of the annex tests: A the station (area class 1, 11.40 yen a
// unit for type 13), B a second office of the same class granting 10 % on
// type 13.
inline const QString kAnnexPvdA = QStringLiteral("1310000001");
inline const QString kAnnexPvdB = QStringLiteral("1310000002");

// An annex line as the tests write it out: the columns of svc_use_dtl_1 from
// line_no on, without pvd_s_nm, "-" for null.
inline QString annexLineText(const schedule::StoredRow& line)
{
    QStringList cells;
    for (const QString& c : schedule::AnnexLineColumns()) {
        if (c == QLatin1String("svc_use_id") || c == QLatin1String("pvd_s_nm")
            || c == QLatin1String("group_cd"))
            continue;
        const Value v = line[c];
        cells << (v.isNull() ? QStringLiteral("-") : v.toString());
    }
    return cells.join(u' ');
}

inline QStringList annexLineTexts(const std::vector<schedule::StoredRow>& lines)
{
    QStringList out;
    for (const schedule::StoredRow& l : lines)
        out << annexLineText(l);
    return out;
}

// A patient (id 1, benefit rate 90) with a voucher for April 2020 and the
// two offices.
class AnnexTest : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        addOffice(kAnnexPvdA, QStringLiteral("本店"), {});
        addOffice(kAnnexPvdB, QStringLiteral("支店"), {});
        exec(QStringLiteral("UPDATE m_pvd SET area_type='1'"));
        exec(QStringLiteral("UPDATE m_pvd SET reduce13=10 WHERE pvd_no=?"), { kAnnexPvdB });
        patId = addPatient(QStringLiteral("100"), QStringLiteral("山田 花子"), QStringLiteral("ヤマダ"));
        exec(QStringLiteral("UPDATE m_insd SET ins_rate=90"));
        svcUseId = addHeader(patId, month);
    }

    // n lines of a code on the days 1, 2, ... of the month in svc_dtl_temp_p.
    void addLines(const QString& pvd, const QString& code, qint64 pts, int n, const QString& lmFlg = {},
        std::optional<qint64> stdPts = std::nullopt)
    {
        for (int d = 1; d <= n; ++d) {
            svccode::SvcDtlLine l;
            l.patId = patId;
            l.svcDate = DateTime::fromDate(month.addDays(d - 1));
            l.pvdNo = pvd;
            l.svcTypeCd = code.left(2);
            l.svcCd = code;
            l.stdPts = Currency::fromInt(stdPts.value_or(pts));
            l.svcPts = Currency::fromInt(pts);
            l.lmFlg = lmFlg;
            svccode::AddSvcDtlLine(conn(), svccode::SvcDtlTable::TempP, l);
        }
    }

    // The stored annex lines of the voucher, written out.
    QStringList storedLines()
    {
        std::vector<schedule::StoredRow> rows;
        dao::RecordsetPtr rs = conn().OpenRecordset(
            QStringLiteral("SELECT * FROM svc_use_dtl_1 WHERE svc_use_id=? ORDER BY line_no"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { svcUseId });
        for (; !rs->Eof(); rs->MoveNext()) {
            schedule::StoredRow row;
            for (int i = 0; i < rs->fieldCount(); ++i)
                row.values.insert(rs->fieldName(i).toLower(), rs->value(i));
            rows.push_back(row);
        }
        return annexLineTexts(rows);
    }

    const QDate month { 2020, 4, 1 };
    qint32 patId = 0;
    qint32 svcUseId = 0;
};

} // namespace tvn::test
