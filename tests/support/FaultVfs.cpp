/*
 * Puts a layer between SQLite and its default VFS that passes calls on and can answer writes and
 * syncs with a chosen error code instead. Constructing a FaultVfs fills in its table of functions
 * and registers it as the default. vOpen then sets up each opened file as a wrapper with the
 * default VFS's own file behind it in the same buffer. xWrite and xSync first ask the owning
 * FaultVfs, whose counters and armed codes decide, and forward the call when the answer is
 * SQLITE_OK. The destructor makes the earlier default VFS the default again.
 */
#include "tests/support/FaultVfs.h"

#include <cstddef>
#include <stdexcept>

namespace tvn::test {

namespace {

constexpr const char* kName = "tvn-fault";

// Our file: the methods below, then the default VFS's own file.
struct FaultFile {
    // Has to stay the first member: SQLite holds a pointer to this part, and self() casts that
    // pointer back to the whole struct.
    sqlite3_file base;
    FaultVfs* owner;
    int kind; // the SQLITE_OPEN_* flag that says what the file is for
    // Points into the same allocation, kHeader bytes after this struct, so it is not freed on its
    // own.
    sqlite3_file* real;
};

// The size of our part rounded up to a multiple of 16, so that the default VFS's file behind it
// starts suitably aligned: 32 bytes stay 32, while 40 would become 48.
constexpr int kHeader = int((sizeof(FaultFile) + 15) & ~std::size_t(15));

FaultFile* self(sqlite3_file* f)
{
    return reinterpret_cast<FaultFile*>(f);
}
sqlite3_file* real(sqlite3_file* f)
{
    return self(f)->real;
}
const sqlite3_io_methods* m(sqlite3_file* f)
{
    return real(f)->pMethods;
}

// Closes just the inner file; the wrapper owns nothing else, and SQLite frees the buffer that
// holds both.
int xClose(sqlite3_file* f)
{
    return m(f)->xClose(real(f));
}
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 at)
{
    return m(f)->xRead(real(f), buf, n, at);
}
// A refused write returns before the inner file is touched, so none of its bytes reach the disk.
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at)
{
    if (const int rc = self(f)->owner->onWrite(self(f)->kind))
        return rc;
    return m(f)->xWrite(real(f), buf, n, at);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return m(f)->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags)
{
    if (const int rc = self(f)->owner->onSync(self(f)->kind))
        return rc;
    return m(f)->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return m(f)->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int level)
{
    return m(f)->xLock(real(f), level);
}
int xUnlock(sqlite3_file* f, int level)
{
    return m(f)->xUnlock(real(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return m(f)->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return m(f)->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f)
{
    return m(f)->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    return m(f)->xDeviceCharacteristics(real(f));
}
// The shared memory that WAL mode uses is passed through without asking the owner, so armed faults
// do not affect it.
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return m(f)->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return m(f)->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f)
{
    m(f)->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return m(f)->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out)
{
    return m(f)->xFetch(real(f), at, n, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p)
{
    return m(f)->xUnfetch(real(f), at, p);
}

// One table for each method version the default VFS's file may have.
const sqlite3_io_methods* methodsFor(int version)
{
    static const sqlite3_io_methods v1 { 1, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock,
        xUnlock, xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr };
    static const sqlite3_io_methods v2 { 2, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock,
        xUnlock, xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock,
        xShmBarrier, xShmUnmap, nullptr, nullptr };
    static const sqlite3_io_methods v3 { 3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock,
        xUnlock, xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock,
        xShmBarrier, xShmUnmap, xFetch, xUnfetch };
    return version >= 3 ? &v3 : version == 2 ? &v2 : &v1;
}

// The default VFS's functions must get their own VFS as first argument, not ours, because pAppData
// in ours holds the g_appData pair.
sqlite3_vfs* realOf(sqlite3_vfs* vfs)
{
    return static_cast<sqlite3_vfs*>(static_cast<void**>(vfs->pAppData)[0]);
}
FaultVfs* ownerOf(sqlite3_vfs* vfs)
{
    return static_cast<FaultVfs*>(static_cast<void**>(vfs->pAppData)[1]);
}

int vOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    FaultFile* f = self(file);
    f->owner = ownerOf(vfs);
    // Drops the access flags, so that hits() can compare for equality: SQLITE_OPEN_MAIN_DB |
    // SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE leaves SQLITE_OPEN_MAIN_DB.
    f->kind = flags
        & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL
            | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_SUPER_JOURNAL
            | SQLITE_OPEN_WAL);
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kHeader);
    // Counted before the real open, so an attempt that fails counts too.
    f->owner->onOpen(f->kind);
    sqlite3_vfs* r = realOf(vfs);
    const int rc = r->xOpen(r, name, f->real, flags, outFlags);
    // SQLite calls xClose after a failed open if pMethods is set, so ours stays null whenever the
    // inner file's is null.
    f->base.pMethods = f->real->pMethods ? methodsFor(f->real->pMethods->iVersion) : nullptr;
    return rc;
}
// Deletions are not subject to faults: a journal can still be removed while writes to it are being
// refused.
int vDelete(sqlite3_vfs* v, const char* name, int syncDir)
{
    return realOf(v)->xDelete(realOf(v), name, syncDir);
}
int vAccess(sqlite3_vfs* v, const char* name, int flags, int* out)
{
    return realOf(v)->xAccess(realOf(v), name, flags, out);
}
int vFullPathname(sqlite3_vfs* v, const char* name, int n, char* out)
{
    return realOf(v)->xFullPathname(realOf(v), name, n, out);
}
void* vDlOpen(sqlite3_vfs* v, const char* name)
{
    return realOf(v)->xDlOpen(realOf(v), name);
}
void vDlError(sqlite3_vfs* v, int n, char* out)
{
    realOf(v)->xDlError(realOf(v), n, out);
}
// A function that returns a function pointer: it takes the VFS, the library handle and the
// symbol's name, and answers the symbol's address.
void (*vDlSym(sqlite3_vfs* v, void* h, const char* sym))(void)
{
    return realOf(v)->xDlSym(realOf(v), h, sym);
}
void vDlClose(sqlite3_vfs* v, void* h)
{
    realOf(v)->xDlClose(realOf(v), h);
}
int vRandomness(sqlite3_vfs* v, int n, char* out)
{
    return realOf(v)->xRandomness(realOf(v), n, out);
}
int vSleep(sqlite3_vfs* v, int us)
{
    return realOf(v)->xSleep(realOf(v), us);
}
int vCurrentTime(sqlite3_vfs* v, double* out)
{
    return realOf(v)->xCurrentTime(realOf(v), out);
}
int vGetLastError(sqlite3_vfs* v, int n, char* out)
{
    return realOf(v)->xGetLastError(realOf(v), n, out);
}
int vCurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* out)
{
    return realOf(v)->xCurrentTimeInt64(realOf(v), out);
}

