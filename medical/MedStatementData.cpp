/*
 * Reads one medical statement from print_work01 into text fields, recalculates it as it is edited,
 * checks it and writes it back. Two tables are flattened into one catalogue of fields, and
 * loading, checking, summing and saving each walk that catalogue, so a line added to a table
 * reaches them all. Column fields live in columns named after their number; item line fields are
 * read and written as separate item rows. Loading fills the texts before it derives the option
 * codes from them, and saving turns the options back into texts first. A save also passes the
 * visit counts on to the patient's receipt.
 */
#include "medical/MedStatementData.h"

#include "common/Wareki.h"
#include "masters/SippeiJoutaiCd.h"
#include "medical/CalendarMark.h"
#include "medical/MedBillForPat.h"
#include "medical/MedFeeItems.h"
#include "medical/MedMeisai.h"
#include "platform/types/DateTime.h"
#include "platform/types/Era.h"
#include "platform/types/Value.h"

#include <QHash>

namespace tvn::medical {

namespace {

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// The shapes of the item lines: which sub-items a line has, left to right,
// and the text after each.
enum class LineShape {
    Standard, // price 円× count 日 amount 円, parts 10 and 20
    Times, // price × count 回 amount, parts
    Kanri, // first-day price 円＋ further price 円× days 日 amount, parts
    AmountOnly, // amount, parts
};

// One item line stands for several fields, which buildFields numbers from code10. An empty label
// marks a line shown without a caption of its own; MedFieldName then names it by its code alone.
struct ItemLine {
    int code10; // statement code x 10
    const char* label;
    int place;
    LineShape shape;
};

// The item lines of the three item pages, in the order shown.
const ItemLine kItemLines[] = {
    { 1100, "(11) 看護師等", kMedPageKihon, LineShape::Standard },
    { 1110, "", kMedPageKihon, LineShape::Standard },
    { 1120, "理学療法士等", kMedPageKihon, LineShape::Standard },
    { 1130, "", kMedPageKihon, LineShape::Standard },
    { 1140, "専門の研修を受けた看護師", kMedPageKihon, LineShape::Standard },
    { 1200, "(12) 准看護師", kMedPageKihon, LineShape::Standard },
    { 1210, "", kMedPageKihon, LineShape::Standard },
    { 1300, "(13) 看護師等", kMedPageKihon, LineShape::Standard },
    { 1310, "", kMedPageKihon, LineShape::Standard },
    { 1320, "(3人以上)", kMedPageKihon, LineShape::Standard },
    { 1330, "", kMedPageKihon, LineShape::Standard },
    { 1340, "理学療法士等", kMedPageKihon, LineShape::Standard },
    { 1350, "", kMedPageKihon, LineShape::Standard },
    { 1360, "(3人以上)", kMedPageKihon, LineShape::Standard },
    { 1370, "", kMedPageKihon, LineShape::Standard },
    { 1380, "専門の研修を受けた看護師", kMedPageKihon, LineShape::Standard },
    { 1400, "(14) 准看護師", kMedPageKihon, LineShape::Standard },
    { 1410, "", kMedPageKihon, LineShape::Standard },
    { 1420, "(3人以上)", kMedPageKihon, LineShape::Standard },
    { 1430, "", kMedPageKihon, LineShape::Standard },
    { 1500, "(15) 難病等複数回訪問加算", kMedPageKihon, LineShape::Standard },
    { 1510, "", kMedPageKihon, LineShape::Standard },
    { 1600, "(16) 緊急訪問看護加算", kMedPageKihon, LineShape::Standard },
    { 1700, "(17) 長時間訪問看護加算", kMedPageKihon, LineShape::Standard },
    { 1800, "(18) 乳幼児加算", kMedPageKihon, LineShape::Standard },
    { 1900, "(19) 複数名訪問看護加算", kMedPageKihon, LineShape::Standard },
    { 1910, "", kMedPageKihon, LineShape::Standard },
    { 1920, "", kMedPageKihon, LineShape::Standard },
    { 1930, "", kMedPageKihon, LineShape::Standard },
    { 1940, "", kMedPageKihon, LineShape::Standard },
    { 1950, "", kMedPageKihon, LineShape::Standard },
    { 1960, "", kMedPageKihon, LineShape::Standard },
    { 2000, "(20) 夜間・早朝訪問看護加算", kMedPageKihon, LineShape::Standard },
    { 2100, "(21) 深夜訪問看護加算", kMedPageKihon, LineShape::Standard },
    { 2200, "基本療養費（Ⅲ） (22) 看護師等", kMedPageKihon, LineShape::Standard },
    { 2210, "理学療法士等", kMedPageKihon, LineShape::Standard },
    { 3100, "(31) 看護師等 (週3日目まで、30分未満)", kMedPageSeishin, LineShape::Standard },
    { 3110, "(週3日目まで、30分以上)", kMedPageSeishin, LineShape::Standard },
    { 3120, "(週4日目以降、30分未満)", kMedPageSeishin, LineShape::Standard },
    { 3130, "(週4日目以降、30分以上)", kMedPageSeishin, LineShape::Standard },
    { 3200, "(32) 作業療法士", kMedPageSeishin, LineShape::Standard },
    { 3210, "", kMedPageSeishin, LineShape::Standard },
    { 3220, "", kMedPageSeishin, LineShape::Standard },
    { 3230, "", kMedPageSeishin, LineShape::Standard },
    { 3300, "(33) 准看護師", kMedPageSeishin, LineShape::Standard },
    { 3310, "", kMedPageSeishin, LineShape::Standard },
    { 3320, "", kMedPageSeishin, LineShape::Standard },
    { 3330, "", kMedPageSeishin, LineShape::Standard },
    { 3400, "基本療養費(Ⅲ) (34) 看護師等 (～週3、～30分)", kMedPageSeishin, LineShape::Standard },
    { 3410, "(～週3、30分～)", kMedPageSeishin, LineShape::Standard },
    { 3420, "(週4～、～30分)", kMedPageSeishin, LineShape::Standard },
    { 3430, "(週4～、30分～)", kMedPageSeishin, LineShape::Standard },
    { 3440, "3人以上", kMedPageSeishin, LineShape::Standard },
    { 3450, "", kMedPageSeishin, LineShape::Standard },
    { 3460, "", kMedPageSeishin, LineShape::Standard },
    { 3470, "", kMedPageSeishin, LineShape::Standard },
    { 3500, "(35) 作業療法士", kMedPageSeishin, LineShape::Standard },
    { 3510, "", kMedPageSeishin, LineShape::Standard },
    { 3520, "", kMedPageSeishin, LineShape::Standard },
    { 3530, "", kMedPageSeishin, LineShape::Standard },
    { 3540, "3人以上", kMedPageSeishin, LineShape::Standard },
    { 3550, "", kMedPageSeishin, LineShape::Standard },
    { 3560, "", kMedPageSeishin, LineShape::Standard },
    { 3570, "", kMedPageSeishin, LineShape::Standard },
    { 3600, "(36) 准看護師", kMedPageSeishin, LineShape::Standard },
    { 3610, "", kMedPageSeishin, LineShape::Standard },
    { 3620, "", kMedPageSeishin, LineShape::Standard },
    { 3630, "", kMedPageSeishin, LineShape::Standard },
    { 3640, "3人以上", kMedPageSeishin, LineShape::Standard },
    { 3650, "", kMedPageSeishin, LineShape::Standard },
    { 3660, "", kMedPageSeishin, LineShape::Standard },
    { 3670, "", kMedPageSeishin, LineShape::Standard },
    { 3700, "(37) 緊急訪問看護加算", kMedPageKanri, LineShape::Standard },
    { 3800, "(38) 長時間訪問看護加算", kMedPageKanri, LineShape::Standard },
    { 3900, "(39) 複数名訪問看護加算 看護師等", kMedPageKanri, LineShape::Standard },
    { 3910, "（1日2回)", kMedPageKanri, LineShape::Standard },
    { 3920, "(1日3回以上)", kMedPageKanri, LineShape::Standard },
    { 3930, "作業療法士", kMedPageKanri, LineShape::Standard },
    { 3940, "", kMedPageKanri, LineShape::Standard },
    { 3950, "", kMedPageKanri, LineShape::Standard },
    { 3960, "准看護師", kMedPageKanri, LineShape::Standard },
    { 3970, "", kMedPageKanri, LineShape::Standard },
    { 3980, "", kMedPageKanri, LineShape::Standard },
    { 3990, "看護補助者", kMedPageKanri, LineShape::Standard },
    { 3905, "精神保健福祉士", kMedPageKanri, LineShape::Standard },
    { 4000, "(40) 夜間・早朝訪問看護加算", kMedPageKanri, LineShape::Standard },
    { 4100, "(41) 深夜訪問看護加算", kMedPageKanri, LineShape::Standard },
    { 4200, "(42) 精神科複数回訪問加算", kMedPageKanri, LineShape::Standard },
    { 4210, "", kMedPageKanri, LineShape::Standard },
    { 4300, "(43) 看護師等", kMedPageKanri, LineShape::Standard },
    { 4310, "作業療法士", kMedPageKanri, LineShape::Standard },
    { 5100, "(51) 管理療養費", kMedPageKanri, LineShape::Kanri },
    { 5200, "(52) 24時間対応体制加算", kMedPageKanri, LineShape::AmountOnly },
    { 5300, "(53) 特別管理加算", kMedPageKanri, LineShape::AmountOnly },
    { 5400, "(54) 退院時共同指導加算", kMedPageKanri, LineShape::Times },
    { 5410, "特別管理指導加算", kMedPageKanri, LineShape::Times },
    { 5500, "(55) 退院支援指導加算", kMedPageKanri, LineShape::AmountOnly },
    { 5600, "(56) 在宅患者連携指導加算", kMedPageKanri, LineShape::AmountOnly },
    { 5700, "(57) 在宅患者緊急時等カンファレンス加算", kMedPageKanri, LineShape::Times },
    { 5800, "(58) 精神科重症患者支援管理連携加算", kMedPageKanri, LineShape::AmountOnly },
    { 5900, "(59) 看護・介護職員連携強化加算", kMedPageKanri, LineShape::AmountOnly },
    { 6000, "(60) 情報提供療養費", kMedPageKanri, LineShape::AmountOnly },
    { 7000, "(70) 訪問看護ターミナルケア療養費", kMedPageKanri, LineShape::AmountOnly },
};

// A field kept in a column of its own. The number doubles as the column name through
// MedColumnName, so changing it points the field at another column.
struct ColumnField {
    int number;
    MedFieldKind kind;
    int place;
    const char* label;
    const char* unit;
};

using K = MedFieldKind;

// Numbers 72 and 77 stand here twice, first as a date and then as a time, because one column holds
// both. The date must stay first: FindMedField answers the first entry of a number. A unit of "～"
// leads from the start date of a period to its end date in the next entry.
const ColumnField kColumnFields[] = {
    { 3, K::Text, kMedHeader, "県番", "" },
    { 4, K::Text, kMedHeader, "ｽﾃｰｼｮﾝｺｰﾄﾞ", "" },
    { 9, K::Hidden, kMedHeader, "市町村", "" },
    { 12, K::Hidden, kMedHeader, "老人受", "" },
    { 10, K::Text, kMedHeader, "公費①", "" },
    { 13, K::Text, kMedHeader, "公受①", "" },
    { 11, K::Text, kMedHeader, "公費②", "" },
    { 14, K::Text, kMedHeader, "公受②", "" },
    { 15, K::Text, kMedHeader, "保険", "" },
    { 16, K::Number, kMedHeader, "割合", "" },
    { 17, K::Text, kMedHeader, "記号・番号", "" },
    { 18, K::Text, kMedHeader, "氏名", "" },
    { 21, K::Date, kMedHeader, "生年月日", "" },
    { 24, K::MultiLine, kMedHeader, "訪問看護\nｽﾃｰｼｮﾝ", "" },
    { 22, K::Text, kMedHeader, "特　　記", "" },
    { 95, K::Text, kMedHeader, "訪問した住所", "" },
    { 23, K::Text, kMedHeader, "職務上の事由", "" },
    { 5, K::Hidden, kMedHeader, "", "" },
    { 6, K::Hidden, kMedHeader, "", "" },
    { 7, K::Hidden, kMedHeader, "", "" },
    { 8, K::Hidden, kMedHeader, "", "" },
    { 26, K::Hidden, kMedPageBasics, "", "" },
    { 78, K::Text, kMedPageBasics, "主治医の属する医療機関の名称", "" },
    { 79, K::Text, kMedPageBasics, "主治医の氏名", "" },
    { 71, K::Date, kMedPageBasics, "訪問開始年月日", "" },
    { 72, K::Date, kMedPageBasics, "訪問終了年月日", "" },
    { 72, K::Time, kMedPageBasics, "時　刻", "" },
    { 73, K::Number, kMedPageBasics, "実日数: 保険", "日" },
    { 74, K::Number, kMedPageBasics, "公費①", "日" },
    { 75, K::Number, kMedPageBasics, "公費②", "日" },
    { 25, K::MultiLine, kMedPageBasics, "心身の状態", "" },
    { 76, K::Text, kMedPageBasics, "訪問終了の状況（その他）", "" },
    { 77, K::Date, kMedPageBasics, "死亡年月日", "" },
    { 77, K::Time, kMedPageBasics, "時　刻", "" },
    { 27, K::Date, kMedPageBasics, "指示年月日, 指示期間", "～" },
    { 28, K::Date, kMedPageBasics, "", "" },
    { 125, K::Date, kMedPageBasics, "", "～" },
    { 126, K::Date, kMedPageBasics, "", "" },
    { 29, K::Date, kMedPageBasics, "（特別指示）", "～" },
    { 30, K::Date, kMedPageBasics, "", "" },
    { 123, K::Date, kMedPageBasics, "", "～" },
    { 124, K::Date, kMedPageBasics, "", "" },
    { 135, K::Date, kMedPageBasics, "", "～" },
    { 136, K::Date, kMedPageBasics, "", "" },
    { 127, K::Date, kMedPageBasics, "精神指示期間", "～" },
    { 128, K::Date, kMedPageBasics, "", "" },
    { 129, K::Date, kMedPageBasics, "", "～" },
    { 130, K::Date, kMedPageBasics, "", "" },
    { 131, K::Date, kMedPageBasics, "（特別指示）", "～" },
    { 132, K::Date, kMedPageBasics, "", "" },
    { 133, K::Date, kMedPageBasics, "", "～" },
    { 134, K::Date, kMedPageBasics, "", "" },
    { 137, K::Date, kMedPageBasics, "", "～" },
    { 138, K::Date, kMedPageBasics, "", "" },
    { 83, K::MultiLine, kMedPageCalendar, "特記事項", "" },
    { 80, K::Date, kMedPageCalendar, "主治医への直近報告年月日", "" },
    { 3001, K::Text, kMedPageCalendar, "1 市(区)町村等", "" },
    { 3002, K::Text, kMedPageCalendar, "2 学校", "" },
    { 3003, K::Text, kMedPageCalendar, "3 医療機関等", "" },
    { 81, K::Hidden, kMedPageCalendar, "提供した情報の概要", "" },
    { 84, K::Number, kMedAmounts, "保険 請求", "円" },
    { 85, K::Number, kMedAmounts, "負担金額", "円" },
    { 111, K::Number, kMedAmounts, "減額", "" },
    { 86, K::Number, kMedAmounts, "基　本", "円×" },
    { 87, K::Number, kMedAmounts, "", "日" },
    { 88, K::Number, kMedAmounts, "公費① 請求", "円" },
    { 89, K::Number, kMedAmounts, "負担金額", "円" },
    { 90, K::Number, kMedAmounts, "公費② 請求", "円" },
    { 91, K::Number, kMedAmounts, "負担金額", "円" },
    { 92, K::MultiLine, kMedAmounts, "備考", "" },
    { 112, K::Hidden, kMedAmounts, "", "" },
    { 113, K::Hidden, kMedAmounts, "", "" },
};

QList<MedField> buildFields()
{
    QList<MedField> out;
    for (const ColumnField& c : kColumnFields)
        out.append({ c.number, c.kind, c.place, u8(c.label), u8(c.unit), 0 });
    for (const ItemLine& l : kItemLines) {
        const int base = l.code10 * 10; // 1100 -> 11000, 3905 -> 39050
        QList<std::pair<int, const char*>> parts;
        // Parts 1 to 3 are the factors, 0 is the amount, and 10 and 20 are the shares under 公費①
        // and 公費②. Only the Kanri shape has a part 3, and recalc uses its presence to pick the
        // formula.
        switch (l.shape) {
        case LineShape::Standard:
            parts = { { 1, "円×" }, { 2, "日" }, { 0, "円" }, { 10, "円" }, { 20, "円" } };
            break;
        case LineShape::Times:
            parts = { { 1, "×" }, { 2, "回" }, { 0, "円" }, { 10, "円" }, { 20, "円" } };
            break;
        case LineShape::Kanri:
            parts = { { 1, "円＋" }, { 2, "円×" }, { 3, "日" }, { 0, "円" }, { 10, "円" }, { 20, "円" } };
            break;
        case LineShape::AmountOnly:
            parts = { { 0, "円" }, { 10, "円" }, { 20, "円" } };
            break;
        }
        bool first = true;
        for (const auto& [sub, unit] : parts) {
            // Only the leftmost field of a line gets the label, so the caption appears once per
            // line; the other fields are told apart by their unit.
            out.append(
                { base + sub, K::Number, l.place, first ? u8(l.label) : QString(), u8(unit), l.code10 });
            first = false;
        }
    }
    return out;
}

QStringList texts(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* s : list)
        out << u8(s);
    return out;
}

} // namespace

