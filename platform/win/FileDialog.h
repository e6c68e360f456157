#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <deque>

namespace tvn::win {

// The options of a file dialog, as the common dialog takes them.
enum FileDialogFlags : int {
    cdlOFNOverwritePrompt = 0x2, // a save dialog asks before replacing a file
    cdlOFNHideReadOnly = 0x4,
    cdlOFNPathMustExist = 0x800,
    cdlOFNFileMustExist = 0x1000,
    cdlOFNLongNames = 0x200000,
};

// One request for a folder or file dialog.
struct FileDialogRequest {
    enum class Kind { Folder, OpenFile, SaveFile };
    Kind kind = Kind::Folder;
    QString title; // shown above the folder tree or in the title bar
    QString initialDir; // the folder the dialog opens on ("" or missing: none)
    QString fileName; // the name proposed in a file dialog ("*.CSV")
    // File types: "*.CSV", or pairs of description and patterns as the
    // Windows dialogs take them ("CSVファイル|*.csv;*.txt|すべて|*.*").
    QString filter;
    // The extension a typed name without one receives ("*.tvn" or "tvn");
    // "" for none.
    QString defaultExt;
    int flags = 0; // FileDialogFlags
    QObject* owner = nullptr; // the window the dialog belongs to, or none
};

// Every folder and file dialog goes through one service. The program
// installs the window-based one at start; tests install ScriptedFileDialogs.
class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // The chosen path, "" when the user cancelled.
    virtual QString ask(const FileDialogRequest& request) = 0;
};

// Shows the dialog through the installed service; without one the answer
// is "" (cancelled).
QString ShowFileDialog(const FileDialogRequest& request);

// Installs a service (nullptr: none); returns the one it replaces. Not owned.
FileDialogService* setFileDialogService(FileDialogService* service);

// For tests: answers from a script and records what was asked. An
// unscripted request is answered "" and counted in unexpected(). Installs
// itself for its lifetime.
class ScriptedFileDialogs : public FileDialogService {
public:
    ScriptedFileDialogs();
    ~ScriptedFileDialogs() override;
    ScriptedFileDialogs& then(const QString& path)
    {
        answers_.push_back(path);
        return *this;
    }
    ScriptedFileDialogs& thenCancel() { return then(QString()); }
    QString ask(const FileDialogRequest& request) override;

    const QList<FileDialogRequest>& asked() const { return asked_; }
    int unexpected() const { return unexpected_; }
    bool allAnswered() const { return answers_.empty(); }

private:
    std::deque<QString> answers_;
    QList<FileDialogRequest> asked_;
    int unexpected_ = 0;
    FileDialogService* previous_ = nullptr;
};

// The file types of a request as Qt name filters: "*.CSV" gives "*.CSV";
// "CSVファイル|*.csv;*.txt" gives "CSVファイル (*.csv *.txt)"; patterns that
// end the description are not repeated: "TVNファイル (*.tvn)|*.tvn" gives
// "TVNファイル (*.tvn)".
QStringList fileDialogNameFilters(const QString& filter);

} // namespace tvn::win
