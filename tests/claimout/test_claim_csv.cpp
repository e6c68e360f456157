// The claim CSV: the field formats, the claim and care-management work sets
// of fixture months, their merge, the output file with its control and end
// records (compared whole with checked-in references), the split over
// floppy-sized volumes and the file names.

#include "claimout/CsvClaim.h"
#include "claimout/CsvInvoice.h"
#include "claimout/CsvOutput.h"
#include "claimout/CsvRun.h"
#include "claimout/PrintRun.h"
#include "db/MainDatabase.h"
#include "platform/types/Sjis.h"
#include "tests/claimout/CsvGolden.h"
#include "tests/claimout/HubFixture.h"
#include "tests/support/KillChild.h"
#include "tests/support/OtherProcess.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tvn::claimout {
namespace {

using test::date;
using test::text;

const QString OFFICE = QStringLiteral("1371234567");
const QDate MARCH(2015, 3, 1);
const QDate PROCESS(2015, 4, 1);

QByteArray readAll(const QString& path)
{
    return test::FileBytes(path);
}

// The text is decoded from CP932 and parted at CR LF. The empty piece after the last line end is
// dropped, so an empty file gives no lines. A file without its final line end gives the same list
// as one with it, so a test that cares must look at the bytes.
QStringList textLines(const QString& path)
{
    QStringList out;
    for (const QString& l : fromCp932(readAll(path)).split(QStringLiteral("\r\n")))
        out << l;
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

void expectGolden(const QString& path, const char* name)
{
    test::ExpectGolden(path, name);
}

TEST(CsvFormats, NumbersArePaddedAndNeverCut)
{
    // The width counts the sign: -12 in four places is "-012", and -1000, which needs five, throws
    // further down. An empty value gives an empty field, while zero is filled up to "000". Text is
    // read as far as it is a number, so "12a" becomes "012".
    EXPECT_EQ(
        FmtNum(Value(Currency::fromInt(463)), kFmtValue, 4, QStringLiteral("pts")), QStringLiteral("0463"));
    EXPECT_EQ(
        FmtNum(Value(Currency::fromInt(-12)), kFmtValue, 4, QStringLiteral("x")), QStringLiteral("-012"));
    EXPECT_EQ(FmtNum(Value(), kFmtValue, 4, QStringLiteral("x")), QString());
    EXPECT_EQ(FmtNum(Value(Currency::fromInt(0)), kFmtValue, 3, QStringLiteral("x")), QStringLiteral("000"));
    EXPECT_EQ(FmtNum(Value(QStringLiteral("12a")), kFmtText, 3, QStringLiteral("x")), QStringLiteral("012"));
    EXPECT_EQ(FmtNum(Value(QString()), kFmtText, 3, QStringLiteral("x")), QString());
    EXPECT_EQ(FmtNum(Value(QStringLiteral("2015/03/01")), kFmtPattern, 6, QStringLiteral("ym"),
                  QStringLiteral("yyyymm")),
        QStringLiteral("201503"));
    EXPECT_EQ(FmtNum(Value(DateTime::fromDate(QDate(2015, 3, 1))), kFmtPattern, 6, QStringLiteral("ym"),
                  QStringLiteral("yyyymm")),
        QStringLiteral("201503"));
    try {
        FmtNum(Value(Currency::fromInt(1234567)), kFmtValue, 6, QStringLiteral("svc_pts"));
        ADD_FAILURE() << "a number wider than its field must stop the set";
    } catch (const CsvFieldTooWide& e) {
        // The exception carries the name given as the last argument of FmtNum, which is how a
        // stopped set can tell the user which field was too wide.
        EXPECT_EQ(e.field, QStringLiteral("svc_pts"));
    }
    EXPECT_THROW(FmtNum(Value(Currency::fromInt(-1000)), kFmtValue, 4, QStringLiteral("x")), CsvFieldTooWide);
    // The price is written in hundredths without a point: 10.72 becomes 1072, and 11.4 becomes
    // 1140, not 114.
    EXPECT_EQ(
        FmtUnitPrice(Value(Currency::parse(u"10.72").value()), QStringLiteral("p")), QStringLiteral("1072"));
    EXPECT_EQ(
        FmtUnitPrice(Value(Currency::parse(u"11.4").value()), QStringLiteral("p")), QStringLiteral("1140"));
}

TEST(CsvFormats, TextFieldsNarrowWidenAndQuote)
{
    // The width is counted in half-width characters before quotes are doubled: a"b fits in 3
    // although four characters stand between the outer quotes. In the case of width 2, A and the
    // voiced kana would need three places, so the kana is dropped whole and the B after it does
    // not move up. The result is not filled up to the width.
    struct Case {
        QString in;
        int width;
        QString han;
    } cases[] = {
        { QStringLiteral("ｱｲ"), 5, QStringLiteral("\"ｱｲ\"") },
        { QStringLiteral("アイ"), 5, QStringLiteral("\"ｱｲ\"") },
        { QStringLiteral("ガ山あA"), 5,
            QStringLiteral("\"ｶﾞA\"") }, // voiced kana kept, kanji and hiragana left out
        { QStringLiteral("AガB"), 2, QStringLiteral("\"A\"") }, // a kana is not parted from its mark
        { QStringLiteral("AB CD"), 3, QStringLiteral("\"AB\"") },
        { QStringLiteral("a\"b"), 3, QStringLiteral("\"a\"\"b\"") },
        { QStringLiteral("１２３"), 10, QStringLiteral("\"123\"") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FmtHan(Value(c.in), kFmtText, c.width), c.han) << c.in.toStdString();
    // Every printable ASCII character stands as it is (quotes doubled).
    QString ascii;
    // The range runs from the exclamation mark to the tilde; the blank is left out because the
    // case of "AB CD" above shows it being treated apart at the end of a field. The 94 characters
    // stay well under the width of 200, so nothing is cut.
    for (char16_t u = 0x21; u < 0x7F; ++u)
        ascii += QChar(u);
    QString quoted = ascii;
    quoted.replace(u'"', QStringLiteral("\"\""));
    EXPECT_EQ(FmtHan(Value(ascii), kFmtText, 200), u'"' + quoted + u'"');
    // The start position counts from 1, so position 3 of 131111 gives its last four digits. Unlike
    // FmtHan this one fills up with blanks: 1311 has two characters left and gets two blanks.
    EXPECT_EQ(FmtHanPart(Value(QStringLiteral("131111")), kFmtText, 3, 4), QStringLiteral("\"1111\""));
    EXPECT_EQ(FmtHanPart(Value(QStringLiteral("1311")), kFmtText, 3, 4), QStringLiteral("\"11  \""));
    // The width of FmtZen is in half-width places, two for each full-width character: 40 places
    // hold 20 characters, here three letters and 17 full-width blanks. The half-width kana and its
    // voicing mark join into one character, so a width of 4 leaves room for one blank.
    EXPECT_EQ(FmtZen(Value(QStringLiteral("ABC")), kFmtText, 40),
        QStringLiteral("\"ＡＢＣ") + QString(17, QChar(0x3000)) + u'"');
    EXPECT_EQ(FmtZen(Value(QStringLiteral("ｶﾞ")), kFmtText, 4), QStringLiteral("\"ガ　\""));
    // No row: "0" and an empty quoted field.
    EXPECT_EQ(basFncFmtNum(nullptr, kFmtValue, 4, QStringLiteral("x")), QStringLiteral("0"));
    EXPECT_EQ(basFncFmtHan(nullptr, kFmtText, 4, QStringLiteral("x")), QStringLiteral("\"\""));
    EXPECT_EQ(basFncFmtZen(nullptr, kFmtText, 4, QStringLiteral("x")), QStringLiteral("\"\""));
}

TEST(CsvOutputNames, LettersOfTheMediumAndMonthAndTheNextFreeLetter)
{
    QTemporaryDir dir;
    const QDate day(2015, 4, 10);
    // The first letter follows the number of the medium (0 gives f, 3 gives i, -1 gives d), then
    // come the Heisei year 27 for 2015 and the month 04, and last a letter that no file in the
    // folder uses yet.
    EXPECT_EQ(QFileInfo(CsvOutputPath(dir.path(), 0, day).value()).fileName(), QStringLiteral("f2704a.csv"));
    QFile(dir.filePath(QStringLiteral("f2704a.csv"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(QFileInfo(CsvOutputPath(dir.path(), 0, day).value()).fileName(), QStringLiteral("f2704b.csv"));
    EXPECT_EQ(QFileInfo(CsvOutputPath(dir.path(), 3, day).value()).fileName(), QStringLiteral("i2704a.csv"));
    EXPECT_EQ(QFileInfo(CsvOutputPath(dir.path(), -1, day).value()).fileName(), QStringLiteral("d2704a.csv"));
    // Together with the f2704a made above, the loop takes all 26 letters. The path then comes back
    // empty, and a caller has to handle that before it takes the value.
    for (char c = 'b'; c <= 'z'; ++c)
        QFile(dir.filePath(QStringLiteral("f2704%1.csv").arg(QChar(c)))).open(QIODevice::WriteOnly);
    EXPECT_FALSE(CsvOutputPath(dir.path(), 0, day)) << "with all 26 taken nothing is overwritten";
    // The split file has a name without a free letter: the Heisei year 27, followed by 1504 for
    // April 2015.
    EXPECT_EQ(CsvSplitFileName(day), QStringLiteral("H271504.csv"));
}

TEST(CsvOutputNames, FloppiesNeeded)
{
    // The floppy counts agree with a division by 1,000,000 bytes rounded up: 2,345,678 bytes need
    // three volumes, while exactly 2,000,000 need two and not a third, empty one. A medium of
    // 700,000,000 bytes takes the same data in one.
    EXPECT_EQ(FloppiesNeeded(kFloppyBytes, 2345678), 3);
    EXPECT_EQ(FloppiesNeeded(kFloppyBytes, 2000000), 2);
    EXPECT_EQ(FloppiesNeeded(kFloppyBytes, 1000000), 1);
    EXPECT_EQ(FloppiesNeeded(700000000, 2345678), 1);
}

TEST(CsvOutput, TheSplitWriterFillsVolumesOfAFloppy)
{
    // 2,400,000 bytes of data lines of 100 bytes each (with their line ends).
    QList<QByteArray> lines;
    // The start of the line is 10 characters, the nines are 88 and the line end is 2, which makes
    // the 100 bytes that the counts below rest on.
    const QByteArray body = "\"7131\",02," + QByteArray(88, '9');
    for (int i = 0; i < 24000; ++i)
        lines << body;
    WorkSetHeader header;
    header.pvdNo = OFFICE;
    header.procYm = QStringLiteral("201504");
    CsvSplitWriter w(lines, header, u'4');
    QTemporaryDir disks;
    QList<QStringList> volumes;
    QString fault;
    // The bound of five is above the three volumes expected, so a writer that does not report Done
    // still ends the loop, and the size check below then fails.
    for (int v = 1; v <= 5; ++v) {
        const QString path = disks.filePath(QStringLiteral("disk%1.csv").arg(v));
        const CsvSplitWriter::Step step = w.writeVolume(path, fault);
        ASSERT_NE(step, CsvSplitWriter::Step::Failed) << fault.toStdString();
        // A volume is closed only after its data has passed 1,000,000 bytes, so it is a little
        // larger than that; this check shows that the overrun still fits on the disk.
        EXPECT_LE(QFileInfo(path).size(), kFloppyBytes);
        volumes << textLines(path);
        if (step == CsvSplitWriter::Step::Done)
            break;
    }
    ASSERT_EQ(volumes.size(), 3);
    // Volume 1: control record 1, data records until the bytes first pass
    // 1,000,000 (the record "2,nnnnnnnnn," and the line: 110 bytes), no end.
    const int perVolume = 1000000 / 110 + 1;
    // Here 9090 records make 999,900 bytes and the next one passes the limit, so perVolume is
    // 9091. The control record holds its own running number, the volume number 001 and the count
    // of data records on this volume, not of the whole output.
    EXPECT_EQ(volumes[0].first(),
        QStringLiteral("1,000000001,001,%1,\"713\",00,\"000000\",1371234567,00,\"4\",201504,000000")
            .arg(perVolume, 9, 10, QLatin1Char('0')));
    // The control record comes on top of the 9091 data records. It takes number 1, so the last
    // data record of the volume has number 9092, and volume 2 opens with 9093.
    EXPECT_EQ(volumes[0].size(), perVolume + 1);
    EXPECT_TRUE(
        volumes[0].last().startsWith(QStringLiteral("2,%1,").arg(perVolume + 1, 9, 10, QLatin1Char('0'))));
    // Volume 2 numbers on from volume 1.
    EXPECT_TRUE(volumes[1].first().startsWith(
        QStringLiteral("1,%1,002,").arg(perVolume + 2, 9, 10, QLatin1Char('0'))));
    // Only the last volume ends with the end record, numbered after all.
    const int total = 24000 + 3 /* control records */ + 1;
    // The end record counts itself and the control record of each volume: 24000 + 3 + 1 gives
    // 000024004.
    EXPECT_EQ(volumes[2].last(), QStringLiteral("3,%1").arg(total, 9, 10, QLatin1Char('0')));
    EXPECT_FALSE(volumes[0].last().startsWith(u'3'));
    EXPECT_FALSE(volumes[1].last().startsWith(u'3'));
    // Two full volumes take 18182 data records, so the third holds the remaining 5818, and its
    // control record must say so.
    const int onLast = 24000 - 2 * perVolume;
    EXPECT_TRUE(volumes[2].first().contains(QStringLiteral(",003,%1,").arg(onLast, 9, 10, QLatin1Char('0'))));
}

TEST(CsvOutput, AFailedWriteLeavesNoPartialFile)
{
    QTemporaryDir dir;
    QString fault;
    // The folders in this path do not exist, so opening the file must fail. The caller gets false
    // and a text in fault, and nothing appears at the path.
    const QString missing = dir.filePath(QStringLiteral("no/such/f2704a.csv"));
    EXPECT_FALSE(WriteCsvOneFile(missing, { "\"7111\",1" }, WorkSetHeader(), u'4', fault));
    EXPECT_FALSE(fault.isEmpty());
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(CsvFolderWritable(dir.filePath(QStringLiteral("none")), fault));
    EXPECT_TRUE(CsvFolderWritable(dir.path(), fault));
}

// Claim rows of March 2015 for office 1371234567.
class ClaimCsv : public test::HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        // The office must be in m_pvd before a test starts a run, because MakeCSV goes through the
        // own offices and asks about each; this one stands beside those the base fixture brings.
        exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, area_type, area_type_old, "
                            "designate_type) VALUES (?, 'ステーション', '2', '3', '3', '1')"),
            { OFFICE });
    }
    // Name, sex and birthday are the same for each claimant, so tests tell patients apart by
    // pat_id and insured number. The insurer number has six digits here and comes out filled up to
    // eight, 00131011, in the statement records.
    void addClaimant(qint32 pat, const char* insdNo, const char* insrNo = "131011")
    {
        exec(QStringLiteral(
                 "INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, insd_no, insr_no, hidden_pat, "
                 "pat_sex, pat_birthday) VALUES (?, ?, '山田花子', 'ヤマダハナコ', ?, ?, '1', '2', ?)"),
            { pat, QString::number(pat), text(insdNo), text(insrNo), date("1940-01-02") });
    }
    // One call stores one statement in three tables: the head, one detail line and the total of
    // the service type. Nothing ties units to pts and times, so the caller must pass figures that
    // agree, as 463 points 4 times do with 1852 units, unless a test wants them apart.
    void addStatement(
        qint32 pat, const char* form, int units, const char* code = "131111", int pts = 463, int times = 4)
    {
        exec(QStringLiteral(
                 "INSERT INTO npb_base (pat_id, pvd_no, ym, form_id, planner, planner_no, nurs_stat, "
                 "valid_from, valid_thru, ins_rate, start_date) VALUES (?, ?, ?, ?, '1', '1379999999', "
                 "'22', ?, ?, 90, ?)"),
            { pat, OFFICE, date("2015-03-01"), text(form), date("2014-10-01"), date("2016-09-30"),
                date("2014-10-01") });
        exec(QStringLiteral(
                 "INSERT INTO npb_dtl (pat_id, pvd_no, ym, form_id, svc_type_cd, svc_cd, pts, times, "
                 "svc_pts, comment) VALUES (?, ?, ?, ?, '13', ?, ?, ?, ?, NULL)"),
            { pat, OFFICE, date("2015-03-01"), text(form), text(code), pts, times, pts * times });
        // Both steps cut toward zero, and the patient's share is what is left. For 1852 units:
        // 10.72 times 1852 is 19853.44, cut to 19853; 90 percent of it is 17867.7, cut to 17867;
        // the share is 1986. fixtureTotals uses the same three amounts, so the two must be changed
        // together.
        const Currency price = Currency::parse(u"10.72").value();
        const Currency cost = (price * units).rounded(Rounding::TowardZero);
        const Currency claim = cost.mulDiv(90, 100, Rounding::TowardZero);
        exec(QStringLiteral(
                 "INSERT INTO npb_sum (pat_id, pvd_no, ym, form_id, svc_type_cd, svc_days, plan_pts, "
                 "wi_lm_pts, wo_lm_pts, ins_pts, ins_unit_price, ins_claim, pat_share) VALUES (?, ?, ?, "
                 "?, '13', 4, ?, ?, 0, ?, ?, ?, ?)"),
            { pat, OFFICE, date("2015-03-01"), text(form), units, units, units, Value(price), Value(claim),
                Value(cost - claim) });
    }
    // The amounts are fixed here: 1042 units at 10.72 are 11170.24 yen, cut to 11170. The insured
    // number is a parameter of its own and is not read from m_insd, so it must match the one given
    // to addClaimant.
    void addCareClaim(qint32 pat, const char* insdNo)
    {
        exec(QStringLiteral(
                 "INSERT INTO npb_nah (pat_id, svc_ym, pvd_no, pvd_type, insr_no, insd_no, "
                 "pat_birthday, pat_sex, nurs_stat, valid_from, valid_thru, apply_date, svc_cd, svc_pts, "
                 "unit_price, ins_claim) VALUES (?, ?, ?, '1', '131011', ?, ?, '2', '22', ?, ?, ?, "
                 "'431111', 1042, 10.72, 11170)"),
            { pat, date("2015-03-01"), OFFICE, text(insdNo), date("1940-01-02"), date("2014-10-01"),
                date("2016-09-30"), date("2014-09-20") });
    }
    // The builders take their patients from this table: a claim set without a row here ends with
    // kNoDataQueue, and the order of the rows decides the order of the records in the set.
    void queue(qint32 pat)
    {
        exec(QStringLiteral("INSERT INTO w_print_queue (pat_id, ym, pvd_no) VALUES (?, ?, ?)"),
            { pat, date("2015-03-01"), OFFICE });
    }
    // The session is claimed for this one build and ends when the method returns, before the test
    // looks at the states. The empty invoice source is for tests that do not look at the summary
    // lines.
    CsvBuild buildClaim(const InvoiceTotalsSource& invoice = {})
    {
        db::DbSession session = db::DbSession::Claim(kLockForPrint);
        EXPECT_TRUE(session.ok());
        return basFncMakeCSV(session.db(), OFFICE, MARCH, PROCESS, invoice, nullptr);
    }
    CsvBuild buildCare()
    {
        db::DbSession session = db::DbSession::Claim(kLockForPrint);
        EXPECT_TRUE(session.ok());
        return basFncMakeCSVG2(session.db(), OFFICE, MARCH, PROCESS, nullptr);
    }
    // Control goes through the same steps as an output: check the set, read its lines, write one
    // file with the set's header. The file name is the same for each call, so a test that writes
    // two outputs removes the first in between. The '4' passed here is the quoted "4" in the
    // control record.
    QString writeOut(const QString& set, CsvMode mode)
    {
        const WorkSetCheck check = basFncChkWkFile(set, mode);
        EXPECT_EQ(check.code, kCsvDone);
        QList<QByteArray> lines;
        QString fault;
        EXPECT_TRUE(ReadWorkSetLines(check.paths, lines, fault));
        const QString path = out.filePath(QStringLiteral("f2704a.csv"));
        EXPECT_TRUE(WriteCsvOneFile(path, lines, check.header, u'4', fault)) << fault.toStdString();
        return path;
    }
    // Tests drop conn so that a run or a second program can have the database file, and call this
    // before they read or change rows again. It does nothing while a connection is open.
    void reopen()
    {
        if (!conn)
            conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
    }
    QTemporaryDir out;
};

// Invoice totals as the invoice run gives them for the fixture: one
// statement of 1852 units, a care-management claim, a law-10 block.
InvoiceTotalsSource fixtureTotals()
{
    return [](dao::Database&, const QString&, const QDate&, const QDate&, const QList<qint32>&,
               db::ReportStatRecorder*) {
        // The totals are a flat array read by position: the statements start at f[0], the
        // care-management claim at f[12], and each public-expense block at the index given beside
        // its law in pubBlocks. Law 10 starts at 30 and has a count of 1. Law 21 starts at 34 with
        // nothing filled in, and a block without a count gives no summary line.
        InvoiceTotals t;
        t.f[0] = Currency::fromInt(1);
        t.f[1] = Currency::fromInt(1852);
        t.f[2] = Currency::fromInt(19853);
        t.f[3] = Currency::fromInt(17867);
        t.f[5] = Currency::fromInt(1986);
        t.f[12] = Currency::fromInt(1);
        t.f[13] = Currency::fromInt(1042);
        t.f[14] = Currency::fromInt(10420);
        t.f[15] = Currency::fromInt(11170);
        t.f[30] = Currency::fromInt(1);
        t.f[31] = Currency::fromInt(1852);
        t.f[32] = Currency::fromInt(19853);
        t.f[33] = Currency::fromInt(1985);
        t.pubBlocks = { { 10, 30 }, { 21, 34 } };
        return std::optional<InvoiceTotals>(t);
    };
}

TEST_F(ClaimCsv, TheDetailRecordStandsAsWrittenAndTheFileMatchesItsReference)
{
    addClaimant(12, "0000012345");
    addStatement(12, "1", 1852);
    queue(12);
    const CsvBuild set = buildClaim(fixtureTotals());
    ASSERT_TRUE(set.built()) << set.fault.toStdString() << set.name.toStdString();
    // The name is made of the office number, H, the Heisei year 27 for 2015 and the month of
    // service 03. It does not use the processing month, April, which appears in the control record
    // as 201504.
    EXPECT_EQ(set.name, QStringLiteral("1371234567H2703"));
    // Of the data files of a claim set, index 2 holds the statement records and index 0 the
    // summary. One statement with one detail line gives three records: head, detail and total.
    const QStringList statements = textLines(CsvWorkSetPaths(set.name, CsvMode::Claim).data[2]);
    ASSERT_EQ(statements.size(), 3);
    // The points are filled up to four places, the times to two and the units to six (463 times 4
    // is 1852). The NULL comment in the table still gives a quoted empty field at the end, so the
    // number of fields stays the same.
    EXPECT_EQ(statements[1],
        QStringLiteral("\"7131\",02,201503,\"1371234567\",00131011,\"0000012345\",\"13\",\"1111\",0463,04,,,,"
                       "001852,,,,\"\""));
    EXPECT_TRUE(statements[0].startsWith(
        QStringLiteral("\"7131\",01,201503,\"1371234567\",00131011,\"0000012345\",")));
    EXPECT_TRUE(statements[2].contains(QStringLiteral(",00001852,1072,")));
    // The summary: every block with a count, law 10 included.
    const QStringList summary = textLines(CsvWorkSetPaths(set.name, CsvMode::Claim).data[0]);
    ASSERT_EQ(summary.size(), 3);
    EXPECT_TRUE(summary[0].startsWith(QStringLiteral("\"7111\",201503,\"1371234567\",1,00,01,000001,")));
    EXPECT_TRUE(summary[1].startsWith(QStringLiteral("\"7111\",201503,\"1371234567\",1,00,02,000001,")));
    EXPECT_TRUE(summary[2].startsWith(QStringLiteral("\"7111\",201503,\"1371234567\",2,10,00,000001,")));
    // Building the set has already moved the state to 4, under way; it is settled or put back
    // later, by FixReportStat.
    EXPECT_EQ(state(12, "2015-03-01"), QStringLiteral("4"));

    const QString file = writeOut(set.name, CsvMode::Claim);
    const QStringList lines = textLines(file);
    // The control record counts six data records, three of the summary and three of the statement.
    // With itself and the end record the file has eight lines, which is the number in the end
    // record.
    EXPECT_EQ(lines.first(),
        QStringLiteral("1,000000001,000,000000006,\"711\",00,\"000000\",1371234567,00,\"4\",201504,000000"));
    EXPECT_EQ(lines.first().size(), 75);
    EXPECT_EQ(lines.last(), QStringLiteral("3,000000008"));
    // textLines hides whether the last line has its line end, so that is checked here on the raw
    // bytes.
    EXPECT_TRUE(readAll(file).endsWith("\r\n"));
    expectGolden(file, "claim_201503.csv");
}

// The set reads the statements of all queued patients at once and writes
// each patient's records, form by form, in the order of the queue: the same
// lines as the statement of each patient read alone.
TEST_F(ClaimCsv, TheSetHoldsEachQueuedPatientsStatementsInQueueOrder)
{
    addClaimant(1, "0000000001");
    addStatement(1, "1", 1852);
    addClaimant(2, "0000000002");
    addStatement(2, "6", 926, "131211", 463, 2);
    // The total of 2778 units is 463 times 6: four from the first detail line and one from each of
    // the two added below.
    addClaimant(3, "0000000003");
    addStatement(3, "1", 2778, "131111", 463, 6);
    for (const char* code : { "134111", "131311" }) // more details of patient 3, after the first by id
        exec(QStringLiteral(
                 "INSERT INTO npb_dtl (pat_id, pvd_no, ym, form_id, svc_type_cd, svc_cd, pts, times, "
                 "svc_pts) VALUES (3, ?, ?, '1', '13', ?, 463, 1, 463)"),
            { OFFICE, date("2015-03-01"), text(code) });
    for (const qint32 pat : { 3, 1, 2 })
        queue(pat);
    QStringList expected;
    {
        db::DbSession session = db::DbSession::Claim(kLockForPrint);
        // Both forms are asked for each patient although each has just one; a form without a
        // statement adds no lines. The block around this ends the session before buildClaim claims
        // the database again.
        for (const qint32 pat : { 3, 1, 2 })
            for (const QString& form : { QStringLiteral("1"), QStringLiteral("6") })
                expected << ClaimStatementLines(session.db(), pat, OFFICE, MARCH, form);
    }
    // Patient 3 has a head, three details and a total, the other two patients three records each,
    // so eleven lines are expected. The check keeps the comparison below from passing on lists
    // that are both short.
    ASSERT_EQ(expected.size(), 3 + 5 + 3);
    const CsvBuild set = buildClaim();
    ASSERT_TRUE(set.built()) << set.fault.toStdString();
    EXPECT_EQ(textLines(CsvWorkSetPaths(set.name, CsvMode::Claim).data[2]), expected);
}

TEST_F(ClaimCsv, TheSummaryLinesComeFromTheInvoiceTotalsOfTheQueue)
{
    addClaimant(12, "0000012345");
    addClaimant(13, "0000054321");
    addStatement(12, "1", 1852);
    addStatement(13, "1", 926, "131111", 463, 2);
    addCareClaim(13, "0000054321");
    queue(12);
    queue(13);
    // Here the totals are computed from the queue and not given by the test. The statements add up
    // to 1852 + 926 = 2778 units with a count of 2, and the care-management claim of patient 13
    // goes to a line of its own with 1042.
    const CsvBuild set = buildClaim(InvoiceTotalsOfQueue);
    ASSERT_TRUE(set.built()) << set.fault.toStdString();
    const QStringList summary = textLines(CsvWorkSetPaths(set.name, CsvMode::Claim).data[0]);
    ASSERT_EQ(summary.size(), 2) << summary.join(u'\n').toStdString();
    EXPECT_TRUE(
        summary[0].startsWith(QStringLiteral("\"7111\",201503,\"1371234567\",1,00,01,000002,00000002778,")));
    EXPECT_TRUE(
        summary[1].startsWith(QStringLiteral("\"7111\",201503,\"1371234567\",1,00,02,000001,00000001042,")));
    // The source also leaves its totals as a row in r_nib_form011, where f00 is the number of
    // statements, 2.
    EXPECT_EQ(rows(QStringLiteral("r_nib_form011"), QStringLiteral("f00"), QStringLiteral("pvd_no=?"),
                  { OFFICE }, {}),
        QStringList { QStringLiteral("2") });
    // The claim set alone moves the care-management state as well, because that claim is counted
    // in its summary.
    EXPECT_EQ(state(13, "2015-03-01", db::kReportSvcUse), QStringLiteral("4"));
    expectGolden(writeOut(set.name, CsvMode::Claim), "claim_invoice_201503.csv");

    // The public-expense blocks of the month's layout, laws 10 and 25 too.
    db::DbSession session = db::DbSession::Claim(kLockForPrint);
    const std::optional<InvoiceTotals> totals
        = InvoiceTotalsOfQueue(session.db(), OFFICE, MARCH, PROCESS, { 12 }, nullptr);
    ASSERT_TRUE(totals);
    QList<int> laws;
    for (const InvoiceTotals::Block& b : totals->pubBlocks)
        laws << b.law;
    // Patient 12 has no public expense, yet these laws have their blocks: the list follows the
    // layout of the month and not the claims found.
    EXPECT_TRUE(laws.contains(10) && laws.contains(25) && laws.contains(54)) << laws.size();
}

TEST_F(ClaimCsv, NoDataMarksAndANumberTooWideStopsTheSet)
{
    // The marks are tried in order of progress: nothing queued, then a queued patient without a
    // statement, then one without a care-management claim. A mark stands in the name of the
    // result, so a caller must look at built() before it uses the name.
    EXPECT_EQ(buildClaim().name, kNoDataQueue);
    addClaimant(12, "0000012345");
    queue(12);
    EXPECT_EQ(buildClaim().name, kNoDataBase);
    EXPECT_EQ(buildCare().name, kNoDataNah);
    // The points field has four places, so 12345 throws inside the builder. The caller sees a
    // failed set whose text names the field and ends with the stop message, and not a record with
    // digits cut off.
    addStatement(12, "1", 1852, "131111", 12345, 1);
    const CsvBuild set = buildClaim();
    EXPECT_TRUE(set.failed());
    EXPECT_TRUE(set.fault.contains(QStringLiteral("pts"))) << set.fault.toStdString();
    EXPECT_TRUE(set.fault.endsWith(kCsvBuildStopped));
}

TEST_F(ClaimCsv, CareManagementSetMergesIntoTheClaimSet)
{
    addClaimant(12, "0000012345");
    // This number begins with H, and it is the one difference in the claims of the two patients.
    // It is what brings patient 13 into the line of law 12 below, while the first line counts
    // patient 12 alone.
    addClaimant(13, "H000000001");
    addStatement(12, "1", 1852);
    addCareClaim(12, "0000012345");
    addCareClaim(13, "H000000001");
    queue(12);
    queue(13);
    const CsvBuild care = buildCare();
    ASSERT_TRUE(care.built()) << care.fault.toStdString();
    const QStringList careSummary = textLines(CsvWorkSetPaths(care.name, CsvMode::CareMgmt).data[0]);
    ASSERT_EQ(careSummary.size(), 2);
    EXPECT_TRUE(careSummary[0].startsWith(
        QStringLiteral("\"7111\",201503,\"1371234567\",1,00,02,000001,00000001042,")));
    EXPECT_TRUE(careSummary[1].startsWith(QStringLiteral("\"7111\",201503,\"1371234567\",2,12,02,000001,")));
    EXPECT_EQ(state(12, "2015-03-01", db::kReportSvcUse), QStringLiteral("4"));
    EXPECT_EQ(state(13, "2015-03-01", db::kReportSvcUse), QStringLiteral("4"));
    const QString careFile = writeOut(care.name, CsvMode::CareMgmt);
    expectGolden(careFile, "care_201503.csv");
    // The merged output below goes to the same path, so the first file is taken away.
    QFile::remove(careFile);

    const CsvBuild claim = buildClaim(fixtureTotals());
    // The care set is built a second time while its states already stand at 4; being under way
    // does not keep a claim out of a new set.
    const CsvBuild care2 = buildCare();
    ASSERT_TRUE(claim.built() && care2.built());
    QString fault;
    // The merge writes into the set named first, so the result is checked and read under the name
    // of the claim set.
    EXPECT_EQ(basFncMergeCSVG2(claim.name, care2.name, fault), kCsvDone) << fault.toStdString();
    const WorkSetCheck merged = basFncChkWkFile(claim.name, CsvMode::Claim);
    // The count holds three records of the claim statement and two care-management records, one
    // for each patient. The latter come after the claim records, so the last line is that of
    // patient 13.
    EXPECT_EQ(merged.header.count3, 3 + 2);
    const QStringList statements = textLines(merged.paths.data[2]);
    EXPECT_TRUE(statements.last().startsWith(
        QStringLiteral("\"8121\",\"1371234567\",1,201503,131011,1072,\"H000000001\"")));
    expectGolden(writeOut(claim.name, CsvMode::Claim), "merged_201503.csv");

    // Sets of different months do not merge.
    WorkSetHeader other = basFncChkWkFile(care2.name, CsvMode::CareMgmt).header;
    // The header file is written anew with another processing month while the data files stay as
    // they are, so the refusal below rests on the header alone. Both refusals have codes of their
    // own: a differing month, and a set that was not built.
    other.procYm = QStringLiteral("201505");
    ASSERT_TRUE(WriteWholeFile(CsvWorkSetPaths(care2.name, CsvMode::CareMgmt).header, other.bytes(), fault));
    EXPECT_EQ(basFncMergeCSVG2(claim.name, care2.name, fault), kCsvMonthDiffers);
    EXPECT_EQ(basFncMergeCSVG2(claim.name, QStringLiteral("1371234567H2612"), fault), kCsvNoWorkFile);
}

TEST_F(ClaimCsv, TheWorkSetNamesOnlyTenDigitOffices)
{
    // April 2019 is still Heisei 31, as the next era began in May of that year.
    EXPECT_EQ(
        CsvBaseName(QStringLiteral("1371234567"), QDate(2019, 4, 1)), QStringLiteral("1371234567H3104"));
    // The name becomes part of a file path, so a number that is not ten digits gives an empty name
    // and not a path outside the work folder.
    EXPECT_EQ(CsvBaseName(QStringLiteral("../../x12345"), QDate(2019, 4, 1)), QString());
    db::DbSession session = db::DbSession::Claim(kLockForPrint);
    // This number has the right length but one character that is no digit, so a check of the
    // length alone would let it through.
    EXPECT_TRUE(
        basFncMakeCSV(session.db(), QStringLiteral("13712345'7"), MARCH, PROCESS, {}, nullptr).failed());
}

TEST_F(ClaimCsv, TheRunBuildsEachMonthOnceAndRollsBackWhatItDidNotWrite)
{
    // The months come back sorted and each once, whatever the order of the queue.
    EXPECT_EQ(CsvRunMonths({ QDate(2015, 3, 1), QDate(2015, 2, 1), QDate(2015, 3, 1) }),
        (QList<QDate> { QDate(2015, 2, 1), QDate(2015, 3, 1) }));
    addClaimant(12, "0000012345");
    addStatement(12, "1", 1852);
    setState(12, "2015-03-01", db::kReportResult, "3");
    queue(12);
    QStringList told;
    int asked = 0;
    CsvRunHooks hooks;
    // The answer selects the office: the run asks about each own office in each month, and Yes for
    // OFFICE alone keeps the others out of the output.
    hooks.ask = [&](const OwnOffice& o, const QDate&) {
        ++asked;
        return o.no == OFFICE;
    };
    hooks.tell = [&](const QString& t, int, const QString&) { told << t; };
    // The set is built and the state is moved to 4 before the write hook is called, so a stop at
    // this point has something to put back. The state must return to 3, where it came from, and
    // not to the start.
    hooks.write = [](const QString&, CsvMode) { return kCsvStopped; };
    const CsvRunResult stopped = MakeCSV({ { 12, MARCH, -1 } }, MARCH, PROCESS, hooks);
    EXPECT_EQ(stopped.end, CsvRunEnd::NothingWritten);
    EXPECT_EQ(state(12, "2015-03-01"), QStringLiteral("3")) << "the run's own rows go back";
    EXPECT_EQ(asked, 3) << "once per own office (three in the fixture)";

    hooks.write = [](const QString&, CsvMode) { return kCsvDone; };
    const CsvRunResult done = MakeCSV({ { 12, MARCH, -1 } }, MARCH, PROCESS, hooks);
    EXPECT_EQ(done.end, CsvRunEnd::Written);
    // The run hands back the keys of the rows it moved, and the person's answer is applied to just
    // these. Yes takes the state from 4 to 5.
    EXPECT_EQ(done.moved, (QList<ReportStatKey> { { db::kReportResult, 12, MARCH } }));
    EXPECT_FALSE(FixReportStat(true, done.moved).isFault());
    EXPECT_EQ(state(12, "2015-03-01"), QStringLiteral("5"));
    // The work files are taken away once the run is over; what stays is the output that the write
    // hook made.
    EXPECT_FALSE(QFile::exists(CsvWorkSetPaths(QStringLiteral("1371234567H2703"), CsvMode::Claim).header));

    // Two months: a round of questions each; a month of care management
    // only writes that set alone; a month without data is told.
    addCareClaim(12, "0000012345");
    // The care claim moves to February and the statement stays in March, so each month has data
    // for one of the two kinds. Three own offices in two months make six questions, and the write
    // hook gets the care-management set first and the claim set second.
    exec(QStringLiteral("UPDATE npb_nah SET svc_ym=?"), { date("2015-02-01") });
    exec(QStringLiteral("INSERT INTO w_print_queue (pat_id, ym, pvd_no) VALUES (12, ?, ?)"),
        { date("2015-02-01"), OFFICE });
    asked = 0;
    told.clear();
    QList<CsvMode> modes;
    hooks.write = [&](const QString&, CsvMode mode) {
        modes << mode;
        return kCsvDone;
    };
    const CsvRunResult two
        = MakeCSV({ { 12, QDate(2015, 2, 1), -1 }, { 12, MARCH, -1 } }, MARCH, PROCESS, hooks);
    EXPECT_EQ(two.end, CsvRunEnd::Written);
    EXPECT_EQ(asked, 6);
    EXPECT_EQ(modes, (QList<CsvMode> { CsvMode::CareMgmt, CsvMode::Claim }));
    EXPECT_FALSE(FixReportStat(false, two.moved).isFault());
}

// The run writes the states of all its patients at once: each row as the
// one-row write leaves it (a row not under way keeps where it came from, a
// row under way keeps its origin, a missing row is made), every row is the
// run's own in the order of the queue, and No puts each back.
TEST_F(ClaimCsv, TheRunMovesEveryPatientsStateAsTheOneRowWriteDoes)
{
    struct Case {
        const char* stat; // nullptr: no row
        const char* old;
        const char* underWay; // reported_stat old_reported_stat after the run
        const char* back; // after No
    } cases[] = {
        { nullptr, nullptr, "4 -", "- -" }, { "0", nullptr, "4 0", "0 0" }, { "1", nullptr, "4 1", "1 1" },
        { "3", "1", "4 3", "3 3" }, { "5", "3", "4 5", "5 5" },
        { "2", "1", "4 1", "1 1" }, // under way from a print that ended before its question
        { "4", "3", "4 3", "3 3" }, // under way from an output that ended before its question
    };
    const qint32 count = qint32(std::size(cases));
    QList<QueueRow> queue;
    for (qint32 i = 0; i < count; ++i) {
        // With seven cases the patients run from 7 down to 1, so a result ordered by patient
        // number would fail the comparison with the queue.
        const qint32 pat = count - i; // the queue is not in the order of the patients
        addClaimant(pat, "0000012345");
        addStatement(pat, "1", 1852);
        if (cases[i].stat)
            setState(pat, "2015-03-01", db::kReportResult, cases[i].stat, cases[i].old);
        queue.push_back({ pat, MARCH, -1 });
    }
    // A count other than one row gives a text that matches none of the cases, so a doubled or
    // missing row fails the test and shows what was found.
    const auto rowOf = [&](qint32 pat) {
        const QStringList r
            = rows(QStringLiteral("t_report_printed"), QStringLiteral("reported_stat, old_reported_stat"),
                QStringLiteral("pat_id=? AND report_type=?"), { pat, db::kReportResult });
        return r.size() == 1 ? r.first() : QStringLiteral("rows: ") + r.join(u'|');
    };
    CsvRunHooks hooks;
    hooks.ask = [](const OwnOffice& o, const QDate&) { return o.no == OFFICE; };
    hooks.tell = [](const QString& t, int, const QString&) { ADD_FAILURE() << t.toStdString(); };
    hooks.write = [](const QString&, CsvMode) { return kCsvDone; };
    const CsvRunResult run = MakeCSV(queue, MARCH, PROCESS, hooks);
    ASSERT_EQ(run.end, CsvRunEnd::Written);
    QList<ReportStatKey> expected;
    for (const QueueRow& q : queue)
        expected.push_back({ db::kReportResult, q.patId, MARCH });
    EXPECT_EQ(run.moved, expected);
    // The rows stay under way until the person answers.
    QStringList underWay;
    // These values are collected before the answer is given, because FixReportStat changes the
    // same rows; both stages are compared together in the loop below.
    for (qint32 i = 0; i < count; ++i)
        underWay << rowOf(count - i);
    EXPECT_FALSE(FixReportStat(false, run.moved).isFault());
    for (qint32 i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].stat ? cases[i].stat : "no row");
        EXPECT_EQ(underWay.value(i), QString::fromLatin1(cases[i].underWay));
        EXPECT_EQ(rowOf(count - i), QString::fromLatin1(cases[i].back));
    }
}

