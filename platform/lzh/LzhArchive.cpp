/*
 * Lists, extracts and rebuilds LHA archives with header levels 0 to 2. A reader walks the archive
 * header by header: each successful step fills an entry and works out from its data offset and
 * packed size where the next header begins, so data is decoded only on request. Listing and
 * extraction drive that walk directly, and adding starts from a listing. Adding then copies the
 * kept entries byte for byte into a new output, appends the packed files and a closing zero byte,
 * and commits last; a failure on the way cancels the output.
 */
#include "platform/lzh/LzhArchive.h"

#include "platform/lzh/Crc16.h"
#include "platform/lzh/LhCodec.h"
#include "platform/lzh/Log.h"
#include "platform/lzh/LzhError.h"
#include "platform/types/Sjis.h"
#include "platform/win/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <limits>

namespace tvn::lzh {

namespace {

// Little-endian: the bytes 0x34 0x12 give 0x1234. The casts through quint8 keep a char of 0x80 or
// more from being sign-extended into the upper bits. The caller makes sure that at + 1 lies inside
// b.
quint32 u16(const QByteArray& b, qsizetype at)
{
    return static_cast<quint8>(b[at]) | (static_cast<quint32>(static_cast<quint8>(b[at + 1])) << 8);
}

quint32 u32(const QByteArray& b, qsizetype at)
{
    return u16(b, at) | (u16(b, at + 2) << 16);
}

quint64 u64(const QByteArray& b, qsizetype at)
{
    return u32(b, at) | (static_cast<quint64>(u32(b, at + 4)) << 32);
}

void putU16(QByteArray& b, quint32 v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}

void putU32(QByteArray& b, quint32 v)
{
    putU16(b, v & 0xFFFF);
    putU16(b, v >> 16);
}

// MS-DOS date and time (local time), as levels 0 and 1 store them.
QDateTime fromDosTime(quint32 t)
{
    // From the top: 7 bits of years since 1980, 4 of month, 5 of day, 5 of hour, 6 of minute and 5
    // of seconds halved. 0x00210000 is midnight on 1 January 1980.
    const QDate date(static_cast<int>(1980 + (t >> 25)), static_cast<int>((t >> 21) & 0x0F),
        static_cast<int>((t >> 16) & 0x1F));
    const QTime time(static_cast<int>((t >> 11) & 0x1F), static_cast<int>((t >> 5) & 0x3F),
        static_cast<int>((t & 0x1F) * 2));
    // A month of 0 or a seconds field of 30 is no valid time. The null result makes extraction
    // leave the file's time alone.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

quint32 toDosTime(const QDateTime& dt)
{
    QDateTime local = dt.toLocalTime();
    // The 7-bit year field covers 1980 to 2107, so other years move to the nearest end of that
    // range. An invalid time becomes the start of 1980.
    if (!local.isValid() || local.date().year() < 1980)
        local = QDateTime(QDate(1980, 1, 1), QTime(0, 0));
    if (local.date().year() > 2107)
        local = QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58));
    const QDate d = local.date();
    const QTime t = local.time();
    // Seconds lose their lowest bit: 59 is stored as 29 and reads back as 58.
    return (static_cast<quint32>(d.year() - 1980) << 25) | (static_cast<quint32>(d.month()) << 21)
        | (static_cast<quint32>(d.day()) << 16) | (static_cast<quint32>(t.hour()) << 11)
        | (static_cast<quint32>(t.minute()) << 5) | static_cast<quint32>(t.second() / 2);
}

// Splits stored path bytes into their parts. Folders are separated by "\",
// "/" or 0xFF; the second byte of a two-byte CP932 character is never a
// separator ("ソ" is 0x83 0x5C). An empty first part marks an absolute path.
QList<QByteArray> splitPath(const QByteArray& raw)
{
    // Starting with one empty part keeps last() valid and makes even empty input yield one part.
    // Two separators in a row, as in a//b, yield an empty part between a and b.
    QList<QByteArray> parts { QByteArray() };
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (isCp932LeadByte(c) && i + 1 < raw.size()) {
            parts.last().append(raw[i]).append(raw[i + 1]);
            ++i;
        } else if (c == '\\' || c == '/' || c == 0xFF) {
            parts.append(QByteArray());
        } else {
            parts.last().append(raw[i]);
        }
    }
    return parts;
}

