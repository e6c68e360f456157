#pragma once

#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"
#include "platform/types/DateTime.h"
#include "svccode/SvcDtlLines.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace tvn::svccode {

// The later-attached additions and reductions of home-visit nursing: a
// percentage of one provider's month of units, written as one line per
// addition code dated the 1st of the month once the visit lines of the month
// are in place.
//
// Kinds: 1 special area (+15 %), 2 small office in a hilly and remote area
// (+10 %), 3 service to a resident of a hilly and remote area (+5 %), 4 same
// building 1 (-10 %), 5 same building 2 (-15 %).
namespace atoduke {
inline constexpr int SpecialArea = 1;
inline constexpr int SmallOfficeHilly = 2;
inline constexpr int HillyResident = 3;
inline constexpr int SameBuilding1 = 4;
inline constexpr int SameBuilding2 = 5;
} // namespace atoduke

// The addition code that a line of svcCd contributes to for the kind (the
// code's first two characters followed by the addition's item), or "" when
// the line takes no part in that kind's base.
QString MakeAtodukeKasanSvcCd(int kind, const QString& svcCd);
// As MakeAtodukeKasanSvcCd for codes of types "13", "63", "31" and "34"; ""
// for any other.
QString GetAtodukeKasanSvcCd(int kind, const QString& svcCd);
// The kind's addition codes of type "13" or "63" as an SQL IN-list with a
// blank before and after (" IN ('138000','138001','138002') "); "" for any
// other type or kind.
QString GetAtodukeKasanSvcCdList(int kind, const QString& svcType);

// The providers that the kind is attached for, in the order of their
// numbers: kind 1 every office with the special-area box ticked, kind 2
// every office meeting both conditions of the small-office addition, kinds
// 3 to 5 the offices whose month (first <= svc_date < next) of the patient
// holds a marker line of the kind and type.
QStringList AtodukeKasanProviders(dao::Database& db, SvcDtlTable table, qint32 patId,
    const tvn::DateTime& first, const tvn::DateTime& next, const QString& svcType, int kind);

// What the additions need to know of the patient's month of types "13" and
// "63", read in one query: the providers that have lines of a type (keyed by
// the type), and the providers of kinds 3 to 5 as AtodukeKasanProviders gives
// them (keyed by type + kind, as "133" or "634"). The additions write no
// marker line of another kind and no line of a type or provider that had
// none, so what is read before the first addition holds for every kind.
struct AtodukeKasanMonth {
    QHash<QString, QStringList> withLines;
    QHash<QString, QStringList> markers;
};
AtodukeKasanMonth ReadAtodukeKasanMonth(dao::Database& db, SvcDtlTable table, qint32 patId,
    const tvn::DateTime& first, const tvn::DateTime& next);

// For each provider: deletes the month's lines of the kind, sums the units of
// the month's lines of the service type by the addition code they contribute
// to, and adds a line for each code whose sum is not 0, with sum x rate
// rounded half away from zero. Database failures throw dao::Error.
void AddAtodukeKasanLines(dao::Database& db, SvcDtlTable table, qint32 patId, const tvn::DateTime& first,
    const tvn::DateTime& next, const QStringList& providers, const QString& svcType, int kind,
    tvn::Currency rate);

// The same two steps over a patient's month held in memory, before any of
// it is stored: `lines` in the order they are to be written (the order the
// table would give its rows), the month first <= svc_date < next. Provider
// numbers and codes compare as the table's columns do (ASCII letters without
// regard to case); the sums take the lines by date, then in their order, as
// the table's index hands them out.
AtodukeKasanMonth ReadAtodukeKasanMonth(
    const std::vector<SvcDtlLine>& lines, const tvn::DateTime& first, const tvn::DateTime& next);
void AddAtodukeKasanLines(std::vector<SvcDtlLine>& lines, qint32 patId, const tvn::DateTime& first,
    const tvn::DateTime& next, const QStringList& providers, const QString& svcType, int kind,
    tvn::Currency rate);

// Texts compared as the table's text columns compare them (COLLATE NOCASE:
// ASCII letters without regard to case).
int CompareAsColumn(const QString& a, const QString& b);

} // namespace tvn::svccode
