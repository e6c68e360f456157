/*
 * Does the receipt editor's work apart from the screen: it turns cell texts into lines and back,
 * prepares a month's receipts, stores one receipt and reads the sources a reload draws on. For a
 * new month, CreateMedBillsOfMonth reads the insurance periods, lets the collection cut the month
 * into receipts and stamps them in memory; SaveMedBillAsShown later writes a receipt. These two
 * catch database exceptions and return them as faults, while NextMedBillNo and the two Read
 * functions let them pass to the caller. Numbers the reload cannot read count as 0.
 */
#include "medical/MedBillEditor.h"

#include "common/DbHelpers.h"
#include "common/NumberInput.h"
#include "masters/clsMedIns.h"
#include "medical/MedFeeItems.h"
#include "medical/MedResult.h"
#include "platform/types/Value.h"

#include <QHash>

namespace tvn::medical {

namespace {

QString amountText(Currency c)
{
    return Value(c).toString();
}

} // namespace

QString MedBillFutanInput(const QString& text)
{
    // The leading number as the receipt's share reads it (CalcKingaku).
    const Currency n = ValCur(text);
    if (n <= Currency())
        return {};
    // "12" becomes "10割"; exactly 10 passes on to the last line and gives the same text.
    if (n > Currency::fromInt(10))
        return QStringLiteral("10割");
    // The unit does not disturb a later reading, because ValCur takes the leading number: "3割" is
    // 3 again.
    return Value(n).toString() + QStringLiteral("割");
}

void MedBillRecalcRow(
    MedBillRowTexts& row, bool hokengai, int changedColumn, const QDate& from, const QDate& to)
{
    // Columns count from 1 in the order of MedBillRowTexts. An amount typed by hand (column 4) is
    // therefore kept, and only the tax follows it.
    if (changedColumn == 2 || changedColumn == 3) {
        const std::optional<Currency> price = ParseTypedNumber(row.tanka);
        const std::optional<Currency> qty = ParseTypedNumber(row.suuryou);
        // While either text is no number, the amount already in the row stays.
        if (price && qty)
            row.kingaku = amountText(price->times(*qty, Rounding::HalfAwayFromZero));
    }
    // Must come after the amount above, whose new text it reads: 1000 x 3 gives 3000 and, at 10
    // percent, a tax of 300. A change of column 6 is left out so that a tax typed by hand
    // survives.
    if (hokengai && changedColumn >= 2 && changedColumn <= 5) {
        if (const std::optional<Currency> amount = ParseTypedNumber(row.kingaku)) {
            if (row.taxFlg.trimmed() == QStringLiteral("1"))
                row.tax = amountText(MedBillLineTax(*amount, true, from, to));
            else
                row.tax.clear();
        }
    }
}

void MedBillLineFromRow(clsMedBillForPatDetail& line, const MedBillRowTexts& row, bool hokengai)
{
    const bool taxed = hokengai && row.taxFlg.trimmed() == QStringLiteral("1");
    // The line keeps its own number. A tax text is taken over even without the flag; CalcKingaku
    // adds the tax of flagged lines only.
    line.SetValues(line.MBD_LineNo, hokengai, row.name, ParseTypedNumber(row.tanka).value_or(Currency()),
        ParseTypedNumber(row.suuryou).value_or(Currency()),
        ParseTypedNumber(row.kingaku).value_or(Currency()), taxed,
        hokengai ? ParseTypedNumber(row.tax).value_or(Currency()) : Currency());
}

MedBillRowTexts MedBillRowFromLine(const clsMedBillForPatDetail& line, bool hokengai)
{
    MedBillRowTexts row { line.MBD_ItemName, amountText(line.MBD_Tanka), amountText(line.MBD_Suuryou),
        amountText(line.MBD_Kingaku), {}, {} };
    if (hokengai) {
        row.taxFlg = line.MBD_TaxFlg ? QStringLiteral("1") : QStringLiteral("0");
        row.tax = amountText(line.MBD_Shouhizei);
    }
    return row;
}

QDate MedBillDateOf(const DateTime& d)
{
    // The invalid date makes the two clamps below fall back to the edge of the month.
    return d == DateTime() ? QDate() : d.date();
}

QDate MedBillClampFrom(const QDate& aDate, const QDate& aYM)
{
    const QDate first(aYM.year(), aYM.month(), 1);
    // A date after the month gives the first day as well: for February 2024, both 20 January and 5
    // March become 1 February, while 10 February stays.
    if (!aDate.isValid() || aDate.year() != aYM.year() || aDate.month() != aYM.month())
        return first;
    return aDate;
}

QDate MedBillClampTo(const QDate& aDate, const QDate& aYM)
{
    const QDate last(aYM.year(), aYM.month(), aYM.daysInMonth());
    // Any date outside the month gives its last day, also an earlier one: for February 2024, 20
    // January becomes 29 February.
    if (!aDate.isValid() || aDate.year() != aYM.year() || aDate.month() != aYM.month())
        return last;
    return aDate;
}

QString NextMedBillNo(dao::Database& db)
{
    // VAL makes the comparison numeric; as texts, "9" would rank above "10". Over an empty table
    // MAX yields null, and numbering starts at "1".
    auto rs = db.OpenRecordset(QStringLiteral("SELECT MAX(VAL(bill_no)) FROM t_med_bill_header"));
    const Value v = rs->Eof() ? Value() : rs->value(0);
    const std::optional<qint64> highest = v.isNumber() ? WholeNumber<qint64>(v.toDouble()) : std::nullopt;
    if (!highest)
        return QStringLiteral("1");
    return QString::number(*highest + 1);
}

db::DbFault CreateMedBillsOfMonth(
    dao::Database& db, clsMedBillForPatHeaderCollection& month, const DateTime& now, QString& problem)
{
    // Cleared first, so that a text left from an earlier call is not taken for a refusal of this
    // one.
    problem.clear();
    try {
        masters::clsMedInsList periods;
        problem
            = ReadMedPeriodsOfMonth(db, periods, month.PatID(), month.YM().date(), MedMonthRead::FixedMonth);
        if (!problem.isEmpty())
            return {};
        // Replaces the receipts in the collection. The 保険外 lines it puts on the first one come
        // from the collection's own state, so LoadFromDB has to run before this function for an
        // earlier month's lines to appear.
        month.SetInsInfo(periods);
        // Read once and counted up in memory: nothing is stored in the loop, so a second query
        // would return the same number. With 41 as the highest, the receipts get 42, 43 and so on.
        QString next = NextMedBillNo(db);
        const QDate ym = MedBillDateOf(month.YM());
        for (const MedBillHeaderPtr& r : month.ItemCollection()) {
            r->MBH_IssueDate = Value(now);
            r->MBH_SeikyuuFrom = DateTime::fromDate(MedBillClampFrom(MedBillDateOf(r->MBH_SeikyuuFrom), ym));
            r->MBH_SeikyuuTo = DateTime::fromDate(MedBillClampTo(MedBillDateOf(r->MBH_SeikyuuTo), ym));
            r->MBH_BillNo = next;
            next = QString::number(next.toLongLong() + 1);
        }
    } catch (const std::exception& e) {
        return db::DbFaultOf(e);
    }
    return {};
}

MedBillOutcome SaveMedBillAsShown(dao::Database& db, clsMedBillForPatHeader& receipt)
{
    const bool created = !receipt.IsSaved();
    // Copied before saving, because the insert in writeHeader assigns a number of its own and
    // empties the issue date.
    const QString billNo = receipt.MBH_BillNo;
    const Value issueDate = receipt.MBH_IssueDate;
    MedBillOutcome out;
    try {
        // Spans both saves, so the row never stays stored with the interim number and without its
        // date.
        dao::Transaction tx(db, "medical/SaveMedBillAsShown");
        out = receipt.SaveToDB(db);
        if (out.failed())
            return out;
        if (created && out.done) {
            // The new row took a new number and no issue date; it keeps
            // what the screen showed.
            if (!billNo.trimmed().isEmpty())
                receipt.MBH_BillNo = billNo;
            receipt.MBH_IssueDate = issueDate;
            // The first save set MBH_MBID, so this one finds the row and edits it, which leaves
            // number and date as set here.
            out = receipt.SaveToDB(db);
            if (out.failed())
                return out;
        }
        tx.commit();
    } catch (const std::exception& e) {
        // The first save may already have set done when the commit throws.
        out.done = false;
        out.fault = db::DbFaultOf(e);
    }
    return out;
}

QString MedStatementKubun(const Value& f05, const Value& f06, const Value& f114, const Value& f116)
{
    QString kubun;
    // Null counts as 0 and gives no kind. The remainder maps 9 to 1 and 10 to 2, for example.
    switch (f05.isNull() ? 0 : int(f05.toInt() % 8)) {
    case 1:
        kubun = QStringLiteral("社保");
        break;
    case 2:
        kubun = !f06.isNull() && f06.toInt() == 2 ? QStringLiteral("退職") : QStringLiteral("国保");
        break;
    case 3:
        kubun = QStringLiteral("公費");
        break;
    case 4:
        kubun = QStringLiteral("後期");
        break;
    default:
        break;
    }
    for (const Value& name : { f114, f116 }) {
        QString text = name.isNull() ? QString() : name.toString();
        // A name without parentheses is used whole.
        if (const qsizetype open = text.indexOf(u'('); open >= 0)
            text = text.mid(open + 1);
        // Searched after the front has been cut off, so a closing parenthesis ahead of the opening
        // one does not count.
        if (const qsizetype close = text.indexOf(u')'); close >= 0)
            text = text.left(close);
        const QString longer = kubun + u' ' + text;
        // A name that does not fit is skipped whole, not shortened, and the second may still fit.
        // With f05 2 and the name "A(生保)" the result is "国保 生保", 5 of the 13 characters.
        if (longer.size() <= 13)
            kubun = longer;
    }
    // Removes the leading blank left when there is no kind and the trailing one an empty name
    // adds.
    return kubun.trimmed();
}

EarlierReceiptTexts ReadEarlierReceiptTexts(
    dao::Database& db, qint32 patId, const QDate& ym, const QString& pvdNo)
{
    EarlierReceiptTexts t;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT futan, kubun, kubunhikitugimode FROM t_med_bill_header "
                                              "WHERE pat_id=? AND ym<? AND pvd_no=? ORDER BY ym DESC"),
        dao::dbOpenSnapshot, 0, { patId, MonthToDbValue(ym), pvdNo });
    // Only the first row is used; the descending order makes it one of the latest earlier month.
    if (rs->Eof())
        return t;
    t.found = true;
    t.futan = rs->value(0).isNull() ? QString() : rs->value(0).toString();
    t.kubun = rs->value(1).isNull() ? QString() : rs->value(1).toString();
    t.carried = !rs->value(2).isNull() && rs->value(2).toInt() != 0;
    return t;
}

