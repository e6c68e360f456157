#pragma once

#include <QFrame>

namespace tvn::controls {

// A panel with a raised three-dimensional border (imContainer3D) that groups
// fields; hiding or disabling it hides or disables what it holds.
class ImContainer3D : public QFrame {
public:
    explicit ImContainer3D(QWidget* parent = nullptr)
        : QFrame(parent)
    {
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setLineWidth(1);
    }
};

} // namespace tvn::controls