// The ampersand makes the digit after it the shortcut key where a Qt widget shows the caption.
const QStringList& MedStatementPageCaptions()
{
    static const QStringList c = texts(
        { "&1 基本情報等", "&2 基本療養費", "&3 精神科基本療養費", "&4 管理療養費等", "&5 カレンダー等" });
    return c;
}

const QList<MedField>& MedStatementFields()
{
    static const QList<MedField> fields = buildFields();
    return fields;
}

// Answers null for a number outside the catalogue, which callers use as a test for whether a field
// exists. The pointer goes into a static list that is not changed once built, so it stays valid.
const MedField* FindMedField(int number)
{
    static const QHash<int, int> index = [] {
        QHash<int, int> h;
        const QList<MedField>& f = MedStatementFields();
        // Keeps the first entry of a repeated number, so 72 and 77 lead to their date fields and
        // not to the time fields.
        for (int i = 0; i < f.size(); ++i)
            if (!h.contains(f[i].number))
                h.insert(f[i].number, i);
        return h;
    }();
    const auto it = index.constFind(number);
    return it == index.cend() ? nullptr : &MedStatementFields()[*it];
}

QString MedColumnName(int number)
{
    // Pads to at least two digits: 3 gives "f03", 125 gives "f125" and 3001 gives "f3001".
    return QStringLiteral("f%1").arg(number, 2, 10, QLatin1Char('0'));
}

