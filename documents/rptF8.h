#pragma once

#include "documents/DocumentPrint.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tvn::documents {

// The print of a care plan (訪問看護計画書): one plan of f08 with its
// problem/solution lines of f08sub on A4 portrait pages, one line each, as
// many pages as the lines need. Every page repeats the header (the patient,
// the care level, the address, the goals and the list's heading) and the
// footer block (hygiene materials, remarks, authors, the closing sentence,
// the date, the station, the manager and the doctor), which the page end
// draws below the list. Three layouts: the long-term-care one
// (rptF8KaigoH3004), the medical one (rptF8IryouH2604) and the older one
// the plan history previews (rptF8).
class rptF8Design : public DocumentDesign {
public:
    enum class Layout { Kaigo, Iryou, Old };

    ~rptF8Design() override;

    // Binds the design to the plan whose f08.ID is planId, read from db now
    // (one record per line, in the order of their dates and IDs; one record
    // with empty line fields for a plan without lines), and keeps the form
    // type ("1" .. "4"; any other value prints as "1"). Throws dao::Error
    // when the plan cannot be read. Always true otherwise.
    bool PRF08Exec(dao::Database& db, qint32 planId, const QString& formType);

    Layout layout() const { return layout_; }
    // The top of the footer block on every page (twips from the paper's top).
    double footerOrigin() const;

    static constexpr double kPageHeight = 16837;
    static constexpr double kPageHeaderHeight = 4820;
    static constexpr double kDetailHeight = 345;

protected:
    explicit rptF8Design(Layout layout);

    void reportStart() override;
    void pageEnd() override;

private:
    void buildPageHeader();
    void buildDetail();
    void buildFooter();
    void subSetFormTypeCaptions();
    void formatPageHeader();
    void drawFooter();

    Layout layout_;
    QString formType_;
    QDate today_;
    double width_ = 9146; // the list's right edge from the left margin
    double footerHeight_ = 0;
    double bottomMargin_ = 480;
    double topMargin_ = 480;
    report::Section* footer_ = nullptr; // its controls are drawn by the page end
    BirthDateFields birth_;
    CareLevelFields levels_;
    AuthorFields authors_;
};

// The long-term-care layout, for form types "1" and "3", with the authors.
class rptF8KaigoH3004 : public rptF8Design {
public:
    rptF8KaigoH3004()
        : rptF8Design(Layout::Kaigo)
    {
    }
};

// The medical layout, for form types "2" and "4".
class rptF8IryouH2604 : public rptF8Design {
public:
    rptF8IryouH2604()
        : rptF8Design(Layout::Iryou)
    {
    }
};

// The older layout without hygiene materials and authors, which the plan
// history previews.
class rptF8 : public rptF8Design {
public:
    rptF8()
        : rptF8Design(Layout::Old)
    {
    }
};

} // namespace tvn::documents
