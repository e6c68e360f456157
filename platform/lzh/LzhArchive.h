#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class QIODevice;

namespace tvn::lzh {

// One entry of an LZH archive as its header describes it.
struct Entry {
    QByteArray method; // "-lh5-", "-lh0-", "-lhd-" (a folder), ...
    int headerLevel = 0; // 0, 1 or 2
    QString path; // stored folders and name, joined with "/"
    QString fileName; // the last part of path
    bool directory = false;
    bool safe = false; // relative, no "..", a usable file name: may be written below a folder
    quint64 packedSize = 0;
    quint64 originalSize = 0;
    std::uint16_t crc = 0; // CRC-16 of the original data
    QDateTime modified; // invalid when the header holds no usable time
    qint64 headerOffset = 0; // where the header starts in the archive
    qint64 dataOffset = 0; // where the packed data starts
};

// Walks the headers of an archive held by a random-access device and unpacks
// single entries. Every failure is one of the archiver's codes (LzhError.h).
class ArchiveReader {
public:
    explicit ArchiveReader(QIODevice& archive);

    // Reads the next header into *entry. Answers 0 with atEnd() set after the
    // last entry (at the end mark or the end of the device), or a code.
    int next(Entry* entry);
    bool atEnd() const { return atEnd_; }

    // Unpacks the data of entry into out and checks its size and CRC. On a
    // failure out may hold part of the data; callers write to a file they
    // can discard.
    int extract(const Entry& entry, QIODevice& out);

private:
    QIODevice& dev_;
    qint64 nextHeader_ = 0;
    bool first_ = true;
    bool atEnd_ = false;
};

struct Result {
    int code = 0; // 0 or the archiver's code
    QStringList files; // files written (extraction) or names packed
    QString failedEntry; // the entry or file the code is about, when there is one
};

// The entries of the archive at path.
int listArchive(const QString& archivePath, QList<Entry>* entries);

// Extracts the entries whose file name matches one of patterns ("*" and "?",
// case-insensitive; a pattern with a folder part is matched against the whole
// stored path; no pattern matches every file) into destFolder, without their
// stored folders. The folder is created when missing. Each file is written
// to a temporary file beside it and renamed into place only when its size and
// CRC are right, so a failure leaves no partial file. An entry whose stored
// path is absolute, holds "..", or names no usable file is not written: the
// extraction stops with HeaderBroken and names it in failedEntry. Extraction
// also stops at the first other failure; files already written stay.
Result extractArchive(const QString& archivePath, const QString& destFolder, const QStringList& patterns);

// Packs files (each under its file name without folders, in CP932) into the
// archive with -lh5- (stored as -lh0- when that is not smaller), with headers
// of headerLevel (0, 1 or 2). An existing archive keeps its other entries; an
// entry of the same name is replaced. The archive is written beside the target
// and renamed over it, so a failure leaves the old archive as it was.
Result addToArchive(const QString& archivePath, const QStringList& files, int headerLevel = 2);

// True when name matches the wildcard pattern ("*", "?"), ignoring case.
bool wildcardMatch(QStringView pattern, QStringView name);

} // namespace tvn::lzh
