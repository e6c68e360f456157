/*
 * Translates between the ways a service kind is written: full name, short name, svc_type_cd and
 * detail frame number. The lookups walk one constant table of kinds, and the yes/no questions
 * about a kind first resolve its name through that table, so either spelling works there. A second
 * table does the same for welfare-tool codes and names, and the last functions turn pattern
 * indexes into letters and combo entries. Nothing here changes after it is built, so the calls
 * need no order. A value that is not found gives an empty, null, false, zero or -1 answer, or
 * comes back as it was.
 */
#include "schedule/ServiceData.h"

#include "common/TextUtil.h"

namespace tvn::schedule {

namespace {
// Compared as a whole with the facility text in GetSvcTypeCd; a text that differs in one character
// gives "23" instead of "22".
const QString kRoukenFacility = QStringLiteral("介護老人保健施設");

struct ToolKind {
    const char16_t* code;
    const char16_t* name;
};

// In code order; the combo lists 移動用リフト ("12") seventh.
constexpr ToolKind kToolKinds[] = { { u"1", u"車いす" }, { u"2", u"車いす付属品" }, { u"3", u"特殊寝台" },
    { u"4", u"特殊寝台付属品" }, { u"5", u"じょくそう予防用具" }, { u"6", u"体位変換器" },
    { u"7", u"手すり" }, { u"8", u"スロープ" }, { u"9", u"歩行器" }, { u"10", u"歩行補助つえ" },
    { u"11", u"痴呆性老人徘徊感知器" }, { u"12", u"移動用リフト" } };

// Resolves name to its kind first, so shortNames must hold short names even when callers pass full
// ones. A name outside the table is in no list.
bool shortNameIn(const QString& name, std::initializer_list<const char16_t*> shortNames)
{
    const SvcKind* kind = FindSvcKind(name);
    if (!kind)
        return false;
    for (const char16_t* s : shortNames)
        if (kind->shortName == QStringView(s))
            return true;
    return false;
}
}

const QList<SvcKind>& SvcKinds()
{
    // Built on the first call and kept until the program ends, which is why FindSvcKind may hand
    // out pointers into it. A row's position is its frame less one; GetSvcNameByTypeCd relies on
    // this when it takes index 5 for frame 6.
    static const QList<SvcKind> kinds = {
        { 1, QStringLiteral("居宅療養管理指導"), QStringLiteral("居宅"), QStringLiteral("31") },
        { 2, QStringLiteral("訪問看護(介護保険)"), QStringLiteral("看介"), QStringLiteral("13") },
        { 3, QStringLiteral("訪問看護(医療保険)"), QStringLiteral("看医"), QStringLiteral("00") },
        { 4, QStringLiteral("訪問リハ"), QStringLiteral("訪リ"), QStringLiteral("14") },
        { 5, QStringLiteral("通所リハ"), QStringLiteral("通リ"), QStringLiteral("16") },
        { 6, QStringLiteral("短期入所療養介護"), QStringLiteral("短療"), QStringLiteral("23") },
        { 7, QStringLiteral("訪問介護"), QStringLiteral("訪介"), QStringLiteral("11") },
        { 8, QStringLiteral("訪問入浴介護"), QStringLiteral("入浴"), QStringLiteral("12") },
        { 9, QStringLiteral("通所介護"), QStringLiteral("通介"), QStringLiteral("15") },
        { 10, QStringLiteral("短期入所生活介護"), QStringLiteral("短生"), QStringLiteral("21") },
        { 11, QStringLiteral("福祉用具貸与"), QStringLiteral("用具"), QStringLiteral("17") },
        { 12, QStringLiteral("その他"), QStringLiteral("他"), QStringLiteral("99") },
        { 13, QStringLiteral("主な日常生活上の活動"), QStringLiteral("日常"), QStringLiteral("XX") },
    };
    return kinds;
}

const SvcKind* FindSvcKind(const QString& name)
{
    for (const SvcKind& k : SvcKinds())
        if (k.name == name || k.shortName == name)
            return &k;
    return nullptr;
}

QString GetSvcShortName(const QString& text)
{
    // "訪問介護-5" is cut to "訪問介護" and gives "訪介". An unknown head loses its tail as well: "abc-5"
    // gives "abc".
    const QString head = GetDelimField(text, 1, QStringLiteral("-"));
    const SvcKind* kind = FindSvcKind(head);
    return kind ? kind->shortName : head;
}

ScheduleItem ShortNamedCopy(const ScheduleItem& item)
{
    ScheduleItem copy;
    copy.text = GetSvcShortName(item.text);
    copy.sub = item.sub;
    return copy;
}

QString GetSvcTypeCd(const QString& name, const QString& facility)
{
    const SvcKind* kind = FindSvcKind(name);
    if (!kind)
        return {};
    // The table can hold one code for a kind, so the kind with two is settled here, before typeCd
    // is returned.
    if (kind->frame == 6)
        return facility == kRoukenFacility ? QStringLiteral("22") : QStringLiteral("23");
    return kind->typeCd;
}

bool PatternOfKind(const QString& tag, const QString& name)
{
    const QString code = GetDelimField(tag, 1, QStringLiteral("-"));
    const SvcKind* kind = FindSvcKind(name);
    // A tag does not tell the facility, so both codes count. The general comparison below passes
    // no facility, would get "23" and would drop the patterns stored under "22".
    if (kind && kind->frame == 6)
        return code == u"22" || code == u"23";
    const QString own = GetSvcTypeCd(name, {});
    // An unknown name has the code "", which would otherwise match a tag that starts without a
    // code.
    return !own.isEmpty() && code == own;
}

QList<ScheduleItem> FilterTempList(const QList<ScheduleItem>& all, const QString& name)
{
    QList<ScheduleItem> patterns;
    for (const ScheduleItem& pattern : all)
        if (PatternOfKind(pattern.tag, name))
            patterns << pattern;
    return patterns;
}

QString GetSvcNameByTypeCd(const QString& code)
{
    // No table row carries "22", so the loop below would hand the code back instead of a name.
    if (code == u"22")
        return SvcKinds()[5].name;
    for (const SvcKind& k : SvcKinds())
        if (k.typeCd == code || k.shortName == code)
            return k.name;
    // A full name also ends here, since the loop does not compare it, and so comes back as itself.
    return code;
}

QString SvcFrameCaption(int frame)
{
    for (const SvcKind& k : SvcKinds())
        if (k.frame == frame)
            return frame == 7 ? k.name : k.name + QStringLiteral(" 内容詳細");
    return {};
}

int FindSvcFrame(const QString& name)
{
    if (name.isEmpty())
        return 0;
    // Works while no full name contains an ASCII blank, because the cut then gives back the whole
    // name: "通所介護 内容詳細" becomes "通所介護", frame 9. Short names do not match here: "訪介" gives 0.
    for (const SvcKind& k : SvcKinds())
        if (GetDelimField(SvcFrameCaption(k.frame), 1, QStringLiteral(" ")) == name)
            return k.frame;
    return 0;
}

bool SvcNeedsTimes(const QString& name)
{
    return shortNameIn(name, { u"看介", u"通リ", u"訪介", u"通介" });
}

bool SvcStoresNoTimes(const QString& name)
{
    return shortNameIn(name, { u"短療", u"短生", u"用具" });
}

bool SvcRefreshesNursStat(const QString& name)
{
    return shortNameIn(name, { u"通リ", u"短療", u"通介", u"短生" });
}

bool SvcFrameHasProvider(int frame)
{
    // A plain exclusion: frame 0 and numbers outside the table also answer true.
    return frame != 12 && frame != 13;
}

bool SvcTimesMissing(const QString& name, const QString& start, const QString& end)
{
    return SvcNeedsTimes(name) && (start.isEmpty() || end.isEmpty());
}

void StoreSvcTimesAndProvider(
    ScheduleItem& item, const QString& name, const QString& start, const QString& end, const QString& pvdNo)
{
    // An unknown name counts as a kind that keeps its times, so start and end are then stored as
    // given.
    const bool noTimes = SvcStoresNoTimes(name);
    item.sub[kSubStartTime] = noTimes ? QString() : start;
    item.sub[kSubEndTime] = noTimes ? QString() : end;
    item.sub[kSubPvdNo] = pvdNo;
}

QString GetToolKindCd(const QString& name)
{
    for (const ToolKind& t : kToolKinds)
        if (name == QStringView(t.name))
            return QString::fromUtf16(t.code);
    return {};
}

QString GetToolKindName(const QString& code)
{
    for (const ToolKind& t : kToolKinds)
        if (code == QStringView(t.code))
            return QString::fromUtf16(t.name);
    return {};
}

QStringList ToolComboNames()
{
    QStringList names;
    // The combo position is not the code less one: position 6 holds code "12" and position 7 holds
    // code "7". Go from a chosen name to its code with GetToolKindCd, not by counting.
    for (const char16_t* code : { u"1", u"2", u"3", u"4", u"5", u"6", u"12", u"7", u"8", u"9", u"10", u"11" })
        names << GetToolKindName(QString::fromUtf16(code));
    return names;
}

QString GetPatternLetter(int index)
{
    if (index < 0 || index > 8)
        return {};
    // Index 2 gives "C"; the range test above keeps the sum within "A" to "I".
    return QString(QChar(u'A' + index));
}

QString PatternEntry(const QString& letter)
{
    return QStringLiteral("パターン ") + letter;
}

int FindPatternIndex(const QStringList& entries, const QString& letter)
{
    return int(entries.indexOf(PatternEntry(letter)));
}

} // namespace tvn::schedule