// Folds both halves of a hundred onto the same parts: 11010 and 39060 both give 10, and 39050
// gives 0 like any other amount. It means something only for item fields; a column number such as
// 84 would also give a number.
int MedItemPart(int itemId)
{
    const int s = itemId % 100;
    return s >= 50 ? s - 50 : s;
}

const QStringList& MedEndStateCaptions()
{
    static const QStringList c = texts({ "1 軽快", "2 施設", "3 医療機関", "4 死亡", "5 その他" });
    return c;
}
const QStringList& MedKijunCaptions()
{
    static const QStringList c = texts({ "1 別表７", "2 別表８", "3 無", "別表７ および 別表８" });
    return c;
}
const QStringList& MedPlaceDeadCaptions()
{
    static const QStringList c = texts({ "1 自宅", "2 施設", "3 病院", "4 診療所", "5 その他" });
    return c;
}
const QStringList& MedTokkiCaptions()
{
    static const QStringList c = texts({ "1 他①", "2 他②", "3 従", "4 特地", "5 介", "6 支援", "7 同一日",
        "8 同一緊急", "9 退支", "10 連" });
    return c;
}
// These codes keep a free text behind their caption. TokkiText and ReadTokki must agree on this
// set, or a detail would be lost on the way out or back.
bool MedTokkiHasDetail(int code)
{
    return code == 1 || code == 2 || code == 4 || code >= 7;
}
// Two captions begin with the same digit, so that digit cannot serve as the option.
// PutInsuranceKindCodes stores the option number 1 to 3 instead.
const QStringList& MedF05Captions()
{
    static const QStringList c = texts({ "1 社", "1 国", "2 公費" });
    return c;
}
const QStringList& MedF06Captions()
{
    static const QStringList c = texts({ "3 後期", "4 退職" });
    return c;
}
const QStringList& MedF07Captions()
{
    static const QStringList c = texts({ "1 単独", "2 2併", "3 3併" });
    return c;
}
const QStringList& MedF08Captions()
{
    static const QStringList c = texts({ "2 本人", "6 家族", "4 六歳", "8 高一", "0 高7" });
    return c;
}

