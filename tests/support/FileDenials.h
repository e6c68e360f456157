#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <initializer_list>
#include <sched.h>
#include <string>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/types.h>

namespace tvn::test {

// The file system checks this thread's permissions as those of an ordinary
// user (nobody) while this lives: run as root, whom permission bits do not
// stop, the thread acts as nobody, and the files the test made are another
// user's to it. Run as an ordinary user, the thread is one already and this
// changes nothing; the test's own files are then the user's, so a file the
// user may not write has no write permission for its owner either. Only the
// calling thread's file accesses are affected (and a child it forks).
class AsOrdinaryUser {
public:
    AsOrdinaryUser()
        : savedUser_(setfsuid(kNobody))
        , savedGroup_(setfsgid(kNobody))
    {
    }
    ~AsOrdinaryUser()
    {
        setfsgid(savedGroup_);
        setfsuid(savedUser_);
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    int savedUser_;
    int savedGroup_;
};

// A mount on a folder in a mount namespace of the calling thread's own,
// which no other process sees and whose mounts do not reach the system's;
// undone when this goes. active() is false where the sandbox allows no mount
// namespace.
class ThreadMount {
public:
    ThreadMount(const ThreadMount&) = delete;
    ThreadMount& operator=(const ThreadMount&) = delete;
    bool active() const { return active_; }

protected:
    explicit ThreadMount(const QString& folder)
        : path_(QFile::encodeName(folder))
    {
    }
    // Detached even while a file on it is still open (a connection the
    // database layer keeps), so that the folder is the test's own again.
    ~ThreadMount()
    {
        if (active_)
            umount2(path_.constData(), MNT_DETACH);
    }
    // Whether the thread has its namespace, made at the first call.
    static bool ownNamespace()
    {
        static thread_local const bool own
            = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return own;
    }

    QByteArray path_;
    bool active_ = false;
};

// The folder is an empty disk of the given size while this lives (what was
// in it is hidden meanwhile): a file system in memory mounted on it.
class SmallDisk : public ThreadMount {
public:
    SmallDisk(const QString& folder, qint64 bytes)
        : ThreadMount(folder)
    {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        active_ = ownNamespace()
            && mount("tvn-small-disk", path_.constData(), "tmpfs", 0, options.constData()) == 0;
    }
};

// Whether the ordinary user (as AsOrdinaryUser makes this thread) is
// refused writing to every one of paths for want of permission (EACCES): an
// existing file is not opened for writing, and no file is made in a folder
// (one that was made is removed again). A test checks it before it expects
// the message of such a refusal: root without CAP_SETUID, or a user keeping
// CAP_DAC_OVERRIDE, is not stopped by permission bits.
bool ordinaryUserIsRefused(std::initializer_list<QString> paths);

// What a test skipping the cases of a refused user tells, where
// ordinaryUserIsRefused() found that permission bits do not stop this run.
inline constexpr const char* kPermissionsDoNotStop
    = "file permissions do not stop this run (root without CAP_SETUID, or CAP_DAC_OVERRIDE kept), "
      "so the cases of a user refused writing were not run";

// How a run in a child process under a condition of its own went
// (inReadOnlyFolder(), underFileSizeLimit(), withFailingSyncs(),
// withFailingReads()).
struct ChildRun {
    // False where the child could not make its condition (the folder
    // read-only, the failing call): the test skips, telling notMade (which
    // says so, and why).
    bool made = false;
    std::string notMade;
};

// Runs work in a child process in which folder is read-only for everyone,
// root included: a read-only bind mount of it onto itself, in a mount
// namespace of the child's own that no other process sees. Root gets one
// through CAP_SYS_ADMIN; an ordinary user, or root without it (as in a
// container), through a user namespace of the child's own (the user's ids
// keep their values in it), where the system allows one. The child first
// checks that no file can be made in the folder (EROFS). The checks that fail in work are failures of
// the calling test, at their own lines; the files work wrote stay, the mount
// ends with the child. Waits at most two minutes for the child.
ChildRun inReadOnlyFolder(const QString& folder, const std::function<void()>& work);

// Runs work in a child process under a limit of file sizes of bytes (the
// session's ulimit -f), with SIGXFSZ caught as the program catches it
// (app::InstallProgramServices): a write past the limit fails with EFBIG.
// Checks and waiting as inReadOnlyFolder(); the limit can always be made.
void underFileSizeLimit(qint64 bytes, const std::function<void()>& work);

// Runs work in a child process in which every fsync fails with error (a
// seccomp filter answers the system call so), as a disk that is full or
// failing shows it when a file's data is forced out. SQLite syncs with
// fdatasync, which is left alone. Checks and waiting as inReadOnlyFolder().
ChildRun withFailingSyncs(int error, const std::function<void()>& work);

// Runs work in a child process in which, once work has called failReads,
// every read of a file in pieces of 64 KiB or more (as the copies of a
// database file read it; SQLite's reads of a page are left alone) fails
// with error (a seccomp filter answers the system call so), as a disk that
// fails part-way through a run shows it. Checks and waiting as
// inReadOnlyFolder().
ChildRun withFailingReads(int error, const std::function<void(const std::function<void()>& failReads)>& work);

} // namespace tvn::test
