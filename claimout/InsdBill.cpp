/*
 * Gathers what a patient's bill shows for one office and month, and shapes its texts. The choices
 * read from the ini file become InsdBillOptions, and the queue gives the patient, office and month
 * of each bill. InsdBillReader::read then fills four row lists with their subtotals from the claim
 * and billing tables and sets the total from these. A list is paged by its own row count and
 * walked with a current index, and the longest one decides the pages of the bill. The text
 * functions turn missing dates and amounts into blanks.
 */
#include "claimout/InsdBill.h"

#include "common/DbHelpers.h"
#include "common/Wareki.h"
#include "db/Settings.h"
#include "masters/PubExpKinds.h"
#include "platform/types/DateTime.h"
#include "platform/types/VbFormat.h"
#include "svccode/modSvcCdConverter.h"

#include <QHash>
#include <map>

namespace tvn::claimout {

namespace {

// A null amount counts as zero, so one empty column does not spoil a sum.
Currency billNzCur(const Value& v)
{
    return v.isNull() ? Currency() : v.toCurrency();
}

// Turns a zero sum into no value, because InsdBillAmountText prints "0" for a zero but nothing for
// a missing amount.
std::optional<Currency> billNullWhenZero(Currency c)
{
    if (c.isZero())
        return std::nullopt;
    return c;
}

// The integer value of a setting's text, as the older program read it: a
// leading number, 0 when there is none.
int billLeadingNumber(const std::optional<QString>& text)
{
    if (!text)
        return 0;
    const QString t = text->trimmed();
    // Takes one sign and the digits after it: "12abc" gives 12. A lone sign, no digits or a number
    // too large for int fails in toInt and gives 0.
    qsizetype n = 0;
    if (n < t.size() && (t[n] == u'-' || t[n] == u'+'))
        ++n;
    while (n < t.size() && t[n].isDigit())
        ++n;
    bool ok = false;
    const int v = t.left(n).toInt(&ok);
    return ok ? v : 0;
}

} // namespace

// Choices and settings ----------------------------------------------------

InsdBillChoice LoadInsdBillChoice(const QString& iniPath)
{
    InsdBillChoice c;
    const std::optional<QString> type = db::ReadIniValue(iniPath, kInsdBillTypeKey, QStringLiteral(" "));
    const int n = billLeadingNumber(type);
    // One number holds two choices: the kind, plus 4 when the sums are printed. So 5 means kind 1
    // with sums, and 2 means kind 2 without. A missing or blank setting gives kind 0 with sums.
    c.sums = !type || type->trimmed().isEmpty() || n >= 4;
    // The second modulo brings a negative number into 0 to 3, as % keeps the sign in C++: -1 gives
    // 3, which is then no kind.
    c.kind = ((n % 4) + 4) % 4;
    if (c.kind > 2)
        c.kind = -1; // no kind of the dialog: none is selected

    c.deduction = billLeadingNumber(db::ReadIniValue(iniPath, kIryouhikoujoKey, QStringLiteral(" "))) > 0;
    c.printAll = billLeadingNumber(db::ReadIniValue(iniPath, kPrintAllKey, QStringLiteral(" "))) > 0;
    return c;
}

// Puts a blank where the minus sign would stand: 5 is stored as " 5" and -1 as "-1".
// billLeadingNumber trims the blank when the setting is read back.
QString IniNumberText(int value)
{
    return value < 0 ? QString::number(value) : u' ' + QString::number(value);
}

bool SaveInsdBillChoice(const QString& iniPath, const InsdBillChoice& choice)
{
    bool ok
        = db::WriteIniValue(iniPath, kInsdBillTypeKey, IniNumberText(choice.kind + (choice.sums ? 4 : 0)));
    // The write stands before "&& ok" so that it is still made when an earlier one failed; the
    // result is true only when all three succeeded.
    ok = db::WriteIniValue(iniPath, kIryouhikoujoKey, IniNumberText(choice.deduction ? 1 : 0)) && ok;
    ok = db::WriteIniValue(iniPath, kPrintAllKey, IniNumberText(choice.printAll ? 1 : 0)) && ok;
    return ok;
}

InsdBillOptions InsdBillOptionsOf(
    const InsdBillChoice& choice, std::optional<QDate> billDate, std::optional<QDate> receiptDate)
{
    InsdBillOptions o;
    // The option counts from 1 where the choice counts from 0: kinds 0 to 2 become 1 to 3, and no
    // selection (-1) becomes 0.
    o.printKind = choice.kind + 1;
    o.printSums = choice.sums;
    o.printDeduction = choice.deduction;
    o.skipNoCharge = !choice.printAll;
    o.billDate = billDate;
    o.receiptDate = receiptDate;
    return o;
}

InsdBillOptions ClosedInsdBillOptions()
{
    InsdBillOptions o;
    o.printKind = kInsdBillClosed;
    o.printSums = false;
    return o;
}

// Row lists -----------------------------------------------------------------

void clsInsdBillRowCollection::Init(int iRowsInPage)
{
    // A page holds at least one row, since the paging below divides by this number.
    rowsInPage_ = iRowsInPage > 0 ? iRowsInPage : 1;
    rows_.clear();
    index_ = 0;
}

void clsInsdBillRowCollection::AddItem(
    const QString& sSName, const Value& vTaniSuu, const Value& vKaisuu, const Value& vRiyouryou)
{
    rows_.push_back({ sSName, vTaniSuu, vKaisuu, vRiyouryou });
}

bool clsInsdBillRowCollection::MoveFirst()
{
    if (rows_.empty())
        return false;
    index_ = 0;
    return true;
}

bool clsInsdBillRowCollection::MoveNext()
{
    // At the end the index stays put, so further calls change nothing. The result is true when no
    // row is left, the opposite sense of MoveFirst, where true means there is a row.
    if (!Eof())
        ++index_;
    return Eof();
}

bool clsInsdBillRowCollection::IsFirstRowInPage() const
{
    // With 10 rows to a page, this holds at index 0, 10, 20 and so on.
    return !Eof() && index_ % rowsInPage_ == 0;
}

bool clsInsdBillRowCollection::IsFirstRow() const
{
    return !Eof() && index_ == 0;
}

int clsInsdBillRowCollection::GetPageNo() const
{
    // Pages count from 1: with 10 rows to a page, index 9 is on page 1 and index 10 on page 2.
    // Past the end there is no page, told by -1.
    return Eof() ? -1 : index_ / rowsInPage_ + 1;
}

int clsInsdBillRowCollection::GetTotalPageCount() const
{
    // Rounds up: with 10 rows to a page, 10 rows need one page and 11 need two.
    return rows_.empty() ? 0 : (Count() - 1) / rowsInPage_ + 1;
}

QString clsInsdBillRowCollection::SName() const
{
    // Past the end the column readers give an empty text or Value instead of touching rows_, so a
    // short list can be read on beside a longer one.
    return Eof() ? QString() : rows_[std::size_t(index_)].SNameText;
}

Value clsInsdBillRowCollection::TaniSuu() const
{
    return Eof() ? Value() : rows_[std::size_t(index_)].TaniSuuVar;
}

Value clsInsdBillRowCollection::Kaisuu() const
{
    return Eof() ? Value() : rows_[std::size_t(index_)].KaisuuVar;
}

Value clsInsdBillRowCollection::Riyouryou() const
{
    return Eof() ? Value() : rows_[std::size_t(index_)].RiyouryouVar;
}

Currency clsInsdBillRowCollection::Syoukei() const
{
    // Adds up the whole list, whatever the current row or page.
    Currency sum;
    for (const clsInsdBillRow& r : rows_)
        sum += billNzCur(r.RiyouryouVar);
    return sum;
}

int InsdBillPatient::PageCount() const
{
    // The lists run side by side over the same pages, so the longest decides; with four empty
    // lists the count is 0.
    int n = 0;
    for (const clsInsdBillRowCollection& l : lists)
        n = std::max(n, l.GetTotalPageCount());
    return n;
}

// Building a patient's rows --------------------------------------------------

QString InsdBillReader::shortName(const QString& svcCd)
{
    // Keeps each name by its code for the life of the reader, so a code that comes up again for
    // another line or patient is not converted again.
    auto it = shortNames_.constFind(svcCd);
    if (it == shortNames_.constEnd())
        it = shortNames_.insert(svcCd, svccode::modSvcCdConverter::GetSvcNmByCd(svcCd));
    return *it;
}

InsdBillPatient InsdBillReader::read(qint32 patId, const QString& pvdNo, const QDate& ym)
{
    dao::Database& db = db_;
    InsdBillPatient p;
    for (std::size_t k = 0; k < p.lists.size(); ++k)
        p.lists[k].Init(kInsdBillRowsInPage[k]);
    // The values stand in the order of the three question marks, which is the same in every query
    // below.
    const QList<Value> key { patId, pvdNo, MonthToDbValue(ym) };
    // From April 2012 the names come from the code converter, before that from the joined master's
    // svc_nm.
    const bool shortNames = ym >= QDate(2012, 4, 1);

    // 1. Services: per service type its lines, the type's share and the
    // share of the units over the limit.
    struct Line {
        QString typeCd, name;
        Value pts, times;
    };
    // Held in memory because the lines are picked out by type for each row of the sums that
    // follow.
    std::vector<Line> lines;
    {
        auto rs = db.OpenRecordset(
            QStringLiteral("SELECT d.svc_type_cd, d.svc_cd, d.pts, d.times, m.svc_nm FROM npb_dtl d "
                           "LEFT JOIN m_svc_cd m ON d.svc_cd = m.svc_cd "
                           "WHERE d.pat_id = ? AND d.pvd_no = ? AND d.ym = ?"),
            dao::dbOpenForwardOnly, dao::dbReadOnly, key);
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString cd = rs->value(1).toString();
            lines.push_back({ rs->value(0).toString(), shortNames ? shortName(cd) : rs->value(4).toString(),
                rs->value(2), rs->value(3) });
        }
    }
    Currency sub1;
    {
        auto rs = db.OpenRecordset(
            QStringLiteral("SELECT s.svc_type_cd, t.svc_type, s.pat_share, s.ins_d_share, s.wi_lm_pts, "
                           "s.wo_lm_pts, s.ins_pts, s.ins_unit_price FROM npb_sum AS s "
                           "LEFT JOIN m_svc_type_cd AS t ON s.svc_type_cd = t.svc_type_cd "
                           "WHERE s.pat_id = ? AND s.pvd_no = ? AND s.ym = ?"),
            dao::dbOpenForwardOnly, dao::dbReadOnly, key);
        // The sums lead: the lines of a type are listed first, then the type's own row with the
        // share. A line whose type has no row here is not listed.
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString typeCd = rs->value(0).toString();
            const QString typeNm = rs->value(1).toString();
            for (const Line& l : lines)
                if (l.typeCd == typeCd)
                    p.lists[0].AddItem(l.name, l.pts, l.times, Value());
            const Currency share = billNzCur(rs->value(2)) + billNzCur(rs->value(3));
            p.lists[0].AddItem(typeNm, Value(), Value(), Value(share));
            sub1 += share;
            // Units over the limit are those within plus those without, less the insured ones:
            // 10000 + 500 - 9797 leaves 703. At a unit price of 11.40 that is 8014.2, cut to 8014
            // yen, which the patient pays in full on top of the share.
            const Currency over = billNzCur(rs->value(4)) + billNzCur(rs->value(5)) - billNzCur(rs->value(6));
            if (over > Currency()) {
                const Currency yen = yenTowardZero(over.times(billNzCur(rs->value(7)), Rounding::TowardZero));
                p.lists[0].AddItem(typeNm + QStringLiteral(" 限度額超過分"), Value(), Value(), Value(yen));
                sub1 += yen;
            }
        }
    }
    p.syoukei[0] = billNullWhenZero(sub1);

    // 2. The office's own lines, with the three special lines.
    Currency sub2;
    Currency tax;
    std::optional<Currency> deduction;
    QString careOffice;
    {
        auto rs
            = db.OpenRecordset(QStringLiteral("SELECT item_name, amount, line_no FROM t_bill_cover_all "
                                              "WHERE pat_id = ? AND pvd_no = ? AND ym = ? ORDER BY line_no"),
                dao::dbOpenForwardOnly, dao::dbReadOnly, key);
        for (; !rs->Eof(); rs->MoveNext()) {
            const qint64 lineNo = rs->value(2).toInt();
            const Value amount = rs->value(1);
            // Positive line numbers are charges and enter the list and the subtotal. The negative
            // ones carry single values that are kept aside until the total is known; other numbers
            // are passed over.
            if (lineNo > 0) {
                p.lists[1].AddItem(rs->value(0).toString(), Value(), Value(), amount);
                sub2 += billNzCur(amount);
            } else if (lineNo == -1) {
                tax = billNzCur(amount);
            } else if (lineNo == -2) {
                // A null deduction stays "no value", distinct from a deduction of zero.
                deduction = amount.isNull() ? std::nullopt : std::optional(amount.toCurrency());
            } else if (lineNo == -3) {
                careOffice = rs->value(0).toString();
            }
        }
    }
    p.syoukei[1] = billNullWhenZero(sub2);

    // 3. Public-expense shares by kind number, ascending; the station's own
    // kinds (10000 and above) as well.
    std::map<qint64, Currency> pubShares;
    {
        auto rs = db.OpenRecordset(
            QStringLiteral("SELECT b.pub1_flg, b.pub1_type_cd, s.pub1_share, s.pub1_d_share, "
                           "b.pub2_flg, b.pub2_type_cd, s.pub2_share, s.pub2_d_share, "
                           "b.pub3_flg, b.pub3_type_cd, s.pub3_share, s.pub3_d_share FROM npb_sum AS s "
                           "INNER JOIN npb_base AS b ON s.pat_id = b.pat_id AND s.pvd_no = b.pvd_no "
                           "AND s.ym = b.ym AND s.form_id = b.form_id "
                           "WHERE s.pat_id = ? AND s.pvd_no = ? AND s.ym = ?"),
            dao::dbOpenForwardOnly, dao::dbReadOnly, key);
        for (; !rs->Eof(); rs->MoveNext())
            for (int k = 0; k < 3; ++k) {
                // Each of the three public-expense slots takes four columns: flag, kind, share and
                // d_share. Slot k starts at column k * 4, so the second reads columns 4 to 7. A
                // null or zero flag skips the slot.
                const Value flg = rs->value(k * 4);
                if (flg.isNull() || flg.toInt() == 0)
                    continue;
                // The same kind may stand in different slots or rows; its amounts meet under one
                // key, which starts from zero.
                pubShares[rs->value(k * 4 + 1).toInt()]
                    += billNzCur(rs->value(k * 4 + 3)) + billNzCur(rs->value(k * 4 + 2));
            }
    }
    Currency sub3;
    for (const auto& [no, amount] : pubShares) {
        // Tested after adding up, so a kind whose amounts cancel out gets no row either.
        if (amount.isZero())
            continue;
        p.lists[2].AddItem(masters::GetPubExpName(db, 1, int(no)), Value(), Value(), Value(amount));
        sub3 += amount;
    }
    p.syoukei[2] = billNullWhenZero(sub3);

    // 4. Other charges.
    Currency sub4;
    {
        auto rs
            = db.OpenRecordset(QStringLiteral("SELECT item_name, amount FROM t_bill_for_pat "
                                              "WHERE pat_id = ? AND pvd_no = ? AND ym = ? ORDER BY line_no"),
                dao::dbOpenForwardOnly, dao::dbReadOnly, key);
        for (; !rs->Eof(); rs->MoveNext()) {
            // A null amount still gives its row, but adds nothing to the subtotal.
            p.lists[3].AddItem(rs->value(0).toString(), Value(), Value(), rs->value(1));
            sub4 += billNzCur(rs->value(1));
        }
    }
    p.syoukei[3] = billNullWhenZero(sub4);

    // Built from the plain sums, as the stored subtotals have no value when zero. The tax is not
    // added here.
    const Currency total = sub1 + sub2 + sub3 + sub4;
    // With a total of zero, also when charges cancel out, the total, tax, deduction and care
    // office all stay unset, though the lists may hold rows.
    if (!total.isZero()) {
        p.goukei = total;
        p.shouhizei = tax;
        p.iryouhikoujo = deduction;
        p.kyotakujigyousho = careOffice;
    }
    return p;
}