// Built once from the calendar marks with the レ sign taken out of each text. An entry's position
// in this list is what dayEntries holds; its index is what converts to and from the stored code,
// and the two need not be equal.
const QList<MedDayEntry>& MedDayEntries()
{
    static const QList<MedDayEntry> entries = [] {
        QList<MedDayEntry> out;
        const QStringList marks = GetCalendarMarksWithSep();
        const QStringList codes = GetCalendarMarkCodesWithSep();
        for (int i = 0; i < marks.size(); ++i) {
            QString m = marks[i];
            m.remove(QChar(0x30EC)); // レ
            // value(i) gives an empty code, not an out-of-range access, should there be fewer
            // codes than marks.
            out.append({ m, CalendarMarkCodeToIndex(codes.value(i)) });
        }
        return out;
    }();
    return entries;
}

// Compares by index, not by code text, and the first matching entry wins. A code whose index is in
// no entry gives -1, which DayMarksText later writes as index 0.
int MedDayEntryOfCode(const QString& code)
{
    const int index = CalendarMarkCodeToIndex(code);
    const QList<MedDayEntry>& e = MedDayEntries();
    for (int i = 0; i < e.size(); ++i)
        if (e[i].index == index)
            return i;
    return -1;
}

int MedStatementEraYear(const QDate& month)
{
    return eraYear(month);
}

QString MedNumberText(const Currency& value)
{
    return value.toString();
}

// An invalid date becomes empty text, which MedDateOf reads back as an invalid date, so "no date"
// survives the round trip.
QString MedDateText(const QDate& date)
{
    return date.isValid() ? FormatWareki(date, QStringLiteral("gggee/mm/dd")) : QString();
}

// Blank text counts as zero, while nullopt means that something was typed that is not a number.
// Callers that must tell blank from zero have to look at the text as well, as storedValue does.
std::optional<Currency> MedNumberOf(const QString& text)
{
    if (text.trimmed().isEmpty())
        return Currency();
    return ParseTypedNumber(text);
}

// An invalid QDate comes back both for blank text and for text that cannot be read. storedValue
// therefore tests for blank before calling, so that only the second case is reported as an error.
QDate MedDateOf(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    const std::optional<DateTime> d = Value(text.trimmed()).toDate();
    if (d)
        return d->date();
    // Second attempt, for text the plain conversion does not accept: it is formatted as a western
    // date and parsed from that. The month is "mm" in the first pattern and "MM" in the second,
    // because Qt reads "mm" as minutes.
    const QString western = FormatWareki(Value(text.trimmed()), QStringLiteral("yyyy/mm/dd"));
    return QDate::fromString(western, QStringLiteral("yyyy/MM/dd"));
}

namespace {

// Text that gives no whole number counts as 0, which chooseByCode treats as having no option.
int fieldCode(const MedStatementValues& v, int number)
{
    return WholeNumber<int>(Val(v.field(number))).value_or(0);
}

// The option of a code among codes 1..count; 0 (and the field "0") when the
// code has none.
int chooseByCode(MedStatementValues& v, int number, int count)
{
    const int code = fieldCode(v, number);
    if (code >= 1 && code <= count && !v.field(number).trimmed().isEmpty())
        return code;
    v.fields[number] = QStringLiteral("0");
    return 0;
}

} // namespace

// Works from the field texts, so these must be filled first, and resets a text outside its range
// to "0". A stored f05 of "4" is past its limit of 3 and gives option 0; nothing is lost as long
// as f06 is 1, since PutInsuranceKindCodes then writes the 4 again.
void ChooseCodedOptions(MedStatementValues& v)
{
    v.optF05 = chooseByCode(v, 5, 3);
    v.optF06 = chooseByCode(v, 6, 2);
    v.optF07 = chooseByCode(v, 7, 3);
    v.optF08 = chooseByCode(v, 8, 5);
    v.optF112 = chooseByCode(v, 112, 2);
    v.optF113 = chooseByCode(v, 113, 2);
}

// The f06 option takes precedence over the f05 option. Option 1 stores 4 and 1, option 2 stores 2
// and 2, whatever f05 had chosen. Without an f06 option, f05 is stored as its own option number,
// or 0 when that is outside 1 to 3.
void PutInsuranceKindCodes(MedStatementValues& v)
{
    QString f05;
    QString f06;
    if (v.optF06 == 1) {
        f05 = QStringLiteral("4");
        f06 = QStringLiteral("1");
    } else if (v.optF06 == 2) {
        f05 = QStringLiteral("2");
        f06 = QStringLiteral("2");
    } else {
        f06 = QStringLiteral("0");
        f05 = QString::number(v.optF05 >= 1 && v.optF05 <= 3 ? v.optF05 : 0);
    }
    v.fields[5] = f05;
    v.fields[6] = f06;
}

// Options 1 to 4 are stored as "10" to "40"; any other option is stored as empty text, which
// KijunOptionOf reads back as 0.
QString KijunCode(int option)
{
    return option >= 1 && option <= 4 ? QString::number(option * 10) : QString();
}

