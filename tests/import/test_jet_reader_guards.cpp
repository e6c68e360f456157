// The Jet reader's checks of the structures it follows, each on a sound file
// of the test writer with a few bytes changed as damage changes them: a
// table definition and the pages it continues on, the rows and their fixed
// columns against their definition, the catalogue and its names, a long
// value's pieces, a file cut short, the bytes the copy may take, and a text
// that holds half a character.

#include "import/PatientImport.h"
#include "import/SourceTables.h"
#include "import/jetreader/JetReaderExit.h"
#include "tests/import/ImportFixture.h"
#include "tests/import/JetFormat.h"
#include "tests/import/JetLayout.h"
#include "tests/import/JetWriter.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

using namespace tvn;
using namespace tvn::test;
using namespace tvn::import::jetreader;

namespace {

constexpr int kGuardPage = jetformat::kPage;

// How the reader program ended: its exit code (-1 after a signal), the
// table it named, and the peak of its resident memory.
struct ReaderEnd {
    int exit = -1;
    QString table;
    long peakKb = 0;
};

// The peak resident memory of a running process, as its status gives it; 0
// when it has none (any more).
long residentPeakKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Runs the reader program beside the tests on the file, as the import does.
// Its peak memory is looked up while it runs: its resource usage would
// count the memory of the test that starts it.
ReaderEnd runGuardedReader(const QString& jet, const QString& copy, const QStringList& tables)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tvn-jet-reader"),
        QStringList { jet, copy } + tables);
    ReaderEnd end;
    if (!p.waitForStarted(30'000))
        return end;
    // A reader that hangs is stopped, so that the test ends.
    QElapsedTimer clock;
    clock.start();
    while (!p.waitForFinished(5) && p.state() != QProcess::NotRunning) {
        end.peakKb = std::max(end.peakKb, residentPeakKb(p.processId()));
        if (clock.elapsed() > 120'000)
            p.kill();
    }
    end.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    end.table = QString::fromUtf8(p.readAllStandardOutput());
    return end;
}

quint32 get32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
void set32(QByteArray& b, qsizetype at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}
quint16 get16(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
void set16(QByteArray& b, qsizetype at, quint16 v)
{
    qToLittleEndian<quint16>(v, b.data() + at);
}

// Where row `row` of data page `page` begins in the file.
qsizetype rowAt(const QByteArray& b, quint32 page, int row)
{
    return qsizetype(page) * kGuardPage
        + (get16(b, qsizetype(page) * kGuardPage + jetformat::kFirstOffsetAt + 2 * row)
            & jetformat::kOffsetMask);
}

// The first data page of the table whose definition is on page `owner`.
quint32 firstDataPage(const QByteArray& b, quint32 owner)
{
    for (quint32 p = 1; qsizetype(p) * kGuardPage < b.size(); ++p)
        if (b[qsizetype(p) * kGuardPage] == 0x01 && get32(b, qsizetype(p) * kGuardPage + 4) == owner)
            return p;
    return 0;
}

// The pieces of the one chained long value in the file, first to last, as
// page << 8 | row.
QList<quint32> chainPieces(const QByteArray& b)
{
    QMap<quint32, quint32> next;
    for (quint32 p = 1; qsizetype(p) * kGuardPage < b.size(); ++p) {
        const qsizetype at = qsizetype(p) * kGuardPage;
        if (b[at] != 0x01 || b.mid(at + 4, 4) != "LVAL")
            continue;
        for (int r = 0; r < get16(b, at + 12); ++r)
            next.insert(p << 8 | quint32(r), get32(b, rowAt(b, p, r)));
    }
    QList<quint32> pieces;
    for (auto it = next.begin(); it != next.end(); ++it)
        if (!next.values().contains(it.key()))
            pieces = { it.key() };
    while (!pieces.isEmpty() && next.value(pieces.last()) != 0)
        pieces << next.value(pieces.last());
    return pieces;
}

qsizetype pieceAt(const QByteArray& b, quint32 piece)
{
    return rowAt(b, piece >> 8, int(piece & 0xFF));
}

const QString kGuardMemo = QStringLiteral("看護記録").repeated(1500);

// A sound file of the import's tables: three patients, an office whose
// definition of 100-odd columns continues on a second page (the file's
// last), and a document whose memo of 6,000 characters lies on a chain of
// three long-value pieces.
struct GuardFile {
    QString path;
    QByteArray bytes;
    quint32 insd = 0; // the pages of the definitions
    quint32 f05 = 0;
    quint32 pvd = 0;
};

class JetReaderGuardsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sound.path = dir.file(QStringLiteral("sound.tvn"));
        JetWriter w(sound.path);
        const JetTableData insd = OldTable(QStringLiteral("m_insd"));
        const int insdTable = w.addTable(insd.name, insd.columns);
        for (int i = 1; i <= 3; ++i) {
            JetTableData row = insd;
            AddOldRow(row,
                { { "pat_id", i }, { "pat_cd", QStringLiteral("000%1").arg(i) },
                    { "pat_nm", QStringLiteral("利用者%1").arg(i) } });
            w.addRow(insdTable, row.rows[0]);
        }
        const int f05 = w.addTable(QStringLiteral("f05"),
            { { QStringLiteral("ID"), JetType::Long }, { QStringLiteral("pat_id"), JetType::Long },
                { QStringLiteral("note"), JetType::Memo } });
        w.addRow(f05, { 1, 1, kGuardMemo });
        JetTableData pvd = OldTable(QStringLiteral("m_pvd"));
        AddOldRow(pvd, { { "pvd_no", "1310000001" }, { "pvd_nm", QStringLiteral("さくら") } });
        const int pvdTable = w.addTable(pvd.name, pvd.columns);
        w.addRow(pvdTable, pvd.rows[0]);
        sound.insd = w.definitionPage(insdTable);
        sound.f05 = w.definitionPage(f05);
        sound.pvd = w.definitionPage(pvdTable);
        w.finish();
        sound.bytes = readFile(sound.path);
        pvdColumns = int(pvd.columns.size());
    }

    // Runs the reader on the bytes, for the tables (the import's unless
    // named).
    ReaderEnd readBytesOf(const QByteArray& bytes, const QStringList& tables)
    {
        const QString path = dir.file(QStringLiteral("damaged%1.tvn").arg(++runs));
        writeFile(path, bytes);
        return runGuardedReader(path, dir.file(QStringLiteral("copy%1.tvn").arg(runs)), tables);
    }
    ReaderEnd readBytes(const QByteArray& bytes) { return readBytesOf(bytes, import::SourceTables()); }

    struct Damage {
        const char* name;
        std::function<void(QByteArray&)> change;
        int exit;
        QString table; // named with kTableUnreadable
    };
    // Each damage of the file, read for the tables, is refused as the case
    // says.
    void expectRefusalsOf(const QByteArray& file, const QStringList& tables, const QList<Damage>& cases)
    {
        for (const Damage& c : cases) {
            SCOPED_TRACE(c.name);
            QByteArray bytes = file;
            c.change(bytes);
            const ReaderEnd end = readBytesOf(bytes, tables);
            EXPECT_EQ(end.exit, c.exit);
            EXPECT_EQ(end.table, c.exit == kTableUnreadable ? c.table : QString());
        }
    }
    // Each damage of the sound file is refused as the case says.
    void expectRefusals(const QList<Damage>& cases)
    {
        expectRefusalsOf(sound.bytes, import::SourceTables(), cases);
    }

    TempDir dir;
    GuardFile sound;
    int pvdColumns = 0;
    int runs = 0;
};

// A definition is read with every page it continues on, or refused: the
// page cut off or pointed past the end tells a file cut short; a page of
// another kind is damage of the table.
TEST_F(JetReaderGuardsTest, ADefinitionIsReadWithEveryPageItContinuesOn)
{
    // The sound file is read; the office's definition continues on its last
    // page.
    EXPECT_EQ(readBytes(sound.bytes).exit, kRead);
    ASSERT_GT(pvdColumns, 90);
    const qsizetype nextAt = qsizetype(sound.pvd) * kGuardPage + 4;
    ASSERT_EQ(qsizetype(get32(sound.bytes, nextAt) + 1) * kGuardPage, sound.bytes.size());
    const quint32 dataPage = firstDataPage(sound.bytes, sound.insd);
    ASSERT_NE(dataPage, 0U);
    expectRefusals({
        { "its last page cut off", [](QByteArray& b) { b.chop(kGuardPage); }, kCutShort, {} },
        { "its next page pointed past the end",
            [&](QByteArray& b) { set32(b, nextAt, quint32(b.size() / kGuardPage + 3)); }, kCutShort, {} },
        { "its next page pointed at a data page", [&](QByteArray& b) { set32(b, nextAt, dataPage); },
            kTableUnreadable, "m_pvd" },
        { "its next page pointed at itself", [&](QByteArray& b) { set32(b, nextAt, sound.pvd); },
            kTableUnreadable, "m_pvd" },
        { "its length beyond its pages", [&](QByteArray& b) { set32(b, nextAt + 4, 3 * kGuardPage); },
            kTableUnreadable, "m_pvd" },
    });
}

// The column entries agree with the definition's counts, each column number
// comes once, and the names of the import's tables are plain.
TEST_F(JetReaderGuardsTest, ColumnEntriesAgreeWithTheirDefinition)
{
    const qsizetype def = qsizetype(sound.insd) * kGuardPage;
    const qsizetype entries = def + 63;
    // "pat_cd" with its length before it, as the definition holds the name.
    const QByteArray patCd = QByteArray("\x0C\x00", 2) + QByteArray("p\0a\0t\0_\0c\0d\0", 12);
    const qsizetype nameAt = sound.bytes.indexOf(patCd);
    ASSERT_GT(nameAt, def);
    // The entries of the first two variable columns (no fixed flag).
    QList<qsizetype> variable;
    for (int i = 0; variable.size() < 2 && i < get16(sound.bytes, def + 45); ++i)
        if ((sound.bytes[entries + 25 * i + 15] & 0x01) == 0)
            variable << entries + 25 * i;
    ASSERT_EQ(variable.size(), 2);
    expectRefusals({
        { "a column number twice", [&](QByteArray& b) { set16(b, entries + 25 + 5, get16(b, entries + 5)); },
            kTableUnreadable, "m_insd" },
        { "one column more counted than the definition holds",
            [&](QByteArray& b) { set16(b, def + 45, get16(b, def + 45) + 1); }, kTableUnreadable, "m_insd" },
        { "a column number beyond the count",
            [&](QByteArray& b) { set16(b, entries + 25 + 5, get16(b, def + 41)); }, kTableUnreadable,
            "m_insd" },
        { "a variable column's place twice",
            [&](QByteArray& b) { set16(b, variable[1] + 7, get16(b, variable[0] + 7)); }, kTableUnreadable,
            "m_insd" },
        { "a text column's type changed to long", [&](QByteArray& b) { b[variable[0]] = 0x04; },
            kTableUnreadable, "m_insd" },
        { "a name changed to pat_\u7363d", [&](QByteArray& b) { b[nameAt + 2 + 9] = char(0x73); },
            kTableUnreadable, "m_insd" },
        { "a name changed to pat cd", [&](QByteArray& b) { b[nameAt + 2 + 6] = ' '; }, kTableUnreadable,
            "m_insd" },
        { "a name's length past the definition", [&](QByteArray& b) { set16(b, nameAt, 0x7FFE); },
            kTableUnreadable, "m_insd" },
    });
}

// A row holds no more columns than its definition; a row written before
// columns were appended holds fewer, and those read as null (a yes/no as
// No).
TEST_F(JetReaderGuardsTest, ARowHoldsNoMoreColumnsThanItsDefinitionButMayHoldFewer)
{
    const QString path = dir.file(QStringLiteral("rows.tvn"));
    JetWriter w(path);
    const int t = w.addTable(QStringLiteral("t_rows"),
        { { QStringLiteral("id"), JetType::Long }, { QStringLiteral("name"), JetType::Text, 20 },
            { QStringLiteral("added"), JetType::Long }, { QStringLiteral("note"), JetType::Memo },
            { QStringLiteral("done"), JetType::Bool } });
    w.addShortRow(t, { 1, QStringLiteral("before") });
    w.addShortRow(t, { 2, QStringLiteral("then"), 20 });
    w.addRow(t, { 3, QStringLiteral("now"), 30, QStringLiteral("memo"), true });
    const quint32 owner = w.definitionPage(t);
    w.finish();
    auto db = import::OpenJetOldDatabase(path, { QStringLiteral("t_rows") });
    auto rows = db->rows(QStringLiteral("t_rows"), {}, { QStringLiteral("id") });
    QList<QList<Value>> read;
    while (rows->next())
        read << QList<Value> { rows->value(0), rows->value(1), rows->value(2), rows->value(3),
            rows->value(4) };
    EXPECT_EQ(read,
        (QList<QList<Value>> { { 1, QStringLiteral("before"), Value(), Value(), false },
            { 2, QStringLiteral("then"), 20, Value(), false },
            { 3, QStringLiteral("now"), 30, QStringLiteral("memo"), true } }));

    // The whole row claims one column more, its null bits as many bytes.
    QByteArray bytes = readFile(path);
    const quint32 page = firstDataPage(bytes, owner);
    ASSERT_NE(page, 0U);
    const qsizetype row = rowAt(bytes, page, 2);
    ASSERT_EQ(get16(bytes, row), 5);
    set16(bytes, row, 6);
    const ReaderEnd end = runGuardedReader(
        [&] {
            const QString damaged = dir.file(QStringLiteral("rows-more.tvn"));
            writeFile(damaged, bytes);
            return damaged;
        }(),
        dir.file(QStringLiteral("rows-copy.tvn")), { QStringLiteral("t_rows") });
    EXPECT_EQ(end.exit, kTableUnreadable);
    EXPECT_EQ(end.table, QStringLiteral("t_rows"));
}

// Two catalogue rows naming one definition, and a table of the import's on
// a system or query row, refuse the file: the table is never read as
// another's, nor as one the file lacks.
TEST_F(JetReaderGuardsTest, TheCatalogueNamesEachTableOnceAndAsATable)
{
    const struct {
        const char* name;
        std::function<void(JetWriter&, int insd, int other)> change;
        QString table;
    } cases[] = {
        { "a second row names the patients' definition as f05",
            [](JetWriter& w, int insd, int) { w.addCatalogueAlias(insd, QStringLiteral("f05")); },
            QStringLiteral("MSysObjects") },
        { "a second row names another table's definition",
            [](JetWriter& w, int, int other) { w.addCatalogueAlias(other, QStringLiteral("t_copy")); },
            QStringLiteral("MSysObjects") },
        { "a second table named as the patients",
            [](JetWriter& w, int, int) {
                const int twin
                    = w.addTable(QStringLiteral("M_INSD"), { { QStringLiteral("id"), JetType::Long } });
                w.addRow(twin, { 7 });
            },
            QStringLiteral("M_INSD") },
        { "the patients on a system row",
            [](JetWriter& w, int insd, int) { w.setCatalogueRow(insd, 1, 0x80000002u); },
            QStringLiteral("m_insd") },
        { "the patients on a query row", [](JetWriter& w, int insd, int) { w.setCatalogueRow(insd, 5, 0); },
            QStringLiteral("m_insd") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QStringLiteral("catalogue%1.tvn").arg(++runs));
        JetWriter w(path);
        const int insd = w.addTable(QStringLiteral("m_insd"),
            { { QStringLiteral("pat_id"), JetType::Long }, { QStringLiteral("pat_cd"), JetType::Text, 10 } });
        w.addRow(insd, { 1, QStringLiteral("0001") });
        const int other = w.addTable(QStringLiteral("t_other"), { { QStringLiteral("id"), JetType::Long } });
        w.addRow(other, { 1 });
        c.change(w, insd, other);
        w.finish();
        const ReaderEnd end = runGuardedReader(path, dir.file(QStringLiteral("copy%1.tvn").arg(runs)),
            import::SourceTables() << QStringLiteral("t_other"));
        EXPECT_EQ(end.exit, kTableUnreadable);
        EXPECT_EQ(end.table, c.table);
    }
}

// A long value's chain ends exactly at its announced length, with no next
// piece, and no piece comes twice; a length beyond the file is refused at
// once, the reader's memory staying small.
TEST_F(JetReaderGuardsTest, ALongValuesChainEndsAtItsLengthAndNeverLoops)
{
    const QList<quint32> pieces = chainPieces(sound.bytes);
    ASSERT_EQ(pieces.size(), 3);
    // The memo's field in the document's row: its length, then its first piece.
    QByteArray field(8, '\0');
    set32(field, 0, quint32(kGuardMemo.size() * 2));
    set32(field, 4, pieces[0]);
    const qsizetype fieldAt
        = sound.bytes.indexOf(field, qsizetype(firstDataPage(sound.bytes, sound.f05)) * kGuardPage);
    ASSERT_GT(fieldAt, 0);
    const auto nextOf = [&](int piece) { return pieceAt(sound.bytes, pieces[piece]); };
    expectRefusals({
        { "the middle piece points at itself", [&](QByteArray& b) { set32(b, nextOf(1), pieces[1]); },
            kTableUnreadable, "f05" },
        { "the last piece points at the first", [&](QByteArray& b) { set32(b, nextOf(2), pieces[0]); },
            kTableUnreadable, "f05" },
        { "the length two pieces long", [&](QByteArray& b) { set32(b, fieldAt, 8000); }, kTableUnreadable,
            "f05" },
        { "the length beyond the pieces", [&](QByteArray& b) { set32(b, fieldAt, 12002); }, kTableUnreadable,
            "f05" },
        { "the first piece past the end of the file",
            [&](QByteArray& b) { set32(b, fieldAt + 4, quint32(b.size() / kGuardPage + 2) << 8); }, kCutShort,
            {} },
    });

    // About a gigabyte announced, on a chain that loops.
    QByteArray bytes = sound.bytes;
    set32(bytes, fieldAt, 0x3FFFFFF0);
    set32(bytes, nextOf(2), pieces[0]);
    const ReaderEnd end = readBytes(bytes);
    EXPECT_EQ(end.exit, kTableUnreadable);
    EXPECT_EQ(end.table, QStringLiteral("f05"));
    EXPECT_LT(end.peakKb, 256 * 1024);
}

// Each fixed column of a row reads bytes of its own in the row's fixed part
// (a yes/no value has none: it is the row's null bit). A definition whose
// fixed columns share bytes, or a row whose fixed part ends before a fixed
// column it holds, is refused: libmdb reads each value from the place the
// definition gives, and would read a neighbour's bytes, or a text's.
TEST_F(JetReaderGuardsTest, EachFixedColumnReadsBytesOfItsOwn)
{
    const QString path = dir.file(QStringLiteral("fixed.tvn"));
    JetTableData t { QStringLiteral("t_fixed"),
        { { QStringLiteral("id"), JetType::Long }, { QStringLiteral("born"), JetType::Date },
            { QStringLiteral("rate"), JetType::Long }, { QStringLiteral("paid"), JetType::Currency },
            { QStringLiteral("done"), JetType::Bool }, { QStringLiteral("name"), JetType::Text, 20 } },
        {} };
    for (int i = 1; i <= 2; ++i)
        t.rows << QList<Value> { i, DateTime::fromDate(QDate(1940, 5, i)), 90, Currency::fromRaw(444000000),
            true, QStringLiteral("利用者%1").arg(i) };
    WriteJetFile(path, { t });
    const QByteArray written = readFile(path);
    const JetLayout layout = ReadJetLayout(written);
    const JetLayout::Table& table = layout.tables[size_t(layout.table(QStringLiteral("t_fixed")))];
    ASSERT_EQ(table.definitionPages.size(), 1u);
    const auto column
        = [&](const char* name) { return table.columns[size_t(layout.column(table, QLatin1String(name)))]; };
    const JetLayout::Column born = column("born");
    const JetLayout::Column rate = column("rate");
    const JetLayout::Column paid = column("paid");
    const JetLayout::Column done = column("done");
    ASSERT_EQ(rate.fixedOffset, born.fixedOffset + 8);
    // Where a column's entry keeps its place in the fixed part.
    const auto placeAt = [](const JetLayout::Column& c) { return c.typeAt + 21; };
    const int fixedPart = paid.fixedOffset + 8;
    // The first text's place in the first row, which ends its fixed part.
    const qint64 firstTextAt = table.rows.front().varOffsetAt.front();
    ASSERT_EQ(get16(written, firstTextAt), 2 + fixedPart);

    const QString fixed = QStringLiteral("t_fixed");
    expectRefusalsOf(written, { fixed },
        {
            { "the birthday moved onto the rate's bytes",
                [&](QByteArray& b) { set16(b, placeAt(born), quint16(rate.fixedOffset)); }, kTableUnreadable,
                fixed },
            { "the rate moved one byte into the birthday's",
                [&](QByteArray& b) { set16(b, placeAt(rate), quint16(rate.fixedOffset - 1)); },
                kTableUnreadable, fixed },
            { "the amount moved past the fixed part",
                [&](QByteArray& b) { set16(b, placeAt(paid), quint16(fixedPart)); }, kTableUnreadable,
                fixed },
            { "a row's first text begun inside its fixed part",
                [&](QByteArray& b) { set16(b, firstTextAt, quint16(2 + fixedPart - 4)); }, kTableUnreadable,
                fixed },
        });
    // The yes/no moved onto the rate's bytes, which it does not take: the
    // file is read, every value as written.
    QByteArray bytes = written;
    set16(bytes, placeAt(done), quint16(rate.fixedOffset));
    writeFile(path, bytes);
    auto db = import::OpenJetOldDatabase(path, { QStringLiteral("t_fixed") });
    auto rows = db->rows(QStringLiteral("t_fixed"), {}, { QStringLiteral("id") });
    QList<QList<Value>> read;
    while (rows->next())
        read << QList<Value> { rows->value(0), rows->value(1), rows->value(2), rows->value(3), rows->value(4),
            rows->value(5) };
    EXPECT_EQ(read, t.rows);
}

// A long value's pieces serve that value alone, and a one-page value fills
// its row exactly. Jet writes a long value's pieces with the value and
// frees them with it, keeping no count of holders, so no piece is ever
// written for two values; and it gives a row of a page exactly the bytes
// it stores.
TEST_F(JetReaderGuardsTest, ALongValuesPiecesServeItAloneAndHoldItExactly)
{
    const QString path = dir.file(QStringLiteral("long.tvn"));
    const QString single = QStringLiteral("一頁").repeated(900);
    const QList<JetTableData> tables {
        { QStringLiteral("t_memo"),
            { { QStringLiteral("id"), JetType::Long }, { QStringLiteral("note"), JetType::Memo } },
            { { 1, kGuardMemo }, { 2, QStringLiteral("記録看護").repeated(1500) }, { 3, single },
                { 4, QStringLiteral("頁一").repeated(900) } } },
        { QStringLiteral("t_other"),
            { { QStringLiteral("id"), JetType::Long }, { QStringLiteral("note"), JetType::Memo } },
            { { 1, QStringLiteral("他表").repeated(900) } } },
    };
    WriteJetFile(path, tables);
    const QByteArray written = readFile(path);
    const JetLayout layout = ReadJetLayout(written);
    const auto longValue = [&](const char* table, int row) {
        const JetLayout::Table& t = layout.tables[size_t(layout.table(QLatin1String(table)))];
        return *std::find_if(t.longValues.begin(), t.longValues.end(),
            [row](const JetLayout::LongValue& v) { return v.row == row; });
    };
    const JetLayout::LongValue first = longValue("t_memo", 0);
    const JetLayout::LongValue second = longValue("t_memo", 1);
    const JetLayout::LongValue onePage = longValue("t_memo", 2);
    const JetLayout::LongValue otherOnePage = longValue("t_memo", 3);
    const JetLayout::LongValue otherTable = longValue("t_other", 0);
    ASSERT_TRUE(first.chained && second.chained && !onePage.chained && !otherOnePage.chained);
    ASSERT_EQ(first.pieces.size(), 3u);
    ASSERT_EQ(get32(written, onePage.fieldAt), 0x40000000u | quint32(single.size() * 2));
    // A field made to announce a chain of the length and first piece.
    const auto pointAt = [](QByteArray& b, qint64 fieldAt, quint32 lengthAndFlags, quint32 piece) {
        set32(b, fieldAt, lengthAndFlags);
        set32(b, fieldAt + 4, piece);
    };
    const quint32 chainLength = get32(written, first.fieldAt);
    expectRefusalsOf(written, { QStringLiteral("t_memo"), QStringLiteral("t_other") },
        {
            { "a second value announces the first one's chain",
                [&](QByteArray& b) { pointAt(b, second.fieldAt, chainLength, first.pieces[0]); },
                kTableUnreadable, "t_memo" },
            { "a second value begins at the first one's second piece",
                [&](QByteArray& b) { pointAt(b, second.fieldAt, chainLength - 4000, first.pieces[1]); },
                kTableUnreadable, "t_memo" },
            { "a one-page value announces another's row",
                [&](QByteArray& b) { set32(b, otherOnePage.fieldAt + 4, onePage.pieces[0]); },
                kTableUnreadable, "t_memo" },
            { "a value of another table announces the chain",
                [&](QByteArray& b) { pointAt(b, otherTable.fieldAt, chainLength, first.pieces[0]); },
                kTableUnreadable, "t_other" },
            { "a one-page value announces less than its row holds",
                [&](QByteArray& b) { set32(b, onePage.fieldAt, get32(b, onePage.fieldAt) - 100); },
                kTableUnreadable, "t_memo" },
        });
}

// The copy the reader writes is bounded by a multiple of the source's size,
// with a floor: a damaged file whose texts each span their whole row would
// otherwise stage far more than it holds. Past the bound the table being
// copied is refused (an end, not a signal).
TEST_F(JetReaderGuardsTest, TheCopyStaysWithinABoundOfTheSourcesSize)
{
    JetTableData wide { QStringLiteral("t_wide"), {}, {} };
    for (int c = 0; c < 60; ++c)
        wide.columns << JetColumn { QStringLiteral("t%1").arg(c), JetType::Text, 255 };
    // Seven full texts, then empty ones (each present, none null).
    QList<Value> row;
    for (int c = 0; c < 60; ++c)
        row << (c < 7 ? QStringLiteral("記").repeated(255) : QString(""));
    const QString path = dir.file(QStringLiteral("wide.tvn"));
    // Every row's texts made to span their row by turns: the even ones
    // each read all of the row's text bytes (about 5 KB once staged), the
    // odd ones nothing.
    const auto spanning = [&](int rows) {
        JetTableData t = wide;
        for (int r = 0; r < rows; ++r)
            t.rows << row;
        WriteJetFile(path, { t });
        QByteArray bytes = readFile(path);
        const JetLayout layout = ReadJetLayout(bytes);
        for (const JetLayout::Row& r : layout.tables.front().rows) {
            const quint16 begin = get16(bytes, r.varOffsetAt.front());
            const quint16 end = get16(bytes, r.varOffsetAt.back());
            for (size_t i = 0; i + 1 < r.varOffsetAt.size(); ++i)
                set16(bytes, r.varOffsetAt[i], i % 2 == 0 ? begin : end);
        }
        return bytes;
    };
    // 40 rows stage some 6 MB, under the floor of 16 MB; 120 rows, some
    // 19 MB from a file of half a megabyte.
    const ReaderEnd under = readBytesOf(spanning(40), { QStringLiteral("t_wide") });
    EXPECT_EQ(under.exit, kRead);
    const ReaderEnd over = readBytesOf(spanning(120), { QStringLiteral("t_wide") });
    EXPECT_EQ(over.exit, kTableUnreadable);
    EXPECT_EQ(over.table, QStringLiteral("t_wide"));
}

// A table of the station's own whose name CP932 lacks is left alone, and so
// is a table of the import's whose name a changed byte took outside CP932
// (the file then lacks it, which the run tells). A name Jet never gives (an
// empty one, one with a control character) is a damaged catalogue row.
TEST_F(JetReaderGuardsTest, ATableNamedOutsideCp932IsLeftAloneAndANameJetNeverGivesIsRefused)
{
    const struct {
        const char* name;
        QString table;
        QStringList read; // the import's tables read; refused when empty
    } cases[] = {
        { "a table of the station's own", QStringLiteral("Café"), { "m_insd", "f05" } },
        { "the patients' name with a bit changed", QStringLiteral("m_ins\u00e4"), { "f05" } },
        { "a name that folds to the patients'", QStringLiteral("m_in\u017Fd"), { "f05" } },
        { "an empty name", QString(""), {} },
        { "a name with a control character", QStringLiteral("m_in\u0001d"), {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QStringLiteral("names%1.tvn").arg(++runs));
        JetTableData insd = OldTable(QStringLiteral("m_insd"));
        AddOldRow(insd, { { "pat_id", 1 }, { "pat_cd", "0001" } });
        JetTableData docs { QStringLiteral("f05"), { { QStringLiteral("pat_id"), JetType::Long } },
            { { 1 } } };
        JetTableData named { c.table, { { QStringLiteral("id"), JetType::Long } }, { { 7 } } };
        if (c.read.contains(QStringLiteral("m_insd")))
            WriteJetFile(path, { insd, docs, named });
        else
            WriteJetFile(path, { named, docs });
        try {
            auto db = import::OpenJetOldDatabase(path);
            QStringList read = db->tables();
            std::transform(
                read.begin(), read.end(), read.begin(), [](const QString& n) { return n.toLower(); });
            read.sort();
            QStringList expected = c.read;
            expected.sort();
            EXPECT_EQ(read, expected);
        } catch (const import::UnreadableSource& e) {
            EXPECT_TRUE(c.read.isEmpty()) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QStringLiteral("テーブル 'MSysObjects' を読めません")))
                << e.description().toStdString();
        }
    }
}

