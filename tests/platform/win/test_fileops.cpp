#include "platform/win/FileOps.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFault.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace tvn;
using namespace tvn::win;
using tvn::test::namesIn;
using tvn::test::readFile;
using tvn::test::writeFile;

namespace {

const QByteArray kOld = "[tvn]\r\nTvnPath=/srv/data.tvn\r\nDailyFee=640\r\n";

// A folder holding one file, a.ini, with the bytes kOld.
class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override { writeFile(path, kOld); }
    // The old file is there byte for byte, and nothing else is.
    void expectOldFileAlone() const
    {
        EXPECT_TRUE(readFile(path) == kOld);
        EXPECT_EQ(namesIn(dir.path()), QStringList { "a.ini" });
    }

    test::TempDir dir;
    const QString path = dir.file("a.ini");
};

TEST_F(SafeFileTest, ReplacesTheFileWholeAndKeepsItsPermissions)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    SafeFile f(path);
    ASSERT_TRUE(f.openForWriting());
    // A file larger than the write buffer, written in pieces.
    const QByteArray piece(40000, 'x');
    EXPECT_EQ(f.write(piece), piece.size());
    EXPECT_EQ(f.write("end"), 3);
    QString error = "unchanged";
    EXPECT_TRUE(f.commitOrCancel(&error));
    EXPECT_EQ(error, "unchanged");
    EXPECT_TRUE(readFile(path) == piece + "end");
    const QFile::Permissions seen = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
        | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(path) & seen, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_EQ(namesIn(dir.path()), QStringList { "a.ini" });
}

TEST_F(SafeFileTest, AFullDiskLeavesTheOldFileAndNoTemporaryFile)
{
    auto faults = test::fullDiskFaults();
    faults.append({ "the third write fails and nobody checked it", { .failWrite = 3 } });
    const QString noSpace = test::noSpaceText();
    for (const auto& [name, fault] : faults) {
        SCOPED_TRACE(name);
        test::WriteFaultScope full(fault);
        SafeFile f(path);
        ASSERT_TRUE(f.openForWriting());
        for (int i = 0; i < 4; ++i)
            f.write("TvnPath=\r\n");
        QString error;
        errno = 0;
        EXPECT_FALSE(f.commitOrCancel(&error));
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(error, noSpace);
        EXPECT_EQ(f.failure(), noSpace);
        expectOldFileAlone();
        // A file that did not exist is not made.
        EXPECT_FALSE(writeFileAtomically(dir.file("new.ini"), kOld, &error));
        expectOldFileAlone();
    }
}

TEST_F(SafeFileTest, AFileDroppedOrCancelledLeavesTheOldOne)
{
    {
        SafeFile f(path);
        ASSERT_TRUE(f.openForWriting());
        f.write(QByteArray(40000, 'x'));
    }
    SafeFile f(path);
    ASSERT_TRUE(f.openForWriting());
    f.write("x");
    f.cancel();
    EXPECT_FALSE(f.commitOrCancel());
    expectOldFileAlone();
}

// A real failure of the system, no seam: with the process's file size
// limited, the buffered bytes cannot all reach the file when they are
// flushed (EFBIG), which is the moment a full disk shows for a small file.
TEST_F(SafeFileTest, ARealFailedFlushIsNotCommitted)
{
    SafeFile f(path);
    ASSERT_TRUE(f.openForWriting());
    ASSERT_EQ(f.write(QByteArray(8000, 'x')), 8000); // held in the write buffer
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool committed = f.commitOrCancel(&error);
    const int failure = errno;
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(committed);
    EXPECT_EQ(failure, EFBIG);
    EXPECT_FALSE(error.isEmpty());
    expectOldFileAlone();
}

} // namespace