int KijunOptionOf(const QString& stored)
{
    // Integer division drops the last digit: "30" and "35" both give option 3, while "5" gives 0
    // and "50" is out of range and also becomes 0.
    const int tens = WholeNumber<int>(Val(stored)).value_or(0) / 10;
    return tens >= 1 && tens <= 4 ? tens : 0;
}

// The whole caption is stored, not just its digit, and ReadPlaceDead relies on that leading digit.
// Only option 5 carries free text, set off by a tab.
QString PlaceDeadText(int option, const QString& freeText)
{
    if (option < 1 || option > 5)
        return {};
    const QString caption = MedPlaceDeadCaptions()[option - 1];
    return option == 5 ? caption + u'\t' + freeText : caption;
}

// The first character decides. "3 病院" gives option 3 and clears the free text; blank gives option
// 0. Anything else, including text with no leading digit, is taken as option 5.
void ReadPlaceDead(const QString& stored, int& option, QString& freeText)
{
    const QString first = stored.trimmed().left(1);
    if (first.isEmpty() || (first >= u"1" && first <= u"4")) {
        option = first.isEmpty() ? 0 : first.toInt();
        freeText.clear();
        return;
    }
    option = 5;
    const qsizetype tab = stored.indexOf(u'\t');
    // Text without a tab is kept whole as the free text, so an entry that lacks the caption is
    // still shown.
    freeText = tab < 0 ? stored : stored.mid(tab + 1);
}

// An unticked entry is stored as empty text, and that emptiness is the only mark of being
// unticked. Its detail is not kept. A ticked entry with an empty detail still stores the caption
// and the tab, so it reads back as ticked.
QString TokkiText(int code, bool ticked, const QString& detail)
{
    if (!ticked || code < 1 || code > 10)
        return {};
    const QString caption = MedTokkiCaptions()[code - 1];
    return MedTokkiHasDetail(code) ? caption + u'\t' + detail : caption;
}

// Any stored text counts as ticked, even if it does not match the caption. For codes with a
// detail, the part after the first tab is taken, or the whole text when there is no tab.
void ReadTokki(int code, const QString& stored, bool& ticked, QString& detail)
{
    ticked = !stored.isEmpty();
    detail.clear();
    if (ticked && MedTokkiHasDetail(code)) {
        const qsizetype tab = stored.indexOf(u'\t');
        detail = tab < 0 ? stored : stored.mid(tab + 1);
    }
}

// Adds the code of each of the 31 days in order, with no separator. A position outside the list,
// such as the -1 of an unknown code, is written as index 0 so that later days are not shifted.
QString DayMarksText(const std::array<int, 31>& entries)
{
    QString out;
    const QList<MedDayEntry>& e = MedDayEntries();
    for (int pos : entries)
        out += CalendarMarkIndexToCode(pos >= 0 && pos < e.size() ? e[pos].index : 0);
    return out;
}

// Each character is one day, so the first belongs to the 1st. Days past the end of a short text
// keep position 0, characters after the 31st are ignored, and an unknown code becomes -1.
std::array<int, 31> DayEntriesOf(const QString& f94)
{
    std::array<int, 31> out {};
    for (int d = 0; d < 31 && d < f94.size(); ++d)
        out[size_t(d)] = MedDayEntryOfCode(f94.mid(d, 1));
    return out;
}

// Three line breaks are written even when pieces are empty, because a piece is known only by its
// position.
QString JoinDiseaseText(const std::array<QString, 4>& pieces)
{
    const QString br = QStringLiteral("\r\n");
    return pieces[0] + br + pieces[1] + br + pieces[2] + br + pieces[3];
}

std::array<QString, 4> SplitDiseaseText(const QString& f26)
{
    std::array<QString, 4> out;
    QString t = f26;
    // Bringing both kinds of line break to one form first keeps a stray carriage return from
    // staying at the end of a piece. Lines after the fourth are dropped.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList pieces = t.split(u'\n');
    for (int i = 0; i < 4 && i < pieces.size(); ++i)
        out[size_t(i)] = pieces[i];
    return out;
}

namespace {

// Blank and unreadable text both count as zero, so a sum can be formed while an entry is still
// half typed. The strict test comes later, in CheckMedStatementInput.
Currency numberIn(const MedStatementValues& v, int number)
{
    return MedNumberOf(v.field(number)).value_or(Currency());
}

// Sets a field's text; answers whether it changed.
bool putNumber(MedStatementValues& v, int number, const Currency& value, QList<int>& changed)
{
    const QString text = MedNumberText(value);
    // The comparison is between texts, so a blank field that is set to zero counts as changed and
    // is filled in.
    if (v.fields.value(number) == text)
        return false;
    v.fields[number] = text;
    changed << number;
    return true;
}

// Adds the same part over all item lines, on all pages. Part 0 gives the total of the amounts, 10
// and 20 the totals of the two shares.
Currency sumOfPart(const MedStatementValues& v, int part)
{
    Currency sum;
    for (const MedField& f : MedStatementFields())
        if (IsMedItemBinding(f.number) && MedItemPart(f.number) == part)
            sum += numberIn(v, f.number);
    return sum;
}

// Follows an edit upwards: a factor changes its line's amount, and an amount or share changes a
// total. Each field whose text really changes is added to the list. A total is not an item field,
// so the chain ends there.
void recalc(MedStatementValues& v, int number, QList<int>& changed)
{
    if (IsMedItemBinding(number)) {
        const int s = number % 100;
        // Keeps the halves of a hundred apart: for 39052 the base is 39000, h is 50 and the part
        // is 2, so the amount is 39050 and not 39000.
        const int h = s >= 50 ? 50 : 0;
        const int base = number - s;
        const int part = s - h;
        if (part >= 1 && part <= 3) {
            const int amountId = base + h;
            if (!FindMedField(amountId))
                return;
            Currency amount;
            // A third factor exists only on the management fee line. There the first day's price
            // is added to the later price times the days: 7000, 3000 and 4 give 7000 + 3000 × 4 =
            // 19000. Other lines multiply price by count, so 5000 and 3 give 15000.
            if (FindMedField(base + h + 3))
                amount = numberIn(v, base + h + 1)
                    + numberIn(v, base + h + 2).times(numberIn(v, base + h + 3), Rounding::HalfAwayFromZero);
            else
                amount
                    = numberIn(v, base + h + 1).times(numberIn(v, base + h + 2), Rounding::HalfAwayFromZero);
            // An unchanged amount stops the chain, since the total above it does not need forming
            // again.
            if (putNumber(v, amountId, amount, changed))
                recalc(v, amountId, changed);
        } else if (part == 0) {
            // The amounts normally add up to field 84, the insurance claim. With option 3 of f05
            // and option 1 of f07 together they go to field 88, the 公費① claim, instead.
            const int target = v.optF05 == 3 && v.optF07 == 1 ? 88 : 84;
            putNumber(v, target, sumOfPart(v, 0), changed);
        } else if (part == 10 || part == 20) {
            putNumber(v, part == 10 ? 88 : 90, sumOfPart(v, part), changed);
        }
        return;
    }
    // Clearing the reduction in field 111 also clears the two choices that go with it. The text
    // and the option are both reset, because saving writes fields 112 and 113 from the options.
    if (number == 111 && v.field(111).trimmed().isEmpty()) {
        for (int n : { 112, 113 })
            if (v.fields.value(n) != u"0") {
                v.fields[n] = QStringLiteral("0");
                changed << n;
            }
        v.optF112 = 0;
        v.optF113 = 0;
    }
}

} // namespace

