#pragma once

#include "db/DbSession.h"
#include "db/RowStamp.h"
#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"
#include "schedule/SvcUseVoucher.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tvn::schedule {

// The annex (別表) of a usage voucher: per provider and service kind the
// units under and above the benefit limit (区分支給限度), the cost, the
// insurance benefit and the user's burden, computed from the plan-side
// service-code lines of the patient's month (svc_dtl_temp_p), and stored as
// annex lines (svc_use_dtl_1) with the short-stay day counts of the header.

// One service-code line of the month with the names of its masters ("" when
// a master has no row: the line still counts).
struct AnnexSourceLine {
    QString pvdNo;
    QString pvdNm; // m_pvd.pvd_nm
    QString svcTypeCd;
    QString svcTypeNm; // m_svc_type_cd.svc_type
    QString svcCd;
    QString svcNm; // m_svc_cd.svc_nm
    bool codeInMaster = false; // m_svc_cd holds the code
    QString additionFlg; // m_svc_cd.addition_flg, "" for base codes
    tvn::Currency stdPts; // units before the provider's discount
    tvn::Currency svcPts; // units after it
    QString lmFlg; // "1": outside the benefit-limit management
};

enum class AnnexRowKind {
    Kind, // the limit-managed units of one provider and service kind
    Outside, // one code outside the limit management (lm_flg "1")
    Over30, // the units of a stay beyond 30 days, paid in full by the user
};

// One row of the annex grid. Units and yen are whole numbers.
struct AnnexRow {
    AnnexRowKind kind = AnnexRowKind::Kind;
    QString pvdNm;
    QString pvdNo;
    QString code; // the service kind, or the code of an outside row
    QString name; // the kind's name and "計", or the code's name
    tvn::Currency units; // all units of the row (shown empty on an over-30 row)
    int times = 0; // outside rows: the lines (visits) of the code in the month
    std::optional<tvn::Currency> unitsPerTime; // outside rows: units of one visit when all are equal
    // Outside rows: the row number (from 1) of the provider's kind row of the
    // code's kind, 0 when none ("!"). Rows of a special-area addition are hidden.
    int kindRow = 0;
    bool hidden = false;
    tvn::Currency excess; // units above the benefit limit
    tvn::Currency within; // units within it
    tvn::Currency price; // yen per unit, two decimals
    std::optional<tvn::Currency> rate; // benefit rate in percent; none on an over-30 row
    tvn::Currency cost; // 費用総額(保険対象分)
    tvn::Currency benefit; // 保険給付額
    tvn::Currency burdenIns; // 利用者負担(保険対象分)
    tvn::Currency burdenExcess; // 利用者負担(全額負担分)

    // Only the units of a kind row can be moved above the limit.
    bool editable() const { return kind == AnnexRowKind::Kind; }
    // A kind or over-30 row counts toward the limit; an outside row does not.
    bool limitManaged() const { return kind != AnnexRowKind::Outside; }
};

// What the annex looks up for each row; the screen answers from the
// database, the tests from tables.
struct AnnexLookups {
    std::function<tvn::Currency(const QString& pvdNo, const QString& svcType)> unitPrice;
    std::function<tvn::Currency(const QString& pvdNo, const QString& svcType)> benefitRate;
    std::function<int(const QString& pvdNo, const QString& svcType)> discount; // percent
};

// The grid rows of a month's lines, in order: the kind rows of types "1x",
// then "2x" (each by kind, then provider), the outside rows of codes "1…",
// then "2…" (by provider, kind, code; one row per provider and code whose
// units are those of all its lines, so a per-visit code counts every visit),
// then the over-30 rows of types "9x". Kind and outside rows start with
// every unit within the limit. Lines of types "3x" and "6x" are not part
// of the annex.
std::vector<AnnexRow> BuildAnnexRows(const QList<AnnexSourceLine>& lines, const AnnexLookups& lookups);

// The yen of a row from its units, price and rate (SplitUnitsYen; the
// over-30 row's units are all paid in full).
void CalcAnnexRowCost(AnnexRow& row);
// The user's entry on a kind row: the units above the limit, or those
// within it; the other part and the yen follow. A value outside 0..units is
// refused (false, the row unchanged).
bool SetAnnexExcess(AnnexRow& row, tvn::Currency excess);
bool SetAnnexWithin(AnnexRow& row, tvn::Currency within);

// The short-stay days of the month: the lines of types "2x" whose code is
// a base code of the master (no addition flag).
int CountShortStayDays(const QList<AnnexSourceLine>& lines);

// The totals of the rows that count toward the limit.
struct AnnexTotals {
    tvn::Currency within; // 限度基準内単位数
    // 当月の計画利用日数: the short-stay days in the share of the short-stay
    // units within the limit, truncated; none without short-stay units.
    std::optional<tvn::Currency> plannedDays;
    // Over the limit: units within it above 0 and above the limit.
    bool over = false;
};
AnnexTotals SumAnnexTotals(const std::vector<AnnexRow>& rows, int shortStayDays, tvn::Currency limit);

