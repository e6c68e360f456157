#include "platform/win/FileOps.h"
#include "tests/support/FileDenials.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFault.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>

using namespace tvn;
using namespace tvn::win;
using tvn::test::namesIn;
using tvn::test::readFile;
using tvn::test::writeFile;

namespace {

const QByteArray kOld = "[tvn]\r\nTvnPath=/srv/data.tvn\r\nDailyFee=640\r\n";

// A write past the session's limit of file sizes, as every writer tells it.
const QString kFileSizeLimit = QStringLiteral(
    "このセッション（システム）のファイルサイズの上限（ulimit）のため、書き込めませんでした。"
    "ディスクやファイルが壊れているのではありません。上限を引き上げてから、もう一度実行してください。");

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

// The causes staff can act on, as the file layer tells them whatever the
// system's locale.
const QString kNoFolder = QStringLiteral("指定されたフォルダーが見つかりません。");
const QString kFileAsFolder = QStringLiteral("パスの途中にフォルダーではなくファイルがあります。");
const QString kNameTooLong = QStringLiteral("ファイル名またはパスが長すぎます。");
const QString kNoPermission = QStringLiteral("この場所に書き込む権限がありません。");
const QString kReadOnly = QStringLiteral("読み取り専用の場所です。");

// A file that cannot be made where the user asked, for real (no seam): the
// cause is told in Japanese, by every writer of the layer, and nothing is
// left behind; an old file the user may not write, in a folder the user may
// not write to, is kept.
TEST_F(SafeFileTest, AFileThatCannotBeMadeIsToldWhyInJapanese)
{
    // A folder the user may not write to, holding an old file no one may
    // write (another user's when the test runs as root), in one the user
    // may enter.
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther);
    const QString locked = dir.file("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    writeFile(locked + "/b.ini", kOld);
    ASSERT_TRUE(
        QFile::setPermissions(locked + "/b.ini", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(locked,
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther));
    const bool userRefused = test::ordinaryUserIsRefused({ locked, locked + "/b.ini" });
    const struct {
        const char* name;
        QString path;
        int error;
        QString reason;
        bool asUser = false;
    } cases[] = {
        { "a folder that does not exist", dir.file("none/b.ini"), ENOENT, kNoFolder },
        { "a file where a folder should be", dir.file("a.ini/b.ini"), ENOTDIR, kFileAsFolder },
        { "a name too long", dir.file(QString(300, u'x') + ".ini"), ENAMETOOLONG, kNameTooLong },
        { "a new file in a folder the user may not write to", locked + "/c.ini", EACCES, kNoPermission,
            true },
        { "an old file the user may not write, in a folder the user may not write to", locked + "/b.ini",
            EACCES, kNoPermission, true },
    };
    for (const auto& c : cases) {
        if (c.asUser && !userRefused)
            continue;
        SCOPED_TRACE(c.name);
        std::optional<test::AsOrdinaryUser> user;
        if (c.asUser)
            user.emplace();
        const auto expectRefused = [&](const char* writer, const std::function<bool(QString*)>& write) {
            QString error;
            errno = 0;
            EXPECT_FALSE(write(&error)) << writer;
            EXPECT_EQ(errno, c.error) << writer;
            EXPECT_EQ(error, c.reason) << writer;
        };
        expectRefused(
            "writeFileAtomically", [&](QString* error) { return writeFileAtomically(c.path, "new", error); });
        expectRefused(
            "writeScratchFile", [&](QString* error) { return writeScratchFile(c.path, "new", error); });
        user.reset();
        EXPECT_TRUE(readFile(locked + "/b.ini") == kOld);
        EXPECT_EQ(namesIn(locked), QStringList { "b.ini" });
        EXPECT_TRUE(readFile(path) == kOld);
        EXPECT_EQ(namesIn(dir.path()), (QStringList { "a.ini", "locked" }));
    }
    // Open again, for the folder's removal by a user who is its owner.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!userRefused)
        GTEST_SKIP() << test::kPermissionsDoNotStop;
}

// The file is written, but its folder changes before the commit: the
// rename over the path fails, for real, and its cause is told in Japanese;
// the path is not made.
TEST_F(SafeFileTest, ACommitThatCannotPutTheFileInPlaceIsToldWhyInJapanese)
{
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther);
    const QString folder = dir.file("sub");
    const QString moved = dir.file("moved");
    const struct {
        const char* name;
        std::function<void()> change;
        int error;
        QString reason;
        bool asUser = false;
    } cases[] = {
        { "the folder moved away", [&] { ASSERT_TRUE(QDir().rename(folder, moved)); }, ENOENT, kNoFolder },
        { "a file put where the folder was",
            [&] {
                ASSERT_TRUE(QDir().rename(folder, moved));
                writeFile(folder, "x");
            },
            ENOTDIR, kFileAsFolder },
        { "the folder no longer open to the user",
            [&] { ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner)); }, EACCES,
            kNoPermission, true },
    };
    bool userRefused = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkdir(folder));
        QString error;
        {
            SafeFile f(folder + "/a.ini");
            ASSERT_TRUE(f.openForWriting(&error)) << error.toStdString();
            ASSERT_EQ(f.write(kOld), kOld.size());
            c.change();
            if (c.asUser && !test::ordinaryUserIsRefused({ folder })) {
                userRefused = false;
            } else {
                std::optional<test::AsOrdinaryUser> user;
                if (c.asUser)
                    user.emplace();
                errno = 0;
                EXPECT_FALSE(f.commitOrCancel(&error));
                EXPECT_EQ(errno, c.error);
                EXPECT_EQ(error, c.reason);
                EXPECT_EQ(f.failure(), c.reason);
            }
        }
        EXPECT_FALSE(QFile::exists(folder + "/a.ini"));
        // Open again, for the folder's removal by a user who is its owner.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(moved).removeRecursively();
        QFile::remove(folder);
        QDir(folder).removeRecursively();
    }
    if (!userRefused)
        GTEST_SKIP() << test::kPermissionsDoNotStop;
}

