/*
 * Checks how settings are read from and written to the ini file, in both the [tvn] section format
 * and the older format of one key and value per line. The fixture points the program context at a
 * file in a temporary directory, so LoadSettings and the small readers and writers work on that
 * file. Most tests write raw bytes, load them and compare settings() with expected values or with
 * a fresh Settings. The write tests also compare the file's bytes, its directory and the outcome
 * under simulated write faults.
 */
#include "db/ProgramContext.h"
#include "platform/types/Sjis.h"
#include "tests/support/Files.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SettingsPrinter.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFault.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::db;

using tvn::test::LogCapture;
using tvn::test::namesIn;
using tvn::test::readFile;
using tvn::test::writeFile;

namespace {

// Gives each test an ini path whose file does not exist until the test writes it, and counts beeps
// in place of sounding them.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ini = dir.file("tavenna.ini");
        programContext().iniFilePathForTests = ini;
        // The hook holds a pointer to this fixture, so it is good only while the test runs.
        programContext().beep = [this] { ++beeps; };
    }
    // Replaces the whole file before loading, so nothing from an earlier load in the same test is
    // left in it.
    void load(const QByteArray& content)
    {
        writeFile(ini, content);
        LoadSettings();
    }

    test::TempDir dir;
    QString ini;
    int beeps = 0;
};

Currency yen(int n)
{
    return Currency::fromInt(n);
}

void expectDefaults()
{
    // Compares with a freshly built Settings as a whole, so the default values themselves are
    // spelled out only in DefaultsAreWrittenOnce.
    EXPECT_EQ(settings(), Settings());
}

} // namespace

TEST(Settings, DefaultsAreWrittenOnce)
{
    const Settings d;
    EXPECT_EQ(d.DailyFee, yen(640));
    EXPECT_EQ(d.DailyFeeMaxDays, yen(5));
    EXPECT_EQ(d.DailyFeeMaxFee, yen(3200));
    EXPECT_EQ(d.PrintFormID, 0);
    EXPECT_FALSE(d.PrintKasan);
    EXPECT_EQ(d.PrintPvdNmOnMedBill, 1);
    EXPECT_TRUE(d.PrintFurikomisakiwaku);
    EXPECT_TRUE(d.ShowSplashWindow);
    EXPECT_TRUE(d.RepairDBOnStartUp);
    EXPECT_FALSE(d.SearchByInsdNo);
    EXPECT_EQ(d.SvcPtnMode, 1);
    EXPECT_FALSE(d.UseTempSvcUsePtn);
    EXPECT_EQ(d.SvcUseListLineType, 2);
    EXPECT_EQ(d.BackupFileCutSize, 1440000);
    EXPECT_TRUE(d.KouhiKingakuHyouji);
    EXPECT_FALSE(d.MeisaishoShahoWariai);
    EXPECT_EQ(d.VelboDaySvcMeal, yen(0));
    EXPECT_EQ(d.VelboDayCareMeal, yen(0));
    EXPECT_EQ(d.VelboShortMeal, yen(0));
    EXPECT_EQ(d.VelboShokujiFontSize, 9.0f);
    EXPECT_EQ(d.VelboServiceCodes, QString());
    EXPECT_EQ(d.UpdateCheckMode, 0);
    // Before the first LoadSettings the program already reads the defaults.
    EXPECT_EQ(settings(), d);
}

TEST_F(SettingsFile, BadFilesGiveEveryDefault)
{
    // Settings left from an earlier load must not survive.
    load("[tvn]\r\nDailyFee=1\r\nPrintKasan=1\r\nBackupFileCutSize=5\r\nVelboServiceCodes=x\r\n");
    // Stops here if the first load had no effect, since the checks for defaults below would then
    // pass without proving anything.
    ASSERT_EQ(settings().DailyFee, yen(1));

    // A missing file is no error: every setting goes back to its default, and the path is
    // remembered all the same.
    QFile::remove(ini);
    LoadSettings();
    EXPECT_EQ(programContext().IniFilePath, ini);
    expectDefaults();

    load("");
    expectDefaults();

    // The length is given because the content begins with a zero byte, where a plain C string
    // would end.
    load(QByteArray("\x00\x01\xFF\x81[tvn\n\x89\x00=\r\r\n", 14));
    expectDefaults();
}

