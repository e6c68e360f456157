#pragma once

#include "masters/PatList.h"
#include "platform/dao/Dao.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tvn::documents {

// One own office the chooser offers: the number it is known by and its name.
struct OwnOffice {
    QString pvdNo;
    QString pvdNm;
};

// The station's own offices that offer the document's service, in the order
// the database holds them: in-home medical management (svc31_flg '2') for
// the guidance document (type 5), home-visit nursing under medical
// insurance (svc00_flg '2') for every other type. Throws dao::Error.
QList<OwnOffice> LoadProviders(dao::Database& db, int reportType);

// The patients the chooser's 検索 lists: the patient search of the masters
// (code or insured number, reading and birth date as prefixes and bound
// parameters, listed patients unless all are asked for, by reading) and,
// when recipient is not empty, only the patients whose newest information
// document (highest id of f05) names exactly that recipient. Throws
// dao::Error.
QList<masters::PatListRow> SearchDocumentPatients(
    dao::Database& db, const masters::PatSearch& search, const QString& recipient = {});

// The recipients (情報提供先) the information documents have named, each
// once, in text order; a document without one (Null or the empty text)
// adds none. Throws dao::Error.
QStringList LoadRecipients(dao::Database& db);

} // namespace tvn::documents
