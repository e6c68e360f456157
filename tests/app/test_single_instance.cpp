/*
 * Checks the lock file that lets only one copy of the program run. Guards on the same path compete
 * inside this process and, through a forked child, across processes; tryAcquire reports Acquired,
 * HeldElsewhere or Undecided. The later tests go through AcquireSingleInstance, which uses one
 * guard for the whole program, so they redirect its path and set it back to let the lock go.
 */
#include "app/SingleInstance.h"
#include "tests/support/FileDenials.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tvn::app;
using Result = SingleInstanceGuard::Result;

namespace {

// Runs tryAcquire in a child process and returns what it got.
Result acquireInChild(const QString& path)
{
    // The child hands its result back as its exit status, so the values of Result must fit in
    // eight bits. It leaves by _exit, which keeps it from running the exit handlers and flushing
    // the buffers copied from the test program.
    const pid_t pid = ::fork();
    if (pid == 0) {
        SingleInstanceGuard g(path);
        ::_exit(static_cast<int>(g.tryAcquire()));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return static_cast<Result>(WEXITSTATUS(status));
}

} // namespace

TEST(SingleInstance, SecondGuardIsRefusedUntilTheFirstReleases)
{
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("tavenna.lock"));
    SingleInstanceGuard first(path);
    ASSERT_EQ(first.tryAcquire(), Result::Acquired);
    EXPECT_EQ(first.tryAcquire(), Result::Acquired) << "a guard that holds the lock keeps it";

    SingleInstanceGuard second(path);
    // Refused although both guards live in one process: the lock belongs to the guard, not to the
    // process.
    EXPECT_EQ(second.tryAcquire(), Result::HeldElsewhere);
    EXPECT_EQ(acquireInChild(path), Result::HeldElsewhere) << "another process is refused";

    first.release();
    EXPECT_EQ(acquireInChild(path), Result::Acquired);
    // The child above got the lock too, but its lock ended with the process, so it is free again
    // here.
    EXPECT_EQ(second.tryAcquire(), Result::Acquired);
}

TEST(SingleInstance, LockFileIsUsableByEveryUser)
{
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("tavenna.lock"));
    // A umask of 077 would cut a mode of 0644 down to 0600, so the check below fails unless the
    // guard sets the mode itself.
    const mode_t old = ::umask(077);
    {
        SingleInstanceGuard g(path);
        ASSERT_EQ(g.tryAcquire(), Result::Acquired);
    }
    ::umask(old);
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "readable by others whatever the umask";

    // A lock file the user may only read (another user's when the test runs
    // as root) still locks: the guard needs no write access.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    // Another user needs the execute bit on the folder to reach the file in it at all.
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther);
    // Where permissions do not bind the user, a read-only file proves nothing, so the rest is
    // skipped.
    if (!tvn::test::ordinaryUserIsRefused({ path }))
        GTEST_SKIP() << tvn::test::kPermissionsDoNotStop;
    tvn::test::AsOrdinaryUser user;
    SingleInstanceGuard reader(path);
    EXPECT_EQ(reader.tryAcquire(), Result::Acquired);
    EXPECT_EQ(acquireInChild(path), Result::HeldElsewhere);
}

TEST(SingleInstance, SymbolicLinkIsNotFollowed)
{
    tvn::test::TempDir dir;
    const QString target = dir.file(QStringLiteral("victim"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("data");
    f.close();
    const QString path = dir.file(QStringLiteral("tavenna.lock"));
    ASSERT_TRUE(QFile::link(target, path));
    SingleInstanceGuard g(path);
    // A link is neither a lock won nor one held by another program, hence the third result. The
    // size of 4 shows that the target was not truncated or written.
    EXPECT_EQ(g.tryAcquire(), Result::Undecided);
    EXPECT_EQ(QFileInfo(target).size(), 4);
}

TEST(SingleInstance, ProgramGuardAllowsOnlyTheFirst)
{
    tvn::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("tavenna.lock"));
    setInstanceLockPathForTests(path);
    EXPECT_TRUE(AcquireSingleInstance());
    EXPECT_TRUE(AcquireSingleInstance()) << "the program's own guard is already held";
    EXPECT_EQ(acquireInChild(path), Result::HeldElsewhere);
    // Clearing the path also drops the program's guard; otherwise the guard below could not get
    // the lock.
    setInstanceLockPathForTests({});

    SingleInstanceGuard other(path);
    ASSERT_EQ(other.tryAcquire(), Result::Acquired);
    setInstanceLockPathForTests(path);
    EXPECT_FALSE(AcquireSingleInstance());
}

TEST(SingleInstance, DefaultLockLiesInASharedFolder)
{
    // Both places are outside any user's home, so programs of different users meet at the same
    // file.
    const QString path = SingleInstanceGuard::defaultLockPath();
    EXPECT_TRUE(path == u"/run/lock/tavenna.lock" || path == u"/tmp/tavenna.lock") << path.toStdString();
}
