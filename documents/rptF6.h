#pragma once

#include "documents/DocumentPrint.h"
#include "documents/DocumentRow.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QList>

namespace tvn::documents {

// The print of nursing record I: one row of f06 on two A4 portrait pages,
// marked "ＮＯ．１" and "ＮＯ．２" at the top right: the patient, the nurse,
// the first visit, diseases and histories and the family on the first page;
// the request, the ADL with a circle per column, the doctor, the emergency
// contact, the agencies and the services used on the second.
class rptF6 : public DocumentDesign {
public:
    rptF6();
    ~rptF6() override;

    // Binds the design to the row of f06 whose key_id is key, read from db
    // now. Throws dao::Error when it cannot be read; a key without a row
    // prints an empty record. Always true otherwise.
    bool PRF06Exec(dao::Database& db, qint32 key);
    // Binds the design to a row already read.
    void bindRow(const DocumentRow& row);

    // Where the first page ends inside the detail section, in twips.
    static constexpr double kPageBreak = 13039;

protected:
    void reportStart() override;

private:
    void formatDetail();

    QDate today_;
    report::Shape* m00_ = nullptr;
    report::Shape* m01_ = nullptr;
    QList<report::Shape*> om_; // om11 .. om74, group-major
    report::Label* l00_ = nullptr;
};

} // namespace tvn::documents