// A database of an older version has no column for the state a row came
// from: the run moves the rows all the same, and No steps them back one.
TEST_F(ClaimCsv, WithoutTheOldStateColumnTheRunMovesItsStatesAndNoStepsBack)
{
    exec(QStringLiteral("DROP TABLE t_report_printed"));
    // The table is made anew without old_reported_stat, so the origin of a row has nowhere to be
    // kept during the run.
    exec(QStringLiteral("CREATE TABLE t_report_printed (pat_id INTEGER, ym DATETIME, report_type TEXT(10), "
                        "reported_stat TEXT(1))"));
    for (const qint32 pat : { 1, 2 }) {
        addClaimant(pat, "0000012345");
        addStatement(pat, "1", 1852);
    }
    exec(QStringLiteral("INSERT INTO t_report_printed VALUES (1, ?, 'RESULT', '3')"), { date("2015-03-01") });
    CsvRunHooks hooks;
    hooks.ask = [](const OwnOffice& o, const QDate&) { return o.no == OFFICE; };
    hooks.tell = [](const QString& t, int, const QString&) { ADD_FAILURE() << t.toStdString(); };
    hooks.write = [](const QString&, CsvMode) { return kCsvDone; };
    const CsvRunResult run = MakeCSV({ { 1, MARCH, -1 }, { 2, MARCH, -1 } }, MARCH, PROCESS, hooks);
    ASSERT_EQ(run.end, CsvRunEnd::Written);
    EXPECT_EQ(run.moved.size(), 2);
    EXPECT_EQ(state(1, "2015-03-01"), QStringLiteral("4"));
    EXPECT_EQ(state(2, "2015-03-01"), QStringLiteral("4"));
    EXPECT_FALSE(FixReportStat(false, run.moved).isFault());
    // One step back from 4 is 3 for both rows. For patient 1 that is where the row came from;
    // patient 2 had no row before and is left at 3 too, as the table cannot tell the two apart.
    EXPECT_EQ(state(1, "2015-03-01"), QStringLiteral("3"));
    EXPECT_EQ(state(2, "2015-03-01"), QStringLiteral("3"));
}

