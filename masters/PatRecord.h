#pragma once

#include "db/DbSession.h"
#include "db/RowStamp.h"
#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <array>
#include <functional>
#include <optional>

namespace tvn::masters {

// The information printed on the medical home-nursing statements that the
// patient row keeps (a hidden area of the patient master; the medical-billing
// dialog edits it). Codes are the stored texts, "" when nothing is chosen.
struct MedStatementInfo {
    QString med_sp_area; // 特地加算: "1" 無, "2" 有; "" leaves the column as it is
    QString med_how_long; // the text beside 有, written only with "2"
    QString shokumu; // 職務上の事由: "1" 職上, "2" 下３, "3" 通災
    QString bodysoul; // 心身の状態
    std::array<QString, 4> disease; // 主たる傷病名, stored joined by CR LF
    // imDateCommand 0..3: command_start, command_end, command_start_m, command_end_m.
    std::array<std::optional<QDate>, 4> command;
    // imDateSpCommand 0..7: sp_command_start, sp_command_end, sp_command_start2,
    // sp_command_end2, then the same four of the psychiatric instruction (_m).
    std::array<std::optional<QDate>, 8> spCommand;
    std::optional<QDate> visit_start;
    std::optional<QDate> visitEndDate; // visit_end: date and time of the end of visits
    std::optional<QTime> visitEndTime;
    QString facility_nm;
    QString doctor_nm;
    QString sp_disease; // 厚生大臣の定める疾病: "2" 該当, "1" 非該当
    // 基準告示第2の1: table 1 別表7, 2 別表8, 3 無, 4 別表7及び8; presence 1 有, 2 無.
    int kijunTable = 3;
    int kijunPresence = 2;
    QString kijunkokuji2_1_cd; // 疾病・状態等 codes, blank-separated

    bool operator==(const MedStatementInfo&) const = default;
};

// The stored text of kijunkokuji2_1 ("32" for 無 and 無), and the reading of
// a stored text: n mod 10 = 1 is 有, anything else 無; n / 10 gives the table,
// 1, 2 and 4 as they are and anything else 無 (3).
QString KijunKokujiText(int table, int presence);
void ReadKijunKokuji(const QString& stored, int& table, int& presence);

// The columns of the date fields of MedStatementInfo, in field order.
const std::array<const char*, 4>& CommandColumns();
const std::array<const char*, 8>& SpCommandColumns();

// One patient (m_insd) as the patient master edits it. Texts stored "empty
// to null" are null when empty. The long-term-care rate, planner and the
// medical snapshot are written on every save but never read back: the screen
// fills them from the care-level and medical-insurance rows.
struct PatRecord {
    QString pat_cd; // stored unchanged, an empty text included
    QString pat_nm;
    QString pat_knm;
    QString pat_sex; // "1" 男, "2" 女, "" neither
    std::optional<QDate> pat_birthday;
    QString pat_zip_code;
    QString pat_address;
    QString pat_tel;
    bool hiddenPat = false; // hidden_pat "2"

    QString insr_no;
    QString insr_nm;
    QString insd_no;
    int ins_rate = 90; // percent
    QString planner; // "1" 居宅支援, "2" 被保険者, "3" 予防支援, "" none
    QString planner_no; // stored for "1" and "3" only
    QString planner_nm;

    QString ins_self_flg; // "1" 本人 ... "5" 高齢7
    QString med_insr_no;
    QString med_insr_nm;
    QString med_insd_no;
    std::optional<QDate> med_valid_thru;
    QString med_ins_type; // "1" 社保, "2" 国保, "3" 公費単独, "4" 後期, "10" 退職者
    QString med_ins_rate; // the share box's text; stored as its number, null when empty
    // The share box holds the share a medical row put there, untouched by
    // the clerk: when that is a text but no whole number from 0 to 10 (a
    // stored 7.5), the save leaves the patient row's med_ins_rate as stored.
    bool medInsRateAsLoaded = false;
    std::optional<Currency> kougakuryouyouhi;

    MedStatementInfo stmt;

    bool operator==(const PatRecord&) const = default;
};

// The columns a save writes and their values, in the order of the row;
// med_ins_rate is left out where the record keeps it as stored.
QList<std::pair<QString, Value>> PatColumnValues(const PatRecord& r);

// Reads the patient; nullopt when there is no such row. The saved-only
// columns keep the record's defaults. stamp, when given, gets the stamp of
// the row as read (PatStamp).
std::optional<PatRecord> LoadPat(dao::Database& db, qint32 patId, db::RowStamp* stamp = nullptr);

// The stamp of the columns of the patient's row that a save writes (no rows
// when the patient is not stored). Another PC's change of a column the
// save leaves alone (the care level of a history registration) does not
// count.
db::RowStamp PatStamp(dao::Database& db, qint32 patId);

// Writes the patient: a new row when patId is negative or names no row,
// else the row itself (the columns the screen does not show keep their
// values). Answers the row's number. Throws dao::Error; the caller's
// transaction then leaves the row as it was.
qint32 SavePat(dao::Database& db, const PatRecord& r, qint32 patId);

// Runs write (a write of the patient's row, or of rows with it) in one
// transaction, when the stored row is still the one of stamp (a new
// patient: no row); else writes nothing and answers Changed. On Saved,
// stamp is that of the row as written. Throws dao::Error (nothing written).
[[nodiscard]] db::StampCheck WritePatIfUnchanged(
    dao::Database& db, qint32 patId, db::RowStamp& stamp, const std::function<void()>& write);
// The patient master's save: SavePat through WritePatIfUnchanged. On Saved
// patId is the row's number (a new patient's too).
[[nodiscard]] db::StampCheck SavePatIfUnchanged(
    dao::Database& db, const PatRecord& r, qint32& patId, db::RowStamp& stamp);

// Deletes the patient row and its care-level and public-expense rows in one
// transaction (the public-expense table of older databases included when it
// exists). Rows of other tables stay. Throws dao::Error.
void DeletePat(dao::Database& db, qint32 patId);

// The insurer's name (m_insr), "" when there is none or it is null. The
// number is matched whole.
QString LookUpInsurerName(dao::Database& db, const QString& insrNo);

// The checks before a save, in order.
enum class PatField { None, Nm, Knm, Birthday, InsRate };
// Name, reading, birthday (given and not after today), then the benefit
// rate: an insured number beginning with "H" marks a public-assistance-only
// patient, whose rate the question sets to 0 (r.ins_rate becomes 0 on Yes),
// and whose public-expense rows must include livelihood protection
// (FixSeihoPubExp) when withPubExpCheck is set and the patient is stored
// (storedPatId > 0); any other patient needs a rate other than 0. Each
// failure's message (with its icon and title) goes to faults for the screen
// to show, and focus names the field: Refused on the first failure. When
// the rate question is due and zeroRateAccepted is not set, nothing further
// is checked and the answer is AskZeroRate: the screen asks
// ZeroRateQuestion (question icon, Yes and No) and, on Yes, checks again
// with zeroRateAccepted (r.ins_rate then becomes 0); No refuses the save.
enum class PatCheck { Passed, Refused, AskZeroRate };
QString ZeroRateQuestion();
PatCheck CheckPatient(PatRecord& r, qint32 storedPatId, bool withPubExpCheck, const QDate& today,
    db::DbFaults& faults, PatField* focus, bool zeroRateAccepted = false);

} // namespace tvn::masters
