/*
 * Keeps one monthly claim in memory as two sheets, the service lines and the totals, from loading
 * through editing to saving. Load reads the header, lines and totals and puts rules on the cells,
 * so that an edit to units, times or plan carries on into claims and shares. Three public-expense
 * slots have their own columns and rows, and one slot at a time is mirrored into the shown cells:
 * showView copies it in and storeView copies it back, so storeView has to run before the slot
 * changes or the claim is written. editLine and editSum add the totals up again that no cell rule
 * can, because they run over many lines. Save checks the input, stores the view, trims the shares,
 * writes header, lines and totals in one transaction and sets up the view again.
 */
#include "claims/NpbStatement.h"

#include "claims/NpbForms.h"
#include "claims/NpbSum.h"
#include "common/DbHelpers.h"
#include "masters/PubExpKinds.h"
#include "masters/clsPubExp.h"
#include "svccode/SvcCdLookups.h"
#include "svccode/modSvcCdConverter.h"

#include <QHash>

namespace tvn::claims {

namespace scc = svccode::modSvcCdConverter;

// ---------------------------------------------------------------------------
// Codes

static bool converterSaysOutside(const QString& type, const QString& code)
{
    // May be null as long as no converter has been built for this type, hence the second try after
    // the name lookup.
    const svccode::clsSvcCdConverter* conv = scc::GetSvcCdConverter(type);
    if (!conv) {
        // The name lookup builds the converters with the stored period.
        scc::GetSvcNmByCd(code);
        conv = scc::GetSvcCdConverter(type);
    }
    // Without a converter even now the answer is false, and IsLMTarget then counts the code as
    // inside the limit.
    return conv && conv->IsGendoKanriTaishougai(code);
}

// Decides whether a line's units count toward the limit. SumLimitUnits divides the units into
// SmWithin and SmOutside by it, and saveLines derives lm_flg of a new line from it, so a change
// here moves both.
bool IsLMTarget(const QString& svcCd)
{
    // Anything but six ASCII digits is no target, so a blank or half-typed code falls into the
    // outside total.
    if (svcCd.size() != 6)
        return false;
    for (QChar ch : svcCd)
        if (ch < u'0' || ch > u'9')
            return false;
    const QString type = svcCd.left(2);
    // These two types leave the decision to their converter, and the digit tests below do not
    // apply to them.
    if (type == u"13" || type == u"63")
        return !converterSaysOutside(type, svcCd);
    // An 8 in the third place puts a code outside: with type 11, 118111 is outside while 111111 is
    // inside.
    if (svcCd.at(2) == u'8')
        return false;
    const QChar first = svcCd.at(0);
    // Of the remaining codes, those of types starting with 1, 2, 3 or 6 are inside; a code
    // starting with 4 or 5 is outside.
    return first == u'1' || first == u'2' || first == u'3' || first == u'6';
}

// The codes skip 2, so a position in this list is not the code: code 3 stands at index 2. Use
// StopReasonIndex to get from a stored code to a position.
const QList<StopReason>& StopReasons()
{
    static const QList<StopReason> list { { 0, QString() }, { 1, QStringLiteral("非該当") },
        { 3, QStringLiteral("医療機関入院") }, { 4, QStringLiteral("死亡") }, { 5, QStringLiteral("その他") },
        { 6, QStringLiteral("介護老人福祉施設入所") }, { 7, QStringLiteral("介護老人保健施設入所") },
        { 8, QStringLiteral("介護療養型医療施設入院") }, { 9, QStringLiteral("介護医療院入所") } };
    return list;
}

// Searches by code; a code missing from the list, such as 2, gives index 0, the blank entry.
int StopReasonIndex(int code)
{
    const auto& list = StopReasons();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].code == code)
            return i;
    return 0;
}

// Counts columns from 1. Columns 9 to 14 are the slots' own pairs, times at 7 + 2k and units at 8
// + 2k for slot k, so slot 2 has 11 and 12. A column outside the list gives an empty text.
QString LineHeading(int col)
{
    static const QStringList heads { QStringLiteral("サービス内容"), QStringLiteral("サービスコード"),
        QStringLiteral("単位数"), QStringLiteral("回数"), QStringLiteral("サービス単位数"),
        QStringLiteral("公費回数"), QStringLiteral("公費対象単位数"), QStringLiteral("摘要"),
        QStringLiteral("公費１回数"), QStringLiteral("公費１単位数"), QStringLiteral("公費２回数"),
        QStringLiteral("公費２単位数"), QStringLiteral("公費３回数"), QStringLiteral("公費３単位数") };
    return heads.value(col - 1);
}

// Counts rows from 1 and names the thirteen visible rows. The hidden slot rows from 14 on have no
// label, so CheckInput names them by the visible row they correspond to.
QString SumRowLabel(int row)
{
    static const QStringList labels { QStringLiteral("コード"), QStringLiteral("サービス種類"),
        QStringLiteral("サービス実日数"), QStringLiteral("計画単位数"), QStringLiteral("対象単位数"),
        QStringLiteral("対象外単位数"), QStringLiteral("給付単位数"), QStringLiteral("公費分単位数"),
        QStringLiteral("単位数単価"), QStringLiteral("保険請求額"), QStringLiteral("利用者負担額"),
        QStringLiteral("公費請求額"), QStringLiteral("公費本人負担") };
    return labels.value(row - 1);
}

NumberBox LinePtsBox()
{
    return NumberBox::whole(0, 99999);
}

NumberBox LineTimesBox()
{
    return NumberBox::whole(0, 999);
}

NumberBox LineUnitsBox()
{
    return NumberBox::whole(0, kMaxLineUnits);
}

// ---------------------------------------------------------------------------
// Helpers