// The annex lines of svc_use_dtl_1 (without svc_use_id), numbered from 1:
// an outside row gives one line (sum_line 3, special_addition "A"); a kind
// or over-30 row one line per code, units per line and discount of the
// provider (sum_line 1) and a total line (sum_line 2, the row's amounts),
// or, with a single code, one line that is both (sum_line 3). Amounts of 0
// are null. `lines` are the month's lines the rows were built from.
std::vector<StoredRow> AnnexLinesOfRows(const std::vector<AnnexRow>& rows,
    const QList<AnnexSourceLine>& lines, const std::function<int(const QString&, const QString&)>& discount);

// The month's lines of a patient in svc_dtl_temp_p, from the month's first
// day to the next month's; throws dao::Error.
QList<AnnexSourceLine> LoadAnnexSource(dao::Database& db, qint32 patId, const QDate& month);

// The benefit rate of the patient's long-term-care insurance (m_insd.ins_rate):
// 90 when the patient has no row or no rate. Throws dao::Error.
tvn::Currency AnnexInsRate(dao::Database& db, qint32 patId);

// The benefit rate with the patient's public expenses: the highest rate of the
// long-term-care public-expense kinds the patient holds in the month whose
// services include the type (kind 5 not for type "16" at an office whose
// svc16_est is "3"), when it is above the insurance rate; otherwise the
// insurance rate. Throws dao::Error when the public expenses, their kinds or
// the office cannot be read: the annex is then not priced at all.
tvn::Currency PubExpMaxRate(dao::Database& db, tvn::Currency insRate, qint32 patId, const QString& svcType,
    const QString& pvdNo, const QDate& month);

// "利用者名 の 令和2年4月度 利用票別表"; "" when the patient has no row.
// Throws dao::Error.
QString AnnexTitle(dao::Database& db, qint32 patId, const QDate& month);

// The annex of a voucher as the editor shows it.
struct SvcUseAnnex {
    QList<AnnexSourceLine> lines;
    std::vector<AnnexRow> rows;
    int shortStayDays = 0; // 短期入所実日数
};

// Builds the annex of the patient's month from the database: the lines,
// the rows with their unit prices, benefit rates (with the public expenses
// when withPubExp) and yen, and the short-stay days. Throws dao::Error.
SvcUseAnnex BuildSvcUseAnnex(dao::Database& db, qint32 patId, const QDate& month, bool withPubExp);

// Which step of a registration failed.
enum class AnnexSaveFailure { None, Lines, Days };

// Registers an annex in one transaction on db: the voucher's old annex lines
// are replaced by `lines` and the header gets the short-stay days counted
// toward the month (null when none or 0) and the days before it (null when
// 0). `progress`, when given, is called after each written line. Throws
// dao::Error; the failing step is named in *failure.
void WriteSvcUseAnnex(dao::Database& db, qint32 svcUseId, const std::vector<StoredRow>& lines,
    std::optional<tvn::Currency> plannedDays, tvn::Currency pastDays, AnnexSaveFailure* failure = nullptr,
    const std::function<void()>& progress = {});

// The stamp of the stored rows an annex is built from and written over: the
// voucher's header and annex lines and the patient's service-code lines of
// the month (svc_dtl_temp_p). Throws dao::Error.
db::RowStamp AnnexStamp(dao::Database& db, qint32 svcUseId, qint32 patId, const QDate& month);

// What an annex screen built its annex from, for the check of its
// registration: the patient, the month and AnnexStamp read before the build.
struct AnnexSource {
    qint32 patId = 0;
    QDate month;
    db::RowStamp stamp;
};

// WriteSvcUseAnnex on a connection of its own, then the shared service-code
// connection is left. A failure changes nothing, is logged and its message
// added to faults ("利用票または提供票データ(訪問通所)が作成できませんでした"
// for the lines, "…(短期入所)…" for the days; then, on a line of its own,
// the error that stopped it, whose number the fault takes; critical icon,
// OK and Cancel, the program's title), after the fault of a database that
// cannot be opened: false then. Shows nothing. With `source`, the write
// happens only while the voucher's header is stored and the stored rows are
// still those of source->stamp, checked in the write's transaction;
// otherwise nothing is written or told, *changedElsewhere (when given) is
// set, and the answer is false.
[[nodiscard]] bool SaveSvcUseAnnex(qint32 svcUseId, const std::vector<StoredRow>& lines,
    std::optional<tvn::Currency> plannedDays, tvn::Currency pastDays, db::DbFaults& faults,
    const AnnexSource* source = nullptr, bool* changedElsewhere = nullptr);

// Registers the annex for the voucher: its lines, with the providers'
// discounts from m_pvd, and the short-stay days counted toward the month
// under the limit, through SaveSvcUseAnnex (a discount that cannot be read
// fails as the lines do; source and changedElsewhere as there).
[[nodiscard]] bool RegisterSvcUseAnnex(qint32 svcUseId, const SvcUseAnnex& annex, tvn::Currency limit,
    tvn::Currency pastDays, db::DbFaults& faults, const AnnexSource* source = nullptr,
    bool* changedElsewhere = nullptr);

} // namespace tvn::schedule