TEST_F(ClaimCsv, EmergencyTreatmentTotalsAndTheFacilityRecords)
{
    addClaimant(12, "0000012345");
    // Each call adds one detail line of the same service, so the points and times of several lines
    // have to be brought together by SetEmTrData.
    const auto line = [&](int pts, int times) {
        exec(QStringLiteral(
                 "INSERT INTO npb_dtl (pat_id, pvd_no, ym, form_id, svc_type_cd, svc_cd, pts, times, "
                 "svc_pts) VALUES (12, ?, ?, '3', '22', '229000', ?, ?, ?)"),
            { OFFICE, date("2015-03-01"), pts, times, pts * times });
    };
    const auto totals = [&] {
        // The totals are kept in npb_em_tr under the record number 99, beside the single records,
        // which are numbered from 1.
        return rows(QStringLiteral("npb_em_tr"), QStringLiteral("em_tr_pts, em_tr_days, em_tr_sum"),
            QStringLiteral("pat_id=12 AND rec_no=99"), {}, {});
    };
    db::DbSession session = db::DbSession::Claim(kLockForPrint);
    line(500, 3);
    line(500, 2);
    SetEmTrData(session.db(), 12, OFFICE, MARCH);
    // Both lines have 500 points, so that value stands, the days add up to 3 + 2 = 5 and the sum
    // is 2500.
    EXPECT_EQ(totals(), QStringList { QStringLiteral("500 5 2500") });
    line(600, 1); // rows of different points take the master's points
    // The update covers a master that already has the code and the insert one that does not, so
    // the points are 511 either way.
    exec(QStringLiteral("UPDATE m_svc_cd SET svc_pts=511 WHERE svc_cd='229000'"));
    exec(QStringLiteral(
        "INSERT INTO m_svc_cd (svc_cd, svc_nm, svc_pts) SELECT '229000', '緊急時治療管理', 511 "
        "WHERE NOT EXISTS (SELECT 1 FROM m_svc_cd WHERE svc_cd='229000')"));
    SetEmTrData(session.db(), 12, OFFICE, MARCH);
    // The six days are counted at the master's points: 511 times 6 is 3066, not the 3100 that the
    // three lines add up to. One row in the answer also shows that the second call replaced the
    // totals of the first.
    EXPECT_EQ(totals(), QStringList { QStringLiteral("511 6 3066") });

    // A facility statement: its emergency rows numbered 01 .. 99, and the
    // itemised medical care in its totals.
    exec(QStringLiteral(
             "INSERT INTO npb_base (pat_id, pvd_no, ym, form_id, ins_rate) VALUES (12, ?, ?, '3', 90)"),
        { OFFICE, date("2015-03-01") });
    exec(
        QStringLiteral("INSERT INTO npb_em_tr (pat_id, pvd_no, ym, rec_no, em_disease1) VALUES (12, ?, ?, 1, "
                       "'肺炎')"),
        { OFFICE, date("2015-03-01") });
    exec(QStringLiteral(
             "INSERT INTO npb_sum (pat_id, pvd_no, ym, form_id, svc_type_cd, svc_days, ins_pts, "
             "ins_unit_price, ins_claim, pat_share, ins_d_pts, ins_d_claim, ins_d_share) VALUES (12, ?, "
             "?, '3', '22', 6, 3066, 10.00, 27594, 3066, 10, 90, 10)"),
        { OFFICE, date("2015-03-01") });
    const QStringList lines = ClaimStatementLines(session.db(), 12, OFFICE, MARCH, QStringLiteral("3"));
    // The order is fixed, and the indexes below rest on it: the head at 0, the three detail lines
    // at 1 to 3, the emergency records 01 and 99 at 4 and 5, and the total at 6.
    ASSERT_EQ(lines.size(), 1 + 3 + 2 + 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("\"7152\",01,")));
    EXPECT_TRUE(lines[4].startsWith(
        QStringLiteral("\"7152\",03,201503,\"1371234567\",00131011,\"0000012345\",01,\"肺炎")));
    EXPECT_TRUE(lines[5].contains(QStringLiteral(",99,")));
    EXPECT_TRUE(lines[5].contains(QStringLiteral(",000511,06,0003066,")));
    // Both emergency records have the same 46 fields, whether they carry a disease or the totals;
    // fields without a value stay in the line as empty places between commas.
    EXPECT_EQ(lines[5].split(u',').size(), 46);
    EXPECT_EQ(lines[4].split(u',').size(), 46);
    EXPECT_TRUE(lines[6].startsWith(
        QStringLiteral("\"7152\",10,201503,\"1371234567\",00131011,\"0000012345\",22,06,")));
    // The itemised care fills its three fields with 10 points, 90 yen claimed and a share of 10,
    // and the fields after them are left empty.
    EXPECT_TRUE(lines[6].endsWith(QStringLiteral(",00000010,000000090,00000010,,,,,,,,,")));
}