TEST_F(SettingsFile, ReadingGivesAValueAndLogsWhatItPassesOver)
{
    writeFile(ini, "[tvn]\r\nDailyFee=640abc\r\nPrintKasan=1\r\nBackupFileCutSize=-5\r\n");
    LogCapture log("tvn.db");
    // The bad DailyFee and the bad cut size fall back to their defaults with one warning each,
    // naming the key and the text passed over. The valid PrintKasan between them is taken over
    // without a warning.
    const Settings read = ReadSettings(ini);
    EXPECT_EQ(settings(), Settings()) << "reading alone leaves the program's settings alone";
    Settings expected;
    expected.PrintKasan = true;
    EXPECT_EQ(read, expected);
    EXPECT_EQ(log.warnings().size(), 2);
    EXPECT_TRUE(log.has({ "DailyFee", "640abc" }));
    EXPECT_TRUE(log.has({ "BackupFileCutSize", "-5" }));

    LoadSettings();
    EXPECT_EQ(settings(), expected);
}

// The kinds of key differ in what they do with bad text. Currency and form id need a wholly
// numeric value, so 1x gives the default 0. A leading number takes what it can, so 2abc gives 2,
// and abc gives 0 although the default is 1; only a number too large, such as 99999, brings the
// default back. Yes/no keys take any number but 0, or the word true in any case, as yes.
// ShowSplashWindow reads a leading number instead, so even True turns it off.
TEST_F(SettingsFile, EachKeyIsReadAsItsTableSays)
{
    // Currency keeps four decimals, so 3200.5 is the raw value 32005000. Halves round to the even
    // neighbour: 1.5 becomes 2, and 2.5 becomes 2 as well. The cut size must be a whole positive
    // number within 32 bits, so 0, -5, 100abc and 9999999999 all end at 1440000.
    struct Row {
        const char* name;
        const char* line;
        // Run after the row's line is loaded; it reads the program's settings, not a copy.
        std::function<bool()> holds;
    } rows[] = {
        { "currency", "DailyFee=700", [] { return settings().DailyFee == yen(700); } },
        { "currency with decimals", "DailyFeeMaxFee=3200.5",
            [] { return settings().DailyFeeMaxFee == Currency::fromRaw(32005000); } },
        { "currency with thousands", "DailyFeeMaxDays=1,000",
            [] { return settings().DailyFeeMaxDays == yen(1000); } },
        { "currency not wholly numeric", "DailyFee=640abc", [] { return settings().DailyFee == yen(640); } },
        { "currency, letters only", "DailyFee=abc", [] { return settings().DailyFee == yen(640); } },
        { "key in another case", "dailyfee=701", [] { return settings().DailyFee == yen(701); } },
        { "form id rounded", "PrintFormID=1.5", [] { return settings().PrintFormID == 2; } },
        { "form id not numeric", "PrintFormID=1x", [] { return settings().PrintFormID == 0; } },
        { "yes/no 1", "PrintKasan=1", [] { return settings().PrintKasan; } },
        { "yes/no other number", "PrintKasan=-2", [] { return settings().PrintKasan; } },
        { "yes/no True", "PrintKasan=true", [] { return settings().PrintKasan; } },
        { "yes/no other word", "PrintKasan=yes", [] { return !settings().PrintKasan; } },
        { "yes/no False", "PrintFurikomisakiwaku=FALSE", [] { return !settings().PrintFurikomisakiwaku; } },
        { "yes/no 0", "RepairDBOnStartUp=0", [] { return !settings().RepairDBOnStartUp; } },
        { "leading number", "PrintPvdNmOnMedBill=2abc", [] { return settings().PrintPvdNmOnMedBill == 2; } },
        { "leading number, none", "PrintPvdNmOnMedBill=abc",
            [] { return settings().PrintPvdNmOnMedBill == 0; } },
        { "leading number, half to even", "SvcPtnMode=2.5", [] { return settings().SvcPtnMode == 2; } },
        { "leading number, too large", "SvcUseListLineType=99999",
            [] { return settings().SvcUseListLineType == 2; } },
        { "splash off", "ShowSplashWindow=0", [] { return !settings().ShowSplashWindow; } },
        { "splash by leading number only", "ShowSplashWindow=True",
            [] { return !settings().ShowSplashWindow; } },
        { "cut size", "BackupFileCutSize=2000000", [] { return settings().BackupFileCutSize == 2000000; } },
        { "cut size 0", "BackupFileCutSize=0", [] { return settings().BackupFileCutSize == 1440000; } },
        { "cut size negative", "BackupFileCutSize=-5",
            [] { return settings().BackupFileCutSize == 1440000; } },
        { "cut size text", "BackupFileCutSize=abc", [] { return settings().BackupFileCutSize == 1440000; } },
        { "cut size with letters", "BackupFileCutSize=100abc",
            [] { return settings().BackupFileCutSize == 1440000; } },
        { "cut size beyond 32 bits", "BackupFileCutSize=9999999999",
            [] { return settings().BackupFileCutSize == 1440000; } },
        { "meal amount", "VelboShortMeal=450", [] { return settings().VelboShortMeal == yen(450); } },
        { "font size", "VelboShokujiFontSize=10.5", [] { return settings().VelboShokujiFontSize == 10.5f; } },
        { "service codes unchanged", "VelboServiceCodes=151111, 161111",
            [] { return settings().VelboServiceCodes == "151111, 161111"; } },
        { "update mode", "UpdateCheckMode=-1", [] { return settings().UpdateCheckMode == -1; } },
        { "value of 300 bytes",
            "VelboServiceCodes=", [] { return settings().VelboServiceCodes == QString(254, u'9'); } },
    };
    for (const Row& r : rows) {
        QByteArray line(r.line);
        // This row's line is only a stub, filled up here to a value of 300 digits. The row expects
        // the first 254 of them, so a longer value is cut without being refused.
        if (line == "VelboServiceCodes=")
            line += QByteArray(300, '9');
        load("[tvn]\r\n" + line + "\r\n");
        // Does not stop at a failure, so one run names every row that does not hold.
        EXPECT_TRUE(r.holds()) << r.name;
    }
}

