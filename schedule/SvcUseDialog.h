#pragma once

#include "schedule/ScheduleEditor.h"
#include "schedule/SvcUseBuild.h"
#include "svccode/SvcCdFault.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tvn::schedule {

// The voucher dialog "サービス提供票印刷" as a plain value: what it loads for a
// patient and month, what the user may change, and how that becomes the
// builder's input. The dialog (frmRPT_SvcUse) shows this value and calls one
// function per user action; a silent call runs the same steps without it.

// The care-level list of the dialog: "経過的要介護" 11, "要支援１" 12, "要支援２"
// 13, "要介護１" 21 .. "要介護５" 25 (the item data), in this order.
struct SvcUseLevel {
    QString name;
    int code = 0;
};
const QList<SvcUseLevel>& SvcUseLevels();
// The list index of a care-level code: "11".."13" code − 11, "21".."25"
// code − 18; -1 (no selection) for "01" and anything else.
int SvcUseLevelIndex(const QString& code);

// One care-plan office of the lists (cboPvdNo, cboPvdNm); selfFlg is its
// pvd_self_flg as a number (2: the station's own).
struct SvcUseOffice {
    QString no;
    QString nm;
    int selfFlg = 0;
    friend bool operator==(const SvcUseOffice&, const SvcUseOffice&) = default;
};

// The options of "居宅サービス作成者" (optPlanner).
enum SvcUsePlannerOption { kPlannerCareOffice = 0, kPlannerInsured = 1, kPlannerPreventive = 2 };

struct SvcUseForm {
    // Taken over from the call.
    qint32 patId = 0;
    QDate month; // the first day of the voucher month
    QString marker; // "[" from results mode, else the schedule's temp flag
    bool resultsMode = false;

    QString patCd;
    QString patNm;

    // The planner block: with an office option the planning office (the
    // patient's planner_no and planner_nm) comes first, then the other
    // care-management offices (m_pvd.svc43_flg "2").
    int planner = kPlannerInsured;
    QList<SvcUseOffice> offices;
    int officeIndex = -1;
    QStringList managers; // cboManNm
    int managerIndex = -1;

    std::optional<QDate> createDate;
    std::optional<QDate> reportedDate; // only for a plan made by the insured

    int levelIndex = -1; // into SvcUseLevels()
    int newLevelIndex = -1; // the level after a change within the month
    std::optional<QDate> changeDay;
    qint64 limit = 0; // units
    // The limit period: any day of its first and of its last month.
    std::optional<QDate> limitFrom;
    std::optional<QDate> limitTo;
    qint64 pastShortStayDays = 0;
    // Why pastShortStayDays could not be read (it is then 0): the dialog
    // shows it, and no voucher is built from the form (CreateSvcUse).
    std::optional<db::DbFault> pastDaysFault;
    // Why the care level of the month could not be read (the level, the
    // limit and its period are then empty): no voucher is built from the form.
    std::optional<db::DbFault> careLevelFault;

    // The chosen office is the station's own and the plan is made by an office.
    bool ownOffice() const;
    bool officeOption() const { return planner == kPlannerCareOffice || planner == kPlannerPreventive; }
};

// The planner block of the patient (LoadSvcUsePlanner): the option of
// m_insd.planner ("1" office, "3" preventive office, anything else the
// insured) and the office list; with an office option the first office and
// its managers are chosen. False, with the block empty, when the database
// cannot be opened or read (shown by the opening, or logged).
// Each loading step reads through run, the connection of the whole load, or
// without it through a session of its own.
bool LoadSvcUsePlanner(SvcUseForm& form, dao::Database* run = nullptr);
// The care managers of an office: its pvd_man_nm split at TAB characters.
QStringList LoadSvcUseManagers(const QString& pvdNo, dao::Database* run = nullptr);
// 届出年月日: for a plan made by the insured (planner "2") the reported_date
// of the patient's newest care-level row (highest id); none otherwise.
std::optional<QDate> LoadSvcUseReportedDate(qint32 patId, dao::Database* run = nullptr);

