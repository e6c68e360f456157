#include "db/Schema.h"
#include "db/ShippedMasters.h"
#include "db/ShippedPubExp.h"
#include "svccode/SvcCdOfRecord.h"
#include "svccode/modAtodukeKasan.h"
#include "svccode/modSvcCdConverter.h"
#include "tests/support/TempDir.h"

#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::db;
using namespace tvn::svccode;

namespace {

struct MasterRow {
    QString name;
    QString additionFlg;
};

QMap<QString, MasterRow> svcCdRows(dao::Database& db, const QString& table)
{
    QMap<QString, MasterRow> out;
    for (auto rs = db.OpenRecordset(
             QStringLiteral("SELECT svc_cd, svc_nm, addition_flg FROM ") + table, dao::dbOpenSnapshot);
         !rs->Eof(); rs->MoveNext())
        out.insert(rs->value(0).toString(), { rs->value(1).toString(), rs->value(2).toString() });
    return out;
}

bool isAddition(const QString& name)
{
    return name.contains(QStringLiteral("加算")) || name.contains(QStringLiteral("減算"));
}

// The shipped database files made in a temporary folder, as the build makes
// data.tvn and empty.tvn.
class ShippedMasters : public ::testing::Test {
protected:
    void SetUp() override
    {
        createNewDatabase(dir.file(QStringLiteral("data.tvn")));
        createTemplateDatabase(dir.file(QStringLiteral("empty.tvn")));
        data = dao::DBEngine::defaultWorkspace().OpenDatabase(dir.file(QStringLiteral("data.tvn")));
        templ = dao::DBEngine::defaultWorkspace().OpenDatabase(dir.file(QStringLiteral("empty.tvn")));
        master = svcCdRows(*data, QStringLiteral("m_svc_cd"));
    }
    void TearDown() override
    {
        data->Close();
        templ->Close();
        modSvcCdConverter::ReleaseSvcCdConverters();
    }

    // A code with a master row, a name and the addition flag that fits.
    void expectRow(const QString& code, bool addition, const QString& from)
    {
        SCOPED_TRACE((from + u' ' + code).toStdString());
        ASSERT_TRUE(master.contains(code));
        EXPECT_FALSE(master[code].name.trimmed().isEmpty());
        EXPECT_EQ(master[code].additionFlg, addition ? QStringLiteral("1") : QString());
    }