TEST_F(SettingsFile, WindowsFileReadsTheSame)
{
    // The section and key names match in any case, and the blanks around the equals sign and after
    // 800 are dropped. Backslashes are plain characters in a value, and text outside ASCII is read
    // as code page 932.
    load(toCp932(QString::fromUtf8(
        "; Windows版の設定\r\n[Tvn]\r\nTvnPath=\\\\server\\共有\\data.tvn\r\nDAILYFEE = 800 \r\n"
        "VelboServiceCodes=～Ⅰ\r\n")));
    EXPECT_EQ(ReadIniValue(ini, "TvnPath", " "), QString::fromUtf8("\\\\server\\共有\\data.tvn"));
    EXPECT_EQ(settings().DailyFee, yen(800));
    EXPECT_EQ(settings().VelboServiceCodes, QString::fromUtf8("～Ⅰ"));
}

TEST_F(SettingsFile, OldOneLineFormat)
{
    // An old line is a key, then blanks or a tab, then the value, with no section above it. Blanks
    // before the key and after the value do not count.
    load("RepairDBOnStartUp 0\r\nBackupFileCutSize\t2000000\r\n  PrintKasan   1  \r\nDailyFeeMaxDays7\r\n");
    EXPECT_FALSE(settings().RepairDBOnStartUp);
    EXPECT_EQ(settings().BackupFileCutSize, 2000000);
    EXPECT_TRUE(settings().PrintKasan);
    EXPECT_EQ(settings().DailyFeeMaxDays, yen(5)); // no separator: not this key
    // The last line begins with DailyFee too, but a longer name must not pass for the shorter key.
    // A key not found gives nullopt, as a missing file does below, which keeps it apart from an
    // empty value.
    EXPECT_EQ(ReadIniValue(ini, "DailyFee", " "), std::nullopt);
    EXPECT_EQ(ReadIniValue(ini, "DailyFeeMaxDays", "M"), std::nullopt);
    EXPECT_EQ(ReadIniValue(ini, "missing", " "), std::nullopt);
    EXPECT_EQ(ReadIniValue(dir.file("none.ini"), "RepairDBOnStartUp", " "), std::nullopt);
}

