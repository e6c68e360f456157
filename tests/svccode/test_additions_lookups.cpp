/*
 * Checks the percentage lines added to a patient's month, and the lookups of unit prices, office
 * discounts and service names. The first tests are pure: a kind and a code go in, a code or a
 * piece of SQL comes out. The AdditionLines tests use a database: addLine writes services, attach
 * finds the offices and writes the additions, and lines reads it all back as text. Each attach
 * sees the rows that earlier calls left, so their order is part of a test.
 */
#include "db/Schema.h"
#include "svccode/SvcCdLookups.h"
#include "svccode/modAtodukeKasan.h"
#include "tests/svccode/MonthFixture.h"

namespace tvn::test {
namespace {

// An empty addition means that the line does not enter the base of that kind. The first two digits
// carry over, so 631211 with kind 2 gives 638100. Among the 1331 codes the last digit matters:
// with kind 1, 133117 leads to 138001 but 133118 to 138002.
TEST(AtodukeKasan, AdditionCodeOfALine)
{
    struct Case {
        int kind;
        const char* code;
        const char* addition;
    };
    const Case cases[] = {
        { 1, "131211", "138000" },
        { 2, "631211", "638100" },
        { 3, "131211", "138110" },
        { 4, "131211", "134111" },
        { 5, "131211", "134112" },
        { 1, "133111", "138001" },
        { 1, "133117", "138001" },
        { 1, "133118", "138002" },
        { 2, "133112", "138102" },
        { 4, "133113", "134111" },
        { 4, "133112", "" }, // periodic patrol by the day has no same-building reduction
        { 5, "133116", "" },
        // The reductions are visits in every base.
        { 1, "134111", "138000" },
        { 5, "134111", "134112" },
        // The area additions enter the base of the 5 % addition only.
        { 1, "138000", "" },
        { 3, "138000", "138110" },
        { 3, "138101", "138111" },
        { 3, "138002", "138112" },
        { 3, "138102", "138112" },
        { 2, "138001", "" },
        // Additions that never enter a base.
        { 1, "133100", "" },
        { 1, "136101", "" },
        { 3, "138110", "" },
        { 1, "137000", "" },
        { 2, "134005", "" },
        // Other types and kinds.
        { 1, "311111", "318000" },
        { 1, "001111", "" },
        { 6, "131211", "" },
        { 0, "131211", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.code);
        EXPECT_EQ(GetAtodukeKasanSvcCd(c.kind, QString::fromLatin1(c.code)), QString::fromLatin1(c.addition));
    }
    // Makes a code even from a line that GetAtodukeKasanSvcCd turns down with an empty string.
    EXPECT_EQ(MakeAtodukeKasanSvcCd(1, QStringLiteral("001111")), QStringLiteral("008000"));
}

// The result is SQL to follow a column name, with a blank at both ends for joining. A kind or type
// without a list gives an empty string.
TEST(AtodukeKasan, CodeListsOfAKind)
{
    EXPECT_EQ(GetAtodukeKasanSvcCdList(1, QStringLiteral("13")),
        QStringLiteral(" IN ('138000','138001','138002') "));
    EXPECT_EQ(GetAtodukeKasanSvcCdList(2, QStringLiteral("63")),
        QStringLiteral(" IN ('638100','638101','638102') "));
    EXPECT_EQ(GetAtodukeKasanSvcCdList(3, QStringLiteral("13")),
        QStringLiteral(" IN ('138110','138111','138112') "));
    EXPECT_EQ(GetAtodukeKasanSvcCdList(4, QStringLiteral("13")), QStringLiteral(" IN ('134111') "));
    EXPECT_EQ(GetAtodukeKasanSvcCdList(5, QStringLiteral("63")), QStringLiteral(" IN ('634112') "));
    EXPECT_EQ(GetAtodukeKasanSvcCdList(6, QStringLiteral("13")), QString());
    EXPECT_EQ(GetAtodukeKasanSvcCdList(1, QStringLiteral("31")), QString());
}

class AdditionLines : public SvcCdDbTest {
protected:
    // The day counts from 1 May 2015 as 1, so 40 lands on 9 June, outside the month under test.
    // Columns not named here read back as "-".
    void addLine(const char* code, int pts, const QString& pvd, int day = 10, const char* type = "13")
    {
        exec(QStringLiteral("INSERT INTO svc_dtl (pat_id, svc_date, pvd_no, svc_type_cd, svc_cd, svc_pts) "
                            "VALUES (1, ?, ?, ?, ?, ?)"),
            { Value(DateTime::fromDate(QDate(2015, 5, 1).addDays(day - 1))), pvd, text(type), text(code),
                pts });
    }
    // Runs one kind for May 2015 in two steps, the second working on the offices the first found.
    // It opens its own connection on dbPath, apart from conn. The rate must be text that Currency
    // can parse, since the result is dereferenced.
    void attach(int kind, const char* rate, const QString& type = QStringLiteral("13"))
    {
        dao::DatabasePtr db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        const DateTime first = DateTime::fromDate(QDate(2015, 5, 1));
        const DateTime next = DateTime::fromDate(QDate(2015, 6, 1));
        const QStringList providers
            = AtodukeKasanProviders(*db, SvcDtlTable::SvcDtl, 1, first, next, type, kind);
        AddAtodukeKasanLines(*db, SvcDtlTable::SvcDtl, 1, first, next, providers, type, kind,
            *Currency::parse(QString::fromLatin1(rate)));
    }
};

// Kind 4 falls only on P2, which has the marker line, and kind 1 only on P1, the office in a
// special area. Halves go away from zero: 105 x -0.10 = -10.5 becomes -11. With the 574 in its
// base, P2 would get -68.
TEST_F(AdditionLines, SumsByProviderAndRoundsHalfAwayFromZero)
{
    addLine("131211", 105, P2);
    addLine("134111", -1, P2); // the marker, replaced
    addLine("133100", 574, P2); // never in a base
    addLine("131211", 70, P1);
    addLine("631211", 830, P1, 11, "63"); // another type
    addLine("131211", 500, P4, 40); // 9 June
    attach(4, "-0.10");
    attach(1, "0.15");
    attach(1, "0.15", QStringLiteral("63"));
    // Rows are sorted by the full date but show only the day, so the June row, 09, stands last.
    EXPECT_EQ(lines(SvcDtlTable::SvcDtl, 1),
        expected({
            "01 1310000002 13 134111 - - -11 M 1 1", // -10.5
            "01 1310000001 13 138000 - - 11 M 1 1", // 10.5
            "01 1310000001 63 638000 - - 125 M 1 1", // 124.5
            "10 1310000002 13 131211 - - 105 - - -",
            "10 1310000001 13 131211 - - 70 - - -",
            "10 1310000002 13 133100 - - 574 - - -",
            "11 1310000001 63 631211 - - 830 - - -",
            "09 1310000004 13 131211 - - 500 - - -",
        }));
}

// One run writes a line for each base the office has, rounded by itself; the first is 830 + 1198 =
// 2028.
TEST_F(AdditionLines, VisitsAndPeriodicPatrolGetTheirOwnCodes)
{
    addLine("131211", 830, P1, 3);
    addLine("131321", 1198, P1, 4);
    addLine("133111", 2935, P1, 5);
    addLine("133112", 97, P1, 6);
    addLine("138000", 999, P1, 1); // last month's run of the same kind
    attach(1, "0.15");
    const QStringList got = lines(SvcDtlTable::SvcDtl, 1);
    EXPECT_EQ(got.mid(0, 3),
        expected({ "01 1310000001 13 138000 - - 304 M 1 1", // 2028 x 0.15 = 304.2
            "01 1310000001 13 138001 - - 440 M 1 1", // 2935 x 0.15 = 440.25
            "01 1310000001 13 138002 - - 15 M 1 1" })); // 97 x 0.15 = 14.55
    // Four services and three additions: an eighth line would be the old 999 units, kept beside
    // the new 138000.
    EXPECT_EQ(got.size(), 7);
}

// Kind 2 must run before kind 3, whose base includes the line kind 2 wrote: (1000 + 100) x 0.05 =
// 55, against 50 without it. The marker's own 50 units stay out of the sum.
TEST_F(AdditionLines, ProviderWithAnApostropheAndNoLines)
{
    addLine("131211", 1000, P3);
    attach(2, "0.10");
    addLine("138110", 50, P3); // a hilly-area marker
    attach(3, "0.05");
    EXPECT_EQ(lines(SvcDtlTable::SvcDtl, 1),
        expected({ "01 13'0000003 13 138100 - - 100 M 1 1", "01 13'0000003 13 138110 - - 55 M 1 1",
            "10 13'0000003 13 131211 - - 1000 - - -" }));
}

TEST(UnitPrices, ByAreaTypeAndDate)
{
    struct Case {
        int areaClass;
        const char* type;
        QDate date;
        const char* price;
    };
    // Some cases stand on either side of a price change: class 1, type 13 gives 11.26 on 31 March
    // 2015 and 11.4 the next day. Classes 0 and 10 give a plain 10.
    const Case cases[] = {
        { 1, "13", QDate(2015, 4, 1), "11.4" },
        { 1, "13", QDate(2015, 3, 31), "11.26" },
        { 6, "13", QDate(2013, 6, 1), "11.05" },
        { 6, "13", QDate(2011, 6, 1), "10" },
        { 1, "21", QDate(2016, 1, 1), "10" },
        { 1, "21", QDate(2011, 1, 1), "10.83" },
        { 1, "21", QDate(2009, 3, 31), "10.48" },
        { 2, "63", QDate(2018, 4, 1), "11.12" },
        { 9, "63", QDate(2014, 4, 1), "10.21" },
        { 10, "13", QDate(2014, 4, 1), "10" },
        { 0, "13", QDate(2016, 4, 1), "10" },
        { 3, "11", QDate(2010, 4, 1), "10.36" },
        { 3, "11", QDate(2016, 4, 1), "11.05" },
        { 3, "61", QDate(2010, 4, 1), "10" },
        { 3, "61", QDate(2013, 4, 1), "10.63" },
        { 4, "15", QDate(2016, 4, 1), "10.18" },
        { 2, "52", QDate(2016, 4, 1), "10.4" },
        { 1, "31", QDate(2008, 4, 1), "10" },
        { 1, "31", QDate(2016, 4, 1), "10" },
        { 1, "43", QDate(2016, 4, 1), "10" },
        { 1, "00", QDate(2016, 4, 1), "10" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(GetUnitPriceByArea(c.areaClass, QString::fromLatin1(c.type), DateTime::fromDate(c.date)),
            *Currency::parse(QString::fromLatin1(c.price)));
    }
}

class Lookups : public SvcCdDbTest { };

// The date decides which column holds the class: for 31 March 2015 P1 is read by area_type_old,
// class 1, and for 1 April by area_type, class 2. An empty number gives the price of P1, the one
// office added with pvd_self_flg 2. An unknown office gives a default Currency, not 10.
TEST_F(Lookups, UnitPriceOfAnOffice)
{
    exec(QStringLiteral("UPDATE m_pvd SET area_type_old='1', area_type='2' WHERE pvd_no=?"), { P1 });
    exec(QStringLiteral("UPDATE m_pvd SET area_type_old='3' WHERE pvd_no=?"), { P3 });
    const DateTime before = DateTime::fromDate(QDate(2015, 3, 31));
    const DateTime after = DateTime::fromDate(QDate(2015, 4, 1));
    EXPECT_EQ(GetUnitPrice(P1, QStringLiteral("13"), before), *Currency::parse(u"11.26"));
    EXPECT_EQ(GetUnitPrice(P1, QStringLiteral("13"), after), *Currency::parse(u"11.12"));
    EXPECT_EQ(GetUnitPrice(QString(), QStringLiteral("13"), after), *Currency::parse(u"11.12"));
    EXPECT_EQ(GetUnitPrice(P3, QStringLiteral("13"), before), *Currency::parse(u"10.63"));
    EXPECT_EQ(GetUnitPrice(P3, QStringLiteral("13"), after), Currency::fromInt(10)); // empty class 0
    EXPECT_EQ(GetUnitPrice(QStringLiteral("9999999999"), QStringLiteral("13"), after), Currency());
}

// The type picks the column, reduce13 or reduce00. A null column and an office that is not found
// both give 0. The number with quotes is compared as plain data and matches no office.
TEST_F(Lookups, ProviderDiscount)
{
    exec(QStringLiteral("UPDATE m_pvd SET reduce13=7, reduce00=3 WHERE pvd_no=?"), { P3 });
    EXPECT_EQ(GetPvdReduceRate(P4, QStringLiteral("13")), 5);
    EXPECT_EQ(GetPvdReduceRate(P4, QStringLiteral("63")), 0);
    EXPECT_EQ(GetPvdReduceRate(P1, QStringLiteral("13")), 0);
    EXPECT_EQ(GetPvdReduceRate(P3, QStringLiteral("13")), 7);
    EXPECT_EQ(GetPvdReduceRate(P3, QStringLiteral("00")), 3);
    EXPECT_EQ(GetPvdReduceRate(QStringLiteral("13' OR '1'='1"), QStringLiteral("13")), 0);
    EXPECT_EQ(GetPvdReduceRate(QStringLiteral("9999999999"), QStringLiteral("13")), 0);
    // A column the lookup cannot read is a failure, not "no discount".
    conn->TableDefs()[QStringLiteral("m_pvd")].Fields().Delete(QStringLiteral("reduce13"));
    // Stands last because the column is gone from the test's database from here on.
    EXPECT_THROW(GetPvdReduceRate(P4, QStringLiteral("13")), dao::Error);
}

TEST_F(Lookups, ServiceNames)
{
    // Rows of the test's own in place of the shipped masters.
    exec(QStringLiteral("DELETE FROM m_svc_cd"));
    exec(QStringLiteral("DELETE FROM m_svc_type_cd"));
    exec(QStringLiteral("INSERT INTO m_svc_cd (svc_cd, svc_nm) VALUES ('221111', '短期療養')"));
    exec(QStringLiteral("INSERT INTO m_svc_cd (svc_cd, svc_nm) VALUES ('138000', '特別地域訪問看護加算１')"));
    exec(QStringLiteral(
        "INSERT INTO m_svc_type_cd (svc_type_cd, svc_type) VALUES ('13', 'マスタの訪問看護')"));
    EXPECT_EQ(GetSvcNm(QStringLiteral("138000")), QStringLiteral("特別地域訪問看護加算１"));
    // No row was inserted for 921111: its name is that of 221111 with 30日超 in front.
    EXPECT_EQ(GetSvcNm(QStringLiteral("921111")), QStringLiteral("30日超短期療養"));
    EXPECT_EQ(GetSvcNm(QStringLiteral("138001")), QString());
    EXPECT_EQ(GetSvcNm(QStringLiteral("931111")), QString());
    EXPECT_FALSE(db::ClaimConnectionOpen());

    // With -1 the master row just inserted is passed over, and 22 has a name without any row. With
    // 0 the name comes from m_svc_type_cd.
    EXPECT_EQ(GetSvcTypeNm(QStringLiteral("13"), -1), QStringLiteral("訪問看護"));
    EXPECT_EQ(GetSvcTypeNm(QStringLiteral("22"), -1), QStringLiteral("短期入所療養介護(介護老人保健施設)"));
    EXPECT_EQ(GetSvcTypeNm(QStringLiteral("00"), -1), QString());
    EXPECT_EQ(GetSvcTypeNm(QStringLiteral("63"), -1), QString());
    EXPECT_EQ(GetSvcTypeNm(QStringLiteral("13"), 0), QStringLiteral("マスタの訪問看護"));
    EXPECT_EQ(GetSvcTypeNm(QStringLiteral("63"), 0), QString());
    // Held while the file stays as it was: a change is seen at the next
    // lookup, and so is another file.
    exec(QStringLiteral("UPDATE m_svc_type_cd SET svc_type='変更' WHERE svc_type_cd='13'"));
    EXPECT_EQ(GetSvcTypeNm(QStringLiteral("13"), 0), QStringLiteral("変更"));
    const QString other = dir.file(QStringLiteral("other.tvn"));
    db::createNewDatabase(other);
    db::DbFilePath = other;
    EXPECT_EQ(GetSvcTypeNm(QStringLiteral("13"), 0), QStringLiteral("訪問看護"));
    EXPECT_FALSE(db::ClaimConnectionOpen());
}

} // namespace
} // namespace tvn::test
