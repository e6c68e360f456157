// Backup copies and joined pieces on a full disk: the failure is shown, and
// the file that stood there before stays whole.

#include "tests/db/backup/BackupFixture.h"
#include "tests/support/Files.h"
#include "tests/support/WriteFault.h"

using namespace tvn;
using namespace tvn::test;

namespace {

TEST_F(BackupTest, AFullDiskFailsTheCopyAndTheJoinAndKeepsTheOldFiles)
{
    const QString noSpace = noSpaceText();
    const QString source = root.file(QStringLiteral("small.bin"));
    writeAll(source, "this month");
    const QString target = media + QStringLiteral("/tv.bak");
    writeAll(media + QStringLiteral("/tv.l00"), "AAA");
    writeAll(media + QStringLiteral("/tv.l01"), "BBB");
    const QString temp = root.file(QStringLiteral("join"));
    QDir().mkpath(temp);
    for (const auto& [name, fault] : fullDiskFaults()) {
        SCOPED_TRACE(name);
        writeAll(target, "last month");
        writeAll(temp + QStringLiteral("/tv.lzh"), "last month");
        WriteFaultScope full(fault);
        {
            RuleMessages messages(&usualAnswer);
            EXPECT_EQ(db::DivideFile(source, target, QStringLiteral("b"), 0), db::kDivideFailed);
            EXPECT_TRUE(messages.anyContains(noSpace)) << messages.prompts().join(u'\n').toStdString();
            EXPECT_EQ(readAll(target), QByteArray("last month"));
            EXPECT_EQ(namesIn(media),
                (QStringList {
                    QStringLiteral("tv.bak"), QStringLiteral("tv.l00"), QStringLiteral("tv.l01") }));
        }
        {
            RuleMessages messages(&usualAnswer);
            EXPECT_EQ(db::JoinDividedFiles(temp, media + QStringLiteral("/tv.l00")), QString());
            EXPECT_FALSE(messages.asked.isEmpty());
            EXPECT_EQ(readAll(temp + QStringLiteral("/tv.lzh")), QByteArray("last month"));
            EXPECT_EQ(namesIn(temp), QStringList { QStringLiteral("tv.lzh") });
        }
    }
}

} // namespace
