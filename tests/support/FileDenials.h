#pragma once

#include <QString>
#include <functional>
#include <initializer_list>
#include <string>
#include <sys/fsuid.h>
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

// How inReadOnlyFolder() went.
struct ReadOnlyRun {
    // False where the folder could not be made read-only: the test skips,
    // telling notMade (which says so, and why).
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
ReadOnlyRun inReadOnlyFolder(const QString& folder, const std::function<void()>& work);

} // namespace tvn::test
