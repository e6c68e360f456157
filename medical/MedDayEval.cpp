/*
 * Turns a month of recorded visits into fee item counts, calendar marks and receipt lines for one
 * insurance period. Rows are read in date order, grouped by day and merged into one set of flags
 * per day, from which the numbered steps derive the items. A Counter books each item at up to four
 * places: the month, the period, the public expenses and the receipts. Weekly and monthly limits
 * also see days outside the period, so the rows must cover the whole month and the days before it
 * in its first week, sorted by date.
 */
#include "medical/MedDayEval.h"

#include "medical/CalendarMark.h"
#include "medical/MedFeeItems.h"

#include <QHash>

namespace tvn::medical {

namespace {

const QString kDetailYes = QStringLiteral("2");

// The leading whole number of a text, as a detail value is read.
long long detailNumber(const QString& text)
{
    const QString t = text.trimmed();
    long long n = 0;
    int i = 0;
    const bool negative = t.startsWith(u'-');
    if (negative)
        i = 1;
    // The bound is tested before a digit is appended, so n ends at 9,999,999,999 at most and
    // cannot overflow. Reading stops at the first other character: "12a" gives 12, and an empty
    // text gives 0.
    for (; i < t.size() && t[i].isDigit() && n < 1000000000LL; ++i)
        n = n * 10 + t[i].digitValue();
    return negative ? -n : n;
}

// Digit k (0 units, 1 tens, ...) of a four-digit detail value, as text.
QString digitOf(const QString& text, int k)
{
    long long n = detailNumber(text);
    for (int i = 0; i < k; ++i)
        n /= 10;
    // For "1203", k = 0 gives "3", k = 1 gives "0", k = 2 gives "2" and k = 3 gives "1". A shorter
    // text gives "0" for the digits it lacks.
    return QString::number(n % 10);
}

// The Sunday that starts the calendar week of the date.
QDate weekOf(const QDate& d)
{
    // Qt numbers Monday 1 to Sunday 7, so the remainder makes Sunday 0: a Wednesday goes back
    // three days and a Sunday stays where it is.
    return d.addDays(-(d.dayOfWeek() % 7));
}

bool inside(const QDate& d, const QDate& from, const QDate& to)
{
    return from <= d && d <= to;
}

// The counting of one evaluation: month counts of every day, and the
// period's counts, receipts and public expenses for the days inside it.
class Counter {
public:
    // The context is held by reference and written to directly, so it must outlive the counter.
    Counter(MedEvalContext& ctx, const QDate& periodFrom, const QDate& periodTo)
        : ctx_(ctx)
        , from_(periodFrom)
        , to_(periodTo)
    {
    }

    // Sets the day the next counts are booked on.
    void setDay(const QDate& d, const QList<int>& validPubExps)
    {
        // This has to run before any booking of the day, because the booking methods take the
        // date, the period test and the valid public expenses from here.
        day_ = d;
        dayTime_ = DateTime::fromDate(d);
        inPeriod_ = inside(d, from_, to_);
        valid_ = validPubExps;
    }
    bool inPeriod() const { return inPeriod_; }
    int monthCount(int i) const { return month_[size_t(i)]; }

