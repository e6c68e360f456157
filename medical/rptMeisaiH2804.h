#pragma once

#include "common/acrA4_Base.h"
#include "platform/dao/Dao.h"
#include "platform/types/Value.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <utility>

namespace tvn::report {
class PageSink;
class TextBox;
class Label;
class Shape;
}

namespace tvn::medical {

// What a run of the statement print tells its caller.
struct MeisaiPrintNotes {
    // Patient and month of every statement laid out in this run, in order.
    QList<std::pair<qint32, QDate>> printed;
    // Statements among the ids whose month is before 2016-04 (not printed):
    // "氏名 ggge年m月".
    QStringList tooOld;
    // Why the run failed; "" otherwise.
    QString fault;
};

// The medical home-nursing fee statement (訪問看護療養費明細書) on the form of
// April 2016, A4 portrait, one page a statement. Unbound: the statements
// are given by id and read with their patient's reading and office through
// the connection given, in the order the output hub lists them (insurance
// kind, 後期/退職 marker, insurer name, month, reading, id). Statements of
// months before April 2016 are passed over and named. After each page the
// visit calendar's marks are drawn from the day codes.
//
// One design lays out every page of a run, and each page starts as on a
// newly built design: every field's text is emptied and every circle hidden
// before the statement is filled; the labels, visibilities and font sizes
// the page sets are set on every page whatever the statement holds; the
// fitted sizes kept per text are what fitting that text gives on any page;
// the canvas is left in the station's font as the fitting leaves it.
class rptMeisaiH2804 : public tvn::acrA4_Base {
public:
    // Layout in twips from the page's top left margin.
    static constexpr double kMargin = 600;
    static constexpr double kDetailHeight = 15840;
    static constexpr double kWidth = 10700;
    // The calendar: cell 1 at the top left, seven to a row.
    static constexpr double kCalLeft = 7000;
    static constexpr double kCalTop = 5750;
    static constexpr double kCalCellW = 528;
    static constexpr double kCalCellH = 370;
    // Where in a cell the marks are centred (from the cell's top left).
    static constexpr double kMarkX = 340;
    static constexpr double kMarkY = 210;

    rptMeisaiH2804(dao::Database& db, const QList<qint32>& ids);
    ~rptMeisaiH2804() override;

    // Statements laid out (pages with a statement).
    int printedCount() const { return int(notes_.printed.size()); }
    const MeisaiPrintNotes& notes() const { return notes_; }

    // The controls of the page, by name (for tests).
    tvn::report::TextBox* field(const QString& name) const { return fields_.value(name); }
    tvn::report::Label* label(const QString& name) const { return labels_.value(name); }
    tvn::report::Shape* shape(const QString& name) const { return shapes_.value(name); }

protected:
    void reportStart() override;
    void dataInitialize() override;
    void fetchData(bool& eof) override;
    void reportEnd() override;
    void error(int number, const QString& description, bool& cancelDisplay) override;

private:
    void buildDetail();
    void buildFeeTable(tvn::report::Section* d);
    void formatDetail();
    void drawCalendar();
    bool loadStatement(qint32 id);
    void setText(const QString& name, const QString& text);
    // The text of the field, else of the label, of that name; null when
    // the page has neither (as setText does nothing then).
    QString* textSlot(const QString& name) const;
    void resolveSlots();
    QString col(const char* name) const;
    QString col(const QString& name) const;
    QString dateCol(const char* name, const QString& pattern) const;

    dao::Database& db_;
    QList<qint32> ids_;
    QList<qint32> order_; // the statements to print, in print order
    int next_ = 0;
    MeisaiPrintNotes notes_;
    QHash<QString, Value> row_; // the statement's columns, lower case
    QHash<int, Value> items_; // its med_meisai items by id
    QDate month_;

    QHash<QString, tvn::report::TextBox*> fields_;
    QHash<QString, tvn::report::Label*> labels_;
    QHash<QString, tvn::report::Shape*> shapes_;
    QList<int> itemIds_; // the item fields of the page

    // The texts a page fills in loops, found by name once when the design
    // is built, so that laying out a page builds no names and looks none up.
    struct ColumnSlot {
        QString column; // of the statement's row (f01 ...)
        QString* text = nullptr; // of its field (txtIn01 ...)
    };
    QList<std::pair<int, QString*>> itemSlots_; // item id and its field's text
    QHash<int, ColumnSlot> columnSlots_;
    std::array<QString*, 35> calendarSlots_ {}; // lblC01 ... lblC35
    struct InfoTargetSlot {
        QString column; // f3001 ...
        QString* text = nullptr; // txtJouhouTeikyousaki1 ...
        QString* caption = nullptr; // lblJouhouTeikyousaki1 ...
    };
    std::array<InfoTargetSlot, 3> infoTargets_ {};
    std::array<tvn::report::Shape*, 4> reductionShapes_ {}; // ShpC01 ... ShpC04
    std::array<tvn::report::Shape*, 3> kijunShapes_ {}; // shpKijunKokuji2_1_Beppyou_1 ... 3
    std::array<QString, 10> tokkiColumns_; // tokki1 ... tokki10
    QStringList rowNames_; // the statement query's column names, lower case
    // The sizes the fitted fields took for each text met in this run.
    QHash<QString, double> symbolSizes_; // 記号・番号 (txtIn17)
    QHash<QString, double> stationSizes_; // the station (txtIn24)
};

// Appends one page per statement to the container (A4 portrait). Answers 1
// when pages were added, 0 when none, -1 on failure (notes->fault says
// why; the pages of the failed run are taken out again).
int RunMeisaiReports(
    dao::Database& db, tvn::acrA4_Base& container, const QList<qint32>& ids, MeisaiPrintNotes* notes);
// The same into a sink (a PDF) page by page, keeping no page in memory.
int RunMeisaiReports(
    dao::Database& db, tvn::report::PageSink& sink, const QList<qint32>& ids, MeisaiPrintNotes* notes);

} // namespace tvn::medical
