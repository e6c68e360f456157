#include "tests/support/FileDenials.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tvn::test {

namespace {

// The file a probe makes in a folder; no test names its own files so.
constexpr const char* kProbe = "/.tvn-write-probe";

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeWhole(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool writeProcFile(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = writeWhole(fd, text);
    const int error = errno;
    ::close(fd);
    errno = error;
    return written;
}

// In the child: a mount namespace of its own (through a user namespace of
// its own where the process may not make one alone), in which folder is
// mounted read-only. "" when that took effect, else why not.
QString makeReadOnly(const QByteArray& folder)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const int mountError = errno;
        const QByteArray uid = QByteArray::number(::getuid());
        const QByteArray gid = QByteArray::number(::getgid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return QStringLiteral(
                "the system allows this user no mount namespace (%1) and no user namespace (%2)")
                .arg(systemText(mountError), systemText(errno));
        // The user's ids keep their values inside, and the files their owners.
        if (!writeProcFile("/proc/self/setgroups", "deny")
            || !writeProcFile("/proc/self/uid_map", uid + ' ' + uid + " 1")
            || !writeProcFile("/proc/self/gid_map", gid + ' ' + gid + " 1"))
            return QStringLiteral("the user's ids could not be mapped into a user namespace (%1)")
                .arg(systemText(errno));
    }
    const auto failed = [](const char* step) {
        return QStringLiteral("%1 failed in a namespace of the test's own (%2)")
            .arg(QString::fromLatin1(step), systemText(errno));
    };
    // The mounts made here reach no other namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("making the mounts private");
    if (::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0)
        return failed("the bind mount of the folder");
    // The remount keeps the flags of the mount the folder lies on: a user
    // namespace may not clear them.
    struct statvfs fs { };
    if (::statvfs(folder.constData(), &fs) != 0)
        return failed("reading the folder's mount flags");
    unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
    const struct {
        unsigned long seen;
        unsigned long kept;
    } locked[] = { { ST_NOSUID, MS_NOSUID }, { ST_NODEV, MS_NODEV }, { ST_NOEXEC, MS_NOEXEC },
        { ST_NOATIME, MS_NOATIME }, { ST_NODIRATIME, MS_NODIRATIME }, { ST_RELATIME, MS_RELATIME } };
    for (const auto& flag : locked)
        flags |= (fs.f_flag & flag.seen) ? flag.kept : 0;
    if (::mount(nullptr, folder.constData(), nullptr, flags, nullptr) != 0)
        return failed("remounting the folder read-only");
    const QByteArray probe = folder + kProbe;
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
        return QStringLiteral("a file could still be made in the folder mounted read-only");
    }
    if (errno != EROFS)
        return QStringLiteral("making a file in the folder mounted read-only failed otherwise (%1)")
            .arg(systemText(errno));
    return {};
}

