/*
 * Checks the lookups that fill the schedule screen's choices: kinds of service, offices and their
 * facility types, care levels and preset texts. Most tests write a few master rows through the
 * fixture's connection, call one lookup with the service names users see, and compare both the
 * content and the order of the result. The last test needs no fixture, as it reads the shipped
 * master rows directly and checks that their names lead back to the service codes used as column
 * names.
 */
#include "db/ShippedMasters.h"
#include "schedule/ScheduleMasters.h"
#include "schedule/ServiceData.h"
#include "tests/schedule/ScheduleFixture.h"
#include "tests/support/NoFaults.h"

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

class ScheduleMasters : public ScheduleTest {
protected:
    // Lets the tests show that a lookup opens no message box, even when it reports a fault.
    ScriptedMessages messages;
};

TEST_F(ScheduleMasters, ThePickListShowsTheKindsSomeOfficeProvides)
{
    const QString shortStay = q(u"短期入所療養介護");
    // With no office providing anything the results list is empty, while the plan list still has
    // its two entries that need no office.
    EXPECT_EQ(SetupSvcList(kModeResult, tvn::test::NoFaults()), QStringList());
    EXPECT_EQ(SetupSvcList(kModePlan, tvn::test::NoFaults()),
        QStringList({ q(u"その他"), q(u"主な日常生活上の活動") }));

    // The lists follow a fixed order, not that of the flags: 13, 11, 17 come back as 11, 13, 17.
    // Types 22 and 23 share one name, which must appear once even when both are provided.
    const struct {
        const char* name;
        QStringList flags;
        QStringList results;
    } cases[] = {
        { "svc22 only", { q(u"svc22_flg"), q(u"svc00_flg") }, { q(u"訪問看護(医療保険)"), shortStay } },
        { "svc23 only", { q(u"svc23_flg") }, { shortStay } },
        { "both", { q(u"svc22_flg"), q(u"svc23_flg"), q(u"svc31_flg") },
            { shortStay, q(u"居宅療養管理指導") } },
        { "home-visit nursing and more", { q(u"svc13_flg"), q(u"svc11_flg"), q(u"svc17_flg") },
            { q(u"訪問介護"), q(u"訪問看護(介護保険)"), q(u"福祉用具貸与") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the offices of the case before, whose flags would otherwise add their kinds to
        // this one.
        conn().Execute(QStringLiteral("DELETE FROM m_pvd"));
        addOffice(QStringLiteral("1"), QStringLiteral("one"), c.flags);
        // An office without flags must add nothing to the list.
        addOffice(QStringLiteral("2"), QStringLiteral("none"), {});
        EXPECT_EQ(SetupSvcList(kModeResult, tvn::test::NoFaults()), c.results);
        EXPECT_EQ(SetupSvcList(kModePlan, tvn::test::NoFaults()),
            c.results + QStringList({ q(u"その他"), q(u"主な日常生活上の活動") }));
    }
    EXPECT_TRUE(messages.asked().isEmpty());
}

TEST_F(ScheduleMasters, OfficesOfAKindAndTheirFacilities)
{
    addOffice(QStringLiteral("0000000001"), q(u"老健さくら"), { q(u"svc22_flg") });
    addOffice(QStringLiteral("0000000002"), q(u"訪問看護あおば"), { q(u"svc13_flg"), q(u"sp_area_flg") });
    addOffice(QStringLiteral("0000000003"), q(u"病院みどり"),
        { q(u"svc23_flg"), q(u"svc23_sc_flg"), q(u"svc23_rh_flg"), q(u"svc22_flg") });

    // The kind covers types 22 and 23, so both offices are found. The third has both flags and is
    // still listed once.
    EXPECT_EQ(LoadPvdListBySvc(q(u"短期入所療養介護"), tvn::test::NoFaults()),
        QList<PvdEntry>({ { q(u"老健さくら"), q(u"0000000001") }, { q(u"病院みどり"), q(u"0000000003") } }));
    // The short name used on the calendar finds the same offices as the full one.
    EXPECT_EQ(LoadPvdListBySvc(q(u"看介"), tvn::test::NoFaults()),
        QList<PvdEntry>({ { q(u"訪問看護あおば"), q(u"0000000002") } }));
    EXPECT_TRUE(LoadPvdListBySvc(q(u"看医"), tvn::test::NoFaults()).isEmpty());
    // Kinds that no office can be listed for, and a text with quotes in it, give an empty list
    // without a fault.
    for (const char16_t* none : { u"その他", u"主な日常生活上の活動", u"介護予防訪問看護", u"13' OR '1'='1" })
        EXPECT_TRUE(LoadPvdListBySvc(q(none), tvn::test::NoFaults()).isEmpty()) << q(none).toStdString();

    EXPECT_EQ(ReadPvdRow(QStringLiteral("0000000002"), tvn::test::NoFaults()).value(QStringLiteral("pvd_nm")),
        q(u"訪問看護あおば"));
    // One office can have several facility types for the same kind of service, and the caller gets
    // them all.
    EXPECT_EQ(LoadPvdFacTypes(QStringLiteral("0000000003"), tvn::test::NoFaults()),
        QStringList({ q(u"介護老人保健施設"), q(u"療養型病床群を有する病院"), q(u"基準適合診療所") }));
    EXPECT_TRUE(GetPvdSpAreaFlg(QStringLiteral("0000000002"), tvn::test::NoFaults()));
    EXPECT_FALSE(GetPvdSpAreaFlg(QStringLiteral("0000000001"), tvn::test::NoFaults()));
    EXPECT_TRUE(messages.asked().isEmpty());

    // An office without a row: the missing record is handed back, not shown.
    db::DbFaults faults;
    // The number is compared as one whole text, quotes included, so it matches no row although
    // office 0000000001 exists. The result is then false, with the reason in faults.
    EXPECT_FALSE(GetPvdSpAreaFlg(QStringLiteral("0000000001' OR '1'='1"), faults));
    EXPECT_TRUE(messages.asked().isEmpty());
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].message, q(u"カレント レコードがありません。"));
    EXPECT_EQ(faults[0].style, win::vbOKOnly);
}

