/*
 * Runs the folder picker with the stored settings and turns a failure of the dialog service into
 * one error type for the caller.
 */
#include "common/BrowseFolderUi.h"

#include "platform/win/FileDialog.h"

#include <QDir>

namespace tvn {

namespace {
constexpr std::uint32_t kObjectErrorBase = 0x80040000u;
}

CBrowseFolder::CBrowseFolder()
    : initDir_(QDir::currentPath())
{
}

QString CBrowseFolder::Show()
{
    win::FileDialogRequest request;
    request.kind = win::FileDialogRequest::Kind::Folder;
    request.title = title_;
    request.initialDir = initDir_;
    request.flags = flags_;
    request.owner = owner_.data();
    try {
        return win::ShowFileDialog(request);
    } catch (const BrowseFolderError& e) {
        // The base is set over the service's own number, so 5 becomes hexadecimal 80040005. This
        // handler must stand before the std::exception one, which would also catch this type.
        throw BrowseFolderError(std::int32_t(std::uint32_t(e.number()) | kObjectErrorBase),
            QStringLiteral("CBrowseFolder.Show(") + e.source() + u')', e.description());
    } catch (const std::exception& e) {
        throw BrowseFolderError(std::int32_t(kObjectErrorBase), QStringLiteral("CBrowseFolder.Show()"),
            QString::fromUtf8(e.what()));
    }
}

} // namespace tvn
