#pragma once

#include <QString>

namespace tvn {

// Texts measured and cut in bytes of Shift-JIS (code page 932), as the field
// limits of the database, the claim files and the printed forms count them:
// ASCII and half-width katakana one byte, every other character two ("Ⅰ" and
// "～" included), a character CP932 cannot hold one ("?"). A cut never splits
// a two-byte character: it keeps one byte fewer instead.

// Bytes of the Shift-JIS form of s ("ab" 2, "あい" 4, "ｱｲ" 2).
int AnsiLenB(const QString& s);
// At most the first n bytes of s.
QString AnsiLeftB(const QString& s, int n);

// s with its half-width characters in their full-width forms: ASCII
// letters, digits and signs (U+0021..U+007E) and the blank (U+3000), and
// half-width katakana, a voicing mark joining the kana before it ("ｶﾞ" gives
// "ガ"). Every other character stays as it is.
QString ToWide(const QString& s);

// When s holds delimiter: the text before its first occurrence, and s keeps
// the text after it. Otherwise (or with an empty delimiter) the whole of s,
// and s becomes "".
QString CutToken(QString& s, const QString& delimiter);
// Field n (from 1) of s split at delimiter; "" for an empty s or delimiter,
// n < 1 or a field beyond the last. Without any delimiter, field 1 is s.
QString GetDelimField(const QString& s, int n, const QString& delimiter);

// The text of the progress box after msg is appended to old. When the two
// together hold more than 4,999 characters, old first loses everything up to
// and including its first line break, or all of it when it has none (one
// line per call, so a long message can leave the text over the limit).
QString AppendProgressText(const QString& old, const QString& msg);

} // namespace tvn
