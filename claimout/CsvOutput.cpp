/*
 * Turns the data lines of a work set into numbered output records, in one file or spread over
 * volumes, and finds and checks the place they go to. The lines read from the work files go to one
 * of two writers, which share the control record layout: one makes a single file in one call, the
 * other keeps its position between calls and writes one volume per call. Both build the content in
 * memory before they touch the disk. Listing and refreshing removable volumes draw on one
 * replaceable reader, so a reader set by a test governs both.
 */
#include "claimout/CsvOutput.h"

#include "platform/types/Era.h"
#include "platform/types/Sjis.h"
#include "platform/win/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <cerrno>

namespace tvn::claimout {

QChar CsvMediumLetter(int medium)
{
    switch (medium) {
    case 0:
        return u'f';
    case 1:
        return u'm';
    case 3:
        return u'i';
    default:
        return u'd';
    }
}

QChar CsvMediumCode(int medium)
{
    switch (medium) {
    case 0:
        return u'4';
    case 1:
        return u'2';
    case 3:
        return u'7';
    default:
        return u'1';
    }
}

// Only a medium that reports exactly kFloppyBytes is split; any other size counts as one. The
// division rounds up: 1000000 bytes give 1, 1000001 give 2 and 2500000 give 3.
int FloppiesNeeded(qint64 totalBytes, qint64 EstSize)
{
    if (totalBytes == kFloppyBytes && EstSize > kSplitVolumeBytes)
        return int((EstSize + kSplitVolumeBytes - 1) / kSplitVolumeBytes);
    return 1;
}

namespace {
QString csvTwo(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QByteArray csvNine(qint64 n)
{
    return QByteArray::number(n).rightJustified(9, '0');
}

// Skips the opening quote, so a line whose first field is "8211" gives 821.
QByteArray dataKindOf(const QByteArray& line)
{
    return line.mid(1, 3);
}
} // namespace

std::optional<QString> CsvOutputPath(const QString& folder, int medium, const QDate& today)
{
    const QString stem = QString(CsvMediumLetter(medium)) + csvTwo(eraYear(today)) + csvTwo(today.month());
    const QDir dir(folder);
    // The first gap is taken: with a and c present the new file gets b. The name is not reserved
    // and counts as taken only once a file stands there.
    for (char c = 'a'; c <= 'z'; ++c) {
        const QString path = dir.filePath(stem + QChar(c) + QStringLiteral(".csv"));
        if (!QFileInfo::exists(path))
            return path;
    }
    return std::nullopt;
}

QString CsvSplitFileName(const QDate& today)
{
    // A date for which eraOf finds no era gets the letter H. No running letter is added, so
    // outputs of the same month share one name.
    const Era* era = eraOf(today);
    return QString(era ? era->letter : QChar(u'H')) + csvTwo(eraYear(today)) + csvTwo(today.year() % 100)
        + csvTwo(today.month()) + QStringLiteral(".csv");
}

QByteArray CsvControlRecord(qint64 recordNo, int volume, qint64 count, const QByteArray& kind,
    const WorkSetHeader& header, QChar mediumCode)
{
    // The kind is padded or cut to exactly three characters, while the numbers are padded but
    // never cut. The line end is left to the caller.
    QByteArray r = "1," + csvNine(recordNo) + ',' + QByteArray::number(volume).rightJustified(3, '0') + ','
        + csvNine(count) + ",\"" + kind.leftJustified(3, ' ', true) + "\",00,";
    r += toCp932(header.insrNo) + ',' + toCp932(header.pvdNo) + ',' + toCp932(header.prefNo) + ",\""
        + toCp932(QString(mediumCode)) + "\"," + toCp932(header.procYm) + ",000000";
    return r;
}

bool ReadWorkSetLines(const WorkSetPaths& paths, QList<QByteArray>& lines, QString& fault)
{
    lines.clear();
    for (const QString& p : paths.data) {
        // Each file is read into its own list and added only on success. After a failure lines
        // still holds the files read before it, so the caller must go by the return value.
        QList<QByteArray> part;
        if (!ReadCp932Lines(p, part, fault))
            return false;
        lines += part;
    }
    return true;
}

bool WriteCsvOneFile(const QString& outPath, const QList<QByteArray>& lines, const WorkSetHeader& header,
    QChar mediumCode, QString& fault, const std::function<void(int)>& progress)
{
    // The control record goes before the first data line, whichever work
    // file it came from.
    QByteArray out;
    // One numbering runs over all three record types: two data lines take 2 and 3, between control
    // record 1 and end record 4.
    qint64 r = 1;
    out += CsvControlRecord(1, 0, lines.size(),
        lines.isEmpty() ? QByteArray("711") : dataKindOf(lines.first()), header, mediumCode);
    out += "\r\n";
    int done = 0;
    for (const QByteArray& line : lines) {
        ++r;
        out += "2," + csvNine(r) + ',' + line + "\r\n";
        // progress is told while the buffer grows, before the file is written, so its last call
        // does not mean that the write succeeded.
        if (progress && (++done % 256 == 0 || done == lines.size()))
            progress(done);
    }
    ++r;
    out += "3," + csvNine(r) + "\r\n";
    return WriteWholeFile(outPath, out, fault);
}

CsvSplitWriter::CsvSplitWriter(QList<QByteArray> lines, WorkSetHeader header, QChar mediumCode)
    : lines_(std::move(lines))
    , header_(std::move(header))
    , mediumCode_(mediumCode)
{
}

// The caller repeats the call while it gets NextVolume and must stop at Done: a further call would
// write a volume without data records and a second end record.
CsvSplitWriter::Step CsvSplitWriter::writeVolume(
    const QString& outPath, QString& fault, const std::function<void(int)>& progress)
{
    // The state moves on only once the volume is on the disk, so that a
    // failed volume is written again from the same line.
    qint64 r = recordNo_ + 1;
    // Numbering goes on across volumes: if the last one ended with record 10002, this control
    // record is 10003.
    const qint64 controlNo = r;
    qsizetype i = next_;
    qint64 bytes = 0;
    QByteArray body;
    QByteArray kind;
    qint64 records = 0;
    bool full = false;
    while (i < lines_.size()) {
        ++r;
        const QByteArray record = "2," + csvNine(r) + ',' + lines_[i];
        if (kind.isEmpty())
            kind = dataKindOf(lines_[i]);
        body += record + "\r\n";
        ++records;
        ++i;
        bytes += record.size();
        if (progress && (i % 256 == 0 || i == lines_.size()))
            progress(int(i));
        // The size is tested after a record is added and leaves out the line ends. With records of
        // 100 bytes, 10000 make exactly 1000000 and do not close the volume; the next one does.
        // The test for remaining lines avoids asking for a further disk that would hold no data.
        if (bytes > kSplitVolumeBytes && i < lines_.size()) {
            full = true;
            break;
        }
    }
    if (!full) {
        ++r;
        body += "3," + csvNine(r) + "\r\n";
    }
    if (kind.isEmpty())
        kind = "711";
    // The control record is made after the body because its count and kind are known only then,
    // but it carries the number set aside before the first data record.
    const QByteArray out
        = CsvControlRecord(controlNo, volume_, records, kind, header_, mediumCode_) + "\r\n" + body;
    if (!WriteWholeFile(outPath, out, fault))
        return Step::Failed;
    next_ = i;
    recordNo_ = r;
    if (!full)
        return Step::Done;
    ++volume_;
    return Step::NextVolume;
}

// Removable volumes --------------------------------------------------------

namespace {
std::function<QList<CsvDrive>()>& volumeReader()
{
    static std::function<QList<CsvDrive>()> reader;
    return reader;
}

// Whether the block device of a mounted volume is removable (sysfs says so
// for the whole disk of a partition).
bool isRemovableDevice(const QByteArray& device)
{
    QString name = QFileInfo(QString::fromLocal8Bit(device)).fileName();
    // Sources outside /dev, such as tmpfs or network shares, have no block device to look up.
    if (name.isEmpty() || !device.startsWith("/dev/"))
        return false;
    for (int tries = 0; tries < 2 && !name.isEmpty(); ++tries) {
        QFile f(QStringLiteral("/sys/class/block/%1/removable").arg(name));
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
        // A partition: its disk is the parent folder in sysfs.
        const QString link = QFileInfo(QStringLiteral("/sys/class/block/%1").arg(name)).canonicalFilePath();
        // For example, sdb1 has no removable file of its own; its real path ends in sdb/sdb1, so
        // the second try asks sdb.
        name = QFileInfo(QFileInfo(link).path()).fileName();
    }
    return false;
}

QList<CsvDrive> readMountedRemovable()
{
    QList<CsvDrive> out;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady() || !isRemovableDevice(s.device()))
            continue;
        out.push_back({ s.rootPath(), s.bytesTotal(), s.bytesAvailable() });
    }
    std::sort(out.begin(), out.end(),
        [](const CsvDrive& a, const CsvDrive& b) { return a.mountPoint < b.mountPoint; });
    return out;
}
} // namespace