    tvn::test::TempDir dir;
    dao::DatabasePtr data;
    dao::DatabasePtr templ;
    QMap<QString, MasterRow> master;
};

TEST_F(ShippedMasters, EveryRowOfTheCodeTablesHasItsMasterRow)
{
    modSvcCdConverter::InitSvcCdConverters(3);
    int rows = 0;
    for (const char* type : { "13", "63", "31", "34" }) {
        const clsSvcCdConverter* conv = modSvcCdConverter::GetSvcCdConverter(QString::fromLatin1(type));
        ASSERT_NE(conv, nullptr);
        for (int i = 0; i < conv->RowCount(); ++i, ++rows) {
            const QStringList& row = conv->Row(i);
            const QString code = conv->SvcTypeCd() + row[2];
            expectRow(code, isAddition(row[3]), QStringLiteral("table row"));
            // The master names a code as the table does; "？" marks rows the
            // table leaves unnamed.
            if (row[3] != u"？") {
                EXPECT_EQ(master.value(code).name, row[3]) << code.toStdString();
            }
        }
    }
    EXPECT_EQ(rows, 192 + 169 + 26 + 26);
}

// The record conversion adds lines of its own (the service-provision-system
// addition and the hilly-area marker) after the table's, and builds the
// codes of service dates before 2012-04 by its own rules: every code any
// recorded visit of any date yields has its master row.
class RecordedVisitCodes : public ShippedMasters, public ::testing::WithParamInterface<QDate> { };

TEST_P(RecordedVisitCodes, EveryCodeOfARecordedVisitHasItsMasterRow)
{
    const DateTime day = DateTime::fromDate(GetParam());
    const bool tables = GetParam() >= QDate(2012, 4, 1);
    QSet<QString> seen;
    auto convert = [&](const QString& storedType, const QString& nursStat, const SvcDtl& dtl) {
        QString type = storedType;
        SvcCdResult out;
        ASSERT_TRUE(GetSvcCdOfRecord(day, false, QString(), nursStat, type, dtl, out));
        for (int i = 0; i < out.cnt; ++i)
            if (!seen.contains(out.SvcCd[i])) {
                seen.insert(out.SvcCd[i]);
                expectRow(out.SvcCd[i], isAddition(master.value(out.SvcCd[i]).name), QStringLiteral("visit"));
            }
    };
    // Every office kind, staff, time category, time of day and staffing,
    // once without and twice with additions (the two values of the
    // graded ones), for a care level and a support level.
    const QList<QList<std::pair<int, const char*>>> flagSets = {
        {},
        { { 5, "2" }, { 6, "2" }, { 7, "2" }, { 8, "2" }, { 9, "2" }, { 11, "2" }, { 12, "2" }, { 13, "2" },
            { 14, "2" }, { 15, "2" }, { 17, "2" }, { 19, "2" } },
        { { 6, "3" }, { 8, "2" }, { 9, "2" }, { 14, "3" }, { 17, "3" }, { 20, "2" } },
    };
    for (const char* nursStat : { "21", "25", "12" })
        for (int office = 1; office <= 3; ++office)
            for (int staff = 1; staff <= 3; ++staff)
                for (int time = 0; time <= 4; ++time)
                    for (int timeOfDay = 1; timeOfDay <= 4; ++timeOfDay)
                        for (int multi = 1; multi <= 5; ++multi)
                            for (const auto& flags : flagSets) {
                                SvcDtl d;
                                for (int i = 1; i <= 20; ++i)
                                    d.set(i, QStringLiteral("1"));
                                d.set(1, QString::number(office))
                                    .set(2, QString::number(staff))
                                    .set(3, QString::number(time))
                                    .set(4, QString::number(timeOfDay))
                                    .set(10, QString::number(multi))
                                    .set(16, QString())
                                    .set(18, QString::number(1 + (time + timeOfDay) % 3));
                                for (const auto& [idx, value] : flags)
                                    d.set(idx, QString::fromLatin1(value));
                                convert(QStringLiteral("13"), QString::fromLatin1(nursStat), d);
                            }
    // The tables price only the nurses' management (6); the earlier rules
    // every profession.
    for (const char* nursStat : { "21", "13" })
        for (int profession = tables ? 6 : 1; profession <= 6; ++profession)
            for (const char* staff : { "1", "2" })
                for (const char* building : { "", "1", "2" }) {
                    SvcDtl d;
                    d.set(1, QString::number(profession))
                        .set(2, QString::fromLatin1(staff))
                        .set(3, QString::fromLatin1(building));
                    convert(QStringLiteral("31"), QString::fromLatin1(nursStat), d);
                }
    const QStringList expected = tables
        ? QStringList { "136101", "136102", "138110", "636101", "636102", "638110", "311261", "341264" }
        : QStringList { "131011", "132122", "131231", "131249", "631341", "133100", "137000", "311121",
              "341141", "136101", "638110" };
    for (const QString& code : expected)
        EXPECT_TRUE(seen.contains(code)) << code.toStdString();
}

// The tables' day, the last day of the earlier rules and a day before the
// terminal-care revision of 2009-04.
INSTANTIATE_TEST_SUITE_P(ServiceDates, RecordedVisitCodes,
    ::testing::Values(QDate(2018, 4, 2), QDate(2012, 3, 31), QDate(2009, 3, 2)),
    [](const ::testing::TestParamInfo<QDate>& info) {
        return info.param.toString(QStringLiteral("yyyyMMdd")).toStdString();
    });

// The monthly additions write one line per provider and addition code that
// the month's lines of home-visit nursing contribute to: every addition code
// a line of those code tables leads to is an addition of the master.
TEST_F(ShippedMasters, EveryMonthlyAdditionCodeIsAnAdditionOfTheMaster)
{
    modSvcCdConverter::InitSvcCdConverters(3);
    QSet<QString> seen;
    for (const char* type : { "13", "63" }) {
        const clsSvcCdConverter* conv = modSvcCdConverter::GetSvcCdConverter(QString::fromLatin1(type));
        ASSERT_NE(conv, nullptr);
        for (int i = 0; i < conv->RowCount(); ++i)
            for (int kind = atoduke::SpecialArea; kind <= atoduke::SameBuilding2; ++kind) {
                const QString code = GetAtodukeKasanSvcCd(kind, conv->SvcTypeCd() + conv->Row(i)[2]);
                if (!code.isEmpty() && !seen.contains(code)) {
                    seen.insert(code);
                    expectRow(code, true, QStringLiteral("monthly addition"));
                }
            }
    }
    EXPECT_EQ(seen.size(), 16);
}

TEST_F(ShippedMasters, TemplateCarriesTheSameMasterForTheUpgrade)
{
    auto templMaster = svcCdRows(*templ, QStringLiteral("m_svc_cd_200904"));
    EXPECT_EQ(templMaster.size(), master.size());
    for (auto it = master.begin(); it != master.end(); ++it) {
        ASSERT_TRUE(templMaster.contains(it.key())) << it.key().toStdString();
        EXPECT_EQ(templMaster[it.key()].name, it->name);
        EXPECT_EQ(templMaster[it.key()].additionFlg, it->additionFlg);
    }
    // The upgrade takes a master holding this code as current.
    EXPECT_TRUE(templMaster.contains(QStringLiteral("136101")));
    EXPECT_EQ(svcCdRows(*templ, QStringLiteral("m_svc_cd")).size(), master.size());
}

TEST_F(ShippedMasters, ServiceTypesHaveTheirNames)
{
    struct Type {
        QString name;
        QString classCd;
        int sortOrder;
    };
    QMap<QString, Type> types;
    for (auto rs = data->OpenRecordset(QStringLiteral("SELECT * FROM m_svc_type_cd"), dao::dbOpenSnapshot);
         !rs->Eof(); rs->MoveNext())
        types.insert(rs->value(QStringLiteral("svc_type_cd")).toString(),
            { rs->value(QStringLiteral("svc_type")).toString(),
                rs->value(QStringLiteral("svc_class_cd")).toString(),
                int(rs->value(QStringLiteral("sort_order")).toInt()) });
    EXPECT_EQ(types.value(QStringLiteral("13")).name, QStringLiteral("訪問看護"));
    EXPECT_EQ(types.value(QStringLiteral("63")).name, QStringLiteral("介護予防訪問看護"));
    EXPECT_EQ(types.value(QStringLiteral("31")).name, QStringLiteral("居宅療養管理指導"));
    // Class and place of type 34 as the upgrade of old files adds it.
    EXPECT_EQ(types.value(QStringLiteral("34")).classCd, QStringLiteral("3"));
    EXPECT_EQ(types.value(QStringLiteral("34")).sortOrder, 13);

    // Every long-term-care type the program names elsewhere: the schedule's
    // pick list, the public-expense coverage and the services of the codes.
    QSet<QString> used = { "11", "12", "13", "14", "15", "16", "17", "21", "22", "23", "31" };
    for (const PubExpKindRow& k : shippedPubExpKinds())
        for (const QString& t : k.svcTypes)
            if (t != u"00") // home-visit nursing under the medical insurance
                used.insert(t);
    for (auto it = master.begin(); it != master.end(); ++it)
        used.insert(it.key().left(2));
    QSet<int> orders;
    for (auto it = types.begin(); it != types.end(); ++it) {
        EXPECT_FALSE(it->name.trimmed().isEmpty()) << it.key().toStdString();
        EXPECT_TRUE(QSet<QString>({ "1", "2", "3", "4" }).contains(it->classCd)) << it.key().toStdString();
        EXPECT_FALSE(orders.contains(it->sortOrder)) << it.key().toStdString();
        orders.insert(it->sortOrder);
    }
    for (const QString& t : used)
        EXPECT_TRUE(types.contains(t)) << t.toStdString();
}

// The master's units are the code tables' wherever those give a whole number
// of units; the care-plan-support codes carry their own.
TEST_F(ShippedMasters, UnitsOfTheMasterAgreeWithTheCodeTables)
{
    QMap<QString, Value> units;
    for (auto rs
         = data->OpenRecordset(QStringLiteral("SELECT svc_cd, svc_pts FROM m_svc_cd"), dao::dbOpenSnapshot);
         !rs->Eof(); rs->MoveNext())
        units.insert(rs->value(0).toString(), rs->value(1));
    int compared = 0;
    for (auto it = units.begin(); it != units.end(); ++it) {
        if (it.key().startsWith(u"43"))
            continue;
        bool whole = false;
        const long long table = modSvcCdConverter::GetSvcPtsByCd(it.key()).toLongLong(&whole);
        const bool percent = it.key().endsWith(u"4111") || it.key().endsWith(u"4112");
        if (!whole || table == 0 || percent) {
            EXPECT_TRUE(it->isNull()) << it.key().toStdString();
            continue;
        }
        EXPECT_EQ(it->toInt(), table) << it.key().toStdString();
        ++compared;
    }
    EXPECT_GT(compared, 300);
    const QMap<QString, long long> carePlan { { "431111", 1053 }, { "431112", 1053 }, { "431113", 1368 },
        { "438111", 1211 }, { "438112", 1211 }, { "438113", 1573 } };
    for (auto it = carePlan.begin(); it != carePlan.end(); ++it)
        EXPECT_EQ(units.value(it.key()).toInt(), it.value()) << it.key().toStdString();
}

} // namespace
