#pragma once

#include "masters/clsPubExp.h"
#include "platform/dao/Dao.h"
#include "platform/types/DateTime.h"

#include <QDate>
#include <optional>

namespace tvn::claims {

// The long-term-care public expenses of a patient's month (the entitlements
// overlapping the month, clipped to it), read at the first ask and kept: the
// fixing run makes one per patient-month and hands it to each builder that
// needs the list (the check of public assistance, the claim headers and the
// totals of every office), which then read it once instead of each on its
// own. The run writes no public expense, so every ask would read the same.
class PubExpsOfMonth {
public:
    PubExpsOfMonth(qint32 patId, const QDate& month)
        : patId_(patId)
        , first_(QDate(month.year(), month.month(), 1))
    {
    }
    // The list, read through db (the run's connection, inside its
    // transaction) at the first call; a read that fails throws as InitClass
    // does and keeps nothing.
    const masters::clsNursPubExpList& get(dao::Database& db)
    {
        if (!list_) {
            masters::clsNursPubExpList read;
            read.InitClass(
                db, patId_, DateTime::fromDate(first_), DateTime::fromDate(first_.addMonths(1).addDays(-1)));
            list_.emplace(std::move(read));
        }
        return *list_;
    }

private:
    qint32 patId_;
    QDate first_;
    std::optional<masters::clsNursPubExpList> list_;
};

} // namespace tvn::claims
