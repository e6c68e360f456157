#pragma once

#include "claimout/InvoiceTotals.h"
#include "tests/claims/ClaimFixture.h"

#include <QDate>

namespace tvn::test {

inline const QDate kInvoiceMonth(2020, 6, 1);

// Claim rows written straight into the claim tables for the invoice totals,
// on a database whose own office has a postal code, address and telephone.
class InvoiceTest : public ClaimTest {
protected:
    void SetUp() override
    {
        ClaimTest::SetUp();
        exec(QStringLiteral("UPDATE m_pvd SET pvd_zip_code='1600023', pvd_address='東京都新宿区西新宿1-1', "
                            "pvd_tel='03-1234-5678' WHERE pvd_no=?"),
            { OWN });
    }

    static Value ym(const QDate& month) { return DateTime::fromDate(month); }

    // A claim header; each slot k of kinds (not 0) gets flag 1 and that kind.
    void addBase(qint32 pat, const QDate& month, const char* formId, std::initializer_list<int> kinds = {},
        const QString& pvd = OWN)
    {
        QString cols = QStringLiteral("pat_id, pvd_no, ym, form_id, nurs_stat, ins_rate");
        QString marks = QStringLiteral("?, ?, ?, ?, '23', 90");
        QList<Value> values { pat, pvd, ym(month), text(formId) };
        int k = 0;
        for (int kind : kinds) {
            ++k;
            if (kind == 0)
                continue;
            cols += QStringLiteral(", pub%1_flg, pub%1_type_cd, pub%1_rate").arg(k);
            marks += QStringLiteral(", 1, ?, 100");
            values << kind;
        }
        exec(QStringLiteral("INSERT INTO npb_base (%1) VALUES (%2)").arg(cols, marks), values);
    }

    // The totals of one service type: units at a unit price, the insurance
    // claim and the user's share; slot k's claim and share from pubClaims
    // and pubShares.
    void addSum(qint32 pat, const QDate& month, const char* formId, const char* type, int insPts,
        const char* price, int insClaim, int patShare, std::initializer_list<int> pubClaims = {},
        std::initializer_list<int> pubShares = {}, const QString& pvd = OWN)
    {
        QString cols = QStringLiteral(
            "pat_id, pvd_no, ym, svc_type_cd, form_id, ins_pts, ins_unit_price, ins_claim, pat_share");
        QString marks = QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?, ?");
        QList<Value> values { pat, pvd, ym(month), text(type), text(formId), insPts,
            *Currency::parse(QString::fromLatin1(price)), insClaim, patShare };
        int k = 0;
        for (int c : pubClaims) {
            ++k;
            cols += QStringLiteral(", pub%1_claim").arg(k);
            marks += QStringLiteral(", ?");
            values << c;
        }
        k = 0;
        for (int c : pubShares) {
            ++k;
            cols += QStringLiteral(", pub%1_share").arg(k);
            marks += QStringLiteral(", ?");
            values << c;
        }
        exec(QStringLiteral("INSERT INTO npb_sum (%1) VALUES (%2)").arg(cols, marks), values);
    }

    // A care-management claim of the month.
    void addNah(qint32 pat, const QDate& month, int svcPts, int insClaim, const QString& pvd = OWN)
    {
        exec(QStringLiteral(
                 "INSERT INTO npb_nah (pat_id, pvd_no, svc_ym, svc_pts, ins_claim) VALUES (?, ?, ?, ?, ?)"),
            { pat, pvd, ym(month), svcPts, insClaim });
    }

    // A long-term-care public-expense kind of the station's own with a law
    // number.
    void addKind(int kind, const char* law)
    {
        exec(QStringLiteral(
                 "INSERT INTO m_pub_exp (ins_type, pub_exp_no, pub_exp_kouban, law_no, pub_exp_nm, rate) "
                 "VALUES (1, ?, ?, ?, ?, 100)"),
            { kind, text(law), text(law), QStringLiteral("公費%1").arg(kind) });
    }

    // One run over the patients of an office and month; the keys it answered.
    QStringList run(std::initializer_list<qint32> pats, const QDate& month = kInvoiceMonth,
        const QString& pvd = OWN, std::vector<claimout::BillReportStat>* moved = nullptr,
        QStringList* faults = nullptr)
    {
        const db::DbSession session = db::DbSession::Claim({});
        EXPECT_TRUE(session.ok());
        claimout::InvoiceRun invoice(session.db(), QDate(2020, 7, 10), nullptr);
        QStringList keys;
        auto take = [&](const claimout::BillResult& r) {
            if (!r.key.isEmpty())
                keys << r.key;
            if (moved)
                moved->insert(moved->end(), r.moved.begin(), r.moved.end());
            if (faults && !r.fault.isEmpty())
                *faults << r.fault;
        };
        for (qint32 pat : pats)
            take(invoice.SumUp(pat, pvd, month));
        take(invoice.Close());
        return keys;
    }

    // The totals of the row of key as "index=value" for every index not 0.
    QString totals(const QString& key)
    {
        QStringList cols;
        for (int i = 0; i < claimout::kBillTotals; ++i)
            cols << QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        const QStringList r = rows(QStringLiteral("r_nib_form011"), cols.join(QStringLiteral(", ")),
            QStringLiteral("key_id=?"), { key.toLongLong() });
        if (r.size() != 1)
            return QStringLiteral("rows: %1").arg(r.size());
        const QStringList values = r.first().split(u' ');
        QStringList out;
        for (int i = 0; i < values.size(); ++i)
            if (values[i] != u"0" && values[i] != u"-")
                out << QStringLiteral("%1=%2").arg(i).arg(values[i]);
        return out.join(u' ');
    }
};

} // namespace tvn::test
