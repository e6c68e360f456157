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

// The folder is read-only for everyone, root included, while this lives: a
// read-only bind mount of it onto itself, in a mount namespace of the
// calling thread's own, which no other process sees. active() is false
// where the sandbox allows no mount namespace.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder)
        : path_(QFile::encodeName(folder))
    {
        // Once for the thread: a namespace of its own whose mounts do not
        // reach the system's.
        static thread_local const bool own
            = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!own || mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        active_ = mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        if (!active_)
            umount(path_.constData());
    }
    ~ReadOnlyFolder()
    {
        if (active_)
            umount(path_.constData());
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool active() const { return active_; }

private:
    QByteArray path_;
    bool active_ = false;
};

} // namespace tvn::test