TEST_F(ClaimCsv, TheRunHoldsTheFileAgainstASecondWorkstation)
{
    addClaimant(12, "0000012345");
    addStatement(12, "1", 1852);
    setState(12, "2015-03-01", db::kReportResult, "1");
    queue(12);
    // The fixture's own connection is closed first, so that the lock seen below is that of the
    // run.
    conn.reset();
    QString otherWhileBuilding;
    QStringList told;
    int writes = 0;
    CsvRunHooks hooks;
    hooks.ask = [](const OwnOffice& o, const QDate&) { return o.no == OFFICE; };
    hooks.tell = [&](const QString& t, int, const QString&) { told << t; };
    hooks.write = [&](const QString&, CsvMode) {
        ++writes;
        return kCsvDone;
    };
    // The invoice hook is called in the middle of the build, which makes it the place to try the
    // file from another process while the run holds it. DAO answers 3006 for a database that is
    // locked exclusively. The empty result gives no totals, and the run goes on to write all the
    // same.
    hooks.invoice = [&](dao::Database&, const QString&, const QDate&, const QDate&, const QList<qint32>&,
                        db::ReportStatRecorder*) {
        otherWhileBuilding = test::OtherProcess::tryOpen(dbPath, "try-shared");
        return std::optional<InvoiceTotals>();
    };
    const CsvRunResult run = MakeCSV({ { 12, MARCH, -1 } }, MARCH, PROCESS, hooks);
    EXPECT_EQ(run.end, CsvRunEnd::Written);
    EXPECT_TRUE(otherWhileBuilding.startsWith(QStringLiteral("error 3006")))
        << otherWhileBuilding.toStdString();
    // The state goes back to 1 here, so the last check can tell whether the refused run moved
    // anything.
    EXPECT_FALSE(FixReportStat(false, run.moved).isFault());
    {
        // Another workstation holds the file: nothing is built or written.
        test::OtherProcess other(dbPath, "hold-exclusive");
        // The other process reports ready once it holds the file; starting the run without waiting
        // for that could let it get in first.
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        const CsvRunResult refused = MakeCSV({ { 12, MARCH, -1 } }, MARCH, PROCESS, hooks);
        EXPECT_NE(refused.end, CsvRunEnd::Written);
        EXPECT_FALSE(told.isEmpty());
    }
    // The count covers both runs: the first one wrote, the refused one did not reach the write
    // hook.
    EXPECT_EQ(writes, 1);
    reopen();
    EXPECT_EQ(state(12, "2015-03-01"), QStringLiteral("1"));
}