    // The month count grows on any day, while the period, the receipts and the public expenses are
    // touched only inside the period. This lets a monthly limit take account of days that belong
    // to another period.
    void add(int i, int q)
    {
        // An index outside the item table is ignored here; addUpTo, raise and clear index the
        // table directly, so their callers must pass a valid item.
        if (i < 0 || i >= kMedFeeItemCount)
            return;
        month_[size_t(i)] += q;
        if (!inPeriod_)
            return;
        ctx_.counts.period[size_t(i)] += q;
        if (ctx_.receipts)
            ctx_.receipts->SumUpToDetail(dayTime_, *CreateMedBillForPatDetail(i, q, ctx_.specialArea));
        // Each valid public expense gets the full quantity, so with two of them one visit counts
        // once under each and their sum can exceed the period count.
        for (int j : valid_)
            ctx_.counts.pubExp[j][size_t(i)] += q;
    }
    // The limit is checked against the month, not the period: with a limit of 2 and two such days
    // before the period starts, a third day inside it adds nothing.
    void addUpTo(int i, int limit)
    {
        if (month_[size_t(i)] < limit)
            add(i, 1);
    }
    // Sets a count instead of adding to it, so a fee raised to 1 is booked on the first day that
    // earns it and later days change nothing. If that first day lies outside the period, the
    // period does not get the fee at all.
    void raise(int i, int q)
    {
        if (month_[size_t(i)] >= q)
            return;
        month_[size_t(i)] = q;
        if (!inPeriod_)
            return;
        ctx_.counts.period[size_t(i)] = q;
        if (ctx_.receipts)
            ctx_.receipts->ReplaceDetail(dayTime_, *CreateMedBillForPatDetail(i, q, ctx_.specialArea));
        for (int j : valid_)
            ctx_.counts.pubExp[j][size_t(i)] = q;
    }
    // Withdraws an item from the month, the period, the receipts and every public expense, whether
    // or not the current day is inside the period.
    void clear(int i)
    {
        month_[size_t(i)] = 0;
        ctx_.counts.period[size_t(i)] = 0;
        if (ctx_.receipts)
            ctx_.receipts->RemoveDetail(dayTime_, *CreateMedBillForPatDetail(i, 0, ctx_.specialArea));
        for (auto& perItem : ctx_.counts.pubExp)
            perItem[size_t(i)] = 0;
    }

private:
    MedEvalContext& ctx_;
    QDate from_, to_;
    QDate day_;
    DateTime dayTime_;
    bool inPeriod_ = false;
    // Positions in the period's public expense list, which are also the indexes into
    // counts.pubExp; that list must have its size before anything is booked.
    QList<int> valid_;
    // Starts at zero with each Counter, so the monthly limits cover one evaluation only.
    MedFeeCounts::PerItem month_ {};
};

} // namespace

db::DbFault ReadMedVisitRows(
    dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month, QList<MedVisitRow>& out)
{
    out.clear();
    const QDate first(month.year(), month.month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    QString columns = QStringLiteral("plan_date");
    // The columns are dtl01 to dtl25 with two digits, placed after plan_date; field 0 is therefore
    // the date and field n + 1 fills dtl[n] below.
    for (int n = 1; n <= 25; ++n)
        columns += QStringLiteral(", dtl%1").arg(n, 2, 10, QLatin1Char('0'));
    try {
        // The range starts on the Sunday of the week that holds the first. For a month starting on
        // a Wednesday this adds three days of the month before, which the weekly limits need.
        // Sorting by date is what lets the evaluation group rows into days.
        auto rs = db.OpenRecordset(QStringLiteral("SELECT ") + columns
                + QStringLiteral(" FROM t_svc_result WHERE pat_id=? AND pvd_no=? AND svc_type_cd='00' "
                                 "AND plan_date BETWEEN ? AND ? ORDER BY plan_date, rowid"),
            dao::dbOpenSnapshot, 0,
            { patId, pvdNo, Value(DateTime::fromDate(weekOf(first))), Value(DateTime::fromDate(last)) });
        for (; !rs->Eof(); rs->MoveNext()) {
            MedVisitRow row;
            const auto d = rs->valueRef(0).toDate();
            row.planDate = d ? d->date() : QDate();
            for (int n = 0; n < 25; ++n)
                row.dtl[size_t(n)] = rs->valueRef(n + 1).toString();
            out.append(std::move(row));
        }
    } catch (const std::exception& e) {
        // Rows read before the failure are dropped, so the caller gets the full list or an empty
        // one.
        out.clear();
        return db::DbFaultOf(e);
    }
    return {};
}

void ReadMedResultDetail(clsHoumonKangoIryouH2604& flags, const MedVisitRow& row)
{
    // The caller passes the same flags for each row of a day, so they gather the details of all
    // the day's visits, not of one row.
    const auto dtl = [&row](int n) { return row.GetMedResultDtl(n); };
    flags.setDataFlag(true);
    flags.setKihonRyouyouhi(dtl(2));
    // Staff type and time category are taken only from a row whose dtl05 and dtl19 are both "1";
    // other rows leave these two untouched.
    const bool firstVisit = dtl(5) == u"1" && dtl(19) == u"1";
    if (firstVisit) {
        flags.setShokuinShubetsu(int(detailNumber(dtl(2))), dtl(3));
        flags.setJikanKubun(dtl(23));
    }
    flags.setEnchoujikan(dtl(4));
    flags.setNanbyoutou2(dtl(5));
    flags.setNanbyoutou3(dtl(19));
    flags.setChoujikan(dtl(6));
    flags.setKinkyuuHoumon(dtl(7));
    flags.setNijuuyojikanTaiou(dtl(8));
    flags.setNijuuyojikanRenraku(dtl(9));
    flags.setJuushoushaFutuu(dtl(10));
    flags.setJuushoushaTakai(dtl(11));
    flags.setTaiinjiKyoudoushidou(dtl(12));
    flags.setTaiinShien(dtl(13));
    flags.setZaitakukanjarenkeishidou(dtl(14));
    flags.SetJouhouTeikyouRyouyouhiStatus(dtl(16));
    flags.setKinkyuujiConference(dtl(15));
    flags.setShuumatsukiSoudanshien(dtl(17));
    flags.setTerminalCare(dtl(18));
    flags.setNyuuyouji(dtl(21));
    flags.setFukusuumeiHoumonKasan(dtl(20));
    flags.setYakanSouchouShinyaKasan(dtl(22));
    flags.setKinouKyouka(dtl(24));
    // dtl25 packs four values, one per decimal digit. "1211" yields "2" for the hundreds digit,
    // which is KasanNomi, and "1" for the other three.
    flags.setSanninIjou(digitOf(dtl(25), 0));
    flags.setSeisinJuushoKanja(digitOf(dtl(25), 1));
    flags.setKasanNomi(digitOf(dtl(25), 2));
    flags.setKangoKaigoShokuinRenkeiKyouka(digitOf(dtl(25), 3));
}

int GetKihonRyouyouhiIndex(int type, clsHoumonKangoIryouH2604& flags)
{
    const QString staff = flags.ShokuinShubetsu(type);
    const bool three = flags.SanninIjou() == kDetailYes;
    const bool short30 = flags.JikanKubun() == u"1";
    // Anything but a single character from 1 to 4 becomes 0, and every branch below answers 0 with
    // -1, so the table lookups with s - 1 stay in range.
    const int s = staff.size() == 1 && staff[0] >= u'1' && staff[0] <= u'4' ? staff[0].digitValue() : 0;
    // Per staff type 1 to 4.
    switch (type) {
    case 1: {
        static const int idx[] = { 0, 5, 4, 2 };
        return s ? idx[s - 1] : -1;
    }
    case 2: {
        // The two tables differ by the three-or-more flag: staff type 2 gives item 11 without it
        // and 13 with it, while staff type 3 gives 19 either way.
        static const int idx[] = { 7, 11, 19, 15 };
        static const int idx3[] = { 9, 13, 19, 17 };
        return s ? (three ? idx3 : idx)[s - 1] : -1;
    }
    case 3:
        return s == 1 ? 34 : s == 4 ? 35 : -1;
    case 4: {
        static const int idx[] = { 37, 45, -1, 41 };
        static const int idx30[] = { 36, 44, -1, 40 };
        return s ? (short30 ? idx30 : idx)[s - 1] : -1;
    }
    case 6: {
        // Indexes of 30 minutes or more; the item before is the one under 30.
        static const int idx[] = { 49, 65, -1, 57 };
        static const int idx3[] = { 53, 69, -1, 61 };
        const int x = s ? (three ? idx3 : idx)[s - 1] : -1;
        // Staff type 1 with three or more patients gives 53, and 52 when the visit is short. A
        // missing item is caught first, so -1 is not lowered to -2.
        return x < 0 ? -1 : short30 ? x - 1 : x;
    }
    case 7:
        return s == 1 ? 89 : s == 4 ? 90 : -1;
    default:
        return -1;
    }
}

int GetFukusuumeiIndex(const QString& kind, bool psychiatric)
{
    bool ok = false;
    const int n = kind.trimmed().toInt(&ok);
    if (!ok)
        return -1;
    // Kinds and items do not run in step (kind 8 gives 77, after kind 7 gave 82), so they are
    // listed pair by pair. A kind not listed, such as 1, gives -1, as does text that is not a
    // number.
    static const QHash<int, int> psych { { 2, 74 }, { 3, 75 }, { 4, 76 }, { 5, 80 }, { 6, 81 }, { 7, 82 },
        { 8, 77 }, { 9, 78 }, { 10, 79 }, { 11, 83 }, { 12, 84 } };
    static const QHash<int, int> other { { 2, 25 }, { 3, 27 }, { 4, 26 }, { 5, 28 }, { 6, 29 }, { 7, 30 },
        { 8, 31 } };
    return (psychiatric ? psych : other).value(n, -1);
}

bool IsTokubetuSijishoDay(const QDate& date, const QList<QPair<QDate, QDate>>& periods)
{
    // A period with either end unset is passed over, and an empty list gives false.
    for (const auto& [from, to] : periods)
        if (from.isValid() && to.isValid() && inside(date, from, to))
            return true;
    return false;
}

void MergeMedCalendarMark(QString& dayMarks, const QDate& date, const QString& markCode,
    const masters::clsMedIns& period, clsMedBillForPatHeaderCollection* receipts)
{
    // Days outside the period keep their code, both in the text and on the receipts.
    if (!inside(date, period.StartDate().date(), period.EndDate().date()))
        return;
    const int at = date.day() - 1;
    // Each day owns one character, day 1 at position 0. A text that is too short is filled up with
    // "0" so that the replacement below has a character to work on.
    if (dayMarks.size() < 31)
        dayMarks = dayMarks.leftJustified(31, u'0');
    // The mark list is fetched on the first call and kept for the rest of the run.
    const QStringList& marks = []() -> const QStringList& {
        static const QStringList m = GetCalendarMarks();
        return m;
    }();
    const auto markOf = [&marks](const QString& code) {
        const int i = CalendarMarkCodeToIndex(code);
        return i >= 0 && i < marks.size() ? marks[i] : QString();
    };
    // The new mark's symbol is put before the one already there, and the pair is looked up as a
    // single mark. A day with code "1" that receives "2" is looked up as the symbol of "2"
    // followed by that of "1". Trimming keeps a blank symbol from spoiling the lookup.
    const QString joined = (markOf(markCode) + markOf(dayMarks.mid(at, 1))).trimmed();
    const QString code = CalendarMarkIndexToCode(GetCalendarMarkIndex(joined));
    dayMarks.replace(at, 1, code);
    if (receipts)
        receipts->SetSvcDayListFlag(DateTime::fromDate(date), code);
}

db::DbFault CountMedFeeItems(const QList<MedVisitRow>& rows, MedEvalContext& ctx)
{
    const QDate first(ctx.month.year(), ctx.month.month(), 1);
    const masters::clsMedIns& period = *ctx.period;
    const QDate from = period.StartDate().date();
    const QDate to = period.EndDate().date();
    const masters::clsMedPubExpList& pubs = period.MedPubExpList();
    const int pubCount = pubs.Count();

    // The results are reset and sized before the Counter is used, since it indexes pubExp by
    // public expense. Notes, destinations and problems are not reset and carry over from the
    // context passed in.
    ctx.counts = MedFeeCounts();
    ctx.counts.pubExp.resize(pubCount);
    ctx.pubExpVisitDays = QList<int>(pubCount, 0);
    ctx.dayMarks = QString(31, u'0');
    ctx.visitDays = 0;
    ctx.hasStationVisits = false;

    Counter count(ctx, from, to);
    // The weekly counters live across days and start again when the week changes, which works only
    // while the rows come in date order.
    QDate baseWeek;
    int baseWeekCount = 0;
    QHash<int, QPair<QDate, int>> longVisitWeeks; // per item: week and count
    const auto mark = [&](const QDate& d, const QString& code) {
        MergeMedCalendarMark(ctx.dayMarks, d, code, period, ctx.receipts);
    };

    for (qsizetype start = 0; start < rows.size();) {
        const QDate d = rows[start].planDate;
        // Takes in the run of following rows with the same date; a date that came back later in
        // the list would be treated as a new day.
        qsizetype end = start + 1;
        while (end < rows.size() && rows[end].planDate == d)
            ++end;
        const qsizetype dayRows = end - start;

        // 1. The day, its week and the public expenses valid on it.
        const bool prev = d < first;
        // Days before the first are put in the week of the first, so their visits use up that
        // week's limits. They earn no fees of their own.
        const QDate week = prev ? weekOf(first) : weekOf(d);
        const bool inPeriod = inside(d, from, to);
        QList<int> valid;
        if (inPeriod)
            for (int j = 0; j < pubCount; ++j)
                if (const masters::PubExpPtr p = pubs.MedPubExp(j); p && p->PubExpFlag(DateTime::fromDate(d)))
                    valid.append(j);
        count.setDay(d, valid);
        clsHoumonKangoIryouH2604 flags;

        // 2. A day of public expense alone needs a valid public expense.
        if (inPeriod && period.MedInsType == u"3" && valid.isEmpty())
            return db::DbFault(kMedNoPubExpError,
                QStringLiteral("公費が設定されていないため集計できません。(%1月%2日)")
                    .arg(d.month())
                    .arg(d.day()));

        // 3. The day's rows; the first row decides whether it is a visit day.
        for (qsizetype k = start; k < end; ++k) {
            // A row whose dtl01 is not "1" adds nothing to the flags. A day with only such rows
            // has no data and is left after the problem check.
            if (rows[k].dtl[0] != u"1")
                continue;
            ReadMedResultDetail(flags, rows[k]);
            if (prev)
                continue;
            ctx.hasStationVisits = true;
            // At this point the flags hold the first row alone, so later rows cannot affect
            // whether the day counts as a visit day.
            if (k == start && flags.KasanNomi() != kDetailYes) {
                if (inPeriod)
                    ++ctx.visitDays;
                mark(d, QStringLiteral("1"));
                for (int j : valid)
                    ++ctx.pubExpVisitDays[j];
            }
        }

        // 4. Problems in the details.
        const QString errors = flags.ErrorInfo();
        if (!errors.isEmpty()) {
            ctx.problems += QStringLiteral("\r\n");
            // The month is named only for a day outside the evaluated month, where the day number
            // alone would mislead.
            if (d.year() != first.year() || d.month() != first.month())
                ctx.problems += QStringLiteral("%1月").arg(d.month());
            ctx.problems += QString::number(d.day())
                + QStringLiteral("日のサービス内容詳細に問題があります。\r\n") + errors;
        }

        // 5. Three or more rows make a marked second visit a third.
        if (dayRows > 2 && flags.Nanbyoutou2() == kDetailYes)
            flags.setNanbyoutou3(kDetailYes);

        // The position moves on before the first continue of the outer loop; otherwise a skipped
        // day would be evaluated again without end.
        start = end;
        if (!flags.DataFlag())
            continue;

        const bool additionsOnly = flags.KasanNomi() == kDetailYes;
        const bool psych = flags.Seishinka();

        // 6.1 Special instruction.
        const bool special
            = ctx.hasSpecialInstructions && IsTokubetuSijishoDay(d, ctx.specialInstructionPeriods);
        if (special)
            mark(d, QStringLiteral("2"));

        // 6.2 Base fees: the fourth marked visit of a calendar week on earns
        // the fourth-day fee.
        for (int k = 1; k <= clsHoumonKangoIryouH2604::H2604KihonRyouyouhiTypeCount(); ++k) {
            if (!flags.KihonRyouyouhiFlag(k))
                continue;
            const QString staff = flags.ShokuinShubetsu(k);
            if (staff != u"1" && staff != u"2" && staff != u"3" && staff != u"4")
                continue;
            int x = GetKihonRyouyouhiIndex(k, flags);
            if (week != baseWeek) {
                baseWeekCount = 0;
                baseWeek = week;
            }
            // The weekly count advances also for days before the month, for days with additions
            // only and for types without an item. Visits on Monday and Tuesday before a month that
            // starts on Wednesday make Wednesday the third and Thursday the fourth, which takes
            // the fourth-day item.
            ++baseWeekCount;
            if (baseWeekCount > 3 && x >= 0)
                x = GetFourthDayItemIndex(x);
            if (!prev && !additionsOnly && x >= 0)
                count.add(x, 1);
        }

        // 6.3 Management fee.
        bool qualifies = false;
        // Base types 3 and 7 do not qualify a day, nor does staff type "3". The result also
        // controls the additions in 6.8.
        for (int k : { 1, 2, 4, 5, 6 })
            if (flags.KihonRyouyouhiFlag(k) && flags.ShokuinShubetsu(k) != u"3")
                qualifies = true;
        if (qualifies && !prev && !additionsOnly) {
            const QString kk = flags.KinouKyouka();
            const int f = kk == u"2" ? 92 : kk == u"3" ? 93 : kk == u"4" ? 94 : 91;
            // The first qualifying day of the month earns the first-day item and later ones earn
            // item 95. Three such days with KinouKyouka "2" give item 92 once and item 95 twice.
            // Because the month count decides, a period starting after the first such day begins
            // with 95.
            if (count.monthCount(f) == 0)
                count.raise(f, 1);
            else
                count.add(95, 1);
        }

        // 6.4 Visits twice or more a day, short psychiatric visits, same
        // building, emergency.
        if (!prev) {
            const QString times = flags.NanbyoutouFukusuukaiHoumon();
            // The same value picks both item and mark: "2" gives item 20, or 87 for psychiatric
            // visits, with mark "3", or "5" on a special-instruction day.
            if (times == kDetailYes) {
                count.add(psych ? 87 : 20, 1);
                mark(d, QString::fromLatin1(special ? "5" : "3"));
            } else if (times == u"3") {
                count.add(psych ? 88 : 21, 1);
                mark(d, QString::fromLatin1(special ? "6" : "4"));
            }
            if (psych && flags.JikanKubun() == u"1")
                mark(d, QStringLiteral("T"));
            if (flags.KihonRyouyouhiFlag(2) || flags.KihonRyouyouhiFlag(6)) {
                QString& notes = ctx.specialNotes[6];
                if (!notes.isEmpty())
                    notes += u',';
                notes += QString::number(d.day());
            }
            if (flags.KinkyuuHoumon() == kDetailYes)
                count.add(psych ? 72 : 22, 1);
        }

        // 6.5 Long visits: at most three a calendar week.
        if (flags.Choujikan() == kDetailYes) {
            const int idx = psych ? 73 : 23;
            // A new entry holds an invalid date, which differs from any real week, so the first
            // use sets the week and a zero count.
            QPair<QDate, int>& lw = longVisitWeeks[idx];
            if (lw.first != week)
                lw = { week, 0 };
            // A long visit before the first uses up one of the three without being booked: after
            // two of them, only one more in that week earns the item.
            if (lw.second < 3) {
                ++lw.second;
                if (!prev) {
                    count.add(idx, 1);
                    mark(d, QStringLiteral("F"));
                }
            }
        }

        // 6.6 Several staff: one addition a day; ▽ joins the day's mark
        // (a day without a mark stays without one).
        const int m = GetFukusuumeiIndex(flags.FukusuumeiHoumonKasan(), psych);
        if (m >= 0) {
            // This reads the code the earlier steps left on the day, so it has to stay after all
            // other marks.
            if (count.inPeriod()) {
                const int current = CalendarMarkCodeToIndex(ctx.dayMarks.mid(d.day() - 1, 1));
                if (current > 0)
                    mark(d, CalendarMarkIndexToCode(current + 7));
            }
            if (!prev)
                count.add(m, 1);
        }

        // 6.7 Infant, early morning or night, late night.
        if (!prev) {
            if (flags.Nyuuyouji() == kDetailYes)
                count.add(24, 1);
            if (flags.YakanSouchouKasan() == kDetailYes)
                count.add(psych ? 85 : 32, 1);
            if (flags.Shinyakasan() == kDetailYes)
                count.add(psych ? 86 : 33, 1);
        }

        // From here on only days of the month itself are evaluated; the earlier days were needed
        // for the weekly counters alone.
        if (prev)
            continue;

        // 6.8 Additions of a day that qualifies for the management fee.
        if (qualifies) {
            // Items raised here are earned once a month, those with addUpTo at most twice, and
            // item 101 on each day that has it. Value "3" of TaiinjiKyoudoushidou can earn item
            // 100 on top of 99.
            const QString h24 = flags.NijuuyojikanKasan();
            if (h24 == kDetailYes || h24 == u"3")
                count.raise(96, 1);
            const QString juu = flags.JuushoushaKasan();
            if (juu == kDetailYes)
                count.raise(97, 1);
            else if (juu == u"3")
                count.raise(98, 1);
            const QString taiin = flags.TaiinjiKyoudoushidou();
            if (taiin == kDetailYes || taiin == u"3") {
                count.addUpTo(99, 2);
                if (taiin == u"3")
                    count.addUpTo(100, 2);
            }
            if (flags.TaiinShien() == kDetailYes)
                count.add(101, 1);
            if (flags.Zaitakukanjarenkeishidou() == kDetailYes)
                count.raise(102, 1);
            if (flags.KinkyuujiConference() == kDetailYes)
                count.addUpTo(103, 2);
        }

        // 6.9 Information provision, once a month per kind.
        for (int kind = 1; kind <= 3; ++kind) {
            // The first character is the status and the rest is the destination. An empty text,
            // "0" or "1" earns nothing; otherwise kinds 1 to 3 give items 107 to 109.
            const QString t = flags.JouhouTeikyouRyouyouhi(kind);
            if (t.isEmpty() || t[0] < u'2')
                continue;
            count.raise(106 + kind, 1);
            QString& dest = ctx.destinations[size_t(kind - 1)];
            // A full-width space stands in for a missing destination. Trimming removes it, so a
            // later day with a real destination can still replace it, while a real one stays.
            if (dest.trimmed().isEmpty()) {
                dest = t.mid(1);
                if (dest.isEmpty())
                    dest = QStringLiteral("　");
            }
        }

        // 6.10 Terminal care and the monthly additions.
        const QString terminal = flags.TerminalCare();
        // Both values are raised, so a repeated entry in the same month does not add a second fee.
        if (terminal == kDetailYes)
            count.raise(110, 1);
        else if (terminal == u"3")
            count.raise(111, 1);
        const QString severe = flags.SeisinJuushoKanja();
        if (severe == kDetailYes)
            count.raise(104, 1);
        else if (severe == u"3")
            count.raise(105, 1);
        if (flags.KangoKaigoShokuinRenkeiKyouka() == kDetailYes)
            count.raise(106, 1);
    }

    // 7. The 5000-yen special management replaces the 2500-yen one.
    if (count.monthCount(98) > 0)
        count.clear(97);
    // Amounts are worked out last, because raising and clearing items can change the receipt lines
    // up to this point. A return with a fault earlier leaves them uncalculated.
    if (ctx.receipts)
        for (const MedBillHeaderPtr& r : ctx.receipts->ItemCollection())
            r->CalcKingaku(kBothLists);
    return {};
}

} // namespace tvn::medical