QList<InsdBillQueueRow> ReadInsdBillQueue(dao::Database& db)
{
    QList<InsdBillQueueRow> out;
    // The left joins keep a queue row whose office or patient is not in the masters, so no queued
    // bill drops out.
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT q.rowid, q.pat_id, q.pvd_no, q.ym, i.pat_nm, p.pvd_nm, p.pvd_address, "
                       "p.pvd_tel, p.svc00_manager_nm, p.bankname, p.branchname, p.accounttype, "
                       "p.accountnumber, p.accountname FROM (w_print_queue AS q LEFT JOIN m_pvd AS p "
                       "ON q.pvd_no = p.pvd_no) LEFT JOIN m_insd AS i ON q.pat_id = i.pat_id "
                       "ORDER BY q.rowid"),
        dao::dbOpenForwardOnly, dao::dbReadOnly);
    for (; !rs->Eof(); rs->MoveNext()) {
        InsdBillQueueRow r;
        r.id = rs->value(0).toInt();
        r.patId = qint32(rs->value(1).toInt());
        r.pvdNo = rs->value(2).toString();
        // The month is brought to its first day; a value that is no date leaves ym as the new row
        // has it.
        if (const auto d = rs->value(3).toDate())
            r.ym = QDate(d->date().year(), d->date().month(), 1);
        r.patNm = rs->value(4).toString();
        r.pvdNm = rs->value(5).toString();
        r.pvdAddress = rs->value(6).toString();
        r.pvdTel = rs->value(7).toString();
        r.managerNm = rs->value(8).toString();
        // Columns 9 to 13 are the bank, branch, account type, number and name, in the order of the
        // query.
        for (int k = 0; k < 5; ++k)
            r.bank[std::size_t(k)] = rs->value(9 + k).toString();
        out << r;
    }
    return out;
}

