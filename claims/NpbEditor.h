#pragma once

#include <QDate>
#include <QString>

class QWidget;

namespace tvn::claims {

// Opens the statement editor "介護給付費情報編集画面" on the claim of a
// patient, own office, month and form (form_id "1" to "4" or "6"), locked.
// When the editor closes it shows chooser again. False when the claim could
// not be opened (the reason has been shown; nothing is left open).
bool OpenNpbEditor(
    QWidget* chooser, qint32 patId, const QString& pvdNo, const QDate& month, const QString& formId);

} // namespace tvn::claims
