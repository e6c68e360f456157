#pragma once

#include "platform/win/MsgBox.h"

namespace tvn::win {

// The message-box service of the running program: a modal QMessageBox with
// VB's buttons, captions, icon and default button.
// Long runs of letters without a blank (an address, a name) made wrappable
// by the box: each breaks after every few dozen letters, where an invisible
// zero-width space stands.
QString wrappableText(const QString& text);

class WidgetMessageService : public MessageService {
public:
    int ask(const MsgBoxRequest& request) override;
};

} // namespace tvn::win