// Texts --------------------------------------------------------------------

QString InsdBillDateText(const std::optional<QDate>& date, const QDate& today)
{
    if (date && date->isValid())
        return FormatWareki(*date, QStringLiteral("ggg ee 年 mm 月 dd 日"));
    // Without a valid date the era name of today is printed with gaps for year, month and day to
    // be filled in by hand.
    return FormatWareki(today, QStringLiteral("ggg")) + QStringLiteral("    年    月    日");
}

QString InsdBillReceiptDateText(const std::optional<QDate>& date, const QDate& today)
{
    if (date && date->isValid())
        return QStringLiteral("領収年月日　　")
            + FormatWareki(*date, QStringLiteral("ggg ee 年 mm 月 dd 日"));
    return QStringLiteral("領収年月日  ") + InsdBillDateText(std::nullopt, today);
}

QString InsdBillMonthEra(const QDate& ym)
{
    return FormatWareki(ym, QStringLiteral("ggg"));
}

QString InsdBillPageMark(int pageNo, int pageCount)
{
    // A bill of one page carries no mark; the second of three pages shows "2/3".
    return pageCount > 1 ? QStringLiteral("%1/%2").arg(pageNo).arg(pageCount) : QString();
}

QString InsdBillAmountText(const std::optional<Currency>& amount)
{
    return amount ? vbFormat(Value(*amount), QStringLiteral("#,##0")) : QString();
}

QString InsdBillYenText(const std::optional<Currency>& amount)
{
    if (!amount || amount->isZero())
        return {};
    // The part after the semicolon formats negative amounts: 1200 gives "1,200 円" and -1200 gives
    // "-1,200 円". Unlike InsdBillAmountText, a zero prints nothing.
    return vbFormat(Value(*amount), QStringLiteral("#,##0 円;-#,##0 円"));
}

} // namespace tvn::claimout