TEST_F(ScheduleMasters, TheNewestCareLevelByApplicationDate)
{
    const QString insert
        = QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, apply_date) VALUES (?, ?, ?)");
    conn().Execute(insert, dao::dbFailOnError, { 1, q(u"22"), DateTime::fromDate(QDate(2020, 1, 1)) });
    conn().Execute(insert, dao::dbFailOnError, { 1, q(u"23"), DateTime::fromDate(QDate(2021, 1, 1)) });
    conn().Execute(insert, dao::dbFailOnError, { 2, q(u"21"), DateTime::fromDate(QDate(2020, 1, 1)) });
    // The newest entry of patient 2 has no level. The lookup must return it as empty and not fall
    // back to the older "21".
    conn().Execute(insert, dao::dbFailOnError, { 2, Value(), DateTime::fromDate(QDate(2022, 1, 1)) });
    EXPECT_EQ(GetLatestNursStat(1, tvn::test::NoFaults()), q(u"23"));
    EXPECT_EQ(GetLatestNursStat(2, tvn::test::NoFaults()), QString());
    // Patient 3 has no entries at all, which is an ordinary empty result and not a fault.
    EXPECT_EQ(GetLatestNursStat(3, tvn::test::NoFaults()), QString());
}

TEST_F(ScheduleMasters, PresetTexts)
{
    EXPECT_EQ(LoadActvMaster(),
        QStringList({ q(u"起床"), q(u"朝食"), q(u"昼食"), q(u"夕食"), q(u"入浴"), q(u"就寝"), q(u"排泄"),
            q(u"更衣"), q(u"服薬"), q(u"散歩") }));
    EXPECT_EQ(LoadOthMaster().size(), 10);
    QStringList mine;
    // The fourth text is left empty to show that a gap keeps its place and the later texts do not
    // move up.
    for (int n = 1; n <= 10; ++n)
        mine << (n == 4 ? QString() : QStringLiteral("活動%1").arg(n));
    ASSERT_TRUE(RegActvMaster(mine, tvn::test::NoFaults()));
    EXPECT_EQ(LoadActvMaster(), mine);

    // The presets live in a single row; without it the loader throws instead of returning an empty
    // list.
    conn().Execute(QStringLiteral("DELETE FROM m_oth_master"));
    EXPECT_THROW(LoadOthMaster(), dao::Error);
}

// The pick list's names come from the shipped m_svc_master; each must be
// the kind of its column.
TEST(ShippedScheduleMasters, KindNamesMatchTheirColumns)
{
    const QList<db::ShippedTable>& tables = db::shippedScheduleMasters();
    ASSERT_EQ(tables.size(), 3);
    const db::ShippedTable& names = tables[0];
    ASSERT_EQ(names.table, QStringLiteral("m_svc_master"));
    ASSERT_EQ(names.rows.size(), 1);
    for (int c = 0; c < names.columns.size(); ++c) {
        // Cuts the first three characters off the column name, which leaves the service code:
        // svc22 gives "22".
        const QString code = names.columns[c].mid(3);
        // The names of types 22 and 23 are the same, so the facility has to settle which code is
        // meant; without one the shared name stands for 23.
        const QString facility = code == u"22" ? q(u"介護老人保健施設") : QString();
        EXPECT_EQ(GetSvcTypeCd(names.rows[0][c], facility), code) << names.columns[c].toStdString();
    }
    for (const db::ShippedTable& presets : tables.mid(1)) {
        ASSERT_EQ(presets.rows.size(), 1) << presets.table.toStdString();
        // Ten preset texts and one further column.
        EXPECT_EQ(presets.columns.size(), 11);
    }
}
