#include "platform/win/Profile.h"

#include "platform/types/Sjis.h"
#include "platform/win/FileOps.h"
#include "platform/win/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <cstring>

namespace tvn::win {

namespace {

using Line = profile::Text::Line;

bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

// The lines of the content, ended by CRLF, CR or LF. The bytes are looked
// at once: the next CR and the next LF are each found with memchr and
// looked for again only once the lines have passed them.
QList<Line> splitLines(const QByteArray& c)
{
    QList<Line> lines;
    const char* const data = c.constData();
    const qsizetype n = c.size();
    const auto next = [data, n](char ch, qsizetype from) {
        const void* p = std::memchr(data + from, ch, size_t(n - from));
        return p ? qsizetype(static_cast<const char*>(p) - data) : n;
    };
    qsizetype cr = -1;
    qsizetype lf = -1;
    qsizetype i = 0;
    while (i < n) {
        if (cr < i)
            cr = next('\r', i);
        if (lf < i)
            lf = next('\n', i);
        const qsizetype j = std::min(cr, lf);
        qsizetype end = j;
        if (end < n)
            end += (data[end] == '\r' && end + 1 < n && data[end + 1] == '\n') ? 2 : 1;
        qsizetype b = i;
        qsizetype e = j;
        while (b < e && isBlank(data[b]))
            ++b;
        while (e > b && isBlank(data[e - 1]))
            --e;
        lines.append({ i, j, end, b, e });
        i = end;
    }
    return lines;
}

QByteArrayView trimmed(QByteArrayView v)
{
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && isBlank(v[b]))
        ++b;
    while (e > b && isBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

// The section name of a "[name]" line (given without the blanks around
// it), or nullopt for any other line.
std::optional<QByteArrayView> sectionName(QByteArrayView t)
{
    if (t.isEmpty() || t[0] != '[')
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return trimmed(t.sliced(1, close - 1));
}

struct Entry {
    QByteArrayView key;
    QByteArrayView value;
};

// The key and value of an entry line (given without the blanks around it);
// nullopt for an empty line.
std::optional<Entry> entry(QByteArrayView t)
{
    if (t.isEmpty())
        return std::nullopt;
    const qsizetype eq = t.indexOf('=');
    if (eq < 0)
        return Entry { t, {} };
    return Entry { trimmed(t.first(eq)), trimmed(t.sliced(eq + 1)) };
}

bool sameName(QByteArrayView bytes, const QString& name)
{
    // A CP932 character takes one or two bytes and is one UTF-16 unit, and
    // a byte that starts none is one unit too: bytes of more than twice the
    // name's length cannot read as the name, so a long line is not decoded.
    if (bytes.size() > 2 * name.size())
        return false;
    return fromCp932(bytes).compare(name, Qt::CaseInsensitive) == 0;
}

// Where the section and the entry stand in the file.
struct Location {
    qsizetype section = -1; // index of the "[name]" line
    qsizetype lastInSection = -1; // last non-empty line of the section
    qsizetype entry = -1; // index of the entry line
};

Location locate(const profile::Text& text, const QString& section, const QString& key)
{
    Location loc;
    const QList<Line>& lines = text.lines();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView t = text.trimmed(lines[i]);
        if (const auto name = sectionName(t)) {
            if (loc.section >= 0)
                break; // the next section ends ours
            if (sameName(*name, section)) {
                loc.section = i;
                loc.lastInSection = i;
            }
            continue;
        }
        if (loc.section < 0)
            continue;
        if (const auto e = entry(t)) {
            loc.lastInSection = i;
            if (loc.entry < 0 && sameName(e->key, key))
                loc.entry = i;
        }
    }
    return loc;
}

QByteArrayView unquoted(QByteArrayView v)
{
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v[v.size() - 1] == v[0])
        return v.sliced(1, v.size() - 2);
    return v;
}

bool holdsLineBreak(const QString& s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

std::optional<QByteArray> readFile(const QString& file)
{
    QFile f(file);
    if (!f.exists())
        return QByteArray();
    if (QFileInfo(file).isDir() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

} // namespace

namespace profile {

Text::Text(QByteArray content)
    : content_(std::move(content))
    , lines_(splitLines(content_))
{
}

std::optional<QByteArray> Text::find(const QString& section, const QString& key) const
{
    const Location loc = locate(*this, section, key);
    if (loc.entry < 0)
        return std::nullopt;
    const auto e = entry(trimmed(lines_[loc.entry]));
    return unquoted(e->value).toByteArray();
}

std::optional<QByteArray> write(
    const QByteArray& content, const QString& section, const QString& key, const QString& value)
{
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty() || holdsLineBreak(section)
        || holdsLineBreak(key) || holdsLineBreak(value) || key.contains(u'=') || section.contains(u']'))
        return std::nullopt;

    const bool bareLf = content.contains('\n') && !content.contains("\r\n");
    const QByteArray eol = bareLf ? QByteArray("\n") : QByteArray("\r\n");
    const QByteArray entryLine = toCp932(key.trimmed()) + '=' + toCp932(value);

    const Text text(content);
    const QList<Line>& lines = text.lines();
    const Location loc = locate(text, section, key.trimmed());
    QByteArray out = content;
    if (loc.entry >= 0) {
        const Line& l = lines[loc.entry];
        out.replace(l.begin, l.textEnd - l.begin, entryLine);
    } else if (loc.section >= 0) {
        const Line& l = lines[loc.lastInSection];
        if (l.end == l.textEnd) // the last line of the file, without a break
            out.insert(l.end, eol + entryLine);
        else
            out.insert(l.end, entryLine + eol);
    } else {
        if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))
            out += eol;
        out += '[' + toCp932(section.trimmed()) + ']' + eol + entryLine + eol;
    }
    return out;
}

} // namespace profile

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
    int bufferSize, const profile::Text& text)
{
    const qsizetype room = qMax(0, bufferSize - 1);
    auto fit = [room](const QByteArray& bytes) {
        return fromCp932(QByteArrayView(bytes).first(cp932BoundaryBefore(bytes, room)));
    };
    if (const auto v = text.find(section, key))
        return fit(*v);
    return fit(toCp932(defaultValue));
}

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
    int bufferSize, const QString& file)
{
    const std::optional<QByteArray> content = readFile(file);
    return GetPrivateProfileString(
        section, key, defaultValue, bufferSize, content ? profile::Text(*content) : profile::Text());
}

} // namespace tvn::win