namespace {

// Null becomes a blank cell rather than 0, which lets curValue and longValue write Null back for
// it. Numbers pass through Currency so that they all get the same text form.
QString cellText(const Value& v)
{
    if (v.isNull())
        return {};
    if (v.isNumber())
        return v.toCurrency().toString();
    return v.toString();
}

// A stored number from a cell: blank is Null, any number is kept as given
// (a stored 0 stays 0, so an unedited claim is written back as it was).
Value curValue(const NpbSheet& s, int c, int r)
{
    const auto n = s.number(c, r);
    return n ? Value(*n) : Value();
}

// For columns that take whole numbers: rounds half away from zero, so 2.5 is written as 3, and a
// blank stays Null.
Value longValue(const NpbSheet& s, int c, int r)
{
    const auto n = s.number(c, r);
    return n ? Value(static_cast<long long>(n->rounded(Rounding::HalfAwayFromZero).wholePart())) : Value();
}

// A missing or invalid date is written as Null.
Value dateValue(const std::optional<QDate>& d)
{
    return d && d->isValid() ? Value(DateTime::fromDate(*d)) : Value();
}

// The reverse of dateValue: Null, or a value that is no date, gives no date, and the time of day
// is dropped.
std::optional<QDate> dateOf(const Value& v)
{
    if (const auto d = v.toDate(); !v.isNull() && d)
        return d->date();
    return std::nullopt;
}

// Cost of units at a unit price, of which rate percent is taken: rate 100 gives the full cost. The
// argument order has to stay units, price, rate.
Rule up(Rule units, Rule price, Rule rate)
{
    return Rule::call(QStringLiteral("unittoprice"), { std::move(units), std::move(price), std::move(rate) });
}

Rule num(Currency c)
{
    return Rule::number(c);
}
Rule num(int n)
{
    return Rule::number(n);
}

// A claim that never goes below 0: the amount less the fixed share, 0 when
// the share is larger.
Rule capped(Rule amount, Rule share)
{
    return Rule::ifPositive(amount - share, amount - share, num(0));
}

// Columns of the short-stay totals (A to J) and the npb_sum columns of rows
// 4, 7 and 8; rate: 0 the insurance rate, n the rate of slot n.
struct ShortStayCol {
    int col;
    const char* pts;
    const char* claim;
    const char* share;
    int rate;
};

// This one table drives both Load and saveShortStay, so a column added here is read and written
// alike. Form "4" lists slot 1 twice, in B and D as the shown slot and in E and H as its own
// place; saveShortStay skips B and D for that form.
QList<ShortStayCol> shortStayCols(const QString& formId)
{
    QList<ShortStayCol> cols { { 1, nullptr, "ins_claim", "pat_share", 0 },
        { 2, "pub1_pts", "pub1_claim", "pub1_share", 1 } };
    if (formId == u"3" || formId == u"4")
        cols << ShortStayCol { 3, "ins_d_pts", "ins_d_claim", "ins_d_share", 0 }
             << ShortStayCol { 4, "pub1_d_pts", "pub1_d_claim", "pub1_d_share", 1 };
    if (formId == u"4")
        cols << ShortStayCol { 5, "pub1_pts", "pub1_claim", "pub1_share", 1 }
             << ShortStayCol { 6, "pub2_pts", "pub2_claim", "pub2_share", 2 }
             << ShortStayCol { 7, "pub3_pts", "pub3_claim", "pub3_share", 3 }
             << ShortStayCol { 8, "pub1_d_pts", "pub1_d_claim", "pub1_d_share", 1 }
             << ShortStayCol { 9, "pub2_d_pts", "pub2_d_claim", "pub2_d_share", 2 }
             << ShortStayCol { 10, "pub3_d_pts", "pub3_d_claim", "pub3_d_share", 3 };
    return cols;
}

// Service type of the totals row that a short-stay form reads and writes; whatever is neither "2"
// nor "3" counts as type 23.
QString shortStayType(const QString& formId)
{
    if (formId == u"2")
        return QStringLiteral("21");
    if (formId == u"3")
        return QStringLiteral("22");
    return QStringLiteral("23");
}

// Add the slot number 1 to 3 to get a hidden row: units 14 to 16, claims 17 to 19, shares 20 to
// 22, amounts before the share 23 to 25. The amounts are computed and not saved.
constexpr int kSlotUnits = 13, kSlotClaim = 16, kSlotShare = 19, kSlotAmount = 22;

// What a row of the visit forms' totals holds: what the claim file's field
// of the total carries (a minus sign takes one of its digits); the days of a
// month; the unit price with its two places.
NumberBox sumBox(int row)
{
    switch (row) {
    case SmDays:
        return NumberBox::whole(0, 31);
    case SmBenefit:
        return NumberBox::whole(0, 99999999);
    case SmPrice:
        return NumberBox::withDecimals(2, Currency(), Currency::fromRaw(999900));
    case SmInsClaim:
    case SmPubClaim:
        return NumberBox::whole(-99999999, 999999999);
    case SmPatShare:
        return NumberBox::whole(-9999999, 99999999);
    case SmPubShare:
        return NumberBox::whole(-99999, 999999);
    default: // plan, within and outside the limit, public-expense units
        return NumberBox::whole(0, 999999);
    }
}

} // namespace

// The order matches the placeholders pat_id, pvd_no, ym, form_id in the SQL of Load and of the
// saves; wherever key() is appended, those four have to come in this order.
QList<Value> NpbStatement::key() const
{
    return { patId, pvdNo, MonthToDbValue(month), formId };
}

// ---------------------------------------------------------------------------
// Loading

