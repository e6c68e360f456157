#pragma once

#include "platform/win/MsgBox.h"

namespace tvn::win {

// The message-box service of the running program: a modal QMessageBox with
// VB's buttons, captions, icon and default button. The prompt shows as plain
// text (PlainTextWidget): never markup or a link, wrapped within the box also
// where it quotes a long run of letters without a blank (an address), and
// selected and copied as written. Esc and a request to close (the title
// bar's, the window manager's, Alt+F4) answer Cancel where the box has it
// and OK where OK is its only button; a box with more than one button and
// no Cancel (Yes/No, Abort/Retry/Ignore) shows no close button and ignores
// them, and waits for one of its buttons.
class WidgetMessageService : public MessageService {
public:
    int ask(const MsgBoxRequest& request) override;
};

} // namespace tvn::win
