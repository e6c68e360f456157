#pragma once

#include "claims/NpbSheet.h"
#include "common/NumberInput.h"
#include "db/DbSession.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace tvn::claims {

// Whether a service code counts toward the benefit-limit management: six
// digits; types 13 and 63 as their code tables say; otherwise not for
// additions (third digit 8), else for codes beginning 1, 2, 3 or 6.
bool IsLMTarget(const QString& svcCd);

// The stop reasons of the header list: end_reason code and text, list
// position order (code 2 does not exist).
struct StopReason {
    int code;
    QString text;
};
const QList<StopReason>& StopReasons();
int StopReasonIndex(int code); // 0 when the code is not in the list

// Columns of the statement lines (給付費明細欄).
enum LineCol {
    LnName = 1,
    LnCode,
    LnPts,
    LnTimes,
    LnSvcPts,
    LnPubTimes, // view of the shown slot
    LnPubPts, // view of the shown slot
    LnComment,
    LnSlot1Times, // slot n: times at 7 + 2n, units at 8 + 2n
    LnCount = 14
};

// The heading of a column of the lines ("サービス内容" .. "公費３単位数").
QString LineHeading(int col);

// The largest total units of a line (npb_dtl.svc_pts is a 32-bit number;
// the boxes keep to seven digits).
inline constexpr qint64 kMaxLineUnits = 9999999;
// What the boxes of a statement line hold, in the line dialog and in the
// lines grid alike: units per time, times (also of a public expense) and the
// total units (also of a public expense).
NumberBox LinePtsBox();
NumberBox LineTimesBox();
NumberBox LineUnitsBox();

// Rows of the totals grid of forms "1" and "6" (one column per service type).
enum SumRow {
    SmType = 1,
    SmTypeName,
    SmDays,
    SmPlan,
    SmWithin,
    SmOutside,
    SmBenefit,
    SmPubPts, // view
    SmPrice,
    SmInsClaim,
    SmPatShare,
    SmPubClaim, // view
    SmPubShare, // view
    // 14..16 units, 17..19 claims, 20..22 shares of slots 1..3; 23..25 the
    // amount each slot's rule gives before its fixed share (not stored).
    SmRowCount = 25,
    SmShownRows = 13
};

// The heading of a shown row of the totals grid of forms "1" and "6"
// ("コード" .. "公費本人負担"); "" for the hidden rows.
QString SumRowLabel(int row);

// A count or amount of the statement that its cell cannot hold: the message
// naming it, and the cell to show (a slot not shown names its view cell).
struct NpbInputFault {
    QString message;
    bool inLines = false; // a cell of the lines, else of the totals
    int col = 0;
    int row = 0;
};

// One public-expense slot of the claim header with what the tables say of
// its kind.
struct NpbSlot {
    bool used = false; // pubN_flg = 1
    int pubExpNo = 0; // pubN_type_cd
    QString fNo, jNo;
    Currency rate; // benefit rate of the kind (public-expense table)
    int lawNo = 0;
    QString name;
    bool hasPatShare = false; // the patient's entitlement of the kind has a share
    QList<QString> coveredTypes; // service types of the claim the kind pays for
    bool covers(const QString& type) const { return coveredTypes.contains(type); }
};

// The header of the claim (npb_base) and what the screen shows with it.
struct NpbHeader {
    QString planner, plannerNo, plannerNm;
    std::optional<QDate> startDate, endDate, enterDate, exitDate;
    int endReason = 0;
    bool endReasonNull = false; // stored without a code: kept so unless one is chosen
    std::optional<int> pvdDays;
    int insRate = 0;
    // shown only
    QString pvdNm, insrNo, insdNo, patNm;
};

// A line the line dialog composes.
struct NpbNewLine {
    QString svcCd, svcNm;
    int pts = 0, times = 0, svcPts = 0;
    QString comment;
};

// An office the planner lists offer.
struct PlannerOffice {
    QString no, name;
};

