/*
 * Writes a Settings value as one brace-enclosed line of name=value pairs, so two differing values
 * can be compared by eye in a test's output. GoogleTest finds PrintTo by argument-dependent
 * lookup, which is why it stands in tvn::db and not in tvn::test.
 */
#pragma once

#include "db/Settings.h"

#include <ostream>

namespace tvn::db {

// Shows every setting when a comparison of two Settings fails.
inline void PrintTo(const Settings& s, std::ostream* os)
{
    // A std::ostream takes no QString, so texts pass through here as UTF-8. They are written
    // without quotes: an empty VelboServiceCodes shows as "VelboServiceCodes=
    // UpdateCheckMode=...".
    const auto text = [](const QString& t) { return t.toStdString(); };
    *os << "{DailyFee=" << text(s.DailyFee.toString())
        << " DailyFeeMaxDays=" << text(s.DailyFeeMaxDays.toString())
        << " DailyFeeMaxFee=" << text(s.DailyFeeMaxFee.toString()) << " PrintFormID=" << s.PrintFormID
        << " PrintKasan=" << s.PrintKasan << " PrintPvdNmOnMedBill=" << s.PrintPvdNmOnMedBill
        << " PrintFurikomisakiwaku=" << s.PrintFurikomisakiwaku << " ShowSplashWindow=" << s.ShowSplashWindow
        << " RepairDBOnStartUp=" << s.RepairDBOnStartUp << " SearchByInsdNo=" << s.SearchByInsdNo
        << " SvcPtnMode=" << s.SvcPtnMode << " UseTempSvcUsePtn=" << s.UseTempSvcUsePtn
        << " SvcUseListLineType=" << s.SvcUseListLineType << " BackupFileCutSize=" << s.BackupFileCutSize
        << " KouhiKingakuHyouji=" << s.KouhiKingakuHyouji
        << " MeisaishoShahoWariai=" << s.MeisaishoShahoWariai
        << " VelboDaySvcMeal=" << text(s.VelboDaySvcMeal.toString())
        << " VelboDayCareMeal=" << text(s.VelboDayCareMeal.toString())
        << " VelboShortMeal=" << text(s.VelboShortMeal.toString())
        << " VelboShokujiFontSize=" << s.VelboShokujiFontSize
        << " VelboServiceCodes=" << text(s.VelboServiceCodes) << " UpdateCheckMode=" << s.UpdateCheckMode
        << "}";
}

} // namespace tvn::db
