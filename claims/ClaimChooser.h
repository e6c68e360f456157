#pragma once

#include <QDate>
#include <QString>

class QWidget;

namespace tvn::claims {

// Opens the claim chooser "帳票(様式)・事業所選択" for a patient's month over
// the screen formToReturn, which the chooser shows again when it closes.
// kind is "npb" or "med". True when the chooser is shown: the opener then
// hides itself.
bool OpenClaimChooser(QWidget* formToReturn, qint32 patId, const QDate& month, const QString& kind);

} // namespace tvn::claims
