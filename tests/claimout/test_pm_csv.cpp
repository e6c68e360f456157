// The benefit-management CSV set ("821"): the sheets of the marked rows
// built by the hub's CSV run and written as lines "8221" with their summary
// "8211", the output file compared whole with its checked-in reference and
// read back as CP932 records; the kinds, classes, sums and limits of the
// lines, and the sets that are not written.

#include "claimout/CsvOutput.h"
#include "claimout/CsvPM.h"
#include "claimout/PMRun.h"
#include "claimout/PMTables.h"
#include "db/MainDatabase.h"
#include "platform/types/Sjis.h"
#include "platform/win/MsgBox.h"
#include "tests/claimout/CsvGolden.h"
#include "tests/claimout/PMFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tvn::claimout {
namespace {

using test::OWN;
using test::SVC1;
using test::SVC2;

const QDate kProcess(2015, 4, 1);
const QDate kToday(2015, 4, 10);

// The fields of a CSV line: commas outside quotes part them, "" inside
// quotes is one quote; the quotes stay on a quoted field.
QStringList csvFields(const QString& line)
{
    QStringList out;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"') {
            field += c;
            if (quoted && i + 1 < line.size() && line[i + 1] == u'"')
                field += line[++i];
            else
                quoted = !quoted;
        } else if (c == u',' && !quoted) {
            out << field;
            field.clear();
        } else {
            field += c;
        }
    }
    out << field;
    return out;
}

// The output read back as CP932 records: every byte decodes and encodes to
// itself, every line ends with CR LF, and each record has the fields of its
// kind (control 12, "8221" 2 + 24, "8211" 2 + 17, end 2). The records'
// fields, in order.
QList<QStringList> readCp932Records(const QByteArray& bytes)
{
    QList<QStringList> records;
    const QString text = fromCp932(bytes);
    EXPECT_FALSE(text.contains(QChar(0xFFFD))) << "a byte that is no CP932";
    EXPECT_EQ(toCp932(text), bytes);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r')) << line.toStdString();
        const QStringList f = csvFields(line);
        const QString kind = f.value(0);
        int expected = 0;
        if (kind == u"1")
            expected = 12;
        else if (kind == u"3")
            expected = 2;
        else if (f.value(2) == u"\"8221\"")
            expected = 26;
        else if (f.value(2) == u"\"8211\"")
            expected = 19;
        EXPECT_EQ(f.size(), expected) << line.toStdString();
        records << f;
    }
    return records;
}

class PMCsv : public test::PMTest {
protected:
    void SetUp() override
    {
        PMTest::SetUp();
        outDir.emplace();
    }

    // A patient of March 2015 whose sheet is made from a voucher with the
    // given class-1 lines (office, type, units); returns its list row.
    PMRunRow sheetRow(qint32 pat, const char* insrNo, int kubun,
        const QList<std::tuple<QString, const char*, int>>& lines, const char* state = "3")
    {
        addPMPatient(pat, QStringLiteral("%1").arg(pat, 4, 10, QLatin1Char('0')).toLatin1().constData(),
            "山田太郎", insrNo);
        setState(pat, "2015-03-01", db::kReportPmResult, state);
        const qint32 id = addSheetVoucher(pat, "2015-03-01");
        int n = 0;
        for (const auto& [pvd, type, pts] : lines)
            addDtl1(id, ++n, pvd, type, pts);
        PMRunRow r;
        r.listRow = pat;
        r.patId = pat;
        r.ym = QDate(2015, 3, 1);
        r.patCd = QStringLiteral("%1").arg(pat, 4, 10, QLatin1Char('0'));
        r.patNm = QStringLiteral("山田太郎");
        r.kubun = kubun;
        return r;
    }

