#include "platform/lzh/Unlha.h"

#include "platform/lzh/LzhArchive.h"
#include "platform/lzh/LzhError.h"

namespace tvn::lzh {

namespace {

struct Token {
    QString text;
    bool quoted = false;
};

// Splits at blanks outside double quotation marks; the marks themselves are
// dropped, so "C:\My Documents\a.lzh" is one name. False for an unclosed mark.
bool tokenize(const QString& line, QList<Token>* tokens)
{
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
        if (i >= n)
            break;
        Token t;
        bool inQuote = false;
        while (i < n && (inQuote || (line[i] != u' ' && line[i] != u'\t'))) {
            if (line[i] == u'"') {
                inQuote = !inQuote;
                t.quoted = true;
            } else {
                t.text.append(line[i]);
            }
            ++i;
        }
        if (inQuote)
            return false;
        tokens->append(t);
    }
    return true;
}

} // namespace

int parseCommandLine(const QString& line, Command* command)
{
    *command = Command {};
    QList<Token> tokens;
    if (!tokenize(line, &tokens) || tokens.isEmpty())
        return CommandName;
    for (const Token& t : tokens)
        if (!t.quoted && t.text.startsWith(u'-'))
            return CommandName;
    const QString letter = tokens.first().text.toLower();
    if (letter != u"a" && letter != u"e")
        return CommandName;
    command->letter = letter[0];
    if (tokens.size() < 2 || tokens[1].text.isEmpty())
        return NoArcFileName;
    command->archive = tokens[1].text;
    command->archive.replace(u'\\', u'/');
    for (qsizetype i = 2; i < tokens.size(); ++i) {
        QString name = tokens[i].text;
        name.replace(u'\\', u'/');
        if (name.isEmpty())
            continue;
        if (command->letter == u'e' && command->folder.isEmpty() && name.endsWith(u'/')) {
            while (name.size() > 1 && name.endsWith(u'/'))
                name.chop(1);
            command->folder = name;
        } else {
            command->names.append(name);
        }
    }
    if (command->letter == u'a' && command->names.isEmpty())
        return CommandName;
    return Ok;
}

int Unlha(const QString& commandLine, QString* output)
{
    Command command;
    if (const int code = parseCommandLine(commandLine, &command))
        return code;
    const Result r = command.letter == u'a' ? addToArchive(command.archive, command.names)
                                            : extractArchive(command.archive, command.folder, command.names);
    if (output) {
        *output = r.files.join(u'\n');
        if (!r.failedEntry.isEmpty())
            *output += (output->isEmpty() ? QString() : QStringLiteral("\n")) + r.failedEntry;
    }
    return r.code;
}

QString execUNLHA(const QString& commandLine)
{
    return UnlhaErrorText(Unlha(commandLine));
}

int GetUnlhaVersion()
{
    return 100;
}

} // namespace tvn::lzh
