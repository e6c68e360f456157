/*
 * Checks how a stored visit becomes billing codes with units, both through the code tables and
 * under the rules for dates before 2012-04-01. The first tests cover the table set itself: the
 * period a date falls in, when the set is built or replaced, and lookups by code. The rest pass a
 * date, care level, service type and detail items through GetSvcCdOfRecord and compare the
 * returned lines as text. The table set is shared state that outlives a test, so tests that depend
 * on when it is built release it first.
 */
#include "SvcCdTestUtil.h"
#include "svccode/SvcCdOfRecord.h"
#include "svccode/modSvcCdConverter.h"

#include <gtest/gtest.h>

using namespace tvn::svccode;
using namespace tvn::svccode::test;
using tvn::DateTime;
namespace conv = tvn::svccode::modSvcCdConverter;

namespace {

DateTime day(int y, int m, int d)
{
    return DateTime::fromDate(QDate(y, m, d));
}

// A period starts on 1 April, so each boundary is tested with the day before and the day itself.
TEST(ConverterSet, FeeRevisionPeriods)
{
    EXPECT_EQ(conv::GetFeeRevision(day(2012, 3, 31)), 1);
    EXPECT_EQ(conv::GetFeeRevision(day(2012, 4, 1)), 2);
    EXPECT_EQ(conv::GetFeeRevision(day(2014, 3, 31)), 2);
    EXPECT_EQ(conv::GetFeeRevision(day(2014, 4, 1)), 3);
    // A time of day must not push a date into the next period: one second before midnight on
    // 2012-03-31 is still period 1.
    EXPECT_EQ(conv::GetFeeRevision(DateTime::fromDateTime(QDate(2012, 3, 31), QTime(23, 59, 59))), 1);
}

// The set is observed through the address of its type 13 table: a new address means a rebuild, the
// same address means the set was kept. GetSvcCdConverter only hands out what exists, so a
// conversion has to run first.
TEST(ConverterSet, RebuiltOnlyWhenThePeriodChanges)
{
    // Another test may have left a set behind; without this the first conversion could reuse it.
    conv::ReleaseSvcCdConverters();
    const SvcDtl d = NurseVisit();
    SvcCdResult r1, r2, r3;
    QString t = "13";
    ASSERT_TRUE(GetSvcCdOfRecord(day(2014, 3, 31), false, "", "21", t, d, r1));
    const clsSvcCdConverter* first = conv::GetSvcCdConverter("13");
    ASSERT_TRUE(GetSvcCdOfRecord(day(2014, 4, 1), false, "", "21", t, d, r2));
    const clsSvcCdConverter* second = conv::GetSvcCdConverter("13");
    // Only the addresses are compared. The first pointer belongs to the replaced set and must not
    // be read here.
    EXPECT_NE(first, second); // rebuilt once
    ASSERT_TRUE(GetSvcCdOfRecord(day(2014, 4, 30), false, "", "21", t, d, r3));
    EXPECT_EQ(conv::GetSvcCdConverter("13"), second); // not again within the period
    EXPECT_EQ(Codes(r1), Codes(r2));
    EXPECT_EQ(Codes(r2), "131211:816");
    // Services before 2012-04-01 are priced without the tables and build nothing.
    conv::ReleaseSvcCdConverters();
    // The conversion succeeds although the set was just released, and the null pointer below shows
    // that it did not build one on the way.
    ASSERT_TRUE(GetSvcCdOfRecord(day(2012, 3, 31), false, "", "21", t, d, r1));
    EXPECT_EQ(conv::GetSvcCdConverter("13"), nullptr);
}

TEST(ConverterSet, LookupsByCodeBuildTheSetAndNeverFail)
{
    // Starting without a set proves that a lookup by code builds it. One lookup of a type 13 code
    // brings in the type 63 table as well.
    conv::ReleaseSvcCdConverters();
    EXPECT_EQ(conv::GetSvcNmByCd("131211"), "訪看Ⅰ３");
    EXPECT_NE(conv::GetSvcCdConverter("13"), nullptr);
    EXPECT_NE(conv::GetSvcCdConverter("63"), nullptr);
    struct Case {
        const char* code;
        const char* name;
        const char* pts;
    };
    // An unknown code comes back as its own name with "0" units instead of an error. Units are
    // text because some entries, such as "*+15", are not plain numbers.
    const Case cases[] = {
        { "111111", "111111", "0" }, // a type without a table
        { "139999", "139999", "0" }, // an item the table does not hold
        { "631130", "予訪看Ⅰ２・複２１", "649" },
        { "638000", "予防特別地域訪問看護加算", "*+15" },
        { "134100", "訪問看護特別指示減算", "-97" },
        { "311111", "？", "500" },
        { "341264", "予防看護職員居宅療養Ⅱ・准看", "326" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(conv::GetSvcNmByCd(c.code), QString::fromUtf8(c.name)) << c.code;
        EXPECT_EQ(conv::GetSvcPtsByCd(c.code), c.pts) << c.code;
    }
    // Null here means that the type has no table, since the set itself exists by now.
    EXPECT_EQ(conv::GetSvcCdConverter("11"), nullptr);
}

TEST(ConverterSet, SameBuildingReductionCodes)
{
    for (const char* c : { "134111", "134112", "634111", "634112" })
        EXPECT_TRUE(conv::IsDouitsuTatemonoGensan(c)) << c;
    // The whole code has to match: "314111" shares only its ending with the listed codes, and
    // "1341110" only its beginning.
    for (const char* c : { "134100", "314111", "1341110", "" })
        EXPECT_FALSE(conv::IsDouitsuTatemonoGensan(c)) << c;
}

// Detail items for type 31, where items 1 to 3 mean something else than in a nursing visit. The
// third item tells the two old dentist codes apart: "1" gives 311121 and "2" gives 311122.
SvcDtl medical(const char* profession, const char* staff, const char* third = "1")
{
    SvcDtl d;
    d.set(1, profession).set(2, staff).set(3, third);
    return d;
}

// One visit and its expected outcome. The codes are "code:units" pairs in output order, so a
// changed order fails too; an entry of -1 skips the full comparison of a single line.
struct RecordCase {
    const char* name;
    DateTime date;
    const char* type;
    const char* nurs;
    SvcDtl dtl;
    const char* typeOut;
    const char* codes;
    int entry = -1; // index of the entry compared in full
    const char* entryText = "";
};

TEST(ServiceRecord, Conversions)
{
    const SvcDtl nv = NurseVisit();
    const DateTime d15 = day(2015, 5, 10);
    // Falls under the rules before the tables, where the same nurse visit yields 830 units instead
    // of 816. Two terminal-care cases carry their own dates because the amount rises from 1200 to
    // 2000 on 2009-04-01, within those rules.
    const DateTime old = day(2011, 5, 10);
    // The 138110 marker fits 5 percent of the first line, not of the total: 816 gives 40.8, so 41,
    // even when a 574 addition follows, and 350 gives 17.5, so 18. With no line before it, it is
    // written with 0. Under the old rules it still counts from the visit's 830 units (41.5, so 42)
    // when item 20 suppresses that line. The marker comes before the 136101 line.
    const RecordCase cases[] = {
        // Type switch by care level
        { "support_level_uses_preventive_table", d15, "13", "13", nv, "63", "631211:787", 0,
            "631211|787||||||予訪看Ⅰ３" },
        { "transitional_keeps_13", d15, "13", "11", nv, "13", "131211:816" },
        { "medical_support_level", d15, "31", "13", medical("6", "1", ""), "34", "341261:402", 0,
            "341261|402||||||予防看護職員居宅療養Ⅰ" },
        { "medical_care_level", d15, "31", "25", medical("6", "2", ""), "31", "311262:362" },
        // Lines added after the converter's
        { "provision_system_station", day(2012, 4, 1), "13", "21", With(nv, "8=2"), "13",
            "131211:816 136101:6", 1, "136101|6|||1|||" },
        { "provision_system_patrol", day(2012, 4, 1), "13", "21", With(nv, "1=3,8=2,18=1"), "13",
            "133111:2935 136102:50", 1, "136102|50|M|1|1|||訪問看護サービス提供体制加算２" },
        { "provision_system_preventive", d15, "13", "12", With(nv, "8=2"), "63", "631211:787 636101:6" },
        { "hilly_area_marker", d15, "13", "21", With(nv, "9=2"), "13", "131211:816 138110:41", 1,
            "138110|41||||||" },
        { "hilly_area_marker_rounds_half_away", d15, "13", "21", With(nv, "9=2,3=0,2=2,4=3"), "13",
            "131025:350 138110:18" },
        { "marker_after_additions", d15, "13", "21", With(nv, "9=2,8=2,5=2"), "13",
            "131211:816 133100:574 138110:41 136101:6" },
        { "marker_takes_first_line_with_additions_only", d15, "13", "21", With(nv, "9=2,5=2,20=2"), "13",
            "133100:574 138110:29" },
        { "marker_without_converter_lines", d15, "13", "21", With(nv, "1=2,9=2"), "13", "138110:0" },
        // Types that are not converted
        { "type_63_stored", d15, "63", "21", nv, "63", "" },
        { "type_34_stored", d15, "34", "21", medical("6", "1"), "34", "" },
        { "type_00", d15, "00", "21", nv, "00", "" },
        { "type_11", d15, "11", "21", nv, "11", "" },
        // Home-visit nursing before 2012-04-01
        { "old_station_nurse", old, "13", "21", nv, "13", "131211:830" },
        { "old_hospital_assistant_short_night", old, "13", "21", With(nv, "1=2,2=2,3=1,4=3"), "13",
            "132122:386" },
        { "old_station_nurse_20min", old, "13", "21", With(nv, "3=0"), "13", "131011:356" },
        { "old_station_nurse_20min_late", old, "13", "21", With(nv, "3=0,4=4"), "13", "131012:428" },
        { "old_station_nurse_90min", old, "13", "21", With(nv, "3=4"), "13", "131331:1498" },
        { "old_two_staff_long", old, "13", "21", With(nv, "10=3"), "13", "131214:1232" },
        { "old_two_staff_short", old, "13", "21", With(nv, "10=2"), "13", "131217:1084" },
        { "old_two_staff_30min", old, "13", "21", With(nv, "3=1,10=4"), "13", "131114:679" },
        { "old_two_staff_20min", old, "13", "21", With(nv, "3=0,10=5"), "13", "131013:610" },
        { "old_therapist_short", old, "13", "21", With(nv, "2=3,3=1,4=2"), "13", "131232:531" },
        { "old_therapist_long_no_long_addition", old, "13", "21", With(nv, "2=3,3=4"), "13", "131241:830" },
        { "old_support_level", old, "13", "12", nv, "63", "631211:830" },
        { "old_additions", old, "13", "21", With(nv, "5=2,6=2"), "13", "131211:830 133100:540 134000:250", 1,
            "133100|540|M|1||||" },
        { "old_hospital_emergency", old, "13", "21", With(nv, "1=2,5=2"), "13", "132211:550 133200:290" },
        { "old_additions_only", old, "13", "21", With(nv, "5=2,20=2"), "13", "133100:540" },
        { "old_terminal_care", old, "13", "21", With(nv, "7=2"), "13", "131211:830 137000:2000", 1,
            "137000|2000|M|1|1||20110510|" },
        { "old_terminal_care_2009_03_31", day(2009, 3, 31), "13", "21", With(nv, "7=2"), "13",
            "131211:830 137000:1200" },
        { "old_terminal_care_2009_04_01", day(2009, 4, 1), "13", "21", With(nv, "7=2"), "13",
            "131211:830 137000:2000" },
        { "old_terminal_care_transitional", old, "13", "11", With(nv, "7=2"), "13", "131211:830" },
        { "old_hilly_area_marker", old, "13", "21", With(nv, "9=2,20=2"), "13", "138110:42" },
        { "old_provision_system", old, "13", "21", With(nv, "8=2"), "13", "131211:830 136101:6" },
        // In-home medical management before 2012-04-01
        { "old31_physician", old, "31", "21", medical("1", "1"), "31", "311111:940", 0,
            "311111|940|M|1||||" },
        { "old31_physician_other", old, "31", "21", medical("5", "2"), "31", "311112:510" },
        { "old31_dentist", old, "31", "21", medical("2", "1", "1"), "31", "311121:550", 0,
            "311121|550|T|2||||" },
        { "old31_dentist_other", old, "31", "21", medical("2", "1", "2"), "31", "311122:650" },
        { "old31_pharmacist", old, "31", "21", medical("3", "1"), "31", "311131:530" },
        { "old31_dietitian", old, "31", "21", medical("4", "1"), "31", "311141:500", 0,
            "311141|500|T|4||||" },
        { "old31_nurse", old, "31", "21", medical("6", "1"), "31", "311261:400", 0, "311261|400||||||" },
        { "old31_nurse_empty_staff", old, "31", "21", medical("6", ""), "31", "311261:400" },
        { "old31_assistant", old, "31", "21", medical("6", "2"), "31", "311262:360" },
        { "old31_support_level", old, "31", "12", medical("6", "1"), "34", "341261:400" },
    };
    // The cases jump back and forth between fee periods, so the call has to follow each date and
    // cannot rely on dates moving forward.
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        SvcCdResult r;
        // A leftover count shows that a successful call sets it anew. Types that are not converted
        // also return true, with an empty result.
        r.cnt = 9;
        // The call may rewrite the type, for instance 13 to 63 at a support level, so it gets a
        // copy.
        QString type = c.type;
        EXPECT_TRUE(GetSvcCdOfRecord(c.date, false, "", c.nurs, type, c.dtl, r));
        EXPECT_EQ(type, c.typeOut);
        EXPECT_EQ(Codes(r), c.codes);
        // The bound keeps a result with too few lines from being read past its end; the comparison
        // of codes has already reported it.
        if (c.entry >= 0 && c.entry < r.cnt) {
            EXPECT_EQ(Entry(r, c.entry), c.entryText);
        }
    }
}

// On failure neither the type nor the result is touched, so a caller has to test the return value
// before reading the count. The levels "20" and "26" lie just outside "21" and "25", which convert
// elsewhere.
TEST(ServiceRecord, UncertifiedCareLevelChangesNothing)
{
    for (const char* nurs : { "01", "", "20", "26", "1" }) {
        SCOPED_TRACE(nurs);
        SvcCdResult r;
        r.cnt = 5;
        QString type = "13";
        EXPECT_FALSE(GetSvcCdOfRecord(day(2015, 5, 10), false, "", nurs, type, NurseVisit(), r));
        EXPECT_EQ(type, "13");
        EXPECT_EQ(r.cnt, 5);
        EXPECT_TRUE(r.SvcCd.empty());
    }
    QString type = "31";
    SvcCdResult r;
    // The trailing blank matters: "12" would turn type 31 into 34, but the level is compared
    // untrimmed.
    EXPECT_FALSE(GetSvcCdOfRecord(day(2015, 5, 10), false, "", "12 ", type, medical("6", "1"), r));
    EXPECT_EQ(type, "31");
}

TEST(ServiceRecord, OldTableValuesOutsideTheListsFail)
{
    // A time of day or time category the fee rules of that time do not know.
    for (const char* changes : { "4=5", "4=", "3=5", "3=-1" }) {
        SCOPED_TRACE(changes);
        SvcCdResult r;
        r.cnt = 3;
        QString type = "13";
        // Item 4 runs from 1 to 4 and item 3 from 0 to 4 in the old rules. Values beyond that, or
        // an empty one, make the call return false and keep the old count.
        EXPECT_FALSE(
            GetSvcCdOfRecord(day(2011, 5, 10), false, "", "21", type, With(NurseVisit(), changes), r));
        EXPECT_EQ(r.cnt, 3);
    }
}

// The overload for a whole record writes the switched type back into the record, so the caller's
// object changes from 13 to 63 and the additions take their 63 codes too.
TEST(ServiceRecord, RecordForm)
{
    SvcRecord rec;
    rec.SvcDate = day(2015, 5, 10);
    rec.SvcType = "13";
    rec.NursStat = "12";
    rec.Dtl = With(NurseVisit(), "5=2");
    SvcCdResult r;
    EXPECT_TRUE(GetSvcCdOfRecord(rec, r));
    EXPECT_EQ(rec.SvcType, "63");
    EXPECT_EQ(Codes(r), "631211:787 633100:574");
}

} // namespace