QList<CsvDrive> ListRemovableVolumes()
{
    return volumeReader() ? volumeReader()() : readMountedRemovable();
}

void setRemovableVolumeReaderForTests(std::function<QList<CsvDrive>()> reader)
{
    volumeReader() = std::move(reader);
}

CsvDrive RefreshRemovableVolume(const QString& mountPoint)
{
    for (const CsvDrive& d : ListRemovableVolumes())
        if (d.mountPoint == mountPoint)
            return d;
    return { mountPoint, 0, 0 };
}

bool CsvFolderWritable(const QString& folder, QString& fault)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir()) {
        fault = QStringLiteral("出力先のフォルダがありません。")
            + (folder.isEmpty() ? QString() : QStringLiteral("\r\n") + folder);
        return false;
    }
    // Making a real file also finds what permission bits do not show, such as a read-only mount.
    // The file is deleted when probe goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("tvn_probe_XXXXXX")));
    // Cleared so that a failure that sets no errno does not report an older one; the value is
    // copied right after the failure, before other calls can change it.
    errno = 0;
    if (!probe.open()) {
        const int error = errno;
        fault = QStringLiteral("出力先のフォルダに書き込めません。\r\n") + folder + QStringLiteral(": ")
            + win::fileErrorText(error, win::FileUse::Writing, probe.errorString());
        return false;
    }
    return true;
}

} // namespace tvn::claimout
