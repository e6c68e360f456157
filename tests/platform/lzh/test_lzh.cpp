/*
 * Checks the LZH code from the checksum and the -lh5- coder up to whole archives, including a full
 * disk, damaged bytes and entry paths that leave the target folder. Helpers build the input from
 * fixed seeds, so a failure repeats on the next run. Where possible the expected result comes from
 * another source than the library: a bitwise CRC, a header built by hand, archives packed by jlha,
 * and other LZH programs if they are installed. The archive tests work in temporary folders and
 * compare the files byte for byte after extraction.
 */
#include "platform/lzh/Crc16.h"
#include "platform/lzh/LhCodec.h"
#include "platform/lzh/LzhArchive.h"
#include "platform/lzh/LzhError.h"
#include "platform/lzh/Unlha.h"
#include "platform/types/Sjis.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFault.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sqlite3.h>

#include <random>
#include <set>

using namespace Qt::StringLiterals;
using namespace tvn::lzh;
using tvn::test::TempDir;

using tvn::test::namesIn;
using tvn::test::readFile;
using tvn::test::writeFile;

namespace {

// Slow reference for crc16: start value 0, reflected polynomial 0xA001, no final inversion. The
// single byte 0x01 goes through eight shifts and ends as 0xC0C1.
std::uint16_t bitwiseCrc16(const QByteArray& data)
{
    std::uint16_t crc = 0;
    for (const char ch : data) {
        // Without the cast a byte from 0x80 up would be sign-extended where char is signed, and
        // would disturb the upper half of the CRC too.
        crc ^= static_cast<quint8>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// Text, numbers, random stretches and long repeats, as a database page mix.
QByteArray mixedData(qsizetype size, unsigned seed)
{
    // The standard fixes the output of mt19937, so the same size and seed give the same bytes on
    // every run.
    std::mt19937 rng(seed);
    QByteArray out;
    // The last piece may run past size before the final resize cuts it off; the extra room spares
    // a reallocation.
    out.reserve(size + 4096);
    while (out.size() < size) {
        switch (rng() % 4) {
        case 0:
            out += u"利用者%1 訪問看護ステーション 〒%2 "_s.arg(rng() % 1000).arg(rng() % 10000000).toUtf8();
            break;
        case 1:
            for (int i = 0, n = static_cast<int>(rng() % 300); i < n; ++i)
                out.append(static_cast<char>(rng()));
            break;
        case 2:
            // The limit keeps the modulus out.size() - 50 above zero. It also leaves at least 51
            // bytes behind the chosen start; mid shortens a copy that would run past the end.
            if (out.size() > 100) {
                const qsizetype from = static_cast<qsizetype>(rng() % static_cast<unsigned>(out.size() - 50));
                out += out.mid(from, static_cast<qsizetype>(rng() % 400));
            }
            break;
        default:
            out += QByteArray(static_cast<qsizetype>(rng() % 200), static_cast<char>(rng() % 3));
        }
    }
    out.resize(size);
    return out;
}

// A SQLite database of a few MB, filled as a real one would be.
QString makeDatabase(const QString& path)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // With journal_mode=DELETE no WAL file stays beside the database, so the one file holds
    // everything. The transaction stays open until the COMMIT after the index, because 12000
    // separate commits would be slow.
    sqlite3_exec(db,
        "PRAGMA journal_mode=DELETE; BEGIN;"
        "CREATE TABLE m_insd(pat_id INTEGER PRIMARY KEY, pat_nm TEXT(40), pat_knm TEXT(40), pat_address "
        "TEXT(120),"
        " fee REAL, note MEMO TEXT, photo BLOB);",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO m_insd VALUES(?,?,?,?,?,?,?)", -1, &st, nullptr);
    std::mt19937 rng(7);
    for (int i = 1; i <= 12000; ++i) {
        const QByteArray name = u"利用者%1"_s.arg(i).toUtf8();
        const QByteArray kana = u"リヨウシャ%1"_s.arg(i).toUtf8();
        const QByteArray address
            = u"東京都新宿区西新宿%1-%2-%3"_s.arg(rng() % 9).arg(rng() % 30).arg(rng() % 20).toUtf8();
        const QByteArray note = mixedData(static_cast<qsizetype>(rng() % 300), static_cast<unsigned>(i));
        QByteArray blob;
        for (int k = 0, n = static_cast<int>(rng() % 64); k < n; ++k)
            blob.append(static_cast<char>(rng()));
        sqlite3_bind_int(st, 1, i);
        // SQLITE_TRANSIENT makes SQLite take its own copy. The byte arrays die at the end of each
        // round, while the statement keeps its bindings across sqlite3_reset.
        sqlite3_bind_text(st, 2, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, kana.constData(), static_cast<int>(kana.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, address.constData(), static_cast<int>(address.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 5, (rng() % 1000000) / 100.0);
        // The note holds random bytes and may be cut inside a character, so it is not valid UTF-8
        // and is bound as a blob.
        sqlite3_bind_blob(st, 6, note.constData(), static_cast<int>(note.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 7, blob.constData(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        // A statement that has been stepped has to be reset before new values can be bound to it.
        sqlite3_reset(st);
    }
    // A statement still open would make sqlite3_close refuse with SQLITE_BUSY and keep the file
    // open.
    sqlite3_finalize(st);
    sqlite3_exec(db, "CREATE INDEX i_nm ON m_insd(pat_knm); COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// Packs data with lh5Encode, checks the reported sizes and CRC, unpacks the result and returns it.
// The caller still has to compare the returned bytes; enc, if given, receives the encoder's
// figures.
QByteArray roundTrip(const QByteArray& data, EncodeResult* enc = nullptr)
{
    // QBuffer wants a pointer to a byte array it may change, so the const input is copied.
    QByteArray input = data;
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    QByteArray packed;
    QBuffer out(&packed);
    out.open(QIODevice::WriteOnly);
    const EncodeResult r = lh5Encode(in, out);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.originalSize, static_cast<quint64>(data.size()));
    EXPECT_EQ(r.packedSize, static_cast<quint64>(packed.size()));
    EXPECT_EQ(r.crc, bitwiseCrc16(data));
    if (enc)
        *enc = r;
    QBuffer src(&packed);
    src.open(QIODevice::ReadOnly);
    QByteArray unpacked;
    QBuffer sink(&unpacked);
    sink.open(QIODevice::WriteOnly);
    std::uint16_t crc = 0;
    // The decoder is told both sizes, as an archive header would tell it, and works out its own
    // CRC from the bytes it writes.
    EXPECT_EQ(lhDecode(kLh5, src, static_cast<quint64>(packed.size()), sink,
                  static_cast<quint64>(data.size()), &crc),
        0);
    EXPECT_EQ(crc, r.crc);
    return unpacked;
}

// One level-0 entry built by hand (stored, or with the given method id), so
// that the reader is checked against bytes it did not write itself.
QByteArray level0Entry(const QByteArray& rawName, const QByteArray& data, const QByteArray& method = "-lh0-")
{
    // The size byte leaves out itself and the checksum: 5 for the method, 12 for two sizes and the
    // time, 1 each for attribute, level and name length, 2 for the CRC, 22 in all plus the name.
    // "a.tvn" gives 27, so its data starts at offset 29. As one byte it limits the name to 233
    // bytes.
    QByteArray h;
    h.append(static_cast<char>(22 + rawName.size()));
    // Holds the place of the checksum, which can be worked out only when the rest of the header is
    // there.
    h.append('\0');
    h.append(method);
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            h.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // Packed size first, then original size; for a stored entry they are equal.
    u32(static_cast<quint32>(data.size()));
    u32(static_cast<quint32>(data.size()));
    // MS-DOS time: the year since 1980 starts at bit 25, the month at bit 21, the day at bit 16,
    // so 45 means 1980 + 45. The low 16 bits are the time of day.
    u32((45u << 25) | (4u << 21) | (1u << 16)); // 2025-04-01 00:00
    h.append('\x20');
    h.append('\0');
    h.append(static_cast<char>(rawName.size()));
    h.append(rawName);
    const std::uint16_t crc = crc16(0, data.constData(), static_cast<std::size_t>(data.size()));
    h.append(static_cast<char>(crc & 0xFF));
    h.append(static_cast<char>(crc >> 8));
    // The sum covers everything behind the first two bytes, and the cast below keeps its low 8
    // bits.
    unsigned sum = 0;
    for (qsizetype i = 2; i < h.size(); ++i)
        sum += static_cast<quint8>(h[i]);
    h[1] = static_cast<char>(sum);
    return h + data;
}

// Recomputes the checksum of the level-0/1 header at offset 0.
void fixLevel0Checksum(QByteArray& archive)
{
    // The first byte counts what follows the first two, as in level0Entry. Reading it as unsigned
    // keeps header sizes above 127 from turning negative.
    const int total = static_cast<quint8>(archive[0]) + 2;
    unsigned sum = 0;
    for (int i = 2; i < total; ++i)
        sum += static_cast<quint8>(archive[i]);
    archive[1] = static_cast<char>(sum);
}

QString lzhTestData(const QString& name)
{
    return QStringLiteral(TVN_LZH_TEST_DATA) + u'/' + name;
}

// The two files of the fixture archives, as data/gen.py makes them.
QByteArray fixtureBin()
{
    // Each block of 3000 bytes has 1500 pseudo-random ones followed by a copy of them, so half of
    // the file can be packed as matches at distance 1500. The generator wraps at 32 bits. Any
    // change here has to be made in data/gen.py and the fixture archives too, or the comparison
    // with them fails.
    QByteArray b;
    quint32 x = 12345;
    for (int i = 0; i < 12000; ++i) {
        if (i % 3000 < 1500) {
            x = x * 1103515245u + 12345u;
            b.append(static_cast<char>((x >> 16) & 0xFF));
        } else {
            b.append(b[i - 1500]);
        }
    }
    return b;
}

QByteArray fixtureText()
{
    QByteArray t;
    for (int i = 0; i < 500; ++i)
        t += QByteArray("Line ") + QByteArray::number(i).rightJustified(5, '0') + ": visit "
            + QByteArray::number(i * 7 % 13) + "\n";
    return t;
}

} // namespace

TEST(LzhCrc16, MatchesTheBitwiseDefinition)
{
    EXPECT_EQ(crc16(0, "123456789", 9), 0xBB3D); // CRC-16/ARC check value
    const QByteArray data = mixedData(1000, 3);
    // Length 0 has to leave the start value alone; the lengths on both sides of 8 would show a
    // slip at the edge of an eight-byte step.
    for (qsizetype n : { 0, 1, 7, 8, 9, 63, 1000 })
        EXPECT_EQ(crc16(0, data.constData(), static_cast<std::size_t>(n)), bitwiseCrc16(data.left(n))) << n;
    // Piecewise equals whole.
    EXPECT_EQ(crc16(crc16(0, data.constData(), 333), data.constData() + 333, 667), bitwiseCrc16(data));
}

TEST(LhCodec, RoundTripsEveryKindOfInput)
{
    std::mt19937 rng(11);
    QByteArray random(200000, Qt::Uninitialized);
    for (auto& c : random)
        c = static_cast<char>(rng());
    // The inputs go from nothing at all to data without any pattern: the repeated byte leads to
    // long matches that overlap their own output, the random bytes to almost none. 8192 bytes is
    // the window of -lh5-.
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        { "empty", {} },
        { "one byte", "x" },
        { "one repeated byte", QByteArray(100000, 'a') },
        { "short text", "abcabcabcabd" },
        { "random", random },
        { "mixed", mixedData(700000, 1) },
        { "exactly one window", mixedData(8192, 2) },
        { "match at the window's far end",
            QByteArray(8192, 'q') + mixedData(300, 3) + random.left(8000) + mixedData(300, 3) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundTrip(c.data), c.data) << c.name;
}

TEST(LhCodec, HuffmanCodesAreLimitedTo16BitsAndComplete)
{
    // Fibonacci frequencies would give a tree 40 levels deep.
    std::uint32_t freq[510] = {};
    // Each new frequency is about the sum of all smaller ones, so plain Huffman merging adds one
    // symbol at a time and builds a chain instead of a balanced tree.
    std::uint32_t a = 1, b = 1;
    for (int i = 0; i < 40; ++i) {
        // Every fifth symbol from 0 to 195 is used. The gaps check that an unused symbol gets
        // length 0.
        freq[i * 5] = a;
        const std::uint32_t c = a + b;
        a = b;
        b = c;
    }
    freq[509] = 1;
    std::uint8_t lens[510];
    int only = -1;
    // The return value counts the symbols in use: the 40 Fibonacci ones and symbol 509.
    ASSERT_EQ(detail::huffmanLengths(freq, 510, lens, &only), 41);
    // A code of length n takes 2^(16 - n) of the 65536 possible 16-bit patterns; lengths 1, 2, 2
    // take 32768 + 16384 + 16384. A sum of exactly 65536 means that codes neither overlap nor
    // leave a pattern without meaning.
    std::uint64_t space = 0;
    for (int i = 0; i < 510; ++i) {
        EXPECT_EQ(lens[i] != 0, freq[i] != 0) << i;
        EXPECT_LE(lens[i], 16) << i;
        if (lens[i])
            space += 1u << (16 - lens[i]);
    }
    EXPECT_EQ(space, 1u << 16);
    for (int i = 0; i + 5 < 200; i += 5)
        EXPECT_GE(lens[i], lens[i + 5]) << i; // more frequent, not longer

    // With a single symbol in use no bits are needed: its length stays 0 and the symbol is
    // reported through only. Whoever calls huffmanLengths has to look at the count before using
    // the lengths.
    std::uint32_t one[14] = {};
    one[9] = 7;
    EXPECT_EQ(detail::huffmanLengths(one, 14, lens, &only), 1);
    EXPECT_EQ(only, 9);
    EXPECT_EQ(lens[9], 0);
}

TEST(LhCodec, CompressesText)
{
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += u"%1 利用者%2 訪問看護 %3\n"_s.arg(i).arg(i % 97).arg(i * 31 % 1000).toUtf8();
    EncodeResult r;
    EXPECT_EQ(roundTrip(text, &r), text);
    // Packed to less than a fifth; multiplying instead of dividing keeps the comparison exact in
    // whole numbers.
    EXPECT_LT(r.packedSize * 5, r.originalSize) << r.packedSize << " of " << r.originalSize;
}

TEST(LzhArchive, DatabaseRoundTripsAtEveryHeaderLevel)
{
    TempDir dir;
    const QString db = makeDatabase(dir.file(u"data.tvn"_s));
    const QByteArray original = readFile(db);
    // Guards the test data: a smaller file would mean that the rows did not go in, and the checks
    // below would prove little.
    ASSERT_GT(original.size(), 2'000'000);
    for (int level : { 0, 1, 2 }) {
        SCOPED_TRACE(level);
        const QString archive = dir.file(u"tv%1.lzh"_s.arg(level));
        const Result add = addToArchive(archive, { db }, level);
        ASSERT_EQ(add.code, 0);
        EXPECT_EQ(add.files, QStringList { u"data.tvn"_s });
        QList<Entry> entries;
        ASSERT_EQ(listArchive(archive, &entries), 0);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].path, u"data.tvn"_s);
        EXPECT_EQ(entries[0].method, "-lh5-");
        EXPECT_EQ(entries[0].headerLevel, level);
        EXPECT_EQ(entries[0].originalSize, static_cast<quint64>(original.size()));
        // Shows that the database was really compressed and not merely stored.
        EXPECT_LT(entries[0].packedSize, entries[0].originalSize / 2);
        // MS-DOS time counts in steps of two seconds, so the time may come back slightly off.
        EXPECT_LE(std::abs(entries[0].modified.secsTo(QFileInfo(db).lastModified())), 2);

        const QString out = dir.file(u"out%1"_s.arg(level));
        const Result ext = extractArchive(archive, out, { u"*.tvn"_s, u"*.zrb"_s });
        ASSERT_EQ(ext.code, 0);
        EXPECT_EQ(namesIn(out), QStringList { u"data.tvn"_s });
        // Compared inside EXPECT_TRUE, so that a failure does not print megabytes of database.
        EXPECT_TRUE(readFile(out + u"/data.tvn"_s) == original);
    }
}

TEST(LzhArchive, StoresWhatDoesNotShrinkAndEmptyFiles)
{
    TempDir dir;
    std::mt19937 rng(5);
    QByteArray random(50000, Qt::Uninitialized);
    for (auto& c : random)
        c = static_cast<char>(rng());
    writeFile(dir.file(u"random.tvn"_s), random);
    writeFile(dir.file(u"empty.tvn"_s), {});
    ASSERT_EQ(
        addToArchive(dir.file(u"a.lzh"_s), { dir.file(u"random.tvn"_s), dir.file(u"empty.tvn"_s) }).code, 0);
    QList<Entry> entries;
    ASSERT_EQ(listArchive(dir.file(u"a.lzh"_s), &entries), 0);
    ASSERT_EQ(entries.size(), 2);
    // Random bytes do not get smaller under -lh5-, so the entry falls back to -lh0- with a packed
    // size equal to its original 50000 bytes. The empty file is stored too.
    EXPECT_EQ(entries[0].method, "-lh0-");
    EXPECT_EQ(entries[0].packedSize, 50000u);
    EXPECT_EQ(entries[1].method, "-lh0-");
    EXPECT_EQ(entries[1].originalSize, 0u);
    // An empty pattern list takes every entry.
    ASSERT_EQ(extractArchive(dir.file(u"a.lzh"_s), dir.file(u"out"_s), {}).code, 0);
    EXPECT_TRUE(readFile(dir.file(u"out/random.tvn"_s)) == random);
    // QFileInfo reports size 0 for a missing file as well, so existence needs its own check.
    EXPECT_TRUE(QFileInfo::exists(dir.file(u"out/empty.tvn"_s)));
    EXPECT_EQ(QFileInfo(dir.file(u"out/empty.tvn"_s)).size(), 0);
}

TEST(LzhArchive, NamesAreCp932AndSecondBytesAreNoSeparators)
{
    TempDir dir;
    // "ソ" and "表" end in 0x5C, the byte of "\".
    const QString name = u"利用者ソ表～.tvn"_s;
    writeFile(dir.file(name), "payload");
    ASSERT_EQ(addToArchive(dir.file(u"a.lzh"_s), { dir.file(name) }).code, 0);
    // Looks at the raw archive, because listing alone would not notice if writer and reader shared
    // the same wrong encoding.
    EXPECT_TRUE(readFile(dir.file(u"a.lzh"_s)).contains(tvn::toCp932(name)));
    QList<Entry> entries;
    ASSERT_EQ(listArchive(dir.file(u"a.lzh"_s), &entries), 0);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].path, name);
    EXPECT_TRUE(entries[0].safe);
    // The pattern is in upper case and the file name in lower case: matching ignores case.
    ASSERT_EQ(extractArchive(dir.file(u"a.lzh"_s), dir.file(u"out"_s), { u"*.TVN"_s }).code, 0);
    // If the 0x5C inside "表" counted as a folder separator, the part before it would be dropped
    // and the file would come out as "～.tvn".
    EXPECT_EQ(readFile(dir.file(u"out/"_s + name)), "payload");
}

TEST(LzhArchive, AddingKeepsOtherEntriesAndReplacesTheSameName)
{
    TempDir dir;
    writeFile(dir.file(u"a.tvn"_s), "first");
    writeFile(dir.file(u"b.tvn"_s), "other");
    const QString archive = dir.file(u"x.lzh"_s);
    ASSERT_EQ(addToArchive(archive, { dir.file(u"a.tvn"_s), dir.file(u"b.tvn"_s) }).code, 0);
    // On a case-sensitive file system this is a second file beside a.tvn, but in the archive the
    // two names count as the same.
    writeFile(dir.file(u"A.TVN"_s), "second");
    ASSERT_EQ(addToArchive(archive, { dir.file(u"A.TVN"_s) }).code, 0);
    QList<Entry> entries;
    ASSERT_EQ(listArchive(archive, &entries), 0);
    ASSERT_EQ(entries.size(), 2);
    // The replaced entry is dropped and its successor goes to the end, so b.tvn moves to the
    // front. The entry takes the spelling of the new file.
    EXPECT_EQ(entries[0].path, u"b.tvn"_s);
    EXPECT_EQ(entries[1].path, u"A.TVN"_s);
    ASSERT_EQ(extractArchive(archive, dir.file(u"out"_s), {}).code, 0);
    EXPECT_EQ(readFile(dir.file(u"out/A.TVN"_s)), "second");
    EXPECT_EQ(readFile(dir.file(u"out/b.tvn"_s)), "other");

    // A file that is not an archive is neither used nor overwritten.
    writeFile(dir.file(u"text.lzh"_s), "not an archive at all, just text");
    EXPECT_EQ(addToArchive(dir.file(u"text.lzh"_s), { dir.file(u"a.tvn"_s) }).code, NotArcFile);
    EXPECT_EQ(readFile(dir.file(u"text.lzh"_s)), "not an archive at all, just text");
    // A missing file to pack leaves no archive behind.
    EXPECT_EQ(addToArchive(dir.file(u"new.lzh"_s), { dir.file(u"missing.tvn"_s) }).code, NotExist);
    EXPECT_FALSE(QFileInfo::exists(dir.file(u"new.lzh"_s)));
}

TEST(LzhArchive, AFullDiskLeavesTheOldArchiveAndTheOldFiles)
{
    TempDir dir;
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "visit " + QByteArray::number(i * 7919 % 1000) + "\r\n";
    writeFile(dir.file(u"a.tvn"_s), text);
    // Adding this entry means writing a new archive that also carries a.tvn, so the failure
    // strikes while an old archive is at stake.
    writeFile(dir.file(u"b.tvn"_s), text + text);
    const QString archive = dir.file(u"x.lzh"_s);
    ASSERT_EQ(addToArchive(archive, { dir.file(u"a.tvn"_s) }).code, 0);
    const QByteArray oldArchive = readFile(archive);
    const QString out = dir.file(u"out"_s);
    QDir().mkpath(out);
    writeFile(out + u"/a.tvn"_s, "the copy of last month");
    // Taken before the failures start; a temporary file left behind would show up as an extra
    // name.
    const QStringList names = namesIn(dir.path());

    auto faults = tvn::test::fullDiskFaults();
    faults.append({ "a write in the middle fails", { .failWrite = 3 } });
    for (const auto& [name, fault] : faults) {
        SCOPED_TRACE(name);
        // Lives in the loop body, so each fault ends with its round and the next one starts fresh.
        tvn::test::WriteFaultScope full(fault);
        EXPECT_EQ(addToArchive(archive, { dir.file(u"b.tvn"_s) }).code, DiskFull);
        EXPECT_TRUE(readFile(archive) == oldArchive);
        EXPECT_EQ(namesIn(dir.path()), names);
        const Result r = extractArchive(archive, out, {});
        EXPECT_EQ(r.code, DiskFull);
        // The result names the entry that could not be written, while the older file of that name
        // in the target folder keeps its content.
        EXPECT_EQ(r.failedEntry, u"a.tvn"_s);
        EXPECT_EQ(readFile(out + u"/a.tvn"_s), "the copy of last month");
        EXPECT_EQ(namesIn(out), QStringList { u"a.tvn"_s });
    }
}

TEST(LzhArchive, PatternsPickFilesAndFoldersAreDropped)
{
    TempDir dir;
    // The entries are simply joined, and a zero byte where the next header size would be ends the
    // archive.
    const QByteArray archive = level0Entry("a.tvn", "A") + level0Entry("B.TVN", "B")
        + level0Entry("c.zrb", "C") + level0Entry("d.txt", "D") + level0Entry("dir\\sub\\e.tvn", "E")
        + QByteArray(1, '\0');
    writeFile(dir.file(u"x.lzh"_s), archive);
    const Result r = extractArchive(dir.file(u"x.lzh"_s), dir.file(u"out"_s), { u"*.tvn"_s, u"*.zrb"_s });
    ASSERT_EQ(r.code, 0);
    // d.txt matches neither pattern, and e.tvn lands directly in the target folder although it was
    // stored under dir\sub.
    EXPECT_EQ(namesIn(dir.file(u"out"_s)), (QStringList { u"B.TVN"_s, u"a.tvn"_s, u"c.zrb"_s, u"e.tvn"_s }));
    EXPECT_EQ(readFile(dir.file(u"out/e.tvn"_s)), "E");

    // "?" stands for one character and "*" for any run, even an empty one. The pattern has to
    // cover the whole name, which is why "data.tvn.bak" fails. The last case needs a matcher that
    // can go on after its first try.
    EXPECT_TRUE(wildcardMatch(u"tv*.l??", u"TV240401.LZH"));
    EXPECT_FALSE(wildcardMatch(u"*.tvn", u"data.tvn.bak"));
    EXPECT_TRUE(wildcardMatch(u"*a*b*", u"xaxxbxb"));
}

TEST(LzhArchive, UnsafePathsAreRefusedAndNothingIsWritten)
{
    // "/", "\" and the byte 0xFF all separate folders in a stored path, so ".." has to be found
    // behind each of them. The literal with 0xFF is split because the "e" of "evil" is a hex digit
    // and would be read as part of the escape.
    const struct {
        const char* name;
        QByteArray raw;
    } cases[] = {
        { "parent", "../evil.tvn" },
        { "parent with backslash", "..\\evil.tvn" },
        { "parent inside", "dir\\..\\..\\evil.tvn" },
        { "absolute", "/tmp/evil.tvn" },
        { "absolute with backslash", "\\evil.tvn" },
        { "drive letter", "C:\\evil.tvn" },
        { "separator 0xFF",
            "\xFF..\xFF"
            "evil.tvn" },
        { "no file name", "dir\\" },
        { "dot dot only", ".." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // A harmless entry follows the bad one: the refusal has to stop the whole extraction, not
        // skip one entry.
        writeFile(dir.file(u"x.lzh"_s),
            level0Entry(c.raw, "evil") + level0Entry("ok.tvn", "ok") + QByteArray(1, '\0'));
        // The target lies one folder below "a", so that a file climbing out through ".." would
        // appear in "a", where the check below looks for it.
        const QString out = dir.file(u"a/b"_s);
        const Result r = extractArchive(dir.file(u"x.lzh"_s), out, {});
        EXPECT_EQ(r.code, HeaderBroken);
        EXPECT_FALSE(r.failedEntry.isEmpty());
        EXPECT_EQ(namesIn(out), QStringList {});
        EXPECT_EQ(namesIn(dir.file(u"a"_s)), QStringList { u"b"_s });
        EXPECT_FALSE(QFileInfo::exists(u"/tmp/evil.tvn"_s));
    }
}

TEST(LzhArchive, DamagedArchivesGiveTheirCodesAndLeaveNoFile)
{
    TempDir dir;
    const QByteArray data = mixedData(60000, 9);
    writeFile(dir.file(u"data.tvn"_s), data);
    ASSERT_EQ(addToArchive(dir.file(u"l0.lzh"_s), { dir.file(u"data.tvn"_s) }, 0).code, 0);
    ASSERT_EQ(addToArchive(dir.file(u"l2.lzh"_s), { dir.file(u"data.tvn"_s) }, 2).code, 0);
    const QByteArray l0 = readFile(dir.file(u"l0.lzh"_s));
    const QByteArray l2 = readFile(dir.file(u"l2.lzh"_s));
    // Offsets where the packed data starts: at level 0 the first byte plus 2, at level 2 the first
    // two bytes, low one first, which give the size of the whole header.
    const int l0Data = static_cast<quint8>(l0[0]) + 2;
    const int l2Data = static_cast<int>(static_cast<quint8>(l2[0]) | (static_cast<quint8>(l2[1]) << 8));

    // Works on its own copy of the archive. With fixSum the header sum is made right again, so
    // that the damage gets past that check and reaches the one the case is about.
    auto patched = [](QByteArray a, qsizetype at, char value, bool fixSum) {
        a[at] = value;
        if (fixSum)
            fixLevel0Checksum(a);
        return a;
    };
    QByteArray level3 = l0;
    // Offset 20 holds the header level. The sum is left stale, so the expected code also shows
    // that the level is judged before the checksum.
    level3[20] = 3;
    // Several codes are allowed where the same damage may be noticed by the decoder or later by
    // the CRC. Offset 16 lies in the time field, and offset 5 is the digit in "-lh5-", so that
    // patch turns the method into "-lh9-".
    const struct {
        const char* name;
        QByteArray archive;
        std::set<int> codes;
    } cases[] = {
        { "empty file", {}, { NotArcFile } },
        { "plain text", "This is a text file, not an archive.\n", { NotArcFile } },
        { "cut inside the first header", l2.left(15), { NotArcFile } },
        { "cut inside the data", l2.left(l2Data + 1000), { CannotRead } },
        { "cut after the data", l2.left(l2.size() - 1), { Ok } }, // only the end mark is missing
        { "level 0 header checksum", patched(l0, 16, static_cast<char>(l0[16] ^ 0x40), false),
            { HeaderCrc } },
        { "level 2 header CRC", patched(l2, 16, static_cast<char>(l2[16] ^ 0x40), false), { HeaderCrc } },
        { "data CRC", patched(l0, l0Data - 2, static_cast<char>(l0[l0Data - 2] ^ 1), true), { FileCrc } },
        { "original size too small", patched(l0, 12, static_cast<char>(l0[12] ^ 0x10), true),
            { FileCrc, HuffmanCode } },
        { "unknown method", patched(l0, 5, '9', true), { UnsupportedMethod } },
        { "header level 3", level3, { UnsupportedVersion } },
        { "flipped bits in the data",
            patched(l2, l2Data + 3000, static_cast<char>(l2[l2Data + 3000] ^ 0x24), false),
            { HuffmanCode, FileCrc, CannotRead } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        writeFile(work.file(u"x.lzh"_s), c.archive);
        const Result r = extractArchive(work.file(u"x.lzh"_s), work.file(u"out"_s), { u"*.tvn"_s });
        EXPECT_TRUE(c.codes.count(r.code)) << std::hex << r.code;
        if (r.code == Ok) {
            EXPECT_TRUE(readFile(work.file(u"out/data.tvn"_s)) == data);
        } else {
            // After an error the target folder has to be empty, with no half-written data.tvn in
            // it.
            EXPECT_EQ(namesIn(work.file(u"out"_s)), QStringList {});
        }
    }
    // An archive that cannot be opened and an archive without a name give different codes.
    EXPECT_EQ(extractArchive(dir.file(u"missing.lzh"_s), dir.file(u"out"_s), {}).code, ArcFileOpen);
    EXPECT_EQ(extractArchive(QString(), dir.file(u"out"_s), {}).code, NoArcFileName);
}

// Random damage: every outcome is a code of the table, or success with the
// exact files (short of a CRC-16 collision); no partial or temporary file
// stays. LZH_FUZZ_ITERATIONS runs
// longer by hand.
TEST(LzhArchive, RandomDamageNeverLeavesPartialFiles)
{
    TempDir dir;
    const QByteArray a = mixedData(30000, 21);
    const QByteArray b = fixtureText();
    writeFile(dir.file(u"a.tvn"_s), a);
    writeFile(dir.file(u"b.zrb"_s), b);
    ASSERT_EQ(
        addToArchive(dir.file(u"base2.lzh"_s), { dir.file(u"a.tvn"_s), dir.file(u"b.zrb"_s) }, 2).code, 0);
    ASSERT_EQ(
        addToArchive(dir.file(u"base1.lzh"_s), { dir.file(u"a.tvn"_s), dir.file(u"b.zrb"_s) }, 1).code, 0);
    // Rounds take turns: even ones damage the level 2 archive, odd ones the level 1 archive.
    const QByteArray bases[] = { readFile(dir.file(u"base2.lzh"_s)), readFile(dir.file(u"base1.lzh"_s)) };
    const std::set<int> known = { Ok, UnsupportedMethod, UnsupportedVersion, FileCrc, HuffmanCode, HeaderCrc,
        HeaderBroken, CannotRead, NotArcFile };
    const int iterations = qEnvironmentVariableIsSet("LZH_FUZZ_ITERATIONS")
        ? qEnvironmentVariableIntValue("LZH_FUZZ_ITERATIONS")
        : 300;
    std::mt19937 rng(1234);
    std::map<int, int> seen;
    int crcCollisions = 0;
    for (int i = 0; i < iterations; ++i) {
        QByteArray damaged = bases[i % 2];
        switch (rng() % 4) {
        case 0: // a few flipped bits
            for (int k = 0, n = 1 + static_cast<int>(rng() % 8); k < n; ++k)
                damaged[rng() % damaged.size()] ^= static_cast<char>(1 << (rng() % 8));
            break;
        case 1: // cut
            // The new length is always below the old one and may be 0, which gives an empty
            // archive.
            damaged.truncate(static_cast<qsizetype>(rng() % static_cast<unsigned>(damaged.size())));
            break;
        case 2: // a stretch overwritten
            // Overwrites at most 63 bytes and stops at the end of the archive.
            for (qsizetype at = rng() % damaged.size(), k = 0, n = rng() % 64;
                 k < n && at + k < damaged.size(); ++k)
                damaged[at + k] = static_cast<char>(rng());
            break;
        default: // a header byte changed (the first header, where sizes and levels live)
            damaged[rng() % 40] = static_cast<char>(rng());
        }
        const QString archive = dir.file(u"d.lzh"_s);
        writeFile(archive, damaged);
        // Each round has a folder of its own, so files of an earlier round cannot be mistaken for
        // its result.
        const QString out = dir.file(u"out%1"_s.arg(i));
        const Result r = extractArchive(archive, out, {});
        ++seen[r.code];
        ASSERT_TRUE(known.count(r.code)) << "iteration " << i << " code " << std::hex << r.code;
        // Runs after errors too: a file may have been extracted before the damage was met, but it
        // has to bear one of the two names and be complete.
        for (const QString& name : namesIn(out)) {
            ASSERT_TRUE(name == u"a.tvn" || name == u"b.zrb")
                << "iteration " << i << ": " << name.toStdString();
            const QByteArray& expected = name == u"a.tvn" ? a : b;
            const QByteArray got = readFile(out + u'/' + name);
            if (got != expected) {
                // Damage that keeps the size and the CRC-16 cannot be seen;
                // anything else accepted is a fault.
                ASSERT_EQ(got.size(), expected.size()) << "iteration " << i;
                // Uses the reference CRC, so that a faulty crc16 in the library cannot excuse
                // wrong bytes.
                ASSERT_EQ(bitwiseCrc16(got), bitwiseCrc16(expected)) << "iteration " << i;
                ++crcCollisions;
            }
        }
        QDir(out).removeRecursively();
    }
    // For the reader of the log only; the spread of codes is not checked.
    for (const auto& [code, count] : seen)
        std::printf("  code 0x%04X: %d\n", code, count);
    std::printf("  undetectable damage (CRC-16 collisions): %d\n", crcCollisions);
}

TEST(LzhArchive, ArchivesOfAnotherWriterExtract)
{
    const QByteArray text = fixtureText();
    const QByteArray bin = fixtureBin();
    // The archives above are written as -lh5- or -lh0-, so -lh6- and -lh7-, with their larger
    // windows, are covered by these fixtures and by the jlha test below.
    const struct {
        const char* file;
        const char* method;
        int level;
        bool withFolder;
    } cases[] = {
        { "jlha-lh5-h0.lzh", "-lh5-", 0, true },
        { "jlha-lh5-h1.lzh", "-lh5-", 1, true },
        { "jlha-lh5-h2.lzh", "-lh5-", 2, true },
        { "jlha-lh6.lzh", "-lh6-", 2, false },
        { "jlha-lh7.lzh", "-lh7-", 2, false },
        { "jlha-lh0.lzh", "-lh0-", 2, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString archive = lzhTestData(QString::fromLatin1(c.file));
        QList<Entry> entries;
        ASSERT_EQ(listArchive(archive, &entries), 0);
        ASSERT_EQ(entries.size(), c.withFolder ? 3 : 2);
        EXPECT_EQ(entries[0].method, c.method);
        EXPECT_EQ(entries[0].headerLevel, c.level);
        if (c.withFolder) {
            // The listing keeps the stored folder with "/" as separator, while extraction below
            // puts inner.txt straight into the target folder.
            EXPECT_EQ(entries[2].path, u"sub/inner.txt"_s);
        }
        TempDir out;
        ASSERT_EQ(extractArchive(archive, out.path(), {}).code, 0);
        EXPECT_TRUE(readFile(out.file(u"text.txt"_s)) == text);
        EXPECT_TRUE(readFile(out.file(u"bin.dat"_s)) == bin);
        if (c.withFolder) {
            EXPECT_TRUE(readFile(out.file(u"inner.txt"_s)) == text);
        }
    }
}

TEST(Unlha, ErrorTexts)
{
    EXPECT_NE(GetUnlhaVersion(), 0) << "the archiver is always there";
    EXPECT_EQ(UnlhaErrorText(0), QString());
    // The texts use half-width katakana and have to match character for character.
    EXPECT_EQ(UnlhaErrorText(0x8016), u"Lzhﾌｧｲﾙのﾍｯﾀﾞのﾁｪｯｸｻﾑが合っていません。"_s);
    EXPECT_EQ(UnlhaErrorText(0x8025), u"作業ﾌｧｲﾙがｵｰﾌﾟﾝできません。"_s);
    // A code without a text is shown in upper-case hex without leading zeros, so 0xABC becomes
    // &HABC.
    EXPECT_EQ(UnlhaErrorText(0x802A), u"未知のｴﾗｰです。&H802A"_s);
    EXPECT_EQ(UnlhaErrorText(0xABC), u"未知のｴﾗｰです。&HABC"_s);
}

// Archives written here open byte for byte in other LZH programs. Each runs
// when the program is installed (packages lhasa, libarchive-tools, 7zip or
// p7zip-full, jlha-utils).
class LzhInterop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Built once for all tests of the class, because filling the database takes time. The
        // tests only read it or copy it, so they do not affect one another.
        dir_ = new TempDir;
        makeDatabase(dir_->file(u"data.tvn"_s));
        database_ = new QByteArray(readFile(dir_->file(u"data.tvn"_s)));
    }
    static void TearDownTestSuite()
    {
        delete database_;
        delete dir_;
    }

    // Returns false without a message of its own if the program does not start or takes more than
    // two minutes; the caller's ASSERT_TRUE then reports it.
    static bool run(const QString& program, const QStringList& args, const QString& workDir)
    {
        QProcess p;
        p.setWorkingDirectory(workDir);
        // Error output is merged in, so the failure message below shows what the tool complained
        // about.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(120000))
            return false;
        // The exit code means something only after a normal exit, so a crash is tested first.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            ADD_FAILURE() << program.toStdString() << ": " << p.readAll().toStdString();
            return false;
        }
        return true;
    }

    // Packs the database at each header level and has tool extract it.
    void checkTool(const QString& tool,
        const std::function<QStringList(const QString& archive, const QString& out)>& args)
    {
        // GTEST_SKIP and the ASSERT macros return from this helper alone, not from the test, so
        // the tests call it as their last step.
        const QString program = QStandardPaths::findExecutable(tool);
        if (program.isEmpty())
            GTEST_SKIP() << tool.toStdString() << " is not installed";
        for (int level : { 0, 1, 2 }) {
            SCOPED_TRACE(level);
            TempDir work;
            const QString archive = work.file(u"tv.lzh"_s);
            ASSERT_EQ(addToArchive(archive, { dir_->file(u"data.tvn"_s) }, level).code, 0);
            // Has to exist before the tool starts, since it is the tool's working directory.
            QDir().mkpath(work.file(u"out"_s));
            ASSERT_TRUE(run(program, args(archive, work.file(u"out"_s)), work.file(u"out"_s)));
            EXPECT_TRUE(readFile(work.file(u"out/data.tvn"_s)) == *database_);
        }
    }

    static TempDir* dir_;
    static QByteArray* database_;
};

TempDir* LzhInterop::dir_ = nullptr;
QByteArray* LzhInterop::database_ = nullptr;

TEST_F(LzhInterop, Lhasa)
{
    // lhasa gets no target folder here; it unpacks into its working directory, which checkTool
    // sets to out.
    checkTool(u"lhasa"_s, [](const QString& archive, const QString&) {
        return QStringList { u"x"_s, archive };
    });
}

TEST_F(LzhInterop, Bsdtar)
{
    checkTool(u"bsdtar"_s, [](const QString& archive, const QString& out) {
        return QStringList { u"-xf"_s, archive, u"-C"_s, out };
    });
}

TEST_F(LzhInterop, SevenZip)
{
    // 7z wants the folder joined to -o without a space, and -y keeps it from waiting for an
    // answer.
    checkTool(u"7z"_s, [](const QString& archive, const QString& out) {
        return QStringList { u"x"_s, u"-y"_s, u"-o"_s + out, archive };
    });
}

TEST_F(LzhInterop, JlhaArchivesExtractHere)
{
    const QString program = QStandardPaths::findExecutable(u"jlha"_s);
    if (program.isEmpty())
        GTEST_SKIP() << "jlha is not installed (its fixtures are checked by ArchivesOfAnotherWriterExtract)";
    for (const char* options : { "a0", "a1", "a2", "ao6", "ao7" }) {
        SCOPED_TRACE(options);
        TempDir work;
        // jlha runs inside work and gets a bare file name, so no folder gets into the archive; the
        // copy leaves the shared database alone.
        QFile::copy(dir_->file(u"data.tvn"_s), work.file(u"data.tvn"_s));
        ASSERT_TRUE(run(program, { QString::fromLatin1(options), u"tv.lzh"_s, u"data.tvn"_s }, work.path()));
        // The direction opposite to checkTool: another program packs and the code here extracts.
        ASSERT_EQ(extractArchive(work.file(u"tv.lzh"_s), work.file(u"out"_s), { u"*.tvn"_s }).code, 0);
        EXPECT_TRUE(readFile(work.file(u"out/data.tvn"_s)) == *database_);
    }
}
