#include "masters/frmPatMaster.h"

#include <QCloseEvent>

namespace tvn::masters {

frmPatMaster::frmPatMaster(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPatMaster"));
    setAttribute(Qt::WA_DeleteOnClose);
}

void frmPatMaster::setPatID(long id)
{
    patId_ = id;
    loaded_ = id > 0;
}

void frmPatMaster::closeEvent(QCloseEvent* e)
{
    e->accept();
    if (!closed_) {
        closed_ = true;
        emit closedToChooser();
    }
}

} // namespace tvn::masters
