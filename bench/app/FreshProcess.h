#pragma once

// Samples taken in a fresh process each: the driver starts a program (this
// one again, or another), the program does its work up to the point being
// measured and reports there through a pipe with its own CPU time, then ends
// on its own. Wall time runs from just before the start of the process to
// the report, so it holds the loading of the program and its libraries as
// the user waits for them; CPU time is the child's user + system time at the
// report (getrusage of the child itself, every thread), so what the child
// does after the report (closing, freeing) counts in neither.

#include "bench/ChildRun.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tvn::bench {

// The environment variable that names the descriptor the child reports on.
inline constexpr const char* kReportFdVariable = "TVN_BENCH_REPORT_FD";

struct ProcessSample {
    double wallMs = 0;
    double cpuMs = 0;
    bool ok = false;
    QString failure;
};

namespace detail {
inline double monotonicMs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

inline void writeReport(const QByteArray& line)
{
    const char* fd = std::getenv(kReportFdVariable);
    if (!fd)
        return;
    const int n = std::atoi(fd);
    const ssize_t written = ::write(n, line.constData(), size_t(line.size()));
    (void)written;
    ::close(n);
}
} // namespace detail

// In the child: the measured work is done.
inline void ReportReady()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    const qint64 us
        = qint64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
    detail::writeReport("ok " + QByteArray::number(us) + '\n');
}

// In the child: the work failed; the driver shows why.
inline void ReportFailure(const QString& why)
{
    QString oneLine = why;
    oneLine.replace(u'\n', u' ');
    detail::writeReport("fail " + oneLine.toUtf8() + '\n');
}

// Starts program with args, waits for its report and for its end.
inline ProcessSample RunFreshProcess(const QString& program, const QStringList& args)
{
    ProcessSample s;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        s.failure = QStringLiteral("pipe: ") + QString::fromLocal8Bit(strerror(errno));
        return s;
    }
    constexpr int kChildFd = 3;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kChildFd); // dup2 clears close-on-exec
    // The child's own output (Qt's and the program's log lines) is not the
    // driver's; TVN_BENCH_CHILD_OUTPUT=1 keeps it.
    if (!std::getenv("TVN_BENCH_CHILD_OUTPUT")) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }

    std::vector<QByteArray> argBytes;
    argBytes.push_back(program.toLocal8Bit());
    for (const QString& a : args)
        argBytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envBytes;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, kReportFdVariable, std::strlen(kReportFdVariable)) != 0)
            envBytes.emplace_back(*e);
    envBytes.push_back(QByteArray(kReportFdVariable) + '=' + QByteArray::number(kChildFd));
    std::vector<char*> envp;
    for (QByteArray& e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const double start = detail::monotonicMs();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        s.failure = QStringLiteral("spawn: ") + QString::fromLocal8Bit(strerror(rc));
        return s;
    }
    QByteArray report;
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
            report.append(buf, n);
            if (report.endsWith('\n'))
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // the child closed the pipe or ended
    }
    s.wallMs = detail::monotonicMs() - start;
    ::close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (report.startsWith("ok ")) {
        s.ok = true;
        s.cpuMs = report.mid(3).trimmed().toDouble() / 1000.0;
    } else if (report.startsWith("fail ")) {
        s.failure = QString::fromUtf8(report.mid(5).trimmed());
    } else {
        s.failure = QStringLiteral("the child ended without a report (status %1)").arg(status);
    }
    return s;
}

} // namespace tvn::bench