// A file cut short is told as such, not as a file of another kind: its
// length is no whole number of pages, or a page it points to lies past its
// end.
TEST_F(JetReaderGuardsTest, AFileCutShortIsToldAsSuch)
{
    const qsizetype pages = sound.bytes.size() / kGuardPage;
    for (const qsizetype cut : { pages / 2 * kGuardPage, sound.bytes.size() - 2048, qsizetype(100),
             qsizetype(3 * kGuardPage + 7) }) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(readBytes(sound.bytes.left(cut)).exit, kCutShort);
    }
    // The map of the patients' pages (a first page, then a bit a page).
    const quint32 map = get32(sound.bytes, qsizetype(sound.insd) * kGuardPage + 55);
    const qsizetype mapAt = rowAt(sound.bytes, map >> 8, int(map & 0xFF));
    ASSERT_EQ(sound.bytes[mapAt], 0);
    // The catalogue's first row, the patients', with the page of their
    // definition first.
    const qsizetype catalogueAt = rowAt(sound.bytes, firstDataPage(sound.bytes, 2), 0);
    ASSERT_EQ(get32(sound.bytes, catalogueAt + 2), sound.insd);
    expectRefusals({
        { "the patients' pages named past the end",
            [&](QByteArray& b) { set32(b, mapAt + 1, quint32(pages)); }, kCutShort, {} },
        { "the patients' definition named past the end",
            [&](QByteArray& b) { set32(b, catalogueAt + 2, quint32(pages + 1)); }, kCutShort, {} },
    });
}