TEST_F(SettingsFile, SectionValueComesBeforeTheOldFormat)
{
    // The old RepairDBOnStartUp line stands first and still loses, so the format decides and not
    // the position. The old BackupFileCutSize line is found although it stands below the section
    // header.
    load("RepairDBOnStartUp 1\r\n[tvn]\r\nRepairDBOnStartUp=0\r\nBackupFileCutSize=\r\nBackupFileCutSize "
         "3000000\r\n");
    EXPECT_FALSE(settings().RepairDBOnStartUp);
    // An empty section value falls through to the old line.
    EXPECT_EQ(settings().BackupFileCutSize, 3000000);
}

TEST_F(SettingsFile, WriteRemovesOldTabLinesAndBlankLinesAndKeepsTheRest)
{
    writeFile(ini,
        toCp932(QString::fromUtf8("; 設定\r\n\r\n  BackupFileCutSize\t2000000  \r\nDailyFee 700\r\n\t\r\n"
                                  "[other]\r\nx=1\r\n\r\n[tvn]\r\nA=1\r\n")));
    // The key matches the old tab line in any case and despite the blanks around it, so that line
    // goes. The new entry is added at the end of [tvn], spelled as the caller gave it. DailyFee is
    // another key, so its old line stays and still loads as 700.
    EXPECT_TRUE(WriteIniValue(ini, "backupfilecutsize", "3000000"));
    EXPECT_EQ(fromCp932(readFile(ini)),
        QString::fromUtf8(
            "; 設定\r\nDailyFee 700\r\n[other]\r\nx=1\r\n[tvn]\r\nA=1\r\nbackupfilecutsize=3000000\r\n"));
    LoadSettings();
    EXPECT_EQ(settings().BackupFileCutSize, 3000000);
    EXPECT_EQ(settings().DailyFee, yen(700));
    // The file holds no temporary leftovers.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { "tavenna.ini" });
}

TEST_F(SettingsFile, WriteCreatesAMissingFileAndReportsFailure)
{
    EXPECT_TRUE(WriteIniValue(ini, "TvnPath", QString::fromUtf8("/共有/data.tvn")));
    EXPECT_EQ(readFile(ini), "[tvn]\r\nTvnPath=" + toCp932(QString::fromUtf8("/共有/data.tvn")) + "\r\n");
    // A missing file is created, but a missing directory is not, and the caller learns it from the
    // result.
    EXPECT_FALSE(WriteIniValue(dir.file("no/such/dir.ini"), "A", "1"));
}