// Sets path, fileName and safe from the stored folder and name bytes.
void setPath(Entry* e, const QByteArray& dirBytes, const QByteArray& nameBytes)
{
    QByteArray raw = dirBytes;
    if (!raw.isEmpty() && !nameBytes.isEmpty()) {
        const auto last = static_cast<unsigned char>(raw.back());
        // A final 0x5C after a lead byte may be the second half of a character, so it is not taken
        // for a separator. When that guess is wrong, the extra 0xFF only doubles the separator,
        // and the loop below drops the empty part.
        const bool endsInSeparator = (last == '\\' || last == '/' || last == 0xFF)
            && !(raw.size() >= 2 && isCp932LeadByte(static_cast<unsigned char>(raw[raw.size() - 2])));
        if (!endsInSeparator)
            raw.append('\xFF');
    }
    raw.append(nameBytes);
    const QList<QByteArray> parts = splitPath(raw);
    // From here on safe can only turn false. The names are collected all the same, so a listing
    // can show the path of an entry that extraction refuses.
    bool safe = !parts.isEmpty() && !parts.first().isEmpty(); // no leading separator
    QStringList names;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray& p = parts[i];
        if (p.contains('\0'))
            safe = false;
        if (p == "..")
            safe = false;
        if (i == 0 && p.size() >= 2 && p[1] == ':')
            safe = false; // a drive letter
        if (p.isEmpty() && i > 0 && i + 1 < parts.size())
            continue; // doubled separator
        if (p == "." && i + 1 < parts.size())
            continue;
        names.append(fromCp932(p));
    }
    e->fileName = names.isEmpty() ? QString() : names.last();
    if (e->fileName.isEmpty() || e->fileName == u"." || e->fileName == u"..")
        safe = false;
    if (e->directory && e->fileName.isEmpty() && names.size() > 1) {
        names.removeLast(); // a folder entry stored with a trailing separator
        e->fileName = names.last();
    }
    e->path = names.join(u'/');
    e->safe = safe;
}

} // namespace

ArchiveReader::ArchiveReader(QIODevice& archive)
    : dev_(archive)
{
}

