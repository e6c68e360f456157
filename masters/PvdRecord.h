#pragma once

#include "db/RowStamp.h"
#include "platform/dao/Dao.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tvn::masters {

// Service boxes of a provider office, in box order; index = box index of the
// office screen. Box 11 (居宅介護支援/予防支援) and box 12 (訪問看護(医療保険))
// have no flag column of their own: svc43_flg is "2" on every save and
// svc00_flg follows box 2.
constexpr int PvdSvcCount = 13;
enum PvdSvcBox {
    SvcHomeNursing = 2,
    SvcHomeMedicalGuidance = 10,
    SvcCarePlanning = 11,
    SvcMedicalNursing = 12
};
// The captions of the boxes ("訪問介護" …).
QString PvdSvcCaption(int box);

// One provider office (m_pvd) as the office screen edits it. Codes are the
// stored texts; an empty code is a group with nothing chosen (stored null).
// Texts stored "when not empty" (postal code, address, telephone, fax) are
// null when they hold only blanks.
struct PvdRecord {
    QString pvd_no;
    QString pvd_nm;
    QString pvd_zip_code;
    QString pvd_address;
    QString pvd_tel;
    QString pvd_fax;
    QStringList staff; // pvd_man_nm, one name per entry (stored joined by TAB)
    QString owner_nm;
    QString pvd_self_flg; // "1" care management, "2" own office, "3" preventive support
    QString designate_type; // "1" 指定, "2" 基準該当
    QString area_type; // "1" to "8"; a stored "0" loads as "1"
    QString area_type_old; // "1" to "6", not shown
    bool spArea = false; // sp_area_flg "2"
    QString pref_no;

    // Long-term-care home-visit nursing; saved only while kaigo is set.
    bool kaigo = false; // 介護サービス提供
    QString svc13_est;
    QString svc13_emergency;
    QString svc13_sp_management;
    QString svc13_terminal;
    QString svc13_teikyoutaiseikyouka; // "1" なし, "2" あり, "" nothing chosen
    // svc13_chuusankantiiki is one digit: 1 when the area applies plus 2 when
    // the size applies. Each group: -1 nothing chosen, 0 非該当, 1 該当.
    int chuusankanTiiki = -1;
    int chuusankanKibo = -1;
    QString svc13_kangotaiseikyouka = QStringLiteral("1"); // "1" なし, "2" 加算1, "3" 加算2

    // Medical insurance.
    QString svc00_station_cd;
    QString svc00_24h;
    QString svc00_serious_disease;
    bool feeTypeRate = false; // svc00_fee_type "2" (定率), else "1" (定額); not shown
    QString svc00_satellite;
    QString svc00_manager_nm;
    QString jigyoushashimei;

    QString bankname, branchname, accounttype, accountnumber, accountname;

    std::array<bool, PvdSvcCount> svc {}; // service boxes
    std::array<int, PvdSvcCount> reduce {}; // discount rate in whole percent per box

    bool operator==(const PvdRecord&) const = default;
};

// The service boxes an office of the kind has ticked: the own office 訪問看護
// and 居宅療養管理指導 (and the medical box, which follows 訪問看護), any other
// office 居宅介護支援/予防支援. Loading sets the boxes this way; the stored
// flags are not read.
std::array<bool, PvdSvcCount> PvdSvcBoxesOfKind(const QString& selfFlg);

// A new office: nothing chosen, fee type 定額, all discounts 0.
PvdRecord NewPvdRecord();

// The columns a save writes and their values, in the order of the row.
// With kaigo the prefecture number is the first two characters of the
// provider number; without it the three additions are null.
QList<std::pair<QString, Value>> PvdColumnValues(const PvdRecord& r);

// Whether m_user_fac_type marks the database of a care-management office
// (fac_type 2), whose office master this program must not change. A failure
// to read is no answer: throws dao::Error (the save asking then stops).
bool IsCareManagementDatabase(dao::Database& db);

// Reads the office of the number (equality, no wildcards); nullopt when
// none. stamp, when given, gets the stamp of the row as read (PvdStamp).
std::optional<PvdRecord> LoadPvd(dao::Database& db, const QString& pvdNo, db::RowStamp* stamp = nullptr);
// The stamp of the stored office row of the number (no rows when none).
db::RowStamp PvdStamp(dao::Database& db, const QString& pvdNo);
// The numbers of the offices stored as the station's own (pvd_self_flg "2").
QStringList OwnPvdNos(dao::Database& db);

