#pragma once

#include "platform/dao/Dao.h"
#include "platform/report/Report.h"

#include <QDate>
#include <QString>

namespace tvn::masters {

// The patient list "利用者一覧" (A4 landscape): one line per patient queued
// in w_print_queue, with the current care level, its end and a mark for an
// end that has passed or comes within two months. The empty lower part of
// each page is ruled in the pitch of a line.
class rptInsd : public report::Report {
public:
    // db: the connection of the caller's session, whose queue and patients
    // print; it stays open while the report runs.
    explicit rptInsd(dao::Database& db);
    ~rptInsd() override;

    // The page height the rules are measured against, in twips.
    static constexpr double kPageHeight = 11906;
    // The horizontal positions of the vertical rules linV1 .. linV12.
    static constexpr double kRuleX[12]
        = { 0, 1630, 4252, 4677, 5102, 6094, 7087, 10063, 11480, 14102, 15165, 2764 };

    // Why the last run failed ("" when it did not): errors other than a
    // missing printer driver end the run and are kept here for the caller.
    const QString& failure() const { return failure_; }

protected:
    void error(int number, const QString& description, bool& cancelDisplay) override;
    void reportStart() override;
    void dataInitialize() override;
    void fetchData(bool& eof) override;
    void pageStart() override;
    void pageEnd() override;
    void reportEnd() override;

private:
    void formatDetail();
    void afterDetail();

    QString printerErrorMark_;
    QString failure_;
    QDate today_;
    double used_ = 0; // twips of the page's body used by lines
    dao::Database& db_; // the rows and the care-level lookups
    report::TextBox* lblDate_ = nullptr;
    report::Label* lblTitle_ = nullptr;
    report::Label* lblAge_ = nullptr;
    report::Label* lblHosi_ = nullptr;
    report::TextBox* field4_ = nullptr; // birthday, not shown
    report::TextBox* field6_ = nullptr; // end of the care level
    QList<report::TextBox*> grow_; // Field1 .. Field9
};

} // namespace tvn::masters
