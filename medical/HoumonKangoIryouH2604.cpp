/*
 * Collects the flags and codes of visit records as text, where "2" means yes and "1" means no, and
 * settles what happens when a setter is called again for the same item. Paired flags go through
 * setThreeState and getThreeState, which present two fields as one value of "1", "2" or "3"; staff
 * kinds go through merge. In both, overWrite_ decides whether a later value simply replaces the
 * stored one. The basic treatment types have to be set before the multiple-staff kind, because
 * Seishinka picks the priority list from them. Out-of-range type and kind numbers mostly end up as
 * text in errors_, which ErrorInfo reports.
 */
#include "medical/HoumonKangoIryouH2604.h"

#include <iterator>

namespace tvn::medical {

namespace {

const QString kFlagYes = QStringLiteral("2");
const QString kFlagNo = QStringLiteral("1");

// The leading whole number of a text ("12ab" gives 12, "" gives 0).
int flagNumber(const QString& text)
{
    const QString t = text.trimmed();
    int n = 0;
    int i = 0;
    const bool negative = t.startsWith(u'-');
    if (negative)
        i = 1;
    // The bound stops reading after six significant digits, so n cannot overflow: "1234567" gives
    // 123456.
    for (; i < t.size() && t[i].isDigit() && n < 100000; ++i)
        n = n * 10 + t[i].digitValue();
    return negative ? -n : n;
}

// The rank of a multiple-staff kind: its place in the day's priority list,
// the end of the list for a value not in it.
int multipleStaffRank(const QString& value, bool psychiatric)
{
    // Earlier in the list means higher priority. In the second list "4" has rank 1 and "5" has
    // rank 3, so "4" wins over "5"; empty or unlisted text gets the list size and loses to every
    // listed kind.
    static const int psych[] = { 4, 3, 2, 10, 9, 8, 7, 6, 5, 11, 12 };
    static const int other[] = { 2, 4, 3, 5, 8, 7, 6 };
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    const int* list = psychiatric ? psych : other;
    const int size = psychiatric ? int(std::size(psych)) : int(std::size(other));
    if (ok)
        for (int i = 0; i < size; ++i)
            if (list[i] == n)
                return i;
    return size;
}

} // namespace

// Recorded errors come first. Without them, one staff kind of any type is enough for an empty
// result, and the fixed message appears only when no staff kind was stored.
QString clsHoumonKangoIryouH2604::ErrorInfo() const
{
    if (!errors_.isEmpty())
        return errors_;
    for (const QString& s : staff_)
        if (!s.isEmpty())
            return {};
    return QStringLiteral("(1回目の実績(※「複数回(2回)」「3回」のチェックが付いていない実績)が存在しない)");
}

void clsHoumonKangoIryouH2604::InitFlag()
{
    // Fields go back to empty, not to "1": merge accepts any first value into an empty field, and
    // ErrorInfo takes a nonempty staff entry as proof of a visit.
    types_.fill(QString());
    staff_.fill(QString());
    jouhou_.fill(QString());
    errors_.clear();
    for (QString* f :
        { &enchoujikan_, &nanbyoutou2_, &nanbyoutou3_, &choujikan_, &kinkyuuHoumon_, &nijuuyojikanRenraku_,
            &nijuuyojikanTaiou_, &juushoushaFutuu_, &juushoushaTakai_, &taiinjiKyoudou_, &taiinShien_,
            &zaitakuRenkei_, &kinkyuujiConference_, &shuumatsuki_, &terminalCare_, &fukusuumeiHoumon_,
            &tokubetsuKanriShidou_, &sanninIjou_, &seisinJuusho_, &kinouKyouka_, &seisinkaFukusuukai_ })
        f->clear();
    fukusuumeiCount_ = 0;
}

void clsHoumonKangoIryouH2604::merge(QString& stored, const QString& value, bool keepLower) const
{
    if (overWrite_ || stored.isEmpty()) {
        stored = value;
        return;
    }
    // The comparison is by text, not by number, so "10" sorts before "2".
    const int c = QString::compare(value, stored);
    if (keepLower ? c < 0 : c > 0)
        stored = value;
}

void clsHoumonKangoIryouH2604::addError(const char* label, const QStringList& values)
{
    if (!errors_.isEmpty())
        errors_ += QStringLiteral("\r\n");
    // Kind 4 with value "2" is recorded as "(情報提供療養費:4,2)"; further errors follow on new lines.
    errors_ += u'(' + QString::fromUtf8(label) + u':' + values.join(u',') + u')';
}

QString clsHoumonKangoIryouH2604::getThreeState(const QString& first, const QString& second)
{
    // The second flag outranks the first, and two empty flags read as "1".
    if (second == kFlagYes)
        return QStringLiteral("3");
    return first == kFlagYes ? kFlagYes : kFlagNo;
}

void clsHoumonKangoIryouH2604::setThreeState(QString& first, QString& second, const QString& value) const
{
    if (value == kFlagYes) {
        // Without overwriting, a pair can rise from "2" to "3" but not fall back, so the order of
        // the calls does not matter: "3" then "2" still reads "3".
        if (second == kFlagYes && !overWrite_)
            return;
        first = kFlagYes;
        second = kFlagNo;
    } else if (QString::compare(value, QStringLiteral("3")) >= 0) {
        first = kFlagNo;
        second = kFlagYes;
    } else if (overWrite_) {
        // A "no" clears the pair only when overwriting; otherwise an earlier yes stays.
        first = kFlagNo;
        second = kFlagNo;
    }
}

void clsHoumonKangoIryouH2604::setKihonRyouyouhi(const QString& value)
{
    bool ok = false;
    const int type = value.trimmed().toInt(&ok);
    // Types add up: each call marks one more, and nothing here unmarks one before InitFlag. Text
    // that is not a number in range is ignored without an error.
    if (ok && typeInRange(type))
        types_[size_t(type - 1)] = kFlagYes;
}

bool clsHoumonKangoIryouH2604::KihonRyouyouhiFlag(int type)
{
    if (!typeInRange(type)) {
        // Reading with a bad type also records an error, so a getter call can change what
        // ErrorInfo returns.
        addError("[Get]基本療養費", { QString::number(type) });
        return false;
    }
    return types_[size_t(type - 1)] == kFlagYes;
}

bool clsHoumonKangoIryouH2604::Seishinka() const
{
    // One type from 4 to 7 is enough, even when others are marked too.
    for (int t = 4; t <= 7; ++t)
        if (types_[size_t(t - 1)] == kFlagYes)
            return true;
    return false;
}

void clsHoumonKangoIryouH2604::setShokuinShubetsu(int type, const QString& value)
{
    if (!typeInRange(type)) {
        addError("職員種別", { QString::number(type), value });
        return;
    }
    // Keeps the lower code when not overwriting: "3" followed by "2" leaves "2".
    merge(staff_[size_t(type - 1)], value, true);
}

QString clsHoumonKangoIryouH2604::ShokuinShubetsu(int type)
{
    if (!typeInRange(type)) {
        addError("[Get]職員種別", { QString::number(type) });
        return {};
    }
    return staff_[size_t(type - 1)];
}

void clsHoumonKangoIryouH2604::setNanbyoutou2(const QString& v)
{
    // Goes through the pair's setter so that the two flags stay exclusive. Anything but "2" is
    // passed on as "1", which when overwriting clears both flags, not just this one.
    setNanbyoutouFukusuukaiHoumon(v == kFlagYes ? kFlagYes : kFlagNo);
}

void clsHoumonKangoIryouH2604::setNanbyoutou3(const QString& v)
{
    setNanbyoutouFukusuukaiHoumon(v == kFlagYes ? QStringLiteral("3") : kFlagNo);
}

QString clsHoumonKangoIryouH2604::NanbyoutouFukusuukaiHoumon()
{
    return getThreeState(nanbyoutou2_, nanbyoutou3_);
}

void clsHoumonKangoIryouH2604::setNanbyoutouFukusuukaiHoumon(const QString& v)
{
    setThreeState(nanbyoutou2_, nanbyoutou3_, v);
}

void clsHoumonKangoIryouH2604::setNijuuyojikanTaiou(const QString& v)
{
    // This flag is the second of its pair, so a yes is passed on as "3" and wins over the 連絡 flag.
    setNijuuyojikanKasan(v == kFlagYes ? QStringLiteral("3") : kFlagNo);
}

void clsHoumonKangoIryouH2604::setNijuuyojikanRenraku(const QString& v)
{
    setNijuuyojikanKasan(v == kFlagYes ? kFlagYes : kFlagNo);
}

QString clsHoumonKangoIryouH2604::NijuuyojikanKasan()
{
    return getThreeState(nijuuyojikanRenraku_, nijuuyojikanTaiou_);
}

void clsHoumonKangoIryouH2604::setNijuuyojikanKasan(const QString& v)
{
    setThreeState(nijuuyojikanRenraku_, nijuuyojikanTaiou_, v);
}

void clsHoumonKangoIryouH2604::setJuushoushaFutuu(const QString& v)
{
    setJuushoushaKasan(v == kFlagYes ? kFlagYes : kFlagNo);
}

void clsHoumonKangoIryouH2604::setJuushoushaTakai(const QString& v)
{
    setJuushoushaKasan(v == kFlagYes ? QStringLiteral("3") : kFlagNo);
}

QString clsHoumonKangoIryouH2604::JuushoushaKasan()
{
    return getThreeState(juushoushaFutuu_, juushoushaTakai_);
}

void clsHoumonKangoIryouH2604::setJuushoushaKasan(const QString& v)
{
    setThreeState(juushoushaFutuu_, juushoushaTakai_, v);
}

void clsHoumonKangoIryouH2604::setTaiinjiKyoudoushidou(const QString& v)
{
    setThreeState(taiinjiKyoudou_, tokubetsuKanriShidou_, v);
}

QString clsHoumonKangoIryouH2604::TaiinjiKyoudoushidou()
{
    return getThreeState(taiinjiKyoudou_, tokubetsuKanriShidou_);
}

void clsHoumonKangoIryouH2604::setJouhouTeikyouRyouyouhi(int kind, const QString& v)
{
    if (kind < 1 || kind > 3) {
        addError("情報提供療養費", { QString::number(kind), v });
        return;
    }
    // Stored as given, replacing the old value whatever overWrite_ says.
    jouhou_[size_t(kind - 1)] = v;
}

QString clsHoumonKangoIryouH2604::JouhouTeikyouRyouyouhi(int kind) const
{
    return kind >= 1 && kind <= 3 ? jouhou_[size_t(kind - 1)] : QString();
}

void clsHoumonKangoIryouH2604::SetJouhouTeikyouRyouyouhiStatus(const QString& text)
{
    for (const QString& part : text.split(u'\t')) {
        if (part.isEmpty())
            continue;
        // Each tab-separated part starts with a digit one above its kind, and that digit is
        // replaced by the yes flag: "3x" stores "2x" under kind 2. Other parts are skipped, and
        // kinds not named keep their values.
        const int digit = part[0].isDigit() ? part[0].digitValue() : -1;
        if (digit >= 2 && digit <= 4)
            setJouhouTeikyouRyouyouhi(digit - 1, kFlagYes + part.mid(1));
    }
}

int clsHoumonKangoIryouH2604::GetJouhouTeikyouRyouyouhiTypeCount() const
{
    int n = 0;
    for (const QString& s : jouhou_)
        n += s == kFlagYes ? 1 : 0;
    return n;
}

void clsHoumonKangoIryouH2604::setFukusuumeiHoumonKasan(const QString& v)
{
    const bool psychiatric = Seishinka();
    // Both kinds are ranked with the list that fits the types marked at this moment. Only a
    // strictly better rank replaces the stored kind, so repeating the same kind changes nothing.
    if (multipleStaffRank(v, psychiatric) < multipleStaffRank(fukusuumeiHoumon_, psychiatric)) {
        fukusuumeiHoumon_ = v;
        setFukusuumeiHoumonKasanKaisuu(kFlagNo);
    }
}

void clsHoumonKangoIryouH2604::setFukusuumeiHoumonKasanKaisuu(const QString& v)
{
    // Counts only for the kind that is stored, so the kind must be set before its count.
    if (v != fukusuumeiHoumon_)
        return;
    // Kind "5" grows by one per call, while "2", "3", "4" and "6" stay at 1 however often they
    // come.
    if (v == u"5")
        ++fukusuumeiCount_;
    else if (v == u"2" || v == u"3" || v == u"4" || v == u"6")
        fukusuumeiCount_ = 1;
}

void clsHoumonKangoIryouH2604::setYakanSouchouShinyaKasan(const QString& v)
{
    const int n = flagNumber(v);
    // The input codes differ from what the getter returns: 2 and 3 both choose the first flag and
    // 4 the second, which getThreeState reports as "3". Other numbers, and text without a leading
    // number, pass a no to both setters.
    const int choice = n == 2 || n == 3 ? 2 : n == 4 ? 3 : 1;
    if (choice == 2) {
        setYakanSouchouKasan(kFlagYes);
    } else if (choice == 3) {
        setShinyakasan(kFlagYes);
    } else {
        setYakanSouchouKasan(kFlagNo);
        setShinyakasan(kFlagNo);
    }
}

QString clsHoumonKangoIryouH2604::YakanSouchouShinyaKasan()
{
    return getThreeState(yakanSouchou_, shinya_);
}

} // namespace tvn::medical
