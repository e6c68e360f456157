#pragma once

#include <sqlite3.h>

namespace tvn::test {

// An SQLite VFS that hands everything to the default one ("unix") and can
// make writes and syncs fail as they do on a full or failing disk. While an
// instance lives it is the process's default VFS, so every connection opened
// meanwhile goes through it; close those connections before it goes. One
// instance at a time, driven from one thread.
class FaultVfs {
public:
    // Which files a fault hits.
    enum class Target { Any, MainDb, Journal };

    FaultVfs();
    ~FaultVfs();
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    // From the nth write to target on (1 = the next one), writes fail with rc
    // (SQLITE_FULL, SQLITE_IOERR_WRITE, ...); with once, only that write
    // fails and the disk is then well again.
    void failWrites(int nth, int rc = SQLITE_FULL, Target target = Target::Any, bool once = false);
    // Every sync of target fails with rc.
    void failSyncs(int rc = SQLITE_IOERR_FSYNC, Target target = Target::Any);
    // No more faults.
    void heal();
    // Writes and syncs refused so far.
    int refused() const { return refused_; }
    // Database files opened so far: one for each SQLite connection, each of
    // which reads and parses the file's schema.
    int mainDbOpens() const { return mainDbOpens_; }

    // What the VFS's files call; not for tests.
    void onOpen(int fileKind);
    int onWrite(int fileKind);
    int onSync(int fileKind);

private:
    bool hits(Target target, int fileKind) const;

    sqlite3_vfs* real_;
    sqlite3_vfs vfs_ {};
    Target writeTarget_ = Target::Any;
    int failFromWrite_ = 0;
    int writeRc_ = SQLITE_OK;
    bool once_ = false;
    int writesSeen_ = 0;
    Target syncTarget_ = Target::Any;
    int syncRc_ = SQLITE_OK;
    int refused_ = 0;
    int mainDbOpens_ = 0;
};

} // namespace tvn::test
