#pragma once

#include <QString>
#include <QStringList>

namespace tvn::lzh {

// The archiver's command line: a command letter, then the archive name, then
// further names, separated by blanks; a name may stand between double
// quotation marks (needed when it holds blanks). The line is taken apart here
// and never handed to a shell.
//   a <archive> <file>...           pack the files into the archive
//   e <archive> [<folder>\] [<pattern>...]
//                                   extract the files that match the patterns
//                                   (all when none) into the folder (the one
//                                   name ending in "\" or "/"; the current
//                                   folder when none), without stored folders
// "\" in names is read as "/". Switches are not supported.
struct Command {
    QChar letter; // 'a' or 'e'
    QString archive;
    QString folder; // "e": where to extract
    QStringList names; // "a": files to pack; "e": patterns
};

// Parses line into *command; answers 0, NoArcFileName or CommandName.
int parseCommandLine(const QString& line, Command* command);

// Runs the command line and answers 0 or the archiver's code. *output, when
// given, receives the names processed, one a line.
int Unlha(const QString& commandLine, QString* output = nullptr);

// "" on success, else the message of the code (UnlhaErrorText).
QString execUNLHA(const QString& commandLine);

// This archiver's version, times 100; never 0, as the archiver is always there.
int GetUnlhaVersion();

} // namespace tvn::lzh
