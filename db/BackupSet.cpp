/*
 * Describes how a file is cut into pieces, and turns that description into text and back.
 * describeDivision reads the source once and feeds each chunk to two hashes, one for the current
 * piece and one for the whole file, to fill a DividedSet. toText writes the set as lines of
 * fields, and fromText gives a set back only when the lines, the numbering and the sizes agree.
 * Nothing here writes to disk; setFileName only builds a name.
 */
#include "db/BackupSet.h"

#include "db/BackupInternal.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUuid>
#include <cerrno>

namespace tvn::db::backup_detail {

namespace {

// The first line names the format; "end" closes the file, so a set file
// cut short is never taken for a set with fewer pieces.
constexpr char kHeader[] = "TavennaDividedBackup 1";
constexpr char kEnd[] = "end";

bool readHex(const QByteArray& text, QByteArray* digest)
{
    // fromHex skips characters that are not hex digits, so the length alone proves little. Turning
    // the bytes back to hex and comparing shows that nothing was dropped; upper-case digits pass.
    const QByteArray raw = QByteArray::fromHex(text);
    if (raw.size() != 32 || raw.toHex() != text.toLower())
        return false;
    *digest = raw;
    return true;
}

bool readNumber(const QByteArray& text, qint64* value)
{
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok && *value >= 0;
}

} // namespace

// The pointer leads into pieces and holds only until that list is changed.
const DividedSet::Piece* DividedSet::piece(int number) const
{
    for (const Piece& p : pieces)
        if (p.number == number)
            return &p;
    return nullptr;
}

QByteArray DividedSet::toText() const
{
    QByteArray out;
    out += kHeader;
    out += "\nid " + id.toLatin1();
    out += "\nsize " + QByteArray::number(size);
    out += "\nsha256 " + sha256.toHex();
    for (const Piece& p : pieces)
        out += "\npiece " + QByteArray::number(p.number) + ' ' + QByteArray::number(p.size) + ' '
            + p.sha256.toHex();
    out += '\n';
    out += kEnd;
    out += '\n';
    return out;
}

std::optional<DividedSet> DividedSet::fromText(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 5 || lines.first() != kHeader)
        return std::nullopt;
    DividedSet set;
    bool hasSize = false, hasSum = false, ended = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i];
        // Empty lines may follow the end line, as the closing newline leaves one after the split;
        // other text refuses the set.
        if (ended) {
            if (!line.isEmpty())
                return std::nullopt;
            continue;
        }
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 1 && f[0] == kEnd) {
            // A second id, size or sha256 line fails its own condition and falls through to the
            // refusal at the bottom.
            ended = true;
        } else if (f.size() == 2 && f[0] == "id" && set.id.isEmpty() && !f[1].isEmpty()) {
            set.id = QString::fromLatin1(f[1]);
        } else if (f.size() == 2 && f[0] == "size" && !hasSize) {
            hasSize = readNumber(f[1], &set.size);
            if (!hasSize)
                return std::nullopt;
        } else if (f.size() == 2 && f[0] == "sha256" && !hasSum) {
            hasSum = readHex(f[1], &set.sha256);
            if (!hasSum)
                return std::nullopt;
        } else if (f.size() == 4 && f[0] == "piece") {
            Piece p;
            qint64 number = 0;
            if (!readNumber(f[1], &number) || number > INT_MAX || !readNumber(f[2], &p.size)
                || !readHex(f[3], &p.sha256))
                return std::nullopt;
            // The limit was checked above, so the cast loses nothing. The first piece may have any
            // number; after 3 only 4 is accepted.
            p.number = static_cast<int>(number);
            // Numbered one after the other.
            if (!set.pieces.isEmpty() && p.number != set.pieces.last().number + 1)
                return std::nullopt;
            set.pieces.append(p);
        } else {
            return std::nullopt;
        }
    }
    qint64 total = 0;
    for (const Piece& p : set.pieces)
        total += p.size;
    // Pieces of 1000, 1000 and 500 bytes need a size line of 2500.
    if (!ended || set.id.isEmpty() || !hasSize || !hasSum || set.pieces.isEmpty() || total != set.size)
        return std::nullopt;
    return set;
}

bool describeDivision(
    const QString& source, qint64 pieceSize, int firstIndex, DividedSet* set, QString* error)
{
    // A size of nothing divides nothing: such a file is copied whole.
    if (pieceSize <= 0)
        return false;
    QFile in(source);
    if (!openToRead(in, error))
        return false;
    *set = DividedSet();
    set->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    set->size = in.size();
    QCryptographicHash whole(QCryptographicHash::Sha256);
    // With a size of 2500, pieceSize 1000 and firstIndex 0, the offsets 0, 1000 and 2000 give
    // pieces 0, 1 and 2, the last of 500 bytes.
    for (qint64 offset = 0; offset < set->size; offset += pieceSize) {
        DividedSet::Piece p;
        p.number = firstIndex + static_cast<int>(set->pieces.size());
        p.size = std::min(pieceSize, set->size - offset);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (qint64 left = p.size; left > 0;) {
            // Cleared so that readFailure can tell a read error from a file that became shorter
            // than the size taken above.
            errno = 0;
            const QByteArray chunk = in.read(std::min(kReadChunk, left));
            if (chunk.isEmpty()) {
                *error = readFailure(in, errno);
                // The set is left partly filled here, so callers must not use it after false.
                return false;
            }
            hash.addData(chunk);
            whole.addData(chunk);
            left -= chunk.size();
        }
        p.sha256 = hash.result();
        set->pieces.append(p);
    }
    set->sha256 = whole.result();
    return true;
}

// No dot is added: the stem has to bring its own.
QString setFileName(const QString& stem, const QString& letter)
{
    return stem + letter + QStringLiteral("set");
}

} // namespace tvn::db::backup_detail