std::optional<NpbStatement> NpbStatement::Load(
    qint32 patId, const QString& pvdNo, const QDate& month, const QString& formId, db::DbFault& fault)
{
    db::DbSession session = db::DbSession::Main();
    if (!session.ok()) {
        fault = session.fault();
        return std::nullopt;
    }
    NpbStatement st;
    st.patId = patId;
    st.pvdNo = pvdNo;
    // Brought to the first of the month, so that the date comparison, the month's end and the
    // queries by ym work from the same day, whichever day was passed.
    st.month = FirstOfMonth(month);
    st.formId = formId;
    try {
        dao::Database& db = session.db();
        const QString where = QStringLiteral(" WHERE pat_id=? AND pvd_no=? AND ym=? AND form_id=?");
        auto base = db.OpenRecordset(
            QStringLiteral("SELECT * FROM npb_base") + where, dao::dbOpenSnapshot, 0, st.key());
        auto dtl = db.OpenRecordset(
            QStringLiteral("SELECT * FROM npb_dtl") + where + QStringLiteral(" ORDER BY id"),
            dao::dbOpenSnapshot, 0, st.key());
        auto sum = db.OpenRecordset(
            QStringLiteral("SELECT * FROM npb_sum") + where + QStringLiteral(" ORDER BY svc_type_cd"),
            dao::dbOpenSnapshot, 0, st.key());
        // All three parts are needed, and the message gathers each missing one instead of stopping
        // at the first.
        QString missing;
        if (base->Eof())
            missing += QStringLiteral("基本情報レコード,");
        if (dtl->Eof())
            missing += QStringLiteral("明細情報レコード,");
        if (sum->Eof())
            missing += QStringLiteral("集計情報レコード,");
        if (!missing.isEmpty()) {
            // Code 0 with the information icon: an absent record is told to the user as a notice,
            // unlike the database faults below.
            fault = db::DbFault(0, missing + QStringLiteral("が見つかりません"), win::vbInformation);
            return std::nullopt;
        }

        // Header
        NpbHeader& h = st.header;
        h.planner = base->value(QStringLiteral("planner")).toString();
        h.plannerNo = base->value(QStringLiteral("planner_no")).toString();
        h.plannerNm = base->value(QStringLiteral("planner_nm")).toString();
        h.startDate = dateOf(base->value(QStringLiteral("start_date")));
        h.endDate = dateOf(base->value(QStringLiteral("end_date")));
        h.endReason = int(base->value(QStringLiteral("end_reason")).toInt());
        // Remembered because toInt alone does not tell a Null reason from a stored 0; saveHeader
        // writes Null back when the reason is still 0.
        h.endReasonNull = base->value(QStringLiteral("end_reason")).isNull();
        h.enterDate = dateOf(base->value(QStringLiteral("enter_date")));
        h.exitDate = dateOf(base->value(QStringLiteral("exit_date")));
        // Left unset for Null, so the header can tell no entry from a number of days.
        if (const Value d = base->value(QStringLiteral("pvd_days")); !d.isNull())
            h.pvdDays = int(d.toInt());
        h.insRate = int(base->value(QStringLiteral("ins_rate")).toInt());
        {
            auto pvd = db.OpenRecordset(
                QStringLiteral("SELECT pvd_nm FROM m_pvd WHERE pvd_no=?"), dao::dbOpenSnapshot, 0, { pvdNo });
            // The names are for display, and an office or patient without a master row leaves them
            // blank instead of failing the load.
            if (!pvd->Eof())
                h.pvdNm = pvd->value(0).toString();
            auto insd = db.OpenRecordset(
                QStringLiteral("SELECT insr_no, insd_no, pat_nm FROM m_insd WHERE pat_id=?"),
                dao::dbOpenSnapshot, 0, { patId });
            if (!insd->Eof()) {
                h.insrNo = insd->value(0).toString();
                h.insdNo = insd->value(1).toString();
                h.patNm = insd->value(2).toString();
            }
            auto offices = db.OpenRecordset(
                QStringLiteral(
                    "SELECT pvd_no, pvd_nm FROM m_pvd WHERE pvd_self_flg IN ('1','3') ORDER BY pvd_nm"),
                dao::dbOpenSnapshot);
            for (; !offices->Eof(); offices->MoveNext())
                st.plannerOffices << PlannerOffice { offices->value(0).toString(),
                    offices->value(1).toString() };
        }

        // Types of the claim, for the slots' coverage.
        QStringList types;
        for (auto t = sum.get(); !t->Eof(); t->MoveNext())
            types << t->value(QStringLiteral("svc_type_cd")).toString();
        // The loop above ran to the end of the recordset; without the rewind the totals below
        // would find no row.
        sum->MoveFirst();

        masters::clsNursPubExpList entitlements;
        masters::LoadPubExpTable(db);
        // Takes the entitlements from the first to the last day of the month, for February 2024
        // the 1st to the 29th.
        entitlements.InitClass(db, patId, DateTime::fromDate(st.month),
            DateTime::fromDate(FirstOfNextMonth(st.month).addDays(-1)));
        for (int k = 1; k <= 3; ++k) {
            // The slots have to be filled before any line or total gets its rules, since locks,
            // rates and coverage are read from them.
            NpbSlot& s = st.pubSlots[k - 1];
            const QString p = masters::PubFieldName(k);
            s.used = base->value(p + QStringLiteral("_flg")).toInt() == 1;
            s.pubExpNo = int(base->value(p + QStringLiteral("_type_cd")).toInt());
            s.fNo = base->value(p + QStringLiteral("_f_no")).toString();
            s.jNo = base->value(p + QStringLiteral("_j_no")).toString();
            // A slot without a number has no rate, name or coverage to look up and keeps its
            // defaults.
            if (s.pubExpNo != 0) {
                s.rate = masters::GetPubExpRate(db, 1, s.pubExpNo);
                s.lawNo = masters::GetPubExpLawNo(db, 1, s.pubExpNo);
                s.name = masters::GetPubExpName(db, 1, s.pubExpNo);
                // Coverage is tested just for the types in this claim's totals; covers() relies on
                // this list when rules and locks are set.
                for (const QString& t : types)
                    if (masters::IsPubExpSvcType(db, 1, s.pubExpNo, t))
                        s.coveredTypes << t;
                // One entitlement of the same number with a share other than zero is enough to
                // open the share row for this slot; lockShareRow reads the flag.
                for (int i = 0; i < entitlements.Count(); ++i) {
                    const auto e = entitlements.PubExp(i);
                    if (e && e->PubExpNo == s.pubExpNo && !e->PubExpPatShareNZ().isZero())
                        s.hasPatShare = true;
                }
            }
        }

        // Lines
        const bool newNames = st.month >= QDate(2012, 4, 1);
        for (; !dtl->Eof(); dtl->MoveNext()) {
            // Rows count from 1 and follow the id order of the query; lineIds counts from 0, so
            // the line in row r has its id at r - 1.
            const int r = st.lines.rows() + 1;
            st.lines.insertRow(r);
            const QString code = dtl->value(QStringLiteral("svc_cd")).toString();
            QString name = newNames ? scc::GetSvcNmByCd(code) : svccode::GetSvcNm(code);
            st.lines.setText(LnName, r, name);
            st.lines.setText(LnCode, r, code);
            st.lines.setText(LnPts, r, cellText(dtl->value(QStringLiteral("pts"))));
            st.lines.setText(LnTimes, r, cellText(dtl->value(QStringLiteral("times"))));
            st.lines.setText(LnSvcPts, r, cellText(dtl->value(QStringLiteral("svc_pts"))));
            st.lines.setText(LnComment, r, dtl->value(QStringLiteral("comment")).toString());
            for (int k = 1; k <= 3; ++k) {
                const QString p = masters::PubFieldName(k);
                st.lines.setText(7 + 2 * k, r, cellText(dtl->value(p + QStringLiteral("_times"))));
                st.lines.setText(8 + 2 * k, r, cellText(dtl->value(p + QStringLiteral("_pts"))));
            }
            st.lineIds.push_back(dtl->value(QStringLiteral("id")).toInt());
            // Set after the code is in its cell, because the rules depend on the service type,
            // which lineType takes from the line.
            st.setLineRules(r);
        }

        // Totals
        if (st.isVisitForm()) {
            st.sums.setRows(SmRowCount);
            for (; !sum->Eof(); sum->MoveNext()) {
                // One column for each service type of the claim, in the order of svc_type_cd.
                st.sums.appendCol();
                const int c = st.sums.cols();
                const QString type = sum->value(QStringLiteral("svc_type_cd")).toString();
                // A type without a name still gets its column, with the code in the heading, so
                // its amounts remain visible and are saved.
                QString typeName = svccode::GetSvcTypeNm(type, 0);
                if (typeName.isEmpty())
                    typeName = QStringLiteral("(該当サービスなし:") + type + u')';
                auto put = [&](int row, const char* column) {
                    st.sums.setText(c, row, cellText(sum->value(QLatin1String(column))));
                };
                st.sums.setText(c, SmType, type);
                st.sums.setText(c, SmTypeName, typeName);
                put(SmDays, "svc_days");
                put(SmPlan, "plan_pts");
                put(SmWithin, "wi_lm_pts");
                put(SmOutside, "wo_lm_pts");
                put(SmBenefit, "ins_pts");
                put(SmPrice, "ins_unit_price");
                put(SmInsClaim, "ins_claim");
                put(SmPatShare, "pat_share");
                for (int k = 1; k <= 3; ++k) {
                    const QByteArray p = masters::PubFieldName(k).toLatin1();
                    put(kSlotUnits + k, (p + "_pts").constData());
                    put(kSlotClaim + k, (p + "_claim").constData());
                    put(kSlotShare + k, (p + "_share").constData());
                }
                // Comes after all cells of the column are filled: the rules differ by the type in
                // SmType and work on the stored units and price.
                st.setSumRules(c);
            }
        } else {
            st.sums.setRows(8);
            st.sums.setCols(10);
            const QString ssType = shortStayType(formId);
            // Looks for the totals row of the form's own type; if there is none, the first row is
            // shown instead.
            for (; !sum->Eof(); sum->MoveNext())
                if (sum->value(QStringLiteral("svc_type_cd")).toString() == ssType)
                    break;
            if (sum->Eof())
                sum->MoveFirst();
            // A null column name marks a cell that has no database column, such as row 4 of column
            // A in the table; it is skipped.
            auto put = [&](int c, int row, const char* column) {
                if (column)
                    st.sums.setText(c, row, cellText(sum->value(QLatin1String(column))));
            };
            put(1, 1, "plan_pts");
            put(1, 2, "wi_lm_pts");
            put(1, 3, "wo_lm_pts");
            // The benefit units are not a cell of the printed section; they
            // are kept here for the rules that read them and not written.
            put(1, 4, "ins_pts");
            put(1, 5, "ins_unit_price");
            for (const ShortStayCol& col : shortStayCols(formId)) {
                put(col.col, 4, col.pts);
                put(col.col, 7, col.claim);
                put(col.col, 8, col.share);
                // Row 6 shows the rate that applies to the column: the insurance rate, or for a
                // slot the rate stored with the claim rather than the one from the master.
                const int rate = col.rate == 0
                    ? h.insRate
                    : int(base->value(masters::PubFieldName(col.rate) + QStringLiteral("_rate")).toInt());
                st.sums.setText(col.col, 6, QString::number(rate));
            }
            st.setShortStayRules();
            // Notes whether the claim already has its emergency or special-treatment row, so that
            // saveShortStay adds one just where it is missing. These tables are asked with the
            // month as a date and without form_id.
            auto exists = [&](const char* table) {
                auto rs = db.OpenRecordset(
                    QStringLiteral("SELECT rec_no FROM %1 WHERE pat_id=? AND pvd_no=? AND ym=?")
                        .arg(QLatin1String(table)),
                    dao::dbOpenSnapshot, 0, { patId, pvdNo, Value(DateTime::fromDate(st.month)) });
                return !rs->Eof();
            };
            st.hasEmTr_ = exists("npb_em_tr");
            st.hasSpTr_ = exists("npb_sp_tr");
        }
    } catch (const std::exception& e) {
        fault = db::DbFaultOf(e);
        return std::nullopt;
    }

    // Slot 1 in the view, the sheets locked; no stored amount recomputed.
    st.lines.setProtected(true);
    st.sums.setProtected(true);
    st.sums.setAutoCalc(true);
    st.showView(1);
    st.computeSlotAmounts();
    // Drops the changes gathered while filling the sheets, so that the next ones taken come from
    // edits.
    st.lines.takeChanged();
    st.sums.takeChanged();
    return st;
}