// Call this after the new text is in v.fields. The answer lists the fields changed as a result,
// not the edited one, so a caller knows which others to show again.
QList<int> RecalcMedStatement(MedStatementValues& v, int number)
{
    QList<int> changed;
    recalc(v, number, changed);
    return changed;
}

namespace {

const QString kTimeFormat = QStringLiteral("hh:mm");

// A null column becomes empty text, not zero. A date and a time field on the same column each take
// their own half of the value, and the time is cut to hours and minutes.
QString columnText(const Value& value, MedFieldKind kind)
{
    if (value.isNull())
        return {};
    switch (kind) {
    case K::Date: {
        const std::optional<DateTime> d = value.toDate();
        return d ? MedDateText(d->date()) : QString();
    }
    case K::Time: {
        const std::optional<DateTime> d = value.toDate();
        return d ? d->time().toString(kTimeFormat) : QString();
    }
    case K::Number:
        return MedNumberText(value.toCurrency());
    default:
        return value.toString();
    }
}

} // namespace

// Everything is gathered in a local copy and moved into v at the very end, so v is untouched when
// the record is not found or the load fails. The left join still yields the statement when the
// patient has no row in m_insd; the kana name is then empty.
MedLoadResult LoadMedStatement(dao::Database& db, qint32 id, MedStatementValues& v, db::DbFault& fault)
{
    MedStatementValues out;
    try {
        auto rs
            = db.OpenRecordset(QStringLiteral("SELECT w.*, m.pat_knm FROM print_work01 w LEFT JOIN m_insd m "
                                              "ON w.pat_id = m.pat_id WHERE w.id = ?"),
                dao::dbOpenSnapshot, 0, { id });
        if (rs->Eof())
            return MedLoadResult::NotFound;
        out.id = id;
        out.patId = qint32(rs->value(QStringLiteral("pat_id")).toInt());
        out.pvdNo = rs->value(QStringLiteral("pvd_no")).toString();
        if (const std::optional<DateTime> m = rs->value(QStringLiteral("f02")).toDate())
            out.month = m->date();
        out.patientKana = rs->value(QStringLiteral("pat_knm")).toString();
        for (const MedField& f : MedStatementFields()) {
            // Item fields have no column in print_work01 and are filled from the item rows further
            // down.
            if (IsMedItemBinding(f.number))
                continue;
            // The two fields on column 72, and likewise on 77, need separate keys, or the time
            // would overwrite the date. SaveMedStatement finds the times under -72 and -77.
            const int key = MedFieldKey(f);
            // Hidden fields hold numbers except for 26, 9, 12 and 81, which are text. The same
            // four are listed in storedValue, and the two lists must stay alike for a value to
            // load and save in the same form.
            const MedFieldKind kind
                = f.kind == K::Hidden && f.number != 26 && f.number != 9 && f.number != 12 && f.number != 81
                ? K::Number
                : f.kind;
            out.fields[key] = columnText(rs->value(MedColumnName(f.number)), kind);
        }
        out.diseases = SplitDiseaseText(out.field(26));
        out.endState = WholeNumber<int>(Val(rs->value(QStringLiteral("f93")).toString())).value_or(0);
        if (out.endState < 1 || out.endState > 5)
            out.endState = 0;
        out.sex = WholeNumber<int>(Val(rs->value(QStringLiteral("f19")).toString())).value_or(0);
        out.dayEntries = DayEntriesOf(rs->value(QStringLiteral("f94")).toString());
        out.kijun = KijunOptionOf(rs->value(QStringLiteral("kijunkokuji2_1")).toString());
        out.kijunCodes
            = masters::NormalizeSippeiJoutaiCds(rs->value(QStringLiteral("kijunkokuji2_1_cd")).toString());
        ReadPlaceDead(rs->value(QStringLiteral("placedead")).toString(), out.placeDead, out.placeDeadText);
        for (int k = 1; k <= 10; ++k)
            ReadTokki(k, rs->value(QStringLiteral("tokki%1").arg(k)).toString(), out.tokki[size_t(k - 1)],
                out.tokkiDetail[size_t(k - 1)]);
        // Must come after the column fields are read, as the options are derived from their texts.
        ChooseCodedOptions(out);
        QList<MedMeisaiItem> items;
        fault = ReadMedMeisaiItems(db, id, items);
        if (fault.isFault())
            return MedLoadResult::Failed;
        // Gives each item field an empty entry first, so that lines without a stored row are blank
        // and not zero.
        for (const MedField& f : MedStatementFields())
            if (IsMedItemBinding(f.number))
                out.fields[f.number] = QString();
        // Rows whose number is not in the catalogue are passed over, as are null values. When a
        // number occurs twice, the first value stays, because the field is then no longer empty.
        for (const MedMeisaiItem& item : items)
            if (FindMedField(item.itemId) && out.fields.value(item.itemId).isEmpty() && !item.value.isNull())
                out.fields[item.itemId] = MedNumberText(item.value.toCurrency());
    } catch (const std::exception& e) {
        fault = db::DbFaultOf(e);
        return MedLoadResult::Failed;
    }
    v = std::move(out);
    return MedLoadResult::Loaded;
}

// Picks the lowest id when several statements match. The month is compared for equality, so it has
// to be the same day that is stored in f02. nullopt can mean no match or a failed query; only
// fault tells them apart.
std::optional<qint32> FindMedStatementByMonth(
    dao::Database& db, const QDate& month, const QString& insurerNo, db::DbFault& fault)
{
    try {
        auto rs = db.OpenRecordset(
            QStringLiteral("SELECT id FROM print_work01 WHERE f02 = ? AND f15 = ? ORDER BY id"),
            dao::dbOpenSnapshot, 0, { Value(DateTime::fromDate(month)), Value(insurerNo) });
        if (rs->Eof())
            return std::nullopt;
        return qint32(rs->value(0).toInt());
    } catch (const std::exception& e) {
        fault = db::DbFaultOf(e);
        return std::nullopt;
    }
}