TEST_F(SettingsFile, AFullDiskKeepsEverySetting)
{
    // A station's file of some kilobytes: the old-format line of the key
    // being written, the database path, and many other entries.
    QByteArray content = toCp932(QString::fromUtf8("; 設定\r\nBackupFileCutSize\t2000000\r\n[tvn]\r\n"
                                                   "TvnPath=//server/共有/data.tvn\r\nDailyFee=700\r\n"));
    // The filler names end in a number, so none of them is the real key VelboServiceCodes.
    for (int i = 0; content.size() < 5800; ++i)
        content += "VelboServiceCode" + QByteArray::number(i) + "=" + QByteArray(40, '1') + "\r\n";
    for (const auto& [name, fault] : test::fullDiskFaults()) {
        SCOPED_TRACE(name);
        writeFile(ini, content);
        {
            // The fault lasts for this block only; the checks after it and the next writeFile run
            // without it.
            test::WriteFaultScope full(fault);
            EXPECT_FALSE(WriteIniValue(ini, "BackupFileCutSize", "3000000"));
        }
        // The old content must be there byte for byte, and the directory check after it allows no
        // half-written second file.
        EXPECT_TRUE(readFile(ini) == content);
        EXPECT_EQ(namesIn(dir.path()), QStringList { "tavenna.ini" });
        LoadSettings();
        // Still the value of the old tab line, which a write that got halfway could already have
        // removed.
        EXPECT_EQ(settings().BackupFileCutSize, 2000000);
        EXPECT_EQ(settings().DailyFee, yen(700));
        EXPECT_EQ(ReadIniValue(ini, "TvnPath", " "), QString::fromUtf8("//server/共有/data.tvn"));
    }
    // Whichever write meets the full disk, the answer tells the truth: the
    // file is written whole, or not at all.
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        writeFile(ini, content);
        bool written = false;
        {
            // Makes the n-th write fail. The test does not fix how many writes one save needs, so
            // either result is accepted as long as it matches the file: true goes with 3000000,
            // false with 2000000 and unchanged bytes.
            test::WriteFaultScope full({ .failWrite = n });
            written = WriteIniValue(ini, "BackupFileCutSize", "3000000");
        }
        LoadSettings();
        EXPECT_EQ(settings().BackupFileCutSize, written ? 3000000 : 2000000);
        EXPECT_TRUE(written || readFile(ini) == content);
        EXPECT_EQ(settings().DailyFee, yen(700));
    }
}

TEST_F(SettingsFile, SmallReadersAndWriters)
{
    // The readers and writers below take no path, so the program's ini path is settled first.
    // There is no file yet, and the keys read as 0 and false.
    GetIniFileName();
    EXPECT_EQ(ReadIniInt("BlankIssueDate"), 0);
    EXPECT_FALSE(LoadSeikyuuRyoushuuBetu());
    SaveBlankIssueDate(1);
    SaveSeikyuuRyoushuuBetu(true);
    EXPECT_EQ(LoadBlankIssueDate(), 1);
    EXPECT_TRUE(LoadSeikyuuRyoushuuBetu());
    // A true is stored as 1, and a second key joins the section the first one created.
    EXPECT_EQ(readFile(ini), "[tvn]\r\nBlankIssueDate=1\r\nSeikyuuRyoushuuBetu=1\r\n");
    WriteIniInt("BlankIssueDate", -12);
    EXPECT_EQ(ReadIniInt("BlankIssueDate"), -12);
    ASSERT_TRUE(WriteIniValue(ini, "SeikyuuRyoushuuBetu", "maybe"));
    // A word that is neither a number nor true reads as false, although the key held 1 before.
    EXPECT_FALSE(ReadIniBool("SeikyuuRyoushuuBetu"));
}

TEST_F(SettingsFile, SearchByInsdNoToggles)
{
    LoadSettings();
    // An argument asks for that state, while a call without one flips the current state. Asking
    // for the state already set returns an empty text and does not even create the file.
    EXPECT_EQ(SetSearchByInsdNo(false), QString()); // unchanged: nothing written
    EXPECT_FALSE(QFile::exists(ini));
    EXPECT_EQ(beeps, 0);

    // Only switching on beeps and returns a text to show. Switching off is silent, but it is
    // stored too, as 0 and not by removing the key.
    EXPECT_EQ(SetSearchByInsdNo(), QString::fromUtf8("利用者IDまたは被保険者番号で検索します"));
    EXPECT_TRUE(settings().SearchByInsdNo);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(ReadIniValue(ini, "SearchByInsdNo", " "), "1");

    EXPECT_EQ(SetSearchByInsdNo(), QString());
    EXPECT_FALSE(settings().SearchByInsdNo);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(ReadIniValue(ini, "SearchByInsdNo", " "), "0");

    LoadSettings();
    EXPECT_FALSE(settings().SearchByInsdNo);
}