// ---------------------------------------------------------------------------
// Rules

void NpbStatement::setLineRules(int r)
{
    // Rental lines (type 17) keep their stored units: there the times are not a factor of the
    // units, so no product rule is set. For the others 400 units taken 3 times give 1200.
    const bool rental = lineType(r) == u"17";
    if (!rental)
        lines.setRule(LnSvcPts, r, Rule::col(LnPts) * Rule::col(LnTimes));
    else
        lines.clearRule(LnSvcPts, r);
    setLineLocks(r);
}

void NpbStatement::setLineLocks(int r)
{
    // Leaves few cells open under protection: the times of a rental line, and the two
    // public-expense cells while the shown slot is in use. It depends on shown_, so showView calls
    // it again for each line.
    const bool rental = lineType(r) == u"17";
    const bool slotOn = pubSlots[shown_ - 1].used;
    for (int c = 1; c <= LnCount; ++c) {
        bool locked = true;
        if (c == LnTimes)
            locked = !rental;
        else if (c == LnPubTimes || c == LnPubPts)
            locked = !slotOn;
        lines.setLocked(c, r, locked);
    }
}

void NpbStatement::setSumRules(int c)
{
    const QString type = sums.text(c, SmType);
    const Rule w = Rule::row(SmWithin), o = Rule::row(SmOutside), p = Rule::row(SmPlan);
    // The plan caps the units inside the limit, and those outside are added uncapped. With plan
    // 10000, within 12000 and outside 500 the benefit is 10500; with plan 0 or blank there is no
    // cap and it is 12500.
    sums.setRule(c, SmBenefit, Rule::ifPositive(p, Rule::min(p, w), w) + o);
    sums.setRule(c, SmInsClaim, up(Rule::row(SmBenefit), Rule::row(SmPrice), num(header.insRate)));

    // Chained public-expense rules. Each slot's amount before its fixed
    // share sits in a hidden row; the claim is the amount less the share and
    // never below 0, and the patient's share counts at most the amount, as
    // the fixing totals them.
    Rule paid = Rule::row(SmInsClaim);
    // The rate reached so far. Each slot pays from there up to its own rate: with insurance 70,
    // slot 1 at 90 and slot 2 at 100, the slots pay 20 and 10 percent.
    Currency r = Currency::fromInt(header.insRate);
    Rule sharesBefore = num(0), claimsBefore = num(0);
    const Currency hundred = Currency::fromInt(100);
    for (int i = 1; i <= 3; ++i) {
        const NpbSlot& s = pubSlots[i - 1];
        const int unitsRow = kSlotUnits + i, claimRow = kSlotClaim + i, shareRow = kSlotShare + i,
                  amountRow = kSlotAmount + i;
        const Rule share = Rule::row(shareRow);
        // A slot computes its claim just when it is in use, covers this type and something is left
        // to pay. Once a slot has brought the rate to 100, the later ones fall into the else
        // branch.
        if (s.used && s.covers(type) && r < hundred) {
            const Currency d = s.rate - r;
            const Rule units = Rule::row(unitsRow);
            const Rule byRate = up(units, Rule::row(SmPrice), num(d));
            Rule amount = byRate;
            if (s.rate == hundred) {
                // A slot that goes up to 100 percent for all the benefit units takes what is left
                // of the cost instead of its percentage, so separately rounded parts still add up
                // to the full cost. If its units are fewer than the benefit units, the percentage
                // applies.
                const Rule rest = up(units, Rule::row(SmPrice), num(100)) - Rule::row(SmInsClaim)
                    - claimsBefore - sharesBefore;
                amount = Rule::ifEqual(units, Rule::row(SmBenefit), rest, byRate);
            }
            sums.setRule(c, amountRow, amount);
            sums.setRule(c, claimRow, capped(Rule::row(amountRow), share));
            // Counts the share up to the slot's amount and treats a negative amount as 0; a share
            // of 40000 on an amount of 30000 counts as 30000.
            const Rule effectiveShare
                = Rule::min(share, Rule::ifPositive(Rule::row(amountRow), Rule::row(amountRow), num(0)));
            // Example with insurance 70, a slot at 100 and a cost of 100000: the insurance pays
            // 70000, the slot's amount is 30000, and with a share of 2500 its claim is 27500. Paid
            // is then 70000 + 27500 + 2500, which leaves 0 for SmPatShare.
            paid = paid + Rule::row(claimRow) + effectiveShare;
            sharesBefore = sharesBefore + effectiveShare;
            r = s.rate;
        } else {
            // A slot that takes no part has no computed amount, but a claim or share stored for it
            // still counts as paid, so the patient is not charged for it again.
            sums.clearRule(c, amountRow);
            paid = paid + Rule::row(claimRow) + share;
            sharesBefore = sharesBefore + share;
        }
        claimsBefore = claimsBefore + Rule::row(claimRow);
    }
    // The patient bears the full cost less all that insurance and slots have paid, so this rule
    // can be set only after the loop has collected every slot.
    sums.setRule(c, SmPatShare, up(Rule::row(SmBenefit), Rule::row(SmPrice), num(100)) - paid);

    // Locks under protection: rows 3, 4, 6, 9 take input; 13 by the slot.
    for (int row = 1; row <= SmRowCount; ++row)
        sums.setLocked(c, row, !(row == SmDays || row == SmPlan || row == SmOutside || row == SmPrice));
    // These types take no typed plan or outside units, so the two cells opened above are locked
    // again.
    if (type == u"31" || type == u"34") {
        sums.setLocked(c, SmPlan, true);
        sums.setLocked(c, SmOutside, true);
    }
}

void NpbStatement::setShortStayRules()
{
    const Currency ins = Currency::fromInt(header.insRate);
    const Currency hundred = Currency::fromInt(100);
    auto A = [](int row) { return Rule::at(1, row); };
    auto at = [](int col, int row) { return Rule::at(col, row); };
    // Row 4 holds the units, 5 the unit price, 6 the rate, 7 the claim and 8 the share. In column
    // A this gives the insurance claim.
    sums.setRule(1, 7, up(A(4), A(5), A(6)));
    // B7 (forms "2", "3"), D7 (form "3") against A or C.
    auto slotOneRule = [&](int baseCol, int col) {
        // The slot pays the difference between its rate and the insurance rate, less the share in
        // row 8. With insurance 90 and slot 100 that is 10 percent; if its units equal those of
        // the base column, it takes the rest of the cost after the insurance claim instead, which
        // absorbs rounding.
        const Currency r1 = pubSlots[0].pubExpNo ? pubSlots[0].rate : Currency();
        const Rule byRate = up(at(col, 4), at(baseCol, 5), num(r1 - ins)) - at(col, 8);
        if (r1 == hundred)
            return Rule::ifEqual(at(baseCol, 4), at(col, 4),
                up(at(baseCol, 4), at(baseCol, 5), num(100)) - at(baseCol, 7) - at(col, 8), byRate);
        return byRate;
    };
    if (formId == u"2" || formId == u"3")
        sums.setRule(2, 7, slotOneRule(1, 2));
    if (formId == u"3" || formId == u"4")
        sums.setRule(3, 7, up(at(3, 4), at(3, 5), at(3, 6)));
    if (formId == u"3")
        sums.setRule(4, 7, slotOneRule(3, 4));
    if (formId != u"4")
        return;
    // Form "4" works the patient's share out: the full cost less the insurance claim and less the
    // claims and shares of slots E to G. Column C does the same with H to J.
    sums.setRule(1, 8,
        up(A(4), A(5), num(100)) - A(7) - (at(5, 7) + at(6, 7) + at(7, 7))
            - (at(5, 8) + at(6, 8) + at(7, 8)));
    sums.setRule(3, 8,
        up(at(3, 4), at(3, 5), num(100)) - at(3, 7) - (at(8, 7) + at(9, 7) + at(10, 7))
            - (at(8, 8) + at(9, 8) + at(10, 8)));
    for (int base : { 1, 3 }) {
        // Slots 1 to 3 of base A lie in columns 5 to 7 (E to G), those of base C in 8 to 10 (H to
        // J).
        const int first = base == 1 ? 5 : 8;
        Rule earlier = num(0);
        for (int n = 1; n <= 3; ++n) {
            const NpbSlot& s = pubSlots[n - 1];
            const int own = first + n - 1;
            if (s.used && s.covers(QStringLiteral("23"))) {
                const Rule byRate = up(at(own, 4), at(base, 5), num(s.rate - ins)) - at(own, 8);
                Rule rule = byRate;
                if (s.rate == hundred)
                    rule = Rule::ifEqual(at(base, 4), at(own, 4),
                        up(at(base, 4), at(base, 5), num(100)) - at(base, 7) - earlier - at(own, 8), byRate);
                sums.setRule(own, 7, rule);
            }
            // Added for every slot, whether or not it has a rule, so that a later slot at 100
            // percent leaves out what the earlier ones hold.
            earlier = earlier + at(own, 7) + at(own, 8);
        }
    }
}

