// tvn-jet-reader: copies the tables of an earlier version's Jet file that
// the import reads into a database file of the program's own engine.
//
//     tvn-jet-reader JET-FILE COPY-FILE TABLE...
//
// The program starts it for every Jet file the user picks and opens the copy
// only when this ends with 0: libmdb reads the file without guarding its own
// memory, so a damaged file may crash or hang this process, never the
// program. The exit codes are those of JetReaderExit.h; for an unreadable
// table its name goes to stdout. Nothing is read from stdin. What it holds
// and what it writes are bounded by the file's size: a memory limit and a
// limit of the copy's size that grow with it make running out of either a
// refusal like any other; a copy stopped by the session's own lower limit
// of file sizes is told as such.

#include "import/jetreader/JetReaderExit.h"
#include "import/jetreader/JetStage.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <new>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The sanitizers reserve address space of their own: under them the reader
// runs without a memory limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TVN_READER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TVN_READER_SANITIZED 1
#endif
#endif

namespace {

// Limits the address space of the process: 512 MB, about ten times what a
// station's file of 1,000 patients takes (under 60 MB), and 16 times the
// file's size, for the largest value a sound file may hold, read, decoded
// and copied.
void limitMemory([[maybe_unused]] const char* jetPath)
{
#ifndef TVN_READER_SANITIZED
    struct stat st { };
    if (stat(jetPath, &st) != 0 || st.st_size < 0)
        return; // the reader answers that the file is missing
    constexpr rlim_t kBase = rlim_t(512) << 20;
    constexpr rlim_t kPerByte = 16;
    if (rlim_t(st.st_size) > (RLIM_INFINITY - kBase) / kPerByte)
        return;
    const rlim_t limit = kBase + rlim_t(st.st_size) * kPerByte;
    const rlimit rl { limit, limit };
    setrlimit(RLIMIT_AS, &rl);
#endif
}

// The most the copy may take for each byte of its source, and at least.
// Sound files stage at 1.0 to 1.2 times their size, and at 1.9 when their
// memos are all CJK text (which grows by half from UTF-16 to UTF-8). The
// worst a sound file can come to is some 4 times: texts of Jet 4's one-byte
// form all beyond ASCII (each character doubles) in values just over half
// a page of the copy, which holds one such value a page. The floor holds
// the copy's own tables and indexes, whatever the source's size.
constexpr rlim_t kStagedPerSourceByte = 8;
constexpr rlim_t kStagedFloor = rlim_t(16) << 20;

// Set when a write went past the budget of staged bytes.
volatile sig_atomic_t stagedPastBudget = 0;

// Set when the budget is the file-size limit the reader was started under:
// its hard limit (ulimit -Hf), lower than the reader's own bound, cannot be
// raised by a process that is not root.
bool budgetInherited = false;

void onFileLimit(int)
{
    stagedPastBudget = 1;
}

// Bounds every file this process writes (the copy, its journal, the
// engine's temporary files) to a multiple of the source's size: a damaged
// file whose values repeat the same bytes (texts spanning each other, rows
// read over one another) would fill the temporary folder. A write past the
// bound fails (the signal it raises is caught, not the process's end) and
// the table being copied is refused. Where the session's hard limit is
// lower, the writes go as far as it lets them and a write past it is the
// session's refusal, not the file's.
void limitStagedBytes(const char* jetPath)
{
    struct stat st { };
    if (stat(jetPath, &st) != 0 || st.st_size < 0)
        return; // the reader answers that the file is missing
    struct sigaction sa { };
    sa.sa_handler = onFileLimit;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGXFSZ, &sa, nullptr) != 0)
        return;
    const rlim_t limit = rlim_t(st.st_size) > (RLIM_INFINITY - 1) / kStagedPerSourceByte
        ? RLIM_INFINITY
        : std::max(kStagedFloor, rlim_t(st.st_size) * kStagedPerSourceByte);
    const rlimit rl { limit, limit };
    if (setrlimit(RLIMIT_FSIZE, &rl) == 0)
        return;
    rlimit inherited {};
    if (getrlimit(RLIMIT_FSIZE, &inherited) != 0 || inherited.rlim_max >= limit)
        return;
    // As much as the hard limit allows (the soft one may be lower).
    inherited.rlim_cur = inherited.rlim_max;
    setrlimit(RLIMIT_FSIZE, &inherited);
    budgetInherited = true;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tvn::import::jetreader;
    // Nothing of the program is this process's business: descriptors it was
    // given beyond the standard three are closed before the file is read.
    close_range(3, ~0U, 0);
    if (argc < 3)
        return kUsage;
    // stdout carries only the answer below: whatever libmdb prints goes to
    // stderr with its warnings.
    const int answer = dup(STDOUT_FILENO);
    if (answer < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return EXIT_FAILURE;
    // Access 97 files keep their texts in the Japanese Windows code page.
    setenv("MDB_JET3_CHARSET", "CP932", 1);
    limitMemory(argv[1]);
    limitStagedBytes(argv[1]);
    StageResult r;
    try {
        QStringList tables;
        for (int i = 3; i < argc; ++i)
            tables << QString::fromUtf8(argv[i]);
        r = StageJetFile(QFile::decodeName(argv[1]), QFile::decodeName(argv[2]), tables);
    } catch (const std::bad_alloc&) {
        return EXIT_FAILURE;
    }
    // The copy's write failed at the budget: the table being copied holds
    // more than its file could, or, under the session's lower limit, the
    // session allows no more.
    if (stagedPastBudget && (r.exit == kDiskFull || r.exit == kCopyFailed))
        r.exit = budgetInherited ? kFileSizeLimit : kTableUnreadable;
    if (r.exit == kTableUnreadable) {
        const QByteArray name = r.table.toUtf8();
        // Without the name the file is refused all the same.
        [[maybe_unused]] const ssize_t written = write(answer, name.constData(), size_t(name.size()));
    }
    return r.exit;
}
