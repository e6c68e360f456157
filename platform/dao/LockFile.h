#pragma once

#include <QString>

namespace tvn::dao::detail {

// Exclusive use of a database file across processes: a lock file beside the
// database ("<file>.lck") with an open-file-description lock (F_OFD_SETLK).
// One lock per database file and process: this process's shared openings
// hold a read lock on it (counted), an exclusive opening turns it into a write
// lock and writes the holder (host, user, process id, time) into the file, and
// turns it back into a read lock when the last exclusive opening closes. So
// this process's own openings go on working while it holds the file
// exclusively, and other processes are refused at once:
//  - shared while another process holds it exclusively: 3006, naming the holder;
//  - exclusive while another process has it open: 3045 (3006 when that
//    process holds it exclusively).
// A lock file left by a killed process holds no lock and is overwritten. The
// file is never deleted: deleting it would let two processes lock two
// different files of the same name.
class LockHandle {
public:
    LockHandle() = default;
    ~LockHandle() { release(); }
    LockHandle(LockHandle&& o) noexcept;
    LockHandle& operator=(LockHandle&& o) noexcept;
    LockHandle(const LockHandle&) = delete;
    LockHandle& operator=(const LockHandle&) = delete;

    // dbPath must be the canonical path of an existing file. Throws Error.
    static LockHandle acquire(const QString& dbPath, bool exclusive, bool readOnly);
    void release() noexcept;
    bool held() const { return !path_.isEmpty(); }

private:
    QString path_;
    bool exclusive_ = false;
};

QString lockFilePath(const QString& dbPath);
// True while this process has the database open (any opening).
bool openedInProcess(const QString& canonicalDbPath);

} // namespace tvn::dao::detail
