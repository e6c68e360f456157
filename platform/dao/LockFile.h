#pragma once

#include <QString>

namespace tvn::dao::detail {

// Exclusive use of a database file across processes: a lock file beside the
// database ("<file>.lck") with open-file-description locks (F_OFD_SETLK).
// One lock per database file and process: this process's shared openings
// hold a read lock on it (counted), an exclusive opening turns it into a write
// lock, and turns it back into a read lock when the last exclusive opening
// closes. Every process that has the file open also keeps its record (host,
// user, process id, time) in the file, so that a refusal names who has it
// open. So this process's own openings go on working while it holds the file
// exclusively, and other processes are refused at once:
//  - shared while another process holds it exclusively: 3006, naming the holder;
//  - exclusive while another process has it open: 3045 (3006 when that
//    process holds it exclusively).
// Every opening of a database file by this program, whatever it is for, holds
// at least the read lock while it is open: so a write lock taken without
// waiting proves that no other process has the file open.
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
    // The write lock for replacing the file, taken without waiting: refused
    // with 3045 while this process has the file open, and with 3006 naming
    // every holder while another process has it open. Until it is released,
    // every opening is refused, this process's own ones too (3045).
    static LockHandle acquireForReplacement(const QString& dbPath);
    void release() noexcept;
    bool held() const { return !path_.isEmpty(); }

private:
    QString path_;
    bool exclusive_ = false;
};

QString lockFilePath(const QString& dbPath);
// True when a session that had the database open ended without closing it:
// a process's record left in the lock file by a process that no longer
// holds it, or a journal beside the file that no live process writes. Seen
// at the first opening of the file by this process (before its own record
// takes a slot) or now; the answer is given once, and the records left
// behind are cleared.
bool takeUncleanEnd(const QString& canonicalDbPath);
// True while this process has the database open (any opening).
bool openedInProcess(const QString& canonicalDbPath);
// Those who have the database open besides this process, by the records in
// its lock file, to stand between は and が in a refusal: with a space either
// side (" PC1 の tanaka（プロセス 123、… から） ", several joined by "、"), or
// "ほかのユーザー" without spaces when none has left a record or the lock
// file cannot be read.
QString holdersOf(const QString& canonicalDbPath);

} // namespace tvn::dao::detail