int ArchiveReader::next(Entry* entry)
{
    // The end of the archive also answers Ok, so a caller has to ask atEnd() before using the
    // entry. *entry and nextHeader_ change only when a header was read in full.
    if (atEnd_)
        return Ok;
    const bool first = first_;
    first_ = false;
    // Nonsense at the first header means the file is no archive; the same nonsense after a good
    // entry means damage.
    const int damaged = first ? NotArcFile : HeaderBroken;
    // Seeking here makes each call independent of where extract() left the device. A position
    // equal to the size is allowed: the read then comes back empty, which after the first entry
    // counts as the end.
    if (nextHeader_ > dev_.size() || !dev_.seek(nextHeader_)) {
        // The previous entry's data reaches past the end of the archive.
        atEnd_ = true;
        return CannotRead;
    }
    const qint64 start = nextHeader_;
    // 21 bytes reach up to the level byte at offset 20, which decides how the rest is read. The
    // method at 2, packed size at 7, original size at 11 and time at 15 have the same place in
    // levels 0 to 2.
    QByteArray h = dev_.read(21);
    if (h.isEmpty()) {
        if (first)
            return NotArcFile;
        atEnd_ = true; // an archive without its end mark
        return Ok;
    }
    // A zero first byte is the end mark. A file that begins with it is an archive without entries,
    // not an error.
    if (h[0] == '\0') {
        atEnd_ = true;
        return Ok;
    }
    if (h.size() < 21)
        return damaged;
    for (int i = 3; i <= 5; ++i)
        if (!std::isalnum(static_cast<unsigned char>(h[i])))
            return damaged;
    if (h[2] != '-' || h[6] != '-')
        return damaged;
    const int level = static_cast<quint8>(h[20]);
    Entry e;
    e.headerLevel = level;
    e.headerOffset = start;
    e.method = h.mid(2, 5);
    e.packedSize = u32(h, 7);
    e.originalSize = u32(h, 11);
    e.directory = e.method == "-lhd-";
    QByteArray nameBytes, dirBytes;
    qint64 dataOffset = 0;
    bool haveUnixTime = false;
    quint32 unixTime = 0;

    // Extended headers: a size (including the type byte and the next size),
    // the type, the data, and the size of the next one; size 0 ends the chain.
    bool badExt = false;
    // ext holds the type byte, the data and the two-byte size of the next header, hence the 3
    // taken off. Both loops reject sizes below 3 before calling this. Other types are skipped, and
    // a repeated type overwrites the earlier value.
    auto readExt = [&](const QByteArray& ext) {
        const char type = ext[0];
        const QByteArray data = ext.mid(1, ext.size() - 3);
        if (type == 0x01)
            nameBytes = data;
        else if (type == 0x02)
            dirBytes = data;
        else if (type == 0x42 && level == 2) {
            if (data.size() < 16)
                badExt = true;
            else {
                // The 64-bit sizes take the place of both 32-bit ones read from the base header.
                e.packedSize = u64(data, 0);
                e.originalSize = u64(data, 8);
            }
        } else if (type == 0x54) {
            if (data.size() < 4)
                badExt = true;
            else {
                haveUnixTime = true;
                unixTime = u32(data, 0);
            }
        }
    };

    if (level == 0 || level == 1) {
        // The stored size leaves out itself and the checksum byte, hence + 2. With an empty name,
        // 22 bytes and the CRC make 24; level 1 adds one byte and the first extended size, giving
        // 27.
        const int total = static_cast<quint8>(h[0]) + 2;
        const int minimal = level == 0 ? 24 : 27;
        if (total < minimal)
            return damaged;
        h += dev_.read(total - 21);
        if (h.size() < total)
            return damaged;
        // The checksum is the low byte of the sum from byte 2 on. The extended headers of level 1
        // are not part of it.
        unsigned sum = 0;
        for (int i = 2; i < total; ++i)
            sum += static_cast<quint8>(h[i]);
        if ((sum & 0xFF) != static_cast<quint8>(h[1]))
            return HeaderCrc;
        const int n = static_cast<quint8>(h[21]);
        // The name length comes from the file, so it is checked before the name and the CRC behind
        // it are read. Level 1 needs 3 more bytes after the CRC.
        if (22 + n + 2 + (level == 1 ? 3 : 0) > total)
            return HeaderBroken;
        nameBytes = h.mid(22, n);
        e.crc = static_cast<std::uint16_t>(u16(h, 22 + n));
        e.modified = fromDosTime(u32(h, 15));
        qint64 pos = start + total;
        if (level == 1) {
            // The base header ends with the size of the first extended header. These follow it on
            // the device and are read one by one, while pos counts along to find the start of the
            // data.
            quint32 next = u16(h, total - 2);
            quint64 extTotal = 0;
            while (next != 0) {
                if (next < 3)
                    return HeaderBroken;
                const QByteArray ext = dev_.read(next);
                if (ext.size() < static_cast<qsizetype>(next))
                    return HeaderBroken;
                readExt(ext);
                extTotal += next;
                pos += next;
                next = u16(ext, ext.size() - 2);
            }
            // In level 1 the packed size counts the extended headers.
            if (extTotal > e.packedSize)
                return HeaderBroken;
            // With a stored size of 1020 and 20 bytes of extended headers, 1000 bytes of data
            // remain. The check above keeps the unsigned subtraction from wrapping.
            e.packedSize -= extTotal;
        }
        dataOffset = pos;
    } else if (level == 2) {
        // At level 2 the first two bytes give the size of the whole header, extended headers
        // included, so one more read brings in all of it. The base part takes 26 bytes.
        const quint32 total = u16(h, 0);
        if (total < 26)
            return damaged;
        h += dev_.read(total - 21);
        if (h.size() < static_cast<qsizetype>(total))
            return damaged;
        e.crc = static_cast<std::uint16_t>(u16(h, 21));
        haveUnixTime = true;
        unixTime = u32(h, 15);
        quint32 next = u16(h, 24);
        quint32 pos = 26;
        qsizetype crcAt = -1;
        while (next != 0) {
            // mid() would shorten a part that runs past the header, and the next size would then
            // be read from the wrong bytes, so the bounds are checked first.
            if (next < 3 || pos + next > total)
                return HeaderBroken;
            const QByteArray ext = h.mid(pos, next);
            // Type 0 carries the header CRC: type byte, two CRC bytes and the next size make 5.
            // The position is kept relative to h, where the check below needs it.
            if (ext[0] == 0x00 && next >= 5)
                crcAt = pos + 1;
            readExt(ext);
            pos += next;
            next = u16(ext, ext.size() - 2);
        }
        if (crcAt >= 0) {
            // The CRC is taken while its own field is zero, as makeHeader() does, so a copy with
            // that field cleared is checked. A header without this extension skips the check.
            QByteArray zeroed = h;
            zeroed[crcAt] = 0;
            zeroed[crcAt + 1] = 0;
            if (crc16(0, zeroed.constData(), static_cast<std::size_t>(zeroed.size())) != u16(h, crcAt))
                return HeaderCrc;
        }
        dataOffset = start + total;
    } else if (level == 3) {
        // Level 3 is recognised but not read, and gets its own code so that it is not mistaken for
        // damage.
        return UnsupportedVersion;
    } else {
        return damaged;
    }
    // The lambda cannot return from next(), so it leaves a flag that is looked at once the whole
    // header has been read.
    if (badExt)
        return HeaderBroken;
    // Level 2 has this time in its base header, and a 0x54 extension overrides it. At level 1 such
    // an extension replaces the MS-DOS time.
    if (haveUnixTime)
        e.modified = QDateTime::fromSecsSinceEpoch(unixTime, Qt::UTC).toLocalTime();
    setPath(&e, dirBytes, nameBytes);
    e.dataOffset = dataOffset;
    // Keeps the addition below from overflowing. Data reaching past the end of the device is
    // noticed only by the following call, so the last entry of a cut-off archive is still handed
    // out.
    if (e.packedSize > static_cast<quint64>(std::numeric_limits<qint64>::max() - dataOffset))
        return HeaderBroken;
    nextHeader_ = dataOffset + static_cast<qint64>(e.packedSize);
    *entry = e;
    return Ok;
}

