#pragma once

#include "platform/win/MsgBox.h"

namespace tvn::win {

// The message-box service of the running program: a modal QMessageBox with
// VB's buttons, captions, icon and default button.
class WidgetMessageService : public MessageService {
public:
    int ask(const MsgBoxRequest& request) override;
};

} // namespace tvn::win
