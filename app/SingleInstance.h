#pragma once

#include <QString>

namespace tvn::app {

// One running program per computer, whoever starts it. The guard holds an
// exclusive flock on a lock file in a folder every user can write to
// (/run/lock, else /tmp); the kernel drops the lock when the process ends,
// however it ends, so a crashed program never blocks the next start.
//
// The file is created readable by everyone and opened read-only (flock needs
// no write access), so a program started by another user finds the same
// lock. It is opened without O_CREAT when it exists (a sticky folder refuses
// O_CREAT on another user's file) and never through a symbolic link.
class SingleInstanceGuard {
public:
    explicit SingleInstanceGuard(QString lockPath = defaultLockPath());
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    enum class Result {
        Acquired, // this is the only running program
        HeldElsewhere, // another program holds the lock
        Undecided, // the lock file could not be used; the start goes on
    };
    Result tryAcquire();
    bool held() const { return fd_ >= 0; }
    void release();
    const QString& lockPath() const { return path_; }

    // "/run/lock/tavenna.lock" when /run/lock is a folder, else "/tmp/tavenna.lock".
    static QString defaultLockPath();

private:
    QString path_;
    int fd_ = -1;
};

// The program's own guard: acquired once and held until the process ends.
// False only when another running program holds the lock.
bool AcquireSingleInstance();
// Test seam: the lock file the program's guard uses ("" returns to the
// default); releases a guard already held.
void setInstanceLockPathForTests(const QString& path);

} // namespace tvn::app
