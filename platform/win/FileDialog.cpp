/*
 * Routes dialog requests through one process-wide service pointer and turns Windows filter strings
 * into Qt name filters. The scripted service puts itself in that pointer when constructed and
 * restores the earlier one when destroyed, so nested instances must go away in reverse order of
 * creation.
 */
#include "platform/win/FileDialog.h"

#include "platform/types/Seams.h"
#include <QRegularExpression>

namespace tvn::win {

namespace {
FileDialogService* g_dialogService = nullptr;

// A description that already names its patterns at its end, as Windows
// filters often do ("バックアップファイル (*.bak)"), loses them: the
// dialog adds the patterns that really apply, once.
QString descriptionWithoutPatterns(const QString& description)
{
    // Only a closing parenthesis group that holds * or ? matches, so "Text (old)" stays whole.
    static const QRegularExpression trailing(QStringLiteral(R"(\s*\([^()]*[*?][^()]*\)\s*$)"));
    return QString(description).remove(trailing);
}
const SeamReset resetDialogService([] { g_dialogService = nullptr; });
}

QString ShowFileDialog(const FileDialogRequest& request)
{
    return g_dialogService ? g_dialogService->ask(request) : QString();
}

FileDialogService* setFileDialogService(FileDialogService* service)
{
    FileDialogService* old = g_dialogService;
    g_dialogService = service;
    return old;
}

ScriptedFileDialogs::ScriptedFileDialogs()
{
    previous_ = setFileDialogService(this);
}
ScriptedFileDialogs::~ScriptedFileDialogs()
{
    setFileDialogService(previous_);
}

QString ScriptedFileDialogs::ask(const FileDialogRequest& request)
{
    // Recorded before the script is consulted, so unscripted requests are listed too.
    asked_.append(request);
    if (answers_.empty()) {
        ++unexpected_;
        return {};
    }
    const QString a = answers_.front();
    answers_.pop_front();
    return a;
}

QStringList fileDialogNameFilters(const QString& filter)
{
    if (filter.trimmed().isEmpty())
        return {};
    const QStringList parts = filter.split(u'|');
    if (parts.size() < 2)
        return { QString(filter).replace(u';', u' ') };
    QStringList out;
    // Parts are taken in pairs and an unpaired last one is dropped: "A|*.a;*.b|C" gives only "A
    // (*.a *.b)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << descriptionWithoutPatterns(parts[i]) + QStringLiteral(" (")
                + QString(parts[i + 1]).replace(u';', u' ') + u')';
    return out;
}

} // namespace tvn::win