// A date is read from the year 100 to 9999, the days Jet can hold; a
// serial beyond them, or one that is no number, is a changed byte and
// refuses the table.
TEST_F(JetReaderGuardsTest, ADateJetCannotHoldRefusesTheTable)
{
    const QString path = dir.file(QStringLiteral("dates.tvn"));
    JetWriter w(path);
    const int t = w.addTable(QStringLiteral("t_dates"),
        { { QStringLiteral("id"), JetType::Long }, { QStringLiteral("at"), JetType::Date } });
    const double sentinel = 44000.75;
    w.addRow(t, { 1, *DateTime::fromSerial(sentinel) });
    w.finish();
    const QByteArray written = readFile(path);
    QByteArray sentinelBytes(8, '\0');
    std::memcpy(sentinelBytes.data(), &sentinel, 8);
    ASSERT_EQ(written.count(sentinelBytes), 1);
    const qsizetype at = written.indexOf(sentinelBytes);

    struct Case {
        const char* name;
        double serial;
        std::optional<DateTime> read; // none: refused
    };
    const Case cases[] = {
        { "the first day, at noon", -657434.5, DateTime::fromDateTime(QDate(100, 1, 1), QTime(12, 0)) },
        { "the last day, at noon", 2958465.5, DateTime::fromDateTime(QDate(9999, 12, 31), QTime(12, 0)) },
        { "the day before the first", -657435.0, std::nullopt },
        { "the day after the last", 2958466.0, std::nullopt },
        { "far beyond", 1e300, std::nullopt },
        { "far before", -1e300, std::nullopt },
        { "no number", std::numeric_limits<double>::quiet_NaN(), std::nullopt },
        { "infinity", std::numeric_limits<double>::infinity(), std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = written;
        std::memcpy(bytes.data() + at, &c.serial, 8);
        const QString damaged = dir.file(QStringLiteral("dates%1.tvn").arg(++runs));
        writeFile(damaged, bytes);
        if (c.read) {
            auto db = import::OpenJetOldDatabase(damaged, { QStringLiteral("t_dates") });
            auto rows = db->rows(QStringLiteral("t_dates"));
            ASSERT_TRUE(rows->next());
            EXPECT_EQ(rows->value(QStringLiteral("at")), Value(*c.read));
        } else {
            const ReaderEnd end = runGuardedReader(damaged,
                dir.file(QStringLiteral("dates-copy%1.tvn").arg(runs)), { QStringLiteral("t_dates") });
            EXPECT_EQ(end.exit, kTableUnreadable);
            EXPECT_EQ(end.table, QStringLiteral("t_dates"));
        }
    }
}

// "Not a number" in a number column would reach the copy as null, the
// value lost without a word: the table is refused as for any changed byte.
TEST_F(JetReaderGuardsTest, NotANumberInANumberColumnRefusesTheTable)
{
    const QString path = dir.file(QStringLiteral("numbers.tvn"));
    JetWriter w(path);
    const int t = w.addTable(QStringLiteral("t_numbers"),
        { { QStringLiteral("id"), JetType::Long }, { QStringLiteral("d"), JetType::Double },
            { QStringLiteral("f"), JetType::Single } });
    const double dSentinel = 12345.678901;
    const float fSentinel = 98.765f;
    w.addRow(t, { 1, dSentinel, double(fSentinel) });
    w.finish();
    const QByteArray written = readFile(path);

    struct Case {
        const char* name;
        QByteArray sentinel;
        QByteArray nan;
    };
    const auto bytesOf
        = [](const auto& v) { return QByteArray(reinterpret_cast<const char*>(&v), sizeof v); };
    const Case cases[] = {
        { "a double", bytesOf(dSentinel), bytesOf(std::numeric_limits<double>::quiet_NaN()) },
        { "a single", bytesOf(fSentinel), bytesOf(std::numeric_limits<float>::quiet_NaN()) },
    };
    auto db = import::OpenJetOldDatabase(path, { QStringLiteral("t_numbers") });
    auto rows = db->rows(QStringLiteral("t_numbers"));
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->value(QStringLiteral("d")), Value(dSentinel));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(written.count(c.sentinel), 1);
        QByteArray bytes = written;
        bytes.replace(written.indexOf(c.sentinel), c.sentinel.size(), c.nan);
        const QString damaged = dir.file(QStringLiteral("numbers%1.tvn").arg(++runs));
        writeFile(damaged, bytes);
        const ReaderEnd end = runGuardedReader(damaged,
            dir.file(QStringLiteral("numbers-copy%1.tvn").arg(runs)), { QStringLiteral("t_numbers") });
        EXPECT_EQ(end.exit, kTableUnreadable);
        EXPECT_EQ(end.table, QStringLiteral("t_numbers"));
    }
}

