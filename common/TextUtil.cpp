/*
 * Measures, cuts, widens and splits texts. Byte counts are left to the CP932 routines, while the
 * other functions count UTF-16 units. CutToken uses up its argument piece by piece; GetDelimField
 * leaves s alone and searches from its start at each call.
 */
#include "common/TextUtil.h"

#include "platform/types/Sjis.h"

namespace tvn {

int AnsiLenB(const QString& s)
{
    return cp932Length(s);
}

QString AnsiLeftB(const QString& s, int n)
{
    return cp932Left(s, n);
}

QString ToWide(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c == u' ') {
            out += QChar(0x3000);
        } else if (c > 0x20 && c < 0x7F) {
            // The full-width forms lie a fixed distance above ASCII: "A" is 0041 and becomes FF21.
            out += QChar(char16_t(c + 0xFEE0));
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            // The voicing marks must be normalized together with their kana, since a mark
            // converted by itself would not join it.
            qsizetype end = i + 1;
            while (end < s.size() && (s[end] == QChar(0xFF9E) || s[end] == QChar(0xFF9F)))
                ++end;
            out += s.mid(i, end - i).normalized(QString::NormalizationForm_KC);
            i = end - 1;
        } else {
            out += QChar(c);
        }
    }
    return out;
}

QString CutToken(QString& s, const QString& delimiter)
{
    if (s.isEmpty())
        return {};
    // indexOf finds an empty delimiter at 0, which would leave s uncut and keep a loop that runs
    // until s is empty from ending.
    const qsizetype at = delimiter.isEmpty() ? -1 : s.indexOf(delimiter);
    if (at < 0) {
        QString all = s;
        s.clear();
        return all;
    }
    const QString head = s.left(at);
    s = s.mid(at + delimiter.size());
    return head;
}

QString GetDelimField(const QString& s, int n, const QString& delimiter)
{
    if (s.isEmpty() || n <= 0 || delimiter.isEmpty())
        return {};
    if (!s.contains(delimiter))
        return n == 1 ? s : QString();
    qsizetype start = 0;
    // Field 2 of "a,b,c": the first pass finds 1 and sets start to 2, the second finds 3 and
    // returns "b".
    for (int i = 1; i <= n; ++i) {
        const qsizetype found = s.indexOf(delimiter, start);
        if (i == n)
            return found < 0 ? s.mid(start) : s.mid(start, found - start);
        if (found < 0)
            return {};
        start = found + delimiter.size();
    }
    return {};
}

QString AppendProgressText(const QString& old, const QString& msg)
{
    // The limit of the box: 10,000 bytes of two-byte text.
    if (2 * (old.size() + msg.size()) + 2 > 10000) {
        const qsizetype br = old.indexOf(u'\n');
        if (br < 0)
            return msg;
        return old.mid(br + 1) + msg;
    }
    return old + msg;
}

} // namespace tvn
