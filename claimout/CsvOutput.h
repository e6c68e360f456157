#pragma once

#include "claimout/CsvWork.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tvn::claimout {

// The output of a work set: one file in a folder or on a removable volume,
// or split over floppy disks, each file beginning with a control record,
// every data line behind its record number, and an end record last.

// The media of the screen: index 0 "FD/CD-R", 1 "MO", 2 "伝送(ISDN)",
// 3 "伝送(インターネット)"; -1 none chosen.
QChar CsvMediumLetter(int medium); // f, m, d, i (d for none)
QChar CsvMediumCode(int medium); // 4, 2, 1, 7 (1 for none)

// The capacity of a floppy disk, and the data bytes a split volume holds
// before the next one is asked for.
inline constexpr qint64 kFloppyBytes = 1457664;
inline constexpr qint64 kSplitVolumeBytes = 1000000;

// The number of floppy disks an output of EstSize bytes needs on a medium of
// totalBytes: 1, or more when the medium is a floppy and EstSize exceeds one
// volume's data.
int FloppiesNeeded(qint64 totalBytes, qint64 EstSize);

// The path of a new output file in folder: the medium letter, today's era
// year and month ("eemm") and the first letter a..z whose file does not
// exist, ".csv" (FD/CD-R on 2015-04-10: f2704a.csv). nullopt when all 26
// are taken.
std::optional<QString> CsvOutputPath(const QString& folder, int medium, const QDate& today);
// The file name of a split output: era letter, era year, two-digit year and
// month ("H27" "15" "04": H271504.csv).
QString CsvSplitFileName(const QDate& today);

// The control record: record number, volume, count of data records, data
// kind (three characters), the header's four texts and the medium code.
QByteArray CsvControlRecord(qint64 recordNo, int volume, qint64 count, const QByteArray& kind,
    const WorkSetHeader& header, QChar mediumCode);

// The data lines of a work set, file 1, 2, 3 in order. False with fault when
// a file cannot be read.
bool ReadWorkSetLines(const WorkSetPaths& paths, QList<QByteArray>& lines, QString& fault);

// Writes the lines as one output file: the control record (volume 000, the
// count of all data lines, the data kind of the first line) before the first
// data line, the numbered lines, the end record. progress is told the number
// of lines written. A failure removes the partial file: the fault tells why.
bool WriteCsvOneFile(const QString& outPath, const QList<QByteArray>& lines, const WorkSetHeader& header,
    QChar mediumCode, QString& fault, const std::function<void(int)>& progress = {});

// The split output over volumes of one file name each: every volume begins
// with a control record numbered on from the last record, its volume number
// and, patched when the volume is closed, its count of data records and the
// data kind of its first line; only the last volume ends with the end record.
class CsvSplitWriter {
public:
    CsvSplitWriter(QList<QByteArray> lines, WorkSetHeader header, QChar mediumCode);

    enum class Step { NextVolume, Done, Failed };
    // Writes the next volume to outPath (a file on the disk now in the
    // drive). NextVolume: the volume is full, ask for the next disk; on
    // Failed the partial volume is removed and the same volume can be
    // written again.
    Step writeVolume(const QString& outPath, QString& fault, const std::function<void(int)>& progress = {});
    int volume() const { return volume_; } // the volume writeVolume writes next
    qint64 written() const { return next_; } // data lines written so far

private:
    QList<QByteArray> lines_;
    WorkSetHeader header_;
    QChar mediumCode_;
    qsizetype next_ = 0; // the next data line
    qint64 recordNo_ = 0; // the last record number written
    int volume_ = 1;
};

// Removable volumes --------------------------------------------------------

struct CsvDrive {
    QString mountPoint; // "" for the free folder entry
    qint64 totalBytes = 0;
    qint64 freeBytes = 0;
};
// The mounted removable volumes by mount point, in order. Tests replace the
// reader with setRemovableVolumeReaderForTests.
QList<CsvDrive> ListRemovableVolumes();
void setRemovableVolumeReaderForTests(std::function<QList<CsvDrive>()> reader);
// The current sizes of a removable volume; sizes 0 when it is not mounted.
CsvDrive RefreshRemovableVolume(const QString& mountPoint);

// Whether a folder exists and a file can be made in it; fault says why not
// (a folder that cannot be written names the cause the system gave).
bool CsvFolderWritable(const QString& folder, QString& fault);

} // namespace tvn::claimout
