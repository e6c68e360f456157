#pragma once

#include "platform/types/Currency.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tvn::db {

// The settings file: one ini file beside the program, every key in the
// section "tvn", CP932 text as the Windows version wrote it. LoadSettings
// reads every key into the program context's settings value (ProgramContext.h,
// settings()); the rest of the program reads that value, never the file.

// Every setting, with its default. The defaults are written here and nowhere
// else: a key that is absent, empty or not readable keeps the value of a
// default-constructed Settings.
struct Settings {
    Currency DailyFee = Currency::fromInt(640); // yen per day of the fixed-fee option
    Currency DailyFeeMaxDays = Currency::fromInt(5);
    Currency DailyFeeMaxFee = Currency::fromInt(3200);
    int PrintFormID = 0; // non-zero shows the form-number labels
    bool PrintKasan = false;
    int PrintPvdNmOnMedBill = 1;
    bool PrintFurikomisakiwaku = true;
    bool ShowSplashWindow = true;
    bool RepairDBOnStartUp = true;
    bool SearchByInsdNo = false;
    int SvcPtnMode = 1;
    bool UseTempSvcUsePtn = false;
    int SvcUseListLineType = 2; // 0 none, 1 solid, 2 dashed, 3 dotted, 4 dash-dot, 5 dash-dot-dot
    qint32 BackupFileCutSize = 1440000; // bytes per piece of a divided backup
    bool KouhiKingakuHyouji = true;
    bool MeisaishoShahoWariai = false;
    Currency VelboDaySvcMeal;
    Currency VelboDayCareMeal;
    Currency VelboShortMeal;
    float VelboShokujiFontSize = 9;
    QString VelboServiceCodes;
    qint32 UpdateCheckMode = 0; // -1 never, 0 standard, 1 skip the name test, 2 skip both tests

    friend bool operator==(const Settings&, const Settings&) = default;
};

// Sets the context's IniFilePath: the program's folder, the program file's
// name without its extension, and ".ini" ("tavenna.ini" beside the program);
// the context's iniFilePathForTests instead when a test set one. Called
// first by LoadSettings and OpenAndUpgradeDB.
void GetIniFileName();

// The value of key in section of file as the profile-string call gives it
// (at most 254 bytes); "" when the file, the section or the key is missing.
QString GetIniString(const QString& section, const QString& key, const QString& file);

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
[[nodiscard]] bool WriteIniValue(const QString& path, const QString& key, const QString& value);

// The settings of the file at path: the defaults, then each key in turn
// (ReadIniValue with a blank as separator); a missing, empty or unreadable
// value leaves that setting at its default. A value that cannot be read is
// logged with its key.
Settings ReadSettings(const QString& path);
// GetIniFileName, then the context's settings become ReadSettings(IniFilePath).
void LoadSettings();
// Writes the settings screen's keys into path with WriteIniValue, in this
// order: TvnPath, DailyFee, DailyFeeMaxDays, DailyFeeMaxFee, PrintFormID,
// PrintPvdNmOnMedBill, PrintFurikomisakiwaku, ShowSplashWindow,
// RepairDBOnStartUp, SvcUseListLineType, BackupFileCutSize,
// KouhiKingakuHyouji, UpdateCheckMode, PrintKasan, MeisaishoShahoWariai.
// Yes/no values and PrintFormID and PrintPvdNmOnMedBill (non-zero) are
// written "1" or "0". Other keys and lines of the file stay as WriteIniValue
// leaves them. True only when every write succeeded.
[[nodiscard]] bool SaveSettings(const QString& path, const QString& tvnPath, const Settings& settings);

// Single keys of the context's IniFilePath for other screens.
bool ReadIniBool(const QString& key); // "1"/non-zero/True; false when absent or not readable
int ReadIniInt(const QString& key); // leading number rounded; 0 when absent or not readable
void WriteIniBool(const QString& key, bool value); // "1" or "0"
void WriteIniInt(const QString& key, int value);
int LoadBlankIssueDate();
void SaveBlankIssueDate(int value);
bool LoadSeikyuuRyoushuuBetu();
void SaveSeikyuuRyoushuuBetu(bool value);

// Switches SearchByInsdNo to value, or to its opposite without one; a change
// is written to the file (with the context's beep when switched on). Returns
// the hint the patient choosers show: "利用者IDまたは被保険者番号で検索します"
// when on, "" when off.
QString SetSearchByInsdNo(std::optional<bool> value = std::nullopt);

} // namespace tvn::db
