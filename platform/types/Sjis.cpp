/*
 * Converts between UTF-16 and CP932 through iconv, and measures and cuts text by its CP932 bytes.
 * Both conversions loop: iconv runs until it stops at something it cannot convert, the code writes
 * a replacement, steps past it and resumes. The length, search and cut functions build on
 * toCp932(), so they agree with the bytes it really produces. Pure ASCII skips iconv in toCp932(),
 * cp932Length() and firstOutsideCp932().
 */
#include "platform/types/Sjis.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace tvn {

namespace {

// One conversion descriptor per direction and thread, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from)
        : cd_(iconv_open(to, from))
    {
        // Throwing from the constructor leaves the thread_local unmade, so the destructor never
        // closes a bad descriptor and the next call tries again.
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv cannot convert between CP932 and UTF-16LE");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as it can; returns iconv's result and leaves errno.
    size_t run(const char*& in, size_t& inLeft, char*& out, size_t& outLeft)
    {
        return iconv(cd_, const_cast<char**>(&in), &inLeft, &out, &outLeft);
    }
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t cd_;
};

// A descriptor carries conversion state, so each thread has its own, and the reset clears whatever
// an earlier call left behind.
Converter& encoder()
{
    thread_local Converter c("CP932", "UTF-16LE");
    c.reset();
    return c;
}

Converter& decoder()
{
    thread_local Converter c("UTF-16LE", "CP932");
    c.reset();
    return c;
}

// Windows' user-defined area: 10 lead bytes of 188 characters each.
constexpr char16_t PuaFirst = 0xE000;
constexpr char16_t PuaLast = 0xE000 + 10 * 188 - 1; // U+E757

bool isAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

QByteArray toCp932(QStringView s)
{
    if (isAscii(s))
        return s.toLatin1();
    // Each UTF-16 unit gives at most two bytes.
    QByteArray out(s.size() * 2, Qt::Uninitialized);
    const char* in = reinterpret_cast<const char*>(s.utf16());
    size_t inLeft = size_t(s.size()) * 2;
    char* dst = out.data();
    size_t outLeft = size_t(out.size());
    Converter& cv = encoder();
    while (inLeft > 0) {
        if (cv.run(in, inLeft, dst, outLeft) != size_t(-1))
            break;
        // A character CP932 lacks (EILSEQ), or a high surrogate at the end (EINVAL).
        const char16_t u = char16_t(uchar(in[0]) | (uchar(in[1]) << 8));
        size_t units = 1;
        // User-defined characters are computed by hand when iconv refuses them. Trail bytes run
        // from 0x40 to 0xFC without 0x7F: U+E000 gives F0 40, U+E03F (i = 63) gives F0 80, and
        // U+E757 (i = 1879) gives F9 FC.
        if (u >= PuaFirst && u <= PuaLast) {
            const int i = u - PuaFirst;
            const int trail = i % 188;
            *dst++ = char(0xF0 + i / 188);
            *dst++ = char(trail < 63 ? 0x40 + trail : 0x80 + trail - 63);
            outLeft -= 2;
        } else {
            // A valid pair is skipped as a whole so that it yields one "?"; a lone surrogate takes
            // one unit.
            if (QChar::isHighSurrogate(u) && inLeft >= 4) {
                const char16_t low = char16_t(uchar(in[2]) | (uchar(in[3]) << 8));
                if (QChar::isLowSurrogate(low))
                    units = 2;
            }
            *dst++ = '?';
            --outLeft;
        }
        in += units * 2;
        inLeft -= units * 2;
        cv.reset();
    }
    out.truncate(dst - out.data());
    return out;
}

QString fromCp932(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized); // at most one unit per byte
    const char* in = bytes.data();
    size_t inLeft = size_t(bytes.size());
    char* dst = reinterpret_cast<char*>(out.data());
    const char* const start = dst;
    size_t outLeft = size_t(bytes.size()) * 2;
    Converter& cv = decoder();
    // Only one byte is skipped after a failure, so a bad pair such as 81 20 becomes U+FFFD and a
    // space. A lead byte cut off at the end also becomes U+FFFD.
    while (inLeft > 0) {
        if (cv.run(in, inLeft, dst, outLeft) != size_t(-1))
            break;
        // A byte that starts no valid character: replace it and go on.
        *dst++ = char(0xFD);
        *dst++ = char(0xFF);
        outLeft -= 2;
        ++in;
        --inLeft;
        cv.reset();
    }
    out.truncate((dst - start) / 2);
    return out;
}

int cp932Length(QStringView s)
{
    if (isAscii(s))
        return int(s.size());
    return int(toCp932(s).size());
}

QString firstOutsideCp932(QStringView s)
{
    if (isAscii(s))
        return {};
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype units = QChar::isHighSurrogate(s[i].unicode()) && i + 1 < s.size()
                && QChar::isLowSurrogate(s[i + 1].unicode())
            ? 2
            : 1;
        const QStringView c = s.sliced(i, units);
        // Only a character CP932 lacks becomes "?".
        if (c[0].unicode() >= 0x80 && toCp932(c) == "?")
            return c.toString();
        i += units;
    }
    return {};
}

qsizetype cp932BoundaryBefore(QByteArrayView bytes, qsizetype n)
{
    if (n <= 0)
        return 0;
    if (n >= bytes.size())
        return bytes.size();
    // The scan must start at the front, because a trail byte can look like a lead byte. For 81 81
    // 41, n = 1 gives 0 and n = 2 gives 2.
    qsizetype i = 0;
    while (i < n) {
        const qsizetype width = isCp932LeadByte(uchar(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
        if (i + width > n)
            break;
        i += width;
    }
    return i;
}

QString cp932Left(QStringView s, qsizetype n)
{
    // The bytes are kept in b because the view passed on only points into them. Characters outside
    // CP932 come back as "?".
    const QByteArray b = toCp932(s);
    return fromCp932(QByteArrayView(b).first(cp932BoundaryBefore(b, n)));
}

} // namespace tvn