    // The run with every office agreed to and each set written to one file
    // in outDir; the messages told, in order.
    CsvRunResult run(const QList<PMRunRow>& rows, QStringList& told)
    {
        PMCsvHooks h;
        h.run.voucher = [](qint32, const QDate&, db::DbFaults&) { return 1; };
        h.run.goOn = [] { return true; };
        h.ask = [](const OwnOffice&) { return true; };
        h.write = [this](const QString& base) {
            const WorkSetCheck c = basFncChkWkFile(base, CsvMode::Benefit);
            QList<QByteArray> lines;
            QString fault;
            if (c.code != kCsvDone || !ReadWorkSetLines(c.paths, lines, fault))
                return -1;
            const QString path = outDir->filePath(QStringLiteral("out%1.csv").arg(++files));
            return WriteCsvOneFile(path, lines, c.header, CsvMediumCode(0), fault) ? kCsvDone : -1;
        };
        h.tell = [&told](const QString& text, int, const QString&) { told << text; };
        return MakePMCSV(rows, kProcess, kToday, h);
    }

    std::optional<QTemporaryDir> outDir;
    int files = 0;
};

// The three sheets of the issue: kinds 新規, 新規 and 取消, offices in another
// prefecture (pref_type 1), class-1 lines only. The "8211" summary counts
// two sheets of kind 1 and one of kind 3 in the row of pref_type 1 and
// class 1; the output begins with the control record of data kind "821".
TEST_F(PMCsv, ThreeSheetsOfKindsOneOneAndThreeAreCountedInTheSummary)
{
    const QList<PMRunRow> rows { sheetRow(1, "271001", 0, { { SVC1, "13", 500 }, { OWN, "13", 60 } }),
        sheetRow(2, "271001", 0, { { SVC2, "15", 300 } }),
        sheetRow(3, "271001", 2, { { SVC1, "11", 1000 }, { SVC2, "17", 200 } }) };
    QStringList told;
    const CsvRunResult r = run(rows, told);
    EXPECT_EQ(told, QStringList());
    ASSERT_EQ(r.end, CsvRunEnd::Written);
    ASSERT_EQ(files, 1);
    const QString out = outDir->filePath(QStringLiteral("out1.csv"));
    test::ExpectGolden(out, "benefit_201504.csv");

    const QList<QStringList> records = readCp932Records(test::FileBytes(out));
    ASSERT_EQ(records.size(), 1 + 1 + 3 + 2 + 3 + 1);
    EXPECT_EQ(records[0][4], QStringLiteral("\"821\"")) << "the control record's data kind";
    EXPECT_EQ(records[0][3], QStringLiteral("000000009")) << "the data records";
    const QStringList summary = records[1].mid(2);
    EXPECT_EQ(summary.mid(0, 5), (QStringList { "\"8211\"", "201504", "000000", OWN, "1" }));
    EXPECT_EQ(summary[5], QStringLiteral("000002")) << "field 6: pref_type 1, class 1, kind 1";
    EXPECT_EQ(summary[7], QStringLiteral("000001")) << "field 8: pref_type 1, class 1, kind 3";
    EXPECT_EQ(summary.mid(8).join(u','), QStringList(9, QStringLiteral("000000")).join(u','));
    // The first sheet: a detail line, the office's own line and the totals.
    const QStringList detail = records[2].mid(2);
    EXPECT_EQ(detail.join(u','),
        QStringLiteral("\"8221\",201503,00271001,\"1370000001\",1,20150410,3,01,\"0000000001\",19380506,1,23,"
                       "201404,201603,000000,1,1310000002,1,13,000500,000,000000,000000,000000"));
    const QStringList totals = records[4].mid(2);
    EXPECT_EQ(totals.join(u','),
        QStringLiteral("\"8221\",201503,00271001,\"1370000001\",1,20150410,3,99,\"0000000001\",19380506,1,23,"
                       "201404,201603,019616,1,0000000000,0,00,000000,000,000560,000000,000560"));
    EXPECT_EQ(records[9][2 + 4], QStringLiteral("3")) << "the third sheet's kind";
    // The confirmation settles the sheets written.
    EXPECT_EQ(r.moved.size(), 3);
    for (qint32 pat = 1; pat <= 3; ++pat)
        EXPECT_EQ(state(pat, "2015-03-01", db::kReportPmResult), QStringLiteral("4"));
}

