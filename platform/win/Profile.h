#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace tvn::win {

// Profile strings: the ini files of Windows, read and written as
// GetPrivateProfileString and WritePrivateProfileString do it, so that a file
// written by the Windows version of the program reads the same here.
//
// The file is CP932 text. A line "[name]" opens a section; a line "key=value"
// inside a section is an entry (blanks and tabs around the key and the value
// are ignored; a line without "=" is a key with an empty value). Section and
// key names are compared without regard to case; the first matching section
// and, in it, the first matching key win. Lines before the first section,
// comments and everything the calls do not touch are kept byte for byte;
// line breaks are CRLF unless the file uses bare LF.

// The value of key in section of file, or defaultValue when the file, the
// section or the key is missing. A value enclosed in a pair of double or
// single quotes loses them. At most bufferSize - 1 bytes of the value come
// back, cut before a two-byte character that would not fit.
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
    int bufferSize, const QString& file);

// Reading and writing on the file's bytes: the settings rewrite the file
// whole, so that one replacement writes it (WriteIniValue).
namespace profile {

// A file's bytes with its lines found once, for many look-ups: each look-up
// reads every line, and a long line (a damaged file) is looked at only
// where its first bytes can still hold the name looked for.
class Text {
public:
    // One line as byte offsets into the content: [begin, textEnd) is its
    // text, [textEnd, end) its line break (empty on a last line without
    // one); [trimBegin, trimEnd) is the text without blanks and tabs around.
    struct Line {
        qsizetype begin;
        qsizetype textEnd;
        qsizetype end;
        qsizetype trimBegin;
        qsizetype trimEnd;
    };

    Text() = default;
    explicit Text(QByteArray content);

    // The raw CP932 bytes of the value (quotes removed, not cut), or nullopt.
    std::optional<QByteArray> find(const QString& section, const QString& key) const;

    const QList<Line>& lines() const { return lines_; }
    // The line's text without its line break.
    QByteArrayView text(const Line& l) const
    {
        return QByteArrayView(content_).sliced(l.begin, l.textEnd - l.begin);
    }
    // The line's text without the blanks and tabs around it.
    QByteArrayView trimmed(const Line& l) const
    {
        return QByteArrayView(content_).sliced(l.trimBegin, l.trimEnd - l.trimBegin);
    }

private:
    QByteArray content_;
    QList<Line> lines_;
};

// The content with key=value written into section: the first matching entry
// is replaced, or the entry is added at the end of the section, or the
// section at the end of the file. nullopt for names or values the format
// cannot hold (empty names, line breaks, "=" in a key, "]" in a section name).
std::optional<QByteArray> write(
    const QByteArray& content, const QString& section, const QString& key, const QString& value);
} // namespace profile

// GetPrivateProfileString on a file's text read before: the same value, for
// a caller that looks up many keys of one file.
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
    int bufferSize, const profile::Text& text);

} // namespace tvn::win
