#pragma once

// A benchmark's sample in a fresh process: the driver runs a program (most
// often itself again, "/proc/self/exe", with a child mode among its
// arguments), reads what the child writes on its standard output, and
// measures it: wall time from just before the start to the child's end, CPU
// time and peak memory of the child from wait4.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tvn::bench {

struct ChildRun {
    bool ok = false; // the child ended with status 0
    int status = 0;
    std::string out; // its standard output, trailing newlines left out
    double wallMs = 0;
    double cpuMs = 0; // user + system time of the child
    rusage usage {};
};

inline double CpuMsOf(const rusage& ru)
{
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3
        + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// Runs program with args (args[0] is the first argument, not the program's
// name). stderrPath: where the child's standard error goes (appended), or
// the driver's own when empty.
inline ChildRun RunChild(
    const std::string& program, const std::vector<std::string>& args, const std::string& stderrPath = {})
{
    ChildRun r;
    int fds[2];
    if (pipe(fds) != 0)
        return r;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!stderrPath.empty()) {
            const int log = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (log >= 0)
                dup2(log, STDERR_FILENO);
        }
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        std::string self = program;
        argv.push_back(self.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return r;
    }
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        r.out.append(buf, std::size_t(n));
    close(fds[0]);
    wait4(pid, &r.status, 0, &r.usage);
    r.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    r.cpuMs = CpuMsOf(r.usage);
    while (!r.out.empty() && r.out.back() == '\n')
        r.out.pop_back();
    r.ok = WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0;
    return r;
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace tvn::bench
