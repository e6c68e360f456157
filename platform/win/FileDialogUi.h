#pragma once

#include "platform/win/FileDialog.h"

namespace tvn::win {

// The folder and file dialogs of the running program: Qt's own dialogs
// (the same on every desktop), modal over the owner or the active window.
class WidgetFileDialogService : public FileDialogService {
public:
    QString ask(const FileDialogRequest& request) override;
};

} // namespace tvn::win
