#include "platform/win/FileDialogUi.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace tvn::win {

QString WidgetFileDialogService::ask(const FileDialogRequest& request)
{
    QWidget* owner = qobject_cast<QWidget*>(request.owner);
    if (!owner)
        owner = QApplication::activeWindow();
    QFileDialog dialog(owner, request.title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // A folder that does not exist opens the dialog without a preselection.
    if (!request.initialDir.isEmpty() && QFileInfo(request.initialDir).isDir())
        dialog.setDirectory(request.initialDir);
    switch (request.kind) {
    case FileDialogRequest::Kind::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (!request.initialDir.isEmpty() && QFileInfo(request.initialDir).isDir()) {
            // Opens inside the parent with the folder itself selected.
            const QDir dir(request.initialDir);
            QDir parent = dir;
            if (parent.cdUp()) {
                dialog.setDirectory(parent);
                dialog.selectFile(dir.dirName());
            }
        }
        break;
    case FileDialogRequest::Kind::OpenFile:
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case FileDialogRequest::Kind::SaveFile:
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.flags & cdlOFNOverwritePrompt));
        break;
    }
    if (request.kind != FileDialogRequest::Kind::Folder) {
        const QStringList filters = fileDialogNameFilters(request.filter);
        if (!filters.isEmpty())
            dialog.setNameFilters(filters);
        if (!request.fileName.isEmpty() && !request.fileName.contains(u'*'))
            dialog.selectFile(request.fileName);
        QString suffix = request.defaultExt;
        while (suffix.startsWith(u'*') || suffix.startsWith(u'.'))
            suffix.remove(0, 1);
        dialog.setDefaultSuffix(suffix);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : QDir::cleanPath(chosen.first());
}

} // namespace tvn::win