// ---------------------------------------------------------------------------
// The public-expense view

void NpbStatement::storeView(int c)
{
    // The slot's own columns follow the shown ones by rule while it is in view. The rule is
    // cleared before the text is written, so the values remain when the shown columns pass to
    // another slot.
    for (int r = 1; r <= lines.rows(); ++r) {
        lines.clearRule(7 + 2 * c, r);
        lines.clearRule(8 + 2 * c, r);
        lines.setText(7 + 2 * c, r, lines.text(LnPubTimes, r));
        lines.setText(8 + 2 * c, r, lines.text(LnPubPts, r));
    }
    if (isVisitForm()) {
        for (int col = 1; col <= sums.cols(); ++col) {
            sums.clearRule(col, kSlotUnits + c);
            sums.clearRule(col, kSlotShare + c);
            sums.setText(col, kSlotUnits + c, sums.text(col, SmPubPts));
            sums.setText(col, kSlotShare + c, sums.text(col, SmPubShare));
            // The claim runs the other way: the hidden row computes and the shown row follows it,
            // so here it is the shown row that loses its rule.
            sums.setText(col, kSlotClaim + c, sums.text(col, SmPubClaim));
            sums.clearRule(col, SmPubClaim);
        }
    } else if (formId == u"4") {
        for (int base : { 2, 4 }) {
            const int own = (base == 2 ? 4 : 7) + c;
            for (int row = 1; row <= 8; ++row) {
                // Units and share are entered in the shown column and kept in the slot's own; the
                // other rows are computed or read in the own column, so there the mirror rule to
                // remove sits in the shown one.
                if (row == 4 || row == 8) {
                    sums.clearRule(own, row);
                    sums.setText(own, row, sums.text(base, row));
                } else {
                    sums.clearRule(base, row);
                }
            }
        }
    }
}

void NpbStatement::setSlotRules(int r)
{
    // The shown slot's own columns follow the two shown ones.
    lines.setRule(7 + 2 * shown_, r, Rule::col(LnPubTimes));
    lines.setRule(8 + 2 * shown_, r, Rule::col(LnPubPts));
    // Units of one service times the public-expense times: 400 units with 2 of 3 times give 800.
    if (lineType(r) != u"17")
        lines.setRule(LnPubPts, r, Rule::col(LnPts) * Rule::col(LnPubTimes));
    else if (pubSlots[shown_ - 1].lawNo == 12)
        lines.setRule(LnPubPts, r,
            Rule::ifBothNonZero(Rule::col(LnTimes), Rule::col(LnPubTimes),
                Rule::roundDiv(Rule::col(LnSvcPts) * Rule::col(LnPubTimes), Rule::col(LnTimes)),
                Rule::col(LnSvcPts)));
    else
        // Other kinds give rental lines no rule; the stored units stay.
        lines.clearRule(LnPubPts, r);
}

void NpbStatement::showView(int n)
{
    // Set first, because setSlotRules, setLineLocks and lockShareRow below work on the slot that
    // shown_ names.
    shown_ = n;
    for (int r = 1; r <= lines.rows(); ++r) {
        // Copy first, rule second: if the own columns followed the shown ones before the copy,
        // they could take over the values of the slot shown before.
        lines.setText(LnPubTimes, r, lines.text(7 + 2 * n, r));
        lines.setText(LnPubPts, r, lines.text(8 + 2 * n, r));
        setSlotRules(r);
        setLineLocks(r);
    }
    if (isVisitForm()) {
        for (int col = 1; col <= sums.cols(); ++col) {
            // Units and share flow from the shown row to the hidden one, the claim from the hidden
            // row to the shown one. With one direction per row, no cell depends on itself.
            sums.setText(col, SmPubPts, sums.text(col, kSlotUnits + n));
            sums.setText(col, SmPubClaim, sums.text(col, kSlotClaim + n));
            sums.setText(col, SmPubShare, sums.text(col, kSlotShare + n));
            sums.setRule(col, kSlotUnits + n, Rule::row(SmPubPts));
            sums.setRule(col, kSlotShare + n, Rule::row(SmPubShare));
            sums.setRule(col, SmPubClaim, Rule::row(kSlotClaim + n));
        }
        lockShareRow();
    } else if (formId == u"4") {
        for (int base : { 2, 4 }) {
            const int own = (base == 2 ? 4 : 7) + n;
            // The same two directions for the short stay: rows 4 and 8 go from the shown column to
            // the own one, the other rows back.
            for (int row = 1; row <= 8; ++row) {
                if (row == 4 || row == 8) {
                    sums.setText(base, row, sums.text(own, row));
                    sums.setRule(own, row, Rule::at(base, row));
                } else {
                    sums.setText(base, row, sums.text(own, row));
                    sums.setRule(base, row, Rule::at(own, row));
                }
            }
        }
    }
}

void NpbStatement::computeSlotAmounts()
{
    // What each slot's rate pays is no stored amount: it is worked out from
    // the stored ones at once, so that the claims and shares computed from
    // it after an edit start from the claim as stored. Nothing else changes.
    if (!isVisitForm())
        return;
    // With automatic calculation off, recalculating an amount does not run on into the claims and
    // shares that read it; the former setting is put back at the end.
    const bool autoCalc = sums.autoCalc();
    sums.setAutoCalc(false);
    for (int col = 1; col <= sums.cols(); ++col)
        for (int k = 1; k <= 3; ++k)
            sums.recalcCell(col, kSlotAmount + k);
    sums.setAutoCalc(autoCalc);
}

void NpbStatement::chargeSlotsAsFixed()
{
    // A patient's share under a slot larger than its rate pays, or than is
    // left of the cost, is cut as the fixing run cuts it; the slot's claim
    // goes with it. Only while the totals follow their rules: with the lock
    // cleared the amounts are saved as typed.
    if (!isVisitForm() || !locked_)
        return;
    for (int col = 1; col <= sums.cols(); ++col) {
        // Full cost of the column's benefit units; if it cannot be computed it counts as 0.
        const Currency cost = unittoprice(
            std::array { sums.amount(col, SmBenefit), sums.amount(col, SmPrice), Currency::fromInt(100) })
                                  .value_or(Currency());
        // Starts with what the insurance leaves of the cost, the limit for what the slots and
        // their shares can take up.
        Currency left = cost - sums.amount(col, SmInsClaim);
        for (int k = 1; k <= 3; ++k) {
            // Stays empty for a slot without a computed amount, so that ChargePubSlot can tell no
            // rate from an amount of 0.
            std::optional<Currency> amount;
            if (sums.rule(col, kSlotAmount + k))
                amount = sums.amount(col, kSlotAmount + k);
            const Currency share = sums.amount(col, kSlotShare + k);
            const SlotCharge charged = ChargePubSlot(amount, sums.amount(col, kSlotClaim + k), share, left);
            // Writes only where a share was really cut, so a claim within its limits is saved with
            // its amounts unchanged. Save calls this after storeView, when the shown slot's share
            // row no longer follows the shown cell.
            if (share > Currency() && charged.share < share) {
                sums.setNumber(col, kSlotShare + k, charged.share);
                sums.setNumber(col, kSlotClaim + k, charged.claim);
            }
        }
    }
}

