#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace tvn::db {

// One standard public-expense kind as the shipped data file data/pub_exp.tsv
// holds it: the m_pub_exp row and the service types of its m_pub_exp_matrix
// rows.
struct PubExpKindRow {
    QString insType; // "1" long-term care, "2" medical
    int pubExpNo = 0;
    QString kouban;
    QString lawNo;
    QString name;
    QString shortName;
    int rate = 0; // benefit rate in percent
    int sortOrder = 0;
    QDate validStart;
    QDate validEnd;
    QStringList svcTypes; // two-digit service-type codes, as the file lists them

    friend bool operator==(const PubExpKindRow&, const PubExpKindRow&) = default;
};

// Reads the data file's text: lines beginning with "#" are notes, the first
// other line names the columns, every further non-empty line is one kind.
// Throws std::runtime_error naming the line when a line does not fit.
QList<PubExpKindRow> parsePubExpKinds(const QByteArray& tsv);

// The kinds the program ships (the data file built into the program), in
// the file's order.
const QList<PubExpKindRow>& shippedPubExpKinds();

} // namespace tvn::db