// Changed: the loaded office row is no longer as loaded (another PC saved,
// renumbered or deleted it); nothing was written.
enum class PvdSaveResult { Saved, NumberTaken, Changed };

// Saves the office in one transaction. New (originalNo nullopt): refused
// when the number is stored, and a new own office (Changed) when an own
// office is stored (another PC registered it meanwhile). Existing: refused
// (Changed) when the stored row of originalNo is no longer the one of
// `loaded` (its stamp at loading), and refused when the number was changed
// to one another office has; the row is updated in place (a changed number
// adds a copy of the stored row under the new number and leaves the former
// row), so the columns the screen does not show keep their values. Throws
// dao::Error on a database error; nothing is written then.
[[nodiscard]] PvdSaveResult SavePvd(dao::Database& db, const PvdRecord& r,
    const std::optional<QString>& originalNo, const db::RowStamp& loaded);

// The tables whose pvd_no the number change moves, in order.
const QStringList& PvdNoTables();
// Moves every row under the former number to the new one in each table of
// PvdNoTables() that exists and has pvd_no, then deletes the office row of
// the former number; all in one transaction. Throws dao::Error (nothing
// changed) when any statement fails.
void ChangePvdNoInTables(dao::Database& db, const QString& former, const QString& newNo);

// Saves the own office under its first long-term-care number and moves its
// history from the stored number to it (ChangePvdNoInTables), all in one
// transaction: a failure anywhere leaves the office and its history as they
// were, so the save can simply be tried again. Changed when the stored
// number is no longer the own office as loaded (another PC renumbered it
// first): then nothing is written, so two PCs never end with two own
// offices.
[[nodiscard]] PvdSaveResult SavePvdWithNewNumber(
    dao::Database& db, const PvdRecord& r, const QString& storedNo, const db::RowStamp& loaded);

// Whether results, plans or patients (as planning office) refer to the number.
// A count that fails is no answer: fault then holds the error's description
// and the deletion that asked must stop.
struct PvdUse {
    bool inUse = false;
    QString fault; // "" when every count was read
    bool failed() const { return !fault.isEmpty(); }
};
[[nodiscard]] PvdUse IsPvdInUse(dao::Database& db, const QString& pvdNo);
// Deletes the office and its facilities in one transaction; throws dao::Error.
void DeletePvd(dao::Database& db, const QString& pvdNo);

// Checks before a save. ok false: the message is a refusal and focus names
// the field; ok true with a message: a warning that lets the save go on.
enum class PvdField {
    None,
    No,
    Nm,
    SelfFlg,
    DesigType,
    AreaType,
    PrefNo,
    StationCd,
    JigyoushaShimei,
    ManagerNm
};
struct PvdCheck {
    bool ok = true;
    QString prompt;
    QString title;
    int style = 0;
    PvdField focus = PvdField::None;
};
// Name, office kind, and with kaigo designation, area class and number;
// without kaigo the two-character prefecture number.
PvdCheck CheckPvdInput(const PvdRecord& r);
// The question about empty fields among the enabled ones; ok true with no
// prompt when there is none. focus is the first empty field.
PvdCheck WarnBlankPvdItems(const PvdRecord& r, bool stationCdEnabled, bool medicalEnabled);
// The confirmation before saving; renumber is set when the own office gets its
// first long-term-care number, which moves its history afterwards.
struct PvdSaveQuestion {
    QString prompt;
    bool renumber = false;
};
PvdSaveQuestion PvdSaveQuestionFor(int mode, const QString& pvdNo, int selfFlag, const QString& numberField);
// The question when boxes ticked at loading are unticked now; "" when none.
QString RemovedServicesQuestion(
    const std::array<bool, PvdSvcCount>& loaded, const std::array<bool, PvdSvcCount>& now);

// The office list (事業所一覧). number: an office number or station code,
// matched whole; name: a part of the name. Empty filters are not applied;
// typed characters match themselves.
struct PvdListRow {
    QString stationCd;
    QString pvdNo;
    QString pvdNm;
    QString selfFlg;
};
QList<PvdListRow> LoadPvdList(dao::Database& db, const QString& number, const QString& name);
// "居宅支援", "自(訪問看護)", "予防支援" or "?".
QString PvdKindText(const QString& selfFlg);

} // namespace tvn::masters