void NpbStatement::lockShareRow()
{
    const NpbSlot& slot = pubSlots[shown_ - 1];
    for (int col = 1; col <= sums.cols(); ++col) {
        // The share can be typed only where the patient has one for this public expense, the slot
        // is in use and it covers the column's type. This depends on the shown slot and is renewed
        // with each showView.
        const bool open = slot.hasPatShare && slot.used && slot.covers(sums.text(col, SmType));
        sums.setLocked(col, SmPubShare, !open);
    }
}

void NpbStatement::switchSlot(int n)
{
    // A number outside 1 to 3, or the slot already shown, changes nothing.
    if (n < 1 || n > 3 || n == shown_)
        return;
    // Has to come first: showView overwrites the shown cells, and edits not yet stored would go
    // with them.
    storeView(shown_);
    showView(n);
}

// ---------------------------------------------------------------------------
// Edits

void NpbStatement::setLock(bool ticked)
{
    // Protection and automatic calculation go together: with the lock cleared all cells can be
    // typed in and the rules rest. chargeSlotsAsFixed also reads locked_ and then leaves the
    // amounts alone.
    locked_ = ticked;
    lines.setProtected(ticked);
    sums.setProtected(ticked);
    sums.setAutoCalc(ticked);
}

QString NpbStatement::editLine(int col, int row, const QString& text)
{
    QString warning;
    lines.setText(col, row, text);
    if (col == LnPubTimes && lineType(row) != u"17") {
        // The public-expense times cannot exceed the line's times: with 4 times, a typed 6 becomes
        // 4 and the caller gets a warning to show. If the line has no times, the cell becomes
        // blank. Rental lines are exempt.
        const auto v = lines.number(col, row);
        const Currency times = lines.amount(LnTimes, row);
        if (v && *v > times) {
            lines.setText(col, row, times.isZero() ? QString() : times.toString());
            warning = QStringLiteral("回数が多すぎます");
        } else if (!v || v->isZero()) {
            lines.setText(col, row, QString());
        }
    }
    // Only these columns change a line's units, and only the totals of the line's own type need
    // adding up again.
    if (col == LnPts || col == LnTimes || col == LnSvcPts)
        SumLimitUnits(lineType(row));
    // After SumLimitUnits, because the public-expense units are capped at SmBenefit, which depends
    // on the totals just written.
    SumPubUnits();
    SetRentalDays();
    return warning;
}

void NpbStatement::editSum(int col, int row, const QString& text)
{
    sums.setText(col, row, text);
    // Of the totals, a new plan is the one edit that needs more than the cell rules: it can lower
    // the benefit units and with them the cap on every slot's units.
    if (!isVisitForm() || row != SmPlan)
        return;
    // Read after the plan is in its cell, so with automatic calculation on this is already the new
    // value.
    const Currency g = sums.amount(col, SmBenefit);
    SumPubUnits();
    // SumPubUnits renews just the shown slot, so the units of all slots are cut here: if the
    // benefit units fall from 10500 to 8500, a slot holding 10500 gets 8500.
    for (int r : { int(SmPubPts), kSlotUnits + 1, kSlotUnits + 2, kSlotUnits + 3 })
        if (const auto v = sums.number(col, r); v && *v >= g)
            sums.setNumber(col, r, g);
}

// Column of a service type in the visit forms' totals, counted from 1; 0 means no such column, or
// a short-stay form, whose columns do not stand for types.
int NpbStatement::sumColumn(const QString& svcType) const
{
    if (!isVisitForm())
        return 0;
    for (int c = 1; c <= sums.cols(); ++c)
        if (sums.text(c, SmType) == svcType)
            return c;
    return 0;
}

void NpbStatement::SumLimitUnits(const QString& svcType)
{
    // An empty svcType adds up all the types listed here. For any other type the stored within and
    // outside units stay as they are.
    static const QStringList kTypes { QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"),
        QStringLiteral("14"), QStringLiteral("15"), QStringLiteral("16"), QStringLiteral("17"),
        QStringLiteral("31"), QStringLiteral("63") };
    for (const QString& type : kTypes) {
        if (!svcType.isEmpty() && type != svcType)
            continue;
        const int col = sumColumn(type);
        if (col == 0)
            continue;
        Currency within, outside;
        for (int r = 1; r <= lines.rows(); ++r) {
            if (lineType(r) != type)
                continue;
            (IsLMTarget(lines.text(LnCode, r)) ? within : outside) += lines.amount(LnSvcPts, r);
        }
        // Writes both, also as 0, so that the units of a deleted last line do not remain; the
        // benefit units and claims follow by rule.
        sums.setNumber(col, SmWithin, within);
        sums.setNumber(col, SmOutside, outside);
    }
}

void NpbStatement::SumPubUnits()
{
    // LnPubPts holds the shown slot, so these sums are for that slot; the other slots' totals are
    // not touched.
    QHash<QString, Currency> perType;
    for (int r = 1; r <= lines.rows(); ++r)
        perType[lineType(r)] += lines.amount(LnPubPts, r);
    if (isVisitForm()) {
        // Capped at the benefit units: lines adding up to 12000 with a benefit of 10500 give
        // 10500.
        for (int c = 1; c <= sums.cols(); ++c)
            sums.setNumber(
                c, SmPubPts, std::min(sums.amount(c, SmBenefit), perType.value(sums.text(c, SmType))));
    } else {
        // Short stay has one service type, whose units go uncapped into B4; on form "4" the rule
        // set by showView carries them on to the chosen slot.
        sums.setNumber(2, 4, perType.value(shortStayType(formId)));
    }
}

void NpbStatement::SetRentalDays()
{
    // Takes the largest number of days of any rental line, not their sum, since the rentals run
    // side by side: 20 and 31 give 31.
    bool any = false;
    Currency days;
    for (int r = 1; r <= lines.rows(); ++r) {
        if (lineType(r) != u"17")
            continue;
        any = true;
        if (const auto v = lines.number(LnTimes, r); v && *v > days)
            days = *v;
    }
    // Without rental lines the stored days are left alone.
    if (!any)
        return;
    // Rental lines without any days count as the whole month, 30 for a June.
    if (days.isZero())
        days = Currency::fromInt(month.daysInMonth());
    if (const int col = sumColumn(QStringLiteral("17")))
        sums.setNumber(col, SmDays, days);
}

int NpbStatement::addLine(int afterRow, const NpbNewLine& line)
{
    // 0 inserts at the top and the number of rows at the end; a row outside the sheet is treated
    // as 0. The new line's row is returned.
    if (afterRow < 0 || afterRow > lines.rows())
        afterRow = 0;
    const int r = afterRow + 1;
    lines.insertRow(r);
    // Id 0 marks a line not yet in the database: saveLines inserts it and Save then enters its
    // real id. The list has to stay in step with the rows.
    lineIds.insert(lineIds.begin() + (r - 1), 0);
    lines.setText(LnName, r, line.svcNm);
    lines.setText(LnCode, r, line.svcCd);
    // Zeros are shown as blank cells and thus saved as Null.
    lines.setText(LnPts, r, line.pts ? QString::number(line.pts) : QString());
    lines.setText(LnTimes, r, line.times ? QString::number(line.times) : QString());
    lines.setText(LnSvcPts, r, line.svcPts ? QString::number(line.svcPts) : QString());
    lines.setText(LnComment, r, line.comment);
    // Both calls need the code in its cell to recognise a rental line, and a new row has no rules
    // of its own yet.
    setLineRules(r);
    setSlotRules(r);
    SumLimitUnits(lineType(r));
    return r;
}

