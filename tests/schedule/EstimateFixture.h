#pragma once

#include "schedule/ScheduleItem.h"
#include "tests/schedule/ScheduleFixture.h"
#include "tests/svccode/MonthFixture.h"

namespace tvn::test {

// The offices of the conversion tests, the station P1 in area class 1
// (11.40 yen a unit for types 13 and 63 from 2015-04) and without the
// special-area addition unless a test asks for it.
class EstimateTest : public SvcCdDbTest {
protected:
    void SetUp() override
    {
        SvcCdDbTest::SetUp();
        exec(QStringLiteral("UPDATE m_pvd SET area_type='1', sp_area_flg='1' WHERE pvd_no=?"), { P1 });
    }

    // A day item of a nurse's visit of 30 minutes to 1 hour from the office,
    // with changes ("idx=value,...") to its details.
    static schedule::ScheduleItem careVisit(const QString& pvd, const char* changes = "")
    {
        schedule::ScheduleItem item;
        item.text = QStringLiteral("看介");
        const svccode::SvcDtl dtl = svccode::test::With(svccode::test::NurseVisit(), changes);
        for (int n = 1; n <= svccode::SvcDtl::Count; ++n)
            item.sub[schedule::DtlNoToSubItem(n)] = dtl.at(n);
        item.sub[schedule::kSubStartTime] = QStringLiteral("9:30");
        item.sub[schedule::kSubEndTime] = QStringLiteral("10:30");
        item.sub[schedule::kSubPvdNo] = pvd;
        return item;
    }

    // days with a care visit from pvd in the lists of the 7th, 14th, 21st and 28th.
    static schedule::MonthDays withWeeklyCareVisits(schedule::MonthDays days, const QString& pvd)
    {
        for (schedule::DayList& list : days)
            if (QStringList { "7", "14", "21", "28" }.contains(list.header))
                list.items << careVisit(pvd);
        return days;
    }

    ScriptedMessages messages;
};

} // namespace tvn::test
