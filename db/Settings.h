#pragma once

#include "platform/types/Currency.h"

#include <QString>
#include <functional>
#include <optional>

namespace tvn::db {

// The settings file: one ini file beside the program, every key in the
// section "tvn", CP932 text as the Windows version wrote it. LoadSettings
// reads every key into the process-wide setting of the same name; the rest
// of the program reads the settings, never the file.

// Path of the settings file: the program's folder, the program file's name
// without its extension, and ".ini" ("tavenna.ini" beside the program).
extern QString IniFilePath;
// Sets IniFilePath (called first by LoadSettings and OpenAndUpgradeDB).
void GetIniFileName();
// Test seam: GetIniFileName gives this path instead ("" returns to normal).
void setIniFilePathForTests(const QString& path);

// The settings, with their defaults (LoadSettings sets every one of them).
extern Currency DailyFee; // 640: yen per day of the fixed-fee option
extern Currency DailyFeeMaxDays; // 5
extern Currency DailyFeeMaxFee; // 3200
extern int PrintFormID; // 0: non-zero shows the form-number labels
extern bool PrintKasan; // false
extern int PrintPvdNmOnMedBill; // 1
extern bool PrintFurikomisakiwaku; // true
extern bool ShowSplashWindow; // true
extern bool RepairDBOnStartUp; // true
extern bool SearchByInsdNo; // false
extern int SvcPtnMode; // 1
extern bool UseTempSvcUsePtn; // false
extern int SvcUseListLineType; // 2: 0 none, 1 solid, 2 dashed, 3 dotted, 4 dash-dot, 5 dash-dot-dot
extern qint32 BackupFileCutSize; // 1440000 bytes per piece of a divided backup
extern bool KouhiKingakuHyouji; // true
extern bool MeisaishoShahoWariai; // false
extern Currency VelboDaySvcMeal; // 0
extern Currency VelboDayCareMeal; // 0
extern Currency VelboShortMeal; // 0
extern float VelboShokujiFontSize; // 9
extern QString VelboServiceCodes; // ""
extern qint32 UpdateCheckMode; // 0: -1 never, 0 standard, 1 skip the name test, 2 skip both tests

// The value of key in section of file as the profile-string call gives it
// (at most 254 bytes); "" when the file, the section or the key is missing.
QString GetIniString(const QString& section, const QString& key, const QString& file);
// Writes key=value into section of file (file and section created when
// missing); true on success.
bool PutIniString(const QString& section, const QString& key, const QString& value, const QString& file);

// The value of key: from the section "tvn", or else from the first line of
// the older format "key<separator>value" (a tab counts as a blank; case is
// ignored; the value is trimmed). nullopt when the key is absent or empty or
// the file cannot be read.
std::optional<QString> ReadIniValue(const QString& path, const QString& key, const QString& separator);
// Rewrites the file without empty lines, blanks around lines and old-format
// lines "key<tab>value", with key=value written into the section "tvn"; the
// file is created when missing. One replacement through a temporary file and
// a rename: false when the file cannot be read or written, and then the old
// file stays byte for byte.
bool WriteIniValue(const QString& path, const QString& key, const QString& value);

// Sets every setting to its default, then reads each key in turn; a missing,
// empty or unreadable value leaves that setting at its default.
void LoadSettings();

// Single keys of IniFilePath for other screens.
bool ReadIniBool(const QString& key); // "1"/non-zero/True; false when absent or not readable
int ReadIniInt(const QString& key); // leading number rounded; 0 when absent or not readable
void WriteIniBool(const QString& key, bool value); // "1" or "0"
void WriteIniInt(const QString& key, int value);
int LoadBlankIssueDate();
void SaveBlankIssueDate(int value);
bool LoadSeikyuuRyoushuuBetu();
void SaveSeikyuuRyoushuuBetu(bool value);

// Switches SearchByInsdNo to value, or to its opposite without one; a change
// is written to the file (with a beep when switched on). Returns the hint the
// patient choosers show: "利用者IDまたは被保険者番号で検索します" when on, "" when off.
QString SetSearchByInsdNo(std::optional<bool> value = std::nullopt);
// The beep of SetSearchByInsdNo (the program installs QApplication::beep;
// without one nothing sounds).
void setBeeper(std::function<void()> beep);

// The readings the settings use, for the screens that write them back.
namespace ini {
// Yes/no: a number (non-zero is yes) or True/False in any case; nullopt otherwise.
std::optional<bool> readBool(const QString& text);
// The whole text as a number (blanks around, sign, "," between digits,
// ".", exponent; "&H"/"&O"); nullopt when it is not wholly numeric.
std::optional<double> readNumber(const QString& text);
} // namespace ini

} // namespace tvn::db
