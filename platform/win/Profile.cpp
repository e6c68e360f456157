#include "platform/win/Profile.h"

#include "platform/types/Sjis.h"
#include "platform/win/FileOps.h"
#include "platform/win/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

namespace tvn::win {

namespace {

// One line of the file as byte offsets: [begin, textEnd) is its text,
// [textEnd, end) its line break (empty on a last line without one).
struct Line {
    qsizetype begin;
    qsizetype textEnd;
    qsizetype end;
};

QList<Line> splitLines(const QByteArray& c)
{
    QList<Line> lines;
    qsizetype i = 0;
    const qsizetype n = c.size();
    while (i < n) {
        qsizetype j = i;
        while (j < n && c[j] != '\n' && c[j] != '\r')
            ++j;
        qsizetype end = j;
        if (end < n)
            end += (c[end] == '\r' && end + 1 < n && c[end + 1] == '\n') ? 2 : 1;
        lines.append({ i, j, end });
        i = end;
    }
    return lines;
}

bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t';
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

// The section name of a "[name]" line, or nullopt for any other line.
std::optional<QByteArrayView> sectionName(QByteArrayView text)
{
    const QByteArrayView t = trimmed(text);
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

// The key and value of an entry line; nullopt for an empty line.
std::optional<Entry> entry(QByteArrayView text)
{
    const QByteArrayView t = trimmed(text);
    if (t.isEmpty())
        return std::nullopt;
    const qsizetype eq = t.indexOf('=');
    if (eq < 0)
        return Entry { t, {} };
    return Entry { trimmed(t.first(eq)), trimmed(t.sliced(eq + 1)) };
}

bool sameName(QByteArrayView bytes, const QString& name)
{
    return fromCp932(bytes).compare(name, Qt::CaseInsensitive) == 0;
}

// Where the section and the entry stand in the file.
struct Location {
    qsizetype section = -1; // index of the "[name]" line
    qsizetype lastInSection = -1; // last non-empty line of the section
    qsizetype entry = -1; // index of the entry line
};

Location locate(const QByteArray& c, const QList<Line>& lines, const QString& section, const QString& key)
{
    Location loc;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView text
            = QByteArrayView(c).sliced(lines[i].begin, lines[i].textEnd - lines[i].begin);
        if (const auto name = sectionName(text)) {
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
        if (const auto e = entry(text)) {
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

std::optional<QByteArray> find(const QByteArray& content, const QString& section, const QString& key)
{
    const QList<Line> lines = splitLines(content);
    const Location loc = locate(content, lines, section, key);
    if (loc.entry < 0)
        return std::nullopt;
    const Line& l = lines[loc.entry];
    const auto e = entry(QByteArrayView(content).sliced(l.begin, l.textEnd - l.begin));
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

    const QList<Line> lines = splitLines(content);
    const Location loc = locate(content, lines, section, key.trimmed());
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
    int bufferSize, const QString& file)
{
    const qsizetype room = qMax(0, bufferSize - 1);
    auto fit = [room](const QByteArray& bytes) {
        return fromCp932(QByteArrayView(bytes).first(cp932BoundaryBefore(bytes, room)));
    };
    const std::optional<QByteArray> content = readFile(file);
    if (content) {
        if (const auto v = profile::find(*content, section, key))
            return fit(*v);
    }
    return fit(toCp932(defaultValue));
}

} // namespace tvn::win
