#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/types.h>

namespace tvn::test {

// The file system checks this thread's permissions as those of an ordinary
// user (nobody) while this lives: the tests run as root, whom permission
// bits do not stop. Only the calling thread's file accesses are affected.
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
    ~ThreadMount()
    {
        if (active_)
            umount(path_.constData());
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

// The folder is read-only for everyone, root included, while this lives: a
// read-only bind mount of it onto itself.
class ReadOnlyFolder : public ThreadMount {
public:
    explicit ReadOnlyFolder(const QString& folder)
        : ThreadMount(folder)
    {
        if (!ownNamespace() || mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        active_ = mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        if (!active_)
            umount(path_.constData());
    }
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

} // namespace tvn::test