// The care-level block and the patient's name and code
// (LoadSvcUseNursStat): the level before and after a change within the
// month with the change day, the limit, the period of the level that
// decides it (of the heavier level when the level gets lighter within the
// month, else of the last level of the month), the manager of the month's
// newest voucher, and the short-stay days used before the month (a failed
// read of those days in pastDaysFault).
void LoadSvcUseNursStat(SvcUseForm& form, dao::Database* run = nullptr);

// Selects the manager of the month's newest voucher (tanto_lnm followed by
// tanto_fnm), inserting it first when the list lacks it; without a voucher
// the first manager. voucherManager is nullopt when there is no voucher.
void SelectSvcUseManager(SvcUseForm& form, const std::optional<QString>& voucherManager);

// The short-stay days used before the month: from the newest voucher up to
// the month, its past days when it is of the month itself, past + total
// days when it is of an earlier month; 0 without one. A read error (also of
// which voucher is the newest) is 0 with the failure in fault, for the dialog
// to show.
qint64 GetPastShortStayDays(
    qint32 patId, const QDate& month, db::DbFault* fault = nullptr, dao::Database* run = nullptr);
// Whether the past days are asked at all: the first month of the period
// (validFrom's month when it is the 1st, else the month after) differs from
// the voucher month.
bool PastShortStayDaysDue(const std::optional<QDate>& validFrom, const QDate& month);

// The whole dialog as a call opens it (the form's Load and
// LoadSvcUseNursStat): planner block, dates (作成年月日 today), care level.
SvcUseForm LoadSvcUseForm(qint32 patId, const QDate& month, const QString& marker, bool resultsMode);

// The user's changes, each made on the form the dialog then shows. An
// office option enables the lists and empties 届出年月日; the insured
// clears the three lists' selection.
void ChooseSvcUsePlanner(SvcUseForm& form, int option);
// cboPvdNo / cboPvdNm: the office at index and its managers, the first chosen.
void ChooseSvcUseOffice(SvcUseForm& form, int index, dao::Database* run = nullptr);
// cboNursStat: the level and its limit (GetLimitPts "11" on the voucher month).
void ChooseSvcUseLevel(SvcUseForm& form, int index);

// lblTitle: name, two blanks, "ggge年m月分" and " 利用票" / " 提供票" for the
// voucher kinds that can be chosen.
QString SvcUseTitle(const QString& patNm, const QDate& month, bool usageKind, bool provisionKind);

// The builder's input for the dialog as it stands.
SvcUseBuildInput SvcUseBuildInputOf(const SvcUseForm& form);

// The steps of a call --------------------------------------------------------------

// Empties the month's lines of svc_dtl_temp_p and svc_dtl_temp_r and converts
// the month into the lines of the mode: the confirmed results into
// svc_dtl_temp_r in results mode, else the plan rows marked tempFlg into
// svc_dtl_temp_p. Both in one transaction, the conversion a savepoint in
// it: a conversion that fails leaves the month empty, a failure of the
// deletion or of the commit leaves the earlier lines. "" on success, else
// the description of the failure. The code-table faults met are added to
// faults.
QString PrepareSvcUseLines(
    qint32 patId, const QDate& month, const QString& tempFlg, bool resultsMode, svccode::SvcCdFaults* faults);

// CreateSvcUse: builds the voucher of the form and answers the built id
// (MakeSvcUse); a failed write hands its fault back in fault. A form with a
// fault of its own (a value that could not be read) builds nothing: the
// answer is kSvcUseFormFault and fault holds the form's fault.
constexpr qint32 kSvcUseFormFault = -6;
[[nodiscard]] qint32 CreateSvcUse(const SvcUseForm& form, db::DbFault* fault = nullptr);

