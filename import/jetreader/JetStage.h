#pragma once

#include <QString>
#include <QStringList>

namespace tvn::import::jetreader {

// What staging a Jet file came to: an exit code of JetReaderExit.h and, for
// an unreadable table, its name (when the copy could not be written, the
// table being copied, if any).
struct StageResult {
    int exit = 0;
    QString table;
};

// Copies the named tables of the Jet file at jetPath (Access 2000 or 97
// format), each whole, into a new database file of the program's own engine
// at copyPath (which must not exist yet), with the tables' Jet types and an
// index on the patient; tables the file lacks are passed over. A table is
// copied only when its definition, checked on the file's own bytes with
// every page it continues on, holds together, every row the definition
// counts was read and every value in it could be read; otherwise the result
// names the table. A long value's piece serves one value of the file. The
// catalogue is checked likewise (two rows naming one definition, or a table
// of the import's on a system or query row, refuse the file); a user table
// named with a character CP932 lacks is none of the import's and is passed
// over. A file whose pages point past its end is cut short (kCutShort).
//
// libmdb reads the file without guarding its own memory: a damaged file can
// crash or hang it. This runs only in the reader process (tvn-jet-reader),
// never in the program.
StageResult StageJetFile(const QString& jetPath, const QString& copyPath, const QStringList& tables);

// The text of a Jet 4 text or memo value: UTF-16LE, or Jet 4's compressed
// form (0xFF 0xFE, then runs of one-byte characters below U+0100 and of
// UTF-16LE characters, each 0x00 switching between them). Surrogate pairs
// stay pairs: every character arrives as the file holds it, but for an
// unpaired surrogate, which arrives as U+FFFD for the import's text check
// to refuse.
QString DecodeJet4Text(const unsigned char* bytes, size_t length);

} // namespace tvn::import::jetreader