MedStatementForReceipt ReadMedStatementForReceipt(
    dao::Database& db, qint32 patId, const QDate& ym, const QString& pvdNo)
{
    MedStatementForReceipt s;
    auto st = db.OpenRecordset(QStringLiteral("SELECT id, f08, f16, pubrate, f94, f05, f06, f114, f116 FROM "
                                              "print_work01 WHERE "
                                              "pat_id=? AND f02=? AND pvd_no=? ORDER BY id"),
        dao::dbOpenSnapshot, 0, { patId, MonthToDbValue(ym), pvdNo });
    // When the month has several statements, the one with the lowest id is taken.
    if (st->Eof())
        return s;
    s.found = true;
    s.honninCode = st->value(QStringLiteral("f08"));
    s.rateTenths = st->value(QStringLiteral("f16"));
    s.pubRate = st->value(QStringLiteral("pubrate"));
    s.svcDays
        = st->value(QStringLiteral("f94")).isNull() ? QString() : st->value(QStringLiteral("f94")).toString();
    s.kubun = MedStatementKubun(st->value(QStringLiteral("f05")), st->value(QStringLiteral("f06")),
        st->value(QStringLiteral("f114")), st->value(QStringLiteral("f116")));
    const Value id = st->value(QStringLiteral("id"));
    QHash<int, Value> values;
    auto items = db.OpenRecordset(QStringLiteral("SELECT itemid, itemvalue FROM med_meisai WHERE id=?"),
        dao::dbOpenSnapshot, 0, { id });
    for (; !items->Eof(); items->MoveNext())
        values.insert(
            items->value(QStringLiteral("itemid")).toInt(), items->value(QStringLiteral("itemvalue")));
    // An item that is absent or holds no number gives nullopt, which the loop below turns into 0.
    const auto number = [&values](int item) -> std::optional<Currency> {
        const Value v = values.value(item);
        if (v.isNumber())
            return v.toCurrency();
        return std::nullopt;
    };
    for (const MedReceiptFeeRow& row : MedReceiptFeeRows()) {
        const Currency price = number(row.price).value_or(Currency());
        const Currency qty = row.count >= 0 ? number(row.count).value_or(Currency()) : Currency::fromInt(1);
        // For 管理療養費(2日目以降), which has no amount item, a price of 3000 and a count of 4 give 12000.
        // With a stored amount, price and count are only shown.
        const Currency amount = row.amount >= 0 ? number(row.amount).value_or(Currency())
                                                : price.times(qty, Rounding::HalfAwayFromZero);
        if (amount.isZero())
            continue;
        QString name = QString::fromUtf8(row.name);
        // Exactly 4,000 yen still keeps the name from the table.
        if (row.price == 23000 && amount > Currency::fromInt(4000))
            name = QStringLiteral("24時間対応体制加算");
        auto line = std::make_shared<clsMedBillForPatDetail>();
        // Number 0 and the absent owner are provisional: saving the receipt attaches its lines and
        // numbers them from 1.
        line->SetValues(0, false, name, price, qty, amount, false, {});
        s.lines.push_back(line);
    }
    return s;
}