class JetReaderGuardsRunTest : public ImportTest { };

// Half a character beyond the basic plane (a surrogate that a full field
// cut from its pair) reaches the run's text check, which marks the patient,
// and is not stored as "?".
TEST_F(JetReaderGuardsRunTest, AHalfCharacterMarksItsPatient)
{
    JetTableData insd = OldTable(QStringLiteral("m_insd"));
    AddOldRow(insd,
        { { "pat_id", 1 }, { "pat_cd", "0001" },
            { "pat_nm", QString(QChar(0xD842)) + QStringLiteral("孤立") } });
    AddOldRow(insd, { { "pat_id", 2 }, { "pat_cd", "0002" }, { "pat_nm", QStringLiteral("鈴木花子") } });
    auto source = openSource(OldForm::Jet, writeSource(OldForm::Jet, { insd }));
    RecordingList list;
    const import::RunEnd end
        = import::ImportPatients(*source, *openCurrent(), true, { { 1, -1, true }, { 2, -1, true } }, list);
    ASSERT_EQ(end.kind, import::RunEnd::Kind::Completed);
    ASSERT_EQ(list.rows.size(), 2);
    EXPECT_EQ(list.rows[0][3],
        QStringLiteral("× m_insd.pat_nm の値「\uFFFD孤立」: 「\uFFFD」はShift-JIS (CP932) にない文字です"));
    EXPECT_EQ(list.rows[1][3], QStringLiteral("○"));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_cd FROM m_insd")), QStringList { "0002" });
}

} // namespace
