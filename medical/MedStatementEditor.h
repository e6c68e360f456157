#pragma once

#include <QtGlobal>

class QWidget;

namespace tvn::medical {

// Opens the medical statement editor "訪問看護療養費明細書" on statement
// `statementId` (print_work01.id). When the editor closes it shows `chooser`
// again, also when the statement could not be loaded (the reason has been
// shown).
void OpenMedStatementEditor(QWidget* chooser, qint32 statementId);

} // namespace tvn::medical