// What ExecPrint answers when the dialog is over and which vouchers it
// deletes: builtIds are the vouchers made in the dialog, in order (a failed
// build is no voucher). Results mode ("[") deletes every one of them; a
// confirmed build (marker empty) deletes the voucher found at the start when
// a voucher was built (the new one replaces it); the print copy "!" and a
// plan pattern's letter delete nothing, so a trial print of the plan never
// costs the month its confirmed voucher. A silent call whose plan is not
// made by the station's own office answers kSvcUseOtherPlanner.
struct SvcUseExecEnd {
    qint32 result = 0;
    std::vector<qint32> deleteIds;
};
SvcUseExecEnd FinishSvcUseExec(qint32 foundId, qint32 builtId, const std::vector<qint32>& builtIds,
    const QString& marker, bool shown, bool ownOffice);

// ExecPrint without the dialog: a confirmed voucher of the month is reused
// unless forceCreateNew, a plan of another office gives kSvcUseOtherPlanner,
// otherwise the voucher of the month's confirmed plan is built (mode "CP").
// Shows nothing; failures are logged, but for the deletion of a voucher
// no longer wanted, whose failure goes to faults for the screen to show.
qint32 ExecSvcUseSilent(
    qint32 patId, const QDate& month, const QString& tempFlg, bool forceCreateNew, db::DbFaults& faults);

// The order of the printed pages ----------------------------------------------------

// What the dialog prints (optRpt): voucher and annex, voucher only, annex only.
enum class SvcUseContent { VoucherAndAnnex = 0, VoucherOnly = 1, AnnexOnly = 2 };

// One page of the container: from the voucher A, its copy B (kind "U") or
// the annex, and its index there.
struct SvcUsePageRef {
    enum Source { A, B, Annex } source;
    int index;
    friend bool operator==(const SvcUsePageRef&, const SvcUsePageRef&) = default;
};
// groupPages: the pages (pages and extra pages together) of each annex group.
// Voucher and annex with groups: for each group the voucher's pages, then the
// group's annex pages; then the same with the copy's pages, the annex again
// from its first page. Without groups (or voucher only) the voucher's pages
// and the copy's; annex only the annex pages.
std::vector<SvcUsePageRef> SvcUsePageOrder(
    SvcUseContent content, int aPages, int bPages, int annexPages, const std::vector<int>& groupPages);

// The schedule screen's "提供票登録印刷" --------------------------------------------

// The question the screen asks before PrepareSheetPrint, and its buttons
// (Yes, No and Cancel). Results mode: "実績をDB登録して、提供票を印刷しますか？".
// Plan mode with UseTempSvcUsePtn: whether to store a new plan pattern
// first (No the default). nullopt when nothing is asked (plan mode without
// UseTempSvcUsePtn): the answer is then No.
struct SheetPrintQuestion {
    QString prompt;
    int style = 0;
};
std::optional<SheetPrintQuestion> SheetPrintQuestionOf(const ScMainState& state);

// Readies the month for the voucher after the question's answer and answers
// the temp flag to print with, or nullopt when nothing is to be printed.
// Results mode: Yes saves the month as the confirm does (the frequency pass
// without question, rows, weekly plan and report states in one transaction)
// and a failed save prints nothing; No prints what is stored; Cancel stops;
// the flag is "". Plan mode: Yes stores the lists as the next pattern
// (StorePlanPattern) and prints it; No stores them as the print copy "!" in
// place of the previous one and prints that; Cancel stops; a failed store
// prints nothing. regChanged stays as it was. The save of results mode is
// refused when another PC changed the month since it was loaded
// (ReplaceMonthlyPlanIfUnchanged): nothing is written or printed, and
// *changedElsewhere (when given) is set for the screen to ask. What the
// saves meet goes to faults, which the screen shows as soon as this returns.
std::optional<QString> PrepareSheetPrint(
    ScMainState& state, int answer, db::DbFaults& faults, bool* changedElsewhere = nullptr);

} // namespace tvn::schedule
