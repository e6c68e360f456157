#include "platform/win/FileDialogUi.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

namespace tvn::win {

namespace {

// Qt's first layout cuts the places of the side bar ("コンピュータ") and
// the size, type and date columns of the detail view; the dialog opens
// wider, with those columns as wide as their texts and the name column
// taking the rest.
void showWholeTexts(QFileDialog& dialog)
{
    dialog.resize(dialog.sizeHint().expandedTo(QSize(820, 520)));
    if (auto* splitter = dialog.findChild<QSplitter*>(); splitter && splitter->count() == 2)
        splitter->setSizes({ 170, 650 });
    if (auto* view = dialog.findChild<QTreeView*>()) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

} // namespace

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
    showWholeTexts(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : QDir::cleanPath(chosen.first());
}

} // namespace tvn::win