// Class 2 lines count in row 2 or 4 with the month's level; a base-standard
// office's units go to sum 2 unless the line carries an addition; a sheet
// class without a limit row gives "0" for the period.
TEST_F(PMCsv, ClassTwoLinesAndTheSumsOfOtherOffices)
{
    PMRunRow row = sheetRow(1, "131001", 1, { { SVC2, "15", 300 }, { SVC1, "13", 100 } });
    const qint32 id = 1;
    addDtl2(id, 1, SVC1, "135000", 4);
    QStringList told;
    ASSERT_EQ(run({ row }, told).end, CsvRunEnd::Written) << told.join(u'|').toStdString();
    const QList<QStringList> records
        = readCp932Records(test::FileBytes(outDir->filePath(QStringLiteral("out1.csv"))));
    ASSERT_EQ(records.size(), 1 + 1 + 3 + 2 + 1);
    const QStringList summary = records[1].mid(2);
    EXPECT_EQ(summary[5 + 7], QStringLiteral("000001")) << "pref_type 2, class 1, kind 2";
    EXPECT_EQ(summary[5 + 10], QStringLiteral("000001")) << "pref_type 2, class 2, kind 2";
    const QStringList classOneTotals = records[4].mid(2);
    EXPECT_EQ(classOneTotals.mid(21).join(u','), QStringLiteral("000100,000300,000400"));
    const QStringList classTwo = records[5].mid(2);
    EXPECT_EQ(classTwo.mid(11, 3).join(u','), QStringLiteral("23,0,0")) << "the month's level, no limit row";
    EXPECT_EQ(classTwo.mid(16, 4).join(u','), QStringLiteral("1310000002,1,13,000004"));
    const QStringList classTwoTotals = records[6].mid(2);
    EXPECT_EQ(classTwoTotals.mid(21).join(u','), QStringLiteral("000004,000000,000004"));
}

// The later level of the month counts for class 1 unless it is the lighter
// one; without one the month's level stands.
TEST_F(PMCsv, TheLaterLevelCountsUnlessItIsLighter)
{
    const PMRunRow row = sheetRow(1, "131001", 0, { { SVC1, "13", 100 } });
    {
        dao::Transaction tx(*conn);
        ASSERT_FALSE(MakePMTable(*conn, 1, OWN, row.ym, kProcess).key.isEmpty());
        tx.commit();
    }
    exec(QStringLiteral("INSERT INTO w_print_queue (pat_id, ym, pvd_no, opt_flg1) VALUES (1, ?, ?, '1')"),
        { test::date("2015-03-01"), OWN });
    for (const auto& [later, level] : { std::pair { "", "23" }, { "25", "25" }, { "21", "23" } }) {
        SCOPED_TRACE(later);
        exec(QStringLiteral("UPDATE present_mng_header SET nurs_stat_new=?"), { test::text(later) });
        const BenefitCsvBuild b = basFncMakeCSVG1(*conn, OWN, kProcess, kToday);
        ASSERT_TRUE(b.build.built()) << b.build.fault.toStdString();
        const WorkSetCheck c = basFncChkWkFile(b.build.name, CsvMode::Benefit);
        QList<QByteArray> lines;
        QString fault;
        ASSERT_TRUE(ReadWorkSetLines(c.paths, lines, fault));
        EXPECT_EQ(csvFields(fromCp932(lines.last()))[11], QString::fromLatin1(level));
        DeleteWorkSet(c.paths);
    }
}

// A creation kind that is none of 1, 2, 3 stops the set with the box; a
// queue whose patients have no sheet of the office writes no set.
TEST_F(PMCsv, AnUnknownKindStopsTheSetAndNoSheetWritesNone)
{
    const PMRunRow row = sheetRow(1, "131001", 0, { { SVC1, "13", 100 } });
    {
        dao::Transaction tx(*conn);
        ASSERT_FALSE(MakePMTable(*conn, 1, OWN, row.ym, kProcess).key.isEmpty());
        tx.commit();
    }
    exec(QStringLiteral("INSERT INTO w_print_queue (pat_id, ym, pvd_no, opt_flg1) VALUES (1, ?, ?, NULL)"),
        { test::date("2015-03-01"), OWN });
    BenefitCsvBuild b = basFncMakeCSVG1(*conn, OWN, kProcess, kToday);
    EXPECT_TRUE(b.build.failed());
    EXPECT_EQ(b.build.fault,
        QStringLiteral(
            "basFncMakeKyfOneMan\r\n給付管理票情報作成区分が不明です：0\r\nCSV作成処理を中断します。"));
    exec(QStringLiteral("UPDATE w_print_queue SET pvd_no=?"), { SVC1 });
    b = basFncMakeCSVG1(*conn, OWN, kProcess, kToday);
    EXPECT_EQ(b.build.name, kNoDataQueue);
    exec(QStringLiteral("UPDATE w_print_queue SET opt_flg1='1'"));
    exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, svc43_flg) VALUES ('1370000009', "
                        "'支店', '2', '2')"));
    exec(QStringLiteral("UPDATE w_print_queue SET pvd_no='1370000009'"));
    b = basFncMakeCSVG1(*conn, QStringLiteral("1370000009"), kProcess, kToday);
    EXPECT_EQ(b.build.name, kNoDataSheets) << "the sheets name another care-plan office";
}