const QList<ReceiptVisitLine>& ReceiptVisitLines()
{
    static const QList<ReceiptVisitLine> lines { { 110, 0 }, { 111, 1 }, { 112, 2 }, { 113, 3 }, { 120, 5 },
        { 121, 6 }, { 130, 7 }, { 131, 8 }, { 134, 15 }, { 135, 16 }, { 140, 11 }, { 141, 12 }, { 310, 36 },
        { 311, 37 }, { 312, 38 }, { 313, 39 }, { 320, 40 }, { 321, 41 }, { 322, 42 }, { 323, 43 },
        { 330, 44 }, { 331, 45 }, { 332, 46 }, { 333, 47 }, { 340, 48 }, { 341, 49 }, { 342, 50 },
        { 343, 51 }, { 350, 56 }, { 351, 57 }, { 352, 58 }, { 353, 59 }, { 360, 64 }, { 361, 65 },
        { 362, 66 }, { 363, 67 } };
    return lines;
}

namespace {

// The value a column field stores.
Value storedValue(const MedField& f, const QString& text, bool& bad)
{
    bad = false;
    switch (f.kind) {
    case K::Date: {
        if (text.trimmed().isEmpty())
            return {};
        const QDate d = MedDateOf(text);
        bad = !d.isValid();
        return d.isValid() ? Value(DateTime::fromDate(d)) : Value();
    }
    case K::Number: {
        const std::optional<Currency> n = MedNumberOf(text);
        bad = !n.has_value();
        // Blank is stored as null although MedNumberOf reads it as zero, so a field left empty
        // does not come back as 0.
        return text.trimmed().isEmpty() || !n ? Value() : Value(*n);
    }
    case K::Hidden:
        if (f.number == 26 || f.number == 9 || f.number == 12 || f.number == 81)
            return Value(text);
        // No input error is raised for hidden fields: bad stays false, and the text is converted
        // to a number as it is.
        return text.trimmed().isEmpty() ? Value() : Value(ValCur(text));
    default:
        return Value(text);
    }
}

} // namespace

// Gives a name that stands alone in a message. Item fields are named by code, label and part:
// field 39051 becomes "390.5 精神保健福祉士 単価", and 11102, whose line has no label, becomes "111 日数".
QString MedFieldName(const MedField& f)
{
    if (IsMedItemBinding(f.number)) {
        const int line = f.line;
        QString name
            = line % 10 ? QStringLiteral("%1.%2").arg(line / 10).arg(line % 10) : QString::number(line / 10);
        for (const ItemLine& l : kItemLines)
            if (l.code10 == line && *l.label)
                name += u' ' + u8(l.label);
        switch (MedItemPart(f.number)) {
        case 1:
            return name + QStringLiteral(" 単価");
        case 2:
            // The management fee's second part is the price of the later days.
            return name
                + (f.unit.startsWith(u'円') ? QStringLiteral(" 単価（2日目以降）")
                        : f.unit == u"回"   ? QStringLiteral(" 回数")
                                            : QStringLiteral(" 日数"));
        case 3:
            return name + QStringLiteral(" 日数");
        case 10:
            return name + QStringLiteral(" 公費①");
        case 20:
            return name + QStringLiteral(" 公費②");
        default:
            return name + QStringLiteral(" 金額");
        }
    }
    // These labels make sense only beside their neighbours on the screen; 負担金額 alone is used for
    // three fields. The others are named by their label.
    switch (f.number) {
    case 73:
        return QStringLiteral("実日数 保険");
    case 74:
        return QStringLiteral("実日数 公費①");
    case 75:
        return QStringLiteral("実日数 公費②");
    case 85:
        return QStringLiteral("保険 負担金額");
    case 86:
        return QStringLiteral("基本");
    case 87:
        return QStringLiteral("基本 日数");
    case 89:
        return QStringLiteral("公費① 負担金額");
    case 91:
        return QStringLiteral("公費② 負担金額");
    default:
        return f.label;
    }
}

// Gives the allowed range of a number field. Part 2 is a price on the management fee line and a
// count elsewhere, so its unit decides between 999999 and 999.
NumberBox MedFieldBox(const MedField& f)
{
    const NumberBox yen = NumberBox::whole(0, 99999999);
    const NumberBox price = NumberBox::whole(0, 999999);
    const NumberBox count = NumberBox::whole(0, 999);
    const NumberBox days = NumberBox::whole(0, 31);
    if (IsMedItemBinding(f.number)) {
        switch (MedItemPart(f.number)) {
        case 1:
            return price;
        case 2:
            return f.unit.startsWith(u'円') ? price : count;
        case 3:
            return count;
        default:
            return yen;
        }
    }
    switch (f.number) {
    case 16:
        return NumberBox::whole(0, 10); // tenths
    case 73:
    case 74:
    case 75:
    case 87:
        return days;
    default:
        return yen;
    }
}

std::optional<MedInputFault> CheckMedStatementInput(const MedStatementValues& v)
{
    // Goes by place, not by catalogue order, so the fault reported is the first one in the order
    // of the places. In the catalogue the totals come before the item lines and would be reported
    // too early. This needs the place values to run without gaps from kMedHeader to kMedAmounts.
    for (int place = kMedHeader; place <= kMedAmounts; ++place)
        for (const MedField& f : MedStatementFields()) {
            if (f.place != place || f.kind != K::Number)
                continue;
            const QString m = CheckTypedNumber(MedFieldName(f), v.field(f.number), MedFieldBox(f));
            if (!m.isEmpty())
                return MedInputFault { f.number, m };
        }
    return std::nullopt;
}