int ArchiveReader::extract(const Entry& e, QIODevice& out)
{
    if (e.directory)
        return Ok;
    // Positions the device itself, so entries can be extracted in any order, also after further
    // calls of next().
    if (!dev_.seek(e.dataOffset))
        return CannotRead;
    std::uint16_t crc = 0;
    if (e.method == "-lh0-" || e.method == "-lz4-") {
        if (e.packedSize != e.originalSize)
            return HeaderBroken;
        // Copying in pieces of at most 64 KiB keeps the size field of the header from deciding how
        // much memory is taken.
        quint64 left = e.packedSize;
        QByteArray buf(1 << 16, Qt::Uninitialized);
        while (left > 0) {
            const qint64 want
                = static_cast<qint64>(std::min<quint64>(left, static_cast<quint64>(buf.size())));
            const qint64 got = dev_.read(buf.data(), want);
            if (got <= 0)
                return CannotRead;
            crc = crc16(crc, buf.constData(), static_cast<std::size_t>(got));
            if (out.write(buf.constData(), got) != got)
                return writeFailureCode();
            left -= static_cast<quint64>(got);
        }
    } else if (const auto m = lhMethod(e.method)) {
        if (const int code = lhDecode(*m, dev_, e.packedSize, out, e.originalSize, &crc))
            return code;
    } else {
        return UnsupportedMethod;
    }
    // The comparison comes after all bytes have gone to out. On any failure out may hold wrong or
    // partial data, which the caller has to discard, as extractArchive() does with cancel().
    return crc == e.crc ? Ok : FileCrc;
}

