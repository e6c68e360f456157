#pragma once

class QWidget;

namespace tvn {

// Moves the window so that its centre is the centre of its screen, with the
// wait cursor shown meanwhile.
void CenterForm(QWidget* form);

} // namespace tvn