QString NpbStatement::deleteQuestion(int row) const
{
    QString q = QString::number(row) + QStringLiteral("行目の ") + lines.text(LnName, row) + u'\n'
        + QStringLiteral("(サービスコード=") + lines.text(LnCode, row) + QStringLiteral(", ")
        + QStringLiteral("合計単位数=") + lines.text(LnSvcPts, row).trimmed();
    if (!lines.text(LnComment, row).isEmpty())
        q += QStringLiteral(", 摘要=") + lines.text(LnComment, row);
    return q + QStringLiteral(") を削除しますか？");
}

void NpbStatement::deleteLine(int row)
{
    if (row < 1 || row > lines.rows())
        return;
    // Read before the row goes, as its type's totals are added up again afterwards.
    const QString type = lineType(row);
    // Only stored lines are noted for deletion, and the database row goes with the next Save; a
    // line added since then simply disappears.
    if (lineIds[row - 1] > 0)
        deletedIds_.push_back(lineIds[row - 1]);
    lineIds.erase(lineIds.begin() + (row - 1));
    lines.deleteRow(row);
    SumLimitUnits(type);
}

bool NpbStatement::hasNegativeAmounts() const
{
    if (!isVisitForm())
        return false;
    // Looks at insurance claim, patient's share and the claim and share of the shown slot; blank
    // cells do not count.
    for (int c = 1; c <= sums.cols(); ++c)
        for (int r = SmInsClaim; r <= SmPubShare; ++r)
            if (const auto v = sums.number(c, r); v && *v < Currency())
                return true;
    return false;
}

std::optional<NpbInputFault> NpbStatement::CheckInput() const
{
    // A cell whose rule failed is named by the save.
    auto check = [](const NpbSheet& s, int c, int r, const QString& field, const NumberBox& box) {
        return s.hasError(c, r) ? QString() : CheckTypedNumber(field, s.text(c, r), box);
    };
    // Of the slots' own columns the odd ones (9, 11, 13) hold times and the even ones units, which
    // decides the range that applies.
    auto unitsBox = [](int col) { return col % 2 == 1 ? LineTimesBox() : LineUnitsBox(); };
    for (int r = 1; r <= lines.rows(); ++r) {
        // Start of the message, naming the line by row and service code; the column heading
        // follows.
        const QString at = QStringLiteral("給付費明細欄 %1行目（%2）の").arg(r).arg(lines.text(LnCode, r));
        const std::pair<int, NumberBox> cells[] = { { LnPts, LinePtsBox() }, { LnTimes, LineTimesBox() },
            { LnSvcPts, LineUnitsBox() }, { LnPubTimes, LineTimesBox() }, { LnPubPts, LineUnitsBox() } };
        for (const auto& [c, box] : cells)
            if (const QString m = check(lines, c, r, at + LineHeading(c), box); !m.isEmpty())
                return NpbInputFault { m, true, c, r };
        // The slots not shown keep their own columns.
        for (int k = 1; k <= 3; ++k)
            for (int c : { 7 + 2 * k, 8 + 2 * k })
                if (k != shown_)
                    if (const QString m = check(lines, c, r, at + LineHeading(c), unitsBox(c)); !m.isEmpty())
                        return NpbInputFault { m, true, c % 2 == 1 ? int(LnPubTimes) : int(LnPubPts), r };
    }
    if (!isVisitForm())
        return std::nullopt;
    for (int c = 1; c <= sums.cols(); ++c) {
        const QString at
            = QStringLiteral("請求額集計欄（%1 %2）の").arg(sums.text(c, SmType), sums.text(c, SmTypeName));
        for (int r = SmDays; r <= SmPubShare; ++r)
            if (const QString m = check(sums, c, r, at + SumRowLabel(r), sumBox(r)); !m.isEmpty())
                return NpbInputFault { m, false, c, r };
        for (int k = 1; k <= 3; ++k) {
            if (k == shown_)
                continue;
            // Pairs each hidden row with the visible one that supplies its label, range and
            // position; the slot number goes into the message to tell the slots apart.
            const std::pair<int, int> rows[] = { { kSlotUnits + k, SmPubPts }, { kSlotClaim + k, SmPubClaim },
                { kSlotShare + k, SmPubShare } };
            for (const auto& [own, view] : rows) {
                const QString field = at + QStringLiteral("公費%1 ").arg(k) + SumRowLabel(view);
                if (const QString m = check(sums, c, own, field, sumBox(view)); !m.isEmpty())
                    return NpbInputFault { m, false, c, view };
            }
        }
    }
    return std::nullopt;
}

QString NpbStatement::sumDisplayText(int col, int row) const
{
    const QString text = sums.text(col, row);
    const std::optional<Currency> price
        = row == SmPrice && isVisitForm() ? sums.number(col, row) : std::nullopt;
    // A price that has more than two places is shown as it stands, so that the display does not
    // hide digits; 10.5 appears with two places, as 10.50.
    if (!price || price->rounded(2, Rounding::TowardZero) != *price)
        return text;
    return FixedPlacesText(*price, 2);
}

// ---------------------------------------------------------------------------
// Saving

db::DbFault NpbStatement::Save(QStringList& warnings)
{
    // All checks come before the view is stored or the database opened, so a refused save leaves
    // the sheets as they were.
    if (const auto input = CheckInput())
        return db::DbFault(0, input->message, win::vbExclamation);
    for (NpbSheet* s : { &lines, &sums })
        for (int c = 1; c <= s->cols(); ++c)
            for (int r = 1; r <= s->rows(); ++r)
                if (s->hasError(c, r))
                    return db::DbFault(0,
                        QStringLiteral("計算できない欄があります (%1%2)。値を確認してください。")
                            .arg(ColumnLetters(c))
                            .arg(r));
    db::DbSession session = db::DbSession::Main();
    if (!session.ok())
        return session.fault();
    // The saves read the slots' own cells, so the shown slot goes back there first; the shares are
    // trimmed on those cells next.
    storeView(shown_);
    chargeSlotsAsFixed();
    // Ids left from an attempt that failed must not be given to lines now.
    newIds_.clear();
    db::DbFault fault;
    QStringList found;
    try {
        dao::Transaction tx(session.db(), "claims/NpbStatement::Save");
        saveHeader(session.db());
        saveLines(session.db());
        if (isVisitForm())
            saveSums(session.db(), found);
        else
            saveShortStay(session.db(), found);
        tx.commit();
        // The lists change only after the commit: if the save fails, the deletions are still
        // pending and new lines still have id 0, so it can be tried again.
        deletedIds_.clear();
        for (const auto& [row, id] : newIds_)
            lineIds[row - 1] = id;
        warnings = found;
    } catch (const std::exception& e) {
        fault = db::DbFaultOf(e);
    }
    // Runs after a failure too, since storeView took away the rules that link the shown cells to
    // the slot; it also brings trimmed shares into view.
    showView(shown_);
    lines.takeChanged();
    sums.takeChanged();
    return fault;
}

void NpbStatement::saveHeader(dao::Database& db)
{
    const NpbHeader& h = header;
    QString planner = h.planner;
    // Any other stored planner is written as "1".
    if (planner != u"1" && planner != u"2" && planner != u"3")
        planner = QStringLiteral("1");
    // With planner "2" number and name are saved blank, whatever the header still holds.
    const bool self = planner == u"2";
    QList<Value> values { planner, self ? Value(QString()) : Value(h.plannerNo),
        self ? Value(QString()) : Value(h.plannerNm) };
    QString sql = QStringLiteral("UPDATE npb_base SET planner=?, planner_no=?, planner_nm=?");
    if (isVisitForm()) {
        sql += QStringLiteral(", start_date=?, end_date=?, end_reason=?");
        // The values have to follow the order of the placeholders, with the key last for the
        // WHERE.
        values << dateValue(h.startDate) << dateValue(h.endDate)
               << (h.endReason == 0 && h.endReasonNull ? Value() : Value(h.endReason));
    } else {
        sql += QStringLiteral(", enter_date=?, exit_date=?, pvd_days=?");
        // Days of 0 are saved as Null, like days not entered; saveShortStay does the same for
        // svc_days.
        values << dateValue(h.enterDate) << dateValue(h.exitDate)
               << (h.pvdDays && *h.pvdDays != 0 ? Value(*h.pvdDays) : Value());
    }
    sql += QStringLiteral(" WHERE pat_id=? AND pvd_no=? AND ym=? AND form_id=?");
    db.Execute(sql, dao::dbFailOnError, values + key());
}