TEST_F(ClaimCsv, ARunKilledAnywhereLeavesWholeStatesAndNoPartialFile)
{
    for (qint32 p = 1; p <= 40; ++p) {
        addClaimant(p, "0000012345");
        addStatement(p, "1", 1852);
        setState(p, "2015-03-01", db::kReportResult, "1");
        queue(p);
    }
    conn.reset();
    // The distinct states of the 40 patients are collected in a set, so one element means that all
    // rows agree, whichever state it is. The connection is closed again because the next child
    // program needs the file.
    const auto states = [&] {
        reopen();
        QSet<QString> s;
        for (qint32 p = 1; p <= 40; ++p)
            s << state(p, "2015-03-01");
        conn.reset();
        return s;
    };
    for (int at = 1; at <= 4; ++at) {
        // The child program gets its own work on the same database and writes into out; the test
        // kills it after its first, second, third and fourth step line in turn.
        const QStringList args { db::AppPath(), dbPath, out.path(), QStringLiteral("40") };
        ASSERT_TRUE(test::KillAfterLines(QStringLiteral("tvn_claim_csv_child"), args, "step", at)) << at;
        EXPECT_EQ(states().size(), 1) << "killed after step " << at << ": the run's rows move together";
        const QString file = out.filePath(QStringLiteral("f2704a.csv"));
        // At an early kill there need not be a file. If there is one, it must be whole: the
        // control record, three statement records for each of the 40 patients and the end record,
        // 122 lines.
        if (QFile::exists(file)) {
            const QStringList lines = textLines(file);
            EXPECT_EQ(lines.size(), 1 + 3 * 40 + 1) << at;
            EXPECT_TRUE(lines.last().startsWith(QStringLiteral("3,"))) << "whole file, at " << at;
        }
        // The file goes and the states return to 1, so each kill starts from the same place. A
        // file left behind would also make the next run choose the letter b, and the check above
        // would look at the old one.
        QFile::remove(file);
        reopen();
        exec(QStringLiteral("UPDATE t_report_printed SET reported_stat='1', old_reported_stat=NULL"));
        conn.reset();
    }
    // A run to the end after the kills.
    ASSERT_TRUE(test::KillAfterLines(QStringLiteral("tvn_claim_csv_child"),
        { db::AppPath(), dbPath, out.path(), QStringLiteral("40") }, "done", 1));
    // After four killed runs a full one still gets through: each state is settled at 5, and the
    // file has its first letter again.
    EXPECT_EQ(states(), QSet<QString> { QStringLiteral("5") });
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("f2704a.csv"))));
}

} // namespace
} // namespace tvn::claimout
