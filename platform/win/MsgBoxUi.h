#pragma once

#include "platform/win/MsgBox.h"

namespace tvn::win {

// The message-box service of the running program: a modal QMessageBox with
// VB's buttons, captions, icon and default button. The prompt shows as plain
// text (PlainTextWidget): never markup or a link, wrapped within the box also
// where it quotes a long run of letters without a blank (an address), and
// selected and copied as written.
class WidgetMessageService : public MessageService {
public:
    int ask(const MsgBoxRequest& request) override;
};

} // namespace tvn::win
