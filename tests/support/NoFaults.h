#pragma once

#include "db/DbSession.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tvn::test {

// The fault collection of a call that must meet none: passed as a
// temporary, it fails the test at the end of the call's statement when the
// call added any fault.
//   ASSERT_EQ(SaveWeeklyPlan(month, flag, plan, tvn::test::NoFaults()), 0);
class NoFaults {
public:
    NoFaults() = default;
    NoFaults(const NoFaults&) = delete;
    NoFaults& operator=(const NoFaults&) = delete;
    ~NoFaults()
    {
        for (const db::DbFault& fault : faults_)
            ADD_FAILURE() << "unexpected fault " << fault.number << ": " << fault.message.toStdString();
    }
    operator db::DbFaults&() { return faults_; }

private:
    db::DbFaults faults_;
};

// The messages of the faults, in order.
inline QStringList FaultMessages(const db::DbFaults& faults)
{
    QStringList messages;
    for (const db::DbFault& fault : faults)
        messages << fault.message;
    return messages;
}

} // namespace tvn::test