// One long-term-care claim statement (patient, own office, month, form) as
// the statement editor works on it: the header, the lines and the totals as
// sheets of computed cells, loaded from and saved to the claim tables. The
// editor's rules live here; the screen only shows the sheets.
class NpbStatement {
public:
    qint32 patId = 0;
    QString pvdNo;
    QDate month;
    QString formId;

    NpbHeader header;
    std::array<NpbSlot, 3> pubSlots;
    QList<PlannerOffice> plannerOffices;

    NpbSheet lines { LnCount, 0 };
    // Forms "1" and "6": SmRowCount rows, one column per service type.
    // Forms "2" to "4": 8 rows, columns A to J (short-stay totals).
    NpbSheet sums;
    std::vector<qint64> lineIds; // npb_dtl.id per line row; 0 for a new line

    bool isVisitForm() const { return formId == u"1" || formId == u"6"; }
    int shownSlot() const { return shown_; }
    bool locked() const { return locked_; }

    // Reads the claim. A missing header, lines or totals answer the text
    // "基本情報レコード,明細情報レコード,集計情報レコード,が見つかりません" with
    // the missing parts only, as a fault; a read failure its fault.
    static std::optional<NpbStatement> Load(
        qint32 patId, const QString& pvdNo, const QDate& month, const QString& formId, db::DbFault& fault);

    // The lock of the totals: ticked, the sheets are protected and the
    // totals follow their rules; cleared, every cell takes input and the
    // totals keep what is typed.
    void setLock(bool ticked);

    // A cell of the lines changed to text by the user; applies the edit
    // rules. Answers a warning to show ("回数が多すぎます") or "".
    QString editLine(int col, int row, const QString& text);
    // A cell of the totals changed to text by the user (capping after a
    // plan-unit edit of forms "1" and "6").
    void editSum(int col, int row, const QString& text);

    // Inserts the line below row afterRow (0: at the top); answers its row.
    int addLine(int afterRow, const NpbNewLine& line);
    void deleteLine(int row);
    // The question asked before a line is deleted.
    QString deleteQuestion(int row) const;

    // Shows public-expense slot n (1..3) in the view cells.
    void switchSlot(int n);
    bool slotEditable(int n) const { return pubSlots[n - 1].used; }

    // Rows 10 to 13 of the visit form's totals hold a number below 0.
    bool hasNegativeAmounts() const;
    // The first count or amount of the lines or the shown totals that is no
    // number or outside what its box holds, lines first, top to bottom.
    std::optional<NpbInputFault> CheckInput() const;

    // The text a cell of the totals is shown with: the unit price with its
    // two places (11.40), every other cell as it is.
    QString sumDisplayText(int col, int row) const;

    // Writes header, lines and totals (and the short-stay sections) back in
    // one transaction. Answers the fault that stopped it (nothing written)
    // or, in warnings, totals that found no stored row.
    db::DbFault Save(QStringList& warnings);

    // Recomputation from the lines (also run by the edits).
    void SumLimitUnits(const QString& svcType);
    void SumPubUnits();
    void SetRentalDays();

    // The totals column of a service type (forms "1" and "6"), 0 when none.
    int sumColumn(const QString& svcType) const;
    QString lineType(int row) const { return lines.text(LnCode, row).left(2); }

private:
    void fillLine(int row, const NpbNewLine& line);
    void setLineRules(int row);
    // The public-expense rules of a line for the shown slot.
    void setSlotRules(int row);
    void setLineLocks(int row);
    void storeView(int c);
    void showView(int n);
    void setSumRules(int col);
    void setShortStayRules();
    void lockShareRow();
    void computeSlotAmounts();
    void chargeSlotsAsFixed();
    void saveHeader(dao::Database& db);
    void saveLines(dao::Database& db);
    void saveSums(dao::Database& db, QStringList& warnings);
    void saveShortStay(dao::Database& db, QStringList& warnings);
    QList<Value> key() const;

    int shown_ = 1;
    bool locked_ = true;
    std::vector<qint64> deletedIds_;
    std::vector<std::pair<int, qint64>> newIds_; // rows added by the save under way
    bool hasEmTr_ = false, hasSpTr_ = false;
};

} // namespace tvn::claims