// A folder read-only for everyone, root included (a read-only mount): no
// file is made in it, an old one is kept, and the cause is told in Japanese.
TEST_F(SafeFileTest, AReadOnlyFolderIsToldInJapanese)
{
    const test::ChildRun run = test::inReadOnlyFolder(dir.path(), [&] {
        for (const QString& name : { QStringLiteral("a.ini"), QStringLiteral("b.ini") }) {
            SCOPED_TRACE(name.toStdString());
            QString error;
            errno = 0;
            EXPECT_FALSE(writeFileAtomically(dir.file(name), "new", &error));
            EXPECT_EQ(errno, EROFS);
            EXPECT_EQ(error, kReadOnly);
            errno = 0;
            EXPECT_FALSE(writeScratchFile(dir.file(name), "new", &error));
            EXPECT_EQ(errno, EROFS);
            EXPECT_EQ(error, kReadOnly);
        }
    });
    if (!run.made)
        GTEST_SKIP() << run.notMade;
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
    EXPECT_EQ(error, kFileSizeLimit);
    expectOldFileAlone();
}

// A cause without words of its own is told in Japanese with its number,
// never in the system's text, which comes in the process's language
// ("Input/output error" under C.UTF-8); one that set no errno by the
// call's own text.
TEST(FileErrorText, EveryCauseIsToldInJapanese)
{
    const struct {
        int error;
        FileUse use;
        QString text;
    } cases[] = {
        { EFBIG, FileUse::Writing, kFileSizeLimit },
        { EIO, FileUse::Writing,
            QStringLiteral("ファイルの読み書きでシステムのエラーが発生しました。（エラー番号 5）") },
        { EISDIR, FileUse::Reading, QStringLiteral("ファイルではなく、フォルダーが指定されています。") },
        { ELOOP, FileUse::Writing,
            QStringLiteral("ファイルの読み書きでシステムのエラーが発生しました。（エラー番号 40）") },
        { 0, FileUse::Writing, QStringLiteral("the call's own text") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(fileErrorText(c.error, c.use, QStringLiteral("the call's own text")), c.text);
    }
}

} // namespace
