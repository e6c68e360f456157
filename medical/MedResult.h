#pragma once

#include <QDate>
#include <QString>

namespace tvn::medical {

// Builds the medical home-nursing fee statements of a patient's month at one
// own office from the visits under the medical insurance. Answers the ids of
// the statements written, joined by ",", or one message between "[" and "]".
// Runs on the claim connection of the fixing run (joining its transaction).
// The statements are not built yet: every month answers that it has no
// services.
QString Conv2MedResultWithMedHist(qint32 patId, const QString& pvdNo, const QDate& month);

} // namespace tvn::medical