void NpbStatement::saveLines(dao::Database& db)
{
    // Times and units of slots 1 to 3 in turn, the order in which all three statements below name
    // their pub columns.
    auto slotValues = [&](int r) {
        QList<Value> v;
        for (int k = 1; k <= 3; ++k)
            v << longValue(lines, 7 + 2 * k, r) << longValue(lines, 8 + 2 * k, r);
        return v;
    };
    // On a short-stay form stored lines are updated in times, slot values and comment; codes and
    // units are not written, and lines are neither added nor deleted.
    if (!isVisitForm()) {
        for (int r = 1; r <= lines.rows(); ++r) {
            if (lineIds[r - 1] <= 0)
                continue;
            db.Execute(QStringLiteral("UPDATE npb_dtl SET times=?, pub1_times=?, pub1_pts=?, pub2_times=?, "
                                      "pub2_pts=?, pub3_times=?, pub3_pts=?, comment=? WHERE id=?"),
                dao::dbFailOnError,
                QList<Value> { longValue(lines, LnTimes, r) } + slotValues(r)
                    + QList<Value> { StrToDbValue(lines.text(LnComment, r)),
                        Value(static_cast<long long>(lineIds[r - 1])) });
        }
        return;
    }
    for (qint64 id : deletedIds_)
        db.Execute(QStringLiteral("DELETE FROM npb_dtl WHERE id=?"), dao::dbFailOnError,
            { Value(static_cast<long long>(id)) });
    for (int r = 1; r <= lines.rows(); ++r) {
        const QString code = lines.text(LnCode, r);
        // The service type is taken from the code's first two digits, so the two columns cannot
        // disagree.
        QList<Value> values { code.left(2), code, longValue(lines, LnPts, r), longValue(lines, LnTimes, r),
            longValue(lines, LnSvcPts, r) };
        values << slotValues(r) << StrToDbValue(lines.text(LnComment, r));
        if (lineIds[r - 1] > 0) {
            // The day list, the limit flag and the record type of the
            // fixing stay as they were.
            db.Execute(
                QStringLiteral("UPDATE npb_dtl SET svc_type_cd=?, svc_cd=?, pts=?, times=?, svc_pts=?, "
                               "pub1_times=?, pub1_pts=?, pub2_times=?, pub2_pts=?, pub3_times=?, "
                               "pub3_pts=?, comment=? WHERE id=?"),
                dao::dbFailOnError, values + QList<Value> { Value(static_cast<long long>(lineIds[r - 1])) });
        } else {
            const QString recType = formId == u"6" ? QStringLiteral("7132") : QStringLiteral("7131");
            db.Execute(
                QStringLiteral("INSERT INTO npb_dtl (svc_type_cd, svc_cd, pts, times, svc_pts, pub1_times, "
                               "pub1_pts, pub2_times, pub2_pts, pub3_times, pub3_pts, comment, pat_id, "
                               "pvd_no, ym, form_id, rec_type_id, lm_flg) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                dao::dbFailOnError,
                values + key() << recType << (IsLMTarget(code) ? Value() : Value(QStringLiteral("1"))));
            // The highest id right after the insert is taken as the new line's. It waits in
            // newIds_ until the commit, because a rolled-back insert leaves no row to refer to.
            auto rs = db.OpenRecordset(QStringLiteral("SELECT MAX(id) FROM npb_dtl"), dao::dbOpenSnapshot);
            newIds_.push_back({ r, rs->value(0).toInt() });
        }
    }
}

void NpbStatement::saveSums(dao::Database& db, QStringList& warnings)
{
    for (int c = 1; c <= sums.cols(); ++c) {
        const QString type = sums.text(c, SmType);
        // Days are rounded to whole numbers and the rest is written as it stands in the cells; the
        // order is that of the SET list, followed by the three slots, the key and the type.
        QList<Value> values { longValue(sums, c, SmDays), curValue(sums, c, SmPlan),
            curValue(sums, c, SmWithin), curValue(sums, c, SmOutside), curValue(sums, c, SmBenefit),
            curValue(sums, c, SmPrice), curValue(sums, c, SmInsClaim), curValue(sums, c, SmPatShare) };
        for (int k = 1; k <= 3; ++k)
            values << curValue(sums, c, kSlotUnits + k) << curValue(sums, c, kSlotClaim + k)
                   << curValue(sums, c, kSlotShare + k);
        db.Execute(
            QStringLiteral("UPDATE npb_sum SET svc_days=?, plan_pts=?, wi_lm_pts=?, wo_lm_pts=?, ins_pts=?, "
                           "ins_unit_price=?, ins_claim=?, pat_share=?, pub1_pts=?, pub1_claim=?, "
                           "pub1_share=?, pub2_pts=?, pub2_claim=?, pub2_share=?, pub3_pts=?, "
                           "pub3_claim=?, pub3_share=? "
                           "WHERE pat_id=? AND pvd_no=? AND ym=? AND form_id=? AND svc_type_cd=?"),
            dao::dbFailOnError, values + key() << type);
        // A type whose totals row has gone from the database gives a warning, and the other types
        // are still saved.
        if (db.RecordsAffected() == 0)
            warnings << QStringLiteral("サービス種類コード'") + type
                    + QStringLiteral("' の集計レコードが見つかりません");
    }
}

void NpbStatement::saveShortStay(dao::Database& db, QStringList&)
{
    // Column list and values grow side by side, so every name added needs its value at the same
    // place; svc_days comes from the header, not from a cell.
    QStringList sets { QStringLiteral("svc_days=?") };
    QList<Value> values { header.pvdDays && *header.pvdDays != 0 ? Value(*header.pvdDays) : Value() };
    auto add = [&](const char* column, int c, int r) {
        if (!column)
            return;
        sets << QLatin1String(column) + QStringLiteral("=?");
        values << curValue(sums, c, r);
    };
    add("plan_pts", 1, 1);
    add("wi_lm_pts", 1, 2);
    add("wo_lm_pts", 1, 3);
    add("ins_unit_price", 1, 5);
    for (const ShortStayCol& col : shortStayCols(formId)) {
        // Form "4" shows the chosen slot in B and D; the slots' own places
        // are E to J.
        if (formId == u"4" && (col.col == 2 || col.col == 4))
            continue;
        add(col.pts, col.col, 4);
        add(col.claim, col.col, 7);
        add(col.share, col.col, 8);
    }
    db.Execute(QStringLiteral("UPDATE npb_sum SET ") + sets.join(QStringLiteral(", "))
            + QStringLiteral(" WHERE pat_id=? AND pvd_no=? AND ym=? AND form_id=? AND svc_type_cd=?"),
        dao::dbFailOnError, values + key() << shortStayType(formId));
    // The emergency and special-treatment sections are not edited on this
    // screen; a claim without its row gets an empty one.
    const QList<Value> claim { patId, pvdNo, Value(DateTime::fromDate(month)) };
    // The flag keeps a later save of the same object from adding a second row.
    if (formId == u"3" && !hasEmTr_) {
        db.Execute(QStringLiteral("INSERT INTO npb_em_tr (pat_id, pvd_no, ym, rec_no) VALUES (?, ?, ?, 99)"),
            dao::dbFailOnError, claim);
        hasEmTr_ = true;
    }
    if (formId == u"4" && !hasSpTr_) {
        db.Execute(QStringLiteral("INSERT INTO npb_sp_tr (pat_id, pvd_no, ym, rec_no) VALUES (?, ?, ?, 99)"),
            dao::dbFailOnError, claim);
        hasSpTr_ = true;
    }
}

} // namespace tvn::claims
