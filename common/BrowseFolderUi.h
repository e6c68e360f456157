#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <stdexcept>

namespace tvn {

// A failure inside the folder picker, passed on to its caller: the number
// carries the object-error base (hexadecimal 80040000) and the source names
// where it happened ("CBrowseFolder.Show(...)").
class BrowseFolderError : public std::runtime_error {
public:
    BrowseFolderError(std::int32_t number, const QString& source, const QString& description)
        : std::runtime_error(description.toStdString())
        , number_(number)
        , source_(source)
        , description_(description)
    {
    }
    std::int32_t number() const { return number_; }
    const QString& source() const { return source_; }
    const QString& description() const { return description_; }

private:
    std::int32_t number_;
    QString source_;
    QString description_;
};

// Lets the user choose a folder, opening the dialog on a given folder. The
// dialog goes through the file-dialog service (platform/win/FileDialog.h),
// so that tests answer it.
class CBrowseFolder {
public:
    CBrowseFolder(); // InitDir: the program's current folder

    QString InitDir() const { return initDir_; }
    void setInitDir(const QString& dir) { initDir_ = dir; }
    // The dialog's option flags, passed on as they are (the Qt dialog reads
    // none of them).
    std::int32_t Flags() const { return flags_; }
    void setFlags(std::int32_t flags) { flags_ = flags; }
    QString Title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    // The root of the folder tree; 0 is the whole file system (the Qt
    // dialog always shows it so).
    std::int32_t RootFolder() const { return rootFolder_; }
    void setRootFolder(std::int32_t root) { rootFolder_ = root; }
    QWidget* Owner() const { return owner_; }
    void setOwner(QWidget* owner) { owner_ = owner; }

    // Shows the dialog modally; the full path of the chosen folder, or ""
    // when the user cancels. Throws BrowseFolderError when the dialog fails.
    QString Show();

private:
    QString initDir_;
    std::int32_t flags_ = 0;
    QString title_;
    std::int32_t rootFolder_ = 0;
    QPointer<QWidget> owner_;
};

} // namespace tvn