// What pAppData points at: the default VFS at index 0, the FaultVfs at index 1. There is one pair
// per process, hence one instance at a time.
void* g_appData[2];

} // namespace

// The default VFS is looked up before ours is registered; afterwards the lookup would find ours,
// and each forwarded call would call itself without end.
FaultVfs::FaultVfs()
    : real_(sqlite3_vfs_find(nullptr))
{
    if (!real_ || sqlite3_vfs_find(kName))
        throw std::logic_error("FaultVfs: no default VFS, or one FaultVfs is already installed");
    g_appData[0] = real_;
    g_appData[1] = this;
    // Version 2 is the one that adds xCurrentTimeInt64; the later system call hooks stay null.
    vfs_.iVersion = 2;
    // SQLite allocates this many bytes for each file it opens, which has to hold our part and the
    // inner file.
    vfs_.szOsFile = kHeader + real_->szOsFile;
    vfs_.mxPathname = real_->mxPathname;
    vfs_.zName = kName;
    vfs_.pAppData = g_appData;
    vfs_.xOpen = vOpen;
    vfs_.xDelete = vDelete;
    vfs_.xAccess = vAccess;
    vfs_.xFullPathname = vFullPathname;
    vfs_.xDlOpen = vDlOpen;
    vfs_.xDlError = vDlError;
    vfs_.xDlSym = vDlSym;
    vfs_.xDlClose = vDlClose;
    vfs_.xRandomness = vRandomness;
    vfs_.xSleep = vSleep;
    vfs_.xCurrentTime = vCurrentTime;
    vfs_.xGetLastError = vGetLastError;
    vfs_.xCurrentTimeInt64 = vCurrentTimeInt64;
    sqlite3_vfs_register(&vfs_, 1);
}

FaultVfs::~FaultVfs()
{
    // SQLite's list points at vfs_ inside this object, so the entry must go before the object
    // does.
    sqlite3_vfs_unregister(&vfs_);
    // Unregistering the default leaves an arbitrary one in its place.
    sqlite3_vfs_register(real_, 1);
}

// Counting starts afresh with each call, so nth is relative to this moment; refused_ keeps adding
// up. An nth of 0 or less arms nothing.
void FaultVfs::failWrites(int nth, int rc, Target target, bool once)
{
    failFromWrite_ = nth;
    writeRc_ = rc;
    writeTarget_ = target;
    once_ = once;
    writesSeen_ = 0;
}

void FaultVfs::failSyncs(int rc, Target target)
{
    syncRc_ = rc;
    syncTarget_ = target;
}

// Clears just the two values that onWrite() and onSync() test first; the totals of refusals and
// opens remain.
void FaultVfs::heal()
{
    failFromWrite_ = 0;
    syncRc_ = SQLITE_OK;
}

bool FaultVfs::hits(Target target, int fileKind) const
{
    switch (target) {
    case Target::Any:
        return true;
    case Target::MainDb:
        return fileKind == SQLITE_OPEN_MAIN_DB;
    // Matches the main database's rollback journal alone; WAL, temporary and super-journal files
    // are hit by Target::Any.
    case Target::Journal:
        return fileKind == SQLITE_OPEN_MAIN_JOURNAL;
    }
    return false;
}

void FaultVfs::onOpen(int fileKind)
{
    if (fileKind == SQLITE_OPEN_MAIN_DB)
        ++mainDbOpens_;
}

// Writes to files outside the target are not counted. With nth 3, writes 1 and 2 pass and the
// third is refused; the fourth passes if once is set and is refused otherwise.
int FaultVfs::onWrite(int fileKind)
{
    if (failFromWrite_ <= 0 || !hits(writeTarget_, fileKind))
        return SQLITE_OK;
    ++writesSeen_;
    if (writesSeen_ < failFromWrite_ || (once_ && writesSeen_ > failFromWrite_))
        return SQLITE_OK;
    ++refused_;
    return writeRc_;
}

// There is no countdown for syncs: a code other than SQLITE_OK is itself the switch, and it stays
// on until heal() or another failSyncs().
int FaultVfs::onSync(int fileKind)
{
    if (syncRc_ == SQLITE_OK || !hits(syncTarget_, fileKind))
        return SQLITE_OK;
    ++refused_;
    return syncRc_;
}

} // namespace tvn::test
