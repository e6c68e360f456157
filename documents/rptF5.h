#pragma once

#include "documents/DocumentPrint.h"
#include "documents/DocumentRow.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QList>

namespace tvn::documents {

// The print of the information document "訪問看護の情報提供書" (別紙様式１):
// one row of f05 on one A4 portrait page: the recipient with "殿", the
// station, the patient, the doctor, the ADL and the care level with a circle
// over the word that applies, the state of illness, the month's visits, the
// family, the nursing, the services and the remarks.
class rptF5 : public DocumentDesign {
public:
    rptF5();
    ~rptF5() override;

    // Binds the design to the row of f05 whose key_id is key, read from db
    // now, with the care level the editor shows (yNin: "01" 自立, "12" and
    // "13" 要支援, "21" to "25" 要介護; any other code marks none). Throws
    // dao::Error when the row cannot be read; a key without a row prints an
    // empty form. Always true otherwise.
    bool PRF05Exec(dao::Database& db, qint32 key, const QString& yNin);
    // Binds the design to a row already read.
    void bindRow(const DocumentRow& row, const QString& yNin);

protected:
    void reportStart() override;

private:
    void formatDetail();

    QString yNin_;
    QDate today_;
    QList<report::Shape*> sex_; // m00 男, m01 女
    QList<report::Shape*> era_; // m02 明, m03 大, m04 昭, m05 平
    report::Shape* m06_ = nullptr; // 自立
    QList<report::Shape*> care_; // m08 .. m12 要介護１..５
    QList<report::Shape*> support_; // m13, m14 要支援１, ２
    QList<report::Shape*> om_; // om11 .. om63, group-major
    QList<report::Label*> birth_; // l02 year, l03 month, l04 day, l05 age
};

} // namespace tvn::documents
