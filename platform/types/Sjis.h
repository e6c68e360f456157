#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace tvn {

// Shift-JIS as Windows uses it: code page 932 (CP932), converted with glibc's
// iconv. ASCII and half-width katakana take one byte, every other character
// two ("Ⅰ", "～", "①", "髙" included). U+FF5E "～" is 0x8160 both ways, as on
// Windows (U+301C "〜" is written as 0x8160 too and comes back as U+FF5E);
// the private-use characters U+E000..U+E757 are the user-defined area
// 0xF040..0xF9FC.

// The CP932 bytes of s. A character CP932 cannot hold becomes "?" (one byte
// per code point, a surrogate pair included).
QByteArray toCp932(QStringView s);
// The text of CP932 bytes. A byte that does not start a valid character
// becomes U+FFFD and decoding goes on with the next byte.
QString fromCp932(QByteArrayView bytes);
// The number of bytes of toCp932(s).
int cp932Length(QStringView s);
// The first character of s that CP932 cannot hold (one code point: two
// UTF-16 units for a character beyond the BMP), or "" when it holds all.
QString firstOutsideCp932(QStringView s);

// True for the first byte of a two-byte CP932 character (0x81..0x9F, 0xE0..0xFC).
constexpr bool isCp932LeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The largest character boundary of bytes that is not after n (0 <= result
// <= min(n, size)): cutting there never splits a two-byte character.
qsizetype cp932BoundaryBefore(QByteArrayView bytes, qsizetype n);
// At most the first n bytes of s's CP932 form, as text: one byte fewer when
// byte n is the first half of a two-byte character.
QString cp932Left(QStringView s, qsizetype n);
} // namespace tvn
