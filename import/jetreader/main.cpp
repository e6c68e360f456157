// tvn-jet-reader: copies the tables of an earlier version's Jet file that
// the import reads into a database file of the program's own engine.
//
//     tvn-jet-reader JET-FILE COPY-FILE TABLE...
//
// The program starts it for every Jet file the user picks and opens the copy
// only when this ends with 0: libmdb reads the file without guarding its own
// memory, so a damaged file may crash or hang this process, never the
// program. The exit codes are those of JetReaderExit.h; for an unreadable
// table its name goes to stdout. Nothing is read from stdin.

#include "import/jetreader/JetReaderExit.h"
#include "import/jetreader/JetStage.h"

#include <QFile>
#include <QStringList>
#include <cstdlib>
#include <unistd.h>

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
    QStringList tables;
    for (int i = 3; i < argc; ++i)
        tables << QString::fromUtf8(argv[i]);
    const StageResult r = StageJetFile(QFile::decodeName(argv[1]), QFile::decodeName(argv[2]), tables);
    if (r.exit == kTableUnreadable) {
        const QByteArray name = r.table.toUtf8();
        // Without the name the file is refused all the same.
        [[maybe_unused]] const ssize_t written = write(answer, name.constData(), size_t(name.size()));
    }
    return r.exit;
}
