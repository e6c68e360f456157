/*
 * Builds a patient's medical statements and receipts for one office and month from the stored
 * visits. Conv2MedResultWithMedHist reads the sources and the insurance periods, checks that the
 * visits are covered, then runs one Assembly per period. Each Assembly gathers column values in
 * memory, counts and prices the fees, works out the shares and stores the statement, while all of
 * them update one receipt collection that is saved at the end. CreateMedBillForPat takes the same
 * path without saving statements. Problems of the data travel as text that begins with a bracket,
 * while database failures are thrown and become a DbFault at the outer functions.
 */
#include "medical/MedResult.h"

#include "common/Wareki.h"
#include "db/DbSession.h"
#include "db/ReportStat.h"
#include "masters/PubExpKinds.h"
#include "masters/modNursStat.h"
#include "medical/MedMeisai.h"

#include <QHash>
#include <array>
#include <stdexcept>

namespace tvn::medical {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// The callers compare with this text to tell "nothing to do" from a real problem, so it must be
// returned unchanged. It begins with a bracket like the problem texts.
const QString kNoServices = QStringLiteral("[サービス実績なし]");
const QString kUnknownKind = QStringLiteral("[保険種類が不明のため集計できません]");
constexpr int kStationField24Size = 255;

// The refusal of a month whose stored benefit shares cannot price it: each
// stored value once, in the order of the rows (null or blank as 未入力), the
// way to the field where the staff mend it, and the fixing of the month
// after the mend, which makes its statements and receipts, all named as the
// screens show them. The fixing screen lists a fixed month only with its
// unfixed-only box unticked, and then only the month its fields show, so the
// way names both; that holds in the fixing run as well, whose refused month
// is fixed when its long-term-care part was. One phrase a line, so that
// every box that shows it breaks its lines between phrases.
QString shareRefusal(const QList<Value>& stored, const QDate& month, MedMonthRead at)
{
    QStringList shown;
    for (const Value& v : stored) {
        // Null and blank values share one text here, so several such rows appear once in the list.
        const QString s
            = v.isNull() || v.toString().trimmed().isEmpty() ? QStringLiteral("未入力") : v.toString();
        if (!shown.contains(s))
            shown << s;
    }
    return QStringList { QStringLiteral("医療保険の給付割合が正しくありません。"),
        QStringLiteral("登録されている値：") + shown.join(u'、'),
        QStringLiteral("メインメニューの［利用者登録／修正］で利用者を選び、"),
        QStringLiteral("［詳細］を押して開く利用者情報修正の［医療保険］で、"),
        QStringLiteral("その値の行を選んで給付割合を0から10までの整数に直し、"),
        QStringLiteral("［更新］を押してください。"),
        QStringLiteral("そのあと、メインメニューの［実績確定／請求書出力］→"),
        QStringLiteral("［実績の集計］で対象年月を%1度にし、")
            .arg(FormatWareki(month, QStringLiteral("ggge年m月"))),
        QStringLiteral("「未確定の利用者だけを表示」のチェックを外して"),
        QStringLiteral("［検索］を押し、この利用者の「選択」欄にチェックを付けて、"),
        at == MedMonthRead::Fixing
            ? QStringLiteral("［実績確定・集計］をもう一度押してください。")
            : QStringLiteral("［実績確定・集計］を押すと、領収書データが作成されます。") }
        .join(kCrLf);
}

QDate firstOf(const QDate& d)
{
    return QDate(d.year(), d.month(), 1);
}

// Null becomes an empty string, so values can be joined and tested for emptiness without a null
// check at each place.
QString text(const Value& v)
{
    return v.isNull() ? QString() : v.toString();
}

Value wholeYen(Currency c)
{
    return Value(c);
}

// amount x num / den, rounded half away from zero to whole yen.
Currency shareOf(Currency amount, std::int64_t num, std::int64_t den)
{
    // Works on raw units and rounds once, at the end. For 8325 yen and 30/100 the quotient is
    // 2497.5, which gives 2498. The 128-bit products keep the multiplication from overflowing 64
    // bits.
    return Currency::fromInt(divideRounded(
        __int128(amount.raw()) * num, __int128(den) * Currency::Scale, Rounding::HalfAwayFromZero));
}

// A fault of the statement run as its bracketed answer.
QString bracketed(const db::DbFault& fault)
{
    // A fault with kMedNoPubExpError carries a message written for the staff and stands alone;
    // others get the error prefix. The leading bracket is what callers test to tell a problem from
    // a list of statement ids.
    const QString prefix
        = fault.number == kMedNoPubExpError ? QString() : QStringLiteral("エラーが発生しました：");
    return u'[' + prefix + fault.message + u']';
}

using Row = QHash<QString, Value>; // column (lower case) to value

Row readRow(const dao::Recordset& rs)
{
    Row row;
    // Keys are lower case whatever the database reports, so every lookup in a Row must use a
    // lower-case name. A column that isn't there reads as a null value.
    for (int i = 0; i < rs.fieldCount(); ++i)
        row.insert(rs.fieldName(i).toLower(), rs.value(i));
    return row;
}

// Keeps "no such row" (nullopt) apart from "the row holds null". CarriedMedFieldValue depends on
// that difference when it picks its source.
std::optional<Value> valueIn(const std::optional<Row>& row, const QString& column)
{
    if (!row)
        return std::nullopt;
    return row->value(column);
}

// What one patient, office and month of statements is built from.
struct Sources {
    std::optional<Row> patient;
    QList<qint32> thisMonth; // the month's statements, in the order they were added
    std::optional<Row> earlier; // the latest statement of an earlier month
    QList<MedVisitRow> visits;
};

Sources openSources(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& first)
{
    Sources s;
    {
        auto rs = db.OpenRecordset(
            QStringLiteral("SELECT * FROM m_insd WHERE pat_id=?"), dao::dbOpenSnapshot, 0, { patId });
        if (!rs->Eof())
            s.patient = readRow(*rs);
    }
    // The order by id matters: statements are matched to the insurance periods by position, so a
    // rerun overwrites the same rows in the same order.
    for (auto rs = db.OpenRecordset(
             QStringLiteral("SELECT id FROM print_work01 WHERE f00=? AND pvd_no=? AND f02=? ORDER BY id"),
             dao::dbOpenSnapshot, 0, { patId, pvdNo, DateValue(first) });
         !rs->Eof(); rs->MoveNext())
        s.thisMonth.append(qint32(rs->value(0).toInt()));
    {
        auto rs
            = db.OpenRecordset(QStringLiteral("SELECT * FROM print_work01 WHERE f00=? AND pvd_no=? AND f02<? "
                                              "ORDER BY f02 DESC, id DESC"),
                dao::dbOpenSnapshot, 0, { patId, pvdNo, DateValue(first) });
        // Sorted newest month first, and by highest id within a month, so the first row alone is
        // the wanted one.
        if (!rs->Eof())
            s.earlier = readRow(*rs);
    }
    // Rethrown as an exception so that a failed read ends the whole run and isn't taken for an
    // empty month, which would delete the stored statements.
    if (const db::DbFault f = ReadMedVisitRows(db, patId, pvdNo, first, s.visits); f.isFault())
        throw dao::Error(f.number, f.message);
    return s;
}

// Whether the medical half has anything to do for the patient, office and
// month: a medical visit of the days the month's statements read (from the
// week before the month, as ReadMedVisitRows reads them, to its last day), a
// statement or a receipt of the month. One query: without any of them the
// answer is "no services" and nothing is read or written, as the full pass
// would end after reading the sources and deleting nothing.
bool hasMedicalWork(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& first)
{
    const Value month = DateValue(first);
    auto rs = db.OpenRecordset(
        QStringLiteral(
            "SELECT EXISTS (SELECT 1 FROM t_svc_result WHERE pat_id=? AND pvd_no=? AND "
            "svc_type_cd='00' AND plan_date BETWEEN ? AND ?) OR EXISTS (SELECT 1 FROM print_work01 "
            "WHERE f00=? AND pvd_no=? AND f02=?) OR EXISTS (SELECT 1 FROM t_med_bill_header WHERE "
            "pvd_no=? AND pat_id=? AND ym=?)"),
        dao::dbOpenSnapshot, 0,
        { patId, pvdNo, Value(DateTime::fromDate(first.addDays(-7))),
            Value(DateTime::fromDate(first.addMonths(1).addDays(-1))), patId, pvdNo, month, pvdNo, patId,
            month });
    // A SELECT of EXISTS terms alone yields exactly one row, so no end-of-rows test is needed.
    return rs->value(0).toInt() != 0;
}

// Two separate deletes, so the caller has to hold a transaction around the call, as both callers
// do; otherwise a failure between them would leave a statement without its items.
void deleteStatement(dao::Database& db, qint32 id)
{
    db.Execute(QStringLiteral("DELETE FROM med_meisai WHERE id=?"), dao::dbFailOnError, { id });
    db.Execute(QStringLiteral("DELETE FROM print_work01 WHERE id=?"), dao::dbFailOnError, { id });
}

// The instruction columns by kind (hist_type 0 to 3) and position.
const std::array<QList<std::pair<int, int>>, 4> kInstructionColumns { {
    { { 27, 28 }, { 125, 126 } },
    { { 29, 30 }, { 123, 124 }, { 135, 136 } },
    { { 127, 128 }, { 129, 130 } },
    { { 131, 132 }, { 133, 134 }, { 137, 138 } },
} };

QString f(int n)
{
    // Pads to two digits: 5 gives "f05" and 114 gives "f114". The padding must match the column
    // names of print_work01.
    return QStringLiteral("f%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The statement of one insurance period being built: the values to write
// over the stored row (or a new one).
class Assembly {
public:
    Assembly(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& first,
        const masters::MedInsPtr& period, clsMedBillForPatHeaderCollection& bills, bool save,
        std::optional<qint32> existing, const Sources& src)
        : db_(db)
        , patId_(patId)
        , pvdNo_(pvdNo)
        , first_(first)
        , period_(period)
        , bills_(bills)
        , save_(save)
        , existingId_(existing)
        , src_(src)
    {
    }

    QString run();

private:
    // Looks at the value about to be written first, then at the stored row. Later steps thus see
    // what earlier ones put, and a new statement reads as null where nothing was put.
    Value cur(const QString& column) const
    {
        const auto it = set_.constFind(column);
        if (it != set_.cend())
            return *it;
        return own_ ? own_->value(column) : Value();
    }
    void put(const QString& column, const Value& v) { set_.insert(column, v); }
    Value patient(const QString& column) const
    {
        return src_.patient ? src_.patient->value(column) : Value();
    }
    void carry(const QString& column, const QString& patientColumn);
    void instructions();
    QString header();
    void office();
    qint32 store();

    dao::Database& db_;
    qint32 patId_;
    QString pvdNo_;
    QDate first_;
    masters::MedInsPtr period_;
    // Shared by all periods of the month; each run changes the receipts in it, and the outer
    // function saves them after the last period.
    clsMedBillForPatHeaderCollection& bills_;
    bool save_;
    std::optional<qint32> existingId_;
    const Sources& src_;

    std::optional<Row> own_;
    // Columns to write. A column that never gets here keeps its stored value, so clearing a field
    // takes an explicit null.
    Row set_;
    // Counted in header(), which runs only when the patient row was found; the items, visit days
    // and public-expense columns depend on it afterwards.
    int pubCount_ = 0;
    bool single_ = false;
    // Filled by instructions() from kinds 1 and 3 and handed to the fee count, so instructions()
    // has to run first.
    QList<QPair<QDate, QDate>> special_;
};

void Assembly::carry(const QString& column, const QString& patientColumn)
{
    std::optional<Value> p;
    // Left as nullopt when the field has no patient column or the patient row is missing, so the
    // choice moves on to the statement's own value.
    if (!patientColumn.isEmpty() && src_.patient)
        p = patient(patientColumn);
    put(column,
        CarriedMedFieldValue(patientColumn, p,
            own_ ? std::optional<Value>(own_->value(column)) : std::nullopt, valueIn(src_.earlier, column)));
}

void Assembly::instructions()
{
    for (const auto& kind : kInstructionColumns)
        for (const auto& [from, to] : kind) {
            put(f(from), Value());
            put(f(to), Value());
        }
    std::array<int, 4> seen {};
    for (auto rs = db_.OpenRecordset(
             QStringLiteral("SELECT hist_type, valid_from, valid_thru FROM m_med_sijisho_hist WHERE pat_id=? "
                            "AND valid_from<? AND valid_thru>=? ORDER BY valid_from, valid_thru"),
             dao::dbOpenSnapshot, 0, { patId_, DateValue(first_.addMonths(1)), DateValue(first_) });
         !rs->Eof(); rs->MoveNext()) {
        const int kind = int(rs->value(0).toInt());
        if (kind < 0 || kind > 3)
            continue;
        // Each kind counts its own position, so its first row by start date fills the first pair.
        // Kinds 0 and 2 have two pairs and kinds 1 and 3 have three; rows beyond that are skipped.
        const int pos = seen[size_t(kind)]++;
        if (pos >= kInstructionColumns[size_t(kind)].size())
            continue;
        const auto [from, to] = kInstructionColumns[size_t(kind)][pos];
        put(f(from), rs->value(1));
        put(f(to), rs->value(2));
        if (kind == 1 || kind == 3) {
            const auto a = rs->value(1).toDate();
            const auto b = rs->value(2).toDate();
            // A period enters the list only with both dates present, since the fee count receives
            // it as a closed pair.
            if (a && b)
                special_.append({ a->date(), b->date() });
        }
    }
}

// The insurance header and the public-expense labels; "" or the problem of
// the data: an insurance kind that cannot be told, a public expense whose
// kind is not in the masters.
QString Assembly::header()
{
    const masters::clsMedIns& ins = *period_;
    put(f(15), ins.MedInsrNo);
    put(f(17), ins.MedInsdNo);
    put(QStringLiteral("med_insr_nm"), ins.MedInsrNm);
    put(f(9), QStringLiteral("-"));
    put(f(12), QStringLiteral("-"));
    const int kind = MedInsKind(ins.MedInsType);
    // The columns put so far do no harm, because a returned problem ends run() before anything is
    // stored.
    if (kind == 0)
        return kUnknownKind;
    put(f(5), kind);
    put(f(6), MedInsMarker(ins.MedInsType));
    // Emptied before the loop below, so a public expense that no longer applies doesn't linger
    // from the stored row.
    for (int n : { 10, 11, 13, 14, 89, 91, 114, 115, 116, 117 })
        put(f(n), Value());
    int rate = 0;
    const masters::clsMedPubExpList& list = ins.MedPubExpList();
    for (int p = 0; p < 2; ++p) {
        const masters::PubExpPtr e = list.MedPubExp(p);
        // The expenses are taken as a run without gaps: the first missing one ends the count, and
        // anything from the third on has no column on the statement.
        if (!e)
            break;
        ++pubCount_;
        put(f(p == 0 ? 10 : 11), e->PubExpFutanshaNo());
        put(f(p == 0 ? 13 : 14), e->PubExpJukyuushaNo());
        // Kinds 1 and 3 need the label from the master and stop without it. The other kinds go
        // through GetMedPubExpName, which builds a name if the master has no row, and write it to
        // both label columns.
        if (kind == 1 || kind == 3) {
            const std::optional<QString> label = GetMedPubExpLabel(db_, e->PubExpNo);
            if (!label)
                return QStringLiteral("[公費の種類(%1)が見つかりません]").arg(e->PubExpNo);
            put(f(p == 0 ? 114 : 116), *label);
        } else {
            const QString name = GetMedPubExpName(db_, e->PubExpNo, 1);
            put(f(p == 0 ? 114 : 116), name);
            put(f(p == 0 ? 115 : 117), name);
        }
        // Keeps the highest rate of the expenses: 80 and 100 give 100, and no expense gives 0.
        rate = std::max(rate, e->PubExpRate);
    }
    put(QStringLiteral("pubrate"), rate);
    single_ = kind == 3;
    put(f(7), MedPayerCount(single_, pubCount_));
    // With kind 3 and exactly one public expense there is no insurer to print, so the numbers put
    // at the start are replaced by empty text. With no expense the payer count is 0 and they stay.
    if (single_ && MedPayerCount(single_, pubCount_) == 1) {
        put(f(15), QString());
        put(f(17), QString());
    }
    put(f(8), MedPersonClass(ins.MedInsSelfFlg));
    return {};
}

void Assembly::office()
{
    auto rs = db_.OpenRecordset(
        QStringLiteral(
            "SELECT pref_no, svc00_station_cd, pvd_address, pvd_nm, pvd_tel FROM m_pvd WHERE pvd_no=?"),
        dao::dbOpenSnapshot, 0, { pvdNo_ });
    // Without an office row the columns aren't touched, so a rewritten statement keeps its earlier
    // office data.
    if (rs->Eof())
        return;
    // The first two characters of the office number give the prefecture; the master's column
    // serves only when they are blank.
    const QString pref = pvdNo_.left(2);
    put(f(3), pref.trimmed().isEmpty() ? text(rs->value(0)) : pref);
    put(f(4), rs->value(1));
    // Address, name and telephone number on three lines. The cut at 255 characters counts the line
    // breaks too, so a long address can push out the end of the telephone number.
    put(f(24),
        (text(rs->value(2)) + kCrLf + text(rs->value(3)) + kCrLf + text(rs->value(4)))
            .left(kStationField24Size));
}

// Writes the row and answers its id.
qint32 Assembly::store()
{
    // An id of -1 stands for a new statement: it is meant to match nothing, so the empty result
    // leads to AddNew. The key columns are written just in that branch; an existing row keeps its
    // own.
    auto rs = db_.OpenRecordset(QStringLiteral("SELECT * FROM print_work01 WHERE id=?"), dao::dbOpenDynaset,
        0, { existingId_.value_or(-1) });
    if (rs->Eof()) {
        rs->AddNew();
        rs->setValue(QStringLiteral("pvd_no"), pvdNo_);
        rs->setValue(QStringLiteral("f00"), patId_);
        rs->setValue(QStringLiteral("pat_id"), patId_);
        rs->setValue(QStringLiteral("f02"), DateValue(first_));
    } else {
        rs->Edit();
    }
    // Read after AddNew or Edit and before Update, while the recordset stands on the row being
    // written. The caller needs this id for the item rows.
    const qint32 id = qint32(rs->value(QStringLiteral("id")).toInt());
    for (auto it = set_.cbegin(); it != set_.cend(); ++it)
        rs->setValue(it.key(), *it);
    rs->Update();
    return id;
}

// Answers the statement id as text, or a bracketed problem. The order of the steps matters: stored
// row, then carried fields, then header, fee count, shares, and storing last, so an early return
// leaves the stored statement as it was.
QString Assembly::run()
{
    if (src_.visits.isEmpty())
        return kNoServices;
    const bool isNew = !existingId_;
    if (existingId_) {
        auto rs = db_.OpenRecordset(QStringLiteral("SELECT * FROM print_work01 WHERE id=?"),
            dao::dbOpenSnapshot, 0, { *existingId_ });
        // The id came from the list read earlier, so a missing row means it was deleted since.
        // Throwing ends the run, where store() would quietly add a new row.
        if (rs->Eof())
            throw dao::Error(3021, QStringLiteral("明細書(%1)が見つかりません").arg(*existingId_));
        own_ = readRow(*rs);
    }
    const DateTime periodStart = period_->StartDate();
    const MedBillHeaderPtr receipt = bills_.Header(periodStart);

    // These fields are taken from the patient once, when the statement is new. On a rerun the
    // stored values stay, and just an empty address is filled in again.
    if (isNew) {
        put(f(76), patient(QStringLiteral("visit_end_reason")));
        put(f(77), patient(QStringLiteral("dead_time")));
        put(f(95), text(patient(QStringLiteral("pat_address"))));
    } else if (text(cur(f(95))).isEmpty()) {
        put(f(95), text(patient(QStringLiteral("pat_address"))));
    }
    put(f(71), patient(QStringLiteral("visit_start")));
    put(f(72), patient(QStringLiteral("visit_end")));

    static const std::array<std::pair<int, const char*>, 4> kPatientTexts { {
        { 25, "bodysoul" },
        { 26, "disease" },
        { 78, "facility_nm" },
        { 79, "doctor_nm" },
    } };
    // Carried fields go in before the patient block, which tests them through cur() and fills
    // those still empty on a new statement.
    for (const auto& [n, column] : kPatientTexts)
        carry(f(n), QString::fromLatin1(column));
    for (const char* column :
        { "f81", "f82", "tokki1", "tokki2", "tokki6", "tokki3", "tokki4", "f22", "f92" })
        carry(QString::fromLatin1(column), QString());
    // The same name serves as statement column and patient column, so the patient's value comes
    // first and the stored ones are the fallback.
    carry(QStringLiteral("kijunkokuji2_1"), QStringLiteral("kijunkokuji2_1"));
    carry(QStringLiteral("kijunkokuji2_1_cd"), QStringLiteral("kijunkokuji2_1_cd"));

    std::optional<QDate> birthday;
    if (src_.patient) {
        put(f(1), patient(QStringLiteral("pat_cd")));
        put(f(18), patient(QStringLiteral("pat_nm")));
        put(f(19), patient(QStringLiteral("pat_sex")));
        put(f(20), patient(QStringLiteral("pat_birthday")));
        put(f(21), patient(QStringLiteral("pat_birthday")));
        if (const auto b = patient(QStringLiteral("pat_birthday")).toDate())
            birthday = b->date();
        const Value shokumu = patient(QStringLiteral("shokumu"));
        // Null leaves the stored text as it is, 0 writes an empty text, 1 to 3 write their label,
        // and any other number empties the field.
        if (!shokumu.isNull()) {
            static const std::array<const char*, 4> kShokumu { "", "1 職上", "2 下３", "3 通災" };
            const std::int64_t k = shokumu.toInt();
            put(f(23), k >= 0 && k <= 3 ? Value(QString::fromUtf8(kShokumu[size_t(k)])) : Value());
        }
        if (isNew) {
            if (text(cur(f(25))).isEmpty())
                put(f(25), text(patient(QStringLiteral("bodysoul"))));
            // Reached with an effect only if the carried text was empty. The three line breaks
            // match what CarriedMedFieldValue appends to a disease text.
            if (text(cur(f(26))).isEmpty())
                put(f(26), text(patient(QStringLiteral("disease"))) + kCrLf + kCrLf + kCrLf);
        }
        instructions();
        if (isNew) {
            if (text(cur(f(78))).isEmpty())
                put(f(78), text(patient(QStringLiteral("facility_nm"))));
            if (text(cur(f(79))).isEmpty())
                put(f(79), text(patient(QStringLiteral("doctor_nm"))));
        }
        // Runs inside the patient block because it needs nothing else first, but its results
        // (pubCount_ and single_) steer everything below.
        if (QString problem = header(); !problem.isEmpty())
            return problem;
    }
    office();

    masters::NursStatMonth levels;
    const QString level = masters::GetNursStat(db_, patId_, DateTime::fromDate(first_), nullptr, &levels);
    // The level can be empty for good reason, so a failure shows only in the fault text. It is
    // thrown to keep it from passing as "no level".
    if (!levels.fault.isEmpty())
        throw std::runtime_error(levels.fault.toStdString());
    const bool specialArea = IsMedSpecialArea(patient(QStringLiteral("med_sp_area")));

    // Carries the inputs into CountMedFeeItems and its results back: counts, visit days, marks,
    // notes and problems. It also holds a pointer to the shared receipts, so it must not outlive
    // them.
    MedEvalContext ctx;
    ctx.month = first_;
    ctx.period = period_;
    ctx.specialArea = specialArea;
    ctx.receipts = &bills_;
    ctx.hasSpecialInstructions = !special_.isEmpty();
    ctx.specialInstructionPeriods = special_;
    if (const db::DbFault fault = CountMedFeeItems(src_.visits, ctx); fault.isFault())
        return bracketed(fault);
    // Tested before the problems, so a period without visits is passed over even if something was
    // noted while counting.
    if (ctx.visitDays == 0 && !ctx.hasStationVisits)
        return kNoServices;
    if (!ctx.problems.isEmpty())
        return QStringLiteral("[サービス内容詳細にエラー]") + ctx.problems;

    // Remarks.
    if (!level.isEmpty() && level > u"01")
        put(QStringLiteral("tokki5"), QStringLiteral("⑤ 介"));
    if (specialArea)
        put(QStringLiteral("tokki4"),
            QStringLiteral("④ 特地\t") + text(patient(QStringLiteral("med_how_long"))) + u' '
                + text(patient(QStringLiteral("pat_address"))));
    if (const QString& sameDay = ctx.specialNotes[6]; !sameDay.isEmpty())
        put(QStringLiteral("tokki7"), QStringLiteral("⑦ 同一日\t") + sameDay);

    // Items.
    MedMeisaiTotals totals;
    // The id is still unknown here for a new statement, so the rows are built under id 0 and
    // copied to a MedMeisaiRows with the real id when saving.
    MedMeisaiRows items;
    WriteMedMeisaiLines(items, ctx.counts, pubCount_, specialArea, totals);
    put(QStringLiteral("f3001"), ctx.destinations[0]);
    put(QStringLiteral("f3002"), ctx.destinations[1]);
    put(QStringLiteral("f3003"), ctx.destinations[2]);

    put(f(94), ctx.dayMarks);
    // With kind 3 there is no insurance part, so the insurance visit days and the benefit rate
    // further down stay empty.
    put(f(73), single_ ? Value() : Value(ctx.visitDays));
    put(f(74), pubCount_ >= 1 ? Value(ctx.pubExpVisitDays.value(0)) : Value());
    put(f(75), pubCount_ >= 2 ? Value(ctx.pubExpVisitDays.value(1)) : Value());
    put(f(16), single_ ? Value() : Value(period_->MedInsRate));

    // Claims and burdens.
    MedShareInput in;
    in.medInsType = period_->MedInsType;
    in.medInsSelfFlg = period_->MedInsSelfFlg;
    in.medInsRate = period_->MedInsRate;
    // A missing limit leaves the field without a value, which the share calculation treats as "no
    // limit".
    if (const Value k = period_->KougakuRyouyouhi(); !k.isNull())
        in.highCostLimit = k.toCurrency();
    const masters::clsMedPubExpList& list = period_->MedPubExpList();
    for (int p = 0; p < list.Count(); ++p)
        if (const masters::PubExpPtr e = list.MedPubExp(p)) {
            MedShareExp x;
            x.pubExpNo = e->PubExpNo;
            x.rate = e->PubExpRate;
            // Without the flag the share stays unset, which is different from a share of 0: in
            // ComputeMedShares a set share can lower the burden to 0, an unset one has no effect.
            if (e->PubExpPatShareFlag())
                x.patShare = e->PubExpPatShareNZ();
            in.pubExps.append(x);
        }
    in.total = totals.amount;
    in.pub1 = totals.pubExp1;
    in.pub2 = totals.pubExp2;
    // Only a limit above zero lowers the receipt's cap. The receipt may be missing, so it is
    // tested before it is used.
    if (in.highCostLimit && *in.highCostLimit > Currency() && receipt)
        LowerReceiptCap(*receipt, *in.highCostLimit);
    const MedShareResult r = ComputeMedShares(in);
    put(f(84), r.f84);
    put(f(85), r.f85);
    put(f(86), Value());
    put(f(87), Value());
    put(f(88), r.f88);
    put(f(89), r.f89);
    put(f(90), r.f90);
    put(f(91), r.f91);

    qint32 id = existingId_.value_or(0);
    // Row, items and report status are written in one transaction, so a statement never appears
    // without its items. The items come after store() because they need its id.
    if (save_) {
        dao::Transaction step(db_, "medical/statement");
        id = store();
        MedMeisaiRows stored(id);
        stored.items() = items.items();
        // Store answers a fault and doesn't throw, so it is turned into an exception here; that
        // skips the commit.
        if (const db::DbFault fault = stored.Store(db_); fault.isFault())
            throw dao::Error(fault.number, fault.message);
        db::WriteReportStat(db_, db::kReportMedResult, patId_, DateTime::fromDate(first_), 1, true, nullptr);
        step.commit();
    }
    // Links the receipt to its statement after the commit. When a new statement wasn't saved the
    // id is 0 and the link is emptied.
    if (receipt)
        receipt->MBH_MeisaishoID = id > 0 ? Value(id) : Value();
    // Without saving, a new statement answers "0". That has no bracket, so the callers still take
    // the period as done.
    return QString::number(id);
}

void loadBills(dao::Database& db, clsMedBillForPatHeaderCollection& bills, qint32 patId, const QDate& first,
    const QString& pvdNo, const masters::clsMedInsList& periods)
{
    // The collection gets its key first, since loading depends on it, and the insurance data last,
    // because they apply to the receipts just loaded.
    bills.InitClass(patId, DateTime::fromDate(first), pvdNo);
    if (const MedBillOutcome o = bills.LoadFromDB(db); o.failed())
        throw dao::Error(o.fault.number, o.fault.message);
    bills.SetInsInfo(periods);
}

} // namespace

// Three outcomes: empty text when the periods are read, an exception when the database failed, and
// a refusal text when the stored shares can't be used. The text has no bracket yet; the fixing run
// adds it.
QString ReadMedPeriodsOfMonth(
    dao::Database& db, masters::clsMedInsList& periods, qint32 patId, const QDate& month, MedMonthRead at)
{
    db::DbFault failure;
    if (periods.InitClass(db, patId, DateTime::fromDate(firstOf(month)), &failure))
        return {};
    if (failure.isFault())
        throw dao::Error(failure.number, failure.message);
    return shareRefusal(periods.RefusedShares(), firstOf(month), at);
}

int MedInsKind(const QString& medInsType)
{
    bool ok = false;
    const int n = medInsType.trimmed().toInt(&ok);
    if (!ok || n <= 0)
        return 0;
    // The remainder by 8 drops the marker bit: 9 gives 1 and 12 gives 4. Values such as 5 or 8
    // leave 5 and 0, which answer 0 for unknown, as does text that isn't a positive number.
    const int k = n % 8;
    return k >= 1 && k <= 4 ? k : 0;
}

int MedInsMarker(const QString& medInsType)
{
    bool ok = false;
    const int n = medInsType.trimmed().toInt(&ok);
    if (!ok)
        return 0;
    // Bit 4 is tested before bit 8, so 12 answers 1, 9 answers 2 and 3 answers 0.
    if (n & 4)
        return 1;
    if (n & 8)
        return 2;
    return 0;
}

int MedPayerCount(bool single, int pubExpCount)
{
    // For a single statement the first public expense takes the insurer's place. One expense gives
    // 1 payer there but 2 otherwise; a single statement without expenses gives 0, and the result
    // never exceeds 3.
    const int extra = single ? pubExpCount - 1 : pubExpCount;
    if (extra < 0)
        return 0;
    return extra == 0 ? 1 : extra == 1 ? 2 : 3;
}

int MedPersonClass(const QString& medInsSelfFlg)
{
    static const QStringList kFlags { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
        QStringLiteral("4"), QStringLiteral("5") };
    // indexOf answers -1 for an unknown flag, so adding 1 gives 0 for that and 1 to 5 for the
    // known flags.
    return int(kFlags.indexOf(medInsSelfFlg)) + 1;
}

QString MedPubExpShortName(int lawNo, int mode)
{
    // Both valid modes give the same names; any other mode, like an unknown law number, gives an
    // empty text.
    if (mode != 1 && mode != 2)
        return {};
    static const QHash<int, QString> kNames {
        { 11, QStringLiteral("結35") },
        { 12, QStringLiteral("生保") },
        { 13, QStringLiteral("戦傷療養") },
        { 14, QStringLiteral("戦傷更正") },
        { 15, QStringLiteral("身障更正") },
        { 16, QStringLiteral("育成医療") },
        { 18, QStringLiteral("原爆認定") },
        { 19, QStringLiteral("原爆一般") },
        { 21, QStringLiteral("精32") },
        { 51, QStringLiteral("特定疾患") },
        { 52, QStringLiteral("小児特疾") },
        { 53, QStringLiteral("児童精神") },
        { 81, QStringLiteral("地方原爆") },
    };
    return kNames.value(lawNo);
}

std::optional<QString> GetMedPubExpLabel(dao::Database& db, int pubExpNo)
{
    auto rs = db.OpenRecordset(
        QStringLiteral(
            "SELECT law_no, pub_exp_snm, pub_exp_nm FROM m_pub_exp WHERE ins_type='2' AND pub_exp_no=?"),
        dao::dbOpenSnapshot, 0, { pubExpNo });
    if (rs->Eof())
        return std::nullopt;
    const QString shortName = text(rs->value(1));
    // The short name is preferred and the full name fills in when it is empty. Law number 12 with
    // the short name 生保 gives "12(生保)".
    return text(rs->value(0)) + u'(' + (shortName.isEmpty() ? text(rs->value(2)) : shortName) + u')';
}

// Unlike GetMedPubExpLabel it always answers a text: without a master row it looks up the law
// number and adds the built-in short name, which may leave the parentheses empty.
QString GetMedPubExpName(dao::Database& db, int pubExpNo, int mode)
{
    if (std::optional<QString> label = GetMedPubExpLabel(db, pubExpNo))
        return *label;
    masters::LoadPubExpTable(db);
    const int lawNo = masters::GetPubExpLawNo(db, 2, pubExpNo);
    return QString::number(lawNo) + u'(' + MedPubExpShortName(lawNo, mode) + u')';
}

// Works purely on its input, so both the saving and the receipt-only run get the same figures.
// Fields left null mean an empty column, which is not the same as 0 yen.
MedShareResult ComputeMedShares(const MedShareInput& in)
{
    MedShareResult r;
    const bool single = MedInsKind(in.medInsType) == 3;
    // The statement has columns for two public expenses, so further entries in the list are
    // ignored.
    const int n = int(std::min<qsizetype>(in.pubExps.size(), 2));
    r.f84 = single ? Value() : wholeYen(in.total);
    r.f88 = n >= 1 ? wholeYen(in.pub1) : Value();
    r.f90 = n == 2 ? wholeYen(in.pub2) : Value();
    if (in.highCostLimit && *in.highCostLimit > Currency()) {
        const Currency k = *in.highCostLimit;
        // The benefit rate counts in tenths, so 7 leaves the patient 30 percent. A total of 300000
        // gives 90000; with a limit of 80100 that sets f85 to 80100 and marks the result as
        // capped. Below the limit f85 stays empty.
        const Currency b = shareOf(in.total, 100 - 10 * in.medInsRate, 100);
        if (b >= k) {
            r.f85 = wholeYen(k);
            r.capped = true;
        }
    }
    for (int p = 0; p < n; ++p) {
        const MedShareExp& e = in.pubExps[p];
        // With kind 3 the first expense is figured on the whole total and the second on the part
        // of the first. Otherwise each works on its own part.
        const Currency base = single ? (p == 0 ? in.total : in.pub1) : (p == 0 ? in.pub1 : in.pub2);
        const bool hasShare = e.patShare && !e.patShare->isZero();
        Value column;
        // The expense covers everything, so the patient pays at most a fixed share. No share, or a
        // share of 0, leaves the column empty.
        if (e.rate > 99) {
            if (single) {
                column = hasShare ? wholeYen(*e.patShare) : Value();
            } else if (hasShare) {
                // The fixed share can't exceed what the insurance leaves over: 50000 yen at rate 7
                // leaves 15000, so a share of 5000 stands and one of 20000 is cut to 15000.
                const Currency s = shareOf(base, 10 - in.medInsRate, 10);
                column = wholeYen(std::min(s, *e.patShare));
            }
        } else {
            // The better of the two rates counts. With insurance at 7, an expense of 80 leaves 20
            // percent of the base, while one of 50 is lifted to 70 and leaves 30.
            const int rate = std::max(e.rate, 10 * in.medInsRate);
            Currency s = shareOf(base, 100 - rate, 100);
            const bool tensByKind = e.pubExpNo == 5401 || e.pubExpNo == 5402;
            const bool tensByPerson
                = (e.pubExpNo == 2102 || e.pubExpNo == 1502 || e.pubExpNo == 1601 || e.pubExpNo == 2401)
                && (in.medInsType == u"3" || in.medInsSelfFlg == u"3" || in.medInsSelfFlg == u"4");
            // Applied before the fixed share is compared, so the share itself isn't changed by it.
            // Numbers 5401 and 5402 qualify for everyone, the other four only for the listed
            // insurance type or person flags.
            if (r.capped && (tensByKind || tensByPerson))
                s = tensHalfAwayFromZero(s);
            // Here a set share of 0 does count and brings the burden to 0, unlike in the branch
            // for full coverage.
            column = wholeYen(e.patShare ? std::min(s, *e.patShare) : s);
        }
        (p == 0 ? r.f89 : r.f91) = column;
    }
    return r;
}

void LowerReceiptCap(clsMedBillForPatHeader& receipt, Currency limit)
{
    // Only ever lowers the cap: one of 57600 stays when the limit is 80100. The flag is tested
    // first, so an unset cap isn't read but takes the limit. The insured lines are recalculated
    // after the change because their amounts depend on it.
    if (!receipt.MBH_JikoFutanFlg() || receipt.MBH_JikoFutan().toCurrency() > limit) {
        receipt.setMBH_JikoFutan(Value(limit));
        receipt.CalcKingaku(kInsuredLines);
    }
}

QString CarriedMedFieldValue(const QString& patientColumn, const std::optional<Value>& patientValue,
    const std::optional<Value>& ownValue, const std::optional<Value>& earlierValue)
{
    if (!patientColumn.isEmpty() && patientValue) {
        QString v = text(*patientValue);
        // A copy is stripped for the test, so the text itself keeps its line breaks. A value made
        // up of nothing but line breaks counts as empty, while spaces count as content.
        if (!QString(v).remove(kCrLf).isEmpty()) {
            if (patientColumn.compare(QStringLiteral("disease"), Qt::CaseInsensitive) == 0)
                v += kCrLf + kCrLf + kCrLf;
            return v;
        }
    }
    // An existing statement's own value wins even when it is empty, so a field the staff cleared
    // isn't refilled from an earlier month.
    if (ownValue)
        return text(*ownValue);
    if (earlierValue)
        return text(*earlierValue);
    return {};
}

// Answers the first day that no insurance covers and stops there. Visits before the month are
// passed over, since the source rows also reach back into the week before.
db::DbFault CheckMedCoverage(
    const QList<MedVisitRow>& rows, const masters::clsMedInsList& periods, const QDate& month)
{
    const QDate first = firstOf(month);
    QDate last;
    for (const MedVisitRow& row : rows) {
        if (!row.planDate.isValid())
            return db::DbFault(kMedNoPubExpError,
                QStringLiteral("開始日の特定できないサービスに登録があるため集計できません。"));
        // Rows of the day just checked are skipped to save work. If the rows weren't in date
        // order, a day would merely be checked again.
        if (row.planDate == last || row.planDate < first)
            continue;
        last = row.planDate;
        const DateTime day = DateTime::fromDate(row.planDate);
        bool covered = false;
        bool inSingle = false;
        for (int i = 0; i < periods.Count() && !covered; ++i) {
            const masters::MedInsPtr p = periods.MedIns(i);
            if (!p || row.planDate < p->StartDate().date() || row.planDate > p->EndDate().date())
                continue;
            // Any other type covers the day by itself. Type "3" needs a public expense valid on
            // that very day, so the search goes on through its list and then through the remaining
            // periods.
            if (p->MedInsType != u"3") {
                covered = true;
                continue;
            }
            inSingle = true;
            const masters::clsMedPubExpList& list = p->MedPubExpList();
            for (int j = 0; j < list.Count() && !covered; ++j)
                if (const masters::PubExpPtr e = list.MedPubExp(j); e && e->PubExpFlag(day))
                    covered = true;
        }
        if (!covered) {
            // The message depends on whether a type "3" period was met: then the public expense
            // alone is missing, otherwise insurance or public expense.
            const QString reason = inSingle
                ? QStringLiteral("公費情報が設定されていないため集計できません。")
                : QStringLiteral("保険または公費情報が設定されていないため集計できません。");
            return db::DbFault(kMedNoPubExpError,
                reason + QStringLiteral("(%1月%2日)").arg(row.planDate.month()).arg(row.planDate.day()));
        }
    }
    return {};
}

// Answers the statement ids joined by commas, or a bracketed text. The failure argument is set
// only for a fault of the database or of saving; a problem in the data leaves it empty, so the
// caller has to look at the text as well.
QString Conv2MedResultWithMedHist(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month,
    db::DbFault& failure, MedBillNumbering* numbering)
{
    failure = {};
    const auto failed = [&failure](const db::DbFault& fault) {
        failure = fault;
        return bracketed(fault);
    };
    const QDate first = firstOf(month);
    try {
        // Most patients of a station have no medical visit: one query tells.
        if (!hasMedicalWork(db, patId, pvdNo, first))
            return kNoServices;
        const Sources src = openSources(db, patId, pvdNo, first);
        // No visits are left, but old statements or receipts exist, so everything of the month is
        // removed in one transaction.
        if (src.visits.isEmpty()) {
            dao::Transaction step(db, "medical/statements-dropped");
            for (qint32 id : src.thisMonth)
                deleteStatement(db, id);
            const QList<Value> key { pvdNo, patId, DateValue(first) };
            // The details are found through their headers, so they must be deleted before them.
            db.Execute(QStringLiteral("DELETE FROM t_med_bill_detail WHERE mbid IN (SELECT mbid FROM "
                                      "t_med_bill_header WHERE pvd_no=? AND pat_id=? AND ym=?)"),
                dao::dbFailOnError, key);
            db.Execute(QStringLiteral("DELETE FROM t_med_bill_header WHERE pvd_no=? AND pat_id=? AND ym=?"),
                dao::dbFailOnError, key);
            step.commit();
            return kNoServices;
        }
        masters::clsMedInsList periods;
        if (const QString problem = ReadMedPeriodsOfMonth(db, periods, patId, first, MedMonthRead::Fixing);
            !problem.isEmpty())
            return u'[' + problem + u']';
        if (const db::DbFault fault = CheckMedCoverage(src.visits, periods, first); fault.isFault())
            return bracketed(fault);
        clsMedBillForPatHeaderCollection bills;
        loadBills(db, bills, patId, first, pvdNo, periods);
        QStringList ids;
        int next = 0;
        for (int i = 0; i < periods.Count(); ++i) {
            // Statements are handed out by a separate index, not by period number. If the first of
            // two periods has no visits, the second one takes the first stored statement.
            const std::optional<qint32> existing
                = next < src.thisMonth.size() ? std::optional<qint32>(src.thisMonth[next]) : std::nullopt;
            const QString r
                = Assembly(db, patId, pvdNo, first, periods.MedIns(i), bills, true, existing, src).run();
            // Must come before the bracket test, since this text begins with a bracket too and
            // would otherwise end the run as a problem.
            if (r == kNoServices)
                continue;
            if (r.startsWith(u'['))
                return r;
            ids << r;
            if (next < src.thisMonth.size())
                ++next;
        }
        dao::Transaction step(db, "medical/statements");
        // Statements that no period took are left over from an earlier run with more periods. They
        // go in the same transaction as the receipts, so a failed save brings them back.
        for (int i = next; i < src.thisMonth.size(); ++i)
            deleteStatement(db, src.thisMonth[i]);
        if (const MedBillOutcome o = bills.SaveToDB(db, numbering); o.failed())
            return failed(o.fault);
        step.commit();
        return ids.isEmpty() ? kNoServices : ids.join(u',');
    } catch (const std::exception& e) {
        return failed(db::DbFaultOf(e));
    }
}

// Makes the receipts of a month that is already fixed, on a database session of its own. A refusal
// comes back in problem with an empty fault, so the caller must check both.
db::DbFault CreateMedBillForPat(qint32 patId, const QString& pvdNo, const QDate& month, QString& problem)
{
    problem.clear();
    db::DbSession session = db::DbSession::Claim(QStringLiteral("CreateMedBillForPat"));
    if (!session.ok())
        return session.fault();
    dao::Database& db = session.db();
    const QDate first = firstOf(month);
    try {
        masters::clsMedInsList periods;
        problem = ReadMedPeriodsOfMonth(db, periods, patId, first, MedMonthRead::FixedMonth);
        if (!problem.isEmpty())
            return {};
        clsMedBillForPatHeaderCollection bills;
        loadBills(db, bills, patId, first, pvdNo, periods);
        const Sources src = openSources(db, patId, pvdNo, first);
        int next = 0;
        for (int i = 0; i < periods.Count(); ++i) {
            const std::optional<qint32> existing
                = next < src.thisMonth.size() ? std::optional<qint32>(src.thisMonth[next]) : std::nullopt;
            // A period whose data keep it from its statement (a bracketed
            // answer) is passed over; a failure of the database throws and
            // ends the whole, nothing saved.
            const QString r
                = Assembly(db, patId, pvdNo, first, periods.MedIns(i), bills, false, existing, src).run();
            // "No services" begins with a bracket as well, so such a period leaves the stored
            // statement for the next one, as in the fixing run.
            if (!r.startsWith(u'[') && next < src.thisMonth.size())
                ++next;
        }
        if (const MedBillOutcome o = bills.SaveToDB(db); o.failed())
            return o.fault;
        return {};
    } catch (const std::exception& e) {
        return db::DbFaultOf(e);
    }
}

} // namespace tvn::medical