// In the child: writes past bytes in any file fail with EFBIG instead of
// ending the process. "" (it always takes effect).
QString limitFileSizes(qint64 bytes)
{
    struct sigaction sa { };
    sa.sa_handler = [](int) {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    const rlimit limit { rlim_t(bytes), rlim_t(bytes) };
    if (::sigaction(SIGXFSZ, &sa, nullptr) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return QStringLiteral("the limit of file sizes could not be set (%1)").arg(systemText(errno));
    return {};
}

// In the child: from now on every call of the system call nr whose third
// argument (a read's count) is at least fromCount fails with error. "" when
// that took effect, else why not (what names the call).
QString failCalls(int nr, int error, quint32 fromCount, const char* what)
{
#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
    constexpr quint32 arch = AUDIT_ARCH_X86_64;
#else
    constexpr quint32 arch = AUDIT_ARCH_AARCH64;
#endif
    // The third argument's words, low first on these little-endian machines.
    constexpr quint32 countLow = offsetof(seccomp_data, args) + 2 * sizeof(quint64);
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, quint32(nr), 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, countLow + sizeof(quint32)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, countLow),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, fromCount, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (quint32(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program { static_cast<unsigned short>(std::size(filter)), filter };
    // Without privileges to gain, an ordinary user may install a filter.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
        || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0)
        return QStringLiteral("the system allows no seccomp filter to make %1 fail (%2)")
            .arg(QLatin1String(what), systemText(errno));
    return {};
#else
    Q_UNUSED(nr);
    Q_UNUSED(error);
    Q_UNUSED(fromCount);
    return QStringLiteral("the test has no seccomp filter for this machine's architecture (%1)")
        .arg(QLatin1String(what));
#endif
}

// The reads that withFailingReads() makes fail: those of 64 KiB or more,
// as the copies of a database file read it; SQLite reads a page at a time.
constexpr quint32 kLargeRead = 64 * 1024;

// The child's part: makes its condition (prepare answers why it could not,
// "" when it did), runs work and sends the parent why the condition could
// not be made, then each failed check of work (file, line, message).
[[noreturn]] void runChild(
    int out, const std::function<QString()>& prepare, const std::function<void()>& work)
{
    QByteArray answer;
    QDataStream stream(&answer, QIODevice::WriteOnly);
    const QString notMade = prepare();
    stream << notMade;
    if (notMade.isEmpty()) {
        ::testing::TestPartResultArray results;
        {
            const ::testing::ScopedFakeTestPartResultReporter catcher(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            work();
        }
        for (int i = 0; i < results.size(); ++i) {
            const ::testing::TestPartResult& result = results.GetTestPartResult(i);
            if (result.failed())
                stream << QString::fromUtf8(result.file_name() ? result.file_name() : "unknown file")
                       << qint32(result.line_number()) << QString::fromUtf8(result.message());
        }
    }
    const bool sent = writeWhole(out, answer);
    std::fflush(nullptr);
    ::_exit(sent ? 0 : 1);
}

// Whether this thread is refused writing to path (see ordinaryUserIsRefused).
bool refused(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st { };
    const bool folder = ::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode);
    const QByteArray opened = folder ? name + kProbe : name;
    const int fd = ::open(
        opened.constData(), folder ? O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC : O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EACCES;
    ::close(fd);
    if (folder)
        ::unlink(opened.constData());
    return false;
}

} // namespace

bool ordinaryUserIsRefused(std::initializer_list<QString> paths)
{
    const AsOrdinaryUser user;
    for (const QString& path : paths) {
        if (!refused(path))
            return false;
    }
    return true;
}

namespace {

// Runs work in a child process that first makes its condition (prepare);
// condition names it in a failure of the child.
ChildRun inChild(
    const char* condition, const std::function<QString()>& prepare, const std::function<void()>& work)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2: " << std::strerror(errno);
        return { true, {} };
    }
    // What this process printed so far is not printed again by the child.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        runChild(fds[1], prepare, work);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        ::close(fds[0]);
        return { true, {} };
    }
    QByteArray answer;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(2);
    bool timedOut = false;
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready { fds[0], POLLIN, 0 };
        const int polled = left > 0 ? ::poll(&ready, 1, int(left)) : 0;
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0)
            timedOut = true;
        if (polled <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, n);
    }
    ::close(fds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }

    QDataStream stream(answer);
    QString notMade;
    stream >> notMade;
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || stream.status() != QDataStream::Ok) {
        ADD_FAILURE() << "the child " << condition << " gave no answer"
                      << (timedOut ? " within two minutes" : "") << " (wait status " << status << ")";
        return { true, {} };
    }
    if (!notMade.isEmpty())
        return { false, notMade.toStdString() };
    while (!stream.atEnd()) {
        QString file;
        qint32 line = 0;
        QString message;
        stream >> file >> line >> message;
        ADD_FAILURE_AT(file.toUtf8().constData(), line) << message.toStdString();
    }
    return { true, {} };
}

} // namespace

ChildRun inReadOnlyFolder(const QString& folder, const std::function<void()>& work)
{
    ChildRun run = inChild(
        "with the read-only folder", [name = QFile::encodeName(folder)] { return makeReadOnly(name); }, work);
    if (!run.made)
        run.notMade = "the folder could not be made read-only: " + run.notMade;
    return run;
}

void underFileSizeLimit(qint64 bytes, const std::function<void()>& work)
{
    const ChildRun run = inChild(
        "under the limit of file sizes", [bytes] { return limitFileSizes(bytes); }, work);
    if (!run.made)
        ADD_FAILURE() << run.notMade;
}

ChildRun withFailingSyncs(int error, const std::function<void()>& work)
{
    // fsync's third argument is whatever its register held: every count.
    return inChild(
        "with failing syncs", [error] { return failCalls(__NR_fsync, error, 0, "fsync"); }, work);
}

ChildRun withFailingReads(int error, const std::function<void(const std::function<void()>& failReads)>& work)
{
    // A filter that fails only reads of nearly 4 GiB or more, which nothing
    // asks for, shows before work runs that the system lets the child
    // install the one that fails the large reads.
    return inChild(
        "with failing reads", [] { return failCalls(__NR_read, EIO, UINT32_MAX, "read"); },
        [error, &work] {
            work([error] {
                const QString notMade = failCalls(__NR_read, error, kLargeRead, "read");
                if (!notMade.isEmpty())
                    ADD_FAILURE() << notMade.toStdString();
            });
        });
}

} // namespace tvn::test