// The rows that take part: a voucher that cannot be made unmarks its row
// (another office's plan deletes the month's state), a row already output
// keeps its sheet, and nothing written puts every sheet built back.
TEST_F(PMCsv, TheCheckedRowsTakePartAndAnUnwrittenRunPutsTheSheetsBack)
{
    QList<PMRunRow> rows { sheetRow(1, "131001", 0, { { SVC1, "13", 100 } }),
        sheetRow(2, "131001", 0, { { SVC1, "13", 200 } }),
        sheetRow(3, "131001", 1, { { SVC1, "13", 300 } }, "5") };
    rows[2].stateText = QStringLiteral("給済");
    {
        // Patient 3's sheet was output before.
        dao::Transaction tx(*conn);
        ASSERT_FALSE(MakePMTable(*conn, 3, OWN, rows[2].ym, kProcess).key.isEmpty());
        tx.commit();
        exec(QStringLiteral("UPDATE t_report_printed SET reported_stat='5' WHERE pat_id=3"));
    }
    setState(4, "2015-03-01", db::kReportPmResult, "3");
    PMRunRow other = rows[0];
    other.listRow = other.patId = 4;
    other.patCd = QStringLiteral("0004");
    rows << other;

    PMCsvHooks h;
    QStringList messages, told;
    QList<int> unmarked;
    bool ended = false;
    h.run.voucher = [](qint32 pat, const QDate&, db::DbFaults&) { return pat == 4 ? -3 : pat == 2 ? -1 : 7; };
    h.run.message = [&](const QString& m) { messages << m; };
    h.run.unmark = [&](int row) { unmarked << row; };
    h.run.checkEnded = [&](bool problem) { ended = problem; };
    h.run.goOn = [] { return true; };
    h.ask = [](const OwnOffice&) { return true; };
    h.write = [](const QString&) { return kCsvStopped; };
    h.tell = [&](const QString& text, int, const QString&) { told << text; };
    const CsvRunResult r = MakePMCSV(rows, kProcess, kToday, h);
    EXPECT_EQ(messages,
        (QStringList { QStringLiteral("利用表のチェックを行っています.....\r\n"),
            QStringLiteral("■ 山田太郎(0002) の平成27年3月の利用票は自動集計できませんでした(限度額超)\r\n"),
            QStringLiteral("■ 山田太郎(0004) の平成27年3月の利用票は自動集計できませんでした"
                           "(他事業所または被保険者自己作成)\r\n"),
            QStringLiteral("\r\nチェックが終了しました。1 件の利用票は正しく作成できませんでした。") }));
    EXPECT_TRUE(ended);
    EXPECT_EQ(unmarked, (QList<int> { 2, 4 }));
    EXPECT_EQ(state(4, "2015-03-01", db::kReportPmResult), QStringLiteral("none"));
    EXPECT_EQ(this->rows(QStringLiteral("w_print_queue"), QStringLiteral("pat_id, opt_flg1"),
                  QStringLiteral("1=1"), {}, QStringLiteral("pat_id")),
        (QStringList { "1 1", "3 2" }));
    EXPECT_EQ(r.end, CsvRunEnd::NothingWritten);
    EXPECT_EQ(told, QStringList());
    EXPECT_EQ(state(1, "2015-03-01", db::kReportPmResult), QStringLiteral("3")) << "put back";
    EXPECT_EQ(state(3, "2015-03-01", db::kReportPmResult), QStringLiteral("5"));
}

} // namespace
} // namespace tvn::claimout