int listArchive(const QString& archivePath, QList<Entry>* entries)
{
    entries->clear();
    if (archivePath.isEmpty())
        return NoArcFileName;
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return ArcFileOpen;
    ArchiveReader reader(file);
    for (;;) {
        Entry e;
        // After a failure the list keeps the entries read so far. The end is tested second because
        // it too answers Ok, with e left unfilled.
        if (const int code = reader.next(&e))
            return code;
        if (reader.atEnd())
            return Ok;
        entries->append(e);
    }
}

bool wildcardMatch(QStringView pattern, QStringView name)
{
    // Iterative matching with one back-tracking point for the last "*".
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    // On a mismatch the last star takes one more character and matching resumes behind it. For
    // *.txt and a.b.txt the star first takes a, fails at b, and grows to a.b before the rest fits.
    // Going back to an earlier star is not needed.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size()
            && (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over may stand for nothing, so a* matches a.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

namespace {

bool matchesAny(const Entry& e, const QStringList& patterns)
{
    if (patterns.isEmpty())
        return true;
    for (QString pattern : patterns) {
        pattern.replace(u'\\', u'/');
        // A pattern with a folder in it is held against the whole path, any other against the file
        // name alone: *.txt finds docs/a.txt by its name a.txt.
        const bool whole = pattern.contains(u'/');
        if (wildcardMatch(pattern, whole ? e.path : e.fileName))
            return true;
    }
    return false;
}

} // namespace

Result extractArchive(const QString& archivePath, const QString& destFolder, const QStringList& patterns)
{
    Result result;
    if (archivePath.isEmpty()) {
        result.code = NoArcFileName;
        return result;
    }
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.code = ArcFileOpen;
        return result;
    }
    const QString folder = destFolder.isEmpty() ? QDir::currentPath() : destFolder;
    if (!QDir().mkpath(folder)) {
        result.code = MakeDirectory;
        return result;
    }
    ArchiveReader reader(file);
    for (;;) {
        Entry e;
        result.code = reader.next(&e);
        // An error in a header leaves failedEntry empty. Files extracted before an error stay in
        // place and in result.files.
        if (result.code != Ok || reader.atEnd())
            return result;
        if (e.directory || !matchesAny(e, patterns))
            continue;
        // Set before the checks and cleared once the file is done, so a return in between names
        // the entry that failed.
        result.failedEntry = e.path;
        if (!e.safe) {
            result.code = HeaderBroken;
            return result;
        }
        // Stored folders are not recreated: docs/a.txt and old/a.txt both become a.txt, and the
        // later entry replaces the earlier one.
        const QString target = QDir(folder).filePath(e.fileName);
        const QFileInfo info(target);
        // Asked before exists(), which follows the link and answers false when its target is
        // missing.
        if (info.isSymLink()) {
            // Replace the link itself; never write through it to another place.
            if (!QFile::remove(target)) {
                result.code = FileOpen;
                return result;
            }
        } else if (info.exists() && (!info.isFile() || !info.isWritable())) {
            result.code = info.isFile() ? ReadOnlyTarget : FileOpen;
            return result;
        }
        win::SafeFile out(target);
        if (!out.openForWriting()) {
            result.code = FileOpen;
            return result;
        }
        result.code = reader.extract(e, out);
        if (result.code != Ok) {
            out.cancel();
            return result;
        }
        QString error;
        if (!out.commitOrCancel(&error)) {
            result.code = writeFailureCode();
            qCWarning(lcLzh) << "cannot write" << target << ":" << error;
            return result;
        }
        // The time is set on the committed file under its final name. Failing to do so is ignored,
        // and the file still counts as extracted.
        if (e.modified.isValid()) {
            QFile written(target);
            if (written.open(QIODevice::ReadWrite))
                written.setFileTime(e.modified, QFileDevice::FileModificationTime);
        }
        result.failedEntry.clear();
        result.files.append(target);
    }
}

namespace {

// The header of one entry; empty when the name does not fit the level.
QByteArray makeHeader(int level, const QByteArray& method, quint32 packed, quint32 original,
    std::uint16_t crc, const QByteArray& name, const QDateTime& modified)
{
    QByteArray h;
    if (level == 0 || level == 1) {
        const int n = static_cast<int>(name.size());
        // The size leaves out the first two bytes, as next() expects. It has to fit one byte, so a
        // name may take 233 bytes at level 0 and 230 at level 1.
        const int size = (level == 0 ? 22 : 25) + n;
        if (size > 255)
            return {};
        h.append(static_cast<char>(size));
        h.append('\0'); // checksum, below
        h.append(method);
        putU32(h, packed);
        putU32(h, original);
        putU32(h, toDosTime(modified));
        h.append('\x20'); // MS-DOS attribute: archive
        h.append(static_cast<char>(level));
        h.append(static_cast<char>(n));
        h.append(name);
        putU16(h, crc);
        if (level == 1) {
            h.append('M');
            putU16(h, 0); // no extended headers
        }
        unsigned sum = 0;
        for (qsizetype i = 2; i < h.size(); ++i)
            sum += static_cast<quint8>(h[i]);
        h[1] = static_cast<char>(sum & 0xFF);
        return h;
    }
    // Besides the name, the header takes 34 bytes and perhaps one of padding, so this limit keeps
    // the total within 16 bits.
    if (name.size() > 0xFFFF - 64)
        return {};
    putU16(h, 0); // total size, below
    h.append(method);
    putU32(h, packed);
    putU32(h, original);
    // The field is an unsigned 32-bit count of seconds: times before 1970 become 0 and later ones
    // stop at the maximum.
    const qint64 secs
        = modified.isValid() ? std::clamp<qint64>(modified.toSecsSinceEpoch(), 0, 0xFFFFFFFFLL) : 0;
    putU32(h, static_cast<quint32>(secs));
    h.append('\x20');
    h.append('\x02');
    putU16(h, crc);
    h.append('M');
    putU16(h, 5); // header CRC extension
    // Skips the type byte. The field itself stays zero until the CRC is known.
    const qsizetype crcAt = h.size() + 1;
    h.append('\x00');
    putU16(h, 0);
    putU16(h, static_cast<quint32>(3 + name.size())); // file name extension
    h.append('\x01');
    h.append(name);
    putU16(h, 0);
    // A size whose low byte is 0 would read as the end mark: pad one byte.
    if ((h.size() & 0xFF) == 0)
        h.append('\0');
    // The size goes in before the CRC is taken, because the CRC covers it. A name of 222 bytes
    // makes 256 bytes, which the padding turns into 257.
    h[0] = static_cast<char>(h.size() & 0xFF);
    h[1] = static_cast<char>((h.size() >> 8) & 0xFF);
    const std::uint16_t hcrc = crc16(0, h.constData(), static_cast<std::size_t>(h.size()));
    h[crcAt] = static_cast<char>(hcrc & 0xFF);
    h[crcAt + 1] = static_cast<char>(hcrc >> 8);
    return h;
}

// Appends one file as an entry at the current end of out.
int writeEntry(QFileDevice& out, const QString& path, int level, QString* storedName)
{
    const QFileInfo info(path);
    if (!info.exists())
        return NotExist;
    if (!info.isFile())
        return FileOpen;
    if (info.size() > 0xFFFFFFFFLL)
        return CannotWrite; // the 32-bit size fields cannot hold it
    QFile src(path);
    if (!src.open(QIODevice::ReadOnly))
        return FileOpen;
    *storedName = info.fileName();
    const QByteArray name = toCp932(info.fileName());
    const QDateTime modified = info.lastModified();
    const qint64 headerAt = out.pos();
    // Sizes and CRC are known only after packing, so a header with zeros reserves the room. Its
    // length depends on level and name alone, so the final header fits exactly over it.
    QByteArray header = makeHeader(level, "-lh5-", 0, 0, 0, name, modified);
    if (header.isEmpty())
        return HeaderBroken;
    if (out.write(header) != header.size())
        return writeFailureCode();
    const qint64 dataAt = out.pos();
    EncodeResult r = lh5Encode(src, out);
    if (r.code)
        return r.code;
    QByteArray method = "-lh5-";
    // An empty file also ends up stored, since no packed size is below 0.
    if (r.packedSize >= r.originalSize) {
        // Not smaller: store the bytes as they are.
        method = "-lh0-";
        if (!src.seek(0) || !out.seek(dataAt))
            return CannotRead;
        r = EncodeResult {};
        QByteArray buf(1 << 16, Qt::Uninitialized);
        for (;;) {
            const qint64 got = src.read(buf.data(), buf.size());
            if (got < 0)
                return CannotRead;
            if (got == 0)
                break;
            r.crc = crc16(r.crc, buf.constData(), static_cast<std::size_t>(got));
            r.originalSize += static_cast<quint64>(got);
            if (out.write(buf.constData(), got) != got)
                return writeFailureCode();
        }
        r.packedSize = r.originalSize;
        // If 100 bytes had packed to 120, the stored copy overwrites the first 100 and this cuts
        // off the other 20.
        if (!out.resize(dataAt + static_cast<qint64>(r.packedSize)))
            return writeFailureCode();
    }
    // The bytes actually read are checked again, since the file may have grown after its size was
    // looked up.
    if (r.originalSize > 0xFFFFFFFFULL || r.packedSize > 0xFFFFFFFFULL)
        return CannotWrite;
    header = makeHeader(level, method, static_cast<quint32>(r.packedSize),
        static_cast<quint32>(r.originalSize), r.crc, name, modified);
    if (!out.seek(headerAt) || out.write(header) != header.size())
        return writeFailureCode();
    // Returns to the end of the data, where the next entry or the end mark has to go.
    if (!out.seek(dataAt + static_cast<qint64>(r.packedSize)))
        return writeFailureCode();
    return Ok;
}

} // namespace

Result addToArchive(const QString& archivePath, const QStringList& files, int headerLevel)
{
    Result result;
    if (archivePath.isEmpty()) {
        result.code = NoArcFileName;
        return result;
    }
    if (headerLevel < 0 || headerLevel > 2) {
        result.code = CommandName;
        return result;
    }
    QList<Entry> kept;
    QFile old(archivePath);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly)) {
            result.code = ArcFileOpen;
            return result;
        }
        // An existing but empty file counts as a new archive; listArchive() would answer
        // NotArcFile for it.
        if (old.size() > 0) {
            result.code = listArchive(archivePath, &kept);
            if (result.code)
                return result;
        }
    }
    // An entry of the same name as a file being packed is replaced.
    QStringList newNames;
    for (const QString& f : files)
        newNames.append(QFileInfo(QString(f).replace(u'\\', u'/')).fileName());
    // The new names carry no folder, so adding a.txt replaces A.TXT but leaves docs/a.txt.
    kept.removeIf([&](const Entry& e) { return newNames.contains(e.path, Qt::CaseInsensitive); });

    win::SafeFile out(archivePath);
    if (!out.openForWriting()) {
        result.code = TmpOpen;
        return result;
    }
    auto fail = [&](int code) {
        out.cancel();
        result.code = code;
        return result;
    };
    for (const Entry& e : kept) {
        // Header and data are copied as one run without decoding, so a kept entry retains its
        // level and method. At level 1 the extended headers are included, because dataOffset lies
        // behind them.
        qint64 left = e.dataOffset - e.headerOffset + static_cast<qint64>(e.packedSize);
        if (!old.seek(e.headerOffset))
            return fail(CannotRead);
        while (left > 0) {
            const QByteArray chunk = old.read(std::min<qint64>(left, 1 << 16));
            if (chunk.isEmpty())
                return fail(CannotRead);
            if (out.write(chunk) != chunk.size())
                return fail(writeFailureCode());
            left -= chunk.size();
        }
    }
    for (const QString& f : files) {
        QString stored;
        result.failedEntry = f;
        if (const int code = writeEntry(out, QString(f).replace(u'\\', u'/'), headerLevel, &stored))
            return fail(code);
        result.files.append(stored);
    }
    result.failedEntry.clear();
    // This zero byte is the end mark at which next() stops.
    if (out.write("\0", 1) != 1)
        return fail(writeFailureCode());
    QString error;
    if (!out.commitOrCancel(&error)) {
        result.code = writeFailureCode();
        qCWarning(lcLzh) << "cannot write" << archivePath << ":" << error;
    }
    return result;
}

} // namespace tvn::lzh
