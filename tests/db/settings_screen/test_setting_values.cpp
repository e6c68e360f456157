/*
 * Checks the values behind the settings screen without opening it. One test writes a full set of
 * values to the ini file and compares the lines and their order; another checks the mapping
 * between stored numbers and the choices shown. The last compacts a real database and then a text
 * file, to show that data survives and that a refused file is not touched. The database and ini
 * file come from the shared fixture.
 */
#include "SettingFixture.h"

#include "db/SettingValues.h"
#include "platform/dao/Dao.h"
#include "tests/support/SettingsPrinter.h"

#include <QDir>
#include <QFileInfo>

using namespace tvn;
using namespace tvn::db;

using SettingValuesTest = test::SettingTest;

TEST_F(SettingValuesTest, WritesEveryKeyOfTheScreenInOrder)
{
    SettingValues v = CurrentSettingValues();
    EXPECT_EQ(v.TvnPath, dbPath);
    EXPECT_EQ(v.settings, settings());
    EXPECT_EQ(v.settings.DailyFee.toString(), QStringLiteral("640.5"));

    v.TvnPath = QStringLiteral("/srv/station/data.tvn");
    v.settings.PrintFormID = 3; // non-zero is written "1"
    v.settings.PrintPvdNmOnMedBill = 0;
    v.settings.PrintFurikomisakiwaku = false;
    v.settings.KouhiKingakuHyouji = false;
    v.settings.MeisaishoShahoWariai = true;
    v.settings.PrintKasan = false;
    v.settings.SvcUseListLineType = 0;
    v.settings.UpdateCheckMode = -1;
    v.settings.SvcPtnMode = 7; // not a key of the screen: not written
    // The old content is replaced by one foreign key, so the lines compared below can only come
    // from the write. That key must also survive it.
    writeIni("[tvn]\r\nSomeOtherKey=x\r\n");
    ASSERT_TRUE(WriteSettingValues(v));
    EXPECT_EQ(settings().UpdateCheckMode, -1) << "stored in the setting at once";
    EXPECT_EQ(settings().PrintFormID, 0) << "the others wait for the next LoadSettings";

    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines;
    // Splitting at the line feed leaves the carriage return, which trimmed() removes. The section
    // header has no equals sign and so drops out.
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QString l = QString::fromLatin1(line).trimmed();
        if (l.contains(u'=') && !l.startsWith(QLatin1String("SomeOtherKey"))) {
            lines << l;
        }
    }
    // Values that neither this test nor the fixture's ini sets, such as DailyFeeMaxDays=5, are the
    // loaded defaults, written out in full.
    EXPECT_EQ(lines,
        (QStringList { "TvnPath=/srv/station/data.tvn", "DailyFee=640.5", "DailyFeeMaxDays=5",
            "DailyFeeMaxFee=3200", "PrintFormID=1", "PrintPvdNmOnMedBill=0", "PrintFurikomisakiwaku=0",
            "ShowSplashWindow=1", "RepairDBOnStartUp=1", "SvcUseListLineType=0", "BackupFileCutSize=1440000",
            "KouhiKingakuHyouji=0", "UpdateCheckMode=-1", "PrintKasan=0", "MeisaishoShahoWariai=1" }));
    EXPECT_EQ(iniValue("SomeOtherKey"), QStringLiteral("x"));
}

TEST(SettingChoices, UpdateCheckModeAndLineTypes)
{
    struct Row {
        int mode;
        bool checked;
        int listIndex;
    };
    // The list position is not the mode: mode -1 sits at index 2. Mode 2 and an unknown 7 both
    // clear the box and select nothing.
    const Row rows[]
        = { { 0, true, 0 }, { 1, true, 1 }, { -1, true, 2 }, { 2, false, -1 }, { 7, false, -1 } };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        const UpdateCheckState s = updateCheckStateOf(r.mode);
        EXPECT_EQ(s.checked, r.checked);
        EXPECT_EQ(s.listIndex, r.listIndex);
    }
    // A clear box gives 2 whatever the list holds, here index 1. A ticked box with no selection
    // falls back to mode 0.
    EXPECT_EQ(updateCheckModeOf(false, 1), 2);
    EXPECT_EQ(updateCheckModeOf(true, -1), 0);
    EXPECT_EQ(updateCheckModeOf(true, 2), -1);

    EXPECT_EQ(lineTypeItems().at(lineTypeIndexOf(5)).caption, QStringLiteral("二点鎖線"));
    EXPECT_EQ(lineTypeIndexOf(9), 0) << "an unknown type selects the first entry";
    EXPECT_TRUE(isNetworkDbPath(QStringLiteral("\\\\server\\share\\data.tvn")));
    EXPECT_FALSE(isNetworkDbPath(QStringLiteral("/srv/data.tvn")));
}

TEST_F(SettingValuesTest, CompactionKeepsTheDataAndRefusesANonDatabase)
{
    {
        auto d = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        d->Execute(QStringLiteral("INSERT INTO m_insr (insr_no, insr_nm) VALUES ('131011', '千代田区')"));
        // Closed first, so that the compaction has the file to itself.
        d->Close();
    }
    CompactDatabaseFile(dbPath);
    {
        auto d = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        auto rs = d->OpenRecordset(QStringLiteral("SELECT insr_nm FROM m_insr"), dao::dbOpenSnapshot);
        ASSERT_FALSE(rs->Eof());
        EXPECT_EQ(rs->value(0).toString(), QStringLiteral("千代田区"));
    }
    const QString junk = dir.file(QStringLiteral("junk.tvn"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database at all, just some text that is long enough");
    f.close();
    EXPECT_THROW(CompactDatabaseFile(junk), dao::Error);
    // The text written above is 57 bytes long.
    EXPECT_EQ(QFileInfo(junk).size(), 57) << "a failed compaction leaves the file alone";
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("*.tmp") }).size(), 0);
}
