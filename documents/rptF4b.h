#pragma once

#include "documents/DocumentPrint.h"
#include "documents/DocumentRow.h"
#include "platform/dao/Dao.h"

#include <QHash>
#include <QList>
#include <utility>

namespace tvn::documents {

// The print of the home-care guidance document: one row of f04b on two A4
// portrait pages, the patient's sheet "在宅療養生活のポイント" (the doctor,
// this month's visit days and next month's plan, the month's advice, the
// medical institution) and the care manager's sheet "居宅療養管理指導書"
// (the patient, the care level and grades and the six sections of
// observations, each choice printed as its word with a circle over the one
// chosen, the prescriptions and the instructions).
class rptF4b : public DocumentDesign {
public:
    rptF4b();
    ~rptF4b() override;

    // Binds the design to the row of f04b whose key_id is key, read from db
    // now. Throws dao::Error when it cannot be read; a key without a row
    // prints empty sheets. Always true otherwise.
    bool PRF04bExec(dao::Database& db, qint32 key);
    // Binds the design to a row already read.
    void bindRow(const DocumentRow& row);

    // Where the patient's sheet ends inside the detail section, in twips.
    static constexpr double kPageBreak = 14700;

    // The items of a visit-day list: the first day alone, then each further
    // day as two blanks, the day right-aligned in two places and " 日".
    static std::pair<QString, QString> DayItems(const QString& list);

protected:
    void reportStart() override;

private:
    void formatDetail();

    // Shows the circle "m<column>_<code>" of the code and hides the
    // column's others.
    void showMark(const QString& column, int code);
    // Sets the text of an item the format step fills.
    void setItem(const QString& name, const QString& text);

    // The circles by name: "m" + the column ("o010" .. "o110", "b00",
    // "c10", "d02", "d03") + "_" + the code or position.
    QHash<QString, report::Shape*> marks_;
};

} // namespace tvn::documents