// The order here is the order of the lines on the receipt. The 管理療養費 rows depart from the
// numbering below: the second takes its price from 21002 and its count from 21003. Rows with -1
// twice use their single item as price and amount.
const QList<MedReceiptFeeRow>& MedReceiptFeeRows()
{
    // Item ids: the statement code x 100 + 1 unit price, 2 count, 0 amount.
    static const QList<MedReceiptFeeRow> rows {
        { "基本療養費I(看護師等)", 11001, 11002, 11000 },
        { "基本療養費I(看護師等4日目以降)", 11101, 11102, 11100 },
        { "基本療養費I(准看護師)", 12001, 12002, 12000 },
        { "基本療養費I(准看護師4日目以降)", 12101, 12102, 12100 },
        { "基本療養費III(看護師等)", 13001, 13002, 13000 },
        { "基本療養費III(看護師等4日目以降)", 13101, 13102, 13100 },
        { "基本療養費III(准看護師)", 14001, 14002, 14000 },
        { "基本療養費III(准看護師4日目以降)", 14101, 14102, 14100 },
        { "難病等複数回訪問加算", 15001, 15002, 15000 },
        { "難病等複数回訪問加算", 15101, 15102, 15100 },
        { "緊急訪問看護加算", 16001, 16002, 16000 },
        { "長時間訪問看護加算", 17001, 17002, 17000 },
        { "乳幼児加算", 31001, 31002, 31000 },
        { "幼児加算", 32001, 32002, 32000 },
        { "複数名訪問看護加算(正看等)", 33001, 33002, 33000 },
        { "複数名訪問看護加算(准看)", 33101, 33102, 33100 },
        { "基本療養費II(保健師等)", 18001, 18002, 18000 },
        { "延長時間加算", 19001, 19002, 19000 },
        { "管理療養費(1日目)", 21001, -1, -1 },
        { "管理療養費(2日目以降)", 21002, 21003, -1 },
        { "24時間連絡体制加算", 23000, -1, -1 },
        { "重症者加算", 24000, -1, -1 },
        { "退院時共同指導加算", 25001, 25002, 25000 },
        { "退院支援指導加算", 26000, -1, -1 },
        { "在宅患者連携指導加算", 27000, -1, -1 },
        { "在宅患者緊急時等カンファレンス加算", 28001, 28002, 28000 },
        { "情報提供療養費", 30000, -1, -1 },
        { "後期高齢者終末期相談支援療養費", 40000, -1, -1 },
        { "ターミナルケア療養費", 50000, -1, -1 },
    };
    return rows;
}

QString MedStatementFutan(const Value& rateTenths, const Value& pubRate)
{
    const double rate = rateTenths.isNumber() ? rateTenths.toDouble() : 0;
    const double pub = pubRate.isNumber() ? pubRate.toDouble() : 0;
    // Rate 7 without public rate leaves 30, so "3割"; a public rate of 90 leaves 10, so "1割". When
    // both are missing the burden is 100, "10割".
    const int burden = WholeNumber<int>(100 - std::max(10 * rate, pub)).value_or(0);
    if (burden == 0)
        return {};
    // Dividing by 10.0 keeps half tenths: a burden of 5 gives "0.5割".
    return QString::number(burden / 10.0) + QStringLiteral("割");
}

} // namespace tvn::medical