// All texts are checked before the transaction opens, so bad input writes nothing. v itself is
// changed: fields 5, 6, 26, 112 and 113 are rewritten from the options and the disease pieces, and
// stay so even if the save then fails.
db::DbFault SaveMedStatement(dao::Database& db, MedStatementValues& v)
{
    if (const auto input = CheckMedStatementInput(v))
        return db::DbFault(0, input->message, win::vbExclamation);
    PutInsuranceKindCodes(v);
    v.fields[26] = JoinDiseaseText(v.diseases);
    v.fields[112] = QString::number(v.optF112);
    v.fields[113] = QString::number(v.optF113);
    QStringList sets;
    QList<Value> params;
    // Columns and values must grow in step, since the values are bound by position and the time
    // step below finds a value by its column's index.
    auto set = [&](const QString& column, const Value& value) {
        sets << column + QStringLiteral(" = ?");
        params << value;
    };
    QMap<int, QDate> dates;
    MedMeisaiRows rows(v.id);
    for (const MedField& f : MedStatementFields()) {
        if (f.number == 15)
            continue; // the insurer number is a search key only
        const QString text = v.field(MedFieldKey(f));
        bool bad = false;
        if (IsMedItemBinding(f.number)) {
            const std::optional<Currency> n = MedNumberOf(text);
            if (!n)
                return db::DbFault(0, QStringLiteral("数値が正しくありません: %1").arg(text));
            // Zero and blank are both left out of the item rows, so only lines with a value are
            // handed over for storing.
            if (!n->isZero())
                rows.items().insert(f.number, Value(*n));
            continue;
        }
        if (f.kind == K::Time)
            continue; // written with its date below
        // Dates are first tested here, as CheckMedStatementInput looks only at number fields.
        const Value value = storedValue(f, text, bad);
        if (bad)
            return db::DbFault(0,
                QStringLiteral("%1の値が正しくありません: %2")
                    .arg(f.label.isEmpty() ? MedColumnName(f.number) : f.label, text));
        if (f.kind == K::Date)
            dates.insert(f.number, value.isNull() ? QDate() : value.toDate()->date());
        set(MedColumnName(f.number), value);
        // f20 repeats the birth date of f21, so both columns are written from the one field.
        if (f.number == 21)
            set(QStringLiteral("f20"), value);
    }
    // A time goes with its column's date; alone when the date is empty.
    for (int n : { 72, 77 }) {
        const QString t = v.field(-n).trimmed();
        if (t.isEmpty())
            continue;
        // Loaded times have the form hh:mm; a time typed with seconds is accepted as a second
        // form.
        QTime time = QTime::fromString(t, kTimeFormat);
        if (!time.isValid())
            time = QTime::fromString(t, QStringLiteral("hh:mm:ss"));
        if (!time.isValid())
            return db::DbFault(0, QStringLiteral("時刻が正しくありません: %1").arg(t));
        const QDate d = dates.value(n);
        // Finds the value already queued for the date column and replaces it, so the column is not
        // set twice in one UPDATE. The loop above must have queued f72 and f77 by now.
        const int i = sets.indexOf(MedColumnName(n) + QStringLiteral(" = ?"));
        // 1899-12-30 is day zero of OLE and Access dates, the usual way to hold a time with no
        // date.
        params[i] = d.isValid() ? Value(DateTime::fromDateTime(d, time))
                                : Value(DateTime::fromDateTime(QDate(1899, 12, 30), time));
    }
    set(QStringLiteral("f93"), Value(v.endState));
    set(QStringLiteral("f94"), Value(DayMarksText(v.dayEntries)));
    set(QStringLiteral("kijunkokuji2_1"), Value(KijunCode(v.kijun)));
    set(QStringLiteral("kijunkokuji2_1_cd"), Value(masters::NormalizeSippeiJoutaiCds(v.kijunCodes)));
    set(QStringLiteral("placedead"), Value(PlaceDeadText(v.placeDead, v.placeDeadText)));
    for (int k = 1; k <= 10; ++k)
        set(QStringLiteral("tokki%1").arg(k),
            Value(TokkiText(k, v.tokki[size_t(k - 1)], v.tokkiDetail[size_t(k - 1)])));
    // The id comes last because its placeholder stands in the WHERE clause after all the SET
    // columns.
    params << Value(v.id);
    try {
        // The statement row, the item rows and the receipt belong together. The commit is reached
        // only when all three were written; a fault in any of them returns before it.
        dao::Transaction tx(db, "medical/SaveMedStatement");
        db.Execute(QStringLiteral("UPDATE print_work01 SET ") + sets.join(QStringLiteral(", "))
                + QStringLiteral(" WHERE id = ?"),
            dao::dbFailOnError, params);
        if (const db::DbFault f = rows.Store(db); f.isFault())
            return f;
        if (const db::DbFault f = UpdateReceiptVisitLines(db, v); f.isFault())
            return f;
        tx.commit();
    } catch (const std::exception& e) {
        return db::DbFaultOf(e);
    }
    return {};
}

// Success does not mean that the receipt changed. With no bill loaded or no matching header the
// answer is also an empty fault, and only the updated flag, if the caller passes one, shows the
// difference.
db::DbFault UpdateReceiptVisitLines(dao::Database& db, const MedStatementValues& v, bool* updated)
{
    if (updated)
        *updated = false;
    clsMedBillForPatHeaderCollection bills;
    const DateTime ym = DateTime::fromDate(v.month);
    bills.InitClass(v.patId, ym, v.pvdNo);
    const MedBillOutcome loaded = bills.LoadFromDB(db);
    if (loaded.failed())
        return loaded.fault;
    if (!loaded.done)
        return {};
    // The header tied to this statement is preferred; the one for the month is used only when no
    // header refers to the statement.
    MedBillHeaderPtr receipt = bills.SearchHeaderByMeisaishoID(Value(v.id));
    if (!receipt)
        receipt = bills.Header(ym);
    if (!receipt)
        return {};
    // The lines take the patient's prices, as the fixing run wrote them: a
    // base fee of a patient in a special area is raised.
    bool specialArea = false;
    try {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT med_sp_area FROM m_insd WHERE pat_id=?"),
            dao::dbOpenSnapshot, 0, { v.patId });
        specialArea = !rs->Eof() && IsMedSpecialArea(rs->value(0));
    } catch (const std::exception& e) {
        return db::DbFaultOf(e);
    }
    for (const ReceiptVisitLine& line : ReceiptVisitLines()) {
        // Reads the line's part 2, its number of days: code 110 gives field 11002. A fraction is
        // cut off, and blank counts as zero, which removes the detail from the receipt.
        const int quantity = int(MedNumberOf(v.field(line.code * 100 + 2)).value_or(Currency()).wholePart());
        const std::shared_ptr<clsMedBillForPatDetail> detail
            = CreateMedBillForPatDetail(line.feeItem, quantity, specialArea);
        if (quantity != 0)
            receipt->ReplaceDetail(*detail);
        else
            receipt->RemoveDetail(*detail);
    }
    // The amounts are worked out once, after all details have been replaced or removed and before
    // the receipt is stored, so the saved totals match its lines.
    receipt->CalcKingaku(kInsuredLines);
    const MedBillOutcome saved = receipt->SaveToDB(db);
    if (saved.failed())
        return saved.fault;
    if (updated)
        *updated = true;
    return {};
}

} // namespace tvn::medical
