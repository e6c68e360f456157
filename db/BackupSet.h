#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What ties the pieces of a divided backup together: a small text file beside
// the pieces ("tv250401.bset" beside "tv250401.b00", "tv250401.b01", ...) that
// names the set with a random id and holds the size and SHA-256 of the whole
// file and of every piece. The pieces themselves stay plain slices of the
// file, so their names and bytes are the same as without it.
namespace tvn::db::backup_detail {

// Files are read, copied and hashed a mebibyte at a time.
inline constexpr qint64 kReadChunk = 1 << 20;

struct DividedSet {
    struct Piece {
        int number = 0; // the piece's index; its name carries the last two digits
        qint64 size = 0;
        QByteArray sha256; // raw digest
    };
    QString id; // one random id for the pieces of one division
    qint64 size = 0; // bytes of the whole file
    QByteArray sha256; // raw digest of the whole file
    QList<Piece> pieces;

    // The piece with that index, or nullptr.
    const Piece* piece(int number) const;

    QByteArray toText() const;
    // The set read back; nothing when the text is not a whole, consistent set.
    static std::optional<DividedSet> fromText(const QByteArray& text);
};

// Reads source and describes its division into pieces of pieceSize bytes,
// numbered from firstIndex. False with *error when it cannot be read, and
// without for a pieceSize of 0 or less.
bool describeDivision(
    const QString& source, qint64 pieceSize, int firstIndex, DividedSet* set, QString* error);

// The set file of the pieces "<stem><letter><nn>": "<stem><letter>set".
QString setFileName(const QString& stem, const QString& letter);

} // namespace tvn::db::backup_detail
